// Interim: the pocket crypt companion mode's records and its starting
// content, until the account and backend panels exist. Companion mode runs
// offline here: the backend sync and chat polls are not made.
#pragma once

#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

constexpr int kPocketToyKinds = 8;

struct PlacedPocketToy {
    uint64_t id = 0;
    uint8_t kind = 0;  // 0..7, the toy catalogue
    uint8_t slot = 0;
    Vec3 pos{};        // metres in the crypt
    float yaw = 0;     // radians
};

// A toy's motion: its id and five values of the companion mode.
struct PocketToyMotionState {
    uint64_t toy_id = 0;
    std::array<float, 5> values{};
};

// A toy's swing after a tap.
struct PocketToyWobble {
    float angle = 0;             // radians, within +-0.88
    float angular_velocity = 0;  // radians per second
    float cooldown_s = 0;
    float tap_tone = 0;      // the tone of the last tap
    float attention_s = 0;   // how long the companions keep looking at it
    uint32_t tap_count = 0;
};

struct PocketCompanionEntry {
    uint64_t id = 0;
    uint8_t kind = 0;
    std::string name;
    uint8_t a = 0, b = 0;
    uint8_t c = 0;
    uint16_t d = 0;
    int32_t e = 0;
    std::string backend_id;
    bool prime_food_active = true;  // prime species: fed, so it stays
};

// The wobble length (metres) of a toy kind of the catalogue; 1.45 for none.
float pocket_toy_wobble_length(int kind);

// One frame of every toy's swing (two half steps of a damped pendulum).
void step_pocket_wobbles(const std::vector<PlacedPocketToy>& toys, std::vector<PocketToyWobble>& wobbles, double step_s);

// A tap on the toy with this id: its swing gets a push, its tone the next
// of five, and the companions look at it for a while. Unknown ids do nothing.
void pocket_tap_toy_by_id(const std::vector<PlacedPocketToy>& toys, std::vector<PocketToyWobble>& wobbles,
                          uint64_t id);

// The companion mode's starting toys, motion states, companions and chat.
std::vector<PlacedPocketToy> starting_pocket_toys();
std::vector<PocketToyMotionState> starting_pocket_motion_states(const std::vector<PlacedPocketToy>& toys);
std::vector<PocketCompanionEntry> starting_pocket_companions();
std::vector<std::string> starting_pocket_chat_lines();

}  // namespace tw
