// Every output of complete runs over small scenes, for each spreading algorithm, friction and
// persistence model, held to checksums recorded from the straightforward engine. A speed-up must
// leave every raster bit for bit as it was: any change here is a change of results. The extent
// polygons of every case are valid geometries that cover exactly the cells reached.
//
// To print the current checksums (after a deliberate change of results): STK_PRINT_GOLDEN=1.
// The polygons of ten cases changed once on purpose: rings that touch themselves or each other
// (cells meeting only at a corner) were made valid over the same cells (same features, same ids,
// same areas).

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include "RunModelCases.h"
#include "TestHelpers.h"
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

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 14695981039346656037ULL) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The cells as doubles, whatever the file's encoding.
uint64_t RasterChecksum(const wxString& path) {
    RasterMatrix m = stktest::ReadRaster(path.ToStdString());
    if (m.size() == 0) return 0;
    return Fnv1a(m.data(), sizeof(double) * static_cast<size_t>(m.size()));
}

// Features with their "id" and the exact vertices of their geometry, in file order.
uint64_t PolygonsChecksum(const wxString& path) {
    GDALDataset* ds =
        static_cast<GDALDataset*>(GDALOpenEx(path.utf8_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    if (!ds) return 0;
    uint64_t hash = 14695981039346656037ULL;
    for (auto& feature : *ds->GetLayer(0)) {
        const int id = feature->GetFieldAsInteger("id");
        hash = Fnv1a(&id, sizeof(id), hash);
        const OGRGeometry* geometry = feature->GetGeometryRef();
        std::vector<unsigned char> wkb(geometry->WkbSize());
        geometry->exportToWkb(wkbNDR, wkb.data());
        hash = Fnv1a(wkb.data(), wkb.size(), hash);
    }
    GDALClose(ds);
    return hash;
}

// Features whose geometry GIS tools refuse (OGC validity, as GEOS tests it) and the total area of
// the features, in map units.
struct PolygonsSurvey {
    int features = 0;
    int invalid = 0;
    double area = 0.0;
};

PolygonsSurvey SurveyPolygons(const wxString& path) {
    PolygonsSurvey survey;
    GDALDataset* ds =
        static_cast<GDALDataset*>(GDALOpenEx(path.utf8_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    if (!ds) return survey;
    for (auto& feature : *ds->GetLayer(0)) {
        const OGRGeometry* geometry = feature->GetGeometryRef();
        ++survey.features;
        if (!geometry || !geometry->IsValid()) ++survey.invalid;
        if (geometry) survey.area += OGR_G_Area(OGRGeometry::ToHandle(const_cast<OGRGeometry*>(geometry)));
    }
    GDALClose(ds);
    return survey;
}

// A 320 x 300 slope with ridges and gullies, flattening to the south, with a closed depression;
// a band of source cells with values from 0.2 to 1.4 near the top.
void WriteSlopeScene(const TempDir& dir) {
    const int rows = 300, cols = 320;
    RasterMatrix dem(rows, cols), sources = RasterMatrix::Zero(rows, cols), angles(rows, cols);
    for (int r = 0; r < rows; ++r) {
        double floor = 0.0;
        for (int k = 0; k < r; ++k) floor += 10.0 * std::tan((4.0 + 36.0 * std::max(0.0, 1.0 - k / 180.0)) * M_PI / 180.0);
        for (int c = 0; c < cols; ++c) {
            const double ridges = 12.0 * std::cos(c / 9.0) * (1.0 - r / 300.0);
            const double pit = -15.0 * std::exp(-(std::pow(r - 230.0, 2) + std::pow(c - 160.0, 2)) / 200.0);
            dem(r, c) = 3000.0 - floor + ridges + pit + 0.002 * c * r;
            angles(r, c) = 18.0 + 8.0 * std::sin(c / 23.0) + r / 50.0;
        }
    }
    for (int r = 12; r < 40; r += 5) {
        for (int c = 8; c < cols - 8; c += 13) sources(r, c) = 0.2 + 0.1 * ((r + c) % 13);
    }
    RasterSpec layout;
    layout.originX = 600000.0;
    layout.originY = 200000.0;
    layout.cellSize = 10.0;
    layout.projectionEpsg = "EPSG:2056";
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("slope-dem.tif"), dem, layout));
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("slope-sources.tif"), sources, layout));
    // The reach angles on cells twice as large: regridded onto the DEM grid with "min".
    RasterMatrix coarse(rows / 2, cols / 2);
    for (int r = 0; r < rows / 2; ++r)
        for (int c = 0; c < cols / 2; ++c) coarse(r, c) = angles(2 * r, 2 * c);
    layout.cellSize = 20.0;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("slope-angles.tif"), coarse, layout));
}

// A slope falling east over two tile columns (1100 x 120 cells): the masses cross the border of
// the tiles, and reach the grid's east edge.
void WriteEastScene(const TempDir& dir) {
    const int rows = 120, cols = 1100;
    RasterMatrix dem(rows, cols), sources = RasterMatrix::Zero(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            dem(r, c) = 9000.0 - 7.0 * c + 10.0 * std::sin(r / 7.0) + 0.01 * (r - 60) * (r - 60);
        }
    }
    for (int r = 20; r < 100; r += 9) {
        for (int c : {900, 960, 1005, 1015, 1080}) sources(r, c) = 1.0;
    }
    RasterSpec layout;
    layout.cellSize = 5.0;
    layout.originX = 1000.0;
    layout.originY = 5000.0;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("east-dem.tif"), dem, layout));
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("east-sources.tif"), sources, layout));
}

struct GoldenCase {
    const char* name;
    const char* scene;  // "slope" or "east"
    stktest::RunModel model;
    uint64_t expected[7];  // six rasters, then the polygons
};

// clang-format off
const GoldenCase kCases[] = {
    {"holmgren-reach", "slope", {"holmgren", 4, 2, "reach-angle", 22, 0, 40, "weights", "default", 0, 0, false, ""},
     {0x5cfe58c6013d44a9ULL, 0x3f031bcfa15192f9ULL, 0x69b8df7388b09c38ULL, 0x4cad31bae5e32745ULL, 0x34c125aae0d634e6ULL, 0xec4fa75095d83768ULL, 0xb2b1a77a39b790c3ULL}},
    {"holmgren1-perla-gamma", "slope", {"holmgren", 1, 0, "perla", 0.25, 150, 0, "weights", "gamma", 0, 0, false, ""},
     {0xdff27b3644d96deaULL, 0x74c6e7e6cdb6dc75ULL, 0x115472cbfcd01738ULL, 0x5946dbda35fd14f8ULL, 0x2073ba13b1b27417ULL, 0xa05378e410f97d27ULL, 0x44ac2dcbe4cc2d98ULL}},
    {"d8-reach-null", "slope", {"d8", 0, 0, "reach-angle", 20, 0, 0, "weights", "null", 0, 0, false, ""},
     {0xb8b91e2659da5978ULL, 0x9c717b909063d6fcULL, 0xb8b91e2659da5978ULL, 0x9c717b909063d6fcULL, 0x6732fb7fdff4f63fULL, 0x48576014d1dce970ULL, 0x8b82dea7b78b7e18ULL}},
    {"dinf-reach-memory", "slope", {"dinf", 0, 0, "reach-angle", 22, 0, 0, "memory", "", 10, 120, false, ""},
     {0x3de77202d7c09dc8ULL, 0xa15ec6c2a54e9eacULL, 0xb0fa1cdac2e769e5ULL, 0xb8b0b69c3026ca18ULL, 0x4d3ac450c08ec542ULL, 0x00daed49cea5095bULL, 0x1c2a10e3628e4a33ULL}},
    {"fairfield-variable-cosine", "slope", {"fairfield", 0, 0, "variable-reach-angle", 0, 0, 0, "weights", "cosine", 0, 0, false, ""},
     {0xee54b16af52ceb5bULL, 0x60011968516e7e9fULL, 0x0669a68687316918ULL, 0x01f61ae9e4d032a0ULL, 0xbba06a7ef223fd5dULL, 0xce4eb223379370d1ULL, 0x2049ca808ceb1857ULL}},
    {"freeman-reach-memory", "slope", {"freeman", 0, 0, "reach-angle", 21, 0, 30, "memory", "", 20, 200, false, ""},
     {0x5a90c9c0c3a99141ULL, 0xfde0a4531a530d66ULL, 0x1e393715094c6a05ULL, 0x07fa60a8e4045cb0ULL, 0x4d456c2146e8759dULL, 0x15f10e03c91022d4ULL, 0x4c51430b70b61c0aULL}},
    {"quinn-perla-default", "slope", {"quinn", 0, 0, "perla", 0.3, 100, 25, "weights", "default", 0, 0, false, ""},
     {0x549cbf9fa47e100aULL, 0x22af9e579cca050eULL, 0x6976f33ee384c3d8ULL, 0x1a2b0c50674fdc9aULL, 0xc31d2af6b2db7d4dULL, 0x09fd68bd2b7b333eULL, 0xbbfa21661fd20dd0ULL}},
    {"gamma-reach-default", "slope", {"gamma", 2, 20, "reach-angle", 22, 0, 0, "weights", "default", 0, 0, false, ""},
     {0xd03003e1df5f0378ULL, 0x192955b1a8f9fb4cULL, 0x617dd780fb80c545ULL, 0xfed3e548eb433721ULL, 0x3ca4777880e72ccdULL, 0xb43cc8af9a4e007fULL, 0xb44c9186c5d24af9ULL}},
    {"gamma0-reach-null", "slope", {"gamma", 1, 0, "reach-angle", 24, 0, 0, "weights", "null", 0, 0, false, ""},
     {0xbe35a3d7ef3a626dULL, 0x7128f27d163594dbULL, 0xfe41b34e65fe37c5ULL, 0xc0da999993266bf9ULL, 0xccb382b914af83adULL, 0x12c50db8c8dc03baULL, 0xa08b9241dd23310aULL}},
    {"conefall-reach-default", "slope", {"conefall", 0, 0, "reach-angle", 30, 0, 0, "weights", "default", 0, 0, false, ""},
     {0x1a2f092179d528d8ULL, 0x02035eb2aa9a3251ULL, 0xfb9c5045dabd9f78ULL, 0x78eed2f9222ce802ULL, 0x89657c9e0e29084eULL, 0x91c4e319c03190a0ULL, 0x4b28d993bb4dc3eeULL}},
    {"rho8-values-straight", "slope", {"rho8", 0, 0, "reach-angle", 22, 0, 0, "weights", "default", 0, 0, true, "/Processing/AvoidStraightPatterns=1;/Processing/Precision=0.001"},
     {0x1d06ed620ac39c5bULL, 0xd09d8be683f62b05ULL, 0xe167f02e15634a78ULL, 0x701619048592e72dULL, 0x398f81cb33c2492dULL, 0xc573b19e1257123cULL, 0x708414f805b216c3ULL}},
    {"holmgren-east-tiles", "east", {"holmgren", 3, 1, "reach-angle", 25, 0, 0, "memory", "", 6, 150, false, ""},
     {0x055d90ab2ef718f5ULL, 0xe607ea0e9feb56a8ULL, 0xb9b15b097d4176d8ULL, 0x5aca205e665be8c2ULL, 0xbdce92d1b7d23823ULL, 0xae14d5689e19fcbeULL, 0x9b58fd24c2b6cec0ULL}},
};
// clang-format on

class GoldenOutputs : public ::testing::TestWithParam<GoldenCase> {
  protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        WriteSlopeScene(*s_dir);
        WriteEastScene(*s_dir);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static TempDir* s_dir;
};

TempDir* GoldenOutputs::s_dir = nullptr;

TEST_P(GoldenOutputs, RastersAndPolygonsAreUnchanged) {
    const GoldenCase& c = GetParam();
    LogCapture log;

    stktest::PreferencesScope preferences(c.model.preferences);
    stkParameters p;
    p.runName = c.name;
    p.demPath = s_dir->File(std::string(c.scene) + "-dem.tif");
    p.sourcesPath = s_dir->File(std::string(c.scene) + "-sources.tif");
    p.SetOutputDir(s_dir->File("out"));
    stktest::ApplyModel(c.model, s_dir->File("slope-angles.tif"), p);
    OutputParameters& o = p.outputParameters;
    o.susceptibilityMax = o.susceptibilitySum = o.extentMax = o.extentSum = o.velocity = o.energy = true;
    o.polygonsEachPropagation = true;

    // One worker: sums are then added in one order, and the checksums hold for sums too.
    GetThreadsManager()->SetMaxThreadsNb(1);
    ASSERT_TRUE(AdmitRun(p)) << log.Dump();
    stkRunExecutor executor(p, GetThreadsManager());
    const stkRunExecutor::Result result = executor.Execute();
    ASSERT_EQ(result, stkRunExecutor::Completed) << log.Dump();
    EXPECT_GT(executor.GetCellStepsNb(), 1000u) << "the case must spread";

    const wxString base = stkPropagationsManager::GetBasePath(p);
    uint64_t actual[7];
    for (int type = 0; type < 6; ++type) actual[type] = RasterChecksum(base + kSuffixes[type]);
    actual[6] = PolygonsChecksum(base + "_all_extents.shp");

    // Each propagation's features cover exactly the cells it reached, and nothing else: together,
    // as many cells as the number-of-propagations raster adds up.
    const PolygonsSurvey polygons = SurveyPolygons(base + "_all_extents.shp");
    const double cellArea = std::pow(std::strcmp(c.scene, "east") == 0 ? 5.0 : 10.0, 2);
    EXPECT_GT(polygons.features, 0);
    EXPECT_EQ(polygons.invalid, 0);
    EXPECT_EQ(polygons.area, stktest::ReadRaster((base + kSuffixes[ExtentSum]).ToStdString()).sum() * cellArea);

    if (std::getenv("STK_PRINT_GOLDEN")) {
        std::printf("GOLDEN %s {", c.name);
        for (int k = 0; k < 7; ++k) std::printf("0x%016" PRIx64 "ULL%s", actual[k], k < 6 ? ", " : "}\n");
        return;
    }
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(actual[k], c.expected[k]) << (k < 6 ? kSuffixes[k] : "_all_extents.shp");
    }
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenOutputs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return stktest::TestNameOf(info.param.name);
                         });

}  // namespace
