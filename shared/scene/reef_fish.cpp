/*
 * Fills a list with the fish of one frame: balls of small fish that circle above wrecks or set
 * anchors, and up to two patrolling predators. The evaluator fetches the wrecks and places the
 * predators first, because the ball fish shy away from them as well as from swimmers. Each ball in
 * range then has its fish placed, pushed, steered into water and clamped in height, and the
 * predators are appended last. Poses follow from time, seed and hashes alone; the thread's wreck
 * list is only storage that is refilled on each call.
 */
#include "shared/scene/reef_fish.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/sunken_wrecks.h"
#include "shared/scene/water_column.h"
#include "shared/world/terrain_noise.h"

namespace tw::procgen {
namespace {

// The most predators a frame places: the second patrols above Low without VR.
constexpr int kPredatorSlots = 2;
// Room beyond the ball fish, of which the predators use at most two. At Ultra the reserve is 8 *
// 34 + 12 = 284.
constexpr size_t kReservedExtra = 12;

// The water between floor and surface at (x, z); no water reads as a span
// no height can satisfy, so neither clamp moves the fish.
struct ReefWater {
    float surface = -100000.0f;
    float floor = 100000.0f;
};
constexpr float kWaterProbeY = -4.0f;
constexpr float kFloorProbeY = -6.0f;

struct ReefWorld {
    ArenaId arena;
    IslandBiome biome;
    IslandBiome water_biome;  // the water column reads biome 1 on the biome islands, else 0
    uint64_t seed;
};

ReefWater reef_water(const ReefWorld& w, float x, float z) {
    const IslandWaterColumn col = sample_island_water_column(w.arena, w.water_biome, 0, Vec3{x, kWaterProbeY, z}, 0);
    ReefWater r;
    if (!col.in_water) return r;
    r.surface = col.surface_y;
    r.floor = ocean_bathymetry_height(w.arena, w.biome, w.seed, x, z, kFloorProbeY, nullptr, nullptr);
    return r;
}

// Keeps y between floor + below_floor and surface - below_surface (the floor wins).
float clamp_height(float y, const ReefWater& water, float above_floor, float below_surface) {
    // The floor is tested first, so it wins in a column thinner than the two margins. With the dry
    // defaults of ReefWater the result is 100000 plus above_floor.
    if (y < water.floor + above_floor) return water.floor + above_floor;
    if (y > water.surface - below_surface) return water.surface - below_surface;
    return y;
}

// Yaw 0 faces -z: a heading of (0, 0, -1) gives atan2(0, 1) = 0, and (-1, 0, 0) gives a quarter
// turn. The heading's y is ignored, so pitch has to be added separately.
Quat yaw_of(const Vec3& h) { return Quat::from_axis_angle({0, 1, 0}, atan2_f(-h.x, -h.z)); }


struct Predator {
    Vec3 pos{};
    Quat rot{};
    int index = 0;  // k: its size and tail phase follow it, kept or not the one before
};

// Step 1: the predators that can be steered into water and lie in range.
int place_predators(const ReefWorld& w, const std::vector<SunkenWreckSite>& wrecks, float time, const Vec3& camera,
                    int count, Predator* kept) {
    int n = 0;
    // count must not exceed kPredatorSlots, the size of the caller's array. Kept predators are
    // packed to the front, so kept[n] need not hold predator n.
    for (int k = 0; k < count; ++k) {
        const float fk = static_cast<float>(k);
        // Predator k circles 4.4 m above wreck k. Where there is no such wreck the fixed point
        // serves; if both use it, their different phases and speeds (0.21 and 0.26 radians a
        // second) set them apart.
        const Vec3 anchor = static_cast<size_t>(k) < wrecks.size() ? wrecks[static_cast<size_t>(k)].position + Vec3{0, 4.4f, 0}
                                                                    : Vec3{12.0f, -5.0f, 126.0f};
        const float a = 2.8f * fk + (0.21f + 0.05f * fk) * time;
        const float sa = sin_f(a), ca = cos_f(a);
        Vec3 p = anchor + Vec3{11.5f * ca, 0.45f * sin_f(0.55f * time + fk), 8.5f * sa};
        // The direction of travel along the 11.5 by 8.5 m ellipse, from its derivative by the
        // angle. It must be changed together with the position above, or the predator would swim
        // sideways.
        Vec3 h = normalize_or_zero(Vec3{-11.5f * sa, 0.05f, 8.5f * ca});
        if (!steer_and_clamp_marine_bathymetry(w.arena, w.biome, w.seed, 1.5f, 6.0f, p, &h)) continue;
        p.y = clamp_height(p.y, reef_water(w, p.x, p.z), 0.85f, 0.55f);
        // Tested after steering and clamping, on the final position. A predator dropped here isn't
        // in the array either, so no ball fish flees from it.
        if (length_sq(p - camera) > kReefFishDrawRange_m * kReefFishDrawRange_m) continue;
        kept[n].pos = p;
        kept[n].rot = yaw_of(h) * Quat::from_axis_angle({0, 0, 1}, 0.06f * sin_f(3.8f * time));
        kept[n].index = k;
        ++n;
    }
    return n;
}

Vec3 ball_anchor(const ReefWorld& w, const std::vector<SunkenWreckSite>& wrecks, int e, int balls) {
    constexpr float kOverWreck_m[2] = {3.2f, 3.0f};
    // The first two balls hover over the first two wrecks. The e < 2 test also guards the
    // two-entry height table.
    if (e < 2 && static_cast<size_t>(e) < wrecks.size())
        return wrecks[static_cast<size_t>(e)].position + Vec3{0, kOverWreck_m[e], 0};
    const float fe = static_cast<float>(e);
    if (w.arena == ArenaId::OpenOcean || w.arena == ArenaId::GraveyardHub)
        return {24.0f * sin_f(1.55f * fe), -5.5f, 116.0f + 26.0f * cos_f(1.55f * fe)};
    const float g = kTwoPi * fe / static_cast<float>(balls);
    // Elsewhere the balls share a ring 16 m outside the island's radius R. With four balls, ball 2
    // sits half a turn round, at (-(R + 16), -5, 0).
    const float r = island_biome_config(w.biome).radius + 16.0f;
    return {cos_f(g) * r, -5.0f, sin_f(g) * r};
}

// Pushes pos away from p within reach and bends the heading away too.
void flee(Vec3& pos, Vec3& heading, const Vec3& from, float reach, float push, float turn) {
    const Vec3 away = pos - from;
    const float d2 = length_sq(away);
    // Nearly coincident points have no usable direction and are left alone. Written as a negation,
    // the test also turns away NaN and infinite distances, so a non-finite swimmer has no effect.
    if (!(d2 > 1e-5f && d2 < reach * reach)) return;
    const float d = std::sqrt(d2);
    const float wgt = 1.0f - d / reach;
    const Vec3 unit = away / d;
    // The push fades linearly to nothing at the edge of reach. For a swimmer 1.5 m away with reach
    // 4.5 and push 2.65 the weight is 2/3, which moves the fish about 1.77 m.
    pos += unit * (push * wgt);
    heading = normalize_or_zero(heading + unit * (turn * wgt));
}

struct FishLook {
    uint8_t species;
    float size;
    Vec3 colour;
};

FishLook fish_look(bool mixed, uint32_t I, int j) {
    const float q = reef_unit16(I >> 12);
    if (mixed) {
        switch ((I >> 18) % 3u) {
            case 0: return {kReefFishBlue, 1.08f + 0.24f * q, {0.26f, 0.58f, 0.98f}};
            case 1: return {kReefFishYellow, 0.95f + 0.18f * q, {0.98f, 0.88f, 0.22f}};
            default: return {kReefFishGreen, 1.18f + 0.28f * q, {0.22f, 0.92f, 0.76f}};
        }
    }
    // The order of the tests settles shared multiples: fish 0 divides by 9, 11 and 5 and comes out
    // yellow. Of the rest, 9, 18 and 27 are yellow, and 11, 22 and 33 blue.
    if (j % 9 == 0) return {kReefFishYellow, 0.92f, {0.98f, 0.86f, 0.24f}};
    if (j % 11 == 0) return {kReefFishBlue, 1.12f, {0.28f, 0.62f, 0.98f}};
    if (j % 5 == 0) return {kReefFishCommon, 0.85f + 0.35f * q, {0.98f, 0.74f, 0.28f}};
    return {kReefFishCommon, 0.85f + 0.35f * q, {0.44f, 0.90f, 0.96f}};
}

struct BallContext {
    const ReefWorld* world;
    float time;
    const std::vector<Vec3>* swimmers;
    const Predator* predators;
    int predator_count;
};

// Step 2: the fish of ball e around its centre.
void place_ball(const BallContext& c, int e, const Vec3& centre, float theta, int fish, std::vector<ReefFishInstance>& out) {
    const float time = c.time;
    // Balls 3, 5 and 7 mix three species, so mixed balls need at least four balls and don't appear
    // at Low or in VR.
    const bool mixed = e >= 3 && (e & 1) != 0;
    const float st = sin_f(theta), ct = cos_f(theta);
    for (int j = 0; j < fish; ++j) {
        // The hash depends on ball and fish alone, so each fish keeps its radius (0.75 to 3.1 m),
        // height and circling speed from frame to frame.
        const uint32_t I = mix32((17u + 977u * static_cast<uint32_t>(e)) + 131u * static_cast<uint32_t>(j));
        const float r = 0.75f + 2.35f * reef_unit16(I >> 16);
        const float v = reef_unit16(I >> 8) - 0.5f;
        const float phi = kTwoPi * reef_unit16(I) + (1.15f + 0.35f * reef_unit16(I >> 4)) * time;
        const float sp = sin_f(phi), cp = cos_f(phi);
        Vec3 pos = centre + Vec3{r * cp, 2.2f * v, r * sp};
        // The ball's own travel plus 0.55 of the fish's circling, so the fish mostly face the way
        // the ball moves.
        Vec3 h = normalize_or_zero(
            Vec3{-st - 0.55f * sp, 0.12f * cos_f(2.4f * time + static_cast<float>(j)), ct + 0.55f * cp});
        // Pushes add up in order, each starting from where the last one left the fish. They come
        // before steering, so that a fish driven towards land can still be brought back into water
        // or dropped.
        for (const Vec3& s : *c.swimmers) flee(pos, h, s, 4.5f, 2.65f, 1.8f);
        for (int k = 0; k < c.predator_count; ++k) flee(pos, h, c.predators[k].pos, 3.6f, 1.65f, 1.25f);
        const ReefWorld& w = *c.world;
        if (!steer_and_clamp_marine_bathymetry(w.arena, w.biome, w.seed, 0.85f, 3.2f, pos, &h)) continue;
        pos.y = clamp_height(pos.y, reef_water(w, pos.x, pos.z), 0.42f, 0.3f);
        const FishLook look = fish_look(mixed, I, j);
        ReefFishInstance f;
        f.position = pos;
        // Roll applies first, then pitch, then yaw. The clamp limits the pitch to about 0.85
        // radians, however steeply a push has turned the heading.
        f.rotation = yaw_of(h) * Quat::from_axis_angle({1, 0, 0}, asin_f(std::clamp(h.y, -0.75f, 0.75f))) *
                     Quat::from_axis_angle({0, 0, 1}, 0.16f * sin_f(6.0f * time + static_cast<float>(j)));
        f.size = look.size;
        f.colour = look.colour;
        f.tail_phase = 1.7f * static_cast<float>(e) + 0.9f * static_cast<float>(j);
        f.species = look.species;
        out.push_back(f);
    }
}

}  // namespace

int reef_fish_ball_count(GraphicsTier tier, bool vr_mode) {
    if (vr_mode || tier == GraphicsTier::Low) return 2;
    return tier == GraphicsTier::Balanced ? 4 : tier == GraphicsTier::High ? 6 : 8;
}

int reef_fish_per_ball(GraphicsTier tier, bool vr_mode) {
    // VR is tested before the tier and gives 12 fish a ball at any tier, slightly more than the 10
    // of Low.
    if (vr_mode) return 12;
    switch (tier) {
        case GraphicsTier::Balanced: return 18;
        case GraphicsTier::High: return 26;
        case GraphicsTier::Ultra: return 34;
        default: return 10;
    }
}

int reef_fish_predator_count(GraphicsTier tier, bool vr_mode) {
    return tier != GraphicsTier::Low && !vr_mode ? kPredatorSlots : 1;
}

void evaluate_reef_fish_baitballs(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                                  std::vector<ReefFishInstance>& out) {
    out.clear();
    if (!sea_life_arena(arena)) return;
    const ReefWorld w{arena, biome, arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord,
                      seed != 0 ? seed : kSunkenWreckDefaultSeed};
    thread_local std::vector<SunkenWreckSite> wrecks;
    generate_sunken_wrecks(arena, biome, w.seed, wrecks);
    const int balls = reef_fish_ball_count(tier, vr_mode), fish = reef_fish_per_ball(tier, vr_mode);
    out.reserve(static_cast<size_t>(balls * fish) + kReservedExtra);
    Predator predators[kPredatorSlots];
    // This must run before the balls, whose context holds the predator array and its count.
    const int kept = place_predators(w, wrecks, time, camera, reef_fish_predator_count(tier, vr_mode), predators);
    const BallContext ctx{&w, time, &swimmers, predators, kept};
    for (int e = 0; e < balls; ++e) {
        const float fe = static_cast<float>(e);
        const float theta = 2.1f * fe + (0.28f + 0.04f * static_cast<float>(e % 3)) * time;
        const Vec3 centre = ball_anchor(w, wrecks, e, balls) +
                            Vec3{4.5f * cos_f(theta), 0.65f * sin_f(0.7f * time + fe), 4.5f * sin_f(theta)};
        // The whole ball is judged by its centre, before any of its fish are computed. The fish
        // themselves have no range test.
        if (length_sq(centre - camera) > kReefFishDrawRange_m * kReefFishDrawRange_m) continue;
        place_ball(ctx, e, centre, theta, fish, out);
    }
    for (int k = 0; k < kept; ++k) {
        ReefFishInstance f;
        f.position = predators[k].pos;
        f.rotation = predators[k].rot;
        // Uses the original number, not the array position: predator 1 keeps size 1.95 and phase
        // 2.3 even when predator 0 was dropped.
        const float fk = static_cast<float>(predators[k].index);
        f.size = 1.75f + 0.2f * fk;
        f.colour = {0.76f, 0.84f, 0.9f};
        f.tail_phase = 2.3f * fk;
        f.species = kReefFishPredator;
        out.push_back(f);
    }
}

}  // namespace tw::procgen
