#ifndef STK_THREADS_MANAGER_H
#define STK_THREADS_MANAGER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/event.h>
#include <wx/thread.h>

class stkPauseGate;
class stkThreadPropagation;

// The process-wide pool of worker slots: at most N workers run at once. The run thread hands it
// each new worker (blocking while every slot is busy) and waits for the workers at the end of a
// run; the window thread resizes it and raises its cancel flag.
//
// A worker is a batch of propagations, owned by its slot, computed on one of the manager's
// threads. The threads are made as workers need them (never more than the workers running at
// once) and serve batch after batch; they end, joined, whenever no worker is left to wait for
// (the end of Wait, CancelRunning and the destructor), so none outlives the run that used it. A
// thread marks its worker's slot finished as its last use of the worker (MarkFinished); whichever
// manager operation comes next deletes the worker. So a worker being cancelled stays valid until
// the canceller has seen it end.
class stkThreadsManager : public wxEvtHandler {
  public:
    stkThreadsManager();
    // Ends every worker still running (each completes the propagation it is computing) and the
    // manager's threads.
    ~stkThreadsManager() override;

    stkThreadsManager(const stkThreadsManager&) = delete;
    stkThreadsManager& operator=(const stkThreadsManager&) = delete;

    // Puts the worker in the first free slot, waiting for one, and has a thread compute it. Takes
    // ownership of the worker in every case. False when no thread could be made for it (the
    // worker and its propagations are deleted). While the run is paused (the gate, when given) no
    // slot is taken: the run thread waits at the gate, holding no lock, before each look for a
    // free slot. Run thread.
    bool AddThread(stkThreadPropagation* worker, stkPauseGate* pauseGate = nullptr);
    // Returns once no worker runs, then ends the manager's threads. False when a cancel was acted
    // on while waiting (the running workers were cancelled). Run thread.
    bool Wait();
    // Cancels every running worker (stop flags, end request) and waits for each to end, then ends
    // the manager's threads; a worker whose slot is free or finished is left alone, and the
    // cancel flag is not touched.
    void CancelRunning();
    // Raises the cancel flag; the next AddThread or Wait acts on it. Any thread.
    void Cancel();
    // True while a cancel has been raised and not yet acted on.
    bool IsCancelRaised() const { return m_cancel.load(); }
    // Clears a cancel that nobody acted on (a run that stopped before handing out any batch).
    void ClearCancel() { m_cancel.store(false); }

    // Marks the slot of the worker computed by the thread with that id as finished. Called by
    // that thread as its last use of the worker.
    void MarkFinished(wxThreadIdType threadId);

    // The first free slot below the maximum, or -1 when all are busy.
    int GetFreeSlot();
    // The number of workers started and not yet finished.
    int GetRunningNb();
    int GetMaxThreadsNb();
    // The manager's threads that exist now (computing a worker or waiting for one).
    int GetPoolThreadsNb();

    // Sets the number of slots; n <= 0 or n > kMaxThreadsNb changes nothing (the latter with an
    // error). Workers in slots beyond a smaller number keep running and are still waited for;
    // their slots disappear once they end. Any thread.
    void SetMaxThreadsNb(int n);

    // The most worker slots: far beyond the cores of any machine the program runs on, and small
    // enough that the slots themselves never matter.
    static const int kMaxThreadsNb = 1024;

  protected:
    // Starts a thread running body; throws (std::system_error) when the system cannot make one.
    // Virtual so that a test can refuse threads.
    virtual std::thread StartThread(std::function<void()> body);

  private:
    struct Slot {
        stkThreadPropagation* worker = nullptr;  // owned; null for a free slot
        bool finished = false;                   // its thread is done with it: delete it
        wxThreadIdType threadId = 0;             // the thread computing it; 0 while it waits for one
    };

    // The body of the manager's threads: computes the workers handed to them until the pool of
    // its generation ends.
    void Serve(unsigned generation);
    // Ends and joins the manager's threads when no worker is left. Lock not held.
    void EndThreads();
    // Deletes the finished workers and frees their slots. Never deletes with the lock held.
    void ReapFinished();
    // Frees trailing slots beyond the maximum. Lock held.
    void TrimSlots();
    int CountRunning() const;  // lock held
    // A slot holds a worker, running or finished. Lock held.
    bool HasWorker() const;
    // A finished worker waits to be deleted. Lock held.
    bool HasFinishedWorker() const;
    // The first free slot below the maximum, or -1. Lock held.
    int FindFreeSlot() const;

    std::mutex m_lock;  // guards every member below but m_cancel, which is raised under it
    // Signalled on m_lock when a worker ends, the number of slots changes or a cancel is raised:
    // the waits sleep until then.
    std::condition_variable m_slotsChanged;
    // Signalled on m_lock when a worker waits for a thread or the threads must end.
    std::condition_variable m_workReady;
    std::vector<Slot> m_slots;
    int m_maxWorkers;
    std::atomic<bool> m_cancel;
    std::deque<int> m_waiting;           // slots whose worker no thread has taken yet, in order
    std::vector<std::thread> m_threads;  // the pool of the current generation; joined by EndThreads
    unsigned m_generation;               // raised when the pool ends: its threads leave
};

// The global threads manager; null before CreateThreadsManager and after DeleteThreadsManager.
stkThreadsManager* GetThreadsManager();
// Creates the global threads manager with 4 slots (done once at start-up).
bool CreateThreadsManager();
void DeleteThreadsManager();

#endif
