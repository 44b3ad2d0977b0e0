#include "engine/stkCellPool.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define STK_CELL_POOL_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STK_CELL_POOL_POISONED 1
#endif
#endif

#ifdef STK_CELL_POOL_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace {

const size_t kGranule = 16;
const size_t kClasses = 32;          // sizes up to 512 bytes
const size_t kBatch = 256;           // blocks moved between a thread and the reserve at once
const size_t kChunkBytes = 1 << 20;  // carved into blocks of one size class

struct FreeBlock {
    FreeBlock* next;
};

// Under AddressSanitizer a free block is poisoned whole, its link included: a cell used after it
// was freed is reported. The pool itself opens the link for the moment it reads or writes it.
void Poison(void* block, size_t bytes) {
#ifdef STK_CELL_POOL_POISONED
    ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

void Unpoison(void* block, size_t bytes) {
#ifdef STK_CELL_POOL_POISONED
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

FreeBlock* NextOf(FreeBlock* block) {
    Unpoison(block, sizeof(FreeBlock));
    FreeBlock* next = block->next;
    Poison(block, sizeof(FreeBlock));
    return next;
}

void SetNext(FreeBlock* block, FreeBlock* next) {
    Unpoison(block, sizeof(FreeBlock));
    block->next = next;
    Poison(block, sizeof(FreeBlock));
}

size_t BlockBytes(size_t sizeClass) {
    return (sizeClass + 1) * kGranule;
}

// Free blocks by size class, each class a list linked through the blocks.
struct FreeLists {
    FreeBlock* free[kClasses] = {};
    size_t count[kClasses] = {};

    void Push(size_t sizeClass, FreeBlock* block) {
        SetNext(block, free[sizeClass]);
        free[sizeClass] = block;
        ++count[sizeClass];
    }

    FreeBlock* Pop(size_t sizeClass) {
        FreeBlock* block = free[sizeClass];
        free[sizeClass] = NextOf(block);
        --count[sizeClass];
        return block;
    }
};

// The shared reserve: free blocks by size class, and the chunks they were carved from.
struct Reserve : FreeLists {
    std::mutex lock;
    std::vector<char*> chunks;  // owned; never freed: blocks may be in use on any thread

    static Reserve& Get() {
        static Reserve* reserve = new Reserve();  // lives until the process ends
        return *reserve;
    }
};

// A thread's free lists. Given back to the reserve when the thread ends.
struct ThreadCache : FreeLists {
    ~ThreadCache() {
        Reserve& reserve = Reserve::Get();
        std::lock_guard<std::mutex> guard(reserve.lock);
        for (size_t c = 0; c < kClasses; ++c) {
            while (free[c]) reserve.Push(c, Pop(c));
        }
    }

    void Refill(size_t sizeClass) {
        Reserve& reserve = Reserve::Get();
        std::lock_guard<std::mutex> guard(reserve.lock);
        for (size_t i = 0; i < kBatch && reserve.free[sizeClass]; ++i) {
            Push(sizeClass, reserve.Pop(sizeClass));
        }
        if (free[sizeClass]) return;
        const size_t blockBytes = BlockBytes(sizeClass);
        char* chunk = static_cast<char*>(::operator new(kChunkBytes));
        reserve.chunks.push_back(chunk);
        Poison(chunk, kChunkBytes);
        for (size_t offset = 0; offset + blockBytes <= kChunkBytes; offset += blockBytes) {
            Push(sizeClass, reinterpret_cast<FreeBlock*>(chunk + offset));
        }
    }

    // Keeps a thread that only frees (cells made elsewhere) from hoarding blocks.
    void Trim(size_t sizeClass) {
        Reserve& reserve = Reserve::Get();
        std::lock_guard<std::mutex> guard(reserve.lock);
        for (size_t i = 0; i < kBatch && free[sizeClass]; ++i) {
            reserve.Push(sizeClass, Pop(sizeClass));
        }
    }
};

thread_local ThreadCache t_cache;

}  // namespace

void* stkCellPool::Allocate(size_t size) {
    const size_t sizeClass = (size + kGranule - 1) / kGranule - 1;
    if (size == 0 || sizeClass >= kClasses) return ::operator new(size);
    if (!t_cache.free[sizeClass]) t_cache.Refill(sizeClass);
    FreeBlock* block = t_cache.Pop(sizeClass);
    Unpoison(block, BlockBytes(sizeClass));
    return block;
}

void stkCellPool::Free(void* block, size_t size) noexcept {
    if (!block) return;
    const size_t sizeClass = (size + kGranule - 1) / kGranule - 1;
    if (size == 0 || sizeClass >= kClasses) {
        ::operator delete(block);
        return;
    }
    Poison(block, BlockBytes(sizeClass));
    t_cache.Push(sizeClass, static_cast<FreeBlock*>(block));
    if (t_cache.count[sizeClass] > 4 * kBatch) t_cache.Trim(sizeClass);
}
