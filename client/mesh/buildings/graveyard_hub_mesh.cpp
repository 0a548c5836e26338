// The graveyard hub's sequence, its ground and its sea (see
// graveyard_hub_mesh.h).
#include "client/mesh/buildings/graveyard_hub_mesh.h"

#include "client/mesh/land/coastal_water.h"
#include "shared/base/float_math.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/scene/arena_floor.h"
#include "shared/world/arena_props.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tw {

// The scatter drawn is the one the hub collides with.
static_assert(kHomeFjordSeed == arena_box_detail::kHubIslandPropSeed);
namespace graveyard_hub_detail {
// Stays at zero until a batch first accepts the piece. Only the cache-filling branches of
// add_hub_ground and add_hub_sea raise it, so direct calls to the build functions go uncounted.
HubBuildCounts g_counts;
}  // namespace graveyard_hub_detail

namespace {

// The ground palette.
constexpr Vec3 kShoreDeep{0.2f, 0.18f, 0.15f};
constexpr Vec3 kShore{0.38f, 0.33f, 0.24f};
constexpr Vec3 kGrass{0.16f, 0.21f, 0.14f};
constexpr Vec3 kSouthGrass{0.14f, 0.19f, 0.13f};
constexpr Vec3 kAltarHill{0.18f, 0.22f, 0.16f};
constexpr Vec3 kHighlandRock{0.33f, 0.32f, 0.34f};
constexpr Vec3 kCliff{0.26f, 0.26f, 0.28f};
constexpr Vec3 kRoad{0.29f, 0.28f, 0.26f};
constexpr Vec3 kTownPaving{0.31f, 0.30f, 0.32f};
constexpr Vec3 kPlazaRing{0.35f, 0.31f, 0.26f};
constexpr Vec3 kPlazaBand{0.44f, 0.38f, 0.28f};

// Heights: the shore colour below 0.65 m, the tarn bed below 35.15 m, the
// rock from 26.5 m over 6.5 m; the town street needs ground above 0.2 m.
constexpr float kShoreTop_m = 0.65f;
constexpr float kTarnBedTop_m = 35.15f;
constexpr float kTarnBedMargin_m = -0.5f;
constexpr float kRockStart_m = 26.5f, kRockSpan_m = 6.5f;
constexpr float kTownStreetMinHeight_m = 0.2f;
// The altar hill within 28 m of (-72, -24); the mid-hill plaza about (16, 4).
constexpr float kAltarHillX = -72.0f, kAltarHillZ = -24.0f, kAltarHillRadius_m = 28.0f, kAltarHillWeight = 0.75f;
constexpr float kPlazaX = 16.0f, kPlazaZ = 4.0f;
constexpr float kPlazaPavingRadius_m = 15.5f, kPlazaPavingFade_m = -4.5f, kPlazaPavingWeight = 0.88f;
// The ring starts at 8.9 m and is full at 8.2 m. The 9.1 m radius is only the cut-off inside which
// ring and band are worked out at all.
constexpr float kPlazaRingRadius_m = 9.1f, kPlazaRingEdge_m = 8.9f, kPlazaRingFade_m = -0.7f, kPlazaRingWeight = 0.95f;
constexpr float kPlazaBandRadius_m = 8.5f, kPlazaBandWidth_m = 0.55f, kPlazaBandWeight = 0.85f;
// The road: full within 2 m of the centre line, gone at 3.8 m; the paver
// site's wear suppresses it from 0.36 over 0.44.
constexpr float kRoadOuter_m = 3.8f, kRoadFade_m = -1.8f, kRoadWeight = 0.92f;
constexpr float kPaverStart = 0.36f, kPaverSpan = 0.44f;
constexpr float kTownStreetRoadWeight = 0.94f, kTownStreetWeight = 0.9f;
// The hollow value reaches 1 when the neighbours average about 0.69 m (1 / 1.45) above the corner.
constexpr float kHollowGain = 1.45f;

float smooth01(float v) {
    const float t = clamp01(v);
    return t * t * (3.0f - 2.0f * t);
}

// The weight is not clamped here; callers pass one already held within 0-1.
Vec3 hub_lerp3(const Vec3& a, const Vec3& b, float w) { return a + (b - a) * w; }

// An ellipse, 28.5 m by 9.1 m in half axes, whose centre line bends with x. At x = -2 the centre
// is z = 59.4, so the street runs from z = 50.3 to 68.5 there. The negated test also turns away a
// height that is not a number.
bool in_town_street(float x, float z, float h) {
    if (!(h > kTownStreetMinHeight_m)) return false;
    const float ex = (x + 2.0f) / 28.5f;
    const float ez = (z - (1.4f * cos_f((x + 2.0f) * 0.055f) + 58.0f)) / 9.1f;
    return ex * ex + ez * ez <= 1.0f;
}

// The road's share before the town street: (1 - s) r.
float road_share(float x, float z) {
    // The road query needs somewhere to write its height; only the distance it returns is used
    // here.
    float road_y = 0.0f;
    const float d = evaluate_starter_cobblestone_road(x, z, road_y);
    const float p = evaluate_starter_road_paver_site(x, z).wear;
    const float r = smooth01((d - kRoadOuter_m) / kRoadFade_m);
    const float s = smooth01((p - kPaverStart) / kPaverSpan);
    // Wear works against the road: at a distance of 2.9 m r is 0.5, and a wear of 0.58 halves that
    // to 0.25. From a wear of 0.8 the share is 0.
    return (1.0f - s) * r;
}

float plaza_distance(float x, float z) { return hypot_f(x - kPlazaX, z - kPlazaZ); }

float plaza_weight(float L) { return L < kPlazaPavingRadius_m ? smooth01((L - kPlazaPavingRadius_m) / kPlazaPavingFade_m) : 0.0f; }

// The colour function with the road share already worked out.
Vec3 ground_colour(float x, float z, float h, const Vec3& n, float road) {
    // This returns before any other layer, so nothing below 0.65 m takes road or paving colour.
    // Street ground between 0.2 and 0.65 m is therefore marked only in the surface values, not in
    // the colour.
    if (h < kShoreTop_m) return hub_lerp3(kShoreDeep, kShore, clampf((h + 0.8f) / 1.4f, 0.0f, 1.0f));
    // The height is compared first so that the tarn query runs only for ground low enough to be
    // its bed.
    if (h < kTarnBedTop_m && is_in_highland_tarn_or_stream(x, z, kTarnBedMargin_m)) return kHubTarnBedColour;
    Vec3 c = hub_lerp3(kGrass, kSouthGrass, smooth01((z + 20.0f) / -60.0f));
    if (hypot_f(x - kAltarHillX, z - kAltarHillZ) < kAltarHillRadius_m) c = hub_lerp3(c, kAltarHill, kAltarHillWeight);
    c = hub_lerp3(c, kHighlandRock, clampf((h - kRockStart_m) / kRockSpan_m, 0.0f, 1.0f));
    // Steepness is read from the normal: no cliff at n.y = 0.84, full cliff at 0.68. From here on
    // each blend covers the ones before it, so moving a layer changes which one shows on top.
    c = hub_lerp3(c, kCliff, smooth01((n.y - 0.84f) / -0.16f));
    c = hub_lerp3(c, kRoad, road * kRoadWeight);
    if (in_town_street(x, z, h)) c = hub_lerp3(c, kTownPaving, kTownStreetWeight);
    const float L = plaza_distance(x, z);
    if (L < kPlazaPavingRadius_m) c = hub_lerp3(c, kTownPaving, plaza_weight(L) * kPlazaPavingWeight);
    if (L <= kPlazaRingRadius_m) {
        c = hub_lerp3(c, kPlazaRing, smooth01((L - kPlazaRingEdge_m) / kPlazaRingFade_m) * kPlazaRingWeight);
        // A bell curve centred on 8.5 m: the weight is 0.85 there and about 0.31 at 0.55 m to
        // either side.
        const float q = (L - kPlazaBandRadius_m) / kPlazaBandWidth_m;
        c = hub_lerp3(c, kPlazaBand, exp_f(-(q * q)) * kPlazaBandWeight);
    }
    return c;
}

// The first two surface values; the hollow is added by the caller.
Vec3 ground_surface(float x, float z, float h, float road, float hollow) {
    // The street only ever raises the weight. A road share already at 0.94 or more is kept, and
    // the ellipse test is then skipped.
    float w = road;
    if (w < kTownStreetRoadWeight && in_town_street(x, z, h)) w = kTownStreetRoadWeight;
    return {w, plaza_weight(plaza_distance(x, z)), hollow};
}

// Only dips count: neighbours averaging 0.4 m above the corner give 0.58, while a corner on a bump
// goes negative and is clamped to 0.
float hollow_of(float h, float xm, float xp, float zm, float zp) {
    return clampf(((xm + xp + zm + zp) / 4.0f - h) * kHollowGain, 0.0f, 1.0f);
}

}  // namespace

HubGroundLook hub_ground_look(float x, float z, float h, const Vec3& normal, const HubGroundNeighbours& around) {
    // Worked out once and handed to both the colour and the surface, which saves a second road
    // query and keeps the two in agreement.
    const float road = road_share(x, z);
    return {ground_colour(x, z, h, normal, road),
            ground_surface(x, z, h, road, hollow_of(h, around.xm, around.xp, around.zm, around.zp))};
}

namespace {

// A corner's values are valid only once `known` is set; build_ground fills them on first use.
struct GroundCorner {
    bool known = false;
    Vec3 pos{}, normal{}, colour{}, surface{};
};

// The triangle emitter: three full vertices, no filter test of its own.
void emit_ground_tri(MeshBatch& b, const GroundCorner& c0, const GroundCorner& c1, const GroundCorner& c2) {
    b.track_bounds(c0.pos);
    b.track_bounds(c1.pos);
    b.track_bounds(c2.pos);
    // The vertices are written straight into the batch's storage, so all three are filled before
    // anything else is appended.
    GpuVertex* v = b.append_vertices(3);
    v[0] = make_gpu_vertex(c0.pos, c0.normal, c0.colour, kHubGroundMaterial, c0.surface);
    v[1] = make_gpu_vertex(c1.pos, c1.normal, c1.colour, kHubGroundMaterial, c1.surface);
    v[2] = make_gpu_vertex(c2.pos, c2.normal, c2.colour, kHubGroundMaterial, c2.surface);
}

// The ground into `local`. Every corner (with a ring of one more corner for
// the hollow) is sampled once and shared by the cells that meet there.
void build_ground(MeshBatch& local) {
    // Indices -1 to 191 make 193 columns, and -1 to 221 make 223 rows.
    constexpr int kCols = kHubGroundColumns + 3, kRows = kHubGroundRows + 3;  // corners -1 .. n + 1
    std::vector<float> h(static_cast<size_t>(kCols) * kRows);
    const auto cx = [](int j) { return kHubGroundMinX + kHubCell_m * static_cast<float>(j); };
    const auto cz = [](int i) { return kHubGroundMinZ + kHubCell_m * static_cast<float>(i); };
    // Row i runs along z and column j along x; the added one maps index -1 to the first stored
    // entry.
    const auto H = [&](int i, int j) -> float& { return h[static_cast<size_t>(i + 1) * kCols + static_cast<size_t>(j + 1)]; };
    for (int i = -1; i <= kHubGroundRows + 1; ++i)
        for (int j = -1; j <= kHubGroundColumns + 1; ++j) H(i, j) = sample_starter_vertex_height(cx(j), cz(i));
    std::vector<GroundCorner> corners(static_cast<size_t>(kHubGroundColumns + 1) * (kHubGroundRows + 1));
    // Normals and colours are worked out lazily, so corners touched by no kept cell cost only
    // their height. The returned references stay valid because `corners` is never resized.
    const auto corner = [&](int i, int j) -> const GroundCorner& {
        GroundCorner& c = corners[static_cast<size_t>(i) * (kHubGroundColumns + 1) + static_cast<size_t>(j)];
        if (c.known) return c;
        const float x = cx(j), z = cz(i), y = H(i, j);
        c.pos = {x, y, z};
        c.normal = sample_starter_island_normal(x, z);
        const HubGroundLook look = hub_ground_look(x, z, y, c.normal, {H(i, j - 1), H(i, j + 1), H(i - 1, j), H(i + 1, j)});
        c.colour = look.colour;
        c.surface = look.surface;
        c.known = true;
        return c;
    };
    // An upper bound of 190 x 220 x 6 = 250,800 vertices; skipped cells leave some of it unused.
    local.reserve_more(static_cast<size_t>(kHubGroundColumns) * kHubGroundRows * 6);
    for (int i = 0; i < kHubGroundRows; ++i) {
        for (int j = 0; j < kHubGroundColumns; ++j) {
            // One corner at or above the limit keeps the cell, so the slope runs on down past the
            // limit without a gap.
            if (H(i, j) < kHubSeaBedSkip_m && H(i, j + 1) < kHubSeaBedSkip_m && H(i + 1, j + 1) < kHubSeaBedSkip_m &&
                H(i + 1, j) < kHubSeaBedSkip_m)
                continue;
            if (!hub_ground_keeps_cell(cx(j), cz(i))) continue;
            // The first digit steps along x and the second along z. Both triangles share the
            // diagonal from c00 to c11 and wind so that they face up. hub_mesh_ground_height is
            // meant to follow these same triangles, so the split must stay in step with it.
            const GroundCorner& c00 = corner(i, j);
            const GroundCorner& c01 = corner(i + 1, j);
            const GroundCorner& c11 = corner(i + 1, j + 1);
            const GroundCorner& c10 = corner(i, j + 1);
            emit_ground_tri(local, c00, c01, c11);
            emit_ground_tri(local, c00, c11, c10);
        }
    }
}

// The ocean ring between the sea grid and the horizon: four rectangles.
void add_outer_sea(MeshBatch& local) {
    constexpr float E = kHubSeaExtent_m, G = kHubSeaGridHalf_m, y = kHubSeaLevel_m;
    constexpr float depth = kHubSeaLevel_m - kHubSeaFloor_m;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const Vec3& c = kCoastalWaterColour;
    // Two strips span the full width and two fill the sides between them, so nothing overlaps and
    // the grid's square of 610 m stays open.
    const float rects[4][4] = {{-E, E, -E, -G}, {-E, E, G, E}, {-E, -G, -G, G}, {G, E, -G, G}};  // x0, x1, z0, z1
    for (const auto& r : rects) {
        const Vec3 p00{r[0], y, r[2]}, p01{r[0], y, r[3]}, p11{r[1], y, r[3]}, p10{r[1], y, r[2]};
        // The constant depth of 27.65 m matches the grid at the seam, because hub_sea_bed has
        // already reached -28 m by 295 m, inside the grid's edge at 305 m.
        local.push_ocean_tri(p00, up, c, depth, kHubSeaFloor_m, depth, p01, up, c, depth, kHubSeaFloor_m, depth, p11,
                             up, c, depth, kHubSeaFloor_m, depth);
        local.push_ocean_tri(p00, up, c, depth, kHubSeaFloor_m, depth, p11, up, c, depth, kHubSeaFloor_m, depth, p10,
                             up, c, depth, kHubSeaFloor_m, depth);
    }
}

// Section 1.
void add_hub_ground(MeshBatch& b) {
    static std::vector<MeshBatch::SpatialMeshChunk> s_home_fjord_terrain_chunks;
    // The filter comes before the cache, so a pass that does not want this piece never pays for
    // building it.
    if (!b.filter_accepts()) return;
    if (s_home_fjord_terrain_chunks.empty()) {
        s_home_fjord_terrain_chunks = build_hub_ground_chunks();
        ++graveyard_hub_detail::g_counts.ground;
    }
    for (const MeshBatch::SpatialMeshChunk& c : s_home_fjord_terrain_chunks)
        b.append_cached_range(c.vertices, c.center, c.radius, false, false);
}

// Closing steps 1 and 4-6.
void add_hub_cemetery(MeshBatch& b) {
    static std::vector<PlacedWorldProp> s_cem_props;
    if (!b.filter_accepts()) return;
    // The placements are kept and the props emitted anew on each accepted pass.
    if (s_cem_props.empty()) scatter_graveyard_cemetery_props(kGraveyardHumanSpawns, s_cem_props);
    for (const PlacedWorldProp& p : s_cem_props) b.emit_placed_world_prop(p);
}

void add_hub_deep_floor(MeshBatch& b) {
    // Both flags are read before the first flush changes them, so that the last one can restore
    // them for whatever is drawn next.
    const uint8_t late = b.open_late_surface, sun = b.open_sun_shadow_only;
    b.flush_shadow_range(false, false);
    // The plane at -24 m lies above every cell that build_ground leaves out, since those have all
    // corners below -25 m.
    constexpr float E = kHubSeaExtent_m, y = kHubDeepFloor_m;
    const Vec3 up{0.0f, 1.0f, 0.0f};
    b.push_tri({-E, y, -E}, {-E, y, E}, {E, y, E}, up, kHubDeepFloorColour, kHubDeepFloorMaterial);
    b.push_tri({-E, y, -E}, {E, y, E}, {E, y, -E}, up, kHubDeepFloorColour, kHubDeepFloorMaterial);
    b.flush_shadow_range(late != 0, sun != 0);
}

void add_hub_sea(MeshBatch& b) {
    static std::vector<GpuVertex> s_graveyard_water_cache;
    if (!b.filter_accepts()) return;
    if (s_graveyard_water_cache.empty()) {
        s_graveyard_water_cache = build_hub_sea_vertices();
        ++graveyard_hub_detail::g_counts.sea;
    }
    b.append_cached_range(s_graveyard_water_cache, {0.0f, kHubSeaLevel_m, 0.0f}, kHubSeaRadius_m, true, false);
}

}  // namespace

std::vector<MeshBatch::SpatialMeshChunk> build_hub_ground_chunks() {
    // A batch of its own keeps the caller's vertices out of the cached piece.
    MeshBatch local;
    build_ground(local);
    // Each chunk covers 47.5 m by 55 m.
    return MeshBatch::partition_mesh_into_spatial_chunks(local.vertices, kHubGroundMinX, kHubGroundMaxX, kHubGroundMinZ,
                                                         kHubGroundMaxZ, kHubGroundChunksPerSide);
}

std::vector<GpuVertex> build_hub_sea_vertices() {
    MeshBatch local;
    local.add_coastal_water_grid(kHubSeaLevel_m, kHubSeaGridHalf_m, kHubSeaGridCells, hub_sea_bed, kCoastalWaterColour);
    add_outer_sea(local);
    // The move is needed because a member of a local is not moved on return by itself; without it
    // the whole vertex list would be copied.
    return std::move(local.vertices);
}


bool hub_ground_keeps_cell(float x0, float z0) {
    // Corners lie on even coordinates and centres on odd ones, so no centre falls on a hole's
    // edge. The first hole drops 8 x 8 cells and the second 8 x 18.
    const float xc = x0 + 0.5f * kHubCell_m, zc = z0 + 0.5f * kHubCell_m;
    for (const HubGroundHole& hole : kHubGroundHoles)
        if (hole.z_lo < zc && zc < hole.z_hi && hole.x_lo < xc && xc < hole.x_hi) return false;
    return true;
}

float hub_sea_bed(float x, float z) {
    const float y = support_floor_y(x, z, 0.0f, nullptr, false);
    // The larger of |x| and |z| makes the fade follow the square grid: 0 at 210 m, half at 252.5
    // m, full at 295 m. A bed at -10 m is sunk to -19 m halfway.
    const float e = clampf((std::max(std::fabs(x), std::fabs(z)) - kHubSeaFadeStart_m) / kHubSeaFadeSpan_m, 0.0f, 1.0f);
    return y + (kHubSeaFloor_m - y) * (e * e * (3.0f - 2.0f * e));
}

void MeshBatch::add_graveyard_hub(const std::vector<ArenaBox>& boxes, const std::vector<ResourceNodeNet>& nodes,
                                  float time) {
    (void)boxes;  // the hub's mesh is not derived from its collision boxes
    // The sections share one batch and run in turn, so one that changes the open shadow range has
    // to put it back, as add_hub_deep_floor does.
    add_hub_ground(*this);
    add_hub_altar_and_lift(*this, time);
    add_hub_fresh_water(*this);
    add_hub_lanterns_and_walls(*this);
    add_hub_colosseum(*this, time);
    add_hub_training_yard_and_graves(*this);
    add_hub_braziers(*this, time);
    add_hub_midhill(*this, time);
    add_hub_port_town(*this, time);
    add_pirates_cove_cavern(time, true);
    add_hub_cemetery(*this);
    scatter_island_instances(IslandBiome::HomeFjord, kHomeFjordSeed);
    // Nodes come from the caller's list and are drawn anew on each call; an empty list draws none.
    for (const ResourceNodeNet& n : nodes) add_resource_node(n, time);
    add_horizon_vista_ring();
    add_hub_deep_floor(*this);
    add_hub_sea(*this);
}

}  // namespace tw
