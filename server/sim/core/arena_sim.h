#pragma once
// The authoritative simulation of one region (hub, arena, island, sea or
// dungeon): its physics world, 97 combatant slots, ships, props, traps and
// sub-simulations, its fixed-order 60 Hz step and the queues through which it
// hands its results to the region hub.
//
// One large plain record; the hub owns it through a unique pointer and never
// copies or moves it. Everything here runs on the owning thread unless a
// comment says otherwise.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/agents/reflex_brain.h"
#include "shared/agents/utility_planner.h"
#include "server/sim/islands/fortress_gate.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/quests/trigger_circuit.h"
#include "server/sim/world/doors_lifts.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/scene/ladders_doors.h"
#include "shared/items/class_shift.h"
#include "server/sim/naval/grapple_beams.h"
#include "server/sim/loadout/loadout_builds.h"
#include "server/sim/loadout/worn_items.h"
#include "server/sim/core/worker_pool.h"
#include "server/sim/movement/character_mover.h"
#include "server/physics/physics.h"
#include "server/sim/core/viewer_snapshot_scratch.h"
#include "server/sim/core/region_constants.h"
#include "server/sim/core/region_agents_state.h"
#include "server/sim/core/region_combat_state.h"
#include "server/sim/core/region_economy_state.h"
#include "server/sim/core/region_header_state.h"
#include "server/sim/core/region_island_state.h"
#include "server/sim/core/region_naval_state.h"
#include "server/sim/core/region_pets_mounts_state.h"
#include "server/sim/core/region_pod_state.h"
#include "server/sim/core/region_slots_state.h"
#include "server/sim/core/region_snapshot_state.h"
#include "server/sim/core/region_world_state.h"
#include "shared/character/landing.h"
#include "shared/character/skeleton_pose.h"
#include "shared/martial/bow_driver.h"
#include "shared/martial/conduit_rod.h"
#include "shared/martial/sling_driver.h"
#include "shared/martial/verlet_grapple.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/ecology/living_flora.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/lineage_traits.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/records.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/social_messages.h"
#include "shared/protocol/snapshot_extensions.h"
#include "shared/protocol/snapshot_pets_viewer.h"
#include "shared/protocol/snapshot_projectiles_fire.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/snapshot_ropes_crew.h"
#include "shared/protocol/snapshot_wildlife_traps.h"
#include "shared/protocol/structure_records.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/scene/arena_stations.h"
#include "shared/base/ids.h"
#include "shared/world/building_spec.h"
#include "shared/world/island_content.h"
#include "shared/scene/kelp_forest.h"
#include "shared/base/math.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/marine_fauna.h"
#include "shared/scene/water_column.h"
#include "shared/world/terraform.h"

namespace tw {

struct OceanWindState;
struct QuestInstanceSpec;
struct QuestIslandSpec;

// The data members live in the member groups above, one per sub-step area
// (see each header); the methods are here.
class ArenaSim : public RegionHeaderState,
                 public RegionSlotsState,
                 public RegionCombatState,
                 public RegionPodState,
                 public RegionNavalState,
                 public RegionEconomyState,
                 public RegionWorldState,
                 public RegionIslandState,
                 public RegionAgentsState,
                 public RegionPetsMountsState,
                 public RegionSnapshotState {
public:
    // ---- construction ----
    ArenaSim();
    ~ArenaSim();
    ArenaSim(const ArenaSim&) = delete;
    ArenaSim& operator=(const ArenaSim&) = delete;
    ArenaSim(ArenaSim&&) = delete;
    ArenaSim& operator=(ArenaSim&&) = delete;

    // ---- struck world objects (struck_ropes_struts.cpp, struck_structures.cpp) ----

    struct RopeTieoff {
        bool valid = false;
        Vec3 foot{};     // the post's foot on the floor
        Vec3 knot{};     // 0.88 m above the foot
        Vec3 upper{};    // the line's upper end, at the anchor's height
    };
    Vec3 action_rope_anchor_world(const ActionRopeNet& rope) const;
    Vec3 action_rope_payload_world(const ActionRopeNet& rope) const;
    RopeTieoff action_rope_tieoff_world(const ActionRopeNet& rope) const;
    bool sever_action_rope(uint16_t rope_id, uint64_t cutter_entity_id);
    bool shatter_weak_strut(uint16_t strut_id, uint64_t breaker_entity_id);
    void cut_quest_cocoon(uint64_t player_id, uint64_t cutter_entity_id);
    // The world-object pass of a swinging slot's blade sample: cur this tick,
    // mid halfway from the previous one. Runs before the sweep against bones.
    void strike_world_objects_for_sample(int slot, const Vec3& cur, const Vec3& mid);
    // An axe's sample bursts the first hinged door in reach open, away from
    // the striker, once per swing; true when it did.
    bool strike_hinged_door_for_sample(int slot, const Vec3& cur);
    // A hub gate stays shut to a blade or kick of a striker in recent combat.
    bool hinged_door_spares_striker(int slot, const HingedDoorRuntime& door) const;
    // A player's crushing or chopping sample takes one resource: a ready node
    // of a kind the weapon takes, else (chopping) the nearest grown tree.
    // True when it took one; the swing then takes no more.
    bool strike_resources_for_sample(int slot, const Vec3& cur);
    // The nearest grown tree in a chopping blade's reach, unless its grove is
    // still regrowing; true when felled.
    bool fell_tree_for_sample(int slot, const Vec3& cur);
    // The first active ore vein off cooldown in a crushing blade's reach.
    bool strike_ore_vein_for_sample(int slot, const Vec3& cur);
    // A burning striker's blade lights the first touch-hole in reach.
    bool strike_ship_touchholes(int slot, const Vec3& cur);
    // A sweep hit on the world near the starter mine's face takes one hit from it.
    bool strike_starter_mine(int slot, const Vec3& hit_point);
    // Floor under a point for struck objects: the procedural layout when the
    // region has one (and `layout_ok`), else the arena floor query.
    float struck_floor_y(float x, float y, float z, bool layout_ok) const;
    bool damage_building_at_point(const Vec3& point, float damage, bool crushing, bool breaker, bool explosive,
                                  bool incendiary, uint64_t attacker_entity_id, uint64_t attacker_player_id);
    bool try_ignite_ship_cannon_touchhole(ShipSlot& ship, const Vec3& point, uint64_t igniter_entity_id);
    void record_personal_island_crime(uint64_t offender_id, uint64_t owner_id, uint8_t kind, const Vec3& pos);
    // Building part damage, removal and the island's buildings (destructible_buildings.cpp).
    bool remove_destructible_building_by_id(uint16_t id, bool debris, uint64_t attacker_entity_id);
    bool damage_building_part_by_id(uint16_t id, uint8_t slot, uint8_t levels, uint64_t attacker_entity_id,
                                    uint64_t attacker_player_id);
    void sync_personal_island_from_destructible_slot(const DestructibleBuildingNet& record);
    // Full repair of a building; false when no building has the id or it is burning.
    bool repair_destructible_building(uint16_t id);
    // Whether that part of the building may catch fire.
    bool is_building_slot_flammable(const DestructibleBuildingNet& record, const procgen::BuildingSpec& spec,
                                    uint8_t part) const;
    // Empties the region's building list and destroys its bodies (destructible_buildings.cpp).
    void clear_destructible_buildings();
    // Rebuilds the solid parts of the buildings whose layout changed and the
    // record list; with `bump`, a change moves the revision.
    void sync_dirty_destructible_buildings(bool bump);
    // The building slot with the id, or null.
    DestructibleBuildingSlot* building_slot_of(uint16_t id);
    const DestructibleBuildingSlot* building_slot_of(uint16_t id) const;
    // Remakes building_nets from the slots, in slot order.
    void refresh_building_nets();
    // Seeds the list for the region's arena (the hub's five buildings, a biome
    // island's settlement, a fortress's towers, keep and gate, a personal
    // island's buildings) and gives them their bodies.
    void seed_destructible_buildings_for_arena();
    // False, with nothing changed, at 48 buildings or for a record with a non-finite place.
    bool add_island_building(const IslandBuildingNet& building);
    void configure_personal_island(uint64_t owner_id, const std::string& name, uint32_t vault_gold,
                                   uint16_t dock_skull_trophies);
    // ---- the personal island (server/sim/islands) ----
    void set_personal_island_identity(const std::string& island_id, const std::string& owner_warrior_id, bool known);
    void credit_personal_island_vault(uint32_t amount, bool count_trophy);
    void set_personal_island_vault_gold(uint32_t gold, uint16_t trophies, bool set_trophies);
    bool is_island_steward_authorized(uint64_t player_id, uint32_t guild_id, bool steward) const;
    bool is_player_authorized_for_island_rts(uint64_t player_id, std::string* reason) const;
    bool is_island_under_active_attack() const;
    bool can_issue_overhead_rts_command(uint64_t player_id, uint32_t guild_id, bool steward,
                                        bool guild_members_allowed) const;
    bool toggle_island_dueling_ring(uint64_t player_id, uint32_t guild_id, bool steward);
    bool is_player_commanding_war_room_table(uint64_t player_id) const;
    // Combatant id of the hired worker, 0 when none. name null: the role's default name.
    uint64_t hire_island_worker(uint8_t role, const char* name);
    void register_or_sync_rts_worker(uint16_t worker_id, uint64_t combatant_id, uint8_t role, const Vec3& pos);
    bool place_rts_building(uint64_t player_id, uint8_t kind, const Vec3& pos, float yaw, std::string* reason,
                            bool pay_cost, uint32_t guild_id, bool steward);
    bool demolish_rts_building(uint64_t player_id, uint16_t building_id, uint32_t guild_id, bool steward);
    bool pave_island_slate_road(uint64_t player_id, const Vec3& from, const Vec3& to, uint32_t guild_id,
                                bool steward);
    bool issue_rts_unit_order(uint64_t player_id, uint8_t order_kind, const Vec3& target, uint16_t value,
                              const std::vector<uint16_t>& unit_ids, uint32_t guild_id, bool steward);
    uint64_t train_rts_worker(uint64_t player_id, uint8_t role, uint32_t guild_id, bool steward);
    bool upgrade_island_tech_stage(uint64_t player_id, uint8_t stage, uint32_t guild_id, bool steward);
    bool operate_rts_gatehouse(uint64_t player_id, uint16_t gate_id, uint32_t guild_id, bool steward);
    bool ring_warning_bell(uint64_t player_id);
    bool seal_underground_bunker();
    bool collect_island_batches(uint64_t player_id);
    bool deliver_island_crate(uint16_t building_id, uint8_t units, bool completes_upgrade);
    // The island floor under p probed from p.y + probe (with a layout; else p.y).
    float island_floor_under(const Vec3& p, float probe) const;
    // The pad and access road of a placed building; `before` the list before it was added.
    void lay_island_building_terrain(const IslandBuildingNet& b, const std::vector<IslandBuildingNet>& before);
    // The building out of the island, the fire list, the destructible slots and the paid books.
    void remove_island_building_everywhere(uint16_t building_id);
    // Opens (1) or closes (0) the layout's doors and gates, rebuilding the static world on a change.
    void set_passage_open(uint8_t open);
    // The RTS command card (rts_commands.cpp). purse: the player's wallet gold, null when absent (counts as 0).
    bool handle_island_rts_command(uint64_t player_id, const IslandRtsCommandMsg& msg, std::string* reason,
                                   uint32_t* purse);
    bool has_active_island_raiders_or_siege() const;
    bool rts_build(const IslandRtsCommandMsg& msg, std::string* reason,
                   const std::function<const char*(const IslandCost&)>& short_of,
                   const std::function<void(const IslandCost&)>& pay);
    bool rts_unit_order(const IslandRtsCommandMsg& msg, std::string* reason);
    bool rts_train(uint64_t player_id, const IslandRtsCommandMsg& msg, std::string* reason,
                   const std::function<const char*(const IslandCost&)>& short_of,
                   const std::function<void(const IslandCost&)>& pay);
    // Parts of the island step (island_step.cpp).
    void step_island_intruders();
    void step_island_shelter(float dt);
    void step_island_worker_job(size_t index, float dt);
    // Walks a worker toward a spot; true once within arrive_m (horizontal).
    bool move_island_worker(IslandWorkerNet& w, CombatantState& st, const Vec3& spot, float arrive_m, float speed_mps,
                            float dt);

    // ---- the tick ----
    void step();

    // Sub-steps, in the order step() runs them.
    void expire_ghosts();
    void age_cut_kelp();
    void step_hub_colosseum_and_forest_trap(float dt);
    void step_quest_contraption_and_interactions(float dt);
    void step_ocean_ships();
    // Open ocean: every player aboard a ship that has just come within
    // landing reach of a dock is queued to be landed there (dock_disembarks).
    void queue_dock_landings();
    void step_ocean_megafauna();
    void step_whale_belly_hazards();
    // Starts the whale-belly delve: monsters, the stranded captain and his ropes.
    void init_whale_belly_encounter();
    void step_monster_alife_and_flow_fields();
    void partition_combat_islands();
    void step_ai_bots_pass();
    void step_ai_bot(int slot);
    // The island worker override; its shared writes are held in the slot's
    // ai_deferred_writes entry and queued on island_deferred_writes.
    bool step_rts_worker_bot_override(int slot, ClientInputMsg& out);
    // Remakes rts_route_closures when the island's buildings moved, before the AI jobs read it.
    void refresh_rts_route_closures();
    // Applies one slot's held-back override writes and clears them.
    void apply_worker_override_writes(int slot);
    bool is_direct_line_obstructed_by_flow_walls(const Vec3& from, const Vec3& to) const;
    // Does any flow wall stand (a blocking custom box, a barrier not removed)?
    // False means no line is obstructed by one.
    bool flow_walls_stand() const;

    // ---- flow fields and wandering monsters (server/sim/alife) ----
    // The RTS field toward a goal (cached, rebuilt when the buildings or
    // burning obstacles changed), or null when it cannot be built. The
    // pointer is valid until the next call; inside the parallel bot pass use
    // sample_rts_flow_field_for_goal, which holds the cache's lock throughout.
    const FlowFieldGrid<64>* ensure_rts_flow_field_for_goal(const Vec3& goal);
    bool sample_rts_flow_field_for_goal(const Vec3& goal, const Vec3& pos, Vec3& out);
    // The cache key of a goal as things stand (cell, hub frame, buildings, burning obstacles).
    RtsFlowFieldKey rts_flow_field_key(const Vec3& goal) const;
    void add_custom_flow_obstacle_box(const FlowObstacleBox& box);
    void clear_custom_flow_obstacles();
    // The ground under a wandering monster (procedural level floor or arena floor).
    float alife_ground_height(float x, float z) const;
    // The arena's wandering packs on their patrol routes, at tier 3; the hub
    // seeds them once when it makes the graveyard hub. Returns how many.
    size_t seed_wandering_monster_packs();
    // In a pod mesh: empties the seeded packs whose home lies in another
    // pod's cell, so each pack lives on one pod. Returns how many.
    size_t release_wandering_packs_owned_elsewhere();
    void step_mover_and_combat(int slot);
    void step_riderless_mounts();
    void separate_and_pose_pass();
    void sync_bone_bodies(int slot, const SkeletonPose& pose);
    void step_blade_clashes();
    void step_spear_brace_impales();
    void step_jousting_lance_impacts();
    void step_blade_tracers(int slot, const SkeletonPose& pose);
    void check_blade_against_kraken_and_whale(int slot, const SkeletonPose& pose);
    // A cut arm: its piece, rescue, crates, events and the maw's share.
    void handle_kraken_sever_result(const KrakenSeverResult& r, uint64_t attacker, const ShipState* ship,
                                    uint64_t player_id, uint64_t ship_id);
    void handle_kraken_maw_damage(float damage, uint64_t attacker, uint64_t player_id, uint64_t ship_id);
    // A direct cut of arm `tentacle` at `joint`, for tools: the arm's own ship
    // (when it grips one still in the region) carries the piece; the cut is
    // handled as a blade's would be. True when it cut.
    bool sever_kraken_tentacle_at_joint(int tentacle, int joint, uint64_t entity_id, uint64_t player_id,
                                        uint64_t ship_id);
    void step_kick_check(int slot, const SkeletonPose& pose);
    void step_projectiles_and_barriers();
    void step_physics();
    void floor_loose_props();
    void sync_ocean_ships_post_step();
    void press_mount_and_doors();
    void step_hinged_doors();
    void step_toggle_door(HingedDoorRuntime& door);
    void step_swing_gate(HingedDoorRuntime& door);
    void step_pet_menagerie(bool forced);
    // Pieces of the pet step and its operations (pets/pet_menagerie.cpp).
    int pet_owner_slot(uint64_t player_id) const;   // first occupied non-bot slot of the player, -1
    void sync_player_pet_slots(uint64_t player_id);
    void send_pet_foraging(uint64_t player_id, PetSpecies species);
    bool pet_fight_near(const Vec3& at) const;
    void step_pet_spirit_expiry(int64_t now);
    void step_pet_perch_behaviour(int64_t now);
    void step_pet_loose_roamers(float dt);
    void step_pet_companions(int64_t now, float dt);
    // ---- ships (server/sim/naval) ----
    // Puts a combatant (by entity id) on a ship's deck at a deck-local point; false when either is missing.
    bool set_combatant_ship_attachment(uint64_t combatant_id, uint64_t ship_id, const Vec3& local_pos,
                                       const Vec3& local_vel, float yaw, float pitch, bool take_helm);
    // A floating crate of a sea monster; the oldest goes when the region holds 64.
    uint64_t spawn_megafauna_flotsam_crate(const Vec3& pos, uint8_t kind, uint16_t count);
    uint64_t spawn_ship(uint64_t owner, const Vec3& pos, float heading, const char* name);
    // A ship handed over from another region: a new id, no helmsman.
    uint64_t import_ship_state(const ShipState& state);
    void create_ship_body(ShipSlot& ship);
    void update_ship_mass(ShipSlot& ship);
    void destroy_ship_body(ShipSlot& ship);
    bool damage_ship_hull(uint64_t ship_id, float damage, uint64_t attacker_id);
    void sink_ship(size_t index);
    void attach_to_ship_from_world(CombatantState& state, const ShipState& ship);
    bool board_ship(uint64_t player_id, uint64_t ship_id);
    bool engage_wind_warp(uint64_t player_id, uint8_t target, int32_t a, int32_t b);
    // The helmsman's pick on the sea chart (the input's destination 1-7) engages wind warp toward it.
    bool engage_wind_warp_from_chart(uint64_t player_id, uint8_t chart_pick);
    // Ends wind warp and caps the horizontal speed at `limit` (<= 0 stops; kWarpNoSpeedLimit none).
    void disengage_ship_wind_warp(ShipSlot& ship, uint8_t sail_state, uint8_t sail_level, float limit);
    void set_player_chart_pin(uint64_t player_id, bool active, uint8_t chart_kind, int32_t a, int32_t b);
    uint64_t spawn_cannon_projectile(uint64_t shooter_id, uint64_t ship_id, uint8_t kind, const Vec3& muzzle,
                                     const Vec3& direction, float speed, float damage, const Vec3& ship_velocity);
    bool winch_nearest_flotsam(uint64_t player_id);
    bool stage_ship_clear_of_whale_maw(uint64_t ship_id, const Vec3& maw, Vec3* out_surface);
    static constexpr float kWarpLeaveSpeedLimit = 54.0f;
    static constexpr float kWarpNoSpeedLimit = 1e30f;
    // What the helm (or the wind warp) asks of a ship this tick.
    struct HelmCommand {
        float steer = 0.0f;
        float throttle = 0.0f;
        float speed_cap = -1.0f;
    };
    void step_ship_interact_pass();
    bool interact_on_ship(int slot);
    bool interact_brig_cannons(int slot, ShipSlot& ship);
    bool pick_up_ordnance_prop(int slot);
    void leave_ship_for_boarding(CombatantSlot& slot);
    void add_ship_ropes(const ShipSlot& ship);
    void add_flotsam(FlotsamSlot crate);
    bool ship_protected_from_damage(const ShipSlot& ship) const;
    int ship_helm_slot(const ShipState& ship) const;
    bool ship_in_colosseum_pool(const ShipState& ship) const;
    void step_one_ship(size_t index, float t, const OceanWindState& wind);
    HelmCommand read_helm_and_set_sails(ShipSlot& ship);
    void steer_wind_warp(ShipSlot& ship, int8_t sail_press, HelmCommand& cmd);
    void apply_ship_forces(ShipSlot& ship, float t, const OceanWindState& wind, const HelmCommand& cmd);
    void step_sinking_ship(size_t index);
    void step_brig_cannons(ShipSlot& ship);
    void deliver_or_overflow_item(uint64_t player_id, const InventoryItem& item);
    std::vector<procgen::SunkenWreckSite> wreck_scratch_;  // the salvage walk's sites, reused
    // Step 2 of the post-physics pass, and again on the last pass (which also
    // keeps the colosseum's brigs in the pool).
    void keep_ship_off_coast(ShipSlot& ship, bool last_pass);
    void push_ship_out_of_great_whales(ShipState& ship);
    void douse_ship_under_waterfall(ShipState& ship);
    // The place alone: the hub outside its pool, a biome island's dock (every
    // spot of biome 0), the ocean's safe water, elsewhere the protected flag.
    // The outlaw mark is the protected flag's own rule, not ramming's.
    bool ship_protected_by_place(const ShipState& ship) const;
    void fire_harbour_defences();
    void collide_ships_with_ships();
    void press_tourney_rack_and_banner();
    void press_colosseum_controls();
    void press_war_room_and_seats();
    void count_down_tracer_cooldowns();
    void press_resource_turn_in();
    void press_resource_nodes();
    void press_sealed_tomb();
    void press_guild_fortress();
    void handle_bucket_requests();
    void press_help_and_pets();
    void press_graft_and_bone_club();
    void press_hub_teleports_and_ropes();
    void press_ship_and_vault();
    void press_salvage_and_ranged();
    void press_ground_loot();
    void press_fallback();
    void step_fire_and_regrowth();
    // Parts of the fire step (server/sim/fire/region_fire.cpp).
    void step_fire_against_flora();
    void step_ship_deck_fires();
    void step_blazing_skull(int slot);
    void step_warrior_in_fire(int slot);
    float head_height_of(const CombatantState& st) const;
    // The fire grid's arson handler: the island crime and event 39.
    void handle_arson(const ArsonEvent& e);
    // The fortress's siege workshop, mess roof and keep, owned by the defending guild.
    void add_fortress_flammable_structures();
    // Building part fires (server/sim/fire/building_fires.cpp).
    void step_destructible_building_fires(float dt);
    bool ignite_building_part_at(const Vec3& point, uint64_t igniter, uint64_t player, bool force);
    // Tar alight around a point (every cell within the radius, rain or not);
    // event 37 when anything caught.
    bool ignite_tar_patch_at(const Vec3& point, float radius, uint64_t igniter, uint64_t player);
    bool can_ignite_structure_for(uint64_t player) const;
    bool can_damage_or_ignite_building(const DestructibleBuildingNet& building, uint64_t player) const;
    void step_wildlife();
    // Startles every settled bat roost within radius of point (traps springing);
    // how many.
    uint32_t trigger_bat_disturbance(const Vec3& point, float radius, uint64_t actor_id);
    void step_personal_island(float dt);
    void step_rts_workers(float dt);
    // Parts of the RTS worker step (rts_worker_step.cpp).
    void step_idle_rts_worker(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt);
    void step_rts_worker_task(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt);
    void step_rts_worker_gather(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt);
    void step_rts_worker_deliver(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at);
    void step_rts_worker_douse(RtsWorkerSnapshotNet& w, const Vec3& at);
    void step_rts_worker_repair(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, const Vec3& at, float dt);
    void rts_worker_repair_step(RtsWorkerSnapshotNet& w, RtsWorkerRuntime& rt, DestructibleBuildingNet& b, int part);
    void aim_rts_worker_at_depot(RtsWorkerSnapshotNet& w, const Vec3& at) const;
    void fell_rts_candidate_tree(const rts::PeonGatherCandidate& c);
    void complete_island_building_rebuild(uint16_t id);
    // The ready gather nodes (and, in the hub, harvest-ready trees) of a material (0 any).
    void collect_rts_gather_candidates(uint8_t material, std::vector<rts::PeonGatherCandidate>& out) const;
    // Burning and heating fire cells of the ground within radius burn out.
    void douse_fire_cells_near(const Vec3& centre, float radius);
    // Puts out the buildings on fire within radius (horizontal); returns how many.
    int douse_building_fires_near(const Vec3& centre, float radius);
    // The fortress's two default workers, when it has none yet.
    void spawn_default_rts_workers();
    // The starter mine's iron; at 0 its adit is carved open. Only on an active island record.
    void set_starter_mine_iron_remaining(uint16_t iron);
    // The iron left in the starter mine, as workers, blades and breaches leave it.
    uint16_t starter_mine_iron_remaining() const;
    // The gate stands whole again: full hit points, no breach, passage closed.
    void restore_fortress_gate_whole();
    void step_traps(float dt);
    // Traps (server/sim/islands/traps.cpp, trap_step.cpp). place_trap adds a
    // trap or refuses, writing the refusal to reason (may be null).
    bool place_trap(TrapKind kind, const Vec3& position, float yaw, std::string* reason, bool check_layout,
                    uint64_t builder_id, bool consume_mechanism, TrapState state, const std::string& backend_id);
    bool rearm_trap(uint16_t trap_id, uint64_t player_id, bool spend_reagents);
    std::string trap_vesk_id(uint16_t trap_id) const;
    const TrapSlot* find_trap(uint16_t trap_id) const;
    // The graveyard's spiral tunnel boulder: created at its trip stone, or the existing one re-armed.
    void arm_spiral_tunnel_boulder();
    void step_action_physics(float dt);
    // Action ropes, slicks and struts (server/sim/islands/action_physics.cpp):
    // each spawn returns the new id, 0 when refused.
    uint16_t spawn_action_rope(uint8_t kind, const Vec3& anchor, float length, uint64_t carrier, uint16_t tag,
                               float yaw);
    uint16_t spawn_surface_slick(uint8_t kind, const Vec3& position, float radius, const Vec3& drift, float strength,
                                 uint64_t ship = 0);
    uint16_t spawn_weak_strut(const Vec3& post, const Vec3& platform);
    void clear_action_physics();
    size_t pinned_prop_count() const;
    // The step's parts.
    void step_action_ropes(float dt);
    void step_weak_struts(float dt);
    void step_surface_slicks(float dt);
    int find_rope_cutter_slot(const ActionRopeRuntime& rt) const;
    void strike_under_rope_payload(ActionRopeNet& rope, ActionRopeRuntime& rt);
    void land_rope_payload(ActionRopeNet& rope, ActionRopeRuntime& rt);
    void rehang_action_rope(ActionRopeNet& rope);
    phys::BodyId make_weak_strut_platform(const WeakStrutNet& strut);
    void step_first_rise_onboarding(float dt);
    // The colosseum step's numbered parts (colosseum.cpp).
    void step_colosseum_flood(float dt);
    void clear_colosseum_floor_doors(float dt);
    void fade_colosseum_brigs();
    void release_colosseum_leavers();
    void step_colosseum_match(float dt);
    void step_quintains(float dt);
    bool colosseum_brig_raised(uint64_t ship_id) const;
    bool colosseum_brig_out(uint64_t ship_id) const;
    // The quest step's parts (quest_contraption.cpp) and the onboarding's (first_rise.cpp).
    void burn_brood_silk_webs();
    void press_quest_interactions();
    // Fits the region out as a quest instance (quest_instance.cpp).
    void configure_quest_instance(const QuestInstanceSpec& spec);
    // Fits the region out as a quest island (quest_island.cpp).
    void configure_quest_island(const QuestIslandSpec& spec);
    // The tick's quest interaction records; the region's queue is left empty.
    std::vector<QuestInteractionEvent> drain_quest_interactions();
    void step_quest_contraption(float dt);
    void step_quest_circuit_timers(float dt);
    void roll_quest_boulder();
    // Triggers circuit node `index` of kind `kind`: off, idle and of that kind,
    // it starts its delay or turns on and the graph is evaluated.
    void trigger_circuit_node(uint8_t index, uint8_t kind);
    // The island ground under (x, z), interpolated on the 2 m cell's triangle.
    float quest_ground_height(float x, float z) const;
    // Is a warrior with a blazing skull within r of p (3-D)? The first in slot order.
    bool blazing_warrior_near(const Vec3& p, float r, int* first_slot) const;
    void end_onboarding(CombatantSlot& s, bool completed);
    // The mid-hill ring law: toggled (event 67, returns the new law) or set quietly.
    uint8_t toggle_midhill_ring_law(uint64_t player_id);
    void set_midhill_ring_law(martial::RingLaw law);
    // Gives up a downed warrior: dead in the dungeons, sanctum, fortress and
    // belly, placed at its respawn point elsewhere; false when not downed.
    bool forfeit_downed_player(uint64_t player_id);
    void step_summon_plates(float dt);
    void settle_alarm();
    void step_loose_props();
    void drift_flotsam();
    void step_swing_hit_timers();
    void sync_slot_hud_state(int slot);

    // ---- blade hits (blade_ray.cpp, bone_hits.cpp, severing.cpp,
    // shattering.cpp, barriers.cpp, blade_tracers.cpp) ----
    // One landed, glancing, parried or refused blow of a melee weapon on a bone.
    void resolve_bone_hit(int attacker_slot, int victim_slot, BoneId bone, const Vec3& point, const Vec3& dir,
                          float power, const Vec3& blade_velocity, bool& glanced);
    void sever_bones(int slot, uint16_t mask, const Vec3& dir, float force, const SkeletonPose& pose);
    void shatter_skeleton(int slot, const Vec3& point, const Vec3& dir, float force);
    // ---- water (swimming.cpp) ----
    // Crushing pressure at depth metres under the surface, then breath; each
    // true when the body was shattered (the tick ends). open_ocean: the
    // ocean's safe zones spare the body.
    bool apply_marrow_pressure(int slot, float depth, bool open_ocean);
    bool apply_breath(int slot, const AquaticEnvSample& env, bool open_ocean);
    // The open ocean's climb out of the water onto a sea-floor step; true
    // when it took the body up (position and velocity set).
    bool try_sea_floor_mantle(int slot, float move_x, float move_z, float surface_y);
    // ---- the fallen (downed.cpp) ----
    // One tick of a downed or reviving combatant, in place of every other stage.
    void step_downed(int slot);
    void step_temp_barriers();
    // ---- the pod mesh (mesh_ghosts.cpp, mesh_combat.cpp, mesh_authority.cpp) ----
    // Binds the region to its pod and the hub's quadtree; a pod id raises the
    // entity id counter into the pod's own range; the wandering packs whose
    // home another pod owns are left to that pod.
    void configure_mesh_cell(uint16_t pod, const ElasticQuadtreeMesh* mesh);
    void refresh_ghost_bridge_tick(uint64_t id);
    const CombatantState* find_ghost_combatant(uint64_t id) const;
    void ingest_halo_snapshot(const HaloSnapshotPacket& packet);
    void prune_authority_epochs();
    // One packet per pod owning a cell within 60 m of this region's entities, by pod.
    std::vector<HaloSnapshotPacket> build_outbound_halo_snapshots() const;
    // Inserts or overwrites the ghost of an entity another pod owns.
    void make_ghost(uint64_t id, uint16_t owner, uint32_t epoch, uint8_t kind, const WorldPosMm10& pos,
                    const CombatantState& state, bool state_in_metres);
    void import_handed_off_projectile(const ProjectileHandoffMsg& msg);
    // A neighbouring pod's blow on one of ours: checked, bounded and resolved;
    // the events it caused for the attacker's pod, none when refused.
    std::vector<CrossCellCombatEventMsg> apply_cross_cell_hit_claim(const CrossCellHitClaimMsg& claim);
    void apply_cross_cell_combat_event(const CrossCellCombatEventMsg& msg);
    uint32_t entity_authority_epoch(uint64_t id) const;
    void set_entity_authority_epoch(uint64_t id, uint32_t epoch);
    bool can_import_authority_epoch(uint64_t id, uint32_t epoch) const;
    std::vector<uint64_t> authoritative_transferable_entities() const;
    bool export_entity_for_authority_transfer(uint64_t id, uint16_t target, AuthorityTransferMsg& msg, bool detach,
                                              bool* tier1_detached = nullptr, uint16_t* pack_id = nullptr,
                                              uint8_t* member_slot = nullptr);
    // The entity's id here, 0 when refused (epoch, no slot, bad values).
    uint64_t import_entity_from_authority_transfer(const AuthorityTransferMsg& msg, bool is_player);
    bool revoke_superseded_entity(uint64_t id, uint16_t pod, uint32_t epoch, const WorldPosMm10& pos,
                                  const CombatantState& state);
    std::vector<uint64_t> drain_superseded_players();
    void sample_mesh_fine_cell_body_loads(const ElasticQuadtreeMesh& mesh,
                                          std::unordered_map<uint32_t, uint32_t>& loads) const;
    // The swing has just begun: empties its record of what it struck.
    void begin_swing(int slot);
    // Whether the slot's current swing or kick has struck anything yet.
    bool swing_struck_something(int slot) const;
    // The swing ends in recovery lasting `fraction` of the weapon's recovery time.
    void end_swing_with_recovery(int slot, float fraction);
    // ---- interaction handlers of other subsystems (true = acted) ----
    bool try_mount_or_dismount_interact(int slot);
    // Takes every action rope with this id out of the region, with its runtime and payload body.
    void remove_action_rope(uint16_t id);
    bool try_toggle_hinged_door_interact(int slot);
    bool assume_war_room_command(uint64_t player_id, uint32_t guild_id, bool steward);
    bool release_war_room_command(uint64_t player_id);
    bool try_turn_in_carried_resources(uint64_t player_id);
    bool claim_sealed_tomb(uint64_t player_id);
    bool harvest_timber_or_repair(uint64_t player_id);
    // Stage 3 of the timber interaction: one carried unit rebuilds or mends a building in reach.
    bool build_with_carried_materials(CombatantSlot& s, const Vec3& me);
    bool try_greet_or_feed_nearby_pet(int slot);
    bool trigger_mausoleum_kinematic_lift_interact(int slot);
    bool graft_nearest_limb_for_slot(int slot);
    bool graft_nearest_limb(uint64_t player_id);
    // Whether solid world (static bodies or the arena's fixed colliders) blocks the line from one point to the other.
    bool raycast_hits_world_obstacle(const Vec3& from, const Vec3& to) const;
    bool try_pickup_loose_bone_club(int slot);
    bool release_rope_swing(uint64_t player_id);
    bool grab_boss_climb(uint64_t player_id);
    bool release_boss_climb(uint64_t player_id, bool fling);
    void step_mausoleum_kinematic_lift(float dt);
    // A player's rattle emote and shanty instrument (false: refused).
    bool trigger_rattle_emote(uint64_t player_id, RattleEmoteKind kind);
    bool handle_shanty_action(uint64_t player_id, const ShantyActionMsg& msg);
    bool grab_rope_swing(uint64_t player_id, uint16_t rope_id);
    bool try_ranged_contextual_interact(int slot);
    bool try_sling_fallback_stone_scoop(int slot);
    bool douse_with_bucket(uint64_t player_id);
    bool refill_bucket_at_barrel_or_water(uint64_t player_id);
    bool harvest_living_flora_or_charcoal(uint64_t player_id);
    bool try_salvage_sunken_wreck(int slot);
    bool toggle_ship_helm(uint64_t player_id);
    bool try_pickup_ground_loot_for_slot(int slot, bool* grapple_reset);
    void reset_colosseum_match_vessels();
    // ---- the guild fortress gate and siege (fortress_gate.cpp) ----
    void configure_guild_fortress(uint32_t guild_id, bool siege_active, uint16_t gate_hp, uint16_t gate_max);
    // True when the gate took the blow.
    bool damage_fortress_gate(uint64_t player_id, float damage);
    void sync_fortress_gate_to_destructible_slot();
    bool repair_fortress_gate();
    // The gate's hit points and maximum as players see them: rounded to the
    // nearest whole point (halves away from zero), the hit points never below
    // 0 and the maximum never below 1.
    uint16_t fortress_gate_hp() const;
    uint16_t fortress_gate_max_hp() const;
    void reset_fortress_siege_capture();
    void set_player_guild(uint64_t player_id, uint32_t guild_id, const std::string& tag);
    // The plunder crates the player's combatant carries by hand (at most 255).
    void set_player_plunder_crates(uint64_t player_id, uint8_t count);
    void set_sky_beacon_visual(bool visible, uint8_t variant, uint8_t boss_kind, int32_t cell_x, int32_t cell_z,
                               uint16_t seconds);
    void trigger_starter_mine_breach(uint64_t combatant_id, uint64_t player_id);
    // Lights tar, the fire grid or the whale belly's powder at a point; true when something caught.
    bool ignite_fire_at(const Vec3& point, uint64_t owner_id, uint64_t source_id, bool flag = false);
    // Sets a ship's deck alight at a ship-local point; refused in heavy rain and on protected ships.
    bool ignite_ship_fire(uint64_t ship_id, const Vec3& local_point, uint64_t igniter, uint64_t player);
    // Sets off the first armed trap the struck point reaches.
    bool try_trigger_trap_at_point(const Vec3& point, uint64_t striker_id);
    void save_slot_base_build(int slot);
    bool relocate_player(uint64_t player_id, const Vec3& pos, float yaw);
    // The floor that supports (x, y, z); ceiling, when given, is only lowered.
    float eval_support_floor_y(float x, float y, float z, float* ceiling = nullptr) const;
    // ---- pet memories and opinions (pets/pet_dreams.cpp) ----
    // One fresh episode for the player's pets (the subject cut to 32 characters).
    void record_player_adventure_episode(uint64_t player_id, uint8_t kind, std::string_view subject, int64_t time_s);
    // How a's pets feel about b; a friendly change is felt both ways.
    void record_inter_player_pet_affinity(uint64_t a, uint64_t b, int32_t delta, bool shipmate);
    // Folds the player's fresh episodes into the dream.
    void consolidate_player_pet_dreams(uint64_t player_id);
    // A combatant popped out of a hearth's exit chest here: its player's pets
    // remember the escape and dream. The hub tells the region directly, as the
    // arrival is the hub's own event and never passes through emit.
    void pets_dream_of_exit_chest_arrival(uint64_t actor_entity_id);

    // ---- combatant slots and bone bodies (combatant_slots.cpp) ----
    int alloc_slot();
    // A woken wandering monster takes a slot: the slot index, -1 when refused
    // (no slot, or the graveyard hub's plaza).
    int materialize_tier1_monster(const Tier1PromotionEvent& event);
    // A carried limb falls along the flight (or straight down at rest) when
    // its projectile ends; where the projectile sticks it is nailed as a
    // pinned prop (the oldest loose, unpinned prop other than a cache makes room).
    void drop_carried_limb_from_projectile(ProjectileSlot& p);
    void pin_severed_limb_at(const ProjectileSlot& p, const Vec3& point, const Vec3& normal);
    // A spell's splash on the target slot (spell_splash.cpp); returns the damage dealt.
    float apply_spell_splash_damage(int caster_slot, uint64_t caster_id, int target_slot, float damage,
                                    const Vec3& hit_point, const Vec3& impulse_dir, float shatter_force);
    // A player's risen thralls still standing.
    uint32_t count_active_risen_thralls(uint64_t player_id) const;
    int free_slot_count() const;
    void create_bone_bodies(int slot);
    void destroy_bone_bodies(int slot);
    Vec3 pick_spawn_point(int index, bool alternate) const;
    void reset_combatant(int slot, const Vec3& pos);
    uint8_t effective_slot_disposition(int slot) const;
    // Bone bodies destroyed and the slot freed (active 0).
    void free_slot(int slot);

    // ---- engagement and alliance (engagement.cpp) ----
    // Are a and b on one side? Pure; reads the region state only.
    bool is_allied_combatant(const CombatantState& a, const CombatantState& b) const;
    // May attacker a strike target b here and now? Pure.
    bool can_combatants_engage(const CombatantState& a, const CombatantState& b) const;

    // Whether the personal island's worker with that combatant id is sheltering
    // in the bunker; false for id 0 or while the island is not active.
    bool is_worker_sheltered(uint64_t id) const;
    // ---- the harbour town and the hub's per-player services (quests/hub_town.cpp) ----
    // The graveyard hub's NPCs and harbour workers, once.
    void spawn_hub_town_npcs();
    // A peaceful town bot tethered where it stands: its slot, -1 when none could be spawned.
    int spawn_town_npc(const char* name, LoadoutId loadout, const Vec3& pos, float yaw, float tether_m, bool sheathed);
    void set_player_outlaw_state(uint64_t player_id, uint8_t brand, uint32_t bounty);
    // A short spoken line (cleaned to 48 characters and six words); false when refused.
    bool trigger_emote_bark(uint64_t player_id, std::string_view text);
    void set_player_crew_id(uint64_t player_id, uint32_t crew);
    void mark_player_voice_speaking(uint64_t player_id);
    void set_sealed_tomb(const std::string& a, const std::string& b, const std::string& c);
    void set_player_tomb_eligibility(uint64_t player_id, bool eligible);

    // ---- bots, neutral NPCs, dungeon mobs and raid bosses (bots_npcs.cpp) ----
    // Each returns the new combatant's id, 0 when no slot could be taken.
    uint64_t spawn_bot(LoadoutId loadout);
    uint64_t spawn_tethered_bot(LoadoutId loadout, const Vec3& anchor, float leash, const char* name,
                                float max_health);
    uint64_t spawn_neutral_bot(LoadoutId loadout, const Vec3& anchor, float leash, const char* name,
                               float max_health);
    void spawn_gloaming_barrows_bots();
    // ring 1 graveyard pit, 2 pirate cove; 0 at the ring's cap or without a free slot.
    uint64_t summon_argonaut_ring_duelist(int ring);
    uint64_t spawn_dungeon_mob(MobArchetype archetype, LoadoutId loadout, const Vec3& pos, const char* name);
    uint64_t spawn_raid_boss(RaidBossKind kind, const Vec3& pos, const char* name);
    bool set_combatant_disposition(uint64_t id, NpcDisposition disposition);
    uint8_t combatant_disposition(uint64_t id) const;
    // Attacker slot struck victim slot: a living neutral bot remembers it.
    void record_slot_provocation(int victim_slot, int attacker_slot);
    // A fresh hostile AI slot with the loadout's preset; -1 when none is free.
    int take_npc_slot(LoadoutId loadout, uint8_t mob_archetype);

    // ---- player roster and input intake (player_roster.cpp) ----
    const CombatantState* add_player(uint64_t player_id, LoadoutId loadout, const char* name, bool rising);
    const CombatantState* add_player_at(uint64_t player_id, LoadoutId loadout, const char* name, const Vec3& pos,
                                        float yaw, bool rising);
    const CombatantState* add_player_internal(uint64_t player_id, LoadoutId loadout, const char* name,
                                              bool at_position, const Vec3& pos, float yaw, bool rising);
    void set_player_identity(uint64_t player_id, std::string_view name, LoadoutId loadout);
    bool set_player_race(uint64_t player_id, uint8_t race);
    void set_player_stats(uint64_t player_id, uint16_t kills, uint16_t deaths);
    void set_player_ping(uint64_t player_id, uint16_t ms);
    void remove_player(uint64_t player_id);
    const CombatantState* find_player_combatant(uint64_t player_id) const;
    // The player's own live slot (never one of its mercenaries), or null.
    CombatantSlot* find_player_slot(uint64_t player_id);
    const CombatantSlot* find_player_slot(uint64_t player_id) const;
    // Whether the player struck or was struck within the last `seconds`.
    bool is_player_in_recent_combat(uint64_t player_id, float seconds) const;
    // Whether a tomb has been resolved into the region (its tomb id is set).
    bool has_sealed_tomb() const { return !sealed_tomb_a.empty(); }
    int player_count() const;
    int living_bot_count() const;
    void apply_player_input(uint64_t player_id, const ClientInputMsg& msg);

    // ---- mercenaries and tactical callouts (mercenaries.cpp) ----
    // The new combatant's id; 0 = refused (nothing changed).
    uint64_t hire_mercenary(uint64_t owner, uint8_t merc_class, LoadoutId loadout, const char* name,
                            int32_t veteran_value, uint8_t relic_tier, std::string contract_id,
                            const MercenarySpec* spec);
    int count_player_mercenaries(uint64_t owner) const;
    bool dismiss_mercenaries(uint64_t owner, bool all, std::vector<std::string>* contracts_out);
    std::vector<MercenarySpec> export_player_mercenaries(uint64_t owner, bool include_fallen) const;
    bool issue_tactical_callout(uint64_t player_id, uint8_t callout, uint64_t target_id);

    // ---- loadout defaults (loadout_defaults.cpp) ----
    void init_default_backpack(int slot);
    void init_default_hotbar(int slot);
    bool activate_hotbar_slot(int slot, uint8_t cell);
    bool activate_player_hotbar_slot(uint64_t player_id, uint8_t cell);
    // Takes weapon w up from hotbar cell `cell` with off-hand o (the hotbar's weapon change).
    void take_up_weapon(int slot, uint8_t cell, uint8_t w, uint8_t o);
    // The Grappling Hook's rope laid between the two hands, ready to whirl.
    void lay_grapple_rope_in_hands(int slot);

    // ---- builds, equipment, ground loot, class shifts, intake and wallet
    // (loadout_builds.cpp, equipment_actions.cpp, ground_loot.cpp,
    // class_shifts.cpp, intake_wallet.cpp). Every per-player operation finds
    // the live human slot of the player id and refuses (false, 0, nothing)
    // when there is none. ----
    bool apply_authoritative_build(uint64_t player_id, LoadoutId loadout, const SavedBuildConfig* build);
    bool can_defer_authoritative_build(uint64_t player_id) const;
    bool player_has_modified_build(uint64_t player_id) const;
    bool apply_player_saved_build(uint64_t player_id, const SavedBuildConfig& build, bool keep_condition);
    // Keeps the build worn before the first piece of merchant test gear.
    void take_pre_merchant_copy(int slot);
    void restore_slot_from_pre_merchant(int slot);
    bool restore_player_from_pre_merchant(uint64_t player_id);
    bool player_has_merchant_test_gear(uint64_t player_id) const;
    bool player_gear_value_eligible(uint64_t player_id) const;
    // The own grapple rope back in its stowed state, its whirl and own rope ids cleared.
    void stow_own_grapple(int slot);
    // Carried ship ordnance falls from the hands as a loose prop with that
    // velocity (world m/s); nothing without ordnance.
    void drop_carried_ordnance(int slot, const Vec3& velocity);
    // The one-shot requests before the machines (request_stage.cpp): loot,
    // drop, whistle, sheathe and the special and grapple gating.
    void step_slot_requests(int slot);
    // Cycles carried ordnance on a brig's deck (weapon special); true when
    // the special was the ordnance's.
    bool cycle_carried_ordnance(int slot);
    // A hit or a fall breaks the slot's channels off: ordnance dropped, an
    // equip action lost, the hearth sack dropped with its cooldown, a class
    // shift aborted half dressed, the war table left; the cast kind cleared.
    // The hit reaction itself is the caller's.
    void interrupt_active_channels(int slot, uint64_t attacker_id, const Vec3& hit_point);
    // Limbs, health and stamina restored, the build marked changed and not owned, saved and re-posed.
    void finish_fresh_rig(int slot);
    // The slot's maximum health (the anatomy's first value when unset).
    float slot_max_health(int slot) const;

    bool apply_equip_action(uint64_t player_id, const EquipActionMsg& msg);
    void finish_equip_channel(int slot);
    // `item` in: the vault item; out: the piece it displaced (or empty).
    bool apply_vault_item_swap(uint64_t player_id, InventoryItem& item, EquipSlotTarget target, uint8_t place,
                               std::vector<InventoryItem>& displaced);
    bool unequip_slot_to_vault(uint64_t player_id, EquipSlotTarget target, uint8_t place, InventoryItem& out);
    void set_player_hearth_bind(uint64_t player_id, HearthBindKind kind);
    void set_player_vanity(uint64_t player_id, const VanityLoadout& vanity);
    void trigger_jaw_clack(uint64_t entity_id, float seconds);
    // At a friendly vault chest or stand, in the personal crypt, or idle on safe ground.
    bool slot_at_vault(int slot) const;
    // Pieces of the equip actions.
    InventoryItem* free_cell_for_offhand(CombatantSlot& s, uint8_t source_index);
    void apply_class_preset_at_once(int slot, uint8_t preset);
    bool unequip_to_backpack(int slot, const EquipActionMsg& msg);
    bool merchant_try_on(int slot, const EquipActionMsg& msg);
    bool start_skull_oil(int slot, const EquipActionMsg& msg);
    // The cell a container index names (0..11 backpack, 100..109 intake), or null.
    static InventoryItem* container_cell(CombatantSlot& s, uint8_t index);
    // Pet actions 17-19 and 21 (pet_actions.cpp).
    bool perch_pet(int slot, const EquipActionMsg& msg);
    bool unperch_pet(int slot, const EquipActionMsg& msg);
    bool feed_pet(int slot, uint8_t container_index);
    bool grant_starter_familiar_at_spot(int slot);
    // The starter familiar's spot at p (0 or 1, its position into spot), or -1.
    int starter_familiar_spot(const Vec3& p, Vec3* spot) const;
    // ---- a player's pets (pets/pet_menagerie.cpp); player 0 owns none ----
    // The player's record, created when missing (second: created now).
    std::pair<PlayerPetMenagerieState&, bool> ensure_player_menagerie(uint64_t player_id);
    const PlayerPetMenagerieState* find_player_menagerie(uint64_t player_id) const;
    // Empties a socket (taken modulo 4); the species that sat there into out.
    bool clear_player_pet_perch(uint64_t player_id, PetPerchSocket socket, PetSpecies* out);
    // A pet onto a socket; an unforced prime pet follows on the ground instead.
    bool set_player_pet_perch(uint64_t player_id, PetPerchSocket socket, PetSpecies species, bool force);
    void feed_player_prime_spirit(uint64_t player_id, int64_t duration_s, int64_t now_s);
    void expire_player_prime_spirit(uint64_t player_id, int64_t now_s);
    void sync_slot_pet_perches(CombatantSlot& slot);
    // A starter Tomb Spider or Crypt Mouse; refused while a pet is perched unless forced.
    bool grant_player_starter_familiar(uint64_t player_id, PetSpecies species, bool force);
    // The custom class's action slot for a hotbar cell; `handled` false when
    // the plain cell applies.
    bool run_class_action(int slot, uint8_t cell, bool& handled);
    // Feeds the pet from the first stack of `reagent_kind` (intake, then
    // backpack); with none, from the prime spirit's stock when `stock_fallback`.
    bool feed_pet_from_cells(int slot, uint8_t reagent_kind, bool stock_fallback);
    // A class action's command code 0..19.
    bool run_class_command(int slot, uint8_t code);

    bool start_player_class_shift(uint64_t player_id, uint8_t class_index, bool force);
    void complete_class_shift_channel(int slot);
    void abort_class_shift_half_dressed(int slot, bool drop_pouch);
    void sync_player_custom_classes(uint64_t player_id, const std::vector<CustomClassConfig>& classes,
                                    const std::array<uint8_t, 3>& field_sack, uint8_t active_index, bool keep_mode);
    void export_player_class_runtime(uint64_t player_id, uint8_t& active_index, uint8_t& broken_slots, bool& aborted,
                                     float& cooldown_s, bool* class_active) const;
    void import_player_class_runtime(uint64_t player_id, uint8_t broken_slots, bool aborted, float cooldown_s,
                                     bool class_active);

    bool push_player_intake_item(uint64_t player_id, const InventoryItem& item);
    std::vector<InventoryItem> flush_player_intake(uint64_t player_id);
    void restore_player_intake(uint64_t player_id, const std::array<InventoryItem, 10>& items);
    // Items that neither find a cell nor can lie on the ground (pets, unknown
    // categories, a prop that could not be made) are appended to `kept` for
    // the caller's custody; with no `kept` they stay in the list's tail.
    void restore_player_intake_overflow(uint64_t player_id, const std::vector<InventoryItem>& items,
                                        std::vector<InventoryItem>* kept);
    void drop_player_intake_items(uint64_t player_id, std::vector<InventoryItem>* kept);
    uint32_t player_wallet_gold(uint64_t player_id) const;
    void set_player_wallet_gold(uint64_t player_id, uint32_t gold);
    // Saturates at the largest u32 instead of wrapping.
    void credit_player_gold(uint64_t player_id, uint32_t amount);
    bool is_player_on_safe_auto_bank_ground(uint64_t player_id) const;
    void restore_player_build(uint64_t player_id, const PlayerBuildHandoff& handoff);
    bool export_player_ranged_inventory(uint64_t player_id, martial::RangedFamilyInventory& out,
                                        martial::RangedFamilyInventory* pre_merchant_out) const;
    // How an item flies when it is dropped, per category: half extents,
    // velocity and spin (a reagent uses only velocity and spin).
    struct ItemDropMotion {
        Vec3 half[3]{};     // weapon, off-hand, armour piece
        Vec3 vel[4]{};      // weapon, off-hand, armour piece, reagent
        Vec3 spin[4]{};
    };
    // Drops an item of the slot's combatant as a loose prop at `at`; the prop
    // id, or 0 when the item cannot lie on the ground (pets, unknown
    // categories) or no prop could be made, and the caller keeps it.
    uint64_t drop_item_as_prop(int slot, const InventoryItem& item, const Vec3& at, const ItemDropMotion& motion);
    // Gold worth of the gear an outlaw loses when it dies (whole gold).
    int estimate_bloodied_gear_value_gold(const CombatantState& state) const;
    // A reagent item as a loose prop: a Bloodied claim (kind 2) falls as the
    // cache that takes the player's held claim along, any other reagent as a
    // Reagent Pouch (kind 27) that carries the reagent kind and count. The
    // prop id; 0 for any other item or when no prop could be made.
    uint64_t drop_reagent_item_prop(uint64_t player_id, const InventoryItem& item, const Vec3& at, const Vec3& vel,
                                    const Vec3& spin);

    // ---- viewer snapshot (viewer_snapshot.cpp) ----
    WorldSnapshotMsg build_snapshot(uint64_t viewer, size_t max_combatants) const;
    // The same into a reused message (its lists keep their capacity).
    void build_snapshot_into(uint64_t viewer, size_t max_combatants, WorldSnapshotMsg& out) const;
    // The parts of build_snapshot_into, for building many viewers at once:
    // advance_flora_sync makes the build's only writes (the viewer's flora
    // resend entry and the shared flora blob) and says whether this snapshot
    // carries the blob; call it for each viewer on one thread.
    // prepare_snapshot_share gathers, on the same thread, what every viewer's
    // snapshot of the region as it stands shares (with_records: also each
    // combatant's encoded record; batch: a tag the caller may check).
    // build_viewer_snapshot then only reads the region and the share, so
    // builds with their own scratch and message may run on many threads at
    // once. Without combatant_states the message's combatant list is left
    // empty and the scratch holds the combatants chosen, which
    // encode_chosen_combatants turns into the encoded list for
    // tw::encode_snapshot.
    bool advance_flora_sync(uint64_t viewer) const;
    void prepare_snapshot_share(bool with_records, uint64_t batch) const;
    const SnapshotShare& snapshot_share() const { return snapshot_share_; }
    void build_viewer_snapshot(uint64_t viewer, size_t max_combatants, bool flora_blob, ViewerSnapshotScratch& scratch,
                               WorldSnapshotMsg& out, bool combatant_states) const;
    const std::vector<EncodedCombatant>& encode_chosen_combatants(ViewerSnapshotScratch& scratch) const;
    // build_snapshot_into, then tw::encode_snapshot into a reused buffer; the message length.
    size_t build_and_encode_snapshot(uint64_t viewer, size_t max_combatants, WorldSnapshotMsg& scratch,
                                     std::vector<uint8_t>& buffer) const;
    uint8_t compute_boss_combat_intensity() const;

    // ---- events and queues ----
    void emit(CombatEventKind kind, uint64_t a, uint64_t b, const Vec3& pos, uint8_t code, float value,
              std::string_view text);
    std::vector<CombatEventMsg> drain_events();
    std::vector<ResourceHarvestEvent> drain_harvests();
    std::vector<std::pair<uint64_t, LootNoticeMsg>> drain_loot_notices();
    std::vector<DockDisembarkRequest> drain_dock_disembarks();
    std::vector<CompletedHearth> drain_completed_hearths();
    std::vector<std::pair<uint64_t, HearthBindKind>> drain_chest_bind_interactions();
    std::vector<CompletedEquip> drain_completed_equips();
    std::vector<CompletedClassShift> drain_completed_class_shifts();
    std::vector<RelicTombClaimEvent> drain_tomb_claims();
    std::vector<FortressPlunderEvent> drain_fortress_plunders();
    std::vector<StarterMineBreachEvent> drain_starter_mine_breaches();
    std::vector<PersonalIslandCrimeEvent> drain_island_crimes();
    // Turns in the player's first held branded skull (skull_turnins.cpp).
    bool turn_in_branded_skull(uint64_t player_id);
    std::vector<BrandedSkullTurnInEvent> drain_skull_turnins();
    // A player's held skulls in list order, taken out of the region with `remove`;
    // the import appends them for the player. Player 0 has none.
    std::vector<HeldBrandedSkull> export_player_skulls(uint64_t player_id, bool remove);
    void import_player_skulls(uint64_t player_id, const std::vector<HeldBrandedSkull>& skulls);
    std::vector<OutlawDeathEvent> drain_outlaw_deaths();
    std::vector<PersonalIslandTrapTriggerEvent> drain_personal_island_trap_triggers();
    std::vector<ProjectileHandoffMsg> drain_outbound_projectile_handoffs();
    std::vector<CrossCellHitClaimMsg> drain_outbound_hit_claims();

    // ---- props and ships ----
    // Appends a loose prop with a dynamic box body; returns its id (0 when the
    // world is gone or the input is not finite).
    uint64_t spawn_prop(PropKind kind, const Transform& xf, const Vec3& half_extents, const Vec3& velocity,
                        const Vec3& spin, LoadoutId loadout, WeaponKind weapon, uint8_t offhand, uint8_t bone,
                        uint8_t armor_kind, uint16_t item_def_id, uint16_t item_seed);
    // Removes the prop at index with its body.
    void remove_prop_at(size_t index);
    // Creates a ship with its body; returns its id from next_id.
    uint64_t spawn_ship_of_class(uint64_t owner, const Vec3& pos, float heading, ShipHullClass hull_class,
                                 const char* name);
    // Erases the ship with that id and destroys its body; false when absent.
    bool erase_ship(uint64_t ship_id);

    // ---- the character mover (character_mover.cpp, mover_decks.cpp) ----
    // The world path of a combatant not on a deck (every arena but the open ocean).
    void step_world_mover(int slot);
    // The deck path; false when the combatant is not (or no longer) aboard and
    // the world path runs instead in the same tick.
    bool step_deck_mover(int slot);
    // The combatant id credited for a fall or the kill plane, 0 none.
    uint64_t credited_attacker(int slot) const;
    // Boarding a ship's deck from below (sea arenas): true when it boarded.
    bool try_board_from_below(int slot);

    // ---- arena switching (arena_switch.cpp) ----
    void set_arena(ArenaId new_arena);
    void set_arena_procgen(ArenaId new_arena, const ProcgenDesc& desc);
    void set_shortcut_unlocked(bool unlocked);
    Vec3 exit_portal_pos() const;
    bool is_at_exit_portal(const Vec3& p) const;
    void respawn_all();
    void remove_all_bots();
    void clear_traps();

    // ---- static world (construction and arena switches) ----
    void rebuild_static_world();
    void reset_fire_and_wildlife();
    void clear_flora_trunk_bodies();
    void init_action_physics_for_arena();
    void sync_flora_trunk_bodies();
    void sync_starter_mine_seal_body();
    // The wild ecology of an island or fortress: trees, outcrops, the iron
    // vein, the mine roost, flora and the mine seal (wild_island_ecology.cpp).
    void seed_wild_island_ecology();
    // A new personal island's castaway start; only on an active island record.
    void seed_wild_castaway_island();
    void init_skeletal_mounts_for_arena();
    void init_colosseum_skiffs_for_arena();
    IslandBiome active_island_biome() const;
    uint64_t world_seed() const;

    // ---- lookups and ship frames (region_lookups.cpp) ----
    CombatantState* find_combatant(uint64_t id);
    const CombatantState* find_combatant(uint64_t id) const;
    CombatantState* find_player_combatant_mut(uint64_t player_id);
    const std::array<InventoryItem, 9>* find_player_hotbar(uint64_t player_id) const;
    const std::array<InventoryItem, 10>* find_player_intake(uint64_t player_id) const;
    std::array<InventoryItem, 10>* find_player_intake_mut(uint64_t player_id);
    const std::array<InventoryItem, 12>* find_player_backpack(uint64_t player_id) const;
    std::array<InventoryItem, 12>* find_player_backpack_mut(uint64_t player_id);
    const CombatantState* find_player_base_build(uint64_t player_id) const;
    const CombatantState* find_player_pre_merchant_build(uint64_t player_id, bool* flag) const;
    const martial::VerletGrappleRuntime* find_player_verlet_grapple(uint64_t player_id) const;
    ShipSlot* find_ship(uint64_t id);
    const ShipSlot* find_ship(uint64_t id) const;
    ShipSlot* find_player_ship(uint64_t player_id);
    const ShipSlot* find_player_ship(uint64_t player_id) const;
    const SkeletalMountNet* find_mount(uint64_t id) const;
    SkeletalMountNet* find_mount_mut(uint64_t id);
    Vec3 combatant_world_pos(const CombatantState& s) const;
    Vec3 combatant_world_dir(const CombatantState& s, const Vec3& v) const;
    Vec3 world_to_combatant_dir(const CombatantState& s, const Vec3& v) const;
    // The combatant's pose with the region's tuning where it stands in the
    // world: seated on the steed it rides, carried by the ship it stands on.
    // What `poses` and the bone bodies hold; island jobs may call it.
    SkeletonPose combatant_world_pose(const CombatantState& s) const;
    // A combatant another pod owns, in the state its pod sent (a ghost's, or
    // a hit claim's attacker put where the ghost stands): its position is
    // already in the world, its yaw and velocity are on the deck of its ship,
    // this region's own or a ghost ship. Its pose is carried by that ship as
    // its own pod poses it; a steed is not mirrored between pods, so a rider
    // stands unseated at its saddle point. The direction is turned out of
    // its ship's frame.
    SkeletonPose mirrored_world_pose(const CombatantState& s) const;
    Vec3 mirrored_world_dir(const CombatantState& s, const Vec3& v) const;
    // Such a state put back on the deck of `ship`, the one it stands on: its
    // world position taken into the deck's frame, as every deck hand's is
    // kept (its yaw and velocity are there already).
    static CombatantState mirrored_on_deck(const CombatantState& s, const ShipState& ship);
    float door_angle(size_t index) const;
    uint32_t flora_now_sec() const;
    int64_t current_pet_epoch_s() const;
    void remove_player_ship(uint64_t player_id);
    // Cargo of a ship (ship_cargo.cpp): both kinds of crates added (special
    // crates saturate at 2) or cargo crates taken off (not below 0), with the
    // heavy-load rule applied; false when no ship has the id.
    bool load_cargo_crates(uint64_t ship_id, uint16_t crates, uint16_t special);
    bool unload_cargo_crates(uint64_t ship_id, uint16_t crates);
    // Heavy load: crates aboard, carried cargo, an outlaw crew or a deck fire
    // of 25 or more lock the wind warp (a warping ship drops to full sail);
    // otherwise the heavy-load and carried-cargo flags are cleared.
    static void sync_ship_cargo_warp_lock(ShipSlot& ship);
    void detach_from_ship_to_world(CombatantState& state, const ShipSlot& ship);

    // ---- admin tuning, game-master actions and test scenes (admin_actions.cpp, admin_scenes.cpp) ----
    // Acts only for a privileged sender or in local sandbox mode; refusals are silent.
    void apply_admin(const AdminTuningMsg& msg, uint64_t player_id, bool privileged);
    // First active human slot 0-95, of that player when the id is not 0; -1 none.
    int admin_target_slot(uint64_t player_id) const;
    // Non-finite targets are refused; the point is kept inside the region's bounds.
    bool admin_teleport(uint64_t player_id, const Vec3& target, float yaw);
    void run_admin_scene(uint8_t action, uint8_t variant, uint64_t player_id);

    // ---- network prefixes ----
    std::vector<ShipState> ships_net() const;

    // Ranged and caster drivers of the per-slot tick and their releases.
    void step_ranged_drivers(int slot, uint8_t driver);
    void emit_bow_arrow(int slot, const martial::BowShotDischarge& d);
    void emit_sling_projectile(int slot, const martial::SlingThrowDischarge& d);
    void emit_mage_discharge(int slot, const martial::MageCastDischarge& d);
    bool is_near_diegetic_fire_source(const CombatantState& shooter, const Vec3& tip) const;
    bool carry_from_deck(uint64_t ship_id, Vec3& point, Vec3* dir, Vec3& deck_vel) const;
    bool inside_ward_barrier(const Vec3& world_pos) const;
    // The combatant stands inside an active ossuary ward sigil (a ward barrier).
    bool is_in_ossuary_ward_sigil(const CombatantState& state) const;
    // A standable stone pillar: a static box of the world's category. Spawns
    // the barrier (the body goes with it when the spawn is refused).
    void raise_pillar_barrier(TempBarrierSlot& b);
    // Spells, wards and mending released from their channels.
    bool can_cast_sanctuary_safe(const CombatantState& state) const;
    // Whether the slot may re-attune its element here: in the crypt, at a
    // home-isle merchant, or with no foe near and no fight of the last 4 s.
    bool element_cycle_allowed(int slot) const;
    void release_spell_or_ward(int slot);
    void finish_mend_channel(int slot);
    // Mob and boss abilities, and a player's climb up a boss (true: the tick
    // ends for the climber).
    void step_mob_abilities(int slot);
    void step_lich_emperor(int slot);
    bool step_boss_climb(int slot);
    // The nearest target a mob may attack with a squared distance in
    // [min_sq, max_sq); -1 when none.
    int nearest_mob_target(int mob, float min_sq, float max_sq) const;
    // Necro miracles (1 ribbon, 3 ward sigil, 4 rattle back to life, 5 thralls);
    // true when the miracle happened.
    bool execute_necro_rune_miracle(int slot, uint8_t miracle);
    bool raise_or_reinforce_thrall(int slot, float cost_factor, float power, const Vec3& summon);
    // Miracle 2: the nearest floor bone an ally in reach misses flies back to it.
    bool regraft_floor_bone(int slot, float cost_factor);

    // Mounts (mounts.cpp). The mounted step is true when the slot rode this
    // tick; the whistle consumes the request of the request stage; the
    // dismount also serves the mount interaction and lance unhorsing.
    bool step_mounted_combatant(int slot, const ClientInputMsg& input);
    void handle_summon_mount_whistle(int slot);
    void dismount_combatant(int slot, bool place_beside);

private:
    // Deck frames (region_lookups.cpp): the ship a combatant's position, yaw
    // and velocity are kept on, this region's own (null on the ground or when
    // the ship is gone), or for another pod's combatant also a ghost ship;
    // and a pose evaluated, then seated on the steed or carried by the ship.
    const ShipState* deck_ship_of(const CombatantState& s) const;
    const ShipState* mirrored_deck_ship_of(const CombatantState& s) const;
    SkeletonPose placed_pose(const CombatantState& s, const SkeletalMountNet* steed, const ShipState* ship) const;
    // The slot conditions of the interaction steps.
    bool slot_is_player(int i) const;
    bool slot_is_able(int i) const;
    bool slot_is_interacting(int i) const;
    // Asks the test hook, else declines.
    void destroy_body(phys::BodyId& id);
    // The trap step's parts (server/sim/islands).
    void sync_trap_net(size_t index);
    void spring_trap(TrapSlot& t, float progress, float cooldown_s);
    void start_rolling_boulder(TrapSlot& t, float speed);
    void drop_trap_portcullis(TrapSlot& t);
    bool light_trap_tar(const TrapSlot& t, float radius, uint64_t igniter, uint64_t player);
    bool trap_eligible(int slot) const;
    void swing_trap_pendulum(TrapSlot& t, float dt);
    float trap_boulder_ground(float x, float y, float z) const;
    void roll_trap_boulder(TrapSlot& t, float dt);
    void fire_trap_on_walker(TrapSlot& t);
    void reset_spiral_tunnel_boulder(TrapSlot& t);
    void step_spiral_tunnel_boulder(TrapSlot& t, float dt);
    void crush_under_spiral_boulder(TrapSlot& t, const Vec3& dir);
    void step_spiral_boulder_return(TrapSlot& t, float dt);
    int slot_of_player(uint64_t player_id) const;
    // Tourney and lance racks: the test weapon in hand, limbs restored.
    void wear_test_weapon(CombatantSlot& s, WeaponKind weapon, uint8_t offhand, uint8_t driver);
    void repose_slot(int slot);
    // Admin test scenes (admin_scenes.cpp).
    void scene_duel(int slot, uint8_t variant);
    void scene_grapple_hang(int slot);
    void scene_harbour_ships(int slot);
    void scene_galley_at_sea(int slot);
    void scene_sub_graveyard_tunnel(int slot);
    // Only inside the whale belly; false when nothing was staged.
    bool scene_whale_belly(uint64_t player_id);
    void scene_seabed_duel(int slot);
    void scene_swim_with_giants(int slot);
    void scene_menagerie(int slot, uint8_t variant);
    void scene_kraken_attack(uint64_t player_id);
    // The sea floor under (x, z) probed from probe_y, in this region's arena.
    float scene_sea_floor(float x, float z, float probe_y) const;
    // The active slot 0-95 of a combatant id; -1 none.
    int admin_slot_of_id(uint64_t id) const;
    // Bots removed, the helm released, the player reset to full health; its slot or -1.
    int scene_prelude_with_helm(uint64_t player_id);
    // A scene bot placed as listed; its slot, -1 when none could be spawned.
    int place_scene_bot(LoadoutId loadout, WeaponKind weapon, uint8_t offhand, const Vec3& pos, float yaw,
                        const Vec3& vel);
    void spawn_scene_bone_prop(uint8_t kind, uint8_t bone, const Vec3& pos, const Quat& rot, LoadoutId loadout,
                               WeaponKind weapon);
    void set_scene_ship(ShipSlot& ship, const Vec3& pos, float heading, uint8_t sail, uint8_t sail_next,
                        uint8_t flags, float roll = 0.0f);
    // Per-slot tick stages (slot_tick.cpp).
    void step_dead_slot(int slot);
    void shatter_and_free(int slot, const Vec3& at, float strength, bool free);
    void step_phase_machine(int slot, uint8_t driver);
    void step_tourney_classic_machine(int slot, uint16_t buttons, bool sprint, bool climbing, float carried);
    // The timed channels (channel_stage.cpp): true when a channel held the
    // slot this tick (requests dropped, martial drivers skipped).
    bool step_channel_phases(int slot);
    // Water on the head or over it puts out skull oil here.
    bool skull_quenched(int slot) const;
    void drop_slot_requests(int slot);
    // Carries out the queued equip action once a machine reports the equip
    // channel's end, and queues the sidearm draw when the channel begins.
    void finish_equip_channel_after_machine(int slot);
    void queue_sidearm_draw(int slot);
    // The Verlet grapple (grapple_stage.cpp); true when a swing ends the slot's tick.
    bool step_grapple_stage(int slot, bool requested);
    // Mount helpers (mounts.cpp).
    float mount_ground_at(float x, float z, float y) const;
    float steed_ground_at(const Vec3& p, bool open_ocean_floor) const;
    void take_rider_off(int slot);
    void move_steed_against_world(SkeletalMountNet& m, const Vec3& before);
    void place_summoned_steed(SkeletalMountNet& m, const Vec3& start, const Vec3& front, bool run_in,
                              float player_yaw);
    // The viewer snapshot's scratch for build_snapshot_into (main thread),
    // and the share of the viewers' builds (written on the owning thread only).
    mutable ViewerSnapshotScratch snapshot_scratch_;
    mutable SnapshotShare snapshot_share_;
    // Steps of build_viewer_snapshot, in order; none writes the region.
    void snap_header(uint64_t viewer, WorldSnapshotMsg& out) const;
    int snap_viewer(uint64_t viewer, WorldSnapshotMsg& out, Vec3& viewer_pos) const;
    void snap_combatants(int viewer_entry, const Vec3& viewer_pos, size_t cap, ViewerSnapshotScratch& scratch) const;
    void snap_props_ships_and_shots(ViewerSnapshotScratch& scratch, WorldSnapshotMsg& out) const;
    void snap_ghost_combatants(int viewer_entry, const Vec3& viewer_pos, size_t cap,
                               const std::vector<ShipState>& listed_ships, ViewerSnapshotScratch& scratch) const;
    void snap_flora(bool flora_blob, WorldSnapshotMsg& out) const;
    void snap_grapples(std::vector<martial::VerletGrappleNet>& out) const;
    void snap_sea_mounts_doors_fire(int viewer_entry, const Vec3& viewer_pos, WorldSnapshotMsg& out) const;
    bool hub_gates_barred_to(const CombatantSlot& viewer) const;
    // The personal island, the destructible buildings, the RTS workers and the traps (server/sim/islands).
    void snap_island_and_buildings(WorldSnapshotMsg& out) const;
    // Ropes, slicks and struts, the foraging pets, and the viewer's wallet and carried stone and ore.
    void snap_ropes_pets_and_stores(uint64_t viewer, int viewer_entry, WorldSnapshotMsg& out) const;

    std::vector<std::pair<int32_t, Vec3>> island_inputs_;
    std::vector<ShipState> ship_states_;   // scratch for the ship and vault press
    // The mover's scratch, reused every tick.
    std::vector<ShipState> mover_ships_;
    std::vector<LadderDef> mover_ladders_;
    std::vector<procgen::GreatWhaleInstance> mover_whales_;
    MoverPlaneContext mover_planes_{};
    // The grapple stage's scratch, reused every tick.
    std::vector<ShipState> grapple_ships_;
    std::vector<GrappleBeamSeg> grapple_beams_;
    std::vector<martial::GrappleBeamCylinder> grapple_cylinders_;

    void fill_mover_ships();
    // Step 7 of the per-slot tick: an idle player's armour slots knocked off
    // in combat are free again in the personal crypt or on safe auto-bank
    // ground.
    void mend_broken_armor_on_safe_ground(int slot);
    std::vector<ShipState> safe_ground_ships_;   // that step's ship list, reused every tick
    // The safe auto-bank ground rule for an occupied slot, against the given ships.
    bool on_safe_auto_bank_ground(int slot, const std::vector<ShipState>& ship_list) const;
    // open_ocean: only the snaring barriers (variant 2) reach the sea.
    void apply_slowing_barriers(CombatantState& st, const Vec3& world_pos, bool open_ocean = false);
    // Water (swimming.cpp).
    void step_open_ocean(int slot);
    bool try_board_from_water(int slot);
    // The fallen (downed.cpp).
    float downed_floor_y(float x, float y, float z) const;
    bool downed_companion_threatened(int slot) const;
    void repose_downed(int slot);
    // Nothing of a fall stays on a combatant raised another way: no revive
    // under way, no reviver, no bone pile or skull it waits for.
    void clear_downed_state(int slot);
    void end_of_fall(int slot);
    void gather_scattered_bones(const CombatantSlot& s);
    void take_back_scattered_props(const CombatantSlot& s, bool scatters);
    void finish_reassembly(int slot, uint8_t kind, const LineageTraits& row, bool scatters);
    void collide_with_great_whales(int slot, ArenaId whale_arena, IslandBiome biome, uint64_t whale_seed);
    void apply_chase_slipstream(int slot, uint16_t buttons, float move_z);
    void drop_cargo_in_water(CombatantSlot& s, const AquaticEnvSample& env);
    // Zeroes the plane context and collects the planes at origin; returns their count.
    int mover_collide(const phys::Capsule& cap, const Vec3& origin, float foot_y, uint8_t skip_low);
    bool try_land_mantle(int slot, const phys::Capsule& cap, const AquaticEnvSample& env, float move_x, float move_z);
    bool ground_branch(int slot, float floor, float ceiling, bool deep, bool grounded_after_velocity, float move_x,
                       float move_z, uint16_t buttons);
    bool land(int slot, float drop, float move_x, float move_z, uint16_t buttons);
    bool in_contested_ring(int slot) const;
    void apply_home_leash(int slot);
    void emit_landing_cue(const CombatantState& st, LandingParkourOutcome r, float drop, const Vec3& world_pos);
    bool basin_forbids_boarding(const ShipState& ship, const Vec3& world_pos) const;
    void hand_over_cargo(CombatantSlot& s, ShipSlot& ship);
    void step_onto_deck(int slot, const ShipSlot& ship, float deck_y);
    void step_onto_deck_from_ladder(int slot, const ShipSlot& ship);
    bool try_physical_board(int slot, float move_x, float move_z, uint16_t buttons);
    void free_reclaimable_slots();
    void reset_arena_bound_state();
    void reset_sea_monsters();
    void clear_rts_workers();
    std::vector<SpatialCombatIsland> islands_;
    // The AI step's behaviours (ai_step.cpp).
    void ai_friendly_idle(int slot, ClientInputMsg& in);
    void ai_tethered_wander(int slot, ClientInputMsg& in) const;
    void ai_mercenary_step(int slot);
    agent::NpcAiContext mercenary_planner_context(int slot) const;
    // The region as an AI combatant's brain sees it (reused record, no allocation once warm).
    void fill_agent_view(WorldSnapshotMsg& snap) const;
    void ai_combat_step(int slot);
    bool worker_override_decide(int slot, ClientInputMsg& out);
    size_t island_count_ = 0;              // live islands at the front of islands_
};

// Face of the starter mine: the fortress's in arena 13, the personal island's elsewhere.
Vec3 starter_mine_face(ArenaId arena);
// User value of bone body `bone` of `slot`: 0x8000 | (slot & 0xFF) << 4 | bone.
uint64_t bone_body_user_data(int slot, int bone);
// Writes the class preset of a loadout into a state.
void apply_preset_to_state(CombatantState& state, LoadoutId loadout, bool reset_armour);
// The last defined tactical callout code; codes above it are refused.
inline constexpr uint8_t kLastTacticalCallout = 4;

// Free zone and landmark queries (region_zones.cpp).
// The home island's ground height; the same function as sample_starter_island_height.
float terrain_height_at(float x, float z);
Vec3 sample_island_normal(uint64_t seed, IslandBiome biome, float x, float z);
bool is_in_pirates_cove_torch_ring(const Vec3& p);
bool is_in_graveyard_wake_sanctuary(ArenaId arena, const Vec3& p, float margin);

namespace procgen {
bool project_onto_sub_graveyard_tunnel(const Vec3& p, float& s, float& lateral, float& floor);
Vec3 sub_graveyard_trip_stone_world_pos(float* heading);
}  // namespace procgen

}  // namespace tw
