#include "stkConsoleProgress.h"

#include "stkConsole.h"

stkConsoleProgress::stkConsoleProgress(stkConsole& console, Clock clock)
    : stkRunProgressModel(std::move(clock)), m_console(console), m_lastPlainLine(0.0), m_lastDrawing(-1e9) {}

void stkConsoleProgress::Update() {
    const Snapshot progress = Take();
    const wxString line = DescribeLine(progress);
    // A new phase writes its first plain line after a whole interval.
    if (progress.phaseStart > m_lastPlainLine) m_lastPlainLine = progress.phaseStart;
    if (line.empty()) {
        // Between two phases, and once the run has ended, the messages stand alone; the next
        // phase is drawn at once.
        m_lastDrawing = -1e9;
        m_console.ClearProgress();
    } else if (m_console.IsInteractive()) {
        // Redrawn a few times a second (more would only cost the terminal), a new phase at once.
        if (progress.now - m_lastDrawing >= kRedrawSeconds || progress.phaseStart > m_lastDrawing) {
            m_lastDrawing = progress.now;
            m_console.ShowProgress(line);
        }
    } else if (progress.now - m_lastPlainLine >= kPlainLineSeconds) {
        m_lastPlainLine = progress.now;
        m_console.WriteLine(line);
    }
}

void stkConsoleProgress::Finish() {
    m_console.ClearProgress();
    RunEnded();
}
