#pragma once
// What the snapshot build keeps per viewer: each viewer's resend state of
// the living flora and the shared flora blob. The revision a snapshot carries
// is the flora's own change counter (LivingFloraSim::change_counter).
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tw {

struct RegionSnapshotState {
    struct FloraClientSync {
        uint32_t revision = 0;     // last revision sent
        uint32_t sends = 0;        // sends of that revision
        uint32_t last_tick = 0;    // tick of the last send
    };
    // Per viewer; changed by the const snapshot build (logically const).
    mutable std::unordered_map<uint64_t, FloraClientSync> flora_sync;
    mutable std::vector<uint8_t> flora_blob_cache;
    mutable uint32_t flora_blob_revision = 0;
    mutable uint32_t flora_blob_time = 0;
};

}  // namespace tw
