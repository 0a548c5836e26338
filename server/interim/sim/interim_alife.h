#pragma once
// Interim form of the wandering-monster manager (replaced when the A-Life
// tiers are built): the tier-2 monsters a region keeps, the packs they belong
// to, the links of tier-1 monsters to their packs, and the two questions the
// hit code asks of it: does a projectile's path wake a tier-2 monster, and a
// tier-1 monster died. Nothing steps or expands packs yet; tests and admin
// scenes place tier-2 monsters directly.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

// One monster made a full combatant: the region gives it a slot.
struct Tier1PromotionEvent {
    uint64_t id = 0;
    uint16_t pack_id = 0;
    uint8_t member = 0;
    CombatantState state{};
    uint8_t from_projectile = 0;   // 1 when a projectile's path woke it
};

// A pack as the hit code sees it: which members still live and its flags.
struct Tier3PackState {
    uint16_t pack_id = 0;
    uint8_t kind = 0;
    uint8_t members = 0;           // bit j while member j lives
    uint8_t flags = 0;             // bit 2: expanded (members live at tier 2 or 1)
};

// A monster simulated without a slot; its state is in world coordinates.
struct Tier2MonsterState {
    uint64_t id = 0;
    uint16_t pack_id = 0;
    uint8_t member = 0;
    float wander_phase = 0.0f;     // radians
    Vec3 home{};
    CombatantState state{};
};

struct MonsterALifeManager {
    struct PackMemberLink {
        uint16_t pack_id = 0;
        uint8_t member = 0;
    };
    static constexpr uint8_t kPackExpanded = 0x04;
    // A projectile wakes a tier-2 monster passing this far beyond its own radius
    // of a point this high above the monster's feet.
    static constexpr float kWakeReach_m = 4.0f;
    static constexpr float kWakeHeight_m = 1.05f;

    std::vector<Tier3PackState> packs;
    std::vector<Tier2MonsterState> tier2;
    std::unordered_map<uint64_t, PackMemberLink> links;

    Tier3PackState* find_pack(uint16_t pack_id);
    bool is_tier1_monster(uint64_t id) const { return links.count(id) != 0; }

    // The first tier-2 monster (in order) within radius + 4 m of the segment
    // from -> to: it is linked as tier 1, removed (order kept) and reported.
    bool check_projectile_tier2_promotion(const Vec3& from, const Vec3& to, float radius,
                                          Tier1PromotionEvent& event);
    // A pack with no member left, named by no link and no tier-2 record, is no
    // longer expanded.
    void maybe_clear_empty_pack_expanded_flag(uint16_t pack_id);
    // Drops the monster's link and its member bit; false when the id is no
    // tier-1 monster.
    bool notify_tier1_monster_slain(uint64_t id);
};

}  // namespace tw
