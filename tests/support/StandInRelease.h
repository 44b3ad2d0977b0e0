#ifndef STK_STAND_IN_RELEASE_H
#define STK_STAND_IN_RELEASE_H

#include <memory>
#include <string>
#include <vector>

#include "HttpsTestServer.h"
#include "TestHelpers.h"
#include "stkUpdateChecker.h"

namespace stktest {

// A stand-in release service that offers 2.2.0, with an installer and its release record signed by
// the publisher's key (a key of the test's own). While it exists the temporary folder (TMPDIR), where downloads go,
// is a folder of its own, so that what is left there can be counted.
class StandInRelease {
  public:
    static const char* const kInstaller;  // the installer's bytes
    static const char* const kInstallerPath;

    StandInRelease();
    // Stops the service and puts TMPDIR back.
    ~StandInRelease();
    StandInRelease(const StandInRelease&) = delete;
    StandInRelease& operator=(const StandInRelease&) = delete;

    bool IsOk() const { return server && server->IsOk() && signer && signer->IsOk(); }
    // Settings that reach the service and trust its certificate and the publisher's key.
    stkUpdateSettings Settings() const;

    // The service's answer, as it is.
    void Answer(const std::string& body);
    // An answer naming the version and the installer at kInstallerPath.
    void OfferRelease(const std::string& version);
    // The installer's bytes.
    void SetInstaller(const std::string& content);
    // The release record and the signature served beside the installer.
    void SetRecord(const std::string& record, const std::string& signature);
    // The release record of an installer as the publisher writes it.
    static std::string RecordText(const std::string& version, const std::string& installer,
                                  const std::string& name = "stavik");
    // Publishes the installer of a release with its record, signed by the publisher's key.
    void PublishRelease(const std::string& version, const std::string& installer);
    // The files left in the downloads folder.
    std::vector<std::string> LeftInDownloads() const;

    TempDir folder;
    std::string downloads;
    std::unique_ptr<HttpsTestServer> server;
    std::unique_ptr<TestSigner> signer;

  private:
    std::string m_previousTmp;
    bool m_hadTmp = false;
};

}  // namespace stktest

#endif
