/*
 * Opens or creates a vector file through GDAL and holds the one dataset handle that the other
 * methods work on. Open accepts a file only with exactly one layer, and Create closes whatever was
 * open before it makes a new file, so the handle is either null or a dataset whose layer is at
 * index 0. Fields are added to that layer after a successful Create; closing releases the layer
 * together with the dataset.
 */
#include "data/stkDataInterfaceVectorOgr.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <ogr_spatialref.h>

#include "base/stkTypes.h"
#include "data/stkGdalErrors.h"

namespace {

std::string ToGdalPath(const wxString& path) {
    return std::string(path.utf8_str());
}

}  // namespace

stkDataInterfaceVectorOgr::stkDataInterfaceVectorOgr(const wxString& path, int geometryType)
    : stkDataInterfaceVector(path), m_dataset(nullptr), m_geometryType(geometryType) {
    // Done before this object makes any GDAL call, so that the messages of those calls reach the
    // log.
    InstallGdalErrorHandler();
}

stkDataInterfaceVectorOgr::~stkDataInterfaceVectorOgr() {
    Close();
}

bool stkDataInterfaceVectorOgr::Open() {
    if (m_dataset) return true;

    const wxString path = m_fileName.GetFullPath();
    // Lives to the end of the method, so GDAL messages raised by the open or the layer count name
    // this file.
    stkGdalErrorContext context(wxString::Format(_("opening %s"), path));
    m_dataset = static_cast<GDALDataset*>(
        GDALOpenEx(ToGdalPath(path).c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    if (!m_dataset) {
        wxLogError(_("The file %s could not be opened."), path);
        return false;
    }
    const int layers = m_dataset->GetLayerCount();
    if (layers != 1) {
        if (layers == 0) {
            wxLogError(_("No layer found in the data."));
        } else {
            wxLogError(_("More than one layer found in the data."));
        }
        // Not left open: a later Open must check the file again rather than accept it.
        Close();
        return false;
    }
    return true;
}

void stkDataInterfaceVectorOgr::Close() {
    if (m_dataset) {
        GDALClose(m_dataset);
        m_dataset = nullptr;
    }
}

bool stkDataInterfaceVectorOgr::Create(const stkRasterGrid& grid, const wxString& path) {
    // A dataset still open would be lost behind the new one.
    Close();
    // The file name given at construction stays as it is, even when the path differs; later
    // messages use that name.
    return CreateShpFile(grid, path, &m_dataset, m_geometryType);
}

bool stkDataInterfaceVectorOgr::CreateShpFile(const stkRasterGrid& grid, const wxString& path, GDALDataset** slot,
                                              int geometryType) {
    *slot = nullptr;
    // The slot is already null here, so a refusal at any point leaves the caller without a handle.
    if (wxFileName::Exists(path)) {
        wxLogError(_("The file %s already exists."), path);
        return false;
    }
    const char* driverName = "ESRI Shapefile";
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
    if (!driver) {
        wxLogError(_("The driver %s is not available."), driverName);
        return false;
    }
    stkGdalErrorContext context(wxString::Format(_("creating %s"), path));
    // Zero columns, rows and bands with an unknown cell type ask GDAL for a dataset without raster
    // content.
    GDALDataset* dataset = driver->Create(ToGdalPath(path).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataset) {
        wxLogError(_("Creation of output file failed."));
        return false;
    }

    // The projection as the grid's raster gives it: read back, it writes the same ".prj".
    OGRSpatialReference projection;
    // An empty or unreadable projection is not an error: the layer is then created without a
    // spatial reference.
    const bool hasProjection =
        !grid.projection.empty() && projection.importFromWkt(grid.projection.c_str()) == OGRERR_NONE;

    OGRwkbGeometryType geometry;
    switch (geometryType) {
        case VectorPoint:
            geometry = wkbPoint;
            break;
        case VectorLineString:
            geometry = wkbLineString;
            break;
        case VectorPolygon:
            geometry = wkbPolygon;
            break;
        default:
            wxLogError(_("Geometry type not specified."));
            // The file stays as created, without layer, but no handle to it is left open.
            GDALClose(dataset);
            return false;
    }

    // The layer takes its own reference to the spatial reference.
    OGRLayer* layer = dataset->CreateLayer("data", hasProjection ? &projection : nullptr, geometry, nullptr);
    if (!layer) {
        wxLogError(_("Layer creation failed."));
        // Until the slot is set, this function owns the dataset and must close it on each failure.
        GDALClose(dataset);
        return false;
    }
    *slot = dataset;
    return true;
}

bool stkDataInterfaceVectorOgr::CreateFieldInt(const wxString& name) {
    OGRLayer* layer = GetLayer();
    stkGdalErrorContext context(wxString::Format(_("writing %s"), m_fileName.GetFullPath()));
    OGRFieldDefn field(name.utf8_str(), OFTInteger);
    // TRUE lets the driver adapt the field to its format; a Shapefile, for instance, shortens
    // names longer than 10 characters.
    if (!layer || layer->CreateField(&field, TRUE) != OGRERR_NONE) {
        wxLogError(_("Creating field failed."));
        return false;
    }
    return true;
}

OGRLayer* stkDataInterfaceVectorOgr::GetLayer() {
    // The layer belongs to the dataset: the pointer must not be used after Close.
    return m_dataset ? m_dataset->GetLayer(0) : nullptr;
}
