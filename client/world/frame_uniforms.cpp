// The frame's fragment block (see frame_uniforms.h).
#include "client/world/frame_uniforms.h"

#include "client/world/listener_frame.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

#include <algorithm>
#include <cmath>

// Gathers a frame's world state into the four-float slots the lit shaders read. The list helpers
// come first: collect_fire_zones places and heats the fire cells, and select_fire_zones and
// select_ship_wakes cut long lists down to a few entries. fill_frame_uniforms then takes such
// lists through its inputs and writes them into a zeroed record; it cuts a list that is too long
// but does not sort it, so the choosing has to happen before. No state is kept between calls. The
// assert ties the fixed shelves plus the two marker shelves to the slot count.
static_assert(tw::kOceanFixedShelves.size() + 2 == tw::kOceanShelfSlots);

namespace tw {
namespace {

// The palette records until the client's palette table arrives with the
// lighting work: an overcast fjord day and the four elemental dungeons.
constexpr FramePalette kPalettes[kFramePaletteCount] = {
    {{0.98f, 0.93f, 0.82f}, {0.42f, 0.48f, 0.58f}, {0.56f, 0.62f, 0.70f}, {0.10f, 0.52f, 0.30f}, 0.55f},
    {{0.86f, 0.72f, 0.52f}, {0.30f, 0.26f, 0.20f}, {0.18f, 0.14f, 0.10f}, {0.55f, 0.40f, 0.16f}, 0.45f},
    {{0.80f, 0.88f, 0.96f}, {0.34f, 0.42f, 0.52f}, {0.22f, 0.28f, 0.36f}, {0.40f, 0.70f, 0.90f}, 0.5f},
    {{1.00f, 0.62f, 0.34f}, {0.40f, 0.18f, 0.10f}, {0.22f, 0.08f, 0.04f}, {0.95f, 0.36f, 0.10f}, 0.4f},
    {{0.84f, 0.78f, 1.00f}, {0.30f, 0.26f, 0.44f}, {0.16f, 0.12f, 0.26f}, {0.62f, 0.42f, 0.96f}, 0.5f},
};
constexpr std::array<float, 4> kCryptClear{0.004f, 0.004f, 0.006f, 0.0f};
constexpr std::array<float, 4> kForestVoidClear{0.012f, 0.014f, 0.022f, 0.0f};
constexpr std::array<float, 4> kOceanClear{0.024f, 0.042f, 0.072f, 0.0f};
constexpr Vec3 kHubCaveMouth{-6.0f, 13.6f, 38.0f};
constexpr float kHubCaveMouthW = -0.35f;
constexpr float kNoCaveMouth = -100000.0f;
constexpr float kHubWake[4] = {4.4f, 36.4f, -1.5707964f, 0.01f};
constexpr float kAccentW = 0.07f;
constexpr float kWindInfoW = 2.4f;

}  // namespace

void put_vec4(float* d, float x, float y, float z, float w) {
    d[0] = x, d[1] = y, d[2] = z, d[3] = w;
}

// The clamp lets any number index the table: -3 gives the first palette, 9 the last.
const FramePalette& frame_palette(int index) { return kPalettes[std::clamp(index, 0, kFramePaletteCount - 1)]; }

int frame_palette_index(ArenaId arena, IslandBiome biome, int override_index) {
    // An override is looked at before the arena, and one past the table is held at the last
    // palette: 7 becomes 4.
    if (override_index >= 0) return std::clamp(override_index, 0, kFramePaletteCount - 1);
    switch (arena) {
        case ArenaId::DungeonEarth: return 1;
        case ArenaId::DungeonWind: return 2;
        case ArenaId::DungeonFire: return 3;
        case ArenaId::DungeonAether: return 4;
        case ArenaId::BiomeIsland: {
            const int b = static_cast<int>(biome);
            // Biomes 1 to 4 share their numbers with the dungeon palettes; any other value takes
            // the overworld's.
            return b >= 1 && b <= 4 ? b : 0;
        }
        default: return 0;
    }
}

std::array<float, 4> frame_clear_colour(ArenaId arena, int palette_index) {
    // The fixed colours are tested before the palette is read, so a palette override does not
    // change the clear colour of these arenas.
    if (crypt_or_dungeon_arena(arena)) return kCryptClear;
    if (arena == ArenaId::ForestVoid) return kForestVoidClear;
    if (arena == ArenaId::OpenOcean) return kOceanClear;
    const Vec3 f = frame_palette(palette_index).fog;
    return {f.x, f.y, f.z, 0.0f};
}

FireCellPlace fire_cell_place(const FireCellNet& cell, ArenaId arena, IslandBiome biome, uint64_t seed,
                              const std::vector<ShipState>* ships) {
    FireCellPlace place;
    // The half step moves from the cell's corner to its centre: cell 3 lies at 7 m, cell -1 at -1
    // m.
    place.pos = {(static_cast<float>(cell.cell_x) + 0.5f) * kFireCell_m, 0.0f,
                 (static_cast<float>(cell.cell_z) + 0.5f) * kFireCell_m};
    // Slot 0 has to be refused here because 1 is subtracted below, and a slot past the list falls
    // through to the ground: with two ships, slot 2 reads entry 1 and slot 3 reads none.
    place.on_ship = (cell.fire_bits & kFireOnShip) != 0 && cell.ship_slot >= 1 && ships != nullptr &&
                    cell.ship_slot <= ships->size();
    if (place.on_ship) {
        const Transform t = ship_world_transform((*ships)[cell.ship_slot - 1u]);
        // The cell centre now counts as a point in ship space, so it is turned by the ship's
        // rotation before the ship's position is added.
        place.pos = t.pos + t.rot.rotate(place.pos);
        return place;
    }
    const float h = arena_floor_height_ext(arena, biome, island_effective_seed(seed, biome), place.pos.x, place.pos.z);
    // A floor height that is not finite becomes 0; a NaN here would spoil the distance ordering in
    // select_fire_zones.
    place.pos.y = std::isfinite(h) ? h : 0.0f;
    return place;
}

void collect_fire_zones(const std::vector<FireCellNet>& cells, uint32_t snapshot_tick, ArenaId arena,
                        IslandBiome biome, uint64_t seed, const std::vector<ShipState>* ships,
                        std::vector<FireZone>& out) {
    out.clear();
    for (const FireCellNet& c : cells)
        out.push_back({fire_cell_place(c, arena, biome, seed, ships).pos, fire_cell_heat(c.fire_bits, c.cell_value, snapshot_tick)});
}

float fire_cell_heat(uint8_t bits, uint32_t cell_tick, uint32_t snapshot_tick) {
    constexpr int kIntensityShift = 2;
    constexpr uint8_t kIntensityMask = 0x0F;
    const float intensity = static_cast<float>((bits >> kIntensityShift) & kIntensityMask) / 15.0f;
    // A burnt-out cell with tick 0 has no age to fade by and keeps its positive intensity.
    if ((bits & kFireStageMask) != kFireBurntOut || cell_tick == 0) return intensity;
    // The ticks are unsigned, so they are compared before subtracting: a cell tick later than the
    // snapshot's would wrap to a huge age, and counts as age 0 instead.
    const double age =
        snapshot_tick > cell_tick ? std::min(static_cast<double>(snapshot_tick - cell_tick) / kBurntFadeTicks, 1.0) : 0.0;
    const float left = intensity * static_cast<float>(1.0 - age);
    // The minus sign is all that marks a zone as burnt out, so the value is kept away from 0. Bits
    // 0x2B hold stage 3 and intensity 10 of 15; after 18000 ticks half of 0.667 is left and the
    // heat is -0.333.
    return left > kMinBurntHeat ? -left : -kMinBurntHeat;
}

void select_fire_zones(const std::vector<FireZone>& zones, const Vec3& focus, std::vector<FireZone>& out) {
    // The copy is what gets sorted, so the caller's list keeps its order; out has to be a
    // different vector from zones.
    out.assign(zones.begin(), zones.end());
    const size_t k = std::min<size_t>(kMaxFireZones, out.size());
    std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(k), out.end(),
                      [&focus](const FireZone& a, const FireZone& b) {
                          return length_sq(a.pos - focus) < length_sq(b.pos - focus);
                      });
    out.resize(k);
}

void select_ship_wakes(const std::vector<WakeShip>& ships, uint64_t own_ship, uint64_t own_player, const Vec3& focus,
                       std::vector<ShipWake>& out) {
    // Sorting pointers leaves the ships in place; they stay valid because the input list is not
    // changed here.
    std::vector<const WakeShip*> order;
    order.reserve(ships.size());
    for (const WakeShip& s : ships) order.push_back(&s);
    // An id of 0 means no ship or no player, so both are checked against 0; otherwise unowned
    // ships with owner 0 would rank as the player's own.
    const auto rank = [&](const WakeShip* s) { return s->id == own_ship && own_ship != 0 ? 0 : (own_player != 0 && s->owner == own_player ? 1 : 2); };
    const size_t k = std::min<size_t>(kMaxShipWakes, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order.end(),
                      [&](const WakeShip* a, const WakeShip* b) {
                          const int ra = rank(a), rb = rank(b);
                          // Distance counts only within a rank: the own ship 200 m away still
                          // comes before a stranger's at 5 m.
                          if (ra != rb) return ra < rb;
                          return length_sq(a->pos - focus) < length_sq(b->pos - focus);
                      });
    out.clear();
    for (size_t i = 0; i < k; ++i) {
        const WakeShip& s = *order[i];
        // Vertical motion is left out: a velocity of 3 along x and 4 along z gives 5.02, and a
        // ship at rest still gives 0.02.
        out.push_back({s.pos.x, s.pos.z, s.yaw, std::sqrt(s.vel.x * s.vel.x + s.vel.z * s.vel.z) + kWakeSpeedFloor});
    }
}

void fill_ocean_shelves(FsParams& fs, const OceanShelfMarker (&markers)[2]) {
    for (size_t i = 0; i < kOceanFixedShelves.size(); ++i) {
        const OceanFixedShelf& s = kOceanFixedShelves[i];
        put_vec4(fs.u_ocean_shelves[i], s.center_x, s.center_z, s.radius, s.band);
    }
    const float radius[2] = {kPinnedIsleShelfRadius_m, kBeaconShelfRadius_m};
    const float falloff[2] = {kPinnedIsleShelfFalloff_m, kBeaconShelfFalloff_m};
    for (size_t k = 0; k < 2; ++k) {
        // An absent marker is skipped, not closed up, so each marker keeps its slot: a beacon
        // alone fills slot 7 and leaves slot 6 as it was. The caller has to have zeroed the record
        // for that slot to read as absent.
        if (!markers[k].present) continue;
        const Vec3 p = seachart_island_pos(markers[k].cell_x, markers[k].cell_z);
        put_vec4(fs.u_ocean_shelves[kOceanFixedShelves.size() + k], p.x, p.z, radius[k], falloff[k]);
    }
}

void fill_frame_uniforms(FsParams& fs, const FrameUniformInputs& in) {
    // The reset has to come first: unused blob, wake, fire and shelf slots are not written below
    // and rely on being zero.
    fs = FsParams{};
    const bool sun = in.sun_map_px > 0;
    put_vec4(fs.u_eye_time, in.eye.x, in.eye.y, in.eye.z, static_cast<float>(in.time_s));
    put_vec4(fs.u_arena_info, static_cast<float>(in.arena), static_cast<float>(in.tier), in.origin_top_left ? 1.0f : 0.0f,
        in.depth01 ? 1.0f : 0.0f);
    put_vec4(fs.u_fx_flags, sun ? 1.0f : 0.0f, 0.0f, static_cast<float>(in.filter_taps),
        in.hdr16_bloom ? kHdrBloomExposure : 1.0f);
    // The max avoids a division by zero when there is no sun map. A map of 2048 pixels already
    // exceeds the limit of 2047 and takes the smaller bias; one of 1024 takes the larger.
    put_vec4(fs.u_shadow_texel, 1.0f / static_cast<float>(std::max(in.sun_map_px, 1)), 0.0f,
        in.sun_map_px > kLargeSunMap_px ? kSunBiasLargeMap : kSunBiasSmallMap, 0.0f);
    // Blob shadows are sent only without a sun map, so a warrior does not get both kinds of
    // shadow.
    const int blobs = sun ? 0 : static_cast<int>(std::min<size_t>(in.blobs.size(), kMaxBlobShadows));
    put_vec4(fs.u_blob_count, static_cast<float>(blobs), static_cast<float>(std::clamp(in.dynamic_lights, 0, 128)), 0.0f,
        in.half_depth ? 1.0f : 0.0f);
    for (int i = 0; i < blobs; ++i) {
        const BlobShadow& b = in.blobs[static_cast<size_t>(i)];
        put_vec4(fs.u_blob_pos[i], b.pos.x, b.pos.y, b.pos.z, b.radius);
    }
    const int pi = frame_palette_index(in.arena, in.biome, in.palette_override);
    const FramePalette& p = frame_palette(pi);
    put_vec4(fs.u_pal_key, p.key.x, p.key.y, p.key.z, 1.0f);
    put_vec4(fs.u_pal_fill, p.fill.x, p.fill.y, p.fill.z, p.fill_weight);
    // The index goes along in w, taken from the same lookup as the colours, so the two cannot
    // disagree.
    put_vec4(fs.u_pal_fog, p.fog.x, p.fog.y, p.fog.z, static_cast<float>(pi));
    put_vec4(fs.u_pal_accent, p.accent.x, p.accent.y, p.accent.z, kAccentW);
    const IslandBiome row_biome = in.arena == ArenaId::BiomeIsland ? in.biome : IslandBiome::HomeFjord;
    const IslandBiomeConfig& row = island_biome_config(row_biome);
    put_vec4(fs.u_biome_params, row.trail_end_z, row.trail_start_z, row.relief, in.far_plane);
    put_vec4(fs.u_weather, in.storm, in.wetness, in.lightning, in.sky_occlusion ? 1.0f : 0.0f);
    put_vec4(fs.u_wind_info, in.wind_dir.x, in.wind_dir.z, in.wind_strength, kWindInfoW);
    const size_t wakes = std::min<size_t>(in.wakes.size(), kMaxShipWakes);
    for (size_t i = 0; i < wakes; ++i) {
        const ShipWake& w = in.wakes[i];
        put_vec4(fs.u_ship_wake[i], w.x, w.z, w.yaw, w.speed);
    }
    if (in.arena == ArenaId::GraveyardHub) {
        // The default wake fills slot 0 only when no ship was chosen; its speed of 0.01 lies below
        // the 0.02 that select_ship_wakes gives a resting ship.
        if (wakes == 0) put_vec4(fs.u_ship_wake[0], kHubWake[0], kHubWake[1], kHubWake[2], kHubWake[3]);
        put_vec4(fs.u_cave_mouth_pos, kHubCaveMouth.x, kHubCaveMouth.y, kHubCaveMouth.z, kHubCaveMouthW);
    } else if (in.arena == ArenaId::BiomeIsland) {
        if (wakes == 0) put_vec4(fs.u_ship_wake[0], 4.8f, row.trail_end_z + 10.5f, -1.5707964f, 0.01f);
        // The cave mouth at the trail's landing end (the fjord's is the hub's), the water at 0.
        if (in.biome == IslandBiome::HomeFjord) {
            put_vec4(fs.u_cave_mouth_pos, kHubCaveMouth.x, kHubCaveMouth.y, kHubCaveMouth.z, 0.0f);
        } else {
            // The height is sampled with the same effective seed that fire_cell_place uses, at x =
            // 0 on the trail's start line.
            const float y = sample_island_height(island_effective_seed(in.region_seed, in.biome), in.biome, 0.0f,
                                                 row.trail_start_z);
            put_vec4(fs.u_cave_mouth_pos, 0.0f, y, row.trail_start_z, 0.0f);
        }
    } else if (in.arena != ArenaId::GuildFortress && in.arena != ArenaId::OpenOcean) {
        // The far negative w marks an arena without a cave mouth. The guild fortress and the open
        // ocean do not come here and keep an all-zero slot.
        put_vec4(fs.u_cave_mouth_pos, 0.0f, 0.0f, 0.0f, kNoCaveMouth);
    }
    if (in.arena == ArenaId::OpenOcean) fill_ocean_shelves(fs, in.shelf_markers);
    const size_t fires = std::min<size_t>(in.fire_zones.size(), kMaxFireZones);
    for (size_t i = 0; i < fires; ++i) {
        const FireZone& f = in.fire_zones[i];
        put_vec4(fs.u_fire_zones[i], f.pos.x, f.pos.y, f.pos.z, f.heat);
    }
    // Despite the slot's name this is the sun's direction; w tells whether the focus is the local
    // warrior.
    put_vec4(fs.u_moon_dir, in.sun_dir.x, in.sun_dir.y, in.sun_dir.z, in.focus_is_warrior ? 1.0f : 0.0f);
    const StudioPreviewLevels studio = frame_studio_levels(in.studio_levels);
    // The last component is unrelated to the preview: it carries the focus height.
    put_vec4(fs.u_studio_preview, studio.burn_preview, studio.growth_preview,
             studio.studio_preview_override ? 1.0f : 0.0f, in.focus.y);
    if (in.camera_focus_valid)
        put_vec4(fs.u_cam_focus, in.camera_focus.x, in.camera_focus.y, in.camera_focus.z, 1.0f);
    else
        put_vec4(fs.u_cam_focus, in.focus.x, in.focus.y + kCamFocusLift_m, in.focus.z, 0.0f);
    put_vec4(fs.u_qa_debug, static_cast<float>(in.debug_view), in.debug_param, 0.0f, 0.0f);
}

}  // namespace tw
