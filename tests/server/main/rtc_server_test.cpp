#include "server/main/rtc_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tw {
namespace {

// The main loop takes the ENet or WebSocket path whenever this transport
// declines; a placeholder that half-accepted anything (a start, a send, an
// event) would route players' messages into nothing.
TEST(RtcServer, InertTransportDeclinesEverything) {
    RtcServer rtc;
    EXPECT_FALSE(rtc.start(19722, "203.0.113.9"));
    EXPECT_FALSE(rtc.is_available());
    std::vector<RtcEvent> events(3);
    events[0].kind = 2;
    events[0].payload = {1, 2, 3};
    rtc.poll(events);
    EXPECT_TRUE(events.empty()) << "poll reports nothing, and leaves no stale entry behind";
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(rtc.send_unreliable(7, bytes, sizeof bytes));
    EXPECT_FALSE(rtc.send_reliable(7, bytes, sizeof bytes));
    EXPECT_FALSE(rtc.is_unreliable_open(7));
    EXPECT_FALSE(rtc.is_unreliable_verified(7));
    EXPECT_FALSE(rtc.remove_peer(7, 0));
    EXPECT_TRUE(rtc.expire_stale_peers(4500).empty());
    rtc.handle_signal(7, RtcSignalMsg{});
    rtc.stop();
    EXPECT_FALSE(rtc.is_available());
}

}  // namespace
}  // namespace tw
