// The render buffer watchdog and the profiler's CPU phases.
#include "client/world/render_watchdog.h"
#include "client/world/world_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw::render_diag {
namespace {

// Whether the frame's dynamic vertices were cut to the buffer: a list
// longer than the capacity is, and so is any list at all without a buffer
// (a negative capacity counts as none), where nothing of it is drawn.
TEST(RenderWatchdog, TheDynamicListIsClampedWhenLongerThanTheCapacity) {
    struct Row {
        size_t listed;
        int capacity;
        bool clamped;
    };
    for (const Row& r : {Row{900, 1000, false}, Row{1000, 1000, false}, Row{1001, 1000, true}, Row{10, 0, true},
                         Row{10, -5, true}, Row{0, 0, false}}) {
        RenderBufferWatchdog w;
        watch_world_vertices(w, r.listed, r.capacity);
        EXPECT_EQ(w.world_vertices_clamped, r.clamped) << r.listed << " of " << r.capacity;
    }
}

TEST(RenderWatchdog, CountsUseOverflowAndClampedFrames) {
    RenderBufferWatchdog w;
    watch_world_vertices(w, 900, 1000);
    watch_world_vertices(w, 1200, 1000);
    watch_world_vertices(w, 1200, 0);  // no buffer: no overflow event
    watch_world_vertices(w, 10, -5);
    EXPECT_EQ(w.world_vertices_used, 10u);
    EXPECT_EQ(w.world_vertices_capacity, 0u);
    EXPECT_EQ(w.world_vertices_peak, 1200u);
    EXPECT_EQ(w.world_vertex_overflow_events, 1u);
    watch_kit_instances(w, 50, 0);  // no kit buffer: untouched
    EXPECT_EQ(w.kit_instances_capacity, 0u);
    watch_kit_instances(w, 130, 100);
    EXPECT_EQ(w.kit_instances_used, 100u);
    EXPECT_EQ(w.kit_instances_dropped_frame, 30u);
    EXPECT_EQ(w.kit_drop_frames, 1u);
    watch_bone_instances(w, 8193);
    EXPECT_EQ(w.bone_instances_dropped_frame, 1u);
    watch_bone_instances(w, 8192);
    EXPECT_EQ(w.bone_drop_frames, 1u);
    watch_point_proxies(w, 8193);
    watch_fx_vertices(w, 32769, 32768);
    watch_fx_vertices(w, 32768, 32768);
    EXPECT_EQ(w.pt_proxy_clamped_frames, 1u);
    EXPECT_EQ(w.fx_clamped_frames, 1u);
    watch_light_tiles(w, 3);
    watch_light_tiles(w, -2);
    EXPECT_EQ(w.light_tile_overflow, 0u);
    EXPECT_EQ(w.light_tile_overflow_frames, 1u);
    watch_combatant_rollbacks(w, 2);
    watch_combatant_rollbacks(w, 0);
    EXPECT_EQ(w.combatant_rollbacks_frame, 0u);
    EXPECT_EQ(w.combatant_rollbacks_total, 2u);
    EXPECT_NE(watchdog_figures(w).find("overflow_events=1"), std::string::npos);
}

// A frame whose world build rebuilt the static world buffer is marked, and
// counted once: a hitch in that frame names the rebuild as its likely cause.
TEST(RenderWatchdog, StaticWorldRebuildsMarkTheirFrameAndItsHitch) {
    FrameRenderProfiler p;
    uint64_t counted = 0;
    for (int i = 0; i < 4; ++i) {  // past the warm-up frames, none rebuilt
        p.begin_frame_counters();
        note_static_world_rebuilds(p, 0, counted);
        p.end_frame(0.016f, i, kHitch25_ms);
    }
    p.begin_frame_counters();
    note_static_world_rebuilds(p, 1, counted);
    EXPECT_EQ(p.static_rebuilt_this_frame, 1);
    p.end_frame(0.080f, 5.0, kHitch25_ms);
    p.begin_frame_counters();
    note_static_world_rebuilds(p, 1, counted);  // the same rebuild, seen again
    EXPECT_EQ(p.static_rebuilt_this_frame, 0);
    p.end_frame(0.080f, 6.0, kHitch25_ms);
    EXPECT_EQ(p.static_rebuilds, 1u);
    const std::vector<HitchRecord> hitches = p.recent_hitches();
    ASSERT_EQ(hitches.size(), 2u);
    EXPECT_EQ(hitches[0].static_rebuild, 1);
    EXPECT_EQ(hitches[1].static_rebuild, 0);
}

TEST(RenderWatchdog, CpuPhasesAddOnlyRealTimesAndMapFromTheWorldPhases) {
    FrameRenderProfiler p;
    add_cpu_phase(p, CpuPhase::GpuUploads, 1.5f);
    add_cpu_phase(p, CpuPhase::GpuUploads, 0.5f);
    add_cpu_phase(p, CpuPhase::GpuUploads, -1.0f);
    add_cpu_phase(p, CpuPhase::GpuUploads, std::numeric_limits<float>::infinity());
    add_cpu_phase(p, CpuPhase::GpuUploads, std::nanf(""));
    EXPECT_FLOAT_EQ(p.phase_ms[static_cast<size_t>(CpuPhase::GpuUploads)], 2.0f);
    EXPECT_EQ(profiler_phase_of(WorldPhase::StaticCaches), CpuPhase::StaticWorldVbo);
    EXPECT_EQ(profiler_phase_of(WorldPhase::Combatants), CpuPhase::DynamicMeshBatch);
    EXPECT_EQ(profiler_phase_of(WorldPhase::Effects), CpuPhase::DynamicMeshBatch);
    EXPECT_EQ(profiler_phase_of(WorldPhase::Streaming), CpuPhase::GrassFrustum);
    EXPECT_EQ(profiler_phase_of(WorldPhase::PaversUnderwater), CpuPhase::PaversUnderwater);
    EXPECT_EQ(profiler_phase_of(WorldPhase::LightCull), CpuPhase::LightTileCull);
    EXPECT_EQ(profiler_phase_of(WorldPhase::Passes), CpuPhase::PassSubmit);
}

}  // namespace
}  // namespace tw::render_diag
