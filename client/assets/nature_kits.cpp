// The procedural nature kits (see nature_kits.h).
#include "client/assets/nature_kits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {
namespace nature_kits {
namespace {

using procgen::ProcRockMesh;
using procgen::ProcRockSpec;
using procgen::ProcTreeMesh;
using procgen::ProcTreeSpec;
using procgen::ProcTreeVertex;

// The rock kits' authored boxes; the other kits' rows are not read.
struct ReferenceRow {
    WorldKitId kit;
    float min[3], max[3];
};
// The order of these rows is free, because each one is filed by its kit id.
constexpr ReferenceRow kRockReferenceRows[] = {
    {WorldKitId::RockCliffBoulder, {-1.15f, -0.16f, -0.80f}, {1.16f, 1.16f, 0.90f}},
    {WorldKitId::RockMonolith, {-0.88f, -0.16f, -0.65f}, {0.92f, 3.25f, 0.67f}},
    {WorldKitId::RockStrataSlab, {-1.29f, -0.16f, -0.98f}, {1.27f, 1.04f, 0.98f}},
    {WorldKitId::RockSeaStack, {-0.98f, -0.18f, -0.73f}, {1.05f, 3.26f, 1.02f}},
    {WorldKitId::RockKarstCrag, {-1.08f, -0.16f, -0.92f}, {1.22f, 1.82f, 0.90f}},
    {WorldKitId::RockStalagmite, {-0.92f, -0.16f, -0.84f}, {0.78f, 2.42f, 0.82f}},
};

// Turns the rows into one array per axis limit, indexed by kit id. The record starts zeroed, so a
// kit without a row reads as a box of no size.
constexpr KitReferenceBounds make_reference_bounds() {
    KitReferenceBounds b{};
    for (const ReferenceRow& r : kRockReferenceRows) {
        const size_t i = static_cast<size_t>(r.kit);
        b.min_x[i] = r.min[0], b.min_y[i] = r.min[1], b.min_z[i] = r.min[2];
        b.max_x[i] = r.max[0], b.max_y[i] = r.max[1], b.max_z[i] = r.max[2];
    }
    return b;
}

// The tree rows: the seed, the shape (twist per section, radians per level)
// and foliage (leaf size) values the tuning scales, the two tints, and the
// generator's branch, section and leaf parameters.
struct TreePresetRow {
    uint64_t seed;
    bool conifer;
    float shape[4];
    float foliage;
    float wood[3], leaf[3];
    int32_t depth;
    // The arrays of four hold one entry per branch level. A row of depth d fills the first d + 1
    // entries, and d entries of `children`: highland pine, depth 1, has lengths 60 and 16, then
    // zeros, and a single child count of 14.
    float lengths[4], radii[4];
    int32_t segments[4], radial[4], children[3];
    float angle_deg[4], child_start[4], taper[4], jitter[4];
    float tropism, root_flare;
    uint8_t leaf_shape;
    bool cross_cards;
    float leaf_pitch_deg;
    int32_t leaf_count;
    float leaf_start, leaf_size_jitter;
};
// This sets the size the generator works at, not the final one: apply_tree_kit rescales the result
// to the kit's own height.
constexpr float kTreeScale = 0.1f;  // metres per spec unit in every row
// The row's position is the preset number, so rows may not be reordered or removed. The values are
// positional too and must follow the field order of TreePresetRow.
constexpr TreePresetRow kTreePresetRows[] = {
    // 0: crag oak
    {35729, false, {0.05f, -0.11f, -0.14f, 0.08f}, 6.8f, {1.0f, 0.97f, 0.93f}, {0.96f, 1.02f, 0.90f}, 3,
     {38, 20, 10, 5}, {2.6f, 0.55f, 0.55f, 0.5f}, {8, 6, 4, 3}, {10, 7, 5, 4}, {5, 4, 3},
     {0, 52, 45, 40}, {0, 0.35f, 0.2f, 0.2f}, {0.55f, 0.6f, 0.7f, 0.8f}, {0.06f, 0.12f, 0.16f, 0.2f}, 0.04f, 1.6f, 0,
     true, 35, 6, 0.3f, 0.25f},
    // 1: highland pine
    {13977, true, {0.035f, 0.065f, 0, 0}, 4.4f, {1.0f, 0.96f, 0.94f}, {0.95f, 1.0f, 0.95f}, 1,
     {60, 16, 0, 0}, {2.0f, 0.4f, 0, 0}, {12, 4, 1, 1}, {8, 5, 3, 3}, {14, 0, 0},
     {0, 80, 0, 0}, {0, 0.25f, 0, 0}, {0.85f, 0.8f, 0, 0}, {0.02f, 0.05f, 0, 0}, -0.02f, 1.3f, 1,
     true, 20, 5, 0.2f, 0.2f},
    // 2: birch
    {36330, false, {0.04f, 0.08f, 0.1f, 0.06f}, 5.0f, {1.0f, 1.0f, 0.98f}, {0.95f, 1.0f, 0.9f}, 2,
     {50, 18, 8, 0}, {1.6f, 0.5f, 0.5f, 0}, {10, 5, 3, 1}, {8, 6, 4, 3}, {6, 4, 0},
     {0, 40, 38, 0}, {0, 0.4f, 0.25f, 0}, {0.6f, 0.7f, 0.8f, 0}, {0.04f, 0.1f, 0.14f, 0}, 0.06f, 1.2f, 2,
     false, 30, 7, 0.35f, 0.2f},
    // 3: willow
    {18020, false, {0.06f, 0.1f, 0.12f, 0.1f}, 4.8f, {0.98f, 0.96f, 0.92f}, {0.92f, 1.0f, 0.88f}, 2,
     {34, 22, 14, 0}, {2.4f, 0.5f, 0.45f, 0}, {8, 6, 6, 1}, {9, 6, 4, 3}, {6, 5, 0},
     {0, 60, 30, 0}, {0, 0.3f, 0.2f, 0}, {0.55f, 0.65f, 0.8f, 0}, {0.05f, 0.1f, 0.12f, 0}, -0.12f, 1.5f, 3,
     true, 70, 8, 0.2f, 0.3f},
    // 4: gnarled deadwood
    {66613, false, {0.14f, 0.24f, 0.28f, 0.22f}, 3.4f, {0.72f, 0.70f, 0.67f}, {0.95f, 1.0f, 0.92f}, 2,
     {40, 18, 9, 0}, {2.4f, 0.5f, 0.5f, 0}, {8, 5, 3, 1}, {9, 6, 4, 3}, {4, 3, 0},
     {0, 58, 50, 0}, {0, 0.3f, 0.2f, 0}, {0.5f, 0.7f, 0.85f, 0}, {0.16f, 0.22f, 0.26f, 0}, 0.0f, 1.8f, 0,
     false, 40, 2, 0.6f, 0.35f},
};
// Every other preset: a low, leafy clump.
constexpr TreePresetRow kTreeDefaultRow = {
    45590, false, {0.1f, 0.12f, 0.09f, 0.08f}, 5.6f, {1.0f, 0.98f, 0.95f}, {0.95f, 1.0f, 0.92f}, 1,
    {6, 4, 0, 0}, {0.6f, 0.5f, 0, 0}, {4, 3, 1, 1}, {6, 4, 3, 3}, {8, 0, 0},
    {0, 55, 0, 0}, {0, 0.1f, 0, 0}, {0.6f, 0.8f, 0, 0}, {0.08f, 0.12f, 0, 0}, 0.1f, 1.0f, 1,
    true, 50, 10, 0.1f, 0.3f};

// The rock rows: what the tuning scales, the species constant, and the
// shape of the generator's recipe.
struct RockSpeciesRow {
    uint8_t base_shape;
    float scrape, edge_wear, thermal, hydraulic, constant;
    float radius, height_scale, noise_amplitude, detail_amplitude, crease_deg;
};
// Indexed by species number, like the tree rows. Species 8 can't simply be appended here, since it
// would land at index 7, which belongs to the default row.
constexpr RockSpeciesRow kRockSpeciesRows[] = {
    /* 0 */ {0, 0.2f, 0.05f, 0.28f, 0.2f, 0.6f, 1.0f, 0.9f, 0.22f, 0.04f, 38},
    /* 1 */ {0, 0.22f, 0.05f, 0.3f, 0.2f, 0.65f, 1.0f, 1.0f, 0.25f, 0.05f, 40},
    /* 2 */ {0, 0.19f, 0.065f, 0.32f, 0.26f, 0.52f, 1.0f, 1.1f, 0.3f, 0.06f, 36},
    /* 3 */ {0, 0.17f, 0.035f, 0.4f, 0.3f, 0.5f, 0.8f, 1.8f, 0.18f, 0.04f, 44},
    /* 4 */ {1, 0.15f, 0.04f, 0.25f, 0.18f, 0.55f, 1.0f, 0.8f, 0.16f, 0.03f, 42},
    /* 5 */ {0, 0.24f, 0.03f, 0.22f, 0.16f, 0.48f, 1.0f, 0.7f, 0.2f, 0.05f, 34},
    /* 6 */ {3, 0.22f, 0.06f, 0.2f, 0.12f, 0.45f, 1.1f, 0.7f, 0.15f, 0.03f, 30},
};
constexpr RockSpeciesRow kRockSpecies8Row = {2, 0.1f, 0.025f, 0.3f, 0.2f, 0.45f, 0.9f, 2.0f, 0.2f, 0.04f, 40};
constexpr RockSpeciesRow kRockDefaultRow = {0, 0.18f, 0.04f, 0.25f, 0.18f, 0.5f, 1.0f, 1.0f, 0.2f, 0.04f, 40};
// Only a starting value for a kit: rock_spec_for replaces it with the detail of the kit's own row,
// 2 or 3.
constexpr int32_t kRockRowDetail = 4;
constexpr int kSpeciesConstantSlot = 0;  // which of the recipe's kit values holds the constant

// Both arrays share one N, so a row and a generator record whose array lengths differ fail to
// compile instead of being copied short.
template <size_t N, class T>
void copy_array(T (&dst)[N], const T (&src)[N]) {
    std::copy(src, src + N, dst);
}

Vec3 vmin(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 vmax(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
Vec3 vpos(const WorldKitVert& v) { return {v.pos[0], v.pos[1], v.pos[2]}; }

// The cross product's length of a triangle's two edges from its first corner.
float cross_length(const WorldKitVert& a, const WorldKitVert& b, const WorldKitVert& c) {
    return length(cross(vpos(b) - vpos(a), vpos(c) - vpos(a)));
}

// Triangles read three at a time from `src`, offset by `base`, kept when all
// three corners exist and the triangle is not degenerate.
void append_kept_triangles(const std::vector<WorldKitVert>& verts, const std::vector<uint32_t>& src, uint32_t base,
                           std::vector<uint32_t>& out) {
    const size_t n = verts.size();
    // The test `t + 2 < size` drops one or two left-over indices at the end, and can't wrap round
    // on an empty list as `size - 2` would.
    for (size_t t = 0; t + 2 < src.size(); t += 3) {
        // The sums are made in 64 bits so that a huge index plus `base` can't wrap to a small
        // number and pass the range check below.
        const uint64_t i0 = uint64_t{src[t]} + base, i1 = uint64_t{src[t + 1]} + base, i2 = uint64_t{src[t + 2]} + base;
        if (i0 >= n || i1 >= n || i2 >= n) continue;
        // Written as a negated `>` so that a triangle whose length comes out as NaN is dropped as
        // well.
        if (!(cross_length(verts[i0], verts[i1], verts[i2]) > kMinTriangleCross)) continue;
        out.insert(out.end(), {static_cast<uint32_t>(i0), static_cast<uint32_t>(i1), static_cast<uint32_t>(i2)});
    }
}

// Places one generator vertex in kit space: `s` scales all three axes alike, then `o` lifts or
// lowers y only. Level 0 and the reduced levels go through here with the same pair.
WorldKitVert tree_vertex(const ProcTreeVertex& g, float s, float o, const float tint[3], uint8_t kind, uint8_t aux) {
    WorldKitVert v;
    v.pos[0] = s * g.pos[0], v.pos[1] = s * g.pos[1] + o, v.pos[2] = s * g.pos[2];
    const Vec3 n{g.normal[0], g.normal[1], g.normal[2]};
    const float len = length(n);
    // An even scale doesn't turn normals, so only their length is restored. One too short to
    // normalise becomes straight up, which avoids a division by nearly zero.
    const Vec3 u = len > 1e-6f ? n / len : Vec3{0.0f, 1.0f, 0.0f};
    v.normal[0] = u.x, v.normal[1] = u.y, v.normal[2] = u.z;
    v.rgba[0] = tint[0], v.rgba[1] = tint[1], v.rgba[2] = tint[2];
    v.rgba[3] = std::clamp(g.occlusion, 0.12f, 1.0f);
    v.mat_kind = kind;
    v.mat_aux = aux;
    // The generator's second position: its bark or card coordinates and growth.
    v.local_pos[0] = g.uv[0], v.local_pos[1] = g.uv[1], v.local_pos[2] = g.growth;
    v.has_local_pos = 1;
    return v;
}

// One tree level: wood vertices then leaf vertices, fitted by s and o.
WorldKitLodSubMesh convert_tree_level(const ProcTreeMesh& m, float s, float o, const ProcTreeSpec& spec,
                                      uint8_t bark_code) {
    WorldKitLodSubMesh out;
    out.verts.reserve(m.bark_vertices.size() + m.leaf_vertices.size());
    out.indices.reserve(m.bark_indices.size() + m.leaf_indices.size());
    for (const ProcTreeVertex& g : m.bark_vertices)
        out.verts.push_back(tree_vertex(g, s, o, spec.bark_tint, bark_code, kWoodMatAux));
    for (const ProcTreeVertex& g : m.leaf_vertices)
        out.verts.push_back(tree_vertex(g, s, o, spec.leaf_tint, kLeafMatKind, kLeafMatAux));
    // Bark comes first in the vertex list, so its indices hold as they are; triangles are checked
    // only after both groups of vertices are in place.
    append_kept_triangles(out.verts, m.bark_indices, 0, out.indices);
    // Leaf indices count from the first leaf vertex, so they are shifted past the bark: with 200
    // bark vertices, leaf index 5 becomes 205.
    append_kept_triangles(out.verts, m.leaf_indices, static_cast<uint32_t>(m.bark_vertices.size()), out.indices);
    return out;
}

}  // namespace

// The function is constexpr and its input constant, so this table is ready before any code that
// runs during start-up can read it.
const KitReferenceBounds kKitReferenceBounds = make_reference_bounds();

ProcTreeSpec tree_preset_row(procgen::ProcTreePreset preset) {
    const size_t p = static_cast<size_t>(preset);
    // The cast to an unsigned type sends a negative number, like any other past the table, to the
    // default row. FernShrubClump relies on this: its preset 5 has no row of its own.
    const TreePresetRow& r = p < std::size(kTreePresetRows) ? kTreePresetRows[p] : kTreeDefaultRow;
    ProcTreeSpec s;
    s.preset = preset;
    s.conifer = r.conifer;
    s.seed = r.seed;
    s.scale = kTreeScale;
    s.depth = r.depth;
    copy_array(s.lengths, r.lengths);
    copy_array(s.radii, r.radii);
    copy_array(s.segments, r.segments);
    copy_array(s.radial_segments, r.radial);
    copy_array(s.children, r.children);
    copy_array(s.branch_angle_deg, r.angle_deg);
    copy_array(s.child_start, r.child_start);
    copy_array(s.taper, r.taper);
    copy_array(s.jitter, r.jitter);
    // `shape` and `foliage` land in `twist` and `leaf_size`, the two fields that tree_shape_values
    // and tree_foliage_value hand out for tuning. The pairs must stay in step, or the tuning would
    // scale something else.
    copy_array(s.twist, r.shape);
    s.tropism = r.tropism;
    s.root_flare = r.root_flare;
    copy_array(s.bark_tint, r.wood);
    s.leaf_shape = r.leaf_shape;
    s.cross_cards = r.cross_cards;
    s.leaf_pitch_deg = r.leaf_pitch_deg;
    s.leaf_count = r.leaf_count;
    s.leaf_start = r.leaf_start;
    s.leaf_size = r.foliage;
    s.leaf_size_jitter = r.leaf_size_jitter;
    copy_array(s.leaf_tint, r.leaf);
    s.rounded_leaf_normals = 1;
    return s;
}

// Points into `spec` itself, so writing through it changes the record, and it is valid only as
// long as that record lives.
float* tree_shape_values(ProcTreeSpec& spec) { return spec.twist; }
float& tree_foliage_value(ProcTreeSpec& spec) { return spec.leaf_size; }

ProcRockSpec rock_species_row(procgen::ProcRockSpecies species) {
    const size_t k = static_cast<size_t>(species);
    // Species 7 shows the order of the tests: it is past the seven-row table and isn't 8, so it
    // takes the default row.
    const RockSpeciesRow& r = k < std::size(kRockSpeciesRows) ? kRockSpeciesRows[k] : k == 8 ? kRockSpecies8Row : kRockDefaultRow;
    ProcRockSpec s;
    s.species = species;
    s.base_shape = r.base_shape;
    s.radius = r.radius;
    s.detail = kRockRowDetail;
    s.rings = 24;
    s.segments = 24;
    s.height_scale = r.height_scale;
    s.kit_values[kSpeciesConstantSlot] = r.constant;
    s.crease_angle_deg = r.crease_deg;
    s.seat_on_ground = 1;
    s.sink_fraction = 0.02f;
    s.scrape = {9, 0.35f, r.scrape, 0.3f, 0.4f};
    s.noise_frequency = 1.6f;
    s.octaves = 4;
    s.lacunarity = 2.05f;
    s.gain = 0.5f;
    s.noise_amplitude = r.noise_amplitude;
    s.detail_amplitude = r.detail_amplitude;
    // The two erosion passes and the edge wear stay enabled whatever the tuning says; a weathering
    // scale of 0 just brings their rates and strength to 0.
    s.thermal_enabled = 1;
    s.thermal_iterations = 6;
    s.thermal_talus = 0.55f;
    s.thermal_rate = r.thermal;
    s.hydraulic_enabled = 1;
    s.hydraulic_droplets = 400;
    s.hydraulic_max_steps = 24;
    s.hydraulic_erode_rate = r.hydraulic;
    s.hydraulic_deposit_rate = 0.3f;
    s.hydraulic_inertia = 0.1f;
    s.edge_wear_enabled = 1;
    s.edge_wear_strength = r.edge_wear;
    return s;
}

float rock_species_constant(const ProcRockSpec& spec) { return spec.kit_values[kSpeciesConstantSlot]; }

// The result is filled field by field, so a field added to the tuning needs a line here, or
// callers would get its default instead of the value they set.
StudioNatureTuning clamp_tuning(const StudioNatureTuning& t) {
    StudioNatureTuning c;
    c.rock_scrape_scale = std::clamp(t.rock_scrape_scale, 0.2f, 2.2f);
    c.rock_weathering_scale = std::clamp(t.rock_weathering_scale, 0.0f, 2.2f);
    c.rock_shading_scale = std::clamp(t.rock_shading_scale, 0.0f, 1.0f);
    c.tree_shape_scale = std::clamp(t.tree_shape_scale, 0.2f, 2.5f);
    c.tree_foliage_scale = std::clamp(t.tree_foliage_scale, 0.4f, 1.8f);
    return c;
}

ProcTreeSpec tree_spec_for(const TreeKitRow& row, const StudioNatureTuning& clamped) {
    ProcTreeSpec s = tree_preset_row(row.preset);
    float* shape = tree_shape_values(s);
    for (int i = 0; i < 4; ++i) shape[i] *= clamped.tree_shape_scale;
    tree_foliage_value(s) *= clamped.tree_foliage_scale;
    return s;
}

ProcRockSpec rock_spec_for(const RockKitRow& row, const StudioNatureTuning& clamped) {
    ProcRockSpec s = rock_species_row(row.species);
    s.detail = row.detail;
    s.scrape.depth *= clamped.rock_scrape_scale;
    s.edge_wear_strength *= clamped.rock_weathering_scale;
    // This rate has a ceiling of its own, since the tuning alone can pass it: species 3 has 0.4,
    // and 0.4 * 2.2 = 0.88 is cut to 0.65.
    s.thermal_rate = std::clamp(s.thermal_rate * clamped.rock_weathering_scale, 0.0f, kMaxThermalErosion);
    s.hydraulic_erode_rate *= clamped.rock_weathering_scale;
    return s;
}

bool apply_tree_kit(WorldKitMeshTemplate& kit, const std::array<ProcTreeMesh, procgen::kProcTreeLods>& levels,
                    const ProcTreeSpec& spec, const TreeKitRow& row) {
    const ProcTreeMesh& l0 = levels[0];
    // Bark is required but leaves are not. The tests here and after the conversion come before the
    // first write to `kit`, which is what keeps it untouched on false.
    if (l0.bark_vertices.empty() || l0.bark_indices.empty()) return false;
    // Fit: the tree stands on the base height and is the kit's height tall.
    const float s = row.height_m / std::max(l0.bounds_max.y - l0.bounds_min.y, 0.25f);
    // Example for the oak, 5.5 tall on base -0.16: a generated tree from y = -0.1 to 4.9 gives s =
    // 5.5 / 5.0 = 1.1 and o = -0.16 + 0.11 = -0.05, so it ends up between -0.16 and 5.34. A tree
    // under 0.25 high is scaled as if it were 0.25 and stays shorter than the kit's height.
    const float o = row.base_y_m - l0.bounds_min.y * s;
    WorldKitLodSubMesh full = convert_tree_level(l0, s, o, spec, row.bark_code);
    if (full.verts.empty() || full.verts.size() > kMaxKitVertices || full.indices.empty()) return false;
    kit.indices.assign(full.indices.begin(), full.indices.end());  // below 65,535: fits 16 bits
    // `soup` is the same mesh without indices, three whole vertices per triangle. It must be
    // rebuilt whenever `indices` changes, and before the vertices are moved out below.
    kit.soup.clear();
    kit.soup.reserve(full.indices.size());
    for (uint32_t i : full.indices) kit.soup.push_back(full.verts[i]);
    // The box starts inside out so that the first vertex sets both ends. It covers all vertices,
    // also those whose triangles were dropped.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const WorldKitVert& v : full.verts) lo = vmin(lo, vpos(v)), hi = vmax(hi, vpos(v));
    kit.bounds_min = lo;
    kit.bounds_max = hi;
    kit.verts = std::move(full.verts);
    // Reduced levels reuse the fit of level 0 rather than their own bounds, so the tree keeps its
    // place and scale when the level changes. `levels` must hold one more entry than `kit.lods`.
    for (size_t l = 0; l < kit.lods.size(); ++l) kit.lods[l] = convert_tree_level(levels[l + 1], s, o, spec, row.bark_code);
    // Both reduced levels must have triangles before the flag is set; if either is empty, the kit
    // counts as having none.
    kit.has_lods = !kit.lods[0].indices.empty() && !kit.lods[1].indices.empty();
    return true;
}

bool apply_rock_kit(WorldKitMeshTemplate& kit, const ProcRockMesh& rock, const RockKitRow& row, float shading,
                    float species_constant, const Vec3& ref_min, const Vec3& ref_max) {
    if (rock.vertices.empty() || rock.indices.empty() || rock.vertices.size() > kMaxKitVertices) return false;
    // Fit into the reference box, per axis.
    const Vec3 ext = rock.bounds_max - rock.bounds_min;
    // Each axis gets its own factor. The monolith's box is 3.41 high, so a generated rock 2.0 high
    // gets k.y = 1.705 and its lowest point lands on -0.16. The floor of 0.0001 keeps a flat rock
    // from dividing by zero.
    const Vec3 k{(ref_max.x - ref_min.x) / std::max(ext.x, 0.0001f), (ref_max.y - ref_min.y) / std::max(ext.y, 0.0001f),
                 (ref_max.z - ref_min.z) / std::max(ext.z, 0.0001f)};
    const Vec3 c{row.colour[0], row.colour[1], row.colour[2]};
    // The wear colour follows the stone: for the boulder's red of 0.50 it is 0.50 * 0.16 + 0.05 =
    // 0.13.
    const Vec3 wear_tint = c * 0.16f + Vec3{0.05f, 0.05f, 0.04f};
    std::vector<WorldKitVert> verts;
    verts.reserve(rock.vertices.size());
    for (const procgen::ProcRockVertex& g : rock.vertices) {
        WorldKitVert v;
        const Vec3 d = g.position - rock.bounds_min;
        const Vec3 p{ref_min.x + d.x * k.x, ref_min.y + d.y * k.y, ref_min.z + d.z * k.z};
        v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
        // Uneven scaling tilts surfaces, so normals are divided by the factors where positions are
        // multiplied. Multiplying here would leave them no longer at right angles to the stretched
        // rock.
        Vec3 n{g.normal.x / std::max(k.x, 0.0001f), g.normal.y / std::max(k.y, 0.0001f), g.normal.z / std::max(k.z, 0.0001f)};
        const float len = length(n);
        if (len > 1e-6f) n = n / len;
        // After the step above, a usable normal has a squared length of about 1. Only one that was
        // too short to normalise falls below 0.5, and it is pointed up.
        if (dot(n, n) < 0.5f) n = {0.0f, 1.0f, 0.0f};
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        const float w = g.edge;  // the weathering value
        // Wear brightens the stone in proportion: at w = 1 the boulder's red goes from 0.50 to
        // 0.50 + 0.65 * 0.13 = 0.5845, and at w = 0 it keeps the kit's colour.
        const Vec3 col = c + wear_tint * (0.65f * w);
        v.rgba[0] = col.x, v.rgba[1] = col.y, v.rgba[2] = col.z;
        v.rgba[3] = std::clamp(g.ao, 0.12f, 1.0f);  // the roughness value
        v.mat_kind = row.stone_code;
        v.mat_aux = 0;
        // Three shading inputs for the renderer rather than a position.
        v.local_pos[0] = w, v.local_pos[1] = shading, v.local_pos[2] = species_constant;
        v.has_local_pos = 1;
        verts.push_back(v);
    }
    std::vector<uint32_t> kept;
    kept.reserve(rock.indices.size());
    append_kept_triangles(verts, rock.indices, 0, kept);
    // Counted after the degenerate triangles are gone, so a rock that collapses to fewer than 40
    // usable triangles is turned down. `kit` has not been written to yet.
    if (kept.size() < kMinRockIndices) return false;
    kit.indices.assign(kept.begin(), kept.end());
    kit.soup.clear();
    kit.soup.reserve(kept.size());
    // The copies must be taken while `verts` is still filled; the next line moves it into the kit.
    for (uint32_t i : kept) kit.soup.push_back(verts[i]);
    kit.verts = std::move(verts);
    // Rocks get no reduced levels. Whatever `kit.lods` held stays there, so readers have to go by
    // this flag.
    kit.has_lods = false;
    // The bounds are the reference box itself, not measured from the vertices as for trees,
    // because the fit stretches the rock to that box.
    kit.bounds_min = ref_min;
    kit.bounds_max = ref_max;
    return true;
}

void rank_flora_kit(WorldKitMeshTemplate& kit) {
    // The minimum of 16 triangles also protects the loops below: `keep` is never less than 6, so a
    // smaller kit could ask for more triangles than it has.
    if (kit.indices.size() < kMinRankedIndices || kit.verts.empty()) return;
    const size_t n = kit.indices.size() / 3;
    // Every index is checked before any vertex is read or any level written. Indices left over
    // after the last whole triangle are ignored.
    for (size_t i = 0; i < 3 * n; ++i)
        if (kit.indices[i] >= kit.verts.size()) return;  // a broken kit is left as it is
    struct TriRank {
        float area;       // twice the triangle's area
        uint64_t index;   // the triangle's number
    };
    std::vector<TriRank> ranks(n);
    for (size_t t = 0; t < n; ++t)
        ranks[t] = {cross_length(kit.verts[kit.indices[3 * t]], kit.verts[kit.indices[3 * t + 1]],
                                 kit.verts[kit.indices[3 * t + 2]]),
                    t};
    // A stable sort keeps triangles of equal area in mesh order, so the same kit always yields the
    // same levels.
    std::stable_sort(ranks.begin(), ranks.end(), [](const TriRank& a, const TriRank& b) { return a.area > b.area; });
    // Multiplying before dividing matters, as 14 / 25 alone is 0 in whole numbers. 100 triangles
    // keep 56 and 28; 16 keep 8 and, since 112 / 25 = 4, the minimum of 6.
    const size_t keep[2] = {std::max<size_t>(14 * n / 25, kMinRankedTriangles),
                            std::max<size_t>(7 * n / 25, kMinRankedTriangles)};
    // `keep` has two entries, so `kit.lods` may not grow without a share for the new level.
    for (size_t l = 0; l < kit.lods.size(); ++l) {
        WorldKitLodSubMesh& lod = kit.lods[l];
        // The whole vertex list is copied so that the kit's indices stay valid without
        // renumbering, at the cost of vertices that no kept triangle uses.
        lod.verts = kit.verts;
        lod.indices.clear();
        lod.indices.reserve(3 * keep[l]);
        // Triangles are written largest first, but each keeps its three corners in their original
        // order, so the side it faces doesn't change.
        for (size_t r = 0; r < keep[l]; ++r)
            for (size_t c = 0; c < 3; ++c) lod.indices.push_back(kit.indices[3 * ranks[r].index + c]);
    }
    kit.has_lods = !kit.lods[0].indices.empty() && !kit.lods[1].indices.empty();
}

void retag_masonry_kit(WorldKitMeshTemplate& kit) {
    // `soup` holds its own copies of the vertices, so changing `verts` alone would leave the two
    // forms of the mesh with different stone. Running this again changes nothing, as no code 0 is
    // left.
    for (std::vector<WorldKitVert>* list : {&kit.verts, &kit.soup})
        for (WorldKitVert& v : *list)
            if (v.mat_kind == kMasonryPlainMatKind) v.mat_kind = kMasonryStoneMatKind;
}

}  // namespace nature_kits

// Steps 2 and 3 replace whole meshes, while steps 4 and 5 work on what the kits already hold, so
// the library must be loaded first; an empty kit passes through those two unchanged.
void WorldKitAssetLibrary::rebuild_procedural_nature_kits(const StudioNatureTuning& tuning) {
    using namespace nature_kits;
    // 1. The tuning, clamped.
    const StudioNatureTuning t = clamp_tuning(tuning);
    // 2. The tree kits.
    for (const TreeKitRow& row : kTreeKits) {
        const procgen::ProcTreeSpec spec = tree_spec_for(row, t);
        // The result is ignored on purpose of the fallback: false means that this kit keeps its
        // present mesh, and the others still get their turn. `spec` goes to both calls because the
        // tints are applied during conversion, not by the generator.
        apply_tree_kit(kits[static_cast<size_t>(row.kit)], procgen::generate_proc_tree_lods(spec), spec, row);
    }
    // 3. The rock kits.
    for (const RockKitRow& row : kRockKits) {
        const procgen::ProcRockSpec spec = rock_spec_for(row, t);
        // One index serves both the kit list and the bounds table, so each rock is fitted to the
        // box of its own id.
        const size_t i = static_cast<size_t>(row.kit);
        const KitReferenceBounds& b = kKitReferenceBounds;
        // The shading amount is the row's value times the tuning: with the default 0.58, the
        // monolith's 0.65 becomes 0.377. It reaches the vertices unchanged, next to the species
        // constant.
        apply_rock_kit(kits[i], procgen::generate_proc_rock(spec, row.seed), row,
                       std::clamp(row.shading * t.rock_shading_scale, 0.0f, 1.0f), rock_species_constant(spec),
                       Vec3{b.min_x[i], b.min_y[i], b.min_z[i]}, Vec3{b.max_x[i], b.max_y[i], b.max_z[i]});
    }
    // 4. The flora kits' reduced levels.
    for (WorldKitId id : kRankedFloraKits) rank_flora_kit(kits[static_cast<size_t>(id)]);
    // 5. The masonry's stone.
    for (WorldKitId id : kMasonryKits) retag_masonry_kit(kits[static_cast<size_t>(id)]);
}

}  // namespace tw
