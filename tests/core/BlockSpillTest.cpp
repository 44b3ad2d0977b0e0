// The file that an output's blocks spill to beyond its memory bound: its runs of zero cells left
// out, every cell back to the bit.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filename.h>

#include "TestHelpers.h"
#include "run/stkBlockSpill.h"

using stktest::LogCapture;
using stktest::TempDir;

namespace {

const size_t kCells = 256 * 256;

// A block of kCells cells of type T, zero but where set.
template <typename T>
std::vector<unsigned char> Block(const std::vector<std::pair<size_t, T>>& set) {
    std::vector<unsigned char> bytes(kCells * sizeof(T), 0);
    for (const auto& cell : set) std::memcpy(bytes.data() + cell.first * sizeof(T), &cell.second, sizeof(T));
    return bytes;
}

// The patterns of cells a block of each type holds: nothing, one cell at either end, single zeros
// and runs of zeros shorter and longer than a run's counts between cells, and values whose bits
// are not all zero although they compare equal to 0 or to nothing (-0, NaN, the smallest
// subnormal).
template <typename T>
std::vector<std::vector<unsigned char>> Patterns() {
    std::vector<std::vector<unsigned char>> blocks;
    blocks.push_back(Block<T>({}));
    blocks.push_back(Block<T>({{0, T(1)}, {kCells - 1, T(7)}}));
    blocks.push_back(Block<T>({{5, T(3)}, {7, T(4)}, {10, T(5)}, {14, T(6)}, {19, T(7)}, {25, T(8)}}));
    std::vector<std::pair<size_t, T>> dense;
    for (size_t k = 0; k < kCells; ++k) dense.emplace_back(k, static_cast<T>(k % 250 + 1));
    blocks.push_back(Block<T>(dense));
    if (std::is_floating_point<T>::value) {
        blocks.push_back(Block<T>({{3, T(-0.0)},
                                   {300, std::numeric_limits<T>::quiet_NaN()},
                                   {301, std::numeric_limits<T>::denorm_min()},
                                   {kCells - 2, -std::numeric_limits<T>::infinity()}}));
    }
    return blocks;
}

template <typename T>
void ExpectRoundTrips(const char* type) {
    SCOPED_TRACE(type);
    TempDir dir;
    const std::vector<std::vector<unsigned char>> patterns = Patterns<T>();
    {
        stkBlockSpill spill(dir.File("out.spill"), patterns.size(), kCells, sizeof(T));
        for (size_t k = 0; k < patterns.size(); ++k) ASSERT_TRUE(spill.Save(k, patterns[k].data()));
        for (size_t k = 0; k < patterns.size(); ++k) {
            SCOPED_TRACE(k);
            std::vector<unsigned char> back(kCells * sizeof(T), 0xAB);
            ASSERT_TRUE(spill.Load(k, back.data()));
            EXPECT_TRUE(back == patterns[k]);
        }
        // Blocks written again, the dense one in the place of an empty one and the other way.
        ASSERT_TRUE(spill.Save(0, patterns[3].data()));
        ASSERT_TRUE(spill.Save(3, patterns[0].data()));
        std::vector<unsigned char> back(kCells * sizeof(T));
        ASSERT_TRUE(spill.Load(0, back.data()));
        EXPECT_TRUE(back == patterns[3]);
        ASSERT_TRUE(spill.Load(3, back.data()));
        EXPECT_TRUE(back == patterns[0]);
        ASSERT_TRUE(spill.Load(1, back.data()));
        EXPECT_TRUE(back == patterns[1]);
    }
    EXPECT_FALSE(wxFileName::FileExists(dir.File("out.spill")));
}

}  // namespace

// Every cell type of the outputs, every pattern: the block comes back as it went, to the bit.
TEST(BlockSpill, EveryCellTypeComesBackBitForBit) {
    ExpectRoundTrips<uint8_t>("Byte");
    ExpectRoundTrips<uint32_t>("UInt32");
    ExpectRoundTrips<float>("Float32");
    ExpectRoundTrips<double>("Float64");
}

// The outputs are zero over most of a block: the spill keeps little more than the cells that are
// not. 10 cells of 4 bytes in runs of their own take 10 * (8 + 4) bytes.
TEST(BlockSpill, ZerosTakeNoRoom) {
    std::vector<std::pair<size_t, float>> set;
    for (size_t k = 0; k < 10; ++k) set.emplace_back(k * 1000 + 17, 0.5f);
    std::vector<unsigned char> runs;
    stkBlockSpill::Encode(Block<float>(set).data(), kCells, sizeof(float), runs);
    EXPECT_EQ(runs.size(), 10u * 12u + 8u);  // and a last run of zeros to the block's end
    stkBlockSpill::Encode(Block<float>({}).data(), kCells, sizeof(float), runs);
    EXPECT_EQ(runs.size(), 8u);
}

// Runs that do not make a whole block, or that claim more cells or bytes than they hold, are
// refused rather than read beyond the buffers.
TEST(BlockSpill, DamagedRunsAreRefused) {
    std::vector<unsigned char> runs;
    stkBlockSpill::Encode(Block<uint32_t>({{9, 4u}}).data(), kCells, 4, runs);
    std::vector<unsigned char> cells(kCells * 4);
    ASSERT_TRUE(stkBlockSpill::Decode(runs.data(), runs.size(), kCells, 4, cells.data()));
    EXPECT_FALSE(stkBlockSpill::Decode(runs.data(), runs.size() - 1, kCells, 4, cells.data()));
    EXPECT_FALSE(stkBlockSpill::Decode(runs.data(), runs.size(), kCells - 1, 4, cells.data()));
    std::vector<unsigned char> longer = runs;
    longer.push_back(0);
    EXPECT_FALSE(stkBlockSpill::Decode(longer.data(), longer.size(), kCells, 4, cells.data()));
    const uint32_t many = 1u << 30;
    std::memcpy(runs.data() + 4, &many, 4);  // the first run claims a billion cells
    EXPECT_FALSE(stkBlockSpill::Decode(runs.data(), runs.size(), kCells, 4, cells.data()));
}

// The file is made at the first block saved; a block never saved, or whose file lost its end, is
// not read back and the failure names the file.
TEST(BlockSpill, BlockThatCannotBeReadBackIsReported) {
    TempDir dir;
    const std::string path = dir.File("out.spill");
    stkBlockSpill spill(path, 3, kCells, 8);
    EXPECT_FALSE(wxFileName::FileExists(path));
    std::vector<unsigned char> cells(kCells * 8);
    LogCapture log;
    EXPECT_FALSE(spill.Load(0, cells.data()));
    EXPECT_TRUE(log.Has(wxLOG_Error, "The cells of block 0 could not be read back from " + path + "."))
        << log.Dump();

    ASSERT_TRUE(spill.Save(1, Block<double>({{100, 2.5}}).data()));
    EXPECT_TRUE(spill.Holds(1));
    EXPECT_FALSE(spill.Holds(2));
    ASSERT_TRUE(wxFileName::FileExists(path));
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    log.Clear();
    EXPECT_FALSE(spill.Load(1, cells.data()));
    EXPECT_TRUE(log.Has(wxLOG_Error, "The cells of block 1 could not be read back from " + path + "."))
        << log.Dump();
}
