#include <cmath>
#include <memory>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <wx/filename.h>

#include "RasterTestTools.h"
#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDataInterfaceVectorOgr.h"
#include "data/stkDatasetRaster.h"
#include "data/stkResultRaster.h"
#include "data/stkResultVector.h"

using stktest::ExpectSameCells;
using stktest::QuietGdal;
using stktest::Rows;

namespace {

// A DEM of 25 by 25 cells, origin (1000, 5000), cell size 2, in a projection.
class Results : public testing::Test {
  protected:
    void SetUp() override {
        stktest::RasterSpec layout{1000.0, 5000.0, 2.0};
        layout.projectionEpsg = "EPSG:2056";
        ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("dem.tif"), RasterMatrix::Zero(25, 25), layout));
        m_dem = std::make_unique<stkDatasetDem>(m_dir.File("dem.tif"));
        ASSERT_TRUE(m_dem->IsLoaded());
    }

    stktest::TempDir m_dir;
    std::unique_ptr<stkDatasetDem> m_dem;
};

}  // namespace

TEST_F(Results, MapPositionsBecomeCellOffsets) {
    struct Case {
        const char* name;
        double x, y;
        int col, row;
    };
    const Case cases[] = {
        {"origin", 1000, 5000, 0, 0},
        {"half-way values round away from zero", 1041, 4959, 21, 21},
        {"left of and above the origin", 990, 5010, 0, 0},
        {"floating-point error", 1000 + 3 * 2 - 1e-9, 5000 - 7 * 2 + 1e-9, 3, 7},
    };
    for (bool inMemory : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (inMemory ? "memory: " : "file: ") << c.name);
            stkResultRaster result(inMemory ? "" : m_dir.File(std::string("offsets ") + c.name + ".tif"), RasterFloat64);
            ASSERT_TRUE(result.Create(m_dem->GetGrid()));
            EXPECT_EQ(result.GetGrid().originX, 1000.0);
            EXPECT_EQ(result.GetGrid().originY, 5000.0);
            EXPECT_EQ(result.GetGrid().nbCols, 25);
            EXPECT_EQ(result.GetGrid().nbRows, 25);
            EXPECT_EQ(result.GetGrid().cellSize, 2.0);
            ASSERT_TRUE(result.CombineDataSum(Rows({{1, 2}}), c.x, c.y));
            ASSERT_TRUE(result.CombineDataMax(Rows({{-1, 5}}), c.x, c.y));
            RasterMatrix expected = RasterMatrix::Zero(25, 25);
            expected(c.row, c.col) = 1;
            expected(c.row, c.col + 1) = 5;
            RasterMatrix data;
            ASSERT_TRUE(result.GetDataInterface()->LoadData(data, 0, 0, 25, 25));
            ExpectSameCells(data, expected);
        }
    }
}

TEST_F(Results, InMemoryResultWritesNoFile) {
    stkResultRaster temporary("", RasterFloat32);
    ASSERT_TRUE(temporary.Create(m_dem->GetGrid()));
    stkResultRaster final("", RasterFloat32);
    EXPECT_TRUE(final.CopyFinalRaster(&temporary));
    final.Close();
    temporary.Close();
}

TEST_F(Results, MergePastTheRasterIsRefused) {
    stkResultRaster result(m_dir.File("result.tif"), RasterByte);
    ASSERT_TRUE(result.Create(m_dem->GetGrid()));
    stktest::LogCapture log;
    QuietGdal quiet;
    EXPECT_FALSE(result.CombineDataMax(RasterMatrix::Ones(2, 2), 1048, 5000));
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The file result data couldn't be loaded."});
}

TEST_F(Results, DeletingAnOpenResultClosesItsFile) {
    const std::string path = m_dir.File("result.tif");
    {
        auto result = std::make_unique<stkResultRaster>(path, RasterUInt32);
        ASSERT_TRUE(result->Create(m_dem->GetGrid()));
        ASSERT_TRUE(result->CombineDataSum(Rows({{7, 8}}), 1000, 5000));
    }
    const RasterMatrix written = stktest::ReadRaster(path);
    ASSERT_EQ(written.rows(), 25);
    EXPECT_EQ(written(0, 0), 7);
    EXPECT_EQ(written(0, 1), 8);
}

TEST_F(Results, PolygonShapefileOfARun) {
    const std::string path = m_dir.File("run_all_extents.shp");
    stkResultVector result(path, VectorPolygon);
    ASSERT_TRUE(result.Create(m_dem->GetGrid()));
    stkDataInterfaceVectorOgr* vector = result.GetDataInterface();
    ASSERT_TRUE(vector->CreateFieldInt("id"));

    OGRLayer* layer = vector->GetLayer();
    ASSERT_NE(layer, nullptr);
    // A Shapefile is one layer per file: the format names it after the file, whatever name the
    // layer was created with.
    EXPECT_STREQ(layer->GetName(), "run_all_extents");
    EXPECT_EQ(vector->GetDataset()->GetLayerCount(), 1);
    EXPECT_EQ(wkbFlatten(layer->GetGeomType()), wkbPolygon);
    ASSERT_NE(layer->GetSpatialRef(), nullptr);
    const auto* demInterface = static_cast<stkDataInterfaceRasterGdal*>(m_dem->GetDataInterface());
    EXPECT_TRUE(layer->GetSpatialRef()->IsSame(demInterface->GetDataset()->GetSpatialRef()));
    OGRFeatureDefn* fields = layer->GetLayerDefn();
    ASSERT_EQ(fields->GetFieldCount(), 1);
    EXPECT_STREQ(fields->GetFieldDefn(0)->GetNameRef(), "id");
    EXPECT_EQ(fields->GetFieldDefn(0)->GetType(), OFTInteger);
    result.Close();
    EXPECT_EQ(vector->GetLayer(), nullptr);

    // Read back from disk.
    stkDataInterfaceVectorOgr reopened(path, VectorPolygon);
    ASSERT_TRUE(reopened.Open());
    EXPECT_STREQ(reopened.GetLayer()->GetName(), "run_all_extents");
    EXPECT_EQ(reopened.GetLayer()->GetLayerDefn()->GetFieldCount(), 1);
}

TEST_F(Results, ShapefileOfADemWithoutProjection) {
    ASSERT_TRUE(stktest::WriteGeoTiff(m_dir.File("plain.tif"), RasterMatrix::Zero(2, 2), {0, 20, 10}));
    stkDatasetDem plain(m_dir.File("plain.tif"));
    ASSERT_TRUE(plain.IsLoaded());
    stkResultVector result(m_dir.File("plain.shp"), VectorPolygon);
    ASSERT_TRUE(result.Create(plain.GetGrid()));
    EXPECT_EQ(result.GetDataInterface()->GetLayer()->GetSpatialRef(), nullptr);
}

TEST_F(Results, ShapefileCreationRefusals) {
    const std::string taken = m_dir.File("taken.shp");
    ASSERT_TRUE(stktest::WriteFileBytes(taken, "something"));
    struct Case {
        const char* name;
        std::string path;
        int geometryType;
        std::string error;
    };
    const Case cases[] = {
        {"file exists", taken, VectorPolygon, "The file " + taken + " already exists."},
        {"unknown geometry", m_dir.File("odd.shp"), 5, "Geometry type not specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::LogCapture log;
        stkDataInterfaceVectorOgr vector(c.path, c.geometryType);
        EXPECT_FALSE(vector.Create(m_dem->GetGrid(), c.path));
        EXPECT_EQ(vector.GetDataset(), nullptr);
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{c.error});
    }
    EXPECT_EQ(stktest::ReadFileBytes(taken), "something");
}

TEST_F(Results, OpeningAVectorFileNeedsExactlyOneLayer) {
    // A folder of two Shapefiles opens as one data source with two layers.
    const std::string folder = m_dir.File("two-layers");
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    for (const char* name : {"/a.shp", "/b.shp"}) {
        stkDataInterfaceVectorOgr vector(folder + name, VectorPoint);
        ASSERT_TRUE(vector.Create(m_dem->GetGrid(), folder + name));
    }
    stkDataInterfaceVectorOgr both(folder, VectorPoint);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        stktest::LogCapture log;
        EXPECT_FALSE(both.Open());
        EXPECT_EQ(both.GetDataset(), nullptr);
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"More than one layer found in the data."});
    }

    const std::string missing = m_dir.File("missing.shp");
    stkDataInterfaceVectorOgr absent(missing, VectorPoint);
    stktest::LogCapture log;
    QuietGdal quiet;
    EXPECT_FALSE(absent.Open());
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The file " + missing + " could not be opened."});
}
