/*
 * Prints whole lines to two streams while keeping one progress line at the bottom of the terminal.
 * A written line first erases the progress text, then draws it again below. The public members
 * that touch this state take the lock; the private helpers rely on it being held, since the mutex
 * is not recursive.
 */
#include "stkConsole.h"

#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Back to the start of the line, and erase it to its end.
const char* const kEraseLine = "\r\x1b[K";

}  // namespace

stkConsole::stkConsole(std::FILE* out, std::FILE* err, bool interactive)
    : m_out(out), m_err(err), m_interactive(interactive), m_quiet(false), m_progressShown(false) {}

// Both streams must still be open here, as a progress line left on screen is erased through m_out.
stkConsole::~stkConsole() {
    ClearProgress();
}

bool stkConsole::IsTerminal(std::FILE* stream) {
    if (!stream || !isatty(fileno(stream))) return false;
    const char* term = std::getenv("TERM");
    return !(term && std::strcmp(term, "dumb") == 0);
}

void stkConsole::SetQuiet(bool quiet) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_quiet = quiet;
    // Forgetting the text keeps an error written while quiet from redrawing it.
    if (quiet) {
        EraseProgress();
        m_progress.clear();
    }
}

bool stkConsole::IsQuiet() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_quiet;
}

void stkConsole::WriteLine(const wxString& text, Kind kind) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_quiet && kind != Error) return;
    EraseProgress();
    std::FILE* stream = kind == Information ? m_out : m_err;
    std::fputs(text.utf8_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    DrawProgress();
}

void stkConsole::ShowProgress(const wxString& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_interactive || m_quiet) return;
    m_progress = text;
    DrawProgress();
}

void stkConsole::ClearProgress() {
    std::lock_guard<std::mutex> guard(m_lock);
    EraseProgress();
    m_progress.clear();
}

void stkConsole::EraseProgress() {
    // The flush below makes the erasure reach the terminal before a line goes out on m_err.
    if (!m_progressShown) return;
    std::fputs(kEraseLine, m_out);
    std::fflush(m_out);
    m_progressShown = false;
}

void stkConsole::DrawProgress() {
    if (!m_interactive || m_progress.empty()) return;
    // A line longer than the terminal would wrap, and the carriage return would then redraw only
    // its last part.
    const size_t columns = Columns();
    // At 80 columns, 79 characters are drawn whole and 80 are cut to 79.
    const wxString line = m_progress.length() < columns ? m_progress : m_progress.Left(columns - 1);
    std::fputs(kEraseLine, m_out);
    std::fputs(line.utf8_str(), m_out);
    std::fflush(m_out);
    m_progressShown = true;
}

size_t stkConsole::Columns() const {
    struct winsize size = {};
    // A width of 0 or 1 falls back to 80, so the cut to columns - 1 keeps at least one character.
    if (ioctl(fileno(m_out), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
    return 80;
}
