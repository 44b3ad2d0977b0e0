#ifndef STK_CHUNKED_LIST_H
#define STK_CHUNKED_LIST_H

#include <cstddef>
#include <vector>

// A list that only grows at its end, kept in chunks of kChunkLength elements that never move:
// appending copies nothing already held, as a doubling vector does at each growth, and the room
// left unused is at most that of the last chunk. The first chunk grows as a vector does up to its
// full length, so that a short list takes little more than it holds.
template <typename T, int kChunkBits = 10>
class stkChunkedList {
  public:
    static constexpr size_t kChunkLength = size_t(1) << kChunkBits;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t index) { return m_chunks[index >> kChunkBits][index & (kChunkLength - 1)]; }
    const T& operator[](size_t index) const { return m_chunks[index >> kChunkBits][index & (kChunkLength - 1)]; }

    void push_back(const T& value) {
        if (m_chunks.empty() || m_chunks.back().size() == kChunkLength) {
            m_chunks.emplace_back();
            if (m_chunks.size() > 1) m_chunks.back().reserve(kChunkLength);
        }
        m_chunks.back().push_back(value);
        ++m_size;
    }

    // Gives back the room of the last chunk beyond its elements.
    void shrink_to_fit() {
        if (!m_chunks.empty()) m_chunks.back().shrink_to_fit();
        m_chunks.shrink_to_fit();
    }

  private:
    std::vector<std::vector<T>> m_chunks;
    size_t m_size = 0;
};

#endif
