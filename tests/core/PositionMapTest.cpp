/*
 * Applies each operation to both maps, compares the value at every insert and the whole key range
 * at intervals, then checks that Release leaves the map empty. The fixed seed makes a failure
 * repeatable.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/stkPositionMap.h"
#include "base/stkTypes.h"

// The map against std::map under a long random sequence of inserts and erases, with clustered
// keys (neighbouring cell positions) as the engine makes them.
TEST(PositionMap, AgreesWithAnOrderedMap) {
    stkPositionMap<int> map;
    std::map<uint64_t, int> reference;
    std::mt19937_64 random(7);
    for (int step = 0; step < 200000; ++step) {
        // Only 3600 keys for 200000 steps, so keys are often inserted again after an erase, and
        // erases also hit absent keys, which must change nothing.
        const int row = static_cast<int>(random() % 60);
        const int col = static_cast<int>(random() % 60);
        const uint64_t key = PackCellPosition(row, col);
        switch (random() % 3) {
            case 0:
            case 1: {
                int& value = map.FindOrInsert(key, step);
                // emplace keeps the value of a key already present, so FindOrInsert must return
                // the older step there, not the new one.
                auto inserted = reference.emplace(key, step);
                ASSERT_EQ(value, inserted.first->second);
                break;
            }
            case 2:
                map.Erase(key);
                reference.erase(key);
                break;
        }
        if (step % 997 == 0) {
            ASSERT_EQ(map.Size(), reference.size());
            for (int r = 0; r < 60; ++r) {
                for (int c = 0; c < 60; ++c) {
                    const uint64_t k = PackCellPosition(r, c);
                    auto it = reference.find(k);
                    int* found = map.Find(k);
                    ASSERT_EQ(found != nullptr, it != reference.end());
                    if (found) {
                        ASSERT_EQ(*found, it->second);
                    }
                }
            }
        }
    }
    map.Release();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(PackCellPosition(1, 1)), nullptr);
}
