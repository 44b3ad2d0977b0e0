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
    const float value = RoundToFloat32(std::max(0.0, contribution));
    cell = cell > value ? cell : value;
}

template <typename T>
inline void MaxInto(T& cell, double contribution) {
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
    ++m_use;
    switch (m_cellType) {
        case RasterFloat32: return AddAs<float>(propagation);
        case RasterFloat64: return AddAs<double>(propagation);
        case RasterByte: return AddAs<uint8_t>(propagation);
        case RasterUInt32: return AddAs<uint32_t>(propagation);
        default: return false;
    }
}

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

template <typename T, typename Update>
bool stkOutputCanvas::AddTyped(const stkPropagation& propagation, Update update) {
    size_t lastIndex = m_blocks.size();
    T* block = nullptr;
    for (int t = 0; t < propagation.GetTilesNb(); ++t) {
        const stkPropagationTile& tile = propagation.GetTile(t);
        const long firstRow = static_cast<long>(kTileStep) * tile.tileY;
        const long firstCol = static_cast<long>(kTileStep) * tile.tileX;
        for (size_t k = 0; k < tile.cells.size(); ++k) {
            const long row = firstRow + UnpackRow(tile.positions[k]);
            const long col = firstCol + UnpackCol(tile.positions[k]);
            if (row < 0 || col < 0 || row >= m_rows || col >= m_cols) continue;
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
    m_lastUse[index] = m_use;
    if (m_blocks[index]) return m_blocks[index].get();
    // Room first: the block that is made is the current propagation's and is never the one spilled.
    while ((m_blocksHeld + 1) * kBlockCells * m_cellBytes > m_memoryBound) {
        bool none = false;
        if (!SpillOldest(none)) return nullptr;
        if (none) break;
    }
    std::unique_ptr<unsigned char[]> block(new unsigned char[kBlockCells * m_cellBytes]());
    if (m_inSpill[index] && !LoadFromSpill(index, block.get())) return nullptr;
    m_blocks[index] = std::move(block);
    ++m_blocksHeld;
    return m_blocks[index].get();
}

bool stkOutputCanvas::SpillOldest(bool& none) {
    size_t oldest = m_blocks.size();
    for (size_t index = 0; index < m_blocks.size(); ++index) {
        if (!m_blocks[index] || m_lastUse[index] == m_use) continue;
        if (oldest == m_blocks.size() || m_lastUse[index] < m_lastUse[oldest]) oldest = index;
    }
    none = oldest == m_blocks.size();
    if (none) return true;
    if (!SaveToSpill(oldest)) return false;
    m_blocks[oldest].reset();
    --m_blocksHeld;
    return true;
}

void stkOutputCanvas::BlockWindow(size_t index, int& row, int& col, int& rows, int& cols) const {
    row = static_cast<int>(index / m_blocksX) * kBlockSize;
    col = static_cast<int>(index % m_blocksX) * kBlockSize;
    rows = std::min(kBlockSize, m_rows - row);
    cols = std::min(kBlockSize, m_cols - col);
}

namespace {

template <typename T>
void BlockToMatrix(const unsigned char* block, RasterMatrix& cells) {
    const T* values = reinterpret_cast<const T*>(block);
    for (int r = 0; r < cells.rows(); ++r) {
        for (int c = 0; c < cells.cols(); ++c) cells(r, c) = static_cast<double>(values[r * stkOutputCanvas::kBlockSize + c]);
    }
}

template <typename T>
void MatrixToBlock(const RasterMatrix& cells, unsigned char* block) {
    T* values = reinterpret_cast<T*>(block);
    for (int r = 0; r < cells.rows(); ++r) {
        for (int c = 0; c < cells.cols(); ++c) values[r * stkOutputCanvas::kBlockSize + c] = static_cast<T>(cells(r, c));
    }
}

}  // namespace

bool stkOutputCanvas::SaveToSpill(size_t index) {
    int row = 0, col = 0, rows = 0, cols = 0;
    BlockWindow(index, row, col, rows, cols);
    RasterMatrix cells(rows, cols);
    // The values are those of the file's cell type: they go there and come back unchanged.
    switch (m_cellBytes) {
        case 1: BlockToMatrix<uint8_t>(m_blocks[index].get(), cells); break;
        case 4:
            if (m_cellType == RasterFloat32) {
                BlockToMatrix<float>(m_blocks[index].get(), cells);
            } else {
                BlockToMatrix<uint32_t>(m_blocks[index].get(), cells);
            }
            break;
        default: BlockToMatrix<double>(m_blocks[index].get(), cells); break;
    }
    if (!m_save(row, col, cells)) return false;
    m_inSpill[index] = true;
    return true;
}

bool stkOutputCanvas::LoadFromSpill(size_t index, unsigned char* block) {
    int row = 0, col = 0, rows = 0, cols = 0;
    BlockWindow(index, row, col, rows, cols);
    RasterMatrix cells;
    if (!m_load(row, col, rows, cols, cells) || cells.rows() != rows || cells.cols() != cols) return false;
    switch (m_cellBytes) {
        case 1: MatrixToBlock<uint8_t>(cells, block); break;
        case 4:
            if (m_cellType == RasterFloat32) {
                MatrixToBlock<float>(cells, block);
            } else {
                MatrixToBlock<uint32_t>(cells, block);
            }
            break;
        default: MatrixToBlock<double>(cells, block); break;
    }
    return true;
}
