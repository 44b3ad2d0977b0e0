#include "engine/stkListCells.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/stkCellFlow.h"

namespace {

// Rows of the position lookup that are all null, kept by each thread for its next propagations:
// a propagation of a hundred cells would otherwise spend more time clearing rows than moving mass.
class RowPool {
  public:
    static const size_t kKept = 4096;  // 32 MiB of rows at most per thread

    ~RowPool() {
        for (stkCellFlow** row : m_rows) delete[] row;
    }
    stkCellFlow** Take(size_t length) {
        if (m_rows.empty()) return new stkCellFlow* [length]();
        stkCellFlow** row = m_rows.back();
        m_rows.pop_back();
        return row;
    }
    // The row must be all null.
    void Give(stkCellFlow** row) {
        if (m_rows.size() < kKept) {
            m_rows.push_back(row);
        } else {
            delete[] row;
        }
    }

  private:
    std::vector<stkCellFlow**> m_rows;  // owned
};

thread_local RowPool t_rowPool;

}  // namespace

stkListCells::stkListCells() : m_head(0), m_nextRank(0) {}

stkListCells::~stkListCells() {
    for (size_t i = m_head; i < m_cells.size(); ++i) delete m_cells[i];
    for (std::vector<Row*>& rows : m_grid) {
        for (Row* row : rows) {
            if (!row) continue;
            // Cells still queued (a stopped propagation) leave entries behind: cleared before reuse.
            std::memset(*row, 0, sizeof(Row));
            t_rowPool.Give(*row);
        }
    }
}

stkCellFlow*& stkListCells::Head(int tileIndex, int row, int col) {
    // Tiles are at most kRowLength columns wide (the tile grid's size); a wider record would be a
    // broken caller, and writing past a row would corrupt the heap.
    if (col < 0 || col >= kRowLength || row < 0 || tileIndex < 0) {
        throw std::out_of_range("cell position outside the queue's tiles");
    }
    if (static_cast<size_t>(tileIndex) >= m_grid.size()) m_grid.resize(tileIndex + 1);
    std::vector<Row*>& rows = m_grid[tileIndex];
    if (static_cast<size_t>(row) >= rows.size()) rows.resize(row + 1, nullptr);
    if (!rows[row]) rows[row] = reinterpret_cast<Row*>(t_rowPool.Take(kRowLength));
    return (*rows[row])[col];
}

const stkCellFlow* stkListCells::HeadIfAny(int tileIndex, int row, int col) const {
    if (tileIndex < 0 || static_cast<size_t>(tileIndex) >= m_grid.size()) return nullptr;
    const std::vector<Row*>& rows = m_grid[tileIndex];
    if (row < 0 || static_cast<size_t>(row) >= rows.size() || !rows[row]) return nullptr;
    if (col < 0 || col >= kRowLength) return nullptr;
    return (*rows[row])[col];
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
    // Every row is all null once the queue is empty.
    for (std::vector<Row*>& rows : m_grid) {
        for (Row* row : rows) {
            if (row) t_rowPool.Give(*row);
        }
    }
    std::vector<std::vector<Row*>>().swap(m_grid);
    std::vector<stkCellFlow*>().swap(m_cells);
    std::vector<double>().swap(m_heights);
    m_head = 0;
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
    // In queue order, as a walk over the queue from its front would meet them.
    if (inQueueOrder && neighbours.size() - first > 1) {
        std::sort(neighbours.begin() + static_cast<std::ptrdiff_t>(first), neighbours.end(),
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
