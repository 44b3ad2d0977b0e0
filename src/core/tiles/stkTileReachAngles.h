#ifndef STK_TILE_REACH_ANGLES_H
#define STK_TILE_REACH_ANGLES_H

#include <wx/object.h>

#include "base/stkTypes.h"

class stkDatasetReachAngles;

// The variable reach angles (degrees) of one tile, on the DEM's grid and with the DEM tile's window.
// Loaded once by the tile cache and then only read.
class stkTileReachAngles : public wxObject {
  public:
    explicit stkTileReachAngles(stkDatasetReachAngles* dataset);  // the dataset is borrowed
    ~stkTileReachAngles() override = default;

    bool LoadData(double x, double y, int width, int height);
    void SetData(const RasterMatrix& angles);

    // The angle at (row, col) times pi, divided by 180.
    double GetValueRadians(int row, int col) const { return m_angles(row, col) * 3.141592653589793 / 180.0; }
    double GetValue(int row, int col) const { return m_angles(row, col); }

  private:
    stkDatasetReachAngles* m_dataset;  // borrowed
    RasterMatrix m_angles;
};

#endif
