/*
 * Picks the storage of one output raster from its path at construction and passes the work on to
 * it. Create must succeed before a call that takes a map position: it fills m_grid, whose origin
 * and cell size turn the position into a column and a row. Until then the cell size is 0 and the
 * division gives no usable offset.
 */
#include "data/stkResultRaster.h"

#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDataInterfaceRasterMemory.h"

stkResultRaster::stkResultRaster(const wxString& path, int dataType)
    : stkResult(path),
      m_dataInterface(nullptr),
      m_dataType(dataType) {
    if (path.IsEmpty()) {
        m_dataInterface = new stkDataInterfaceRasterMemory(path);
    } else {
        m_dataInterface = new stkDataInterfaceRasterGdal(path, dataType);
    }
}

stkResultRaster::~stkResultRaster() {
    delete m_dataInterface;
}

bool stkResultRaster::Create(const stkRasterGrid& grid, const stkRasterOutputOptions& options) {
    if (!m_dataInterface->Create(grid, m_fileName.GetFullPath(), options)) return false;
    if (!m_dataInterface->Open()) return false;
    // Read back from the opened storage, so later offsets follow the grid it reports; a failure
    // above leaves m_grid as it was.
    m_grid = m_dataInterface->GetGrid();
    return true;
}

bool stkResultRaster::Describe(const stkRasterDescription& description) {
    return m_dataInterface->Describe(description);
}

bool stkResultRaster::CombineDataMax(const RasterMatrix& data, double x, double y) {
    // With the origin at (1000, 5000) and cells of 10, the position (1250, 4900) becomes column 25
    // and row 10.
    return m_dataInterface->CombineDataMax(data, m_grid.ColumnOf(x), m_grid.RowOf(y));
}

bool stkResultRaster::CombineDataSum(const RasterMatrix& data, double x, double y) {
    return m_dataInterface->CombineDataSum(data, m_grid.ColumnOf(x), m_grid.RowOf(y));
}

bool stkResultRaster::LoadData(RasterMatrix& data, double x, double y, int width, int height) {
    return m_dataInterface->LoadData(data, m_grid.ColumnOf(x), m_grid.RowOf(y), width, height);
}

bool stkResultRaster::SaveData(const RasterMatrix& data, double x, double y) {
    return m_dataInterface->SaveData(data, m_grid.ColumnOf(x), m_grid.RowOf(y));
}

bool stkResultRaster::CopyFinalRaster(stkResultRaster* temporary, const stkRasterOutputOptions& options) {
    // The path is this result's own, the source the temporary's storage; a null temporary is
    // passed on as null.
    return m_dataInterface->CopyFinalRaster(m_fileName.GetFullPath(), temporary ? temporary->GetDataInterface() : nullptr,
                                            options);
}

bool stkResultRaster::WriteFinalRaster(stkResultRaster* temporary, const stkDataInterfaceRaster::BlockSource& blocks,
                                       const stkRasterOutputOptions& options) {
    return m_dataInterface->WriteFinalRaster(m_fileName.GetFullPath(),
                                             temporary ? temporary->GetDataInterface() : nullptr, blocks, options);
}

void stkResultRaster::Close() {
    m_dataInterface->Close();
}
