// Connection start and region reset (see connection.h).
#include "client/main/connection.h"

#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "client/main/prefs.h"
#include "client/platform/app.h"
#include "client/world/listener_frame.h"
#include "client/platform/platform_glue.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace tw {

namespace {

constexpr uint32_t kPadPulseMs = 90;  // one haptic pulse on a gamepad's motors

}  // namespace

bool start_session_host(ClientApp& a) {
    ClientSession& s = a.session;
    s.hooks.push_feed = [&a](const std::string& text, const FeedColour& c) {
        push_feed(a, text, ImVec4{c.r, c.g, c.b, c.a});
        std::printf("[feed] %s\n", text.c_str());
        std::fflush(stdout);
    };
    s.hooks.save_player_prefs = [&a] { save_player_prefs(a); };
    s.hooks.player_identity = [&a](std::string& name, int& loadout, int& race) {
        name.assign(a.player_name, strnlen(a.player_name, sizeof a.player_name));
        loadout = a.loadout_id;
        race = a.race;
    };
    s.hooks.on_region_reset = [&a] { reset_shell_region_state(a); };
    wire_server_handler_hooks(a);
    // The blade-clash pulse: the desktop has no haptics of its own, so the
    // pulse goes to an open gamepad's rumble motors (nothing without one);
    // the recorder follows the player's setting.
    s.haptics.enabled = a.haptics != 0;
    s.hooks.trigger_haptic = [&a](int, int, float low, float high) {
        if (a.haptics != 0) app::rumble_gamepad(low, high, kPadPulseMs);
    };
    return init_session_host(s);
}

void start_connection_to(const std::string& host_in, uint16_t port, bool auto_server) {
    ClientApp& a = g_app;
    ClientSession& s = a.session;
    if (!s.net.running()) return;
    const std::string host = host_in;  // the caller may pass a.server_host itself
    a.server_host = host;
    a.server_port = port;
    a.auto_server = auto_server;
    a.qa_act_drive = false;
    // The player's choices the session sends or acts on.
    s.player_name = a.player_name;
    // The hello presents the session ticket given at start (or by the account panel).
    s.session_ticket.assign(a.auth_ticket, strnlen(a.auth_ticket, sizeof a.auth_ticket));
    s.loadout = a.loadout_id;
    s.race = a.race;
    s.preferred_arena = static_cast<uint8_t>(a.preferred_arena);
    s.pocket_mode = a.pocket_mode;
    s.launch_path = a.exe_path;
    s.solo = a.solo;
    start_connection_to(s, host, port, auto_server);
    a.solo = s.solo;  // a host other than loopback ends solo play
    // The "--crew" code is armed once, for the first connection: the
    // session tries it after the first welcome, once the warrior stands
    // (a host that did not resolve leaves it for the next start).
    if (a.crew_code_given && s.connection_wanted) {
        a.crew_code_given = false;
        s.crew.code.assign(a.crew_code, strnlen(a.crew_code, sizeof a.crew_code));
        s.crew.pending = !s.crew.code.empty();
        s.crew.attempts = 0;
    }
}

namespace {

// The ears of the sounds the server's messages raise: the world frame's
// listener, found afresh (the frame's own comes after the network poll).
ListenerFrame message_listener(const ClientApp& a) {
    const ClientSession& s = a.session;
    ListenerInputs li;
    li.pocket_mode = a.pocket_mode;
    li.arena = session_current_arena(s);
    li.predicted = s.pred.valid ? &s.pred.state : nullptr;
    li.latest_ships = s.current.held ? &s.current.snapshot.ships : nullptr;
    li.camera = a.world.matrices.eye;
    li.view_yaw = s.pred.aim_yaw;
    return listener_audio_frame(li);
}

// A remote voice from the speaker's mouth, muffled behind level geometry or
// a ship's hull as a footstep is.
SpatialAudioParams voice_spatial(const ClientApp& a, const Vec3& mouth) {
    const ClientSession& s = a.session;
    const ListenerFrame l = message_listener(a);
    static const std::vector<ShipState> kNoShips;
    const bool occluded =
        is_sound_occluded_with_ships(session_current_arena(s), s.level.layout_present ? &s.level.layout : nullptr,
                                     s.current.held ? s.current.snapshot.ships : kNoShips, l.position, mouth);
    return compute_spatial_audio_params(l.position, l.yaw, mouth, false, occluded, kVoiceProximityRange_m, l.enclosed);
}

}  // namespace

void play_platform_haptic(uint8_t profile, uint32_t duration, float intensity, float sharpness) {
    tw_platform_trigger_haptic(profile, static_cast<int32_t>(std::min<uint32_t>(duration, INT32_MAX)), intensity,
                               sharpness);
}

void pulse_pairing_key_tap(ClientApp& a) { a.session.haptics.trigger(kHapticKeypad, a.client_clock, true); }

void wire_server_handler_hooks(ClientApp& a) {
    ClientSession& s = a.session;
    s.haptics.platform_pulse = play_platform_haptic;
    s.hooks.set_mouse_lock = [](bool on) { set_mouse_lock(on); };
    s.hooks.release_all_input = [&a] { release_all_input(a); };
    s.hooks.unlock_pointer = [] { set_mouse_lock(false); };
    s.hooks.relock = [&a] { relock_after_modal(a); };
    s.hooks.any_gameplay_modal_open = [&a] { return any_gameplay_modal_open(a); };
    s.hooks.mobile_touch_mode = [&a] { return a.touch_preview[0]; };
    s.hooks.close_command_tome = [&a] { a.tome_open = false; };
    s.hooks.set_preferred_arena = [&a](uint8_t arena) { a.preferred_arena = arena; };
    s.hooks.on_protocol_mismatch = [&a](uint16_t) { show_protocol_mismatch(a); };
    // Only the updater's own configured manifest is ever asked.
    s.hooks.request_update_check = [&a] {
        if (a.updater.configured()) a.updater.check_for_updates_async(true);
    };
    s.hooks.voice_gain_at = [&a](const Vec3& mouth) {
        if (!(a.session.voice.volume > 0.0f)) return 0.0f;
        return voice_spatial(a, mouth).gain;
    };
    // Decoded remote voice plays from the speaker's mouth.
    s.hooks.push_remote_voice = [&a](uint64_t speaker, const std::vector<float>& samples, const Vec3& mouth) {
        a.sfx.push_remote_voice_3d(speaker, samples.data(), samples.size(), voice_spatial(a, mouth));
    };
    s.hooks.on_chat_relay = [&a](const ChatRelayMsg& m) { push_chat_relay(a.chat_log, m, a.client_clock); };
    // The events' sparks, dust, spray and ripples go where the world frame
    // steps, packs and draws its own; the rumble's dust is its dust pulse.
    a.combat.pools = &a.world.fx.particles;
    a.combat.ripples = &a.world.fx.ripples;
    a.combat.rumble_dust = &a.world.fx.dust_pulse;
    s.hooks.on_combat_event = [&a](const CombatEventMsg& e) {
        CombatFrameContext ctx;
        const ListenerFrame l = message_listener(a);
        ctx.listener = l.position;
        ctx.listener_yaw = l.yaw;
        ctx.listener_enclosed = l.enclosed;
        ctx.occluded = is_sound_occluded_with_ships;
        // VR is in use while a VR mode is chosen and the headset's session runs.
        ctx.vr_active = (a.vr_stereo_preview || a.openxr_requested) && a.openxr.session_running();
        // The dust is lit by the lights the last frame gathered.
        ctx.lights = &a.world.fx.lights;
        handle_combat_event(a.combat, a.session, ctx, e);
    };
}

void show_protocol_mismatch(ClientApp& a) {
    a.tome_open = true;
    a.mouse_locked = false;
    if (!a.qa_act_drive) app::lock_mouse(false);
}

void reset_shell_region_state(ClientApp& a) {
    reset_combat_presentation(a.combat);
    a.world.fx.particles.reset();
    a.sound_arcs.clear();
    // The warriors' presentation is keyed by entity id, and ids start over
    // with a new server or region: none of it belongs to the next warrior.
    a.world.combatants.pose_cache.clear();
    a.world.combatants.previous_health = 0.0f;
    a.bow_sight_blend = 0.0f;
    // The loot card and the trade window belong to the region that sent
    // them: the next one never closes them, so they close here, and the
    // pointer they had freed is captured again where no other window holds it.
    ServerPanelState& p = a.session.panels;
    const bool window_shown = corpse_container_open(a) || trade_window_open(a) || trade_invite_pending(p);
    p.loot_roll.container_id = 0;
    p.loot_roll.rolls.clear();
    p.trade = TradeSyncMsg{};
    p.trade_gold_entry = 0;
    p.trade_seen_revision = 0;
    p.trade_review_cooldown_s = 0.0f;
    p.trade_offer_picker = false;
    a.trade_ui = trade::TradeUiState{};
    a.loot_roll.container_id = 0;
    a.loot_roll.rolls.clear();
    a.trade_open = false;
    a.trade = TradeSyncMsg{};
    if (window_shown) relock_after_modal(a);
}

}  // namespace tw
