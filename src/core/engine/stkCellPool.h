#ifndef STK_CELL_POOL_H
#define STK_CELL_POOL_H

#include <cstddef>

// Memory for the moving cells, which a run creates and destroys by the million in a few sizes.
// Each thread keeps a free list per size class and refills it from a shared reserve by batches;
// the blocks live until the process ends, so a cell may be freed on another thread than the one
// that made it. Under AddressSanitizer cells come from the ordinary heap, so that use after free
// is still caught.
class stkCellPool {
  public:
    static void* Allocate(size_t size);
    static void Free(void* block, size_t size) noexcept;
};

#endif
