/*
 * Shares the mass by slope raised to a configurable exponent, after lifting the centre by dh.
 * Weights first tries the plain powers and falls back to scaled slopes when their sum is unusable,
 * so large exponents still give a split. As the setters store a bound or default on bad input, a
 * false return does not mean the old value was kept.
 */
#include "models/stkSpreadingHolmgren.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"
#include "params/stkOptionChecks.h"

Neighbourhood stkSpreadingHolmgren::GetWeights(stkCellFlow* cell, double raise) const {
    return Weights(cell->GetHeightDifferences(), cell->GetCellDistances(), raise, m_exponent, m_dh);
}

Neighbourhood stkSpreadingHolmgren::Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise,
                                            double exponent, double dh) {
    // With raise 0, dh 2 and a distance of 10, a neighbour 1 higher than the cell gets slope (2 -
    // 1) / 10 = 0.1 and still takes part.
    const Neighbourhood s = DropSlopes(dz, d, raise + dh);
    Neighbourhood w = Neighbourhood::Zero();
    double steepest = 0.0;
    for (int k = 0; k < 9; ++k) {
        if (s(k) > 0.0) {
            w(k) = std::pow(s(k), exponent);
            if (s(k) > steepest) steepest = s(k);
        }
    }
    const double sum = SumInOrder(w);
    if (sum > 0.0 && std::isfinite(sum)) return w / sum;
    // A sum of 0 can mean no lower neighbour or powers too small to represent; the steepest slope
    // tells them apart. An infinite one cannot serve as a divisor, since infinity over itself is
    // NaN.
    if (!(steepest > 0.0) || !std::isfinite(steepest)) return Neighbourhood::Zero();

    // A large exponent overflowed (or every power underflowed to 0): the same ratios from the
    // slopes scaled by the steepest one, whose power is then exactly 1.
    for (int k = 0; k < 9; ++k) {
        // Slopes 0.0001 and 0.00005 with exponent 100 both underflow to 0 above; scaled, they are
        // 1 and 0.5, whose powers are 1 and about 8e-31.
        if (s(k) > 0.0) w(k) = std::pow(s(k) / steepest, exponent);
    }
    return NormaliseWeights(w);
}

bool stkSpreadingHolmgren::SetExponent(double exponent) {
    // NaN passes both comparisons below.
    if (std::isnan(exponent)) {
        wxLogError(_("Holmgren's exponent is not a number."));
        m_exponent = 1.0;
        return false;
    }
    const stkModelOption& option = GetOption(stkOptionId::HolmgrenExponent);
    const stkRangeSide side = PlaceInRange(option.range, exponent);
    if (side != stkRangeSide::Inside) {
        LogOutOfRange(option, exponent);
        m_exponent = side == stkRangeSide::Below ? option.range.low.value : option.range.high.value;
        return false;
    }
    m_exponent = exponent;
    return true;
}

bool stkSpreadingHolmgren::SetDh(double dh) {
    if (std::isnan(dh)) {
        wxLogError(_("Holmgren's dh is not a number."));
        m_dh = 0.0;
        return false;
    }
    const stkModelOption& option = GetOption(stkOptionId::HolmgrenDh);
    const stkRangeSide side = PlaceInRange(option.range, dh);
    if (side != stkRangeSide::Inside) {
        LogOutOfRange(option, dh);
        m_dh = side == stkRangeSide::Below ? option.range.low.value : option.range.high.value;
        return false;
    }
    m_dh = dh;
    return true;
}
