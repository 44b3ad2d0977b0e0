#!/usr/bin/env python3
"""Checks that includes run downward only.

The core's folders are layers, lowest first: base, data, tiles, engine, models, run. A file of
the core may include headers of its own layer and of the layers below; it never includes a header of
the window library or the application (the core links wx base only, so a window call would not
link either). Prints every include that runs upward and exits 1 if any.
"""
import pathlib
import re
import sys

LAYERS = ["base", "data", "tiles", "engine", "models", "run"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def main(root: pathlib.Path) -> int:
    core = root / "src" / "core"
    outer = {p.name for d in ("gui", "app") for p in (root / "src" / d).glob("*.h")}
    faults = []
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(core)
        if len(rel.parts) != 2 or rel.parts[0] not in LAYERS:
            faults.append(f"{rel}: not in a layer folder")
            continue
        rank = LAYERS.index(rel.parts[0])
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            head = target.split("/")[0]
            if head in LAYERS and LAYERS.index(head) > rank:
                faults.append(f"{rel}: {rel.parts[0]} includes {target}, a higher layer")
            elif "/" not in target and (target in outer or (core / rel.parts[0] / target).exists()):
                faults.append(f"{rel}: includes {target} without its layer folder")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]))
