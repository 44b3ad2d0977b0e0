#ifndef STK_SPREADING_QUINN_H
#define STK_SPREADING_QUINN_H

#include "engine/stkSpreading.h"

// Multiple-direction spreading of Quinn et al. (1991): each lower neighbour's slope is weighted by
// the contour length it drains through, in cell units (0.5 for an edge, 0.354 for a corner).
class stkSpreadingQuinn : public stkSpreading {
  public:
    stkSpreadingQuinn() = default;
    ~stkSpreadingQuinn() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;

    // L * max(0, (raise - dz) / d), normalised; 0 at the centre.
    static Neighbourhood Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise);
};

#endif
