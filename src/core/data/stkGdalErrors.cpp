/*
 * Sends GDAL's messages to the wx log, with the operation under way when one is set. Each context
 * object makes itself the current one of its thread and restores the one before it on destruction,
 * so contexts must end in the reverse order of their creation, on the thread that made them.
 */
#include "data/stkGdalErrors.h"

#include <mutex>

#include <cpl_error.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace {

thread_local const stkGdalErrorContext* t_context = nullptr;

void CPL_STDCALL LogGdalMessage(CPLErr level, CPLErrorNum number, const char* text) {
    // A null text is logged as an empty message.
    const wxString message = wxString::FromUTF8(text ? text : "");
    const wxString* operation = stkGdalErrorContext::GetOperation();
    switch (level) {
        case CE_Failure:
        case CE_Fatal:
            if (operation) {
                wxLogError(_("GDAL error while %s: %s"), *operation, message);
            } else {
                wxLogError(_("GDAL error: %s"), message);
            }
            break;
        case CE_Warning:
            if (operation) {
                wxLogWarning(_("GDAL warning while %s: %s"), *operation, message);
            } else {
                wxLogWarning(_("GDAL warning: %s"), message);
            }
            break;
        default:
            wxLogDebug("GDAL: %s", message);
            break;
    }
}

}  // namespace

void InstallGdalErrorHandler() {
    static std::once_flag installed;
    // Runs once per process, however many threads or interfaces ask for it.
    std::call_once(installed, []() { CPLSetErrorHandler(LogGdalMessage); });
}

stkGdalErrorContext::stkGdalErrorContext(const wxString& operation) : m_operation(operation), m_outer(t_context) {
    t_context = this;
}

stkGdalErrorContext::~stkGdalErrorContext() {
    t_context = m_outer;
}

const wxString* stkGdalErrorContext::GetOperation() {
    return t_context ? &t_context->m_operation : nullptr;
}

stkGdalSilence::stkGdalSilence() {
    // The quiet handler covers the calling thread until the destructor pops it, so both must run
    // on the same thread.
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

stkGdalSilence::~stkGdalSilence() {
    CPLPopErrorHandler();
}
