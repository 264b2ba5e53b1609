#!/usr/bin/env python3
"""check_link_map.py MAP: the shipped executable links none of the run time's pieces that a
GUI program never runs.

Reads the archive members that the GNU ld map MAP (-Wl,-Map) says were linked, and fails
for each of those listed below, naming the file and the symbol that brought it in: the
reference to remove. They are linked only when something refers to them; what keeps them
out is the class layer's terminate handler and throw helpers (keeper_run_time_hooks),
and an Exception that holds its own string.
"""
import re
import sys

import outcome

# (archive, members, what brings them): a member's name without the prefix that mingw-w64
# gives its own libraries' members ("lib32_libmingwex_a-").
UNWANTED = [
    ("libstdc++.a", ["vterminate.o", "eh_type.o", "cp-demangle.o"],
     "the run time's terminate handler, which writes the uncaught exception's type to the "
     "standard error stream through the demangler"),
    ("libmingwex.a", ["mingw_vsprintf.o", "mingw_pformat.o", "gdtoa.o", "dmisc.o", "gmisc.o",
                      "misc.o", "strnlen.o", "wcsnlen.o"],
     "formatted output and its floating-point conversion"),
    ("libstdc++.a", ["functexcept.o", "snprintf_lite.o"],
     "the run time's throw helpers, which build every standard exception type"),
    ("libstdc++.a", ["stdexcept.o", "cxx11-stdexcept.o", "cow-stdexcept.o", "sso_string.o",
                     "cow-string-inst.o", "random.o"],
     "the standard exception types and the copy-on-write strings that hold their messages"),
]

START = "Archive member included to satisfy reference by file (symbol)"
ENDS = ("Discarded input sections", "Allocating common symbols", "Memory Configuration")
# "/usr/lib/.../libstdc++.a(cp-demangle.o)", possibly followed on the same line by whoever
# referred to it; the referrer, "file (symbol)", otherwise on the next line.
MEMBER = re.compile(r"^(\S*?([^/\s]+\.a)\(([^)]+)\))(?:\s+(\S.*))?$")
MINGW_PREFIX = re.compile(r"^lib\d+_lib\w+_a-")
ARCHIVE_DIR = re.compile(r"\S*/(lib[^/\s]+\.a\()")


def linked_members(lines):
    """(archive, member, referrer) for each archive member that the map says was linked."""
    members = []
    inside = False
    for line in lines:
        line = line.rstrip("\n")
        if not inside:
            inside = line.startswith(START)
            continue
        if line.startswith(ENDS):
            break
        match = MEMBER.match(line)
        if match:
            members.append([match.group(2), MINGW_PREFIX.sub("", match.group(3)),
                            (match.group(4) or "").strip()])
        elif line.strip() and members and not members[-1][2]:
            members[-1][2] = line.strip()
    if not inside:
        raise ValueError("no list of archive members: not a GNU ld map file")
    return members


def check(lines):
    failures = []
    unwanted = {(archive, member): reason
                for archive, names, reason in UNWANTED for member in names}
    for archive, member, referrer in linked_members(lines):
        reason = unwanted.get((archive, member))
        if reason is not None:
            referrer = ARCHIVE_DIR.sub(r"\1", referrer)
            failures.append(f"{archive}({member}) is linked, {reason}; referred to by {referrer}")
    return failures


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as linker_map:
            failures = check(linker_map)
    except (OSError, ValueError) as error:
        print(f"check_link_map: {sys.argv[1]}: {error}", file=sys.stderr)
        return 2
    return outcome.finish(failures)


if __name__ == "__main__":
    sys.exit(main())
