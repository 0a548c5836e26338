// The positioned sounds the world passes ask for in one frame, in a bounded
// queue that the frame then plays through the sound engine.
#pragma once

#include "client/audio/effect_voices.h"
#include "client/audio/sound_engine.h"
#include "client/audio/spatial_audio.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tw {

struct SfxEngine;

enum class WorldSoundKind : uint8_t { Footstep = 0, AmbientTell, Event, Nautical, Thunder, Seagull, Kinetic, WhaleSong, ShantyNote };

struct WorldSound {
    WorldSoundKind kind = WorldSoundKind::Footstep;
    uint8_t variant = 0;  // footstep: foot parity (1 the upper foot); tell, event or nautical kind; instrument
    int32_t step = 0;     // a shanty note's step of the tune
    bool local = false;   // the listener's own sound
    FootstepSurface surface = FootstepSurface::Stone;
    ArmorWeightClass heavy = ArmorWeightClass::Light;
    float volume = 0.0f;  // gain; thunder: strength
    float pitch = 1.0f;
    SpatialAudioParams params;
    motion::KineticEvent kinetic{};  // kinetic: the locomotion library's event
    // Another warrior's step also shows as an arc on the HUD's sound ring:
    // where it was, its strength (0: no arc) and the warrior's entity id.
    Vec3 blip_at{};
    float blip_strength = 0.0f;
    uint64_t blip_source = 0;
};

inline constexpr size_t kWorldSoundQueue = 64;

struct WorldSoundQueue {
    std::array<WorldSound, kWorldSoundQueue> items{};
    size_t count = 0;
    uint64_t total = 0, dropped = 0;
    void push(const WorldSound& s);
    void clear() { count = 0; }
};

// Starts the voices of every queued sound.
void play_world_sounds(SfxEngine& engine, const WorldSoundQueue& q);

}  // namespace tw
