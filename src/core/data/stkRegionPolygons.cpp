#include "data/stkRegionPolygons.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "data/stkGdalErrors.h"

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

struct FeatureDeleter {
    void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

// The grid as the one band of a raster of GDAL's memory driver; null (logged) when it cannot be made.
DatasetPtr MakeGridRaster(const std::vector<int32_t>& cells, int rows, int cols, const double geoTransform[6]) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MEM");
    if (!driver) {
        wxLogError(_("GDAL memory driver not available."));
        return nullptr;
    }
    DatasetPtr raster(driver->Create("memory", cols, rows, 1, GDT_Int32, nullptr));
    if (!raster) {
        wxLogError(_("GDAL memory dataset creation failed."));
        return nullptr;
    }
    double transform[6];
    std::copy(geoTransform, geoTransform + 6, transform);
    GDALRasterBand* band = raster->GetRasterBand(1);
    const bool written = raster->SetGeoTransform(transform) == CE_None && band &&
                         band->RasterIO(GF_Write, 0, 0, cols, rows, const_cast<int32_t*>(cells.data()), cols, rows,
                                        GDT_Int32, 0, 0) == CE_None;
    if (!written) {
        wxLogError(_("Shape file creation failed."));
        return nullptr;
    }
    return raster;
}

// The regions of the band as polygons with their value in the integer field "id", in a layer of
// the scratch dataset (GDAL's memory vector driver); null (logged) when that fails.
OGRLayer* PolygonizeBand(GDALRasterBand* band, GDALDataset* scratch) {
    OGRLayer* regions = scratch->CreateLayer("regions", nullptr, wkbPolygon, nullptr);
    OGRFieldDefn field("id", OFTInteger);
    if (!regions || regions->CreateField(&field) != OGRERR_NONE) {
        wxLogError(_("Shape file creation failed."));
        return nullptr;
    }
    // The band is its own mask: the background (0) never becomes a feature.
    char** options = CSLSetNameValue(nullptr, "8CONNECTED", "8");
    const bool polygonized = GDALPolygonize(band, band, regions, 0, options, nullptr, nullptr) == CE_None;
    CSLDestroy(options);
    if (!polygonized) {
        wxLogError(_("Shape file creation failed."));
        return nullptr;
    }
    return regions;
}

// Writes each feature of `from` into `to`, in order, with its first field and a valid geometry.
bool CopyValidFeatures(OGRLayer& from, OGRLayer& to) {
    from.ResetReading();
    for (FeaturePtr region(from.GetNextFeature()); region; region.reset(from.GetNextFeature())) {
        const OGRGeometry* geometry = region->GetGeometryRef();
        if (!geometry) continue;
        OGRGeometry* valid = HasTouchingRings(*geometry) ? MakeValidPolygon(*geometry) : geometry->clone();
        if (!valid) return false;
        FeaturePtr feature(OGRFeature::CreateFeature(to.GetLayerDefn()));
        feature->SetField(0, region->GetFieldAsInteger(0));
        feature->SetGeometryDirectly(valid);
        if (to.CreateFeature(feature.get()) != OGRERR_NONE) {
            wxLogError(_("Shape file creation failed."));
            return false;
        }
    }
    return true;
}

}  // namespace

bool PolygonizeRegions(const std::vector<int32_t>& cells, int rows, int cols, const double geoTransform[6],
                       OGRLayer* layer) {
    if (rows <= 0 || cols <= 0 || cells.size() != static_cast<size_t>(rows) * cols || !layer) {
        wxLogError(_("Shape file creation failed."));
        return false;
    }
    DatasetPtr raster = MakeGridRaster(cells, rows, cols, geoTransform);
    if (!raster) return false;
    GDALDriver* vectorDriver = GetGDALDriverManager()->GetDriverByName("Memory");
    DatasetPtr scratch(vectorDriver ? vectorDriver->Create("regions", 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
    if (!scratch) {
        wxLogError(_("GDAL memory driver not available."));
        return false;
    }
    OGRLayer* regions = PolygonizeBand(raster->GetRasterBand(1), scratch.get());
    return regions && CopyValidFeatures(*regions, *layer);
}

bool HasTouchingRings(const OGRGeometry& geometry) {
    // Anything but a plain polygon is left to GEOS to judge.
    if (wkbFlatten(geometry.getGeometryType()) != wkbPolygon) return true;
    std::vector<std::pair<double, double>> vertices;
    for (const OGRLinearRing* ring : *geometry.toPolygon()) {
        // The closing point repeats the first one.
        for (int i = 0; i + 1 < ring->getNumPoints(); ++i) vertices.emplace_back(ring->getX(i), ring->getY(i));
    }
    std::sort(vertices.begin(), vertices.end());
    return std::adjacent_find(vertices.begin(), vertices.end()) != vertices.end();
}

OGRGeometry* MakeValidPolygon(const OGRGeometry& polygon) {
    // The rings of a region are its boundary and the boundaries of its holes, each simple but for
    // the points where it touches itself or another: GEOS's "structure" method (shells joined,
    // holes taken out) makes them valid several times faster than its default, which nodes every
    // line against every other. It needs GEOS 3.10; with an older one, the default.
    const char* const structure[] = {"METHOD=STRUCTURE", nullptr};
    OGRGeometry* valid = nullptr;
    {
        stkGdalSilence quiet;
        valid = polygon.MakeValid(structure);
    }
    if (!valid) valid = polygon.MakeValid();
    if (!valid) {
        wxLogError(_("An extent polygon could not be made valid (GDAL needs GEOS for it)."));
        return nullptr;
    }
    const OGRwkbGeometryType type = wkbFlatten(valid->getGeometryType());
    if (type == wkbPolygon || type == wkbMultiPolygon) return valid;
    // A collection: its polygonal parts (lines and points where rings touch carry no area).
    OGRMultiPolygon* polygons = new OGRMultiPolygon();  // owned by the caller
    if (type == wkbGeometryCollection) {
        for (const OGRGeometry* part : *valid->toGeometryCollection()) {
            const OGRwkbGeometryType partType = wkbFlatten(part->getGeometryType());
            if (partType == wkbPolygon) polygons->addGeometry(part);
            if (partType == wkbMultiPolygon) {
                for (const OGRPolygon* piece : *part->toMultiPolygon()) polygons->addGeometry(piece);
            }
        }
    }
    delete valid;
    return polygons;
}
