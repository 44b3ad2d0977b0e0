// Every output of complete runs over small scenes, for each spreading algorithm, friction and
// persistence model, held to checksums recorded from the straightforward engine. A speed-up must
// leave every raster bit for bit as it was: any change here is a change of results.
//
// To print the current checksums (after a deliberate change of results): STK_PRINT_GOLDEN=1.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "TestHelpers.h"
#include "stkConfig.h"
#include "stkParameters.h"
#include "stkPropagationsManager.h"
#include "stkRunExecutor.h"
#include "stkThreadsManager.h"

using stktest::LogCapture;
using stktest::RasterSpec;
using stktest::TempDir;

namespace {

const char* const kSuffixes[6] = {"_susceptibility_max.tif", "_susceptibility_sum.tif", "_extent_tot.tif",
                                  "_nb_propagations.tif",    "_velocity.tif",           "_energy.tif"};

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 1469598103934665603ULL) {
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
    uint64_t hash = 1469598103934665603ULL;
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
    RasterSpec spec;
    spec.originX = 600000.0;
    spec.originY = 200000.0;
    spec.cellSize = 10.0;
    spec.projectionEpsg = "EPSG:2056";
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("slope-dem.tif"), dem, spec));
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("slope-sources.tif"), sources, spec));
    // The reach angles on cells twice as large: regridded onto the DEM grid with "min".
    RasterMatrix coarse(rows / 2, cols / 2);
    for (int r = 0; r < rows / 2; ++r)
        for (int c = 0; c < cols / 2; ++c) coarse(r, c) = angles(2 * r, 2 * c);
    spec.cellSize = 20.0;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("slope-angles.tif"), coarse, spec));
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
    RasterSpec spec;
    spec.cellSize = 5.0;
    spec.originX = 1000.0;
    spec.originY = 5000.0;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("east-dem.tif"), dem, spec));
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("east-sources.tif"), sources, spec));
}

struct GoldenCase {
    const char* name;
    const char* scene;  // "slope" or "east"
    const char* spreading;
    double x, dhOrThreshold;
    const char* friction;
    double angleOrMu, md, maxVelocity;
    const char* persistence;
    const char* option;
    int memoryLength;
    double memoryOpening;
    bool useSourceValue;
    const char* preferences;  // extra preference lines, "key=value;..."
    uint64_t expected[7];     // six rasters, then the polygons
};

// clang-format off
const GoldenCase kCases[] = {
    {"holmgren-reach", "slope", "holmgren", 4, 2, "reach-angle", 22, 0, 40, "weights", "default", 0, 0, false, "",
     {0x49dfa7299ab034b7ULL, 0x36739ee92e7a3f97ULL, 0x80508ece190ded3aULL, 0x11dc56d0ade154f7ULL, 0x5ff975197d0bad74ULL, 0xec6da458a2e7a21aULL, 0xc310ec6657611921ULL}},
    {"holmgren1-perla-gamma", "slope", "holmgren", 1, 0, "perla", 0.25, 150, 0, "weights", "gamma", 0, 0, false, "",
     {0x8846e1c48c033ca8ULL, 0x0cbd3ae65c23fcefULL, 0x35fe3e7be6aa623aULL, 0x3800823d602e310eULL, 0xa33bddd58e9dd021ULL, 0xf64adbda554a3e81ULL, 0x5eec8f99e14832d6ULL}},
    {"d8-reach-null", "slope", "d8", 0, 0, "reach-angle", 20, 0, 0, "weights", "null", 0, 0, false, "",
     {0xecd950f8baf9637aULL, 0x36bd3fbd7f7f2ce6ULL, 0xecd950f8baf9637aULL, 0x36bd3fbd7f7f2ce6ULL, 0x0c7f479eea518e49ULL, 0x1ef6d64d83af2e1eULL, 0xaf49cfb616a4328fULL}},
    {"dinf-reach-memory", "slope", "dinf", 0, 0, "reach-angle", 22, 0, 0, "memory", "", 10, 120, false, "",
     {0x1ff02629406703d2ULL, 0xede6284ceff17206ULL, 0xc0a4ee0ffaf2c2c3ULL, 0x2442835fb7f47cfaULL, 0x1df70524abe09798ULL, 0x96b550cd42bb1aa5ULL, 0x646017f21f49845dULL}},
    {"fairfield-variable-cosine", "slope", "fairfield", 0, 0, "variable-reach-angle", 0, 0, 0, "weights", "cosine", 0, 0,
     false, "", {0x237966621d7094f5ULL, 0xce47f6084c1481cdULL, 0xeca6bfc8d544389aULL, 0x1c35287b8132aceaULL, 0x770e9d7a4cb8f4e7ULL, 0x8233df837d766787ULL, 0x4e5ae1a446e9b4b1ULL}},
    {"freeman-reach-memory", "slope", "freeman", 0, 0, "reach-angle", 21, 0, 30, "memory", "", 20, 200, false, "",
     {0x86afa31dc4f94053ULL, 0x1f4a4367e6941864ULL, 0x3fd81f03444656e3ULL, 0x4ee3249b7f8681ceULL, 0x76b19c1a7b8b91cfULL, 0xc9f69c8da66627daULL, 0x5822aa3d6dd1167dULL}},
    {"quinn-perla-default", "slope", "quinn", 0, 0, "perla", 0.3, 100, 25, "weights", "default", 0, 0, false, "",
     {0x300bee824adc97b4ULL, 0x6d7eb15e05791e18ULL, 0xf680e845f43e565aULL, 0xa227557457e948b8ULL, 0x7699dc3df7a9bd2fULL, 0xa956af0fce7fbc4cULL, 0x7194751201363674ULL}},
    {"gamma-reach-default", "slope", "gamma", 2, 20, "reach-angle", 22, 0, 0, "weights", "default", 0, 0, false, "",
     {0x05bfd1ee47db378eULL, 0x63575178497ae09aULL, 0x12f5ada627969423ULL, 0x66ee10386a9dcc87ULL, 0xea93fc3c021c24f7ULL, 0x2b68dd27a9480fe9ULL, 0xd5d3fbd52991104cULL}},
    {"gamma0-reach-null", "slope", "gamma", 1, 0, "reach-angle", 24, 0, 0, "weights", "null", 0, 0, false, "",
     {0x4cca3744e554d837ULL, 0x7674a759cb7a435dULL, 0x03a7d5dec43d5023ULL, 0x828289d71a42d39fULL, 0xcf95a90999fd9367ULL, 0x80f3480f0da0639cULL, 0x1bfbd4befec0c480ULL}},
    {"conefall-reach-default", "slope", "conefall", 0, 0, "reach-angle", 30, 0, 0, "weights", "default", 0, 0, false, "",
     {0x49967bbf55fab3e2ULL, 0xdd16ba890274450bULL, 0xb689d08a378014faULL, 0x3a4d781e86640f70ULL, 0x5d7e40cd552a5a98ULL, 0x5639f56f9ecbbaf2ULL, 0xe4eb5f6f032fbd83ULL}},
    {"rho8-values-straight", "slope", "rho8", 0, 0, "reach-angle", 22, 0, 0, "weights", "default", 0, 0, true,
     "/Processing/AvoidStraightPatterns=1;/Processing/Precision=0.001", {0xcba711e9027dd5edULL, 0xd051484d77165207ULL, 0xdb57966aacf9e07aULL, 0x844ebb86eafa98dfULL, 0x5ad1ecfdfa5e6db7ULL, 0x1e7f41f14317c196ULL, 0x85f77924c6e85163ULL}},
    {"holmgren-east-tiles", "east", "holmgren", 3, 1, "reach-angle", 25, 0, 0, "memory", "", 6, 150, false, "",
     {0x940bd7b94b6cb6a5ULL, 0xa6ae759ef43a2322ULL, 0xc6a3e1095e130503ULL, 0x90c1a551ca3185bfULL, 0x28a64911e9390e07ULL, 0x3efd0937eeac883dULL, 0x080b90eaa8e017c6ULL}},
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

    // The preferences of the case, in a store of their own.
    wxString ini;
    for (const wxString& line : wxSplit(c.preferences, ';', '\0')) {
        if (line.IsEmpty()) continue;
        wxString key = line.BeforeFirst('='), value = line.AfterFirst('=');
        ini += "[" + key.AfterFirst('/').BeforeFirst('/') + "]\n" + key.AfterLast('/') + "=" + value + "\n";
    }
    wxStringInputStream stream(ini);
    wxConfigBase* previous = stkConfig::Set(new wxFileConfig(stream));

    stkParameters p;
    p.runName = c.name;
    p.demPath = s_dir->File(std::string(c.scene) + "-dem.tif");
    p.sourcesPath = s_dir->File(std::string(c.scene) + "-sources.tif");
    p.SetOutputDir(s_dir->File("out"));
    p.useSourceValue = c.useSourceValue;
    p.spreadingParameters.algorithm = c.spreading;
    p.spreadingParameters.holmgrenExponent = c.x;
    p.spreadingParameters.holmgrenDh = c.dhOrThreshold;
    p.spreadingParameters.gammaExponent = c.x;
    p.spreadingParameters.gammaThreshold = c.dhOrThreshold;
    p.frictionParameters.algorithm = c.friction;
    p.frictionParameters.reachAngle = c.angleOrMu;
    p.frictionParameters.perlaMu = c.angleOrMu;
    p.frictionParameters.perlaMd = c.md;
    p.frictionParameters.maxVelocity = c.maxVelocity;
    if (std::strcmp(c.friction, "variable-reach-angle") == 0) p.reachAnglesPath = s_dir->File("slope-angles.tif");
    p.persistenceParameters.algorithm = c.persistence;
    p.persistenceParameters.weightsOption = c.option;
    p.persistenceParameters.memoryLength = c.memoryLength;
    p.persistenceParameters.memoryOpening = c.memoryOpening;
    OutputParameters& o = p.outputParameters;
    o.susceptibilityMax = o.susceptibilitySum = o.extentMax = o.extentSum = o.velocity = o.energy = true;
    o.polygonsEachPropagation = true;

    // One worker: sums are then added in one order, and the checksums hold for sums too.
    GetThreadsManager()->SetMaxThreadsNb(1);
    ASSERT_TRUE(p.IsOk(false)) << log.Dump();
    stkRunExecutor executor(p, GetThreadsManager());
    const stkRunExecutor::Result result = executor.Execute();
    delete stkConfig::Set(previous);
    ASSERT_EQ(result, stkRunExecutor::Completed) << log.Dump();
    EXPECT_GT(executor.GetCellStepsNb(), 1000u) << "the case must spread";

    const wxString base = stkPropagationsManager::GetBasePath(p);
    uint64_t actual[7];
    for (int type = 0; type < 6; ++type) actual[type] = RasterChecksum(base + kSuffixes[type]);
    actual[6] = PolygonsChecksum(base + "_all_extents.shp");

    if (std::getenv("STK_PRINT_GOLDEN")) {
        std::printf("GOLDEN %s {", c.name);
        for (int k = 0; k < 7; ++k) std::printf("0x%016" PRIx64 "ULL%s", actual[k], k < 6 ? ", " : "}\n");
        return;
    }
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(actual[k], c.expected[k]) << (k < 6 ? kSuffixes[k] : "_all_extents.shp");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenOutputs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

}  // namespace
