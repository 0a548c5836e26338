#pragma once
// Wandering monsters at three levels of detail. Tier 3 is a pack record
// walking a four-waypoint patrol in fixed point, stepped once every few
// seconds; tier 2 is one combatant state per member moved kinematically
// around its pack's waypoint; tier 1 is a full combatant in a region slot,
// linked back to its pack. Packs expand, members promote and demote, and
// packs collapse by distance to the region's players (the observers), with
// hysteresis and a farther reach for an observer whose blazing skull burns.
//
// Tier-3 positions and routes are fixed point, 1 unit = 0.1 mm. Packs are
// never deleted: an empty, unreferenced pack is reused by adoption.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"

namespace tw {

enum class MonsterPackKind : uint8_t { PatrolSkeleton = 0, BarrowHound = 1, Caravan = 2, CinderRaider = 3 };

// One monster made a full combatant: the region gives it a slot.
struct Tier1PromotionEvent {
    uint64_t id = 0;
    uint16_t pack_id = 0;
    uint8_t member = 0;
    CombatantState state{};
    uint8_t from_projectile = 0;   // 1 when a projectile's path woke it
};

struct Tier3PackState {
    int32_t x = 0, z = 0;          // fixed point
    int16_t vx = 0, vz = 0;        // cm/s of the last tier-3 step
    uint16_t pack_id = 0;
    uint16_t route_cursor = 0;     // route * 4 + waypoint (0-3) it walks to
    uint8_t kind = 0;              // MonsterPackKind
    uint8_t members = 0;           // bit j while member j lives
    uint8_t composure = 220;       // 40 .. 220
    uint8_t flags = 0;             // bit 0 fled fire, bit 1 spawned, bit 2 expanded
};

// A monster simulated without a slot; its state is in world coordinates.
struct Tier2MonsterState {
    uint64_t id = 0;
    uint16_t pack_id = 0;
    uint8_t member = 0;
    float wander_phase = 0.0f;     // radians
    Vec3 home{};                   // where the record was made
    CombatantState state{};
};

// A burning area packs flee from; fixed point.
struct WildfireHazardZone {
    int32_t x = 0, z = 0, radius = 0;
};

// Metres <-> fixed point: round half away from zero, clamped; NaN and
// infinities give 0.
int32_t alife_fixed(float metres);
inline float alife_metres(int32_t fixed) { return static_cast<float>(fixed) * 0.0001f; }

// The combat-style byte of a monster state (timing of its attacks).
inline uint8_t& monster_combat_style(CombatantState& s) { return s.aux_byte_j; }
inline uint8_t monster_combat_style(const CombatantState& s) { return s.aux_byte_j; }

class MonsterALifeManager {
public:
    struct PatrolRoute {
        std::array<int32_t, 4> x{};
        std::array<int32_t, 4> z{};
    };
    struct PackMemberLink {
        uint16_t pack_id = 0;
        uint8_t member = 0;
    };
    using GroundHeight = std::function<float(float x, float z)>;
    using NextId = std::function<uint64_t()>;

    static constexpr uint8_t kPackFledFire = 0x01;
    static constexpr uint8_t kPackSpawned = 0x02;
    static constexpr uint8_t kPackExpanded = 0x04;
    static constexpr size_t kMaxRoutes = 16384;
    static constexpr uint16_t kNoTransferRoute = 0xFFFF;

    uint16_t next_pack_id = 1;
    uint16_t transfer_route = kNoTransferRoute;
    std::vector<PatrolRoute> routes;
    std::vector<Tier3PackState> packs;
    std::unordered_map<uint16_t, uint64_t> pack_index;   // pack id -> position in packs
    std::vector<Tier2MonsterState> tier2;
    std::unordered_map<uint64_t, PackMemberLink> links;

    uint16_t add_patrol_route(const std::array<Vec3, 4>& waypoints);
    // The new pack's id; 0 (nothing added) only when every id is taken.
    uint16_t spawn_tier3_pack(MonsterPackKind kind, const Vec3& pos, uint16_t route, uint8_t member_count);
    static CombatantState build_monster_combatant_state(uint64_t id, MonsterPackKind kind, uint8_t member,
                                                        const Vec3& pos);
    void step_tier3_range(size_t begin, size_t end, float dt, const WildfireHazardZone* zones, size_t zone_count);
    void step_tier2_kinematic(float dt, const GroundHeight& ground_height);
    // Appends this pass's promotions to `events` (cleared first).
    void evaluate_tier_transitions(const std::vector<Vec3>& observers, const GroundHeight& ground_height,
                                   const NextId& next_id, size_t slot_budget, const std::vector<bool>& far_sight,
                                   std::vector<Tier1PromotionEvent>& events);
    std::vector<Tier1PromotionEvent> evaluate_tier_transitions(const std::vector<Vec3>& observers,
                                                               const GroundHeight& ground_height,
                                                               const NextId& next_id, size_t slot_budget,
                                                               const std::vector<bool>& far_sight);
    bool check_projectile_tier2_promotion(const Vec3& from, const Vec3& to, float radius, Tier1PromotionEvent& event);
    void demote_tier1_to_tier2(const CombatantState& state);
    bool detach_tier1_monster_for_transfer(uint64_t id, uint16_t& pack_id, uint8_t& member, uint8_t* kind);
    void adopt_transferred_tier1_monster(uint64_t id, uint8_t kind, const Vec3& pos);
    void maybe_clear_empty_pack_expanded_flag(uint16_t pack_id);
    // Drops the link and the member's bit; false when the id is no tier-1 monster.
    bool notify_tier1_monster_slain(uint64_t id);
    void reattach_tier1_monster_from_rollback(uint64_t id, uint16_t pack_id, uint8_t member);
    // A promotion the region could not seat: the link goes, the member
    // returns to tier 2 where it stood (its pack stays expanded).
    void revert_refused_promotion(const Tier1PromotionEvent& event);

    Tier3PackState* find_pack(uint16_t pack_id);
    bool is_tier1_monster(uint64_t id) const { return links.count(id) != 0; }

private:
    bool pack_referenced(uint16_t pack_id) const;
    struct CollapseAcc {
        uint8_t all_far = 1;
        uint8_t blocked = 0;
        double sx = 0.0, sz = 0.0;
        uint32_t count = 0;
    };
    // Scratch of the collapse phase, reused (no allocation once warm).
    std::vector<std::pair<uint16_t, CollapseAcc>> collapse_;
    std::vector<uint16_t> linked_packs_;   // sorted
};

}  // namespace tw
