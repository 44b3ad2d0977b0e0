/*
 * Computes an energy line: each position gets the incoming energy less the friction loss over the
 * distance, plus the gain from descent. The setter stores the angle and its tangent together, and
 * the per-cell call passes both on to the shared static calculation.
 */
#include "models/stkFrictionReachAngle.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkTypes.h"
#include "params/stkOptionChecks.h"
#include "engine/stkCellFlow.h"

namespace {
// 11 degrees in radians: the angle kept when a refused one is given.
const double kFallbackAngle = 0.19198621771937624;
}  // namespace

Neighbourhood stkFrictionReachAngle::ComputeEnergies(stkCellFlow* cell) const {
    const Neighbourhood distances = cell->GetDistances();
    return EnergyLine(cell->energy, distances, cell->GetHeightDifferences(), m_angle, m_tangent);
}

Neighbourhood stkFrictionReachAngle::EnergyLine(double energy, const Neighbourhood& distances,
                                                const Neighbourhood& heightDifferences, double angle) {
    // Takes the tangent on every call, which suits an angle that changes from cell to cell.
    return EnergyLine(energy, distances, heightDifferences, angle, std::tan(angle));
}

Neighbourhood stkFrictionReachAngle::EnergyLine(double energy, const Neighbourhood& distances,
                                                const Neighbourhood& heightDifferences, double angle,
                                                double tangent) {
    // Written as a negated comparison because NaN fails every comparison and so is caught here
    // too.
    if (!(angle > 0.0) || angle >= kHalfPi) return Neighbourhood::Zero();
    Neighbourhood energies;
    for (int k = 0; k < 9; ++k) {
        // With distance 10, tangent 0.2 and dz = -5, the bracket is -3, so the energy grows by 3
        // g.
        energies(k) = energy - kGravity * (distances(k) * tangent + heightDifferences(k));
    }
    return energies;
}

bool stkFrictionReachAngle::SetAngleDegrees(double degrees) {
    const stkModelOption& option = GetOption(stkOptionId::ReachAngle);
    if (!option.range.Contains(degrees)) {
        LogOutOfRange(option, degrees);
        m_angle = kFallbackAngle;
        // The tangent must follow each change of angle, or the range test and the loss would use
        // different angles.
        m_tangent = std::tan(m_angle);
        return false;
    }
    m_angle = degrees * kPi / 180.0;
    m_tangent = std::tan(m_angle);
    return true;
}
