/*
 * Holds the heights of one tile and cuts out the blocks centred on a cell. The packed-position
 * overloads unpack the row and column and call the others.
 */
#include "tiles/stkTileDem.h"

#include <cmath>

#include "data/stkDatasetRaster.h"

stkTileDem::stkTileDem(stkDatasetDem* dataset) : m_dataset(dataset) {}

bool stkTileDem::LoadData(double x, double y, int width, int height) {
    return m_dataset->LoadData(m_heights, x, y, width, height);
}

void stkTileDem::SetData(const RasterMatrix& heights) {
    m_heights = heights;
}

Neighbourhood stkTileDem::GetHeightDifferences(PackedCellPosition position, bool& hasNaN) const {
    return GetHeightDifferences(UnpackRow(position), UnpackCol(position), hasNaN);
}

// The cell must lie at least one cell inside the tile's edge. A single NaN among the nine heights
// gives all zeros and sets hasNaN, which tells this apart from flat ground.
Neighbourhood stkTileDem::GetHeightDifferences(int row, int col, bool& hasNaN) const {
    hasNaN = false;
    Neighbourhood dz = m_heights.block<3, 3>(row - 1, col - 1).array() - m_heights(row, col);
    if (dz.isNaN().any()) {
        hasNaN = true;
        return Neighbourhood::Zero();
    }
    return dz;
}

Neighbourhood stkTileDem::GetHeights(PackedCellPosition position) const {
    return GetHeights(UnpackRow(position), UnpackCol(position));
}

Neighbourhood stkTileDem::GetHeights(int row, int col) const {
    return m_heights.block<3, 3>(row - 1, col - 1).array();
}

RasterMatrix stkTileDem::GetHeightsLarge(PackedCellPosition position) const {
    return GetHeightsLarge(UnpackRow(position), UnpackCol(position));
}

// Reaches two cells each way, so the position must be at least two cells from the edge.
RasterMatrix stkTileDem::GetHeightsLarge(int row, int col) const {
    return m_heights.block(row - 2, col - 2, 5, 5);
}
