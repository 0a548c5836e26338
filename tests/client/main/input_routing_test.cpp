#include "client/main/input_routing.h"
#include "client/hud/hud_world_marks.h"
#include "client/hud/world_interact.h"
#include "client/main/support/hosted_windows.h"
#include "client/world/world_requests.h"
#include "client/windows/support_capture.h"

#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "client/input/touch_interact.h"
#include "shared/scene/arena_stations.h"

#include "client/hud/corner_readouts.h"
#include "client/platform/app.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include <cstdlib>
#include <filesystem>

namespace tw {
namespace {

namespace fs = std::filesystem;

class InputRouting : public ::testing::Test {
protected:
    void SetUp() override {
        saved_home_ = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        home_ = fs::temp_directory_path() / ("tw_input_routing_" + std::to_string(::getpid()));
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ClientApp& a = g_app;
        a.tome_open = a.world_map_open = a.account_auth_open = a.combat_manual_open = false;
        a.support_modal_open = a.support_second_window_open = a.merchant_open = false;
        a.chat_focused = false;
        a.mouse_locked = false;
        a.session.welcomed = true;
        a.held_input.clear();
        a.held = HeldControls{};
        a.touch = MobileTouchController{};
        a.input_guard = input::InputGuard{};
        a.qa_act_drive = true;  // no window: the pointer calls stay off
        saved_touch_ui_ = a.touch_preview;
    }
    void TearDown() override {
        g_app.touch_preview = saved_touch_ui_;  // a touch turns the touch HUD on
        set_hosted_window_drawn_for_test(HostedWindow::WorldMap, true);  // drawn, as the interface has it
        g_app.session.welcomed = false;
        g_app.tome_open = true;
        g_app.qa_act_drive = false;
        ::setenv("HOME", saved_home_.c_str(), 1);
        fs::remove_all(home_);
    }
    std::string saved_home_;
    fs::path home_;
    std::array<bool, 2> saved_touch_ui_{};
};

TEST_F(InputRouting, AnAttackWithWeaponsSheathedStartsTheDrawSteelReminder) {
    ClientApp& a = g_app;
    a.session.pred.valid = true;
    a.mouse_locked = true;
    for (bool sheathed : {false, true}) {
        a.sheathe_hint_s = 0.0f;
        a.held = HeldControls{};
        cf::weapons_sheathed(a.session.pred.state) = sheathed ? 1 : 0;
        handle_gameplay_chord_pressed(a, input::mouse_chord(input::kMouseLeft), 0);
        EXPECT_NE(a.held.attack_request, 0) << "the attack goes out all the same";
        EXPECT_EQ(a.sheathe_hint_s, sheathed ? kSheatheHint_s : 0.0f) << sheathed;
    }
    a.session.pred = PredictionState{};
    a.held = HeldControls{};
}

TEST_F(InputRouting, OpeningAWindowReleasesHeldInputAndArmsTheGuard) {
    ClientApp& a = g_app;
    record_chord(a, input::key_chord(23), true);
    a.held.attack_request = input::kAttackSlash;
    ASSERT_TRUE(a.held.forward);
    toggle_world_map_modal(a);
    EXPECT_TRUE(a.world_map_open);
    EXPECT_FALSE(a.held.forward);
    EXPECT_EQ(a.held.attack_request, 0);
    EXPECT_TRUE(a.input_guard.active());
    set_mouse_lock(true);
    EXPECT_FALSE(a.mouse_locked) << "no lock while the map is open";
    toggle_world_map_modal(a);
    EXPECT_TRUE(a.mouse_locked) << "closing relocks";
}

// The support desk opens a frame after its key, once its screenshot is
// taken. Opening the tome or the world map in between closes the desk as
// it closes an open one: it does not open over them a frame later.
TEST_F(InputRouting, TheTomeAndTheMapCloseASupportDeskStillWaitingForItsPicture) {
    ClientApp& a = g_app;
    for (const bool map : {false, true}) {
        a.support.open_requested = true;
        a.support.capture_attempts = 2;
        if (map) toggle_world_map_modal(a);
        else open_command_tome(1);
        EXPECT_FALSE(a.support.open_requested) << map;
        int opened = 0;
        const uint8_t pixel[4] = {1, 2, 3, 255};
        support_screenshot_step(a.support, pixel, 1, 1, [&opened] { ++opened; });
        EXPECT_EQ(opened, 0) << "the desk does not open over the window " << map;
        a.tome_open = a.world_map_open = false;
    }
    a.support.open_requested = false;
    a.support.capture_attempts = 0;
    a.support.screenshot_png.clear();
    a.support.screenshot_width = a.support.screenshot_height = 0;
}

// Escape and the controller's menu button close a desk that is still
// waiting for its picture as they close an open one: one press, and no
// tome opens in its place.
TEST_F(InputRouting, EscapeAndTheMenuButtonCloseASupportDeskStillWaitingForItsPicture) {
    ClientApp& a = g_app;
    for (const bool pad : {false, true}) {
        a.support.open_requested = true;
        if (pad) pad_menu_action(a);
        else EXPECT_TRUE(escape_close_step(a));
        EXPECT_FALSE(a.support.open_requested) << pad;
        EXPECT_FALSE(a.tome_open) << "the press closed the desk, nothing else " << pad;
    }
    a.support.capture_attempts = 0;
}

// A support desk still waiting the frame for its picture is open already:
// the modal router and the gameplay modals count it as the open desk.
TEST_F(InputRouting, ASupportDeskWaitingForItsPictureCountsAsOpen) {
    ClientApp& a = g_app;
    ASSERT_FALSE(any_gameplay_modal_open(a));
    a.support.open_requested = true;
    EXPECT_TRUE(any_gameplay_modal_open(a));
    EXPECT_TRUE(build_modal_routing_context(a, false).support_desk);
    a.support.open_requested = false;
    EXPECT_FALSE(build_modal_routing_context(a, false).support_desk);
}

// Closing a station window through the router and closing the tuner window
// capture the pointer only once the Welcome has come, as every other
// closing window does: a connection alone has no world to play in yet.
TEST_F(InputRouting, ClosingAStationOrTheTunerRelocksOnlyAfterTheWelcome) {
    ClientApp& a = g_app;
    a.session.connected = true;
    const input::InputChord interact = a.keymap.of(input::GameActionId::Interact).primary;
    const input::InputChord qa_hud = a.keymap.of(input::GameActionId::ToggleQaHud).primary;
    for (const bool welcomed : {false, true}) {
        a.session.welcomed = welcomed;
        a.mouse_locked = false;
        a.merchant_open = true;
        EXPECT_TRUE(dispatch_modal_chord(a, interact, 0, build_modal_routing_context(a, false)));
        EXPECT_FALSE(a.merchant_open);
        EXPECT_EQ(a.mouse_locked, welcomed) << "station, welcomed " << welcomed;
        a.mouse_locked = false;
        a.tuner_open = true;
        handle_gameplay_chord_pressed(a, qa_hud, app::kModShift);
        EXPECT_FALSE(a.tuner_open);
        EXPECT_EQ(a.mouse_locked, welcomed) << "tuner, welcomed " << welcomed;
    }
    a.session.connected = false;
    a.tuner_open = false;
    a.mouse_locked = false;
}

// The world map remembers whether it was opened on the open sea in the
// flag the level layout clears when a region without a layout comes in
// (one flag, so that clearing reaches the map).
TEST_F(InputRouting, TheWorldMapRecordsTheOpenSeaWhereTheLevelSyncClearsIt) {
    ClientApp& a = g_app;
    const ArenaId saved = a.session.tuning.arena;
    a.session.tuning.arena = ArenaId::OpenOcean;
    a.session.level.map_opened_in_ocean = false;
    toggle_world_map_modal(a);
    ASSERT_TRUE(a.world_map_open);
    EXPECT_TRUE(a.session.level.map_opened_in_ocean);
    toggle_world_map_modal(a);
    ProcgenDesc crypt_lobby;
    crypt_lobby.seed = a.session.level.desc.seed + 1;
    sync_procgen_layout(a.session.level, crypt_lobby, false);
    EXPECT_FALSE(a.session.level.map_opened_in_ocean);
    a.session.tuning.arena = saved;
}

// A window the interface does not draw yet would hold the gameplay input
// behind nothing: its opening is refused, the held input stays, and the feed
// names the window.
TEST_F(InputRouting, WindowsNotDrawnYetRefuseToOpen) {
    ClientApp& a = g_app;
    for (HostedWindow w : {HostedWindow::WorldMap, HostedWindow::Registrar, HostedWindow::Auction,
                           HostedWindow::Merchant, HostedWindow::StratumLift, HostedWindow::AccountAltar})
        set_hosted_window_drawn_for_test(w, false);
    struct Case {
        const char* name;
        void (*open)(ClientApp&);
        bool (*is_open)(const ClientApp&);
        const char* line;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"merchant", [](ClientApp& x) { open_station(x, &ClientApp::merchant_open); },
              [](const ClientApp& x) { return x.merchant_open; }, "Merchant window is not available yet"},
             {"lift", [](ClientApp& x) { open_station(x, &ClientApp::stratum_lift_open); },
              [](const ClientApp& x) { return x.stratum_lift_open; }, "Stratum lift window is not available yet"},
             {"registrar", [](ClientApp& x) { open_station(x, &ClientApp::sea_registrar_open); },
              [](const ClientApp& x) { return x.sea_registrar_open; }, "Registrar window is not available yet"},
             {"auction", [](ClientApp& x) { open_market_station(x, false); },
              [](const ClientApp& x) { return x.auction_house.open; }, "Auction house window is not available yet"},
             {"world map", [](ClientApp& x) { toggle_world_map_modal(x); },
              [](const ClientApp& x) { return x.world_map_open; }, "World map window is not available yet"},
             {"account altar", [](ClientApp& x) { set_account_auth_open(x, true); },
              [](const ClientApp& x) { return x.account_auth_open; }, "Account altar window is not available yet"},
         }) {
        SCOPED_TRACE(c.name);
        a.feed.clear();
        a.mouse_locked = true;
        record_chord(a, input::key_chord(23), true);
        ASSERT_TRUE(a.held.forward);
        c.open(a);
        EXPECT_FALSE(c.is_open(a));
        EXPECT_FALSE(any_gameplay_modal_open(a));
        EXPECT_TRUE(a.held.forward) << "the input stays with the game";
        EXPECT_TRUE(a.mouse_locked);
        ASSERT_FALSE(a.feed.empty());
        EXPECT_EQ(a.feed.front().text, c.line);
        record_chord(a, input::key_chord(23), false);
    }
    // Once a window is drawn, its key opens it.
    set_hosted_window_drawn_for_test(HostedWindow::Merchant, true);
    open_station(a, &ClientApp::merchant_open);
    EXPECT_TRUE(a.merchant_open);
    for (HostedWindow w : {HostedWindow::WorldMap, HostedWindow::Registrar, HostedWindow::Auction,
                           HostedWindow::StratumLift, HostedWindow::AccountAltar})
        set_hosted_window_drawn_for_test(w, true);
    a.merchant_open = false;
    a.feed.clear();
}

// The island's auction house and the hub's port exchange open the market
// window at their station, closing the other station windows.
TEST_F(InputRouting, MarketStationsOpenTheAuctionHouseAtTheirStation) {
    ClientApp& a = g_app;
    for (const bool island : {true, false}) {
        a.auction_house = {};
        a.sea_registrar_open = true;
        open_market_station(a, island);
        EXPECT_TRUE(a.auction_house.open);
        EXPECT_TRUE(a.auction_house.refresh_requested) << "the first draw refreshes";
        EXPECT_FALSE(a.sea_registrar_open);
        EXPECT_EQ(a.auction_house.station_id, "graveyard");
        EXPECT_EQ(a.auction_house.title, island ? "Stage-3 Island Auction House" : "Home Fjord Harbor Exchange");
        EXPECT_EQ(a.auction_house.viewer_q, island ? 1 : 0);
        EXPECT_EQ(a.auction_house.viewer_r, island ? 1 : 0);
        EXPECT_TRUE(station_open(a));
        close_station_panels(a);
        EXPECT_FALSE(a.auction_house.open);
    }
}

TEST_F(InputRouting, EscapeAndThePadMenuCloseOneWindowAtATime) {
    ClientApp& a = g_app;
    a.world_map_open = true;
    a.tome_open = true;
    pad_menu_action(a);
    EXPECT_FALSE(a.world_map_open);
    EXPECT_TRUE(a.tome_open) << "the menu closes only the map";
    a.tome_open = false;
    a.merchant_open = true;
    pad_menu_action(a);
    EXPECT_FALSE(a.merchant_open);
    EXPECT_FALSE(a.tome_open) << "closing the merchant does not open the tome";
    pad_menu_action(a);
    EXPECT_TRUE(a.tome_open);
    EXPECT_TRUE(escape_close_step(a));
    EXPECT_FALSE(a.tome_open);
    EXPECT_FALSE(escape_close_step(a));
}

// The NPC quest card's title promises "[ESC]": one Escape closes it (the
// session's flag with the application's copy), also while a corpse's loot
// card or a trade window waits for the server's sync; that press asks to
// leave the container and to cancel the trade as well. The tome does not
// open in its place.
TEST_F(InputRouting, EscapeClosesTheQuestCardAlsoOverALootCardOrATrade) {
    ClientApp& a = g_app;
    ServerPanelState& p = a.session.panels;
    struct Case { bool corpse, trade; };
    for (const Case c : std::initializer_list<Case>{{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "corpse " << c.corpse << " trade " << c.trade);
        p.quest_card_open = a.quest_dialog_open = true;
        p.loot_roll_received = c.corpse;
        p.loot_roll.window_open = c.corpse;
        p.loot_roll.container_id = c.corpse ? 7 : 0;
        p.trade_received = c.trade;
        p.trade.trade_open = c.trade;
        EXPECT_TRUE(escape_close_step(a));
        EXPECT_FALSE(p.quest_card_open) << "the card stays up";
        EXPECT_FALSE(a.quest_dialog_open);
        EXPECT_FALSE(a.tome_open);
    }
    p.loot_roll_received = p.trade_received = false;
    EXPECT_FALSE(escape_close_step(a)) << "nothing left to close";
}

TEST_F(InputRouting, RuneFlicksWaitForTheCooldownAndNeedTheRuneInput) {
    ClientApp& a = g_app;
    a.requests = PendingInputRequests{};
    a.session.pred.valid = true;
    a.session.pred.state.main_weapon = input::kWeaponSoulCenser;
    rune_flick_move(a, -30.0f, 0.0f);
    EXPECT_EQ(a.requests.rune, 0) << "parry is not held";
    a.held.parry = true;
    rune_flick_move(a, -30.0f, 0.0f);
    EXPECT_EQ(a.requests.rune, input::kRuneLeft);
    EXPECT_EQ(a.held.rune_flick_cooldown_s, input::kRuneFlickCooldownS);
    rune_flick_move(a, 0.0f, 30.0f);
    EXPECT_EQ(a.requests.rune, input::kRuneLeft) << "a flick inside the cooldown is ignored";
    a.held.rune_flick_cooldown_s = 0.0f;
    rune_flick_move(a, 0.0f, 30.0f);
    EXPECT_EQ(a.requests.rune, input::kRuneDown);
    // Unbound arrows set strokes too; unbound letters their one-shots.
    unbound_gameplay_key(a, app::kKeyUp);
    EXPECT_EQ(a.requests.rune, input::kRuneUp);
    EXPECT_TRUE(rune_wheel_notch(a, input::wheel_chord(input::kWheelDown)));
    EXPECT_EQ(a.requests.rune, input::kRuneDown);
    a.held.parry = false;
    EXPECT_FALSE(rune_wheel_notch(a, input::wheel_chord(input::kWheelDown)));
    unbound_gameplay_key(a, app::kKeyA + 20);  // U
    EXPECT_EQ(a.held.tool_action, 1);
    a.session.pred.valid = false;
    a.requests = PendingInputRequests{};
}

// F5 flips the footwork switch and starts its 2.6 s banner; F2 flips the
// session's copy of the stop-motion cadence (sent as the region's tuning).
TEST_F(InputRouting, FunctionKeysFlipFootworkAndCadence) {
    ClientApp& a = g_app;
    a.biomech_footwork = true;
    a.footwork_banner_time = 0.0f;
    unbound_gameplay_key(a, app::kKeyF1 + 4);
    EXPECT_FALSE(a.biomech_footwork);
    EXPECT_FLOAT_EQ(a.footwork_banner_time, 2.6f);
    unbound_gameplay_key(a, app::kKeyF1 + 4);
    EXPECT_TRUE(a.biomech_footwork);
    const float cadence = a.session.tuning.cadence_fps;
    a.session.tuning.cadence_fps = 0.0f;
    unbound_gameplay_key(a, app::kKeyF1 + 1);
    EXPECT_EQ(a.session.tuning.cadence_fps, 12.0f);
    unbound_gameplay_key(a, app::kKeyF1 + 1);
    EXPECT_EQ(a.session.tuning.cadence_fps, 0.0f);
    a.session.tuning.cadence_fps = cadence;
    a.footwork_banner_time = 0.0f;
    // J asks for the next instrument: none named, cycle 1.
    EXPECT_EQ(shanty_cycle_action().instrument, ShantyInstrument::None);
    EXPECT_EQ(shanty_cycle_action().cycle, 1);
}

TEST_F(InputRouting, TouchButtonsBecomeRequestsOnTheNextFrame) {
    ClientApp& a = g_app;
    const MobileHudLayout L = compute_mobile_hud_layout(0, 0, a.safe_area);  // no window: the smallest layout
    app::Event e;
    e.type = app::EventType::TouchesBegan;
    e.num_touches = 1;
    e.touches[0] = {7, L.parry.c.x, L.parry.c.y, true};
    handle_touch_event(a, e);
    run_device_input_phase(a, 0.016);
    EXPECT_EQ(a.held.parry_press, 1);
    EXPECT_TRUE(a.held.parry) << "the pad is held";
    e.type = app::EventType::TouchesEnded;
    handle_touch_event(a, e);
    run_device_input_phase(a, 0.016);
    EXPECT_FALSE(a.held.parry);
    e.type = app::EventType::TouchesBegan;
    e.touches[0] = {8, L.tome.x0 + 1, L.tome.y0 + 1, true};
    handle_touch_event(a, e);
    run_device_input_phase(a, 0.016);
    EXPECT_TRUE(a.tome_open);
}

// A virtual game controller for the controller tests: attached, its
// buttons pressed and released through SDL, unplugged at the end.
struct VirtualPad {
    int index = -1;
    SDL_Joystick* js = nullptr;
    std::string attach() {
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        if (!app::start_gamepad_support()) return std::string("no game controller support: ") + SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return SDL_GetError();
        js = SDL_JoystickOpen(index);
        return js == nullptr ? std::string(SDL_GetError()) : std::string();
    }
    void press(SDL_GameControllerButton b, bool down) const {
        SDL_JoystickSetVirtualButton(js, b, down ? 1 : 0);
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
    }
    void unplug() {
        if (js != nullptr) SDL_JoystickClose(js);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        js = nullptr;
        index = -1;
        SDL_GameControllerUpdate();
    }
    ~VirtualPad() { unplug(); }
};

// The pocket crypt view is a modal frame for the controller too: Start, bound
// to no action, runs the menu (the controls tome opens and closes), and a
// held face button moves nothing while the view stands.
TEST_F(InputRouting, ThePocketCryptViewTakesTheControllersMenuAndHoldsNothing) {
    VirtualPad pad;
    if (const std::string why = pad.attach(); !why.empty()) GTEST_SKIP() << why;
    auto press = [&pad](SDL_GameControllerButton b, bool down) { pad.press(b, down); };
    ClientApp& a = g_app;
    a.pad_bridge = GamepadKeymapBridge{};
    a.rebind_capture_active = false;
    a.pocket_mode = true;
    a.tome_open = false;
    ASSERT_FALSE(a.keymap.matches_any_action(input::pad_chord(input::kPadStart)));
    run_device_input_phase(a, 0.016);
    press(SDL_CONTROLLER_BUTTON_START, true);
    run_device_input_phase(a, 0.016);
    EXPECT_TRUE(a.tome_open) << "Start opens the controls in the crypt view";
    EXPECT_EQ(a.tome_tab, hud::kTomeTabControls);
    press(SDL_CONTROLLER_BUTTON_START, false);
    run_device_input_phase(a, 0.016);
    a.tome_open = false;
    press(SDL_CONTROLLER_BUTTON_A, true);  // South: Jump's secondary
    run_device_input_phase(a, 0.016);
    EXPECT_FALSE(a.held_input.pad[input::kPadSouth]) << "the view holds no button";
    EXPECT_FALSE(a.held_flags.jump);
    a.pocket_mode = false;
    run_device_input_phase(a, 0.016);
    EXPECT_FALSE(a.held_flags.jump) << "a button held across the view acts only once pressed again";
    press(SDL_CONTROLLER_BUTTON_A, false);
    run_device_input_phase(a, 0.016);
    press(SDL_CONTROLLER_BUTTON_A, true);
    run_device_input_phase(a, 0.016);
    EXPECT_TRUE(a.held_flags.jump);
    pad.unplug();
    run_device_input_phase(a, 0.016);
    EXPECT_FALSE(a.held_flags.jump) << "unplugged, nothing stays held";
}

// A click on a binding cell of the controls pane arms the one capture the
// key handler and the controller share: the next pad button becomes the
// binding, the capture ends and the key map is saved.
TEST_F(InputRouting, APadButtonCompletesTheCaptureAClickOnABindingCellArmed) {
    VirtualPad pad;
    if (const std::string why = pad.attach(); !why.empty()) GTEST_SKIP() << why;
    ClientApp& a = g_app;
    a.pad_bridge = GamepadKeymapBridge{};
    a.keymap.bindings = input::Keymap::defaults();
    a.tome_open = true;
    a.tome_tab = hud::kTomeTabControls;
    run_device_input_phase(a, 0.016);
    // What the pane's click on the Secondary cell of "Jump / Clamber" writes.
    a.rebind_capture_active = true;
    a.rebind_action = input::GameActionId::Jump;
    a.rebind_slot = input::BindSlot::Secondary;
    std::error_code ec;
    fs::remove(input::default_keybindings_path(), ec);
    pad.press(SDL_CONTROLLER_BUTTON_Y, true);
    run_device_input_phase(a, 0.016);
    EXPECT_FALSE(a.rebind_capture_active) << "the pad button ended the capture";
    EXPECT_EQ(a.keymap.of(input::GameActionId::Jump).secondary.value(), input::pad_chord(input::kPadNorth).value());
    EXPECT_TRUE(fs::exists(input::default_keybindings_path())) << "the new binding is saved";
    pad.press(SDL_CONTROLLER_BUTTON_Y, false);
    pad.unplug();
    run_device_input_phase(a, 0.016);
    a.keymap.bindings = input::Keymap::defaults();
    a.tome_open = false;
}

// A window that opens under the fingers takes the touches with it: once it
// closes, no parry, swing or sprint of the forgotten touches is still held.
TEST_F(InputRouting, AWindowOpeningUnderHeldTouchesLeavesNothingHeld) {
    ClientApp& a = g_app;
    const MobileHudLayout L = compute_mobile_hud_layout(0, 0, a.safe_area);
    app::Event e;
    e.type = app::EventType::TouchesBegan;
    e.num_touches = 2;
    e.touches[0] = {7, L.parry.c.x, L.parry.c.y, true};
    e.touches[1] = {8, L.stick_centre.x, L.stick_centre.y, true};
    handle_touch_event(a, e);
    e.type = app::EventType::TouchesMoved;
    e.num_touches = 1;
    e.touches[0] = {8, L.stick_centre.x, L.stick_centre.y - L.sprint_radius - 5, true};
    handle_touch_event(a, e);
    a.sprint_held = false;
    run_device_input_phase(a, 0.016);
    ASSERT_TRUE(a.held.parry);
    ASSERT_TRUE(a.sprint_held);
    a.tome_open = true;
    run_device_input_phase(a, 0.016);
    a.tome_open = false;
    a.sprint_held = false;
    run_device_input_phase(a, 0.016);
    EXPECT_FALSE(a.held.parry) << "the parry pad's finger was forgotten";
    EXPECT_FALSE(a.held.attack_held);
    EXPECT_FALSE(a.sprint_held) << "the stick's finger was forgotten";
    EXPECT_EQ(a.held.stick_x, 0.0f);
    EXPECT_EQ(a.held.stick_y, 0.0f);
    a.touch = MobileTouchController{};
}

// Leaving the overhead view while in command at the war-room table steps the
// warrior back from the table; entering it, or leaving it elsewhere, asks
// nothing of the server.
TEST_F(InputRouting, LeavingTheStewardViewAtTheWarTableStepsBackFromIt) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    std::vector<std::vector<uint8_t>> sent;
    s.external_send = [&](const std::vector<uint8_t>& b, bool) {
        sent.push_back(b);
        return true;
    };
    s.connected = true;
    s.tuning.arena = ArenaId::PersonalIsland;
    s.current.held = true;
    s.current.snapshot.has_personal_island = 1;
    s.pred.valid = true;
    const input::InputChord key = a.keymap.of(input::GameActionId::ToggleStewardView).primary;
    for (const bool commanding : {true, false}) {
        sent.clear();
        cf::set_phase(s.pred.state, commanding ? input::kMoveStateWarTable : input::kMoveStateIdle);
        a.steward_view = false;
        handle_gameplay_chord_pressed(a, key, 0);
        ASSERT_TRUE(a.steward_view);
        EXPECT_TRUE(sent.empty()) << "turning the view on never sends";
        handle_gameplay_chord_pressed(a, key, 0);
        ASSERT_FALSE(a.steward_view);
        if (!commanding) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        PersonalIslandActionMsg m;
        ASSERT_TRUE(deserialize_personal_island_action(sent[0].data(), sent[0].size(), m));
        EXPECT_EQ(m.action, static_cast<uint8_t>(PersonalIslandAction::ReleaseWarRoom));
    }
    s.external_send = nullptr;
    s.connected = false;
    s.current = {};
    s.tuning = {};
    s.pred = PredictionState{};
    a.steward_view = false;
}

// The touch pad's interact button runs the interact key's chain: the blood
// lever prints its feed line from a tap too, and a fortress's command point
// counts raiders ashore as a siege for a tap as for the key.
TEST_F(InputRouting, TheTouchInteractButtonRunsTheInteractKeysChain) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    const MobileHudLayout L = compute_mobile_hud_layout(0, 0, a.safe_area);  // no window: the smallest layout
    auto tap_interact = [&a, &L](uint64_t id) {
        app::Event e;
        e.type = app::EventType::TouchesBegan;
        e.num_touches = 1;
        // The button's lower half: in the smallest layout its top lies under
        // the tome's rectangle, which takes a touch first.
        e.touches[0] = {id, L.interact.c.x, L.interact.c.y + 0.8f * L.interact.r, true};
        handle_touch_event(a, e);
        run_device_input_phase(a, 0.016);
        e.type = app::EventType::TouchesEnded;
        handle_touch_event(a, e);
    };
    s.pred.valid = true;
    s.pred.state = CombatantState{};
    s.tuning.arena = ArenaId::GraveyardHub;
    s.pred.state.pos = {-63.2f, 1.5f, 12.2f};  // the megadungeon's blood lever
    a.feed.clear();
    tap_interact(11);
    ASSERT_FALSE(a.feed.empty()) << "the lever's line";
    EXPECT_EQ(a.feed.back().text, kBloodLeverPulled);

    s.tuning.arena = ArenaId::GuildFortress;
    s.current.held = true;
    WorldSnapshotMsg& snap = s.current.snapshot;
    snap.has_personal_island = 1;
    IslandBuildingNet hall;
    hall.kind = 16;  // a steward table building
    hall.construction_stage = 1;
    hall.position = {40.0f, 0.0f, 40.0f};
    hall.half_extents = {2.0f, 2.0f, 2.0f};
    snap.personal_island.buildings = {hall};
    snap.personal_island.intruder_count = 2;
    s.pred.state.pos = {40.0f, 0.44f, 42.55f};  // at its door
    a.feed.clear();
    a.steward_view = false;
    tap_interact(12);
    ASSERT_FALSE(a.feed.empty()) << "the siege line";
    EXPECT_EQ(a.feed.back().text, "Under Siege! Reach the War-Room Command Table [E] to issue RTS orders");
    EXPECT_FALSE(a.steward_view);
    a.feed.clear();
    s.current = {};
    s.tuning = {};
    s.pred = PredictionState{};
    a.held = HeldControls{};
}

// Over an open window the steward key still toggles the overhead view on
// the player's own island (the command view is only its answer elsewhere).
TEST_F(InputRouting, TheStewardKeyOverAWindowTogglesTheViewOnAnIsland) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    s.connected = true;
    s.tuning.arena = ArenaId::PersonalIsland;
    s.current.held = true;
    s.current.snapshot.has_personal_island = 1;
    a.tome_open = true;
    const input::InputChord key = a.keymap.of(input::GameActionId::ToggleStewardView).primary;
    EXPECT_TRUE(dispatch_modal_chord(a, key, 0, build_modal_routing_context(a, false)));
    EXPECT_TRUE(a.steward_view);
    EXPECT_FALSE(a.rts_view);
    a.tome_open = true;
    EXPECT_TRUE(dispatch_modal_chord(a, key, 0, build_modal_routing_context(a, false)));
    EXPECT_FALSE(a.steward_view);
    s.connected = false;
    s.current = {};
    s.tuning = {};
    a.steward_view = false;
}

// A seated warrior's interact key stands it up, even beside the account altar
// (the seat comes before the altar in the key's order).
TEST_F(InputRouting, TheInteractKeyStandsASeatedWarriorUpBeforeTheAltar) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    set_hosted_window_drawn_for_test(HostedWindow::AccountAltar, true);
    s.tuning.arena = ArenaId::GraveyardHub;
    s.pred.valid = true;
    s.pred.state = CombatantState{};
    s.pred.state.pos = {-86.0f, 34.0f, -24.0f};  // at the account altar
    for (const uint8_t seat : {uint8_t{3}, uint8_t{0}}) {
        pose_fields::set_seat(s.pred.state, seat);
        a.held = HeldControls{};
        a.account_auth_open = false;
        trigger_full_gameplay_interact(a);
        EXPECT_EQ(a.account_auth_open, seat == 0) << int(seat);
        EXPECT_EQ(a.held.interact_press, seat != 0 ? 1 : 0) << int(seat);
    }
    a.account_auth_open = false;
    s.pred = PredictionState{};
    s.tuning = {};
}

// The interact key's command changes start the steward view afresh: stepping
// back from the war-room table (in command, phase 23) and taking command
// again both leave no workers selected and nothing being placed.
TEST_F(InputRouting, TakingOrLeavingCommandClearsTheStewardSelection) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    s.pred.valid = true;
    s.pred.state = CombatantState{};
    s.pred.state.pos = {500.0f, 0.0f, 500.0f};  // nothing of the hub in reach
    cf::set_phase(s.pred.state, input::kMoveStateWarTable);
    a.steward_view = true;
    a.steward.selected_workers = {3, 4};
    a.steward.placement_kind = 2;
    trigger_full_gameplay_interact(a);
    EXPECT_FALSE(a.steward_view);
    EXPECT_TRUE(a.steward.selected_workers.empty()) << "stepping back keeps no selection";
    EXPECT_EQ(a.steward.placement_kind, kStewardNoPlacement);
    a.steward.selected_workers = {5};
    a.steward.placement_kind = 1;
    set_steward_view(a, true);
    EXPECT_TRUE(a.steward_view);
    EXPECT_TRUE(a.steward.selected_workers.empty()) << "taking command starts with no selection";
    EXPECT_EQ(a.steward.placement_kind, kStewardNoPlacement);
    a.steward_view = false;
    a.held = HeldControls{};
    s.pred = PredictionState{};
}

// The chord handler reads what the warrior really wields (a preset loadout's
// own weapon, not the record's unused weapon byte), its off-hand, the last
// whisperer and whether it holds a ship's wheel.
TEST_F(InputRouting, GameplayChordsReadTheWieldedArmsTheWhispererAndTheHelm) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    const auto reset = [&] {
        s.pred = PredictionState{};
        s.pred.valid = true;
        s.connected = true;
        a.held = HeldControls{};
        a.requests = PendingInputRequests{};
        a.chat_focused = false;
        a.chat_line[0] = '\0';
        a.chat_log.last_whisper_sender.clear();
    };
    const input::InputChord r_key = input::key_chord(input::kKeyCodeR);
    // A Skirmisher (loadout 0: arming sword) idle after a whisper: R answers it.
    reset();
    s.pred.state.loadout = 0;
    a.chat_log.last_whisper_sender = "Bob";
    handle_gameplay_chord_pressed(a, r_key, 0);
    EXPECT_TRUE(a.chat_focused);
    EXPECT_STREQ(a.chat_line, "/w Bob ");
    EXPECT_EQ(a.requests.special, 0);
    a.chat_focused = false;
    // A Vanguard (loadout 1) wields the Zweihander: R is its weapon special.
    reset();
    s.pred.state.loadout = 1;
    s.pred.state.main_weapon = 0;
    handle_gameplay_chord_pressed(a, r_key, 0);
    EXPECT_EQ(a.requests.special, input::kSpecialWeapon);
    EXPECT_EQ(a.held.attack_request, 0);
    // An arming sword with the grimoire (off-hand 3): the skull-oil key
    // turns the element on instead.
    reset();
    s.pred.state.custom_class = 1;
    s.pred.state.main_weapon = 0;
    s.pred.state.offhand = input::kOffhandCaster;
    s.pred.state.spell_element = 1;
    const input::Keymap saved_keymap = a.keymap;
    a.keymap.set_binding(input::GameActionId::BlazingSkullOil, input::BindSlot::Primary, input::key_chord(60));
    handle_gameplay_chord_pressed(a, input::key_chord(60), 0);
    EXPECT_EQ(a.requests.equip_kind, input::kEquipNextElement);
    EXPECT_EQ(a.requests.equip_element, 2);
    EXPECT_EQ(a.requests.special, 0);
    a.keymap = saved_keymap;
    // At a ship's wheel on the open ocean the sheathe key drops the anchor.
    reset();
    const uint8_t saved_arena = static_cast<uint8_t>(s.tuning.arena);
    s.tuning.arena = static_cast<decltype(s.tuning.arena)>(ArenaId::OpenOcean);
    s.entity_id = 77;
    s.pred.state.entity_id = 77;
    cf::ship_id(s.pred.state) = 5;
    s.current.held = true;
    ShipState ship;
    ship.ship_id = 5;
    ship.helmsman_id = 77;
    s.current.snapshot.ships = {ship};
    handle_gameplay_chord_pressed(a, a.keymap.of(input::GameActionId::ToggleSheathe).primary, 0);
    EXPECT_TRUE(a.requests.helm_anchor);
    EXPECT_FALSE(a.requests.sheathe);
    s.tuning.arena = static_cast<decltype(s.tuning.arena)>(saved_arena);
    s.current = {};
    s.entity_id = 0;
    reset();
    s.pred.valid = false;
    s.connected = false;
}

TEST_F(InputRouting, PairingStoresTheTicketAndNeverPrintsIt) {
    ClientApp& a = g_app;
    a.pairing_pad.clear();
    for (char c : std::string("90817")) a.pairing_pad.append_digit(c);
    EXPECT_FALSE(submit_account_pairing(a));
    a.pairing_pad.append_digit('6');
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(submit_account_pairing(a));
    const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(a.auth_ticket, "tw1p.908176");
    EXPECT_EQ(a.session.session_ticket, "tw1p.908176");
    EXPECT_TRUE(a.auth_ticket_given);
    EXPECT_EQ(out.find("908176"), std::string::npos) << out;
    EXPECT_EQ(out.find("908"), std::string::npos) << out;
    a.auth_ticket[0] = '\0';
    a.session.session_ticket.clear();
    a.auth_ticket_given = false;
}

// A capture armed by the controls pane ends with the next input: a key binds,
// Escape cancels, Backspace unbinds, a wheel step binds; each change is in
// the key map file at once.
TEST_F(InputRouting, KeyRebindCaptureStoresAndSaves) {
    ClientApp& a = g_app;
    a.rebind_capture_active = true;
    a.rebind_action = input::GameActionId::Jump;
    a.rebind_slot = input::BindSlot::Primary;
    app::Event e;
    e.type = app::EventType::KeyDown;
    e.key_code = app::kKeyA + ('K' - 'A');
    EXPECT_TRUE(rebind_capture_event(a, e));
    EXPECT_FALSE(a.rebind_capture_active);
    EXPECT_EQ(a.keymap.of(input::GameActionId::Jump).primary.value(), input::key_chord(11).value());
    input::Keymap back;
    ASSERT_TRUE(input::load_keymap_from_file(back, input::default_keybindings_path()));
    EXPECT_EQ(back.of(input::GameActionId::Jump).primary.value(), input::key_chord(11).value());
    // Escape cancels: the binding stays and the capture ends.
    a.rebind_capture_active = true;
    e.key_code = app::kKeyEscape;
    EXPECT_TRUE(rebind_capture_event(a, e));
    EXPECT_FALSE(a.rebind_capture_active);
    EXPECT_EQ(a.keymap.of(input::GameActionId::Jump).primary.value(), input::key_chord(11).value());
    // Backspace unbinds the slot, and the file says so.
    a.rebind_capture_active = true;
    e.key_code = app::kKeyBackspace;
    rebind_capture_event(a, e);
    EXPECT_FALSE(a.keymap.of(input::GameActionId::Jump).primary.bound());
    ASSERT_TRUE(input::load_keymap_from_file(back, input::default_keybindings_path()));
    EXPECT_FALSE(back.of(input::GameActionId::Jump).primary.bound());
    // A wheel step binds the secondary slot.
    a.rebind_capture_active = true;
    a.rebind_slot = input::BindSlot::Secondary;
    app::Event wheel;
    wheel.type = app::EventType::MouseScroll;
    wheel.scroll_y = -1.0f;
    EXPECT_TRUE(rebind_capture_event(a, wheel));
    EXPECT_FALSE(a.rebind_capture_active);
    ASSERT_TRUE(input::load_keymap_from_file(back, input::default_keybindings_path()));
    EXPECT_EQ(back.of(input::GameActionId::Jump).secondary.value(),
              input::wheel_chord(input::kWheelDown).value());
    a.keymap = input::Keymap{};
}

// Z and B open the two callout wheels; pointing at an item and clicking
// sends it (a tactical callout, a rattle emote) and closes the wheel; a
// click with nothing pointed at is left to the game.
TEST_F(InputRouting, TheCalloutWheelsOpenPointAndPick) {
    ClientApp& a = g_app;
    a.requests = PendingInputRequests{};
    a.hud_centre.callout_mode = a.hud_centre.rattle_mode = false;
    unbound_gameplay_key(a, app::kKeyZ);
    EXPECT_TRUE(a.hud_centre.callout_mode);
    EXPECT_FALSE(callout_wheel_click(a)) << "nothing pointed at yet";
    EXPECT_TRUE(callout_wheel_pointer_move(a, 4.0f, -50.0f));  // up: Follow Me
    EXPECT_TRUE(callout_wheel_click(a));
    EXPECT_EQ(a.requests.callout, 1);
    EXPECT_FALSE(a.hud_centre.callout_mode);
    EXPECT_FALSE(callout_wheel_pointer_move(a, 4.0f, -50.0f)) << "no wheel: the pointer turns the camera";
    unbound_gameplay_key(a, app::kKeyZ);
    unbound_gameplay_key(a, app::kKeyZ - 24);  // B: the ship call wheel replaces it, pointer at the centre
    EXPECT_FALSE(a.hud_centre.callout_mode);
    EXPECT_TRUE(a.hud_centre.rattle_mode);
    EXPECT_EQ(a.hud_centre.wheel_pointer_x, 0.0f);
    callout_wheel_pointer_move(a, -90.0f, -40.0f);  // upper left: Jaw-Rattle Taunt!
    EXPECT_TRUE(callout_wheel_click(a));
    EXPECT_EQ(a.requests.rattle_emote, 6);
    EXPECT_FALSE(a.hud_centre.rattle_mode);
    a.tome_open = true;
    unbound_gameplay_key(a, app::kKeyZ);
    EXPECT_FALSE(a.hud_centre.callout_mode) << "not with the tome open";
    a.tome_open = false;
    a.requests = PendingInputRequests{};
}

// The tooltip's "Inspect 3D": a built-in id becomes the inventory tab's
// selection and the tome opens there with the tooltip closed; a catalogue
// id, or a built-in one the rules reject, does nothing.
TEST_F(InputRouting, TooltipInspectOpensTheTomeOnTheItem) {
    ClientApp& a = g_app;
    for (const uint16_t id : {uint16_t{0x1234}, uint16_t{0xF000}, uint16_t{0xF009}, uint16_t{0xF010}}) {
        a.tome_open = false;
        a.item_tooltip_open = true;
        a.item_tooltip_def_id = id;
        a.inventory_ui.selection_valid = 0;
        EXPECT_FALSE(hud::inspect_tooltip_item(world_marks_refs(a))) << id;
        EXPECT_TRUE(a.item_tooltip_open) << id;
        EXPECT_FALSE(a.tome_open) << id;
        EXPECT_EQ(a.inventory_ui.selection_valid, 0) << id;
    }
    a.item_tooltip_def_id = 0xF016;  // iron plate of the chest
    a.inventory_ui.selected_unbanked = 1;
    a.tome_tab = 4;
    EXPECT_TRUE(hud::inspect_tooltip_item(world_marks_refs(a)));
    EXPECT_FALSE(a.item_tooltip_open);
    EXPECT_TRUE(a.tome_open);
    EXPECT_EQ(a.tome_tab, 1);
    EXPECT_EQ(a.inventory_ui.selected_item.category, 3);
    EXPECT_EQ(a.inventory_ui.selected_item.subtype, 2);
    EXPECT_EQ(a.inventory_ui.selected_item.itemDefId, 0xF016);
    EXPECT_EQ(a.inventory_ui.selected_unbanked, 0);
    EXPECT_EQ(a.inventory_ui.selection_valid, 1);
}

// Carrying cut stone or iron near a turn-in station makes the interact tap
// the plain interact input (the turn-in), first after the account panel:
// the Mid-Hill quartermaster of the hub, with and without a load, and
// beyond its reach.
TEST_F(InputRouting, ALoadNearATurnInStationMakesTheTapTheTurnIn) {
    ClientApp& a = g_app;
    a.session.tuning.arena = ArenaId::GraveyardHub;
    a.session.pred.valid = true;
    a.session.pred.state = CombatantState{};
    a.session.current.held = true;
    struct Case {
        const char* name;
        uint8_t cut_stone, iron;
        Vec3 pos;
        bool turnin;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"cut stone at the quartermaster", 2, 0, {28.0f, 9.5f, -2.5f}, true},
             {"iron at the quartermaster", 0, 1, {29.5f, 9.5f, -1.0f}, true},
             {"nothing carried", 0, 0, {28.0f, 9.5f, -2.5f}, false},
             {"out of reach", 2, 0, {28.0f, 9.5f, 3.0f}, false},
         }) {
        a.session.current.snapshot.structure_word = pack_carried_stone_iron(c.cut_stone, c.iron);
        a.session.pred.state.pos = c.pos;
        InteractFacts facts;
        const input::TouchInteractPlace p = touch_interact_place(a, facts);
        EXPECT_EQ(p.turnin_station, c.turnin) << c.name;
        if (c.turnin) {
            a.held.interact_press = 0;
            trigger_full_gameplay_interact(a);
            EXPECT_EQ(a.held.interact_press, 1) << "the turn-in is the interact request " << c.name;
        }
    }
    a.session.current = {};
    a.session.pred = PredictionState{};
    a.session.tuning = {};
}

// At a bindable chest the tap asks for the chest's bind only when the
// hearth returns elsewhere now, as the server's record of the warrior says
// (the Port Tavern chest of the hub, bind kind 1).
TEST_F(InputRouting, AVaultChestAsksForItsBindOnlyWhenItDiffers) {
    ClientApp& a = g_app;
    a.session.tuning.arena = ArenaId::GraveyardHub;
    a.session.entity_id = 42;
    a.session.pred.valid = true;
    a.session.pred.state = CombatantState{};
    a.session.pred.state.entity_id = 42;
    a.session.pred.state.pos = kPortTownInnChestPos;
    a.session.current.held = true;
    a.session.current.snapshot.combatants.assign(1, a.session.pred.state);
    for (const uint8_t current : {uint8_t{0}, uint8_t{1}}) {
        cf::hearth_bind(a.session.current.snapshot.combatants[0]) = current;
        InteractFacts facts;
        const input::TouchInteractPlace p = touch_interact_place(a, facts);
        ASSERT_EQ(p.ship_or_vault, 2) << "the tavern chest is in reach";
        EXPECT_EQ(facts.vault_bind_kind, 1);
        const InteractMessages m = plan_touch_interact_messages(static_cast<uint8_t>(input::TouchInteract::VaultChest), facts);
        EXPECT_EQ(m.equip_count, current == 1 ? 1 : 2) << "bound to " << int(current);
    }
    a.session.current = {};
    a.session.pred = PredictionState{};
    a.session.tuning = {};
    a.session.entity_id = 0;
}

// An outlaw's tap opens only the cove fence's trade: at the arena
// quartermaster the merchant is no answer for a listed outlaw.
TEST_F(InputRouting, AnOutlawsTapFindsOnlyTheFence) {
    ClientApp& a = g_app;
    a.session.tuning.arena = ArenaId::GraveyardHub;
    a.session.player_id = 9;
    a.session.pred.valid = true;
    a.session.pred.state = CombatantState{};
    a.session.current.held = true;
    struct Case {
        const char* name;
        bool outlaw;
        size_t merchant;
        bool answers;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a free warrior at the quartermaster", false, 0, true},
             {"an outlaw at the quartermaster", true, 0, false},
             {"an outlaw at the fence", true, 2, true},
         }) {
        a.session.current.snapshot.outlaw_pings.clear();
        if (c.outlaw) {
            a.session.current.snapshot.outlaw_pings.emplace_back();
            a.session.current.snapshot.outlaw_pings.back().player_id = 9;
        }
        a.session.pred.state.pos = kHomeIsleMerchants[c.merchant].position;
        InteractFacts facts;
        EXPECT_EQ(touch_interact_place(a, facts).merchant, c.answers) << c.name;
    }
    a.session.current = {};
    a.session.pred = PredictionState{};
    a.session.tuning = {};
    a.session.player_id = 0;
}

// A fortress is under siege for the interact key's command point and for
// the steward key alike: the fortress flags' siege (not yet cleared) or
// raiders on the island, read from a held snapshot.
// At a loot corpse the interact key takes everything when exactly one of
// the auto-loot preference and a held Shift key is set: either Shift key,
// whatever the sprint control is bound to, and never the sprint control alone.
TEST_F(InputRouting, ACorpsesTakeAllFollowsTheShiftKeyNotTheSprintControl) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    std::vector<std::vector<uint8_t>> sent;
    s.external_send = [&](const std::vector<uint8_t>& b, bool) {
        sent.push_back(b);
        return true;
    };
    s.connected = true;
    s.tuning.arena = ArenaId::GuildFortress;
    s.pred.valid = true;
    s.pred.state = CombatantState{};
    s.pred.state.pos = {200.0f, 0.0f, 200.0f};  // nothing else of the fortress in reach
    s.current.held = true;
    LootCorpseSummaryNet corpse;
    corpse.container_id = 31;
    corpse.position = {201.0f, 0.0f, 200.0f};
    corpse.loot_flags = 1;
    s.current.snapshot.loot_corpses = {corpse};
    struct Case {
        const char* what;
        bool auto_loot;
        uint16_t shift_key;  // 0 none
        bool sprint_control;  // the sprint control held without a Shift key
        bool take_all;
    };
    const Case cases[] = {
        {"neither", false, 0, false, false},
        {"left Shift", false, input::kKeyCodeLeftShift, false, true},
        {"right Shift", false, input::kKeyCodeRightShift, false, true},
        {"auto-loot alone", true, 0, false, true},
        {"auto-loot and Shift", true, input::kKeyCodeLeftShift, false, false},
        {"the sprint control alone", false, 0, true, false},
        {"auto-loot and the sprint control", true, 0, true, true},
    };
    for (const Case& c : cases) {
        sent.clear();
        a.held_input.clear();
        if (c.shift_key != 0) record_chord(a, input::key_chord(c.shift_key), true);
        if (c.sprint_control) a.sprint_held = true;
        a.auto_loot = c.auto_loot;
        trigger_full_gameplay_interact(a);
        bool found = false;
        for (const std::vector<uint8_t>& b : sent) {
            LootActionMsg m;
            if (!deserialize_loot_action(b.data(), b.size(), m)) continue;
            found = true;
            EXPECT_EQ(m.container_id, 31u) << c.what;
            EXPECT_EQ(m.take_all, c.take_all) << c.what;
        }
        EXPECT_TRUE(found) << c.what;
        a.sprint_held = false;
    }
    a.held_input.clear();
    a.auto_loot = false;
    a.held = HeldControls{};
    s.external_send = nullptr;
    s.connected = false;
    s.current = {};
    s.tuning = {};
    s.pred = PredictionState{};
}

TEST_F(InputRouting, TheInteractKeysSiegeCountsTheIslandsRaidersToo) {
    ClientApp& a = g_app;
    WorldSnapshotMsg& snap = a.session.current.snapshot;
    struct Case {
        bool held;
        uint8_t flags, intruders;
        bool siege;
    };
    const Case cases[] = {
        {true, 0, 0, false},
        {true, 0, 2, true},
        {true, input::kFortressSiege, 0, true},
        {true, input::kFortressSiege | input::kFortressSiegeCleared, 0, false},
        {false, input::kFortressSiege, 2, false},
    };
    for (const Case& c : cases) {
        a.session.current.held = c.held;
        snap.fortress_flags = c.flags;
        snap.has_personal_island = 1;
        snap.personal_island.intruder_count = c.intruders;
        EXPECT_EQ(interact_siege_active(a), c.siege) << int(c.flags) << " " << int(c.intruders) << " " << c.held;
    }
    snap = WorldSnapshotMsg{};
    a.session.current.held = false;
}


// A touch tap at a guild fortress's command point under a siege shows the
// siege line and leaves the steward view as it is, with the interact key's
// test of a siege: the fortress flags' siege (not yet cleared) or raiders
// ashore on the island record; with neither it toggles the view.
TEST_F(InputRouting, ATouchTapAtAFortressCommandPointUnderSiegeShowsTheSiegeLine) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    s.tuning.arena = ArenaId::GuildFortress;
    s.pred.valid = true;
    s.pred.state = CombatantState{};
    s.current.held = true;
    IslandBuildingNet b;
    b.kind = 16;  // a steward table: its door is the command point
    b.construction_stage = 1;
    b.position = Vec3{200.0f, 0.0f, 200.0f};
    b.half_extents = Vec3{2.0f, 2.0f, 2.0f};
    s.current.snapshot.has_personal_island = 1;
    s.current.snapshot.personal_island.buildings = {b};
    s.pred.state.pos = Vec3{200.0f, 0.44f, 202.55f};  // at its door
    struct Case {
        const char* what;
        uint8_t flags, intruders;
        bool siege;
    };
    const Case cases[] = {
        {"no siege", 0, 0, false},
        {"the fortress flags' siege", input::kFortressSiege, 0, true},
        {"a siege the captured standard lifted", input::kFortressSiege | input::kFortressSiegeCleared, 0, false},
        {"raiders ashore", 0, 3, true},
    };
    for (const Case& c : cases) {
        s.current.snapshot.fortress_flags = c.flags;
        s.current.snapshot.personal_island.intruder_count = c.intruders;
        a.steward_view = false;
        a.feed.clear();
        a.touch = MobileTouchController{};
        a.touch.press_interact = true;
        run_device_input_phase(a, 0.016);
        const bool line = !a.feed.empty() &&
                          a.feed.back().text == "Under Siege! Reach the War-Room Command Table [E] to issue RTS orders";
        EXPECT_EQ(line, c.siege) << c.what;
        EXPECT_EQ(a.steward_view, !c.siege) << c.what;
    }
    a.steward_view = false;
    a.feed.clear();
    a.held = HeldControls{};
    s.current = {};
    s.tuning = {};
    s.pred = PredictionState{};
}

// The steward key in a guild fortress away from the war table: raiders on
// the island block the free-roam view as a siege of the fortress flags does.
TEST_F(InputRouting, TheStewardKeysSiegeCountsTheIslandsRaidersToo) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    s.connected = true;
    s.tuning.arena = ArenaId::GuildFortress;
    s.current.held = true;
    s.current.snapshot.has_personal_island = 1;
    s.pred.valid = true;
    s.pred.state = CombatantState{};
    const input::InputChord key = a.keymap.of(input::GameActionId::ToggleStewardView).primary;
    struct Case {
        uint8_t flags, intruders;
        bool blocked;
    };
    for (const Case& c : {Case{0, 0, false}, Case{0, 3, true}, Case{input::kFortressSiege, 0, true},
                          Case{input::kFortressSiege | input::kFortressSiegeCleared, 0, false}}) {
        a.steward_view = false;
        a.feed.clear();
        s.current.snapshot.fortress_flags = c.flags;
        s.current.snapshot.personal_island.intruder_count = c.intruders;
        handle_gameplay_chord_pressed(a, key, 0);
        EXPECT_EQ(a.steward_view, !c.blocked) << int(c.flags) << " " << int(c.intruders);
        if (c.blocked) {
            ASSERT_FALSE(a.feed.empty());
            EXPECT_EQ(a.feed.back().text, input::kStewardSiege);
        }
    }
    a.feed.clear();
    s.connected = false;
    s.current = {};
    s.tuning = {};
    s.pred = PredictionState{};
    a.steward_view = false;
}

}  // namespace
}  // namespace tw
