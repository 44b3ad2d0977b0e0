/*
 * Keeps the position and recent moves of a cell and derives from them the terrain values and
 * travel distances around it. SetPosition comes before RecordMove, which relies on the margin flag
 * set there to decide whether the cell changes tile. RecordMove feeds the move history that
 * GetDistances reads to shorten zigzag paths; the direction-memory cell also samples the slope at
 * each recorded move and averages the samples. Tiles, cell sizes and the window of height
 * differences belong to the propagation, so a cell's loaded window lasts only until another cell
 * loads its own.
 */
#include "engine/stkCellFlow.h"

#include <cmath>

#include <cstdlib>
#include <limits>

#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkCellPool.h"
#include "engine/stkPropagation.h"
#include "engine/stkSpreading.h"
#include "tiles/stkTileDem.h"

namespace {
bool IsDiagonal(int dRow, int dCol) {
    return dRow != 0 && dCol != 0;
}

// The mean of the first count entries; NaN (no direction) before the first entry.
double MeanOfRing(const std::vector<double>& ring, int count) {
    // An empty ring would give 0 / 0; the explicit NaN keeps "no direction" distinct from a mean
    // slope of 0 on flat ground.
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (int k = 0; k < count; ++k) sum += ring[k];
    return sum / count;
}
}  // namespace

stkCellFlow::stkCellFlow(stkPropagation* propagation, stkSpreading* spreading)
    : propagation(propagation),
      spreading(spreading),
      tileIndex(-1),
      row(-1),
      col(-1),
      onTileMargin(false),
      zigzagCorrected(0),
      height(std::nan("")),
      proportion(1.0),
      proportionCap(1.0),
      energy(0.0),
      moveHistory{0, 0, 0, 0} {}

stkCellFlow::stkCellFlow(const stkCellFlow& other) = default;

// The size is that of the object really made, so derived cells draw larger blocks; the virtual
// destructor makes the delete below receive the same size.
void* stkCellFlow::operator new(size_t size) {
    return stkCellPool::Allocate(size);
}

void stkCellFlow::operator delete(void* block, size_t size) noexcept {
    stkCellPool::Free(block, size);
}

void stkCellFlow::RecordMove(int dRow, int dCol) {
    ShiftMoveHistory(dRow, dCol);
    lastMove.dRow = dRow;
    lastMove.dCol = dCol;
    // Where the lookups of its DEM cell find it, from any record.
    if (onTileMargin) propagation->MoveToNeighbourTile(this);
}

// Older entries are moved before the new step overwrites them. After the moves (1, 0) and then (1,
// 1), the history reads 1, 0, 1, 1: last and previous column step, last and previous row step.
void stkCellFlow::ShiftMoveHistory(int dRow, int dCol) {
    previousMove = lastMove;
    moveHistory[1] = moveHistory[0];
    moveHistory[3] = moveHistory[2];
    moveHistory[0] = dCol;
    moveHistory[2] = dRow;
}

// With the previous step zeroed, GetDistances applies no zigzag correction until two more moves
// have been recorded.
void stkCellFlow::ResetHistory() {
    for (int& step : moveHistory) step = 0;
    zigzagCorrected = 0;
}

// The tile index must name a DEM tile of the propagation, since the tile is dereferenced here. The
// row and column may lie outside it: the height is then NaN instead of a read out of bounds.
void stkCellFlow::SetPosition(int tileIndex, int row, int col) {
    this->tileIndex = tileIndex;
    this->row = row;
    this->col = col;
    onTileMargin = propagation->IsRowInTileMargin(tileIndex, row) || propagation->IsColInTileMargin(tileIndex, col);
    const stkTileDem* dem = propagation->GetDemTile(tileIndex);
    height = row >= 0 && col >= 0 && row < dem->GetNbRows() && col < dem->GetNbCols() ? dem->GetValue(row, col)
                                                                                          : std::nan("");
}

bool stkCellFlow::LoadHeightDifferencesArray() {
    if (onTileMargin) {
        wxLogError(_("Cannot process the slope as the cell is on a border."));
        return false;
    }
    bool hasNaN = false;
    // The window is overwritten even when a height is missing, so callers must check the result
    // before using the differences.
    propagation->HeightDifferences() = GetDemTile(tileIndex)->GetHeightDifferences(row, col, hasNaN);
    return !hasNaN;
}

const Neighbourhood& stkCellFlow::GetHeightDifferences() const {
    return propagation->HeightDifferences();
}

Neighbourhood stkCellFlow::GetHeightsArray() const {
    if (onTileMargin) {
        wxLogWarning(_("Cannot get surrounding heights as the cell is on a border."));
        return Neighbourhood::Zero();
    }
    return GetDemTile(tileIndex)->GetHeights(row, col);
}

RasterMatrix stkCellFlow::GetHeightsLargeArray() const {
    if (onTileMargin) {
        wxLogWarning(_("Cannot get surrounding heights as the cell is on a border."));
        return RasterMatrix::Zero(5, 5);
    }
    return GetDemTile(tileIndex)->GetHeightsLarge(row, col);
}

Neighbourhood stkCellFlow::GetCellDistances() const {
    const double cellSize = propagation->GetCellSize();
    const double cellDiagonal = propagation->GetCellDiagonal();
    Neighbourhood distances;
    distances << cellDiagonal, cellSize, cellDiagonal,
                 cellSize, 0.0, cellSize,
                 cellDiagonal, cellSize, cellDiagonal;
    return distances;
}

Neighbourhood stkCellFlow::GetDistances() {
    Neighbourhood distances = GetCellDistances();

    const int previousRow = moveHistory[3];
    const int previousCol = moveHistory[1];
    const int lastRow = moveHistory[2];
    const int lastCol = moveHistory[0];
    // Without a previous step there are no three steps to compare, and the plain distances are
    // returned.
    if (previousRow == 0 && previousCol == 0) return distances;

    zigzagCorrected = 0;
    for (int dRow = -1; dRow <= 1; ++dRow) {
        for (int dCol = -1; dCol <= 1; ++dCol) {
            if (dRow == 0 && dCol == 0) continue;
            const int k = NeighbourIndex(dRow, dCol);
            // Displacement of the three steps: previous, last and the step to this neighbour.
            const int rows = std::abs(previousRow + lastRow + dRow);
            const int cols = std::abs(previousCol + lastCol + dCol);
            const int diagonals = IsDiagonal(previousRow, previousCol) + IsDiagonal(lastRow, lastCol) +
                                  IsDiagonal(dRow, dCol);
            // Moves (1, 0), (1, 1) and a step (1, 0) add up to 3 rows and 1 column with one
            // diagonal, so the 3-1 correction applies. Moves (1, 1), (1, -1), (1, 1) have the same
            // sum but three diagonals and keep the plain distance. Moves (1, 1), (1, 1), (1, 0)
            // give 3 and 2, which takes the other correction.
            if (((rows == 3 && cols == 1) || (rows == 1 && cols == 3)) && diagonals == 1) {
                distances(k) -= propagation->GetZigzagCorrection31();
                zigzagCorrected = static_cast<uint16_t>(zigzagCorrected | 1u << k);
            } else if ((rows == 3 && cols == 2) || (rows == 2 && cols == 3)) {
                distances(k) -= propagation->GetZigzagCorrection32();
                zigzagCorrected = static_cast<uint16_t>(zigzagCorrected | 1u << k);
            }
        }
    }
    return distances;
}

stkTileDem* stkCellFlow::GetDemTile(int tileIndex) const {
    return propagation->GetDemTile(tileIndex);
}

stkTileReachAngles* stkCellFlow::GetReachAnglesTile(int tileIndex) const {
    return propagation->GetReachAnglesTile(tileIndex);
}

void stkCellFlow::Store() {
    propagation->StoreCell(this);
}

void stkCellFlow::Process() {
    spreading->ProcessCell(this);
}

stkCellFlowDirMemory::stkCellFlowDirMemory(stkPropagation* propagation, stkSpreading* spreading)
    : stkCellFlow(propagation, spreading), memoryLength(0), memoryIndex(0), memoryFull(false) {}

stkCellFlowDirMemory::stkCellFlowDirMemory(const stkCellFlowDirMemory& other) = default;

void stkCellFlowDirMemory::ResetMemory() {
    slopesX.assign(memoryLength, 0.0);
    slopesY.assign(memoryLength, 0.0);
}

// The history is recorded even when the slope cannot be: a failed move to the neighbour tile or an
// unsized ring only skips the sample.
void stkCellFlowDirMemory::RecordMove(int dRow, int dCol) {
    ShiftMoveHistory(dRow, dCol);
    lastMove.dRow = dRow;
    lastMove.dCol = dCol;

    // The slope is read around the new position, which must lie off the margin.
    if (onTileMargin && !propagation->MoveToNeighbourTile(this)) return;
    // Rings never sized (no memory length set) record nothing rather than write past their end.
    if (memoryIndex < 0 || memoryIndex >= static_cast<int>(slopesX.size()) ||
        memoryIndex >= static_cast<int>(slopesY.size())) {
        return;
    }

    const Neighbourhood h = GetHeightsArray();
    // Horn's weights, eastwards and southwards, not divided by the cell size.
    slopesX[memoryIndex] = ((2 * h(5) + h(2) + h(8)) - (2 * h(3) + h(0) + h(6))) * 0.125;
    // The weights add up to 4 on each side and the sides are two cells apart, hence 0.125. Ground
    // rising by 10 per cell southwards gives (80) * 0.125 = 10, a height difference per cell; the
    // sign is positive where the ground rises to the south.
    slopesY[memoryIndex] = ((2 * h(7) + h(6) + h(8)) - (2 * h(1) + h(0) + h(2))) * 0.125;
    memoryIndex += 1;
    // With a length of 3, the third sample fills the ring and the fourth overwrites the oldest, at
    // index 0.
    if (memoryIndex == memoryLength) {
        memoryFull = true;
        memoryIndex = 0;
    }
}

// Until the ring is full only the recorded entries count, so the zeros from ResetMemory do not
// flatten the mean. Their order does not matter for it.
double stkCellFlowDirMemory::GetMeanSlopeX() const {
    return MeanOfRing(slopesX, GetMemoryCount());
}

double stkCellFlowDirMemory::GetMeanSlopeY() const {
    return MeanOfRing(slopesY, GetMemoryCount());
}
