// The account worker against backends that fail at the transport: one that
// hangs up each connection without a byte, one that never answers, and a
// port nobody listens on. Every request comes back as a failure of its own
// (a time-out counts as one), and the count in flight returns to 0, so the
// windows that wait on it (the market's lists) are never stuck.
#include "client/windows/backend_worker.h"

#include "support/mute_backend.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tw {
namespace {

using WorkerClock = std::chrono::steady_clock;

// A loopback port with nobody listening on it (bound, then let go).
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

constexpr uint32_t kTagA = 7, kTagB = 8;
constexpr int32_t kJobTimeout_ms = 1500;

BackendJob job_to(int port, uint32_t tag, std::string context) {
    BackendJob j;
    j.tag = tag;
    j.context = std::move(context);
    j.request.base_url = "http://127.0.0.1:" + std::to_string(port);
    j.request.path = "/api/market/listings";
    j.request.bearer_token = "tw1p.test";
    j.request.timeout_ms = kJobTimeout_ms;
    return j;
}

TEST(BackendWorker, EveryTransportFailureComesBackAndTheCountInFlightReturnsToZero) {
    struct Case {
        const char* name;
        int hold_ms;     // the listener's hang-up; -1 never; -2 no listener at all
        double most_s;   // the three requests end within this
    };
    for (const Case& c : std::initializer_list<Case>{{"hangs up after 600 ms", 600, 6.0},
                                                     {"never answers (time-outs)", -1, 3 * (kJobTimeout_ms / 1000.0) + 4.0},
                                                     {"nobody listening", -2, 3.0}}) {
        test::MuteBackend backend(c.hold_ms);
        int port = 0;
        if (c.hold_ms == -2) {
            port = closed_port();
        } else {
            ASSERT_TRUE(backend.start()) << c.name;
            port = backend.port();
        }
        ASSERT_GT(port, 0);
        BackendWorker w;
        ASSERT_TRUE(w.submit(job_to(port, kTagA, "one")));
        ASSERT_TRUE(w.submit(job_to(port, kTagA, "two")));
        ASSERT_TRUE(w.submit(job_to(port, kTagB, "three")));
        EXPECT_EQ(w.in_flight(kTagA) + w.in_flight(kTagB), 3u) << c.name;
        const WorkerClock::time_point start = WorkerClock::now();
        std::vector<BackendReply> replies;
        while (replies.size() < 3 && WorkerClock::now() - start < std::chrono::duration<double>(c.most_s)) {
            w.take_replies(replies);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(replies.size(), 3u) << c.name << ": the worker did not recover";
        EXPECT_EQ(w.in_flight(kTagA), 0u) << c.name;
        EXPECT_EQ(w.in_flight(kTagB), 0u) << c.name;
        const char* contexts[] = {"one", "two", "three"};
        for (size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].context, contexts[i]) << c.name << ": oldest first";
            EXPECT_FALSE(replies[i].response.ok) << c.name;
            EXPECT_EQ(replies[i].response.status, 0) << c.name;
            EXPECT_FALSE(replies[i].response.error.empty()) << c.name << ": a failure says why";
        }
        if (c.hold_ms != -2) {
            EXPECT_EQ(backend.accepted(), 3) << c.name << ": each request was its own connection";
        }
        // The worker takes new work after the failures and answers it (a
        // refused connection may answer before a look at the count would).
        ASSERT_TRUE(w.submit(job_to(port, kTagA, "again")));
        std::vector<BackendReply> again;
        const WorkerClock::time_point resubmitted = WorkerClock::now();
        while (again.empty() && WorkerClock::now() - resubmitted < std::chrono::duration<double>(c.most_s)) {
            w.take_replies(again);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(again.size(), 1u) << c.name << ": the worker took no new work";
        EXPECT_EQ(again[0].context, "again") << c.name;
        EXPECT_EQ(w.in_flight(kTagA), 0u) << c.name;
    }
}

}  // namespace
}  // namespace tw
