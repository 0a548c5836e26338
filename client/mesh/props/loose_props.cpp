// Loose props: bones (sculpted when the detail allows), dropped gear,
// crates, the pole banner, pouch, quiver, flopping creature and cannon shot,
// each in the prop's own frame and taken back out when it passes the budget.
#include "client/mesh/props/loose_props.h"
#include "client/assets/armor_sculpt_library.h"

#include "client/mesh/props/harbor_crate_hook.h"
#include "client/mesh/characters/offhand_items.h"
#include "client/render/blazing_skull_thermal.h"
#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/characters/blazing_skull_mesh.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "client/mesh/characters/skeleton_body.h"
#include "shared/items/armor_slots.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Detail gates of the vertex budget.
constexpr uint64_t kLooseDetailBudget = 680000;
// The gate is tested with a strict greater-than, so 1200000 is the smallest budget that can let a
// prop keep a detail above 1.
constexpr uint64_t kLooseFullDetailBudget = 1199999;
// Headroom is counted from the vertices already in the batch: with fewer than 24000 left below the
// budget, a prop drops to detail 0 unless bones are instanced.
constexpr uint64_t kLooseHeadroom = 24000;
// With less room than this the detail is capped at 1 rather than dropped to 0.
constexpr uint64_t kLooseFullHeadroom = 60000;
constexpr uint64_t kLooseReducedHeadroom = 18000;

// Indexed by BoneId. A sculpted bone whose half length equals its entry is drawn at scale 1.
constexpr float kRefSize_m[kBoneCount] = {0.10f,  0.23f,  0.13f,  0.045f, 0.165f, 0.155f,
                                          0.165f, 0.155f, 0.215f, 0.215f, 0.215f, 0.215f};
constexpr Vec3 kLooseEyeColour{0.98f, 0.44f, 0.10f};
constexpr Vec3 kRedSkullTint{0.92f, 0.24f, 0.22f};
constexpr Vec3 kBurningTint{1.42f, 0.52f, 0.10f};
// One heat value feeds both the charring of the bone and the flame mesh, so the two agree.
constexpr uint8_t kLooseHeat = 127;
constexpr uint8_t kHelmetLoadout = 2;
constexpr uint8_t kIntactCondition = 100;
constexpr LoadoutId kIronPlateLoadout = 1;
constexpr LoadoutId kVestmentLoadout = 3;
// Dropped weapons and off-hand items burn with Fire; a bow shows a full quiver.
constexpr ElementKind kLooseElement = 2;
constexpr uint8_t kLooseArrowCount = 16;

using K = LoosePropKind;
// The record carries its kind as a raw byte that may lie outside the enum, so the enum value is
// cast to a byte and not the other way round.
constexpr bool is(uint8_t kind, K k) { return kind == static_cast<uint8_t>(k); }

// Dropped weapons: prop kind -> weapon kind.
struct LooseWeapon {
    uint8_t prop, weapon;
};
// The two numberings have no fixed offset (prop 4 is weapon 0, 10 is 3, 38 is 22), hence a table.
// Weapon 21 has no entry: prop 37 is the flopping creature.
constexpr LooseWeapon kLooseWeapons[] = {
    {4, 0},   {5, 1},   {6, 2},   {10, 3},  {11, 4},  {12, 5},  {13, 6},  {21, 7},
    {22, 8},  {23, 9},  {24, 10}, {25, 11}, {26, 12}, {28, 13}, {29, 14}, {30, 15},
    {32, 16}, {33, 17}, {34, 18}, {35, 19}, {36, 20}, {38, 22}, {39, 23},
};

// The flame's flicker on a burning skull, from the clock and the id's low byte.
float burn_flicker(float clock, uint64_t id) {
    // The low byte shifts the phase of both waves, so neighbouring ids flicker apart while ids 256
    // apart flicker together. The result stays between 0.70 and 1.06, that is 0.88 plus or minus
    // 0.18.
    const float b = static_cast<float>(id & 0xFFu);
    return 0.88f + 0.12f * sin_f(9.5f * clock + 0.17f * b) + 0.06f * cos_f(17.3f * clock + 0.289f * b);
}

martial::BlazingSkullThermal loose_thermal(const MeshBatch& batch, uint64_t id) {
    return martial::evaluate_blazing_skull_thermal(kLooseHeat, Vec3{}, batch.clock, static_cast<uint32_t>(id));
}

// The weight is not clamped here; char_bones passes weights that already lie in 0 to 1.
Vec3 mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// Step 7: bone vertices appended since `first` char toward the flame, the
// face side more, the dark-shaded parts glowing like embers.
void char_bones(MeshBatch& batch, size_t first, const martial::BlazingSkullThermal& th) {
    for (size_t v = first; v < batch.vertices.size(); ++v) {
        GpuVertex& g = batch.vertices[v];
        // The fourth colour component is the material value, and bone is marked by a negative one
        // whose size is its shade. Vertices of other materials keep their colour, and so does one
        // whose value is not a number.
        const float m = g.col[3];
        if (!(m < 0.0f)) continue;
        const float a = clampf(-m, 0.08f, 1.0f);
        // The face side is toward negative z in the prop's own frame: the term is 0 at z 0.05 and
        // reaches 1 near z -0.142.
        const float face = (0.05f - g.local_pos[2]) * 5.2f;
        // Shade 0.26 or darker gets no flame and 0.82 or lighter the full share; 0.54 gives one
        // half. The back of the skull still takes 0.72 of that share.
        const float w = clampf((a - 0.26f) / 0.56f, 0.0f, 1.0f) * (0.72f + 0.28f * clampf(face, 0.0f, 1.0f));
        Vec3 c = mix(th.char_colour, th.flame_colour, w);
        // Embers start below shade 0.28. At the floor of 0.08 the weight is 0.68 * 0.84, about
        // 0.57, so some char colour always remains.
        c = mix(c, th.ember_colour * 1.12f, 0.68f * clampf((0.28f - a) * 4.2f, 0.0f, 1.0f));
        g.col[0] = c.x;
        g.col[1] = c.y;
        g.col[2] = c.z;
    }
}

// Moves only the positions of vertices from `first` on. The scale is uniform, so the normals stay
// right, and local positions keep their unscaled values. Each moved point is tracked again for the
// bounds.
void scale_about(MeshBatch& batch, size_t first, const Vec3& pivot, float s) {
    for (size_t v = first; v < batch.vertices.size(); ++v) {
        float* p = batch.vertices[v].pos;
        const Vec3 q = pivot + (Vec3{p[0], p[1], p[2]} - pivot) * s;
        p[0] = q.x;
        p[1] = q.y;
        p[2] = q.z;
        batch.track_bounds(q);
    }
}

// Shared by the sculpted and the primitive red skull, so the wick is the same at either detail.
void add_wick(MeshBatch& b, const Transform& P) {
    b.add_local_tube(P, {0.0f, 0.11f, -0.02f}, {0.0f, 0.18f, 0.01f}, 0.032f, 0.008f, {0.96f, 0.18f, 0.16f}, 5, 2.96f,
                     0.0f, true);
}

// Step 4: a bone from the skeleton library. `instanced`: bones go to the
// bone instance batch; c: the detail.
void sculpted_bone(MeshBatch& b, const LoosePropNet& prop, const Transform& P, bool instanced, int c) {
    // The caller admits five kinds here, so the last branch, Spine, stands for the ribcage.
    const uint8_t kind = prop.kind;
    const BoneId bone = is(kind, K::LooseBone)                       ? loose_bone_of(prop.half_extents)
                        : is(kind, K::Skull) || is(kind, K::RedSkull) ? BoneId::Skull
                        : is(kind, K::Jaw)                            ? BoneId::Jaw
                                                                      : BoneId::Spine;
    // Flag bit 0 counts only for a plain skull; a red skull or a jaw with the bit set does not
    // burn.
    const bool burning = is(kind, K::Skull) && (prop.flags & kLooseKindBurning) != 0;
    const float o = burning ? burn_flicker(b.clock, prop.id) : 1.0f;
    const Vec3 tint = burning ? kBurningTint * o : is(kind, K::RedSkull) ? kRedSkullTint : kLooseBoneTint;
    const float length = prop.half_extents.y;
    // The scale is the prop's half length over the bone's reference: 0.46 against 0.23 gives 2. A
    // length near zero keeps scale 1, and the clamp holds extreme records to between half and
    // three times the size.
    const float scale =
        length <= 1e-4f ? 1.0f : clampf(length / kRefSize_m[static_cast<int>(bone)], 0.5f, 3.0f);
    const uint64_t n = b.vertices.size();
    // Instanced bones never take the reduced sculpt, since the vertex budget does not decide their
    // detail.
    const bool reduced = !instanced && (c == 1 || b.vertex_budget < n + kLooseReducedHeadroom);
    // Marks where this bone's vertices begin, so the loops below leave earlier props alone. It
    // must be read before the bone is added.
    const size_t first = b.vertices.size();
    b.add_sculpted_glb_bone(P, bone, tint, false, kLooseEyeColour, reduced, scale, false);
    const martial::BlazingSkullThermal th = burning ? loose_thermal(b, prop.id) : martial::BlazingSkullThermal{};
    // Instanced bones go to another batch and leave no vertices here to char or resize. For the
    // rest, a scale within 0.001 of 1 is not worth a pass over the vertices.
    if (!instanced) {
        if (burning) char_bones(b, first, th);
        if (std::fabs(scale - 1.0f) > 0.001f) scale_about(b, first, prop.pos, scale);
    }
    // The flames must follow the two passes above, which run to the end of the vertex list and
    // would otherwise resize them as well. They take the scale as an argument instead.
    if (burning)
        vfx::emit_ghost_rider_blazing_skull_mesh(b, P, nullptr, Vec3{}, kLooseHeat, scale, b.clock,
                                                 static_cast<uint32_t>(prop.id));
    // Added after the resizing, so the wick keeps its fixed size whatever the skull's scale.
    if (is(kind, K::RedSkull)) add_wick(b, P);
}

void pole_banner(MeshBatch& b, const Transform& P) {
    b.add_local_tube(P, {0.0f, -0.92f, 0.0f}, {0.0f, -0.78f, 0.0f}, 0.006f, 0.024f, {0.26f, 0.28f, 0.32f}, 5, 2.95f,
                     0.0f, true);
    b.add_local_tube(P, {0.0f, -0.78f, 0.0f}, {0.0f, 0.92f, 0.0f}, 0.023f, 0.020f, {0.42f, 0.28f, 0.15f}, 6, 40.94f,
                     0.0f, true);
    b.add_local_tube(P, {-0.3f, 0.84f, 0.0f}, {0.3f, 0.84f, 0.0f}, 0.018f, 0.018f, {0.82f, 0.66f, 0.26f}, 6, 2.96f,
                     0.0f, true);
    b.add_skull(P * Transform{{0.0f, 1.02f, 0.0f}, Quat{}}, kLooseBoneTint, true, {0.98f, 0.32f, 0.14f});
    b.add_child_box(P, {0.0f, 0.52f, 0.02f}, {0.24f, 0.28f, 0.012f}, {0.78f, 0.14f, 0.16f}, Quat{}, 308.95f);
    // The two tails overlap the main cloth, whose lower edge is at 0.24, by 0.06. They end at 0.02
    // and 0.06, which gives the hem its uneven edge.
    b.add_child_box(P, {-0.12f, 0.16f, 0.02f}, {0.095f, 0.14f, 0.011f}, {0.74f, 0.13f, 0.15f}, Quat{}, 308.94f);
    b.add_child_box(P, {0.12f, 0.18f, 0.02f}, {0.095f, 0.12f, 0.011f}, {0.74f, 0.13f, 0.15f}, Quat{}, 308.94f);
    // An eighth of a turn stands the square on its corner. Its front lies at z 0.04, 0.008 proud
    // of the cloth's front at 0.032, so the two do not share a plane.
    b.add_child_box(P, {0.0f, 0.56f, 0.032f}, {0.1f, 0.1f, 0.008f}, {0.88f, 0.70f, 0.24f}, roll_turn(0.785f),
                    308.96f);
}

void reagent_pouch(MeshBatch& b, const Transform& P) {
    const Vec3 bag{0.48f, 0.37f, 0.23f};
    // The bag's top is at 0.22 and the knot above starts at 0.195, so the parts overlap and leave
    // no gap.
    b.add_local_ellipsoid(P, {0.0f, -0.02f, 0.0f}, {0.26f, 0.24f, 0.24f}, bag, 5, 8, 8.94f);
    b.add_cylinder_y(P * Transform{{0.0f, 0.18f, 0.0f}, Quat{}}, 0.085f, 0.024f, {0.82f, 0.72f, 0.54f}, 8, 38.94f);
    b.add_child_box(P, {0.0f, 0.25f, 0.0f}, {0.075f, 0.055f, 0.055f}, bag * 1.08f, Quat{}, 8.94f);
}

void quiver(MeshBatch& b, const Transform& P) {
    b.add_cylinder_y(P, 0.068f, 0.25f, {0.32f, 0.20f, 0.11f}, 8, 42.94f);
    b.add_cylinder_y(P * Transform{{0.0f, 0.23f, 0.0f}, Quat{}}, 0.074f, 0.02f, kLooseBoneTint, 8, -0.92f);
    for (float x : {-0.032f, -0.016f, 0.0f, 0.016f, 0.032f}) {
        // Shafts fan out toward the top: the outer ones go from x 0.032 to 0.0416. The five arrows
        // are fixed and do not depend on the prop's record.
        b.add_local_tube(P, {x, 0.08f, 0.0f}, {1.3f * x, 0.36f, 0.0f}, 0.0055f, 0.005f, {0.78f, 0.68f, 0.45f}, 4,
                         4.94f, 0.0f, true);
        // Two thin boxes with x and z swapped cross at the shaft, so the fletching shows from the
        // front and from the side.
        b.add_child_box(P, {1.3f * x, 0.34f, 0.0f}, {0.011f, 0.032f, 0.003f}, {0.92f, 0.90f, 0.84f}, Quat{}, 8.94f);
        b.add_child_box(P, {1.3f * x, 0.34f, 0.0f}, {0.003f, 0.032f, 0.011f}, {0.76f, 0.20f, 0.16f}, Quat{}, 8.94f);
    }
}

void flopping_creature(MeshBatch& b, const Transform& P, const LoosePropNet& prop) {
    // Half the creature's length, taken from the record's z extent and clamped so that a tiny or
    // huge value still gives a usable body.
    const float v = clampf(prop.half_extents.z, 0.35f, 1.4f);
    const float t = b.clock;
    // The id shifts the phase so that creatures do not thrash in step; the swing is at most 0.748
    // radians.
    const float phi = 0.748f * sin_f(9.5f * t + 1.7f * static_cast<float>(prop.id));
    Vec3 spine[6];
    spine[0] = {0.0f, 0.0f, -v};
    for (int k = 1; k <= 5; ++k) {
        const float u = static_cast<float>(k) / 5.0f;
        // The factor u pins the end at -v and lets the motion grow toward the other end, up to
        // 0.24 sideways. The absolute value keeps the body from dipping below y 0. With v at 1 the
        // points' z runs -1, -0.6, -0.2, 0.2, 0.6, 1.
        spine[k] = {0.24f * u * sin_f(phi + 2.6f * u), 0.18f * u * std::fabs(cos_f(8.0f * t + 2.0f * u)),
                    2.0f * v * u - v};
    }
    const Vec3 body{0.26f, 0.14f, 0.32f};
    for (int k = 1; k <= 5; ++k) {
        const float u = static_cast<float>(k) / 5.0f;
        // The start radius falls from 0.22 to 0.10 over the five pieces and the end radius from
        // 0.188 to 0.06. Where two pieces meet, their radii differ by at most 0.008.
        const float r0 = 0.22f - 0.15f * (u - 0.2f);
        b.add_local_tube(P, spine[k - 1], spine[k], r0, 0.22f - 0.16f * u, body, 8, 42.94f, 0.0f, true);
        const Vec3 mid = (spine[k - 1] + spine[k]) * 0.5f;
        for (float side : {-1.0f, 1.0f})
            b.add_local_ellipsoid(P, {mid.x + side * 0.65f * r0, mid.y + 0.04f, mid.z}, {0.055f, 0.035f, 0.055f},
                                  {0.84f, 0.68f, 0.52f}, 3, 6, 42.96f);
    }
    b.add_local_ellipsoid(P, {0.0f, 0.0f, -v}, {0.2f, 0.17f, 0.06f}, {0.74f, 0.22f, 0.24f}, 4, 7, 42.92f);
}

void loose_cannon_shot(MeshBatch& b, const Transform& P, uint8_t flags) {
    // Flags 4 give (4 >> 1) & 3 = 2, the bar, and flags 6 give 3, the heated ball. Types 0 and 1
    // both fall through to the plain ball, and bit 0 plays no part.
    const uint8_t shot = static_cast<uint8_t>((flags >> kLooseShotShift) & kLooseShotMask);
    if (shot == kLooseShotBar) {
        for (float x : {-0.09f, 0.09f})
            b.add_local_ellipsoid(P, {x, 0.0f, 0.0f}, {0.09f, 0.09f, 0.09f}, {0.34f, 0.36f, 0.40f}, 4, 6, 2.96f);
        b.add_local_tube(P, {-0.09f, 0.0f, 0.0f}, {0.09f, 0.0f, 0.0f}, 0.016f, 0.016f, {0.42f, 0.44f, 0.48f}, 5, 2.96f,
                         0.0f, true);
    } else if (shot == kLooseShotHeated) {
        b.add_local_ellipsoid(P, {}, {0.13f, 0.13f, 0.13f}, {0.96f, 0.42f, 0.12f}, 5, 8, 34.96f);
    } else {
        b.add_local_ellipsoid(P, {}, {0.13f, 0.13f, 0.13f}, {0.16f, 0.17f, 0.20f}, 5, 8, 2.96f);
    }
}

// Step 5: the primitive path, by kind, at detail c.
void primitive_prop(MeshBatch& b, const LoosePropNet& prop, const Transform& P, int c) {
    const uint8_t kind = prop.kind;
    // Weapon kinds are settled before the switch. Weapon 0 is valid, so the test must be against
    // -1 and not against zero.
    const int weapon = loose_prop_weapon(kind);
    if (weapon >= 0) {
        b.add_weapon(P, static_cast<WeaponKind>(weapon), 0.0f, kLooseElement, 0, 0, 0, 0, kLooseArrowCount, 0, 0, 0,
                     AttackKind::None);
        return;
    }
    // The weapon table and these cases together cover every kind from 1 to 40. A new kind needs an
    // entry in one of them, or it is drawn as a loose bone.
    switch (kind) {
        case static_cast<uint8_t>(K::Skull): {
            const bool burning = (prop.flags & kLooseKindBurning) != 0;
            // Taken before the skull is added, so that only its own vertices are charred. Here the
            // record's half extents are ignored and the flames get scale 1.
            const size_t first = b.vertices.size();
            const martial::BlazingSkullThermal th = burning ? loose_thermal(b, prop.id) : martial::BlazingSkullThermal{};
            b.add_skull(P, kLooseBoneTint, false, kLooseEyeColour);
            if (burning) {
                char_bones(b, first, th);
                vfx::emit_ghost_rider_blazing_skull_mesh(b, P, nullptr, Vec3{}, kLooseHeat, 1.0f, b.clock,
                                                         static_cast<uint32_t>(prop.id));
            }
            return;
        }
        case static_cast<uint8_t>(K::Jaw): b.add_jaw(P, kLooseBoneTint); return;
        case static_cast<uint8_t>(K::RoundShield):
        case static_cast<uint8_t>(K::Grimoire):
        case static_cast<uint8_t>(K::SoulLantern): {
            const OffhandKind offhand = is(kind, K::RoundShield) ? kOffhandRoundShield
                                       : is(kind, K::Grimoire)  ? kOffhandElementalGrimoire
                                                                : kOffhandSoulLantern;
            b.add_offhand(P, offhand, kLooseElement);
            return;
        }
        case static_cast<uint8_t>(K::Ribcage): b.add_ribcage(P, kLooseBoneTint); return;
        case static_cast<uint8_t>(K::Helmet): b.add_helmet(P, kHelmetLoadout); return;
        // Armour pieces are built as worn on a bone, so each lying piece must name one: the upper
        // arm for the plate, the spine for the vestment.
        case static_cast<uint8_t>(K::IronPlate):
            b.add_bone_armor(P, BoneId::UpperArmR, kArmorIronPlate, kIronPlateLoadout, kIntactCondition);
            return;
        case static_cast<uint8_t>(K::LinenVestment):
            b.add_bone_armor(P, BoneId::Spine, kArmorLinenVestment, kVestmentLoadout, kIntactCondition);
            return;
        case static_cast<uint8_t>(K::PoleBanner): pole_banner(b, P); return;
        case static_cast<uint8_t>(K::LootCrate):
            // The empty braces take the default material codes, so timber is 4 and the crate's
            // body gets 4 + 0.88 = 4.88. The last argument leaves out the corner brackets.
            procgen::emit_harbor_crate(b, P, {0.3f, 0.25f, 0.3f}, {0.42f, 0.27f, 0.14f}, {}, false);
            // The band spans y 0.208 to 0.292 around the crate's top edge at 0.25 and stands 0.012
            // out from its sides, so it covers the rim without sharing a face with it.
            b.add_child_box(P, {0.0f, 0.25f, 0.0f}, {0.312f, 0.042f, 0.312f}, {0.88f, 0.68f, 0.22f}, Quat{}, 2.96f);
            return;
        case static_cast<uint8_t>(K::RedSkull):
            b.add_skull(P, kRedSkullTint, false, kLooseEyeColour);
            add_wick(b, P);
            return;
        case static_cast<uint8_t>(K::SupplyCrate):
            procgen::emit_harbor_crate(b, P, {0.28f, 0.24f, 0.28f}, {0.48f, 0.33f, 0.18f}, {}, false);
            return;
        case static_cast<uint8_t>(K::ReagentPouch):
            // From detail 1 up the pouch is the armour library's cinched sack.
            if (c < 1) reagent_pouch(b, P);
            else b.add_sculpted_armor_template(procgen::ArmorSculptLibrary::instance().cinched_burlap_sack, P, 1.0f);
            return;
        case static_cast<uint8_t>(K::Quiver): quiver(b, P); return;
        case static_cast<uint8_t>(K::FloppingCreature): flopping_creature(b, P, prop); return;
        case static_cast<uint8_t>(K::CannonShot): loose_cannon_shot(b, P, prop.flags); return;
        default:  // loose bones, and every kind past the last
            b.add_anatomical_limb(P, loose_bone_of(prop.half_extents), prop.half_extents, kLooseBoneTint);
            return;
    }
}

}  // namespace

int loose_prop_weapon(uint8_t kind) {
    for (const LooseWeapon& w : kLooseWeapons)
        if (w.prop == kind) return w.weapon;
    // A negative result, because 0 is itself a weapon kind.
    return -1;
}

// Picks the bone from y over x alone; z is not read. For example 0.165 / 0.05 = 3.3 gives the
// lower arm and 0.215 / 0.06, about 3.58, the upper leg. A ratio exactly on a limit goes to the
// next bone down the list.
BoneId loose_bone_of(const Vec3& half_extents) {
    const float width = half_extents.x;
    // Written as a negated test so that a width that is not a number is caught along with zero and
    // negative ones, before the division.
    if (!(width > 1e-5f)) return BoneId::LowerArmR;
    const float r = half_extents.y / width;
    if (r < 1.5f) return BoneId::Pelvis;
    if (r < 3.27f) return BoneId::UpperArmR;
    if (r < 3.42f) return BoneId::LowerArmR;
    if (r < 3.8f) return BoneId::UpperLegR;
    return BoneId::LowerLegR;
}

void MeshBatch::add_loose_prop(const LoosePropNet& prop) {
    // 1-2. Nothing when the batch is full; else a rollback point. A record
    // from the wire whose floats are not all finite places nothing at all.
    if (vertices.size() >= vertex_budget || !filter_accepts()) return;
    const bool finite_rot = std::isfinite(prop.rot.x) && std::isfinite(prop.rot.y) && std::isfinite(prop.rot.z) &&
                            std::isfinite(prop.rot.w);
    // This must come before anything is added, because a single bad float would spread into every
    // vertex and into the tracked bounds.
    if (!finite3(prop.pos) || !finite_rot || !finite3(prop.half_extents)) return;
    // Taken before the first vertex, so the check at the end can remove the whole prop. Ending
    // exactly on the budget is allowed; one vertex more takes it all out again.
    const BatchCheckpoint cp = capture_checkpoint();
    // 3. The detail.
    const uint64_t n = vertices.size();
    int c = hero_override != 0 ? override_detail_tier : detail_tier;
    const bool instanced = bones_instanced();
    if (!instanced) {
        // These gates only lower the detail. With 100000 vertices in the batch, a budget of 600000
        // gives detail 0 and one of 1000000 gives at most 1.
        if (vertex_budget < kLooseDetailBudget || vertex_budget < n + kLooseHeadroom) c = 0;
        else if (!(vertex_budget >= n + kLooseFullHeadroom && vertex_budget > kLooseFullDetailBudget)) c = std::min(c, 1);
    }
    const Transform P{prop.pos, prop.rot};
    // Holds for the rest of the method, so the parts are placed in the prop's own frame;
    // char_bones relies on those local positions to find the face side.
    const ScopedObjectFrame frame(*this, P);
    // 4. Sculpted bones; 5. everything else.
    const uint8_t k = prop.kind;
    const bool sculpt_kind = is(k, K::LooseBone) || is(k, K::Skull) || is(k, K::Jaw) || is(k, K::Ribcage) ||
                             is(k, K::RedSkull);
    // Without a loaded skeleton library, or at detail 0 with no instancing, these five kinds fall
    // back to the primitive shapes.
    if (sculpt_kind && skeletons().loaded != 0 && (c > 0 || instanced)) sculpted_bone(*this, prop, P, instanced, c);
    else primitive_prop(*this, prop, P, c);
    // 6. Out again when it does not fit.
    if (vertices.size() > vertex_budget) restore_checkpoint(cp);
}

}  // namespace tw
