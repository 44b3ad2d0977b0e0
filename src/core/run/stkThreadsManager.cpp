#include "run/stkThreadsManager.h"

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

stkThreadsManager::stkThreadsManager() : m_slots(4), m_maxWorkers(4), m_cancel(false) {}

stkThreadsManager::~stkThreadsManager() {
    // Workers still running end after the propagation they are computing, which stops at its
    // next cell; nothing is handed back.
    CancelRunning();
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
    // The thread has passed its last use of the lock (MarkFinished): joining it is immediate.
    for (stkThreadPropagation* worker : finished) {
        worker->Wait();
        delete worker;
    }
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
    // cell: wait for all of them.
    for (;;) {
        ReapFinished();
        std::unique_lock<std::mutex> guard(m_lock);
        if (!HasWorker()) return;
        m_slotsChanged.wait(guard, [this]() { return HasFinishedWorker(); });
    }
}

bool stkThreadsManager::AddThread(stkThreadPropagation* worker, stkPauseGate* pauseGate) {
    worker->SetThreadsManager(this);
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
            m_slots[free].worker = worker;
            m_slots[free].finished = false;
            // Started under the lock: the worker's MarkFinished waits for it, so the slot is never
            // marked finished before it is filled.
            if (worker->Run() != wxTHREAD_NO_ERROR) {
                m_slots[free] = Slot();
                guard.unlock();
                wxLogError(_("Can't create the thread!"));
                delete worker;
                return false;
            }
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
    wxLogVerbose(_("All threads have done."));
    return !cancelled;
}

void stkThreadsManager::MarkFinished(wxThreadIdType threadId) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Slot& slot : m_slots) {
            if (slot.worker && !slot.finished && slot.worker->GetId() == threadId) {
                slot.finished = true;
                m_slotsChanged.notify_all();
                return;
            }
        }
    }
    wxLogError(_("Thread %d couldn't be removed."), static_cast<int>(threadId));
}
