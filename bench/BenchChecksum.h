#ifndef STK_BENCH_CHECKSUM_H
#define STK_BENCH_CHECKSUM_H

// Fingerprints of output rasters, so that runs with different thread counts can be compared
// without keeping their files side by side.

#include <cstdint>
#include <string>

namespace stkbench {

struct RasterChecksum {
    bool read = false;
    uint64_t positiveCells = 0;  // cells above 0
    double maximum = 0.0;        // of the cells that hold a number
    double sum = 0.0;            // added row by row, left to right
    uint64_t hash = 0;           // FNV-1a over the bits of every cell value, read as doubles
};

// Reads band 1 of the raster strip by strip. read stays false (and the GDAL error is printed)
// when the file cannot be read.
RasterChecksum ComputeChecksum(const std::string& path);

// The text form written by a run process and read back by the driver, and its reading.
std::string FormatChecksum(const RasterChecksum& checksum);
bool ParseChecksum(const std::string& text, RasterChecksum& checksum);

}  // namespace stkbench

#endif
