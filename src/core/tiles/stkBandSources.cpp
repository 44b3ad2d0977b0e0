#include "tiles/stkBandSources.h"

#include <algorithm>

#include "data/stkDatasetRaster.h"
#include "tiles/stkTileGrid.h"
#include "tiles/stkTileSources.h"

stkBandSources::stkBandSources(stkDatasetSources* dataset, int condition, double threshold, bool keepValues,
                               int slabCells)
    : m_dataset(dataset),
      m_condition(condition),
      m_threshold(threshold),
      m_keepValues(keepValues),
      m_slabCells(slabCells) {}

void stkBandSources::AddTile(int colOffset, int width) {
    Tile tile;
    tile.colOffset = colOffset;
    tile.width = width;
    m_tiles.push_back(tile);
}

bool stkBandSources::Load(double x, double y, int width, int height) {
    const double cellSize = m_dataset->GetCellSize();
    const int slabRows = std::max(1, m_slabCells / std::max(width, 1));
    for (int firstRow = 0; firstRow < height; firstRow += slabRows) {
        const int rows = std::min(slabRows, height - firstRow);
        // The slab's corner formed as the tiles' are: whole cells from the window's, so that the
        // rounded offsets of the read fall on the same raster cells as a tile's window would.
        const double slabY = y - firstRow * cellSize;
        // A slab beyond the raster holds NaN only: no source.
        if (!m_dataset->Overlaps(x, slabY, width, rows)) continue;
        RasterMatrix slab;
        if (!m_dataset->LoadData(slab, x, slabY, width, rows)) return false;
        ScanSlab(slab, firstRow, height);
    }
    return true;
}

void stkBandSources::ScanSlab(const RasterMatrix& slab, int firstRow, int height) {
    // The inner area of a tile, as stkTileSources scans it: its margin belongs to its neighbours.
    const int top = std::max(firstRow, kTileMargin);
    const int bottom = std::min(firstRow + static_cast<int>(slab.rows()), height - kTileMargin);
    for (int row = top; row < bottom; ++row) {
        const double* values = slab.data() + static_cast<Eigen::Index>(row - firstRow) * slab.cols();
        for (Tile& tile : m_tiles) {
            for (int col = kTileMargin; col < tile.width - kTileMargin; ++col) {
                const double value = values[tile.colOffset + col];
                if (!stkTileSources::Qualifies(value, m_condition, m_threshold)) continue;
                tile.cells.push_back(PackCellPosition(row, col));
                if (m_keepValues) tile.values.push_back(value);
            }
        }
    }
}
