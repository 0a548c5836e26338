// Player roster and input intake: admission, identity, race,
// stats, relocation and removal of players, the lookups and counts, and the
// intake that stores each newer input and latches its one-shot requests.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/region_zones.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/mounts.h"
#include "server/sim/naval/naval_rules.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/base/utf8_text.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/session_messages.h"

namespace tw {

namespace {

// Brings players into the arena, keeps their identity and records, and takes them out again.
// Admission claims a slot, builds the combatant in it from a preset, places it and, for a newcomer
// rising in the hub, finds or spawns a guide. Most later calls find the player by scanning the
// slots for its player_id. Input is made finite and in range, stored as the slot's last input, and
// mostly turned into request fields on the slot instead of being carried out on the spot.
constexpr size_t kNameMax = 19;

// A guide that a player may displace: the hub's Risen Ferryman bots (spawned
// to meet newcomers), one guiding nobody through the first rise before one
// that is. -1 when there is none.
int guide_slot_to_free(const ArenaSim& sim) {
    if (sim.arena != ArenaId::GraveyardHub) return -1;
    int guiding_one = -1;
    for (int k = 0; k < kCombatantSlotCount; ++k) {
        const ArenaSim::CombatantSlot& g = sim.slots[static_cast<size_t>(k)];
        // Bots that are owned by a player or already marked for reclaim are not candidates.
        if (g.active != 1 || !sf::is_ai(g.state) || g.reclaim_any == 1 || sf::owner_player_id(g.state) != 0) continue;
        if (std::strcmp(g.state.name, kGuideName) != 0) continue;
        bool guiding = false;
        for (int j = 0; j < kCombatantSlotCount && !guiding; ++j) {
            const ArenaSim::CombatantSlot& p = sim.slots[static_cast<size_t>(j)];
            // A guide counts as busy while an active player names it as escort and is in
            // first-rise stage 1 to 4.
            const uint8_t stage = sf::first_rise_stage(p.state);
            guiding = p.active == 1 && !sf::is_ai(p.state) && p.escort_id == g.state.entity_id && stage >= 1 &&
                      stage <= 4;
        }
        // The first idle guide wins at once; a busy one is just remembered. With busy guides in
        // slots 3 and 7 and an idle one in 9, the result is 9; without slot 9 it is 3.
        if (!guiding) return k;
        if (guiding_one < 0) guiding_one = k;
    }
    return guiding_one;
}

// Writes a display name as data: copied byte for byte, cut to 19 bytes at a
// UTF-8 character boundary.
void write_name_player_roster(CombatantState& s, std::string_view name) {
    // Clearing the whole field first keeps the tail of a longer earlier name from showing behind a
    // shorter one.
    std::memset(s.name, 0, sizeof s.name);
    const size_t n = utf8_prefix_bytes(name, kNameMax);
    // An empty view may hold a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(s.name, name.data(), n);
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }
// The finite test has to come first, because std::clamp hands a NaN back unchanged.
float clamp_unit(float v) { return std::clamp(finite_or_zero(v), -1.0f, 1.0f); }
Vec3 finite_vec(const Vec3& v) { return Vec3{finite_or_zero(v.x), finite_or_zero(v.y), finite_or_zero(v.z)}; }

// The message's bytes under the intake's names (the wire positions are named
// once, beside the message).
struct IntakeFields {
    uint8_t war_cry, hearth, grapple_toggle, tool_action, sheathe_toggle, drop, summon_mount;
};
IntakeFields intake_fields(const ClientInputMsg& m) {
    return IntakeFields{m.*kInputWarCry,        m.*kInputHearth,  m.*kInputGrappleToggle, m.*kInputToolAction,
                        m.*kInputSheatheToggle, m.*kInputHotbarUse, m.*kInputSummonMount};
}

}  // namespace

// Input values from the wire made finite and in range before they touch the
// simulation: non-finite becomes 0, sticks within [-1, 1], pitch within the
// wire's limit, yaw wrapped, grips within [0, 1]; out-of-range codes become
// "none"; a callout code above the last defined one is refused (0).
ClientInputMsg sanitize_client_input(const ClientInputMsg& in) {
    ClientInputMsg m = in;
    m.yaw = wrap_angle(finite_or_zero(m.yaw));
    m.pitch = std::clamp(finite_or_zero(m.pitch), -kInputPitchLimit, kInputPitchLimit);
    m.move_right = clamp_unit(m.move_right);
    m.move_forward = clamp_unit(m.move_forward);
    if (m.attack > 5) m.attack = 0;
    // Loadout 0 and hotbar slot 0 are real choices, so "none" is 255 for these two, while attack,
    // weapon action and rune stroke use 0.
    if (m.loadout_switch > 4) m.loadout_switch = 255;
    if (m.weapon_action > 6) m.weapon_action = 0;
    if (m.rune_stroke > 5) m.rune_stroke = 0;
    if (m.hotbar_slot > 8) m.hotbar_slot = 255;
    if (m.*kInputChartTarget > naval::kChartPickLast) m.*kInputChartTarget = naval::kChartPickNone;
    if (m.callout_kind > kLastTacticalCallout) {
        m.callout_kind = 0;
        m.callout_target = 0;
    }
    m.hand1_pos = finite_vec(m.hand1_pos);
    m.hand1_dir = finite_vec(m.hand1_dir);
    m.hand2_pos = finite_vec(m.hand2_pos);
    m.hand2_dir = finite_vec(m.hand2_dir);
    m.hand1_grip = std::clamp(finite_or_zero(m.hand1_grip), 0.0f, 1.0f);
    m.hand2_grip = std::clamp(finite_or_zero(m.hand2_grip), 0.0f, 1.0f);
    // Here a non-finite value becomes -1, the low end of the range, and not 0 as for the other
    // floats.
    m.hand_aux = std::isfinite(m.hand_aux) ? std::clamp(m.hand_aux, -1.0f, 1.0f) : -1.0f;
    return m;
}

const CombatantState* ArenaSim::add_player(uint64_t player_id, LoadoutId loadout, const char* name, bool rising) {
    return add_player_internal(player_id, loadout, name, false, Vec3{}, 0.0f, rising);
}

const CombatantState* ArenaSim::add_player_at(uint64_t player_id, LoadoutId loadout, const char* name,
                                              const Vec3& pos, float yaw, bool rising) {
    return add_player_internal(player_id, loadout, name, true, pos, yaw, rising);
}

// Shared body of both admission calls. Returns null when there is no free slot and no guide to
// displace. The result points into the slot itself, so once the slot is freed and taken again it
// shows the new occupant.
const CombatantState* ArenaSim::add_player_internal(uint64_t player_id, LoadoutId loadout, const char* name,
                                                    bool at_position, const Vec3& pos, float yaw, bool rising) {
    int i = alloc_slot();
    if (i < 0) {
        // Guides are spawned for newcomers; they never keep the next one out.
        i = guide_slot_to_free(*this);
        if (i < 0) return nullptr;
        // The guide's slot is released properly before its index is reused for the newcomer.
        free_slot(i);
    }
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    // Wipes what the previous occupant left, such as latched requests and the last input sequence,
    // before anything is filled in.
    s = CombatantSlot{};
    s.active = 1;
    CombatantState& st = s.state;
    st.entity_id = next_id++;
    st.player_id = player_id;
    s.disposition = 0;
    apply_preset_to_state(st, loadout, true);
    cf::status_flags(st) = 1;
    // Taken after the preset is applied, so the saved base build is the one the player starts
    // with.
    save_slot_base_build(i);
    init_default_backpack(i);
    if (name != nullptr && name[0] != '\0') {
        write_name_player_roster(st, std::string_view(name));
    } else {
        char buf[32];
        // The buffer holds the longest case: 8 characters, 20 digits and the terminator make 29 of
        // 32 bytes. The name is then cut to 19 bytes, so "Warrior 42" fits whole but an id keeps
        // its first 11 digits at most.
        std::snprintf(buf, sizeof buf, "Warrior %llu", static_cast<unsigned long long>(player_id));
        write_name_player_roster(st, std::string_view(buf));
    }
    create_bone_bodies(i);
    if (at_position) {
        reset_combatant(i, pos);
        // Written after the reset, so the caller's facing stands whatever the reset left there.
        st.yaw = yaw;
    } else {
        reset_combatant(i, pick_spawn_point(i, false));
    }
    if (rising) {
        cf::enter_phase(st, sf::kPhaseRising, 3.0f);
        // The guided first rise is for hub arrivals at a picked spawn point; a player admitted at
        // a given position rises without it.
        if (first_rise_onboarding != 0 && arena == ArenaId::GraveyardHub && !at_position) {
            sf::first_rise_stage(st) = 1;
            uint64_t escort = 0;
            for (int k = 0; k < kRegionSlotCount; ++k) {
                const CombatantSlot& g = slots[static_cast<size_t>(k)];
                if (g.active != 1 || !sf::is_ai(g.state) || g.reclaim_any == 1) continue;
                if (std::strcmp(g.state.name, kGuideName) != 0) continue;
                // A guide already standing within 8.5 of the player is reused if it is alive and
                // not busy, which saves spawning another.
                if (sf::phase(g.state) == sf::kPhaseDead || g.escort_busy_s > 0.0f) continue;
                const Vec3 d = g.state.pos - st.pos;
                if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 8.5f) continue;
                escort = g.state.entity_id;
                break;
            }
            // Checked after the player has taken its own slot. With none left, the player rises
            // with no escort and escort_id stays 0.
            if (escort == 0 && free_slot_count() >= 1) {
                // The guide is set 4.1 away from the player, on the line towards x -72, z -24. A
                // player at x -72, z 0 gets the direction (0, -1) and a guide at z -4.1.
                float dx = -72.0f - st.pos.x, dz = -24.0f - st.pos.z;
                const float len = std::hypot(dx, dz);
                // Standing almost on that point gives no direction and a division by nearly zero,
                // so +x is taken instead.
                if (len < 0.001f) {
                    dx = 1.0f;
                    dz = 0.0f;
                } else {
                    dx /= len;
                    dz /= len;
                }
                Vec3 gp{st.pos.x + dx * 4.1f, 0.0f, st.pos.z + dz * 4.1f};
                gp.y = terrain_height_at(gp.x, gp.z);
                const uint64_t guide = spawn_tethered_bot(0, gp, 4.2f, kGuideName, 120.0f);
                // The spawn returns an entity id, 0 on failure, so the slot has to be looked up
                // before the bot can be turned.
                for (int g = 0; guide != 0 && g < kCombatantSlotCount; ++g) {
                    CombatantSlot& gs = slots[static_cast<size_t>(g)];
                    if (gs.active != 1 || gs.state.entity_id != guide) continue;
                    const Vec3 d = gs.state.pos - st.pos;
                    // Turns the two to face each other. Yaw 0 looks along -z, so with the guide at
                    // d = (0, 0, -4) the player gets yaw 0 and the guide gets pi, looking back
                    // along +z.
                    gs.state.yaw = std::atan2(d.x, d.z);
                    st.yaw = std::atan2(-d.x, -d.z);
                    repose_slot(g);
                    escort = guide;
                    break;
                }
            }
            s.escort_id = escort;
        }
    }
    // Comes last because the guide step may have turned the player after it was placed.
    repose_slot(i);
    return &st;
}

// A non-empty name is written whenever the player is present. The loadout is applied just once,
// and only to a combatant still as admitted: idle or rising, no kills or deaths, no custom loadout
// and no modified build. Otherwise a late identity would overwrite gear or progress the player
// already has.
void ArenaSim::set_player_identity(uint64_t player_id, std::string_view name, LoadoutId loadout) {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.player_id != player_id) continue;
        if (!name.empty()) write_name_player_roster(s.state, name);
        const uint8_t ph = sf::phase(s.state);
        if ((s.authoritative_build_applied & 1u) == 0 && (s.build_modified & 1u) == 0 &&
            (ph == sf::kPhaseIdle || ph == sf::kPhaseRising) && sf::kills(s.state) == 0 &&
            sf::deaths(s.state) == 0 && cf::custom_loadout(s.state) == 0) {
            apply_preset_to_state(s.state, loadout, true);
            // Bit 0 closes the condition above, so a second identity message can still rename the
            // player but not reset the build.
            s.authoritative_build_applied = 1;
            save_slot_base_build(i);
            repose_slot(i);
        }
    }
}

bool ArenaSim::set_player_race(uint64_t player_id, uint8_t race) {
    if (player_id == 0) return false;
    // Codes of 2 and up fall back to lineage 0, which also keeps the table index below in range.
    const uint8_t l = race < 2 ? race : 0;
    bool any = false;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.player_id != player_id) continue;
        any = true;
        sf::lineage(s.state) = l;
        // The lineage is written to the saved builds as well as the live state, so restoring one
        // of them does not bring back the old lineage.
        sf::lineage(s.base_build) = l;
        if (s.has_pre_merchant_build == 1) sf::lineage(s.pre_merchant_build) = l;
        s.breath_s = sf::lineage_breath_s(l);
        sf::o2_u8(s.state) = 255;
        if (kLineageTraitsTable[l].keeps_body) {
            s.state.missing_bones = 0;
            // memset fills bytes, so this gives a condition of 100 per entry only while the
            // entries are one byte wide.
            std::memset(s.state.armor_condition, 100, sizeof s.state.armor_condition);
            cf::status_flags(s.state) &= static_cast<uint8_t>(~0x30u);
        }
        repose_slot(i);
    }
    return any;
}

// Sets the totals outright and does not add to them. Non-zero totals also keep set_player_identity
// from applying a preset later.
void ArenaSim::set_player_stats(uint64_t player_id, uint16_t kills, uint16_t deaths) {
    for (CombatantSlot& s : slots) {
        if (s.active != 1 || s.state.player_id != player_id) continue;
        sf::kills(s.state) = kills;
        sf::deaths(s.state) = deaths;
    }
}

void ArenaSim::set_player_ping(uint64_t player_id, uint16_t ms) {
    for (CombatantSlot& s : slots) {
        if (s.active == 1 && s.state.player_id == player_id) sf::ping_ms(s.state) = ms;
    }
}

// Moves a player to a world position and cuts what tied it to the old place: ship, ropes, grapple
// and climb. Returns false, with nothing changed, when the player has no active slot here.
bool ArenaSim::relocate_player(uint64_t player_id, const Vec3& pos, float yaw) {
    int i = -1;
    for (int k = 0; k < kCombatantSlotCount; ++k) {
        const CombatantSlot& s = slots[static_cast<size_t>(k)];
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) {
            i = k;
            break;
        }
    }
    if (i < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    if (st.parent_ship_id != 0) {
        if (ShipSlot* ship = find_ship(st.parent_ship_id)) {
            // The helm is given up only if this player holds it; another helmsman keeps steering.
            if (ship->net.helmsman_id == st.entity_id) {
                ship->net.helmsman_id = 0;
                if (ship->net.sail_state == 4) ship->net.sail_state = 1;
            }
        }
        // Cleared even if the ship is gone. While it is set, the position is read relative to a
        // deck, and the world position below would be misplaced.
        st.parent_ship_id = 0;
    }
    st.attached_rope_id = 0;
    st.tethered_rope_id = 0;
    st.grapple_whirl_u8 = 0;
    sf::climbed_boss_id(st) = 0;
    sf::climb_zone(st) = 0;
    // Grapple and drop requests latched at the old place are discarded, so they do not fire at the
    // new one.
    s.grapple_toggle_request = 0;
    s.drop_request = 0;
    s.swing_fling_s = 0.0f;
    s.verlet_grapple = martial::VerletGrappleRuntime{};
    st.pos = pos;
    st.yaw = yaw;
    st.vel = Vec3{};
    cf::status_flags(st) |= cf::kStatusGrounded;
    s.was_grounded = 1;
    // The fall is measured afresh from the new height: a player moved from y 80 to y 5 starts at
    // 5, and the move does not count as a drop of 75.
    s.fall_peak_y = pos.y;
    repose_slot(i);
    return true;
}

// Removes the player's own combatant and the bots it owns, so the scan goes on after the first
// match. Ships and steeds refer to a combatant by entity id and are released before its slot is
// freed.
void ArenaSim::remove_player(uint64_t player_id) {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        const bool own = s.state.player_id == player_id && !sf::is_ai(s.state);
        // Owner 0 means no owner, so without the zero test a call with id 0 would sweep up the
        // unowned combatants.
        const bool owned = player_id != 0 && sf::owner_player_id(s.state) == player_id;
        if (!own && !owned) continue;
        for (ShipSlot& ship : ships) {
            if (ship.net.helmsman_id == s.state.entity_id) ship.net.helmsman_id = 0;
        }
        if (s.state.mount_id != 0) {
            if (SkeletalMountNet* m = find_mount_mut(s.state.mount_id)) {
                // Dismounting here also matters for the sweep below, which spares ridden steeds:
                // the player's own steed must lose its rider first, or it would stay behind.
                if (m->rider_id == s.state.entity_id) m->rider_id = 0;
            }
            s.state.mount_id = 0;
            cf::stance_flags(s.state) &= static_cast<uint16_t>(~cf::kStanceCouchedLance);
            s.lance_runtime = martial::JoustingLanceRuntime{};
            s.fall_peak_y = s.state.pos.y;
            s.was_grounded = 1;
        }
        free_slot(i);
    }
    // The player's steeds that nobody rides leave with the player; the
    // arena's own steeds belong to nobody (owner 0) and stay.
    if (player_id != 0) {
        std::erase_if(mounts, [&](const SkeletalMountNet& m) {
            if (mount_fields::owner_player_id(m) != player_id || m.rider_id != 0) return false;
            // The transit record goes with its steed, so no entry is left under an id that no
            // longer exists.
            mount_transits.erase(m.mount_id);
            return true;
        });
    }
    // These records are keyed by player id and not by slot, so freeing the slot does not clear
    // them.
    std::erase_if(chart_pins, [&](const auto& p) { return p.first == player_id; });
    rts_authorised.erase(player_id);
    flora_sync.erase(player_id);  // a returning player starts its flora resends afresh
}

// An AI slot carrying the same player_id is passed over. The pointer looks into the live slot and
// is null when the player is not here.
const CombatantState* ArenaSim::find_player_combatant(uint64_t player_id) const {
    for (const CombatantSlot& s : slots) {
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) return &s.state;
    }
    return nullptr;
}

int ArenaSim::player_count() const {
    int n = 0;
    for (const CombatantSlot& s : slots) n += s.active == 1 && !sf::is_ai(s.state) ? 1 : 0;
    return n;
}

// Counts the bots still standing as opponents: owned, dead and reclaimable ones are left out.
int ArenaSim::living_bot_count() const {
    int n = 0;
    for (const CombatantSlot& s : slots) {
        if (s.active != 1 || !sf::is_ai(s.state) || s.reclaim_any == 1) continue;
        if (sf::owner_player_id(s.state) != 0 || sf::phase(s.state) == sf::kPhaseDead) continue;
        // The whale belly's stranded captain is someone to rescue, not a foe left standing.
        if (whale_belly.captain_id != 0 && s.state.entity_id == whale_belly.captain_id) continue;
        ++n;
    }
    return n;
}



// Takes an input when its sequence number is above the last one stored, or when that is still 0.
// After 10, a repeated 10 or a late 9 is dropped and 11 is taken. The steps then run in order on
// the stored, sanitized copy, so a dropped input changes nothing at all.
void ArenaSim::apply_player_input(uint64_t player_id, const ClientInputMsg& raw) {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || s.state.player_id != player_id) continue;
        // 1. Sequence rule.
        if (!(raw.seq > s.last_input_seq || s.last_input_seq == 0)) continue;
        // The previous buttons, sequence and chart pick must be read before the new input
        // overwrites them; the jump and chart steps compare against them to tell a fresh press
        // from a held one.
        const uint16_t prev_buttons = s.last_input.buttons;
        const bool had_input = s.last_input_seq != 0;
        const uint8_t prev_chart = s.last_input.*kInputChartTarget;
        s.last_input = sanitize_client_input(raw);
        s.last_input_seq = raw.seq;
        sync_slot_hud_state(i);
        const ClientInputMsg& m = s.last_input;
        const IntakeFields f = intake_fields(m);
        CombatantState& st = s.state;
        // Working copies, so that later steps can cancel an action without changing the stored
        // input.
        uint8_t attack = m.attack, kick = m.kick, special = m.weapon_action, rune = m.rune_stroke;
        // 2. Shanty.
        uint8_t& shanty = sf::shanty_instrument(st);
        if (shanty != 0) {
            if (m.attack != 0 || m.parry != 0 || m.feint != 0 || m.kick != 0 || m.weapon_action != 0 ||
                m.rune_stroke != 0 || (m.buttons & ((1u << 3) | (1u << 9))) != 0) {
                // The input that ends the shanty still acts: an attack stops the music and goes on
                // to the attack gate below.
                shanty = 0;
                emit(CombatEventKind::ShantyPlayed, st.entity_id, 0, combatant_world_pos(st), 0, 0.0f, {});
            } else {
                attack = kick = special = rune = 0;
            }
        }
        // 3. Spawn protection ends on offence.
        if (attack != 0 || kick != 0 || special != 0 || rune != 0) s.spawn_protection_s = 0.0f;
        // 4. Latched requests.
        const bool hotbar = m.hotbar_slot <= 8;
        // Requests are set here and not cleared, so a following input with the field at 0 does not
        // cancel one still waiting to be handled.
        if (f.grapple_toggle != 0) s.grapple_toggle_request = 1;
        if (f.drop != 0) s.drop_request = 1;
        if (f.sheathe_toggle != 0) s.sheathe_request = 1;
        if (f.summon_mount != 0) s.whistle_request = 1;
        if (hotbar) s.hotbar_request = m.hotbar_slot;
        // 5. Attack gate.
        const bool grapple_out = s.verlet_grapple.phase != martial::kGrappleStowed ||
                                 (cf::weapon(st) == kWeaponGrapplingHook && cf::custom_loadout(st) != 0);
        // A grapple in hand blocks attack and parry, unless the same input toggles the grapple,
        // drops or picks a hotbar slot.
        const bool gated_grapple = grapple_out && f.grapple_toggle == 0 && f.drop == 0 && !hotbar;
        // Sheathed weapons block them likewise, with sheathe toggle and weapon action 3 among the
        // exceptions. A sheathed player sending attack and kick loses the attack, but the kick is
        // latched further down, outside this gate.
        const bool gated_sheathed = cf::weapons_sheathed(st) != 0 && f.sheathe_toggle == 0 && f.drop == 0 &&
                                    !hotbar && special != 3;
        if (!gated_grapple && !gated_sheathed) {
            if (attack != 0) {
                const uint8_t ph = sf::phase(st);
                if (ph == sf::kPhaseRelease || ph == sf::kPhaseRecovery) {
                    // During release or recovery the attack goes to its own queue field, apart
                    // from the pending one used in other phases. A newer attack replaces the one
                    // already held in the same field.
                    s.queued_attack = attack;
                } else {
                    s.pending_attack = attack;
                }
            }
            // No parry is requested while mounted with the jousting lance as the effective weapon.
            if (m.parry != 0 && !(st.mount_id != 0 && effective_weapon(st) == kWeaponJoustingLance))
                s.parry_request = 1;
        }
        // 6. Further requests.
        if (m.feint != 0) s.feint_request = 1;
        if (kick != 0) s.kick_request = 1;
        if (f.war_cry != 0) s.war_cry_request = 1;
        if (m.interact != 0) s.interact_pressed = 1;
        if (m.anchor != 0) s.anchor_request = 1;
        if (m.sail_step != 0) s.sail_step_request = static_cast<int8_t>(m.sail_step);
        if (f.tool_action != 0) s.bucket_action = f.tool_action;
        if (rune != 0) s.rune_stroke = rune;
        if (special == 5 || f.hearth != 0) {
            // The hearth takes precedence: an input with both the hearth byte and weapon action 2
            // latches the hearth alone.
            s.hearth_request = 1;
        } else if (special != 0) {
            s.special_action = special;
        }
        // 7. Callouts (codes above the last defined one were refused above).
        if (m.callout_kind != 0 && !sf::is_ai(st)) {
            // Counts the callouts passed on, whatever issue_tactical_callout then makes of them.
            ++tactical_callouts_issued;
            issue_tactical_callout(player_id, m.callout_kind, m.callout_target);
        }
        // 8. Open ocean: a fresh jump at the helm of a warping ship drops out of
        // the warp under full sail, its speed capped as when leaving a warp.
        if (arena == ArenaId::OpenOcean && (m.buttons & kButtonJump) != 0 && (prev_buttons & kButtonJump) == 0 &&
            st.parent_ship_id != 0) {
            if (ShipSlot* ship = find_ship(st.parent_ship_id)) {
                if (ship->net.helmsman_id == st.entity_id && ship->net.sail_state == shipf::kSailWindWarp) {
                    disengage_ship_wind_warp(*ship, shipf::kSailFull, shipf::kLevelFull, kWarpLeaveSpeedLimit);
                }
            }
        }
        // 8b. Open ocean: a fresh pick on the sea chart (the destination byte
        // changes to one of 1-7 from this player's previous input here) engages
        // wind warp from the helm. The byte travels with every input, so only
        // the change counts: a warp that ended stays ended, and a pick held
        // while coming into the region is no new pick.
        const uint8_t chart = m.*kInputChartTarget;
        // Picks of 3, 3, 5 on successive inputs engage once, at the 5, if the first 3 was also the
        // first input here; that one merely sets the value to compare with.
        if (arena == ArenaId::OpenOcean && had_input && chart != naval::kChartPickNone && chart != prev_chart) {
            engage_wind_warp_from_chart(player_id, chart);
        }
        // 9. Class request.
        if (m.loadout_switch <= 4 && sf::phase(st) == sf::kPhaseIdle &&
            (m.loadout_switch != st.loadout || arena == ArenaId::PersonalCrypt)) {
            // In the crypt the class changes at once, and asking for the current class is allowed,
            // which restores its preset, health and stamina.
            if (arena == ArenaId::PersonalCrypt) {
                apply_preset_to_state(st, m.loadout_switch, true);
                st.missing_bones = 0;
                cf::status_flags(st) &= static_cast<uint8_t>(~0x18u);
                // Set after the preset, from the slot's own maximum when it has one and from the
                // anatomy's value otherwise.
                st.hp = s.max_hp > 0.0f ? s.max_hp : anatomy.anatomy_scalar_a;
                st.stamina = 100.0f;
                // Marks the build as the player's own choice, so set_player_identity leaves it
                // alone.
                s.build_modified = 1;
                save_slot_base_build(i);
                repose_slot(i);
            } else {
                // Elsewhere the choice is only recorded, and an equip channel of 2.5 seconds
                // starts. That takes the player out of idle, so further class requests are ignored
                // until it is idle again.
                s.equip_pending = 1;
                s.pending_equip = EquipActionMsg{};
                s.pending_equip.action = 0;
                s.pending_equip.choice = m.loadout_switch;
                cf::enter_phase(st, sf::kPhaseEquipChannel, 2.5f);
            }
        }
    }
}

}  // namespace tw
