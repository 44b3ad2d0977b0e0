#include "stkPanelPersistenceDirMemory.h"

#include <wx/sizer.h>

#include "stkPanelLayout.h"

stkPanelPersistenceDirMemory::stkPanelPersistenceDirMemory(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                                           const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    wxBoxSizer* row = StartParameterRow(this);
    m_labelLength = AddParameterLabel(this, row, "length =");
    m_textLength = AddParameterField(this, row);
    AddParameterGap(row, 0);
    m_labelOpening = AddParameterLabel(this, row, "opening =");
    m_textOpening = AddParameterField(this, row);
    FinishParameterRow(this, row);
}
