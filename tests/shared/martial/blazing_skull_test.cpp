// Whether a blazing skull burns (phase, severed skull, lineage), and the
// skull-oil quench: a waterfall's sheet on the head, standing water over the
// head by arena, the crouching dunk, and a deck's own rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shared/martial/blazing_skull.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/terrain_noise.h"

namespace tw::martial {
namespace {

// Inside the hub's home waterfall sheet, 1.25 m below the point tested.
constexpr Vec3 kUnderHubFall{-120.13f, 15.75f, 34.0f};

// Three things have to hold for the flame: a burn byte above zero, a phase that allows it, and a
// skull in place unless the lineage's flame outlives it. The human row with a lost skull burns
// while Ready, but being Downed puts a human out even with the skull on.
TEST(BlazingSkull, ActiveWhileLitAndOnItsSkullOrItsLineageKeepsIt) {
    struct Case {
        const char* name;
        uint8_t blazing;   // burn byte, 0 out
        CombatPhase phase;
        uint8_t lineage;   // 0 Skeleton, 1 Human, above 1 reads 0
        bool skull_severed;
        bool active;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"out", 0, CombatPhase::Ready, 0, false, false},
             {"out, human", 0, CombatPhase::Ready, 1, false, false},
             {"lit skeleton", 127, CombatPhase::Ready, 0, false, true},
             {"lit at its last byte", 1, CombatPhase::Windup, 0, false, true},
             {"skeleton without its skull", 127, CombatPhase::Ready, 0, true, false},
             {"human flame outlives the skull", 127, CombatPhase::Ready, 1, true, true},
             {"lineage 7 reads the skeleton row", 127, CombatPhase::Ready, 7, true, false},
             {"shattered", 127, CombatPhase::Shattered, 0, false, false},
             {"downed", 127, CombatPhase::Downed, 1, false, false},
             {"reviving", 127, CombatPhase::Reassembling, 0, false, false},
             {"rising still burns", 127, CombatPhase::RisingFromGrave, 0, false, true},
             {"oiling burns", 127, CombatPhase::OilingBlazingSkull, 0, false, true},
         }) {
        CombatantState s;
        s.blazing_skull_s = c.blazing;
        s.phase = c.phase;
        s.skull_variant = c.lineage;
        // Bit 2 is the skull and bit 3 the jaw. The jaw is missing in each case, which shows that
        // losing it alone does not put the flame out.
        s.missing_bones = c.skull_severed ? (1u << 2) | (1u << 3) : (1u << 3);
        EXPECT_EQ(is_blazing_skull_active(s), c.active) << c.name;
    }
    // These are the table rows behind the severed-skull cases, checked directly so that a changed
    // trait can be told apart from a changed rule.
    EXPECT_FALSE(kLineageTraitsTable[0].flame_outlives_skull);
    EXPECT_TRUE(kLineageTraitsTable[1].flame_outlives_skull);
}

TEST(BlazingSkull, WaterOnOrOverTheHead) {
    struct Case {
        const char* name;
        ArenaId arena;
        Vec3 pos;
        uint8_t flags;     // status bits: 1 crouched, 4 crawling
        float body_scale;
        bool quench;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Positions are those of the feet; the height of the head follows from stance and scale. A
    // standing body in the ocean quenches at y = -1.56 and not at -1.55. On the island scale 2
    // leaves the head dry at -1.56, while scale 0 acts as 1. A crawling head is lower, so -0.42 is
    // enough. Crouching in the hub needs 0.25 m of water overhead: -0.6 quenches, -0.59 does not.
    // The tarn ends below and at the side: x = -66.4 is 11.6 m from x = -78.
    for (const Case& c : std::initializer_list<Case>{
             {"hub, dry ground", ArenaId::GraveyardHub, {0.0f, 0.0f, 0.0f}, 0, 1.0f, false},
             {"hub, under the home waterfall", ArenaId::GraveyardHub, kUnderHubFall, 0, 1.0f, true},
             {"hub, beside the home waterfall", ArenaId::GraveyardHub, {-125.0f, 15.75f, 34.0f}, 0, 1.0f, false},
             {"hub, crouched 0.25 m under the water", ArenaId::GraveyardHub, {0.0f, -0.6f, 0.0f}, 1u << 1, 1.0f, true},
             {"hub, crouched 0.24 m under", ArenaId::GraveyardHub, {0.0f, -0.59f, 0.0f}, 1u << 1, 1.0f, false},
             {"hub tarn, head under", ArenaId::GraveyardHub, {-78.0f, 33.0f, 16.0f}, 0, 1.0f, true},
             {"hub tarn, head out", ArenaId::GraveyardHub, {-78.0f, 33.5f, 16.0f}, 0, 1.0f, false},
             {"hub tarn, beyond 11.5 m", ArenaId::GraveyardHub, {-66.4f, 33.0f, 16.0f}, 0, 1.0f, false},
             {"hub tarn, below its floor", ArenaId::GraveyardHub, {-78.0f, 31.9f, 16.0f}, 0, 1.0f, false},
             {"ocean, head at the surface", ArenaId::OpenOcean, {500.0f, -1.56f, 500.0f}, 0, 1.0f, true},
             {"ocean, head 1 cm out", ArenaId::OpenOcean, {500.0f, -1.55f, 500.0f}, 0, 1.0f, false},
             {"fortress, crawling head at the surface", ArenaId::GuildFortress, {0.0f, -0.42f, 0.0f}, 1u << 4, 1.0f, true},
             {"island, tall body's head out", ArenaId::PersonalIsland, {0.0f, -1.56f, 0.0f}, 0, 2.0f, false},
             {"island, unset body scale reads 1", ArenaId::PersonalIsland, {0.0f, -1.56f, 0.0f}, 0, 0.0f, true},
             {"crypt cell has no water", ArenaId::EmptyCryptCell, {0.0f, -50.0f, 0.0f}, 0, 1.0f, false},
             {"not finite", ArenaId::OpenOcean, {nan, nan, nan}, 0, 1.0f, false},
         }) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        cf::status_flags(st) = c.flags;
        // The body scale is carried in pose_rate, where zero means that it was not set.
        st.pose_rate = c.body_scale;
        EXPECT_EQ(should_quench_blazing_skull(st, c.pos, c.arena, IslandBiome(0), 1, nullptr), c.quench);
    }
}

// Falling water is the curtains' boxes, tested 1.25 m above the feet: the
// home fall (hub and open ocean), each charted isle's fall at sea and a biome
// island's own, whose top is higher on the wind isle.
TEST(BlazingSkull, FallingWaterIsTheCurtainBoxes) {
    // The isle is read from the chart and not written as numbers, so its two cases follow it to
    // wherever the chart places it.
    const SeaIsland isle = charted_sea_islands(0x7E5EA1420001ull)[0];
    const float isle_r = island_biome_config(static_cast<IslandBiome>(static_cast<uint8_t>(isle.biome) % 5)).radius;
    const float wind_r = island_biome_config(IslandBiome::Wind).radius;
    const float fire_r = island_biome_config(IslandBiome::Fire).radius;
    struct Case { const char* name; ArenaId arena; IslandBiome biome; Vec3 feet; bool quench; };
    // Feet heights leave out the 1.25 m that the check adds: 32.55 tests 33.8, just inside the
    // home fall, and 32.65 tests 33.9, just above it. An isle's curtain stands at x = -0.94 *
    // radius and z = 18 from the centre; 2.7 m along x is still inside and 2.9 m is not. At y = 5
    // the head is clear of the sea, so only a curtain can quench there.
    for (const Case& c : std::initializer_list<Case>{
             {"hub, the home box's far corner", ArenaId::GraveyardHub, IslandBiome(0), {-113.85f, 5.0f, 46.7f}, true},
             {"hub, past its x edge", ArenaId::GraveyardHub, IslandBiome(0), {-113.7f, 5.0f, 34.0f}, false},
             {"hub, past its z edge", ArenaId::GraveyardHub, IslandBiome(0), {-118.0f, 5.0f, 21.15f}, false},
             {"hub, low at the foot of the fall", ArenaId::GraveyardHub, IslandBiome(0), {-118.0f, 0.0f, 34.0f}, true},
             {"hub, head just under the top", ArenaId::GraveyardHub, IslandBiome(0), {-118.0f, 32.55f, 34.0f}, true},
             {"hub, head above the top", ArenaId::GraveyardHub, IslandBiome(0), {-118.0f, 32.65f, 34.0f}, false},
             {"ocean, the home box", ArenaId::OpenOcean, IslandBiome(0), {-118.0f, 5.0f, 34.0f}, true},
             {"ocean, a charted isle's box", ArenaId::OpenOcean, IslandBiome(0),
              {isle.pos.x - 0.94f * isle_r + 2.7f, 5.0f, isle.pos.z + 18.0f - 6.2f}, true},
             {"ocean, beside the isle's box", ArenaId::OpenOcean, IslandBiome(0),
              {isle.pos.x - 0.94f * isle_r + 2.9f, 5.0f, isle.pos.z + 18.0f}, false},
             {"wind isle, head at 20.1", ArenaId::BiomeIsland, IslandBiome::Wind, {-0.94f * wind_r, 18.85f, 18.0f}, true},
             {"fire isle, head at 20.1", ArenaId::BiomeIsland, IslandBiome::Fire, {-0.94f * fire_r, 18.85f, 18.0f}, false},
             {"fire isle, head at 16.4", ArenaId::BiomeIsland, IslandBiome::Fire, {-0.94f * fire_r, 15.15f, 18.0f}, true},
             {"the home fjord has no fall", ArenaId::BiomeIsland, IslandBiome(0), {-0.94f * fire_r, 15.15f, 18.0f}, false},
             {"a fortress has none", ArenaId::GuildFortress, IslandBiome(0), {-118.0f, 5.0f, 34.0f}, false},
         }) {
        SCOPED_TRACE(c.name);
        CombatantState st;
        EXPECT_EQ(should_quench_blazing_skull(st, c.feet, c.arena, c.biome, 1, nullptr), c.quench);
    }
}

// With a ship passed in, standing water is left out, and both the combatant and the ship's own
// position are tried against the curtains.
TEST(BlazingSkull, OnADeckOnlyFallingWaterCounts) {
    CombatantState st;
    ShipState ship;
    ship.pos = Vec3{500.0f, 0.0f, 500.0f};
    // Without a ship, feet at -3 in this spot would quench, since a standing body here is already
    // under at -1.56. The deck alone makes the difference.
    EXPECT_FALSE(should_quench_blazing_skull(st, Vec3{500.0f, -3.0f, 500.0f}, ArenaId::OpenOcean, IslandBiome(0), 1,
                                             &ship))
        << "a deck below the sea line is still a deck";
    EXPECT_TRUE(should_quench_blazing_skull(st, kUnderHubFall, ArenaId::GraveyardHub, IslandBiome(0), 1, &ship))
        << "the sheet on the head";
    // Puts the ship at the point that was tested over the feet before, 1.25 m above kUnderHubFall.
    // The combatant goes to the origin, which is dry in the hub, so only the ship can cause the
    // quench.
    ship.pos = kUnderHubFall + Vec3{0.0f, 1.25f, 0.0f};
    EXPECT_TRUE(should_quench_blazing_skull(st, Vec3{0.0f, 0.0f, 0.0f}, ArenaId::GraveyardHub, IslandBiome(0), 1,
                                            &ship))
        << "the ship in the curtain";
}

}  // namespace
}  // namespace tw::martial
