#!/usr/bin/env python3
"""check_32bit_imports.py WIN32_TREE WIN64_TREE WINE_DLLS: the 32-bit programs bind what they call.

For machines that cannot run 32-bit code, where nothing else would see a 32-bit program
that fails at its first call into a system DLL. For every Windows program of the 32-bit
tree (each .exe under WIN32_TREE, the test programs among them), beside the same program
of the 64-bit tree:
- every function it imports, at load time or delay-loaded, is exported by that DLL of
  Wine's own 32-bit build (the PE files under WINE_DLLS): a decorated or misspelt name
  would not load;
- it imports what the 64-bit program imports, and nothing more, but for what the
  toolchain's run-time code imports on one architecture only: a 32-bit import that is
  missing (a delay-import table that was never written) would fail at its first call.
Prints each fault and a summary; exits 1 on any fault.
"""
import os
import sys

from check_pe import Image

# What the toolchain's run-time code imports on one architecture only, by DLL: unwinding
# and the C run-time's start-up differ; 32-bit libgcc looks up its frame registration
# with LoadLibraryA, GetProcAddress and the like.
ONLY_64 = {
    "kernel32.dll": {"RtlCaptureContext", "RtlLookupFunctionEntry", "RtlUnwindEx",
                     "RtlVirtualUnwind", "__C_specific_handler"},
    "msvcrt.dll": {"___lc_codepage_func", "___mb_cur_max_func", "__iob_func", "_acmdln",
                   "_commode", "_fmode", "_localtime64", "_setjmp", "_stat64"},
}
ONLY_32 = {
    "kernel32.dll": {"FreeLibrary", "GetModuleHandleA", "GetModuleHandleW", "GetProcAddress",
                     "LoadLibraryA"},
    "msvcrt.dll": {"__mb_cur_max", "__p__acmdln", "__p__commode", "__p__fmode", "_iob",
                   "_setjmp3", "_stat", "atoi", "localtime", "setlocale", "strchr"},
}
# Functions of pointer width (GetWindowLongPtrA, SetClassLongPtrW, ...), which the 32-bit
# headers map to their 32-bit forms (GetWindowLongA, SetClassLongW, ...).
def thirty_two_bit_form(function):
    return function.replace("LongPtr", "Long")


def imports(image):
    """{dll (lower case): set of function names}, load-time and delay-loaded together."""
    found = {}
    for _, dll, function in image.imported_functions():
        found.setdefault(dll, set()).add(function)
    return found


def programs(tree):
    """{path relative to TREE: full path} of the tree's Windows programs, its own
    sub-builds and Wine prefixes left out."""
    found = {}
    for folder, subfolders, files in os.walk(tree):
        subfolders[:] = [name for name in subfolders
                         if name not in ("build-machine", "_deps", "CMakeFiles")
                         and "prefix" not in name]
        for name in files:
            if name.endswith(".exe"):
                path = os.path.join(folder, name)
                found[os.path.relpath(path, tree)] = path
    return found


def load(path):
    with open(path, "rb") as f:
        return Image(f.read())


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    win32_tree, win64_tree, wine_dlls = sys.argv[1:]
    exported = {}
    faults = []
    checked = 0
    win64_programs = programs(win64_tree)
    for name, path in sorted(programs(win32_tree).items()):
        image = load(path)
        if image.is64:
            faults.append(f"{name}: not a 32-bit program")
            continue
        imported = imports(image)
        for dll, functions in sorted(imported.items()):
            if dll not in exported:
                dll_path = os.path.join(wine_dlls, dll)
                exported[dll] = load(dll_path).exported_names() if os.path.exists(dll_path) else None
            if exported[dll] is None:
                faults.append(f"{name}: imports from {dll}, which Wine's 32-bit build lacks")
                continue
            for function in sorted(f for f in functions - exported[dll] if not f.startswith("#")):
                faults.append(f"{name}: imports {dll}!{function}, which {dll} does not export")
        checked += 1
        if name not in win64_programs:
            print(f"{name}: not built in the 64-bit tree; checked against Wine's DLLs only")
            continue
        image64 = load(win64_programs[name])
        imported64 = imports(image64)
        for dll in sorted(set(imported) | set(imported64)):
            expected = {thirty_two_bit_form(f) for f in imported64.get(dll, set())}
            expected -= ONLY_64.get(dll, set())
            got = imported.get(dll, set())
            for function in sorted(expected - got):
                faults.append(f"{name}: the 64-bit build imports {dll}!{function}, "
                              "the 32-bit build does not")
            for function in sorted(got - expected - ONLY_32.get(dll, set())):
                faults.append(f"{name}: the 32-bit build imports {dll}!{function}, "
                              "the 64-bit build does not")
    for fault in faults:
        print(f"FAIL {fault}")
    print(f"{checked} 32-bit programs checked, {len(faults)} faults")
    sys.exit(1 if faults or checked == 0 else 0)


if __name__ == "__main__":
    main()
