// How the frame's warriors share the dynamic vertex budget: once per frame
// the combatant pass turns the graphics tier and the dynamic vertex cap into
// a detail level, a number of full-detail (hero) slots and a switch for
// sculpted props, with hysteresis kept across frames so that the level does
// not flicker; each skeleton then derives from those how its bones are drawn
// and how it falls back when its body would not fit.
//
// Everything here is integer arithmetic on vertex counts and plain
// decisions, so the batch's pass and body calls stay thin and the rules can
// be checked without building a mesh.
#pragma once

#include "shared/base/math.h"
#include "shared/character/pose_state_fields.h"
#include "shared/protocol/combatant_state.h"

#include <cstdint>

namespace tw {

// Graphics tiers as the pass counts them.
constexpr int kGfxTierLow = 0;
constexpr int kGfxTierBalanced = 1;
constexpr int kGfxTierHigh = 2;
constexpr int kGfxTierUltra = 3;

// Vertex costs that steer the budget.
constexpr int64_t kCombatantCost_vertices = 21'500;      // one drawn warrior
constexpr int64_t kHeroSlotCost_vertices = 76'000;       // one full-detail slot
constexpr int64_t kInstancedPropCost_vertices = 1'200;   // props of one warrior on the instanced path
constexpr uint64_t kBudgetShareDivisor = 12;             // base and reserve are a twelfth of the cap
constexpr int64_t kBudgetBaseFloor_vertices = 40'000;
constexpr int64_t kBudgetReserveCeiling_vertices = 64'000;
// Caps that switch detail: large enough for sculpted props, to keep detail
// on, to switch it on, and (outside the pass) for more than level 1.
constexpr uint64_t kLargeCap_vertices = 680'000;
constexpr uint64_t kDetailStaysOnCap_vertices = 920'000;
constexpr uint64_t kDetailComesOnCap_vertices = 980'000;
constexpr uint64_t kFullTierCap_vertices = 1'250'000;
// Below this cap, or with the batch this full, no skeleton is drawn.
constexpr uint64_t kMinSkeletonCap_vertices = 3'600;
// Hero slots at most, per tier, and on the instanced path below tier 2.
constexpr int kTierHeroSlots[4] = {0, 0, 4, 5};
constexpr int kInstancedLowTierHeroSlots = 2;
constexpr int kHeroCandidateMax = 8;
constexpr float kHeroRadius_m = 28.0f;

// The pass's hysteresis, kept in the dynamic batch across frames. A change
// of tier or cap resets it (slots start from the tier's maximum).
struct CombatantLodHysteresis {
    int lod_level_state = -1;   // detail level in force; negative: not yet set
    int lod_slots_state = 0;    // hero slots in force
    int lod_last_tier = 0;      // tier at the last reset
    uint64_t lod_last_cap = 0;  // vertex cap at the last reset
};

struct CombatantLodInputs {
    int tier = 0;                  // graphics tier; clamped to 0..3
    uint64_t cap = 0;              // dynamic vertex cap, vertices
    uint64_t batch_vertices = 0;   // vertices already in the batch
    int drawn_count = 0;           // warriors drawn this frame, the own one included
    bool local_present = false;    // the own warrior is among them
    bool instanced = false;        // bone instance batch attached and sculpted bones loaded
};

struct CombatantLodDecision {
    int detail_level = 0;              // 0-3; 0 draws procedural bones only
    int hero_slots = 0;                // 0-5 warriors at full detail
    bool sculpted_props_allowed = false;
};

// The budget figures of one frame: base B, reserve R, headroom H (never
// negative) and the drawn count n (at least 1).
struct CombatantBudget {
    int64_t base = 0;
    int64_t reserve = 0;
    int64_t headroom = 0;
    int64_t drawn = 1;
};
CombatantBudget combatant_budget(uint64_t cap, uint64_t batch_vertices, int drawn_count);

// One frame's decision; updates the hysteresis.
CombatantLodDecision decide_combatant_lod(const CombatantLodInputs& in, CombatantLodHysteresis& h);

// What a skeleton works from: the pass's decision when the pass ran this
// frame, else its own from the tier and the cap (the paper doll's case).
struct SkeletonDetail {
    int level = 0;
    int slots = 0;
};
SkeletonDetail skeleton_detail(bool pass_begun, const CombatantLodDecision& pass, int tier, uint64_t cap,
                               bool instanced);

// The hero list the pass leaves in the batch: nearest first.
struct HeroCandidates {
    bool ready = false;  // built this frame
    uint64_t count = 0;  // 0..8
    const uint64_t* ids = nullptr;
};
// The own warrior is always a hero; with a list, a hero is among its first
// min(count, slots) ids (id 0 never); without one, the first `slots` drawn.
bool skeleton_is_hero(bool local_player, uint64_t entity_id, int slots, const HeroCandidates& list, int heroes_drawn);

// How one attempt draws the bones.
struct BodySwitches {
    bool procedural = false;      // bones from primitives
    bool reduced = false;          // sculpted bones at low detail
    bool primitives_only = false;  // no sculpted kit meshes for weapon and armour
    bool operator==(const BodySwitches&) const = default;
};
// The attempts in order (the first that fits ends them): returns how many
// of `out` are set (1-3).
struct BodyAttemptInputs {
    bool instanced = false;
    bool sculpted_loaded = false;  // the skeleton library's sculpted bones
    int level = 0;
    bool hero = false;
    bool local_player = false;
    uint64_t cap = 0;
};
int plan_body_attempts(const BodyAttemptInputs& in, BodySwitches out[3]);
// Whether a first attempt that fitted counts toward the heroes drawn.
bool attempt_counts_as_hero(const BodySwitches& first, bool local_player);

// The body's colours.
struct SkeletonColours {
    Vec3 body{};
    Vec3 accent{};
};
constexpr uint8_t kMonsterVariantCount = 8;  // 1-7 recolour; 0 for players
constexpr uint8_t kRaceHuman = 1;
constexpr float kWardTintFloor = 0.1f;
constexpr float kHitFlashFloor = 0.01f;
// The monster variant travels in the record's body form.
inline uint8_t monster_variant(const CombatantState& s) { return s.body_kind; }
SkeletonColours skeleton_colours(const CombatantState& s, bool local_player, float hit_flash);
// The state's body scale when above 0.1, else 1, held to 0.5..3.
constexpr float kUnsetBodyScale = 0.1f;
constexpr float kMinSkeletonScale = 0.5f;
constexpr float kMaxSkeletonScale = 3.0f;
float skeleton_body_scale(float raw);

}  // namespace tw
