/*
 * Reads the reach angle of the cell's own row and column and hands it, in radians, to
 * stkFrictionReachAngle::EnergyLine, which does the computation. ComputeEnergies only gathers the
 * inputs from the cell.
 */
#include "stkFrictionReachAngleVariable.h"

#include "stkCellFlow.h"
#include "stkFrictionReachAngle.h"
#include "stkTileReachAngles.h"

Neighbourhood stkFrictionReachAngleVariable::ComputeEnergies(stkCellFlow* cell) const {
    const Neighbourhood distances = cell->GetDistances();
    return Energies(cell->energy, distances, cell->GetHeightDifferences(), cell->GetReachAnglesTile(cell->tileIndex),
                    cell->row, cell->col);
}

Neighbourhood stkFrictionReachAngleVariable::Energies(double energy, const Neighbourhood& distances,
                                                      const Neighbourhood& heightDifferences,
                                                      const stkTileReachAngles* tile, int row, int col) {
    // Tested before the tile is dereferenced for its angle.
    if (!tile) return Neighbourhood::Zero();
    return stkFrictionReachAngle::EnergyLine(energy, distances, heightDifferences, tile->GetValueRadians(row, col));
}
