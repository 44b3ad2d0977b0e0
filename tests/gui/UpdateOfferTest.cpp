// The update dialog and what the main window does with a newer release, against a stand-in
// release service on 127.0.0.1 (https, with a certificate the test makes).

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "HttpsTestServer.h"
#include "TestHelpers.h"
#include "base/stkHelpers.h"
#include "stkDialogUpdate.h"
#include "stkUpdateChecker.h"
#include "stkUpdateOffer.h"

namespace {

using stktest::HttpsTestServer;

const char* const kInstaller = "installer bytes: pretend this is Stavik 2.2.0";

class DialogUpdate : public stkDialogUpdate {
  public:
    DialogUpdate() : stkDialogUpdate(nullptr) {}
    using stkDialogUpdate::m_buttonCancel;
    using stkDialogUpdate::m_buttonUpdateNow;
    using stkDialogUpdate::m_labelNewVersion;
    using stkDialogUpdate::m_labelYourVersion;
};

// Answers the modal dialogs in the order they open, the last answer for any later one, and
// records what each said.
class Answers : public wxModalDialogHook {
  public:
    explicit Answers(std::vector<int> answers) : m_answers(std::move(answers)) { Register(); }
    ~Answers() override { Unregister(); }
    struct Shown {
        std::string caption;
        std::string message;
    };
    const std::vector<Shown>& Dialogs() const { return m_shown; }

  protected:
    int Enter(wxDialog* dialog) override {
        Shown shown;
        shown.caption = dialog->GetTitle().utf8_string();
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) shown.message = box->GetMessage().utf8_string();
        m_shown.push_back(shown);
        return m_answers[std::min(m_shown.size(), m_answers.size()) - 1];
    }
    void Exit(wxDialog*) override {}

  private:
    std::vector<int> m_answers;
    std::vector<Shown> m_shown;
};

void Click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

// A release service that offers 2.2.0 with a signed installer; the process-wide checker has asked
// it. Downloads go to a temporary folder of the test's own.
class UpdateOffer : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        m_hadTmp = tmp != nullptr;
        if (tmp) m_previousTmp = tmp;
        downloads = folder.Path() + "downloads";
        wxFileName::Mkdir(downloads, 0700);
        setenv("TMPDIR", downloads.c_str(), 1);

        server = std::make_unique<HttpsTestServer>(folder.Path());
        ASSERT_TRUE(server->IsOk());
        signer = std::make_unique<stktest::TestSigner>(folder.File("publisher.pem"));
        ASSERT_TRUE(signer->IsOk());
        settings.serviceAddress = wxString::FromUTF8(server->Address("/releases/latest"));
        settings.caFile = wxString::FromUTF8(server->CertificateFile());
        settings.publicKeyFile = wxString::FromUTF8(folder.File("publisher.pem"));
        Offer("2.2.0");
        HttpsTestServer::Response file;
        file.body = kInstaller;
        server->Set("/files/stavik-2.2.0.msi", file);
        HttpsTestServer::Response signature;
        signature.body = signer->Sign(kInstaller);
        server->Set("/files/stavik-2.2.0.msi.sig", signature);
    }
    void TearDown() override {
        delete SetUpdateChecker(nullptr);
        server.reset();
        if (m_hadTmp) {
            setenv("TMPDIR", m_previousTmp.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    void Offer(const std::string& version) {
        HttpsTestServer::Response answer;
        answer.body = "{\"url\":\"" + server->Address("/files/stavik-2.2.0.msi") + "\",\"version\":\"" + version + "\"}";
        server->Set("/releases/latest", answer);
    }
    // Makes a new process-wide checker and lets it ask the service.
    stkUpdateChecker* Check() {
        stkUpdateChecker* checker = new stkUpdateChecker(settings);  // owned by the process from here on
        delete SetUpdateChecker(checker);
        checker->CheckUpdates([]() {});
        checker->WaitForCheck();
        return checker;
    }
    std::vector<std::string> LeftInDownloads() {
        std::vector<std::string> names;
        wxDir dir(downloads);
        wxString name;
        for (bool found = dir.GetFirst(&name); found; found = dir.GetNext(&name)) names.push_back(name.utf8_string());
        return names;
    }

    stktest::TempDir folder;
    std::string downloads;
    std::unique_ptr<HttpsTestServer> server;
    std::unique_ptr<stktest::TestSigner> signer;
    stkUpdateSettings settings;

  private:
    std::string m_previousTmp;
    bool m_hadTmp = false;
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
    Answers answerer({wxID_OK, wxID_OK});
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
    Answers answerer({wxID_CANCEL});
    stkUpdateOffer offer(nullptr, checker, []() { return false; });
    EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Declined);
    EXPECT_EQ(server->Requests().size(), 1u);  // the check alone
    EXPECT_TRUE(LeftInDownloads().empty());
}

TEST_F(UpdateOffer, NoNewerReleaseOffersNothing) {
    Offer(GetVersion().utf8_string());
    stkUpdateChecker* checker = Check();
    Answers answerer({wxID_OK});
    stkUpdateOffer offer(nullptr, checker, []() { return false; });
    EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::NotOffered);
    EXPECT_TRUE(answerer.Dialogs().empty());
}

TEST_F(UpdateOffer, TamperedInstallerIsRefusedAndDeleted) {
    HttpsTestServer::Response file;
    file.body = std::string(kInstaller) + " and a little extra";
    server->Set("/files/stavik-2.2.0.msi", file);
    stkUpdateChecker* checker = Check();
    Answers answerer({wxID_OK});
    stkUpdateOffer offer(nullptr, checker, []() { return false; });
    EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Failed);
    EXPECT_TRUE(offer.GetPath().IsEmpty());
    EXPECT_TRUE(LeftInDownloads().empty());
}

TEST_F(UpdateOffer, InstallingDuringARunAsksFirstWhereItWouldEndTheProgram) {
    stkUpdateChecker* checker = Check();
    {
        // "No": nothing is installed and the downloaded file goes.
        Answers answerer({wxID_OK, wxID_NO});
        stkUpdateOffer offer(nullptr, checker, []() { return true; }, true);
        EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Declined);
        ASSERT_EQ(answerer.Dialogs().size(), 2u);
        EXPECT_NE(answerer.Dialogs()[1].message.find("A run is under way"), std::string::npos);
        EXPECT_TRUE(LeftInDownloads().empty());
    }
    {
        // No run: no question.
        Answers answerer({wxID_OK, wxID_OK});
        stkUpdateOffer offer(nullptr, checker, []() { return false; }, true);
        EXPECT_EQ(offer.Run(), stkUpdateOffer::Outcome::Kept);
        ASSERT_EQ(answerer.Dialogs().size(), 2u);
        EXPECT_EQ(answerer.Dialogs()[1].message.find("A run is under way"), std::string::npos);
    }
}
