#ifndef STK_DATA_INTERFACE_RASTER_H
#define STK_DATA_INTERFACE_RASTER_H

#include <wx/filename.h>
#include <wx/object.h>
#include <wx/string.h>

#include "base/stkTypes.h"

class stkDatasetRaster;
class stkResultRaster;

// Every read, write and merge of raster cells goes through this interface: the input datasets
// read through it, the result rasters create, merge into and copy their files through it.
// Windows are given by their top-left cell (xOff = column, yOff = row) and their size.
// An interface object holds no lock: one thread uses it at a time.
class stkDataInterfaceRaster : public wxObject {
  public:
    explicit stkDataInterfaceRaster(const wxString& path) : m_fileName(path) {}
    ~stkDataInterfaceRaster() override = default;

    // Makes the raster readable; true when it is.
    virtual bool Open() = 0;
    // Releases the underlying file; the object stays usable for a later Open.
    virtual void Close() = 0;

    // Geometry, valid after a successful Open or Create.
    virtual double GetOriginX() = 0;  // x of the top-left corner of the top-left cell
    virtual double GetOriginY() = 0;  // y of that corner
    virtual int GetNbCols() = 0;
    virtual int GetNbRows() = 0;
    virtual double GetCellSize() = 0;  // width of one cell in map units

    // Makes an empty raster with the reference's size and georeferencing.
    virtual bool Create(stkDatasetRaster* reference, const wxString& path) = 0;
    // Writes the raster of another result to a final file.
    virtual bool CopyFinalRaster(const wxString& path, stkResultRaster* source) = 0;

    // Resizes the matrix to ySize rows by xSize columns and fills it with the window's cells.
    virtual bool LoadData(RasterMatrix& data, int xOff, int yOff, int xSize, int ySize) = 0;
    // Writes the matrix over the window of its size at (xOff, yOff).
    virtual bool SaveData(const RasterMatrix& data, int xOff, int yOff) = 0;
    // Merge the matrix into the window of its size at (xOff, yOff), cell by cell: the stored
    // value survives a maximum only when it is strictly greater (so a NaN on either side gives
    // the new value); a sum with a NaN gives NaN.
    virtual bool CombineDataMax(const RasterMatrix& data, int xOff, int yOff) = 0;
    virtual bool CombineDataSum(const RasterMatrix& data, int xOff, int yOff) = 0;

    const wxFileName& GetFileName() const { return m_fileName; }

  protected:
    wxFileName m_fileName;
};

#endif
