#ifndef STK_PROPAGATION_OUTPUT_H
#define STK_PROPAGATION_OUTPUT_H

#include <functional>
#include <vector>

#include <wx/object.h>

#include "params/stkOutputTypes.h"
#include "base/stkTypes.h"

class stkPropagation;
class stkPropagationsManager;

// One aggregated tile of an output: the tile's position in the grid and one value per cell.
struct stkOutputTile {
    int tileX = 0;
    int tileY = 0;
    RasterMatrix data;  // tile height rows by tile width columns
};

// Gathers a list of finished propagations into one tile-shaped matrix per tile for one output
// type (largest or summed susceptibility, extent, number of propagations, velocity, energy).
// Only tiles with a cell above 0 are kept. Lives inside one export, on one thread.
class stkPropagationOutput : public wxObject {
  public:
    stkPropagationOutput(stkPropagationsManager* manager, int type);  // manager borrowed, unused
    ~stkPropagationOutput() override = default;

    // Receives each kept tile as soon as it is built; false when the tile could not be written.
    typedef std::function<bool(int tileX, int tileY, const RasterMatrix& data)> TileSink;
    // Gives the values a tile starts from (the tile's size), instead of zeros; false on failure.
    typedef std::function<bool(int tileX, int tileY, RasterMatrix& data)> TileStart;

    // tileHeights and tileWidths: the height of each tile row and the width of each tile column
    // of the propagations' span, in increasing order. The kept tiles are stored, or handed to the
    // sink when one is given (so that a single tile is held at a time). False for a type outside
    // 0 to 5, or when the sink refused a tile.
    // With a start, each tile begins from the values it gives (for a sum: the raster's own, so
    // that every cell adds the propagations one by one in list order, however the run's
    // propagations are split between exports).
    bool Aggregate(const std::vector<stkPropagation*>& propagations, const std::vector<int>& tileHeights,
                   const std::vector<int>& tileWidths, const TileSink& sink = TileSink(),
                   const TileStart& start = TileStart());

    void StoreTile(int tileX, int tileY, const RasterMatrix& data);
    int GetTilesNb() const { return static_cast<int>(m_tiles.size()); }
    int GetTileX(int i) const { return m_tiles[i].tileX; }
    int GetTileY(int i) const { return m_tiles[i].tileY; }
    const RasterMatrix& GetTileData(int i) const { return m_tiles[i].data; }
    int GetType() const { return m_type; }

  private:
    stkPropagationsManager* m_manager;  // borrowed
    std::vector<stkOutputTile> m_tiles;
    int m_type;
};

#endif
