#include "client/main/connection.h"

#include "client/audio/audio_mixer.h"
#include "client/audio/support/mixer_reset.h"
#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "client/main/frame.h"
#include "client/render/dust_light.h"
#include "shared/scene/sky_exposure.h"
#include "shared/protocol/session_messages.h"

#include <enet/enet.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tw {
namespace {

namespace fs = std::filesystem;

// Works on g_app with a real ENet host; HOME points at a scratch folder
// because every connection start saves the preferences.
class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("tw_conn_home_" + std::to_string(::getpid()));
        fs::create_directories(home_);
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        ::setenv("HOME", home_.c_str(), 1);
        ASSERT_TRUE(start_session_host(g_app));
        g_app.feed.clear();
    }
    void TearDown() override {
        shutdown_session(g_app.session);
        g_app.session.hooks = SessionShellHooks{};
        ::setenv("HOME", old_home_.c_str(), 1);
        fs::remove_all(home_);
    }
    fs::path home_;
    std::string old_home_;
};

TEST_F(Connection, StartsConnectingAndSavesThePreferences) {
    ClientSession& s = g_app.session;
    s.welcomed = true;
    s.jitter.entries.emplace_back();
    g_app.trade_open = true;
    std::snprintf(g_app.player_name, sizeof g_app.player_name, "%s", "Wren");
    start_connection_to("127.0.0.1", 19720, true);
    EXPECT_TRUE(s.connection_wanted);
    EXPECT_FALSE(s.welcomed);
    EXPECT_TRUE(s.has_peer);
    EXPECT_TRUE(s.jitter.entries.empty());
    EXPECT_FALSE(g_app.trade_open);  // the session's reset reaches the shell's part
    EXPECT_EQ(s.player_name, "Wren");  // the Hello carries the player's name
    ASSERT_FALSE(g_app.feed.empty());
    EXPECT_EQ(g_app.feed.front().text, "Connecting to 127.0.0.1:19720 ...");
    EXPECT_TRUE(fs::exists(home_ / ".tarnwick_player.cfg"));
    // A second start drops the first peer at once; the host's one peer is reused.
    start_connection_to("127.0.0.1", 19721, true);
    EXPECT_TRUE(s.has_peer);
    EXPECT_EQ(s.server_port, 19721);
    EXPECT_EQ(g_app.server_port, 19721);
}

// The "--crew" option's code is armed by the first connection that starts
// (the session joins with it once the warrior stands), and by no later one:
// a player who left that crew is not put back into it by a reconnect.
TEST_F(Connection, TheCrewOptionIsArmedByTheFirstConnectionOnly) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    s.crew = CrewInvite{};
    s.crew.attempts = kCrewJoinAttempts;  // an earlier code's tries, all spent
    std::snprintf(a.crew_code, sizeof a.crew_code, "%s", "HH5XM7");
    a.crew_code_given = true;
    start_connection_to("no-such-host.invalid", 4000, false);
    EXPECT_FALSE(s.crew.pending) << "no connection started: nothing armed";
    start_connection_to("127.0.0.1", 19720, true);
    EXPECT_TRUE(s.crew.pending);
    EXPECT_EQ(s.crew.code, "HH5XM7");
    EXPECT_EQ(s.crew.attempts, 0) << "the new code starts with all its tries";
    s.crew.pending = false;  // joined, then left
    start_connection_to("127.0.0.1", 19721, true);
    EXPECT_FALSE(s.crew.pending) << "a reconnect re-armed the code";
    s.crew = CrewInvite{};
}

TEST_F(Connection, SoloSurvivesOnlyTheTwoLoopbackNames) {
    g_app.solo = true;
    start_connection_to("localhost", 19720, true);
    EXPECT_TRUE(g_app.solo);
    EXPECT_TRUE(g_app.session.solo);
    start_connection_to("127.0.0.2", 19720, true);
    EXPECT_FALSE(g_app.solo);
    EXPECT_FALSE(g_app.session.solo);
}

TEST_F(Connection, AnUnresolvedHostLeavesOneRedLineAndNoRetry) {
    start_connection_to("no-such-host.invalid", 4000, false);
    EXPECT_FALSE(g_app.session.connection_wanted);
    EXPECT_EQ(g_app.server_host, "no-such-host.invalid");
    EXPECT_EQ(g_app.server_port, 4000);
    ASSERT_EQ(g_app.feed.size(), 1u);
    EXPECT_EQ(g_app.feed.front().text, "Could not resolve host: no-such-host.invalid");
    EXPECT_FLOAT_EQ(g_app.feed.front().colour.x, 1.0f);
}

// A pairing code goes to the server in exactly one Hello, right after it is
// entered; later frames and the connection's own first Hello carry no
// other copy, and nothing of it is printed.
TEST_F(Connection, APairedTicketIsSentInOneHelloAndNeverPrinted) {
    ENetAddress at{};
    enet_address_set_host(&at, "127.0.0.1");
    at.port = 0;
    ENetHost* server = enet_host_create(&at, 1, 2, 0, 0);
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(enet_socket_get_address(server->socket, &at), 0);
    ClientApp& a = g_app;
    a.auth_ticket[0] = '\0';
    a.session.session_ticket.clear();
    start_connection_to("127.0.0.1", at.port, false);
    std::vector<std::string> tickets;  // one entry per Hello the server took in
    const auto pump = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            poll_network(a.session, 1.0 / 60.0);
            flush_session_host(a.session);
            ENetEvent ev;
            while (enet_host_service(server, &ev, 5) > 0) {
                if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
                ClientHelloMsg h;
                if (deserialize_hello(ev.packet->data, ev.packet->dataLength, h)) tickets.push_back(h.session_ticket);
                enet_packet_destroy(ev.packet);
            }
        }
    };
    // The network thread sends the Hello on connect, before the frame hears of it.
    for (int i = 0; i < 200 && (tickets.empty() || !a.session.connected); ++i) pump(1);
    ASSERT_TRUE(a.session.connected);
    ASSERT_EQ(tickets, std::vector<std::string>{""}) << "the first Hello has no ticket";
    a.pairing_pad.clear();
    for (char c : std::string("314159")) a.pairing_pad.append_digit(c);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(submit_account_pairing(a));
    pump(30);
    const std::string out = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tickets, (std::vector<std::string>{"", "tw1p.314159"}));
    EXPECT_EQ(out.find("314"), std::string::npos) << out;
    EXPECT_EQ(out.find("159"), std::string::npos) << out;
    a.auth_ticket[0] = '\0';
    a.auth_ticket_given = false;
    a.session.session_ticket.clear();
    a.pairing_pad.clear();
    enet_host_destroy(server);
}

// A Hello sent again mid-session (the account panel closing) carries the
// name, the chosen loadout and the race the player has now: a rename at the
// altar or a loadout taken from the crypt rack since the connection started.
TEST_F(Connection, AHelloSentAgainCarriesTheNameAndLoadoutThePlayerHasNow) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    std::snprintf(a.player_name, sizeof a.player_name, "%s", "Wren");
    a.loadout_id = 1;
    a.race = 0;
    start_connection_to("127.0.0.1", 19720, false);
    std::vector<std::vector<uint8_t>> sent;
    s.external_send = [&](const std::vector<uint8_t>& b, bool) {
        sent.push_back(b);
        return true;
    };
    s.connected = true;
    s.welcomed = true;
    std::snprintf(a.player_name, sizeof a.player_name, "%s", "Osric");
    a.loadout_id = 3;
    a.race = 1;
    a.account_auth_open = true;
    a.qa_act_drive = true;  // no window: the pointer calls stay off
    set_account_auth_open(a, false);
    ASSERT_EQ(sent.size(), 1u);
    ClientHelloMsg h;
    ASSERT_TRUE(deserialize_hello(sent[0].data(), sent[0].size(), h));
    EXPECT_EQ(h.name, "Osric");
    EXPECT_EQ(static_cast<int>(h.loadout), 3);
    EXPECT_EQ(h.race, 1);
    s.external_send = nullptr;
    s.connected = s.welcomed = false;
    a.qa_act_drive = false;
    a.loadout_id = 1;
    a.race = 0;
}

TEST(ConnectionNoHost, DoesNothingWithoutANetworkHost) {
    ASSERT_FALSE(g_app.session.net.running());
    g_app.session.connection_wanted = false;
    g_app.server_host = "127.0.0.1";
    start_connection_to("example.org", 1, false);
    EXPECT_FALSE(g_app.session.connection_wanted);
    EXPECT_EQ(g_app.server_host, "127.0.0.1");
}

TEST(RegionReset, TwiceIsOnce) {
    ClientApp a;
    a.session.hooks.on_region_reset = [&a] { reset_shell_region_state(a); };
    a.session.jitter.entries.emplace_back();
    a.session.current.held = true;
    a.session.pred.valid = true;
    a.session.history[5].seq = 3;
    a.trade_open = true;
    a.bow_sight_blend = 0.5f;
    reset_region_client_state(a.session);
    reset_region_client_state(a.session);
    EXPECT_TRUE(a.session.jitter.entries.empty());
    EXPECT_FALSE(a.session.current.held);
    EXPECT_FALSE(a.session.pred.valid);
    EXPECT_EQ(a.session.history[5].seq, 0u);
    EXPECT_FALSE(a.trade_open);
    EXPECT_EQ(a.bow_sight_blend, 0.0f);
}

// A loot card or a trade window the region left open closes with it: the
// next region never sends the sync that would close it, and while shown it
// would keep owning the input. The pointer it had freed is captured again.
TEST(RegionReset, AWelcomeToANewRegionClosesTheLootCardAndTheTradeWindow) {
    auto app = std::make_unique<ClientApp>();
    ClientApp& a = *app;
    ClientSession& s = a.session;
    s.hooks.on_region_reset = [&a] { reset_shell_region_state(a); };
    s.welcomed = s.connected = true;
    s.region_id = 1;
    s.entity_id = 5;
    a.tome_open = false;
    a.mouse_locked = false;  // the windows freed it
    ServerPanelState& p = s.panels;
    p.loot_roll_received = true;
    p.loot_roll.window_open = true;
    p.loot_roll.container_id = 77;
    p.loot_roll.rolls.emplace_back();
    p.trade_received = true;
    p.trade.trade_open = true;
    p.trade.session_id = 9;
    p.trade.my_gold = 40;
    ASSERT_TRUE(corpse_container_open(a));
    ASSERT_TRUE(trade_window_open(a));
    WelcomeMsg w;
    w.region_id = 2;
    w.skeleton_id = 5;
    w.player_id = 1;
    const std::vector<uint8_t> b = serialize_welcome(w);
    handle_server_packet(s, b.data(), b.size());
    ASSERT_TRUE(s.welcomed);
    EXPECT_EQ(s.region_id, 2u);
    EXPECT_FALSE(corpse_container_open(a));
    EXPECT_TRUE(p.loot_roll.rolls.empty());
    EXPECT_FALSE(trade_window_open(a));
    EXPECT_EQ(p.trade.session_id, 0u);
    EXPECT_EQ(p.trade.my_gold, 0u);
    EXPECT_FALSE(any_gameplay_modal_open(a));
    EXPECT_TRUE(a.mouse_locked) << "the pointer the windows freed is captured again";
}

// A new region forgets the warriors' presentation (kept by entity id, which
// the next region hands out afresh) and the radial sound arcs on screen.
TEST(RegionReset, ForgetsTheWarriorsPosesAndTheSoundArcs) {
    auto app = std::make_unique<ClientApp>();
    ClientApp& a = *app;
    a.session.hooks.on_region_reset = [&a] { reset_shell_region_state(a); };
    a.world.combatants.pose_cache[7].trail_count = 3;
    a.world.combatants.previous_health = 0.6f;
    a.sound_arcs.push_back(hud::SoundArc{Vec3{3.0f, 0.0f, 1.0f}, 0.8f, 0.1f, 0.65f});
    reset_region_client_state(a.session);
    EXPECT_TRUE(a.world.combatants.pose_cache.empty());
    EXPECT_EQ(a.world.combatants.previous_health, 0.0f);
    EXPECT_TRUE(a.sound_arcs.empty());
}

// The combat events' effects go where the world frame steps and draws its
// own: a blade clash's sparks and ground ring and a fall into water's
// sparks, spray and ripple into the frame's pools and ripple ring, a
// gong's rumble into its ceiling-dust pulse, a struck quintain's spin into
// the frame's quintains; the dust is lit by the frame's lights, and the
// recorder's pulses play through the platform's haptic call. A new region
// empties the pools and stills the dust.
TEST(CombatEffects, EventsSpawnIntoTheWorldFramesOwnPoolsRingAndDust) {
    auto app = std::make_unique<ClientApp>();
    ClientApp& a = *app;
    wire_server_handler_hooks(a);
    a.session.hooks.on_region_reset = [&a] { reset_shell_region_state(a); };
    EXPECT_EQ(a.session.haptics.platform_pulse, &play_platform_haptic);
    const Vec3 torch_at{0.5f, 3.2f, 0.0f};
    a.world.fx.lights.add_light(point_light(torch_at, 6.0f, {1.0f, 0.5f, 0.2f}, 3.0f, 0.3f, 0.0f, 0.0f, 0.0f));
    const auto event = [&a](CombatEventKind kind, Vec3 pos, float value = 0.0f) {
        CombatEventMsg e;
        e.kind = kind;
        e.actor_id = 7;
        e.pos = pos;
        e.value = value;
        a.session.hooks.on_combat_event(e);
    };
    ParticlePools& pools = a.world.fx.particles;
    event(CombatEventKind::BladeClash, {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(pools.sparks.size(), 34u);
    EXPECT_EQ(pools.soft.size(), 12u) << "the ground ring under the clash";
    event(CombatEventKind::WaterSplash, {-90.0f, -0.35f, -12.0f});
    EXPECT_EQ(pools.sparks.size(), 34u + 18u);
    EXPECT_EQ(pools.soft.size(), 12u + 8u) << "the spray";
    ASSERT_EQ(a.world.fx.ripples.next_slot(), 1);
    EXPECT_FLOAT_EQ(a.world.fx.ripples.ripples()[0].duration, 2.6f);
    event(CombatEventKind::StrutShattered, {0.0f, 3.0f, 0.0f});
    const SoftParticle& dust = pools.soft.back();
    const float sky = eval_subterranean_sky_openness(ArenaId::GraveyardHub, nullptr, a.session.level.desc,
                                                     Vec3{0.0f, 3.0f, 0.0f});
    const Vec3 lit = sample_local_dust_illumination({0.0f, 3.0f, 0.0f}, a.world.fx.lights, sky, kDustBaseColour);
    EXPECT_GT(lit.x, 0.46f * (0.88f * sky + 0.12f) + 0.05f) << "the torch brightens the light";
    EXPECT_NEAR(dust.colour.x, 0.72f * lit.x, 1e-5f) << "bone dust lit by the frame's torch";
    EXPECT_NEAR(dust.colour.z, 0.59f * lit.z, 1e-5f);
    event(CombatEventKind::GongRung, {4.0f, 2.0f, 6.0f});
    EXPECT_FLOAT_EQ(a.world.fx.dust_pulse.time_s, kDustPulse_s);
    EXPECT_EQ(a.world.fx.dust_pulse.position.x, 4.0f);
    event(CombatEventKind::ShieldBlocked, {48.5f, 8.4f, 57.7f}, 6.0f);
    EXPECT_FLOAT_EQ(a.combat.quintains.rate[0], 10.5f);
    EXPECT_EQ(world_frame_inputs(a, 0.016).quintains, &a.combat.quintains);
    reset_region_client_state(a.session);
    EXPECT_TRUE(pools.sparks.empty());
    EXPECT_TRUE(pools.soft.empty());
    EXPECT_EQ(a.world.fx.dust_pulse.time_s, 0.0f);
}

// A parry of the own warrior asks the headset's controllers for a pulse only
// while a VR mode is chosen and the headset's session runs: with the mode
// on and no session, none is queued.
TEST(CombatEffects, NoControllerPulseWhileTheHeadsetSessionIsNotRunning) {
    auto app = std::make_unique<ClientApp>();
    ClientApp& a = *app;
    wire_server_handler_hooks(a);
    a.session.entity_id = 42;
    ASSERT_FALSE(a.openxr.session_running());
    CombatEventMsg e;
    e.kind = CombatEventKind::Parried;
    e.actor_id = 7;
    e.target_id = 42;
    for (const bool preview : {false, true}) {
        a.vr_stereo_preview = preview;
        a.openxr_requested = !preview;
        a.session.hooks.on_combat_event(e);
        EXPECT_TRUE(a.combat.vr_pulses.empty()) << (preview ? "stereo preview" : "headset requested");
    }
}

// A received voice frame, once decoded, plays through the engine from the
// speaker's mouth: here a speaker to the listener's side.
TEST(RemoteVoiceHook, DecodedVoicePlaysFromTheSpeakersMouth) {
    ClientApp& a = g_app;
    audio::AudioState& st = audio::audio_state();
    audio::reset_mixer_for_test(st);
    init_offline_for_test(a.sfx);
    wire_server_handler_hooks(a);
    a.playout.local_render_pos = Vec3{0.0f, 0.0f, 0.0f};
    a.aim_yaw = 0.0f;
    const std::vector<float> samples(160, 0.25f);
    a.session.hooks.push_remote_voice(42, samples, Vec3{4.0f, 1.5f, 0.0f});
    const audio::RemoteVoiceSlot& slot = st.remote_voices[0];
    EXPECT_TRUE(slot.active);
    EXPECT_EQ(slot.speaker_id, 42u);
    EXPECT_EQ(slot.count, 160u);
    EXPECT_GT(slot.spatial.gain, 0.0f);
    EXPECT_NE(slot.spatial.gain_left, slot.spatial.gain_right) << "placed to one side, not played flat";
    a.sfx.shutdown();
    a.session.hooks = SessionShellHooks{};
    audio::reset_mixer_for_test(st);
}

// A voice and an event sound from the colosseum's pit, heard by ears above
// its closed cover (the camera's, with no warrior predicted), are muffled as
// a footstep there is; beside the pit they are not.
TEST(RemoteVoiceHook, VoicesAndEventSoundsBehindTheLevelAreOccluded) {
    ClientApp& a = g_app;
    audio::AudioState& st = audio::audio_state();
    audio::reset_mixer_for_test(st);
    init_offline_for_test(a.sfx);
    wire_server_handler_hooks(a);
    a.session.pred.valid = false;
    a.world.matrices.eye = Vec3{68.0f, 5.0f, 17.2f};
    const Vec3 in_pit{68.0f, 0.5f, 17.2f}, beside{66.0f, 4.0f, 17.2f};
    const std::vector<float> samples(160, 0.25f);
    struct Case {
        Vec3 at;
        bool occluded;
    } cases[] = {{in_pit, true}, {beside, false}};
    for (const Case& c : cases) {
        audio::reset_mixer_for_test(st);
        init_offline_for_test(a.sfx);
        a.session.hooks.push_remote_voice(42, samples, c.at);
        EXPECT_EQ(st.remote_voices[0].spatial.occluded, c.occluded) << "voice at y " << c.at.y;
        a.combat.sounds.clear();
        CombatEventMsg e;
        e.kind = CombatEventKind::Hit;
        e.actor_id = 900;
        e.pos = c.at - Vec3{0.0f, 0.35f, 0.0f};  // raised 0.35 m for the test
        a.session.hooks.on_combat_event(e);
        ASSERT_FALSE(a.combat.sounds.empty());
        EXPECT_EQ(a.combat.sounds.front().params.occluded, c.occluded) << "event at y " << c.at.y;
    }
    a.combat.sounds.clear();
    a.world.matrices.eye = Vec3{};
    a.sfx.shutdown();
    a.session.hooks = SessionShellHooks{};
    audio::reset_mixer_for_test(st);
}

// A server of another protocol version: the tome opens on its notice and
// the pointer is freed, the system pointer only while no agent steers.
// A first Welcome into an arena that is neither an instance nor a biome
// island makes it the client's preferred arena: the one the HUD reads
// before a Welcome and the next connection starts from.
TEST(PreferredArenaHook, AFirstWelcomeMakesTheRegionsArenaTheClientsPreferredOne) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    wire_server_handler_hooks(a);
    const int32_t saved_preferred = a.preferred_arena;
    const bool saved_tome = a.tome_open;
    a.qa_act_drive = true;  // no window: the pointer calls stay off
    a.preferred_arena = 0;
    s.preferred_arena = 0;
    s.auto_server = false;
    s.welcomed = false;
    WelcomeMsg w;
    w.region_id = 1;
    w.skeleton_id = 42;
    w.player_id = 1;
    w.tuning.arena = ArenaId::RaidSanctum;
    const std::vector<uint8_t> b = serialize_welcome(w);
    handle_server_packet(s, b.data(), b.size());
    ASSERT_TRUE(s.welcomed);
    EXPECT_EQ(s.preferred_arena, static_cast<uint8_t>(ArenaId::RaidSanctum));
    EXPECT_EQ(a.preferred_arena, static_cast<int32_t>(ArenaId::RaidSanctum));
    s.welcomed = false;
    s.preferred_arena = 2;
    s.tuning = ReraTuning{};
    a.preferred_arena = saved_preferred;
    a.tome_open = saved_tome;
    a.qa_act_drive = false;
    a.mouse_locked = false;
    s.hooks = SessionShellHooks{};
}

TEST(ProtocolMismatchHook, OpensTheTomeAndFreesThePointer) {
    ClientApp& a = g_app;
    wire_server_handler_hooks(a);
    WelcomeMsg w;
    w.region_id = 1;
    std::vector<uint8_t> b = serialize_welcome(w);
    b[4] = 32;  // the version's low byte
    for (const bool agent : {false, true}) {
        a.tome_open = false;
        a.mouse_locked = true;
        a.qa_act_drive = agent;
        handle_server_packet(a.session, b.data(), b.size());
        EXPECT_TRUE(a.session.protocol_mismatch);
        EXPECT_TRUE(a.tome_open) << agent;
        EXPECT_FALSE(a.mouse_locked) << agent;
        EXPECT_FALSE(a.session.welcomed);
    }
    a.qa_act_drive = false;
    a.session.protocol_mismatch = false;
    a.session.hooks = SessionShellHooks{};
}

}  // namespace
}  // namespace tw
