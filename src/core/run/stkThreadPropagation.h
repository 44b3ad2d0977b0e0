#ifndef STK_THREAD_PROPAGATION_H
#define STK_THREAD_PROPAGATION_H

#include <atomic>
#include <mutex>
#include <vector>

class stkPropagation;
class stkPropagationsManager;

// A worker: propagates each propagation of its batch, then hands the whole batch to the
// propagations manager. Owned by its slot of the threads manager, whose threads compute it.
//
// A batch is handed back only when every propagation of it ran to its end. A worker asked to end
// gives its batch up first (under its batch lock) and deletes it: a propagation stopped early
// by a cancel must never reach the outputs, and a canceller never touches a propagation that has
// already been handed back.
class stkThreadPropagation {
  public:
    // Takes over the propagations of the batch.
    stkThreadPropagation(stkPropagationsManager* manager, const std::vector<stkPropagation*>& batch);
    // Deletes the propagations it still holds (never handed back).
    ~stkThreadPropagation();

    stkThreadPropagation(const stkThreadPropagation&) = delete;
    stkThreadPropagation& operator=(const stkThreadPropagation&) = delete;

    // Computes the batch on the calling thread and hands it back when complete; deletes what it
    // did not hand back. Nothing escapes it: a failure is logged and fails the run.
    void Entry();

    // Raises the stop flag of every propagation still in the batch and asks the thread to end
    // before its next propagation. Any thread.
    void Cancel();

    // Number of propagations the worker still holds.
    size_t GetBatchSize();

  private:
    // Propagates the batch and hands it back when complete; finished holds the batch while it
    // is being handed back.
    void Compute(std::vector<stkPropagation*>& finished);
    // An exception ended the batch: deletes what was being handed back and fails the run.
    void Fail(std::vector<stkPropagation*>& finished);
    // Deletes the propagations of the batch. Batch lock not held.
    void DropBatch();

    stkPropagationsManager* m_manager;      // borrowed: outlives every worker of its run
    std::mutex m_batchLock;                 // guards m_batch against a canceller
    std::vector<stkPropagation*> m_batch;   // owned until handed back
    std::atomic<bool> m_endRequested;
};

#endif
