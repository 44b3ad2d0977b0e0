/*
 * Keeps one constant row per output type and answers the lookups from it: by type, by command line
 * number, and raster or not. FindOutputType does the range check that IsRasterOutput and the
 * OutputParameters switches rely on, so a number outside the table selects nothing. The path
 * functions build an output's three file names from its row's suffix and extension, and
 * ClassifyOutputFile goes the other way, from a name back to its kind.
 */
#include "params/stkOutputTypes.h"

#include <wx/intl.h>

#include "base/stkTypes.h"

namespace {

// clang-format off
constexpr stkOutputTypeInfo kOutputTypes[kOutputTypesNb] = {
    {SusceptibilityMax, "_susceptibility_max", ".tif", RasterFloat32, stkOutputValue::Proportion, stkOutputMerge::Maximum, false, 1,
     "/Output/susceptibilityMax", true, wxTRANSLATE("Susceptibility maximum"),
     "Susceptibility, maximum over the propagations", "", 0, true,
     "maximum susceptibility"},
    {SusceptibilitySum, "_susceptibility_sum", ".tif", RasterFloat64, stkOutputValue::Proportion, stkOutputMerge::Sum, true, 2,
     "/Output/susceptibilitySum", false, wxTRANSLATE("Susceptibility sum"),
     "Susceptibility, sum over the propagations", "", 3, false,
     "summed susceptibility"},
    {ExtentMax, "_extent_tot", ".tif", RasterByte, stkOutputValue::Reached, stkOutputMerge::Maximum, false, 3,
     "/Output/extentMax", true, wxTRANSLATE("Total extent"),
     "Total extent: 1 where a propagation reached the cell", "", 1, false,
     "total extent (1 where reached)"},
    {ExtentSum, "_nb_propagations", ".tif", RasterUInt32, stkOutputValue::Reached, stkOutputMerge::Sum, false, 4,
     "/Output/extentSum", false, wxTRANSLATE("Number of propagations"),
     "Number of propagations that reached the cell", "count", 4, false,
     "number of propagations"},
    {Velocity, "_velocity", ".tif", RasterFloat32, stkOutputValue::Velocity, stkOutputMerge::Maximum, false, 5,
     "/Output/velocity", false, wxTRANSLATE("Velocity"),
     "Velocity, maximum over the propagations", "m/s", 2, false,
     "maximum velocity, m/s"},
    {Energy, "_energy", ".tif", RasterFloat32, stkOutputValue::Energy, stkOutputMerge::Maximum, false, 6,
     "/Output/energy", false, wxTRANSLATE("Energy"),
     "Kinetic energy per unit mass, maximum over the propagations", "J/kg", 5, false,
     "maximum energy per unit mass, J/kg"},
    {ExtentPolygons, "_all_extents", ".shp", -1, stkOutputValue::None, stkOutputMerge::Features, false, 7,
     "/Output/polygonsEachPropagation", false, wxTRANSLATE("Propagation polygons (large output files)"),
     "Extent of each propagation", "", -1, false,
     "extent polygon of each propagation"},
};
// clang-format on

constexpr bool InOutputTypeOrder() {
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        if (static_cast<size_t>(kOutputTypes[i].type) != i) return false;
    }
    return true;
}
// Stops the build when a row is out of place, since FindOutputType would then return another
// type's row. A missing last row is caught too: it would be zero-filled, so its type would be 0 at
// index 6.
static_assert(InOutputTypeOrder(), "the table is indexed by OutputType");

}  // namespace

const stkOutputTypeInfo* GetOutputTypes() {
    return kOutputTypes;
}

const stkOutputTypeInfo* FindOutputType(int outputType) {
    // 6 gives the last row; -1 and 7 give null.
    if (outputType < 0 || static_cast<size_t>(outputType) >= kOutputTypesNb) return nullptr;
    return &kOutputTypes[outputType];
}

const stkOutputTypeInfo* FindOutputTypeByCommandLineNumber(long number) {
    // Searched rather than computed, so the numbers need not follow the row order: 3 gives
    // ExtentMax, whose type is 2, and 0 gives null.
    for (const stkOutputTypeInfo& info : kOutputTypes) {
        if (info.commandLineNumber == number) return &info;
    }
    return nullptr;
}

bool IsRasterOutput(int outputType) {
    const stkOutputTypeInfo* info = FindOutputType(outputType);
    return info && info->merge != stkOutputMerge::Features;
}

const std::vector<int>& GetRasterOutputTypes() {
    // Built once, at the first call, even if several threads arrive together; later calls share
    // the same vector.
    static const std::vector<int> types = []() {
        std::vector<int> rasters;
        for (const stkOutputTypeInfo& info : kOutputTypes) {
            if (info.merge != stkOutputMerge::Features) rasters.push_back(info.type);
        }
        return rasters;
    }();
    return types;
}

bool OutputParameters::IsSelected(int outputType) const {
    // The lookup must come first: bitset's test throws on a position outside the set, as does set
    // in Select.
    return FindOutputType(outputType) && m_selected.test(static_cast<size_t>(outputType));
}

void OutputParameters::Select(int outputType, bool selected) {
    if (FindOutputType(outputType)) m_selected.set(static_cast<size_t>(outputType), selected);
}

namespace {

// ClassifyOutputFile recognises both marks by their start, so neither may begin with the other.
const char* const kTemporaryMark = "-tmp";
const char* const kFinalCopyMark = "-final-tmp";

// Every part of a Shapefile that GDAL may write, the main file first.
const char* const kShapefileExtensions[kShapefileExtensionsNb] = {".shp", ".shx", ".dbf", ".prj",
                                                                  ".cpg", ".qix", ".sbn", ".sbx"};

}  // namespace

wxString FinalOutputPath(const wxString& basePath, const stkOutputTypeInfo& output) {
    return basePath + output.fileSuffix + output.extension;
}

wxString TemporaryOutputPath(const wxString& basePath, const stkOutputTypeInfo& output) {
    return basePath + output.fileSuffix + kTemporaryMark + output.extension;
}

wxString FinalCopyOutputPath(const wxString& basePath, const stkOutputTypeInfo& output) {
    return basePath + output.fileSuffix + kFinalCopyMark + output.extension;
}

const char* const* GetShapefileExtensions() {
    return kShapefileExtensions;
}

stkOutputFileKind ClassifyOutputFile(const wxString& baseName, const wxString& fileName) {
    // With base name "run", "run_velocity-tmp.tif" leaves "-tmp.tif" and is Temporary,
    // "run_velocity.tif" leaves ".tif" and is Final, and "run-chunk-2_velocity.tif" matches no
    // prefix and is None.
    for (const stkOutputTypeInfo& info : kOutputTypes) {
        const wxString prefix = baseName + info.fileSuffix;
        wxString rest;
        if (!fileName.StartsWith(prefix, &rest)) continue;
        // Sidecar files that GDAL may add (".tif.aux.xml") belong to their file.
        if (rest.StartsWith(kTemporaryMark + wxString(".")) || rest.StartsWith(kFinalCopyMark + wxString("."))) {
            return stkOutputFileKind::Temporary;
        }
        // The extension itself is not compared, so a Shapefile's ".dbf" or ".prj" counts like its
        // ".shp". The dot is required: "run_velocity_old.tif" leaves "_old.tif" and is not an
        // output of the run.
        if (rest.StartsWith(".")) return stkOutputFileKind::Final;
    }
    return stkOutputFileKind::None;
}
