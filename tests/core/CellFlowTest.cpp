/*
 * Checks how a flow cell on a raster tile weighs its next step: the distances to its eight
 * neighbours, the height differences to them, and the slopes it remembers. Each test puts one grid
 * into a tile, hands the tile to a propagation and drives a cell through SetPosition and
 * RecordMove. The recorded moves feed GetDistances, which shortens some distances and sets the
 * flags read by IsZigzagCorrected, so it has to run before the flags are queried. The cell with
 * direction memory also needs SetMemoryLength and ResetMemory before its first move if slopes are
 * to be kept.
 */
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "engine/stkCellFlow.h"

using stktest::MemoryDem;

namespace {

// One propagation on one in-memory tile of cell size 10.
struct CellFixture {
    explicit CellFixture(const RasterMatrix& heights, double cellSize = 10.0)
        : dem(cellSize), tile(&dem), propagation(nullptr) {
        tile.SetData(heights);
        propagation.AddTile(0, 0, &tile, nullptr);
    }
    // The order of these members matters: the tile is constructed with the address of dem, and the
    // propagation is given the address of the tile. Members are destroyed in reverse, so neither
    // pointer outlives its target.
    MemoryDem dem;
    stkTileDem tile;
    stkPropagation propagation;
};

// Neighbour indices whose distance was shortened, with the size of the shortening in cells.
struct Correction {
    // Index into the 3 x 3 window counted row by row: 0 is up-left, 3 is left, 4 is the cell
    // itself and 8 is down-right.
    int k;
    double factor;
};

}  // namespace

TEST(CellFlow, NewCellHasNoPositionAndFullShare) {
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    stkCellFlow cell(&fixture.propagation, nullptr);
    EXPECT_EQ(cell.proportion, 1.0);
    EXPECT_EQ(cell.proportionCap, 1.0);
    EXPECT_EQ(cell.energy, 0.0);
    EXPECT_EQ(cell.tileIndex, -1);
    EXPECT_EQ(cell.row, -1);
    EXPECT_EQ(cell.col, -1);
    EXPECT_TRUE(cell.lastMove.IsNone());
    EXPECT_TRUE(cell.previousMove.IsNone());
    EXPECT_FALSE(cell.HasDirMemory());
}

TEST(CellFlow, ZigzagCorrectionsAreTheGivenDecimals) {
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    const stkPropagation& propagation = fixture.propagation;
    EXPECT_EQ(propagation.GetCellSize(), 10.0);
    EXPECT_EQ(propagation.GetCellDiagonal(), 10.0 * 1.4142135623730951);
    EXPECT_DOUBLE_EQ(propagation.GetZigzagCorrection31(), 2.51935902204715);
    EXPECT_DOUBLE_EQ(propagation.GetZigzagCorrection32(), 2.22875849282201);
    // Exactly the 15-digit factors, not the factors recomputed from square roots.
    EXPECT_EQ(propagation.GetZigzagCorrection31(), 10.0 * 0.251935902204715);
    EXPECT_EQ(propagation.GetZigzagCorrection32(), 10.0 * 0.222875849282201);
    // The factors are path length minus straight line, in cells. Two sides and a diagonal end 3
    // and 1 cells away: 2 + 1.41421 - 3.16228 = 0.25194. The recomputed double differs from the
    // 15-digit decimal in its last digits, so replacing the constant by the formula would change
    // results slightly.
    EXPECT_NE(propagation.GetZigzagCorrection31(), 10.0 * (2.0 + std::sqrt(2.0) - std::sqrt(10.0)));
    EXPECT_NE(propagation.GetZigzagCorrection32(), 10.0 * (1.0 + 2.0 * std::sqrt(2.0) - std::sqrt(13.0)));
}

TEST(CellFlow, MarginFollowsTheTileSize) {
    CellFixture fixture(RasterMatrix::Zero(8, 9));  // rows 2..5 and columns 2..6 are inner
    struct Case {
        int row;
        int col;
        bool margin;
    };
    // The margin is two cells wide on each side. With 9 columns, column 6 is the last inner one
    // and column 7 is already margin, which a test that mixed up rows and columns would miss on a
    // square tile.
    const Case cases[] = {{2, 2, false}, {5, 6, false}, {1, 4, true}, {6, 4, true},
                          {4, 0, true},  {4, 7, true},  {0, 0, true}, {3, 1, true}};
    stkCellFlow cell(&fixture.propagation, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.col);
        cell.SetPosition(0, c.row, c.col);
        EXPECT_EQ(cell.onTileMargin, c.margin);
        EXPECT_EQ(cell.row, c.row);
        EXPECT_EQ(cell.col, c.col);
    }
}

TEST(CellFlow, RecordMoveShiftsTheHistory) {
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    stkCellFlow cell(&fixture.propagation, nullptr);
    cell.RecordMove(1, -1);
    cell.RecordMove(0, 1);
    EXPECT_EQ(cell.lastMove, (stkMove{0, 1}));
    EXPECT_EQ(cell.previousMove, (stkMove{1, -1}));
    // Last column step, previous column step, last row step, previous row step.
    EXPECT_EQ(std::vector<int>(cell.moveHistory, cell.moveHistory + 4), (std::vector<int>{1, -1, 0, 1}));

    // The reset empties the four-number history that the distances are computed from, but leaves
    // lastMove and previousMove as they were.
    cell.ResetHistory();
    EXPECT_EQ(std::vector<int>(cell.moveHistory, cell.moveHistory + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(cell.lastMove, (stkMove{0, 1}));
    EXPECT_EQ(cell.previousMove, (stkMove{1, -1}));
}

TEST(CellFlow, ZigzagCorrectionTable) {
    struct Case {
        const char* name;
        std::vector<stkMove> moves;
        std::vector<Correction> corrections;
    };
    // A neighbour is corrected when the two recorded moves plus the step to it end 3 and 1, or 3
    // and 2, cells away. Up-left then left reaches (-1, -2); going left again gives (-1, -3) and
    // the larger factor, going up-left gives (-2, -3) and the smaller one.
    const Case cases[] = {
        {"no move", {}, {}},
        {"one move", {{0, -1}}, {}},
        {"two steps left", {{0, -1}, {0, -1}}, {{0, 0.251935902204715}, {6, 0.251935902204715}}},
        {"up-left then left", {{-1, -1}, {0, -1}}, {{3, 0.251935902204715}, {0, 0.222875849282201}}},
        {"two steps up-left", {{-1, -1}, {-1, -1}}, {{1, 0.222875849282201}, {3, 0.222875849282201}}},
        // Three diagonals ending 3 and 1 cells away are no zigzag.
        {"up-left then down-left", {{-1, -1}, {1, -1}}, {}},
        {"down then down-right", {{1, 0}, {1, 1}}, {{7, 0.251935902204715}, {8, 0.222875849282201}}},
    };
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    const double side = 10.0;
    const double diagonal = 10.0 * 1.4142135623730951;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cell for each case, so that no moves or flags carry over from the case before.
        stkCellFlow cell(&fixture.propagation, nullptr);
        for (const stkMove& move : c.moves) cell.RecordMove(move.dRow, move.dCol);
        const Neighbourhood distances = cell.GetDistances();
        for (int k = 0; k < 9; ++k) {
            double expected = k == 4 ? 0.0 : (k % 2 == 0 ? diagonal : side);
            int flag = 0;
            for (const Correction& correction : c.corrections) {
                if (correction.k == k) {
                    // After two steps left, neighbour 0 costs 14.1421 - 2.5194 = 11.6228. Added to
                    // the 20 already travelled this gives 31.6228, the straight distance to a cell
                    // 3 and 1 cells away.
                    expected -= side * correction.factor;
                    flag = 1;
                }
            }
            // The comparison is exact, so the expected value is built with the same products and
            // the same subtraction; rearranging the arithmetic could change the last bit.
            EXPECT_EQ(distances(k), expected) << "neighbour " << k;
            EXPECT_EQ(cell.IsZigzagCorrected(k), flag == 1) << "neighbour " << k;
        }
    }
}

TEST(CellFlow, AtMostTwoNeighboursAreCorrectedAfterAnyTwoSteps) {
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    for (int previous = 0; previous < 9; ++previous) {
        for (int last = 0; last < 9; ++last) {
            // Index 4 would be the move (0, 0), which is no step.
            if (previous == 4 || last == 4) continue;
            stkCellFlow cell(&fixture.propagation, nullptr);
            // Turns a window index into a move: 5 gives row step 5 / 3 - 1 = 0 and column step 5 %
            // 3 - 1 = 1, one step east.
            cell.RecordMove(previous / 3 - 1, previous % 3 - 1);
            cell.RecordMove(last / 3 - 1, last % 3 - 1);
            cell.GetDistances();
            int corrected = 0;
            for (int k = 0; k < 9; ++k) corrected += cell.IsZigzagCorrected(k);
            EXPECT_LE(corrected, 2) << "moves " << previous << " then " << last;
        }
    }
}

TEST(CellFlow, DistancesWithoutPreviousStepLeaveTheFlags) {
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    stkCellFlow cell(&fixture.propagation, nullptr);
    cell.RecordMove(0, -1);
    cell.RecordMove(0, -1);
    cell.GetDistances();
    ASSERT_TRUE(cell.IsZigzagCorrected(0));
    // After a reset and one move nothing is corrected, and the flags were cleared by the reset.
    cell.ResetHistory();
    // Only one step is in the history now, so a zigzag of three steps cannot be formed, although
    // previousMove still holds a step from before the reset.
    cell.RecordMove(0, -1);
    EXPECT_EQ(cell.GetDistances()(0), 10.0 * 1.4142135623730951);
    for (int k = 0; k < 9; ++k) EXPECT_FALSE(cell.IsZigzagCorrected(k)) << "neighbour " << k;
}

TEST(CellFlow, HeightDifferencesAndMissingHeights) {
    RasterMatrix heights = stktest::Rows({
        {0, 0, 0, 0, 0, 0},
        {0, 10, 11, 12, 0, 0},
        {0, 13, 14, 15, 0, 0},
        {0, 16, 17, std::nan(""), 0, 0},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0},
    });
    CellFixture fixture(heights);
    stkCellFlow cell(&fixture.propagation, nullptr);
    cell.SetPosition(0, 2, 2);
    // A single NaN in the window, here at the down-right neighbour, makes the load fail and leaves
    // all nine differences at zero rather than a partly filled window.
    EXPECT_FALSE(cell.LoadHeightDifferencesArray());
    EXPECT_TRUE((cell.GetHeightDifferences() == 0).all());

    heights(3, 3) = 18;
    fixture.tile.SetData(heights);
    // The same cell succeeds without being positioned again. Differences are neighbour minus
    // centre: 10 - 14 = -4 up-left and 18 - 14 = 4 down-right, so a negative value means lower
    // ground.
    EXPECT_TRUE(cell.LoadHeightDifferencesArray());
    EXPECT_TRUE((cell.GetHeightDifferences() == stktest::Window(-4, -3, -2, -1, 0, 1, 2, 3, 4)).all());
    EXPECT_TRUE((cell.GetHeightsArray() == stktest::Window(10, 11, 12, 13, 14, 15, 16, 17, 18)).all());
}

TEST(CellFlow, MarginCellHasNoSlope) {
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    stkCellFlow cell(&fixture.propagation, nullptr);
    cell.SetPosition(0, 1, 3);
    stktest::LogCapture log;
    EXPECT_FALSE(cell.LoadHeightDifferencesArray());
    EXPECT_TRUE(log.Has(wxLOG_Error, "Cannot process the slope as the cell is on a border.")) << log.Dump();
    // On the margin both height getters return zeros along with a warning, so a caller cannot tell
    // this from flat ground at height zero by the values alone.
    EXPECT_TRUE((cell.GetHeightsArray() == 0).all());
    EXPECT_TRUE((cell.GetHeightsLargeArray().array() == 0).all());
    EXPECT_EQ(log.Texts(wxLOG_Warning),
              std::vector<std::string>(2, "Cannot get surrounding heights as the cell is on a border."));
}

TEST(CellFlow, CopyKeepsEverything) {
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    stkCellFlowDirMemory cell(&fixture.propagation, nullptr);
    cell.SetMemoryLength(3);
    cell.ResetMemory();
    cell.SetPosition(0, 3, 4);
    cell.RecordMove(0, 1);
    cell.RecordMove(0, 1);
    cell.GetDistances();
    // From here the members get values that differ from those of a new cell, so a member left out
    // of the copy shows up.
    cell.proportion = 0.25;
    cell.proportionCap = 0.5;
    cell.energy = 7;
    cell.slopesX = {1, 2, 3};

    stkCellFlowDirMemory copy(cell);
    EXPECT_EQ(copy.tileIndex, 0);
    EXPECT_EQ(copy.row, 3);
    EXPECT_EQ(copy.col, 4);
    EXPECT_EQ(copy.proportion, 0.25);
    EXPECT_EQ(copy.proportionCap, 0.5);
    EXPECT_EQ(copy.energy, 7);
    EXPECT_EQ(copy.lastMove, cell.lastMove);
    EXPECT_EQ(std::vector<int>(copy.moveHistory, copy.moveHistory + 4),
              std::vector<int>(cell.moveHistory, cell.moveHistory + 4));
    // Guards the next check: if no flag were set, two zeros would compare equal and prove nothing.
    EXPECT_NE(cell.zigzagCorrected, 0);
    EXPECT_EQ(copy.zigzagCorrected, cell.zigzagCorrected);
    EXPECT_EQ(copy.memoryLength, 3);
    EXPECT_EQ(copy.memoryIndex, cell.memoryIndex);
    EXPECT_EQ(copy.slopesX, cell.slopesX);
    EXPECT_TRUE(copy.HasDirMemory());
}

TEST(CellFlowDirMemory, RingKeepsTheLastPositions) {
    // h = col^2 / 2 + 2 row: Horn's east component at column c is c, the south component 2.
    RasterMatrix heights(10, 12);
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 12; ++col) heights(row, col) = col * col / 2.0 + 2.0 * row;
    }
    CellFixture fixture(heights);
    stkCellFlowDirMemory cell(&fixture.propagation, nullptr);
    cell.SetMemoryLength(3);
    cell.ResetMemory();
    // An empty ring has no mean: the result is NaN, not zero, which would read as flat ground.
    EXPECT_TRUE(std::isnan(cell.GetMeanSlopeX()));
    EXPECT_TRUE(std::isnan(cell.GetMeanSlopeY()));
    EXPECT_EQ(cell.GetMemoryCount(), 0);

    cell.SetPosition(0, 4, 2);
    for (int step = 0; step < 4; ++step) {
        // The position is set before the move is recorded because RecordMove stores the slope of
        // the cell's current position. The start at column 2 is therefore not in the ring.
        cell.SetPosition(0, 4, cell.col + 1);
        cell.RecordMove(0, 1);
    }
    // Columns 3, 4, 5, 6 recorded in a ring of three: the 3 was overwritten by the 6.
    EXPECT_TRUE(cell.memoryFull);
    // The index names the slot to be written next. The fourth move wrapped to slot 0 and left it
    // at 1, where the oldest value, 4, is stored. The mean is (6 + 4 + 5) / 3 = 5.
    EXPECT_EQ(cell.memoryIndex, 1);
    EXPECT_EQ(cell.slopesX, (std::vector<double>{6, 4, 5}));
    EXPECT_EQ(cell.GetMemoryCount(), 3);
    EXPECT_EQ(cell.GetMeanSlopeX(), 5.0);
    EXPECT_EQ(cell.GetMeanSlopeY(), 2.0);
    EXPECT_EQ(cell.lastMove, (stkMove{0, 1}));
    EXPECT_EQ(cell.previousMove, (stkMove{0, 1}));
}

TEST(CellFlowDirMemory, SlopeOfAPlaneRisingEastwards) {
    RasterMatrix heights(8, 8);
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) heights(row, col) = 100.0 + col;
    }
    CellFixture fixture(heights);
    stkCellFlowDirMemory cell(&fixture.propagation, nullptr);
    cell.SetMemoryLength(4);
    cell.ResetMemory();
    cell.SetPosition(0, 3, 3);
    cell.RecordMove(1, 0);
    // The slope is in height per cell, not per unit of distance: one unit per column gives 1.0
    // although the cells are 10 wide.
    EXPECT_EQ(cell.slopesX[0], 1.0);
    EXPECT_EQ(cell.slopesY[0], 0.0);
    EXPECT_FALSE(cell.memoryFull);
    EXPECT_EQ(cell.GetMemoryCount(), 1);
    // The mean is taken over the one recorded slope, not over the ring's four slots, which would
    // give 0.25.
    EXPECT_EQ(cell.GetMeanSlopeX(), 1.0);
}

TEST(CellFlowDirMemory, CellWithoutMemoryLengthRecordsNoSlope) {
    // Rings that were never sized: the move is recorded, no slope is written past their end.
    CellFixture fixture(RasterMatrix::Zero(8, 8));
    stkCellFlowDirMemory cell(&fixture.propagation, nullptr);
    cell.SetPosition(0, 3, 3);
    cell.RecordMove(0, 1);
    EXPECT_EQ(cell.lastMove, (stkMove{0, 1}));
    EXPECT_EQ(cell.GetMemoryCount(), 0);
    EXPECT_TRUE(cell.slopesX.empty());
}
