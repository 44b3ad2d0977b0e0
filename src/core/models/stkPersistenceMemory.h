#ifndef STK_PERSISTENCE_MEMORY_H
#define STK_PERSISTENCE_MEMORY_H

#include "engine/stkPersistence.h"

struct stkMove;

// Direction memory: favours a cone of directions around the mean downhill direction of the terrain
// slopes met along the cell's recent path (the cells are stkCellFlowDirMemory). While the path is
// shorter than the memory, the cone is blended towards uniform weights.
class stkPersistenceMemory : public stkPersistence {
  public:
    stkPersistenceMemory() : stkPersistence(true), m_memoryLength(20), m_opening(120.0) {}
    ~stkPersistenceMemory() override = default;

    // A cell without direction memory counts as one that has recorded nothing yet.
    Neighbourhood GetPersistenceMatrix(stkCellFlow* cell) const override;

    // The weights for the mean recorded slope components X (rise towards the right neighbour) and
    // Y (rise towards the down neighbour), the number of recorded entries n, the memory length L,
    // the opening in degrees (90 to below 315) and the cell's last move. Eight ones when X and Y
    // are both 0 or either is NaN (nothing recorded).
    static Neighbourhood Cone(double meanSlopeX, double meanSlopeY, int count, int memoryLength, double opening,
                              const stkMove& lastMove);

    // Length above 1, opening from 90 to below 315 degrees, checked in that order; the first
    // failure is logged and nothing is stored.
    bool Init(int memoryLength, double opening);
    int GetMemoryLength() const { return m_memoryLength; }
    double GetOpening() const { return m_opening; }

  private:
    int m_memoryLength;
    double m_opening;  // degrees
};

#endif
