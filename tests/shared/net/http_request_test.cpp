/*
 * Tests the client side of HTTP and HTTPS calls against servers run inside the test process. Pure
 * helpers for joining URLs, choosing time-outs and spotting loopback hosts are checked with tables
 * of inputs and wanted results. The HTTPS tests share one set of certificates made before the
 * first of them, and each starts its own server, sends a request and compares the client's result
 * with what the server recorded. The later tests use plain HTTP for refusals, body caps, the stop
 * flag and the time-out. A failed call is checked for its error text, and where nothing should
 * have been sent, the server's request list must be empty.
 */
#include "shared/net/http_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

#include "support/http_stand_in.h"
#include "support/loopback_listener.h"
#include "support/tls_stand_in.h"

namespace tw {
namespace {

using test::TestCertificate;
using test::TlsStandIn;
using test::TlsStandInRequest;

// Uses the steady clock, so a change of the wall clock during a test can't bend the result. The
// cast drops fractions: 1.9 ms counts as 1.
int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Exactly one slash must stand between base and path, whichever side brings it: "api///" with
// "x/y" gives "api/x/y", and a base without a slash with "/x" gains none. An empty path still
// leaves the closing slash, so two empty strings give "/". The query passes through as part of the
// path.
TEST(PocketHttpUrl, JoinsBaseAndPath) {
    struct Case {
        const char* base;
        const char* path;
        const char* want;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"https://h.example/api///", "x/y?z=1", "https://h.example/api/x/y?z=1"},
             {"https://h.example", "/x", "https://h.example/x"},
             {"https://h.example/", "", "https://h.example/"},
             {"", "", "/"},
         }) {
        PocketHttpRequest r;
        r.base_url = c.base;
        r.path = c.path;
        EXPECT_EQ(pocket_http_url(r), c.want) << c.base << " + " << c.path;
    }
}

// The edge lies between 100 and 101: 100, 0 and -7 all become 2500, while 101 is kept as given.
// 60000 shows that a value well above the default is not pulled down to it.
TEST(PocketHttpTimeout, AtOrBelowOneHundredIsTheDefault) {
    for (const auto& [given, want] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {100, 2500}, {101, 101}, {2500, 2500}, {0, 2500}, {-7, 2500}, {60000, 60000}}) {
        EXPECT_EQ(pocket_http_timeout_ms(given), want) << given;
    }
}

TEST(LoopbackHost, BypassesTheProxy) {
    for (const auto& [host, want] : std::initializer_list<std::pair<const char*, bool>>{
             {"localhost", true}, {"LOCALHOST", true}, {"127.0.0.1", true}, {"::1", true},
             {"127.0.0.2", false}, {"localhost.example", false}, {"example.com", false}}) {
        EXPECT_EQ(net::is_loopback_http_host(host), want) << host;
    }
}

// One CA the client is told to trust, another it is not, and the server
// certificates each signs; files made once for the suite.
class HttpsExchange : public ::testing::Test {
protected:
    // Static because the fixture object is built anew for each test while these must outlast all
    // of them. The tests only read them, so their order doesn't matter.
    static inline std::string dir;
    static inline TestCertificate* ca = nullptr;
    static inline TestCertificate* other_ca = nullptr;
    static inline TestCertificate* server = nullptr;        // by ca, names 127.0.0.1 and localhost
    static inline TestCertificate* stranger = nullptr;      // by other_ca, the same names
    static inline TestCertificate* wrong_name = nullptr;    // by ca, names someone else

    static void SetUpTestSuite() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/tw_net_test_XXXXXX";
        dir = ::mkdtemp(tmpl);
        ca = new TestCertificate(TestCertificate::root("tw-test-ca"));
        other_ca = new TestCertificate(TestCertificate::root("tw-other-ca"));
        // Both roots must exist before this point, since each leaf is signed by the root passed to
        // it.
        server = new TestCertificate(TestCertificate::leaf(*ca, "IP:127.0.0.1,DNS:localhost"));
        stranger = new TestCertificate(TestCertificate::leaf(*other_ca, "IP:127.0.0.1,DNS:localhost"));
        wrong_name = new TestCertificate(TestCertificate::leaf(*ca, "DNS:backend.example.com"));
        ca->append_pem(path("ca.pem"));
        // A damaged block first, then the good one.
        std::ofstream(path("ca_mixed.pem")) << "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydA==\n"
                                               "-----END CERTIFICATE-----\n";
        // The stream above was a temporary, closed and flushed at the end of its statement, so the
        // good block lands after the damaged one.
        ca->append_pem(path("ca_mixed.pem"));
        std::ofstream(path("no_block.pem")) << "nothing here\n";
        // A good block in a file that is not UTF-8 (a Latin-1 comment line).
        std::ofstream(path("ca_latin1.pem")) << "# Caf\xe9 root\n";
        // In UTF-8 the byte E9 must be followed by two continuation bytes, and here a space
        // follows, so the text is invalid. With the trusted root added, a refusal of this file
        // comes from its encoding and not from a lack of certificates.
        ca->append_pem(path("ca_latin1.pem"));
    }
    static void TearDownTestSuite() {
        for (TestCertificate* c : {ca, other_ca, server, stranger, wrong_name}) delete c;
        // The error code overload keeps a failed clean-up from throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static std::string path(const char* name) { return dir + "/" + name; }
};

TEST_F(HttpsExchange, VerifiedRequestCarriesItsHeadersAndTheWholeAnswer) {
    // The length 12 is 7 bytes of JSON, the NUL and 4 bytes of "tail". Without it the string would
    // end at the NUL and the check on the answer's body would prove nothing.
    TlsStandIn srv(*server, [](const TlsStandInRequest&) {
        return TlsStandIn::reply(200, std::string("{\"a\":1}\0tail", 12));
    });
    PocketHttpRequest r;
    r.method = "POST";
    // The base ends in a slash and the path starts without one, so the "/api/x" seen by the server
    // also checks the join over a real request.
    r.base_url = srv.base_url() + "/";
    r.path = "api/x";
    r.bearer_token = "tok";
    r.world_id = "world-7";
    // 15 bytes: 7 of JSON, the NUL, and 7 of "ignored". Only the first 7 are expected at the
    // server, unlike the answer's body, which keeps its NUL.
    r.body = std::string("{\"q\":2}\0ignored", 15);
    r.ca_cert_path = path("ca.pem");
    const platform::UpdateHttpResponse out = pocket_http_request(r);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, std::string("{\"a\":1}\0tail", 12)) << "NUL bytes of a body arrive whole";
    EXPECT_TRUE(out.error.empty());
    const auto seen = srv.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/api/x");
    EXPECT_EQ(seen[0].body, "{\"q\":2}") << "a request body is sent up to its first NUL";
    for (const char* h : {"Accept: application/json", "Authorization: Bearer tok", "X-World-Id: world-7",
                          "Content-Type: application/json"}) {
        EXPECT_TRUE(seen[0].has_header(h)) << h << "\n" << seen[0].head;
    }
}

// The JSON content type goes with a body only: a POST without one (a
// claim, a guest session with no name) names no content type at all.
TEST_F(HttpsExchange, ARequestWithoutABodyNamesNoContentType) {
    TlsStandIn srv(*server, [](const TlsStandInRequest&) { return TlsStandIn::reply(204, ""); });
    for (const char* method : {"POST", "GET", "PUT"}) {
        PocketHttpRequest r;
        r.method = method;
        r.base_url = srv.base_url();
        r.path = "/api/market/deliveries/7/claim";
        r.ca_cert_path = path("ca.pem");
        const platform::UpdateHttpResponse out = pocket_http_request(r);
        ASSERT_TRUE(out.ok) << method << ": " << out.error;
    }
    const auto seen = srv.requests();
    // Asserted before the loop, which would pass without checking anything if the list were empty.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& q : seen) {
        EXPECT_EQ(q.head.find("Content-Type"), std::string::npos) << q.method << "\n" << q.head;
        EXPECT_TRUE(q.has_header("Accept: application/json")) << q.method;
    }
}

// A CA file is read as UTF-8 text: one that is not loads nothing, whatever
// blocks it holds, and nothing is sent.
TEST_F(HttpsExchange, ACaFileThatIsNotUtf8LoadsNothing) {
    TlsStandIn srv(*server, [](const TlsStandInRequest&) { return TlsStandIn::reply(200, "{}"); });
    PocketHttpRequest r;
    // The server's certificate names localhost as well, so the name in the URL can't be what makes
    // this call fail.
    r.base_url = srv.base_url("localhost");
    r.ca_cert_path = path("ca_latin1.pem");
    const platform::UpdateHttpResponse out = pocket_http_request(r);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.error, net::kHttpErrorCaFile);
    EXPECT_TRUE(srv.requests().empty()) << "nothing was sent";
}

// A call counts as ok once an answer has arrived, whatever its status: 404 and 500 set no failure,
// and callers must look at the status themselves.
TEST_F(HttpsExchange, ErrorStatusesAndEmptyBodiesAreOrdinaryAnswers) {
    for (const auto& answer : std::initializer_list<std::pair<int, std::string>>{
             {404, "{\"error\":\"no such thing\"}"}, {500, ""}, {204, ""}}) {
        // Named variables because the handler below captures them by reference, which C++17
        // doesn't allow for structured bindings. Both outlive the server, which is destroyed at
        // the end of each pass.
        const int status = answer.first;
        const std::string& body = answer.second;
        TlsStandIn srv(*server, [&](const TlsStandInRequest&) { return TlsStandIn::reply(status, body); });
        PocketHttpRequest r;
        r.base_url = srv.base_url("localhost");
        r.ca_cert_path = path("ca_mixed.pem");  // the good block alone is the anchor set
        const platform::UpdateHttpResponse out = pocket_http_request(r);
        EXPECT_TRUE(out.ok) << status << ": " << out.error;
        EXPECT_EQ(out.status, status);
        EXPECT_EQ(out.body, body);
    }
}

TEST_F(HttpsExchange, UntrustedPeersAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        const TestCertificate* cert;
        const char* ca_file;  // empty: the system's authorities
        const char* reason;   // part of the transport's description
    };
    for (const Case& c : std::initializer_list<Case>{
             {"server certificate from another CA", stranger, "ca.pem", "certificate"},
             {"certificate for another name", wrong_name, "ca.pem", "127.0.0.1"},
             {"the system store does not hold the test CA", server, "", "certificate"},
         }) {
        TlsStandIn srv(*c.cert, [](const TlsStandInRequest&) { return TlsStandIn::reply(200, "{}"); });
        PocketHttpRequest r;
        r.base_url = srv.base_url();
        // With a token on the request, the empty request list below also shows that no credentials
        // reached a peer that failed verification.
        r.bearer_token = "secret-token";
        // For the empty name the path stays unset, so the check falls to the system's authorities.
        // Calling path("") would name the directory instead.
        if (*c.ca_file) r.ca_cert_path = path(c.ca_file);
        const platform::UpdateHttpResponse out = pocket_http_request(r);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.status, 0) << c.what;
        EXPECT_TRUE(out.body.empty()) << c.what;
        EXPECT_NE(out.error.find(c.reason), std::string::npos) << c.what << ": " << out.error;
        EXPECT_TRUE(srv.requests().empty()) << c.what << ": nothing was sent";
    }
}

TEST(HttpRefusals, BeforeAnythingIsSent) {
    // A working server stands behind the cases that carry its port, so a request that slipped
    // through would be answered and counted.
    test::HttpStandIn plain([](const test::HttpStandInRequest&) { return test::HttpStandInReply{200, "{}"}; });
    const std::string port = plain.base_url().substr(std::string_view("http://127.0.0.1:").size());
    struct Case {
        const char* what;
        std::string base;
        std::string world_id;
        std::string ca_file;
        const char* error;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no scheme", "127.0.0.1:" + port, "", "", net::kHttpErrorInvalidUrl},
             {"empty host", "http://", "", "", net::kHttpErrorInvalidUrl},
             {"empty host before a port", "http://:" + port, "", "", net::kHttpErrorInvalidUrl},
             {"empty host before a path", "http:///api", "", "", net::kHttpErrorInvalidUrl},
             {"empty host after user info", "http://user@:" + port, "", "", net::kHttpErrorInvalidUrl},
             {"empty host before a query", "http://?q=1", "", "", net::kHttpErrorInvalidUrl},
             {"ftp", "ftp://127.0.0.1:" + port, "", "", net::kHttpErrorScheme},
             {"ws", "ws://127.0.0.1:" + port, "", "", net::kHttpErrorScheme},
             {"header injection", "http://127.0.0.1:" + port, "w\r\nX-Evil: 1", "", net::kHttpErrorBadRequest},
             {"CA file without a block", "http://127.0.0.1:" + port, "", "/dev/null", net::kHttpErrorCaFile},
             {"CA file missing", "http://127.0.0.1:" + port, "", "/nonexistent/ca.pem", net::kHttpErrorCaFile},
         }) {
        PocketHttpRequest r;
        r.base_url = c.base;
        r.world_id = c.world_id;
        // The URLs with a CA file are plain http, so these cases show that the file is checked
        // even where no TLS is used.
        r.ca_cert_path = c.ca_file;
        const platform::UpdateHttpResponse out = pocket_http_request(r);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.status, 0) << c.what;
        EXPECT_EQ(out.error, c.error) << c.what;
    }
    // Read after the whole table, so one count covers every case. The call that follows raises it
    // to 1, which shows that the server was reachable and the zero meant something.
    EXPECT_EQ(plain.requests().size(), 0u);
    PocketHttpRequest caps;
    caps.base_url = "HTTP://LOCALHOST:" + port;
    const platform::UpdateHttpResponse out = pocket_http_request(caps);
    EXPECT_TRUE(out.ok) << "a scheme in capitals is accepted: " << out.error;
    EXPECT_EQ(plain.requests().size(), 1u);
}

TEST(HttpCaps, ABodyOverTheCapIsRefusedNotCut) {
    // The plain stand-in sends no Content-Length: the cap holds while reading.
    const std::string big(4096, 'x');
    test::HttpStandIn undeclared([&](const test::HttpStandInRequest&) { return test::HttpStandInReply{200, big}; });
    struct Case {
        size_t cap;
        bool ok;
    };
    // The cap is inclusive: a body of 4096 bytes fails at 4095 and passes at 4096. On refusal the
    // body must be empty, not the first 4095 bytes.
    for (const Case& c : {Case{4095, false}, Case{4096, true}}) {
        net::HttpCall call;
        call.url = undeclared.base_url() + "/big";
        call.max_body_bytes = c.cap;
        const net::HttpResult r = net::http_call(call);
        EXPECT_EQ(r.ok, c.ok) << c.cap;
        EXPECT_EQ(r.body.size(), c.ok ? big.size() : 0u) << c.cap;
        if (!c.ok) {
            EXPECT_EQ(r.failure, net::HttpFailure::TooLarge);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.refused_status, 200) << "the refused answer's status is kept beside it";
        }
    }
    // A declared length past the cap is refused before the body is read.
    test::LoopbackListener listener;
    // Sends only 3 body bytes, far below the cap of 1000, so the declared length alone can cause
    // the refusal. The pause keeps the connection open for a while, so that an early close isn't
    // what ends the call.
    std::thread peer([&] {
        const int fd = ::accept(listener.fd, nullptr, nullptr);
        char buf[2048];
        (void)::recv(fd, buf, sizeof buf, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\nabc";
        (void)::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(fd);
    });
    net::HttpCall call;
    call.url = "http://127.0.0.1:" + std::to_string(listener.port) + "/";
    call.max_body_bytes = 1000;
    const net::HttpResult r = net::http_call(call);
    // The join has to follow the call, since the peer waits in accept until the client connects.
    peer.join();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, net::kHttpErrorTooLarge);
    EXPECT_EQ(r.refused_status, 200);
}

TEST(HttpStop, AStopFlagOrTheTimeOutEndsASilentPeer) {
    // The system completes the connection for a listening socket without accept being called, so
    // the client connects and then waits for an answer. Both calls below use this listener.
    test::LoopbackListener silent;  // accepts into its queue, never answers
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port);
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop.store(true);
    });
    auto t0 = std::chrono::steady_clock::now();
    PocketHttpRequest r;
    r.base_url = url;
    // Far longer than the limit of 1500 ms checked below, so only the flag, raised after about 150
    // ms, can end the call in time.
    r.timeout_ms = 60000;
    platform::UpdateHttpResponse out = pocket_http_request(r, &stop);
    raiser.join();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, net::kHttpErrorStopped);
    EXPECT_LT(elapsed_ms(t0), 1500);

    // Above 100, so it is used as given; the default of 2500 would break the upper limit below. No
    // stop flag is passed this time, which leaves the time-out as the only way out.
    r.timeout_ms = 300;
    t0 = std::chrono::steady_clock::now();
    out = pocket_http_request(r);
    // Taken once, before the checks, so both limits judge the same figure. The lower limit leaves
    // 50 ms of slack under the 300 and catches a call that fails at once instead of waiting.
    const int64_t took = elapsed_ms(t0);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.status, 0);
    EXPECT_GE(took, 250);
    EXPECT_LE(took, 1300) << "at most the time-out and one second";
}

}  // namespace
}  // namespace tw
