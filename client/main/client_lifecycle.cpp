// Start-up and shut-down of the client.
#include "client/assets/asset_cache.h"
#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "client/main/connection.h"
#include "client/main/embedded_font.h"
#include "client/hud/hud_font.h"
#include "client/main/feed.h"
#include "client/main/frame.h"
#include "client/main/prefs.h"
#include "client/hud/theme.h"
#include "client/platform/process_stats.h"
#include "client/platform/atomic_file.h"
#include "client/platform/gfx.h"
#include "client/platform/glx_binding.h"
#include "client/platform/imgui_glue.h"
#include "client/platform/platform_glue.h"
#include "client/session/net_telemetry_json.h"
#include "client/session/session_report.h"
#include "shared/base/build_stamp.h"
#include "client/windows/account_altar.h"
#include "client/world/cave_build.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw {
namespace {

constexpr int kDynamicVertexCapacity = 1572864;
constexpr int kRenderFurtherCapacity = 32768;
const ImVec4 kFeedError{0.95f, 0.35f, 0.3f, 1.0f};
constexpr const char* kSkipStartBakesEnv = "TW_SKIP_START_BAKES";
// Test runs: "1" has every effect voice start reported with its frame in the sound stream.
constexpr const char* kAudioVoiceReportEnv = "TW_AUDIO_VOICE_REPORT";
// The headset's start: the display rate asked for, the foveation preset and the eye swapchains' samples.
constexpr float kVrRefreshRequest_hz = 120.0f;
constexpr uint8_t kVrFoveationPreset = 2;
constexpr int32_t kVrSwapchainSamples = 4;

void seed_governor(ClientApp& a, int t) {
    a.fps_governor = AutoFpsGovernor{};
    a.fps_governor.tier = t;
    a.applied_gfx_tier = static_cast<uint8_t>(t);
    a.render_scale = render_scale_for_tier(t);
}

// Step 13: with --openxr the OpenXR host starts over this window's GL
// context; when it cannot (no loader, no runtime, no headset) the client
// says why once and plays on flat.
void start_vr(ClientApp& a) {
    if (!a.vr_stereo_preview && !a.openxr_requested) return;
    vr::OpenXrHostConfig c;
    c.use_mock_runtime = a.openxr_requested ? 0 : 1;
    c.allow_mock_fallback = c.use_mock_runtime;
    // The preview runs on the in-process mock; both bind the window's GL
    // context (this build's only binding).
    c.refresh_hz = kVrRefreshRequest_hz;
    c.foveation_preset = kVrFoveationPreset;
    c.sample_count = kVrSwapchainSamples;
    bind_headset_to_window_gl(c);
    std::string reason;
    if (a.openxr.init(c, &reason)) {
        std::printf("[openxr] session ready: eyes %dx%d and %dx%d, %.1f Hz, foveation preset %d\n",
                    a.openxr.eye_width(0), a.openxr.eye_height(0), a.openxr.eye_width(1),
                    a.openxr.eye_height(1), static_cast<double>(a.openxr.refresh_hz()),
                    a.openxr.foveation_preset());
        return;
    }
    std::fprintf(stderr, "[openxr] Initialization failed: %s\n", reason.c_str());
    push_feed(a, "OpenXR init failed: " + reason, kFeedError);
    a.vr_stereo_preview = false;
    a.openxr_requested = false;
    a.graphics.vr = false;
}

// The headset's hands as the last frame read them, one line each.
void print_last_hands(const vr::StereoFrameDesc& f) {
    static constexpr const char* kHandNames[] = {"left", "right"};
    for (int h = 0; h < 2; ++h) {
        const vr::VrControllerSample& c = f.controllers[h];
        std::printf("[openxr] %s hand valid=%d at=%.2f,%.2f,%.2f trigger=%.2f grip=%.2f stick=%.2f,%.2f "
                    "buttons=%d%d%d\n",
                    kHandNames[h], c.valid, static_cast<double>(c.position[0]), static_cast<double>(c.position[1]),
                    static_cast<double>(c.position[2]), static_cast<double>(c.trigger), static_cast<double>(c.grip),
                    static_cast<double>(c.thumbstick[0]), static_cast<double>(c.thumbstick[1]), c.primary,
                    c.secondary, c.thumb_click);
    }
}

void start_pocket_mode(ClientApp& a) {
    if (!a.pocket_mode) return;
    a.pocket_fps = 30;
    a.pocket_swap_interval = 2;
    a.pocket_zero_enet_cpu = true;
    tw_set_presentation_fps(a.pocket_fps);
    const char* url = std::getenv("TW_VESK_URL");
    if (a.vesk_url.empty() && url != nullptr && url[0] != '\0') a.vesk_url = url;
    if (a.pocket_auth_ticket.empty() && a.auth_ticket[0] != '\0' && std::string(a.auth_ticket) != altar::kPlaceholderTicket)
        a.pocket_auth_ticket = a.auth_ticket;
    a.pocket_toys = starting_pocket_toys();
    a.pocket_toy_jiggles = starting_pocket_jiggles(a.pocket_toys);
    a.pocket_companions = starting_pocket_companions();
    a.pocket_chat_lines = starting_pocket_chat_lines();
    // With a backend and a ticket the room follows the backend; the requests
    // run on the account worker, so start-up does not wait for them.
    a.pocket_sync.base_url = a.vesk_url;
    a.pocket_sync.auth_ticket = a.pocket_auth_ticket;
    a.pocket_sync.world_id = a.world_id;
    const char* ca = std::getenv("TW_VESK_CA_CERT");
    if (ca != nullptr && ca[0] != '\0') a.pocket_sync.ca_cert_path = ca;
    pocket_sync_start(a.pocket_sync, pocket_room_refs(a), a.client_clock);
}

// Step 16: the update check's base URL; none in a solo session or with the
// agent endpoint, and never one that is neither https nor loopback.
void configure_updater(ClientApp& a) {
    std::string base;
    const char* env = std::getenv("TW_UPDATE_BASE_URL");
    if (env != nullptr) {
        base = env;
    } else if (!a.solo && a.mcp_port == 0) {
        base = kPublicSiteBaseUrl;
    }
    if (base.empty()) return;
    if (!backend_url_allowed(base)) {
        std::fprintf(stderr, "[warn] TW_UPDATE_BASE_URL is not used: it must be https unless it is loopback\n");
        return;
    }
    platform::AutoUpdaterConfig cfg;
    cfg.product_name = "TarnWick";
    cfg.component = "tarnwick_client";
    cfg.companion_executables = {"tarnwick_server"};
    cfg.current_version = build_version_text();
    cfg.current_sha = build_commit_sha();
    cfg.base_url = base;
    cfg.manifest_path = "/downloads/version.json";
    cfg.relaunch_args = a.args;
    a.updater.configure(cfg, platform::make_update_transport(a.updater.stop_flag()));
}

// Step 10: the verified kit overrides and the cached song's digest.
void read_asset_cache(ClientApp& a) {
    const std::filesystem::path dir =
        a.asset_cache_dir.empty() ? WorldKitAssetLibrary::default_asset_cache_dir() : std::filesystem::path(a.asset_cache_dir);
    // A manifest past the cap is refused whole rather than cut short: the
    // pairs after the cut would be dropped in silence while those before it
    // still applied, and no cache this client knows writes one that large.
    std::string text;
    bool manifest_cut = false;
    if (platform_io::read_file_bounded(dir / "manifest_overrides.txt", kMaxCacheIndexBytes, text, &manifest_cut) &&
        !manifest_cut) {
        const size_t loaded = a.world.batch.own_kit_library.load_cached_world_assets_from_dir(dir, parse_manifest_overrides(text));
        if (loaded > 0)
            std::printf("[assets] Loaded %zu sha256-verified cached world asset(s) from %s\n", loaded, dir.c_str());
    }
    std::string digest_text, song;
    if (platform_io::read_file_bounded(dir / "active_score.sha256", kMaxCacheIndexBytes, digest_text, nullptr) &&
        platform_io::read_file_bounded(dir / "active_score.music.json", kMaxCacheIndexBytes + 1, song, nullptr)) {
        const std::string digest = cached_song_digest(digest_text);
        const auto* bytes = reinterpret_cast<const uint8_t*>(song.data());
        if (!song.empty() && !digest.empty() && a.sfx.apply_hotloaded_music_json(bytes, song.size(), digest)) {
            std::lock_guard<std::mutex> lock(a.asset_sync_mutex);
            a.active_score_sha256 = digest;
            std::printf("[audio] Loaded sha256-verified cached SongSpec from %s\n", dir.c_str());
        }
    }
}

void start_network(ClientApp& a) {
    if (!start_session_host(a)) {
        std::fprintf(stderr, "[warn] the network layer could not start; the client runs without a connection\n");
        return;
    }
    if (a.tome_open || a.pocket_mode) return;  // the lobby waits for the player's choice
    start_connection_to(a.server_host, a.server_port, a.auto_server && a.solo);  // only solo play starts a server
}

// The local server this client started is left to its own rule: it leaves
// once its last player has gone, so a second player still on it plays on
// after the host quits. It is neither waited for nor signalled.
void leave_local_server(ClientSession& s) {
    if (s.local_server_pid <= 0) return;
    std::printf("[app] the local server (pid %d) stays until its last player has gone\n",
                static_cast<int>(s.local_server_pid));
    std::fflush(stdout);
    s.local_server_pid = -1;
}

// The shut-down that needs neither the window nor the GPU: the worker
// threads joined, the sound and the agent endpoint stopped, the session's
// lines printed and the connection closed.
void end_session(ClientApp& a) {
    const auto start = std::chrono::steady_clock::now();
    // Worker threads first: each is told to stop, then joined.
    a.asset_sync_stop.store(true, std::memory_order_release);
    a.updater.request_stop();
    if (a.asset_sync_thread.joinable()) a.asset_sync_thread.join();
    if (a.qa_hooks.stop_workers) a.qa_hooks.stop_workers();
    a.updater.join();
    a.updater.busy.store(false, std::memory_order_release);
    a.support.engine->shutdown();
    wait_for_cave_builds();
    std::printf("[app] worker threads joined in %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::fflush(stdout);
    // Then the components, roughly in the reverse of their start.
    a.sfx.shutdown();
    if (a.qa_hooks.stop_endpoint) a.qa_hooks.stop_endpoint();
    // What the session did, for operators and the end-to-end tests.
    const double played_s = a.welcomed_at_s < 0.0 ? 0.0 : a.client_clock - a.welcomed_at_s;
    std::printf("[session] welcomed=%d inputs_sent=%llu welcomed_s=%.3f local_server_pid=%d\n",
                a.welcomed_at_s >= 0.0 ? 1 : 0, static_cast<unsigned long long>(a.inputs_sent), played_s,
                static_cast<int>(a.session.local_server_pid));
    std::printf("[session] %s\n", format_session_figures(a.session).c_str());
    std::printf("[world] %s dynamic_store=%d\n", world_frame_figures(a.world).c_str(), a.render.dynamic_store);
    const glue::ResidentMemory mem = glue::resident_memory();
    if (mem.valid) {
        std::printf("[client] resident %.0f MB at exit, peak %.0f MB; free heap given back %llu time(s)\n",
                    mem.now_mb, mem.peak_mb, a.free_heap_release.releases);
    }
    std::printf("[net] %s\n", telemetry::write_net_telemetry_json(session_telemetry_snapshot(a.session)).c_str());
    std::printf("[incidents] %s\n", telemetry::write_incident_json(a.session.correlator).c_str());
    if (!a.input_script.empty()) {
        std::printf("[input-script] done steps=%zu forward_first_seq=%u attacks_sent=%llu\n", a.input_script_next,
                    a.forward_first_seq, static_cast<unsigned long long>(a.attack_inputs_sent));
    }
    std::fflush(stdout);
    shutdown_session(a.session);
    leave_local_server(a.session);
}

}  // namespace

void bind_headset_to_window_gl(vr::OpenXrHostConfig& c) {
    c.graphics_api = vr::VrGraphicsApi::OpenGl;
    const gfx::GlxBinding glx = gfx::current_glx_binding();
    c.x11_display = glx.display;
    c.glx_visual_id = glx.visual_id;
    c.glx_fb_config = glx.fb_config;
    c.glx_drawable = glx.drawable;
    c.glx_context = glx.context;
}

void init_cb() {
    ClientApp& a = g_app;
    glue::note_startup_step("window and GL context");
    // 1-2. Graphics, then the interface with its font and theme.
    if (!gfx::setup(gfx::Desc{})) {
        std::fprintf(stderr, "[app] the graphics layer could not start\n");
        std::exit(1);
    }
    imgui_glue::FontDesc font;
    font.ttf = kDedidGothicFontTTF;
    font.ttf_size = kDedidGothicFontTTFSize;
    font.size_px = hud::kHudFontSize_px;
    font.glyph_ranges = hud::kHudGlyphRanges;
    if (!imgui_glue::setup(&font)) {
        std::fprintf(stderr, "[app] the interface layer could not start\n");
        std::exit(1);
    }
    hud::centre_glyphs_in_line(ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0]);
    ui::apply_tarnwick_imgui_theme(ImGui::GetStyle());
    glue::note_startup_step("graphics and interface");
    // 3-5. Key map, preference files, then the options that win over them.
    input::load_keymap_from_file(a.keymap, input::default_keybindings_path());
    if (const char* script = std::getenv("TW_INPUT_SCRIPT"); script != nullptr && a.qa_hooks.load_input_script) {
        a.qa_hooks.load_input_script(script);
    }
    const std::string renderer = gfx::renderer_name();
    const StartGraphics start = load_preferences_then_options(a, is_software_renderer(renderer));
    // A solo session's own server starts now, so that its start overlaps the
    // client's; the first connection (the last step) finds it listening.
    if (a.solo && a.auto_server && !a.tome_open && !a.pocket_mode && is_loopback_host(a.server_host)) {
        a.session.launch_path = a.exe_path;
        start_local_server_ahead(a.session, a.server_port);
        glue::note_startup_step("local server started");
    }
    if (start.software_start) {
        std::printf("[client] software renderer %s: starting at tier %d; the frame-rate governor raises it while "
                    "frames keep up\n", quote_for_log(renderer).c_str(), start.governor_tier);
    }
    // 6-8. Sound volumes, the governor, the sound engine.
    a.sfx.set_sfx_volume(a.sfx_volume);
    a.sfx.set_music_volume(a.music_volume);
    a.sfx.set_voice_volume(a.session.voice.volume);
    seed_governor(a, start.governor_tier);
    if (const char* report = std::getenv(kAudioVoiceReportEnv); report != nullptr && std::strcmp(report, "1") == 0)
        a.sfx.report_voice_starts_for_test(true);
    a.sfx.init();
    glue::note_startup_step("preferences and sound");
    // 9. The asset libraries, straight into the frame batch's own members;
    // start-up goes on whatever they return (a library that failed stays
    // unloaded and nothing draws from it).
    MeshBatch& frame_batch = a.world.batch;
    frame_batch.own_skeleton_library.load();
    glue::note_startup_step("skeleton library");
    frame_batch.own_kit_library.load();
    // Loaded once: a library that failed here stays unloaded, and the first
    // steed drawn must not parse the model again mid-game.
    frame_batch.own_kit_load_tried = 1;
    glue::note_startup_step("world-kit library");
    a.item_icon_atlas.init(&frame_batch.own_skeleton_library, &frame_batch.own_kit_library);
    std::printf("[icons] atlas baked in %.1f ms\n", a.item_icon_atlas.bake_ms);
    glue::note_startup_step("icon atlas");
    // 10. The verified kit overrides and the cached song.
    read_asset_cache(a);
    // 11. The render pipeline. Test runs that never look at lighting detail
    // start without the bakes and material layers (TW_SKIP_START_BAKES=1).
    if (const char* skip = std::getenv(kSkipStartBakesEnv); skip != nullptr && std::strcmp(skip, "1") == 0)
        a.render.start_up_bakes = false;
    a.render.software_renderer = is_software_renderer(renderer);
    a.render.init(kDynamicVertexCapacity, kRenderFurtherCapacity);
    glue::note_startup_step("render pipeline and bakes");
    a.render.upload_world_kits(frame_batch.own_kit_library);
    a.render.upload_skeleton_meshes(frame_batch.own_skeleton_library);
    glue::release_free_heap();
    glue::note_startup_step("kit and skeleton uploads");
    // 12. The pairing pad starts filled in.
    altar::write_ritual_code(a.ritual_pairing, altar::kDefaultRitualCode);
    a.pairing_pad.clear();
    for (const char c : a.ritual_pairing.ritual_code) a.pairing_pad.append_digit(c);
    // 13-16. VR, the agent endpoint, companion mode, the updater.
    start_vr(a);
    if (a.mcp_port != 0 && a.qa_hooks.start_endpoint) a.qa_hooks.start_endpoint(a.mcp_port);
    start_pocket_mode(a);
    configure_updater(a);
    // 17-18. The network host and the first connection.
    start_network(a);
    glue::note_startup_step("network and connection");
}

void cleanup_cb() {
    ClientApp& a = g_app;
    end_session(a);
    a.item_icon_atlas.shutdown();
    // The eye targets only borrow the runtime's swapchain textures: forget them first.
    a.eye_targets.shutdown();
    if (a.openxr.ready()) {
        std::printf("[openxr] frames submitted=%llu\n", static_cast<unsigned long long>(a.openxr.frames_submitted()));
        print_last_hands(a.stereo_frame);
    }
    a.openxr.shutdown();
    a.render.shutdown();
    imgui_glue::shutdown();
    gfx::shutdown();
}

void display_lost_cb() {
    std::fprintf(stderr, "[client] FATAL: the display is gone (the connection to the window system was lost); the "
                         "session ends\n");
    std::fflush(stderr);
    end_session(g_app);
}

}  // namespace tw
