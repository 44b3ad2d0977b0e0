#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/stkTypes.h"
#include "TestHelpers.h"
#include "ModelTestHelpers.h"
#include "engine/stkNeighbourhoodMath.h"
#include "models/stkSpreadingConefall.h"
#include "models/stkSpreadingD8.h"
#include "models/stkSpreadingDinf.h"
#include "models/stkSpreadingFairfield.h"
#include "models/stkSpreadingFreeman.h"
#include "models/stkSpreadingGamma.h"
#include "models/stkSpreadingHolmgren.h"
#include "models/stkSpreadingQuinn.h"

using stktest::Differences;
using stktest::PlainDistances;
using stktest::Window;

namespace {

const double kSqrt2 = std::sqrt(2.0);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Expectation {
    std::string algorithm;
    Neighbourhood weights;
    Neighbourhood expected;
};

void ExpectWeights(const std::vector<Expectation>& expectations) {
    for (const Expectation& e : expectations) {
        SCOPED_TRACE(e.algorithm + "\n" + stktest::Show(e.weights));
        for (int k = 0; k < 9; ++k) {
            EXPECT_NEAR(e.weights(k), e.expected(k), 1e-12) << "index " << k;
        }
    }
}

// One weight on one position, 0 elsewhere.
Neighbourhood At(int k, double w) {
    Neighbourhood n = Neighbourhood::Zero();
    n(k) = w;
    return n;
}

Neighbourhood NoWeight() {
    return Neighbourhood::Zero();
}

}  // namespace

TEST(Spreading, PlaneDippingRight) {
    // 10 m cells, 1 m drop per cell towards the right.
    const Neighbourhood h = Window(1, 0, -1,
                                   1, 0, -1,
                                   1, 0, -1);
    const Neighbourhood dz = Differences(h);
    const Neighbourhood d = PlainDistances(10.0);
    const double right = 0.1;             // slope to the right neighbour
    const double corner = 1.0 / (10 * kSqrt2);  // slope to up-right and down-right

    auto Three = [](double r, double c) {
        const double sum = r + 2 * c;
        return Window(0, 0, c / sum, 0, 0, r / sum, 0, 0, c / sum);
    };
    const double tan10 = std::tan(10 * kPi / 180);

    ExpectWeights({
        {"fairfield", stkSpreadingFairfield::Weights(dz, d, 0), Three(right, corner)},
        {"holmgren 1", stkSpreadingHolmgren::Weights(dz, d, 0, 1, 0), Three(right, corner)},
        {"holmgren 2", stkSpreadingHolmgren::Weights(dz, d, 0, 2, 0), Window(0, 0, 0.25, 0, 0, 0.5, 0, 0, 0.25)},
        {"freeman", stkSpreadingFreeman::Weights(dz, d, 0), Three(std::pow(right, 1.1), std::pow(corner, 1.1))},
        {"quinn", stkSpreadingQuinn::Weights(dz, d, 0), Three(0.5 * right, 0.354 * corner)},
        // Steepest slope 0.1 below tan 10 deg: m = 0.567; with x = 1 only the steepest keeps a weight,
        // with x = 2 (b = 0.32) the corners (t = 0.40) come in too.
        {"gamma 1", stkSpreadingGamma::Weights(dz, d, 0, 1, tan10), At(5, 1.0)},
        {"gamma 2", stkSpreadingGamma::Weights(dz, d, 0, 2, tan10), Three(right, corner)},
        {"d8", stkSpreadingD8::Weights(dz, d, 0), At(5, 1.0)},
        {"dinf", stkSpreadingDinf::Weights(h, h(4), 10.0), At(5, 1.0)},
        {"conefall", stkSpreadingConefall::Weights(), Window(1, 1, 1, 1, 0, 1, 1, 1, 1)},
    });
}

TEST(Spreading, ValleyDrainingDown) {
    // 1 m cells; the floor drops 1 m per cell downwards, the sides rise 0.5 m per cell.
    const Neighbourhood h = Window(1.5, 1, 1.5,
                                   0.5, 0, 0.5,
                                   -0.5, -1, -0.5);
    const Neighbourhood dz = Differences(h);
    const Neighbourhood d = PlainDistances(1.0);
    const double down = 1.0;
    const double corner = 0.5 / kSqrt2;  // down-left and down-right

    auto Three = [](double r, double c) {
        const double sum = r + 2 * c;
        return Window(0, 0, 0, 0, 0, 0, c / sum, r / sum, c / sum);
    };

    ExpectWeights({
        {"fairfield", stkSpreadingFairfield::Weights(dz, d, 0), Three(down, corner)},
        {"holmgren 1", stkSpreadingHolmgren::Weights(dz, d, 0, 1, 0), Three(down, corner)},
        {"freeman", stkSpreadingFreeman::Weights(dz, d, 0), Three(1.0, std::pow(corner, 1.1))},
        {"quinn", stkSpreadingQuinn::Weights(dz, d, 0), Three(0.5 * down, 0.354 * corner)},
        // Tangent 2: m = 0.5; b = 0.5 (x = 1) keeps the floor alone, b = 0.125 (x = 3) admits the
        // corners (t = 0.177).
        {"gamma 1", stkSpreadingGamma::Weights(dz, d, 0, 1, 2.0), At(7, 1.0)},
        {"gamma 3", stkSpreadingGamma::Weights(dz, d, 0, 3, 2.0), Three(down, corner)},
        {"d8", stkSpreadingD8::Weights(dz, d, 0), At(7, 1.0)},
        // Facets 6 and 7 both descend straight down with slope 1: facet 6 wins the tie, angle 3 pi/2.
        {"dinf", stkSpreadingDinf::Weights(h, h(4), 1.0), At(7, 1.0)},
    });
}

TEST(Spreading, FlatAndPitWindows) {
    const Neighbourhood d = PlainDistances(5.0);
    const Neighbourhood flat = Neighbourhood::Constant(100.0);
    const Neighbourhood pit = Window(101, 101, 101,
                                     101, 100, 101,
                                     101, 101, 101);
    for (const Neighbourhood& h : {flat, pit}) {
        const bool isPit = h(0) > h(4);
        SCOPED_TRACE(isPit ? "pit" : "flat");
        const Neighbourhood dz = Differences(h);
        ExpectWeights({
            {"fairfield", stkSpreadingFairfield::Weights(dz, d, 0), NoWeight()},
            {"holmgren", stkSpreadingHolmgren::Weights(dz, d, 0, 3, 0), NoWeight()},
            // dh below every rise: still nothing lower than the raised centre.
            {"holmgren dh", stkSpreadingHolmgren::Weights(dz, d, 0, 1, isPit ? 0.5 : 0.0), NoWeight()},
            {"freeman", stkSpreadingFreeman::Weights(dz, d, 0), NoWeight()},
            {"quinn", stkSpreadingQuinn::Weights(dz, d, 0), NoWeight()},
            {"gamma", stkSpreadingGamma::Weights(dz, d, 0, 2, 0.1), NoWeight()},
            // Flat: the up-left neighbour comes first in the scan. Pit: the slopes stay negative,
            // so the centre's 0 wins (clamped to 0, the up-left neighbour would tie and win).
            {"d8", stkSpreadingD8::Weights(dz, d, 0), At(isPit ? 4 : 0, 1.0)},
            {"dinf", stkSpreadingDinf::Weights(h, h(4), 5.0), At(5, 1.0)},
            {"conefall", stkSpreadingConefall::Weights(), Window(1, 1, 1, 1, 0, 1, 1, 1, 1)},
        });
    }
}

TEST(Spreading, RaiseMakesEveryNeighbourOfAPitLower) {
    const Neighbourhood h = Window(101, 101, 101,
                                   101, 100, 101,
                                   101, 101, 101);
    const Neighbourhood dz = Differences(h);
    const Neighbourhood d = PlainDistances(1.0);
    const double raise = 3.0;
    // Every slope is (3 - 1) / d: 2 to the edges, sqrt 2 to the corners.
    auto EdgesCorners = [](double e, double c) {
        const double sum = 4 * e + 4 * c;
        return Window(c / sum, e / sum, c / sum, e / sum, 0, e / sum, c / sum, e / sum, c / sum);
    };
    ExpectWeights({
        {"fairfield", stkSpreadingFairfield::Weights(dz, d, raise), EdgesCorners(2, kSqrt2)},
        {"holmgren", stkSpreadingHolmgren::Weights(dz, d, raise, 1, 0), EdgesCorners(2, kSqrt2)},
        {"freeman", stkSpreadingFreeman::Weights(dz, d, raise), EdgesCorners(std::pow(2, 1.1), std::pow(kSqrt2, 1.1))},
        {"quinn", stkSpreadingQuinn::Weights(dz, d, raise), EdgesCorners(0.5 * 2, 0.354 * kSqrt2)},
        // m = 2 / 0.1 > 1: the four edges are tied steepest and share equally.
        {"gamma", stkSpreadingGamma::Weights(dz, d, raise, 1, 0.1), EdgesCorners(1, 0)},
        // The four edges tie; the left one comes first in the column scan.
        {"d8", stkSpreadingD8::Weights(dz, d, raise), At(3, 1.0)},
        {"conefall", stkSpreadingConefall::Weights(), Window(1, 1, 1, 1, 0, 1, 1, 1, 1)},
    });
}

TEST(Spreading, HolmgrenDhLetsSlightlyHigherNeighboursIn) {
    // Right 1 m higher, left 1 m lower, the rest 5 m higher; dh = 2, exponent 2, 10 m cells:
    // ((2 - 1) / 10)^2 = 0.01 and ((2 + 1) / 10)^2 = 0.09.
    const Neighbourhood dz = Window(5, 5, 5, -1, 0, 1, 5, 5, 5);
    const Neighbourhood w = stkSpreadingHolmgren::Weights(dz, PlainDistances(10.0), 0, 2, 2);
    ExpectWeights({{"holmgren", w, Window(0, 0, 0, 0.9, 0, 0.1, 0, 0, 0)}});
}

TEST(Spreading, QuinnOnAnEvenCone) {
    // The same drop per distance towards all eight neighbours.
    const Neighbourhood d = PlainDistances(2.0);
    const Neighbourhood dz = -0.3 * d;
    const double e = 0.5 / 3.416;
    const double c = 0.354 / 3.416;
    ExpectWeights({{"quinn", stkSpreadingQuinn::Weights(dz, d, 0), Window(c, e, c, e, 0, e, c, e, c)}});
}

TEST(Spreading, D8ScanOrderDecidesTies) {
    const Neighbourhood d = PlainDistances(1.0);
    struct Case {
        const char* name;
        Neighbourhood dz;
        int winner;
    };
    const Case cases[] = {
        {"left and up equally steep", Window(1, -1, 1, -1, 0, 1, 1, 1, 1), 3},
        {"up flat, the rest higher: up comes before the centre", Window(1, 0, 1, 1, 0, 1, 1, 1, 1), 1},
        {"down flat, the rest higher: the centre comes first", Window(1, 1, 1, 1, 0, 1, 1, 0, 1), 4},
        {"down-right steepest", Window(1, 1, 1, 1, 0, -1, 1, -1, -2), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectWeights({{"d8", stkSpreadingD8::Weights(c.dz, d, 0), At(c.winner, 1.0)}});
    }
}

TEST(Spreading, DinfFacets) {
    // A plane whose steepest descent points 22.5 degrees counter-clockwise from the right neighbour.
    const double cx = std::cos(22.5 * kPi / 180);
    const double cy = std::sin(22.5 * kPi / 180);
    Neighbourhood plane;
    for (int dRow = -1; dRow <= 1; ++dRow) {
        for (int dCol = -1; dCol <= 1; ++dCol) {
            plane(NeighbourIndex(dRow, dCol)) = -(cx * dCol + cy * -dRow);
        }
    }
    // Right, up and up-right 1 m lower, the rest level: facets 1, 2, 3 and 8 all descend with
    // slope 1; facet 1 (towards the right) has the lowest number.
    const Neighbourhood tied = Window(0, -1, -1, 0, 0, -1, 0, 0, 0);

    ExpectWeights({
        {"22.5 degrees", stkSpreadingDinf::Weights(plane, plane(4), 1.0), Window(0, 0, 0.5, 0, 0, 0.5, 0, 0, 0)},
        {"ties", stkSpreadingDinf::Weights(tied, 0.0, 1.0), At(5, 1.0)},
        {"angle 0", stkSpreadingDinf::DirectionWeights(0.0), At(5, 1.0)},
        {"angle pi/4", stkSpreadingDinf::DirectionWeights(kPi / 4), At(2, 1.0)},
        {"angle pi/8", stkSpreadingDinf::DirectionWeights(kPi / 8), Window(0, 0, 0.5, 0, 0, 0.5, 0, 0, 0)},
        {"angle 3 pi/2", stkSpreadingDinf::DirectionWeights(3 * kPi / 2), At(7, 1.0)},
        // Between down-right and a full turn: shared with the right neighbour.
        {"angle 15 pi/8", stkSpreadingDinf::DirectionWeights(15 * kPi / 8), Window(0, 0, 0, 0, 0, 0.5, 0, 0, 0.5)},
        {"angle 2 pi", stkSpreadingDinf::DirectionWeights(2 * kPi), At(5, 1.0)},
        {"angle NaN", stkSpreadingDinf::DirectionWeights(kNaN), NoWeight()},
    });
}

TEST(Spreading, DinfUsesTheCellHeightForLowerNeighbours) {
    // The neighbours are lower than the window's centre entry but not than the cell's own height:
    // none counts as lower, so the flat-window answer (right) comes out.
    const Neighbourhood h = Window(5, 5, 5, 5, 9, 4, 5, 5, 5);
    ExpectWeights({{"dinf", stkSpreadingDinf::Weights(h, 3.0, 1.0), At(5, 1.0)}});
}

TEST(Spreading, GammaSelection) {
    const Neighbourhood d = PlainDistances(1.0);
    // Slope 0.5 to the right, 0.4 down, every other neighbour higher.
    const Neighbourhood twoSlopes = Window(1, 1, 1, 1, 0, -0.5, 1, -0.4, 1);
    // Slopes 0.5 to the left and to the right, 0.3 down.
    const Neighbourhood tiedSteep = Window(1, 1, 1, -0.5, 0, -0.5, 1, -0.3, 1);
    ExpectWeights({
        {"tan 1, x 1: b = 0.5", stkSpreadingGamma::Weights(twoSlopes, d, 0, 1, 1.0), At(5, 1.0)},
        {"tan 1, x 2: b = 0.25", stkSpreadingGamma::Weights(twoSlopes, d, 0, 2, 1.0),
         Window(0, 0, 0, 0, 0, 0.5 / 0.9, 0, 0.4 / 0.9, 0)},
        {"steepest above the threshold, tied", stkSpreadingGamma::Weights(tiedSteep, d, 0, 1, 0.1),
         Window(0, 0, 0, 0.5, 0, 0.5, 0, 0, 0)},
    });
}

TEST(Spreading, GammaZeroThresholdSharesEquallyAmongLowerNeighbours) {
    const Neighbourhood d = PlainDistances(1.0);
    const Neighbourhood twoLower = Window(1, 1, 1, 1, 0, -0.5, 1, -0.1, 1);
    const Neighbourhood pit = Window(1, 1, 1, 1, 0, 1, 1, 1, 1);
    ExpectWeights({
        {"two lower", stkSpreadingGamma::Weights(twoLower, d, 0, 1, 0.0), Window(0, 0, 0, 0, 0, 0.5, 0, 0.5, 0)},
        {"none lower", stkSpreadingGamma::Weights(pit, d, 0, 1, 0.0), NoWeight()},
    });
}

TEST(Spreading, HolmgrenLargeExponentOverflowGivesFiniteWeights) {
    const Neighbourhood d = PlainDistances(1.0);
    const Neighbourhood dz = Window(1, 1, 1, -1, 0, -2, 1, 1, 1);  // slopes 1 (left) and 2 (right)
    const double half100 = std::pow(0.5, 100);
    const Neighbourhood expected = Window(0, 0, 0, half100 / (1 + half100), 0, 1 / (1 + half100), 0, 0, 0);

    // The pit fallback raises by an absolute height: slopes in the thousands overflow pow().
    const Neighbourhood overflow = stkSpreadingHolmgren::Weights(dz * 1000, d, 0, 100, 0);
    // Tiny slopes underflow every power to 0.
    const Neighbourhood underflow = stkSpreadingHolmgren::Weights(dz * 1e-5, d, 0, 100, 0);
    ExpectWeights({{"overflow", overflow, expected}, {"underflow", underflow, expected}});
    EXPECT_TRUE(overflow.allFinite());
    EXPECT_TRUE(underflow.allFinite());
}

TEST(Spreading, HolmgrenOrdinaryCaseIsThePlainFormula) {
    // The overflow guard must not change a single bit where the plain formula works.
    const Neighbourhood d = PlainDistances(12.5);
    const Neighbourhood dz = Window(0.3, -2.7, -4.1, 1.0, 0, -3.3, -0.01, -6.2, 2.0);
    const double raise = 0.25;
    const double exponent = 4.7;
    Neighbourhood plain = Neighbourhood::Zero();
    for (int k = 0; k < 9; ++k) {
        if (k == 4) continue;
        plain(k) = std::pow(std::max(0.0, (raise - dz(k)) / d(k)), exponent);
    }
    double sum = 0.0;
    for (int k = 0; k < 9; ++k) sum += plain(k);
    plain = plain / sum;
    const Neighbourhood w = stkSpreadingHolmgren::Weights(dz, d, raise, exponent, 0);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(w(k), plain(k)) << "index " << k;
    }
}

TEST(Spreading, NormalisingNothingGivesNoWeight) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE((NormaliseWeights(Neighbourhood::Zero()) == 0.0).all());
    EXPECT_TRUE((NormaliseWeights(Window(0, 0, 0, 0, 0, inf, 0, 0, 1)) == 0.0).all());
    EXPECT_TRUE((NormaliseWeights(Window(0, 0, 0, 0, 0, kNaN, 0, 0, 1)) == 0.0).all());
    ExpectWeights({{"ordinary", NormaliseWeights(Window(0, 1, 0, 0, 0, 3, 0, 0, 0)), Window(0, 0.25, 0, 0, 0, 0.75, 0, 0, 0)}});
}

TEST(Spreading, WeightsAreDividedByTheirSumTakenInIndexOrder) {
    // Slope 1 towards the up neighbour and e = 2^-53 towards the three other edge neighbours
    // (cell size 1). Added in index order, 1 + e rounds back to 1 at every step, so the sum is
    // exactly the largest weight: the up neighbour gets exactly 1 and the others exactly e. Any
    // pairwise order adds e + e = 2^-52 first, which 1 keeps, and the up weight falls below 1.
    const double e = std::ldexp(1.0, -53);
    const Neighbourhood dz = Window(0, -1, 0, -e, 0, -e, 0, -e, 0);
    const Neighbourhood d = PlainDistances(1.0);
    const Neighbourhood expected = Window(0, 1, 0, e, 0, e, 0, e, 0);
    const std::vector<Expectation> cases = {
        {"holmgren", stkSpreadingHolmgren::Weights(dz, d, 0, 1, 0), expected},
        {"fairfield", stkSpreadingFairfield::Weights(dz, d, 0), expected},
        // 0.5 + 0.5 e is a tie that rounds back to 0.5.
        {"quinn", stkSpreadingQuinn::Weights(dz, d, 0), expected},
        {"normalise", NormaliseWeights(Window(1, e, e, e, 0, e, e, e, e)), Window(1, e, e, e, 0, e, e, e, e)},
    };
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.algorithm);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(c.weights(k), c.expected(k)) << "index " << k;
    }
}

TEST(Spreading, SettersClampAndReport) {
    using stktest::CheckSetter;
    using stktest::SetterCase;
    const SetterCase holmgrenExponent[] = {
        {"exponent 1", 1, true, 1, nullptr},
        {"exponent 100", 100, true, 100, nullptr},
        {"exponent 0.5", 0.5, false, 1, "Holmgren's exponent cannot be inferior to 1."},
        {"exponent 101", 101, false, 100, "Holmgren's exponent cannot be superior to 100."},
    };
    const SetterCase holmgrenDh[] = {
        {"dh 0", 0, true, 0, nullptr},
        {"dh 100", 100, true, 100, nullptr},
        {"dh -1", -1, false, 0, "Holmgren's dh cannot be inferior to 0."},
        {"dh 150", 150, false, 100, "Holmgren's dh cannot be superior to 100."},
    };
    const SetterCase gammaExponent[] = {
        {"exponent 1", 1, true, 1, nullptr},
        {"exponent 100", 100, true, 100, nullptr},
        {"exponent 0", 0, false, 1, "Gamma's exponent cannot be inferior to 1."},
        {"exponent 200", 200, false, 100, "Gamma's exponent cannot be superior to 100."},
    };
    const SetterCase gammaThreshold[] = {
        {"threshold 0", 0, true, 0, nullptr},
        {"threshold 45", 45, true, std::tan(45 * kPi / 180), nullptr},
        {"threshold 90", 90, true, 1.633123935319537e16, nullptr},
        {"threshold 91", 91, false, 1.633123935319537e16, "Gamma's threshold (degrees) cannot be superior to 90."},
        {"threshold -1", -1, false, 0, "Gamma's threshold (degrees) cannot be inferior to 0."},
    };

    for (const SetterCase& c : holmgrenExponent) {
        stkSpreadingHolmgren holmgren;
        CheckSetter(c, [&](double v) { return holmgren.SetExponent(v); }, [&] { return holmgren.GetExponent(); });
    }
    for (const SetterCase& c : holmgrenDh) {
        stkSpreadingHolmgren holmgren;
        CheckSetter(c, [&](double v) { return holmgren.SetDh(v); }, [&] { return holmgren.GetDh(); });
    }
    for (const SetterCase& c : gammaExponent) {
        stkSpreadingGamma gamma;
        CheckSetter(c, [&](double v) { return gamma.SetExponent(v); }, [&] { return gamma.GetExponent(); });
    }
    for (const SetterCase& c : gammaThreshold) {
        stkSpreadingGamma gamma;
        CheckSetter(c, [&](double v) { return gamma.SetThreshold(v); }, [&] { return gamma.GetThresholdTangent(); });
    }
}
