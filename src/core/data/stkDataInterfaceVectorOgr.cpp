#include "data/stkDataInterfaceVectorOgr.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDatasetRaster.h"
#include "base/stkTypes.h"

namespace {

std::string ToGdalPath(const wxString& path) {
    return std::string(path.utf8_str());
}

}  // namespace

stkDataInterfaceVectorOgr::stkDataInterfaceVectorOgr(const wxString& path, int geometryType)
    : stkDataInterfaceVector(path), m_dataset(nullptr), m_geometryType(geometryType) {}

stkDataInterfaceVectorOgr::~stkDataInterfaceVectorOgr() {
    Close();
}

bool stkDataInterfaceVectorOgr::Open() {
    if (m_dataset) return true;

    const wxString path = m_fileName.GetFullPath();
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

bool stkDataInterfaceVectorOgr::Create(stkDatasetRaster* reference, const wxString& path) {
    // A dataset still open would be lost behind the new one.
    Close();
    return CreateShpFile(reference, path, &m_dataset, m_geometryType);
}

bool stkDataInterfaceVectorOgr::CreateShpFile(stkDatasetRaster* reference, const wxString& path, GDALDataset** slot,
                                              int geometryType) {
    *slot = nullptr;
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
    GDALDataset* dataset = driver->Create(ToGdalPath(path).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataset) {
        wxLogError(_("Creation of output file failed."));
        return false;
    }

    const OGRSpatialReference* srs = nullptr;
    auto* gdal = reference ? dynamic_cast<stkDataInterfaceRasterGdal*>(reference->GetDataInterface()) : nullptr;
    if (gdal && gdal->GetDataset()) srs = gdal->GetDataset()->GetSpatialRef();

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
    OGRLayer* layer = dataset->CreateLayer("data", const_cast<OGRSpatialReference*>(srs), geometry, nullptr);
    if (!layer) {
        wxLogError(_("Layer creation failed."));
        GDALClose(dataset);
        return false;
    }
    *slot = dataset;
    return true;
}

bool stkDataInterfaceVectorOgr::CreateFieldInt(const wxString& name) {
    OGRLayer* layer = GetLayer();
    OGRFieldDefn field(name.utf8_str(), OFTInteger);
    if (!layer || layer->CreateField(&field, TRUE) != OGRERR_NONE) {
        wxLogError(_("Creating field failed."));
        return false;
    }
    return true;
}

OGRLayer* stkDataInterfaceVectorOgr::GetLayer() {
    return m_dataset ? m_dataset->GetLayer(0) : nullptr;
}
