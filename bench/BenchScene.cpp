/*
 * Builds an artificial mountain terrain with source cells and keeps it on disk as two GeoTIFF
 * files for later runs to reuse. PrepareScene asks FindScene for a complete copy first; failing
 * that, it fills a height matrix from Height, lets ChooseSources pick cells from it, writes both
 * rasters and puts the stamp down last. Height and IsReleaseCell share the valley pattern of
 * AcrossValley, so the sources follow the terrain. No random state is kept: equal positions and
 * seeds give equal values, and each noise layer has its own seed.
 */
#include "BenchScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "base/stkTypes.h"

namespace stkbench {

namespace {

namespace fs = std::filesystem;

// Bump whenever the terrain or the choice of sources changes: it renames the cache folder.
const int kGeneratorVersion = 1;
const double kOriginX = 2600000.0;  // Swiss LV95 coordinates, so that GIS programs place the scene
const double kOriginY = 1250000.0;

// A 32-bit mix of two integers and a seed (the finaliser of MurmurHash3 over a simple combination).
uint32_t Hash(int64_t a, int64_t b, uint32_t seed) {
    // The arithmetic is unsigned, so negative lattice positions and overflow wrap in a defined way
    // and give the same result everywhere.
    uint64_t h = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(b) + 0x632BE59BD9B4E019ull) ^
                 (static_cast<uint64_t>(seed) << 32);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// Smooth noise in [-1, 1]: values on a lattice of the given spacing (metres), blended smoothly.
double ValueNoise(double x, double y, double spacing, uint32_t seed) {
    const double gx = x / spacing;
    const double gy = y / spacing;
    const double fx = std::floor(gx);
    const double fy = std::floor(gy);
    // Floor, not truncation, picks the lattice point: -0.3 belongs to point -1, which keeps the
    // fraction below within 0 to 1 for negative positions too.
    const int64_t ix = static_cast<int64_t>(fx);
    const int64_t iy = static_cast<int64_t>(fy);
    // Maps the 32-bit range onto [-1, 1]: 0 gives -1 and 4294967295 gives 2 - 1 = 1.
    auto lattice = [seed](int64_t i, int64_t j) { return Hash(i, j, seed) / 2147483647.5 - 1.0; };
    // The curve is flat at 0 and at 1, so neighbouring lattice squares meet without a crease that
    // would show up in the slopes.
    auto fade = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = fade(gx - fx);
    const double ty = fade(gy - fy);
    const double top = lattice(ix, iy) * (1.0 - tx) + lattice(ix + 1, iy) * tx;
    const double bottom = lattice(ix, iy + 1) * (1.0 - tx) + lattice(ix + 1, iy + 1) * tx;
    return top * (1.0 - ty) + bottom * ty;
}

// Where a cell lies across its valley: 0 on the valley axis, 1 on the ridge line.
double AcrossValley(double x, double y) {
    const double spacing = 2400.0;
    // The valleys wind, each a little differently.
    const double u = x + 420.0 * std::sin(2.0 * kPi * y / 7300.0) + 180.0 * std::sin(2.0 * kPi * y / 2700.0 + 1.3) +
                     150.0 * ValueNoise(x, y, 3000.0, 1);
    // The fraction of the valley period, folded into a triangle by the next line: 0 gives 0, 0.25
    // gives 0.5, 0.5 gives 1 and 0.75 gives 0.5 again.
    const double t = u / spacing - std::floor(u / spacing);
    return 1.0 - std::fabs(2.0 * t - 1.0);
}

// Height in metres of the cell at (x, y) metres from the top-left corner, y growing southwards.
double Height(double x, double y) {
    // The regional fall is 50 m for each kilometre southwards.
    const double regional = 3200.0 - 0.05 * y;
    const double d = AcrossValley(x, y);
    // Ridges 450 m to 750 m above their valley floors: sides of about 30 to 45 degrees.
    const double relief = 600.0 + 150.0 * std::sin(2.0 * kPi * x / 11000.0 + 0.7) * std::cos(2.0 * kPi * y / 13000.0 + 0.4);
    // The cosine rises from 0 on the axis through half the relief at d = 0.5 to the full relief on
    // the ridge, and is level at both ends.
    const double sides = relief * (1.0 - std::cos(kPi * d)) / 2.0;
    // The factor d fades the gullies out towards the valley floor.
    const double gullies = 10.0 * d * std::cos(2.0 * kPi * (y + 0.35 * x) / 380.0);
    const double roughness = 10.0 * ValueNoise(x, y, 200.0, 2) + 3.0 * ValueNoise(x, y, 60.0, 3);
    return regional + sides + gullies + roughness;
}

// Slope angle in degrees at an inner cell (Horn's differences).
double SlopeDegrees(const std::vector<float>& z, int n, int r, int c) {
    // Reads the eight neighbours without a bounds check, so r and c have to lie between 1 and n -
    // 2.
    auto at = [&](int dr, int dc) { return static_cast<double>(z[static_cast<size_t>(r + dr) * n + (c + dc)]); };
    // The weights 1, 2, 1 add up to 4 on each side and the two sides lie two cells apart, hence
    // the division by 8 cell sizes.
    const double dzdx = ((at(-1, 1) + 2 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2 * at(0, -1) + at(1, -1))) /
                        (8.0 * SceneSpec::kCellSize);
    const double dzdy = ((at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1))) /
                        (8.0 * SceneSpec::kCellSize);
    return std::atan(std::sqrt(dzdx * dzdx + dzdy * dzdy)) * 180.0 / kPi;
}

// A release-zone cell: a steep upper valley side inside one of the patches of release zones.
bool IsReleaseCell(const std::vector<float>& z, int n, int r, int c) {
    const double x = c * SceneSpec::kCellSize;
    const double y = r * SceneSpec::kCellSize;
    // The position tests need no heights and come first, so the slope is worked out just for cells
    // that pass them.
    if (AcrossValley(x, y) < 0.45) return false;
    if (ValueNoise(x, y, 800.0, 4) < -0.1) return false;
    const double slope = SlopeDegrees(z, n, r, c);
    return slope >= 28.0 && slope <= 50.0;
}

// The source cells: in each tile the quota of release cells with the smallest hashes. A cell
// counts for the tile whose inner area (the tile less its 2-cell margin) holds it.
std::vector<uint8_t> ChooseSources(const SceneSpec& layout, const std::vector<float>& z, int& chosen) {
    const int n = layout.Cells();
    const int step = kTileStep;
    const int tiles = layout.tilesPerSide;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> candidates(layout.Tiles());
    // Starting at 3 keeps the slope window inside the raster and the cell out of the 2-cell margin
    // of the scene.
    for (int r = 3; r < n - 3; ++r) {
        // With a step of 1020, row 1021 falls in tile row 0 and row 1022 in tile row 1.
        const int j = std::min((r - 2) / step, tiles - 1);
        for (int c = 3; c < n - 3; ++c) {
            if (!IsReleaseCell(z, n, r, c)) continue;
            const int i = std::min((c - 2) / step, tiles - 1);
            // The hash leads the pair, so sorting by pairs gives a scattered choice; the cell
            // index settles equal hashes, which keeps the choice repeatable.
            candidates[j + i * tiles].emplace_back(Hash(r, c, 5), static_cast<uint32_t>(r * n + c));
        }
    }

    std::vector<uint8_t> sources(static_cast<size_t>(n) * n, 0);
    const int total = layout.TotalSourceCells();
    chosen = 0;
    for (int t = 0; t < layout.Tiles(); ++t) {
        std::vector<std::pair<uint32_t, uint32_t>>& list = candidates[t];
        // The remainder goes to the first tiles one by one: 10 cells over 4 tiles give 3, 3, 2 and
        // 2.
        const size_t quota = static_cast<size_t>(total / layout.Tiles() + (t < total % layout.Tiles() ? 1 : 0));
        // A tile with too few candidates gives what it has and the shortfall is not moved
        // elsewhere, so chosen can end up below the total asked for.
        const size_t take = std::min(quota, list.size());
        std::partial_sort(list.begin(), list.begin() + take, list.end());
        for (size_t k = 0; k < take; ++k) sources[list[k].second] = 1;
        chosen += static_cast<int>(take);
    }
    return sources;
}

bool WriteGeoTiff(const std::string& path, int n, GDALDataType type, const void* data, char** options) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver) {
        std::fprintf(stderr, "The GeoTIFF driver of GDAL is not available.\n");
        return false;
    }
    CPLErrorReset();
    GDALDataset* dataset = driver->Create(path.c_str(), n, n, 1, type, options);
    if (!dataset) {
        std::fprintf(stderr, "Could not create %s: %s\n", path.c_str(), CPLGetLastErrorMsg());
        return false;
    }
    // GDAL's order: left edge, cell width, rotation, top edge, rotation, cell height. The height
    // is negative because rows run south while northings grow north.
    double transform[6] = {kOriginX, SceneSpec::kCellSize, 0.0, kOriginY, 0.0, -SceneSpec::kCellSize};
    dataset->SetGeoTransform(transform);
    OGRSpatialReference srs;
    if (srs.importFromEPSG(2056) == OGRERR_NONE) dataset->SetSpatialRef(&srs);
    const CPLErr written =
        dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, n, n, const_cast<void*>(data), n, n, type, 0, 0);
    // Closing flushes cached blocks, so some write errors appear only here. That is why the last
    // error is checked after the close as well as the result of RasterIO.
    GDALClose(dataset);
    if (written != CE_None || CPLGetLastErrorType() == CE_Failure) {
        std::fprintf(stderr, "Could not write %s: %s\n", path.c_str(), CPLGetLastErrorMsg());
        return false;
    }
    return true;
}

std::string StampText(const SceneSpec& layout, int sourceCells) {
    std::ostringstream text;
    // FindScene reads these fields back in this order, separated by white space, so the key must
    // not contain blanks.
    text << layout.Key() << "\n" << layout.Cells() << " " << layout.Cells() << " " << sourceCells << "\n";
    return text.str();
}

void FillPaths(const SceneSpec& layout, const std::string& cacheFolder, ScenePaths& paths) {
    paths.folder = (fs::path(cacheFolder) / layout.Key()).string();
    paths.dem = (fs::path(paths.folder) / "dem.tif").string();
    paths.sources = (fs::path(paths.folder) / "sources.tif").string();
}

}  // namespace

int SceneSpec::TotalSourceCells() const {
    return sourceCells > 0 ? sourceCells : kDefaultSourcesPerTile * Tiles();
}

std::string SceneSpec::Key() const {
    std::ostringstream key;
    // The default scene gives "scene-v1-4x4-11200src"; one of 2000 cells a side gives
    // "scene-v1-2000cells-2800src", since it covers 2 x 2 tiles.
    key << "scene-v" << kGeneratorVersion << "-";
    if (cellsPerSide > 0) {
        key << cellsPerSide << "cells";
    } else {
        key << tilesPerSide << "x" << tilesPerSide;
    }
    key << "-" << TotalSourceCells() << "src";
    return key.str();
}

bool FindScene(const SceneSpec& layout, const std::string& cacheFolder, ScenePaths& paths) {
    // The paths are filled in even when the search fails; PrepareScene relies on that for its
    // target folder.
    FillPaths(layout, cacheFolder, paths);
    std::ifstream stamp(fs::path(paths.folder) / "scene.txt");
    if (!stamp) return false;
    std::string key;
    int cols = 0, rows = 0, sourceCells = 0;
    stamp >> key >> cols >> rows >> sourceCells;
    // A stamp that breaks off early leaves the stream failed and counts as no scene. The source
    // count is not compared, since it may be lower than the number asked for.
    if (!stamp || key != layout.Key() || cols != layout.Cells() || rows != layout.Cells()) return false;
    if (!fs::exists(paths.dem) || !fs::exists(paths.sources)) return false;
    paths.sourceCells = sourceCells;
    return true;
}

bool PrepareScene(const SceneSpec& layout, const std::string& cacheFolder, ScenePaths& paths, bool& generated) {
    generated = false;
    if (FindScene(layout, cacheFolder, paths)) return true;

    std::error_code error;
    // Leftovers of an incomplete or different scene go first, an old stamp included, so that it
    // cannot vouch for the new files.
    fs::remove_all(paths.folder, error);
    fs::create_directories(paths.folder, error);
    if (error) {
        std::fprintf(stderr, "Could not create the folder %s: %s\n", paths.folder.c_str(), error.message().c_str());
        return false;
    }

    const int n = layout.Cells();
    std::vector<float> z(static_cast<size_t>(n) * n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            z[static_cast<size_t>(r) * n + c] =
                static_cast<float>(Height(c * SceneSpec::kCellSize, r * SceneSpec::kCellSize));
        }
    }
    int sourceCells = 0;
    // The choice depends on slopes, so the height matrix has to be complete by now.
    const std::vector<uint8_t> sources = ChooseSources(layout, z, sourceCells);

    const std::string demPart = paths.dem + ".part";
    const std::string sourcesPart = paths.sources + ".part";
    // Heights stay uncompressed so that reading them costs the run little; the sources are
    // nearly all zeros.
    char** demOptions = CSLSetNameValue(nullptr, "TILED", "YES");
    char** sourceOptions = CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE");
    // The sources are not written when the heights failed, and the option lists are freed in
    // either case.
    const bool ok = WriteGeoTiff(demPart, n, GDT_Float32, z.data(), demOptions) &&
                    WriteGeoTiff(sourcesPart, n, GDT_Byte, sources.data(), sourceOptions);
    CSLDestroy(demOptions);
    CSLDestroy(sourceOptions);
    if (!ok) return false;

    fs::rename(demPart, paths.dem, error);
    if (!error) fs::rename(sourcesPart, paths.sources, error);
    if (error) {
        std::fprintf(stderr, "Could not move the scene into %s: %s\n", paths.folder.c_str(), error.message().c_str());
        return false;
    }
    std::ofstream stamp(fs::path(paths.folder) / "scene.txt");
    stamp << StampText(layout, sourceCells);
    // Closing before the test lets a failure of the final flush show in the stream state.
    stamp.close();
    if (!stamp) {
        std::fprintf(stderr, "Could not write the stamp of the scene in %s\n", paths.folder.c_str());
        return false;
    }
    paths.sourceCells = sourceCells;
    generated = true;
    return true;
}

}  // namespace stkbench
