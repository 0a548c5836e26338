// The island's building table, blueprints, worker roles, supply cap and tech stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/sim/islands/island_rules.h"

namespace tw {
namespace {

// Fills in just the three fields that the supply cap, the tech stage and the prerequisite check
// are tested on; the rest of the record keeps its defaults. The default stage of 1 is the standing
// one, while 0 and 2 are used below for buildings that must not count.
IslandBuildingNet standing(uint8_t kind, uint8_t stage = 1, uint8_t flags = 0) {
    IslandBuildingNet b;
    b.kind = kind;
    b.construction_stage = stage;
    b.status_flags = flags;
    return b;
}

constexpr uint8_t kOssuary = static_cast<uint8_t>(IslandBuildingKind::OssuaryPit);
constexpr uint8_t kRulesKeep = static_cast<uint8_t>(IslandBuildingKind::StoneKeep);
constexpr uint8_t kBastion = static_cast<uint8_t>(IslandBuildingKind::GuildBastion);

TEST(IslandRules, EveryRowOfTheRuleTable) {
    // The four numbers of a cost are Timber, Cut Stone, Iron and vault gold, in that order, so
    // {40, 25, 12, 0} is 40 Timber, 25 Cut Stone, 12 Iron and no gold.
    struct Row {
        uint8_t stage, material;
        float hx, hy, hz;
        IslandCost cost;
        uint8_t units, prerequisite;
        bool waterfront;
    };
    // The row's position is the building kind, so the order of rows carries meaning and a row
    // inserted in the middle would shift the later kinds. In the prerequisite column 26 stands for
    // none and 8 for a keep of whatever sort; other values are the kind that must stand.
    const Row rows[26] = {
        {1, 0, 3.0f, 2.0f, 2.8f, {30, 10, 0, 0}, 4, 26, true},
        {2, 1, 3.2f, 2.2f, 2.9f, {50, 45, 20, 80}, 6, 12, false},
        {2, 0, 3.3f, 2.2f, 2.8f, {55, 30, 10, 60}, 5, 14, false},
        {2, 1, 3.45f, 3.2f, 3.3f, {45, 70, 15, 75}, 6, 11, false},
        {1, 0, 2.3f, 2.6f, 2.3f, {20, 15, 8, 0}, 3, 26, false},
        {2, 1, 3.8f, 3.2f, 3.4f, {50, 85, 20, 90}, 6, 11, false},
        {2, 1, 3.4f, 2.2f, 3.0f, {60, 65, 20, 85}, 6, 9, false},
        {1, 1, 2.9f, 2.1f, 2.7f, {35, 50, 10, 0}, 5, 26, false},
        {1, 0, 2.8f, 2.0f, 2.6f, {20, 0, 0, 0}, 3, 26, false},
        {1, 0, 2.7f, 2.0f, 2.5f, {30, 15, 0, 0}, 4, 8, false},
        {1, 0, 3.1f, 2.1f, 2.7f, {35, 10, 0, 0}, 4, 8, false},
        {1, 0, 2.9f, 2.0f, 2.6f, {30, 15, 0, 0}, 4, 8, false},
        {1, 0, 3.1f, 2.1f, 2.8f, {40, 25, 12, 0}, 5, 10, false},
        {1, 0, 2.9f, 2.0f, 2.6f, {40, 10, 0, 0}, 4, 10, true},
        {1, 0, 3.2f, 2.2f, 2.8f, {40, 20, 0, 0}, 4, 8, false},
        {1, 0, 2.4f, 2.0f, 2.2f, {14, 0, 0, 0}, 2, 10, false},
        {1, 1, 3.8f, 3.3f, 3.5f, {110, 120, 30, 200}, 8, 11, false},
        {2, 0, 3.6f, 2.4f, 3.2f, {75, 55, 10, 120}, 6, 16, false},
        {2, 1, 3.5f, 2.0f, 3.5f, {45, 75, 15, 100}, 5, 16, false},
        {2, 1, 3.8f, 2.4f, 3.3f, {95, 80, 25, 180}, 7, 16, true},
        {3, 1, 3.6f, 2.6f, 3.3f, {130, 160, 55, 650}, 9, 16, false},
        {3, 1, 3.8f, 2.6f, 3.4f, {140, 170, 50, 800}, 9, 20, false},
        {3, 1, 3.5f, 3.4f, 3.4f, {110, 180, 45, 700}, 9, 19, true},
        {4, 1, 4.2f, 3.5f, 4.0f, {240, 300, 110, 2000}, 12, 16, false},
        {4, 1, 3.4f, 2.3f, 3.1f, {140, 160, 60, 1200}, 8, 23, false},
        {4, 1, 3.6f, 3.2f, 3.5f, {160, 200, 80, 1500}, 10, 23, false},
    };
    for (uint8_t k = 0; k < 26; ++k) {
        const IslandBuildingRule r = island_rts_building_rule(k);
        const Row& e = rows[k];
        EXPECT_EQ(r.min_tech_stage, e.stage) << int(k);
        EXPECT_EQ(r.material, e.material) << int(k);
        EXPECT_FLOAT_EQ(r.half_extents.x, e.hx) << int(k);
        EXPECT_FLOAT_EQ(r.half_extents.y, e.hy) << int(k);
        EXPECT_FLOAT_EQ(r.half_extents.z, e.hz) << int(k);
        EXPECT_EQ(r.cost, e.cost) << int(k);
        EXPECT_EQ(r.required_units, e.units) << int(k);
        EXPECT_EQ(r.prerequisite, e.prerequisite) << int(k);
        EXPECT_EQ(r.waterfront, e.waterfront) << int(k);
    }
    // Above 24 the War Standard Sanctum's row; its default footprint is the fixed one.
    for (uint8_t k : {uint8_t{25}, uint8_t{26}, uint8_t{200}}) {
        EXPECT_EQ(island_rts_building_rule(k).cost, (IslandCost{160, 200, 80, 1500}));
        EXPECT_EQ(island_rts_building_rule(k).min_tech_stage, 4);
        // The default footprint comes from its own lookup, not from the rule row, so both have to
        // give the same size for kinds past the table's end.
        const Vec3 d = default_island_building_half_extents(k);
        EXPECT_FLOAT_EQ(d.x, 3.6f);
        EXPECT_FLOAT_EQ(d.y, 3.2f);
        EXPECT_FLOAT_EQ(d.z, 3.5f);
    }
    EXPECT_FLOAT_EQ(default_island_building_half_extents(3).y, 3.2f);
    // Kind 7 shows that the two lookups differ: its default half width is 3.0 but its rule row
    // says 2.9. Neither can stand in for the other.
    EXPECT_FLOAT_EQ(default_island_building_half_extents(7).x, 3.0f);
    EXPECT_FLOAT_EQ(default_island_building_half_extents(24).z, 3.1f);
}

TEST(IslandRules, NamesAndRoles) {
    EXPECT_STREQ(island_building_display_name(7), "Underground Vault Bunker");
    EXPECT_STREQ(island_building_display_name(17), "Tavern & Inn");
    EXPECT_STREQ(island_building_display_name(25), "War Standard Sanctum");
    // The name lookup ends differently from the rule lookup: kind 26 gets a name of its own here,
    // though its rule is still that of kind 25.
    EXPECT_STREQ(island_building_display_name(26), "Workshop");
    EXPECT_STREQ(island_worker_default_name(4), "RampartGuard");
    EXPECT_STREQ(island_worker_default_name(5), "SkeletonPeon");
    EXPECT_STREQ(island_worker_default_name(1), "IslandWorker");

    // Which kinds house which roles: a Smithy its blacksmith, a Stone Keep its
    // peons; none of these three kinds houses an alchemist.
    EXPECT_TRUE(island_building_houses_role(12, 0));
    EXPECT_TRUE(island_building_houses_role(16, 5));
    for (uint8_t kind : {12, 16, 8}) EXPECT_FALSE(island_building_houses_role(kind, 2)) << int(kind);
}

TEST(IslandRules, Blueprints) {
    // Blueprint prices are a separate list from the rule table. Blueprint 0 costs 10, 2, 2 and 25
    // gold, while the rule row of kind 0 asks 30, 10, 0 and 0.
    const IslandCost costs[7] = {{10, 2, 2, 25}, {12, 4, 4, 40}, {12, 4, 2, 40}, {8, 14, 4, 60},
                                 {6, 4, 4, 30},  {10, 18, 6, 80}, {14, 8, 6, 65}};
    const char32_t keys[7] = {U'D', U'F', U'L', U'T', U'W', U'G', U'K'};
    for (uint8_t i = 0; i < 7; ++i) {
        const rts::RtsBuildCatalogEntry* e = rts::find_blueprint(i);
        // Stops the test here on a null entry, since the lines below read through the pointer.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->index, i);
        EXPECT_EQ(e->cost, costs[i]);
        EXPECT_EQ(rts::find_blueprint_cost(i), costs[i]);
        EXPECT_EQ(e->key, keys[i]);
        const Vec3 d = default_island_building_half_extents(i);
        EXPECT_FLOAT_EQ(e->half_extents.x, d.x);
        EXPECT_FLOAT_EQ(e->half_extents.z, d.z);
        // This flag does not follow from the rule table's material: rows 1 and 6 have material 1
        // as well, yet their blueprints leave it at 0.
        EXPECT_EQ(e->always_cut_stone, (i == 3 || i == 5) ? 1 : 0);
    }
    EXPECT_STREQ(rts::find_blueprint(0)->name, "Harbor Store");
    EXPECT_EQ(rts::find_blueprint(7), nullptr);
    // Past the last blueprint the entry lookup gives null but the cost lookup still gives a price,
    // so a caller can't tell a bad index from the cost alone.
    EXPECT_EQ(rts::find_blueprint_cost(7), (IslandCost{10, 4, 2, 30}));
}

TEST(IslandRules, SupplyCapAndTechStageCountStandingBuildingsOnly) {
    // A bare island has room for one worker, and a stored stage of 0 is raised to 1.
    EXPECT_EQ(compute_island_worker_supply_cap({}), 1);
    EXPECT_EQ(compute_island_effective_tech_stage(0, {}), 1);
    EXPECT_EQ(compute_island_effective_tech_stage(3, {}), 3);

    std::vector<IslandBuildingNet> list;
    for (int i = 0; i < 5; ++i) list.push_back(standing(kOssuary));
    for (int i = 0; i < 4; ++i) list.push_back(standing(kRulesKeep));
    // The sum fits a base of 1, 4 for a pit and 2 for a keep: 1 + 5 * 4 + 4 * 2 = 29.
    EXPECT_EQ(compute_island_worker_supply_cap(list), 29);
    std::vector<IslandBuildingNet> nine(9, standing(kOssuary));
    // At 4 for a pit, nine pits would come to 1 + 36 = 37, so the 32 is the upper limit of the
    // cap.
    EXPECT_EQ(compute_island_worker_supply_cap(nine), 32);

    // A ruined keep and a keep foundation count for neither.
    const std::vector<IslandBuildingNet> not_standing = {standing(kRulesKeep, 1, kIslandFlagRuined), standing(kRulesKeep, 0),
                                                         standing(kRulesKeep, 2)};
    // The keep at stage 2 fails too, so a building counts when its stage is exactly the
    // constructed one, not when it is at least that.
    EXPECT_EQ(compute_island_worker_supply_cap(not_standing), 1);
    EXPECT_EQ(compute_island_effective_tech_stage(1, not_standing), 1);

    // The effective stage is the larger of the stored stage and what a standing building grants: 4
    // for the bastion, 3 for kind 21, 2 for a Stone Keep. A stored 3 beside a Stone Keep therefore
    // stays 3.
    EXPECT_EQ(compute_island_effective_tech_stage(1, {standing(kBastion)}), 4);
    EXPECT_EQ(compute_island_effective_tech_stage(3, {standing(kRulesKeep)}), 3);
    EXPECT_EQ(compute_island_effective_tech_stage(1, {standing(kRulesKeep)}), 2);
    EXPECT_EQ(compute_island_effective_tech_stage(1, {standing(21)}), 3);
    // A stored stage above 4 is passed through and not cut down to the highest stage in the rule
    // table.
    EXPECT_EQ(compute_island_effective_tech_stage(7, {standing(kBastion)}), 7);

    // Prerequisites: 8 is any keep; 26 is none.
    EXPECT_TRUE(island_prerequisite_stands(kAnyKeepPrerequisite, {standing(kBastion)}));
    EXPECT_FALSE(island_prerequisite_stands(kAnyKeepPrerequisite, {standing(kRulesKeep, 0)}));
    EXPECT_FALSE(island_prerequisite_stands(10, {}));
    // The value for none is met even by an empty list; otherwise nothing could be the first
    // building on a bare island.
    EXPECT_TRUE(island_prerequisite_stands(kNoPrerequisite, {}));
}

}  // namespace
}  // namespace tw
