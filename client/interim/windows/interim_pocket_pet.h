// Interim: the pocket crypt's pet record as the companion screen reads it,
// until the pocket backend sync that fills it is built (it will own the
// record then; this header goes).
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct PocketVeskPetEntry {
    uint8_t species = 0;             // 2 Wharf Rat, 3 Ribcage Cat, 4 Pirate Parrot, 5 Graveyard Raven
    bool fed = true;
    uint8_t chat_window_limit = 0;   // lines per chat window
    uint16_t hourly_chat_limit = 0;  // lines per hour
    int64_t chat_window_s = 0;       // the chat window's length, seconds
    int64_t chat_window_start_s = 0;
    int64_t hour_start_s = 0;
    uint8_t window_chat_count = 0;
    uint16_t hour_chat_count = 0;
    std::string pet_id;
};

}  // namespace tw
