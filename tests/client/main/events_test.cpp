// Window event routing on g_app, with synthetic events (no window, no ImGui
// context: the interface takes nothing).
#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/main/input_routing.h"
#include "client/platform/imgui_compat.h"
#include "app_events.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test_events::key;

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
        g_app.input_guard = input::InputGuard{};
        g_app.held_input.clear();
        sync_held_controls_from_keymap(g_app);
        g_app.held.attack_request = 0;
        g_app.world_map_open = false;
    }
    void TearDown() override {
        g_app.tome_open = true;
    }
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
    EXPECT_EQ(g_app.input_guard.frames, input::kInputGuardFrames);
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
    g_app.input_guard.wait_release = true;
    app::Event up = down;
    up.type = app::EventType::MouseUp;
    send(up);
    EXPECT_EQ(g_app.mouse_buttons_down, 0);
    EXPECT_FALSE(g_app.input_guard.wait_release);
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

TEST_F(Events, KeysHoldControlsThroughTheKeymapAndReleasesAlwaysCount) {
    g_app.session.welcomed = true;
    g_app.mouse_locked = true;
    send(key(app::EventType::KeyDown, app::kKeyA + ('W' - 'A')));
    EXPECT_TRUE(g_app.held.forward);
    send(key(app::EventType::KeyDown, app::kKeyLeftShift));
    EXPECT_TRUE(g_app.sprint_held);
    // Rebinding forward to the up arrow moves it.
    g_app.keymap.set_binding(input::GameActionId::MoveForward, input::BindSlot::Primary, input::key_chord(60));
    send(key(app::EventType::KeyUp, app::kKeyA + ('W' - 'A')));
    send(key(app::EventType::KeyDown, app::kKeyUp));
    EXPECT_TRUE(g_app.held.forward);
    settle_input_taps(g_app, 1);  // a frame has seen the press
    g_app.chat_focused = true;  // the release arrives while the chat has the keys
    send(key(app::EventType::KeyUp, app::kKeyUp));
    EXPECT_FALSE(g_app.held.forward);
    g_app.chat_focused = false;
    g_app.keymap = input::Keymap{};
    g_app.session.welcomed = false;
    g_app.mouse_locked = false;
}

TEST_F(Events, ClickAttacksAfterTheGuardAndWindowsToggle) {
    g_app.session.welcomed = true;
    app::Event click;
    click.type = app::EventType::MouseDown;
    click.mouse_button = app::kMouseLeft;
    app::Event release = click;
    release.type = app::EventType::MouseUp;
    send(click);  // captures the pointer only
    send(release);
    EXPECT_TRUE(g_app.mouse_locked);
    EXPECT_EQ(g_app.held.attack_request, 0);
    for (int frame = 0; frame < input::kInputGuardFrames; ++frame) {
        send(click);
        send(release);
        EXPECT_EQ(g_app.held.attack_request, 0) << "guard frame " << frame;
        g_app.input_guard.tick();
    }
    send(click);
    send(release);
    EXPECT_EQ(g_app.held.attack_request, input::kAttackSlash);
    send(key(app::EventType::KeyDown, app::kKeyF1));
    EXPECT_TRUE(g_app.tome_open);
    EXPECT_EQ(g_app.tome_tab, 0);
    EXPECT_FALSE(g_app.mouse_locked);
    EXPECT_EQ(g_app.held.attack_request, 0) << "opening a window drops the pending attack";
    send(key(app::EventType::KeyDown, app::kKeyA + ('I' - 'A')));
    EXPECT_TRUE(g_app.tome_open);
    EXPECT_EQ(g_app.tome_tab, 1);
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    EXPECT_FALSE(g_app.tome_open);
    EXPECT_TRUE(g_app.mouse_locked);
    send(key(app::EventType::KeyDown, app::kKeyA + ('M' - 'A')));
    EXPECT_TRUE(g_app.world_map_open);
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    EXPECT_FALSE(g_app.world_map_open);
    g_app.session.welcomed = false;
    g_app.mouse_locked = false;
}

// At a low frame rate a tap's press and release both arrive before the next
// frame: the frame's input still sees the key held (G holds the interact
// button of the input message), its one-shot fires once, and once a message
// has carried it the key reads as released.
TEST_F(Events, AKeyTappedBetweenFramesCountsOnce) {
    g_app.session.welcomed = true;
    g_app.session.connected = true;
    g_app.session.external_send = [](const std::vector<uint8_t>&, bool) { return true; };  // messages can go out
    g_app.mouse_locked = true;
    g_app.requests = PendingInputRequests{};
    const int32_t g = app::kKeyA + ('G' - 'A'), three = app::kKey0 + 3;
    send(key(app::EventType::KeyDown, g));
    send(key(app::EventType::KeyUp, g));
    send(key(app::EventType::KeyDown, three));
    send(key(app::EventType::KeyUp, three));
    EXPECT_TRUE(g_app.held.interact_held) << "the frame after the tap sees G held";
    EXPECT_TRUE(g_app.requests.hotbar_use);
    EXPECT_EQ(g_app.requests.hotbar_slot, 2);
    settle_input_taps(g_app, 0);
    EXPECT_TRUE(g_app.held.interact_held) << "no message has carried it yet";
    settle_input_taps(g_app, 1);
    EXPECT_FALSE(g_app.held.interact_held) << "released once a message carried it";
    // A key still down when the frame saw it stays held until its release.
    send(key(app::EventType::KeyDown, g));
    settle_input_taps(g_app, 1);
    EXPECT_TRUE(g_app.held.interact_held);
    send(key(app::EventType::KeyUp, g));
    EXPECT_FALSE(g_app.held.interact_held);
    g_app.requests = PendingInputRequests{};
    g_app.session.external_send = nullptr;
    g_app.session.connected = false;
    g_app.session.welcomed = false;
    g_app.mouse_locked = false;
}

// While the trade invite banner shows, the pointer is the interface's: a
// lock request leaves it free, moving the mouse does not turn the view, a
// click beside the banner does not capture it, and closing the tome over the
// invite leaves it free. Once the invite is gone the pointer can be captured.
TEST_F(Events, TheTradeInviteBannerKeepsThePointerFree) {
    g_app.session.welcomed = true;
    g_app.qa_act_drive = true;  // the system pointer stays as it is
    ServerPanelState& p = g_app.session.panels;
    p.trade = TradeSyncMsg{};
    p.trade.incoming_invite = true;
    p.trade_received = true;
    ASSERT_TRUE(trade_invite_banner_shown(g_app));
    set_mouse_lock(true);
    EXPECT_FALSE(g_app.mouse_locked);
    const float yaw = g_app.aim_yaw;
    app::Event move;
    move.type = app::EventType::MouseMove;
    move.mouse_dx = 240.0f;
    send(move);
    EXPECT_FLOAT_EQ(g_app.aim_yaw, yaw);
    app::Event click;
    click.type = app::EventType::MouseDown;
    click.mouse_button = app::kMouseLeft;
    send(click);
    click.type = app::EventType::MouseUp;
    send(click);
    EXPECT_FALSE(g_app.mouse_locked);
    open_command_tome(0);
    EXPECT_FALSE(trade_invite_banner_shown(g_app)) << "the tome hides the banner";
    close_command_tome(true);
    EXPECT_FALSE(g_app.mouse_locked);
    p.trade.incoming_invite = false;
    set_mouse_lock(true);
    EXPECT_TRUE(g_app.mouse_locked);
    p.trade_received = false;
    g_app.qa_act_drive = false;
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

// The number keys pick from a callout wheel only while the HUD draws it: B
// opens the ship call wheel on foot and 5 then shouts its fifth call; in the
// stereo views (where no wheel is drawn) B opens nothing, and a wheel left
// open under the tome does not take 5 from the hotbar.
TEST_F(Events, TheNumberKeysPickFromACalloutWheelOnlyWhereItIsDrawn) {
    g_app.session.welcomed = true;
    g_app.session.connected = true;
    g_app.mouse_locked = true;
    g_app.hud_centre = hud::CentreState{};
    g_app.requests = PendingInputRequests{};
    const int32_t b = app::kKeyA + ('B' - 'A'), five = app::kKey0 + 5;
    send(key(app::EventType::KeyDown, b));
    send(key(app::EventType::KeyUp, b));
    ASSERT_TRUE(g_app.hud_centre.rattle_mode);
    send(key(app::EventType::KeyDown, five));
    send(key(app::EventType::KeyUp, five));
    EXPECT_EQ(g_app.requests.rattle_emote, 5);
    EXPECT_FALSE(g_app.requests.hotbar_use);
    g_app.requests = PendingInputRequests{};
    g_app.hud_centre = hud::CentreState{};
    g_app.vr_stereo_preview = true;
    send(key(app::EventType::KeyDown, b));
    send(key(app::EventType::KeyUp, b));
    EXPECT_FALSE(g_app.hud_centre.rattle_mode) << "no wheel opens where none is drawn";
    g_app.hud_centre.rattle_mode = true;  // left open before the view changed
    send(key(app::EventType::KeyDown, five));
    send(key(app::EventType::KeyUp, five));
    EXPECT_EQ(g_app.requests.rattle_emote, 0);
    EXPECT_TRUE(g_app.requests.hotbar_use);
    EXPECT_EQ(g_app.requests.hotbar_slot, 4);
    g_app.vr_stereo_preview = false;
    g_app.hud_centre = hud::CentreState{};
    g_app.requests = PendingInputRequests{};
    g_app.held_input.clear();
    g_app.session.connected = false;
    g_app.session.welcomed = false;
    g_app.mouse_locked = false;
}

// Alt held over the chat line frees the window system's pointer: its clicks
// go to the interface (a link or button in the chat window), not to the
// view; with Alt up the captured mouse looks around again.
TEST_F(Events, AltOverTheChatGivesTheInterfaceThePointer) {
    ImGui::CreateContext();
    g_app.session.welcomed = true;
    g_app.qa_act_drive = true;  // the system pointer stays as it is
    g_app.mouse_locked = true;
    g_app.chat_focused = true;
    send(key(app::EventType::KeyDown, app::kKeyLeftAlt));
    EXPECT_TRUE(pointer_free_for_interface(g_app));
    app::Event click;
    click.type = app::EventType::MouseDown;
    click.mouse_button = app::kMouseLeft;
    click.mouse_x = 60.0f;
    click.mouse_y = 700.0f;
    send(click);
    EXPECT_TRUE(ImGui::GetIO().MouseDown[0]) << "the interface took the click";
    EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.x, 60.0f);
    click.type = app::EventType::MouseUp;
    send(click);
    send(key(app::EventType::KeyUp, app::kKeyLeftAlt));
    EXPECT_FALSE(pointer_free_for_interface(g_app));
    const float yaw = g_app.aim_yaw;
    app::Event move;
    move.type = app::EventType::MouseMove;
    move.mouse_dx = 100.0f;
    send(move);
    EXPECT_NE(g_app.aim_yaw, yaw) << "with Alt up the mouse turns the view";
    ImGui::DestroyContext();
    g_app.aim_yaw = yaw;
    g_app.chat_focused = false;
    g_app.qa_act_drive = false;
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

// Alt outside the chat: a press frees the pointer only shortly after chatting
// and with no window over the game; releasing it over a free pointer captures
// the pointer again unless a window or an overhead view keeps it.
TEST_F(Events, AltFreesThePointerAfterChatAndItsReleaseRecapturesIt) {
    struct Row {
        const char* name;
        bool tome, manual, map, repeat;
        double since_chat_s;
        bool freed;
    };
    const Row rows[] = {
        {"just after chatting", false, false, false, false, 5.9, true},
        {"6 s after chatting", false, false, false, false, 6.0, false},
        {"a repeat", false, false, false, true, 1.0, false},
        {"the tome open", true, false, false, false, 1.0, false},
        {"the combat manual open", false, true, false, false, 1.0, false},
        {"the world map open", false, false, true, false, 1.0, false},
    };
    g_app.session.welcomed = true;
    g_app.qa_act_drive = true;  // the system pointer stays as it is
    for (const Row& r : rows) {
        g_app.mouse_locked = true;
        g_app.alt_held = false;
        g_app.tome_open = r.tome;
        g_app.combat_manual_open = r.manual;
        g_app.world_map_open = r.map;
        g_app.client_clock = 100.0;
        g_app.last_chat_activity = 100.0 - r.since_chat_s;
        app::Event press = key(app::EventType::KeyDown, app::kKeyLeftAlt);
        press.key_repeat = r.repeat;
        send(press);
        EXPECT_TRUE(g_app.alt_held) << r.name;
        EXPECT_EQ(g_app.mouse_locked, !r.freed) << r.name;
    }
    g_app.tome_open = false;
    g_app.combat_manual_open = false;
    g_app.world_map_open = false;
    // Release over the free pointer: captured again; with an overhead view on, not.
    for (const bool steward : {false, true}) {
        g_app.mouse_locked = false;
        g_app.alt_held = true;
        g_app.steward_view = steward;
        send(key(app::EventType::KeyUp, app::kKeyRightAlt));
        EXPECT_FALSE(g_app.alt_held) << steward;
        EXPECT_EQ(g_app.mouse_locked, !steward) << steward;
    }
    g_app.steward_view = false;
    g_app.qa_act_drive = false;
    g_app.client_clock = 0.0;
    g_app.last_chat_activity = 0.0;
}

}  // namespace
}  // namespace tw
