/*
 * Computes the energy left after moving from a cell to each neighbour, with a friction coefficient
 * and a mass to drag ratio. The incoming energy is first cut if the path has become gentler, then
 * carried along each segment. Both parameters start at 0, so the setters must run before the
 * energies are computed.
 */
#include "models/stkFrictionPerla.h"

#include <cmath>
#include <cstdlib>

#include <wx/intl.h>
#include <wx/log.h>

#include "params/stkOptionChecks.h"

namespace {

// Moves of at most one cell keep the look-back inside the 5 x 5 heights: two steps reach offset 2
// at most. A zero move passes here and is stopped by the zero distance test.
bool IsStep(const stkMove& move) {
    return std::abs(move.dRow) <= 1 && std::abs(move.dCol) <= 1;
}

}  // namespace

Neighbourhood stkFrictionPerla::ComputeEnergies(stkCellFlow* cell) const {
    const Neighbourhood distances = cell->GetDistances();
    return Energies(cell->energy, distances, cell->GetHeightDifferences(), cell->GetHeightsLargeArray(),
                    cell->lastMove, cell->previousMove, m_mu, m_mass2drag);
}

Neighbourhood stkFrictionPerla::Energies(double energy, const Neighbourhood& distances,
                                         const Neighbourhood& heightDifferences, const RasterMatrix& heightsLarge,
                                         const stkMove& lastMove, const stkMove& previousMove, double mu,
                                         double mass2drag) {
    const Neighbourhood& D = distances;
    const Neighbourhood& dz = heightDifferences;
    double E = energy;

    // Slope-change reduction. The distances back along the last two steps are never shortened by
    // the zigzag correction: they are the step lengths, 0 for a missing step.
    if (IsStep(lastMove) && IsStep(previousMove)) {
        const int r1 = lastMove.dRow, c1 = lastMove.dCol;
        const int r2 = previousMove.dRow, c2 = previousMove.dCol;
        const double back1 = D(NeighbourIndex(-r1, -c1));
        const double back2 = D(NeighbourIndex(-r2, -c2));
        if (back1 != 0.0 && back2 != 0.0) {
            const double hc = heightsLarge(2, 2);
            const double hp = heightsLarge(2 - r1, 2 - c1);
            const double hpp = heightsLarge(2 - r1 - r2, 2 - c1 - c2);
            const double a1 = std::atan((hp - hc) / back1);
            const double a2 = std::atan((hpp - hp) / back2);
            // Both angles are positive downhill. Going from 40 to 10 degrees multiplies E by
            // cos^2(30) = 0.75, while a steepening path keeps E whole.
            if (a1 < a2) E = E * std::pow(std::cos(a2 - a1), 2);
        }
    }

    Neighbourhood energies = Neighbourhood::Zero();
    for (int k = 0; k < 9; ++k) {
        // The centre has no travel distance, so the slope below would divide by zero; it keeps the
        // 0 set above.
        if (k == 4) continue;
        const double L = std::sqrt(std::pow(D(k), 2) + std::pow(dz(k), 2));
        // Positive downhill: dz = -5 over D = 10 gives t = 0.5. Dividing by sqrt(t^2 + 1) below
        // turns t - mu into sin - mu cos.
        const double t = -dz(k) / D(k);
        const double alpha = kGravity * (t - mu) / std::sqrt(std::pow(t, 2) + 1);
        const double beta = -2 * L / mass2drag;
        // Where t is below mu, alpha is negative and the result can drop below 0; it is returned
        // unclamped.
        energies(k) = 0.5 * alpha * mass2drag * (1 - std::exp(beta)) + E * std::exp(beta);
    }
    return energies;
}

bool stkFrictionPerla::SetMu(double mu) {
    if (std::isinf(mu)) {
        wxLogError(_("The friction coefficient mu is not a finite number."));
        m_mu = 0.1;
        return false;
    }
    if (!GetOption(stkOptionId::PerlaMu).range.Contains(mu)) {
        LogOutOfRange(GetOption(stkOptionId::PerlaMu), mu);
        m_mu = 0.1;
        return false;
    }
    m_mu = mu;
    return true;
}

bool stkFrictionPerla::SetMass2dragRatio(double mass2drag) {
    if (std::isinf(mass2drag)) {
        // A refused ratio also replaces a valid one set earlier.
        wxLogError(_("The mass to drag ratio is not a finite number."));
        m_mass2drag = 100.0;
        return false;
    }
    if (!GetOption(stkOptionId::PerlaMd).range.Contains(mass2drag)) {
        LogOutOfRange(GetOption(stkOptionId::PerlaMd), mass2drag);
        m_mass2drag = 100.0;
        return false;
    }
    m_mass2drag = mass2drag;
    return true;
}
