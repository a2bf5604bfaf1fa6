#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder that its folder's
library does not build on, as layers.txt lists them, or when layers.txt
itself names a folder above the one that uses it (which would allow a circle).
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.MULTILINE)


def read_layers():
    layers = {}
    for number, line in enumerate((ROOT / "layers.txt").read_text().splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        folder, _, deps = line.partition(":")
        layers[folder.strip()] = (number, deps.split())
    return layers


def main():
    layers = read_layers()
    faults = []
    for folder, (number, deps) in layers.items():
        for dep in deps:
            if dep not in layers or layers[dep][0] >= number:
                faults.append(f"layers.txt: {folder} builds on {dep}, which is not a floor below it")
    for path in sorted(ROOT.glob("*/*")):
        if path.suffix not in (".cpp", ".h") or path.parts[-2] == "tests":
            continue
        folder = path.parent.name
        if folder not in layers:
            faults.append(f"{path.relative_to(ROOT)}: folder {folder} is not in layers.txt")
            continue
        allowed = set(layers[folder][1]) | {folder}
        for used in INCLUDE.findall(path.read_text(errors="replace")):
            if used in layers and used not in allowed:
                faults.append(f"{path.relative_to(ROOT)}: includes {used}/, which {folder} does not build on")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
