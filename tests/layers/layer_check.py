#!/usr/bin/env python3
"""Fails when a program source includes a header of a higher layer.

Usage: layer_check.py SOURCE_DIR LAYER...
Each LAYER is a comma-separated list of top-level folders, lowest layer
first (CMakeLists.txt holds the table). A file may include headers of its
own layer and of the layers below it; an include into a higher layer, or
into a folder that is in no layer, is reported with its file and line. The
platform's back ends (platform/dos/, platform/sim/) are reached only from
inside themselves: the rest of the program knows platform/platform.h alone,
and which back end it gets is the build's choice.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".cpp", ".h", ".S"}
BACK_ENDS = ("platform/dos/", "platform/sim/")


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    top = pathlib.Path(argv[1])
    rank = {}
    for number, layer in enumerate(argv[2:]):
        for folder in layer.split(","):
            rank[folder] = number
    faults = []
    checked = 0
    for folder in sorted(rank):
        for path in sorted((top / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES:
                continue
            checked += 1
            name = path.relative_to(top).as_posix()
            own = rank[folder]
            for line_number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                target_folder = target.split("/", 1)[0]
                back_end = next((b for b in BACK_ENDS if target.startswith(b)), None)
                if back_end and not name.startswith(back_end):
                    faults.append(f"{name}:{line_number}: includes {target}: only {back_end} itself "
                                  f"may include the back end; the program uses platform/platform.h")
                elif target_folder not in rank:
                    faults.append(f"{name}:{line_number}: includes {target}, which is in no layer")
                elif rank[target_folder] > own:
                    faults.append(f"{name}:{line_number}: includes {target}: {folder}/ (layer {own}) "
                                  f"may not include {target_folder}/ (layer {rank[target_folder]})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers in {checked} files")
        return 1
    print(f"{checked} files, every include points down or across its own layer, "
          f"and none into a platform back end from outside it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
