#ifndef STK_OUTPUT_CANVAS_H
#define STK_OUTPUT_CANVAS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/stkRasterOutputOptions.h"

class stkPropagation;

// The cells of one raster output over the whole DEM, held in memory while the propagations are
// added: square blocks of kBlockSize cells from the DEM's top-left cell (the blocks of the result
// files), each made when a propagation first reaches it, in the output's own cell type. Every DEM
// cell has one value, which each propagation updates by the output's rule in the order the
// propagations are added: the result does not depend on how they are grouped.
//
// Beyond its memory bound the least recently reached block is written to a spill (a file of the
// output's own, see stkBlockSpill) and read back from it when it is reached again. The final file
// takes each block from the canvas when it holds it, from the spill otherwise.
//
// One thread at a time: the run's aggregation, then the final export.
class stkOutputCanvas {
  public:
    static constexpr int kBlockSize = kResultBlockSize;
    // Writes, or reads back, the cells of block index (by * GetBlocksNbX() + bx): a whole block of
    // kBlockSize squared cells in the output's cell type, as GetBlock gives them. False on failure
    // (logged).
    typedef std::function<bool(size_t index, const unsigned char* cells)> SaveBlock;
    typedef std::function<bool(size_t index, unsigned char* cells)> LoadBlock;

    // type: an OutputType from 0 to 5, whose cell type the blocks hold; the DEM's rows and columns.
    stkOutputCanvas(int type, int rows, int cols, size_t memoryBound, SaveBlock save, LoadBlock load);

    stkOutputCanvas(const stkOutputCanvas&) = delete;
    stkOutputCanvas& operator=(const stkOutputCanvas&) = delete;

    // Adds the stored cells of a finished propagation. False when a block could not be spilled or
    // read back: the output is then incomplete.
    bool Add(const stkPropagation& propagation);

    int GetBlocksNbX() const { return m_blocksX; }
    int GetBlocksNbY() const { return m_blocksY; }
    // The cells of block (bx, by), in the output's cell type, row-major in rows of kBlockSize cells
    // (at the DEM's right and bottom edges only the cells on the DEM are used); null for a block
    // not held: in the spill, or that nothing reached (all zeros).
    const void* GetBlock(int bx, int by) const { return m_blocks[static_cast<size_t>(by) * m_blocksX + bx].get(); }
    // The spill holds the cells of block (bx, by): those of a block that GetBlock does not give.
    bool IsInSpill(int bx, int by) const { return m_inSpill[static_cast<size_t>(by) * m_blocksX + bx]; }
    // The cells of block (bx, by) as GetBlock gives them, the block held or else read back from the
    // spill into buffer; null for a block that nothing reached. False when a block in the spill
    // could not be read back (logged). Leaves the blocks held as they are.
    bool ReadBlock(int bx, int by, std::vector<unsigned char>& buffer, const void*& cells) const;
    int GetType() const { return m_type; }
    int GetCellType() const { return m_cellType; }
    // The bytes of a cell of a RasterDataType.
    static size_t CellBytes(int cellType);
    size_t GetCellBytes() const { return m_cellBytes; }
    int GetRowsNb() const { return m_rows; }
    int GetColsNb() const { return m_cols; }

  private:
    // Adds a propagation to blocks of cells of type T, by the output's value and merge rule.
    template <typename T>
    bool AddAs(const stkPropagation& propagation);
    template <typename T, typename Update>
    bool AddTyped(const stkPropagation& propagation, Update update);
    // The block of that index, made (zeros, or read back from the spill) when absent; null when it
    // could not be read back or a block could not be spilled to make room.
    unsigned char* Fetch(size_t index);
    // Writes the least recently reached block that the current propagation has not reached to the
    // spill and frees it; none tells that there was no such block. False when the write failed.
    bool SpillOldest(bool& none);

    int m_type;
    int m_cellType;
    size_t m_cellBytes;
    int m_rows;
    int m_cols;
    int m_blocksX;
    int m_blocksY;
    size_t m_memoryBound;
    size_t m_blocksHeld;
    SaveBlock m_save;
    LoadBlock m_load;
    // Owned blocks of kBlockSize squared cells each, null where none is held.
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    std::vector<uint64_t> m_lastUse;     // the propagation that last reached each block
    std::vector<bool> m_inSpill;         // the spill holds the block's values
    uint64_t m_use;                      // the current propagation's number
};

#endif
