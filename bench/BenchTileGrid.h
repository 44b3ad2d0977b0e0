#ifndef STK_BENCH_TILE_GRID_H
#define STK_BENCH_TILE_GRID_H

// A DEM held whole in memory, cut into engine tiles (1024 cells overlapping by 4), that hands a
// propagation its neighbour tiles the way the propagations manager does, without files or a
// tile cache: the per-cell step can be timed on its own.

#include <memory>
#include <vector>

#include "data/stkDatasetRaster.h"
#include "engine/stkNeighbourTileLoader.h"
#include "tiles/stkTileDem.h"
#include "base/stkTypes.h"

namespace stkbench {

// A DEM dataset that has only its geometry; the tiles hold the heights.
class MemoryDem : public stkDatasetDem {
  public:
    MemoryDem(double cellSize, int nbCols, int nbRows);
};

class MemoryTileGrid : public stkNeighbourTileLoader {
  public:
    MemoryTileGrid(const RasterMatrix& heights, double cellSize);

    // Tile (i, j): tile column i, tile row j.
    stkTileDem* Tile(int i, int j) const { return m_tiles[j + i * m_nbY].get(); }
    int GetNbX() const { return m_nbX; }
    int GetNbY() const { return m_nbY; }
    // The tile whose inner area holds the DEM cell, and the cell's position in it.
    void Locate(int demRow, int demCol, int& i, int& j, int& row, int& col) const;

    bool LoadNeighbourTile(stkPropagation* propagation, int tileIndex, stkTileSide side) override;

  private:
    MemoryDem m_dem;
    int m_nbX;
    int m_nbY;
    std::vector<std::unique_ptr<stkTileDem>> m_tiles;  // index j + i * nbY
};

}  // namespace stkbench

#endif
