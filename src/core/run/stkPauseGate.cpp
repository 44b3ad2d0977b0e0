/*
 * Callers on other threads set m_paused under one mutex, and WaitWhilePaused sleeps on the
 * condition variable until Resume or Release clears it.
 */
#include "run/stkPauseGate.h"

stkPauseGate::stkPauseGate() : m_paused(false), m_released(false), m_holding(false) {}

void stkPauseGate::Pause() {
    std::lock_guard<std::mutex> guard(m_lock);
    // m_released is never reset, so a Pause that comes after Release cannot close the gate again.
    if (!m_released) m_paused = true;
}

void stkPauseGate::Resume() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_paused = false;
    }
    m_changed.notify_all();
}

void stkPauseGate::Release() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_paused = false;
    }
    m_changed.notify_all();
}

bool stkPauseGate::IsPaused() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_paused;
}

bool stkPauseGate::IsHolding() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_holding;
}

void stkPauseGate::WaitWhilePaused() {
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_paused) return;
    m_holding = true;
    // Sleeping gives up the lock, so IsHolding can read true meanwhile. A spurious wakeup, or a
    // new Pause before this thread wakes, keeps it waiting.
    m_changed.wait(guard, [this]() { return !m_paused; });
    m_holding = false;
}
