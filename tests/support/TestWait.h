#ifndef STK_TEST_WAIT_H
#define STK_TEST_WAIT_H

// Waits that hold on a slow or loaded machine (a shared CI runner with two cores, a workstation
// with a load of three times its cores, a sanitizer that makes everything ten times slower): a
// test waits for what it expects and fails only when nothing has moved for a long time, never
// after a wall-clock guess. A wait that succeeds returns as soon as its condition holds.

#include <chrono>
#include <functional>
#include <thread>

namespace stktest {

// How long nothing may move before a wait gives up.
constexpr int kStallMs = 120000;

// Calls step() until condition() holds; true then. False once progress() (a value that changes
// while the awaited work goes on: progress events, cells written, messages...) has not changed
// for stallMs; without progress, once stallMs have passed.
inline bool WaitWhileMoving(const std::function<bool()>& condition, const std::function<void()>& step,
                            const std::function<long long()>& progress = nullptr, int stallMs = kStallMs) {
    using Clock = std::chrono::steady_clock;
    long long last = progress ? progress() : 0;
    Clock::time_point moved = Clock::now();
    while (!condition()) {
        if (progress) {
            const long long now = progress();
            if (now != last) {
                last = now;
                moved = Clock::now();
            }
        }
        if (Clock::now() - moved > std::chrono::milliseconds(stallMs)) return condition();
        step();
    }
    return true;
}

// Polls the condition, a fraction of a millisecond apart, on this thread.
inline bool WaitUntil(const std::function<bool()>& condition, const std::function<long long()>& progress = nullptr,
                      int stallMs = kStallMs) {
    return WaitWhileMoving(condition, []() { std::this_thread::sleep_for(std::chrono::microseconds(200)); },
                           progress, stallMs);
}

}  // namespace stktest

#endif
