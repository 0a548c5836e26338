// The world's ambient layer (see ambient_life.h).
#include "client/world/ambient_life.h"

#include "client/render/dust_light.h"
#include "client/world/frame_uniforms.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/great_isle.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/sky_exposure.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kHubEmber{1.0f, 0.52f, 0.15f};
constexpr Vec3 kBeaconGreen{0.2f, 1.0f, 0.54f};
constexpr Vec3 kBrazierEmber{1.0f, 0.56f, 0.16f};
constexpr Vec3 kCryptEmber{1.0f, 0.55f, 0.18f};
constexpr float kBrazierRing_m = 9.4f;
constexpr float kBrazierHeight_m = 2.45f;
constexpr Vec3 kFireColour{1.0f, 0.48f, 0.14f};
constexpr float kLargeFireScale = 1.45f;
constexpr float kSmokeLiftLarge_m = 2.5f;
constexpr float kSmokeLiftShip_m = 0.8f;
constexpr float kSmokeHeight_m = 20.0f;
constexpr int kSmokePuffs = 9;
constexpr Vec3 kMoteSkyDir{-0.421f, 0.641f, -0.641f};
constexpr Vec3 kMoteTint{0.42f, 0.48f, 0.68f};
constexpr float kMoteBox_m = 28.0f, kMoteHalf_m = 14.0f, kMoteHeight_m = 7.0f, kMoteDrop_m = 2.2f;
constexpr float kMoteMin = 0.008f;
constexpr Vec3 kSeagullFallback{21.5f, 15.8f, 62.5f};
constexpr float kSeagullRange_m = 64.0f;
constexpr Vec3 kHomeCaveMouth{-6.0f, 13.6f, 38.0f};
constexpr float kCaveMouthZ[4] = {-54.0f, -48.0f, -58.0f, -64.0f};  // biomes 1-4
constexpr float kCaveBrazierSide_m = 2.4f, kCaveBrazierUp_m = 2.3f, kCaveBrazierOut_m = 0.45f;
constexpr Vec3 kFireCaveEmber{1.0f, 0.42f, 0.12f};
constexpr Vec3 kAetherCaveEmber{0.78f, 0.34f, 1.0f};
constexpr uint64_t kBiomeSeedBase = 0x7E860001ull;
constexpr uint64_t kBiomeSeedStep = 977ull;
constexpr Vec3 kShaftColour{0.92f, 0.96f, 0.78f};
constexpr Vec3 kShaftInnerColour{1.0f, 0.98f, 0.84f};
constexpr Vec3 kShaftInnerOffset{1.2f, -1.0f, -0.9f};
constexpr Vec3 kShaftMoteColour{0.82f, 1.0f, 0.72f};
constexpr float kShipFireScale = 1.35f;
constexpr float kShipSmokeHeight_m = 22.0f;
constexpr int kShipSmokePuffs = 10;
constexpr uint8_t kLayoutKindKarst = 2;

// Mixes an index into scattered bits with no stored state, so a mote gets the same numbers on each
// frame and needs no memory of its own.
uint32_t mote_hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Uses the low 16 bits only; both 0 and 1 can come out.
float unit(uint32_t h) { return static_cast<float>(h & 0xFFFFu) / 65535.0f; }

// fmod keeps the sign of its dividend, so a negative remainder is moved up by one period: wrap(-3,
// 28) gives 25.
float wrap(float v, float m) {
    const float r = std::fmod(v, m);
    return r < 0.0f ? r + m : r;
}

bool crypt_or_dungeon(ArenaId a) {
    switch (a) {
        case ArenaId::EmptyCryptCell:
        case ArenaId::PersonalCrypt:
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonAether: return true;
        default: return false;
    }
}

// Reads in.snapshot without a check, so the caller must have tested it. Lights are added here
// along with the sprites, and the smoke count in the state is shared by the cells and the ships.
void add_fire_cells(AmbientState& st, const AmbientInputs& in, FxBatch& fx, LightManager& lights) {
    for (const FireCellNet& c : in.snapshot->fire_cells) {
        if ((c.fire_bits & kFireStageMask) != kFireStageBurning) continue;
        const FireCellPlace place = fire_cell_place(c, in.arena, in.biome, in.seed, in.ships);
        const Vec3 p = place.pos;
        const bool on_ship = place.on_ship;
        const bool large = (c.fire_bits & kFireLarge) != 0;
        const float s = large ? kLargeFireScale : 1.0f;
        lights.add_light(fire_cell_light(c, p));
        // The seed comes from the cell's coordinates, so a fire keeps its look from frame to
        // frame: cell (2, 3) gives 146 + 57 = 203.
        const int seed = 73 * c.cell_x + 19 * c.cell_z;
        fx.add_blackbody_fire_plume(p, in.right, in.up, 1.05f * s, in.time_s, seed, 0.0f, true);
        // The seed also serves as an angle that places a smaller second plume 0.36 m to one side,
        // scaled up for large fires.
        const float a = 2.1f * static_cast<float>(seed);
        fx.add_blackbody_fire_plume(p + Vec3{std::cos(a), 0.0f, std::sin(a)} * (0.36f * s), in.right, in.up,
                                    0.78f * s, in.time_s, seed + 17, 0.0f, false);
        // Smoke rises only from large or shipboard fires, and only where the coordinates add up to
        // an even number, which thins neighbouring columns like a chessboard. Cells stop at their
        // own cap.
        if ((large || on_ship) && st.smoke_columns < kMaxCellSmokeColumns && (c.cell_x + c.cell_z) % 2 == 0) {
            const float lift = large ? kSmokeLiftLarge_m : kSmokeLiftShip_m;
            fx.add_smoke_column(p + Vec3{0.0f, lift, 0.0f}, in.right, in.up, in.time_s, in.wind, seed, kSmokeHeight_m,
                                kSmokePuffs);
            ++st.smoke_columns;
        }
    }
    // Ships burning on deck, while the smoke columns last.
    if (in.ships == nullptr) return;
    for (const ShipState& sh : *in.ships) {
        // The count continues from the cells' columns. Once the cap is reached a burning ship is
        // passed over whole, with no light or plume either.
        if (shipf::fire_level(sh) < kShipBurningLevel || st.smoke_columns >= kMaxSmokeColumns) continue;
        ++st.smoke_columns;
        ++st.ships_burning;
        const Vec3 p = ship_fire_point(sh);
        lights.add_light(ship_fire_light(sh, p));
        const int seed = static_cast<int>(sh.ship_id);
        fx.add_blackbody_fire_plume(p, in.right, in.up, 1.05f * kShipFireScale, in.time_s, seed, 0.0f, true);
        const float a = 2.1f * static_cast<float>(seed);
        fx.add_blackbody_fire_plume(p + Vec3{std::cos(a), 0.0f, std::sin(a)} * (0.36f * kShipFireScale), in.right,
                                         in.up, 0.78f * kShipFireScale, in.time_s, seed + 17, 0.0f, false);
        fx.add_smoke_column(p, in.right, in.up, in.time_s, in.wind, seed, kShipSmokeHeight_m, kShipSmokePuffs);
    }
}

void add_dust_motes(AmbientState& st, const AmbientInputs& in, FxBatch& fx, const LightManager& lights) {
    const int n = dust_mote_count(in.tier);
    if (n == 0 || in.arena == ArenaId::OpenOcean) return;
    for (int i = 0; i < n; ++i) {
        const Vec3 m = dust_mote_position(i, in.eye, in.time_s);
        // Openness to the sky is sampled at the mote itself, so motes in one cave can differ
        // between a shaft of daylight and the dark.
        const float open = eval_subterranean_sky_openness(in.arena, in.layout, in.desc, m);
        const Vec3 r = evaluate_mie_mote_radiance(m, in.eye, lights, open, kMoteSkyDir, kMoteTint);
        const float peak = std::max({r.x, r.y, r.z});
        // Skips motes too dim to see before a quad is spent on them; written this way round, the
        // test also rejects a NaN.
        if (!(peak > kMoteMin)) continue;
        // The same hash as the drift phase in dust_mote_position, so a mote's twinkle and its path
        // start from one value.
        const float phi = 6.2831853f * unit(mote_hash(static_cast<uint32_t>(i) * 4u + 3u));
        const float half = 0.022f + 0.012f * static_cast<float>(i % 3);
        // The twinkle swings between 0.405 and 1.35 times the mote's radiance.
        const float glow = (0.65f + 0.35f * std::sin(4.0f * phi + 3.2f * in.time_s)) * 1.35f;
        // Opacity follows the brightest channel within limits: a peak of 0.1 gives 0.055, while
        // one just above the threshold is raised to 0.02.
        fx.add_quad_uv_range(m, in.right * half, in.up * half, kFxSpriteU0, kFxSpriteU1, r * glow,
                             std::clamp(peak * 0.55f, 0.02f, 0.42f));
        ++st.motes_drawn;
    }
}

}  // namespace

// Replaces the list's content. An arena with no entry ends up with an empty list, and the crypts
// and dungeons are handled after the switch because they share one pair of positions and differ
// only in colour.
void arena_ember_emitters(ArenaId arena, std::vector<EmberEmitter>& out) {
    out.clear();
    switch (arena) {
        case ArenaId::ForestVoid:
            for (int k = 0; k < 8; ++k) {
                // Eight braziers stand 45 degrees apart, starting at 22.5; the first lies at about
                // x 8.68, z 3.60.
                const float a = (22.5f + 45.0f * static_cast<float>(k)) * kPi / 180.0f;
                out.push_back({{kBrazierRing_m * std::cos(a), kBrazierHeight_m, kBrazierRing_m * std::sin(a)}, k + 1, 4,
                               kBrazierEmber, 0.28f, 1.4f});
            }
            return;
        case ArenaId::GraveyardHub:
            out.push_back({{-4, -0.75f, -4}, 12, 4, kHubEmber, 0.34f, 1.6f});
            out.push_back({{4, -0.75f, -4}, 20, 4, kHubEmber, 0.34f, 1.6f});
            out.push_back({{-4, -0.75f, 4}, 20, 4, kHubEmber, 0.34f, 1.6f});
            out.push_back({{4, -0.75f, 4}, 28, 4, kHubEmber, 0.34f, 1.6f});
            out.push_back({{21.5f, 13.8f, 62.5f}, 99, 8, kBeaconGreen, 0.95f, 3.2f});
            return;
        case ArenaId::OpenOcean: out.push_back({{21.5f, 21.5f, 62.5f}, 99, 10, kBeaconGreen, 1.4f, 4.5f}); return;
        default: break;
    }
    if (crypt_or_dungeon(arena)) {
        const Vec3 c = arena == ArenaId::DungeonWind     ? Vec3{0.32f, 0.94f, 0.92f}
                       : arena == ArenaId::DungeonAether ? Vec3{0.82f, 0.36f, 1.0f}
                                                         : kCryptEmber;
        out.push_back({{-4.5f, 1.4f, -4.5f}, 31, 5, c, 0.45f, 1.8f});
        out.push_back({{4.5f, 1.4f, -4.5f}, 32, 5, c, 0.45f, 1.8f});
    }
}

// Appends without clearing, so it has to run after arena_ember_emitters, which empties the list.
void cave_mouth_ember_emitters(IslandBiome biome, uint64_t seed, std::vector<EmberEmitter>& out) {
    // The remainder keeps the index into the four-entry depth table valid; biome 0 uses the fixed
    // home mouth instead.
    const int b = static_cast<int>(biome) % 5;
    Vec3 mouth = kHomeCaveMouth;
    if (b != 0) {
        // A zero seed is replaced by a value per biome, for example the base plus 1954 for biome
        // 2. The height must be sampled from the same terrain the player sees, or the braziers
        // would float or sink.
        const uint64_t s = seed != 0 ? seed : static_cast<uint64_t>(b) * kBiomeSeedStep + kBiomeSeedBase;
        const float z0 = kCaveMouthZ[b - 1];
        const float h = sample_island_height(s, static_cast<IslandBiome>(b), 0.0f, z0);
        // A height that is not finite falls back to 0 so that no bad position reaches the effects.
        mouth = {0.0f, std::isfinite(h) ? h : 0.0f, z0};
    }
    const Vec3 c = b == static_cast<int>(IslandBiome::Fire)     ? kFireCaveEmber
                   : b == static_cast<int>(IslandBiome::Aether) ? kAetherCaveEmber
                                                                : kCryptEmber;
    for (int side = 0; side < 2; ++side) {
        const float dx = side == 0 ? -kCaveBrazierSide_m : kCaveBrazierSide_m;
        out.push_back({mouth + Vec3{dx, kCaveBrazierUp_m, kCaveBrazierOut_m}, 91 + side, 4, c, 0.38f, 1.6f});
    }
}

// Returns the number of light quads, two for each skylight; the embers of shafts and crystal beams
// are not counted.
int add_karst_shafts(const procgen::KarstCavernMetadata& m, const Vec3& eye, const Vec3& right, const Vec3& up,
                     float t, FxBatch& fx) {
    int quads = 0;
    for (size_t i = 0; i < m.skylights.size(); ++i) {
        const procgen::DolineSkylightDef& a = m.skylights[i];
        float h = a.ceiling_y - a.floor_y;
        // Finiteness is tested first because std::max does not reliably filter a NaN.
        h = std::isfinite(h) ? std::max(h, kKarstMinShaft_m) : kKarstMinShaft_m;
        const Vec3 to_eye{eye.x - a.center.x, 0.0f, eye.z - a.center.z};
        // Turns the quad about the shaft axis toward the viewer, using horizontal distance only.
        // With the eye almost exactly over or under the centre there is no direction to turn to,
        // so the width becomes zero and the quad vanishes.
        const Vec3 across = length_sq(to_eye) > 1e-6f ? normalize_or_zero(cross(kKarstShaftAxis, normalize_or_zero(to_eye)))
                                                      : Vec3{};
        // For a 10 m shaft the centre sits 4.8 m above the floor and the outer quad reaches 5 m
        // each way along the axis.
        const Vec3 c{a.center.x, a.floor_y + 0.48f * h, a.center.z};
        fx.add_quad_uv_range(c, across * (0.68f * a.radius), kKarstShaftAxis * (0.5f * h), kFxSpriteU0, kFxSpriteU1,
                             kShaftColour, 0.055f);
        fx.add_quad_uv_range(c + kShaftInnerOffset, across * (0.38f * a.radius), kKarstShaftAxis * (0.46f * h), kFxSpriteU0,
                             kFxSpriteU1, kShaftInnerColour, 0.075f);
        quads += 2;
        fx.add_embers({a.center.x, a.floor_y + 1.2f, a.center.z}, right, up, 0.45f * t, 210 + static_cast<int>(i), 10,
                      kShaftMoteColour, 0.65f * a.radius, 0.55f * h);
    }
    for (size_t j = 0; j < m.crystal_beams.size(); ++j) {
        const procgen::GiantCrystalBeam& bm = m.crystal_beams[j];
        fx.add_embers((bm.start + bm.end) * 0.5f, right, up, 0.35f * t, 310 + static_cast<int>(j), 5, bm.glow_color,
                      0.28f * bm.length, 3.2f);
    }
    return quads;
}

// The point is built in the ship's own space, at the mast a little below the yard, and then
// transformed, so the fire follows the ship as it moves and turns.
Vec3 ship_fire_point(const ShipState& ship) {
    const ShipHullSpec& spec = ship_hull_spec(ship.hull_class);
    return ship_world_transform(ship).transform_point({0.0f, spec.yard_height - kShipFireDrop_m, spec.mast_z});
}

DynamicLight ship_fire_light(const ShipState& ship, const Vec3& p) {
    // These numbers equal fire_cell_light for a large cell at strength 0.85: 0.85 * 1.45 = 1.2325,
    // 1.45 * (4.5 * 0.85 + 9.5) = 19.32125 and 1.45 * (2.2 * 0.85 + 2.4) = 6.1915. Changing that
    // formula leaves this copy behind.
    return point_light(p + Vec3{0.0f, 1.2325f, 0.0f}, 19.32125f, kFireColour, 6.1915f, 0.52f,
                       light_phase_from_id(ship.ship_id, 0.73f), 0.16f, 1.15f);
}

DynamicLight fire_cell_light(const FireCellNet& cell, const Vec3& point) {
    const float s = (cell.fire_bits & kFireLarge) != 0 ? kLargeFireScale : 1.0f;
    // Strength is the four bits above the lowest two, scaled to 0..1. The last light argument
    // switches on above 0.55, which means from a raw value of 9 upward.
    const float i = static_cast<float>((cell.fire_bits >> 2) & 0x0F) / 15.0f;
    const float phase = static_cast<float>(73 * cell.cell_x + 19 * cell.cell_z) * 0.73f;
    return point_light(point + Vec3{0.0f, 0.85f * s, 0.0f}, s * (4.5f * i + 9.5f), kFireColour, s * (2.2f * i + 2.4f),
                       0.52f, phase, 0.16f, i > 0.55f ? 1.15f : 0.0f);
}

int dust_mote_count(int tier) { return tier >= 3 ? 56 : tier == 2 ? 32 : 0; }

// Computes the position from index, eye and time alone. The box is centred on the eye in x and z
// and spans from 2.2 m below it to 4.8 m above.
Vec3 dust_mote_position(int i, const Vec3& eye, float t) {
    const uint32_t k = static_cast<uint32_t>(i) * 4u;
    const float bx = kMoteBox_m * unit(mote_hash(k)), bz = kMoteBox_m * unit(mote_hash(k + 1u));
    const float by = kMoteHeight_m * unit(mote_hash(k + 2u));
    const float phi = 6.2831853f * unit(mote_hash(k + 3u));
    const float base_y = eye.y - kMoteDrop_m;
    // Subtracting the eye inside the wrap and adding it back outside keeps motes fixed in the
    // world as the camera moves. With bx plus drift at 5, an eye at 100 gives 86 + 17 = 103 and an
    // eye at 101 gives 87 + 16 = 103. 14000 and 700 are whole multiples of the box sizes, so they
    // shift no mote and only keep the wrapped value positive near the origin.
    return {eye.x - kMoteHalf_m + wrap(14000.0f + bx + 0.65f * std::sin(phi + 0.42f * t) - eye.x, kMoteBox_m),
            base_y + wrap(by - 0.14f * t + 0.25f * std::cos(phi + 0.55f * t) - base_y + 700.0f, kMoteHeight_m),
            eye.z - kMoteHalf_m + wrap(14000.0f + bz + 0.65f * std::cos(1.3f * phi + 0.38f * t) - eye.z, kMoteBox_m)};
}

void add_ambient_life(AmbientState& st, const AmbientInputs& in, FxBatch& fx, LightManager& lights,
                      WorldSoundQueue& sounds) {
    // The counters describe one frame, and the smoke caps depend on them starting at 0.
    st.smoke_columns = 0;
    st.motes_drawn = 0;
    st.ships_burning = 0;
    st.shaft_quads = 0;
    // Loot beacons come before the studio check, so they are still drawn when the studio hides the
    // world.
    if (in.latest != nullptr && !in.latest->loot_corpses.empty())
        emit_corpse_loot_beacons(fx, in.latest->loot_corpses, in.right, in.up, in.time_s);
    if (in.studio_hides_world) return;
    if (in.embers) {
        // Kept between calls so its storage is reused; arena_ember_emitters empties it each time.
        static thread_local std::vector<EmberEmitter> emitters;
        arena_ember_emitters(in.arena, emitters);
        if (in.arena == ArenaId::BiomeIsland) cave_mouth_ember_emitters(in.biome, in.seed, emitters);
        for (const EmberEmitter& e : emitters)
            fx.add_embers(e.position, in.right, in.up, in.time_s, e.seed, e.count, e.colour, e.spread, e.rise);
        if (crypt_or_dungeon(in.arena) && in.layout != nullptr && in.desc.kind == kLayoutKindKarst)
            st.shaft_quads = add_karst_shafts(procgen::cached_karst_cavern_metadata(st.karst, in.desc), in.eye, in.right,
                                              in.up, in.time_s, fx);
    }
    // Fires go before the motes because they add lights that the mote radiance then reads.
    if (in.snapshot != nullptr) add_fire_cells(st, in, fx, lights);
    add_dust_motes(st, in, fx, lights);
    // Motes need no snapshot, but the gull does, and its timer stands still without one.
    if (in.snapshot == nullptr) return;
    // The seagull cry.
    st.seagull_timer -= std::isfinite(in.dt) ? in.dt : 0.0f;
    if (st.seagull_timer > 0.0f) return;
    // Restarted before the arena test, so the timer also cycles in arenas without gulls and a cry
    // is not saved up for the next arrival.
    st.seagull_timer = kSeagullInterval_s;
    if (in.arena != ArenaId::GraveyardHub && in.arena != ArenaId::OpenOcean && in.arena != ArenaId::BiomeIsland) return;
    Vec3 source = kSeagullFallback;
    // The cry comes from above the first flotsam, else above the first ship, else from a fixed
    // point.
    if (!in.snapshot->flotsam.empty()) source = in.snapshot->flotsam.front().pos + Vec3{0.0f, 14.0f, 0.0f};
    else if (in.ships != nullptr && !in.ships->empty()) source = in.ships->front().pos + Vec3{0.0f, 10.0f, 0.0f};
    WorldSound s;
    s.kind = WorldSoundKind::Seagull;
    s.volume = 0.38f;
    // Varies the pitch between 0.82 and 1.06 with the clock, so successive cries can differ.
    s.pitch = 0.94f + 0.12f * std::sin(in.time_s);
    s.params = compute_spatial_audio_params(in.listener, in.listener_yaw, source, false, false, kSeagullRange_m, in.enclosed);
    sounds.push(s);
}

}  // namespace tw
