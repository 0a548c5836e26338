// The client's one application object: every piece of client state, built
// with its starting values by static initialisation before the entry runs,
// reached by name (g_app) from every client function, and destroyed at exit
// after the shut-down callback has joined its threads.
#pragma once

#include "client/audio/sound_engine.h"
#include "client/hud/action_bar.h"
#include "client/hud/hud_centre.h"
#include "client/hud/minimap.h"
#include "client/world/pocket_start.h"
#include "client/windows/market.h"
#include "client/windows/pocket_screen.h"
#include "client/windows/pocket_sync.h"
#include "client/windows/sea_registrar_window.h"
#include "client/hud/qa_overlay_state.h"
#include "client/main/qa_hooks.h"
#include "client/input/chat_input.h"
#include "client/tome/inventory_tab.h"
#include "client/mesh/characters/item_icon_atlas.h"
#include "client/hud/frame_notices.h"
#include "client/hud/corner_readouts.h"
#include "client/hud/name_tags.h"
#include "client/hud/hud_world_marks.h"
#include "client/windows/player_popup.h"
#include "client/windows/trade_window.h"
#include "client/rts/rts_view.h"
#include "client/windows/support_desk.h"
#include "client/session/chat_log.h"
#include "client/input/pairing_pad.h"
#include "client/input/touch_controls.h"
#include "client/main/input_routing.h"
#include "client/main/input_script_step.h"
#include "client/rts/overhead_input.h"
#include "client/presentation/vr_frame.h"
#include "client/platform/auto_updater.h"
#include "client/platform/imgui_compat.h"
#include "client/platform/process_stats.h"
#include "client/presentation/combat_presentation.h"
#include "client/render/render_diag.h"
#include "client/render/render_pipeline.h"
#include "client/vr/openxr_host.h"
#include "client/session/control_script.h"
#include "client/session/input_ticks.h"
#include "client/session/local_server.h"
#include "client/session/session.h"
#include "client/world/world_frame.h"
#include "shared/protocol/loot_trade_messages.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tw {

constexpr uint64_t kHubRegionId = 1;
constexpr const char* kLoopbackHost = "127.0.0.1";
constexpr const char* kLocalHostName = "localhost";
// The public game host the connect panel offers is kPublicGameHost; the name it had before:
constexpr const char* kPreviousPublicGameHost = "game.tarnwick-online.com";  // the public host's earlier name
constexpr const char* kPublicGameDomain = "tarnwick.net";
constexpr const char* kPublicSiteBaseUrl = "https://tarnwick.net";
constexpr const char* kLocalBackendBaseUrl = "http://127.0.0.1:8787";

constexpr size_t kPlayerNameBytes = 20;  // 19 characters and the terminator
constexpr size_t kHostInputBytes = 96;
constexpr size_t kCrewCodeBytes = 16;
constexpr size_t kAuthTicketBytes = 1024;
constexpr size_t kChatLineBytes = 240;
constexpr int32_t kMinScriptSeconds = 1;
constexpr int32_t kMaxScriptSeconds = 3600;
constexpr int32_t kMaxTestSlowFrame_ms = 60000;
// The aim's pitch limit, radians (75 degrees either way).
constexpr float kPitchLimit_rad = 1.3089969f;

// The per-frame tier profile the frame head picks.
struct TierProfile {
    int tier = 2;
    const char* name = "";
    const char* description = "";
    float render_scale = 1.0f;
    int shadow_map_px = 0;
    bool shadow_flag = false;
    int filter_taps = 0;
    int msaa_samples = 1;
    bool bloom = false;
    int bloom_kind = 0;
    std::array<bool, 4> high_features{};  // the third is the world's ember emitters
    std::array<bool, 3> ultra_features{};
    bool high_and_above = false;
};

// The High feature of a tier profile that lights the arenas' ember emitters.
inline constexpr size_t kHighFeatureEmbers = 2;

// Where the QA tools put the camera that shows off the warrior's cosmetics.
struct VanityCamera {
    float distance = 0.0f;  // metres; 0 = the tab's own framing
    float yaw = 0.0f;
    float height = 0.0f;
};

// The pocket companion's frame pacing: its next deadline (steady-clock
// seconds, negative before the first paced frame) and the frames paced.
struct PocketPacing {
    double deadline_s = -1.0;
    uint64_t paced_frames = 0;
};

struct ClientApp {
    // 1. Identity and connection target.
    char player_name[kPlayerNameBytes] = "Argonaut";
    int32_t loadout_id = 1;
    int32_t race = 0;
    int32_t preferred_arena = 2;  // GraveyardHub
    char host_input[kHostInputBytes] = "play.tarnwick.net";  // kPublicGameHost
    std::string server_host = kLoopbackHost;
    uint16_t server_port = kDefaultGamePort;
    std::string window_title = "TarnWick";
    bool auto_server = true;
    bool tome_open = true;  // the lobby while no session is welcomed
    std::string asset_cache_dir;
    std::string world_id = "world-1";
    std::string exe_path;
    uint16_t mcp_port = 0;
    bool solo = false;
    int32_t target_fps = 0;      // 0 = no cap, else 5..240
    // The end of the last capped frame (after its sleep), steady clock.
    std::chrono::steady_clock::time_point frame_cap_last_end{};
    bool frame_cap_has_end = false;
    int32_t cli_gfx_tier = -1;   // -1 = not given
    bool cli_auto_fps = false;

    // Run control for automated runs: leave after this many frames (0 =
    // run until the window closes) and write a screenshot of the last one.
    uint64_t exit_after_frames = 0;
    std::string screenshot_path;
    bool screenshot_written = false;
    // A script's "screenshot" step: this frame's picture, HUD included, is written
    // beside the screenshot file as <stem>_<n><ext>, n counting from 1.
    bool screenshot_now = false;
    int screenshots_taken = 0;
    // Scripted controls in place of the player's from the welcome on (from
    // the first world capture when captures are asked), for a run of this
    // many seconds of real time (the last one standing still).
    ControlScript control_script = ControlScript::None;
    int32_t script_seconds = 10;

    // World captures for automated runs: at these seconds of real time after the welcome
    // the frame is written twice into the screenshots folder, as drawn and
    // without the warriors ("world_<i>.png", "world_<i>_empty.png").
    std::vector<double> capture_at_s;
    bool world_drawing_off = false;  // "--no-world"
    // Test option "--test-slow-frame-ms N": the first frame after the welcome
    // sleeps N ms (0..60000) on the frame thread, as a slow first world frame
    // does, with a "[test]" line before and after.
    int32_t test_slow_frame_ms = 0;
    bool capture_meshes = false;  // tests: each world capture also writes its actors' triangles
    bool test_slow_frame_done = false;
    int window_width_pt = 1360;   // kWindowWidth_pt
    int window_height_pt = 820;   // kWindowHeight_pt
    size_t captures_done = 0;
    // With a control script the captures also wait for the world to be
    // ready (world_capture_due): the world frames in a row drawn with the own
    // warrior past its rising shot and another warrior, and the newest server
    // tick known at the last capture. The script then starts at the first capture:
    // its real time since the welcome (-1 before it).
    int capture_ready_frames = 0;
    uint32_t last_capture_tick = 0;
    double script_start_s = -1.0;

    // 2-3. Agent and diagnostics.
    bool qa_act_drive = false;
    QaHooks qa_hooks;  // the QA layer's entry points (the agent endpoint, telemetry, captures)
    // The last frame's CPU time, milliseconds (see FrameTimingBreakdown): the
    // whole callback, its simulation and prediction, its world build, its
    // uploads to the interface's end, and its submission. The agent state
    // reads these at the next frame's head, after the profiler's phases of
    // the new frame have been zeroed.
    float frame_cpu_ms = 0.0f;
    float cpu_sim_ms = 0.0f, cpu_mesh_ms = 0.0f, cpu_ui_ms = 0.0f, cpu_render_ms = 0.0f;

    // 4. Panels and modals.
    bool merchant_open = false;
    bool stratum_lift_open = false;
    bool sea_registrar_open = false;
    // The auction house and claim box window (its first field is its open
    // flag) and the market's backend connection on its own worker.
    market_ui::AuctionHouseUiState auction_house{.bid_gold = market_ui::kStartingBidGold};
    market_ui::MarketBackend market;
    // The course the registrar plotted: destination kind 9 names the hex
    // parcel (column, row) for the sea chart.
    uint8_t sea_chart_destination = 0;
    int32_t sea_chart_target_q = 0, sea_chart_target_r = 0;

    // 5. Connection and region state: the session with the game server (its
    // connection, snapshots, prediction and playout), the controls its input
    // ticks read and the playout of the frame. The fields above are the
    // player's choices (command line, preferences, connect panel); the
    // session keeps what it was started with.
    ClientSession session;
    HeldControls held;
    PlayoutFrame playout;
    uint64_t inputs_sent = 0;        // input messages built this run
    double welcomed_at_s = -1.0;     // client clock of the first welcome, -1 before it
    // The steady clock at this frame's head, and at the first welcome (-1
    // before it): the time the server moves the warrior by, for automated runs.
    double frame_steady_s = 0.0;
    double welcomed_steady_s = -1.0;
    float bow_sight_blend = 0.0f;

    // 6. Input and interface state.
    uint8_t mouse_buttons_down = 0;
    input::InputGuard input_guard;  // mouse input is interface input while active
    float mouse_x_pt = 0, mouse_y_pt = 0;
    bool resize_pending = false;
    float aim_yaw = 0, aim_pitch = 0;              // the mouse look's aim
    float aim_applied_yaw = 0, aim_applied_pitch = 0;  // the aim already handed to the session
    float mouse_sensitivity = 0.0026f;  // radians per point
    uint8_t voice_mode = 0;
    // The voice volume and crew-only choice live in `session.voice`, where
    // the incoming voice frames are held to them.
    bool push_to_talk_held = false;
    uint16_t voice_seq = 0;                             // the next voice packet's
    std::unordered_map<uint64_t, float> voice_activity;  // player id -> seconds left speaking
    char crew_code[kCrewCodeBytes] = {};
    bool crew_code_given = false;
    float sfx_volume = 0.7f;
    float music_volume = 0.52f;
    bool mouse_locked = false;
    bool tuner_open = false;
    bool world_map_open = false;
    uint32_t map_view = 0;          // the map modal's view: 0 ISLAND, 1 WORLD; kept between openings
    bool parchment_view = false;    // a biome island's ISLAND view shows the parchment; kept between openings
    tw::minimap::MinimapSettings minimap;
    tw::minimap::MinimapTerrainCache minimap_terrain;
    float minimap_heading = 0.0f;
    bool minimap_heading_valid = false;
    int32_t tome_tab = 0;
    bool chat_focused = false;
    char chat_line[kChatLineBytes] = {};
    std::vector<std::string> chat_history;
    ChatChannel chat_channel = ChatChannel::Say;  // the sticky channel
    ChatLog chat_log;
    int chat_history_cursor = -1;  // -1 = none
    // The character of the key press that opened the chat line ('/' for the
    // slash, 'r' for the whisper reply's R; 0 none): its character event
    // follows the press and is not typed into the line.
    uint32_t chat_opening_char = 0;
    bool sprint_held = false;
    bool alt_held = false;
    double last_chat_activity = 0.0;
    int chat_tab = 0;  // chat::ChatTab
    bool world_chat_joined = false;
    // The player a clicked sender name or roster row acts on, and the
    // request that opens the context popup.
    uint64_t context_target_player_id = 0;
    std::string context_target_name;
    bool context_popup_request = false;
    // Kept between reports; the dialog opens on the usual reason, which the
    // player may send as it stands, change or clear (a cleared one is sent
    // as kDefaultReportReason).
    char report_reason[social::kReportReasonBytes] = "Abusive chat / griefing";
    std::set<uint32_t> dismissed_loot_rolls;  // party rolls whose result the player has dismissed
    trade::TradeUiState trade_ui;             // the picker's target; gold and countdown mirror the session's
    bool speech_bubbles = true;
    bool report_window_open = false;
    int social_merc_role = 0;  // the social tab's chosen companion role
    bool third_person = true;  // the camera toggle; the game is played from behind the warrior by default
    bool biomech_footwork = true;     // F5: nearby warriors' footwork from the library, else the plain walk
    float camera_fov_deg = 104.0f;    // the settings' FOV slider (85-120), for the run
    float footwork_banner_time = 0.0f;  // seconds the footwork switch's banner still shows
    float grapple_hold_s = 0.0f;        // the grapple tap's grab: interact held while it runs
    bool account_auth_open = false;
    bool account_bound = false;  // the warrior name is bound to an account (the altar's bind button)
    // Published by the HUD's interaction prompt each frame for the input layer.
    bool interact_prompt_visible = false;
    bool pickup_prompt_visible = false;
    float account_fade = 0.0f;        // the account panel's fade-in, 0..1
    WeaponHintBanner weapon_hint;     // the banner shown when the weapon changes
    bool auth_ticket_given = false;
    // The ticket came from TW_AUTH_TICKET or TW_AUTH_TICKET_FILE: the
    // operator's, never written to the player file (the altar's own is).
    bool auth_ticket_from_environment = false;
    char auth_ticket[kAuthTicketBytes] = {};  // never logged
    double client_clock = 0.0;
    bool quest_log_open = false;
    bool quest_dialog_open = false;
    bool auto_loot = false;
    bool loot_roll_open = false;
    LootRollSyncMsg loot_roll;
    bool trade_open = false;
    TradeSyncMsg trade;
    // The graphics this run uses: the player's choice with the one-off
    // options and the start-up rules over it.
    GraphicsSettings graphics;
    // The graphics the player chose (the preference files; a settings
    // control sets both these and `graphics`). Only these are saved.
    GraphicsSettings chosen_graphics;
    bool gfx_tier_chosen = false;  // a preference file (or a settings control) named the tier
    AutoFpsGovernor fps_governor;
    uint8_t applied_gfx_tier = 2;
    float render_scale = 1.0f;
    float frame_ms = 16.67f;

    // 7. Render and sound.
    RenderPipeline render;
    // The frame's state. Its batch holds the one copy of the asset libraries:
    // start-up loads them into the batch's own members, the kits are then
    // overridden from the verified cache; read-only afterwards (the renderer
    // writes back its index ranges on upload). Every other batch points at them.
    WorldFrameState world;
    PassErrorLog pass_log;
    SfxEngine sfx;
    uint8_t radial_sound = 1;  // 0..2
    // Combat presentation; its events spawn into the world frame's own
    // particle pools, ripple ring and dust pulse (wire_server_handler_hooks).
    CombatPresentation combat;

    // 8. Pocket crypt companion mode.
    bool pocket_mode = false;
    int32_t pocket_fps = 60;
    PocketPacing pocket_pacing;
    int32_t pocket_swap_interval = 1;
    bool pocket_zero_enet_cpu = false;
    std::string vesk_url;
    std::string pocket_auth_ticket;  // never logged
    std::vector<PlacedPocketToy> pocket_toys;
    std::vector<PocketToyJiggleState> pocket_toy_jiggles;
    std::vector<PocketCompanionEntry> pocket_companions;
    std::vector<std::string> pocket_chat_lines;
    float pocket_grate_reunion_progress = -1.0f;  // a pet's walk in through the grate, 0..1; below 0 none
    float pocket_anim_progress = -1.0f;  // -1 idle, else 0..1
    float pocket_view_yaw = 0.0f;        // the pocket view's turn, -0.65..0.65
    std::vector<PocketPetRef> pocket_pet_refs;  // the companions as the crypt scene takes them
    PocketSceneInputs pocket_scene;
    // The backend side of companion mode: snapshot and chat on the account
    // worker, applied once per frame; the status line and what the backend said.
    PocketCryptSync pocket_sync;
    // The pocket screen's own fields (relay input, shop and cart, the familiar's counts).
    pocket::PocketScreenState pocket_screen;
    // The sea registrar window's own fields (selection, zoom, isle name).
    registrar::SeaRegistrarModalState sea_registrar_ui;

    // 9. The feed.
    std::deque<FeedEntry> feed;

    // 10. Touch, gyro and haptics.
    std::array<bool, 2> touch_preview{};
    uint8_t gyro_mode = 1;
    float gyro_sensitivity = 1.15f;
    int32_t haptics = 1;

    // 11. VR, keys and diagnostics.
    bool vr_stereo_preview = false;
    bool openxr_requested = false;
    vr::OpenXrHost openxr;                    // ready after a successful start with --openxr
    vr::OpenXrSokolEyeTargets eye_targets;    // the headset's swapchain images as render targets
    vr::StereoFrameDesc stereo_frame;              // this frame's, while the host is ready
    VrFrameState vr_frame;                         // the rig origin, the view's turn and the door push
    VrAltarPairingState ritual_pairing;  // the account altar's headset code; for the run
    input::Keymap keymap;
    // Input devices and the chords' state (client/main/input_routing.h).
    input::HeldInputState held_input;
    input::HeldControlFlags held_flags;
    PendingInputRequests requests;
    bool slash_alternation = false;  // the gamepad's slash alternates 1, 2, 1, ...
    // The rebinding capture the controls pane arms: the next key, mouse
    // button, wheel step or pad button becomes the binding.
    bool rebind_capture_active = false;
    input::GameActionId rebind_action = input::GameActionId::MoveForward;
    input::BindSlot rebind_slot = input::BindSlot::Primary;
    GamepadKeymapBridge pad_bridge;
    bool pad_back_held = false;
    GamepadMapper pad_mapper;
    GamepadMapperFrame pad_frame;
    GyroProcessor gyro;
    MobileTouchController touch;
    AccountPairingPad pairing_pad;
    bool pairing_pad_open = false;  // the settings tab shows the pad
    // Whether the world map was opened on the open sea is kept with the level
    // (`session.level.map_opened_in_ocean`), which clears it on a level change.
    bool vr_map = false;
    bool steward_view = false;
    Vec3 steward_focus{};            // the point the overhead steward view looks at
    float steward_zoom = 26.0f;      // 13..54
    StewardViewInput steward;        // placement, road, marquee and selected workers of the view
    bool rts_view = false;
    RtsUiState rts;                  // the command view's rig, selection, card and placement
    std::vector<hud::SoundArc> sound_arcs;  // the radial sound arcs on screen
    hud::CentreState hud_centre;     // the two callout wheels' flags and their pointer
    std::vector<hud::BotTagRank> bot_tag_ranks;  // the frame's ranking of hostile bots for name tags
    hud::HudPanelBoxes hud_panel_boxes;            // the fixed panels' boxes, kept a frame for the name tags
    // What the action bar publishes for the input code's next frame: that it
    // was drawn, the slot rectangles (slots 1 and 3 also apart) and a
    // clicked slot's selection request.
    bool action_bar_drawn = false;
    std::array<hud::SlotRect, hud::kHotbarSlotCount> hotbar_slot_rects{};
    hud::SlotRect hotbar_slot1_rect, hotbar_slot3_rect;
    HotbarSelectRequest hotbar_select_request;
    // Seconds the draw-steel reminder still shows; an attack tried with the
    // weapons sheathed sets it.
    float sheathe_hint_s = 0.0f;
    // The item tooltip a clicked link opens.
    bool item_tooltip_open = false;
    uint16_t item_tooltip_def_id = 0, item_tooltip_seed = 0;
    // The input test hook (TW_INPUT_SCRIPT) and what it reports.
    std::vector<InputScriptStep> input_script;
    size_t input_script_next = 0, input_script_reported = 0;
    uint64_t input_script_frame = 0;
    InputScriptStage input_script_stage;
    // The await step last begun, and where the own ship stood when it began
    // (for "await:sailed:m"; not known until the warrior stands on a deck).
    size_t input_script_await_step = SIZE_MAX;
    bool input_script_ship_from_known = false;
    Vec3 input_script_ship_from{};
    uint32_t input_script_voices_from = 0;  // "voice:n": the voices of type n started when the await began
    bool input_script_voices_from_known = false;
    bool input_script_walk_from_known = false;
    Vec3 input_script_walk_from{};
    // The camera's eye against the point it looks at in the last frame drawn,
    // and whether it moved less than kScriptCameraRest_m since the one before.
    Vec3 input_script_view_offset{};
    bool input_script_view_known = false, input_script_view_still = false;
    uint64_t attack_inputs_sent = 0;   // input messages that carried an attack request
    uint32_t forward_first_seq = 0;    // the first input message that carried forward, 0 none
    bool combat_manual_open = false;
    uint8_t combat_manual_subtab = 0;
    // The item inspector: open on an item definition and variant.
    bool item_inspector_open = false;
    uint16_t item_inspector_def = 0;
    uint16_t item_inspector_variant = 0;
    bool support_modal_open = false;
    bool support_second_window_open = false;
    support::SupportUiState support;  // the support desk: draft, voice note, requests and calls
    qa_hud::QaOverlayState qa_overlay;  // the QA HUD, the physics wireframe and the playtest markers
    bool qa_inspector_open = false;
    bool qa_inspector_passthrough = false;
    render_diag::RenderDebugConfig render_debug;
    bool geometry_inspection_override = false;
    // Staged by the QA tools: bots' temper in admin messages, the held sea
    // chart in the stereo preview, the inventory tab and the vanity camera.
    bool bots_aggressive = true;
    StudioPreviewLevels studio_levels;  // the tuner's fire and regrowth preview; the frame reads it
    bool vr_hold_seachart = false;
    // The wardrobe's PvP readability switch, a local display setting (never
    // sent, not saved): other warriors are drawn without their cosmetics.
    bool pvp_hide_enemy_vanity = false;
    inv::RpgInventoryUiState inventory_ui;  // the tome's inventory tab, for the client's life
    bool inventory_bone_status = false;     // the rig pane shows the twelve bones, not the stands
    ItemIconGpuAtlas item_icon_atlas;  // the item icons and the tome's two previews, baked at start-up
    VanityCamera vanity_camera;

    // Frame head state.
    int64_t prev_frame_ns = 0;
    // Where this frame's uploads began (the world's submission, or the
    // interface in a frame without the world), for the timing breakdown.
    std::chrono::steady_clock::time_point frame_uploads_start{};
    bool prev_frame_valid = false;
    render_diag::FrameRenderProfiler profiler;
    TierProfile tier_profile;
    SafeAreaInsets safe_area;
    bool touch_ui_for_renderer = false;
    uint64_t frames_run = 0;
    bool first_world_frame_logged = false;  // the start-up time and memory are logged once
    glue::FreeHeapRelease free_heap_release;  // the heap's freed pages given back during play
    bool first_frame_begun = false;

    // 12. Worker threads and hand-off.
    platform::AutoUpdater updater;
    bool update_check_requested = false;
    std::vector<std::string> args;
    std::thread asset_sync_thread;
    std::atomic<bool> asset_sync_busy{false};
    std::atomic<bool> asset_sync_stop{false};
    double next_asset_sync_time = 2.5;
    std::string active_score_sha256;  // guarded by asset_sync_mutex
    std::mutex asset_sync_mutex;
};

extern ClientApp g_app;

}  // namespace tw
