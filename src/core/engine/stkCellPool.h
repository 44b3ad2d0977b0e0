#ifndef STK_CELL_POOL_H
#define STK_CELL_POOL_H

#include <cstddef>

// Memory for the moving cells, which a run creates and destroys by the million in a few sizes.
// Each thread keeps a free list per size class and refills it from a shared reserve by batches;
// the blocks live until the process ends, so a cell may be freed on another thread than the one
// that made it. Under AddressSanitizer the pool stays (it is what the program runs on) and every
// free block is poisoned: a cell used after it was freed is reported as a use after poison.
class stkCellPool {
  public:
    static void* Allocate(size_t size);
    static void Free(void* block, size_t size) noexcept;
};

#endif
