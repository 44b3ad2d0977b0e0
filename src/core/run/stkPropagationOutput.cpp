#include "run/stkPropagationOutput.h"

#include <algorithm>

#include "engine/stkPropagation.h"

stkPropagationOutput::stkPropagationOutput(stkPropagationsManager* manager, int type)
    : m_manager(manager), m_type(type) {}

void stkPropagationOutput::StoreTile(int tileX, int tileY, const RasterMatrix& data) {
    m_tiles.push_back(stkOutputTile{tileX, tileY, data});
}

bool stkPropagationOutput::Aggregate(const std::vector<stkPropagation*>& propagations,
                                     const std::vector<int>& tileHeights, const std::vector<int>& tileWidths,
                                     const TileSink& sink, const TileStart& start) {
    if (propagations.empty()) return true;
    if (!IsRasterOutput(m_type)) return false;
    const stkOutputTypeInfo* output = FindOutputType(m_type);

    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    stkPropagation::GetSpan(propagations, minX, maxX, minY, maxY);

    // The propagations that reached each tile of the span, in list order: a tile is built from
    // them alone (the others would leave it unchanged), and a tile that none reached stays 0 and
    // is dropped without being built.
    const int spanY = maxY - minY + 1;
    std::vector<std::vector<const stkPropagation*>> reached(static_cast<size_t>(maxX - minX + 1) * spanY);
    for (const stkPropagation* propagation : propagations) {
        for (int t = 0; t < propagation->GetTilesNb(); ++t) {
            const stkPropagationTile& tile = propagation->GetTile(t);
            if (tile.cells.empty()) continue;
            reached[static_cast<size_t>(tile.tileX - minX) * spanY + (tile.tileY - minY)].push_back(propagation);
        }
    }

    bool written = true;
    // Column of tiles by column of tiles, each column from its top tile down.
    for (int x = minX; x <= maxX; ++x) {
        const int width = tileWidths[x - minX];
        for (int y = minY; y <= maxY; ++y) {
            const std::vector<const stkPropagation*>& here = reached[static_cast<size_t>(x - minX) * spanY + (y - minY)];
            if (here.empty()) continue;
            const int height = tileHeights[y - minY];
            RasterMatrix matrix = RasterMatrix::Zero(height, width);
            if (start && (!start(x, y, matrix) || matrix.rows() != height || matrix.cols() != width)) {
                written = false;
                continue;
            }
            for (const stkPropagation* propagation : here) propagation->Accumulate(x, y, *output, matrix);
            // Tiles that nothing reached cost neither memory nor a file write.
            if (!(matrix.array() > 0).any()) continue;
            if (sink) {
                // Written at once, in the same order as kept tiles would be: one tile in memory.
                if (!sink(x, y, matrix)) written = false;
            } else {
                m_tiles.push_back(stkOutputTile{x, y, std::move(matrix)});
            }
        }
    }
    return written;
}
