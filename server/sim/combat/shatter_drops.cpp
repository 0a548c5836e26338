// What falls from a shattered skeleton besides its bones, and the gold worth
// of what an outlaw loses.
#include "server/sim/combat/shatter_drops.h"

#include <algorithm>
#include <cmath>

#include "server/sim/combat/bone_hits.h"
#include "server/sim/loadout/worn_items.h"
#include "shared/character/weapons.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

// Prices the gear an outlaw has at risk, throws down a shattered combatant's weapon and intake,
// and strips a build bare. The helpers work on the same combatant slot, and shatter_skeleton
// relies on their order: the estimate comes first, a positive one suppresses the weapon drop, the
// intake spills next, and the strip follows last because it clears the very fields the estimate
// reads.
constexpr PropKind kPropReagentPouchDrop = 27;
// Keeps the bundle's count within the uint8_t it is stored in: 160 arrows are cut to 136.
constexpr int kMaxDroppedArrows = 136;
constexpr uint8_t kPouchReagentKind = 2;       // the bloodied-claim reagent; does not count as the spill's own
constexpr float kGoldPerWeaponKg = 35.0f;
constexpr int kBoneArmorGold[5] = {0, 14, 22, 0, 0};
constexpr int kOffhandGold[5] = {0, 90, 123, 25, 31};   // round(89.6, 123.2, 25.2, 30.8)

// The bone a spent club was made from, by bits 3-4 of its byte: bone, prop
// kind and half extents.
struct ClubBone { uint8_t bone; PropKind kind; Vec3 half; };
constexpr ClubBone kClubBones[4] = {
    {10, 0, {0.08f, 0.22f, 0.08f}},   // thigh
    {6, 0, {0.08f, 0.22f, 0.08f}},    // upper arm
    {11, 0, {0.08f, 0.22f, 0.08f}},   // shin
    {10, 1, {0.15f, 0.15f, 0.15f}},   // a skull
};

// The off-hand a class carries anyway counts nothing in its gear value.
uint8_t class_offhand(LoadoutId loadout) { return loadout == 0 ? 1 : loadout == 4 ? 4 : 0; }

}  // namespace

int ArenaSim::estimate_bloodied_gear_value_gold(const CombatantState& st) const {
    // A result of 0 also tells shatter_skeleton that nothing is bloodied, so a plain class build
    // drops its weapon and off-hand as props.
    if (cf::custom_loadout(st) == 0) return 0;
    int gold = 0;
    if ((st.flags & cf::kStatusEmptyHanded) == 0) {
        const WeaponKind w = static_cast<WeaponKind>(st.main_weapon % 24);
        // The class's own weapon adds nothing; a 2 kg weapon that passes both tests adds 2 * 35 =
        // 70 gold.
        if (w != kWeaponOssuaryDagger && w != class_weapon(st.loadout))
            gold += round_half_away_to_int(weapon_row(w).weight_kg * kGoldPerWeaponKg);
        // The 1 to 4 test keeps the table index in range. With a one-handed weapon, loadout 0
        // gains nothing for off-hand 1 but 123 gold for off-hand 2.
        if (weapon_row(w).two_handed == 0 && st.offhand >= 1 && st.offhand <= 4 && st.offhand != class_offhand(st.loadout))
            gold += kOffhandGold[st.offhand];
    }
    for (uint8_t a : st.bone_armor) gold += a < 5 ? kBoneArmorGold[a] : 0;
    return gold;
}

float blazing_skull_burn_s(uint8_t oil, float blazing_s) {
    const uint8_t o = std::min<uint8_t>(oil, 127);
    const float oil_s = o == 0 ? 0.0f : static_cast<float>(o) / 127.0f * 180.0f;
    // With neither oil nor blaze the result is still 18 s, so the caller has to decide first
    // whether the skull burns at all.
    return std::clamp(std::max(blazing_s, oil_s), 18.0f, 45.0f);
}

void drop_shattered_weapon(ArenaSim& sim, int slot, const SkeletonPose& pose, WeaponKind weapon, const Vec3& dir) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(slot)];
    const CombatantState& st = S.state;
    if (weapon == kLooseBoneClub && cf::custom_loadout(st) != 0) {
        // A byte of 0x10 shifts down to 2 and picks the shin; the mask with 3 keeps the index
        // inside the four entries.
        const ClubBone& b = kClubBones[(st.bone_club >> 3) & 3u];
        sim.spawn_prop(b.kind, pose.weapon_grip, b.half, dir * 3.8f + Vec3{0, 3.0f, 0}, Vec3{5, 4, -6}, st.loadout,
                       0, 0, b.bone, 2, 0, 0);
        return;
    }
    // A seeded weapon falls as itself, not as a plain one of its kind.
    uint16_t def = 0, seed = 0;
    // Runs before the spawn because the prop is given the def and seed found here.
    take_item_id(S.worn_ids, kWornMainWeapon, 1, weapon, def, seed);
    sim.spawn_prop(prop_kind_for_weapon(weapon), pose.weapon_grip, weapon_prop_half_extents(weapon),
                   dir * 4.5f + Vec3{0, 3.5f, 0}, Vec3{5, 4, -6}, st.loadout, weapon, 0, kNoBone, 2, def, seed);
    if (weapon != kWeaponSkirmishShortbow && weapon != kWeaponHeavyYewWarbow) return;
    const int arrows = S.ranged_inventory.bow_quiver + S.ranged_inventory.bow_spare;
    if (arrows <= 0) return;
    const uint64_t id = sim.spawn_prop(kPropArrowBundle, Transform{pose.chest_point + Vec3{0.18f, 0.12f, 0.14f}, Quat{}},
                                       Vec3{0.1f, 0.24f, 0.1f}, dir * 2.8f + Vec3{0, 2.6f, 0}, Vec3{3, -4, 2.5f}, 0,
                                       0, 0, kNoBone, 2, 0, 0);
    // The bundle carries its arrow count where other props carry theirs.
    if (id != 0 && !sim.loose_props.empty() && sim.loose_props.back().net.kind == kPropArrowBundle)
        sim.loose_props.back().ordnance_count = static_cast<uint8_t>(std::min(arrows, kMaxDroppedArrows));
}

void spill_shattered_intake(ArenaSim& sim, int slot, const Vec3& point) {
    ArenaSim::CombatantSlot& S = sim.slots[static_cast<size_t>(slot)];
    int j = 0;
    bool holds_reagents = false;
    for (InventoryItem& it : S.intake) {
        if (it.category == 0) continue;
        // Items fan out in a rising spiral, 0.72 rad and 5 cm apart. The tenth, at 6.48 rad, has
        // passed a full turn but starts 0.45 m above the first, so the two do not overlap. Empty
        // entries do not advance j and leave no gap.
        const float fj = static_cast<float>(j);
        const float c = std::cos(0.72f * fj), s = std::sin(0.72f * fj);
        const Vec3 at = point + Vec3{0.45f * c, 0.65f + 0.05f * fj, 0.45f * s};
        const Vec3 vel{2.8f * c, 2.6f, 2.8f * s};
        ArenaSim::ItemDropMotion m;
        m.half[0] = Vec3{0.06f, 0.46f, 0.06f};
        m.half[1] = Vec3{0.18f, 0.2f, 0.08f};
        m.half[2] = Vec3{0.14f, 0.12f, 0.12f};
        for (Vec3& v : m.vel) v = vel;
        m.spin[0] = Vec3{3, 5, -2};
        m.spin[1] = Vec3{-2.5f, 4, 2.5f};
        m.spin[2] = Vec3{4, -5, 3};
        m.spin[3] = Vec3{3, 4, -2.5f};
        // Has to look at the item before the entry is reset below.
        if (it.category == 4 && it.subtype != kPouchReagentKind) holds_reagents = true;
        (void)sim.drop_item_as_prop(slot, it, at, m);
        it = InventoryItem{};
        ++j;
    }
    // An empty intake leaves no pouch, while a spill whose only reagents are of kind 2 still does.
    if (j > 0 && !holds_reagents)
        sim.spawn_prop(kPropReagentPouchDrop, Transform{point + Vec3{-0.32f, 0.52f, 0.28f}, Quat{}},
                       Vec3{0.2f, 0.17f, 0.2f}, Vec3{-1.6f, 2.2f, 1.4f}, Vec3{3, 4, -2}, 0, 0, 0, kNoBone, 2, 0, 0);
}

void strip_bloodied_build(ArenaSim::CombatantSlot& s) {
    auto strip = [](CombatantState& st) {
        st.custom_class = 0;
        st.offhand = 0;
        st.worn_armor = 0;
        std::fill(std::begin(st.bone_armor), std::end(st.bone_armor), uint8_t{0});
        st.belt_sidearm = 24;
        st.flags = static_cast<uint8_t>(st.flags | cf::kStatusEmptyHanded);
    };
    // The base build gets the same treatment as the live state, so the two agree on the lost gear.
    strip(s.state);
    strip(s.base_build);
    s.has_pre_merchant_build = 0;
    s.pre_merchant_flag = 0;
}

}  // namespace tw
