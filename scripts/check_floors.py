#!/usr/bin/env python3
"""Fails when a file includes a header of a floor above its own.

The source is built in floors, each a library that may use only the floors below it. The linker
catches an upward call only when the symbol is defined in a .cpp; an upward include of a header-only
type or an inline function would slip through, so this check reads the includes themselves.

A file's floor is the first folder of its path under src/ (src/main.cpp is the app's). A test under
tests/<floor>/ is held to that floor. A forwarding header (only comments, #pragma once and one
#include) keeps an old path compiling for outside callers: it is not itself an upward include, and
an include of it counts as an include of the header it forwards to.
"""
import pathlib
import re
import sys

# The one place the order is written: bottom to top.
FLOORS = ["core", "models", "services", "viewmodels", "views", "app"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def floor_of_src_path(relative):
    """The floor of a path relative to src/, or None when it is not on a floor."""
    parts = pathlib.PurePosixPath(relative).parts
    if len(parts) == 1:
        return "app" if parts[0] == "main.cpp" else None
    return parts[0] if parts[0] in FLOORS else None


def is_forwarding_header(text):
    body = re.sub(r"/\*.*?\*/", "", text, flags=re.DOTALL)
    lines = [line.split("//", 1)[0].strip() for line in body.splitlines()]
    lines = [line for line in lines if line and line != "#pragma once"]
    return len(lines) == 1 and INCLUDE.match(lines[0]) is not None


def final_target(src, relative):
    """Where an include really lands: a forwarding header stands for the header it forwards to."""
    seen = set()
    while relative not in seen:
        seen.add(relative)
        path = src / relative
        if path.suffix != ".h" or not path.exists():
            break
        text = path.read_text(encoding="utf-8", errors="replace")
        if not is_forwarding_header(text):
            break
        relative = INCLUDE.search(re.sub(r"/\*.*?\*/", "", text, flags=re.DOTALL)).group(1)
    return relative


def check(root):
    src = root / "src"
    tests = root / "tests"
    faults = []
    checked = 0

    def check_file(path, own_floor, display):
        nonlocal checked
        text = path.read_text(encoding="utf-8", errors="replace")
        if path.suffix == ".h" and is_forwarding_header(text):
            return
        checked += 1
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            # Quoted includes are looked up beside the file first, then from the include root.
            beside = (path.parent / target).resolve()
            if beside.exists() and beside.is_relative_to(src.resolve()):
                relative = beside.relative_to(src.resolve()).as_posix()
            elif (src / target).exists():
                relative = target
            else:
                continue
            target_floor = floor_of_src_path(final_target(src, relative))
            if target_floor is None:
                continue
            if FLOORS.index(target_floor) > FLOORS.index(own_floor):
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{display}:{line}: {own_floor} includes {target_floor} "
                              f"header \"{target}\"")

    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES:
            continue
        relative = path.relative_to(src).as_posix()
        floor = floor_of_src_path(relative)
        if floor is None:
            faults.append(f"src/{relative}: not on a floor ({', '.join(FLOORS)})")
            continue
        check_file(path, floor, f"src/{relative}")

    for floor in FLOORS:
        folder = tests / floor
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES:
                check_file(path, floor, path.relative_to(root).as_posix())

    return checked, faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    checked, faults = check(root)
    for fault in faults:
        print(fault)
    print(f"{checked} files read, {len(faults)} upward includes "
          f"(floors, bottom to top: {' < '.join(FLOORS)})")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
