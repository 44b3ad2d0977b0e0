// The coordinate systems of the inputs: a DEM in degrees was taken as metres (a 30 m DEM warped to
// EPSG:4326 ran for more than ten minutes on its first tile), and an input in another system than
// the DEM's was read as if it were on the DEM's grid.

#include <gtest/gtest.h>

#include <memory>

#include <wx/dir.h>
#include <wx/filename.h>

#include "TestHelpers.h"
#include "data/stkCoordinateSystems.h"
#include "data/stkDatasetRaster.h"

using stktest::LogCapture;
using stktest::RasterSpec;
using stktest::TempDir;

namespace {

// A 6 x 6 raster at the origin and cell size of the system's kind: 10 m cells at Swiss
// coordinates, or 0.0003 degree cells near 46 degrees north.
std::string WriteRaster(const TempDir& dir, const std::string& name, const std::string& system, double cellScale = 1.0) {
    RasterSpec layout;
    const bool degrees = system == "EPSG:4326";
    layout.originX = degrees ? 7.5 : 2600000.0;
    layout.originY = degrees ? 46.2 : 1200000.0;
    layout.cellSize = (degrees ? 0.0003 : 10.0) * cellScale;
    layout.projectionEpsg = system;
    const std::string path = dir.File(name);
    EXPECT_TRUE(stktest::WriteGeoTiff(path, RasterMatrix::Constant(6, 6, 1.0), layout));
    return path;
}

size_t FilesIn(const std::string& folder) {
    wxArrayString files;
    return wxDir::GetAllFiles(folder, &files);
}

}  // namespace

TEST(CoordinateSystems, DemThatIsNotInALengthIsRefused) {
    struct Case {
        const char* name;
        std::string system;
        bool loaded;
        std::string error;    // with %P for the path
        std::string warning;  // with %P for the path
    };
    const Case cases[] = {
        {"geographic", "EPSG:4326", false,
         "The coordinate system of %P (WGS 84) measures in degree, not in metres: reproject the raster into a "
         "projected coordinate system first.",
         ""},
        {"projected", "EPSG:2056", true, "", ""},
        {"projected with heights", "EPSG:2056+5728", true, "", ""},
        {"none", "", true, "", "The DEM %P has no coordinate system: its unit is taken as metres."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = WriteRaster(dir, "dem.tif", c.system);
        LogCapture log;
        stkDatasetDem dem(path);
        EXPECT_EQ(dem.IsLoaded(), c.loaded);
        auto expand = [&](std::string text) {
            if (!text.empty()) text.replace(text.find("%P"), 2, path);
            return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
        };
        EXPECT_EQ(log.Texts(wxLOG_Error), expand(c.error));
        EXPECT_EQ(log.Texts(wxLOG_Warning), expand(c.warning));

        // Checked before a run writes anything: the same refusal, and no warning.
        log.Clear();
        EXPECT_EQ(CheckInputCoordinateSystems(path, dir.File("none.tif"), ""), c.loaded);
        EXPECT_EQ(log.Texts(wxLOG_Error), expand(c.error));
        EXPECT_TRUE(log.Texts(wxLOG_Warning).empty());
    }
}

TEST(CoordinateSystems, InputInAnotherSystemThanTheDemIsRefused) {
    struct Case {
        const char* name;
        std::string demSystem;
        std::string sourcesSystem;
        double cellScale;  // of the sources' cells: another size would be regridded
        std::string error;  // with %S and %D for the paths
    };
    const Case cases[] = {
        // The same geotransform numbers in LV03 and LV95 read as the same grid.
        {"other projected system", "EPSG:2056", "EPSG:21781", 1.0,
         "The raster %S is in another coordinate system (CH1903 / LV03) than the DEM %D (CH1903+ / LV95): reproject "
         "it into the DEM's coordinate system first."},
        // 3000 source cells became 10746 when the other system was regridded as if it were the DEM's.
        {"other system and another cell size", "EPSG:2056", "EPSG:21781", 2.0,
         "The raster %S is in another coordinate system (CH1903 / LV03) than the DEM %D (CH1903+ / LV95): reproject "
         "it into the DEM's coordinate system first."},
        {"sources in degrees", "", "EPSG:4326", 1.0,
         "The coordinate system of %S (WGS 84) measures in degree, not in metres: reproject the raster into a "
         "projected coordinate system first."},
        {"same system", "EPSG:2056", "EPSG:2056", 1.0, ""},
        {"same system, the DEM with heights", "EPSG:2056+5728", "EPSG:2056", 1.0, ""},
        {"sources without a system", "EPSG:2056", "", 1.0, ""},
        {"DEM without a system", "", "EPSG:2056", 1.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string demPath = WriteRaster(dir, "dem.tif", c.demSystem);
        const std::string sourcesPath = WriteRaster(dir, "sources.tif", c.sourcesSystem, c.cellScale);
        std::vector<std::string> errors;
        if (!c.error.empty()) {
            std::string error = c.error;
            if (error.find("%S") != std::string::npos) error.replace(error.find("%S"), 2, sourcesPath);
            if (error.find("%D") != std::string::npos) error.replace(error.find("%D"), 2, demPath);
            errors.push_back(error);
        }

        LogCapture log;
        EXPECT_EQ(CheckInputCoordinateSystems(demPath, sourcesPath, ""), errors.empty());
        EXPECT_EQ(log.Texts(wxLOG_Error), errors);
        // A reach-angle raster is checked the same way.
        log.Clear();
        EXPECT_EQ(CheckInputCoordinateSystems(demPath, dir.File("none.tif"), sourcesPath), errors.empty());
        EXPECT_EQ(log.Texts(wxLOG_Error), errors);

        // The dataset refuses it too, before any regridding.
        log.Clear();
        stkDatasetDem dem(demPath);
        ASSERT_TRUE(dem.IsLoaded());
        const std::string runFolder = dir.File("run/");
        wxFileName::Mkdir(runFolder);
        stkDatasetSources sources(sourcesPath, &dem, runFolder);
        EXPECT_EQ(sources.IsLoaded(), errors.empty()) << log.Dump();
        EXPECT_EQ(log.Texts(wxLOG_Error), errors);
        if (!errors.empty()) {
            EXPECT_EQ(FilesIn(runFolder), 0u);
        }
    }
}
