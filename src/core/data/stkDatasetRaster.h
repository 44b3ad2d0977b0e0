#ifndef STK_DATASET_RASTER_H
#define STK_DATASET_RASTER_H

#include <wx/filename.h>
#include <wx/object.h>
#include <wx/string.h>

#include "base/stkTypes.h"
#include "data/stkRasterGrid.h"
#include "data/stkRasterOutputOptions.h"

class GDALDataset;
class stkDataInterfaceRaster;

// One input raster of a run, opened for reading: the DEM, the source areas or the reach angles.
// Caches the raster's geometry, checks that a sources or reach-angle raster lies on the DEM's
// grid (regridding it onto that grid when its cell size differs) and reads windows given in map
// coordinates. The constructor never throws: a failure leaves IsLoaded() false.
// Read by the run thread, and by worker threads under the tiles manager's read lock only.
class stkDatasetRaster : public wxObject {
  public:
    // reference may be null; with a reference the grid is checked against it, and a raster of
    // another cell size is regridded into regridFolder (the run folder; empty: no regridding, the
    // raster is refused) as the options say.
    stkDatasetRaster(const wxString& path, stkDatasetRaster* reference, const wxString& regridFolder,
                     const stkRasterOutputOptions& options, const wxString& resampling);
    ~stkDatasetRaster() override;

    stkDatasetRaster(const stkDatasetRaster&) = delete;
    stkDatasetRaster& operator=(const stkDatasetRaster&) = delete;

    // Opens the data interface and caches the geometry.
    bool ReadMetadata();

    // Reads the window whose top-left corner is (x, y) in map units, width columns by height rows.
    // The result always has the window's size: cells outside the raster, and cells holding the
    // file's nodata value, are NaN. False when the window lies wholly outside the raster.
    bool LoadData(RasterMatrix& data, double x, double y, int width, int height);
    // Whether LoadData's window reaches the raster at all (one that only touches its edge does).
    bool Overlaps(double x, double y, int width, int height) const;

    stkDataInterfaceRaster* GetDataInterface() const { return m_dataInterface; }
    // The open GDAL dataset of a raster file; null for a raster in memory or a closed file.
    GDALDataset* GetGdalDataset() const;
    const wxFileName& GetFileName() const { return m_fileName; }
    const stkRasterGrid& GetGrid() const { return m_grid; }
    double GetOriginX() const { return m_grid.originX; }
    double GetOriginY() const { return m_grid.originY; }
    int GetNbCols() const { return m_grid.nbCols; }
    int GetNbRows() const { return m_grid.nbRows; }
    double GetCellSize() const { return m_grid.cellSize; }
    double GetCellDiagonal() const { return m_cellDiagonal; }
    bool IsLoaded() const { return m_loaded; }

  protected:
    stkDataInterfaceRaster* m_dataInterface;  // owned
    wxFileName m_fileName;                    // the input file, also after a regridding
    wxString m_resampling;
    stkRasterGrid m_grid;
    double m_cellDiagonal;  // cell size x sqrt(2)
    bool m_loaded;

  private:
    // The grid checks against the reference (aligned, shifted, other cell size). False when the
    // raster cannot be used; otherwise tells whether the final metadata read is still needed.
    bool CheckAgainstReference(stkDatasetRaster* reference, const wxString& regridFolder,
                               const stkRasterOutputOptions& options, bool& readMetadata);
};

// The run's DEM: the reference grid, never regridded.
class stkDatasetDem : public stkDatasetRaster {
  public:
    explicit stkDatasetDem(const wxString& path);
    ~stkDatasetDem() override = default;
};

// The raster of source areas; regridded onto the DEM with "max" when its cell size differs.
class stkDatasetSources : public stkDatasetRaster {
  public:
    stkDatasetSources(const wxString& path, stkDatasetRaster* reference, const wxString& regridFolder,
                      const stkRasterOutputOptions& options = stkRasterOutputOptions());
    ~stkDatasetSources() override = default;
};

// The raster of variable reach angles, in degrees; regridded with "min" when its cell size differs.
// A raster of which no cell holds a usable angle is refused (logged): nothing would move beyond
// the sources, and the run would look like a finished study.
class stkDatasetReachAngles : public stkDatasetRaster {
  public:
    stkDatasetReachAngles(const wxString& path, stkDatasetRaster* reference, const wxString& regridFolder,
                          const stkRasterOutputOptions& options = stkRasterOutputOptions());
    ~stkDatasetReachAngles() override = default;

    // An angle with which a mass can move: above 0 and below 90 degrees (NaN is not).
    static bool IsUsable(double degrees) { return degrees > 0.0 && degrees < 90.0; }

  private:
    // True at the first usable cell; the rows are read in strips. `example` receives the first
    // value that is not usable.
    bool HasUsableCell(double& example);
};

#endif
