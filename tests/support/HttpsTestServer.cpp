/*
 * Runs a TLS server on the loopback address and makes Ed25519 signatures for tests. The
 * constructor generates a key and certificate, writes the certificate out, binds a port and starts
 * a thread; if the key, certificate or socket cannot be set up, the port stays 0. The thread takes
 * one connection at a time, reads a request, looks its path up among the routes and writes the
 * answer. Routes and requests are shared with the test's thread under one mutex. The destructor
 * joins the thread before it releases the listener and the context, which the thread uses.
 */
#include "HttpsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace stktest {

namespace {

// The certificate is both issuer and subject because it signs itself. X509_add_ext stores a copy,
// so the extension is freed here whatever the result.
bool AddExtension(X509* certificate, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A self-signed certificate for 127.0.0.1, valid for an hour.
X509* MakeCertificate(EVP_PKEY* key) {
    X509* certificate = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate, name);
    // Clients that connect by address match it against the IP entry of the alternative name.
    // CA:TRUE and keyCertSign let the certificate act as its own authority. Signing comes last
    // because it covers all the fields set before.
    if (!AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1") ||
        X509_sign(certificate, key, EVP_sha256()) == 0) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Error";
    }
}

}  // namespace

HttpsTestServer::HttpsTestServer(const std::string& folder) : m_certificateFile(folder + "service-ca.pem") {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* certificate = key ? MakeCertificate(key) : nullptr;
    std::FILE* file = certificate ? std::fopen(m_certificateFile.c_str(), "w") : nullptr;
    if (file) {
        PEM_write_X509(file, certificate);
        std::fclose(file);
    }
    SSL_CTX* context = file ? SSL_CTX_new(TLS_server_method()) : nullptr;
    if (context && (SSL_CTX_use_certificate(context, certificate) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1)) {
        SSL_CTX_free(context);
        context = nullptr;
    }
    // The context holds its own references to both, and freeing null does nothing, so this fits
    // success and failure alike.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!context) return;
    m_context = context;

    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread(&HttpsTestServer::Serve, this);
}

HttpsTestServer::~HttpsTestServer() {
    {
        // Setting the flag under the lock keeps it from falling between a delayed answer's check
        // and its wait, which would lose the wake-up.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
    std::remove(m_certificateFile.c_str());
}

std::string HttpsTestServer::Address(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpsTestServer::Set(const std::string& path, const Response& response) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_routes[path] = response;
}

std::vector<std::string> HttpsTestServer::Requests() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void HttpsTestServer::Serve() {
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The 50 ms limit lets the loop notice the stop flag even when no client connects.
        if (poll(&waiting, 1, 50) <= 0) continue;
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0) continue;
        // A client that stops talking must not hold the server for ever.
        timeval limit{5, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        Answer(connection);
        close(connection);
    }
}

void HttpsTestServer::Answer(int socket) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
    SSL_set_fd(ssl, socket);
    // A failed handshake, as when a client rejects the certificate, ends here and leaves no entry
    // in the request list.
    if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }
    std::string request;
    char buffer[4096];
    // The header can arrive in several pieces, so reading goes on until its closing blank line, a
    // failed or timed-out read, or 64 KiB.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const int received = SSL_read(ssl, buffer, sizeof(buffer));
        if (received <= 0) break;
        request.append(buffer, static_cast<size_t>(received));
    }
    // "GET /path?query HTTP/1.1"
    const size_t begin = request.find(' ');
    // For "GET /a?x=1 HTTP/1.1" begin is 3 and end is 10, so the target is "/a?x=1" and the path
    // "/a". Without two spaces the target is empty.
    const size_t end = begin == std::string::npos ? begin : request.find(' ', begin + 1);
    const std::string target = end == std::string::npos ? std::string() : request.substr(begin + 1, end - begin - 1);
    const std::string path = target.substr(0, target.find('?'));

    Response response;
    response.status = 404;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_requests.push_back(target);
        const auto found = m_routes.find(path);
        if (found != m_routes.end()) response = found->second;
        if (response.delayMilliseconds > 0) {
            // The wait releases the lock, so Set and Requests still work meanwhile. The response
            // is already a copy, so a later Set does not change this answer.
            m_stopped.wait_for(guard, std::chrono::milliseconds(response.delayMilliseconds),
                               [this]() { return m_stop.load(); });
        }
    }
    // Content-Length gives the full body size even when sendOnly cuts it, so the client can tell
    // that bytes are lacking: a 10-byte body with sendOnly 4 announces 10 and sends 4.
    const std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                             "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(response.body.size()) +
                             (response.location.empty() ? "" : "\r\nLocation: " + response.location) +
                             "\r\nConnection: close\r\n\r\n";
    const std::string body = response.body.substr(0, response.sendOnly);
    const std::string all = head + body;
    size_t sent = 0;
    while (sent < all.size()) {
        const int written = SSL_write(ssl, all.data() + sent, static_cast<int>(all.size() - sent));
        if (written <= 0) break;
        sent += static_cast<size_t>(written);
    }
    // A cut connection ends without TLS's closing message, as a broken transfer would.
    if (response.sendOnly == std::string::npos) SSL_shutdown(ssl);
    ERR_clear_error();
    SSL_free(ssl);
}

// The key is stored last, so IsOk stays false when generating it or writing the PEM fails.
TestSigner::TestSigner(const std::string& publicKeyFile) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) return;
    std::FILE* file = std::fopen(publicKeyFile.c_str(), "w");
    if (!file || PEM_write_PUBKEY(file, key) != 1) {
        if (file) std::fclose(file);
        EVP_PKEY_free(key);
        return;
    }
    std::fclose(file);
    m_key = key;
}

TestSigner::~TestSigner() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

// Ed25519 does its own hashing and takes the whole message in one call, hence no digest and no
// update step. The first EVP_DigestSign, with a null buffer, only asks for the length.
std::string TestSigner::Sign(const std::string& data) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    std::string signature;
    if (EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_key)) == 1 &&
        EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()), data.size()) ==
            1) {
        signature.resize(length);
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(&signature[0]), &length,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
            signature.clear();
        }
        signature.resize(length);
    }
    EVP_MD_CTX_free(context);
    return signature;
}

}  // namespace stktest
