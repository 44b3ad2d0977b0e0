/*
 * Returns one constant window for any cell, reading neither the cell nor the raise.
 */
#include "models/stkSpreadingConefall.h"

#include "engine/stkNeighbourhoodMath.h"

Neighbourhood stkSpreadingConefall::GetWeights(stkCellFlow* cell, double raise) const {
    return Weights();
}

Neighbourhood stkSpreadingConefall::Weights() {
    return EightNeighbours();
}
