// The memory pool of the moving cells, as the sanitizer build sees it: the AddressSanitizer build
// replaced the pool by the ordinary heap, so the allocator that the program runs on was never
// checked. The pool now stays in that build and poisons its free blocks.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/stkCellPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define STK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STK_TEST_ASAN 1
#endif
#endif

#ifdef STK_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

// Cells of every size class made and freed on several threads, each freed on another thread than
// the one that made it, in numbers that move blocks between the threads and the shared reserve.
// Every byte of a cell is written while it lives: in the sanitizer build a block handed out still
// (partly) poisoned, or the pool touching a free block outside its link, would be reported.
TEST(CellPool, CellsLiveAndDieOnAnyThread) {
    const size_t sizes[] = {8, 16, 40, 72, 136, 512, 1000};
    std::vector<std::vector<std::pair<char*, size_t>>> made(4);
    std::vector<std::thread> makers;
    for (size_t t = 0; t < made.size(); ++t) {
        makers.emplace_back([&made, &sizes, t]() {
            for (int i = 0; i < 3000; ++i) {
                const size_t size = sizes[(i + t) % (sizeof(sizes) / sizeof(sizes[0]))];
                char* cell = static_cast<char*>(stkCellPool::Allocate(size));
                for (size_t b = 0; b < size; ++b) cell[b] = static_cast<char>(t);
                made[t].emplace_back(cell, size);
            }
        });
    }
    for (std::thread& maker : makers) maker.join();
    std::vector<std::thread> freers;
    for (size_t t = 0; t < made.size(); ++t) {
        // Each thread frees what the next one made, after checking that nothing overwrote it.
        freers.emplace_back([&made, t]() {
            const size_t owner = (t + 1) % made.size();
            for (const auto& cell : made[owner]) {
                for (size_t b = 0; b < cell.second; ++b) EXPECT_EQ(cell.first[b], static_cast<char>(owner));
                stkCellPool::Free(cell.first, cell.second);
            }
        });
    }
    for (std::thread& freer : freers) freer.join();
}

TEST(CellPool, FreeBlocksArePoisonedUnderAddressSanitizer) {
#ifndef STK_TEST_ASAN
    GTEST_SKIP() << "only the AddressSanitizer build poisons";
#else
    const size_t size = 72;  // a class of 80 bytes
    char* cell = static_cast<char*>(stkCellPool::Allocate(size));
    EXPECT_EQ(__asan_region_is_poisoned(cell, size), nullptr);
    stkCellPool::Free(cell, size);
    // The whole block, the pool's link in its first bytes included.
    EXPECT_TRUE(__asan_address_is_poisoned(cell));
    EXPECT_TRUE(__asan_address_is_poisoned(cell + size - 1));
    EXPECT_EQ(__asan_region_is_poisoned(cell, 80), cell);

    // A cell written after it was freed is reported, by the pool's poison: the ordinary heap
    // would report a heap use after free.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH({ reinterpret_cast<volatile char*>(cell)[8] = 1; }, "use-after-poison");
#endif
}
