#ifndef STK_FRAME_RUNS_BASE_H
#define STK_FRAME_RUNS_BASE_H

#include <wx/frame.h>

class wxBoxSizer;
class wxScrolledWindow;
class wxStaticText;

// The layout of the runs window: a scrolled panel holding the placeholder text "No active run..."
// and, below it, the column of run panels. The members are owned by the window tree.
class stkFrameRunsBase : public wxFrame {
  public:
    stkFrameRunsBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);

  protected:
    wxScrolledWindow* m_panelRuns;
    wxStaticText* m_labelPlaceholder;
    wxBoxSizer* m_sizerRuns;
};

#endif
