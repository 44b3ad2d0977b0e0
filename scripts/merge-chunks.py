#!/usr/bin/env python3
"""Merges the rasters of a study run in chunks into the study's rasters, as one run writes them.

A study split into chunks (stavik --chunks-nb N --chunk k, k = 1 to N, for example the tasks of a
cluster's job array; see examples/cluster/) leaves in its run folder the rasters of each chunk,
"<run>-chunk-<k>_<output>.tif". This script writes "<run>_<output>.tif" beside them for each output
that every chunk wrote:

  susceptibility_max, extent_tot, velocity, energy   the maximum over the chunks
  susceptibility_sum, nb_propagations                the sum over the chunks

A cell that a chunk's raster declares nodata takes no part; a cell that every chunk declares nodata
stays nodata. The merged raster keeps the chunks' grid, cell type, band description, unit and
metadata (the study's parameters), without the chunk number. A raster of that name that exists
already is never replaced. Each chunk keeps its own extent polygons ("<run>-chunk-<k>_all_extents.shp";
ogrmerge.py -single gathers them, their "id" numbering the propagations of each chunk from 1).

Usage: merge-chunks.py [--run-name NAME] RUN_FOLDER
The run name is the folder's name unless given. Needs GDAL's Python bindings and NumPy (Debian:
python3-gdal). Exit code 0 when every output was merged, 1 when one could not be, 2 for a wrong
command line.
"""
import argparse
import os
import re
import sys

try:
    import numpy as np
    from osgeo import gdal
except ImportError as error:
    sys.exit(f"merge-chunks.py needs GDAL's Python bindings and NumPy (Debian: python3-gdal): {error}")

gdal.UseExceptions()

# The outputs and how their chunks combine, in the order of the program's output numbers.
OUTPUTS = [("susceptibility_max", "max"), ("susceptibility_sum", "sum"), ("extent_tot", "max"),
           ("nb_propagations", "sum"), ("velocity", "max"), ("energy", "max")]
# Windows of this many cells square are read from each chunk at once: memory stays small whatever
# the size of the DEM.
WINDOW = 1024
# As the program writes its final rasters: compressed, blocks that hold nothing left out.
CREATION_OPTIONS = ["TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=ZSTD", "ZSTD_LEVEL=1",
                    "PREDICTOR=1", "SPARSE_OK=TRUE", "BIGTIFF=IF_SAFER"]


class MergeError(Exception):
    pass


def chunk_files(folder, run_name, output):
    """The chunk rasters of one output, by chunk number."""
    pattern = re.compile(re.escape(run_name) + r"-chunk-(\d+)_" + output + r"\.tif$")
    files = {}
    for name in os.listdir(folder):
        match = pattern.match(name)
        if match:
            files[int(match.group(1))] = os.path.join(folder, name)
    return files


def open_chunks(files, output):
    """The chunk datasets in chunk order, once every chunk of the study is there and on one grid."""
    datasets = [gdal.Open(files[k]) for k in sorted(files)]
    counts = {d.GetMetadataItem("Chunks/number") for d in datasets}
    if len(counts) != 1 or None in counts:
        raise MergeError(f"{output}: the chunk rasters do not say the same number of chunks ({sorted(map(str, counts))})")
    chunks = int(counts.pop())
    missing = [k for k in range(1, chunks + 1) if k not in files]
    if missing:
        raise MergeError(f"{output}: chunk(s) {', '.join(map(str, missing))} of {chunks} have no raster "
                         "(not run yet, still running or failed)")
    if len(files) != chunks:
        raise MergeError(f"{output}: rasters of chunks beyond the {chunks} of the study")
    first = datasets[0]
    grid = (first.RasterXSize, first.RasterYSize, first.GetGeoTransform(), first.GetProjection(),
            first.GetRasterBand(1).DataType, first.GetRasterBand(1).GetNoDataValue())
    for k, dataset in enumerate(datasets, 1):
        band = dataset.GetRasterBand(1)
        if (dataset.RasterXSize, dataset.RasterYSize, dataset.GetGeoTransform(), dataset.GetProjection(),
                band.DataType, band.GetNoDataValue()) != grid:
            raise MergeError(f"{output}: chunk {k} is not on the grid of chunk 1 (size, position, coordinate "
                             "system, cell type or nodata value differ)")
    return datasets


def merge_window(datasets, rule, x, y, width, height, nodata):
    """The merged cells of one window (sums of counts in 64 bits), and whether any of them holds
    something."""
    total = seen = None
    for dataset in datasets:
        cells = dataset.GetRasterBand(1).ReadAsArray(x, y, width, height)
        valid = np.ones(cells.shape, dtype=bool) if nodata is None else cells != nodata
        if rule == "sum":
            # Counts add up in 64 bits; sums of doubles in the order of the chunks.
            cells = cells.astype(np.uint64 if np.issubdtype(cells.dtype, np.integer) else np.float64)
            part = np.where(valid, cells, 0)
            total = part if total is None else total + part
        elif total is None:
            total = np.where(valid, cells, 0)
        else:
            larger = valid & (~seen | (cells > total))
            total = np.where(larger, cells, total)
        seen = valid if seen is None else seen | valid
    holds = bool(seen.any()) if nodata is not None else bool(total.any())
    if nodata is not None:
        total = np.where(seen, total, np.array(nodata).astype(total.dtype))
    return total, holds


def write_merged(datasets, rule, path, output):
    first = datasets[0]
    band = first.GetRasterBand(1)
    nodata = band.GetNoDataValue()
    cell_type = band.DataType
    limit = np.iinfo(np.uint32).max if cell_type == gdal.GDT_UInt32 else None
    driver = gdal.GetDriverByName("GTiff")
    merged = driver.Create(path, first.RasterXSize, first.RasterYSize, 1, cell_type, CREATION_OPTIONS)
    merged.SetGeoTransform(first.GetGeoTransform())
    merged.SetProjection(first.GetProjection())
    metadata = {key: value for key, value in first.GetMetadata().items() if not key.startswith("Chunks/")}
    metadata["Chunks/merged"] = str(len(datasets))
    merged.SetMetadata(metadata)
    target = merged.GetRasterBand(1)
    target.SetDescription(band.GetDescription())
    target.SetUnitType(band.GetUnitType())
    if nodata is not None:
        target.SetNoDataValue(nodata)
    for y in range(0, first.RasterYSize, WINDOW):
        for x in range(0, first.RasterXSize, WINDOW):
            width = min(WINDOW, first.RasterXSize - x)
            height = min(WINDOW, first.RasterYSize - y)
            cells, holds = merge_window(datasets, rule, x, y, width, height, nodata)
            if not holds:
                continue  # a sparse block: it reads as 0, or as the nodata value
            if limit is not None:
                if cells.max() > limit:
                    raise MergeError(f"{output}: a count exceeds the cell type of the raster")
                cells = cells.astype(np.uint32)
            target.WriteArray(cells, x, y)
    merged.FlushCache()
    merged = None


def merge_output(folder, run_name, output, rule):
    """Merges one output; False when no chunk wrote it."""
    files = chunk_files(folder, run_name, output)
    if not files:
        return False
    final = os.path.join(folder, f"{run_name}_{output}.tif")
    if os.path.lexists(final):
        raise MergeError(f"{final} exists already: it is not replaced")
    datasets = open_chunks(files, output)
    print(f"Merging {os.path.basename(final)} from {len(datasets)} chunks ({'maximum' if rule == 'max' else 'sum'})...",
          flush=True)
    # Written under a temporary name, renamed once complete: a merge that is stopped leaves no
    # raster that passes for the study's.
    temporary = os.path.join(folder, f"{run_name}_{output}-merge-tmp.tif")
    try:
        write_merged(datasets, rule, temporary, output)
        os.replace(temporary, final)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
    return True


def main():
    parser = argparse.ArgumentParser(description="Merges the chunk rasters of a study into the study's rasters.")
    parser.add_argument("run_folder", help="the run folder that the chunks share")
    parser.add_argument("--run-name", help="the study's run name (default: the folder's name)")
    arguments = parser.parse_args()
    folder = os.path.abspath(arguments.run_folder)
    run_name = arguments.run_name or os.path.basename(folder.rstrip(os.sep))
    if not os.path.isdir(folder):
        print(f"Error: {folder} is not a folder.", file=sys.stderr)
        return 2
    merged = 0
    failed = False
    for output, rule in OUTPUTS:
        try:
            merged += merge_output(folder, run_name, output, rule)
        except (MergeError, RuntimeError, OSError) as error:
            print(f"Error: {error}", file=sys.stderr)
            failed = True
    if not merged and not failed:
        print(f"Error: no chunk raster of the run {run_name} in {folder}.", file=sys.stderr)
        return 1
    if not failed:
        print(f"Merged {merged} outputs in {folder}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
