#ifndef STK_SPREADING_D8_H
#define STK_SPREADING_D8_H

#include "engine/stkSpreading.h"

// Single-direction spreading: everything goes to the steepest position of the window.
class stkSpreadingD8 : public stkSpreading {
  public:
    stkSpreadingD8() = default;
    ~stkSpreadingD8() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;

    // 1.0 at the position of the largest (raise - dz) / d, slopes not clamped and 0 at the centre.
    // Scanned column by column, each from the top (0 3 6 1 4 7 2 5 8): the first maximum wins,
    // so in a pit the centre wins, and a flat neighbour beats the centre only if it comes earlier.
    static Neighbourhood Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise);
};

#endif
