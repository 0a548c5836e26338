/*
 * Gathers the ladders that can be climbed and the doors that can swing in an arena, from constant
 * tables and from the ships' current poses. Fixed ladders go into the list first, then those of
 * each ship in the order of the ship list. Ship ladders are worked out anew on every call, so they
 * follow the hull, and a ship that is sunk or laid over drops out. An index into the list can
 * therefore change between calls.
 */
#include "shared/scene/ladders_doors.h"

#include <cmath>

#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

// Rows are filled by position, so they depend on the field order of LadderDef: foot, top height,
// normal, half width, ship id, mount limit.
constexpr LadderDef kHubLadders[] = {
    {{2.0f, -1.85f, 76.2f}, 0.04f, {-1.0f, 0.0f, 0.0f}, 0.55f, 0, kLadderNoMountLimitY},
    {{4.42f, -1.85f, 85.1f}, 0.04f, {0.0f, 0.0f, 1.0f}, 0.55f, 0, kLadderNoMountLimitY},
    {{9.62f, -1.85f, 76.3f}, 0.04f, {1.0f, 0.0f, 0.0f}, 0.55f, 0, kLadderNoMountLimitY},
    {{17.2f, -1.85f, 76.2f}, 0.04f, {-1.0f, 0.0f, 0.0f}, 0.55f, 0, kLadderNoMountLimitY},
    {{-72.0f, -1.85f, 29.0f}, 0.06f, {-1.0f, 0.0f, 0.0f}, 0.6f, 0, kLadderNoMountLimitY},
    {{68.0f, 2.5f, 10.35f}, 6.44f, {0.0f, 0.0f, 1.0f}, 0.55f, 0, kLadderNoMountLimitY},
    {{-72.0f, 30.55f, -7.96f}, 34.04f, {0.0f, 0.0f, -1.0f}, 0.52f, 0, kLadderNoMountLimitY},
};

constexpr Vec3 kDoorColorMausoleum{0.36f, 0.30f, 0.18f};

// Each id equals its row number here, and the id is what a door's swing state is kept under, so
// renumbering a row would attach it to another door's state.
constexpr HingedDoorDef kHubDoors[] = {
    {0, {-10.78f, 0.8f, 55.2f}, 0.0f, 1.56f, 2.42f, 0.14f, 1.0f, false, {0.31f, 0.21f, 0.13f}},
    {1, {-20.28f, 0.8f, 55.4f}, 0.0f, 1.56f, 2.42f, 0.14f, 1.0f, false, {0.28f, 0.19f, 0.12f}},
    {2, {-73.15f, 34.0f, -7.15f}, 0.0f, 2.3f, 2.85f, 0.14f, 1.0f, true, kDoorColorMausoleum},
    {3, {13.72f, 0.8f, 55.4f}, 0.0f, 1.56f, 2.42f, 0.14f, 1.0f, false, {0.30f, 0.20f, 0.13f}},
};
constexpr HingedDoorDef kCryptCellDoors[] = {
    {0, {-1.0f, 0.0f, 2.3f}, 0.0f, 2.0f, 2.55f, 0.15f, 1.0f, true, kDoorColorMausoleum},
};
constexpr HingedDoorDef kPersonalCryptDoors[] = {
    {0, {-1.15f, 0.0f, 5.7f}, 0.0f, 2.3f, 2.75f, 0.16f, 1.0f, true, kDoorColorMausoleum},
};

// Horizontal part of v, unit length, or zero for a length of 1e-6 or less.
Vec3 plan_unit(const Vec3& v) { return normalize_or_zero(Vec3{v.x, 0.0f, v.z}); }

void append_ship_ladders(const ShipState& s, std::vector<LadderDef>& out) {
    if (s.hull_hp <= 0.0f || is_ship_sinking(s)) return;
    // Drained colosseum basin, or a brig with its rig hinged over: no ladders.
    const float ex = (s.pos.x - 68.0f) / 27.5f;
    const float ez = (s.pos.z - 24.0f) / 17.5f;
    // The first test is an ellipse around (68, 24) with half axes 27.5 and 17.5. A ship at x 95.5,
    // z 24 gives exactly 1 and still counts as inside. Outside it, neither a low hull nor the rig
    // angle removes ladders.
    if (ex * ex + ez * ez <= 1.0f && (s.pos.y < 2.1f || s.rig_angle > 200)) return;
    const ShipHullSpec& hull = ship_hull_spec(s.hull_class);
    const Transform t = ship_world_transform(s);
    // Flattening the ship's axes keeps the ladder normals horizontal, as LadderDef requires, even
    // when the transform tilts them.
    const Vec3 x_dir = plan_unit(t.transform_vector(Vec3{1.0f, 0.0f, 0.0f}));
    const Vec3 f_dir = plan_unit(t.transform_vector(Vec3{0.0f, 0.0f, 1.0f}));
    const float y = s.pos.y;
    const float d = s.hull_class == 2 ? hull.waist_deck_height : hull.deck_height;
    const float side_x = hull.half_width + 0.08f;
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? -1.0f : 1.0f;
        LadderDef l;
        // The foot goes through the full ship transform, while top_y is added straight to the
        // ship's y. The same sign mirrors both the foot and the normal, so each side ladder faces
        // away from the hull.
        l.base = t.transform_point(Vec3{sign * side_x, -1.85f, 0.0f});
        l.top_y = y + d + 0.05f;
        l.normal = Vec3{sign * x_dir.x, 0.0f, sign * x_dir.z};
        l.half_width = 0.65f;
        l.ship_id = s.ship_id;
        l.max_mount_y = y - 0.22f;  // only from the water, never from the deck
        out.push_back(l);
    }
    // Needs a rise of more than 2 m: a deck at 3 and a top at 5 give none. This ladder stands on
    // the deck, so it takes no mount limit, unlike the side ladders.
    if (hull.upper_ladder_top - hull.deck_height > 2.0f) {
        LadderDef l;
        l.base = t.transform_point(Vec3{hull.upper_ladder_x, hull.deck_height - 0.1f, hull.upper_ladder_z + 0.4f});
        l.top_y = y + hull.upper_ladder_top + 0.06f;
        l.normal = Vec3{f_dir.x, 0.0f, f_dir.z};
        l.half_width = 0.48f;
        l.ship_id = s.ship_id;
        l.max_mount_y = kLadderNoMountLimitY;
        out.push_back(l);
    }
}

}  // namespace

std::vector<HingedDoorDef> arena_hinged_doors(ArenaId arena) {
    switch (arena) {
        case ArenaId::GraveyardHub: return {std::begin(kHubDoors), std::end(kHubDoors)};
        case ArenaId::EmptyCryptCell: return {std::begin(kCryptCellDoors), std::end(kCryptCellDoors)};
        case ArenaId::PersonalCrypt: return {std::begin(kPersonalCryptDoors), std::end(kPersonalCryptDoors)};
        default: return {};
    }
}

void collect_arena_ladders(ArenaId arena, IslandBiome biome, const std::vector<ShipState>* ships,
                           std::vector<LadderDef>& out) {
    out.clear();
    if (arena == ArenaId::GraveyardHub) {
        out.insert(out.end(), std::begin(kHubLadders), std::end(kHubLadders));
    } else if (arena == ArenaId::BiomeIsland) {
        // island_biome_config reads biome mod 5; the fjord's row ends at z 0.
        const float z = island_biome_config(biome).trail_end_z;
        // Two ladders face outward from the sides and one from the far end, all placed relative to
        // the trail's end. With that end at z 0 they stand at z 4.5, 4.5 and 11.6.
        out.push_back({{-2.75f, -1.85f, z + 4.5f}, 0.67f, {-1.0f, 0.0f, 0.0f}, 0.55f, 0, kLadderNoMountLimitY});
        out.push_back({{2.75f, -1.85f, z + 4.5f}, 0.67f, {1.0f, 0.0f, 0.0f}, 0.55f, 0, kLadderNoMountLimitY});
        out.push_back({{0.0f, -1.85f, z + 11.6f}, 0.67f, {0.0f, 0.0f, 1.0f}, 0.55f, 0, kLadderNoMountLimitY});
    }
    if (ships == nullptr) return;
    for (const ShipState& s : *ships) append_ship_ladders(s, out);
}

}  // namespace tw
