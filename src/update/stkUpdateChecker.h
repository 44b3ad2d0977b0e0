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

    // Downloads the installer over https into a new temporary file with its detached signature
    // (the address followed by ".sig") and verifies it. Returns the path of the verified file; empty
    // when nothing was downloaded or what came was refused (the file is then deleted). Blocks.
    wxString DownloadUpdate();

    enum class InstallResult {
        Refused,  // nothing was started; the file is deleted when it failed the verification
        Started,  // the platform's installer runs: the program should now end the normal way
        Kept,     // no installer on this platform: the verified file stays where it is for the user
    };
    // Verifies the file again and starts the platform's installer on it by its absolute path with
    // an argument list (no shell, no search path). Blocks.
    InstallResult InstallUpdate(const wxString& path);

    // True when the file's signature verifies against the public key of the settings; false (logged)
    // when there is no key, no signature, or they do not match.
    bool VerifyInstaller(const wxString& path, const std::string& signature) const;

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
    bool Transfer(const wxString& address, stkTransferSink& sink, long timeout, long& httpStatus,
                  wxString& failure) const;
    // Asks the service for its latest release: false (with the reason) when no answer came; true
    // with the url and version it names, both empty when either is missing or malformed.
    bool AskService(std::string& url, std::string& version, long& httpStatus, wxString& failure) const;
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
    std::string m_signature;  // of the last file downloaded
    wxString m_signedPath;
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
