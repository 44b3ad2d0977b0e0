#!/usr/bin/env python3
"""The stavik executable under faults: links in a shared output folder, a run log on a full disk, a
kill or a Ctrl-C among the final renames, chunks in the wrong folder, text that is not UTF-8. The
disk and process faults are injected by a library put in front of the C library (FaultShim.cpp).

Usage: stavik_faults_test.py <path of stavik> <path of the fault library> <scratch folder>
"""
import glob
import hashlib
import os
import shutil
import subprocess
import sys

from stavik_checks import check, finish, run_while_moving, write_grid

STAVIK = sys.argv[1]
SHIM = sys.argv[2]
SCRATCH = sys.argv[3]
OUT = os.path.join(SCRATCH, "out")
RASTERS = ("susceptibility_max", "susceptibility_sum", "extent_tot", "nb_propagations", "velocity", "energy")


def environment(faults=None):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH, "config")
    if faults:
        env["LD_PRELOAD"] = SHIM
        # Under AddressSanitizer its runtime would have to come first.
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
        env.update(faults)
    return env


def run(args, faults=None):
    result = run_while_moving([STAVIK] + args, env=environment(faults))
    result.out = result.stdout.decode("utf-8", "replace") + result.stderr.decode("utf-8", "replace")
    return result


def run_args(name, extra=(), dem=None, sources=None):
    return ["--dem", dem or DEM, "--sources", sources or SOURCES, "--run-name", name, "--output-path", OUT,
            "--spreading-algo", "holmgren", "--holmgren-x", "2", "--holmgren-dh", "1",
            "--persistence-algo", "weights", "--weights", "default", "--friction-algo", "reach-angle",
            "--reach-angle", "20", "--max-velocity", "30", "--threads-nb", "2", "--output", "1,2,3,4,5,6,7"] + list(extra)


def names(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def finals(folder, name):
    """The final files of the run in its folder."""
    return sorted(f for f in names(folder) if f.startswith(name + "_") and "-tmp." not in f)


def tree_digest(folder):
    """Every name, byte and link below the folder, links not followed."""
    digest = hashlib.sha256()
    for root, dirs, files in os.walk(folder, followlinks=False):
        for entry in sorted(dirs + files):
            path = os.path.join(root, entry)
            digest.update(path.encode())
            if os.path.islink(path):
                digest.update(b"-> " + os.readlink(path).encode())
            elif os.path.isfile(path):
                with open(path, "rb") as data:
                    digest.update(data.read())
    return digest.hexdigest()


def checksums(folder, name):
    """gdalinfo's checksum of each raster of the run."""
    sums = {}
    for raster in RASTERS:
        text = subprocess.run(["gdalinfo", "-checksum", os.path.join(folder, f"{name}_{raster}.tif")],
                              capture_output=True, text=True).stdout
        sums[raster] = [line.strip() for line in text.splitlines() if "Checksum=" in line]
    return sums


def log_of(folder, log_name="Stavik.log"):
    path = os.path.join(folder, log_name)
    if not os.path.isfile(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as log:
        return log.read()


shutil.rmtree(SCRATCH, ignore_errors=True)
os.makedirs(OUT)

# A plane falling south, 5 tiles wide (so that a run can be split into chunks), with sources
# spread over the width under its top edge.
DEM = os.path.join(SCRATCH, "dem.asc")
SOURCES = os.path.join(SCRATCH, "sources.asc")
write_grid(DEM, 40, 4200, lambda r, c: 2000.0 - 6.0 * r)
write_grid(SOURCES, 40, 4200, lambda r, c: 1.0 if r == 4 and c % 150 == 7 else 0.0)

reference = run(run_args("reference"))
check(reference.returncode == 0, f"reference run: exit code {reference.returncode}\n{reference.out}")
reference_folder = os.path.join(OUT, "reference")
reference_sums = checksums(reference_folder, "reference")
renames = len(finals(reference_folder, "reference"))
check(renames >= 9, f"reference run: final files {finals(reference_folder, 'reference')}")

# Links in a shared output folder: a run folder that links elsewhere, and a run log that is a link
# in a folder left by a run that did not complete. Both are refused with the link named, and
# nothing outside the output folder changes.
decoy = os.path.join(SCRATCH, "elsewhere")
os.makedirs(decoy)
for name, content in (("Stavik parameters.ini", "someone else's parameters"), ("r8_extent_tot-tmp.tif", "raster"),
                      ("Stavik.log", "someone else's log"), ("notes.txt", "someone else's notes")):
    with open(os.path.join(decoy, name), "w") as out:
        out.write(content)
before = tree_digest(decoy)
os.symlink("../elsewhere", os.path.join(OUT, "r7"))
result = run(run_args("r7"))
check(result.returncode == 1 and f"The run folder {os.path.join(OUT, 'r7')}/ is a symbolic link" in result.out,
      f"run folder that is a link: exit code {result.returncode}\n{result.out}")
os.makedirs(os.path.join(OUT, "r8"))
os.symlink(os.path.join(decoy, "Stavik.log"), os.path.join(OUT, "r8", "Stavik.log"))
with open(os.path.join(OUT, "r8", "r8_extent_tot-tmp.tif"), "w") as out:
    out.write("left by a run that failed")
result = run(run_args("r8"))
check(result.returncode == 1 and "holds a symbolic link, Stavik.log" in result.out,
      f"run log that is a link: exit code {result.returncode}\n{result.out}")
check(tree_digest(decoy) == before, "links: the folder outside the output folder changed")
check(names(os.path.join(OUT, "r8")) == ["Stavik.log", "r8_extent_tot-tmp.tif"], "links: the run folder changed")

# A run log that cannot be written (every write fails as on a full disk): the run fails, says so
# on the console and makes no final file.
result = run(run_args("full-disk"), {"STK_FAULT_FULL_DISK": "Stavik.log"})
folder = os.path.join(OUT, "full-disk")
check(result.returncode == 1, f"full disk: exit code {result.returncode}\n{result.out}")
check("The run log could not be written in" in result.out and "No space left on device" in result.out,
      f"full disk: the console says why\n{result.out}")
check(finals(folder, "full-disk") == [] and not glob.glob(os.path.join(folder, "*-tmp*")),
      f"full disk: files left {names(folder)}")

# A kill between the final renames leaves some final files and a log that does not say that the
# run completed; the next run of that name says so, takes the folder over and completes, with the
# reference's rasters.
for kill_at in (1, 3, renames // 2, renames):
    name = f"killed-{kill_at}"
    folder = os.path.join(OUT, name)
    result = run(run_args(name), {"STK_FAULT_KILL_AT_RENAME": str(kill_at)})
    check(result.returncode == -9, f"kill at rename {kill_at}: exit code {result.returncode}\n{result.out}")
    check(len(finals(folder, name)) == kill_at - 1, f"kill at rename {kill_at}: final files {finals(folder, name)}")
    check("Calculation over." not in log_of(folder), f"kill at rename {kill_at}: the log says the run completed")
    result = run(run_args(name))
    check(result.returncode == 0, f"re-run after a kill at rename {kill_at}: exit code {result.returncode}\n{result.out}")
    check(("final files of a run that did not complete" in result.out) == (kill_at > 1),
          f"re-run after a kill at rename {kill_at}: it says what it took over\n{result.out}")
    check(len(finals(folder, name)) == renames, f"re-run after a kill at rename {kill_at}: {finals(folder, name)}")
    check(checksums(folder, name) == reference_sums, f"re-run after a kill at rename {kill_at}: other rasters")

# Ctrl-C once the final files take their names is too late to cancel: the run completes, and both
# the console and the log say that the cancel came too late.
for signal_after in (1, renames):
    name = f"late-{signal_after}"
    folder = os.path.join(OUT, name)
    result = run(run_args(name), {"STK_FAULT_SIGINT_AFTER_RENAME": str(signal_after)})
    late = "The cancel came after the run had completed: its results are complete."
    check(result.returncode == 0, f"late Ctrl-C {signal_after}: exit code {result.returncode}\n{result.out}")
    check(late in result.out, f"late Ctrl-C {signal_after}: the console says so\n{result.out}")
    check(late in log_of(folder), f"late Ctrl-C {signal_after}: the log says so\n{log_of(folder)}")
    check(len(finals(folder, name)) == renames, f"late Ctrl-C {signal_after}: {finals(folder, name)}")

# Chunks: never in the folder of a run in one piece, and only beside chunks of the same study.
result = run(run_args("reference", ["--chunks-nb", "2", "--chunk", "2", "--reach-angle", "30"]))
check(result.returncode == 1 and "holds a run that is not split into chunks" in result.out,
      f"chunk in a finished run's folder: exit code {result.returncode}\n{result.out}")
check(len(finals(reference_folder, "reference")) == renames and
      not [f for f in names(reference_folder) if "chunk" in f], "chunk in a finished run's folder: it wrote there")
result = run(run_args("job", ["--chunks-nb", "2", "--chunk", "1"]))
check(result.returncode == 0, f"chunk 1 of 2: exit code {result.returncode}\n{result.out}")
result = run(run_args("job", ["--chunks-nb", "4", "--chunk", "3", "--reach-angle", "35"]))
check(result.returncode == 1 and "holds the chunks of another study" in result.out and "/Friction/angle" in result.out,
      f"chunk of another study: exit code {result.returncode}\n{result.out}")
check(not [f for f in names(os.path.join(OUT, "job")) if "chunk-3" in f], "chunk of another study: it wrote there")
result = run(run_args("job", ["--chunks-nb", "2", "--chunk", "2"]))
check(result.returncode == 0, f"chunk 2 of 2: exit code {result.returncode}\n{result.out}")

# Text that is not UTF-8 (bytes that encode a code point beyond U+10FFFF): refused with the
# argument or the file and line named, never a framework assertion; nothing written.
invalid = b"x\xf4\x90\x8f\x9a"
result = run_while_moving([STAVIK.encode()] + [a.encode() for a in run_args("utf8")[:4]] + [b"--run-name", invalid] +
                          [a.encode() for a in run_args("utf8")[6:]], env=environment())
said = (result.stdout + result.stderr).decode("utf-8", "replace")
check(result.returncode == 2 and "The argument 6 on the command line, 'x\\xF4\\x90\\x8F\\x9A', is not valid UTF-8 text"
      in said and "assert" not in said and "Call stack" not in said,
      f"invalid UTF-8 argument: exit code {result.returncode}\n{said}")
check(not [f for f in names(OUT) if f.startswith("x")], "invalid UTF-8 argument: a run folder was made")
parameter_file = os.path.join(SCRATCH, "invalid.ini")
with open(os.path.join(reference_folder, "Stavik parameters.ini"), "rb") as source:
    lines = source.read().split(b"\n")
lines = [b"RunName=" + invalid if line.startswith(b"RunName=") else line for line in lines]
with open(parameter_file, "wb") as out:
    out.write(b"\n".join(lines))
result = run(["--parameters", parameter_file])
check(result.returncode == 2 and f"The parameter file {parameter_file} cannot be read: line 1 is not valid UTF-8 text."
      in result.out and "assert" not in result.out, f"invalid UTF-8 parameter file: {result.returncode}\n{result.out}")

finish("All fault checks passed.")
