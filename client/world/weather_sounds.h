// The frame's weather and the world's ship and thunder sounds: the weather
// state settled from the local model and the server's bytes, the wind's
// drift and scroll, the creak, groan, rigging and anchor of the ship the
// player is heard on, and the thunder of a strike.
#pragma once

#include "client/audio/world_sounds.h"
#include "client/session/playout.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/scene/marine_fauna.h"
#include "shared/world/ocean_waves.h"

#include <cstdint>
#include <vector>

namespace tw {

constexpr float kWindDriftWrap = 52.0f;

// The client's tracker has announced no thunder slot yet, so a clap in the
// first 7.5 s slot of world time still sounds.
constexpr uint32_t kNoThunderSlotAnnounced = UINT32_MAX;

struct WorldWeather {
    WeatherMode mode = WeatherMode::Cycle;
    WeatherTracker tracker{.last_thunder_slot = kNoThunderSlotAnnounced};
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
    ArenaId arena = ArenaId::GraveyardHub;  // ships are heard only where a region has them
    const std::vector<ShipState>* ships = nullptr;  // the drawn snapshot's own records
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

// The song of the great whales: a whale more than 0.6 into its surfacing
// sings when it reaches the listener above gain 0.015 within 105 m, the
// first such one in the list, and then none for 18 s. Heard with the whale
// (the camera under the sea's surface, or standing on a ship) it is louder
// and clear; from land it is quieter and muffled.
inline constexpr float kWhaleSurfacingToSing = 0.6f;
inline constexpr float kWhaleSongRange_m = 105.0f;
inline constexpr float kWhaleSongMinGain = 0.015f;
inline constexpr float kWhaleSongCooldown_s = 18.0f;
inline constexpr float kWhaleSongWithLevel = 0.26f, kWhaleSongAshoreLevel = 0.16f;
inline constexpr float kWhaleSongPitch = 0.96f;

struct WhaleSongInputs {
    ArenaId arena = ArenaId::GraveyardHub;
    Vec3 camera{};
    bool on_ship = false;  // the predicted own warrior stands on a ship
    Vec3 listener{};
    float listener_yaw = 0.0f;
    float dt = 0.0f;
};
void step_whale_song(float& cooldown_s, const std::vector<procgen::GreatWhaleInstance>& whales,
                     const WhaleSongInputs& in, WorldSoundQueue& out);

// The shanty instruments' notes: one step every 5/18 s of snapshot time, 32
// steps to the tune; each player of an instrument sounds the new step from
// 1.15 m above the feet (carried from the deck of the ship stood on), within
// 26 m and above gain 0.004. Nobody playing restarts the tune (`last_step`
// back to -1), so the first note after a silence always sounds.
inline constexpr double kShantyStep_s = 5.0 / 18.0;
inline constexpr int32_t kShantySteps = 32;
inline constexpr float kShantyRange_m = 26.0f;
inline constexpr float kShantyMinGain = 0.004f;
inline constexpr float kShantyLevel = 0.58f;
inline constexpr float kShantyMouthHeight_m = 1.15f;

struct ShantyInputs {
    const WorldSnapshotMsg* snap = nullptr;  // the newer snapshot of the pair
    float alpha = 0.0f;                      // the pair's blend factor
    float extrapolation_s = 0.0f;
    uint64_t local_entity = 0;
    ArenaId arena = ArenaId::GraveyardHub;
    const ProcgenLayout* layout = nullptr;
    Vec3 listener{};
    float listener_yaw = 0.0f;
    bool enclosed = false;
};
// The step the tune is at: floor((tick / 60 + max(alpha / 60 + e, 0)) /
// (5/18 s)) modulo 32.
int32_t shanty_step_at(uint32_t tick, float alpha, float extrapolation_s);
void step_shanty_notes(int32_t& last_step, bool shanty, const ShantyInputs& in, WorldSoundQueue& out);

}  // namespace tw
