// The backend over https: verified against the system's authorities (here
// the bundle SSL_CERT_FILE names, as an operator would point it), refused
// for any other peer before the secret leaves, and the sync worker's
// deliveries over https to the stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "server/sync/backend_http.h"
#include "server/sync/sync_test_util.h"
#include "server/sync/vesk_sync_worker.h"
#include "support/loopback_listener.h"
#include "support/tls_stand_in.h"
#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

using test::TestCertificate;
using test::TlsStandIn;
using test::TlsStandInRequest;

// The trusted bundle is the test CA; certificates of another CA, or of the
// test CA for another name, are not to be trusted.
struct BackendTls : ::testing::Test {
    // Shared by the whole suite: built once before the first test and deleted after the last, so
    // tests may read these but must not change them.
    static inline test::ScratchDir* dir = nullptr;
    static inline TestCertificate* ca = nullptr;
    static inline TestCertificate* good = nullptr;        // names 127.0.0.1 and localhost
    static inline TestCertificate* other_name = nullptr;  // by the trusted CA, names someone else
    static inline TestCertificate* other_ca = nullptr;
    static inline TestCertificate* stranger = nullptr;    // the right names, from the other CA
    // Order matters here: each leaf is signed by a CA that must already exist, and both PEM files
    // must be written before a test opens a connection or starts the backend from them.
    static void SetUpTestSuite() {
        dir = new test::ScratchDir();
        ca = new TestCertificate(TestCertificate::root("tw-backend-ca"));
        other_ca = new TestCertificate(TestCertificate::root("tw-other-ca"));
        good = new TestCertificate(TestCertificate::leaf(*ca, "IP:127.0.0.1,DNS:localhost"));
        other_name = new TestCertificate(TestCertificate::leaf(*ca, "DNS:backend.example.com"));
        stranger = new TestCertificate(TestCertificate::leaf(*other_ca, "IP:127.0.0.1,DNS:localhost"));
        // Just this CA goes into the bundle. Adding other_ca as well would make stranger
        // acceptable and defeat the first refusal case.
        ca->append_pem(dir->file("trusted.pem"));
        ::setenv("SSL_CERT_FILE", dir->file("trusted.pem").c_str(), 1);
        // The chain file holds the server's own certificate first and its issuer second, the order
        // a TLS server expects in a PEM chain.
        good->append_pem(dir->file("server_chain.pem"));
        ca->append_pem(dir->file("server_chain.pem"));
        good->write_key_pem(dir->file("server_key.pem"));
    }
    static void TearDownTestSuite() {
        ::unsetenv("SSL_CERT_FILE");
        for (TestCertificate* c : {good, other_name, stranger, ca, other_ca}) delete c;
        delete dir;
    }
    // Every request made through this helper carries the same recognisable secret, so a test can
    // search the received bytes for it.
    static BackendEndpoint endpoint(const char* host, uint16_t port) {
        BackendEndpoint ep;
        ep.host = host;
        ep.port = std::to_string(port);
        ep.internal_secret = "tls-secret";
        ep.tls = true;
        return ep;
    }
};

TEST_F(BackendTls, VerifiedExchangeCarriesTheRequestAndAnswer) {
    TlsStandIn srv(*good, [](const TlsStandInRequest&) { return TlsStandIn::reply(200, "{\"ok\":true}"); });
    int status = 0;
    std::string body;
    EXPECT_TRUE(post_json_http(endpoint("127.0.0.1", srv.port()), "/p", "{}", "k", status, &body));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "{\"ok\":true}");
    // requests() holds what the server read after decryption, so this checks the path, body and
    // headers as the peer saw them.
    const auto seen = srv.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/p");
    EXPECT_EQ(seen[0].body, "{}");
    EXPECT_TRUE(seen[0].has_header("X-TW-Internal-Secret: tls-secret"));
    EXPECT_TRUE(seen[0].has_header("Idempotency-Key: k"));
}

TEST_F(BackendTls, RefusedPeersGetNothing) {
    // One refusal: the certificate the server shows, the host name the client asks for, and a
    // label for failure messages.
    struct Case {
        const char* what;
        const TestCertificate* cert;
        const char* host;
    };
    // The two cases break one half of the verification each. stranger has the right names but an
    // unknown issuer; other_name has the trusted issuer but does not name localhost.
    for (const Case& c : {Case{"certificate from another CA", stranger, "127.0.0.1"},
                          Case{"certificate for another name", other_name, "localhost"}}) {
        TlsStandIn srv(*c.cert, [](const TlsStandInRequest&) { return TlsStandIn::reply(200, "{}"); });
        // Both outputs start with leftover values, so the checks below prove that a refused call
        // resets them to 0 and empty rather than leaving them untouched.
        int status = 7;
        std::string body = "x";
        EXPECT_FALSE(post_json_http(endpoint(c.host, srv.port()), "/p", "{}", "", status, &body)) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_TRUE(body.empty()) << c.what;
        EXPECT_TRUE(srv.requests().empty()) << c.what << ": the secret never left";
    }
}

TEST_F(BackendTls, PlainServerIsNotTls) {
    // A plain HTTP listener on the https port: the handshake fails, nothing is sent in clear.
    test::LoopbackListener lf;
    std::string seen;
    // Takes a single connection and records the first bytes the client sends. It writes to seen
    // without a lock, so the test must join the thread before reading seen.
    std::thread th([&] {
        const int fd = ::accept(lf.fd, nullptr, nullptr);
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) seen.assign(buf, static_cast<size_t>(n));
        // The reply is a valid plain HTTP answer, so a client that fell back to clear text would
        // report success and fail the test.
        const std::string reply = "HTTP/1.1 200 OK\r\n\r\n{}";
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
    int status = 0;
    // The body pointer may be null when the caller does not want the answer's text.
    EXPECT_FALSE(post_json_http(endpoint("127.0.0.1", lf.port), "/p", "{}", "", status, nullptr));
    th.join();
    // Whatever arrived must hold neither the secret nor the start of a request line; bytes of the
    // handshake itself are allowed.
    EXPECT_EQ(seen.find("tls-secret"), std::string::npos);
    EXPECT_EQ(seen.find("POST"), std::string::npos);
}

TEST_F(BackendTls, AnAnswerOverTheCapKeepsItsStatusNotItsBody) {
    // One byte past the cap, the smallest answer that has to be withheld.
    const std::string big(kBackendGetCapBytes + 1, 'x');
    TlsStandIn srv(*good, [&](const TlsStandInRequest&) { return TlsStandIn::reply(200, big); });
    int status = 7;
    std::string body = "stale";
    // The call still returns true: the exchange worked, and just the body is dropped. The stale
    // text must be cleared too, or a caller could take it for the answer.
    EXPECT_TRUE(get_json_http(endpoint("127.0.0.1", srv.port()), "/api/x", status, &body));
    EXPECT_EQ(status, 200) << "the backend did answer";
    EXPECT_TRUE(body.empty()) << "the body withheld whole, never cut short";
}

TEST_F(BackendTls, TheSyncWorkerDeliversOverHttps) {
    stand_in::StandIn backend;
    // Port 0 lets the system choose, so backend.port is read after the start succeeds.
    ASSERT_TRUE(backend.start_tls(0, "test-secret", dir->file("server_chain.pem"), dir->file("server_key.pem")));
    VeskSyncWorker w;
    // Connects by the name localhost, which the good certificate lists beside 127.0.0.1.
    ASSERT_TRUE(w.start("https://localhost:" + std::to_string(backend.port), "test-secret",
                        dir->file("state/spool.jsonl")));
    VeskSyncEvent e;
    e.idempotency_key = "build:w1";
    e.warrior_id = "w1";
    e.gold = 5;
    EXPECT_EQ(w.enqueue(e), 1u);
    // Delivery happens on the worker's side, so the test waits for the counter before it looks at
    // what the backend applied.
    ASSERT_TRUE(test::wait_until([&] { return w.flushed_total.load() == 1; }));
    const auto applied = backend.snapshot();
    // The backend files an applied request under its path, a space and its idempotency key.
    ASSERT_EQ(applied.count("/api/internal/player-state-sync build:w1"), 1u);
    // The event sets just the key, warrior and gold, and the body has no members for the fields
    // left unset.
    EXPECT_EQ(applied.at("/api/internal/player-state-sync build:w1").body, "{\"warriorId\":\"w1\",\"gold\":5}");
    w.stop();
    backend.stop();
}

}  // namespace
}  // namespace tw
