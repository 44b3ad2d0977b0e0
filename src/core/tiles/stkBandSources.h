#ifndef STK_BAND_SOURCES_H
#define STK_BAND_SOURCES_H

#include <vector>

#include "base/stkTypes.h"

class stkDatasetSources;

// The source cells of the tiles of one row of tiles, read from the sources raster for the whole
// row at once instead of tile by tile. A raster stored in strips as wide as itself (one row each,
// compressed) is then inflated once per row of tiles, not once per tile that crosses it. The row
// is read in slabs of rows across its width, so that only a slab is in memory.
//
// Each tile finds the cells that stkTileSources finds on its own window, with the same values, in
// the same scan order: the tile's window is the part of the row's window that it covers. Used by
// one thread at a time; it alone reads the dataset meanwhile.
class stkBandSources {
  public:
    // A tile of the row: its window starts colOffset columns east of the row's west edge and is
    // width columns wide; cells and values are what Load finds in its inner area.
    struct Tile {
        int colOffset = 0;
        int width = 0;
        std::vector<PackedCellPosition> cells;  // tile-local positions, in scan order
        std::vector<double> values;             // parallel to cells; empty unless values are kept
    };

    // condition is a SourceCondition and threshold the run's source value, as for stkTileSources;
    // keepValues keeps the raw value of each cell; a slab holds about slabCells cells (at least a
    // row). The dataset is borrowed.
    stkBandSources(stkDatasetSources* dataset, int condition, double threshold, bool keepValues,
                   int slabCells = kSlabCells);

    // A tile of the row, in any order; its index in GetTile is the order of the calls.
    void AddTile(int colOffset, int width);
    // Reads the row's window, whose top-left corner is (x, y) in map units, width columns by height
    // rows (every tile lies within it), and finds the source cells of every tile. False when a slab
    // over the raster cannot be read (logged by the read); the tiles' cells are then incomplete.
    bool Load(double x, double y, int width, int height);

    int GetTilesNb() const { return static_cast<int>(m_tiles.size()); }
    const Tile& GetTile(int index) const { return m_tiles[index]; }
    Tile& GetTile(int index) { return m_tiles[index]; }

    // Cells of a slab: enough rows for a strip of a few megabytes across the widest rows.
    static const int kSlabCells = 1 << 20;

  private:
    // Appends the cells of rows [firstRow, firstRow + slab.rows()) of the row's window, held in
    // slab, to the tiles whose inner area they cross. height is the window's.
    void ScanSlab(const RasterMatrix& slab, int firstRow, int height);

    stkDatasetSources* m_dataset;  // borrowed
    int m_condition;
    double m_threshold;
    bool m_keepValues;
    int m_slabCells;
    std::vector<Tile> m_tiles;
};

#endif
