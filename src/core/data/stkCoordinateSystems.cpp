/*
 * Refuses input rasters in a geographic coordinate system or in another system than the DEM. Both
 * tests compare copies without the vertical part, and a raster that has no system passes them.
 * They take open datasets; CheckInputCoordinateSystems opens the files by path, runs the tests and
 * stops at the first refusal, which the failing test has already logged.
 */
#include "data/stkCoordinateSystems.h"

#include <memory>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "data/stkGdalErrors.h"

namespace {

// The horizontal part of the dataset's coordinate system; null when it has none.
std::unique_ptr<OGRSpatialReference> HorizontalSystem(GDALDataset* dataset) {
    const OGRSpatialReference* system = dataset ? dataset->GetSpatialRef() : nullptr;
    if (!system || system->IsEmpty()) return nullptr;
    std::unique_ptr<OGRSpatialReference> horizontal(system->Clone());
    // A height system in only one of two rasters would otherwise make equal horizontal systems
    // compare as different.
    if (horizontal->IsCompound()) horizontal->StripVertical();
    return horizontal;
}

wxString NameOf(const OGRSpatialReference& system) {
    const char* name = system.GetName();
    return name ? wxString::FromUTF8(name) : wxString(_("unnamed"));
}

struct ClosedDataset {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using OpenDataset = std::unique_ptr<GDALDataset, ClosedDataset>;

OpenDataset OpenQuietly(const wxString& path) {
    // Null means nothing to check: the caller skips such an input and logs nothing.
    if (path.empty() || !wxFileName::FileExists(path)) return nullptr;
    stkGdalSilence quiet;
    return OpenDataset(static_cast<GDALDataset*>(GDALOpen(path.utf8_str(), GA_ReadOnly)));
}

}  // namespace

bool CheckHorizontalUnit(GDALDataset* dataset, const wxString& path, bool warnWithoutSystem) {
    std::unique_ptr<OGRSpatialReference> system = HorizontalSystem(dataset);
    if (!system) {
        if (warnWithoutSystem) wxLogWarning(_("The DEM %s has no coordinate system: its unit is taken as metres."), path);
        return true;
    }
    // Geographic coordinates are angles: a cell 0.001 degrees wide would be taken as 0.001 metres
    // wide.
    if (system->IsGeographic()) {
        const char* unit = nullptr;
        // Only the name is wanted, not the returned factor; the text belongs to the system object
        // and must be used while that lives.
        system->GetAngularUnits(&unit);
        wxLogError(_("The coordinate system of %s (%s) measures in %s, not in metres: reproject the raster into a "
                     "projected coordinate system first."),
                   path, NameOf(*system), unit ? wxString::FromUTF8(unit) : wxString(_("degrees")));
        return false;
    }
    return true;
}

bool CheckSameCoordinateSystem(GDALDataset* input, const wxString& inputPath, GDALDataset* dem,
                               const wxString& demPath) {
    std::unique_ptr<OGRSpatialReference> inputSystem = HorizontalSystem(input);
    std::unique_ptr<OGRSpatialReference> demSystem = HorizontalSystem(dem);
    if (!inputSystem || !demSystem) return true;
    // Files of one system may differ in how axes map to the data or in latitude and longitude
    // order; neither counts as a difference here. The null ends the list.
    const char* const criteria[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                    "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    if (inputSystem->IsSame(demSystem.get(), criteria)) return true;
    wxLogError(_("The raster %s is in another coordinate system (%s) than the DEM %s (%s): reproject it into the "
                 "DEM's coordinate system first."),
               inputPath, NameOf(*inputSystem), demPath, NameOf(*demSystem));
    return false;
}

bool CheckInputCoordinateSystems(const wxString& demPath, const wxString& sourcesPath,
                                 const wxString& reachAnglesPath) {
    // Stays open through the loop, as each input is compared with it. Without a DEM the inputs
    // still get the unit test.
    OpenDataset dem = OpenQuietly(demPath);
    if (dem && !CheckHorizontalUnit(dem.get(), demPath, false)) return false;
    for (const wxString& path : {sourcesPath, reachAnglesPath}) {
        OpenDataset input = OpenQuietly(path);
        if (!input) continue;
        if (!CheckHorizontalUnit(input.get(), path, false)) return false;
        if (dem && !CheckSameCoordinateSystem(input.get(), path, dem.get(), demPath)) return false;
    }
    return true;
}
