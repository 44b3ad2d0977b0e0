/*
 * Exercises the in-memory raster interface through Create, LoadData, the two combine calls,
 * SaveData and CopyFinalRaster. Each test starts from a zero-filled raster whose geometry comes
 * from a small GeoTIFF read back through a DEM dataset. Windows are given as column offset, row
 * offset, columns, rows, while matrices are sized rows first, so the order flips between the two.
 * Results are read back with LoadData, and refusals show in the return value and, where checked,
 * in the wx error log.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include <wx/filename.h>

#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterMemory.h"
#include "data/stkDatasetRaster.h"

using stktest::ExpectSameCells;
using stktest::Rows;

namespace {

const double NaN = std::nan("");

// A 3 x 4 reference with origin (100, 200) and cell size 10, written as a GeoTIFF.
class MemoryRaster : public testing::Test {
  protected:
    // The order matters: the file must exist before the dataset opens it, and Create copies its
    // geometry from the loaded grid. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("ref.tif"), RasterMatrix::Constant(3, 4, 7.0),
                                          {100.0, 200.0, 10.0}));
        m_reference = std::make_unique<stkDatasetDem>(m_dir.File("ref.tif"));
        ASSERT_TRUE(m_reference->IsLoaded());
        ASSERT_TRUE(m_raster.Create(m_reference->GetGrid(), "", stkRasterOutputOptions()));
    }

    // Declared first and so destroyed last, after the dataset that was read from a file in it.
    stktest::TempDir m_dir;
    std::unique_ptr<stkDatasetDem> m_reference;
    stkDataInterfaceRasterMemory m_raster{""};
};

}  // namespace

TEST_F(MemoryRaster, CreateTakesTheReferenceGeometryAndZeroes) {
    EXPECT_TRUE(m_raster.Open());
    const stkRasterGrid grid = m_raster.GetGrid();
    EXPECT_EQ(grid.nbRows, 3);
    EXPECT_EQ(grid.nbCols, 4);
    EXPECT_EQ(grid.originX, 100.0);
    EXPECT_EQ(grid.originY, 200.0);
    EXPECT_EQ(grid.cellSize, 10.0);

    RasterMatrix whole;
    ASSERT_TRUE(m_raster.LoadData(whole, 0, 0, 4, 3));
    ExpectSameCells(whole, RasterMatrix::Zero(3, 4));

    // Starts at 2 x 2, so a size of 0 afterwards proves that the empty window resized the matrix.
    RasterMatrix empty = RasterMatrix::Ones(2, 2);
    ASSERT_TRUE(m_raster.LoadData(empty, 0, 0, 0, 0));
    EXPECT_EQ(empty.size(), 0);
}

TEST_F(MemoryRaster, MaximumTakesTheNewValueUnlessTheStoredIsStrictlyGreater) {
    // The window covers rows 1-2 and columns 1-2, all 0. 0 > 1, 0 > NaN and 0 > 5 are false, so
    // the new values go in; 0 > -1 is true, so the 0 stays.
    ASSERT_TRUE(m_raster.CombineDataMax(Rows({{1, NaN}, {5, -1}}), 1, 1));
    RasterMatrix whole;
    ASSERT_TRUE(m_raster.LoadData(whole, 0, 0, 4, 3));
    ExpectSameCells(whole, Rows({{0, 0, 0, 0}, {0, 1, NaN, 0}, {0, 5, 0, 0}}));

    // A stored NaN is replaced, a new NaN overwrites.
    ASSERT_TRUE(m_raster.CombineDataMax(Rows({{0, 7}, {NaN, 0}}), 1, 1));
    ASSERT_TRUE(m_raster.LoadData(whole, 1, 1, 2, 2));
    ExpectSameCells(whole, Rows({{1, 7}, {NaN, 0}}));
}

TEST_F(MemoryRaster, SumPropagatesNaN) {
    // Unlike the maximum, the sum keeps negatives: -1 added twice to 0 gives -2.
    ASSERT_TRUE(m_raster.CombineDataSum(Rows({{1, NaN}, {5, -1}}), 1, 1));
    ASSERT_TRUE(m_raster.CombineDataSum(Rows({{1, NaN}, {5, -1}}), 1, 1));
    RasterMatrix whole;
    ASSERT_TRUE(m_raster.LoadData(whole, 0, 0, 4, 3));
    ExpectSameCells(whole, Rows({{0, 0, 0, 0}, {0, 2, NaN, 0}, {0, 10, -2, 0}}));
}

TEST_F(MemoryRaster, WindowsAreRowMajorOnANonSquareRaster) {
    // Row 1 gets 1 2 3 from column 1: a transposed layout would put them down a column.
    ASSERT_TRUE(m_raster.CombineDataSum(Rows({{1, 2, 3}}), 1, 1));
    RasterMatrix row;
    ASSERT_TRUE(m_raster.LoadData(row, 0, 1, 4, 1));
    ExpectSameCells(row, Rows({{0, 1, 2, 3}}));
}

TEST_F(MemoryRaster, SaveDataIsRefused) {
    stktest::LogCapture log;
    EXPECT_FALSE(m_raster.SaveData(Rows({{9}}), 0, 0));
    EXPECT_TRUE(log.Has(wxLOG_Error, "In memory data cannot be saved.")) << log.Dump();
    RasterMatrix cell;
    ASSERT_TRUE(m_raster.LoadData(cell, 0, 0, 1, 1));
    EXPECT_EQ(cell(0, 0), 0.0);
}

TEST_F(MemoryRaster, CopyFinalRasterWritesNoFile) {
    const std::string path = m_dir.File("final.tif");
    EXPECT_TRUE(m_raster.CopyFinalRaster(path, nullptr, stkRasterOutputOptions()));
    EXPECT_FALSE(wxFileName::Exists(path));
}

TEST_F(MemoryRaster, WindowsOutsideTheDataAreRefused) {
    struct Case {
        int xOff, yOff, cols, rows;
    };
    // In turn: columns 3-4 of 4, rows 2-3 of 3, a negative column offset, a negative row offset, a
    // negative width.
    const Case cases[] = {{3, 0, 2, 1}, {0, 2, 1, 2}, {-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xOff << " " << c.yOff << " " << c.cols << " " << c.rows);
        stktest::LogCapture log;
        RasterMatrix data;
        EXPECT_FALSE(m_raster.LoadData(data, c.xOff, c.yOff, c.cols, c.rows));
        // No matrix can be built with -1 columns, so that case only tests loading.
        if (c.cols >= 0) {
            EXPECT_FALSE(m_raster.CombineDataMax(RasterMatrix::Ones(c.rows, c.cols), c.xOff, c.yOff));
            EXPECT_FALSE(m_raster.CombineDataSum(RasterMatrix::Ones(c.rows, c.cols), c.xOff, c.yOff));
        }
        EXPECT_FALSE(log.Texts(wxLOG_Error).empty());
    }
    // The first two windows overlap the raster partly; even their inside cells must still be 0.
    RasterMatrix whole;
    ASSERT_TRUE(m_raster.LoadData(whole, 0, 0, 4, 3));
    ExpectSameCells(whole, RasterMatrix::Zero(3, 4));
}
