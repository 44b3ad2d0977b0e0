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
    // A failed assertion here makes GoogleTest skip the test body, so the tests can use server and
    // signer without a null check.
    void SetUp() override {
        ASSERT_TRUE(release.IsOk());
        server = release.server.get();
        signer = release.signer.get();
        // Each test has its own fixture and so its own settings, which it may change before it
        // makes a checker.
        settings = release.Settings();
    }

    void Answer(const std::string& body) { release.Answer(body); }
    void OfferRelease(const std::string& version) { release.OfferRelease(version); }
    void SetInstaller(const std::string& content) { release.SetInstaller(content); }
    void SetRecord(const std::string& record, const std::string& signature) { release.SetRecord(record, signature); }
    std::vector<std::string> LeftInDownloads() { return release.LeftInDownloads(); }

    // Runs the check to its end; returns how often the checker announced a new release.
    int Check(stkUpdateChecker& checker) {
        // The callback holds this local by reference; it is read, and goes out of scope, after
        // WaitForCheck() has returned.
        int announced = 0;
        // Zero says that the check was started, not that it went well: a check that later fails
        // returns it too. The outcome is in GetStatus().
        EXPECT_EQ(checker.CheckUpdates([&announced]() { ++announced; }), 0);
        checker.WaitForCheck();
        return announced;
    }

    // The check offers the release; its download is refused for the reason, leaves nothing behind,
    // and nothing can be installed.
    void ExpectDownloadRefused(const char* why) {
        // Drops the messages of earlier cases, which could otherwise satisfy the search for the
        // reason below.
        log.Clear();
        // Made here and not by the caller, so that it works with the settings as the case has just
        // arranged them.
        stkUpdateChecker checker(settings);
        // A failure leaves this helper alone; a loop in the calling test goes on with its next
        // case.
        ASSERT_EQ(Check(checker), 1);
        EXPECT_TRUE(checker.DownloadUpdate().IsEmpty());
        wxLog::FlushActive();
        EXPECT_TRUE(log.Contains(why)) << log.Dump();
        // Neither a partial file nor a complete one that was turned down may stay in the folder.
        EXPECT_TRUE(LeftInDownloads().empty());
        // The empty path is what the failed download returned, so this is the step of a caller who
        // passes the result on unchecked.
        EXPECT_EQ(checker.InstallUpdate(wxString()), stkUpdateChecker::InstallResult::Refused);
    }

    // Members are destroyed in reverse order: the log capture goes first and puts the previous
    // target back, and the release that server and signer point into goes last. For the same
    // reason, what is logged while the release is being built is not captured.
    stktest::StandInRelease release;
    HttpsTestServer* server = nullptr;        // owned by release
    stktest::TestSigner* signer = nullptr;    // owned by release
    stkUpdateSettings settings;
    stktest::LogCapture log;
};

}  // namespace

// Without an address CheckUpdates() returns kNoService itself instead of 0. The later calls must
// cope with a check that was never started: WaitForCheck() comes back, the callback stays uncalled
// and the download gives an empty path.
TEST(UpdateSettings, NoServiceByDefaultSoNothingIsAskedAndTheStatusSaysSo) {
    stkUpdateSettings settings = stkUpdateSettings::FromPreferences();
    EXPECT_TRUE(settings.serviceAddress.IsEmpty());
    EXPECT_TRUE(settings.publicKeyFile.IsEmpty());
    // The expected value ties this test to a Linux build.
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
    // Before the first check the status is unknown, which is distinct from having found no new
    // release.
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kStatusUnknown);
    EXPECT_EQ(Check(checker), 1);
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kNewRelease);
    EXPECT_TRUE(checker.IsNewReleaseAvailable());
    EXPECT_EQ(checker.GetNewVersion(), "2.2.0");
    EXPECT_EQ(checker.GetDownloadAddress(), server->Address("/files/stavik-2.2.0.msi"));
    EXPECT_EQ(checker.GetUpdateStatusMessage(), "A new version is available.\n");
    // The request names the product, our version, the platform of the build and the channel.
    ASSERT_EQ(server->Requests().size(), 1u);
    // The whole request is compared as one text, so the order of the parameters counts as well as
    // their values. The assertion before it keeps the index valid.
    EXPECT_EQ(server->Requests()[0],
              "/releases/latest?product=stavik&version=" + GetVersion().utf8_string() + "&platform=linux&channel=stable");
    // The check runs on a thread of its own, and wx queues what other threads log until the main
    // thread flushes it.
    wxLog::FlushActive();
    EXPECT_TRUE(log.Has(wxLOG_Message, "A new version is available.\n")) << log.Dump();

    // The release data alone, asked again.
    stkUpdateChecker other(settings);
    // Called directly, without CheckUpdates() and its callback. The second checker has found
    // nothing yet, so its version and address can come from this call alone.
    EXPECT_TRUE(other.GetUpdateData());
    EXPECT_EQ(other.GetNewVersion(), "2.2.0");
    EXPECT_EQ(other.GetDownloadAddress(), server->Address("/files/stavik-2.2.0.msi"));
}

TEST_F(UpdateService, SameOrOlderReleaseIsNoUpdate) {
    // The running version itself is the boundary: equal is not newer. In 1.99.99 the later parts
    // are large but the first one decides, so it ranks below 2.0.9.
    for (const std::string& version : {GetVersion().utf8_string(), std::string("2.0.9"), std::string("1.99.99")}) {
        SCOPED_TRACE(version);
        OfferRelease(version);
        stkUpdateChecker checker(settings);
        EXPECT_EQ(Check(checker), 0);
        EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kNoNewRelease);
        EXPECT_EQ(checker.GetUpdateStatusMessage(), "There is no update available.\n");
        // The version of a release that is not offered is not kept, and without an offer there is
        // nothing to download.
        EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
        EXPECT_TRUE(checker.DownloadUpdate().IsEmpty());
    }
}

TEST_F(UpdateService, AnswerWithoutWellFormedUrlOrVersionIsNoUpdate) {
    // A well-formed address, so that an answer using it is turned down for its other flaw and not
    // for the address.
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
        // An answer that cannot be read counts as no new release, not as a service error: the
        // transfer itself went well.
        EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kNoNewRelease);
        EXPECT_FALSE(checker.GetUpdateData());
        // Version and address are taken together or not at all: several of these answers hold a
        // good address beside a bad version, and it is still not kept.
        EXPECT_TRUE(checker.GetDownloadAddress().IsEmpty());
        EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
    }
}

// The search expects the name, the colon and the value with no spaces between them, and it refuses
// a value it would have to decode.
TEST(UpdateReleaseData, MembersAreTakenByThePlainSearch) {
    std::string value;
    EXPECT_TRUE(stkUpdateChecker::FindMember("{\"url\":\"https://a/b.msi\",\"version\":\"2.2.0\"}", "url", value));
    EXPECT_EQ(value, "https://a/b.msi");
    EXPECT_TRUE(stkUpdateChecker::FindMember("{\"url\":\"https://a/b.msi\",\"version\":\"2.2.0\"}", "version", value));
    EXPECT_EQ(value, "2.2.0");
    // The value holds an escaped quote. Ending at that quote would yield a wrong address, so the
    // member counts as not found.
    EXPECT_FALSE(stkUpdateChecker::FindMember("{\"url\":\"https://a/\\\"b\"}", "url", value));
    // The C++ escape puts a real line break into the value, which is refused too.
    EXPECT_FALSE(stkUpdateChecker::FindMember("{\"url\":\"https://a/\nb\"}", "url", value));

    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // Parts are compared as numbers from the left: 2.10.0 beats 2.9.0 because 10 > 9, although as
    // text "10" sorts before "9". With 3 the first part settles it, and 2.1 is not newer than
    // 2.1.0. A text that is not a version is never newer, even when it starts like a higher one,
    // as 2.2.0a does.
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
    // The body is a complete offer of a newer version, so the status 500 is the one reason to turn
    // it down.
    failure.body = "{\"url\":\"" + server->Address("/files/stavik-2.2.0.msi") + "\",\"version\":\"2.2.0\"}";
    server->Set("/releases/latest", failure);
    {
        stkUpdateChecker checker(settings);
        EXPECT_EQ(Check(checker), 0);
        EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kServiceError);
        EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
    }
    // Puts the good answer back, so that the second half can fail on the certificate alone.
    OfferRelease("2.2.0");
    // Without the test's authority the certificate is not trusted: nothing is taken from the answer.
    stkUpdateSettings untrusted = settings;
    untrusted.caFile.clear();
    stkUpdateChecker checker(untrusted);
    EXPECT_EQ(Check(checker), 0);
    // The connection fails before any HTTP status arrives, hence unreachable and not a service
    // error.
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kUnreachable);
    EXPECT_EQ(checker.GetUpdateStatusMessage(),
              "The availability of a new version could not be checked (the update service could not be reached).");
}

// A service that sends the check on to an http address was reported as one that "answered with an
// error"; it says what happened.
TEST_F(UpdateService, RedirectToHttpIsRefusedAndSaidSo) {
    HttpsTestServer::Response redirect;
    redirect.status = 302;
    // The same host, port and path as the service, with http in place of https: the scheme is the
    // one thing to object to.
    redirect.location = "http://127.0.0.1:" + std::to_string(server->Port()) + "/releases/latest";
    server->Set("/releases/latest", redirect);
    stkUpdateChecker checker(settings);
    EXPECT_EQ(Check(checker), 0);
    // A status of its own, apart from kServiceError, gives the user a message that names the
    // cause.
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kRedirectRefused);
    EXPECT_EQ(checker.GetUpdateStatusMessage(),
              "The availability of a new version could not be checked (the update service sent the check on to an "
              "address that is not https).");
    // The one request is the check itself; the redirect was not followed.
    EXPECT_EQ(server->Requests().size(), 1u);
    wxLog::FlushActive();
    EXPECT_TRUE(log.Contains("which is not an https address")) << log.Dump();
}

TEST_F(UpdateService, HttpServiceAddressIsNotAsked) {
    // Differs from the working address in its scheme, so a request would have reached the server's
    // port had one been sent.
    settings.serviceAddress = wxString::Format("http://127.0.0.1:%d/releases/latest", server->Port());
    stkUpdateChecker checker(settings);
    // The check still starts and returns 0; the address is refused while it runs, and this shows
    // in the status.
    EXPECT_EQ(Check(checker), 0);
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kUnreachable);
    EXPECT_TRUE(server->Requests().empty());
}

// The service answers far later than any loaded machine needs to give up after its one second:
// the check ends long before the answer comes.
TEST_F(UpdateService, SlowServiceTimesOut) {
    HttpsTestServer::Response slow;
    slow.body = "{\"url\":\"" + server->Address("/files/stavik-2.2.0.msi") + "\",\"version\":\"2.2.0\"}";
    // kLateAnswerMs is 10 * 120000 ms, or 20 minutes, against an answer timeout of one second.
    slow.delayMilliseconds = kLateAnswerMs;
    server->Set("/releases/latest", slow);
    settings.answerTimeout = 1;
    stkUpdateChecker checker(settings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Check(checker), 0);
    // The limit is 10 minutes: far above the one-second timeout, so a loaded machine passes, yet
    // well below the 20 minutes of the answer, so a checker that waited for it fails.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLateAnswerMs / 2));
    EXPECT_EQ(checker.GetStatus(), stkUpdateChecker::kUnreachable);
    EXPECT_TRUE(checker.GetNewVersion().IsEmpty());
}

// The answer timeout is left as the fixture has it; what ends the transfer here is the destructor.
TEST_F(UpdateService, StoppingTheCheckerEndsATransferUnderWay) {
    HttpsTestServer::Response slow;
    // The content does not matter, since the checker is gone long before the answer would be sent.
    slow.body = "{}";
    slow.delayMilliseconds = kLateAnswerMs;
    server->Set("/releases/latest", slow);
    // Taken before the block, so that the time spent in the checker's destructor is measured too.
    const auto start = std::chrono::steady_clock::now();
    {
        stkUpdateChecker checker(settings);
        // Starts the check without WaitForCheck(), which would sit out the transfer. The wait that
        // follows matters: if the checker went before its request arrived, the test could pass
        // with no transfer to stop.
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
    // The file must lie in the configured download folder.
    EXPECT_TRUE(path.StartsWith(wxString::FromUTF8(release.downloads)));
    // Compared byte for byte, so a truncated or altered copy would show.
    EXPECT_EQ(stktest::ReadFileBytes(path.utf8_string()), kInstaller);
    // No installer applies here: the verified file stays for the user, the program goes on.
    EXPECT_EQ(checker.InstallUpdate(path), stkUpdateChecker::InstallResult::Kept);
    EXPECT_TRUE(wxFileName::FileExists(path));
    // A kept installer is left to its user, so the test clears it away itself.
    wxRemoveFile(path);
}

TEST_F(UpdateService, InstallerThatFailsItsCheckIsDeletedAndNeverInstalled) {
    struct Case {
        const char* name;
        // Run after a complete, valid release has been published, so each case spoils one thing
        // and the reason logged belongs to it.
        std::function<void()> arrange;
        const char* why;  // part of the error logged
    };
    // Begins with the genuine content and goes on, so the difference lies in the added end.
    const std::string other = std::string(kInstaller) + " with a little something added";
    const std::string record = stktest::StandInRelease::RecordText("2.2.0", kInstaller);
    const Case cases[] = {
        {"tampered", [&]() { SetInstaller(other); }, "its SHA-256 digest differs"},
        {"record signed by another key", [&]() {
             // The record's text is the right one; the key that signed it is not the one the
             // settings name.
             stktest::TestSigner stranger(release.folder.File("stranger.pem"));
             SetRecord(record, stranger.Sign(record));
         }, "does not match the publisher's key"},
        {"record changed after its signature", [&]() {
             // The signature belongs to the unchanged record. The record's digest does not fit the
             // published installer either, but the expected reason is the signature, which shows
             // that it is checked first.
             SetRecord(stktest::StandInRelease::RecordText("2.2.0", other), signer->Sign(record));
         }, "does not match the publisher's key"},
        {"unsigned record", [&]() {
             server->Set("/files/stavik-2.2.0.msi.release.sig", HttpsTestServer::Response{404, "", 0, std::string::npos, ""});
         }, "signed release record of the update could not be downloaded"},
        {"no record", [&]() {
             server->Set("/files/stavik-2.2.0.msi.release", HttpsTestServer::Response{404, "", 0, std::string::npos, ""});
         }, "signed release record of the update could not be downloaded"},
        {"record of another product", [&]() {
             // Signed with the right key and carrying the right digest: a valid signature does not
             // make up for a record that names another product.
             const std::string theirs = stktest::StandInRelease::RecordText("2.2.0", kInstaller, "other");
             SetRecord(theirs, signer->Sign(theirs));
         }, "is for other, not for Stavik"},
        {"record that is not one", [&]() {
             // The signature is good again, so what is refused is the form: the line that
             // identifies the record is missing.
             const std::string text = "name=stavik\nversion=2.2.0\n";
             SetRecord(text, signer->Sign(text));
         }, "is not one this program reads (its first line is not \"Stavik release record 1\")"},
        {"cut short", [&]() {
             HttpsTestServer::Response file;
             file.body = kInstaller;
             // The service stops after 10 bytes of the installer, so the transfer itself fails,
             // and the part received must not stay in the folder.
             file.sendOnly = 10;
             server->Set("/files/stavik-2.2.0.msi", file);
         }, "stavik-2.2.0.msi failed"},
        {"not found", [&]() {
             server->Set("/files/stavik-2.2.0.msi", HttpsTestServer::Response{404, "Not here", 0, std::string::npos, ""});
         }, "HTTP status 404"},
        {"no publisher key set", [&]() { settings.publicKeyFile.clear(); }, "No public key is configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a whole valid release back, so that nothing the previous case did to the service's
        // files carries over.
        release.PublishRelease("2.2.0", kInstaller);
        // A case may clear the key in the shared settings. Saving and restoring it keeps the cases
        // independent of their order.
        const wxString key = settings.publicKeyFile;
        c.arrange();
        ExpectDownloadRefused(c.why);
        settings.publicKeyFile = key;
    }
}

// The signature covered the installer's bytes only: an old installer with its genuine signature,
// announced as 9.9.9, was downloaded, verified and kept (on Windows it would have been run). The
// publisher now signs the release's name, version and installer digest together, and the client
// takes only the record of the release announced, newer than its own version, and only the
// installer of that record.
TEST_F(UpdateService, ReplayedReleaseIsRefused) {
    const std::string oldInstaller = "installer bytes: pretend this is Stavik 2.0.0";
    // Built from the old installer's own bytes, so record and installer agree with each other and
    // the signature is genuine.
    const std::string oldRecord = stktest::StandInRelease::RecordText("2.0.0", oldInstaller);
    const std::string newRecord = stktest::StandInRelease::RecordText("2.2.0", kInstaller);
    // Has the digest of the installer that is served, so its version alone is wrong.
    const std::string laterRecord = stktest::StandInRelease::RecordText("2.3.0", kInstaller);
    struct Case {
        const char* name;
        const char* announced;
        std::string installer;
        std::string record;  // signed by the publisher
        const char* why;
    };
    // In the first case 9.9.9 is above our version, so the check offers it, and the refusal comes
    // when the record says 2.0.0. In the second the versions agree, 2.2.0 and 2.2.0, and the
    // digest of the old bytes gives it away. In the third the digest fits, but 2.3.0 is not the
    // version announced; a higher number does not help.
    const Case cases[] = {
        {"old release announced as newer", "9.9.9", oldInstaller, oldRecord,
         "is for version 2.0.0, but the update service announced 9.9.9"},
        {"old installer under the new record", "2.2.0", oldInstaller, newRecord, "its SHA-256 digest differs"},
        {"record of another version", "2.2.0", kInstaller, laterRecord,
         "is for version 2.3.0, but the update service announced 2.2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferRelease(c.announced);
        SetInstaller(c.installer);
        // Each record gets a valid signature, so no case can be turned down for its key.
        SetRecord(c.record, signer->Sign(c.record));
        ExpectDownloadRefused(c.why);
    }
}

TEST(UpdateReleaseRecord, RecordNamesTheRelease) {
    struct Case {
        const char* text;
        const char* why;  // empty: read
    };
    // Sixty-four lowercase hexadecimal digits: the right form, which is what parsing looks at. No
    // file needs to match it.
    const std::string digest(64, 'a');
    const std::string good = "Stavik release record 1\nname=stavik\nversion=2.2.0\nsha256=" + digest + "\n";
    // Each text stops at a different rule: the first line, then a missing, repeated or unknown
    // entry, then the form of the digest. The second text also has an empty digest, but its first
    // line is judged before that.
    const Case cases[] = {
        {"", "its first line is not \"Stavik release record 1\""},
        {"Stavik release record 2\nname=stavik\nversion=2.2.0\nsha256=", "its first line is not"},
        {"Stavik release record 1\nname=stavik\nversion=2.2.0\n", "it lacks its name, its version or its digest"},
        {"Stavik release record 1\nname=stavik\nname=stavik\nversion=2.2.0\n", "repeats one"},
        {"Stavik release record 1\nname=stavik\nchannel=stable\n", "is not one of its entries"},
        {"Stavik release record 1\nname=stavik\nversion=2.2.0\nsha256=ABC\n", "64 lowercase hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        stkReleaseRecord record;
        wxString why;
        EXPECT_FALSE(stkUpdateChecker::ParseReleaseRecord(c.text, record, why));
        // The expected reason is searched for as a part, so the message may say more around it.
        EXPECT_NE(why.Find(c.why), wxNOT_FOUND) << why;
    }
    // The same record with LF and with CRLF line ends. The values must come out equal, so no
    // carriage return may cling to them.
    for (const std::string& text : {good, std::string("Stavik release record 1\r\nname=stavik\r\nversion=2.2.0\r\n"
                                                      "sha256=") + digest + "\r\n"}) {
        stkReleaseRecord record;
        wxString why;
        ASSERT_TRUE(stkUpdateChecker::ParseReleaseRecord(text, record, why)) << why;
        EXPECT_EQ(record.name, "stavik");
        EXPECT_EQ(record.version, "2.2.0");
        EXPECT_EQ(record.sha256, digest);
    }

    // The record of the announced version, newer than the running one.
    stkReleaseRecord record{"stavik", "2.1.0", digest};
    stktest::LogCapture log;
    // The record matches the announced version, 2.1.0, so it passes that comparison and fails the
    // next: it equals the running version and is not newer.
    EXPECT_FALSE(stkUpdateChecker::AcceptRecord(record, "2.1.0", "2.1.0", "r"));
    // The whole list is compared, so exactly one error may be logged. The last argument, "r", is
    // the name under which the message mentions the record.
    EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<std::string>{"The release record r is for version 2.1.0, which is "
                                                               "not newer than this version (2.1.0): the update is "
                                                               "not installed."});
    // Record and announcement both move to 2.2.0 while the running version stays at 2.1.0, and now
    // both conditions hold.
    record.version = "2.2.0";
    EXPECT_TRUE(stkUpdateChecker::AcceptRecord(record, "2.2.0", "2.1.0", "r"));
}

TEST_F(UpdateService, FileChangedAfterItsDownloadIsRefusedAndDeleted) {
    stkUpdateChecker checker(settings);
    ASSERT_EQ(Check(checker), 1);
    const wxString path = checker.DownloadUpdate();
    ASSERT_FALSE(path.IsEmpty());
    // The file has already passed its check. InstallUpdate() must look at the content again and
    // not rely on the result of the download.
    stktest::WriteFileBytes(path.utf8_string(), "something else entirely");
    EXPECT_EQ(checker.InstallUpdate(path), stkUpdateChecker::InstallResult::Refused);
    EXPECT_FALSE(wxFileName::FileExists(path));

    // A file that this checker did not download and verify is never installed, nor deleted.
    const std::string elsewhere = release.folder.File("stavik-2.2.0.msi");
    // Name and content are those of the genuine installer, so the refusal rests on where the file
    // came from.
    stktest::WriteFileBytes(elsewhere, kInstaller);
    log.Clear();
    EXPECT_EQ(checker.InstallUpdate(wxString::FromUTF8(elsewhere)), stkUpdateChecker::InstallResult::Refused);
    // The checker deletes files of its own downloads; one that it did not put there belongs to
    // someone else and stays.
    EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(elsewhere)));
    wxLog::FlushActive();
    EXPECT_TRUE(log.Contains("was not downloaded and verified by this program")) << log.Dump();
}

TEST_F(UpdateService, HttpDownloadAddressIsRefused) {
    // The answer is well formed and the version is newer, so the scheme of the address is its one
    // flaw.
    Answer("{\"url\":\"http://127.0.0.1:" + std::to_string(server->Port()) +
           "/files/stavik-2.2.0.msi\",\"version\":\"2.2.0\"}");
    stkUpdateChecker checker(settings);
    // The release is still offered: the check does not judge the scheme of the download address,
    // DownloadUpdate() does.
    ASSERT_EQ(Check(checker), 1);
    EXPECT_TRUE(checker.DownloadUpdate().IsEmpty());
    EXPECT_TRUE(LeftInDownloads().empty());
    // Only the service was asked: no request went to the download address.
    EXPECT_EQ(server->Requests().size(), 1u);
    wxLog::FlushActive();
    EXPECT_TRUE(log.Contains("is not an https address")) << log.Dump();
}
