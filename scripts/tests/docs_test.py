#!/usr/bin/env python3
"""The README and the documents behind it name only what exists.

docs_test.py ROOT [FILE...]

Reads README.md, every docs/*.md and bench/RESULTS.md under ROOT (or the FILEs named,
relative to ROOT) and fails, saying the file and line, on:
  - a relative link whose file is missing, or whose #anchor is no heading of that file;
  - a path in backticks (one with a slash, or a source file's name) that is not in the
    tree; paths under build/ are made by the build and are not looked for;
  - a command that the tree does not have, in a code block of README.md or in a code
    span of any of them that starts with a script and its arguments, or with cmake or
    ctest and a preset: a script that is missing or not executable, an option or word
    that its usage header does not name (nor the header of a program it names there), a
    CMake or CTest preset that CMakePresets.json lacks, a `ctest -R` pattern that matches
    no test the CMake files register, a variable that no script reads, or, in a code
    block, a program this check does not know. A word in capitals is a placeholder.
"""

import json
import os
import re
import shlex
import sys
from pathlib import Path

SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".sh", ".py", ".cmake", ".md", ".rc", ".dfm", ".in",
                   ".json")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`([^`\n]+)`")
FENCE = re.compile(r"^\s*```")
# A command in a code span: a script of the tree with arguments, or cmake or ctest with a
# preset.
INLINE_COMMAND = re.compile(r"^((\./)?scripts/\S+ |(cmake|ctest) .*--preset)")
# A word in capitals stands for what the reader fills in.
PLACEHOLDER = re.compile(r"[A-Z][A-Z0-9_]*")


class Findings:
    def __init__(self):
        self.errors = []
        self.checked = {"links": 0, "paths": 0, "commands": 0}

    def fail(self, where, what):
        self.errors.append(f"{where}: {what}")


def tree_files(root):
    """Every file of the tree outside build/ and .git, relative to root."""
    found = set()
    for folder, subfolders, files in os.walk(root):
        relative = Path(folder).relative_to(root)
        if relative == Path("."):
            subfolders[:] = [s for s in subfolders if s not in ("build", ".git")]
        found.update((relative / name).as_posix() for name in files)
    return found


def slug(heading):
    """The anchor that a Markdown renderer gives a heading."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def numbered_lines(text):
    """Each line but the fences, with its number and whether it is inside a code block."""
    in_code = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            in_code = not in_code
            continue
        yield number, line, in_code


def headings(path):
    text = path.read_text(encoding="utf-8")
    return {slug(line.lstrip("#")) for _, line, in_code in numbered_lines(text)
            if not in_code and line.startswith("#")}


def check_links(root, doc, findings):
    text = (root / doc).read_text(encoding="utf-8")
    for number, line, in_code in numbered_lines(text):
        if in_code:
            continue
        for target in LINK.findall(line):
            if re.match(r"^[a-z]+:", target):
                continue
            findings.checked["links"] += 1
            where = f"{doc}:{number}"
            file_part, _, anchor = target.partition("#")
            linked = ((root / doc).parent / file_part).resolve() if file_part else root / doc
            if not linked.exists():
                findings.fail(where, f"link {target}: no such file")
                continue
            if not linked.is_relative_to(root):
                findings.fail(where, f"link {target}: outside the tree")
                continue
            if anchor and linked.suffix == ".md" and anchor not in headings(linked):
                findings.fail(where, f"link {target}: {linked.name} has no heading #{anchor}")


def named_path(token):
    """The repository path a code span names, or None when it names none."""
    if " " in token or "://" in token or token.startswith(("/", "~", "-", "build/")):
        return None
    if "/" in token:
        if not re.fullmatch(r"[\w.+-]+(/[\w.+<>*-]*)+", token):
            return None
        return token
    if token.endswith(SOURCE_SUFFIXES) and re.fullmatch(r"[\w+-][\w.+-]*", token):
        return token
    return None


def path_exists(root, files, token):
    if "/" not in token:
        return any(Path(f).name == token for f in files)
    pattern = re.escape(token.rstrip("/"))
    pattern = re.sub(r"<[^>/]*>|\\\*", "[^/]+", pattern.replace(r"\<", "<").replace(r"\>", ">"))
    if (root / token).exists():
        return True
    return any(re.fullmatch(pattern + r"(/.*)?", f) for f in files)


def check_paths(root, files, tests, doc, findings):
    text = (root / doc).read_text(encoding="utf-8")
    for number, line, in_code in numbered_lines(text):
        if in_code:
            continue
        for token in CODE_SPAN.findall(line):
            if INLINE_COMMAND.match(token):
                check_command(root, files, tests, token, f"{doc}:{number}", findings)
            path = named_path(token)
            if path is None:
                continue
            findings.checked["paths"] += 1
            if not path_exists(root, files, path):
                findings.fail(f"{doc}:{number}", f"`{token}` is not in the tree")


def registered_tests(root, files):
    names = set()
    for f in files:
        if Path(f).name == "CMakeLists.txt":
            text = (root / f).read_text(encoding="utf-8")
            names.update(re.findall(r"\bNAME\s+([\w.${}-]+)", text))
    return names


def leading_comment(path):
    """The comment lines at the top of a file, after a script's #! line."""
    comment = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#!"):
            continue
        if not line.startswith(("#", "//")):
            break
        comment.append(line)
    return "\n".join(comment)


def usage_header(root, script):
    """A script's usage text, its leading comment, with that of each program of the tree
    that it hands options to and names there."""
    header = leading_comment(script)
    named = re.findall(r"\(([\w./-]+\.(?:cpp|sh))\)", header)
    return "\n".join([header] + [leading_comment(root / n) for n in named
                                  if (root / n).is_file()])


def check_script(root, words, where, findings):
    script = root / words[0]
    if not script.is_file() or not os.access(script, os.X_OK):
        findings.fail(where, f"{words[0]} is not an executable script of the tree")
        return
    header = usage_header(root, script)
    follows_option = False
    for word in words[1:]:
        if not re.fullmatch(r"[\w.=-]+", word) or PLACEHOLDER.fullmatch(word.rstrip(".")):
            follows_option = False
            continue
        if word.startswith("-"):
            if not re.search(re.escape(word) + r"\b", header):
                findings.fail(where, f"{words[0]} names no option {word} in its usage")
            follows_option = True
        elif follows_option or word.isdigit():
            follows_option = False
        elif not re.search(r"\b" + re.escape(word) + r"\b", header):
            findings.fail(where, f"{words[0]} names no argument {word} in its usage")


def check_presets(root, tests, words, where, findings):
    presets = json.loads((root / "CMakePresets.json").read_text(encoding="utf-8"))

    def offered(kind, name):
        return any(p["name"] == name and not p.get("hidden") for p in presets.get(kind, []))

    program, rest = words[0], words[1:]
    if program == "cmake" and rest[:1] == ["--build"]:
        kind, rest = "buildPresets", rest[1:]
    elif program == "cmake":
        kind = "configurePresets"
    else:
        kind = "testPresets"
    options = dict(zip(rest[::2], rest[1::2]))
    name = options.get("--preset")
    if name is None:
        findings.fail(where, f"{' '.join(words)}: names no preset")
    elif not PLACEHOLDER.fullmatch(name) and not offered(kind, name):
        findings.fail(where, f"{' '.join(words)}: CMakePresets.json has no {kind} {name}")
    pattern = options.get("-R")
    if program == "ctest" and pattern and not any(re.search(pattern, t) for t in tests):
        findings.fail(where, f"ctest -R {pattern}: no registered test matches")


def check_command(root, files, tests, command, where, findings):
    words = shlex.split(command)
    while words and re.fullmatch(r"[A-Z_][A-Z0-9_]*=.*", words[0]):
        variable = words.pop(0).split("=")[0]
        if not any(variable in (root / f).read_text(encoding="utf-8", errors="replace")
                   for f in files if f.startswith("scripts/")):
            findings.fail(where, f"no script reads {variable}")
    if not words:
        return
    findings.checked["commands"] += 1
    program = words[0]
    if program.startswith(("./scripts/", "scripts/")):
        check_script(root, [program.removeprefix("./")] + words[1:], where, findings)
    elif program in ("cmake", "ctest"):
        check_presets(root, tests, words, where, findings)
    else:
        findings.fail(where, f"{program}: not a command of this tree that this check knows")


def check_commands(root, files, tests, doc, findings):
    text = (root / doc).read_text(encoding="utf-8")
    for number, line, in_code in numbered_lines(text):
        if not in_code or not line.strip():
            continue
        code = re.sub(r"(^|\s)#.*$", "", line).strip()
        for command in filter(None, (c.strip() for c in code.split("&&"))):
            check_command(root, files, tests, command, f"{doc}:{number}", findings)


def main(arguments):
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = Path(arguments[0]).resolve()
    docs = arguments[1:] or (["README.md", "bench/RESULTS.md"]
                             + sorted(p.relative_to(root).as_posix()
                                      for p in (root / "docs").glob("*.md")))
    files = tree_files(root)
    tests = registered_tests(root, files)
    findings = Findings()
    for doc in docs:
        if not (root / doc).is_file():
            findings.fail(doc, "no such document")
            continue
        check_links(root, doc, findings)
        check_paths(root, files, tests, doc, findings)
        if doc == "README.md":
            check_commands(root, files, tests, doc, findings)
    for error in findings.errors:
        print(f"FAIL {error}")
    counts = ", ".join(f"{n} {kind}" for kind, n in findings.checked.items())
    print(f"{'ok' if not findings.errors else 'failed'}: {counts} checked in {len(docs)} documents")
    return 1 if findings.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
