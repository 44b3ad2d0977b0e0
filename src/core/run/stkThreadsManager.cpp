#include "run/stkThreadsManager.h"

#include <exception>
#include <utility>

#include <wx/intl.h>
#include <wx/log.h>

#include "run/stkPauseGate.h"
#include "run/stkThreadPropagation.h"

namespace {

stkThreadsManager* g_threadsManager = nullptr;  // owned; see CreateThreadsManager

// The process-wide threads manager exists before anything else runs.
const bool g_threadsManagerCreated = CreateThreadsManager();

}  // namespace

stkThreadsManager* GetThreadsManager() {
    return g_threadsManager;
}

bool CreateThreadsManager() {
    if (g_threadsManager) return true;
    g_threadsManager = new (std::nothrow) stkThreadsManager();
    return g_threadsManager != nullptr;
}

void DeleteThreadsManager() {
    delete g_threadsManager;
    g_threadsManager = nullptr;
}

stkThreadsManager::stkThreadsManager() : m_slots(4), m_maxWorkers(4), m_cancel(false), m_generation(0) {}

stkThreadsManager::~stkThreadsManager() {
    // Workers still running end after the propagation they are computing, which stops at its
    // next cell; nothing is handed back. The threads end with them.
    CancelRunning();
}

std::thread stkThreadsManager::StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

void stkThreadsManager::Cancel() {
    {
        // Raised under the lock: a waiter tests the flag under it, so the signal cannot fall
        // between its test and its wait.
        std::lock_guard<std::mutex> guard(m_lock);
        m_cancel.store(true);
    }
    m_slotsChanged.notify_all();
}

bool stkThreadsManager::HasWorker() const {
    for (const Slot& slot : m_slots) {
        if (slot.worker) return true;
    }
    return false;
}

bool stkThreadsManager::HasFinishedWorker() const {
    for (const Slot& slot : m_slots) {
        if (slot.worker && slot.finished) return true;
    }
    return false;
}

int stkThreadsManager::FindFreeSlot() const {
    for (int i = 0; i < m_maxWorkers && i < static_cast<int>(m_slots.size()); ++i) {
        if (!m_slots[i].worker) return i;
    }
    return -1;
}

int stkThreadsManager::CountRunning() const {
    int running = 0;
    for (const Slot& slot : m_slots) {
        if (slot.worker && !slot.finished) ++running;
    }
    return running;
}

void stkThreadsManager::TrimSlots() {
    while (static_cast<int>(m_slots.size()) > m_maxWorkers && m_slots.back().worker == nullptr) {
        m_slots.pop_back();
    }
}

void stkThreadsManager::ReapFinished() {
    std::vector<stkThreadPropagation*> finished;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Slot& slot : m_slots) {
            if (slot.worker && slot.finished) {
                finished.push_back(slot.worker);
                slot = Slot();
            }
        }
        TrimSlots();
    }
    // Its thread has passed its last use of it (MarkFinished): nothing else holds it.
    for (stkThreadPropagation* worker : finished) delete worker;
}

int stkThreadsManager::GetFreeSlot() {
    ReapFinished();
    std::lock_guard<std::mutex> guard(m_lock);
    return FindFreeSlot();
}

int stkThreadsManager::GetRunningNb() {
    ReapFinished();
    std::lock_guard<std::mutex> guard(m_lock);
    return CountRunning();
}

int stkThreadsManager::GetMaxThreadsNb() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_maxWorkers;
}

int stkThreadsManager::GetPoolThreadsNb() {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_threads.size());
}

void stkThreadsManager::SetMaxThreadsNb(int n) {
    if (n <= 0) return;
    if (n > kMaxThreadsNb) {
        wxLogError(_("The number of threads cannot be above %d (%d given)."), kMaxThreadsNb, n);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_maxWorkers = n;
        if (static_cast<int>(m_slots.size()) < n) m_slots.resize(n);
        TrimSlots();
    }
    m_slotsChanged.notify_all();
}

void stkThreadsManager::CancelRunning() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Slot& slot : m_slots) {
            if (slot.worker && !slot.finished) slot.worker->Cancel();
        }
    }
    // Each cancelled worker ends after the propagation it is computing, which stops at its next
    // cell (one that no thread has taken yet ends before its first): wait for all of them.
    for (;;) {
        ReapFinished();
        std::unique_lock<std::mutex> guard(m_lock);
        if (!HasWorker()) break;
        m_slotsChanged.wait(guard, [this]() { return HasFinishedWorker(); });
    }
    EndThreads();
}

void stkThreadsManager::EndThreads() {
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A worker handed out meanwhile (by another thread) keeps the pool.
        if (CountRunning() > 0) return;
        ending.swap(m_threads);
        ++m_generation;
    }
    m_workReady.notify_all();
    for (std::thread& thread : ending) {
        // A thread of the pool that ends the manager (clean-up from a hook) cannot wait for itself.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

void stkThreadsManager::Serve(unsigned generation) {
    const wxThreadIdType self = wxThread::GetCurrentId();
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_workReady.wait(guard, [this, generation]() { return m_generation != generation || !m_waiting.empty(); });
        if (m_generation != generation) return;
        Slot& slot = m_slots[m_waiting.front()];
        m_waiting.pop_front();
        slot.threadId = self;
        stkThreadPropagation* worker = slot.worker;
        guard.unlock();
        // Catches whatever its batch throws: nothing leaves it.
        worker->Entry();
        MarkFinished(self);
        guard.lock();
    }
}

bool stkThreadsManager::AddThread(stkThreadPropagation* worker, stkPauseGate* pauseGate) {
    for (;;) {
        if (pauseGate) pauseGate->WaitWhilePaused();
        if (m_cancel.load()) {
            CancelRunning();
            m_cancel.store(false);
        }
        ReapFinished();
        std::unique_lock<std::mutex> guard(m_lock);
        // Finding the free slot and filling it happen under one lock.
        const int free = FindFreeSlot();
        if (free >= 0) {
            m_slots[free] = Slot();
            m_slots[free].worker = worker;
            // One thread per running worker at most: a thread that finished its worker waits for
            // the next one, and a new thread is made only when none is free.
            if (static_cast<int>(m_threads.size()) < CountRunning()) {
                try {
                    const unsigned generation = m_generation;
                    m_threads.push_back(StartThread([this, generation]() { Serve(generation); }));
                } catch (const std::exception& e) {
                    m_slots[free] = Slot();
                    guard.unlock();
                    wxLogError(_("Can't create the thread!"));
                    wxLogVerbose("%s", e.what());
                    delete worker;
                    return false;
                }
            }
            m_waiting.push_back(free);
            guard.unlock();
            m_workReady.notify_all();
            return true;
        }
        // Woken by a worker that ends, a larger number of slots or a cancel.
        m_slotsChanged.wait(
            guard, [this]() { return m_cancel.load() || HasFinishedWorker() || FindFreeSlot() >= 0; });
    }
}

bool stkThreadsManager::Wait() {
    bool cancelled = false;
    for (;;) {
        if (m_cancel.load()) {
            CancelRunning();
            m_cancel.store(false);
            cancelled = true;
        }
        ReapFinished();
        std::unique_lock<std::mutex> guard(m_lock);
        if (!HasWorker()) break;
        m_slotsChanged.wait(guard, [this]() { return m_cancel.load() || HasFinishedWorker(); });
    }
    EndThreads();
    wxLogVerbose(_("All threads have done."));
    return !cancelled;
}

void stkThreadsManager::MarkFinished(wxThreadIdType threadId) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Slot& slot : m_slots) {
            if (threadId != 0 && slot.worker && !slot.finished && slot.threadId == threadId) {
                slot.finished = true;
                m_slotsChanged.notify_all();
                return;
            }
        }
    }
    wxLogError(_("Thread %d couldn't be removed."), static_cast<int>(threadId));
}
