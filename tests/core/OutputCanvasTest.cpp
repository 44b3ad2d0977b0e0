// The outputs held in memory while a run adds its propagations, and their spill beyond the memory
// bound.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "params/stkOutputTypes.h"
#include "engine/stkCellFlow.h"
#include "engine/stkPropagation.h"
#include "run/stkOutputCanvas.h"

namespace {

const int kBlock = stkOutputCanvas::kBlockSize;

// A spill in memory: the blocks written, by their top-left DEM cell.
struct MemorySpill {
    std::map<std::pair<int, int>, RasterMatrix> blocks;
    int writes = 0;
    int reads = 0;

    stkOutputCanvas::SaveBlock Save() {
        return [this](int row, int col, const RasterMatrix& cells) {
            blocks[{row, col}] = cells;
            ++writes;
            return true;
        };
    }
    stkOutputCanvas::LoadBlock Load() {
        return [this](int row, int col, int rows, int cols, RasterMatrix& cells) {
            ++reads;
            auto found = blocks.find({row, col});
            cells = found != blocks.end() ? found->second : RasterMatrix::Zero(rows, cols);
            return true;
        };
    }
    double At(int row, int col) const {
        auto found = blocks.find({row / kBlock * kBlock, col / kBlock * kBlock});
        return found == blocks.end() ? 0.0 : found->second(row % kBlock, col % kBlock);
    }
};

// The value of a DEM cell as the final file takes it: from the block the canvas holds, else from the
// spill when the block went there, else 0.
double FinalCell(const stkOutputCanvas& canvas, const MemorySpill& spill, int row, int col) {
    const int bx = col / kBlock, by = row / kBlock;
    const void* block = canvas.GetBlock(bx, by);
    if (!block) return canvas.IsInSpill(bx, by) ? spill.At(row, col) : 0.0;
    const size_t k = static_cast<size_t>(row % kBlock) * kBlock + col % kBlock;
    switch (canvas.GetCellType()) {
        case RasterByte: return static_cast<const uint8_t*>(block)[k];
        case RasterUInt32: return static_cast<const uint32_t*>(block)[k];
        case RasterFloat32: return static_cast<const float*>(block)[k];
        default: return static_cast<const double*>(block)[k];
    }
}

class OutputCanvas : public testing::Test, protected stktest::StoredPropagations {};

}  // namespace

// Local column 2 of tile column 1 is DEM column 1022 (tiles step by 1020 cells): block column 3,
// column 254 in it; the same DEM cell reached from two tiles' records is one cell of the output.
TEST_F(OutputCanvas, TileCellsLandOnTheirDemCell) {
    MemorySpill spill;
    stkOutputCanvas canvas(ExtentSum, 1100, 1100, 1 << 30, spill.Save(), spill.Load());
    ASSERT_TRUE(canvas.Add(Stored(1, 0, 3, 2, 0.5)));
    ASSERT_TRUE(canvas.Add(Stored(0, 0, 3, 1022, 0.5)));
    ASSERT_TRUE(canvas.Add(Stored(0, 0, 3, 1022, 0.0)));  // reached nothing: not counted
    EXPECT_EQ(canvas.GetBlocksNbX(), 5);
    EXPECT_NE(canvas.GetBlock(3, 0), nullptr);
    EXPECT_EQ(canvas.GetBlock(0, 0), nullptr);
    EXPECT_EQ(static_cast<const uint32_t*>(canvas.GetBlock(3, 0))[3 * kBlock + 254], 2u);
    EXPECT_EQ(FinalCell(canvas, spill, 3, 1022), 2.0);
    EXPECT_EQ(spill.writes, 0);
    EXPECT_FALSE(canvas.IsInSpill(3, 0));
}

// The block at the DEM's right edge goes to the spill clipped to it: 1100 - 1024 columns.
TEST_F(OutputCanvas, SpilledBlockIsClippedToTheDem) {
    MemorySpill spill;
    stkOutputCanvas canvas(ExtentSum, 1100, 1100, static_cast<size_t>(kBlock) * kBlock * 4, spill.Save(), spill.Load());
    ASSERT_TRUE(canvas.Add(Stored(1, 0, 3, 40, 1.0)));  // DEM column 1060
    ASSERT_TRUE(canvas.Add(Stored(0, 0, 3, 2, 1.0)));   // another block: the first goes to the spill
    ASSERT_EQ(spill.blocks.size(), 1u);
    EXPECT_EQ(spill.blocks.at({0, 1024}).cols(), 76);
    EXPECT_EQ(spill.blocks.at({0, 1024}).rows(), kBlock);
    EXPECT_TRUE(canvas.IsInSpill(4, 0));
    EXPECT_EQ(canvas.GetBlock(4, 0), nullptr);
    EXPECT_EQ(FinalCell(canvas, spill, 3, 1060), 1.0);
    EXPECT_EQ(FinalCell(canvas, spill, 3, 2), 1.0);
}

// With room for one block, propagations that take turns between two blocks spill and read back a
// block at every turn; every cell still adds its shares one by one in the order of the
// propagations: 0.1, then 0.2, then 0.3, as summed here.
TEST_F(OutputCanvas, SpilledBlocksComeBackWithTheirSums) {
    const size_t oneBlock = static_cast<size_t>(kBlock) * kBlock * sizeof(double);
    MemorySpill spill;
    stkOutputCanvas canvas(SusceptibilitySum, 600, 600, oneBlock, spill.Save(), spill.Load());
    const double shares[] = {0.1, 0.2, 0.3};
    for (double share : shares) {
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 10, 10, share)));
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 300, 300, share * 2)));
    }
    EXPECT_GE(spill.writes, 4);
    EXPECT_GE(spill.reads, 4);
    // The last block reached is held, the other one is in the spill.
    EXPECT_TRUE(canvas.IsInSpill(0, 0));
    EXPECT_EQ(canvas.GetBlock(0, 0), nullptr);
    EXPECT_NE(canvas.GetBlock(1, 1), nullptr);
    EXPECT_EQ(FinalCell(canvas, spill, 10, 10), (0.1 + 0.2) + 0.3);
    EXPECT_EQ(FinalCell(canvas, spill, 300, 300), (0.2 + 0.4) + 0.6);
    EXPECT_EQ(FinalCell(canvas, spill, 11, 10), 0.0);
}

// Maximum outputs keep the largest value in the file's cell type; the velocity comes from the
// energy per unit mass (E = v^2 / 2: an energy of 8 is 4 m/s); shares below 0 change nothing.
TEST_F(OutputCanvas, MaximaInTheCellType) {
    struct Case {
        int type;
        double expected;
    };
    const Case cases[] = {{SusceptibilityMax, 0.7f}, {Velocity, 4.0}, {Energy, 8.0}, {ExtentMax, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MemorySpill spill;
        stkOutputCanvas canvas(c.type, 50, 50, 1 << 30, spill.Save(), spill.Load());
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 4, 4, 0.7, 8.0)));
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 4, 4, 0.2, 2.0)));
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 5, 5, -1.0, -2.0)));
        EXPECT_EQ(FinalCell(canvas, spill, 4, 4), c.expected);
        EXPECT_EQ(FinalCell(canvas, spill, 5, 5), 0.0);
    }
}

// Each output takes its value from a stored cell: the proportion, whether the cell was reached (a
// proportion above 0), the velocity from the energy per unit mass (sqrt(2 * 8) = 4) or the energy;
// the first propagation is added twice.
TEST_F(OutputCanvas, EveryOutputTakesItsValueFromTheStoredCells) {
    struct Case {
        int type;
        double reached;  // cell (2, 3): proportion 0.25, energy 8
        double empty;    // cell (4, 5): proportion 0, energy 2
    };
    const Case cases[] = {
        {SusceptibilityMax, 0.25, 0.0}, {SusceptibilitySum, 0.5, 0.0}, {ExtentMax, 1.0, 0.0},
        {ExtentSum, 2.0, 0.0},          {Velocity, 4.0, 2.0},          {Energy, 8.0, 2.0},
    };
    const stkPropagation& reached = Stored(0, 0, 2, 3, 0.25, 8.0);
    const stkPropagation& empty = Stored(0, 0, 4, 5, 0.0, 2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MemorySpill spill;
        stkOutputCanvas canvas(c.type, 8, 8, 1 << 30, spill.Save(), spill.Load());
        ASSERT_TRUE(canvas.Add(reached));
        ASSERT_TRUE(canvas.Add(empty));
        ASSERT_TRUE(canvas.Add(reached));
        EXPECT_EQ(FinalCell(canvas, spill, 2, 3), c.reached);
        EXPECT_EQ(FinalCell(canvas, spill, 4, 5), c.empty);
        EXPECT_EQ(FinalCell(canvas, spill, 2, 4), 0.0);
    }
}
