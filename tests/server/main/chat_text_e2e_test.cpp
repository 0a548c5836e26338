// End to end over the real server: what one player types reaches another
// as well-formed UTF-8 without bidirectional controls, whatever bytes were
// sent, and a WebSocket text frame that is not UTF-8 closes with 1007.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/main/e2e_clients.h"
#include "shared/base/utf8_text.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "support/server_child.h"
#include "tools/test_client/test_client.h"

namespace tw {
namespace {

using testclient::EnetClient;
using testclient::now_ms;
using test::received;

constexpr int kChatWait_ms = 8000;

// The World lines the WebSocket client has heard from the ENet one.
std::vector<ChatRelayMsg> heard_world_lines(const testclient::WsClient& c, uint64_t from) {
    std::vector<ChatRelayMsg> out;
    for (const ChatRelayMsg& m : received<ChatRelayMsg, deserialize_chat_relay>(c, MsgType::ChatRelay)) {
        if (m.channel == ChatChannel::World && m.sender_id == from) out.push_back(m);
    }
    return out;
}

TEST(ChatTextEndToEnd, LinesAndNamesArriveCleanAndWhole) {
    test::Child srv;
    uint16_t port = 0;
    ASSERT_TRUE(test::start_sandbox_server(srv, port)) << srv.out();
    EnetClient ann;
    testclient::WsClient bob;
    bob.report.keep_other = true;
    // 19 bytes, as many as a hello carries: a right-to-left override, a name,
    // a two-byte character and the first byte of another.
    const std::string raw_name = "\xE2\x80\xAE" "Annabel-the-G\xC3\xA9\xC3";
    ASSERT_EQ(raw_name.size(), kHelloNameMax);
    ASSERT_TRUE(test::join_with_hello(ann, port, raw_name, 1));
    ASSERT_TRUE(bob.connect("127.0.0.1", static_cast<uint16_t>(port + 1), 3000));
    for (int i = 0; i < 300 && bob.report.welcomes == 0; ++i) bob.service(10);
    ASSERT_EQ(bob.report.welcomes, 1u);
    bob.send(testclient::make_hello("Bob"));
    for (const int64_t until = now_ms() + 500; now_ms() < until;) {
        ann.service(5);
        bob.service(5);
    }

    struct Line { const char* name; std::string sent; std::string heard; };
    const std::vector<Line> lines = {
        {"a dash across the 200-byte limit", std::string(198, 'x') + "\xE2\x80\x94" "tail", std::string(198, 'x')},
        {"bytes that are not UTF-8", "bad \xFF\xC3 bytes \xED\xA0\x80 here", "bad bytes here"},
        {"right-to-left override and an isolate", "gg \xE2\x80\xAE" "desrever \xE2\x81\xA6" "ok\xE2\x81\xA9",
         "gg desrever ok"},
    };
    for (const Line& l : lines) {
        ChatSendMsg m{};
        m.channel = ChatChannel::World;
        m.text = l.sent;
        ann.send(serialize_chat_send(m), true);
    }
    const uint64_t ann_id = ann.report.player_id;
    for (const int64_t until = now_ms() + kChatWait_ms; now_ms() < until && heard_world_lines(bob, ann_id).size() < lines.size();) {
        ann.service(5);
        bob.service(5);
    }
    const std::vector<ChatRelayMsg> heard = heard_world_lines(bob, ann_id);
    ASSERT_EQ(heard.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(heard[i].text, lines[i].heard) << lines[i].name;
        EXPECT_TRUE(utf8_valid(heard[i].text)) << lines[i].name;
        EXPECT_EQ(heard[i].sender_name, "Annabel-the-G\xC3\xA9") << "the name is cleaned as the line is";
    }

    // A text frame must be UTF-8: the server closes with 1007.
    const std::string bad = "\xC3(";
    bob.send_frame(1, reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
    for (const int64_t until = now_ms() + kChatWait_ms; now_ms() < until && !bob.report.closed;) bob.service(10);
    EXPECT_TRUE(bob.report.closed);
    EXPECT_EQ(bob.report.close_code, 1007);
    EXPECT_EQ(bob.report.close_reason, "invalid utf-8");
    EXPECT_TRUE(test::stop_server(srv, {&ann}));
}

}  // namespace
}  // namespace tw
