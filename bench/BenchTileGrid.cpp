/*
 * Cuts a height matrix into overlapping tiles in memory and links them to a propagation on
 * request. The constructor copies a block into each tile; Locate turns a DEM cell into a tile and
 * a position in it, and LoadNeighbourTile attaches the tile next to one already in use. The grid
 * owns the tiles and the dataset they point to, so it has to outlive the propagations linked to
 * it.
 */
#include "BenchTileGrid.h"

#include <algorithm>

#include <wx/string.h>

#include "engine/stkPropagation.h"
#include "tiles/stkTilesManager.h"

namespace stkbench {

MemoryDem::MemoryDem(double cellSize, int nbCols, int nbRows) : stkDatasetDem(wxEmptyString) {
    m_grid.cellSize = cellSize;
    m_cellDiagonal = cellSize * 1.4142135623730951;
    m_grid.nbCols = nbCols;
    m_grid.nbRows = nbRows;
    m_loaded = true;
}

MemoryTileGrid::MemoryTileGrid(const RasterMatrix& heights, double cellSize)
    : m_dem(cellSize, static_cast<int>(heights.cols()), static_cast<int>(heights.rows())) {
    const int cols = static_cast<int>(heights.cols());
    const int rows = static_cast<int>(heights.rows());
    m_nbX = stkTilesManager::ComputeTilesNb(cols, kTileSize);
    m_nbY = stkTilesManager::ComputeTilesNb(rows, kTileSize);
    m_tiles.resize(static_cast<size_t>(m_nbX) * m_nbY);
    for (int i = 0; i < m_nbX; ++i) {
        for (int j = 0; j < m_nbY; ++j) {
            const int width = stkTilesManager::ComputeTileExtent(i, m_nbX, cols, kTileSize);
            const int height = stkTilesManager::ComputeTileExtent(j, m_nbY, rows, kTileSize);
            std::unique_ptr<stkTileDem> tile(new stkTileDem(&m_dem));
            // Blocks start a step apart but are wider than the step, which makes the overlap.
            tile->SetData(heights.block(kTileStep * j, kTileStep * i, height, width));
            m_tiles[j + i * m_nbY] = std::move(tile);
        }
    }
}

void MemoryTileGrid::Locate(int demRow, int demCol, int& i, int& j, int& row, int& col) const {
    // With a step of 1020 and a margin of 2, column 1021 stays in tile 0, while column 1022
    // becomes column 2 of tile 1. The clamps keep the outer margins in the border tiles.
    i = std::min(std::max(demCol - kTileMargin, 0) / kTileStep, m_nbX - 1);
    j = std::min(std::max(demRow - kTileMargin, 0) / kTileStep, m_nbY - 1);
    row = demRow - kTileStep * j;
    col = demCol - kTileStep * i;
}

bool MemoryTileGrid::LoadNeighbourTile(stkPropagation* propagation, int t, stkTileSide side) {
    const int x = propagation->GetTileX(t) + SideStepX(side);
    const int y = propagation->GetTileY(t) + SideStepY(side);
    // False tells the caller that the DEM ends on this side.
    if (x < 0 || x >= m_nbX || y < 0 || y >= m_nbY) return false;
    propagation->LinkTile(t, side, x, y, Tile(x, y), nullptr);
    return true;
}

}  // namespace stkbench
