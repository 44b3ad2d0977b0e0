/*
 * Keeps one process-wide atomic override and, while that is 0, works the figure out from the
 * system again on each call.
 */
#include "base/stkMemoryBudget.h"

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace {

std::atomic<size_t> g_budget(0);  // 0: the machine's budget

size_t MachineBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const size_t minimum = size_t(256) << 20;
    // A failed query gives 1 GiB. Otherwise 512 MiB of memory gives a quarter of 128 MiB, raised
    // to 256 MiB.
    if (pages <= 0 || pageSize <= 0) return size_t(1) << 30;
    return std::max(minimum, static_cast<size_t>(pages) * static_cast<size_t>(pageSize) / 4);
}

}  // namespace

size_t GetMemoryBudget() {
    const size_t budget = g_budget.load();
    return budget > 0 ? budget : MachineBudget();
}

void SetMemoryBudget(size_t bytes) {
    g_budget.store(bytes);
}
