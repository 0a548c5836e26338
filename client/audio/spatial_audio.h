// Where a sound sits for the listener: ear gains and delays, distance, pan,
// front, occlusion, the low-pass cutoff and the reverb send of one positioned
// sound; the surface under a footstep and the armour weight of a walker; the
// filter of the radial sound indicators the HUD draws around the player.
#pragma once

#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw {

struct CombatantState;
struct ProcgenLayout;
struct ShipState;

struct SpatialAudioParams {
    float gain_left = 1.0f, gain_right = 1.0f;
    float delay_left = 0.0f, delay_right = 0.0f;  // seconds, at most 0.0004
    float distance = 0.0f;                        // metres
    float gain = 1.0f;                            // overall, 0..1
    float pan = 0.0f;                             // -1 left .. 1 right
    float front = 1.0f;                           // -1 behind .. 1 ahead
    bool occluded = false;
    float cutoff_hz = 18000.0f;                   // low-pass cutoff
    float send = 0.0f;                            // reverb send level
};

inline constexpr float kMaxEarDelay_s = 0.0004f;
inline constexpr float kSelfGain = 0.28f;          // the listener's own sounds
inline constexpr float kSelfCutoff_hz = 4200.0f;
inline constexpr float kOpenCutoff_hz = 18000.0f;
inline constexpr float kOccludedCutoff_hz = 550.0f;
inline constexpr float kOccludedGain = 0.56f;

// The parameters of a sound at `source` for a listener at `listener` facing
// `yaw` (yaw 0 faces -z, +x to the right). `local` marks the listener's own
// sound; `max_range_m` is the distance at which it falls silent.
SpatialAudioParams compute_spatial_audio_params(const Vec3& listener, float yaw, const Vec3& source, bool local,
                                                bool occluded, float max_range_m, bool enclosed);

// A wall, slab or blocking volume between a and b (the layout's volumes when
// one is given, else the arena's static boxes and triangle colliders).
bool is_sound_occluded(ArenaId arena, const ProcgenLayout* layout, const Vec3& a, const Vec3& b);
// As is_sound_occluded, and at sea the hull of a ship that stands between
// listener and source (not one both stand on).
bool is_sound_occluded_with_ships(ArenaId arena, const ProcgenLayout* layout, const std::vector<ShipState>& ships,
                                  const Vec3& listener, const Vec3& source);

enum class FootstepSurface : uint8_t { Stone = 0, Earth = 1, Wood = 2, Water = 3 };
enum class ArmorWeightClass : uint8_t { Light = 0, Heavy = 1 };

// `deck_ship_id` not 0: the walker stands on that ship's deck.
FootstepSurface classify_footstep_surface(ArenaId arena, const Vec3& position, uint64_t deck_ship_id);
// The same surface when the caller already holds
// starter_island_road_or_plaza_weight(position.x, position.z).
FootstepSurface classify_footstep_surface_on_road(ArenaId arena, const Vec3& position, uint64_t deck_ship_id,
                                                  float road_weight);
ArmorWeightClass classify_armor_weight(const CombatantState& state);

enum class RadialSoundMode : uint8_t { Off = 0, ByArea = 1, Always = 2 };

bool is_radial_sound_enabled_for_source(RadialSoundMode mode, ArenaId arena, const CombatantState& listener_state,
                                        const CombatantState* source_state);

}  // namespace tw
