// The empty crypt cell and the personal crypt (see crypt_rooms.h). Walls,
// floors and columns are the arenas' own collision boxes, so what the
// player sees is what the player collides with; the rest is fixed dressing
// at fixed arena coordinates.
#include "client/mesh/batch/bevel_blocks.h"
#include "client/mesh/underground/crypt_rooms.h"

#include "shared/base/float_math.h"
#include "shared/collision/arena_box.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/arena_anchors.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace crypt_cells_detail {

using procgen::MasonryStoneKind;
using procgen::building_detail::emit_bevel_block;
using procgen::building_detail::emit_coursed_stone_run;

constexpr Vec3 kCellStone{0.38f, 0.36f, 0.39f};
constexpr Vec3 kCryptStone{0.40f, 0.38f, 0.42f};
constexpr Vec3 kTotemWood{0.34f, 0.23f, 0.14f};
constexpr Vec3 kTotemIron{0.36f, 0.38f, 0.42f};
constexpr Vec3 kBundleCloth{0.58f, 0.48f, 0.32f};
constexpr Vec3 kDarkBand{0.26f, 0.16f, 0.09f};
constexpr Vec3 kSkullTint{0.84f, 0.79f, 0.68f};
constexpr Vec3 kSkullEyes{0.98f, 0.44f, 0.10f};
constexpr Vec3 kLiftIron{0.26f, 0.28f, 0.32f};
constexpr Vec3 kLiftBrass{0.72f, 0.56f, 0.24f};
constexpr Vec3 kLampWaiting{0.92f, 0.72f, 0.26f}, kLampMoving{0.96f, 0.24f, 0.24f};
constexpr float kBoxMaterial = 44.9f, kStoneBand = 44.0f, kCapitalArg = 0.28f;
constexpr WorldKitId kKitPropSarcophagus = static_cast<WorldKitId>(33);
// Quaternions here are written x, y, z, w.
constexpr Quat kTurnedHalfAboutY{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Quat kQuarterAboutZ{0.0f, 0.0f, 0.70710677f, 0.70710677f};
// One seed per course, so stacked courses are not given the same one. The array is as long as the
// course cap, which is what keeps the index in add_wall_courses in range.
constexpr uint32_t kCryptWallSeeds[kCryptWallMaxRuns] = {1910, 1923, 1936, 1949};

Transform at(const Vec3& p) { return Transform{p, Quat{}}; }
bool near(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

// --- The empty crypt cell -------------------------------------------------

bool is_sarcophagus_block(const ArenaBox& box) {
    // Only z and height are compared, so a box at any x whose centre matches both is left out of
    // the plain box pass.
    return near(box.center.z, kEmptyCryptSarcophagusPos.z, kCryptSarcophagusSkip_m) &&
           near(box.center.y, kEmptyCryptSarcophagusPos.y, kCryptSarcophagusSkip_m);
}

void add_sarcophagus(MeshBatch& b) {
    const Vec3 p = kEmptyCryptSarcophagusPos;
    // With the kit loaded a single sculpted piece stands for the sarcophagus; otherwise three
    // stones are stacked in its place.
    if (b.kits().loaded == 1) {
        // A static piece placed straight into the bound instance list, so
        // the batch's filter test is ours to make; the kit keeps its own
        // size (the batch's uniform scale is for the pieces that ask it).
        if (!b.filter_accepts()) return;
        // The kit piece is placed from floor level, so the anchor's own height is dropped.
        const Vec3 at_floor{p.x, 0.0f, p.z}, unit{1.0f, 1.0f, 1.0f};
        if (b.instance_batch != nullptr)
            b.instance_batch->add_instance(kKitPropSarcophagus, at_floor, Quat{}, unit, unit, 0.0f);
        else
            b.add_sculpted_kit_mesh(kKitPropSarcophagus, at(at_floor), unit, unit, false);
        return;
    }
    // The stones close up vertically if their sizes are half extents: the body spans 0.04 to 0.68,
    // the slab 0.66 to 0.78 and the lid 0.78 to 0.84. The body starts at 0.04 because that is the
    // top of the plinth drawn by add_empty_crypt_cell.
    b.add_masonry_stone(MasonryStoneKind::RoughBlock, at({p.x, 0.36f, p.z}), {0.56f, 0.32f, 1.08f}, kCellStone, 761,
                        0.08f, kStoneBand);
    b.add_masonry_stone(MasonryStoneKind::DressedBlock, at({p.x, 0.72f, p.z}), {0.62f, 0.06f, 1.15f}, kCellStone * 1.06f,
                        762, 0.06f, kStoneBand);
    b.add_masonry_stone(MasonryStoneKind::DressedBlock, at({p.x, 0.81f, p.z}), {0.42f, 0.03f, 0.94f}, kCellStone * 0.96f,
                        763, 0.04f, kStoneBand);
}

// --- The personal crypt ---------------------------------------------------

bool is_furniture_block(const ArenaBox& box) {
    // Height is ignored, so everything centred above or below a rack or the chest within the
    // tolerance counts as furniture.
    const auto under = [&](const Vec3& p, float tol) { return near(box.center.x, p.x, tol) && near(box.center.z, p.z, tol); };
    for (const Vec3& rack : kPersonalCryptRackPos)
        if (under(rack, kCryptRackSkip_m)) return true;
    return under(kPersonalCryptChestPos, kCryptChestSkip_m);
}

// Replaces a wall box by stacked courses of the same length, thickness and total height. The base
// is taken as centre minus half height, which holds only while the box is turned about the
// vertical.
void add_wall_courses(MeshBatch& b, const ArenaBox& box, const CryptWallCourses& courses) {
    const Vec3& h = box.half_extents;
    // The longer horizontal side is the run and the shorter the thickness; a square box runs along
    // its x.
    const bool along_x = h.x >= h.z;
    const Vec3 axis = box.rotation.rotate(along_x ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f});
    const float run = std::max(h.x, h.z), depth = 2.0f * std::min(h.x, h.z);
    // The two ends of the wall's centre line. With a half run of 6 they lie 6 m either side of the
    // centre; their height is passed separately, so y is zeroed below.
    const Vec3 a = box.center - axis * run, e = box.center + axis * run;
    for (int k = 0; k < courses.runs; ++k)
        emit_coursed_stone_run(b, Transform{}, {a.x, 0.0f, a.z}, {e.x, 0.0f, e.z},
                               box.center.y - h.y + static_cast<float>(k) * courses.height, courses.height, depth, 1,
                               box.color, kStoneBand, kCryptWallSeeds[k], 1.75f);
}

void add_crypt_boxes(MeshBatch& b, const std::vector<ArenaBox>& boxes) {
    for (const ArenaBox& box : boxes) {
        // Furniture boxes are skipped because add_racks_and_chest draws the pieces themselves;
        // drawing both would bury them in plain blocks.
        if (box.kind == ArenaObstacleKind::Post || is_furniture_block(box)) continue;
        const CryptWallCourses courses = crypt_wall_courses(box.half_extents);
        // Columns are tested before walls, so a column is never coursed. Its drawn radius is fixed
        // at 0.36 and does not follow the box's width.
        if (box.kind == ArenaObstacleKind::Column)
            b.add_column_with_capital(box.center, 0.36f, box.half_extents.y, box.color, 16, kCapitalArg);
        else if (courses.runs > 0) add_wall_courses(b, box, courses);
        else b.add_box(Transform{box.center, box.rotation}, box.half_extents, box.color, false, kBoxMaterial);
    }
}

void add_vaulting(MeshBatch& b) {
    for (float z : {-2.4f, 2.6f})
        b.add_gothic_arch({0.0f, 0.0f, z}, 0.0f, 3.6f, 3.35f, 1.15f, 0.28f, 0.42f, kCryptStone * 0.92f, 5, 0.32f);
    // These two seeds, 1941 and 1942, differ from those in kCryptWallSeeds.
    uint32_t seed = 1941;
    for (float x : {-3.6f, 3.6f})
        emit_coursed_stone_run(b, Transform{}, {x, 0.0f, -6.5f}, {x, 0.0f, 6.5f}, 4.26f, 0.44f, 0.52f, 1,
                               kCryptStone * 0.85f, kStoneBand, seed++, 1.75f);
}

void add_racks_and_chest(MeshBatch& b, float time) {
    // The position in the list is the loadout id, so reordering the racks changes which loadout
    // each one shows.
    for (size_t i = 0; i < kPersonalCryptRackPos.size(); ++i)
        b.add_loadout_rack(kPersonalCryptRackPos[i], static_cast<LoadoutId>(i));
    for (const FriendlyVaultChestDef& chest : arena_friendly_vault_chests(ArenaId::PersonalCrypt))
        b.add_friendly_vault_chest(chest, time, nullptr);
}

// An upright tube centred on the given point; half is half its height, so the piece is twice that
// tall.
void add_ring(MeshBatch& b, const Vec3& at_pos, float half, float radius, int sides, const Vec3& colour, float mat) {
    b.add_local_tube(at(at_pos), {0.0f, -half, 0.0f}, {0.0f, half, 0.0f}, radius, radius, colour, sides, mat, 0.0f, true);
}

void add_skull_totem(MeshBatch& b, const Vec3& p) {
    const Vec3 base = kCryptStone * 0.92f;
    // The foot fills 0 to 0.10 m, and the post below starts at 0.06, inside it, so that no gap
    // shows.
    add_ring(b, p + Vec3{0.0f, 0.05f, 0.0f}, 0.05f, 0.44f, 12, base, 44.92f);
    b.add_local_tube(at(p), {0.0f, 0.06f, 0.0f}, {0.0f, 1.72f, 0.0f}, 0.095f, 0.075f, kTotemWood, 10, 4.92f, 0.0f, true);
    b.add_local_tube(at(p), {-0.5f, 1.32f, 0.0f}, {0.5f, 1.32f, 0.0f}, 0.048f, 0.048f, kTotemWood * 0.92f, 8, 4.92f, 0.0f,
                     true);
    // Tubes run along their local y; the quarter turn about z lays these end caps along the
    // crossbar. Each is 5 cm long and thicker than the bar, so it wraps the end and sticks out 2.5
    // cm.
    for (float x : {-0.5f, 0.5f})
        b.add_local_tube(Transform{p + Vec3{x, 1.32f, 0.0f}, kQuarterAboutZ}, {0.0f, -0.025f, 0.0f},
                         {0.0f, 0.025f, 0.0f}, 0.055f, 0.055f, kTotemIron, 8, 2.94f, 0.0f, true);
    add_ring(b, p + Vec3{0.0f, 1.18f, 0.0f}, 0.28f, 0.195f, 12, kBundleCloth, 8.92f);
    // The iron hoops and the dark band have radii of 0.204 and 0.202 against the cloth's 0.195. If
    // they were not larger they would vanish inside the bundle.
    for (float y : {1.38f, 0.98f}) add_ring(b, p + Vec3{0.0f, y, 0.0f}, 0.024f, 0.204f, 12, kTotemIron, 2.94f);
    add_ring(b, p + Vec3{0.0f, 1.18f, 0.0f}, 0.02f, 0.202f, 12, kDarkBand, 42.92f);
    b.add_pedestal_skull(Transform{p + Vec3{0.0f, 1.74f, 0.0f}, kTurnedHalfAboutY}, kSkullTint, false, kSkullEyes, true);
}

void add_lift_floor(MeshBatch& b, float rise) {
    // Slab centres in x and z, 1.6 m apart around z = 2. Each slab is 1.568 m wide, which leaves
    // joints of 3.2 cm.
    const float slabs[4][2] = {{-0.8f, 1.2f}, {-0.8f, 2.8f}, {0.8f, 1.2f}, {0.8f, 2.8f}};
    for (int i = 0; i < 4; ++i) {
        // Diagonal neighbours share a shade, which gives a faint checker pattern.
        const Vec3 colour = kCryptStone * (i == 0 || i == 3 ? 1.03f : 1.06f);
        // The centre lies one half thickness below rise, so the walking surface is exactly at
        // rise.
        emit_bevel_block(b, at({slabs[i][0], rise - 0.12f, slabs[i][1]}), {}, {0.784f, 0.12f, 0.784f}, 0.03f, colour,
                         kStoneBand, 0.94f, 0.88f, Quat{}, true);
    }
    // The iron rim reaches 0.13 above this height, so its top edge stands 2 cm proud of the slabs.
    const float y = rise - 0.11f;
    const Vec3 rails[4][2] = {{{0.0f, y, 0.38f}, {1.64f, 0.13f, 0.03f}},
                              {{-1.62f, y, 2.0f}, {0.03f, 0.13f, 1.64f}},
                              {{0.0f, y, 3.62f}, {1.64f, 0.13f, 0.03f}},
                              {{1.62f, y, 2.0f}, {0.03f, 0.13f, 1.64f}}};
    for (const auto& r : rails) emit_bevel_block(b, Transform{}, r[0], r[1], 0.01f, kLiftIron, 2.0f, 0.95f, 0.89f, Quat{}, true);
}

void add_lift_hoist(MeshBatch& b, float rise) {
    // The pulley's axle lies along x; it turns 2.8 radians per metre of rise.
    float s, c;
    // The quaternion takes half the turning angle, hence 1.4 for 2.8 radians per metre.
    sincos_f(1.4f * rise, s, c);
    // At rise 0 this equals kQuarterAboutZ, which lays the tube's axis along x; the sine terms add
    // the spin about that axis.
    const Quat pulley{-0.70710677f * s, 0.70710677f * s, 0.70710677f * c, 0.70710677f * c};
    // Each row holds the z of the guide post, the hanger rod and the cable. The rows mirror each
    // other about z = 2, the middle of the lift, as each pair sums to 4.
    const float lines[2][3] = {{0.56f, 0.632f, 0.7328f}, {3.44f, 3.368f, 3.2672f}};
    for (float xs : {-1.44f, 1.44f})
        for (const auto& l : lines) {
            // The guide post is fixed, from 0.15 m below the floor to 5.15 m, and does not use
            // rise.
            b.add_local_tube(at({xs, -0.15f, l[0]}), {}, {0.0f, 5.3f, 0.0f}, 0.038f, 0.038f, kLiftIron * 0.86f, 8, 2.94f,
                             0.0f, true);
            // The rod starts at the platform's surface and travels with it.
            b.add_local_tube(at({0.95f * xs, rise, l[1]}), {}, {0.0f, 2.35f, 0.0f}, 0.03f, 0.026f, kLiftIron, 6, 2.95f,
                             0.0f, true);
            // The cable runs from the rod's top to just under the pulley's axle and shortens as
            // the lift climbs: at rise 1 it spans 3.35 to 5.0. The max keeps it at least 0.1 m
            // long; at rise 2.6 it spans 4.95 to 5.05 instead of shrinking further.
            b.add_local_tube(at({0.88f * xs, 0.0f, l[2]}), {0.0f, 2.35f + rise, 0.0f},
                             {0.0f, std::max(2.45f + rise, 4.9999995f), 0.0f}, 0.024f, 0.024f, kLiftBrass * 0.82f, 6,
                             2.96f, 0.0f, true);
            b.add_local_tube(Transform{{0.88f * xs, 5.03f, l[2]}, pulley}, {0.0f, -0.035f, 0.0f}, {0.0f, 0.035f, 0.0f},
                             0.18f, 0.18f, kLiftBrass, 12, 2.97f, 0.0f, true);
        }
}

void add_crypt_lift(MeshBatch& b) {
    // One rise feeds floor, hoist and pedestal, so they cannot drift apart. The ladder takes fixed
    // coordinates and stays put.
    const float rise = crypt_lift_rise(b.mausoleum_lift_pos);
    add_lift_floor(b, rise);
    add_lift_hoist(b, rise);
    b.add_climbable_ladder({-1.72f, 0.0f, 2.0f}, {-1.72f, 4.5f, 2.0f}, {1.0f, 0.0f, 0.0f}, 0.5f, true);
    // The pedestal's top is at rise + 1.04, exactly where the lamp box begins.
    b.add_masonry_stone(MasonryStoneKind::DressedBlock, at({1.35f, 0.52f + rise, 2.0f}), {0.24f, 0.52f, 0.24f},
                        kCryptStone * 1.12f, 992, 0.12f, kStoneBand);
    // The waiting colour shows only at position 0. Every other value, the top position 255
    // included, gets the other colour.
    b.add_box(at({1.35f, 1.08f + rise, 2.0f}), {0.11f, 0.04f, 0.11f},
              b.mausoleum_lift_pos == 0 ? kLampWaiting : kLampMoving, true, kGlowMaterial);
}

// A wall lamp: where it hangs, the direction pointing from the wall into the room, and a seed that
// differs for each lamp in the lists below.
struct Sconce {
    Vec3 pos, facing;
    int seed;
};
constexpr Sconce kCellSconces[] = {{{-2.96f, 1.95f, -1.2f}, {1.0f, 0.0f, 0.0f}, 1},
                                   {{2.96f, 1.95f, -1.2f}, {-1.0f, 0.0f, 0.0f}, 2}};
constexpr Sconce kCryptSconces[] = {{{-5.46f, 2.25f, -3.5f}, {1.0f, 0.0f, 0.0f}, 11},
                                    {{5.46f, 2.25f, -3.5f}, {-1.0f, 0.0f, 0.0f}, 12},
                                    {{-5.46f, 2.25f, 2.0f}, {1.0f, 0.0f, 0.0f}, 13},
                                    {{5.46f, 2.25f, 2.0f}, {-1.0f, 0.0f, 0.0f}, 14},
                                    {{-2.0f, 2.35f, -6.46f}, {0.0f, 0.0f, 1.0f}, 15},
                                    {{2.0f, 2.35f, -6.46f}, {0.0f, 0.0f, 1.0f}, 16}};

// The length comes from the array type, so a lamp added to a list is drawn without a count to
// update.
template <size_t N>
void add_sconces(MeshBatch& b, const Sconce (&list)[N], float time) {
    for (const Sconce& s : list) b.add_crypt_sconce(s.pos, s.facing, time, s.seed);
}

}  // namespace crypt_cells_detail

// Decides whether a box is drawn as stone courses, and how many. The caller draws a plain box
// unless runs is above zero.
CryptWallCourses crypt_wall_courses(const Vec3& h) {
    // A wall must be tall, long on at least one horizontal axis and within a separate limit on
    // each axis. All comparisons are strict, so a box exactly on a limit is not a wall.
    const bool wall = h.y > kCryptWallMinHalfHeight_m && h.x < kCryptWallMaxHalfX_m &&
                      std::max(h.x, h.z) > kCryptWallMinHalfRun_m && h.z < kCryptWallMaxHalfZ_m;
    // An infinite height passes the test above, so it has to be turned away here before the
    // division.
    if (!wall || !std::isfinite(h.y)) return {};
    // Capped before the conversion: a huge height has no int value.
    const float g = std::min(std::ceil(2.0f * h.y / kCryptWallCourse_m), static_cast<float>(kCryptWallMaxRuns));
    // The courses are stretched or squeezed to fill the height exactly. A wall 2.1 nominal courses
    // high gets 3, each 0.7 of nominal; once the cap applies they become taller than nominal
    // instead.
    const int n = std::max(1, static_cast<int>(g));
    return {n, 2.0f * h.y / static_cast<float>(n)};
}

// Maps the position byte linearly onto the travel: 0 is the floor, 51 a fifth of the way, 255 the
// full height.
float crypt_lift_rise(uint8_t lift_pos) { return kCryptLiftTravel_m * static_cast<float>(lift_pos) / 255.0f; }

void MeshBatch::add_crypt_door_frame(float z, float hw, float h, float back_z, const Vec3& colour) {
    using namespace crypt_cells_detail;
    // The columns stand 0.18 out from the opening with a radius of 0.17, so 1 cm stays clear. For
    // a half width of 1.1 the inner edge is at 1.11.
    for (float side : {-1.0f, 1.0f})
        add_column_with_capital({side * (hw + 0.18f), 0.5f * h, z}, 0.17f, 0.5f * h, colour, 8, kCapitalArg);
    add_gothic_arch({0.0f, 0.0f, z}, 0.0f, hw + 0.18f, h - 0.12f, 0.85f, 0.24f, 0.5f, colour * 1.05f, 5, 0.32f);
    // A darkened panel closes the passage behind the door. It is 2.9 m tall whatever h is, so a
    // higher frame needs this number changed too.
    add_box(at({0.0f, 1.45f, back_z}), {0.98f * hw, 1.45f, 0.08f}, colour * 0.42f, false, 44.42f);
}

void MeshBatch::add_empty_crypt_cell(const std::vector<ArenaBox>& boxes, float time) {
    using namespace crypt_cells_detail;
    // 1. The boxes, but the sarcophagus block.
    for (const ArenaBox& box : boxes)
        if (!is_sarcophagus_block(box))
            add_box(Transform{box.center, box.rotation}, box.half_extents, box.color, false, kBoxMaterial);
    // 2. Low side walls.
    emit_coursed_stone_run(*this, Transform{}, {-2.94f, 0.0f, -3.0f}, {-2.94f, 0.0f, 2.2f}, 0.0f, 0.72f, 0.12f, 2,
                           kCellStone, kStoneBand, 751, 1.45f);
    // Mirrors the run on the other side, with its own seed.
    emit_coursed_stone_run(*this, Transform{}, {2.94f, 0.0f, -3.0f}, {2.94f, 0.0f, 2.2f}, 0.0f, 0.72f, 0.12f, 2,
                           kCellStone, kStoneBand, 755, 1.45f);
    // 3-4. Plinth and sarcophagus.
    const Vec3 p = kEmptyCryptSarcophagusPos;
    // Drawn whether or not the kit is loaded; its top at 0.04 carries the fallback stones.
    add_box(at({p.x, 0.02f, p.z}), {0.64f, 0.02f, 1.17f}, kCellStone * 0.82f, false, kBoxMaterial);
    add_sarcophagus(*this);
    // 5-8. Door, sconces, familiars.
    add_crypt_door_frame(2.3f, 1.1f, 2.6f, 4.78f, kCellStone);
    // Door leaves take their angles and bars from the batch's own door state, so that must be set
    // before this call.
    add_arena_hinged_doors(ArenaId::EmptyCryptCell);
    add_sconces(*this, kCellSconces, time);
    add_starter_familiars_for_arena(ArenaId::EmptyCryptCell, time);
}

void MeshBatch::add_personal_crypt(const std::vector<ArenaBox>& boxes, float time) {
    using namespace crypt_cells_detail;
    // The lift position and the door state are read from the batch, not passed in, so both must be
    // set before this method runs.
    add_crypt_boxes(*this, boxes);                        // 1
    add_vaulting(*this);                                  // 2-3
    add_racks_and_chest(*this, time);                     // 4-5
    add_skull_totem(*this, {2.7f, 0.0f, -0.4f});          // 6
    add_skull_totem(*this, {1.85f, 0.0f, -1.65f});
    add_crypt_lift(*this);                                // 7
    add_crypt_door_frame(5.7f, 1.3f, 2.8f, 8.28f, kCryptStone);  // 8
    add_arena_hinged_doors(ArenaId::PersonalCrypt);
    add_sconces(*this, kCryptSconces, time);              // 9
    add_starter_familiars_for_arena(ArenaId::PersonalCrypt, time);  // 10
}

}  // namespace tw
