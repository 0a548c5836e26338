// Window event routing on g_app, with synthetic events (no window, no ImGui
// context: the interface takes nothing).
#include "client/main/callbacks.h"
#include "client/main/client_app.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

app::Event key(app::EventType t, int32_t code) {
    app::Event e;
    e.type = t;
    e.key_code = code;
    return e;
}

app::Event chr(uint32_t cp) {
    app::Event e;
    e.type = app::EventType::Char;
    e.char_code = cp;
    return e;
}

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        g_app.tome_open = false;
        g_app.session.welcomed = false;
        g_app.chat_focused = false;
        g_app.chat_line[0] = '\0';
        g_app.chat_history.clear();
        g_app.mouse_locked = false;
        g_app.mouse_buttons_down = 0;
        g_app.mouse_swallow_frames = 0;
        g_app.mouse_swallow_until_release = false;
    }
    void TearDown() override { g_app.tome_open = true; }
    static void send(const app::Event& e) { event_cb(&e); }
};

TEST_F(Events, SlashOpensTheChatAndIsNotTypedTwice) {
    send(key(app::EventType::KeyDown, app::kKeySlash));
    ASSERT_TRUE(g_app.chat_focused);
    send(chr('/'));
    send(chr('r'));
    EXPECT_STREQ(g_app.chat_line, "/r");
    send(key(app::EventType::KeyDown, app::kKeyTab));
    EXPECT_STREQ(g_app.chat_line, "/ra ");
    send(chr('h'));
    send(chr('i'));
    send(key(app::EventType::KeyDown, app::kKeyBackspace));
    EXPECT_STREQ(g_app.chat_line, "/ra h");
    send(key(app::EventType::KeyDown, app::kKeyEnter));
    EXPECT_FALSE(g_app.chat_focused);
    ASSERT_EQ(g_app.chat_history.size(), 1u);
    EXPECT_EQ(g_app.chat_history[0], "/ra h");
    EXPECT_EQ(g_app.mouse_swallow_frames, kMouseSwallowFrames);
}

TEST_F(Events, EnterOpensAnEmptyChatAndEscapeLeavesIt) {
    send(key(app::EventType::KeyDown, app::kKeyKpEnter));
    ASSERT_TRUE(g_app.chat_focused);
    EXPECT_STREQ(g_app.chat_line, "");
    send(chr(0x20AC));
    send(chr(7));  // control characters are dropped
    EXPECT_STREQ(g_app.chat_line, "\xE2\x82\xAC");
    send(key(app::EventType::KeyDown, app::kKeyUp));  // no history yet: the line stays
    EXPECT_STREQ(g_app.chat_line, "\xE2\x82\xAC");
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    EXPECT_FALSE(g_app.chat_focused);
    EXPECT_TRUE(g_app.chat_history.empty());
}

TEST_F(Events, MouseButtonsAreTrackedAndTheSwallowWaitsForRelease) {
    app::Event down;
    down.type = app::EventType::MouseDown;
    down.mouse_button = app::kMouseRight;
    send(down);
    EXPECT_EQ(g_app.mouse_buttons_down, 0b10);
    g_app.mouse_swallow_until_release = true;
    app::Event up = down;
    up.type = app::EventType::MouseUp;
    send(up);
    EXPECT_EQ(g_app.mouse_buttons_down, 0);
    EXPECT_FALSE(g_app.mouse_swallow_until_release);
}

TEST_F(Events, EscapeInGameplayOpensTheTomeAndAResizeIsNoted) {
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    EXPECT_TRUE(g_app.tome_open);
    EXPECT_EQ(g_app.tome_tab, 0);
    app::Event r;
    r.type = app::EventType::Resized;
    g_app.resize_pending = false;
    send(r);
    EXPECT_TRUE(g_app.resize_pending);
}

}  // namespace
}  // namespace tw
