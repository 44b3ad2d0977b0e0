#ifndef STK_FRICTION_REACH_ANGLE_H
#define STK_FRICTION_REACH_ANGLE_H

#include "engine/stkFriction.h"

// Energy line of a constant reach (travel) angle phi: the mass loses g tan(phi) per metre of
// travelled distance and gains g per metre of descent.
class stkFrictionReachAngle : public stkFriction {
  public:
    stkFrictionReachAngle() : m_angle(0.0), m_tangent(0.0) {}
    ~stkFrictionReachAngle() override = default;

    Neighbourhood ComputeEnergies(stkCellFlow* cell) const override;

    // E - g (D tan(phi) + dz) at all nine positions (the centre keeps E), for the incoming energy E,
    // the travel distances D and the height differences dz. An angle that is not strictly between
    // 0 and pi/2 (NaN included) gives every position the energy 0: the mass stops there, and an
    // angle of 0 or below can never let the energy grow with distance.
    static Neighbourhood EnergyLine(double energy, const Neighbourhood& distances,
                                    const Neighbourhood& heightDifferences, double angle);
    // The same with tan(angle) already taken (the constant angle's is taken once).
    static Neighbourhood EnergyLine(double energy, const Neighbourhood& distances,
                                    const Neighbourhood& heightDifferences, double angle, double tangent);

    // Above 0 degrees, stored in radians; otherwise logged, 11 degrees stored, false.
    bool SetAngleDegrees(double degrees);
    double GetAngle() const { return m_angle; }  // radians

  private:
    double m_angle;    // radians
    double m_tangent;  // tan(m_angle), taken once when the angle is set
};

#endif
