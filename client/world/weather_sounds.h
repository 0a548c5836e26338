// The frame's weather and the world's ship and thunder sounds: the weather
// state settled from the local model and the server's bytes, the wind's
// drift and scroll, the creak, groan, rigging and anchor of the ship the
// player is heard on, and the thunder of a strike.
#pragma once

#include "client/audio/world_sounds.h"
#include "client/session/playout.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/world/ocean_waves.h"

#include <cstdint>
#include <vector>

namespace tw {

constexpr float kWindDriftWrap = 52.0f;

struct WorldWeather {
    WeatherMode mode = WeatherMode::Cycle;
    WeatherTracker tracker;
    WeatherSample now;
    float wind_strength = 1.0f;  // the ocean wind's strength times the weather's wind factor
    float wind_drift[2] = {0.0f, 0.0f};
    double wind_scroll[2] = {0.0, 0.0};
};

// Settles the frame's weather: the local model, replaced in the automatic
// mode by the latest snapshot's wetness and storm bytes; then the wind.
void settle_weather(WorldWeather& w, double world_time_s, float dt, const WorldSnapshotMsg* latest,
                    const OceanWindState& wind);

// The nautical sound kinds.
constexpr uint8_t kShipAnchoredBit = 0x08;

struct ShipSoundState {
    uint64_t ship_id = 0;
    uint8_t rig_byte = 0;
    uint8_t anchor_bit = 0;
    float creak_timer = 0.0f, groan_timer = 0.0f;
};

struct ShipSoundInputs {
    const std::vector<ShipState>* ships = nullptr;
    uint64_t standing_on = 0;  // the ship the own warrior stands on (prediction valid), else 0
    uint64_t player_id = 0;
    float dt = 0.0f;
    double clock_s = 0.0;
    Vec3 listener;
    float listener_yaw = 0.0f;
};
// The heard ship: the one stood on, else the first the player owns. A
// change of rig byte or anchor on the ship heard last frame sounds once;
// the first frame on a new ship only records its bytes. The creak and the
// groan count down faster with speed and with pitch and roll.
void step_ship_sounds(ShipSoundState& st, const ShipSoundInputs& in, WorldSoundQueue& out);

// A strike's thunder 14 m away on its bearing and 10 m up, muffled where
// the listener has no open sky.
void thunder_sound(const WeatherSample& w, const Vec3& listener, float listener_yaw, bool sky_open, bool enclosed,
                   WorldSoundQueue& out);

// The music the frame asks for: the smoothed combat intensity rises at 0.85
// and falls at 0.22 per second toward the target the snapshot sets.
inline constexpr float kMusicRiseRate = 0.85f, kMusicFallRate = 0.22f;
inline constexpr float kBossMusicFloor = 0.85f;   // a boss loadout in the fight
inline constexpr float kClashMusicFloor = 0.52f;  // a swing or a parry under way

struct MusicRequest {
    float intensity = 0.0f;  // the smoothed intensity, 0..1
    bool forced = false;     // a boss loadout is in the fight
    bool shanty = false;     // somebody plays a shanty instrument
    uint32_t tick = 0;       // the snapshot's tick
};

// The loadouts that force the combat music.
constexpr bool is_boss_music_loadout(uint8_t loadout) {
    return loadout == 4 || loadout == 5 || loadout == 6 || loadout == 7 || loadout == 9;
}

// One frame's music: the target is the snapshot's intensity byte / 255,
// raised by the combatants still standing (a boss loadout forces the fight
// music and lifts it to 0.85; otherwise a windup, release or active parry
// lifts it to 0.52); `smoothed` moves toward it by min(rate x dt, 1). A
// non-finite or negative dt moves nothing.
MusicRequest step_music_state(float& smoothed, const WorldSnapshotMsg& snap, float dt);

}  // namespace tw
