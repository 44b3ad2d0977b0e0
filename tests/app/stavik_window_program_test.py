#!/usr/bin/env python3
"""The stavik command and its window program: a batch never loads the window library, and the
command still opens the window through the program beside it.

Usage: stavik_window_program_test.py <path of stavik> <scratch folder> [<file name of the window program>]
Without a window program name the build has no window (stavik says so).
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import time

from stavik_checks import check, finish, run_while_moving, wait_while_moving, write_grid

STAVIK = sys.argv[1]
SCRATCH = sys.argv[2]
WINDOW_PROGRAM = sys.argv[3] if len(sys.argv) > 3 else ""

# Libraries of the window system and of the window toolkit over it; none may come into a batch.
WINDOW_LIBRARY = re.compile(r"^lib(wx_gtk|wx_x11|wx_qt|gtk|gdk|X11|xcb|wayland|Qt)")


def environment(**extra):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH, "config")
    env.update(extra)
    return env


def run(program, args, **extra):
    return run_while_moving([program] + args, text=True, env=environment(**extra))


def needed_libraries(program):
    """Every shared library the dynamic loader maps for the program before it starts, by file name."""
    result = run_while_moving([program], text=True, env=environment(LD_TRACE_LOADED_OBJECTS="1"))
    names = set()
    for line in result.stdout.splitlines():
        name = line.strip().split(" ")[0]
        if name.startswith("lib"):
            names.add(os.path.basename(name))
    return names


def window_libraries(names):
    return sorted(name for name in names if WINDOW_LIBRARY.match(name))


def mapped_libraries(pid):
    """The shared libraries mapped into a running process; None once it has ended."""
    try:
        with open(f"/proc/{pid}/maps") as maps:
            text = maps.read()
    except OSError:
        return None
    return {os.path.basename(line.split()[-1]) for line in text.splitlines()
            if len(line.split()) >= 6 and ".so" in line.split()[-1]}


def place_beside(folder, program):
    """stavik in a folder of its own (a hard link where the file system allows one)."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, os.path.basename(program))
    try:
        os.link(program, target)
    except OSError:
        shutil.copy2(program, target)
    return target


def write_stand_in(path, code):
    """A window program that says who it is (its process id) and what it was given, then ends with `code`."""
    with open(path, "w") as out:
        out.write("#!/bin/sh\necho \"stand-in $$\"\nfor a in \"$@\"; do echo \"argument <$a>\"; done\n"
                  f"exit {code}\n")
    os.chmod(path, 0o755)


shutil.rmtree(SCRATCH, ignore_errors=True)
os.makedirs(SCRATCH)

# What the loader brings in for stavik: no window library. The same look at the window program
# finds one, so the look itself can see them.
libraries = needed_libraries(STAVIK)
check(any(name.startswith("libgdal") for name in libraries), f"stavik: GDAL expected among {sorted(libraries)}")
check(not window_libraries(libraries), f"stavik needs window libraries: {window_libraries(libraries)}")
if WINDOW_PROGRAM:
    window_program = os.path.join(os.path.dirname(os.path.realpath(STAVIK)), WINDOW_PROGRAM)
    check(window_libraries(needed_libraries(window_program)), "the window program: window libraries expected")

# A whole batch run: no window library is mapped at any moment of it (nor opened on the way).
dem = os.path.join(SCRATCH, "dem.asc")
sources = os.path.join(SCRATCH, "sources.asc")
write_grid(dem, 400, 300, lambda r, c: 5000.0 - 8.0 * r + 0.02 * (c - 150) ** 2)
write_grid(sources, 400, 300, lambda r, c: 1.0 if r % 40 == 20 and r < 300 and c % 10 == 5 else 0.0)
batch = subprocess.Popen(
    [STAVIK, "--dem", dem, "--sources", sources, "--run-name", "batch", "--output-path", os.path.join(SCRATCH, "out"),
     "--spreading-algo", "holmgren", "--holmgren-x", "4", "--holmgren-dh", "1", "--persistence-algo", "weights",
     "--weights", "default", "--friction-algo", "reach-angle", "--reach-angle", "20", "--output", "1,2,3,4,5,6,7",
     "--threads-nb", "2"],
    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment())
seen = set()
looks = 0
while batch.poll() is None:
    mapped = mapped_libraries(batch.pid)
    if mapped:
        seen |= mapped
        looks += 1
    time.sleep(0.005)
check(batch.returncode == 0, f"batch run: exit code {batch.returncode}")
check(looks > 0 and any(name.startswith("libgdal") for name in seen),
      f"batch run: its mapped libraries were read ({looks} times): {sorted(seen)}")
check(not window_libraries(seen), f"batch run: window libraries mapped: {window_libraries(seen)}")

# Without run options and without a display, whether stavik is called by its own path or through a
# link in another folder: the window program beside the executable says that there is no display.
link_folder = os.path.join(SCRATCH, "links")
os.makedirs(link_folder)
link = os.path.join(link_folder, "stavik")
os.symlink(os.path.realpath(STAVIK), link)
for program in (STAVIK, link):
    result = run(program, [])
    said = result.stdout + result.stderr
    check(result.returncode == 2, f"{program} without a display: exit code {result.returncode}\n{said}")
    if WINDOW_PROGRAM:
        check("No display:" in said and "see --help" in said,
              f"{program} without a display: the window program's message expected\n{said}")
    else:
        check("built without its window" in said, f"{program}: says that it has no window\n{said}")

if WINDOW_PROGRAM:
    # A stand-in window program beside a copy of stavik: it replaces the stavik process (same process
    # id) and gets the same arguments. The window program of PATH is not the one taken.
    folder = os.path.join(SCRATCH, "stand-in")
    copy = place_beside(folder, STAVIK)
    write_stand_in(os.path.join(folder, WINDOW_PROGRAM), 7)
    decoy_folder = os.path.join(SCRATCH, "decoy")
    os.makedirs(decoy_folder)
    write_stand_in(os.path.join(decoy_folder, WINDOW_PROGRAM), 9)
    path = decoy_folder + os.pathsep + os.environ.get("PATH", "")
    for args in ([], ["--verbose", "--quiet"], ["-q"]):
        process = subprocess.Popen([copy] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=environment(PATH=path))
        out, err = wait_while_moving(process, lambda timeout: process.communicate(timeout=timeout))
        expected = f"stand-in {process.pid}\n" + "".join(f"argument <{a}>\n" for a in args)
        check(process.returncode == 7 and out == expected,
              f"window mode {args}: exit code {process.returncode}, expected 7 and {expected!r}\n{out}{err}")
    # Help, version, a malformed command line and a batch are answered by stavik itself.
    for args, code in ((["--help"], 0), (["--version"], 0), (["--no-such-option"], 2), (["stray"], 2),
                       (["--sources", sources], 2)):
        result = run(copy, args)
        check(result.returncode == code and "stand-in" not in result.stdout,
              f"{args}: exit code {result.returncode}, expected {code} from stavik\n{result.stdout}{result.stderr}")

    # No window program beside stavik, or one that cannot be run: a clear error and exit code 2.
    folder = os.path.join(SCRATCH, "alone")
    alone = place_beside(folder, STAVIK)
    missing = os.path.join(folder, WINDOW_PROGRAM)
    result = run(alone, [], PATH=path)
    check(result.returncode == 2 and f"its program {missing} cannot be started (No such file or directory)"
          in result.stderr and "see --help" in result.stderr and "stand-in" not in result.stdout,
          f"missing window program: exit code {result.returncode}\n{result.stdout}{result.stderr}")
    with open(missing, "w") as out:
        out.write("#!/bin/sh\necho stand-in\n")
    os.chmod(missing, stat.S_IRUSR | stat.S_IWUSR)
    result = run(alone, [], PATH=path)
    check(result.returncode == 2 and f"its program {missing} cannot be started (Permission denied)"
          in result.stderr and "stand-in" not in result.stdout,
          f"window program not executable: exit code {result.returncode}\n{result.stdout}{result.stderr}")

finish("All window-program checks passed.")
