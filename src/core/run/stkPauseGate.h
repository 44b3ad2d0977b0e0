#ifndef STK_PAUSE_GATE_H
#define STK_PAUSE_GATE_H

#include <condition_variable>
#include <mutex>

// Holds the run thread while its run is paused. The run thread passes the gate only at safe
// points, where it holds no lock that a worker, the log or the window needs: before a tile,
// before it hands out a batch (also while it waits for a worker slot) and before the final
// export. Workers already started go on with their batches; nothing else is held.
//
// A run is never left held: a cancel, a close or the end of the run releases the gate for good,
// after which pausing does nothing.
class stkPauseGate {
  public:
    stkPauseGate();

    stkPauseGate(const stkPauseGate&) = delete;
    stkPauseGate& operator=(const stkPauseGate&) = delete;

    // Any thread. Pause does nothing once the gate is released.
    void Pause();
    void Resume();
    // Opens the gate for good and lets a held run thread go. Any thread.
    void Release();

    // True while a pause is asked for and the gate is not released. Any thread.
    bool IsPaused() const;
    // True while the run thread waits at the gate. Any thread.
    bool IsHolding() const;

    // The run thread's safe point: returns at once unless paused, else waits until the run is
    // resumed or the gate released. The caller holds no lock.
    void WaitWhilePaused();

  private:
    mutable std::mutex m_lock;  // guards the three flags; a leaf lock
    std::condition_variable m_changed;
    bool m_paused;
    bool m_released;
    bool m_holding;
};

#endif
