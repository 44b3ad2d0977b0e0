#ifndef STK_RASTER_OUTPUT_OPTIONS_H
#define STK_RASTER_OUTPUT_OPTIONS_H

class stkProgressSink;

// The result files, their temporary files and the outputs held in memory are all in square blocks
// of this many cells a side: a block goes from one to the other whole.
constexpr int kResultBlockSize = 256;

// How a run writes its raster files: the temporary and final result rasters and the regridded
// copies of its inputs. The run reads them from the preferences once, when it starts.
struct stkRasterOutputOptions {
    // Band 1 of every created file (temporary results, regridded inputs) declares 0 as nodata;
    // a final copy takes it from its temporary file.
    bool zeroIsNodata = false;
    bool sparse = true;    // final copies leave out the blocks that hold only zeros
    bool compress = true;  // final copies are compressed (ZSTD)
    // Told how far a final copy or a regridding has come; borrowed, may be null.
    stkProgressSink* progress = nullptr;
};

#endif
