#include <cstddef>

#include <gtest/gtest.h>

#include "engine/stkChunkedList.h"

namespace {
// Chunks of 4 elements: the cases below cross several chunk boundaries.
using SmallChunks = stkChunkedList<int, 2>;
}  // namespace

TEST(ChunkedList, EveryElementIsReadBackAcrossChunkBoundaries) {
    for (size_t length : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(8), size_t(13)}) {
        SCOPED_TRACE(testing::Message() << length << " elements");
        SmallChunks list;
        for (size_t k = 0; k < length; ++k) list.push_back(static_cast<int>(10 * k));
        ASSERT_EQ(list.size(), length);
        EXPECT_EQ(list.empty(), length == 0);
        for (size_t k = 0; k < length; ++k) EXPECT_EQ(list[k], static_cast<int>(10 * k)) << "element " << k;
    }
}

TEST(ChunkedList, ElementsStayInPlaceWhileTheListGrows) {
    SmallChunks list;
    list.push_back(1);
    for (int k = 0; k < 3; ++k) list.push_back(0);
    // The first chunk is full: what is appended now goes into new chunks.
    const int* first = &list[0];
    const int* fourth = &list[3];
    for (int k = 0; k < 20; ++k) list.push_back(k);
    list[3] = 7;
    EXPECT_EQ(first, &list[0]);
    EXPECT_EQ(fourth, &list[3]);
    EXPECT_EQ(*fourth, 7);
}

TEST(ChunkedList, ShrinkingKeepsTheElements) {
    SmallChunks list;
    for (int k = 0; k < 6; ++k) list.push_back(k);
    list.shrink_to_fit();
    ASSERT_EQ(list.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(list[static_cast<size_t>(k)], k);
    // Appending after a shrink goes on where the list ended.
    list.push_back(6);
    list.push_back(7);
    list.push_back(8);
    ASSERT_EQ(list.size(), 9u);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(list[static_cast<size_t>(k)], k);
}
