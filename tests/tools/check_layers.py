#!/usr/bin/env python3
"""Checks that includes run downward only.

The core's folders are layers, lowest first: base, params, data, tiles, engine, models, run. A file
of the core may include headers of its own layer and of the layers below; it never includes a header
of the window library or the application (the core links wx base only, so a window call would not
link either). So base, the general tools, includes nothing that describes a run (params and above).
Prints every include that runs upward and exits 1 if any.

With --self-test, builds a small tree with one upward include of each kind in a temporary folder
and checks that each is reported, so that the rules themselves are tested.
"""
import pathlib
import re
import sys
import tempfile

LAYERS = ["base", "params", "data", "tiles", "engine", "models", "run"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def find_faults(root: pathlib.Path) -> list:
    core = root / "src" / "core"
    # The window library and the application, their subfolders included (src/gui/runs).
    outer = {p.name for d in ("gui", "app") for p in (root / "src" / d).rglob("*.h")}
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
            elif "/" in target and target.split("/")[-1] in outer and head not in LAYERS:
                faults.append(f"{rel}: includes {target}, a header of the window or the application")
    return faults


def self_test() -> int:
    expected = {
        "base/stkA.cpp: base includes params/stkP.h, a higher layer",
        "params/stkP.cpp: params includes run/stkR.h, a higher layer",
        "run/stkR.cpp: includes stkWindow.h without its layer folder",
        "run/stkR.h: includes runs/stkQueue.h, a header of the window or the application",
    }
    files = {
        "src/core/base/stkA.h": "",
        "src/core/base/stkA.cpp": '#include "base/stkA.h"\n#include "params/stkP.h"\n',
        "src/core/params/stkP.h": '#include "base/stkA.h"\n',
        "src/core/params/stkP.cpp": '#include "run/stkR.h"\n',
        "src/core/run/stkR.h": '#include "params/stkP.h"\n#include "runs/stkQueue.h"\n',
        "src/core/run/stkR.cpp": '#include "stkWindow.h"\n',
        "src/gui/stkWindow.h": "",
        "src/gui/runs/stkQueue.h": "",
        "src/app/stkMain.h": "",
    }
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        found = set(find_faults(root))
    if found != expected:
        print("self-test: expected", sorted(expected), "found", sorted(found))
        return 1
    return 0


def main(argv: list) -> int:
    if "--self-test" in argv:
        return self_test()
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    faults = find_faults(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
