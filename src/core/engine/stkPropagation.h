#ifndef STK_PROPAGATION_H
#define STK_PROPAGATION_H

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <wx/object.h>

#include "base/stkTypes.h"
#include "engine/stkChunkedList.h"
#include "params/stkOutputTypes.h"
#include "tiles/stkTileGrid.h"

class stkCellFlow;
class stkDatasetDem;
class stkListCells;
class stkNeighbourTileLoader;
class stkTileDem;
class stkTileReachAngles;

// What the outputs need of a cell that has stopped: its share, its energy and the cap of its share
// (for a later cell merged into it). The moving cell itself is gone once it is stored.
struct stkStoredCell {
    double proportion;
    double energy;
    double proportionCap;
};

// The value a stored cell gives an output (0 for an output of no cell value).
inline double StoredValue(stkOutputValue value, const stkStoredCell& cell) {
    switch (value) {
        case stkOutputValue::Proportion: return cell.proportion;
        case stkOutputValue::Reached: return cell.proportion > 0 ? 1.0 : 0.0;
        // The energy is per unit mass: E = v^2 / 2.
        case stkOutputValue::Velocity: return std::sqrt(2 * cell.energy);
        case stkOutputValue::Energy: return cell.energy;
        case stkOutputValue::None: break;
    }
    return 0;
}

// A tile reached by a propagation, with the cells that stopped in it.
struct stkPropagationTile {
    // Values of a link besides the index of a record.
    static constexpr int kLinkUnknown = -1;  // not looked up yet
    static constexpr int kLinkNone = -2;     // edge of the grid, or the tile could not be loaded

    int tileX = 0;                                // tile column of the grid
    int tileY = 0;                                // tile row of the grid
    int rows = 0;                                 // of the DEM tile, kept when the tile is given back
    int cols = 0;
    stkTileDem* dem = nullptr;                    // borrowed from the tile cache
    stkTileReachAngles* reachAngles = nullptr;    // borrowed from the tile cache; may be null
    stkChunkedList<stkStoredCell> cells;          // in storing order
    stkChunkedList<PackedCellPosition> positions; // parallel to cells
    // The record of the neighbour tile on each side, indexed by stkTileSide.
    int links[kTileSidesNb] = {kLinkUnknown, kLinkUnknown, kLinkUnknown, kLinkUnknown};

    int& Link(stkTileSide side) { return links[static_cast<int>(side)]; }
    int Link(stkTileSide side) const { return links[static_cast<int>(side)]; }
};

// The travel of the mass released by one source area: the queue of cells still moving, the tiles
// reached (a cell's tileIndex indexes them; record 0 is the source tile) and, per tile, the cells
// that stopped there. A cell placed on the 2-cell margin of its tile is moved at once into the
// overlapping neighbour tile, fetched through the tile loader on first use: every DEM cell is
// queued and stored in one record only, the one whose inner area holds it (on a margin only where
// the grid has no tile: the DEM's own border). The propagation thus moves as it would on one tile
// as large as the DEM, whatever the tile grid.
//
// One thread handles a propagation at a time; only the stop flag is set from another thread.
// The tile records grow while cells move across tiles: hold no reference to a record across a
// call that may link a tile (MoveToNeighbourTile, the Link operations, a direction-memory cell's
// RecordMove); keep indices instead.
class stkPropagation : public wxObject {
  public:
    explicit stkPropagation(stkNeighbourTileLoader* tileLoader);  // borrowed; may be null
    // Deletes every stored cell, then the queue with the cells it still holds.
    ~stkPropagation() override;

    stkPropagation(const stkPropagation&) = delete;
    stkPropagation& operator=(const stkPropagation&) = delete;

    // The source tile: called once, before the source cells are created (the cells read their
    // cell size from the first record's DEM). Returns the record index.
    int AddTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles);

    // The DEM's cell size, its diagonal and the shortenings of the two zigzags of three steps,
    // taken from the first record's DEM when it is added: the same for every cell.
    double GetCellSize() const { return m_cellSize; }
    double GetCellDiagonal() const { return m_cellDiagonal; }
    double GetZigzagCorrection31() const { return m_zigzagCorrection31; }
    double GetZigzagCorrection32() const { return m_zigzagCorrection32; }
    // The window of height differences around the cell being processed, loaded by its step
    // (stkCellFlow::LoadHeightDifferencesArray): one cell is processed at a time.
    Neighbourhood& HeightDifferences() { return m_heightDifferences; }
    const Neighbourhood& HeightDifferences() const { return m_heightDifferences; }

    // Links tile (tileX, tileY) as the neighbour on that side of record index, and record index
    // as its neighbour on the opposite side, reusing the record of that tile when the propagation
    // holds one already. Called by the tile loader, which hands over one reference to the tile: a
    // reused record gives it back at once.
    void LinkTile(int index, stkTileSide side, int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles);

    // Moves a cell standing on its tile margin into the neighbour tile(s); a corner cell moves
    // twice. Each axis on its own: a side without a usable tile (the grid's edge) leaves the cell on
    // that margin and does not keep it from moving along the other axis. False when the cell is
    // left on a margin.
    bool MoveToNeighbourTile(stkCellFlow* cell);

    // The queued cells on the DEM cells within one cell of the cell's, its own included: in queue
    // order, or in no particular order for a caller that treats each alike. At the edge of the inner
    // area the window reaches into the neighbour records.
    void CollectQueuedNeighbours(const stkCellFlow* cell, std::vector<stkCellFlow*>& neighbours,
                                 bool inQueueOrder = true) const;
    // The queued cell that a share moving from the cell by (dRow, dCol) merges into: on the DEM cell
    // it moves to, arrived there by the same move, the first in queue order; or null.
    stkCellFlow* FindMergeTarget(const stkCellFlow* cell, int dRow, int dCol) const;
    // FindMergeTarget for each direction k (Neighbourhood order) with a share, null elsewhere.
    void FindMergeTargets(const stkCellFlow* cell, const Neighbourhood& shares, stkCellFlow* targets[9]) const;
    // True when (row, col) and its eight neighbours lie in the inner area of record index: the
    // lookups around a cell there stay in its record, as the queue's own lookups do.
    bool IsWindowInInnerArea(int index, int row, int col) const {
        const stkPropagationTile& tile = m_tiles[index];
        return kTileMargin < row && row < tile.rows - kTileMargin - 1 && kTileMargin < col &&
               col < tile.cols - kTileMargin - 1;
    }
    // A position of record tileIndex that lies on its margin, given as the same DEM cell in the
    // record whose inner area holds it, when the propagation has that record (loading nothing);
    // otherwise, and for a position of the inner area, unchanged.
    void LocatePosition(int& tileIndex, int& row, int& col) const;

    // Processes queued cells until the queue is empty or the stop flag is raised. Once the queue is
    // empty the propagation has stopped for good: the lookups that only a moving propagation
    // needs are released, and so are its tiles (ReleaseTiles).
    void Propagate();
    // Gives every tile record's DEM and reach-angle tiles back to the tile loader (each record
    // holds one reference from the moment it is added); the records keep their tile column and
    // row and their stored cells, which is all the outputs read. Done once.
    void ReleaseTiles();
    // The cells stored over all records.
    size_t GetStoredCellsNb() const;

    // Takes ownership of a cell that has stopped and keeps what the outputs need of it; merges it
    // into the cell stored at the same position of the same record, if any (larger energy, summed
    // proportion up to the stored cell's cap). The cell object is deleted.
    void StoreCell(stkCellFlow* cell);

    // The spreading weights without raise at (row, col) of record tileIndex: computed by weigh()
    // at the first visit of the position, kept until the propagation ends (a position is visited
    // many times, and they depend on it alone).
    template <typename Weigh>
    const Neighbourhood& PositionWeights(int tileIndex, int row, int col, Weigh weigh) {
        int& number = WeightsNumber(tileIndex, row, col);
        if (number == 0) number = KeepWeights(weigh());
        return m_weightChunks[(number - 1) / kWeightChunkLength][(number - 1) % kWeightChunkLength];
    }

    void AddExcess(double amount) { m_excess += amount; }
    bool HasExcess() const { return m_excess > m_excessThreshold; }
    // Shares the excess equally among the queued cells, each capped by its proportionCap; the
    // excess is then 0, also when no cell is queued (it is dropped).
    void RedistributeExcess();
    double GetExcess() const { return m_excess; }

    stkListCells* GetQueue() const { return m_queue; }
    // A list the per-cell step reuses for the queued neighbours of the cell it processes.
    std::vector<stkCellFlow*>& GetNeighboursBuffer() { return m_neighbours; }
    int GetSortCounter() const { return m_sortCounter; }
    void SetSortCounter(int counter) { m_sortCounter = counter; }
    int GetSortPeriod() const { return m_sortPeriod; }

    // Any thread: ends Propagate after the cell being processed.
    void Stop() { m_stop = true; }
    bool IsStopped() const { return m_stop; }
    // Cells processed by the per-cell step so far (for the run's statistics).
    long long GetStepsNb() const { return m_stepsNb; }

    stkNeighbourTileLoader* GetTileLoader() const { return m_tileLoader; }

    // The propagation's number in its run (1 for the first source area visited), written into
    // the "id" field of its extent polygons.
    void SetId(long id) { m_id = id; }
    long GetId() const { return m_id; }

    // Tile records by index.
    int GetTilesNb() const { return static_cast<int>(m_tiles.size()); }
    const stkPropagationTile& GetTile(int index) const { return m_tiles[index]; }
    stkTileDem* GetDemTile(int index) const { return m_tiles[index].dem; }
    stkTileReachAngles* GetReachAnglesTile(int index) const { return m_tiles[index].reachAngles; }
    int GetTileX(int index) const { return m_tiles[index].tileX; }
    int GetTileY(int index) const { return m_tiles[index].tileY; }
    // The record of tile (tileX, tileY), or -1.
    int FindTile(int tileX, int tileY) const;
    // The dataset of the first record's DEM tile; null before AddTile.
    stkDatasetDem* GetDemDataset() const;

    // Span of the tiles reached; 0 without records.
    int GetMinTileX() const { return GetTileSpan(true, false); }
    int GetMaxTileX() const { return GetTileSpan(true, true); }
    int GetMinTileY() const { return GetTileSpan(false, false); }
    int GetMaxTileY() const { return GetTileSpan(false, true); }

    // True unless the row lies in the inner area of that record's tile, kTileMargin <= row <
    // rows - kTileMargin (columns likewise).
    bool IsRowInTileMargin(int index, int row) const;
    bool IsColInTileMargin(int index, int col) const;

  private:
    // The smallest or largest tile column (or row) over the records; 0 without records.
    int GetTileSpan(bool columns, bool largest) const;
    int AppendTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles);
    // The record of the tile, appended when absent.
    int FindOrAppendTile(int tileX, int tileY, stkTileDem* dem, stkTileReachAngles* reachAngles);

    // The record on that side of record index: loads and links it on first use; -1 when there
    // is none (the link then records it).
    int GetNeighbourTile(int index, stkTileSide side);
    // The record of the tile stepX tile columns and stepY tile rows away from record index's, -1
    // when the propagation has none. Loads nothing.
    int FindNeighbourRecord(int index, int stepX, int stepY) const;

    // The number of the weights of the position, in the queue's position lookup; 0 before
    // KeepWeights.
    int& WeightsNumber(int tileIndex, int row, int col);
    // Keeps the weights of a position; returns their number, from 1.
    int KeepWeights(const Neighbourhood& weights);
    // Drops what only a moving propagation needs: the position lookup with its numbers, the
    // weights kept per position.
    void ReleasePositions();
    // Numbers the stored cells again in the position lookup, released when the propagation stopped.
    void IndexStoredCells();

    stkNeighbourTileLoader* m_tileLoader;  // borrowed; null: no neighbour tiles
    std::vector<stkPropagationTile> m_tiles;
    double m_cellSize;
    double m_cellDiagonal;
    double m_zigzagCorrection31;  // cell size x 0.251935902204715 (2 + sqrt 2 - sqrt 10)
    double m_zigzagCorrection32;  // cell size x 0.222875849282201 (1 + 2 sqrt 2 - sqrt 13)
    Neighbourhood m_heightDifferences;
    stkListCells* m_queue;  // owned
    double m_excess;
    double m_excessThreshold;
    int m_sortCounter;
    int m_sortPeriod;
    std::atomic<bool> m_stop;
    long m_id;
    long long m_stepsNb;
    bool m_tilesReleased;
    std::vector<stkCellFlow*> m_neighbours;  // borrowed cells of the queue; scratch of the per-cell step
    // The weights kept per position, numbered from 1 in the order they were kept, in chunks that
    // never move: no copy when they grow, and at most one chunk unused.
    static const int kWeightChunkLength = 512;
    std::vector<std::unique_ptr<Neighbourhood[]>> m_weightChunks;
    int m_weightsNb;
    // False once the position lookup is released, until a cell is stored again.
    bool m_storedCellsIndexed;
};

#endif
