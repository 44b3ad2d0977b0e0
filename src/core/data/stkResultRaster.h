#ifndef STK_RESULT_RASTER_H
#define STK_RESULT_RASTER_H

#include "data/stkResult.h"
#include "base/stkTypes.h"

class stkDataInterfaceRaster;
class stkDatasetRaster;

// One output raster of a run, temporary or final. Turns map positions into the cell offsets of
// its data interface: a file through GDAL, or a raster in memory when the file name is empty.
// Merges come from worker threads under the result's own lock (held by the tiles manager), so
// one thread uses a result at a time; Create, CopyFinalRaster and Close run on the run thread.
class stkResultRaster : public stkResult {
  public:
    stkResultRaster(const wxString& path, int dataType);
    // Deletes the data interface, which closes a file still open.
    ~stkResultRaster() override;

    stkResultRaster(const stkResultRaster&) = delete;
    stkResultRaster& operator=(const stkResultRaster&) = delete;

    // Creates the file on the reference's grid and caches its geometry (left at 0 on failure).
    bool Create(stkDatasetRaster* reference);

    // Merge a matrix whose top-left cell has its top-left corner at the map position (x, y).
    bool CombineDataMax(const RasterMatrix& data, double x, double y);
    bool CombineDataSum(const RasterMatrix& data, double x, double y);
    // Reads and writes the window whose top-left cell has its top-left corner at (x, y).
    bool LoadData(RasterMatrix& data, double x, double y, int width, int height);
    bool SaveData(const RasterMatrix& data, double x, double y);

    // Writes this result's own file as a copy of the temporary result's open file.
    bool CopyFinalRaster(stkResultRaster* temporary);
    void Close();

    stkDataInterfaceRaster* GetDataInterface() const { return m_dataInterface; }
    int GetDataType() const { return m_dataType; }
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    int GetNbCols() const { return m_nbCols; }
    int GetNbRows() const { return m_nbRows; }
    double GetCellSize() const { return m_cellSize; }

  private:
    // Column and row of the cell whose top-left corner is at (x, y); clamped to 0 on the left and top.
    int ColumnOf(double x) const;
    int RowOf(double y) const;

    stkDataInterfaceRaster* m_dataInterface;  // owned
    int m_dataType;
    double m_originX;
    double m_originY;
    int m_nbCols;
    int m_nbRows;
    double m_cellSize;
};

#endif
