#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/stkTypes.h"
#include "TestHelpers.h"
#include "ModelTestHelpers.h"
#include "models/stkFrictionPerla.h"
#include "models/stkFrictionReachAngle.h"

using stktest::PlainDistances;
using stktest::Window;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A model whose energies before the cap are given, to exercise the cap alone.
class FixedEnergies : public stkFriction {
  public:
    explicit FixedEnergies(const Neighbourhood& energies) : m_energies(energies) {}
    Neighbourhood ComputeEnergies(stkCellFlow*) const override { return m_energies; }

  private:
    Neighbourhood m_energies;
};

// 5 x 5 heights of a path coming from the left: the previous step from (2, 0) to (2, 1) at the
// angle previousDeg, the last step from (2, 1) to the centre at the angle lastDeg (both downhill,
// cells of the given size). The rest is level with the centre.
RasterMatrix PathFromTheLeft(double cellSize, double previousDeg, double lastDeg) {
    RasterMatrix h = RasterMatrix::Zero(5, 5);
    h(2, 1) = cellSize * std::tan(lastDeg * kPi / 180);
    h(2, 0) = h(2, 1) + cellSize * std::tan(previousDeg * kPi / 180);
    return h;
}

}  // namespace

TEST(Friction, EnergyLineOnAPlane) {
    // 11 degrees, 10 m cells, a source cell (E = 0).
    const double phi = 11 * kPi / 180;
    const double tan11 = std::tan(phi);
    const double g = 9.80665;
    // Right 3 m lower, down 1 m lower, up-left 2 m higher; the rest level.
    const Neighbourhood dz = Window(2, 0, 0, 0, 0, -3, 0, -1, 0);
    const Neighbourhood D = PlainDistances(10.0);

    const Neighbourhood E = stkFrictionReachAngle::EnergyLine(0.0, D, dz, phi);
    EXPECT_DOUBLE_EQ(E(5), g * (3 - 10 * tan11));
    EXPECT_NEAR(E(5), 10.358, 1e-3);
    EXPECT_DOUBLE_EQ(E(7), -g * (10 * tan11 - 1));  // 1 m lower does not pay for 10 m of travel
    EXPECT_LT(E(7), 0.0);
    EXPECT_DOUBLE_EQ(E(0), -g * (10 * std::sqrt(2.0) * tan11 + 2));
    EXPECT_EQ(E(4), 0.0);

    // An incoming energy is carried along; the centre keeps it.
    const Neighbourhood moving = stkFrictionReachAngle::EnergyLine(25.0, D, dz, phi);
    EXPECT_DOUBLE_EQ(moving(5), 25.0 + g * (3 - 10 * tan11));
    EXPECT_EQ(moving(4), 25.0);
}

TEST(Friction, VariableReachAngleOutsideZeroToNinetyStopsTheMass) {
    // With an angle of 0 or below the energy would never fall with distance, so a mass in a closed
    // depression would swing to and fro forever; an undeclared nodata value is such an angle. The
    // raster's angles are in degrees, converted as the reach-angle tile does.
    const Neighbourhood dz = Window(1, 1, 1, 1, 0, 1, 1, 1, 1);  // a pit: only the energy moves on
    const Neighbourhood D = PlainDistances(10.0);
    const double degrees[] = {0.0, -5.0, -32768.0, kNaN, 90.0, 120.0};
    for (double deg : degrees) {
        SCOPED_TRACE(deg);
        const Neighbourhood E = stkFrictionReachAngle::EnergyLine(50.0, D, dz, deg * kPi / 180.0);
        EXPECT_TRUE((E == 0.0).all()) << stktest::Show(E);
    }
    // A valid angle still lets the energy carry the mass out of the pit.
    const Neighbourhood eleven = stkFrictionReachAngle::EnergyLine(50.0, D, dz, 11 * kPi / 180.0);
    EXPECT_DOUBLE_EQ(eleven(5), 50.0 - 9.80665 * (10 * std::tan(11 * kPi / 180.0) + 1));
}

TEST(Friction, EnergyCap) {
    FixedEnergies model(Window(80, 20, 50, -3, 80, 49.999, 0, 1e9, kNaN));
    const Neighbourhood uncapped = model.GetEnergies(nullptr);
    EXPECT_EQ(uncapped(0), 80.0);
    EXPECT_EQ(uncapped(7), 1e9);

    model.SetEnergyCap(0.5 * 10 * 10);  // vmax = 10 m/s
    const Neighbourhood capped = model.GetEnergies(nullptr);
    const Neighbourhood expected = Window(50, 20, 50, -3, 50, 49.999, 0, 50, 0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(capped(k), expected(k)) << "index " << k;
    }
    EXPECT_FALSE(capped(8) > 0.0);  // not a number stays inadmissible
}

TEST(Friction, PerlaOnAUniformSlopeMatchesTheClosedForm) {
    // Slope of tangent 0.5 downwards to the right, 10 m cells, mu 0.2, M/D 100 m.
    const double mu = 0.2;
    const double md = 100.0;
    const double d = 10.0;
    const double g = 9.80665;
    const double theta = std::atan(0.5);
    const Neighbourhood D = PlainDistances(d);
    const Neighbourhood dz = Window(0, 0, 0, 5, 0, -5, 0, 0, 0);
    const RasterMatrix flat = RasterMatrix::Zero(5, 5);

    // v^2 = alpha M/D (1 - exp(-2 L / (M/D))) + v0^2 exp(-2 L / (M/D)), with E = v^2 / 2.
    const double alpha = g * (std::sin(theta) - mu * std::cos(theta));
    const double L = d / std::cos(theta);
    const double decay = std::exp(-2 * L / md);
    for (double E0 : {0.0, 30.0}) {
        SCOPED_TRACE(E0);
        const Neighbourhood E = stkFrictionPerla::Energies(E0, D, dz, flat, stkMove{0, 1}, stkMove{}, mu, md);
        const double expected = 0.5 * alpha * md * (1 - decay) + E0 * decay;
        EXPECT_NEAR(E(5), expected, 1e-12 * expected);
        EXPECT_GT(E(5), 0.0);
        EXPECT_EQ(E(4), 0.0);
        // Uphill to the left the mass decelerates: from rest it cannot go there.
        if (E0 == 0.0) {
            EXPECT_LT(E(3), 0.0);
        }
    }

    // A slope gentler than mu: the mass at rest gets no share.
    const Neighbourhood gentle = Window(0, 0, 0, 0, 0, -1, 0, 0, 0);  // tangent 0.1
    EXPECT_LT(stkFrictionPerla::Energies(0.0, D, gentle, flat, stkMove{}, stkMove{}, mu, md)(5), 0.0);
}

TEST(Friction, PerlaSlopeChangeReduction) {
    // The neighbour to the right slopes at exactly mu, so that only the incoming energy, decayed
    // over the segment, reaches it: E_right = E' exp(-2 L / (M/D)).
    const double mu = 0.2;
    const double md = 80.0;
    const double d = 10.0;
    const double E0 = 100.0;
    const Neighbourhood D = PlainDistances(d);
    const Neighbourhood dz = Window(0, 0, 0, 0, 0, -mu * d, 0, 0, 0);
    const double decay = std::exp(-2 * std::sqrt(d * d + mu * d * mu * d) / md);
    const stkMove right{0, 1};

    struct Case {
        const char* name;
        RasterMatrix heights;
        stkMove previous;
        double factor;
    };
    const double cos20 = std::cos(20 * kPi / 180);
    const Case cases[] = {
        {"path 20 degrees gentler", PathFromTheLeft(d, 30, 10), right, cos20 * cos20},
        {"path steeper", PathFromTheLeft(d, 10, 30), right, 1.0},
        {"only one move so far", PathFromTheLeft(d, 30, 10), stkMove{}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Neighbourhood E = stkFrictionPerla::Energies(E0, D, dz, c.heights, right, c.previous, mu, md);
        EXPECT_NEAR(E(5), E0 * c.factor * decay, 1e-12 * E0);
    }
    EXPECT_NEAR(cos20 * cos20, 0.883, 1e-3);
}

TEST(Friction, SettersRefuseZeroAndBelow) {
    using stktest::CheckSetter;
    using stktest::SetterCase;
    const SetterCase angles[] = {
        {"angle 0", 0, false, 0.19198621771937624, "The reach angle cannot be inferior or equal to 0."},
        {"angle -3", -3, false, 0.19198621771937624, "The reach angle cannot be inferior or equal to 0."},
        {"angle 30", 30, true, 30 * kPi / 180, nullptr},
        {"angle 89.5", 89.5, true, 89.5 * kPi / 180, nullptr},
        // From 90 degrees on nothing would move: a run would look finished.
        {"angle 90", 90, false, 0.19198621771937624, "The reach angle must be above 0 and below 90 degrees (90 given)."},
        {"angle inf", HUGE_VAL, false, 0.19198621771937624, "The reach angle must be a finite number (inf given)."},
        {"angle nan", kNaN, false, 0.19198621771937624, "The reach angle cannot be inferior or equal to 0."},
    };
    const SetterCase mus[] = {
        {"mu 0", 0, false, 0.1, "The friction coefficient mu cannot be inferior or equal to 0."},
        {"mu 0.35", 0.35, true, 0.35, nullptr},
        {"mu inf", HUGE_VAL, false, 0.1, "The friction coefficient mu is not a finite number."},
    };
    const SetterCase ratios[] = {
        {"M/D -5", -5, false, 100, "The mass to drag ratio cannot be inferior or equal to 0."},
        {"M/D 250", 250, true, 250, nullptr},
        {"M/D inf", HUGE_VAL, false, 100, "The mass to drag ratio is not a finite number."},
    };
    for (const SetterCase& c : angles) {
        stkFrictionReachAngle model;
        CheckSetter(c, [&](double v) { return model.SetAngleDegrees(v); }, [&] { return model.GetAngle(); });
    }
    for (const SetterCase& c : mus) {
        stkFrictionPerla model;
        CheckSetter(c, [&](double v) { return model.SetMu(v); }, [&] { return model.GetMu(); });
    }
    for (const SetterCase& c : ratios) {
        stkFrictionPerla model;
        CheckSetter(c, [&](double v) { return model.SetMass2dragRatio(v); }, [&] { return model.GetMass2dragRatio(); });
    }
}
