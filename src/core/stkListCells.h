#ifndef STK_LIST_CELLS_H
#define STK_LIST_CELLS_H

#include <deque>
#include <utility>
#include <vector>

#include <wx/object.h>

class stkCellFlow;

// The first-in, first-out queue of the cells a propagation still has to process. Cells are
// pushed at the back and popped from the front; every few steps the whole queue is re-ordered
// by height so that the highest cells come first. Belongs to one propagation, used by one thread
// at a time.
class stkListCells : public wxObject {
  public:
    stkListCells() = default;
    // Deletes every cell still queued.
    ~stkListCells() override;

    stkListCells(const stkListCells&) = delete;
    stkListCells& operator=(const stkListCells&) = delete;

    // Appends the cell at the back; the queue takes ownership.
    void Push(stkCellFlow* cell);
    // The front cell; only called while the queue holds cells.
    stkCellFlow* Front() const { return m_cells.front(); }
    // Removes the front cell without deleting it: the caller, which took it with Front, owns it.
    void Pop() { m_cells.pop_front(); }
    bool HasCells() const { return !m_cells.empty(); }
    int GetCount() const { return static_cast<int>(m_cells.size()); }
    const std::deque<stkCellFlow*>& GetCells() const { return m_cells; }

    // The queued cells of tile record tileIndex whose row and column lie within one cell of
    // (row, col), the position itself included, in queue order.
    void CollectNeighbours(int tileIndex, int row, int col, std::vector<stkCellFlow*>& neighbours) const;

    // Re-orders the queued cells by the absolute height of their position, highest first. The
    // order of cells of equal height is the one QuickSortByHeight leaves. Always true.
    bool SortByHeight();

    // Sorts the parallel lists together on the heights, descending, from index first to index
    // last inclusive: Hoare's partition around the middle element. Not stable: the order it gives
    // equal heights is part of the result (later merges depend on it). The recursion goes into the
    // smaller part and the larger one is sorted in the loop, which keeps the depth logarithmic;
    // the two parts are disjoint, so the order of their sorting does not change the result.
    template <typename T>
    static void QuickSortByHeight(std::vector<double>& heights, std::vector<T>& items, int first, int last);

  private:
    std::deque<stkCellFlow*> m_cells;  // owned
};

template <typename T>
void stkListCells::QuickSortByHeight(std::vector<double>& heights, std::vector<T>& items, int first, int last) {
    while (first < last) {
        const double pivot = heights[(first + last) / 2];
        int i = first;
        int j = last;
        do {
            // Both scans stop at an element equal to the pivot (or NaN), which bounds them.
            while (heights[i] > pivot) ++i;
            while (heights[j] < pivot) --j;
            if (j < i) break;
            if (i != j) {
                std::swap(heights[i], heights[j]);
                std::swap(items[i], items[j]);
            }
            ++i;
            --j;
        } while (j >= i);

        // Left part first..j, right part i..last.
        if (j - first < last - i) {
            if (first < j) QuickSortByHeight(heights, items, first, j);
            first = i;
        } else {
            if (i < last) QuickSortByHeight(heights, items, i, last);
            last = j;
        }
    }
}

#endif
