#pragma once
// The archery bow driver of the Skirmish Shortbow (driver 6) and the Heavy Yew
// Warbow (driver 7): draw, sweet spot, over-draw tremor, let-down, cancel and
// release, by keyboard or by two tracked hands. A pure step over its
// arguments: the server's per-slot tick and the client's prediction call the
// same code, so the draw a player sees is the draw the server decides.
#include <cstdint>

#include "shared/base/math.h"
#include "shared/character/bow_sight.h"
#include "shared/martial/martial_driver.h"
#include "shared/protocol/combatant_state.h"

namespace tw::martial {

// Per slot; the tick resets it whenever the driver is neither 6 nor 7.
struct BowRuntimeState {
    float draw_time = 0.0f;        // seconds held (keys); full-draw time x fraction (hands)
    float draw_fraction = 0.0f;    // 0..1
    float peak_fraction = 0.0f;    // largest fraction of the current hand draw
    Vec3 aim_dir{0.0f, 0.0f, -1.0f};  // string hand to bow hand, unit (hands)
    Vec3 bow_hand_pos{};
    Vec3 string_hand_pos{};
    uint8_t drawing = 0;
    uint8_t sweet_latch = 0;       // the sweet-spot event was reported for this draw
    uint8_t prev_hold = 0;         // attack held as the last key step saw it
    uint8_t letting_down = 0;
};

// Built only when the input carries tracked hands.
struct BowHandInput {
    uint8_t tracked = 1;
    Vec3 bow_hand{};
    Vec3 string_hand{};
    float grip = 0.0f;             // 0..1
    uint8_t let_down = 0;          // the block button: ease the string forward
};

// One step's result; the defaults are the shortbow's broadhead.
struct BowShotDischarge {
    uint8_t fired = 0;
    uint8_t dry_release = 0;       // the draw ended without an arrow
    uint8_t sweet_spot_entered = 0;
    uint8_t quiver_refilled = 0;
    uint8_t projectile_kind = 12;  // 12 broadhead, 13 blunt hammer-tip, 14 pitch fire-arrow
    uint8_t arrow_flags = 0;       // 8 warbow, 16 shortbow; +2 a lit fire-arrow
    float speed = 34.0f;           // m/s
    float damage = 32.0f;
    float gravity = 9.81f;         // m/s^2
    float drag = 0.055f;           // per second toward the air's velocity
    float radius = 0.09f;          // m
    float lifetime_s = 3.4f;
    float sway_yaw = 0.0f;         // tremor aim error, radians
    float sway_pitch = 0.0f;
    uint8_t hand_aimed = 0;
    Vec3 hand_dir{0.0f, 0.0f, -1.0f};
    Vec3 hand_origin{};
    float hand_fraction = 0.0f;
};

constexpr float kWarbowSweetStartS = 0.55f;
constexpr float kWarbowSweetEndS = 1.35f;
constexpr float kShortbowTremorS = 1.85f;

// draw_gauge byte of a draw time: 0 at t <= 0, else ceil(t / 2.2 x 255) in 1..255.
uint8_t quantise_draw_gauge(float t);

// Seed of a bow step: the input sequence XOR low32(entity id) x 0x9E3779B1.
uint32_t bow_step_seed(uint32_t input_seq, uint64_t entity_id);

// A cleared runtime (every float 0, aim (0, 0, -1), the bytes 0).
BowRuntimeState idle_bow_runtime();

BowShotDischarge step_archery_bow_driver(CombatantState& state, BowRuntimeState& rt, MartialDriverId driver,
                                         bool attack_held, bool attack_pressed, bool feint, bool parry,
                                         uint32_t seed, float dt, const BowHandInput* hands, bool block_held);

}  // namespace tw::martial
