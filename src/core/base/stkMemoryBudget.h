#ifndef STK_MEMORY_BUDGET_H
#define STK_MEMORY_BUDGET_H

#include <cstddef>

// The memory a run may keep for what it can give back and make again: the DEM tiles of the cache
// and the finished propagations waiting for their export. It follows the machine: a quarter of
// its physical memory, at least 256 MiB. Tests and the benchmark may set another.
size_t GetMemoryBudget();
// 0 goes back to the machine's budget. Set before a run starts.
void SetMemoryBudget(size_t bytes);

#endif
