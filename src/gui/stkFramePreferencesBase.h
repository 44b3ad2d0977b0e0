#ifndef STK_FRAME_PREFERENCES_BASE_H
#define STK_FRAME_PREFERENCES_BASE_H

#include <wx/frame.h>

class wxButton;
class wxCheckBox;
class wxPanel;
class wxRadioButton;
class wxStdDialogButtonSizer;
class wxTextCtrl;

// The layout of the preferences window: three boxes (logs, processing, output) and the row of OK,
// Apply and Cancel. It holds no logic; each button's click goes to a virtual handler whose body
// here lets the event pass. All members are owned by the window tree.
class stkFramePreferencesBase : public wxFrame {
  public:
    stkFramePreferencesBase(wxWindow* parent, wxWindowID id, const wxString& title,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                            long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~stkFramePreferencesBase() override;

  protected:
    wxPanel* m_panel;
    wxRadioButton* m_radioLogLevel1;
    wxRadioButton* m_radioLogLevel2;
    wxRadioButton* m_radioLogLevel3;
    wxTextCtrl* m_textThreadsNb;
    wxTextCtrl* m_textPrecision;
    wxCheckBox* m_checkAvoidStraightPatterns;
    wxCheckBox* m_checkSparse;
    wxCheckBox* m_checkCompress;
    wxCheckBox* m_checkNodata;
    wxStdDialogButtonSizer* m_buttons;
    wxButton* m_buttonOk;
    wxButton* m_buttonApply;
    wxButton* m_buttonCancel;

    virtual void OnApply(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOk(wxCommandEvent& event) { event.Skip(); }
};

#endif
