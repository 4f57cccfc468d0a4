#!/usr/bin/env python3
"""Holds the source tree to include-floors.txt: every #include "folder/file.h" of a product
file names its own folder or a folder of a lower floor.

    check_floors.py SOURCE_DIR

Prints each include that crosses the floors the wrong way, and a one-line summary; exit 1 then.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"(([A-Za-z0-9_]+)/[^"]+)"', re.M)


def read_floors(path):
    """Maps each folder to (floor number from 0 at the ground, floor name)."""
    floor_of = {}
    floor = 0
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, _, folders = line.partition(":")
        if not folders.split():
            raise ValueError(f"{path.name}: the floor '{name}' names no folder")
        for folder in folders.split():
            if folder in floor_of:
                raise ValueError(f"{path.name}: the folder '{folder}' is on two floors")
            floor_of[folder] = (floor, name.strip())
        floor += 1
    return floor_of


def main():
    if len(sys.argv) != 2:
        print("usage: check_floors.py SOURCE_DIR", file=sys.stderr)
        return 2
    top = pathlib.Path(sys.argv[1])
    try:
        floor_of = read_floors(top / "include-floors.txt")
    except (OSError, ValueError) as error:
        print(f"check_floors: {error}", file=sys.stderr)
        return 2
    wrong = []
    for folder, (floor, _) in sorted(floor_of.items()):
        for source in sorted((top / folder).rglob("*")):
            if source.suffix not in (".cpp", ".h", ".c"):
                continue
            for header, target in INCLUDE.findall(source.read_text(errors="replace")):
                if target == folder or target not in floor_of:
                    continue
                target_floor, target_name = floor_of[target]
                if target_floor >= floor:
                    how = "the same floor" if target_floor == floor else f"a higher floor ({target_name})"
                    wrong.append(f"{source.relative_to(top)}: includes {header}, on {how}")
    for line in wrong:
        print(line)
    if wrong:
        print(f"check_floors: {len(wrong)} include(s) cross the floors of include-floors.txt", file=sys.stderr)
        return 1
    print(f"check_floors: every include of {len(floor_of)} folders keeps to its floor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
