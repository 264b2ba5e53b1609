#!/usr/bin/env python3
"""startup-requests.py TRACE PROGRAM...: what each program's start asks of the Wine server.

TRACE is the request log of a Wine server started with -d1, during which the programs were
started and showed their main window. For every start of a program named (by its full
Windows path, in any case), the requests its main thread made from its first to its message loop
are counted phase by phase, at the steps the server sees: the main window's creation, the
first control's creation, the main window's showing, the first paint and the first
message taken. Prints one Markdown row per program with the median count of each phase
over its starts. Counts, not times: a busy machine changes none of them.
"""
import ntpath
import re
import statistics
import sys

PHASES = [
    "to the main window's creation",
    "to the first button's creation",
    "to the main window's showing",
    "to the first paint",
    "to the message loop",
]
SWP_SHOWWINDOW = 0x40

REQUEST = re.compile(r"^([0-9a-f]{4}): (\w+)\((.*)$")
NEW_PROCESS_IMAGE = re.compile(r'imagepath=L"([^"]*)"')
REPLY_FIELD = re.compile(r"(\w+)=([0-9a-f]+)")


class Start:
    """One start of a program: its main thread's requests, phase by phase."""

    def __init__(self, image):
        self.image = image
        self.phase = 0
        self.main_window = None
        self.counts = [0] * len(PHASES)
        self.done = False

    def request(self, name, arguments):
        """Counts a request of the main thread; moves on at each phase's first step."""
        if self.phase == 0 and name == "create_window" and not re.search(
            r'class=L"(IME|Message)"', arguments
        ):
            self.phase = 1
        elif self.phase == 1 and name == "create_window" and f"parent={self.main_window}," in arguments:
            self.phase = 2
        elif (
            self.phase == 2
            and name == "set_window_pos"
            and f"handle={self.main_window}," in arguments
            and int(re.search(r"swp_flags=([0-9a-f]+)", arguments).group(1), 16) & SWP_SHOWWINDOW
        ):
            self.phase = 3
        elif self.phase == 3 and name == "get_update_region":
            self.phase = 4
        elif self.phase == 4 and name == "get_message":
            self.done = True
            return
        self.counts[self.phase] += 1

    def reply(self, name, fields):
        if name == "create_window" and self.phase == 1 and self.main_window is None:
            self.main_window = fields.get("handle")


def windows_path(path):
    """A Windows path as the comparison takes it: without ".." steps, in lower case."""
    return ntpath.normpath(path).lower()


def starts_in(lines, wanted):
    """The starts of the wanted programs (windows_path) in the request log."""
    images = {}  # process id -> file name, from the parent's new_process
    pending = {}  # requesting thread -> image of the new_process it asked for
    threads = {}  # main thread id -> its Start
    starts = []
    for line in lines:
        match = REQUEST.match(line)
        if not match:
            continue
        thread, name, rest = match.groups()
        is_reply = rest.startswith(") = ")
        fields = dict(REPLY_FIELD.findall(rest)) if is_reply else {}
        if name == "new_process":
            if not is_reply:
                image = NEW_PROCESS_IMAGE.search(rest)
                pending[thread] = windows_path(image.group(1).replace("\\\\", "\\")) if image else ""
            elif thread in pending and "pid" in fields:
                images[fields["pid"]] = pending.pop(thread)
            continue
        if name == "init_first_thread" and is_reply:
            image = images.get(fields.get("pid"))
            if image in wanted:
                start = Start(image)
                threads[fields["tid"]] = start
                starts.append(start)
            else:
                threads.pop(fields.get("tid"), None)
            continue
        start = threads.get(thread)
        if start is None or start.done:
            continue
        if is_reply:
            start.reply(name, fields)
        else:
            start.request(name, rest)
    return [start for start in starts if start.done]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().splitlines()[0])
    wanted = [windows_path(program) for program in sys.argv[2:]]
    try:
        with open(sys.argv[1], errors="replace") as trace:
            starts = starts_in(trace, set(wanted))
    except OSError as error:
        sys.exit(f"startup-requests: {sys.argv[1]}: {error}")
    print("| program | starts | " + " | ".join(PHASES) + " | in all |")
    print("| --- " * (len(PHASES) + 3) + "|")
    for program, image in zip(sys.argv[2:], wanted):
        mine = [start.counts for start in starts if start.image == image]
        if not mine:
            print(f"| {program} | 0 |" + " - |" * (len(PHASES) + 1))
            continue
        medians = [statistics.median(phase) for phase in zip(*mine)]
        total = statistics.median(sum(counts) for counts in mine)
        cells = " | ".join(f"{value:g}" for value in medians)
        print(f"| {program} | {len(mine)} | {cells} | {total:g} |")


if __name__ == "__main__":
    main()
