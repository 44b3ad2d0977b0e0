#ifndef STK_PROPAGATIONS_MANAGER_H
#define STK_PROPAGATIONS_MANAGER_H

#include <atomic>
#include <condition_variable>
#include <map>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "base/stkLog.h"
#include "engine/stkNeighbourTileLoader.h"
#include "params/stkParameters.h"
#include "engine/stkPropagation.h"
#include "run/stkOutputFiles.h"
#include "run/stkRunPhaseTimes.h"
#include "tiles/stkTilesManager.h"

class stkDatasetDem;
class stkDatasetReachAngles;
class stkDatasetSources;
class stkPauseGate;
class stkPropagation;
class stkRunProgress;
class stkSpreading;
class stkThreadsManager;
class stkTileSources;

// Drives one run from its datasets to its output files: walks the tiles of the run's chunk,
// turns every source area into a propagation, hands the propagations in batches to worker
// threads, collects the finished ones, adds them to the outputs on an aggregation thread of its
// own as they come back, and at the end writes the final files. Each row of tiles is read on a
// reader thread while the workers compute the row before it; the run thread takes it over once
// the reader is joined, so the two never read the sources at once.
//
// Calling order (run thread): constructor, Init, SetProgress, CreateOutputFiles,
// TriggerSources, GetSourceCellsNb, destructor. Cancel may come from any thread meanwhile.
class stkPropagationsManager : public stkNeighbourTileLoader {
  public:
    // Takes ownership of the datasets (reachAngles may be null). The threads manager is borrowed.
    stkPropagationsManager(stkThreadsManager* threadsManager, const stkParameters& parameters, stkDatasetDem* dem,
                           stkDatasetSources* sources, stkDatasetReachAngles* reachAngles);
    // Cancels any worker still running for this run, then deletes the spreading algorithm and
    // the finished propagations.
    ~stkPropagationsManager() override;

    stkPropagationsManager(const stkPropagationsManager&) = delete;
    stkPropagationsManager& operator=(const stkPropagationsManager&) = delete;

    // Saves the run's parameter file in the run folder ("Stavik parameters.ini", a chunk's own
    // for a run split into chunks) and builds the spreading algorithm. False when either fails.
    bool Init();
    // Creates the temporary result files of the selected outputs under the base path; the options
    // hold for every result file of the run (the final copies tell the manager's progress). Starts
    // the aggregation thread, which adds the finished propagations to the outputs from then on.
    bool CreateOutputFiles(const wxString& basePath, const stkRasterOutputOptions& options = stkRasterOutputOptions());
    // The run loop. True when the run was completed (its final files written) or cancelled; false
    // when the chunk setting is refused, a DEM tile of a tile with sources cannot be loaded, a
    // worker cannot be started or a result could not be written.
    bool TriggerSources();
    // Stops the run: raises the manager's cancel flag and the threads manager's. Any thread.
    void Cancel();
    // True when the last TriggerSources ended because of a cancel (no final file was written).
    bool WasCancelled() const { return m_cancelled; }

    // Asked once the final copies are made, right before they take their final names: false (the
    // function logs why) fails the run and no final file is made. Null (the default) lets them go.
    void SetFinalCheck(std::function<bool()> mayFinish) { m_mayFinish = std::move(mayFinish); }
    // Told of the tiles visited and of the final export; borrowed; null (the default) tells nothing.
    void SetProgress(stkRunProgress* progress) { m_progress = progress; }
    // Holds the run loop while the run is paused, at its safe points: before each tile, before
    // each batch is handed out and before the final export. Borrowed; null (the default) never
    // holds.
    void SetPauseGate(stkPauseGate* pauseGate) { m_pauseGate = pauseGate; }

    // The starting cells of source area `area` of the sources tile, queued in the propagation;
    // counts the doubtful ones (GetDoubtfulSources). A cell whose source value would be its
    // susceptibility and is not finite, or above kHighestSourceValue, is skipped.
    void AddSourceCells(stkPropagation* propagation, const stkTileSources* sources, int area);
    // One starting cell at (row, col) of the propagation's first tile, whose source raster holds
    // value there; as AddSourceCells.
    void AddSourceCell(stkPropagation* propagation, int row, int col, double value);

    // Neighbour tiles for the propagations, from the tile cache (worker threads). A tile inside
    // the grid that cannot be read makes the run fail.
    bool LoadNeighbourTile(stkPropagation* propagation, int tileIndex, stkTileSide side) override;
    void ReleaseTile(int tileX, int tileY) override;

    // A worker's finished batch; the manager owns the propagations from then on. The batch joins
    // the finished list in its turn and the aggregation thread adds it to the outputs: the worker
    // goes back to its work at once, unless the aggregation has fallen behind by more than
    // kExportThreshold propagations, or by more stored cells than a sixth of the memory budget
    // can take; then it waits until the aggregation takes the list.
    // Virtual so that a stand-in can watch the batches as they come back.
    virtual void AddFinishedPropagations(std::vector<stkPropagation*>& batch);
    // A worker could not compute its batch (an exception ended it); its propagations are lost, so
    // the run stops and makes no final file. Worker threads.
    void SetWorkerFailed() { m_workerFailed.store(true); }
    bool HasWorkerFailed() const { return m_workerFailed.load(); }
    // Waits until the aggregation thread has added every finished propagation to the outputs and
    // ends it, then adds those that came later; the outputs stay as they are (in memory, and in
    // their temporary results for the blocks that spilled) for the final files. Warns "No result to
    // export." only when the run has exported nothing at all. Run thread, no worker running.
    void ExportResults();
    // Writes the final files from the outputs (after what ExportResults does, when it was not
    // done): from memory, the blocks that spilled read back from the temporary results. A cancel
    // raised before the first final file takes its name is honoured: none does, WasCancelled
    // tells, and the result is true. False when a write or a rename failed.
    bool FinalizeOutputs();

    // The metadata items of the run's result rasters: the program and its version, the date and
    // time, the entries of the run's parameter file (paths made absolute) under the file's keys
    // without their leading "/" ("Spreading/algorithm"), and the chunk of a run split into chunks.
    static std::vector<std::pair<wxString, wxString>> GetOutputMetadata(const stkParameters& parameters);
    // Run folder, run name and, for a run split into chunks, "-chunk-N".
    static wxString GetBasePath(const stkParameters& parameters);
    // Tile indices [first, last] of a chunk; false when there are more chunks than tiles.
    static bool GetChunkRange(int tilesNb, int chunksNb, int chunk, int& first, int& last);
    // Propagations handed to one worker, by the number of source areas of the tile.
    static int GetBatchSize(int areasNb);
    // The next batch for tiles of areasNb source areas when areasLeft areas of the row of tiles
    // are not handed out yet, for workersNb workers: GetBatchSize(areasNb), but no more than an
    // equal share of what is left for each worker, so that the last batches are small and no
    // worker idles at the end while another finishes a large batch.
    static int GetBatchSize(int areasNb, int areasLeft, int workersNb);

    uint64_t GetSourceCellsNb() const { return m_sourceCellsNb; }

    // Source cells whose data make the results doubtful, counted as their propagations are made.
    struct DoubtfulSources {
        uint64_t withoutHeight = 0;         // the DEM has no height there: nothing moves from them
        uint64_t beyondTerrain = 0;         // a height that no terrain has
        double beyondTerrainExample = 0.0;  // the first such height
        uint64_t valueNotFinite = 0;        // a source value used as susceptibility that is not finite: skipped
        uint64_t valueTooLarge = 0;         // one above kHighestSourceValue: skipped
        double valueTooLargeExample = 0.0;  // the first such value
    };
    const DoubtfulSources& GetDoubtfulSources() const { return m_doubtful; }
    // A warning for each kind of doubtful source cell counted, with the count and the likely cause.
    // Run thread, after TriggerSources.
    void ReportDoubtfulSources() const;
    // Heights that no terrain has (stkTilesManager).
    static constexpr double kLowestTerrain = stkTilesManager::kLowestTerrain;
    static constexpr double kHighestTerrain = stkTilesManager::kHighestTerrain;
    // A source value that, as the susceptibility that starts a propagation, makes no physical sense:
    // a share of a mass far above the mass itself (1e300 was summed into 1.6e300).
    static constexpr double kHighestSourceValue = 1e6;
    // Time of the propagation, the final export and the final copies of the last TriggerSources.
    const stkRunPhaseTimes& GetPhaseTimes() const { return m_phaseTimes; }
    // Calls of the per-cell step over the propagations handed back so far.
    uint64_t GetCellStepsNb() const { return m_cellStepsNb; }
    // Propagations created by the run loop so far. Any thread.
    long GetPropagationsNb() const { return m_propagationsNb.load(); }
    stkTilesManager& GetTilesManager() { return m_tilesManager; }
    stkOutputFiles& GetOutputFiles() { return m_outputFiles; }
    const stkParameters& GetParameters() const { return m_parameters; }
    stkSpreading* GetSpreading() const { return m_spreading; }
    // Finished propagations held and not yet exported.
    size_t GetFinishedNb();

    // Finished propagations waiting for the aggregation before a worker waits for it.
    static const size_t kExportThreshold = 10000;
    // Memory of one stored cell of a finished propagation (its values and its position).
    static const size_t kStoredCellBytes = sizeof(stkStoredCell) + sizeof(PackedCellPosition);

  private:
    // How a run goes on after a step of its loop.
    enum class RunState { Going, Cancelled, Failed };

    // A tile of the row of tiles that the run loop works on: its source cells in scan order, with
    // their source values where those are the starting proportions, and its DEM tile, with one
    // reference held for the row from its first propagation on.
    struct BandTile {
        int i = 0;
        int j = 0;
        std::vector<PackedCellPosition> cells;
        std::vector<double> values;  // parallel to cells; empty unless the run uses the source values
        size_t next = 0;             // the first cell whose propagation is not made yet
        stkTileDem* dem = nullptr;
        stkTileReachAngles* reachAngles = nullptr;
    };

    // A tile of the chunk as read ahead of the run loop, before the loop comes to it.
    struct TileRead {
        enum class Status { NotRead, BeyondSources, Read };
        int i = 0;
        int j = 0;
        int number = 0;  // the how-manieth tile the loop visits
        Status status = Status::NotRead;
        int cellsNb = 0;
        int areasNb = 0;
        BandTile tile;  // its source cells and, once read, a reference to its DEM tile
        // What its reading ahead logged, told when the run loop takes the tile.
        std::vector<stkHeldMessages::Message> messages;
    };
    // A row of tiles read on a thread of its own while the workers compute the row before it, so
    // that they need not wait for the run thread to read it. Owns the references to the DEM tiles
    // it read until the run loop takes the row.
    struct BandReadAhead {
        std::vector<TileRead> tiles;
        std::thread reader;
    };

    // The body of TriggerSources: visits the tiles of the chunk, then finishes the run. batch
    // holds the propagations not yet handed to a worker; the caller deletes them and stops the
    // workers when it leaves by an exception.
    bool RunTiles(std::vector<stkPropagation*>& batch);
    // The tiles of the chunk in row of tiles j, from the west; number counts the tiles visited.
    std::vector<TileRead> GetBandTiles(int j, int first, int last, int& number) const;
    // Starts reading the row of tiles on a thread of its own. Run thread.
    void StartReadAhead(BandReadAhead& ahead);
    // Waits for the reader of the row, if any (run thread).
    static void JoinReadAhead(BandReadAhead& ahead);
    // Gives back the references to the DEM tiles that the row's reader took and the run loop did
    // not take over. Reader joined.
    void ReleaseReadAhead(BandReadAhead& ahead);
    // The reader's loop: reads the sources of the row, then the DEM tile of each tile in turn,
    // silently, and stops at the first tile it cannot read or as soon as the run is paused,
    // cancelled or has failed; the run loop reads what is left itself. Its own thread: it alone
    // reads the sources dataset until it is joined.
    void ReadBandAhead(std::vector<TileRead>& tiles);
    // Gives back the band's references to its DEM tiles. Run thread.
    void ReleaseBand(std::vector<BandTile>& band);
    // Stops the reader of the row, waits for it and gives back what it read. Run thread.
    void EndReadAhead(BandReadAhead& ahead);
    // Reads the sources of the row's tiles over the raster at once, each strip of the raster once
    // for the row: those tiles are Read. On a failure (logged) they stay NotRead, to be read one by
    // one. The thread that alone reads the sources dataset.
    void ReadBandSources(std::vector<TileRead>& tiles);
    // Reads the sources of the tile into it: Read, BeyondSources for a window beyond the sources
    // raster, or NotRead when one over it could not be read. Logs only what the read logs. The
    // thread that alone reads the sources dataset.
    TileRead::Status ReadTile(TileRead& read);
    // Starts the tile, the number-th that the loop visits of the tilesNb of the DEM: takes what
    // was read ahead of it, or reads its sources now, and, when it holds some, appends it to the
    // band. Going, or why the run must stop (the cause of a failure is logged).
    RunState ReadTileSources(TileRead& read, int tilesNb, std::vector<BandTile>& band);
    // Makes one propagation per source cell of the band's tiles, in the order of the cells on the
    // DEM (rows from the top, each from the left), and hands them to the workers in batches,
    // shrinking towards the end of the run's last band with sources. Gives back the band's tiles.
    RunState MakeBandPropagations(std::vector<BandTile>& band, bool lastBand, std::vector<stkPropagation*>& batch);
    // Appends the propagation of the band tile's next source cell to the batch; false when the DEM
    // tile cannot be loaded (logged).
    bool MakePropagation(BandTile& tile, std::vector<stkPropagation*>& batch);
    // The propagations that the tiles first to last will make (their source cells), told to the
    // progress while the sources are read, and the last row of tiles of those that has a source
    // cell (unchanged when none has). Going, or Cancelled when a cancel comes meanwhile.
    RunState CountPropagations(int first, int last, uint64_t& total, int& lastBandWithSources);
    // The last row of tiles of the tiles first to last with a window over the sources raster (that
    // of first when none has): no later row can hold a source.
    int LastBandOverSources(int first, int last);
    // Cancelled once a cancel was raised, Failed (logged) once a worker failed, else Going.
    RunState CheckRun();
    // The one way out of a run that ends without its final files: the batch not yet handed to a
    // worker is deleted and the running workers are stopped; a cancel is then cleared and logged.
    // TriggerSources's result: true for a cancel, false for a failure.
    bool StopRun(RunState state, std::vector<stkPropagation*>& batch);
    // After the last tile: waits for the workers, exports what is left and makes the final files.
    bool FinishRun(std::vector<stkPropagation*>& batch);
    // The progress to tell: the one set, or one that ignores everything.
    stkRunProgress& Progress();
    // A safe point of the run loop: waits there while the run is paused. No lock held.
    void WaitWhilePaused();
    // Hands the batch to a new worker; false when the worker could not be started.
    bool LaunchBatch(std::vector<stkPropagation*>& batch);
    void DeleteFinished();
    // Appends a batch that comes in its turn to the finished list. Finished lock held.
    void AppendInOrder(std::vector<stkPropagation*>& batch);
    // More finished propagations, or stored cells, than factor times the export bounds.
    bool FinishedOverBound(size_t factor) const;
    // Adds a list of finished propagations to the outputs and deletes them; one export at a time.
    void ExportList(std::vector<stkPropagation*>& list);
    // ExportList on the aggregation thread: a failure (an allocation) fails the run's results.
    void ExportListSafely(std::vector<stkPropagation*>& list);
    // The aggregation thread's loop: takes the finished list whenever it holds propagations and
    // adds them to the outputs, until it is stopped.
    void AggregateLoop();
    // Ends the aggregation thread (run thread): once it has added the finished list, or at once,
    // leaving the list, when discard is set.
    void StopAggregation(bool discard);
    // Takes the finished list, the batches still waiting for an earlier one appended in their order.
    void TakeFinished(std::vector<stkPropagation*>& list);
    // A source value that may start a propagation as its susceptibility; counts the others. Run thread.
    bool IsSourceValueUsable(double value);
    // Deletes the propagations of a batch that no worker took; leaves the batch empty.
    static void DeleteBatch(std::vector<stkPropagation*>& batch);

    stkTilesManager m_tilesManager;
    stkOutputFiles m_outputFiles;  // on m_tilesManager's grid: declared after it
    stkThreadsManager* m_threadsManager;  // borrowed: the process-wide pool
    stkRunProgress* m_progress;           // borrowed; may be null
    stkPauseGate* m_pauseGate;            // borrowed; may be null
    std::function<bool()> m_mayFinish;    // may be empty
    stkParameters m_parameters;
    bool m_outputsCreated;
    std::atomic<bool> m_cancel;
    bool m_cancelled;
    std::atomic<bool> m_exportFailed;  // a result could not be written: the run must not look complete
    std::atomic<bool> m_exported;      // some propagations were added to the results during the run
    std::atomic<bool> m_workerFailed;
    std::vector<stkPropagation*> m_finished;  // owned
    stkSpreading* m_spreading;                // owned
    std::mutex m_finishedLock;                // guards m_finished and its counters
    std::mutex m_exportLock;                  // one export at a time; taken without m_finishedLock held
    std::condition_variable m_exportDone;     // signalled on m_finishedLock when the aggregation takes the list
    std::condition_variable m_finishedReady;  // signalled on m_finishedLock when the list grows or at a stop
    std::thread m_aggregator;                 // adds the finished propagations to the outputs; run thread starts and joins it
    uint64_t m_sourceCellsNb;
    DoubtfulSources m_doubtful;  // run thread
    std::atomic<long> m_propagationsNb;  // propagations created so far: the next one's id is this plus 1
    uint64_t m_cellStepsNb;              // guarded by m_finishedLock
    size_t m_finishedCellsNb;            // stored cells of the finished propagations; guarded by m_finishedLock
    size_t m_finishedCellsBound;
    bool m_aggregating;         // the aggregation thread runs and takes the list; guarded by m_finishedLock
    bool m_aggregationStopped;  // the aggregation thread is asked to end; guarded by m_finishedLock
    bool m_aggregationDiscard;  // ... without adding the list; guarded by m_finishedLock
    // Batches handed back before an earlier one, by the id of their first propagation; owned,
    // guarded by m_finishedLock.
    std::map<long, std::vector<stkPropagation*>> m_waitingBatches;
    long m_nextFinishedId;  // id of the propagation that joins the finished list next
    std::atomic<bool> m_tileLoadFailed;  // a neighbour tile inside the grid could not be read
    std::atomic<bool> m_readAheadStop;   // the reader of the next row of tiles must stop
    stkRunPhaseTimes m_phaseTimes;       // run thread
    std::chrono::steady_clock::time_point m_runStart;  // of the last TriggerSources
};

#endif
