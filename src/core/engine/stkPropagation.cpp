#include "engine/stkPropagation.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkCellFlow.h"
#include "engine/stkListCells.h"
#include "engine/stkNeighbourTileLoader.h"
#include "tiles/stkTileDem.h"

stkPropagation::stkPropagation(stkNeighbourTileLoader* manager)
    : m_manager(manager),
      m_queue(new stkListCells()),
      m_excess(0.0),
      m_excessThreshold(0.0001),
      m_sortCounter(0),
      m_sortPeriod(20),
      m_stop(false),
      m_id(0),
      m_stepsNb(0),
      m_tilesReleased(false) {}

stkPropagation::~stkPropagation() {
    delete m_queue;
    ReleaseTiles();
}

void stkPropagation::ReleaseTiles() {
    if (m_tilesReleased) return;
    m_tilesReleased = true;
    for (stkPropagationTile& tile : m_tiles) {
        if (m_manager && tile.dem) m_manager->ReleaseTile(tile.tileX, tile.tileY);
        tile.dem = nullptr;
        tile.reachAngles = nullptr;
    }
}

size_t stkPropagation::GetStoredCellsNb() const {
    size_t count = 0;
    for (const stkPropagationTile& tile : m_tiles) count += tile.cells.size();
    return count;
}

int stkPropagation::AppendTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles) {
    stkPropagationTile tile;
    tile.tileX = tileX;
    tile.tileY = tileY;
    tile.dem = dem;
    tile.reachAngles = reachAngles;
    m_tiles.push_back(std::move(tile));
    return static_cast<int>(m_tiles.size()) - 1;
}

int stkPropagation::AddTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles) {
    return AppendTile(tileX, tileY, dem, reachAngles);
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
        if (m_manager) m_manager->ReleaseTile(tileX, tileY);
        return found;
    }
    return AppendTile(tileX, tileY, dem, reachAngles);
}

void stkPropagation::LinkTile(int index, Side side, int tileX, int tileY, stkTileDem* dem,
                              stkTileReachAngles* reachAngles) {
    // Appending may move the records: index them, hold no reference across it.
    const int neighbour = FindOrAppendTile(tileX, tileY, dem, reachAngles);
    Link(m_tiles[neighbour], Opposite(side)) = index;
    Link(m_tiles[index], side) = neighbour;
}

void stkPropagation::LinkTileUp(int index, int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles) {
    LinkTile(index, SideUp, tileX, tileY, dem, reachAngles);
}

void stkPropagation::LinkTileDown(int index, int tileX, int tileY, stkTileDem* dem,
                                  stkTileReachAngles* reachAngles) {
    LinkTile(index, SideDown, tileX, tileY, dem, reachAngles);
}

void stkPropagation::LinkTileLeft(int index, int tileX, int tileY, stkTileDem* dem,
                                  stkTileReachAngles* reachAngles) {
    LinkTile(index, SideLeft, tileX, tileY, dem, reachAngles);
}

void stkPropagation::LinkTileRight(int index, int tileX, int tileY, stkTileDem* dem,
                                   stkTileReachAngles* reachAngles) {
    LinkTile(index, SideRight, tileX, tileY, dem, reachAngles);
}

stkPropagation::Side stkPropagation::Opposite(Side side) {
    switch (side) {
        case SideUp:
            return SideDown;
        case SideDown:
            return SideUp;
        case SideLeft:
            return SideRight;
        case SideRight:
        default:
            return SideLeft;
    }
}

int& stkPropagation::Link(stkPropagationTile& tile, Side side) {
    switch (side) {
        case SideUp:
            return tile.linkUp;
        case SideDown:
            return tile.linkDown;
        case SideLeft:
            return tile.linkLeft;
        case SideRight:
        default:
            return tile.linkRight;
    }
}

int stkPropagation::GetNeighbourTile(int index, Side side) {
    const int link = Link(m_tiles[index], side);
    if (link == stkPropagationTile::kLinkNone) return -1;
    if (link >= 0) return link;

    bool loaded = false;
    if (m_manager) {
        switch (side) {
            case SideUp:
                loaded = m_manager->LoadNeighbourTileUp(this, index);
                break;
            case SideDown:
                loaded = m_manager->LoadNeighbourTileDown(this, index);
                break;
            case SideLeft:
                loaded = m_manager->LoadNeighbourTileLeft(this, index);
                break;
            case SideRight:
                loaded = m_manager->LoadNeighbourTileRight(this, index);
                break;
        }
    }
    // The loader may have appended a record: look the link up again rather than through a
    // reference taken before.
    int& linked = Link(m_tiles[index], side);
    if (!loaded || linked < 0) {
        linked = stkPropagationTile::kLinkNone;
        return -1;
    }
    return linked;
}

bool stkPropagation::MoveToNeighbourTile(stkCellFlow* cell) {
    // Each test works on the record and position left by the tests before it, so a cell in a
    // corner moves twice. The margin rows and columns 1 and size - 2 are the rows and columns
    // size - 3 and 2 of the neighbour (the tiles above and to the left are full tiles).
    if (cell->row < 2) {
        const int up = GetNeighbourTile(cell->tileIndex, SideUp);
        if (up < 0) return false;
        cell->SetPosition(up, m_tiles[up].dem->GetNbRows() - 3, cell->col);
    }
    if (cell->row > m_tiles[cell->tileIndex].dem->GetNbRows() - 3) {
        const int down = GetNeighbourTile(cell->tileIndex, SideDown);
        if (down < 0) return false;
        cell->SetPosition(down, 2, cell->col);
    }
    if (cell->col < 2) {
        const int left = GetNeighbourTile(cell->tileIndex, SideLeft);
        if (left < 0) return false;
        cell->SetPosition(left, cell->row, m_tiles[left].dem->GetNbCols() - 3);
    }
    if (cell->col > m_tiles[cell->tileIndex].dem->GetNbCols() - 3) {
        const int right = GetNeighbourTile(cell->tileIndex, SideRight);
        if (right < 0) return false;
        cell->SetPosition(right, cell->row, 2);
    }
    return true;
}

void stkPropagation::Propagate() {
    while (m_queue->HasCells() && !m_stop) {
        stkCellFlow* cell = m_queue->Front();
        m_queue->Pop();

        if (cell->onTileMargin && !MoveToNeighbourTile(cell)) {
            StoreCell(cell);
            continue;
        }
        // The step stores the cell.
        ++m_stepsNb;
        if (!cell->Process()) {
            wxLogError(_("Propagation failed."));
        }
    }
    if (!m_queue->HasCells()) {
        m_queue->ReleaseIndex();
        for (stkPropagationTile& tile : m_tiles) {
            tile.cellIndex.Release();
            // Held until the export: no spare room.
            tile.cells.shrink_to_fit();
            tile.positions.shrink_to_fit();
        }
        ReleaseTiles();
    }
}

void stkPropagation::StoreCell(stkCellFlow* cell) {
    const int index = cell->tileIndex;
    stkPropagationTile& tile = m_tiles[index];
    const PackedCellPosition position = PackCellPosition(cell->row, cell->col);
    if (tile.cellIndex.Size() != tile.cells.size()) {
        // The lookup was released when the propagation ended: cells stored later find their
        // position again.
        tile.cellIndex.Release();
        for (size_t k = 0; k < tile.positions.size(); ++k) tile.cellIndex.FindOrInsert(tile.positions[k], static_cast<int>(k));
    }
    int& stored = tile.cellIndex.FindOrInsert(position, static_cast<int>(tile.cells.size()));
    if (stored < static_cast<int>(tile.cells.size())) {
        stkStoredCell& existing = tile.cells[stored];
        existing.energy = std::max(existing.energy, cell->energy);
        existing.proportion = std::min(existing.proportion + cell->proportion, existing.proportionCap);
    } else {
        tile.cells.push_back(stkStoredCell{cell->proportion, cell->energy, cell->proportionCap});
        tile.positions.push_back(position);
    }
    delete cell;
}

void stkPropagation::RedistributeExcess() {
    const int count = m_queue->GetCount();
    if (count > 0) {
        const double share = m_excess / count;
        for (stkCellFlow* cell : m_queue->GetCells()) {
            cell->proportion = std::min(cell->proportion + share, cell->proportionCap);
        }
    }
    m_excess = 0.0;
}

stkDatasetDem* stkPropagation::GetDemDataset() const {
    if (m_tiles.empty() || !m_tiles[0].dem) return nullptr;
    return m_tiles[0].dem->GetDataset();
}

int stkPropagation::GetTileSpan(bool columns, bool largest) const {
    if (m_tiles.empty()) return 0;
    int value = columns ? m_tiles[0].tileX : m_tiles[0].tileY;
    for (const stkPropagationTile& tile : m_tiles) {
        const int coordinate = columns ? tile.tileX : tile.tileY;
        value = largest ? std::max(value, coordinate) : std::min(value, coordinate);
    }
    return value;
}

void stkPropagation::GetSpan(const std::vector<stkPropagation*>& propagations, int& minX, int& maxX, int& minY,
                             int& maxY) {
    minX = propagations.front()->GetMinTileX();
    maxX = propagations.front()->GetMaxTileX();
    minY = propagations.front()->GetMinTileY();
    maxY = propagations.front()->GetMaxTileY();
    for (const stkPropagation* propagation : propagations) {
        minX = std::min(minX, propagation->GetMinTileX());
        maxX = std::max(maxX, propagation->GetMaxTileX());
        minY = std::min(minY, propagation->GetMinTileY());
        maxY = std::max(maxY, propagation->GetMaxTileY());
    }
}

bool stkPropagation::IsRowInTileMargin(int index, int row) const {
    return !(1 < row && row < m_tiles[index].dem->GetNbRows() - 2);
}

bool stkPropagation::IsColInTileMargin(int index, int col) const {
    return !(1 < col && col < m_tiles[index].dem->GetNbCols() - 2);
}

template <typename Apply>
void stkPropagation::ForEachStoredCell(int tileX, int tileY, Apply apply) const {
    const int index = FindTile(tileX, tileY);
    if (index < 0) return;
    const stkPropagationTile& tile = m_tiles[index];
    for (size_t k = 0; k < tile.cells.size(); ++k) {
        apply(UnpackRow(tile.positions[k]), UnpackCol(tile.positions[k]), tile.cells[k]);
    }
}

void stkPropagation::AggregateSusceptibilityMax(int tileX, int tileY, RasterMatrix& matrix) const {
    ForEachStoredCell(tileX, tileY, [&matrix](int row, int col, const stkStoredCell& cell) {
        matrix(row, col) = std::max(matrix(row, col), cell.proportion);
    });
}

void stkPropagation::AggregateSusceptibilitySum(int tileX, int tileY, RasterMatrix& matrix) const {
    ForEachStoredCell(tileX, tileY,
                      [&matrix](int row, int col, const stkStoredCell& cell) { matrix(row, col) += cell.proportion; });
}

void stkPropagation::AggregateExtentMax(int tileX, int tileY, RasterMatrix& matrix) const {
    ForEachStoredCell(tileX, tileY, [&matrix](int row, int col, const stkStoredCell& cell) {
        if (cell.proportion > 0) matrix(row, col) = 1;
    });
}

void stkPropagation::AggregateExtentSum(int tileX, int tileY, RasterMatrix& matrix) const {
    ForEachStoredCell(tileX, tileY, [&matrix](int row, int col, const stkStoredCell& cell) {
        if (cell.proportion > 0) matrix(row, col) += 1;
    });
}

void stkPropagation::AggregateVelocity(int tileX, int tileY, RasterMatrix& matrix) const {
    // The energy is per unit mass: E = v^2 / 2.
    ForEachStoredCell(tileX, tileY, [&matrix](int row, int col, const stkStoredCell& cell) {
        matrix(row, col) = std::max(matrix(row, col), std::sqrt(2 * cell.energy));
    });
}

void stkPropagation::AggregateEnergy(int tileX, int tileY, RasterMatrix& matrix) const {
    ForEachStoredCell(tileX, tileY, [&matrix](int row, int col, const stkStoredCell& cell) {
        matrix(row, col) = std::max(matrix(row, col), cell.energy);
    });
}

void stkPropagation::FillExtentMask(int tileX, int tileY, RasterMatrixInt& mask) const {
    ForEachStoredCell(tileX, tileY, [&mask](int row, int col, const stkStoredCell& cell) {
        if (cell.proportion > 0) mask(row, col) = 1;
    });
}
