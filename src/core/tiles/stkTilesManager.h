#ifndef STK_TILES_MANAGER_H
#define STK_TILES_MANAGER_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include <wx/object.h>

#include "base/stkTypes.h"
#include "tiles/stkTileGrid.h"

class stkDatasetDem;
class stkDatasetReachAngles;
class stkDatasetSources;
class stkTileDem;
class stkTileReachAngles;

// The tile grid laid over the DEM, the run's input datasets and the cache of DEM tiles.
//
// The grid's layout is in tiles/stkTileGrid.h: tiles of kTileSize (1024) cells overlapping by
// kTileOverlap (4). Tile (i, j) has the index j + i * tilesNbY. The last tile column (row) is
// narrower: from 5 to 1024 cells.
//
// The cache hands out the DEM tile (with its reach-angle tile) of a grid position, loading it on
// first use. Every tile handed out carries a reference that its user gives back with
// ReleaseDemTile; a tile stays in memory while it is referenced. Beyond the cache budget the
// tiles nobody references are let go, the least recently used first, and loaded again when asked
// for (the same heights). Tiles are never written after loading.
//
// Two locks: the cache lock guards the list of tiles and is held only for lookups and
// bookkeeping; the read lock keeps the DEM and reach-angle files (their GDAL handles) to one
// reader at a time. A tile is read from disk under the read lock alone, marked as loading in the
// list meanwhile: the threads that ask for another tile go on, those that ask for the same one
// wait for it (they never read it twice).
class stkTilesManager : public wxObject {
  public:
    // Takes ownership of the three datasets (reachAngles may be null).
    stkTilesManager(stkDatasetDem* dem, stkDatasetSources* sources, stkDatasetReachAngles* reachAngles);
    // Deletes the datasets and every cached tile.
    ~stkTilesManager() override;

    stkTilesManager(const stkTilesManager&) = delete;
    stkTilesManager& operator=(const stkTilesManager&) = delete;

    // The grid arithmetic, on DEM sizes alone.
    // Number of tiles along an axis of demCells cells; 0 for 4 cells or fewer.
    static int ComputeTilesNb(int demCells, int tileSize);
    // Width (height) of tile column (row) index along an axis of demCells cells split in tilesNb.
    static int ComputeTileExtent(int index, int tilesNb, int demCells, int tileSize);

    // Map coordinates (x, y) of the top-left corner of tile (i, j).
    std::pair<double, double> GetTileOrigin(int i, int j) const;
    int GetTileNbCols(int i) const;
    int GetTileNbRows(int j) const;
    int GetTilesNbX() const { return m_tilesNbX; }
    int GetTilesNbY() const { return m_tilesNbY; }
    int GetTileSize() const { return kTileSize; }
    int GetTileIndex(int i, int j) const { return j + i * m_tilesNbY; }

    // The cached tiles of tile (i, j), loaded on first request with the window (x, y, width,
    // height) that the caller computed with the three operations above, with one reference taken
    // for the caller. On failure both out values are null, the failure is logged and nothing is
    // cached, so a later request tries again. reachAngles is null when the run has no
    // reach-angle dataset. Any thread; a read from disk does not hold the cache lock.
    bool GetDemTile(int i, int j, double x, double y, int width, int height, stkTileDem*& dem,
                    stkTileReachAngles*& reachAngles);
    // One more reference to a tile that the caller holds already.
    void AddDemTileReference(int i, int j);
    // Gives back a reference taken with GetDemTile or AddDemTileReference. Any thread.
    void ReleaseDemTile(int i, int j);
    // The number of cached tiles (loaded ones), read under the cache lock.
    int GetCachedTilesNb();
    // Bytes of unreferenced tiles kept for reuse before the least recently used go; the default
    // is a third of the memory budget.
    void SetCacheBudget(size_t bytes);

    // Cells of the inputs whose values make the results doubtful, counted in the inner area of each
    // tile (so every cell of the DEM once, but for its 2-cell border) when the tile is first read.
    struct DoubtfulCells {
        uint64_t demNodataLike = 0;         // heights that mark cells without data the DEM does not declare
        double demNodataExample = 0.0;      // the first such height
        uint64_t reachAnglesUnusable = 0;   // where the DEM has a height: not above 0 and below 90 degrees
        double reachAnglesExample = 0.0;    // the first such angle (may be NaN)
    };
    DoubtfulCells GetDoubtfulCells();
    // A warning for each kind of doubtful cell counted so far, with the count and the likely cause.
    // Run thread, once no worker reads tiles.
    void ReportDoubtfulCells();
    // Heights that no terrain has: below the deepest trench of the oceans, above the highest summit.
    // An undeclared nodata value (-32768 in an integer DEM, -1e30) lies beyond them.
    static constexpr double kLowestTerrain = -11000.0;
    static constexpr double kHighestTerrain = 9000.0;
    // The nodata value of many DEMs, which lies among the heights of terrain.
    static constexpr double kCommonNodata = -9999.0;

    stkDatasetDem* GetDemDataset() const { return m_dem; }
    stkDatasetSources* GetSourcesDataset() const { return m_sources; }
    stkDatasetReachAngles* GetReachAnglesDataset() const { return m_reachAngles; }

  private:
    struct DemTileCacheEntry {
        int i;
        int j;
        stkTileDem* dem;                  // owned by the tiles manager
        stkTileReachAngles* reachAngles;  // owned by the tiles manager; null without a dataset
        int references;                   // users holding the tile: it cannot go while above 0
        uint64_t lastUse;                 // value of the use clock when last handed out
        size_t bytes;
        // Being read by the thread that holds its one reference; dem is null until it is read.
        bool loading;
    };

    // Reads the tiles of tile (i, j), the window given, from the datasets into the out values,
    // logging a failure; counts their doubtful cells the first time. Read lock taken, cache lock
    // not held.
    bool LoadTiles(int i, int j, double x, double y, int width, int height, stkTileDem*& dem,
                   stkTileReachAngles*& reachAngles);
    // Adds the doubtful cells of a tile's inner area to the counts. Read lock held.
    void CountDoubtfulCells(const stkTileDem& dem, const stkTileReachAngles* reachAngles);

    // The entry of tile (i, j), or null. Cache lock held.
    DemTileCacheEntry* FindEntry(int i, int j);
    // Lets unreferenced tiles go, least recently used first, while the cache is over budget.
    // Cache lock held.
    void EvictUnused();

    int m_tilesNbX;
    int m_tilesNbY;
    stkDatasetDem* m_dem;                 // owned
    stkDatasetSources* m_sources;         // owned
    stkDatasetReachAngles* m_reachAngles;  // owned; null without variable reach angles
    std::vector<DemTileCacheEntry> m_cache;  // guarded by m_cacheLock
    std::mutex m_cacheLock;
    std::condition_variable m_tileLoaded;   // signalled on m_cacheLock when a load ends, read or not
    std::mutex m_readLock;                  // one reader of m_dem and m_reachAngles at a time
    std::vector<bool> m_counted;            // tiles whose doubtful cells are counted; guarded by m_readLock
    DoubtfulCells m_doubtful;               // guarded by m_readLock
    size_t m_cacheBytes;   // tiles in memory
    size_t m_cacheBudget;
    uint64_t m_useClock;
};

#endif
