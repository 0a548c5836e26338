/*
 * Applies decoded server records to the ClientSession: a Welcome sets identity, rights and layout,
 * and other records fill the panels, the feed and the voice playback. handle_server_packet picks
 * the handler by message kind; the handlers share state through the session and reach the shell
 * through its hooks, which are tested before a call because they may be unset. The loot roll and
 * trade handlers compare the stored record with the new one before overwriting it, so the pointer
 * is freed or captured when a window opens or closes and not on every sync. Voice frames need the
 * held current snapshot to place the speaker.
 */
#include "client/session/server_handlers.h"

#include "shared/base/build_stamp.h"

#include <algorithm>
#include <cmath>

#include "shared/base/utf8_text.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// The session keeps the low four capability bits of a Welcome; 0xF4 is stored as 0x04.
constexpr uint8_t kSrvCapabilityMask = 0x0F;
constexpr uint8_t kSrvBiomeCount = 5;
constexpr uint8_t kSrvPreferredArenaMax = 2;
constexpr float kSrvBannerFallenS = 5.0f;
constexpr float kSrvBannerExtractedS = 6.5f;
constexpr float kSrvBannerSpoilsS = 4.0f;
constexpr float kSrvBannerChamberS = 5.0f;
constexpr FeedColour kSrvCrewColour{0.42f, 0.98f, 0.78f, 1.0f};
constexpr FeedColour kSrvReceiptColour{0.42f, 0.94f, 0.68f, 1.0f};
constexpr FeedColour kSrvFallenColour{1.0f, 0.36f, 0.28f, 1.0f};
constexpr FeedColour kSrvExtractedColour{0.38f, 1.0f, 0.72f, 1.0f};
constexpr FeedColour kSrvChamberColour{0.98f, 0.84f, 0.4f, 1.0f};
constexpr FeedColour kSrvRegistrarOkColour{0.44f, 0.94f, 0.68f, 1.0f};
constexpr FeedColour kSrvRegistrarErrColour{0.96f, 0.36f, 0.32f, 1.0f};

void srv_feed(ClientSession& s, const std::string& text, const FeedColour& c) {
    if (s.hooks.push_feed) s.hooks.push_feed(text, c);
}

void srv_release_and_unlock(ClientSession& s) {
    if (s.hooks.release_all_input) s.hooks.release_all_input();
    if (s.hooks.unlock_pointer) s.hooks.unlock_pointer();
}

// An unset query hook counts as "no modal open" or "not in touch mode", so a session without these
// hooks may relock as soon as it is welcomed.
bool srv_may_relock(const ClientSession& s) {
    if (!s.welcomed) return false;
    if (s.hooks.any_gameplay_modal_open && s.hooks.any_gameplay_modal_open()) return false;
    if (s.hooks.mobile_touch_mode && s.hooks.mobile_touch_mode()) return false;
    return true;
}

void srv_relock(ClientSession& s) {
    if (srv_may_relock(s) && s.hooks.relock) s.hooks.relock();
}

// Without the "agent:act" capability, outside a solo sandbox, an agent may
// not drive the session: its override and autopilot stop.
void srv_agent_permission(ClientSession& s) {
    // Reads solo, sandbox and session_caps from the session, so handle_welcome stores the new
    // rights before each call.
    const bool solo_sandbox = s.solo && s.sandbox;
    if (solo_sandbox || (s.session_caps & kCapAgentAct) != 0) return;
    s.agent.synthetic = AgentSyntheticInput{};
    s.agent.act_drive = false;
    s.agent.autopilot.enabled = false;
}

// The range test relies on the numeric order of ArenaId: an arena inserted between EmptyCryptCell
// and OpenOcean counts as an instance too. BiomeIsland is tested by itself.
bool srv_arena_is_instance(ArenaId a) {
    const uint8_t v = static_cast<uint8_t>(a);
    return (v >= static_cast<uint8_t>(ArenaId::EmptyCryptCell) && v <= static_cast<uint8_t>(ArenaId::OpenOcean)) ||
           a == ArenaId::BiomeIsland;
}

// Runs at the end of the first Welcome of a connection, when s.tuning and s.anatomy already hold
// the server's values: the arena comparison and the request below are built from them.
void srv_first_welcome_steps(ClientSession& s) {
    if (s.hooks.set_mouse_lock) s.hooks.set_mouse_lock(true);
    if (s.crew.pending && !s.crew.code.empty()) {
        s.crew.attempts = 0;
        s.crew.next_attempt_s = 0.0;
        srv_feed(s, "Crew invite " + s.crew.code + " armed - joining after Grave-Rise...", kSrvCrewColour);
    }
    // The cap bounds the stored preference before it is cast to an ArenaId: 7 becomes 2.
    const uint8_t p = std::min<uint8_t>(s.preferred_arena, kSrvPreferredArenaMax);
    // With auto_server set, the client asks for its preferred arena when the server's differs. The
    // local tuning changes at once, ahead of any answer; an AdminTuning record that arrives later
    // replaces it whole, so the server has the last word.
    if (s.auto_server && static_cast<uint8_t>(s.tuning.arena) != p) {
        s.tuning.arena = static_cast<ArenaId>(p);
        AdminTuningMsg req;
        req.command = static_cast<uint8_t>(AdminCommand::ApplyTuning);
        req.tuning = s.tuning;
        req.anatomy = s.anatomy;
        req.bots_aggressive = s.bots_aggressive;
        req.param = 1;
        // Sent after the arena was changed above, so that the request carries the preferred arena
        // and otherwise the server's own tuning and anatomy.
        send_message(s, serialize_admin(req), true);
    } else if (!srv_arena_is_instance(s.tuning.arena)) {
        // An instance arena is not remembered, so a visit to a crypt, a dungeon chamber or the
        // ocean leaves the stored preference as it was.
        s.preferred_arena = static_cast<uint8_t>(s.tuning.arena);
        if (s.hooks.set_preferred_arena) s.hooks.set_preferred_arena(s.preferred_arena);
    }
}

// Bots are passed over even when their player_id matches. The result points into the snapshot and
// must not outlive it; null means that the player is not in it.
const CombatantState* srv_find_player(const WorldSnapshotMsg& snap, uint64_t player_id) {
    for (const CombatantState& c : snap.combatants) {
        if (c.player_id == player_id && (c.flags & cf::kStatusBot) == 0) return &c;
    }
    return nullptr;
}

bool srv_contains(const std::vector<uint64_t>& v, uint64_t id) { return std::find(v.begin(), v.end(), id) != v.end(); }

}  // namespace

// Replaces the panel's values with the server's, status text included, so an empty text clears the
// message of an earlier reply.
void SeaRegistrarUiState::apply_server_state(const SeaRegistrarStateMsg& m) {
    status_is_error = !m.ok;
    holds_isle = m.has_parcel;
    held_q = m.q;
    held_r = m.r;
    wallet_gold = m.wallet_gold;
    status_text = m.status_text;
    occupied = m.parcels;
    archived_deeds = m.archived_deeds;
}

// Dungeon chambers give their number, 1 to 4; the other arenas give 0, which handle_welcome stores
// to clear the number when the player leaves the dungeon.
ArenaAnnouncement arena_announcement(ArenaId arena, uint8_t biome_byte) {
    switch (arena) {
        case ArenaId::GraveyardHub: return {"Returned to Graveyard Hub", {0.72f, 0.88f, 0.96f, 1}, 0};
        case ArenaId::EmptyCryptCell:
            return {"Entered Empty Crypt Cell (Guest Preview)", {0.82f, 0.78f, 0.68f, 1}, 0};
        case ArenaId::PersonalCrypt: return {"Entered Your Personal Crypt", {0.96f, 0.8f, 0.48f, 1}, 0};
        case ArenaId::DungeonEarth:
            return {"Entered Chamber 1/4: Basalt Ossuary (Earth)", {0.92f, 0.72f, 0.36f, 1}, 1};
        case ArenaId::DungeonWind: return {"Entered Chamber 2/4: Gale Chasm (Wind)", {0.42f, 0.92f, 0.9f, 1}, 2};
        case ArenaId::DungeonFire: return {"Entered Chamber 3/4: Cinder Vault (Fire)", {1, 0.46f, 0.24f, 1}, 3};
        case ArenaId::DungeonAether:
            return {"Entered Chamber 4/4: Void Archon Sanctum (Aether Boss)", {0.82f, 0.46f, 1, 1}, 4};
        case ArenaId::OpenOcean:
            return {"Set Sail on the Open Sea! Green Soul-Fire Lighthouse marks (0, 0) Harbor.",
                    {0.36f, 0.96f, 0.72f, 1}, 0};
        case ArenaId::BiomeIsland: {
            // The remainder brings an out-of-range biome byte back to 0 to 4 before the cast: 7
            // gives 2.
            const auto biome = static_cast<IslandBiome>(biome_byte % kSrvBiomeCount);
            return {std::string("Stepped ashore onto ") + island_biome_config(biome).name + "!",
                    {0.48f, 0.94f, 0.72f, 1}, 0};
        }
        default: return {};
    }
}

// A zero amount leaves the line untouched, and the two-space gap is added only after earlier text.
// Gold 12, Linen 0 and Iron 3 give "+12 Gold  +3 Iron".
void append_loot_amount(std::string& line, const char* name, uint16_t amount) {
    if (amount == 0) return;
    if (!line.empty()) line += "  ";
    line += "+" + std::to_string(amount) + " " + name;
}

// Empty when the amounts are all zero and neither a chart nor a relic is named; handle_loot_notice
// uses that to tell a notice without loot.
std::string loot_notice_text(const LootNoticeMsg& m) {
    std::string t;
    append_loot_amount(t, "Gold", m.gold);
    append_loot_amount(t, "Linen", m.linen);
    append_loot_amount(t, "Bone-Dust", m.bone_dust);
    append_loot_amount(t, "Iron", m.iron);
    append_loot_amount(t, "Earth", m.earth);
    append_loot_amount(t, "Wind", m.wind);
    append_loot_amount(t, "Fire", m.fire);
    append_loot_amount(t, "Aether", m.aether);
    append_loot_amount(t, "Timber", m.timber);
    append_loot_amount(t, "Cut Stone", m.cut_stone);
    if (!m.chart_name.empty()) {
        if (!t.empty()) t += "  ";
        t += "SeaChart(" + m.chart_name + ")";
    }
    if (!m.relic_name.empty()) {
        if (!t.empty()) t += "  ";
        t += "Relic: " + m.relic_name;
    }
    return t;
}

// The first match wins, so a chart outranks materials, and iron outranks linen and bone-dust. Gold
// 50 with Iron 2 shows the iron icon; gold or a relic alone shows the general spoils icon.
uint8_t loot_notice_icon(const LootNoticeMsg& m) {
    if (!m.chart_name.empty()) return kIconSeaChart;
    if (m.iron > 0) return kIconIron;
    if (m.linen > 0) return kIconLinen;
    if (m.bone_dust > 0) return kIconBoneDust;
    return kIconSpoils;
}

// Replaces the contents of out; a length of 0 leaves it empty. The byte 0xFF decodes to 0, and
// 0x00 gives exponent 7 and mantissa 15: (120 + 132) << 7 = 32256, less 132 = 32124, negative, so
// about -0.98.
void decode_ulaw_frame(const uint8_t* data, size_t len, std::vector<float>& out) {
    const size_t n = std::min(len, kVoicePayloadMax);
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Mu-law bytes are transmitted with their bits inverted; sign, exponent and mantissa are
        // read after undoing that.
        const uint8_t u = static_cast<uint8_t>(~data[i]);
        const int exponent = (u >> 4) & 0x07;
        const int mantissa = u & 0x0F;
        // The bias of 132 is added before the shift and taken off after it, which makes the
        // segments follow on: exponent 0 ends at 120 and exponent 1 starts at 132.
        int magnitude = ((mantissa << 3) + 0x84) << exponent;
        magnitude -= 0x84;
        const int sample = (u & 0x80) != 0 ? -magnitude : magnitude;
        out[i] = static_cast<float>(sample) / 32768.0f;
    }
}

void handle_welcome(ClientSession& s, const WelcomeMsg& w) {
    // 1. The same session again: only its rights may have changed.
    if (s.welcomed && w.region_id == s.region_id && w.skeleton_id == s.entity_id &&
        w.arrival_count == s.arrival_count) {
        // Returning from this branch keeps the prediction, the input history and the snapshot
        // buffer, which the reset further down would throw away. A changed arrival_count alone is
        // enough to miss this branch and count as a new arrival.
        s.sandbox = w.sandbox;
        s.session_caps = static_cast<uint8_t>(w.session_caps & kSrvCapabilityMask);
        srv_agent_permission(s);
        return;
    }
    // 2. Whether to announce the arena.
    const bool first = !s.welcomed;
    bool announce = false;
    // Must be worked out before the region id and tuning are overwritten below, since it compares
    // the new values with the old. The first Welcome of a connection announces no arena.
    if (!first) announce = w.region_id != s.region_id || w.tuning.arena != s.tuning.arena;
    // 3-4. A new region: forget the old one, then take the identity.
    reset_region_client_state(s);
    s.region_id = w.region_id;
    s.arrival_count = w.arrival_count;
    s.player_id = w.player_id;
    s.entity_id = w.skeleton_id;
    s.server_build = w.server_build;
    // 5. An update check on every Welcome from a non-sandbox server that runs
    // another build than this client's own (the updater starts no second
    // check while one is under way).
    s.sandbox = w.sandbox;
    // A server that sends an empty build text causes no check, as there is nothing to compare.
    if ((static_cast<uint8_t>(w.sandbox) & kSandboxLocalBit) == 0 && !w.server_build.empty() &&
        w.server_build != build_version_text()) {
        if (s.hooks.request_update_check) s.hooks.request_update_check();
    }
    // 6-8.
    s.session_caps = static_cast<uint8_t>(w.session_caps & kSrvCapabilityMask);
    s.tuning = w.tuning;
    s.anatomy = w.anatomy;
    // Closed until a snapshot of this region arrives: intake_snapshot then sets the flag from the
    // snapshot.
    s.layout_gates_open = false;
    // The map keeps its open-sea flag only for a client already welcomed
    // there: the first Welcome of a connection starts it afresh.
    sync_procgen_layout(s.level, w.procgen, !s.pocket_mode && s.welcomed && w.tuning.arena == ArenaId::OpenOcean);
    // 9-10.
    s.welcomed = true;
    if (s.hooks.close_command_tome) s.hooks.close_command_tome();
    srv_agent_permission(s);
    // 11.
    if (announce) {
        const ArenaAnnouncement a = arena_announcement(w.tuning.arena, w.procgen.palette);
        s.panels.banner.chamber_cleared = false;
        s.panels.chamber = a.chamber;
        if (!a.text.empty()) srv_feed(s, a.text, a.colour);
    }
    // 12.
    if (first) srv_first_welcome_steps(s);
}

// Nothing is reset or announced here. The arena stored is the one handle_welcome compares the next
// Welcome with.
void handle_admin_tuning(ClientSession& s, const AdminTuningMsg& a) {
    // Adopted whole, the arena too: the server names its region's own arena
    // here as in the Welcome, so a client follows a map change made by
    // another player and drops a map it asked for that the region refused.
    s.tuning = a.tuning;
    s.anatomy = a.anatomy;
    s.bots_aggressive = a.bots_aggressive;
}

void handle_loot_notice(ClientSession& s, const LootNoticeMsg& m) {
    // A chamber of 0 means that the notice names none, and the number already shown stays.
    if (m.chamber != 0) s.panels.chamber = m.chamber;
    LootBanner& b = s.panels.banner;
    b.chamber_cleared = m.exit_unlocked;
    const std::string loot = loot_notice_text(m);
    b.icon = loot_notice_icon(m);
    // Fills the banner and restarts its time. The feed lines below read the title, subtitle and
    // colour back from the banner, so they must come after this call.
    auto show = [&](std::string title, std::string subtitle, const FeedColour& c, float seconds) {
        b.title = std::move(title);
        b.subtitle = std::move(subtitle);
        b.colour = c;
        b.seconds = seconds;
    };
    // The order decides when several flags are set: lost spoils come before an extraction, and
    // both before the chamber cases.
    if (m.spoils_lost) {
        show("FALLEN IN THE ELEMENTAL CRYPT - SPOILS LOST", "Awakened back in Crypt with zero satchel loot.",
             kSrvFallenColour, kSrvBannerFallenS);
        srv_feed(s, b.title, b.colour);
    } else if (m.extracted) {
        // The fallback text keeps the subtitle filled, and the feed line after it is built from
        // that subtitle.
        show("EXTRACTED FROM THE AETHER SANCTUM!", loot.empty() ? "Spoils banked to Persistent Crypt" : loot,
             kSrvExtractedColour, kSrvBannerExtractedS);
        srv_feed(s, "Extracted! " + b.subtitle, b.colour);
    } else if (!m.exit_unlocked) {
        // A plain notice without loot shows nothing; the title and remaining time of a banner
        // already up are kept.
        if (loot.empty()) return;
        show("SPOILS CLAIMED", loot, kSpoilsBannerColour, kSrvBannerSpoilsS);
        srv_feed(s, loot, b.colour);
    } else {
        show("CHAMBER " + std::to_string(m.chamber) + "/4 CLEARED - PORTAL UNSEALED!", loot, kSrvChamberColour,
             kSrvBannerChamberS);
        srv_feed(s, b.title + " (" + loot + ")", b.colour);
    }
}

void handle_arrival_receipt(ClientSession& s, const PersonalIslandArrivalReceiptMsg& m) {
    s.panels.receipt_id = utf8_cut(m.island_id, kReceiptIdMax);
    s.panels.receipt_text = utf8_cut(m.cargo_arrival_token, kReceiptTextMax);
    srv_feed(s, "Harbor Dock Cargo Receipt issued - crate hauling unlocked!", kSrvReceiptColour);
}

// The checks that can drop a frame come before the decoding, so a muted, distant or unplaced
// speaker costs no sample work.
void handle_voice_frame(ClientSession& s, const VoiceFrameMsg& m) {
    if (m.speaker_id == s.player_id) return;
    if (srv_contains(s.voice.muted, m.speaker_id)) return;
    // Written as a negated comparison so that a NaN volume is dropped as well; the gain test below
    // does the same.
    if (!(s.voice.volume > kVoiceMinVolume)) return;
    if (!s.current.held) return;
    const WorldSnapshotMsg& snap = s.current.snapshot;
    if (s.voice.crew_only) {
        const bool in_crew = std::any_of(snap.crew.begin(), snap.crew.end(),
                                         [&](const CrewMemberHudNet& c) { return c.player_id == m.speaker_id; });
        if (!in_crew) return;
    }
    // A speaker who is not a player in the held snapshot has no position to play from, and the
    // frame is dropped.
    const CombatantState* speaker = srv_find_player(snap, m.speaker_id);
    if (speaker == nullptr) return;
    Vec3 mouth = speaker->pos + Vec3{0.0f, kMouthHeight_m, 0.0f};
    // A nonzero ship id means that the position is in that ship's frame. The mouth height is added
    // before the transform, so the mouth leans with the deck.
    if (const uint64_t ship = cf::ship_id(*speaker); ship != 0) {
        for (const ShipState& sh : snap.ships) {
            if (sh.ship_id == ship) {
                mouth = ship_world_transform(sh).transform_point(mouth);
                break;
            }
        }
    }
    // Without a gain hook the gain is 0, and the frame is dropped at the next test.
    const float gain = s.hooks.voice_gain_at ? s.hooks.voice_gain_at(mouth) : 0.0f;
    if (!(gain > kVoiceMinGain)) return;
    std::vector<float> samples;
    decode_ulaw_frame(m.payload.data(), m.payload.size(), samples);
    if (s.hooks.push_remote_voice) s.hooks.push_remote_voice(m.speaker_id, samples, mouth);
    // Each speaker has one entry: a further frame sets its time back to 0.45 s, and a new speaker
    // is appended.
    for (auto& e : s.voice.speaking) {
        if (e.first == m.speaker_id) {
            e.second = kVoiceSpeakingS;
            return;
        }
    }
    s.voice.speaking.emplace_back(m.speaker_id, kVoiceSpeakingS);
}

// With no new frame and a dt of 0.1 s, an indicator set to 0.45 s is dropped on the fifth step,
// when it reaches about -0.05.
void step_speaking_indicators(ClientSession& s, float dt) {
    for (auto& e : s.voice.speaking) e.second -= dt;
    std::erase_if(s.voice.speaking, [](const auto& e) { return e.second <= 0.0f; });
}

void handle_crew_action(ClientSession& s, const CrewActionMsg& m) {
    // An empty code matters only with Leave, which clears the active code; with other actions it
    // is ignored. A code that is not empty is adopted whatever the action.
    if (m.code.empty()) {
        if (m.action == CrewActionKind::Leave) s.crew.active_code.clear();
        return;
    }
    const std::string code = utf8_cut(m.code, kCrewCodeChars);
    s.crew.active_code = code;
    s.crew.entry = code;
    srv_feed(s, "Crew Code Active: " + code + " (?crew=" + code + ")", kSrvCrewColour);
}

void handle_quest_sync(ClientSession& s, const QuestSyncMsg& m) {
    ServerPanelState& p = s.panels;
    p.quests = m;
    p.quest_sync_received = true;
    // The card opens only for a sync that names an NPC with something to offer or turn in; other
    // syncs refresh the stored quests without taking the player's controls.
    if (m.npc_id != 0 && (!m.offers.empty() || !m.turn_ins.empty())) {
        p.quest_card_open = true;
        p.quest_card_reward_choice = 0;
        // Turn-ins come before offers. The test above ensures that one of the lists has an entry,
        // so front() is not called on an empty list.
        p.quest_card_selected_id = !m.turn_ins.empty() ? m.turn_ins.front() : m.offers.front();
        srv_release_and_unlock(s);
    }
    // 0 stands for no selection: the first goal is picked then, and a choice already made is left
    // alone.
    if (p.quest_log_selected == 0 && !m.goals.empty()) p.quest_log_selected = m.goals.front().id;
}

void handle_loot_roll_sync(ClientSession& s, const LootRollSyncMsg& m) {
    ServerPanelState& p = s.panels;
    // The old window state and container id must be read before the new record replaces them.
    const bool was_shown = p.loot_roll_received && p.loot_roll.window_open && p.loot_roll.container_id != 0;
    const uint32_t shown_id = p.loot_roll.container_id;
    p.loot_roll = m;
    p.loot_roll_received = true;
    const bool active = m.window_open && m.container_id != 0;
    // Controls are released when a window appears or its container changes, not on each update.
    // With container 5 shown, another sync for 5 does nothing here, and one for 8 releases them
    // again.
    if (active && !(was_shown && shown_id == m.container_id)) srv_release_and_unlock(s);
    if (!active && was_shown) srv_relock(s);
}

void handle_trade_sync(ClientSession& s, const TradeSyncMsg& m) {
    ServerPanelState& p = s.panels;
    // The gold entry follows the server when the trade is closed, or its session or revision is
    // new; a repeat of the same revision keeps what the player is typing. This must run before
    // p.trade is replaced, as it compares with the old session id.
    if (!m.trade_open || m.session_id != p.trade.session_id || m.revision != p.trade_seen_revision) {
        p.trade_gold_entry = std::min(m.my_gold, kTradeGoldEntryCap);
        p.trade_seen_revision = m.revision;
    }
    // Converts ticks to seconds: 90 ticks give 1.5 s.
    p.trade_review_cooldown_s = static_cast<float>(m.review_cooldown) / kTradeTicksPerSecond;
    const bool was_shown = p.trade_received && p.trade.trade_open;
    // Read from the old record, before the assignment below, so that the start and end of an
    // invite can be told from one that goes on.
    const bool invite_was_shown = trade_invite_pending(p);
    p.trade = m;
    p.trade_received = true;
    // The invite banner's buttons take a click at the pointer: the pointer
    // is freed while it shows (the player still walks with the keys) and
    // captured again once the invite is answered or withdrawn.
    if (trade_invite_pending(p) && !invite_was_shown && s.hooks.unlock_pointer) s.hooks.unlock_pointer();
    // An invite that turns into an open trade does not recapture the pointer, because the trade
    // window needs it; the next line releases the controls for that window.
    if (invite_was_shown && !trade_invite_pending(p) && !m.trade_open) srv_relock(s);
    if (m.trade_open && !was_shown) srv_release_and_unlock(s);
    if (was_shown && !m.trade_open) {
        // The picker belongs to the trade window and is closed with it, before the relock.
        p.trade_offer_picker = false;
        srv_relock(s);
    }
}

void handle_sea_registrar_state(ClientSession& s, const SeaRegistrarStateMsg& m) {
    s.panels.registrar.apply_server_state(m);
    // An empty status text still updates the panel but adds no feed line.
    if (!m.status_text.empty()) srv_feed(s, m.status_text, m.ok ? kSrvRegistrarOkColour : kSrvRegistrarErrColour);
}

}  // namespace tw
