/*
 * Works out afresh for each frame where the dolphins swim, how their bodies are turned and which
 * mood they show. A pod first turns the fauna memory bank and its surroundings into a mood, and
 * the mood then picks the formation, the pace and the height of the leaps. Ships are served in
 * list order until the pod limit is reached, and a pod of no ship may take a place that is left.
 * Every dolphin passes through one last step that steers it, lifts it off the floor and appends
 * it, so a pod can come out smaller than planned.
 */
#include "shared/scene/bow_dolphins.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/sunken_wrecks.h"
#include "shared/scene/water_column.h"
#include "shared/world/terrain_noise.h"

namespace tw {

// The tests run in order of priority. An escort within 140 m wins before the memory is read, so
// even a pod with a grudge comes along; wariness comes next, before the trust bonus can count.
// Example: trust 0.15 with no_grudge makes 0.40, enough to guide a still ship to a wreck 100 m
// away, or to bow ride a moving one with the higher leap of 1.32.
DolphinMoodDecision evaluate_dolphin_mood(const FaunaMemoryBank16& memory, const DolphinMoodContext& c) {
    if (c.escort && c.player_distance <= 140.0f) return {kDolphinEscort, {}, 1.75f};
    // A player_key that the bank does not hold leaves all three at zero, which is neither wary nor
    // trusting: a moving ship still gets bow riders.
    float trust = 0.0f, fear = 0.0f, grudge = 0.0f;
    if (c.player_key != 0) {
        for (const FaunaMemoryEntry& e : memory.entries)
            if (e.subject_id == c.player_key) {
                trust = e.trust, fear = e.fear, grudge = e.grudge;
                break;
            }
    } else {
        trust = memory.max_trust(), fear = memory.max_fear(), grudge = memory.max_grudge();
    }
    if (grudge > 0.3f || fear > 0.45f) return {kDolphinWary, {}, 0.15f};
    if (c.no_grudge) trust += 0.25f;
    if (trust >= 0.35f && c.wreck_known && c.wreck_distance <= 110.0f && !c.ship_moving)
        return {kDolphinGuide, c.wreck_point, 1.25f};
    if (trust >= -0.05f && c.ship_moving) return {kDolphinBowRide, {}, trust >= 0.35f ? 1.32f : 1.05f};
    return {kDolphinIdle, {}, 0.88f};
}

namespace procgen {
namespace {

// Stands for a distance that is not known. It lies beyond the 140 m and 110 m limits of
// evaluate_dolphin_mood, so the moods that need nearness fail.
constexpr float kFar_m = 1000000.0f;
constexpr float kShipPodRange_m = 180.0f;
constexpr float kFreePodRange_m = 165.0f;
// These bits keep two kinds of id apart in one key: ship 5 and owner 5 differ, as long as the ids
// stay below bit 62. The subject ids in the memory bank match only if they are built the same way.
constexpr uint64_t kShipKeyBit = 1ull << 62;
constexpr uint64_t kOwnerKeyBit = 1ull << 63;

struct DolphinWorld {
    ArenaId arena;
    IslandBiome biome;
    IslandBiome water_biome;  // biome 1 on the biome islands, else 0
    uint64_t seed;
    float time;
};

struct SurfaceFloor {
    float surface = -100000.0f;
    float floor = 100000.0f;
};

SurfaceFloor surface_floor(const DolphinWorld& w, float x, float z) {
    const IslandWaterColumn col = sample_island_water_column(w.arena, w.water_biome, 0, Vec3{x, -4.0f, z}, 0);
    SurfaceFloor r;
    if (!col.in_water) return r;
    r.surface = col.surface_y;
    r.floor = ocean_bathymetry_height(w.arena, w.biome, w.seed, x, z, -6.0f, nullptr, nullptr);
    return r;
}

float plan_distance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The angles of one dolphin's body.
struct DolphinTurn {
    float yaw_add, pitch, roll;
};

// Steps g-i: steers the point, keeps it above the floor and appends it; false
// when it cannot be steered into water deep enough.
bool place_dolphin(const DolphinWorld& w, Vec3 p, Vec3 h, const DolphinTurn& turn, DolphinInstance d,
                   std::vector<DolphinInstance>& out) {
    // The heading goes in by address, and the rotation below uses what this call leaves in it.
    // Surface and floor are sampled after it, at the steered point.
    if (!steer_and_clamp_marine_bathymetry(w.arena, w.biome, w.seed, 2.8f, 7.0f, p, &h)) return false;
    const SurfaceFloor sf = surface_floor(w, p.x, p.z);
    // Cuts a dive short in shallow water. It has to come before the airborne test, which needs the
    // final height.
    p.y = std::max(p.y, sf.floor + 1.15f);
    d.position = p;
    // The snout lies along local -z, hence the negated heading: h = (0, 0, -1) gives yaw 0. Roll
    // applies first, then pitch, then yaw.
    d.rotation = Quat::from_axis_angle({0, 1, 0}, atan2_f(-h.x, -h.z) + turn.yaw_add) *
                 Quat::from_axis_angle({1, 0, 0}, turn.pitch) * Quat::from_axis_angle({0, 0, 1}, turn.roll);
    d.airborne = p.y > sf.surface + 0.12f ? 1 : 0;
    out.push_back(d);
    return true;
}

struct Wreckage {
    bool known = false;
    Vec3 point{};
    float distance = kFar_m;
};

// The distance is measured from the camera, not from a ship, and the one result serves all pods of
// the frame.
Wreckage nearest_wreck(const DolphinWorld& w, const Vec3& camera) {
    thread_local std::vector<SunkenWreckSite> sites;
    generate_sunken_wrecks(w.arena, w.biome, w.seed, sites);
    Wreckage r;
    for (const SunkenWreckSite& s : sites) {
        const float d = plan_distance(s.salvage_position, camera);
        // The first site is taken whatever its distance; on a tie the earlier one stays.
        if (!r.known || d < r.distance) r = {true, s.salvage_position, d};
    }
    return r;
}

// What the pods of a frame share. memory is never null here, since evaluate_bow_riding_dolphins
// puts an empty bank in its place, but player may be. Both pointers are only borrowed.
struct PodInputs {
    const FaunaMemoryBank16* memory;
    const Vec3* player;
    bool escort;
    Wreckage wreck;
};

// Step 4: one ship's pod; false when the ship makes none.
bool ship_pod(const DolphinWorld& w, const ShipState& ship, const PodInputs& in, std::vector<DolphinInstance>& out) {
    const bool moving = dolphin_ship_moving(ship);
    DolphinMoodContext c;
    c.player_key = ship.ship_id != 0 ? ship.ship_id | kShipKeyBit : ship.owner_id != 0 ? ship.owner_id | kOwnerKeyBit : 0;
    // Looked up here as well because the mood takes no_grudge as an input. With key 0 or an
    // unknown ship it stays 0, which counts as no grudge.
    float grudge = 0.0f;
    for (const FaunaMemoryEntry& e : in.memory->entries)
        if (c.player_key != 0 && e.subject_id == c.player_key) {
            grudge = e.grudge;
            break;
        }
    c.ship_moving = moving;
    c.no_grudge = grudge <= 0.05f;
    c.escort = in.escort;
    // Without an escort or a player this is kFar_m, so the escort mood implies a player that is
    // not null.
    c.player_distance = in.player != nullptr && in.escort ? plan_distance(*in.player, ship.pos) : kFar_m;
    c.wreck_known = in.wreck.known, c.wreck_point = in.wreck.point, c.wreck_distance = in.wreck.distance;
    const DolphinMoodDecision m = evaluate_dolphin_mood(*in.memory, c);
    // A still ship makes a pod only to guide or escort. A moving ship with too little trust for
    // bow riding is idle in mood, yet it keeps its pod, in the bow riders' formation with the
    // lower leap of 0.88.
    if (m.mood == kDolphinWary || (!moving && m.mood != kDolphinGuide && m.mood != kDolphinEscort)) return false;
    const IslandWaterColumn col = sample_island_water_column(w.arena, w.water_biome, 0, {ship.pos.x, 0.0f, ship.pos.z}, 0);
    const float W = col.in_water ? col.surface_y : -100000.0f;
    const ShipHullSpec& spec = ship_hull_spec(ship.hull_class);
    const float Lh = spec.half_length, Bh = spec.half_width;
    const float sy = sin_f(ship.yaw), cy = cos_f(ship.yaw);
    // f points ahead and l to the ship's right: (0, 0, -1) and (1, 0, 0) at yaw 0.
    const Vec3 f{-sy, 0.0f, -cy}, l{cy, 0.0f, -sy};
    // Used for the pitch alone. A ship at rest gives 4.5, so a bow rider tilts by at most
    // atan(1.45 * 2.15 / 4.5), about 35 degrees; at 3 m/s it gives 6.5 and about 26 degrees.
    const float v = std::max(std::hypot(ship.vel.x, ship.vel.z) + 3.5f, 4.5f);
    const int n = ship.hull_class == 2 ? 4 : 3;
    const float t = w.time, Q = m.leap;
    for (int i = 0; i < n; ++i) {
        // Even dolphins take the right side and odd ones the left; r is the rank counted back from
        // the bow, so dolphins 0 to 3 have ranks 0, 0, 1, 1.
        const float fi = static_cast<float>(i), sg = i % 2 == 0 ? 1.0f : -1.0f, r = static_cast<float>(i / 2);
        const float I = m.mood == kDolphinEscort ? 3.85f : 2.15f;
        // The offset of 1.15 per dolphin keeps the pod from leaping in step. sa drives the height
        // and ca, its rate of change, the pitch, so the snout rises on the way up and drops on the
        // way down.
        const float a = 1.15f * fi + I * t, sa = sin_f(a), ca = cos_f(a);
        Vec3 p, h;
        if (m.mood == kDolphinEscort && in.player != nullptr) {
            const float mm = 1.6f * t + 1.5f * fi;
            p = ship.pos + f * (2.2f * r + Lh + 5.5f) + l * (sin_f(mm) * (Bh + 4.5f));
            p.y = std::max(1.85f * Q * sa + 0.55f, -0.45f) + W;
            h = normalize_or_zero(f * 0.45f + l * cos_f(mm));
        } else if (m.mood == kDolphinGuide) {
            const Vec3 to{m.target.x - ship.pos.x, 0.0f, m.target.z - ship.pos.z};
            // The lower bound avoids a division by zero when the ship is right above the wreck.
            const float d = std::max(std::sqrt(to.x * to.x + to.z * to.z), 0.01f);
            // The ring's centre lies 65% of the way to the wreck but at most 16 m from the ship:
            // 13 m for a wreck at 20 m, 16 m for one at 100 m.
            const float k = std::min(0.65f * d, 16.0f), g = 1.85f * t + fi * kTwoPi / static_cast<float>(n);
            p = ship.pos + to * (k / d) + Vec3{cos_f(g), 0.0f, sin_f(g)} * 3.8f;
            p.y = 1.35f * sa - 0.1f + W;
            h = {-sin_f(g), 0.0f, cos_f(g)};
        } else {
            p = ship.pos + f * (0.75f * cos_f(0.7f * a) + 0.78f * Lh - 2.45f * r) +
                l * (sg * (1.05f * r + Bh + 1.95f + 0.35f * sin_f(0.5f * a)));
            // The leap scales only the upper arc: at 1.32 the peak is 1.45 * 1.32 + 0.35 - 0.18,
            // about 2.08 above the surface, while the lowest point stays 0.93 below it.
            p.y = (sa > -0.2f ? 1.45f * Q * sa + 0.35f : 0.75f * sa) - 0.18f + W;
            h = f;
        }
        DolphinInstance d;
        d.size = i == 0 ? 1.08f : 0.95f;
        d.fluke_phase = sin_f(7.5f * t + 1.7f * fi);
        d.mood = m.mood;
        d.target = m.target;
        // The result is dropped: a dolphin that cannot be placed is left out, but the pod still
        // counts towards the limit.
        place_dolphin(w, p, h, {0.06f * sg * ca, atan2_f(1.45f * I * ca, v), 0.12f * sg * sa}, d, out);
    }
    return true;
}

// Step 5: the pod of no ship.
void free_pod(const DolphinWorld& w, const Vec3& camera, const PodInputs& in, std::vector<DolphinInstance>& out) {
    // player_key stays 0 and ship_moving false, so this pod never bow rides.
    DolphinMoodContext c;
    c.no_grudge = in.memory->max_trust() >= 0.35f;
    c.escort = in.escort;
    c.player_distance = in.escort && in.player != nullptr ? plan_distance(camera, *in.player) : kFar_m;
    c.wreck_known = in.wreck.known, c.wreck_point = in.wreck.point, c.wreck_distance = in.wreck.distance;
    const DolphinMoodDecision m = evaluate_dolphin_mood(*in.memory, c);
    if (m.mood == kDolphinWary) return;
    const float t = w.time;
    if (m.mood == kDolphinIdle) {
        // An idle pod shows in about three of ten spans of 45 s. Seed and span decide, so it stays
        // or stays away for a whole span: t = 100 falls in span 2, from 90 to 135 s.
        const uint32_t period = static_cast<uint32_t>(static_cast<int64_t>(std::floor(t / 45.0f)));
        if (mix32(static_cast<uint32_t>(w.seed) ^ period * 0x9E3779B9u) % 10u > 2u) return;
    }
    Vec3 anchor{0.0f, 0.0f, 124.0f};
    if (m.mood == kDolphinGuide) {
        anchor = {m.target.x, 0.0f, m.target.z};
    } else if (m.mood == kDolphinEscort && in.player != nullptr) {
        const Vec3 to{in.player->x - camera.x, 0.0f, in.player->z - camera.z};
        const float d = std::max(std::sqrt(to.x * to.x + to.z * to.z), 0.01f);
        anchor = Vec3{camera.x, 0.0f, camera.z} + to * (14.0f / d);
    } else if (w.arena == ArenaId::BiomeIsland) {
        anchor = {24.0f, 0.0f, island_biome_config(w.biome).trail_end_z + 30.0f};
    }
    // The anchor lies at y 0, so the camera's height counts in this distance.
    if (length_sq(anchor - camera) > kFreePodRange_m * kFreePodRange_m) return;
    const float omega = m.mood == kDolphinGuide ? 0.62f : 0.26f, R = m.mood == kDolphinGuide ? 7.5f : 16.0f;
    const float so = sin_f(omega * t), co = cos_f(omega * t);
    const Vec3 centre = anchor + Vec3{co, 0.0f, so} * R;
    // d works out as (so, 0, -co), opposite to the travel round the circle. Later dolphins
    // therefore trail by 1.7 m each, and the heading passed on is d * -1.
    const float phi = atan2_f(so, -co);
    const Vec3 d{sin_f(phi), 0.0f, cos_f(phi)};
    const float I = m.mood == kDolphinEscort ? 3.6f : 1.95f, Q = m.leap;
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        const float b = 1.65f * fi + I * t, sb = sin_f(b);
        // The side vector points to the circle's centre: dolphin 0 swims 2.1 m outside dolphin 1's
        // track and dolphin 2 as far inside.
        Vec3 p = centre + d * (1.7f * fi) + Vec3{d.z, 0.0f, -d.x} * (2.1f * (fi - 1.0f));
        p.y = 1.25f * Q * sb - 0.22f;
        DolphinInstance dl;
        dl.size = i == 0 ? 1.05f : 0.96f;
        dl.fluke_phase = sin_f(6.8f * t + fi);
        dl.mood = m.mood;
        dl.target = m.target;
        place_dolphin(w, p, d * -1.0f, {0.0f, atan2_f(1.25f * Q * I * cos_f(b), 5.2f), 0.08f * sb}, dl, out);
    }
}


}  // namespace

int dolphin_pod_limit(GraphicsTier tier, bool vr_mode) {
    return (tier == GraphicsTier::High || tier == GraphicsTier::Ultra) && !vr_mode ? 2 : 1;
}

bool dolphin_ship_moving(const ShipState& s) {
    return std::hypot(s.vel.x, s.vel.z) >= 1.2f || s.sail_state == shipf::kSailHalf ||
           s.sail_state == shipf::kSailFull || (s.flags & shipf::kFlagOarsOut) != 0;
}

void evaluate_bow_riding_dolphins(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<ShipState>& ships, GraphicsTier tier, bool vr_mode,
                                  std::vector<DolphinInstance>& out, const FaunaMemoryBank16* memory,
                                  const Vec3* player, bool escort) {
    out.clear();
    if (!sea_life_arena(arena)) return;
    static const FaunaMemoryBank16 kEmptyBank{};
    const DolphinWorld w{arena, biome, arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord,
                         seed != 0 ? seed : kSunkenWreckDefaultSeed, time};
    const PodInputs in{memory != nullptr ? memory : &kEmptyBank, player, escort, nearest_wreck(w, camera)};
    const int limit = dolphin_pod_limit(tier, vr_mode);
    int pods = 0;
    for (const ShipState& s : ships) {
        if (pods >= limit) break;
        if ((s.flags & shipf::kFlagSinking) != 0) continue;
        // Negated so that a NaN distance skips the ship too.
        if (!(length_sq(s.pos - camera) <= kShipPodRange_m * kShipPodRange_m)) continue;
        if (ship_pod(w, s, in, out)) ++pods;
    }
    // With a limit of 2 this pod can appear beside one ship's pod.
    if (pods < limit) free_pod(w, camera, in, out);
}

}  // namespace procgen
}  // namespace tw
