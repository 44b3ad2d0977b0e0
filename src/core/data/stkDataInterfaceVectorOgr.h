#ifndef STK_DATA_INTERFACE_VECTOR_OGR_H
#define STK_DATA_INTERFACE_VECTOR_OGR_H

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "data/stkDataInterfaceVector.h"

// Vector files through GDAL's vector part. A run writes one: the ESRI Shapefile of extent
// polygons, with a single layer "data" in the DEM's spatial reference.
// The dataset handle is not shared between threads: one thread uses an interface at a time.
class stkDataInterfaceVectorOgr : public stkDataInterfaceVector {
  public:
    // geometryType: a VectorGeometryType; any other value is refused by Create.
    stkDataInterfaceVectorOgr(const wxString& path, int geometryType);
    // Closes the dataset when one is open (its content reaches the disk then).
    ~stkDataInterfaceVectorOgr() override;

    stkDataInterfaceVectorOgr(const stkDataInterfaceVectorOgr&) = delete;
    stkDataInterfaceVectorOgr& operator=(const stkDataInterfaceVectorOgr&) = delete;

    // Opens the file read-only; it must hold exactly one layer. True at once when already open.
    bool Open() override;
    void Close() override;
    // Creates the Shapefile and leaves it open for writing.
    bool Create(const stkRasterGrid& grid, const wxString& path) override;

    // Creates an ESRI Shapefile with one layer "data" of the geometry type, in the projection of
    // the grid (none when it has none), and leaves it open in *slot. Refuses an existing file.
    static bool CreateShpFile(const stkRasterGrid& grid, const wxString& path, GDALDataset** slot, int geometryType);

    // Adds an integer attribute field to layer 0.
    bool CreateFieldInt(const wxString& name);
    // Layer 0 of the open dataset; null when closed.
    OGRLayer* GetLayer();

    GDALDataset* GetDataset() const { return m_dataset; }

  private:
    GDALDataset* m_dataset;  // owned; null while the file is closed
    int m_geometryType;
};

#endif
