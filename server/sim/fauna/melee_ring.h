#pragma once
// The melee ring: at most twelve AI combatants press one target at a time
// (those that attacked it last tick and stayed close first, then the
// nearest); the rest hold a ring around it, circling and keeping apart.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/base/math.h"

namespace tw {

struct MeleeRingCandidate {
    int32_t slot = -1;
    uint64_t entity_id = 0;
    uint64_t target_id = 0;
    Vec3 pos{};                    // own world position
    Vec3 target_pos{};             // the target's world position
    uint8_t ring = 0;              // 1 when it takes part
    uint8_t shield = 0;
};

struct MeleeRingDirective {
    uint8_t attack = 0;            // one of its target's attackers
    uint8_t circling = 0;          // holds the ring
    Vec3 steer{};                  // unit horizontal direction (y 0), or zero
    uint8_t pulse = 0;             // a circler's cue tick
};

using MeleeRingDirectives = std::unordered_map<int32_t, MeleeRingDirective>;

struct KestrelvaneMeleeRing {
    int32_t max_attackers_per_target = 12;
    // The region's tuning switch: while 0 no candidates are gathered and no
    // directives are given. On when the region is made.
    uint8_t enabled = 1;
    // Per target entity id, the entity ids that attacked it at the last update.
    std::unordered_map<uint64_t, std::vector<uint64_t>> assignments;

    // Rewrites `directives` (keyed by slot) from this tick's candidates.
    void update(const std::vector<MeleeRingCandidate>& candidates, uint32_t tick, MeleeRingDirectives& directives);

private:
    struct RankedCand {
        size_t index = 0;
        uint8_t kept = 0;
        float dist_sq = 0.0f;
        uint64_t entity_id = 0;
    };
    // Scratch kept between updates: members grouped by target, one group's ranking.
    std::vector<std::pair<uint64_t, size_t>> grouped_;
    std::vector<std::pair<uint64_t, size_t>> group_;
    std::vector<RankedCand> ranked_;
    std::unordered_map<uint64_t, std::vector<uint64_t>> next_;
};

// A circler's steer: out from inside 6.8 m, in from beyond 9.2 m, round the
// target (even ids one way, odd ids the other) and apart from its group.
Vec3 melee_ring_circle_steer(const MeleeRingCandidate& self, const std::vector<MeleeRingCandidate>& candidates,
                             const std::vector<std::pair<uint64_t, size_t>>& group, float* dist_out);

}  // namespace tw
