/*
 * Cuts the DEM into overlapping tiles and loads their heights and reach angles on demand into a
 * cache shared between threads. The constructor derives the tile counts from the DEM's size, and
 * the origin and extent methods turn a tile index into a window of the raster. GetDemTile hands
 * out pointers that the cache goes on owning.
 */
#include "stkTilesManager.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "stkDatasetRaster.h"
#include "stkTileDem.h"
#include "stkTileReachAngles.h"

namespace {
// Consecutive tiles share this many rows (columns): 2 margin cells on each side.
const int kTileOverlap = 4;
}  // namespace

stkTilesManager::stkTilesManager(stkDatasetDem* dem, stkDatasetSources* sources, stkDatasetReachAngles* reachAngles)
    : m_tileSize(1024),
      m_tilesNbX(0),
      m_tilesNbY(0),
      m_manager(nullptr),
      m_dem(dem),
      m_sources(sources),
      m_reachAngles(reachAngles) {
    if (m_dem) {
        m_tilesNbX = ComputeTilesNb(m_dem->GetNbCols(), m_tileSize);
        m_tilesNbY = ComputeTilesNb(m_dem->GetNbRows(), m_tileSize);
    }
}

stkTilesManager::~stkTilesManager() {
    DeleteResults();
    // Tiles go before the datasets, since each stkTileDem keeps a pointer to the one it reads
    // from.
    for (DemTileCacheEntry& entry : m_cache) {
        delete entry.dem;
        delete entry.reachAngles;
    }
    m_cache.clear();
    delete m_reachAngles;
    delete m_sources;
    delete m_dem;
}

// With 1024-cell tiles the step is 1020: 3000 cells give 2996 / 1020, rounded up to 3 tiles, and
// 1024 cells give exactly 1. A DEM no larger than the overlap gives 0.
int stkTilesManager::ComputeTilesNb(int demCells, int tileSize) {
    const int step = tileSize - kTileOverlap;
    const int count = static_cast<int>(std::ceil(static_cast<double>(demCells - kTileOverlap) / step));
    return std::max(count, 0);
}

// The last tile takes what is left: for 3000 cells, tile 2 has 3000 - 2040 = 960.
int stkTilesManager::ComputeTileExtent(int index, int tilesNb, int demCells, int tileSize) {
    if (index == tilesNb - 1) {
        return demCells - (tileSize - kTileOverlap) * index;
    }
    return tileSize;
}

std::pair<double, double> stkTilesManager::GetTileOrigin(int i, int j) const {
    const int step = m_tileSize - kTileOverlap;
    const double cellSize = m_dem->GetCellSize();
    // The cell offset is formed in integers first, then scaled.
    const double x = m_dem->GetOriginX() + (step * i) * cellSize;
    // Rows run downwards from the top edge, so y falls as j grows.
    const double y = m_dem->GetOriginY() - (step * j) * cellSize;
    return std::make_pair(x, y);
}

int stkTilesManager::GetTileNbCols(int i) const {
    return ComputeTileExtent(i, m_tilesNbX, m_dem->GetNbCols(), m_tileSize);
}

int stkTilesManager::GetTileNbRows(int j) const {
    return ComputeTileExtent(j, m_tilesNbY, m_dem->GetNbRows(), m_tileSize);
}

// A cached tile is found by (i, j) alone, so the window passed must be the same at every call for
// that tile.
bool stkTilesManager::GetDemTile(int i, int j, double x, double y, int width, int height, stkTileDem*& dem,
                                 stkTileReachAngles*& reachAngles) {
    wxCriticalSectionLocker lock(m_cacheLock);

    for (const DemTileCacheEntry& entry : m_cache) {
        if (entry.i == i && entry.j == j) {
            dem = entry.dem;
            reachAngles = entry.reachAngles;
            return true;
        }
    }

    // On failure the caller gets null pointers, not leftovers.
    dem = nullptr;
    reachAngles = nullptr;

    // Loaded under the lock: two threads never load the same tile.
    stkTileDem* newDem = new stkTileDem(m_dem);
    if (!newDem->LoadData(x, y, width, height)) {
        wxLogError(_("Could not load the DEM."));
        delete newDem;
        return false;
    }

    stkTileReachAngles* newReachAngles = nullptr;
    // Reach angles are optional: without their dataset the call succeeds with a null reachAngles.
    if (m_reachAngles) {
        newReachAngles = new stkTileReachAngles(m_reachAngles);
        if (!newReachAngles->LoadData(x, y, width, height)) {
            wxLogError(_("Could not load the reach angles."));
            delete newReachAngles;
            delete newDem;
            return false;
        }
    }

    // Cached only once everything has loaded, so a failed tile is tried again at the next request.
    m_cache.push_back(DemTileCacheEntry{i, j, newDem, newReachAngles});
    dem = newDem;
    reachAngles = newReachAngles;
    return true;
}

int stkTilesManager::GetCachedTilesNb() {
    wxCriticalSectionLocker lock(m_cacheLock);
    return static_cast<int>(m_cache.size());
}
