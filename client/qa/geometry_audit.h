// The QA checks of what the client draws against what the shared
// simulation decides: the geometry audit under the own warrior, the live
// mesh scan, the diagnostics tool and the repro bundle with the last inputs
// sent. All run on the main thread inside the agent endpoint's poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/math.h"

namespace tw::support {
struct SupportDiagnosticSnapshot;
}

namespace tw {

struct ClientApp;

inline constexpr float kFootParityLimit_mm = 8.0f;
inline constexpr float kOverheadLockDot = 0.985f;
inline constexpr float kCameraClearance_m = 0.10f;
inline constexpr float kSolidPropReach_m = 14.0f;
inline constexpr float kColliderMatch_m = 0.45f;
inline constexpr float kShipBerthReach_m = 32.0f;
inline constexpr float kShallowSeabed_m = -0.75f;
inline constexpr float kNoSeabed_m = -12.0f;
inline constexpr size_t kReproDefaultSamples = 300;
inline constexpr double kMeshScanInterval_s = 1.0;

// What one audit found, in the order the JSON reports it.
struct AuditFindings {
    bool pass = false;
    Vec3 foot{};
    float floor_y = 0, rendered_tri_y = 0, foot_delta_mm = 0;
    bool grounded_or_deck = false, swimming = false, foot_parity_ok = true;
    int32_t phantom_tri_count = 0;
    bool camera_ok = true;
    float camera_overhead_dot = 0;
    int32_t solid_props_within_14m = 0, unmatched_solid_props = 0;
    int32_t nearby_ships = 0;
    float ship_berth_seabed_y = kNoSeabed_m;
    bool ship_berth_ok = true, render_buffers_ok = true;
    uint64_t mesh_hard_glitches = 0, mesh_zfight_pairs = 0;
    std::vector<std::string> issues;
};

// The audit at the own warrior's foot; refreshes the mesh scan at most once
// per second of the client clock.
AuditFindings audit_here(ClientApp& a);
std::string format_audit_json(const AuditFindings& f);
std::string qa_build_audit_json(ClientApp& a);

// Refreshes the mesh anomaly report from the frame's vertex and instance lists.
void qa_run_live_mesh_scan(ClientApp& a);

// {"ok":true,"region_id":..,"arena":..,"can_inspect_geometry":..,"render_diagnostics":{..},"dual_net":{..}};
// "scan_meshes" scans first, "poll_server" forces a server telemetry poll.
std::string qa_build_diagnostics_json(ClientApp& a, std::string_view arguments);
// The support desk's snapshot as it opens: the ground probe's position and
// delta, the audit here, the render diagnostics and the dual-network object
// of the snapshot's own network figures.
void fill_qa_support_diagnostics(ClientApp& a, support::SupportDiagnosticSnapshot& d);
// Seeds, pose, the audit and the newest "max_samples" inputs (1..900, default 300).
std::string qa_build_repro_bundle_json(ClientApp& a, std::string_view arguments);

}  // namespace tw
