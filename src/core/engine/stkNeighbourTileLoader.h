#ifndef STK_NEIGHBOUR_TILE_LOADER_H
#define STK_NEIGHBOUR_TILE_LOADER_H

class stkPropagation;

// Gives a propagation the tile next to one of its tiles. The propagations manager implements it
// over its tile grid and tile cache.
// Each operation takes the index of one of the propagation's tile records. It returns false when
// there is no tile on that side (edge of the grid) or the tile cannot be loaded; otherwise it
// links the neighbour tile to that record (stkPropagation::LinkTileUp and so on) and returns true.
// Called from worker threads, each for a propagation that it alone handles.
class stkNeighbourTileLoader {
  public:
    virtual ~stkNeighbourTileLoader() = default;

    virtual bool LoadNeighbourTileUp(stkPropagation* propagation, int tileIndex) = 0;
    virtual bool LoadNeighbourTileDown(stkPropagation* propagation, int tileIndex) = 0;
    virtual bool LoadNeighbourTileLeft(stkPropagation* propagation, int tileIndex) = 0;
    virtual bool LoadNeighbourTileRight(stkPropagation* propagation, int tileIndex) = 0;

    // Gives back the reference that a propagation held on tile (tileX, tileY) since it added or
    // linked that tile; the propagation no longer reads it. A loader that counts no references
    // ignores it.
    virtual void ReleaseTile(int tileX, int tileY) {}
};

#endif
