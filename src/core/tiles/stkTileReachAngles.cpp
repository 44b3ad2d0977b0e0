/*
 * Keeps one tile's reach angles in memory, in degrees as read, filled from the borrowed dataset or
 * from a matrix given directly.
 */
#include "tiles/stkTileReachAngles.h"

#include "data/stkDatasetRaster.h"

stkTileReachAngles::stkTileReachAngles(stkDatasetReachAngles* dataset) : m_dataset(dataset) {}

bool stkTileReachAngles::LoadData(double x, double y, int width, int height) {
    return m_dataset->LoadData(m_angles, x, y, width, height);
}

void stkTileReachAngles::SetData(const RasterMatrix& angles) {
    m_angles = angles;
}
