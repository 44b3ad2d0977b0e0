#include "run/stkPropagationsManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "engine/stkCellFlow.h"
#include "data/stkDatasetRaster.h"
#include "models/stkFactory.h"
#include "engine/stkListCells.h"
#include "base/stkHelpers.h"
#include "base/stkLog.h"
#include "base/stkMemoryBudget.h"
#include "run/stkRunProgress.h"
#include "params/stkModelNames.h"
#include "base/stkNumberFormat.h"
#include "run/stkRunFolder.h"
#include "engine/stkPropagation.h"
#include "run/stkPauseGate.h"
#include "engine/stkSpreading.h"
#include "run/stkThreadPropagation.h"
#include "run/stkThreadsManager.h"
#include "tiles/stkBandSources.h"
#include "tiles/stkTileDem.h"
#include "tiles/stkTileSources.h"

stkPropagationsManager::stkPropagationsManager(stkThreadsManager* threadsManager, const stkParameters& parameters,
                                               stkDatasetDem* dem, stkDatasetSources* sources,
                                               stkDatasetReachAngles* reachAngles)
    : m_tilesManager(dem, sources, reachAngles),
      m_outputFiles(m_tilesManager),
      m_threadsManager(threadsManager),
      m_progress(nullptr),
      m_pauseGate(nullptr),
      m_parameters(parameters),
      m_outputsCreated(false),
      m_cancel(false),
      m_cancelled(false),
      m_exportFailed(false),
      m_exported(false),
      m_workerFailed(false),
      m_spreading(nullptr),
      m_sourceCellsNb(0),
      m_propagationsNb(0),
      m_cellStepsNb(0),
      m_finishedCellsNb(0),
      m_finishedCellsBound(GetMemoryBudget() / 6 / kStoredCellBytes),
      m_aggregating(false),
      m_aggregationStopped(false),
      m_aggregationDiscard(false),
      m_nextFinishedId(1),
      m_tileLoadFailed(false),
      m_readAheadStop(false) {}

stkPropagationsManager::~stkPropagationsManager() {
    // No worker may outlive the manager whose propagations and tiles it uses.
    if (m_threadsManager && m_threadsManager->GetRunningNb() > 0) m_threadsManager->CancelRunning();
    StopAggregation(true);
    delete m_spreading;
    DeleteFinished();
}

void stkPropagationsManager::DeleteFinished() {
    DeleteBatch(m_finished);
    for (auto& waiting : m_waitingBatches) DeleteBatch(waiting.second);
    m_waitingBatches.clear();
    m_finishedCellsNb = 0;
}

void stkPropagationsManager::DeleteBatch(std::vector<stkPropagation*>& batch) {
    for (stkPropagation* propagation : batch) delete propagation;
    batch.clear();
}

wxString stkPropagationsManager::GetBasePath(const stkParameters& parameters) {
    return parameters.GetOutputBasePath();
}

bool stkPropagationsManager::GetChunkRange(int tilesNb, int chunksNb, int chunk, int& first, int& last) {
    if (chunksNb <= 1) {
        first = 0;
        last = tilesNb - 1;
        return true;
    }
    if (chunksNb > tilesNb) {
        wxLogError(_("Too many chunks (%d) relatively to the number of tiles (%d)"), chunksNb, tilesNb);
        return false;
    }
    // Exact integer arithmetic: the chunks cover every tile once, also on grids of millions of tiles.
    const int64_t n = tilesNb;
    first = static_cast<int>((static_cast<int64_t>(chunk) - 1) * n / chunksNb);
    last = static_cast<int>(n * chunk / chunksNb - 1);
    return true;
}

int stkPropagationsManager::GetBatchSize(int areasNb) {
    if (areasNb <= 100) return 10;
    if (areasNb <= 500) return 20;
    if (areasNb <= 1000) return 100;
    return 200;
}

int stkPropagationsManager::GetBatchSize(int areasNb, int areasLeft, int workersNb) {
    const int share = (areasLeft + std::max(workersNb, 1) - 1) / std::max(workersNb, 1);
    return std::max(1, std::min(GetBatchSize(areasNb), share));
}

size_t stkPropagationsManager::GetFinishedNb() {
    std::lock_guard<std::mutex> guard(m_finishedLock);
    size_t count = m_finished.size();
    for (const auto& waiting : m_waitingBatches) count += waiting.second.size();
    return count;
}

bool stkPropagationsManager::Init() {
    // A folder that does not say how its results were made is no use: the run stops here.
    const wxString parameterFile =
        m_parameters.GetRunOutputDir() + stkRunFolder::GetParameterFileName(m_parameters.chunksNb, m_parameters.chunk);
    // Named absolutely, the files of the study are found again from wherever it is repeated.
    stkParameters saved = m_parameters;
    saved.MakePathsAbsolute();
    if (!saved.SaveToFile(parameterFile)) return false;

    wxLogMessage(_("Simulation starting."));

    bool ok = true;
    stkSpreading* spreading = stkFactory::MakeSpreadingAlgorithm(m_parameters, ok);
    if (!ok) {
        wxLogError(_("Failed at initiating the spreading algorithm."));
        delete spreading;
        return false;
    }
    delete m_spreading;
    m_spreading = spreading;
    return true;
}

std::vector<std::pair<wxString, wxString>> stkPropagationsManager::GetOutputMetadata(const stkParameters& parameters) {
    std::vector<std::pair<wxString, wxString>> metadata;
    metadata.emplace_back("TIFFTAG_SOFTWARE", "Stavik " + GetVersion());
    metadata.emplace_back("TIFFTAG_DATETIME", wxDateTime::Now().Format("%Y:%m:%d %H:%M:%S"));
    // The parameter file's entries, under its keys: the file that repeats the run can be written
    // back from them.
    stkParameters absolute = parameters;
    absolute.MakePathsAbsolute();
    std::vector<std::pair<wxString, wxString>> entries;
    if (absolute.GetFileEntries(entries)) {
        for (const auto& entry : entries) metadata.emplace_back(entry.first.Mid(1), entry.second);
    }
    if (parameters.chunksNb > 1) {
        metadata.emplace_back("Chunks/number", wxString::Format("%d", parameters.chunksNb));
        metadata.emplace_back("Chunks/chunk", wxString::Format("%d", parameters.chunk));
    }
    return metadata;
}

bool stkPropagationsManager::CreateOutputFiles(const wxString& basePath, const stkRasterOutputOptions& options) {
    bool ok = m_outputFiles.CreateTemporaryOutputs(basePath, m_parameters.outputParameters, options,
                                                   GetOutputMetadata(m_parameters));
    if (ok && !m_outputsCreated) {
        m_outputsCreated = true;
        std::lock_guard<std::mutex> guard(m_finishedLock);
        m_aggregating = true;
        m_aggregationStopped = false;
        m_aggregationDiscard = false;
        m_aggregator = std::thread(&stkPropagationsManager::AggregateLoop, this);
    }
    return ok;
}

void stkPropagationsManager::Cancel() {
    m_cancel.store(true);
    if (m_threadsManager) m_threadsManager->Cancel();
}

stkRunProgress& stkPropagationsManager::Progress() {
    static stkRunProgress silent;
    return m_progress ? *m_progress : silent;
}

void stkPropagationsManager::WaitWhilePaused() {
    if (m_pauseGate) m_pauseGate->WaitWhilePaused();
}

bool stkPropagationsManager::LaunchBatch(std::vector<stkPropagation*>& batch) {
    stkThreadPropagation* worker = new stkThreadPropagation(this, batch);
    batch.clear();
    return m_threadsManager->AddThread(worker, m_pauseGate);
}

bool stkPropagationsManager::TriggerSources() {
    m_cancelled = false;
    m_phaseTimes = stkRunPhaseTimes();
    m_runStart = std::chrono::steady_clock::now();
    // A cancel raised after an earlier run's last wait was never acted on: it must not cancel this
    // run. A cancel of this run is kept in the manager's own flag.
    m_threadsManager->ClearCancel();
    std::vector<stkPropagation*> batch;
    try {
        return RunTiles(batch);
    } catch (...) {
        // No worker may go on with this run's propagations once the run has given up.
        DeleteBatch(batch);
        m_threadsManager->CancelRunning();
        throw;
    }
}

bool stkPropagationsManager::RunTiles(std::vector<stkPropagation*>& batch) {
    const int tilesNbX = m_tilesManager.GetTilesNbX();
    const int tilesNbY = m_tilesManager.GetTilesNbY();
    const int tilesNb = tilesNbX * tilesNbY;

    int first = 0;
    int last = -1;
    if (!GetChunkRange(tilesNb, m_parameters.chunksNb, m_parameters.chunk, first, last)) return false;
    if (m_parameters.chunksNb > 1) Progress().ChunkStarted(first, last, tilesNb);
    int lastBandWithSources = LastBandOverSources(first, last);
    if (m_progress && m_progress->CountsPropagations()) {
        uint64_t total = 0;
        const RunState state = CountPropagations(first, last, total, lastBandWithSources);
        if (state != RunState::Going) return StopRun(state, batch);
        m_progress->PropagationsCounted(total);
    }

    // Row of tiles by row of tiles, each from its west tile to its east one: the propagations are
    // made in the order of their source cells on the DEM, rows from the top, each from the left,
    // as on one tile as large as the DEM, and the outputs add them up in that order. A map then
    // does not depend on where the tile grid falls. A chunk keeps to its own tiles (by index).
    // Each row is read on a thread of its own while the workers compute the row before it.
    int number = first;
    BandReadAhead ahead;
    struct ReadAheadEnd {
        stkPropagationsManager& manager;
        BandReadAhead& ahead;
        ~ReadAheadEnd() { manager.EndReadAhead(ahead); }
    } readAheadEnd{*this, ahead};
    ahead.tiles = GetBandTiles(0, first, last, number);
    StartReadAhead(ahead);
    for (int j = 0; j < tilesNbY; ++j) {
        JoinReadAhead(ahead);
        std::vector<BandTile> band;
        RunState state = RunState::Going;
        for (TileRead& read : ahead.tiles) {
            state = ReadTileSources(read, tilesNb, band);
            if (state != RunState::Going) break;
        }
        ReleaseReadAhead(ahead);
        // The DEM tiles that the band took over from the reader go with it.
        if (state != RunState::Going) ReleaseBand(band);
        if (state == RunState::Going && j + 1 < tilesNbY) {
            ahead.tiles = GetBandTiles(j + 1, first, last, number);
            StartReadAhead(ahead);
        }
        if (state == RunState::Going) state = MakeBandPropagations(band, j == lastBandWithSources, batch);
        if (state != RunState::Going) {
            EndReadAhead(ahead);
            return StopRun(state, batch);
        }
    }
    return FinishRun(batch);
}

std::vector<stkPropagationsManager::TileRead> stkPropagationsManager::GetBandTiles(int j, int first, int last,
                                                                                  int& number) const {
    std::vector<TileRead> tiles;
    for (int i = 0; i < m_tilesManager.GetTilesNbX(); ++i) {
        const int k = m_tilesManager.GetTileIndex(i, j);
        if (k < first || k > last) continue;
        TileRead read;
        read.i = i;
        read.j = j;
        read.number = number++;
        read.tile.i = i;
        read.tile.j = j;
        tiles.push_back(std::move(read));
    }
    return tiles;
}

void stkPropagationsManager::StartReadAhead(BandReadAhead& ahead) {
    if (ahead.tiles.empty()) return;
    ahead.reader = std::thread([this, &ahead]() {
        try {
            ReadBandAhead(ahead.tiles);
        } catch (...) {
            // What it could not read, the run loop reads itself and tells why it cannot.
        }
    });
}

void stkPropagationsManager::JoinReadAhead(BandReadAhead& ahead) {
    if (ahead.reader.joinable()) ahead.reader.join();
}

void stkPropagationsManager::ReleaseReadAhead(BandReadAhead& ahead) {
    for (TileRead& read : ahead.tiles) {
        if (read.tile.dem) m_tilesManager.ReleaseDemTile(read.i, read.j);
    }
    ahead.tiles.clear();
}

void stkPropagationsManager::ReleaseBand(std::vector<BandTile>& band) {
    for (BandTile& tile : band) {
        if (tile.dem) m_tilesManager.ReleaseDemTile(tile.i, tile.j);
        tile.dem = nullptr;
        tile.reachAngles = nullptr;
    }
}

void stkPropagationsManager::EndReadAhead(BandReadAhead& ahead) {
    m_readAheadStop.store(true);
    JoinReadAhead(ahead);
    ReleaseReadAhead(ahead);
    m_readAheadStop.store(false);
}

void stkPropagationsManager::ReadBandAhead(std::vector<TileRead>& tiles) {
    // What a read logs is told when the run loop takes the tile, on its own thread; a read that
    // failed is told by the run loop when it reads the tile again.
    stkHeldMessages held;
    // A failed read of the whole row leaves its tiles to be read one by one, which tell why.
    ReadBandSources(tiles);
    held.Take();
    // The DEM tiles of a row read ahead stay in memory beside those of the row being computed:
    // within a share of the memory budget.
    const size_t demBound = GetMemoryBudget() / 6;
    size_t demBytes = 0;
    for (TileRead& read : tiles) {
        // A paused run reads nothing more; a stopped one needs nothing more.
        if (m_readAheadStop.load() || m_cancel.load() || m_workerFailed.load()) return;
        if (m_pauseGate && m_pauseGate->IsPaused()) return;
        const TileRead::Status status = read.status == TileRead::Status::Read ? read.status : ReadTile(read);
        std::vector<stkHeldMessages::Message> messages = held.Take();
        if (status == TileRead::Status::NotRead) continue;
        read.messages = std::move(messages);
        if (status != TileRead::Status::Read || read.areasNb == 0) continue;
        const size_t bytes = static_cast<size_t>(m_tilesManager.GetTileNbCols(read.i)) *
                             static_cast<size_t>(m_tilesManager.GetTileNbRows(read.j)) * sizeof(double);
        if (demBytes + bytes > demBound) continue;
        const std::pair<double, double> origin = m_tilesManager.GetTileOrigin(read.i, read.j);
        if (m_tilesManager.GetDemTile(read.i, read.j, origin.first, origin.second,
                                      m_tilesManager.GetTileNbCols(read.i), m_tilesManager.GetTileNbRows(read.j),
                                      read.tile.dem, read.tile.reachAngles)) {
            demBytes += bytes;
            std::vector<stkHeldMessages::Message> messages = held.Take();
            read.messages.insert(read.messages.end(), messages.begin(), messages.end());
        } else {
            held.Take();
        }
    }
}

void stkPropagationsManager::ReadBandSources(std::vector<TileRead>& tiles) {
    stkDatasetSources* dataset = m_tilesManager.GetSourcesDataset();
    stkBandSources band(dataset, m_parameters.sourceCondition, m_parameters.sourceValue,
                        m_parameters.useSourceValue);
    // The tiles of the row, from the west, over the raster; those beyond it are left to the tile
    // by tile read, which tells them apart. The row's window starts at the first one's corner.
    std::vector<TileRead*> over;
    int width = 0;
    for (TileRead& read : tiles) {
        const std::pair<double, double> corner = m_tilesManager.GetTileOrigin(read.i, read.j);
        const int tileWidth = m_tilesManager.GetTileNbCols(read.i);
        if (!dataset->Overlaps(corner.first, corner.second, tileWidth, m_tilesManager.GetTileNbRows(read.j))) continue;
        const int colOffset = over.empty() ? 0 : kTileStep * (read.i - over.front()->i);
        band.AddTile(colOffset, tileWidth);
        over.push_back(&read);
        width = colOffset + tileWidth;
    }
    if (over.empty()) return;
    const std::pair<double, double> origin = m_tilesManager.GetTileOrigin(over.front()->i, over.front()->j);
    if (!band.Load(origin.first, origin.second, width, m_tilesManager.GetTileNbRows(over.front()->j))) return;
    for (size_t k = 0; k < over.size(); ++k) {
        TileRead& read = *over[k];
        stkBandSources::Tile& tile = band.GetTile(static_cast<int>(k));
        read.tile.cells.swap(tile.cells);
        read.tile.values.swap(tile.values);
        read.cellsNb = static_cast<int>(read.tile.cells.size());
        read.areasNb = read.cellsNb;
        read.status = TileRead::Status::Read;
    }
}

stkPropagationsManager::TileRead::Status stkPropagationsManager::ReadTile(TileRead& read) {
    const std::pair<double, double> origin = m_tilesManager.GetTileOrigin(read.i, read.j);
    const int width = m_tilesManager.GetTileNbCols(read.i);
    const int height = m_tilesManager.GetTileNbRows(read.j);
    stkTileSources sources(m_tilesManager.GetSourcesDataset(), m_parameters.sourceCondition,
                           m_parameters.sourceValue);
    if (!sources.LoadData(origin.first, origin.second, width, height)) {
        // A window beyond the sources raster holds no source. One over it that cannot be read
        // would lose its sources silently.
        if (m_tilesManager.GetSourcesDataset()->Overlaps(origin.first, origin.second, width, height)) {
            return TileRead::Status::NotRead;
        }
        read.status = TileRead::Status::BeyondSources;
        return read.status;
    }

    sources.ExtractSources();
    // Kept as a list of cells, without the tile's raster: a row of tiles holds many tiles. Every
    // source cell is an area of its own.
    BandTile& tile = read.tile;
    tile.cells.clear();
    tile.values.clear();
    for (const std::vector<PackedCellPosition>& area : sources.GetAreas()) {
        for (PackedCellPosition position : area) {
            tile.cells.push_back(position);
            if (m_parameters.useSourceValue) {
                tile.values.push_back(sources.GetValue(UnpackRow(position), UnpackCol(position)));
            }
        }
    }
    read.cellsNb = sources.GetCellsNb();
    read.areasNb = sources.GetAreasNb();
    read.status = TileRead::Status::Read;
    return read.status;
}

int stkPropagationsManager::LastBandOverSources(int first, int last) {
    const int tilesNbY = m_tilesManager.GetTilesNbY();
    if (tilesNbY == 0) return 0;
    int lastBand = first % tilesNbY;
    for (int k = first; k <= last; ++k) {
        const int i = k / tilesNbY;
        const int j = k % tilesNbY;
        if (j <= lastBand) continue;
        const std::pair<double, double> origin = m_tilesManager.GetTileOrigin(i, j);
        if (m_tilesManager.GetSourcesDataset()->Overlaps(origin.first, origin.second, m_tilesManager.GetTileNbCols(i),
                                                         m_tilesManager.GetTileNbRows(j))) {
            lastBand = j;
        }
    }
    return lastBand;
}

stkPropagationsManager::RunState stkPropagationsManager::CountPropagations(int first, int last, uint64_t& total,
                                                                          int& lastBandWithSources) {
    Progress().StepStarted(_("Counting the source cells"));
    const int tilesNbY = m_tilesManager.GetTilesNbY();
    bool found = false;
    for (int k = first; k <= last; ++k) {
        if (m_cancel.load()) return RunState::Cancelled;
        const int i = k / tilesNbY;
        const int j = k % tilesNbY;
        const std::pair<double, double> origin = m_tilesManager.GetTileOrigin(i, j);
        stkTileSources sources(m_tilesManager.GetSourcesDataset(), m_parameters.sourceCondition,
                               m_parameters.sourceValue);
        // A window that cannot be read counts nothing; the run loop says why when it comes to it.
        wxLogNull quiet;
        if (sources.LoadData(origin.first, origin.second, m_tilesManager.GetTileNbCols(i),
                             m_tilesManager.GetTileNbRows(j))) {
            const int count = sources.CountSources();
            total += static_cast<uint64_t>(count);
            if (count > 0 && (!found || j > lastBandWithSources)) lastBandWithSources = j;
            found = found || count > 0;
        }
        Progress().FileProgress((k - first + 1.0) / (last - first + 1.0));
    }
    return RunState::Going;
}

stkPropagationsManager::RunState stkPropagationsManager::ReadTileSources(TileRead& read, int tilesNb,
                                                                        std::vector<BandTile>& band) {
    // Held here, a paused run neither reads a tile nor moves its progress.
    WaitWhilePaused();
    const RunState state = CheckRun();
    if (state != RunState::Going) return state;
    Progress().TileStarted(read.number, tilesNb);

    // A tile that the reader ahead did not come to, or could not read, is read here.
    if (read.status == TileRead::Status::NotRead && ReadTile(read) == TileRead::Status::NotRead) {
        Progress().TileFailed();
        wxLogError(_("The sources of tile %d could not be read: the final files are not made."),
                   m_tilesManager.GetTileIndex(read.i, read.j) + 1);
        return RunState::Failed;
    }
    stkHeldMessages::Replay(read.messages);
    read.messages.clear();
    if (read.status == TileRead::Status::BeyondSources) {
        Progress().TileEmpty();
        return RunState::Going;
    }
    m_sourceCellsNb += static_cast<uint64_t>(read.cellsNb);
    Progress().TileSourcesFound(read.areasNb);
    if (read.areasNb == 0) return RunState::Going;
    // The band holds the reference to the DEM tile from now on.
    band.push_back(std::move(read.tile));
    read.tile.dem = nullptr;
    read.tile.reachAngles = nullptr;
    return RunState::Going;
}

stkPropagationsManager::RunState stkPropagationsManager::MakeBandPropagations(std::vector<BandTile>& band,
                                                                             bool lastBand,
                                                                             std::vector<stkPropagation*>& batch) {
    // The band's references to its DEM tiles are given back however the band ends; each
    // propagation holds one of its own.
    struct BandReferences {
        stkPropagationsManager& manager;
        std::vector<BandTile>& band;
        ~BandReferences() { manager.ReleaseBand(band); }
    } references{*this, band};

    // Batches are sized by the source areas of a tile, as for a run on one tile: the largest of
    // the band's tiles.
    int areasNb = 0;
    int tileAreasNb = 0;
    for (const BandTile& tile : band) {
        areasNb += static_cast<int>(tile.cells.size());
        tileAreasNb = std::max(tileAreasNb, static_cast<int>(tile.cells.size()));
    }
    // Shrinking batches only pay at the end of the run. Before a later band, full batches keep the
    // workers busy while the run thread reads its tiles; small ones would leave them idle.
    const int workersNb = lastBand ? m_threadsManager->GetMaxThreadsNb() : 1;
    int batchSize = 0;
    int made = 0;
    // The tiles of a band have the same rows: a row of one is that row of all.
    for (int row = kTileMargin; made < areasNb; ++row) {
        for (BandTile& tile : band) {
            for (; tile.next < tile.cells.size() && UnpackRow(tile.cells[tile.next]) == row; ++tile.next) {
                const RunState state = CheckRun();
                if (state != RunState::Going) return state;
                if (batch.empty()) batchSize = GetBatchSize(tileAreasNb, areasNb - made, workersNb);
                if (!MakePropagation(tile, batch)) return RunState::Failed;
                ++made;
                // The band's last area closes its batch: a batch never spans two bands.
                if (static_cast<int>(batch.size()) == batchSize || made == areasNb) {
                    if (!LaunchBatch(batch)) return RunState::Failed;
                }
            }
        }
    }
    return RunState::Going;
}

bool stkPropagationsManager::MakePropagation(BandTile& tile, std::vector<stkPropagation*>& batch) {
    if (!tile.dem) {
        const std::pair<double, double> origin = m_tilesManager.GetTileOrigin(tile.i, tile.j);
        if (!m_tilesManager.GetDemTile(tile.i, tile.j, origin.first, origin.second,
                                       m_tilesManager.GetTileNbCols(tile.i), m_tilesManager.GetTileNbRows(tile.j),
                                       tile.dem, tile.reachAngles)) {
            return false;
        }
    }
    std::unique_ptr<stkPropagation> propagation(new stkPropagation(this));
    propagation->SetId(++m_propagationsNb);
    m_tilesManager.AddDemTileReference(tile.i, tile.j);
    propagation->AddTile(tile.i, tile.j, tile.dem, tile.reachAngles);
    const PackedCellPosition cell = tile.cells[tile.next];
    AddSourceCell(propagation.get(), UnpackRow(cell), UnpackCol(cell),
                  tile.values.empty() ? 0.0 : tile.values[tile.next]);
    batch.push_back(propagation.get());
    propagation.release();
    return true;
}

stkPropagationsManager::RunState stkPropagationsManager::CheckRun() {
    if (m_cancel.load()) return RunState::Cancelled;
    if (m_workerFailed.load()) {
        wxLogError(_("A worker failed: the final files are not made."));
        return RunState::Failed;
    }
    return RunState::Going;
}

bool stkPropagationsManager::StopRun(RunState state, std::vector<stkPropagation*>& batch) {
    // The batch not yet handed to a worker goes with the run, and no worker goes on with it.
    DeleteBatch(batch);
    m_threadsManager->CancelRunning();
    // Nor is anything more added to the outputs, which go with the run.
    StopAggregation(true);
    if (state != RunState::Cancelled) return false;
    m_threadsManager->ClearCancel();
    m_cancel.store(false);
    m_cancelled = true;
    wxLogMessage(_("The run was cancelled."));
    return true;
}

bool stkPropagationsManager::FinishRun(std::vector<stkPropagation*>& batch) {
    // Held here, a paused run does not start its final export; a cancel while it is held is seen next.
    WaitWhilePaused();
    // A cancel seen by the threads manager while it waited for the last workers, or one raised
    // after the last source area: the results are incomplete and must not look like a complete run.
    const bool waited = m_threadsManager->Wait();
    m_phaseTimes.propagation = stkRunPhaseTimes::Since(m_runStart);
    if (!waited) return StopRun(RunState::Cancelled, batch);
    const RunState state = CheckRun();
    if (state != RunState::Going) return StopRun(state, batch);
    if (m_tileLoadFailed.load()) {
        wxLogError(_("A tile of the DEM could not be read: the final files are not made."));
        return StopRun(RunState::Failed, batch);
    }

    Progress().StepStarted(_("Writing the last propagations into the results"));
    auto phaseStart = std::chrono::steady_clock::now();
    ExportResults();
    m_phaseTimes.finalExport = stkRunPhaseTimes::Since(phaseStart);
    if (m_exportFailed) {
        wxLogError(_("Some results could not be written: the final files are not made."));
        return StopRun(RunState::Failed, batch);
    }
    phaseStart = std::chrono::steady_clock::now();
    const bool finalized = FinalizeOutputs();
    m_phaseTimes.finalCopies = stkRunPhaseTimes::Since(phaseStart);
    return finalized;
}

void stkPropagationsManager::AddSourceCells(stkPropagation* propagation, const stkTileSources* sources, int area) {
    for (PackedCellPosition position : sources->GetArea(area)) {
        const int row = UnpackRow(position);
        const int col = UnpackCol(position);
        AddSourceCell(propagation, row, col, sources->GetValue(row, col));
    }
}

void stkPropagationsManager::AddSourceCell(stkPropagation* propagation, int row, int col, double value) {
    stkPersistenceModel persistence = stkPersistenceModel::Weights;
    const bool memory = FindModel(m_parameters.persistenceParameters.algorithm, persistence) &&
                        persistence == stkPersistenceModel::Memory;
    const stkTileDem* dem = propagation->GetTilesNb() > 0 ? propagation->GetDemTile(0) : nullptr;
    if (dem) {
        const double height = dem->GetValue(row, col);
        if (std::isnan(height)) {
            ++m_doubtful.withoutHeight;
        } else if (height < kLowestTerrain || height > kHighestTerrain) {
            if (m_doubtful.beyondTerrain++ == 0) m_doubtful.beyondTerrainExample = height;
        }
    }
    // It would be written as NaN or infinity wherever the mass went, or as sums beyond reason.
    if (m_parameters.useSourceValue && !IsSourceValueUsable(value)) return;
    stkCellFlow* cell = nullptr;
    if (memory) {
        stkCellFlowDirMemory* memoryCell = new stkCellFlowDirMemory(propagation, m_spreading);
        memoryCell->SetPosition(0, row, col);
        memoryCell->SetMemoryLength(m_parameters.persistenceParameters.memoryLength);
        memoryCell->ResetMemory();
        cell = memoryCell;
    } else {
        cell = new stkCellFlow(propagation, m_spreading);
        cell->SetPosition(0, row, col);
    }
    if (m_parameters.useSourceValue) {
        cell->proportion = value;
        cell->proportionCap = cell->proportion;
    }
    propagation->GetQueue()->Push(cell);
}

bool stkPropagationsManager::IsSourceValueUsable(double value) {
    if (!std::isfinite(value)) {
        ++m_doubtful.valueNotFinite;
        return false;
    }
    if (value > kHighestSourceValue) {
        if (m_doubtful.valueTooLarge++ == 0) m_doubtful.valueTooLargeExample = value;
        return false;
    }
    return true;
}

void stkPropagationsManager::ReportDoubtfulSources() const {
    if (m_doubtful.withoutHeight > 0) {
        wxLogWarning(_("%llu source cells lie where the DEM has no height: nothing moves from them. The sources may "
                       "lie beyond the DEM's data, or the DEM declares as nodata what are heights."),
                     static_cast<unsigned long long>(m_doubtful.withoutHeight));
    }
    if (m_doubtful.beyondTerrain > 0) {
        wxLogWarning(_("%llu source cells lie on heights that no terrain has (below %s m or above %s m, such as %s): "
                       "the DEM likely holds a nodata value that it does not declare."),
                     static_cast<unsigned long long>(m_doubtful.beyondTerrain), FormatDouble(kLowestTerrain),
                     FormatDouble(kHighestTerrain), FormatDouble(m_doubtful.beyondTerrainExample));
    }
    if (m_doubtful.valueNotFinite > 0) {
        wxLogWarning(_("%llu source cells have a value that is not a finite number: with the source values as their "
                       "susceptibility, they were skipped. The sources raster likely holds a nodata value that it "
                       "does not declare."),
                     static_cast<unsigned long long>(m_doubtful.valueNotFinite));
    }
    if (m_doubtful.valueTooLarge > 0) {
        wxLogWarning(_("%llu source cells have a value above %s (such as %s): with the source values as their "
                       "susceptibility, they were skipped. The sources raster likely holds a nodata value that it "
                       "does not declare, or values that are no susceptibility."),
                     static_cast<unsigned long long>(m_doubtful.valueTooLarge), FormatDouble(kHighestSourceValue),
                     FormatDouble(m_doubtful.valueTooLargeExample));
    }
}

bool stkPropagationsManager::LoadNeighbourTile(stkPropagation* propagation, int tileIndex, stkTileSide side) {
    const int nx = propagation->GetTileX(tileIndex) + SideStepX(side);
    const int ny = propagation->GetTileY(tileIndex) + SideStepY(side);
    if (nx < 0 || nx >= m_tilesManager.GetTilesNbX() || ny < 0 || ny >= m_tilesManager.GetTilesNbY()) return false;

    const std::pair<double, double> origin = m_tilesManager.GetTileOrigin(nx, ny);
    stkTileDem* dem = nullptr;
    stkTileReachAngles* reachAngles = nullptr;
    if (!m_tilesManager.GetDemTile(nx, ny, origin.first, origin.second, m_tilesManager.GetTileNbCols(nx),
                                   m_tilesManager.GetTileNbRows(ny), dem, reachAngles)) {
        // The masses stop at that side as at the edge of the grid, which they would not have done
        // had the tile been read: the run's results are not those of its DEM.
        m_tileLoadFailed.store(true);
        return false;
    }
    propagation->LinkTile(tileIndex, side, nx, ny, dem, reachAngles);
    return true;
}

void stkPropagationsManager::ReleaseTile(int tileX, int tileY) {
    m_tilesManager.ReleaseDemTile(tileX, tileY);
}

bool stkPropagationsManager::FinishedOverBound(size_t factor) const {
    return m_finished.size() > factor * kExportThreshold || m_finishedCellsNb > factor * m_finishedCellsBound;
}

void stkPropagationsManager::AppendInOrder(std::vector<stkPropagation*>& batch) {
    for (const stkPropagation* propagation : batch) {
        m_cellStepsNb += static_cast<uint64_t>(propagation->GetStepsNb());
        m_finishedCellsNb += propagation->GetStoredCellsNb();
    }
    m_finished.insert(m_finished.end(), batch.begin(), batch.end());
    if (!batch.empty() && batch.back()->GetId() > 0) m_nextFinishedId = batch.back()->GetId() + 1;
    batch.clear();
}

void stkPropagationsManager::AddFinishedPropagations(std::vector<stkPropagation*>& batch) {
    if (batch.empty()) return;
    if (m_progress) m_progress->PropagationsFinished(batch.size());
    std::unique_lock<std::mutex> lock(m_finishedLock);

    // Batches join the list in the order their propagations were made, whatever order the workers
    // end in: the outputs are then added up in one order for any number of workers. A batch that
    // comes early waits aside for the ones before it.
    const long first = batch.front()->GetId();
    if (first > 0 && first != m_nextFinishedId) {
        m_waitingBatches[first].swap(batch);
        return;
    }
    AppendInOrder(batch);
    for (auto next = m_waitingBatches.find(m_nextFinishedId); next != m_waitingBatches.end();
         next = m_waitingBatches.find(m_nextFinishedId)) {
        AppendInOrder(next->second);
        m_waitingBatches.erase(next);
    }

    // The aggregation thread adds them to the outputs as soon as they are in the list. Should it
    // fall behind by more than the bounds (their number, the cells they hold), the worker waits
    // until it takes the list, so that the finished propagations never fill the memory.
    m_finishedReady.notify_one();
    while (m_aggregating && FinishedOverBound(1)) m_exportDone.wait(lock);
}

void stkPropagationsManager::AggregateLoop() {
    std::unique_lock<std::mutex> lock(m_finishedLock);
    for (;;) {
        m_finishedReady.wait(lock, [this]() { return !m_finished.empty() || m_aggregationStopped; });
        if (m_aggregationDiscard || m_finished.empty()) break;
        std::vector<stkPropagation*> list;
        list.swap(m_finished);
        m_finishedCellsNb = 0;
        m_exportDone.notify_all();
        lock.unlock();
        ExportListSafely(list);
        lock.lock();
    }
    m_aggregating = false;
    m_exportDone.notify_all();
}

void stkPropagationsManager::ExportListSafely(std::vector<stkPropagation*>& list) {
    try {
        ExportList(list);
    } catch (const std::exception& error) {
        wxLogError(_("The results could not be written: %s"), error.what());
        m_exportFailed = true;
        DeleteBatch(list);
    }
}

void stkPropagationsManager::StopAggregation(bool discard) {
    {
        std::lock_guard<std::mutex> guard(m_finishedLock);
        m_aggregationStopped = true;
        m_aggregationDiscard = discard;
        m_finishedReady.notify_all();
    }
    if (m_aggregator.joinable()) m_aggregator.join();
}

void stkPropagationsManager::TakeFinished(std::vector<stkPropagation*>& list) {
    std::lock_guard<std::mutex> guard(m_finishedLock);
    // Batches still waiting for an earlier one that never came back: in their own order.
    for (auto& waiting : m_waitingBatches) AppendInOrder(waiting.second);
    m_waitingBatches.clear();
    list.swap(m_finished);
    m_finishedCellsNb = 0;
}

void stkPropagationsManager::ExportResults() {
    StopAggregation(false);
    std::vector<stkPropagation*> list;
    TakeFinished(list);
    ExportList(list);
    DeleteBatch(list);
}

void stkPropagationsManager::ExportList(std::vector<stkPropagation*>& list) {
    // One export at a time: the results are added in the order the exports come.
    std::lock_guard<std::mutex> exporting(m_exportLock);
    if (!m_outputsCreated) {
        // Nothing to write into: the propagations wait in the list until the manager goes.
        std::lock_guard<std::mutex> guard(m_finishedLock);
        m_finished.insert(m_finished.begin(), list.begin(), list.end());
        list.clear();
        return;
    }
    if (list.empty()) {
        // The last export of a run finds the list empty whenever the aggregation added everything.
        if (!m_exported) wxLogWarning(_("No result to export."));
        return;
    }
    // Each output cell is updated propagation by propagation, in the order they were made: the
    // sums do not depend on the number of workers nor on how the propagations come in lists.
    if (!m_outputFiles.AddToOutputs(list)) m_exportFailed = true;
    if (m_parameters.outputParameters.IsSelected(ExtentPolygons)) {
        if (!m_outputFiles.ExportIndividualPolygons(list)) m_exportFailed = true;
    }
    DeleteBatch(list);
    m_exported = true;
}

bool stkPropagationsManager::FinalizeOutputs() {
    if (!m_outputsCreated) return true;
    // Whatever came back since ExportResults, or without it.
    StopAggregation(false);
    std::vector<stkPropagation*> list;
    TakeFinished(list);
    if (!list.empty()) ExportList(list);
    DeleteBatch(list);
    // A cancel that comes while the last results are written or copied is still honoured: no
    // final file takes its name after it.
    const stkOutputFiles::FinalExport result =
        m_outputFiles.ExportFinalResults(GetBasePath(m_parameters), m_parameters.outputParameters, m_progress,
                                         [this]() { return m_cancel.load(); }, m_mayFinish);
    if (result == stkOutputFiles::Cancelled) {
        m_cancel.store(false);
        m_threadsManager->ClearCancel();
        m_cancelled = true;
        wxLogMessage(_("The run was cancelled."));
        return true;
    }
    return result == stkOutputFiles::Written;
}
