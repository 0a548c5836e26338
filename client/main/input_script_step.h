// One step of the input test script (TW_INPUT_SCRIPT): the application
// object holds the parsed steps; the QA layer parses and runs them
// (client/qa/input_script.h).
#pragma once

#include "shared/base/ids.h"
#include "shared/protocol/records.h"

#include <cstdint>
#include <string>

namespace tw {

struct InputScriptStep {
    uint64_t frame = 0;
    std::string action;
};

// What the script's staging steps hold over the server's records, laid
// again over each snapshot and prediction before the frame is drawn: the
// own warrior's kit (its weapon and off-hand, disarmed with a snatched
// bone club of some hits), one place of the unbanked intake, the zone the
// client believes it stands in (the arena, the snapshot's fortress flags and
// the island's raiders ashore; the arena the session had is given back when
// it is let go) and a second warrior, another player's, a few metres ahead.
struct InputScriptStage {
    bool kit = false;
    uint8_t weapon = 0, offhand = 0, club_hits = 0;
    bool intake = false;
    uint8_t intake_place = 0;
    InventoryItem intake_item;
    bool zone = false;
    ArenaId zone_arena = ArenaId::GraveyardHub, session_arena = ArenaId::GraveyardHub;
    uint8_t zone_fortress_flags = 0, zone_raiders = 0;
    bool partner = false;
    uint8_t partner_ahead_m = 0;
};

}  // namespace tw
