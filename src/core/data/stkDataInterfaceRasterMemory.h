#ifndef STK_DATA_INTERFACE_RASTER_MEMORY_H
#define STK_DATA_INTERFACE_RASTER_MEMORY_H

#include "data/stkDataInterfaceRaster.h"

// A raster held in a matrix in memory: the fallback behind the raster interface where a dataset
// or a result has no file. It cannot be saved; Create makes a zero raster on the grid.
class stkDataInterfaceRasterMemory : public stkDataInterfaceRaster {
  public:
    explicit stkDataInterfaceRasterMemory(const wxString& path);
    ~stkDataInterfaceRasterMemory() override = default;

    bool Open() override;
    void Close() override;
    stkRasterGrid GetGrid() override { return m_grid; }
    bool Create(const stkRasterGrid& grid, const wxString& path, const stkRasterOutputOptions& options) override;
    // In memory there is no final file to write: both do nothing.
    bool WriteFinalRaster(const wxString& path, stkDataInterfaceRaster* like, const BlockSource& blocks,
                          const stkRasterOutputOptions& options) override;
    bool CopyFinalRaster(const wxString& path, stkDataInterfaceRaster* source,
                         const stkRasterOutputOptions& options) override;
    bool LoadData(RasterMatrix& data, int xOff, int yOff, int xSize, int ySize) override;
    bool SaveData(const RasterMatrix& data, int xOff, int yOff) override;
    bool CombineDataMax(const RasterMatrix& data, int xOff, int yOff) override;
    bool CombineDataSum(const RasterMatrix& data, int xOff, int yOff) override;

  private:
    RasterMatrix m_data;
    stkRasterGrid m_grid;
};

#endif
