#ifndef STK_RUN_PROGRESS_H
#define STK_RUN_PROGRESS_H

#include <cstdint>

#include <wx/string.h>

#include "base/stkProgressSink.h"

// What a run tells about its progress, its steps (stkProgressSink) included. The console of a
// batch run, the main window and the tests implement it; every operation does nothing by default.
// Called on the run thread, one call at a time, while the run works (PropagationsFinished alone
// comes from the workers): an implementation returns quickly and reaches a window only through
// queued events.
class stkRunProgress : public stkProgressSink {
  public:
    virtual ~stkRunProgress() = default;

    // True when the run should count its propagations before its loop, to tell
    // PropagationsCounted: one more pass over the sources of the run's tiles.
    virtual bool CountsPropagations() const { return false; }
    // The run will make total propagations, one per source cell of the tiles it visits; the run loop
    // starts next. Only when CountsPropagations.
    virtual void PropagationsCounted(uint64_t total) {}
    // The run has stopped working (completed, cancelled or failed): what it logs next are its
    // closing lines. May come twice.
    virtual void RunEnded() {}
    // count more propagations are finished. Worker threads, several at once: an implementation
    // only adds up, without a lock that a worker could wait for.
    virtual void PropagationsFinished(uint64_t count) {}

    // The run covers only the tiles first to last (0-based indices) of the tilesNb of the DEM:
    // it is one chunk of a job split into several runs.
    virtual void ChunkStarted(int first, int last, int tilesNb) {}
    // The run loop starts a tile of the tilesNb tiles of the DEM: the number-th (0-based) in the
    // order it visits them (row of tiles by row of tiles), counted from the first tile index of the
    // run's chunk. The number grows by one with each tile; it is the tile's index on a single row
    // of tiles only.
    virtual void TileStarted(int number, int tilesNb) {}
    // The started tile lies beyond the sources raster: it holds no source.
    virtual void TileEmpty() {}
    // The sources of the started tile could not be read; the failure is logged next.
    virtual void TileFailed() {}
    // The started tile holds areasNb source areas (0 included); their propagations follow.
    virtual void TileSourcesFound(int areasNb) {}
    // The run is complete: its temporary rasters are being copied to their final files.
    virtual void FinalExportStarted() {}
};

#endif
