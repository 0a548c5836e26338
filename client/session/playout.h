#pragma once
// Snapshot playout: once per frame, the two buffered snapshots the frame
// draws and how far between them it is, with a playout delay that grows fast
// when the arrival jitter rises and shrinks slowly when it falls, then what
// the world build needs from the pair: interpolated ships, the world time,
// the local warrior's render position and the ocean wind.
#include <cstdint>
#include <vector>

#include "client/session/jitter_buffer.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

inline constexpr double kDelayJitterFactor = 2.1;
inline constexpr double kDelayRiseRate = 0.18;
inline constexpr double kDelayFallRate = 0.035;
inline constexpr double kFrameStepMinS = 0.0005;
inline constexpr double kFrameStepMaxS = 0.05;
inline constexpr double kMaxExtrapolationS = 0.085;
inline constexpr double kMinPairIntervalS = 0.004;
inline constexpr double kExtrapolationStartS = 1e-4;

struct PlayoutState {
    double pair_interval_s = kTickS;
    float buffer_lead_ms = 0.0f;       // newest entry ahead of the playout time; 0 while extrapolating
    uint64_t extrapolation_starts = 0;
    bool extrapolating = false;
};

struct OceanWindState {
    Vec3 dir{1.0f, 0.0f, 0.0f};
    float speed_mps = 11.5f;
    float strength = 1.0f;
};

struct PlayoutFrame {
    const TimedSnapshot* previous = nullptr;  // may equal drawn
    const TimedSnapshot* drawn = nullptr;     // none when the buffer is empty
    float alpha = 1.0f;
    float extrapolation_s = 0.0f;             // 0..0.085
    double playout_time_s = 0.0;
    std::vector<ShipState> ships;             // interpolated, reused between frames
    Vec3 local_render_pos{};
    double world_time_s = 0.0;
    OceanWindState wind;
};

// The delay target for a jitter estimate: 2.1 x jitter + 0.052, within 0.052..0.11 s.
double playout_target_delay(double jitter_s);

// Steps 1-5: moves the delay, picks the pair, alpha and the extrapolation.
void choose_playout_pair(JitterBuffer& jb, PlayoutState& st, double now, double frame_dt, PlayoutFrame& out);

// Ships of the drawn snapshot, blended with the previous snapshot's by id.
// In the open ocean each is then kept clear of the home island and the
// charted isles (the player's own ship also of the pinned chart cell's isle).
void interpolate_ships(const PlayoutFrame& f, std::vector<ShipState>& out, ArenaId arena = ArenaId::GraveyardHub,
                       uint64_t own_player_id = 0);

// The world time of the frame: blended ticks, or the drawn tick plus the
// extrapolation, or the client clock without a snapshot.
double playout_world_time(const PlayoutFrame& f, double clock);

// The agent tools' wind override: a level w >= 0 sets the strength to
// 1.45 w + 0.25 (and the speed to 11.5 m/s times it); a negative or
// non-finite level leaves the wind alone. Levels above 1 count as 1.
inline constexpr float kNoWindOverride = -1.0f;
inline constexpr float kWindOverrideGain = 1.45f;
inline constexpr float kWindOverrideBase = 0.25f;

// The default wind of the world time, or the drawn snapshot's own wind, then
// the agent override.
OceanWindState playout_wind(const PlayoutFrame& f, float agent_override = kNoWindOverride);

// The predicted position in the world: ship-relative positions are carried
// by the interpolated ship; the origin when prediction is not active.
Vec3 local_render_position(bool prediction_valid, const Vec3& predicted, uint64_t ship_id,
                           const std::vector<ShipState>& ships);

}  // namespace tw
