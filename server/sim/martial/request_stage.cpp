// The one-shot requests of the per-slot tick before the phase machines: loot
// pickup, dropping, the mount whistle and sheathing, then the gating that
// keeps a sheathed, ordnance-carrying or grappling combatant from fighting
// this tick. Also the ordnance a combatant carries in its hands (dropping and
// cycling it) and the breaking-off of channels by a hit or a fall.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/base/float_math.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/session_messages.h"  // the input button bits

namespace tw {

namespace {

constexpr PropKind kPropOrdnanceRequestStage = 40;
constexpr PropKind kPropHearthSack = 27;
constexpr float kOrdnanceHalf_m = 0.13f;
constexpr float kOrdnanceHeld_m = 0.95f;    // hands above the feet
constexpr float kOrdnanceAhead_m = 0.55f;
constexpr float kHandDropPush_m_s = 1.4f;   // drop key and hotbar use
constexpr float kHitDropPush_m_s = 1.2f;
constexpr float kHitDropLift_m_s = 1.6f;
constexpr float kBrigCycleReach_m = 2.4f;
constexpr uint8_t kBroadsideBrig = 3;
constexpr float kSheatheEventUp_m = 1.15f;
constexpr float kHearthHitCooldown_s = 15.0f;
constexpr float kTableFlinch_s = 0.36f;
constexpr uint8_t kGrapplingHook = 22;
constexpr uint8_t kSpecialSidearmDraw = 3;
constexpr uint8_t kTwoHandedBit = cf::kDriverTwoHandedSwing;
constexpr const char* kOrdnanceNamesRequestStage[4] = {"None", "Iron Cannonball", "Chain-Shot", "Pitch Fire-Pot"};

constexpr CombatEventKind kEventOrdnance = CombatEventKind::EquipDone;
constexpr CombatEventKind kEventEquipLost = CombatEventKind::ChannelInterrupted;
constexpr CombatEventKind kEventHearthBroken = CombatEventKind::HearthInterrupted;
constexpr CombatEventKind kEventSheathe = CombatEventKind::MoverCueB;

// The world direction the combatant faces.
Vec3 facing(const ArenaSim& sim, const CombatantState& st) {
    return sim.combatant_world_dir(st, Vec3{-sin_f(st.yaw), 0.0f, -cos_f(st.yaw)});
}

// The fighting requests of the tick go; the kick and the rune stroke only
// where the gate names them.
void drop_fighting_requests(ArenaSim::CombatantSlot& s, bool kick_and_rune) {
    s.pending_attack = 0;
    s.queued_attack = 0;
    s.parry_request = 0;
    s.feint_request = 0;
    if (kick_and_rune) {
        s.kick_request = 0;
        s.rune_stroke = 0;
    }
}

}  // namespace

void ArenaSim::drop_carried_ordnance(int slot, const Vec3& velocity) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    const uint8_t kind = cf::carried_ordnance(st);
    if (kind == 0) return;
    cf::carried_ordnance(st) = 0;
    const Vec3 at = combatant_world_pos(st) + Vec3{0.0f, kOrdnanceHeld_m, 0.0f} + facing(*this, st) * kOrdnanceAhead_m;
    const Vec3 half{kOrdnanceHalf_m, kOrdnanceHalf_m, kOrdnanceHalf_m};
    const uint64_t id = spawn_prop(kPropOrdnanceRequestStage, Transform{at, Quat{0.0f, 0.0f, 0.0f, 1.0f}}, half, velocity,
                                   Vec3{1.5f, 2.0f, -1.2f}, 0, 0, 0, kNoBone, 0, 0, 0);
    // The spawn appends; the shot keeps its kind for whoever picks it up.
    if (id != 0 && !loose_props.empty() && loose_props.back().net.id == id) loose_props.back().ordnance_kind = kind;
}

bool ArenaSim::cycle_carried_ordnance(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const uint8_t kind = cf::carried_ordnance(st);
    if (s.special_action != 4 || kind == 0) return false;
    s.special_action = 0;
    // Only at a broadside brig's guns: near the deck's origin, in deck space.
    const ShipSlot* ship = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : nullptr;
    if (ship != nullptr && ship->net.hull_class == kBroadsideBrig && length(st.pos) <= kBrigCycleReach_m) {
        const uint8_t next = static_cast<uint8_t>(kind % 3 + 1);
        cf::carried_ordnance(st) = next;
        emit(kEventOrdnance, st.entity_id, 0, combatant_world_pos(st), next, 1.0f, kOrdnanceNamesRequestStage[next]);
    }
    s.pending_attack = 0;
    s.parry_request = 0;
    s.kick_request = 0;
    s.ignored_buttons |= kButtonGuard | kButtonPrimary;
    return true;
}

void ArenaSim::step_slot_requests(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    const ClientInputMsg& in = s.last_input;
    s.ignored_buttons = 0;
    s.melee_suppressed = 0;
    auto hand_drop_velocity = [&] { return facing(*this, st) * kHandDropPush_m_s + Vec3{0.0f, kHandDropPush_m_s, 0.0f}; };
    auto event_pos = [&] { return combatant_world_pos(st) + Vec3{0.0f, kSheatheEventUp_m, 0.0f}; };
    auto ranged_flags_to_grip = [&] { st.ranged_state_flags &= kTwoHandedBit; };

    // 1. Loot pickup while the loot key is held.
    if ((in.buttons & kButtonLoot) != 0) {
        bool picked_grapple = false;
        if (try_pickup_ground_loot_for_slot(slot, &picked_grapple)) {
            s.grapple_toggle_request = 0;
            if (picked_grapple && s.verlet_grapple.phase != martial::kGrappleStowed) stow_own_grapple(slot);
        }
    }
    // 2. Drop: what is in the hands goes, and the weapons come out.
    if (s.drop_request != 0) {
        s.drop_request = 0;
        drop_carried_ordnance(slot, hand_drop_velocity());
        if (s.verlet_grapple.phase != martial::kGrappleStowed) stow_own_grapple(slot);
        if (cf::weapons_sheathed(st) != 0) {
            cf::weapons_sheathed(st) = 0;
            emit(kEventSheathe, st.entity_id, 0, event_pos(), 0, 1.0f, {});
        }
    }
    // 3. Whistle.
    if (s.whistle_request != 0) {
        s.whistle_request = 0;
        handle_summon_mount_whistle(slot);
    }
    // 4. Sheathe: ordnance in the hands is put down instead.
    if (s.sheathe_request != 0) {
        s.sheathe_request = 0;
        if (cf::carried_ordnance(st) != 0) {
            drop_carried_ordnance(slot, hand_drop_velocity());
        } else if (sf::phase(st) == sf::kPhaseIdle && (cf::status_flags(st) & cf::kStatusEmptyHanded) == 0 &&
                   sf::climbed_boss_id(st) == 0 && st.attached_rope_id == 0 &&
                       s.verlet_grapple.phase == martial::kGrappleStowed) {
            const uint8_t now = cf::weapons_sheathed(st) != 0 ? 0 : 1;
            cf::weapons_sheathed(st) = now;
            if (now != 0) {
                // Weapons away: nothing drawn, braced, couched or spelled stays.
                ranged_flags_to_grip();
                st.draw_level = 0;  // the draw counter, also the ward-sigil byte
                cf::stance_flags(st) &= static_cast<uint16_t>(~(cf::kStanceSpearBrace | cf::kStanceCouchedLance));
                st.rune_strokes = 0;
                st.rune_stroke_count = 0;
                s.conduit_runtime = martial::ConduitRuntimeState{};
                s.bow_runtime = martial::BowRuntimeState{};
                s.sling_runtime = martial::SlingRuntimeState{};
                drop_fighting_requests(s, false);
            }
            emit(kEventSheathe, st.entity_id, 0, event_pos(), now, 1.0f, {});
        }
    }
    // 5. Specials while sheathed or carrying ordnance.
    bool melee_allowed = true;
    if (cf::weapons_sheathed(st) != 0 && s.special_action != 0) {
        if (s.special_action == kSpecialSidearmDraw) {
            cf::weapons_sheathed(st) = 0;  // the draw itself unsheathes, silently
        } else {
            drop_fighting_requests(s, false);
            s.rune_stroke = 0;
            s.ignored_buttons |= kButtonGuard | kButtonPrimary;
            melee_allowed = false;
            if (s.special_action == 1 || s.special_action == 2 || s.special_action == 4) s.special_action = 0;
        }
    }
    if (cf::carried_ordnance(st) != 0) {
        drop_fighting_requests(s, true);
        s.ignored_buttons |= kButtonGuard | kButtonPrimary;
        if (s.special_action >= 1 && s.special_action <= 3) s.special_action = 0;
    }
    // 6. The grapple in hand, out, or being called for holds melee off.
    const bool active_grapple = s.verlet_grapple.phase != martial::kGrappleStowed;
    const bool toggle = s.grapple_toggle_request != 0;
    const bool hook_weapon = cf::custom_loadout(st) != 0 && cf::weapon(st) == kGrapplingHook;
    if ((hook_weapon && melee_allowed) || (active_grapple && !toggle) || (toggle && !active_grapple)) {
        s.melee_suppressed = 1;
        drop_fighting_requests(s, true);
        s.special_action = 0;
        s.bow_runtime = martial::BowRuntimeState{};
        s.sling_runtime = martial::SlingRuntimeState{};
        ranged_flags_to_grip();
        const uint8_t ph = sf::phase(st);
        if (ph == sf::kPhaseWindup || ph == combat_phase::kParryActive || ph == combat_phase::kShieldGuard) cf::clear_to_ready(st);
    }
}

void ArenaSim::interrupt_active_channels(int slot, uint64_t attacker_id, const Vec3& hit_point) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    drop_carried_ordnance(slot, facing(*this, st) * kHitDropPush_m_s + Vec3{0.0f, kHitDropLift_m_s, 0.0f});
    switch (sf::phase(st)) {
        case sf::kPhaseEquipChannel:
            if (s.equip_pending != 0) {
                s.equip_pending = 0;
                emit(kEventEquipLost, attacker_id, st.entity_id, hit_point, 0, 0.0f, {});
            }
            break;
        case combat_phase::kEnteringWormholeSack: {
            s.hearth_cooldown_s = kHearthHitCooldown_s;
            sf::hearth_cd_u8(st) = 150;
            const Vec3 at = combatant_world_pos(st) + Vec3{0.0f, 0.35f, 0.0f};
            spawn_prop(kPropHearthSack, Transform{at, Quat{0.0f, 0.0f, 0.0f, 1.0f}}, Vec3{0.22f, 0.18f, 0.22f},
                       Vec3{1.2f, 2.4f, -1.0f}, Vec3{3.5f, 4.0f, -2.5f}, 0, 0, 0, kNoBone, 0, 0, 0);
            emit(kEventHearthBroken, attacker_id, st.entity_id, hit_point, 0, kHearthHitCooldown_s, {});
            break;
        }
        case combat_phase::kSackShift:
            abort_class_shift_half_dressed(slot, true);
            emit(kEventEquipLost, attacker_id, st.entity_id, hit_point, 0, 12.0f, {});
            break;
        case combat_phase::kCommandingWarTable: cf::enter_phase(st, combat_phase::kFlinched, kTableFlinch_s); break;
        default: break;
    }
    cf::channel_kind(st) = 0;
}

}  // namespace tw
