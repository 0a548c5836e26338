// The fixed test scene (see render_test_scene.h).
#include "tests/support/render_test_scene.h"

#include "client/render/grass_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::test_scene {
namespace {

// This length fits one pairing of caster height and sun slope: the probe lands on y = 0 while
// kCasterCentre.y equals kSunDirection.y times it, about 3.567. Moving the caster up or down or
// turning the sun means deriving it again.
constexpr float kShadowProbeT = 1.0f / 0.28032255f;  // along -sun from the caster's centre down to the ground
constexpr float kShadowBiasUnit = 0.0006f;
// The material values travel in the fourth colour component as band plus occlusion: metal is 2 + 1
// = 3, the glossy stone 10 + 0.95 = 10.95.
constexpr float kDefaultMaterial = 1.0f;  // default kind, full occlusion term
constexpr float kMetalMaterial = 3.0f;    // the metal band (2) with full occlusion
constexpr float kMasonryMaterial = 45.0f; // the masonry band (44) with full occlusion
constexpr float kTexturedMaterial = 21.0f; // the first textured band (20) with full occlusion
constexpr float kClothMaterial = 9.0f;     // the cloth band (8) with full occlusion
constexpr float kStillWaterMaterial = 6.95f;  // water above the spilling stream's values
constexpr float kGlossyStoneMaterial = 10.95f;  // the dark glossy stone band (10), nearly full occlusion
constexpr float kOpenWaterMaterial = 6.0f;  // open water, full occlusion
constexpr float kFoliageMaterial = 19.0f;  // the alpha-cut foliage band (18) with full occlusion
constexpr float kFoliageSpriteUv = 0.5f;   // the first sprite fills u and v 0 .. 0.5 of the atlas

void put_vec4(float* d, float x, float y, float z, float w) {
    d[0] = x;
    d[1] = y;
    d[2] = z;
    d[3] = w;
}

// Splits the quad into triangles abc and acd with six unshared vertices. Corners run
// counter-clockwise seen from the side n points to; n is taken as given, so a caller that reorders
// corners has to keep the two in step. local_pos starts as the position, which the foliage card
// and the water surface overwrite afterwards.
void quad(std::vector<GpuVertex>& v, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, Vec3 col, float material) {
    const Vec3 pts[6] = {a, b, c, a, c, d};
    for (const Vec3& p : pts) {
        GpuVertex g{};
        g.pos[0] = p.x; g.pos[1] = p.y; g.pos[2] = p.z;
        g.normal[0] = n.x; g.normal[1] = n.y; g.normal[2] = n.z;
        g.col[0] = col.x; g.col[1] = col.y; g.col[2] = col.z; g.col[3] = material;
        g.local_pos[0] = p.x; g.local_pos[1] = p.y; g.local_pos[2] = p.z;
        v.push_back(g);
    }
}

// An axis-aligned box of counter-clockwise faces; emissive boxes have zero normals.
void box(std::vector<GpuVertex>& v, Vec3 c, float h, Vec3 col, bool emissive, float m = kDefaultMaterial) {
    // h is half the edge. Six faces of six vertices make the 36 that callers pass to range_of.
    const float x0 = c.x - h, x1 = c.x + h, y0 = c.y - h, y1 = c.y + h, z0 = c.z - h, z1 = c.z + h;
    const auto n = [&](Vec3 d) { return emissive ? Vec3{} : d; };
    quad(v, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, n({0, 0, 1}), col, m);
    quad(v, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, n({0, 0, -1}), col, m);
    quad(v, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, n({1, 0, 0}), col, m);
    quad(v, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, n({-1, 0, 0}), col, m);
    quad(v, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, n({0, 1, 0}), col, m);
    quad(v, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, n({0, -1, 0}), col, m);
}

// Records a run of vertices already in the mesh together with a sphere around them; the caller
// supplies a radius that covers the run.
void range_of(std::vector<ShadowDrawRange>& r, int first, int count, Vec3 c, float radius) {
    ShadowDrawRange d;
    d.first_vertex = first;
    d.vertex_count = count;
    d.center[0] = c.x;
    d.center[1] = c.y;
    d.center[2] = c.z;
    d.radius = radius;
    r.push_back(d);
}

}  // namespace

Vec3 shadowed_ground_point() { return kCasterCentre - kSunDirection * kShadowProbeT; }
// Mirrors the shadowed point across x = 0 and keeps its z, so the two probes differ in side alone.
Vec3 lit_ground_point() {
    const Vec3 s = shadowed_ground_point();
    return {-s.x, 0.0f, s.z};
}
// This probe and the masonry one sit on the +z face of their box, the textured and cloth ones at
// the middle of the top face. Each adds the box's half size to its centre, so they follow a box
// that is moved or resized.
Vec3 metal_probe_point() { return kMetalCentre + Vec3{0.0f, 0.3f, kMetalHalf}; }
Vec3 masonry_probe_point() { return kMasonryCentre + Vec3{0.0f, 0.0f, kMasonryHalf}; }
Vec3 textured_probe_point() { return kTexturedCentre + Vec3{0.0f, kTexturedHalf, 0.0f}; }
Vec3 cloth_probe_point() { return kClothCentre + Vec3{0.0f, kClothHalf, 0.0f}; }
// s and t run 0 to 1 across the card from its lower left corner; (0.5, 0.5) is the middle.
Vec3 foliage_card_point(float s, float t) {
    return kFoliageCardCorner + Vec3{s * kFoliageCardSide, t * kFoliageCardSide, 0.0f};
}
// Slides the card point against the sun direction until its height is used up. With p.y = 2 and a
// sun y of 0.5 it takes 4 lengths, each dropping 0.5. The sun must not lie level, or the division
// has no finite result.
Vec3 foliage_shadow_point(float s, float t) {
    const Vec3 p = foliage_card_point(s, t);
    return p - kSunDirection * (p.y / kSunDirection.y);
}
Vec3 bloom_probe_point() { return kEmissiveCentre + Vec3{0.0f, kEmissiveHalf + 0.45f, 0.0f}; }
// The index is clamped, so -1 gives the nearest listed point at z = 7 and 9 gives the one at z =
// -34.
Vec3 fog_ground_point(int i) {
    static constexpr float kZ[3] = {7.0f, -16.0f, -34.0f};
    return {0.0f, 0.0f, kZ[i < 0 ? 0 : (i > 2 ? 2 : i)]};
}

// Uses the same field of view, aspect and planes that make_inputs hands to the frame. Both have to
// change together, or probes projected here miss the pixels that were drawn.
Mat4 camera_proj() {
    return perspective(kFovY, static_cast<float>(kWidth) / static_cast<float>(kHeight), kNear, kFar, false);
}
Mat4 camera_view_proj() { return camera_view_proj(kTarget); }

Mat4 camera_view_proj(const Vec3& target) { return camera_proj() * Mat4::look_at(kEye, target, {0, 1, 0}); }

bool project_to_pixel(const Vec3& p, int& x, int& y) { return project_to_pixel(p, kTarget, x, y); }

bool project_to_pixel(const Vec3& p, const Vec3& target, int& x, int& y) {
    const std::array<float, 4> c = transform_point(camera_view_proj(target), p);
    // A point at or behind the eye plane would divide by zero or come out mirrored, so it is
    // refused with x and y left untouched.
    if (c[3] <= 0.0f) return false;
    const float nx = c[0] / c[3], ny = c[1] / c[3];
    // Floor, not a plain cast: a cast would turn -0.4 into 0 and count a point just off the left
    // edge as inside. Rows count from the top, so ny = 1 gives row 0 and ny = 0 the middle row.
    // For a point outside the image x and y are still written, and the result is false.
    x = static_cast<int>(std::floor((nx * 0.5f + 0.5f) * kWidth));
    y = static_cast<int>(std::floor((0.5f - ny * 0.5f) * kHeight));
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight;
}

// Starts both lists afresh, then appends each object and its range. build_glossy_stone and
// build_water_surface append without clearing, so they have to run after this one.
void build_mesh(std::vector<GpuVertex>& v, std::vector<ShadowDrawRange>& r) {
    v.clear();
    r.clear();
    const float g = kGroundHalf;
    quad(v, {-g, 0, g}, {g, 0, g}, {g, 0, -g}, {-g, 0, -g}, {0, 1, 0}, {kGroundShade, kGroundShade, kGroundShade}, 1.0f);
    // The factors round the square root of 2 up here, and that of 3 for the boxes, so each sphere
    // reaches the corners: a box of half size 1 has corners at 1.73205 and gets a radius of
    // 1.7321.
    range_of(r, 0, 6, {0, 0, 0}, g * 1.4143f);
    // Taken before the box is appended, so it is the index of the box's first vertex. The same
    // order holds for every object below.
    const int caster_first = static_cast<int>(v.size());
    box(v, kCasterCentre, kCasterHalf, {0.7f, 0.6f, 0.5f}, false);
    range_of(r, caster_first, 36, kCasterCentre, kCasterHalf * 1.7321f);
    const int glow_first = static_cast<int>(v.size());
    box(v, kEmissiveCentre, kEmissiveHalf, {kEmissiveGlow, kEmissiveGlow * 0.8f, kEmissiveGlow * 0.5f}, true);
    range_of(r, glow_first, 36, kEmissiveCentre, kEmissiveHalf * 1.7321f);
    const int metal_first = static_cast<int>(v.size());
    box(v, kMetalCentre, kMetalHalf, {0.55f, 0.5f, 0.45f}, false, kMetalMaterial);
    range_of(r, metal_first, 36, kMetalCentre, kMetalHalf * 1.7321f);
    const int stone_first = static_cast<int>(v.size());
    box(v, kMasonryCentre, kMasonryHalf, {0.6f, 0.57f, 0.52f}, false, kMasonryMaterial);
    range_of(r, stone_first, 36, kMasonryCentre, kMasonryHalf * 1.7321f);
    const int textured_first = static_cast<int>(v.size());
    box(v, kTexturedCentre, kTexturedHalf, kTexturedColour, false, kTexturedMaterial);
    range_of(r, textured_first, 36, kTexturedCentre, kTexturedHalf * 1.7321f);
    const int cloth_first = static_cast<int>(v.size());
    box(v, kClothCentre, kClothHalf, kClothColour, false, kClothMaterial);
    range_of(r, cloth_first, 36, kClothCentre, kClothHalf * 1.7321f);
    const int still_first = static_cast<int>(v.size());
    box(v, kStillWaterCentre, kStillWaterHalf, {0.2f, 0.45f, 0.6f}, false, kStillWaterMaterial);
    range_of(r, still_first, 36, kStillWaterCentre, kStillWaterHalf * 1.7321f);
    // The foliage card: atlas u runs left to right, v from the top (0) to
    // the sprite's foot (0.5).
    const int card_first = static_cast<int>(v.size());
    const float cs = kFoliageCardSide;
    const Vec3 c0 = kFoliageCardCorner;
    quad(v, c0, c0 + Vec3{cs, 0, 0}, c0 + Vec3{cs, cs, 0}, c0 + Vec3{0, cs, 0}, {0, 0, 1}, kFoliageCardColour, kFoliageMaterial);
    // Rows follow the a, b, c, a, c, d order in which quad emits corners, so a change there needs
    // the same change here. The lower right corner is (1, 1), scaled by 0.5 to (0.5, 0.5), the
    // sprite's foot; the upper left stays (0, 0).
    static constexpr float kUv[6][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        GpuVertex& g = v[static_cast<size_t>(card_first + i)];
        g.local_pos[0] = kUv[i][0] * kFoliageSpriteUv;
        g.local_pos[1] = kUv[i][1] * kFoliageSpriteUv;
        g.local_pos[2] = 0.0f;
    }
    range_of(r, card_first, 6, foliage_card_point(0.5f, 0.5f), 0.7072f * cs);
}

void build_glossy_stone(std::vector<GpuVertex>& v, std::vector<ShadowDrawRange>& r) {
    const int first = static_cast<int>(v.size());
    box(v, kGlossyStoneCentre, kGlossyStoneHalf, {0.2f, 0.2f, 0.22f}, false, kGlossyStoneMaterial);
    range_of(r, first, 36, kGlossyStoneCentre, kGlossyStoneHalf * 1.7321f);
}

void build_water_surface(std::vector<GpuVertex>& v, std::vector<ShadowDrawRange>& r, float level) {
    const int first = static_cast<int>(v.size());
    // The rectangle is 9.5 by 21, so its corners lie about 11.52 from the centre, inside the
    // radius of 12 given below. Widening it means raising that radius too.
    constexpr float kX0 = -12.0f, kX1 = -2.5f, kZ0 = -8.0f, kZ1 = 13.0f;
    quad(v, {kX0, level, kZ1}, {kX1, level, kZ1}, {kX1, level, kZ0}, {kX0, level, kZ0}, {0, 1, 0}, {0.1f, 0.3f, 0.35f},
         kOpenWaterMaterial);
    for (size_t i = static_cast<size_t>(first); i < v.size(); ++i) {
        v[i].local_pos[0] = v[i].local_pos[2] = 0.0f;
        // The ground lies at y = 0, so the height of the surface is also its depth.
        v[i].local_pos[1] = level;  // the depth of water under the surface
    }
    range_of(r, first, 6, {0.5f * (kX0 + kX1), level, 0.5f * (kZ0 + kZ1)}, 12.0f);
    // Marks the range just pushed, so this has to follow range_of directly.
    r.back().late_surface = 1;
}

// The five probes are offsets from kWakeShip raised by level. The ring and open water probes share
// z = 6.32 and differ by 2.8 sideways, which makes them a pair to compare at equal distance behind
// the ship's origin.
Vec3 hull_probe(float level) { return kWakeShip + Vec3{0.0f, level, 2.0f}; }
Vec3 wake_trail_probe(float level) { return kWakeShip + Vec3{0.0f, level, 9.5f}; }
Vec3 wake_ring_probe(float level) { return kWakeShip + Vec3{0.0f, level, 6.32f}; }
Vec3 open_water_probe(float level) { return kWakeShip + Vec3{-2.8f, level, 6.32f}; }
Vec3 still_water_probe(float level) { return kWakeShip + Vec3{-4.0f, level, -6.0f}; }

void build_fx(std::vector<FxVertex>& v) {
    v.clear();
    const Vec3 b = kFirePlumeBase;
    constexpr float kW = 0.6f, kH = 1.6f, kU0 = 2.0f, kU1 = 3.0f;
    const FxVertex c[4] = {{{b.x - kW, b.y, b.z}, {kU0, 0}, {0.3f, 0.0f, 0.0f, 1.0f}},
                           {{b.x + kW, b.y, b.z}, {kU1, 0}, {0.3f, 0.0f, 0.0f, 1.0f}},
                           {{b.x + kW, b.y + kH, b.z}, {kU1, 1}, {0.3f, 0.0f, 0.0f, 1.0f}},
                           {{b.x - kW, b.y + kH, b.z}, {kU0, 1}, {0.3f, 0.0f, 0.0f, 1.0f}}};
    // The same two-triangle split as quad, over an upright card 1.2 wide and 1.6 high that stands
    // on the plume base.
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(c[i]);
}

void build_grass(std::vector<GrassInstance>& blades) {
    blades.clear();
    constexpr float kSpacing = 0.1f;
    for (int j = 0; j < kGrassPatchSide; ++j)
        for (int i = 0; i < kGrassPatchSide; ++i) {
            // A hash of the grid position in place of a random number, so each build gives the
            // same patch. It takes eleven values from 0 to about 0.336: i = 1, j = 1 gives 20 % 11
            // = 9 and so 0.303. The shift it makes in x is under 0.017, well below the spacing of
            // 0.1, so blades keep their order.
            const float jitter = 0.37f * static_cast<float>((i * 7 + j * 13) % 11) / 11.0f;
            GrassInstance g{};
            g.pos_yaw[0] = kGrassPatchCentre.x + (static_cast<float>(i) - kGrassPatchSide / 2) * kSpacing + 0.05f * jitter;
            g.pos_yaw[1] = 0.0f;
            g.pos_yaw[2] = kGrassPatchCentre.z + (static_cast<float>(j) - kGrassPatchSide / 2) * kSpacing;
            g.pos_yaw[3] = 6.2831853f * jitter;
            g.props[0] = 0.32f;
            g.props[1] = 0.018f;
            g.props[2] = jitter;
            g.props[3] = 3.0f * jitter;
            blades.push_back(g);
        }
}

Vec3 point_shadow_probe() { return {2.4f, 0.0f, -0.75f}; }
Vec3 torch_lit_probe() { return {-3.2f, 0.0f, 3.4f}; }

void build_lights(LightManager& lights, bool point_shadows, bool atlas_recreated, float time_s) {
    lights.clear();
    lights.add_light(point_light(kTorchPos, 18.5f, kTorchColour, kTorchIntensity, 0.48f, 0.0f, 0.0f, 1.25f));
    lights.add_light(point_light(kSecondTorchPos, 12.0f, kTorchColour, 2.6f, 0.4f, 1.7f, 0.11f, 0.6f));
    const Mat4 view = Mat4::look_at(kEye, kTarget, {0, 1, 0});
    // The tangent of half the field of view and the aspect match camera_proj, so lights are culled
    // against the view that is drawn. Both lights have to be added before this call.
    lights.finalize_and_cull(kCasterCentre, kEye, view, std::tan(0.5f * kFovY),
                             static_cast<float>(kWidth) / static_cast<float>(kHeight), time_s, point_shadows, false);
    if (point_shadows) {
        // The stamp has the same sphere as the caster's draw range and the same values in every
        // call, so repeated frames present a caster that has not changed. Slot flags are evaluated
        // after culling.
        const std::vector<ShadowOccluderStamp> stamps{{kCasterCentre, kCasterHalf * 1.7321f, 0x0B0Cu}};
        lights.evaluate_slot_dirty_flags(ArenaId::BiomeIsland, stamps, atlas_recreated);
    }
}

void build_particles(ParticlePools& pools, FxBatch& fx) {
    pools.reset();
    // Restarts the random sequence, so the spawns below draw the same numbers each time, whatever
    // the pools did before. Reordering the spawns would change which numbers each one gets.
    pools.rng = ParticleRandom{};
    const Vec3 top = kCasterCentre + Vec3{0.0f, kCasterHalf, 0.0f};
    pools.spawn_sparks(top, {3.0f, 1.6f, 0.5f}, 40, 2.5f, 0.02f);
    pools.spawn_sea_spray({4.0f, 0.0f, 4.0f}, {0.3f, 0.0f, 0.0f}, 30, 1.2f);
    // Comes between spawning and emitting, so the quads show the particles after this step and not
    // at their spawn points.
    pools.step(0.05f, nullptr, nullptr);
    const Mat4 v = Mat4::look_at(kEye, kTarget, {0, 1, 0});
    // The first two rows of the view rotation are the camera's right and up axes in world space.
    // The matrix is stored by columns, hence the stride of 4.
    const Vec3 right{v[0], v[4], v[8]}, up{v[1], v[5], v[9]};
    pools.emit_quads(fx, kEye, right, up);
    fx.add_embers(kFirePlumeBase + Vec3{0.0f, 0.4f, 0.0f}, right, up, 1.0f, 3, 12, {1.0f, 0.5f, 0.15f}, 0.4f, 1.6f);
    fx.add_smoke_column(kFirePlumeBase, right, up, 1.0f, {0.7f, 0.0f, -0.7f}, 5, 4.0f, 6);
}

void build_expanded_grass(std::vector<GrassInstance>& blades) {
    std::vector<GrassInstance> anchors;
    build_grass(anchors);
    // Every fourth blade of the plain patch becomes an anchor of its own tuft.
    std::vector<GrassInstance> sparse;
    // Counts through the patch row after row, not per row: ten blades would leave numbers 0, 4 and
    // 8.
    for (size_t i = 0; i < anchors.size(); i += 4) sparse.push_back(anchors[i]);
    const Vec3 fwd = normalize_or_zero(kTarget - kEye);
    expand_frustum_grass_blades(ArenaId::BiomeIsland, sparse, {}, kEye, fwd, std::cos(kFovY), kGrassPatchCentre,
                                GraphicsTier::High, false, 1.0f, blades, nullptr, 0, -1);
}

// Above the stone at row 2, column 1 of build_template_instances: 0.66 * 1 and 0.52 * 2 = 1.04.
// Row plus column is odd, so that stone belongs to variant 3. Changing the layout there moves the
// stone away from this probe.
Vec3 paver_probe() { return kPaverPatchCorner + Vec3{0.66f, 0.09f, 1.04f}; }  // the top of a stone

// The position of the first fish of the school that build_template_instances places.
Vec3 fish_probe() { return kKelpBase + Vec3{1.8f, 1.2f, 0.8f}; }

namespace {

// Fills the three rows of an affine matrix, translation in the fourth column: a turn about y times
// an even scale. A yaw of 90 degrees takes +x to -z. Entries not set here stay zero from the
// initialiser.
GpuInstanceData placed(Vec3 p, float yaw, float scale, float tint) {
    GpuInstanceData d{};
    const float c = std::cos(yaw) * scale, s = std::sin(yaw) * scale;
    d.m0[0] = c, d.m0[2] = s, d.m0[3] = p.x;
    d.m1[1] = scale, d.m1[3] = p.y;
    d.m2[0] = -s, d.m2[2] = c, d.m2[3] = p.z;
    d.tint[0] = d.tint[1] = d.tint[2] = tint;
    return d;
}

}  // namespace

// Hands over to the two-argument function of the same name in tw, with a library that lives for
// this call.
void build_template_meshes(TemplateMeshes& m) {
    UnderwaterAssetLibrary library;
    ::tw::build_template_meshes(m, library);
}

void build_template_instances(TemplateInstances& t) {
    t = TemplateInstances{};
    // Two variants in two slices, as the paver batch packs them.
    for (int variant : {0, 3}) {
        // Each slice is the run its variant adds. Six of the twelve cells have an even sum and six
        // an odd one, so variant 0 gets first 0, count 6 and variant 3 gets first 6, count 6.
        const uint32_t first = static_cast<uint32_t>(t.pavers.size());
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col) {
                // A checkerboard: the two variants take alternate cells, so no cell holds two
                // stones.
                if ((row + col) % 2 != (variant == 0 ? 0 : 1)) continue;
                const Vec3 p = kPaverPatchCorner + Vec3{0.66f * static_cast<float>(col) + ((row & 1) ? 0.33f : 0.0f), 0.05f,
                                                        0.52f * static_cast<float>(row)};
                t.pavers.push_back(placed(p, 0.05f * static_cast<float>(row - col), 1.0f, 0.8f));
            }
        t.slices.push_back({static_cast<uint8_t>(variant), first, static_cast<uint32_t>(t.pavers.size()) - first});
    }
    // The stalk is one unit tall: 3 m high, its blades reaching 1.5 m out.
    GpuInstanceData kelp = placed(kKelpBase, 0.3f, 1.2f, 1.0f);
    // Replaces the y column alone, which sets the height to 3 while the sideways scale stays 1.2.
    kelp.m0[1] = 0.0f, kelp.m1[1] = 3.0f, kelp.m2[1] = 0.0f;
    t.underwater.push_back(kelp);
    // Kelp and fish share one list, kelp first. The stalk is entry 0 and the fish are 1 to 5, so
    // fish_first has to equal the kelp count.
    t.kelp_count = 1;
    t.fish_first = 1;
    // A school beside the stalk, seen side-on.
    for (int i = 0; i < 5; ++i)
        t.underwater.push_back(placed(kKelpBase + Vec3{0.8f * static_cast<float>(i) + 1.8f, 1.2f + 0.3f * static_cast<float>(i % 2), 0.8f},
                                      1.5f + 0.15f * static_cast<float>(i), 0.7f, 1.0f));
    t.fish_count = 5;
}

void build_test_kit_libraries(WorldKitAssetLibrary& kits, SkeletonAssetLibrary& bones) {
    // A square pyramid 1 m across and 1.4 m high, each face its own three
    // vertices (counter-clockwise seen from outside).
    const Vec3 apex{0.0f, 1.4f, 0.0f};
    const Vec3 base[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    // Slot 0 here and bone slot 2 below are the ids that build_test_kit_instances places, so the
    // numbers have to match there.
    WorldKitMeshTemplate& k = kits.kits[0];
    k = WorldKitMeshTemplate{};
    for (int f = 0; f < 4; ++f) {
        // Taking the next corner before the current one makes the cross product point outward: for
        // f = 0 it is (0, 0.5, -1.4), away from the middle and up. Swapping a and b would turn
        // both the normal and the winding inward. The base has no face of its own.
        const Vec3 a = base[(f + 1) % 4], b = base[f];
        const Vec3 n = normalize_or_zero(cross(b - a, apex - a));
        for (const Vec3& p : {a, b, apex}) {
            WorldKitVert v;
            v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
            v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
            v.rgba[0] = 0.9f, v.rgba[1] = 0.85f, v.rgba[2] = 0.6f, v.rgba[3] = 1.0f;
            // The index is read before the vertex is added, so it is that vertex's own; the other
            // order would be one too high.
            k.indices.push_back(static_cast<uint16_t>(k.verts.size()));
            k.verts.push_back(v);
        }
    }
    kits.loaded = true;
    // A wedge: two triangles facing the camera (+z) and up.
    BoneMeshTemplate& bone = bones.bones[2];
    bone = BoneMeshTemplate{};
    const Vec3 q[4] = {{-0.4f, -0.3f, 0.2f}, {0.4f, -0.3f, 0.2f}, {0.4f, 0.3f, -0.2f}, {-0.4f, 0.3f, -0.2f}};
    const Vec3 n = normalize_or_zero(cross(q[1] - q[0], q[2] - q[0]));
    // Every detail level gets the same wedge, so the picture does not depend on which level is
    // picked.
    for (size_t l = 0; l < kKitDetailLevels; ++l)
        for (int i : {0, 1, 2, 0, 2, 3}) {
            BoneMeshVert v;
            v.pos[0] = q[i].x, v.pos[1] = q[i].y, v.pos[2] = q[i].z;
            v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
            v.rgba[0] = 0.6f, v.rgba[1] = 0.05f, v.rgba[2] = 0.05f;
            bone.lod_indices[l].push_back(static_cast<uint32_t>(bone.lod_verts[l].size()));
            bone.lod_verts[l].push_back(v);
        }
    bones.loaded = true;
}

void build_test_kit_instances(InstanceBatch& kits, BoneInstanceBatch& bones) {
    kits.clear();
    kits.add_instance(static_cast<WorldKitId>(0), kKitSpot, Quat{}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0.0f);
    // Finalised after the instance is added, as with the bone below; an instance added later would
    // not be part of what was finalised.
    kits.finalize(kDefaultKitInstanceCapacity, kEye, false);
    bones.lists = StaticBoneSet{};
    bones.add_bone(static_cast<BoneId>(2), kBoneSpot, Quat{}, {1.5f, 1.5f, 1.5f}, {1.0f, 1.0f, 1.0f}, 0.0f, 0);
    bones.finalize(kBoneInstanceCapacity);
}

FrameInputs make_inputs(int tier, uint32_t layer_mask, float time_s, ArenaId arena) {
    FrameInputs in;
    // The tier is resolved first because the shadow matrices and several shader flags below read
    // it.
    in.tier = pass_tier_for(tier);
    in.debug.layer_mask = layer_mask;
    in.eye = kEye;
    in.target = kTarget;
    in.proj = camera_proj();
    in.view_proj = camera_view_proj();
    in.fov_y = kFovY;
    in.aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    in.near_plane = kNear;
    in.far_plane = kFar;
    in.clip_depth_zero_to_one = false;  // GL clip depth runs -1..1
    in.origin_top_left = false;
    // A tier may have a tile of 0, meaning no sun shadows; the floor of 512 still gives the
    // matrices a positive size to work with. A tile of 2048 passes unchanged.
    in.csm = compute_csm_shadows(arena, kCasterCentre, std::max(in.tier.csm_tile, 512), false);
    in.sky_occ_vp = compute_sky_occlusion_vp(kCasterCentre, false);
    in.window_w = kWidth;
    in.window_h = kHeight;
    // The time also goes into the last component of u_wind_time and u_eye_time, so one argument
    // drives all three.
    in.scene.time_s = time_s;
    in.scene.layer_mask = layer_mask;
    // The wind heading, a unit vector, is repeated in u_wind_time and u_wind_info; all three have
    // to change together.
    in.scene.wind[0] = 0.7071f;
    in.scene.wind[1] = -0.7071f;
    in.scene.wind[2] = 0.4f;
    VsParams& vs = in.vs;
    const Mat4 id = Mat4::identity();
    // Each copy is sized by the destination array, so the source matrix must hold at least that
    // many bytes.
    std::memcpy(vs.u_model, id.m.data(), sizeof vs.u_model);
    std::memcpy(vs.u_sun_near_vp, in.csm.near_vp.m.data(), sizeof vs.u_sun_near_vp);
    std::memcpy(vs.u_sun_far_vp, in.csm.far_vp.m.data(), sizeof vs.u_sun_far_vp);
    std::memcpy(vs.u_sky_occ_vp, in.sky_occ_vp.m.data(), sizeof vs.u_sky_occ_vp);
    put_vec4(vs.u_wind_time, 0.7071f, -0.7071f, 0.0f, time_s);
    FsParams& fs = in.fs;
    put_vec4(fs.u_eye_time, kEye.x, kEye.y, kEye.z, time_s);
    put_vec4(fs.u_arena_info, static_cast<float>(arena), static_cast<float>(tier), 0.0f, 0.0f);
    in.grass_ring_centre = kGrassPatchCentre;
    // Sun shadows need both a tier with a tile and the layer bit; with either absent the flag is
    // 0, although the matrices are filled in.
    const bool csm = in.tier.csm_tile > 0 && (layer_mask & render_diag::kLayerSunCsm) != 0;
    put_vec4(fs.u_fx_flags, csm ? 1.0f : 0.0f, 0.0f, static_cast<float>(in.tier.shadow_taps), 1.0f);
    put_vec4(fs.u_shadow_texel, 0.0f, 0.0f, kShadowBiasUnit, 0.0f);
    put_vec4(fs.u_wind_info, 0.7071f, -0.7071f, 0.0f, 1.8f);
    put_vec4(fs.u_weather, 0.0f, kRainAmount, 0.0f, in.tier.sky_occlusion ? 1.0f : 0.0f);
    // The fourth components carry unrelated values: the near plane here, the far plane and
    // kNoWater in the next two.
    put_vec4(fs.u_pal_accent, 0, 0, 0, kNear);
    put_vec4(fs.u_biome_params, 0, 0, 0, kFar);
    put_vec4(fs.u_cave_mouth_pos, 0, 0, 0, kNoWater);
    put_vec4(fs.u_moon_dir, kSunDirection.x, kSunDirection.y, kSunDirection.z, 0.0f);
    SkyFsParams& sky = in.sky;
    put_vec4(sky.u_sky_weather, 0.0f, 0.3f, 0.0f, 0.0f);
    put_vec4(sky.u_sky_pal_key, 0.78f, 0.74f, 0.67f, 1.0f);
    put_vec4(sky.u_sky_pal_fill, 0.36f, 0.4f, 0.5f, 1.0f);
    put_vec4(sky.u_sky_pal_fog, 0.08f, 0.09f, 0.13f, 0.0f);
    put_vec4(sky.u_sky_pal_accent, 0.1f, 0.52f, 0.3f, 0.0f);
    return in;
}

}  // namespace tw::test_scene
