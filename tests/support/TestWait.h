#ifndef STK_TEST_WAIT_H
#define STK_TEST_WAIT_H

// Waits that hold on a slow or loaded machine (a shared CI runner with two cores, a workstation
// with a load of three times its cores, a sanitizer that makes everything ten times slower): a
// test waits for what it expects and fails only when nothing has moved for a long time, never
// after a wall-clock guess. A wait that succeeds returns as soon as its condition holds.

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <sys/types.h>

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

// The processor time (in clock ticks) that another process has used so far, its threads and the
// children it has waited for included: what moves while a program starts or works; -1 once it
// is gone.
inline long long ProcessorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 1));
    std::string field;
    long long ticks = 0;
    // After the name: state (3) ... utime (14), stime (15), cutime (16), cstime (17).
    for (int number = 3; number <= 17 && fields >> field; ++number) {
        if (number >= 14) ticks += std::stoll(field);
    }
    return ticks;
}

}  // namespace stktest

#endif
