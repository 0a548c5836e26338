// Custom classes and class shifts: a class put on at once at a vault, or a
// timed shift from the field sack during which the armour comes off and the
// new armour goes on piece by piece.
#include "server/sim/loadout/class_shifts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "shared/items/action_slots.h"
#include "shared/items/armor_slots.h"
#include "shared/martial/martial_geometry.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/swimming.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Moves a combatant slot from one custom class to another, either at once or through a timed
// channel. sync_player_custom_classes fills the slot's class list and sack;
// start_player_class_shift picks from that list and, for the timed route, stores pending_class,
// pending_class_index and class_shift_schedule. complete_class_shift_channel and
// abort_class_shift_half_dressed read those fields, so they are only meaningful after a timed
// start. The armour worn at a given moment is worked out from the schedule rather than stored step
// by step. Export and import carry the broken slots, the aborted flag and the cooldown in and out
// of the slot.
constexpr float kPouchCooldown_s = 12.0f;
constexpr float kDeepWater_m = 0.85f;
constexpr float kBareWindowTail_s = 0.1f;
constexpr uint8_t kPropReagentPouch = 27;

const char* class_name(const CustomClassConfig& c) { return c.build.standName; }

// The class's name as text: NUL-bounded within its 24 bytes.
std::string_view class_name_view(const CustomClassConfig& c) {
    const char* n = class_name(c);
    return std::string_view(n, strnlen(n, kStandNameCapacity));
}

}  // namespace

// One usable entry is enough. An index past the end of the list counts as an empty sack place, and
// a class that is enabled and built but has no weapon, offhand or armour does not count.
bool compute_any_sack_class_eligible(const std::vector<CustomClassConfig>& classes, const uint8_t (&sack)[3]) {
    for (uint8_t idx : sack) {
        if (idx >= classes.size()) continue;
        const CustomClassConfig& c = classes[idx];
        if (c.enabled == 0 || c.build.has_build == 0) continue;
        bool carries = c.build.offhand != 0 || c.build.mainWeapon != 0;
        for (uint8_t a : c.build.boneArmor) carries = carries || a != 0;
        if (carries) return true;
    }
    return false;
}

// Depends only on the schedule and the time, so it can be asked for any moment. With a slot
// stripped at 0.5 s and dressed at 2.0 s, t = 0.4 gives the old kind, t = 1.0 gives bare and t =
// 2.0 gives the new kind.
void evaluate_class_shift_armor_at_time(const ClassShiftSchedule& c, float t, uint8_t (&bones)[kBoneSlotCount],
                                        uint16_t& worn_mask, bool& bare_window) {
    std::memset(bones, 0, sizeof bones);
    for (uint8_t s = 0; s < kArmorSlotCount; ++s) {
        uint8_t kind = 0;
        const ClassShiftStep* strip = nullptr;
        const ClassShiftStep* dress = nullptr;
        // Counts above 6 are cut to 6 to bound the reads, and the first step naming the slot wins.
        for (uint8_t k = 0; k < std::min<uint8_t>(c.strip_count, 6) && strip == nullptr; ++k) {
            if (c.strip_steps[k].slot == s) strip = &c.strip_steps[k];
        }
        for (uint8_t k = 0; k < std::min<uint8_t>(c.dress_count, 6) && dress == nullptr; ++k) {
            if (c.dress_steps[k].slot == s) dress = &c.dress_steps[k];
        }
        // The unchanged bit outranks both steps, so such a piece stays on throughout. A slot that
        // matches no branch keeps kind 0, which is bare.
        if ((c.unchanged_mask >> s & 1u) != 0) {
            kind = c.to_kinds[s];
        } else if (strip != nullptr && c.from_kinds[s] != 0 && t < strip->time_s) {
            kind = c.from_kinds[s];
        } else if (dress != nullptr && t >= dress->time_s) {
            kind = c.to_kinds[s];
        }
        apply_armor_slot_to_bone_array(bones, s, kind);
    }
    // The mask is rebuilt from the finished bones, so the two outputs cannot disagree.
    worn_mask = 0;
    for (int b = 0; b < kBoneSlotCount; ++b) {
        if (bones[b] != 0) worn_mask = static_cast<uint16_t>(worn_mask | (1u << b));
    }
    // The window includes its start and excludes its end: with a total of 3.0 s it closes at 2.9
    // s.
    bare_window = t >= c.strip_start_s && t < c.total_s - kBareWindowTail_s;
}

namespace {
// The class must have at least as many actions as the hotbar has entries.
void install_class_hotbar(ArenaSim::CombatantSlot& s, const CustomClassConfig& klass) {
    for (size_t k = 0; k < s.hotbar.size(); ++k) {
        s.hotbar[k] = project_action_slot_to_hotbar_item(klass.actions[k], klass, s.custom_classes);
    }
    s.hotbar_ready = 1;
}
}  // namespace

// Returns true when the class is already on or the channel has begun. In the timed route every
// refusal comes before the first change to the slot, so a false there leaves the player as he was;
// new checks belong above that point.
bool ArenaSim::start_player_class_shift(uint64_t player_id, uint8_t a, bool force) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (ph == sf::kPhaseDead || ph == sf::kPhaseRising || ph == sf::kPhaseDowned || ph == sf::kPhaseReviving) {
        return false;
    }
    if (a >= s.custom_classes.size()) return false;
    const CustomClassConfig klass = s.custom_classes[a];
    if (klass.enabled == 0 || klass.build.has_build == 0) return false;
    const Vec3 p = combatant_world_pos(st);
    // Under this law both routes are refused inside an upright cylinder around x 16, z 4, from
    // height 6.3 to 12.7. At x 22, z 10 the distance is about 8.49, just inside the 8.5 limit.
    if (arena == ArenaId::GraveyardHub && st.parent_ship_id == 0 && pure_tourney_law == 1) {
        const float dx = p.x - 16.0f;
        const float dz = p.z - 4.0f;
        if (std::sqrt(dx * dx + dz * dz) <= 8.5f && std::fabs(p.y - 9.5f) <= 3.2f) return false;
    }
    const std::vector<ShipState> ship_list = ships_net();
    // The phase is asked only for the bank ground, yet a busy player gains nothing anywhere: the
    // instant branch and the timed route both refuse a phase other than idle.
    const bool instant = arena == ArenaId::PersonalCrypt ||
                         is_near_any_friendly_vault_or_stand(arena, p, s.outlaw_state != 0, &ship_list, player_id) ||
                         (ph == sf::kPhaseIdle && is_player_on_safe_auto_bank_ground(player_id));
    if (instant) {
        // The phase is tested first so that the build is not applied to a busy player. This route
        // asks for neither a sack place nor an expired cooldown, and clears the cooldown below.
        if (ph != sf::kPhaseIdle || !apply_player_saved_build(player_id, klass.build, false)) return false;
        s.active_class_index = a;
        s.custom_class_active = 1;
        s.sack_class_eligible = compute_any_sack_class_eligible(s.custom_classes, s.field_sack_slots) ? 1 : 0;
        s.broken_armor_slots = 0;
        s.class_shift_aborted = 0;
        s.class_shift_cooldown_s = 0.0f;
        s.hotbar_custom = 0;
        sf::active_hotbar_index(st) = 0;
        install_class_hotbar(s, klass);
        completed_class_shifts.push_back({player_id, a});
        emit(CombatEventKind::ClassShiftDone, st.entity_id, 0, p, a, 0.0f, class_name_view(klass));
        return true;
    }
    const bool in_sack = std::find(std::begin(s.field_sack_slots), std::end(s.field_sack_slots), a) !=
                         std::end(s.field_sack_slots);
    // Taking the active class again needs force or an earlier aborted shift, which is how a
    // half-dressed player finishes dressing.
    if (!(force || a != s.active_class_index || s.class_shift_aborted == 1)) return false;
    if (s.class_shift_cooldown_s > 0.0f) return false;
    // Force lifts the sack rule for the active class alone. With class 2 active and a sack of 0, 1
    // and 3, a forced 2 passes but a forced 4 is refused. The cooldown holds even when forced.
    if (!in_sack && !(force && a == s.active_class_index)) return false;
    // Of the two masked status bits, bit 0 must be set and bit 4 clear.
    if (ph != sf::kPhaseIdle || (cf::status_flags(st) & 0x11u) != 1) return false;
    if (sf::climbed_boss_id(st) != 0 || st.attached_rope_id != 0 || st.mount_id != 0) return false;
    if (st.parent_ship_id == 0) {
        float surface = 0.0f;
        // Aboard a ship the water is not asked about. With the surface at 10.0, feet at 9.3 pass
        // and feet at 9.1 are too deep; the negated comparison also refuses a NaN depth.
        if (aquatic_water_surface_y(arena, p.x, p.z, p.y, surface, colosseum.flood_level) &&
            !(surface - p.y < kDeepWater_m)) {
            return false;
        }
    }
    // The slot changes from here on. This restore has to stay ahead of the copy of bone_armor
    // below, so that the schedule starts from what is worn after it.
    if (s.has_pre_merchant_build == 1) restore_slot_from_pre_merchant(i);
    sf::shanty_instrument(st) = 0;
    if (st.rune_stroke_count != 0) {
        st.rune_strokes = 0;
        st.rune_stroke_count = 0;
    }
    if (s.verlet_grapple.phase != martial::kGrappleStowed) stow_own_grapple(i);
    if (st.parent_ship_id != 0) {
        if (ShipSlot* ship = find_ship(st.parent_ship_id)) {
            // The helm is released only if this combatant holds it; another helmsman keeps his.
            if (ship->net.helmsman_id == st.entity_id) ship->net.helmsman_id = 0;
        }
    }
    s.pending_attack = 0;
    s.queued_attack = 0;
    s.parry_request = 0;
    s.special_action = 0;
    s.bow_runtime = martial::BowRuntimeState{};
    s.sling_runtime = martial::SlingRuntimeState{};
    s.conduit_runtime = martial::ConduitRuntimeState{};
    // Only bit 7 survives here, and the stance mask below clears bits 0, 1, 3 and 8.
    st.ranged_state_flags &= 0x80;
    sf::whirl_phase(st) = 0;
    cf::stance_flags(st) &= 0xFEF4;
    s.pending_class_index = a;
    // A copy is kept, so a class list synced during the channel does not change the class being
    // put on.
    s.pending_class = klass;
    std::array<BoneArmorKind, kBuildBoneCount> live{};
    std::copy(std::begin(st.bone_armor), std::end(st.bone_armor), live.begin());
    // The plan starts from the armour actually worn, not from the active class, which lets a
    // player left half-dressed by an abort shift again correctly.
    s.class_shift_schedule = compute_class_shift_schedule_from_live(live, nullptr, klass.build, s.broken_armor_slots);
    s.class_shift_bare_window = 0;
    // The phase is given the schedule's own total, which keeps the channel and the armour steps on
    // the same clock.
    cf::enter_phase(st, combat_phase::kSackShift, s.class_shift_schedule.total_s);
    st.attack_kind = AttackKind::None;
    emit(CombatEventKind::ClassShiftStarted, st.entity_id, 0, p, a, s.class_shift_schedule.total_s,
         class_name_view(klass));
    return true;
}

// Puts on the class stored at the start, without repeating the start's checks on place, sack or
// cooldown.
void ArenaSim::complete_class_shift_channel(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    cf::clear_to_ready(st);
    s.class_shift_bare_window = 0;
    const CustomClassConfig klass = s.pending_class;
    // A slot without a player id skips the saved build but still gets the index, flags and hotbar
    // below.
    if (klass.build.has_build != 0 && st.player_id != 0) apply_player_saved_build(st.player_id, klass.build, true);
    s.active_class_index = s.pending_class_index;
    s.custom_class_active = 1;
    s.sack_class_eligible = compute_any_sack_class_eligible(s.custom_classes, s.field_sack_slots) ? 1 : 0;
    s.class_shift_aborted = 0;
    s.hotbar_custom = 0;
    sf::active_hotbar_index(st) = 0;
    install_class_hotbar(s, klass);
    repose_slot(slot);
    if (st.player_id != 0 && !sf::is_ai(st)) completed_class_shifts.push_back({st.player_id, s.pending_class_index});
    emit(CombatEventKind::ClassShiftDone, st.entity_id, 0, combatant_world_pos(st), s.pending_class_index, 0.0f,
         class_name_view(klass));
}

// Freezes the armour as it stands at phase_timer. active_class_index keeps the old class, and the
// aborted flag lets start_player_class_shift accept that class again.
void ArenaSim::abort_class_shift_half_dressed(int slot, bool drop_pouch) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    bool bare = false;
    evaluate_class_shift_armor_at_time(s.class_shift_schedule, st.phase_timer, st.bone_armor, st.worn_armor, bare);
    s.class_shift_bare_window = 0;
    s.class_shift_aborted = 1;
    if ((st.missing_bones & kSwordArmBones) == 0) cf::status_flags(st) &= static_cast<uint8_t>(~cf::kStatusEmptyHanded);
    // The effective weapon and offhand are written into the state while custom_loadout is still 0,
    // since the flag is set just after.
    if (cf::custom_loadout(st) == 0) {
        cf::weapon(st) = effective_weapon(st);
        st.offhand = effective_offhand(st);
    }
    cf::custom_loadout(st) = 1;
    // The base build takes the same half-dressed armour, so it matches the live state.
    std::memcpy(s.base_build.bone_armor, st.bone_armor, sizeof st.bone_armor);
    s.base_build.worn_armor = st.worn_armor;
    cf::custom_loadout(s.base_build) = 1;
    // Dropping the pouch costs a 12 s cooldown and leaves the phase untouched, so the caller must
    // settle it. Without the drop there is no new cooldown and the combatant is made ready here.
    if (drop_pouch) {
        s.class_shift_cooldown_s = kPouchCooldown_s;
        spawn_prop(kPropReagentPouch,
                   Transform{combatant_world_pos(st) + Vec3{0.0f, 0.35f, 0.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
                   Vec3{0.22f, 0.18f, 0.22f}, Vec3{1.2f, 2.4f, -1.0f}, Vec3{3.5f, 4.0f, -2.5f}, 0, 0, 0, kNoBone, 2, 0,
                   0);
    } else {
        cf::clear_to_ready(st);
    }
    repose_slot(slot);
}

// Without keep_mode this switches the custom class on and forgets an aborted shift. With it, a
// slot not using a custom class only has its list, sack and index refreshed, and its hotbar is
// left alone.
void ArenaSim::sync_player_custom_classes(uint64_t player_id, const std::vector<CustomClassConfig>& classes,
                                          const std::array<uint8_t, 3>& sack, uint8_t active_index, bool keep_mode) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    // The list comes from the backend: capped, names bounded, bytes in range.
    s.custom_classes.assign(classes.begin(), classes.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(classes.size(), kMaxCustomClasses)));
    for (CustomClassConfig& c : s.custom_classes) {
        c.build.standName[kStandNameCapacity - 1] = '\0';
        if (c.crest >= kClassCrestCount) c.crest = 0;
        for (ActionSlotSpec& a : c.actions) {
            if (a.kind >= kActionSlotKindCount) a.kind = 0;
        }
    }
    // Sack indices are stored unchecked, so readers must compare them with the list size, as
    // compute_any_sack_class_eligible does.
    for (size_t k = 0; k < 3; ++k) s.field_sack_slots[k] = sack[k];
    // An index out of range becomes 0, which is still out of range for an empty list; hence the
    // size test before the hotbar is installed.
    s.active_class_index = active_index < s.custom_classes.size() ? active_index : 0;
    if (!keep_mode) {
        s.class_shift_aborted = 0;
        s.custom_class_active = 1;
    } else if (s.custom_class_active == 0) {
        s.sack_class_eligible = 0;
        return;
    }
    s.sack_class_eligible = compute_any_sack_class_eligible(s.custom_classes, s.field_sack_slots) ? 1 : 0;
    if (s.hotbar_custom == 0 && s.active_class_index < s.custom_classes.size() &&
        s.custom_classes[s.active_class_index].enabled != 0) {
        install_class_hotbar(s, s.custom_classes[s.active_class_index]);
    }
}

void ArenaSim::export_player_class_runtime(uint64_t player_id, uint8_t& active_index, uint8_t& broken_slots,
                                           bool& aborted, float& cooldown_s, bool* class_active) const {
    // Defaults are written first, so an unknown player yields zeros and false rather than leftover
    // values.
    active_index = 0;
    broken_slots = 0;
    aborted = false;
    cooldown_s = 0.0f;
    if (class_active != nullptr) *class_active = false;
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return;
    const CombatantSlot& s = slots[static_cast<size_t>(i)];
    active_index = s.active_class_index;
    broken_slots = s.broken_armor_slots;
    aborted = s.class_shift_aborted != 0;
    cooldown_s = s.class_shift_cooldown_s;
    if (class_active != nullptr) *class_active = s.custom_class_active != 0;
}

// Eligibility is worked out from the slot's list and sack, so sync_player_custom_classes should
// run first. Running it afterwards without keep_mode would also wipe the aborted flag set here.
void ArenaSim::import_player_class_runtime(uint64_t player_id, uint8_t broken_slots, bool aborted, float cooldown_s,
                                           bool class_active) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    // Arriving in a crypt or on bank ground drops broken slots and the aborted flag, but the
    // cooldown is still taken over.
    if (arena == ArenaId::EmptyCryptCell || arena == ArenaId::PersonalCrypt ||
        is_player_on_safe_auto_bank_ground(player_id)) {
        s.broken_armor_slots = 0;
        s.class_shift_aborted = 0;
    } else {
        // Six bits are kept, one per armour slot: 0x47 becomes 0x07.
        s.broken_armor_slots = broken_slots & 0x3Fu;
        s.class_shift_aborted = aborted ? 1 : 0;
    }
    // Outside input: a cooldown that is not a finite non-negative number is none.
    s.class_shift_cooldown_s = std::isfinite(cooldown_s) ? std::clamp(cooldown_s, 0.0f, kPouchCooldown_s) : 0.0f;
    // A true value turns the custom class on, but a false one does not turn it off.
    if (class_active) {
        s.custom_class_active = 1;
    } else if (s.custom_class_active == 0) {
        s.sack_class_eligible = 0;
        return;
    }
    s.sack_class_eligible = compute_any_sack_class_eligible(s.custom_classes, s.field_sack_slots) ? 1 : 0;
}

}  // namespace tw
