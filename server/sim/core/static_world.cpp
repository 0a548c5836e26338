// The static physics world of a region: one static box body per arena box
// (with its shape metadata), the set pieces, flora trunks, the starter-mine
// seal, the skeletal mounts and the colosseum brigs, rebuilt from the current
// arena, biome, seed and level; and the re-seeding of fire, wildlife and flora.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/static_box_body.h"
#include "server/sim/fauna/wildlife.h"
#include "shared/character/walker_world.h"
#include "shared/scene/support_floor.h"
#include "shared/collision/arena_static_boxes.h"
#include "shared/collision/colosseum.h"
#include "shared/collision/hub_landmarks.h"
#include "shared/collision/ship_structural.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/ecology/flora_plant_state.h"
#include "shared/world/terrain_noise.h"

namespace tw {

namespace {

constexpr float kStaticFriction = 0.65f;
constexpr float kSealFriction = 0.7f;

// The hub's four steeds: x, z, yaw.
struct MountSpot {
    float x, z, yaw;
};
constexpr MountSpot kHubMounts[] = {
    {-14.5f, -31.5f, 0.35f}, {15.0f, 12.5f, -0.85f}, {11.5f, 76.0f, 2.65f}, {41.9f, 52.0f, 1.5707964f}};
constexpr size_t kMaxMounts = 16;

// Arenas whose ship collision asset is built ahead of time even while no ship is present.
bool is_sea_arena_with_ships(ArenaId a) {
    return a == ArenaId::GraveyardHub || a == ArenaId::OpenOcean || a == ArenaId::BiomeIsland ||
           a == ArenaId::GuildFortress || a == ArenaId::PersonalIsland;
}

}  // namespace

// The shape keeps the meta pointer, not a copy, so whatever it points at must stay in place for as
// long as the body lives.
phys::BodyId make_static_box(phys::WorldId world, const Vec3& center, const Quat& rotation, const Vec3& half,
                             float friction, const void* meta) {
    phys::BodyDef bd = phys::default_body_def();
    bd.type = phys::BodyType::Static;
    bd.position = center;
    bd.rotation = rotation;
    const phys::BodyId body = phys::create_body(world, bd);
    // No shape is made for a refused body; callers test the returned id before they list it.
    if (!body) return body;
    phys::ShapeDef sd = phys::default_shape_def();
    sd.friction = friction;
    sd.filter.category = kCategoryStatic;
    sd.filter.mask = kMaskStatic;
    sd.user_data = meta;
    phys::create_hull_shape(body, sd, phys::make_box_hull(half.x, half.y, half.z));
    return body;
}

void ArenaSim::clear_flora_trunk_bodies() {
    for (phys::BodyId& b : flora_trunk_bodies) destroy_body(b);
    flora_trunk_bodies.clear();
}

// Tears down the old bodies, then builds the new ones from the current arena, biome, seed and
// layout. The arena and its descriptors must be set before the call, because each step below reads
// them.
void ArenaSim::rebuild_static_world() {
    const IslandBiome biome = active_island_biome();
    arena_aux = arena == ArenaId::BiomeIsland ? static_cast<uint8_t>(biome) : 0;

    // Bodies go before static_shape_metas is cleared, since their shapes point into that list.
    clear_flora_trunk_bodies();
    destroy_body(starter_mine_seal_body);
    for (phys::BodyId& b : static_bodies) destroy_body(b);
    static_bodies.clear();
    static_shape_metas.clear();

    island_obstacles = arena_island_obstacles(arena, biome, procgen_desc.seed);

    // The generated layout is handed over only while layout_active is 1; otherwise the boxes come
    // from the arena, biome and seed.
    const std::vector<ArenaBox> boxes = region_static_boxes(arena, biome, procgen_desc.seed,
                                                            layout_active == 1 ? &layout : nullptr, procgen_flag != 0);

    // Shapes point at their metas: the list must never move once bodies exist.
    static_shape_metas.reserve(boxes.size());
    static_bodies.reserve(boxes.size());
    for (const ArenaBox& box : boxes) {
        // A meta is added even when the world then refuses the body, so the two lists can differ
        // in length and must not be matched by index.
        static_shape_metas.push_back(walker_shape_mark(box));
        const phys::BodyId body = make_static_box(world, box.center, box.rotation, box.half_extents,
                                                  kStaticFriction, &static_shape_metas.back());
        if (body) static_bodies.push_back(body);
    }

    hinged_doors.clear();
    for (const HingedDoorDef& d : arena_hinged_doors(arena)) {
        HingedDoorRuntime r;
        r.def = d;
        // Doors marked auto_open become gates, the kind the viewer snapshot can show as barred to
        // an outlaw or a recent fighter in the hub.
        r.flags = d.auto_open ? kDoorFlagGate : 0;
        hinged_doors.push_back(r);
    }

    // The mover's landmark grids are built once per process on first use:
    // build them now, not in the middle of a tick.
    if (arena == ArenaId::GraveyardHub) {
        (void)procgen::hub_surface_landmarks();
        (void)procgen::hub_cove_landmarks();
        (void)procgen::colosseum_tri_collider();
    } else if (arena == ArenaId::BiomeIsland) {
        (void)procgen::biome_island_dock_landmarks(biome);
    } else if (arena == ArenaId::WhaleBelly) {
        (void)whale_belly_tri_collider();
    }
    if (!ships.empty() || is_sea_arena_with_ships(arena)) (void)procgen::ship_structural_asset(0);

    init_action_physics_for_arena();
    // These trunks come from the plants as they stand now; reset_fire_and_wildlife syncs them
    // again once it has re-seeded the flora.
    sync_flora_trunk_bodies();
    sync_starter_mine_seal_body();
    init_skeletal_mounts_for_arena();
    init_colosseum_skiffs_for_arena();
}

// Replaces the whole set of trunk bodies instead of updating them one by one. The old ones are
// cleared first, so an arena without trunks ends up with none.
void ArenaSim::sync_flora_trunk_bodies() {
    clear_flora_trunk_bodies();
    if (!phys::world_is_valid(world)) return;
    const bool trunk_arena = has_flora_trunks(arena, layout_active == 1);
    if (!trunk_arena) return;
    // One time is read for both lists, so parents and daughters are sized for the same moment.
    const uint32_t time = flora_now_sec();
    auto add = [&](const std::vector<FloraPlantSlot>& list) {
        for (const FloraPlantSlot& slot : list) {
            if (slot.alive != 1) continue;
            const FloraPlantState st = evaluate_flora_plant_state(slot, time, flora.fast_growth != 0,
                                                                  flora.time_scale);
            const float r = st.trunk_radius;
            const float h = st.trunk_height;
            // Written as a negated test so that a NaN size is skipped along with zero and negative
            // ones.
            if (!(r > 0.0f && h > 0.0f)) continue;
            // The plant's position is the foot of its trunk, so the box centre sits half a height
            // above it: a trunk 6 m high at y = 10 is centred at 13 and spans 10 to 16.
            const Vec3 c{slot.position.x, slot.position.y + h / 2.0f, slot.position.z};
            // The box is square in plan, 2r to a side. All trunks share one meta outside
            // static_shape_metas, so they can be replaced without disturbing the arena's boxes.
            const phys::BodyId b = make_static_box(world, c, Quat{}, Vec3{r, h / 2.0f, r}, kStaticFriction,
                                                   &flora_trunk_meta);
            if (b) flora_trunk_bodies.push_back(b);
        }
    };
    add(flora.plants);
    add(flora.daughters);
}

// The seal stands only in the two island arenas, while the personal island is active and its
// starter mine still has iron. Call it again after any of these change.
void ArenaSim::sync_starter_mine_seal_body() {
    const bool island_arena = arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
    if (island_arena && personal_island.active != 0 && personal_island.starter_mine_iron > 0 &&
        phys::world_is_valid(world)) {
        // A live seal is kept where it is, whichever arena it was made for. rebuild_static_world
        // destroys it beforehand so that the centre is chosen afresh.
        if (starter_mine_seal_body && phys::body_is_valid(starter_mine_seal_body)) return;
        const Vec3 c = arena == ArenaId::GuildFortress ? kFortressMineSealCentre_m : kIslandMineSealCentre_m;
        // The last value is the height of the box's top, its centre plus its half height. The meta
        // is a member, so the shape's pointer to it outlasts this call.
        starter_mine_seal_meta = StaticShapeMeta{0, 0, c.y + kMineSealHalf_m.y};
        starter_mine_seal_body =
            make_static_box(world, c, Quat{}, kMineSealHalf_m, kSealFriction, &starter_mine_seal_meta);
        return;
    }
    destroy_body(starter_mine_seal_body);
    // With the iron gone, each call sets the remaining value of the iron veins back to 86400,
    // whatever it had come down to.
    if (personal_island.active != 0 && personal_island.starter_mine_iron == 0) {
        for (ResourceNodeNet& n : island_nodes) {
            if (n.kind == kNodeKindIronVein) n.remaining = 86400.0f;
        }
    }
}

// Riders are dismounted first because their mount ids refer to the list about to be cleared.
void ArenaSim::init_skeletal_mounts_for_arena() {
    for (CombatantSlot& s : slots) {
        if (s.active) s.state.mount_id = 0;
    }
    mounts.clear();
    mount_transits.clear();  // runs of steeds that are gone with the old list
    auto add = [&](float x, float z, float yaw) {
        if (mounts.size() >= kMaxMounts) return;
        float floor = 0.0f;
        // Both branches look for the floor from height 40, but the layout takes the height between
        // x and z while the arena function takes it after them.
        if (layout_active == 1) {
            floor = layout.support_floor_y(x, 40.0f, z, nullptr);
        } else {
            floor = arena_support_floor_y_raw_ext(arena, active_island_biome(), world_seed(), x, z, 40.0f, nullptr,
                                                  0, nullptr, 0, 0);
        }
        SkeletalMountNet m;
        // The counter is not reset here, so a new steed does not take the id of one just removed.
        m.mount_id = next_mount_id++;
        m.position = Vec3{x, floor, z};
        m.yaw = yaw;
        m.mount_value = 180.0f;
        m.mount_flags = 9;
        mounts.push_back(m);
    };
    if (arena == ArenaId::GraveyardHub) {
        for (const MountSpot& m : kHubMounts) add(m.x, m.z, m.yaw);
    } else if (arena == ArenaId::BiomeIsland) {
        const IslandBiome b = active_island_biome();
        // The two steeds stand just beyond the trail's end, on either side of x = 0. On HomeFjord,
        // t = -40.5 puts them at z = -49 and z = -50.
        const float t = b == IslandBiome::HomeFjord ? -40.5f : island_biome_config(b).trail_end_z;
        add(5.0f, t - 8.5f, 0.0f);
        add(-5.0f, t - 9.5f, 0.25f);
    }
}

// Plants are seeded around island_obstacles, which rebuild_static_world fills, so that must have
// run for the current arena first.
void ArenaSim::reset_fire_and_wildlife() {
    fire.reset();
    for (DestructibleBuildingSlot& slot : buildings) slot.fire = BuildingFireState{};
    // Added after the reset above, which would otherwise wipe these structures out again.
    if (arena == ArenaId::GuildFortress) add_fortress_flammable_structures();
    {
        const IslandBiome biome = active_island_biome();
        const ProcgenLayout* level = layout_active == 1 ? &layout : nullptr;
        crow_flocks = seed_crow_murders(arena, biome, world_seed(), level);
        cave_bat_roosts = seed_cave_bat_roosts(arena, biome, world_seed(), level);
    }
    // The snapshot's flora time is this offset plus whole seconds of ticks plus 100000, so with a
    // zero offset tick 600 gives 100010.
    flora_clock_offset = 0;
    seed_destructible_buildings_for_arena();
    if (arena == ArenaId::GraveyardHub || arena == ArenaId::BiomeIsland) {
        const IslandBiome biome = active_island_biome();
        // The hub grows from its own fixed seed, whatever the procgen descriptor holds; a biome
        // island uses the descriptor's seed.
        const uint64_t seed = arena == ArenaId::GraveyardHub ? kHubWorldSeed : procgen_desc.seed;
        flora.init_island(arena, biome, seed, arena == ArenaId::GraveyardHub, island_obstacles, island_nodes);
        // A personal island's buildings stay in the region's record across a
        // switch; the re-seeded plants keep clear of them as of the fire list.
        flora.sync_building_exclusions(fire.structures, personal_island.buildings);
        // Comes after seeding and building exclusions, so that trunk bodies match the plants that
        // are finally there.
        sync_flora_trunk_bodies();
    } else {
        // Other arenas carry no flora, so both the plants and any trunk bodies left from before
        // are removed.
        flora.reset_empty();
        clear_flora_trunk_bodies();
    }
}

}  // namespace tw
