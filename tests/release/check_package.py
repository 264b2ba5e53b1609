#!/usr/bin/env python3
"""check_package.py CPACK CONFIG EXE VERSION PLATFORM: makes the release with CPack into
a folder of its own and checks it:
- Keeper-VERSION-PLATFORM.zip holds Keeper.exe, byte for byte EXE as built, README.txt
  and LICENSE.txt (the MIT licence of the Keeper authors), with Windows line ends;
- Keeper-VERSION-PLATFORM-debug.zip holds Keeper.exe.debug, byte for byte the one beside
  EXE, which EXE's debug link names;
- SHA256SUMS gives the right checksum of each of the two, and names nothing else.
"""
import hashlib
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path


def check(cpack, config, exe, version, platform):
    failures = []
    exe = Path(exe)
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder)
        run = subprocess.run([cpack, "--config", config, "-B", str(out)], capture_output=True,
                             text=True, check=False)
        if run.returncode != 0:
            return [f"cpack exited with {run.returncode}: {run.stdout}{run.stderr}"]
        main = f"Keeper-{version}-{platform}.zip"
        debug = f"Keeper-{version}-{platform}-debug.zip"
        expected = {
            main: {"Keeper.exe": exe.read_bytes(), "README.txt": None, "LICENSE.txt": None},
            debug: {"Keeper.exe.debug": Path(str(exe) + ".debug").read_bytes()},
        }
        for package, files in expected.items():
            path = out / package
            if not path.exists():
                failures.append(f"no {package}; made: {sorted(p.name for p in out.iterdir())}")
                continue
            with zipfile.ZipFile(path) as archive:
                names = sorted(archive.namelist())
                if names != sorted(files):
                    failures.append(f"{package} holds {names}, expected {sorted(files)}")
                    continue
                for name, content in files.items():
                    data = archive.read(name)
                    if content is not None and data != content:
                        failures.append(f"{name} in {package} differs from the one built")
                    if name.endswith(".txt") and data.count(b"\n") != data.count(b"\r\n"):
                        failures.append(f"{name} in {package} has lines not ended CR LF")
                if package == main:
                    licence = archive.read("LICENSE.txt").decode("ascii")
                    readme = archive.read("README.txt").decode("ascii")
                    if "MIT License" not in licence or "the Keeper authors" not in licence:
                        failures.append("LICENSE.txt is not the MIT licence of the Keeper authors")
                    for words in ("D:\\Hi\\Zantrel1.exe", "Button1", "Button2", "close",
                                  version):
                        if words not in readme:
                            failures.append(f"README.txt does not say {words!r}")
        sums = out / "SHA256SUMS"
        if not sums.exists():
            return failures + ["no SHA256SUMS"]
        listed = {}
        for line in sums.read_text().splitlines():
            digest, _, name = line.partition("  ")
            listed[name] = digest
        actual = {name: hashlib.sha256((out / name).read_bytes()).hexdigest()
                  for name in expected if (out / name).exists()}
        if listed != actual:
            failures.append(f"SHA256SUMS lists {listed}, the packages are {actual}")
    return failures


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    failures = check(*sys.argv[1:])
    for failure in failures:
        print(failure, file=sys.stderr)
    print("FAILED" if failures else "the package holds what it should")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
