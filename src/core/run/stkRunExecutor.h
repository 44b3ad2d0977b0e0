#ifndef STK_RUN_EXECUTOR_H
#define STK_RUN_EXECUTOR_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <wx/stopwatch.h>
#include <wx/string.h>

#include "params/stkParameters.h"
#include "data/stkRasterOutputOptions.h"
#include "run/stkRunPhaseTimes.h"
#include "run/stkPauseGate.h"

class stkDatasetDem;
class stkDatasetReachAngles;
class stkDatasetSources;
class stkPropagationsManager;
class stkRunProgress;
class stkThreadsManager;

// Executes one run on the calling thread, from its run log to its final files: the run log and
// its opening lines (version, date and time, command line, worker threads, outputs, the settings
// that change the results and where they came from), the input datasets, the propagations
// manager, the temporary outputs, the run loop and the closing lines (processing time, source
// cells, wall time, and how the run ended: "Calculation over." only for a completed run). The run
// thread of the window and the batch run of the command line share it.
class stkRunExecutor {
  public:
    enum Result {
        Completed,  // the final files are written
        Cancelled,  // stopped by a cancel: no final file, and the temporary files are deleted
        Failed,     // a step failed (the cause is logged): no final file, temporary files deleted
    };

    // The threads manager is borrowed; the parameters are copied.
    stkRunExecutor(const stkParameters& parameters, stkThreadsManager* threadsManager);
    // Deletes the propagations manager, which stops any worker still running for the run, and
    // gives up the claim on the run folder (stkRunFolder) that the door took (AdmitRun).
    ~stkRunExecutor();

    stkRunExecutor(const stkRunExecutor&) = delete;
    stkRunExecutor& operator=(const stkRunExecutor&) = delete;

    // Told of the run's progress (tiles, final copies, regridding); borrowed; none by default.
    void SetProgress(stkRunProgress* progress) { m_progress = progress; }
    // The command that started the run, written into the run log so that the run can be repeated;
    // none by default (a run started from the window: the log gets the command line that repeats
    // it instead).
    void SetCommandLine(const wxString& commandLine) { m_commandLine = commandLine; }

    // Waits until the messages logged so far on every thread have been delivered to the log
    // targets, the run log among them. Called on the run thread before the final files take their
    // names, so that a run whose log could not be written makes none. Null (the default): what was
    // delivered meanwhile is all that is known.
    void SetMessageDelivery(std::function<void()> deliver) { m_deliverMessages = std::move(deliver); }

    // The output options of the preferences ("/Output/nodata", "/Output/sparse",
    // "/Output/compress"), read once when a run starts. A run whose parameters fix the nodata
    // setting uses theirs.
    static stkRasterOutputOptions ReadOutputOptions();

    // Runs the whole sequence; a run whose folder is not claimed (stkRunFolder::IsClaimed) fails
    // at once and writes nothing. Catches allocation failures and other standard exceptions
    // ("Bad allocation caught: %s", the exception's text then "Exception caught.").
    Result Execute();

    // Any thread. A cancel that comes before the propagations manager exists is kept and
    // honoured as soon as it exists; one that comes while the final files are copied is honoured
    // as long as none of them has its final name. One that comes later, even once Execute has
    // returned, is logged as too late (once): the run's results are complete. A paused run is let
    // go at once to see its cancel.
    void Cancel();
    // True once a cancel came too late for a completed run (and was logged as such).
    bool WasCancelTooLate();

    // Pausing holds the run at its next safe point (stkPauseGate): it hands out no further batch,
    // visits no further tile and its progress stands; workers already started finish their
    // batches. Any thread; a pause asked for before the run starts holds it at its first tile. A
    // cancel, or the end of the run, lets a paused run go for good.
    void Pause() { m_pauseGate.Pause(); }
    void Resume() { m_pauseGate.Resume(); }
    bool IsPaused() const { return m_pauseGate.IsPaused(); }
    // True while the run thread is held at a safe point. Any thread.
    bool IsHeld() const { return m_pauseGate.IsHolding(); }

    uint64_t GetSourceCellsNb() const { return m_sourceCellsNb; }
    uint64_t GetCellStepsNb() const { return m_cellStepsNb; }
    // How long each phase of the run took.
    const stkRunPhaseTimes& GetPhaseTimes() const { return m_phaseTimes; }

  private:
    // The input datasets of the run, owned until the propagations manager takes them.
    struct RunInputs {
        std::unique_ptr<stkDatasetDem> dem;
        std::unique_ptr<stkDatasetSources> sources;
        std::unique_ptr<stkDatasetReachAngles> reachAngles;  // null without a reach-angles file
    };

    // The run's steps, in order; each logs why it fails. The run log with the run's opening lines
    // and the output options the run uses. The datasets (false once one is not loaded). The
    // manager, made with the datasets and reachable by Cancel from then on (false: cancelled
    // meanwhile). Its models and temporary outputs. The run loop and the closing lines.
    Result ExecuteSteps();
    bool OpenRunLog(stkRasterOutputOptions& options);
    bool OpenInputs(const stkRasterOutputOptions& options, RunInputs& inputs) const;
    bool PublishManager(RunInputs& inputs);
    bool PrepareOutputs(const stkRasterOutputOptions& options);
    Result RunLoop(double inputsSeconds);
    // Deletes the temporary files of a run that did not complete and logs how the run ended
    // ("Calculation over." for a completed run only).
    Result Finish(Result result);
    bool IsCancelRequested();
    // The run log holds every message delivered to it so far; logs why not. Run thread.
    bool IsRunLogWritten();
    // The opening lines that say how the run was started: date and time, command line (for a run
    // started from the window, the command line that repeats it), worker threads, outputs.
    void LogRunDescription(const stkRasterOutputOptions& options);
    // The settings that change the results, each with where it came from (fixed: those the run's
    // parameters set before the preferences filled the others), and the raster file options.
    void LogProcessing(const ProcessingParameters& fixed, const stkRasterOutputOptions& options);

    stkParameters m_parameters;
    stkThreadsManager* m_threadsManager;  // borrowed
    stkRunProgress* m_progress;           // borrowed; may be null
    wxString m_commandLine;
    std::mutex m_managerLock;             // guards publishing the manager against Cancel
    stkPauseGate m_pauseGate;
    stkPropagationsManager* m_manager;    // owned; null until the datasets are open
    bool m_cancelRequested;               // guarded by m_managerLock
    bool m_completed;                     // Finish has logged a completed run; guarded by m_managerLock
    bool m_lateCancelLogged;              // guarded by m_managerLock
    std::function<void()> m_deliverMessages;  // may be empty
    uint64_t m_sourceCellsNb;
    uint64_t m_cellStepsNb;
    wxStopWatch m_wallTime;  // from the start of Execute
    stkRunPhaseTimes m_phaseTimes;
};

#endif
