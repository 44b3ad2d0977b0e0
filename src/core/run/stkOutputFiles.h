#ifndef STK_OUTPUT_FILES_H
#define STK_OUTPUT_FILES_H

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "params/stkOutputTypes.h"
#include "base/stkTypes.h"
#include "data/stkRasterOutputOptions.h"

class stkOutputCanvas;
class stkPropagation;
class stkResult;
class stkResultRaster;
class stkRunProgress;
class stkTilesManager;

// The output files of one run, on the DEM's grid: the temporary result rasters and the polygon
// file, the outputs held in memory that spill into files of their own beside those rasters, and
// the final files at the end of the run.
// One result per selected output type; the files are named from the run's base path and the
// output type table.
class stkOutputFiles {
  public:
    // The tiles manager gives the DEM and the tile grid; it is borrowed and must outlive this object.
    explicit stkOutputFiles(const stkTilesManager& tiles);
    // Deletes the results (closing the files still open).
    ~stkOutputFiles();

    stkOutputFiles(const stkOutputFiles&) = delete;
    stkOutputFiles& operator=(const stkOutputFiles&) = delete;

    // Creates the temporary result rasters "<basePath>_<output>-tmp.tif" of the selected outputs
    // and the polygon file "<basePath>_all_extents.shp" with its integer field "id". The options
    // hold for every file of the run, the final copies included. Each raster says what it holds
    // (its output type's band description and unit) and carries the metadata items, which its
    // final copy keeps. Run thread.
    bool CreateTemporaryOutputs(const wxString& basePath, const OutputParameters& outputs,
                                const stkRasterOutputOptions& options = stkRasterOutputOptions(),
                                const std::vector<std::pair<wxString, wxString>>& metadata = {});
    // Adds the finished propagations, in order, to the outputs held in memory (one canvas per raster
    // output, made by CreateTemporaryOutputs within a quarter of the memory budget, beyond which
    // they spill to "<basePath>_<output>-tmp.spill"). False when a spill could not be written or
    // read.
    // One thread at a time.
    bool AddToOutputs(const std::vector<stkPropagation*>& propagations);
    // Appends the extent polygons of each propagation to the polygon file: one feature per
    // connected region that the propagation reached, with the propagation's id in "id".
    bool ExportIndividualPolygons(const std::vector<stkPropagation*>& propagations);
    enum FinalExport {
        Written,    // every final file is in place and the temporary rasters are gone
        Cancelled,  // a cancel came before the first final file took its name: none did
        Failed,     // a write, a copy or a rename failed (logged): no final file took its name
    };
    // Tells the progress (may be null) that the final export starts, writes each raster output to
    // "<basePath>_<output>-final-tmp.tif" (block by block from its canvas, the blocks that spilled
    // read back from its spill; the description from its temporary raster) and closes the polygon
    // file; then, unless isCancelled (may be null) says so by then, and unless mayFinish (may be
    // null) says no (it logs why: Failed), renames every final file and the polygon file's parts to
    // their final names (the main ".shp" last). A final file is therefore complete or absent: a run
    // killed meanwhile leaves temporary names only, or some final names without the line of its log
    // that says the run completed. The raster outputs are written at once, each on a thread of its
    // own (a cancel lets them end first); a canvas is freed with its spill, and its temporary raster
    // deleted, as soon as its final file is written. On Cancelled and Failed the final files made
    // are deleted; the other temporary files stay for DiscardTemporaryFiles. Once per run. Run
    // thread, no worker running.
    FinalExport ExportFinalResults(const wxString& basePath, const OutputParameters& outputs,
                                   stkRunProgress* progress = nullptr,
                                   const std::function<bool()>& isCancelled = nullptr,
                                   const std::function<bool()>& mayFinish = nullptr);
    // Closes and deletes every temporary file of the run: the temporary rasters, their spills,
    // their final copies and the polygon file. For a run that was cancelled or failed. Run thread,
    // no worker running.
    void DiscardTemporaryFiles();
    // The result of an OutputType, or null when that output is not selected.
    stkResult* GetResult(int type) const {
        return type >= 0 && static_cast<size_t>(type) < m_results.size() ? m_results[type] : nullptr;
    }

  private:
    // The files to rename once every final file is made: each temporary name with its final name.
    using Renames = std::vector<std::pair<wxString, wxString>>;

    // One raster output's final file, written on a thread of its own (defined with the functions).
    struct FinalFile;

    // The steps of ExportFinalResults. Writes the final file of each selected raster output, each
    // on its own thread, while the calling thread tells their progress one after the other; notes
    // the renames of those written (Cancelled when cancelled says so before they start; Failed when
    // one failed, once all have ended). Closes the polygon file and notes the renames of its parts
    // (the main file last). Gives every final name, or none (false, logged: those given go back).
    // Deletes the final files made under their temporary names (an export that did not complete).
    FinalExport WriteFinalRasters(const wxString& basePath, const OutputParameters& outputs, stkRunProgress* progress,
                                  const std::function<bool()>& cancelled, Renames& renames);
    FinalExport ClosePolygonFile(const wxString& basePath, const OutputParameters& outputs, stkRunProgress* progress,
                                 Renames& renames);
    // Writes the final file of an output from its canvas and the blocks it spilled, frees the
    // canvas and its spill and closes the temporary raster, then tells that it has ended. On the
    // output's own thread: it alone uses the output's canvas, temporary raster and final file.
    // Any failure, an exception included, is logged and tells that the file was not written.
    void WriteFinalFile(FinalFile& file);
    // The writing part of WriteFinalFile: false when the file could not be written (logged).
    bool WriteFromCanvas(FinalFile& file);
    // Waits until the final file has ended, telling the progress (may be null) how far it has come;
    // true when it was written. Run thread.
    static bool AwaitFinalFile(FinalFile& file, stkRunProgress* progress);
    static bool RenameFinals(const Renames& renames);
    static void DropCopies(const Renames& renames);
    // Deletes the file of a temporary raster, closed.
    static void DeleteTemporary(const stkResultRaster& temporary);
    void DeleteResults();
    // The temporary rasters, spills and final copies of every output type, and each part of the
    // polygon file, under the base path of the outputs created.
    std::vector<wxString> TemporaryFilePaths() const;

    // The canvas of a raster output, spilling to a file of its own beside its temporary raster.
    std::unique_ptr<stkOutputCanvas> MakeCanvas(int type, size_t memoryBound);

    const stkTilesManager& m_tiles;       // borrowed
    stkRasterOutputOptions m_options;
    wxString m_basePath;  // of the outputs created
    std::vector<stkResult*> m_results;    // owned, indexed by OutputType; null when not selected
    std::vector<std::unique_ptr<stkOutputCanvas>> m_canvases;  // indexed by OutputType; null when not selected
};

#endif
