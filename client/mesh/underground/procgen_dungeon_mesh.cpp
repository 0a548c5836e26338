// The generated interior levels: volumes, fortress water, braziers, vault
// furniture and the exit portal, then the arena's own furniture. A pure
// function of the layout, the arena, the time and two flags; the only state
// kept is the fortress water, which depends on none of them.
#include "client/mesh/underground/procgen_dungeon_mesh.h"

#include "client/mesh/land/coastal_water.h"
#include "shared/base/float_math.h"
#include "shared/collision/procgen_layout.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kDungeonUp{0.0f, 1.0f, 0.0f};

bool is_karst(const ProcgenLayout& layout) { return layout.desc.kind == kDungeonLayoutKarst; }

// One masonry stone with identity rotation.
void stone_at(MeshBatch& b, procgen::MasonryStoneKind kind, const Vec3& centre, const Vec3& half, const Vec3& tint,
              uint32_t id, float moss, float band) {
    b.add_masonry_stone(kind, upright_at(centre), half, tint, id, moss, band);
}

// Step 1.2: eleven iron bars along the grate's longer side and a crossbar.
void add_grate(MeshBatch& b, const ProcgenVolume& v) {
    const Vec3& h = v.half_extents;
    const bool along_x = h.x > h.z;
    const float g = kGrateReach * std::max(h.x, h.z);
    for (int i = 0; i < kGrateBars; ++i) {
        const float off = g * (-1.0f + 0.2f * static_cast<float>(i));
        const Vec3 c = v.center + (along_x ? Vec3{off, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, off});
        b.add_box(upright_at(c), {kGrateBarHalf_m, h.y, kGrateBarHalf_m}, kDungeonIron, false, kDungeonIronMaterial);
    }
    const Vec3 cross = along_x ? Vec3{h.x, 0.05f, 0.04f} : Vec3{0.04f, 0.05f, h.z};
    b.add_box(upright_at(v.center), cross, kDungeonIron * 1.1f, false, kDungeonIronMaterial);
}

// Step 1.5: stone treads up a ramp, turned to face along it.
void add_treads(MeshBatch& b, const ProcgenVolume& v) {
    const int n = dungeon_tread_count(v.ramp_length);
    const float h = 0.5f * v.ramp_length;
    const float dx = v.ramp_dir.x, dz = v.ramp_dir.z;
    const Quat turn = Quat::from_axis_angle(kDungeonUp, atan2_f(dx, dz));
    const Vec3 start{v.center.x - h * dx, v.ramp_low_y, v.center.z - h * dz};
    const Vec3 end{v.center.x + h * dx, v.ramp_high_y, v.center.z + h * dz};
    const Vec3 half{0.94f * v.half_extents.x, 0.055f, 0.52f * v.ramp_length / static_cast<float>(n)};
    for (int i = 0; i < n; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const Vec3 p = start + (end - start) * t + Vec3{0.0f, 0.02f, 0.0f};
        b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, Transform{p, turn}, half, v.color * 1.09f,
                            kTreadFirstId + static_cast<uint32_t>(i), 0.24f, 0.0f);
    }
}

// Step 1.6: edge stones along the two long sides of the top face.
void add_coping(MeshBatch& b, const ProcgenVolume& v) {
    const Vec3& c = v.center;
    const Vec3& h = v.half_extents;
    const float t = c.y + h.y + 0.07f;
    const Vec3 tint = kDungeonStone * 1.08f;
    constexpr auto kRough = procgen::MasonryStoneKind::RoughBlock;
    if (h.x > h.z) {
        stone_at(b, kRough, {c.x, t, c.z - h.z + 0.12f}, {h.x, 0.07f, 0.12f}, tint, 796, 0.28f, kDungeonStoneBand);
        stone_at(b, kRough, {c.x, t, c.z + h.z - 0.12f}, {h.x, 0.07f, 0.12f}, tint, 797, 0.28f, kDungeonStoneBand);
    } else {
        stone_at(b, kRough, {c.x - h.x + 0.12f, t, c.z}, {0.12f, 0.07f, h.z}, tint, 798, 0.28f, kDungeonStoneBand);
        stone_at(b, kRough, {c.x + h.x - 0.12f, t, c.z}, {0.12f, 0.07f, h.z}, tint, 799, 0.28f, kDungeonStoneBand);
    }
}

// Pass 1: every volume in list order.
void add_volumes(MeshBatch& b, const ProcgenLayout& layout, ArenaId arena, bool gates_open) {
    const bool karst = is_karst(layout);
    const bool cave = b.cave_surface_active && karst;
    for (const ProcgenVolume& v : layout.volumes) {
        const bool grate = v.skip_when_open != 0;
        if ((arena == ArenaId::WhaleBelly && !grate) || (grate && gates_open) || v.is_prop != 0) continue;
        if (grate) {
            add_grate(b, v);
            continue;
        }
        if (v.obstacle_kind == ArenaObstacleKind::Column) {
            b.add_column_with_capital(v.center, 0.36f, v.half_extents.y, v.color, 10, 0.28f);
            continue;
        }
        if (cave && ((v.cave_shell & 1) != 0 || (v.is_wall != 0 && (v.keep_with_cave & 1) == 0))) continue;
        b.add_box(Transform{v.center, v.rotation}, v.half_extents, v.color, false,
                  karst ? kDungeonKarstBoxMaterial : kDungeonCryptBoxMaterial);
        if (v.is_ramp == 1 && v.ramp_length > kTreadMinRamp_m && !(karst && (v.bare_in_karst & 1) != 0))
            add_treads(b, v);
        if (v.coping == 1 && v.is_ramp == 0) add_coping(b, v);
    }
}

// Pass 2: the sea around the fortress and the homestead, one cached range.
void add_fortress_water(MeshBatch& b) {
    b.append_cached_range(fortress_water_cache(), {0.0f, kFortressWaterLevel_m, 0.0f}, kFortressWaterRadius_m, true,
                          false);
}

// Pass 4: a stone pillar, a bowl, embers and a flame on every torch point.
void add_braziers(MeshBatch& b, const ProcgenLayout& layout, const Vec3& tint, float time) {
    int i = 0;
    for (const Vec3& p : layout.torch_points) {
        const Transform f = upright_at(p + Vec3{0.0f, 0.48f, 0.0f});
        b.add_local_tube(f, {0.0f, -0.48f, 0.0f}, {0.0f, 0.48f, 0.0f}, 0.3f, 0.3f, kDungeonStone, 12, 44.92f, 0.0f,
                         true);
        b.add_local_tube(f, {0.0f, 0.92f, 0.0f}, {0.0f, 1.14f, 0.0f}, 0.22f, 0.35f, {0.20f, 0.19f, 0.22f}, 10, 2.98f,
                         0.0f, true);
        b.add_ember_mound(p + Vec3{0.0f, 1.08f, 0.0f}, 0.27f, 0.075f, tint * 0.95f, 7);
        b.add_flame_cluster(p + Vec3{0.0f, 1.13f, 0.0f}, 0.95f, time, 40 + i);
        ++i;
    }
}

// Pass 5, kind 7: a banded wooden chest with a gold lock on a plinth.
void add_relic_chest(MeshBatch& b, const ChamberNode& c) {
    constexpr auto kRough = procgen::MasonryStoneKind::RoughBlock;
    stone_at(b, kRough, c.center + Vec3{0.0f, 0.1f, 0.0f}, {0.85f, 0.1f, 0.65f}, kDungeonStone, c.id + 825u, 0.18f,
             kDungeonStoneBand);
    const Transform f = upright_at(c.center + Vec3{0.0f, 0.2f, 0.0f});
    const Vec3 wood{0.30f, 0.20f, 0.13f}, band{0.23f, 0.25f, 0.29f}, gold{0.82f, 0.65f, 0.24f};
    b.add_box(upright_at(f.pos + Vec3{0.0f, 0.22f, 0.0f}), {0.58f, 0.22f, 0.38f}, wood, false, 4.95f);
    b.add_local_tube(f, {-0.58f, 0.44f, 0.0f}, {0.58f, 0.44f, 0.0f}, 0.38f, 0.38f, wood * 1.08f, 8, 4.96f, 0.0f, true);
    for (const float x : {-0.44f, 0.0f, 0.44f}) {
        b.add_box(upright_at(f.pos + Vec3{x, 0.24f, 0.0f}), {0.042f, 0.24f, 0.395f}, band, false, 2.96f);
        b.add_local_tube(f, {x - 0.042f, 0.44f, 0.0f}, {x + 0.042f, 0.44f, 0.0f}, 0.395f, 0.395f, band, 8, 2.96f,
                         0.0f, true);
    }
    b.add_box(upright_at(f.pos + Vec3{0.0f, 0.38f, -0.395f}), {0.095f, 0.11f, 0.022f}, gold, false, 2.98f);
    b.add_box(upright_at(f.pos + Vec3{0.0f, 0.38f, -0.415f}), {0.042f, 0.048f, 0.012f}, gold * 1.15f, true, kGlowMaterial);
}

// Pass 5: altar, chest and sarcophagus in their vaults.
void add_vault_furniture(MeshBatch& b, const ProcgenLayout& layout, float time) {
    constexpr auto kRough = procgen::MasonryStoneKind::RoughBlock;
    for (const ChamberNode& c : layout.chambers) {
        const uint32_t id = c.id;
        if (c.kind == kChamberAltarVault) {
            stone_at(b, kRough, c.center + Vec3{0.0f, 0.5f, 0.0f}, {0.85f, 0.5f, 0.65f}, kDungeonStone, id + 828, 0.22f,
                     kDungeonStoneBand);
            b.add_flame_cluster(c.center + Vec3{0.0f, 1.08f, 0.0f}, 0.72f, time, 77);
        } else if (c.kind == kChamberChestVault) {
            add_relic_chest(b, c);
        } else if (c.kind == kChamberSarcophagusVault) {
            stone_at(b, kRough, c.center + Vec3{0.0f, 0.12f, 0.0f}, {0.78f, 0.12f, 1.32f}, kDungeonStone * 0.88f,
                     id + 820, 0.18f, kDungeonStoneBand);
            stone_at(b, kRough, c.center + Vec3{0.0f, 0.44f, 0.0f}, {0.58f, 0.24f, 1.12f}, kDungeonStone, id + 821,
                     0.14f, kDungeonStoneBand);
            stone_at(b, procgen::MasonryStoneKind::DressedBlock, c.center + Vec3{0.0f, 0.72f, 0.0f},
                     {0.64f, 0.08f, 1.18f}, kDungeonStone * 1.08f, id + 822, 0.1f, kDungeonStoneBand);
        }
    }
}

// The exit portal's glow at p: it pulses with the time and takes its
// colour from the portal's flag.
void add_exit_portal_glow(MeshBatch& b, const Vec3& p, ArenaId arena, float time, bool unsealed) {
    const float k = dungeon_portal_pulse(time);
    if (arena == ArenaId::DungeonAether) {
        const Vec3 open{0.28f, 0.96f, 0.78f};
        b.add_box(upright_at(p + Vec3{0.0f, 1.18f, 0.0f}), {0.48f, 0.18f, 0.48f}, (unsealed ? open : Vec3{0.72f, 0.16f, 0.18f}) * k,
                  true, kGlowMaterial);
        if (unsealed) b.add_box(upright_at(p + Vec3{0.0f, 2.4f, 0.0f}), {0.22f, 1.4f, 0.22f}, open * (0.7f * k), true, kGlowMaterial);
        return;
    }
    const Vec3 membrane = unsealed ? Vec3{0.22f, 0.92f, 0.80f} : Vec3{0.78f, 0.16f, 0.14f};
    b.add_box(upright_at(p + Vec3{0.0f, 1.4f, 0.0f}), {0.98f, 1.35f, 0.06f}, membrane * k, true, kGlowMaterial);
}

// Which pieces a build of the level draws: all of them, or only those that
// stand still whatever the time and the portal's flag.
enum class LevelPieces : uint8_t { All, Still };

// Pass 6: the exit portal, its stone and then its glow. False when the
// builder ends here (the aether dungeon's plinth portal has no arena tail).
bool add_exit_portal(MeshBatch& b, const ProcgenLayout& layout, ArenaId arena, float time, bool unsealed,
                     LevelPieces pieces) {
    const Vec3 p = layout.exit_portal_pos;
    const bool aether = arena == ArenaId::DungeonAether;
    if (aether) {
        stone_at(b, procgen::MasonryStoneKind::RoughBlock, p + Vec3{0.0f, 0.15f, 0.0f}, {1.15f, 0.15f, 1.15f},
                 kDungeonStone, 830, 0.22f, kDungeonStoneBand);
        b.add_local_tube(upright_at(p + Vec3{0.0f, 0.65f, 0.0f}), {0.0f, -0.36f, 0.0f}, {0.0f, 0.36f, 0.0f}, 0.42f, 0.42f,
                         kDungeonStone * 1.1f, 12, 44.94f, 0.0f, true);
    } else {
        b.add_column_with_capital(p + Vec3{-1.25f, 1.45f, 0.0f}, 0.24f, 1.45f, kDungeonStone, 8, 0.28f);
        b.add_column_with_capital(p + Vec3{1.25f, 1.45f, 0.0f}, 0.24f, 1.45f, kDungeonStone, 8, 0.28f);
        b.add_gothic_arch(p, 0.0f, 1.25f, 2.75f, 0.85f, 0.24f, 0.44f, kDungeonStone * 1.08f, 5, 0.32f);
    }
    if (pieces == LevelPieces::All) add_exit_portal_glow(b, p, arena, time, unsealed);
    return !aether;
}

// Passes 1 to 7 in order.
void build_level(MeshBatch& b, const ProcgenLayout& layout, ArenaId arena, float time, bool portal_unsealed,
                 bool gates_open, LevelPieces pieces) {
    add_volumes(b, layout, arena, gates_open);
    if (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) add_fortress_water(b);
    if (b.high_detail) {
        if (pieces == LevelPieces::All) add_dungeon_dressing(b, layout, time);
        else add_dungeon_dressing_without_crystals(b, layout, time);
    }
    const Vec3 tint = dungeon_element_tint(arena, layout.desc.palette);
    add_braziers(b, layout, tint, time);
    add_vault_furniture(b, layout, time);
    if (!add_exit_portal(b, layout, arena, time, portal_unsealed, pieces)) return;
    add_dungeon_arena_tail(b, layout, arena, time, gates_open);
}

}  // namespace

namespace procgen_dungeon_detail {
int g_fortress_water_builds = 0;
}  // namespace procgen_dungeon_detail

Vec3 dungeon_element_tint(ArenaId arena, uint8_t palette) {
    if (arena == ArenaId::DungeonAether || palette == 3) return {0.72f, 0.30f, 1.00f};
    if (arena == ArenaId::DungeonFire || palette == 2) return {1.00f, 0.36f, 0.10f};
    if (arena == ArenaId::DungeonWind || palette == 1) return {0.28f, 0.88f, 0.86f};
    return {0.92f, 0.56f, 0.18f};
}

int dungeon_tread_count(float ramp_length_m) {
    if (!(ramp_length_m > kTreadMinRamp_m)) return 0;
    // Clamp before the conversion: a huge run stays a defined integer.
    const float per = std::min(kTreadsPerMetre * ramp_length_m, static_cast<float>(kTreadMax));
    return std::max(kTreadMin, static_cast<int>(per));
}

float dungeon_portal_pulse(float time_s) { return kPortalPulseBase + kPortalPulseSwing * sin_f(kPortalPulseRate * time_s); }

float fortress_water_seabed(float x, float z) {
    const float d = hypot_f(x, z - 4.0f);
    if (d < 24.0f) return -2.0f;
    return -2.0f - 26.0f * std::min(1.0f, (d - 24.0f) / 36.0f);
}

const std::vector<GpuVertex>& fortress_water_cache() {
    static std::vector<GpuVertex> s_fortress_water_cache;
    if (s_fortress_water_cache.empty()) {
        MeshBatch local;
        local.add_coastal_water_grid(kFortressWaterLevel_m, kFortressWaterHalf_m, kFortressWaterCells,
                                     fortress_water_seabed, kCoastalWaterColour);
        s_fortress_water_cache = std::move(local.vertices);
        ++procgen_dungeon_detail::g_fortress_water_builds;
    }
    return s_fortress_water_cache;
}

void MeshBatch::add_procgen_dungeon(const ProcgenLayout& layout, ArenaId arena, float time, bool portal_unsealed,
                                    bool gates_open) {
    build_level(*this, layout, arena, time, portal_unsealed, gates_open, LevelPieces::All);
}

// The still part is built at time 0: what it holds does not read the time
// unless it raises a scope of its own (the flames), which the static and
// building filters leave out.
void add_procgen_dungeon_still(MeshBatch& b, const ProcgenLayout& layout, ArenaId arena, bool gates_open) {
    build_level(b, layout, arena, 0.0f, false, gates_open, LevelPieces::Still);
}

void add_procgen_dungeon_moving(MeshBatch& b, const ProcgenLayout& layout, ArenaId arena, float time,
                                bool portal_unsealed) {
    if (b.high_detail) add_karst_crystal_beams(b, layout, time);
    add_exit_portal_glow(b, layout.exit_portal_pos, arena, time, portal_unsealed);
}

}  // namespace tw
