/*
 * Puts together an update service for tests: an HTTPS server with a JSON answer, an installer and
 * a signed record of it, while TMPDIR points to a private folder. The constructor publishes a
 * complete release, 2.2.0, and a test can then replace single parts of it. The record and its
 * signature are served at the installer's path with suffixes added. Settings gives the checker the
 * server's certificate and the public half of the key that signs the records.
 */
#include "StandInRelease.h"

#include <cstdlib>

#include <openssl/evp.h>
#include <wx/dir.h>
#include <wx/filename.h>

namespace stktest {

const char* const StandInRelease::kInstaller = "installer bytes: pretend this is Stavik 2.2.0";
const char* const StandInRelease::kInstallerPath = "/files/stavik-2.2.0.msi";

StandInRelease::StandInRelease() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one differ, so this flag tells the destructor whether to
    // restore a value or remove the variable.
    m_hadTmp = tmp != nullptr;
    if (tmp) m_previousTmp = tmp;
    downloads = folder.Path() + "downloads";
    wxFileName::Mkdir(downloads, 0700);
    setenv("TMPDIR", downloads.c_str(), 1);

    server = std::make_unique<HttpsTestServer>(folder.Path());
    signer = std::make_unique<TestSigner>(folder.File("publisher.pem"));
    // Publishing needs the server's port and the signing key, so without them nothing is offered
    // and IsOk stays false.
    if (!IsOk()) return;
    OfferRelease("2.2.0");
    PublishRelease("2.2.0", kInstaller);
}

StandInRelease::~StandInRelease() {
    // Stopping the server joins its thread, so that thread is gone before the environment changes;
    // setenv must not run beside threads that read it.
    server.reset();
    if (m_hadTmp) {
        setenv("TMPDIR", m_previousTmp.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

stkUpdateSettings StandInRelease::Settings() const {
    stkUpdateSettings settings;
    settings.serviceAddress = wxString::FromUTF8(server->Address("/releases/latest"));
    settings.caFile = wxString::FromUTF8(server->CertificateFile());
    settings.publicKeyFile = wxString::FromUTF8(folder.File("publisher.pem"));
    settings.connectTimeout = 5;
    settings.answerTimeout = 10;
    settings.downloadTimeout = 10;
    settings.stallTimeout = 5;
    return settings;
}

void StandInRelease::Answer(const std::string& body) {
    HttpsTestServer::Response response;
    response.body = body;
    server->Set("/releases/latest", response);
}

void StandInRelease::OfferRelease(const std::string& version) {
    Answer("{\"version\":\"" + version + "\",\"url\":\"" + server->Address(kInstallerPath) +
           "\",\"channel\":\"stable\"}");
}

void StandInRelease::SetInstaller(const std::string& content) {
    HttpsTestServer::Response file;
    file.body = content;
    server->Set(kInstallerPath, file);
}

void StandInRelease::SetRecord(const std::string& record, const std::string& signature) {
    HttpsTestServer::Response text;
    text.body = record;
    server->Set(std::string(kInstallerPath) + ".release", text);
    HttpsTestServer::Response sig;
    sig.body = signature;
    server->Set(std::string(kInstallerPath) + ".release.sig", sig);
}

std::string StandInRelease::RecordText(const std::string& version, const std::string& installer,
                                       const std::string& name) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(installer.data(), installer.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hexadecimal;
    for (unsigned int i = 0; i < length; ++i) {
        const unsigned char byte = digest[i];
        static const char kDigits[] = "0123456789abcdef";
        // High half first: the byte 0xa7 gives index 10, then 7, so "a7".
        hexadecimal += kDigits[byte >> 4];
        hexadecimal += kDigits[byte & 15];
    }
    return "Stavik release record 1\nname=" + name + "\nversion=" + version + "\nsha256=" + hexadecimal + "\n";
}

void StandInRelease::PublishRelease(const std::string& version, const std::string& installer) {
    SetInstaller(installer);
    // The same string is signed and served, since a single differing byte would make the signature
    // invalid.
    const std::string record = RecordText(version, installer);
    SetRecord(record, signer->Sign(record));
}

std::vector<std::string> StandInRelease::LeftInDownloads() const {
    std::vector<std::string> names;
    wxDir dir(downloads);
    wxString name;
    for (bool found = dir.GetFirst(&name); found; found = dir.GetNext(&name)) names.push_back(name.utf8_string());
    return names;
}

}  // namespace stktest
