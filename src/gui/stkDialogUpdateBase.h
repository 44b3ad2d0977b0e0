#ifndef STK_DIALOG_UPDATE_BASE_H
#define STK_DIALOG_UPDATE_BASE_H

#include <wx/dialog.h>

class wxButton;
class wxStaticText;

// The layout of the update dialog: your version and the new one, "Cancel" and "Update now". Each
// button's click goes to a virtual handler whose body here lets the event pass. All members are
// owned by the window tree.
class stkDialogUpdateBase : public wxDialog {
  public:
    stkDialogUpdateBase(wxWindow* parent, wxWindowID id, const wxString& title,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxDEFAULT_DIALOG_STYLE);
    ~stkDialogUpdateBase() override;

  protected:
    wxStaticText* m_labelYourVersion;
    wxStaticText* m_labelNewVersion;
    wxButton* m_buttonCancel;
    wxButton* m_buttonUpdateNow;

    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateNow(wxCommandEvent& event) { event.Skip(); }
};

#endif
