/*
 * Compares the steepest slope with a threshold to choose between two ways of sharing the mass.
 * GetWeights passes the cell's geometry and the stored parameters to the static Weights, which
 * clears slopes that are not positive, selects neighbours and normalises. The setters prepare
 * those parameters, and even when they return false they have stored a replacement value.
 */
#include "models/stkSpreadingGamma.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "base/stkTypes.h"
#include "params/stkOptionChecks.h"
#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"

namespace {
// tan(pi / 2) as computed in double precision.
const double kTangentOfRightAngle = 1.633123935319537e16;
}  // namespace

Neighbourhood stkSpreadingGamma::GetWeights(stkCellFlow* cell, double raise) const {
    return Weights(cell->GetHeightDifferences(), cell->GetCellDistances(), raise, m_exponent, m_thresholdTangent);
}

Neighbourhood stkSpreadingGamma::Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise,
                                         double exponent, double thresholdTangent) {
    Neighbourhood s = DropSlopes(dz, d, raise);
    for (int k = 0; k < 9; ++k) {
        // Written as a negation so that NaN becomes 0 as well and cannot upset the search for the
        // maximum.
        if (!(s(k) > 0.0)) s(k) = 0.0;
    }

    Neighbourhood w = Neighbourhood::Zero();
    if (thresholdTangent == 0.0) {
        // s / 0 would be infinite for the lower neighbours and undefined for the others.
        for (int k = 0; k < 9; ++k) {
            if (s(k) > 0.0) w(k) = 1.0;
        }
        return NormaliseWeights(w);
    }

    // Slopes relative to the threshold: 1 means exactly as steep as the threshold.
    const Neighbourhood t = s / thresholdTangent;
    double m = t(0);
    for (int k = 1; k < 9; ++k) {
        if (t(k) > m) m = t(k);
    }

    if (m >= 0.0 && m <= 1.0) {
        // No slope above the threshold: the neighbours steep enough relative to it, by slope.
        const double b = std::pow(m, exponent);
        for (int k = 0; k < 9; ++k) {
            // With slopes 0.4, 0.35 and 0.1, a threshold tangent of 0.5 and exponent 2, t is 0.8,
            // 0.7 and 0.2 and b is 0.64, so the first two share by slope. When no neighbour is
            // lower, b is 0 and every position passes, but the slopes copied are all 0.
            if (t(k) >= b) w(k) = s(k);
        }
    } else if (m > 1.0) {
        // The steepest slope exceeds the threshold: the steepest neighbours alone, equally.
        for (int k = 0; k < 9; ++k) {
            // Exact equality works because m was copied from one of these values.
            if (t(k) == m) w(k) = 1.0;
        }
    }
    return NormaliseWeights(w);
}

bool stkSpreadingGamma::SetExponent(double exponent) {
    // NaN passes both comparisons below.
    if (std::isnan(exponent)) {
        wxLogError(_("Gamma's exponent is not a number."));
        m_exponent = 1.0;
        return false;
    }
    const stkModelOption& option = GetOption(stkOptionId::GammaExponent);
    const stkRangeSide side = PlaceInRange(option.range, exponent);
    if (side != stkRangeSide::Inside) {
        LogOutOfRange(option, exponent);
        m_exponent = side == stkRangeSide::Below ? option.range.low.value : option.range.high.value;
        return false;
    }
    m_exponent = exponent;
    return true;
}

bool stkSpreadingGamma::SetThreshold(double degrees) {
    if (std::isnan(degrees)) {
        wxLogError(_("Gamma's threshold (degrees) is not a number."));
        m_thresholdTangent = 0.0;
        return false;
    }
    const stkModelOption& option = GetOption(stkOptionId::GammaThreshold);
    const stkRangeSide side = PlaceInRange(option.range, degrees);
    if (side != stkRangeSide::Inside) {
        LogOutOfRange(option, degrees);
        // The upper replacement is huge but finite, so ordinary slopes stay far below the
        // threshold and are shared by slope.
        m_thresholdTangent = side == stkRangeSide::Below ? 0.0 : kTangentOfRightAngle;
        return false;
    }
    // 0 degrees gives a tangent of exactly 0, which Weights handles in its own branch before
    // dividing.
    m_thresholdTangent = std::tan(degrees * kPi / 180.0);
    return true;
}
