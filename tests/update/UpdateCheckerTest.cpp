// The release-update check against a stand-in release service on 127.0.0.1 (https, with a
// certificate the test makes), and the verification of a downloaded installer.

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "HttpsTestServer.h"
#include "StandInRelease.h"
#include "TestHelpers.h"
#include "TestWait.h"
#include "base/stkHelpers.h"
#include "stkUpdateChecker.h"

namespace {

// An answer that a service holds back this long never comes in a test that passes: ten times as
// long as a test may wait for anything.
const int kLateAnswerMs = 10 * stktest::kStallMs;


using stktest::HttpsTestServer;

const char* const kInstaller = stktest::StandInRelease::kInstaller;

// The stand-in service offers 2.2.0 with a signed installer.
class UpdateService : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(release.IsOk());
        server = release.server.get();
        signer = release.signer.get();
        settings = release.Settings();
    }

    void Answer(const std::string& body) { release.Answer(body); }
    void OfferRelease(const std::string& version) { release.OfferRelease(version); }
    void SetInstaller(const std::string& content, const std::string& signature) {
        release.SetInstaller(content, signature);
    }
    std::vector<std::string> LeftInDownloads() { return release.LeftInDownloads(); }

    // Runs the check to its end; returns how often the checker announced a new release.
    int Check(stkUpdateChecker& checker) {
        int announced = 0;
        EXPECT_EQ(checker.CheckUpdates([&announced]() { ++announced; }), 0);
        checker.WaitForCheck();
        return announced;
    }

    stktest::StandInRelease release;
    HttpsTestServer* server = nullptr;        // owned by release
    stktest::TestSigner* signer = nullptr;    // owned by release
    stkUpdateSettings settings;
    stktest::LogCapture log;
};

}  // namespace

TEST(UpdateSettings, NoServiceByDefaultSoNothingIsAskedAndTheStatusSaysSo) {
    stkUpdateSettings settings = stkUpdateSettings::FromPreferences();
    EXPECT_TRUE(settings.serviceAddress.IsEmpty());
    EXPECT_TRUE(settings.publicKeyFile.IsEmpty());
    EXPECT_EQ(settings.platform, "linux");
    EXPECT_EQ(settings.channel, "stable");

    stkUpdateChecker checker(settings);
    bool announced = false;
    EXPECT_EQ(checker.CheckUpdates([&announced]() { announced = true; }), stkUpdateChecker::kNoService);
    checker.WaitForCheck();
    EXPECT_FALSE(announced);
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kNoService);
    EXPECT_EQ(checker.GetUpdateStatusMessage(),
              "The availability of a new version could not be checked (no update service is configured).");
    EXPECT_TRUE(checker.DownloadUpdate().IsEmpty());
}

TEST_F(UpdateService, NewerReleaseIsOfferedWithItsVersionAndAddress) {
    stkUpdateChecker checker(settings);
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kStatusUnknown);
    EXPECT_EQ(Check(checker), 1);
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kNewRelease);
    EXPECT_TRUE(checker.IsNewReleaseAvailable());
    EXPECT_EQ(checker.GetNewVersion(), "2.2.0");
    EXPECT_EQ(checker.GetDownloadAddress(), server->Address("/files/stavik-2.2.0.msi"));
    EXPECT_EQ(checker.GetUpdateStatusMessage(), "A new version is available.\n");
    // The request names the product, our version, the platform of the build and the channel.
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0],
              "/releases/latest?product=stavik&version=" + GetVersion().utf8_string() + "&platform=linux&channel=stable");
    wxLog::FlushActive();
    EXPECT_TRUE(log.Has(wxLOG_Message, "A new version is available.\n")) << log.Dump();

    // The release data alone, asked again.
    stkUpdateChecker other(settings);
    EXPECT_TRUE(other.GetUpdateData());
    EXPECT_EQ(other.GetNewVersion(), "2.2.0");
    EXPECT_EQ(other.GetDownloadAddress(), server->Address("/files/stavik-2.2.0.msi"));
}

TEST_F(UpdateService, SameOrOlderReleaseIsNoUpdate) {
    for (const std::string& version : {GetVersion().utf8_string(), std::string("2.0.9"), std::string("1.99.99")}) {
        SCOPED_TRACE(version);
        OfferRelease(version);
        stkUpdateChecker checker(settings);
        EXPECT_EQ(Check(checker), 0);
        EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kNoNewRelease);
        EXPECT_EQ(checker.GetUpdateStatusMessage(), "There is no update available.\n");
        EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
        EXPECT_TRUE(checker.DownloadUpdate().IsEmpty());
    }
}

TEST_F(UpdateService, AnswerWithoutWellFormedUrlOrVersionIsNoUpdate) {
    const std::string url = server->Address("/files/stavik-2.2.0.msi");
    const std::vector<std::string> answers = {
        "{\"version\":\"2.2.0\"}",                                      // no url
        "{\"url\":\"" + url + "\"}",                                    // no version
        "{\"url\": \"" + url + "\",\"version\": \"2.2.0\"}",            // spaces around the colon
        "{\"url\":\"" + url + "\",\"version\":\"2.2.0",                 // cut before the version's end
        "{\"url\":\"" + url,                                            // cut inside the url
        "{\"url\":\"\",\"version\":\"2.2.0\"}",                         // empty url
        "{\"url\":\"" + url + "\",\"version\":\"two\"}",                // not a version
        "{\"url\":\"" + url + "\",\"version\":\"2..0\"}",
        "{\"url\":\"" + url + "\",\"version\":\"\"}",
        "",
        "\"url\":\"",
        "not json at all",
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        Answer(answer);
        stkUpdateChecker checker(settings);
        EXPECT_EQ(Check(checker), 0);
        EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kNoNewRelease);
        EXPECT_FALSE(checker.GetUpdateData());
        EXPECT_TRUE(checker.GetDownloadAddress().IsEmpty());
        EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
    }
}

TEST(UpdateReleaseData, MembersAreTakenByThePlainSearch) {
    std::string value;
    EXPECT_TRUE(stkUpdateChecker::FindMember("{\"url\":\"https://a/b.msi\",\"version\":\"2.2.0\"}", "url", value));
    EXPECT_EQ(value, "https://a/b.msi");
    EXPECT_TRUE(stkUpdateChecker::FindMember("{\"url\":\"https://a/b.msi\",\"version\":\"2.2.0\"}", "version", value));
    EXPECT_EQ(value, "2.2.0");
    EXPECT_FALSE(stkUpdateChecker::FindMember("{\"url\":\"https://a/\\\"b\"}", "url", value));
    EXPECT_FALSE(stkUpdateChecker::FindMember("{\"url\":\"https://a/\nb\"}", "url", value));

    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {{"2.2.0", "2.1.0", true},  {"2.1.1", "2.1.0", true},  {"3", "2.1.0", true},
                          {"2.10.0", "2.9.0", true}, {"2.1.0", "2.1.0", false}, {"2.1", "2.1.0", false},
                          {"2.0.9", "2.1.0", false}, {"-3.0.0", "2.1.0", false}, {"2.2.0a", "2.1.0", false},
                          {"", "2.1.0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate);
        EXPECT_EQ(stkUpdateChecker::IsNewerVersion(c.candidate, c.current), c.newer);
    }
}

TEST_F(UpdateService, ServiceErrorOrUntrustedCertificateIsACheckThatFailed) {
    HttpsTestServer::Response failure;
    failure.status = 500;
    failure.body = "{\"url\":\"" + server->Address("/files/stavik-2.2.0.msi") + "\",\"version\":\"2.2.0\"}";
    server->Set("/releases/latest", failure);
    {
        stkUpdateChecker checker(settings);
        EXPECT_EQ(Check(checker), 0);
        EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kServiceError);
        EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
    }
    OfferRelease("2.2.0");
    // Without the test's authority the certificate is not trusted: nothing is taken from the answer.
    stkUpdateSettings untrusted = settings;
    untrusted.caFile.clear();
    stkUpdateChecker checker(untrusted);
    EXPECT_EQ(Check(checker), 0);
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kUnreachable);
    EXPECT_EQ(checker.GetUpdateStatusMessage(),
              "The availability of a new version could not be checked (the update service could not be reached).");
}

TEST_F(UpdateService, HttpServiceAddressIsNotAsked) {
    settings.serviceAddress = wxString::Format("http://127.0.0.1:%d/releases/latest", server->Port());
    stkUpdateChecker checker(settings);
    EXPECT_EQ(Check(checker), 0);
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kUnreachable);
    EXPECT_TRUE(server->Requests().empty());
}

// The service answers far later than any loaded machine needs to give up after its one second:
// the check ends long before the answer comes.
TEST_F(UpdateService, SlowServiceTimesOut) {
    HttpsTestServer::Response slow;
    slow.body = "{\"url\":\"" + server->Address("/files/stavik-2.2.0.msi") + "\",\"version\":\"2.2.0\"}";
    slow.delayMilliseconds = kLateAnswerMs;
    server->Set("/releases/latest", slow);
    settings.answerTimeout = 1;
    stkUpdateChecker checker(settings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Check(checker), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLateAnswerMs / 2));
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kUnreachable);
    EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
}

TEST_F(UpdateService, StoppingTheCheckerEndsATransferUnderWay) {
    HttpsTestServer::Response slow;
    slow.body = "{}";
    slow.delayMilliseconds = kLateAnswerMs;
    server->Set("/releases/latest", slow);
    const auto start = std::chrono::steady_clock::now();
    {
        stkUpdateChecker checker(settings);
        EXPECT_EQ(checker.CheckUpdates([]() {}), 0);
        // Under way: the service has the request and holds its answer back.
        EXPECT_TRUE(stktest::WaitUntil([this]() { return !server->Requests().empty(); }));
    }  // the destructor stops the transfer and waits for the thread
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLateAnswerMs / 2));
}

TEST_F(UpdateService, SignedInstallerIsDownloadedVerifiedAndKeptOnThisPlatform) {
    stkUpdateChecker checker(settings);
    ASSERT_EQ(Check(checker), 1);
    const wxString path = checker.DownloadUpdate();
    ASSERT_FALSE(path.IsEmpty()) << log.Dump();
    EXPECT_TRUE(path.StartsWith(wxString::FromUTF8(release.downloads)));
    EXPECT_EQ(stktest::ReadFileBytes(path.utf8_string()), kInstaller);
    // No installer applies here: the verified file stays for the user, the program goes on.
    EXPECT_EQ(checker.InstallUpdate(path), stkUpdateChecker::InstallResult::Kept);
    EXPECT_TRUE(wxFileName::FileExists(path));
    wxRemoveFile(path);
}

TEST_F(UpdateService, InstallerThatFailsItsCheckIsDeletedAndNeverInstalled) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* why;  // part of the error logged
    };
    const std::string other = std::string(kInstaller) + " with a little something added";
    const Case cases[] = {
        {"tampered", [&]() { SetInstaller(other, signer->Sign(kInstaller)); }, "does not match the publisher's key"},
        {"signed by another key", [&]() {
             stktest::TestSigner stranger(release.folder.File("stranger.pem"));
             SetInstaller(kInstaller, stranger.Sign(kInstaller));
         }, "does not match the publisher's key"},
        {"unsigned", [&]() {
             HttpsTestServer::Response file;
             file.body = kInstaller;
             server->Set("/files/stavik-2.2.0.msi", file);
             server->Set("/files/stavik-2.2.0.msi.sig", HttpsTestServer::Response{404, "", 0, std::string::npos});
         }, "signature of the update could not be downloaded"},
        {"cut short", [&]() {
             HttpsTestServer::Response file;
             file.body = kInstaller;
             file.sendOnly = 10;
             server->Set("/files/stavik-2.2.0.msi", file);
             HttpsTestServer::Response sig;
             sig.body = signer->Sign(kInstaller);
             server->Set("/files/stavik-2.2.0.msi.sig", sig);
         }, "stavik-2.2.0.msi failed"},
        {"not found", [&]() {
             server->Set("/files/stavik-2.2.0.msi", HttpsTestServer::Response{404, "Not here", 0, std::string::npos});
         }, "HTTP status 404"},
        {"no publisher key set", [&]() { settings.publicKeyFile.clear(); }, "No public key is configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetInstaller(kInstaller, signer->Sign(kInstaller));
        const wxString key = settings.publicKeyFile;
        c.arrange();
        log.Clear();
        stkUpdateChecker checker(settings);
        ASSERT_EQ(Check(checker), 1);
        EXPECT_TRUE(checker.DownloadUpdate().IsEmpty());
        wxLog::FlushActive();
        EXPECT_TRUE(log.Contains(c.why)) << log.Dump();
        EXPECT_TRUE(LeftInDownloads().empty());
        EXPECT_EQ(checker.InstallUpdate(wxString()), stkUpdateChecker::InstallResult::Refused);
        settings.publicKeyFile = key;
    }
}

TEST_F(UpdateService, FileChangedAfterItsDownloadIsRefusedAndDeleted) {
    stkUpdateChecker checker(settings);
    ASSERT_EQ(Check(checker), 1);
    const wxString path = checker.DownloadUpdate();
    ASSERT_FALSE(path.IsEmpty());
    stktest::WriteFileBytes(path.utf8_string(), "something else entirely");
    EXPECT_EQ(checker.InstallUpdate(path), stkUpdateChecker::InstallResult::Refused);
    EXPECT_FALSE(wxFileName::FileExists(path));
}

TEST_F(UpdateService, HttpDownloadAddressIsRefused) {
    Answer("{\"url\":\"http://127.0.0.1:" + std::to_string(server->Port()) +
           "/files/stavik-2.2.0.msi\",\"version\":\"2.2.0\"}");
    stkUpdateChecker checker(settings);
    ASSERT_EQ(Check(checker), 1);
    EXPECT_TRUE(checker.DownloadUpdate().IsEmpty());
    EXPECT_TRUE(LeftInDownloads().empty());
    // Only the service was asked: no request went to the download address.
    EXPECT_EQ(server->Requests().size(), 1u);
    wxLog::FlushActive();
    EXPECT_TRUE(log.Contains("is not an https address")) << log.Dump();
}
