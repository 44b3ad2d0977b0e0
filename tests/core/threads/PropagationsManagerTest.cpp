// The run loop of the propagations manager: chunks, visiting order, progress, progress events,
// batches, starting cells, neighbour tiles, exports and the ways a run ends.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/filename.h>

#include "DriverTestSupport.h"
#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "engine/stkListCells.h"
#include "params/stkParameters.h"
#include "run/stkPropagationsManager.h"
#include "run/stkThreadsManager.h"
#include "tiles/stkTileSources.h"

using stktest::LogCapture;
using stktest::MemoryDem;
using stktest::ProgressTranscript;
using stktest::TempDir;
using stktest::WaitUntil;
using stktest::WatchedManager;

namespace {

typedef stktest::MemoryDataset<stkDatasetSources> MemorySources;

stkParameters RunParameters(const TempDir& dir) {
    return stktest::D8Run(dir.Path(), "run");
}

void MakeRunFolder(const stkParameters& p) {
    ASSERT_TRUE(wxFileName::Mkdir(p.GetRunOutputDir(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
}

// A run over in-memory datasets of cols by rows cells of size 1. With data the DEM is flat and
// the sources are 0 except where set; without data every window read fails. The sources raster
// may be narrower than the DEM, so that the tiles beyond it cannot be read.
struct MemoryRun {
    MemoryRun(int cols, int rows, bool withData, int sourcesCols = 0)
        : parameters(RunParameters(dir)),
          dem(new MemoryDem(1.0, cols, rows, 0.0, rows, withData)),
          sources(new MemorySources(1.0, sourcesCols > 0 ? sourcesCols : cols, rows, 0.0, rows, withData,
                                    static_cast<stkDatasetRaster*>(nullptr),
                                    wxString())) {
        MakeRunFolder(parameters);
    }
    ~MemoryRun() {
        if (manager) return;  // the manager owns the datasets
        delete dem;
        delete sources;
    }

    void SetSource(int row, int col, double value = 1.0) {
        sources->GetDataInterface()->CombineDataMax(RasterMatrix::Constant(1, 1, value), col, row);
    }
    // Sources in the first count cells of the inner area of a single-tile DEM, in scan order.
    void SetInnerSources(int count) {
        const int cols = dem->GetNbCols();
        for (int k = 0; k < count; ++k) SetSource(2 + k / (cols - 4), 2 + k % (cols - 4));
    }
    // Builds the manager on the parameters as they stand.
    WatchedManager& Start() {
        manager = std::make_unique<WatchedManager>(&threads, parameters, dem, sources, nullptr);
        return *manager;
    }

    TempDir dir;
    stkParameters parameters;
    stkThreadsManager threads;
    stkDatasetDem* dem;         // owned until Start
    MemorySources* sources;     // owned until Start
    std::unique_ptr<WatchedManager> manager;
};

// A DEM of cols x 10 cells: one row of tiles.
int ColsForTiles(int tiles) {
    return (tiles - 1) * 1020 + 10;
}

// The transcript of tiles first to last (1-based) of tiles, each ended the same way.
std::string TileLines(int first, int last, int tiles, const std::string& end) {
    std::string text;
    for (int k = first; k <= last; ++k) text += "tile " + std::to_string(k) + "/" + std::to_string(tiles) + ": " + end;
    return text;
}

// Batch sizes and the propagations handed back, recorded on the workers.
struct BatchLog {
    void Attach(WatchedManager& manager) {
        manager.onBatch = [this](std::vector<stkPropagation*>& batch) {
            std::lock_guard<std::mutex> guard(lock);
            sizes.push_back(static_cast<int>(batch.size()));
            for (stkPropagation* p : batch) {
                tiles[p->GetId()] = std::make_pair(p->GetTileX(0), p->GetTileY(0));
                const stkPropagationTile& source = p->GetTile(0);
                if (source.positions.empty()) continue;
                stops[p->GetId()] = std::make_pair(kTileStep * source.tileY + UnpackRow(source.positions[0]),
                                                   kTileStep * source.tileX + UnpackCol(source.positions[0]));
            }
        };
    }
    std::vector<int> SortedSizes() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<int> sorted = sizes;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    std::mutex lock;
    std::vector<int> sizes;
    std::map<long, std::pair<int, int>> tiles;  // source tile of each propagation id
    // The DEM cell (row, column) where each propagation's first cell stopped: its source cell on a
    // flat DEM, where nothing moves.
    std::map<long, std::pair<int, int>> stops;
};

}  // namespace

TEST(ChunkRange, TilesOfEachChunk) {
    struct Case {
        const char* name;
        int tiles, chunks, chunk;
        bool ok;
        int first, last;
    };
    const Case cases[] = {
        {"10 tiles, chunk 1 of 3", 10, 3, 1, true, 0, 2},
        {"10 tiles, chunk 2 of 3", 10, 3, 2, true, 3, 5},
        {"10 tiles, chunk 3 of 3", 10, 3, 3, true, 6, 9},
        {"a single chunk", 10, 1, 1, true, 0, 9},
        {"as many chunks as tiles, first", 5, 5, 1, true, 0, 0},
        {"as many chunks as tiles, last", 5, 5, 5, true, 4, 4},
        {"one chunk more than tiles", 5, 6, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        int first = -1;
        int last = -1;
        EXPECT_EQ(stkPropagationsManager::GetChunkRange(c.tiles, c.chunks, c.chunk, first, last), c.ok);
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
            EXPECT_TRUE(log.Entries().empty()) << log.Dump();
        } else {
            EXPECT_EQ(log.Texts(wxLOG_Error),
                      std::vector<std::string>{"Too many chunks (6) relatively to the number of tiles (5)"});
        }
    }
}

// The ranges in single precision, each integer converted first and each product formed before its
// division: exact while the products stay below 2^24.
TEST(ChunkRange, ExactRangesAgreeWithSinglePrecisionWhereItIsExactAndKeepTheLastTileOfLargeGrids) {
    auto singlePrecision = [](int tiles, int chunks, int chunk, int& first, int& last) {
        const float n = static_cast<float>(tiles);
        const float count = static_cast<float>(chunks);
        const float k = static_cast<float>(chunk);
        first = static_cast<int>(std::floor((k - 1.0f) * n / count));
        last = static_cast<int>(std::floor(n * k / count)) - 1;
    };
    int disagreements = 0;
    for (int tiles = 2; tiles <= 150; ++tiles) {
        for (int chunks = 2; chunks <= tiles; ++chunks) {
            for (int chunk = 1; chunk <= chunks; ++chunk) {
                int first = 0, last = 0, firstFloat = 0, lastFloat = 0;
                ASSERT_TRUE(stkPropagationsManager::GetChunkRange(tiles, chunks, chunk, first, last));
                singlePrecision(tiles, chunks, chunk, firstFloat, lastFloat);
                if (first != firstFloat || last != lastFloat) ++disagreements;
            }
        }
    }
    EXPECT_EQ(disagreements, 0);

    // 2^24 + 1 tiles in 2 chunks: in single precision the second chunk ends one tile short.
    const int tiles = 16777217;
    int first = 0, last = 0, firstFloat = 0, lastFloat = 0;
    singlePrecision(tiles, 2, 2, firstFloat, lastFloat);
    EXPECT_EQ(lastFloat, tiles - 2);
    ASSERT_TRUE(stkPropagationsManager::GetChunkRange(tiles, 2, 2, first, last));
    EXPECT_EQ(first, 8388608);
    EXPECT_EQ(last, tiles - 1);
    ASSERT_TRUE(stkPropagationsManager::GetChunkRange(tiles, 2, 1, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 8388607);
}

// Ten tiles in one row without a source cell: every visited tile writes its line and an empty one.
TEST(PropagationsManager, ChunksVisitTheirTilesOnly) {
    struct Case {
        int chunks, chunk;
        bool ok;
        std::string output;
    };
    const std::string none = "0 areas\n";
    const Case cases[] = {
        {3, 1, true, "chunk 1-3 of 10\n" + TileLines(1, 3, 10, none)},
        {3, 2, true, "chunk 4-6 of 10\n" + TileLines(4, 6, 10, none)},
        {3, 3, true, "chunk 7-10 of 10\n" + TileLines(7, 10, 10, none)},
        {1, 1, true, TileLines(1, 10, 10, none)},
        {10, 7, true, "chunk 7-7 of 10\n" + TileLines(7, 7, 10, none)},
        {11, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << " of " << c.chunks);
        LogCapture log;
        MemoryRun run(ColsForTiles(10), 10, true);
        run.parameters.chunksNb = c.chunks;
        run.parameters.chunk = c.chunk;
        stkPropagationsManager& manager = run.Start();
        ProgressTranscript transcript;
        manager.SetProgress(&transcript);
        const bool ok = manager.TriggerSources();
        EXPECT_EQ(transcript.text, c.output);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(log.Has(wxLOG_Error, "Too many chunks (11) relatively to the number of tiles (10)"));
        }
    }
}

// Two tile columns by three tile rows; the sources raster ends before the second tile column.
// Tile (0, 0) holds one source area, (0, 1) none, (0, 2) three. The tiles are visited row of tiles
// by row of tiles, and numbered in that order.
TEST(PropagationsManager, TilesAreVisitedRowOfTilesByRowOfTilesWithTheirProgress) {
    LogCapture log;
    MemoryRun run(1030, 2050, true, 1010);
    run.SetSource(500, 500);
    // Rows 2043 to 2045 lie in the margin of tile (0, 1) and the inner area of tile (0, 2).
    run.SetSource(2043, 100);
    run.SetSource(2044, 200);
    run.SetSource(2045, 300);
    WatchedManager& manager = run.Start();
    BatchLog batches;
    batches.Attach(manager);
    ProgressTranscript transcript;
    manager.SetProgress(&transcript);
    ASSERT_TRUE(manager.Init()) << log.Dump();

    const bool ok = manager.TriggerSources();
    EXPECT_EQ(transcript.text,
              "tile 1/6: 1 areas\n"
              "tile 2/6: empty\n"
              "tile 3/6: 0 areas\n"
              "tile 4/6: empty\n"
              "tile 5/6: 3 areas\n"
              "tile 6/6: empty\n");
    EXPECT_TRUE(ok) << log.Dump();
    EXPECT_EQ(manager.GetSourceCellsNb(), 4u);
    // Propagations are numbered in visiting order; a batch never spans two rows of tiles.
    const std::map<long, std::pair<int, int>> tiles = {{1, {0, 0}}, {2, {0, 2}}, {3, {0, 2}}, {4, {0, 2}}};
    EXPECT_EQ(batches.tiles, tiles);
    // Four workers: the three areas of tile (0, 2) go out one by one.
    EXPECT_EQ(batches.SortedSizes(), (std::vector<int>{1, 1, 1, 1}));
}

// The sum of three susceptibilities or more depends on the order in which they are added, and the
// polygons carry the propagation's number: propagations made tile by tile, column of tiles by
// column of tiles, gave another order where the sources lay on both sides of a tile border than on
// one tile. They are made in the order of their source cells on the DEM, rows from the top, each
// from the left, whatever the tiles.
TEST(PropagationsManager, PropagationsAreMadeInTheOrderOfTheirSourceCellsOnTheDem) {
    LogCapture log;
    MemoryRun run(1600, 1100, true);  // 2 x 2 tiles
    const std::vector<std::pair<int, int>> cells = {{100, 50},    {100, 1500},  {200, 100},   {1021, 1021},
                                                    {1021, 1022}, {1022, 5},    {1022, 1022}, {1050, 7}};
    // Set in another order: the order of the DEM is what counts.
    for (size_t k = cells.size(); k-- > 0;) run.SetSource(cells[k].first, cells[k].second);
    WatchedManager& manager = run.Start();
    BatchLog batches;
    batches.Attach(manager);
    ASSERT_TRUE(manager.Init()) << log.Dump();
    EXPECT_TRUE(manager.TriggerSources()) << log.Dump();

    std::map<long, std::pair<int, int>> expected;
    for (size_t k = 0; k < cells.size(); ++k) expected[static_cast<long>(k) + 1] = cells[k];
    EXPECT_EQ(batches.stops, expected);
}

// Batches that shrank at the end of every tile left the workers idle while the run thread read
// the next tile. On 2 x 2 tiles with four workers, the first tile's 30 areas go out in full
// batches; only the last tile's 9 areas shrink: 9 left, 3; 6 left, 2; then one by one.
TEST(PropagationsManager, BatchesShrinkOnlyInTheLastTileWithSources) {
    LogCapture log;
    MemoryRun run(1030, 1030, true);
    for (int a = 0; a < 30; ++a) run.SetSource(100, 100 + 3 * a);
    for (int row : {1022, 1024, 1026}) {
        for (int col : {1022, 1024, 1026}) run.SetSource(row, col);
    }
    WatchedManager& manager = run.Start();
    BatchLog batches;
    batches.Attach(manager);
    ASSERT_TRUE(manager.Init()) << log.Dump();
    EXPECT_TRUE(manager.TriggerSources()) << log.Dump();
    EXPECT_EQ(batches.SortedSizes(), (std::vector<int>{1, 1, 1, 1, 2, 3, 10, 10, 10}));
    EXPECT_EQ(manager.GetFinishedNb(), 39u);
}

// The run thread read the next row of tiles only once it had handed out every batch of the row
// before: with every worker slot busy it waited for a slot, and the workers then waited for it
// while it read. The next row is read while the workers compute. One worker slot; the first row
// of tiles holds two batches, the second row one source: the worker holds its first batch until
// the second row's DEM tile is in the cache, which only a read ahead can have put there.
TEST(PropagationsManager, NextRowOfTilesIsReadWhileTheWorkersCompute) {
    LogCapture log;
    MemoryRun run(10, 1030, true);  // one tile column, two tile rows
    run.threads.SetMaxThreadsNb(1);
    for (int k = 0; k < 11; ++k) run.SetSource(100 + k, 5);
    run.SetSource(1025, 5);
    WatchedManager& manager = run.Start();
    std::atomic<bool> first(true);
    std::atomic<bool> readAhead(false);
    manager.onBatch = [&](std::vector<stkPropagation*>&) {
        if (!first.exchange(false)) return;
        readAhead = WaitUntil([&]() { return manager.GetTilesManager().GetCachedTilesNb() >= 2; });
    };
    ASSERT_TRUE(manager.Init()) << log.Dump();
    EXPECT_TRUE(manager.TriggerSources()) << log.Dump();
    EXPECT_TRUE(readAhead);
    EXPECT_EQ(manager.GetFinishedNb(), 12u);
    EXPECT_EQ(manager.GetSourceCellsNb(), 12u);
}

// A progress that asks for the run's total before its loop, as the console of a batch run does.
class CountingProgress : public ProgressTranscript {
  public:
    bool CountsPropagations() const override { return true; }
    void StepStarted(const wxString& description) override { steps.push_back(description.ToStdString()); }
    void PropagationsCounted(uint64_t total) override {
        counted.push_back(total);
        textWhenCounted = text;
    }
    void PropagationsFinished(uint64_t count) override { finished.fetch_add(count); }

    std::vector<std::string> steps;
    std::vector<uint64_t> counted;
    std::string textWhenCounted;  // what the run had told when it gave the total
    std::atomic<uint64_t> finished{0};
};

// The fixture of the visit by rows of tiles: one source cell in tile 1 and three in tile 3 of six
// tiles, the last three beyond the sources raster. The total covers the tiles of the chunk alone,
// comes before the first tile, and the finished propagations add up to it.
TEST(PropagationsManager, ProgressThatAsksIsToldThePropagationsOfTheRunBeforeItsLoop) {
    struct Case {
        int chunks, chunk;
        uint64_t total;
        const char* toldBefore;
    };
    const Case cases[] = {{1, 1, 4, ""}, {2, 1, 4, "chunk 1-3 of 6\n"}, {2, 2, 0, "chunk 4-6 of 6\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << " of " << c.chunks);
        LogCapture log;
        MemoryRun run(1030, 2050, true, 1010);
        run.SetSource(500, 500);
        run.SetSource(2043, 100);
        run.SetSource(2044, 200);
        run.SetSource(2045, 300);
        run.parameters.chunksNb = c.chunks;
        run.parameters.chunk = c.chunk;
        stkPropagationsManager& manager = run.Start();
        CountingProgress progress;
        manager.SetProgress(&progress);
        ASSERT_TRUE(manager.Init()) << log.Dump();
        EXPECT_TRUE(manager.TriggerSources()) << log.Dump();
        EXPECT_EQ(progress.counted, std::vector<uint64_t>{c.total});
        EXPECT_EQ(progress.textWhenCounted, c.toldBefore);
        EXPECT_EQ(progress.finished.load(), c.total);
        EXPECT_EQ(manager.GetSourceCellsNb(), c.total);
        EXPECT_EQ(progress.steps, (std::vector<std::string>{"Counting the source cells",
                                                            "Writing the last propagations into the results"}));
    }
}

// A cancel that comes while the sources are counted stops the run there: no tile is visited.
TEST(PropagationsManager, CancelWhileCountingStopsBeforeTheFirstTile) {
    LogCapture log;
    MemoryRun run(1030, 2050, true, 1010);
    run.SetSource(500, 500);
    stkPropagationsManager& manager = run.Start();
    CountingProgress progress;
    manager.SetProgress(&progress);
    ASSERT_TRUE(manager.Init()) << log.Dump();
    manager.Cancel();
    EXPECT_TRUE(manager.TriggerSources());
    EXPECT_TRUE(manager.WasCancelled());
    EXPECT_TRUE(progress.counted.empty());
    EXPECT_EQ(progress.text, "");
    EXPECT_EQ(progress.finished.load(), 0u);
}

// A batch holds 10, 20, 100 or 200 propagations by the tile's number of source areas, but in the
// run's last tile no more than a worker's equal share of the areas left: the batches shrink at
// the end.
TEST(PropagationsManager, BatchSizesFollowTheNumberOfSourceAreasOfTheTile) {
    struct Case {
        int areas;
        int workers;
        std::vector<int> sizes;  // sorted: workers hand their batches back in any order
    };
    const Case cases[] = {
        // 100 left: 10 ... 40 left: 10; 30 left: 8; 22: 6; 16: 4; 12: 3; 9: 3; 6: 2; 4, 3, 2, 1: 1.
        {100, 4, {1, 1, 1, 1, 2, 3, 3, 4, 6, 8, 10, 10, 10, 10, 10, 10, 10}},
        // 101, 81 left: 20; 61: 16; 45: 12; 33: 9; 24: 6; 18: 5; 13: 4; 9: 3; 6: 2; 4 ... 1: 1.
        {101, 4, {1, 1, 1, 1, 2, 3, 4, 5, 6, 9, 12, 16, 20, 20}},
        // One worker: only the tile's size; a tile's last area closes its batch.
        {101, 1, {1, 20, 20, 20, 20, 20}},
        {1001, 1, {1, 200, 200, 200, 200, 200}},
        // 1001 left: 200 (a share of 251); 801: 200; 601: 151; 450: 113; 337: 85; 252: 63; 189: 48;
        // 141: 36; 105: 27; 78: 20; 58: 15; 43: 11; 32: 8; 24: 6; 18: 5; 13: 4; 9: 3; 6: 2; 4 ... 1: 1.
        {1001, 4, {1, 1, 1, 1, 2, 3, 4, 5, 6, 8, 11, 15, 20, 27, 36, 48, 63, 85, 113, 151, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.areas << " areas, " << c.workers << " workers");
        LogCapture log;
        MemoryRun run(40, 40, true);
        run.threads.SetMaxThreadsNb(c.workers);
        run.SetInnerSources(c.areas);
        WatchedManager& manager = run.Start();
        BatchLog batches;
        batches.Attach(manager);
        ASSERT_TRUE(manager.Init());
        EXPECT_TRUE(manager.TriggerSources());
        EXPECT_EQ(batches.SortedSizes(), c.sizes);
        EXPECT_EQ(manager.GetFinishedNb(), static_cast<size_t>(c.areas));
    }
}

TEST(PropagationsManager, NeighbourLoadersRefuseAtTheGridEdgesWithoutTouchingTheCache) {
    LogCapture log;
    MemoryRun run(1030, 1030, true);  // 2 x 2 tiles
    stkPropagationsManager& manager = run.Start();
    struct Case {
        const char* name;
        int x, y;
        stkTileSide side;
    };
    const Case cases[] = {
        {"up from the top row", 1, 0, stkTileSide::Up},
        {"down from the bottom row", 0, 1, stkTileSide::Down},
        {"left from the first column", 0, 1, stkTileSide::Left},
        {"right from the last column", 1, 0, stkTileSide::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stkPropagation propagation(&manager);
        propagation.AddTile(c.x, c.y, nullptr, nullptr);
        EXPECT_FALSE(manager.LoadNeighbourTile(&propagation, 0, c.side));
        EXPECT_EQ(propagation.GetTilesNb(), 1);
    }
    EXPECT_EQ(manager.GetTilesManager().GetCachedTilesNb(), 0);
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();

    // Inside the grid the neighbour is loaded once and linked.
    stkPropagation propagation(&manager);
    propagation.AddTile(0, 0, nullptr, nullptr);
    ASSERT_TRUE(manager.LoadNeighbourTile(&propagation, 0, stkTileSide::Right));
    ASSERT_TRUE(manager.LoadNeighbourTile(&propagation, 1, stkTileSide::Down));
    ASSERT_EQ(propagation.GetTilesNb(), 3);
    EXPECT_EQ(std::make_pair(propagation.GetTileX(1), propagation.GetTileY(1)), std::make_pair(1, 0));
    EXPECT_EQ(std::make_pair(propagation.GetTileX(2), propagation.GetTileY(2)), std::make_pair(1, 1));
    EXPECT_EQ(propagation.GetTile(0).Link(stkTileSide::Right), 1);
    EXPECT_EQ(propagation.GetTile(1).Link(stkTileSide::Down), 2);
    EXPECT_EQ(manager.GetTilesManager().GetCachedTilesNb(), 2);
}

TEST(PropagationsManager, StartingCellsOfASourceArea) {
    struct Case {
        const char* persistence;
        bool useSourceValue;
        bool memoryCell;
        double proportion;
    };
    const Case cases[] = {
        {"Memory", true, true, 0.25},
        {"memory", false, true, 1.0},
        {"weights", true, false, 0.25},
        {"weights", false, false, 1.0},
    };
    MemoryDem dem(1.0, 20, 20, 0.0, 20.0);
    stkTileDem demTile(&dem);
    demTile.SetData(RasterMatrix::Zero(20, 20));
    RasterMatrix values = RasterMatrix::Zero(20, 20);
    values(5, 6) = 0.7;
    values(9, 3) = 0.25;
    stkTileSources sources(nullptr, GT, 0.0);
    sources.SetData(values);
    sources.ExtractSources();
    ASSERT_EQ(sources.GetAreasNb(), 2);

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.persistence << (c.useSourceValue ? ", source value" : ""));
        MemoryRun run(20, 20, false);
        run.parameters.persistenceParameters.algorithm = c.persistence;
        run.parameters.persistenceParameters.memoryLength = 5;
        run.parameters.useSourceValue = c.useSourceValue;
        stkPropagationsManager& manager = run.Start();
        stkPropagation propagation(&manager);
        propagation.AddTile(0, 0, &demTile, nullptr);
        manager.AddSourceCells(&propagation, &sources, 1);

        ASSERT_EQ(propagation.GetQueue()->GetCount(), 1);
        stkCellFlow* cell = propagation.GetQueue()->Front();
        EXPECT_EQ(cell->tileIndex, 0);
        EXPECT_EQ(cell->row, 9);
        EXPECT_EQ(cell->col, 3);
        EXPECT_EQ(cell->proportion, c.proportion);
        EXPECT_EQ(cell->proportionCap, c.proportion);
        stkCellFlowDirMemory* memory = dynamic_cast<stkCellFlowDirMemory*>(cell);
        EXPECT_EQ(memory != nullptr, c.memoryCell);
        if (memory) {
            EXPECT_EQ(memory->memoryLength, 5);
            EXPECT_EQ(memory->slopesX.size(), 5u);
            EXPECT_EQ(memory->slopesY.size(), 5u);
        }
    }
}

TEST(PropagationsManager, DemTileThatCannotBeLoadedFailsTheRun) {
    LogCapture log;
    MemoryRun run(40, 40, false);
    // Readable sources over a DEM without data.
    delete run.sources;
    run.sources = new MemorySources(1.0, 40, 40, 0.0, 40.0, true, static_cast<stkDatasetRaster*>(nullptr),
                                    wxString());
    run.SetSource(10, 10);
    stkPropagationsManager& manager = run.Start();
    ProgressTranscript transcript;
    manager.SetProgress(&transcript);
    EXPECT_FALSE(manager.TriggerSources());
    EXPECT_EQ(transcript.text, "tile 1/1: 1 areas\n");
    EXPECT_TRUE(log.Has(wxLOG_Error, "Could not load the DEM.")) << log.Dump();
    EXPECT_EQ(manager.GetPropagationsNb(), 0);
}

// Two worker slots, 1001 areas: batches of 200 up to the 800th. The DEM rises southwards, so every
// propagation runs north into the top margin of the single tile and asks for the tile above. There
// the first worker to ask waits until the loop is filling a batch and then cancels the run (the
// other slot lets the loop go on meanwhile). The loop then holds propagations that no worker took, and
// deletes them (the sanitizer build checks that none leaks). Should the loop reach the end of its
// batch before it sees the cancel, the scene is repeated.
TEST(PropagationsManager, BatchNotYetHandedOutWhenACancelIsSeenIsDeleted) {
    RasterMatrix heights(40, 40);
    for (int row = 0; row < 40; ++row) heights.row(row).setConstant(100.0 + row);
    bool stoppedMidBatch = false;
    for (int attempt = 0; attempt < 10 && !stoppedMidBatch; ++attempt) {
        LogCapture log;
        MemoryRun run(40, 40, true);
        run.threads.SetMaxThreadsNb(2);
        run.dem->GetDataInterface()->CombineDataMax(heights, 0, 0);
        run.SetInnerSources(1001);
        WatchedManager& manager = run.Start();
        std::atomic<bool> waiting(false);
        std::atomic<bool> cancelled(false);
        manager.onLoadUp = [&](stkPropagation*) {
            // The first worker to ask waits here for the loop to be filling a batch; the others go on.
            if (waiting.exchange(true)) {
                const long created = manager.GetPropagationsNb();
                if (created % 200 == 0 || created >= 1000 || cancelled.exchange(true)) return;
                manager.Cancel();
                return;
            }
            for (;;) {
                const long created = manager.GetPropagationsNb();
                if (created >= 1000 || cancelled) return;  // the last batch is handed out
                if (created % 200 != 0) break;
                std::this_thread::yield();
            }
            if (!cancelled.exchange(true)) manager.Cancel();
        };
        ASSERT_TRUE(manager.Init());
        EXPECT_TRUE(manager.TriggerSources());
        EXPECT_EQ(manager.WasCancelled(), cancelled.load());
        EXPECT_EQ(run.threads.GetRunningNb(), 0);
        EXPECT_FALSE(run.threads.IsCancelRaised());
        stoppedMidBatch = cancelled && manager.GetPropagationsNb() % 200 != 0;
        if (stoppedMidBatch) {
            EXPECT_TRUE(log.Has(wxLOG_Message, "The run was cancelled.")) << log.Dump();
        }
    }
    EXPECT_TRUE(stoppedMidBatch);
}

namespace {

// Accepts the first tile; on the next one it waits until a worker is held, then fails, as a
// progress out of memory would.
class FailingProgress : public stkRunProgress {
  public:
    explicit FailingProgress(const std::atomic<int>& held) : m_held(held) {}
    void TileStarted(int index, int tilesNb) override {
        if (++m_events == 1) return;
        WaitUntil([this]() { return m_held.load() > 0; });
        throw std::bad_alloc();
    }

  private:
    const std::atomic<int>& m_held;
    int m_events = 0;
};

}  // namespace

// Tile (0, 0) hands its propagations to workers, which run north into the top margin and are held
// there until they are stopped; the progress of tile (0, 1) then throws on the run thread.
// No worker may go on once the run loop has been left. As many workers as sources: the batches
// of one each find a free worker, and the loop reaches tile (0, 1) while they are held. The mass
// spreads over several cells, so that a propagation stopped at the margin has cells left and is
// never handed back.
TEST(PropagationsManager, ExceptionLeavingTheRunLoopCancelsTheWorkers) {
    LogCapture log;
    MemoryRun run(40, 1030, true);  // tiles (0, 0) and (0, 1)
    run.parameters.spreadingParameters.algorithm = "holmgren";
    run.parameters.spreadingParameters.holmgrenExponent = 1;
    run.threads.SetMaxThreadsNb(12);
    RasterMatrix heights(1030, 40);
    for (int row = 0; row < 1030; ++row) heights.row(row).setConstant(100.0 + row);
    run.dem->GetDataInterface()->CombineDataMax(heights, 0, 0);
    for (int col = 2; col < 14; ++col) run.SetSource(6, col);
    WatchedManager& manager = run.Start();
    std::atomic<int> held(0);
    manager.onLoadUp = [&](stkPropagation* propagation) {
        ++held;
        while (!propagation->IsStopped()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    FailingProgress failing(held);
    manager.SetProgress(&failing);
    ASSERT_TRUE(manager.Init());

    bool thrown = false;
    try {
        manager.TriggerSources();
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_GT(held.load(), 0);
    EXPECT_EQ(run.threads.GetRunningNb(), 0);
    EXPECT_EQ(manager.GetFinishedNb(), 0u);
    if (run.threads.GetRunningNb() > 0) run.threads.CancelRunning();  // never leave a worker held
}

TEST(PropagationsManager, FailedWorkerFailsTheRun) {
    LogCapture log;
    MemoryRun run(40, 40, true);
    run.SetInnerSources(15);
    WatchedManager& manager = run.Start();
    manager.onBatch = [](std::vector<stkPropagation*>&) { throw std::bad_alloc(); };
    ASSERT_TRUE(manager.Init());
    EXPECT_FALSE(manager.TriggerSources());
    EXPECT_TRUE(log.Has(wxLOG_Error, "Bad allocation caught: std::bad_alloc")) << log.Dump();
    EXPECT_TRUE(log.Has(wxLOG_Error, "A worker failed: the final files are not made.")) << log.Dump();
    EXPECT_EQ(manager.GetFinishedNb(), 0u);
    EXPECT_EQ(run.threads.GetRunningNb(), 0);
}

namespace {

// A run over GeoTIFF files of 20 x 20 cells of size 10 (flat DEM) writing the number of
// propagations, with its temporary outputs created.
struct FileRun {
    explicit FileRun(int cols = 20, int rows = 20) : parameters(RunParameters(dir)) {
        stktest::RasterSpec layout{0.0, rows * 10.0, 10.0};
        layout.projectionEpsg = "EPSG:2056";
        EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), RasterMatrix::Zero(rows, cols), layout));
        EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("sources.tif"), RasterMatrix::Zero(rows, cols), layout));
        parameters.outputParameters.Select(ExtentSum);
        MakeRunFolder(parameters);
    }
    stkPropagationsManager& Start() {
        stkDatasetDem* dem = new stkDatasetDem(dir.File("dem.tif"));
        stkDatasetSources* sources = new stkDatasetSources(dir.File("sources.tif"), dem, parameters.GetRunOutputDir());
        EXPECT_TRUE(dem->IsLoaded() && sources->IsLoaded());
        manager = std::make_unique<stkPropagationsManager>(&threads, parameters, dem, sources, nullptr);
        EXPECT_TRUE(manager->CreateOutputFiles(stkPropagationsManager::GetBasePath(parameters)));
        return *manager;
    }
    // Finished propagations of tile (0, 0), each with one stored cell at (5, 5).
    std::vector<stkPropagation*> Finished(int count) {
        stkTileDem* tile = nullptr;
        stkTileReachAngles* angles = nullptr;
        stkTilesManager& tiles = manager->GetTilesManager();
        const std::pair<double, double> origin = tiles.GetTileOrigin(0, 0);
        EXPECT_TRUE(tiles.GetDemTile(0, 0, origin.first, origin.second, tiles.GetTileNbCols(0),
                                     tiles.GetTileNbRows(0), tile, angles));
        std::vector<stkPropagation*> batch;
        for (int k = 0; k < count; ++k) {
            stkPropagation* propagation = new stkPropagation(manager.get());
            propagation->AddTile(0, 0, tile, nullptr);
            stkCellFlow* cell = new stkCellFlow(propagation, nullptr);
            cell->SetPosition(0, 5, 5);
            propagation->StoreCell(cell);
            batch.push_back(propagation);
        }
        return batch;
    }
    wxString FinalPath(const char* suffix) const { return stkPropagationsManager::GetBasePath(parameters) + suffix; }

    TempDir dir;
    stkParameters parameters;
    stkThreadsManager threads;
    std::unique_ptr<stkPropagationsManager> manager;
};

}  // namespace

// A worker hands its batch back and goes on: the aggregation thread takes the finished list and
// adds it to the outputs on its own, long before the run's end, however few propagations it holds.
TEST(PropagationsManager, FinishedPropagationsAreAddedWithoutWaitingForAnExport) {
    LogCapture log;
    FileRun run;
    stkPropagationsManager& manager = run.Start();
    std::vector<stkPropagation*> batch = run.Finished(10000);
    manager.AddFinishedPropagations(batch);
    EXPECT_TRUE(batch.empty());
    batch = run.Finished(1);
    manager.AddFinishedPropagations(batch);
    EXPECT_TRUE(WaitUntil([&]() { return manager.GetFinishedNb() == 0; }));
    batch = run.Finished(3);
    manager.AddFinishedPropagations(batch);
    EXPECT_TRUE(WaitUntil([&]() { return manager.GetFinishedNb() == 0; }));

    EXPECT_TRUE(manager.FinalizeOutputs());
    const RasterMatrix counts = stktest::ReadRaster(run.FinalPath("_nb_propagations.tif").ToStdString());
    ASSERT_EQ(counts.rows(), 20);
    EXPECT_EQ(counts(5, 5), 10004.0);
    EXPECT_EQ(counts.sum(), 10004.0);
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

// The final export of a run finds the list empty when workers exported every propagation: that is
// no reason to warn. Only a run that exported nothing at all warns.
TEST(PropagationsManager, NoResultToExportIsWarnedOnlyWhenTheRunExportedNothing) {
    FileRun exported;
    stkPropagationsManager& manager = exported.Start();
    std::vector<stkPropagation*> batch = exported.Finished(10001);
    manager.AddFinishedPropagations(batch);
    ASSERT_TRUE(WaitUntil([&]() { return manager.GetFinishedNb() == 0; }));
    LogCapture log;
    manager.ExportResults();
    EXPECT_FALSE(log.Contains("No result to export.")) << log.Dump();

    FileRun nothing;
    nothing.Start().ExportResults();
    EXPECT_TRUE(log.Has(wxLOG_Warning, "No result to export.")) << log.Dump();
}

// A DEM of 4 columns has no tile: nothing is visited, the final export warns and the final files
// are still written.
TEST(PropagationsManager, DemWithoutTilesStillWritesTheFinalFiles) {
    LogCapture log;
    FileRun run(4, 10);
    OutputParameters& outputs = run.parameters.outputParameters;
    outputs.Select(SusceptibilityMax);
    outputs.Select(SusceptibilitySum);
    outputs.Select(ExtentMax);
    outputs.Select(ExtentSum);
    outputs.Select(Velocity);
    outputs.Select(Energy);
    stkPropagationsManager& manager = run.Start();
    ProgressTranscript transcript;
    manager.SetProgress(&transcript);
    ASSERT_TRUE(manager.Init());
    EXPECT_TRUE(manager.TriggerSources());
    // No tile: only the final copies, with their progress.
    EXPECT_EQ(transcript.text, "final export\n");
    EXPECT_GT(transcript.fileProgressCalls, 0);
    EXPECT_EQ(transcript.lastFileProgress, 1.0);
    EXPECT_TRUE(log.Has(wxLOG_Warning, "No result to export.")) << log.Dump();
    for (const char* suffix : {"_susceptibility_max", "_susceptibility_sum", "_extent_tot", "_nb_propagations",
                               "_velocity", "_energy"}) {
        SCOPED_TRACE(suffix);
        EXPECT_TRUE(wxFileName::FileExists(run.FinalPath(suffix) + ".tif"));
        EXPECT_FALSE(wxFileName::FileExists(run.FinalPath(suffix) + "-tmp.tif"));
    }
}

// A cancel raised after the last wait of an earlier run was never acted on by the threads
// manager; it must not cancel the next run. A cancel of the run itself, even before its loop,
// still does.
TEST(PropagationsManager, CancelLeftByAnEarlierRunDoesNotCancelTheNextRun) {
    struct Case {
        const char* name;
        bool ownCancel;
    };
    for (const Case& c : {Case{"cancel left in the threads manager", false}, Case{"cancel of this run", true}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FileRun run;
        stkPropagationsManager& manager = run.Start();
        if (c.ownCancel) {
            manager.Cancel();
        } else {
            run.threads.Cancel();
        }
        EXPECT_TRUE(manager.TriggerSources());
        EXPECT_EQ(manager.WasCancelled(), c.ownCancel);
        EXPECT_EQ(wxFileName::FileExists(run.FinalPath("_nb_propagations.tif")), !c.ownCancel);
        EXPECT_FALSE(run.threads.IsCancelRaised());
    }
}
