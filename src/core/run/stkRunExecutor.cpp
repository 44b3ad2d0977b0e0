#include "run/stkRunExecutor.h"

#include <exception>
#include <new>
#include <vector>

#include <gdal.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stopwatch.h>

#include "base/stkConfig.h"
#include "data/stkDatasetRaster.h"
#include "data/stkGdalErrors.h"
#include "base/stkHelpers.h"
#include "base/stkLog.h"
#include "base/stkMemoryBudget.h"
#include "base/stkNumberFormat.h"
#include "params/stkOutputTypes.h"
#include "params/stkRunCommandLine.h"
#include "run/stkRunFolder.h"
#include "run/stkRunProgress.h"
#include "run/stkPropagationsManager.h"
#include "run/stkThreadsManager.h"

stkRunExecutor::stkRunExecutor(const stkParameters& parameters, stkThreadsManager* threadsManager)
    : m_parameters(parameters),
      m_threadsManager(threadsManager),
      m_progress(nullptr),
      m_manager(nullptr),
      m_cancelRequested(false),
      m_completed(false),
      m_lateCancelLogged(false),
      m_sourceCellsNb(0),
      m_cellStepsNb(0) {}

stkRunExecutor::~stkRunExecutor() {
    {
        std::lock_guard<std::mutex> guard(m_managerLock);
        delete m_manager;
        m_manager = nullptr;
    }
    // The run is over: its folder may be taken over by a later run.
    stkRunFolder::Release(m_parameters);
}

namespace {

void LogLateCancel() {
    wxLogMessage(_("The cancel came after the run had completed: its results are complete."));
}

}  // namespace

void stkRunExecutor::Cancel() {
    bool tooLate = false;
    {
        std::lock_guard<std::mutex> guard(m_managerLock);
        m_cancelRequested = true;
        if (m_manager) m_manager->Cancel();
        // The run has said how it ended: a cancel now changes nothing, and says so.
        tooLate = m_completed && !m_lateCancelLogged;
        if (tooLate) m_lateCancelLogged = true;
    }
    m_pauseGate.Release();
    if (tooLate) LogLateCancel();
}

bool stkRunExecutor::WasCancelTooLate() {
    std::lock_guard<std::mutex> guard(m_managerLock);
    return m_lateCancelLogged;
}

bool stkRunExecutor::IsRunLogWritten() {
    if (m_deliverMessages) m_deliverMessages();
    stkLog* log = stkLog::GetInstance();
    const wxString failure = log ? log->GetWriteFailure() : wxString();
    if (failure.empty()) return true;
    wxLogError(_("The run log could not be written in %s (%s): no final file is made."), m_parameters.GetRunOutputDir(),
               failure);
    return false;
}

stkRasterOutputOptions stkRunExecutor::ReadOutputOptions() {
    stkRasterOutputOptions options;
    // One set: a save of the preferences meanwhile gives either all old or all new values.
    stkConfig::Transaction transaction;
    options.zeroIsNodata = stkConfig::ReadBool("/Output/nodata", false);
    options.sparse = stkConfig::ReadBool("/Output/sparse", true);
    options.compress = stkConfig::ReadBool("/Output/compress", true);
    return options;
}

stkRunExecutor::Result stkRunExecutor::Execute() {
    InstallGdalErrorHandler();
    m_wallTime.Start();
    Result result = Failed;
    try {
        // A run writes only into the folder that the door claimed for it (run/stkRunAdmission.h):
        // a folder it made itself could be another run's.
        if (stkRunFolder::IsClaimed(m_parameters)) {
            result = ExecuteSteps();
        } else {
            wxLogError(_("The run folder %s was not claimed for this run: nothing was written."),
                       m_parameters.GetRunOutputDir());
        }
    } catch (const std::bad_alloc& e) {
        wxLogError(_("Bad allocation caught: %s"), e.what());
    } catch (const std::exception& e) {
        wxLogError("%s", e.what());
        wxLogError(_("Exception caught."));
    }
    // However the run ended, nothing may wait at its gate any more.
    m_pauseGate.Release();
    return Finish(result);
}

bool stkRunExecutor::IsCancelRequested() {
    std::lock_guard<std::mutex> guard(m_managerLock);
    return m_cancelRequested;
}

stkRunExecutor::Result stkRunExecutor::Finish(Result result) {
    if (m_progress) m_progress->RunEnded();
    if (result != Completed && m_manager) {
        // Nothing of a run that did not complete may pass for a result, nor fill the disk: its
        // temporary files go, once no worker writes into them any more.
        if (m_threadsManager && m_threadsManager->GetRunningNb() > 0) m_threadsManager->CancelRunning();
        m_manager->GetOutputFiles().DiscardTemporaryFiles();
    }
    const ProcessingTime wallTime = SplitProcessingTime(m_wallTime.TimeInMicro().GetValue() / 1000);
    wxLogMessage(_("Wall time of the run: %.2f %s."), static_cast<double>(wallTime.value), wallTime.unit);
    // The run log's last line says how the run ended.
    switch (result) {
        case Completed: {
            wxLogMessage(_("Calculation over."));
            bool tooLate = false;
            {
                std::lock_guard<std::mutex> guard(m_managerLock);
                m_completed = true;
                tooLate = m_cancelRequested;
                m_lateCancelLogged = tooLate;
            }
            if (tooLate) LogLateCancel();
            break;
        }
        case Cancelled:
            wxLogMessage(_("Calculation cancelled: no final file was written."));
            break;
        case Failed:
        default:
            wxLogMessage(_("Calculation failed: no final file was written."));
            break;
    }
    if (stkLog* log = stkLog::GetInstance()) log->Flush();
    return result;
}

namespace {

// Where a processing setting of the run came from: the run's parameters, or the preferences.
wxString Origin(bool fixed) {
    return fixed ? _("parameters") : _("preferences");
}

}  // namespace

void stkRunExecutor::LogProcessing(const ProcessingParameters& fixed, const stkRasterOutputOptions& options) {
    const ProcessingParameters& used = m_parameters.processingParameters;
    wxLogMessage(_("Settings that change the results: precision %s (%s), avoid straight patterns %s (%s), 0 as "
                   "nodata %s (%s)."),
                 FormatDouble(*used.precision), Origin(fixed.precision.has_value()),
                 YesNo(*used.avoidStraightPatterns), Origin(fixed.avoidStraightPatterns.has_value()),
                 YesNo(*used.zeroIsNodata), Origin(fixed.zeroIsNodata.has_value()));
    wxLogMessage(_("Raster files (their encoding, not their cells): sparse %s, compressed %s (preferences)."),
                 YesNo(options.sparse), YesNo(options.compress));
}

void stkRunExecutor::LogRunDescription(const stkRasterOutputOptions& options) {
    wxLogMessage(_("Run started on %s."), wxDateTime::Now().FormatISOCombined(' '));
    const int threadsNb = m_threadsManager ? m_threadsManager->GetMaxThreadsNb() : 0;
    if (!m_commandLine.empty()) {
        wxLogMessage(_("Command line: %s"), m_commandLine);
    } else {
        // A run started from the window: the command that repeats it without the window.
        stkRunCommandSettings settings;
        settings.threadsNb = threadsNb;
        settings.sparse = options.sparse;
        settings.compress = options.compress;
        std::vector<wxString> words;
        if (GetRunCommandWords(m_parameters, settings, words)) {
            wxLogMessage(_("Command line of the same run: %s"), QuoteCommandLine(words));
        }
    }
    if (m_threadsManager) wxLogMessage(_("Worker threads: %d."), threadsNb);
    wxString outputs;
    for (size_t i = 0; i < kOutputTypesNb; ++i) {
        const stkOutputTypeInfo& output = GetOutputTypes()[i];
        if (!m_parameters.outputParameters.IsSelected(output.type)) continue;
        if (!outputs.empty()) outputs += ", ";
        outputs += wxGetTranslation(output.label);
    }
    wxLogMessage(_("Outputs: %s."), outputs);
}

stkRunExecutor::Result stkRunExecutor::ExecuteSteps() {
    const auto start = std::chrono::steady_clock::now();
    stkRasterOutputOptions options;
    if (!OpenRunLog(options)) return Failed;
    if (IsCancelRequested()) return Cancelled;
    wxLogVerbose(_("Getting data source."));
    RunInputs inputs;
    if (!OpenInputs(options, inputs)) return Failed;
    wxLogVerbose(_("Initializing propagation manager."));
    if (!PublishManager(inputs)) return Cancelled;
    if (!PrepareOutputs(options)) return Failed;
    return RunLoop(stkRunPhaseTimes::Since(start));
}

bool stkRunExecutor::OpenRunLog(stkRasterOutputOptions& options) {
    // The run log is opened before the run logs anything: a line logged before would go to the
    // log of the run before (lines of a run thread reach the log only when the window thread
    // delivers them). A run whose log cannot be written would leave no trace of how it went: it
    // stops here.
    if (!InitLog(m_parameters.GetRunOutputDir(), m_parameters.chunksNb, m_parameters.chunk)) {
        wxLogError(_("The run log could not be written in %s."), m_parameters.GetRunOutputDir());
        return false;
    }
    wxLogVerbose(_("Getting parameters."));
    // GDAL's block cache counts against the run's memory like the tiles do.
    const GIntBig gdalCache = static_cast<GIntBig>(GetMemoryBudget() / 8);
    if (GDALGetCacheMax64() > gdalCache) GDALSetCacheMax64(gdalCache);
    wxLogMessage(_("Stavik version %s, %s"), GetVersion(), __DATE__);
    // The settings that change the results are fixed once, here: the parameter file, the rasters'
    // metadata, the models and the command line that repeats a window run all hold the values the
    // results are made with.
    const ProcessingParameters fixed = m_parameters.processingParameters;
    m_parameters.FillProcessingFromPreferences();
    options = ReadOutputOptions();
    options.zeroIsNodata = *m_parameters.processingParameters.zeroIsNodata;
    options.progress = m_progress;
    LogRunDescription(options);
    LogProcessing(fixed, options);
    return true;
}

bool stkRunExecutor::OpenInputs(const stkRasterOutputOptions& options, RunInputs& inputs) const {
    const wxString runFolder = m_parameters.GetRunOutputDir();
    inputs.dem.reset(new stkDatasetDem(m_parameters.demPath));
    if (!inputs.dem->IsLoaded()) return false;
    inputs.sources.reset(new stkDatasetSources(m_parameters.sourcesPath, inputs.dem.get(), runFolder, options));
    if (!inputs.sources->IsLoaded()) return false;
    if (m_parameters.reachAnglesPath.IsEmpty()) return true;
    inputs.reachAngles.reset(
        new stkDatasetReachAngles(m_parameters.reachAnglesPath, inputs.dem.get(), runFolder, options));
    return inputs.reachAngles->IsLoaded();
}

bool stkRunExecutor::PublishManager(RunInputs& inputs) {
    // The manager owns the datasets from here on.
    stkPropagationsManager* manager = new stkPropagationsManager(
        m_threadsManager, m_parameters, inputs.dem.release(), inputs.sources.release(), inputs.reachAngles.release());
    std::lock_guard<std::mutex> guard(m_managerLock);
    m_manager = manager;
    if (!m_cancelRequested) return true;
    wxLogMessage(_("The run was cancelled."));
    return false;
}

bool stkRunExecutor::PrepareOutputs(const stkRasterOutputOptions& options) {
    if (!m_manager->Init()) return false;
    m_manager->SetFinalCheck([this]() { return IsRunLogWritten(); });
    m_manager->SetProgress(m_progress);
    m_manager->SetPauseGate(&m_pauseGate);
    wxLogVerbose(_("Creating output files."));
    return m_manager->CreateOutputFiles(stkPropagationsManager::GetBasePath(m_parameters), options);
}

stkRunExecutor::Result stkRunExecutor::RunLoop(double inputsSeconds) {
    stkPropagationsManager* manager = m_manager;
    wxStopWatch stopwatch;
    wxLogVerbose(_("Triggering sources."));
    const bool ok = manager->TriggerSources();
    m_phaseTimes = manager->GetPhaseTimes();
    m_phaseTimes.inputs = inputsSeconds;
    // Its steps are over: what follows are the run's closing lines.
    if (m_progress) m_progress->RunEnded();

    m_sourceCellsNb = manager->GetSourceCellsNb();
    manager->ReportDoubtfulSources();
    manager->GetTilesManager().ReportDoubtfulCells();
    m_cellStepsNb = manager->GetCellStepsNb();
    DisplayProcessingTime(stopwatch);
    wxLogMessage(_("Number of source cells: %llu.\n"), static_cast<unsigned long long>(m_sourceCellsNb));

    if (!ok) return Failed;
    return manager->WasCancelled() ? Cancelled : Completed;
}
