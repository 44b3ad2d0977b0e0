#ifndef STK_FRICTION_REACH_ANGLE_VARIABLE_H
#define STK_FRICTION_REACH_ANGLE_VARIABLE_H

#include "stkFriction.h"

class stkTileReachAngles;

// Energy line of a reach angle read, cell by cell, from the reach-angle raster.
class stkFrictionReachAngleVariable : public stkFriction {
  public:
    stkFrictionReachAngleVariable() = default;
    ~stkFrictionReachAngleVariable() override = default;

    Neighbourhood ComputeEnergies(stkCellFlow* cell) const override;

    // The energy line with the angle of the tile at (row, col). Without a tile, or where the angle
    // is not strictly between 0 and 90 degrees (a nodata value, NaN, 0 or below), the cell has no
    // reach angle: every energy is 0 and the mass stops there.
    static Neighbourhood Energies(double energy, const Neighbourhood& distances, const Neighbourhood& heightDifferences,
                                  const stkTileReachAngles* tile, int row, int col);
};

#endif
