#ifndef STK_FRICTION_REACH_ANGLE_VARIABLE_H
#define STK_FRICTION_REACH_ANGLE_VARIABLE_H

#include "engine/stkFriction.h"

// Energy line (stkFrictionReachAngle::EnergyLine) of a reach angle read, cell by cell, from the
// reach-angle raster. A cell without a reach-angle tile, or whose angle is not strictly between 0
// and 90 degrees (a nodata value, NaN, 0 or below), has no reach angle: every energy is 0 and the
// mass stops there.
class stkFrictionReachAngleVariable : public stkFriction {
  public:
    stkFrictionReachAngleVariable() = default;
    ~stkFrictionReachAngleVariable() override = default;

    Neighbourhood ComputeEnergies(stkCellFlow* cell) const override;
};

#endif
