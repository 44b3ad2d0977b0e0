#ifndef STK_SPREADING_FAIRFIELD_H
#define STK_SPREADING_FAIRFIELD_H

#include "engine/stkSpreading.h"

// Slope-proportional multiple-direction spreading: each lower neighbour's share is proportional to
// its slope (the rule built for the names "fairfield" and "rho8"; nothing in it is random).
class stkSpreadingFairfield : public stkSpreading {
  public:
    stkSpreadingFairfield() = default;
    ~stkSpreadingFairfield() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;

    // max(0, (raise - dz) / d), normalised; 0 at the centre.
    static Neighbourhood Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise);
};

#endif
