// The common start of a voice, shared by the engine's triggers.
#pragma once

#include "client/audio/effect_voices.h"

#include <cstdint>

namespace tw::audio {

inline constexpr uint32_t kDefaultSeedMask = 0xA5A5A5A5u;

// What a trigger starts: a fresh voice record with the type, timing, level
// and variant bytes set, and the mask of its seed.
struct VoiceStart : SfxVoice {
    uint32_t seed_mask = kDefaultSeedMask;
};

// Starts one voice: nothing when the spatial gain is at most 0.002; else,
// under the mixer's lock, the seed generator steps, a voice is taken (a
// footstep, tell or nautical voice prefers to replace its own kind), reset
// and filled, its seed the generator's value XOR the mask.
void start_voice(const VoiceStart& s, const SpatialAudioParams& spatial);

}  // namespace tw::audio
