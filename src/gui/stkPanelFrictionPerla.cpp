#include "stkPanelFrictionPerla.h"

#include <wx/sizer.h>

#include "stkPanelLayout.h"

stkPanelFrictionPerla::stkPanelFrictionPerla(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                             const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    wxBoxSizer* row = StartParameterRow(this);
    m_labelMd = AddParameterLabel(this, row, "m/d =");
    m_textMd = AddParameterField(this, row);
    AddParameterGap(row, 0);
    m_labelMu = AddParameterLabel(this, row, "mu =");
    m_textMu = AddParameterField(this, row);
    FinishParameterRow(this, row);
}
