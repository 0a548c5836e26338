// The fixed lights of each arena, its generated layout and its ships. They
// are rebuilt from constants every frame, so there is nothing to invalidate
// when the arena changes.
#include "client/render/ground_grid.h"
#include "client/render/light_manager.h"

#include "shared/collision/procgen_layout.h"
#include "shared/protocol/ship_fields.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/brig_cannons.h"
#include "shared/scene/sky_exposure.h"
#include "shared/world/arena_props.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"
#include "shared/world/spline.h"
#include "shared/world/terrain_noise.h"

#include <cmath>

namespace tw {
namespace {

// Appends one frame's point lights to the light manager's list: torches of a generated layout,
// cavern lights, the arena's own set, then ship lanterns. add_world_lights is the entry and runs
// these steps in that order; add_arena_set picks the set by arena, and the graveyard hub mixes the
// constant rows below with positions computed from splines, ground and the wreck. The steps share
// lights_, whose current size also limits the crate lights and some ship lights, so what an
// earlier step adds can leave less room for a later one.
constexpr float kOpen = 0.0f;  // marks an open slab in the tables below



// Only the three elemental dungeons have a colour of their own; any other arena falls back to the
// common torch colour. Layout torches and default torches both use this, so a dungeon looks the
// same whichever of the two lights it.
Vec3 element_torch_colour(ArenaId arena) {
    switch (arena) {
        case ArenaId::DungeonWind: return {0.42f, 0.92f, 0.96f};
        case ArenaId::DungeonFire: return {1.0f, 0.46f, 0.16f};
        case ArenaId::DungeonAether: return {0.78f, 0.40f, 1.0f};
        default: return kTorchColour;
    }
}

// One row of the graveyard hub's table; y_min == y_max == kOpen is open.
struct HubRow {
    // The fields stand in the order the rows list them, since the tables use positional braces.
    // Moving a field would silently change the meaning of the numbers in all the tables.
    Vec3 p;
    float radius;
    Vec3 colour;
    float intensity, soft, phase, flicker, shadow;
    // A row that leaves off its last two values is open. Because 0 is the marker, a slab running
    // from exactly 0 to 0 can't be written, but a single bound of 0 can.
    float y_min = kOpen, y_max = kOpen;
};
// Vertical bounds shared by many rows. Some rows keep the upper bound and raise the lower one to
// -1.5 or -1, or as far as 4.1.
constexpr float kWl = -7.5f, kWh = 22.5f;  // the "w" slab
constexpr Vec3 kT = kTorchColour;
constexpr Vec3 kEmber{1.0f, 0.48f, 0.15f};
constexpr Vec3 kBeacon{0.2f, 1.0f, 0.56f};

// Rows 1-12.
constexpr HubRow kHubHead[] = {
    {{9.7f, 11.38f, -2.3f}, 19, kT, 4.6f, 0.5f, 0.0f, 0.11f, 1.35f},
    {{22.3f, 11.38f, -2.3f}, 19, kT, 4.6f, 0.5f, 2.1f, 0.11f, 1.35f},
    {{9.7f, 11.38f, 10.3f}, 19, kT, 4.6f, 0.5f, 4.2f, 0.11f, 1.35f},
    {{22.3f, 11.38f, 10.3f}, 19, kT, 4.6f, 0.5f, 6.3f, 0.11f, 1.35f},
    {{29.35f, 11.65f, -2.5f}, 11, kT, 2.1f, 0.38f, 14.2f, 0.08f, 0.6f},
    {{-86, 37.86f, -26.4f}, 16.5f, kT, 3.8f, 0.45f, 10, 0.11f, 1.15f},
    {{-86, 37.86f, -21.6f}, 16.5f, kT, 3.8f, 0.45f, 11.7f, 0.11f, 1.15f},
    {{-74.6f, 37.86f, -12}, 16.5f, kT, 3.8f, 0.45f, 13.4f, 0.11f, 1.15f},
    {{-69.4f, 37.86f, -12}, 16.5f, kT, 3.8f, 0.45f, 15.1f, 0.11f, 1.15f},
    {{-86, 35.48f, -24}, 9.5f, {1.0f, 0.62f, 0.24f}, 2.2f, 0.32f, 31, 0.14f, 0.85f},
    {{-73.55f, 36.2f, -9.1f}, 9, kT, 2.0f, 0.35f, 57, 0.1f, 0.7f, 34.0f, 37.55f},
    {{-70.45f, 36.2f, -9.1f}, 9, kT, 2.0f, 0.35f, 58, 0.1f, 0.7f, 34.0f, 37.55f},
};
// Rows 26-47 (38 only; 39 is the red light, added apart).
constexpr HubRow kHubMid[] = {
    {{-45.2f, 14.4f, 30.6f}, 28, kT, 11.5f, 0.95f, 91, 0.11f, 1.3f, kWl, kWh},
    {{-45.2f, 14.4f, 37.4f}, 28, kT, 11.5f, 0.95f, 92, 0.11f, 1.3f, kWl, kWh},
    {{-72, 3.25f, 31.8f}, 34, kT, 18, 1.15f, 141, 0.1f, 1.35f, kWl, kWh},
    {{-68.5f, 2.85f, 33.6f}, 28, kT, 12, 1.05f, 142, 0.1f, 1.15f, kWl, kWh},
    {{-60, 15.8f, 34}, 46, {0.98f, 0.66f, 0.36f}, 28, 2.4f, 143, 0.04f, 0.65f, kWl, kWh},
    {{-82, 14.8f, 34}, 46, {0.92f, 0.64f, 0.4f}, 26, 2.4f, 144, 0.04f, 0.55f, kWl, kWh},
    {{-98, 5.5f, 34}, 44, {0.3f, 0.78f, 0.98f}, 28, 2.2f, 145, 0.03f, 0.85f, kWl, kWh},
    {{-122, 9.5f, 34}, 54, {0.42f, 0.82f, 1.0f}, 38, 2.4f, 146, 0.02f, 0.95f},
    {{-134, 18, 34}, 52, {0.48f, 0.78f, 0.98f}, 32, 2.6f, 147, 0.02f, 0.65f},
    {{-70.35f, 8.45f, 57.85f}, 20, kT, 2.8f, 0.55f, 99, 0.09f, 1.0f, kWl, kWh},
    {{-60.4f, 3.3f, 10.6f}, 16.5f, kT, 3.6f, 0.45f, 93, 0.11f, 1.2f, -1.0f, kWh},
    {{-55.6f, 3.3f, 10.6f}, 16.5f, kT, 3.6f, 0.45f, 94, 0.11f, 1.2f, -1.0f, kWh},
    {{-52.5f, 3.65f, 13}, 13.5f, {0.95f, 0.68f, 0.28f}, 2.6f, 0.38f, 95, 0.08f, 0.9f, -1.0f, kWh},
};
// Kept out of the tables because it is added only when the caller's red_light_on is set. It goes
// in between kHubMid and kHubCove, which keeps its place as row 39.
constexpr HubRow kHubRedLight{{-63.2f, 2.75f, 12.2f}, 11, {1.0f, 0.22f, 0.14f}, 3.2f, 0.35f, 249, 0.14f, 1.1f, -1.0f, kWh};
// Rows 40-47.
constexpr HubRow kHubCove[] = {
    {{-78, 4.25f, 47.5f}, 17, kT, 3.6f, 0.45f, 96, 0.1f, 1.1f, -1.5f, kWh},
    {{-78, 8, 42.6f}, 17.5f, kT, 3.8f, 0.45f, 97, 0.1f, 1.1f, -1.5f, kWh},
    {{-78, 14.2f, 53.2f}, 15, kT, 3.1f, 0.42f, 98, 0.1f, 0.9f, -1.5f, kWh},
    {{-65.75f, 8.55f, 61.05f}, 22, kT, 3.2f, 0.65f, 98.4f, 0.08f, 1.3f, kWl, kWh},
    {{-70.4f, 11.2f, 55}, 28, kT, 8.5f, 1.1f, 98.5f, 0.05f, 1.4f, kWl, kWh},
    {{-83.442955f, 7.3904557f, 61.938778f}, 34, kT, 14.5f, 1.15f, 98.6f, 0.08f, 1.45f, kWl, kWh},
    {{-90.276726f, 6.581044f, 49.175766f}, 34, kT, 14.5f, 1.15f, 98.8f, 0.08f, 1.45f, kWl, kWh},
    {{-74.30678f, 3.4039254f, 49.91514f}, 32, kT, 12.5f, 1.1f, 98.7f, 0.08f, 1.42f, kWl, kWh},
};
// Rows 52-61.
constexpr HubRow kHubPort[] = {
    {{-7.4f, 1.7f, 57.6f}, 10.5f, kEmber, 3.0f, 0.4f, 76, 0.13f, 0.8f, 0.8f, 7.55f},
    {{-10, 6.25f, 57.7f}, 9.5f, kT, 2.2f, 0.38f, 76.5f, 0.08f, 0.75f, 3.9f, 7.55f},
    {{-21, 1.75f, 59.5f}, 10.5f, kEmber, 3.4f, 0.42f, 75, 0.14f, 0.9f, 0.8f, 4.35f},
    {{-10, 2.95f, 54.85f}, 12.5f, kT, 2.6f, 0.4f, 71, 0.1f, 0.85f},
    {{-19.5f, 2.95f, 55.05f}, 12.5f, kT, 2.6f, 0.4f, 73, 0.1f, 0.85f},
    {{2.05f, 2.85f, 66.5f}, 18.5f, kT, 3.8f, 0.45f, 101, 0.09f, 1.1f},
    {{6.75f, 2.85f, 66.5f}, 18.5f, kT, 3.8f, 0.45f, 102, 0.09f, 1.1f},
    {{2.1f, 3.1f, 78.5f}, 24, kT, 4.6f, 0.48f, 102.5f, 0.08f, 1.25f},
    {{6.45f, 2.02f, 78.4f}, 16, kBeacon, 3.1f, 0.4f, 103, 0.07f, 1.05f},
    {{21.5f, 14, 62.5f}, 64, kBeacon, 28, 0.95f, 110, 0.08f, 2.4f},
};
// Rows 68-86.
constexpr HubRow kHubTail[] = {
    {{-54, 3.15f, 50.7f}, 20, kEmber, 5.8f, 0.5f, 181, 0.12f, 1.3f, -1.5f, kWh},
    {{-54, 6.55f, 48.9f}, 16, kT, 3.8f, 0.45f, 181.5f, 0.09f, 0.95f, 4.1f, kWh},
    {{-58.5f, 3.65f, 45.3f}, 22, kT, 6.2f, 0.55f, 182, 0.1f, 1.15f, -1.5f, kWh},
    {{-46.5f, 3.45f, 46}, 22, kT, 5.4f, 0.52f, 183, 0.1f, 1.05f, -1.5f, kWh},
    {{-94, 4.2f, 48.5f}, 34, {0.26f, 0.86f, 0.96f}, 18, 1.6f, 184, 0.03f, 0.7f, kWl, kWh},
    {{27.5f, 15.6f, 15.5f}, 44, kT, 14.5f, 2.2f, 200.2f, 0.05f, 1.15f},
    {{50, 16.9f, -4.5f}, 44, kT, 13.5f, 2.2f, 200.6f, 0.05f, 1.1f},
    {{39.5f, 9.6f, 24}, 24, kT, 5.4f, 1.15f, 201, 0.09f, 1.25f},
    {{96.5f, 9.6f, 24}, 24, kT, 5.4f, 1.15f, 202, 0.09f, 1.25f},
    {{68, 9.8f, 8.8f}, 28, kT, 6.8f, 1.25f, 203, 0.09f, 1.15f},
    {{55.5f, 9.8f, 39.2f}, 24, kT, 5.2f, 1.25f, 204, 0.09f, 1.15f},
    {{80.5f, 9.8f, 39.2f}, 24, kT, 5.2f, 1.25f, 204.4f, 0.09f, 1.15f},
    {{44, 10.2f, 9.5f}, 26, kT, 6.2f, 1.2f, 204.7f, 0.08f, 1.1f},
    {{92, 10.2f, 9.5f}, 26, kT, 6.2f, 1.2f, 204.9f, 0.08f, 1.1f},
    {{54, 15.9f, 24}, 46, kT, 16, 2.8f, 205.2f, 0.03f, 0.9f},
    {{82, 15.9f, 24}, 46, kT, 16, 2.8f, 205.6f, 0.03f, 0.9f},
    {{48.5f, 9.25f, 55.5f}, 22, kT, 4.2f, 0.48f, 205, 0.1f, 0.95f},
    {{87.5f, 9.25f, 55.5f}, 22, kT, 4.2f, 0.48f, 206, 0.1f, 0.95f},
    {{14.5f, 2.95f, 55.05f}, 12.5f, kT, 2.6f, 0.4f, 207, 0.1f, 0.85f},
};

// Turns a table row into a point light, replacing the open marker with the real unbounded limits.
// Passing the zeros through would give the light a slab of no height.
DynamicLight from_row(const HubRow& r) {
    // Both ends must be 0 to count as open. A row with -1 and 22.5 keeps its slab as written.
    const bool open = r.y_min == kOpen && r.y_max == kOpen;
    return point_light(r.p, r.radius, r.colour, r.intensity, r.soft, r.phase, r.flicker, r.shadow,
                open ? kLightUnboundedLow : r.y_min, open ? kLightUnboundedHigh : r.y_max);
}

// The home island's ground on its 2 m vertex grid.
float starter_grid_ground(float x, float z) {
    // Hands the starter island's vertex sampler to the grid routine, so the height is taken from
    // the grid's vertices and not from the sampler at the exact point. The road lanterns stand on
    // this height.
    return split_grid_ground_height(x, z, [](float u, float v) { return sample_starter_vertex_height(u, v); });
}

}  // namespace

// Places one light above each torch point and limits it vertically to the chamber that holds it,
// so that a torch doesn't light the floors above or below. A torch that matches no chamber stays
// unbounded both ways.
void LightManager::add_layout_torches(ArenaId arena, const ProcgenLayout& layout) {
    const Vec3 colour = element_torch_colour(arena);
    for (size_t i = 0; i < layout.torch_points.size(); ++i) {
        // The chamber tests below use this raised position, not the stored point. A torch stored
        // at y 0 is tested and lit at y 1.84.
        const Vec3 p = layout.torch_points[i] + Vec3{0.0f, 1.84f, 0.0f};
        float y_min = kLightUnboundedLow, y_max = kLightUnboundedHigh;
        for (const ChamberNode& c : layout.chambers) {
            // The 1 m of slack on each axis lets a torch mounted in or just beyond a wall still
            // find its chamber. With a centre of 10 and a half extent of 4, x from 5 to 15
            // matches.
            if (std::fabs(p.x - c.center.x) > c.half_extents.x + 1.0f) continue;
            if (std::fabs(p.z - c.center.z) > c.half_extents.z + 1.0f) continue;
            if (p.y < c.floor_y - 1.0f || p.y > c.ceiling_y + 1.0f) continue;
            y_min = c.floor_y;
            // A chamber open to the sky drops only the upper limit; its floor still bounds the
            // light from below.
            y_max = (c.has_skylight & kChamberOpenToSky) != 0 ? kLightUnboundedHigh : c.ceiling_y;
            // The first match wins, so where chambers overlap or touch within the slack, their
            // order in the layout decides the bounds.
            break;
        }
        // The phase steps by 1.7 per torch (0, 1.7, 3.4 and so on), which keeps neighbouring
        // torches from flickering in step.
        add_light(point_light(p, 18.5f, colour, 4.2f, 0.48f, static_cast<float>(i) * 1.7f, 0.11f, 1.25f, y_min, y_max));
    }
}

// Adds two lights for each skylight and two for each crystal beam, all without vertical bounds.
// The metadata is fetched through karst_cache_, which is handed in along with the descriptor.
void LightManager::add_karst_lights(const ProcgenDesc& desc) {
    const procgen::KarstCavernMetadata& meta = procgen::cached_karst_cavern_metadata(karst_cache_, desc);
    // The anchors are the cavern's skylight dolines: the light falls from above their floor.
    for (size_t k = 0; k < meta.skylights.size(); ++k) {
        const procgen::DolineSkylightDef& s = meta.skylights[k];
        const float ph = static_cast<float>(k) * 3.1f;
        // The pair shares the skylight's x and z: a wider, stronger light 7.5 above the floor and
        // a bluer, weaker one 24 above it. For the third skylight (k = 2) the phases are 6.2 and
        // 7.3.
        add_light(point_light({s.center.x, s.floor_y + 7.5f, s.center.z}, 48, {0.62f, 0.84f, 1.0f}, 34, 2.4f, ph, 0.02f, 1.6f));
        add_light(point_light({s.center.x, s.floor_y + 24.0f, s.center.z}, 46, {0.56f, 0.78f, 0.98f}, 28, 2.8f, ph + 1.1f,
                       0.02f, 0.9f));
    }
    // The spans are the giant crystal beams; the walkable bridges are the large ones.
    for (size_t j = 0; j < meta.crystal_beams.size(); ++j) {
        const procgen::GiantCrystalBeam& b = meta.crystal_beams[j];
        const bool large = b.walkable != 0;
        const float r = large ? 38.0f : 32.0f, in = large ? 26.0f : 18.5f;
        const float ph = static_cast<float>(j) * 2.7f;
        // The weights put this light 35% of the way from start to end and the next one 75% of the
        // way. For a beam from x = 0 to x = 20 they sit at 7 and 15.
        add_light(point_light(b.start * 0.65f + b.end * 0.35f, r, b.glow_color, in, 1.85f, ph, 0.03f, large ? 1.65f : 0.85f));
        // The second light is slightly smaller and dimmer than the first: a walkable beam's 38 and
        // 26 become 34.96 and 23.4.
        add_light(point_light(b.start * 0.25f + b.end * 0.75f, 0.92f * r, b.glow_color, 0.9f * in, 1.85f, ph + 1.3f, 0.03f,
                       large ? 1.4f : 0.75f));
    }
}

// Lights an arena that has no set of its own. It tries the collected dungeon torches first and
// uses the four constant positions only if none were collected, so such an arena doesn't end up
// with no torch at all.
void LightManager::add_default_torches(ArenaId arena, const ProcgenLayout* layout) {
    // Layouts with torch points were already lit by add_layout_torches, which add_world_lights
    // calls earlier. Without this return they would get a second set of torches.
    if (layout != nullptr && !layout->torch_points.empty()) return;
    const std::vector<DungeonTorchLight> torches = collect_dungeon_torch_lights(arena, layout, nullptr);
    const Vec3 colour = element_torch_colour(arena);
    // The layout may still be null here; it is passed on as it came. The collected intensity is
    // scaled by 1.9, so a torch of 2 becomes 3.8.
    for (size_t k = 0; k < torches.size(); ++k)
        add_light(point_light(torches[k].pos, 18, colour, torches[k].intensity * 1.9f, 0.45f, static_cast<float>(k) * 1.7f,
                       0.11f, 1.3f));
    if (!torches.empty()) return;
    static constexpr Vec3 kFallback[4] = {{-5.2f, 4.4f, -5.2f}, {5.2f, 4.4f, -5.2f}, {-5.2f, 4.4f, 4}, {5.2f, 4.4f, 4}};
    // The fallback lights use the common torch colour even in an elemental dungeon.
    for (int k = 0; k < 4; ++k) add_light(point_light(kFallback[k], 18, kTorchColour, 3.4f, 0.45f, 1.6f * k, 0.09f, 1.2f));
}

// Adds two dock lights and one light at the far end of the trail. Biome 0 uses the constant
// positions; the others take theirs from the biome's config row and the island height.
void LightManager::add_biome_island_lights(const ProcgenDesc& desc) {
    // The palette wraps onto the five biomes, so palette 7 gives biome 2.
    const int biome = desc.palette % 5;
    const IslandBiome b = static_cast<IslandBiome>(biome);
    Vec3 a{-6.0f, 13.6f, 38.0f}, bp{2.2f, 2.35f, -40.5f};
    if (biome != 0) {
        const IslandBiomeConfig& row = island_biome_config(b);
        // A seed of 0 is replaced by a fixed one per biome, so that the height below stays the
        // same from frame to frame. The multiple of the biome number gives each biome a different
        // seed.
        const uint64_t seed = desc.seed != 0 ? desc.seed : 0x7E860001ull + 977ull * static_cast<uint64_t>(biome);
        // Only the dock's height is sampled from the island. The light at the trail's end keeps a
        // constant height of 2.95.
        a = {0.0f, sample_island_height(seed, b, 0.0f, row.trail_start_z), row.trail_start_z};
        bp = {2.2f, 2.95f, row.trail_end_z};
    }
    const Vec3 dock = biome == 4 ? Vec3{0.78f, 0.36f, 1.0f} : kTorchColour;
    // The two dock lights stand 2.4 to either side of the anchor and 2.35 above it. In biome 0
    // that gives x = -8.4 and -3.6 at y = 15.95.
    add_light(point_light(a + Vec3{-2.4f, 2.35f, 0.45f}, 16, dock, 3.6f, 0.42f, 21, 0.11f, 1.35f));
    add_light(point_light(a + Vec3{2.4f, 2.35f, 0.45f}, 16, dock, 3.6f, 0.42f, 22.7f, 0.11f, 1.35f));
    add_light(point_light(bp, 15, kTorchColour, 3.1f, 0.42f, 24.1f, 0.09f, 1.0f));
}

// Adds the hub's lights in the numbered order of the rows, 86 in all with the red light and 85
// without. Table rows go through from_row; the numbered groups between them are computed here.
void LightManager::add_graveyard_lights(bool red_light_on) {
    for (const HubRow& r : kHubHead) add_light(from_row(r));
    // 13-16: the spiral tunnel.
    const procgen::CatmullRomSpline3D& spline = procgen::forest_spiral_tunnel_spline();
    static constexpr float kS[4] = {30.0f, 44.0f, 58.5f, 82.5f};
    // The sign alternates so that the torches hang on opposite walls along the tunnel.
    static constexpr float kSide[4] = {2.15f, -2.15f, 2.15f, -2.15f};
    for (int i = 0; i < 4; ++i) {
        // The sideways offset follows the spline's own right vector, while the 2.15 of height is
        // along world y, so the torches stay raised however the tunnel turns.
        const procgen::SplineFrame3D f = spline.sample_at_s(kS[i]);
        const Vec3 p = f.pos + f.right * kSide[i] + Vec3{0.0f, 2.15f, 0.0f};
        // The slab moves with the sampled point because the tunnel changes height. At a spline
        // height of 10 it runs from 9.2 to 14.5, which keeps each torch to its own stretch of the
        // spiral.
        add_light(point_light(p, 18, kTorchColour, 4.4f, 0.45f, 63.0f + 2.3f * i, 0.1f, 1.35f, f.pos.y - 0.8f, f.pos.y + 4.5f));
    }
    // 17: the boulder alcove.
    const Vec3 alcove = procgen::spiral_boulder_alcove_world_pos(nullptr);
    add_light(point_light(alcove + Vec3{0.0f, 2.05f, 0.0f}, 17, kTorchColour, 4.6f, 0.44f, 70.4f, 0.1f, 1.45f, alcove.y - 0.6f,
                   alcove.y + 3.9f));
    // 18-25: the tarn ring.
    static constexpr float kRing[8][2] = {{-51.68077f, 33.136723f},  {-54.98186f, 37.832817f}, {-60.636723f, 38.81923f},
                                          {-65.33282f, 35.51814f},   {-66.31923f, 29.863277f}, {-63.018143f, 25.167185f},
                                          {-57.36328f, 24.180769f},  {-52.667183f, 27.481861f}};
    // The eight ring lights share one height and slab; the phases run from 80 to 91.2 in steps of
    // 1.6.
    for (int k = 0; k < 8; ++k)
        add_light(point_light({kRing[k][0], 3.66f, kRing[k][1]}, 18, kTorchColour, 4.1f, 0.46f, 80.0f + 1.6f * k, 0.12f, 1.3f,
                       -1.5f, kWh));
    for (const HubRow& r : kHubMid) add_light(from_row(r));
    if (red_light_on) add_light(from_row(kHubRedLight));
    for (const HubRow& r : kHubCove) add_light(from_row(r));
    // 48-51: the reef wreck.
    Vec3 ya, yb;
    // Fills ya and yb, the two ends of the yardarm, and so has to run before the three lights that
    // use them.
    vivudor_reef_wreck_yardarm_world(ya, yb, kVivudorReefWreck);
    // Hangs from the middle of the yardarm. The offsets added to these three lights are along
    // world axes and don't turn with the wreck.
    add_light(point_light((ya + yb) * 0.5f + Vec3{1.8f, 0.85f, 2.2f}, 30, kTorchColour, 11, 0.9f, 98.9f, 0.07f, 1.5f, kWl, kWh));
    add_light(point_light(ya + Vec3{0.0f, -0.2f, 0.65f}, 22, kTorchColour, 5.2f, 0.55f, 99, 0.08f, 1.25f, kWl, kWh));
    add_light(point_light(yb + Vec3{0.0f, -0.2f, 0.65f}, 22, kTorchColour, 5.2f, 0.55f, 99.1f, 0.08f, 1.25f, kWl, kWh));
    const Quat R = Quat::from_yaw_pitch_roll(kVivudorReefWreck.yaw, kVivudorReefWreck.pitch, kVivudorReefWreck.roll);
    // The first offset is in the wreck's own frame and is rotated by its attitude; the second is
    // added afterwards in world axes.
    add_light(point_light(kVivudorReefWreck.pos + R.rotate({0.0f, 18.5f, -4.4f}) + Vec3{0.0f, 1.35f, 0.85f}, 26, kTorchColour,
                   7.5f, 0.65f, 99.3f, 0.08f, 1.35f, kWl, kWh));
    for (const HubRow& r : kHubPort) add_light(from_row(r));
    // 62-67: the road lanterns.
    for (int k = 0; k < 6; ++k) {
        // Takes every second entry of the lantern table, 0, 2, 4, 6, 8 and 10, so the table must
        // hold at least 11.
        const Vec3& e = kNewbieRoadLanternPos[static_cast<size_t>(2 * k)];
        // Only x and z come from the table. The height is the grid ground plus 2.45, so the
        // entry's own y has no effect.
        add_light(point_light({e.x, starter_grid_ground(e.x, e.z) + 2.45f, e.z}, 22, kTorchColour, 3.6f, 0.45f, 160.0f + 3.8f * k,
                       0.09f, 0.85f));
    }
    for (const HubRow& r : kHubTail) add_light(from_row(r));
}

// Chooses the arena's own set. Each arena returns from its case, and an arena without a case gets
// the default torches; layout, desc, crates and the red light flag each matter to only some of the
// cases.
void LightManager::add_arena_set(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                                 const std::vector<FlotsamCrateNet>& crates, bool red_light_on) {
    switch (arena) {
        case ArenaId::OpenOcean:
            add_light(point_light({21.5f, 22.25f, 62.5f}, 92, kBeacon, 46, 1.25f, 110, 0.08f, 2.6f));
            for (const FlotsamCrateNet& c : crates) {
                // Stops the crate lights once the list has grown past kCrateLightRoom, which
                // leaves the rest for the lights that follow, such as ship lanterns. The test is
                // strictly greater, so a list of exactly that size still takes one more crate.
                if (lights_.size() > static_cast<size_t>(kCrateLightRoom)) break;
                // The crate's own height is ignored and the light sits at a constant 0.55. The
                // phase comes from the crate's id, so it doesn't jump when crates are added to or
                // removed from the list.
                add_light(point_light({c.pos.x, 0.55f, c.pos.z}, 11, {1.0f, 0.8f, 0.28f}, 2.4f, 0.35f, light_phase_from_id(c.id, 1.0f),
                               0.08f, 0.4f));
            }
            return;
        case ArenaId::EmptyCryptCell:
            add_light(point_light({-2.72f, 2.08f, -1.2f}, 15, kTorchColour, 3.2f, 0.4f, 1.0f, 0.12f, 1.4f, -0.5f, 4.4f));
            add_light(point_light({2.72f, 2.08f, -1.2f}, 15, kTorchColour, 3.2f, 0.4f, 2.5f, 0.12f, 1.4f, -0.5f, 4.4f));
            return;
        case ArenaId::WhaleBelly: {
            static constexpr float kZ[4] = {-18.9f, -6.7f, 5.5f, 17.7f};
            static constexpr float kPh[8] = {2.1f, 2.7f, 6.3f, 8.1f, 10.5f, 13.5f, 14.7f, 18.9f};
            int i = 0;
            for (float x : {-9.4f, 9.4f})
                for (float z : kZ)
                    add_light(point_light({x, 7.6f, z}, 22, {0.2f, 0.95f, 0.84f}, 6.2f, 0.65f, kPh[i++], 0.06f, 1.45f));
            // This light and the next pass a shadow value of 0, while the others in this arena
            // pass 1.45 or 1.8.
            add_light(point_light({0, 1.2f, 12}, 24, {0.42f, 0.92f, 0.28f}, 4.8f, 0.95f, 11, 0.07f, 0.0f));
            add_light(point_light({0, 1.2f, -6}, 24, {0.42f, 0.92f, 0.28f}, 4.8f, 0.95f, 12, 0.07f, 0.0f));
            add_light(point_light({0, 17.5f, -24.2f}, 26, {0.62f, 0.84f, 1.0f}, 9.5f, 1.1f, 13, 0.03f, 1.8f));
            return;
        }
        case ArenaId::ForestVoid:
            for (int k = 0; k < 8; ++k) {
                // Eight torches on a circle of radius 9.4, turned by 22.5 degrees so that none
                // lies on an axis. The factor converts degrees to radians; k = 0 gives about x =
                // 8.68, z = 3.60.
                const float th = (22.5f + 45.0f * static_cast<float>(k)) * 0.017453292f;
                add_light(point_light({9.4f * std::cos(th), 2.86f, 9.4f * std::sin(th)}, 17.5f, kTorchColour, 3.8f, 0.45f,
                               1.9f * k, 0.11f, 1.2f));
            }
            return;
        case ArenaId::PersonalCrypt: {
            static constexpr Vec3 kP[6] = {{-5.22f, 2.38f, -3.5f}, {5.22f, 2.38f, -3.5f}, {-5.22f, 2.38f, 2},
                                           {5.22f, 2.38f, 2},      {-2, 2.48f, -6.2f},    {2, 2.48f, -6.2f}};
            for (int k = 0; k < 6; ++k)
                add_light(point_light(kP[k], 15.5f, kTorchColour, 3.4f, 0.42f, 1.8f * k, 0.11f, 1.3f, -0.5f, 5.2f));
            return;
        }
        case ArenaId::BiomeIsland: add_biome_island_lights(desc); return;
        case ArenaId::GraveyardHub: add_graveyard_lights(red_light_on); return;
        default: add_default_torches(arena, layout); return;
    }
}

// 1b. Ship lanterns at P + Q v.
void LightManager::add_ship_lanterns(const ShipState& ship) {
    const Quat Q = Quat::from_yaw_pitch_roll(ship.yaw, ship.pitch, ship.roll);
    // Takes a point in the ship's own frame to the world, so the lanterns move, pitch and roll
    // with the hull. Offsets below are in that frame.
    const auto at = [&](Vec3 v) { return ship.pos + Q.rotate(v); };
    const uint64_t id = ship.ship_id;
    int cls = ship.hull_class;
    // Unknown hull classes become class 0, which keeps the index inside the four-entry stern and
    // bow tables.
    if (cls < 1 || cls > 3) cls = 0;
    static constexpr Vec3 kStern[4] = {{0, 1.25f, -7.16f}, {0, 1.37f, -6.91f}, {0, 6.35f, -18.16f}, {0, 1.61f, -11.16f}};
    static constexpr Vec3 kBow[4] = {{0, 2.17f, 5.65f}, {0, 1.61f, 5.4f}, {0, 6.8f, 16.65f}, {0, 2.13f, 9.65f}};
    // A ship whose crew are outlaws flies the skull mark: its stern lantern burns red.
    const Vec3 stern_colour = shipf::outlaw_crew(ship) != 0 ? kSkullMarkColour : kTorchColour;
    add_light(point_light(at(kStern[cls]), 20, stern_colour, 4.1f, 0.45f, light_phase_from_id(id, 3.1f), 0.07f, 1.05f));
    // The stern lantern is added for every ship, but the bow lantern only while the ship's flag
    // bit is set.
    if ((ship.flags & kShipFlagBowLantern) != 0)
        add_light(point_light(at(kBow[cls]), 19, kTorchColour, 3.8f, 0.44f, light_phase_from_id(id, 5.3f), 0.06f, 0.95f));
    if (cls == 1) add_light(point_light(at({0, 1.55f, 0}), 18, kTorchColour, 3.8f, 0.44f, light_phase_from_id(id, 6.7f), 0.08f, 1.1f));
    if (cls == static_cast<int>(ShipHullClass::BroadsideBrig)) {
        // Each cannon with a burning fuse glows at its touch-hole; they append
        // directly, each stopping once the list is full.
        for (int j = 0; j < kShipSlotCount; ++j) {
            // Unlit slots are skipped, not counted, so a later cannon with a burning fuse still
            // gets its light. The size test is needed here because push_back itself has no limit.
            if (shipf::fuse(ship)[j] == 0 || lights_.size() >= static_cast<size_t>(kMaxLights)) continue;
            // Slots 0 to 2 lie on the negative x side and the rest on the positive side, with j %
            // 3 choosing the place along the hull. Slot 4 is on the positive side at
            // kBroadsideBrigCannonZ[1].
            const Vec3 v{j < 3 ? -kBroadsideBrigCannonX_m : kBroadsideBrigCannonX_m, kBrigFuseLightY_m, kBroadsideBrigCannonZ[j % 3]};
            lights_.push_back(point_light(at(v), 8.5f, kBrigFuseColour, 3.4f, 0.52f,
                                          static_cast<float>(j) + light_phase_from_id(id, 7.0f), 0.18f, 1.35f));
        }
        return;
    }
    // Everything below belongs to hull class 2 alone.
    if (cls != 2) return;
    add_light(point_light(at({0, 3.3f, -5.2f}), 16.5f, kTorchColour, 3.4f, 0.4f, light_phase_from_id(id, 7.1f), 0.09f, 0.9f));
    add_light(point_light(at({0, 3.3f, 4.4f}), 16.5f, kTorchColour, 3.4f, 0.4f, light_phase_from_id(id, 8.9f), 0.09f, 0.9f));
    // The rail lanterns append directly, each stopping once the list is full.
    for (float s : {-1.0f, 1.0f}) {
        for (int e = 0; e < 2; ++e) {
            // The break leaves only the inner loop. The other side is still tried, but meets the
            // same full list and adds nothing.
            if (lights_.size() >= static_cast<size_t>(kMaxLights)) break;
            const Vec3 v{6.05f * s, 4.95f, e == 0 ? -5.8f : 6.2f};
            // Adding s (-1 or 1) separates the two sides, and the different factor for e separates
            // fore from aft, so the four rail lanterns don't flicker together.
            lights_.push_back(point_light(at(v), 24, kTorchColour, 4.6f, 0.5f, s + light_phase_from_id(id, e == 0 ? 9.7f : 10.3f), 0.08f,
                                   1.15f));
        }
    }
    add_light(point_light(at({0, 15.15f, -3.2f}), 26, kTorchColour, 5.2f, 0.52f, light_phase_from_id(id, 11.1f), 0.08f, 1.2f));
    add_light(point_light(at({0, 19.85f, -3.6f}), 24, kTorchColour, 4.6f, 0.48f, light_phase_from_id(id, 11.7f), 0.08f, 1.15f));
}

// Ships come last, so their lanterns find the list already holding the arena's lights. The layout
// step must stay paired with add_default_torches, which relies on the same torch point test to
// stand aside.
void LightManager::add_world_lights(ArenaId arena, const ProcgenLayout* layout, const ProcgenDesc& desc,
                                    const std::vector<ShipState>& ships, const std::vector<FlotsamCrateNet>& crates,
                                    bool red_light_on) {
    if (layout != nullptr && !layout->torch_points.empty()) add_layout_torches(arena, *layout);
    // Chosen by the kind of the generated layout and not by the arena, so these lights are added
    // on top of whatever set the arena has.
    if (desc.kind == static_cast<uint8_t>(ProcgenKind::KarstCavern)) add_karst_lights(desc);
    add_arena_set(arena, layout, desc, crates, red_light_on);
    for (const ShipState& s : ships) add_ship_lanterns(s);
}

}  // namespace tw
