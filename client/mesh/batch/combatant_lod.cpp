// The combatant pass's budget, hysteresis and per-body choices (see combatant_lod.h).
#include "client/mesh/batch/combatant_lod.h"

#include <algorithm>

namespace tw {
namespace {

int clamp_tier(int tier) { return std::clamp(tier, kGfxTierLow, kGfxTierUltra); }

// The largest slot count q' in (q, target] that the spare vertices afford
// with half the base as margin; q itself when none does.
int raised_slots(int q, int target, int64_t spare, int64_t base) {
    // With q 1, target 3, spare 230,000 and base 80,000, two slots need 40,000 + 152,000 and fit,
    // while three need 268,000 and do not, so the result is 2.
    int k = q;
    for (int c = q + 1; c <= target; ++c)
        if (spare >= base / 2 + c * kHeroSlotCost_vertices) k = c;
    return k;
}

}  // namespace

CombatantBudget combatant_budget(uint64_t cap, uint64_t batch_vertices, int drawn_count) {
    CombatantBudget b;
    // The same twelfth gets a floor as base and a ceiling as reserve. A cap of 1,200,000 gives
    // base 100,000 and reserve 64,000; a cap of 360,000 gives 40,000 and 30,000.
    const int64_t twelfth = static_cast<int64_t>(cap / kBudgetShareDivisor);
    b.base = std::max(twelfth, kBudgetBaseFloor_vertices);
    b.reserve = std::min(twelfth, kBudgetReserveCeiling_vertices);
    // Signed: a batch already past cap minus reserve leaves no headroom.
    const int64_t used = b.reserve + static_cast<int64_t>(batch_vertices);
    b.headroom = std::max<int64_t>(static_cast<int64_t>(cap) - used, 0);
    b.drawn = std::max(drawn_count, 1);
    return b;
}

CombatantLodDecision decide_combatant_lod(const CombatantLodInputs& in, CombatantLodHysteresis& h) {
    // 1. The tier, its slot maximum, and a reset on a change of tier or cap.
    const int t = clamp_tier(in.tier);
    const int max_slots = kTierHeroSlots[t];
    // A reset starts from the tier's full level and slots; the steps below can still cut both in
    // the same frame.
    if (h.lod_level_state < 0 || t != h.lod_last_tier || in.cap != h.lod_last_cap) {
        h.lod_level_state = t;
        h.lod_slots_state = max_slots;
        h.lod_last_tier = t;
        h.lod_last_cap = in.cap;
    }
    // 2. The budget.
    const CombatantBudget b = combatant_budget(in.cap, in.batch_vertices, in.drawn_count);
    const bool large = in.cap >= kLargeCap_vertices;
    CombatantLodDecision d;
    // 3. Instanced bones are cheap: level at least 1, a fixed slot count.
    if (in.instanced) {
        // This path writes the hysteresis too, so a later frame without instancing carries on from
        // these values.
        h.lod_level_state = std::max(t, 1);
        h.lod_slots_state = t < kGfxTierHigh ? kInstancedLowTierHeroSlots : max_slots;
        d.detail_level = h.lod_level_state;
        d.hero_slots = h.lod_slots_state;
        d.sculpted_props_allowed = t >= 1 && large && b.headroom >= b.drawn * kInstancedPropCost_vertices;
        return d;
    }
    // 4. Detail stays on while the cap and headroom last; coming back on
    // needs a larger cap and the base on top.
    const int64_t bodies = b.drawn * kCombatantCost_vertices;
    int level = h.lod_level_state;
    if (t == kGfxTierLow || !large) {
        level = 0;
    } else if (level != 0) {
        // The gap between the two tests stops flicker. With a cap of 1,200,000 and 10 warriors,
        // detail goes off below 215,000 of headroom and returns at 315,000. At a cap of 950,000 it
        // can stay on, but once off it cannot return here until a reset or an instanced frame sets
        // the level again.
        if (in.cap < kDetailStaysOnCap_vertices || b.headroom < bodies) level = 0;
    } else if (in.cap >= kDetailComesOnCap_vertices && b.headroom >= b.base + bodies) {
        level = t;
    }
    h.lod_level_state = level;
    // Clearing the slots means that when detail returns they climb from 0 through raised_slots,
    // with its margin.
    if (level < 2) h.lod_slots_state = 0;
    // 5. Hero slots: a drop is immediate, a raise needs half the base as margin.
    if (level >= 2) {
        // The own warrior is a hero whatever the slot count, so its cost comes off before slots
        // are shared out.
        int64_t spare = b.headroom - bodies - (in.local_present ? kHeroSlotCost_vertices : 0);
        spare = std::max<int64_t>(spare, 0);
        const int target = static_cast<int>(std::min<int64_t>(spare / kHeroSlotCost_vertices, max_slots));
        int& q = h.lod_slots_state;
        if (q > target) q = target;
        else if (q < target) q = raised_slots(q, target, spare, b.base);
    }
    // 6. Outputs.
    d.detail_level = level > 0 ? t : 0;
    d.sculpted_props_allowed = d.detail_level > 0 && large;
    d.hero_slots = d.detail_level >= 2 ? h.lod_slots_state : 0;
    return d;
}

SkeletonDetail skeleton_detail(bool pass_begun, const CombatantLodDecision& pass, int tier, uint64_t cap,
                               bool instanced) {
    if (pass_begun) return {pass.detail_level, pass.hero_slots};
    const int slots = tier > kGfxTierHigh ? kTierHeroSlots[kGfxTierUltra]
                      : tier == kGfxTierHigh ? kTierHeroSlots[kGfxTierHigh]
                                             : 0;
    // Instancing is tested before the caps, so a small cap does not lower its level. Without it,
    // tier 3 at a cap of 1,000,000 gives level 1 and no slots.
    if (instanced) return {tier, slots};
    if (cap < kDetailStaysOnCap_vertices) return {0, 0};
    if (cap < kFullTierCap_vertices) return {std::min(tier, 1), 0};
    return {tier, slots};
}

bool skeleton_is_hero(bool local_player, uint64_t entity_id, int slots, const HeroCandidates& list, int heroes_drawn) {
    if (local_player) return true;
    // Without a list the choice falls to draw order, so heroes_drawn must be kept up to date
    // between skeletons.
    if (!list.ready) return heroes_drawn < slots;
    if (slots < 1 || entity_id == 0 || list.ids == nullptr) return false;
    // Bounding by kHeroCandidateMax keeps the search within eight ids whatever count says. The
    // test above has ruled out negative slots, which the unsigned cast would turn into a huge
    // number.
    const uint64_t n = std::min<uint64_t>(std::min<uint64_t>(list.count, kHeroCandidateMax), static_cast<uint64_t>(slots));
    return std::find(list.ids, list.ids + n, entity_id) != list.ids + n;
}

// Attempts run from the richest to the cheapest. A sculpted hero at level 2 with a large cap gets
// three: full sculpted bones, reduced ones, then primitives throughout.
int plan_body_attempts(const BodyAttemptInputs& in, BodySwitches out[3]) {
    const bool large = in.cap >= kLargeCap_vertices;
    BodySwitches first;
    if (in.instanced) {
        first.reduced = !in.hero;
    } else if (in.level >= 1 && in.sculpted_loaded) {
        first.reduced = in.level == 1 || !in.hero;
    } else {
        first.procedural = true;
    }
    first.primitives_only = first.procedural && !large;
    int n = 0;
    out[n++] = first;
    if (in.instanced) {
        // The instanced fallback gives up the sculpted kit and, except for the own warrior, full
        // bone detail; it never turns to procedural bones.
        out[n++] = BodySwitches{false, !in.local_player, true};
        return n;
    }
    const bool full_sculpted = !first.procedural && !first.reduced;
    if (full_sculpted && in.sculpted_loaded) out[n++] = BodySwitches{false, true, false};
    // With a small cap a procedural first attempt already uses primitives throughout, so repeating
    // it would gain nothing and it stays the sole attempt.
    if (large || !first.procedural) out[n++] = BodySwitches{true, false, true};
    return n;
}

// The own warrior is left out because it takes no slot, so it does not use up another warrior's
// place.
bool attempt_counts_as_hero(const BodySwitches& first, bool local_player) {
    return !first.procedural && !first.reduced && !local_player;
}

namespace {
constexpr Vec3 kBotBody{0.78f, 0.73f, 0.60f};
constexpr Vec3 kLocalBody{0.91f, 0.88f, 0.79f};
constexpr Vec3 kOtherBody{0.83f, 0.87f, 0.93f};
constexpr Vec3 kDefaultAccent{0.98f, 0.44f, 0.10f};
constexpr Vec3 kHumanBody{0.80f, 0.63f, 0.50f};
constexpr Vec3 kStatusTint{0.55f, 0.90f, 1.0f};
constexpr float kStatusTintShare = 0.35f;
constexpr Vec3 kWardTint{0.34f, 0.92f, 0.82f};
constexpr float kWardTintShare = 0.28f;
constexpr Vec3 kHitFlashTint{1.0f, 0.38f, 0.20f};
// Body and accent of monster variants 1-7 (row 0 unused).
constexpr SkeletonColours kMonsterColours[kMonsterVariantCount] = {
    {},
    {{0.46f, 0.42f, 0.37f}, {0.98f, 0.72f, 0.18f}},
    {{0.58f, 0.88f, 0.84f}, {0.25f, 0.98f, 0.96f}},
    {{0.36f, 0.27f, 0.25f}, {1.0f, 0.40f, 0.08f}},
    {{0.32f, 0.24f, 0.44f}, {0.90f, 0.32f, 1.0f}},
    {{0.72f, 0.48f, 0.22f}, {1.0f, 0.62f, 0.14f}},
    {{0.66f, 0.60f, 0.50f}, {1.0f, 0.24f, 0.10f}},
    {{0.42f, 0.34f, 0.52f}, {0.86f, 0.36f, 1.0f}},
};
Vec3 toward(const Vec3& from, const Vec3& to, float share) { return from + (to - from) * share; }
}  // namespace

SkeletonColours skeleton_colours(const CombatantState& s, bool local_player, float hit_flash) {
    const uint8_t status = cf::status_flags(s);
    const bool bot = (status & cf::kStatusBot) != 0;
    SkeletonColours c{bot ? kBotBody : local_player ? kLocalBody : kOtherBody, kDefaultAccent};
    const uint8_t variant = monster_variant(s);
    // A monster row replaces body and accent together; variants outside 1 to 7 leave the colours
    // chosen above.
    if (variant >= 1 && variant < kMonsterVariantCount) c = kMonsterColours[variant];
    // This comes after the monster row, so a human that is not a bot loses the row's body colour
    // but keeps its accent.
    if (!bot && pose_fields::race(s) == kRaceHuman) c.body = kHumanBody;
    // Bit 2 of the status flags tints the body; the state owns its meaning.
    if ((status & cf::kStatusClashCombo) != 0) c.body = toward(c.body, kStatusTint, kStatusTintShare);
    // The tints stack in order, each over the last result, and the accent is left alone. A hit
    // flash of 1 or more hides the earlier ones entirely.
    if (s.ward_points > kWardTintFloor) c.body = toward(c.body, kWardTint, kWardTintShare);
    if (hit_flash > kHitFlashFloor) c.body = toward(c.body, kHitFlashTint, std::min(hit_flash, 1.0f));
    return c;
}

float skeleton_body_scale(float raw) {
    // A raw scale of 0.05 counts as unset and gives 1, while 0.3 is taken as given and then raised
    // to 0.5. NaN fails the comparison and also gives 1.
    const float s = raw > kUnsetBodyScale ? raw : 1.0f;
    return std::clamp(s, kMinSkeletonScale, kMaxSkeletonScale);
}

}  // namespace tw
