// Fitting out a quest island: the expedition basecamp, the sealed barrow's
// portcullis contraption (circuit, portcullis, tar slick, boulder trap, two
// ropes and the ground mark) and the Brood Spiderlings.
#include <algorithm>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/static_box_body.h"
#include "server/sim/islands/traps.h"
#include "server/sim/quests/quest_instance.h"
#include "server/sim/quests/quest_site.h"
#include "shared/character/walker_world.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

// The home fjord's frame; a biome island takes its trail bounds instead.
constexpr float kQiHomeBasecampBase_z = -40.5f;
constexpr Vec3 kQiHomeOrigin{-6.0f, 0.0f, 38.0f};
// Lifts above the ground of each placed point.
constexpr float kQiGroundLift_m = 0.05f;
constexpr float kQiTrapLift_m = 0.15f;
constexpr float kQiMobLift_m = 0.08f;
constexpr float kQiPortcullisLift_m = 1.95f;
constexpr Vec3 kQiPortcullisHalf = kQuestPortcullisHalf_m;
constexpr float kQiPortcullisFriction = 0.65f;
// The tar slick: kind 2, drifting, lasting a day.
constexpr uint8_t kQiSlickKind = 2;
constexpr Vec3 kQiSlickDrift{0.8f, 0.0f, -0.6f};
constexpr float kQiSlickStrength = 0.35f;
constexpr float kQiSlickLife_s = 86400.0f;
// The rope holding the boulder; the other rope carries its payload over the slick.
constexpr uint8_t kQiTrapRopeKind = 3;
constexpr float kQiTrapRopeAnchor_m = 3.2f;
constexpr float kQiTrapRopeLength_m = 2.4f;
constexpr uint8_t kQiSlickRopeKind = 0;
// Where the Brood Spiderlings stand, at most three.
constexpr float kQiMobPoints[3][2] = {{-16.0f, 16.0f}, {18.0f, -4.0f}, {-8.0f, -26.0f}};

}  // namespace

void ArenaSim::configure_quest_island(const QuestIslandSpec& spec) {
    QuestSiteState& q = quest_site;
    // 1. The frame: a biome island's trail bounds, else the home fjord's.
    float base_z = kQiHomeBasecampBase_z;
    Vec3 origin = kQiHomeOrigin;
    const IslandBiome biome = active_island_biome();
    if (arena == ArenaId::BiomeIsland && biome != IslandBiome::HomeFjord) {
        const IslandBiomeConfig& row = island_biome_config(biome);
        base_z = row.trail_end_z;
        origin = Vec3{0.0f, 0.0f, row.trail_start_z};
    }
    auto ground_point = [&](float x, float z, float lift) { return Vec3{x, quest_ground_height(x, z) + lift, z}; };

    // 2. The basecamp.
    q.basecamp = spec.basecamp;
    q.basecamp_lit = 0;
    if (spec.basecamp == 1) q.basecamp_point = ground_point(spec.basecamp_x, base_z + spec.basecamp_z, kQiGroundLift_m);

    // 3. The contraption.
    q.contraption = spec.contraption;
    q.unsealed = spec.contraption == 1 ? 0 : 1;
    if (phys::body_is_valid(q.portcullis_body)) phys::destroy_body(q.portcullis_body);
    q.portcullis_body = phys::BodyId{};
    if (spec.contraption == 1) {
        goals::TriggerCircuit& c = trigger_circuit;
        c.tag = spec.circuit.tag;
        c.node_count = std::min<uint8_t>(spec.circuit.node_count, goals::kCircuitNodesMax);
        c.output_node = spec.circuit.output_node;
        c.nodes = spec.circuit.nodes;
        c.reset_run_state();

        const float ox = origin.x, oz = origin.z;
        q.portcullis_point = ground_point(ox + spec.portcullis_x, oz + spec.portcullis_z, kQiPortcullisLift_m);
        if (phys::world_is_valid(world))
            q.portcullis_body = make_static_box(world, q.portcullis_point, Quat{}, kQiPortcullisHalf,
                                                kQiPortcullisFriction, nullptr);

        q.slick_point = ground_point(ox + spec.slick_x, oz + spec.slick_z, kQiGroundLift_m);
        q.slick_id = spawn_surface_slick(kQiSlickKind, q.slick_point, spec.slick_radius, kQiSlickDrift,
                                         kQiSlickStrength, 0);
        for (SurfaceSlickNet& s : surface_slicks) {
            if (s.id == q.slick_id && q.slick_id != 0) s.lifetime_s = kQiSlickLife_s;
        }

        q.trap_point = ground_point(ox + spec.trap_x, oz + spec.trap_z, kQiTrapLift_m);
        if (place_trap(TrapKind::RollingBoulder, q.trap_point, spec.trap_yaw, nullptr, false, 0, false,
                       TrapState::Armed, {}))
            q.trap_id = traps.back().net.id;

        q.trap_rope_id = spawn_action_rope(kQiTrapRopeKind, q.trap_point + Vec3{0.0f, kQiTrapRopeAnchor_m, 0.0f},
                                           kQiTrapRopeLength_m, 0, q.trap_id, 0.0f);
        q.slick_rope_id = spawn_action_rope(kQiSlickRopeKind, q.slick_point + Vec3{0.0f, spec.rope_height, 0.0f},
                                            spec.rope_length, 0, 0, 0.0f);
        q.ground_mark = ground_point(ox + spec.mark_x, oz + spec.mark_z, kQiGroundLift_m);
    }

    // 4. The Brood Spiderlings.
    const int mobs = std::min<int>(spec.mob_count, 3);
    for (int i = 0; i < mobs; ++i) {
        const Vec3 at = ground_point(kQiMobPoints[i][0], kQiMobPoints[i][1], kQiMobLift_m);
        spawn_dungeon_mob(spec.mob_archetype, 0, at, kBroodSpiderlingName);
    }
}

}  // namespace tw
