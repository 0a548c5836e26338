// The render buffer watchdog (see render_watchdog.h).
#include "client/world/render_watchdog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tw::render_diag {
namespace {

// Records how far each frame filled the fixed-size GPU buffers, and passes CPU phase times and
// rebuild counts to the profiler. The watch functions overwrite the figures of the current frame
// and add to running counters, so a second call in the same frame would count an overflow twice.
// Capacities arrive as signed numbers and go through a clamp to 0, since -1 turned unsigned would
// look like an enormous buffer.
uint64_t cap_of(int capacity) { return static_cast<uint64_t>(std::max(capacity, 0)); }

}  // namespace

void watch_world_vertices(RenderBufferWatchdog& w, size_t listed, int capacity) {
    w.world_vertices_used = listed;
    w.world_vertices_capacity = cap_of(capacity);
    w.world_vertices_peak = std::max<uint64_t>(w.world_vertices_peak, listed);
    w.world_vertices_clamped = listed > w.world_vertices_capacity;
    // The capacity test comes first, so the cast never sees a negative number.
    if (capacity >= 1 && listed > static_cast<size_t>(capacity)) ++w.world_vertex_overflow_events;
}

void watch_combatant_rollbacks(RenderBufferWatchdog& w, uint64_t rollbacks) {
    w.combatant_rollbacks_frame = rollbacks;
    w.combatant_rollbacks_total += rollbacks;
}

void watch_kit_instances(RenderBufferWatchdog& w, size_t total, int capacity) {
    // An early return leaves the kit figures of the last call standing.
    if (capacity < 1) return;
    const uint64_t cap = cap_of(capacity);
    w.kit_instances_capacity = cap;
    w.kit_instances_used = std::min<uint64_t>(total, cap);
    w.kit_instances_dropped_frame = total > cap ? total - cap : 0;
    if (w.kit_instances_dropped_frame > 0) ++w.kit_drop_frames;
}

void watch_bone_instances(RenderBufferWatchdog& w, size_t total) {
    const uint64_t cap = kBoneInstanceCapacity;
    w.bone_instances_used = std::min<uint64_t>(total, cap);
    // The comparison guards the unsigned subtraction, which would wrap below zero. 8200 bones give
    // 8192 used and 8 dropped.
    w.bone_instances_dropped_frame = total > cap ? total - cap : 0;
    if (w.bone_instances_dropped_frame > 0) ++w.bone_drop_frames;
}

void watch_point_proxies(RenderBufferWatchdog& w, size_t count) {
    w.pt_proxy_vertices = count;
    if (count > static_cast<size_t>(kPointShadowProxyCapacity)) ++w.pt_proxy_clamped_frames;
}

void watch_fx_vertices(RenderBufferWatchdog& w, size_t count, int capacity) {
    w.fx_vertices = count;
    w.fx_capacity = cap_of(capacity);
    // Unlike the world vertices' overflow events, a capacity of 0 counts here as soon as there is
    // a vertex.
    if (count > w.fx_capacity) ++w.fx_clamped_frames;
}

void watch_light_tiles(RenderBufferWatchdog& w, int overflow) {
    w.light_tile_overflow = static_cast<uint64_t>(std::max(overflow, 0));
    if (overflow >= 1) ++w.light_tile_overflow_frames;
}

std::string watchdog_figures(const RenderBufferWatchdog& w) {
    // Seven numbers of up to 20 digits and 99 characters of text need 240 bytes with the
    // terminator. Recount before adding a figure, as snprintf cuts off what doesn't fit.
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "world_vertices=%llu/%llu peak=%llu overflow_events=%llu fx_vertices=%llu fx_clamped_frames=%llu "
                  "light_tile_overflow_frames=%llu",
                  static_cast<unsigned long long>(w.world_vertices_used),
                  static_cast<unsigned long long>(w.world_vertices_capacity),
                  static_cast<unsigned long long>(w.world_vertices_peak),
                  static_cast<unsigned long long>(w.world_vertex_overflow_events),
                  static_cast<unsigned long long>(w.fx_vertices), static_cast<unsigned long long>(w.fx_clamped_frames),
                  static_cast<unsigned long long>(w.light_tile_overflow_frames));
    return buf;
}

void add_cpu_phase(FrameRenderProfiler& p, CpuPhase phase, float ms) {
    const auto i = static_cast<size_t>(phase);
    // Written as !(ms >= 0) the test also turns away NaN, which would otherwise stay in the
    // phase's sum.
    if (i >= p.phase_ms.size() || !(ms >= 0.0f) || std::isinf(ms)) return;
    p.phase_ms[i] += ms;
}

void note_static_world_rebuilds(FrameRenderProfiler& p, uint64_t rebuilds_so_far, uint64_t& counted) {
    if (rebuilds_so_far <= counted) {
        counted = rebuilds_so_far;  // a fresh cache starts its count again
        return;
    }
    // With counted at 3 and 5 rebuilds so far, 2 are added; the next call with 5 adds nothing.
    p.static_rebuilds += rebuilds_so_far - counted;
    p.static_rebuilt_this_frame = 1;
    counted = rebuilds_so_far;
}

}  // namespace tw::render_diag
