#pragma once
// Scratch of one viewer snapshot build: the candidate lists that rank the
// combatants and the ghost ships. A thread that builds snapshots owns one and
// reuses it for every viewer, so a warm build allocates nothing and builds on
// different threads share nothing but the region they read.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

struct ViewerSnapshotScratch {
    struct Candidate {
        int32_t slot = 0;
        int32_t klass = 0;
        float dist2 = 0.0f;
    };
    // One per occupied slot other than the viewer's.
    std::array<Candidate, kMaxSnapshotCombatants> candidates{};
    struct Extra {
        const CombatantState* state = nullptr;
        int32_t klass = 0;
        float dist2 = 0.0f;
        uint64_t id = 0;
    };
    std::vector<Extra> extras;             // ghosts: grows with them, then reused
    std::vector<uint64_t> ghost_ship_ids;
};

}  // namespace tw
