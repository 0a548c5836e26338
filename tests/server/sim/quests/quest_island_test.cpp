#include <gtest/gtest.h>

#include <cstring>

#include "server/sim/quests/quest_site.h"
#include "server/sim/region_test_support.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/quests/quest_package.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

using region_test::make_region;

constexpr float kQitDt = 1.0f / 60.0f;

// A quest island region as the hub makes it: a biome island of the package's
// seed and biome.
std::unique_ptr<ArenaSim> qit_island(const QuestIslandSpec& spec) {
    auto sim = make_region();
    ProcgenDesc d;
    d.kind = 3;
    d.palette = static_cast<uint8_t>(spec.biome);
    d.seed = spec.island_seed;
    sim->set_arena_procgen(ArenaId::BiomeIsland, d);
    sim->configure_quest_island(spec);
    return sim;
}

int qit_spiderlings(const ArenaSim& sim) {
    int n = 0;
    for (const ArenaSim::CombatantSlot& s : sim.slots)
        n += s.active == 1 && std::strcmp(s.state.name, "Brood Spiderling") == 0 ? 1 : 0;
    return n;
}

TEST(QuestIsland, ThePackageFitsOutTheBarrowOnTheTrailBounds) {
    const QuestIslandSpec& spec = weavers_crag_quest_package().island;
    auto sim = qit_island(spec);
    const QuestSiteState& q = sim->quest_site;
    const IslandBiomeConfig& row = island_biome_config(spec.biome);
    // The basecamp from the upper trail bound; the barrow from the landing end.
    EXPECT_EQ(q.basecamp, 1);
    EXPECT_EQ(q.basecamp_lit, 0);
    EXPECT_FLOAT_EQ(q.basecamp_point.x, -8.5f);
    EXPECT_FLOAT_EQ(q.basecamp_point.z, row.trail_end_z - 38.0f);
    EXPECT_FLOAT_EQ(q.basecamp_point.y, sim->quest_ground_height(-8.5f, row.trail_end_z - 38.0f) + 0.05f);
    EXPECT_EQ(q.contraption, 1);
    EXPECT_EQ(q.unsealed, 0);
    EXPECT_FLOAT_EQ(q.portcullis_point.z, row.trail_start_z + 2.2f);
    EXPECT_FLOAT_EQ(q.portcullis_point.y, sim->quest_ground_height(0.0f, row.trail_start_z + 2.2f) + 1.95f);
    EXPECT_TRUE(phys::body_is_valid(q.portcullis_body));
    EXPECT_FLOAT_EQ(q.ground_mark.x, 2.8f);
    // The slick lasts a day; the trap is a boulder held by the rope tagged with its id.
    const SurfaceSlickNet* slick = nullptr;
    for (const SurfaceSlickNet& s : sim->surface_slicks) slick = s.id == q.slick_id ? &s : slick;
    ASSERT_NE(slick, nullptr);
    EXPECT_EQ(slick->kind, 2);
    EXPECT_FLOAT_EQ(slick->lifetime_s, 86400.0f);
    const ArenaSim::TrapSlot* trap = sim->find_trap(q.trap_id);
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->net.kind, 0);
    EXPECT_FLOAT_EQ(trap->net.pos.y, sim->quest_ground_height(-4.2f, row.trail_start_z) + 0.15f);
    int tagged = 0;
    for (const ActionRopeNet& r : sim->action_ropes) {
        if (r.id == q.trap_rope_id) tagged += r.load_counter == q.trap_id && r.kind == 3 ? 1 : 0;
        if (r.id == q.slick_rope_id) tagged += r.load_counter == 0 && r.kind == 0 ? 1 : 0;
    }
    EXPECT_EQ(tagged, 2);
    EXPECT_EQ(sim->trigger_circuit.node_count, 6);
    EXPECT_EQ(sim->trigger_circuit.tag, 1005u);
    EXPECT_EQ(qit_spiderlings(*sim), 3);
    // The snapshot shows the site: basecamp and sealed contraption.
    const WorldSnapshotMsg snap = sim->build_snapshot(0, 8);
    EXPECT_EQ(snap.goal_flags & 0x0F, kQuestFlagBasecamp | kQuestFlagContraption);
    EXPECT_EQ(snap.marker_a, q.basecamp_point);
    EXPECT_EQ(snap.marker_b, q.portcullis_point);
}

TEST(QuestIsland, CuttingTheSlickRopeRunsThePackageCircuitToTheGong) {
    auto sim = qit_island(weavers_crag_quest_package().island);
    region_test::place_player(*sim, 0, Vec3{40.0f, 30.0f, 40.0f});
    const phys::BodyId portcullis = sim->quest_site.portcullis_body;
    sim->sever_action_rope(sim->quest_site.slick_rope_id, 0);
    int ticks = 0;
    while (sim->quest_site.unsealed == 0 && ticks < 600) {
        sim->step_quest_contraption_and_interactions(kQitDt);
        ++ticks;
    }
    // The 0.45 s burn delay, then the 0.65 s bridge: about 66 ticks.
    EXPECT_NEAR(ticks, 66, 2);
    EXPECT_FALSE(phys::body_is_valid(portcullis));
    EXPECT_EQ(region_test::count_events(*sim, 113), 1);
    ASSERT_EQ(sim->quest_interactions.size(), 1u);
    EXPECT_EQ(sim->quest_interactions[0].value, 1005u);
    const WorldSnapshotMsg snap = sim->build_snapshot(0, 8);
    EXPECT_EQ(snap.goal_flags & 0x0F, kQuestFlagBasecamp | kQuestFlagContraption | kQuestFlagUnsealed);
}

TEST(QuestIsland, HomeFrameCapsAndAnOpenBarrow) {
    QuestIslandSpec spec = weavers_crag_quest_package().island;
    spec.mob_count = 5;          // at most three are placed
    spec.circuit.node_count = 40;  // cut to sixteen
    auto sim = make_region();    // the graveyard hub: the home fjord's frame
    sim->configure_quest_island(spec);
    EXPECT_EQ(qit_spiderlings(*sim), 3);
    EXPECT_EQ(sim->trigger_circuit.node_count, 16);
    EXPECT_FLOAT_EQ(sim->quest_site.basecamp_point.z, -40.5f - 38.0f);
    EXPECT_FLOAT_EQ(sim->quest_site.portcullis_point.x, -6.0f);
    EXPECT_FLOAT_EQ(sim->quest_site.portcullis_point.z, 38.0f + 2.2f);
    // Set up again without the barrow: the portcullis goes and the site counts as open.
    spec.contraption = 0;
    spec.mob_count = 0;
    const phys::BodyId old = sim->quest_site.portcullis_body;
    sim->configure_quest_island(spec);
    EXPECT_FALSE(phys::body_is_valid(old));
    EXPECT_EQ(sim->quest_site.contraption, 0);
    EXPECT_EQ(sim->quest_site.unsealed, 1);
    const WorldSnapshotMsg snap = sim->build_snapshot(0, 8);
    EXPECT_EQ(snap.goal_flags & kQuestFlagUnsealed, 0) << "the unsealed bit travels only with the contraption bit";
}

}  // namespace
}  // namespace tw
