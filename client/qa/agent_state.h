// The agent state: a one-line JSON snapshot of what the client knows and
// shows (the own warrior as predicted or last received, the camera, the
// ship under it, the connection, the panels, frame timing, the region, the
// mobile controls, pocket mode, the agent's rights and autopilot, the last
// chat lines, the nearby combatants and the diagnostics). It only reads.
// Beside it: the drawn-floor sampler under a point and the own warrior's
// ground sample, which the audit and the repro bundle use too.
#pragma once

#include "shared/base/math.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/wire.h"
#include "shared/base/ids.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct ClientApp;
struct CombatantState;
struct DestructibleBuildingNet;
struct ShipState;
struct GpuVertex;
struct ShadowDrawRange;

inline constexpr uint16_t kClientProtocolVersion = kProtocolVersion;  // the wire header's
inline constexpr float kNoFloorY = -999.0f;
inline constexpr float kMetresToMm = 1000.0f;

// The drawn triangle under a probe point.
struct RenderedFloorSample {
    bool hit = false;
    float y = kNoFloorY;          // the chosen triangle's height at the probe, metres
    Vec3 normal{0.0f, 1.0f, 0.0f};
    int32_t phantom_count = 0;    // upward faces 15 mm..1650 mm above the probe
    float phantom_min_y = 0.0f;   // the lowest of them; 0 while there are none
};

// Adds one vertex list's triangles to the sample: with ranges, each range's
// bounding sphere may skip it and vertices outside every range are scanned.
void sample_rendered_floor(const GpuVertex* verts, size_t count, size_t limit, const ShadowDrawRange* ranges,
                           size_t range_count, float x, float z, float probe_y, RenderedFloorSample& out);

// The own record: predicted, else the latest snapshot's, else a default one.
CombatantState qa_own_record(const ClientApp& a);
// The latest snapshot's ship of that id; null before any snapshot or for id 0.
const ShipState* qa_snapshot_ship(const ClientApp& a, uint64_t id);
// The simulation floor under a point off any ship: the generated level's,
// the open ocean's, else the arena's support floor.
float qa_simulation_floor(const ClientApp& a, const Vec3& p);
// The building list the floor queries take: the snapshot's, when any.
const std::vector<DestructibleBuildingNet>* qa_building_list(const ClientApp& a);

RenderedFloorSample qa_sample_rendered_world_at(const ClientApp& a, float x, float z, float probe_y);
// The own warrior's foot, the height and normal of what supports it and the
// foot's height above that support in millimetres.
void sample_self_ground_support_for_qa(const ClientApp& a, Vec3& foot, float& support_y, Vec3& normal,
                                       float& delta_mm);

// The arena every QA builder reports.
ArenaId qa_arena(const ClientApp& a);
const char* qa_arena_name(uint8_t arena);   // "Unknown" past the table
const char* qa_phase_name(uint8_t phase);   // "Other" past the table
const char* autopilot_role_name(uint8_t role);

namespace qa {
// {"connected":B,"welcomed":B,"version_mismatch":B,"protocol_version":N,"remote_protocol_version":N}
std::string format_net_handshake_json(bool connected, bool welcomed, bool mismatch, uint16_t version,
                                      uint16_t remote_version);
}  // namespace qa

std::string qa_build_state_json(const ClientApp& a);

}  // namespace tw
