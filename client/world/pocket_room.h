// The pocket crypt's room as both the backend sync and the scene see it: the
// eight toy kinds and their constant table, a placed toy, its swing, the
// companions shown, the layout hash and the rule that lets a snapshot replace
// the toys without resetting the swings of toys that stay.
#pragma once

#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

enum class PocketToyKind : uint8_t {
    WallPerchSteps = 0,
    HempRopeRun = 1,
    HangingSkullPendulum = 2,
    WarmBrazierCushion = 3,
    SpareHelmBed = 4,
    NaicaCrystalSunbeamPrism = 5,
    KrakenTentacleScratchingPost = 6,
    LeviathanAmbergrisHammock = 7,
};
inline constexpr uint8_t kPocketToyKindCount = 8;

// One row per kind, in kind order.
struct PocketToySpec {
    PocketToyKind kind;
    const char* slug;
    const char* display_name;
    bool prestige;
    const char* prestige_source;  // the feat that awards it; empty for ordinary toys
    Vec3 default_pos;             // room metres, origin at the floor centre, y up
    float pendulum_length_m;      // the swing physics' pendulum
};
extern const std::array<PocketToySpec, kPocketToyKindCount> kPocketToySpecs;
// The row of a kind; a kind above 7 reads row 0.
const PocketToySpec& pocket_toy_spec(PocketToyKind kind);
// Maps a toy slug to its kind; false for any other text.
bool parse_pocket_toy_kind(std::string_view text, PocketToyKind& kind);

struct PlacedPocketToy {
    uint32_t toy_id = 0;  // the toy's identity in the room
    PocketToyKind kind = PocketToyKind::WallPerchSteps;
    uint8_t slot_index = 0;  // the backend's placement slot
    Vec3 pos{};              // room metres
    float yaw = 0.0f;        // radians
};

struct PocketToyJiggleState {
    uint32_t toy_id = 0;
    float angle = 0.0f;             // radians, the swing
    float angular_velocity = 0.0f;  // radians per second
    float tap_tone = 0.0f;          // the tone of the last tap
    float attention_s = 0.0f;       // counts down to 0 after a tap
    uint32_t tap_count = 0;
};

// One companion shown in the room.
struct PocketCompanionEntry {
    uint64_t uid = 0;  // FNV-1a-64 of pet_id for backend pets
    uint8_t species = 0;
    std::string name = "Marrow";
    bool prime_food_active = true;
    uint8_t cosmetic = 0;  // cosmetic id, 0 none
    std::string pet_id;    // the backend's id; empty for the local pets
};

// The swing of a toy, once per frame: a damped pendulum of the kind's length
// (at least 0.35 m; 1.45 m for a state without a toy at its index), gravity
// 9.81, damping 1.35, the frame time clamped to 0..0.1 s and taken in two
// half steps, the angle held within +-0.88 rad and snapped to rest below
// 0.0001; the attention after a tap counts down to 0.
inline constexpr float kPocketNoToyPendulum_m = 1.45f;
void step_pocket_toy_jiggles(std::span<const PlacedPocketToy> toys, std::vector<PocketToyJiggleState>& jiggles,
                             double step_s);
// A tap on the toy with this id: +2.85 rad/s (held within +-4.6), the next of
// five tones, 6.5 s of attention. Unknown ids do nothing.
void pocket_tap_toy_by_id(std::vector<PocketToyJiggleState>& jiggles, uint32_t toy_id);

// FNV-1a-64 over the toy count, then each toy's id, kind, slot and position
// in hundredths (halves away from zero), each as an 8-byte little-endian
// integer. The yaw is left out: turning a toy does not reshuffle the pets.
uint64_t compute_pocket_layout_hash(std::span<const PlacedPocketToy> toys);

// The snapshot's toys replace `toys`; each toy keeps the first old swing
// with its id, a new toy starts still, swings of toys that left are dropped.
void apply_authoritative_pocket_toys(std::span<const PlacedPocketToy> snapshot_toys,
                                     std::vector<PlacedPocketToy>& toys, std::vector<PocketToyJiggleState>& jiggles);

}  // namespace tw
