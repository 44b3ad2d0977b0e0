#ifndef STK_HTTPS_TEST_SERVER_H
#define STK_HTTPS_TEST_SERVER_H

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stktest {

// A small https server on 127.0.0.1 standing in for the release service and its download host.
// It makes its own key and self-signed certificate (for the address 127.0.0.1) when it starts and
// writes the certificate to a file that clients are given as their authority. One connection at
// a time, one request per connection.
class HttpsTestServer {
  public:
    struct Response {
        int status = 200;
        std::string body;
        int delayMilliseconds = 0;  // waits that long before answering (the server's stop ends the wait)
        size_t sendOnly = std::string::npos;  // sends only that many bytes of the body, then drops the connection
        std::string location;  // sent as the Location header (a redirection) when not empty
    };

    // `folder`: where the certificate file is written.
    explicit HttpsTestServer(const std::string& folder);
    ~HttpsTestServer();

    // False when the server could not be started.
    bool IsOk() const { return m_port != 0; }
    int Port() const { return m_port; }
    // "https://127.0.0.1:<port>" followed by the path.
    std::string Address(const std::string& path) const;
    // The PEM file of the server's certificate, its own authority.
    const std::string& CertificateFile() const { return m_certificateFile; }

    // The answer to a path (without its query); any other path gets 404.
    void Set(const std::string& path, const Response& response);
    // The paths with their queries of the requests received so far.
    std::vector<std::string> Requests();

  private:
    void Serve();
    void Answer(int socket);

    std::string m_certificateFile;
    int m_listener = -1;
    int m_port = 0;
    void* m_context = nullptr;  // owned SSL_CTX
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;  // guards the routes, the requests, and the waits of delayed answers
    std::condition_variable m_stopped;
    std::map<std::string, Response> m_routes;
    std::vector<std::string> m_requests;
};

// An Ed25519 key pair standing in for the publisher's signing key.
class TestSigner {
  public:
    // Writes the public key as PEM to `publicKeyFile`.
    explicit TestSigner(const std::string& publicKeyFile);
    ~TestSigner();
    bool IsOk() const { return m_key != nullptr; }
    // The detached signature of the data.
    std::string Sign(const std::string& data) const;

  private:
    void* m_key = nullptr;  // owned EVP_PKEY
};

}  // namespace stktest

#endif
