#!/usr/bin/env python3
"""check_pe_test.py EXE MACHINE VERSION: each hardening, import, manifest and version
check of check_pe.py passes on EXE as built and fails on a copy patched to lack what it
checks."""
import os
import struct
import sys
import tempfile

import check_pe
import outcome


def set_bits(offset, mask, clear=False):
    def patch(data, _image):
        value = struct.unpack_from("<H" if mask <= 0xFFFF else "<I", data, offset(_image))[0]
        value = value & ~mask if clear else value | mask
        struct.pack_into("<H" if mask <= 0xFFFF else "<I", data, offset(_image), value)
    return patch


def clear_dll_characteristic(mask):
    return set_bits(lambda image: image.dll_characteristics_offset, mask, clear=True)


def drop_relocations(data, image):
    struct.pack_into("<II", data, image.directories_offset + 8 * 5, 0, 0)


def writable_text(data, image):
    offset = image.section_flags_offsets[".text"]
    struct.pack_into("<I", data, offset, image.section_flags[".text"] | check_pe.SCN_MEM_WRITE)


def rename_first(new, names, what):
    """The first of names(image), (file offset, name) pairs, that has room for new, renamed
    new in place."""
    def patch(data, image):
        for offset, name in names(image):
            if offset is not None and len(name) >= len(new):
                data[offset:offset + len(name)] = new.encode("ascii").ljust(len(name), b"\0")
                return
        raise ValueError(f"no {what} has a name of {len(new)} letters")
    return patch


def rename_import(old, new):
    return rename_first(new, lambda image: [(offset, name) for offset, name in image.imported_dll_names()
                                            if name.lower() == old], f"imported DLL {old}")


def rename_function(dll, new):
    """The first function imported from dll whose name has room for new, renamed new."""
    return rename_first(new, lambda image: [(offset, name) for offset, imported_from, name
                                            in image.imported_functions() if imported_from == dll],
                        f"function imported from {dll}")


def replace_bytes(old, new):
    def patch(data, _image):
        at = data.find(old)
        if at < 0 or len(new) != len(old):
            raise ValueError(f"{old!r} is not in the file, or {new!r} does not fit")
        data[at:at + len(old)] = new
    return patch


def later_file_version(data, _image):
    fixed = data.find(struct.pack("<I", 0xFEEF04BD))
    ms = struct.unpack_from("<I", data, fixed + 8)[0]
    struct.pack_into("<I", data, fixed + 8, ms + 1)


def unchanged(_data, _image):
    pass


# (how the copy differs, patch of the executable, linker map kept whole, words of the failure)
CASES = [
    ("DYNAMIC_BASE cleared", clear_dll_characteristic(check_pe.DYNAMIC_BASE), True, "no DYNAMIC_BASE"),
    ("the relocations' directory emptied", drop_relocations, True, "no relocations"),
    ("NX_COMPAT cleared", clear_dll_characteristic(check_pe.NX_COMPAT), True, "no NX_COMPAT"),
    ("TERMINAL_SERVER_AWARE cleared", clear_dll_characteristic(check_pe.TERMINAL_SERVER_AWARE), True,
     "TERMINAL_SERVER_AWARE"),
    (".text made writable", writable_text, True, "both writable and executable: .text"),
    ("the stack guard gone from the linker map", unchanged, False, "no stack protection"),
    ("KERNEL32.dll renamed SHELL32.dll", rename_import("kernel32.dll", "SHELL32.dll"), True, "imports shell32.dll"),
    ("USER32.dll renamed KEEPER.dll", rename_import("user32.dll", "KEEPER.dll"), True,
     "imports non-system DLLs: keeper.dll"),
    ("a kernel32.dll import renamed SetDefaultDllDirectories",
     rename_function("kernel32.dll", "SetDefaultDllDirectories"), True,
     "imports SetDefaultDllDirectories from kernel32.dll, which Windows 7 SP1 lacks"),
    ("a kernel32.dll import renamed CreateFileA", rename_function("kernel32.dll", "CreateFileA"),
     True, "the first Windows version that has it: CreateFileA"),
    ("the manifest's per-monitor awareness blanked",
     replace_bytes(b"PerMonitorV2, PerMonitor", b" " * 24), True, "the manifest's dpiAwareness is"),
    ("the manifest's Common Controls renamed",
     replace_bytes(b"Windows.Common-Controls", b"Windows.Common-Kontrols"), True,
     "the manifest's dependencies are"),
    ("the file version raised", later_file_version, True, "the file version is"),
]
HIGH_ENTROPY_CASE = ("HIGH_ENTROPY_VA cleared", clear_dll_characteristic(check_pe.HIGH_ENTROPY_VA), True,
                     "no HIGH_ENTROPY_VA")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    path, machine, version = sys.argv[1:]
    with open(path, "rb") as exe:
        original = exe.read()
    with open(path + ".map", encoding="utf-8", errors="replace") as linker_map:
        unguarded_map = "".join(line for line in linker_map if "__stack_chk" not in line)
    problems = []
    built = check_pe.check_image(check_pe.Image(original), path, machine, version)
    if built:
        problems.append("the built executable fails: " + "; ".join(built))
    cases = CASES + ([HIGH_ENTROPY_CASE] if machine == "x86_64" else [])
    with tempfile.TemporaryDirectory() as folder:
        stripped_map = os.path.join(folder, "unguarded.map")
        with open(stripped_map, "w", encoding="utf-8") as out:
            out.write(unguarded_map)
        for lacks, patch, whole_map, expected in cases:
            data = bytearray(original)
            patch(data, check_pe.Image(original))
            failures = check_pe.check_image(check_pe.Image(bytes(data)), path, machine, version,
                                            map_path=None if whole_map else stripped_map)
            caught = [failure for failure in failures if expected in failure]
            outcome.expect_caught(f"a copy with {lacks}", caught, failures, problems)
    return outcome.finish(problems)


if __name__ == "__main__":
    sys.exit(main())
