#!/usr/bin/env python3
"""size-contributors.py MAP [COUNT]: the largest contributors to a linked executable.

Reads a GNU ld map file (-Wl,-Map=MAP) and sums, per input object or archive member, the
sizes of the sections that the linker kept and that take room in the file: code, data,
read-only data, unwind tables, import and resource data. Debug sections and zero-filled
data (.bss) are left out, so the sums describe the stripped executable. Prints the COUNT
largest (10 by default) as a table, largest first, with the share of the whole.

Code optimised at link time reaches the linker as temporary objects (*.ltrans.o), one per
partition, not per source file; they are summed as one row, the program's own code.
"""
import collections
import re
import sys

# An input section line: " .text  0x00401000  0x4e0 path", possibly wrapped after a long
# section name, with the address, size and path on the next line.
SECTION = re.compile(r"^ (\.\S+|COMMON)\s*$|^ (\.\S+|COMMON)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
ARCHIVE_DIR = re.compile(r"^.*/(lib[^/]+\.a\()")
LINK_TIME_OPTIMIZED = re.compile(r"\.ltrans\d*\.ltrans\.o$")
OWN_CODE = "the program's own code, optimised at link time"
SKIPPED = (".debug", ".bss", "COMMON", ".stab", ".zdebug", ".gnu_debuglink")


def contributors(lines):
    sizes = collections.Counter()
    in_map = False
    pending = None
    for line in lines:
        if not in_map:
            in_map = line.startswith("Linker script and memory map")
            continue
        match = SECTION.match(line)
        if not match:
            pending = None
            continue
        if match.group(1):
            pending = match.group(1)
            continue
        name = match.group(2) or pending
        pending = None
        address, size, path = int(match.group(3), 16), int(match.group(4), 16), match.group(5)
        if name is None or name.startswith(SKIPPED) or size == 0 or address == 0:
            continue
        path = path.strip()
        sizes[OWN_CODE if LINK_TIME_OPTIMIZED.search(path) else ARCHIVE_DIR.sub(r"\1", path)] += size
    if not in_map:
        raise ValueError("no memory map found: not a GNU ld map file")
    return sizes


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 10
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as map_file:
            sizes = contributors(map_file)
    except (OSError, ValueError) as error:
        sys.exit(f"size-contributors: {sys.argv[1]}: {error}")
    total = sum(sizes.values())
    print(f"| contributor | KiB | share of {total / 1024:.0f} KiB |")
    print("| --- | --- | --- |")
    for path, size in sizes.most_common(count):
        print(f"| {path} | {size / 1024:.1f} | {100 * size / total:.0f}% |")


if __name__ == "__main__":
    main()
