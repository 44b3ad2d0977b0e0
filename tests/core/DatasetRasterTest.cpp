/*
 * Tests how raster datasets are opened and how windows are read from them in map coordinates.
 * GeoTIFFs are written to a temporary folder and opened as a DEM or as a sources input that is
 * compared with a DEM. A window is given by the x and y of its upper left corner and its width and
 * height in cells; y falls as rows go down, and cells outside the raster or holding nodata come
 * back as NaN. Most checks compare the complete list of logged messages, so an additional message
 * fails them as well.
 */
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "data/stkDatasetRaster.h"

using stktest::ExpectSameCells;
using stktest::Rows;

namespace {

// NaN is unequal to itself, so expected windows holding it go through ExpectSameCells and not
// through a plain comparison.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A DEM of 3 rows by 4 columns, origin (100, 200), cell size 10: x from 100 to 140, y from 200
// down to 170.
class DatasetWindows : public testing::Test {
  protected:
    void SetUp() override {
        // clang-format off
        const RasterMatrix heights = Rows({{ 1,  2,     3,  4},
                                           { 5,  6,     7,  8},
                                           { 9, 10, -9999, 12}});
        // clang-format on
        stktest::RasterSpec layout{100.0, 200.0, 10.0};
        // Declares -9999 as nodata, so the cell at row 2, column 2 is expected as NaN in the
        // windows below.
        layout.hasNodata = true;
        layout.nodata = -9999;
        ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("dem.tif"), heights, layout));
        m_dem = std::make_unique<stkDatasetDem>(m_dir.File("dem.tif"));
        ASSERT_TRUE(m_dem->IsLoaded());
    }

    stktest::TempDir m_dir;
    std::unique_ptr<stkDatasetDem> m_dem;
};

}  // namespace

TEST_F(DatasetWindows, GeometryIsCached) {
    EXPECT_EQ(m_dem->GetOriginX(), 100.0);
    EXPECT_EQ(m_dem->GetOriginY(), 200.0);
    EXPECT_EQ(m_dem->GetNbCols(), 4);
    EXPECT_EQ(m_dem->GetNbRows(), 3);
    EXPECT_EQ(m_dem->GetCellSize(), 10.0);
    // The diagonal is the cell size times the square root of 2. The comparison is exact, so it
    // relies on the same constant and a single multiplication.
    EXPECT_EQ(m_dem->GetCellDiagonal(), 10.0 * 1.4142135623730951);
}

TEST_F(DatasetWindows, WindowsArePaddedWithNaN) {
    struct Case {
        const char* name;
        double x, y;
        int width, height;
        RasterMatrix expected;
    };
    // clang-format off
    const Case cases[] = {
        {"inside", 110, 190, 2, 2, Rows({{6, 7}, {10, NaN}})},
        {"3 columns left", 70, 200, 5, 1, Rows({{NaN, NaN, NaN, 1, 2}})},
        {"5 columns past the right edge", 120, 190, 7, 1, Rows({{7, 8, NaN, NaN, NaN, NaN, NaN}})},
        {"2 rows above", 130, 220, 1, 3, Rows({{NaN}, {NaN}, {4}})},
        {"3 rows below", 100, 180, 1, 4, Rows({{9}, {NaN}, {NaN}, {NaN}})},
        {"larger on every side", 80, 210, 7, 5, Rows({{NaN, NaN, NaN, NaN, NaN, NaN, NaN},
                                                      {NaN, NaN,   1,   2,   3,   4, NaN},
                                                      {NaN, NaN,   5,   6,   7,   8, NaN},
                                                      {NaN, NaN,   9,  10, NaN,  12, NaN},
                                                      {NaN, NaN, NaN, NaN, NaN, NaN, NaN}})},
        // Offsets of half a cell round away from zero.
        {"half a cell right of column 1", 115, 200, 2, 1, Rows({{3, 4}})},
        {"half a cell left of the raster", 95, 195, 2, 1, Rows({{NaN, 5}})},
        {"against the left edge", 80, 200, 2, 1, Rows({{NaN, NaN}})},
        {"against the right edge", 140, 200, 2, 1, Rows({{NaN, NaN}})},
        {"against the top edge", 100, 220, 1, 2, Rows({{NaN}, {NaN}})},
        {"against the bottom edge", 100, 170, 1, 2, Rows({{NaN}, {NaN}})},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::LogCapture log;
        RasterMatrix data;
        // Windows that only touch an edge succeed too: x = 80 with 2 columns covers columns -2 and
        // -1 and ends exactly where the raster begins, so the result is all NaN.
        ASSERT_TRUE(m_dem->LoadData(data, c.x, c.y, c.width, c.height)) << log.Dump();
        ExpectSameCells(data, c.expected);
        // Padding is an ordinary outcome and must not log anything, not even for a window without
        // a single data cell.
        EXPECT_TRUE(log.Entries().empty()) << log.Dump();
    }
}

// With 2 x 2 windows, x = 70 covers columns -3 and -2 and leaves column -1 as a gap before the
// raster. On the right, x = 150 starts at column 5, one past the accepted start at column 4.
TEST_F(DatasetWindows, WindowsWhollyOutsideAreRefused) {
    struct Case {
        const char* name;
        double x, y;
    };
    // One cell farther than the windows that lie against an edge.
    const Case cases[] = {{"left", 70, 200}, {"right", 150, 200}, {"above", 100, 230}, {"below", 100, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::LogCapture log;
        RasterMatrix data;
        EXPECT_FALSE(m_dem->LoadData(data, c.x, c.y, 2, 2));
        // The refusal is logged as information, not as an error, and names the file without its
        // folder.
        EXPECT_EQ(log.Texts(wxLOG_Info), std::vector<std::string>{"The requested extend is outside of the data of dem.tif"});
    }
}

// An empty path counts as loaded, so callers cannot take IsLoaded as proof that there are cells to
// read: the column count and the cell size are both 0.
TEST(Dataset, EmptyPathIsAnEmptyRasterInMemory) {
    stkDatasetDem dem("");
    EXPECT_TRUE(dem.IsLoaded());
    EXPECT_EQ(dem.GetNbCols(), 0);
    EXPECT_EQ(dem.GetCellSize(), 0.0);
}

TEST(Dataset, RasterFlippedOnBothAxesIsRefusedForWhatItIs) {
    // Flipped on both axes: the cells have the same size in absolute value but the raster runs
    // right to left and bottom to top. It was refused as "not square", which it is not.
    stktest::TempDir dir;
    const std::string path = dir.File("flipped.tif");
    // In GDAL's order: x origin, x step per column, x step per row, y origin, y step per column, y
    // step per row. A north-up raster has a positive second and a negative last value; here both
    // signs are reversed.
    const std::array<double, 6> gt = {1000, -10, 0, 2000, 0, 10};
    ASSERT_TRUE(stktest::WriteOddGeoTiff(path, 4, 3, 1, &gt));
    stktest::LogCapture log;
    stkDatasetDem dem(path);
    EXPECT_FALSE(dem.IsLoaded());
    // The messages run from the cause outwards: the orientation, then the file, then its metadata.
    // Only the south-up orientation is named, although the columns are reversed as well.
    EXPECT_EQ(log.Texts(wxLOG_Error), (std::vector<std::string>{"The raster is stored south-up: its first row is its "
                                                                "southern edge (file " + path + "). Only north-up "
                                                                "rasters are read; turn it north-up first (gdalwarp "
                                                                "does).",
                                                                "The file " + path + " cannot be handled.",
                                                                "Could not get metadata of " + path}));
}

TEST(Dataset, UnreadableInputWithAReference) {
    stktest::TempDir dir;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), RasterMatrix::Zero(2, 2), {0, 20, 10}));
    stkDatasetDem dem(dir.File("dem.tif"));
    ASSERT_TRUE(dem.IsLoaded());
    const std::string path = dir.File("missing.tif");
    stktest::LogCapture log;
    stktest::QuietGdal quiet;
    stkDatasetSources sources(path, &dem, wxEmptyString);
    EXPECT_FALSE(sources.IsLoaded());
    // The failure to open ends the loading before any comparison with the DEM, so no message about
    // a shift follows.
    EXPECT_EQ(log.Texts(wxLOG_Error), (std::vector<std::string>{"The file " + path + " could not be opened.",
                                                                "Could not get metadata of " + path}));
}

// Only the part of the shift that is not whole cells counts, folded to the nearest cell. An origin
// of 970 lies exactly 3 cells away and passes; 1009 is 0.9 cell away, which folds to -0.1 and
// passes; 1003 leaves 0.3 and is refused. Both axes are checked, and the extents may differ.
TEST(Dataset, GridOfAnInputAgainstTheDem) {
    stktest::TempDir dir;
    // DEM: origin (1000, 2000), cell size 10, 4 columns by 3 rows.
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), RasterMatrix::Zero(3, 4), {1000, 2000, 10}));
    stkDatasetDem dem(dir.File("dem.tif"));
    ASSERT_TRUE(dem.IsLoaded());

    const char* half = "The DEM and the provided raster (%s) are shifted by half a cell.";
    const char* fifth = "The DEM and the provided raster (%s) are shifted by more than 20 percent.";
    struct Case {
        const char* name;
        double originX, originY;
        int cols, rows;
        const char* error;  // null: loaded with its own origin and no message
    };
    const Case cases[] = {
        {"same grid", 1000, 2000, 4, 3, nullptr},
        {"whole cells away, other extent", 970, 2050, 9, 2, nullptr},
        {"within 0.0001 of a cell", 1030.0005, 1979.9995, 2, 2, nullptr},
        {"0.1 cell", 1001, 2000, 4, 3, nullptr},
        {"-0.1 cell", 999, 2000, 4, 3, nullptr},
        {"0.9 cell folds to -0.1", 1009, 1991, 4, 3, nullptr},
        {"0.3 cell", 1003, 2000, 4, 3, fifth},
        {"0.3 cell in y", 1000, 2003, 4, 3, fifth},
        {"0.495 cell", 1004.95, 2000, 4, 3, half},
        {"0.5 cell", 1000, 1995, 4, 3, half},
        {"0.505 cell folds to -0.495", 1005.05, 2000, 4, 3, fifth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes part of the file name, so names must be unique and free of
        // characters such as a slash.
        const std::string path = dir.File(std::string("sources ") + c.name + ".tif");
        ASSERT_TRUE(stktest::WriteGeoTiff(path, RasterMatrix::Ones(c.rows, c.cols), {c.originX, c.originY, 10}));
        // Capturing starts after the file is written, so only messages from opening the input are
        // compared.
        stktest::LogCapture log;
        stkDatasetSources sources(path, &dem, wxEmptyString);
        if (c.error) {
            EXPECT_FALSE(sources.IsLoaded());
            EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{wxString::Format(c.error, path).ToStdString()});
        } else {
            EXPECT_TRUE(sources.IsLoaded());
            EXPECT_TRUE(log.Entries().empty()) << log.Dump();
            EXPECT_EQ(sources.GetOriginX(), c.originX);
            EXPECT_EQ(sources.GetOriginY(), c.originY);
            EXPECT_EQ(sources.GetNbCols(), c.cols);
            EXPECT_EQ(sources.GetNbRows(), c.rows);
        }
    }
}

TEST(Dataset, ShiftedInputIsReadWithRoundedOffsets) {
    stktest::TempDir dir;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), RasterMatrix::Zero(3, 4), {1000, 2000, 10}));
    stkDatasetDem dem(dir.File("dem.tif"));
    ASSERT_TRUE(dem.IsLoaded());
    // Shifted by 0.1 cell to the right: DEM column 1 reads the input's column 1.
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("src.tif"), Rows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}),
                                      {1001, 2000, 10}));
    stkDatasetSources sources(dir.File("src.tif"), &dem, wxEmptyString);
    ASSERT_TRUE(sources.IsLoaded());
    RasterMatrix data;
    // The column offset is (1010 - 1001) / 10 = 0.9, rounded to 1, and the row offset is (2000 -
    // 1990) / 10 = 1, so the window starts at the 6. Truncating 0.9 to 0 would start it at the 5.
    ASSERT_TRUE(sources.LoadData(data, 1010, 1990, 2, 2));
    ExpectSameCells(data, Rows({{6, 7}, {10, 11}}));
}
