/*
 * Checks the 3 x 3 weights that two persistence models give the neighbours of a cell. For the
 * fixed weights, an option name goes through Init to four numbers, and Weights lays these out
 * around a move. For the memory model, Cone turns a mean direction, a count and a length into a
 * cone of weights. Most checks call these static functions directly, so they need no propagation;
 * one builds a cell to check that the model's kept matrices agree with Weights.
 */
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "ModelTestHelpers.h"
#include "engine/stkCellFlow.h"
#include "engine/stkPropagation.h"
#include "models/stkPersistenceMemory.h"
#include "models/stkPersistenceWeights.h"

using stktest::MemoryDem;
using stktest::Window;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares without tolerance, so expected values must match to the last bit, and a NaN weight
// fails even where NaN is expected.
void ExpectExactly(const Neighbourhood& actual, const Neighbourhood& expected) {
    SCOPED_TRACE(stktest::Show(actual));
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(actual(k), expected(k)) << "index " << k;
    }
}

// The four weights are ordered by change of direction: straight on, 45, 90 and 135 degrees. A
// failed Init is reported but does not end the test, since gtest's ASSERT macros cannot be used in
// a function that returns a value.
std::array<double, 4> OptionWeights(const char* option) {
    stkPersistenceWeights model;
    EXPECT_TRUE(model.Init(option));
    return model.GetWeights();
}

}  // namespace

TEST(Persistence, FixedWeightsByChangeOfDirection) {
    const Neighbourhood open = Window(1, 1, 1, 1, 0, 1, 1, 1, 1);
    for (const char* option : {"default", "gamma", "cosine", "null"}) {
        SCOPED_TRACE(option);
        ExpectExactly(stkPersistenceWeights::Weights(OptionWeights(option), stkMove{}), open);
    }

    struct Case {
        const char* name;
        const char* option;
        stkMove move;
        Neighbourhood expected;
    };
    // A move is (row, column), with rows counted downwards. With the default weights 1.0, 0.8,
    // 0.4, 0.0 and a move down, the cell below gets 1.0, its two sides 0.8, left and right 0.4,
    // and both upper corners 0.0. The cell straight behind gets 0 whatever the weights are. Option
    // names match in any case.
    const Case cases[] = {
        {"default, moved down", "default", {1, 0}, Window(0.0, 0, 0.0, 0.4, 0, 0.4, 0.8, 1.0, 0.8)},
        {"gamma, moved up-left", "gamma", {-1, -1}, Window(1.5, 1.0, 1.0, 1.0, 0, 1.0, 1.0, 1.0, 0)},
        {"cosine, moved right", "COSINE", {0, 1}, Window(0, 0, 0.707, 0, 0, 1.0, 0, 0, 0.707)},
        {"null, moved down-left", "Null", {1, -1}, Window(1, 1, 0, 1, 0, 1, 1, 1, 1)},
        {"custom, moved right", nullptr, {0, 1}, Window(135, 90, 45, 0, 0, 1, 135, 90, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Here each weight is its own angle, so the result shows which entry was used; straight on
        // is 1 to tell it from the closed cells.
        const std::array<double, 4> w = c.option ? OptionWeights(c.option) : std::array<double, 4>{{1, 45, 90, 135}};
        ExpectExactly(stkPersistenceWeights::Weights(w, c.move), c.expected);
    }
}

// The model keeps the matrix of each last move: for every option and move, the cell is given what
// the weights of that option and move are.
TEST(Persistence, FixedWeightsOfACellAreThoseOfItsLastMove) {
    // Locals are destroyed in reverse order, so the propagation goes before the tile whose address
    // it was given, and the tile before its DEM.
    MemoryDem dem(10.0);
    stkTileDem tile(&dem);
    tile.SetData(RasterMatrix::Zero(8, 8));
    stkPropagation propagation(nullptr);
    propagation.AddTile(0, 0, &tile, nullptr);
    for (const char* option : {"default", "gamma", "cosine", "null"}) {
        SCOPED_TRACE(option);
        stkPersistenceWeights model;
        ASSERT_TRUE(model.Init(option));
        for (int k = 0; k < 9; ++k) {
            SCOPED_TRACE(k);
            stkCellFlow cell(&propagation, nullptr);
            // Index 0 is the move (-1, -1), 5 is (0, 1) and 4 is (0, 0), the case of no move.
            cell.lastMove = stkMove{k / 3 - 1, k % 3 - 1};
            ExpectExactly(model.GetPersistenceMatrix(&cell), stkPersistenceWeights::Weights(model.GetWeights(), cell.lastMove));
        }
    }
}

TEST(Persistence, FixedWeightsRefuseUnknownOptionsAndBrokenMoves) {
    stkPersistenceWeights model;
    ASSERT_TRUE(model.Init("default"));
    {
        stktest::LogCapture log;
        EXPECT_FALSE(model.Init("none"));
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  std::vector<std::string>{"The provided persistence option (none) for the weights method is not valid."});
        // A refused option leaves the weights of the earlier Init in place.
        EXPECT_EQ(model.GetWeights(), (std::array<double, 4>{{1.0, 0.8, 0.4, 0.0}}));
    }
    {
        stktest::LogCapture log;
        // A step of two rows closes all neighbours, whereas no move at all opens them.
        ExpectExactly(stkPersistenceWeights::Weights(model.GetWeights(), stkMove{2, 0}), Neighbourhood::Zero());
        EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"Error in the direction value (2, 0)."});
    }
}

TEST(Persistence, MemoryWithoutADirectionOpensEveryNeighbour) {
    const Neighbourhood open = Window(1, 1, 1, 1, 0, 1, 1, 1, 1);
    // No direction means an empty memory with NaN, a zero vector, or a single NaN component. The
    // cell behind the last move then stays open too, and the weights are 1 each instead of summing
    // to 1.
    ExpectExactly(stkPersistenceMemory::Cone(kNaN, kNaN, 0, 20, 120, stkMove{}), open);
    ExpectExactly(stkPersistenceMemory::Cone(0.0, 0.0, 20, 20, 120, stkMove{0, 1}), open);
    ExpectExactly(stkPersistenceMemory::Cone(-1.0, kNaN, 3, 20, 120, stkMove{0, 1}), open);
}

// In the first case each tail outside the right sector is 37.5 degrees long and holds 37.5^2 / (2
// 60^2) = 0.1953125, which leaves 1 - 2 * 0.1953125 = 0.609375 for the right neighbour.
TEST(Persistence, MemoryCone) {
    // The terrain rises towards the left, so the mean downhill direction points to the right
    // neighbour (azimuth 90). Opening 120: a = 60, the cone runs from 30 to 150 degrees.
    ExpectExactly(stkPersistenceMemory::Cone(-0.4, 0.0, 20, 20, 120, stkMove{0, 1}),
                  Window(0, 0, 0.1953125, 0, 0, 0.609375, 0, 0, 0.1953125));
    // Rising downwards: downhill is up (azimuth 0), the cone wraps across north.
    ExpectExactly(stkPersistenceMemory::Cone(0.0, 2.0, 20, 20, 120, stkMove{-1, 0}),
                  Window(0.1953125, 0.609375, 0.1953125, 0, 0, 0, 0, 0, 0));
    // Opening 300 around azimuth 0 (a = 150, from -150 to 150): the end sectors hold 37.5 degrees
    // of the cone each, 37.5^2 / (2 150^2) = 0.03125; the whole sectors left and right
    // 22.5 (2 (-112.5) + 45 + 300) / 150^2 = 0.12, up-left and up-right 0.21; up 0.2775.
    ExpectExactly(stkPersistenceMemory::Cone(0.0, 1.0, 20, 20, 300, stkMove{}),
                  Window(0.21, 0.2775, 0.21, 0.12, 0, 0.12, 0.03125, 0, 0.03125));
}

TEST(Persistence, MemoryConeIntegratesToOne) {
    struct Case {
        double x;
        double y;
        double opening;
    };
    const Case cases[] = {{-1.0, 0.3, 200}, {0.7, -0.2, 90}, {0.1, 0.9, 314.5}, {-3.0, -3.0, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        // The memory is full and there is no last move, so neither blending nor a closed cell
        // behind changes the sum.
        const Neighbourhood w = stkPersistenceMemory::Cone(c.x, c.y, 20, 20, c.opening, stkMove{});
        EXPECT_NEAR(w.sum(), 1.0, 1e-12);
        EXPECT_EQ(w(4), 0.0);
        EXPECT_TRUE((w >= 0.0).all()) << stktest::Show(w);
    }
}

TEST(Persistence, MemoryBlendsTowardsUniformWhileNotFull) {
    // n = 5 of L = 20: M = 0.25, each weight 0.25 w + 0.09375; then the centre and the cell the
    // mass came from (left of a cell that moved right) are closed.
    const double b = 0.09375;
    // The uniform part is (1 - 0.25) / 8 = 0.09375. The share of the closed left cell is not
    // spread over the others, so the weights sum to 0.90625.
    ExpectExactly(stkPersistenceMemory::Cone(-0.4, 0.0, 5, 20, 120, stkMove{0, 1}),
                  Window(b, b, 0.25 * 0.1953125 + b, 0, 0, 0.25 * 0.609375 + b, b, b, 0.25 * 0.1953125 + b));
}

TEST(Persistence, MemoryInitChecksLengthThenOpening) {
    struct Case {
        int length;
        double opening;
        const char* message;
    };
    // Length 1 with opening 10 breaks both limits but reports the length only. An opening of
    // exactly 90 is accepted, one of exactly 315 is not.
    const Case cases[] = {
        {1, 120, "The length must be superior to 1."},
        {1, 10, "The length must be superior to 1."},
        {2, 89.5, "The opening must be superior to 90\u00b0."},
        {2, 315, "The opening must be inferior to 315\u00b0."},
        {2, 90, nullptr},
        {2, 314.5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        stktest::LogCapture log;
        stkPersistenceMemory model;
        EXPECT_EQ(model.Init(c.length, c.opening), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{c.message});
            // A refused Init changes neither value: with length 2 and opening 89.5, the valid
            // length is not taken over either.
            EXPECT_EQ(model.GetMemoryLength(), 20);
            EXPECT_EQ(model.GetOpening(), 120.0);
        } else {
            EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
            EXPECT_EQ(model.GetMemoryLength(), c.length);
            EXPECT_EQ(model.GetOpening(), c.opening);
        }
    }
    EXPECT_TRUE(stkPersistenceMemory().UsesDirMemory());
    EXPECT_FALSE(stkPersistenceWeights().UsesDirMemory());
}
