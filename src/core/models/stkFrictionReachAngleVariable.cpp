#include "models/stkFrictionReachAngleVariable.h"

#include <limits>

#include "engine/stkCellFlow.h"
#include "models/stkFrictionReachAngle.h"
#include "tiles/stkTileReachAngles.h"

Neighbourhood stkFrictionReachAngleVariable::ComputeEnergies(stkCellFlow* cell) const {
    const Neighbourhood distances = cell->GetDistances();
    const stkTileReachAngles* tile = cell->GetReachAnglesTile(cell->tileIndex);
    // No tile, no angle: NaN stops the mass like any angle outside (0, 90) degrees.
    const double angle =
        tile ? tile->GetValueRadians(cell->row, cell->col) : std::numeric_limits<double>::quiet_NaN();
    return stkFrictionReachAngle::EnergyLine(cell->energy, distances, cell->GetHeightDifferences(), angle);
}
