#ifndef STK_TEST_MODEL_TEST_HELPERS_H
#define STK_TEST_MODEL_TEST_HELPERS_H

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "base/stkTypes.h"

namespace stktest {

// A 3 x 3 window written out by rows, as it lies on the map (up on top).
inline Neighbourhood Window(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                            double a8) {
    Neighbourhood n;
    n << a0, a1, a2, a3, a4, a5, a6, a7, a8;
    return n;
}

// Neighbour minus centre, as the moving cell gives them.
inline Neighbourhood Differences(const Neighbourhood& heights) {
    return heights - heights(4);
}

// The cell size to the edge neighbours, the diagonal to the corners, 0 at the centre.
inline Neighbourhood PlainDistances(double cellSize) {
    const double diagonal = std::sqrt(2.0) * cellSize;
    return Window(diagonal, cellSize, diagonal, cellSize, 0.0, cellSize, diagonal, cellSize, diagonal);
}

inline std::string Show(const Neighbourhood& n) {
    std::string text;
    for (int k = 0; k < 9; ++k) {
        text += std::to_string(n(k)) + (k % 3 == 2 ? "\n" : " ");
    }
    return text;
}

// One call of a model's parameter setter: what it returns, what it stores, what it logs.
struct SetterCase {
    const char* name;
    double value;
    bool accepted;
    double stored;
    const char* message;  // the one error logged, or nullptr for none
};

// set(value) -> bool, get() -> double.
template <class Set, class Get>
void CheckSetter(const SetterCase& c, Set set, Get get) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_EQ(set(c.value), c.accepted);
    EXPECT_EQ(get(), c.stored);
    const std::vector<std::string> errors = log.Texts(wxLOG_Error);
    if (c.message) {
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
    } else {
        EXPECT_TRUE(errors.empty()) << log.Dump();
    }
}

}  // namespace stktest

#endif
