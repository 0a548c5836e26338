// The hub's colosseum: the monument from the shared template (the same
// triangles the collision keeps), its fittings on the terrace, and the
// machinery and flood water that follow the server's colosseum record (see
// graveyard_hub_mesh.h).
#include "client/mesh/buildings/graveyard_hub_mesh.h"

#include "shared/base/float_math.h"
#include "shared/collision/colosseum.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kHubTopStone{0.42f, 0.41f, 0.44f};
constexpr Vec3 kHubIron{0.18f, 0.18f, 0.2f};
constexpr Vec3 kHubWood{0.24f, 0.16f, 0.11f};
constexpr Vec3 kHubOakTrim{0.58f, 0.45f, 0.25f};
constexpr float kHubStoneBand = 44.0f;
constexpr float kIronMat = 2.95f, kBrassMat = 2.96f, kBellMat = 2.98f, kWoodMat = 4.95f;
constexpr float kPoleMat = 40.95f, kBannerMat = 308.96f, kDeckMat = 30.94f, kKnobMat = 1.0f;

// The terrace fittings at z = 40.2.
constexpr float kTerraceZ = 40.2f;
constexpr Vec3 kWinchPos{68.0f, 7.45f, kTerraceZ};
// The tubes below are built along local y, so this turn is what stands the winch wheel upright in
// the x-y plane, where add_machinery spins its spokes.
constexpr Quat kWinchTurn{0.7071068f, 0.0f, 0.0f, 0.7071068f};  // 90 degrees about x: the axle along z
// The pivot lies 2 cm below the top of the lever's plinth (6.8 + 0.4 = 7.2 m), so the rod's foot
// stays hidden as it tilts.
constexpr Vec3 kLeverPos{72.5f, 7.18f, kTerraceZ};
constexpr Vec3 kBellPos{77.0f, 6.4f, kTerraceZ};
constexpr Vec3 kRedStandardPos{59.0f, 6.4f, kTerraceZ};
constexpr Vec3 kBlueStandardPos{63.5f, 6.4f, kTerraceZ};

// Per wave mode: paddle frequency and amplitude, lever angle, knob colour,
// and the water's amplitude once the water stands above 2.7 m.
struct WaveMode {
    // lever_angle is half the real tilt, because add_machinery passes it straight to the sine and
    // cosine of a quaternion. A value of 0.23 leans the lever by 0.46 rad, about 26 degrees.
    float frequency, paddle_amplitude, lever_angle;
    Vec3 knob;
    float water_amplitude;
};
constexpr WaveMode kWaveModes[3] = {
    {1.1f, 0.06f, -0.23f, {0.68f, 0.88f, 0.96f}, 0.032f},
    {1.8f, 0.32f, 0.0f, {0.24f, 0.88f, 0.92f}, 0.24f},
    {2.4f, 0.55f, 0.23f, {1.0f, 0.36f, 0.16f}, 0.44f},
};
constexpr float kCalmWaterAmplitude = 0.03f, kCalmWaterTop_m = 2.7f;

// The sliding decks over the pits at z 17.2 and 30.8, 7.1 m of travel; they
// sink 0.22 m once the sluice has opened at all.
constexpr float kPitZ[2] = {17.2f, 30.8f};
// Each deck is 6.8 m deep, so 7.1 m of travel clears its pit with 0.3 m to spare: the first slides
// from 13.8..20.6 to 6.7..13.5.
constexpr float kDeckTravel_m = 7.1f;
// The shut top is level with the sand floor at 2.6 m; the open height lets the deck slide beneath
// it.
constexpr float kDeckTopShut_m = 2.6f, kDeckTopOpen_m = 2.38f, kDeckOpenThreshold = 0.01f;
constexpr float kGateDownY = 3.15f, kGateUpY = 5.0f;
constexpr float kPaddleRestY = 4.9f;
// The ramps meet the terrace at 6.4 m.
constexpr float kTerraceY_m = 6.4f;
struct Ramp {
    float span, z, sign;  // the rise is sign x (L - 6.4)
};
// With sign 1 the +z end follows the water and the -z end stays at the terrace; with -1 it is the
// other way round. Both ramps therefore come down towards the middle of the basin.
constexpr Ramp kRamps[2] = {{5.3f, 12.45f, 1.0f}, {5.5f, 35.65f, -1.0f}};

// The basin: flat lanes over the pits, the wave grid over the whole floor.
constexpr float kLaneX0 = 56.5f, kLaneX1 = 79.5f;
// These bounds equal the shut decks' extents, kPitZ plus or minus 3.4 m. Pits, decks and lanes
// have to be moved together.
constexpr float kLaneZ[2][2] = {{13.8f, 20.6f}, {27.4f, 34.2f}};
constexpr float kBasinX0 = 44.0f, kBasinX1 = 92.0f, kBasinZ0 = 10.0f, kBasinZ1 = 38.0f;
constexpr float kPitFloor_m = -1.6f, kSandFloor_m = 2.6f;
constexpr float kFlatThird = 0.8f, kFlatMinDepth_m = 0.08f, kWaveMinDepth_m = 0.1f;

Transform hub_at(const Vec3& p, const Quat& q = Quat{}) { return Transform{p, q}; }

void stone(MeshBatch& b, const Vec3& p, const Vec3& half, uint32_t seed, float moss) {
    b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, hub_at(p), half, kHubTopStone, seed, moss, kHubStoneBand);
}

// A team standard: plinth, pole, cross bar, banner and a skull on top.
void add_standard(MeshBatch& b, const Vec3& p, const Vec3& colour, uint32_t seed) {
    // p is the standard's foot: the plinth's centre is raised by its own half height. The pole
    // starts at 0.65 m, 3 cm inside the plinth, so no gap shows.
    stone(b, p + Vec3{0.0f, 0.34f, 0.0f}, {0.44f, 0.34f, 0.44f}, seed, 0.26f);
    b.add_local_tube(hub_at(p), {0.0f, 0.65f, 0.0f}, {0.0f, 2.95f, 0.0f}, 0.04f, 0.032f, {0.4f, 0.26f, 0.14f}, 6, kPoleMat,
                     0.0f, true);
    b.add_local_tube(hub_at(p), {-0.38f, 2.75f, 0.0f}, {0.38f, 2.75f, 0.0f}, 0.025f, 0.025f, {0.82f, 0.64f, 0.24f}, 6,
                     kBrassMat, 0.0f, true);
    // The cloth hangs 4 cm in front of the pole and ends at 2.71 m, just under the cross bar.
    b.add_box(hub_at(p + Vec3{0.0f, 2.05f, 0.04f}), {0.34f, 0.66f, 0.018f}, colour, false, kBannerMat);
    b.add_skull(hub_at(p + Vec3{0.0f, 3.06f, 0.0f}), {0.86f, 0.8f, 0.7f}, false, {0.98f, 0.44f, 0.1f});
}

// Draws the parts that never move. The winch spokes, lever and knob belong to add_machinery and
// share kWinchPos and kLeverPos with the pieces here. The three plinths rest on the terrace, for
// example 6.82 - 0.42 = 6.4 m.
void add_fittings(MeshBatch& b) {
    stone(b, {68.0f, 6.82f, kTerraceZ}, {0.62f, 0.42f, 0.52f}, 1975, 0.28f);
    b.add_local_tube(hub_at(kWinchPos, kWinchTurn), {0.0f, -0.06f, 0.0f}, {0.0f, 0.06f, 0.0f}, 0.46f, 0.46f, kHubIron * 1.15f,
                     12, kBrassMat, 0.0f, true);
    stone(b, {72.5f, 6.8f, kTerraceZ}, {0.46f, 0.4f, 0.46f}, 1978, 0.28f);
    add_standard(b, kRedStandardPos, {0.82f, 0.16f, 0.16f}, 1981);
    add_standard(b, kBlueStandardPos, {0.18f, 0.44f, 0.86f}, 1982);
    stone(b, {77.0f, 6.76f, kTerraceZ}, {0.58f, 0.36f, 0.48f}, 1983, 0.26f);
    const Transform bell = hub_at(kBellPos);
    for (float x : {-0.46f, 0.46f})
        b.add_local_tube(bell, {x, 0.68f, 0.0f}, {x, 2.35f, 0.0f}, 0.07f, 0.06f, kHubIron, 6, kIronMat, 0.0f, true);
    b.add_local_tube(bell, {-0.54f, 2.32f, 0.0f}, {0.54f, 2.32f, 0.0f}, 0.07f, 0.07f, kHubWood, 6, kWoodMat, 0.0f, true);
    // The tube runs from the crown downwards, so the first radius is the narrow top and the second
    // the bell's mouth.
    b.add_local_tube(bell, {0.0f, 2.26f, 0.0f}, {0.0f, 1.62f, 0.0f}, 0.16f, 0.34f, {0.86f, 0.64f, 0.24f}, 10, kBellMat,
                     0.0f, true);
}

// Tilts each ramp about x so that one end stays at the terrace and the other meets the water. At
// level 4.4 the centre is 5.4 m and the drop 2 m; over a 5.3 m span that is a tilt of 0.36 rad.
void add_ramps(MeshBatch& b, float level) {
    const float c = (level + kTerraceY_m) / 2.0f;
    for (const Ramp& r : kRamps) {
        const float d = r.sign * (level - kTerraceY_m);
        const float angle = -atan2_f(d, r.span);
        const Quat q{sin_f(angle / 2.0f), 0.0f, 0.0f, cos_f(angle / 2.0f)};
        // Half the sloping length, not half the span, so the ramp still reaches both ends when
        // steep. The extra 8 cm makes it overlap what it meets.
        const float half = hypot_f(r.span, d) / 2.0f + 0.08f;
        b.add_box(hub_at({68.0f, c - 0.07f, r.z}, q), {1.25f, 0.07f, half}, {0.36f, 0.24f, 0.14f}, false, kWoodMat);
        for (float x : {66.83f, 69.17f}) b.add_box(hub_at({x, c + 0.28f, r.z}, q), {0.05f, 0.05f, half}, kHubOakTrim, false, kIronMat);
    }
}

// The moving machinery, inside the caller's dynamic scope.
void add_machinery(MeshBatch& b, float time) {
    const uint8_t f = b.colosseum_flood_level;
    // The modulo keeps an out-of-range mode inside the table: 3 reads entry 0. add_flood_water
    // indexes the same way, so lever, paddles and waves agree.
    const WaveMode& mode = kWaveModes[b.colosseum_wave_mode % 3];
    const float s = static_cast<float>(b.colosseum_sluice_open) / 255.0f;
    // The spokes turn with the water: two full turns over the flood's range,
    // in the wheel's plane (about its axle, along z).
    const Quat spin = Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 2.0f * kTwoPi * static_cast<float>(f) / 255.0f);
    b.add_box(hub_at(kWinchPos, spin), {0.56f, 0.045f, 0.045f}, kHubWood * 1.15f, false, kWoodMat);
    b.add_box(hub_at(kWinchPos, spin), {0.045f, 0.56f, 0.045f}, kHubWood * 1.15f, false, kWoodMat);
    const Transform lever = hub_at(kLeverPos, Quat{0.0f, 0.0f, sin_f(mode.lever_angle), cos_f(mode.lever_angle)});
    b.add_local_tube(lever, {0.0f, 0.0f, 0.0f}, {0.0f, 0.72f, 0.0f}, 0.045f, 0.038f, {0.78f, 0.58f, 0.24f}, 8, kBrassMat,
                     0.0f, true);
    // The knob's centre is carried through the lever's transform, 2 cm beyond the rod's end, and
    // takes its rotation, so it stays on the tip at any tilt.
    b.add_box(hub_at(lever.transform_point({0.0f, 0.74f, 0.0f}), lever.rot), {0.08f, 0.08f, 0.08f}, mode.knob, true, kKnobMat);
    b.add_box(hub_at({68.0f, b.colosseum_gate_flag != 0 ? kGateDownY : kGateUpY, 48.8f}), {2.65f, 1.05f, 0.14f}, kHubIron * 0.92f,
              false, kIronMat);
    // The height switches in one step. A sluice byte of 2 gives 0.0078 and leaves the deck up; 3
    // gives 0.0118 and drops it.
    const float h = s > kDeckOpenThreshold ? kDeckTopOpen_m : kDeckTopShut_m;
    for (int k = 0; k < 2; ++k) {
        // The decks part: the first moves towards -z and the second towards +z, reaching 10.1 and
        // 37.9 when fully open.
        const float z = kPitZ[k] + (k == 0 ? -1.0f : 1.0f) * kDeckTravel_m * s;
        b.add_box(hub_at({68.0f, h - 0.12f, z}), {11.5f, 0.12f, 3.4f}, {0.84f, 0.74f, 0.54f}, false, kDeckMat);
        // The trim stands 1 cm proud of the deck, which keeps the two top faces from coinciding.
        for (float x : {60.0f, 68.0f, 76.0f})
            b.add_box(hub_at({x, h - 0.005f, z}), {0.14f, 0.015f, 3.4f}, kHubOakTrim, false, kIronMat);
    }
    const bool moving = f > kColosseumPaddleRestFlood;
    int n = 0;
    for (float x : {56.0f, 68.0f, 80.0f}) {
        for (float z : {10.32f, 37.68f}) {
            // The integer division n / 2 gives the x column, and odd n is the far side. Each
            // column lags by 0.9 rad and the two sides move in opposition; the last paddle, n = 5,
            // gets 1.8 + pi. The loop order is part of this rule.
            const float phase = 0.9f * static_cast<float>(n / 2) + (n % 2 == 1 ? kPi : 0.0f);
            const float y = kPaddleRestY + (moving ? mode.paddle_amplitude * sin_f(mode.frequency * time + phase) : 0.0f);
            b.add_box(hub_at({x, y, z}), {1.65f, 1.35f, 0.24f}, kHubOakTrim * 0.95f, false, kIronMat);
            ++n;
        }
    }
    // The ramps take their level from the same function as the water, so their lower ends stay on
    // its mean surface.
    if (f > kColosseumRampFlood) add_ramps(b, colosseum_water_level_m(f));
}

void water_quad(MeshBatch& b, const Vec3 (&p)[4], const float (&depth)[4], const float (&seabed)[4],
                const float (&third)[4]) {
    // p: (x0, z0), (x0, z1), (x1, z1), (x1, z0).
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3& c = kColosseumWaterColour;
    // Both triangles share the diagonal p[0] to p[2] and wind so that they face up. Corners given
    // in another order would fold the quad or turn it over.
    b.push_ocean_tri(p[0], up, c, depth[0], seabed[0], third[0], p[1], up, c, depth[1], seabed[1], third[1], p[2], up, c,
                     depth[2], seabed[2], third[2]);
    b.push_ocean_tri(p[0], up, c, depth[0], seabed[0], third[0], p[2], up, c, depth[2], seabed[2], third[2], p[3], up, c,
                     depth[3], seabed[3], third[3]);
}

// Strict comparisons leave points on a lane's edge outside it. The wave grid asks about cell
// centres, so a cell counts wholly as pit or wholly as sand.
bool in_lane(float x, float z) {
    if (!(x > kLaneX0 && x < kLaneX1)) return false;
    for (const auto& lane : kLaneZ)
        if (z > lane[0] && z < lane[1]) return true;
    return false;
}

void add_flood_water(MeshBatch& b, float time) {
    const float L = colosseum_water_level_m(b.colosseum_flood_level);
    // Up to this level the water stays in the two pits and is drawn as one flat quad per lane.
    // Above it the wave grid covers the whole basin, lanes included.
    if (L <= kColosseumFlatWaterTop_m) {
        // Depth is measured to the pit floor: level 1.0 gives 2.6 m. The minimum keeps it positive
        // when the level is near or below the floor.
        const float d = std::max(L - kPitFloor_m, kFlatMinDepth_m);
        const float depth[4] = {d, d, d, d}, seabed[4] = {kPitFloor_m, kPitFloor_m, kPitFloor_m, kPitFloor_m};
        const float third[4] = {kFlatThird, kFlatThird, kFlatThird, kFlatThird};
        for (const auto& lane : kLaneZ) {
            const Vec3 p[4] = {{kLaneX0, L, lane[0]}, {kLaneX0, L, lane[1]}, {kLaneX1, L, lane[1]}, {kLaneX1, L, lane[0]}};
            water_quad(b, p, depth, seabed, third);
        }
        return;
    }
    const WaveMode& mode = kWaveModes[b.colosseum_wave_mode % 3];
    // Water only just over the sand is calm whatever the mode.
    const float A = L > kCalmWaterTop_m ? mode.water_amplitude : kCalmWaterAmplitude, w = mode.frequency;
    // The weights add up to 1, so the surface stays within A of L. The height depends on position
    // and time alone, so cells that share a corner get the same height and the grid has no cracks.
    const auto height = [&](float x, float z) {
        return L + A * (0.68f * sin_f(0.42f * (z - 24.0f) - w * time) + 0.32f * cos_f(0.16f * (x - 68.0f) + 0.72f * w * time));
    };
    const float cw = (kBasinX1 - kBasinX0) / static_cast<float>(kColosseumWaveColumns);
    const float ch = (kBasinZ1 - kBasinZ0) / static_cast<float>(kColosseumWaveRows);
    for (int r = 0; r < kColosseumWaveRows; ++r) {
        // Both edges use the same formula with r and r + 1, so a row's far edge is exactly the
        // next row's near edge.
        const float z0 = kBasinZ0 + ch * static_cast<float>(r), z1 = kBasinZ0 + ch * static_cast<float>(r + 1);
        for (int k = 0; k < kColosseumWaveColumns; ++k) {
            const float x0 = kBasinX0 + cw * static_cast<float>(k), x1 = kBasinX0 + cw * static_cast<float>(k + 1);
            const float bed = in_lane(0.5f * (x0 + x1), 0.5f * (z0 + z1)) ? kPitFloor_m : kSandFloor_m;
            // Depth uses the mean level and not the wave's height. At level 5.0 a pit cell is 6.6
            // m deep and a sand cell 2.4 m.
            const float d = std::max(L - bed, kWaveMinDepth_m);
            // The corners follow the order water_quad expects.
            const float xs[4] = {x0, x0, x1, x1}, zs[4] = {z0, z1, z1, z0};
            Vec3 p[4];
            float depth[4], seabed[4], third[4];
            for (int v = 0; v < 4; ++v) {
                p[v] = {xs[v], height(xs[v], zs[v]), zs[v]};
                depth[v] = d;
                seabed[v] = bed;
                // Distance to the nearest basin side: 0 along the walls and 14 m at the centre, x
                // 68, z 24.
                third[v] = std::min({xs[v] - kBasinX0, kBasinX1 - xs[v], zs[v] - kBasinZ0, kBasinZ1 - zs[v]});
            }
            water_quad(b, p, depth, seabed, third);
        }
    }
}

}  // namespace

std::vector<MeshBatch::SpatialMeshChunk> build_colosseum_monument_chunks() {
    // A batch of its own, so the partition sees the monument's triangles and nothing else.
    MeshBatch local;
    // The collide flag is ignored: a triangle is drawn whether or not it takes part in collision.
    procgen::emit_colosseum_monument_geometry([&local](const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& n,
                                                       const Vec3& colour, float material, bool /*collide*/) {
        local.push_tri(p0, p1, p2, n, colour, material);
    });
    return MeshBatch::partition_mesh_into_spatial_chunks(local.vertices, kColosseumChunkMinX, kColosseumChunkMaxX,
                                                         kColosseumChunkMinZ, kColosseumChunkMaxZ,
                                                         kColosseumChunksPerSide);
}

namespace hub_colosseum_detail {
int g_monument_builds = 0;
}  // namespace hub_colosseum_detail

// Linear from the base at 0 to base plus span at 255. Water, ramps and paddled basin rely on this
// one mapping.
float colosseum_water_level_m(uint8_t flood) {
    return static_cast<float>(flood) / 255.0f * kColosseumFloodSpan_m + kColosseumFloodBase_m;
}

const std::vector<MeshBatch::SpatialMeshChunk>& colosseum_monument_chunks() {
    // Built on the first call and then shared. The language makes this initialisation safe across
    // threads, and the returned reference stays valid until the program shuts down.
    static const std::vector<MeshBatch::SpatialMeshChunk> s_colosseum_static_chunks = [] {
        ++hub_colosseum_detail::g_monument_builds;
        return build_colosseum_monument_chunks();
    }();
    return s_colosseum_static_chunks;
}

void add_hub_colosseum(MeshBatch& b, float time) {
    // The filter is asked first, so a pass that drops static geometry does not trigger the costly
    // first build.
    if (b.filter_accepts())
        for (const MeshBatch::SpatialMeshChunk& c : colosseum_monument_chunks())
            b.append_cached_range(c.vertices, c.center, c.radius, false, false);
    add_fittings(b);
    ++b.dynamic_scope_depth;
    add_machinery(b, time);
    --b.dynamic_scope_depth;
    const auto mode = static_cast<MeshFilterMode>(b.filter_mode);
    // Read after the machinery's scope has closed, so the depth here is the caller's own. A static
    // or destructible pass still keeps the water if the caller is already in a dynamic scope.
    const bool dynamic_kept =
        (mode != MeshFilterMode::StaticOnly && mode != MeshFilterMode::DestructibleOnly) || b.dynamic_scope_depth > 0;
    // Leaving before the shadow range is touched means a dry basin, or a pass that would drop the
    // water, opens no extra range.
    if (b.colosseum_flood_level <= kColosseumDryFlood || !dynamic_kept) return;
    ++b.dynamic_scope_depth;
    // The open range's flags are saved before the switch and put back after the water. Without
    // that, geometry added later would land in the water's range.
    const uint8_t late = b.open_late_surface, sun = b.open_sun_shadow_only;
    b.flush_shadow_range(true, false);
    add_flood_water(b, time);
    b.flush_shadow_range(late != 0, sun != 0);
    --b.dynamic_scope_depth;
}

}  // namespace tw
