/*
 * Applies the optional energy cap to what the derived friction model computes.
 */
#include "engine/stkFriction.h"

#include <algorithm>

Neighbourhood stkFriction::GetEnergies(stkCellFlow* cell) const {
    Neighbourhood energies = ComputeEnergies(cell);
    if (m_energyCap > 0.0) {
        for (int k = 0; k < 9; ++k) {
            // With energies(k) as first argument, std::min keeps a NaN rather than capping it.
            energies(k) = std::min(energies(k), m_energyCap);
        }
    }
    return energies;
}
