#!/usr/bin/env python3
"""check_pe.py EXE MACHINE: checks what the shipped executable's PE header promises.

A GUI program for MACHINE (i386 or x86_64); ASLR (dynamic base, with relocations to make
it real) and DEP (NX compatible) on; a 32-bit build large-address-aware; and no runtime
DLLs of ours: it imports only from the system's own libraries.
"""
import struct
import sys

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "comctl32.dll",
               "advapi32.dll", "msvcrt.dll", "psapi.dll", "ole32.dll"}
MACHINES = {"i386": 0x14C, "x86_64": 0x8664}


def rva_to_offset(sections, rva):
    for virtual_address, virtual_size, raw_pointer, raw_size in sections:
        if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
            return raw_pointer + rva - virtual_address
    raise ValueError(f"RVA {rva:#x} is in no section")


def imported_dlls(data, sections, import_rva):
    names = []
    offset = rva_to_offset(sections, import_rva)
    while True:
        lookup, _, _, name_rva, thunk = struct.unpack_from("<5I", data, offset)
        if name_rva == 0 and lookup == 0 and thunk == 0:
            return names
        start = rva_to_offset(sections, name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii").lower())
        offset += 20


def check(path, machine_name):
    data = open(path, "rb").read()
    failures = []
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return [f"{path}: no PE signature"]
    machine, section_count, _, _, _, optional_size, characteristics = struct.unpack_from(
        "<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    is64 = magic == 0x20B
    subsystem, dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
    directories = optional + (112 if is64 else 96)
    import_rva, _ = struct.unpack_from("<II", data, directories + 8 * 1)
    reloc_rva, reloc_size = struct.unpack_from("<II", data, directories + 8 * 5)
    sections = []
    for i in range(section_count):
        entry = optional + optional_size + 40 * i
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
            "<IIII", data, entry + 8)
        sections.append((virtual_address, virtual_size, raw_pointer, raw_size))

    if machine != MACHINES[machine_name]:
        failures.append(f"machine {machine:#x}, expected {machine_name}")
    if subsystem != 2:
        failures.append(f"subsystem {subsystem}, expected 2 (Windows GUI)")
    if not dll_characteristics & 0x40:
        failures.append("ASLR off: no DYNAMIC_BASE")
    if reloc_rva == 0 or reloc_size == 0:
        failures.append("ASLR ineffective: no relocations")
    if not dll_characteristics & 0x100:
        failures.append("DEP off: no NX_COMPAT")
    if machine_name == "i386" and not characteristics & 0x20:
        failures.append("not LARGE_ADDRESS_AWARE")
    foreign = [dll for dll in imported_dlls(data, sections, import_rva)
               if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-win-")]
    if foreign:
        failures.append("imports non-system DLLs: " + ", ".join(foreign))
    return [f"{path}: {failure}" for failure in failures]


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in MACHINES:
        print(__doc__, file=sys.stderr)
        return 2
    failures = check(sys.argv[1], sys.argv[2])
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{sys.argv[1]}: {'FAILED' if failures else 'ok'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
