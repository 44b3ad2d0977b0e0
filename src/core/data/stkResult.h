#ifndef STK_RESULT_H
#define STK_RESULT_H

#include <wx/filename.h>
#include <wx/object.h>
#include <wx/string.h>

// One output file of a run: the common base of the result rasters and the result vector.
// The tiles manager owns the results; each result owns its data interface.
class stkResult : public wxObject {
  public:
    ~stkResult() override;

    const wxFileName& GetFileName() const { return m_fileName; }

  protected:
    // Never made on its own.
    explicit stkResult(const wxString& path);

    wxFileName m_fileName;
};

#endif
