// The polygons of the 8-connected regions of a grid, as the polygon file of a run holds them:
// one feature per region with its value in "id", every geometry valid once read back from the
// Shapefile, over exactly its cells.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "TestHelpers.h"
#include "data/stkRegionPolygons.h"

using stktest::LogCapture;
using stktest::TempDir;

namespace {

const double kCellSize = 10.0;

struct RegionCase {
    const char* name;
    std::vector<std::vector<int32_t>> rows;  // row 0 on top; 0 is the background
    std::map<int, int> cellsById;            // the cells of each id, one feature per region
    int features;
};

// clang-format off
const RegionCase kCases[] = {
    // The fault: a ring that passes twice through the corner where the two cells meet.
    {"two cells touching at a corner", {{1, 0},
                                        {0, 1}}, {{1, 2}}, 1},
    {"diagonal staircase", {{1, 0, 0, 0},
                            {0, 1, 0, 0},
                            {0, 0, 1, 0},
                            {0, 0, 0, 1}}, {{1, 4}}, 1},
    // Four cells around an unreached one: every corner of the hole is a touching point.
    {"diamond around an unreached cell", {{0, 3, 0},
                                          {3, 0, 3},
                                          {0, 3, 0}}, {{3, 4}}, 1},
    // A hole that touches the outside at one corner.
    {"hole touching the outside at a corner", {{5, 5, 5},
                                               {5, 0, 5},
                                               {5, 5, 0}}, {{5, 7}}, 1},
    // An island in the hole, joined to the region at a corner: the hole's ring touches itself.
    {"island in a hole touching the region at a corner", {{6, 6, 6, 6, 6},
                                                          {6, 6, 0, 0, 6},
                                                          {6, 0, 6, 0, 6},
                                                          {6, 0, 0, 0, 6},
                                                          {6, 6, 6, 6, 6}}, {{6, 18}}, 1},
    {"block of cells", {{0, 0, 0},
                        {0, 2, 2},
                        {0, 2, 2}}, {{2, 4}}, 1},
    {"ring with a hole", {{4, 4, 4},
                          {4, 0, 4},
                          {4, 4, 4}}, {{4, 8}}, 1},
    {"two regions of one value", {{1, 0, 0, 1},
                                  {1, 0, 0, 1}}, {{1, 4}}, 2},
    {"two values touching at a corner", {{1, 0},
                                         {0, 2}}, {{1, 1}, {2, 1}}, 2},
};
// clang-format on

struct Feature {
    int id;
    bool valid;
    double area;
};

// Polygonizes the case into a new Shapefile, as a run does, and reads its features back.
std::vector<Feature> PolygonizeIntoShapefile(const RegionCase& c, const std::string& path) {
    const int rows = static_cast<int>(c.rows.size());
    const int cols = static_cast<int>(c.rows[0].size());
    std::vector<int32_t> cells;
    for (const auto& row : c.rows) cells.insert(cells.end(), row.begin(), row.end());
    const double transform[6] = {600000.0, kCellSize, 0.0, 200000.0, 0.0, -kCellSize};

    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDataset* file = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    OGRLayer* layer = file->CreateLayer("extents", nullptr, wkbPolygon, nullptr);
    OGRFieldDefn field("id", OFTInteger);
    EXPECT_EQ(layer->CreateField(&field), OGRERR_NONE);
    EXPECT_TRUE(PolygonizeRegions(cells, rows, cols, transform, layer));
    GDALClose(file);

    std::vector<Feature> features;
    GDALDataset* reopened =
        static_cast<GDALDataset*>(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    EXPECT_NE(reopened, nullptr);
    if (!reopened) return features;
    for (auto& feature : *reopened->GetLayer(0)) {
        OGRGeometry* geometry = feature->GetGeometryRef();
        features.push_back({feature->GetFieldAsInteger("id"), geometry && geometry->IsValid(),
                            geometry ? OGR_G_Area(OGRGeometry::ToHandle(geometry)) : 0.0});
    }
    GDALClose(reopened);
    return features;
}

}  // namespace

TEST(RegionPolygons, EveryRegionIsOneValidFeatureOverExactlyItsCells) {
    LogCapture log;
    TempDir dir;
    int n = 0;
    for (const RegionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Feature> features =
            PolygonizeIntoShapefile(c, dir.File("case" + std::to_string(++n) + ".shp"));
        EXPECT_EQ(static_cast<int>(features.size()), c.features);
        std::map<int, double> areaById;
        for (const Feature& feature : features) {
            EXPECT_TRUE(feature.valid) << "feature of id " << feature.id;
            areaById[feature.id] += feature.area;
        }
        ASSERT_EQ(areaById.size(), c.cellsById.size());
        for (const auto& cells : c.cellsById) {
            EXPECT_EQ(areaById[cells.first], cells.second * kCellSize * kCellSize) << "id " << cells.first;
        }
    }
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

// The one invalidity that cell edges can make: a vertex met twice. Rings without one are left as
// GDAL made them.
TEST(RegionPolygons, OnlyRingsThatTouchThemselvesOrEachOtherAreRemade) {
    struct Case {
        const char* name;
        const char* wkt;
        bool touching;
    };
    const Case cases[] = {
        {"square", "POLYGON ((0 0,0 1,1 1,1 0,0 0))", false},
        {"square with a hole inside", "POLYGON ((0 0,0 3,3 3,3 0,0 0),(1 1,2 1,2 2,1 2,1 1))", false},
        {"two squares meeting at a corner",
         "POLYGON ((0 2,1 2,1 1,2 1,2 0,1 0,1 1,0 1,0 2))", true},
        {"hole touching the shell at a point", "POLYGON ((0 0,0 3,3 3,3 0,0 0),(0 0,1 2,2 1,0 0))", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OGRGeometry* geometry = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkt(c.wkt, nullptr, &geometry), OGRERR_NONE);
        EXPECT_EQ(HasTouchingRings(*geometry), c.touching);
        OGRGeometry* valid = MakeValidPolygon(*geometry);
        ASSERT_NE(valid, nullptr);
        EXPECT_TRUE(valid->IsValid());
        EXPECT_EQ(OGR_G_Area(OGRGeometry::ToHandle(valid)), OGR_G_Area(OGRGeometry::ToHandle(geometry)));
        delete valid;
        delete geometry;
    }
}
