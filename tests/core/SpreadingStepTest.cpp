#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "TestHelpers.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "engine/stkListCells.h"
#include "engine/stkNeighbourhoodMath.h"
#include "engine/stkSpreading.h"
#include "run/stkOutputCanvas.h"

using stktest::CellFunction;
using stktest::Constant;
using stktest::MemoryDem;
using stktest::StubFriction;
using stktest::StubPersistence;
using stktest::StubSpreading;
using stktest::Window;

namespace {

// One propagation on one in-memory tile (cell size 10) and a spreading algorithm built from
// stand-in models. The cells it makes belong to the propagation's queue or to the test.
struct StepFixture {
    StepFixture(const RasterMatrix& heights, CellFunction energies, CellFunction persistence,
                StubSpreading::WeightsFunction weights, bool avoidStraightPatterns = false, bool dirMemory = false)
        : dem(10.0), tile(&dem), propagation(nullptr), spreading(weights, avoidStraightPatterns) {
        tile.SetData(heights);
        propagation.AddTile(0, 0, &tile, nullptr);
        spreading.SetFriction(new StubFriction(energies));
        spreading.SetPersistence(new StubPersistence(persistence, dirMemory));
    }

    stkCellFlow* Cell(int row, int col, double proportion = 1.0) {
        stkCellFlow* cell = new stkCellFlow(&propagation, &spreading);
        cell->SetPosition(0, row, col);
        cell->proportion = proportion;
        return cell;
    }
    stkCellFlowDirMemory* MemoryCell(int row, int col, int length) {
        stkCellFlowDirMemory* cell = new stkCellFlowDirMemory(&propagation, &spreading);
        cell->SetMemoryLength(length);
        cell->ResetMemory();
        cell->SetPosition(0, row, col);
        return cell;
    }
    // A cell waiting in the queue, arrived at (row, col) by the move (dRow, dCol).
    stkCellFlow* Queued(int row, int col, int dRow, int dCol, double proportion, double energy) {
        stkCellFlow* cell = Cell(row, col, proportion);
        cell->RecordMove(dRow, dCol);
        cell->energy = energy;
        propagation.GetQueue()->Push(cell);
        return cell;
    }
    std::vector<stkCellFlow*> QueuedCells() const {
        return std::vector<stkCellFlow*>(propagation.GetQueue()->GetCells().begin(),
                                         propagation.GetQueue()->GetCells().end());
    }
    const stkChunkedList<stkStoredCell>& Stored() const { return propagation.GetTile(0).cells; }
    // The queued cell at (row, col), or null.
    stkCellFlow* QueuedAt(int row, int col) const {
        for (stkCellFlow* cell : QueuedCells()) {
            if (cell->row == row && cell->col == col) return cell;
        }
        return nullptr;
    }

    MemoryDem dem;
    stkTileDem tile;
    stkPropagation propagation;
    StubSpreading spreading;
};

CellFunction Fixed(const Neighbourhood& values) {
    return [values](stkCellFlow*) { return values; };
}

StubSpreading::WeightsFunction FixedWeights(const Neighbourhood& values) {
    return [values](stkCellFlow*, double) { return values; };
}

const RasterMatrix kFlat = RasterMatrix::Constant(9, 9, 100.0);

std::vector<int> History(const stkCellFlow& cell) {
    return std::vector<int>(cell.moveHistory, cell.moveHistory + 4);
}

}  // namespace

TEST(SpreadingStep, ThresholdAcceptsItsRangeOnly) {
    StubSpreading spreading(FixedWeights(Constant(0)));
    EXPECT_EQ(spreading.GetSusceptibilityThreshold(), 0.0003);
    EXPECT_TRUE(spreading.SetSusceptibilityThreshold(1e-10));
    EXPECT_TRUE(spreading.SetSusceptibilityThreshold(0.01));

    stktest::LogCapture log;
    EXPECT_FALSE(spreading.SetSusceptibilityThreshold(0.02));
    EXPECT_TRUE(log.Has(wxLOG_Error, "The susceptibility threshold cannot be superior to 10^(-2)")) << log.Dump();
    EXPECT_FALSE(spreading.SetSusceptibilityThreshold(1e-11));
    EXPECT_TRUE(log.Has(wxLOG_Error, "The susceptibility threshold cannot be inferior to 10^(-10)")) << log.Dump();
    EXPECT_EQ(spreading.GetSusceptibilityThreshold(), 0.01);
}

TEST(SpreadingStep, ShareBelowThresholdGoesToTheExcess) {
    StepFixture fixture(kFlat, Fixed(Constant(1)), Fixed(EightNeighbours()), FixedWeights(EightNeighbours()));
    // An excess waiting above its threshold reaches the queued cells first, not the cell.
    stkCellFlow* waiting = fixture.Queued(7, 7, 0, 1, 0.5, 1.0);
    fixture.propagation.AddExcess(0.0002);

    stkCellFlow* cell = fixture.Cell(4, 4, 0.0002);
    fixture.spreading.ProcessCell(cell);
    EXPECT_DOUBLE_EQ(waiting->proportion, 0.5002);
    EXPECT_EQ(fixture.propagation.GetExcess(), 0.0002);
    ASSERT_EQ(fixture.Stored().size(), 1u);
    EXPECT_EQ(fixture.Stored()[0].proportion, 0.0002);
    EXPECT_EQ(fixture.propagation.GetQueue()->GetCount(), 1);
    EXPECT_TRUE(fixture.spreading.raises.empty());
    EXPECT_EQ(fixture.propagation.GetSortCounter(), 0);
}

TEST(SpreadingStep, EarlyEndsStoreTheCellWithoutSpreading) {
    RasterMatrix withHole = kFlat;
    withHole(5, 5) = std::nan("");
    struct Case {
        const char* name;
        RasterMatrix heights;
        Neighbourhood energies;
        Neighbourhood persistence;
    };
    const Case cases[] = {
        {"missing height in the window", withHole, Constant(1), EightNeighbours()},
        {"no energy anywhere", kFlat, Constant(0), EightNeighbours()},
        {"energy only where persistence forbids", kFlat, Window(0, 0, 0, 0, 5, 3, 0, 0, 0),
         Window(1, 1, 1, 1, 0, 0, 1, 1, 1)},
        {"negative energies", kFlat, Constant(-2), EightNeighbours()},
        // Admission asks for energy and persistence greater than zero: a NaN never passes.
        {"energies that are not numbers", kFlat, Constant(std::nan("")), EightNeighbours()},
        {"persistence that is not a number", kFlat, Constant(1), Constant(std::nan(""))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepFixture fixture(c.heights, Fixed(c.energies), Fixed(c.persistence), FixedWeights(EightNeighbours()));
        stkCellFlow* cell = fixture.Cell(4, 4, 0.7);
        fixture.spreading.ProcessCell(cell);
        ASSERT_EQ(fixture.Stored().size(), 1u);
        EXPECT_EQ(fixture.Stored()[0].proportion, 0.7);
        EXPECT_FALSE(fixture.propagation.GetQueue()->HasCells());
        EXPECT_EQ(fixture.propagation.GetExcess(), 0.0);
        EXPECT_TRUE(fixture.spreading.raises.empty());
        EXPECT_EQ(fixture.propagation.GetSortCounter(), 0);
    }
}

TEST(SpreadingStep, SharesSumToTheCellsProportion) {
    StepFixture fixture(kFlat, Fixed(Window(1, 1, 1, 1, 1, 2, 3, 1, 1)), Fixed(EightNeighbours()),
                        FixedWeights(Window(0, 1, 0, 0, 0, 2, 0, 0, 5)));
    stkCellFlow* cell = fixture.Cell(4, 4, 0.8);
    fixture.spreading.ProcessCell(cell);
    const std::vector<stkCellFlow*> queued = fixture.QueuedCells();
    // Created in loop order: up, right, down-right.
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0]->lastMove, (stkMove{-1, 0}));
    EXPECT_EQ(queued[1]->lastMove, (stkMove{0, 1}));
    EXPECT_EQ(queued[2]->lastMove, (stkMove{1, 1}));
    EXPECT_DOUBLE_EQ(queued[0]->proportion, 0.1);
    EXPECT_DOUBLE_EQ(queued[1]->proportion, 0.2);
    EXPECT_DOUBLE_EQ(queued[2]->proportion, 0.5);
    EXPECT_EQ(queued[1]->energy, 2.0);
    EXPECT_EQ(queued[1]->row, 4);
    EXPECT_EQ(queued[1]->col, 5);
    EXPECT_EQ(queued[0]->previousMove, (stkMove{0, 0}));
    // The stored share is the one that reached the cell.
    ASSERT_EQ(fixture.Stored().size(), 1u);
    EXPECT_EQ(fixture.Stored()[0].proportion, 0.8);
    EXPECT_EQ(fixture.propagation.GetExcess(), 0.0);
    EXPECT_EQ(fixture.propagation.GetSortCounter(), 1);
}

TEST(SpreadingStep, CentreShareIsNeverMoved) {
    StepFixture fixture(kFlat, Fixed(Constant(1)), Fixed(Constant(1)), FixedWeights(Constant(1)));
    fixture.spreading.ProcessCell(fixture.Cell(4, 4));
    const std::vector<stkCellFlow*> queued = fixture.QueuedCells();
    ASSERT_EQ(queued.size(), 8u);
    for (const stkCellFlow* child : queued) EXPECT_DOUBLE_EQ(child->proportion, 1.0 / 9.0);
}

TEST(SpreadingStep, PruningWithTwoKeptDirectionsRenormalises) {
    StepFixture fixture(kFlat, Fixed(Constant(1)), Fixed(EightNeighbours()),
                        FixedWeights(Window(0, 0.6, 0, 0, 0, 0.395, 0, 0, 0.005)));
    ASSERT_TRUE(fixture.spreading.SetSusceptibilityThreshold(0.01));
    fixture.Queued(3, 3, 0, 1, 0.2, 1.0);
    fixture.spreading.ProcessCell(fixture.Cell(4, 4));
    ASSERT_EQ(fixture.propagation.GetQueue()->GetCount(), 3);
    EXPECT_DOUBLE_EQ(fixture.QueuedAt(3, 4)->proportion, 0.6 / 0.995);
    EXPECT_DOUBLE_EQ(fixture.QueuedAt(4, 5)->proportion, 0.395 / 0.995);
    EXPECT_EQ(fixture.QueuedAt(5, 5), nullptr);
    EXPECT_EQ(fixture.QueuedAt(3, 3)->proportion, 0.2);
    EXPECT_EQ(fixture.propagation.GetExcess(), 0.0);
}

TEST(SpreadingStep, PruningWithOneKeptDirectionGivesThePrunedShareAway) {
    const Neighbourhood weights = Window(0, 0.995, 0, 0, 0, 0, 0, 0, 0.005);
    struct Case {
        const char* name;
        bool avoidStraightPatterns;
        std::vector<double> neighbours;  // proportions of queued cells at (4, 4) and (3, 3)
        std::vector<double> expected;
        double excess;
    };
    const Case cases[] = {
        {"no queued neighbour", false, {}, {}, 0.005},
        {"two queued neighbours", false, {0.3, 0.4}, {0.3025, 0.4025}, 0.0},
        {"capped neighbour", false, {0.999, 0.4}, {1.0, 0.4025}, 0.0},
        {"avoiding straight patterns, enough mass around", true, {0.015, 0.006}, {0.0175, 0.0085}, 0.0},
        {"avoiding straight patterns, too little mass around", true, {0.01, 0.01}, {0.01, 0.01}, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepFixture fixture(kFlat, Fixed(Constant(1)), Fixed(EightNeighbours()), FixedWeights(weights),
                            c.avoidStraightPatterns);
        ASSERT_TRUE(fixture.spreading.SetSusceptibilityThreshold(0.01));
        const int rows[] = {4, 3};
        const int cols[] = {4, 3};
        std::vector<stkCellFlow*> neighbours;
        for (size_t k = 0; k < c.neighbours.size(); ++k) {
            neighbours.push_back(fixture.Queued(rows[k], cols[k], 1, 0, c.neighbours[k], 1.0));
        }
        stkCellFlow* outside = fixture.Queued(7, 7, 1, 0, 0.5, 1.0);

        fixture.spreading.ProcessCell(fixture.Cell(4, 4));
        // The kept direction keeps its share as it was: no renormalisation.
        stkCellFlow* up = fixture.QueuedAt(3, 4);
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->proportion, 0.995);
        EXPECT_EQ(fixture.QueuedAt(5, 5), nullptr);
        for (size_t k = 0; k < neighbours.size(); ++k) EXPECT_DOUBLE_EQ(neighbours[k]->proportion, c.expected[k]);
        EXPECT_EQ(outside->proportion, 0.5);
        EXPECT_DOUBLE_EQ(fixture.propagation.GetExcess(), c.excess);
    }
}

TEST(SpreadingStep, EverythingPrunedStoresTheCell) {
    StepFixture fixture(kFlat, Fixed(Constant(1)), Fixed(EightNeighbours()), FixedWeights(EightNeighbours()));
    ASSERT_TRUE(fixture.spreading.SetSusceptibilityThreshold(0.01));
    stkCellFlow* cell = fixture.Cell(4, 4, 0.05);  // 0.00625 per direction
    fixture.spreading.ProcessCell(cell);
    EXPECT_FALSE(fixture.propagation.GetQueue()->HasCells());
    EXPECT_DOUBLE_EQ(fixture.propagation.GetExcess(), 0.05);
    ASSERT_EQ(fixture.Stored().size(), 1u);
    EXPECT_EQ(fixture.Stored()[0].proportion, 0.05);
    EXPECT_EQ(fixture.propagation.GetSortCounter(), 0);
}

TEST(SpreadingStep, ShareMergesIntoAQueuedCellThatArrivedTheSameWay) {
    const Neighbourhood rightOnly = Window(0, 0, 0, 0, 0, 1, 0, 0, 0);
    struct Case {
        const char* name;
        double incomingEnergy;
        double cap;
        double proportion;  // of the queued cell afterwards
        double energy;
    };
    const Case cases[] = {
        {"faster mass", 5.0, 1.0, 0.9, 5.0},
        {"slower mass", 2.0, 1.0, 0.9, 3.0},
        {"equal energy", 3.0, 1.0, 0.9, 3.0},
        {"capped", 5.0, 0.75, 0.75, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepFixture fixture(kFlat, Fixed(Constant(c.incomingEnergy)), Fixed(EightNeighbours()),
                            FixedWeights(rightOnly));
        stkCellFlow* other = fixture.Queued(4, 5, 1, 1, 0.1, 9.0);  // same place, another move
        stkCellFlow* target = fixture.Queued(4, 5, 0, 1, 0.3, 3.0);
        target->proportionCap = c.cap;
        stkCellFlow* second = fixture.Queued(4, 5, 0, 1, 0.2, 3.0);  // only the first one merges

        stkCellFlow* cell = fixture.Cell(4, 4, 0.6);
        cell->RecordMove(1, 0);
        cell->RecordMove(0, 1);
        fixture.spreading.ProcessCell(cell);

        EXPECT_EQ(fixture.propagation.GetQueue()->GetCount(), 3);
        EXPECT_DOUBLE_EQ(target->proportion, c.proportion);
        EXPECT_EQ(target->energy, c.energy);
        EXPECT_EQ(other->proportion, 0.1);
        EXPECT_EQ(second->proportion, 0.2);
        if (c.incomingEnergy > 3.0) {
            // The faster mass brings its history: its last move becomes the previous one.
            EXPECT_EQ(target->previousMove, (stkMove{0, 1}));
            EXPECT_EQ(target->lastMove, (stkMove{0, 1}));
            EXPECT_EQ(History(*target), (std::vector<int>{1, 1, 0, 0}));
        } else {
            EXPECT_EQ(target->previousMove, (stkMove{0, 0}));
            EXPECT_EQ(History(*target), (std::vector<int>{1, 0, 0, 0}));
        }
    }
}

TEST(SpreadingStep, AnotherLastMoveMakesASecondCell) {
    StepFixture fixture(kFlat, Fixed(Constant(4)), Fixed(EightNeighbours()),
                        FixedWeights(Window(0, 0, 0, 0, 0, 1, 0, 0, 0)));
    stkCellFlow* other = fixture.Queued(4, 5, 1, 1, 0.1, 9.0);
    fixture.spreading.ProcessCell(fixture.Cell(4, 4, 0.6));
    const std::vector<stkCellFlow*> queued = fixture.QueuedCells();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], other);
    EXPECT_EQ(other->proportion, 0.1);
    EXPECT_EQ(queued[1]->row, 4);
    EXPECT_EQ(queued[1]->col, 5);
    EXPECT_EQ(queued[1]->proportion, 0.6);
    EXPECT_EQ(queued[1]->energy, 4.0);
}

TEST(SpreadingStep, ZigzagStepClearsTheMoveHistory) {
    // After two steps to the left, the up-left and down-left distances are shortened.
    StepFixture fixture(kFlat, Fixed(Constant(5)), Fixed(EightNeighbours()),
                        FixedWeights(Window(1, 0, 0, 1, 0, 0, 0, 0, 0)));
    stkCellFlow* cell = fixture.Cell(4, 4);
    cell->RecordMove(0, -1);
    cell->RecordMove(0, -1);
    // The flags the step's friction model will see (the cell is gone once stored).
    cell->GetDistances();
    ASSERT_TRUE(cell->IsZigzagCorrected(0));
    ASSERT_FALSE(cell->IsZigzagCorrected(3));
    fixture.spreading.ProcessCell(cell);

    stkCellFlow* upLeft = fixture.QueuedAt(3, 3);
    ASSERT_NE(upLeft, nullptr);
    EXPECT_EQ(History(*upLeft), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(upLeft->zigzagCorrected, 0);
    EXPECT_EQ(upLeft->lastMove, (stkMove{-1, -1}));
    EXPECT_EQ(upLeft->previousMove, (stkMove{0, -1}));

    stkCellFlow* left = fixture.QueuedAt(4, 3);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(History(*left), (std::vector<int>{-1, -1, 0, 0}));
    EXPECT_EQ(left->lastMove, (stkMove{0, -1}));
}

TEST(SpreadingStep, ZigzagMergeClearsTheHistoryOnlyForTheFasterMass) {
    for (double queuedEnergy : {1.0, 9.0}) {
        SCOPED_TRACE(queuedEnergy);
        StepFixture fixture(kFlat, Fixed(Constant(5)), Fixed(EightNeighbours()),
                            FixedWeights(Window(1, 0, 0, 0, 0, 0, 0, 0, 0)));
        stkCellFlow* target = fixture.Queued(3, 3, 0, 1, 0.2, queuedEnergy);
        target->RecordMove(-1, -1);
        stkCellFlow* cell = fixture.Cell(4, 4, 0.5);
        cell->RecordMove(0, -1);
        cell->RecordMove(0, -1);
        fixture.spreading.ProcessCell(cell);
        EXPECT_EQ(fixture.propagation.GetQueue()->GetCount(), 1);
        EXPECT_DOUBLE_EQ(target->proportion, 0.7);
        if (queuedEnergy < 5.0) {
            EXPECT_EQ(History(*target), (std::vector<int>{0, 0, 0, 0}));
            EXPECT_EQ(target->energy, 5.0);
            EXPECT_EQ(target->previousMove, (stkMove{0, -1}));
        } else {
            EXPECT_EQ(History(*target), (std::vector<int>{-1, 1, -1, 0}));
            EXPECT_EQ(target->energy, 9.0);
        }
    }
}

TEST(SpreadingStep, PitRaisesTheCellAboveTheLowestReachableHeight) {
    // Every neighbour is higher; only the four highest (105 to 108) can be reached.
    const RasterMatrix heights = stktest::Rows({
        {0, 0, 0, 0, 0},
        {0, 101, 102, 103, 0},
        {0, 104, 100, 105, 0},
        {0, 106, 107, 108, 0},
        {0, 0, 0, 0, 0},
    });
    StepFixture fixture(heights, Fixed(Window(0, 0, 0, 0, 1, 1, 1, 1, 1)), Fixed(EightNeighbours()),
                        &stktest::DropWeights);
    fixture.spreading.ProcessCell(fixture.Cell(2, 2));
    // The raise is the absolute height 105 plus 1.0, not its difference to the cell.
    EXPECT_EQ(fixture.spreading.raises, (std::vector<double>{0.0, 106.0}));
    // Weights max(0, 106 - dz) over the reachable cells: 101, 100, 99 and 98 of 398.
    const std::vector<stkCellFlow*> queued = fixture.QueuedCells();
    ASSERT_EQ(queued.size(), 4u);
    const int cols[] = {3, 1, 2, 3};
    const double shares[] = {101, 100, 99, 98};
    for (size_t k = 0; k < queued.size(); ++k) {
        EXPECT_EQ(queued[k]->row, k == 0 ? 2 : 3);
        EXPECT_EQ(queued[k]->col, cols[k]);
        EXPECT_DOUBLE_EQ(queued[k]->proportion, shares[k] / 398.0);
    }
}

TEST(SpreadingStep, PitFallbackTakesTheLowestOfAllNineCandidates) {
    // A persistence that also opens the centre: all nine positions are admissible, so the lowest
    // candidate is the centre's own height even though every height lies above the 99999.0 that
    // stands in for the unreachable positions.
    const RasterMatrix heights = stktest::Rows({
        {0, 0, 0, 0, 0},
        {0, 200001, 200002, 200003, 0},
        {0, 200004, 200000, 200005, 0},
        {0, 200006, 200007, 200008, 0},
        {0, 0, 0, 0, 0},
    });
    StepFixture fixture(heights, Fixed(Constant(1)), Fixed(Constant(1)), &stktest::DropWeights);
    fixture.spreading.ProcessCell(fixture.Cell(2, 2));
    EXPECT_EQ(fixture.spreading.raises, (std::vector<double>{0.0, 200001.0}));
}

TEST(SpreadingStep, SharesAreNormalisedByTheirSumTakenInIndexOrder) {
    // W = 1 up-left and e = 2^-53 on the seven other neighbours. W[0] + ... + W[8] in index order
    // is exactly 1 (1 + e rounds back to 1), so the up-left share is exactly the proportion 1.
    // Every other share is e, below the threshold: the one kept direction is not renormalised and
    // the seven pruned shares, 7 e exactly, go to the excess.
    const double e = std::ldexp(1.0, -53);
    StepFixture fixture(kFlat, Fixed(Constant(1)), Fixed(EightNeighbours()),
                        FixedWeights(Window(1, e, e, e, 0, e, e, e, e)));
    fixture.spreading.ProcessCell(fixture.Cell(4, 4));
    const std::vector<stkCellFlow*> queued = fixture.QueuedCells();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->row, 3);
    EXPECT_EQ(queued[0]->col, 3);
    EXPECT_EQ(queued[0]->proportion, 1.0);
    EXPECT_EQ(fixture.propagation.GetExcess(), 7 * e);
}

TEST(SpreadingStep, WeightsThatCannotBeNormalisedGiveNoShare) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const Neighbourhood& weights : {Window(0, inf, 0, 0, 0, 1, 0, 0, 0), Window(0, 1e308, 0, 0, 0, 1e308, 0, 0, 0)}) {
        StepFixture fixture(kFlat, Fixed(Constant(1)), Fixed(EightNeighbours()), FixedWeights(weights));
        stkCellFlow* cell = fixture.Cell(4, 4, 0.5);
        fixture.spreading.ProcessCell(cell);
        EXPECT_FALSE(fixture.propagation.GetQueue()->HasCells());
        ASSERT_EQ(fixture.Stored().size(), 1u);
        EXPECT_EQ(fixture.Stored()[0].proportion, 0.5);
        EXPECT_EQ(fixture.propagation.GetExcess(), 0.0);
    }
}

TEST(SpreadingStep, QueueIsReSortedAtTheTwentyFirstStep) {
    // Heights grow to the right; two cells far from the steps wait in the queue, the low one first.
    RasterMatrix heights(12, 30);
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < 30; ++col) heights(row, col) = col;
    }
    heights(9, 2) = 1000.0;
    StepFixture fixture(heights, Fixed(Constant(1)), Fixed(EightNeighbours()),
                        FixedWeights(Window(0, 0, 0, 0, 0, 1, 0, 0, 0)));
    stkCellFlow* low = fixture.Queued(9, 3, 0, 1, 0.5, 1.0);
    stkCellFlow* high = fixture.Queued(9, 2, 0, 1, 0.5, 1.0);

    // A step that ends early does not count.
    fixture.spreading.ProcessCell(fixture.Cell(5, 5, 0.0001));
    EXPECT_EQ(fixture.propagation.GetSortCounter(), 0);

    std::vector<stkCellFlow*> expected = {low, high};
    for (int step = 1; step <= 20; ++step) {
        fixture.spreading.ProcessCell(fixture.Cell(5, 2 + step));
        expected.push_back(fixture.QueuedCells().back());
    }
    EXPECT_EQ(fixture.propagation.GetSortCounter(), 20);
    EXPECT_EQ(fixture.QueuedCells(), expected);

    fixture.spreading.ProcessCell(fixture.Cell(6, 2));
    EXPECT_EQ(fixture.propagation.GetSortCounter(), 1);
    const std::vector<stkCellFlow*> queued = fixture.QueuedCells();
    ASSERT_EQ(queued.size(), 23u);
    EXPECT_EQ(queued.front(), high);
    EXPECT_EQ(queued.back(), low);
    for (size_t k = 1; k < queued.size(); ++k) {
        EXPECT_GE(heights(queued[k - 1]->row, queued[k - 1]->col), heights(queued[k]->row, queued[k]->col));
    }
}

TEST(SpreadingStep, RunOutFollowsTheEnergyLine) {
    // A slope of 0.5 (5 m per 10 m cell) down to column 10, then flat; travel angle tan 0.2.
    // Each cell on the slope gains g * 10 * (0.5 - 0.2) = 3 g, each flat cell loses 2 g: from
    // column 2, the mass reaches column 10 with 24 g and stops at column 21 with 2 g.
    RasterMatrix heights(7, 30);
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 30; ++col) heights(row, col) = 100.0 - 5.0 * std::min(col, 10);
    }
    const CellFunction energyLine = [](stkCellFlow* cell) {
        const Neighbourhood distances = cell->GetDistances();
        return Neighbourhood(cell->energy - kGravity * (distances * 0.2 + cell->GetHeightDifferences()));
    };
    StepFixture fixture(heights, energyLine, Fixed(EightNeighbours()),
                        FixedWeights(Window(0, 0, 0, 0, 0, 1, 0, 0, 0)));
    fixture.propagation.GetQueue()->Push(fixture.Cell(3, 2));
    fixture.propagation.Propagate();

    const stkPropagationTile& tile = fixture.propagation.GetTile(0);
    ASSERT_EQ(tile.cells.size(), 20u);
    for (size_t k = 0; k < tile.cells.size(); ++k) {
        const int col = 2 + static_cast<int>(k);
        SCOPED_TRACE(col);
        EXPECT_EQ(tile.positions[k], PackCellPosition(3, col));
        const double expected = col <= 10 ? 3.0 * (col - 2) : 24.0 - 2.0 * (col - 10);
        EXPECT_NEAR(tile.cells[k].energy, expected * kGravity, 1e-9);
        EXPECT_EQ(tile.cells[k].proportion, 1.0);
    }
    // The velocity output, in its Float32 cells, from the energy per unit mass.
    EXPECT_NEAR(StoredValue(stkOutputValue::Velocity, tile.cells[8]), std::sqrt(48.0 * kGravity), 1e-9);
    stkOutputCanvas velocity(Velocity, 7, 30, 1 << 20, nullptr, nullptr);
    ASSERT_TRUE(velocity.Add(fixture.propagation));
    EXPECT_EQ(static_cast<const float*>(velocity.GetBlock(0, 0))[3 * stkOutputCanvas::kBlockSize + 10],
              RoundToFloat32(StoredValue(stkOutputValue::Velocity, tile.cells[8])));
}

TEST(SpreadingStep, SourceWithNowhereToGoIsStoredAlone) {
    StepFixture fixture(kFlat, Fixed(Constant(0)), Fixed(EightNeighbours()), FixedWeights(EightNeighbours()));
    fixture.propagation.GetQueue()->Push(fixture.Cell(4, 4));
    fixture.propagation.Propagate();
    ASSERT_EQ(fixture.propagation.GetTilesNb(), 1);
    ASSERT_EQ(fixture.Stored().size(), 1u);
    EXPECT_EQ(fixture.propagation.GetTile(0).positions[0], PackCellPosition(4, 4));
}

TEST(SpreadingStep, DirectionMemoryMergeTakesTheMemoryOfTheFasterMass) {
    StepFixture fixture(kFlat, Fixed(Constant(5)), Fixed(EightNeighbours()),
                        FixedWeights(Window(0, 1, 0, 0, 0, 0, 0, 0, 0)), false, true);
    stkCellFlowDirMemory* target = fixture.MemoryCell(3, 4, 5);
    target->RecordMove(-1, 0);
    target->energy = 2.0;
    target->proportion = 0.25;
    fixture.propagation.GetQueue()->Push(target);

    stkCellFlowDirMemory* cell = fixture.MemoryCell(4, 4, 3);
    cell->memoryIndex = 2;
    cell->memoryFull = true;
    cell->slopesX = {1, 2, 3};
    cell->slopesY = {4, 5, 6};
    fixture.spreading.ProcessCell(cell);

    EXPECT_EQ(fixture.propagation.GetQueue()->GetCount(), 1);
    EXPECT_EQ(target->memoryLength, 5);
    EXPECT_EQ(target->memoryIndex, 2);
    EXPECT_TRUE(target->memoryFull);
    EXPECT_EQ(target->slopesX, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(target->slopesY, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(target->energy, 5.0);
    EXPECT_EQ(target->proportion, 1.0);
}

TEST(SpreadingStep, DirectionMemoryChildMovesIntoTheNextTileAsItIsMade) {
    // A plane rising eastwards by 1 per cell, cut into 2 x 2 tiles of 10 cells.
    RasterMatrix heights(16, 16);
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) heights(row, col) = col;
    }
    stktest::MemoryTileGrid grid(heights, 10.0, 10);
    ASSERT_EQ(grid.nbX, 2);
    ASSERT_EQ(grid.nbY, 2);
    stkPropagation propagation(&grid);
    propagation.AddTile(0, 1, grid.Tile(0, 1), nullptr);
    StubSpreading spreading(FixedWeights(Window(0, 1, 0, 0, 0, 0, 0, 0, 0)));
    spreading.SetFriction(new StubFriction(Fixed(Constant(3))));
    spreading.SetPersistence(new StubPersistence(Fixed(EightNeighbours()), true));

    stkCellFlowDirMemory* cell = new stkCellFlowDirMemory(&propagation, &spreading);
    cell->SetMemoryLength(3);
    cell->ResetMemory();
    cell->SetPosition(0, 2, 5);
    spreading.ProcessCell(cell);

    // The child reached row 1 and was moved into tile (0, 0) before it was queued, the tile
    // records growing meanwhile.
    ASSERT_EQ(propagation.GetQueue()->GetCount(), 1);
    stkCellFlowDirMemory* child = static_cast<stkCellFlowDirMemory*>(propagation.GetQueue()->Front());
    ASSERT_EQ(propagation.GetTilesNb(), 2);
    EXPECT_EQ(propagation.GetTileY(1), 0);
    EXPECT_EQ(child->tileIndex, 1);
    EXPECT_EQ(child->row, 7);
    EXPECT_EQ(child->col, 5);
    EXPECT_FALSE(child->onTileMargin);
    EXPECT_EQ(child->memoryIndex, 1);
    EXPECT_EQ(child->slopesX[0], 1.0);
    EXPECT_EQ(child->slopesY[0], 0.0);
    EXPECT_EQ(propagation.GetTile(0).cells.size(), 1u);
}

namespace {

// A propagation on a flat DEM of 16 x 16 cells cut into 2 x 2 tiles of 10 cells, from tile (0, 0)
// (record 0), with tile (0, 1) below it as record 1: DEM row 8 is row 8 of record 0, on its
// margin, and row 2 of record 1, in its inner area.
struct BorderFixture {
    explicit BorderFixture(const Neighbourhood& weights)
        : grid(RasterMatrix::Constant(16, 16, 100.0), 10.0, 10),
          propagation(&grid),
          spreading(FixedWeights(weights)) {
        propagation.AddTile(0, 0, grid.Tile(0, 0), nullptr);
        spreading.SetFriction(new StubFriction(Fixed(Constant(1))));
        spreading.SetPersistence(new StubPersistence(Fixed(EightNeighbours())));
        EXPECT_TRUE(spreading.SetSusceptibilityThreshold(0.01));
    }
    stkCellFlow* Cell(int tileIndex, int row, int col, double proportion) {
        stkCellFlow* cell = new stkCellFlow(&propagation, &spreading);
        cell->SetPosition(tileIndex, row, col);
        cell->proportion = proportion;
        return cell;
    }
    stkCellFlow* Queued(int tileIndex, int row, int col, int dRow, int dCol, double proportion) {
        stkCellFlow* cell = Cell(tileIndex, row, col, proportion);
        cell->RecordMove(dRow, dCol);
        propagation.GetQueue()->Push(cell);
        return cell;
    }
    std::vector<stkCellFlow*> QueuedCells() const {
        return std::vector<stkCellFlow*>(propagation.GetQueue()->GetCells().begin(),
                                         propagation.GetQueue()->GetCells().end());
    }

    stktest::MemoryTileGrid grid;
    stkPropagation propagation;
    StubSpreading spreading;
};

}  // namespace

// A share moving onto the margin of its tile is queued at once in the tile below, whose inner
// area holds its DEM cell: the cells moving from either side of the border then meet there.
TEST(SpreadingStep, ChildOnTheTileMarginIsQueuedInTheTileThatHoldsItsDemCell) {
    BorderFixture fixture(Window(0, 0, 0, 0, 0, 0, 0, 1, 0));
    fixture.spreading.ProcessCell(fixture.Cell(0, 7, 4, 1.0));

    const std::vector<stkCellFlow*> queued = fixture.QueuedCells();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(fixture.propagation.GetTilesNb(), 2);
    EXPECT_EQ(fixture.propagation.GetTileY(1), 1);
    EXPECT_EQ(queued[0]->tileIndex, 1);
    EXPECT_EQ(queued[0]->row, 2);
    EXPECT_EQ(queued[0]->col, 4);
    EXPECT_FALSE(queued[0]->onTileMargin);
}

// Cells queued beyond a tile border were out of reach of a cell in the last inner row: a share
// moving across did not join the cell that arrived there the same way, and a pruned share went to
// the propagation's excess instead of to the queued cells around. Mass that one tile merges stayed
// split, and the excess, given to every queued cell, changed the whole propagation.
TEST(SpreadingStep, ShareCrossingATileBorderMeetsTheCellsQueuedBeyondIt) {
    // Down 0.995; down-right 0.005, pruned below the threshold of 0.01.
    BorderFixture fixture(Window(0, 0, 0, 0, 0, 0, 0, 0.995, 0.005));
    ASSERT_TRUE(fixture.grid.LoadNeighbourTile(&fixture.propagation, 0, stkTileSide::Down));
    stkCellFlow* target = fixture.Queued(1, 2, 4, 1, 0, 0.001);      // DEM (8, 4), arrived downwards
    stkCellFlow* neighbour = fixture.Queued(1, 2, 5, 0, 1, 0.2);     // DEM (8, 5), arrived rightwards
    fixture.spreading.ProcessCell(fixture.Cell(0, 7, 4, 1.0));        // DEM (7, 4)

    EXPECT_EQ(fixture.QueuedCells(), (std::vector<stkCellFlow*>{target, neighbour}));
    // Half the pruned share each, then the share moving down.
    EXPECT_DOUBLE_EQ(target->proportion, 0.001 + 0.0025 + 0.995);
    EXPECT_DOUBLE_EQ(neighbour->proportion, 0.2025);
    EXPECT_EQ(fixture.propagation.GetExcess(), 0.0);
}
