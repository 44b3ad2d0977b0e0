#include "BenchTileGrid.h"

#include <algorithm>

#include <wx/string.h>

#include "engine/stkPropagation.h"
#include "tiles/stkTilesManager.h"

namespace stkbench {

namespace {
const int kTileSize = 1024;
const int kStep = kTileSize - 4;
}  // namespace

MemoryDem::MemoryDem(double cellSize, int nbCols, int nbRows) : stkDatasetDem(wxEmptyString) {
    m_cellSize = cellSize;
    m_cellDiagonal = cellSize * 1.4142135623730951;
    m_nbCols = nbCols;
    m_nbRows = nbRows;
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
            tile->SetData(heights.block(kStep * j, kStep * i, height, width));
            m_tiles[j + i * m_nbY] = std::move(tile);
        }
    }
}

void MemoryTileGrid::Locate(int demRow, int demCol, int& i, int& j, int& row, int& col) const {
    i = std::min(std::max(demCol - 2, 0) / kStep, m_nbX - 1);
    j = std::min(std::max(demRow - 2, 0) / kStep, m_nbY - 1);
    row = demRow - kStep * j;
    col = demCol - kStep * i;
}

bool MemoryTileGrid::LoadNeighbourTileUp(stkPropagation* propagation, int t) {
    const int x = propagation->GetTileX(t), y = propagation->GetTileY(t);
    if (y == 0) return false;
    propagation->LinkTileUp(t, x, y - 1, Tile(x, y - 1), nullptr);
    return true;
}

bool MemoryTileGrid::LoadNeighbourTileDown(stkPropagation* propagation, int t) {
    const int x = propagation->GetTileX(t), y = propagation->GetTileY(t);
    if (y >= m_nbY - 1) return false;
    propagation->LinkTileDown(t, x, y + 1, Tile(x, y + 1), nullptr);
    return true;
}

bool MemoryTileGrid::LoadNeighbourTileLeft(stkPropagation* propagation, int t) {
    const int x = propagation->GetTileX(t), y = propagation->GetTileY(t);
    if (x == 0) return false;
    propagation->LinkTileLeft(t, x - 1, y, Tile(x - 1, y), nullptr);
    return true;
}

bool MemoryTileGrid::LoadNeighbourTileRight(stkPropagation* propagation, int t) {
    const int x = propagation->GetTileX(t), y = propagation->GetTileY(t);
    if (x >= m_nbX - 1) return false;
    propagation->LinkTileRight(t, x + 1, y, Tile(x + 1, y), nullptr);
    return true;
}

}  // namespace stkbench
