#pragma once
// The client's session with one game server over ENet UDP: the connection
// and its retry (starting a local server for solo play), the intake of every
// server message with the snapshot gate, the senders, and the region state
// that a new region or connection forgets. Everything lives in one
// ClientSession that the application object owns and drives from its frame,
// on the main thread; only the ENet host lives on a thread of its own
// (net_thread.h), so that a long frame never loses the connection:
//
//   init_session_host(s)                        once at start-up (1 peer, 2 channels)
//   start_connection_to(s, host, port, auto)    the first connection, a server pick
//   s.clock = now; poll_network(s, dt)          frame step 3: network poll and snapshot intake
//   run_input_ticks(s, held, dt)                frame step 5: prediction and input (input_ticks.h)
//   playout_snapshots(s, dt)                    frame step 7: interpolation (playout.h)
//   reset_region_client_state(s)                on a new region (called by the session itself)
//   shutdown_session(s)                         at clean-up
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/session/shell_hooks.h"
#include "client/session/agent_input.h"
#include "client/session/jitter_buffer.h"
#include "client/session/level_sync.h"
#include "client/session/local_effects.h"
#include "client/session/net_telemetry.h"
#include "client/session/net_thread.h"
#include "client/session/playout.h"
#include "client/session/prediction_corrections.h"
#include "shared/character/locomotion_prediction.h"
#include "shared/martial/combat_prediction.h"
#include "shared/protocol/records.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/scene/ground_queries.h"

namespace tw {

inline constexpr uint16_t kDefaultGamePort = 19720;
inline constexpr double kLocalServerRetryS = 0.3;   // loopback attempt that starts the local server
inline constexpr double kReconnectS = 3.5;
inline constexpr size_t kInputHistorySize = 128;
inline constexpr size_t kSessionTicketKeep = 1023;
inline constexpr int kCrewJoinAttempts = 4;
inline constexpr double kCrewRetryS = 1.5;

// One sent input, with what its prediction started from.
struct InputHistoryEntry {
    uint32_t seq = 0;
    ClientInputMsg input;
    PredictedDriverState drivers;  // before the tick's combat step
    uint8_t queued_attack = 0;     // the pending attack press before the step
    float raw_yaw = 0.0f;          // world-frame aim yaw of the tick
    float fall_peak_y = 0.0f;      // the prediction's fall peak before the tick
};

struct PredictionState {
    CombatantState state;          // the predicted own warrior (deck frame when aboard)
    uint8_t queued_attack = 0;     // the predicted attack press still pending
    bool valid = false;
    PredictedDriverState drivers;  // the client's current weapon-driver states
    ClientLocomotionState memory;  // what the locomotion prediction keeps between ticks
    float aim_yaw = 0.0f;          // raw aim, radians, world frame
    float aim_pitch = 0.0f;
    bool aim_initialised = false;
    SkeletalMountNet mount;        // the mount ridden at the last snapshot
    bool mounted = false;
    // The ridden mount as the input tick before the last one left it: the
    // frame draws the own steed between the two by the next tick's share
    // already elapsed.
    SkeletalMountNet mount_before;
    bool mounted_before = false;
    SkeletalMountNet anchor;       // the mount as first seen
    bool anchor_valid = false;
    // The phase at the end of the last input tick: a snapshot may carry the
    // warrior into its release between two ticks (the server runs the swing
    // on while a slow frame sends its inputs late), and the whoosh still
    // sounds on the next tick.
    CombatPhase ticked_phase = CombatPhase::Ready;
};

// The "--crew" option: a crew code joined once the player stands up.
struct CrewInvite {
    bool pending = false;
    std::string code;
    int attempts = 0;
    double next_attempt_s = 0.0;   // region time of the next attempt
    std::string active_code;
    std::string entry;
};

// The spoils banner's colour and icon; a banner holds them until the first
// notice sets its own.
inline constexpr FeedColour kSpoilsBannerColour{0.96f, 0.8f, 0.42f, 1.0f};
inline constexpr uint8_t kIconSpoils = 69;

// The banner the HUD draws over a loot notice.
struct LootBanner {
    std::string title;
    std::string subtitle;
    FeedColour colour = kSpoilsBannerColour;
    float seconds = 0.0f;      // display time left
    uint8_t icon = kIconSpoils;
    bool chamber_cleared = false;
};

// The sea registrar modal as the server last described it; the modal's own
// input fields sit beside it and the server's word never touches them.
struct SeaRegistrarUiState {
    bool status_is_error = false;  // the last state reported a failure
    bool holds_isle = false;       // the player already holds an isle deed
    int16_t held_q = 0, held_r = 0;  // that isle's parcel
    uint32_t wallet_gold = 0;
    std::string status_text;
    std::vector<SeaRegistrarOccupiedParcelNet> occupied;  // deeded parcels
    std::vector<SeaRegistrarArchivedDeedNet> archived_deeds;
    void apply_server_state(const SeaRegistrarStateMsg& m);
};

// What the server's panel messages leave for the HUD and the panels.
struct ServerPanelState {
    QuestSyncMsg quests;
    bool quest_sync_received = false;   // a quest sync has arrived this connection
    // The NPC quest card: a sync naming an NPC with quests opens it on the
    // first turn-in (else the first offer) with the first reward chosen; the
    // application keeps a copy of the flag (`quest_dialog_open`) for input.
    bool quest_card_open = false;
    int quest_card_reward_choice = 0;   // the row holds it to the card's rewards, 0-2
    uint32_t quest_card_selected_id = 0;
    uint32_t quest_log_selected = 0;
    LootRollSyncMsg loot_roll;
    bool loot_roll_received = false;
    TradeSyncMsg trade;
    bool trade_received = false;
    uint32_t trade_gold_entry = 0;
    uint32_t trade_seen_revision = 0;
    float trade_review_cooldown_s = 0.0f;
    bool trade_offer_picker = false;
    TradeActionMsg trade_last_sent;  // the last trade action the window sent (what a test reads back)
    SeaRegistrarUiState registrar;
    LootBanner banner;
    uint8_t chamber = 0;        // 0, or 1-4 inside the elemental crypt
    std::string receipt_id;
    std::string receipt_text;
};

// The last trade sync holds an invite waiting for this player's answer (the
// banner's question) and no trade is open yet.
inline bool trade_invite_pending(const ServerPanelState& p) {
    return p.trade_received && p.trade.incoming_invite && !p.trade.trade_open;
}

// Remote voice: who is muted, how loud, and who spoke last. The volume and
// the crew-only flag are the player's own settings ("voice_vol=",
// "voice_crew_only="): the one copy, read by the voice handler and the mixer.
struct VoiceState {
    std::vector<uint64_t> muted;                       // player ids
    float volume = 0.85f;                              // 0..1
    bool crew_only = false;                            // hear and speak to the crew alone
    std::vector<std::pair<uint64_t, float>> speaking;  // player id, seconds left
};

struct ClientSession {
    // Player and options.
    std::string player_name = "Argonaut";
    int loadout = 1;
    int race = 0;
    std::string session_ticket;    // never logged
    uint8_t preferred_arena = 2;
    bool pocket_mode = false;
    StudioIslandPreviewState studio;   // the island studio's preview island, while it is open
    bool studio_place_request = false; // put the warrior on the preview island at the next snapshot
    std::string launch_path;       // argv[0] as given
    std::string server_override;   // explicit local server program, empty for the one beside us

    // Connection. The ENet host and its peer belong to the network thread;
    // has_peer says that an attempt is under way (until it ends).
    SessionNetThread net;
    bool has_peer = false;
    uint32_t attempt = 0;               // the current connection attempt's number
    uint32_t hello_serial = 0;          // bumped with every Hello built
    SessionLink link;                   // the peer's figures at the last poll
    std::vector<SessionInbound> inbound;  // the poll's events, reused
    std::string last_failure;           // why the last attempt or connection ended; empty once connected
    bool attempt_reported = false;      // the current attempt's failure was told
    // Another transport in place of the ENet peer (the headless driver's
    // WebSocket link): when set, the senders hand their bytes to it and the
    // input ticks run without a peer. Its owner feeds what it receives to
    // handle_server_packet and keeps `connected`.
    std::function<bool(const std::vector<uint8_t>& bytes, bool reliable)> external_send;
    std::string server_host = "127.0.0.1";
    uint16_t server_port = kDefaultGamePort;
    bool auto_server = false;
    bool local_server_started = false;  // by this connection attempt
    bool local_port_probed = false;     // this attempt looked whether anything holds the port
    pid_t local_server_pid = -1;        // the child we started, while it runs
    bool local_server_failed = false;   // a start failed or it refused to run: no further automatic starts
    std::string launch_report;          // the last start's feed line, until it is shown
    bool launch_report_failed = false;  // that start failed
    bool connection_wanted = false;
    double retry_timer = 0.0;
    bool connected = false;
    bool welcomed = false;
    bool solo = false;
    bool protocol_mismatch = false;
    uint16_t server_version = 0;

    // Identity of the welcomed session.
    uint64_t region_id = 1;
    uint32_t arrival_count = 1;
    uint64_t player_id = 0;
    uint64_t entity_id = 0;
    std::string server_build;
    bool sandbox = false;
    uint8_t session_caps = 0;
    ReraTuning tuning{};
    AnatomyProfile anatomy{};

    // Region state.
    CurrentSnapshot current;
    JitterBuffer jitter;
    SavedBuildNames saved_build_names;  // kept for the whole run, not per region
    std::vector<DestructibleBuildingNet> buildings;
    bool layout_gates_open = false;
    LevelState level;
    FloraState flora;
    PredictionState pred;
    PredictionCorrections corrections;  // what the reconciliation corrected, and why
    std::array<InputHistoryEntry, kInputHistorySize> history{};
    uint32_t next_input_seq = 1;
    double input_accumulator_s = 0.0;
    // Frame time the input ticks could not keep up with: frames longer than
    // two ticks (their inputs leave late), and whole ticks the cap discarded
    // (never sent). Either can leave the server a tick without a new input.
    uint64_t slow_input_frames = 0;
    uint64_t input_ticks_lost = 0;
    CrewInvite crew;
    ServerPanelState panels;
    VoiceState voice;
    bool bots_aggressive = true;
    PlayoutState playout;
    // What the input ticks leave besides the messages (local_effects.h).
    std::vector<ClientPredictedProjectile> predicted_projectiles;
    std::vector<uint64_t> known_own_projectiles;
    SoundCueQueue sound_cues;        // drained by the audio code each frame
    HapticTelemetryRecorder haptics;
    LocalCueTimers cue_timers;
    qa::AgentReproRingBuffer repro_ring;
    AgentControls agent;             // the agent tools' autopilot and synthetic controls
    float agent_wind_override = kNoWindOverride;  // written by the agent tools, 0..1

    // Telemetry.
    telemetry::ClientNetTelemetryTracker telemetry;
    telemetry::DualNetCorrelator correlator;
    float frame_ms = 0.0f;          // the client's frame time, for the classification

    SessionShellHooks hooks;
    double clock = 0.0;             // application clock, seconds; the caller sets it each frame
};

// Creates the ENet host (1 peer, 2 channels) and starts its network thread.
// False when ENet or the thread is unusable.
bool init_session_host(ClientSession& s);
void shutdown_session(ClientSession& s);

// A solo session's local server started at the beginning of start-up, so
// that its own start runs while the client builds its libraries and bakes:
// the first connection then finds it listening (or its attempt goes on until
// it answers) and starts no second one. Only when nothing holds the port on
// the loopback address; launch_path must be set. The feed line of the
// outcome waits for the first connection. True when a server was started.
bool start_local_server_ahead(ClientSession& s, uint16_t port);

// Drops any old peer at once and starts a connection attempt (see the header
// comment); does nothing without an ENet host.
void start_connection_to(ClientSession& s, const std::string& host, uint16_t port, bool auto_server);
// Forgets everything held about the current region.
void reset_region_client_state(ClientSession& s);

// Takes what the network thread received, handles every message, reports
// connects and every end of an attempt or a connection with its reason
// (refused, no answer, timed out, closed by the server), and retries a
// connection that did not come up.
void poll_network(ClientSession& s, double dt);
// One received packet, as the poll hands it on (header check, mismatch,
// dispatch, snapshot gate). Exposed for tests that feed bytes directly.
void handle_server_packet(ClientSession& s, const uint8_t* data, size_t size);

void send_hello(ClientSession& s);
void send_crew_action(ClientSession& s, CrewActionKind kind, const char* code);
// Sending convention: reliable actions on channel 1, per-tick input on 0;
// dropped silently when the bytes are empty or no connected peer exists.
bool send_message(ClientSession& s, const std::vector<uint8_t>& bytes, bool reliable);
// Wakes the network thread so that what was queued goes out at once (the
// input sender's flush).
void flush_session_host(ClientSession& s);

// Frame step 7: picks the playout pair and fills the frame's ships, world
// time, local render position and wind; writes the jitter-buffer figures of
// the telemetry and keeps the flora keyed to the arena.
void playout_snapshots(ClientSession& s, double frame_dt, PlayoutFrame& out);

bool is_loopback_host(const std::string& host);  // exactly "127.0.0.1" or "localhost"
// The layout's gates stand open: bit 0 of the snapshot's region flags or the
// generated-level bit of its goal flags (the server sets both from one flag).
bool snapshot_gates_open(const WorldSnapshotMsg& snap);
ArenaId session_current_arena(const ClientSession& s);
telemetry::ClientTransportKind session_transport(const ClientSession& s);
// Round-trip time, its variance (ms) and loss (percent) of the peer; zeros without one.
void peer_figures(const ClientSession& s, float& rtt_ms, float& rtt_var_ms, float& loss_pct);

}  // namespace tw
