/*
 * Splits the DEM into overlapping tiles and shares the loaded ones between threads. A request
 * either finds its tile in the list, waits for the thread that is reading it, or claims an entry
 * and reads the tile itself with the cache lock released. Reference counts decide which tiles may
 * go, and a use clock decides which goes first. The first read of each tile also counts its
 * suspicious input values for a later warning. The cache lock and the read lock are not held
 * together, so they cannot block each other.
 */
#include "tiles/stkTilesManager.h"

#include "base/stkMemoryBudget.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkNumberFormat.h"
#include "data/stkDatasetRaster.h"
#include "tiles/stkTileDem.h"
#include "tiles/stkTileGrid.h"
#include "tiles/stkTileReachAngles.h"

stkTilesManager::stkTilesManager(stkDatasetDem* dem, stkDatasetSources* sources, stkDatasetReachAngles* reachAngles)
    : m_tilesNbX(0),
      m_tilesNbY(0),
      m_dem(dem),
      m_sources(sources),
      m_reachAngles(reachAngles),
      m_cacheBytes(0),
      m_cacheBudget(GetMemoryBudget() / 3),
      m_useClock(0) {
    // Without a DEM the grid stays 0 by 0; the origin and extent getters read the DEM and need
    // one.
    if (m_dem) {
        m_tilesNbX = ComputeTilesNb(m_dem->GetNbCols(), kTileSize);
        m_tilesNbY = ComputeTilesNb(m_dem->GetNbRows(), kTileSize);
    }
}

// The tiles go before the datasets they borrow. Every user must have finished by now, as
// references are not looked at here.
stkTilesManager::~stkTilesManager() {
    for (DemTileCacheEntry& entry : m_cache) {
        delete entry.dem;
        delete entry.reachAngles;
    }
    m_cache.clear();
    delete m_reachAngles;
    delete m_sources;
    delete m_dem;
}

// Each tile adds tileSize - 4 new cells, and 4 more close the last one. With tiles of 1024, 2044
// cells give 2040 / 1020 = 2 tiles and 2045 cells give 2041 / 1020, rounded up to 3. The division
// is done in double because an integer one would lose the fraction before the rounding.
int stkTilesManager::ComputeTilesNb(int demCells, int tileSize) {
    const int step = tileSize - kTileOverlap;
    const int count = static_cast<int>(std::ceil(static_cast<double>(demCells - kTileOverlap) / step));
    return std::max(count, 0);
}

int stkTilesManager::ComputeTileExtent(int index, int tilesNb, int demCells, int tileSize) {
    // The last tile takes what is left: of 2045 cells in 3 tiles, tile 2 gets 2045 - 1020 * 2 = 5.
    if (index == tilesNb - 1) {
        return demCells - (tileSize - kTileOverlap) * index;
    }
    return tileSize;
}

std::pair<double, double> stkTilesManager::GetTileOrigin(int i, int j) const {
    const double cellSize = m_dem->GetCellSize();
    // The cell offset is formed in integers first, then scaled.
    const double x = m_dem->GetOriginX() + (kTileStep * i) * cellSize;
    // Rows grow southwards while y grows northwards, hence the minus: with cells of 10 units, tile
    // row 2 starts 20400 units below the DEM's top edge.
    const double y = m_dem->GetOriginY() - (kTileStep * j) * cellSize;
    return std::make_pair(x, y);
}

int stkTilesManager::GetTileNbCols(int i) const {
    return ComputeTileExtent(i, m_tilesNbX, m_dem->GetNbCols(), kTileSize);
}

int stkTilesManager::GetTileNbRows(int j) const {
    return ComputeTileExtent(j, m_tilesNbY, m_dem->GetNbRows(), kTileSize);
}

stkTilesManager::DemTileCacheEntry* stkTilesManager::FindEntry(int i, int j) {
    for (DemTileCacheEntry& entry : m_cache) {
        if (entry.i == i && entry.j == j) return &entry;
    }
    return nullptr;
}

void stkTilesManager::EvictUnused() {
    // The budget is for tiles kept for reuse: the ones that propagations read do not count.
    size_t unreferencedBytes = 0;
    for (const DemTileCacheEntry& entry : m_cache) {
        if (entry.references == 0) unreferencedBytes += entry.bytes;
    }
    // With a budget of 20 MiB and three unreferenced tiles of 8 MiB, one goes and the remaining 16
    // MiB stay. A budget of 0 keeps no unreferenced tile.
    while (unreferencedBytes > m_cacheBudget) {
        DemTileCacheEntry* oldest = nullptr;
        for (DemTileCacheEntry& entry : m_cache) {
            if (entry.references == 0 && (!oldest || entry.lastUse < oldest->lastUse)) oldest = &entry;
        }
        if (!oldest) return;
        delete oldest->dem;
        delete oldest->reachAngles;
        // Both totals are lowered before the last entry overwrites this slot and its byte count.
        // The order of the list has no meaning, so the gap is filled from the end. Pointers to
        // entries obtained before an eviction must not be used after it.
        m_cacheBytes -= oldest->bytes;
        unreferencedBytes -= oldest->bytes;
        *oldest = m_cache.back();
        m_cache.pop_back();
    }
}

bool stkTilesManager::LoadTiles(int i, int j, double x, double y, int width, int height, stkTileDem*& dem,
                                stkTileReachAngles*& reachAngles) {
    // Held until the end, because the counting below changes members that this lock guards too.
    std::lock_guard<std::mutex> reading(m_readLock);
    // The out values are set only once everything is read; until then the unique pointers free the
    // DEM tile if the reach angles fail.
    std::unique_ptr<stkTileDem> newDem(new stkTileDem(m_dem));
    if (!newDem->LoadData(x, y, width, height)) {
        wxLogError(_("Could not load the DEM."));
        return false;
    }
    std::unique_ptr<stkTileReachAngles> newReachAngles;
    if (m_reachAngles) {
        newReachAngles.reset(new stkTileReachAngles(m_reachAngles));
        if (!newReachAngles->LoadData(x, y, width, height)) {
            wxLogError(_("Could not load the reach angles."));
            return false;
        }
    }
    // A tile read again after it was let go is not counted twice.
    const size_t index = static_cast<size_t>(GetTileIndex(i, j));
    // The flags grow up to the highest index seen: with 3 tile rows, tile (2, 1) has index 1 + 2 *
    // 3 = 7 and needs 8 flags.
    if (m_counted.size() <= index) m_counted.resize(index + 1, false);
    if (!m_counted[index]) {
        m_counted[index] = true;
        CountDoubtfulCells(*newDem, newReachAngles.get());
    }
    dem = newDem.release();
    reachAngles = newReachAngles.release();
    return true;
}

void stkTilesManager::CountDoubtfulCells(const stkTileDem& dem, const stkTileReachAngles* reachAngles) {
    // The inner area, as the sources are taken: the tiles overlap on their margins.
    for (int row = 2; row < dem.GetNbRows() - 2; ++row) {
        for (int col = 2; col < dem.GetNbCols() - 2; ++col) {
            const double height = dem.GetValue(row, col);
            // A cell without a height is skipped altogether, so its reach angle is not judged
            // either.
            if (std::isnan(height)) continue;
            // The range catches -32768, but -9999 lies inside it and needs its own test.
            if (height == kCommonNodata || height < kLowestTerrain || height > kHighestTerrain) {
                if (m_doubtful.demNodataLike++ == 0) m_doubtful.demNodataExample = height;
            }
            if (!reachAngles) continue;
            const double angle = reachAngles->GetValue(row, col);
            // The order of the two tests matters: the count rises only for an unusable angle, and
            // the old count of 0 marks the first one, whose value is kept as the example.
            if (!stkDatasetReachAngles::IsUsable(angle) && m_doubtful.reachAnglesUnusable++ == 0) {
                m_doubtful.reachAnglesExample = angle;
            }
        }
    }
}

stkTilesManager::DoubtfulCells stkTilesManager::GetDoubtfulCells() {
    std::lock_guard<std::mutex> reading(m_readLock);
    return m_doubtful;
}

void stkTilesManager::ReportDoubtfulCells() {
    // Works on a copy, so the read lock is not held while the warnings are logged.
    const DoubtfulCells doubtful = GetDoubtfulCells();
    if (doubtful.demNodataLike > 0) {
        wxLogWarning(_("%llu cells of the DEM hold heights that mark cells without data (such as %s) but that the DEM "
                       "does not declare as its nodata value: they were taken as heights, and the masses fall into "
                       "them. Declare the DEM's nodata value."),
                     static_cast<unsigned long long>(doubtful.demNodataLike), FormatDouble(doubtful.demNodataExample));
    }
    if (doubtful.reachAnglesUnusable > 0) {
        wxLogWarning(_("%llu cells of the reach-angle raster hold no usable reach angle where the DEM has heights "
                       "(outside 0 to 90 degrees, both excluded, or not a number, such as %s): the masses stop there."),
                     static_cast<unsigned long long>(doubtful.reachAnglesUnusable),
                     FormatDouble(doubtful.reachAnglesExample));
    }
}

bool stkTilesManager::GetDemTile(int i, int j, double x, double y, int width, int height, stkTileDem*& dem,
                                 stkTileReachAngles*& reachAngles) {
    dem = nullptr;
    reachAngles = nullptr;
    std::unique_lock<std::mutex> lock(m_cacheLock);
    // The entry is looked up again after every wait, since the lock is free meanwhile and other
    // threads may move or remove entries. If the load failed, the entry is gone and the loop ends,
    // so this thread claims the tile itself.
    for (DemTileCacheEntry* entry = FindEntry(i, j); entry; entry = FindEntry(i, j)) {
        if (!entry->loading) {
            ++entry->references;
            entry->lastUse = ++m_useClock;
            dem = entry->dem;
            reachAngles = entry->reachAngles;
            return true;
        }
        // Another thread reads this tile: take it once read, or read it again if that failed.
        m_tileLoaded.wait(lock);
    }

    // Claimed with the caller's reference, so that no other thread reads it and no eviction
    // touches it.
    m_cache.push_back(DemTileCacheEntry{i, j, nullptr, nullptr, 1, 0, 0, true});
    lock.unlock();
    stkTileDem* newDem = nullptr;
    stkTileReachAngles* newReachAngles = nullptr;
    const bool loaded = LoadTiles(i, j, x, y, width, height, newDem, newReachAngles);
    lock.lock();

    // Found again because the list may have changed while unlocked. It is still there: its
    // reference keeps it from eviction, and ReleaseDemTile ignores entries that are loading.
    DemTileCacheEntry* entry = FindEntry(i, j);
    if (!loaded) {
        // Nothing is cached: a later request tries again.
        *entry = m_cache.back();
        m_cache.pop_back();
    } else {
        // Widened before multiplying, so that the product is not formed in int. A full tile has
        // 1048576 cells, or 8 MiB of doubles, and twice that with reach angles.
        const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
        entry->dem = newDem;
        entry->reachAngles = newReachAngles;
        entry->bytes = cells * sizeof(double) * (newReachAngles ? 2 : 1);
        entry->lastUse = ++m_useClock;
        entry->loading = false;
        m_cacheBytes += entry->bytes;
        // The new tile holds the caller's reference, so it cannot go here. The out values come
        // from the local pointers because an eviction can move the entry.
        EvictUnused();
        dem = newDem;
        reachAngles = newReachAngles;
    }
    // Everyone is woken, after a failure too: the waiting threads may want different tiles, and
    // each checks its own again.
    m_tileLoaded.notify_all();
    return loaded;
}

void stkTilesManager::AddDemTileReference(int i, int j) {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    // The last use is left alone: only GetDemTile moves the use clock.
    if (DemTileCacheEntry* entry = FindEntry(i, j)) ++entry->references;
}

void stkTilesManager::ReleaseDemTile(int i, int j) {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    DemTileCacheEntry* entry = FindEntry(i, j);
    // A release for a tile that is not listed, still loading or without references is ignored, so
    // the count cannot fall below 0.
    if (!entry || entry->loading || entry->references <= 0) return;
    // A tile's bytes count against the budget only from its last release, so this is the moment to
    // check. The tile just released may itself go, if it was handed out the longest ago.
    if (--entry->references == 0) EvictUnused();
}

void stkTilesManager::SetCacheBudget(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    m_cacheBudget = bytes;
    // A smaller budget takes effect at once, not at the next release.
    EvictUnused();
}

int stkTilesManager::GetCachedTilesNb() {
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return static_cast<int>(std::count_if(m_cache.begin(), m_cache.end(),
                                          [](const DemTileCacheEntry& entry) { return !entry.loading; }));
}
