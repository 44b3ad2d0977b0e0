#include "engine/stkSpreading.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkCellFlow.h"
#include "engine/stkFriction.h"
#include "engine/stkListCells.h"
#include "engine/stkNeighbourhoodMath.h"
#include "engine/stkPersistence.h"
#include "engine/stkPropagation.h"

namespace {

// Stands in for the height of a neighbour the mass cannot reach when the pit fallback looks for
// the lowest reachable one.
const double kUnreachableHeight = 99999.0;

// w[k] / (w[0] + ... + w[8]) * proportion. A sum that is not a positive finite number gives no
// weight at all (never NaN) and false.
bool Normalise(Neighbourhood& weights, double proportion) {
    weights = NormaliseWeights(weights) * proportion;
    return (weights > 0).any();
}

}  // namespace

stkSpreading::stkSpreading(bool avoidStraightPatterns)
    : m_friction(nullptr),
      m_persistence(nullptr),
      m_susceptibilityThreshold(0.0003),
      m_avoidStraightPatterns(avoidStraightPatterns) {}

stkSpreading::~stkSpreading() {
    delete m_friction;
    delete m_persistence;
}

void stkSpreading::SetFriction(stkFriction* friction) {
    if (friction == m_friction) return;
    delete m_friction;
    m_friction = friction;
}

void stkSpreading::SetPersistence(stkPersistence* persistence) {
    if (persistence == m_persistence) return;
    delete m_persistence;
    m_persistence = persistence;
}

bool stkSpreading::SetSusceptibilityThreshold(double threshold) {
    if (threshold < 1e-10) {
        wxLogError(_("The susceptibility threshold cannot be inferior to 10^(-10)"));
        return false;
    }
    if (threshold > 0.01) {
        wxLogError(_("The susceptibility threshold cannot be superior to 10^(-2)"));
        return false;
    }
    m_susceptibilityThreshold = threshold;
    return true;
}

bool stkSpreading::ProcessCell(stkCellFlow* cell) const {
    stkPropagation* propagation = cell->GetPropagation();
    stkListCells* queue = propagation->GetQueue();
    const double threshold = m_susceptibilityThreshold;

    // The cell, already popped, gets none of the excess.
    if (propagation->HasExcess()) {
        propagation->RedistributeExcess();
    }

    if (cell->proportion < threshold) {
        propagation->AddExcess(cell->proportion);
        cell->Store();
        return true;
    }

    if (!cell->LoadHeightDifferencesArray()) {
        cell->Store();
        return true;
    }

    const Neighbourhood energies = m_friction->GetEnergies(cell);
    const Neighbourhood persistence = m_persistence->GetPersistenceMatrix(cell);

    bool admissible[9];
    bool anyAdmissible = false;
    for (int k = 0; k < 9; ++k) {
        admissible[k] = energies(k) > 0 && persistence(k) > 0;
        anyAdmissible = anyAdmissible || admissible[k];
    }
    if (!anyAdmissible) {
        cell->Store();
        return true;
    }

    Neighbourhood weights = GetWeights(cell, 0.0);

    bool anyWeighted = false;
    for (int k = 0; k < 9; ++k) {
        anyWeighted = anyWeighted || (admissible[k] && weights(k) > 0);
    }
    if (!anyWeighted) {
        // A pit: weigh again as if the cell stood 1.0 above the lowest reachable height of the
        // window. The raise is that absolute height plus 1.0, not a difference to the cell.
        const Neighbourhood heights = cell->GetHeightsArray();
        Neighbourhood candidates;
        for (int k = 0; k < 9; ++k) {
            candidates(k) = admissible[k] ? heights(k) : kUnreachableHeight;
        }
        // The smallest of the nine, the centre included: the sentinel only stands in for the
        // unreachable ones, it is no upper bound.
        double lowest = candidates(0);
        for (int k = 1; k < 9; ++k) {
            if (candidates(k) < lowest) lowest = candidates(k);
        }
        weights = GetWeights(cell, lowest + 1.0);
    }

    bool anyPositive = false;
    for (int k = 0; k < 9; ++k) {
        weights(k) = admissible[k] ? weights(k) * persistence(k) : 0.0;
        anyPositive = anyPositive || weights(k) > 0;
    }
    if (!anyPositive || !Normalise(weights, cell->proportion)) {
        cell->Store();
        return true;
    }

    // Prune the shares below the threshold; the centre counts like the other eight.
    int kept = 0;
    bool anyBelow = false;
    for (int k = 0; k < 9; ++k) {
        if (weights(k) < threshold) {
            anyBelow = true;
        } else {
            ++kept;
        }
    }
    if (anyBelow) {
        if (kept >= 2) {
            // The pruned mass goes to the kept directions.
            for (int k = 0; k < 9; ++k) {
                if (weights(k) < threshold) weights(k) = 0.0;
            }
            if (!Normalise(weights, cell->proportion)) {
                cell->Store();
                return true;
            }
        } else {
            // A single kept direction keeps its share as it is; the pruned mass goes to the queued
            // cells around, or to the excess.
            double pruned = 0.0;
            for (int k = 0; k < 9; ++k) {
                if (weights(k) < threshold) {
                    pruned += weights(k);
                    weights(k) = 0.0;
                }
            }
            // The queued cells of the window, in queue order. Nothing to give away (the pruned
            // shares were all 0) changes no proportion and no excess: they are not looked for then.
            std::vector<stkCellFlow*>& neighbours = propagation->GetNeighboursBuffer();
            neighbours.clear();
            // Each of them gets the same share on its own: their order matters only to the sum of
            // their proportions that the avoidance of straight patterns compares.
            if (pruned != 0.0) {
                queue->CollectNeighbours(cell->tileIndex, cell->row, cell->col, neighbours, m_avoidStraightPatterns);
            }
            bool giveToNeighbours = !neighbours.empty();
            if (giveToNeighbours && m_avoidStraightPatterns) {
                double neighboursProportion = 0.0;
                for (const stkCellFlow* neighbour : neighbours) neighboursProportion += neighbour->proportion;
                giveToNeighbours = neighboursProportion > 2 * threshold;
            }
            if (pruned == 0.0) {
                // Nothing to give.
            } else if (giveToNeighbours) {
                const double share = pruned / static_cast<double>(neighbours.size());
                for (stkCellFlow* neighbour : neighbours) {
                    neighbour->proportion = std::min(neighbour->proportion + share, neighbour->proportionCap);
                }
            } else {
                propagation->AddExcess(pruned);
            }
            if (!(weights > 0).any()) {
                cell->Store();
                return true;
            }
        }
    }

    // The queued cell each share merges into: at the target position, arrived there by the same
    // move, the first in queue order. Found before any child is pushed: new cells never receive a
    // merge of this step.
    stkCellFlow* targets[9] = {};
    for (int k = 0; k < 9; ++k) {
        if (k == 4 || weights(k) == 0) continue;
        const int dRow = k / 3 - 1;
        const int dCol = k % 3 - 1;
        targets[k] = queue->FindMergeTarget(cell->tileIndex, cell->row + dRow, cell->col + dCol, dRow, dCol);
    }

    const bool dirMemory = m_persistence->UsesDirMemory();
    for (int dRow = -1; dRow <= 1; ++dRow) {
        for (int dCol = -1; dCol <= 1; ++dCol) {
            if (dRow == 0 && dCol == 0) continue;
            const int k = NeighbourIndex(dRow, dCol);
            if (weights(k) == 0) continue;
            const int row = cell->row + dRow;
            const int col = cell->col + dCol;

            stkCellFlow* target = targets[k];
            if (target) {
                if (energies(k) > target->energy) {
                    // The faster mass brings its own history.
                    if (dirMemory) {
                        stkCellFlowDirMemory* targetMemory = static_cast<stkCellFlowDirMemory*>(target);
                        const stkCellFlowDirMemory* cellMemory = static_cast<const stkCellFlowDirMemory*>(cell);
                        targetMemory->memoryIndex = cellMemory->memoryIndex;
                        targetMemory->memoryFull = cellMemory->memoryFull;
                        targetMemory->slopesX = cellMemory->slopesX;
                        targetMemory->slopesY = cellMemory->slopesY;
                    }
                    target->previousMove = cell->lastMove;
                    if (cell->zigzagCorrected[k] == 1) {
                        target->ResetHistory();
                    } else {
                        target->moveHistory[1] = cell->moveHistory[0];
                        target->moveHistory[3] = cell->moveHistory[2];
                    }
                    target->energy = energies(k);
                }
                target->proportion = std::min(target->proportion + weights(k), target->proportionCap);
                continue;
            }

            stkCellFlow* child;
            if (dirMemory) {
                child = new stkCellFlowDirMemory(*static_cast<const stkCellFlowDirMemory*>(cell));
            } else {
                child = new stkCellFlow(*cell);
            }
            child->SetPosition(cell->tileIndex, row, col);
            child->proportion = std::min(weights(k), child->proportionCap);
            child->energy = energies(k);
            // A direction-memory child on the margin moves into the neighbour tile here.
            child->RecordMove(dRow, dCol);
            if (cell->zigzagCorrected[k] == 1) {
                child->ResetHistory();
            }
            queue->Push(child);
        }
    }

    if (propagation->GetSortCounter() >= propagation->GetSortPeriod()) {
        queue->SortByHeight();
        propagation->SetSortCounter(0);
    }
    propagation->SetSortCounter(propagation->GetSortCounter() + 1);

    // The stored share is the one that reached the cell.
    cell->Store();
    return true;
}
