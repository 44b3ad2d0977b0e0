/*
 * Asks an https service for a newer release, downloads its installer and checks it before use.
 * CheckUpdates runs the query on a thread, which stores address and version under m_lock before it
 * publishes the status. DownloadUpdate then fetches a signed record, tests it against the
 * announced and the running version, fetches the installer and compares its SHA-256 digest with
 * the record's. InstallUpdate accepts just the path that DownloadUpdate stored, and hashes the
 * file again. Network access goes through Transfer, which polls the stop and cancel flags, so
 * another thread can end it.
 */
#include "stkUpdateChecker.h"

#include <csignal>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "base/stkBackgroundTasks.h"
#include "base/stkConfig.h"
#include "base/stkHelpers.h"

namespace {

stkUpdateChecker* g_updateChecker = nullptr;  // owned; see SetUpdateChecker
std::mutex g_updateCheckerLock;               // guards g_updateChecker

// Each checker's constructor calls this, but libcurl's global set-up should happen once and before
// any transfer; call_once also makes concurrent callers wait until it is finished.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Aborts a transfer once the checker is asked to stop or its download is cancelled.
int AbortWhenStopped(void* checker, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // libcurl calls this repeatedly during a transfer, and a result other than 0 makes
    // curl_easy_perform return with an error. Transfer then reports a failure like any other, so
    // callers look at the flags to tell a stop from a network fault.
    return static_cast<const stkUpdateChecker*>(checker)->IsStopRequested() ? 1 : 0;
}

// Any system that is neither Windows nor macOS is reported as linux.
wxString BuildPlatform() {
#if defined(__WINDOWS__)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

// Numbers separated by dots ("2.2.0"), nothing else.
bool ParseVersion(const wxString& text, std::vector<unsigned long>& numbers) {
    numbers.clear();
    if (text.IsEmpty() || text.length() > 32) return false;
    // With this mode an empty part is returned as a token, also at the end, so "2..0" and "2." are
    // refused below instead of being read as shorter versions.
    wxStringTokenizer parts(text, ".", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken();
        unsigned long number = 0;
        // IsNumber lets a leading sign through, hence the two extra tests. ToULong fails on a
        // number too large for unsigned long.
        if (part.IsEmpty() || !part.IsNumber() || part.StartsWith("+") || part.StartsWith("-") ||
            !part.ToULong(&number)) {
            return false;
        }
        numbers.push_back(number);
    }
    return !numbers.empty();
}

// Takes the earliest error of this thread's OpenSSL queue and drops the rest, so that a later
// message does not report an old cause.
wxString OpenSslError() {
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof(text));
    ERR_clear_error();
    return wxString::FromUTF8(text);
}

}  // namespace

stkUpdateSettings::stkUpdateSettings() : platform(BuildPlatform()) {}

// The build's constants are the fallbacks for the three preferences. Members not set here, such as
// the platform and the time limits, keep what the constructor gives them.
stkUpdateSettings stkUpdateSettings::FromPreferences() {
    stkUpdateSettings settings;
    stkConfig::Transaction transaction;
    settings.serviceAddress = stkConfig::ReadString("/Update/Service", wxString::FromUTF8(STK_UPDATE_SERVICE));
    settings.caFile = stkConfig::ReadString("/Update/CaFile", wxString::FromUTF8(STK_UPDATE_CA_FILE));
    settings.publicKeyFile = stkConfig::ReadString("/Update/PublicKey", wxString::FromUTF8(STK_UPDATE_PUBLIC_KEY));
    return settings;
}

// A libcurl write callback: any result other than size * count makes the transfer fail. The limit
// is tested before writing, so a block that would pass it is dropped whole. With a limit of 100
// and 90 bytes written, a block of 10 is taken and one of 11 ends the transfer.
size_t WriteResponseToFile(char* data, size_t size, size_t count, void* sink) {
    stkTransferSink* target = static_cast<stkTransferSink*>(sink);
    const long long bytes = static_cast<long long>(size * count);
    if (!target->file || target->written + bytes > target->limit) return 0;
    // A short write, as on a full disk, is returned as it is, and libcurl takes the difference for
    // an error.
    const size_t written = std::fwrite(data, 1, size * count, target->file);
    target->written += static_cast<long long>(written);
    return written;
}

// The in-memory counterpart of WriteResponseToFile, with the same limit rule; it bounds how much
// memory an answer can take.
size_t AppendResponseToString(char* data, size_t size, size_t count, void* sink) {
    stkTransferSink* target = static_cast<stkTransferSink*>(sink);
    const long long bytes = static_cast<long long>(size * count);
    if (!target->text || target->written + bytes > target->limit) return 0;
    target->text->append(data, size * count);
    target->written += bytes;
    return size * count;
}

// libcurl is set up here, before any method can start a transfer. Ignoring SIGPIPE affects the
// whole process, not just this object's threads.
stkUpdateChecker::stkUpdateChecker(const stkUpdateSettings& settings)
    : m_settings(settings), m_stop(false), m_cancelDownload(false), m_status(kStatusUnknown) {
    InitCurlOnce();
#ifndef __WINDOWS__
    // Transfers run without signals (they run on threads): a server that drops the connection
    // must fail the transfer, not end the program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// The stop request comes first so that the join does not have to wait for the transfer's time
// limits. The join itself is required: destroying a std::thread that is still joinable ends the
// program.
stkUpdateChecker::~stkUpdateChecker() {
    Stop();
    WaitForCheck();
}

// Lasts for the life of the checker, since nothing sets m_stop back to false. It does not wait;
// WaitForCheck does.
void stkUpdateChecker::Stop() {
    m_stop = true;
}

// Unlike Stop, this is temporary: the next DownloadUpdate clears the flag when it starts.
void stkUpdateChecker::CancelDownload() {
    m_cancelDownload = true;
}

bool stkUpdateChecker::IsStopRequested() const {
    return m_stop || m_cancelDownload;
}

void stkUpdateChecker::WaitForCheck() {
    if (m_checkThread.joinable()) m_checkThread.join();
}

// Returns kNoService, or 0 both when a check starts and when one has been started already. A
// finished thread stays joinable until WaitForCheck joins it, so until then a further call starts
// nothing and its callback is dropped. The outcome of the check is read from GetStatus.
int stkUpdateChecker::CheckUpdates(std::function<void()> onNewRelease) {
    if (m_settings.serviceAddress.IsEmpty()) {
        SetStatus(kNoService);
        wxLogVerbose(_("No update service is configured: no check for a new version."));
        return kNoService;
    }
    if (m_checkThread.joinable()) return 0;
    // Set before the thread starts, because RunCheck reads the callback without a lock.
    m_onNewRelease = std::move(onNewRelease);
    m_checkThread = std::thread(&stkUpdateChecker::RunCheck, this);
    return 0;
}

// False means that the transfer failed, with the reason in failure. True with an empty url means
// that the service answered but named no usable release; callers must test url before they use the
// version.
bool stkUpdateChecker::AskService(std::string& url, std::string& version, TransferFailure& failure) const {
    std::string answer;
    stkTransferSink sink;
    sink.text = &answer;
    sink.limit = m_settings.maxAnswerBytes;
    if (!Transfer(GetRequestAddress(), sink, m_settings.answerTimeout, failure)) return false;
    // An answer without a well-formed url and version names no release.
    std::vector<unsigned long> numbers;
    if (!FindMember(answer, "url", url) || !FindMember(answer, "version", version) ||
        !ParseVersion(wxString::FromUTF8(version), numbers)) {
        // FindMember may have filled url before version was refused, and it can leave a value
        // behind when it refuses one. Clearing both keeps the rule that url and version are either
        // both set or both empty.
        url.clear();
        version.clear();
    }
    return true;
}

void stkUpdateChecker::RunCheck() {
    // The application stops the check (and waits for it) before it deletes the log.
    stkBackgroundTask task([this]() { m_stop = true; });

    // The default for a failure that none of the branches below explains, such as a name that does
    // not resolve or a time limit that ran out.
    int status = kUnreachable;
    std::string url;
    std::string version;
    TransferFailure failure;
    if (AskService(url, version, failure)) {
        status = kNoNewRelease;
        if (!url.empty() && IsNewerVersion(wxString::FromUTF8(version), GetVersion())) {
            // Address and version change together under the lock, so a reader that takes it never
            // sees one of them half written. The guard ends with this block, before SetStatus
            // locks the same mutex; holding it there would deadlock.
            std::lock_guard<std::mutex> guard(m_lock);
            m_downloadAddress = wxString::FromUTF8(url);
            m_newVersion = wxString::FromUTF8(version);
            status = kNewRelease;
        }
    } else if (m_stop) {
        // Tested before the other causes, because a stopped transfer also comes back as a failed
        // one and would otherwise be reported as an unreachable service.
        status = kStopped;
    } else if (failure.redirectRefused) {
        status = kRedirectRefused;
    } else if (failure.httpStatus != 0 && failure.httpStatus != 200) {
        status = kServiceError;
    }
    // The status is set once the release data are kept: whoever sees a new release can also read
    // its version and address.
    SetStatus(status);
    switch (status) {
        case kNewRelease: wxLogMessage(_("A new version is available.\n")); break;
        case kNoNewRelease: wxLogMessage(_("There is no update available.\n")); break;
        default:
            // A failed check is no reason for a message box at start-up: the log says why.
            wxLogMessage(_("Error: %s\n"), DescribeStatus(status));
            if (!failure.text.IsEmpty()) wxLogMessage("%s", failure.text);
            break;
    }
    // Runs on the check thread, after the status is set, so the callback can already read the new
    // version. A check that was asked to stop does not call it.
    if (status == kNewRelease && m_onNewRelease && !m_stop) m_onNewRelease();
}

// Asks the service again on the calling thread and blocks until it has answered. It neither
// touches the status nor compares the version with the running one; AcceptRecord makes that
// comparison during the download.
bool stkUpdateChecker::GetUpdateData() {
    std::string url;
    std::string version;
    TransferFailure failure;
    if (m_settings.serviceAddress.IsEmpty() || !AskService(url, version, failure) || url.empty()) {
        if (!failure.text.IsEmpty()) wxLogVerbose("%s", failure.text);
        wxLogVerbose(_("Cannot get the download URL."));
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_downloadAddress = wxString::FromUTF8(url);
    m_newVersion = wxString::FromUTF8(version);
    return true;
}

// Takes m_lock itself, so it must not be called while the caller holds it.
void stkUpdateChecker::SetStatus(int status) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_status = status;
}

int stkUpdateChecker::GetStatus() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_status;
}

wxString stkUpdateChecker::GetNewVersion() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_newVersion;
}

wxString stkUpdateChecker::GetDownloadAddress() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_downloadAddress;
}

bool stkUpdateChecker::IsNewReleaseAvailable() const {
    return GetStatus() == kNewRelease;
}

wxString stkUpdateChecker::DescribeStatus(int status) {
    switch (status) {
        case kStatusUnknown: return _("no answer from the update service yet");
        case kNewRelease: return _("a new version is available");
        case kNoNewRelease: return _("no new version");
        case kNoService: return _("no update service is configured");
        case kUnreachable: return _("the update service could not be reached");
        case kServiceError: return _("the update service answered with an error");
        case kStopped: return _("the check was stopped");
        case kRedirectRefused: return _("the update service sent the check on to an address that is not https");
        default: return wxString::Format(_("unknown status %d"), status);
    }
}

wxString stkUpdateChecker::GetUpdateStatusMessage() const {
    const int status = GetStatus();
    if (status == kNewRelease) return _("A new version is available.\n");
    if (status == kNoNewRelease) return _("There is no update available.\n");
    return wxString::Format(_("The availability of a new version could not be checked (%s)."), DescribeStatus(status));
}

// A configured address that already has a query is continued with "&", any other starts one with
// "?". Platform and channel go in as they are, so they must already be valid inside a query.
wxString stkUpdateChecker::GetRequestAddress() const {
    wxString address = m_settings.serviceAddress;
    address << (address.Contains("?") ? "&" : "?") << "product=stavik&version=" << GetVersion()
            << "&platform=" << m_settings.platform << "&channel=" << m_settings.channel;
    return address;
}

// A plain text search, not a JSON parser. For the name url it looks for "url":" and takes what
// follows up to the next quote, so a blank beside the colon means not found. The first occurrence
// counts, at any depth. An empty value is refused, and value can be changed even when the result
// is false.
bool stkUpdateChecker::FindMember(const std::string& answer, const std::string& name, std::string& value) {
    const std::string key = "\"" + name + "\":\"";
    const size_t start = answer.find(key);
    if (start == std::string::npos) return false;
    const size_t begin = start + key.size();
    const size_t end = answer.find('"', begin);
    if (end == std::string::npos || end == begin) return false;
    value = answer.substr(begin, end - begin);
    // A value with control characters or an escape is not one the service writes.
    for (unsigned char c : value) {
        if (c < 0x20 || c == '\\') return false;
    }
    return true;
}

// Compares number by number, not as text: 2.10 is newer than 2.9. The shorter version is filled
// with zeros, so 2.2 and 2.2.0 are equal and neither is newer. A version that does not parse gives
// false, so it is never offered as an update.
bool stkUpdateChecker::IsNewerVersion(const wxString& candidate, const wxString& current) {
    std::vector<unsigned long> a;
    std::vector<unsigned long> b;
    if (!ParseVersion(candidate, a) || !ParseVersion(current, b)) return false;
    const size_t length = std::max(a.size(), b.size());
    a.resize(length, 0);
    b.resize(length, 0);
    return a > b;
}

// Fetches one address into the sink and blocks until it is done, stopped or timed out. True needs
// both a completed transfer and HTTP status 200. On false, failure.text holds a message for the
// caller to log; the sink may already hold part of the data, or the body of an error page, which
// the caller must discard.
bool stkUpdateChecker::Transfer(const wxString& address, stkTransferSink& sink, long timeout,
                                TransferFailure& failure) const {
    // Callers may pass a used object, and RunCheck picks its status from these members, so nothing
    // old may remain.
    failure = TransferFailure();
    if (!address.Lower().StartsWith("https://")) {
        failure.text = wxString::Format(_("The address %s is not an https address: nothing is downloaded from it."),
                                        address);
        return false;
    }
    CURL* curl = curl_easy_init();  // owned; cleaned up below
    if (!curl) {
        failure.text = wxString::Format(_("No transfer could be started for %s."), address);
        return false;
    }
    const wxScopedCharBuffer url = address.utf8_str();
    curl_easy_setopt(curl, CURLOPT_URL, url.data());
    // https only, also for a redirection, with the peer's certificate and name checked.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const wxScopedCharBuffer caFile = m_settings.caFile.utf8_str();
    // Without a configured file the option is left alone and libcurl keeps its own default
    // certificate store.
    if (!m_settings.caFile.IsEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.data());
    // Time limits: to connect, for the whole transfer, and for a transfer that stalls.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_settings.connectTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
    // Together with the next option: a transfer slower than 1 byte per second for stallTimeout
    // seconds is given up, long before a generous overall limit would end it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_settings.stallTimeout);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Refuses a file whose announced size is over the limit before its body is read. A server need
    // not announce a size, so the write callbacks count the bytes as well.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    // The sink's file decides where the data go; a sink without a file must have its text set, or
    // the first block is refused.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, sink.file ? WriteResponseToFile : AppendResponseToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // libcurl leaves the progress callback out by default. Without this line AbortWhenStopped
    // would not be called, and neither Stop nor CancelDownload would end a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<stkUpdateChecker*>(this));
    const wxString agent = "Stavik/" + GetVersion();
    const wxScopedCharBuffer agentText = agent.utf8_str();
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agentText.data());

    const CURLcode result = curl_easy_perform(curl);
    long httpStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
    // Where the transfer went last: the address of a redirection that was refused.
    const char* next = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &next);
    // Copied before the clean-up, because the pointer belongs to the handle and is invalid
    // afterwards.
    const wxString nextAddress = next ? wxString::FromUTF8(next) : wxString();
    curl_easy_cleanup(curl);
    // The first address was found to be https above, so another scheme here can only come from a
    // redirection.
    if (result != CURLE_OK && !nextAddress.empty() && !nextAddress.Lower().StartsWith("https://")) {
        failure.redirectRefused = true;
        failure.text = wxString::Format(_("The transfer from %s failed: the server sent it on to %s, which is not an "
                                          "https address."),
                                        address, nextAddress);
        return false;
    }
    if (result != CURLE_OK) {
        failure.text = wxString::Format(_("The transfer from %s failed: %s."), address,
                                        wxString::FromUTF8(curl_easy_strerror(result)));
        return false;
    }
    // Recorded only when libcurl finished without an error, so a status other than 0 tells
    // RunCheck that the service did answer.
    failure.httpStatus = httpStatus;
    // To libcurl an error page such as a 404 is a successful transfer, so the status has to be
    // tested here.
    if (httpStatus != 200) {
        failure.text = wxString::Format(
            _("The transfer from %s failed: the server answered with the HTTP status %ld."), address, httpStatus);
        return false;
    }
    return true;
}

// Blocks through up to three transfers and returns the path of the checked installer, or an empty
// string after a failure. It takes m_lock only briefly, to read the address and version and to
// store the result, so other threads can query the checker during the download.
wxString stkUpdateChecker::DownloadUpdate() {
    // A cancel of an earlier download would otherwise abort this one at once.
    m_cancelDownload = false;
    const wxString address = GetDownloadAddress();
    if (address.IsEmpty()) return wxString();
    if (!address.Lower().StartsWith("https://")) {
        wxLogError(_("The address %s is not an https address: nothing is downloaded from it."), address);
        return wxString();
    }
    // The signed record first: without one that names the announced release there is nothing
    // worth downloading.
    stkReleaseRecord record;
    if (!DownloadRecord(address, record)) return wxString();
    const wxString path = DownloadInstaller(address);
    if (path.IsEmpty()) return wxString();
    // The installer carries no signature of its own here. The signature covers the record, the
    // record names the digest, and the digest ties this file to it.
    if (!VerifyInstaller(path, record.sha256)) {
        wxRemoveFile(path);
        return wxString();
    }
    // Path and digest are stored as a pair for InstallUpdate, which refuses any other path. A
    // later successful download replaces both.
    std::lock_guard<std::mutex> guard(m_lock);
    m_verifiedDigest = record.sha256;
    m_verifiedPath = path;
    return path;
}

// The record lies beside the installer: for setup.msi it is setup.msi.release, and its signature
// is setup.msi.release.sig. The checks run in a fixed order of signature, format and content.
bool stkUpdateChecker::DownloadRecord(const wxString& address, stkReleaseRecord& record) const {
    const wxString recordAddress = address + ".release";
    std::string text;
    std::string signature;
    // The first pass fetches the record and the second its signature. Each gets a new sink, so the
    // 64 KiB limit applies to each one separately.
    for (std::string* bytes : {&text, &signature}) {
        stkTransferSink sink;
        sink.text = bytes;
        sink.limit = 64 * 1024;
        TransferFailure failure;
        const wxString from = bytes == &text ? recordAddress : recordAddress + ".sig";
        if (!Transfer(from, sink, m_settings.answerTimeout, failure) || bytes->empty()) {
            if (!failure.text.IsEmpty()) wxLogError("%s", failure.text);
            wxLogError(_("The signed release record of the update could not be downloaded: the update is not "
                         "installed."));
            return false;
        }
    }
    // Done on the raw bytes as received and before parsing, so ParseReleaseRecord only sees text
    // that the key's owner signed.
    if (!VerifySignature(text, signature, recordAddress)) return false;
    wxString why;
    if (!ParseReleaseRecord(text, record, why)) {
        wxLogError(_("The release record %s is not one this program reads (%s): the update is not installed."),
                   recordAddress, why);
        return false;
    }
    return AcceptRecord(record, GetNewVersion(), GetVersion(), recordAddress);
}

// CreateTempFileName creates the file as well as naming it, so each failure from here on has to
// remove it. On success the caller takes over the file and must delete it if it is not used.
wxString stkUpdateChecker::DownloadInstaller(const wxString& address) const {
    const wxString path = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxFileName::GetPathSeparator() +
                                                         "Stavik");
    if (path.IsEmpty()) {
        wxLogError(_("No temporary file could be created for the update."));
        return wxString();
    }
    std::FILE* file = std::fopen(path.fn_str(), "wb");
    if (!file) {
        wxLogError(_("The temporary file %s could not be opened."), path);
        wxRemoveFile(path);
        return wxString();
    }
    stkTransferSink sink;
    sink.file = file;
    sink.limit = m_settings.maxDownloadBytes;
    TransferFailure failure;
    const bool transferred = Transfer(address, sink, m_settings.downloadTimeout, failure);
    // Closed before the result is judged: buffered data may reach the disk only now, and an error
    // here means an incomplete file. The handle is closed after a failed transfer too.
    const bool closed = std::fclose(file) == 0;
    if (!transferred || !closed) {
        // A failed or partial download is never a file to install.
        if (!transferred) wxLogError("%s", failure.text);
        if (transferred) wxLogError(_("The temporary file %s could not be written."), path);
        wxRemoveFile(path);
        return wxString();
    }
    return path;
}

// Each missing piece counts as a refusal: no configured key, an empty signature, or a key file
// that cannot be opened or read. The parameter what is used only in the log messages.
bool stkUpdateChecker::VerifySignature(const std::string& data, const std::string& signature,
                                       const wxString& what) const {
    if (m_settings.publicKeyFile.IsEmpty()) {
        wxLogError(_("No public key is configured to verify updates: the update is not installed."));
        return false;
    }
    if (signature.empty()) {
        wxLogError(_("The update %s carries no signature: it is not installed."), what);
        return false;
    }
    std::FILE* keyFile = std::fopen(m_settings.publicKeyFile.fn_str(), "rb");
    if (!keyFile) {
        wxLogError(_("The public key %s could not be opened: the update is not installed."), m_settings.publicKeyFile);
        return false;
    }
    EVP_PKEY* key = PEM_read_PUBKEY(keyFile, nullptr, nullptr, nullptr);  // owned; freed below
    std::fclose(keyFile);
    if (!key) {
        wxLogError(_("The public key %s could not be read (%s): the update is not installed."),
                   m_settings.publicKeyFile, OpenSslError());
        return false;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();  // owned; freed below
    // Keys that hash their message themselves (Ed25519, Ed448) take no digest.
    const int keyType = EVP_PKEY_get_base_id(key);
    const EVP_MD* digest = (keyType == EVP_PKEY_ED25519 || keyType == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
    // The chain stops at the first failing step, so a null context is not used. OpenSSL reports a
    // mismatch as 0 and some errors as negative numbers, which would count as true; hence the
    // comparison with 1.
    const bool verified =
        context && EVP_DigestVerifyInit(context, nullptr, digest, nullptr, key) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    if (!verified) {
        // Empties the error queue, so that OpenSslError does not report this failure for a later
        // operation.
        ERR_clear_error();
        wxLogError(_("The signature of %s does not match the publisher's key: the update is not installed."), what);
        return false;
    }
    return true;
}

// Expects the title line and then name=, version= and sha256= once each, in any order; blank lines
// are skipped. Anything else is refused, with the reason in why. On false the record may be partly
// filled and must not be used.
bool stkUpdateChecker::ParseReleaseRecord(const std::string& text, stkReleaseRecord& record, wxString& why) {
    record = stkReleaseRecord();
    wxStringTokenizer lines(wxString::FromUTF8(text), "\n", wxTOKEN_RET_EMPTY_ALL);
    // Trim removes a carriage return at the end, so a file with Windows line ends is read too.
    if (!lines.HasMoreTokens() || wxString(lines.GetNextToken()).Trim() != "Stavik release record 1") {
        why = _("its first line is not \"Stavik release record 1\"");
        return false;
    }
    // Maps each key to the member that receives its value. A member that is no longer empty marks
    // a repeated key, which works because empty values are refused.
    std::map<std::string, std::string*> entries = {
        {"name", &record.name}, {"version", &record.version}, {"sha256", &record.sha256}};
    while (lines.HasMoreTokens()) {
        std::string line = lines.GetNextToken().utf8_string();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t equal = line.find('=');
        const auto entry = entries.find(line.substr(0, equal));
        // For "version=2.3.0" equal is 7, the key is "version" and the value "2.3.0". For
        // "version=" equal + 1 is 8, the length of the line, so the empty value is refused.
        // Without an equals sign the whole line was looked up, and the first test refuses it even
        // if it is a known key.
        if (equal == std::string::npos || entry == entries.end() || !entry->second->empty() || equal + 1 == line.size()) {
            why = wxString::Format(_("the line '%s' is not one of its entries, or repeats one"), wxString::FromUTF8(line));
            return false;
        }
        *entry->second = line.substr(equal + 1);
    }
    if (record.name.empty() || record.version.empty() || record.sha256.empty()) {
        why = _("it lacks its name, its version or its digest");
        return false;
    }
    // Upper case is refused because VerifyInstaller compares text, and FileDigest writes lower
    // case.
    const bool hexadecimal = record.sha256.size() == 64 &&
                             record.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hexadecimal) {
        why = _("its digest is not 64 lowercase hexadecimal digits");
        return false;
    }
    return true;
}

// Checks the content of a record whose signature has already been verified. The announced version
// must match character by character: a record for 2.3 does not fit an announced 2.3.0, although
// IsNewerVersion treats the two as equal.
bool stkUpdateChecker::AcceptRecord(const stkReleaseRecord& record, const wxString& announced,
                                    const wxString& running, const wxString& what) {
    const wxString version = wxString::FromUTF8(record.version);
    if (record.name != "stavik") {
        wxLogError(_("The release record %s is for %s, not for Stavik: the update is not installed."), what,
                   wxString::FromUTF8(record.name));
        return false;
    }
    // A genuine record of an older release, offered as a newer one, is a replay.
    if (version != announced) {
        wxLogError(_("The release record %s is for version %s, but the update service announced %s: the update is "
                     "not installed."),
                   what, version, announced);
        return false;
    }
    // Agreement between record and service is not enough: both could name an old release, and
    // installing that would be a downgrade.
    if (!IsNewerVersion(version, running)) {
        wxLogError(_("The release record %s is for version %s, which is not newer than this version (%s): the update "
                     "is not installed."),
                   what, version, running);
        return false;
    }
    return true;
}

// The SHA-256 digest as 64 lowercase hexadecimal digits, or an empty string on any failure. The
// file is read in blocks of 1 MiB, so its size does not decide the memory used.
std::string stkUpdateChecker::FileDigest(const wxString& path) {
    std::ifstream file(path.fn_str(), std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();  // owned; freed below
    bool ok = file && context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    std::vector<char> buffer(1 << 20);
    while (ok && file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the stream's fail state, but gcount still
        // tells how many bytes arrived. They are hashed before the loop tests the stream again.
        ok = EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(file.gcount())) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The loop also ends on a read error; only the end-of-file flag shows that the whole file was
    // hashed.
    ok = ok && file.eof() && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    if (!ok) return std::string();
    std::string hexadecimal;
    for (unsigned int i = 0; i < length; ++i) {
        static const char kDigits[] = "0123456789abcdef";
        // The high four bits come first: the byte 0xaf gives "a" and then "f".
        hexadecimal += kDigits[digest[i] >> 4];
        hexadecimal += kDigits[digest[i] & 15];
    }
    return hexadecimal;
}

// An unreadable file and a wrong digest are refused with different messages. Deleting the file is
// left to the caller.
bool stkUpdateChecker::VerifyInstaller(const wxString& path, const std::string& digest) const {
    const std::string actual = FileDigest(path);
    if (actual.empty()) {
        wxLogError(_("The update %s could not be read: it is not installed."), path);
        return false;
    }
    if (digest.empty() || actual != digest) {
        wxLogError(_("The update %s is not the installer that its signed release record names (its SHA-256 digest "
                     "differs): it is not installed."),
                   path);
        return false;
    }
    return true;
}

// Started means that the system's installer was launched and runs on its own, Kept that the file
// stays where it is for the user. Refused follows a logged error.
stkUpdateChecker::InstallResult stkUpdateChecker::InstallUpdate(const wxString& path) {
    if (path.IsEmpty() || !wxFileName::FileExists(path)) {
        wxLogError(_("There is no downloaded update to install."));
        return InstallResult::Refused;
    }
    std::string digest;
    bool downloadedHere = false;
    {
        // Only the comparison and the copy of the digest happen under the lock; hashing a large
        // file there would block the status queries. An empty path was refused above, so it cannot
        // match m_verifiedPath before the first download.
        std::lock_guard<std::mutex> guard(m_lock);
        downloadedHere = path == m_verifiedPath;
        if (downloadedHere) digest = m_verifiedDigest;
    }
    if (!downloadedHere) {
        wxLogError(_("The update %s was not downloaded and verified by this program: it is not installed."), path);
        return InstallResult::Refused;
    }
    // Checked again right before it is used: the file sat in a temporary folder meanwhile. Only a
    // file that this checker downloaded is deleted when it fails.
    if (!VerifyInstaller(path, digest)) {
        wxRemoveFile(path);
        return InstallResult::Refused;
    }
#if defined(__WINDOWS__)
    const wxString installer = wxGetOSDirectory() + "\\System32\\msiexec.exe";
    const wxString absolute = wxFileName(path).GetAbsolutePath();
    // Passed as a list ended by a null pointer, so a path with spaces remains one argument. The
    // path is made absolute so that it does not depend on the installer's working directory.
    const wchar_t* arguments[] = {installer.wc_str(), L"/i", absolute.wc_str(), nullptr};
    if (wxExecute(arguments, wxEXEC_ASYNC) <= 0) {
        wxLogError(_("The installer %s could not be started."), installer);
        return InstallResult::Refused;
    }
    return InstallResult::Started;
#else
    wxLogMessage(_("The update has been downloaded and verified: %s"), path);
    return InstallResult::Kept;
#endif
}

// The lock covers reading the pointer, not the use of the object. Whoever replaces the checker
// must make sure that nobody still uses the old one.
stkUpdateChecker* GetUpdateChecker() {
    std::lock_guard<std::mutex> guard(g_updateCheckerLock);
    return g_updateChecker;
}

// The previous checker is handed back and not deleted here, so the caller has to dispose of it;
// passing null leaves none in place.
stkUpdateChecker* SetUpdateChecker(stkUpdateChecker* checker) {
    std::lock_guard<std::mutex> guard(g_updateCheckerLock);
    stkUpdateChecker* previous = g_updateChecker;
    g_updateChecker = checker;
    return previous;
}
