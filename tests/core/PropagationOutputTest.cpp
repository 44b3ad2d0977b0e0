// Aggregation of finished propagations into one matrix per tile and output type.

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/stkCellFlow.h"
#include "engine/stkPropagation.h"
#include "run/stkPropagationOutput.h"

using stktest::MemoryDem;

namespace {

// Propagations whose tile records all borrow one small flat tile; only their tile positions and
// stored cells matter here.
class Aggregation : public testing::Test {
  protected:
    struct Stored {
        int record, row, col;
        double proportion, energy;
    };

    Aggregation() : dem(1.0), tile(&dem) { tile.SetData(RasterMatrix::Zero(6, 6)); }

    // A propagation with a record of tile (x, y), and stored cells in it.
    stkPropagation* Add(int x, int y, const std::vector<Stored>& cells) {
        propagations.push_back(std::make_unique<stkPropagation>(nullptr));
        stkPropagation* propagation = propagations.back().get();
        propagation->AddTile(x, y, &tile, nullptr);
        Store(propagation, cells);
        return propagation;
    }
    void Store(stkPropagation* propagation, const std::vector<Stored>& cells) {
        for (const Stored& s : cells) {
            stkCellFlow* cell = new stkCellFlow(propagation, nullptr);
            cell->SetPosition(s.record, s.row, s.col);
            cell->proportion = s.proportion;
            cell->energy = s.energy;
            propagation->StoreCell(cell);
        }
    }
    std::vector<stkPropagation*> List() const {
        std::vector<stkPropagation*> list;
        for (const auto& p : propagations) list.push_back(p.get());
        return list;
    }

    MemoryDem dem;
    stkTileDem tile;
    std::vector<std::unique_ptr<stkPropagation>> propagations;
};

}  // namespace

// Two propagations reached cell (2, 3) of tile (0, 0): proportions 0.3 and 0.5, energies 0.5 and 2.
TEST_F(Aggregation, TwoPropagationsInOneCell) {
    Add(0, 0, {{0, 2, 3, 0.3, 0.5}});
    Add(0, 0, {{0, 2, 3, 0.5, 2.0}});
    struct Case {
        int type;
        double value;
    };
    const Case cases[] = {
        {SusceptibilityMax, 0.5}, {SusceptibilitySum, 0.3 + 0.5}, {ExtentMax, 1.0},
        {ExtentSum, 2.0},         {Velocity, 2.0},                  {Energy, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        stkPropagationOutput output(nullptr, c.type);
        ASSERT_TRUE(output.Aggregate(List(), {6}, {6}));
        ASSERT_EQ(output.GetTilesNb(), 1);
        EXPECT_EQ(output.GetTileX(0), 0);
        EXPECT_EQ(output.GetTileY(0), 0);
        RasterMatrix expected = RasterMatrix::Zero(6, 6);
        expected(2, 3) = c.value;
        EXPECT_TRUE(output.GetTileData(0) == expected) << output.GetTileData(0);
    }
}

// Tile columns 3 to 4 and tile rows 1 to 2 are spanned, but cells are stored in tile (3, 1) only.
TEST_F(Aggregation, OnlyTilesWithAValueAboveZeroAreKept) {
    stkPropagation* propagation = Add(3, 1, {{0, 1, 1, 0.4, 3.0}});
    propagation->LinkTile(0, stkTileSide::Down, 3, 2, &tile, nullptr);
    propagation->LinkTile(1, stkTileSide::Right, 4, 2, &tile, nullptr);
    ASSERT_EQ(propagation->GetMaxTileX(), 4);
    ASSERT_EQ(propagation->GetMaxTileY(), 2);
    // A cell that stopped with nothing left is no extent, no susceptibility and no energy.
    Add(4, 2, {{0, 3, 3, 0.0, 0.0}});
    for (int type = SusceptibilityMax; type <= Energy; ++type) {
        SCOPED_TRACE(type);
        stkPropagationOutput output(nullptr, type);
        ASSERT_TRUE(output.Aggregate(List(), {6, 6}, {6, 6}));
        ASSERT_EQ(output.GetTilesNb(), 1);
        EXPECT_EQ(output.GetTileX(0), 3);
        EXPECT_EQ(output.GetTileY(0), 1);
    }
}

TEST_F(Aggregation, TilesAreKeptColumnByColumnFromTheTopWithTheirSizes) {
    // Records (0, 0), (0, 1), (1, 1), (1, 0), each with one stored cell.
    stkPropagation* propagation = Add(0, 0, {});
    propagation->LinkTile(0, stkTileSide::Down, 0, 1, &tile, nullptr);
    propagation->LinkTile(1, stkTileSide::Right, 1, 1, &tile, nullptr);
    propagation->LinkTile(2, stkTileSide::Up, 1, 0, &tile, nullptr);
    ASSERT_EQ(propagation->GetTilesNb(), 4);
    Store(propagation, {{0, 1, 1, 1.0, 1.0}, {1, 1, 1, 1.0, 1.0}, {2, 1, 1, 1.0, 1.0}, {3, 1, 1, 1.0, 1.0}});

    stkPropagationOutput output(nullptr, ExtentMax);
    // Tile column widths 6 and 4, tile row heights 5 and 3.
    ASSERT_TRUE(output.Aggregate(List(), {5, 3}, {6, 4}));
    ASSERT_EQ(output.GetTilesNb(), 4);
    const int expected[4][4] = {{0, 0, 5, 6}, {0, 1, 3, 6}, {1, 0, 5, 4}, {1, 1, 3, 4}};  // x, y, rows, cols
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(output.GetTileX(i), expected[i][0]);
        EXPECT_EQ(output.GetTileY(i), expected[i][1]);
        EXPECT_EQ(output.GetTileData(i).rows(), expected[i][2]);
        EXPECT_EQ(output.GetTileData(i).cols(), expected[i][3]);
        EXPECT_EQ(output.GetTileData(i).sum(), 1.0);
    }
}

TEST_F(Aggregation, EmptyListAndUnknownTypes) {
    stkPropagationOutput empty(nullptr, SusceptibilityMax);
    EXPECT_TRUE(empty.Aggregate({}, {}, {}));
    EXPECT_EQ(empty.GetTilesNb(), 0);

    Add(0, 0, {{0, 2, 2, 1.0, 1.0}});
    for (int type : {-1, static_cast<int>(ExtentPolygons)}) {
        SCOPED_TRACE(type);
        stkPropagationOutput output(nullptr, type);
        EXPECT_FALSE(output.Aggregate(List(), {6}, {6}));
        EXPECT_EQ(output.GetTilesNb(), 0);
    }
}
