#!/usr/bin/env python3
"""check_pe.py EXE MACHINE VERSION [FORM_STREAM]: checks what the shipped executable promises.

Read back from the file itself:
- a GUI program for MACHINE (i386 or x86_64); ASLR (dynamic base, with relocations to
  make it real, and high-entropy addresses on 64-bit), DEP (NX compatible) and
  terminal-server awareness on; a 32-bit build large-address-aware;
- no section both writable and executable;
- stack protection: the guard's check is linked in (EXE's linker map, EXE.map);
- a 1 MiB stack reserve in the header, which every thread takes;
- no runtime DLLs of ours: imports only from the system's own libraries, and not from
  the shell's, which Keeper loads from the system folder when it first starts the target;
- imports only functions that imports.txt, beside this script, lists, and of those only
  ones that Windows 7 SP1 has as installed, without updates: the loader refuses to start a
  program one of whose imports the system lacks;
- version information with VERSION as its file and product version, and the names that
  Explorer shows;
- no debug information, and a debug link naming the file beside it that holds it;
- the icon group MAINICON: one 32x32 image with 16 colours (4 bits a pixel), as its
  image's own header says too;
- the application manifest (type 24, id 1): runs as the invoker, names Windows 7, 8,
  8.1 and 10/11 as supported, declares per-monitor DPI awareness (v2, then v1) with
  system awareness for the systems before, and depends on Common Controls 6 alone;
- with FORM_STREAM, the TFORM1 resource holds exactly those bytes.
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "comctl32.dll",
               "advapi32.dll", "msvcrt.dll", "psapi.dll", "ole32.dll"}
MACHINES = {"i386": 0x14C, "x86_64": 0x8664}
STACK_RESERVE = 1024 * 1024
EXPORT_DIRECTORY, IMPORT_DIRECTORY, DELAY_IMPORT_DIRECTORY = 0, 1, 13
RT_ICON, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 10, 14, 16, 24
DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT, TERMINAL_SERVER_AWARE = 0x40, 0x20, 0x100, 0x8000
SCN_MEM_EXECUTE, SCN_MEM_WRITE = 0x20000000, 0x80000000
VERSION_STRINGS = {
    "FileDescription": "Keeper: keeps Zantrel1 running",
    "ProductName": "Keeper",
    "OriginalFilename": "Keeper.exe",
    "InternalName": "Keeper",
}
# The import list, and the Windows versions it names, oldest first. "2000" stands for
# Windows 2000 or earlier.
IMPORTS_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "imports.txt")
WINDOWS_VERSIONS = ["2000", "XP", "Vista", "7", "8", "8.1", "10"]
OLDEST_SUPPORTED = "7"
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
DPI_AWARE = "true"
DPI_AWARENESS = "PerMonitorV2, PerMonitor"
COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                   "version": "6.0.0.0", "processorArchitecture": "*",
                   "publicKeyToken": "6595b64144ccf1df", "language": "*"}
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


class Image:
    """The parts of a PE file that the checks read."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.characteristics_offset = pe + 22
        self.dll_characteristics_offset = optional + 70
        self.is64 = struct.unpack_from("<H", data, optional)[0] == 0x20B
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, optional + 68)
        self.directories_offset = optional + (112 if self.is64 else 96)
        self.stack_reserve = struct.unpack_from("<Q" if self.is64 else "<I", data, optional + 72)[0]
        directory_count = struct.unpack_from("<I", data, self.directories_offset - 4)[0]
        self.directories = [struct.unpack_from("<II", data, self.directories_offset + 8 * i)
                            if i < directory_count else (0, 0) for i in range(16)]
        self.sections = {}
        self.section_flags = {}
        self.section_flags_offsets = {}
        for i in range(section_count):
            entry = optional + optional_size + 40 * i
            name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
            if name.startswith("/"):  # a long name, kept in the string table
                symbols, symbol_count = struct.unpack_from("<II", data, pe + 12)
                start = symbols + 18 * symbol_count + int(name[1:])
                name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
            self.sections[name] = struct.unpack_from("<IIII", data, entry + 8)
            self.section_flags[name] = struct.unpack_from("<I", data, entry + 36)[0]
            self.section_flags_offsets[name] = entry + 36

    def offset(self, rva):
        for virtual_size, virtual_address, raw_size, raw_pointer in self.sections.values():
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                return raw_pointer + rva - virtual_address
        raise ValueError(f"RVA {rva:#x} is in no section")

    def section_bytes(self, name):
        _, _, raw_size, raw_pointer = self.sections[name]
        return self.data[raw_pointer:raw_pointer + raw_size]

    def imported_dlls(self):
        return [name.lower() for _, name in self.imported_dll_names()]

    def imported_dll_names(self):
        """[(file offset, name)] of each DLL named in the import tables, as written there."""
        return [(start, name) for start, name, _ in self.import_descriptors()]

    def import_descriptors(self):
        """[(file offset of the DLL's name, the name, RVA of its name table)] of each DLL
        imported at load time, then of each delay-loaded one."""
        descriptors = []
        # (directory, descriptor layout, its fields' RVAs of the DLL's name and name table)
        tables = ((IMPORT_DIRECTORY, "<5I", lambda fields: (fields[3], fields[0] or fields[4])),
                  (DELAY_IMPORT_DIRECTORY, "<8I", lambda fields: (fields[1], fields[4])))
        for directory, layout, name_and_table in tables:
            rva, _ = self.directories[directory]
            if rva == 0:
                continue
            offset = self.offset(rva)
            while True:
                name_rva, table_rva = name_and_table(struct.unpack_from(layout, self.data, offset))
                if name_rva == 0:
                    break
                start = self.offset(name_rva)
                descriptors.append((start, self.c_string(start), table_rva))
                offset += struct.calcsize(layout)
        return descriptors

    def imported_functions(self):
        """[(file offset of the function's name, DLL in lower case, function name)] of each
        function imported, at load time or delay-loaded, by name; one imported by ordinal
        is named #ordinal, offset None."""
        entry_format, ordinal_flag = ("<Q", 1 << 63) if self.is64 else ("<I", 1 << 31)
        entry_size = struct.calcsize(entry_format)
        functions = []
        for _, dll, table_rva in self.import_descriptors():
            offset = self.offset(table_rva)
            while True:
                entry = struct.unpack_from(entry_format, self.data, offset)[0]
                if entry == 0:
                    break
                if entry & ordinal_flag:
                    functions.append((None, dll.lower(), f"#{entry & 0xFFFF}"))
                else:
                    start = self.offset(entry & 0x7FFFFFFF) + 2  # after the hint
                    functions.append((start, dll.lower(), self.c_string(start)))
                offset += entry_size
        return functions

    def exported_names(self):
        """The names a DLL exports."""
        rva, _ = self.directories[EXPORT_DIRECTORY]
        if rva == 0:
            return set()
        name_count, _, names_rva = struct.unpack_from("<III", self.data, self.offset(rva) + 24)
        names = self.offset(names_rva)
        return {self.c_string(self.offset(struct.unpack_from("<I", self.data, names + 4 * i)[0]))
                for i in range(name_count)}

    def c_string(self, start):
        """The ASCII string at file offset start."""
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def resources(self):
        """{(type, name): bytes} of the first language of each resource; names are ints
        or upper-case strings."""
        rva, size = self.directories[2]
        if rva == 0 or size == 0:
            return {}
        base = self.offset(rva)
        found = {}

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, directory + 12)
            for i in range(named + numbered):
                key, target = struct.unpack_from("<II", self.data, directory + 16 + 8 * i)
                if key & 0x80000000:
                    start = base + (key & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, start)[0]
                    key = self.data[start + 2:start + 2 + 2 * length].decode("utf-16-le").upper()
                yield key, target

        for type_key, names in entries(base):
            for name_key, languages in entries(base + (names & 0x7FFFFFFF)):
                _, leaf = next(entries(base + (languages & 0x7FFFFFFF)))
                data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                start = self.offset(data_rva)
                found[(type_key, name_key)] = self.data[start:start + data_size]
        return found


def check_header(image, machine_name):
    failures = []
    if image.machine != MACHINES[machine_name]:
        failures.append(f"machine {image.machine:#x}, expected {machine_name}")
    if image.subsystem != 2:
        failures.append(f"subsystem {image.subsystem}, expected 2 (Windows GUI)")
    if not image.dll_characteristics & DYNAMIC_BASE:
        failures.append("ASLR off: no DYNAMIC_BASE")
    if image.directories[5] == (0, 0) or 0 in image.directories[5] or ".reloc" not in image.sections:
        failures.append("ASLR ineffective: no relocations")
    if machine_name == "x86_64" and not image.dll_characteristics & HIGH_ENTROPY_VA:
        failures.append("ASLR without high-entropy addresses: no HIGH_ENTROPY_VA")
    if not image.dll_characteristics & NX_COMPAT:
        failures.append("DEP off: no NX_COMPAT")
    if not image.dll_characteristics & TERMINAL_SERVER_AWARE:
        failures.append("not TERMINAL_SERVER_AWARE")
    writable_code = [name for name, flags in image.section_flags.items()
                     if flags & SCN_MEM_WRITE and flags & SCN_MEM_EXECUTE]
    if writable_code:
        failures.append("sections both writable and executable: " + ", ".join(writable_code))
    if machine_name == "i386" and not image.characteristics & 0x20:
        failures.append("not LARGE_ADDRESS_AWARE")
    if image.stack_reserve != STACK_RESERVE:
        failures.append(f"stack reserve {image.stack_reserve} bytes, expected {STACK_RESERVE}")
    foreign = [dll for dll in image.imported_dlls()
               if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-win-")]
    if foreign:
        failures.append("imports non-system DLLs: " + ", ".join(foreign))
    if "shell32.dll" in image.imported_dlls():
        failures.append("imports shell32.dll, which it is to load when it first starts the target")
    return failures


def read_import_list(path=IMPORTS_PATH):
    """{(dll, function): first Windows version} from the import list: one function a
    line, "dll function version", # starting a comment."""
    known = {}
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) != 3 or fields[2] not in WINDOWS_VERSIONS:
                raise ValueError(f"{path}:{number}: expected 'dll function version' with a "
                                 f"version of {', '.join(WINDOWS_VERSIONS)}: {line.strip()}")
            known[(fields[0].lower(), fields[1])] = fields[2]
    return known


def check_imports(image, known):
    failures = []
    oldest = WINDOWS_VERSIONS.index(OLDEST_SUPPORTED)
    unlisted = {}
    for _, dll, function in image.imported_functions():
        version = known.get((dll, function))
        if version is None:
            unlisted.setdefault(dll, []).append(function)
        elif WINDOWS_VERSIONS.index(version) > oldest:
            failures.append(f"imports {function} from {dll}, which Windows {OLDEST_SUPPORTED} "
                            f"SP1 lacks as installed (first in Windows {version})")
    listed_dlls = {dll for dll, _ in known}
    for dll, functions in unlisted.items():
        if dll in listed_dlls:
            failures.append(f"imports from {dll} what the import list does not name with the "
                            f"first Windows version that has it: {', '.join(functions)}")
        else:
            failures.append(f"imports {len(functions)} functions from {dll}, which the import "
                            f"list does not hold")
    return failures


def check_stack_protection(map_path):
    try:
        with open(map_path, encoding="utf-8", errors="replace") as linker_map:
            text = linker_map.read()
    except OSError as error:
        return [f"no linker map to show stack protection: {map_path}: {error.strerror}"]
    if "__stack_chk_fail" not in text or "__stack_chk_guard" not in text:
        return ["no stack protection: the linker map has no __stack_chk_fail and __stack_chk_guard"]
    return []


def version_blocks(data, offset=0, end=None):
    """Yields (key, value bytes, children offset, block end) of each block of a version
    resource from offset to end: WORD length, WORD value length, WORD type, the key in
    UTF-16, padding to 32 bits, the value, padding, the children."""
    end = len(data) if end is None else end
    while offset + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            return
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) // 4 * 4
        value_size = value_length * 2 if kind == 1 else value_length
        value = data[value_start:value_start + value_size]
        children = (value_start + value_size + 3) // 4 * 4
        block_end = offset + length
        yield key, value, children, block_end
        offset = (block_end + 3) // 4 * 4


def check_version(resources, version):
    info = resources.get((RT_VERSION, 1))
    if info is None:
        return ["no version information (resource type 16, id 1)"]
    failures = []
    quad = tuple(int(part) for part in (version.split(".") + ["0"] * 4)[:4])
    root = next(version_blocks(info), None)
    if root is None or root[0] != "VS_VERSION_INFO":
        return ["the version information does not start with VS_VERSION_INFO"]
    _, fixed, children, end = root
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    if signature != 0xFEEF04BD:
        failures.append(f"the fixed version information's signature is {signature:#x}")
    for name, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        if numbers != quad:
            failures.append(f"the {name} version is {'.'.join(map(str, numbers))}, expected "
                            f"{'.'.join(map(str, quad))}")
    strings = {}
    for key, _, table_list, table_list_end in version_blocks(info, children, end):
        if key != "StringFileInfo":
            continue
        for _, _, entries, entries_end in version_blocks(info, table_list, table_list_end):
            for name, value, _, _ in version_blocks(info, entries, entries_end):
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    expected = dict(VERSION_STRINGS, FileVersion=version, ProductVersion=version)
    for name, value in expected.items():
        if strings.get(name) != value:
            failures.append(f"the version information's {name} is {strings.get(name)!r}, "
                            f"expected {value!r}")
    return failures


def check_debug_information(image, path):
    failures = []
    debug = sorted(name for name in image.sections if name.startswith((".debug", ".zdebug")))
    if debug:
        failures.append("ships debug information: " + ", ".join(debug))
    if ".gnu_debuglink" not in image.sections:
        return failures + ["no debug link to a separate debug file"]
    link = image.section_bytes(".gnu_debuglink")
    name = link[:link.index(b"\0")].decode("ascii", "replace")
    crc_offset = (len(name) + 1 + 3) // 4 * 4
    crc = struct.unpack_from("<I", link, crc_offset)[0]
    debug_path = os.path.join(os.path.dirname(path), name)
    try:
        with open(debug_path, "rb") as debug_file:
            actual = zlib.crc32(debug_file.read())
    except OSError as error:
        return failures + [f"the debug link names {name}, which cannot be read: {error.strerror}"]
    if actual != crc:
        failures.append(f"the debug link's CRC {crc:#010x} does not match {name} ({actual:#010x})")
    return failures


def check_icon(resources):
    group = resources.get((RT_GROUP_ICON, "MAINICON"))
    if group is None:
        return ["no icon group MAINICON"]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    if kind != 1 or count != 1:
        return [f"MAINICON holds {count} images (type {kind}), expected one icon"]
    width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from(
        "<BBBBHHIH", group, 6)
    failures = []
    if (width, height, colours, bits) != (32, 32, 16, 4):
        failures.append(f"MAINICON's entry is {width}x{height}, {colours} colours, {bits} bits "
                        "a pixel, expected 32x32, 16 colours, 4 bits a pixel")
    image = resources.get((RT_ICON, icon_id))
    if image is None:
        return failures + [f"MAINICON's image {icon_id} is missing"]
    header_size, image_width, image_height, image_planes, image_bits = struct.unpack_from(
        "<IiiHH", image, 0)
    # An icon image's height counts the colour rows and the mask rows together.
    if (header_size, image_width, image_height, image_planes, image_bits) != (40, 32, 64, 1, 4):
        failures.append(f"MAINICON's image header says {image_width}x{image_height // 2}, "
                        f"{image_planes} plane(s), {image_bits} bits a pixel (header of "
                        f"{header_size} bytes), expected 32x32, 1 plane, 4 bits a pixel")
    if len(image) != size or planes not in (0, 1):
        failures.append(f"MAINICON's entry says {size} bytes and {planes} planes; the image "
                        f"has {len(image)} bytes")
    return failures


def check_manifest(resources, version):
    manifest = resources.get((RT_MANIFEST, 1))
    if manifest is None:
        return ["no application manifest (resource type 24, id 1)"]
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as error:
        return [f"the manifest is not well-formed XML: {error}"]
    failures = []
    identities = [element.get("version") for element in root.findall(ASM_V1 + "assemblyIdentity")]
    quad = ".".join((version.split(".") + ["0"] * 4)[:4])
    if identities != [quad]:
        failures.append(f"the manifest's assemblyIdentity versions are {identities}, expected "
                        f"['{quad}']")
    levels = [element.get("level") for element in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        failures.append(f"requested execution levels {levels}, expected ['asInvoker']")
    supported = {element.get("Id", "").lower()
                 for element in root.iter(COMPATIBILITY + "supportedOS")}
    missing = [name for guid, name in SUPPORTED_OS.items() if guid not in supported]
    if missing:
        failures.append("the manifest does not name as supported: " + ", ".join(missing))
    unknown = supported - set(SUPPORTED_OS)
    if unknown:
        failures.append("the manifest names unknown systems: " + ", ".join(sorted(unknown)))
    for tag, expected in ((WINDOWS_SETTINGS_2005 + "dpiAware", DPI_AWARE),
                          (WINDOWS_SETTINGS_2016 + "dpiAwareness", DPI_AWARENESS)):
        values = [(element.text or "").strip() for element in root.iter(tag)]
        if values != [expected]:
            failures.append(f"the manifest's {tag.split('}')[-1]} is {values}, expected "
                            f"['{expected}']")
    dependencies = [dict(element.attrib) for dependency in root.iter(ASM_V1 + "dependency")
                    for element in dependency.iter(ASM_V1 + "assemblyIdentity")]
    if dependencies != [COMMON_CONTROLS]:
        failures.append(f"the manifest's dependencies are {dependencies}, expected "
                        f"[{COMMON_CONTROLS}] (Common Controls 6)")
    return failures


def check_form(resources, stream_path):
    with open(stream_path, "rb") as stream:
        expected = stream.read()
    form = resources.get((RT_RCDATA, "TFORM1"))
    if form is None:
        return ["no TFORM1 resource"]
    if form != expected:
        return [f"TFORM1 ({len(form)} bytes) differs from {stream_path} ({len(expected)} bytes)"]
    return []


def check_image(image, path, machine_name, version, stream_path=None, map_path=None):
    resources = image.resources()
    failures = (check_header(image, machine_name) + check_imports(image, read_import_list()) +
                check_stack_protection(map_path or path + ".map") +
                check_debug_information(image, path) + check_icon(resources) +
                check_manifest(resources, version) + check_version(resources, version))
    if stream_path:
        failures += check_form(resources, stream_path)
    return failures


def check(path, machine_name, version, stream_path=None):
    with open(path, "rb") as exe:
        image = Image(exe.read())
    return check_image(image, path, machine_name, version, stream_path)


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[2] not in MACHINES:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        failures = check(*sys.argv[1:])
    except (OSError, ValueError, struct.error) as error:
        failures = [f"cannot be read as a PE file: {error}"]
    for failure in failures:
        print(f"{sys.argv[1]}: {failure}", file=sys.stderr)
    print(f"{sys.argv[1]}: {'FAILED' if failures else 'ok'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
