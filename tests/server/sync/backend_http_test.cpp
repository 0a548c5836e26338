#include "server/sync/backend_http.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "tools/backend_stand_in/stand_in.h"

namespace tw {
namespace {

TEST(BackendUrl, ParseTable) {
    struct Case {
        const char* url;
        BackendUrlStatus status;
        const char* host;
        const char* port;
        const char* base;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/v1/", BackendUrlStatus::Ok, "127.0.0.1", "8080", "/v1"},
        {"http://localhost", BackendUrlStatus::Ok, "localhost", "80", ""},
        {"http://localhost:9000///", BackendUrlStatus::Ok, "localhost", "9000", ""},
        {"https://localhost", BackendUrlStatus::Ok, "localhost", "443", ""},
        {"https://backend.example.com:8443/api/", BackendUrlStatus::Ok, "backend.example.com", "8443", "/api"},
        {"ftp://localhost", BackendUrlStatus::Malformed, "", "", ""},
        {"https://", BackendUrlStatus::Malformed, "", "", ""},
        {"HTTP://localhost", BackendUrlStatus::Malformed, "", "", ""},
        {"http://", BackendUrlStatus::Malformed, "", "", ""},
        {"http://localhost:", BackendUrlStatus::Malformed, "", "", ""},
        {"http://[::1]:8080", BackendUrlStatus::NotLoopback, "", "", ""},
        {"http://backend.example.com:8080/api/", BackendUrlStatus::NotLoopback, "", "", ""},
        {"http://10.0.0.5", BackendUrlStatus::NotLoopback, "", "", ""},
        {"http://127.0.0.1.evil.com", BackendUrlStatus::NotLoopback, "", "", ""},
        {"http://localhost/a b", BackendUrlStatus::Malformed, "", "", ""},
        {"http://localhost:80\r\nX: y", BackendUrlStatus::Malformed, "", "", ""},
    };
    for (const Case& c : cases) {
        BackendEndpoint ep;
        EXPECT_EQ(parse_backend_url(c.url, ep), c.status) << c.url;
        // A refused URL has just its status compared; what the endpoint then holds is not fixed.
        if (c.status != BackendUrlStatus::Ok) continue;
        EXPECT_EQ(ep.host, c.host) << c.url;
        EXPECT_EQ(ep.port, c.port) << c.url;
        EXPECT_EQ(ep.base_path, c.base) << c.url;
        EXPECT_EQ(ep.tls, std::string_view(c.url).starts_with("https://")) << c.url;
    }
}

TEST(BackendRequest, UrlAndHeaders) {
    // The fields are host, port, base path and secret, in that order; tls keeps its default, which
    // the http result below depends on.
    BackendEndpoint ep{"127.0.0.1", "80", "/v1", "s3cret"};
    EXPECT_EQ(backend_url(ep, "/api/x?y=1"), "http://127.0.0.1:80/v1/api/x?y=1");
    ep.tls = true;
    EXPECT_EQ(backend_url(ep, "/p"), "https://127.0.0.1:80/v1/p");
    // Joins the headers in list order, so a changed order fails the comparison just as a changed
    // value does.
    const auto names = [](const std::vector<net::HttpHeader>& hs) {
        std::string out;
        for (const net::HttpHeader& h : hs) out += h.name + ": " + h.value + "\n";
        return out;
    };
    // A GET drops the idempotency key it is handed and has no content headers.
    EXPECT_EQ(names(backend_headers(ep, false, "ignored")),
              "Host: 127.0.0.1:80\nAccept: application/json\nX-TW-Internal-Secret: s3cret\nConnection: close\n")
        << "the default port is named in Host too";
    // The empty Accept entry is part of the list but does not reach the peer: the exact request
    // bytes checked in AgainstTheStandIn have no Accept line.
    EXPECT_EQ(names(backend_headers(ep, true, "k1", 7)),
              "Host: 127.0.0.1:80\nAccept: \nContent-Type: application/json\nContent-Length: 7\n"
              "X-TW-Internal-Secret: s3cret\nIdempotency-Key: k1\nConnection: close\n");
    // An empty key leaves the header out altogether instead of sending it blank.
    EXPECT_EQ(names(backend_headers(ep, true, "")).find("Idempotency-Key"), std::string::npos);
}

TEST(BackendRequest, RoutesByKeyPrefix) {
    struct Case {
        const char* key;
        const char* path;
        const char* idem;
    };
    // The text before the first colon picks the path and the rest becomes the idempotency key,
    // which the dismiss and delivered routes leave empty. Chat and report keys carry a world in
    // between: "chat-relay:w2:k" gives world w2 and key k, and an empty or missing world becomes
    // world-1. Escaping '/', '.' and '?' keeps the world a single path segment. A prefix counts at
    // the start alone, so "build:merc-refund:x" takes the general route with its key whole.
    const Case cases[] = {
        {"merc-dismiss:c1", "/api/internal/mercenaries/dismiss", ""},
        {"merc-refund:", "/api/internal/mercenaries/refund", ""},
        {"merc-refund:r1", "/api/internal/mercenaries/refund", "r1"},
        {"merc-outcome:o", "/api/internal/mercenaries/outcome", "o"},
        {"merc-delivered:c", "/api/internal/mercenaries/delivered", ""},
        {"siege-plunder:a", "/api/internal/guilds/siege-plunder", "a"},
        {"plunder-deliver:a", "/api/internal/guilds/plunder-deliver", "a"},
        {"plunder-sink:a", "/api/internal/guilds/plunder-sink", "a"},
        {"outlaw-brand:b", "/api/internal/outlaws/brand", "b"},
        {"outlaw-settle:s", "/api/internal/outlaws/settle", "s"},
        {"island-fire:", "/api/internal/personal-islands/fire", ""},
        {"island-trap-trigger:t", "/api/internal/personal-islands/traps/trigger", "t"},
        {"island-state:s1", "/api/internal/personal-islands/state", "s1"},
        {"landmass-unseal:u", "/api/internal/landmasses/unseal-dungeon", "u"},
        {"chat-relay:w2:k", "/api/internal/worlds/w2/chat/relay", "k"},
        {"chat-relay::k", "/api/internal/worlds/world-1/chat/relay", "k"},
        {"chat-relay:k", "/api/internal/worlds/world-1/chat/relay", "k"},
        {"mod-report:w/../x:k", "/api/internal/worlds/w%2F%2E%2E%2Fx/moderation/reports", "k"},
        {"mod-report:w?a=1:k", "/api/internal/worlds/w%3Fa%3D1/moderation/reports", "k"},
        {"build:merc-refund:x", "/api/internal/player-state-sync", "build:merc-refund:x"},
    };
    for (const Case& c : cases) {
        const SyncRoute r = route_for_sync_key(c.key);
        EXPECT_EQ(r.path, c.path) << c.key;
        EXPECT_EQ(r.idempotency_key, c.idem) << c.key;
    }
    EXPECT_EQ(path_segment_escape("aZ0_-"), "aZ0_-");
    // The byte 0xff must be escaped as unsigned, giving %FF; a sign-extended char would print more
    // digits.
    EXPECT_EQ(path_segment_escape("a b%\xff"), "a%20b%25%FF");
}

TEST(BackendExchange, AgainstTheStandIn) {
    stand_in::StandIn s;
    ASSERT_TRUE(s.start(0, "s3cret"));
    BackendEndpoint ep{"127.0.0.1", std::to_string(s.port), "", "s3cret"};
    // Starts at -1, a value no exchange below reports, so a status that was never written would
    // show.
    int status = -1;
    std::string body;
    EXPECT_TRUE(post_sync_http(ep, "{\"warriorId\":\"w\"}", "build:w:n:1", status));
    EXPECT_EQ(status, 200);
    const auto raw = s.take_raw_requests();
    ASSERT_EQ(raw.size(), 1u);
    // Compares the complete request, so header order, line ends and the length all count. The 17
    // is the byte count of {"warriorId":"w"}.
    EXPECT_EQ(raw[0], "POST /api/internal/player-state-sync HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) +
                          "\r\nContent-Type: application/json\r\nContent-Length: 17\r\n"
                          "X-TW-Internal-Secret: s3cret\r\nIdempotency-Key: build:w:n:1\r\nConnection: close\r\n\r\n"
                          "{\"warriorId\":\"w\"}")
        << "the wire carries exactly the request built";

    ep.internal_secret = "wrong";
    EXPECT_FALSE(post_json_http(ep, "/api/internal/player-state-sync", "{}", "k", status, &body));
    EXPECT_EQ(status, 401);
    EXPECT_NE(body.find("unauthorized"), std::string::npos) << "the body comes back with a non-2xx status";

    ep.internal_secret = "s3cret";
    s.push_fault({stand_in::FaultMode::Drop, 0, 0, 1});
    EXPECT_FALSE(post_json_http(ep, "/api/internal/player-state-sync", "{}", "k2", status, nullptr));
    EXPECT_EQ(status, 0) << "a peer that closes without answering";
    s.stop();

    // The endpoint still names the port just released, so this fails at connecting, and it reports
    // the same 0 as the dropped exchange.
    EXPECT_FALSE(get_json_http(ep, "/x", status, &body));
    EXPECT_EQ(status, 0) << "nothing listens any more";
}

// The backend answered: past the cap an answer keeps its status, so a 2xx one
// still counts as done and a refusal as a refusal, while its body, which no
// reader could take whole, is withheld. At the cap the body comes whole.
TEST(BackendExchange, AnAnswerPastTheCapKeepsItsStatus) {
    stand_in::StandIn s;
    ASSERT_TRUE(s.start(0, "s3cret"));
    const BackendEndpoint ep{"127.0.0.1", std::to_string(s.port), "", "s3cret"};
    // The get flag chooses both the call and the cap that applies. ok follows the status class,
    // not the body: a 200 with its body withheld is still true, a 409 is false.
    struct Case {
        const char* name;
        bool get;
        int answer_status;
        size_t answer_bytes;
        bool ok;
        bool body_whole;
    };
    // One byte over the cap and exactly at it fix the limit as inclusive, for POST and GET
    // separately.
    for (const Case& c : std::initializer_list<Case>{
             {"POST 2xx past the cap", false, 200, kBackendPostCapBytes + 1, true, false},
             {"POST refusal past the cap", false, 409, kBackendPostCapBytes + 4464, false, false},
             {"POST at the cap", false, 200, kBackendPostCapBytes, true, true},
             {"GET 2xx past its cap", true, 200, kBackendGetCapBytes + 1, true, false},
             {"GET at its cap", true, 200, kBackendGetCapBytes, true, true},
         }) {
        const std::string path = c.get ? "/api/worlds/w/items" : "/api/internal/crews/resolve";
        const std::string big(c.answer_bytes, 'x');
        s.set_answer(path, c.answer_status, big);
        int status = -1;
        // Filled beforehand so that a withheld body must be cleared: leaving it untouched would
        // give size 5 instead of 0.
        std::string body = "stale";
        const bool ok = c.get ? get_json_http(ep, path, status, &body)
                              : post_json_http(ep, path, "{}", "", status, &body);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(status, c.answer_status) << c.name;
        EXPECT_EQ(body.size(), c.body_whole ? c.answer_bytes : 0u) << c.name;
    }
    // A larger cap given by the caller takes an answer past the usual one whole.
    const std::string big(kBackendPostCapBytes * 2, 'x');
    // Twice the usual cap fits only because the call passes the state read cap, so that constant
    // must stay at least double the POST one.
    s.set_answer("/api/internal/player-state-read", 200, big);
    int status = -1;
    std::string body;
    EXPECT_TRUE(post_json_http(ep, "/api/internal/player-state-read", "{}", "", status, &body, kBackendStateReadCapBytes));
    EXPECT_EQ(body.size(), big.size());
}

TEST(StandInSecret, ConstantTimeCompare) {
    EXPECT_TRUE(stand_in::secret_equal("abc", "abc"));
    // A difference in the last letter, a shorter text and a longer one must each be noticed, so
    // neither side may pass as a prefix of the other.
    EXPECT_FALSE(stand_in::secret_equal("abd", "abc"));
    EXPECT_FALSE(stand_in::secret_equal("ab", "abc"));
    EXPECT_FALSE(stand_in::secret_equal("abcd", "abc"));
    EXPECT_FALSE(stand_in::secret_equal("", ""));
}

// The stand-in as a program: told over HTTP to answer 500 twice, then applies.
TEST(StandInProgram, FaultsAndDedupeOverHttp) {
    // Carries the program's standard output back to the test, which is how the chosen port becomes
    // known.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    // posix_spawn takes pointers to non-const char, so the arguments are writable arrays, not
    // literals.
    char arg0[] = TW_STAND_IN_BIN;
    char arg1[] = "--port";
    char arg2[] = "0";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    char env0[] = "TW_INTERNAL_SECRET=prog-secret";
    // The child gets this one variable and nothing from the test's own environment, so its secret
    // cannot come from the machine the test runs on.
    char* envp[] = {env0, nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, TW_STAND_IN_BIN, &fa, nullptr, argv, envp), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    // Reads byte by byte up to the first line end. The parent has closed its write end by now, so
    // a child that exits without printing ends the loop instead of leaving the read waiting.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    // The port is what follows the last colon of the printed line.
    const size_t colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    BackendEndpoint ep{"127.0.0.1", line.substr(colon + 1), "", "prog-secret"};
    int status = 0;
    std::string body;
    EXPECT_TRUE(post_json_http(ep, "/stand-in/fault", "status 500 2", "", status, nullptr));
    // A status of 5000 is refused with 400 and must queue nothing; the loop below would otherwise
    // see more than the two faults asked for.
    EXPECT_FALSE(post_json_http(ep, "/stand-in/fault", "status 5000 1", "", status, nullptr));
    EXPECT_EQ(status, 400);
    // The same key is posted four times. Two posts meet the faults, the third is applied, and the
    // fourth is recognised as a repeat yet still answered with 200, so a sender that retries sees
    // success.
    for (const int want : {500, 500, 200, 200}) {
        post_sync_http(ep, "{\"warriorId\":\"w\"}", "k1", status);
        EXPECT_EQ(status, want);
    }
    EXPECT_TRUE(get_json_http(ep, "/stand-in/applied", status, &body));
    // The faulted posts are not counted: 1 applied and 2 posted, out of 4 sent.
    EXPECT_EQ(body, "1\t2\t/api/internal/player-state-sync k1\n") << "applied once, posted twice past the faults";
    ep.internal_secret = "prog-secreT";
    EXPECT_FALSE(get_json_http(ep, "/stand-in/applied", status, &body));
    EXPECT_EQ(status, 401);
    ::kill(pid, SIGTERM);
    // The program has to handle SIGTERM and exit with 0; being ended by the signal itself would
    // fail the WIFEXITED check. Waiting also reaps the child, so none is left behind.
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    ::close(out[0]);
}

}  // namespace
}  // namespace tw
