/*
 * Drives one propagation: cells are taken from the front of a queue, processed one at a time, and
 * kept in compact form in the record of the tile where they stop. Tiles overlap, so a position on
 * a tile margin is first translated into the record that holds the same DEM cell in its inner
 * area; moving cells may load that tile, while lookups use just the records already present. The
 * records, the queue's position lookup and the kept weights are shared by these steps. The source
 * tile has to be added first, because cell sizes come from it. Once the queue runs empty, the
 * lookups and tiles are given back, and the stored cells remain for the outputs.
 */
#include "engine/stkPropagation.h"

#include <algorithm>
#include <cmath>

#include "data/stkDatasetRaster.h"
#include "engine/stkCellFlow.h"
#include "engine/stkListCells.h"
#include "engine/stkNeighbourTileLoader.h"
#include "tiles/stkTileDem.h"

namespace {
// Excess length, in cells, of a three-step zigzag over the straight line it follows:
// 2 + sqrt(2) - sqrt(10) for two straight steps and one diagonal (ending 3 and 1 cells away),
// 1 + 2 sqrt(2) - sqrt(13) for one straight and two diagonals (ending 3 and 2 cells away).
// Rasters depend on these exact decimals.
const double kZigzagFactor31 = 0.251935902204715;
const double kZigzagFactor32 = 0.222875849282201;
}  // namespace

// The stored-cell lookup counts as indexed from the start: with nothing stored yet, an empty
// lookup is already complete.
stkPropagation::stkPropagation(stkNeighbourTileLoader* tileLoader)
    : m_tileLoader(tileLoader),
      m_cellSize(0.0),
      m_cellDiagonal(0.0),
      m_zigzagCorrection31(0.0),
      m_zigzagCorrection32(0.0),
      m_heightDifferences(Neighbourhood::Zero()),
      m_queue(new stkListCells()),
      m_excess(0.0),
      m_excessThreshold(0.0001),
      m_sortCounter(0),
      m_sortPeriod(20),
      m_stop(false),
      m_id(0),
      m_stepsNb(0),
      m_tilesReleased(false),
      m_weightsNb(0),
      m_storedCellsIndexed(true) {}

// Tiles are still held here when the propagation was stopped with cells queued; after a run to an
// empty queue, ReleaseTiles returns at once.
stkPropagation::~stkPropagation() {
    delete m_queue;
    ReleaseTiles();
}

void stkPropagation::ReleaseTiles() {
    if (m_tilesReleased) return;
    m_tilesReleased = true;
    for (stkPropagationTile& tile : m_tiles) {
        // A record without a DEM tile has no reference to give back. Clearing the pointers
        // afterwards makes the getters return null instead of a tile the cache may have dropped.
        if (m_tileLoader && tile.dem) m_tileLoader->ReleaseTile(tile.tileX, tile.tileY);
        tile.dem = nullptr;
        tile.reachAngles = nullptr;
    }
}

size_t stkPropagation::GetStoredCellsNb() const {
    size_t count = 0;
    for (const stkPropagationTile& tile : m_tiles) count += tile.cells.size();
    return count;
}

// Does not look for an existing record of the same tile; FindOrAppendTile does that for linked
// tiles. The dimensions are copied because margin tests and position translation need them without
// going through the DEM.
int stkPropagation::AppendTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles) {
    stkPropagationTile tile;
    tile.tileX = tileX;
    tile.tileY = tileY;
    tile.rows = dem ? dem->GetNbRows() : 0;
    tile.cols = dem ? dem->GetNbCols() : 0;
    tile.dem = dem;
    tile.reachAngles = reachAngles;
    m_tiles.push_back(std::move(tile));
    return static_cast<int>(m_tiles.size()) - 1;
}

int stkPropagation::AddTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles) {
    const int index = AppendTile(tileX, tileY, dem, reachAngles);
    // Later records leave the sizes alone, so one set of lengths holds for the whole propagation.
    // With a cell size of 10, the corrections become about 2.519 and 2.229.
    const stkDatasetDem* dataset = index == 0 ? GetDemDataset() : nullptr;
    if (dataset) {
        m_cellSize = dataset->GetCellSize();
        m_cellDiagonal = dataset->GetCellDiagonal();
        m_zigzagCorrection31 = m_cellSize * kZigzagFactor31;
        m_zigzagCorrection32 = m_cellSize * kZigzagFactor32;
    }
    return index;
}

int stkPropagation::FindTile(int tileX, int tileY) const {
    for (size_t index = 0; index < m_tiles.size(); ++index) {
        if (m_tiles[index].tileX == tileX && m_tiles[index].tileY == tileY) return static_cast<int>(index);
    }
    return -1;
}

int stkPropagation::FindOrAppendTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles) {
    const int found = FindTile(tileX, tileY);
    if (found >= 0) {
        // The record holds its own reference already.
        if (m_tileLoader) m_tileLoader->ReleaseTile(tileX, tileY);
        return found;
    }
    return AppendTile(tileX, tileY, dem, reachAngles);
}

void stkPropagation::LinkTile(int index, stkTileSide side, int tileX, int tileY, stkTileDem* dem,
                              stkTileReachAngles* reachAngles) {
    // Appending may move the records: index them, hold no reference across it.
    const int neighbour = FindOrAppendTile(tileX, tileY, dem, reachAngles);
    // Both directions are set, so a cell travelling back finds its way without asking the loader.
    m_tiles[neighbour].Link(OppositeSide(side)) = index;
    m_tiles[index].Link(side) = neighbour;
}

// An unknown link asks the loader once. Failure is written as kLinkNone, so the many cells that
// reach the same edge later return -1 without another load attempt.
int stkPropagation::GetNeighbourTile(int index, stkTileSide side) {
    const int link = m_tiles[index].Link(side);
    if (link == stkPropagationTile::kLinkNone) return -1;
    if (link >= 0) return link;

    const bool loaded = m_tileLoader && m_tileLoader->LoadNeighbourTile(this, index, side);
    // The loader may have appended a record: look the link up again rather than through a
    // reference taken before.
    int& linked = m_tiles[index].Link(side);
    // A loader that reports success but has set no link is treated like a failed load.
    if (!loaded || linked < 0) {
        linked = stkPropagationTile::kLinkNone;
        return -1;
    }
    return linked;
}

bool stkPropagation::MoveToNeighbourTile(stkCellFlow* cell) {
    // The rows, then the columns of the record reached: a cell in a corner moves twice. The tiles
    // above and to the left are full tiles, and a tile with one below or to its right is full:
    // consecutive tiles start (size - overlap) cells apart.
    int index = cell->tileIndex;
    int row = cell->row;
    int col = cell->col;
    if (row < kTileMargin) {
        const int up = GetNeighbourTile(index, stkTileSide::Up);
        if (up >= 0) {
            row += m_tiles[up].rows - kTileOverlap;
            index = up;
        }
    } else if (row >= m_tiles[index].rows - kTileMargin) {
        const int down = GetNeighbourTile(index, stkTileSide::Down);
        if (down >= 0) {
            // Uses the rows of the tile being left, so it must run before index changes. Moving up
            // uses the rows of the tile entered instead, since the offset between two tiles is the
            // size of the upper one less the overlap.
            row -= m_tiles[index].rows - kTileOverlap;
            index = down;
        }
    }
    // The column is tested in the record the row step reached, so a corner cell gets to the
    // diagonal tile through that record's own link.
    if (col < kTileMargin) {
        const int left = GetNeighbourTile(index, stkTileSide::Left);
        if (left >= 0) {
            col += m_tiles[left].cols - kTileOverlap;
            index = left;
        }
    } else if (col >= m_tiles[index].cols - kTileMargin) {
        const int right = GetNeighbourTile(index, stkTileSide::Right);
        if (right >= 0) {
            col -= m_tiles[index].cols - kTileOverlap;
            index = right;
        }
    }
    // onTileMargin is read after the move, so the result describes the position reached, not the
    // one the cell came from.
    if (index != cell->tileIndex) cell->SetPosition(index, row, col);
    return !cell->onTileMargin;
}

int stkPropagation::FindNeighbourRecord(int index, int stepX, int stepY) const {
    const stkPropagationTile& tile = m_tiles[index];
    if (stepX == 0 || stepY == 0) {
        const stkTileSide side = stepY < 0   ? stkTileSide::Up
                                 : stepY > 0 ? stkTileSide::Down
                                 : stepX < 0 ? stkTileSide::Left
                                             : stkTileSide::Right;
        // Unknown and absent links are both negative, and both fall through to the search by tile
        // coordinates. Diagonal steps have no link and go there directly.
        if (tile.Link(side) >= 0) return tile.Link(side);
    }
    // Not linked to this record: reached through another one, or not at all.
    return FindTile(tile.tileX + stepX, tile.tileY + stepY);
}

void stkPropagation::LocatePosition(int& tileIndex, int& row, int& col) const {
    const stkPropagationTile& tile = m_tiles[tileIndex];
    // With a margin of 2 and 100 rows, rows 0 and 1 step up, 98 and 99 step down, and 2 to 97
    // stay.
    const int stepY = row < kTileMargin ? -1 : row >= tile.rows - kTileMargin ? 1 : 0;
    const int stepX = col < kTileMargin ? -1 : col >= tile.cols - kTileMargin ? 1 : 0;
    if (stepX == 0 && stepY == 0) return;
    // The tile across the corner first; where the grid ends on one axis, the tile along the other.
    const int steps[3][2] = {{stepX, stepY}, {stepX, 0}, {0, stepY}};
    // With a single axis on the margin, one candidate is empty and another repeats the first; the
    // repeat is reached only after a miss and changes nothing.
    for (const auto& step : steps) {
        if (step[0] == 0 && step[1] == 0) continue;
        const int found = FindNeighbourRecord(tileIndex, step[0], step[1]);
        if (found < 0) continue;
        if (step[1] < 0) row += m_tiles[found].rows - kTileOverlap;
        if (step[1] > 0) row -= tile.rows - kTileOverlap;
        if (step[0] < 0) col += m_tiles[found].cols - kTileOverlap;
        if (step[0] > 0) col -= tile.cols - kTileOverlap;
        // Assigned last, together with a translated row and column: the three are one position and
        // mean nothing apart. Without a match, all three stay as given.
        tileIndex = found;
        return;
    }
}

void stkPropagation::CollectQueuedNeighbours(const stkCellFlow* cell, std::vector<stkCellFlow*>& neighbours,
                                             bool inQueueOrder) const {
    if (IsWindowInInnerArea(cell->tileIndex, cell->row, cell->col)) {
        m_queue->CollectNeighbours(cell->tileIndex, cell->row, cell->col, neighbours, inQueueOrder);
        return;
    }
    // The window reaches the margin: its DEM cells are queued in up to four records.
    const size_t first = neighbours.size();
    for (int dRow = -1; dRow <= 1; ++dRow) {
        for (int dCol = -1; dCol <= 1; ++dCol) {
            int tileIndex = cell->tileIndex;
            int row = cell->row + dRow;
            int col = cell->col + dCol;
            LocatePosition(tileIndex, row, col);
            m_queue->CollectAt(tileIndex, row, col, neighbours);
        }
    }
    // The loops gather by position, which says nothing about the order in which the cells were
    // queued.
    if (inQueueOrder) stkListCells::SortInQueueOrder(neighbours, first);
}

stkCellFlow* stkPropagation::FindMergeTarget(const stkCellFlow* cell, int dRow, int dCol) const {
    int tileIndex = cell->tileIndex;
    int row = cell->row + dRow;
    int col = cell->col + dCol;
    LocatePosition(tileIndex, row, col);
    // The position is translated but the move is not: a step of (dRow, dCol) is the same in each
    // tile's coordinates.
    return m_queue->FindMergeTarget(tileIndex, row, col, dRow, dCol);
}

void stkPropagation::FindMergeTargets(const stkCellFlow* cell, const Neighbourhood& shares,
                                      stkCellFlow* targets[9]) const {
    for (int k = 0; k < 9; ++k) {
        // k counts row by row from the upper left: k = 5 gives (0, 1), one column to the right.
        // The centre, k = 4, is no move and gets no target.
        targets[k] = k == 4 || shares(k) == 0 ? nullptr : FindMergeTarget(cell, k / 3 - 1, k % 3 - 1);
    }
}

void stkPropagation::Propagate() {
    while (m_queue->HasCells() && !m_stop) {
        stkCellFlow* cell = m_queue->Front();
        // Popped before it is processed, so the cell is neither its own neighbour nor a merge
        // target, and gets no part of a redistributed excess.
        m_queue->Pop();

        // A cell left on a margin has no complete surroundings there: it is stored where it stands
        // and not counted as a step.
        if (cell->onTileMargin && !MoveToNeighbourTile(cell)) {
            StoreCell(cell);
            continue;
        }
        // The step stores the cell.
        ++m_stepsNb;
        cell->Process();
    }
    // Tests the queue, not the stop flag: a stop raised during the last cell still releases
    // everything, while one that leaves cells queued keeps the lookups and tiles until
    // destruction.
    if (!m_queue->HasCells()) {
        ReleasePositions();
        for (stkPropagationTile& tile : m_tiles) {
            // Held until the export: no spare room.
            tile.cells.shrink_to_fit();
            tile.positions.shrink_to_fit();
        }
        ReleaseTiles();
    }
}

int& stkPropagation::WeightsNumber(int tileIndex, int row, int col) {
    return m_queue->WeightsNumber(tileIndex, row, col);
}

int stkPropagation::KeepWeights(const Neighbourhood& weights) {
    // With chunks of 512, the 513th weights open a second chunk and land in its slot 0. The number
    // returned is 513, and PositionWeights finds them again at (513 - 1) / 512 = 1, remainder 0.
    // Numbering from 1 leaves 0 to mean not computed.
    if (m_weightsNb % kWeightChunkLength == 0) {
        m_weightChunks.emplace_back(new Neighbourhood[kWeightChunkLength]);
    }
    m_weightChunks.back()[m_weightsNb % kWeightChunkLength] = weights;
    return ++m_weightsNb;
}

void stkPropagation::ReleasePositions() {
    m_queue->ReleaseIndex();
    // Swapping with an empty vector also frees its capacity. The count must return to 0 with it,
    // or the next KeepWeights could write to a chunk that is gone.
    std::vector<std::unique_ptr<Neighbourhood[]>>().swap(m_weightChunks);
    m_weightsNb = 0;
    m_storedCellsIndexed = false;
}

void stkPropagation::IndexStoredCells() {
    for (size_t index = 0; index < m_tiles.size(); ++index) {
        const stkChunkedList<PackedCellPosition>& positions = m_tiles[index].positions;
        for (size_t k = 0; k < positions.size(); ++k) {
            // Positions run parallel to cells, so k + 1 is the same number StoreCell gave the cell
            // when it was first stored.
            m_queue->StoredCellNumber(static_cast<int>(index), UnpackRow(positions[k]), UnpackCol(positions[k])) =
                static_cast<int>(k) + 1;
        }
    }
    m_storedCellsIndexed = true;
}

void stkPropagation::StoreCell(stkCellFlow* cell) {
    // The lookup was released when the propagation stopped: cells stored later find their
    // position again.
    if (!m_storedCellsIndexed) IndexStoredCells();
    stkPropagationTile& tile = m_tiles[cell->tileIndex];
    // A reference into the lookup: 0 means nothing is stored at this position, otherwise it is the
    // cell's index plus one. It is filled in below through the same reference.
    int& stored = m_queue->StoredCellNumber(cell->tileIndex, cell->row, cell->col);
    if (stored > 0) {
        stkStoredCell& existing = tile.cells[stored - 1];
        // Example: stored energy 40 and share 0.3 with cap 0.4, joined by energy 55 and share 0.2,
        // become energy 55 and share 0.4. The newcomer's own cap is not used.
        existing.energy = std::max(existing.energy, cell->energy);
        existing.proportion = std::min(existing.proportion + cell->proportion, existing.proportionCap);
    } else {
        // Cells and positions must be appended together, as IndexStoredCells pairs them by index.
        tile.cells.push_back(stkStoredCell{cell->proportion, cell->energy, cell->proportionCap});
        tile.positions.push_back(PackCellPosition(cell->row, cell->col));
        stored = static_cast<int>(tile.cells.size());
    }
    delete cell;
}

void stkPropagation::RedistributeExcess() {
    const int count = m_queue->GetCount();
    if (count > 0) {
        // An excess of 0.0006 over three cells gives 0.0002 each. A cell at 0.0009 with a cap of
        // 0.001 takes just 0.0001, and the remainder is not carried over.
        const double share = m_excess / count;
        for (stkCellFlow* cell : m_queue->GetCells()) {
            cell->proportion = std::min(cell->proportion + share, cell->proportionCap);
        }
    }
    m_excess = 0.0;
}

// Also null once the tiles have been released, as that clears the first record's DEM.
stkDatasetDem* stkPropagation::GetDemDataset() const {
    if (m_tiles.empty() || !m_tiles[0].dem) return nullptr;
    return m_tiles[0].dem->GetDataset();
}

int stkPropagation::GetTileSpan(bool columns, bool largest) const {
    if (m_tiles.empty()) return 0;
    // Starts from a real record, not from 0: for tile columns 3 to 5 the minimum is 3.
    int value = columns ? m_tiles[0].tileX : m_tiles[0].tileY;
    for (const stkPropagationTile& tile : m_tiles) {
        const int coordinate = columns ? tile.tileX : tile.tileY;
        value = largest ? std::max(value, coordinate) : std::min(value, coordinate);
    }
    return value;
}

// Rows outside the tile, such as -1, count as margin too, and a record without a DEM has 0 rows
// and so no inner area.
bool stkPropagation::IsRowInTileMargin(int index, int row) const {
    return !(kTileMargin <= row && row < m_tiles[index].rows - kTileMargin);
}

bool stkPropagation::IsColInTileMargin(int index, int col) const {
    return !(kTileMargin <= col && col < m_tiles[index].cols - kTileMargin);
}

