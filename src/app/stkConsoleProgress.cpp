#include "stkConsoleProgress.h"

#include "stkConsole.h"

stkConsoleProgress::stkConsoleProgress(stkConsole& console, Clock clock)
    : stkRunProgressLog(std::move(clock)), m_console(console), m_lastPlainLine(0.0), m_lastDrawing(-1e9) {}

void stkConsoleProgress::Update() {
    const double now = m_clock();
    wxString progress;
    bool show = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_phase != Phase::None) progress = PhaseLine(now);
        // A new phase writes its first plain line after a whole interval.
        if (m_phaseStart > m_lastPlainLine) m_lastPlainLine = m_phaseStart;
        if (progress.empty()) {
            // Between two phases, and once the run has ended, the messages stand alone; the next
            // phase is drawn at once.
            m_lastDrawing = -1e9;
        } else if (m_console.IsInteractive()) {
            // Redrawn a few times a second (more would only cost the terminal), a new phase at once.
            show = now - m_lastDrawing >= kRedrawSeconds || m_phaseStart > m_lastDrawing;
            if (show) m_lastDrawing = now;
        } else {
            show = now - m_lastPlainLine >= kPlainLineSeconds;
            if (show) m_lastPlainLine = now;
        }
    }
    if (progress.empty()) {
        m_console.ClearProgress();
    } else if (show && m_console.IsInteractive()) {
        m_console.ShowProgress(progress);
    } else if (show) {
        m_console.WriteLine(progress);
    }
}

void stkConsoleProgress::Finish() {
    m_console.ClearProgress();
    RunEnded();
}
