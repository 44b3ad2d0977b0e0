#ifndef STK_BLOCK_SPILL_H
#define STK_BLOCK_SPILL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/file.h>
#include <wx/string.h>

// The blocks of an output that went beyond its memory bound, in a file of their own. A block is
// kept with its runs of zero cells left out: the outputs are zero over most of the DEM, so a spill
// takes a small part of the blocks' bytes (a regional run's six outputs: about 10 GB as raw
// blocks). The cells come back bit for bit, whatever their type.
//
// The file is made at the first block saved and deleted with the spill.
// One thread at a time.
class stkBlockSpill {
  public:
    // path: the file to make (it must not exist); blocksNb blocks of cellsNb cells of cellBytes
    // bytes (1, 4 or 8) each.
    stkBlockSpill(const wxString& path, size_t blocksNb, size_t cellsNb, size_t cellBytes);
    // Closes and deletes the file.
    ~stkBlockSpill();

    stkBlockSpill(const stkBlockSpill&) = delete;
    stkBlockSpill& operator=(const stkBlockSpill&) = delete;

    // Writes the cells of block index, replacing what the spill held of it. False on failure
    // (logged): the spill then holds nothing of that block.
    bool Save(size_t index, const unsigned char* cells);
    // Fills cells with those of block index as last saved. False when it was never saved or could
    // not be read back (logged).
    bool Load(size_t index, unsigned char* cells);
    bool Holds(size_t index) const { return m_slots[index].bytes > 0; }
    const wxString& GetPath() const { return m_path; }

    // The runs of a block of cellsNb cells of cellBytes bytes: each run is the count of zero cells
    // (all bits 0), the count of other cells, then those cells. Exposed for the tests.
    static void Encode(const unsigned char* cells, size_t cellsNb, size_t cellBytes, std::vector<unsigned char>& runs);
    // False when the runs do not make exactly cellsNb cells.
    static bool Decode(const unsigned char* runs, size_t bytes, size_t cellsNb, size_t cellBytes, unsigned char* cells);

  private:
    // Where a block's runs are in the file; a block written again takes its place when it fits.
    struct Slot {
        uint64_t offset = 0;
        uint32_t bytes = 0;     // 0: not held
        uint32_t capacity = 0;
    };

    wxString m_path;
    size_t m_cellsNb;
    size_t m_cellBytes;
    wxFile m_file;
    bool m_made;
    uint64_t m_end;  // the end of the file's data
    std::vector<Slot> m_slots;
    std::vector<unsigned char> m_runs;  // the runs of the block being written or read
};

#endif
