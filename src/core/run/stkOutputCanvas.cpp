/*
 * Adds up propagations into one raster covering the whole DEM, cut into square blocks that take
 * memory only once a cell falls in them. Add picks the cell type and the merge, walks the
 * propagation's cells and gets each block from Fetch. When the memory bound is reached, Fetch has
 * the least recently used blocks saved through the callbacks and loads them back when needed. The
 * counter m_use, raised once per Add, tells the blocks of the current propagation from older ones.
 * ReadBlock gives the result from either place.
 */
#include "run/stkOutputCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "params/stkOutputTypes.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "engine/stkPropagation.h"
#include "tiles/stkTileGrid.h"

namespace {

// The larger of the cell and a contribution, in the cell type: as a merge by maximum of a tile
// whose cells start at 0 would give (a contribution below 0, or NaN, leaves the cell as it is).
inline void MaxInto(float& cell, double contribution) {
    // Rounded before the comparison, so both sides have the precision of the cell. The 0.0 must
    // stay the first argument: std::max returns it when the other is NaN.
    const float value = RoundToFloat32(std::max(0.0, contribution));
    cell = cell > value ? cell : value;
}

template <typename T>
inline void MaxInto(T& cell, double contribution) {
    // Compared as double, then cut to the cell type: for an integer cell holding 3, a contribution
    // of 3.7 passes the test but stores 3 again.
    const double value = std::max(0.0, contribution);
    if (value > cell) cell = static_cast<T>(value);
}

const size_t kBlockCells = static_cast<size_t>(stkOutputCanvas::kBlockSize) * stkOutputCanvas::kBlockSize;

}  // namespace

size_t stkOutputCanvas::CellBytes(int cellType) {
    switch (cellType) {
        case RasterByte: return 1;
        case RasterUInt32:
        case RasterInt32:
        case RasterFloat32: return 4;
        default: return 8;
    }
}

// The type must be one FindOutputType knows, as its result is used unchecked. Block counts are
// rounded up, so a raster one column wider than a block gets two across. No cells are allocated
// here.
stkOutputCanvas::stkOutputCanvas(int type, int rows, int cols, size_t memoryBound, SaveBlock save, LoadBlock load)
    : m_type(type),
      m_cellType(FindOutputType(type)->cellType),
      m_cellBytes(CellBytes(m_cellType)),
      m_rows(rows),
      m_cols(cols),
      m_blocksX((cols + kBlockSize - 1) / kBlockSize),
      m_blocksY((rows + kBlockSize - 1) / kBlockSize),
      m_memoryBound(memoryBound),
      m_blocksHeld(0),
      m_save(std::move(save)),
      m_load(std::move(load)),
      m_blocks(static_cast<size_t>(m_blocksX) * m_blocksY),
      m_lastUse(m_blocks.size(), 0),
      m_inSpill(m_blocks.size(), false),
      m_use(0) {}

bool stkOutputCanvas::Add(const stkPropagation& propagation) {
    // Raised before any Fetch, so that blocks touched from here on carry a mark no earlier block
    // has.
    ++m_use;
    switch (m_cellType) {
        case RasterFloat32: return AddAs<float>(propagation);
        case RasterFloat64: return AddAs<double>(propagation);
        case RasterByte: return AddAs<uint8_t>(propagation);
        case RasterUInt32: return AddAs<uint32_t>(propagation);
        default: return false;
    }
}

// The merge is chosen once, outside the loop over the cells, and passed to AddTyped as the update
// to apply.
template <typename T>
bool stkOutputCanvas::AddAs(const stkPropagation& propagation) {
    const stkOutputTypeInfo& output = *FindOutputType(m_type);
    const stkOutputValue value = output.value;
    if (output.merge == stkOutputMerge::Sum) {
        return AddTyped<T>(propagation, [value](T& cell, const stkStoredCell& s) {
            cell = static_cast<T>(cell + StoredValue(value, s));
        });
    }
    return AddTyped<T>(propagation, [value](T& cell, const stkStoredCell& s) { MaxInto(cell, StoredValue(value, s)); });
}

// A false return can come midway, with earlier cells already merged. Adding the same propagation
// again would then count those cells twice in a sum.
template <typename T, typename Update>
bool stkOutputCanvas::AddTyped(const stkPropagation& propagation, Update update) {
    // Starts as an index no block has, so the first cell inside the raster fetches its block.
    // Neighbouring cells mostly share a block, which spares a Fetch for each.
    size_t lastIndex = m_blocks.size();
    T* block = nullptr;
    for (int t = 0; t < propagation.GetTilesNb(); ++t) {
        const stkPropagationTile& tile = propagation.GetTile(t);
        // Stored positions are relative to their tile, whose corner can lie outside the raster;
        // cells that fall outside are skipped below.
        const long firstRow = static_cast<long>(kTileStep) * tile.tileY;
        const long firstCol = static_cast<long>(kTileStep) * tile.tileX;
        for (size_t k = 0; k < tile.cells.size(); ++k) {
            const long row = firstRow + UnpackRow(tile.positions[k]);
            const long col = firstCol + UnpackCol(tile.positions[k]);
            if (row < 0 || col < 0 || row >= m_rows || col >= m_cols) continue;
            // Blocks are numbered row by row: with 3 blocks across, block row 1 and block column 2
            // give 5.
            const size_t index = static_cast<size_t>(row / kBlockSize) * m_blocksX + static_cast<size_t>(col / kBlockSize);
            if (index != lastIndex) {
                block = reinterpret_cast<T*>(Fetch(index));
                if (!block) return false;
                lastIndex = index;
            }
            update(block[(row % kBlockSize) * kBlockSize + col % kBlockSize], tile.cells[k]);
        }
    }
    return true;
}

unsigned char* stkOutputCanvas::Fetch(size_t index) {
    // Marked before room is made, and for blocks already in memory too. Without this, a later
    // Fetch of the same propagation could spill a block whose pointer AddTyped is still using.
    m_lastUse[index] = m_use;
    if (m_blocks[index]) return m_blocks[index].get();
    // Room first: the block that is made is the current propagation's and is never the one spilled.
    while ((m_blocksHeld + 1) * kBlockCells * m_cellBytes > m_memoryBound) {
        // The bound gives way when only blocks of the current propagation are left. With room for
        // 3 blocks and a propagation that touches 5, all 5 are held; the next propagation to need
        // a new block spills 3 older ones first, if it has not touched them.
        bool none = false;
        if (!SpillOldest(none)) return nullptr;
        if (none) break;
    }
    // The trailing () sets the cells to 0, the start that both the sum and the maximum count on.
    std::unique_ptr<unsigned char[]> block(new unsigned char[kBlockCells * m_cellBytes]());
    // Loaded before it is put in place, so a failure leaves the canvas without a half-read block.
    if (m_inSpill[index] && !m_load(index, block.get())) return nullptr;
    m_blocks[index] = std::move(block);
    ++m_blocksHeld;
    return m_blocks[index].get();
}

bool stkOutputCanvas::SpillOldest(bool& none) {
    // The size serves as "none found yet". Among blocks of equal age the lowest index goes first.
    size_t oldest = m_blocks.size();
    for (size_t index = 0; index < m_blocks.size(); ++index) {
        if (!m_blocks[index] || m_lastUse[index] == m_use) continue;
        if (oldest == m_blocks.size() || m_lastUse[index] < m_lastUse[oldest]) oldest = index;
    }
    none = oldest == m_blocks.size();
    if (none) return true;
    // Memory is released only after the save succeeded; on failure the block stays held with its
    // cells.
    if (!m_save(oldest, m_blocks[oldest].get())) return false;
    m_inSpill[oldest] = true;
    m_blocks[oldest].reset();
    --m_blocksHeld;
    return true;
}

// True with null cells means that nothing was ever added in the block, so it is all zeros.
// Otherwise cells points into the canvas or into the caller's buffer, and holds only until that
// memory changes.
bool stkOutputCanvas::ReadBlock(int bx, int by, std::vector<unsigned char>& buffer, const void*& cells) const {
    const size_t index = static_cast<size_t>(by) * m_blocksX + bx;
    cells = m_blocks[index].get();
    // Memory is asked first: a block loaded back keeps its m_inSpill mark, and its copy in the
    // spill may be out of date.
    if (cells || !m_inSpill[index]) return true;
    buffer.resize(kBlockCells * m_cellBytes);
    if (!m_load(index, buffer.data())) return false;
    cells = buffer.data();
    return true;
}
