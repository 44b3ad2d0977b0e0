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
    EXPECT_FALSE(canvas.HasSpilled());
    ASSERT_TRUE(canvas.Flush());
    EXPECT_EQ(spill.At(3, 1022), 2.0);
    EXPECT_EQ(spill.blocks.size(), 1u);
    // The block at the DEM's right edge is clipped to it: 1100 - 1024 columns.
    ASSERT_TRUE(canvas.Add(Stored(1, 0, 3, 40, 1.0)));  // DEM column 1060
    ASSERT_TRUE(canvas.Flush());
    EXPECT_EQ(spill.blocks.at({0, 1024}).cols(), 76);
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
    EXPECT_TRUE(canvas.HasSpilled());
    EXPECT_GE(spill.reads, 4);
    ASSERT_TRUE(canvas.Flush());
    EXPECT_EQ(spill.At(10, 10), (0.1 + 0.2) + 0.3);
    EXPECT_EQ(spill.At(300, 300), (0.2 + 0.4) + 0.6);
    EXPECT_EQ(spill.At(11, 10), 0.0);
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
        ASSERT_TRUE(canvas.Flush());
        EXPECT_EQ(spill.At(4, 4), c.expected);
        EXPECT_EQ(spill.At(5, 5), 0.0);
    }
}
