#ifndef STK_RASTER_GRID_H
#define STK_RASTER_GRID_H

#include <cmath>
#include <string>

// The grid of a raster: where its top-left corner lies, how many cells it has and how large they
// are (square, north-up), and its projection. A value: the datasets, the result rasters and the
// in-memory rasters keep one, and new files are created on the DEM's.
struct stkRasterGrid {
    double originX = 0.0;  // x of the top-left corner of the top-left cell
    double originY = 0.0;  // y of that corner
    int nbCols = 0;
    int nbRows = 0;
    double cellSize = 0.0;  // width of one cell in map units
    std::string projection;  // as GDAL gives it (WKT); empty when the raster has none

    // Column and row of the cell whose top-left corner is at (x, y); 0 left of and above the
    // grid. Positions handed in lie on the grid: the rounding only removes floating-point error.
    int ColumnOf(double x) const { return x > originX ? static_cast<int>(std::lround((x - originX) / cellSize)) : 0; }
    int RowOf(double y) const { return originY > y ? static_cast<int>(std::lround((originY - y) / cellSize)) : 0; }
};

#endif
