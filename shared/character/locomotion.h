#pragma once
// One tick of a combatant's velocity on foot (walk, sprint, crouch, slide,
// roll carry, jump coil and jump, gravity), the slide friction of the ground,
// and the exit from Rising. Positions are not moved here.
#include <cstdint>

#include "shared/character/equipment.h"
#include "shared/character/locomotion_world.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/records.h"
#include "shared/protocol/session_messages.h"  // the input button bits

namespace tw {

// Input button bits read by the character rules; the wire's own bits where
// the input message names them.
constexpr uint16_t kBtnSprint = kButtonSprint;
constexpr uint16_t kBtnCrouch = kButtonCrouch;
constexpr uint16_t kBtnJump = kButtonJump;
constexpr uint16_t kBtnGuard = kButtonGuard;
constexpr uint16_t kBtnPrimary = kButtonPrimary;
constexpr uint16_t kBtnSecondary = kButtonSecondary;
constexpr uint16_t kBtnTwoHanded = kButtonTwoHanded;
constexpr uint16_t kBtnAirSteer = kButtonAirSteer;

// A countdown byte that decays over t_s: loses round(dt / t_s x 255), at least 1, stopping at 0.
uint8_t decay_countdown(uint8_t value, float dt, float t_s);

// The martial driver as movement reads it: `martial_driver` below 17, else
// the custom weapon's or the preset class's driver.
uint8_t movement_martial_driver(const CombatantState& state);

// Dueling ring membership: hub arena, world frame and inside the mid-hill ring.
bool in_dueling_ring(const CombatantState& state, const ReraTuning& tuning, const LocomotionWorld& world);

void integrate_character_velocity(CombatantState& state, float strafe, float forward, uint16_t buttons, float dt,
                                  const ReraTuning& tuning, const CombatantBag* bag, uint8_t ring_law,
                                  const LocomotionWorld& world = default_locomotion_world());

float compute_terrain_slide_friction_mps2(ArenaId arena, IslandBiome biome, const Vec3& position, uint64_t ship_id,
                                          uint8_t slick_kind,
                                          const LocomotionWorld& world = default_locomotion_world());

// True when the combatant was Rising on entry.
bool step_rising_phase(CombatantState& state, float strafe, float forward, uint16_t buttons, bool other_action,
                       float dt);

}  // namespace tw
