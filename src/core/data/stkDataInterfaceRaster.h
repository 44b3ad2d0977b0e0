#ifndef STK_DATA_INTERFACE_RASTER_H
#define STK_DATA_INTERFACE_RASTER_H

#include <functional>

#include <wx/filename.h>
#include <wx/object.h>
#include <wx/string.h>

#include "base/stkTypes.h"
#include "data/stkRasterDescription.h"
#include "data/stkRasterGrid.h"
#include "data/stkRasterOutputOptions.h"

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

    // The raster's grid, valid after a successful Open or Create.
    virtual stkRasterGrid GetGrid() = 0;

    // Makes an empty raster on the grid (its size, georeferencing and projection).
    virtual bool Create(const stkRasterGrid& grid, const wxString& path, const stkRasterOutputOptions& options) = 0;
    // Writes the description into the open raster. A raster that keeps no description (in memory)
    // ignores it.
    virtual bool Describe(const stkRasterDescription& description) { return true; }
    // Writes the raster of another interface (a temporary result, open) to a final file; the copy
    // keeps the source's description.
    virtual bool CopyFinalRaster(const wxString& path, stkDataInterfaceRaster* source,
                                 const stkRasterOutputOptions& options) = 0;
    // Block (bx, by) of a raster in square blocks of kResultBlockSize cells a side, for a final file
    // written block by block: its cells held in memory, in the raster's cell type, row-major in
    // whole rows of the block (the cells beyond the raster's right and bottom edges are written but
    // never read; the pointer stays valid until the next call); or, with no cells, a block of
    // zeros. A block lost (its cells could not be had: logged) fails the file.
    struct FinalBlock {
        const void* cells = nullptr;
        bool lost = false;
    };
    typedef std::function<FinalBlock(int bx, int by)> BlockSource;
    // Writes a final file block by block, as CopyFinalRaster would from a temporary raster that
    // held those cells: like (a temporary result, open, on the same grid and in the same cell
    // type) gives its grid, georeferencing and description.
    virtual bool WriteFinalRaster(const wxString& path, stkDataInterfaceRaster* like, const BlockSource& blocks,
                                  const stkRasterOutputOptions& options) = 0;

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
