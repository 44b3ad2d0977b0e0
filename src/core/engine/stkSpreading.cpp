#include "engine/stkSpreading.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/intl.h>
#include <wx/log.h>

#include "params/stkParameters.h"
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

// The directions the mass can take: those it reaches with energy left and that its persistence
// weighs. False when there is none.
bool FindAdmissibleDirections(const Neighbourhood& energies, const Neighbourhood& persistence, bool admissible[9]) {
    bool anyAdmissible = false;
    for (int k = 0; k < 9; ++k) {
        admissible[k] = energies(k) > 0 && persistence(k) > 0;
        anyAdmissible = anyAdmissible || admissible[k];
    }
    return anyAdmissible;
}

// The lowest height of the window that the mass can reach: a cell in a pit is weighed as if it
// stood 1.0 above it.
double LowestReachableHeight(const stkCellFlow* cell, const bool admissible[9]) {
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
    return lowest;
}

// The spreading weights of the cell; in a pit (no admissible direction has a weight), those of the
// cell as if raised to 1.0 above the lowest reachable height. The raise is that absolute height
// plus 1.0, not a difference to the cell.
Neighbourhood WeighDirections(const stkSpreading& spreading, stkCellFlow* cell, const bool admissible[9]) {
    Neighbourhood weights;
    if (spreading.KeepsWeightsPerPosition()) {
        weights = cell->GetPropagation()->PositionWeights(cell->tileIndex, cell->row, cell->col,
                                                          [&spreading, cell]() { return spreading.GetWeights(cell, 0.0); });
    } else {
        weights = spreading.GetWeights(cell, 0.0);
    }
    bool anyWeighted = false;
    for (int k = 0; k < 9; ++k) {
        anyWeighted = anyWeighted || (admissible[k] && weights(k) > 0);
    }
    if (!anyWeighted) {
        weights = spreading.GetWeights(cell, LowestReachableHeight(cell, admissible) + 1.0);
    }
    return weights;
}

// The shares of the cell's proportion: the weights of the admissible directions times their
// persistence, normalised to the proportion. False when no share is left.
bool ShareOutProportion(Neighbourhood& shares, const bool admissible[9], const Neighbourhood& persistence,
                        double proportion) {
    bool anyPositive = false;
    for (int k = 0; k < 9; ++k) {
        shares(k) = admissible[k] ? shares(k) * persistence(k) : 0.0;
        anyPositive = anyPositive || shares(k) > 0;
    }
    return anyPositive && Normalise(shares, proportion);
}

// Shares below the threshold are pruned; the centre counts like the other eight. With two kept
// directions or more the pruned mass goes to them; a single kept direction keeps its share as it
// is, and the pruned mass goes to the queued cells around, or to the propagation's excess. False
// when no share is left.
bool PruneSmallShares(const stkSpreading& spreading, stkCellFlow* cell, bool windowInside, Neighbourhood& shares) {
    const double threshold = spreading.GetSusceptibilityThreshold();
    int kept = 0;
    bool anyBelow = false;
    for (int k = 0; k < 9; ++k) {
        if (shares(k) < threshold) {
            anyBelow = true;
        } else {
            ++kept;
        }
    }
    if (!anyBelow) return true;

    if (kept >= 2) {
        for (int k = 0; k < 9; ++k) {
            if (shares(k) < threshold) shares(k) = 0.0;
        }
        return Normalise(shares, cell->proportion);
    }

    double pruned = 0.0;
    for (int k = 0; k < 9; ++k) {
        if (shares(k) < threshold) {
            pruned += shares(k);
            shares(k) = 0.0;
        }
    }
    // Nothing to give away (the pruned shares were all 0) changes no proportion and no excess.
    if (pruned != 0.0) {
        stkPropagation* propagation = cell->GetPropagation();
        const bool avoidStraightPatterns = spreading.GetAvoidStraightPatterns();
        // The queued cells of the window. Each of them gets the same share on its own: their order
        // matters only to the sum of their proportions that the avoidance of straight patterns
        // compares, which then asks for them in queue order.
        std::vector<stkCellFlow*>& neighbours = propagation->GetNeighboursBuffer();
        neighbours.clear();
        if (windowInside) {
            propagation->GetQueue()->CollectNeighbours(cell->tileIndex, cell->row, cell->col, neighbours,
                                                       avoidStraightPatterns);
        } else {
            propagation->CollectQueuedNeighbours(cell, neighbours, avoidStraightPatterns);
        }
        bool giveToNeighbours = !neighbours.empty();
        if (giveToNeighbours && avoidStraightPatterns) {
            double neighboursProportion = 0.0;
            for (const stkCellFlow* neighbour : neighbours) neighboursProportion += neighbour->proportion;
            giveToNeighbours = neighboursProportion > 2 * threshold;
        }
        if (giveToNeighbours) {
            const double share = pruned / static_cast<double>(neighbours.size());
            for (stkCellFlow* neighbour : neighbours) {
                neighbour->proportion = std::min(neighbour->proportion + share, neighbour->proportionCap);
            }
        } else {
            propagation->AddExcess(pruned);
        }
    }
    return (shares > 0).any();
}

// A share moving to a queued cell that arrived at the same position by the same move joins it; the
// faster of the two brings its energy and its history.
void MergeInto(stkCellFlow* target, const stkCellFlow* cell, int k, double share, double energy, bool dirMemory) {
    if (energy > target->energy) {
        if (dirMemory) {
            stkCellFlowDirMemory* targetMemory = static_cast<stkCellFlowDirMemory*>(target);
            const stkCellFlowDirMemory* cellMemory = static_cast<const stkCellFlowDirMemory*>(cell);
            targetMemory->memoryIndex = cellMemory->memoryIndex;
            targetMemory->memoryFull = cellMemory->memoryFull;
            targetMemory->slopesX = cellMemory->slopesX;
            targetMemory->slopesY = cellMemory->slopesY;
        }
        target->previousMove = cell->lastMove;
        if (cell->IsZigzagCorrected(k)) {
            target->ResetHistory();
        } else {
            target->moveHistory[1] = cell->moveHistory[0];
            target->moveHistory[3] = cell->moveHistory[2];
        }
        target->energy = energy;
    }
    target->proportion = std::min(target->proportion + share, target->proportionCap);
}

// Any other share becomes a new cell, a copy of this one moved by (dRow, dCol), queued at the back.
void Spawn(const stkCellFlow* cell, int dRow, int dCol, double share, double energy, bool dirMemory) {
    stkCellFlow* child;
    if (dirMemory) {
        child = new stkCellFlowDirMemory(*static_cast<const stkCellFlowDirMemory*>(cell));
    } else {
        child = new stkCellFlow(*cell);
    }
    child->SetPosition(cell->tileIndex, cell->row + dRow, cell->col + dCol);
    child->proportion = std::min(share, child->proportionCap);
    child->energy = energy;
    // A child on the margin of its tile moves on into the neighbour tile here: it is queued in the
    // record whose inner area holds its DEM cell, where the lookups of that cell find it.
    child->RecordMove(dRow, dCol);
    if (cell->IsZigzagCorrected(NeighbourIndex(dRow, dCol))) {
        child->ResetHistory();
    }
    cell->GetPropagation()->GetQueue()->Push(child);
}

// Each share merges into a queued cell or spawns a new one.
void MergeOrSpawn(const stkSpreading& spreading, const stkCellFlow* cell, bool windowInside,
                  const Neighbourhood& shares, const Neighbourhood& energies) {
    const stkPropagation* propagation = cell->GetPropagation();
    const stkListCells* queue = propagation->GetQueue();

    // The queued cell each share merges into: at the target position, arrived there by the same
    // move, the first in queue order. Found before any child is pushed: new cells never receive a
    // merge of this step.
    stkCellFlow* targets[9] = {};
    if (windowInside) {
        for (int k = 0; k < 9; ++k) {
            if (k == 4 || shares(k) == 0) continue;
            const int dRow = k / 3 - 1;
            const int dCol = k % 3 - 1;
            targets[k] = queue->FindMergeTarget(cell->tileIndex, cell->row + dRow, cell->col + dCol, dRow, dCol);
        }
    } else {
        propagation->FindMergeTargets(cell, shares, targets);
    }

    const bool dirMemory = spreading.GetPersistence()->UsesDirMemory();
    for (int dRow = -1; dRow <= 1; ++dRow) {
        for (int dCol = -1; dCol <= 1; ++dCol) {
            if (dRow == 0 && dCol == 0) continue;
            const int k = NeighbourIndex(dRow, dCol);
            if (shares(k) == 0) continue;
            if (targets[k]) {
                MergeInto(targets[k], cell, k, shares(k), energies(k), dirMemory);
            } else {
                Spawn(cell, dRow, dCol, shares(k), energies(k), dirMemory);
            }
        }
    }
}

// Moves the mass of a cell on to its neighbours, stage by stage; false when a stage leaves nothing
// to move (the cell then only stops where it is). A cell without a complete window of heights
// does not move.
bool SpreadToNeighbours(const stkSpreading& spreading, stkCellFlow* cell) {
    if (!cell->LoadHeightDifferencesArray()) return false;
    const Neighbourhood energies = spreading.GetFriction()->GetEnergies(cell);
    const Neighbourhood persistence = spreading.GetPersistence()->GetPersistenceMatrix(cell);

    bool admissible[9];
    if (!FindAdmissibleDirections(energies, persistence, admissible)) return false;
    Neighbourhood shares = WeighDirections(spreading, cell, admissible);
    if (!ShareOutProportion(shares, admissible, persistence, cell->proportion)) return false;
    // Around a cell in the inner area of its tile, every queued cell of the window is in its record.
    const bool windowInside = cell->GetPropagation()->IsWindowInInnerArea(cell->tileIndex, cell->row, cell->col);
    if (!PruneSmallShares(spreading, cell, windowInside, shares)) return false;
    MergeOrSpawn(spreading, cell, windowInside, shares, energies);
    return true;
}

// Every sort period steps that spread mass, the queue is re-ordered by height.
void CountStepForSort(stkPropagation* propagation) {
    if (propagation->GetSortCounter() >= propagation->GetSortPeriod()) {
        propagation->GetQueue()->SortByHeight();
        propagation->SetSortCounter(0);
    }
    propagation->SetSortCounter(propagation->GetSortCounter() + 1);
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
    if (threshold < kMinPrecision) {
        wxLogError(_("The susceptibility threshold cannot be inferior to 10^(-10)"));
        return false;
    }
    if (threshold > kMaxPrecision) {
        wxLogError(_("The susceptibility threshold cannot be superior to 10^(-2)"));
        return false;
    }
    m_susceptibilityThreshold = threshold;
    return true;
}

void stkSpreading::ProcessCell(stkCellFlow* cell) const {
    stkPropagation* propagation = cell->GetPropagation();

    // The cell, already popped, gets none of the excess.
    if (propagation->HasExcess()) {
        propagation->RedistributeExcess();
    }

    if (cell->proportion < m_susceptibilityThreshold) {
        // Too small a share to spread: it joins the excess.
        propagation->AddExcess(cell->proportion);
    } else if (SpreadToNeighbours(*this, cell)) {
        CountStepForSort(propagation);
    }

    // The stored share is the one that reached the cell.
    cell->Store();
}
