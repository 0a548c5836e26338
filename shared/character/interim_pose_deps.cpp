// Interim forms of neighbouring rules; see interim_pose_deps.h.
#include "shared/character/interim_pose_deps.h"

#include <algorithm>
#include <cmath>

#include "shared/character/pose_state_fields.h"

namespace tw {

// The row position is the weapon id: presets, main_weapon and belt_sidearm all index this table,
// so rows must keep their order.
const WeaponStats kWeapons[kWeaponKindCount] = {
    {"Arming Sword", 0.92f, 5.4f, 1.3f, false},
    {"Zweihander", 1.52f, 5.05f, 3.2f, true},
    {"Crypt Maul", 1.18f, 4.95f, 4.6f, true},
    {"Ossuary Dagger", 0.48f, 5.65f, 0.65f, false},
    {"Flanged Mace", 0.78f, 5.25f, 1.85f, false},
    {"Soul-Censer", 0.82f, 5.3f, 1.5f, false},
    {"Elemental Great-Staff", 1.64f, 5.25f, 2.2f, true},
    {"Duelist Wand", 0.64f, 5.55f, 0.72f, false},
    {"Conduit Rod", 0.72f, 5.45f, 1.05f, false},
    {"Necromancer's Staff", 1.68f, 5.2f, 2.15f, true},
    {"Tourney Longsword", 0.92f, 5.4f, 1.3f, false},
    {"Tourney Zweihander", 1.52f, 5.05f, 3.2f, true},
    {"Tourney Maul", 1.18f, 4.95f, 4.6f, true},
    {"Skirmish Shortbow", 1.16f, 5.5f, 1.1f, true},
    {"Heavy Yew Warbow", 1.78f, 5.15f, 1.85f, true},
    {"Balearic Bone-Sling", 0.86f, 5.55f, 0.48f, false},
    {"War Spear", 1.62f, 5.35f, 1.85f, false},
    {"Halberd", 1.92f, 5.0f, 3.4f, true},
    {"Boarding Axe", 0.84f, 5.42f, 1.65f, false},
    {"Dane Axe", 1.38f, 5.08f, 3.1f, true},
    {"Morning-Star Flail", 0.96f, 5.25f, 2.15f, false},
    {"Loose-Bone Club", 0.68f, 5.45f, 1.15f, false},
    {"Grappling Hook", 0.72f, 5.38f, 1.4f, true},
    {"Jousting Lance", 3.4f, 4.92f, 4.2f, true},
};

namespace {

struct LoadoutPreset { uint8_t weapon, offhand, armor; };
// Loadouts above 4 read row 1. The third value is the material of a worn bone that has none of its
// own.
constexpr LoadoutPreset kPresets[5] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 2}, {6, 0, 1}, {5, 4, 1}};
const LoadoutPreset& preset(const CombatantState& s) { return kPresets[s.loadout > 4 ? 1 : s.loadout]; }

constexpr float kOffhandWeightKg[5] = {0.0f, 3.2f, 4.4f, 0.9f, 1.1f};
constexpr float kLinenKg[12] = {0.8f, 1.2f, 0.6f, 0.2f, 0.4f, 0.3f, 0.4f, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f};
constexpr float kIronKg[12] = {3.4f, 6.4f, 2.6f, 0.7f, 1.9f, 1.4f, 1.9f, 1.4f, 2.2f, 2.0f, 2.2f, 2.0f};

// The bone is not range-checked, so callers must pass 0 to 11. Materials outside 1 to 4 weigh
// nothing.
float bone_armor_kg(int bone, uint8_t material) {
    switch (material) {
        case 1: return kLinenKg[bone];
        case 2: return kIronKg[bone];
        case 3: return kIronKg[bone] * 0.62f;
        case 4: return kIronKg[bone] * 1.28f;
        default: return 0.0f;
    }
}

}  // namespace

uint8_t effective_weapon(const CombatantState& s) {
    return s.custom_class != 0 ? s.main_weapon : preset(s).weapon;
}

// A custom weapon id wraps at the table size, so 25 reads row 1, while effective_weapon returns
// the stored id unchanged.
const WeaponStats& effective_weapon_stats(const CombatantState& s) {
    return kWeapons[s.custom_class != 0 ? s.main_weapon % kWeaponKindCount : preset(s).weapon];
}

uint8_t effective_offhand(const CombatantState& s) {
    if (effective_weapon_stats(s).two_handed) return 0;
    return s.custom_class != 0 ? s.offhand : preset(s).offhand;
}

float compute_carried_weight_kg(const CombatantState& s, const InventoryItem* /*bag*/) {
    float kg = 0.0f;
    if ((pose_fields::status_flags(s) & 0x08) == 0) {
        kg = effective_weapon_stats(s).weight_kg;
        if ((s.missing_bones & 0x30) == 0) {
            const uint8_t off = effective_offhand(s);
            // Off-hand kinds of 5 or more weigh nothing, which keeps the index inside the table.
            kg = kg + (off < 5 ? kOffhandWeightKg[off] : 0.0f);
        }
    }
    if (s.belt_sidearm <= 23) kg = kg + 0.65f * kWeapons[s.belt_sidearm].weight_kg;
    for (int b = 0; b < 12; ++b) {
        // Stays 0 for an unworn bone. A custom build ignores the worn mask, so its stored material
        // always applies.
        uint8_t m = 0;
        if (s.custom_class != 0) {
            m = s.bone_armor[b];
        } else if ((s.worn_armor >> b) & 1u) {
            m = s.bone_armor[b] != 0 ? s.bone_armor[b] : preset(s).armor;
        }
        kg = kg + bone_armor_kg(b, m);
    }
    if (s.carry_kind != 0) kg = kg + 10.0f;
    return kg;
}

const LineageTraits kLineageTraitsTable[2] = {
    {"Skeleton", false, 0},
    {"Human", true, 1},
};

namespace martial {

bool is_mordhau_overhead_strike(const CombatantState& s) {
    const bool zwei = s.custom_class != 0 ? s.main_weapon == 1 : (s.loadout == 1 || s.loadout > 4);
    const uint8_t k = static_cast<uint8_t>(s.attack_kind);
    return (pose_fields::stance_flags(s) & 0x2) != 0 && zwei && (k == 3 || k == 4);
}

// Builds the aim rotation first, then places every point from the anchor along its right, up and
// forward axes. Lengths are multiplied by the body scale, so the whole frame grows with the
// archer.
BowSightFrame compute_bow_sight_frame(const Vec3& pos, float yaw, float pitch, float body_scale,
                                      bool warbow, float draw_time, bool tremor, float clock) {
    BowSightFrame out;
    // The draw_time value of a full draw. A time of 0.19 without the warbow gives a fraction of
    // 0.5, and longer draws stay at 1.
    const float full = warbow ? 0.85f : 0.38f;
    out.draw_fraction = std::clamp(draw_time / full, 0.0f, 1.0f);
    // A scale of 0.1 or less, such as an unset 0, becomes 1 instead of the lower limit; 0.2 is
    // then raised to 0.5.
    float s = body_scale > 0.1f ? body_scale : 1.0f;
    s = std::clamp(s, 0.5f, 3.0f);
    out.arrow_length = (warbow ? 0.92f : 0.76f) * s;
    // Sways yaw by up to about 1.35 degrees and pitch by up to 1.1, at different rates so the two
    // do not move in step. This must come before the rotation is built, so that hands and arrow
    // shake together.
    if (tremor) {
        yaw = yaw + std::sin(clock * 17.5f) * 0.023561945f;
        pitch = pitch + std::cos(clock * 21.0f + 0.6f) * 0.019198623f;
    }
    // Pitch turns about the right axis and yaw about the vertical, so the right axis stays level
    // and the bow never rolls.
    out.aim_rotation = Quat::from_axis_angle({0, 1, 0}, yaw) * Quat::from_axis_angle({1, 0, 0}, pitch);
    const Vec3 R = out.aim_rotation.rotate({1, 0, 0});
    const Vec3 U = out.aim_rotation.rotate({0, 1, 0});
    const Vec3 F = out.aim_rotation.rotate({0, 0, -1});
    out.aim_forward = F;
    out.anchor = pos + Vec3{0.0f, 1.54f * s, 0.0f} + R * (0.095f * s) + U * (0.014f * s) + F * (0.08f * s);
    const float d0 = (warbow ? 0.50f : 0.49f) * s;
    const float d1 = (warbow ? 0.28f : 0.30f) * s;
    // The nock moves back towards the anchor as the draw grows. For a warbow at scale 1 the
    // distance falls from 0.50 to 0.28, with 0.39 at half draw.
    const float d = d0 + (d1 - d0) * out.draw_fraction;
    out.nock = out.anchor + R * (0.022f * s) - U * (0.036f * s) + F * d;
    // The nock sits right of and below the anchor, so the arrow is aimed at a point 18 units
    // (times scale) down the sight line instead of parallel to it. Arrow and line of sight
    // therefore meet at that distance.
    const Vec3 toward = out.anchor + F * (18.0f * s) - out.nock;
    out.tip = out.nock + normalize_or_zero(toward) * out.arrow_length;
    out.grip = out.anchor + F * (0.68f * s) - R * (0.092f * s) - U * (0.052f * s);
    return out;
}

}  // namespace martial
}  // namespace tw
