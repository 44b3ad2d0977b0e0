#ifndef STK_RUN_PROGRESS_H
#define STK_RUN_PROGRESS_H

// What a run tells about its progress. The console of a batch run, the main window and the tests
// implement it; every operation does nothing by default.
// Called on the run thread, one call at a time, while the run works: an implementation returns
// quickly and reaches a window only through queued events.
class stkRunProgress {
  public:
    virtual ~stkRunProgress() = default;

    // The run covers only the tiles first to last (0-based indices) of the tilesNb of the DEM:
    // it is one chunk of a job split into several runs.
    virtual void ChunkStarted(int first, int last, int tilesNb) {}
    // The run loop starts tile index (0-based) of the tilesNb tiles of the DEM.
    virtual void TileStarted(int index, int tilesNb) {}
    // The started tile lies beyond the sources raster: it holds no source.
    virtual void TileEmpty() {}
    // The sources of the started tile could not be read; the failure is logged next.
    virtual void TileFailed() {}
    // The started tile holds areasNb source areas (0 included); their propagations follow.
    virtual void TileSourcesFound(int areasNb) {}
    // The run is complete: its temporary rasters are being copied to their final files.
    virtual void FinalExportStarted() {}
    // A long file operation (a final copy, a regridding) has done this share of its work, from 0
    // to 1; it reaches 1 when the operation ends.
    virtual void FileProgress(double done) {}
};

#endif
