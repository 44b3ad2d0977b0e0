#ifndef STK_DATA_INTERFACE_RASTER_GDAL_H
#define STK_DATA_INTERFACE_RASTER_GDAL_H

#include <gdal_priv.h>
#include <gdalwarper.h>

#include "data/stkDataInterfaceRaster.h"

// A value as a Float32 cell holds it: rounded to nearest; a finite value beyond the float range
// becomes the largest float (up to half a unit past it) or an infinity.
float RoundToFloat32(double value);

// The raster interface for files: any raster that GDAL reads, band 1 only. Reads, writes and
// merges cells in the file's own cell type (the RasterDataType given at construction).
// Creating files, the final copies and regridding onto the DEM grid are also here.
// The dataset handle is not shared between threads: one thread uses an interface at a time.
class stkDataInterfaceRasterGdal : public stkDataInterfaceRaster {
  public:
    stkDataInterfaceRasterGdal(const wxString& path, int dataType);
    // Closes the dataset when one is open.
    ~stkDataInterfaceRasterGdal() override;

    // Opens the file read-only and checks it (IsOk). True at once when already open.
    bool Open() override;
    void Close() override;
    // The open dataset can be handled: geotransform readable, square north-up cells, no
    // rotation, exactly one band.
    bool IsOk();

    stkRasterGrid GetGrid() override;

    // Creates the interface's own file (the same path as at construction) on the grid and leaves
    // it open for update.
    bool Create(const stkRasterGrid& grid, const wxString& path, const stkRasterOutputOptions& options) override;
    // Band 1's description and unit type, and the items of the dataset's default metadata domain
    // (a "TIFFTAG_" item becomes the TIFF tag of that name). The file must be open for update.
    bool Describe(const stkRasterDescription& description) override;
    // Writes the file at the path as a GeoTIFF copy of the source's open file, compressed and
    // sparse as the options say; the copy's progress goes to the options' progress.
    bool CopyFinalRaster(const wxString& path, stkDataInterfaceRaster* source,
                         const stkRasterOutputOptions& options) override;
    // The same file written from blocks in memory: created with the copy's options (the blocks
    // compressed on several threads), given like's georeferencing, metadata, band description,
    // unit and nodata, and the blocks written in the file's order, each as it stands; the blocks
    // of zeros are left to the file (sparse, or filled when it is closed).
    bool WriteFinalRaster(const wxString& path, stkDataInterfaceRaster* like, const BlockSource& blocks,
                          const stkRasterOutputOptions& options) override;

    bool LoadData(RasterMatrix& data, int xOff, int yOff, int xSize, int ySize) override;
    bool SaveData(const RasterMatrix& data, int xOff, int yOff) override;
    bool CombineDataMax(const RasterMatrix& data, int xOff, int yOff) override;
    bool CombineDataSum(const RasterMatrix& data, int xOff, int yOff) override;

    // Creates a single-band GeoTIFF with the grid's size, geotransform and projection and leaves
    // it open for update in *slot. Refuses an existing file.
    static bool CreateFile(const stkRasterGrid& grid, const wxString& path, GDALDataset** slot, int dataType,
                           const stkRasterOutputOptions& options);

    // Regrids the open input onto the grid into "<name>-regridded.tif" in the folder (the run
    // folder, created when missing), then switches this interface to that file (read-only).
    bool GenerateNewDataset(const stkRasterGrid& grid, const wxString& folder, const wxString& resampling,
                            const stkRasterOutputOptions& options);

    // GDAL's resampling code for a name ("near", "bilinear", ..., "max", "min", ...).
    static GDALResampleAlg GetResampleAlg(const wxString& name);

    // The open dataset (null when closed); read by the file-making operations of other interfaces.
    GDALDataset* GetDataset() const { return m_dataset; }
    int GetDataType() const { return m_dataType; }

  private:
    GDALDataset* m_dataset;  // owned; null while the file is closed
    int m_dataType;
};

#endif
