/*
 * Holds one tile's window of the source raster and turns its qualifying cells into source areas of
 * one cell each. The raster has to be filled by LoadData or SetData first. Extracting and counting
 * then share the same scan and the same test, so both find the same cells.
 */
#include "tiles/stkTileSources.h"

#include <cmath>

#include "data/stkDatasetRaster.h"
#include "params/stkParameters.h"
#include "tiles/stkTileGrid.h"

stkTileSources::stkTileSources(stkDatasetSources* dataset, int condition, double threshold)
    : m_dataset(dataset), m_condition(condition), m_threshold(threshold) {}

bool stkTileSources::LoadData(double x, double y, int width, int height) {
    return m_dataset->LoadData(m_sources, x, y, width, height);
}

void stkTileSources::SetData(const RasterMatrix& sources) {
    m_sources = sources;
}

int stkTileSources::GetCellsNb() const {
    size_t count = 0;
    for (const std::vector<PackedCellPosition>& area : m_areas) {
        count += area.size();
    }
    return static_cast<int>(count);
}

bool stkTileSources::Qualifies(double value, int condition, double threshold) {
    // Zero, negative and NaN cells drop out before the condition is looked at: with LT and a
    // threshold of 5, a cell of 3 is a source but 0 and -2 are not.
    if (std::isnan(value) || !(value > 0)) return false;
    // A source value of 0 or below selects every positive cell, whatever the condition.
    if (!(threshold > 0)) return true;
    switch (condition) {
        case EQ:
            return value == threshold;
        case GT:
            return value > threshold;
        case GE:
            return value >= threshold;
        case LT:
            return value < threshold;
        case LE:
            return value <= threshold;
        default:
            return false;
    }
}

template <typename Visit>
void stkTileSources::ForEachSourceCell(Visit visit) const {
    // NaN compares as not greater: a tile of nodata has no source.
    if (!(m_sources.array() > 0).any()) return;

    const int rows = static_cast<int>(m_sources.rows());
    const int cols = static_cast<int>(m_sources.cols());
    // A tile of 1024 rows is scanned from row 2 to row 1021; with 4 rows or fewer the loop does
    // not run.
    for (int row = kTileMargin; row < rows - kTileMargin; ++row) {
        for (int col = kTileMargin; col < cols - kTileMargin; ++col) {
            if (Qualifies(m_sources(row, col), m_condition, m_threshold)) visit(row, col);
        }
    }
}

void stkTileSources::ExtractSources() {
    // A tile without sources keeps an empty list, so a second call scans it again and finds
    // nothing again.
    if (!m_areas.empty()) return;
    ForEachSourceCell([this](int row, int col) {
        m_areas.push_back(std::vector<PackedCellPosition>(1, PackCellPosition(row, col)));
    });
}

int stkTileSources::CountSources() const {
    int count = 0;
    ForEachSourceCell([&count](int, int) { ++count; });
    return count;
}
