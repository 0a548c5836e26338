// The render buffer watchdog: what the frame filled of each fixed-capacity
// GPU buffer, what it had to leave out and how often, for the render
// diagnostics; and the frame's CPU phases into the render profiler.
#pragma once

#include "client/render/render_diag.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tw::render_diag {

constexpr int kBoneInstanceCapacity = 8192;
constexpr int kPointShadowProxyCapacity = 8192;

struct RenderBufferWatchdog {
    // World (dynamic) vertices.
    uint64_t world_vertices_used = 0, world_vertices_capacity = 0, world_vertices_peak = 0;
    uint64_t world_vertex_overflow_events = 0;
    bool world_vertices_clamped = false;  // this frame's list was cut to the capacity (none without a buffer)
    // Combatant rollbacks of the batch.
    uint64_t combatant_rollbacks_frame = 0, combatant_rollbacks_total = 0;
    // Kit instances (only while the pipeline has a kit buffer).
    uint64_t kit_instances_used = 0, kit_instances_capacity = 0;
    uint64_t kit_instances_dropped_frame = 0, kit_drop_frames = 0;
    // Rigid bone instances.
    uint64_t bone_instances_used = 0, bone_instances_dropped_frame = 0, bone_drop_frames = 0;
    // Point-shadow proxy vertices.
    uint64_t pt_proxy_vertices = 0, pt_proxy_clamped_frames = 0;
    // Effect vertices.
    uint64_t fx_vertices = 0, fx_capacity = 0, fx_clamped_frames = 0;
    // Light tiles.
    uint64_t light_tile_overflow = 0, light_tile_overflow_frames = 0;
};

// The world vertices: used, capacity (negative counts as 0), and an overflow
// event when the capacity is at least 1 and the list is longer; clamped
// whenever the list is longer than the capacity, a missing buffer included.
void watch_world_vertices(RenderBufferWatchdog& w, size_t listed, int capacity);
void watch_combatant_rollbacks(RenderBufferWatchdog& w, uint64_t rollbacks);
// Nothing while the capacity is below 1.
void watch_kit_instances(RenderBufferWatchdog& w, size_t total, int capacity);
void watch_bone_instances(RenderBufferWatchdog& w, size_t total);
void watch_point_proxies(RenderBufferWatchdog& w, size_t count);
void watch_fx_vertices(RenderBufferWatchdog& w, size_t count, int capacity);
void watch_light_tiles(RenderBufferWatchdog& w, int overflow);

// "world_vertices=u/c peak=p overflow_events=n fx=... fx_clamped_frames=..."
std::string watchdog_figures(const RenderBufferWatchdog& w);

// Adds ms to a CPU phase of the frame when it is neither negative nor
// infinite (NaN counts as neither).
void add_cpu_phase(FrameRenderProfiler& p, CpuPhase phase, float ms);

// The world build's static world buffer rebuilds so far: those not yet
// `counted` add to the profiler's count and mark the open frame.
void note_static_world_rebuilds(FrameRenderProfiler& p, uint64_t rebuilds_so_far, uint64_t& counted);

}  // namespace tw::render_diag
