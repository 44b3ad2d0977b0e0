/*
 * Opens an input raster, caches its grid and cuts windows out of it by map coordinates, padding
 * with NaN where a window reaches past the raster. With a reference, the constructor first
 * compares units, coordinate systems and grids, and then keeps the raster, switches to a regridded
 * file or refuses it. The derived classes choose the resampling and add checks of their own, which
 * run after the base constructor and can only turn the loaded flag off. Callers must therefore
 * look at that flag before they read.
 */
#include "data/stkDatasetRaster.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkNumberFormat.h"
#include "base/stkProgressSink.h"
#include "data/stkCoordinateSystems.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDataInterfaceRasterMemory.h"

namespace {
const double kSqrt2 = 1.4142135623730951;
}

// The loaded flag becomes true only on the two successful ways out: an aligned raster returns
// early with the grid read during the check, and the others go through the metadata read at the
// end.
stkDatasetRaster::stkDatasetRaster(const wxString& path, stkDatasetRaster* reference, const wxString& regridFolder,
                                   const stkRasterOutputOptions& options, const wxString& resampling)
    : m_dataInterface(nullptr),
      m_fileName(path),
      m_resampling(resampling),
      m_cellDiagonal(0.0),
      m_loaded(false) {
    if (path.IsEmpty()) {
        m_dataInterface = new stkDataInterfaceRasterMemory(path);
    } else {
        m_dataInterface = new stkDataInterfaceRasterGdal(path, RasterFloat64);
        if (reference) {
            bool readMetadata = true;
            if (!CheckAgainstReference(reference, regridFolder, options, readMetadata)) return;
            if (!readMetadata) {
                m_loaded = true;
                return;
            }
        }
    }

    // After a regridding the interface points to the new file, so the cached grid must be replaced
    // here. After an accepted small shift this reads the same grid again.
    if (!ReadMetadata()) {
        wxLogError(_("Could not get metadata of %s"), m_fileName.GetFullPath());
        return;
    }
    m_loaded = true;
}

stkDatasetRaster::~stkDatasetRaster() {
    delete m_dataInterface;
}

GDALDataset* stkDatasetRaster::GetGdalDataset() const {
    stkDataInterfaceRasterGdal* gdal = dynamic_cast<stkDataInterfaceRasterGdal*>(m_dataInterface);
    return gdal ? gdal->GetDataset() : nullptr;
}

bool stkDatasetRaster::CheckAgainstReference(stkDatasetRaster* reference, const wxString& regridFolder,
                                             const stkRasterOutputOptions& options, bool& readMetadata) {
    if (!ReadMetadata()) {
        wxLogError(_("Could not get metadata of %s"), m_fileName.GetFullPath());
        return false;
    }
    // Before the grids are compared: numbers of another coordinate system may look aligned, or be
    // regridded as if they were on the same kind of grid.
    const wxString path = m_fileName.GetFullPath();
    if (!CheckHorizontalUnit(GetGdalDataset(), path, false) ||
        !CheckSameCoordinateSystem(GetGdalDataset(), path, reference->GetGdalDataset(),
                                   reference->GetFileName().GetFullPath())) {
        return false;
    }

    // Alignment needs equal cell sizes and an origin shift that is a whole number of cells to
    // within 0.0001 cell. With cells of 10, a shift of 30 leaves a remainder of 0 and is aligned,
    // while 31 leaves 1 and goes on to the shift tests.
    const double c = m_grid.cellSize;
    const double r = reference->GetCellSize();
    const double dx = m_grid.originX - reference->GetOriginX();
    const double dy = m_grid.originY - reference->GetOriginY();

    // Aligned on the reference grid: nothing more to do, the metadata just read stay.
    if (c == r && std::fabs(std::fmod(dx, c)) < 0.0001 * std::fabs(c) &&
        std::fabs(std::fmod(dy, c)) < 0.0001 * std::fabs(c)) {
        readMetadata = false;
        return true;
    }

    // Shifts folded into one cell: both lie in (-|c|/2, |c|/2].
    double sx = std::fmod(std::fabs(dx), c);
    // With cells of 10, a shift of 7 becomes -3: the nearest grid line lies 3 units away, not 7.
    if (sx > std::fabs(c / 2)) sx -= std::fabs(c);
    double sy = std::fmod(std::fabs(dy), c);
    if (sy > std::fabs(c / 2)) sy -= std::fabs(c);

    if (c != r) {
        // The cast holds because the constructor calls this check only after it has made a GDAL
        // interface.
        stkDataInterfaceRasterGdal* gdal = static_cast<stkDataInterfaceRasterGdal*>(m_dataInterface);
        if (options.progress && !regridFolder.IsEmpty()) {
            options.progress->StepStarted(
                wxString::Format(_("Regridding %s onto the grid of the DEM"), m_fileName.GetFullName()));
        }
        // The empty folder is tested first, so no file is written without one. On success the
        // interface has switched to the regridded file, while the cached grid is still that of the
        // input.
        if (regridFolder.IsEmpty() ||
            !gdal->GenerateNewDataset(reference->GetGrid(), regridFolder, m_resampling, options)) {
            wxLogError(_("Could not generate new dataset based on %s"), m_fileName.GetFullPath());
            return false;
        }
        wxLogWarning(_("The raster was regridded (%s)"), m_fileName.GetFullPath());
        // How, for whoever repeats the study from its log.
        wxLogMessage(_("%s was regridded onto the grid of the DEM with the resampling \"%s\", from cells of %s to "
                       "cells of %s, into %s."),
                     m_fileName.GetFullPath(), m_resampling, FormatDouble(c), FormatDouble(r),
                     gdal->GetFileName().GetFullPath());
        readMetadata = true;
        return true;
    }

    // Must come before the 20 percent test, which would also catch these shifts but with a less
    // exact message. With cells of 10, a folded shift of 4.95 is within 0.1 of 5 and is refused
    // here.
    if (std::fabs(sx - c / 2) < 0.01 * std::fabs(c) || std::fabs(sy - c / 2) < 0.01 * std::fabs(c)) {
        wxLogError(_("The DEM and the provided raster (%s) are shifted by half a cell."), m_fileName.GetFullPath());
        return false;
    }
    // With cells of 10, a folded shift of 2.5 is refused and one of 1.5 is accepted.
    if (std::fabs(sx) > 0.2 * std::fabs(c) || std::fabs(sy) > 0.2 * std::fabs(c)) {
        wxLogError(_("The DEM and the provided raster (%s) are shifted by more than 20 percent."),
                   m_fileName.GetFullPath());
        return false;
    }

    // A small shift is accepted: the raster keeps its own origin and windows are read with
    // rounded offsets.
    readMetadata = true;
    return true;
}

// May be called again, since opening an open file succeeds at once. When opening fails, the cached
// grid and diagonal keep their former values.
bool stkDatasetRaster::ReadMetadata() {
    if (!m_dataInterface->Open()) return false;

    m_grid = m_dataInterface->GetGrid();
    m_cellDiagonal = m_grid.cellSize * kSqrt2;
    return true;
}

// y grows northwards, so the bottom of a window is y minus its height. For a raster from x = 0 to
// 1000, a window starting at 1000 still overlaps and one starting at 1001 does not.
bool stkDatasetRaster::Overlaps(double x, double y, int width, int height) const {
    const double c = m_grid.cellSize;
    // A window that only touches an edge is not refused: it reads as all NaN.
    return !(m_grid.originX > x + width * c || x > m_grid.originX + m_grid.nbCols * c ||
             y - height * c > m_grid.originY || m_grid.originY - m_grid.nbRows * c > y);
}

bool stkDatasetRaster::LoadData(RasterMatrix& data, double x, double y, int width, int height) {
    const double c = m_grid.cellSize;
    const double x0 = m_grid.originX;
    const double y0 = m_grid.originY;
    const double right = x + width * c;
    const double bottom = y - height * c;
    const double rasterRight = x0 + m_grid.nbCols * c;
    const double rasterBottom = y0 - m_grid.nbRows * c;

    if (!Overlaps(x, y, width, height)) {
        wxLogVerbose(_("The requested extend is outside of the data of %s"), m_fileName.GetFullName());
        return false;
    }

    // The offsets say where reading starts in the raster; left, top, past and below count the
    // window's cells beyond each side. Take a raster from x = 0 with 100 columns of 10. A window
    // of 5 columns at -20 has left 2 and reads 3 columns from column 0; one at 980 has past 3 and
    // reads 2 columns from column 98.
    const int colOffset = x > x0 ? static_cast<int>(std::lround((x - x0) / c)) : 0;
    const int rowOffset = y < y0 ? static_cast<int>(std::lround((y0 - y) / c)) : 0;

    const int left = x < x0 ? static_cast<int>(std::lround((x0 - x) / c)) : 0;
    const int top = y > y0 ? static_cast<int>(std::lround((y - y0) / c)) : 0;
    const int past = right > rasterRight ? static_cast<int>(std::lround((right - rasterRight) / c)) : 0;
    const int below = rasterBottom > bottom ? static_cast<int>(std::lround((rasterBottom - bottom) / c)) : 0;

    // Zero or less when the window only touches an edge: nothing is read then, and the result is
    // all NaN.
    const int w = width - left - past;
    const int h = height - top - below;

    RasterMatrix block;
    if (w > 0 && h > 0) {
        if (!m_dataInterface->LoadData(block, colOffset, rowOffset, w, h)) return false;
    }

    // The whole window lies inside the raster, so the block is handed over without padding or a
    // copy.
    if (left == 0 && top == 0 && past == 0 && below == 0) {
        data = std::move(block);
        return true;
    }

    data = RasterMatrix::Constant(height, width, std::nan(""));
    if (w > 0 && h > 0) {
        // Row first, then column: the cells read land behind the rows and columns missing at the
        // top and left.
        data.block(top, left, h, w) = block;
    }
    return true;
}

// Without a reference there is no regridding, so the resampling name has no effect here.
stkDatasetDem::stkDatasetDem(const wxString& path)
    : stkDatasetRaster(path, nullptr, wxEmptyString, stkRasterOutputOptions(), "max") {
    // Distances are measured in the grid's unit and taken for metres.
    // A raster in memory (built by a test or a benchmark) has no coordinate system to check.
    GDALDataset* file = GetGdalDataset();
    if (m_loaded && file && !CheckHorizontalUnit(file, m_fileName.GetFullPath(), true)) m_loaded = false;
}

// Under "max", a larger DEM cell covering values 0, 0 and 5 receives 5, so a small source area is
// not averaged away.
stkDatasetSources::stkDatasetSources(const wxString& path, stkDatasetRaster* reference, const wxString& regridFolder,
                                     const stkRasterOutputOptions& options)
    : stkDatasetRaster(path, reference, regridFolder, options, "max") {}

// Under "min", a larger DEM cell covering angles of 30 and 35 degrees receives 30.
stkDatasetReachAngles::stkDatasetReachAngles(const wxString& path, stkDatasetRaster* reference,
                                             const wxString& regridFolder, const stkRasterOutputOptions& options)
    : stkDatasetRaster(path, reference, regridFolder, options, "min") {
    double example = 0.0;
    // The scan comes last because it needs an accepted grid; after a regridding it reads the
    // regridded cells.
    if (m_loaded && !path.IsEmpty() && !HasUsableCell(example)) {
        wxLogError(_("The reach-angle raster %s holds no usable reach angle: every cell lies outside 0 to 90 degrees "
                     "(both excluded) or is not a number (such as %s). Nothing would move beyond the sources."),
                   m_fileName.GetFullPath(), FormatDouble(example));
        m_loaded = false;
    }
}

// Strips keep only 256 rows in memory at a time; 600 rows are read as 256, 256 and 88. The search
// ends at the first usable cell, so only a raster without one is read in full.
bool stkDatasetReachAngles::HasUsableCell(double& example) {
    const int strip = 256;
    bool first = true;
    for (int row = 0; row < m_grid.nbRows; row += strip) {
        RasterMatrix block;
        const int rows = std::min(strip, m_grid.nbRows - row);
        // A strip that cannot be read is the run's to report when it reads it.
        if (!m_dataInterface->LoadData(block, 0, row, m_grid.nbCols, rows)) return true;
        for (Eigen::Index k = 0; k < block.size(); ++k) {
            const double angle = block.data()[k];
            if (IsUsable(angle)) return true;
            if (first) example = angle;
            first = false;
        }
    }
    return false;
}
