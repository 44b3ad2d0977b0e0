#ifndef STK_FRAME_MAIN_H
#define STK_FRAME_MAIN_H

#include "stkFrameMainBase.h"

class wxPanel;

// The main window: the layout of stkFrameMainBase with the parameter panel of each chosen
// algorithm under its choice. Window thread only.
class stkFrameMain : public stkFrameMainBase {
  public:
    explicit stkFrameMain(wxWindow* parent);
    // Other threads stop reaching the window before it goes (see stkMainWindow.h).
    ~stkFrameMain() override;

    // Once, after construction and before the window is shown: the default parameter panels,
    // the layout, the direction entries offered, the position and the button images.
    void Init();

    // Replace the panel of a group by the one of the choice's entry at `selection` (none for
    // entries without parameters). A selection that is not an entry of the group is logged as an
    // error and leaves the group without a panel. Nothing is laid out: call RefreshLayout.
    void SetDirAlgoPanel(int selection);
    void SetPersistenceAlgoPanel(int selection);
    void SetFrictionAlgoPanel(int selection);
    // Lays the window out again at its current width, fits its height to the content and pins
    // that size.
    void RefreshLayout();

    // Applies the stored number of worker threads ("/Processing/ThreadsNb") to the threads
    // manager; called by the preferences once they are saved.
    void ApplyThreadsNb();

    // Showing the window the first time refits it: the toolkit knows the real heights of its
    // controls only once they are realised on the screen.
    bool Show(bool show = true) override;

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

    // The panels shown now, children of m_panelMain (owned by it); null when the chosen algorithm
    // has none.
    wxPanel* m_panelDirAlgo;
    wxPanel* m_panelPersistenceAlgo;
    wxPanel* m_panelFrictionAlgo;

  private:
    // Puts the new panel (or none) into the placeholder in place of the old one, after the choice
    // in the tab order, with the program's font and colour.
    // Widens the column of the labels in front of the fields when a label's text needs more room.
    void WidenLabelColumn();
    // Moves the window back onto its display where it reaches past an edge.
    void KeepOnDisplay();
    void ReplacePanel(wxSizer* placeholder, wxPanel*& current, wxPanel* replacement, wxWindow* choice);
};

#endif
