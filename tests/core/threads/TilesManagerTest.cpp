#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterMemory.h"
#include "data/stkDatasetRaster.h"
#include "tiles/stkTileDem.h"
#include "tiles/stkTileGrid.h"
#include "tiles/stkTileReachAngles.h"
#include "tiles/stkTilesManager.h"

using stktest::MemoryDem;
using stktest::MemoryReachAngles;
using stktest::WaitUntil;

namespace {

// An in-memory raster whose reads of the windows starting at one column wait at a gate until the
// test opens it, as a slow disk would; every read is counted.
class GatedRaster : public stkDataInterfaceRasterMemory {
  public:
    explicit GatedRaster(int gatedColumn) : stkDataInterfaceRasterMemory(wxEmptyString), m_gatedColumn(gatedColumn) {}

    bool LoadData(RasterMatrix& data, int xOff, int yOff, int xSize, int ySize) override {
        if (xOff == m_gatedColumn) {
            ++gatedReads;
            std::unique_lock<std::mutex> lock(m_lock);
            m_opened.wait(lock, [this]() { return m_open; });
        }
        return stkDataInterfaceRasterMemory::LoadData(data, xOff, yOff, xSize, ySize);
    }
    void OpenGate() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_open = true;
        }
        m_opened.notify_all();
    }

    std::atomic<int> gatedReads{0};

  private:
    const int m_gatedColumn;
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A flat DEM of two tile columns (1030 x 8 cells) whose second tile is read through the gate.
class GatedDem : public MemoryDem {
  public:
    GatedDem() : MemoryDem(1.0, 1030, 8, 0.0, 8.0, false) {
        delete m_dataInterface;
        gate = new GatedRaster(1020);
        m_dataInterface = gate;
        gate->Create(m_grid, wxEmptyString, stkRasterOutputOptions());
    }
    GatedRaster* gate;  // owned by the dataset, as its data interface
};

// Asks for tile (i, 0) and gives the tile it got.
stkTileDem* RequestTile(stkTilesManager& manager, int i) {
    const std::pair<double, double> origin = manager.GetTileOrigin(i, 0);
    stkTileDem* dem = nullptr;
    stkTileReachAngles* angles = nullptr;
    manager.GetDemTile(i, 0, origin.first, origin.second, manager.GetTileNbCols(i), manager.GetTileNbRows(0), dem,
                       angles);
    return dem;
}

}  // namespace

TEST(TileGrid, CountsAndSizesAlongAnAxis) {
    struct Case {
        int demCells;
        std::vector<int> extents;  // one per tile
    };
    const Case cases[] = {
        {1, {}},
        {4, {}},  // no inner area at all
        {5, {5}},
        {1024, {1024}},
        {1025, {1024, 5}},
        {2044, {1024, 1024}},
        {2045, {1024, 1024, 5}},
        {3000, {1024, 1024, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demCells);
        const int count = stkTilesManager::ComputeTilesNb(c.demCells, 1024);
        ASSERT_EQ(count, static_cast<int>(c.extents.size()));
        for (int index = 0; index < count; ++index) {
            EXPECT_EQ(stkTilesManager::ComputeTileExtent(index, count, c.demCells, 1024), c.extents[index]);
            // The tile starts 1020 cells after the previous one and ends exactly at the DEM edge.
            if (index == count - 1) {
                EXPECT_EQ(1020 * index + c.extents[index], c.demCells);
            }
        }
    }
}

TEST(TileGrid, EachSideStepsToItsNeighbourAndTheOppositeSideStepsBack) {
    struct Case {
        stkTileSide side;
        int stepX, stepY;  // tile column and tile row steps
        stkTileSide opposite;
    };
    const Case cases[] = {
        {stkTileSide::Up, 0, -1, stkTileSide::Down},
        {stkTileSide::Down, 0, 1, stkTileSide::Up},
        {stkTileSide::Left, -1, 0, stkTileSide::Right},
        {stkTileSide::Right, 1, 0, stkTileSide::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side));
        EXPECT_EQ(SideStepX(c.side), c.stepX);
        EXPECT_EQ(SideStepY(c.side), c.stepY);
        EXPECT_EQ(OppositeSide(c.side), c.opposite);
        EXPECT_EQ(SideStepX(c.side) + SideStepX(OppositeSide(c.side)), 0);
        EXPECT_EQ(SideStepY(c.side) + SideStepY(OppositeSide(c.side)), 0);
    }
}

TEST(TileGrid, InnerAreasCoverEveryCellOffTheDemBorderOnce) {
    for (int demCells : {5, 1024, 1025, 2044, 2045}) {
        SCOPED_TRACE(demCells);
        std::vector<int> seen(demCells, 0);
        const int count = stkTilesManager::ComputeTilesNb(demCells, 1024);
        for (int index = 0; index < count; ++index) {
            const int extent = stkTilesManager::ComputeTileExtent(index, count, demCells, 1024);
            for (int local = 2; local <= extent - 3; ++local) seen[1020 * index + local] += 1;
        }
        for (int cell = 0; cell < demCells; ++cell) {
            const bool border = cell < 2 || cell >= demCells - 2;
            EXPECT_EQ(seen[cell], border ? 0 : 1) << "cell " << cell;
        }
    }
}

TEST(TileGrid, ManagerTakesItsGridFromTheDem) {
    // 2045 columns: three tile columns; 1025 rows: two tile rows.
    stkTilesManager manager(new MemoryDem(2.5, 2045, 1025, 1000.0, 5000.0), nullptr, nullptr);
    EXPECT_EQ(manager.GetTileSize(), 1024);
    EXPECT_EQ(manager.GetTilesNbX(), 3);
    EXPECT_EQ(manager.GetTilesNbY(), 2);
    EXPECT_EQ(manager.GetTileNbCols(0), 1024);
    EXPECT_EQ(manager.GetTileNbCols(2), 5);
    EXPECT_EQ(manager.GetTileNbRows(0), 1024);
    EXPECT_EQ(manager.GetTileNbRows(1), 5);

    const std::pair<double, double> origin = manager.GetTileOrigin(2, 1);
    EXPECT_EQ(origin.first, 1000.0 + 2040 * 2.5);
    EXPECT_EQ(origin.second, 5000.0 - 1020 * 2.5);

    // Numbered column of tiles by column of tiles, each from the top down.
    EXPECT_EQ(manager.GetTileIndex(0, 1), 1);
    EXPECT_EQ(manager.GetTileIndex(1, 0), 2);
    EXPECT_EQ(manager.GetTileIndex(2, 1), 5);
}

TEST(TileGrid, OriginOfTileOneTwo) {
    stkTilesManager manager(new MemoryDem(0.1, 3000, 3000, -20.0, 40.0), nullptr, nullptr);
    ASSERT_EQ(manager.GetTilesNbY(), 3);
    const std::pair<double, double> origin = manager.GetTileOrigin(1, 2);
    // The cell offset is an integer first, then scaled.
    EXPECT_EQ(origin.first, -20.0 + 1020 * 0.1);
    EXPECT_EQ(origin.second, 40.0 - 2040 * 0.1);
    EXPECT_EQ(manager.GetTileIndex(1, 0), 3);
}

TEST(TileGrid, NoTilesOnANarrowDem) {
    stkTilesManager manager(new MemoryDem(1.0, 4, 500), nullptr, nullptr);
    EXPECT_EQ(manager.GetTilesNbX(), 0);
    EXPECT_EQ(manager.GetTilesNbY(), 1);
}

TEST(TileCache, LoadsEachTileOnce) {
    stktest::LogCapture log;
    stkTilesManager manager(new MemoryDem(1.0, 1030, 8, 0.0, 8.0, true), nullptr, nullptr);
    ASSERT_EQ(manager.GetTilesNbX(), 2);

    const std::pair<double, double> origin = manager.GetTileOrigin(1, 0);
    stkTileDem* dem = nullptr;
    stkTileReachAngles* angles = nullptr;
    ASSERT_TRUE(manager.GetDemTile(1, 0, origin.first, origin.second, manager.GetTileNbCols(1),
                                   manager.GetTileNbRows(0), dem, angles));
    ASSERT_NE(dem, nullptr);
    EXPECT_EQ(angles, nullptr);
    EXPECT_EQ(dem->GetNbCols(), 10);
    EXPECT_EQ(dem->GetNbRows(), 8);

    // The second request reads nothing: even a window outside the raster gives the cached tile.
    stkTileDem* again = nullptr;
    stkTileReachAngles* anglesAgain = reinterpret_cast<stkTileReachAngles*>(&manager);
    EXPECT_TRUE(manager.GetDemTile(1, 0, 1e9, 1e9, 10, 8, again, anglesAgain));
    EXPECT_EQ(again, dem);
    EXPECT_EQ(anglesAgain, nullptr);
    EXPECT_EQ(manager.GetCachedTilesNb(), 1);
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

TEST(TileCache, RetriesAfterAFailedLoad) {
    stktest::LogCapture log;
    stkTilesManager manager(new MemoryDem(1.0, 20, 20, 0.0, 20.0, true), nullptr, nullptr);

    stkTileDem* dem = reinterpret_cast<stkTileDem*>(&manager);
    stkTileReachAngles* angles = reinterpret_cast<stkTileReachAngles*>(&manager);
    EXPECT_FALSE(manager.GetDemTile(0, 0, 1e9, 1e9, 20, 20, dem, angles));
    EXPECT_EQ(dem, nullptr);
    EXPECT_EQ(angles, nullptr);
    EXPECT_TRUE(log.Has(wxLOG_Error, "Could not load the DEM.")) << log.Dump();
    EXPECT_EQ(manager.GetCachedTilesNb(), 0);

    const std::pair<double, double> origin = manager.GetTileOrigin(0, 0);
    EXPECT_TRUE(manager.GetDemTile(0, 0, origin.first, origin.second, 20, 20, dem, angles));
    ASSERT_NE(dem, nullptr);
    EXPECT_EQ(dem->GetNbRows(), 20);
    EXPECT_EQ(manager.GetCachedTilesNb(), 1);
}

TEST(TileCache, ReachAnglesLoadWithTheDemTile) {
    stktest::LogCapture log;
    // The reach angles cover the first tile column only.
    stkTilesManager manager(new MemoryDem(1.0, 1030, 8, 0.0, 8.0, true), nullptr,
                            new MemoryReachAngles(1.0, 1024, 8, 0.0, 8.0));

    stkTileDem* dem = nullptr;
    stkTileReachAngles* angles = nullptr;
    std::pair<double, double> origin = manager.GetTileOrigin(0, 0);
    ASSERT_TRUE(manager.GetDemTile(0, 0, origin.first, origin.second, 1024, 8, dem, angles));
    EXPECT_NE(angles, nullptr);

    // Tile (1, 0) starts at column 1020: its window still overlaps the angles (padded with NaN).
    origin = manager.GetTileOrigin(1, 0);
    ASSERT_TRUE(manager.GetDemTile(1, 0, origin.first, origin.second, 10, 8, dem, angles));
    ASSERT_NE(angles, nullptr);
    EXPECT_EQ(angles->GetValue(0, 3), 0.0);
    EXPECT_TRUE(std::isnan(angles->GetValue(0, 4)));
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

TEST(TileCache, FailedReachAnglesLeaveNothingCached) {
    stktest::LogCapture log;
    stkTilesManager manager(new MemoryDem(1.0, 2045, 8, 0.0, 8.0, true), nullptr,
                            new MemoryReachAngles(1.0, 1024, 8, 0.0, 8.0));
    const std::pair<double, double> origin = manager.GetTileOrigin(2, 0);
    stkTileDem* dem = reinterpret_cast<stkTileDem*>(&manager);
    stkTileReachAngles* angles = reinterpret_cast<stkTileReachAngles*>(&manager);
    EXPECT_FALSE(manager.GetDemTile(2, 0, origin.first, origin.second, 5, 8, dem, angles));
    EXPECT_EQ(dem, nullptr);
    EXPECT_EQ(angles, nullptr);
    EXPECT_TRUE(log.Has(wxLOG_Error, "Could not load the reach angles.")) << log.Dump();
    EXPECT_FALSE(log.Has(wxLOG_Error, "Could not load the DEM."));
    EXPECT_EQ(manager.GetCachedTilesNb(), 0);
}

TEST(TileCache, ConcurrentRequestsShareOneTile) {
    stkTilesManager manager(new MemoryDem(1.0, 300, 300, 0.0, 300.0, true), nullptr, nullptr);
    const std::pair<double, double> origin = manager.GetTileOrigin(0, 0);
    std::vector<stkTileDem*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t) {
        threads.emplace_back([&manager, &got, origin, t]() {
            stkTileReachAngles* angles = nullptr;
            manager.GetDemTile(0, 0, origin.first, origin.second, 300, 300, got[t], angles);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (stkTileDem* tile : got) EXPECT_EQ(tile, got[0]);
    EXPECT_NE(got[0], nullptr);
    EXPECT_EQ(manager.GetCachedTilesNb(), 1);
}

TEST(TileCache, TilesOfAGeoTiffDemFollowTheGrid) {
    stktest::TempDir dir;
    // 1030 x 8 cells: tile columns 0 (1024 wide) and 1 (10 wide, from DEM column 1020).
    RasterMatrix heights(8, 1030);
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 1030; ++col) heights(row, col) = 10000.0 * row + col;
    }
    stktest::RasterSpec layout;
    layout.originX = 2600000.0;
    layout.originY = 1200000.0;
    layout.cellSize = 2.0;
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), heights, layout));
    ASSERT_TRUE(stktest::WriteGeoTiff(dir.File("angles.tif"), RasterMatrix::Constant(8, 1030, 45.0), layout));

    stktest::LogCapture log;
    stkDatasetDem* demDataset = new stkDatasetDem(dir.File("dem.tif"));
    stkDatasetReachAngles* anglesDataset = new stkDatasetReachAngles(dir.File("angles.tif"), nullptr, wxEmptyString);
    ASSERT_TRUE(demDataset->IsLoaded());
    ASSERT_TRUE(anglesDataset->IsLoaded());
    stkTilesManager manager(demDataset, nullptr, anglesDataset);
    ASSERT_EQ(manager.GetTilesNbX(), 2);
    ASSERT_EQ(manager.GetTilesNbY(), 1);

    stkTileDem* tiles[2] = {nullptr, nullptr};
    stkTileReachAngles* angles = nullptr;
    for (int i = 0; i < 2; ++i) {
        const std::pair<double, double> origin = manager.GetTileOrigin(i, 0);
        ASSERT_TRUE(manager.GetDemTile(i, 0, origin.first, origin.second, manager.GetTileNbCols(i),
                                       manager.GetTileNbRows(0), tiles[i], angles));
    }
    ASSERT_EQ(tiles[1]->GetNbCols(), 10);
    ASSERT_EQ(tiles[1]->GetNbRows(), 8);
    for (int col = 0; col < 10; ++col) EXPECT_EQ(tiles[1]->GetValue(3, col), 30000.0 + 1020 + col);
    // The overlap: column 1021 of tile 0 is column 1 of tile 1.
    EXPECT_EQ(tiles[0]->GetValue(5, 1021), tiles[1]->GetValue(5, 1));
    ASSERT_NE(angles, nullptr);
    EXPECT_DOUBLE_EQ(angles->GetValueRadians(2, 9), 3.141592653589793 / 4);
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

// Beyond its budget the cache lets go of the tiles that nobody references, the least recently used
// first; a referenced tile stays whatever the budget, and a tile let go loads again on request.
TEST(TileCache, UnreferencedTilesGoBeyondTheBudget) {
    stktest::LogCapture log;
    // Three tile columns of 1024, 1024 and 10 columns, 8 rows each.
    stkTilesManager manager(new MemoryDem(1.0, 2050, 8, 0.0, 8.0, true), nullptr, nullptr);
    ASSERT_EQ(manager.GetTilesNbX(), 3);
    const size_t fullTile = 1024 * 8 * sizeof(double);
    manager.SetCacheBudget(fullTile);

    auto get = [&manager](int i) {
        const std::pair<double, double> origin = manager.GetTileOrigin(i, 0);
        stkTileDem* dem = nullptr;
        stkTileReachAngles* angles = nullptr;
        EXPECT_TRUE(manager.GetDemTile(i, 0, origin.first, origin.second, manager.GetTileNbCols(i), 8, dem, angles));
        return dem;
    };

    get(0);
    get(1);  // both referenced: the budget does not count them
    EXPECT_EQ(manager.GetCachedTilesNb(), 2);
    manager.ReleaseDemTile(1, 0);  // one unreferenced tile fits the budget: kept for reuse
    EXPECT_EQ(manager.GetCachedTilesNb(), 2);
    manager.ReleaseDemTile(0, 0);  // two do not: the least recently used, tile 0, goes
    EXPECT_EQ(manager.GetCachedTilesNb(), 1);

    stkTileDem* third = get(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(manager.GetCachedTilesNb(), 2);
    // Released twice: the second release of a tile that is not referenced changes nothing. Tile 1,
    // used before tile 2, goes.
    manager.ReleaseDemTile(2, 0);
    manager.ReleaseDemTile(2, 0);
    EXPECT_EQ(manager.GetCachedTilesNb(), 1);
    stkTileDem* again = get(2);
    EXPECT_EQ(again, third);

    // A tile let go is read again with the same heights.
    stkTileDem* reloaded = get(0);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetNbCols(), 1024);
    EXPECT_TRUE(reloaded->GetHeights() == RasterMatrix::Zero(8, 1024));
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

// Tile (1, 0) is being read from disk: the lookups of tile (0, 0), cached, go on meanwhile.
TEST(TileCache, AReadFromDiskDoesNotHoldTheLookupsOfOtherTiles) {
    GatedDem* dem = new GatedDem();
    GatedRaster* gate = dem->gate;
    stkTilesManager manager(dem, nullptr, nullptr);
    stkTileDem* first = RequestTile(manager, 0);
    ASSERT_NE(first, nullptr);

    stkTileDem* second = nullptr;
    std::thread reader([&]() { second = RequestTile(manager, 1); });
    ASSERT_TRUE(WaitUntil([&]() { return gate->gatedReads.load() == 1; }));

    std::atomic<bool> lookedUp(false);
    std::thread lookup([&]() {
        EXPECT_EQ(RequestTile(manager, 0), first);
        manager.AddDemTileReference(0, 0);
        manager.ReleaseDemTile(0, 0);
        manager.ReleaseDemTile(0, 0);
        // The tile being read is not cached yet.
        EXPECT_EQ(manager.GetCachedTilesNb(), 1);
        lookedUp.store(true);
    });
    const bool beforeTheRead = WaitUntil([&]() { return lookedUp.load(); });
    gate->OpenGate();
    lookup.join();
    reader.join();
    EXPECT_TRUE(beforeTheRead);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNbCols(), 10);
    EXPECT_EQ(manager.GetCachedTilesNb(), 2);
}

// Three threads ask for tile (1, 0) while the first is reading it: the others wait for that read
// and share its tile.
TEST(TileCache, ThreadsAskingForATileBeingReadWaitForThatRead) {
    GatedDem* dem = new GatedDem();
    GatedRaster* gate = dem->gate;
    stkTilesManager manager(dem, nullptr, nullptr);

    std::vector<stkTileDem*> got(3, nullptr);
    std::vector<std::thread> threads;
    threads.emplace_back([&]() { got[0] = RequestTile(manager, 1); });
    ASSERT_TRUE(WaitUntil([&]() { return gate->gatedReads.load() == 1; }));
    for (size_t t = 1; t < got.size(); ++t) threads.emplace_back([&, t]() { got[t] = RequestTile(manager, 1); });
    // A second read would reach the gate at once; none does. (Not a limit: on a slow machine the
    // check may miss a fault, never fail.)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(gate->gatedReads.load(), 1);
    gate->OpenGate();
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(gate->gatedReads.load(), 1);
    ASSERT_NE(got[0], nullptr);
    for (stkTileDem* tile : got) EXPECT_EQ(tile, got[0]);
    EXPECT_EQ(manager.GetCachedTilesNb(), 1);
    // Every request holds a reference: the tile stays under any budget until all three are given back.
    manager.SetCacheBudget(0);
    EXPECT_EQ(manager.GetCachedTilesNb(), 1);
    for (int k = 0; k < 3; ++k) manager.ReleaseDemTile(1, 0);
    EXPECT_EQ(manager.GetCachedTilesNb(), 0);
}
