// Interim: the world's positioned sounds until the audio subsystem exists.
// The spatial parameters of a sound (distance fade over a range, roll-off,
// pan and front from the listener's yaw, occlusion damping) and a bounded
// queue of triggered sounds that the frame hands on; nothing is played yet.
#pragma once

#include "shared/base/math.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tw {

struct SpatialAudioParams {
    float gain = 0.0f;
    float distance = 0.0f;
    float pan = 0.0f;     // -1 left .. 1 right
    float front = 1.0f;   // -1 behind .. 1 ahead
    float lowpass_hz = 18000.0f;
    float send = 0.0f;    // reverb send
};

constexpr float kFadeStartShare = 0.72f;     // of the range
constexpr float kRollOffScale_m = 1.6f;
constexpr float kRollOffFactor = 0.32f;
constexpr float kOccludedGain = 0.56f;
constexpr float kOccludedLowpass_hz = 550.0f;
constexpr float kSelfGain = 0.28f;
constexpr float kSelfLowpass_hz = 4200.0f;

SpatialAudioParams compute_spatial_audio_params(const Vec3& listener, float listener_yaw, const Vec3& source, bool local,
                                                bool occluded, float range_m, bool enclosed);

enum class WorldSoundKind : uint8_t { Footstep = 0, AmbientTell, Kinetic, Event, Nautical, Thunder, Seagull };

struct WorldSound {
    WorldSoundKind kind = WorldSoundKind::Footstep;
    uint8_t variant = 0;  // footstep: foot parity
    bool local = false;
    float volume = 0.0f;
    float pitch = 1.0f;
    SpatialAudioParams params;
};

constexpr size_t kWorldSoundQueue = 64;

struct WorldSoundQueue {
    std::array<WorldSound, kWorldSoundQueue> items{};
    size_t count = 0;
    uint64_t total = 0, dropped = 0;
    void push(const WorldSound& s);
    void clear() { count = 0; }
};

}  // namespace tw
