// A map must not depend on where the tile grid falls. One scene is run alone, on one tile, and
// placed at several places of a larger DEM without heights, where its flow crosses tile borders;
// every output of the placed runs holds, on the scene's cells, what the run alone holds, bit for
// bit, and nothing elsewhere. The placed runs have three workers and a memory budget so small that
// tiles are let go and propagations exported after every batch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <wx/filename.h>

#include "RunModelCases.h"
#include "TestHelpers.h"
#include "base/stkMemoryBudget.h"
#include "params/stkParameters.h"
#include "run/stkPropagationsManager.h"
#include "run/stkRunAdmission.h"
#include "run/stkRunExecutor.h"
#include "run/stkThreadsManager.h"

using stktest::LogCapture;
using stktest::RasterSpec;
using stktest::TempDir;

namespace {

const char* const kSuffixes[6] = {"_susceptibility_max.tif", "_susceptibility_sum.tif", "_extent_tot.tif",
                                  "_nb_propagations.tif",    "_velocity.tif",           "_energy.tif"};

const int kSceneSize = 140;
// Two tile rows and two tile columns; the second of each is 280 cells wide, from DEM row (column) 1020.
const int kDemSize = 1300;
const double kCellSize = 10.0;
const double kOriginX = 2600000.0;
const double kOriginY = 1200000.0;
const double kNodata = -9999.0;

// A slope falling south, steep at the top and flattening, cut by gullies, within a 2-cell frame
// without heights; 33 source cells in three rows near the top, with values from 0.2 to 1.4.
struct Scene {
    RasterMatrix dem = RasterMatrix::Constant(kSceneSize, kSceneSize, kNodata);
    RasterMatrix sources = RasterMatrix::Zero(kSceneSize, kSceneSize);
    RasterMatrix angles = RasterMatrix::Constant(kSceneSize, kSceneSize, kNodata);

    Scene() {
        double floor = 0.0;
        for (int r = 2; r < kSceneSize - 2; ++r) {
            floor += kCellSize * std::tan((5.0 + 35.0 * std::max(0.0, 1.0 - r / 110.0)) * M_PI / 180.0);
            for (int c = 2; c < kSceneSize - 2; ++c) {
                dem(r, c) = 3000.0 - floor + 8.0 * std::cos(c / 7.0) * (1.0 - r / 200.0) + 0.003 * c * r;
                angles(r, c) = 19.0 + 6.0 * std::sin(c / 17.0) + r / 60.0;
            }
        }
        for (int r = 8; r <= 16; r += 4) {
            for (int c = 10; c < kSceneSize - 8; c += 12) sources(r, c) = 0.2 + 0.1 * ((r + c) % 13);
        }
    }
};

// Where the scene's top-left cell lies in the large DEM.
struct Placement {
    const char* name;
    int row, col;
};

// The scene's flow runs from its rows 8 to 16 southwards, past its row 70; its sources stand on
// both sides of its column 62.
const Placement kPlacements[] = {
    {"inside one tile", 300, 300},
    {"across a tile row", 960, 300},       // the tile rows' border: scene rows 60 to 63
    {"across a tile column", 300, 960},    // the tile columns' border: scene columns 60 to 63
    {"across a tile corner", 960, 960},
    {"on the last, short tile row and column, at the DEM's edge", kDemSize - kSceneSize, kDemSize - kSceneSize},
};

// The scene alone, or placed into a DEM of kDemSize cells without heights elsewhere, written as
// GeoTIFF files into the folder: "dem.tif", "sources.tif" and "angles.tif". The scene's cells have
// the same map coordinates in both.
void WriteScene(const std::string& folder, const Scene& scene, const Placement* placement) {
    RasterSpec layout;
    layout.cellSize = kCellSize;
    layout.hasNodata = true;
    layout.nodata = kNodata;
    layout.gdalType = "Float32";
    layout.projectionEpsg = "EPSG:2056";
    RasterMatrix dem = scene.dem, sources = scene.sources, angles = scene.angles;
    layout.originX = kOriginX;
    layout.originY = kOriginY;
    if (placement) {
        dem = RasterMatrix::Constant(kDemSize, kDemSize, kNodata);
        sources = RasterMatrix::Zero(kDemSize, kDemSize);
        angles = RasterMatrix::Constant(kDemSize, kDemSize, kNodata);
        dem.block(placement->row, placement->col, kSceneSize, kSceneSize) = scene.dem;
        sources.block(placement->row, placement->col, kSceneSize, kSceneSize) = scene.sources;
        angles.block(placement->row, placement->col, kSceneSize, kSceneSize) = scene.angles;
        layout.originX = kOriginX - placement->col * kCellSize;
        layout.originY = kOriginY + placement->row * kCellSize;
    }
    ASSERT_TRUE(stktest::WriteGeoTiff(folder + "dem.tif", dem, layout));
    ASSERT_TRUE(stktest::WriteGeoTiff(folder + "angles.tif", angles, layout));
    layout.hasNodata = false;
    ASSERT_TRUE(stktest::WriteGeoTiff(folder + "sources.tif", sources, layout));
}

struct ModelCase {
    const char* name;
    stktest::RunModel model;
};

// clang-format off
const ModelCase kModels[] = {
    {"holmgren", {"holmgren", 4, 2, "reach-angle", 22, 0, 40, "weights", "default", 0, 0, false, ""}},
    {"d8", {"d8", 0, 0, "reach-angle", 20, 0, 0, "weights", "null", 0, 0, false, ""}},
    {"dinf-perla-memory", {"dinf", 0, 0, "perla", 0.25, 150, 0, "memory", "", 10, 120, false, ""}},
    {"fairfield-variable", {"fairfield", 0, 0, "variable-reach-angle", 0, 0, 0, "weights", "cosine", 0, 0, false, ""}},
    {"quinn-perla", {"quinn", 0, 0, "perla", 0.3, 100, 25, "weights", "default", 0, 0, false, ""}},
    {"freeman-memory", {"freeman", 0, 0, "reach-angle", 21, 0, 30, "memory", "", 20, 200, false, ""}},
    {"gamma", {"gamma", 2, 20, "reach-angle", 22, 0, 0, "weights", "gamma", 0, 0, false, ""}},
    {"rho8-values-straight", {"rho8", 0, 0, "reach-angle", 22, 0, 0, "weights", "default", 0, 0, true,
                              "/Processing/AvoidStraightPatterns=1;/Processing/Precision=0.001"}},
    {"conefall", {"conefall", 0, 0, "reach-angle", 20, 0, 0, "weights", "default", 0, 0, false, ""}},
};
// clang-format on

stkParameters RunParameters(const ModelCase& m, const std::string& folder) {
    stkParameters p;
    p.runName = m.name;
    p.demPath = folder + "dem.tif";
    p.sourcesPath = folder + "sources.tif";
    p.SetOutputDir(folder + "out");
    p.sourceCondition = GT;
    p.sourceValue = 0.0;
    stktest::ApplyModel(m.model, folder + "angles.tif", p);
    OutputParameters& o = p.outputParameters;
    o.susceptibilityMax = o.susceptibilitySum = o.extentMax = o.extentSum = o.velocity = o.energy = true;
    o.polygonsEachPropagation = true;
    return p;
}

// A memory budget set for a run, and the machine's again after it.
struct MemoryBudgetScope {
    explicit MemoryBudgetScope(size_t bytes) { SetMemoryBudget(bytes); }
    ~MemoryBudgetScope() { SetMemoryBudget(0); }
};

// Features of a polygon file: the "id" of each, in file order, and the vertices of its rings as
// cells counted from the scene's top-left corner (origin x, y), which must fall on cell corners.
typedef std::vector<std::pair<int, std::vector<std::pair<long, long>>>> Features;

void AppendRings(const OGRGeometry* geometry, double x, double y, std::vector<std::pair<long, long>>& vertices) {
    const OGRPolygon* polygon = geometry->toPolygon();
    for (const OGRLinearRing* ring : *polygon) {
        for (const OGRPoint& point : *ring) {
            const double col = (point.getX() - x) / kCellSize;
            const double row = (y - point.getY()) / kCellSize;
            EXPECT_EQ(col, std::round(col));
            EXPECT_EQ(row, std::round(row));
            vertices.emplace_back(std::lround(row), std::lround(col));
        }
    }
}

Features ReadFeatures(const wxString& path, double x, double y) {
    Features features;
    GDALDataset* ds =
        static_cast<GDALDataset*>(GDALOpenEx(path.utf8_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    EXPECT_NE(ds, nullptr) << path;
    if (!ds) return features;
    for (auto& feature : *ds->GetLayer(0)) {
        std::vector<std::pair<long, long>> vertices;
        const OGRGeometry* geometry = feature->GetGeometryRef();
        if (wkbFlatten(geometry->getGeometryType()) == wkbPolygon) AppendRings(geometry, x, y, vertices);
        features.emplace_back(feature->GetFieldAsInteger("id"), vertices);
    }
    GDALClose(ds);
    return features;
}

// Runs the parameters with that number of workers; false (with the log) when the run fails.
bool Completes(const stkParameters& p, int workers, LogCapture& log) {
    GetThreadsManager()->SetMaxThreadsNb(workers);
    EXPECT_TRUE(AdmitRun(p)) << log.Dump();
    stkRunExecutor executor(p, GetThreadsManager());
    return executor.Execute() == stkRunExecutor::Completed;
}

class TilePlacement : public ::testing::TestWithParam<ModelCase> {
  protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        const Scene scene;
        wxFileName::Mkdir(s_dir->File("alone"));
        WriteScene(s_dir->File("alone/"), scene, nullptr);
        for (size_t k = 0; k < sizeof(kPlacements) / sizeof(kPlacements[0]); ++k) {
            const std::string folder = s_dir->File("placed-" + std::to_string(k) + "/");
            wxFileName::Mkdir(folder);
            WriteScene(folder, scene, &kPlacements[k]);
        }
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static TempDir* s_dir;
};

TempDir* TilePlacement::s_dir = nullptr;

TEST_P(TilePlacement, EveryOutputIsTheOneOfTheSceneAloneOnOneTile) {
    const ModelCase& model = GetParam();
    LogCapture log;
    stktest::PreferencesScope preferences(model.model.preferences);

    const stkParameters alone = RunParameters(model, s_dir->File("alone/"));
    ASSERT_TRUE(Completes(alone, 1, log)) << log.Dump();
    const wxString aloneBase = stkPropagationsManager::GetBasePath(alone);
    std::vector<RasterMatrix> expected;
    for (const char* suffix : kSuffixes) expected.push_back(stktest::ReadRaster((aloneBase + suffix).ToStdString()));
    ASSERT_EQ(expected[2].rows(), kSceneSize);
    // The flow crosses the border rows (60 to 63) and columns of the placed scenes.
    ASSERT_GT(expected[2].bottomRows(kSceneSize - 70).sum(), 0.0) << "the flow must run past row 70";
    ASSERT_GT(expected[2].leftCols(60).sum(), 0.0);
    ASSERT_GT(expected[2].rightCols(kSceneSize - 64).sum(), 0.0);
    const Features expectedFeatures = ReadFeatures(aloneBase + "_all_extents.shp", kOriginX, kOriginY);
    ASSERT_FALSE(expectedFeatures.empty());

    MemoryBudgetScope budget(1);
    for (size_t k = 0; k < sizeof(kPlacements) / sizeof(kPlacements[0]); ++k) {
        const Placement& at = kPlacements[k];
        SCOPED_TRACE(at.name);
        const stkParameters placed = RunParameters(model, s_dir->File("placed-" + std::to_string(k) + "/"));
        ASSERT_TRUE(Completes(placed, 3, log)) << log.Dump();
        const wxString base = stkPropagationsManager::GetBasePath(placed);
        for (int type = 0; type < 6; ++type) {
            SCOPED_TRACE(kSuffixes[type]);
            RasterMatrix output = stktest::ReadRaster((base + kSuffixes[type]).ToStdString());
            ASSERT_EQ(output.rows(), kDemSize);
            const RasterMatrix onScene = output.block(at.row, at.col, kSceneSize, kSceneSize);
            const long differing = static_cast<long>((onScene.array() != expected[type].array()).count());
            EXPECT_EQ(differing, 0) << "cells that differ from the scene alone";
            // Nothing is reached beyond the scene.
            output.block(at.row, at.col, kSceneSize, kSceneSize).setZero();
            EXPECT_EQ(output.cwiseAbs().maxCoeff(), 0.0);
        }
        const Features features = ReadFeatures(base + "_all_extents.shp", kOriginX, kOriginY);
        EXPECT_EQ(features.size(), expectedFeatures.size());
        const auto differs = std::mismatch(features.begin(), features.end(), expectedFeatures.begin(),
                                           expectedFeatures.end());
        EXPECT_TRUE(differs.first == features.end())
            << "polygon " << (differs.first - features.begin()) << " (id " << differs.first->first
            << ") differs from the scene alone's";
    }
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ModelCase& m, std::ostream* os) {
    *os << m.name;
}

INSTANTIATE_TEST_SUITE_P(Models, TilePlacement, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             return stktest::TestNameOf(info.param.name);
                         });

}  // namespace
