// Pausing a run: the gate that holds the run thread at its safe points, the run loop held there
// (no tile started, no batch handed out, the progress standing) and let go by a resume, a cancel
// or the end of the run.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "DriverTestSupport.h"
#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "params/stkParameters.h"
#include "run/stkPauseGate.h"
#include "run/stkPropagationsManager.h"
#include "run/stkRunAdmission.h"
#include "run/stkRunExecutor.h"
#include "run/stkThreadsManager.h"

using stktest::LogCapture;
using stktest::MemoryDem;
using stktest::TempDir;
using stktest::WaitUntil;
using stktest::WatchedManager;

namespace {

using std::chrono::milliseconds;

// Runs a call on its own thread; the test lets the gate go before it joins, so that a failed
// expectation never leaves the thread held.
struct Background {
    explicit Background(std::function<void()> call, std::function<void()> release)
        : m_release(std::move(release)), m_thread([this, call]() {
              call();
              m_done = true;
          }) {}
    ~Background() { Join(); }
    bool Done() const { return m_done.load(); }
    void Join() {
        if (!m_thread.joinable()) return;
        m_release();
        m_thread.join();
    }

  private:
    std::function<void()> m_release;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// What the run loop tells, written on the run thread and read by the test once the run is held
// (the gate's lock orders the two) or ended. A hook may act when a tile starts.
class TileLog : public stkRunProgress {
  public:
    void TileStarted(int index, int tilesNb) override {
        std::function<void(int)> hook;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_started.push_back(index);
            hook = onTile;
        }
        if (hook) hook(index);
    }
    std::vector<int> Started() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_started;
    }
    std::function<void(int)> onTile;

  private:
    std::mutex m_lock;
    std::vector<int> m_started;
};

typedef stktest::MemoryDataset<stkDatasetSources> MemorySources;

// Three tiles in a column over a flat in-memory DEM, each a row of tiles of its own (the run loop
// goes through them one after the other), with twelve source cells in each tile (two batches per
// tile: ten and two).
struct ThreeTileRun {
    ThreeTileRun()
        : parameters(stktest::D8Run(dir.Path(), "paused")),
          dem(new MemoryDem(1.0, 20, kRows, 0.0, kRows, true)),
          sources(new MemorySources(1.0, 20, kRows, 0.0, kRows, true, static_cast<stkDatasetRaster*>(nullptr),
                                    wxString())) {
        EXPECT_TRUE(wxFileName::Mkdir(parameters.GetRunOutputDir(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        for (int tile = 0; tile < 3; ++tile) {
            for (int k = 0; k < 12; ++k) {
                sources->GetDataInterface()->CombineDataMax(RasterMatrix::Constant(1, 1, 1.0),
                                                            4 + k % 6, tile * 1020 + 4 + k / 6);
            }
        }
        threads.SetMaxThreadsNb(2);
        manager = std::make_unique<WatchedManager>(&threads, parameters, dem, sources, nullptr);
        manager->SetProgress(&progress);
        manager->SetPauseGate(&gate);
        manager->onBatch = [this](std::vector<stkPropagation*>& batch) {
            std::lock_guard<std::mutex> guard(batchLock);
            for (stkPropagation* propagation : batch) batchTiles.push_back(propagation->GetTileY(0));
        };
    }
    std::vector<int> BatchTiles() {
        std::lock_guard<std::mutex> guard(batchLock);
        return batchTiles;
    }
    // The run holds itself as tile `index` starts, as a pause that comes then would.
    void PauseAtTile(int index) {
        progress.onTile = [this, index](int started) {
            if (started == index) gate.Pause();
        };
    }
    // Runs the loop on a thread of its own; its result goes to `result`.
    std::unique_ptr<Background> StartLoop() {
        return std::make_unique<Background>([this]() { result = manager->TriggerSources(); },
                                            [this]() { gate.Release(); });
    }
    bool Held() const { return gate.IsHolding(); }

    static const int kRows = 2 * 1020 + 30;
    TempDir dir;
    stkParameters parameters;
    stkThreadsManager threads;
    stkDatasetDem* dem;       // owned by the manager
    MemorySources* sources;   // owned by the manager
    stkPauseGate gate;
    TileLog progress;
    std::unique_ptr<WatchedManager> manager;
    std::mutex batchLock;
    std::vector<int> batchTiles;  // the tile row of every propagation handed back
    std::atomic<bool> result{false};
};

// A D8 run down a slope of 20 by 20 cells with one source cell, written into the folder.
stkParameters SlopeRun(const TempDir& dir, const wxString& name) {
    RasterMatrix heights(20, 20);
    for (int row = 0; row < 20; ++row) heights.row(row).setConstant(200.0 - row);
    RasterMatrix sourceCells = RasterMatrix::Zero(20, 20);
    sourceCells(3, 10) = 1.0;
    EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("dem.tif"), heights));
    EXPECT_TRUE(stktest::WriteGeoTiff(dir.File("sources.tif"), sourceCells));
    stkParameters p = stktest::D8Run(dir.File("out"), name);
    p.demPath = dir.File("dem.tif");
    p.sourcesPath = dir.File("sources.tif");
    p.outputParameters.susceptibilityMax = true;
    return p;
}

}  // namespace

TEST(PauseGate, PauseResumeAndReleaseForGood) {
    stkPauseGate gate;
    EXPECT_FALSE(gate.IsPaused());
    gate.WaitWhilePaused();  // not paused: returns at once
    gate.Pause();
    EXPECT_TRUE(gate.IsPaused());
    gate.Resume();
    EXPECT_FALSE(gate.IsPaused());
    gate.Pause();
    gate.Release();
    EXPECT_FALSE(gate.IsPaused());
    // Once released, nothing holds the run again.
    gate.Pause();
    EXPECT_FALSE(gate.IsPaused());
    gate.WaitWhilePaused();
    gate.Resume();
    EXPECT_FALSE(gate.IsPaused());
}

TEST(PauseGate, HeldThreadWaitsUntilResumed) {
    stkPauseGate gate;
    gate.Pause();
    Background held([&gate]() { gate.WaitWhilePaused(); }, [&gate]() { gate.Release(); });
    ASSERT_TRUE(WaitUntil([&gate]() { return gate.IsHolding(); }));
    // Not a limit: time for a wrong release to show; a slow machine may hide a fault, never fail.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(held.Done());
    gate.Resume();
    EXPECT_TRUE(WaitUntil([&held]() { return held.Done(); }));
    EXPECT_FALSE(gate.IsHolding());
}

// Paused before it starts, the run visits no tile until it is resumed; then it completes.
TEST(PausedRun, PausedBeforeItsFirstTileStartsNoTileUntilResumed) {
    LogCapture log;
    ThreeTileRun run;
    ASSERT_TRUE(run.manager->Init());
    run.gate.Pause();
    std::unique_ptr<Background> loop = run.StartLoop();
    ASSERT_TRUE(WaitUntil([&run]() { return run.Held(); }));
    // Not a limit: time for a wrong tile to start; a slow machine may hide a fault, never fail.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(run.progress.Started().empty());
    EXPECT_EQ(run.threads.GetRunningNb(), 0);

    run.gate.Resume();
    loop->Join();
    EXPECT_TRUE(run.result.load()) << log.Dump();
    EXPECT_FALSE(run.manager->WasCancelled());
    EXPECT_EQ(run.progress.Started(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(run.BatchTiles().size(), 36u);
}

// Paused as its second tile starts, the run hands out none of that tile's batches and starts no
// further tile, while the workers of the first tile finish theirs; resumed, it completes.
TEST(PausedRun, PausedMidRunHandsOutNoFurtherBatch) {
    LogCapture log;
    ThreeTileRun run;
    ASSERT_TRUE(run.manager->Init());
    run.PauseAtTile(1);
    std::unique_ptr<Background> loop = run.StartLoop();
    ASSERT_TRUE(WaitUntil([&run]() { return run.Held(); }));
    // The first tile's workers finish and hand their propagations back meanwhile.
    ASSERT_TRUE(WaitUntil([&]() { return run.BatchTiles().size() == 12u && run.threads.GetRunningNb() == 0; }));
    // Not a limit: time for a wrong batch to go out; a slow machine may hide a fault, never fail.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(run.progress.Started(), (std::vector<int>{0, 1}));
    EXPECT_EQ(run.BatchTiles(), std::vector<int>(12, 0));
    EXPECT_TRUE(run.gate.IsHolding());

    run.gate.Resume();
    loop->Join();
    EXPECT_TRUE(run.result.load()) << log.Dump();
    EXPECT_EQ(run.progress.Started(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(run.BatchTiles().size(), 36u);
}

// A run held at the gate sees a cancel as soon as the gate lets it go: nothing more is handed
// out and no final file is made.
TEST(PausedRun, CancelLetsAHeldRunGoAndEndsIt) {
    LogCapture log;
    ThreeTileRun run;
    ASSERT_TRUE(run.manager->Init());
    run.PauseAtTile(1);
    std::unique_ptr<Background> loop = run.StartLoop();
    ASSERT_TRUE(WaitUntil([&run]() { return run.Held(); }));
    run.manager->Cancel();
    run.gate.Release();
    loop->Join();
    EXPECT_TRUE(run.result.load()) << log.Dump();
    EXPECT_TRUE(run.manager->WasCancelled());
    EXPECT_EQ(run.progress.Started(), (std::vector<int>{0, 1}));
    EXPECT_EQ(run.threads.GetRunningNb(), 0);
}

// The executor of a run: a pause asked for before it starts holds it at its first tile; its cancel
// lets it go and the run ends cancelled, with no final file.
TEST(PausedRun, ExecutorPausedBeforeItStartsEndsCancelledWhenCancelled) {
    LogCapture log;
    TempDir dir;
    const stkParameters p = SlopeRun(dir, "held");
    ASSERT_TRUE(AdmitRun(p)) << log.Dump();

    stkRunExecutor executor(p, GetThreadsManager());
    executor.Pause();
    std::atomic<int> result(-1);
    Background run([&]() { result = executor.Execute(); }, [&]() { executor.Cancel(); });
    ASSERT_TRUE(WaitUntil([&]() { return executor.IsHeld(); }));
    EXPECT_TRUE(executor.IsPaused());
    executor.Cancel();
    run.Join();
    EXPECT_EQ(result.load(), stkRunExecutor::Cancelled) << log.Dump();
    EXPECT_FALSE(executor.IsPaused());
    EXPECT_FALSE(wxFileName::FileExists(p.GetOutputBasePath() + "_susceptibility_max.tif"));
}

// A paused run whose step fails before it reaches the gate (its DEM cannot be read) ends failed:
// the failure lets it go for good, and no later pause holds anything.
TEST(PausedRun, ExecutorPausedBeforeAFailedStepEndsFailed) {
    LogCapture log;
    TempDir dir;
    const stkParameters p = SlopeRun(dir, "spoilt");
    ASSERT_TRUE(AdmitRun(p)) << log.Dump();
    // Accepted when checked; garbage by the time the run reads it.
    ASSERT_TRUE(stktest::WriteFileBytes(dir.File("dem.tif"), "not a raster"));

    stkRunExecutor executor(p, GetThreadsManager());
    executor.Pause();
    std::atomic<int> result(-1);
    Background run([&]() { result = executor.Execute(); }, [&]() { executor.Cancel(); });
    ASSERT_TRUE(WaitUntil([&]() { return result.load() != -1; }));
    run.Join();
    EXPECT_EQ(result.load(), stkRunExecutor::Failed) << log.Dump();
    EXPECT_FALSE(executor.IsPaused());
    EXPECT_FALSE(executor.IsHeld());
    executor.Pause();
    EXPECT_FALSE(executor.IsPaused());
    EXPECT_TRUE(log.Has(wxLOG_Message, "Calculation failed: no final file was written.")) << log.Dump();
}
