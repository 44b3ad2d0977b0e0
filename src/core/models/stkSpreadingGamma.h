#ifndef STK_SPREADING_GAMMA_H
#define STK_SPREADING_GAMMA_H

#include "engine/stkSpreading.h"

// Gamma (2000) spreading: a threshold angle separates steep from gentle terrain. Above it, only the
// steepest neighbours take the mass, sharing equally; below it, the neighbours whose slope reaches
// a fraction (m^exponent) of the steepest share it in proportion to their slopes.
class stkSpreadingGamma : public stkSpreading {
  public:
    stkSpreadingGamma() : m_exponent(1.0), m_thresholdTangent(0.1) {}
    ~stkSpreadingGamma() override = default;

    Neighbourhood GetWeights(stkCellFlow* cell, double raise) const override;
    bool KeepsWeightsPerPosition() const override { return true; }

    // The selection for height differences dz and plain distances d, normalised; 0 at the centre.
    // A threshold tangent of 0 counts every lower neighbour as steeper than the threshold: they
    // all share equally.
    static Neighbourhood Weights(const Neighbourhood& dz, const Neighbourhood& d, double raise, double exponent,
                                 double thresholdTangent);

    // 1 to 100; out of range: logged, the nearest bound stored, false.
    bool SetExponent(double exponent);
    // 0 to 90 degrees, stored as its tangent; out of range: logged, the tangent of the nearest
    // bound stored, false.
    bool SetThreshold(double degrees);
    double GetExponent() const { return m_exponent; }
    double GetThresholdTangent() const { return m_thresholdTangent; }

  private:
    double m_exponent;
    double m_thresholdTangent;
};

#endif
