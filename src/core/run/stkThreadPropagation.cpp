#include "run/stkThreadPropagation.h"

#include <exception>
#include <new>

#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkListCells.h"
#include "engine/stkPropagation.h"
#include "run/stkPropagationsManager.h"

stkThreadPropagation::stkThreadPropagation(stkPropagationsManager* manager, const std::vector<stkPropagation*>& batch)
    : m_manager(manager),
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

void stkThreadPropagation::Entry() {
    // Nothing may escape: the thread would end the program, or the batch would be lost while the
    // run went on as if it were complete.
    std::vector<stkPropagation*> finished;
    try {
        Compute(finished);
    } catch (const std::bad_alloc& e) {
        wxLogError(_("Bad allocation caught: %s"), e.what());
        Fail(finished);
    } catch (const std::exception& e) {
        wxLogError("%s", e.what());
        wxLogError(_("Exception caught."));
        Fail(finished);
    } catch (...) {
        wxLogError(_("Exception caught."));
        Fail(finished);
    }
    DropBatch();
}

void stkThreadPropagation::Compute(std::vector<stkPropagation*>& finished) {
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
    {
        std::lock_guard<std::mutex> guard(m_batchLock);
        bool complete = true;
        for (stkPropagation* propagation : m_batch) {
            if (propagation->GetQueue()->HasCells()) complete = false;
        }
        // Given up before it is handed back: a canceller never reaches these propagations again.
        if (complete) finished.swap(m_batch);
    }
    // The manager empties the list once it owns the propagations.
    if (!finished.empty()) m_manager->AddFinishedPropagations(finished);
}

void stkThreadPropagation::Fail(std::vector<stkPropagation*>& finished) {
    for (stkPropagation* propagation : finished) delete propagation;
    finished.clear();
    m_manager->SetWorkerFailed();
}
