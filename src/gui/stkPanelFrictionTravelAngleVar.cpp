#include "stkPanelFrictionTravelAngleVar.h"

#include <wx/filepicker.h>
#include <wx/sizer.h>

#include "stkFrameMainBase.h"
#include "stkPanelLayout.h"

stkPanelFrictionTravelAngleVar::stkPanelFrictionTravelAngleVar(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                               const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
    wxBoxSizer* row = StartParameterRow(this);
    m_labelFile = AddParameterLabel(this, row, "file:");
    m_filePickerReachAngles =
        new wxFilePickerCtrl(this, wxID_ANY, wxEmptyString, "Select a file", kRasterFileFilter, wxDefaultPosition,
                             wxDefaultSize, wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_SMALL | wxFLP_USE_TEXTCTRL);
    AddWideParameterField(m_filePickerReachAngles, row);
    FinishParameterRow(this, row);
}
