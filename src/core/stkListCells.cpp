/*
 * Keeps the queued cells in a deque and, in parallel, in a lookup from position to a chain of the
 * cells there, linked through nextAtPosition. Push and Pop update both, so CollectNeighbours
 * probes nine positions instead of walking the queue. The queueRank set by Push and renumbered by
 * SortByHeight restores queue order among the cells found.
 */
#include "stkListCells.h"

#include <algorithm>
#include <cstdlib>

#include "stkCellFlow.h"
#include "stkTileDem.h"

stkListCells::~stkListCells() {
    for (stkCellFlow* cell : m_cells) {
        delete cell;
    }
}

// Column in bits 0 to 20, row in bits 21 to 41, tile index above: tile 1, row 2, column 3 gives (1
// << 42) + (2 << 21) + 3.
uint64_t stkListCells::PositionKey(int tileIndex, int row, int col) {
    // Tile records, rows and columns are small non-negative numbers (a tile has 1024 cells a side).
    return (static_cast<uint64_t>(static_cast<uint32_t>(tileIndex)) << 42) |
           (static_cast<uint64_t>(static_cast<uint32_t>(row) & 0x1FFFFF) << 21) |
           (static_cast<uint64_t>(static_cast<uint32_t>(col) & 0x1FFFFF));
}

// The cell's tile, row and column must not change while it is queued, because IndexRemove rebuilds
// the key from them.
void stkListCells::IndexAdd(stkCellFlow* cell) {
    stkCellFlow*& head = m_byPosition.FindOrInsert(PositionKey(cell->tileIndex, cell->row, cell->col), nullptr);
    cell->nextAtPosition = head;
    head = cell;
}

void stkListCells::IndexRemove(stkCellFlow* cell) {
    const uint64_t key = PositionKey(cell->tileIndex, cell->row, cell->col);
    stkCellFlow** head = m_byPosition.Find(key);
    if (!head) return;
    // link addresses the pointer that leads to the cell, so unlinking the head or a later cell is
    // the same write.
    for (stkCellFlow** link = head; *link; link = &(*link)->nextAtPosition) {
        if (*link == cell) {
            *link = cell->nextAtPosition;
            break;
        }
    }
    cell->nextAtPosition = nullptr;
    if (!*head) m_byPosition.Erase(key);
}

void stkListCells::Push(stkCellFlow* cell) {
    cell->queueRank = m_nextRank++;
    m_cells.push_back(cell);
    IndexAdd(cell);
}

void stkListCells::Pop() {
    // Done first, while the front cell can still be read from the deque.
    IndexRemove(m_cells.front());
    m_cells.pop_front();
}

void stkListCells::ReleaseIndex() {
    if (m_cells.empty()) m_byPosition.Release();
}

void stkListCells::CollectNeighbours(int tileIndex, int row, int col, std::vector<stkCellFlow*>& neighbours) const {
    // Cells the caller already had in the vector keep their place; only those appended here are
    // sorted.
    const size_t first = neighbours.size();
    for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = col - 1; c <= col + 1; ++c) {
            // The key's mask would turn -1 into 2097151, another position.
            if (r < 0 || c < 0) continue;
            stkCellFlow* const* head = m_byPosition.Find(PositionKey(tileIndex, r, c));
            for (stkCellFlow* cell = head ? *head : nullptr; cell; cell = cell->nextAtPosition) {
                neighbours.push_back(cell);
            }
        }
    }
    // In queue order, as a walk over the queue from its front would meet them.
    std::sort(neighbours.begin() + first, neighbours.end(),
              [](const stkCellFlow* a, const stkCellFlow* b) { return a->queueRank < b->queueRank; });
}

bool stkListCells::SortByHeight() {
    if (m_cells.size() < 2) return true;

    // Each cell carries the height of its position; the pairs move together.
    struct Entry {
        double height;
        stkCellFlow* cell;
    };
    std::vector<Entry> entries;
    entries.reserve(std::max<size_t>(1000, m_cells.size()));
    for (stkCellFlow* cell : m_cells) entries.push_back(Entry{cell->height, cell});

    QuickSortBy([&entries](int i) { return entries[i].height; },
                [&entries](int i, int j) { std::swap(entries[i], entries[j]); }, 0,
                static_cast<int>(entries.size()) - 1);

    std::vector<stkCellFlow*> cells;
    cells.reserve(entries.size());
    for (const Entry& entry : entries) cells.push_back(entry.cell);
    m_cells.assign(cells.begin(), cells.end());
    // The new order gives the ranks; positions are unchanged, so is the position lookup.
    m_nextRank = 0;
    for (stkCellFlow* cell : m_cells) cell->queueRank = m_nextRank++;
    return true;
}
