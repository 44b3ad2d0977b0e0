// The output side of the tiles manager: the temporary result rasters and the polygon file of a
// run, the merges of aggregated tiles into them, and the final copies.

#include <algorithm>
#include <cstdio>
#include <limits>

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkCellFlow.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDataInterfaceVectorOgr.h"
#include "data/stkDatasetRaster.h"
#include "base/stkLog.h"
#include "base/stkParameters.h"
#include "engine/stkPropagation.h"
#include "run/stkPropagationOutput.h"
#include "data/stkResultRaster.h"
#include "data/stkResultVector.h"
#include "tiles/stkTilesManager.h"

namespace {

// One entry per raster output. Both suffixes are appended to the run's base path: the temporary
// raster is merged into while the run goes on, and the final one is copied from it at the end.
struct OutputFile {
    const char* temporarySuffix;
    const char* finalSuffix;
    // Used for the temporary raster and for its final copy alike, so both are created with the
    // same cell type.
    int dataType;
};

// By OutputType 0 to 5.
const OutputFile kOutputFiles[6] = {
    {"_susceptibility_max-tmp.tif", "_susceptibility_max.tif", RasterFloat32},
    {"_susceptibility_sum-tmp.tif", "_susceptibility_sum.tif", RasterFloat64},
    {"_extent_tot-tmp.tif", "_extent_tot.tif", RasterByte},
    {"_nb_propagations-tmp.tif", "_nb_propagations.tif", RasterUInt32},
    {"_velocity-tmp.tif", "_velocity.tif", RasterFloat32},
    {"_energy-tmp.tif", "_energy.tif", RasterFloat32},
};

// Polygons have no temporary counterpart: their features go straight into this file, which the
// final export only has to close.
const char* const kPolygonsSuffix = "_all_extents.shp";

}  // namespace

// Slots are indexed by output type, and an output that was not selected keeps a null slot, which
// the other methods read as "nothing to do". On false, the results already created stay in their
// slots until DeleteResults runs, here at the start of the next call.
bool stkTilesManager::CreateTemporaryOutputs(const wxString& basePath, const OutputParameters& outputs) {
    DeleteResults();
    m_results.assign(7, nullptr);

    for (int type = SusceptibilityMax; type <= Energy; ++type) {
        if (!outputs.IsSelected(type)) continue;
        // Stored in its slot only once Create has succeeded, so a non-null slot always went
        // through a successful creation; until then this method owns the object and must delete it
        // itself.
        stkResultRaster* result = new stkResultRaster(basePath + kOutputFiles[type].temporarySuffix,
                                                      kOutputFiles[type].dataType);
        if (!result->Create(m_dem)) {
            delete result;
            return false;
        }
        m_results[type] = result;
    }

    if (outputs.polygonsEachPropagation) {
        stkResultVector* result = new stkResultVector(basePath + kPolygonsSuffix, VectorPolygon);
        // The id field has to exist before any export: GDALPolygonize writes the cell value into
        // it.
        if (!result->Create(m_dem) || !result->GetDataInterface()->CreateFieldInt("id")) {
            delete result;
            return false;
        }
        m_results[ExtentPolygons] = result;
    }
    return true;
}

// Leaves the vector empty, not filled with nulls, which is why the exports test its size before
// indexing it.
void stkTilesManager::DeleteResults() {
    for (stkResult* result : m_results) delete result;
    m_results.clear();
}

// A tile that fails does not stop the others: the remaining ones are still merged, and false tells
// the caller that at least one is missing.
bool stkTilesManager::WriteOutput(const stkPropagationOutput& output) {
    bool ok = true;
    for (int i = 0; i < output.GetTilesNb(); ++i) {
        if (!WriteOutputTile(output.GetType(), output.GetTileX(i), output.GetTileY(i), output.GetTileData(i))) {
            ok = false;
        }
    }
    return ok;
}

bool stkTilesManager::WriteOutputTile(int type, int tileX, int tileY, const RasterMatrix& data) {
    if (type < SusceptibilityMax || type > Energy) return true;
    stkResultRaster* result = static_cast<stkResultRaster*>(GetResult(type));
    // An output nobody selected counts as success here, whereas ReadOutputTile and SaveOutputTile
    // return false for it, having no raster to work on.
    if (!result) return true;

    const bool byMaximum = type == SusceptibilityMax || type == ExtentMax || type == Velocity || type == Energy;
    const std::pair<double, double> origin = GetTileOrigin(tileX, tileY);
    // One lock per output type: merges into the same raster take turns, while merges into
    // different rasters can go on at the same time.
    wxCriticalSectionLocker lock(m_outputLocks[type]);
    return byMaximum ? result->CombineDataMax(data, origin.first, origin.second)
                     : result->CombineDataSum(data, origin.first, origin.second);
}

// The lock covers this read alone. A caller that loads a tile, changes it and gives it to
// SaveOutputTile must itself keep merges of that type away in between, or they would be
// overwritten.
bool stkTilesManager::ReadOutputTile(int type, int tileX, int tileY, RasterMatrix& data) {
    stkResultRaster* result = type >= SusceptibilityMax && type <= Energy ? static_cast<stkResultRaster*>(GetResult(type))
                                                                           : nullptr;
    if (!result) return false;
    const std::pair<double, double> origin = GetTileOrigin(tileX, tileY);
    wxCriticalSectionLocker lock(m_outputLocks[type]);
    return result->LoadData(data, origin.first, origin.second, GetTileNbCols(tileX), GetTileNbRows(tileY));
}

bool stkTilesManager::SaveOutputTile(int type, int tileX, int tileY, const RasterMatrix& data) {
    stkResultRaster* result = type >= SusceptibilityMax && type <= Energy ? static_cast<stkResultRaster*>(GetResult(type))
                                                                           : nullptr;
    if (!result) return false;
    const std::pair<double, double> origin = GetTileOrigin(tileX, tileY);
    wxCriticalSectionLocker lock(m_outputLocks[type]);
    return result->SaveData(data, origin.first, origin.second);
}

// Draws each propagation on its own small in-memory raster, cut to its extent, and has GDAL turn
// that into features of the polygon layer. No lock is taken here, so calls must not overlap on the
// same layer.
bool stkTilesManager::ExportIndividualPolygons(const std::vector<stkPropagation*>& propagations) {
    if (propagations.empty() || m_results.size() <= ExtentPolygons || !m_results[ExtentPolygons]) return true;
    stkResultVector* polygons = static_cast<stkResultVector*>(m_results[ExtentPolygons]);

    OGRLayer* layer = polygons->GetDataInterface()->GetLayer();
    if (!layer || !layer->TestCapability(OLCSequentialWrite)) {
        wxLogError(_("The polygon file %s cannot be written."), polygons->GetFileName().GetFullPath());
        return false;
    }
    GDALDriver* memDriver = GetGDALDriverManager()->GetDriverByName("MEM");
    if (!memDriver) {
        wxLogError(_("GDAL memory driver not available."));
        return false;
    }

    const double x0 = m_dem->GetOriginX();
    const double y0 = m_dem->GetOriginY();
    const double cellSize = m_dem->GetCellSize();
    // Distance in cells between the origins of neighbouring tiles. With a tile size of 1004 the
    // step is 1000, so row 5 of tile 2 is DEM row 2005.
    const int step = m_tileSize - 4;
    // Cells touching only at a corner join into one polygon. Parts that do not touch at all still
    // become separate features, with the same id.
    char** options = CSLSetNameValue(nullptr, "8CONNECTED", "8");

    bool ok = true;
    for (const stkPropagation* propagation : propagations) {
        // The extent of this propagation alone, in DEM rows and columns.
        long minRow = std::numeric_limits<long>::max(), maxRow = -1;
        long minCol = std::numeric_limits<long>::max(), maxCol = -1;
        for (int t = 0; t < propagation->GetTilesNb(); ++t) {
            const stkPropagationTile& tile = propagation->GetTile(t);
            for (size_t c = 0; c < tile.cells.size(); ++c) {
                // Written as a negation so that a NaN proportion is skipped too. The second pass
                // must use the same test, or its cells could fall outside the bounds found here.
                if (!(tile.cells[c].proportion > 0)) continue;
                const long row = static_cast<long>(step) * tile.tileY + UnpackRow(tile.positions[c]);
                const long col = static_cast<long>(step) * tile.tileX + UnpackCol(tile.positions[c]);
                minRow = std::min(minRow, row);
                maxRow = std::max(maxRow, row);
                minCol = std::min(minCol, col);
                maxCol = std::max(maxCol, col);
            }
        }
        if (maxRow < 0) continue;  // reached nothing

        // Both bounds are inclusive: rows 10 to 12 make 3 rows.
        const int rows = static_cast<int>(maxRow - minRow + 1);
        const int cols = static_cast<int>(maxCol - minCol + 1);
        // Cells hold the propagation's id where it reached, 0 elsewhere; the band is its own mask,
        // so the background never becomes a feature and each feature's "id" is the cell value.
        std::vector<int32_t> cells(static_cast<size_t>(rows) * cols, 0);
        const int32_t id = static_cast<int32_t>(propagation->GetId());
        for (int t = 0; t < propagation->GetTilesNb(); ++t) {
            const stkPropagationTile& tile = propagation->GetTile(t);
            for (size_t c = 0; c < tile.cells.size(); ++c) {
                if (!(tile.cells[c].proportion > 0)) continue;
                const long row = static_cast<long>(step) * tile.tileY + UnpackRow(tile.positions[c]) - minRow;
                const long col = static_cast<long>(step) * tile.tileX + UnpackCol(tile.positions[c]) - minCol;
                // A DEM cell present in two overlapping tiles is simply set twice to the same id.
                cells[static_cast<size_t>(row) * cols + col] = id;
            }
        }

        GDALDataset* memory = memDriver->Create("memory", cols, rows, 1, GDT_Int32, nullptr);
        if (!memory) {
            wxLogError(_("GDAL memory dataset creation failed."));
            ok = false;
            break;
        }
        // North-up: y falls as rows grow. With an origin of (1000, 5000), cells of 10, minCol 3
        // and minRow 2, the raster's top left corner is (1030, 4980).
        double transform[6] = {x0 + minCol * cellSize, cellSize, 0.0, y0 - minRow * cellSize, 0.0, -cellSize};
        GDALRasterBand* band = memory->GetRasterBand(1);
        bool written = memory->SetGeoTransform(transform) == CE_None && band &&
                       band->RasterIO(GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Int32, 0, 0) ==
                           CE_None &&
                       GDALPolygonize(band, band, layer, 0, options, nullptr, nullptr) == CE_None;
        // Closed before the outcome is tested, so that a failure does not leak the dataset.
        GDALClose(memory);
        if (!written) {
            wxLogError(_("Shape file creation failed."));
            ok = false;
            // Leaves the loop instead of returning, so that the options are still freed. Features
            // of earlier propagations stay in the layer.
            break;
        }
    }
    CSLDestroy(options);
    return ok;
}

bool stkTilesManager::ExportFinalResults(const wxString& basePath, const OutputParameters& outputs) {
    std::printf("Exporting final results...\n");
    FlushConsole();

    for (int type = SusceptibilityMax; type <= Energy; ++type) {
        if (!outputs.IsSelected(type) || m_results.size() <= static_cast<size_t>(type) || !m_results[type]) continue;
        stkResultRaster* temporary = static_cast<stkResultRaster*>(m_results[type]);
        // Declared inside the loop, so each final raster is destroyed before the next type is
        // copied.
        stkResultRaster final(basePath + kOutputFiles[type].finalSuffix, kOutputFiles[type].dataType);
        // A copy that failed keeps its temporary file, and every later one: nothing is lost.
        if (!final.CopyFinalRaster(temporary)) return false;
        // Must come before the removal: Windows refuses to delete a file that is still open. A
        // file that stays behind only earns a warning, since its final copy already exists.
        temporary->Close();
        const wxString temporaryPath = temporary->GetFileName().GetFullPath();
        if (!wxRemoveFile(temporaryPath)) {
            wxLogWarning(_("The temporary file %s could not be deleted."), temporaryPath);
        }
    }

    if (outputs.polygonsEachPropagation && m_results.size() > ExtentPolygons && m_results[ExtentPolygons]) {
        static_cast<stkResultVector*>(m_results[ExtentPolygons])->Close();
    }
    return true;
}
