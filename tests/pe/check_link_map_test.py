#!/usr/bin/env python3
"""check_link_map_test.py MAP: check_link_map.py passes on MAP as linked and fails on a copy
into which each member that it keeps out is put back, naming that member and what
referred to it."""
import sys

import check_link_map
import outcome


def with_member(lines, archive, member):
    """The map's lines with one more archive member listed first, as ld lists one."""
    at = next(i for i, line in enumerate(lines) if line.startswith(check_link_map.START)) + 2
    prefix = "lib32_libmingwex_a-" if archive == "libmingwex.a" else ""
    entry = [f"/usr/lib/gcc/i686-w64-mingw32/12-posix/{archive}({prefix}{member})\n",
             f"{' ' * 30}Keeper.cpp.obj (symbol from plugin) (put_back)\n"]
    return lines[:at] + entry + lines[at:]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8", errors="replace") as linker_map:
        lines = linker_map.readlines()
    problems = [f"the map as linked fails: {failure}" for failure in check_link_map.check(lines)]
    for archive, members, _reason in check_link_map.UNWANTED:
        for member in members:
            failures = check_link_map.check(with_member(lines, archive, member))
            expected = f"{archive}({member}) is linked"
            caught = [failure for failure in failures
                      if expected in failure and "(put_back)" in failure]
            outcome.expect_caught(f"{archive}({member}) put back", caught, failures, problems)
    return outcome.finish(problems)


if __name__ == "__main__":
    sys.exit(main())
