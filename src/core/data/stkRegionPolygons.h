#ifndef STK_REGION_POLYGONS_H
#define STK_REGION_POLYGONS_H

#include <cstdint>
#include <vector>

class OGRGeometry;
class OGRLayer;

// Appends to the layer one feature per 8-connected region of equal non-zero cells of a grid of
// rows x cols cells (row-major, row 0 on top; 0 is the background, which makes no feature), with
// the cells' value in the layer's first field. The grid lies where the geotransform puts it.
//
// Every geometry written is valid: a region whose cells touch only at a corner has a ring that
// passes twice through that corner, which GIS tools refuse; its geometry is made valid (a
// multipolygon, or a polygon whose hole touches its shell) over exactly the same cells.
// False, with the error logged, when GDAL cannot make or polygonize the grid or write a feature.
// GDAL handles of its own only: any thread, one call per layer at a time.
bool PolygonizeRegions(const std::vector<int32_t>& cells, int rows, int cols, const double geoTransform[6],
                       OGRLayer* layer);

// True when a vertex of the polygon appears twice, in one ring or in two: where its rings touch
// themselves or each other. A polygon of cell edges without such a vertex is valid.
bool HasTouchingRings(const OGRGeometry& polygon);

// The geometry made valid over the same area (GEOS), as a polygon or a multipolygon; null, with
// the error logged, when that fails. The caller owns the result.
OGRGeometry* MakeValidPolygon(const OGRGeometry& polygon);

#endif
