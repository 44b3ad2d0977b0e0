#ifndef STK_GDAL_ERRORS_H
#define STK_GDAL_ERRORS_H

#include <wx/string.h>

// GDAL's own errors and warnings go to the log, never straight to the standard error stream:
// the core installs a GDAL error handler (process-wide, once) before its first GDAL call. Each
// message carries the operation that the calling thread is doing (stkGdalErrorContext), such as
// "GDAL error while writing /runs/a/a_energy-tmp.tif: No space left on device".
// Failures become errors in the log, warnings warnings, GDAL's debug messages debug messages.
// Any thread.
void InstallGdalErrorHandler();

// Names the operation of the calling thread for the GDAL messages raised while the object
// lives. Contexts nest: the innermost one names the operation. A value on the stack.
class stkGdalErrorContext {
  public:
    // operation reads after "while", for example "reading <path>".
    explicit stkGdalErrorContext(const wxString& operation);
    ~stkGdalErrorContext();

    stkGdalErrorContext(const stkGdalErrorContext&) = delete;
    stkGdalErrorContext& operator=(const stkGdalErrorContext&) = delete;

    // The innermost operation of the calling thread; null outside any context.
    static const wxString* GetOperation();

  private:
    wxString m_operation;
    const stkGdalErrorContext* m_outer;  // the context this one hides while it lives
};

// Silences GDAL's messages on the calling thread while it lives, around a call that is expected
// to fail (the caller reports the outcome itself). GDAL still records the last error.
class stkGdalSilence {
  public:
    stkGdalSilence();
    ~stkGdalSilence();

    stkGdalSilence(const stkGdalSilence&) = delete;
    stkGdalSilence& operator=(const stkGdalSilence&) = delete;
};

#endif
