#ifndef STK_SPREADING_HOLMGREN_H
#define STK_SPREADING_HOLMGREN_H

#include "engine/stkSpreading.h"

// Multiple-direction spreading of Holmgren (1994): each lower neighbour gets its slope to the power
// of the exponent, normalised. With dh > 0 the centre is first raised by dh, so that neighbours
// slightly higher than the cell still receive a share (the modified rule).
class stkSpreadingHolmgren : public stkSpreading {
  public:
    stkSpreadingHolmgren() : m_exponent(1.0), m_dh(0.0) {}
    ~stkSpreadingHolmgren() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;
    bool KeepsWeightsPerPosition() const override { return true; }

    // The weights for height differences dz (neighbour minus centre) and plain distances d:
    // (max(0, (raise + dh - dz) / d))^exponent, normalised; 0 at the centre.
    static Neighbourhood Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise, double exponent,
                                 double dh);

    // 1 to 100; out of range: logged, the nearest bound stored, false.
    bool SetExponent(double exponent);
    // 0 to 100 (DEM height units); out of range: logged, the nearest bound stored, false.
    bool SetDh(double dh);
    double GetExponent() const { return m_exponent; }
    double GetDh() const { return m_dh; }

  private:
    double m_exponent;
    double m_dh;
};

#endif
