// The pocket crypt's local room, seeded by start-up: the eight toys at their
// places, five pets and three relay lines. Without a backend the room runs
// on these; a snapshot from the backend replaces them.
#pragma once

#include "client/world/pocket_room.h"

#include <string>
#include <vector>

namespace tw {

std::vector<PlacedPocketToy> starting_pocket_toys();
// The hanging skull's swing as the room opens, as if just tapped.
inline constexpr float kStartSkullSwing_rad = 0.24f;
inline constexpr float kStartSkullSwingRate_rad_s = 1.45f;
inline constexpr float kStartSkullTapTone = 0.28f;
inline constexpr float kStartSkullAttention_s = 4.5f;

// One swing state per toy, carrying its id: the hanging skull swinging
// (the values above), every other toy at rest.
std::vector<PocketToyJiggleState> starting_pocket_jiggles(const std::vector<PlacedPocketToy>& toys);
std::vector<PocketCompanionEntry> starting_pocket_companions();
std::vector<std::string> starting_pocket_chat_lines();

}  // namespace tw
