#include <cmath>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "params/stkParameters.h"
#include "tiles/stkTileSources.h"
#include "tiles/stkTilesManager.h"

using stktest::Rows;

namespace {
const double kNaN = std::nan("");

// Positions of the areas as (row, col), checking that each area holds one cell.
std::vector<std::pair<int, int>> AreaCells(const stkTileSources& tile) {
    std::vector<std::pair<int, int>> cells;
    for (const std::vector<PackedCellPosition>& area : tile.GetAreas()) {
        EXPECT_EQ(area.size(), 1u);
        for (PackedCellPosition position : area) cells.emplace_back(UnpackRow(position), UnpackCol(position));
    }
    return cells;
}
}  // namespace

TEST(TileSources, ConditionAgainstTheSourceValue) {
    // Inner area of this 5 x 9 tile: row 2, columns 2 to 6.
    const RasterMatrix values = Rows({
        {9, 9, 9, 9, 9, 9, 9, 9, 9},
        {9, 9, 9, 9, 9, 9, 9, 9, 9},
        {9, 9, 4.9, 5, 5.1, -5, kNaN, 9, 9},
        {9, 9, 9, 9, 9, 9, 9, 9, 9},
        {9, 9, 9, 9, 9, 9, 9, 9, 9},
    });
    struct Case {
        int condition;
        double threshold;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {EQ, 5, {3}},       {GT, 5, {4}},       {GE, 5, {3, 4}},       {LT, 5, {2}},
        {LE, 5, {2, 3}},    {7, 5, {}},         // an unknown condition selects nothing
        {LT, 0, {2, 3, 4}},  // no source value: every positive cell, whatever the condition
        {EQ, -1, {2, 3, 4}}, {99, 0, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "condition " << c.condition << ", value " << c.threshold);
        stkTileSources tile(nullptr, c.condition, c.threshold);
        tile.SetData(values);
        tile.ExtractSources();
        std::vector<std::pair<int, int>> expected;
        for (int col : c.columns) expected.emplace_back(2, col);
        EXPECT_EQ(AreaCells(tile), expected);
        EXPECT_EQ(tile.GetAreasNb(), static_cast<int>(c.columns.size()));
        EXPECT_EQ(tile.GetCellsNb(), static_cast<int>(c.columns.size()));
    }
}

TEST(TileSources, ScansTheInnerAreaOnlyInRowOrder) {
    stkTileSources tile(nullptr, GT, 0);
    tile.SetData(RasterMatrix::Constant(7, 6, 1.0));
    tile.ExtractSources();
    const std::vector<std::pair<int, int>> expected = {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {4, 2}, {4, 3}};
    EXPECT_EQ(AreaCells(tile), expected);
    // The row is in the low half of the packed position.
    EXPECT_EQ(tile.GetArea(1)[0], (static_cast<PackedCellPosition>(3) << 32) | 2u);

    // Extracting again does not duplicate the areas.
    tile.ExtractSources();
    EXPECT_EQ(tile.GetAreasNb(), 6);
}

TEST(TileSources, NarrowestTileScansOneColumn) {
    stkTileSources tile(nullptr, GT, 0);
    tile.SetData(RasterMatrix::Constant(6, 5, 2.0));
    tile.ExtractSources();
    const std::vector<std::pair<int, int>> expected = {{2, 2}, {3, 2}};
    EXPECT_EQ(AreaCells(tile), expected);
}

TEST(TileSources, NothingPositiveGivesNoArea) {
    RasterMatrix values = RasterMatrix::Zero(6, 6);
    values(2, 2) = -3;
    values(3, 3) = kNaN;
    stkTileSources tile(nullptr, LE, 0);
    tile.SetData(values);
    tile.ExtractSources();
    EXPECT_EQ(tile.GetAreasNb(), 0);
    EXPECT_EQ(tile.GetCellsNb(), 0);
}

TEST(TileSources, EachDemSourceBelongsToExactlyOneTile) {
    // Sources everywhere on a DEM of three tile columns and two tile rows, cut like the run loop
    // cuts it: the overlap bands are scanned once, the DEM's own 2-cell border never.
    const int demCols = 2045;
    const int demRows = 1030;
    const RasterMatrix dem = RasterMatrix::Constant(demRows, demCols, 1.0);
    const int nbX = stkTilesManager::ComputeTilesNb(demCols, 1024);
    const int nbY = stkTilesManager::ComputeTilesNb(demRows, 1024);
    ASSERT_EQ(nbX, 3);
    ASSERT_EQ(nbY, 2);

    std::vector<int> hits(static_cast<size_t>(demRows) * demCols, 0);
    for (int i = 0; i < nbX; ++i) {
        for (int j = 0; j < nbY; ++j) {
            const int width = stkTilesManager::ComputeTileExtent(i, nbX, demCols, 1024);
            const int height = stkTilesManager::ComputeTileExtent(j, nbY, demRows, 1024);
            stkTileSources tile(nullptr, GT, 0);
            tile.SetData(dem.block(1020 * j, 1020 * i, height, width));
            tile.ExtractSources();
            for (const std::pair<int, int>& cell : AreaCells(tile)) {
                hits[static_cast<size_t>(1020 * j + cell.first) * demCols + 1020 * i + cell.second] += 1;
            }
        }
    }
    int wrong = 0;
    for (int row = 0; row < demRows; ++row) {
        for (int col = 0; col < demCols; ++col) {
            const bool border = row < 2 || row >= demRows - 2 || col < 2 || col >= demCols - 2;
            const int count = hits[static_cast<size_t>(row) * demCols + col];
            if (count != (border ? 0 : 1)) {
                if (++wrong < 10) ADD_FAILURE() << "DEM cell (" << row << ", " << col << ") found " << count << " times";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TileSources, SourceInTheOverlapBandIsFoundInTheNeighbourTile) {
    // DEM columns 1020 to 1023 are shared by tile columns 0 and 1. Column 1022 is on the margin of
    // tile 0 (its local column 1022 = width - 2) and in the inner area of tile 1 (local column 2).
    RasterMatrix dem = RasterMatrix::Zero(8, 1030);
    dem(3, 1022) = 1.0;
    dem(4, 1021) = 1.0;  // local 1021 of tile 0: inner
    stkTileSources left(nullptr, GT, 0);
    left.SetData(dem.block(0, 0, 8, 1024));
    left.ExtractSources();
    const std::vector<std::pair<int, int>> inLeft = {{4, 1021}};
    EXPECT_EQ(AreaCells(left), inLeft);

    stkTileSources right(nullptr, GT, 0);
    right.SetData(dem.block(0, 1020, 8, 10));
    right.ExtractSources();
    const std::vector<std::pair<int, int>> inRight = {{3, 2}};
    EXPECT_EQ(AreaCells(right), inRight);
}
