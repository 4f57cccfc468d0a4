#!/usr/bin/env python3
"""Holds the source tree to include-floors.txt: every #include "folder/file.h" of a product
file names its own folder or a folder of a lower floor; inside a folder with platforms, a
platform's file includes no other platform's, and only the folder's makers include a platform's.

    check_floors.py SOURCE_DIR

Prints each include that crosses the floors the wrong way, and a one-line summary; exit 1 then.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"(([A-Za-z0-9_]+)/[^"]+)"', re.M)


def read_floors(path):
    """Maps each folder to (floor number from 0 at the ground, floor name); and each folder with
    platforms to (its platform folders, the files at its top that may include them)."""
    floor_of = {}
    rooms = {}
    floor = 0
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        name, _, names = line.partition(":")
        words = name.split()
        if not names.split():
            raise ValueError(f"{path.name}: the line '{name}' names nothing")
        if len(words) == 2 and words[0] in ("platforms", "makers"):
            platforms, makers = rooms.setdefault(words[1], (set(), set()))
            (platforms if words[0] == "platforms" else makers).update(names.split())
            continue
        for folder in names.split():
            if folder in floor_of:
                raise ValueError(f"{path.name}: the folder '{folder}' is on two floors")
            floor_of[folder] = (floor, name.strip())
        floor += 1
    for folder in rooms:
        if folder not in floor_of:
            raise ValueError(f"{path.name}: the folder '{folder}' with platforms is on no floor")
    return floor_of, rooms


def platform_of(parts, platforms):
    """The platform folder a path inside its room (folder first) lies in, or None at the top."""
    return parts[1] if len(parts) > 2 and parts[1] in platforms else None


def room_wrong(source_parts, header, room):
    """Why an include of `header` inside its own room breaks the platform rule, or None."""
    platforms, makers = room
    target = platform_of(header.split("/"), platforms)
    if target is None:
        return None
    own = platform_of(source_parts, platforms)
    if own is None:
        if len(source_parts) == 2 and source_parts[1] in makers:
            return None
        return f"includes {header}, a platform's file, from a file that makes no platform's pieces"
    if own != target:
        return f"includes {header}, from another platform's folder ({own}/ includes {target}/)"
    return None


def main():
    if len(sys.argv) != 2:
        print("usage: check_floors.py SOURCE_DIR", file=sys.stderr)
        return 2
    top = pathlib.Path(sys.argv[1])
    try:
        floor_of, rooms = read_floors(top / "include-floors.txt")
    except (OSError, ValueError) as error:
        print(f"check_floors: {error}", file=sys.stderr)
        return 2
    wrong = []
    for folder, (floor, _) in sorted(floor_of.items()):
        for source in sorted((top / folder).rglob("*")):
            if source.suffix not in (".cpp", ".h", ".c"):
                continue
            parts = source.relative_to(top).parts
            for header, target in INCLUDE.findall(source.read_text(errors="replace")):
                if target == folder and folder in rooms:
                    why = room_wrong(parts, header, rooms[folder])
                    if why:
                        wrong.append(f"{source.relative_to(top)}: {why}")
                    continue
                if target == folder or target not in floor_of:
                    continue
                target_floor, target_name = floor_of[target]
                if target_floor >= floor:
                    how = "the same floor" if target_floor == floor else f"a higher floor ({target_name})"
                    wrong.append(f"{source.relative_to(top)}: includes {header}, on {how}")
    for line in wrong:
        print(line)
    if wrong:
        print(f"check_floors: {len(wrong)} include(s) break the rules of include-floors.txt", file=sys.stderr)
        return 1
    print(f"check_floors: every include of {len(floor_of)} folders keeps to its floor")
    return 0


if __name__ == "__main__":
    sys.exit(main())
