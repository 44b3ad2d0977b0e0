#ifndef STK_UPDATE_CHECKER_H
#define STK_UPDATE_CHECKER_H

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <wx/string.h>

struct stkTransferSink;

// How the program reaches its release service and what it trusts. Every field is a setting:
// the build gives the defaults (STK_UPDATE_SERVICE, STK_UPDATE_CA_FILE, STK_UPDATE_PUBLIC_KEY in
// CMake, all empty), the preferences store may replace them ("/Update/Service", "/Update/CaFile",
// "/Update/PublicKey").
struct stkUpdateSettings {
    wxString serviceAddress;  // https address of the release service; empty: no service, no check
    wxString caFile;          // PEM file of the authorities that certificates must chain to; empty: the system's
    wxString publicKeyFile;   // PEM file of the key that signs installers; empty: no installer is ever accepted
    long connectTimeout = 15;      // seconds to set up a connection
    long answerTimeout = 30;       // seconds for the whole answer of the service
    long downloadTimeout = 3600;   // seconds for the whole installer
    long stallTimeout = 30;        // seconds without a byte received before a transfer fails
    long long maxAnswerBytes = 64 * 1024;
    long long maxDownloadBytes = 1024LL * 1024 * 1024;
    wxString platform;  // the platform of the build ("windows", "linux", "macos")
    wxString channel = "stable";

    stkUpdateSettings();
    // The build's defaults replaced by the keys of the preferences store that are set.
    static stkUpdateSettings FromPreferences();
};

// What the publisher signs of a release: the product's name, the release's version and the
// SHA-256 digest of its installer, bound together so that a genuine installer can be offered only
// as the release it is. Its text (UTF-8, one entry a line, "\n" line ends):
//
//     Stavik release record 1
//     name=stavik
//     version=2.2.0
//     sha256=<the installer's digest, 64 lowercase hexadecimal digits>
//
// served at the installer's address followed by ".release", with its detached signature by the
// publisher's key over the record's exact bytes at the address followed by ".release.sig".
struct stkReleaseRecord {
    std::string name;
    std::string version;
    std::string sha256;
};

// Asks the release service once whether a newer release exists, keeps its version and the
// address of its installer, downloads and verifies the installer on request, and hands it to the
// platform's installer (on platforms without one it keeps the verified file for the user).
//
// Threads: CheckUpdates runs the request on a thread of its own; DownloadUpdate and InstallUpdate
// block on the network or the disk and must not be called on the window thread; the getters may be
// called on any thread (the fields are guarded by one lock, under which nothing else is taken).
class stkUpdateChecker {
  public:
    static constexpr int kStatusUnknown = -1;  // no answer yet
    static constexpr int kNewRelease = 30;
    static constexpr int kNoNewRelease = 31;
    static constexpr int kNoService = 1;       // no update service is configured
    static constexpr int kUnreachable = 2;     // the transfer failed (connection, certificate, time limit)
    static constexpr int kServiceError = 3;    // the service answered with an HTTP error
    static constexpr int kStopped = 4;         // the program stopped the check
    static constexpr int kRedirectRefused = 5;  // the service sent the request on to an address that is not https

    explicit stkUpdateChecker(const stkUpdateSettings& settings);
    // Stops a check or a download that is under way and waits for the check's thread.
    ~stkUpdateChecker();
    stkUpdateChecker(const stkUpdateChecker&) = delete;
    stkUpdateChecker& operator=(const stkUpdateChecker&) = delete;

    // Starts the check on a thread of its own and returns 0; the thread asks the service, stores
    // what it answered, logs it, and calls `onNewRelease` (on that thread) when a newer release
    // exists. Without a configured service nothing is asked: the status becomes kNoService and the
    // code is returned. Once per checker.
    int CheckUpdates(std::function<void()> onNewRelease);
    // Waits until the check's thread has ended.
    void WaitForCheck();
    // Asks the service for its latest release and keeps the download address and the new version
    // it names; an answer whose "url" or "version" is missing or malformed keeps neither. True when
    // an answer came. Blocks.
    bool GetUpdateData();

    int GetStatus() const;
    wxString GetNewVersion() const;
    wxString GetDownloadAddress() const;
    // True once the service has named a newer release.
    bool IsNewReleaseAvailable() const;
    // The text for the Help menu's "Check for updates".
    wxString GetUpdateStatusMessage() const;
    static wxString DescribeStatus(int status);

    // Downloads the release record of the announced release with its signature and verifies them
    // (AcceptRecord), then the installer over https into a new temporary file, whose digest must be
    // the record's. Returns the path of the verified file; empty when nothing was downloaded or what
    // came was refused (the file is then deleted). Blocks.
    wxString DownloadUpdate();

    enum class InstallResult {
        Refused,  // nothing was started; the file is deleted when it failed the verification
        Started,  // the platform's installer runs: the program should now end the normal way
        Kept,     // no installer on this platform: the verified file stays where it is for the user
    };
    // Verifies the file again (a file this checker downloaded and whose digest is still its
    // record's) and starts the platform's installer on it by its absolute path with an argument list
    // (no shell, no search path). Blocks.
    InstallResult InstallUpdate(const wxString& path);

    // True when the signature of the data verifies against the public key of the settings; false
    // (logged, `what` naming the data) when there is no key, no signature, or they do not match.
    bool VerifySignature(const std::string& data, const std::string& signature, const wxString& what) const;
    // Reads a release record's text; false when it is not one (every entry of its format once,
    // a digest of 64 hexadecimal digits), with the reason in `why`.
    static bool ParseReleaseRecord(const std::string& text, stkReleaseRecord& record, wxString& why);
    // True when the record is the one of the announced release: this program's name, the announced
    // version, a version newer than the running one. Logs why not (`what` naming the record).
    static bool AcceptRecord(const stkReleaseRecord& record, const wxString& announced, const wxString& running,
                             const wxString& what);
    // The SHA-256 digest of a file, 64 lowercase hexadecimal digits; empty when it cannot be read.
    static std::string FileDigest(const wxString& path);

    // Makes every transfer under way, and every later one, fail soon. Any thread.
    void Stop();
    // Makes the download under way fail soon; the next DownloadUpdate starts afresh. Any thread.
    void CancelDownload();
    bool IsStopRequested() const;

    // Ends an address with the request's parameters (product, version, platform, channel).
    wxString GetRequestAddress() const;
    // Takes the value of the member `name` from release data, by the plain search the service's
    // answers are written for ("name":"value", no spaces). False when it is missing or malformed.
    static bool FindMember(const std::string& answer, const std::string& name, std::string& value);
    // True when `candidate` is a version of numbers separated by dots greater than `current`.
    static bool IsNewerVersion(const wxString& candidate, const wxString& current);

  private:
    // Transfers the address into `sink` (an answer in memory or a file); false on any failure (the
    // transfer's own result, an HTTP status other than 200, a size limit, a stop), with the reason
    // in `failure` for the caller to log as it sees fit. `httpStatus` receives the HTTP status (0
    // without one).
    struct TransferFailure {
        long httpStatus = 0;           // of an answer that came; 0 without one
        bool redirectRefused = false;  // the server sent the request on to an address that is not https
        wxString text;
    };
    bool Transfer(const wxString& address, stkTransferSink& sink, long timeout, TransferFailure& failure) const;
    // Asks the service for its latest release: false (with the reason) when no answer came; true
    // with the url and version it names, both empty when either is missing or malformed.
    bool AskService(std::string& url, std::string& version, TransferFailure& failure) const;
    // Downloads and checks the signed release record of the announced release at the address;
    // false (logged) when it is refused.
    bool DownloadRecord(const wxString& address, stkReleaseRecord& record) const;
    // Downloads the installer into a new temporary file; its path, or empty (logged; no file left).
    wxString DownloadInstaller(const wxString& address) const;
    // True when the file's digest is the record's; false (logged) otherwise.
    bool VerifyInstaller(const wxString& path, const std::string& digest) const;
    void RunCheck();
    void SetStatus(int status);

    const stkUpdateSettings m_settings;
    std::function<void()> m_onNewRelease;
    std::thread m_checkThread;
    std::atomic<bool> m_stop;
    std::atomic<bool> m_cancelDownload;

    mutable std::mutex m_lock;  // guards the fields below
    int m_status;
    wxString m_downloadAddress;
    wxString m_newVersion;
    std::string m_verifiedDigest;  // of the last file downloaded, from its signed release record
    wxString m_verifiedPath;
};

// The process-wide checker: created by the application once the command line is accepted,
// deleted at its clean-up. Null when there is none.
stkUpdateChecker* GetUpdateChecker();
// Makes the checker the process-wide one (owned from here on) and returns the previous one, which
// the caller then owns.
stkUpdateChecker* SetUpdateChecker(stkUpdateChecker* checker);

// Where a transfer's bytes go: an open file (the installer) or a byte string (the release data),
// never more than `limit` bytes in all.
struct stkTransferSink {
    std::FILE* file = nullptr;  // borrowed
    std::string* text = nullptr;  // borrowed
    long long written = 0;
    long long limit = 0;
};

// Receiving callbacks of the transfers (libcurl's signature), `sink` a stkTransferSink: the
// installer is written to the file, the release data appended to the string. Each takes nothing
// (which fails the transfer) when the bytes would pass the limit or cannot be written.
size_t WriteResponseToFile(char* data, size_t size, size_t count, void* sink);
size_t AppendResponseToString(char* data, size_t size, size_t count, void* sink);

#endif
