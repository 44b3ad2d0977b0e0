#ifndef STK_CONSOLE_PROGRESS_H
#define STK_CONSOLE_PROGRESS_H

#include "base/stkRunProgress.h"

// The progress of a batch run on the standard output: one line per tile ("Processing tile
// 3/16... 2 source areas"), each flushed as soon as it is known, the start of the final export,
// and GDAL's terminal progress bar for long file operations.
class stkConsoleProgress : public stkRunProgress {
  public:
    void ChunkStarted(int first, int last, int tilesNb) override;
    void TileStarted(int index, int tilesNb) override;
    void TileEmpty() override;
    void TileFailed() override;
    void TileSourcesFound(int areasNb) override;
    void FinalExportStarted() override;
    void FileProgress(double done) override;
};

#endif
