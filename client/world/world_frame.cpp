// The client's world frame (see world_frame.h).
#include "client/world/world_frame.h"

#include "client/audio/sound_engine.h"
#include "client/render/light_frame.h"
#include "client/mesh/land/studio_island_preview.h"
#include "client/shapes/template_meshes.h"
#include "shared/ecology/living_flora.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/sky_exposure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tw {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kHelmEaseRate = 4.5f;
constexpr int kMinCascadeTile = 512;
constexpr uint8_t kRegionGatesOpen = 0x01;  // the snapshot's region flags: the layout's gates stand open

struct PhaseTimer {
    std::array<float, kWorldPhaseCount>& out;
    Clock::time_point t = Clock::now();
    // Adds the time since the last lap to the phase (each phase starts the
    // frame at 0).
    void lap(WorldPhase p) {
        const Clock::time_point now = Clock::now();
        const float ms = std::chrono::duration<float, std::milli>(now - t).count();
        if (std::isfinite(ms) && ms >= 0.0f) out[static_cast<size_t>(p)] += ms;
        t = now;
    }
    // The next lap starts now; the time since the last is counted elsewhere.
    void restart() { t = Clock::now(); }
};

// Milliseconds from the frame's start (steady clock, nanoseconds) to now; 0
// when the start is not known or lies ahead.
float ms_since_frame_start(int64_t start_ns) {
    if (start_ns <= 0) return 0.0f;
    const int64_t now_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    const float ms = static_cast<float>(static_cast<double>(now_ns - start_ns) / 1e6);
    return std::isfinite(ms) && ms >= 0.0f ? ms : 0.0f;
}

}  // namespace

bool studio_preview_shown(const WorldFrameInputs& in) {
    return in.studio != nullptr && studio_preview_drawable(*in.studio);
}

SparkFloor frame_spark_floor(const WorldFrameInputs& in) {
    return SparkFloor{in.arena, in.biome, in.region_seed, in.layout, studio_preview_shown(in) ? nullptr : in.buildings};
}

namespace {

// The live buildings of the frame: the drawn snapshot's when it has any,
// else the latest received list (none when that is empty too).
const std::vector<DestructibleBuildingNet>* frame_buildings(const WorldFrameInputs& in) {
    const PlayoutFrame* pf = in.playout;
    if (pf != nullptr && pf->drawn != nullptr && !pf->drawn->snapshot.destructible_buildings.empty())
        return &pf->drawn->snapshot.destructible_buildings;
    return in.buildings != nullptr && !in.buildings->empty() ? in.buildings : nullptr;
}

StaticSceneInputs cache_inputs(const WorldFrameInputs& in, const MeshBatch& frame_batch, int capacity) {
    StaticSceneInputs s;
    s.kit_instancing = in.kit_instancing;
    s.bone_instancing = in.bone_instancing;
    s.skeleton_library = &frame_batch.skeletons();
    s.kit_library = &frame_batch.kits();
    s.arena = in.arena;
    s.region_desc = in.region_desc;
    s.in_generated_level = in.in_generated_level;
    s.detail = in.high_and_above;
    s.tier = in.tier;
    s.island_terrain = in.arena == ArenaId::BiomeIsland || (in.in_generated_level && in.layout_kind == kLayoutKarstCavern);
    s.buildings = frame_buildings(in);
    s.building_stamp = building_records_stamp(s.buildings);
    s.pocket_mode = in.pocket_mode;
    s.studio_preview = studio_preview_shown(in);
    s.dynamic_capacity = capacity;
    s.keep_vertex_copies = in.keep_static_vertex_copies;
    s.cave_start_held = in.first_world_frame;
    s.layout = in.in_generated_level ? in.layout : nullptr;
    s.cave_surface = frame_batch.cave_surface_active;
    const PlayoutFrame* pf = in.playout;
    s.gates_open = pf != nullptr && pf->drawn != nullptr && (pf->drawn->snapshot.region_flags & kRegionGatesOpen) != 0;
    if (s.layout != nullptr && pf != nullptr && pf->drawn != nullptr && pf->drawn->snapshot.has_personal_island != 0)
        s.personal_island = &pf->drawn->snapshot.personal_island;
    s.island_stamp = island_buildings_stamp(s.personal_island);
    return s;
}

// The own warrior steers the ship it stands on.
bool local_helmsman(const WorldFrameInputs& in, const CombatantState& local) {
    if (in.playout == nullptr || local.parent_ship_id == 0) return false;
    for (const ShipState& s : in.playout->ships)
        if (s.ship_id == local.parent_ship_id) return s.helmsman_id != 0 && s.helmsman_id == local.entity_id;
    return false;
}

// Whether the frame has world geometry for the caster passes: its own
// vertices; a cached static, building or cave mesh drawn (none while the
// world is hidden; the ocean's islands and the sea floor in buffers of their
// own count as the meshes they are taken from); kit, bone, still-piece or
// paver instances with their buffers; or underwater life drawn.
bool world_geometry_present(const WorldFrameState& st, const CasterScene& sc, const RenderPipeline& rp,
                            bool world_hidden) {
    if (sc.dynamic_vertex_count >= 1) return true;
    const int statics =
        cached_mesh_draw_count(sc.static_vertex_count, rp.static_arena.count, rp.static_arena.buffer.id != 0);
    const int buildings =
        cached_mesh_draw_count(sc.building_vertex_count, rp.buildings.count, rp.buildings.buffer.id != 0);
    const int cave = world_hidden || rp.cave.buffer.id == 0 ? 0 : rp.cave.count;
    if (statics >= 1 || buildings >= 1 || cave >= 1) return true;
    if (ocean_island_draw_count(sc, rp) >= 1 || sea_floor_draw_count(sc, rp) >= 1) return true;
    if (!st.kit_instances.packed.empty() && rp.kit_instances.id != 0) return true;
    if (!st.bone_instances.packed.empty() && rp.bone_instances.id != 0) return true;
    if (!st.piece_instances.packed.empty() && rp.piece_instances.id != 0) return true;
    if (!st.streaming.pavers.packed().empty() && rp.pavers.instances.id != 0) return true;
    const UnderwaterDraw& u = st.streaming.underwater_draw;
    return u.kelp + u.fish > 0;
}

FrameInputs pass_inputs(const WorldFrameState& st, const WorldFrameInputs& in, const RenderPipeline& rp) {
    FrameInputs f;
    f.tier = pass_tier_for(in.tier);
    f.debug = in.debug;
    f.technicolor = in.technicolor;
    f.world_hidden = in.world_hidden;
    const CameraMatrices& m = st.matrices;
    f.eye = m.eye;
    f.target = m.target;
    f.view_proj = m.view_proj;
    f.proj = m.proj;
    f.fov_y = m.fov_y;
    f.aspect = m.aspect;
    f.far_plane = m.far_plane;
    f.near_plane = m.near_plane;
    f.clip_depth_zero_to_one = m.depth01;
    f.origin_top_left = m.origin_top_left;
    const Vec3 focus = st.focus_point;
    f.csm = compute_csm_shadows(in.arena, focus, std::max(f.tier.csm_tile, kMinCascadeTile), m.depth01);
    f.sky_occ_vp = compute_sky_occlusion_vp(focus, m.depth01);
    f.scene.static_ranges = &st.caches.scene.shadow_ranges;
    f.scene.building_ranges = &st.caches.buildings.shadow_ranges;
    // A hidden world's caches keep what they drew last: none of it counts.
    f.scene.static_vertex_count = in.world_hidden ? 0 : st.use.static_draw_count;
    f.scene.building_vertex_count = in.world_hidden ? 0 : st.use.building_draw_count;
    f.scene.ocean_island_ranges = &st.ocean_islands.ranges;
    f.scene.ocean_island_vertex_count = st.ocean_islands.draw_count;
    f.scene.sea_floor_ranges = &st.sea_floor_buffer.ranges;
    f.scene.sea_floor_vertex_count = st.sea_floor_buffer.in_use ? st.sea_floor_buffer.draw_count : 0;
    f.scene.dynamic_ranges = &st.batch.shadow_ranges;
    f.scene.dynamic_vertex_count = dynamic_draw_count(st.batch.vertices.size(), rp.dynamic_capacity);
    f.scene.proxy_ranges = &st.batch.shadow_proxy_ranges;
    f.scene.proxy_vertex_count = point_proxy_upload_count(st.batch.shadow_proxy_vertices.size());
    f.scene.layer_mask = in.debug.layer_mask;
    f.scene.time_s = static_cast<float>(in.clock_s);
    f.anything_to_draw = world_geometry_present(st, f.scene, rp, in.world_hidden);
    const OceanWindState wind = in.playout != nullptr ? in.playout->wind : OceanWindState{};
    f.scene.wind[0] = wind.dir.x;
    f.scene.wind[1] = wind.dir.z;
    f.scene.wind[2] = wind.strength;
    VsParams& vs = f.vs;
    const Mat4 id = Mat4::identity();
    std::memcpy(vs.u_model, id.m.data(), sizeof vs.u_model);
    std::memcpy(vs.u_sun_near_vp, f.csm.near_vp.m.data(), sizeof vs.u_sun_near_vp);
    std::memcpy(vs.u_sun_far_vp, f.csm.far_vp.m.data(), sizeof vs.u_sun_far_vp);
    std::memcpy(vs.u_sky_occ_vp, f.sky_occ_vp.m.data(), sizeof vs.u_sky_occ_vp);
    put_vec4(vs.u_wind_time, wind.dir.x, wind.dir.z, 0.0f, static_cast<float>(in.clock_s));
    f.fs = st.fs;
    const int pi = static_cast<int>(st.fs.u_pal_fog[3]);
    const FramePalette& p = frame_palette(pi);
    const WorldWeather& weather = st.weather;
    put_vec4(f.sky.u_sky_weather, st.fs.u_weather[0], st.fs.u_weather[1], st.fs.u_weather[2], weather.wind_strength);
    // The clouds scroll with the wind; the rain's box drifts with it (the
    // drift wraps at the box's width).
    put_vec4(f.sky.u_sky_wind, static_cast<float>(weather.wind_scroll[0]), static_cast<float>(weather.wind_scroll[1]),
             0.0f, 0.0f);
    f.rain_drift[0] = weather.wind_drift[0];
    f.rain_drift[1] = weather.wind_drift[1];
    // An island's sky follows its biome: the fire island's embers and the
    // aether island's aurora.
    f.sky_variant = in.arena == ArenaId::BiomeIsland ? static_cast<int>(in.biome) : 0;
    put_vec4(f.sky.u_sky_pal_key, p.key.x, p.key.y, p.key.z, 1.0f);
    put_vec4(f.sky.u_sky_pal_fill, p.fill.x, p.fill.y, p.fill.z, p.fill_weight);
    put_vec4(f.sky.u_sky_pal_fog, p.fog.x, p.fog.y, p.fog.z, static_cast<float>(pi));
    put_vec4(f.sky.u_sky_pal_accent, p.accent.x, p.accent.y, p.accent.z, 0.0f);
    const std::array<float, 4> clear = frame_clear_colour(in.arena, pi);
    std::copy(clear.begin(), clear.end(), f.clear_colour);
    f.window_w = std::max(in.window_w, 1);
    f.window_h = std::max(in.window_h, 1);
    if (world_frame_stereo(in)) {
        // Both eyes through the scene passes, each on into its headset
        // image when the headset has images of its own.
        f.stereo = true;
        f.headset_running = in.headset_images;
        f.eye_targets = in.eye_targets;
        f.eye_views = {in.stereo->eyes[0], in.stereo->eyes[1]};
    }
    return f;
}


// The sea floor's coral and wrecks, from their own buffer where the sink
// has one (see SeaFloorBuffer), else into the batch; returns the wrecks
// drawn.
int add_frame_sea_floor(SeaFloorBuffer& s, MeshBatch& b, const SetPieceInputs& sp, StaticMeshSink& sink) {
    // 1. Without a buffer (or without ranges to draw it by): into the batch.
    s.in_use = false;
    s.draw_count = 0;
    s.batch_at = b.vertices.size();
    SeaFloorKeep* keep = sp.sea_floor;
    if (s.refused || keep == nullptr || b.record_shadow_ranges != 1) {
        s.held = false;
        s.ranges.clear();
        return add_sunken_wrecks(b, sp);
    }
    // 2. The held sea floor when the frame's is the same: its first range
    // closes the open one, as it would in the batch.
    keep->skip_same = s.held && sink.sea_floor_count() == static_cast<int>(s.vertices.size());
    const uint8_t late = b.open_late_surface, sun = b.open_sun_shadow_only;
    const size_t proxies = b.shadow_proxy_vertices.size();
    const int drawn = add_sunken_wrecks(b, sp);
    keep->skip_same = false;
    if (keep->same) {
        if (!s.vertices.empty()) b.flush_shadow_range(late != 0, sun != 0);
        s.batch_at = b.vertices.size();
        s.in_use = !s.vertices.empty();
        s.draw_count = static_cast<int>(s.vertices.size());
        return drawn;
    }
    // 3. A new sea floor, built into the batch: moved out into the buffer
    // when its ranges cover exactly its vertices, else left where it is.
    const size_t first = s.batch_at;
    std::vector<ShadowDrawRange>& r = b.shadow_ranges;
    size_t k = r.size();
    size_t covered = 0;
    while (k > 0 && r[k - 1].first_vertex >= static_cast<int32_t>(first)) covered += static_cast<size_t>(r[--k].vertex_count);
    s.held = false;
    s.ranges.clear();
    if (covered != b.vertices.size() - first || b.open_range_first != static_cast<int32_t>(b.vertices.size()) ||
        b.shadow_proxy_vertices.size() != proxies)
        return drawn;
    s.vertices.assign(b.vertices.begin() + static_cast<std::ptrdiff_t>(first), b.vertices.end());
    ++s.uploads;
    if (!sink.upload_sea_floor(s.vertices) || sink.sea_floor_count() != static_cast<int>(s.vertices.size())) {
        s.refused = true;
        s.vertices.clear();
        return drawn;
    }
    s.ranges.assign(r.begin() + static_cast<std::ptrdiff_t>(k), r.end());
    for (ShadowDrawRange& d : s.ranges) d.first_vertex -= static_cast<int32_t>(first);
    r.resize(k);
    b.vertices.resize(first);
    b.open_range_first = static_cast<int32_t>(first);
    b.open_min = kOpenBoundsMin;
    b.open_max = kOpenBoundsMax;
    s.held = true;
    s.in_use = !s.vertices.empty();
    s.draw_count = static_cast<int>(s.vertices.size());
    return drawn;
}

// Step 4 and 6 of the build: cut kelp ages, then the arena's mesh for the
// frame with its ships, and the ladders near the player.
// Every vertex of [first, first + count) moved onto the first.
template <typename Vertex>
void fold_vertices(std::vector<Vertex>& verts, uint32_t first, uint32_t count) {
    const size_t end = std::min<size_t>(size_t{first} + count, verts.size());
    for (size_t v = first; v < end; ++v) std::copy(verts[first].pos, verts[first].pos + 3, verts[v].pos);
}

void add_frame_set_pieces(WorldFrameState& st, const WorldFrameInputs& in, const std::vector<ShipState>& ships,
                          const WorldSnapshotMsg* drawn, StaticMeshSink& sink) {
    MeshBatch& b = st.batch;
    const PlayoutFrame* pf = in.playout;
    if (in.kelp_cuts != nullptr) age_cut_kelp(*in.kelp_cuts, in.dt);
    if (in.quintains != nullptr) step_quintain_spin(*in.quintains, in.dt);
    SetPieceInputs sp;
    sp.arena = in.arena;
    sp.biome = in.biome;
    sp.seed = in.region_seed;
    sp.layout = in.layout;
    sp.in_generated_level = in.in_generated_level;
    sp.gates_open = drawn != nullptr && (drawn->region_flags & kRegionGatesOpen) != 0;
    sp.portal_unsealed = in.portal_unsealed;
    static const std::vector<ShipState> kNoShipsDrawn;
    sp.ships = in.draw_ships ? &ships : &kNoShipsDrawn;
    st.ship_parts.clear();
    sp.ship_parts = in.record_sea_parts ? &st.ship_parts : nullptr;
    sp.kraken = in.draw_ships;
    sp.kraken_span = in.record_sea_parts ? &st.kraken_span : nullptr;
    sp.drawn = drawn;
    sp.previous = pf != nullptr && pf->previous != nullptr ? &pf->previous->snapshot : nullptr;
    sp.alpha = pf != nullptr ? pf->alpha : 1.0f;
    sp.wind = pf != nullptr ? pf->wind : OceanWindState{};
    sp.time_s = static_cast<float>(pf != nullptr ? pf->world_time_s : in.clock_s);
    sp.player_known = in.render_position_known;
    sp.player = in.render_position;
    sp.camera = st.matrices.eye;
    sp.own_ship = own_helm_ship(ships, in.predicted);
    sp.ocean_islands_in_buffer = st.ocean_islands.in_use;
    sp.sea_floor = &st.sea_floor;
    if (in.quintains != nullptr) sp.quintain_yaw = in.quintains->angle;
    b.cache_pass_mode = st.use.world_pass_mode;
    b.destructible_buildings = frame_buildings(in);
    b.structure_fires = drawn != nullptr ? &drawn->structure_fires : nullptr;
    // An island's trees are its living flora once the session holds it, at
    // the flora clock of the drawn tick; without it the seeded trees stand,
    // cut and growing back by the drawn snapshot's felled groves.
    b.living_flora = in.flora;
    b.felled_groves = drawn != nullptr ? &drawn->felled_groves : nullptr;
    b.snapshot_tick = drawn != nullptr ? drawn->tick : 0;
    b.flora_clock = flora_time_from_tick(b.snapshot_tick, 0);
    b.island_biome = in.biome;
    b.island_seed = in.region_desc.seed;
    st.fx.building_fires.clear();
    b.building_fire_ranges = &st.fx.building_fires;
    if (studio_preview_shown(in)) {
        b.cache_pass_mode = CachePassMode::EmitAll;
        b.add_studio_island_preview(*in.studio, sp.time_s);
    } else {
        b.quintain_arm_cache = &st.quintain_arms;
        b.hub_kept_pieces = &st.hub_pieces;
        add_frame_world_mesh(b, sp);
        b.quintain_arm_cache = nullptr;
        b.hub_kept_pieces = nullptr;
        // The hub's stone shaft is its static scene's; while none is drawn
        // the frame carries it.
        if (in.arena == ArenaId::GraveyardHub && !in.in_generated_level && !in.pocket_mode && !st.use.static_in_use) {
            b.cache_pass_mode = CachePassMode::EmitAll;
            add_graveyard_hub_stone_shaft(b);
        }
    }
    b.building_fire_ranges = nullptr;
    for (const BatchVertexRange& r : st.fx.building_fires) {
        DrawnSpan span{DrawnSpanKind::BuildingFire, r.first, r.count};
        span.effect_quads = r.effect_quads;
        st.fx.drawn_spans.push_back(span);
        // Folded onto their first vertex, the flames' triangles cover no
        // pixel and every other range keeps its place in its batch.
        if (in.building_flames || r.count == 0) continue;
        if (r.effect_quads) fold_vertices(st.fx.fx.verts, r.first, r.count);
        else fold_vertices(b.vertices, r.first, r.count);
    }
    b.cache_pass_mode = CachePassMode::EmitAll;
    if (in.ritual != nullptr && pairing_tablet_drawn(in.arena, in.in_generated_level, studio_preview_shown(in), in.vr))
        b.add_vr_account_pairing_pedestal(*in.ritual, static_cast<float>(in.clock_s));
    // The pocket crypt's room, toys and companions follow the crypt's mesh.
    if (in.pocket_mode && in.pocket != nullptr)
        add_pocket_crypt_scene(st.pocket, *in.pocket, in.clock_s, b, st.fx.lights);
    st.wrecks_drawn = add_frame_sea_floor(st.sea_floor_buffer, b, sp, sink);
    st.ladders_drawn = add_world_ladders(b, sp, st.ladders);
}

// Mounts, pets and wildlife, with the world's ambient layer: after the
// weather has settled the frame's wind, round the frame's focus.
void add_frame_creatures(WorldFrameState& st, const WorldFrameInputs& in) {
    const PlayoutFrame* pf = in.playout;
    CreatureInputs cr;
    cr.arena = in.arena;
    cr.biome = in.biome;
    cr.seed = in.region_seed;
    cr.drawn = &pf->drawn->snapshot;
    cr.previous = pf->previous != nullptr && pf->previous != pf->drawn ? &pf->previous->snapshot : cr.drawn;
    cr.alpha = pf->alpha;
    cr.extrapolation_s = pf->extrapolation_s;
    cr.ships = &pf->ships;
    cr.mounts = &st.mounts;
    cr.focus = st.focus_point;
    cr.own_entity = in.local_entity;
    cr.predicted_mount_id = st.predicted_mount_id;
    cr.predicted_mount = st.predicted_mount_id != 0 ? in.predicted_mount : nullptr;
    cr.predicted_heading = in.predicted != nullptr ? in.predicted->yaw : 0.0f;
    cr.listener = st.listener.position;
    cr.listener_yaw = st.listener.yaw;
    cr.enclosed = st.listener.enclosed;
    // The ocean wind as the weather carries it (its strength times the
    // weather's wind factor), the one the rest of the frame blows with.
    cr.wind = pf->wind.dir * st.weather.wind_strength;
    cr.tier = static_cast<GraphicsTier>(std::clamp(in.tier, 0, 3));
    cr.vr_mode = in.vr;
    add_creatures(st.creatures, cr, st.batch, in.draw_warriors ? &st.sounds : nullptr);
}

// The sea giants around this frame's eye.
void add_frame_megafauna(WorldFrameState& st, const WorldFrameInputs& in, const std::vector<ShipState>& ships,
                         const WorldSnapshotMsg* drawn) {
    const PlayoutFrame* pf = in.playout;
    st.megafauna_drawn = 0;
    if (!in.world_hidden && pf != nullptr && pf->drawn != nullptr && !studio_preview_shown(in)) {
        MegafaunaInputs mi;
        mi.arena = in.arena;
        mi.biome = in.biome;
        mi.seed = in.region_seed;
        mi.time_s = static_cast<float>(pf->world_time_s);
        mi.camera = st.pose.eye;
        mi.ships = &ships;
        mi.drawn = drawn;
        mi.tier = static_cast<GraphicsTier>(std::clamp(in.tier, 0, 3));
        mi.vr = in.vr;
        mi.swimmers = &st.streaming.swimmers;
        st.megafauna_drawn = add_marine_megafauna(st.batch, mi, st.megafauna);
        if (megafauna_drawn(in.arena, mi.camera)) {
            WhaleSongInputs wi;
            wi.arena = in.arena;
            wi.camera = mi.camera;
            wi.on_ship = in.predicted != nullptr && in.predicted->parent_ship_id != 0;
            wi.listener = st.listener.position;
            wi.listener_yaw = st.listener.yaw;
            wi.dt = in.dt;
            step_whale_song(st.whale_song_cooldown, st.megafauna.whales, wi, st.sounds);
        }
    }
}


// The kit and bone instances counted for the watchdog (with the batch's
// combatant rollbacks of the frame) and packed at their buffers' capacities.
void finalize_instances(WorldFrameState& st, size_t kit_capacity) {
    size_t kit_total = 0;
    for (const std::vector<GpuInstanceData>& k : st.kit_instances.per_kit) kit_total += k.size();
    render_diag::watch_kit_instances(st.watchdog, kit_total, static_cast<int>(kit_capacity));
    render_diag::watch_bone_instances(st.watchdog, st.bone_instances.total_instances());
    render_diag::watch_combatant_rollbacks(st.watchdog, st.batch.rollback_count);
    st.kit_instances.finalize(kit_capacity, st.matrices.eye, true);
    st.bone_instances.finalize(kBoneInstanceCapacity);
    st.piece_instances.finalize();
}

void stream_frame_instances(WorldFrameState& st, const WorldFrameInputs& in, const WorldSnapshotMsg* drawn) {
    StreamingInputs si;
    si.world_hidden = in.world_hidden;
    si.studio_levels = in.studio_levels;
    si.arena = in.arena;
    si.region_biome = in.biome;
    si.region_seed = in.region_seed;
    si.tier = static_cast<GraphicsTier>(std::clamp(in.tier, 0, 3));
    si.vr = in.vr;
    si.eye = st.matrices.eye;
    si.target = st.matrices.target;
    si.fov_y = st.matrices.fov_y;
    si.aspect = st.matrices.aspect;
    si.local_known = st.local_known;
    si.local_position = st.local_position;
    si.combatants = drawn != nullptr ? &drawn->combatants : nullptr;
    si.local_entity = in.local_entity;
    si.predicted = in.predicted;
    si.time_s = static_cast<float>(in.clock_s);
    si.pavers_ready = st.templates_ready;
    si.underwater_ready = st.templates_ready;
    si.kelp_cuts = in.kelp_cuts;
    // The same flora and flora time as the world build's trees.
    si.flora = in.flora;
    si.flora_time = flora_time_from_tick(drawn != nullptr ? drawn->tick : 0, 0);
    // After the grass the batch closes, timed with the pavers and underwater life.
    si.close_batch = [&st, &in] { finalize_instances(st, in.kit_instance_capacity); };
    update_instance_streaming(st.streaming, si);
}

// Embers, burning ground and ships, dust motes and seagulls.
void add_frame_ambient(WorldFrameState& st, const WorldFrameInputs& in, const WorldSnapshotMsg* drawn,
                       const std::vector<ShipState>& ships, const OceanWindState& wind, const Vec3& listener) {
    AmbientInputs ai;
    ai.arena = in.arena;
    ai.tier = in.tier;
    ai.embers = in.embers;
    ai.snapshot = drawn;
    ai.latest = in.latest;
    ai.studio_hides_world = studio_preview_shown(in);
    ai.ships = &ships;
    ai.layout = in.layout;
    ai.desc = in.region_desc;
    ai.biome = in.biome;
    ai.seed = in.region_seed;
    ai.eye = st.matrices.eye;
    ai.right = st.matrices.billboard_right;
    ai.up = st.matrices.billboard_up;
    ai.wind = wind.dir * st.weather.wind_strength;
    ai.time_s = static_cast<float>(in.clock_s);
    ai.dt = in.dt;
    ai.listener = listener;
    ai.listener_yaw = st.listener.yaw;
    ai.enclosed = st.listener.enclosed;
    add_ambient_life(st.ambient, ai, st.fx.fx, st.fx.lights, st.sounds);
}

// The camera that follows the own warrior, placed by the combatant pass when
// it reaches the warrior (`placed`: its world position and heading, turned
// with the ship it stands on): the base camera, the steward view, the command
// rig, the downed shot and the sights, each over the one before.
OwnCamera follow_own_warrior(WorldFrameState& st, const WorldFrameInputs& in, const WorldSnapshotMsg& drawn,
                             const CombatantState& placed, const ShipState* ship) {
    const bool on_ship = ship != nullptr;
    const float ship_yaw = on_ship ? ship->yaw : 0.0f;
    ThirdPersonInputs ti;
    ti.position = placed.pos;
    ti.camera_yaw = in.camera_yaw;
    ti.camera_pitch = in.camera_pitch;
    ti.helm = st.helm;
    ti.on_ship = on_ship;
    ti.mounted = placed.mount_id != 0;
    ti.swimming = (cf::stance_flags(placed) & cf::kStanceSwimming) != 0;
    ti.scale = placed.pose_rate;
    ti.account_blend = in.account_blend;
    ti.dt = in.dt;
    ti.arena = in.arena;
    ti.biome = in.biome;
    ti.seed = in.region_seed;
    ti.layout = in.layout;
    ti.gates_open = (drawn.region_flags & kRegionGatesOpen) != 0;
    // Over the studio's preview the region's buildings are not there.
    ti.buildings = studio_preview_shown(in) ? nullptr : in.buildings;
    ti.colosseum_pit = in.colosseum_pit;
    ti.warrior_yaw = placed.yaw;
    ti.phase = placed.phase;
    ti.phase_time = placed.phase_timer;
    const CombatPhase ph = placed.phase;
    // In VR the own eyes are the camera: no third person but for the
    // sack and chest passages. A rising from the grave turns the
    // third-person camera on, once per rising (the app keeps it on).
    st.camera.turn_third_person = latch_rise_camera(st.camera, placed.entity_id, ph, in.vr);
    const bool chosen_third = !in.vr && (in.third_person || st.camera.turn_third_person);
    const bool third = chosen_third || ph == CombatPhase::EnteringWormholeSack ||
                       ph == CombatPhase::BurstingFromExitChest || ph == CombatPhase::SackShift;
    // The pass has already turned the own warrior with its ship.
    st.pose = third   ? third_person_camera(st.camera, ti)
              : in.vr ? vr_first_person_camera(st.camera, placed, placed.yaw, in.camera_yaw, in.camera_pitch,
                                               in.vr_turned, in.dt)
                      : first_person_camera(placed, in.camera_yaw, in.camera_pitch);
    st.camera.vr_decap_stabilized =
        in.vr && !third &&
        apply_vr_detached_skull_camera(st.pose, placed, placed.yaw - ship_yaw, in.camera_yaw, in.camera_pitch,
                                       &drawn.loose_props);
    if (in.vr && !third && in.draw_warriors && step_vr_windup_pulse(st.camera, placed, in.vr_haptics, in.dt))
        st.haptics.push(vr::VrHand::Right, vr::VrHapticEvent::WindUp, kVrWindupPulseStrength);
    apply_steward_view(st.steward_blend, in.steward, in.dt, st.pose);
    // The command rig over the steward view; the downed shot and the
    // sights over the rig.
    if (in.camera_blend) in.camera_blend(st.pose.eye, st.pose.target, st.pose.focus_valid);
    DownedShotInputs di;
    di.camera_yaw = in.camera_yaw;
    di.camera_pitch = in.camera_pitch;
    di.dt = in.dt;
    di.arena = in.arena;
    di.biome = in.biome;
    di.seed = in.region_seed;
    di.layout = in.layout;
    di.on_ship = on_ship;
    di.ship_yaw = ship_yaw;
    di.vr = in.vr;
    di.mausoleum_lift = unpack_colosseum_view(drawn.structure_values).lift_level;
    apply_downed_skull_shot(st.camera, st.pose, placed, di, &drawn.loose_props);
    apply_ranged_sight(st.sights, placed, in.camera_yaw, in.camera_pitch, third, ship_yaw, st.pose);
    return {st.pose.eye, st.camera.vr_decap_stabilized};
}

}  // namespace

FrameInputs world_pass_inputs(const WorldFrameState& st, const WorldFrameInputs& in, const RenderPipeline& rp) {
    return pass_inputs(st, in, rp);
}

const char* world_phase_name(WorldPhase p) {
    static constexpr const char* kNames[kWorldPhaseCount] = {
        "static_caches", "world_mesh", "combatants", "camera",     "uniforms",   "effects",
        "streaming",     "pavers_underwater",        "uploads",    "light_cull", "passes"};
    const auto i = static_cast<size_t>(p);
    return i < static_cast<size_t>(kWorldPhaseCount) ? kNames[i] : "?";
}

render_diag::CpuPhase profiler_phase_of(WorldPhase p) {
    using render_diag::CpuPhase;
    switch (p) {
        case WorldPhase::StaticCaches: return CpuPhase::StaticWorldVbo;
        case WorldPhase::Streaming: return CpuPhase::GrassFrustum;
        case WorldPhase::PaversUnderwater: return CpuPhase::PaversUnderwater;
        case WorldPhase::Uploads: return CpuPhase::GpuUploads;
        case WorldPhase::LightCull: return CpuPhase::LightTileCull;
        case WorldPhase::Passes: return CpuPhase::PassSubmit;
        default: return CpuPhase::DynamicMeshBatch;  // the batch, warriors, camera, uniforms and effects
    }
}

int point_proxy_upload_count(size_t listed) { return static_cast<int>(std::min(listed, kShadowProxyVertexCap)); }

bool PipelineMeshSink::read_back(bool buildings, int count, std::vector<GpuVertex>& out) const {
    const ArenaMesh& m = buildings ? rp_.buildings : rp_.static_arena;
    if (m.buffer.id == 0 || count < 0 || count > m.count) return false;
    std::vector<GpuVertex> v(static_cast<size_t>(count));
    if (!gfx::read_buffer(m.buffer, v.data(), v.size() * sizeof(GpuVertex))) return false;
    out = std::move(v);
    return true;
}

int dynamic_draw_count(size_t listed, int capacity) {
    const size_t cap = static_cast<size_t>(std::max(capacity, 0));
    const size_t n = std::min(listed, cap);
    return static_cast<int>(n - n % 3);
}

bool report_dynamic_overflow(WorldFrameState& st, size_t listed, int capacity) {
    if (st.dynamic_overflow_reported || listed <= static_cast<size_t>(std::max(capacity, 0))) return false;
    st.dynamic_overflow_reported = true;
    std::fprintf(stderr, "[warn] dynamic vertex batch (%zu) exceeded allocated capacity (%d)\n", listed, capacity);
    return true;
}

void build_world_frame(WorldFrameState& st, const WorldFrameInputs& in, StaticMeshSink& sink) {
    st.phase_ms.fill(0.0f);
    PhaseTimer timer{st.phase_ms};
    MeshBatch& b = st.batch;
    b.reset();
    // The animation clock of what the batch builds (the warriors' cosmetics,
    // instruments and glowing skulls): the world's time, as the world mesh's.
    const double world_time_s =
        in.playout != nullptr ? in.playout->world_time_s : in.clock_s;
    b.clock = std::isfinite(world_time_s) ? static_cast<float>(world_time_s) : 0.0f;
    b.record_shadow_ranges = 1;
    b.detail_tier = in.tier;
    b.high_detail = in.high_and_above;
    // The isosurface cave stands in for a layout's cave walls in a karst
    // cavern and on a biome island (not over the studio's preview).
    b.cave_surface_active = !studio_preview_shown(in) &&
                            (in.arena == ArenaId::BiomeIsland ||
                             (in.in_generated_level && in.layout_kind == kLayoutKarstCavern));
    const int capacity = std::max(in.dynamic_capacity, 0);
    b.vertex_budget = static_cast<uint64_t>(capacity);
    b.reset_combatant_pass();
    b.hide_other_cosmetics = in.hide_other_cosmetics ? 1 : 0;
    b.cache_pass_mode = CachePassMode::EmitAll;
    // Kits and bones go to the instance batches while their meshes are
    // uploaded; the world's own bones choose their detail by distance from
    // last frame's eye (the warriors' from the listener, below).
    b.instance_batch = in.kit_instancing ? &st.kit_instances : nullptr;
    b.bone_instance_batch = in.bone_instancing ? &st.bone_instances : nullptr;
    st.piece_instances.clear();
    b.piece_instance_batch = in.still_pieces && !st.pieces_failed ? &st.piece_instances : nullptr;
    b.lod_origin = st.matrices.eye;
    // The frame's effect quads (emptied by begin_world_fx below), facing
    // last frame's camera until this frame's is built.
    b.fx_batch = &st.fx.fx;
    b.fx_right = st.matrices.billboard_right;
    b.fx_up = st.matrices.billboard_up;
    st.warriors_drawn = 0;
    st.local_known = false;
    st.camera.vr_decap_stabilized = false;  // until the camera finds the skull off this frame
    st.camera.turn_third_person = false;
    st.blob_casters.clear();
    // A new region forgets the warriors' presentation state.
    if (in.region_key != st.region_key) {
        st.combatants.pose_cache.clear();
        st.combatants.previous_health = 0.0f;
        st.explored = ExploredMarks{};
        st.camera.rise_latched = false;
        st.region_key = in.region_key;
    }
    // The frame's lights start with the arena's fixed set, its ships and doors.
    const PlayoutFrame* pf = in.playout;
    static const std::vector<ShipState> kNoShips;
    const std::vector<ShipState>& ships = pf != nullptr ? pf->ships : kNoShips;
    const WorldSnapshotMsg* drawn = pf != nullptr && pf->drawn != nullptr ? &pf->drawn->snapshot : nullptr;
    const WorldSnapshotMsg* previous = pf != nullptr && pf->previous != nullptr ? &pf->previous->snapshot : nullptr;
    begin_world_fx(st.fx, in.arena, in.layout, in.region_desc, ships, in.world_hidden ? nullptr : drawn, in.region_key,
                   studio_preview_shown(in), previous, pf != nullptr ? pf->alpha : 1.0f);
    // The static caches, then the per-frame rest of the arena.
    const StaticSceneInputs statics = cache_inputs(in, b, capacity);
    st.frame_to_caches_ms = 0.0f;
    if (!in.world_hidden) {
        // The profiler's first timer runs to here (from the frame's start,
        // when it is known), so the build's own phases go on from here; the
        // second holds the caches' checks and rebuilds alone.
        st.frame_to_caches_ms = ms_since_frame_start(in.frame_start_ns);
        if (in.frame_start_ns > 0)
            timer.restart();
        else
            timer.lap(WorldPhase::WorldMesh);
        st.use = update_static_caches(st.caches, statics, sink);
        timer.lap(WorldPhase::StaticCaches);
    }
    const bool open_ocean = !in.world_hidden && in.arena == ArenaId::OpenOcean && !studio_preview_shown(in);
    update_ocean_island_buffer(st.ocean_islands, open_ocean, b.kits(), sink);
    seed_frame_instances(st.caches, in.world_hidden ? StaticSceneUse{} : st.use, statics, st.kit_instances,
                         st.bone_instances);
    st.kraken_span = KrakenDrawnSpan{};
    if (!in.world_hidden) {
        add_frame_set_pieces(st, in, ships, drawn, sink);
        const int cut = apply_world_vertex_cap(b, capacity);
        if (cut > 0) {
            st.world_overflow_vertices += static_cast<uint64_t>(cut);
            ++st.world_overflow_events;
        }
    }
    st.world_vertex_count = b.vertices.size();
    timer.lap(WorldPhase::WorldMesh);
    // The listener, from the prediction or else last frame's eye.
    ListenerInputs li;
    li.pocket_mode = in.pocket_mode;
    li.arena = in.arena;
    li.predicted = in.predicted;
    li.latest_ships = in.latest_ships;
    li.camera = st.matrices.eye;
    li.view_yaw = in.camera_yaw;
    st.listener = listener_audio_frame(li);
    // The warriors' detail is measured from the listener (the own warrior,
    // else last frame's eye): this frame's place, never a camera that is
    // placed only after the warriors (at the world's origin before the
    // first frame, which drew every warrior coarse).
    b.lod_origin = st.listener.position;
    // The warriors.
    st.pose = in.pocket_mode ? pocket_camera_pose(in.clock_s, in.pocket != nullptr ? in.pocket->view_yaw : 0.0f)
                             : default_camera_pose(in.clock_s);
    if (in.harness_camera) in.harness_camera(st.pose);
    // The helm blend eases every frame: toward 1 while the predicted own
    // warrior steers the ship it stands on, else back toward 0.
    const bool at_helm = pf != nullptr && pf->drawn != nullptr && in.predicted != nullptr &&
                         local_helmsman(in, *in.predicted);
    st.helm += std::clamp(kHelmEaseRate * in.dt, 0.0f, 1.0f) * ((at_helm ? 1.0f : 0.0f) - st.helm);
    st.sounds.clear();
    st.haptics.clear();
    if (!in.world_hidden && pf != nullptr && pf->drawn != nullptr) {
        CombatantPassInputs ci;
        ci.previous = pf->previous != nullptr ? &pf->previous->snapshot : nullptr;
        ci.drawn = &pf->drawn->snapshot;
        if (pf->previous == pf->drawn) ci.previous = ci.drawn;
        ci.alpha = pf->alpha;
        ci.pair_interval_s = in.pair_interval_s;
        ci.extrapolation_s = pf->extrapolation_s;
        ci.dt = in.dt;
        ci.max_health = in.max_health;
        ci.local_entity = in.local_entity;
        ci.predicted = in.predicted;
        ci.camera_yaw = in.camera_yaw;
        ci.camera_pitch = in.camera_pitch;
        ci.first_person = !in.third_person;
        ci.tome_open = in.tome_open;
        ci.account_blend = in.account_blend;
        // The sights ease with the own warrior's state before its body is
        // drawn: this frame's blends choose its pose and whether it is seen
        // from inside its head, and the camera in the pass reads the same.
        // (They read its weapon, draw and phase, which the prediction or the
        // drawn record give the body as they are.) Under the open tome (drawn
        // over the world in VR only) neither the sights nor the camera run.
        for (const CombatantState& c : ci.drawn->combatants) {
            if (in.tome_open) break;
            if (c.entity_id == 0 || c.entity_id != in.local_entity) continue;
            step_sight_blends(st.sights, in.predicted != nullptr ? *in.predicted : c, in.account_blend, in.dt);
            break;
        }
        ci.bow_sight_blend = st.sights.bow;
        ci.tuning = in.tuning;
        ci.draw_bodies = in.draw_warriors;
        ci.studio_preview = studio_preview_shown(in);
        ci.listener = st.listener.position;
        ci.listener_yaw = st.listener.yaw;
        ci.listener_enclosed = st.listener.enclosed;
        ci.sounds = in.draw_warriors ? &st.sounds : nullptr;
        ci.haptics = in.draw_warriors && in.vr_haptics ? &st.haptics : nullptr;
        st.blob_casters.clear();
        st.blob_casters.reserve(kReservedBlobCasters);
        ci.blob_casters = in.draw_warriors ? &st.blob_casters : nullptr;
        ci.lights = in.draw_warriors ? &st.fx.lights : nullptr;
        ci.stamps = &st.fx.stamps;
        ci.trample = &st.fx.trample;
        ci.ripples = &st.fx.ripples;
        ci.droplets = &st.fx.droplets;
        ci.burning_skulls = &st.fx.burning_skulls;
        ci.particles = &st.fx.particles;
        // Last settled weather (this frame's is settled after the warriors).
        ci.weather_wetness = st.weather.now.wetness;
        ci.region_desc = in.region_desc;
        ci.spans = &st.fx.drawn_spans;
        ci.arena = in.arena;
        ci.biome = in.biome;
        ci.seed = in.region_seed;
        ci.clock_s = static_cast<float>(in.clock_s);
        interpolate_mounts(*ci.drawn, ci.previous, pf->alpha, st.mounts);
        st.predicted_mount_id =
            replace_predicted_mount(st.mounts, in.predicted, in.predicted_mount) ? in.predicted_mount->mount_id : 0;
        // The own steed between the prediction's last two input ticks (its
        // hooves are still heard from the newest, unblended).
        for (SkeletalMountNet& m : st.mounts)
            if (st.predicted_mount_id != 0 && m.mount_id == st.predicted_mount_id)
                m = blend_predicted_mount(*in.predicted_mount, in.predicted_mount_before, in.input_tick_fraction);
        ci.mounts = &st.mounts;
        ci.hit_flash = in.hit_flash;
        ci.layout = in.layout;
        ci.biomech_footwork = in.biomech_footwork;
        ci.vr_arms = in.vr && !in.tome_open;
        ci.vr_hands = in.vr_hands;
        ci.vr_head_tracked = in.vr && in.vr_head_tracked;
        ci.vr_head = in.vr_head;
        ci.vr_seachart = in.vr_seachart;
        ci.sight_smooth_pose = sight_draws_smooth_pose(st.sights);
        // The camera follows the own warrior when the pass reaches it (its
        // eye is the one the headset's forearm gauge faces); under the open
        // tome the eye and target stay where the frame put them above.
        if (!in.tome_open)
            ci.own_camera = [&st, &in, drawn_snap = ci.drawn](const CombatantState& placed, const ShipState* ship) {
                return follow_own_warrior(st, in, *drawn_snap, placed, ship);
            };
        const CombatantPassResult r = run_combatant_pass(st.combatants, ci, b);
        // The drawn snapshot's props, projectiles and barriers.
        RecordsInputs ri;
        ri.drawn = ci.drawn;
        ri.previous = ci.previous;
        ri.alpha = pf->alpha;
        ri.extrapolation_s = pf->extrapolation_s;
        ri.arena = in.arena;
        ri.biome = in.biome;
        ri.seed = in.region_seed;
        ri.clock_s = static_cast<float>(in.clock_s);
        ri.ships = &pf->ships;
        ri.predicted = in.predicted_shots;
        ri.layout = in.layout;
        ri.own_entity = in.local_entity;
        ri.studio_preview = studio_preview_shown(in);
        add_world_records(st.fx, ri, b);
        st.warriors_drawn = r.drawn;
        timer.lap(WorldPhase::Combatants);
        if (r.local_present) {
            st.local_known = true;
            st.local_position = r.local_state.pos;
        }
    }
    if (!in.world_hidden && in.add_after_warriors) in.add_after_warriors(b);
    add_frame_megafauna(st, in, ships, drawn);
    // The frame's splash droplets join the dust pool (before the impact dust
    // asks it for room); the blue and dim sparks as spinning boxes among the
    // world's meshes.
    if (!in.world_hidden) {
        droplets_into_dust_pool(st.fx);
        draw_spark_boxes(st.fx.particles, b);
    }
    // The pipeline draws the batch by its ranges alone: what the last
    // builders left open becomes a range of its own, with neither flag.
    b.flush_shadow_range(false, false);
    timer.lap(WorldPhase::Camera);
    // Matrices (GL: clip depth -1..1, origin bottom-left) and the lit block.
    const bool rts = in.overhead_view;
    Vec3 eye = st.pose.eye, target = st.pose.target;
    apply_account_panel_pull(eye, target, in.account_blend, in.tome_open, in.arena);
    st.matrices = build_camera_matrices(eye, target, in.fov_setting, in.window_w, in.window_h,
                                        camera_far_distance(in.arena, in.in_generated_level, in.layout_kind, rts),
                                        false, false);
    b.fx_right = st.matrices.billboard_right;
    b.fx_up = st.matrices.billboard_up;
    const PassTier tier = pass_tier_for(in.tier);
    FrameUniformInputs u;
    u.eye = st.matrices.eye;
    u.time_s = in.clock_s;
    u.arena = in.arena;
    u.biome = in.biome;
    u.tier = in.tier;
    u.sun_map_px = tier.csm_tile;
    u.filter_taps = tier.shadow_taps;
    u.hdr16_bloom = in.hdr16 && tier.bloom;
    u.half_depth = tier.gtao;
    u.sky_occlusion = tier.sky_occlusion && (in.debug.layer_mask & render_diag::kLayerSkyOcclusion) != 0;
    u.far_plane = st.matrices.far_plane;
    u.sun_dir = kSunDirection;
    u.focus = st.local_known ? st.local_position : st.pose.focus_valid ? st.pose.focus : st.matrices.target;
    st.focus_point = u.focus;
    // The pocket companion's focus, its crypt stage, is the player's own too.
    u.focus_is_warrior = st.local_known || in.pocket_mode;
    // The camera's focus on the warrior it follows (the see-through dither).
    u.camera_focus = st.pose.focus;
    u.camera_focus_valid = st.local_known && st.pose.focus_valid;
    u.region_seed = in.region_seed;
    if (drawn != nullptr) {
        u.shelf_markers[0] = {drawn->chart_pin_active != 0, drawn->chart_pin_x, drawn->chart_pin_z};
        u.shelf_markers[1] = {drawn->sky_beacon_active != 0, drawn->sky_beacon_cell_x, drawn->sky_beacon_cell_z};
    }
    u.studio_levels = in.studio_levels;
    u.debug_view = in.debug.debug_view;
    u.debug_param = in.debug.debug_param;
    // Blob shadows around the focus (drawn only without a sun shadow map).
    // Without the own warrior the blobs are chosen round the frame's default
    // focus (the hub's middle, or the pocket crypt's stage), not round the
    // camera's target that the shadow views centre on then.
    select_blob_shadows(st.blob_casters, st.local_known ? st.local_position : st.pose.focus, kMaxBlobShadows,
                        st.blobs);
    u.blobs.clear();
    for (const BlobCaster& b : st.blobs) u.blobs.push_back({b.centre, b.radius});
    // Fire zones of the drawn snapshot's cells, on the ground and on the
    // decks of the frame's ships, where the fire's light and plumes burn.
    st.fire_cells.clear();
    if (pf != nullptr && pf->drawn != nullptr) {
        const WorldSnapshotMsg& snap = pf->drawn->snapshot;
        collect_fire_zones(snap.fire_cells, snap.tick, in.arena, in.biome, in.region_seed, &ships, st.fire_cells);
    }
    select_fire_zones(st.fire_cells, u.focus, st.fire_zones);
    u.fire_zones = st.fire_zones;
    // Ship wakes: the own ship, then owned ships, then the nearest.
    st.wake_ships.clear();
    if (pf != nullptr)
        for (const ShipState& sh : pf->ships) st.wake_ships.push_back({sh.ship_id, sh.owner_id, sh.pos, sh.vel, sh.yaw});
    const uint64_t own_ship = in.predicted != nullptr ? in.predicted->parent_ship_id : 0;
    select_ship_wakes(st.wake_ships, own_ship, in.local_player, u.focus, st.wakes);
    u.wakes = st.wakes;
    // The weather: the local model or the server's bytes, and the wind.
    const OceanWindState wind = pf != nullptr ? pf->wind : OceanWindState{};
    settle_weather(st.weather, pf != nullptr ? pf->world_time_s : in.clock_s, in.dt, in.latest, wind);
    u.wind_dir = wind.dir;
    u.wind_strength = st.weather.wind_strength;
    if (!in.world_hidden) {
        // The bows slam where the newer snapshot puts the ships (none
        // without one).
        BowSprayInputs bi;
        bi.arena = in.arena;
        bi.ships = drawn != nullptr ? &drawn->ships : nullptr;
        bi.world_time_s = static_cast<float>(pf != nullptr ? pf->world_time_s : in.clock_s);
        bi.clock_s = static_cast<float>(in.clock_s);
        bi.wind_dir = wind.dir;
        bi.wind_strength = st.weather.wind_strength;
        emit_bow_spray(st.fx, bi);
    }
    u.storm = st.weather.now.intensity;
    u.wetness = st.weather.now.wetness;
    u.lightning = st.weather.now.flash;
    // The ship the player is heard on, and thunder.
    const Vec3 listener = st.listener.position;
    ShipSoundInputs sh;
    sh.arena = in.arena;
    // The heard ship's bytes and place are the drawn snapshot's own record
    // (the shanty notes read the same list).
    sh.ships = drawn != nullptr ? &drawn->ships : nullptr;
    sh.standing_on = in.predicted != nullptr ? in.predicted->parent_ship_id : 0;
    sh.player_id = in.local_player;
    sh.dt = in.dt;
    sh.clock_s = in.clock_s;
    sh.listener = listener;
    sh.listener_yaw = st.listener.yaw;
    if (!in.world_hidden) {
        step_ship_sounds(st.ship_sounds, sh, st.sounds);
        thunder_sound(st.weather.now, listener, st.listener.yaw,
                      is_arena_point_exposed_to_sky_cpu(in.arena, in.layout, in.region_desc, listener), st.listener.enclosed,
                      st.sounds);
    }
    fill_frame_uniforms(st.fs, u);
    // The QA view's switch for the sun cascades turns their sampling off
    // alone: the map still exists, so no blob shadows stand in for them.
    if ((in.debug.layer_mask & render_diag::kLayerSunCsm) == 0) st.fs.u_fx_flags[0] = 0.0f;
    timer.lap(WorldPhase::Uniforms);
    // The parchment map's marks.
    if (in.layout != nullptr && in.predicted != nullptr) mark_explored(st.explored, *in.layout, in.predicted->pos);
    // Splashes, sparks (bouncing off the ground) and dust as camera-facing quads.
    SparkFloor floor = frame_spark_floor(in);
    if (!in.world_hidden)
        step_dust_pulse(st.fx.dust_pulse, in.dt, in.arena, in.layout, in.region_desc, st.fx.lights, st.fx.particles);
    if (in.world_hidden) st.fx.fx.clear();
    else
        finish_world_particles(st.fx, in.dt, static_cast<float>(in.clock_s), in.third_person, st.matrices.eye,
                               st.matrices.billboard_right, st.matrices.billboard_up, &floor, st.sights.bow);
    // Mounts, pets and wildlife (not over the studio's preview), then the
    // rest of the ambient layer.
    st.creatures.mounts_drawn = st.creatures.pets_drawn = st.creatures.birds_drawn = 0;
    if (!in.world_hidden && pf != nullptr && pf->drawn != nullptr && !studio_preview_shown(in))
        add_frame_creatures(st, in);
    if (!in.world_hidden) add_frame_ambient(st, in, drawn, ships, wind, listener);
    timer.lap(WorldPhase::Effects);
    // Grass, pavers and underwater life around the camera.
    stream_frame_instances(st, in, drawn);
    timer.lap(WorldPhase::Streaming);
    // The streaming's pavers and underwater share of its time.
    const float rest = std::clamp(st.streaming.pavers_underwater_ms, 0.0f, st.phase_ms[static_cast<size_t>(WorldPhase::Streaming)]);
    st.phase_ms[static_cast<size_t>(WorldPhase::Streaming)] -= rest;
    st.phase_ms[static_cast<size_t>(WorldPhase::PaversUnderwater)] = rest;
}

namespace {

// The paving-stone variants and the kelp and fish templates, made and
// uploaded once.
void ensure_templates(WorldFrameState& st, RenderPipeline& rp) {
    if (!st.templates_tried) {
        st.templates_tried = true;
        TemplateMeshes m;
        build_template_meshes(m, st.underwater_library);
        rp.upload_paver_meshes(m.paver_verts, m.paver_indices, m.paver_ranges);
        rp.upload_underwater_meshes(m.underwater_verts, m.underwater_indices, m.underwater_ranges);
    }
    st.templates_ready = rp.pavers.ready() && rp.underwater.ready();
}

// The effect quads, grass blades, pavers and underwater instances, each
// capped by its buffer.
void upload_streamed(WorldFrameState& st, RenderPipeline& rp) {
    const std::vector<FxVertex>& fx = st.fx.fx.verts;
    const size_t fx_n = std::min(fx.size(), static_cast<size_t>(kEffectVertexCapacity));
    if (fx_n > 0 && rp.fx_verts.id != 0) gfx::update_buffer(rp.fx_verts, {fx.data(), fx_n * sizeof(FxVertex)});
    InstanceStreaming& s = st.streaming;
    if (s.grass_upload && rp.grass_instances.id != 0)
        gfx::update_buffer(rp.grass_instances, {s.grass_blades.data(),
                                                static_cast<size_t>(s.grass_blade_count) * sizeof(GpuGrassInstance)});
    if (rp.grass_instances.id == 0) s.grass_blade_count = 0;
    const std::vector<GpuInstanceData>& pav = s.pavers.packed();
    if (s.pavers_changed && !pav.empty() && rp.pavers.instances.id != 0)
        gfx::update_buffer(rp.pavers.instances, {pav.data(), std::min(pav.size(), static_cast<size_t>(kPaverUploadCap)) *
                                                                  sizeof(GpuInstanceData)});
    if (s.underwater_draw.uploaded > 0 && rp.underwater.instances.id != 0)
        gfx::update_buffer(rp.underwater.instances,
                           {s.underwater.instances.data(), s.underwater_draw.uploaded * sizeof(GpuInstanceData)});
}

// The packed kit, bone and still-piece instances uploaded.
void upload_instances(WorldFrameState& st, RenderPipeline& rp) {
    const std::vector<GpuInstanceData>& kits = st.kit_instances.packed;
    if (!kits.empty() && rp.kit_instances.id != 0)
        gfx::update_buffer(rp.kit_instances, {kits.data(), kits.size() * sizeof(GpuInstanceData)});
    const std::vector<GpuBoneInstance>& bones = st.bone_instances.packed;
    if (!bones.empty() && rp.bone_instances.id != 0)
        gfx::update_buffer(rp.bone_instances, {bones.data(), bones.size() * sizeof(GpuBoneInstance)});
    if (!rp.upload_still_pieces(st.piece_instances) && !st.piece_instances.packed.empty()) st.pieces_failed = true;
}

}  // namespace

void play_frame_music(WorldFrameState& st, const WorldFrameInputs& in, SfxEngine& sfx) {
    if (in.playout == nullptr || in.playout->drawn == nullptr) return;
    const MusicRequest m = step_music_state(st.music_intensity, in.playout->drawn->snapshot, in.dt);
    sfx.update_music_state(in.arena, m.intensity, m.forced, m.tick, m.shanty);
    sfx.pump_web_audio();
    ShantyInputs si;
    si.snap = &in.playout->drawn->snapshot;
    si.alpha = in.playout->alpha;
    si.extrapolation_s = in.playout->extrapolation_s;
    si.local_entity = in.local_entity;
    si.arena = in.arena;
    si.layout = in.layout;
    si.listener = st.listener.position;
    si.listener_yaw = st.listener.yaw;
    si.enclosed = st.listener.enclosed;
    st.shanty_sounds.clear();
    step_shanty_notes(st.shanty_step, m.shanty, si, st.shanty_sounds);
    play_world_sounds(sfx, st.shanty_sounds);
}

bool world_frame_stereo(const WorldFrameInputs& in) { return in.stereo != nullptr && in.eye_targets != nullptr; }

LightCullView world_light_cull_view(const WorldFrameInputs& in, const CameraMatrices& m) {
    return light_cull_view(m.fov_y, m.aspect, world_frame_stereo(in));
}

TargetRequest world_target_request(const WorldFrameInputs& in) {
    return frame_target_request(in.window_w, in.window_h, in.render_scale, pass_tier_for(in.tier), in.msaa_samples,
                                world_frame_stereo(in));
}

void upload_world_frame(WorldFrameState& st, RenderPipeline& rp) {
    PhaseTimer timer{st.phase_ms};
    ensure_templates(st, rp);
    const size_t listed = st.batch.vertices.size();
    rp.reserve_dynamic_vertices(dynamic_draw_count(listed, rp.dynamic_capacity));
    report_dynamic_overflow(st, listed, rp.dynamic_capacity);
    render_diag::watch_world_vertices(st.watchdog, listed, rp.dynamic_capacity);
    render_diag::watch_fx_vertices(st.watchdog, st.fx.fx.verts.size(), kEffectVertexCapacity);
    render_diag::watch_point_proxies(st.watchdog, st.batch.shadow_proxy_vertices.size());
    const int draw = dynamic_draw_count(listed, rp.dynamic_capacity);
    if (draw > 0 && rp.dynamic_verts.id != 0)
        gfx::update_buffer(rp.dynamic_verts, {st.batch.vertices.data(), static_cast<size_t>(draw) * sizeof(GpuVertex)});
    // The warriors' point-shadow proxies, for the point faces.
    const std::vector<GpuVertex>& proxies = st.batch.shadow_proxy_vertices;
    const int proxy_n = point_proxy_upload_count(proxies.size());
    if (proxy_n > 0 && rp.proxy_verts.id != 0)
        gfx::update_buffer(rp.proxy_verts, {proxies.data(), static_cast<size_t>(proxy_n) * sizeof(GpuVertex)});
    upload_streamed(st, rp);
    upload_instances(st, rp);
    timer.lap(WorldPhase::Uploads);
}

void submit_world_frame(WorldFrameState& st, const WorldFrameInputs& in, RenderPipeline& rp,
                        render_diag::FrameRenderProfiler& profiler, PassErrorLog& log,
                        const std::function<void()>& before_passes) {
    const PassTier tier = pass_tier_for(in.tier);
    const TargetRequest want = world_target_request(in);
    rp.ensure_targets(want.width, want.height, want.render_scale, want.csm_tile_size, want.point_shadows,
                      want.msaa_samples, want.bloom, want.gtao, want.sky_occlusion);
    FrameInputs f = pass_inputs(st, in, rp);
    if (f.stereo) {
        const TargetSizes& z = rp.targets.sizes;
        in.eye_targets->ensure_left_eye_cache(z.scene.w, z.scene.h, rp.hdr_format, z.bloom[0].w, z.bloom[0].h,
                                              rp.hdr_format);
    }
    // The light cull's time runs from the ensured targets.
    PhaseTimer timer{st.phase_ms};
    // Lights: culled into slots and tiles, the moved casters' slots marked,
    // the ripples in the last row, and the light data image uploaded.
    LightManager& lights = st.fx.lights;
    if (!in.dynamic_lights || in.world_hidden) lights.clear();
    const bool point_shadows = tier.point_shadows && rp.targets.point_atlas.id != 0 &&
                               (in.debug.layer_mask & render_diag::kLayerPointShadows) != 0;
    const Vec3 focus = st.focus_point;
    const LightCullView cull_view = world_light_cull_view(in, st.matrices);
    lights.finalize_and_cull(focus, st.matrices.eye, st.matrices.view, cull_view.tan_half_fov_y, cull_view.aspect,
                             static_cast<float>(in.clock_s), point_shadows, st.matrices.depth01);
    if (point_shadows) lights.evaluate_slot_dirty_flags(in.arena, st.fx.stamps, rp.targets.point_atlas_recreated);
    st.fx.ripple_count = st.fx.ripples.pack_gpu_arrays(static_cast<float>(in.clock_s), st.fx.ripple_a, st.fx.ripple_b);
    lights.write_ripple_texels(st.fx.ripple_a, st.fx.ripple_b);
    upload_light_data(rp, lights);
    render_diag::watch_light_tiles(st.watchdog, lights.tile_overflow_count());
    set_light_uniforms(f.fs, lights, select_focus_torch(in.arena, focus, in.layout), point_shadows, st.fx.ripple_count);
    f.point_slots = point_shadows ? &lights.slots() : nullptr;
    st.driver_write_ms = gfx::frame_stats().write_ms;
    timer.lap(WorldPhase::LightCull);
    // What the streamed and effect steps drew.
    const InstanceStreaming& s = st.streaming;
    f.fx_vertex_count = static_cast<int>(std::min(st.fx.fx.verts.size(), static_cast<size_t>(kEffectVertexCapacity)));
    f.grass_blade_count = s.grass_blade_count;
    f.grass_ring_centre = s.grass_centre;
    std::array<std::array<float, 4>, 8> boots{};
    f.trample_count = collect_grass_trample_spheres(s.grass_centre, st.fx.trample, boots);
    for (int i = 0; i < f.trample_count; ++i) std::copy(boots[i].begin(), boots[i].end(), f.trample[i]);
    f.scene.paver_slices = st.templates_ready ? &s.pavers.slices() : nullptr;
    f.scene.kelp_count = s.underwater_draw.kelp;
    f.scene.fish_first = s.underwater_draw.fish_first;
    f.scene.fish_count = s.underwater_draw.fish;
    f.scene.kits = &st.kit_instances;
    f.scene.bones = &st.bone_instances;
    f.scene.pieces = &st.piece_instances;
    // The interface is built over this frame's view before the passes that
    // draw it; its time is the caller's.
    if (before_passes) {
        before_passes();
        timer.restart();
    }
    record_frame(rp, f, profiler, log);
    timer.lap(WorldPhase::Passes);
    ++st.frames;
    render_diag::add_cpu_phase(profiler, render_diag::CpuPhase::SimNetPredict, st.frame_to_caches_ms);
    for (size_t i = 0; i < st.phase_ms.size(); ++i) {
        st.phase_total_ms[i] += st.phase_ms[i];
        // With the interface built first, the caller times the submission
        // from the interface's end, the passes among it.
        if (before_passes && static_cast<WorldPhase>(i) == WorldPhase::Passes) continue;
        render_diag::add_cpu_phase(profiler, profiler_phase_of(static_cast<WorldPhase>(i)), st.phase_ms[i]);
    }
    render_diag::note_static_world_rebuilds(profiler, st.caches.scene_rebuilds, st.scene_rebuilds_profiled);
}

std::string world_frame_figures(const WorldFrameState& st) {
    std::string s = "frames=" + std::to_string(st.frames);
    const double n = static_cast<double>(std::max<uint64_t>(st.frames, 1));
    char buf[64];
    for (int i = 0; i < kWorldPhaseCount; ++i) {
        std::snprintf(buf, sizeof buf, " %s=%.3f", world_phase_name(static_cast<WorldPhase>(i)),
                      st.phase_total_ms[static_cast<size_t>(i)] / n);
        s += buf;
    }
    std::snprintf(buf, sizeof buf, " warriors=%d rebuilds=%llu footsteps=%llu", st.warriors_drawn,
                  static_cast<unsigned long long>(st.caches.total_rebuilds),
                  static_cast<unsigned long long>(st.sounds.total));
    return s + buf + " " + render_diag::watchdog_figures(st.watchdog);
}

std::vector<float> ripple_band_triangles(const WorldFxState& fx, const Vec3& eye) {
    std::vector<float> out;
    if (!std::isfinite(fx.ripple_level)) return out;
    const int n = std::clamp(fx.ripple_count, 0, kRippleSlots);
    for (int k = 0; k < n; ++k) {
        const float* a = &fx.ripple_a[static_cast<size_t>(4 * k)];
        if (std::hypot(a[0] - eye.x, a[1] - eye.z) > kRippleDrawRange_m) continue;
        const float width = ripple_band_half_width(a[3]);
        const float inner = std::max(a[2] - width, kRippleMinRadius_m), outer = a[2] + width;
        if (!(outer > inner)) continue;
        for (int i = 0; i < kRippleBandSegments; ++i) {
            const float t0 = tw::kTwoPi * static_cast<float>(i) / kRippleBandSegments;
            const float t1 = tw::kTwoPi * static_cast<float>(i + 1) / kRippleBandSegments;
            const auto at = [&](float r, float t) {
                out.insert(out.end(), {a[0] + r * std::cos(t), fx.ripple_level, a[1] + r * std::sin(t)});
            };
            at(inner, t0), at(outer, t0), at(outer, t1);
            at(inner, t0), at(outer, t1), at(inner, t1);
        }
    }
    return out;
}

std::vector<uint8_t> capture_mesh_bytes(const WorldFrameState& st, int width, int height) {
    std::vector<uint8_t> out;
    const auto put = [&out](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    const auto put_u32 = [&put](uint32_t v) { put(&v, sizeof v); };
    put("TWMS", 4);
    put_u32(static_cast<uint32_t>(width));
    put_u32(static_cast<uint32_t>(height));
    put(st.matrices.view_proj.m.data(), sizeof(float) * 16);
    const std::vector<GpuVertex>& cave = st.caches.cave_vertices;
    // The ships' parts and the kraken's body and arms, as vertex ranges of the batch.
    struct SeaSpan {
        uint32_t kind, first, end;
    };
    std::vector<SeaSpan> sea;
    const auto add_sea = [&sea](uint32_t kind, uint32_t first, uint32_t end) {
        if (end > first) sea.push_back({kind, first, end});
    };
    for (const ShipDrawnParts& p : st.ship_parts) {
        add_sea(ship_capture_span_kind(p.hull_class, ShipCapturePart::Hull), p.first, p.hull_end);
        add_sea(ship_capture_span_kind(p.hull_class, ShipCapturePart::Oars), p.hull_end, p.oars_end);
        add_sea(ship_capture_span_kind(p.hull_class, ShipCapturePart::Rig), p.oars_end, p.end);
    }
    add_sea(kCaptureKrakenBodySpan, st.kraken_span.first, st.kraken_span.arms);
    add_sea(kCaptureKrakenArmsSpan, st.kraken_span.arms, st.kraken_span.end);
    // The effect quads drawn (two triangles each) and the bands of the live
    // ripples where the water program bends the surface.
    const size_t fx_verts =
        st.capture_effects ? std::min(st.fx.fx.verts.size(), static_cast<size_t>(kEffectVertexCapacity)) : 0;
    const std::vector<float> bands = st.capture_effects ? ripple_band_triangles(st.fx, st.matrices.eye)
                                                        : std::vector<float>{};
    const size_t effect_spans = (fx_verts >= 3 ? 1 : 0) + (bands.empty() ? 0 : 1);
    put_u32(static_cast<uint32_t>(st.fx.drawn_spans.size() + sea.size() + effect_spans + (cave.empty() ? 0 : 1)));
    const SkeletonAssetLibrary& skeleton = st.batch.skeletons();
    // Each (bone, level) list's instances the span added, with the library
    // mesh the renderer draws for them.
    const auto for_span_bones = [&](const DrawnSpan& s, auto&& each) {
        for (size_t b = 0; b < st.bone_instances.lists.size(); ++b)
            for (size_t l = 0; l < kBoneLevels; ++l) {
                const size_t k = b * kBoneLevels + l;
                const std::vector<GpuBoneInstance>& list = st.bone_instances.lists[b][l];
                const size_t end = std::min<size_t>(s.bones_after[k], list.size());
                const BoneMeshTemplate& t = skeleton.bones[b];
                for (size_t i = std::min<size_t>(s.bones_before[k], end); i < end; ++i)
                    each(list[i], t.lod_verts[l], t.lod_indices[l]);
            }
    };
    // Each still-piece instance the span added, with its piece.
    const PieceInstanceBatch& pieces = st.piece_instances;
    const auto for_span_pieces = [&](const DrawnSpan& s, auto&& each) {
        const size_t end = std::min<size_t>(s.pieces_after, pieces.instances.size());
        for (size_t i = std::min<size_t>(s.pieces_before, end); i < end; ++i) {
            const PieceInstance& p = pieces.instances[i];
            if (p.piece < pieces.pieces.size()) each(pieces.pieces[p.piece], p.data);
        }
    };
    for (const DrawnSpan& s : st.fx.drawn_spans) {
        if (s.effect_quads) {
            // A span of the effect batch: its whole triangles drawn.
            const size_t drawn = std::min(st.fx.fx.verts.size(), static_cast<size_t>(kEffectVertexCapacity));
            const size_t end = std::min<size_t>(static_cast<size_t>(s.first) + s.count, drawn);
            const size_t first = std::min<size_t>(s.first, end);
            const size_t count = (end - first) - (end - first) % 3;
            put_u32(static_cast<uint32_t>(s.kind));
            put_u32(static_cast<uint32_t>(count));
            for (size_t i = first; i < first + count; ++i) put(st.fx.fx.verts[i].pos, sizeof(float) * 3);
            continue;
        }
        const size_t end = std::min<size_t>(static_cast<size_t>(s.first) + s.count, st.batch.vertices.size());
        const size_t first = std::min<size_t>(s.first, end);
        size_t count = end - first;
        for_span_bones(s, [&](const GpuBoneInstance&, const std::vector<BoneMeshVert>& verts,
                              const std::vector<uint32_t>& indices) {
            count += indices.size() - indices.size() % 3;
            (void)verts;
        });
        for_span_pieces(s, [&](const PieceMesh& m, const GpuInstanceData&) { count += m.count; });
        put_u32(static_cast<uint32_t>(s.kind));
        put_u32(static_cast<uint32_t>(count));
        for (size_t i = first; i < end; ++i) put(st.batch.vertices[i].pos, sizeof(float) * 3);
        for_span_bones(s, [&](const GpuBoneInstance& g, const std::vector<BoneMeshVert>& verts,
                              const std::vector<uint32_t>& indices) {
            for (size_t i = 0; i < indices.size() - indices.size() % 3; ++i) {
                static constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
                const float* p = indices[i] < verts.size() ? verts[indices[i]].pos : kOrigin;
                float w[3];
                for (int r = 0; r < 3; ++r) {
                    const float* row = r == 0 ? g.m0 : r == 1 ? g.m1 : g.m2;
                    w[r] = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
                }
                put(w, sizeof w);
            }
        });
        for_span_pieces(s, [&](const PieceMesh& m, const GpuInstanceData& d) {
            for (uint32_t v = m.first; v < m.first + m.count; ++v)
                put(expand_piece_vertex(pieces.library_vertices[v], d).pos, sizeof(float) * 3);
        });
    }
    for (const SeaSpan& s : sea) {
        const size_t end = std::min<size_t>(s.end, st.batch.vertices.size());
        const size_t first = std::min<size_t>(s.first, end);
        const size_t count = (end - first) - (end - first) % 3;
        put_u32(s.kind);
        put_u32(static_cast<uint32_t>(count));
        for (size_t i = first; i < first + count; ++i) put(st.batch.vertices[i].pos, sizeof(float) * 3);
    }
    if (fx_verts >= 3) {
        const size_t count = fx_verts - fx_verts % 3;
        put_u32(kCaptureEffectQuadsSpan);
        put_u32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) put(st.fx.fx.verts[i].pos, sizeof(float) * 3);
    }
    if (!bands.empty()) {
        put_u32(kCaptureRippleBandsSpan);
        put_u32(static_cast<uint32_t>(bands.size() / 3));
        put(bands.data(), bands.size() * sizeof(float));
    }
    if (!cave.empty()) {
        const size_t count = cave.size() - cave.size() % 3;
        put_u32(kCaptureCaveRockSpan);
        put_u32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) put(cave[i].pos, sizeof(float) * 3);
    }
    return out;
}

}  // namespace tw
