"""What the tests of the stavik executables share: checks that are counted rather than stopping at
the first, and the small ASCII grids they compute on."""
import sys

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
