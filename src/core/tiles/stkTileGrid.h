#ifndef STK_TILE_GRID_H
#define STK_TILE_GRID_H

// The layout of the tile grid laid over the DEM.
//
// Tiles are kTileSize cells square; consecutive tiles overlap by kTileOverlap cells, so tile
// (i, j) starts at DEM column kTileStep * i and DEM row kTileStep * j. The kTileMargin outermost
// rows and columns of a tile are its margin: the inner areas of neighbouring tiles abut with
// neither gap nor overlap, and a cell in the margin of one tile lies in the inner area of its
// neighbour, where the mass moves on. i is the tile column (growing eastwards), j the tile row
// (growing southwards). The last tile column (row) of a DEM is narrower.
//
// Columns of two neighbouring tiles over the same DEM columns; "|" ends a margin:
//
//   tile (i, j)        0 1 | 2 ... 1020 1021 | 1022 1023
//   tile (i + 1, j)                   0    1 |    2    3    4 ...
constexpr int kTileSize = 1024;
constexpr int kTileOverlap = 4;
constexpr int kTileMargin = kTileOverlap / 2;
constexpr int kTileStep = kTileSize - kTileOverlap;

// A side of a tile, and the neighbour tile on that side: up is tile row j - 1, left is tile
// column i - 1. The values index arrays of four.
enum class stkTileSide { Up = 0, Down = 1, Left = 2, Right = 3 };
constexpr int kTileSidesNb = 4;

constexpr stkTileSide OppositeSide(stkTileSide side) {
    switch (side) {
        case stkTileSide::Up:
            return stkTileSide::Down;
        case stkTileSide::Down:
            return stkTileSide::Up;
        case stkTileSide::Left:
            return stkTileSide::Right;
        case stkTileSide::Right:
            break;
    }
    return stkTileSide::Left;
}

// The step from a tile to its neighbour on that side: -1, 0 or 1 tile columns (SideStepX) and
// tile rows (SideStepY).
constexpr int SideStepX(stkTileSide side) {
    return side == stkTileSide::Left ? -1 : side == stkTileSide::Right ? 1 : 0;
}
constexpr int SideStepY(stkTileSide side) {
    return side == stkTileSide::Up ? -1 : side == stkTileSide::Down ? 1 : 0;
}

#endif
