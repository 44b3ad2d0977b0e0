#ifndef STK_PROGRESS_SINK_H
#define STK_PROGRESS_SINK_H

#include <wx/string.h>

// What a long step of work tells about its progress: the part of a run's progress (run/stkRunProgress.h)
// that the data layer reports while it regrids an input or copies a raster. Every operation does
// nothing by default. Called on the thread that does the work, one call at a time; an
// implementation returns quickly.
class stkProgressSink {
  public:
    virtual ~stkProgressSink() = default;

    // A step that may take a while starts, described for its user ("Counting the source cells",
    // "Regridding <file> onto the grid of the DEM", "Writing <file> (<output>)"); the share it has
    // done may follow (FileProgress). The step lasts until the next one, or until the
    // propagations start.
    virtual void StepStarted(const wxString& description) {}
    // A long file operation (a final copy, a regridding: the step started last) has done this share
    // of its work, from 0 to 1; it reaches 1 when the operation ends.
    virtual void FileProgress(double done) {}
};

#endif
