#include "client/qa/geometry_audit.h"

#include "client/main/client_app.h"
#include "client/windows/support_reports.h"
#include "client/qa/agent_state.h"
#include "client/qa/qa_state.h"
#include "client/render/gpu_types.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/ocean_floor.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/world/terrain_noise.h"
#include "shared/world/home_island.h"
#include "shared/ecology/living_flora.h"
#include "shared/world/island_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace tw {
namespace {

bool ga_has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A flat, upward triangle at height y under (0, 0), drawn this frame as
// part of the world's meshes.
void ga_draw_flat(ClientApp& a, float y) {
    for (const auto& p : {std::array<float, 2>{-1.0f, -1.0f}, {2.0f, -1.0f}, {-1.0f, 2.0f}}) {
        GpuVertex g{};
        g.pos[0] = p[0];
        g.pos[1] = y;
        g.pos[2] = p[1];
        g.normal[1] = 1.0f;
        a.world.batch.vertices.push_back(g);
    }
    a.world.watchdog.world_vertices_used = a.world.batch.vertices.size();
    a.world.world_vertex_count = a.world.batch.vertices.size();
}

// A warrior standing at the origin of the temple courtyard (no props to
// match, no ships), the camera behind it at head height.
std::unique_ptr<ClientApp> ga_standing(float foot_y) {
    auto a = std::make_unique<ClientApp>();
    a->session.preferred_arena = 0;
    a->session.pred.valid = true;
    a->session.pred.state.pos = {0.0f, foot_y, 0.0f};
    a->world.matrices.eye = {0.0f, foot_y + 2.0f, 4.0f};
    a->world.matrices.target = {0.0f, foot_y + 1.5f, 0.0f};
    qa::qa_state() = qa::QaState{};
    return a;
}

TEST(GeometryAudit, FlatGroundDrawnAtTheSimulationFloorPasses) {
    auto probe = ga_standing(0.0f);
    const float floor = qa_simulation_floor(*probe, Vec3{});
    auto a = ga_standing(floor);
    ga_draw_flat(*a, floor);
    const std::string j = qa_build_audit_json(*a);
    EXPECT_EQ(j.rfind("{\"pass\":true,\"world_pos\":", 0), 0u) << j;
    EXPECT_TRUE(ga_has(j, R"("foot_delta_mm":0.00,"grounded_or_deck":true,"swimming":false,"foot_parity_ok":true,)"))
        << j;
    EXPECT_TRUE(ga_has(j, R"("nearby_ships":0,"ship_berth_seabed_y":-12.00,"ship_berth_ok":true,)")) << j;
    EXPECT_TRUE(ga_has(j, R"("solid_props_within_14m":0,"unmatched_solid_props":0,)")) << j;
    EXPECT_TRUE(ga_has(j, R"(,"issues":[]})")) << j;
}

// A ship off the home island's shore: the berth check reads the seabed under
// the ship's own column at the ship's height. The column (x, y) at height z
// is dry land, so reading the position in the wrong order would call the
// ship grounded.
TEST(GeometryAudit, TheBerthSeabedIsReadUnderTheShipsColumn) {
    const Vec3 ship_pos{5.0f, 0.0f, 300.0f};
    const float bed = support_floor_y(ship_pos.x, ship_pos.z, ship_pos.y, nullptr, false);
    ASSERT_LT(bed, -0.75f);
    ASSERT_GT(support_floor_y(ship_pos.x, ship_pos.y, ship_pos.z, nullptr, false), -0.75f);

    auto a = ga_standing(0.0f);
    a->session.preferred_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    a->session.pred.state.pos = {0.0f, 0.0f, 300.0f};
    a->session.current.held = true;
    ShipState ship;
    ship.ship_id = 7;
    ship.pos = ship_pos;
    a->session.current.snapshot.ships.push_back(ship);
    ASSERT_EQ(qa_arena(*a), ArenaId::GraveyardHub);
    const AuditFindings f = audit_here(*a);
    EXPECT_EQ(f.nearby_ships, 1);
    EXPECT_TRUE(f.ship_berth_ok);
    EXPECT_EQ(f.ship_berth_seabed_y, std::max(kNoSeabed_m, bed));
    for (const std::string& issue : f.issues) EXPECT_EQ(issue.find("Nearby ship"), std::string::npos) << issue;
}

// A warrior in the water is judged against the sea bed under it, not the
// walkable surface of the open sea: the record's swimming and sea-floor bits
// say so, and only the swimming bit makes it a swimmer. Aboard a ship the
// bits do not count.
TEST(GeometryAudit, TheWaterBitsJudgeTheWarriorAgainstTheSeaBed) {
    struct Case {
        const char* name;
        uint16_t stance;
        uint8_t flags;
        float foot_y;       // below 0: that far above the sea bed
        bool on_bed_floor;  // the floor is the sea bed, else the open-sea surface floor
        bool swimming;
    };
    const Vec3 at{300.0f, 0.0f, 300.0f};
    const IslandBiome biome{};
    const uint64_t seed = island_effective_seed(0, biome);
    const float bed = ocean_bathymetry_height(ArenaId::OpenOcean, biome, seed, at.x, at.z, -0.3f, nullptr, nullptr);
    ASSERT_LT(bed, -2.0f) << "deep water here";
    for (const Case& c : std::initializer_list<Case>{
             {"swimming at the surface", cf::kStanceSwimming, 0, -0.3f, true, true},
             {"walking the sea bed", cf::kStanceSeaFloor, 1, bed, true, false},
             {"no water bits", 0, 0, -0.3f, false, true},
         }) {
        auto a = ga_standing(c.foot_y);
        a->session.welcomed = true;
        a->session.tuning.arena = ArenaId::OpenOcean;
        ASSERT_EQ(qa_arena(*a), ArenaId::OpenOcean);
        a->session.pred.state.pos = {at.x, c.foot_y, at.z};
        a->session.pred.state.flags = c.flags;
        cf::stance_flags(a->session.pred.state) = c.stance;
        const AuditFindings f = audit_here(*a);
        const float want = c.on_bed_floor
                               ? ocean_bathymetry_height(ArenaId::OpenOcean, biome, seed, at.x, at.z, c.foot_y, nullptr,
                                                         nullptr)
                               : qa_simulation_floor(*a, Vec3{at.x, c.foot_y, at.z});
        EXPECT_FLOAT_EQ(f.floor_y, want) << c.name;
        EXPECT_EQ(f.swimming, c.swimming) << c.name;
        EXPECT_EQ(f.grounded_or_deck, !c.swimming && c.flags != 0) << c.name;
    }
}

// What the QA layer adds to a support report's snapshot: the audit here, the
// render diagnostics, the dual-network object of the snapshot's own network
// figures, and the ground probe's position and delta.
TEST(GeometryAudit, TheSupportSnapshotCarriesTheQaTexts) {
    auto probe = ga_standing(0.0f);
    const float floor = qa_simulation_floor(*probe, Vec3{});
    auto a = ga_standing(floor);
    ga_draw_flat(*a, floor);
    support::SupportDiagnosticSnapshot d;
    d.network.rtt_ms = 12.5f;
    d.pos = Vec3{99.0f, 99.0f, 99.0f};
    d.ground_delta_mm = 99.0f;
    fill_qa_support_diagnostics(*a, d);
    EXPECT_EQ(d.audit_json, qa_build_audit_json(*a));
    EXPECT_EQ(d.render_diagnostics_json.rfind("{\"debug_view\":", 0), 0u) << d.render_diagnostics_json;
    EXPECT_EQ(d.dual_network_json.rfind("{\"active_diagnosis\":", 0), 0u) << d.dual_network_json;
    EXPECT_TRUE(ga_has(d.dual_network_json, "\"client\":{\"transport\":\"LocalSim\",\"rtt_ms\":12.5,")) << d.dual_network_json;
    EXPECT_FLOAT_EQ(d.pos.y, floor) << "the probed foot";
    EXPECT_FLOAT_EQ(d.ground_delta_mm, 0.0f);
    // All three fit the report's limits, so the report carries them.
    const std::string j = support::build_support_diagnostics_json(d);
    EXPECT_TRUE(ga_has(j, ",\"audit\":" + d.audit_json + ",\"renderDiagnostics\":" + d.render_diagnostics_json +
                              ",\"dualNetwork\":" + d.dual_network_json + ",\"recentEvents\":"))
        << j.substr(0, 200);
}

// On the hub with living flora, the island's seeded trees give way to the
// live plants and their trunk boxes; a felled tree takes its prop and its
// box with it.
TEST(GeometryAudit, LivingFloraStandsInForTheSeededTrees) {
    constexpr uint64_t kHubSeed = arena_box_detail::kHubIslandPropSeed;
    const std::vector<IslandObstacle> obstacles = generate_island_obstacles(kHubSeed, IslandBiome::HomeFjord);
    const auto tree = std::find_if(obstacles.begin(), obstacles.end(), [](const IslandObstacle& o) { return o.is_rock == 0; });
    ASSERT_NE(tree, obstacles.end());
    auto a = std::make_unique<ClientApp>();
    a->session.preferred_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    a->session.pred.valid = true;
    a->session.pred.state.pos = tree->pos;
    const AuditFindings seeded = audit_here(*a);
    EXPECT_EQ(seeded.unmatched_solid_props, 0);
    LivingFloraSim& sim = a->session.flora.sim;
    sim.init_island(ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHubSeed, true, obstacles, {});
    ASSERT_FALSE(sim.plants.empty());
    const AuditFindings live = audit_here(*a);
    EXPECT_EQ(live.unmatched_solid_props, 0) << "every live plant has its trunk box";
    EXPECT_GT(live.solid_props_within_14m, 0);
    // The tree under the foot is felled: its prop and its box go.
    auto felled = std::find_if(sim.plants.begin(), sim.plants.end(), [&](const FloraPlantSlot& p) {
        return std::hypot(p.position.x - tree->pos.x, p.position.z - tree->pos.z) < 0.5f;
    });
    ASSERT_NE(felled, sim.plants.end()) << "a plant grows on the tree obstacle";
    felled->alive = 0;
    const AuditFindings after = audit_here(*a);
    EXPECT_EQ(after.solid_props_within_14m, live.solid_props_within_14m - 1) << "the felled tree is no prop";
    EXPECT_EQ(after.unmatched_solid_props, 0);
}

// The live mesh scan reads the road pavers drawn around the camera.
TEST(GeometryAudit, TheLiveScanCoversTheRoadPavers) {
    float x = 0.0f, z = 0.0f;
    bool found = false;
    for (float zz = -60.0f; zz < 80.0f && !found; zz += 0.37f)
        for (float xx = -80.0f; xx < 80.0f && !found; xx += 0.37f)
            if (evaluate_starter_road_paver_site(xx, zz).on_paving != 0) x = xx, z = zz, found = true;
    ASSERT_TRUE(found);
    auto a = std::make_unique<ClientApp>();
    qa::qa_state() = qa::QaState{};
    RoadPaverBatch& pavers = a->world.streaming.pavers;
    pavers.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord,
                               Vec3{x, sample_starter_island_height(x, z) + 1.7f, z}, {0, 0, -1}, -1.0f,
                               GraphicsTier::Balanced, false, -1.0f);
    ASSERT_FALSE(pavers.packed().empty());
    qa_run_live_mesh_scan(*a);
    EXPECT_EQ(qa::qa_state().mesh_anomalies.scanned_instances, pavers.packed().size());
}

// With no merged list (a frame without a kit or bone buffer leaves it
// empty), the live scan reads the kits' own lists and the bones' lists of
// every level of detail: a broken instance there is found all the same.
TEST(GeometryAudit, TheLiveScanReadsThePerKitAndPerBoneListsWithoutAMergedOne) {
    auto a = std::make_unique<ClientApp>();
    qa::qa_state() = qa::QaState{};
    GpuInstanceData kit{};
    kit.m0[0] = kit.m1[1] = kit.m2[2] = 1.0f;
    GpuInstanceData broken_kit = kit;
    broken_kit.m1[3] = std::numeric_limits<float>::quiet_NaN();
    a->world.kit_instances.per_kit[0] = {kit};
    a->world.kit_instances.per_kit[3] = {kit, broken_kit};
    GpuBoneInstance bone{};
    bone.m0[0] = bone.m1[1] = bone.m2[2] = 1.0f;
    GpuBoneInstance broken_bone = bone;
    broken_bone.m0[3] = std::numeric_limits<float>::infinity();
    a->world.bone_instances.lists[2][1] = {bone, broken_bone};
    ASSERT_TRUE(a->world.kit_instances.packed.empty());
    ASSERT_TRUE(a->world.bone_instances.packed.empty());
    qa_run_live_mesh_scan(*a);
    const render_diag::MeshAnomalyReport& m = qa::qa_state().mesh_anomalies;
    EXPECT_EQ(m.scanned_instances, 5u);
    EXPECT_EQ(m.nan_or_inf_instances, 2u);
    // A merged list stands for the lists it was made from.
    a->world.kit_instances.packed = {kit};
    a->world.bone_instances.packed = {bone};
    qa_run_live_mesh_scan(*a);
    EXPECT_EQ(qa::qa_state().mesh_anomalies.scanned_instances, 2u);
    EXPECT_EQ(qa::qa_state().mesh_anomalies.nan_or_inf_instances, 0u);
}

TEST(GeometryAudit, EachCheckRaisesItsIssue) {
    struct Case {
        const char* name;
        float drawn_below_m;  // the drawn floor under the feet; negative: above
        bool rising, overhead, overflow;
        const char* issue;  // empty: none
        bool pass;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"9 mm", 0.009f, false, false, false, "foot_delta_mm exceeds 8.0 mm threshold: 9.00 mm", false},
             {"8 mm holds", 0.008f, false, false, false, "", true},
             {"phantom 0.5 m above", -0.5f, false, false, false,
              "Detected 1 horizontal phantom triangle(s) in [foot_y+15mm .. foot_y+1650mm]", false},
             {"no floor while rising", 5.0f, true, false, false, "", true},
             {"no floor", 5.0f, false, false, false, "No rendered floor triangle found underneath player XZ", false},
             {"overhead", 0.0f, false, true, false, "Camera overhead lock detected (|look.y| >= 0.985)", false},
             {"buffer overflow", 0.0f, false, false, true, "Render buffer truncation/rollback detected on current frame",
              false},
         }) {
        auto a = ga_standing(0.0f);
        if (c.drawn_below_m < 0.0f) {
            ga_draw_flat(*a, 0.0f);
            ga_draw_flat(*a, -c.drawn_below_m);
        } else if (c.drawn_below_m < 1.0f) {
            ga_draw_flat(*a, -c.drawn_below_m);
        }
        if (c.rising) a->session.pred.state.phase = CombatPhase::RisingFromGrave;
        if (c.overhead) a->world.matrices.eye = {0.0f, 10.0f, 0.1f};
        if (c.overflow) a->world.watchdog.combatant_rollbacks_frame = 1;
        a->tome_open = true;  // the eye's clearance is not what these cases test
        const AuditFindings f = audit_here(*a);
        EXPECT_EQ(f.pass, c.pass) << c.name;
        if (c.issue[0] == '\0') {
            EXPECT_TRUE(f.issues.empty()) << c.name << ": " << (f.issues.empty() ? "" : f.issues[0]);
        } else {
            ASSERT_EQ(f.issues.size(), 1u) << c.name;
            EXPECT_EQ(f.issues[0], c.issue) << c.name;
        }
    }
}

// The audit's reply prints heights to 0.1 mm, the foot's offset to 0.01 mm
// and the berth's seabed to the centimetre.
TEST(GeometryAudit, TheReplysNumbersKeepTheirDecimals) {
    AuditFindings f;
    f.floor_y = 1.25f;
    f.rendered_tri_y = -0.5f;
    f.foot_delta_mm = 3.0f;
    f.camera_overhead_dot = 0.5f;
    f.ship_berth_seabed_y = -7.5f;
    const std::string j = format_audit_json(f);
    for (const char* want : {"\"floor_y\":1.2500,", "\"rendered_tri_y\":-0.5000,", "\"foot_delta_mm\":3.00,",
                             "\"camera_overhead_dot\":0.5000,", "\"ship_berth_seabed_y\":-7.50,"})
        EXPECT_NE(j.find(want), std::string::npos) << want << " in " << j;
}

TEST(GeometryAudit, TheReproBundleHoldsSeedsPoseAuditAndTheNewestInputs) {
    auto a = ga_standing(0.0f);
    for (uint32_t seq = 1; seq <= 10; ++seq) {
        ClientInputMsg m;
        m.seq = seq;
        m.move_forward = 1.0f;
        a->session.repro_ring.record(m, 0);
    }
    const std::string j = qa_build_repro_bundle_json(*a, "{}");
    EXPECT_EQ(j.rfind(R"({"ok":true,"world_id":"world-1","region_id":1,"arena":"TempleCourtyard","procgen_seed":0,)", 0),
              0u)
        << j;
    EXPECT_TRUE(ga_has(j, R"("world_pos":[0.000,0.000,0.000],"yaw":0.0000,"pitch":0.0000,)")) << j;
    EXPECT_TRUE(ga_has(j, R"("solo_repro_teleport":{"x":0.00,"y":0.00,"z":0.00},"audit":{"pass":)")) << j;
    EXPECT_TRUE(ga_has(j, R"("input_trace_count":10,"input_trace":[{"seq":1,"tick":0,"yaw":0.000,"pitch":0.000,)"
                          R"("mf":1.00,"mr":0.00,"btn":0,"atk":0,"edg":0},)"))
        << j;
    EXPECT_TRUE(ga_has(j, R"({"seq":10,)")) << j;
    struct Case {
        const char* args;
        size_t want;
    };
    for (uint32_t seq = 11; seq <= 1000; ++seq) {
        ClientInputMsg m;
        m.seq = seq;
        a->session.repro_ring.record(m, 0);
    }
    for (const Case& c : std::initializer_list<Case>{{R"({"max_samples":0})", 1},
                                                      {R"({"max_samples":-5})", 1},
                                                      {R"({"max_samples":5000})", 900},
                                                      {R"({"max_samples":"12"})", 300},
                                                      {R"({"max_samples":12.9})", 12},
                                                      {"{}", 300}}) {
        const std::string b = qa_build_repro_bundle_json(*a, c.args);
        EXPECT_TRUE(ga_has(b, "\"input_trace_count\":" + std::to_string(c.want) + ",")) << c.args;
        EXPECT_TRUE(ga_has(b, "{\"seq\":" + std::to_string(1001 - c.want) + ",")) << c.args << ": oldest first";
        EXPECT_FALSE(ga_has(b, "{\"seq\":" + std::to_string(1000 - c.want) + ",")) << c.args;
    }
}

// The bundle's seeds are the region descriptor the client holds: the
// Welcome's before any snapshot has arrived.
TEST(GeometryAudit, TheBundlesSeedsAreTheRegionsDescriptor) {
    auto a = ga_standing(0.0f);
    a->session.level.desc.kind = 1;
    a->session.level.desc.palette = 6;
    a->session.level.desc.seed = 0xABCDull;
    const std::string j = qa_build_repro_bundle_json(*a, "{}");
    EXPECT_TRUE(ga_has(j, R"("procgen_seed":43981,"procgen_kind":1,"procgen_biome":6,"server_tick":0,)")) << j;
}

TEST(GeometryAudit, TheDiagnosticsToolScansOnlyWhenAskedWithAFlag) {
    auto a = ga_standing(0.0f);
    ga_draw_flat(*a, 0.0f);
    for (const char* args : {R"({"scan_meshes":"true"})", "{}"}) {
        const std::string j = qa_build_diagnostics_json(*a, args);
        EXPECT_TRUE(ga_has(j, R"("scanned_tris":0,)")) << args;
    }
    for (const char* args : {R"({"scan_meshes":1})", R"({"scan_meshes":true})"}) {
        qa::qa_state() = qa::QaState{};
        const std::string j = qa_build_diagnostics_json(*a, args);
        EXPECT_EQ(j.rfind(R"({"ok":true,"region_id":1,"arena":"TempleCourtyard","can_inspect_geometry":)", 0), 0u) << j;
        EXPECT_TRUE(ga_has(j, R"("scanned_tris":1,)")) << args << ": " << j;
    }
}

}  // namespace
}  // namespace tw
