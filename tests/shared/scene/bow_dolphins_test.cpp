// Bow-riding dolphins: the mood rules, pods per tier, bow riders beside a
// ship under way, the free pod, and a golden digest of one frame.
#include "shared/scene/bow_dolphins.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/sunken_wrecks.h"
#include "shared/scene/water_column.h"
#include "shared/scene/ocean_floor.h"
#include "shared/world/terrain_noise.h"

namespace tw::procgen {
namespace {

// Checks the dolphin mood rules and the pods those rules end up in. The first test calls the mood
// function directly with a hand-built memory bank and context; the later ones build ships, run the
// whole evaluator for one moment in time, and look at the count, size, side and mood of what comes
// back. Most go through a small wrapper that fixes the arena to the open ocean with seed 0, while
// the biome island test calls the evaluator itself. No test leaves state for another, so they can
// run in any order.
FaunaMemoryBank16 bank_with(uint64_t key, float trust, float fear, float grudge) {
    FaunaMemoryBank16 b;
    // The subject sits at index 3 with the other entries left at their defaults, so a lookup that
    // read just the first entry would fail the cases below.
    b.entries[3].subject_id = key;
    b.entries[3].trust = trust;
    b.entries[3].fear = fear;
    b.entries[3].grudge = grudge;
    return b;
}

// Each row satisfies one rule, often along with a later one, so the table pins precedence as well
// as thresholds. A change in the order of the rules shows up as a wrong mood under the row's name.
TEST(DolphinMood, RulesInOrder) {
    const Vec3 wreck{5, -20, 9};
    struct Case {
        const char* name;
        FaunaMemoryBank16 bank;
        DolphinMoodContext c;
        uint8_t mood;
        float leap;
    };
    // Arguments follow the field order of the context struct, because the braces initialise by
    // position. The wreck's position is the same in each row; just the known flag and the distance
    // vary.
    const auto ctx = [&](uint64_t key, bool moving, bool no_grudge, bool escort, float pd, bool known, float wd) {
        return DolphinMoodContext{key, moving, no_grudge, escort, pd, known, wreck, wd};
    };
    // Limits are tested from both sides. Escort holds at 140 and gives way to bow riding at 140.5;
    // fear 0.45 with grudge 0.3 still rides, while 0.46 or 0.31 alone turns wary; a wreck guides
    // at 110 but not at 110.5. The first row has grudge 0.9 and still escorts, so escort is
    // decided before grudge.
    const Case cases[] = {
        {"escort in reach", bank_with(9, 0, 0, 0.9f), ctx(9, true, false, true, 140.0f, false, 0), kDolphinEscort, 1.75f},
        {"escort too far", {}, ctx(9, true, true, true, 140.5f, false, 0), kDolphinBowRide, 1.05f},
        {"grudge", bank_with(9, 0.9f, 0, 0.31f), ctx(9, true, true, false, 0, false, 0), kDolphinWary, 0.15f},
        {"fear", bank_with(9, 0.9f, 0.46f, 0), ctx(9, true, true, false, 0, false, 0), kDolphinWary, 0.15f},
        {"fear at the line", bank_with(9, 0.0f, 0.45f, 0.3f), ctx(9, true, false, false, 0, false, 0), kDolphinBowRide, 1.05f},
        {"keyless reads the maxima", bank_with(9, 0, 0.5f, 0), ctx(0, true, true, false, 0, false, 0), kDolphinWary, 0.15f},
        {"guide", bank_with(9, 0.1f, 0, 0), ctx(9, false, true, false, 0, true, 110.0f), kDolphinGuide, 1.25f},
        {"wreck too far", bank_with(9, 0.1f, 0, 0), ctx(9, false, true, false, 0, true, 110.5f), kDolphinIdle, 0.88f},
        {"trusted bow ride", bank_with(9, 0.1f, 0, 0), ctx(9, true, true, false, 0, true, 10.0f), kDolphinBowRide, 1.32f},
        {"distrust", bank_with(9, -0.06f, 0, 0), ctx(9, true, false, false, 0, false, 0), kDolphinIdle, 0.88f},
        {"other key", bank_with(8, -0.9f, 0, 0), ctx(9, true, false, false, 0, false, 0), kDolphinBowRide, 1.05f},
    };
    for (const Case& k : cases) {
        const DolphinMoodDecision d = evaluate_dolphin_mood(k.bank, k.c);
        EXPECT_EQ(d.mood, k.mood) << k.name;
        // Exact float comparison: the leap has to equal the literal bit for bit, with no tolerance
        // for a reordered calculation.
        EXPECT_EQ(d.leap, k.leap) << k.name;
        // Checked in both directions: a guide must aim at the wreck, and the other moods must not
        // carry its position, even when the wreck is known.
        EXPECT_EQ(d.target == wreck, k.mood == kDolphinGuide) << k.name;
    }
}

// Velocity points along the yaw's forward direction, (-sin, 0, -cos), so heading and motion agree.
// With speed 0 and the sail furled the ship counts as lying still.
ShipState dolphin_ship_at(const Vec3& pos, uint8_t hull, float speed, uint64_t id) {
    ShipState s;
    s.ship_id = id;
    s.pos = pos;
    s.yaw = 0.4f;
    s.vel = {-std::sin(0.4f) * speed, 0.0f, -std::cos(0.4f) * speed};
    s.hull_class = hull;
    s.sail_state = shipf::kSailFurled;
    return s;
}

// Open water well away from the wrecks and the free pod's anchor.
constexpr Vec3 kSea{-60.0f, 0.0f, 300.0f};

std::vector<DolphinInstance> dolphins(const std::vector<ShipState>& ships, GraphicsTier tier, bool vr,
                                      const Vec3& camera = kSea, float time = 2.0f) {
    // The list starts with one stale record, so a result that is expected to be empty also proves
    // that the evaluator clears its output.
    std::vector<DolphinInstance> out{DolphinInstance{}};
    evaluate_bow_riding_dolphins(ArenaId::OpenOcean, IslandBiome::HomeFjord, 0, time, camera, ships, tier, vr, out,
                                 nullptr, nullptr, false);
    return out;
}

TEST(BowDolphins, PodsPerTierAndShipsUnderWay) {
    EXPECT_EQ(dolphin_pod_limit(GraphicsTier::Low, false), 1);
    EXPECT_EQ(dolphin_pod_limit(GraphicsTier::Balanced, false), 1);
    EXPECT_EQ(dolphin_pod_limit(GraphicsTier::High, false), 2);
    EXPECT_EQ(dolphin_pod_limit(GraphicsTier::Ultra, true), 1);
    ShipState s = dolphin_ship_at(kSea, 0, 0.0f, 11);
    EXPECT_FALSE(dolphin_ship_moving(s));
    // The unary plus turns each lambda into a plain function pointer; without it the four have
    // different types and cannot share one braced list. Each change is applied to a fresh copy of
    // the still ship, so each must be enough by itself.
    for (const auto& set : {+[](ShipState& x) { x.vel = {1.2f, 0, 0}; }, +[](ShipState& x) { x.sail_state = 2; },
                            +[](ShipState& x) { x.sail_state = 3; }, +[](ShipState& x) { x.flags = 0x10; }}) {
        ShipState m = s;
        set(m);
        EXPECT_TRUE(dolphin_ship_moving(m));
    }
    // Standing still far from the free pod's anchor: nothing. Under way: three
    // bow riders (four beside a galley), first at 1.08, starboard then port.
    const Vec3 far_camera = kSea + Vec3{0, 0, 170.0f};
    EXPECT_TRUE(dolphins({dolphin_ship_at(kSea, 0, 0.0f, 11)}, GraphicsTier::Ultra, false, far_camera).empty());
    for (const uint8_t hull : {uint8_t{0}, uint8_t{2}}) {
        const ShipState moving = dolphin_ship_at(kSea, hull, 6.0f, 11);
        const std::vector<DolphinInstance> pod = dolphins({moving}, GraphicsTier::Low, false, far_camera);
        // An assert rather than an expect, since the lines below index the first two dolphins.
        ASSERT_EQ(pod.size(), hull == 2 ? 4u : 3u) << int(hull);
        EXPECT_EQ(pod[0].size, 1.08f);
        EXPECT_EQ(pod[1].size, 0.95f);
        // Perpendicular to the ship's forward direction at yaw 0.4, so the sign of the dot product
        // tells which side a dolphin is on.
        const Vec3 lateral{std::cos(0.4f), 0.0f, -std::sin(0.4f)};
        EXPECT_GT(dot(pod[0].position - moving.pos, lateral), 0.0f);
        EXPECT_LT(dot(pod[1].position - moving.pos, lateral), 0.0f);
        for (const DolphinInstance& d : pod) EXPECT_EQ(d.mood, kDolphinBowRide);
    }
    // Two ships under way: one pod at Low, two at High; a sinking ship none.
    const std::vector<ShipState> two{dolphin_ship_at(kSea, 0, 6.0f, 11), dolphin_ship_at(kSea + Vec3{40, 0, 0}, 1, 6.0f, 12)};
    // Both ships are within camera range: the second is 40 m to the side and 170 m away along z,
    // about 174.6 m in all. The count of 3 therefore comes from the pod limit, not from distance.
    EXPECT_EQ(dolphins(two, GraphicsTier::Low, false, far_camera).size(), 3u);
    EXPECT_EQ(dolphins(two, GraphicsTier::High, false, far_camera).size(), 6u);
    ShipState sinking = two[0];
    // The ship keeps its speed of 6, so the flag alone must suppress the pod.
    sinking.flags = shipf::kFlagSinking;
    EXPECT_TRUE(dolphins({sinking}, GraphicsTier::Low, false, far_camera).empty());
    // Beyond 180 m of the camera a ship draws no pod.
    EXPECT_TRUE(dolphins({dolphin_ship_at(kSea + Vec3{0, 0, 360.0f}, 0, 6.0f, 11)}, GraphicsTier::Low, false, far_camera).empty());
}

TEST(BowDolphins, FreePodIdlesInThreeOfTenPeriods) {
    // The free pod circles (0, 124) in the open ocean; an empty memory idles.
    const Vec3 camera{0.0f, 2.0f, 124.0f};
    int shown = 0;
    for (int period = 0; period < 40; ++period) {
        // Three seconds into each 45-second period, clear of the boundary where the index changes.
        const float t = 45.0f * static_cast<float>(period) + 3.0f;
        const std::vector<DolphinInstance> pod = dolphins({}, GraphicsTier::Ultra, false, camera, t);
        // Repeats the evaluator's draw for the period. The wrapper passes seed 0, which has to act
        // as the default wreck seed for the two to agree.
        const uint32_t h = mix32(static_cast<uint32_t>(kSunkenWreckDefaultSeed) ^
                                 static_cast<uint32_t>(period) * 0x9E3779B9u);
        // Remainders 0, 1 and 2 out of ten show the pod; the equality also fails if one appears in
        // any other period.
        EXPECT_EQ(!pod.empty(), h % 10u <= 2u) << period;
        if (pod.empty()) continue;
        ++shown;
        EXPECT_LE(pod.size(), 3u);
        EXPECT_EQ(pod[0].size, 1.05f);
        for (const DolphinInstance& d : pod) EXPECT_EQ(d.mood, kDolphinIdle);
    }
    // Without this, a pod that never appeared would skip the checks inside the loop.
    EXPECT_GT(shown, 0);
    // Nothing outside the sea.
    std::vector<DolphinInstance> out;
    evaluate_bow_riding_dolphins(ArenaId::RaidSanctum, IslandBiome::HomeFjord, 0, 3.0f, camera,
                                 {dolphin_ship_at(camera, 0, 6.0f, 11)}, GraphicsTier::Ultra, false, out, nullptr, nullptr, false);
    EXPECT_TRUE(out.empty());
}

TEST(BowDolphins, BiomeIslandFreePodCirclesOffThePier) {
    // A biome island's free pod circles 30 m beyond the trail's pier end, in
    // the sea; 30 m past the barrow's mouth is the island's own ground, from
    // which each dolphin would be steered off alone to some far water.
    for (const IslandBiome biome : {IslandBiome::Earth, IslandBiome::Wind, IslandBiome::Fire, IslandBiome::Aether}) {
        const IslandBiomeConfig& cfg = island_biome_config(biome);
        const uint64_t seed = island_effective_seed(0, biome);
        const float inland_z = cfg.trail_start_z + 30.0f;
        // The sea floor's height here must be above the water surface, which confirms that this
        // side could not hold a pod.
        EXPECT_GT(ocean_bathymetry_height(ArenaId::BiomeIsland, biome, seed, 24.0f, inland_z, -6.0f, nullptr, nullptr),
                  sample_island_water_column(ArenaId::BiomeIsland, IslandBiome::Earth, 0, Vec3{24.0f, -4.0f, inland_z}, 0)
                      .surface_y)
            << int(biome) << ": the barrow side is dry ground";
        // The camera stands at the expected centre of the circle, so the distances below are
        // measured from that centre.
        const Vec3 camera{24.0f, 2.0f, cfg.trail_end_z + 30.0f};
        int shown = 0;
        for (int period = 0; period < 20; ++period) {
            std::vector<DolphinInstance> out;
            evaluate_bow_riding_dolphins(ArenaId::BiomeIsland, biome, seed, 45.0f * static_cast<float>(period) + 3.0f,
                                         camera, {}, GraphicsTier::Ultra, false, out, nullptr, nullptr, false);
            for (const DolphinInstance& d : out) {
                const float dx = d.position.x - camera.x, dz = d.position.z - camera.z;
                // Horizontal distance only, since depth and leaps change y. A dolphin moved off to
                // other water would land outside the 24 m.
                EXPECT_LT(std::sqrt(dx * dx + dz * dz), 24.0f) << int(biome);
            }
            shown += out.empty() ? 0 : 1;
        }
        // Counted per biome, so one island without a pod cannot hide behind the others.
        EXPECT_GT(shown, 0) << int(biome);
    }
}

TEST(BowDolphins, GoldenFrame) {
    const std::vector<DolphinInstance> out =
        dolphins({dolphin_ship_at(kSea, 2, 5.0f, 11), dolphin_ship_at(kSea + Vec3{30, 0, 10}, 3, 0.5f, 0)}, GraphicsTier::Ultra, false,
                 kSea + Vec3{0, 4, 20}, 7.25f);
    uint64_t h = 0xcbf29ce484222325ull;
    for (const DolphinInstance& d : out) {
        // Fields are copied into a float array so that padding is never hashed. A field missing
        // from this list can change without moving the digest.
        const float v[] = {d.position.x, d.position.y, d.position.z, d.rotation.x, d.rotation.y, d.rotation.z,
                           d.rotation.w, d.size, d.fluke_phase, static_cast<float>(d.airborne), static_cast<float>(d.mood)};
        const auto* p = reinterpret_cast<const unsigned char*>(v);
        // Xor, then multiply, byte by byte, so the result depends on the order of dolphins and
        // fields and on each exact float bit.
        for (size_t i = 0; i < sizeof(v); ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    // On a mismatch the message gives the new digest in hex and the dolphin count, which helps
    // tell a changed pod size from changed values.
    EXPECT_EQ(h, 0xdfd17d032d74c399ull) << std::hex << h << " dolphins " << std::dec << out.size();
}

}  // namespace
}  // namespace tw::procgen
