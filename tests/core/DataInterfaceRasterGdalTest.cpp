/*
 * Exercises reading and writing rasters through GDAL on small files made in a temporary folder.
 * The first tests open inputs, check which layouts are refused and with which messages, and read
 * windows of cells with nodata turned into NaN. The fixture tests create result files on the grid
 * of a small DEM, save or merge a matrix into them and read the cells back through the same open
 * object. Expected failures are checked by their return value together with the captured log, so
 * the message texts are part of what is tested.
 */
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

#include <cpl_error.h>
#include <gtest/gtest.h>

#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDatasetRaster.h"

using stktest::ExpectSameCells;
using stktest::QuietGdal;
using stktest::Rows;

namespace {

// Expected matrices contain NaN, so cells are compared with ExpectSameCells: under == a NaN is not
// even equal to itself.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// 3 rows by 4 columns, every cell different: a transposed read shows at once.
RasterMatrix ThreeByFour() {
    // clang-format off
    return Rows({{ 1,  2,  3,  4},
                 { 5,  6,  7,  8},
                 { 9, 10, 11, 12}});
    // clang-format on
}

}  // namespace

TEST(GdalRaster, OpenChecksTheRaster) {
    stktest::TempDir dir;
    struct Case {
        const char* name;
        int bands;
        bool hasGeoTransform;
        // In GDAL's order: x of the left edge, cell width, row rotation, y of the top edge, column
        // rotation, cell height. The height is negative in a north-up raster because y falls from
        // row to row.
        std::array<double, 6> gt;
        const char* error;  // followed by "cannot be handled"; null: accepted
    };
    // Some cases break two rules at once and so fix which message wins. A cell of 10 by 12 stored
    // south-up is reported as not square, and a raster reversed in both directions is reported as
    // south-up. A difference of 0.000001 in cell size is already refused.
    const Case cases[] = {
        {"good", 1, true, {0, 10, 0, 100, 0, -10}, nullptr},
        {"two-bands", 2, true, {0, 10, 0, 100, 0, -10}, "Only a single raster band is allowed (2 found in file %s)."},
        {"not-square", 1, true, {0, 10, 0, 100, 0, -10.000001}, "The cell size is not square (file %s)."},
        // Stored south-up or east to west, the cells are square: the message says what is wrong.
        {"south-up", 1, true, {0, 10, 0, 100, 0, 10},
         "The raster is stored south-up: its first row is its southern edge (file %s). Only north-up rasters are "
         "read; turn it north-up first (gdalwarp does)."},
        {"flipped", 1, true, {0, -10, 0, 100, 0, 10},
         "The raster is stored south-up: its first row is its southern edge (file %s). Only north-up rasters are "
         "read; turn it north-up first (gdalwarp does)."},
        {"east to west", 1, true, {0, -10, 0, 100, 0, -10},
         "The raster is stored east to west: its first column is its eastern edge (file %s). Only rasters stored "
         "west to east are read; turn it first (gdalwarp does)."},
        {"south-up, not square", 1, true, {0, 10, 0, 100, 0, 12}, "The cell size is not square (file %s)."},
        {"zero-cells", 1, true, {0, 0, 0, 100, 0, 0}, "The cell size is not square (file %s)."},
        {"rotated-x", 1, true, {0, 10, 1, 100, 0, -10}, "Rotations are not handled yet (file %s)."},
        {"rotated-y", 1, true, {0, 10, 0, 100, 0.5, -10}, "Rotations are not handled yet (file %s)."},
        {"no-geotransform", 1, false, {}, "Cannot get the metadata of file %s."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".tif");
        // The size is given as 4 columns, then 3 rows. A null transform writes a file without one,
        // which differs from a transform of zeros: that one is reported as cells that are not
        // square.
        ASSERT_TRUE(stktest::WriteOddGeoTiff(path, 4, 3, c.bands, c.hasGeoTransform ? &c.gt : nullptr));
        stkDataInterfaceRasterGdal raster(path, RasterFloat64);
        stktest::LogCapture log;
        bool opened;
        {
            QuietGdal quiet;
            opened = raster.Open();
        }
        if (!c.error) {
            EXPECT_TRUE(opened);
            EXPECT_NE(raster.GetDataset(), nullptr);
            EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
            continue;
        }
        EXPECT_FALSE(opened);
        // Two errors in this order: the specific reason, then the general refusal. Comparing the
        // whole list also catches a repeated or additional message.
        const std::vector<std::string> expected = {wxString::Format(c.error, path).ToStdString(),
                                                   "The file " + path + " cannot be handled."};
        EXPECT_EQ(log.Texts(wxLOG_Error), expected);
    }
}

TEST(GdalRaster, OpenReportsAFileItCannotRead) {
    stktest::TempDir dir;
    const std::string path = dir.File("missing.tif");
    stkDataInterfaceRasterGdal raster(path, RasterFloat64);
    stktest::LogCapture log;
    QuietGdal quiet;
    EXPECT_FALSE(raster.Open());
    // A file that cannot be opened gives this single error; the general "cannot be handled"
    // message belongs to files that open but fail a check.
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The file " + path + " could not be opened."});
}

TEST(GdalRaster, FailedChecksDoNotLeaveTheFileOpen) {
    stktest::TempDir dir;
    const std::string path = dir.File("two-bands.tif");
    const std::array<double, 6> gt = {0, 10, 0, 100, 0, -10};
    ASSERT_TRUE(stktest::WriteOddGeoTiff(path, 4, 3, 2, &gt));
    stkDataInterfaceRasterGdal raster(path, RasterFloat64);
    // The same object is used for both attempts. Since Open accepts a dataset it already holds,
    // one kept after a failed check would make the second attempt succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        stktest::LogCapture log;
        EXPECT_FALSE(raster.Open());
        EXPECT_EQ(raster.GetDataset(), nullptr);
        // The second attempt checks again instead of accepting the dataset left from the first.
        EXPECT_TRUE(log.Has(wxLOG_Error, "The file " + path + " cannot be handled.")) << log.Dump();
    }
}

TEST(GdalRaster, OpenTwiceOpensOnce) {
    stktest::TempDir dir;
    const std::string path = dir.File("dem.tif");
    ASSERT_TRUE(stktest::WriteGeoTiff(path, ThreeByFour(), {50.0, 300.0, 10.0}));
    stkDataInterfaceRasterGdal raster(path, RasterFloat64);
    ASSERT_TRUE(raster.Open());
    GDALDataset* first = raster.GetDataset();
    // Opening again succeeds and keeps the dataset, so pointers obtained earlier stay usable until
    // Close.
    EXPECT_TRUE(raster.Open());
    EXPECT_EQ(raster.GetDataset(), first);

    raster.Close();
    EXPECT_EQ(raster.GetDataset(), nullptr);
    // The pointer is not compared with the first one here: after closing, a new dataset may lie at
    // the same address or at another.
    EXPECT_TRUE(raster.Open());
}

TEST(GdalRaster, GettersAndWindowsOfANonSquareRaster) {
    stktest::TempDir dir;
    const std::string path = dir.File("dem.tif");
    ASSERT_TRUE(stktest::WriteGeoTiff(path, ThreeByFour(), {50.0, 300.0, 10.0}));
    stkDataInterfaceRasterGdal raster(path, RasterFloat64);
    ASSERT_TRUE(raster.Open());
    const stkRasterGrid grid = raster.GetGrid();
    EXPECT_EQ(grid.originX, 50.0);
    EXPECT_EQ(grid.originY, 300.0);
    EXPECT_EQ(grid.nbCols, 4);
    EXPECT_EQ(grid.nbRows, 3);
    EXPECT_EQ(grid.cellSize, 10.0);

    RasterMatrix data;
    // A width and height of zero ask for the whole raster.
    ASSERT_TRUE(raster.LoadData(data, 0, 0, 0, 0));
    ExpectSameCells(data, ThreeByFour());
    // Offsets and sizes are in cells, with columns before rows: skip one column and one row, then
    // read 3 columns by 2 rows. The resulting matrix is indexed the other way round, rows first.
    ASSERT_TRUE(raster.LoadData(data, 1, 1, 3, 2));
    ExpectSameCells(data, Rows({{6, 7, 8}, {10, 11, 12}}));

    struct Case {
        int xOff, yOff, cols, rows;
    };
    // One window for each way to leave the 4 x 3 raster: 1 + 4 = 5 columns, 2 + 2 = 4 rows, a
    // negative offset and a negative size. Unlike zero, a negative size does not mean the whole
    // raster.
    const Case refused[] = {{1, 0, 4, 1}, {0, 2, 1, 2}, {-1, 0, 1, 1}, {0, 0, -1, 1}};
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.xOff << " " << c.yOff << " " << c.cols << " " << c.rows);
        stktest::LogCapture log;
        QuietGdal quiet;
        EXPECT_FALSE(raster.LoadData(data, c.xOff, c.yOff, c.cols, c.rows));
        // The message carries the bare file name, without folder and extension.
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"Data from file dem could not be loaded."});
    }
}

TEST(GdalRaster, NodataBecomesNaNOnlyWhenDeclared) {
    stktest::TempDir dir;
    struct Case {
        const char* name;
        bool hasNodata;
        double nodata;
        RasterMatrix expected;
    };
    const RasterMatrix stored = Rows({{-9999, 0, 3}});
    // The last case also has 0 in its nodata field but does not declare it, so the stored 0 must
    // stay a number. In the second case -9999 is an ordinary height, as only the declared value is
    // replaced.
    const Case cases[] = {
        {"nodata-9999", true, -9999, Rows({{NaN, 0, 3}})},
        {"nodata-0", true, 0, Rows({{-9999, NaN, 3}})},
        {"no-nodata", false, 0, Rows({{-9999, 0, 3}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::RasterSpec layout;
        layout.hasNodata = c.hasNodata;
        layout.nodata = c.nodata;
        const std::string path = dir.File(std::string(c.name) + ".tif");
        ASSERT_TRUE(stktest::WriteGeoTiff(path, stored, layout));
        stkDataInterfaceRasterGdal raster(path, RasterFloat64);
        ASSERT_TRUE(raster.Open());
        RasterMatrix data;
        ASSERT_TRUE(raster.LoadData(data, 0, 0, 0, 0));
        ExpectSameCells(data, c.expected);
    }
}

// A result file of each cell type, created on a 2 x 3 DEM and open for update.
class GdalResultFile : public testing::Test {
  protected:
    void SetUp() override {
        // The matrix is given as rows by columns, so the raster is 2 rows high and 3 columns wide;
        // with cells of 10 its top edge is at y = 20 and its bottom edge at 0.
        ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("dem.tif"), RasterMatrix::Zero(2, 3), {0.0, 20.0, 10.0}));
        m_dem = std::make_unique<stkDatasetDem>(m_dir.File("dem.tif"));
        ASSERT_TRUE(m_dem->IsLoaded());
    }

    std::unique_ptr<stkDataInterfaceRasterGdal> Make(int dataType, const std::string& name) {
        auto raster = std::make_unique<stkDataInterfaceRasterGdal>(m_dir.File(name), dataType);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void. After a failed Create the object is still returned and the test goes on with it.
        EXPECT_TRUE(raster->Create(m_dem->GetGrid(), m_dir.File(name), stkRasterOutputOptions()));
        return raster;
    }

    static RasterMatrix Whole(stkDataInterfaceRasterGdal& raster) {
        RasterMatrix data;
        EXPECT_TRUE(raster.LoadData(data, 0, 0, 0, 0));
        return data;
    }

    // Declared before the DEM so that it is destroyed after it: the dataset is released while its
    // folder object still exists.
    stktest::TempDir m_dir;
    std::unique_ptr<stkDatasetDem> m_dem;
};

TEST_F(GdalResultFile, SavedValuesAreConvertedToTheCellType) {
    // Above FLT_MAX, but by far less than half the spacing of floats there, so it rounds back to
    // FLT_MAX. The much larger 1e300 becomes infinity.
    const double justPastFloat = static_cast<double>(FLT_MAX) * (1.0 + 1e-9);
    // The integer types treat values out of range differently. The unsigned ones wrap finite
    // values, so 4294967297 is stored as 1, while the signed one stops at its limits, so
    // 2147483648 becomes 2147483647. NaN becomes 0 in all three, and infinities go to the nearest
    // limit.
    struct Case {
        const char* name;
        int dataType;
        RasterMatrix written;
        RasterMatrix read;
    };
    // clang-format off
    const Case cases[] = {
        // Truncation toward zero, then the low 8 bits: 300 -> 44, -1 -> 255.
        {"byte", RasterByte, Rows({{2.9, 300, -1}, {NaN, Inf, -Inf}}), Rows({{2, 44, 255}, {0, 255, 0}})},
        {"uint32", RasterUInt32, Rows({{3.9, 4294967297.0, -1}, {NaN, Inf, -Inf}}),
                                 Rows({{3, 1, 4294967295.0}, {0, 4294967295.0, 0}})},
        {"int32", RasterInt32, Rows({{-2.5, 2147483648.0, -1e12}, {NaN, Inf, -Inf}}),
                               Rows({{-2, 2147483647.0, -2147483648.0}, {0, 2147483647.0, -2147483648.0}})},
        {"float32", RasterFloat32, Rows({{0.1, 1e300, justPastFloat}, {NaN, Inf, -1e300}}),
                                   Rows({{static_cast<double>(0.1f), Inf, FLT_MAX}, {NaN, Inf, -Inf}})},
        {"float64", RasterFloat64, Rows({{0.1, 1e300, -7}, {NaN, Inf, -Inf}}), Rows({{0.1, 1e300, -7}, {NaN, Inf, -Inf}})},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raster = Make(c.dataType, std::string(c.name) + ".tif");
        ASSERT_TRUE(raster->SaveData(c.written, 0, 0));
        ExpectSameCells(Whole(*raster), c.read);
    }
}

// The matrix to merge is first converted to the cell type, then combined with the stored cells in
// that type's arithmetic. For bytes, 200 + 100 = 300 is stored as 44 and 7 + 250 = 257 as 1.
// Nothing reports such a wrap: the merge returns true.
TEST_F(GdalResultFile, MergesFollowTheCellType) {
    struct Case {
        const char* name;
        int dataType;
        RasterMatrix stored;
        RasterMatrix merged;
        // With NaN the maximum depends on the side: stored NaN with new 2 gives 2, stored 5 with
        // new NaN gives NaN. This is what "stored > new ? stored : new" yields, as a comparison
        // with NaN is false; swapping the operands would change the result.
        RasterMatrix byMaximum;
        RasterMatrix bySum;
    };
    // clang-format off
    const Case cases[] = {
        // Unsigned comparison; sums wrap modulo 256.
        {"byte", RasterByte, Rows({{200, 0, 255}, {7, 7, 7}}), Rows({{100, 3.9, 1}, {7, 0, 250}}),
                             Rows({{200, 3, 255}, {7, 7, 250}}), Rows({{44, 3, 0}, {14, 7, 1}})},
        // Fractions are truncated before the merge: 3.9 adds 3.
        {"uint32", RasterUInt32, Rows({{10, 4294967295.0, 0}, {1, 1, 1}}), Rows({{3.9, 1, 0}, {0, 2, 1}}),
                                 Rows({{10, 4294967295.0, 0}, {1, 2, 1}}), Rows({{13, 0, 0}, {1, 3, 2}})},
        // Signed comparison; the sum wraps modulo 2^32.
        {"int32", RasterInt32, Rows({{-5, -5, 2147483647.0}, {0, 0, 0}}), Rows({{3, -7, 1}, {-1, 0, 0}}),
                               Rows({{3, -5, 2147483647.0}, {0, 0, 0}}), Rows({{-2, -12, -2147483648.0}, {-1, 0, 0}})},
        // A NaN on either side gives the new value by maximum, NaN by sum; sums in single precision.
        {"float32", RasterFloat32, Rows({{NaN, 5, 0.1}, {1, 1, 1}}), Rows({{2, NaN, 0.2}, {0, 1, 2}}),
                                   Rows({{2, NaN, static_cast<double>(0.2f)}, {1, 1, 2}}),
                                   Rows({{NaN, NaN, static_cast<double>(0.1f + 0.2f)}, {1, 2, 3}})},
        {"float64", RasterFloat64, Rows({{NaN, 5, 0.1}, {1, 1, 1}}), Rows({{2, NaN, 0.2}, {0, 1, 2}}),
                                   Rows({{2, NaN, 0.2}, {1, 1, 2}}), Rows({{NaN, NaN, 0.1 + 0.2}, {1, 2, 3}})},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto byMaximum = Make(c.dataType, std::string(c.name) + "-max.tif");
        ASSERT_TRUE(byMaximum->SaveData(c.stored, 0, 0));
        ASSERT_TRUE(byMaximum->CombineDataMax(c.merged, 0, 0));
        ExpectSameCells(Whole(*byMaximum), c.byMaximum);

        // The sum gets a file of its own, because a merge overwrites the stored cells and the
        // maximum would otherwise be its starting point.
        auto bySum = Make(c.dataType, std::string(c.name) + "-sum.tif");
        ASSERT_TRUE(bySum->SaveData(c.stored, 0, 0));
        ASSERT_TRUE(bySum->CombineDataSum(c.merged, 0, 0));
        ExpectSameCells(Whole(*bySum), c.bySum);
    }
}

TEST_F(GdalResultFile, MergeIntoAWindowOfANonSquareRaster) {
    auto raster = Make(RasterFloat64, "window.tif");
    // The merge starts from a newly created file, whose cells read as zero. The offsets are
    // column, then row: this puts 1 and 2 into row 1, columns 1 and 2.
    ASSERT_TRUE(raster->CombineDataSum(Rows({{1, 2}}), 1, 1));
    // A window of 2 rows and 1 column at column 2. It overlaps the cell holding 2, where the
    // maximum with 6 gives 6, and leaves the 1 beside it alone.
    ASSERT_TRUE(raster->CombineDataMax(Rows({{5}, {6}}), 2, 0));
    ExpectSameCells(Whole(*raster), Rows({{0, 0, 5}, {0, 1, 6}}));
}

TEST_F(GdalResultFile, MergePastTheRasterChangesNothing) {
    auto raster = Make(RasterUInt32, "past.tif");
    ASSERT_TRUE(raster->SaveData(Rows({{1, 2, 3}, {4, 5, 6}}), 0, 0));
    for (bool maximum : {true, false}) {
        SCOPED_TRACE(maximum ? "maximum" : "sum");
        stktest::LogCapture log;
        QuietGdal quiet;
        // Three columns from column 1 would end at column 4 of a raster with 3. The merge fails
        // while loading the stored cells, before any write, so even the columns that would fit
        // keep their values.
        const RasterMatrix tooWide = RasterMatrix::Constant(1, 3, 9.0);
        EXPECT_FALSE(maximum ? raster->CombineDataMax(tooWide, 1, 0) : raster->CombineDataSum(tooWide, 1, 0));
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The file past data couldn't be loaded."});
    }
    ExpectSameCells(Whole(*raster), Rows({{1, 2, 3}, {4, 5, 6}}));
}

TEST_F(GdalResultFile, SaveFailuresAreReported) {
    auto raster = Make(RasterFloat64, "save.tif");
    stktest::LogCapture log;
    QuietGdal quiet;
    EXPECT_FALSE(raster->SaveData(RasterMatrix::Ones(1, 4), 0, 0));
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"GDAL error when saving output files."});

    // An input is opened read-only: nothing can be written into it.
    log.Clear();
    stkDataInterfaceRasterGdal input(m_dir.File("dem.tif"), RasterFloat64);
    ASSERT_TRUE(input.Open());
    EXPECT_FALSE(input.SaveData(RasterMatrix::Ones(1, 1), 0, 0));
    // Reading the stored cells works on an input, so the merge gets as far as writing and reports
    // the saving error, not the loading one.
    EXPECT_FALSE(input.CombineDataSum(RasterMatrix::Ones(1, 1), 0, 0));
    EXPECT_EQ(log.Texts(wxLOG_Error), (std::vector<std::string>{"GDAL error when saving output files.",
                                                                "GDAL error when saving output files."}));
    // Closed before the file is read again, so that the check sees the file itself and not cells
    // held by this object.
    input.Close();
    ExpectSameCells(stktest::ReadRaster(m_dir.File("dem.tif")), RasterMatrix::Zero(2, 3));
}

TEST(GdalRaster, PathsReachGdalAsUtf8) {
    stktest::TempDir dir;
    // The bytes are written as escapes, so the name does not depend on the encoding of the source
    // file. A hex escape takes in every hex digit that follows; here it ends at "h" and at the
    // dot, but a letter from a to f would be swallowed.
    const std::string path = dir.File("H\xC3\xB6he \xC3\xBC.tif");  // "Höhe ü.tif"
    ASSERT_TRUE(stktest::WriteGeoTiff(path, ThreeByFour(), {50.0, 300.0, 10.0}));
    // Converted explicitly, because building a wxString straight from a char pointer would decode
    // the bytes with the current locale.
    stkDatasetDem dem(wxString::FromUTF8(path.c_str()));
    ASSERT_TRUE(dem.IsLoaded());
    RasterMatrix data;
    // The dataset is asked by coordinates of the upper left corner, 50 and 300, where the GDAL
    // interface above takes offsets in cells. The size is still columns, then rows.
    ASSERT_TRUE(dem.LoadData(data, 50.0, 300.0, 4, 3));
    ExpectSameCells(data, ThreeByFour());
}
