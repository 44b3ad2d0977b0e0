/*
 * Finds the largest slope in the window and gives that position the whole weight, so the result
 * needs no normalising.
 */
#include "models/stkSpreadingD8.h"

#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"

Neighbourhood stkSpreadingD8::GetWeights(stkCellFlow* cell, double raise) const {
    return Weights(cell->GetHeightDifferences(), cell->GetCellDistances(), raise);
}

Neighbourhood stkSpreadingD8::Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise) {
    // Column by column, each column from the top.
    static const int kScanOrder[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};

    const Neighbourhood s = DropSlopes(dz, d, raise);
    int steepest = kScanOrder[0];
    for (int i = 1; i < 9; ++i) {
        // Strictly greater, so equal slopes keep the earlier position: with 0.5 at both 1 and 3,
        // the scan meets 3 first and 3 wins.
        if (s(kScanOrder[i]) > s(steepest)) steepest = kScanOrder[i];
    }
    Neighbourhood w = Neighbourhood::Zero();
    w(steepest) = 1.0;
    return w;
}
