#pragma once
// The region's static scene and living world: static bodies and their
// metadata, obstacles, fire, flora, wildlife, terraforming, action ropes,
// slicks, struts, doors, quest contraptions and crows.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/sim/islands/fortress_gate.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/quests/trigger_circuit.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/scene/ladders_doors.h"
#include "server/sim/fire/fire_grid.h"
#include "shared/ecology/flammable_structure.h"
#include "server/physics/physics.h"
#include "shared/character/walker_sweep.h"
#include "server/sim/fire/building_fires.h"
#include "server/sim/islands/action_physics.h"
#include "server/sim/quests/quest_site.h"
#include "shared/base/math.h"
#include "shared/ecology/living_flora.h"
#include "shared/protocol/snapshot_ropes_crew.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/world/island_content.h"
#include "shared/world/ocean_waves.h"
#include "shared/world/terraform.h"

namespace tw {

struct RegionWorldState {
    // User data of every static shape.
    // What a static shape says of itself to the walker's low-shape rule.
    using StaticShapeMeta = WalkerShapeMark;
    // The region's names of the set pieces' runtime records.
    using ActionRopeRuntime = tw::ActionRopeRuntime;
    using HingedDoorRuntime = tw::HingedDoorRuntime;

    std::vector<phys::BodyId> static_bodies;
    std::vector<StaticShapeMeta> static_shape_metas;
    std::vector<IslandObstacle> island_obstacles;
    FireGridSim fire{};
    // The region's weather, evaluated by the fire step every tick; the fire
    // grid's wetness and storm values are copied from it.
    WeatherMode weather_mode = WeatherMode::Cycle;
    WeatherTracker weather_tracker{};
    WeatherSample weather_now{};
    double fire_step_ms = 0.0;   // wall-clock time of the last grid step (telemetry)
    LivingFloraSim flora{};
    int32_t flora_clock_offset = 0;
    std::vector<phys::BodyId> flora_trunk_bodies;
    StaticShapeMeta flora_trunk_meta{};
    phys::BodyId starter_mine_seal_body{};
    StaticShapeMeta starter_mine_seal_meta{};
    procgen::TerraformStack terraform{};
    std::vector<ActionRopeNet> action_ropes;
    std::unordered_map<uint16_t, ActionRopeRuntime> action_rope_runtime;
    std::vector<SurfaceSlickNet> surface_slicks;
    std::vector<WeakStrutNet> weak_struts;
    // Id counters of the set pieces; clear_action_physics starts them at 1 again.
    uint16_t next_action_rope_id = 1;
    uint16_t next_surface_slick_id = 1;
    uint16_t next_weak_strut_id = 1;
    std::vector<HingedDoorRuntime> hinged_doors;
    goals::TriggerCircuit trigger_circuit{};
    std::string quest_texts[2];
    std::vector<BoundOssuaryEntry> bound_ossuary;
    std::vector<CaveBatRoostNet> cave_bat_roosts;
    // Payload blocks of settled ropes, by rope id.
    std::unordered_map<uint16_t, phys::BodyId> rope_payload_bodies;
    // The weak struts' bodies, in the order of weak_struts (none = invalid id).
    std::vector<phys::BodyId> weak_strut_bodies;
    QuestCocoonState quest_cocoon{};
    QuestSiteState quest_site{};
    uint16_t quest_instance = 0;    // 1 once fitted out as a quest instance
    // The quest interaction records of the tick, taken by the hub each tick.
    struct QuestInteractionEvent {
        uint64_t player_id = 0;
        uint64_t entity_id = 0;
        uint8_t kind = 0;
        uint32_t value = 0;
    };
    std::vector<QuestInteractionEvent> quest_interactions;
    std::vector<CrowMurderNet> crow_flocks;
};

}  // namespace tw
