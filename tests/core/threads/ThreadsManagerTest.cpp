// The pool of worker slots and the worker threads, with workers whose propagations wait at a gate
// that the test opens: a worker runs exactly as long as the test wants.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "engine/stkListCells.h"
#include "run/stkThreadPropagation.h"
#include "run/stkThreadsManager.h"

using stktest::Constant;
using stktest::LogCapture;
using stktest::MemoryDem;
using stktest::StubFriction;
using stktest::StubPersistence;
using stktest::StubSpreading;
using stktest::WaitUntil;
using stktest::WatchedManager;

namespace {

using std::chrono::milliseconds;

// The threads of this process now, as the system counts them; -1 where it does not tell.
int ProcessThreadsNb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

// A joined thread wakes its joiner before the kernel takes it off the process's list, so the count
// can stay one above for a moment after the join: wait for it to come down to `expected`.
bool ThreadsLeaveTheProcess(int expected) {
    if (WaitUntil([&]() { return ProcessThreadsNb() == expected; })) return true;
    ADD_FAILURE() << "the process still has " << ProcessThreadsNb() << " threads, not " << expected;
    return false;
}

// A threads manager whose system refuses threads once it has given `allowed` of them.
class RefusingThreadsManager : public stkThreadsManager {
  public:
    explicit RefusingThreadsManager(int allowed) : m_allowed(allowed) {}

  protected:
    std::thread StartThread(std::function<void()> body) override {
        if (m_allowed-- <= 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return stkThreadsManager::StartThread(std::move(body));
    }

  private:
    int m_allowed;  // run thread
};

// Workers over one flat in-memory tile. Each propagation has two queued cells; the first waits at
// the propagation's gate until the test opens it or the propagation is stopped. A stopped
// propagation therefore keeps its second cell queued, as a real one stopped half-way does.
class GatedWorkers : public testing::Test {
  protected:
    struct Gate {
        std::atomic<bool> open{false};
        std::atomic<bool> entered{false};
        std::thread::id computedOn;        // written by the worker before it sets entered
        std::function<void()> onLastCell;  // runs on the worker while the last cell is computed
    };

    // A call made on another thread, joined before the test ends (opening every gate first, so
    // that an early failure never leaves it blocked).
    struct Background {
        std::thread thread;
        std::atomic<bool> done{false};
        std::atomic<bool> result{false};
        std::function<void()> release;
        ~Background() {
            if (!thread.joinable()) return;
            release();
            thread.join();
        }
    };

    GatedWorkers()
        : dem(10.0, 20, 20, 0.0, 200.0),
          tile(&dem),
          spreading([](stkCellFlow*, double) { return Constant(0.0); }) {
        tile.SetData(RasterMatrix::Zero(20, 20));
        spreading.SetFriction(new StubFriction([this](stkCellFlow* cell) { return AtGate(cell); }));
        spreading.SetPersistence(new StubPersistence([](stkCellFlow*) { return Constant(1.0); }));
        // Every gate exists before any worker runs: workers only read the list.
        for (int id = 0; id <= 40; ++id) gates.push_back(std::make_unique<Gate>());
        manager = MakeManager();
    }

    ~GatedWorkers() override {
        OpenAll();
        threads.Wait();
    }

    std::unique_ptr<WatchedManager> MakeManager() {
        return std::make_unique<WatchedManager>(&threads, stkParameters(), new MemoryDem(10.0, 20, 20), nullptr,
                                                nullptr);
    }

    Neighbourhood AtGate(stkCellFlow* cell) {
        stkPropagation* propagation = cell->GetPropagation();
        Gate& gate = *gates.at(propagation->GetId());
        gate.computedOn = std::this_thread::get_id();
        gate.entered = true;
        while (!gate.open && !propagation->IsStopped()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!propagation->GetQueue()->HasCells() && gate.onLastCell) gate.onLastCell();
        // No energy: the cell stops where it is.
        return Constant(0.0);
    }

    std::vector<stkPropagation*> Batch(const std::vector<long>& ids) {
        std::vector<stkPropagation*> batch;
        for (long id : ids) {
            stkPropagation* propagation = new stkPropagation(manager.get());
            propagation->SetId(id);
            propagation->AddTile(0, 0, &tile, nullptr);
            for (int k : {5, 6}) {
                stkCellFlow* cell = new stkCellFlow(propagation, &spreading);
                cell->SetPosition(0, k, k);
                propagation->GetQueue()->Push(cell);
            }
            batch.push_back(propagation);
        }
        return batch;
    }

    stkThreadPropagation* Worker(const std::vector<long>& ids, stkPropagationsManager* owner = nullptr) {
        return new stkThreadPropagation(owner ? owner : manager.get(), Batch(ids));
    }

    void Open(long id) { gates.at(id)->open = true; }
    void OpenAll() {
        for (auto& gate : gates) gate->open = true;
    }
    bool AllEntered(const std::vector<long>& ids) {
        for (long id : ids) {
            if (!gates.at(id)->entered) return false;
        }
        return true;
    }

    std::unique_ptr<Background> InBackground(std::function<bool()> call) {
        std::unique_ptr<Background> background = std::make_unique<Background>();
        Background* raw = background.get();
        raw->release = [this]() { OpenAll(); };
        raw->thread = std::thread([raw, call]() {
            raw->result = call();
            raw->done = true;
        });
        return background;
    }

    // Four workers, one propagation each (ids 1 to 4), all computing.
    void FillFourSlots() {
        for (long id = 1; id <= 4; ++id) ASSERT_TRUE(threads.AddThread(Worker({id})));
        ASSERT_TRUE(WaitUntil([&]() { return AllEntered({1, 2, 3, 4}); }));
    }

    MemoryDem dem;
    stkTileDem tile;
    StubSpreading spreading;
    std::vector<std::unique_ptr<Gate>> gates;
    stkThreadsManager threads;
    std::unique_ptr<WatchedManager> manager;
};

}  // namespace

TEST_F(GatedWorkers, FifthWorkerWaitsForAFreedSlotAndWorkersTakeTheLowestFreeSlot) {
    FillFourSlots();
    EXPECT_EQ(threads.GetRunningNb(), 4);
    EXPECT_EQ(threads.GetFreeSlot(), -1);

    stkThreadPropagation* fifth = Worker({5});
    std::unique_ptr<Background> adding = InBackground([&]() { return threads.AddThread(fifth); });
    // Not a limit: time for a wrong return to show; a slow machine may hide a fault, never fail.
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_FALSE(adding->done);
    Open(3);  // the worker of slot 2 ends
    EXPECT_TRUE(WaitUntil([&]() { return adding->done.load(); }));
    EXPECT_TRUE(adding->result);
    EXPECT_EQ(threads.GetRunningNb(), 4);
    EXPECT_EQ(threads.GetFreeSlot(), -1);
    EXPECT_EQ(manager->GetFinishedNb(), 1u);

    // Slots 1 and 3 free up: the next worker takes slot 1.
    Open(2);
    Open(4);
    ASSERT_TRUE(WaitUntil([&]() { return threads.GetRunningNb() == 2; }));
    EXPECT_TRUE(threads.AddThread(Worker({6})));
    EXPECT_EQ(threads.GetFreeSlot(), 3);
}

TEST_F(GatedWorkers, SlotCountChangesWhileEveryWorkerIsBusy) {
    FillFourSlots();
    struct Case {
        int n;
        int maximum;
        int freeSlot;
    };
    // 2147483647 slots ran out of memory (an uncaught std::bad_alloc ended the program).
    const Case cases[] = {{0, 4, -1}, {-3, 4, -1}, {2147483647, 4, -1}, {1025, 4, -1}, {8, 8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        LogCapture log;
        threads.SetMaxThreadsNb(c.n);
        EXPECT_EQ(log.Contains("The number of threads cannot be above 1024"), c.n > 1024) << log.Dump();
        EXPECT_EQ(threads.GetMaxThreadsNb(), c.maximum);
        EXPECT_EQ(threads.GetFreeSlot(), c.freeSlot);
    }
    // Grown while busy: the next worker starts at once.
    stkThreadPropagation* fifth = Worker({5});
    std::unique_ptr<Background> adding = InBackground([&]() { return threads.AddThread(fifth); });
    EXPECT_TRUE(WaitUntil([&]() { return adding->done.load(); }));
    EXPECT_EQ(threads.GetRunningNb(), 5);
}

TEST_F(GatedWorkers, ShrinkingWhileBusyKeepsTrackOfEveryWorker) {
    LogCapture log;
    FillFourSlots();
    threads.SetMaxThreadsNb(2);
    EXPECT_EQ(threads.GetMaxThreadsNb(), 2);
    EXPECT_EQ(threads.GetRunningNb(), 4);
    EXPECT_EQ(threads.GetFreeSlot(), -1);

    std::unique_ptr<Background> waiting = InBackground([&]() { return threads.Wait(); });
    // Not limits: time for a wrong return to show; a slow machine may hide a fault, never fail.
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_FALSE(waiting->done);
    Open(4);  // the worker of slot 3, beyond the new size
    EXPECT_TRUE(WaitUntil([&]() { return threads.GetRunningNb() == 3; }));
    std::this_thread::sleep_for(milliseconds(10));
    EXPECT_FALSE(waiting->done);
    Open(1);
    Open(2);
    Open(3);
    EXPECT_TRUE(WaitUntil([&]() { return waiting->done.load(); }));
    EXPECT_TRUE(waiting->result);
    EXPECT_EQ(manager->GetFinishedNb(), 4u);
    // Every worker found its slot when it ended.
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();

    // Two slots are left.
    EXPECT_TRUE(threads.AddThread(Worker({5})));
    EXPECT_TRUE(threads.AddThread(Worker({6})));
    EXPECT_EQ(threads.GetFreeSlot(), -1);
}

TEST_F(GatedWorkers, WaitWithNoBusySlotReturnsAtOnce) {
    LogCapture log;
    // No worker to wait for: the wait ends without one ending.
    std::unique_ptr<Background> waiting = InBackground([&]() { return threads.Wait(); });
    ASSERT_TRUE(WaitUntil([&]() { return waiting->done.load(); }));
    EXPECT_TRUE(waiting->result);
    EXPECT_TRUE(log.Has(wxLOG_Info, "All threads have done.")) << log.Dump();
}

TEST_F(GatedWorkers, CancelWhileWaitingForASlotEndsTheRunningWorkersFirst) {
    FillFourSlots();
    std::vector<stkPropagation*> batch = Batch({5});
    stkThreadPropagation* fifth = new stkThreadPropagation(manager.get(), batch);
    std::unique_ptr<Background> adding = InBackground([&]() { return threads.AddThread(fifth); });
    // Most often the cancel finds the thread waiting for a slot; else it comes before: both end so.
    std::this_thread::sleep_for(milliseconds(20));
    threads.Cancel();
    ASSERT_TRUE(WaitUntil([&]() { return adding->done.load(); }));
    EXPECT_TRUE(adding->result);

    // The four cancelled workers had ended, handing nothing back, when the new one took slot 0.
    EXPECT_EQ(threads.GetRunningNb(), 1);
    EXPECT_EQ(threads.GetFreeSlot(), 1);
    EXPECT_FALSE(threads.IsCancelRaised());
    EXPECT_EQ(manager->GetFinishedNb(), 0u);
    EXPECT_FALSE(batch[0]->IsStopped());

    Open(5);
    EXPECT_TRUE(threads.Wait());
    EXPECT_EQ(manager->GetFinishedNb(), 1u);
}

TEST_F(GatedWorkers, CancelDuringWaitEndsTheWorkers) {
    for (long id = 1; id <= 2; ++id) ASSERT_TRUE(threads.AddThread(Worker({id})));
    ASSERT_TRUE(WaitUntil([&]() { return AllEntered({1, 2}); }));
    std::unique_ptr<Background> waiting = InBackground([&]() { return threads.Wait(); });
    // Most often the cancel finds Wait waiting; else it comes before: both end so.
    std::this_thread::sleep_for(milliseconds(20));
    threads.Cancel();
    ASSERT_TRUE(WaitUntil([&]() { return waiting->done.load(); }));
    EXPECT_FALSE(waiting->result);  // a cancel was acted on
    EXPECT_EQ(threads.GetRunningNb(), 0);
    EXPECT_EQ(manager->GetFinishedNb(), 0u);
    EXPECT_FALSE(threads.IsCancelRaised());
}

TEST_F(GatedWorkers, MarkFinishedWithAnUnknownIdChangesNoSlot) {
    ASSERT_TRUE(threads.AddThread(Worker({1})));
    LogCapture log;
    threads.MarkFinished(12345);
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"Thread 12345 couldn't be removed."});
    EXPECT_EQ(threads.GetRunningNb(), 1);
    EXPECT_EQ(threads.GetFreeSlot(), 1);
    Open(1);
    EXPECT_TRUE(threads.Wait());
    EXPECT_EQ(manager->GetFinishedNb(), 1u);
}

// A worker is asked to end (as a cancel does) on its own thread, while it computes the last cell
// of one of its two propagations.
TEST_F(GatedWorkers, OnlyABatchPropagatedToItsEndIsHandedBack) {
    struct Case {
        const char* name;
        long first, second;
        bool askDuringSecond;
        size_t handedBack;
    };
    const Case cases[] = {
        {"asked while the last cell of the batch is computed", 1, 2, true, 2},
        {"asked before the last propagation", 3, 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = manager->GetFinishedNb();
        stkThreadPropagation* worker = Worker({c.first, c.second});
        gates.at(c.askDuringSecond ? c.second : c.first)->onLastCell = [worker]() { worker->Cancel(); };
        Open(c.first);
        Open(c.second);
        ASSERT_TRUE(threads.AddThread(worker));
        EXPECT_TRUE(threads.Wait());
        EXPECT_EQ(manager->GetFinishedNb() - before, c.handedBack);
    }
}

TEST_F(GatedWorkers, CancellingAWorkerNeverTouchesThePropagationsItHandedBack) {
    std::vector<stkPropagation*> batch = Batch({1, 2});
    stkThreadPropagation* worker = new stkThreadPropagation(manager.get(), batch);
    Open(1);
    Open(2);
    ASSERT_TRUE(threads.AddThread(worker));
    ASSERT_TRUE(WaitUntil([&]() { return manager->GetFinishedNb() == 2; }));
    // The worker stays in its slot until the threads manager next looks at the slots.
    worker->Cancel();
    for (stkPropagation* propagation : batch) EXPECT_FALSE(propagation->IsStopped());
    EXPECT_TRUE(threads.Wait());
}

// An exception leaving a worker (here from the hand-back, as from an export that runs out of
// memory) is logged like on the run thread, the batch is deleted and the run is marked failed.
TEST_F(GatedWorkers, ExceptionInAWorkerFailsTheRun) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"allocation failure", []() { throw std::bad_alloc(); }, {"Bad allocation caught: std::bad_alloc"}},
        {"other exception", []() { throw std::runtime_error("disk on fire"); }, {"disk on fire", "Exception caught."}},
        // Would have ended the program on a thread of its own.
        {"exception of no standard type", []() { throw 42; }, {"Exception caught."}},
    };
    long id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::unique_ptr<WatchedManager> failing = MakeManager();
        failing->onBatch = [&c](std::vector<stkPropagation*>&) { c.raise(); };
        Open(id);
        Open(id + 1);
        ASSERT_TRUE(threads.AddThread(Worker({id, id + 1}, failing.get())));
        EXPECT_TRUE(threads.Wait());
        EXPECT_TRUE(failing->HasWorkerFailed());
        EXPECT_EQ(failing->GetFinishedNb(), 0u);
        EXPECT_EQ(log.Texts(wxLOG_Error), c.errors);
        id += 2;
    }
}

// A new thread per batch cost milliseconds of hand-off each; the threads now serve batch after
// batch. Twelve batches through four slots, one after the other and four at a time, are computed
// on no more than four threads.
TEST_F(GatedWorkers, BatchesShareTheThreadsOfTheRun) {
    OpenAll();
    for (long id = 1; id <= 12; ++id) {
        ASSERT_TRUE(threads.AddThread(Worker({id})));
        EXPECT_LE(threads.GetPoolThreadsNb(), 4);
        if (id == 4) {
            ASSERT_TRUE(WaitUntil([&]() { return manager->GetFinishedNb() == 4; }));
        }
    }
    EXPECT_TRUE(threads.Wait());
    EXPECT_EQ(manager->GetFinishedNb(), 12u);
    std::set<std::thread::id> computedOn;
    for (long id = 1; id <= 12; ++id) computedOn.insert(gates.at(id)->computedOn);
    EXPECT_LE(computedOn.size(), 4u);
    EXPECT_EQ(computedOn.count(std::this_thread::get_id()), 0u);
}

// However a run ends (its last Wait, a cancel of the running workers, the manager's deletion at
// clean-up), no thread of it is left behind, and the same manager serves a second run after it.
TEST_F(GatedWorkers, NoThreadOutlivesTheRunAndTheManagerServesTheNextRun) {
    struct Case {
        const char* name;
        std::function<void(stkThreadsManager&, const std::vector<long>&)> end;
        size_t handedBack;
    };
    const Case cases[] = {
        {"wait",
         [this](stkThreadsManager& pool, const std::vector<long>& ids) {
             for (long id : ids) Open(id);
             EXPECT_TRUE(pool.Wait());
         },
         4},
        {"cancel", [](stkThreadsManager& pool, const std::vector<long>&) { pool.CancelRunning(); }, 0},
        {"cancel acted on by wait",
         [](stkThreadsManager& pool, const std::vector<long>&) {
             pool.Cancel();
             EXPECT_FALSE(pool.Wait());
         },
         0},
    };
    // A sanitizer's own thread starts with the first thread the process makes.
    std::thread([]() {}).join();
    const int before = ProcessThreadsNb();
    long id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            const size_t finishedBefore = manager->GetFinishedNb();
            std::vector<long> ids;
            for (int k = 0; k < 4; ++k, ++id) {
                ASSERT_TRUE(threads.AddThread(Worker({id})));
                ids.push_back(id);
            }
            ASSERT_TRUE(WaitUntil([&]() { return AllEntered(ids); }));
            EXPECT_EQ(threads.GetPoolThreadsNb(), 4);
            if (before >= 0) {
                EXPECT_EQ(ProcessThreadsNb(), before + 4);
            }
            c.end(threads, ids);
            EXPECT_EQ(threads.GetRunningNb(), 0);
            EXPECT_EQ(threads.GetPoolThreadsNb(), 0);
            if (before >= 0) {
                EXPECT_TRUE(ThreadsLeaveTheProcess(before));
            }
            EXPECT_EQ(manager->GetFinishedNb() - finishedBefore, c.handedBack);
        }
    }

    // A manager deleted while its workers compute (the application's clean-up) joins their threads.
    {
        stkThreadsManager pool;
        for (long k = 0; k < 2; ++k) ASSERT_TRUE(pool.AddThread(Worker({id + k})));
        ASSERT_TRUE(WaitUntil([&]() { return AllEntered({id, id + 1}); }));
        if (before >= 0) {
            EXPECT_EQ(ProcessThreadsNb(), before + 2);
        }
    }
    if (before >= 0) {
        EXPECT_TRUE(ThreadsLeaveTheProcess(before));
    }
}

// The run thread waits for a slot while every worker is busy; a cancel comes. The cancelled
// workers end on their threads, which then serve the new worker: it runs with its stop flags down
// and the pool never holds more threads than slots.
TEST_F(GatedWorkers, CancelWhileEveryWorkerIsBusyLeavesThePoolUsable) {
    FillFourSlots();
    std::vector<stkPropagation*> batch = Batch({5, 6});
    stkThreadPropagation* fifth = new stkThreadPropagation(manager.get(), batch);
    std::unique_ptr<Background> adding = InBackground([&]() { return threads.AddThread(fifth); });
    // Not a limit: time for a wrong return to show; a slow machine may hide a fault, never fail.
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(adding->done);
    threads.Cancel();
    ASSERT_TRUE(WaitUntil([&]() { return adding->done.load(); }));
    EXPECT_TRUE(adding->result);
    EXPECT_LE(threads.GetPoolThreadsNb(), 4);
    ASSERT_TRUE(WaitUntil([&]() { return AllEntered({5}); }));
    for (stkPropagation* propagation : batch) EXPECT_FALSE(propagation->IsStopped());
    Open(5);
    Open(6);
    EXPECT_TRUE(threads.Wait());
    EXPECT_EQ(manager->GetFinishedNb(), 2u);
    EXPECT_EQ(threads.GetPoolThreadsNb(), 0);
}

// The system refuses a thread: the worker that needed it goes with its propagations and its
// slot, the refusal is logged, and the workers already running go on to their end.
TEST_F(GatedWorkers, AThreadThatCannotBeMadeLosesOnlyItsBatch) {
    struct Case {
        int allowed;        // threads the system gives
        size_t handedBack;  // of three batches handed out one after the other while busy
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}};
    long id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed);
        RefusingThreadsManager pool(c.allowed);
        std::unique_ptr<WatchedManager> owner =
            std::make_unique<WatchedManager>(&pool, stkParameters(), new MemoryDem(10.0, 20, 20), nullptr, nullptr);
        LogCapture log;
        for (int k = 0; k < 3; ++k, ++id) {
            const bool started = pool.AddThread(Worker({id}, owner.get()));
            EXPECT_EQ(started, k < c.allowed);
            EXPECT_EQ(pool.GetRunningNb(), std::min(k + 1, c.allowed));
        }
        EXPECT_EQ(log.Texts(wxLOG_Error).size(), 3u - c.allowed) << log.Dump();
        if (c.allowed < 3) {
            EXPECT_TRUE(log.Contains("Can't create the thread!")) << log.Dump();
        }
        EXPECT_EQ(pool.GetFreeSlot(), c.allowed);
        for (long opened = id - 3; opened < id; ++opened) Open(opened);
        EXPECT_TRUE(pool.Wait());
        EXPECT_EQ(owner->GetFinishedNb(), c.handedBack);
    }
}
