// Class presets and saved builds written into a combatant, the backend's
// authoritative build and its deferral, saved builds the player puts on, and
// the build kept aside while merchant test gear is worn.
#include "server/sim/loadout/loadout_builds.h"

#include <algorithm>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"

namespace tw {

namespace {

// The five built-in weapons that stand for a base kind.
struct BuiltinWeaponAlias {
    uint16_t def_id;
    uint8_t weapon;
};
// Scanned after the two id ranges in weapon_for_builtin_def; these ids lie outside both, and three
// of them share weapon 0.
constexpr BuiltinWeaponAlias kBuiltinWeaponAliases[] = {
    {0xF05A, 0}, {0xF05C, 0}, {0xF05E, 18}, {0xF060, 17}, {0xF062, 0},
};

// Writes both counts whatever the weapon is, so a build without a bow or sling ends at zero
// instead of keeping the last one's ammunition. A bow gets 16 and 16, the sling 24 and 3.
void set_bow_or_sling_counts(CombatantState& st, uint8_t weapon) {
    const bool bow = weapon == kWeaponSkirmishShortbow || weapon == kWeaponHeavyYewWarbow;
    st.ranged_quiver_count = bow ? 16 : (weapon == kWeaponBalearicBoneSling ? 24 : 0);
    st.ranged_spare_bundles = bow ? 16 : (weapon == kWeaponBalearicBoneSling ? 3 : 0);
}

// The armour slots of `broken` lose their bones' armour.
void strip_broken_slots(CombatantState& st, uint8_t broken) {
    for (uint8_t slot = 0; slot < kArmorSlotCount; ++slot) {
        // Bit n of the mask stands for armour slot n: with broken = 5, bits 0 and 2 are set and
        // only those slots are stripped.
        if ((broken >> slot & 1u) == 0) continue;
        for (uint8_t b : kArmorSlotBones[slot]) {
            // An entry outside the bone range is skipped, since it would index past bone_armor.
            if (b >= kBoneSlotCount) continue;
            st.bone_armor[b] = 0;
            st.worn_armor = static_cast<uint16_t>(st.worn_armor & ~(1u << b));
        }
        // The rig no longer matches a bare preset, and restore_slot_from_pre_merchant reads a zero
        // here as "preset, no armour".
        cf::custom_loadout(st) = 1;
    }
}

}  // namespace

uint8_t default_weapon_for_loadout(uint8_t loadout) {
    // Indexed by loadout: 3 gives weapon 6, 4 gives weapon 5, and 9 falls outside the table and
    // gives 1.
    static constexpr uint8_t kWeapon[5] = {0, 1, 2, 6, 5};
    return loadout < 5 ? kWeapon[loadout] : 1;
}

uint8_t default_offhand_for_loadout(uint8_t loadout) {
    if (loadout == 0) return 1;
    if (loadout == 4) return 4;
    return 0;
}

bool weapon_is_two_handed(uint8_t weapon) { return weapon_row(weapon).two_handed != 0; }

// Callers load `out` with their fallback first and may ignore the result, because an unknown id
// leaves that fallback standing.
bool weapon_for_builtin_def(uint16_t id, uint8_t& out) {
    // 0xF001 to 0xF007 map to weapons 0 to 6 by plain subtraction.
    if (id >= 0xF001 && id <= 0xF001 + 6) {
        out = static_cast<uint8_t>(id - 0xF001);
        return true;
    }
    // 0xF03D to 0xF04D map to weapons 7 to 23, so 0xF03D gives 7. The range includes the
    // Loose-Bone Club (21), which a caller building a rig has to turn away itself.
    if (id >= 0xF036 + 7 && id <= 0xF036 + 23) {
        out = static_cast<uint8_t>(id - 0xF036);
        return true;
    }
    for (const BuiltinWeaponAlias& a : kBuiltinWeaponAliases) {
        if (a.def_id == id) {
            out = a.weapon;
            return true;
        }
    }
    return false;
}

void clear_weapon_scratch(CombatantState& st) {
    // 255 means that no driver is forced.
    sf::driver_override(st) = 255;
    cf::stance_flags(st) = 0;
    sf::club_hits_left(st) = 0;
    st.rune_strokes = 0;
    st.rune_stroke_count = 0;
    sf::cadence_beat(st) = 0;
    sf::in_ward_sigil(st) = 0;
}

void clear_build_scratch(CombatantState& st) {
    clear_weapon_scratch(st);
    // Only the top bit of the ranged flags outlives a build change.
    st.ranged_state_flags &= 0x80;
    st.ranged_ammo_kind = 0;
    st.ranged_quiver_count = 0;
    st.ranged_spare_bundles = 0;
    st.sling_plane = 0;
    sf::whirl_phase(st) = 0;
}

void apply_saved_build_to_state(CombatantState& st, LoadoutId loadout, const SavedBuildConfig& b) {
    // The clamp comes first because L picks the default weapon and decides on the mend charges: a
    // loadout of 9 is stored as 1.
    const uint8_t L = loadout < 5 ? loadout : 1;
    st.loadout = L;
    const uint8_t D = default_weapon_for_loadout(L);
    // Without a build the state becomes the bare preset: no armour, full armour condition, custom
    // flag off. Element and belt sidearm are not written on this path.
    if (b.has_build == 0) {
        cf::weapon(st) = D;
        st.offhand = default_offhand_for_loadout(loadout);
        clear_build_scratch(st);
        cf::custom_loadout(st) = 0;
        st.worn_armor = 0;
        std::memset(st.bone_armor, 0, sizeof st.bone_armor);
        std::memset(st.armor_condition, 100, sizeof st.armor_condition);
        st.stuck_arrow_count = 0;
        st.aux_byte_t = 0;
        // Class 4 starts with at least 6 charges; a higher count is kept.
        if (L == 4 && cf::mend_charges(st) <= 5) cf::mend_charges(st) = 6;
        return;
    }
    // Three steps in order: the weapon byte if below 24, then a built-in definition in item slot 0
    // overriding it, then the club check, which must come last because either source can name the
    // club. Byte 30 with definition 0xF05E gives D first and then 18.
    uint8_t w = b.mainWeapon < 24 ? b.mainWeapon : D;
    weapon_for_builtin_def(b.slotItemDefIds[0], w);
    if (w == kLooseBoneClub) w = D;
    cf::weapon(st) = w;

    // Clearing has to precede the counts, as it zeroes the quiver and the spare bundles.
    clear_build_scratch(st);
    set_bow_or_sling_counts(st, w);
    st.stuck_arrow_count = 0;
    st.aux_byte_t = 0;

    // A two-handed weapon leaves no room for an off-hand, so whatever the build names there is
    // ignored.
    if (weapon_is_two_handed(w)) {
        st.offhand = 0;
    } else {
        uint8_t o = b.offhand <= 4 ? b.offhand : 0;
        // The item definition counts only when the off-hand byte gives nothing. 0xF00A to 0xF00D
        // become 1 to 4, so 0xF00C gives 3; 0xF064 also gives 1.
        if (o == 0) {
            const uint16_t d = b.slotItemDefIds[1];
            if (d >= 0xF00A && d <= 0xF00D) o = static_cast<uint8_t>(d - 0xF009);
            if (d == 0xF064) o = 1;
        }
        // The sling is not paired with off-hand 2; the hand stays empty instead.
        if (w == kWeaponBalearicBoneSling && o == 2) o = 0;
        st.offhand = o;
    }
    cf::element(st) = b.spellElement < 4 ? b.spellElement : 2;
    uint8_t side = b.beltSidearm < 24 ? b.beltSidearm : kNoSidearm;
    // As with the main weapon, a built-in definition wins over the byte, and an unknown one leaves
    // `side` as it was.
    weapon_for_builtin_def(b.slotItemDefIds[2], side);
    cf::secondary_weapon(st) = side;
    cf::custom_loadout(st) = 1;
    st.worn_armor = 0;
    // The worn mask is rebuilt from the accepted values so that it agrees with bone_armor: pieces
    // on bones 0 and 3 give 9. A value above 4 counts as no armour and sets no bit.
    for (int i = 0; i < kBoneSlotCount; ++i) {
        st.bone_armor[i] = b.boneArmor[i] <= 4 ? b.boneArmor[i] : 0;
        if (st.bone_armor[i] != 0) st.worn_armor = static_cast<uint16_t>(st.worn_armor | (1u << i));
    }
    if (L == 4 && cf::mend_charges(st) <= 5) cf::mend_charges(st) = 6;
}

void ArenaSim::stow_own_grapple(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    s.verlet_grapple = martial::VerletGrappleRuntime{};
    st.grapple_whirl_u8 = 0;
    // Rope ids below 9000 stay attached; only those from 9000 up are let go with the grapple.
    if (st.attached_rope_id >= 9000) st.attached_rope_id = 0;
    if (st.tethered_rope_id >= 9000) st.tethered_rope_id = 0;
}

float ArenaSim::slot_max_health(int slot) const {
    const float m = slots[static_cast<size_t>(slot)].max_hp;
    // A slot maximum of zero or less counts as unset, and the shared anatomy value stands in.
    return m > 0.0f ? m : anatomy.anatomy_scalar_a;
}

// True only while the slot is untouched: build not modified, no kills, no deaths and no bone
// missing. An unknown player gets false.
bool ArenaSim::can_defer_authoritative_build(uint64_t player_id) const {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    const CombatantSlot& s = slots[static_cast<size_t>(i)];
    return (s.build_modified & 1u) == 0 && sf::kills(s.state) == 0 && sf::deaths(s.state) == 0 &&
           s.state.missing_bones == 0;
}

bool ArenaSim::player_has_modified_build(uint64_t player_id) const {
    const int i = slot_of_player(player_id);
    return i >= 0 && i < kCombatantSlotCount && (slots[static_cast<size_t>(i)].build_modified & 1u) != 0;
}

bool ArenaSim::apply_authoritative_build(uint64_t player_id, LoadoutId loadout, const SavedBuildConfig* build) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    // Every refusal comes before the first write, so a false return leaves the slot as it was.
    if (!can_defer_authoritative_build(player_id)) return false;
    const uint8_t ph = sf::phase(st);
    if (ph != sf::kPhaseIdle && ph != sf::kPhaseRising) return false;
    for (uint8_t c : st.armor_condition) {
        if (c < 100) return false;
    }
    // Half a point of health is forgiven: with a maximum of 100, 99.5 passes and 99.4 does not.
    // The worn mask must also match the base build, so a rig that has lost or changed a piece is
    // refused.
    const bool fit = st.hp >= slot_max_health(i) - 0.5f && st.worn_armor == s.base_build.worn_armor;
    if (!fit) return false;
    if (arena != ArenaId::PersonalCrypt && can_cast_sanctuary_safe(st)) return false;

    // A null build and one with has_build at 0 both mean the class preset, which does not count as
    // owned gear.
    if (build != nullptr && build->has_build != 0) {
        apply_saved_build_to_state(st, loadout, *build);
        s.wears_owned_gear = 1;
        sf::first_rise_stage(st) = 5;
    } else {
        // The backend's loadout byte is outside input: above 4 it reads as 1.
        apply_preset_to_state(st, loadout < 5 ? loadout : 1, true);
        s.wears_owned_gear = 0;
    }
    // The copy kept for merchant gear belongs to the replaced build; dropping it stops a later
    // restore from bringing that build back.
    s.has_pre_merchant_build = 0;
    s.pre_merchant_flag = 0;
    s.pre_merchant_build = CombatantState{};
    s.authoritative_build_applied = 1;
    // The inventory is emptied before seeding so that no counts of the old build's weapons survive
    // in it.
    s.ranged_inventory = martial::RangedFamilyInventory{};
    martial::seed_ranged_family_from_state(st, s.ranged_inventory, true);
    s.pre_merchant_ranged_inventory = martial::RangedFamilyInventory{};
    // The backend's build is the whole rig now: no piece of the old one remains.
    s.worn_ids = WornItemIds{};
    s.pre_merchant_worn_ids = WornItemIds{};
    // Must follow the writes above, since it copies the base build out of the live state.
    save_slot_base_build(i);
    repose_slot(i);
    return true;
}

// With keep_condition the build goes on in any phase and injuries carry over; without it the
// player must be idle or rising and comes out healed.
bool ArenaSim::apply_player_saved_build(uint64_t player_id, const SavedBuildConfig& build, bool keep_condition) {
    const int i = slot_of_player(player_id);
    if (build.has_build == 0 || i < 0 || i >= kCombatantSlotCount) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    const uint8_t ph = sf::phase(st);
    if (!keep_condition && ph != sf::kPhaseIdle && ph != sf::kPhaseRising) return false;
    // Test gear comes off first, so that its counts are not laid aside as the player's own. This
    // can lower health, which is why the values below are read afterwards.
    if (s.has_pre_merchant_build == 1) restore_slot_from_pre_merchant(i);

    const float hp = st.hp;
    const float stamina = st.stamina;
    const uint16_t missing = st.missing_bones;
    uint8_t condition[kBoneSlotCount];
    std::memcpy(condition, st.armor_condition, sizeof condition);
    // The bow or sling in hand lays its live counts aside before the build is
    // written. The weapon change then saves nothing more: the state holds the
    // new build's fresh counts by then, and saving those over the family
    // would empty the quiver of a bow laid aside for a sword.
    martial::seed_ranged_family_from_state(st, s.ranged_inventory, false);

    apply_saved_build_to_state(st, st.loadout, build);
    martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, kNoWeapon, effective_weapon(st));

    if (keep_condition) {
        st.hp = std::min(hp, slot_max_health(i));
        st.stamina = stamina;
        st.missing_bones = missing;
        std::memcpy(st.armor_condition, condition, sizeof condition);
        // The saved build has just written full armour, so slots already broken are stripped
        // again.
        strip_broken_slots(st, s.broken_armor_slots);
        // A missing sword-arm bone leaves the player empty-handed, and a missing shield-arm bone
        // takes the off-hand, whatever the build names.
        if ((missing & kSwordArmBones) != 0) cf::status_flags(st) |= cf::kStatusEmptyHanded;
        if ((missing & kShieldArmBones) != 0) st.offhand = 0;
    } else {
        st.missing_bones = 0;
        // Clears status bits 3 and 4 and keeps the rest.
        cf::status_flags(st) &= 0xE7;
        st.hp = slot_max_health(i);
        st.stamina = 100.0f;
        s.broken_armor_slots = 0;
        s.class_shift_aborted = 0;
    }
    s.has_pre_merchant_build = 0;
    // From here can_defer_authoritative_build answers false, so the backend's build can no longer
    // replace this one.
    s.build_modified = 1;
    s.wears_owned_gear = 1;
    save_slot_base_build(i);
    repose_slot(i);
    return true;
}

void ArenaSim::take_pre_merchant_copy(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    // Only the first test piece takes a copy. A second would otherwise store the test gear as the
    // player's own build.
    if ((s.has_pre_merchant_build & 1u) != 0) return;
    // The live counts go into the inventory before it is copied, or shots already spent would come
    // back on restore.
    martial::seed_ranged_family_from_state(s.state, s.ranged_inventory, false);
    // The base build is copied, not the live state, so a weapon merely taken up from the hotbar is
    // not kept as the build's.
    s.pre_merchant_build = s.base_build;
    s.pre_merchant_ranged_inventory = s.ranged_inventory;
    s.pre_merchant_worn_ids = s.worn_ids;
    s.pre_merchant_flag = s.wears_owned_gear;
    s.has_pre_merchant_build = 1;
}

void ArenaSim::restore_slot_from_pre_merchant(int slot) {
    if (slot < 0 || slot >= kCombatantSlotCount) return;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    if (s.has_pre_merchant_build != 1) return;
    CombatantState& st = s.state;
    const CombatantState m = s.pre_merchant_build;
    const uint8_t e0 = effective_weapon(st);
    // Only build fields come back. Stamina and missing bones stay live and health is at most
    // lowered, so taking test gear off heals nothing.
    st.loadout = m.loadout;
    cf::weapon(st) = cf::weapon(m);
    st.offhand = m.offhand;
    cf::element(st) = cf::element(m);
    cf::secondary_weapon(st) = cf::secondary_weapon(m);
    cf::mend_charges(st) = cf::mend_charges(m);
    clear_weapon_scratch(st);
    // Has to follow clear_weapon_scratch, which resets the driver to 255.
    sf::driver_override(st) = sf::driver_override(m);
    s.bow_runtime = martial::BowRuntimeState{};
    s.sling_runtime = martial::SlingRuntimeState{};
    s.conduit_runtime = martial::ConduitRuntimeState{};
    std::memcpy(st.bone_armor, m.bone_armor, sizeof st.bone_armor);
    cf::custom_loadout(st) = cf::custom_loadout(m);
    st.worn_armor = m.worn_armor;
    // A preset is rebuilt from its loadout number, with armour and ranged fields cleared, instead
    // of trusting the copied weapon and off-hand.
    if (cf::custom_loadout(m) == 0) {
        cf::weapon(st) = default_weapon_for_loadout(m.loadout);
        st.offhand = default_offhand_for_loadout(m.loadout);
        sf::driver_override(st) = 255;
        st.ranged_ammo_kind = 0;
        st.ranged_quiver_count = 0;
        st.ranged_spare_bundles = 0;
        st.sling_plane = 0;
        cf::custom_loadout(st) = 0;
        st.worn_armor = 0;
        std::memset(st.bone_armor, 0, sizeof st.bone_armor);
    }
    // The kept inventory must be back in place before the sync below reads from it.
    s.ranged_inventory = s.pre_merchant_ranged_inventory;
    s.pre_merchant_ranged_inventory = martial::RangedFamilyInventory{};
    s.worn_ids = s.pre_merchant_worn_ids;
    s.pre_merchant_worn_ids = WornItemIds{};
    // The restored inventory's family of the weapon now in hand sets the
    // state's ranged fields (nothing is saved first: the test gear's counts
    // were never the player's).
    martial::sync_ranged_family_on_weapon_change(st, s.ranged_inventory, 24, effective_weapon(st));
    (void)e0;
    st.ranged_state_flags &= 0x80;
    sf::whirl_phase(st) = 0;
    sf::in_ward_sigil(st) = 0;
    s.base_build = m;
    // Uses the kept ownership flag before it is zeroed below; a bare preset never counts as owned
    // gear.
    s.wears_owned_gear = cf::custom_loadout(s.base_build) != 0 ? s.pre_merchant_flag : 0;
    s.has_pre_merchant_build = 0;
    s.pre_merchant_flag = 0;
    s.pre_merchant_build = CombatantState{};
    // The maximum caps health but does not refill it.
    st.hp = std::min(st.hp, slot_max_health(slot));
    repose_slot(slot);
}

bool ArenaSim::restore_player_from_pre_merchant(uint64_t player_id) {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount || slots[static_cast<size_t>(i)].has_pre_merchant_build != 1) return false;
    restore_slot_from_pre_merchant(i);
    return true;
}

bool ArenaSim::player_has_merchant_test_gear(uint64_t player_id) const {
    const int i = slot_of_player(player_id);
    return i >= 0 && i < kCombatantSlotCount && (slots[static_cast<size_t>(i)].has_pre_merchant_build & 1u) != 0;
}

// Gear counts when it is owned or sack_class_eligible is 1, and never while a pre-merchant copy is
// held, because the player is then wearing test gear.
bool ArenaSim::player_gear_value_eligible(uint64_t player_id) const {
    const int i = slot_of_player(player_id);
    if (i < 0 || i >= kCombatantSlotCount) return false;
    const CombatantSlot& s = slots[static_cast<size_t>(i)];
    return ((s.wears_owned_gear & 1u) != 0 || s.sack_class_eligible == 1) && s.has_pre_merchant_build == 0;
}

}  // namespace tw
