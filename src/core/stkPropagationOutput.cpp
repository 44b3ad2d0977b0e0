/*
 * Collects the tiles of one output, either handed over complete through StoreTile or merged by
 * Aggregate from several propagations. For each tile of the box around all propagations, Aggregate
 * passes one zeroed matrix through every propagation, with m_type choosing how they merge into it.
 */
#include "stkPropagationOutput.h"

#include <algorithm>

#include "stkPropagation.h"

stkPropagationOutput::stkPropagationOutput(stkPropagationsManager* manager, int type)
    : m_manager(manager), m_type(type) {}

// Kept whatever it holds: the test for positive values is made only in Aggregate.
void stkPropagationOutput::StoreTile(int tileX, int tileY, const RasterMatrix& data) {
    m_tiles.push_back(stkOutputTile{tileX, tileY, data});
}

bool stkPropagationOutput::Aggregate(const std::vector<stkPropagation*>& propagations,
                                     const std::vector<int>& tileHeights, const std::vector<int>& tileWidths) {
    // No propagations is a success without tiles; the box below needs a first one to start from.
    if (propagations.empty()) return true;

    int minX = propagations.front()->GetMinTileX();
    int maxX = propagations.front()->GetMaxTileX();
    int minY = propagations.front()->GetMinTileY();
    int maxY = propagations.front()->GetMaxTileY();
    for (const stkPropagation* propagation : propagations) {
        minX = std::min(minX, propagation->GetMinTileX());
        maxX = std::max(maxX, propagation->GetMaxTileX());
        minY = std::min(minY, propagation->GetMinTileY());
        maxY = std::max(maxY, propagation->GetMaxTileY());
    }

    // Column of tiles by column of tiles, each column from its top tile down.
    for (int x = minX; x <= maxX; ++x) {
        // The size lists start at the box's own corner, not at tile 0: with minX 3, column 5 reads
        // tileWidths[2]. Both must reach as far as the box does.
        const int width = tileWidths[x - minX];
        for (int y = minY; y <= maxY; ++y) {
            const int height = tileHeights[y - minY];
            RasterMatrix matrix = RasterMatrix::Zero(height, width);
            for (const stkPropagation* propagation : propagations) {
                switch (m_type) {
                    case SusceptibilityMax: propagation->AggregateSusceptibilityMax(x, y, matrix); break;
                    case SusceptibilitySum: propagation->AggregateSusceptibilitySum(x, y, matrix); break;
                    case ExtentMax: propagation->AggregateExtentMax(x, y, matrix); break;
                    case ExtentSum: propagation->AggregateExtentSum(x, y, matrix); break;
                    case Velocity: propagation->AggregateVelocity(x, y, matrix); break;
                    case Energy: propagation->AggregateEnergy(x, y, matrix); break;
                    // The type is the same for every tile, so an unknown one fails on the first,
                    // before this call has stored any.
                    default: return false;
                }
            }
            // Tiles that nothing reached cost neither memory nor a file write.
            if ((matrix.array() > 0).any()) {
                // NaN and negative values do not count as reached, as neither is greater than 0.
                m_tiles.push_back(stkOutputTile{x, y, std::move(matrix)});
            }
        }
    }
    return true;
}
