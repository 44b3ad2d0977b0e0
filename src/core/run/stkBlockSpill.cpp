/*
 * Keeps blocks of cells in a temporary file, each packed as runs that leave zeros out. Save packs
 * a block into m_runs and writes it at the block's slot; Load reads the slot into the same buffer
 * and unpacks it. That shared buffer and the single file position are why calls must not overlap.
 * Slots exist only in memory, so the file means nothing without the object that wrote it.
 */
#include "run/stkBlockSpill.h"

#include <cstring>
#include <limits>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace {

// Zeros within the cells of a run cost less kept as cells than as a run of their own (two counts of
// four bytes) below this many.
const size_t kZerosThatEndARun = 4;

// Tests the bits, not the number: a floating-point -0.0 has its sign bit set, so it is kept as a
// cell and comes back unchanged. Copying through memcpy puts no alignment demand on the cells.
template <typename W>
inline bool IsZero(const unsigned char* cells, size_t k) {
    W word;
    std::memcpy(&word, cells + k * sizeof(W), sizeof(W));
    return word == 0;
}

// Counts are stored in 32 bits, so a block must have fewer than 2^32 cells. The machine's own byte
// order will do, as ReadCount copies them back the same way.
inline void AppendCount(std::vector<unsigned char>& runs, size_t count) {
    const uint32_t value = static_cast<uint32_t>(count);
    const size_t at = runs.size();
    runs.resize(at + sizeof(value));
    std::memcpy(runs.data() + at, &value, sizeof(value));
}

// The cells 0 0 5 0 0 7 0 0 0 0 9 give two runs: 2 zeros and the 4 cells 5 0 0 7, then 4 zeros and
// the cell 9. A block of zeros alone gives one run with no cells, so a block with cells never
// packs to nothing; Save and Load rely on this to let 0 bytes mean "not held".
template <typename W>
void EncodeAs(const unsigned char* cells, size_t cellsNb, std::vector<unsigned char>& runs) {
    runs.clear();
    size_t k = 0;
    while (k < cellsNb) {
        size_t first = k;  // the first cell that is not zero
        while (first < cellsNb && IsZero<W>(cells, first)) ++first;
        size_t end = first;  // the end of the run's cells: before zeros enough, or the block's end
        while (end < cellsNb) {
            if (!IsZero<W>(cells, end)) {
                ++end;
                continue;
            }
            // Looks ahead no further than needed to decide. Zeros that reach the block's end close
            // the run however few they are: 5 0 0 gives the cell 5, then a run of 2 zeros and no
            // cells.
            size_t zeros = end;
            while (zeros < cellsNb && zeros - end < kZerosThatEndARun && IsZero<W>(cells, zeros)) ++zeros;
            if (zeros == cellsNb || zeros - end == kZerosThatEndARun) break;
            end = zeros;
        }
        AppendCount(runs, first - k);
        AppendCount(runs, end - first);
        const size_t at = runs.size();
        runs.resize(at + (end - first) * sizeof(W));
        std::memcpy(runs.data() + at, cells + first * sizeof(W), (end - first) * sizeof(W));
        k = end;
    }
}

// Expects at to be no greater than bytes, which Decode maintains; otherwise the subtraction would
// wrap around.
inline bool ReadCount(const unsigned char* runs, size_t bytes, size_t& at, size_t& count) {
    uint32_t value = 0;
    if (bytes - at < sizeof(value)) return false;
    std::memcpy(&value, runs + at, sizeof(value));
    at += sizeof(value);
    count = value;
    return true;
}

}  // namespace

void stkBlockSpill::Encode(const unsigned char* cells, size_t cellsNb, size_t cellBytes,
                           std::vector<unsigned char>& runs) {
    // Only the width matters, not the cell type: a float and a 32-bit integer are packed alike.
    // Any width other than 1 or 4 is taken as 8.
    switch (cellBytes) {
        case 1: EncodeAs<uint8_t>(cells, cellsNb, runs); break;
        case 4: EncodeAs<uint32_t>(cells, cellsNb, runs); break;
        default: EncodeAs<uint64_t>(cells, cellsNb, runs); break;
    }
}

bool stkBlockSpill::Decode(const unsigned char* runs, size_t bytes, size_t cellsNb, size_t cellBytes,
                           unsigned char* cells) {
    size_t at = 0, k = 0;
    while (k < cellsNb) {
        size_t zeros = 0, others = 0;
        if (!ReadCount(runs, bytes, at, zeros) || !ReadCount(runs, bytes, at, others)) return false;
        // Checked before any cell of the run is written. Subtracting and dividing, in this order,
        // keeps large counts from wrapping around as a sum or product could.
        if (zeros > cellsNb - k || others > cellsNb - k - zeros || (bytes - at) / cellBytes < others) return false;
        std::memset(cells + k * cellBytes, 0, zeros * cellBytes);
        k += zeros;
        std::memcpy(cells + k * cellBytes, runs + at, others * cellBytes);
        k += others;
        at += others * cellBytes;
    }
    // Bytes left over are a failure too. On false, cells may already be partly filled.
    return at == bytes;
}

stkBlockSpill::stkBlockSpill(const wxString& path, size_t blocksNb, size_t cellsNb, size_t cellBytes)
    : m_path(path), m_cellsNb(cellsNb), m_cellBytes(cellBytes), m_made(false), m_end(0), m_slots(blocksNb) {}

// The file is closed first because some platforms refuse to delete an open one. When none was
// made, nothing is deleted, so a file that already stood at the path stays.
stkBlockSpill::~stkBlockSpill() {
    if (!m_made) return;
    m_file.Close();
    if (wxFileName::FileExists(m_path) && !wxRemoveFile(m_path)) {
        wxLogWarning(_("The temporary file %s could not be deleted."), m_path);
    }
}

bool stkBlockSpill::Save(size_t index, const unsigned char* cells) {
    Slot& slot = m_slots[index];
    // Cleared before anything can fail and set again only after the whole write, so a block half
    // written does not count as held.
    slot.bytes = 0;
    if (!m_made) {
        // Made here, not before: most runs never spill. Opened again to be read as well.
        bool made = m_file.Create(m_path);
        // Recorded before the file is opened again, so the destructor deletes it even if that
        // fails.
        m_made = made;
        m_file.Close();
        if (!made || !m_file.Open(m_path, wxFile::read_write)) {
            wxLogError(_("The temporary file %s could not be created."), m_path);
            return false;
        }
    }
    Encode(cells, m_cellsNb, m_cellBytes, m_runs);
    // A block that packs to 100 bytes, then 80, stays in place with its capacity of 100. If it
    // then needs 120, it moves to the end of the file and its old 100 bytes are not used again.
    if (m_runs.size() > slot.capacity) {
        slot.offset = m_end;
        slot.capacity = static_cast<uint32_t>(m_runs.size());
        m_end += m_runs.size();
    }
    if (m_file.Seek(static_cast<wxFileOffset>(slot.offset)) == wxInvalidOffset ||
        m_file.Write(m_runs.data(), m_runs.size()) != m_runs.size()) {
        wxLogError(_("The cells of block %zu could not be written to %s."), index, m_path);
        return false;
    }
    slot.bytes = static_cast<uint32_t>(m_runs.size());
    return true;
}

bool stkBlockSpill::Load(size_t index, unsigned char* cells) {
    const Slot& slot = m_slots[index];
    m_runs.resize(slot.bytes);
    // A block not held stops at the first test, before the file is touched.
    if (slot.bytes == 0 || m_file.Seek(static_cast<wxFileOffset>(slot.offset)) == wxInvalidOffset ||
        m_file.Read(m_runs.data(), m_runs.size()) != static_cast<ssize_t>(m_runs.size()) ||
        !Decode(m_runs.data(), m_runs.size(), m_cellsNb, m_cellBytes, cells)) {
        wxLogError(_("The cells of block %zu could not be read back from %s."), index, m_path);
        return false;
    }
    return true;
}
