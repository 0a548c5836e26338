/*
 * Runs the backend HTTP client against a small OpenSSL server on loopback and checks that the
 * secret goes out only after the peer's certificate is verified. Self-signed certificates are made
 * in memory, and the fixture writes the trusted ones to a PEM bundle that SSL_CERT_FILE names
 * before any request is made. The server answers one connection on its own thread and keeps the
 * decrypted request. Tests make the call, join that thread and then read what it recorded, because
 * the record has no lock.
 */
#include "server/sync/backend_tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "server/sync/backend_http.h"
#include "server/sync/sync_test_util.h"

namespace tw {
namespace {

// A self-signed certificate naming `alt` (e.g. "IP:127.0.0.1,DNS:localhost").
struct TestCert {
    // Both handles are owned here and freed once in the destructor, so a TestCert is passed by
    // reference or pointer, not copied.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    explicit TestCert(const char* alt) {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(cert, 2);
        // A serial from 1 to 100000, never zero: a remainder of 0 gives 1 and 99999 gives 100000.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::rand() % 100000 + 1));
        // Valid from a minute ago, so a small clock difference does not make it "not yet valid",
        // until an hour from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tw-test"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The certificate is passed as both issuer and subject, the context extension building
        // needs for a self-signed one.
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // An alt text that OpenSSL cannot parse yields null, and the certificate is then built
        // without names. X509_add_ext stores a copy, so ext is still ours to free.
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, alt)) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Marks the certificate as a CA so that it can act as its own trust anchor when it is
        // listed in the bundle.
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE")) {
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers every field and extension set above; a
        // later change would invalidate it.
        X509_sign(cert, key, EVP_sha256());
    }
    ~TestCert() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // Opens for appending, so calls with the same path build up one bundle; the fixture puts two
    // certificates into one file this way.
    void append_pem(const std::string& path) const {
        FILE* f = std::fopen(path.c_str(), "a");
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
};

// Answers one request on a loopback port inside TLS with `cert`, recording
// what it received.
struct TlsServer {
    int listen_fd = -1;
    uint16_t port = 0;
    std::thread th;
    // Written by the server thread alone. Read it after th has been joined.
    std::string received;
    std::atomic<bool> handshake_ok{false};

    TlsServer(const TestCert& c, const std::string& reply) {
        listen_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero from the empty braces, so bind takes a free one and getsockname
        // writes the chosen number back into this struct.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_fd, 4);
        ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Built on the constructing thread but handed to the server thread, which frees it when
        // its one connection is over.
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx, c.cert);
        SSL_CTX_use_PrivateKey(ctx, c.key);
        // The socket is already listening here, so a client may connect as soon as the constructor
        // returns. ctx and reply are captured by value because the thread outlives the
        // constructor's arguments and locals.
        th = std::thread([this, ctx, reply] {
            const int fd = ::accept(listen_fd, nullptr, nullptr);
            if (fd >= 0) {
                // A client that goes silent would block the read for good; after three seconds
                // without data the read fails and the thread moves on to its cleanup.
                timeval tv{3, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                SSL* ssl = SSL_new(ctx);
                SSL_set_fd(ssl, fd);
                // Returns 1 only for a completed handshake. When the client rejects the
                // certificate this branch is skipped and received stays empty.
                if (SSL_accept(ssl) == 1) {
                    handshake_ok = true;
                    char buf[4096];
                    // Reads up to the blank line that ends the headers. Body bytes are recorded
                    // when they come in with the same read.
                    while (received.find("\r\n\r\n") == std::string::npos) {
                        const int n = SSL_read(ssl, buf, sizeof buf);
                        if (n <= 0) break;
                        received.append(buf, static_cast<size_t>(n));
                    }
                    SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
                    // Sends the TLS close notice, so the client can tell a finished answer from a
                    // cut connection.
                    SSL_shutdown(ssl);
                }
                SSL_free(ssl);
                ::close(fd);
            }
            SSL_CTX_free(ctx);
        });
    }
    // The shutdown wakes an accept that no client ever reached, so that the join can finish. The
    // descriptor is closed after the join because the thread uses it until then. Tests that joined
    // already are covered by the joinable check.
    ~TlsServer() {
        ::shutdown(listen_fd, SHUT_RDWR);
        if (th.joinable()) th.join();
        ::close(listen_fd);
    }
};

// The trusted bundle is read once per process: both trusted certificates go
// into it before the first TLS request of this test program.
struct TlsTrust : ::testing::Test {
    static inline test::ScratchDir* dir = nullptr;
    static inline TestCert* good = nullptr;        // names 127.0.0.1 and localhost
    static inline TestCert* other_name = nullptr;  // trusted, names someone else
    static void SetUpTestSuite() {
        dir = new test::ScratchDir();
        good = new TestCert("IP:127.0.0.1,DNS:localhost");
        other_name = new TestCert("DNS:backend.example.com");
        const std::string bundle = dir->file("trusted.pem");
        good->append_pem(bundle);
        other_name->append_pem(bundle);
        ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete good;
        delete other_name;
        delete dir;
    }
    static BackendEndpoint endpoint(const char* host, uint16_t port) {
        BackendEndpoint ep;
        ep.host = host;
        ep.port = std::to_string(port);
        ep.internal_secret = "tls-secret";
        ep.tls = true;
        return ep;
    }
};

TEST_F(TlsTrust, VerifiedExchangeCarriesTheRequestAndAnswer) {
    TlsServer srv(*good, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"ok\":true}");
    const BackendEndpoint ep = endpoint("127.0.0.1", srv.port);
    int status = 0;
    std::string body;
    EXPECT_TRUE(post_json_http(ep, "/p", "{}", "k", status, &body));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "{\"ok\":true}");
    // The join makes the server's record complete and readable here; the destructor then finds
    // nothing left to join.
    srv.th.join();
    // Compares the whole request byte for byte with the builder's output, so nothing may be added,
    // lost or reordered on the way through TLS.
    EXPECT_EQ(srv.received, build_post_request(ep, "/p", "{}", "k"));
}

TEST_F(TlsTrust, RefusedPeersGetNothing) {
    // trusted_self chooses the certificate: true takes other_name, which is in the bundle, false
    // takes the stranger, which is not.
    struct Case {
        const char* what;
        bool trusted_self;
        const char* host;
    };
    TestCert stranger("IP:127.0.0.1,DNS:localhost");  // right name, not trusted
    // The first case has a matching name without trust, the second has trust without a matching
    // name. Either gap alone must be enough to refuse the peer.
    for (const Case& c : {Case{"untrusted certificate", false, "127.0.0.1"},
                          Case{"certificate for another name", true, "localhost"}}) {
        TlsServer srv(c.trusted_self ? *other_name : stranger, "HTTP/1.1 200 OK\r\n\r\n{}");
        // Nonzero and nonempty on purpose: the call has to overwrite both even though it fails.
        int status = 7;
        std::string body = "x";
        EXPECT_FALSE(post_json_http(endpoint(c.host, srv.port), "/p", "{}", "", status, &body)) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_TRUE(body.empty()) << c.what;
        // Without this join the search below could run before the server thread had finished
        // recording.
        srv.th.join();
        EXPECT_EQ(srv.received.find("tls-secret"), std::string::npos) << c.what << ": the secret never left";
    }
}

TEST_F(TlsTrust, PlainServerIsNotTls) {
    // A plain HTTP listener on the https port: the handshake fails, nothing is sent in clear.
    const int lf = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port zero again: the number the system picked is read back into this struct and converted
    // with ntohs for the endpoint.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(lf, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(lf, 1);
    ::getsockname(lf, reinterpret_cast<sockaddr*>(&a), &len);
    std::string seen;
    std::thread th([&] {
        const int fd = ::accept(lf, nullptr, nullptr);
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A failed or empty receive leaves seen empty, which also satisfies the checks below.
        if (n > 0) seen.assign(buf, static_cast<size_t>(n));
        const std::string reply = "HTTP/1.1 200 OK\r\n\r\n{}";
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
    int status = 0;
    EXPECT_FALSE(post_json_http(endpoint("127.0.0.1", ntohs(a.sin_port)), "/p", "{}", "", status, nullptr));
    // Joined before the listener is closed and before seen is read, since the thread uses both.
    th.join();
    ::close(lf);
    EXPECT_EQ(seen.find("tls-secret"), std::string::npos);
    EXPECT_EQ(seen.find("POST"), std::string::npos);
}

}  // namespace
}  // namespace tw
