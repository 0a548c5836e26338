#include "client/qa/agent_state.h"

#include "client/main/client_app.h"
#include "client/main/frame.h"
#include "client/mesh/land/ocean_islands.h"
#include "client/qa/diagnostics_json.h"
#include "client/render/gpu_types.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/scene/support_floor.h"
#include "shared/world/home_island.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

bool as_has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The keys of one object in the order they are written (the top level of the text).
std::vector<std::string> as_keys(const std::string& obj) {
    std::vector<std::string> keys;
    int depth = 0;
    bool in_str = false;
    for (size_t i = 0; i < obj.size(); ++i) {
        const char c = obj[i];
        if (in_str) {
            if (c == '\\') ++i;
            else if (c == '"') in_str = false;
            continue;
        }
        if (c == '"') {
            const size_t end = obj.find('"', i + 1);
            if (depth == 1 && end + 1 < obj.size() && obj[end + 1] == ':') keys.push_back(obj.substr(i + 1, end - i - 1));
            if (depth == 1 && end + 1 < obj.size() && obj[end + 1] == ':') {
                i = end;
                continue;
            }
            in_str = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}

// The raw value of a top-level key of the state.
std::string as_section(const std::string& state, const std::string& key) {
    const size_t at = state.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 3;
    int depth = 0;
    bool in_str = false;
    for (size_t i = start; i < state.size(); ++i) {
        const char c = state[i];
        if (in_str) {
            if (c == '\\') ++i;
            else if (c == '"') in_str = false;
        } else if (c == '"') {
            in_str = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return state.substr(start, i - start + 1);
        }
    }
    return {};
}

TEST(AgentState, ObjectsAndKeysStandInTheirOrder) {
    auto a = std::make_unique<ClientApp>();
    const std::string j = qa_build_state_json(*a);
    EXPECT_EQ(as_keys(j), (std::vector<std::string>{"self", "camera", "ship", "net", "ui", "perf", "region", "mobile",
                                                     "pocket_crypt", "agent", "recent_chat", "nearby_combatants",
                                                     "net_telemetry", "render_diagnostics", "dual_net"}));
    EXPECT_EQ(as_keys(as_section(j, "self")),
              (std::vector<std::string>{"entity_id", "player_id", "pos", "world_pos", "vel", "yaw", "pitch", "floor_y",
                                        "rendered_tri_y", "foot_delta_mm", "grounded", "parent_ship_id", "phase",
                                        "phase_name", "phase_timer", "boss_phase", "hp", "missing_bones",
                                        "grapple_whirl_u8", "attached_rope_id", "tethered_rope_id", "main_weapon",
                                        "ranged_ammo_kind", "ranged_quiver_count", "ranged_spare_bundles",
                                        "ranged_state_flags", "sling_plane", "stuck_arrow_count", "blazing_skull_s"}));
    EXPECT_EQ(as_keys(as_section(j, "camera")),
              (std::vector<std::string>{"eye", "target", "pitch_deg", "tp_cam_dist", "third_person", "bow_sight_blend",
                                        "zero_crosshair", "overhead_dot"}));
    EXPECT_EQ(as_keys(as_section(j, "agent")),
              (std::vector<std::string>{"can_act", "can_teleport", "can_world_gm", "session_caps", "autopilot_enabled",
                                        "autopilot_mode", "autopilot_role", "follow_name", "target_pos", "arrived",
                                        "autopilot_stop_reason"}));
    EXPECT_EQ(as_keys(as_section(j, "region")),
              (std::vector<std::string>{"id", "arena", "arena_name", "biome", "procgen_kind", "dungeon_depth",
                                        "unlocked_stratum", "blood_unsealed", "combatant_count", "rope_count",
                                        "projectile_count", "solo_mode"}));
    const std::vector<std::string> ui = as_keys(as_section(j, "ui"));
    ASSERT_GE(ui.size(), 6u);
    EXPECT_EQ(ui[2], "show_lobby");
    EXPECT_EQ(ui[5], "hud_legend_present");
    EXPECT_EQ(ui.back(), "vr_decap_stabilized");
    EXPECT_EQ(as_keys(as_section(j, "pocket_crypt")),
              (std::vector<std::string>{"active", "target_fps", "zero_enet_cpu", "toy_count", "pet_count",
                                        "cellar_grate_open"}));
    // Before any snapshot: the default record, the fixed zero ship, stratum 1.
    EXPECT_TRUE(as_has(j, R"("ship":{"id":0,"pos":[0,0,0],"vel":[0,0,0],"speed":0,"yaw":0,"sail_state":0,)"
                          R"("anchored":false,"hull_hp":0})"));
    EXPECT_TRUE(as_has(j, R"("unlocked_stratum":1,)"));
    EXPECT_TRUE(as_has(j, R"("nearby_combatants":[],)"));
    EXPECT_TRUE(as_has(j, R"("hp":100.0,)"));
    EXPECT_TRUE(as_has(j, R"("grounded":true,)"));
    EXPECT_TRUE(as_has(j, R"("net":{"connected":false,"welcomed":false,"version_mismatch":false,)"
                          R"("protocol_version":34,"remote_protocol_version":0})"));
    EXPECT_EQ(j.find(' ') == std::string::npos || as_has(j, "Off (Lit)"), true);
    EXPECT_EQ(qa_build_state_json(*a), j) << "building it changes nothing";
}

// The mobile section counts the haptic pulses the recorder accepted: a
// pulse refused inside its profile's interval is not among them.
TEST(AgentState, TheMobileSectionCountsTheDispatchedHapticPulses) {
    auto a = std::make_unique<ClientApp>();
    EXPECT_TRUE(as_has(as_section(qa_build_state_json(*a), "mobile"), R"("haptics_dispatched":0,)"));
    HapticTelemetryRecorder& h = a->session.haptics;
    EXPECT_TRUE(h.trigger(kHapticParry, 1.0, false));
    EXPECT_FALSE(h.trigger(kHapticParry, 1.03, false));
    EXPECT_TRUE(h.trigger(kHapticKeypad, 1.03, false));
    EXPECT_TRUE(as_has(as_section(qa_build_state_json(*a), "mobile"), R"("haptics_dispatched":2,)"));
}

TEST(AgentState, NonFiniteNumbersPrintAsZero) {
    struct Case {
        const char* name;
        float hp;
        Vec3 pos;
        const char* want;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : std::initializer_list<Case>{
             {"finite", 42.25f, {1.0f, 2.5f, -0.25f}, R"("pos":[1.000,2.500,-0.250],)"},
             {"NaN health", nan, {0, 0, 0}, R"("hp":0,)"},
             {"infinite health", -inf, {0, 0, 0}, R"("hp":0,)"},
             {"infinite component", 1.0f, {inf, 2.0f, 0.0f}, R"("pos":[0,2.000,0.000],)"},
             {"NaN component", 1.0f, {1.0f, nan, 0.0f}, R"("pos":[1.000,0,0.000],)"},
         }) {
        auto a = std::make_unique<ClientApp>();
        a->session.pred.valid = true;
        a->session.pred.state.hp = c.hp;
        a->session.pred.state.pos = c.pos;
        EXPECT_TRUE(as_has(as_section(qa_build_state_json(*a), "self"), c.want)) << c.name;
    }
}

// The own warrior's grapple, rope, ranged and blazing-skull figures come from
// its record; the VR figures from the OpenXR host (none started: 0).
TEST(AgentState, SelfFiguresComeFromTheOwnRecord) {
    auto a = std::make_unique<ClientApp>();
    a->session.pred.valid = true;
    CombatantState& me = a->session.pred.state;
    me.grapple_whirl_u8 = 3;
    me.attached_rope_id = 41;
    me.tethered_rope_id = 42;
    me.ranged_ammo_kind = 2;
    me.ranged_quiver_count = 17;
    me.ranged_spare_bundles = 4;
    me.ranged_state_flags = 0x15;
    me.sling_plane = 1;
    me.stuck_arrow_count = 6;
    me.blazing_skull_s = 127;
    std::string self = as_section(qa_build_state_json(*a), "self");
    EXPECT_TRUE(as_has(self, R"("grapple_whirl_u8":3,"attached_rope_id":41,"tethered_rope_id":42,)")) << self;
    EXPECT_TRUE(as_has(self, R"("ranged_ammo_kind":2,"ranged_quiver_count":17,"ranged_spare_bundles":4,)"
                             R"("ranged_state_flags":21,"sling_plane":1,"stuck_arrow_count":6,"blazing_skull_s":180.0})"))
        << self;
    for (const auto& [b, want] : std::initializer_list<std::pair<uint8_t, const char*>>{
             {0, "0.0"}, {1, "1.4"}, {64, "90.7"}, {200, "180.0"}}) {
        me.blazing_skull_s = b;
        self = as_section(qa_build_state_json(*a), "self");
        EXPECT_TRUE(as_has(self, std::string("\"blazing_skull_s\":") + want + "}")) << int(b) << ": " << self;
    }
    const std::string ui = as_section(qa_build_state_json(*a), "ui");
    EXPECT_TRUE(as_has(ui, R"("xr_frames":0,"xr_hz":0.0,"vr_decap_stabilized":false)")) << ui;
}

// The hearth bytes, the forensic lines, the streamed instance counts, the
// material synthesis time and the cellar grate come from what the client
// holds, never a fixed zero.
TEST(AgentState, HeldFiguresAreWrittenAsTheClientHoldsThem) {
    auto a = std::make_unique<ClientApp>();
    a->session.pred.valid = true;
    CombatantState& me = a->session.pred.state;
    cf::hearth_cooldown(me) = 37;
    cf::hearth_bind(me) = 3;
    for (int i = 0; i < 4; ++i) push_combat_forensic(a->combat, 1.0, "line", FeedColour{});
    float x = 0.0f, z = 0.0f;
    bool found = false;
    for (float zz = -60.0f; zz < 80.0f && !found; zz += 0.37f)
        for (float xx = -80.0f; xx < 80.0f && !found; xx += 0.37f)
            if (evaluate_starter_road_paver_site(xx, zz).on_paving != 0) x = xx, z = zz, found = true;
    ASSERT_TRUE(found);
    InstanceStreaming& st = a->world.streaming;
    st.pavers.build_around_camera(ArenaId::GraveyardHub, 0, IslandBiome::HomeFjord,
                                  Vec3{x, sample_starter_island_height(x, z) + 1.7f, z}, {0, 0, -1}, -1.0f,
                                  GraphicsTier::Balanced, false, -1.0f);
    ASSERT_FALSE(st.pavers.packed().empty());
    st.underwater_draw.kelp = 12;
    st.underwater_draw.fish = 9;
    a->render.material_build_ms = 123.456f;
    a->pocket_sync.cellar_grate_open = true;
    const std::string j = qa_build_state_json(*a);
    const std::string ui = as_section(j, "ui"), perf = as_section(j, "perf");
    EXPECT_TRUE(as_has(ui, R"("combat_forensic_count":4,)")) << ui;
    EXPECT_TRUE(as_has(ui, R"("hearth_cd_u8":37,"hearth_bind":3,)")) << ui;
    EXPECT_TRUE(as_has(perf, "\"road_paver_instances\":" + std::to_string(st.pavers.packed().size()) +
                                 R"(,"kelp_instances":12,"baitball_fish_instances":9,"proc_mat_synthesis_ms":123.46,)"))
        << perf;
    EXPECT_TRUE(as_has(as_section(j, "pocket_crypt"), R"("cellar_grate_open":true})")) << j;
}

// The simulation floor reads the mausoleum lift where the snapshot holds
// it: on the lowered platform the warrior stands 3.2 m lower than at the
// top, and before any snapshot the lift counts as at the top.
TEST(AgentState, TheFloorUnderTheWarriorFollowsTheSnapshotsLift) {
    auto a = std::make_unique<ClientApp>();
    ClientSession& s = a->session;
    s.preferred_arena = static_cast<uint8_t>(ArenaId::GraveyardHub);
    s.pred.valid = true;
    s.pred.state.pos = {-72.0f, 31.0f, -9.5f};
    EXPECT_TRUE(as_has(as_section(qa_build_state_json(*a), "self"), R"("floor_y":34.0000,)"));
    ColosseumSnapshotView v;
    v.lift_level = 255;
    pack_colosseum_view(v, s.current.snapshot.structure_values);
    EXPECT_TRUE(as_has(as_section(qa_build_state_json(*a), "self"), R"("floor_y":34.0000,)"))
        << "no snapshot held yet: the lift is at the top";
    s.current.held = true;
    const std::string self = as_section(qa_build_state_json(*a), "self");
    EXPECT_TRUE(as_has(self, R"("floor_y":30.8000,)")) << self;
}

TEST(AgentState, NameTablesAndCapabilities) {
    struct Phase {
        uint8_t code;
        const char* name;
    };
    for (const Phase& p : std::initializer_list<Phase>{
             {0, "Idle"}, {16, "ClashRecovery"}, {19, "Other"}, {20, "Other"}, {22, "ClassShiftChannel"}, {23, "Other"}}) {
        EXPECT_STREQ(qa_phase_name(p.code), p.name) << int(p.code);
    }
    EXPECT_STREQ(qa_arena_name(9), "OpenOcean");
    EXPECT_STREQ(qa_arena_name(15), "WhaleBelly");
    EXPECT_STREQ(qa_arena_name(16), "Unknown");
    EXPECT_EQ(format_session_caps_json(0), "[]");
    EXPECT_EQ(format_session_caps_json(5), R"(["agent:act","gm:observe"])");
    EXPECT_EQ(format_session_caps_json(15), R"(["agent:act","gm:teleport","gm:observe","gm:world"])");
    EXPECT_EQ(format_session_caps_json(16), "[]");
    EXPECT_STREQ(autopilot_role_name(4), "mender");
    EXPECT_STREQ(autopilot_role_name(9), "vanguard");
}

TEST(AgentState, WeaponChatCombatantsAndShips) {
    auto a = std::make_unique<ClientApp>();
    ClientSession& s = a->session;
    s.pred.valid = true;
    s.pred.state.loadout = 3;
    EXPECT_TRUE(as_has(qa_build_state_json(*a), R"("main_weapon":6,)"));
    s.pred.state.loadout = 9;
    EXPECT_TRUE(as_has(qa_build_state_json(*a), R"("main_weapon":1,)"));
    s.pred.state.custom_class = 1;
    s.pred.state.main_weapon = 14;
    EXPECT_TRUE(as_has(qa_build_state_json(*a), R"("zero_crosshair":true,)"));
    for (int i = 0; i < 40; ++i) {
        ChatLineEntry e;
        e.sender_name = "s" + std::to_string(i);
        e.text = "t";
        a->chat_log.lines.push_back(e);
    }
    std::string chat = as_section(qa_build_state_json(*a), "recent_chat");
    EXPECT_EQ(chat.rfind(R"([{"sender":"s30",)", 0), 0u) << chat;
    EXPECT_TRUE(as_has(chat, R"({"sender":"s39","text":"t","time_s":0.00}])"));
    a->chat_log.lines.resize(3);
    EXPECT_EQ(as_keys("{\"x\":" + as_section(qa_build_state_json(*a), "recent_chat") + "}").size(), 1u);
    s.current.held = true;
    s.entity_id = 5;
    for (uint64_t id = 1; id <= 21; ++id) {
        CombatantState c;
        c.entity_id = id;
        s.current.snapshot.combatants.push_back(c);
    }
    const std::string near = as_section(qa_build_state_json(*a), "nearby_combatants");
    size_t n = 0;
    for (size_t at = near.find("\"entity_id\":"); at != std::string::npos; at = near.find("\"entity_id\":", at + 1)) ++n;
    EXPECT_EQ(n, 16u);
    EXPECT_FALSE(as_has(near, R"("entity_id":5,)")) << "the local entity is never listed";
    EXPECT_TRUE(as_has(near, R"("name":"Skeleton",)"));
    // Ships: the snapshot's first ship without a parent; the parent ship
    // when standing on one (the floor is then the world height).
    ShipState first, deck;
    first.ship_id = 70;
    deck.ship_id = 71;
    deck.pos = {10.0f, 2.0f, 0.0f};
    s.current.snapshot.ships = {first, deck};
    EXPECT_TRUE(as_has(qa_build_state_json(*a), R"("ship":{"id":70,)"));
    s.pred.state.parent_ship_id = 71;
    s.pred.state.pos = {1.0f, 0.5f, 0.0f};
    const std::string j = qa_build_state_json(*a);
    EXPECT_TRUE(as_has(j, R"("ship":{"id":71,)"));
    EXPECT_TRUE(as_has(j, R"("world_pos":[11.000,2.500,0.000],)")) << as_section(j, "self");
    EXPECT_TRUE(as_has(j, R"("floor_y":2.5000,)"));
    EXPECT_TRUE(as_has(j, R"("show_lobby":true,"tome_open":true,)"));
}

// A flat, upward triangle at height y covering (0, 0).
void as_flat(std::vector<GpuVertex>& v, float y) {
    for (const auto& p : {std::array<float, 2>{-1.0f, -1.0f}, {2.0f, -1.0f}, {-1.0f, 2.0f}}) {
        GpuVertex g{};
        g.pos[0] = p[0];
        g.pos[1] = y;
        g.pos[2] = p[1];
        g.normal[1] = 1.0f;
        v.push_back(g);
    }
}

TEST(AgentState, TheDrawnFloorIsTheHighestWithinReachAndPhantomsAreCounted) {
    struct Case {
        const char* name;
        float above_m;  // the triangle over the probe at 0
        bool floor, phantom;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"36 cm above", 0.36f, false, true},
             {"10 cm above", 0.10f, true, true},
             {"1 cm above", 0.01f, true, false},
             {"below", -0.5f, true, false},
             {"2 m above", 2.0f, false, false},
         }) {
        std::vector<GpuVertex> v;
        as_flat(v, c.above_m);
        RenderedFloorSample s;
        sample_rendered_floor(v.data(), v.size(), v.size(), nullptr, 0, 0.0f, 0.0f, 0.0f, s);
        EXPECT_EQ(s.hit, c.floor) << c.name;
        EXPECT_EQ(s.phantom_count, c.phantom ? 1 : 0) << c.name;
        EXPECT_FLOAT_EQ(s.y, c.floor ? c.above_m : kNoFloorY) << c.name;
    }
    // Two floors: the higher one within reach wins; a range far off is skipped
    // while the vertices outside every range are still scanned.
    std::vector<GpuVertex> v;
    as_flat(v, -0.4f);
    as_flat(v, 0.2f);
    ShadowDrawRange far;
    far.first_vertex = 3;
    far.vertex_count = 3;
    far.center[0] = 50.0f;
    far.radius = 2.0f;
    RenderedFloorSample s;
    sample_rendered_floor(v.data(), v.size(), v.size(), &far, 1, 0.0f, 0.0f, 0.0f, s);
    EXPECT_FLOAT_EQ(s.y, -0.4f);
    far.center[0] = 0.0f;
    s = RenderedFloorSample{};
    sample_rendered_floor(v.data(), v.size(), v.size(), &far, 1, 0.0f, 0.0f, 0.0f, s);
    EXPECT_FLOAT_EQ(s.y, 0.2f);
    // A range is scanned while the probe lies within its radius + 1 m across
    // and its bottom is no more than 2 m above the probe.
    struct Reach {
        const char* name;
        float centre_x, centre_y;
        float want;
    };
    for (const Reach& r : std::initializer_list<Reach>{{"across, 2.95 m off", 2.95f, 0.0f, 0.2f},
                                                       {"across, 3.05 m off", 3.05f, 0.0f, -0.4f},
                                                       {"bottom 1.95 m up", 0.0f, 3.95f, 0.2f},
                                                       {"bottom 2.05 m up", 0.0f, 4.05f, -0.4f}}) {
        far.center[0] = r.centre_x;
        far.center[1] = r.centre_y;
        s = RenderedFloorSample{};
        sample_rendered_floor(v.data(), v.size(), v.size(), &far, 1, 0.0f, 0.0f, 0.0f, s);
        EXPECT_FLOAT_EQ(s.y, r.want) << r.name;
    }
}

// The open ocean's islands drawn from their own buffer are sampled run by
// run, each read from where its range starts in the packed list (the first
// island's range starts at the list's head), and a run whose range lies far
// from the probe is passed by as a range of the frame's own list is.
TEST(AgentState, TheIslandsBufferIsSampledWhereEachRangeStarts) {
    OceanIslandMesh islands;
    as_flat(islands.vertices, 0.1f);  // the first island: vertices 0-2
    as_flat(islands.vertices, 0.2f);  // the second: vertices 3-5
    struct Case {
        const char* name;
        int32_t first, count;
        float centre_x, radius;  // the range's bounds (radius 0: none)
        bool hit;
        float want;
    };
    for (const Case& c : std::initializer_list<Case>{{"the first island", 0, 3, 0.0f, 0.0f, true, 0.1f},
                                                     {"the second", 3, 3, 0.0f, 0.0f, true, 0.2f},
                                                     {"the second, far off", 3, 3, 50.0f, 2.0f, false, kNoFloorY}}) {
        auto a = std::make_unique<ClientApp>();
        OceanIslandBuffer& b = a->world.ocean_islands;
        b.in_use = true;
        b.mesh = &islands;
        b.draw_count = static_cast<int>(islands.vertices.size());
        ShadowDrawRange r;
        r.first_vertex = c.first;
        r.vertex_count = c.count;
        r.center[0] = c.centre_x;
        r.radius = c.radius;
        b.ranges.push_back(r);
        const RenderedFloorSample s = qa_sample_rendered_world_at(*a, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(s.hit, c.hit) << c.name;
        EXPECT_FLOAT_EQ(s.y, c.want) << c.name;
    }
}

// The frame batch holds the world's meshes first and then the warriors'
// bodies: the drawn floor under a point is the world's, never a warrior
// standing over it, and the figures tell the two shares apart.
TEST(AgentState, TheDrawnFloorAndTheVertexSharesAreTheWorldsPart) {
    auto a = std::make_unique<ClientApp>();
    as_flat(a->world.batch.vertices, 0.0f);  // the world: vertices 0-2
    a->world.world_vertex_count = a->world.batch.vertices.size();
    as_flat(a->world.batch.vertices, 0.3f);  // a warrior's body over it: 3-5
    // What the frame's bookkeeping writes: the whole list is in use.
    a->world.watchdog.world_vertices_used = a->world.batch.vertices.size();
    const RenderedFloorSample s = qa_sample_rendered_world_at(*a, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(s.hit);
    EXPECT_FLOAT_EQ(s.y, 0.0f);
    const std::string perf = as_section(qa_build_state_json(*a), "perf");
    EXPECT_TRUE(as_has(perf, R"("dyn_verts":6,"world_dyn_verts":3,)")) << perf;
    EXPECT_TRUE(as_has(perf, R"("combatant_dyn_verts":3,)")) << perf;
}

// The frame figures are the last frame's breakdown: the agent is answered
// at the next frame's head, when the profiler's phases of the new frame
// have just been zeroed.
TEST(AgentState, TheFrameFiguresAreTheLastFramesBreakdown) {
    auto a = std::make_unique<ClientApp>();
    store_frame_timing(*a, frame_timing_breakdown(2.0f, 9.0f, 12.5f, 16.25f));
    a->profiler.begin_frame_counters();
    const std::string perf = as_section(qa_build_state_json(*a), "perf");
    EXPECT_TRUE(as_has(perf, R"("cpu_frame_ms":16.25,"cpu_sim_ms":2.00,"cpu_mesh_ms":7.00,"cpu_ui_ms":3.50,)"
                             R"("cpu_render_ms":3.75,)"))
        << perf;
}

// Without a dynamic vertex buffer nothing of the frame's list is drawn:
// the list counts as clamped.
TEST(AgentState, AListWithoutABufferIsClamped) {
    auto a = std::make_unique<ClientApp>();
    render_diag::watch_world_vertices(a->world.watchdog, 12, 0);
    const std::string perf = as_section(qa_build_state_json(*a), "perf");
    EXPECT_TRUE(as_has(perf, R"("dyn_verts_cap":0,"dyn_verts_clamped":true,)")) << perf;
}

TEST(AgentState, AWarriorThreeMillimetresAboveTheDrawnFloor) {
    auto a = std::make_unique<ClientApp>();
    as_flat(a->world.batch.vertices, 1.0f);
    a->world.world_vertex_count = 3;
    a->session.pred.valid = true;
    a->session.pred.state.pos = {0.0f, 1.003f, 0.0f};
    const std::string self = as_section(qa_build_state_json(*a), "self");
    EXPECT_TRUE(as_has(self, R"("rendered_tri_y":1.0000,"foot_delta_mm":3.00,)")) << self;
    // With nothing drawn under it the drawn height is the simulation floor.
    a->world.batch.vertices.clear();
    const std::string bare = as_section(qa_build_state_json(*a), "self");
    const size_t f = bare.find("\"floor_y\":"), r = bare.find("\"rendered_tri_y\":");
    EXPECT_EQ(bare.substr(f + 10, bare.find(',', f) - f - 10), bare.substr(r + 17, bare.find(',', r) - r - 17));
}

// The region's figures are those of the region descriptor the client holds
// (the Welcome's, then each snapshot's as it arrives): before the first
// snapshot the state names the Welcome's biome, kind and depth, and the
// island floor is the one of the Welcome's seed and biome.
TEST(AgentState, TheRegionFiguresAreTheRegionsDescriptorBeforeAnySnapshot) {
    auto a = std::make_unique<ClientApp>();
    ClientSession& s = a->session;
    s.welcomed = true;
    s.tuning.arena = ArenaId::BiomeIsland;
    s.level.desc.kind = 0;
    s.level.desc.depth = 4;
    s.level.desc.palette = 7;
    s.level.desc.seed = 0x5EEDull;
    s.pred.valid = true;
    s.pred.state.pos = {30.0f, 40.0f, -20.0f};
    const std::string j = qa_build_state_json(*a);
    const std::string region = as_section(j, "region");
    EXPECT_TRUE(as_has(region, R"("arena":11,"arena_name":"BiomeIsland","biome":7,"procgen_kind":0,"dungeon_depth":4,)"))
        << region;
    const float want = arena_support_floor_y_raw_ext(ArenaId::BiomeIsland, static_cast<IslandBiome>(7 % 5), 0x5EEDull,
                                                     30.0f, -20.0f, 40.0f, nullptr, 0, nullptr, 0, 0);
    EXPECT_TRUE(as_has(as_section(j, "self"), "\"floor_y\":" + qa::fixed(want, 4) + ",")) << as_section(j, "self");
    // Once a snapshot is held, its depth byte is the dungeon's depth.
    s.current.held = true;
    s.current.snapshot.procgen = s.level.desc;
    s.current.snapshot.procgen.depth = 6;
    EXPECT_TRUE(as_has(as_section(qa_build_state_json(*a), "region"), R"("dungeon_depth":6,)"));
}

}  // namespace
}  // namespace tw
