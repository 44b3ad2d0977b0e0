#include "stkPanelDirHomgren.h"

#include <wx/sizer.h>

#include "stkPanelLayout.h"

stkPanelDirHomgren::stkPanelDirHomgren(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                       const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    wxBoxSizer* row = StartParameterRow(this);
    m_labelX = AddParameterLabel(this, row, "x =");
    m_textX = AddParameterField(this, row);
    FinishParameterRow(this, row);
}
