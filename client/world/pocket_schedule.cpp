// The pocket crypt's pet schedule (see pocket_schedule.h).
#include "client/world/pocket_schedule.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kMixA = 0xbf58476d1ce4e5b9ull, kMixB = 0x94d049bb133111ebull;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kMsToS = 0.001f;
constexpr uint8_t kCat = 3, kParrot = 4, kRaven = 5;

// Reunion walk: from the grate to just above the brazier cushion.
constexpr float kWalkDx = -2.37f, kWalkDy = 0.11f, kWalkDz = -0.70000005f;
constexpr float kWalkBob_m = 0.045f, kWalkBobRate = 8.0f, kWalkYaw = 1.2836031f;
constexpr float kWalkGrateOpenBelow = 0.85f;

bool goes_away_unfed(uint8_t species) { return species >= kCat && species <= kRaven; }

// Nothing is stored: the same companion, layout and slot give the same seed in each frame, so a
// choice holds for the whole slot. The steps are reversible for a fixed companion and layout, so
// two different slots never share a seed.
uint64_t slot_seed(uint64_t uid, uint64_t layout_hash, uint64_t slot) {
    uint64_t m = uid ^ (layout_hash + kGolden + (uid << 6) + (uid >> 2)) ^ (slot * kMixA);
    m ^= m >> 30;
    m *= kMixA;
    m ^= m >> 27;
    m *= kMixB;
    m ^= m >> 31;
    return m;
}

float reduce_angle(float a) {
    float r = std::remainder(a, kTwoPi);
    // The remainder already lies within half a turn; these two lines catch a result that rounding
    // leaves just past kPi.
    if (r < -kPi) r += kTwoPi;
    if (r > kPi) r -= kTwoPi;
    return r;
}

// The cyclic search from i for a toy of one of the kinds; i when none.
size_t pick_toy(std::span<const PlacedPocketToy> toys, size_t i, std::initializer_list<uint8_t> kinds) {
    for (size_t k = 0; k < toys.size(); ++k) {
        // Wraps past the end, so with three toys and i = 2 the order is 2, 0, 1. The start toy
        // itself wins if it fits.
        const size_t j = (i + k) % toys.size();
        for (const uint8_t want : kinds)
            if (static_cast<uint8_t>(toys[j].kind) == want) return j;
    }
    return i;
}

// Rule 5: the pet's path along its target toy, t' seconds into its play.
void play(PocketPetScheduleSample& s, uint8_t species, const Vec3& P, float tp) {
    const bool cat = species == kCat;
    switch (static_cast<PocketToyKind>(s.target_kind)) {
        case PocketToyKind::WallPerchSteps: {
            int step = static_cast<int>(std::floor(0.45f * tp)) % 4;
            // Turns the cycle 0, 1, 2, 3 into 0, 1, 2, 1, so the pet climbs down through the
            // middle step instead of dropping from the top. Each step lasts about 2.2 s, at
            // heights 0.72, 1.34 and 1.96 m.
            if (step == 3) step = 1;
            const auto st = static_cast<float>(step);
            s.activity = kPetClimbPerch;
            // The pet stands 0.32 m from the toy towards the room's middle: a toy at x = -4.78
            // puts it at -4.46.
            s.position = {P.x < 0.0f ? P.x + 0.32f : P.x - 0.32f, 0.72f + 0.62f * st, P.z + 0.58f * (st - 1.0f)};
            s.yaw = P.x < 0.0f ? -kHalfPi : kHalfPi;
            return;
        }
        case PocketToyKind::HempRopeRun: {
            const float a = 0.55f * tp;
            const float sa = sin_f(a);
            s.activity = kPetRopeRun;
            // The rope sags under the pet: 0.12 m below the toy's height in the middle of the run,
            // 0.04 m above it at the ends. The yaw flips where the cosine changes sign, which is
            // where the run turns back.
            s.position = {P.x + 2.45f * sa, P.y + 0.04f - 0.16f * (1.0f - sa * sa), P.z};
            s.yaw = cos_f(a) >= 0.0f ? -kHalfPi : kHalfPi;
            return;
        }
        case PocketToyKind::HangingSkullPendulum: {
            const float a = 0.9f * tp;
            s.activity = kPetSwatSkull;
            // The negative half of the sine is cut off, so the pet hops and then stays down for as
            // long. The height is measured from the floor, since the skull itself hangs high above
            // it.
            s.position = {P.x + 0.42f * cos_f(a), 0.02f + 0.18f * std::max(sin_f(3.8f * tp), 0.0f), P.z + 0.42f * sin_f(a)};
            s.yaw = atan2_f(-cos_f(a), -sin_f(a));
            return;
        }
        case PocketToyKind::WarmBrazierCushion:
        case PocketToyKind::SpareHelmBed: {
            const bool cushion = s.target_kind == static_cast<uint8_t>(PocketToyKind::WarmBrazierCushion);
            s.activity = kPetRest;
            s.position = {P.x, P.y + (cushion ? 0.13f : 0.16f), P.z};
            s.yaw = 0.18f * sin_f(0.25f * tp);
            s.sculpt_pose = cat ? 1 : 0;
            return;
        }
        case PocketToyKind::NaicaCrystalSunbeamPrism: {
            const float a = 0.85f * tp;
            s.activity = kPetChaseSunbeam;
            // The depth runs at 1.3 times the rate of the width, so the path wanders across the
            // floor instead of repeating one loop.
            s.position = {P.x - 0.55f + 0.68f * cos_f(a), 0.02f + 0.09f * std::max(sin_f(4.4f * tp), 0.0f),
                          P.z + 1.15f + 0.58f * sin_f(1.3f * a)};
            s.yaw = wrap_angle(kHalfPi - a);
            return;
        }
        case PocketToyKind::KrakenTentacleScratchingPost:
            s.activity = kPetScratchPost;
            // The inner term runs from 0 to 1, so the pet moves between 0.04 and 0.32 m above the
            // post's base.
            s.position = {P.x - 0.28f, P.y + 0.04f + 0.28f * (0.5f + 0.5f * sin_f(1.8f * tp)), P.z + 0.16f};
            s.yaw = -0.95f;
            return;
        case PocketToyKind::LeviathanAmbergrisHammock:
            s.activity = kPetLoungeHammock;
            s.position = {P.x + 0.12f * sin_f(1.25f * tp), P.y + 0.52f, P.z};
            s.yaw = 0.15f * cos_f(0.6f * tp);
            s.sculpt_pose = cat ? 1 : 0;
            return;
        default:
            s.activity = kPetWander;  // an unknown kind
            return;
    }
}

}  // namespace

// The cases are tried in a fixed order: away, walking in, no toys, then play at a toy. The slot
// index and seed are filled in before the first return, so each sample carries them.
PocketPetScheduleSample evaluate_pocket_pet_schedule(uint64_t uid, uint8_t species, bool prime_food_active,
                                                     uint64_t layout_hash, int64_t time_ms,
                                                     std::span<const PlacedPocketToy> toys, float reunion_progress) {
    PocketPetScheduleSample s;
    // A negative time would give a negative remainder and, once cast, a huge slot index.
    const int64_t t_ms = std::max<int64_t>(time_ms, 0);
    s.slot_index = static_cast<uint64_t>(t_ms / kPocketScheduleSlot_ms);
    s.slot_seed = slot_seed(uid, layout_hash, s.slot_index);
    // The remainder is taken in whole milliseconds before the conversion, because a float can't
    // hold a full epoch time to the millisecond.
    const float t = static_cast<float>(t_ms % kPocketScheduleSlot_ms) * kMsToS;
    // Tested before the walk, so an unfed pet of these species stays away even while a reunion is
    // running.
    if (goes_away_unfed(species) && !prime_food_active) {
        s.activity = kPetAway;
        s.present = false;
        s.opens_grate = true;
        s.position = kPocketCellarGratePos;
        return s;
    }
    // At exactly 1 the walk is over and the normal schedule takes over; a NaN progress fails the
    // test and also means no walk.
    if (reunion_progress >= 0.0f && reunion_progress < 1.0f) {
        const float p = std::clamp(reunion_progress, 0.0f, 1.0f);
        s.activity = kPetReunionWalk;
        s.opens_grate = p < kWalkGrateOpenBelow;
        s.position = {kPocketCellarGratePos.x + kWalkDx * p,
                      kPocketCellarGratePos.y + kWalkDy * p + std::fabs(sin_f(kWalkBobRate * t)) * kWalkBob_m,
                      kPocketCellarGratePos.z + kWalkDz * p};
        s.yaw = kWalkYaw;
        return s;
    }
    if (toys.empty()) {
        // The low seed byte shifts the start by up to 255 * 0.025 = 6.375 rad, just over a full
        // turn, so pets spread round the whole ellipse.
        const float phi = 0.45f * t + static_cast<float>(s.slot_seed & 0xffu) * 0.025f;
        s.activity = kPetWander;
        s.position = {1.45f * cos_f(phi), 0.02f, 1.35f * sin_f(phi) + 0.4f};
        s.yaw = std::isfinite(phi) ? reduce_angle(-phi) : 0.0f;
        return s;
    }
    size_t i = static_cast<size_t>(s.slot_seed % toys.size());
    // About two slots in three steer the pet to a favoured kind. If seed >> 11 is 7, then 7 % 3 is
    // 1 and the search runs; if it is 6, the first pick stands. It also stands when no favoured
    // toy is placed.
    if (species == kCat && (s.slot_seed >> 11) % 3 != 0) {
        i = pick_toy(toys, i, {2, 3, 5, 6});
    } else if ((species == kParrot || species == kRaven) && (s.slot_seed >> 8) % 3 != 0) {
        i = pick_toy(toys, i, {0, 1, 2});
    }
    const PlacedPocketToy& toy = toys[i];
    s.target_toy_id = toy.toy_id;
    s.target_kind = static_cast<uint8_t>(toy.kind);
    // A start offset of up to 12.75 s from other seed bits keeps pets at the same toy from moving
    // in step.
    const float tp = t + static_cast<float>((s.slot_seed >> 16) & 0xffu) * 0.05f;
    play(s, species, toy.pos, tp);
    return s;
}

PocketPetScheduleSample apply_pocket_jiggle_pounce_override(const PocketPetScheduleSample& sample, uint64_t uid,
                                                            std::span<const PlacedPocketToy> toys,
                                                            std::span<const PocketToyJiggleState> jiggles,
                                                            float time_s) {
    constexpr float kPounceThreshold = 0.08f, kVelocityWeight = 0.25f, kAttentionBonus = 0.35f;
    if (!sample.present || sample.activity == kPetReunionWalk || toys.empty() || jiggles.empty()) return sample;
    float best = kPounceThreshold;
    const PocketToyJiggleState* win = nullptr;
    const PlacedPocketToy* target = nullptr;
    for (const PocketToyJiggleState& j : jiggles) {
        // A fresh tap on a resting toy scores 0.25 * 2.85 + 0.35, about 1.06. The attention bonus
        // alone is above the threshold, so a tapped toy can hold the pets after its swing has died
        // down.
        const float score = std::fabs(j.angle) + kVelocityWeight * std::fabs(j.angular_velocity) +
                            (j.attention_s > 0.0f ? kAttentionBonus : 0.0f);
        // Written as a negation so that a NaN score is skipped too. On a tie the earlier swing
        // keeps the win.
        if (!(score > best)) continue;
        const auto it = std::find_if(toys.begin(), toys.end(), [&](const PlacedPocketToy& t) { return t.toy_id == j.toy_id; });
        if (it == toys.end()) continue;
        // Raised only once the toy is found, so a swing without a toy can't shut out a weaker one
        // that has its toy.
        best = score;
        win = &j;
        target = &*it;
    }
    if (win == nullptr) return sample;
    // The copy keeps the plan's slot and seed; the plan itself isn't changed, so the pet returns
    // to it when the toy calms down.
    PocketPetScheduleSample s = sample;
    s.activity = kPetPounce;
    s.target_toy_id = target->toy_id;
    s.target_kind = static_cast<uint8_t>(target->kind);
    s.sculpt_pose = 0;
    const Vec3& Q = target->pos;
    // 0.897 rad is about a seventh of a turn, which gives seven places on the ring round the toy;
    // ids equal modulo 7 share one.
    const float phi = static_cast<float>(uid % 7) * 0.897f + 1.6f * time_s;
    const float hop = 0.26f * std::max(sin_f(6.2f * time_s + static_cast<float>(uid)), 0.0f);
    const float x = Q.x + 0.35f * sin_f(win->angle) + 0.34f * cos_f(phi);
    const float z = Q.z + 0.34f * sin_f(phi);
    // Only the rope's pounce starts at the toy's own height; for the other kinds the pet hops from
    // the floor, however high the toy hangs.
    s.position = {x, target->kind == PocketToyKind::HempRopeRun ? hop + Q.y : hop + 0.02f, z};
    s.yaw = atan2_f(x - Q.x, z - Q.z);
    return s;
}

}  // namespace tw
