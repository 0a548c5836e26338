/*
 * Builds lists of props from loop indices, constant tables and, for the cave rocks, a hash of the
 * level's seed. The three scatterers share no data and don't read what the list already holds, so
 * they can be called in any order. Cemetery stones and trees take their height from the island's
 * terrain, while the sea stacks, the forest void and the cave chambers use heights given outright
 * or relative to the chamber's centre. Spots that fall on a cleared area are dropped rather than
 * moved, so the number of cemetery and cave props isn't fixed.
 */
#include "shared/world/arena_props.h"

#include <cmath>

#include "shared/world/home_island.h"

namespace tw {

using namespace island_detail;

namespace {
// Centre of the cemetery and the hub paths its rings keep clear of.
constexpr float kCemeteryX = -72.0f;
constexpr float kCemeteryZ = -24.0f;
}  // namespace

void scatter_graveyard_cemetery_props(const std::array<Vec3, 8>& points, std::vector<PlacedWorldProp>& out) {
    out.reserve(out.size() + 8 + 12 + 8 + 4);

    // Boundary tombstones, each 1.18 m further from the centre than its point.
    for (int i = 0; i < 8; ++i) {
        const Vec3& q = points[static_cast<size_t>(i)];
        // The angle points from the spawn to the centre, so subtracting its sine and cosine moves
        // the stone outwards. Point (-78, -32) lies (-6, -8) from the centre, which gives sine 0.6
        // and cosine 0.8, and its stone goes to about (-78.71, -32.94). The point's y is not read:
        // the ground is sampled at the moved spot.
        const float angle = atan2_f(-(q.x + 72.0f), -(q.z + 24.0f));
        const float x = q.x - 1.18f * sin_f(angle);
        const float z = q.z - 1.18f * cos_f(angle);
        const bool even = i % 2 == 0;
        const float k = even ? 0.03f : -0.025f;
        PlacedWorldProp p;
        p.kind = even ? WorldKitId::TombstoneGothic : WorldKitId::TombstoneCross;
        p.pos = Vec3{x, sample_starter_island_height(x, z) - 0.02f, z};
        p.rot = quat_mul(quat_mul(quat_about_y(angle), quat_about_x(k)), quat_about_z(2.0f * k));
        p.scale = Vec3{0.95f, 0.95f, 0.95f};
        p.tint = Vec3{0.92f, 0.9f, 0.95f};
        p.variation = static_cast<float>(i) * 0.7f;
        out.push_back(p);
    }

    // Ring tombstones, skipping the north path, the well, the west edge and the east gate.
    for (int j = 0; j < 12; ++j) {
        const float b = static_cast<float>(j) / 12.0f * kTwoPi + 0.26f;
        // The distance runs through 13.8, 16.0 and 14.9 m for j = 0, 1, 2 and then repeats.
        const float d = static_cast<float>(((5 * j) & 0xFF) % 3) * 1.1f + 13.8f;
        const float x = cos_f(b) * d - 72.0f;
        const float z = sin_f(b) * d - 24.0f;
        // Dropping a stone leaves the others unchanged, because angle, size and kind follow from j
        // and not from the number placed. Stone 0 falls at about (-58.7, -20.5), past x = -64 and
        // 4.5 m from z = -25, so the last of these tests drops it.
        if (std::fabs(x - kCemeteryX) < 4.5f && z > -14.5f) continue;
        if (hypot_f(x + 56.0f, z + 6.5f) < 6.5f) continue;
        if (x < -89.5f) continue;
        if (x > -64.0f && std::fabs(z + 25.0f) < 5.2f) continue;
        const float l = j % 2 == 0 ? 0.035f : -0.03f;
        const float s = static_cast<float>(j % 3) * 0.1f + 0.88f;
        PlacedWorldProp p;
        p.kind = j % 3 != 0 ? WorldKitId::TombstoneGothic : WorldKitId::TombstoneCross;
        p.pos = Vec3{x, sample_starter_island_height(x, z) - 0.02f, z};
        p.rot = quat_mul(quat_about_y(b + kPi * 0.5f), quat_about_z(2.0f * l));
        p.scale = Vec3{s, s, s};
        p.tint = Vec3{0.88f, 0.86f, 0.92f};
        p.variation = static_cast<float>(j) * 0.5f;
        out.push_back(p);
    }

    // Ring trees.
    for (int k = 0; k < 8; ++k) {
        const float w = static_cast<float>(k) / 8.0f * kTwoPi + 0.42f;
        const float radius = k % 2 != 0 ? 17.1f : 18.0f;
        const float x = cos_f(w) * radius - 72.0f;
        const float z = sin_f(w) * radius - 24.0f;
        if (x < -89.0f) continue;
        // Trees keep wider clearances than the stones: 6.5 m against 4.5 beside the north path and
        // 7.5 against 6.5 round the well.
        if (z > -14.0f && std::fabs(x - kCemeteryX) < 6.5f) continue;
        if (hypot_f(x + 56.0f, z + 6.5f) < 7.5f) continue;
        if (x > -60.0f && std::fabs(z + 25.0f) < 5.8f) continue;
        const float s = static_cast<float>(k % 3) * 0.12f + 0.9f;
        PlacedWorldProp p;
        p.kind = WorldKitId::TreeGnarledDeadwood;
        p.pos = Vec3{x, sample_starter_island_height(x, z) - 0.06f, z};
        p.rot = quat_about_y(w * 1.7f);
        p.scale = Vec3{s, s, s};
        p.tint = Vec3{0.9f, 0.86f, 0.82f};
        p.variation = static_cast<float>(k) * 0.9f;
        out.push_back(p);
    }

    // Cove sea stacks; the last, on the shore, is a stalagmite.
    for (int l = 0; l < 4; ++l) {
        PlacedWorldProp p;
        p.kind = l == 3 ? WorldKitId::RockStalagmite : WorldKitId::RockSeaStack;
        // These heights come from the table as they stand, with no terrain sample.
        p.pos = kCoveSeaStacks[static_cast<size_t>(l)];
        p.rot = quat_about_y(static_cast<float>(l) * 1.15f);
        p.scale = l < 2 ? Vec3{1.45f, 1.85f, 1.45f} : Vec3{1.05f, 1.25f, 1.05f};
        p.tint = Vec3{1.42f, 1.48f, 1.52f};
        p.variation = 0.0f;
        out.push_back(p);
    }
}

void scatter_forest_void_props(std::vector<PlacedWorldProp>& out) {
    out.reserve(out.size() + 32);
    for (int i = 0; i < 16; ++i) {
        const float b = static_cast<float>(i) / 16.0f * kTwoPi + 0.09f;
        const float k = static_cast<float>(i % 3);
        // The radius cycles through 16.2, 16.6 and 17.0 m, and the scale grows along with it.
        const float radius = 16.2f + 0.4f * k;
        const float s = 1.05f + 0.14f * k;
        PlacedWorldProp p;
        p.kind = i % 2 == 0 ? WorldKitId::TreeHighlandPine : WorldKitId::TreeGnarledDeadwood;
        p.pos = Vec3{cos_f(b) * radius, -0.25f, sin_f(b) * radius};
        p.rot = quat_about_y(b * 1.9f);
        p.scale = Vec3{s, s, s};
        p.tint = Vec3{0.82f, 0.9f, 0.8f};
        p.variation = static_cast<float>(i) * 0.6f;
        out.push_back(p);
    }
    for (int i = 0; i < 16; ++i) {
        const float b = static_cast<float>(i) / 16.0f * kTwoPi + 0.19f;
        PlacedWorldProp p;
        p.kind = WorldKitId::RockStrataSlab;
        p.non_solid = 1;
        // The slabs keep one radius, more than 6 m inside the nearest trees.
        p.pos = Vec3{cos_f(b) * 9.85f, 0.0f, sin_f(b) * 9.85f};
        p.rot = quat_about_y(b);
        p.scale = Vec3{0.28f, 0.22f, 0.24f};
        p.tint = Vec3{0.65f, 0.72f, 0.6f};
        p.variation = 0.0f;
        out.push_back(p);
    }
}

namespace {
constexpr Vec3 kCaveRockTints[4] = {
    {0.92f, 0.86f, 0.76f}, {0.78f, 0.94f, 0.96f}, {0.82f, 0.58f, 0.5f}, {0.78f, 0.68f, 0.96f}};
}  // namespace

void scatter_procgen_cave_chamber_props(uint64_t seed, uint8_t palette, bool enabled, int32_t chamber_id,
                                        const Vec3& centre, const Vec3& half_extents, bool flora_ring, bool large,
                                        std::vector<PlacedWorldProp>& out) {
    if (!enabled) return;
    // The chamber id enters the hashes as its two's-complement pattern.
    const uint64_t cid64 = static_cast<uint64_t>(static_cast<int64_t>(chamber_id));
    const uint32_t cid32 = static_cast<uint32_t>(chamber_id);
    const int rocks = large ? 6 : 4;
    for (int k = 0; k < rocks; ++k) {
        const uint64_t ku = static_cast<uint64_t>(k);
        // Multiplying the id by 17 leaves room for the at most six rock indices, so neighbouring
        // chambers don't share a hash input. The palette enters unclamped: palettes 3 and 4 get
        // the same tint but different rocks.
        const uint64_t h =
            fin(seed ^ (static_cast<uint64_t>(palette) + 3u) * kP2 ^ 0xCA7E5011u ^ (17u * cid64 + ku) * kP1);
        const float r = unit_lo(low32(h));
        const float v = unit_hi(low32(h)) * 0.45f;
        // Rocks sit in from the walls, and a chamber too narrow to keep them 2.15 m off both
        // centre lines loses them. With r = 0, a half extent of 3.5 gives 1.95 and no rock, while
        // 5 gives 3.45.
        const float tx = half_extents.x - 1.55f - r * 0.45f;
        const float tz = half_extents.z - 1.55f - v;
        if (std::fabs(tx) < 2.15f || std::fabs(tz) < 2.15f) continue;
        PlacedWorldProp p;
        // The picker is handed p.scale, so the shrink on the next line has to stay after this
        // call.
        p.kind = select_fractured_rock_variant(seed, 31u * cid32 + static_cast<uint32_t>(k), false, true, p.scale);
        p.scale = p.scale * 0.72f;
        // Bit 0 of k picks the x side and bit 1 the z side, so rocks 0 to 3 take one corner each
        // and rocks 4 and 5 return to the corners of 0 and 1.
        p.pos = Vec3{centre.x + (k % 2 != 0 ? tx : -tx), centre.y - 0.05f, (k & 2) == 0 ? centre.z - tz : centre.z + tz};
        p.rot = quat_about_y(r * kTwoPi);
        p.tint = kCaveRockTints[palette < 3 ? palette : 3];
        p.variation = 0.0f;
        out.push_back(p);
    }
    if (!flora_ring) return;
    // The ring scales with the shorter half extent, so it stays inside an oblong chamber. It uses
    // no hash and is the same for any seed.
    const float m = std::min(half_extents.z, half_extents.x) * 0.52f;
    for (int i = 0; i < 6; ++i) {
        const float t = static_cast<float>(i) / 6.0f * kTwoPi + 0.4f;
        PlacedWorldProp p;
        p.kind = i % 3 == 0 ? WorldKitId::FloraCryptMushroom
                            : (i % 2 != 0 ? WorldKitId::FernShrubClump : WorldKitId::FloraBrackenFern);
        p.non_solid = 1;
        p.pos = Vec3{centre.x + cos_f(t) * m, centre.y - 0.02f, centre.z + sin_f(t) * m};
        p.rot = quat_about_y(t * 1.5f);
        p.scale = Vec3{0.85f, 0.85f, 0.85f};
        p.tint = p.kind == WorldKitId::FloraCryptMushroom ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{0.8f, 1.05f, 0.78f};
        p.variation = static_cast<float>(i);
        out.push_back(p);
    }
}

}  // namespace tw
