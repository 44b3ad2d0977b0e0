#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "data/stkDatasetRaster.h"
#include "params/stkParameters.h"
#include "tiles/stkBandSources.h"
#include "tiles/stkTileSources.h"

namespace {

// A row of tiles of 10 columns overlapping by 4, as the tile grid lays them, over a DEM of 28
// columns by 9 rows (origin (0, 100), cells of 1): windows at columns 0, 6, 12, 18 and a last,
// narrower one of 4 columns at 24.
const int kWidth = 28;
const int kHeight = 9;
const int kOffsets[] = {0, 6, 12, 18, 24};
const int kWidths[] = {10, 10, 10, 10, 4};

// Source values that exercise the condition: zeros, negatives, nodata (-1), repeats of 2.
RasterMatrix SourceValues(int rows, int cols) {
    RasterMatrix values(rows, cols);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) values(row, col) = ((row * 7 + col * 3) % 6) - 1;
    }
    return values;
}

}  // namespace

// Every tile of the row finds, from the row read at once, the cells and values that it finds from
// its own window: whatever the slab height, on a raster that covers the row, one that starts and
// ends inside it (tiles half over it, tiles beyond it), and one shifted by a tenth of a cell.
TEST(BandSources, EachTileFindsWhatItsOwnWindowFinds) {
    stktest::TempDir dir;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), RasterMatrix::Zero(kHeight, kWidth), {0, 100, 1}));
    stkDatasetDem dem(dir.File("dem.tif"));
    ASSERT_TRUE(dem.IsLoaded());

    struct Raster {
        const char* name;
        double originX, originY;
        int cols, rows;
    };
    const Raster rasters[] = {
        {"the DEM's grid", 0, 100, kWidth, kHeight},
        {"inside the row: from column 8, row 3, to column 20, row 7", 8, 97, 12, 4},
        {"beyond the row's west, north and east", -3, 102, kWidth + 6, kHeight + 2},
        {"shifted by a tenth of a cell", 0.1, 99.9, kWidth, kHeight},
    };
    struct Condition {
        int condition;
        double threshold;
    };
    const Condition conditions[] = {{GT, 0}, {EQ, 2}, {LE, 3}};
    const int slabs[] = {1, kWidth + 1, 3 * kWidth, stkBandSources::kSlabCells};

    for (const Raster& raster : rasters) {
        const std::string path = dir.File(std::string(raster.name) + ".tif");
        stktest::RasterSpec layout{raster.originX, raster.originY, 1};
        layout.hasNodata = true;
        layout.nodata = -1;
        ASSERT_TRUE(stktest::WriteGeoTiff(path, SourceValues(raster.rows, raster.cols), layout));
        stkDatasetSources sources(path, &dem, wxEmptyString);
        ASSERT_TRUE(sources.IsLoaded());
        for (const Condition& condition : conditions) {
            for (int slabCells : slabs) {
                SCOPED_TRACE(std::string(raster.name) + ", condition " + std::to_string(condition.condition) +
                             ", slab of " + std::to_string(slabCells) + " cells");
                stkBandSources band(&sources, condition.condition, condition.threshold, true, slabCells);
                for (int k = 0; k < 5; ++k) band.AddTile(kOffsets[k], kWidths[k]);
                ASSERT_TRUE(band.Load(0, 100, kWidth, kHeight));

                for (int k = 0; k < 5; ++k) {
                    SCOPED_TRACE("tile " + std::to_string(k));
                    stkTileSources tile(&sources, condition.condition, condition.threshold);
                    std::vector<PackedCellPosition> cells;
                    std::vector<double> values;
                    if (tile.LoadData(kOffsets[k], 100, kWidths[k], kHeight)) {
                        tile.ExtractSources();
                        for (const std::vector<PackedCellPosition>& area : tile.GetAreas()) {
                            cells.push_back(area.front());
                            values.push_back(tile.GetValue(UnpackRow(area.front()), UnpackCol(area.front())));
                        }
                    }
                    EXPECT_EQ(band.GetTile(k).cells, cells);
                    EXPECT_EQ(band.GetTile(k).values, values);
                }
            }
        }
    }
}

// A row wholly beyond the raster holds no source, and is not an error.
TEST(BandSources, RowBeyondTheRasterHasNoSource) {
    stktest::TempDir dir;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), RasterMatrix::Zero(kHeight, kWidth), {0, 100, 1}));
    stkDatasetDem dem(dir.File("dem.tif"));
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("src.tif"), RasterMatrix::Ones(3, 3), {0, 100, 1}));
    stkDatasetSources sources(dir.File("src.tif"), &dem, wxEmptyString);
    ASSERT_TRUE(sources.IsLoaded());
    stkBandSources band(&sources, GT, 0, false);
    band.AddTile(0, 10);
    EXPECT_TRUE(band.Load(0, 90, 10, 5));
    EXPECT_TRUE(band.GetTile(0).cells.empty());
}
