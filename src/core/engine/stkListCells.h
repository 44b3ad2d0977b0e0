#ifndef STK_LIST_CELLS_H
#define STK_LIST_CELLS_H

#include <cstdint>
#include <cstddef>
#include <utility>
#include <vector>

#include <wx/object.h>

#include "tiles/stkTileGrid.h"

class stkCellFlow;

// The first-in, first-out queue of the cells a propagation still has to process. Cells are
// pushed at the back and popped from the front; every few steps the whole queue is re-ordered
// by height so that the highest cells come first. Belongs to one propagation, used by one thread
// at a time.
class stkListCells : public wxObject {
  public:
    // The queued cells from the front to the back.
    struct Range {
        stkCellFlow* const* first;
        stkCellFlow* const* last;
        stkCellFlow* const* begin() const { return first; }
        stkCellFlow* const* end() const { return last; }
        size_t size() const { return static_cast<size_t>(last - first); }
    };

    stkListCells();
    // Deletes every cell still queued.
    ~stkListCells() override;

    stkListCells(const stkListCells&) = delete;
    stkListCells& operator=(const stkListCells&) = delete;

    // Appends the cell at the back; the queue takes ownership. The cell's position must not change
    // while it is queued.
    void Push(stkCellFlow* cell);
    // The front cell; only called while the queue holds cells.
    stkCellFlow* Front() const { return m_cells[m_head]; }
    // Removes the front cell without deleting it: the caller, which took it with Front, owns it.
    void Pop();
    bool HasCells() const { return m_head < m_cells.size(); }
    int GetCount() const { return static_cast<int>(m_cells.size() - m_head); }
    Range GetCells() const { return Range{m_cells.data() + m_head, m_cells.data() + m_cells.size()}; }

    // The queued cells of tile record tileIndex whose row and column lie within one cell of
    // (row, col), the position itself included, in queue order. Looked up by position: the cost
    // does not grow with the queue.
    // inQueueOrder false leaves them in no particular order, for a caller that treats each alike.
    void CollectNeighbours(int tileIndex, int row, int col, std::vector<stkCellFlow*>& neighbours,
                           bool inQueueOrder = true) const;
    // Appends the queued cells at (row, col) of tile record tileIndex, in no particular order.
    void CollectAt(int tileIndex, int row, int col, std::vector<stkCellFlow*>& cells) const;
    // Puts the queued cells from index first on in queue order.
    static void SortInQueueOrder(std::vector<stkCellFlow*>& cells, size_t first);
    // The queued cell at (row, col) of tile record tileIndex whose last move is (dRow, dCol), the
    // first in queue order, or null: the cell a share moving that way merges into.
    stkCellFlow* FindMergeTarget(int tileIndex, int row, int col, int dRow, int dCol) const;
    // Gives back the memory of the position lookup of an empty queue, the numbers below included.
    void ReleaseIndex();

    // Two numbers the propagation keeps for each position while it moves, stored beside the
    // position's queued cells so that they cost no lookup of their own: the number of the
    // position's spreading weights and that of the cell stored there. 0 until set; the reference
    // stays valid until ReleaseIndex.
    int& WeightsNumber(int tileIndex, int row, int col) { return At(tileIndex, row, col).weights[Column(col)]; }
    int& StoredCellNumber(int tileIndex, int row, int col) {
        return At(tileIndex, row, col).stored[Column(col)];
    }

    // Re-orders the queued cells by the absolute height of their position, highest first. The
    // order of cells of equal height is the one QuickSortByHeight leaves.
    void SortByHeight();

    // Sorts the parallel lists together on the heights, descending, from index first to index
    // last inclusive: Hoare's partition around the middle element. Not stable: the order it gives
    // equal heights is part of the result (later merges depend on it). The recursion goes into the
    // smaller part and the larger one is sorted in the loop, which keeps the depth logarithmic;
    // the two parts are disjoint, so the order of their sorting does not change the result.
    template <typename T>
    static void QuickSortByHeight(std::vector<double>& heights, std::vector<T>& items, int first, int last);
    // The same sort over any storage: height(i) reads element i's height, swap(i, j) exchanges two.
    template <typename HeightAt, typename Swap>
    static void QuickSortBy(HeightAt height, Swap swap, int first, int last);

  private:
    // The position lookup: per tile record, each row cut into blocks of kBlockLength columns,
    // allocated when a position of the block is first used. A block holds, per column, the first
    // queued cell of a chain through stkCellFlow::nextAtPosition (null where none is queued) and
    // the propagation's two numbers. Blocks rather than whole rows: a propagation a few cells wide
    // pays for its own columns only.
    static const int kBlockLength = 64;
    static const int kBlocksPerRow = kTileSize / kBlockLength;  // columns of a record / kBlockLength
    struct Block {
        stkCellFlow* heads[kBlockLength];
        int weights[kBlockLength];
        int stored[kBlockLength];
    };

    // The block of the position, allocated on first use.
    Block& At(int tileIndex, int row, int col) {
        Block* block = BlockIfAny(tileIndex, row, col);
        return block ? *block : Allocate(tileIndex, row, col);
    }
    static_assert((kBlockLength & (kBlockLength - 1)) == 0, "a block's column is taken with a mask");
    // The column within its block, for a column of the record.
    static int Column(int col) { return col & (kBlockLength - 1); }
    static size_t BlockIndex(int row, int col) {
        return static_cast<size_t>(row) * kBlocksPerRow + static_cast<size_t>(col) / kBlockLength;
    }
    Block& Allocate(int tileIndex, int row, int col);
    // The block of the position, or null where none was allocated.
    Block* BlockIfAny(int tileIndex, int row, int col) const {
        if (tileIndex < 0 || static_cast<size_t>(tileIndex) >= m_grid.size()) return nullptr;
        if (row < 0 || col < 0 || col >= kTileSize) return nullptr;
        const std::vector<Block*>& blocks = m_grid[tileIndex];
        const size_t index = BlockIndex(row, col);
        return index < blocks.size() ? blocks[index] : nullptr;
    }
    stkCellFlow*& Head(int tileIndex, int row, int col) { return At(tileIndex, row, col).heads[Column(col)]; }
    const stkCellFlow* HeadIfAny(int tileIndex, int row, int col) const {
        const Block* block = BlockIfAny(tileIndex, row, col);
        return block ? block->heads[Column(col)] : nullptr;
    }
    void IndexAdd(stkCellFlow* cell);
    void IndexRemove(stkCellFlow* cell);
    // Drops the popped cells at the front of the storage.
    void Compact();

    // The queue: m_cells[m_head] is the front; the cells before it have been popped.
    std::vector<stkCellFlow*> m_cells;  // owned from m_head on
    std::vector<double> m_heights;      // the height of each cell of m_cells, for the re-sort
    size_t m_head;
    // Blocks by tile record, then by row * kBlocksPerRow + column / kBlockLength.
    std::vector<std::vector<Block*>> m_grid;  // owned blocks
    // Rank of the next cell pushed; ranks grow from the front of the queue to its back.
    uint64_t m_nextRank;
};

template <typename HeightAt, typename Swap>
void stkListCells::QuickSortBy(HeightAt height, Swap swap, int first, int last) {
    while (first < last) {
        const double pivot = height((first + last) / 2);
        int i = first;
        int j = last;
        do {
            // Both scans stop at an element equal to the pivot (or NaN), which bounds them.
            while (height(i) > pivot) ++i;
            while (height(j) < pivot) --j;
            if (j < i) break;
            if (i != j) swap(i, j);
            ++i;
            --j;
        } while (j >= i);

        // Left part first..j, right part i..last.
        if (j - first < last - i) {
            if (first < j) QuickSortBy(height, swap, first, j);
            first = i;
        } else {
            if (i < last) QuickSortBy(height, swap, i, last);
            last = j;
        }
    }
}

template <typename T>
void stkListCells::QuickSortByHeight(std::vector<double>& heights, std::vector<T>& items, int first, int last) {
    QuickSortBy([&heights](int i) { return heights[i]; },
                [&heights, &items](int i, int j) {
                    std::swap(heights[i], heights[j]);
                    std::swap(items[i], items[j]);
                },
                first, last);
}

#endif
