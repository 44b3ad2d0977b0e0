#ifndef STK_DIALOG_CLOSING_H
#define STK_DIALOG_CLOSING_H

#include <memory>

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;
class wxWindowDisabler;

// Shown while the main window closes and waits for the run under way to end: which run, how far
// it has come, and a button to cancel it. The button (and the close box) queue stkEVT_RUN_CANCEL
// with the run id to the main window, as the run's panel does: the main window asks "Do you really
// want to stop the calculations?" and cancels. While it is shown the program's other windows take
// no input. Modeless: the program goes on handling its events while the run ends. Window thread.
class stkDialogClosing : public wxDialog {
  public:
    // parent: the main window, or none when its native window is gone.
    stkDialogClosing(wxWindow* parent, const wxString& runName, int runId, int progress);
    ~stkDialogClosing() override;

    // 0 to 100.
    void SetProgress(int percent);
    int GetProgress() const;
    // The run was told to cancel: the dialog says so and offers nothing more.
    void SetCancelling();
    bool IsCancelling() const { return m_cancelling; }
    const wxString& GetRunName() const { return m_runName; }
    wxButton* GetCancelButton() const { return m_buttonCancel; }
    wxString GetMessage() const;

  private:
    void OnCancelRun(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    const wxString m_runName;
    const int m_runId;
    bool m_cancelling;
    wxStaticText* m_labelMessage;  // owned by the window tree
    wxGauge* m_gaugeProgress;      // owned by the window tree
    wxButton* m_buttonCancel;      // owned by the window tree
    std::unique_ptr<wxWindowDisabler> m_otherWindowsDisabled;
};

#endif
