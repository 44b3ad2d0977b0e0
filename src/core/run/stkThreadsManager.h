#ifndef STK_THREADS_MANAGER_H
#define STK_THREADS_MANAGER_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <wx/event.h>
#include <wx/thread.h>

class stkPauseGate;
class stkThreadPropagation;

// The process-wide pool of worker slots: at most N workers run at once. The run thread hands it
// each new worker (blocking while every slot is busy) and waits for the workers at the end of a
// run; the window thread resizes it and raises its cancel flag.
//
// Workers are joinable threads owned by their slot. A worker marks its slot finished as its last
// act (MarkFinished); whichever manager operation comes next joins and deletes it. So no worker ever
// outlives the run that waits for it, and a worker being cancelled stays valid until the
// canceller has seen it end.
class stkThreadsManager : public wxEvtHandler {
  public:
    stkThreadsManager();
    // Ends every worker still running (each completes the propagation it is computing).
    ~stkThreadsManager() override;

    stkThreadsManager(const stkThreadsManager&) = delete;
    stkThreadsManager& operator=(const stkThreadsManager&) = delete;

    // Starts the worker in the first free slot, waiting for one. Takes ownership of the worker in
    // every case. False when the thread could not be started (the worker and its propagations are
    // deleted). While the run is paused (the gate, when given) no slot is taken: the run thread
    // waits at the gate, holding no lock, before each look for a free slot. Run thread.
    bool AddThread(stkThreadPropagation* worker, stkPauseGate* pauseGate = nullptr);
    // Returns once no worker runs. False when a cancel was acted on while waiting (the running
    // workers were cancelled). Run thread.
    bool Wait();
    // Cancels every running worker (stop flags, end request) and waits for each to end; a worker
    // whose slot is free or finished is left alone, and the cancel flag is not touched.
    void CancelRunning();
    // Raises the cancel flag; the next AddThread or Wait acts on it. Any thread.
    void Cancel();
    // True while a cancel has been raised and not yet acted on.
    bool IsCancelRaised() const { return m_cancel.load(); }
    // Clears a cancel that nobody acted on (a run that stopped before handing out any batch).
    void ClearCancel() { m_cancel.store(false); }

    // Marks the slot of the worker with that thread id as finished. Called by the worker as the
    // last thing its thread does.
    void MarkFinished(wxThreadIdType threadId);

    // The first free slot below the maximum, or -1 when all are busy.
    int GetFreeSlot();
    // The number of workers started and not yet finished.
    int GetRunningNb();
    int GetMaxThreadsNb();

    // Sets the number of slots; n <= 0 or n > kMaxThreadsNb changes nothing (the latter with an
    // error). Workers in slots beyond a smaller number keep running and are still waited for;
    // their slots disappear once they end. Any thread.
    void SetMaxThreadsNb(int n);

    // The most worker slots: far beyond the cores of any machine the program runs on, and small
    // enough that the slots themselves never matter.
    static const int kMaxThreadsNb = 1024;

  private:
    struct Slot {
        stkThreadPropagation* worker = nullptr;  // owned; null for a free slot
        bool finished = false;                   // the worker's thread has ended: join and delete it
    };

    // Joins and deletes the finished workers and frees their slots. Never with the lock held
    // while joining.
    void ReapFinished();
    // Frees trailing slots beyond the maximum. Lock held.
    void TrimSlots();
    int CountRunning() const;  // lock held
    // A slot holds a worker, running or finished. Lock held.
    bool HasWorker() const;
    // A finished worker waits to be joined. Lock held.
    bool HasFinishedWorker() const;
    // The first free slot below the maximum, or -1. Lock held.
    int FindFreeSlot() const;

    std::mutex m_lock;  // guards m_slots and m_maxWorkers; m_cancel is raised under it
    // Signalled on m_lock when a worker ends, the number of slots changes or a cancel is raised:
    // the waits sleep until then.
    std::condition_variable m_slotsChanged;
    std::vector<Slot> m_slots;
    int m_maxWorkers;
    std::atomic<bool> m_cancel;
};

// The global threads manager; null before CreateThreadsManager and after DeleteThreadsManager.
stkThreadsManager* GetThreadsManager();
// Creates the global threads manager with 4 slots (done once at start-up).
bool CreateThreadsManager();
void DeleteThreadsManager();

#endif
