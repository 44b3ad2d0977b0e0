"""What the tests of the stavik executables share: checks that are counted rather than stopping at
the first, the small ASCII grids they compute on, and waits for the programs they start that hold
on a loaded machine."""
import os
import subprocess
import sys
import time

# A program that has used no processor time for this long is taken for hung. A slow one (a loaded
# machine, a sanitizer) is waited for as long as it works.
STALL_SECONDS = 120

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)


def write_grid(path, rows, cols, value_of):
    with open(path, "w") as out:
        out.write(f"ncols {cols}\nnrows {rows}\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n")
        for r in range(rows):
            out.write(" ".join(f"{value_of(r, c):.3f}" for c in range(cols)) + "\n")


def finish(passed):
    """Ends the test: exit code 1 when a check failed, else says `passed`."""
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print(passed)


def processor_seconds(pid):
    """The processor time the process and the programs it started (a shell's stavik, say) have
    used so far, the ended ones included; None once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        # utime, stime, and the cutime and cstime of the children it has waited for.
        ticks = sum(int(f) for f in fields[11:15])
    except (OSError, IndexError, ValueError):
        return None
    for child in child_processes(pid):
        ticks += (processor_seconds(child) or 0) * os.sysconf("SC_CLK_TCK")
    return ticks / os.sysconf("SC_CLK_TCK")


def child_processes(pid):
    children = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as listed:
                children += [int(c) for c in listed.read().split()]
    except (OSError, ValueError):
        pass
    return children


def wait_while_moving(process, finish):
    """Calls finish(timeout) (a Popen's wait or communicate) until the process ends, and gives its
    result. Gives up only once the process has used no processor time for STALL_SECONDS: then it is
    killed and subprocess.TimeoutExpired is raised."""
    used = processor_seconds(process.pid)
    moved = time.monotonic()
    while True:
        try:
            return finish(1)
        except subprocess.TimeoutExpired:
            now = processor_seconds(process.pid)
            if now != used:
                used = now
                moved = time.monotonic()
            elif time.monotonic() - moved > STALL_SECONDS:
                process.kill()
                process.wait()
                raise


def run_while_moving(args, **popen_arguments):
    """subprocess.run(args, capture_output=True, ...) that waits as long as the program works."""
    process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen_arguments)
    out, err = wait_while_moving(process, lambda timeout: process.communicate(timeout=timeout))
    return subprocess.CompletedProcess(args, process.returncode, out, err)
