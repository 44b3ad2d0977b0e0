#include "stkThreadPropagation.h"

#include "stkListCells.h"
#include "stkPropagation.h"
#include "stkPropagationsManager.h"
#include "stkThreadsManager.h"

stkThreadPropagation::stkThreadPropagation(stkPropagationsManager* manager, const std::vector<stkPropagation*>& batch)
    : wxThread(wxTHREAD_JOINABLE),
      m_manager(manager),
      m_threadsManager(nullptr),
      m_batch(batch),
      m_endRequested(false) {}

stkThreadPropagation::~stkThreadPropagation() {
    DropBatch();
}

void stkThreadPropagation::Cancel() {
    std::lock_guard<std::mutex> guard(m_batchLock);
    m_endRequested.store(true);
    for (stkPropagation* propagation : m_batch) propagation->Stop();
}

size_t stkThreadPropagation::GetBatchSize() {
    std::lock_guard<std::mutex> guard(m_batchLock);
    return m_batch.size();
}

void stkThreadPropagation::DropBatch() {
    std::vector<stkPropagation*> dropped;
    {
        std::lock_guard<std::mutex> guard(m_batchLock);
        dropped.swap(m_batch);
    }
    for (stkPropagation* propagation : dropped) delete propagation;
}

wxThread::ExitCode stkThreadPropagation::Entry() {
    size_t count = GetBatchSize();
    for (size_t i = 0; i < count; ++i) {
        stkPropagation* propagation = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_batchLock);
            if (m_endRequested.load()) break;
            propagation = m_batch[i];
        }
        propagation->Propagate();
    }

    // A batch is complete when no propagation of it has cells left to move: one stopped early, or
    // never started because the worker was asked to end, makes the whole batch unusable. A batch
    // that ran to its end is handed back even when a cancel came afterwards.
    std::vector<stkPropagation*> finished;
    {
        std::lock_guard<std::mutex> guard(m_batchLock);
        bool complete = true;
        for (stkPropagation* propagation : m_batch) {
            if (propagation->GetQueue()->HasCells()) complete = false;
        }
        // Given up before it is handed back: a canceller never reaches these propagations again.
        if (complete) finished.swap(m_batch);
    }
    if (!finished.empty()) {
        m_manager->AddFinishedPropagations(finished);
    }
    DropBatch();
    return 0;
}

void stkThreadPropagation::OnExit() {
    if (m_threadsManager) m_threadsManager->SetNull(GetId());
}
