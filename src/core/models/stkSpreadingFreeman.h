#ifndef STK_SPREADING_FREEMAN_H
#define STK_SPREADING_FREEMAN_H

#include "engine/stkSpreading.h"

// Multiple-direction spreading of Freeman (1991): each lower neighbour's share is proportional to
// its slope to the power 1.1.
class stkSpreadingFreeman : public stkSpreading {
  public:
    stkSpreadingFreeman() = default;
    ~stkSpreadingFreeman() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;
    bool KeepsWeightsPerPosition() const override { return true; }

    // (max(0, (raise - dz) / d))^1.1, normalised; 0 at the centre.
    static Neighbourhood Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise);
};

#endif
