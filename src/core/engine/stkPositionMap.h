#ifndef STK_POSITION_MAP_H
#define STK_POSITION_MAP_H

#include <cstdint>
#include <vector>

// A hash map from 64-bit position keys to small values, for the engine's lookups by cell position
// (the stored cells of a tile record, the queued cells of a propagation). Open addressing with
// linear probing and backward-shift deletion: no allocation per entry, no tombstones. The key
// with all bits set is reserved (it is the packed position of row -1, column -1, never a cell).
// Not thread-safe: it belongs to one propagation.
template <typename Value>
class stkPositionMap {
  public:
    static constexpr uint64_t kEmpty = ~uint64_t(0);

    stkPositionMap() : m_size(0), m_shift(64) {}

    size_t Size() const { return m_size; }

    // The value of the key, or null.
    Value* Find(uint64_t key) { return const_cast<Value*>(static_cast<const stkPositionMap*>(this)->Find(key)); }
    const Value* Find(uint64_t key) const {
        if (m_size == 0) return nullptr;
        for (size_t slot = Home(key);; slot = Next(slot)) {
            if (m_keys[slot] == key) return &m_values[slot];
            if (m_keys[slot] == kEmpty) return nullptr;
        }
    }

    // The value of the key, inserted with `value` when absent.
    Value& FindOrInsert(uint64_t key, const Value& value) {
        if ((m_size + 1) * 4 > m_keys.size() * 3) Grow();
        size_t slot = Home(key);
        for (; m_keys[slot] != kEmpty; slot = Next(slot)) {
            if (m_keys[slot] == key) return m_values[slot];
        }
        m_keys[slot] = key;
        m_values[slot] = value;
        ++m_size;
        return m_values[slot];
    }

    // Removes the key when present.
    void Erase(uint64_t key) {
        if (m_size == 0) return;
        size_t slot = Home(key);
        for (;; slot = Next(slot)) {
            if (m_keys[slot] == key) break;
            if (m_keys[slot] == kEmpty) return;
        }
        // Shift the following entries of the run back so that every key stays reachable from its home.
        size_t hole = slot;
        for (size_t next = Next(hole); m_keys[next] != kEmpty; next = Next(next)) {
            const size_t home = Home(m_keys[next]);
            // Move the entry when its home does not lie cyclically in (hole, next].
            const bool between = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!between) {
                m_keys[hole] = m_keys[next];
                m_values[hole] = m_values[next];
                hole = next;
            }
        }
        m_keys[hole] = kEmpty;
        --m_size;
    }

    // Empties the map and gives its memory back.
    void Release() {
        std::vector<uint64_t>().swap(m_keys);
        std::vector<Value>().swap(m_values);
        m_size = 0;
        m_shift = 64;
    }

  private:
    size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> m_shift); }
    size_t Next(size_t slot) const { return (slot + 1) & (m_keys.size() - 1); }

    void Grow() {
        const size_t capacity = m_keys.empty() ? 16 : m_keys.size() * 2;
        std::vector<uint64_t> keys(capacity, kEmpty);
        std::vector<Value> values(capacity);
        keys.swap(m_keys);
        values.swap(m_values);
        m_shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1) --m_shift;
        m_size = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != kEmpty) FindOrInsert(keys[i], values[i]);
        }
    }

    std::vector<uint64_t> m_keys;
    std::vector<Value> m_values;
    size_t m_size;
    int m_shift;  // 64 - log2(capacity)
};

#endif
