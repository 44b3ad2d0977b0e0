#ifndef STK_NEIGHBOUR_TILE_LOADER_H
#define STK_NEIGHBOUR_TILE_LOADER_H

#include "tiles/stkTileGrid.h"

class stkPropagation;

// Gives a propagation the tile next to one of its tiles. The propagations manager implements it
// over its tile grid and tile cache.
// Called from worker threads, each for a propagation that it alone handles.
class stkNeighbourTileLoader {
  public:
    virtual ~stkNeighbourTileLoader() = default;

    // The tile on that side of the propagation's tile record tileIndex. False when there is no
    // tile on that side (edge of the grid) or the tile cannot be loaded; otherwise links it to
    // that record (stkPropagation::LinkTile) and returns true.
    virtual bool LoadNeighbourTile(stkPropagation* propagation, int tileIndex, stkTileSide side) = 0;

    // Gives back the reference that a propagation held on tile (tileX, tileY) since it added or
    // linked that tile; the propagation no longer reads it. A loader that counts no references
    // ignores it.
    virtual void ReleaseTile(int tileX, int tileY) {}
};

#endif
