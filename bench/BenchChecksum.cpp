/*
 * Reduces band 1 of a raster to a count, a maximum, a sum and a 64-bit hash, and turns that record
 * into a line of text and back. ComputeChecksum sets read after the last strip has arrived, so
 * callers test it before they use the numbers. FormatChecksum and ParseChecksum share one field
 * order, with the hash in hexadecimal, and have to change together.
 */
#include "BenchChecksum.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <cpl_error.h>
#include <gdal_priv.h>

namespace stkbench {

RasterChecksum ComputeChecksum(const std::string& path) {
    RasterChecksum checksum;
    CPLErrorReset();
    GDALDataset* dataset = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!dataset) {
        std::fprintf(stderr, "Could not open %s: %s\n", path.c_str(), CPLGetLastErrorMsg());
        return checksum;
    }
    const int cols = dataset->GetRasterXSize();
    const int rows = dataset->GetRasterYSize();
    GDALRasterBand* band = dataset->GetRasterBand(1);
    const int stripRows = 256;
    // Sized for a full strip, the last one may be shorter: 2044 rows give seven strips of 256 and
    // one of 252.
    std::vector<double> strip(static_cast<size_t>(cols) * stripRows);
    uint64_t hash = 0xCBF29CE484222325ull;
    bool anyNumber = false;
    bool ok = true;
    for (int row = 0; row < rows && ok; row += stripRows) {
        const int height = std::min(stripRows, rows - row);
        // Both loops test ok, so a failed read ends them before stale buffer contents reach the
        // hash.
        ok = band->RasterIO(GF_Read, 0, row, cols, height, strip.data(), cols, height, GDT_Float64, 0, 0) == CE_None;
        const size_t count = static_cast<size_t>(cols) * height;
        for (size_t k = 0; ok && k < count; ++k) {
            const double value = strip[k];
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            for (int b = 0; b < 8; ++b) {
                // Shifting takes the lowest byte first whatever the byte order of the machine.
                hash ^= (bits >> (8 * b)) & 0xFFu;
                hash *= 0x100000001B3ull;
            }
            // NaN cells count in the hash but would turn the sum into NaN.
            if (std::isnan(value)) continue;
            if (value > 0.0) ++checksum.positiveCells;
            // The first number replaces the initial 0, so a raster of negative values gets a
            // negative maximum.
            checksum.maximum = anyNumber ? std::max(checksum.maximum, value) : value;
            anyNumber = true;
            checksum.sum += value;
        }
    }
    GDALClose(dataset);
    if (!ok) {
        std::fprintf(stderr, "Could not read %s: %s\n", path.c_str(), CPLGetLastErrorMsg());
        return RasterChecksum();
    }
    checksum.hash = hash;
    checksum.read = true;
    return checksum;
}

std::string FormatChecksum(const RasterChecksum& checksum) {
    char text[160];
    // %.17g keeps every bit of the doubles.
    std::snprintf(text, sizeof text, "%" PRIu64 " %.17g %.17g %016" PRIx64, checksum.positiveCells, checksum.maximum,
                  checksum.sum, checksum.hash);
    return text;
}

bool ParseChecksum(const std::string& text, RasterChecksum& checksum) {
    uint64_t cells = 0;
    uint64_t hash = 0;
    double maximum = 0.0;
    double sum = 0.0;
    // The caller's record stays untouched unless all four fields were read.
    if (std::sscanf(text.c_str(), "%" SCNu64 " %lf %lf %" SCNx64, &cells, &maximum, &sum, &hash) != 4) return false;
    checksum.positiveCells = cells;
    checksum.maximum = maximum;
    checksum.sum = sum;
    checksum.hash = hash;
    checksum.read = true;
    return true;
}

}  // namespace stkbench
