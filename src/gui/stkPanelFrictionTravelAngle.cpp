#include "stkPanelFrictionTravelAngle.h"

#include <wx/sizer.h>

#include "stkPanelLayout.h"

stkPanelFrictionTravelAngle::stkPanelFrictionTravelAngle(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                         const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    wxBoxSizer* row = StartParameterRow(this);
    m_labelAngle = AddParameterLabel(this, row, "angle =");
    m_textAngle = AddParameterField(this, row);
    FinishParameterRow(this, row);
}
