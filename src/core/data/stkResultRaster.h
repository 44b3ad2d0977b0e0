#ifndef STK_RESULT_RASTER_H
#define STK_RESULT_RASTER_H

#include "base/stkTypes.h"
#include "data/stkDataInterfaceRaster.h"
#include "data/stkRasterDescription.h"
#include "data/stkRasterGrid.h"
#include "data/stkRasterOutputOptions.h"
#include "data/stkResult.h"


// One output raster of a run, temporary or final. Turns map positions into the cell offsets of
// its data interface: a file through GDAL, or a raster in memory when the file name is empty.
// Merges come from worker threads under the result's own lock (held by the output files), so
// one thread uses a result at a time; Create, the final files and Close run on the run thread.
class stkResultRaster : public stkResult {
  public:
    stkResultRaster(const wxString& path, int dataType);
    // Deletes the data interface, which closes a file still open.
    ~stkResultRaster() override;

    stkResultRaster(const stkResultRaster&) = delete;
    stkResultRaster& operator=(const stkResultRaster&) = delete;

    // Creates the file on the grid (the DEM's) and keeps the file's grid (left empty on failure).
    bool Create(const stkRasterGrid& grid, const stkRasterOutputOptions& options = stkRasterOutputOptions());

    // Writes what the file holds into it (after Create): see stkDataInterfaceRaster::Describe.
    bool Describe(const stkRasterDescription& description);

    // Merge a matrix whose top-left cell has its top-left corner at the map position (x, y).
    bool CombineDataMax(const RasterMatrix& data, double x, double y);
    bool CombineDataSum(const RasterMatrix& data, double x, double y);
    // Reads and writes the window whose top-left cell has its top-left corner at (x, y).
    bool LoadData(RasterMatrix& data, double x, double y, int width, int height);
    bool SaveData(const RasterMatrix& data, double x, double y);

    // Writes this result's own file as a copy of the temporary result's open file.
    bool CopyFinalRaster(stkResultRaster* temporary, const stkRasterOutputOptions& options = stkRasterOutputOptions());
    // Writes this result's own file from blocks held in memory (see
    // stkDataInterfaceRaster::WriteFinalRaster), as a copy of the temporary result would be had it
    // held those cells.
    bool WriteFinalRaster(stkResultRaster* temporary, const stkDataInterfaceRaster::BlockSource& blocks,
                          const stkRasterOutputOptions& options = stkRasterOutputOptions());
    void Close();

    stkDataInterfaceRaster* GetDataInterface() const { return m_dataInterface; }
    int GetDataType() const { return m_dataType; }
    const stkRasterGrid& GetGrid() const { return m_grid; }

  private:
    stkDataInterfaceRaster* m_dataInterface;  // owned
    int m_dataType;
    stkRasterGrid m_grid;
};

#endif
