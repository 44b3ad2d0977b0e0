#!/usr/bin/env python3
"""The licence of the program: LICENSE at the root of the sources holds the GNU General Public
License version 3 (the program is GPL-3.0-or-later), the build copies it where the About window looks
for it, and an installation puts it under share/stavik.

Usage: check_license.py <source folder> <build folder> <scratch folder>
"""
import filecmp
import os
import shutil
import subprocess
import sys

source, build, scratch = sys.argv[1:4]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)


license_file = os.path.join(source, "LICENSE")
with open(license_file, encoding="utf-8") as text:
    lines = [line.strip() for line in text.read().splitlines()]
check(lines[:2] == ["GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"], f"LICENSE begins {lines[:2]}")
check("END OF TERMS AND CONDITIONS" in lines and "How to Apply These Terms to Your New Programs" in lines,
      "LICENSE holds the whole text")

for copy in ("src/app/license.txt", "cpack/license.txt"):
    path = os.path.join(build, copy)
    check(os.path.isfile(path) and filecmp.cmp(path, license_file, shallow=False), f"{copy}: the build's copy")

shutil.rmtree(scratch, ignore_errors=True)
installed = subprocess.run(["cmake", "--install", build, "--prefix", scratch], capture_output=True, text=True)
check(installed.returncode == 0, f"cmake --install: {installed.stdout}{installed.stderr}")
path = os.path.join(scratch, "share", "stavik", "license.txt")
check(os.path.isfile(path) and filecmp.cmp(path, license_file, shallow=False), "share/stavik/license.txt installed")
# The About window of the installed program looks there from its own folder.
check(os.path.isfile(os.path.join(scratch, "bin", "stavik")), "bin/stavik installed")
shutil.rmtree(scratch, ignore_errors=True)

if failures:
    sys.exit(1)
print("The licence is in place.")
