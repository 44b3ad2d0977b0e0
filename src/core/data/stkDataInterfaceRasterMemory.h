#ifndef STK_DATA_INTERFACE_RASTER_MEMORY_H
#define STK_DATA_INTERFACE_RASTER_MEMORY_H

#include "data/stkDataInterfaceRaster.h"

// A raster held in a matrix in memory: the fallback behind the raster interface where a dataset
// or a result has no file. It cannot be saved; Create makes a zero raster shaped like the reference.
class stkDataInterfaceRasterMemory : public stkDataInterfaceRaster {
  public:
    explicit stkDataInterfaceRasterMemory(const wxString& path);
    ~stkDataInterfaceRasterMemory() override = default;

    bool Open() override;
    void Close() override;
    double GetOriginX() override;
    double GetOriginY() override;
    int GetNbCols() override;
    int GetNbRows() override;
    double GetCellSize() override;
    bool Create(stkDatasetRaster* reference, const wxString& path) override;
    bool CopyFinalRaster(const wxString& path, stkResultRaster* source) override;
    bool LoadData(RasterMatrix& data, int xOff, int yOff, int xSize, int ySize) override;
    bool SaveData(const RasterMatrix& data, int xOff, int yOff) override;
    bool CombineDataMax(const RasterMatrix& data, int xOff, int yOff) override;
    bool CombineDataSum(const RasterMatrix& data, int xOff, int yOff) override;

  private:
    RasterMatrix m_data;
    double m_cellSize;
    double m_originX;
    double m_originY;
    int m_nbCols;
    int m_nbRows;
};

#endif
