#ifndef STK_FRICTION_PERLA_H
#define STK_FRICTION_PERLA_H

#include "engine/stkCellFlow.h"
#include "engine/stkFriction.h"

// Two-parameter friction model of Perla et al. (1980): along a segment of length L and slope angle
// theta the squared velocity tends to alpha (M/D) with alpha = g (sin(theta) - mu cos(theta)):
//   v1^2 = alpha (M/D) (1 - exp(-2 L / (M/D))) + v0^2 exp(-2 L / (M/D)).
// Energies are per unit mass (v^2 / 2). The incoming energy is reduced by cos^2 of the decrease of
// the slope angle when the path becomes gentler.
class stkFrictionPerla : public stkFriction {
  public:
    stkFrictionPerla() : m_mass2drag(0.0), m_mu(0.0) {}
    ~stkFrictionPerla() override = default;

    Neighbourhood ComputeEnergies(stkCellFlow* cell) const override;

    // The energies for the incoming energy E, the travel distances D, the height differences dz,
    // the 5 x 5 absolute heights around the cell (centre at (2, 2)) and the cell's last and
    // previous moves; 0 at the centre.
    static Neighbourhood Energies(double energy, const Neighbourhood& distances, const Neighbourhood& heightDifferences,
                                  const RasterMatrix& heightsLarge, const stkMove& lastMove,
                                  const stkMove& previousMove, double mu, double mass2drag);

    // Above 0; otherwise logged, 0.1 stored, false.
    bool SetMu(double mu);
    // Above 0 (metres); otherwise logged, 100 stored, false.
    bool SetMass2dragRatio(double mass2drag);
    double GetMu() const { return m_mu; }
    double GetMass2dragRatio() const { return m_mass2drag; }

  private:
    double m_mass2drag;
    double m_mu;
};

#endif
