#ifndef STK_SPREADING_CONEFALL_H
#define STK_SPREADING_CONEFALL_H

#include "engine/stkSpreading.h"

// Spreading without regard to the terrain: all eight neighbours get the same weight, whatever the
// heights and the raise.
class stkSpreadingConefall : public stkSpreading {
  public:
    stkSpreadingConefall() = default;
    ~stkSpreadingConefall() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;

    // 1.0 for the eight neighbours, 0 at the centre.
    static Neighbourhood Weights();
};

#endif
