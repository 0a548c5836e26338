/*
 * Pins how a plant slot and a clock time become a growth state, and how those states become props
 * and trunk colliders. plant() builds a living slot born at 1000 by default, so many tests pass
 * 1000 + age as the current time. The middle tests compare stages, yields and exact float bits,
 * first for plants and then for regrowth visuals. props_fixture() builds a small mixed simulation
 * that the last two tests hand to the prop and collider emitters at time 200000, so the birth
 * times in it fix the plants' ages.
 */
#include "shared/ecology/flora_plant_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "shared/ecology/living_flora.h"

namespace tw {
namespace {

// The default hash is 0x81. Its low byte sets how long a small plant takes to mature under slow
// growth, so tests of that spread pass their own hash. Fields not set here keep the defaults of
// FloraPlantSlot.
FloraPlantSlot plant(uint8_t species, uint32_t birth = 1000, uint32_t hash = 0x80u | 1u) {
    FloraPlantSlot p;
    p.species = species;
    p.birth_time = birth;
    p.hash = hash;
    p.scale = 1.0f;
    p.alive = 1;
    return p;
}

TEST(FloraPlantState, TreeStagesByAge) {
    struct Case { bool fast; uint32_t age; uint8_t stage; bool solid; int32_t timber; };
    // The fast steps lie at 5, 20, 50 and 100 percent of 9000 s: age 4500 is 0.5, which gives
    // stage 3, a solid trunk and 2 timber. Slow growth takes eight times as long, so stage 1
    // starts at 3600 s and stage 4 at 72000 s.
    const Case kCases[] = {
        {true, 0, 0, false, 0},    {true, 449, 0, false, 0},  {true, 450, 1, false, 0},
        {true, 1799, 1, false, 0}, {true, 1800, 2, false, 0}, {true, 4499, 2, false, 0},
        {true, 4500, 3, true, 2},  {true, 8999, 3, true, 2},  {true, 9000, 4, true, 4},
        {false, 71999, 3, true, 2}, {false, 72000, 4, true, 4}, {false, 3599, 0, false, 0},
    };
    for (const Case& c : kCases) {
        const FloraPlantState s = evaluate_flora_plant_state(plant(0), 1000 + c.age, c.fast, 1.0f);
        EXPECT_EQ(s.stage, c.stage) << c.age << (c.fast ? " fast" : "");
        EXPECT_EQ(s.solid, c.solid) << c.age;
        EXPECT_EQ(s.timber_yield, c.timber) << c.age;
        // A tree can be harvested from stage 2 on, but gathered in stage 2 alone; once the trunk
        // is solid, gathering ends.
        EXPECT_EQ(s.harvestable, c.stage >= 2) << c.age;
        EXPECT_EQ(s.gatherable, c.stage == 2) << c.age;
    }
    // A rate of 2 halves the time; a rate of 0 counts as 0.01.
    EXPECT_EQ(evaluate_flora_plant_state(plant(0), 1000 + 4500, true, 2.0f).stage, 4);
    // The expected age is written as a float product because 0.01f is not exactly 0.01, and the
    // exact comparison needs the same rounding.
    EXPECT_EQ(evaluate_flora_plant_state(plant(0), 1000 + 9000, true, 0.0f).age, 0.01f * 9000.0f);
}

// With birth 5000 and now 4000, a plain unsigned subtraction would wrap to 4294966296 s and yield
// a mature plant. The age has to be held at zero instead.
TEST(FloraPlantState, FutureBirthIsASeedling) {
    for (const uint8_t species : {0, 5, 8, 10, 13}) {
        const FloraPlantState s = evaluate_flora_plant_state(plant(species, 5000), 4000, false, 1.0f);
        EXPECT_EQ(s.age, 0.0f);
        EXPECT_EQ(s.growth, 0.0f);
        EXPECT_EQ(s.stage, 0);
    }
}

TEST(FloraPlantState, MorphSixIsTallerUpToTheCap) {
    FloraPlantSlot a = plant(1);
    FloraPlantSlot b = a;
    b.color_morph = 6;
    // 200000 s is well beyond the 72000 s at which slow trees reach stage 4, so both heights are
    // final ones.
    const FloraPlantState sa = evaluate_flora_plant_state(a, 1000 + 200000, false, 1.0f);
    const FloraPlantState sb = evaluate_flora_plant_state(b, 1000 + 200000, false, 1.0f);
    EXPECT_EQ(sa.height, 8.5f);  // 5.5 + 3 at scale 1
    EXPECT_EQ(sb.height, 8.5f);  // 9.52 capped
    // At scale 1 the cap hides the morph's factor. The smaller scale keeps both heights below 8.5,
    // so the full 1.12 shows in their ratio.
    a.scale = b.scale = 0.8f;
    const float ha = evaluate_flora_plant_state(a, 1000 + 200000, false, 1.0f).height;
    const float hb = evaluate_flora_plant_state(b, 1000 + 200000, false, 1.0f).height;
    EXPECT_FLOAT_EQ(hb / ha, 1.12f);
    EXPECT_EQ(evaluate_flora_plant_state(b, 1000 + 200000, false, 1.0f).tint, (Vec3{0.94f, 1.05f, 0.92f}));
    b.color_morph = 9;  // outside 1-7: the species colour
    EXPECT_EQ(evaluate_flora_plant_state(b, 1000, false, 1.0f).tint, (Vec3{0.96f, 1.04f, 0.86f}));
}

TEST(FloraPlantState, SmallPlantsByGrowth) {
    // Fast growth: every non-tree matures in 1200 s.
    struct Case { uint8_t species; uint32_t age; uint8_t stage; bool gather; bool harvest; int32_t y2, y3, y4; };
    // Growth is age / 1200. Species 5 changes stage at 96 (0.08), 600 (0.5), 1020 (0.85) and 1140
    // (0.95). Yield has its own thresholds: species 8 is already in stage 2 at 539 but gives
    // nothing until 540 (0.45), and its yield doubles from 3 to 6 at 1080 (0.9).
    const Case kCases[] = {
        {5, 95, 0, false, false, 0, 0, 0},   {5, 96, 1, false, false, 0, 0, 0},  {5, 600, 2, true, true, 0, 1, 0},
        {5, 1020, 3, true, true, 2, 3, 0},   {6, 1020, 3, true, true, 0, 3, 0},  {5, 1140, 4, true, true, 2, 3, 0},
        {8, 540, 2, true, true, 3, 0, 0},    {8, 1080, 3, true, true, 6, 0, 0},  {8, 539, 2, false, false, 0, 0, 0},
        {10, 780, 3, false, true, 0, 0, 1},  {10, 1080, 3, false, true, 0, 0, 2}, {13, 780, 3, true, true, 0, 0, 1},
        {14, 779, 2, false, false, 0, 0, 0}, {9, 2000, 4, false, true, 0, 0, 2},
    };
    for (const Case& c : kCases) {
        const FloraPlantState s = evaluate_flora_plant_state(plant(c.species), 1000 + c.age, true, 1.0f);
        // The cast to int matters because a uint8_t would be streamed as a character.
        SCOPED_TRACE(::testing::Message() << "species " << int(c.species) << " age " << c.age);
        EXPECT_EQ(s.stage, c.stage);
        EXPECT_EQ(s.gatherable, c.gather);
        EXPECT_EQ(s.harvestable, c.harvest);
        EXPECT_EQ(s.second_yield, c.y2);
        EXPECT_EQ(s.third_yield, c.y3);
        EXPECT_EQ(s.fourth_yield, c.y4);
        EXPECT_FALSE(s.solid);
        EXPECT_EQ(s.timber_yield, 0);
    }
    // Slow growth: the hash's low byte spreads maturation (shrub: 1 to 4 hours).
    EXPECT_EQ(evaluate_flora_plant_state(plant(5, 0, 0x01), 3643, false, 1.0f).growth, 1.0f);  // 3642.35 s
    // A low byte of 0xFF gives 3600 + 10800 * 255 / 255 = 14400 s, so an age of 3600 s is growth
    // 0.25. The byte 0x01 adds just 10800 / 255 = 42.35 s to the hour.
    EXPECT_LT(evaluate_flora_plant_state(plant(5, 0, 0xFF), 3600, false, 1.0f).growth, 0.26f);
}

TEST(FloraPlantState, GoldenBits) {
    struct Golden { uint8_t species; uint8_t morph; float scale; uint32_t age; bool fast; uint32_t height, mesh, shape, trunk_r, trunk_h; };
    // The trunk columns are zero for the small plants and also for the species-0 tree, which at
    // 2000 s is in stage 2 and not yet solid. The trees at 6500 s and 9500 s have trunks.
    const Golden kGolden[] = {
        // Reference bits from an independent single-precision evaluation of the rules.
{0, 0, 0.9f, 2000, true, 0x3F8D3A07, 0x3E363A5C, 0x3FCFB11D, 0x00000000, 0x00000000},
        {2, 6, 1.1f, 6500, true, 0x409DB22D, 0x3F398653, 0x3F907F6E, 0x3E3851EC, 0x40438B05},
        {4, 5, 1.2f, 9500, true, 0x40DAE147, 0x3F80C0C0, 0x3F800000, 0x3ED91687, 0x408353F8},
        {7, 3, 0.95f, 700, true, 0x3F3F851E, 0x3F222222, 0x3FB9999A, 0x00000000, 0x00000000},
        {8, 0, 1.0f, 900, true, 0x3F98A3D7, 0x3F551EB9, 0x3FECCCCD, 0x00000000, 0x00000000},
        {12, 4, 1.3f, 1100, true, 0x3F2BBBBB, 0x3F891111, 0x3EB33333, 0x00000000, 0x00000000},
    };
    for (const Golden& g : kGolden) {
        FloraPlantSlot p = plant(g.species);
        p.color_morph = g.morph;
        p.scale = g.scale;
        const FloraPlantState s = evaluate_flora_plant_state(p, 1000 + g.age, g.fast, 1.0f);
        SCOPED_TRACE(::testing::Message() << "species " << int(g.species));
        // Comparing bit patterns makes a change in the last binary digit fail, for instance from
        // reordered operations or from doubles in the middle of a formula.
        EXPECT_EQ(std::bit_cast<uint32_t>(s.height), g.height);
        EXPECT_EQ(std::bit_cast<uint32_t>(s.mesh_scale), g.mesh);
        EXPECT_EQ(std::bit_cast<uint32_t>(s.shape_ratio), g.shape);
        EXPECT_EQ(std::bit_cast<uint32_t>(s.trunk_radius), g.trunk_r);
        EXPECT_EQ(std::bit_cast<uint32_t>(s.trunk_height), g.trunk_h);
    }
}

TEST(FloraRegrowth, StagesAndGrownTrees) {
    struct Case { float f; uint8_t stage; int32_t trees; float growth; };
    // The input is clamped to 0..1 and NaN counts as 0, so -1 and NaN give stage 0 while 7 gives
    // growth 1. The pairs around 0.15, 0.4 and 0.85 show that a stage begins on its threshold, and
    // timber goes from 0 to 1 to 4.
    for (const Case& c : {Case{-1.0f, 0, 0, 0.0f}, Case{std::nanf(""), 0, 0, 0.0f}, Case{0.1499f, 0, 0, 0.1499f},
                          Case{0.15f, 1, 1, 0.15f}, Case{0.3999f, 1, 1, 0.3999f}, Case{0.4f, 2, 1, 0.4f},
                          Case{0.8499f, 2, 1, 0.8499f}, Case{0.85f, 3, 4, 0.85f}, Case{7.0f, 3, 4, 1.0f}}) {
        const RegrowthVisual v = evaluate_regrowth_visuals(c.f);
        EXPECT_EQ(v.stage, c.stage) << c.f;
        EXPECT_EQ(v.timber_yield, c.trees) << c.f;
        EXPECT_EQ(v.growth, c.growth) << c.f;
    }
    const RegrowthVisual stump = evaluate_regrowth_visuals(0.0f);
    EXPECT_EQ(stump.scale, 0.0f);
    EXPECT_EQ(stump.tint, (Vec3{0.18f, 0.15f, 0.14f}));
    const RegrowthVisual full = evaluate_regrowth_visuals(1.0f);
    EXPECT_EQ(full.scale, 1.0f);
    EXPECT_EQ(full.tint, (Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(full.primary_color, (Vec3{1.0f, 1.0f, 1.0f}));
    // Stage 3 has begun at 0.85, yet the colour is still short of white, which it reaches at 1.0.
    EXPECT_EQ(evaluate_regrowth_visuals(0.85f).primary_color, (Vec3{0.919f, 0.98800004f, 0.8920001f}));
    const RegrowthVisual mid = evaluate_regrowth_visuals(0.6f);
    EXPECT_EQ(std::bit_cast<uint32_t>(mid.scale), 0x3EFA4FA6u);
    EXPECT_EQ(std::bit_cast<uint32_t>(mid.tint.x), 0x3F40418Au);
    EXPECT_EQ(std::bit_cast<uint32_t>(mid.grass_density), 0x3E97E4B2u);
}

LivingFloraSim props_fixture() {
    LivingFloraSim sim;
    sim.reset_empty();
    sim.fast_growth = 0;
    FloraRemnant r;
    r.position = {1, 2, 3};
    r.yaw = 1.0f;
    r.created_time = 190000;
    // The four remnants differ in kind alone. At the ages used by the prop test, kinds 2 and 3
    // give no prop, so two come out.
    for (uint8_t kind = 0; kind < 4; ++kind) {
        r.kind = kind;
        sim.remnants.push_back(r);
    }
    auto add = [&](uint8_t species, uint32_t birth, bool alive) {
        FloraPlantSlot p = plant(species, birth);
        // The id is taken before the push and so equals the slot's index. The x position is the
        // same number, which lets a test tell the plants apart.
        p.id = static_cast<uint16_t>(sim.plants.size());
        p.position = {static_cast<float>(sim.plants.size()), 0.5f, 2.0f};
        p.yaw = 0.5f;
        p.lean = 0.04f;
        p.alive = alive ? 1 : 0;
        sim.plants.push_back(p);
    };
    // At 200000 the ages of the first three trees are 200000, 20000 and 5000 s. Against 72000 s
    // the last two are 0.28 and 0.07, hence stages 2 and 1.
    add(0, 0, true);        // grown tree at 200000
    add(1, 180000, true);   // tree at stage 2 (5.6 hours)
    add(2, 195000, true);   // tree at stage 1 (1.4 hours)
    add(10, 0, true);       // grown herb
    add(0, 0, false);       // dead
    add(3, 200000, true);   // just born: seedling
    return sim;
}

TEST(FloraProps, RemnantsThenPlants) {
    const LivingFloraSim sim = props_fixture();
    std::vector<PlacedWorldProp> out(1);  // never cleared
    scatter_living_flora_props(sim, 200000, 0, out);
    // The sum is the entry already in the vector, two stumps and four plants. The dead plant and
    // the seedling give no prop.
    ASSERT_EQ(out.size(), 1u + 2 + 4);
    EXPECT_EQ(out[1].kind, WorldKitId::FloraCharredSnag);
    EXPECT_EQ(out[1].scale, (Vec3{0.92f, 0.92f, 0.92f}));
    EXPECT_EQ(out[1].pos, (Vec3{1.0f, 2.0f - 0.02f, 3.0f}));
    EXPECT_EQ(out[1].non_solid, 1);
    EXPECT_EQ(out[2].kind, WorldKitId::FloraCutStump);
    EXPECT_EQ(out[2].scale.x, 0.95f);
    EXPECT_EQ(out[3].kind, WorldKitId::TreeHighlandPine);  // grown species 0
    EXPECT_EQ(out[3].non_solid, 0);
    EXPECT_EQ(out[3].variation, 0.0f * 0.07f + 0.5f);
    // A quaternion takes half angles, so yaw 0.5 appears as sin(0.25) and lean 0.04 as cos(0.02).
    EXPECT_FLOAT_EQ(out[3].rot.y, sin_f(0.25f) * cos_f(0.02f));
    EXPECT_EQ(out[4].kind, WorldKitId::TreeHighlandPine);  // stage 2 of species 1
    // The half-grown tree shares the grown tree's model but must not block movement.
    EXPECT_EQ(out[4].non_solid, 1);
    EXPECT_EQ(out[5].kind, WorldKitId::FernShrubClump);    // stage 1
    EXPECT_EQ(out[6].kind, WorldKitId::FloraSunHerb);
    EXPECT_EQ(out[6].pos.y, 0.5f - 0.03f);
    // No ground cover: only the solid grown tree of the plants.
    std::vector<PlacedWorldProp> sparse;
    scatter_living_flora_props(sim, 200000, -1, sparse);
    ASSERT_EQ(sparse.size(), 2u + 3);
    // Stumps vanish at 21600 scaled seconds (5400 with fast growth).
    struct Case { bool fast; uint32_t age; size_t stumps; };
    for (const Case& c : {Case{false, 21599, 2}, Case{false, 21600, 0}, Case{true, 5399, 2}, Case{true, 5400, 0}}) {
        LivingFloraSim s = sim;
        // Without plants, the number of props is the number of stumps.
        s.plants.clear();
        s.fast_growth = c.fast ? 1 : 0;
        std::vector<PlacedWorldProp> p;
        scatter_living_flora_props(s, 190000 + c.age, 0, p);
        EXPECT_EQ(p.size(), c.stumps) << c.age;
    }
}

TEST(FloraProps, TrunkBoxesOfSolidPlants) {
    const LivingFloraSim sim = props_fixture();
    std::vector<ScatterColliderBox> boxes;
    emit_living_flora_collider_boxes(sim, 200000, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    const FloraPlantState s = evaluate_flora_plant_state(sim.plants[0], 200000, false, 1.0f);
    // The centre is raised by half the trunk height, so the box stands on the plant's own y of
    // 0.5.
    EXPECT_EQ(boxes[0].center, (Vec3{0.0f, 0.5f + s.trunk_height / 2.0f, 2.0f}));
    EXPECT_EQ(boxes[0].half_extents, (Vec3{s.trunk_radius, s.trunk_height / 2.0f, s.trunk_radius}));
    EXPECT_EQ(boxes[0].color, s.tint);
    EXPECT_EQ(boxes[0].kind, ArenaObstacleKind::TreeTrunk);
    // The box stays axis-aligned although the plant has a yaw of 0.5 and a lean of 0.04.
    EXPECT_EQ(boxes[0].rotation, Quat{});
}

}  // namespace
}  // namespace tw
