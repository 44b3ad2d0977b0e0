#include "models/stkSpreadingQuinn.h"

#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"

namespace {
// Contour lengths in cell units: 0.5 across an edge, 0.354 across a corner (rounded as published,
// not sqrt(2) / 4).
const double kEdgeLength = 0.5;
const double kCornerLength = 0.354;
}  // namespace

Neighbourhood stkSpreadingQuinn::GetWeights(stkCellFlow* cell, double raise) const {
    return Weights(cell->GetHeightDifferences(), cell->GetCellDistances(), raise);
}

Neighbourhood stkSpreadingQuinn::Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise) {
    const Neighbourhood s = DropSlopes(dz, d, raise);
    Neighbourhood w = Neighbourhood::Zero();
    for (int k = 0; k < 9; ++k) {
        if (s(k) > 0.0) {
            const bool corner = (k == 0 || k == 2 || k == 6 || k == 8);
            w(k) = (corner ? kCornerLength : kEdgeLength) * s(k);
        }
    }
    return NormaliseWeights(w);
}
