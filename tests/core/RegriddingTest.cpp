#include <cmath>
#include <limits>
#include <memory>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <wx/filename.h>

#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDatasetRaster.h"
#include "params/stkParameters.h"

using stktest::ExpectSameCells;
using stktest::Rows;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// A DEM of 4 rows by 6 columns, origin (1000, 2000), cell size 10, in a projection; the run
// folder of the parameters does not exist yet.
class Regridding : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("dem.tif"), RasterMatrix::Zero(4, 6), Layout(1000, 2000, 10)));
        m_dem = std::make_unique<stkDatasetDem>(m_dir.File("dem.tif"));
        ASSERT_TRUE(m_dem->IsLoaded());
        m_parameters.outputDir = m_dir.Path();
        m_parameters.runName = "run";
    }

    static stktest::RasterSpec Layout(double x, double y, double cellSize) {
        stktest::RasterSpec layout{x, y, cellSize};
        layout.projectionEpsg = "EPSG:2056";
        return layout;
    }

    std::string RunFile(const std::string& name) const { return m_dir.File("run/" + name); }

    static void ExpectOnTheDemGrid(const std::string& path, const std::string& demPath) {
        GDALDataset* regridded = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
        GDALDataset* dem = static_cast<GDALDataset*>(GDALOpen(demPath.c_str(), GA_ReadOnly));
        ASSERT_NE(regridded, nullptr);
        ASSERT_NE(dem, nullptr);
        EXPECT_EQ(regridded->GetRasterBand(1)->GetRasterDataType(), GDT_Float32);
        EXPECT_EQ(regridded->GetRasterXSize(), dem->GetRasterXSize());
        EXPECT_EQ(regridded->GetRasterYSize(), dem->GetRasterYSize());
        double gt[6], demGt[6];
        regridded->GetGeoTransform(gt);
        dem->GetGeoTransform(demGt);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(gt[i], demGt[i]) << i;
        EXPECT_STREQ(regridded->GetProjectionRef(), dem->GetProjectionRef());
        GDALClose(regridded);
        GDALClose(dem);
    }

    stktest::TempDir m_dir;
    std::unique_ptr<stkDatasetDem> m_dem;
    stkParameters m_parameters;
};

}  // namespace

TEST_F(Regridding, CoarserInputIsSpreadOverTheDemCells) {
    const std::string path = m_dir.File("src.tif");
    // Cells of 20: each covers 2 by 2 DEM cells.
    ASSERT_TRUE(stktest::WriteGeoTiff(path, Rows({{1, 2, 3}, {4, 5, 6}}), Layout(1000, 2000, 20)));
    const std::string input = stktest::ReadFileBytes(path);

    stktest::LogCapture log;
    stkDatasetSources sources(path, m_dem.get(), m_parameters.GetRunOutputDir());
    ASSERT_TRUE(sources.IsLoaded()) << log.Dump();
    EXPECT_EQ(log.Texts(wxLOG_Warning), std::vector<std::string>{"The raster was regridded (" + path + ")"});
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
    // The run log says how, so that the study can be repeated.
    EXPECT_TRUE(log.Has(wxLOG_Message, path + " was regridded onto the grid of the DEM with the resampling \"max\", "
                                              "from cells of 20 to cells of 10, into " + RunFile("src-regridded.tif") +
                                              "."))
        << log.Dump();

    // The dataset keeps naming its input; its interface reads the regridded copy, read-only.
    EXPECT_EQ(sources.GetFileName().GetFullPath(), path);
    auto* gdal = static_cast<stkDataInterfaceRasterGdal*>(sources.GetDataInterface());
    EXPECT_EQ(gdal->GetFileName().GetFullPath(), RunFile("src-regridded.tif"));
    EXPECT_EQ(gdal->GetDataset()->GetAccess(), GA_ReadOnly);
    EXPECT_EQ(sources.GetCellSize(), 10.0);
    EXPECT_EQ(sources.GetNbCols(), 6);
    EXPECT_EQ(sources.GetNbRows(), 4);
    EXPECT_EQ(sources.GetOriginX(), 1000.0);
    EXPECT_EQ(sources.GetOriginY(), 2000.0);
    ExpectOnTheDemGrid(RunFile("src-regridded.tif"), m_dir.File("dem.tif"));

    RasterMatrix data;
    ASSERT_TRUE(sources.LoadData(data, 1000, 2000, 6, 4));
    // clang-format off
    ExpectSameCells(data, Rows({{1, 1, 2, 2, 3, 3},
                                {1, 1, 2, 2, 3, 3},
                                {4, 4, 5, 5, 6, 6},
                                {4, 4, 5, 5, 6, 6}}));
    // clang-format on
    EXPECT_EQ(stktest::ReadFileBytes(path), input);
}

TEST_F(Regridding, FinerInputTakesTheMaximumOrTheMinimum) {
    // Cells of 5: 2 by 2 of them make one DEM cell. Only the top-left 4 by 4 DEM cells are covered.
    // clang-format off
    const RasterMatrix fine = Rows({{1, 2,   3, 4,   5, 6,   7, 8},
                                    {9, 1,   2, 3,   4, 5,   6, 7},
                                    {8, 9,   1, 2,   3, 4,   5, 6},
                                    {7, 8,   9, 1,   2, 3,   4, 5},
                                    {6, 7,   8, 9,   1, 2,   3, 4},
                                    {5, 6,   7, 8,   9, 1,   2, 3},
                                    {4, 5,   6, 7,   8, 9,   1, 2},
                                    {3, 4,   5, 6,   7, 8,   9, 1}});
    const RasterMatrix byMax = Rows({{9, 4, 6, 8, 0, 0},
                                     {9, 9, 4, 6, 0, 0},
                                     {7, 9, 9, 4, 0, 0},
                                     {5, 7, 9, 9, 0, 0}});
    const RasterMatrix byMin = Rows({{1, 2, 4, 6, 0, 0},
                                     {7, 1, 2, 4, 0, 0},
                                     {5, 7, 1, 2, 0, 0},
                                     {3, 5, 7, 1, 0, 0}});
    // clang-format on
    ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("fine.tif"), fine, Layout(1000, 2000, 5)));
    ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("angles.tif"), fine, Layout(1000, 2000, 5)));

    stkDatasetSources sources(m_dir.File("fine.tif"), m_dem.get(), m_parameters.GetRunOutputDir());
    ASSERT_TRUE(sources.IsLoaded());
    RasterMatrix data;
    ASSERT_TRUE(sources.LoadData(data, 1000, 2000, 6, 4));
    ExpectSameCells(data, byMax);

    stkDatasetReachAngles angles(m_dir.File("angles.tif"), m_dem.get(), m_parameters.GetRunOutputDir());
    ASSERT_TRUE(angles.IsLoaded());
    ASSERT_TRUE(angles.LoadData(data, 1000, 2000, 6, 4));
    ExpectSameCells(data, byMin);
}

TEST_F(Regridding, ZeroAsNodataMakesUncoveredCellsNaN) {
    // One column of cells of 20 from x = 1040: the DEM's first two columns are far from it and no
    // input cell reaches them. The input's nodata cell leaves its four DEM cells unwritten.
    stktest::RasterSpec layout = Layout(1040, 2000, 20);
    layout.hasNodata = true;
    layout.nodata = -9999;
    ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("src.tif"), Rows({{-9999}, {7}}), layout));

    for (bool nodataPreference : {false, true}) {
        SCOPED_TRACE(nodataPreference);
        stkRasterOutputOptions options;
        options.zeroIsNodata = nodataPreference;
        m_parameters.runName = nodataPreference ? "with-nodata" : "without-nodata";
        stkDatasetSources sources(m_dir.File("src.tif"), m_dem.get(), m_parameters.GetRunOutputDir(), options);
        ASSERT_TRUE(sources.IsLoaded());
        RasterMatrix data;
        ASSERT_TRUE(sources.LoadData(data, 1000, 2000, 6, 4));
        const double z = nodataPreference ? NaN : 0.0;
        // Columns 2 and 3 lie within one input cell of the input's edge, where GDAL's maximum
        // kernel still takes the edge cell: they are left out.
        ExpectSameCells(data.leftCols(2), RasterMatrix::Constant(4, 2, z));
        ExpectSameCells(data.rightCols(2), Rows({{z, z}, {z, z}, {7, 7}, {7, 7}}));
        double nodata = 1;
        EXPECT_EQ(stktest::ReadNodata(m_dir.File(m_parameters.runName.ToStdString() + "/src-regridded.tif"), nodata),
                  nodataPreference);
        if (nodataPreference) {
            EXPECT_EQ(nodata, 0.0);
        }
    }
}

TEST_F(Regridding, ARegriddedCopyIsNeverOverwritten) {
    const std::string path = m_dir.File("dem.north.tif");
    ASSERT_TRUE(stktest::WriteGeoTiff(path, Rows({{1, 2}, {3, 4}}), Layout(1000, 2000, 20)));
    {
        stkDatasetSources first(path, m_dem.get(), m_parameters.GetRunOutputDir());
        ASSERT_TRUE(first.IsLoaded());
    }
    // Only the last extension goes.
    const std::string regridded = RunFile("dem.north-regridded.tif");
    ASSERT_TRUE(wxFileName::FileExists(regridded));
    const std::string before = stktest::ReadFileBytes(regridded);

    // A later chunk of the same run.
    stktest::LogCapture log;
    stkDatasetSources second(path, m_dem.get(), m_parameters.GetRunOutputDir());
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_EQ(log.Texts(wxLOG_Error), (std::vector<std::string>{"The file " + regridded + " already exists.",
                                                                "Could not generate new dataset based on " + path}));
    EXPECT_EQ(stktest::ReadFileBytes(regridded), before);
}

TEST_F(Regridding, WithoutARunFolderNothingIsRegridded) {
    const std::string path = m_dir.File("src.tif");
    ASSERT_TRUE(stktest::WriteGeoTiff(path, Rows({{1, 2}, {3, 4}}), Layout(1000, 2000, 20)));
    stktest::LogCapture log;
    stkDatasetReachAngles angles(path, m_dem.get(), wxEmptyString);
    EXPECT_FALSE(angles.IsLoaded());
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"Could not generate new dataset based on " + path});
}
