/*
 * Turns compact records of flocks, roosts, crates and ships, plus a clock, into one drawable
 * instance per animal. Poses are closed formulas of time, index and id or seed, so nothing is
 * remembered between calls and equal inputs give equal animals. The evaluators append to the
 * caller's list and never clear it, which matters to the coastal one: its fish stop at a limit on
 * the whole list, so what was appended earlier counts. The last function stands apart and blends
 * two snapshots of a ground roamer.
 */
#include "shared/scene/wildlife_instances.h"

#include <algorithm>
#include <cmath>

#include "shared/base/float_math.h"
#include "shared/base/hashing.h"
#include "shared/world/great_isle.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

constexpr Vec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr Vec3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr Vec3 kAxisZ{0.0f, 0.0f, 1.0f};
Quat rot_y(float a) { return Quat::from_axis_angle(kAxisY, a); }
Quat rot_x(float a) { return Quat::from_axis_angle(kAxisX, a); }
Quat rot_z(float a) { return Quat::from_axis_angle(kAxisZ, a); }

constexpr int kCrowsMin = 2, kCrowsMax = 8;
constexpr int kBatsMin = 3, kBatsMax = 10;
constexpr Vec3 kCrowTint{0.95f, 0.96f, 1.0f};
constexpr Vec3 kBatTint{0.88f, 0.86f, 0.95f};
constexpr float kBatScale = 0.95f;

// Bounds the loops whatever count arrives: a flock count of 0 still yields 2 crows and 255 yields
// 8, while a roost yields 3 and 10 bats.
int clamp_count(uint8_t n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

// The governor's tier as 0-2 (Ultra reads High).
int tier_step(GraphicsTier tier) { return std::min(static_cast<int>(tier), 2); }

// The range test relies on the declaration order of ArenaId: an arena inserted between
// EmptyCryptCell and DungeonAether loses its gulls without any change here.
bool has_gulls(ArenaId a) {
    return a != ArenaId::ForestVoid && !(a >= ArenaId::EmptyCryptCell && a <= ArenaId::DungeonAether);
}
bool has_coastal_life(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress;
}
bool hub_or_ocean(ArenaId a) { return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean; }

constexpr float kGullCrateScale = 1.25f, kGullShipScale = 1.05f;
constexpr int kGullBudgetBalanced = 6, kGullBudgetHigh = 12;
constexpr Vec3 kGullFlockOdd{21.5f, 17.3f, 62.5f};
constexpr Vec3 kGullFlockEven{-100.0f, 37.5f, -12.0f};
constexpr Vec3 kGullFlockIsland{0.0f, 14.0f, 40.0f};

// splitmix64's finaliser without its last shift, and the full turn of the
// low 16 bits of the complete one.
constexpr uint64_t mix_two_rounds(uint64_t z) {
    // The last shift is left to the reader of the value, so a caller can take its angle through
    // turn_of and still draw further bits from the same word, as the crabs do for their radius.
    z = (z ^ (z >> 30)) * detail::kSplitmix64Mul1;
    return (z ^ (z >> 27)) * detail::kSplitmix64Mul2;
}
// Maps 0 to 0 and 0xFFFF to a full turn, so both ends name the same direction; 0x4000 gives 16384
// / 65535 of a turn, about 1.571 radians.
float turn_of(uint64_t v) { return static_cast<float>((v ^ (v >> 31)) & 0xFFFFu) / 65535.0f * kTwoPi; }

// Starts, steps and salts keep crabs, schools and jellies on different sequences although they
// share one combined seed. Changing a value moves the animals it feeds.
constexpr uint64_t kCrabStart = 0xDAA66D1491C35F95ull, kCrabStep = 0x81AF14C9E4A872F7ull;
constexpr uint64_t kCrabBiome = 0x0E3DBCED831EA7F3ull;
constexpr uint64_t kSchoolSalt = 0xD07EBE20B700277Full, kSchoolMul = 0x28B7BC7F378D8659ull,
                   kSchoolAdd = 0x538453DAA97289B1ull;
constexpr uint64_t kJellyStart = 0xCC623AA0C121B3CDull, kJellyStep = 0x935170D17E9B04ADull,
                   kJellySalt = 0xA0FD7C416E01E247ull;
// Plan distances from the camera, beyond which an animal is skipped; the jellies share the
// schools' reach.
constexpr float kCrabReach_m = 75.0f, kSchoolReach_m = 85.0f;
constexpr float kCrabBeachLow_m = -0.1f, kCrabBeachHigh_m = 1.65f;
constexpr float kFishShallow_m = -1.2f, kFishPushOut = 1.09f;

// Squared and without height, so callers compare against a squared reach and a camera high above
// still counts as near.
float wildlife_plan_dist_sq(float x, float z, const Vec3& c) { return (x - c.x) * (x - c.x) + (z - c.z) * (z - c.z); }

}  // namespace

// Scattered crows fly by the flock's state_time, perched ones sway by the passed time. The sign of
// phase separates the two: zero or more in flight, -1 or less on the ground.
void evaluate_crow_murder_instances(const CrowMurderNet& flock, float time, std::vector<WildlifeEvalInstance>& out) {
    const int n = clamp_count(flock.count, kCrowsMin, kCrowsMax);
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        WildlifeEvalInstance w;
        w.kind = WildlifeInstanceKind::Crow;
        w.tint = kCrowTint;
        if (flock.state == kCrowScattered) {
            // The flight is a function of the age alone.
            const float a = flock.state_time;
            // The bearing turns by 0.75 radians per unit of age, so the paths spiral outwards, and
            // neighbours are 0.42 apart. For crow 0 at age 2 with heading 0 it is 1.5 - 0.63 =
            // 0.87, with a reach of 9.2 and a climb of 17.
            const float o = 0.75f * a + 0.42f * (fi - 1.5f) + flock.heading;
            const float reach = (4.2f + 0.6f * static_cast<float>(i % 3)) * a + 0.8f;
            const float climb = (8.5f + 0.9f * fi) * a;
            w.position = flock.pos + Vec3{reach * sin_f(o), climb, reach * cos_f(o)};
            w.rotation = rot_y(o) * rot_x(-0.35f) * rot_z(0.18f * sin_f(7.0f * a + fi));
            w.phase = 1.3f * fi;
        } else {
            // Spaces the crows evenly round a circle and turns the whole circle by the flock's id,
            // so that two flocks of equal size do not stand alike. Odd crows take the outer ring
            // of 0.7, even ones the inner ring of 0.35.
            const float r = (kTwoPi / static_cast<float>(n)) * fi + 1.73f * static_cast<float>(flock.id);
            const bool odd = (i % 2) != 0;
            const float radius = odd ? 0.7f : 0.35f;
            w.position = flock.pos + Vec3{radius * cos_f(r), odd ? 0.05f : 0.0f, radius * sin_f(r)};
            w.rotation = rot_y(r + 0.14f * sin_f(1.3f * time + 2.1f * fi));
            w.phase = -1.0f - 0.4f * fi;
        }
        out.push_back(w);
    }
}

// Bats follow the crows' phase convention: zero or more in flight, -1 or less at rest. Hanging
// bats hold a constant pose, and flight depends on state_time.
void evaluate_cave_bat_instances(const CaveBatRoostNet& roost, float time, std::vector<WildlifeEvalInstance>& out) {
    (void)time;
    const int n = clamp_count(roost.count, kBatsMin, kBatsMax);
    for (int i = 0; i < n; ++i) {
        const float fi = static_cast<float>(i);
        const float im3 = static_cast<float>(i % 3);
        WildlifeEvalInstance w;
        w.kind = WildlifeInstanceKind::CaveBat;
        w.scale = {kBatScale, kBatScale, kBatScale};
        w.tint = kBatTint;
        if (roost.state == kBatsDisturbed) {
            const float a = roost.state_time, H = roost.heading;
            const float weave = 1.35f * sin_f(1.9f * fi + 7.5f * a);
            const float bob = 0.45f * cos_f(2.4f * fi + 6.0f * a) - 0.75f;
            // Three speeds, 9, 10.4 and 11.8, string the group out as it ages.
            const float D = (9.0f + 1.4f * im3) * a;
            const float sh = sin_f(H), ch = cos_f(H);
            // D runs along (-sin H, -cos H) and weave along the perpendicular (cos H, -sin H), so
            // the weaving never changes the progress along the heading. With H = 0 a bat leaves
            // towards -z and weaves in x. The bob stays between -1.2 and -0.3, so the flight keeps
            // below the roost point.
            w.position = roost.pos + Vec3{-D * sh + weave * ch, bob, -D * ch - weave * sh};
            w.rotation = rot_y(H + 0.35f * cos_f(7.5f * a + fi)) * rot_x(0.12f);
            w.phase = 0.9f * fi;
        } else {
            const float m = 1.17f * fi + 0.7f * static_cast<float>(roost.id);
            // The bats hang at three depths, 0.15, 0.27 and 0.39 below the roost. A step of 1.17
            // radians passes a full turn after six bats, and the depths help to part those that
            // come round again.
            w.position = roost.pos + Vec3{0.55f * cos_f(m), -0.15f - 0.12f * im3, 0.55f * sin_f(m)};
            w.rotation = rot_y(m) * rot_z(kPi);  // hanging upside down
            w.phase = -1.0f - 0.25f * fi;
        }
        out.push_back(w);
    }
}

// Places gulls in order of priority: crates first, outside the budget, then ships, then ambient
// flocks with what the ships left. One instance is reused throughout, so each group has to set its
// own scale.
void evaluate_seagull_instances(ArenaId arena, const std::vector<FlotsamCrateNet>& crates,
                                const std::vector<ShipState>& ships, const Vec3& wind, float time, GraphicsTier tier,
                                bool vr_mode, std::vector<WildlifeEvalInstance>& out) {
    if (!has_gulls(arena)) return;
    const int step = tier_step(tier);
    // VR and the lowest tier get two gulls per crate and, through a budget of 0, no others.
    const bool lean = vr_mode || step == 0;
    const int per_crate = lean ? 2 : 4;
    const int budget = lean ? 0 : (step == 1 ? kGullBudgetBalanced : kGullBudgetHigh);
    WildlifeEvalInstance g;
    g.kind = WildlifeInstanceKind::Seagull;
    // Crate gulls.
    g.scale = {kGullCrateScale, kGullCrateScale, kGullCrateScale};
    for (size_t k = 0; k < crates.size() && k < kGullCrateLimit; ++k) {
        const FlotsamCrateNet& c = crates[k];
        for (int j = 0; j < per_crate; ++j) {
            const float fj = static_cast<float>(j);
            // Odd gulls circle faster, 0.73 against 0.65, and wider, 6.0 against 4.6, so the even
            // spacing holds only at time 0. The crate's id shifts the circle, which keeps
            // neighbouring crates out of step.
            const float A = (kTwoPi / static_cast<float>(per_crate)) * fj +
                            (0.65f + 0.08f * static_cast<float>(j % 2)) * time + static_cast<float>(c.id);
            const float r = 4.6f + 1.4f * static_cast<float>(j % 2);
            const float sa = sin_f(A), ca = cos_f(A);
            g.position = {c.pos.x + r * ca,
                          c.pos.y + 14.5f + 2.5f * static_cast<float>(j % 3) + 1.1f * sin_f(1.4f * time + fj),
                          c.pos.z + r * sa};
            // The gull travels along (-sa, ca), and the yaw is taken from the opposite vector (sa,
            // -ca). The ambient flocks below use the same form, so a change of facing has to be
            // made in both.
            g.rotation = rot_y(atan2_f(sa, -ca)) * rot_x(0.05f) * rot_z(-0.22f);
            g.phase = 1.5f * fj + static_cast<float>(k);
            out.push_back(g);
        }
    }
    if (budget == 0) return;
    // Ship gulls: two per ship for at most half the budget's ships.
    g.scale = {kGullShipScale, kGullShipScale, kGullShipScale};
    int ship_gulls = 0;
    // With two gulls per ship, stopping at budget / 2 ships keeps ship_gulls within the budget, so
    // the remainder used below cannot go negative. A budget of 6 serves the first 3 ships.
    for (size_t k = 0; k < ships.size() && static_cast<int>(k) < budget / 2; ++k) {
        const ShipState& s = ships[k];
        for (int e = 0; e < 2; ++e) {
            const float fe = static_cast<float>(e), side = e == 0 ? -1.0f : 1.0f;
            const float f = 0.45f * time + 3.14f * fe + static_cast<float>(k);
            const float sf = sin_f(f), cf = cos_f(f);
            // The side offset swings between 4 and 9, so before the wind term the two gulls keep
            // to opposite sides.
            g.position = {s.pos.x + side * (6.5f + 2.5f * cf) + 4.0f * sf * wind.x,
                          s.pos.y + 9.5f + 2.2f * sin_f(1.2f * time + fe), s.pos.z + 4.0f + 5.0f * sf + 4.0f * sf * wind.z};
            g.rotation = rot_y(s.yaw + 0.15f * cf) * rot_x(0.04f) * rot_z(0.14f * side);
            g.phase = 2.1f * fe + static_cast<float>(k);
            out.push_back(g);
            ++ship_gulls;
        }
    }
    // The ambient flocks over fixed spots.
    const bool island = arena == ArenaId::BiomeIsland || arena == ArenaId::GuildFortress;
    // Other arenas with gulls end here with their crate and ship gulls.
    if (!hub_or_ocean(arena) && !island) return;
    g.scale = {1.0f, 1.0f, 1.0f};
    // A budget of 6 with two ships leaves 2 ambient gulls; with three or more ships it leaves
    // none.
    for (int i = 0; i < budget - ship_gulls; ++i) {
        const float fi = static_cast<float>(i);
        const float f = 1.37f * fi + (0.38f + 0.04f * static_cast<float>(i % 3)) * time;
        const float v = 11.0f + 4.5f * static_cast<float>(i % 4);
        const float gb = sin_f(0.9f * time + fi);
        const float sf = sin_f(f), cf = cos_f(f);
        if (island) {
            // The x of kGullFlockIsland is not added here; it is 0, and moving the flock in x
            // would need this line changed too.
            g.position = {v * cf, kGullFlockIsland.y + 2.0f * gb, kGullFlockIsland.z + v * sf};
        } else {
            const Vec3& c = (i % 2) != 0 ? kGullFlockOdd : kGullFlockEven;
            g.position = c + Vec3{v * cf, 2.2f * gb, v * sf};
        }
        g.rotation = rot_y(atan2_f(sf, -cf)) * rot_z(-0.18f);
        g.phase = 1.1f * fi;
        out.push_back(g);
    }
}

// Gives 0 for the lowest tier, 28 for the next and 52 for the two above.
size_t coastal_fish_list_limit(GraphicsTier tier) {
    const int m = tier_step(tier) - 1;
    return m < 0 ? 0 : static_cast<size_t>(24 * m + 28);
}

// Works in a plane centred on the origin, from the seeds and the tick alone. Crabs, fish and
// jellies share one instance, and their order matters: the glow flag is set for the jellies last
// and would otherwise stay on the others.
void evaluate_coastal_microlife(uint64_t world_seed, ArenaId arena, IslandBiome biome, uint64_t island_seed,
                                uint32_t tick, float offset, const Vec3& camera, GraphicsTier tier, bool vr_mode,
                                std::vector<WildlifeEvalInstance>& out) {
    const int m = tier_step(tier) - 1;
    if (m < 0 || vr_mode || !has_coastal_life(arena)) return;
    const float T = static_cast<float>(tick) / 60.0f + offset;
    const uint64_t l = island_seed ^ (world_seed * detail::kXxPrime1);
    const float R = island_biome_config(biome).radius;
    const bool on_island = arena == ArenaId::BiomeIsland;
    WildlifeEvalInstance w;
    // Crabs on a biome island's beach.
    if (on_island) {
        uint64_t o = kCrabStart;
        w.kind = WildlifeInstanceKind::CoastalCrab;
        w.tint = {0.96f, 0.56f, 0.42f};
        // Gives 8 or 16 candidates. The step of o sits in the loop header so that a crab skipped
        // by continue still advances it; otherwise a crab's place would depend on which earlier
        // ones were near the camera.
        for (int i = 0; i <= 8 * m + 7; ++i, o += kCrabStep) {
            const float fi = static_cast<float>(i);
            const uint64_t v = mix_two_rounds((static_cast<uint64_t>(biome) * kCrabBiome) ^ o ^ l);
            const float a = turn_of(v) + 0.045f * sin_f(1.45f * T + 1.9f * fi);
            // The two shifts read bits 16 to 23 of the finished hash, just above the 16 used for
            // the angle, so radius and angle come from separate bits. The result lies between
            // 0.846 R and 0.918 R.
            const float r = 0.9f * R * (0.94f + 0.08f * static_cast<float>(((v >> 16) ^ (v >> 47)) & 0xFFu) / 255.0f);
            const float x = r * cos_f(a), z = r * sin_f(a);
            // The cheap distance test comes before the terrain sample, so distant crabs cost no
            // height lookup.
            if (wildlife_plan_dist_sq(x, z, camera) > kCrabReach_m * kCrabReach_m) continue;
            const float h = sample_island_height(island_seed, biome, x, z);
            // The negated form also rejects a NaN height.
            if (!(h >= kCrabBeachLow_m && h <= kCrabBeachHigh_m)) continue;
            w.position = {x, h + 0.06f, z};
            w.rotation = rot_y(a + 0.5f * kPi);
            w.phase = 1.3f * fi;
            out.push_back(w);
        }
    }
    // Fish schools, each fish only while the list is under its limit.
    const float d = arena == ArenaId::OpenOcean ? 0.0f : (arena == ArenaId::GuildFortress ? -1.65f : -0.35f);
    const float Q = on_island ? R + 8.0f : 24.0f;
    const size_t limit = coastal_fish_list_limit(tier);
    w.kind = WildlifeInstanceKind::CoveFish;
    w.tint = {0.62f, 0.88f, 0.82f};
    // Integer division gives 3 schools or 5. A school is kept or skipped by the distance of its
    // centre, not fish by fish.
    for (int i = 0; i < (12 * m + 16) / 5; ++i) {
        const float fi = static_cast<float>(i);
        const uint64_t key = static_cast<uint64_t>(i) * kSchoolMul + kSchoolAdd;
        const float A = 0.14f * T + turn_of(mix_two_rounds(l ^ kSchoolSalt ^ key));
        const float sA = sin_f(A), cA = cos_f(A);
        if (wildlife_plan_dist_sq(Q * cA, Q * sA, camera) > kSchoolReach_m * kSchoolReach_m) continue;
        // The size covers the whole list, crabs and the caller's earlier entries included. At the
        // lower limit of 28, 8 crabs and 15 fish make 23, so fish are dropped once the caller
        // brought more than 5 entries.
        for (int j = 0; j < 5 && out.size() < limit; ++j) {
            const float fj = static_cast<float>(j);
            float x = Q * cA + 1.2f * cos_f(1.1f * T + 1.9f * fj);
            float z = Q * sA + 1.2f * sin_f(0.9f * T + 2.3f * fj);
            // A fish over ground higher than -1.2 slides out along its own radius to 1.09 R. With
            // R = 100 the school circles at 108, and a fish at 107 over such ground moves to 109.
            // The lower bound on r guards the division at the origin.
            if (on_island && sample_island_height(island_seed, biome, x, z) > kFishShallow_m) {
                const float r = std::sqrt(x * x + z * z);
                if (r < kFishPushOut * R && r > 1e-6f) {
                    x = x / r * (kFishPushOut * R);
                    z = z / r * (kFishPushOut * R);
                }
            }
            w.position = {x, d - 0.36f + 0.08f * sin_f(2.2f * T + fj), z};
            w.rotation = rot_y(A + 0.5f * kPi + 0.25f * sin_f(2.8f * T + 1.4f * fj + fi));
            w.phase = 0.8f * fj + fi;
            out.push_back(w);
        }
    }
    // Jellies, glowing.
    const float U = on_island ? R + 14.0f : 28.0f;
    uint64_t jw = kJellyStart;
    w.kind = WildlifeInstanceKind::Jelly;
    w.flags = kWildlifeGlows;
    // Gives 4 or 8 jellies on four rings 3 apart, not held to the fish limit. As with the crabs,
    // jw advances in the header so that skipped ones do not shift the rest.
    for (int j = 0; j <= 4 * m + 3; ++j, jw += kJellyStep) {
        const float fj = static_cast<float>(j);
        const float D = 0.06f * T + turn_of(mix_two_rounds(l ^ jw ^ kJellySalt));
        const float r = U + 3.0f * static_cast<float>(j % 4);
        const float x = r * cos_f(D), z = r * sin_f(D);
        if (wildlife_plan_dist_sq(x, z, camera) > kSchoolReach_m * kSchoolReach_m) continue;
        w.position = {x, d - 0.62f + 0.14f * sin_f(1.8f * T + fj), z};
        w.rotation = rot_y(D);
        w.tint = (j % 2) == 0 ? Vec3{0.34f, 0.96f, 0.88f} : Vec3{0.78f, 0.42f, 1.0f};
        w.phase = 1.7f * fj;
        out.push_back(w);
    }
}

// Starts from current, so fields that are not blended take the newer value. A changed id or parent
// ship, or a move beyond kRoamerBlendReach_m, returns current whole instead of sliding the roamer
// across the gap.
GroundPetRoamerNet interpolate_ground_roamer(const GroundPetRoamerNet& previous, const GroundPetRoamerNet& current,
                                             float alpha) {
    GroundPetRoamerNet r = current;
    if (previous.id != current.id || previous.parent_ship_id != current.parent_ship_id) return r;
    // Written so that a NaN distance also counts as a jump.
    if (!(length_sq(current.position - previous.position) <= kRoamerBlendReach_m * kRoamerBlendReach_m)) return r;
    // Clamping means an alpha beyond 1 holds at current and does not extrapolate.
    const float t = clamp01(alpha);
    r.position = previous.position + (current.position - previous.position) * t;
    r.velocity = previous.velocity + (current.velocity - previous.velocity) * t;
    // Wrapping the difference turns the short way round: from 3.0 to -3.0 the raw difference is
    // -6, wrapped about 0.283, so a quarter of the way gives 3.071 rather than 1.5.
    const float delta = wrap_angle(current.heading - previous.heading);
    r.heading = wrap_angle(previous.heading + t * delta);
    return r;
}

}  // namespace tw
