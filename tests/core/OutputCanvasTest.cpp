// The outputs held in memory while a run adds its propagations, and their spill beyond the memory
// bound.

#include <algorithm>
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

// A spill in memory: the blocks written, by their index.
struct MemorySpill {
    std::map<size_t, std::vector<unsigned char>> blocks;
    int writes = 0;
    int reads = 0;

    // For a canvas of an output type: the bytes of its blocks.
    stkOutputCanvas::SaveBlock Save(int type) {
        const size_t bytes = static_cast<size_t>(kBlock) * kBlock * stkOutputCanvas::CellBytes(FindOutputType(type)->cellType);
        return [this, bytes](size_t index, const unsigned char* cells) {
            blocks[index].assign(cells, cells + bytes);
            ++writes;
            return true;
        };
    }
    stkOutputCanvas::LoadBlock Load() {
        return [this](size_t index, unsigned char* cells) {
            ++reads;
            auto found = blocks.find(index);
            if (found == blocks.end()) return false;
            std::copy(found->second.begin(), found->second.end(), cells);
            return true;
        };
    }
};

// The value of a DEM cell as the final file takes it: from the block the canvas holds, else from the
// spill when the block went there, else 0.
double FinalCell(const stkOutputCanvas& canvas, int row, int col) {
    std::vector<unsigned char> buffer;
    const void* block = nullptr;
    EXPECT_TRUE(canvas.ReadBlock(col / kBlock, row / kBlock, buffer, block));
    if (!block) return 0.0;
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
    stkOutputCanvas canvas(ExtentSum, 1100, 1100, 1 << 30, spill.Save(ExtentSum), spill.Load());
    ASSERT_TRUE(canvas.Add(Stored(1, 0, 3, 2, 0.5)));
    ASSERT_TRUE(canvas.Add(Stored(0, 0, 3, 1022, 0.5)));
    ASSERT_TRUE(canvas.Add(Stored(0, 0, 3, 1022, 0.0)));  // reached nothing: not counted
    EXPECT_EQ(canvas.GetBlocksNbX(), 5);
    EXPECT_NE(canvas.GetBlock(3, 0), nullptr);
    EXPECT_EQ(canvas.GetBlock(0, 0), nullptr);
    EXPECT_EQ(static_cast<const uint32_t*>(canvas.GetBlock(3, 0))[3 * kBlock + 254], 2u);
    EXPECT_EQ(FinalCell(canvas, 3, 1022), 2.0);
    EXPECT_EQ(spill.writes, 0);
    EXPECT_FALSE(canvas.IsInSpill(3, 0));
}

// The block at the DEM's right edge goes to the spill whole, as the canvas holds it: its cells
// beyond the DEM (columns 76 to 255 of it, 1100 - 1024 columns being on the DEM) stay zero.
TEST_F(OutputCanvas, SpilledEdgeBlockComesBackWhole) {
    MemorySpill spill;
    stkOutputCanvas canvas(ExtentSum, 1100, 1100, static_cast<size_t>(kBlock) * kBlock * 4, spill.Save(ExtentSum),
                           spill.Load());
    ASSERT_TRUE(canvas.Add(Stored(1, 0, 3, 40, 1.0)));  // DEM column 1060
    ASSERT_TRUE(canvas.Add(Stored(0, 0, 3, 2, 1.0)));   // another block: the first goes to the spill
    ASSERT_EQ(spill.blocks.size(), 1u);
    const std::vector<unsigned char>& spilled = spill.blocks.at(4);
    ASSERT_EQ(spilled.size(), static_cast<size_t>(kBlock) * kBlock * 4);
    std::vector<uint32_t> cells(static_cast<size_t>(kBlock) * kBlock);
    std::copy(spilled.begin(), spilled.end(), reinterpret_cast<unsigned char*>(cells.data()));
    EXPECT_EQ(cells[3 * kBlock + 36], 1u);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0u), kBlock * kBlock - 1);
    EXPECT_TRUE(canvas.IsInSpill(4, 0));
    EXPECT_EQ(canvas.GetBlock(4, 0), nullptr);
    EXPECT_EQ(FinalCell(canvas, 3, 1060), 1.0);
    EXPECT_EQ(FinalCell(canvas, 3, 2), 1.0);
}

// With room for one block, propagations that take turns between two blocks spill and read back a
// block at every turn; every cell still adds its shares one by one in the order of the
// propagations: 0.1, then 0.2, then 0.3, as summed here.
TEST_F(OutputCanvas, SpilledBlocksComeBackWithTheirSums) {
    const size_t oneBlock = static_cast<size_t>(kBlock) * kBlock * sizeof(double);
    MemorySpill spill;
    stkOutputCanvas canvas(SusceptibilitySum, 600, 600, oneBlock, spill.Save(SusceptibilitySum), spill.Load());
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
    EXPECT_EQ(FinalCell(canvas, 10, 10), (0.1 + 0.2) + 0.3);
    EXPECT_EQ(FinalCell(canvas, 300, 300), (0.2 + 0.4) + 0.6);
    EXPECT_EQ(FinalCell(canvas, 11, 10), 0.0);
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
        stkOutputCanvas canvas(c.type, 50, 50, 1 << 30, spill.Save(c.type), spill.Load());
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 4, 4, 0.7, 8.0)));
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 4, 4, 0.2, 2.0)));
        ASSERT_TRUE(canvas.Add(Stored(0, 0, 5, 5, -1.0, -2.0)));
        EXPECT_EQ(FinalCell(canvas, 4, 4), c.expected);
        EXPECT_EQ(FinalCell(canvas, 5, 5), 0.0);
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
        stkOutputCanvas canvas(c.type, 8, 8, 1 << 30, spill.Save(c.type), spill.Load());
        ASSERT_TRUE(canvas.Add(reached));
        ASSERT_TRUE(canvas.Add(empty));
        ASSERT_TRUE(canvas.Add(reached));
        EXPECT_EQ(FinalCell(canvas, 2, 3), c.reached);
        EXPECT_EQ(FinalCell(canvas, 4, 5), c.empty);
        EXPECT_EQ(FinalCell(canvas, 2, 4), 0.0);
    }
}
