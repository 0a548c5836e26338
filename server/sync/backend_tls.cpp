/*
 * Runs the client side of TLS over a socket that the caller has already connected, checking the
 * peer's certificate and name during the handshake. Sessions come from one shared context;
 * tls_open returns one that tls_send and tls_recv use until tls_close frees it. The socket stays
 * the caller's to close, as freeing the session does not close it.
 */
#include "server/sync/backend_tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <climits>
#include <mutex>

namespace tw {

struct TlsSession {
    SSL* ssl = nullptr;
};

namespace {

// One client context for the process: loading the trusted authorities is
// costly, and they do not change while the server runs.
SSL_CTX* client_context() {
    static SSL_CTX* ctx = nullptr;
    static std::once_flag once;
    // This runs once even when it fails: ctx then stays null and later tls_open calls fail too,
    // without another try.
    std::call_once(once, [] {
        SSL_CTX* c = SSL_CTX_new(TLS_client_method());
        if (!c) return;
        SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
        SSL_CTX_set_verify(c, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_set_default_verify_paths(c) != 1) {
            SSL_CTX_free(c);
            return;
        }
        ctx = c;
    });
    return ctx;
}

bool is_ip_literal(const std::string& host) {
    // The buffer holds 16 bytes because an IPv6 address needs that many; IPv4 uses 4.
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

TlsSession* tls_open(int fd, const std::string& host, std::string& reason) {
    SSL_CTX* ctx = client_context();
    if (!ctx) {
        reason = "no TLS context (trusted authorities could not be loaded)";
        return nullptr;
    }
    SSL* ssl = SSL_new(ctx);
    if (!ssl) {
        reason = "no TLS session";
        return nullptr;
    }
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    bool named = false;
    // An address is matched against the certificate's IP entries. It gets no server name
    // extension, which carries host names only.
    if (is_ip_literal(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        named = X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1 &&
                SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
    }
    if (!named || SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        reason = "TLS set-up failed";
        return nullptr;
    }
    ERR_clear_error();
    if (SSL_connect(ssl) != 1) {
        // Read before SSL_free, since the result lives in the session.
        const long v = SSL_get_verify_result(ssl);
        reason = v != X509_V_OK ? std::string("certificate refused: ") + X509_verify_cert_error_string(v)
                                : "TLS handshake failed";
        SSL_free(ssl);
        ERR_clear_error();
        return nullptr;
    }
    return new TlsSession{ssl};
}

long tls_send(TlsSession* s, const char* data, size_t len) {
    // OpenSSL takes an int length, so a longer buffer is cut; the caller must go by the returned
    // count.
    const int n = SSL_write(s->ssl, data, static_cast<int>(len > INT_MAX ? INT_MAX : len));
    if (n <= 0) ERR_clear_error();
    return n;
}

long tls_recv(TlsSession* s, char* data, size_t len) {
    const int n = SSL_read(s->ssl, data, static_cast<int>(len > INT_MAX ? INT_MAX : len));
    if (n <= 0) ERR_clear_error();
    return n;
}

void tls_close(TlsSession* s) {
    if (!s) return;
    SSL_free(s->ssl);
    delete s;
}

}  // namespace tw
