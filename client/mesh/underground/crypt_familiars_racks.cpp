// Two pet familiars on perch stones in the crypts, the hub and the open
// ocean, and the weapon rack that shows one starting loadout.
#include "client/mesh/underground/crypt_familiars_racks.h"

#include "client/assets/pet_sculpt_library.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "shared/base/float_math.h"

#include <cmath>

namespace tw {
namespace {

// Adds two kinds of display pieces to the MeshBatch its methods are called on. The familiars take
// their places from familiar_spots and move with the given time: stone and tube stay put, and only
// the pet goes in under a dynamic scope. The rack takes no time; it builds a fixed frame and hangs
// one kRacks row on it, each piece offset from the rack's position along unrotated axes.
constexpr Vec3 kRackWood{0.26f, 0.17f, 0.11f};
constexpr Vec3 kRackIron{0.28f, 0.29f, 0.32f};
constexpr float kPetScale = 1.18f;
constexpr uint32_t kPerchSeed[2] = {4090, 4121};

// One rack's equipment: the weapon, then an off-hand, a helmet and up to two
// bone armours (kind 0: none).
struct RackPiece {
    Vec3 at;
    // An empty piece is told by a different field in each use: an off-hand by a being 0, an armour
    // piece by b being 0, since a is then the bone.
    uint8_t a = 0, b = 0;  // off-hand: kind, element; armour: bone, kind
};
struct RackLoadout {
    WeaponKind weapon;
    Vec3 weapon_at;
    Quat tilt;
    RackPiece offhand;       // kind 0: none
    bool helmet;
    Vec3 helmet_at;
    RackPiece armour[2];     // kind 0: none
};
// The row number is the loadout, so row order matters. A tilt holds the sine and cosine of half
// the angle: 0.0697565 is the sine of 4 degrees, so the first weapon leans 8 degrees about z.
const RackLoadout kRacks[kLastRackLoadout + 1] = {
    {0, {-0.18f, 0.52f, 0.06f}, {0, 0, -0.0697565f, 0.997564f}, {{0.24f, 0.86f, 0.12f}, 1, 2}, true,
     {0.0f, 1.72f, 0.04f}, {}},
    {1, {0.0f, 0.45f, 0.08f}, {0, 0, 0.052336f, 0.998630f}, {}, false, {},
     {{{-0.24f, 1.56f, 0.08f}, 4, 2}, {{0.24f, 1.56f, 0.08f}, 6, 2}}},
    {2, {-0.16f, 0.48f, 0.08f}, {0, 0, -0.0436194f, 0.999048f}, {}, true, {0.22f, 1.70f, 0.04f},
     {{{0.20f, 0.92f, 0.16f}, 1, 2}, {}}},
    {6, {-0.18f, 0.48f, 0.08f}, {0, 0, -0.0348995f, 0.999391f}, {{0.24f, 0.92f, 0.12f}, 3, 3}, false, {},
     {{{0.0f, 1.70f, 0.04f}, 2, 1}, {}}},
    {5, {-0.18f, 0.52f, 0.08f}, {0, 0, -0.052336f, 0.998630f}, {{0.24f, 0.90f, 0.12f}, 4, 2}, false, {},
     {{{0.0f, 0.94f, 0.14f}, 1, 1}, {}}},
};

Transform unturned(const Vec3& p) { return Transform{p, Quat{}}; }

}  // namespace

// On false neither output is written, so the caller must test the result before using them.
bool familiar_spots(ArenaId arena, FamiliarSpot& first, FamiliarSpot& second) {
    switch (arena) {
        case ArenaId::GraveyardHub:
        case ArenaId::OpenOcean:
            first = {{-75.65f, 34.38f, -12.75f}, 0.45f}, second = {{-68.35f, 34.38f, -12.75f}, -0.45f};
            return true;
        case ArenaId::EmptyCryptCell:
            first = {{-1.65f, 0.38f, -0.85f}, 0.95f}, second = {{1.25f, 0.86f, -0.35f}, -0.75f};
            return true;
        case ArenaId::PersonalCrypt:
            first = {{1.85f, 0.42f, 3.55f}, -0.55f}, second = {{-1.85f, 0.42f, 3.55f}, 0.55f};
            return true;
        default:
            return false;
    }
}

void MeshBatch::add_starter_familiars_for_arena(ArenaId arena, float time) {
    FamiliarSpot spots[2];
    if (!familiar_spots(arena, spots[0], spots[1])) return;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // Seven times the arena number, wrapped to 0 to 255: arena 40 would give 280, hence 24, and
    // perch seeds 4114 and 4145.
    const uint32_t arena_seed = (7u * static_cast<uint32_t>(arena)) % 256u;
    for (int k = 0; k < 2; ++k) {
        const Vec3 p = spots[k].pos;
        const float yaw = spots[k].yaw, fk = static_cast<float>(k);
        add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, Transform{p + Vec3{0.0f, 0.14f, 0.0f},
                                                                           Quat::from_axis_angle(up, yaw)},
                          {0.34f, 0.14f, 0.34f}, {0.30f, 0.29f, 0.27f}, arena_seed + kPerchSeed[k], 0.55f, 0.0f);
        add_local_tube(unturned({p.x + 0.12f * cos_f(yaw), p.y + 0.29f, p.z + 0.12f * sin_f(yaw)}), {0.0f, -0.015f, 0.0f},
                       {0.0f, 0.015f, 0.0f}, 0.075f, 0.075f, {0.58f, 0.44f, 0.22f}, 8, 2.92f, 0.0f, true);
        // Lasts to the end of this pass of the loop, so the next perch's stone and tube are added
        // outside it.
        const ScopedDynamicScope dynamic(*this);
        // The absolute value keeps the bob between 0 and 0.015, so the pet never sinks below its
        // rest height; fk shifts the phase so the two do not move in step.
        const float bob = 0.015f * std::fabs(sin_f(3.4f * time + fk));
        const Transform pet{{p.x, p.y + 0.29f + bob, p.z},
                            Quat::from_axis_angle(up, yaw + 0.22f * sin_f(1.9f * time + 2.1f * fk))};
        add_sculpted_armor_template(procgen::PetSculptLibrary::instance().posed[static_cast<size_t>(k)][0], pet,
                                    kPetScale);
    }
}

void MeshBatch::add_loadout_rack(const Vec3& position, LoadoutId loadout) {
    const Vec3& p = position;
    // Seeded from the loadout as given, not the clamped one: loadout 6 shows row 4's pieces on a
    // stone with seed 856.
    add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, unturned(p + Vec3{0.0f, 0.1f, 0.0f}), {0.66f, 0.1f, 0.36f},
                      {0.34f, 0.33f, 0.36f}, static_cast<uint32_t>(loadout) + 850u, 0.12f, 44.0f);
    add_box(unturned(p + Vec3{-0.46f, 0.9f, 0.0f}), {0.055f, 0.72f, 0.06f}, kRackWood, false, 4.95f);
    add_box(unturned(p + Vec3{0.46f, 0.9f, 0.0f}), {0.055f, 0.72f, 0.06f}, kRackWood, false, 4.95f);
    add_box(unturned(p + Vec3{0.0f, 1.54f, 0.0f}), {0.54f, 0.055f, 0.065f}, kRackWood, false, 4.95f);
    add_box(unturned(p + Vec3{0.0f, 0.78f, 0.0f}), {0.5f, 0.04f, 0.04f}, kRackIron, false, 2.95f);
    // Must come before the table lookup: kRacks ends at kLastRackLoadout, and a higher index would
    // read past it.
    const LoadoutId shown = loadout > kLastRackLoadout ? kLastRackLoadout : loadout;
    const RackLoadout& r = kRacks[shown];
    add_weapon(Transform{p + r.weapon_at, r.tilt}, r.weapon, 0.0f, 2, 0, 0, 0, 0, 16, 0, 0, 0, AttackKind::None);
    if (r.offhand.a != 0) add_offhand(unturned(p + r.offhand.at), r.offhand.a, r.offhand.b);
    if (r.helmet) add_helmet(unturned(p + r.helmet_at), shown);
    for (const RackPiece& a : r.armour)
        if (a.b != 0) add_bone_armor(unturned(p + a.at), static_cast<BoneId>(a.a), a.b, shown, 100);
}

}  // namespace tw
