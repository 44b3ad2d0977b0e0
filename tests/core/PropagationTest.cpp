#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "engine/stkListCells.h"
#include "engine/stkPropagation.h"

using stktest::MemoryDem;
using stktest::MemoryTileGrid;

namespace {

// A DEM of 1030 x 1030 cells whose height tells the DEM position: 10000 * row + col. Its tile grid
// has two tile columns and two tile rows: (0, 0) is 1024 x 1024, the others 10 cells wide or high.
const RasterMatrix& PositionDem() {
    static const RasterMatrix dem = [] {
        RasterMatrix heights(1030, 1030);
        for (int row = 0; row < 1030; ++row) {
            for (int col = 0; col < 1030; ++col) heights(row, col) = 10000.0 * row + col;
        }
        return heights;
    }();
    return dem;
}

struct GridFixture {
    GridFixture() : grid(PositionDem(), 5.0) {}
    // A propagation starting in tile (i, j).
    std::unique_ptr<stkPropagation> Start(int i, int j) {
        std::unique_ptr<stkPropagation> propagation(new stkPropagation(&grid));
        propagation->AddTile(i, j, grid.Tile(i, j), nullptr);
        return propagation;
    }
    static stkCellFlow* Cell(stkPropagation* propagation, int tileIndex, int row, int col) {
        stkCellFlow* cell = new stkCellFlow(propagation, nullptr);
        cell->SetPosition(tileIndex, row, col);
        return cell;
    }
    static double Height(stkPropagation* propagation, const stkCellFlow& cell) {
        return propagation->GetDemTile(cell.tileIndex)->GetValue(cell.row, cell.col);
    }
    MemoryTileGrid grid;
};

std::string Loads(const MemoryTileGrid& grid) {
    std::string text;
    const char letters[] = {'U', 'D', 'L', 'R'};  // by stkTileSide
    for (const MemoryTileGrid::Load& load : grid.loads) {
        text += std::string(1, letters[static_cast<int>(load.side)]) + std::to_string(load.tileIndex) + " ";
    }
    return text;
}

// A cell on the margin of its tile, moved into the neighbour tile(s) that hold its DEM cell.
struct CrossingCase {
    const char* name;
    int i, j, row, col;  // start: source tile and local position
    int toI, toJ, toRow, toCol;
    const char* loads;
};

// Moves the cell of the case, and then a second one from the same place, which loads nothing: the
// links are kept. staysOnMargin: a side of the cell is the grid's edge.
void ExpectCrossing(const CrossingCase& c, bool staysOnMargin) {
    SCOPED_TRACE(c.name);
    GridFixture fixture;
    std::unique_ptr<stkPropagation> propagation = fixture.Start(c.i, c.j);
    std::unique_ptr<stkCellFlow> cell(GridFixture::Cell(propagation.get(), 0, c.row, c.col));
    ASSERT_TRUE(cell->onTileMargin);
    const double before = GridFixture::Height(propagation.get(), *cell);

    EXPECT_EQ(propagation->MoveToNeighbourTile(cell.get()), !staysOnMargin);
    EXPECT_EQ(propagation->GetTilesNb(), 2);
    EXPECT_EQ(cell->tileIndex, 1);
    EXPECT_EQ(propagation->GetTileX(1), c.toI);
    EXPECT_EQ(propagation->GetTileY(1), c.toJ);
    EXPECT_EQ(cell->row, c.toRow);
    EXPECT_EQ(cell->col, c.toCol);
    EXPECT_EQ(cell->onTileMargin, staysOnMargin);
    // The same DEM cell, seen from the other tile.
    EXPECT_EQ(GridFixture::Height(propagation.get(), *cell), before);
    EXPECT_EQ(Loads(fixture.grid), c.loads);

    const size_t loads = fixture.grid.loads.size();
    std::unique_ptr<stkCellFlow> next(GridFixture::Cell(propagation.get(), 0, c.row, c.col));
    EXPECT_EQ(propagation->MoveToNeighbourTile(next.get()), !staysOnMargin);
    EXPECT_EQ(next->tileIndex, 1);
    EXPECT_EQ(fixture.grid.loads.size(), loads);
    EXPECT_EQ(propagation->GetTilesNb(), 2);
}

}  // namespace

TEST(Propagation, CellCrossesATileEdge) {
    const CrossingCase cases[] = {
        {"up", 0, 1, 1, 500, 0, 0, 1021, 500, "U0 "},
        {"down", 0, 0, 1022, 500, 0, 1, 2, 500, "D0 "},
        {"left", 1, 0, 300, 1, 0, 0, 300, 1021, "L0 "},
        {"right", 0, 0, 300, 1022, 1, 0, 300, 2, "R0 "},
        {"down into the narrow corner tile", 1, 0, 1022, 4, 1, 1, 2, 4, "D0 "},
    };
    for (const CrossingCase& c : cases) ExpectCrossing(c, false);
}

// A cell on the DEM's top rows just right of a tile column border stands in the inner area of the
// tile to its left. Stopped by the grid's top edge, it used to stay in its own tile's margin, so
// that the same DEM cell could be stored in two tiles and counted twice. Each axis is crossed on
// its own: the grid's edge stops the cell on one axis only.
TEST(Propagation, CellStoppedByTheGridsEdgeStillCrossesTheOtherBorder) {
    const CrossingCase cases[] = {
        {"top edge, border to the left", 1, 0, 1, 1, 0, 0, 1, 1021, "U0 L0 "},
        {"bottom edge, border to the left", 1, 1, 8, 1, 0, 1, 8, 1021, "D0 L0 "},
        {"left edge, border above", 0, 1, 1, 1, 0, 0, 1021, 1, "U0 L1 "},
        {"right edge, border below", 1, 0, 1022, 8, 1, 1, 2, 8, "D0 R1 "},
    };
    for (const CrossingCase& c : cases) ExpectCrossing(c, true);
}

TEST(Propagation, LinksAreMadeOnBothSides) {
    GridFixture fixture;
    std::unique_ptr<stkPropagation> propagation = fixture.Start(0, 1);
    std::unique_ptr<stkCellFlow> cell(GridFixture::Cell(propagation.get(), 0, 1, 500));
    ASSERT_TRUE(propagation->MoveToNeighbourTile(cell.get()));
    const stkPropagationTile& source = propagation->GetTile(0);
    EXPECT_EQ(source.Link(stkTileSide::Up), 1);
    EXPECT_EQ(source.Link(stkTileSide::Down), stkPropagationTile::kLinkUnknown);
    EXPECT_EQ(source.Link(stkTileSide::Left), stkPropagationTile::kLinkUnknown);
    EXPECT_EQ(source.Link(stkTileSide::Right), stkPropagationTile::kLinkUnknown);
    const stkPropagationTile& above = propagation->GetTile(1);
    EXPECT_EQ(above.Link(stkTileSide::Down), 0);
    EXPECT_EQ(above.Link(stkTileSide::Up), stkPropagationTile::kLinkUnknown);
    EXPECT_EQ(above.dem, fixture.grid.Tile(0, 0));
}

TEST(Propagation, CellCrossesATileCorner) {
    GridFixture fixture;
    std::unique_ptr<stkPropagation> propagation = fixture.Start(1, 1);
    std::unique_ptr<stkCellFlow> cell(GridFixture::Cell(propagation.get(), 0, 1, 1));
    const double before = GridFixture::Height(propagation.get(), *cell);

    // Up into tile (1, 0), then left into tile (0, 0).
    ASSERT_TRUE(propagation->MoveToNeighbourTile(cell.get()));
    EXPECT_EQ(Loads(fixture.grid), "U0 L1 ");
    ASSERT_EQ(propagation->GetTilesNb(), 3);
    EXPECT_EQ(propagation->GetTileX(1), 1);
    EXPECT_EQ(propagation->GetTileY(1), 0);
    EXPECT_EQ(propagation->GetTileX(2), 0);
    EXPECT_EQ(propagation->GetTileY(2), 0);
    EXPECT_EQ(cell->tileIndex, 2);
    EXPECT_EQ(cell->row, 1021);
    EXPECT_EQ(cell->col, 1021);
    EXPECT_EQ(GridFixture::Height(propagation.get(), *cell), before);
    EXPECT_EQ(before, 10000.0 * 1021 + 1021);

    EXPECT_EQ(propagation->GetTile(0).Link(stkTileSide::Up), 1);
    EXPECT_EQ(propagation->GetTile(1).Link(stkTileSide::Down), 0);
    EXPECT_EQ(propagation->GetTile(1).Link(stkTileSide::Left), 2);
    EXPECT_EQ(propagation->GetTile(2).Link(stkTileSide::Right), 1);
    // The diagonal tile is not linked to the source tile directly.
    EXPECT_EQ(propagation->GetTile(0).Link(stkTileSide::Left), stkPropagationTile::kLinkUnknown);

    // The same corner again: no load, no new record.
    std::unique_ptr<stkCellFlow> next(GridFixture::Cell(propagation.get(), 0, 1, 1));
    ASSERT_TRUE(propagation->MoveToNeighbourTile(next.get()));
    EXPECT_EQ(next->tileIndex, 2);
    EXPECT_EQ(propagation->GetTilesNb(), 3);
    EXPECT_EQ(fixture.grid.loads.size(), 2u);

    // Entering tile (0, 0) from below, through tile (0, 1), reuses its record.
    std::unique_ptr<stkCellFlow> around(GridFixture::Cell(propagation.get(), 0, 5, 1));
    ASSERT_TRUE(propagation->MoveToNeighbourTile(around.get()));
    ASSERT_EQ(propagation->GetTilesNb(), 4);
    EXPECT_EQ(propagation->GetTileX(3), 0);
    EXPECT_EQ(propagation->GetTileY(3), 1);
    std::unique_ptr<stkCellFlow> up(GridFixture::Cell(propagation.get(), 3, 1, 600));
    ASSERT_TRUE(propagation->MoveToNeighbourTile(up.get()));
    EXPECT_EQ(up->tileIndex, 2);
    EXPECT_EQ(propagation->GetTilesNb(), 4);
    EXPECT_EQ(propagation->GetTile(3).Link(stkTileSide::Up), 2);
    EXPECT_EQ(propagation->GetTile(2).Link(stkTileSide::Down), 3);
    EXPECT_EQ(GridFixture::Height(propagation.get(), *up), 10000.0 * 1021 + 600);
}

namespace {

// A propagation from tile (1, 1) holding the records of the three tiles above and to its left:
// 0 is tile (1, 1), 1 tile (1, 0), 2 tile (0, 1) and 3 tile (0, 0), across the corner.
struct CornerFixture : GridFixture {
    CornerFixture() : propagation(Start(1, 1)) {
        propagation->LinkTile(0, stkTileSide::Up, 1, 0, grid.Tile(1, 0), nullptr);
        propagation->LinkTile(0, stkTileSide::Left, 0, 1, grid.Tile(0, 1), nullptr);
        propagation->LinkTile(1, stkTileSide::Left, 0, 0, grid.Tile(0, 0), nullptr);
    }
    // A cell queued at (row, col) of a record, arrived there by the move (dRow, dCol).
    stkCellFlow* Queued(int tileIndex, int row, int col, int dRow, int dCol) {
        stkCellFlow* cell = Cell(propagation.get(), tileIndex, row, col);
        cell->RecordMove(dRow, dCol);
        propagation->GetQueue()->Push(cell);
        return cell;
    }
    std::unique_ptr<stkPropagation> propagation;
};

}  // namespace

// A position on a record's margin is the same DEM cell as a position of the inner area of a
// neighbour: the lookups of queued cells go there, through the records the propagation holds,
// without loading any tile.
TEST(Propagation, PositionOnTheMarginIsLookedUpInTheRecordWhoseInnerAreaHoldsIt) {
    struct Case {
        const char* name;
        int tileIndex, row, col;
        int toI, toJ, toRow, toCol;
    };
    const Case cases[] = {
        {"above", 0, 1, 5, 1, 0, 1021, 5},
        {"to the left", 0, 5, 1, 0, 1, 5, 1021},
        {"across the corner", 0, 1, 1, 0, 0, 1021, 1021},
        {"across the corner, downwards", 3, 1022, 1023, 1, 1, 2, 3},
        {"below", 1, 1022, 5, 1, 1, 2, 5},
        {"inner area", 0, 5, 5, 1, 1, 5, 5},
        {"bottom edge of the grid", 0, 8, 5, 1, 1, 8, 5},
        {"top edge of the grid", 3, 1, 500, 0, 0, 1, 500},
        {"above, the right edge of the grid", 0, 1, 8, 1, 0, 1021, 8},
    };
    CornerFixture fixture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int tileIndex = c.tileIndex, row = c.row, col = c.col;
        fixture.propagation->LocatePosition(tileIndex, row, col);
        EXPECT_EQ(fixture.propagation->GetTileX(tileIndex), c.toI);
        EXPECT_EQ(fixture.propagation->GetTileY(tileIndex), c.toJ);
        EXPECT_EQ(row, c.toRow);
        EXPECT_EQ(col, c.toCol);
    }
    EXPECT_EQ(fixture.propagation->GetTilesNb(), 4);
    EXPECT_TRUE(fixture.grid.loads.empty());

    // A neighbour tile the propagation never reached holds none of its cells: nothing to look up there.
    std::unique_ptr<stkPropagation> alone = fixture.Start(0, 0);
    int tileIndex = 0, row = 1022, col = 500;
    alone->LocatePosition(tileIndex, row, col);
    EXPECT_EQ(tileIndex, 0);
    EXPECT_EQ(row, 1022);
    EXPECT_EQ(col, 500);
    EXPECT_EQ(alone->GetTilesNb(), 1);
}

// A cell at the corner of its tile's inner area, DEM cell (1022, 1022): its window covers four
// tiles. The queued cells on it are found in all four, in queue order, and a share merges into
// the cell queued across the border.
TEST(Propagation, WindowAtTheEdgeOfTheInnerAreaFindsTheQueuedCellsOfTheNeighbourRecords) {
    CornerFixture fixture;
    fixture.Queued(3, 1020, 1021, 1, 0);  // DEM (1020, 1021): out of the window
    stkCellFlow* upLeft = fixture.Queued(3, 1021, 1021, -1, -1);
    stkCellFlow* below = fixture.Queued(0, 3, 2, 1, 0);
    stkCellFlow* up = fixture.Queued(1, 1021, 2, 1, 0);
    stkCellFlow* left = fixture.Queued(2, 2, 1021, 0, -1);
    fixture.Queued(0, 4, 4, 1, 1);
    std::unique_ptr<stkCellFlow> cell(GridFixture::Cell(fixture.propagation.get(), 0, 2, 2));

    std::vector<stkCellFlow*> neighbours;
    fixture.propagation->CollectQueuedNeighbours(cell.get(), neighbours);
    EXPECT_EQ(neighbours, (std::vector<stkCellFlow*>{upLeft, below, up, left}));

    EXPECT_EQ(fixture.propagation->FindMergeTarget(cell.get(), -1, -1), upLeft);
    EXPECT_EQ(fixture.propagation->FindMergeTarget(cell.get(), 0, -1), left);
    EXPECT_EQ(fixture.propagation->FindMergeTarget(cell.get(), 1, 0), below);
    // Arrived by another move: no merge.
    EXPECT_EQ(fixture.propagation->FindMergeTarget(cell.get(), -1, 0), nullptr);
}

TEST(Propagation, EdgeOfTheGridStoresTheCellOnTheMargin) {
    GridFixture fixture;
    std::unique_ptr<stkPropagation> propagation = fixture.Start(0, 0);
    stkCellFlow* first = GridFixture::Cell(propagation.get(), 0, 1, 400);
    stkCellFlow* second = GridFixture::Cell(propagation.get(), 0, 1, 401);
    first->proportion = 0.5;
    propagation->GetQueue()->Push(first);
    propagation->GetQueue()->Push(second);

    propagation->Propagate();
    EXPECT_FALSE(propagation->GetQueue()->HasCells());
    // Looked up once; the second cell finds the side closed.
    EXPECT_EQ(Loads(fixture.grid), "U0 ");
    EXPECT_EQ(propagation->GetTile(0).Link(stkTileSide::Up), stkPropagationTile::kLinkNone);
    ASSERT_EQ(propagation->GetTile(0).cells.size(), 2u);
    EXPECT_EQ(propagation->GetTile(0).positions[0], PackCellPosition(1, 400));
    EXPECT_EQ(propagation->GetTile(0).positions[1], PackCellPosition(1, 401));
    EXPECT_EQ(propagation->GetTile(0).cells[0].proportion, 0.5);
}

TEST(Propagation, UnloadableTileClosesTheSide) {
    GridFixture fixture;
    fixture.grid.failing.insert(std::make_pair(1, 0));
    std::unique_ptr<stkPropagation> propagation = fixture.Start(0, 0);
    std::unique_ptr<stkCellFlow> cell(GridFixture::Cell(propagation.get(), 0, 300, 1022));
    EXPECT_FALSE(propagation->MoveToNeighbourTile(cell.get()));
    EXPECT_EQ(cell->tileIndex, 0);
    EXPECT_EQ(cell->col, 1022);
    EXPECT_EQ(propagation->GetTile(0).Link(stkTileSide::Right), stkPropagationTile::kLinkNone);
    EXPECT_FALSE(propagation->MoveToNeighbourTile(cell.get()));
    EXPECT_EQ(fixture.grid.loads.size(), 1u);
    EXPECT_EQ(propagation->GetTilesNb(), 1);
}

namespace {
struct SingleTile {
    SingleTile() : dem(10.0), tile(&dem), propagation(nullptr) {
        tile.SetData(RasterMatrix::Zero(8, 8));
        propagation.AddTile(0, 0, &tile, nullptr);
    }
    stkCellFlow* Cell(int row, int col, double proportion, double energy, double cap = 1.0) {
        stkCellFlow* cell = new stkCellFlow(&propagation, nullptr);
        cell->SetPosition(0, row, col);
        cell->proportion = proportion;
        cell->proportionCap = cap;
        cell->energy = energy;
        return cell;
    }
    MemoryDem dem;
    stkTileDem tile;
    stkPropagation propagation;
};
}  // namespace

TEST(Propagation, StoreCellMergesCellsAtTheSamePosition) {
    struct Case {
        double storedProportion, storedCap, storedEnergy;
        double incomingProportion, incomingCap, incomingEnergy;
        double proportion, energy;
    };
    const Case cases[] = {
        {0.3, 1.0, 2.0, 0.5, 1.0, 5.0, 0.8, 5.0},
        {0.7, 1.0, 6.0, 0.6, 1.0, 1.0, 1.0, 6.0},  // capped
        {0.7, 0.9, 1.0, 0.6, 5.0, 1.0, 0.9, 1.0},  // the stored cell's cap counts
    };
    for (const Case& c : cases) {
        SingleTile fixture;
        fixture.propagation.StoreCell(fixture.Cell(3, 4, c.storedProportion, c.storedEnergy, c.storedCap));
        fixture.propagation.StoreCell(fixture.Cell(3, 5, 0.1, 0.0));
        fixture.propagation.StoreCell(fixture.Cell(3, 4, c.incomingProportion, c.incomingEnergy, c.incomingCap));
        const stkPropagationTile& tile = fixture.propagation.GetTile(0);
        ASSERT_EQ(tile.cells.size(), 2u);
        EXPECT_DOUBLE_EQ(tile.cells[0].proportion, c.proportion);
        EXPECT_EQ(tile.cells[0].energy, c.energy);
        EXPECT_EQ(tile.cells[1].proportion, 0.1);
    }
}

// Once the queue is empty the propagation drops its position lookup; a cell stored after that
// still merges into the cell stored at its position rather than being stored a second time.
TEST(Propagation, CellStoredAfterThePropagationEndedMergesIntoTheStoredCell) {
    SingleTile fixture;
    fixture.propagation.StoreCell(fixture.Cell(3, 4, 0.25, 2.0));
    fixture.propagation.StoreCell(fixture.Cell(5, 6, 0.5, 1.0));
    // Made while the propagation still holds its tiles, which it gives back when it ends.
    std::unique_ptr<stkCellFlow> later[] = {std::unique_ptr<stkCellFlow>(fixture.Cell(5, 6, 0.125, 3.0)),
                                            std::unique_ptr<stkCellFlow>(fixture.Cell(3, 4, 0.25, 1.0)),
                                            std::unique_ptr<stkCellFlow>(fixture.Cell(2, 2, 0.0625, 0.0))};
    fixture.propagation.Propagate();
    for (std::unique_ptr<stkCellFlow>& cell : later) fixture.propagation.StoreCell(cell.release());
    const stkPropagationTile& tile = fixture.propagation.GetTile(0);
    ASSERT_EQ(tile.cells.size(), 3u);
    EXPECT_EQ(tile.cells[0].proportion, 0.5);
    EXPECT_EQ(tile.cells[0].energy, 2.0);
    EXPECT_EQ(tile.cells[1].proportion, 0.625);
    EXPECT_EQ(tile.cells[1].energy, 3.0);
    EXPECT_EQ(tile.cells[2].proportion, 0.0625);
    EXPECT_EQ(tile.positions[2], PackCellPosition(2, 2));
}

TEST(Propagation, ExcessAboveItsThresholdGoesToTheQueuedCells) {
    SingleTile fixture;
    fixture.propagation.AddExcess(0.0001);
    EXPECT_FALSE(fixture.propagation.HasExcess());

    fixture.propagation.AddExcess(0.00001);
    EXPECT_TRUE(fixture.propagation.HasExcess());
    stkCellFlow* a = fixture.Cell(3, 3, 0.2, 0.0);
    stkCellFlow* b = fixture.Cell(3, 4, 0.99999, 0.0);
    fixture.propagation.GetQueue()->Push(a);
    fixture.propagation.GetQueue()->Push(b);
    fixture.propagation.RedistributeExcess();
    EXPECT_EQ(fixture.propagation.GetExcess(), 0.0);
    EXPECT_DOUBLE_EQ(a->proportion, 0.2 + 0.00011 / 2);
    EXPECT_EQ(b->proportion, 1.0);  // capped

    // With no queued cell the excess is dropped.
    SingleTile empty;
    empty.propagation.AddExcess(0.5);
    empty.propagation.RedistributeExcess();
    EXPECT_EQ(empty.propagation.GetExcess(), 0.0);
}

TEST(Propagation, StopBeforePropagateProcessesNothing) {
    SingleTile fixture;
    fixture.propagation.GetQueue()->Push(fixture.Cell(1, 3, 1.0, 0.0));
    fixture.propagation.GetQueue()->Push(fixture.Cell(3, 3, 1.0, 0.0));
    fixture.propagation.Stop();
    fixture.propagation.Propagate();
    EXPECT_EQ(fixture.propagation.GetQueue()->GetCount(), 2);
    EXPECT_TRUE(fixture.propagation.GetTile(0).cells.empty());
    // The queued cells go with the propagation.
}

TEST(Propagation, TileSpan) {
    stkPropagation none(nullptr);
    EXPECT_EQ(none.GetMinTileX(), 0);
    EXPECT_EQ(none.GetMaxTileY(), 0);

    GridFixture fixture;
    std::unique_ptr<stkPropagation> propagation = fixture.Start(1, 1);
    std::unique_ptr<stkCellFlow> cell(GridFixture::Cell(propagation.get(), 0, 1, 1));
    ASSERT_TRUE(propagation->MoveToNeighbourTile(cell.get()));
    EXPECT_EQ(propagation->GetMinTileX(), 0);
    EXPECT_EQ(propagation->GetMaxTileX(), 1);
    EXPECT_EQ(propagation->GetMinTileY(), 0);
    EXPECT_EQ(propagation->GetMaxTileY(), 1);
    EXPECT_EQ(propagation->GetDemDataset(), fixture.grid.Dem());
}

// The weights of a position are worked out at its first visit and kept: a later visit of the same
// position of the same record gets them without working them out again; another position, or the
// same position of another record, gets its own.
TEST(Propagation, PositionWeightsAreWorkedOutOncePerPosition) {
    GridFixture fixture;
    std::unique_ptr<stkPropagation> propagation = fixture.Start(0, 0);
    propagation->LinkTile(0, stkTileSide::Right, 1, 0, fixture.grid.Tile(1, 0), nullptr);
    int calls = 0;
    auto weigh = [&calls](double value) {
        return [&calls, value]() {
            ++calls;
            return Neighbourhood::Constant(value);
        };
    };
    struct Visit {
        int tileIndex, row, col;
        double offered;   // what the weighing would give
        double expected;  // what the propagation gives
        int callsAfter;
    };
    const Visit visits[] = {
        {0, 10, 20, 1.0, 1.0, 1}, {0, 10, 20, 2.0, 1.0, 1}, {0, 10, 21, 3.0, 3.0, 2},
        {1, 10, 20, 4.0, 4.0, 3}, {0, 10, 21, 5.0, 3.0, 3}, {1, 10, 20, 6.0, 4.0, 3},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(testing::Message() << visit.tileIndex << " " << visit.row << " " << visit.col);
        const Neighbourhood weights =
            propagation->PositionWeights(visit.tileIndex, visit.row, visit.col, weigh(visit.offered));
        EXPECT_EQ(weights(0), visit.expected);
        EXPECT_EQ(weights(8), visit.expected);
        EXPECT_EQ(calls, visit.callsAfter);
    }
}
