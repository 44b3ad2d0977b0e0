/*
 * Weighs the eight neighbours by how far each one turns away from the cell's last move. Init picks
 * one of four weight sets by name and rebuilds a table of nine ready matrices, which
 * GetPersistenceMatrix then indexes by the move. The table is derived from m_weights, so a change
 * to the weights must be followed by FillTable, or lookups keep returning the old ones.
 */
#include "models/stkPersistenceWeights.h"

#include <cstdlib>

#include <wx/intl.h>
#include <wx/log.h>

#include "params/stkModelNames.h"
#include "engine/stkCellFlow.h"
#include "engine/stkNeighbourhoodMath.h"

namespace {

std::array<double, 4> WeightsOf(stkPersistenceWeightsOption option) {
    switch (option) {
        case stkPersistenceWeightsOption::Gamma:
            return {{1.5, 1.0, 1.0, 1.0}};
        case stkPersistenceWeightsOption::Cosine:
            // The 45-degree weight is 0.707 as published, not cos(45 degrees).
            return {{1.0, 0.707, 0.0, 0.0}};
        case stkPersistenceWeightsOption::Null:
            return {{1.0, 1.0, 1.0, 1.0}};
        case stkPersistenceWeightsOption::Default:
        default:
            return {{1.0, 0.8, 0.4, 0.0}};
    }
}

// Position of each window index on the ring of directions, counter-clockwise from the right
// neighbour (right 0, up-right 1, up 2, ... down-right 7); -1 for the centre.
const int kRingPosition[9] = {3, 2, 1, 4, -1, 0, 5, 6, 7};

}  // namespace

Neighbourhood stkPersistenceWeights::GetPersistenceMatrix(stkCellFlow* cell) const {
    const stkMove& move = cell->lastMove;
    // A longer move has no slot among the nine table entries, so Weights handles it and logs it on
    // each call.
    if (std::abs(move.dRow) > 1 || std::abs(move.dCol) > 1) return Weights(m_weights, move);
    return m_table[NeighbourIndex(move.dRow, move.dCol)];
}

void stkPersistenceWeights::FillTable() {
    for (int k = 0; k < 9; ++k) {
        // Turns a window index back into a move: k = 5 gives row 0, column 1, the right neighbour.
        m_table[k] = Weights(m_weights, stkMove{k / 3 - 1, k % 3 - 1});
    }
}

Neighbourhood stkPersistenceWeights::Weights(const std::array<double, 4>& weights, const stkMove& lastMove) {
    if (lastMove.IsNone()) return EightNeighbours();
    if (std::abs(lastMove.dRow) > 1 || std::abs(lastMove.dCol) > 1) {
        wxLogError(_("Error in the direction value (%d, %d)."), lastMove.dRow, lastMove.dCol);
        return Neighbourhood::Zero();
    }

    const int moveRing = kRingPosition[NeighbourIndex(lastMove.dRow, lastMove.dCol)];
    Neighbourhood w = Neighbourhood::Zero();
    for (int k = 0; k < 9; ++k) {
        if (k == 4) continue;
        int steps = std::abs(kRingPosition[k] - moveRing);  // eighths of a turn
        // The ring closes on itself, so the shorter way round counts: after a move down-right (7),
        // the right neighbour (0) is 7 steps away, which folds to 1 and takes weights[1].
        if (steps > 4) steps = 8 - steps;
        w(k) = (steps < 4) ? weights[steps] : 0.0;
    }
    return w;
}

bool stkPersistenceWeights::Init(const wxString& option) {
    stkPersistenceWeightsOption weights;
    // Returning before m_weights is touched keeps the weights and the table in step.
    if (!FindModel(option, weights)) {
        wxLogError(_("The provided persistence option (%s) for the weights method is not valid."), option);
        return false;
    }
    m_weights = WeightsOf(weights);
    FillTable();
    return true;
}
