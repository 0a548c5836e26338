// The timed channels of the per-slot tick: the sack hearth and its chest-pop
// exit, skull oil, the class shift, and the starts of the hearth and the oil
// from their requests. A channel holds the combatant in its phase; while it
// runs the slot's one-shot requests are dropped and the martial drivers skip
// the tick. The equip channel's own timeout belongs to the phase machines;
// the tick carries out the queued equip action when they report it.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/loadout/class_shifts.h"
#include "server/sim/loadout/loadout_builds.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"
#include "shared/martial/blazing_skull.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

constexpr float kSackHearth_s = 4.5f;
constexpr float kChestPopExit_s = 1.15f;
constexpr float kSkullOilChannelStage_s = 1.1f;
constexpr float kSkullLit_s = 180.0f;
constexpr uint8_t kSkullLitLevel = 127;
constexpr float kCargoBehind_m = 0.85f;
constexpr uint8_t kCargoFlotsamVariant = 4;
constexpr uint16_t kSkullBone = 1u << 2;
constexpr uint16_t kArmBones = 0xF0;
constexpr float kTableReach_m = 4.2f;
constexpr float kTableStick = 0.22f;           // move-axis length that still counts as standing
constexpr uint8_t kWarTableKind = 24;
constexpr uint8_t kKeepKind = 4;
constexpr uint8_t kBuildingRuined = 1u << 4;

bool rope_held(const CombatantState& st) { return st.attached_rope_id != 0; }

// A commander stays at the war table while standing still and near one: in a
// guild fortress a standing War Room Table building or the fortress's own
// strategy table, elsewhere a constructed, standing War-Room Table of the
// island's building list.
bool stays_at_war_table(const ArenaSim& sim, int slot) {
    const ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(slot)];
    const CombatantState& st = s.state;
    const ClientInputMsg& in = s.last_input;
    const float stick2 = in.move_right * in.move_right + in.move_forward * in.move_forward;
    if (st.parent_ship_id != 0 || st.mount_id != 0 || rope_held(st) || (cf::status_flags(st) & (1u << 4)) != 0 ||
        (in.buttons & kButtonJump) != 0 || !(stick2 <= kTableStick * kTableStick)) {
        return false;
    }
    const Vec3 p = sim.combatant_world_pos(st);
    // The fortress's own tables come first: the hub configures a fortress as
    // an island of its deed's owner too, yet its buildings are live records
    // only, so its island record holds no table to stand at.
    if (sim.arena != ArenaId::GuildFortress) {
        return sim.personal_island.active != 0 &&
               is_near_constructed_war_room_table(sim.arena, p, sim.personal_island.buildings, nullptr,
                                                  kTableReach_m);
    }
    bool any_table = false;
    bool flagged_keep = false;
    for (const DestructibleBuildingNet& b : sim.building_nets) {
        if (b.kind == kWarTableKind) {
            any_table = true;
            const bool standing = (b.flags & kBuildingRuined) == 0;
            if (standing && length_sq(b.position - p) <= kTableReach_m * kTableReach_m) return true;
        }
        if (b.kind == kKeepKind && b.flags != 0) flagged_keep = true;
    }
    const ProcgenLayout* layout = sim.layout_active == 1 ? &sim.layout : nullptr;
    return !any_table && !flagged_keep && is_near_rts_war_table(ArenaId::GuildFortress, p, layout);
}

}  // namespace

void ArenaSim::drop_slot_requests(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    s.special_action = 0;
    s.rune_stroke = 0;
    s.hearth_request = 0;
    s.pending_attack = 0;
    s.queued_attack = 0;
    s.parry_request = 0;
    s.feint_request = 0;
    s.kick_request = 0;
}

bool ArenaSim::step_channel_phases(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const ClientInputMsg& in = s.last_input;
    const uint8_t ph = sf::phase(st);
    const bool grounded = (cf::status_flags(st) & cf::kStatusGrounded) != 0;
    const bool crawling = (cf::status_flags(st) & (1u << 4)) != 0;
    const bool climbing = sf::climbed_boss_id(st) != 0;

    if (ph == sf::kPhaseIdle && s.hearth_request != 0) {
        // A hearth that cannot start now is dropped, not kept for later.
        if (s.hearth_cooldown_s > 0.0f || !grounded || crawling || climbing || rope_held(st)) {
            s.hearth_request = 0;
        } else {
            drop_slot_requests(slot);
            st.rune_strokes = 0;
            st.rune_stroke_count = 0;
            if (cf::carried_cargo(s.state) != 0) {
                const uint8_t crates = cf::carried_cargo(s.state);
                cf::carried_cargo(s.state) = 0;
                // A full flotsam list loses the cargo.
                if (flotsam.size() < kMaxFlotsam) {
                    const Vec3 p = combatant_world_pos(st);
                    FlotsamSlot f;
                    f.net.id = next_id++;
                    f.net.pos = p - Vec3{sin_f(st.yaw), 0.0f, cos_f(st.yaw)} * kCargoBehind_m;
                    f.net.yaw = st.yaw;
                    f.net.crates = crates;
                    f.net.variant = kCargoFlotsamVariant;
                    flotsam.push_back(f);
                }
            }
            // A helmsman leaving by sack lets go of the wheel.
            if (st.parent_ship_id != 0) {
                if (ShipSlot* ship = find_ship(st.parent_ship_id)) {
                    if (ship->net.helmsman_id == st.entity_id) ship->net.helmsman_id = 0;
                }
            }
            if (s.verlet_grapple.phase != martial::kGrappleStowed) stow_own_grapple(slot);
            cf::enter_phase(st, combat_phase::kEnteringWormholeSack, kSackHearth_s);
            st.attack_kind = AttackKind::None;
            return true;
        }
    }

    switch (ph) {
        case combat_phase::kEnteringWormholeSack:
        case combat_phase::kBurstingFromExitChest: {
            st.phase_timer += kRegionDt;
            if (st.phase_timer >= st.phase_duration) {
                if (ph == combat_phase::kEnteringWormholeSack) {
                    cf::enter_phase(st, combat_phase::kBurstingFromExitChest, kChestPopExit_s);
                    if (st.player_id != 0 && !sf::is_ai(st)) completed_hearths.push_back({st.player_id});
                } else {
                    cf::clear_to_ready(st);
                }
            }
            drop_slot_requests(slot);
            return true;
        }
        case combat_phase::kOilingBlazingSkull: {
            if (skull_quenched(slot)) {
                cf::clear_to_ready(st);
                emit(CombatEventKind::BlazingSkullQuenched, st.entity_id, 0,
                     combatant_world_pos(st) + Vec3{0.0f, 1.56f, 0.0f}, 0, 1.0f, {});
            } else if ((st.phase_timer += kRegionDt) >= st.phase_duration) {
                cf::clear_to_ready(st);
                s.blazing_skull_s = kSkullLit_s;
                sf::blazing_skull(st) = kSkullLitLevel;
                emit(CombatEventKind::BlazingSkullIgnited, st.entity_id, 0,
                     combatant_world_pos(st) + Vec3{0.0f, 1.62f, 0.0f}, 0, kSkullLit_s, {});
            }
            drop_slot_requests(slot);
            return true;
        }
        case combat_phase::kSackShift: {
            st.phase_timer += kRegionDt;
            bool bare = false;
            evaluate_class_shift_armor_at_time(s.class_shift_schedule, st.phase_timer, st.bone_armor, st.worn_armor,
                                               bare);
            s.class_shift_bare_window = bare ? 1 : 0;
            if (bare) {
                cf::status_flags(st) |= cf::kStatusEmptyHanded;
            } else if ((st.missing_bones & kSwordArmBones) == 0) {
                cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
            }
            if (s.feint_request != 0 || (in.buttons & kButtonJump) != 0) {
                abort_class_shift_half_dressed(slot, false);
                s.feint_request = 0;
            } else if (st.phase_timer >= st.phase_duration) {
                complete_class_shift_channel(slot);
            }
            drop_slot_requests(slot);
            return true;
        }
        case combat_phase::kCommandingWarTable: {
            // The commander stands at the table with weapons down; leaving
            // it in any way ends the command.
            s.bow_runtime = martial::BowRuntimeState{};
            s.sling_runtime = martial::SlingRuntimeState{};
            st.ranged_state_flags &= cf::kDriverTwoHandedSwing;
            cf::stance_flags(st) = 0;
            if (stays_at_war_table(*this, slot)) {
                st.phase_timer += kRegionDt;
                st.vel.x = 0.0f;
                st.vel.z = 0.0f;
            } else {
                cf::clear_to_ready(st);
            }
            drop_slot_requests(slot);
            return true;
        }
        default: break;
    }

    if (ph == sf::kPhaseIdle && s.special_action == 6) {
        const Vec3 p = combatant_world_pos(st);
        const bool ring_law = is_in_midhill_dueling_ring(p) && pure_tourney_law == 1;
        if (ring_law || skull_quenched(slot) || (st.missing_bones & kSkullBone) != 0 ||
            (st.missing_bones & kArmBones) == kArmBones || climbing || rope_held(st)) {
            return false;  // the machine consumes the refused special
        }
        drop_slot_requests(slot);
        st.rune_strokes = 0;
        st.rune_stroke_count = 0;
        if (s.verlet_grapple.phase != martial::kGrappleStowed) stow_own_grapple(slot);
        cf::enter_phase(st, combat_phase::kOilingBlazingSkull, kSkullOilChannelStage_s);
        st.attack_kind = AttackKind::None;
        return true;
    }
    return false;
}

bool ArenaSim::skull_quenched(int slot) const {
    const CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const ShipSlot* ship = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : nullptr;
    return martial::should_quench_blazing_skull(st, combatant_world_pos(st), arena, active_island_biome(),
                                                world_seed(), ship != nullptr ? &ship->net : nullptr);
}

void ArenaSim::finish_equip_channel_after_machine(int slot) {
    // The machines end the channel before they report it; the equip action
    // reads whether the channel ran to its end, so the phase is put back for
    // the call and the combatant is Ready afterwards.
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    cf::set_phase(st, sf::kPhaseEquipChannel);
    finish_equip_channel(slot);
    if (sf::phase(st) == sf::kPhaseEquipChannel) cf::clear_to_ready(st);
}

void ArenaSim::queue_sidearm_draw(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    s.pending_equip = EquipActionMsg{};
    s.pending_equip.action = 3;
    s.equip_pending = 1;
}

}  // namespace tw
