// A certificate authority made at test time, certificates it signs, and a
// tiny https server on 127.0.0.1 at a port the OS picks: it reads each
// request (headers and a Content-Length body) inside TLS, records it, and
// answers with the bytes the test's handler returns. One request at a time.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listener.h"

namespace tw::test {

// A key and a certificate. A root names itself and may sign; a leaf is
// signed by a root and names `alt` (e.g. "IP:127.0.0.1,DNS:localhost").
struct TestCertificate {
    // The struct owns both pointers. Either is null only after a move, and the OpenSSL free
    // functions accept null, so the destructor needs no test.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    static TestCertificate root(const char* common_name) { return TestCertificate(common_name, nullptr, nullptr); }
    static TestCertificate leaf(const TestCertificate& issuer, const char* alt) {
        return TestCertificate("tw-test-server", &issuer, alt);
    }
    // Clearing the source's pointers leaves one owner; otherwise both destructors would free the
    // same key and certificate.
    TestCertificate(TestCertificate&& o) noexcept : key(o.key), cert(o.cert) { o.key = nullptr, o.cert = nullptr; }
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;
    ~TestCertificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    // Opens for append, so certificates written to one path gather into a single PEM bundle; a
    // second call does not replace the first.
    void append_pem(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "a");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
    // Replaces the file's contents, unlike append_pem. No cipher or password is passed, so the key
    // is written unencrypted and loads without a prompt.
    void write_key_pem(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "w");
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
    }

private:
    // A null issuer makes a self-signed root: its own name, its own key for the signature,
    // CA:TRUE. Otherwise the name and the signing key come from the issuer, which must still hold
    // both.
    TestCertificate(const char* cn, const TestCertificate* issuer, const char* alt) {
        static std::atomic<long> serial{1};
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(cert, 2);
        // The counter fills the last three digits for the first 999 certificates of a process, so
        // their serials differ whatever the random part is: counter 3 with random part 42 gives
        // 42003.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial.fetch_add(1) + 1000 * (std::rand() % 1000));
        // Starting a minute in the past keeps a certificate made this second from counting as not
        // yet valid; it ends an hour from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        // The name is copied here, so the CN must already be in the subject, or a root would get
        // an issuer that differs from its subject.
        X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert) : name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer ? issuer->cert : cert, cert, nullptr, nullptr, 0);
        add_ext(ctx, NID_basic_constraints, issuer ? "critical,CA:FALSE" : "critical,CA:TRUE");
        if (alt) add_ext(ctx, NID_subject_alt_name, alt);
        // The signature covers the fields and extensions, so it comes last; a change after it
        // would make verification fail.
        X509_sign(cert, issuer ? issuer->key : key, EVP_sha256());
    }
    void add_ext(X509V3_CTX& ctx, int nid, const char* value) {
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
            // X509_add_ext stores a copy at the end of the list, so the local extension still has
            // to be freed.
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
};

struct TlsStandInRequest {
    std::string method, path, head, body;  // head: the request line and headers
    // Matches a whole line with exact case and spacing. The leading line break keeps the request
    // line from matching, and serve() ends the head with a line break so that the last header can
    // match too.
    bool has_header(const std::string& line) const { return head.find("\r\n" + line + "\r\n") != std::string::npos; }
};

class TlsStandIn {
public:
    // Returns the whole answer, status line and headers included.
    using Handler = std::function<std::string(const TlsStandInRequest&)>;
    TlsStandIn(const TestCertificate& server, Handler h) : handler_(std::move(h)) {
        // A client that refuses the handshake closes under the server's alert.
        ::signal(SIGPIPE, SIG_IGN);
        ctx_ = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to certificate and key, so the TestCertificate may
        // go away once the constructor returns.
        SSL_CTX_use_certificate(ctx_, server.cert);
        SSL_CTX_use_PrivateKey(ctx_, server.key);
        // Started last, because run() uses the context at once for any client that connects.
        worker_ = std::thread([this] { run(); });
    }
    ~TlsStandIn() {
        // The worker must be joined before the context is freed, since it may still be serving. An
        // idle worker sees the flag within about 10 ms; a busy one finishes its connection first.
        stop_.store(true);
        worker_.join();
        SSL_CTX_free(ctx_);
    }
    TlsStandIn(const TlsStandIn&) = delete;
    TlsStandIn& operator=(const TlsStandIn&) = delete;

    uint16_t port() const { return listener_.port; }
    std::string base_url(const char* host = "127.0.0.1") const {
        return std::string("https://") + host + ":" + std::to_string(listener_.port);
    }
    // Returns a copy made under the lock, as the worker may be adding a request meanwhile.
    std::vector<TlsStandInRequest> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    static std::string reply(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void run() {
        while (!stop_.load()) {
            pollfd p{listener_.fd, POLLIN, 0};
            // A time-out and an error both lead back to the stop test, so the thread never blocks
            // in accept without a client waiting.
            if (::poll(&p, 1, 10) <= 0) continue;
            const int c = ::accept(listener_.fd, nullptr, nullptr);
            if (c < 0) continue;
            // Limits each blocking read or write to three seconds, so a silent client cannot hold
            // the only worker for good.
            timeval tv{3, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, c);
            if (SSL_accept(ssl) == 1) serve(ssl);
            // SSL_set_fd leaves the descriptor with the caller, so freeing the session does not
            // close it and the close below is needed.
            SSL_free(ssl);
            // OpenSSL keeps its error queue per thread; emptying it stops one failed handshake
            // from showing up in the next connection.
            ERR_clear_error();
            ::close(c);
        }
    }
    void serve(SSL* ssl) {
        std::string in;
        char buf[4096];
        size_t want = 0, head_end = std::string::npos;
        for (;;) {
            // The body starts four bytes after head_end, past the blank line. With head_end 80 and
            // a length of 10, reading ends at 94 bytes.
            if (head_end != std::string::npos && in.size() - head_end - 4 >= want) break;
            const int got = SSL_read(ssl, buf, sizeof buf);
            // A close, error or time-out before the request is complete drops it: nothing is
            // recorded and no answer is sent.
            if (got <= 0) return;
            in.append(buf, static_cast<size_t>(got));
            // Searches everything gathered so far, so a blank line split between two reads is
            // still found.
            if (head_end == std::string::npos && (head_end = in.find("\r\n\r\n")) != std::string::npos) {
                const size_t cl = in.find("Content-Length: ");
                // Only a match inside the head counts, so body text cannot set the length. Without
                // the header the body length is 0. The 16 skips the header's name, colon and
                // space.
                want = cl != std::string::npos && cl < head_end ? std::strtoul(in.c_str() + cl + 16, nullptr, 10) : 0;
            }
        }
        TlsStandInRequest r;
        r.head = in.substr(0, head_end) + "\r\n";
        r.body = in.substr(head_end + 4);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the method "GET" and the
        // path "/a".
        const size_t sp1 = r.head.find(' '), sp2 = r.head.find(' ', sp1 + 1);
        r.method = r.head.substr(0, sp1);
        r.path = r.head.substr(sp1 + 1, sp2 - sp1 - 1);
        {
            // Recorded before the handler runs, so a test that has its answer also finds the
            // request. The lock ends with this block, which lets the handler call requests()
            // without deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(r);
        }
        // Runs on the worker thread, so state it shares with the test needs its own protection.
        const std::string out = handler_(r);
        size_t sent = 0;
        while (sent < out.size()) {
            const int w = SSL_write(ssl, out.data() + sent, static_cast<int>(out.size() - sent));
            if (w <= 0) break;
            sent += static_cast<size_t>(w);
        }
        SSL_shutdown(ssl);
    }

    LoopbackListener listener_;
    SSL_CTX* ctx_ = nullptr;
    Handler handler_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<TlsStandInRequest> seen_;
    std::thread worker_;
};

}  // namespace tw::test
