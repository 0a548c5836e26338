// Window event routing on g_app, with synthetic events (no window, no ImGui
// context: the interface takes nothing).
#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/main/input_routing.h"
#include "client/platform/imgui_compat.h"
#include "app_events.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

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

// R after a whisper opens the reply line; the character of that same R
// press is not typed into it (as the slash's is not).
TEST_F(Events, TheWhisperReplyKeyIsNotTypedIntoItsLine) {
    g_app.session.welcomed = true;
    g_app.tome_open = false;
    g_app.session.pred.valid = true;
    g_app.session.pred.state = CombatantState{};
    g_app.session.pred.state.loadout = 0;  // the arming sword: R has no special
    g_app.chat_log.last_whisper_sender = "Bob";
    send(key(app::EventType::KeyDown, static_cast<int32_t>(app::kKeyA + ('R' - 'A'))));
    ASSERT_TRUE(g_app.chat_focused);
    send(chr('r'));
    send(key(app::EventType::KeyUp, static_cast<int32_t>(app::kKeyA + ('R' - 'A'))));
    send(key(app::EventType::KeyDown, static_cast<int32_t>(app::kKeyA + ('H' - 'A'))));
    send(chr('h'));
    send(chr('i'));
    EXPECT_STREQ(g_app.chat_line, "/w Bob hi");
    g_app.chat_focused = false;
    g_app.chat_line[0] = '\0';
    g_app.chat_log.last_whisper_sender.clear();
    g_app.session.pred = PredictionState{};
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

// A real click ends an agent's drive of the client. With the pointer
// captured the click goes no further (no attack), restarts the swallow and
// lets go of the parry; with the pointer free it captures the pointer.
TEST_F(Events, ARealClickTakesTheClientBackFromAnAgent) {
    g_app.session.welcomed = true;
    app::Event click;
    click.type = app::EventType::MouseDown;
    click.mouse_button = app::kMouseLeft;
    app::Event release = click;
    release.type = app::EventType::MouseUp;

    g_app.mouse_locked = true;
    g_app.qa_act_drive = true;
    g_app.held.parry = true;
    g_app.held.parry_press = 1;
    send(click);
    EXPECT_FALSE(g_app.qa_act_drive);
    EXPECT_EQ(g_app.held.attack_request, 0) << "the click that takes the client back does not attack";
    EXPECT_FALSE(g_app.held.parry);
    EXPECT_EQ(g_app.held.parry_press, 0);
    EXPECT_EQ(g_app.input_guard.frames, input::kInputGuardFrames);
    EXPECT_TRUE(g_app.input_guard.wait_release) << "the button is still down";
    send(release);

    g_app.input_guard = input::InputGuard{};
    g_app.mouse_locked = false;
    g_app.qa_act_drive = true;
    send(click);
    EXPECT_FALSE(g_app.qa_act_drive);
    EXPECT_TRUE(g_app.mouse_locked) << "a free pointer is captured by the click";
    EXPECT_EQ(g_app.held.attack_request, 0);
    send(release);
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

// A touch turns the touch HUD on and ends an agent's drive; the touch
// controls get it only when no window, trade or chat line holds the input
// and the client is welcomed.
TEST_F(Events, ATouchTurnsOnTheTouchHudAndReachesTheControlsOnlyInPlay) {
    const std::array<bool, 2> saved_touch = g_app.touch_preview;
    struct Case {
        const char* name;
        bool welcomed, tome, chat, merchant, loot_roll;
        bool reaches;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"in play", true, false, false, false, false, true},
             {"the tome open", true, true, false, false, false, false},
             {"the chat line focused", true, false, true, false, false, false},
             {"the merchant window open", true, false, false, true, false, false},
             {"the loot roll window open", true, false, false, false, true, false},
             {"before the welcome", false, false, false, false, false, false},
         }) {
        g_app.touch_preview = {false, false};
        g_app.qa_act_drive = true;
        g_app.touch = MobileTouchController{};
        g_app.session.welcomed = c.welcomed;
        g_app.tome_open = c.tome;
        g_app.chat_focused = c.chat;
        g_app.merchant_open = c.merchant;
        g_app.loot_roll_open = c.loot_roll;
        app::Event t;
        t.type = app::EventType::TouchesBegan;
        t.num_touches = 1;
        t.touches[0] = {5, 40.0f, 300.0f, true};
        send(t);
        EXPECT_TRUE(g_app.touch_preview[0]) << c.name;
        EXPECT_FALSE(g_app.qa_act_drive) << c.name;
        EXPECT_EQ(g_app.touch.touch_seen, c.reaches) << c.name;
        t.type = app::EventType::TouchesEnded;
        send(t);
    }
    g_app.touch = MobileTouchController{};
    g_app.touch_preview = saved_touch;
    g_app.tome_open = g_app.chat_focused = g_app.merchant_open = g_app.loot_roll_open = false;
    g_app.session.welcomed = false;
}

// In the RTS command view the wheel moves the rig in and out within its
// distances; a scroll of 0.02 or less does nothing, and no scroll reaches
// the gameplay chords.
TEST_F(Events, TheWheelZoomsTheCommandViewRig) {
    g_app.rts_view = true;
    g_app.solo = true;  // the hub before a welcome: a command view of solo play
    rts::RtsCameraRig& rig = g_app.rts.rig;
    rig = rts::RtsCameraRig{};
    rig.active = true;
    rig.height = 30.0f;
    app::Event s;
    s.type = app::EventType::MouseScroll;
    struct Step {
        float scroll, want_height;
    };
    for (const Step& st : std::initializer_list<Step>{
             {1.0f, 30.0f - kRtsDistancePerScroll_m},
             {-2.0f, 30.0f + kRtsDistancePerScroll_m},
             {0.02f, 30.0f + kRtsDistancePerScroll_m},
             {-100.0f, rig.max_height},
             {100.0f, rig.min_height},
         }) {
        s.scroll_y = st.scroll;
        send(s);
        EXPECT_FLOAT_EQ(rig.height, st.want_height) << st.scroll;
    }
    for (uint8_t frames : g_app.held_input.wheel) EXPECT_EQ(frames, 0) << "the wheel stays the view's";
    rig = rts::RtsCameraRig{};
    g_app.rts_view = false;
    g_app.solo = false;
}

// The command view takes the events only where it commands: the guild
// fortress and the personal island, and the hub in local play (solo, a
// sandbox, a server on this machine). Anywhere else (a region change carried
// the warrior off while the view was up) the keys reach the warrior: W walks
// instead of panning.
TEST_F(Events, TheCommandViewTakesTheEventsOnlyInItsArenas) {
    struct Row {
        const char* name;
        ArenaId arena;
        const char* host;
        bool solo, sandbox, view_takes;
    };
    const Row rows[] = {
        {"guild fortress", ArenaId::GuildFortress, "play.example.net", false, false, true},
        {"personal island", ArenaId::PersonalIsland, "play.example.net", false, false, true},
        {"hub, solo", ArenaId::GraveyardHub, "127.0.0.1", true, false, true},
        {"hub, sandbox", ArenaId::GraveyardHub, "play.example.net", false, true, true},
        {"hub, a server on this machine", ArenaId::GraveyardHub, "localhost", false, false, true},
        {"hub, online", ArenaId::GraveyardHub, "play.example.net", false, false, false},
        {"open ocean", ArenaId::OpenOcean, "127.0.0.1", true, true, false},
    };
    const std::string host_before = g_app.session.server_host;
    const int32_t w = app::kKeyA + ('W' - 'A');
    g_app.session.welcomed = true;
    for (const Row& r : rows) {
        g_app.rts_view = true;
        g_app.rts.rig = rts::RtsCameraRig{};
        g_app.rts.rig.active = true;
        g_app.rts.pan_keys = 0;
        g_app.session.tuning.arena = r.arena;
        g_app.solo = r.solo;
        g_app.session.sandbox = r.sandbox;
        g_app.session.server_host = r.host;
        g_app.held_input.clear();
        sync_held_controls_from_keymap(g_app);
        send(key(app::EventType::KeyDown, w));
        EXPECT_EQ(g_app.rts.pan_keys != 0, r.view_takes) << r.name;
        EXPECT_EQ(g_app.held.forward, !r.view_takes) << r.name;
        send(key(app::EventType::KeyUp, w));
    }
    g_app.rts.rig = rts::RtsCameraRig{};
    g_app.rts.pan_keys = 0;
    g_app.rts_view = false;
    g_app.solo = false;
    g_app.session.sandbox = false;
    g_app.session.tuning.arena = ArenaId{};
    g_app.session.server_host = host_before;
    g_app.held_input.clear();
    sync_held_controls_from_keymap(g_app);
    g_app.session.welcomed = false;
}

// Over an open window a mouse button or a wheel notch bound to a window
// action still does it, as its key would: the tome turns to the character
// page and back to the controls, and the map opens over it.
TEST_F(Events, AWindowsMouseAndWheelChordsReachItWhileItIsOpen) {
    g_app.session.welcomed = true;
    g_app.keymap.set_binding(input::GameActionId::OpenInventory, input::BindSlot::Secondary, input::mouse_chord(3));
    g_app.keymap.set_binding(input::GameActionId::CombatManual, input::BindSlot::Secondary,
                             input::wheel_chord(input::kWheelUp));
    g_app.tome_open = true;
    g_app.tome_tab = 0;
    app::Event click;
    click.type = app::EventType::MouseDown;
    click.mouse_button = 3;
    send(click);
    EXPECT_TRUE(g_app.tome_open);
    EXPECT_EQ(g_app.tome_tab, 1) << "the character page";
    app::Event release = click;
    release.type = app::EventType::MouseUp;
    send(release);
    app::Event notch;
    notch.type = app::EventType::MouseScroll;
    notch.scroll_y = 1.0f;
    send(notch);
    EXPECT_TRUE(g_app.tome_open);
    EXPECT_EQ(g_app.tome_tab, 0) << "the controls page";
    g_app.keymap = input::Keymap{};
    g_app.tome_open = false;
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

// Enter opens the chat as the slash does: the talk key and the parry held in
// play are let go.
TEST_F(Events, EnterIntoTheChatLetsGoOfWhatPlayHeld) {
    g_app.session.welcomed = true;
    g_app.mouse_locked = true;
    const int32_t v = app::kKeyA + ('V' - 'A');
    ASSERT_TRUE(input::is_push_to_talk_key(input::keycode_from_app(v)));
    send(key(app::EventType::KeyDown, v));
    ASSERT_TRUE(g_app.push_to_talk_held);
    app::Event right;
    right.type = app::EventType::MouseDown;
    right.mouse_button = app::kMouseRight;
    send(right);
    ASSERT_TRUE(g_app.held.parry);
    send(key(app::EventType::KeyDown, app::kKeyEnter));
    ASSERT_TRUE(g_app.chat_focused);
    EXPECT_FALSE(g_app.push_to_talk_held);
    EXPECT_FALSE(g_app.held.parry);
    EXPECT_FALSE(g_app.held_input.action_held(g_app.keymap, input::GameActionId::Parry));
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    right.type = app::EventType::MouseUp;
    send(right);
    send(key(app::EventType::KeyUp, v));
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

// Over the combat manual a digit key 1-4 that no action holds turns the
// page; a digit still bound to its hotbar slot does not, nor does 5.
TEST_F(Events, UnboundDigitsTurnTheCombatManualsPages) {
    g_app.session.welcomed = true;
    g_app.combat_manual_open = true;
    g_app.combat_manual_subtab = 0;
    const input::Keymap saved = g_app.keymap;
    const int32_t three = app::kKey1 + 2;
    send(key(app::EventType::KeyDown, three));
    send(key(app::EventType::KeyUp, three));
    if (g_app.keymap.matches_any_action(input::key_chord(input::keycode_from_app(three)))) {
        EXPECT_EQ(g_app.combat_manual_subtab, 0) << "a bound digit keeps its action";
    }
    for (size_t i = 0; i < input::kActionCount; ++i) {
        const auto id = static_cast<input::GameActionId>(i);
        g_app.keymap.set_binding(id, input::BindSlot::Primary, input::InputChord{});
        g_app.keymap.set_binding(id, input::BindSlot::Secondary, input::InputChord{});
    }
    send(key(app::EventType::KeyDown, three));
    EXPECT_EQ(g_app.combat_manual_subtab, 2);
    send(key(app::EventType::KeyUp, three));
    send(key(app::EventType::KeyDown, app::kKey1 + 4));
    EXPECT_EQ(g_app.combat_manual_subtab, 2) << "the manual has four pages";
    send(key(app::EventType::KeyUp, app::kKey1 + 4));
    g_app.keymap = saved;
    g_app.requests = PendingInputRequests{};
    g_app.combat_manual_open = false;
    g_app.combat_manual_subtab = 0;
    g_app.session.welcomed = false;
}

// Space takes all from the loot card only while the tome is closed (the card
// stays under the tome; Space there is the tome's).
TEST_F(Events, SpaceTakesAllFromTheLootCardOnlyWithTheTomeClosed) {
    g_app.session.welcomed = true;
    g_app.session.connected = true;
    int sent = 0;
    g_app.session.external_send = [&sent](const std::vector<uint8_t>&, bool) {
        ++sent;
        return true;
    };
    ServerPanelState& p = g_app.session.panels;
    p.loot_roll_received = true;
    p.loot_roll.window_open = true;
    p.loot_roll.container_id = 5;
    ASSERT_TRUE(corpse_container_open(g_app));
    g_app.tome_open = true;
    send(key(app::EventType::KeyDown, app::kKeySpace));
    send(key(app::EventType::KeyUp, app::kKeySpace));
    EXPECT_EQ(sent, 0) << "nothing taken under the tome";
    g_app.tome_open = false;
    send(key(app::EventType::KeyDown, app::kKeySpace));
    send(key(app::EventType::KeyUp, app::kKeySpace));
    EXPECT_EQ(sent, 1) << "the take-all goes out";
    p.loot_roll_received = false;
    p.loot_roll = {};
    g_app.session.external_send = nullptr;
    g_app.session.connected = false;
    g_app.session.welcomed = false;
}

// Enter and the slash open the chat only while no action is bound to them:
// Enter bound to moving forward moves the warrior instead.
TEST_F(Events, ABoundEnterOrSlashDoesItsActionInsteadOfOpeningTheChat) {
    g_app.session.welcomed = true;
    g_app.mouse_locked = true;
    const input::Keymap saved = g_app.keymap;
    for (const int32_t k : {app::kKeyEnter, app::kKeySlash}) {
        g_app.keymap.set_binding(input::GameActionId::MoveForward, input::BindSlot::Secondary,
                                 input::key_chord(input::keycode_from_app(k)));
        send(key(app::EventType::KeyDown, k));
        EXPECT_FALSE(g_app.chat_focused) << k;
        EXPECT_TRUE(g_app.held.forward) << k;
        settle_input_taps(g_app, 1);  // a frame has seen the press
        send(key(app::EventType::KeyUp, k));
        EXPECT_FALSE(g_app.held.forward) << k;
    }
    g_app.keymap = saved;
    send(key(app::EventType::KeyDown, app::kKeyEnter));
    EXPECT_TRUE(g_app.chat_focused) << "unbound, Enter opens the chat";
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

// Escape closes the QA inspector like the other closable windows (and
// opens no tome over it); an inspector that lets input through stays.
TEST_F(Events, EscapeClosesTheQaInspector) {
    g_app.session.welcomed = true;
    g_app.qa_inspector_open = true;
    g_app.qa_inspector_passthrough = false;
    g_app.alt_held = true;
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    send(key(app::EventType::KeyUp, app::kKeyEscape));
    EXPECT_FALSE(g_app.qa_inspector_open);
    EXPECT_FALSE(g_app.tome_open);
    EXPECT_FALSE(g_app.alt_held);
    g_app.qa_inspector_open = true;
    g_app.qa_inspector_passthrough = true;
    send(key(app::EventType::KeyDown, app::kKeyEscape));
    EXPECT_TRUE(g_app.qa_inspector_open) << "a pass-through inspector is not in the way";
    EXPECT_TRUE(g_app.tome_open) << "Escape with nothing to close opens the tome";
    g_app.qa_inspector_open = g_app.qa_inspector_passthrough = false;
    g_app.tome_open = false;
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

// The wheel reaches the warrior (a stab up, an overhead down by default)
// only with the pointer captured and outside the swallow that follows a lock
// change: a scroll over the world with the pointer freed by Alt, or in the
// frames after a window closed, strikes nothing.
TEST_F(Events, TheWheelStrikesOnlyWithThePointerCapturedAndOutsideTheSwallow) {
    struct Row {
        const char* name;
        bool locked;
        bool swallowing;
        float scroll;
        uint8_t attack;
    };
    const Row rows[] = {
        {"captured, down", true, false, -1.0f, input::kAttackOverhead},
        {"captured, up", true, false, 1.0f, input::kAttackStab},
        {"captured, a notch of exactly 0.05", true, false, -0.05f, input::kAttackNone},
        {"captured, in the swallow", true, true, -1.0f, input::kAttackNone},
        {"the pointer free", false, false, -1.0f, input::kAttackNone},
    };
    g_app.session.welcomed = true;
    for (const Row& r : rows) {
        g_app.mouse_locked = r.locked;
        g_app.input_guard = input::InputGuard{};
        if (r.swallowing) g_app.input_guard.arm(0);
        g_app.held_input.clear();
        sync_held_controls_from_keymap(g_app);
        g_app.held.attack_request = input::kAttackNone;
        app::Event s;
        s.type = app::EventType::MouseScroll;
        s.scroll_y = r.scroll;
        send(s);
        EXPECT_EQ(g_app.held.attack_request, r.attack) << r.name;
        EXPECT_EQ(g_app.mouse_locked, r.locked) << r.name << ": a scroll never moves the lock";
    }
    g_app.held_input.clear();
    sync_held_controls_from_keymap(g_app);
    g_app.held.attack_request = input::kAttackNone;
    g_app.input_guard = input::InputGuard{};
    g_app.mouse_locked = false;
    g_app.session.welcomed = false;
}

}  // namespace
}  // namespace tw
