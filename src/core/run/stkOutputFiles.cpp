#include "run/stkOutputFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <limits>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkCellFlow.h"
#include "data/stkDataInterfaceRasterGdal.h"
#include "data/stkDataInterfaceVectorOgr.h"
#include "data/stkDatasetRaster.h"
#include "base/stkHelpers.h"
#include "base/stkMemoryBudget.h"
#include "run/stkRunProgress.h"
#include "data/stkGdalErrors.h"
#include "data/stkRegionPolygons.h"
#include "engine/stkPropagation.h"
#include "run/stkBlockSpill.h"
#include "run/stkOutputCanvas.h"
#include "data/stkResultRaster.h"
#include "data/stkResultVector.h"
#include "tiles/stkTileGrid.h"
#include "tiles/stkTilesManager.h"

namespace {

// The cells that one propagation reached, on the smallest grid of DEM rows and columns that holds
// them: its id where it reached (its "id" in the polygon file), 0 elsewhere.
struct ExtentGrid {
    long firstRow = 0;
    long firstCol = 0;
    int rows = 0;
    int cols = 0;
    std::vector<int32_t> cells;
};

// Calls visit(DEM row, DEM column) for each cell that the propagation reached.
template <typename Visit>
void ForEachReachedCell(const stkPropagation& propagation, Visit visit) {
    for (int t = 0; t < propagation.GetTilesNb(); ++t) {
        const stkPropagationTile& tile = propagation.GetTile(t);
        for (size_t c = 0; c < tile.cells.size(); ++c) {
            if (!(tile.cells[c].proportion > 0)) continue;
            visit(static_cast<long>(kTileStep) * tile.tileY + UnpackRow(tile.positions[c]),
                  static_cast<long>(kTileStep) * tile.tileX + UnpackCol(tile.positions[c]));
        }
    }
}

// False when the propagation reached nothing.
bool MakeExtentGrid(const stkPropagation& propagation, ExtentGrid& grid) {
    long minRow = std::numeric_limits<long>::max(), maxRow = -1;
    long minCol = std::numeric_limits<long>::max(), maxCol = -1;
    ForEachReachedCell(propagation, [&](long row, long col) {
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minCol = std::min(minCol, col);
        maxCol = std::max(maxCol, col);
    });
    if (maxRow < 0) return false;
    grid.firstRow = minRow;
    grid.firstCol = minCol;
    grid.rows = static_cast<int>(maxRow - minRow + 1);
    grid.cols = static_cast<int>(maxCol - minCol + 1);
    grid.cells.assign(static_cast<size_t>(grid.rows) * grid.cols, 0);
    const int32_t id = static_cast<int32_t>(propagation.GetId());
    ForEachReachedCell(propagation, [&grid, id](long row, long col) {
        grid.cells[static_cast<size_t>(row - grid.firstRow) * grid.cols + (col - grid.firstCol)] = id;
    });
    return true;
}

// The spill of a raster output beside its temporary raster: "<basePath>_<output>-tmp.spill".
wxString SpillPath(const wxString& basePath, int type) {
    return TemporaryOutputPath(basePath, *FindOutputType(type)).BeforeLast('.') + ".spill";
}

}  // namespace

stkOutputFiles::stkOutputFiles(const stkTilesManager& tiles) : m_tiles(tiles) {}

stkOutputFiles::~stkOutputFiles() {
    DeleteResults();
}

std::unique_ptr<stkOutputCanvas> stkOutputFiles::MakeCanvas(int type, size_t memoryBound) {
    const stkDatasetDem* dem = m_tiles.GetDemDataset();
    const int rows = dem->GetNbRows();
    const int cols = dem->GetNbCols();
    const int cellType = FindOutputType(type)->cellType;
    const size_t blockSize = stkOutputCanvas::kBlockSize;
    const size_t blocks = ((rows + blockSize - 1) / blockSize) * ((cols + blockSize - 1) / blockSize);
    // Owned by the canvas through its two functions: the spill's file goes with the canvas.
    auto spill = std::make_shared<stkBlockSpill>(SpillPath(m_basePath, type), blocks, blockSize * blockSize,
                                                 stkOutputCanvas::CellBytes(cellType));
    auto save = [spill](size_t index, const unsigned char* cells) { return spill->Save(index, cells); };
    auto load = [spill](size_t index, unsigned char* cells) { return spill->Load(index, cells); };
    return std::unique_ptr<stkOutputCanvas>(new stkOutputCanvas(type, rows, cols, memoryBound, save, load));
}

bool stkOutputFiles::AddToOutputs(const std::vector<stkPropagation*>& propagations) {
    bool ok = true;
    for (std::unique_ptr<stkOutputCanvas>& canvas : m_canvases) {
        if (!canvas) continue;
        for (const stkPropagation* propagation : propagations) {
            if (!canvas->Add(*propagation)) {
                ok = false;
                break;
            }
        }
    }
    return ok;
}

bool stkOutputFiles::CreateTemporaryOutputs(const wxString& basePath, const OutputParameters& outputs,
                                            const stkRasterOutputOptions& options,
                                            const std::vector<std::pair<wxString, wxString>>& metadata) {
    DeleteResults();
    m_options = options;
    m_basePath = basePath;
    m_results.assign(kOutputTypesNb, nullptr);

    for (int type : GetRasterOutputTypes()) {
        if (!outputs.IsSelected(type)) continue;
        const stkOutputTypeInfo& output = *FindOutputType(type);
        stkResultRaster* result = new stkResultRaster(TemporaryOutputPath(basePath, output), output.cellType);
        if (!result->Create(m_tiles.GetDemDataset()->GetGrid(), m_options) ||
            !result->Describe({output.bandDescription, output.unit, metadata})) {
            delete result;
            return false;
        }
        m_results[type] = result;
    }
    // The canvases share a quarter of the memory budget in proportion to their cells' sizes.
    size_t cellBytes = 0;
    for (int type : GetRasterOutputTypes()) {
        if (m_results[type]) cellBytes += stkOutputCanvas::CellBytes(FindOutputType(type)->cellType);
    }
    m_canvases.clear();
    m_canvases.resize(kOutputTypesNb);
    for (int type : GetRasterOutputTypes()) {
        if (!m_results[type]) continue;
        const size_t share = GetMemoryBudget() / 4 / cellBytes * stkOutputCanvas::CellBytes(FindOutputType(type)->cellType);
        m_canvases[type] = MakeCanvas(type, share);
    }

    if (outputs.IsSelected(ExtentPolygons)) {
        const stkOutputTypeInfo& output = *FindOutputType(ExtentPolygons);
        // Written under a temporary name like the rasters: a file that a run which did not complete
        // left under the final name would pass for a result.
        stkResultVector* result = new stkResultVector(TemporaryOutputPath(basePath, output), VectorPolygon);
        if (!result->Create(m_tiles.GetDemDataset()->GetGrid()) || !result->GetDataInterface()->CreateFieldInt("id")) {
            delete result;
            return false;
        }
        m_results[ExtentPolygons] = result;
    }
    return true;
}

void stkOutputFiles::DeleteResults() {
    m_canvases.clear();
    for (stkResult* result : m_results) delete result;
    m_results.clear();
}

bool stkOutputFiles::ExportIndividualPolygons(const std::vector<stkPropagation*>& propagations) {
    if (propagations.empty() || m_results.size() <= ExtentPolygons || !m_results[ExtentPolygons]) return true;
    stkResultVector* polygons = static_cast<stkResultVector*>(m_results[ExtentPolygons]);

    OGRLayer* layer = polygons->GetDataInterface()->GetLayer();
    if (!layer || !layer->TestCapability(OLCSequentialWrite)) {
        wxLogError(_("The polygon file %s cannot be written."), polygons->GetFileName().GetFullPath());
        return false;
    }
    const stkDatasetDem* dem = m_tiles.GetDemDataset();
    const double x0 = dem->GetOriginX();
    const double y0 = dem->GetOriginY();
    const double cellSize = dem->GetCellSize();
    stkGdalErrorContext context(wxString::Format(_("writing %s"), polygons->GetFileName().GetFullPath()));

    for (const stkPropagation* propagation : propagations) {
        ExtentGrid grid;
        if (!MakeExtentGrid(*propagation, grid)) continue;  // reached nothing
        const double transform[6] = {x0 + grid.firstCol * cellSize, cellSize, 0.0, y0 - grid.firstRow * cellSize, 0.0,
                                     -cellSize};
        if (!PolygonizeRegions(grid.cells, grid.rows, grid.cols, transform, layer)) return false;
    }
    return true;
}

namespace {

// The step of the final export that writes an output, told to the progress (may be null): the
// final file and the output's label without its remark in brackets.
void TellWriting(stkRunProgress* progress, const wxString& basePath, const stkOutputTypeInfo& output) {
    if (!progress) return;
    const wxString label = wxGetTranslation(output.label).BeforeFirst('(').Trim();
    progress->StepStarted(
        wxString::Format(_("Writing %s (%s)"), wxFileName(FinalOutputPath(basePath, output)).GetFullName(), label));
}

}  // namespace

stkOutputFiles::FinalExport stkOutputFiles::ExportFinalResults(const wxString& basePath,
                                                               const OutputParameters& outputs,
                                                               stkRunProgress* progress,
                                                               const std::function<bool()>& isCancelled,
                                                               const std::function<bool()>& mayFinish) {
    if (progress) progress->FinalExportStarted();
    auto cancelled = [&isCancelled]() { return isCancelled && isCancelled(); };
    // Every final file is made under a temporary name first; the renames come once all are made.
    Renames renames;
    FinalExport result = WriteFinalRasters(basePath, outputs, progress, cancelled, renames);
    if (result == Written) result = ClosePolygonFile(basePath, outputs, progress, renames);
    if (result == Written && cancelled()) result = Cancelled;
    if (result == Written && mayFinish && !mayFinish()) result = Failed;
    // From here on the run is complete: the renames take no time, and are not cancelled.
    if (result == Written && !RenameFinals(renames)) result = Failed;
    if (result != Written) {
        DropCopies(renames);
        return result;
    }
    return Written;
}

// The final file of one raster output and what its thread tells the run thread.
struct stkOutputFiles::FinalFile : public stkProgressSink {
    FinalFile(int outputType, stkResultRaster* result, const wxString& path, int cellType)
        : type(outputType), temporary(result), file(path, cellType) {}

    // The writer's progress, read by the run thread.
    void FileProgress(double done) override { share.store(done); }

    const int type;
    stkResultRaster* const temporary;  // borrowed: the output's result
    stkResultRaster file;              // the final file under its temporary name
    std::atomic<double> share{0.0};
    std::mutex lock;                   // guards ended and written
    std::condition_variable changed;   // ended was set
    bool ended = false;
    bool written = false;
};

stkOutputFiles::FinalExport stkOutputFiles::WriteFinalRasters(const wxString& basePath,
                                                              const OutputParameters& outputs,
                                                              stkRunProgress* progress,
                                                              const std::function<bool()>& cancelled,
                                                              Renames& renames) {
    std::vector<std::unique_ptr<FinalFile>> files;
    for (int type : GetRasterOutputTypes()) {
        if (!outputs.IsSelected(type) || m_results.size() <= static_cast<size_t>(type) || !m_results[type]) continue;
        const stkOutputTypeInfo& output = *FindOutputType(type);
        files.push_back(std::make_unique<FinalFile>(type, static_cast<stkResultRaster*>(m_results[type]),
                                                    FinalCopyOutputPath(basePath, output), output.cellType));
    }
    if (files.empty()) return Written;
    if (cancelled()) return Cancelled;
    // The outputs are independent, and the compression of one file keeps few cores busy: all are
    // written at once.
    std::vector<std::thread> writers;
    for (std::unique_ptr<FinalFile>& file : files) {
        FinalFile* final = file.get();
        try {
            writers.emplace_back([this, final]() { WriteFinalFile(*final); });
        } catch (const std::system_error&) {
            // No thread to spare: this one is written here, before the next ones start.
            WriteFinalFile(*final);
        }
    }
    bool written = true;
    for (std::unique_ptr<FinalFile>& file : files) {
        const stkOutputTypeInfo& output = *FindOutputType(file->type);
        TellWriting(progress, basePath, output);
        if (!AwaitFinalFile(*file, progress)) {
            written = false;
            continue;
        }
        renames.emplace_back(FinalCopyOutputPath(basePath, output), FinalOutputPath(basePath, output));
    }
    for (std::thread& writer : writers) writer.join();
    return written ? Written : Failed;
}

void stkOutputFiles::WriteFinalFile(FinalFile& final) {
    bool written = false;
    try {
        written = WriteFromCanvas(final);
    } catch (const std::exception& error) {
        // On a thread of its own, an escaping exception would end the program.
        wxLogError(_("The raster %s could not be written: %s"), final.file.GetFileName().GetFullPath(),
                   error.what());
    }
    // The temporary raster gave the file its description and holds no cell: nothing reads it
    // again, whatever comes of the export. (The spill went with the canvas, on this thread too:
    // deleting the gigabytes of a regional run goes on beside the other outputs' files.)
    final.temporary->Close();
    if (written) DeleteTemporary(*final.temporary);
    {
        std::lock_guard<std::mutex> guard(final.lock);
        final.written = written;
        final.ended = true;
    }
    final.changed.notify_all();
}

bool stkOutputFiles::WriteFromCanvas(FinalFile& final) {
    bool written = false;
    if (!m_canvases[final.type]) {
        wxLogError(_("The raster %s could not be written."), final.file.GetFileName().GetFullPath());
    } else {
        // The blocks held in memory go straight into the final file, those that spilled are read
        // back from the spill; the temporary raster only gives the file's description.
        const stkOutputCanvas& cells = *m_canvases[final.type];
        std::vector<unsigned char> buffer;
        auto blocks = [&cells, &buffer](int bx, int by) {
            stkDataInterfaceRaster::FinalBlock block;
            block.lost = !cells.ReadBlock(bx, by, buffer, block.cells);
            return block;
        };
        stkRasterOutputOptions options = m_options;
        options.progress = &final;
        written = final.file.WriteFinalRaster(final.temporary, blocks, options);
        m_canvases[final.type].reset();
    }
    return written;
}

bool stkOutputFiles::AwaitFinalFile(FinalFile& final, stkRunProgress* progress) {
    double told = -1.0;
    std::unique_lock<std::mutex> guard(final.lock);
    for (;;) {
        const bool ended = final.ended;
        // Read after ended: once that is set, the last share is seen.
        const double share = final.share.load();
        if (progress && share != told) {
            guard.unlock();
            progress->FileProgress(share);
            told = share;
            guard.lock();
        }
        if (ended) return final.written;
        final.changed.wait_for(guard, std::chrono::milliseconds(100), [&final]() { return final.ended; });
    }
}

stkOutputFiles::FinalExport stkOutputFiles::ClosePolygonFile(const wxString& basePath, const OutputParameters& outputs,
                                                             stkRunProgress* progress, Renames& renames) {
    if (!outputs.IsSelected(ExtentPolygons) || m_results.size() <= ExtentPolygons || !m_results[ExtentPolygons]) {
        return Written;
    }
    stkResultVector* polygons = static_cast<stkResultVector*>(m_results[ExtentPolygons]);
    const stkOutputTypeInfo& output = *FindOutputType(ExtentPolygons);
    // The file's last features reach the disk when it is closed.
    const wxString path = polygons->GetFileName().GetFullPath();
    TellWriting(progress, basePath, output);
    stkGdalErrorContext context(wxString::Format(_("writing %s"), path));
    CPLErrorReset();
    polygons->Close();
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
        wxLogError(_("The polygon file %s could not be written."), path);
        return Failed;
    }
    const wxString from = TemporaryOutputPath(basePath, output).BeforeLast('.');
    const wxString to = FinalOutputPath(basePath, output).BeforeLast('.');
    // The main file last: until it has its name, no Shapefile of the final name can be opened.
    for (size_t k = kShapefileExtensionsNb; k-- > 0;) {
        const wxString extension = GetShapefileExtensions()[k];
        if (wxFileName::FileExists(from + extension)) renames.emplace_back(from + extension, to + extension);
    }
    return Written;
}

bool stkOutputFiles::RenameFinals(const Renames& renames) {
    for (size_t done = 0; done < renames.size(); ++done) {
        const wxString& from = renames[done].first;
        const wxString& to = renames[done].second;
        const bool taken = PathExists(to);
        if (!taken && wxRename(from, to) == 0) continue;
        if (taken) {
            wxLogError(_("The file %s already exists."), to);
        } else {
            wxLogError(_("The file %s could not be renamed to %s."), from, to);
        }
        // The final names given so far go back to their temporary files.
        for (size_t back = 0; back < done; ++back) wxRename(renames[back].second, renames[back].first);
        return false;
    }
    return true;
}

void stkOutputFiles::DropCopies(const Renames& renames) {
    for (const auto& rename : renames) {
        if (wxFileName::FileExists(rename.first)) wxRemoveFile(rename.first);
    }
}

void stkOutputFiles::DeleteTemporary(const stkResultRaster& temporary) {
    const wxString temporaryPath = temporary.GetFileName().GetFullPath();
    if (!wxRemoveFile(temporaryPath)) {
        wxLogWarning(_("The temporary file %s could not be deleted."), temporaryPath);
    }
}

std::vector<wxString> stkOutputFiles::TemporaryFilePaths() const {
    std::vector<wxString> paths;
    if (m_basePath.empty()) return paths;
    for (int type : GetRasterOutputTypes()) {
        const stkOutputTypeInfo& output = *FindOutputType(type);
        paths.push_back(TemporaryOutputPath(m_basePath, output));
        paths.push_back(FinalCopyOutputPath(m_basePath, output));
        paths.push_back(SpillPath(m_basePath, type));
    }
    const wxString polygons = TemporaryOutputPath(m_basePath, *FindOutputType(ExtentPolygons)).BeforeLast('.');
    for (size_t k = 0; k < kShapefileExtensionsNb; ++k) paths.push_back(polygons + GetShapefileExtensions()[k]);
    return paths;
}

void stkOutputFiles::DiscardTemporaryFiles() {
    // Closed first: a file still open would be written again when its result goes.
    DeleteResults();
    for (const wxString& path : TemporaryFilePaths()) {
        if (wxFileName::FileExists(path) && !wxRemoveFile(path)) {
            wxLogWarning(_("The temporary file %s could not be deleted."), path);
        }
    }
}
