/*
 * Leads the user from a known newer release to a started or kept installer. Run asks first,
 * downloads on a worker thread, asks again if a run would be cut short, and then hands the file to
 * the checker; a refusal or failure on the way ends it early. The path is stored only when the
 * installer started or the file was kept. The checker does the transfer and the verification,
 * while this class adds the dialogs and the waiting.
 */
#include "stkUpdateOffer.h"

#include <atomic>
#include <thread>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "runs/stkEvents.h"
#include "stkDialogUpdate.h"
#include "stkMainWindow.h"
#include "stkUpdateChecker.h"

stkUpdateOffer::stkUpdateOffer(wxWindow* parent, stkUpdateChecker* checker, std::function<bool()> runActive,
                               bool installerEndsProgram)
    : m_parent(parent),
      m_checker(checker),
      m_runActive(std::move(runActive)),
      m_installerEndsProgram(installerEndsProgram) {}

// Matches InstallUpdate, which answers Started on Windows alone.
bool stkUpdateOffer::InstallerEndsProgram() {
#if defined(__WINDOWS__)
    return true;
#else
    return false;
#endif
}

stkUpdateOffer::Outcome stkUpdateOffer::Run() {
    // A second Run that ends early must not leave the path of the first one behind.
    m_path.clear();
    if (!m_checker || !m_checker->IsNewReleaseAvailable()) return Outcome::NotOffered;
    {
        stkDialogUpdate dialog(m_parent);
        if (dialog.ShowModal() != wxID_OK) return Outcome::Declined;
    }
    const wxString path = Download();
    if (path.IsEmpty()) return Outcome::Failed;

    // Ending the program in the middle of a run is the user's decision, taken before anything starts.
    if (m_installerEndsProgram && m_runActive && m_runActive()) {
        const int answer = wxMessageBox(
            _("A run is under way. Installing the update ends Stavik, and the run is cancelled. Install it now?"),
            _("Update"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE, m_parent);
        if (answer != wxYES) {
            // The downloaded file has no further use after a "No", so it is not left in the
            // temporary folder.
            wxRemoveFile(path);
            return Outcome::Declined;
        }
    }
    wxBusyCursor wait;
    switch (m_checker->InstallUpdate(path)) {
        case stkUpdateChecker::InstallResult::Started:
            m_path = path;
            return Outcome::InstallerStarted;
        case stkUpdateChecker::InstallResult::Kept:
            m_path = path;
            wxMessageBox(wxString::Format(_("The update has been downloaded and its signature verified:\n%s\n\n"
                                            "Stavik does not install updates on this platform: install it "
                                            "yourself once Stavik is closed."),
                                          path),
                         _("Message"), wxOK | wxCENTRE, m_parent);
            return Outcome::Kept;
        case stkUpdateChecker::InstallResult::Refused:
        default:
            return Outcome::Failed;
    }
}

wxString stkUpdateOffer::Download() {
    std::atomic<bool> done{false};
    wxString path;
    stkUpdateChecker* checker = m_checker;
    // The worker writes path and done by reference, so it must be joined before this function
    // returns.
    std::thread worker([checker, &path, &done]() {
        path = checker->DownloadUpdate();
        done = true;
    });
    {
        wxProgressDialog progress(_("Update"), _("Downloading and verifying the update..."), 100, m_parent,
                                  wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
        while (!done) {
            // Cancelling only sets a request: the loop goes on until the worker has noticed it and
            // returned, and Pulse keeps the dialog responsive meanwhile.
            if (!progress.Pulse()) checker->CancelDownload();
            wxMilliSleep(50);
        }
    }
    worker.join();
    return path;
}

bool AnnounceNewRelease() {
    return QueueToMainWindow(new wxCommandEvent(stkEVT_UPDATE_STATUS, 0));
}
