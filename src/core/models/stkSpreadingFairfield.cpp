/*
 * Keeps the positive slopes of the window as weights and normalises them, so slopes of 0.3 and 0.1
 * become shares of 0.75 and 0.25.
 */
#include "models/stkSpreadingFairfield.h"

#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"

Neighbourhood stkSpreadingFairfield::GetWeights(stkCellFlow* cell, double raise) const {
    return Weights(cell->GetHeightDifferences(), cell->GetCellDistances(), raise);
}

Neighbourhood stkSpreadingFairfield::Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise) {
    const Neighbourhood s = DropSlopes(dz, d, raise);
    Neighbourhood w = Neighbourhood::Zero();
    for (int k = 0; k < 9; ++k) {
        // A NaN slope fails this test too and leaves its weight at 0.
        if (s(k) > 0.0) w(k) = s(k);
    }
    return NormaliseWeights(w);
}
