#!/usr/bin/env python3
"""The stavik executable from the outside: usage, exit codes, a run without a display, Ctrl-C.

Usage: stavik_cli_test.py <path of stavik> <scratch folder>
"""
import os
import shutil
import signal
import subprocess
import sys
import time

STAVIK = sys.argv[1]
SCRATCH = sys.argv[2]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)


def run(args, **kwargs):
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # a run must not need a display
    env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH, "config")
    return subprocess.run([STAVIK] + args, capture_output=True, text=True, env=env, timeout=300, **kwargs)


def write_grid(path, rows, cols, value_of):
    with open(path, "w") as out:
        out.write(f"ncols {cols}\nnrows {rows}\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n")
        for r in range(rows):
            out.write(" ".join(f"{value_of(r, c):.3f}" for c in range(cols)) + "\n")


def run_args(name, dem, sources, extra=()):
    return ["--dem", dem, "--sources", sources, "--run-name", name, "--output-path", os.path.join(SCRATCH, "out"),
            "--spreading-algo", "holmgren", "--holmgren-x", "2", "--holmgren-dh", "1",
            "--persistence-algo", "weights", "--weights", "default",
            "--friction-algo", "reach-angle", "--reach-angle", "20", "--output", "1,3"] + list(extra)


shutil.rmtree(SCRATCH, ignore_errors=True)
os.makedirs(SCRATCH)

# Usage and version.
for args in (["--help"], ["-h"]):
    result = run(args)
    check(result.returncode == 0, f"{args}: exit code {result.returncode}")
    usage = result.stdout + result.stderr
    check("--spreading-algo" in usage and "_____" in usage, f"{args}: usage with logo expected")
result = run(["--version"])
check(result.returncode == 0 and "2.1.0" in result.stdout, "--version prints the version")
for args in (["--dem"], ["--no-such-option"], ["stray"], ["--dem", "x", "--output", "9"]):
    result = run(args)
    check(result.returncode == 2, f"{args}: exit code {result.returncode}, expected 2")

# A small plane falling south, with a line of sources under its top edge.
small_dem = os.path.join(SCRATCH, "small-dem.asc")
small_sources = os.path.join(SCRATCH, "small-sources.asc")
write_grid(small_dem, 60, 50, lambda r, c: 2000.0 - 6.0 * r)
write_grid(small_sources, 60, 50, lambda r, c: 1.0 if r == 5 and 10 <= c < 40 else 0.0)

result = run(run_args("small", small_dem, small_sources))
check(result.returncode == 0, f"small run: exit code {result.returncode}\n{result.stderr}")
folder = os.path.join(SCRATCH, "out", "small")
for name in ("small_susceptibility_max.tif", "small_extent_tot.tif", "Stavik parameters.ini", "Stavik.log"):
    check(os.path.isfile(os.path.join(folder, name)), f"small run: {name} missing")
check("Processing tile 1/1... 30 source areas" in result.stdout, "small run: tile line expected")

# The same run folder again: refused by the checks, exit code 1.
result = run(run_args("small", small_dem, small_sources))
check(result.returncode == 1 and "already exists" in result.stderr, f"existing run folder: {result.returncode}")
# A DEM that does not exist.
result = run(run_args("missing", os.path.join(SCRATCH, "none.asc"), small_sources))
check(result.returncode == 1 and "DEM file not found" in result.stderr, "missing DEM: exit code 1 expected")
# A run name that is a path: refused before anything is written, wherever it points.
for name in ("../../..", "a/b", ".."):
    result = run(run_args(name, small_dem, small_sources))
    check(result.returncode == 1 and "is not a plain folder name" in result.stderr,
          f"run name {name!r}: exit code {result.returncode}\n{result.stderr}")
check(sorted(os.listdir(os.path.join(SCRATCH, "out"))) == ["small"], "refused run names wrote nothing")

# A run that fails once it has its folder (a Holmgren exponent below 1), then the corrected
# command: the folder holds no result, so the second run takes it over and keeps the first log.
result = run(run_args("corrected", small_dem, small_sources, ["--holmgren-x", "0.5"]))
check(result.returncode == 1, f"failing run: exit code {result.returncode}")
result = run(run_args("corrected", small_dem, small_sources))
check(result.returncode == 0, f"corrected run: exit code {result.returncode}\n{result.stderr}")
folder = os.path.join(SCRATCH, "out", "corrected")
logs = sorted(f for f in os.listdir(folder) if f.startswith("Stavik") and f.endswith(".log"))
check(len(logs) == 2 and logs[0] == "Stavik.log", f"corrected run: logs {logs}")
check(os.path.isfile(os.path.join(folder, "corrected_extent_tot.tif")), "corrected run: results expected")

# Values that cannot be right: refused with a message naming them, exit code 1, nothing written.
refused = [
    (["--reach-angle", "90"], "The reach angle must be above 0 and below 90 degrees (90 given)."),
    (["--holmgren-x", "nan"], "Holmgren's exponent must be a finite number (nan given)."),
    (["--max-velocity", "inf"], "The velocity limit must be a finite number (inf given)."),
    (["--sources-val", "gtinf"], "The source value must be a finite number (inf given)."),
    (["--threads-nb", "2147483647"], "The number of threads must be between 1 and 1024 (--threads-nb 2147483647)."),
    (["--persistence-algo", "memory", "--memory-length", "100000000", "--memory-opening", "120"],
     "The memory length must not exceed 1000 (100000000 given)."),
]
for extra, message in refused:
    result = run(run_args("refused", small_dem, small_sources, extra))
    check(result.returncode == 1 and message in result.stderr,
          f"{extra}: exit code {result.returncode}, expected 1 and {message!r}\n{result.stderr}")
    check(not os.path.exists(os.path.join(SCRATCH, "out", "refused")), f"{extra}: the run folder was made")

# A DEM in degrees (its coordinate system in a .prj file beside the grid) is refused before the run
# folder is made.
degrees_dem = os.path.join(SCRATCH, "degrees-dem.asc")
write_grid(degrees_dem, 60, 50, lambda r, c: 2000.0 - 6.0 * r)
with open(os.path.join(SCRATCH, "degrees-dem.prj"), "w") as out:
    out.write('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],'
              'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')
result = run(run_args("degrees", degrees_dem, small_sources))
check(result.returncode == 1 and "reproject the raster" in result.stderr,
      f"DEM in degrees: exit code {result.returncode}\n{result.stderr}")
check(not os.path.exists(os.path.join(SCRATCH, "out", "degrees")), "DEM in degrees: the run folder was made")

# A stored number of threads beyond the bound reads as the default: the run goes on.
os.makedirs(os.path.join(SCRATCH, "config", "Stavik"), exist_ok=True)
with open(os.path.join(SCRATCH, "config", "Stavik", "Stavik.ini"), "w") as out:
    out.write("[Processing]\nThreadsNb=2147483647\n")
result = run(run_args("stored-threads", small_dem, small_sources))
check(result.returncode == 0, f"stored thread count beyond the bound: exit code {result.returncode}\n{result.stderr}")
os.remove(os.path.join(SCRATCH, "config", "Stavik", "Stavik.ini"))

# A run option without a DEM.
result = run(["--sources", small_sources])
check(result.returncode == 2, "run options without a DEM: exit code 2 expected")

# Ctrl-C in the middle of a longer run: the workers stop, exit code 130, and no file of the run's
# outputs remains (the polygon file stayed under its final name, partial, beside the temporary
# rasters); the run log says how the run ended.
big_dem = os.path.join(SCRATCH, "big-dem.asc")
big_sources = os.path.join(SCRATCH, "big-sources.asc")
write_grid(big_dem, 400, 300, lambda r, c: 5000.0 - 8.0 * r + 0.02 * (c - 150) ** 2)
write_grid(big_sources, 400, 300, lambda r, c: 1.0 if r % 3 == 0 and r < 300 and c % 2 == 0 and 2 < c < 297 else 0.0)
env = dict(os.environ)
env.pop("DISPLAY", None)
env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH, "config")
process = subprocess.Popen([STAVIK] + run_args("interrupted", big_dem, big_sources,
                                               ["--threads-nb", "2", "--output", "1,3,7"]),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
deadline = time.time() + 60
line = ""
while time.time() < deadline:
    line = process.stdout.readline()
    if "source areas" in line or line == "":
        break
time.sleep(0.5)
process.send_signal(signal.SIGINT)
out, err = process.communicate(timeout=120)
check(process.returncode == 130, f"interrupted run: exit code {process.returncode}\n{err}")
folder = os.path.join(SCRATCH, "out", "interrupted")
left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
check(left == ["Stavik parameters.ini", "Stavik.log"], f"interrupted run: files left: {left}")
check("cancelled" in err, "interrupted run: the cancel is reported")
with open(os.path.join(folder, "Stavik.log")) as log:
    text = log.read()
check("Calculation cancelled: no final file was written." in text and "Calculation over." not in text,
      f"interrupted run: the log says how it ended\n{text}")
with open(os.path.join(SCRATCH, "out", "small", "Stavik.log")) as log:
    check(log.read().rstrip().endswith("Calculation over."), "small run: the log ends with the completed run")

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("All command-line checks passed.")
