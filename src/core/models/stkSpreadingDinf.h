#ifndef STK_SPREADING_DINF_H
#define STK_SPREADING_DINF_H

#include "engine/stkSpreading.h"

// D-infinity spreading (Tarboton 1997): the steepest descent over the eight triangular facets
// between a cardinal and a diagonal neighbour gives a direction angle, and the mass is split
// between the two neighbours that bracket it. Works on absolute heights and ignores the raise.
class stkSpreadingDinf : public stkSpreading {
  public:
    stkSpreadingDinf() = default;
    ~stkSpreadingDinf() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;
    bool KeepsWeightsPerPosition() const override { return true; }

    // The weights for the nine heights around the cell (h(4) its own), the cell's height read
    // from its DEM tile (which decides which neighbours are lower) and the cell size.
    static Neighbourhood Weights(const Neighbourhood& heights, double cellHeight, double cellSize);

    // The split for a direction angle in radians, counter-clockwise from the right neighbour:
    // a multiple of pi/4 between 0 and 2 pi sends everything to one neighbour (2 pi to the right
    // one), any other angle strictly between 0 and 2 pi is shared between the two neighbours that
    // bracket it, anything else (NaN) gives no weight.
    static Neighbourhood DirectionWeights(double alpha);
};

#endif
