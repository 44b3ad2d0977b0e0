// Stand-in for the moving cell while its source is not in the tree: the getters the models read,
// and the functions that carry the cells' type information, so that the models link. No test
// creates a cell; calling any of these aborts.

#include <cstdlib>

#include "stkCellFlow.h"

void stkCellFlow::RecordMove(int, int) {
    std::abort();
}

void stkCellFlowDirMemory::ResetMemory() {
    std::abort();
}

void stkCellFlowDirMemory::RecordMove(int, int) {
    std::abort();
}

Neighbourhood stkCellFlow::GetHeightsArray() const {
    std::abort();
}

RasterMatrix stkCellFlow::GetHeightsLargeArray() const {
    std::abort();
}

Neighbourhood stkCellFlow::GetCellDistances() const {
    std::abort();
}

Neighbourhood stkCellFlow::GetDistances() {
    std::abort();
}

stkTileReachAngles* stkCellFlow::GetReachAnglesTile(int) const {
    std::abort();
}

double stkCellFlowDirMemory::GetMeanSlopeX() const {
    std::abort();
}

double stkCellFlowDirMemory::GetMeanSlopeY() const {
    std::abort();
}
