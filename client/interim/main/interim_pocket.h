// Interim: the pocket crypt companion mode's records and its starting
// content, until the account and backend panels exist. Companion mode runs
// offline here: the backend sync and chat polls are not made.
#pragma once

#include "client/interim/world/interim_pocket_scene.h"
#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// A toy's motion: its id and five values of the companion mode.
struct PocketToyMotionState {
    uint64_t toy_id = 0;
    std::array<float, 5> values{};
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
