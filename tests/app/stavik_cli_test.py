#!/usr/bin/env python3
"""The stavik executable from the outside: usage, exit codes, a run without a display, Ctrl-C.

Usage: stavik_cli_test.py <path of stavik> <scratch folder>
"""
import fcntl
import os
import pty
import re
import shutil
import signal
import struct
import subprocess
import sys
import termios

from stavik_checks import check, finish, run_while_moving, wait_while_moving, write_grid

STAVIK = sys.argv[1]
SCRATCH = sys.argv[2]


def environment(**extra):
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # a run must not need a display
    env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH, "config")
    env.update(extra)
    return env


def run(args, env_extra=None, **kwargs):
    return run_while_moving([STAVIK] + args, text=True, env=environment(**(env_extra or {})), **kwargs)


def checksum(path):
    """The checksum of band 1 of a raster, as gdalinfo computes it."""
    text = subprocess.run(["gdalinfo", "-checksum", path], capture_output=True, text=True).stdout
    return [line.strip() for line in text.splitlines() if "Checksum=" in line]


def terminal_screen(data):
    """The lines that a terminal shows for this output: a carriage return goes back to the start of
    the line, ESC [ K erases to its end, a line end starts the next line."""
    lines, line, column = [], [], 0
    i = 0
    while i < len(data):
        if data.startswith("\x1b[K", i):
            del line[column:]
            i += 3
            continue
        ch = data[i]
        if ch == "\r":
            column = 0
        elif ch == "\n":
            lines.append("".join(line))
            line, column = [], 0
        else:
            if column < len(line):
                line[column] = ch
            else:
                line.append(ch)
            column += 1
        i += 1
    if line:
        lines.append("".join(line))
    return lines


def run_on_terminal(args, env_extra=None):
    """Runs stavik with its output and error streams on a pseudo-terminal 160 columns wide; gives the
    exit code and everything written to the terminal."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 160, 0, 0))
    env = environment(TERM="xterm", **(env_extra or {}))
    process = subprocess.Popen([STAVIK] + args, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave, env=env)
    os.close(slave)
    chunks = []
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the last writer closed its side
            break
        if not chunk:
            break
        chunks.append(chunk)
    os.close(master)
    return wait_while_moving(process, lambda timeout: process.wait(timeout=timeout)), \
        b"".join(chunks).decode("utf-8", "replace")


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

# No run option and no display to open the window on: a clear message and exit code 2, whether
# DISPLAY is unset or names a display that cannot be reached (a headless build says that it has
# no window).
for display in (None, ":31999"):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH, "config")
    result = run_while_moving([STAVIK], text=True, env=env)
    said = result.stdout + result.stderr
    check(result.returncode == 2, f"no display ({display}): exit code {result.returncode}, expected 2\n{said}")
    check(("No display:" in said and "see --help" in said) or "built without its window" in said,
          f"no display ({display}): the message says what to do\n{said}")
    check("GTK" not in said, f"no display ({display}): the toolkit's own error is not shown\n{said}")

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
# Through a pipe: whole lines, no control character, the count of propagations and each file written.
for expected in ("Counting the source cells: 30, one propagation each", "Propagations: 30 of 30 in",
                 "Writing small_susceptibility_max.tif (Susceptibility maximum): done in",
                 "Writing small_extent_tot.tif (Total extent): done in", "Results are in "):
    check(expected in result.stdout, f"small run: {expected!r} expected\n{result.stdout}")
check("\r" not in result.stdout + result.stderr and "\x1b" not in result.stdout + result.stderr,
      "small run: no control character through a pipe")
check("0...10..." not in result.stdout, "small run: no unlabelled progress bar")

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

# A run that fails once it has its folder (a sources file that is no raster), then the corrected
# command: the folder holds no result, so the second run takes it over and keeps the first log.
text_sources = os.path.join(SCRATCH, "sources.txt")
with open(text_sources, "w") as out:
    out.write("not a raster\n")
result = run(run_args("corrected", small_dem, text_sources))
check(result.returncode == 1, f"failing run: exit code {result.returncode}")
result = run(run_args("corrected", small_dem, small_sources))
check(result.returncode == 0, f"corrected run: exit code {result.returncode}\n{result.stderr}")
folder = os.path.join(SCRATCH, "out", "corrected")
logs = sorted(f for f in os.listdir(folder) if f.startswith("Stavik") and f.endswith(".log"))
check(len(logs) == 2 and logs[0] == "Stavik.log", f"corrected run: logs {logs}")
check(os.path.isfile(os.path.join(folder, "corrected_extent_tot.tif")), "corrected run: results expected")

# Values that cannot be right: refused with a message naming them, nothing written. A number of a
# model outside its range is the command line's fault (exit code 2), the others the checks' (1).
refused = [
    (["--reach-angle", "90"], 2, "The reach angle must be above 0 and below 90 degrees (--reach-angle 90)."),
    (["--holmgren-x", "0.5"], 2, "Holmgren's exponent must be from 1 to 100 (--holmgren-x 0.5)."),
    (["--holmgren-x", "nan"], 2, "Holmgren's exponent must be a finite number (--holmgren-x nan)."),
    (["--max-velocity", "inf"], 2, "The velocity limit must be a finite number (--max-velocity inf)."),
    (["--max-velocity", "-5"], 2, "The velocity limit must be above 0 m/s (--max-velocity -5)."),
    (["--max-velocity", "0"], 2, "The velocity limit must be above 0 m/s (--max-velocity 0)."),
    (["--persistence-algo", "memory", "--memory-length", "5", "--memory-opening", "400"], 2,
     "The memory opening must be at least 90 and below 315 degrees (--memory-opening 400)."),
    (["--persistence-algo", "memory", "--memory-length", "100000000", "--memory-opening", "120"], 2,
     "The memory length must be from 2 to 1000 cells (--memory-length 100000000)."),
    (["--sources-val", "gtinf"], 1, "The source value must be a finite number (inf given)."),
    (["--threads-nb", "2147483647"], 1,
     "The number of threads must be between 1 and 1024 (--threads-nb 2147483647)."),
]
for extra, code, message in refused:
    result = run(run_args("refused", small_dem, small_sources, extra))
    check(result.returncode == code and message in result.stderr,
          f"{extra}: exit code {result.returncode}, expected {code} and {message!r}\n{result.stderr}")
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
# Through a pipe, a run that takes a while says how far it is every few seconds, as a plain line.
progress_line = ""
while True:
    line = process.stdout.readline()
    if line.startswith("Propagations: ") or line == "":
        progress_line = line
        break
check(re.fullmatch(r"Propagations: \d+ of 14553 \(\d+%\)(, [\d.]+/s, about .* left)?, tile 1/1\n", progress_line),
      f"interrupted run: a plain progress line expected, got {progress_line!r}")
process.send_signal(signal.SIGINT)
out, err = wait_while_moving(process, lambda timeout: process.communicate(timeout=timeout))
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

# The help: every algorithm the engine accepts, output 7, units, defaults and examples.
result = run(["--help"])
for part in ("  rho8 ", "  conefall ", "  7  extent polygon of each propagation", "maximum velocity, m/s",
             "(default: default)", "Examples:", "  stavik --parameters "):
    check(part in result.stdout, f"--help: {part!r} expected")

# A mistyped option: the error and one line pointing to --help, not the usage.
result = run(["--spreading-alg", "d8"])
check(result.returncode == 2 and result.stdout == "" and
      result.stderr == "Unknown long option 'spreading-alg': did you mean --spreading-algo?\n"
                       "Run \"stavik --help\" to see every option.\n",
      f"mistyped option: exit code {result.returncode}\n{result.stdout}{result.stderr}")
# An unknown algorithm name is a command-line error that lists the known ones; nothing is written.
result = run(run_args("unknown-algo", small_dem, small_sources, ["--spreading-algo", "holmgrem"]))
check(result.returncode == 2 and "use holmgren, d8, dinf, fairfield, quinn, freeman, gamma, rho8 or conefall."
      in result.stderr and result.stderr.endswith("Run \"stavik --help\" to see every option.\n"),
      f"unknown algorithm: exit code {result.returncode}\n{result.stderr}")
check(not os.path.exists(os.path.join(SCRATCH, "out", "unknown-algo")), "unknown algorithm: the run folder was made")
# A missing value is named by its option.
result = run(["--dem", small_dem, "--sources", small_sources, "--output-path", os.path.join(SCRATCH, "out"),
              "--output", "1", "--friction-algo", "reach-angle", "--reach-angle", "20", "--persistence-algo",
              "weights"])
check(result.returncode == 2 and "Error: --spreading-algo is required: holmgren, d8" in result.stderr and
      "undefined" not in result.stderr, f"missing algorithm: exit code {result.returncode}\n{result.stderr}")
result = run(["--dem", small_dem])
check(result.returncode == 2 and "Error: --sources is required." in result.stderr and "not found" not in result.stderr,
      f"missing sources: exit code {result.returncode}\n{result.stderr}")

# --quiet: nothing on the console but errors; the run log keeps everything.
result = run(run_args("quiet", small_dem, small_sources, ["--quiet"]))
check(result.returncode == 0 and result.stdout == "" and result.stderr == "",
      f"quiet run: exit code {result.returncode}\n{result.stdout}{result.stderr}")
with open(os.path.join(SCRATCH, "out", "quiet", "Stavik.log")) as log:
    text = log.read()
check("Propagations: 30 of 30" not in text and "Calculation over." in text and "no coordinate system" in text,
      f"quiet run: its log\n{text}")
result = run(run_args("quiet-refused", small_dem, small_sources, ["--quiet", "--reach-angle", "90"]))
check(result.returncode == 2 and result.stdout == "" and "The reach angle must be above 0" in result.stderr and
      "Warning" not in result.stderr, f"quiet refused run: exit code {result.returncode}\n{result.stderr}")

# A study repeated from the parameter file its run wrote, from another working directory, with and
# without an option that overrides a value of the file.
elsewhere = os.path.join(SCRATCH, "elsewhere")
os.makedirs(elsewhere)
small_parameters = os.path.join(SCRATCH, "out", "small", "Stavik parameters.ini")
result = run(["--parameters", small_parameters, "--run-name", "small-again"], cwd=elsewhere)
check(result.returncode == 0, f"repeated run: exit code {result.returncode}\n{result.stderr}")
again = os.path.join(SCRATCH, "out", "small-again")
for name in ("susceptibility_max", "extent_tot"):
    first = checksum(os.path.join(SCRATCH, "out", "small", f"small_{name}.tif"))
    second = checksum(os.path.join(again, f"small-again_{name}.tif"))
    check(first and first == second, f"repeated run: {name} differs: {first} {second}")
with open(small_parameters) as first, open(os.path.join(again, "Stavik parameters.ini")) as second:
    check(first.read().replace("RunName=small\n", "") == second.read().replace("RunName=small-again\n", ""),
          "repeated run: the same parameters but the name")
result = run(["--parameters", small_parameters, "--run-name", "small-25", "--reach-angle", "25"], cwd=elsewhere)
check(result.returncode == 0, f"overridden run: exit code {result.returncode}\n{result.stderr}")
with open(os.path.join(SCRATCH, "out", "small-25", "Stavik parameters.ini")) as written:
    text = written.read()
check("angle=25\n" in text or text.endswith("angle=25"), f"overridden run: its parameters\n{text}")
check(not os.listdir(elsewhere), "repeated runs wrote into the working directory")

# The settings that change the results (precision, straight-pattern avoidance, 0 as nodata) are
# fixed by the study: taken from the preferences of the first run, they are written into its
# parameter file, log and rasters, and a repeat under other preferences gives the same rasters.
def write_preferences(text):
    os.makedirs(os.path.join(SCRATCH, "config", "Stavik"), exist_ok=True)
    with open(os.path.join(SCRATCH, "config", "Stavik", "Stavik.ini"), "w") as out:
        out.write(text)


def gdalinfo(path):
    return subprocess.run(["gdalinfo", path], capture_output=True, text=True).stdout


write_preferences("[Processing]\nPrecision=0.01\nAvoidStraightPatterns=1\n[Output]\nnodata=1\n")
result = run(run_args("settings", small_dem, small_sources))
check(result.returncode == 0, f"settings run: exit code {result.returncode}\n{result.stderr}")
settings = os.path.join(SCRATCH, "out", "settings")
info = gdalinfo(os.path.join(settings, "settings_extent_tot.tif"))
for line in ("Processing/precision=0.01", "Processing/avoidStraightPatterns=1", "Processing/nodata=1",
             "NoData Value=0"):
    check(line in info, f"settings run: gdalinfo shows {line!r}\n{info}")
with open(os.path.join(settings, "Stavik.log")) as log:
    text = log.read()
check("Settings that change the results: precision 0.01 (preferences), avoid straight patterns yes (preferences), "
      "0 as nodata yes (preferences)." in text, f"settings run: its log\n{text}")
write_preferences("")
result = run(["--parameters", os.path.join(settings, "Stavik parameters.ini"), "--run-name", "settings-again"])
check(result.returncode == 0, f"settings repeated: exit code {result.returncode}\n{result.stderr}")
result = run(run_args("settings-preferences", small_dem, small_sources))
check(result.returncode == 0, f"default settings run: exit code {result.returncode}\n{result.stderr}")
for name in ("susceptibility_max", "extent_tot"):
    first = checksum(os.path.join(settings, f"settings_{name}.tif"))
    again = checksum(os.path.join(SCRATCH, "out", "settings-again", f"settings-again_{name}.tif"))
    other = checksum(os.path.join(SCRATCH, "out", "settings-preferences", f"settings-preferences_{name}.tif"))
    check(first and first == again, f"settings repeated: {name} differs: {first} {again}")
    # (gdalinfo's checksum of the maximum susceptibility, on whole numbers, cannot tell them apart)
    check(name != "extent_tot" or first != other, f"the settings change {name}: {first} {other}")
check("NoData Value=0" in gdalinfo(os.path.join(SCRATCH, "out", "settings-again", "settings-again_extent_tot.tif")),
      "settings repeated: 0 is the nodata value")
# The command line fixes them too, over the file's.
result = run(["--parameters", os.path.join(settings, "Stavik parameters.ini"), "--run-name", "settings-options",
              "--precision", "0.0003", "--avoid-straight-patterns-", "--enable-nodata-"])
check(result.returncode == 0, f"settings options: exit code {result.returncode}\n{result.stderr}")
with open(os.path.join(SCRATCH, "out", "settings-options", "Stavik parameters.ini")) as written:
    text = written.read()
check(text.endswith("[Processing]\nprecision=0.0003\navoidStraightPatterns=0\nnodata=0\n"),
      f"settings options: the parameter file\n{text}")
for name in ("susceptibility_max", "extent_tot"):
    check(checksum(os.path.join(SCRATCH, "out", "settings-options", f"settings-options_{name}.tif")) ==
          checksum(os.path.join(SCRATCH, "out", "settings-preferences", f"settings-preferences_{name}.tif")),
          f"settings options: {name} as with the default preferences")
result = run(run_args("settings-refused", small_dem, small_sources, ["--precision", "0.5"]))
check(result.returncode == 1 and "The precision must lie between 1e-10 and 0.01 (0.5 given)." in result.stderr,
      f"precision out of range: exit code {result.returncode}\n{result.stderr}")
result = run(run_args("settings-refused", small_dem, small_sources, ["--precision", "fine"]))
check(result.returncode == 2 and "The value of --precision is not a number: 'fine'." in result.stderr,
      f"precision not a number: exit code {result.returncode}\n{result.stderr}")
check(not os.path.exists(os.path.join(SCRATCH, "out", "settings-refused")), "refused precision: the run folder was made")

# Under the C locale the command line is still read as UTF-8: the run name names the folder.
zurich = "Zürich Süd".encode("utf-8")
result = run_while_moving([STAVIK.encode()] + [a.encode() for a in run_args("x", small_dem, small_sources)[:4]] +
                          [b"--run-name", zurich] + [a.encode() for a in run_args("x", small_dem, small_sources)[6:]],
                          env=environment(LC_ALL="C", LANG="C"))
check(result.returncode == 0, f"UTF-8 run name under LC_ALL=C: exit code {result.returncode}\n{result.stderr!r}")
zurich_folder = os.path.join(os.fsencode(os.path.join(SCRATCH, "out")), zurich)
check(os.path.isfile(os.path.join(zurich_folder, zurich + b"_extent_tot.tif")),
      f"UTF-8 run name under LC_ALL=C: folder {os.listdir(os.fsencode(os.path.join(SCRATCH, 'out')))}")
check(b"Results are in " + zurich_folder in result.stdout, f"UTF-8 run name: {result.stdout!r}")

# On a terminal: a live progress line, redrawn in place; every message stands on a line of its own
# and no progress line is left at the end.
medium_sources = os.path.join(SCRATCH, "medium-sources.asc")
write_grid(medium_sources, 400, 300, lambda r, c: 1.0 if r % 40 == 20 and r < 300 and c % 10 == 5 else 0.0)
code, output = run_on_terminal(run_args("terminal", big_dem, medium_sources, ["--threads-nb", "2"]))
check(code == 0, f"terminal run: exit code {code}\n{output}")
check("\r\x1b[KCounting the source cells" in output or "\r\x1b[KPropagations: " in output,
      f"terminal run: a progress line drawn in place expected\n{output!r}")
screen = terminal_screen(output)
stray = [line for line in screen if not re.match(r"\d\d:\d\d:\d\d: ", line) and
         not line.startswith("Results are in ")]
check(not stray, f"terminal run: lines that are no whole message: {stray}")
check(any("Propagations: 210 of 210 in" in line for line in screen), f"terminal run: {screen}")

finish("All command-line checks passed.")
