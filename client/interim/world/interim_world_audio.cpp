// Interim world sounds (see interim_world_audio.h).
#include "client/interim/world/interim_world_audio.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr float kSendEnclosed = 0.14f, kSendOpen = 0.03f;
constexpr float kSendOccludedEnclosed = 0.4f, kSendOccludedOpen = 0.22f;
constexpr float kSelfSendEnclosed = 0.1f, kSelfSendOpen = 0.02f;
constexpr float kBehindLowpassDrop_hz = 14200.0f;

}  // namespace

SpatialAudioParams compute_spatial_audio_params(const Vec3& listener, float yaw, const Vec3& source, bool local,
                                                bool occluded, float range, bool enclosed) {
    SpatialAudioParams p;
    if (local) {
        p.gain = kSelfGain;
        p.lowpass_hz = kSelfLowpass_hz;
        p.send = enclosed ? kSelfSendEnclosed : kSelfSendOpen;
        return p;
    }
    const Vec3 d = source - listener;
    p.distance = length(d);
    // Written as a negated comparison so that a NaN distance also leaves here. The result then
    // keeps the measured distance with the default gain of 0, and the divisions by the range below
    // never see zero.
    if (!(p.distance < range) || range <= 0.0f) return p;
    // Full level up to 72% of the range, then linear to 0: with a range of 50, a source at 43
    // gives 1 - 7/14 = 0.5.
    const float fade = 1.0f - std::max((p.distance - kFadeStartShare * range) / ((1.0f - kFadeStartShare) * range), 0.0f);
    const float r = p.distance / kRollOffScale_m;
    p.gain = fade / (1.0f + kRollOffFactor * r * r) * (occluded ? kOccludedGain : 1.0f);
    const Vec3 dir = p.distance > 1e-4f ? d / p.distance : Vec3{};
    // At yaw 0 ahead is -z and right is +x.
    p.pan = dir.x * std::cos(yaw) - dir.z * std::sin(yaw);
    p.front = -dir.x * std::sin(yaw) - dir.z * std::cos(yaw);
    const float behind = std::clamp(-p.front, 0.0f, 1.0f);
    // Directly behind, the cutoff falls to 3800 Hz; occlusion replaces this value instead of
    // adding to it.
    p.lowpass_hz = occluded ? kOccludedLowpass_hz : 18000.0f - kBehindLowpassDrop_hz * behind;
    p.send = occluded ? (enclosed ? kSendOccludedEnclosed : kSendOccludedOpen) : (enclosed ? kSendEnclosed : kSendOpen);
    return p;
}

void WorldSoundQueue::push(const WorldSound& s) {
    // Counts dropped sounds too, and clear() resets neither counter.
    ++total;
    if (count >= items.size()) {
        ++dropped;
        return;
    }
    items[count++] = s;
}

}  // namespace tw
