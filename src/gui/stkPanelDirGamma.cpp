#include "stkPanelDirGamma.h"

#include <wx/sizer.h>

#include "stkPanelLayout.h"

stkPanelDirGamma::stkPanelDirGamma(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    wxBoxSizer* row = StartParameterRow(this);
    m_labelThreshold = AddParameterLabel(this, row, "threshold =");
    m_textThreshold = AddParameterField(this, row);
    AddParameterGap(row, 1);
    m_labelX = AddParameterLabel(this, row, "x =");
    m_textX = AddParameterField(this, row);
    FinishParameterRow(this, row);
}
