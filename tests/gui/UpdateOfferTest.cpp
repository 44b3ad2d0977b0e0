// The update dialog and what the main window does with a newer release, against a stand-in
// release service on 127.0.0.1 (https, with a certificate the test makes).

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "DialogAnswerer.h"
#include "HttpsTestServer.h"
#include "MainWindowTestSupport.h"
#include "StandInRelease.h"
#include "TestHelpers.h"
#include "runs/stkEvents.h"
#include "base/stkHelpers.h"
#include "WindowCapture.h"
#include "stkFrameMain.h"
#include "stkMainWindow.h"
#include "stkDialogUpdate.h"
#include "stkUpdateChecker.h"
#include "stkUpdateOffer.h"

using stktest::Click;

namespace {

using stktest::DialogAnswerer;
using stktest::HttpsTestServer;
using stktest::TestMain;

const char* const kInstaller = stktest::StandInRelease::kInstaller;

// The using declarations make the inherited controls public, so a test can read the labels and
// press the buttons directly.
class DialogUpdate : public stkDialogUpdate {
  public:
    DialogUpdate() : stkDialogUpdate(nullptr) {}
    using stkDialogUpdate::m_buttonCancel;
    using stkDialogUpdate::m_buttonUpdateNow;
    using stkDialogUpdate::m_labelNewVersion;
    using stkDialogUpdate::m_labelYourVersion;
};

}  // namespace

// The stand-in service offers 2.2.0 with a signed installer; the process-wide checker is the
// test's.
class UpdateOffer : public ::testing::Test {
  protected:
    // No checker is installed here, so a test can still change what the service offers before it
    // calls Check() or installs a checker itself.
    void SetUp() override {
        ASSERT_TRUE(release.IsOk());
        server = release.server.get();
        settings = release.Settings();
    }
    void TearDown() override { delete SetUpdateChecker(nullptr); }

    void Offer(const std::string& version) { release.OfferRelease(version); }
    // Makes a new process-wide checker and lets it ask the service.
    stkUpdateChecker* Check() {
        stkUpdateChecker* checker = new stkUpdateChecker(settings);  // owned by the process from here on
        delete SetUpdateChecker(checker);
        // The callback is empty, so no window hears of the answer; tests that need the status
        // event send it themselves. Waiting makes the result ready on return. The returned pointer
        // is valid until the checker is next replaced.
        checker->CheckUpdates([]() {});
        checker->WaitForCheck();
        return checker;
    }
    std::vector<std::string> LeftInDownloads() { return release.LeftInDownloads(); }

    stktest::StandInRelease release;
    HttpsTestServer* server = nullptr;  // owned by release
    stkUpdateSettings settings;
};

TEST_F(UpdateOffer, DialogShowsYourVersionAndTheNewOne) {
    ASSERT_TRUE(Check()->IsNewReleaseAvailable());
    DialogUpdate dialog;
    EXPECT_EQ(dialog.GetTitle(), "Update available");
    EXPECT_EQ(dialog.m_labelYourVersion->GetLabel(), GetVersion());
    EXPECT_EQ(dialog.m_labelNewVersion->GetLabel(), "2.2.0");
    EXPECT_EQ(dialog.m_labelNewVersion->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(UpdateOffer, DialogEndsWithOkForUpdateNowAndCancelOtherwise) {
    Check();
    struct Case {
        const char* action;
        int expected;
    };
    for (const Case& c : {Case{"Update now", wxID_OK}, Case{"Cancel", wxID_CANCEL}, Case{"close box", wxID_CANCEL}}) {
        SCOPED_TRACE(c.action);
        DialogUpdate dialog;
        const std::string action = c.action;
        // ShowModal() blocks until the dialog ends, so the action is queued beforehand and runs
        // inside the modal loop. The dialog can be captured by reference because it outlives
        // ShowModal(); the action string is copied.
        dialog.CallAfter([&dialog, action]() {
            if (action == "Update now") {
                Click(dialog.m_buttonUpdateNow);
            } else if (action == "Cancel") {
                Click(dialog.m_buttonCancel);
            } else {
                dialog.Close();
            }
        });
        EXPECT_EQ(dialog.ShowModal(), c.expected);
    }
}

TEST_F(UpdateOffer, AcceptedUpdateIsDownloadedVerifiedAndKeptWhereTheUserIsTold) {
    stkUpdateChecker* checker = Check();
    // One answer per dialog, in order: the first accepts the update, the second closes the message
    // that names the kept file. The answerer has to exist before Run(), which returns only after
    // its dialogs are answered.
    DialogAnswerer answerer({wxID_OK, wxID_OK});
    stkUpdateOffer offer(nullptr, checker, []() { return false; });
    EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Kept);
    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Update available");
    EXPECT_NE(answerer.Dialogs()[1].message.find(offer.GetPath().utf8_string()), std::string::npos)
        << answerer.Dialogs()[1].message;
    EXPECT_EQ(stktest::ReadFileBytes(offer.GetPath().utf8_string()), kInstaller);
}

TEST_F(UpdateOffer, CancelInTheDialogDownloadsNothing) {
    stkUpdateChecker* checker = Check();
    DialogAnswerer answerer({wxID_CANCEL});
    stkUpdateOffer offer(nullptr, checker, []() { return false; });
    EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Declined);
    EXPECT_EQ(server->Requests().size(), 1u);  // the check alone
    EXPECT_TRUE(LeftInDownloads().empty());
}

TEST_F(UpdateOffer, NoNewerReleaseOffersNothing) {
    // Offering the program's own version is the boundary case: equal is not newer.
    Offer(GetVersion().utf8_string());
    stkUpdateChecker* checker = Check();
    // An answer is ready although none should be needed: a dialog opened by mistake would be
    // recorded and fail the check for an empty list.
    DialogAnswerer answerer({wxID_OK});
    stkUpdateOffer offer(nullptr, checker, []() { return false; });
    EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::NotOffered);
    EXPECT_TRUE(answerer.Dialogs().empty());
}

TEST_F(UpdateOffer, TamperedInstallerIsRefusedAndDeleted) {
    HttpsTestServer::Response file;
    file.body = std::string(kInstaller) + " and a little extra";
    // Only the response for the file is replaced, so the rest of the release still belongs to the
    // original installer and the verification has to fail.
    server->Set("/files/stavik-2.2.0.msi", file);
    stkUpdateChecker* checker = Check();
    DialogAnswerer answerer({wxID_OK});
    stkUpdateOffer offer(nullptr, checker, []() { return false; });
    EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Failed);
    EXPECT_TRUE(offer.GetPath().IsEmpty());
    EXPECT_TRUE(LeftInDownloads().empty());
}

TEST_F(UpdateOffer, InstallingDuringARunAsksFirstWhereItWouldEndTheProgram) {
    stkUpdateChecker* checker = Check();
    {
        // "No": nothing is installed and the downloaded file goes.
        DialogAnswerer answerer({wxID_OK, wxID_NO});
        // The last argument, true, stands for an installation that would end the program. Together
        // with the callback's true it makes the second dialog the question about the run, which is
        // answered with No.
        stkUpdateOffer offer(nullptr, checker, []() { return true; }, true);
        EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Declined);
        ASSERT_EQ(answerer.Dialogs().size(), 2u);
        EXPECT_NE(answerer.Dialogs()[1].message.find("A run is under way"), std::string::npos);
        EXPECT_TRUE(LeftInDownloads().empty());
    }
    {
        // No run: no question.
        DialogAnswerer answerer({wxID_OK, wxID_OK});
        // The same checker serves a second offer, since declining the first did not use up the
        // release. Only the callback's answer differs, so it alone accounts for the missing
        // question.
        stkUpdateOffer offer(nullptr, checker, []() { return false; }, true);
        EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Kept);
        ASSERT_EQ(answerer.Dialogs().size(), 2u);
        EXPECT_EQ(answerer.Dialogs()[1].message.find("A run is under way"), std::string::npos);
    }
}

TEST_F(UpdateOffer, UpdateButtonShowsOnlyForANewerRelease) {
    TestMain* main = new TestMain();  // destroyed below
    main->Init();
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer release" : "same release");
        Offer(newer ? "2.2.0" : GetVersion().utf8_string());
        Check();
        // Check() announces nothing to the window, so the status event is sent by hand.
        // ProcessEvent() handles it before returning, and the button can be read at once.
        wxCommandEvent event(stkEVT_UPDATE_STATUS, 0);
        main->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(main->m_buttonUpdateAvailable->IsShown(), newer);
    }
    main->Destroy();
}

TEST_F(UpdateOffer, CheckForUpdatesSaysWhatTheCheckCameTo) {
    TestMain* main = new TestMain();  // destroyed below
    main->Init();
    {
        Offer(GetVersion().utf8_string());
        Check();
        DialogAnswerer answerer({wxID_OK});
        main->Menu("Check for updates");
        ASSERT_EQ(answerer.Dialogs().size(), 1u);
        EXPECT_EQ(answerer.Dialogs()[0].caption, "Message");
        EXPECT_EQ(answerer.Dialogs()[0].message, "There is no update available.\n");
    }
    {
        // With no checker in the process, the menu entry has to say that the check could not be
        // made, not that there is no update.
        delete SetUpdateChecker(nullptr);
        DialogAnswerer answerer({wxID_OK});
        main->Menu("Check for updates");
        ASSERT_EQ(answerer.Dialogs().size(), 1u);
        EXPECT_EQ(answerer.Dialogs()[0].message,
                  "The availability of a new version could not be checked (no update service is configured).");
    }
    main->Destroy();
}

TEST_F(UpdateOffer, AnswerBeforeTheMainWindowIsStillOfferedByTheHelpMenu) {
    // The check answers while there is no main window: nothing is queued, the answer is kept.
    ASSERT_EQ(GetMainWindow(), nullptr);
    stkUpdateChecker* checker = new stkUpdateChecker(settings);  // owned by the process from here on
    delete SetUpdateChecker(checker);
    // Starts as true, so that false afterwards proves the callback ran and found no window to
    // tell. The callback writes to this local variable, so WaitForCheck() has to come before it is
    // read.
    bool announced = true;
    checker->CheckUpdates([&announced]() { announced = AnnounceNewRelease(); });
    checker->WaitForCheck();
    EXPECT_FALSE(announced);

    TestMain* main = new TestMain();  // destroyed below
    main->Init();
    DialogAnswerer answerer({wxID_CANCEL});
    // The window did not exist when the answer came, so the menu has to take the release from the
    // installed checker. Cancel ends the offer after its first dialog.
    main->Menu("Check for updates");
    ASSERT_EQ(answerer.Dialogs().size(), 1u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Update available");
    main->Destroy();
}

TEST_F(UpdateOffer, AnswerAfterTheMainWindowIsGoneIsDropped) {
    TestMain* main = new TestMain();
    main->Init();
    SetMainWindow(main);
    main->Destroy();  // the window forgets itself as it goes
    // Destroy() on a top-level window defers the deletion, so events are processed until the
    // registered pointer is null.
    EXPECT_TRUE(stktest::ProcessEventsUntil([]() { return GetMainWindow() == nullptr; }));

    stkUpdateChecker* checker = new stkUpdateChecker(settings);  // owned by the process from here on
    delete SetUpdateChecker(checker);
    bool announced = true;
    checker->CheckUpdates([&announced]() { announced = AnnounceNewRelease(); });
    checker->WaitForCheck();
    // The release was found, so the false below is due to the missing window and not to a failed
    // check.
    EXPECT_TRUE(checker->IsNewReleaseAvailable());
    EXPECT_FALSE(announced);
}

TEST_F(UpdateOffer, UpdateButtonDownloadsVerifiesAndKeepsTheInstaller) {
    Check();
    TestMain* main = new TestMain();  // destroyed below
    main->Init();
    wxCommandEvent status(stkEVT_UPDATE_STATUS, 0);
    main->GetEventHandler()->ProcessEvent(status);
    ASSERT_TRUE(main->m_buttonUpdateAvailable->IsShown());
    DialogAnswerer answerer({wxID_OK, wxID_OK});
    // The click runs the whole offer before returning, both dialogs included, so the results can
    // be checked straight away.
    Click(main->m_buttonUpdateAvailable);
    ASSERT_EQ(answerer.Dialogs().size(), 2u);
    EXPECT_EQ(answerer.Dialogs()[0].caption, "Update available");
    EXPECT_NE(answerer.Dialogs()[1].message.find("downloaded and its signature verified"), std::string::npos);
    EXPECT_EQ(LeftInDownloads().size(), 1u);
    // The program goes on.
    EXPECT_FALSE(main->IsBeingDeleted());
    main->Destroy();
}
