// The things on an island that players change: the scattered trees (felled
// and regrowing), boulders and props, and the harvestable resource nodes.
// What can change is drawn inside dynamic scopes, so the static world mesh
// holds only the permanent props and the per-frame pass redraws the rest.
#include "client/mesh/land/island_scatter_nodes.h"

#include "client/mesh/batch/mesh_pieces.h"
#include "shared/base/float_math.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/ecology/living_flora.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/world/island_content.h"

#include <algorithm>

namespace tw {
namespace island_scatter_detail {
// Goes up once per rebuild in cached_scatter, so an unchanged count between two calls means the
// cache was hit.
int g_scatter_builds = 0;
}  // namespace island_scatter_detail

namespace {

constexpr Vec3 kIslandUp{0.0f, 1.0f, 0.0f};

// One island's obstacles and props for one detail level.
struct IslandScatterCache {
    // Needed because zeros are possible keys: without it, a request for seed 0, biome 0 and detail
    // 0 would match an entry never built.
    bool valid = false;
    uint64_t seed = 0;
    uint8_t biome = 0;
    int32_t detail = 0;
    // The two lists run in parallel at the front: props[i] is the look of obstacles[i], and props
    // past the last obstacle are plain decoration. Reordering either one breaks the pairing that
    // scatter_island_instances relies on.
    std::vector<IslandObstacle> obstacles;
    std::vector<PlacedWorldProp> props;
};

// A single entry for the whole process. Alternating between two islands or two detail levels
// rebuilds it on each change.
IslandScatterCache& scatter_cache() {
    static IslandScatterCache s_scatter_cache;
    return s_scatter_cache;
}

// The reference points into the shared entry, so its contents hold only until a call with another
// seed, biome or detail refills it.
const IslandScatterCache& cached_scatter(uint64_t seed, IslandBiome biome, int32_t detail) {
    IslandScatterCache& c = scatter_cache();
    const uint8_t b = static_cast<uint8_t>(biome);
    if (c.valid && c.seed == seed && c.biome == b && c.detail == detail) return c;
    c.valid = false;  // a failed build leaves no half-filled entry behind
    c.obstacles = generate_island_obstacles(seed, biome);
    // Clearing keeps the list's storage, so a rebuild of similar size need not allocate again.
    c.props.clear();
    c.props.reserve(detail < 2 ? kScatterPropsReserveLow : kScatterPropsReserveHigh);
    scatter_island_props(seed, biome, detail, c.props);
    c.seed = seed, c.biome = b, c.detail = detail;
    c.valid = true;
    ++island_scatter_detail::g_scatter_builds;
    return c;
}

// A felled tree's stump: a short dark drum under a fifth of its reach.
void add_stump(MeshBatch& b, const IslandObstacle& o, const PlacedWorldProp& prop) {
    // The obstacle gives place and radius, the prop only the rotation. Upright, the drum runs from
    // 0.04 below the obstacle's position to 0.40 above it, which sinks its lower rim a little.
    const float r = 0.58f * o.radius;
    b.add_local_tube(Transform{o.pos + Vec3{0.0f, 0.18f, 0.0f}, prop.rot}, {0.0f, -0.22f, 0.0f}, {0.0f, 0.22f, 0.0f}, r,
                     r, {0.10f, 0.09f, 0.08f}, 7, 4.85f, 0.0f, true);
}

// A tree that can be felled, at the share of its regrowth.
void add_regrowing_tree(MeshBatch& b, const IslandObstacle& o, PlacedWorldProp prop, float growth) {
    // Opened before the branch so that stump and tree both count as dynamic; the scope ends with
    // the function on either path.
    const ScopedDynamicScope dynamic(b);
    const RegrowthVisual v = evaluate_regrowth_visuals(growth);
    if (v.stage == 0) {
        add_stump(b, o, prop);
        return;
    }
    // The prop was passed by value, so this scales a copy. Scaling the cached prop would compound
    // the shrinking from call to call.
    prop.scale = prop.scale * v.scale;
    b.emit_placed_world_prop(prop);
}

// Step 8: the living flora's plants, in a dynamic scope.
void add_living_flora(MeshBatch& b, int32_t detail) {
    // In these two passes the plants are left out, unless the caller already stands inside a
    // dynamic scope.
    const MeshFilterMode mode = static_cast<MeshFilterMode>(b.filter_mode);
    if ((mode == MeshFilterMode::StaticOnly || mode == MeshFilterMode::DestructibleOnly) && b.dynamic_scope_depth < 1)
        return;
    const ScopedDynamicScope dynamic(b);
    // Kept between calls only for its storage; the contents are rebuilt each time because the
    // plants depend on the flora clock.
    static std::vector<PlacedWorldProp> s_plants;
    s_plants.clear();
    s_plants.reserve(kLivingFloraReserve);
    // The pointer is not tested here: scatter_island_instances calls this only after finding it
    // non-null.
    scatter_living_flora_props(*b.living_flora, b.flora_clock, detail, s_plants);
    for (const PlacedWorldProp& p : s_plants) b.emit_placed_world_prop(p);
}

// The node frame's pieces by kind (step 5), all placed in `f`.
void add_flat_rock_stems(MeshBatch& b, const Transform& f, uint32_t base, float id, float h, float time) {
    b.add_masonry_stone(procgen::MasonryStoneKind::Cobble, f * Transform{{0.0f, 0.06f, 0.0f}, {}}, {0.38f, 0.08f, 0.36f},
                        {0.20f, 0.21f, 0.18f}, base + 1021, 0.62f, 0.0f);
    for (int k = 0; k < 5; ++k) {
        // Steps of 1.25 radians put the five stems almost evenly around the circle: the last
        // stands at 5.0, leaving a gap of about 1.28 back to the first.
        const float a = 1.25f * static_cast<float>(k);
        const Vec3 root{0.096f * cos_f(a), 0.04f, 0.096f * sin_f(a)};
        // The sway moves the tip along the frame's x axis only, by at most 0.05. The stem's angle
        // and the node's id shift the phase, so stems do not swing in step.
        const Vec3 tip{0.24f * cos_f(a) + 0.05f * sin_f(2.2f * time + a + id), 0.88f, 0.24f * sin_f(a)};
        b.add_local_tube(f, root, tip, 0.032f, 0.016f, {0.24f, 0.34f, 0.28f}, 5, 212.9f, 0.0f, true);
        // Follows the swaying tip's x and z so the glowing cap stays on its stem, and h pulses its
        // brightness.
        b.add_box(f * Transform{{tip.x, 0.92f, tip.z}, {}}, {0.085f, 0.085f, 0.085f}, Vec3{0.58f, 0.78f, 0.86f} * h, true,
                  kGlowMaterial);
    }
}

void add_node_stone(MeshBatch& b, const Transform& f, procgen::MasonryStoneKind kind, const Vec3& at, const Quat& rot,
                    const Vec3& half, const Vec3& tint, uint32_t variant, float moss, float band) {
    b.add_masonry_stone(kind, f * Transform{at, rot}, half, tint, variant, moss, band);
}

// Takes no h, so this kind does not pulse. The literal rotations have unit length, and a changed
// one must keep that. Each stone adds its own offset to the base for its variant.
void add_ore_boulder(MeshBatch& b, const Transform& f, uint32_t base) {
    using K = procgen::MasonryStoneKind;
    add_node_stone(b, f, K::Crag, {0.0f, 0.34f, 0.0f}, {}, {0.72f, 0.44f, 0.62f}, {0.26f, 0.25f, 0.27f}, base + 1022,
                   0.42f, 26.0f);
    add_node_stone(b, f, K::DressedBlock, {0.26f, 0.56f, 0.18f}, {0.1654f, 0.1810f, 0.0672f, 0.9672f},
                   {0.18f, 0.2f, 0.16f}, {0.48f, 0.32f, 0.23f}, base + 1023, 0.0f, 2.0f);
    // The tint is the previous block's times 1.1, so the two read as the same ore in slightly
    // different light.
    add_node_stone(b, f, K::DressedBlock, {-0.28f, 0.46f, -0.16f}, {0.1324f, -0.2290f, -0.1197f, 0.9569f},
                   {0.16f, 0.17f, 0.15f}, {0.528f, 0.352f, 0.253f}, base + 1024, 0.0f, 2.0f);
}

void add_sapling_grove(MeshBatch& b, const Transform& f, uint32_t base, float h) {
    using K = procgen::MasonryStoneKind;
    add_node_stone(b, f, K::Cobble, {0.0f, 0.06f, 0.0f}, {}, {0.68f, 0.08f, 0.64f}, {0.22f, 0.24f, 0.18f}, base + 1041,
                   0.55f, 0.0f);
    const Vec3 bark{0.32f, 0.22f, 0.13f}, crown = Vec3{0.18f, 0.36f, 0.19f} * h;
    b.add_local_tube(f, {-0.22f, 0.05f, -0.12f}, {-0.253f, 2.45f, -0.132f}, 0.16f, 0.1f, bark, 7, 4.0f, 0.0f, true);
    // The crown's centre sits 0.28 above the trunk's top and its half height is 0.468, so it
    // reaches below the top and hides the trunk's open-looking end. The smaller tree overlaps the
    // same way.
    add_node_stone(b, f, K::Crag, {-0.253f, 2.73f, -0.132f}, {}, {0.72f, 0.468f, 0.72f}, crown, base + 1045, 0.3f, 12.0f);
    b.add_local_tube(f, {0.24f, 0.05f, 0.16f}, {0.276f, 1.95f, 0.176f}, 0.16f, 0.1f, bark, 7, 4.0f, 0.0f, true);
    add_node_stone(b, f, K::Crag, {0.276f, 2.23f, 0.176f}, {}, {0.58f, 0.377f, 0.58f}, crown, base + 1046, 0.3f, 12.0f);
    // A log lying level across the slab: its underside at about 0.05 is below the slab's top at
    // 0.14, so it does not float.
    b.add_local_tube(f, {-0.38f, 0.16f, 0.34f}, {0.36f, 0.16f, 0.28f}, 0.11f, 0.1f, {0.66f, 0.52f, 0.32f}, 6, 4.0f, 0.0f,
                     true);
}

// Only the larger block pulses with h. The smaller one has the same base tint times 0.94, held
// constant.
void add_pale_boulder(MeshBatch& b, const Transform& f, uint32_t base, float h) {
    using K = procgen::MasonryStoneKind;
    add_node_stone(b, f, K::Crag, {0.0f, 0.26f, 0.0f}, {}, {0.82f, 0.32f, 0.72f}, {0.46f, 0.47f, 0.50f}, base + 1031,
                   0.4f, 28.0f);
    add_node_stone(b, f, K::DressedBlock, {-0.18f, 0.56f, 0.1f}, {0.0f, 0.0899f, 0.0f, 0.9960f}, {0.42f, 0.22f, 0.36f},
                   Vec3{0.62f, 0.63f, 0.66f} * h, base + 1032, 0.18f, 0.0f);
    add_node_stone(b, f, K::DressedBlock, {0.28f, 0.44f, -0.16f}, {0.0247f, -0.1593f, 0.0040f, 0.9869f},
                   {0.32f, 0.18f, 0.28f}, {0.5828f, 0.5922f, 0.6204f}, base + 1033, 0.2f, 0.0f);
}

}  // namespace

// add_resource_node asks for a colour only when a kind has no shape of its own there. Unlisted
// kinds get the default violet.
Vec3 geode_node_colour(uint8_t kind) {
    switch (kind) {
        case 3: return {0.92f, 0.62f, 0.22f};
        case 4: return {0.28f, 0.92f, 0.88f};
        case 5: return {1.0f, 0.36f, 0.12f};
        case 6: return {0.78f, 0.34f, 1.0f};
        default: return {0.78f, 0.42f, 0.96f};
    }
}

float island_tree_regrowth(const MeshBatch& b, size_t obstacle_index) {
    // A negative override means none is set. Any other value wins over the felled list and applies
    // to every tree alike.
    if (b.regrowth_override >= 0.0f) return std::min(b.regrowth_override, 1.0f);
    if (b.felled_groves == nullptr) return 1.0f;
    for (const FelledGroveNet& g : *b.felled_groves) {
        if (g.cell != obstacle_index) continue;
        // The state doubles as the tick of felling, with 0 standing for a tree that is not felled.
        // The first entry for the cell decides.
        const uint32_t t = g.cell_state;
        if (t == 0) return 1.0f;
        // Must come before the subtraction: a felling tick ahead of the snapshot would wrap in
        // unsigned arithmetic to a huge age and show the tree fully grown.
        if (!(b.snapshot_tick > t)) return 0.0f;
        return std::min(static_cast<float>(b.snapshot_tick - t) / kTreeRegrowthTicks, 1.0f);
    }
    return 1.0f;
}

void MeshBatch::scatter_island_instances(IslandBiome biome, uint64_t seed) {
    const MeshFilterMode mode = static_cast<MeshFilterMode>(filter_mode);
    if (mode == MeshFilterMode::DestructibleOnly && destructible_scope_depth < 1) return;
    // Without an instance batch or loaded kits the detail is -1 whatever the tier. It is part of
    // the cache key, so the scatter is rebuilt once the kits arrive.
    const int32_t detail = instance_batch != nullptr && kits().loaded ? detail_tier : -1;
    const uint64_t s = seed != 0 ? seed : flora_effective_seed(0, static_cast<uint8_t>(biome));
    // The living flora replaces the obstacle trees only when it has plants and belongs to this
    // biome. A regrowth override turns it off, so that the override has trees to act on.
    const bool flora = regrowth_override < 0.0f && living_flora != nullptr && !living_flora->plants.empty() &&
                       living_flora->biome == biome;
    const IslandScatterCache& c = cached_scatter(s, biome, detail);
    const bool dynamic_only = mode == MeshFilterMode::DynamicOnly && dynamic_scope_depth < 1;
    const size_t obstacles = c.obstacles.size();
    // In a dynamic pass only trees matter, and they sit among the obstacles, so the loop can stop
    // there. The minimum guards the props index should there be fewer props than obstacles.
    const size_t n = dynamic_only ? std::min(obstacles, c.props.size()) : c.props.size();
    for (size_t i = 0; i < n; ++i) {
        const bool tree = i < obstacles && c.obstacles[i].is_rock == 0;
        if (tree && !flora) {
            // The loop index is also the cell number looked up in the felled list, so a change in
            // obstacle order would fell the wrong trees.
            add_regrowing_tree(*this, c.obstacles[i], c.props[i], island_tree_regrowth(*this, i));
            continue;
        }
        if (tree || dynamic_only) continue;  // the flora draws the trees
        emit_placed_world_prop(c.props[i]);
    }
    if (flora) add_living_flora(*this, detail);
}

void MeshBatch::add_resource_node(const ResourceNodeNet& node, float time) {
    const MeshFilterMode mode = static_cast<MeshFilterMode>(filter_mode);
    if ((mode == MeshFilterMode::StaticOnly || mode == MeshFilterMode::DestructibleOnly) && dynamic_scope_depth < 1)
        return;
    const ScopedDynamicScope dynamic(*this);
    const float id = static_cast<float>(node.id);
    // The turn comes from the id alone, so neighbouring nodes look different while each one keeps
    // its heading from frame to frame.
    const Transform f{node.pos, Quat::from_axis_angle(kIslandUp, 1.37f * id)};
    // Swings between 0.56 and 1.00, so as a colour factor it dims a tint but never brightens it
    // past its base.
    const float h = 0.78f + 0.22f * sin_f(3.1f * time + id);
    const uint32_t base = 17u * node.id;
    if (resource_node_spent(node)) {
        // Three stones 0.2 from the centre, 120 degrees apart. Spent nodes leave before the
        // switch, so every kind ends as the same rubble.
        const Vec3 rubble[3] = {{0.2f, 0.07f, 0.0f}, {-0.1f, 0.07f, 0.1732f}, {-0.1f, 0.07f, -0.1732f}};
        for (uint32_t i = 0; i < 3; ++i)
            add_node_stone(*this, f, procgen::MasonryStoneKind::Crag, rubble[i], {}, {0.24f, 0.09f, 0.2f},
                           {0.20f, 0.19f, 0.18f}, base + 1020 + i, 0.42f, 28.0f);
        return;
    }
    switch (node.kind) {
        case kNodeFlatRock: add_flat_rock_stems(*this, f, base, id, h, time); break;
        case kNodeOreBoulder: add_ore_boulder(*this, f, base); break;
        // Placed by the node's position rather than the turned frame, so the yaw above does not
        // reach it.
        case kNodeBonePile: add_bone_pile(node.pos, node.id + 3); break;
        case kNodeSaplingGrove: add_sapling_grove(*this, f, base, h); break;
        case kNodePaleBoulder: add_pale_boulder(*this, f, base, h); break;
        default: add_ossuary_geode_node(f, geode_node_colour(node.kind), h, base + 1025); break;
    }
}

}  // namespace tw
