// The frame head and the frame pipeline.
#include "client/main/frame.h"

#include <filesystem>
#include "client/windows/voice_phase.h"

#include "client/assets/asset_sync.h"
#include "client/main/callbacks.h"
#include "client/input/chat_commands.h"
#include "client/input/chat_input.h"
#include "client/main/connection.h"
#include "client/main/prefs.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "client/windows/support_capture.h"
#include "client/world/world_requests.h"
#include "client/platform/platform_glue.h"
#include "client/vr/mock_openxr_runtime.h"
#include "client/session/server_handlers.h"
#include "client/main/frame_ui.h"
#include "client/platform/atomic_file.h"
#include "client/platform/gfx.h"
#include "client/platform/imgui_glue.h"
#include "client/platform/png_encode.h"
#include "client/platform/process_stats.h"
#include "client/input/keymap.h"
#include "client/hud/hud_feed.h"
#include "client/world/capture_folder.h"
#include "client/world/frame_overlays.h"
#include "client/world/world_fx.h"
#include "shared/base/math.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/snapshot_io.h"
#include "shared/protocol/snapshot_set_pieces.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

namespace tw {
namespace {

constexpr float kSafeAreaSideShare = 0.14f;
constexpr float kSafeAreaTopBottomShare = 0.12f;
constexpr double kPocketAnimation_s = 3.2;
constexpr double kPocketReunionWalk_s = 3.2;  // a pet walking in through the grate
constexpr SafeAreaInsets kTouchDefaultInsets{32.0f, 0.0f, 32.0f, 12.0f};

constexpr TierProfile kTierRows[4] = {
    {0, "Low", "0.70x scale, single-pass forward, blob contact shadows, MSAA off", 0.7f, 0, false, 0, 1, false, 0,
     {false, false, false, false}, {false, false, false}, false},
    {1, "Balanced", "1.0x scale, 1024px directional PCF shadows, bone wrap & lightweight HDR bloom", 1.0f, 1024, false,
     4, 1, true, 1, {false, false, false, false}, {false, false, false}, false},
    {2, "High",
     "4x MSAA, 2048px Moon+Torch shadows, dFdx/dFdy stone/wood/steel, AO, dual-Kawase bloom, embers & Verlet shrouds",
     1.0f, 2048, true, 5, 4, true, 2, {true, true, true, true}, {false, false, false}, true},
    {3, "Ultra",
     "Cinema Ultra: soft 9-tap PCSS shadows, wet Fresnel reflections, volumetric shafts, halation & Cinema Technicolor",
     1.0f, 2048, true, 9, 4, true, 2, {true, true, true, true}, {true, true, true}, true},
};

float limit_inset(float v, float max) {
    if (!std::isfinite(v) || v < 0.0f) return 0.0f;
    return std::min(v, max > 0.0f ? max : 0.0f);
}

// The thread body the frame starts: run_asset_sync on the application
// object's hand-off members and its sound engine.
void run_asset_sync_worker(std::string base_url, std::string world_id, std::string cache_dir) {
    ClientApp& a = g_app;
    run_asset_sync(base_url, world_id, cache_dir,
                   AssetSyncShared{a.asset_sync_busy, a.asset_sync_stop, a.asset_sync_mutex, a.active_score_sha256},
                   [&a](const std::string& body, const std::string& sha) {
                       return a.sfx.apply_hotloaded_music_json(reinterpret_cast<const uint8_t*>(body.data()), body.size(),
                                                               sha);
                   });
}

// Step 6 of the head: start the world-asset sync when it is due.
void start_asset_sync_if_due(ClientApp& a) {
    if (a.client_clock < a.next_asset_sync_time || a.asset_sync_busy.load(std::memory_order_acquire) ||
        a.asset_sync_stop.load(std::memory_order_acquire))
        return;
    a.next_asset_sync_time = a.client_clock + kAssetSyncInterval_s;
    if (a.asset_sync_thread.joinable()) a.asset_sync_thread.join();
    const std::string base = resolve_support_api_base_url(a);
    const std::string world = a.world_id.empty() ? std::string("world-1") : a.world_id;
    const std::string cache = a.asset_cache_dir.empty() ? WorldKitAssetLibrary::default_asset_cache_dir().string()
                                                        : a.asset_cache_dir;
    if (base.empty()) return;
    a.asset_sync_busy.store(true, std::memory_order_release);
    try {
        a.asset_sync_thread = std::thread(run_asset_sync_worker, base, world, cache);
    } catch (const std::system_error& e) {
        // Reported, and the client goes on without this sync.
        a.asset_sync_busy.store(false, std::memory_order_release);
        std::fprintf(stderr, "[warn] the asset sync could not start a thread (%s); retrying in %.0f s\n", e.what(),
                     kAssetSyncInterval_s);
    }
}

// The capture phase: the window's pixels as a PNG, written once.
bool write_screenshot_to(const std::string& path) {
    std::vector<uint8_t> pixels, png;
    const int w = app::width(), h = app::height();
    std::string error;
    if (!gfx::read_pixels_rgba8(w, h, pixels) || !qa::encode_rgba8_png_bytes(pixels.data(), w, h, png) ||
        !platform_io::write_file_atomic(path, png.data(), png.size(), platform_io::kPlainFileMode, &error)) {
        std::fprintf(stderr, "[warn] the screenshot could not be written%s%s\n", error.empty() ? "" : ": ",
                     error.c_str());
        return false;
    }
    std::printf("[app] screenshot %dx%d written\n", w, h);
    return true;
}

void write_screenshot(ClientApp& a) { a.screenshot_written = write_screenshot_to(a.screenshot_path); }

// A script's mid-run screenshot: "shot.png" gives "shot_1.png", "shot_2.png", ...
void write_numbered_screenshot(ClientApp& a) {
    a.screenshot_now = false;
    if (a.screenshot_path.empty()) return;
    const std::filesystem::path p(a.screenshot_path);
    std::filesystem::path numbered = p.parent_path() / p.stem();
    numbered += "_" + std::to_string(++a.screenshots_taken) + p.extension().string();
    write_screenshot_to(numbered.string());
}


// The world is drawn once welcomed into a region, or in pocket mode (the
// personal crypt, without a server), with a render pipeline; the lobby
// keeps its plain background.
bool world_drawn(const ClientApp& a) {
    return (a.session.welcomed || a.pocket_mode) && !a.world_drawing_off && a.render.initialized() &&
           a.render.failed_programs == 0;
}

// The window's pixels of the world pass (the interface not yet drawn) into
// the screenshots folder.
void capture_world(const char* name, int w, int h, const std::string& what) {
    std::vector<uint8_t> pixels;
    std::filesystem::path written;
    size_t bytes = 0;
    std::string error;
    if (!gfx::read_pixels_rgba8(w, h, pixels) ||
        !write_capture_png(screenshots_folder(input::tarnwick_user_dir()), name, pixels, w, h, written, bytes, error)) {
        std::fprintf(stderr, "[warn] the world capture %s was not written: %s\n", name, error.c_str());
        return;
    }
    std::printf("[capture] %s %dx%d %s\n", written.string().c_str(), w, h, what.c_str());
}

// Beside a world capture, for tests: the triangles of its actors.
void capture_world_meshes(const WorldFrameState& st, const char* name, int w, int h) {
    const std::vector<uint8_t> out = capture_mesh_bytes(st, w, h);
    const std::filesystem::path path = screenshots_folder(input::tarnwick_user_dir()) / name;
    std::string error;
    if (!platform_io::write_file_atomic(path, out.data(), out.size(), platform_io::kPlainFileMode, &error)) {
        std::fprintf(stderr, "[warn] the capture meshes %s were not written: %s\n", name, error.c_str());
        return;
    }
    std::printf("[capture] %s spans=%zu\n", path.string().c_str(), st.fx.drawn_spans.size());
}

// Whether the frame just built drew a burning building's flames.
bool frame_draws_building_flames(const WorldFrameState& st) {
    return std::any_of(st.fx.drawn_spans.begin(), st.fx.drawn_spans.end(),
                       [](const DrawnSpan& s) { return s.kind == DrawnSpanKind::BuildingFire && s.count > 0; });
}

// The server tick of the snapshot drawn this frame (0 without one).
uint32_t drawn_tick(const ClientApp& a) {
    return a.playout.drawn != nullptr ? a.playout.drawn->snapshot.tick : 0;
}

// The world's controller pulses of this frame, through the headset's host
// (nothing while it is not running).
void play_headset_pulses(ClientApp& a, const vr::VrHapticRequests& pulses) {
    for (size_t i = 0; i < pulses.count; ++i)
        a.openxr.trigger_haptic(pulses.items[i].hand, pulses.items[i].event, pulses.items[i].strength);
}

// While the stereo preview or OpenXR is on and the headset runs: its frame
// begins with the standing stage under the camera (the floor 1.62 m below
// the eye, facing -Z), and the frame's eyes are drawn into the headset's
// images when it asks for rendering. A preview switched off leaves the
// in-process headset up but begins no frame of it. True when the frame
// began, so that it is ended after the passes.
bool begin_headset_frame(ClientApp& a, WorldFrameInputs& wi) {
    a.vr_frame.hands_known = false;
    if (!(a.vr_stereo_preview || a.openxr_requested) || !a.openxr.ready()) return false;
    const CameraMatrices& m = a.world.matrices;
    // The preview's mock headset stands at eye height and looks where the camera looks.
    if (a.openxr.using_mock())
        vr::mock_openxr_set_head_pose({0.0f, vr::kStandingEyeHeight_m, 0.0f},
                                      vr::head_orientation_facing(normalize_or_zero(m.target - m.eye)));
    const Vec3 origin{m.eye.x, m.eye.y - vr::kStandingEyeHeight_m, m.eye.z};
    if (!a.openxr.begin_stereo_frame(origin, 0.0f, m.near_plane, m.far_plane, m.depth01, a.stereo_frame))
        return false;
    // The controllers were read in the stage of this origin: the next
    // frame's arms reach for them there.
    a.vr_frame.rig_origin = origin;
    a.vr_frame.hands_known = true;
    if (a.stereo_frame.should_render) {
        wi.stereo = &a.stereo_frame;
        wi.eye_targets = &a.eye_targets;
        wi.headset_images = a.openxr_requested && !a.openxr.using_mock();
    }
    return true;
}

// The hand door push of the headset frame (none without a server, in
// pocket mode): a tracked hand swung against a hinged door raises the
// interact request, which the next input tick sends.
void push_doors_by_hand(ClientApp& a, double step, bool headset_frame) {
    const ClientSession& s = a.session;
    int8_t bytes[kSnapshotDoorCount] = {};
    if (s.current.held)
        for (int i = 0; i < kSnapshotDoorCount; ++i) bytes[i] = angle_to_byte(s.current.snapshot.door_angles[i]);
    const bool may_push = vr_hands_may_push_doors(headset_frame, a.pocket_mode, s.pred.valid, cf::ship_id(s.pred.state));
    if (step_vr_door_push(a.vr_frame, static_cast<float>(step), may_push, session_current_arena(s), a.stereo_frame,
                          s.current.held ? bytes : nullptr))
        a.held.interact_press = 1;
}

template <class V>
size_t held_bytes(const V& v) {
    return v.capacity() * sizeof(typename V::value_type);
}

constexpr double kMb = 1024.0 * 1024.0;

// What the memory resident at the first world frame holds, by owner.
void log_memory_breakdown(const ClientApp& a) {
    const glue::MemoryBreakdown m = glue::memory_breakdown();
    const gfx::StoreBytes gpu = gfx::live_store_bytes();
    const StaticSceneCaches& c = a.world.caches;
    size_t statics = held_bytes(c.scene.vertices) + held_bytes(c.scene.shadow_ranges) + held_bytes(c.buildings.vertices) +
                     held_bytes(c.buildings.shadow_ranges) + held_bytes(c.cave_vertices);
    for (const auto& l : c.scene.kit_lists) statics += held_bytes(l);
    for (const auto& l : c.buildings.kit_lists) statics += held_bytes(l);
    size_t kits = 0, bones = 0;
    for (const WorldKitMeshTemplate& k : a.world.batch.own_kit_library.kits) {
        kits += held_bytes(k.verts) + held_bytes(k.indices) + held_bytes(k.soup);
        for (const WorldKitLodSubMesh& l : k.lods) kits += held_bytes(l.verts) + held_bytes(l.indices);
    }
    for (const BoneMeshTemplate& b : a.world.batch.own_skeleton_library.bones)
        for (int i = 0; i < kKitDetailLevels; ++i)
            bones += held_bytes(b.lod_soups[static_cast<size_t>(i)]) + held_bytes(b.lod_verts[static_cast<size_t>(i)]) +
                     held_bytes(b.lod_indices[static_cast<size_t>(i)]);
    const size_t batch = held_bytes(a.world.batch.vertices) + held_bytes(a.world.batch.shadow_proxy_vertices);
    std::printf("[memory] resident %.0f MB: anonymous %.0f, file-backed %.0f; heap in use %.0f (of it mapped apart "
                "%.0f), heap free %.0f\n",
                m.rss_mb, m.anon_mb, m.file_mb, m.heap_in_use_mb + m.mapped_apart_mb, m.mapped_apart_mb, m.heap_free_mb);
    std::printf("[memory] graphics stores: buffers %.1f MB (dynamic vertices %.1f of them), images %.1f MB\n",
                static_cast<double>(gpu.buffers) / kMb,
                static_cast<double>(a.render.dynamic_store) * sizeof(GpuVertex) / kMb,
                static_cast<double>(gpu.images) / kMb);
    std::printf("[memory] CPU copies: static world cache %.1f MB, frame batch %.1f MB, world-kit library %.1f MB, "
                "skeleton library %.1f MB\n",
                static_cast<double>(statics) / kMb, static_cast<double>(batch) / kMb, static_cast<double>(kits) / kMb,
                static_cast<double>(bones) / kMb);
}

// The first world frame's time since start and the memory resident then.
void log_first_world_frame(ClientApp& a) {
    if (a.first_world_frame_logged) return;
    a.first_world_frame_logged = true;
    for (int i = 0; i < kWorldPhaseCount; ++i) {
        const std::string step = std::string("  ") + world_phase_name(static_cast<WorldPhase>(i)) + " " +
                                 std::to_string(static_cast<int>(a.world.phase_ms[static_cast<size_t>(i)])) + " ms";
        glue::note_startup_step(step.c_str());
    }
    glue::release_free_heap();
    const glue::ResidentMemory m = glue::resident_memory();
    std::printf("[client] first world frame %.2f s after start; resident %.0f MB\n", glue::seconds_since_start(),
                m.valid ? m.now_mb : 0.0);
    if (glue::startup_steps_asked()) log_memory_breakdown(a);
}

// The world build and its passes, with the interface built between the
// lights and the passes (`build_hud`); on a capture frame the world is drawn
// first without the warriors and both pictures are kept. The camera's eased
// state is the same for both drawings. True when a headset frame began: it
// is ended after the frame's passes, before the commit.
bool draw_world(ClientApp& a, double step, const std::function<void()>& build_hud) {
    note_vr_view_yaw(a.vr_frame, a.session.pred.aim_yaw);
    WorldFrameInputs wi = world_frame_inputs(a, step);
    PipelineMeshSink sink(a.render);
    const int w = app::width(), h = app::height();
    const bool capture = world_capture_due(a);
    const std::string base = "world_" + std::to_string(a.captures_done);
    wi.record_sea_parts = capture && a.capture_meshes;
    if (capture) {
        const ClientCameraState camera = a.world.camera;
        const float helm = a.world.helm;
        // The particles and the quintains' spin move with each drawing: every
        // drawing of the moment starts from the same ones.
        const ParticlePools particles = a.world.fx.particles;
        const QuintainSpin quintains = a.combat.quintains;
        // One drawing kept as a picture of its own, the camera's eased state
        // put back after it.
        const auto draw_kept = [&](const char* suffix, const char* what) {
            build_world_frame(a.world, wi, sink);
            upload_world_frame(a.world, a.render);
            submit_world_frame(a.world, wi, a.render, a.profiler, a.pass_log);
            capture_world((base + suffix).c_str(), w, h, what);
            gfx::end_pass();
            a.world.camera = camera;
            a.world.helm = helm;
            a.world.fx.particles = particles;
            a.combat.quintains = quintains;
        };
        wi.draw_warriors = false;
        draw_kept("_empty.png", "empty");
        // Tests of the cave rock: the same frame once more without it.
        if (a.capture_meshes && !a.world.caches.cave_vertices.empty()) {
            const uint32_t layers = wi.debug.layer_mask;
            wi.debug.layer_mask &= ~render_diag::kLayerCaves;
            draw_kept("_nocave.png", "no cave");
            wi.debug.layer_mask = layers;
        }
        // Tests of the ships and the kraken: the frame without warriors once
        // more without them (after the cave's, which follows the first at once).
        if (a.capture_meshes && (!a.world.ship_parts.empty() || a.world.kraken_span.end > a.world.kraken_span.first)) {
            wi.draw_ships = false;
            draw_kept("_noships.png", "no ships");
            wi.draw_ships = true;
        }
        // Tests of building fires: the same frame once more without their flames.
        if (a.capture_meshes && frame_draws_building_flames(a.world)) {
            wi.building_flames = false;
            draw_kept("_nofire.png", "no building flames");
            wi.building_flames = true;
        }
        wi.draw_warriors = true;
    }
    build_world_frame(a.world, wi, sink);
    // Rising from the grave turned the camera to third person: it stays so.
    if (a.world.camera.turn_third_person) a.third_person = true;
    play_world_sounds(a.sfx, a.world.sounds);
    take_world_sound_blips(a.combat, a.world.sounds);
    play_frame_music(a.world, wi, a.sfx);
    play_headset_pulses(a, a.world.haptics);
    a.frame_uploads_start = std::chrono::steady_clock::now();
    upload_world_frame(a.world, a.render);
    // The live mesh scan reads this frame's uploaded batch.
    if (a.qa_hooks.scan_meshes) a.qa_hooks.scan_meshes();
    const bool headset_frame = begin_headset_frame(a, wi);
    push_doors_by_hand(a, step, headset_frame);
    submit_world_frame(a.world, wi, a.render, a.profiler, a.pass_log, build_hud);
    if (capture) {
        const Vec3 p = a.world.local_position;
        const uint32_t tick = drawn_tick(a);
        char what[240];
        std::snprintf(what, sizeof what, "warriors=%d local=%.2f,%.2f,%.2f tick=%u ready_frames=%d frame=%llu",
                      a.world.warriors_drawn, p.x, p.y, p.z, tick, a.capture_ready_frames,
                      static_cast<unsigned long long>(a.frames_run));
        capture_world((base + ".png").c_str(), w, h, what);
        if (a.capture_meshes) capture_world_meshes(a.world, (base + "_mesh.bin").c_str(), w, h);
        note_world_capture(a);
    }
    note_capture_readiness(a, a.world.local_known, a.session.pred.state.phase, a.world.warriors_drawn);
    return headset_frame;
}

float elapsed_ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The test option's slow frame: once, in the first frame after the welcome.
void run_test_slow_frame(ClientApp& a) {
    if (a.test_slow_frame_ms <= 0 || a.test_slow_frame_done || a.welcomed_at_s < 0.0) return;
    a.test_slow_frame_done = true;
    std::printf("[test] slow frame: sleeping %d ms\n", a.test_slow_frame_ms);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(a.test_slow_frame_ms));
    std::printf("[test] slow frame: done\n");
    std::fflush(stdout);
}

// The cap paces frame ends: the time since the last capped frame ended
// (after its sleep) counts the platform's own time between two frame
// callbacks too, so the shown rate is the target's.
void sleep_for_frame_cap(ClientApp& a) {
    // The pocket companion keeps its own rate, unless an agent drives it.
    if (a.pocket_mode && a.mcp_port == 0) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        const double rest = pocket_frame_sleep_s(a.pocket_pacing, a.pocket_fps, now);
        if (rest > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
        return;
    }
    if (a.target_fps < 1) return;
    if (a.frame_cap_has_end) {
        const double since =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - a.frame_cap_last_end).count();
        const double rest = frame_cap_sleep_s(a.target_fps, since);
        if (rest > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    }
    a.frame_cap_last_end = std::chrono::steady_clock::now();
    a.frame_cap_has_end = true;
}

}  // namespace

// The steward view's place and pan: only over an island held in the
// snapshot (the guild fortress, a personal island); the move keys and the
// window's edges pan it unless the interface has the keyboard or mouse, or
// a marquee is being dragged (its corner near an edge must not slide the
// island under it).
void step_steward_view(ClientApp& a, double step) {
    const ClientSession& s = a.session;
    const ArenaId arena = session_current_arena(s);
    const bool allowed = (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) && s.current.held &&
                         s.current.snapshot.has_personal_island != 0;
    if (!allowed) {
        a.steward_view = false;
        return;
    }
    if (!a.steward_view || a.chat_focused) return;
    const bool imgui = ImGui::GetCurrentContext() != nullptr;
    float pan_x = 0.0f, pan_z = 0.0f;
    if (!(imgui && ImGui::GetIO().WantCaptureKeyboard)) {
        const auto held = [&a](input::GameActionId id) { return a.held_input.action_held(a.keymap, id); };
        pan_z += (held(input::GameActionId::MoveBack) ? 1.0f : 0.0f) - (held(input::GameActionId::MoveForward) ? 1.0f : 0.0f);
        pan_x += (held(input::GameActionId::MoveRight) ? 1.0f : 0.0f) - (held(input::GameActionId::MoveLeft) ? 1.0f : 0.0f);
    }
    if (!(imgui && ImGui::GetIO().WantCaptureMouse) && !a.steward.marquee.active) {
        const float scale = std::max(app::dpi_scale(), 1.0f);
        steward_edge_pan(a.mouse_x_pt * scale, a.mouse_y_pt * scale, app::widthf(), app::heightf(), pan_x, pan_z);
    }
    const bool sprint = a.held_input.action_held(a.keymap, input::GameActionId::Sprint);
    a.steward_focus = steward_pan(a.steward_focus, pan_x, pan_z, sprint, a.steward_zoom, static_cast<float>(step),
                                  s.level.layout_present ? &s.level.layout : nullptr);
}


bool camera_third_person(const ClientApp& a) {
    return a.third_person && !a.vr_stereo_preview && !a.openxr_requested;
}

WorldFrameInputs world_frame_inputs(ClientApp& a, double step) {
    WorldFrameInputs w;
    ClientSession& s = a.session;
    w.playout = &a.playout;
    w.pair_interval_s = static_cast<float>(s.playout.pair_interval_s);
    w.studio = &s.studio;
    w.studio_levels = a.studio_levels;
    w.local_entity = s.entity_id;
    w.local_player = s.player_id;
    w.predicted = s.pred.valid ? &s.pred.state : nullptr;
    w.predicted_mount = s.pred.valid && s.pred.mounted ? &s.pred.mount : nullptr;
    w.predicted_mount_before = s.pred.valid && s.pred.mounted_before ? &s.pred.mount_before : nullptr;
    w.input_tick_fraction = static_cast<float>(s.input_accumulator_s / kTickS);
    w.latest = s.current.held ? &s.current.snapshot : nullptr;
    w.predicted_shots = {&s.predicted_projectiles, &s.known_own_projectiles, s.entity_id,
                         static_cast<float>(s.input_accumulator_s)};
    w.tuning = s.tuning;
    w.arena = session_current_arena(s);
    w.region_desc = s.level.desc;
    w.in_generated_level = s.level.layout_present;
    w.portal_unsealed = s.panels.banner.chamber_cleared;
    w.layout = s.level.layout_present ? &s.level.layout : nullptr;
    w.region_seed = s.level.desc.seed;
    w.buildings = &s.buildings;
    w.flora = &s.flora.sim;
    w.layout_kind = s.level.desc.kind;
    w.clock_s = a.client_clock;
    w.frame_start_ns = a.prev_frame_valid ? a.prev_frame_ns : 0;  // the head's reading, this frame's start
    w.dt = static_cast<float>(step);
    w.max_health = hud_max_health(s.anatomy);
    w.camera_yaw = s.pred.aim_yaw;
    w.camera_pitch = s.pred.aim_pitch;
    w.third_person = camera_third_person(a);
    w.fov_setting = a.camera_fov_deg;
    w.biomech_footwork = a.biomech_footwork;
    w.vr = a.vr_stereo_preview || a.openxr_requested;
    w.vr_hands = tracked_vr_hands(a.vr_frame, a.stereo_frame);
    w.vr_head_tracked = a.vr_frame.hands_known && a.stereo_frame.head_valid != 0;
    w.vr_head = {a.vr_frame.rig_origin + a.stereo_frame.head_position, a.stereo_frame.head_orientation.normalized()};
    w.vr_turned = a.vr_frame.turned;
    w.ritual = &a.ritual_pairing;
    w.vr_haptics = w.vr && a.haptics != 0;
    w.tome_open = a.tome_open;
    w.vr_seachart = a.vr_hold_seachart;
    w.hide_other_cosmetics = a.pvp_hide_enemy_vanity;
    w.world_hidden = ui_only_frame({a.tome_open, a.world_map_open, s.welcomed, a.vr_stereo_preview, a.openxr_requested,
                                    a.support.open_requested});
    w.tier = a.tier_profile.tier;
    w.high_and_above = a.tier_profile.high_and_above;
    w.embers = a.tier_profile.high_features[kHighFeatureEmbers];
    w.render_scale = a.render_scale;
    w.msaa_samples = a.render.sample_count > 1 ? a.tier_profile.msaa_samples : 1;
    w.hdr16 = a.render.hdr16;
    w.technicolor = a.graphics.technicolor;
    w.window_w = app::width();
    w.window_h = app::height();
    w.debug = a.render_debug;
    w.dynamic_capacity = a.render.dynamic_capacity;
    // The QA tools read the drawn static geometry: the agent endpoint, the
    // QA HUD (each frame) and the inspector. Without them its vertex lists
    // live only in their buffers.
    w.keep_static_vertex_copies = a.mcp_port != 0 || a.qa_overlay.qa_hud || a.qa_inspector_open;
    w.first_world_frame = !a.first_world_frame_logged;
    // Kit meshes and skeleton bones go in as instances once their meshes
    // are uploaded.
    w.kit_instancing = a.render.world_kits_uploaded;
    w.kit_instance_capacity = a.render.kit_instance_capacity;
    w.bone_instancing = a.render.skeleton_uploaded;
    w.still_pieces = a.render.initialized();
    w.region_key = (s.region_id << 16) ^ s.arrival_count;
    if (island_biome_arena(w.arena)) w.biome = static_cast<IslandBiome>(s.level.desc.palette % kRegionBiomeCount);
    w.kelp_cuts = &a.combat.kelp;
    w.quintains = &a.combat.quintains;
    w.hit_flash = &a.combat.hit_flash;
    w.render_position_known = s.pred.valid;
    w.render_position = a.playout.local_render_pos;
    w.pocket_mode = a.pocket_mode;
    if (a.pocket_mode) {
        // The companion mode draws the personal crypt, with no server.
        w.arena = ArenaId::PersonalCrypt;
        w.in_generated_level = false;
        w.layout = nullptr;
        w.buildings = nullptr;
        a.pocket_pet_refs.clear();
        for (const PocketCompanionEntry& c : a.pocket_companions)
            a.pocket_pet_refs.push_back({c.uid, c.species, c.prime_food_active, c.cosmetic});
        a.pocket_scene = PocketSceneInputs{&a.pocket_toys, &a.pocket_toy_jiggles, &a.pocket_pet_refs, a.pocket_view_yaw,
                                           a.pocket_grate_reunion_progress};
        w.pocket = &a.pocket_scene;
    }
    w.latest_ships = s.current.held ? &s.current.snapshot.ships : nullptr;
    w.colosseum_pit = s.current.held ? unpack_colosseum_view(s.current.snapshot.structure_values).floor_doors : 0;
    w.steward = StewardCamera{a.steward_view, a.steward_focus, a.steward_zoom};
    w.account_blend = a.account_fade;
    if (rts_camera_gliding(rts_view_app(a))) {
        w.camera_blend = [&a](Vec3& eye, Vec3& target, bool& focus_valid) {
            blend_rts_camera(rts_view_app(a), eye, target, focus_valid);
        };
        w.overhead_view = a.rts.rig.far_view();
    }
    if (a.rts.placement.active && a.rts.ghost_shown) {
        w.add_after_warriors = [&a](MeshBatch& b) {
            add_rts_building_placement_ghost(b, a.rts.ghost_spec, a.rts.placement.valid,
                                             static_cast<float>(a.client_clock));
        };
    }
    return w;
}

double pocket_frame_sleep_s(PocketPacing& p, int rate, double now_s) {
    if (rate < kPocketMinRate || rate > kPocketMaxRate || !std::isfinite(now_s)) {
        p.deadline_s = now_s;
        return 0.0;
    }
    const double period = 1.0 / rate;
    ++p.paced_frames;
    if (p.deadline_s >= 0.0) {
        const double since = now_s - p.deadline_s;
        if (since < period) {
            const double rest = period - since;
            p.deadline_s = now_s + rest;
            return rest > kPocketMinSleep_s ? rest : 0.0;
        }
    }
    p.deadline_s = now_s;
    return 0.0;
}

double frame_cap_sleep_s(int target_fps, double elapsed_s) {
    if (target_fps <= 0 || !std::isfinite(elapsed_s)) return 0.0;
    const double wait = 1.0 / target_fps - std::max(elapsed_s, 0.0);
    return wait > kFrameCapMinSleep_s && wait < kFrameCapMaxSleep_s ? wait : 0.0;
}

FrameTimingBreakdown frame_timing_breakdown(float sim_ms, float uploads_at_ms, float hud_end_at_ms, float end_at_ms) {
    const auto span = [](float from, float to) { return std::isfinite(to - from) ? std::max(to - from, 0.0f) : 0.0f; };
    FrameTimingBreakdown t;
    t.total_ms = span(0.0f, end_at_ms);
    t.sim_ms = span(0.0f, sim_ms);
    t.build_ms = span(t.sim_ms, uploads_at_ms);
    t.uploads_to_hud_ms = span(uploads_at_ms, hud_end_at_ms);
    t.submit_ms = span(hud_end_at_ms, end_at_ms);
    return t;
}

void store_frame_timing(ClientApp& a, const FrameTimingBreakdown& t) {
    a.frame_cpu_ms = t.total_ms;
    a.cpu_sim_ms = t.sim_ms;
    a.cpu_mesh_ms = t.build_ms;
    a.cpu_ui_ms = t.uploads_to_hud_ms;
    a.cpu_render_ms = t.submit_ms;
}

float input_phase_ms(const ClientApp& a, int64_t now_ns) {
    if (!a.prev_frame_valid || now_ns <= a.prev_frame_ns) return 0.0f;
    return static_cast<float>(static_cast<double>(now_ns - a.prev_frame_ns) / 1e6);
}

TierProfile tier_profile_for(int tier) { return kTierRows[tier >= 0 && tier <= 2 ? tier : 3]; }

float shown_frame_ms(const render_diag::FrameRenderProfiler& profiler, float governor_ms) {
    const float presented = profiler.presented_frame_ms();
    return presented > 0.0f ? presented : governor_ms;
}

double clamp_frame_step(double duration_s) {
    if (!std::isfinite(duration_s)) return kMaxFrameStep_s;
    return std::clamp(duration_s, kMinFrameStep_s, kMaxFrameStep_s);
}

SafeAreaInsets limit_safe_area(float left, float top, float right, float bottom, float width_pt, float height_pt,
                               bool touch_ui) {
    SafeAreaInsets in{left, top, right, bottom};
    if (touch_ui && !(left >= 1.0f) && !(right >= 1.0f)) in = kTouchDefaultInsets;
    const float side = width_pt * kSafeAreaSideShare;
    const float tb = height_pt * kSafeAreaTopBottomShare;
    return SafeAreaInsets{limit_inset(in.left, side), limit_inset(in.top, tb), limit_inset(in.right, side),
                          limit_inset(in.bottom, tb)};
}

bool geometry_inspection_allowed(const ClientApp& a) {
    if (a.pocket_mode || a.geometry_inspection_override) return true;
    const ClientSession& s = a.session;
    if (s.solo && is_loopback_host(s.server_host) && (!s.welcomed || s.sandbox)) return true;
    return s.welcomed && (s.session_caps & kCapGmObserve) != 0;
}

bool ui_only_frame(const UiOnlyInputs& in) {
    return (in.tome_open || in.map_open) && in.welcomed && !in.stereo_preview && !in.openxr && !in.support_shot_pending;
}

double automation_seconds(const ClientApp& a) {
    return a.welcomed_steady_s < 0.0 ? -1.0 : std::max(a.frame_steady_s - a.welcomed_steady_s, 0.0);
}

bool world_capture_due(const ClientApp& a) {
    if (a.captures_done >= a.capture_at_s.size() || automation_seconds(a) < a.capture_at_s[a.captures_done])
        return false;
    // The welcome comes before the first snapshot: until one is drawn the
    // world frame shows no region, so an early capture time waits for it.
    if (a.playout.drawn == nullptr) return false;
    if (a.control_script == ControlScript::None) return true;
    if (a.capture_ready_frames < kCaptureReadyFrames) return false;
    return a.captures_done == 0 || drawn_tick(a) >= a.last_capture_tick + kCaptureSpacing_ticks;
}

void note_capture_readiness(ClientApp& a, bool own_drawn, CombatPhase own_phase, int warriors_drawn) {
    const bool ready = own_drawn && own_phase != CombatPhase::RisingFromGrave && warriors_drawn >= 2;
    a.capture_ready_frames = ready ? a.capture_ready_frames + 1 : 0;
}

void note_world_capture(ClientApp& a) {
    if (a.captures_done == 0) a.script_start_s = automation_seconds(a);
    ++a.captures_done;
    // The next picture must show a second of the server's time after this
    // frame: after the newest snapshot, not only the one drawn, since the
    // walk starts now and the playout shows the server's past.
    const uint32_t newest = a.session.current.held ? a.session.current.snapshot.tick : 0u;
    a.last_capture_tick = std::max(drawn_tick(a), newest);
}

double script_seconds_now(const ClientApp& a) {
    const double t = automation_seconds(a);
    if (a.capture_at_s.empty() || t < 0.0) return t;
    return a.script_start_s < 0.0 ? -1.0 : std::max(t - a.script_start_s, 0.0);
}

double run_frame_head(ClientApp& a, int64_t now_ns, double duration_s) {
    // 1. Close the previous frame in the profiler.
    if (a.prev_frame_valid) {
        const double measured = std::clamp(static_cast<double>(now_ns - a.prev_frame_ns) / 1e9, kMinProfiledFrame_s,
                                           kMaxProfiledFrame_s);
        a.profiler.end_frame(static_cast<float>(measured), a.client_clock, kHitchThreshold_ms);
    }
    a.prev_frame_ns = now_ns;
    a.prev_frame_valid = true;
    a.frame_steady_s = static_cast<double>(now_ns) / 1e9;
    // 2. The frame step and the client clock.
    const double step = clamp_frame_step(duration_s);
    a.client_clock += step;
    a.profiler.begin_frame_counters();
    qa_hud::step_marker_banner(a.qa_overlay, static_cast<float>(step));
    // 3. The render debug guard.
    if (!geometry_inspection_allowed(a)) {
        const bool auto_scan = a.render_debug.auto_scan;  // the scan's pacing is no inspection right
        a.render_debug = render_diag::RenderDebugConfig{};
        a.render_debug.auto_scan = auto_scan;
    }
    // 4. The QA polls.
    if (a.qa_hooks.poll_telemetry) a.qa_hooks.poll_telemetry(false);
    if (a.qa_hooks.poll_endpoint) a.qa_hooks.poll_endpoint();
    // 5. The updater: one check at 1.5 s; relaunch once an update is ready.
    if (!a.update_check_requested && a.client_clock >= kUpdaterCheckAt_s) {
        a.update_check_requested = true;
        a.updater.check_for_updates_async(false);
    }
    int updater_state = platform::kUpdaterIdle;
    {
        std::lock_guard<std::mutex> lock(a.updater.mutex);
        updater_state = a.updater.snapshot.state;
    }
    if (updater_state == platform::kUpdaterReady) a.updater.relaunch_if_ready();
    // 6. The world-asset sync.
    start_asset_sync_if_due(a);
    // The support desk: its finished calls, the guest claim and the list refresh.
    support::poll_support_async(a.support, support_caller(a), a.client_clock);
    // 7. The governor and the tier profile.
    GraphicsSettings settings = a.graphics;
    if (a.touch_preview[0] && settings.gfx_autofps && settings.gfx_tier >= 2) settings.gfx_tier = 1;
    const GovernorResult r = a.fps_governor.update(static_cast<float>(step), settings);
    a.applied_gfx_tier = static_cast<uint8_t>(r.tier);
    a.render_scale = r.render_scale;
    // The governor steers by the clamped step; what the player and the agent
    // are shown is the rate frames are presented at (a step clamped to a
    // tenth would read 10 frames a second on a renderer that manages one).
    a.frame_ms = shown_frame_ms(a.profiler, r.frame_ms);
    a.tier_profile = tier_profile_for(r.tier);
    // 8. The safe area.
    const float scale = std::max(app::dpi_scale(), 1.0f);
    float l = 0, t = 0, rt = 0, b = 0;
    tw_platform_get_safe_area_insets(&l, &t, &rt, &b);
    a.safe_area = limit_safe_area(l, t, rt, b, app::widthf() / scale, app::heightf() / scale, a.touch_preview[0]);
    a.touch_ui_for_renderer = a.touch_preview[0];
    // 9. The pocket crypt tick (the input and network phases are skipped).
    if (a.pocket_mode) run_pocket_tick(a, step);
    // 10. The heap's freed pages, looked at every few seconds of real time:
    // the client clock is clamped to a tenth of a second a frame, so on a
    // renderer that presents a frame a second it would look ten times less
    // often and let a few hundred megabytes of freed blocks stay resident
    // between looks.
    glue::release_free_heap_when_due(a.free_heap_release, a.frame_steady_s);
    return step;
}

void play_own_sound_cues(ClientApp& a) {
    SoundCue cues[kSoundCueQueue];
    const size_t n = drain_sound_cues(a.session.sound_cues, cues, kSoundCueQueue);
    for (size_t i = 0; i < n; ++i) {
        const SoundCue& c = cues[i];
        SpatialAudioParams centred;
        centred.gain_left = centred.gain_right = centred.gain = c.gain;
        centred.cutoff_hz = c.lowpass_hz;
        if (c.kind == SoundCueKind::RopeFrictionHiss) {
            a.sfx.trigger_rope_friction_hiss_3d(c.strength, centred);
            // The rope's friction is felt in both hands with its hiss.
            if ((a.vr_stereo_preview || a.openxr_requested) && a.openxr.session_running())
                a.openxr.trigger_haptic(vr::VrHand::Both, vr::VrHapticEvent::RopeFriction, c.strength);
        } else a.sfx.trigger_event_3d(c.event_kind, centred, c.volume, c.pitch);
    }
}

PocketRoomRefs pocket_room_refs(ClientApp& a) {
    return {a.pocket_toys, a.pocket_toy_jiggles, a.pocket_companions, a.pocket_chat_lines, a.pocket_grate_reunion_progress};
}

pocket::PocketScreenRefs pocket_screen_refs(ClientApp& a) {
    return {a.pocket_mode, a.pocket_fps, a.pocket_zero_enet_cpu, a.pocket_sync, pocket_room_refs(a), a.pocket_screen,
            a.client_clock};
}

SettingsTabRefs settings_tab_refs(ClientApp& a) {
    return SettingsTabRefs{
        .minimap = a.minimap,
        .graphics = a.graphics,
        .chosen_graphics = a.chosen_graphics,
        .gfx_tier_chosen = a.gfx_tier_chosen,
        .fps_governor = a.fps_governor,
        .applied_gfx_tier = a.applied_gfx_tier,
        .render_scale = a.render_scale,
        .frame_ms = a.frame_ms,
        .radial_sound = a.radial_sound,
        .third_person = a.third_person,
        .speech_bubbles = a.speech_bubbles,
        .auto_loot = a.auto_loot,
        .camera_fov_deg = a.camera_fov_deg,
        .sfx_volume = a.sfx_volume,
        .music_volume = a.music_volume,
        .sfx = a.sfx,
        .biomech_footwork = a.biomech_footwork,
        .footwork_banner_time = a.footwork_banner_time,
        .player_name = a.player_name,
        .host_input = a.host_input,
        .server_port = a.server_port,
        .pairing_pad = a.pairing_pad,
        .pairing_pad_open = a.pairing_pad_open,
        .gyro_mode = a.gyro_mode,
        .gyro_sensitivity = a.gyro_sensitivity,
        .touch_preview = a.touch_preview,
        .haptics = a.haptics,
        .session = a.session,
        .save_prefs = [&a] { save_player_prefs(a); },
        .connect_solo = [&a] { start_connection_to(kLoopbackHost, a.server_port, true); },
        .connect_to = [](const char* host, uint16_t port) { start_connection_to(host, port, false); },
        .close_tome = [] { close_command_tome(true); },
        .pulse_key_tap = [&a] { pulse_pairing_key_tap(a); },
        .submit_pairing = [&a] { submit_account_pairing(a); },
    };
}

TomeHostRefs tome_host_refs(ClientApp& a) {
    return TomeHostRefs{
        .session = a.session,
        .player_name = a.player_name,
        .host_input = a.host_input,
        .server_port = a.server_port,
        .auto_server = a.auto_server,
        .solo = a.solo,
        .tome_tab = a.tome_tab,
        .keymap = a.keymap,
        .rebind_capture_active = a.rebind_capture_active,
        .rebind_action = a.rebind_action,
        .rebind_slot = a.rebind_slot,
        .combat_manual_open = a.combat_manual_open,
        .combat_manual_subtab = a.combat_manual_subtab,
        .batch = a.world.batch,
        .inventory_ui = a.inventory_ui,
        .icon_atlas = a.item_icon_atlas,
        .inventory_bone_status = a.inventory_bone_status,
        .chat_focused = a.chat_focused,
        .chat_line = a.chat_line,
        .last_chat_activity = a.last_chat_activity,
        .client_clock = a.client_clock,
        .sfx = a.sfx,
        .safe_area = a.safe_area,
        .vr_stereo = a.vr_stereo_preview || a.openxr_requested,
        .touch_interface = a.touch_preview[0],
        .pvp_hide_enemy_vanity = &a.pvp_hide_enemy_vanity,
        .trade_open = [&a] { return trade_window_open(a); },
        .close_tome = [] { close_command_tome(true); },
        .open_tome = [](int tab) { open_command_tome(tab); },
        .connect = [](const char* host, uint16_t port, bool auto_server) {
            start_connection_to(host, port, auto_server);
        },
        .connect_solo = [&a] { start_connection_to(kLoopbackHost, a.server_port, true); },
        .save_keymap = [&a] { save_keymap_prefs(a); },
        .set_chat_focus = [](bool focus, const char* prefill) { set_chat_focus(focus, prefill); },
        .send_equip = [&a](const EquipActionMsg& m) { send_equip_action(a.session, m); },
        .send_trade = [&a](const TradeActionMsg& m) { send_trade_action(a.session, m); },
        .draw_settings = [&a] { draw_settings_tab(settings_tab_refs(a)); },
        .draw_social = [&a] { draw_social_tab_for_app(a); },
        .give_input_back =
            [&a] {
                release_all_input(a);
                relock_after_modal(a);
            },
    };
}

ChatInputRefs chat_input_refs(ClientApp& a) {
    ChatInputRefs r{
        .chat_focused = a.chat_focused,
        .last_chat_activity = a.last_chat_activity,
        .chat_history_cursor = a.chat_history_cursor,
        .chat_line = a.chat_line,
        .chat_line_bytes = sizeof a.chat_line,
        .chat_history = a.chat_history,
        .chat_channel = a.chat_channel,
        .last_whisper_sender = a.chat_log.last_whisper_sender,
        .held_input = a.held_input,
        .push_to_talk_held = a.push_to_talk_held,
        .crouch_latch = a.pad_bridge.crouch_latch,
        .pad_back_held = a.pad_back_held,
        .sprint_held = a.sprint_held,
        .alt_held = a.alt_held,
        .client_clock = a.client_clock,
        .tome_open = a.tome_open,
        .connected = a.session.connected,
        .sync_held_controls_from_keymap = [&a] { sync_held_controls_from_keymap(a); },
        .set_mouse_lock = [](bool lock) { set_mouse_lock(lock); },
        .push_local_notice = [&a](const std::string& text) { push_local_notice(a.chat_log, text, a.client_clock); },
        .send_rattle_emote =
            [&a] {
                send_rattle_emote(a.session, a.hud_centre.rattle_mode,
                                  static_cast<RattleEmoteKind>(input::kChatRattleEmote));
            },
        .send_chat = [&a](const ChatSendMsg& msg) { send_message(a.session, serialize_chat_send(msg), true); },
    };
    return r;
}

CalloutRefs callout_refs(ClientApp& a) {
    return CalloutRefs{
        .callout = a.requests.callout,
        .callout_target = a.requests.callout_target,
        .callout_mode = a.hud_centre.callout_mode,
        .focus_target =
            [&a]() -> uint64_t {
                const ClientSession& s = a.session;
                if (!s.pred.valid || !s.current.held) return 0;
                return input::tactical_callout_target(s.current.snapshot, s.pred.state, s.player_id);
            },
    };
}

void set_chat_focus(bool focus, const char* prefill) { set_chat_focus(chat_input_refs(g_app), focus, prefill); }

void submit_chat_input() { submit_chat_input(chat_input_refs(g_app)); }

void trigger_tactical_callout(ClientApp& a, uint8_t kind) { trigger_tactical_callout(callout_refs(a), kind); }

StationHostRefs station_host_refs(ClientApp& a) {
    return StationHostRefs{
        .session = a.session,
        .stratum_lift_open = a.stratum_lift_open,
        .merchant_open = a.merchant_open,
        .account_auth_open = a.account_auth_open,
        .tome_open = a.tome_open,
        .touch_preview = a.touch_preview[0],
        .icon_atlas = a.item_icon_atlas,
        .sfx = a.sfx,
        .player_name = a.player_name,
        .name_bytes = sizeof a.player_name,
        .account_bound = a.account_bound,
        .auth_ticket = a.auth_ticket,
        .ticket_bytes = sizeof a.auth_ticket,
        .auth_ticket_given = a.auth_ticket_given,
        .auth_ticket_from_environment = a.auth_ticket_from_environment,
        .pairing_pad = a.pairing_pad,
        .ritual_pairing = a.ritual_pairing,
        .sea_chart_destination = a.sea_chart_destination,
        .sea_chart_target_q = a.sea_chart_target_q,
        .sea_chart_target_r = a.sea_chart_target_r,
        .push_feed = [&a](const std::string& text, ImVec4 colour) { push_feed(a, text, colour); },
        .any_gameplay_modal_open = [&a] { return any_gameplay_modal_open(a); },
        .release_all_input = [&a] { release_all_input(a); },
        .relock_after_modal = [&a] { relock_after_modal(a); },
        .save_prefs = [&a] { save_player_prefs(a); },
        .close_account_auth = [&a] { set_account_auth_open(a, false); },
        .pulse_key_tap = [&a] { pulse_pairing_key_tap(a); },
    };
}

void draw_stratum_lift_for_app(ClientApp& a, const hud::HudFrame& f) {
    draw_stratum_lift_for_app(station_host_refs(a), f);
}

void draw_testing_armory_for_app(ClientApp& a, const hud::HudFrame& f) {
    draw_testing_armory_for_app(station_host_refs(a), f);
}

void draw_account_altar_for_app(ClientApp& a, const hud::HudFrame& f) {
    draw_account_altar_for_app(station_host_refs(a), f);
}

void return_input_after_station(ClientApp& a) { return_input_after_station(station_host_refs(a)); }

void plot_registrar_course(ClientApp& a, int q, int r) { plot_registrar_course(station_host_refs(a), q, r); }

hud::WorldMarksRefs world_marks_refs(ClientApp& a) {
    return hud::WorldMarksRefs{
        .session = a.session,
        .chat_log = a.chat_log,
        .combat = a.combat,
        .matrices = a.world.matrices,
        .icon_atlas = a.item_icon_atlas,
        .bot_tag_ranks = a.bot_tag_ranks,
        .sound_arcs = a.sound_arcs,
        .item_tooltip_open = a.item_tooltip_open,
        .item_tooltip_def_id = a.item_tooltip_def_id,
        .item_tooltip_seed = a.item_tooltip_seed,
        .selected_item = a.inventory_ui.selected_item,
        .selected_unbanked = a.inventory_ui.selected_unbanked,
        .selection_valid = a.inventory_ui.selection_valid,
        .mouse_locked = a.mouse_locked,
        .third_person = a.third_person,
        .speech_bubbles = a.speech_bubbles,
        .radial_sound = a.radial_sound,
        .client_clock = a.client_clock,
        .open_command_tome = [](int tab) { open_command_tome(tab); },
        .panels = &a.hud_panel_boxes,
    };
}

WorldInteractApp world_interact_app(ClientApp& a) {
    return WorldInteractApp{
        .session = a.session,
        .held = a.held,
        .loadout_id = a.loadout_id,
        .rts_view = a.rts_view,
        .steward_view = a.steward_view,
        .world_map_open = a.world_map_open,
        .pocket_mode = a.pocket_mode,
        .touch_interact_place = [&a](InteractFacts& facts) { return touch_interact_place(a, facts); },
        .can_enter_rts_view = [&a] { return can_enter_rts_command_view(rts_view_app(a)); },
        .enter_rts_view = [&a] { enter_rts_command_view(rts_view_app(a)); },
        .set_account_auth_open = [&a](bool open) { set_account_auth_open(a, open); },
        .close_station_panels = [&a] { close_station_panels(a); },
        .release_all_input = [&a] { release_all_input(a); },
        .set_mouse_lock = [](bool lock) { set_mouse_lock(lock); },
        .open_command_tome = [](int tab) { open_command_tome(tab); },
        .set_steward_view = [&a](bool on) { set_steward_view(a, on); },
        .fortress_besieged = [&a] { return interact_siege_active(a); },
        .open_market_station = [&a](bool island) { open_market_station(a, island); },
        .open_sea_registrar = [&a] { open_station(a, &ClientApp::sea_registrar_open); },
        .open_merchant = [&a] { open_station(a, &ClientApp::merchant_open); },
        .open_lift = [&a] { open_station(a, &ClientApp::stratum_lift_open); },
        .push_feed = [&a](const std::string& text, ImVec4 colour) { push_feed(a, text, colour); },
    };
}

void trigger_full_gameplay_interact(ClientApp& a) { trigger_full_gameplay_interact(world_interact_app(a)); }

void draw_command_tome_for_app(ClientApp& a) { draw_command_tome_for_app(tome_host_refs(a)); }

void draw_combat_manual_overlay_for_app(ClientApp& a) {
    if (!a.combat_manual_open) return;
    draw_combat_manual_overlay_for_app(tome_host_refs(a));
}

void run_pocket_tick(ClientApp& a, double step_s) {
    pocket_sync_frame(a.pocket_sync, pocket_room_refs(a), a.client_clock);
    pocket::PocketScreenRefs screen = pocket_screen_refs(a);
    pocket::pocket_screen_replies(screen);
    step_pocket_toy_jiggles(a.pocket_toys, a.pocket_toy_jiggles, step_s);
    // A pet's walk in through the grate takes 3.2 s.
    if (a.pocket_grate_reunion_progress >= 0.0f) {
        a.pocket_grate_reunion_progress += static_cast<float>(std::clamp(step_s, 0.0, kMaxFrameStep_s) / kPocketReunionWalk_s);
        if (a.pocket_grate_reunion_progress >= 1.0f) a.pocket_grate_reunion_progress = -1.0f;
    }
    if (a.pocket_anim_progress >= 0.0f) {
        a.pocket_anim_progress += static_cast<float>(step_s / kPocketAnimation_s);
        if (a.pocket_anim_progress >= 1.0f) a.pocket_anim_progress = -1.0f;
    }
}

void run_frame_notices(ClientApp& a, float step) {
    FrameNoticesApp n{a.session, a.account_auth_open, a.account_fade, a.weapon_hint};
    n.tome_open = a.tome_open;
    n.pocket_mode = a.pocket_mode;
    n.close_account_panel = [&a] { set_account_auth_open(a, false); };
    run_frame_notices(n, step);
}

void sync_held_controls(ClientApp& a) {
    HeldControls& h = a.held;
    // A window, the chat line or an overhead view (the command view, the
    // steward's) has the input: the warrior does not walk under it.
    const bool blocked = any_gameplay_modal_open(a) || a.chat_focused || a.rts_view || a.steward_view;
    h.input_blocked = blocked;
    h.typing = a.chat_focused;
    h.sprint = a.sprint_held;
    // Alt is the alternate-attack modifier of the input; the controller's
    // Back, held while bound to nothing, is the same modifier.
    h.alt_attack = a.alt_held || a.pad_back_held;
    if (blocked) {
        // A key released while the input was elsewhere never reaches the
        // gameplay routing: the movement keys start over once it returns.
        h.forward = h.back = h.left = h.right = h.jump = h.crouch = false;
    }
    // The mouse look turns the session's aim by what it moved since the last
    // frame; the session keeps its own changes (the server's first pose, a
    // boarded ship's turn).
    PredictionState& p = a.session.pred;
    if (p.aim_initialised) {
        p.aim_yaw = wrap_angle(p.aim_yaw + wrap_angle(a.aim_yaw - a.aim_applied_yaw));
        p.aim_pitch = std::clamp(p.aim_pitch + (a.aim_pitch - a.aim_applied_pitch), -kPitchLimit_rad, kPitchLimit_rad);
    }
    a.aim_applied_yaw = a.aim_yaw;
    a.aim_applied_pitch = a.aim_pitch;
    // The headset's hands of its last frame, for the input's hand block.
    h.headset_hands_valid = a.vr_frame.hands_known;
    for (int i = 0; i < 2; ++i) {
        const vr::VrControllerSample& c = a.stereo_frame.controllers[i];
        const VrHandSample hand = vr_hand_sample(c);
        h.headset_hands[i] = HeldControls::TrackedHand{hand.valid, hand.position, hand.velocity, std::max(c.trigger, c.grip)};
    }
}

int run_input_phase(ClientApp& a, double step_s) {
    if (a.session.welcomed && a.welcomed_at_s < 0.0) {
        a.welcomed_at_s = a.client_clock;
        glue::note_startup_step("welcome");
        a.welcomed_steady_s = a.frame_steady_s;
    }
    sync_held_controls(a);
    a.session.agent.act_drive = a.qa_act_drive;  // a real click or touch may have cleared it
    if (a.control_script != ControlScript::None && a.welcomed_at_s >= 0.0) {
        PredictionState& p = a.session.pred;
        float yaw = p.aim_yaw;
        const double t = script_seconds_now(a);
        if (t >= 0.0) scripted_controls(a.control_script, t, a.script_seconds, a.held, yaw);
        else a.held = HeldControls{};  // waiting for the first capture
        if (p.aim_initialised) p.aim_yaw = yaw;
    }
    hand_off_pending_requests(a.requests, a.hotbar_select_request, a.held, a.session, a.hud_centre.rattle_mode);
    const bool attack = a.held.attack_request != 0;
    const bool forward = a.held.forward && !a.held.input_blocked;
    const uint32_t first_seq = a.session.next_input_seq;
    const int built = run_input_ticks(a.session, a.held, step_s);
    a.qa_act_drive = a.session.agent.act_drive;
    if (built > 0 && attack) ++a.attack_inputs_sent;
    if (built > 0 && forward && a.forward_first_seq == 0) a.forward_first_seq = first_seq;
    return built;
}

namespace {

// Where the frame stands, so that a frame left by an exception can be closed.
struct FrameProgress {
    bool ui_open = false;
    bool pass_open = false;
    bool headset_frame_open = false;
};

void run_frame(ClientApp& a, FrameProgress& fp) {
    const auto frame_start = std::chrono::steady_clock::now();
    const int64_t now_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(frame_start.time_since_epoch()).count();
    // 1. The frame head.
    const double step = run_frame_head(a, now_ns, app::frame_duration());
    // 2. Touch, gyro and gamepad input; 3. the network poll takes in the
    // server's messages.
    if (a.qa_hooks.run_input_script) a.qa_hooks.run_input_script();
    run_device_input_phase(a, step);
    if (!a.pocket_mode) {
        a.session.clock = a.client_clock;
        a.session.frame_ms = a.frame_ms;
        poll_network(a.session, step);
    }
    // 4. The input ticks: prediction and the input messages to the server.
    int built = 0;
    if (!a.pocket_mode) {
        built = run_input_phase(a, step);
        a.inputs_sent += static_cast<uint64_t>(built);
    }
    settle_input_taps(a, built);
    if (a.qa_hooks.restage_input_script) a.qa_hooks.restage_input_script();
    // The simulation timer runs from the head's reading (the frame's start).
    const float sim_ms = input_phase_ms(
        a, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count());
    run_test_slow_frame(a);
    play_own_sound_cues(a);
    // 5. Notices: the feed ages.
    run_frame_notices(a, static_cast<float>(step));
    age_feed(a, static_cast<float>(step));
    step_combat_presentation(a.combat, static_cast<float>(step));
    const hud::SoundArcFilter arc_filter{static_cast<RadialSoundMode>(a.radial_sound),
                                         a.pocket_mode ? ArenaId::PersonalCrypt : session_current_arena(a.session),
                                         a.session.pred.valid ? &a.session.pred.state : nullptr};
    hud::step_sound_arcs(a.sound_arcs, a.combat.blips, arc_filter, a.session.current.snapshot.combatants,
                         static_cast<float>(step));
    step_speaking_indicators(a.session, static_cast<float>(step));
    step_speech_bubbles(a.chat_log, static_cast<float>(step));
    play_event_sounds(a.sfx, a.combat.sounds);
    a.combat.sounds.clear();
    for (const VrPulse& p : a.combat.vr_pulses)
        a.openxr.trigger_haptic(p.hand, static_cast<vr::VrHapticEvent>(p.event), p.strength);
    a.combat.vr_pulses.clear();
    // 6. Voice: the support desk's note, else voice chat (also in the pocket
    // crypt, whose desk records notes as the game's does). 7. Particles come
    // with their subsystem.
    run_voice_phase(a, step);
    // 8. Snapshot playout: the pair to draw, ships, wind and flora.
    run_playout_phase(a, step);
    // 9-15. The world build (caches, world mesh, warriors, camera, matrices,
    // the lit block) and its passes, then the interface over it; before the
    // welcome the lobby draws over the clear colour.
    const int w = app::width(), h = app::height();
    // A free mouse is the interface's pointer, where the window system has it
    // (its motion events may lag or never come); a locked one turns the view.
    float pointer_x = 0.0f, pointer_y = 0.0f;
    if (pointer_free_for_interface(a) && !a.qa_act_drive && app::pointer_position(pointer_x, pointer_y))
        imgui_glue::set_pointer(pointer_x, pointer_y);
    imgui_glue::new_frame(w, h, step, app::dpi_scale());
    fp.ui_open = true;
    std::chrono::steady_clock::time_point hud_end = std::chrono::steady_clock::now();
    if (world_drawn(a)) {
        // The command view with the last frame's view, then the world build
        // (its glide and ghost), then the interface over this frame's view.
        const float scale = std::max(app::dpi_scale(), 1.0f);
        // The pair this frame's playout chose (just above) is the one drawn.
        RtsViewApp rts_frame = rts_view_app(a);
        rts_frame.drawn_snapshot = !a.pocket_mode && a.playout.drawn != nullptr ? &a.playout.drawn->snapshot : nullptr;
        step_rts_view_frame(rts_frame, static_cast<float>(step), a.world.matrices.view_proj,
                            static_cast<float>(w) / scale, static_cast<float>(h) / scale, a.world.matrices.depth01);
        step_steward_view(a, step);
        if (!a.first_world_frame_logged)
            glue::note_startup_step(a.session.current.held ? "world frame begins (snapshot)" : "world frame begins");
        // The interface is built once the frame's lights stand, before the
        // passes; the composite draws it.
        const auto build_hud = [&a, &hud_end] {
            const auto hud_start = std::chrono::steady_clock::now();
            run_frame_ui_pass(a);
            render_diag::add_cpu_phase(a.profiler, render_diag::CpuPhase::ImGuiHud, elapsed_ms_since(hud_start));
            hud_end = std::chrono::steady_clock::now();
        };
        fp.headset_frame_open = draw_world(a, step, build_hud);
        log_first_world_frame(a);
        // The damage alarm rises with the combatant pass's flash and decays here.
        const bool too_deep = deep_pressure_warning_due(a.session.pred.valid, cf::stance_flags(a.session.pred.state));
        draw_frame_overlays(a.world.combatants.damage_vignette, static_cast<float>(step), a.tome_open, too_deep,
                            a.client_clock);
    } else {
        a.frame_uploads_start = std::chrono::steady_clock::now();
        run_frame_ui_pass(a);
        hud_end = std::chrono::steady_clock::now();
        gfx::PassAction pass;
        std::copy(a.render.clear_colour.begin(), a.render.clear_colour.end(), pass.color);
        gfx::begin_default_pass(pass, w, h);
    }
    // The submission's time runs from the interface's end through the
    // scene's passes, the interface's draw, the capture replies, the headset
    // frame's end and the commit.
    const auto submit_start = hud_end;
    fp.pass_open = true;
    imgui_glue::render();
    fp.ui_open = false;
    // The support desk waits for this frame's picture before it opens.
    if (a.support.open_requested) capture_support_screenshot(a.support, w, h, [&a] { open_support_desk(a); });
    // 16. The capture reply, before the pass's frame is presented.
    if (a.qa_hooks.frame_rendered) a.qa_hooks.frame_rendered(w, h);
    ++a.frames_run;
    // An automated run ends at its frame count, or once its last capture is written.
    const bool captured = !a.capture_at_s.empty() && a.captures_done == a.capture_at_s.size();
    const bool last = a.exit_after_frames > 0 && (a.frames_run >= a.exit_after_frames || captured);
    if (a.screenshot_now) write_numbered_screenshot(a);
    if (last && !a.screenshot_path.empty() && !a.screenshot_written) write_screenshot(a);
    gfx::end_pass();
    fp.pass_open = false;
    if (fp.headset_frame_open) a.openxr.end_stereo_frame(a.stereo_frame);
    fp.headset_frame_open = false;
    gfx::commit();
    render_diag::add_cpu_phase(a.profiler, render_diag::CpuPhase::PassSubmit, elapsed_ms_since(submit_start));
    const auto since_start = [frame_start](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<float, std::milli>(t - frame_start).count();
    };
    store_frame_timing(a, frame_timing_breakdown(sim_ms, since_start(a.frame_uploads_start), since_start(submit_start),
                                                 since_start(std::chrono::steady_clock::now())));
    if (last) app::request_quit();
    sleep_for_frame_cap(a);
}

}  // namespace

void frame_cb() {
    if (!g_app.first_frame_begun) {
        g_app.first_frame_begun = true;
        glue::note_startup_step("first frame begins");
    }
    FrameProgress fp;
    try {
        run_frame(g_app, fp);
    } catch (const std::exception& e) {
        // Nothing leaves the frame: the frame is closed as it stands and the
        // next one runs. Only the standard library throws here (allocation).
        if (fp.ui_open) imgui_glue::end_frame_unrendered();
        if (fp.pass_open) gfx::end_pass();
        if (fp.headset_frame_open) g_app.openxr.end_stereo_frame(g_app.stereo_frame);
        gfx::commit();
        std::fprintf(stderr, "[warn] a frame was cut short: %s\n", e.what());
    }
}

support::SupportCaller support_caller(const ClientApp& a) {
    support::SupportCaller c;
    c.base_url = resolve_support_api_base_url(a);
    c.world_id = a.world_id;
    c.ticket.assign(a.auth_ticket, strnlen(a.auth_ticket, sizeof a.auth_ticket));
    c.name.assign(a.player_name, strnlen(a.player_name, sizeof a.player_name));
    return c;
}

support::SupportDiagnosticSnapshot capture_support_diagnostics(const ClientApp& a) {
    return capture_support_diagnostics(SupportCaptureInputs{
        .session = a.session,
        .feed = a.feed,
        .client_clock = a.client_clock,
        .world_id = a.world_id,
        .auth_ticket = std::string_view(a.auth_ticket, strnlen(a.auth_ticket, sizeof a.auth_ticket)),
        .pocket_mode = a.pocket_mode,
        .third_person = a.third_person,
        .vr_active = a.vr_stereo_preview || a.openxr_requested,
        .graphics_tier = a.applied_gfx_tier,
        .fill_qa = a.qa_hooks.fill_support_diagnostics,
    });
}

void open_support_desk(ClientApp& a) {
    open_support_desk(a.support, a.sfx, support_caller(a), [&a] {
        // The other large windows give way; the lobby (the tome before a
        // welcome) stays. The account panel closes as it always does (a
        // changed name goes out in a new hello), and no station window stays
        // open under the desk to take its keys.
        set_account_auth_open(a, false);
        close_station_panels(a);
        a.world_map_open = false;
        a.combat_manual_open = false;
        if (a.session.welcomed) a.tome_open = false;
        a.support_modal_open = true;
        release_all_input(a);
        a.mouse_locked = false;
        if (!a.qa_act_drive) app::lock_mouse(false);
    });
}

void run_playout_phase(ClientApp& a, double frame_dt) {
    // The pocket crypt polls no server, so only here does its session take the clock.
    a.session.clock = a.client_clock;
    playout_snapshots(a.session, frame_dt, a.playout);
}

void run_voice_phase(ClientApp& a, double frame_dt) {
    run_voice_phase(VoicePhaseContext{.session = a.session,
                                      .sfx = a.sfx,
                                      .desk = a.support,
                                      .desk_open = a.support_modal_open,
                                      .tome_open = a.tome_open,
                                      .voice_mode = a.voice_mode,
                                      .push_to_talk_held = a.push_to_talk_held,
                                      .crew_only = a.session.voice.crew_only,
                                      .voice_seq = a.voice_seq,
                                      .voice_activity = a.voice_activity,
                                      .caller = [&a] { return support_caller(a); }},
                    frame_dt);
}

void end_voice_note_recording(ClientApp& a) { end_voice_note_recording(a.support); }

void draw_support_desk(ClientApp& a) {
    draw_support_desk(
        a.support, a.support_modal_open, [&a] { return support_caller(a); }, a.client_clock, a.sfx, [&a] {
            release_all_input(a);
            relock_after_modal(a);
        });
}

}  // namespace tw
