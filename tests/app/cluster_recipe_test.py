#!/usr/bin/env python3
"""The cluster recipe of the README without a scheduler: the job-array script of examples/cluster
runs each chunk of a study in turn, as the tasks of the array would, scripts/merge-chunks.py merges
the chunks' rasters, and the merged rasters are those of the same study run at once: maxima and
counts bit for bit, sums within 1e-12 relative.

The scene spans 3 x 2 tiles, so that its 3 chunks are its 3 tile columns; it is nodata but for
three slopes, two of them across tile borders, where masses from two chunks reach the same cells.

Usage: cluster_recipe_test.py <path of stavik> <source folder> <scratch folder>
"""
import os
import shutil
import subprocess
import sys

from stavik_checks import check, finish, run_while_moving

try:
    import numpy as np
    from osgeo import gdal, osr
except ImportError as error:
    print(f"FAILED: the cluster recipe needs GDAL's Python bindings and NumPy (Debian: python3-gdal): {error}")
    sys.exit(1)

gdal.UseExceptions()

STAVIK, SOURCE, SCRATCH = sys.argv[1:4]
ARRAY_SCRIPT = os.path.join(SOURCE, "examples", "cluster", "stavik-array.sbatch")
MERGE_SCRIPT = os.path.join(SOURCE, "scripts", "merge-chunks.py")
OUT = os.path.join(SCRATCH, "out")
CHUNKS = 3
MAXIMA = ("susceptibility_max", "extent_tot", "velocity", "energy")
SUMS = ("susceptibility_sum", "nb_propagations")
ROWS, COLS = 1300, 2400  # tile columns from 0, 1020 and 2040; tile rows from 0 and 1020


def environment():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env["XDG_CONFIG_HOME"] = os.path.join(SCRATCH, "config")
    return env


def write_raster(path, cells, gdal_type, nodata):
    driver = gdal.GetDriverByName("GTiff")
    dataset = driver.Create(path, cells.shape[1], cells.shape[0], 1, gdal_type, ["COMPRESS=DEFLATE", "TILED=YES"])
    dataset.SetGeoTransform((2600000.0, 10.0, 0.0, 1220000.0, 0.0, -10.0))
    system = osr.SpatialReference()
    system.ImportFromEPSG(2056)
    dataset.SetProjection(system.ExportToWkt())
    if nodata is not None:
        dataset.GetRasterBand(1).SetNoDataValue(nodata)
    dataset.GetRasterBand(1).WriteArray(cells)
    dataset = None


def write_scene():
    """Three slopes in a DEM of nodata, each with source cells on its upper part."""
    dem = np.full((ROWS, COLS), -9999.0, dtype=np.float32)
    sources = np.zeros((ROWS, COLS), dtype=np.uint8)
    rows, cols = np.mgrid[0:ROWS, 0:COLS]
    ripple = 3.0 * np.sin(cols / 7.0) * np.cos(rows / 11.0)
    # Across the corner of four tiles, falling south-east: sources in tile columns 0 and 1.
    a = (rows >= 880) & (rows < 1180) & (cols >= 880) & (cols < 1180)
    dem[a] = (4000.0 - 5.0 * (rows - 880) - 5.0 * (cols - 880) + ripple)[a]
    sources[900:960:6, 900:1000:7] = 1
    sources[900:940:6, 1030:1080:7] = 1
    # Across tile columns 1 and 2, falling west: sources in both.
    b = (rows >= 200) & (rows < 460) & (cols >= 1880) & (cols < 2200)
    dem[b] = (3000.0 - 6.0 * (2200 - cols) + ripple)[b]
    sources[230:430:9, 2080:2160:8] = 1
    sources[230:430:20, 1990:2010:10] = 1
    # Across tile rows 0 and 1 of column 0, falling south.
    c = (rows >= 940) & (rows < 1280) & (cols >= 100) & (cols < 400)
    dem[c] = (2500.0 - 6.0 * (rows - 940) + ripple)[c]
    sources[960:1000:8, 120:380:13] = 1
    write_raster(os.path.join(SCRATCH, "dem.tif"), dem, gdal.GDT_Float32, -9999.0)
    write_raster(os.path.join(SCRATCH, "sources.tif"), sources, gdal.GDT_Byte, None)


def read(path):
    dataset = gdal.Open(path)
    band = dataset.GetRasterBand(1)
    return band.ReadAsArray(), band.GetNoDataValue(), dataset.GetMetadata()


def write_preferences(text):
    os.makedirs(os.path.join(SCRATCH, "config", "Stavik"), exist_ok=True)
    with open(os.path.join(SCRATCH, "config", "Stavik", "Stavik.ini"), "w") as out:
        out.write(text)


def merge(folder):
    return run_while_moving([sys.executable, MERGE_SCRIPT, folder], text=True)


shutil.rmtree(SCRATCH, ignore_errors=True)
os.makedirs(SCRATCH)
write_scene()

# The study, run at once; its parameter file is the study that the cluster runs.
write_preferences("")
result = run_while_moving([STAVIK, "--dem", os.path.join(SCRATCH, "dem.tif"),
                           "--sources", os.path.join(SCRATCH, "sources.tif"), "--run-name", "single",
                           "--output-path", OUT, "--spreading-algo", "holmgren", "--holmgren-x", "2",
                           "--holmgren-dh", "1", "--persistence-algo", "weights", "--friction-algo", "reach-angle",
                           "--reach-angle", "20", "--max-velocity", "40", "--output", "1,2,3,4,5,6",
                           "--threads-nb", "4", "--quiet"],
                          text=True, env=environment())
check(result.returncode == 0, f"single run: exit code {result.returncode}\n{result.stderr}")
study = os.path.join(OUT, "single", "Stavik parameters.ini")

# The job array's tasks, one after the other, on nodes whose preferences differ from the study's:
# the study's file fixes the settings that change the results.
write_preferences("[Processing]\nPrecision=0.01\nAvoidStraightPatterns=1\n[Output]\nnodata=1\n")
for task in range(1, CHUNKS + 1):
    env = environment()
    env.update(SLURM_ARRAY_TASK_ID=str(task), SLURM_ARRAY_TASK_COUNT=str(CHUNKS), SLURM_CPUS_PER_TASK="2",
               STAVIK=STAVIK)
    # The array's script waits for its stavik: their processor time together shows that they work.
    result = run_while_moving(["bash", ARRAY_SCRIPT, study, "--run-name", "chunked"], text=True, env=env)
    check(result.returncode == 0, f"task {task}: exit code {result.returncode}\n{result.stdout}{result.stderr}")
    check(result.stdout == "" and result.stderr == "", f"task {task}: quiet\n{result.stdout}{result.stderr}")
folder = os.path.join(OUT, "chunked")
for task in range(1, CHUNKS + 1):
    check(os.path.isfile(os.path.join(folder, f"Stavik-chunk-{task}.log")), f"chunk {task}: its log")

# Each chunk computed propagations of its own tiles, and masses of two chunks reached common cells:
# the merge has something to add up.
counts = [read(os.path.join(folder, f"chunked-chunk-{k}_nb_propagations.tif"))[0] for k in range(1, CHUNKS + 1)]
check(all(c.sum() > 0 for c in counts), f"every chunk reaches cells: {[int(c.sum()) for c in counts]}")
check(int(((np.stack(counts) > 0).sum(axis=0) >= 2).sum()) > 0, "cells reached from two chunks")

result = merge(folder)
check(result.returncode == 0, f"merge: exit code {result.returncode}\n{result.stdout}{result.stderr}")
for output in MAXIMA + SUMS:
    merged, merged_nodata, metadata = read(os.path.join(folder, f"chunked_{output}.tif"))
    single, single_nodata, single_metadata = read(os.path.join(OUT, "single", f"single_{output}.tif"))
    check(merged.dtype == single.dtype and merged.shape == single.shape, f"{output}: grid and cell type")
    check(merged_nodata is None and single_nodata is None, f"{output}: nodata {merged_nodata}, {single_nodata}")
    check(int((single > 0).sum()) > 1000, f"{output}: the study reaches cells")
    if output == "susceptibility_sum":
        scale = max(1.0, float(np.abs(single).max()))
        difference = float(np.abs(merged - single).max())
        check(difference <= 1e-12 * scale, f"{output}: differs by {difference}")
    else:
        check(np.array_equal(merged, single), f"{output}: {int((merged != single).sum())} cells differ")
    check(metadata.get("Processing/nodata") == "0" and metadata.get("Processing/precision") == "0.0003",
          f"{output}: the study's settings in the metadata {metadata}")
    check("Chunks/chunk" not in metadata and metadata.get("Chunks/merged") == "3", f"{output}: chunk metadata")
    check(metadata.get("RunName") == "chunked" and single_metadata.get("Spreading/algorithm") ==
          metadata.get("Spreading/algorithm"), f"{output}: the study's parameters in the metadata")

# The study's rasters are never replaced; a merge of chunks that are not all there is refused.
result = merge(folder)
check(result.returncode == 1 and "exists already" in result.stderr, f"second merge: {result.stderr}")
partial = os.path.join(OUT, "partial")
os.makedirs(partial)
for name in os.listdir(folder):
    if name.startswith("chunked-chunk-") and name.endswith("_energy.tif") and "-chunk-2_" not in name:
        shutil.copy(os.path.join(folder, name), os.path.join(partial, name.replace("chunked", "partial")))
result = merge(partial)
check(result.returncode == 1 and "chunk(s) 2 of 3 have no raster" in result.stderr, f"partial merge: {result.stderr}")
check(not os.path.exists(os.path.join(partial, "partial_energy.tif")), "partial merge: no raster written")

# Cells that a chunk declares nodata take no part; a cell that every chunk declares nodata stays
# nodata (a value other than 0 shows it), and without a nodata value every cell counts.
N = -9999.0
cases = [
    ("masked", N, [[[N, 2.0], [N, N]], [[N, N], [3.0, 0.5]], [[N, 1.0], [N, N]]],
     [[N, 2.0], [3.0, 0.5]], [[N, 3.0], [3.0, 0.5]]),
    ("plain", None, [[[0.0, 0.5], [2.0, 0.0]], [[1.0, 0.25], [0.0, 0.0]], [[0.5, 0.0], [3.0, 0.0]]],
     [[1.0, 0.5], [3.0, 0.0]], [[1.5, 0.75], [5.0, 0.0]]),
]
for name, nodata, chunks, maxima, sums in cases:
    synthetic = os.path.join(OUT, name)
    os.makedirs(synthetic)
    for k, cells in enumerate(chunks, 1):
        for output, cell_type in (("velocity", gdal.GDT_Float32), ("susceptibility_sum", gdal.GDT_Float64)):
            path = os.path.join(synthetic, f"{name}-chunk-{k}_{output}.tif")
            write_raster(path, np.array(cells), cell_type, nodata)
            dataset = gdal.Open(path, gdal.GA_Update)
            dataset.SetMetadata({"Chunks/number": "3", "Chunks/chunk": str(k)})
            dataset = None
    result = merge(synthetic)
    check(result.returncode == 0, f"{name} merge: {result.stdout}{result.stderr}")
    velocity, velocity_nodata, _ = read(os.path.join(synthetic, f"{name}_velocity.tif"))
    check(velocity_nodata == nodata and np.array_equal(velocity, np.array(maxima, dtype=np.float32)),
          f"{name} merge: maxima {velocity}")
    merged_sums, _, _ = read(os.path.join(synthetic, f"{name}_susceptibility_sum.tif"))
    check(np.array_equal(merged_sums, np.array(sums)), f"{name} merge: sums {merged_sums}")

finish("The cluster recipe gives the rasters of one run.")
