#ifndef STK_FRAME_MAIN_H
#define STK_FRAME_MAIN_H

#include <memory>
#include <utility>
#include <vector>

#include <wx/timer.h>

#include "params/stkParameters.h"
#include "stkFrameMainBase.h"

class stkDialogClosing;
class stkFrameRuns;
class stkRunQueue;
class wxCheckBox;
class stkThreadRun;
class wxFileDialog;
class wxHtmlHelpController;
class wxPanel;

// The main window: the layout of stkFrameMainBase with the parameter panel of each chosen
// algorithm under its choice, the parameter files of the File menu, the Help menu and the
// updates. "Add to queue" reads the form, admits the run (AdmitRun) and hands it to the run queue
// (runs/stkRunQueue), which executes the runs one at a time with the runs window. Closing waits
// for the run under way. Window thread only, every function here.
class stkFrameMain : public stkFrameMainBase {
  public:
    explicit stkFrameMain(wxWindow* parent);
    // Other threads stop reaching the window before it goes (see stkMainWindow.h). A run still
    // running (a window destroyed without being closed) is cancelled and waited for; the queued
    // runs are deleted with their panels (~stkRunQueue).
    ~stkFrameMain() override;

    // Once, after construction and before the window is shown: the default parameter panels,
    // the layout, the direction entries offered, the position, the button images, the runs
    // window and the help.
    void Init();

    // Fills the parameters from the controls, with the settings that change the results that the
    // last parameter file loaded fixes. False at the first value that cannot be taken,
    // after logging why; what was written before stays written (callers drop the record).
    bool ExtractParamsFromGui(stkParameters& parameters);
    // Shows the parameters in the controls. False at the first name the window does not offer,
    // after logging why; the controls set before keep their new state.
    bool SetParamsToGui(const stkParameters& parameters);

    // Applies the stored number of worker threads ("/Processing/ThreadsNb") to the threads
    // manager; called by the preferences once they are saved.
    void ApplyThreadsNb();

    // Replace the panel of a group by the one of the choice's entry at `selection` (none for
    // entries without parameters). A selection that is not an entry of the group is logged as an
    // error and leaves the group without a panel. Nothing is laid out: call RefreshLayout.
    void SetDirAlgoPanel(int selection);
    void SetPersistenceAlgoPanel(int selection);
    void SetFrictionAlgoPanel(int selection);
    // Lays the window out again at the width of the form, fits its height to the content and pins
    // that size. On a display smaller than the form the window takes the display's size (with
    // room for the scroll bar where there is some) and the form scrolls inside it.
    void RefreshLayout();

    // Showing the window the first time refits it: the toolkit knows the real heights of its
    // controls only once they are realised on the screen.
    bool Show(bool show = true) override;

    // The narrowest that the runs window is made to stay beside the form.
    static const int kRunsWindowMinWidth = 250;

    // The runs window; null before Init and once the window is closing.
    stkFrameRuns* GetFrameRuns() const;
    // The run queue; it lives as long as the window.
    stkRunQueue& GetRunQueue() { return *m_runQueue; }

    // Ends the program as a cancel of every run would: the run under way is cancelled without a
    // question, and the window closes as its close box closes it (the waiting runs are dropped).
    // Dialogs of the framework that are open are answered with Cancel. For a signal that asks the
    // program to end.
    void CloseCancellingRun();
    // The window has begun to close: it waits for the run under way, if any, and then goes.
    bool IsClosing() const { return m_closing; }
    // Shown while the window closes and waits for its run; null otherwise.
    stkDialogClosing* GetDialogClosing() const;

    // The name of the help book that the Help menu opens, and where it is looked for: the folders
    // "help", "../help" and "../../help" of the start-up folder, then "help" and
    // "../share/stavik/help" beside the executable.
    static const char* const kHelpBookName;
    static wxString FindHelpBook();

  protected:
    void OnDirAlgoChanged(wxCommandEvent& event) override;
    void OnPersistenceAlgoChanged(wxCommandEvent& event) override;
    void OnFrictionAlgoChanged(wxCommandEvent& event) override;
    void OnVelocityLimitation(wxCommandEvent& event) override;
    // File "Options" and Help "About": a new preferences or About window each time.
    void OnOpenPreferences(wxCommandEvent& event) override;
    void OnAbout(wxCommandEvent& event) override;
    // Help "Check for updates": the update offer when the check found a newer release, else what
    // the check came to, in a message box.
    void OnCheckUpdates(wxCommandEvent& event) override;
    // "Update available!": the update dialog, the download and verification of the installer, and
    // its installation; where the installer ends the program, the window closes the normal way.
    void OnInstallUpdate(wxCommandEvent& event) override;
    // The check found a newer release (queued by the check's thread): "Update available!" shows.
    void OnUpdateStatus(wxCommandEvent& event);
    void OnStartRun(wxCommandEvent& event) override;
    void OnSaveParameters(wxCommandEvent& event) override;
    void OnLoadParameters(wxCommandEvent& event) override;
    void OnHelp(wxCommandEvent& event) override;
    void OnSupport(wxCommandEvent& event) override;
    void OnReportBug(wxCommandEvent& event) override;
    void OnSuggestImprovement(wxCommandEvent& event) override;
    void OnWebsite(wxCommandEvent& event) override;

    // Closes the window: a run under way is let go on to its end (a paused one is resumed) while
    // the window goes on handling its events and shows which run it waits for, with its progress
    // and a button to cancel it (stkDialogClosing). Once that run has ended, the runs window and
    // this window are destroyed and the waiting runs dropped. Never vetoed; a close asked for
    // while the window already closes changes nothing.
    void OnClose(wxCloseEvent& event);
    // A window whose native window another program destroyed closes the same way.
    void OnNativeWindowLost(wxCommandEvent& event);
    // A control of the form that takes the focus (the keyboard's Tab) is scrolled into view where
    // the form scrolls.
    void OnFormChildFocus(wxChildFocusEvent& event);

    // Seams of the window's outside world, replaced by the tests. The path a file dialog that
    // ended with OK was given; starting a run thread (false when it cannot be started); opening a
    // web page in the default browser (false when none could be opened).
    virtual wxString GetChosenPath(const wxFileDialog& dialog) const;
    virtual bool LaunchRunThread(stkThreadRun* thread);
    virtual bool OpenWebPage(const wxString& url);

    // The panels shown now, children of m_panelMain (owned by it); null when the chosen algorithm
    // has none.
    wxPanel* m_panelDirAlgo;
    wxPanel* m_panelPersistenceAlgo;
    wxPanel* m_panelFrictionAlgo;

    std::unique_ptr<stkRunQueue> m_runQueue;  // owned; with the runs window and the dialog of the close
    wxHtmlHelpController* m_helpController;  // owned
    bool m_closing;  // OnClose has begun: only the run under way still counts
    bool m_closed;   // the close has ended: the windows are destroyed
    wxTimer m_closeTimer;  // tries the end of the close again once no modal dialog is open
    unsigned long m_nativeWindowWatch;  // WatchNativeWindowLoss
    bool m_nativeWindowLost;

  private:
    // The end of a close, once no run is under way: the dialog of the close, the runs window and
    // this window are destroyed, and the waiting runs dropped. Put off while a modal dialog runs
    // its loop (a question still open), and tried again a moment later.
    void FinishClose();
    // The help book, added to the help controller when it was not yet; false (logged) when none
    // can be found.
    bool LoadHelpBook();
    void OpenPage(const wxString& url);

    // Widens the column of the labels in front of the fields when a label's text needs more room.
    void WidenLabelColumn();
    // Moves the window back onto its display where it reaches past an edge.
    void KeepOnDisplay();
    // The runs window beside the form, on the display: on the right, else on the left, else
    // narrower in the larger room beside the form; only with too little room anywhere does it
    // cover the form's right edge.
    void PlaceRunsWindow();
    // The free area of the window's display (without panels and task bars).
    wxRect GetDisplayArea() const;
    // The size of a window that needs the full size: no larger than the display.
    wxSize FitOnDisplay(const wxSize& full) const;
    // Puts the new panel (or none) into the placeholder in place of the old one, after the choice
    // in the tab order, with the program's font and colour.
    void ReplacePanel(wxSizer* placeholder, wxPanel*& current, wxPanel* replacement, wxWindow* choice);

    // Tells, in a warning, the settings that the parameter file fixes and that differ from the
    // user preferences: the runs of the study use the file's.
    void WarnOfFixedProcessing(const wxString& path, const ProcessingParameters& fixed);

    bool m_helpBookLoaded;
    int m_formWidth;  // the width of the whole form, taken at the first layout
    // The settings that change the results as the last parameter file loaded fixes them (none set
    // when it fixes none: the preferences give them when a run starts). Runs queued from here and
    // parameter files saved from here take them.
    ProcessingParameters m_processing;

    wxDECLARE_EVENT_TABLE();
};

#endif
