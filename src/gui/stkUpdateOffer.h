#ifndef STK_UPDATE_OFFER_H
#define STK_UPDATE_OFFER_H

#include <functional>

#include <wx/string.h>

class wxWindow;
class stkUpdateChecker;

// What the main window does with a newer release that the update check found: the update dialog,
// the download and verification of the installer on a thread of their own while the window thread
// shows their progress, the question when installing would end the program during a run, and the
// hand-over to the platform's installer. Window thread.
class stkUpdateOffer {
  public:
    enum class Outcome {
        NotOffered,        // no newer release is known
        Declined,          // "Cancel" in the update dialog, or "No" to ending the program during a run
        Failed,            // nothing verified to install (the reasons are logged)
        Kept,              // no installer on this platform: the verified file was kept, the user told where
        InstallerStarted,  // the installer runs: the caller ends the program its normal way
    };

    // `runActive` tells whether a run is under way; `installerEndsProgram`, whether starting the
    // installer ends the program (where there is one to start).
    stkUpdateOffer(wxWindow* parent, stkUpdateChecker* checker, std::function<bool()> runActive,
                   bool installerEndsProgram = InstallerEndsProgram());
    virtual ~stkUpdateOffer() = default;

    Outcome Run();
    // The path of the verified file (Kept, InstallerStarted); empty otherwise.
    const wxString& GetPath() const { return m_path; }

    // True where the platform has an installer that the program hands the update to and then ends.
    static bool InstallerEndsProgram();

  protected:
    // Downloads and verifies on a thread of its own; the window thread keeps handling its events
    // and shows a progress dialog whose "Cancel" stops the transfer. Seam for the tests.
    virtual wxString Download();

  private:
    wxWindow* m_parent;           // borrowed
    stkUpdateChecker* m_checker;  // borrowed; lives as long as the process
    std::function<bool()> m_runActive;
    bool m_installerEndsProgram;
    wxString m_path;
};

// Tells the main window that the update check found a newer release, by a queued
// stkEVT_UPDATE_STATUS. False when there is no main window (not made yet, or gone): the answer is
// then dropped, and the Help menu's "Check for updates" still offers the release. Any thread.
bool AnnounceNewRelease();

#endif
