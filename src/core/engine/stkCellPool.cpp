#include "engine/stkCellPool.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define STK_CELL_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STK_CELL_POOL_DISABLED 1
#endif
#endif

namespace {

const size_t kGranule = 16;
const size_t kClasses = 32;          // sizes up to 512 bytes
const size_t kBatch = 256;           // blocks moved between a thread and the reserve at once
const size_t kChunkBytes = 1 << 20;  // carved into blocks of one size class

struct FreeBlock {
    FreeBlock* next;
};

// The shared reserve: free blocks by size class, and the chunks they were carved from.
struct Reserve {
    std::mutex lock;
    FreeBlock* free[kClasses] = {};
    size_t count[kClasses] = {};
    std::vector<char*> chunks;  // owned; never freed: blocks may be in use on any thread

    static Reserve& Get() {
        static Reserve* reserve = new Reserve();  // lives until the process ends
        return *reserve;
    }
};

// A thread's free lists. Given back to the reserve when the thread ends.
struct ThreadCache {
    FreeBlock* free[kClasses] = {};
    size_t count[kClasses] = {};

    ~ThreadCache() {
        Reserve& reserve = Reserve::Get();
        std::lock_guard<std::mutex> guard(reserve.lock);
        for (size_t c = 0; c < kClasses; ++c) {
            while (free[c]) {
                FreeBlock* block = free[c];
                free[c] = block->next;
                block->next = reserve.free[c];
                reserve.free[c] = block;
                ++reserve.count[c];
            }
        }
    }

    void Refill(size_t sizeClass) {
        Reserve& reserve = Reserve::Get();
        std::lock_guard<std::mutex> guard(reserve.lock);
        for (size_t i = 0; i < kBatch && reserve.free[sizeClass]; ++i) {
            FreeBlock* block = reserve.free[sizeClass];
            reserve.free[sizeClass] = block->next;
            --reserve.count[sizeClass];
            Push(sizeClass, block);
        }
        if (free[sizeClass]) return;
        const size_t blockBytes = (sizeClass + 1) * kGranule;
        char* chunk = static_cast<char*>(::operator new(kChunkBytes));
        reserve.chunks.push_back(chunk);
        for (size_t offset = 0; offset + blockBytes <= kChunkBytes; offset += blockBytes) {
            Push(sizeClass, reinterpret_cast<FreeBlock*>(chunk + offset));
        }
    }

    void Push(size_t sizeClass, FreeBlock* block) {
        block->next = free[sizeClass];
        free[sizeClass] = block;
        ++count[sizeClass];
    }

    // Keeps a thread that only frees (cells made elsewhere) from hoarding blocks.
    void Trim(size_t sizeClass) {
        Reserve& reserve = Reserve::Get();
        std::lock_guard<std::mutex> guard(reserve.lock);
        for (size_t i = 0; i < kBatch && free[sizeClass]; ++i) {
            FreeBlock* block = free[sizeClass];
            free[sizeClass] = block->next;
            --count[sizeClass];
            block->next = reserve.free[sizeClass];
            reserve.free[sizeClass] = block;
            ++reserve.count[sizeClass];
        }
    }
};

thread_local ThreadCache t_cache;

}  // namespace

void* stkCellPool::Allocate(size_t size) {
#ifdef STK_CELL_POOL_DISABLED
    return ::operator new(size);
#else
    const size_t sizeClass = (size + kGranule - 1) / kGranule - 1;
    if (size == 0 || sizeClass >= kClasses) return ::operator new(size);
    if (!t_cache.free[sizeClass]) t_cache.Refill(sizeClass);
    FreeBlock* block = t_cache.free[sizeClass];
    t_cache.free[sizeClass] = block->next;
    --t_cache.count[sizeClass];
    return block;
#endif
}

void stkCellPool::Free(void* block, size_t size) noexcept {
    if (!block) return;
#ifdef STK_CELL_POOL_DISABLED
    ::operator delete(block);
#else
    const size_t sizeClass = (size + kGranule - 1) / kGranule - 1;
    if (size == 0 || sizeClass >= kClasses) {
        ::operator delete(block);
        return;
    }
    t_cache.Push(sizeClass, static_cast<FreeBlock*>(block));
    if (t_cache.count[sizeClass] > 4 * kBatch) t_cache.Trim(sizeClass);
#endif
}
