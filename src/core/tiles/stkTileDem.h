#ifndef STK_TILE_DEM_H
#define STK_TILE_DEM_H

#include <wx/object.h>

#include "base/stkTypes.h"

class stkDatasetDem;

// The heights of one tile of the tile grid (NaN where the DEM has no data), with the
// neighbourhood getters of the moving cells. Loaded once by the tile cache and then only read,
// by any number of threads at once. The getters do no bounds checking: the 3 x 3 getters need
// 1 <= row <= rows - 2 and 1 <= col <= cols - 2, the 5 x 5 getter 2 <= row <= rows - 3 and
// 2 <= col <= cols - 3; the engine only asks for cells off the tile margin.
class stkTileDem : public wxObject {
  public:
    explicit stkTileDem(stkDatasetDem* dataset);  // the dataset is borrowed
    ~stkTileDem() override = default;

    // Reads the window with the top-left corner (x, y) in map units, width columns by height rows.
    bool LoadData(double x, double y, int width, int height);
    virtual void SetData(const RasterMatrix& heights);

    double GetValue(int row, int col) const { return m_heights(row, col); }
    int GetNbRows() const { return static_cast<int>(m_heights.rows()); }
    int GetNbCols() const { return static_cast<int>(m_heights.cols()); }
    const RasterMatrix& GetHeights() const { return m_heights; }
    stkDatasetDem* GetDataset() const { return m_dataset; }

    // Neighbour height minus the cell's own height, in Neighbourhood order. When any of the nine
    // is NaN (the cell or a neighbour has no height) all nine are 0 and hasNaN is set.
    Neighbourhood GetHeightDifferences(PackedCellPosition position, bool& hasNaN) const;
    Neighbourhood GetHeightDifferences(int row, int col, bool& hasNaN) const;
    // The nine absolute heights around the cell.
    Neighbourhood GetHeights(PackedCellPosition position) const;
    Neighbourhood GetHeights(int row, int col) const;
    // Element (a, b) is the height at (row - 2 + a, col - 2 + b).
    RasterMatrix GetHeightsLarge(PackedCellPosition position) const;
    RasterMatrix GetHeightsLarge(int row, int col) const;

  private:
    stkDatasetDem* m_dataset;  // borrowed
    RasterMatrix m_heights;
};

#endif
