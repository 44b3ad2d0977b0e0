#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "engine/stkListCells.h"

namespace {

// The re-sort exactly as the algorithm is written, recursion on the left part included. It
// counts its recursion depth; it cannot take an empty range.
void LiteralQuickSort(std::vector<double>& h, std::vector<int>& items, int first, int last, int depth, int& maxDepth) {
    maxDepth = std::max(maxDepth, depth);
    do {
        const double pivot = h[(first + last) / 2];
        int i = first;
        int j = last;
        do {
            while (h[i] > pivot) i++;
            while (h[j] < pivot) j--;
            if (j < i) break;
            if (i != j) {
                std::swap(h[i], h[j]);
                std::swap(items[i], items[j]);
            }
            i++;
            j--;
        } while (j >= i);
        if (first < j) LiteralQuickSort(h, items, first, j, depth + 1, maxDepth);
        first = i;
    } while (first < last);
}

std::vector<int> Iota(size_t n) {
    std::vector<int> items(n);
    std::iota(items.begin(), items.end(), 0);
    return items;
}

// Heights for which the middle element of every range is its lowest: the literal sort then
// splits one cell off per level and recurses on the rest.
std::vector<double> SplitOneOffHeights(int n) {
    std::vector<int> slot = Iota(n);  // slot[position] = item at that position
    std::vector<double> heights(n, 0.0);
    int next = 0;
    int last = n - 1;
    while (last > 0) {
        const int mid = last / 2;
        heights[slot[mid]] = next++;
        // The partition of [0, last] around its lowest element swaps it to the end.
        std::swap(slot[mid], slot[last]);
        --last;
    }
    heights[slot[0]] = next;
    return heights;
}

}  // namespace

TEST(ListCells, ReSortMatchesTheWrittenAlgorithmWithTies) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        const int n = 2 + static_cast<int>(random() % 60);
        const int distinct = 1 + static_cast<int>(random() % 4);  // few values: many ties
        const bool withNaN = round % 5 == 0;                          // NaN stops both scans
        std::vector<double> heights(n);
        for (double& height : heights) {
            const int value = static_cast<int>(random() % (distinct + (withNaN ? 1 : 0)));
            height = value == distinct ? std::nan("") : 100.0 + value;
        }

        std::vector<double> literalHeights = heights;
        std::vector<int> literalItems = Iota(n);
        int depth = 0;
        LiteralQuickSort(literalHeights, literalItems, 0, n - 1, 0, depth);

        std::vector<int> items = Iota(n);
        stkListCells::QuickSortByHeight(heights, items, 0, n - 1);
        ASSERT_EQ(items, literalItems) << "round " << round;
        if (!withNaN) {
            ASSERT_EQ(heights, literalHeights);
            ASSERT_TRUE(std::is_sorted(heights.rbegin(), heights.rend()));
        }
    }
}

TEST(ListCells, ReSortOfFewerThanTwoCellsReadsNothing) {
    // The written loop runs once before testing its range: on an empty list it read h[0].
    std::vector<double> heights;
    std::vector<int> items;
    stkListCells::QuickSortByHeight(heights, items, 0, -1);
    EXPECT_TRUE(heights.empty());

    std::vector<double> one = {4.0};
    std::vector<int> item = {7};
    stkListCells::QuickSortByHeight(one, item, 0, 0);
    EXPECT_EQ(item[0], 7);
}

namespace {
struct DeepSort {
    std::vector<double> heights;
    std::vector<int> items;
};

void* SortOnSmallStack(void* data) {
    DeepSort* sort = static_cast<DeepSort*>(data);
    stkListCells::QuickSortByHeight(sort->heights, sort->items, 0, static_cast<int>(sort->heights.size()) - 1);
    return nullptr;
}
}  // namespace

TEST(ListCells, ReSortRecursionDepthStaysLogarithmic) {
    // The input is one on which the written recursion goes as deep as the list is long.
    const int small = 3000;
    std::vector<double> heights = SplitOneOffHeights(small);
    std::vector<double> literalHeights = heights;
    std::vector<int> literalItems = Iota(small);
    int depth = 0;
    LiteralQuickSort(literalHeights, literalItems, 0, small - 1, 0, depth);
    ASSERT_GT(depth, small / 2) << "the input does not defeat the written recursion";

    std::vector<int> items = Iota(small);
    stkListCells::QuickSortByHeight(heights, items, 0, small - 1);
    EXPECT_EQ(items, literalItems);

    // 20000 cells on a 128 KiB stack: a recursion as deep as the list would overflow it.
    DeepSort sort;
    sort.heights = SplitOneOffHeights(20000);
    sort.items = Iota(sort.heights.size());
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, SortOnSmallStack, &sort), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(std::is_sorted(sort.heights.rbegin(), sort.heights.rend()));
}

namespace {
struct QueueFixture {
    explicit QueueFixture(const RasterMatrix& heights) : dem(10.0), tile(&dem), propagation(nullptr) {
        tile.SetData(heights);
        propagation.AddTile(0, 0, &tile, nullptr);
    }
    stkCellFlow* Cell(int row, int col) {
        stkCellFlow* cell = new stkCellFlow(&propagation, nullptr);
        cell->SetPosition(0, row, col);
        return cell;
    }
    stktest::MemoryDem dem;
    stkTileDem tile;
    stkPropagation propagation;
};

std::vector<stkCellFlow*> Cells(const stkListCells& queue) {
    return std::vector<stkCellFlow*>(queue.GetCells().begin(), queue.GetCells().end());
}
}  // namespace

TEST(ListCells, FirstInFirstOut) {
    QueueFixture fixture(RasterMatrix::Zero(6, 6));
    stkListCells queue;
    EXPECT_FALSE(queue.HasCells());
    stkCellFlow* a = fixture.Cell(2, 2);
    stkCellFlow* b = fixture.Cell(2, 3);
    stkCellFlow* c = fixture.Cell(3, 2);
    queue.Push(a);
    queue.Push(b);
    queue.Push(c);
    for (stkCellFlow* expected : {a, b, c}) {
        ASSERT_TRUE(queue.HasCells());
        EXPECT_EQ(queue.Front(), expected);
        queue.Pop();
        delete expected;
    }
    EXPECT_FALSE(queue.HasCells());
}

TEST(ListCells, SortByHeightPutsTheHighestFirst) {
    RasterMatrix heights = RasterMatrix::Zero(6, 6);
    heights(2, 2) = 10;
    heights(2, 3) = 30;
    heights(3, 2) = 20;
    QueueFixture fixture(heights);
    stkListCells queue;  // deletes the cells
    stkCellFlow* low = fixture.Cell(2, 2);
    stkCellFlow* high = fixture.Cell(2, 3);
    stkCellFlow* middle = fixture.Cell(3, 2);
    queue.Push(low);
    queue.Push(high);
    queue.Push(middle);
    queue.SortByHeight();
    EXPECT_EQ(Cells(queue), (std::vector<stkCellFlow*>{high, middle, low}));

    stkListCells single;
    stkCellFlow* only = fixture.Cell(2, 2);
    single.Push(only);
    single.SortByHeight();
    EXPECT_EQ(Cells(single), std::vector<stkCellFlow*>{only});
}

TEST(ListCells, SortByHeightKeepsTheOrderOfTheReSortForEqualHeights) {
    // Heights 5, 7, 5, 5, 7, 5 in queue order: the re-sort gives the items 4, 1, 5, 3, 0, 2, not
    // the queue order of a stable sort (1, 4, 0, 2, 3, 5).
    const std::vector<double> values = {5, 7, 5, 5, 7, 5};
    RasterMatrix heights = RasterMatrix::Zero(6, 10);
    for (size_t k = 0; k < values.size(); ++k) heights(2, 2 + static_cast<int>(k)) = values[k];
    QueueFixture fixture(heights);
    stkListCells queue;
    std::vector<stkCellFlow*> pushed;
    for (size_t k = 0; k < values.size(); ++k) {
        pushed.push_back(fixture.Cell(2, 2 + static_cast<int>(k)));
        queue.Push(pushed.back());
    }
    queue.SortByHeight();

    std::vector<double> literalHeights = values;
    std::vector<int> literalItems = Iota(values.size());
    int depth = 0;
    LiteralQuickSort(literalHeights, literalItems, 0, static_cast<int>(values.size()) - 1, 0, depth);
    std::vector<stkCellFlow*> expected;
    for (int item : literalItems) expected.push_back(pushed[item]);
    EXPECT_EQ(Cells(queue), expected);
    EXPECT_EQ(literalItems, (std::vector<int>{4, 1, 5, 3, 0, 2}));
}

TEST(ListCells, CellsOnOtherTilesCompareByAbsoluteHeight) {
    QueueFixture fixture(RasterMatrix::Constant(6, 6, 50.0));
    stkTileDem second(&fixture.dem);
    second.SetData(RasterMatrix::Constant(6, 6, 80.0));
    fixture.propagation.AddTile(1, 0, &second, nullptr);

    stkListCells queue;
    stkCellFlow* onFirst = fixture.Cell(2, 2);
    stkCellFlow* onSecond = new stkCellFlow(&fixture.propagation, nullptr);
    onSecond->SetPosition(1, 2, 2);
    queue.Push(onFirst);
    queue.Push(onSecond);
    queue.SortByHeight();
    EXPECT_EQ(Cells(queue), (std::vector<stkCellFlow*>{onSecond, onFirst}));
}

TEST(ListCells, CollectNeighboursTakesTheWindowOfTheSameTileInQueueOrder) {
    QueueFixture fixture(RasterMatrix::Zero(10, 10));
    stkTileDem second(&fixture.dem);
    second.SetData(RasterMatrix::Zero(10, 10));
    fixture.propagation.AddTile(1, 0, &second, nullptr);

    stkListCells queue;
    stkCellFlow* far = fixture.Cell(5, 7);
    stkCellFlow* corner = fixture.Cell(6, 6);
    stkCellFlow* same = fixture.Cell(5, 5);
    stkCellFlow* otherTile = new stkCellFlow(&fixture.propagation, nullptr);
    otherTile->SetPosition(1, 5, 5);
    stkCellFlow* up = fixture.Cell(4, 5);
    for (stkCellFlow* cell : {far, corner, same, otherTile, up}) queue.Push(cell);

    std::vector<stkCellFlow*> neighbours;
    queue.CollectNeighbours(0, 5, 5, neighbours);
    EXPECT_EQ(neighbours, (std::vector<stkCellFlow*>{corner, same, up}));
}

// The lookup cuts each row into blocks of columns: a window or a merge target on either side of a
// block edge is found like any other, and a column just outside the window is not taken.
TEST(ListCells, LookupsAcrossABlockEdgeOfTheRow) {
    QueueFixture fixture(RasterMatrix::Zero(10, 10));
    stkListCells queue;
    for (int edge : {64, 128, 1023}) {
        SCOPED_TRACE(edge);
        std::vector<stkCellFlow*> cells;
        for (int col : {edge - 2, edge - 1, edge, edge + 1}) {
            if (col >= kTileSize) continue;
            cells.push_back(fixture.Cell(5, col));
            cells.back()->lastMove = stkMove{0, 1};
            queue.Push(cells.back());
        }
        std::vector<stkCellFlow*> neighbours;
        queue.CollectNeighbours(0, 4, edge, neighbours);
        // The cell two columns to the left lies outside the window.
        EXPECT_EQ(neighbours, std::vector<stkCellFlow*>(cells.begin() + 1, cells.end()));
        EXPECT_EQ(queue.FindMergeTarget(0, 5, edge - 1, 0, 1), cells[1]);
        EXPECT_EQ(queue.FindMergeTarget(0, 5, edge, 0, 1), cells[2]);
        while (queue.HasCells()) {
            stkCellFlow* front = queue.Front();
            queue.Pop();
            delete front;
        }
        neighbours.clear();
        queue.CollectNeighbours(0, 4, edge, neighbours);
        EXPECT_TRUE(neighbours.empty());
    }
}

// The numbers a propagation keeps per position belong to one position of one tile record, and a
// new queue starts with none of them, also where it reuses the memory of an earlier one on the
// same thread: a number left over would hand a position the weights of another.
TEST(ListCells, PositionNumbersBelongToOnePositionOfOneQueue) {
    for (bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "destroyed");
        {
            stkListCells queue;
            queue.WeightsNumber(0, 3, 63) = 7;
            queue.StoredCellNumber(0, 3, 63) = 9;
            EXPECT_EQ(queue.WeightsNumber(0, 3, 63), 7);
            EXPECT_EQ(queue.StoredCellNumber(0, 3, 63), 9);
            EXPECT_EQ(queue.WeightsNumber(0, 3, 64), 0);
            EXPECT_EQ(queue.WeightsNumber(0, 3, 62), 0);
            EXPECT_EQ(queue.WeightsNumber(0, 4, 63), 0);
            EXPECT_EQ(queue.WeightsNumber(1, 3, 63), 0);
            EXPECT_EQ(queue.StoredCellNumber(1, 3, 63), 0);
            if (released) {
                queue.ReleaseIndex();
                EXPECT_EQ(queue.WeightsNumber(0, 3, 63), 0);
                EXPECT_EQ(queue.StoredCellNumber(0, 3, 63), 0);
                queue.WeightsNumber(0, 3, 63) = 5;
            }
        }
        stkListCells next;
        EXPECT_EQ(next.WeightsNumber(0, 3, 63), 0);
        EXPECT_EQ(next.StoredCellNumber(0, 3, 63), 0);
        EXPECT_EQ(next.WeightsNumber(1, 3, 63), 0);
    }
}
