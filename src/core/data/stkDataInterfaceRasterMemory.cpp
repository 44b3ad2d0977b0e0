#include "data/stkDataInterfaceRasterMemory.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "data/stkDatasetRaster.h"

stkDataInterfaceRasterMemory::stkDataInterfaceRasterMemory(const wxString& path)
    : stkDataInterfaceRaster(path),
      m_cellSize(0.0),
      m_originX(0.0),
      m_originY(0.0),
      m_nbCols(0),
      m_nbRows(0) {}

bool stkDataInterfaceRasterMemory::Open() {
    return true;
}

void stkDataInterfaceRasterMemory::Close() {}

double stkDataInterfaceRasterMemory::GetOriginX() {
    return m_originX;
}

double stkDataInterfaceRasterMemory::GetOriginY() {
    return m_originY;
}

int stkDataInterfaceRasterMemory::GetNbCols() {
    return m_nbCols;
}

int stkDataInterfaceRasterMemory::GetNbRows() {
    return m_nbRows;
}

double stkDataInterfaceRasterMemory::GetCellSize() {
    return m_cellSize;
}

bool stkDataInterfaceRasterMemory::Create(stkDatasetRaster* reference, const wxString&) {
    m_data = RasterMatrix::Zero(reference->GetNbRows(), reference->GetNbCols());
    m_cellSize = reference->GetCellSize();
    m_originX = reference->GetOriginX();
    m_originY = reference->GetOriginY();
    m_nbCols = reference->GetNbCols();
    m_nbRows = reference->GetNbRows();
    return true;
}

bool stkDataInterfaceRasterMemory::CopyFinalRaster(const wxString&, stkResultRaster*) {
    return true;
}

namespace {

// A window must lie wholly inside the data matrix; a negative size is never a window.
bool IsInside(const RasterMatrix& data, int xOff, int yOff, Eigen::Index cols, Eigen::Index rows) {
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
    m_data.block(yOff, xOff, data.rows(), data.cols()) += data;
    return true;
}
