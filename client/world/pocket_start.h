// The pocket crypt's local room, seeded by start-up: the eight toys at their
// places, five pets and three relay lines. Without a backend the room runs
// on these; a snapshot from the backend replaces them.
#pragma once

#include "client/world/pocket_room.h"

#include <string>
#include <vector>

namespace tw {

std::vector<PlacedPocketToy> starting_pocket_toys();
// One still swing state per toy, carrying its id.
std::vector<PocketToyJiggleState> starting_pocket_jiggles(const std::vector<PlacedPocketToy>& toys);
std::vector<PocketCompanionEntry> starting_pocket_companions();
std::vector<std::string> starting_pocket_chat_lines();

}  // namespace tw
