#include "data/stkResultRaster.h"

#include <cmath>

#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDataInterfaceRasterMemory.h"

stkResultRaster::stkResultRaster(const wxString& path, int dataType)
    : stkResult(path),
      m_dataInterface(nullptr),
      m_dataType(dataType),
      m_originX(0.0),
      m_originY(0.0),
      m_nbCols(0),
      m_nbRows(0),
      m_cellSize(0.0) {
    if (path.IsEmpty()) {
        m_dataInterface = new stkDataInterfaceRasterMemory(path);
    } else {
        m_dataInterface = new stkDataInterfaceRasterGdal(path, dataType);
    }
}

stkResultRaster::~stkResultRaster() {
    delete m_dataInterface;
}

bool stkResultRaster::Create(stkDatasetRaster* reference) {
    if (!m_dataInterface->Create(reference, m_fileName.GetFullPath())) return false;
    if (!m_dataInterface->Open()) return false;
    m_originX = m_dataInterface->GetOriginX();
    m_originY = m_dataInterface->GetOriginY();
    m_nbCols = m_dataInterface->GetNbCols();
    m_nbRows = m_dataInterface->GetNbRows();
    m_cellSize = m_dataInterface->GetCellSize();
    return true;
}

int stkResultRaster::ColumnOf(double x) const {
    // The tiles manager passes positions on the grid: the rounding only removes floating-point error.
    return x > m_originX ? static_cast<int>(std::lround((x - m_originX) / m_cellSize)) : 0;
}

int stkResultRaster::RowOf(double y) const {
    return m_originY > y ? static_cast<int>(std::lround((m_originY - y) / m_cellSize)) : 0;
}

bool stkResultRaster::CombineDataMax(const RasterMatrix& data, double x, double y) {
    return m_dataInterface->CombineDataMax(data, ColumnOf(x), RowOf(y));
}

bool stkResultRaster::CombineDataSum(const RasterMatrix& data, double x, double y) {
    return m_dataInterface->CombineDataSum(data, ColumnOf(x), RowOf(y));
}

bool stkResultRaster::LoadData(RasterMatrix& data, double x, double y, int width, int height) {
    return m_dataInterface->LoadData(data, ColumnOf(x), RowOf(y), width, height);
}

bool stkResultRaster::SaveData(const RasterMatrix& data, double x, double y) {
    return m_dataInterface->SaveData(data, ColumnOf(x), RowOf(y));
}

bool stkResultRaster::CopyFinalRaster(stkResultRaster* temporary) {
    return m_dataInterface->CopyFinalRaster(m_fileName.GetFullPath(), temporary);
}

void stkResultRaster::Close() {
    m_dataInterface->Close();
}
