/*
 * Raises each positive slope to a fixed power before normalising, which favours steeper neighbours
 * slightly: slopes of 0.2 and 0.1 share about 0.68 to 0.32.
 */
#include "models/stkSpreadingFreeman.h"

#include <cmath>

#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"

Neighbourhood stkSpreadingFreeman::GetWeights(stkCellFlow* cell, double raise) const {
    return Weights(cell->GetHeightDifferences(), cell->GetCellDistances(), raise);
}

Neighbourhood stkSpreadingFreeman::Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise) {
    const Neighbourhood s = DropSlopes(dz, d, raise);
    Neighbourhood w = Neighbourhood::Zero();
    for (int k = 0; k < 9; ++k) {
        // The test must come before the power: a negative slope to the power 1.1 is NaN.
        if (s(k) > 0.0) w(k) = std::pow(s(k), 1.1);
    }
    return NormaliseWeights(w);
}
