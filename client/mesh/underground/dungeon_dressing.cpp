// The high-detail dressing of a generated level: arches over doorways,
// chains, stalactites, hanging roots, water strips and scattered props in
// the chambers, the cave throat, and the karst cavern's crystal beams and river or lava
// ribbon. Only on the two highest presets; a pure function of the layout,
// the karst metadata and the time.
#include "client/mesh/underground/procgen_dungeon_mesh.h"

#include "shared/base/float_math.h"
#include "shared/collision/procgen_layout.h"
#include "shared/scene/karst_metadata_cache.h"
#include "shared/world/arena_props.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kDown{0.0f, -1.0f, 0.0f};
constexpr float kSwayingMaterial = 312.9f;  // cloth flutter over band 12, occlusion 0.9

bool is_cave_layout(uint8_t kind) { return kind == kDungeonLayoutCrypt || kind == kDungeonLayoutKarst; }

// Closes what is open and opens a range with these flags; gives back the
// flags that were open, for restore_range.
struct RangeFlags {
    bool late_surface, sun_shadow_only;
};
RangeFlags open_own_range(MeshBatch& b, bool late_surface) {
    const RangeFlags saved{b.open_late_surface != 0, b.open_sun_shadow_only != 0};
    b.flush_shadow_range(late_surface, false);
    return saved;
}
void restore_range(MeshBatch& b, const RangeFlags& saved) { b.flush_shadow_range(saved.late_surface, saved.sun_shadow_only); }

// Step 1: a pointed arch over every narrow door and gate passage.
void add_doorway_arches(MeshBatch& b, const ProcgenLayout& layout) {
    for (const GraphEdge& e : layout.edges) {
        if (e.kind != kDoorwayNarrow && e.kind != kDoorwayGate) continue;
        const Vec3 m = (e.port_a + e.port_b) * 0.5f;
        const float yaw = atan2_f(e.port_b.x - e.port_a.x, e.port_b.z - e.port_a.z);
        b.add_gothic_arch(m, yaw, std::max(0.5f * e.width, kArchMinHalfSpan_m), 2.35f, 0.9f, 0.24f, 0.44f,
                          kDungeonStone * 1.04f, 4, 0.32f);
    }
}

// Step 2.2: four stone fingers from the ceiling, alternately short and long.
void add_stalactites(MeshBatch& b, const ChamberNode& c) {
    const float c_k[4] = {0.0f, 1.57f, 3.14f, 4.71f};
    for (int k = 0; k < 4; ++k) {
        const float a = 0.85f * static_cast<float>(c.id) + c_k[k];
        const Vec3 root{c.center.x + cos_f(a) * std::min(0.62f * c.half_extents.x, 2.8f),
                        c.center.y + c.ceiling_y - 0.15f - c.floor_y,
                        c.center.z + sin_f(a) * std::min(0.62f * c.half_extents.z, 2.8f)};
        const float length = k % 2 == 0 ? 0.85f : 1.4f;
        b.add_local_tube(upright_at(root), {}, kDown * length, 0.22f, 0.03f, {0.2288f, 0.22f, 0.2464f}, 6, 28.88f,
                         0.0f, true);
    }
}

// Step 2.3: a strip of still water down the chamber's middle, its own range.
void add_water_strip(MeshBatch& b, const ChamberNode& c) {
    const RangeFlags saved = open_own_range(b, true);
    const float x0 = c.center.x - 1.15f, x1 = c.center.x + 1.15f;
    const float z0 = c.center.z - 0.92f * c.half_extents.z, z1 = c.center.z + 0.92f * c.half_extents.z;
    const float y = c.floor_y + 0.02f;
    const Vec3 up{0.0f, 1.0f, 0.0f}, colour{0.06f, 0.16f, 0.22f};
    const float depth = 1.25f, bed = y - depth;
    const Vec3 p00{x0, y, z0}, p01{x0, y, z1}, p11{x1, y, z1}, p10{x1, y, z0};
    b.push_ocean_tri(p00, up, colour, depth, bed, depth, p01, up, colour, depth, bed, depth, p11, up, colour, depth, bed,
                     depth);
    b.push_ocean_tri(p00, up, colour, depth, bed, depth, p11, up, colour, depth, bed, depth, p10, up, colour, depth, bed,
                     depth);
    restore_range(b, saved);
}

// Step 2.4: six swaying roots from the ceiling of an overgrown chamber.
void add_hanging_roots(MeshBatch& b, const ChamberNode& c) {
    for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * (kPi / 3.0f);
        const Vec3 root{c.center.x + 0.6f * c.half_extents.x * cos_f(a), c.ceiling_y,
                        c.center.z + 0.6f * c.half_extents.z * sin_f(a)};
        b.add_local_tube(upright_at(root), {}, kDown * 2.1f, 0.06f, 0.02f, {0.16f, 0.28f, 0.14f}, 5, kSwayingMaterial,
                         0.0f, true);
    }
}

// Step 2: the chambers in list order.
void add_chamber_dressing(MeshBatch& b, const ProcgenLayout& layout, std::vector<PlacedWorldProp>& props) {
    const uint8_t kind = layout.desc.kind;
    for (const ChamberNode& c : layout.chambers) {
        const float x = c.center.x, z = c.center.z;
        if (c.kind == kChamberBossSanctum)
            for (const float s : {-1.0f, 1.0f})
                b.add_hanging_chain({x + 2.6f * s, c.floor_y + 4.4f, z - 2.0f}, {x + 2.6f * s, c.floor_y + 2.9f, z - 2.0f},
                                    6, kDungeonIron);
        // A cave chamber open to the sky is the overgrown one: the collision
        // world scatters its props with the skylight ring from the same byte.
        // Stalactites need the byte clear, roots need it at exactly 1.
        if (kind == kDungeonLayoutKarst && c.has_skylight == 0) add_stalactites(b, c);
        if (c.kind == kChamberChasm || c.kind == kChamberOssuary) add_water_strip(b, c);
        if (c.has_skylight == kChamberOpenToSky && is_cave_layout(kind)) add_hanging_roots(b, c);
        if (is_cave_layout(kind) &&
            (c.kind == kChamberCatacomb || c.kind == kChamberOssuary || c.kind == kChamberBossSanctum)) {
            props.clear();
            scatter_procgen_cave_chamber_props(layout.desc.seed, layout.desc.palette, kind == kDungeonLayoutKarst, c.id,
                                               c.center, c.half_extents, c.has_skylight != 0,
                                               c.kind == kChamberBossSanctum, props);
            for (const PlacedWorldProp& p : props) b.emit_placed_world_prop(p);
        }
    }
}

}  // namespace

void add_karst_river_ribbon(MeshBatch& b, const std::vector<Vec3>& points, uint8_t palette) {
    if (points.size() < 2) return;
    const bool lava = palette == kKarstLavaPalette;
    const RangeFlags saved = open_own_range(b, !lava);
    const Vec3 up{0.0f, 1.0f, 0.0f}, raise{0.0f, 0.18f, 0.0f};
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec3& p = points[i];
        const Vec3& q = points[i + 1];
        const float dx = q.x - p.x, dz = q.z - p.z;
        const float len = hypot_f(dx, dz);
        if (!(len >= kRiverMinStep_m)) continue;
        const Vec3 s{kRiverHalfWidth_m * -dz / len, 0.0f, kRiverHalfWidth_m * dx / len};
        const Vec3 pm = p - s + raise, pp = p + s + raise, qm = q - s + raise, qp = q + s + raise;
        if (lava) {
            const Vec3 colour{1.15f, 0.32f, 0.06f};
            b.push_tri(pm, qm, qp, {}, colour, kGlowMaterial);
            b.push_tri(pm, qp, pp, {}, colour, kGlowMaterial);
            continue;
        }
        const Vec3 colour{0.06f, 0.22f, 0.28f};
        const auto tri = [&](const Vec3& a, const Vec3& c, const Vec3& d) {
            b.push_ocean_tri(a, up, colour, 1.4f, a.y - 1.4f, 0.35f, c, up, colour, 1.4f, c.y - 1.4f, 0.35f, d, up,
                             colour, 1.4f, d.y - 1.4f, 0.35f);
        };
        tri(pm, qm, qp);
        tri(pm, qp, pp);
    }
    restore_range(b, saved);
}

namespace {

Quat yaw_tilt(float yaw, float about_x, float about_z) {
    return Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw) * Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, about_x) *
           Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, about_z);
}

}  // namespace

void add_karst_pool_ring(MeshBatch& b, const procgen::DolineSkylightDef& pool) {
    const Vec3& c = pool.center;
    for (int i = 0; i < kPoolFerns; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kPoolFerns) + 0.2f;
        const float d = 2.6f + 1.65f * static_cast<float>(i % 4);
        PlacedWorldProp fern;
        fern.kind = WorldKitId::FernShrubClump;
        fern.non_solid = 1;
        fern.pos = {c.x + d * cos_f(a), pool.floor_y - 0.02f, c.z + d * sin_f(a)};
        fern.rot = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, 1.7f * a);
        const float k = 0.92f + 0.24f * static_cast<float>(i % 3);
        fern.scale = {k, k, k};
        fern.tint = {0.82f, 1.12f, 0.78f};
        fern.variation = static_cast<float>(i);
        b.emit_placed_world_prop(fern);
    }
    for (int j = 0; j < kPoolStrands; ++j) {
        const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(kPoolStrands) + 0.35f;
        const Vec3 root{c.x + 0.88f * pool.radius * cos_f(a), pool.ceiling_y - 1.0f,
                        c.z + 0.88f * pool.radius * sin_f(a)};
        const float length = 6.5f + 3.2f * static_cast<float>(j % 3);
        b.add_local_tube(upright_at(root), {}, kDown * length, 0.14f, 0.035f, {0.22f, 0.26f, 0.16f}, 6,
                         kSwayingMaterial, 0.0f, true);
    }
}

void add_karst_geode_cluster(MeshBatch& b, const Vec3& g, int index) {
    const float fi = static_cast<float>(index);
    b.add_masonry_stone(procgen::MasonryStoneKind::Crag, Transform{g, yaw_tilt(0.7f * fi, 0.12f, -0.08f)},
                        {0.95f, 0.65f, 0.85f}, {0.26f, 0.25f, 0.28f}, kGeodeFirstId + static_cast<uint32_t>(index),
                        0.36f, 28.0f);
    for (int j = 0; j < 3; ++j) {
        const float phi = 0.5f * fi + 2.09f * static_cast<float>(j);
        const Transform f{g + Vec3{0.22f * cos_f(phi), 0.36f, 0.22f * sin_f(phi)}, yaw_tilt(phi, 0.28f, 0.18f)};
        b.add_local_tube(f, {}, {0.0f, 0.52f, 0.0f}, 0.14f, 0.11f, {0.68f, 0.86f, 0.98f}, 6, kGeodeCrystalMaterial, 0.0f,
                         true);
        b.add_local_tube(f, {0.0f, 0.52f, 0.0f}, {0.0f, 0.72f, 0.0f}, 0.11f, 0.005f, {0.82f, 0.94f, 1.00f}, 6,
                         kGeodeCrystalMaterial, 0.0f, true);
    }
    b.add_box(Transform{g + Vec3{0.0f, 0.5f, 0.0f}, yaw_tilt(0.4f * fi, 0.3f, 0.2f)}, {0.14f, 0.26f, 0.14f},
              {0.72f, 0.88f, 0.98f}, true, kGlowMaterial);
}

namespace {

// What the pass reads of a karst cavern's metadata. The cache may replace
// the entry on a later call, so it is copied out first.
struct KarstDressing {
    std::vector<Vec3> river;
    std::vector<procgen::GiantCrystalBeam> beams;
    std::vector<procgen::DolineSkylightDef> pools;  // the sunlit pools under the skylights
    std::vector<Vec3> geodes;                       // the feet of the geode clusters
    uint8_t palette = 0;
};
const KarstDressing& karst_dressing(const ProcgenLayout& layout) {
    static procgen::KarstMetadataCache s_karst_cache;
    static KarstDressing s_copy;  // reused: no allocation once warm
    const procgen::KarstCavernMetadata& meta = procgen::cached_karst_cavern_metadata(s_karst_cache, layout.desc);
    s_copy.river.assign(meta.river_path.begin(), meta.river_path.end());
    s_copy.beams.assign(meta.crystal_beams.begin(), meta.crystal_beams.end());
    s_copy.pools.assign(meta.skylights.begin(), meta.skylights.end());
    s_copy.geodes.assign(meta.marker_points.begin(), meta.marker_points.end());
    s_copy.palette = meta.palette_variant;
    return s_copy;
}

void add_dressing(MeshBatch& b, const ProcgenLayout& layout, float time, bool crystals) {
    add_doorway_arches(b, layout);
    static std::vector<PlacedWorldProp> s_props;  // reused: no allocation once warm
    add_chamber_dressing(b, layout, s_props);
    const uint8_t kind = layout.desc.kind;
    if (is_cave_layout(kind) && !layout.chambers.empty())
        b.add_dogleg_cave_throat(kCaveThroatMouth, kDungeonStone * 0.92f, time, false);
    if (kind != kDungeonLayoutKarst) return;
    const KarstDressing& karst = karst_dressing(layout);
    // The crystal beams, bridges first, then the river or lava.
    if (crystals)
        for (const procgen::GiantCrystalBeam& beam : karst.beams) b.add_giant_hexagonal_crystal_beam(beam, time);
    add_karst_river_ribbon(b, karst.river, karst.palette);
    for (const procgen::DolineSkylightDef& pool : karst.pools) add_karst_pool_ring(b, pool);
    for (size_t i = 0; i < karst.geodes.size(); ++i) add_karst_geode_cluster(b, karst.geodes[i], static_cast<int>(i));
}

}  // namespace

void add_dungeon_dressing(MeshBatch& b, const ProcgenLayout& layout, float time) { add_dressing(b, layout, time, true); }

void add_dungeon_dressing_without_crystals(MeshBatch& b, const ProcgenLayout& layout, float time) {
    add_dressing(b, layout, time, false);
}

void add_karst_crystal_beams(MeshBatch& b, const ProcgenLayout& layout, float time) {
    if (layout.desc.kind != kDungeonLayoutKarst) return;
    for (const procgen::GiantCrystalBeam& beam : karst_dressing(layout).beams) b.add_giant_hexagonal_crystal_beam(beam, time);
}

}  // namespace tw
