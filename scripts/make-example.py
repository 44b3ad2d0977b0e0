#!/usr/bin/env python3
"""Writes the bundled example scene: a DEM and a raster of source areas, as ESRI ASCII grids.

The DEM (1600 x 1100 cells of 10 m, 2 x 2 tiles of the engine) is a mountainside that steepens
towards a ridge in the north (about 42 degrees) and flattens into a valley floor in the south,
furrowed by gullies and crossed by a spur. Source cells lie in three release zones on the steep
upper slopes.
The scene is deterministic: the same files every time.
"""
import math
import os
import sys

COLS, ROWS, CELL = 1600, 1100, 10.0
X0, Y0 = 2600000.0, 1200000.0 + ROWS * CELL  # top-left corner, Swiss LV95 coordinates

# CH1903+ / LV95 (EPSG:2056), so that GIS programs place the scene.
PRJ = (
    'PROJCS["CH1903+_LV95",GEOGCS["GCS_CH1903+",DATUM["D_CH1903+",SPHEROID["Bessel_1841",6377397.155,299.1528128]],'
    'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Hotine_Oblique_Mercator_Azimuth_Center"],'
    'PARAMETER["False_Easting",2600000.0],PARAMETER["False_Northing",1200000.0],PARAMETER["Scale_Factor",1.0],'
    'PARAMETER["Azimuth",90.0],PARAMETER["Longitude_Of_Center",7.439583333333333],'
    'PARAMETER["Latitude_Of_Center",46.95240555555556],UNIT["Meter",1.0]]'
)


def _profile():
    """Height of the valley axis by row: the slope angle falls from 42 degrees under the ridge to 4
    degrees on the valley floor."""
    heights = [2800.0]
    for row in range(1, ROWS):
        t = row / ROWS
        angle = 4.0 + 38.0 * max(0.0, 1.0 - t / 0.55) ** 1.4
        heights.append(heights[-1] - CELL * math.tan(math.radians(angle)))
    return heights


PROFILE = _profile()


def height(row, col):
    x = col * CELL
    y = row * CELL
    # Gullies running downslope, deeper higher up, and a spur crossing the slope diagonally.
    gully = 25.0 * (1.0 - row / ROWS) * math.cos(2.0 * math.pi * x / 1300.0)
    spur = 40.0 * math.exp(-(((x - 0.6 * y) - 6000.0) / 900.0) ** 2)
    return PROFILE[row] + gully + spur


def is_source(row, col):
    # Release zones under the ridge, in three bands, thinned to about one cell in fifty.
    if not (20 <= row < 140):
        return False
    if (row * 7 + col * 3) % 53 != 0:
        return False
    return any(c0 <= col < c0 + 60 for c0 in (250, 780, 1300))


def write_grid(path, value_of, fmt):
    with open(path, "w") as out:
        out.write(f"ncols {COLS}\nnrows {ROWS}\nxllcorner {X0:.1f}\nyllcorner {Y0 - ROWS * CELL:.1f}\n")
        out.write(f"cellsize {CELL:.1f}\nNODATA_value -9999\n")
        for row in range(ROWS):
            out.write(" ".join(fmt(value_of(row, col)) for col in range(COLS)))
            out.write("\n")
    with open(os.path.splitext(path)[0] + ".prj", "w") as out:
        out.write(PRJ)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "examples/generated"
    os.makedirs(folder, exist_ok=True)
    write_grid(os.path.join(folder, "dem.asc"), height, lambda v: f"{v:.2f}")
    write_grid(os.path.join(folder, "sources.asc"), lambda r, c: 1 if is_source(r, c) else 0, str)
    print(f"Example scene written to {folder}")


if __name__ == "__main__":
    main()
