#pragma once
// What the viewer snapshot build keeps outside the region's own state:
//  - SnapshotShare, the part of a tick's snapshots that is the same for every
//    viewer (each combatant's ranking facts and, for a batch of viewers, its
//    encoded record). Built on the region's owning thread before the
//    viewers' builds, then only read, so builds on many threads share it.
//  - ViewerSnapshotScratch, one viewer build's scratch: the candidate keys
//    that rank the combatants, the combatants chosen, the ghosts and the
//    ghost ships. A thread that builds snapshots owns one and reuses it for
//    every viewer, so a warm build allocates nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/protocol/combatant_state.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

struct SnapshotShare {
    // One occupied slot, in slot order: what ranking it for any viewer reads.
    struct Entry {
        int32_t slot = 0;
        int32_t recent_attacker = -1;   // slot that struck it within 8 s, else -1
        uint64_t player_id = 0;
        Vec3 world_pos{};               // metres, ship decks resolved
        uint8_t ai = 0;                 // 1: not a player's own warrior
        uint8_t dead = 0;
        uint8_t engaged = 0;            // 1: swinging or a blazing skull (ranks first for everyone)
        uint32_t record_offset = 0;     // into records, when encoded
        uint32_t record_size = 0;       // 0: not encoded
        // What the ally rule reads of it (allied_share_entries), so the
        // ranking asks no two full combatant records per pair.
        uint64_t entity_id = 0;
        uint64_t owner_id = 0;          // the player owning it, 0 none
        uint32_t crew_id = 0;
        uint32_t guild_id = 0;
        uint8_t team = 0;
        uint8_t ownerless_ai = 0;       // 1: an AI no player owns
        uint8_t colosseum_crew = 0;     // 1 red, 2 blue, 0 none
    };
    std::vector<Entry> entries;
    // The region's ally rules for the entries: colosseum crews decide (the
    // hub); players and owned AIs side together (the dungeons, the raid
    // sanctum without rivalry).
    bool crews_decide = false;
    bool players_side_together = false;
    uint8_t intensity = 0;              // compute_boss_combat_intensity
    std::vector<martial::VerletGrappleNet> grapples;
    // Each entry's combatant record (encode_combatant_record), when built for a batch.
    std::vector<uint8_t> records;
    bool has_records = false;
    uint64_t batch = 0;                 // batch it was built for (the hub's count), 0 none
};

struct ViewerSnapshotScratch {
    // Ranking keys of the candidates: class, squared distance, share entry
    // (see ArenaSim::snap_combatants); one per occupied slot but the viewer's.
    std::array<uint64_t, kMaxSnapshotCombatants> keys{};
    // The combatants of the message, in order, and the share entry of each
    // (-1: not a slot's, e.g. a ghost).
    std::array<const CombatantState*, kMaxSnapshotCombatants> chosen{};
    std::array<int32_t, kMaxSnapshotCombatants> chosen_entry{};
    size_t chosen_count = 0;
    struct Extra {
        const CombatantState* state = nullptr;
        int32_t klass = 0;
        float dist2 = 0.0f;
        uint64_t id = 0;
    };
    std::vector<Extra> extras;             // ghosts: grows with them, then reused
    std::vector<uint64_t> ghost_ship_ids;
    // Chosen combatants that differ for this viewer from their slot's state
    // (chosen[k] points at patched[k], chosen_entry[k] is -1); sized for a
    // full list by whoever patches.
    std::vector<CombatantState> patched;
    // The encoded list of the chosen combatants, and the bytes of the
    // records the share does not hold (sized for a full list once).
    std::vector<EncodedCombatant> encoded;
    std::vector<uint8_t> spill;
};

}  // namespace tw
