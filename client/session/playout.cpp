/*
 * Turns the jitter buffer into what one frame shows. The pair choice comes first, because it fills
 * in the snapshot pointers, alpha and extrapolation that the ship blend and the world time read.
 * The wind in turn reads world_time_s, which the caller must store in the frame beforehand. Only
 * the playout delay and the PlayoutState carry over from frame to frame; the rest is computed from
 * the arguments.
 */
#include "client/session/playout.h"

#include <algorithm>
#include <cmath>

#include "shared/character/ship_frames.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

constexpr float kWindRefSpeed = 11.5f;
constexpr float kWindStrengthMin = 0.55f;
constexpr float kWindStrengthMax = 1.45f;

}  // namespace

// A jitter of 0.02 s gives 2.1 * 0.02 + 0.052 = 0.094 s; from about 0.028 s on, the upper bound
// holds.
double playout_target_delay(double jitter_s) {
    return std::clamp(kDelayJitterFactor * jitter_s + kDelayMinS, kDelayMinS, kDelayMaxS);
}

// The pointers put in out refer to elements of jb.entries, so they are good only until the buffer
// is changed.
void choose_playout_pair(JitterBuffer& jb, PlayoutState& st, double now, double frame_dt, PlayoutFrame& out) {
    out.previous = out.drawn = nullptr;
    out.alpha = 1.0f;
    out.extrapolation_s = 0.0f;
    st.pair_interval_s = kTickS;
    if (jb.entries.empty()) return;

    const double target = playout_target_delay(jb.jitter_s);
    // Over one second the delay can grow by 180 ms but shrink by only 35 ms. The clamped frame
    // time keeps a long stall from moving it more than 9 ms at once.
    const double step = std::clamp(frame_dt, kFrameStepMinS, kFrameStepMaxS) *
                        (target > jb.delay_s ? kDelayRiseRate : kDelayFallRate);
    jb.delay_s += std::clamp(target - jb.delay_s, -step, step);
    const double p = now - jb.delay_s;
    out.playout_time_s = p;
    st.buffer_lead_ms = static_cast<float>(std::max(jb.entries.back().stamp_s - p, 0.0) * 1000.0);

    if (jb.entries.size() == 1 || p <= jb.entries.front().stamp_s) {
        out.previous = out.drawn = &jb.entries.front();
        st.extrapolating = false;
        return;
    }
    // Relies on entries sorted by stamp: the first one at or past p closes the pair. With stamps
    // 1.00 and 1.05 and p = 1.02, alpha is 0.4.
    for (size_t j = 1; j < jb.entries.size(); ++j) {
        const TimedSnapshot& e = jb.entries[j];
        if (e.stamp_s < p) continue;
        const TimedSnapshot& prev = jb.entries[j - 1];
        out.previous = &prev;
        out.drawn = &e;
        // The floor keeps the division below from blowing up when two stamps are equal or nearly
        // so.
        st.pair_interval_s = std::max(e.stamp_s - prev.stamp_s, kMinPairIntervalS);
        out.alpha = static_cast<float>(std::clamp((p - prev.stamp_s) / st.pair_interval_s, 0.0, 1.0));
        st.extrapolating = false;
        return;
    }
    const TimedSnapshot& newest = jb.entries.back();
    out.previous = out.drawn = &newest;
    st.buffer_lead_ms = 0.0f;
    const double x = std::clamp(p - newest.stamp_s, 0.0, kMaxExtrapolationS);
    out.extrapolation_s = static_cast<float>(x);
    // Counts only the change into extrapolation, so it must read the flag before the next line
    // updates it.
    if (x > kExtrapolationStartS && !st.extrapolating) ++st.extrapolation_starts;
    st.extrapolating = x > kExtrapolationStartS;
}

void interpolate_ships(const PlayoutFrame& f, std::vector<ShipState>& out, ArenaId arena, uint64_t own_player_id) {
    out.clear();
    if (f.drawn == nullptr) return;
    const std::vector<ShipState>* older =
        f.previous != nullptr && f.previous != f.drawn ? &f.previous->snapshot.ships : nullptr;
    const float a = f.alpha;
    for (const ShipState& s : f.drawn->snapshot.ships) {
        ShipState r = s;
        // A ship with id 0, or one missing from the older snapshot, is taken at its newer pose
        // unblended.
        const ShipState* o = s.ship_id != 0 ? find_ship(older, s.ship_id) : nullptr;
        if (o != nullptr) {
            r.pos = o->pos + (s.pos - o->pos) * a;
            r.pitch = o->pitch + (s.pitch - o->pitch) * a;
            r.roll = o->roll + (s.roll - o->roll) * a;
            r.yaw = lerp_angle(o->yaw, s.yaw, a);
        }
        // Done after the blend, since a straight line between two clear positions can still cross
        // an island.
        if (arena == ArenaId::OpenOcean) {
            const WorldSnapshotMsg& d = f.drawn->snapshot;
            const bool own = d.chart_pin_active != 0 && own_player_id != 0 && r.owner_id == own_player_id;
            collide_ship_with_islands(r, own, d.chart_pin_x, d.chart_pin_z);
        }
        out.push_back(r);
    }
}

double playout_world_time(const PlayoutFrame& f, double clock) {
    if (f.drawn == nullptr) return clock;
    const double dt = static_cast<double>(f.drawn->snapshot.tick) / 60.0;
    if (f.previous != nullptr && f.previous != f.drawn) {
        const double pt = static_cast<double>(f.previous->snapshot.tick) / 60.0;
        return pt + (dt - pt) * static_cast<double>(f.alpha);
    }
    return dt + static_cast<double>(f.extrapolation_s);
}

OceanWindState playout_wind(const PlayoutFrame& f, float agent_override) {
    OceanWindState w;
    const float t = static_cast<float>(f.world_time_s);
    const float a = std::sin(0.011f * t) * 0.24f - 0.68f;
    w.dir = Vec3{std::cos(a), 0.0f, std::sin(a)};
    w.speed_mps = std::sin(0.019f * t + 1.1f) * 2.5f + kWindRefSpeed;
    if (f.drawn != nullptr) {
        const WorldSnapshotMsg& s = f.drawn->snapshot;
        // A near-zero direction or a non-finite speed leaves the default wind computed above in
        // place.
        if (std::fabs(s.wind_dir_x) + std::fabs(s.wind_dir_z) > 0.1f && std::isfinite(s.wind_speed)) {
            const float len = std::hypot(s.wind_dir_x, s.wind_dir_z);
            w.dir = len < 1e-6f ? Vec3{} : Vec3{s.wind_dir_x / len, 0.0f, s.wind_dir_z / len};
            w.speed_mps = s.wind_speed;
        }
    }
    w.strength = std::clamp(w.speed_mps / kWindRefSpeed, kWindStrengthMin, kWindStrengthMax);
    // Applied after the clamp, so the strength may leave its usual limits: level 0 gives 0.25 and
    // level 1 gives 1.70. The direction is kept.
    if (std::isfinite(agent_override) && agent_override >= 0.0f) {
        w.strength = kWindOverrideGain * std::min(agent_override, 1.0f) + kWindOverrideBase;
        w.speed_mps = kWindRefSpeed * w.strength;
    }
    return w;
}

Vec3 local_render_position(bool prediction_valid, const Vec3& predicted, uint64_t ship_id,
                           const std::vector<ShipState>& ships) {
    if (!prediction_valid) return Vec3{};
    if (ship_id != 0) {
        if (const ShipState* s = find_ship(&ships, ship_id)) return ship_world_transform(*s).transform_point(predicted);
    }
    return predicted;
}

}  // namespace tw
