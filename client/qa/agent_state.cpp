/*
 * Builds the JSON picture of the running client that the agent reads. qa_build_state_json picks
 * the own warrior's record, moves its position into the world, finds the floor below it once from
 * the simulation and once from the drawn triangles, and joins the objects made by one small
 * builder per section. The predicted record goes before the snapshot's while session.pred.valid is
 * set, and the snapshot's lists are read only while session.current.held is set. The floor
 * samplers share one RenderedFloorSample that is passed from buffer to buffer and gathers the best
 * hit. sample_self_ground_support_for_qa makes the same foot comparison but gives plain values.
 */
#include "client/platform/platform_glue.h"
#include "client/qa/agent_state.h"

#include "client/qa/agent_json.h"
#include "client/main/client_app.h"
#include "client/platform/app.h"
#include "client/platform/gfx.h"
#include "client/qa/agent_gm_actions.h"
#include "client/qa/agent_tools.h"
#include "client/qa/diagnostics_json.h"
#include "client/qa/qa_state.h"
#include "client/qa/server_telemetry.h"
#include "client/render/gpu_types.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/support_floor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw {

namespace {

using qa::fixed;
using qa::fmt_v3;

// Floor search around the probe height.
constexpr float kFloorReach_m = 0.35f;
// Heights above the probe between which a nearly level drawn surface counts as a phantom, one that
// would cut through the warrior's body. With the probe at 10 m that is 10.015 m to 11.65 m.
constexpr float kPhantomLow_m = 0.015f, kPhantomHigh_m = 1.65f;
// Limits on the averaged vertex normal. For a unit normal, 0.45 lets slopes of up to about 63
// degrees pass as floor, and 0.72 lets up to about 44 degrees count as phantom. 0.16 is a squared
// length, so an average shorter than 0.4, left by normals that point apart, is skipped.
constexpr float kFloorNormalMinY = 0.45f, kFloorNormalMinLen2 = 0.16f, kPhantomNormalMinY = 0.72f;
// Slack for points on an edge, so that rounding does not lose a point between two neighbouring
// triangles. The area limit is held against twice the triangle's area seen from above and drops
// walls that stand edge-on.
constexpr float kBoxPad_m = 0.001f, kAreaEpsilon = 1e-7f, kBaryEpsilon = 1e-4f;
// Margins around a draw range's bounding sphere before the whole range is skipped. The upper one
// has to stay above kPhantomHigh_m, or ranges that hold phantom surfaces would be missed.
constexpr float kRangeReach_m = 1.0f, kRangeAbove_m = 2.0f;
constexpr float kRadToDeg = 57.295776f;
constexpr size_t kRecentChatLines = 10;
constexpr size_t kNearbyCombatants = 16;
// Bits of a combatant's flags; the anchored bit below belongs to a ship's flags.
constexpr uint8_t kStateGrounded = 1u << 0, kStateBot = 1u << 7;
constexpr uint8_t kShipAnchored = 1u << 3;
constexpr uint8_t kCustomClassWeapons[] = {0, 1, 2, 6, 5};  // class preset weapon by loadout 0-4
constexpr uint8_t kFallbackClassWeapon = 1;
// The weapons for which camera_json reports zero_crosshair.
constexpr uint8_t kBowAndSlingWeapons[] = {13, 14, 15};
constexpr uint8_t kQaBiomeCount = 5;
// Stands in when no ship is known. The keys must stay the same as those ship_json writes, so that
// a reader finds the same members either way.
constexpr const char* kZeroShip =
    "\"id\":0,\"pos\":[0,0,0],\"vel\":[0,0,0],\"speed\":0,\"yaw\":0,\"sail_state\":0,\"anchored\":false,\"hull_hp\":0";

const char* flag(bool b) { return b ? "true" : "false"; }

// Scans whole triangles of [first, end).
void scan_triangles(const GpuVertex* v, size_t first, size_t end, float x, float z, float probe_y,
                    RenderedFloorSample& out) {
    // A range that begins inside a triangle is moved back to that triangle's first vertex, 7
    // becoming 6, and a triangle cut off by the end is left out.
    for (size_t t = first - first % 3; t + 2 < end; t += 3) {
        const GpuVertex &a = v[t], &b = v[t + 1], &c = v[t + 2];
        const float min_x = std::min({a.pos[0], b.pos[0], c.pos[0]}), max_x = std::max({a.pos[0], b.pos[0], c.pos[0]});
        const float min_z = std::min({a.pos[2], b.pos[2], c.pos[2]}), max_z = std::max({a.pos[2], b.pos[2], c.pos[2]});
        // A cheap test seen from above that spares most of the arithmetic below for triangles
        // elsewhere.
        if (x < min_x - kBoxPad_m || x > max_x + kBoxPad_m || z < min_z - kBoxPad_m || z > max_z + kBoxPad_m) continue;
        const Vec3 n{(a.normal[0] + b.normal[0] + c.normal[0]) / 3.0f, (a.normal[1] + b.normal[1] + c.normal[1]) / 3.0f,
                     (a.normal[2] + b.normal[2] + c.normal[2]) / 3.0f};
        const float len2 = n.x * n.x + n.y * n.y + n.z * n.z;
        // The normal must point upward, so the underside of a ceiling or deck is never taken for a
        // floor.
        if (n.y < kFloorNormalMinY || len2 < kFloorNormalMinLen2) continue;
        const float e1x = b.pos[0] - a.pos[0], e1z = b.pos[2] - a.pos[2];
        const float e2x = c.pos[0] - a.pos[0], e2z = c.pos[2] - a.pos[2];
        // Twice the signed area seen from above. The sign cancels in the divisions below, so
        // either winding is accepted.
        const float det = e1x * e2z - e2x * e1z;
        if (std::fabs(det) < kAreaEpsilon) continue;
        const float px = x - a.pos[0], pz = z - a.pos[2];
        // The shares of b and c in the point; a has the rest. With a, b and c at x, z of (0,0),
        // (2,0) and (0,2) and the point at (1,0.5), det is 4, wb 0.5 and wc 0.25, so the height is
        // a quarter of a's, half of b's and a quarter of c's.
        const float wb = (px * e2z - e2x * pz) / det, wc = (e1x * pz - px * e1z) / det;
        if (wb < -kBaryEpsilon || wc < -kBaryEpsilon || wb + wc > 1.0f + 2.0f * kBaryEpsilon) continue;
        const float y = a.pos[1] + wb * (b.pos[1] - a.pos[1]) + wc * (c.pos[1] - a.pos[1]);
        // The highest surface up to 0.35 m above the probe wins, so a low step is found but the
        // storey above is not. There is no lower limit. As out carries over between calls, the
        // comparison runs across all buffers scanned into it.
        if (y <= probe_y + kFloorReach_m && (!out.hit || y > out.y)) {
            const float len = std::sqrt(len2);
            out.hit = true;
            out.y = y;
            out.normal = len > 1e-6f ? Vec3{n.x / len, n.y / len, n.z / len} : Vec3{};
        }
        // Judged apart from the floor choice: a level surface 0.1 m above the probe can be both
        // the floor and a phantom.
        if (n.y >= kPhantomNormalMinY && y >= probe_y + kPhantomLow_m && y <= probe_y + kPhantomHigh_m) {
            // phantom_min_y holds a height only once the count is above zero, hence the test for
            // the first one.
            if (out.phantom_count == 0 || y < out.phantom_min_y) out.phantom_min_y = y;
            ++out.phantom_count;
        }
    }
}


uint8_t main_weapon_of(const CombatantState& c) {
    // A custom class carries its own weapon; a preset takes it from the loadout. Loadout 3 gives
    // weapon 6, and a loadout of 5 or more gives weapon 1.
    if (c.custom_class != 0) return c.main_weapon;
    return c.loadout < std::size(kCustomClassWeapons) ? kCustomClassWeapons[c.loadout] : kFallbackClassWeapon;
}

// One JSON object written key by key.
struct Obj {
    // The text so far, without its closing brace. Empty means that no key has been written, which
    // is how key() chooses between the opening brace and a comma.
    std::string s;
    // The key is written without escaping, so it must be a plain name with no quote or backslash.
    void key(const char* k) {
        s += s.empty() ? "{\"" : ",\"";
        s += k;
        s += "\":";
    }
    // The writers append the key, then the value, and return the object so that calls can be
    // chained; the comma operator keeps that order.
    Obj& num(const char* k, double v, int d) { return key(k), s += fixed(v, d), *this; }
    Obj& u(const char* k, uint64_t v) { return key(k), s += std::to_string(v), *this; }
    Obj& i(const char* k, int64_t v) { return key(k), s += std::to_string(v), *this; }
    Obj& b(const char* k, bool v) { return key(k), s += flag(v), *this; }
    Obj& t(const char* k, std::string_view v) { return key(k), s += qa::json_quote(v), *this; }
    Obj& v3(const char* k, const Vec3& v) { return key(k), s += fmt_v3(v), *this; }
    // For text that is JSON already, such as an array; it is neither quoted nor checked.
    Obj& raw(const char* k, const std::string& v) { return key(k), s += v, *this; }
    // The brace goes onto a copy, so the object itself stays open.
    std::string done() const { return s.empty() ? "{}" : s + "}"; }
};

// The blazing skull's byte in seconds: 127 is the full 180 s.
double blazing_skull_seconds(uint8_t b) {
    // Linear up to 127 and capped above it: 64 gives about 90.7 s, and 200 gives 180 s.
    constexpr double kSkullByteFull = 127.0, kSkullFullS = 180.0;
    return b == 0 ? 0.0 : std::min(static_cast<double>(b), kSkullByteFull) / kSkullByteFull * kSkullFullS;
}

// Step 1: the own warrior.
std::string self_json(const ClientApp& a, const CombatantState& me, const Vec3& world, float floor_y,
                      const RenderedFloorSample& drawn) {
    const ClientSession& s = a.session;
    // With nothing drawn below, the simulated floor stands in, and foot_delta_mm then measures
    // against the simulation.
    const float tri_y = drawn.hit ? drawn.y : floor_y;
    Obj o;
    // Aboard a ship found for the predicted record, pos is in the ship's frame and world_pos is
    // the same point in the world; otherwise the two are equal.
    o.u("entity_id", me.entity_id).u("player_id", s.player_id).v3("pos", me.pos).v3("world_pos", world);
    o.v3("vel", me.vel).num("yaw", s.pred.aim_yaw, 4).num("pitch", s.pred.aim_pitch, 4).num("floor_y", floor_y, 4);
    // Positive when the foot hovers above the surface and negative when it sinks in: a foot at
    // 2.03 m over a triangle at 2.00 m gives 30.
    o.num("rendered_tri_y", tri_y, 4).num("foot_delta_mm", (world.y - tri_y) * kMetresToMm, 2);
    o.b("grounded", (me.flags & kStateGrounded) != 0).u("parent_ship_id", me.parent_ship_id);
    const uint8_t phase = static_cast<uint8_t>(me.phase);
    o.i("phase", phase).t("phase_name", qa_phase_name(phase)).num("phase_timer", me.phase_timer, 3);
    o.i("boss_phase", me.boss_phase).num("hp", me.hp, 1).u("missing_bones", me.missing_bones);
    o.i("grapple_whirl_u8", me.grapple_whirl_u8).u("attached_rope_id", me.attached_rope_id);
    o.u("tethered_rope_id", me.tethered_rope_id);
    o.i("main_weapon", main_weapon_of(me)).i("ranged_ammo_kind", me.ranged_ammo_kind);
    o.i("ranged_quiver_count", me.ranged_quiver_count).i("ranged_spare_bundles", me.ranged_spare_bundles);
    o.i("ranged_state_flags", me.ranged_state_flags).i("sling_plane", me.sling_plane);
    o.i("stuck_arrow_count", me.stuck_arrow_count);
    o.num("blazing_skull_s", blazing_skull_seconds(me.blazing_skull_s), 1);
    return o.done();
}

// Step 2: the camera.
std::string camera_json(const ClientApp& a, uint8_t weapon) {
    const Vec3 eye = a.world.matrices.eye, target = a.world.matrices.target;
    const Vec3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The sine of the view's angle above the horizon. An eye that coincides with its target counts
    // as level, which avoids a division by zero.
    const float sn = len > 1e-6f ? d.y / len : 0.0f;
    // Rounding can push the sine just past 1, where asin would return NaN, so it is clamped first.
    const float pitch_deg = std::asin(std::clamp(sn, -1.0f, 1.0f)) * kRadToDeg;
    Obj o;
    o.v3("eye", eye).v3("target", target).num("pitch_deg", pitch_deg, 2).num("tp_cam_dist", a.world.camera.distance, 3);
    o.b("third_person", a.third_person).num("bow_sight_blend", a.bow_sight_blend, 3);
    o.b("zero_crosshair", std::find(std::begin(kBowAndSlingWeapons), std::end(kBowAndSlingWeapons), weapon) !=
                              std::end(kBowAndSlingWeapons));
    // 0 for a level view and 1 for one straight up or straight down.
    o.num("overhead_dot", std::fabs(sn), 4);
    return o.done();
}

// Step 3: the ship under the warrior, else the snapshot's first.
std::string ship_json(const ClientApp& a, const ShipState* parent) {
    const ShipState* sh = parent;
    // The ship chosen here may be one the warrior is not aboard; the own parent_ship_id tells the
    // two cases apart.
    if (sh == nullptr && a.session.current.held && !a.session.current.snapshot.ships.empty()) {
        sh = &a.session.current.snapshot.ships.front();
    }
    if (sh == nullptr) return std::string("{") + kZeroShip + "}";
    Obj o;
    o.u("id", sh->ship_id).v3("pos", sh->pos).v3("vel", sh->vel);
    // Speed over the water: the vertical part of the velocity is left out, though vel still shows
    // it.
    o.num("speed", std::hypot(sh->vel.x, sh->vel.z), 2).num("yaw", sh->yaw, 3).i("sail_state", sh->sail_state);
    o.b("anchored", (sh->flags & kShipAnchored) != 0).num("hull_hp", sh->hull_hp, 1);
    return o.done();
}

// Step 4: the interface.
std::string ui_json(const ClientApp& a, const CombatantState& me) {
    const ClientSession& s = a.session;
    const WorldSnapshotMsg& snap = s.current.snapshot;
    size_t intake = 0;
    if (s.current.held) {
        // Entries of category 0 are not counted, so intake_count can be lower than the list's
        // length; vault_count is the plain length.
        for (const InventoryItem& it : snap.intake) intake += it.category != 0 ? 1 : 0;
    }
    Obj o;
    o.b("welcomed", s.welcomed).b("version_mismatch", s.protocol_mismatch).b("show_lobby", a.tome_open);
    o.b("tome_open", a.tome_open).i("tome_tab", a.tome_tab);
    // Appended by hand with its own comma, which is right because other keys stand before it. As
    // the first member it would lack the opening brace.
    o.s += ",\"hud_legend_present\":false";
    o.b("tuner_open", a.tuner_open).b("chat_focused", a.chat_focused).i("chat_tab", a.chat_tab);
    o.u("chat_line_count", a.chat_log.lines.size()).u("combat_forensic_count", a.combat.forensic.size());
    o.u("intake_count", intake).u("vault_count", s.current.held ? snap.vault.size() : 0);
    o.i("hearth_cd_u8", cf::hearth_cooldown(me)).i("hearth_bind", cf::hearth_bind(me));
    o.b("map_open", a.world_map_open).b("merchant_open", a.merchant_open).b("stratum_lift_open", a.stratum_lift_open);
    // The manual also counts as open while the tome shows its tab 0.
    o.b("combat_manual_open", a.combat_manual_open || (a.tome_open && a.tome_tab == 0));
    o.i("combat_manual_subtab", a.combat_manual_subtab).b("support_modal_open", a.support_modal_open);
    o.u("support_unread_count", a.support.unread_count).b("qa_hud_visible", a.qa_overlay.qa_hud);
    o.b("qa_inspector_open", a.qa_inspector_open).b("qa_physics_debug", a.qa_overlay.qa_physics_debug);
    o.t("last_qa_marker_id", a.qa_overlay.last_qa_marker_id);
    o.u("keybind_conflicts", a.keymap.find_binding_conflicts().size());
    o.i("viewport_w", app::width()).i("viewport_h", app::height());
    o.b("vr_stereo", a.vr_stereo_preview || a.openxr_requested);
    // The OpenXR host's frames ended so far and its display rate (the
    // in-process mock runtime's when it stands in), and whether the own
    // knocked-off skull carried the VR eye in the last frame.
    o.u("xr_frames", a.openxr.frames_submitted()).num("xr_hz", a.openxr.refresh_hz(), 1);
    o.b("vr_decap_stabilized", a.world.camera.vr_decap_stabilized);
    return o.done();
}

// Step 5: frame timing and geometry.
std::string perf_json(const ClientApp& a, const CombatantState& me) {
    const ClientSession& s = a.session;
    const render_diag::FrameRenderProfiler& p = a.profiler;
    const render_diag::RenderBufferWatchdog& w = a.world.watchdog;
    const render_diag::FrameTimeQuantiles q = p.quantiles();
    const uint64_t dyn = a.world.batch.vertices.size(), world_dyn = a.world.world_vertex_count;
    // Null without a valid prediction or when the ship is not in the snapshot; self_helmsman is
    // then false.
    const ShipState* ship = s.pred.valid ? qa_snapshot_ship(a, me.parent_ship_id) : nullptr;
    constexpr float kMinFrame_ms = 0.1f, kDefaultFps = 60.0f;
    Obj o;
    // A frame time of 0.1 ms or less, zero included, reports 60 and is not divided by; 16.7 ms
    // gives 59.9.
    o.num("fps", a.frame_ms > kMinFrame_ms ? 1000.0f / a.frame_ms : kDefaultFps, 1).i("target_fps", a.target_fps);
    o.num("frame_ms", a.frame_ms, 2).num("cpu_frame_ms", a.frame_cpu_ms, 2);
    // The last frame's breakdown: this frame's phases were zeroed at its head.
    o.num("cpu_sim_ms", a.cpu_sim_ms, 2).num("cpu_mesh_ms", a.cpu_mesh_ms, 2);
    o.num("cpu_ui_ms", a.cpu_ui_ms, 2).num("cpu_render_ms", a.cpu_render_ms, 2);
    o.u("server_tick", s.current.held ? s.current.snapshot.tick : 0).u("dyn_verts", dyn).u("world_dyn_verts", world_dyn);
    o.i("world_static_verts", std::max(a.world.caches.scene.vertex_count, 0));
    // What the batch holds beyond the world's vertices. Both counts are unsigned, so the
    // comparison keeps a larger world count from wrapping to a huge number.
    o.u("combatant_dyn_verts", dyn > world_dyn ? dyn - world_dyn : 0).u("gpu_bone_instances", w.bone_instances_used);
    // The streamed instances this frame uploads, and what the start-up
    // synthesis of the material layers took.
    const InstanceStreaming& streamed = a.world.streaming;
    o.u("road_paver_instances", streamed.pavers.packed().size()).u("kelp_instances", streamed.underwater_draw.kelp);
    o.u("baitball_fish_instances", streamed.underwater_draw.fish);
    o.num("proc_mat_synthesis_ms", a.render.material_build_ms, 2);
    o.b("self_helmsman", ship != nullptr && ship->helmsman_id == s.entity_id);
    o.u("dyn_verts_peak", w.world_vertices_peak).i("dyn_verts_cap", static_cast<int64_t>(w.world_vertices_capacity));
    o.b("dyn_verts_clamped", w.world_vertices_clamped);
    o.b("buffer_overflow_now", render_diag::any_overflow_now(w)).u("draw_calls", p.last_draws);
    o.u("submitted_tris", p.last_triangles).num("frame_p95_ms", q.p95, 2).num("fps_1pct_low", q.fps_1pct_low, 1);
    o.i("light_tile_overflow", static_cast<int64_t>(w.light_tile_overflow));
    o.t("gfx_renderer", tw_gfx_get_renderer_name()).t("gfx_vendor", tw_gfx_get_vendor_name());
    return o.done();
}

// Step 6: the region.
std::string region_json(const ClientApp& a) {
    const ClientSession& s = a.session;
    const WorldSnapshotMsg& snap = s.current.snapshot;
    const bool held = s.current.held;
    const uint8_t arena = static_cast<uint8_t>(qa_arena(a));
    Obj o;
    o.u("id", s.region_id).i("arena", arena).t("arena_name", qa_arena_name(arena));
    // The region's descriptor as the client holds it (the Welcome's until a
    // snapshot brings one); the depth is the latest snapshot's once one is held.
    const ProcgenDesc& region = s.level.desc;
    o.i("biome", region.palette).i("procgen_kind", region.kind);
    o.i("dungeon_depth", held ? snap.procgen.depth : region.depth);
    // Until a snapshot is held, the region reports stratum 1, blood not unsealed and zero counts.
    o.i("unlocked_stratum", held ? snap.unlocked_stratum : 1).b("blood_unsealed", held && snap.blood_unsealed != 0);
    o.u("combatant_count", held ? snap.combatants.size() : 0).u("rope_count", held ? snap.action_ropes.size() : 0);
    o.u("projectile_count", held ? snap.projectiles.size() : 0).b("solo_mode", agent_sandbox(a));
    return o.done();
}

// Step 7: the mobile controls.
std::string mobile_json(const ClientApp& a) {
    constexpr uint8_t kGyroCombat = 1, kGyroAlways = 2;
    // Values other than 1 and 2 read as Off; the raw number goes out beside the name.
    const char* gyro = a.gyro_mode == kGyroCombat   ? "Combat Only (Windup / Release / Parry)"
                       : a.gyro_mode == kGyroAlways ? "Always On (120 Hz Full Aim)"
                                                    : "Off";
    const AccountPairingPad& pad = a.pairing_pad;
    Obj o;
    o.b("touch_preview", a.touch_preview[0]).i("gyro_mode", a.gyro_mode).t("gyro_mode_name", gyro);
    // A left_id of -1 means that no touch holds the left stick.
    o.b("left_stick_active", a.touch.left_id != -1).b("sprint_active", a.touch.sprint);
    o.i("right_mode", static_cast<int>(a.touch.right_mode)).i("active_blade_attack", a.touch.attack_dir);
    o.u("haptics_dispatched", a.session.haptics.total);
    // The length comes from digit_count, capped at the size of the pad, and not from a terminating
    // zero.
    o.t("necro_code", std::string_view(pad.digits, std::min<size_t>(pad.digit_count, AccountPairingPad::kDigits)));
    o.b("necro_paired", pad.paired).i("gfx_tier", a.applied_gfx_tier).b("auto_fps_governor", a.graphics.gfx_autofps);
    return o.done();
}

// Step 8: pocket mode and the agent.
std::string pocket_json(const ClientApp& a) {
    Obj o;
    // A negative rate would turn into a huge number in the unsigned cast, so it is raised to 0
    // first.
    o.b("active", a.pocket_mode).u("target_fps", static_cast<uint64_t>(std::max(a.pocket_fps, 0)));
    o.b("zero_enet_cpu", a.pocket_zero_enet_cpu).u("toy_count", a.pocket_toys.size());
    o.u("pet_count", a.pocket_companions.size()).b("cellar_grate_open", a.pocket_sync.cellar_grate_open);
    return o.done();
}

std::string agent_json(const ClientApp& a) {
    const AgentAutopilotState& ap = a.session.agent.autopilot;
    Obj o;
    o.b("can_act", agent_can_act(a)).b("can_teleport", agent_teleport_allowed(a));
    // The capabilities arrive as finished JSON and go through raw; t() would wrap them in quotes.
    o.b("can_world_gm", agent_world_allowed(a)).raw("session_caps", format_session_caps_json(a.session.session_caps));
    o.b("autopilot_enabled", ap.enabled).t("autopilot_mode", ap.mode);
    o.t("autopilot_role", autopilot_role_name(static_cast<uint8_t>(ap.brain.config().role)));
    o.t("follow_name", ap.follow_name).v3("target_pos", ap.target_pos).b("arrived", ap.arrived);
    o.t("autopilot_stop_reason", ap.stop_reason);
    return o.done();
}

// Step 9: the last chat lines and the nearby combatants.
std::string chat_json(const ClientApp& a) {
    const auto& lines = a.chat_log.lines;
    std::string s = "[";
    // With 25 lines the loop starts at 15 and writes the last ten, oldest first. The size is
    // compared before the subtraction because the difference is unsigned and would wrap for a
    // short log.
    for (size_t i = lines.size() > kRecentChatLines ? lines.size() - kRecentChatLines : 0; i < lines.size(); ++i) {
        if (s.size() > 1) s += ',';
        s += Obj{}.t("sender", lines[i].sender_name).t("text", lines[i].text)
                 .num("time_s", static_cast<float>(lines[i].time), 2).done();
    }
    return s + "]";
}

std::string nearby_json(const ClientApp& a) {
    std::string s = "[";
    if (!a.session.current.held) return s + "]";
    size_t n = 0;
    for (const CombatantState& c : a.session.current.snapshot.combatants) {
        // Skipped before the count goes up, so the own warrior does not use one of the places.
        if (c.entity_id == a.session.entity_id) continue;
        // The old value of n is compared, so 16 others are written and the next one ends the loop.
        // They come in snapshot order; no distance is measured here.
        if (n++ == kNearbyCombatants) break;
        if (n > 1) s += ',';
        // A name that fills its whole array has no terminating zero, so the search for one is
        // bounded by the array's size.
        s += Obj{}.u("entity_id", c.entity_id).t("name", std::string_view(c.name, ::strnlen(c.name, sizeof c.name)))
                 .v3("pos", c.pos).num("hp", c.hp, 1).t("phase", qa_phase_name(static_cast<uint8_t>(c.phase)))
                 .b("is_bot", (c.flags & kStateBot) != 0).done();
    }
    return s + "]";
}

}  // namespace

// The own record: predicted, else the snapshot's, else a default one.
CombatantState qa_own_record(const ClientApp& a) {
    const ClientSession& s = a.session;
    if (s.pred.valid) return s.pred.state;
    // An entity_id of 0 means that there is no own warrior yet, and the search is skipped. The
    // record is returned as a copy, so it does not depend on the snapshot staying in place.
    if (s.current.held && s.entity_id != 0) {
        for (const CombatantState& c : s.current.snapshot.combatants) {
            if (c.entity_id == s.entity_id) return c;
        }
    }
    return CombatantState{};
}

// The pointer leads into the session's current snapshot and must not be kept past a change of it.
// An id of 0 stands for no ship; null is also the answer for a ship the snapshot does not list.
const ShipState* qa_snapshot_ship(const ClientApp& a, uint64_t id) {
    if (!a.session.current.held || id == 0) return nullptr;
    for (const ShipState& sh : a.session.current.snapshot.ships) {
        if (sh.ship_id == id) return &sh;
    }
    return nullptr;
}

// The simulation floor under a point off any ship.
float qa_simulation_floor(const ClientApp& a, const Vec3& p) {
    const ClientSession& s = a.session;
    const ArenaId arena = qa_arena(a);
    // A level layout goes before the arena's own rules, so an arena with a layout never reaches
    // the cases below.
    if (s.level.layout_present) return s.level.layout.support_floor_y(p.x, p.y, p.z, qa_building_list(a));
    if (arena == ArenaId::OpenOcean) return ocean_floor_height(p.x, p.z, kDefaultOceanSeed);
    const ProcgenDesc& pg = s.level.desc;
    const bool island = arena == ArenaId::BiomeIsland;
    // The island arena alone takes its biome and seed from the region. The palette is wrapped into
    // the five biomes, so 7 becomes 2; other arenas use the default biome and the hub's fixed
    // seed.
    const IslandBiome biome = island ? static_cast<IslandBiome>(pg.palette % kQaBiomeCount) : IslandBiome{};
    const uint64_t seed = island ? pg.seed : arena_box_detail::kHubIslandPropSeed;
    // The mausoleum lift's platform stands where the latest snapshot puts it.
    const uint8_t lift = s.current.held ? unpack_colosseum_view(s.current.snapshot.structure_values).lift_level : 0;
    // The height comes last here, after x and z, unlike in support_floor_y above.
    return arena_support_floor_y_raw_ext(arena, biome, seed, p.x, p.z, p.y, nullptr, lift, qa_building_list(a), 0, 0);
}

// Null when no snapshot is held, when there are no buildings and while the studio is active. The
// list stays owned by the session.
const std::vector<DestructibleBuildingNet>* qa_building_list(const ClientApp& a) {
    const ClientSession& s = a.session;
    if (!s.current.held || s.buildings.empty() || s.studio.active) return nullptr;
    return &s.buildings;
}

// Adds one vertex buffer to out, which may already hold hits from others. The limit can end the
// scan before the buffer does: for the frame's batch it is the world's vertex count, so the
// combatants' vertices behind it are not taken for floor. Ranges serve to skip work; vertices that
// no range covers are still scanned.
void sample_rendered_floor(const GpuVertex* verts, size_t count, size_t limit, const ShadowDrawRange* ranges,
                           size_t range_count, float x, float z, float probe_y, RenderedFloorSample& out) {
    const size_t n = std::min(count, limit);
    if (verts == nullptr || n < 3) return;
    if (ranges == nullptr || range_count == 0) {
        scan_triangles(verts, 0, n, x, z, probe_y, out);
        return;
    }
    // The end of what the ranges have covered so far. The ranges should come in rising order, as a
    // gap is scanned as soon as a later range starts behind it. With ranges 0-30 and 60-90 and n
    // at 120, the gaps 30-60 and 90-120 are scanned without culling.
    size_t cursor = 0;
    for (size_t i = 0; i < range_count; ++i) {
        const ShadowDrawRange& r = ranges[i];
        // A negative start is raised to 0 before the cast, where it would become a huge offset.
        const size_t first = static_cast<size_t>(std::max(r.first_vertex, 0));
        if (r.vertex_count <= 0 || first >= n) continue;
        const size_t end = std::min(n, first + static_cast<size_t>(r.vertex_count));
        if (cursor < first) scan_triangles(verts, cursor, first, x, z, probe_y, out);
        // Moved on before the tests below, so that a range skipped by them is not scanned after
        // all as part of a gap.
        cursor = std::max(cursor, end);
        // Ranges with this bit set never count as floor or phantom.
        if ((r.late_surface & 1u) != 0) continue;
        // Without a positive radius there is no sphere to test, and the range is scanned in full.
        if (r.radius > 0.0f) {
            const float dx = x - r.center[0], dz = z - r.center[2];
            if (std::sqrt(dx * dx + dz * dz) > r.radius + kRangeReach_m) continue;
            // Only ranges well above the probe are skipped. One far below is kept, as the nearest
            // floor may lie at any depth.
            if (r.center[1] - r.radius > probe_y + kRangeAbove_m) continue;
        }
        scan_triangles(verts, first, end, x, z, probe_y, out);
    }
    if (cursor < n) scan_triangles(verts, cursor, n, x, z, probe_y, out);
}

// Runs the drawn buffers through one sample, so the result is the highest floor within reach among
// them all, and the phantoms of all buffers add up. The order of the buffers does not affect the
// height found.
RenderedFloorSample qa_sample_rendered_world_at(const ClientApp& a, float x, float z, float probe_y) {
    RenderedFloorSample out;
    const WorldFrameState& w = a.world;
    const MeshBatch& b = w.batch;
    sample_rendered_floor(b.vertices.data(), b.vertices.size(), w.world_vertex_count, b.shadow_ranges.data(),
                          b.shadow_ranges.size(), x, z, probe_y, out);
    // While the studio is active, the cached scene and buildings are left out of the search.
    if (!a.session.studio.active) {
        for (const CachedMesh* m : {&w.caches.scene, &w.caches.buildings}) {
            if (!m->valid || m->vertex_count <= 0) continue;
            sample_rendered_floor(m->vertices.data(), m->vertices.size(), static_cast<size_t>(m->vertex_count),
                                  m->shadow_ranges.data(), m->shadow_ranges.size(), x, z, probe_y, out);
        }
    }
    // The open ocean's islands drawn from their own buffer: each run drawn this frame.
    for (const ShadowDrawRange& r : w.ocean_islands.ranges) {
        const std::span<const GpuVertex> run = ocean_island_run(w.ocean_islands, r);
        ShadowDrawRange local = r;
        // The run already begins at the range's first vertex, so the copy has to start at 0; the
        // old offset would be applied twice. The copied sphere still allows the run to be skipped.
        local.first_vertex = 0;
        sample_rendered_floor(run.data(), run.size(), run.size(), &local, 1, x, z, probe_y, out);
    }
    // The sea floor's coral and wrecks drawn from their own buffer.
    if (w.sea_floor_buffer.in_use) {
        const std::vector<GpuVertex>& sea = w.sea_floor_buffer.vertices;
        const std::vector<ShadowDrawRange>& sr = w.sea_floor_buffer.ranges;
        sample_rendered_floor(sea.data(), sea.size(), sea.size(), sr.data(), sr.size(), x, z, probe_y, out);
    }
    const std::vector<GpuVertex>& cave = w.caches.cave_vertices;
    // The cave comes without ranges, so all its triangles are tested.
    if (cave.size() >= 3) sample_rendered_floor(cave.data(), cave.size(), cave.size(), nullptr, 0, x, z, probe_y, out);
    return out;
}

void sample_self_ground_support_for_qa(const ClientApp& a, Vec3& foot, float& support_y, Vec3& normal,
                                       float& delta_mm) {
    const ClientSession& s = a.session;
    const CombatantState me = qa_own_record(a);
    foot = me.pos;
    // Straight up is the answer whenever no drawn surface replaces it.
    normal = Vec3{0.0f, 1.0f, 0.0f};
    if (s.pred.valid) {
        // Aboard a ship the deck is taken as perfect support: the foot is moved into the world,
        // the normal is the ship's own up direction, and the difference is 0 without any floor
        // search.
        if (const ShipState* ship = qa_snapshot_ship(a, me.parent_ship_id)) {
            const Transform t = ship_world_transform(*ship);
            foot = t.transform_point(foot);
            normal = t.rot.rotate(Vec3{0.0f, 1.0f, 0.0f});
            support_y = foot.y;
            delta_mm = 0.0f;
            return;
        }
    }
    const float floor = qa_simulation_floor(a, foot);
    const RenderedFloorSample drawn = qa_sample_rendered_world_at(a, foot.x, foot.z, foot.y);
    // The drawn surface goes before the simulated floor, so the difference shows what a player
    // would see.
    support_y = drawn.hit ? drawn.y : floor;
    if (drawn.hit) normal = drawn.normal;
    delta_mm = (foot.y - support_y) * kMetresToMm;
}

ArenaId qa_arena(const ClientApp& a) { return session_current_arena(a.session); }

const char* qa_arena_name(uint8_t arena) {
    // The position in the list is the arena's number, so the order must follow ArenaId. Numbers
    // from 16 on give Unknown.
    static constexpr const char* kNames[] = {
        "TempleCourtyard", "ForestVoidClearing", "GraveyardHub", "EmptyCryptCell", "PersonalCrypt", "DungeonEarth",
        "DungeonWind",     "DungeonFire",        "DungeonAether", "OpenOcean",     "LegacyIslandRuins", "BiomeIsland",
        "RaidSanctum",     "GuildFortress",      "PersonalIsland", "WhaleBelly"};
    return arena < std::size(kNames) ? kNames[arena] : "Unknown";
}

const char* qa_phase_name(uint8_t phase) {
    // Indexed by the phase's number. The entries named Other fill 19 to 21 and keep
    // ClassShiftChannel at 22.
    static constexpr const char* kNames[] = {
        "Idle",          "Windup",          "Release",       "Recovery",          "ParryActive",  "ParryRecovery",
        "ShieldBlock",   "KickWindup",      "KickRelease",   "Flinch",            "ParryStun",    "Dead",
        "Rising",        "CastWindup",      "MendChannel",   "EquipChannel",      "ClashRecovery", "SackHearthChannel",
        "ChestPopExit",  "Other",           "Other",         "Other",             "ClassShiftChannel"};
    return phase < std::size(kNames) ? kNames[phase] : "Other";
}

const char* autopilot_role_name(uint8_t role) {
    static constexpr const char* kNames[] = {"vanguard", "skirmisher", "executioner", "mage", "mender"};
    // An unknown role reads as vanguard, not as an unknown one.
    return role < std::size(kNames) ? kNames[role] : kNames[0];
}

namespace qa {
std::string format_net_handshake_json(bool connected, bool welcomed, bool mismatch, uint16_t version,
                                      uint16_t remote_version) {
    return std::string("{\"connected\":") + flag(connected) + ",\"welcomed\":" + flag(welcomed) +
           ",\"version_mismatch\":" + flag(mismatch) + ",\"protocol_version\":" + std::to_string(version) +
           ",\"remote_protocol_version\":" + std::to_string(remote_version) + "}";
}
}  // namespace qa

std::string qa_build_state_json(const ClientApp& a) {
    const ClientSession& s = a.session;
    // The own record, its world position and the ship it stands on.
    const CombatantState me = qa_own_record(a);
    // Looked up for a predicted record only; one taken from the snapshot keeps its position as it
    // is.
    const ShipState* parent = s.pred.valid ? qa_snapshot_ship(a, me.parent_ship_id) : nullptr;
    const Vec3 world = parent != nullptr ? ship_world_transform(*parent).transform_point(me.pos) : me.pos;
    // Aboard a ship the foot's own height serves as the floor, since the arena's floor lies
    // somewhere below the hull.
    const float floor_y = parent != nullptr ? world.y : qa_simulation_floor(a, world);
    const RenderedFloorSample drawn = qa_sample_rendered_world_at(a, world.x, world.z, world.y);
    // The network summary the three diagnostics objects share.
    float rtt = 0, rtt_var = 0, loss = 0;
    peer_figures(s, rtt, rtt_var, loss);
    // Taken once, so that net_telemetry and dual_net show the same figures. Without a peer the
    // transport is reported as the local simulation.
    const telemetry::ClientNetTelemetrySnapshot net =
        s.telemetry.snapshot(s.has_peer ? telemetry::ClientTransportKind::ENetUDP : telemetry::ClientTransportKind::LocalSim,
                             rtt, rtt_var, loss);
    // The outer object stays open while the sections are added, each with its own leading comma;
    // the return closes it.
    std::string j = "{\"self\":" + self_json(a, me, world, floor_y, drawn);
    j += ",\"camera\":" + camera_json(a, main_weapon_of(me));
    j += ",\"ship\":" + ship_json(a, parent);
    j += ",\"net\":" + qa::format_net_handshake_json(s.connected, s.welcomed, s.protocol_mismatch,
                                                    kClientProtocolVersion, s.server_version);
    j += ",\"ui\":" + ui_json(a, me);
    j += ",\"perf\":" + perf_json(a, me);
    j += ",\"region\":" + region_json(a);
    j += ",\"mobile\":" + mobile_json(a);
    j += ",\"pocket_crypt\":" + pocket_json(a);
    j += ",\"agent\":" + agent_json(a);
    j += ",\"recent_chat\":" + chat_json(a);
    j += ",\"nearby_combatants\":" + nearby_json(a);
    j += ",\"net_telemetry\":" + telemetry::format_client_net_telemetry_json(net);
    j += ",\"render_diagnostics\":" +
         render_diag::format_render_diagnostics_json(a.render_debug, a.profiler, a.world.watchdog,
                                                     qa::qa_state().mesh_anomalies);
    j += ",\"dual_net\":" +
         telemetry::format_dual_net_telemetry_json(net, qa::server_telemetry().view, s.correlator, a.client_clock);
    return j + "}";
}

}  // namespace tw
