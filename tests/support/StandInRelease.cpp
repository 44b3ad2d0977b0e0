#include "StandInRelease.h"

#include <cstdlib>

#include <wx/dir.h>
#include <wx/filename.h>

namespace stktest {

const char* const StandInRelease::kInstaller = "installer bytes: pretend this is Stavik 2.2.0";
const char* const StandInRelease::kInstallerPath = "/files/stavik-2.2.0.msi";

StandInRelease::StandInRelease() {
    const char* tmp = std::getenv("TMPDIR");
    m_hadTmp = tmp != nullptr;
    if (tmp) m_previousTmp = tmp;
    downloads = folder.Path() + "downloads";
    wxFileName::Mkdir(downloads, 0700);
    setenv("TMPDIR", downloads.c_str(), 1);

    server = std::make_unique<HttpsTestServer>(folder.Path());
    signer = std::make_unique<TestSigner>(folder.File("publisher.pem"));
    if (!IsOk()) return;
    OfferRelease("2.2.0");
    SetInstaller(kInstaller, signer->Sign(kInstaller));
}

StandInRelease::~StandInRelease() {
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

void StandInRelease::SetInstaller(const std::string& content, const std::string& signature) {
    HttpsTestServer::Response file;
    file.body = content;
    server->Set(kInstallerPath, file);
    HttpsTestServer::Response sig;
    sig.body = signature;
    server->Set(std::string(kInstallerPath) + ".sig", sig);
}

std::vector<std::string> StandInRelease::LeftInDownloads() const {
    std::vector<std::string> names;
    wxDir dir(downloads);
    wxString name;
    for (bool found = dir.GetFirst(&name); found; found = dir.GetNext(&name)) names.push_back(name.utf8_string());
    return names;
}

}  // namespace stktest
