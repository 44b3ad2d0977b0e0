#ifndef STK_CELL_FLOW_H
#define STK_CELL_FLOW_H

#include <cstdint>
#include <vector>

#include <wx/object.h>

#include "base/stkTypes.h"

class stkPropagation;
class stkSpreading;
class stkTileDem;
class stkTileReachAngles;

// One step of the 8-neighbour grid: dRow grows downwards, dCol to the right. (0, 0) is no move.
struct stkMove {
    int dRow = 0;
    int dCol = 0;
    bool IsNone() const { return dRow == 0 && dCol == 0; }
    bool operator==(const stkMove& other) const { return dRow == other.dRow && dCol == other.dCol; }
};

// A share of the moving mass standing on one DEM cell: the susceptibility it carries, its kinetic
// energy per unit mass on arrival and the directions of its last moves. Owned by the cell queue
// while queued, by the code that popped it while processed, by its propagation's tile record once
// stored. A cell belongs to one propagation, handled by one thread at a time: no locks.
// A cell is copied at every spawn and millions are queued: it holds only what differs from one
// cell to the next. The cell size and its zigzag corrections are the propagation's, and so is the
// window of height differences that the step loads for the cell it processes.
class stkCellFlow : public wxObject {
  public:
    // Needs a propagation that already has its first tile: the cell size comes from its DEM.
    stkCellFlow(stkPropagation* propagation, stkSpreading* spreading);
    // Copies every field: position, moves, history, flags and both corrections.
    stkCellFlow(const stkCellFlow& other);
    ~stkCellFlow() override = default;

    // Cells are made and deleted by the million: they come from the cell pool.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    virtual void ResetMemory() {}
    // previousMove = lastMove; shifts the move history; lastMove = (dRow, dCol). A cell that the
    // move brought onto the margin of its tile goes on into the neighbour tile whose inner area
    // holds its DEM cell (stkPropagation::MoveToNeighbourTile), as it is made.
    virtual void RecordMove(int dRow, int dCol);
    virtual bool HasDirMemory() const { return false; }

    // Sets the position and recomputes onTileMargin and the height from the propagation's tile record.
    void SetPosition(int tileIndex, int row, int col);
    // The move-history part of RecordMove: lastMove stays.
    void ShiftMoveHistory(int dRow, int dCol);
    // Clears the four move-history ints and the nine zigzag flags; lastMove and previousMove stay.
    void ResetHistory();
    // True where the last GetDistances shortened the travel distance to neighbour k.
    bool IsZigzagCorrected(int k) const { return (zigzagCorrected >> k) & 1u; }

    // Loads the height differences at the current position into the propagation's window, which
    // GetHeightDifferences then reads until another cell of the propagation loads its own. False
    // on the tile margin (logged, the window unchanged) or when a height of the 3 x 3 window is
    // missing (the differences are then all 0).
    bool LoadHeightDifferencesArray();
    const Neighbourhood& GetHeightDifferences() const;
    // Absolute heights around the cell; zeros with a warning on the tile margin.
    Neighbourhood GetHeightsArray() const;
    RasterMatrix GetHeightsLargeArray() const;
    // Cell size to the edge neighbours, the cell diagonal to the corners, 0 at the centre.
    Neighbourhood GetCellDistances() const;
    // The same with the zigzag correction of the move history; refreshes zigzagCorrected, except
    // after a cell without a previous step, whose flags stay as they were.
    Neighbourhood GetDistances();

    stkTileDem* GetDemTile(int tileIndex) const;
    stkTileReachAngles* GetReachAnglesTile(int tileIndex) const;
    stkPropagation* GetPropagation() const { return propagation; }
    stkSpreading* GetSpreading() const { return spreading; }

    // Hands the cell to its propagation, which takes ownership.
    void Store();
    // Runs the per-cell step; afterwards the cell is stored and the caller no longer owns it.
    void Process();

    stkPropagation* propagation;  // borrowed
    stkSpreading* spreading;      // borrowed
    int tileIndex;
    int row;
    int col;
    bool onTileMargin;
    // Bit k set where the last GetDistances shortened the travel distance to neighbour k.
    uint16_t zigzagCorrected;
    double height;  // the DEM's height at the position (NaN where it has none), set with the position
    double proportion;
    double proportionCap;
    double energy;
    stkMove lastMove;
    // Bookkeeping of the cell queue while the cell is queued: its place in the queue's order and
    // the next queued cell at the same position. Beside the proportion and the last move, which
    // the queue's lookups read with them: a queued cell met in a lookup costs one cache line.
    uint64_t queueRank = 0;
    stkCellFlow* nextAtPosition = nullptr;
    stkMove previousMove;
    // Last column step, previous column step, last row step, previous row step.
    int moveHistory[4];
};

// The cell of the direction-memory persistence model: also remembers the local terrain slope
// (Horn's differences, not divided by the cell size) of its last memoryLength positions.
class stkCellFlowDirMemory : public stkCellFlow {
  public:
    stkCellFlowDirMemory(stkPropagation* propagation, stkSpreading* spreading);
    stkCellFlowDirMemory(const stkCellFlowDirMemory& other);
    ~stkCellFlowDirMemory() override = default;

    void SetMemoryLength(int length) { memoryLength = length; }
    // Sizes both rings to memoryLength zeros; memoryIndex and memoryFull stay.
    void ResetMemory() override;
    // Records the move, moves the cell into the neighbour tile when it reached the margin, then
    // records the slope at the new position.
    void RecordMove(int dRow, int dCol) override;
    bool HasDirMemory() const override { return true; }

    // Means over the recorded entries; NaN (0/0) before the first entry.
    double GetMeanSlopeX() const;
    double GetMeanSlopeY() const;
    int GetMemoryCount() const { return memoryFull ? memoryLength : memoryIndex; }

    int memoryLength;
    int memoryIndex;
    bool memoryFull;
    std::vector<double> slopesX;  // east-west components, ring
    std::vector<double> slopesY;  // north-south components, ring
};

#endif
