#ifndef STK_BENCH_SCENE_H
#define STK_BENCH_SCENE_H

// The synthetic region of the run benchmark: a DEM of tilesPerSide x tilesPerSide engine tiles
// (1024 cells overlapping by 4, so 1020 n + 4 cells a side, 10 m cells) falling regionally to
// the south, cut by winding valleys between ridges, and a raster of source cells in release
// zones on the steep upper valley sides, the same number in every tile. Everything is computed
// from the cell position with integer hashes and fixed formulas: the same files on every run.

#include <string>

#include "tiles/stkTileGrid.h"

namespace stkbench {

struct SceneSpec {
    int tilesPerSide = 4;
    int sourceCells = 0;  // over the whole scene; 0: kDefaultSourcesPerTile in every tile
    // Cells a side when the scene is not a whole number of tiles (the last tile row and column
    // are then partial); 0: tilesPerSide whole tiles. SetCells keeps tilesPerSide in step.
    int cellsPerSide = 0;

    static constexpr double kCellSize = 10.0;

    int Cells() const { return cellsPerSide > 0 ? cellsPerSide : kTileStep * tilesPerSide + kTileOverlap; }
    // A scene of cells x cells, covered by as many tiles as the engine cuts it into.
    void SetCells(int cells) {
        cellsPerSide = cells;
        tilesPerSide = cells > kTileSize ? (cells - kTileOverlap + kTileStep - 1) / kTileStep : 1;
    }
    int Tiles() const { return tilesPerSide * tilesPerSide; }
    int TotalSourceCells() const;
    // Names the scene's cache folder: changes whenever the files would differ.
    std::string Key() const;
};

// Source cells per tile when none are asked for: the full 16-tile scene then has 11200, more than the
// 10000 finished propagations after which workers export while the run goes on.
constexpr int kDefaultSourcesPerTile = 700;

struct ScenePaths {
    std::string folder;
    std::string dem;
    std::string sources;
    int sourceCells = 0;  // as written
};

// Makes the scene in cacheFolder/<key>/ unless a complete copy is there already (generated tells
// which). Files are written under temporary names and renamed, and the stamp that marks the copy
// complete comes last, so an interrupted generation is redone next time.
bool PrepareScene(const SceneSpec& layout, const std::string& cacheFolder, ScenePaths& paths, bool& generated);

// The complete copy of the scene in the cache, without generating it.
bool FindScene(const SceneSpec& layout, const std::string& cacheFolder, ScenePaths& paths);

}  // namespace stkbench

#endif
