/*
 * Audits the surroundings of the player's own warrior by comparing what is simulated with what is
 * drawn, and reports the result as JSON. One pass finds the foot's world position, the region's
 * seeds and the floor, then hands a single findings record through separate checks for camera,
 * colliders, ships, buffers and meshes before it draws the verdict. The mesh scan writes into a
 * report in the shared QA state, so the audit, the diagnostics reply and the support report all
 * read the latest scan, which may be older than the frame. The builders at the end wrap the audit
 * and the diagnostics for tools, support reports and repro bundles.
 */
#include "client/qa/geometry_audit.h"

#include "client/qa/agent_json.h"
#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "client/windows/support_reports.h"
#include "client/qa/agent_state.h"
#include "client/qa/agent_tools.h"
#include "client/qa/diagnostics_json.h"
#include "client/qa/qa_state.h"
#include "client/qa/server_telemetry.h"
#include "shared/world/island_content.h"
#include "shared/ecology/living_flora.h"
#include "shared/ecology/flora_plant_state.h"
#include "client/render/gpu_types.h"
#include "client/render/mesh_scan.h"
#include "client/session/vr_helpers.h"
#include "shared/world/terrain_noise.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/arena_props.h"
#include "shared/world/great_isle.h"
#include "shared/world/island_props.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

using qa::fixed;

constexpr uint8_t kQaBiomes = 5;
constexpr uint8_t kStateGroundedBit = 1u << 0;
constexpr uint8_t kPhaseRising = static_cast<uint8_t>(CombatPhase::RisingFromGrave);
constexpr float kCameraPivotRise_m = 1.48f;
constexpr float kSwimFloorBelow_m = -0.55f, kSwimFootAbove_m = 0.25f;
// The cell size over which seabed_under interpolates island heights.
constexpr float kIslandGrid_m = 2.0f;
constexpr int32_t kCollisionScatter = -1;  // the collision builders' scatter level
// Upper limit of a repro request, tied to the ring's size because more inputs than that are never
// held.
constexpr size_t kMaxReproSamples = kQaInputRingSize;

// The region's biome and seed as every audit query uses them.
void audit_seeds(const ClientApp& a, ArenaId arena, IslandBiome& biome, uint64_t& seed) {
    const ProcgenDesc& pg = a.session.level.desc;
    // The remainder keeps the cast within the five biomes: palette 7 becomes biome 2.
    const uint8_t b = static_cast<uint8_t>(pg.palette % kQaBiomes);
    biome = static_cast<IslandBiome>(b);
    // Just the hub with seed 0 takes the fixed prop seed. A seed of 0 in another arena, or a
    // nonzero one in the hub, goes through island_effective_seed.
    seed = pg.seed == 0 && arena == ArenaId::GraveyardHub ? arena_box_detail::kHubIslandPropSeed
                                                           : island_effective_seed(pg.seed, biome);
}

// Height is ignored on purpose of matching: a box is placed by its centre and a prop by its own
// position, so their y may differ although they belong together.
float plan_distance(const Vec3& p, const Vec3& q) { return std::hypot(p.x - q.x, p.z - q.z); }

// Step 9a: the region's living flora stands in for the island's seeded trees
// when it has plants (hub and biome islands, no studio preview); its time.
bool audit_flora_mode(const ClientApp& a, ArenaId arena, uint32_t& time) {
    const ClientSession& s = a.session;
    if (s.studio.active || (arena != ArenaId::GraveyardHub && arena != ArenaId::BiomeIsland)) return false;
    if (s.flora.sim.plants.empty()) return false;
    // Written just before the true return; on false the caller's value stays as it was. With no
    // snapshot held the flora is taken at tick 0.
    time = flora_time_from_tick(s.current.held ? s.current.snapshot.tick : 0, 0);
    return true;
}

// Step 9b in flora mode: the island's props whose paired obstacle is a tree
// give way to the live plants (rocks, props past the obstacles and the
// cemetery's stay).
void flora_props(const LivingFloraSim& sim, uint64_t seed, IslandBiome biome, size_t island_first, uint32_t time,
                 std::vector<PlacedWorldProp>& props) {
    // Props and obstacles are paired by position in their lists: with island_first 40, prop 43
    // belongs to obstacle 3. The seed and biome must therefore be the ones the props were
    // scattered with, and nothing may reorder or remove props before this point.
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(seed, biome);
    std::vector<PlacedWorldProp> kept(props.begin(), props.begin() + static_cast<std::ptrdiff_t>(island_first));
    for (size_t i = island_first; i < props.size(); ++i) {
        const size_t k = i - island_first;
        if (k < obstacles.size() && obstacles[k].is_rock == 0) continue;
        kept.push_back(props[i]);
    }
    props = std::move(kept);
    scatter_living_flora_props(sim, time, -1, props);
}

// Step 9c in flora mode: a tree box stands only while no felled plant lies
// within 0.75 m of it; the live plants' trunk boxes join.
void flora_boxes(const LivingFloraSim& sim, uint32_t time, std::vector<ArenaBox>& boxes) {
    constexpr float kFelledReach_m = 0.75f;
    // The felled trees' boxes must go before the live trunks are appended. In the other order a
    // live plant standing within 0.75 m of a felled one would lose its box too.
    std::erase_if(boxes, [&sim](const ArenaBox& b) {
        if (b.kind != ArenaObstacleKind::TreeTrunk) return false;
        return std::any_of(sim.plants.begin(), sim.plants.end(), [&b](const FloraPlantSlot& p) {
            return p.alive == 0 && plan_distance(p.position, b.center) <= kFelledReach_m;
        });
    });
    std::vector<ScatterColliderBox> trunks;
    emit_living_flora_collider_boxes(sim, time, trunks);
    for (const ScatterColliderBox& t : trunks) {
        ArenaBox box;
        box.center = t.center;
        box.half_extents = t.half_extents;
        box.color = t.color;
        box.rotation = t.rotation;
        // Scatter boxes carry no kind over here, so the trunks are marked like the arena's own
        // tree boxes.
        box.kind = ArenaObstacleKind::TreeTrunk;
        boxes.push_back(box);
    }
}

// Step 9: solid props drawn near the foot that have no collision box.
void check_solid_colliders(const ClientApp& a, ArenaId arena, IslandBiome biome, uint64_t seed, AuditFindings& f) {
    // A region with its own layout isn't built from the scatter functions below, so its prop
    // counts keep their initial values and can't fail the audit.
    if (a.session.level.layout_present) return;
    std::vector<PlacedWorldProp> props;
    size_t island_first = 0;
    uint64_t island_seed = seed;
    IslandBiome island_biome = biome;
    if (arena == ArenaId::GraveyardHub) {
        scatter_graveyard_cemetery_props(kGraveyardHumanSpawns, props);
        // Marks where the cemetery's props end. flora_props copies the ones before it unchanged
        // and pairs the rest with island obstacles.
        island_first = props.size();
        island_seed = arena_box_detail::kHubIslandPropSeed;
        island_biome = IslandBiome::HomeFjord;
        scatter_island_props(island_seed, island_biome, kCollisionScatter, props);
    } else if (arena == ArenaId::BiomeIsland) {
        scatter_island_props(seed, biome, kCollisionScatter, props);
    } else if (arena == ArenaId::ForestVoid) {
        scatter_forest_void_props(props);
    } else {
        return;
    }
    std::vector<ArenaBox> boxes = build_arena_static_boxes_ext(arena, biome, seed, true);
    uint32_t flora_time = 0;
    // Props and boxes must both switch to the live plants, at the same flora time. Changing one
    // list alone would leave trees without boxes, or boxes without trees, and the matching below
    // would report false gaps.
    if (audit_flora_mode(a, arena, flora_time)) {
        const LivingFloraSim& sim = a.session.flora.sim;
        flora_props(sim, island_seed, island_biome, island_first, flora_time, props);
        flora_boxes(sim, flora_time, boxes);
    }
    for (const PlacedWorldProp& p : props) {
        if (p.non_solid != 0 || plan_distance(p.pos, f.foot) > kSolidPropReach_m) continue;
        ++f.solid_props_within_14m;
        // A box of whatever kind will do, as long as its centre is near enough in plan. Boxes
        // aren't used up by a match, so one box can cover several props standing close together.
        const bool matched = std::any_of(boxes.begin(), boxes.end(), [&p](const ArenaBox& b) {
            return plan_distance(b.center, p.pos) <= kColliderMatch_m;
        });
        if (!matched) ++f.unmatched_solid_props;
    }
    // One issue carries the whole count, unlike the ship check, which adds an issue for each
    // grounded ship.
    if (f.unmatched_solid_props > 0) {
        f.issues.push_back("Found " + std::to_string(f.unmatched_solid_props) +
                           " SolidCollider prop(s) within 14m missing server ArenaBox");
    }
}

// The seabed under a ship, by arena.
float seabed_under(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p) {
    if (arena == ArenaId::GraveyardHub) return support_floor_y(p.x, p.z, p.y, nullptr, false);
    if (arena == ArenaId::OpenOcean) return ocean_seabed_height(p.x, p.z);
    if (arena != ArenaId::BiomeIsland) return arena_floor_height(arena, p.x, p.z);
    // Rounds down to the cell's corner, for negative coordinates too: x = -3 gives x0 = -4 and fx
    // = 0.5. Truncation would pick the wrong cell there.
    const float x0 = std::floor(p.x / kIslandGrid_m) * kIslandGrid_m, z0 = std::floor(p.z / kIslandGrid_m) * kIslandGrid_m;
    // Rounding in the division could push a fraction slightly out of range; the clamp keeps the
    // result an interpolation within the cell.
    const float fx = std::clamp((p.x - x0) / kIslandGrid_m, 0.0f, 1.0f);
    const float fz = std::clamp((p.z - z0) / kIslandGrid_m, 0.0f, 1.0f);
    const auto h = [&](float x, float z) { return sample_island_height(seed, biome, x, z); };
    const float h00 = h(x0, z0), h11 = h(x0 + kIslandGrid_m, z0 + kIslandGrid_m);
    // The cell is split into two triangles along the diagonal from h00 to h11, and the larger
    // fraction picks the triangle. With h00 = -3, h10 = -2, h11 = -1, fx = 0.75 and fz = 0.25 the
    // height is -3 + 0.75 + 0.25 = -2. On the diagonal both formulas agree, so the surface has no
    // step.
    if (fx > fz) {
        const float h10 = h(x0 + kIslandGrid_m, z0);
        return h00 + fx * (h10 - h00) + fz * (h11 - h10);
    }
    const float h01 = h(x0, z0 + kIslandGrid_m);
    return h00 + fz * (h01 - h00) + fx * (h11 - h01);
}

// Step 10: ships within reach grounded in shallow water.
void check_ship_berths(const ClientApp& a, ArenaId arena, IslandBiome biome, uint64_t seed, AuditFindings& f) {
    // Without a held snapshot there are no ships to test, and the berth fields keep their initial
    // values.
    if (!a.session.current.held) return;
    for (const ShipState& sh : a.session.current.snapshot.ships) {
        if (plan_distance(sh.pos, f.foot) > kShipBerthReach_m) continue;
        const float bed = seabed_under(arena, biome, seed, sh.pos);
        ++f.nearby_ships;
        // Keeps the highest bed under the ships in reach, including those that aren't grounded, so
        // the figure also shows how close a passing audit came to the limit.
        f.ship_berth_seabed_y = std::max(f.ship_berth_seabed_y, bed);
        if (bed > kShallowSeabed_m) {
            f.issues.push_back("Nearby ship " + std::to_string(sh.ship_id) + " grounded in shallow seabed_y=" +
                               fixed(bed, 2));
            // Cleared here and never set again, so one grounded ship decides the result whatever
            // ships follow.
            f.ship_berth_ok = false;
        }
    }
}

// Steps 7 and 8: the camera looking straight down, or its eye under the floor.
void check_camera(const ClientApp& a, ArenaId arena, IslandBiome biome, uint64_t seed, uint64_t parent_ship,
                  AuditFindings& f) {
    const Vec3 eye = a.world.matrices.eye, target = a.world.matrices.target;
    const Vec3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // 1 means looking straight down or straight up, 0 means level. An eye 10 m above the target
    // and 1 m aside gives about 0.995 and counts as locked; 3 m aside gives about 0.958 and
    // doesn't. An eye on its target has no direction, and the length test avoids dividing by zero.
    f.camera_overhead_dot = len > 1e-6f ? std::fabs(d.y) / len : 0.0f;
    const bool overhead = f.camera_overhead_dot >= kOverheadLockDot;
    if (overhead) f.issues.push_back("Camera overhead lock detected (|look.y| >= 0.985)");
    const ClientSession& s = a.session;
    // Uses f.foot for the pivot height, so the foot must be found before this check runs.
    const float cam_floor = sample_third_person_camera_floor_y(
        s.level.layout_present, s.level.layout_present ? &s.level.layout : nullptr, arena, biome, seed,
        parent_ship != 0, f.foot.y + kCameraPivotRise_m, eye.x, eye.z, qa_building_list(a));
    // An open tome excuses an eye under the floor but not an overhead lock, which is judged apart.
    const bool clear = eye.y >= cam_floor + kCameraClearance_m || a.tome_open;
    if (!clear) f.issues.push_back("Camera eye clipped below floor_y + 0.10m");
    f.camera_ok = clear && !overhead;
}

// Steps 11 and 12: the frame's buffers and the last mesh scan.
void check_buffers_and_meshes(const ClientApp& a, AuditFindings& f) {
    // The watchdog describes the current frame, whereas the mesh report read next may come from an
    // earlier one.
    f.render_buffers_ok = !render_diag::any_overflow_now(a.world.watchdog);
    if (!f.render_buffers_ok) f.issues.push_back("Render buffer truncation/rollback detected on current frame");
    const render_diag::MeshAnomalyReport& m = qa::qa_state().mesh_anomalies;
    // Triangles and instances share one issue for each sort of glitch; the separate counts are in
    // the diagnostics JSON.
    if (m.nan_or_inf_tris != 0 || m.nan_or_inf_instances != 0) {
        f.issues.push_back("Mesh scanner detected NaN/Inf vertices or instances");
    }
    if (m.runaway_stretched_tris != 0 || m.runaway_stretched_instances != 0) {
        f.issues.push_back("Mesh scanner detected exploded runaway polygon/instance");
    }
    if (m.invalid_normal_tris != 0) f.issues.push_back("Mesh scanner detected invalid non-unit vertex normals");
    // This sum, not the issue texts, enters the verdict. Its terms must cover the three tests
    // above, otherwise an issue could be listed in a passing audit.
    f.mesh_hard_glitches = uint64_t{m.nan_or_inf_tris} + m.runaway_stretched_tris + m.invalid_normal_tris +
                           m.nan_or_inf_instances + m.runaway_stretched_instances;
    // Reported for information; pass doesn't depend on it.
    f.mesh_zfight_pairs = m.coplanar_zfight_pairs;
}

// The arena name the diagnostics and the bundle report.
const char* reported_arena_name(const ClientApp& a) { return qa_arena_name(static_cast<uint8_t>(qa_arena(a))); }

}  // namespace

AuditFindings audit_here(ClientApp& a) {
    AuditFindings f;
    const ClientSession& s = a.session;
    // 1. The mesh scan, at most once per second.
    qa::QaState& qs = qa::qa_state();
    // The deadline is moved before the scan and lives in the shared QA state, so repeated audits
    // share it. A direct call of qa_run_live_mesh_scan neither checks nor moves it.
    if (a.client_clock >= qs.next_mesh_scan_s) {
        qs.next_mesh_scan_s = a.client_clock + kMeshScanInterval_s;
        qa_run_live_mesh_scan(a);
    }
    // 2. The foot, on the deck of its ship when standing on one.
    const ArenaId arena = qa_arena(a);
    const CombatantState me = qa_own_record(a);
    // Aboard a ship the warrior's position is relative to the deck, so it must go through the
    // ship's transform before it is compared with world positions. The lookup gives null when
    // there is no such ship to use.
    const ShipState* deck = s.pred.valid ? qa_snapshot_ship(a, me.parent_ship_id) : nullptr;
    f.foot = deck != nullptr ? ship_world_transform(*deck).transform_point(me.pos) : me.pos;
    // 3. The seeds every query uses.
    IslandBiome biome{};
    uint64_t seed = 0;
    audit_seeds(a, arena, biome, seed);
    // 4. The floor and the drawn floor. A warrior in the water (swimming or
    // walking the sea bed, off any ship) stands over the sea bed, not over
    // the walkable surface of open water; elsewhere the floor rule decides
    // whether it swims.
    const uint16_t stance = cf::stance_flags(me);
    const bool in_water = (stance & (cf::kStanceSwimming | cf::kStanceSeaFloor)) != 0 && me.parent_ship_id == 0;
    if (deck != nullptr) {
        // On a deck the foot itself serves as the floor. The parity test still means something,
        // because it measures against the drawn triangle and not against floor_y.
        f.floor_y = f.foot.y;
    } else if (in_water) {
        f.floor_y = ocean_bathymetry_height(arena, biome, seed, f.foot.x, f.foot.z, f.foot.y, nullptr, nullptr);
        f.swimming = (stance & cf::kStanceSwimming) != 0;
    } else {
        f.floor_y = qa_simulation_floor(a, f.foot);
        // Both limits must hold. A floor at -2.0 with the foot at -0.3 leaves 1.7 m of water below
        // the foot and counts as swimming; with the foot at -1.9 the gap is 0.1 m and the warrior
        // stands on the bottom.
        f.swimming = me.parent_ship_id == 0 && f.floor_y < kSwimFloorBelow_m &&
                     f.foot.y - f.floor_y > kSwimFootAbove_m;
    }
    const RenderedFloorSample drawn = qa_sample_rendered_world_at(a, f.foot.x, f.foot.z, f.foot.y);
    // Swimming overrides the grounded bit. Aboard a ship the warrior counts as standing without
    // that bit, and the rules above never mark it as swimming there.
    f.grounded_or_deck = !f.swimming && ((me.flags & kStateGroundedBit) != 0 || me.parent_ship_id != 0);
    // With no triangle found the floor stands in, so the delta stays a usable number. The missing
    // triangle is reported by the parity step, not by this value.
    f.rendered_tri_y = drawn.hit ? drawn.y : f.floor_y;
    // Positive when the foot is above the drawn floor: a foot at 1.503 m over a triangle at 1.500
    // m gives 3 mm.
    f.foot_delta_mm = (f.foot.y - f.rendered_tri_y) * kMetresToMm;
    // 5. Foot parity while standing.
    if (f.grounded_or_deck && static_cast<uint8_t>(me.phase) != kPhaseRising) {
        if (!drawn.hit) {
            f.issues.push_back("No rendered floor triangle found underneath player XZ");
            f.foot_parity_ok = false;
        } else if (!(std::fabs(f.foot_delta_mm) <= kFootParityLimit_mm)) {
            f.issues.push_back("foot_delta_mm exceeds 8.0 mm threshold: " + fixed(f.foot_delta_mm, 2) + " mm");
            f.foot_parity_ok = false;
        }
    }
    // 6. Phantom floors over the feet.
    f.phantom_tri_count = drawn.phantom_count;
    if (f.phantom_tri_count != 0) {
        f.issues.push_back("Detected " + std::to_string(f.phantom_tri_count) +
                           " horizontal phantom triangle(s) in [foot_y+15mm .. foot_y+1650mm]");
    }
    // 7-12. The camera, the colliders, the berths, the buffers, the meshes.
    check_camera(a, arena, biome, seed, me.parent_ship_id, f);
    check_solid_colliders(a, arena, biome, seed, f);
    check_ship_berths(a, arena, biome, seed, f);
    check_buffers_and_meshes(a, f);
    // 13. The verdict.
    f.pass = f.foot_parity_ok && f.phantom_tri_count == 0 && f.camera_ok && f.unmatched_solid_props == 0 &&
             f.ship_berth_ok && f.render_buffers_ok && f.mesh_hard_glitches == 0;
    // Each issue added above goes with a condition that fails the verdict, so findings that pass
    // have an empty issue list. A new check should keep both sides together.
    return f;
}

std::string format_audit_json(const AuditFindings& f) {
    const auto b = [](bool v) { return v ? "true" : "false"; };
    // The chain starts from a std::string because two string literals can't be joined with +.
    // phantom_ok has no field of its own and is derived from the count.
    std::string j = std::string("{\"pass\":") + b(f.pass) + ",\"world_pos\":" + qa::fmt_v3(f.foot) +
                    ",\"floor_y\":" + fixed(f.floor_y, 4) + ",\"rendered_tri_y\":" + fixed(f.rendered_tri_y, 4) +
                    ",\"foot_delta_mm\":" + fixed(f.foot_delta_mm, 2) + ",\"grounded_or_deck\":" +
                    b(f.grounded_or_deck) + ",\"swimming\":" + b(f.swimming) + ",\"foot_parity_ok\":" +
                    b(f.foot_parity_ok) + ",\"phantom_tri_count\":" + std::to_string(f.phantom_tri_count) +
                    ",\"phantom_ok\":" + b(f.phantom_tri_count == 0) + ",\"camera_ok\":" + b(f.camera_ok) +
                    ",\"camera_overhead_dot\":" + fixed(f.camera_overhead_dot, 4) +
                    ",\"solid_props_within_14m\":" + std::to_string(f.solid_props_within_14m) +
                    ",\"unmatched_solid_props\":" + std::to_string(f.unmatched_solid_props) +
                    ",\"nearby_ships\":" + std::to_string(f.nearby_ships) +
                    ",\"ship_berth_seabed_y\":" + fixed(f.ship_berth_seabed_y, 2) + ",\"ship_berth_ok\":" +
                    b(f.ship_berth_ok) + ",\"render_buffers_ok\":" + b(f.render_buffers_ok) +
                    ",\"mesh_hard_glitches\":" + std::to_string(f.mesh_hard_glitches) +
                    ",\"mesh_zfight_pairs\":" + std::to_string(f.mesh_zfight_pairs) + ",\"issues\":[";
    // Issue texts are quoted through json_quote; with no issues the array is simply empty.
    for (size_t i = 0; i < f.issues.size(); ++i) j += (i > 0 ? "," : "") + qa::json_quote(f.issues[i]);
    return j + "]}";
}

// Not a pure read: the audit may run a mesh scan and so replace the shared report.
std::string qa_build_audit_json(ClientApp& a) { return format_audit_json(audit_here(a)); }

void qa_run_live_mesh_scan(ClientApp& a) {
    // Works on the shared report in place, so a reference to it taken earlier shows the new
    // figures after the scan.
    render_diag::MeshAnomalyReport& r = qa::qa_state().mesh_anomalies;
    // 1. A fresh report that keeps its buckets' storage.
    r.scanned_tris = r.scanned_instances = 0;
    // The counters are reset one by one, so a counter added to the report needs a reset here as
    // well; otherwise it would keep growing from scan to scan.
    r.nan_or_inf_tris = r.degenerate_tris = r.runaway_stretched_tris = r.long_span_tris = 0;
    r.invalid_normal_tris = r.inverted_normal_tris = r.coplanar_zfight_pairs = 0;
    r.nan_or_inf_instances = r.degenerate_instances = r.runaway_stretched_instances = 0;
    r.max_edge_m = r.max_inst_scale = 0.0f;
    r.pins.clear();
    for (auto& bucket : r.zfight_hash) bucket.clear();
    // 2. The anchor: the own warrior, else the camera's target.
    const ClientSession& s = a.session;
    render_diag::MeshScanParams params;
    // The probe is a world position. The camera's target serves while there is no valid predicted
    // warrior; a warrior on a deck is moved from ship to world space, as in the audit.
    params.probe = a.world.matrices.target;
    if (s.pred.valid) {
        const ShipState* deck = qa_snapshot_ship(a, s.pred.state.parent_ship_id);
        params.probe = deck != nullptr ? ship_world_transform(*deck).transform_point(s.pred.state.pos) : s.pred.state.pos;
    }
    params.exempt = render_diag::tarnwick_tri_span_and_zfight_exempt;
    // 3. The triangle soups, then the instance lists.
    constexpr size_t kVertexFloats = sizeof(GpuVertex) / sizeof(float);
    constexpr size_t kInstanceFloats = sizeof(GpuInstanceData) / sizeof(float);
    constexpr size_t kBoneFloats = sizeof(GpuBoneInstance) / sizeof(float);
    // Scale limits differ by list because the scanner is told for each one how large an instance
    // may grow before it counts as stretched.
    constexpr float kKitMaxScale = 64.0f, kBoneMaxScale = 24.0f;
    // The limit is cut to the vector's size, so a count larger than the storage can't lead the
    // scan past its end. The test for n comes before v[0] is touched, since an empty vector has no
    // first element.
    const auto soup = [&](const std::vector<GpuVertex>& v, size_t limit, const char* label) {
        const size_t n = std::min(v.size(), limit);
        if (n > 0) render_diag::scan_strided_triangle_soup(&v[0].pos[0], n, kVertexFloats, label, params, r, true);
    };
    const WorldFrameState& w = a.world;
    // In the studio the cached world, the buildings and the caves are left out; the dynamic batch
    // is scanned in either case.
    if (!s.studio.active) {
        if (w.caches.scene.valid && w.caches.scene.vertex_count > 0) {
            soup(w.caches.scene.vertices, static_cast<size_t>(w.caches.scene.vertex_count), "StaticWorld");
        }
        if (w.caches.buildings.valid && w.caches.buildings.vertex_count > 0) {
            soup(w.caches.buildings.vertices, static_cast<size_t>(w.caches.buildings.vertex_count), "BuildingsVBO");
        }
    }
    const uint64_t cap = w.watchdog.world_vertices_capacity;
    // Stops at the buffer's capacity, because vertices past it are the ones the watchdog counts as
    // truncated: 1200 in the batch with room for 1000 scans 1000. A capacity of 0 scans the whole
    // batch.
    soup(w.batch.vertices, cap > 0 ? static_cast<size_t>(cap) : w.batch.vertices.size(), "DynamicBatch");
    if (!s.studio.active) soup(w.caches.cave_vertices, w.caches.cave_vertices.size(), "MarchingCaves");
    // The open ocean's islands drawn from their own buffer this frame.
    for (const ShadowDrawRange& d : w.ocean_islands.ranges) {
        const std::span<const GpuVertex> run = ocean_island_run(w.ocean_islands, d);
        if (!run.empty())
            render_diag::scan_strided_triangle_soup(&run[0].pos[0], run.size(), kVertexFloats, "OceanIslands", params,
                                                    r, true);
    }
    // The sea floor's coral and wrecks drawn from their own buffer this frame.
    if (w.sea_floor_buffer.in_use) soup(w.sea_floor_buffer.vertices, w.sea_floor_buffer.vertices.size(), "SeaFloor");
    // The merged kit and bone lists when the frame made them; without them
    // (no instance buffer to fill), the lists they are made from.
    const auto kit_list = [&](const std::vector<GpuInstanceData>& l, size_t n) {
        if (n > 0) render_diag::scan_strided_instance_matrices(l[0].m0, n, kInstanceFloats, "KitInstances", params, r,
                                                               kKitMaxScale);
    };
    const auto bone_list = [&](const std::vector<GpuBoneInstance>& l, size_t n) {
        if (n > 0) render_diag::scan_strided_instance_matrices(l[0].m0, n, kBoneFloats, "BoneInstances", params, r,
                                                               kBoneMaxScale);
    };
    const InstanceBatch& kits = w.kit_instances;
    // Either the merged list or its sources are scanned, never both, since that would count the
    // same instances twice.
    if (!kits.packed.empty()) {
        kit_list(kits.packed, kits.packed.size());
    } else {
        for (const std::vector<GpuInstanceData>& l : kits.per_kit) kit_list(l, l.size());
    }
    const BoneInstanceBatch& bones = w.bone_instances;
    if (!bones.packed.empty()) {
        // Cut to the capacity of the bone instance buffer, in line with the dynamic batch above.
        bone_list(bones.packed, std::min<size_t>(bones.packed.size(), render_diag::kBoneInstanceCapacity));
    } else {
        for (const auto& levels : bones.lists)
            for (const std::vector<GpuBoneInstance>& l : levels) bone_list(l, l.size());
    }
    const std::vector<GpuInstanceData>& pavers = w.streaming.pavers.packed();
    if (!pavers.empty()) {
        constexpr float kPaverMaxScale = 32.0f;
        render_diag::scan_strided_instance_matrices(pavers[0].m0, pavers.size(), kInstanceFloats, "RoadPavers", params,
                                                    r, kPaverMaxScale);
    }
    const PieceInstanceBatch& pieces = w.piece_instances;
    // The library holds the pieces' shapes and the packed list their placements, so bad geometry
    // and bad matrices are found separately.
    if (!pieces.library_vertices.empty()) soup(pieces.library_vertices, pieces.library_vertices.size(), "PieceLibrary");
    if (!pieces.packed.empty()) {
        render_diag::scan_strided_instance_matrices(pieces.packed[0].m0, pieces.packed.size(), kInstanceFloats,
                                                    "PieceInstances", params, r, kKitMaxScale);
    }
}

std::string qa_build_diagnostics_json(ClientApp& a, std::string_view args) {
    bool flag = false;
    // A missing or false flag skips the scan. When asked for, it runs before the reply is built,
    // so the figures below already come from it, and the audit's time limit doesn't hold it back.
    if (qa::extract_json_bool(args, "scan_meshes", flag) && flag) qa_run_live_mesh_scan(a);
    flag = false;
    if (qa::extract_json_bool(args, "poll_server", flag) && flag) qa_poll_remote_server_telemetry(true);
    const ClientSession& s = a.session;
    float rtt = 0, rtt_var = 0, loss = 0;
    peer_figures(s, rtt, rtt_var, loss);
    const telemetry::ClientNetTelemetrySnapshot net = s.telemetry.snapshot(
        s.has_peer ? telemetry::ClientTransportKind::ENetUDP : telemetry::ClientTransportKind::LocalSim, rtt, rtt_var,
        loss);
    // The studio grants inspection even where the general rule would refuse it.
    const bool inspect = geometry_inspection_allowed(a) || s.studio.active;
    return "{\"ok\":true,\"region_id\":" + std::to_string(s.region_id) + ",\"arena\":" +
           qa::json_quote(reported_arena_name(a)) + ",\"can_inspect_geometry\":" + (inspect ? "true" : "false") +
           ",\"render_diagnostics\":" +
           render_diag::format_render_diagnostics_json(a.render_debug, a.profiler, a.world.watchdog,
                                                       qa::qa_state().mesh_anomalies) +
           ",\"dual_net\":" +
           telemetry::format_dual_net_telemetry_json(net, qa::server_telemetry().view, s.correlator, a.client_clock) +
           "}";
}

void fill_qa_support_diagnostics(ClientApp& a, support::SupportDiagnosticSnapshot& d) {
    Vec3 normal{};
    float support_y = 0.0f;
    // Fills d.pos and the ground delta directly; the support height and the normal are required by
    // the call and then dropped.
    sample_self_ground_support_for_qa(a, d.pos, support_y, normal, d.ground_delta_mm);
    // The audit comes before the render diagnostics because it may refresh the mesh report, and
    // both texts should describe the same scan.
    d.audit_json = qa_build_audit_json(a);
    d.render_diagnostics_json = render_diag::format_render_diagnostics_json(a.render_debug, a.profiler, a.world.watchdog,
                                                                          qa::qa_state().mesh_anomalies);
    // Reads d.network, which this function doesn't fill, so the caller must have stored the
    // network snapshot before.
    d.dual_network_json = telemetry::format_dual_net_telemetry_json(d.network, qa::server_telemetry().view,
                                                                    a.session.correlator, a.client_clock);
}

std::string qa_build_repro_bundle_json(ClientApp& a, std::string_view args) {
    // 1. How many inputs: truncated, 1..900, 300 when unreadable.
    size_t n = kReproDefaultSamples;
    float want = 0.0f;
    if (qa::extract_json_number(args, "max_samples", want)) {
        // Values under 2, zero and negatives included, become 1 before the cast, as converting a
        // negative float to an unsigned type is undefined. Otherwise the fraction is dropped: 2.9
        // asks for 2, and 5000 is cut to the ring's size.
        n = want < 2.0f ? 1 : static_cast<size_t>(std::min(want, static_cast<float>(kMaxReproSamples)));
    }
    // 2. The foot and its height over the floor.
    Vec3 foot{}, normal{};
    float support_y = 0.0f, delta_mm = 0.0f;
    sample_self_ground_support_for_qa(a, foot, support_y, normal, delta_mm);
    // 3. The bundle.
    const ClientSession& s = a.session;
    const ProcgenDesc& pg = s.level.desc;
    const qa::AgentReproRingBuffer& ring = s.repro_ring;
    // Seed and palette are written raw, not as the audit uses them: palette 7 appears as 7 while
    // the audit ran with biome 2. The trace count is the smaller of the request and what the ring
    // holds, so asking for 300 with 120 recorded reports 120. Building the bundle runs a full
    // audit.
    return "{\"ok\":true,\"world_id\":" + qa::json_quote(a.world_id) + ",\"region_id\":" + std::to_string(s.region_id) +
           ",\"arena\":" + qa::json_quote(reported_arena_name(a)) + ",\"procgen_seed\":" + std::to_string(pg.seed) +
           ",\"procgen_kind\":" + std::to_string(pg.kind) + ",\"procgen_biome\":" + std::to_string(pg.palette) +
           ",\"server_tick\":" + std::to_string(s.current.held ? s.current.snapshot.tick : 0) +
           ",\"world_pos\":" + qa::fmt_v3(foot) + ",\"yaw\":" + fixed(s.pred.aim_yaw, 4) +
           ",\"pitch\":" + fixed(s.pred.aim_pitch, 4) + ",\"ground_delta_mm\":" + fixed(delta_mm, 2) +
           ",\"solo_repro_teleport\":{\"x\":" + fixed(foot.x, 2) + ",\"y\":" + fixed(foot.y, 2) +
           ",\"z\":" + fixed(foot.z, 2) + "},\"audit\":" + qa_build_audit_json(a) +
           ",\"input_trace_count\":" + std::to_string(std::min(n, ring.filled)) +
           ",\"input_trace\":" + ring.to_compact_json(n) + "}";
}

}  // namespace tw
