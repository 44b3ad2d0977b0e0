#include "engine/stkListCells.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/stkCellFlow.h"

namespace {

// Blocks of the position lookup that are all zero, kept by each thread for its next propagations:
// a propagation of a hundred cells would otherwise spend more time clearing blocks than moving
// mass. Raw storage of the size of stkListCells' block, which is private to it.
class BlockPool {
  public:
    static const size_t kKeptBytes = size_t(32) << 20;  // at most per thread

    ~BlockPool() {
        for (void* block : m_blocks) ::operator delete(block);
    }
    // A zeroed block of size bytes; every block of a thread has the same size.
    void* Take(size_t size) {
        if (m_blocks.empty()) return std::memset(::operator new(size), 0, size);
        void* block = m_blocks.back();
        m_blocks.pop_back();
        return block;
    }
    // The block must be all zero.
    void Give(void* block, size_t size) {
        if ((m_blocks.size() + 1) * size <= kKeptBytes) {
            m_blocks.push_back(block);
        } else {
            ::operator delete(block);
        }
    }

  private:
    std::vector<void*> m_blocks;  // owned
};

thread_local BlockPool t_blockPool;

}  // namespace

stkListCells::stkListCells() : m_head(0), m_nextRank(0) {}

stkListCells::~stkListCells() {
    for (size_t i = m_head; i < m_cells.size(); ++i) delete m_cells[i];
    for (std::vector<Block*>& blocks : m_grid) {
        for (Block* block : blocks) {
            if (!block) continue;
            // Cells still queued (a stopped propagation) and the numbers leave entries behind:
            // cleared before reuse.
            std::memset(block, 0, sizeof(Block));
            t_blockPool.Give(block, sizeof(Block));
        }
    }
}

stkListCells::Block& stkListCells::Allocate(int tileIndex, int row, int col) {
    // Tiles are at most kTileSize columns wide (the tile grid's size); a wider record would be a
    // broken caller, and writing past a block would corrupt the heap.
    if (col < 0 || col >= kTileSize || row < 0 || tileIndex < 0) {
        throw std::out_of_range("cell position outside the queue's tiles");
    }
    if (static_cast<size_t>(tileIndex) >= m_grid.size()) m_grid.resize(tileIndex + 1);
    std::vector<Block*>& blocks = m_grid[tileIndex];
    const size_t index = BlockIndex(row, col);
    if (index >= blocks.size()) blocks.resize((static_cast<size_t>(row) + 1) * kBlocksPerRow, nullptr);
    Block*& block = blocks[index];
    if (!block) block = static_cast<Block*>(t_blockPool.Take(sizeof(Block)));
    return *block;
}

void stkListCells::IndexAdd(stkCellFlow* cell) {
    stkCellFlow*& head = Head(cell->tileIndex, cell->row, cell->col);
    cell->nextAtPosition = head;
    head = cell;
}

void stkListCells::IndexRemove(stkCellFlow* cell) {
    for (stkCellFlow** link = &Head(cell->tileIndex, cell->row, cell->col); *link; link = &(*link)->nextAtPosition) {
        if (*link == cell) {
            *link = cell->nextAtPosition;
            break;
        }
    }
    cell->nextAtPosition = nullptr;
}

void stkListCells::Push(stkCellFlow* cell) {
    cell->queueRank = m_nextRank++;
    m_cells.push_back(cell);
    m_heights.push_back(cell->height);
    IndexAdd(cell);
}

void stkListCells::Pop() {
    IndexRemove(m_cells[m_head]);
    ++m_head;
    // The popped front is dropped once it is as long as the rest: each cell is moved at most once
    // on average.
    if (m_head >= 1024 && m_head * 2 >= m_cells.size()) Compact();
}

void stkListCells::Compact() {
    m_cells.erase(m_cells.begin(), m_cells.begin() + static_cast<std::ptrdiff_t>(m_head));
    m_heights.erase(m_heights.begin(), m_heights.begin() + static_cast<std::ptrdiff_t>(m_head));
    m_head = 0;
}

void stkListCells::ReleaseIndex() {
    if (HasCells()) return;
    // No cell is queued: only the numbers are left to clear.
    for (std::vector<Block*>& blocks : m_grid) {
        for (Block* block : blocks) {
            if (!block) continue;
            std::memset(block->weights, 0, sizeof(block->weights));
            std::memset(block->stored, 0, sizeof(block->stored));
            t_blockPool.Give(block, sizeof(Block));
        }
    }
    std::vector<std::vector<Block*>>().swap(m_grid);
    std::vector<stkCellFlow*>().swap(m_cells);
    std::vector<double>().swap(m_heights);
    m_head = 0;
}

void stkListCells::CollectAt(int tileIndex, int row, int col, std::vector<stkCellFlow*>& cells) const {
    for (const stkCellFlow* cell = HeadIfAny(tileIndex, row, col); cell; cell = cell->nextAtPosition) {
        cells.push_back(const_cast<stkCellFlow*>(cell));
    }
}

void stkListCells::CollectNeighbours(int tileIndex, int row, int col, std::vector<stkCellFlow*>& neighbours,
                                     bool inQueueOrder) const {
    const size_t first = neighbours.size();
    for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = col - 1; c <= col + 1; ++c) {
            for (const stkCellFlow* cell = HeadIfAny(tileIndex, r, c); cell; cell = cell->nextAtPosition) {
                neighbours.push_back(const_cast<stkCellFlow*>(cell));
            }
        }
    }
    if (inQueueOrder) SortInQueueOrder(neighbours, first);
}

void stkListCells::SortInQueueOrder(std::vector<stkCellFlow*>& cells, size_t first) {
    // As a walk over the queue from its front would meet them.
    if (cells.size() - first > 1) {
        std::sort(cells.begin() + static_cast<std::ptrdiff_t>(first), cells.end(),
                  [](const stkCellFlow* a, const stkCellFlow* b) { return a->queueRank < b->queueRank; });
    }
}

stkCellFlow* stkListCells::FindMergeTarget(int tileIndex, int row, int col, int dRow, int dCol) const {
    const stkCellFlow* first = nullptr;
    for (const stkCellFlow* cell = HeadIfAny(tileIndex, row, col); cell; cell = cell->nextAtPosition) {
        if (cell->lastMove.dRow == dRow && cell->lastMove.dCol == dCol && (!first || cell->queueRank < first->queueRank)) {
            first = cell;
        }
    }
    return const_cast<stkCellFlow*>(first);
}

void stkListCells::SortByHeight() {
    if (GetCount() < 2) return;
    Compact();

    // Sorted in place: the heights and the cells move together.
    QuickSortByHeight(m_heights, m_cells, 0, static_cast<int>(m_cells.size()) - 1);

    // The new order gives the ranks; positions are unchanged, so is the position lookup.
    m_nextRank = 0;
    for (stkCellFlow* cell : m_cells) cell->queueRank = m_nextRank++;
}
