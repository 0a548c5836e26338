/*
 * Checks how the client's small HTTP helpers refuse, stop and time out, using a local server that
 * accepts work but never answers. Bad addresses and headers must come back as an error text in the
 * reply. A request that hangs must end either through the caller's stop flag or through its time
 * limit, and the error text tells the two apart.
 */
#include "client/interim/platform/interim_http.h"

#include "support/loopback_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tw {
namespace {

using SilentServer = test::LoopbackListener;  // never answers

TEST(InterimHttp, RefusesAnythingButPlainLoopbackHttp) {
    // The host must match as a whole, so 127.0.0.1.evil fails although it begins like loopback.
    // Port 99999 is above the largest port, 65535, and an empty port or a space in the path is
    // refused as well.
    for (const char* url : {"https://127.0.0.1/x", "http://example.com/", "http://127.0.0.1.evil/", "ftp://127.0.0.1/",
                            "http://127.0.0.1:99999/", "http://127.0.0.1:/", "http://127.0.0.1/a b"}) {
        const interim_http::Reply r = interim_http::get(url, 1000, nullptr);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_FALSE(r.error.empty()) << url;
    }
}

TEST(InterimHttp, AStopRequestEndsAHangingRequestPromptly) {
    SilentServer s;
    std::atomic<bool> stop{false};
    const auto t0 = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.store(true);
    });
    // The limit is 10 seconds and the flag is raised after about 100 ms, so ending within a second
    // shows that the wait watches the flag.
    const interim_http::Reply r =
        interim_http::get("http://127.0.0.1:" + std::to_string(s.port) + "/x", 10000, &stop);
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    stopper.join();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "stopped");
    EXPECT_LT(ms, 1000.0);
}

TEST(InterimHttp, TimesOutWithoutAStopFlag) {
    SilentServer s;
    const interim_http::Reply r = interim_http::get("http://127.0.0.1:" + std::to_string(s.port) + "/", 150, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "timed out");
}

TEST(PocketHttp, UrlJoinAndRefusalsBeforeAnythingIsSent) {
    PocketHttpRequest r;
    r.base_url = "http://127.0.0.1:9///";
    r.path = "api/x";
    // Trailing slashes of the base are dropped and one is put back: three become one, and an empty
    // path still ends in a slash.
    EXPECT_EQ(pocket_http_url(r), "http://127.0.0.1:9/api/x");
    r.path.clear();
    EXPECT_EQ(pocket_http_url(r), "http://127.0.0.1:9/");
    struct Case {
        const char* base;
        const char* error;
    };
    for (const Case& c : {Case{"127.0.0.1:9", "Invalid VESK URL"}, Case{"http:///x", "Invalid VESK URL"},
                          Case{"ftp://127.0.0.1", "VESK URL must use http:// or https://"},
                          Case{"ws://127.0.0.1", "VESK URL must use http:// or https://"},
                          Case{"https://example.com", "HTTPS is not available in this build"}}) {
        r.base_url = c.base;
        const platform::UpdateHttpResponse out = pocket_http_request(r);
        EXPECT_FALSE(out.ok) << c.base;
        EXPECT_EQ(out.status, 0) << c.base;
        EXPECT_EQ(out.error, c.error) << c.base;
    }
    // A header value can never carry a line break of its own.
    SilentServer s;
    r.base_url = "HTTP://127.0.0.1:" + std::to_string(s.port);
    // Written out as it stands, the line break would end the header and start a second one, so the
    // whole request is refused.
    r.bearer_token = "t\r\nX-Evil: 1";
    EXPECT_EQ(pocket_http_request(r).error, "bad header");
}

}  // namespace
}  // namespace tw
