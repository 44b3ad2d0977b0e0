/*
 * Serves a raster from one matrix: Create sizes it and keeps the grid, and the load and combine
 * methods then copy or change windows of it. These three first test the window against the matrix
 * and, when it does not fit, log an error and change nothing. Until Create has run the matrix has
 * no cells, so a window of any real size is refused even though Open succeeds.
 */
#include "data/stkDataInterfaceRasterMemory.h"

#include <wx/intl.h>
#include <wx/log.h>

stkDataInterfaceRasterMemory::stkDataInterfaceRasterMemory(const wxString& path) : stkDataInterfaceRaster(path) {}

bool stkDataInterfaceRasterMemory::Open() {
    return true;
}

void stkDataInterfaceRasterMemory::Close() {}

// Calling it again discards the former cells and grid; the path and options play no part.
bool stkDataInterfaceRasterMemory::Create(const stkRasterGrid& grid, const wxString&, const stkRasterOutputOptions&) {
    m_data = RasterMatrix::Zero(grid.nbRows, grid.nbCols);
    m_grid = grid;
    return true;
}

bool stkDataInterfaceRasterMemory::CopyFinalRaster(const wxString&, stkDataInterfaceRaster*,
                                                   const stkRasterOutputOptions&) {
    return true;
}

bool stkDataInterfaceRasterMemory::WriteFinalRaster(const wxString&, stkDataInterfaceRaster*, const BlockSource&,
                                                    const stkRasterOutputOptions&) {
    return true;
}

namespace {

// A window must lie wholly inside the data matrix; a negative size is never a window.
bool IsInside(const RasterMatrix& data, int xOff, int yOff, Eigen::Index cols, Eigen::Index rows) {
    // With 10 columns, offset 8 and 2 columns fit (8 + 2 = 10) but 3 do not; an empty window at
    // offset 10 still passes.
    return xOff >= 0 && yOff >= 0 && cols >= 0 && rows >= 0 && xOff + cols <= data.cols() &&
           yOff + rows <= data.rows();
}

void LogOutside(int xOff, int yOff, Eigen::Index cols, Eigen::Index rows) {
    wxLogError(_("The window of %d by %d cells at column %d, row %d is outside of the in-memory raster."),
               static_cast<int>(cols), static_cast<int>(rows), xOff, yOff);
}

}  // namespace

bool stkDataInterfaceRasterMemory::LoadData(RasterMatrix& data, int xOff, int yOff, int xSize, int ySize) {
    if (!IsInside(m_data, xOff, yOff, xSize, ySize)) {
        LogOutside(xOff, yOff, xSize, ySize);
        return false;
    }
    // Eigen's block takes the row before the column, the reverse of this method's arguments; the
    // assignment resizes the result to the window.
    data = m_data.block(yOff, xOff, ySize, xSize);
    return true;
}

bool stkDataInterfaceRasterMemory::SaveData(const RasterMatrix&, int, int) {
    wxLogError(_("In memory data cannot be saved."));
    return false;
}

bool stkDataInterfaceRasterMemory::CombineDataMax(const RasterMatrix& data, int xOff, int yOff) {
    if (!IsInside(m_data, xOff, yOff, data.cols(), data.rows())) {
        LogOutside(xOff, yOff, data.cols(), data.rows());
        return false;
    }
    // A view, not a copy: assigning to it changes the matrix itself.
    auto window = m_data.block(yOff, xOff, data.rows(), data.cols());
    // The stored value survives only when strictly greater: a NaN on either side gives the new value.
    window = (window.array() > data.array()).select(window, data);
    return true;
}

bool stkDataInterfaceRasterMemory::CombineDataSum(const RasterMatrix& data, int xOff, int yOff) {
    if (!IsInside(m_data, xOff, yOff, data.cols(), data.rows())) {
        LogOutside(xOff, yOff, data.cols(), data.rows());
        return false;
    }
    // A NaN on either side makes the sum NaN, and it stays NaN through later sums.
    m_data.block(yOff, xOff, data.rows(), data.cols()) += data;
    return true;
}
