// The server-scene program: builds a region as the region tests do, stages
// one named moment by calling the region's own functions (the calls its unit
// test makes), ticks it, and writes the viewer snapshot the server would
// send for that moment (its own snapshot build and encoder) to a file, for
// the world-scene program to draw through the client's world frame. It
// prints one line of what it staged: the places of the staged things and
// where the other rule would have put them.
//   tw_server_scene --scene NAME --out FILE
// Scenes:
//   deckclub  a warrior on a turned deck lets a club go for an axe; the club
//             flies ahead of the warrior in the world, not along the deck's
//             own numbers for the same yaw.
//   mercyfall  a warrior at 66 % health lands a graded 20 m fall; the
//             mercy keeps its legs on, and it stands, not crawls.
//   skyparry   a warrior parries a level bolt looking a little up; the bolt
//             flies back up its look, not level.
//   recordedfire  an island smithy the island records as burning is laid
//             out: its recorded parts go on burning in the world.
//   firechar  a fire caught at an island smithy's back wall chars the
//             smithy's own record, and the smithy is drawn charred beside
//             an unburnt one.
//   ruinroute  a fortress worker ordered across a ruin walks round the
//             ruin's standing walls, not through them.
//   charscrub  an idle fortress worker takes a building that is only
//             charred and scrubs its char away; a second charred building,
//             not yet reached, stays charred.
//   chainmast  the same chain shot, 11 m up, crosses a cutter and a brig: it
//             flies on over the cutter's masthead and ends in the brig's
//             rigging, under its taller mast.
//   deckthrall  a weaver on a turned deck raises a thrall; rising, it faces
//             the way its raiser faces in the world, not the deck's yaw.
//   tavernchair  a warrior presses between two tavern chairs, a friend in
//             the nearer: it sits in the free one.
//   botclub    a disarmed bot's press takes up the loose bone beside it as
//             a club; a downed one's leaves its bone lying.
//   deckreel   a warrior on a deck turned a quarter round reels its
//             grapple line in: it is drawn toward the hook in the world.
//   deckward   a caster on a turned deck raises an earth pillar: it rises
//             by the caster where it stands in the world.
//   lance      two riders with the couched stance charge the two quintains;
//             only the one whose lance state holds its lance couched
//             strikes, and its quintain's splinters fly.
//   cannonlife  a brig lobs two round shots 0.6 s apart; when the second
//             has flown 4 s, the first has outlived a shot's life and is
//             gone.
//   fullarm    a heavy broadhead severs an arm in a region whose loose props
//             are full: the limb rides the arrow, none lies where the arm was.
//   ownships   owners of a brig and a galley go to sea: each stands on its
//             own ship at that hull's deck point, not the cutter's.
//   wartable   a commander at a guild fortress's strategy table, the fortress
//             holding an island record too, stays at the table, leaning over it.
//   lichclimb  a warrior climbs an enraged, idle Lich-Emperor: its stamina
//             drains as on a fighting boss, not a staggered one.
//   deckdrop   a warrior on a turned deck drops an axe from its backpack: it
//             falls ahead of the warrior in the world, not along the deck's
//             own yaw taken for the world's.
//   deckcue    an archer on a deck high over the hub holds its warbow's draw
//             to the sweet spot: the cue is sent where it stands in the
//             world, not at its deck-local numbers.
//   whirlcut   a blade meets the line of a warrior whirling its hook beside
//             a twin doing the same: a whirling hook is not cut, and both
//             go on whirling.
//   skulloil   under tourney law, a warrior on the hub's ground and one in
//             the mid-hill ring use skull oil: only the ring refuses it, and
//             the first's skull blazes once oiled.
//   nomine     a blade strikes the starter mine's rock on a region whose
//             island is not living: the blow finds no mine, and nothing
//             answers it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "server/hub/travel/region_manager.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/combat/projectiles.h"
#include "server/sim/fire/building_fires.h"
#include "server/sim/islands/rts_workers.h"
#include "server/sim/world/building_damage.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/collision/building_wings.h"
#include "shared/character/mount_rig.h"
#include "shared/character/weapons.h"
#include "shared/martial/martial_driver.h"
#include "tests/server/sim/projectile_test_support.h"
#include "shared/protocol/world_snapshot.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "tests/server/sim/region_test_support.h"

namespace tw {
namespace {

constexpr PropKind kDaneAxeProp = 5;  // the axe the warrior takes
constexpr uint8_t kDaneAxe = 6;

constexpr float kTickDt = 1.0f / 60.0f;  // a region tick

void print_vec(const char* name, const Vec3& v) { std::printf(" %s=%.3f,%.3f,%.3f", name, v.x, v.y, v.z); }

// A hung ship held where it was hung (the region's tick lets it fall).
void hold_ship(ArenaSim& sim, uint64_t id, const Vec3& pos, float yaw) {
    ArenaSim::ShipSlot* s = sim.find_ship(id);
    if (s == nullptr) return;
    s->net.pos = pos;
    s->net.vel = {};
    if (phys::body_is_valid(s->body)) {
        phys::body_set_transform(s->body, pos, Quat::from_yaw_pitch_roll(yaw, 0.0f, 0.0f));
        phys::body_set_linear_velocity(s->body, Vec3{});
        phys::body_set_angular_velocity(s->body, Vec3{});
    }
    s->last_sync_pos = pos;
    s->last_sync_yaw = yaw;
}

struct Staged {
    uint64_t viewer = 0;  // the player whose snapshot is written
    ArenaSim* from = nullptr;  // the region it is built in, when not the program's own
    bool ok = false;
};

// The club's throw: the warrior (slot 0) on a galley turned by
// kDeckTestShipYaw, facing kDeckTestYaw on its deck, holding a club, takes
// an axe beside it; the club is let go ahead. The region then ticks
// kClubFlightTicks, the hull held where it hangs.
constexpr int kClubFlightTicks = 40;
constexpr float kDeckProbeUp_m = 10.0f;  // a probe from over the deck down to its floor

// The warrior (slot 0) the region tests stand on a turned deck, stood on
// the deck's floor (the test's deck-local height is inside the hull, where
// the tick would lift it), and where its hull hangs; no warrior when no
// ship could be made.
struct TurnedDeck {
    ArenaSim::CombatantSlot* warrior = nullptr;
    Vec3 hull{};
    float hull_yaw = 0.0f;
};
TurnedDeck stand_on_turned_deck(ArenaSim& sim) {
    TurnedDeck d;
    ArenaSim::CombatantSlot* aboard = region_test::place_player_on_turned_deck(sim, 0);
    const ArenaSim::ShipSlot* ship = aboard != nullptr ? sim.find_ship(aboard->state.parent_ship_id) : nullptr;
    if (ship == nullptr) return d;
    d.hull = ship->net.pos;
    d.hull_yaw = ship->net.yaw;
    const Vec3 foot = sim.combatant_world_pos(aboard->state);
    aboard->state.pos.y = sim.eval_support_floor_y(foot.x, d.hull.y + kDeckProbeUp_m, foot.z) - d.hull.y;
    d.warrior = aboard;
    return d;
}

// The line of a thing let go on a turned deck: the warrior, where the thing
// left it and lies after `ticks`, and where it would lie by the warrior's
// look in the world and by the deck's own yaw taken for the world's. The
// warrior is the snapshot's viewer.
Staged print_deck_throw(const char* scene, const CombatantState& st, const Vec3& warrior, const Vec3& start,
                        const char* thing, const Vec3& at, const Vec3& world, const Vec3& deck_yaw, int ticks) {
    std::printf("[server-scene] %s", scene);
    print_vec("warrior", warrior);
    print_vec("start", start);
    print_vec(thing, at);
    print_vec("world", world);
    print_vec("deckyaw", deck_yaw);
    std::printf(" ticks=%d viewer=%llu\n", ticks, static_cast<unsigned long long>(st.entity_id));
    Staged out;
    out.viewer = st.player_id;
    out.ok = true;
    return out;
}

Staged stage_deck_club(ArenaSim& sim) {
    Staged out;
    const TurnedDeck deck = stand_on_turned_deck(sim);
    if (deck.warrior == nullptr) return out;
    ArenaSim::CombatantSlot& s = *deck.warrior;
    const Vec3 hull = deck.hull;
    const float hull_yaw = deck.hull_yaw;
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = kLooseBoneClub;
    const Vec3 me = sim.combatant_world_pos(s.state);
    sim.spawn_prop(kDaneAxeProp, Transform{me + Vec3{0.5f, 0.0f, 0.0f}, Quat{0.0f, 0.0f, 0.0f, 1.0f}},
                   Vec3{0.1f, 0.1f, 0.1f}, Vec3{}, Vec3{}, 3, kDaneAxe, 0, kNoBone, 0, 0, 0);
    const float look_yaw = s.state.yaw;  // on the deck, as the club is let go
    bool took = false;
    if (!sim.try_pickup_ground_loot_for_slot(0, &took) || !took || sim.loose_props.size() != 1) return out;
    const Vec3 start = sim.loose_props[0].net.pos;
    for (int i = 0; i < kClubFlightTicks; ++i) {
        sim.step();
        hold_ship(sim, s.state.parent_ship_id, hull, hull_yaw);
    }
    if (sim.loose_props.empty()) return out;
    const Vec3 club = sim.loose_props[0].net.pos;
    // Where each rule lays the club after the same flight: thrown along the
    // warrior's look in the world (its deck yaw turned by the ship's), or
    // along the deck yaw taken for the world's.
    const float flown = std::hypot(club.x - start.x, club.z - start.z);
    const auto thrown_along = [&](float yaw) {
        return Vec3{start.x - flown * std::sin(yaw), club.y, start.z - flown * std::cos(yaw)};
    };
    return print_deck_throw("deckclub", s.state, sim.combatant_world_pos(s.state), start, "club", club,
                            thrown_along(look_yaw + hull_yaw), thrown_along(look_yaw), kClubFlightTicks);
}

// A graded medium fall: a warrior at 66 % health lands from 20 m on the
// hub's ground, unshoved; the impact would break its legs, and the landing's
// mercy keeps them on. One mover tick, as the fall's unit test runs it. Printed:
// the warrior's place, where its head stands upright, its health and whether
// it crawls.
constexpr float kMercyDrop_m = 20.0f;
constexpr float kMercyHealth = 66.0f;  // of 100: low enough for the impact to break the legs
constexpr float kUprightHead_m = 1.6f;  // a standing warrior's head over its feet
Staged stage_mercy_fall(ArenaSim& sim) {
    Staged out;
    Vec3 ground = region_test::kQuietHubSpot;
    ground.y = sim.eval_support_floor_y(ground.x, ground.y + kDeckProbeUp_m, ground.z);
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, ground);
    s.state.hp = kMercyHealth;
    s.was_grounded = 0;
    s.fall_peak_y = ground.y + kMercyDrop_m;
    cf::status_flags(s.state) = 0;
    sim.step_world_mover(0);
    const bool crawling = (cf::status_flags(s.state) & cf::kStatusCrawling) != 0;
    std::printf("[server-scene] mercyfall");
    print_vec("warrior", s.state.pos);
    print_vec("head", s.state.pos + Vec3{0.0f, kUprightHead_m, 0.0f});
    std::printf(" hp=%.1f crawling=%d missing_bones=%u viewer=%llu\n", s.state.hp, crawling ? 1 : 0,
                static_cast<unsigned>(s.state.missing_bones), static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A parry looking a little up: in the temple courtyard (the hub's safe
// ground lets no bolt strike a player), a bolt flies level down the region
// tests' lane at a warrior facing it (slot 2) in a parry, its look pitched
// kParryPitch up; the parry sends the bolt back the way the warrior looks.
// The region's projectile step runs until the bolt has flown
// kParryReturnTicks ticks back. Printed: the warrior, where the bolt was sent
// back from, where it is, and where the same flight would have put it along
// the warrior's look and along its level facing.
constexpr float kParryPitch = 0.3f;
constexpr float kLaneChest_m = 1.2f;  // the shot's height over the lane
constexpr float kFacingShot = 3.14159265f;  // facing +z, into the shot
constexpr uint8_t kPhaseParry = 4;
constexpr float kParryHold_s = 0.4f;
constexpr int kParryReturnTicks = 5, kParryMaxTicks = 30;
ArenaSim::CombatantSlot& lane_warrior(ArenaSim& sim, int slot, const Vec3& at) {
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, slot, at);
    s.state.yaw = 0.0f;
    sim.poses[static_cast<size_t>(slot)] = evaluate_skeleton_pose(s.state, sim.tuning);
    return s;
}
Staged stage_sky_parry(ArenaSim& sim) {
    Staged out;
    sim.set_arena(ArenaId::TempleCourtyard);
    const Vec3 ground{};
    lane_warrior(sim, 0, ground + Vec3{0.0f, 0.0f, 20.0f});
    ArenaSim::CombatantSlot& d = lane_warrior(sim, 2, ground + Vec3{0.0f, 0.0f, -0.5f});
    d.state.yaw = kFacingShot;
    d.state.pitch = kParryPitch;
    cf::enter_phase(d.state, kPhaseParry, kParryHold_s);
    sim.poses[2] = evaluate_skeleton_pose(d.state, sim.tuning);
    const ArenaSim::ProjectileSlot shot =
        region_test::shot_from(sim, 0, 1, ground + Vec3{0.0f, kLaneChest_m, 0.0f}, Vec3{0.0f, 0.0f, -60.0f});
    if (!launch_projectile(sim, shot)) return out;
    Vec3 from{};
    int back = -1;
    for (int tick = 0; tick < kParryMaxTicks && back < kParryReturnTicks; ++tick) {
        sim.step_projectiles_and_barriers();
        if (sim.projectiles.size() != 1) return out;
        const ArenaSim::ProjectileSlot& p = sim.projectiles[0];
        if (back < 0 && p.net.owner_id == d.state.entity_id) {
            from = p.net.pos;
            back = 0;
        } else if (back >= 0) {
            ++back;
        }
    }
    if (back < kParryReturnTicks) return out;
    const ArenaSim::ProjectileSlot& p = sim.projectiles[0];
    const float flown = length(p.net.pos - from);
    const float yaw = d.state.yaw;
    const auto along = [&](float pitch) {
        return from + Vec3{-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)} * flown;
    };
    std::printf("[server-scene] skyparry");
    print_vec("warrior", d.state.pos);
    print_vec("from", from);
    print_vec("bolt", p.net.pos);
    print_vec("look", along(d.state.pitch));
    print_vec("level", along(0.0f));
    std::printf(" ticks=%d arena=%d viewer=%llu\n", back, static_cast<int>(sim.arena),
                static_cast<unsigned long long>(d.state.entity_id));
    out.viewer = d.state.player_id;
    out.ok = true;
    return out;
}

// A building recorded burning: on a personal island, a timber smithy whose
// island record says it is on fire in parts kRecordedBurning is added as
// the island's building test adds it; laying it out lights those parts. One
// region tick. Printed: the centre of a recorded burning part, the centre
// of a part the record leaves unburnt, and the parts burning.
constexpr uint64_t kIslandOwner = 777;
constexpr uint8_t kSmithyKind = 12;
constexpr uint16_t kSmithyId = 6;
constexpr uint8_t kBurningPart = 10, kUnburntPart = 11;  // its roof's west half, its east half
constexpr uint16_t kRecordedBurning = (1u << 2) | (1u << kBurningPart);  // the west wall and roof
constexpr Vec3 kIslandViewerSpot{12.0f, 0.0f, 12.0f};
// A whole timber smithy on a personal island, as the island's building
// tests make it.
IslandBuildingNet island_smithy() {
    IslandBuildingNet b;
    b.id = kSmithyId;
    b.kind = kSmithyKind;
    b.construction_stage = 1;
    b.destructible_value = 0xFFFFFFFFu;
    b.destructible_byte = 255;
    b.half_extents = Vec3{2.8f, 2.0f, 2.4f};
    return b;
}
void make_personal_island(ArenaSim& sim) {
    sim.arena = ArenaId::PersonalIsland;
    sim.configure_personal_island(kIslandOwner, "Cay", 0, 0);
}
// The snapshot's viewer, standing off the island's buildings.
ArenaSim::CombatantSlot& island_viewer(ArenaSim& sim) {
    Vec3 spot = kIslandViewerSpot;
    spot.y = sim.eval_support_floor_y(spot.x, spot.y + kDeckProbeUp_m, spot.z);
    return region_test::place_player(sim, 0, spot);
}
Staged stage_recorded_fire(ArenaSim& sim) {
    Staged out;
    make_personal_island(sim);
    IslandBuildingNet hot = island_smithy();
    hot.destructible_word = kRecordedBurning;
    hot.status_flags = kBuildingFlagOnFire;
    if (!sim.add_island_building(hot) || sim.building_nets.empty()) return out;
    ArenaSim::CombatantSlot& s = island_viewer(sim);
    sim.step();
    const DestructibleBuildingNet& r = sim.building_nets[0];
    const procgen::BuildingSpec plan = region_building_spec(sim, r);
    std::printf("[server-scene] recordedfire");
    print_vec("burning", procgen::building_part_world_center(plan, kBurningPart, r.position, r.yaw));
    print_vec("unburnt", procgen::building_part_world_center(plan, kUnburntPart, r.position, r.yaw));
    print_vec("building", r.position);
    std::printf(" parts=%u viewer=%llu\n", static_cast<unsigned>(r.burning_parts),
                static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A fire chars its building: on a personal island in clear weather, a
// flame (kind kFlameKind) catches an island smithy's back wall, as the
// scorch test lights it, and the building fires step kCharTicks at 60 Hz;
// a second smithy stands kNeighbour_m east, unburnt. Printed: the middle
// of each smithy's front wall (away from the flames), and the first one's
// scorch.
constexpr uint16_t kUnburntSmithyId = 7;
constexpr uint8_t kFlameKind = 11;
constexpr Vec3 kBackWallPoint{0.5f, 1.0f, 2.7f};  // slot 1, off the footprint's centre
constexpr float kNeighbour_m = 12.0f;
constexpr int kCharTicks = 170;
constexpr Vec3 kFrontWallMiddle{0.0f, 1.65f, -2.4f};
Staged stage_fire_char(ArenaSim& sim) {
    Staged out;
    make_personal_island(sim);
    IslandBuildingNet other = island_smithy();
    other.id = kUnburntSmithyId;
    other.position = Vec3{kNeighbour_m, 0.0f, 0.0f};
    if (!sim.add_island_building(island_smithy()) || !sim.add_island_building(other) || sim.building_nets.size() != 2)
        return out;
    sim.weather_mode = WeatherMode::Clear;
    ArenaSim::CombatantSlot& s = island_viewer(sim);
    sim.tick = 1;
    if (!sim.ignite_building_part_at(sim.building_nets[0].position + kBackWallPoint, kFlameKind, 0, false)) return out;
    for (int i = 0; i < kCharTicks; ++i) {
        ++sim.tick;
        sim.step_destructible_building_fires(kTickDt);
    }
    std::printf("[server-scene] firechar");
    print_vec("charred", sim.building_nets[0].position + kFrontWallMiddle);
    print_vec("unburnt", sim.building_nets[1].position + kFrontWallMiddle);
    std::printf(" scorch=%u unburntscorch=%u viewer=%llu\n", static_cast<unsigned>(sim.building_nets[0].layout_fraction),
                static_cast<unsigned>(sim.building_nets[1].layout_fraction),
                static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A charred building mended: in a guild fortress with its resource nodes
// and one idle worker bot, as the workers' tests make them, a hub piece
// kCharredPiece m off the worker is only charred (its scorch kScrubChar,
// whole otherwise) and a second, as charred, stands further off. The
// workers step kScrubTicks at 60 Hz: the worker takes the nearer one and
// scrubs its char off. Printed: both buildings' centres and their scorch.
constexpr uint64_t kFortressWorkerEntity = 7100;
constexpr int kFortressWorkerSlot = 10;
constexpr uint8_t kWorkerRole = 3;
constexpr uint8_t kHubPieceKind = 209, kPieceStyle = 2;
constexpr uint8_t kScrubChar = 200;
constexpr uint16_t kBuildingWholeHp = 1000;
constexpr Vec3 kFortressWorkerSpot{0.0f, 0.0f, -7.0f};
constexpr Vec3 kCharredPiece{0.0f, 0.0f, -10.0f}, kFarCharredPiece{9.0f, 0.0f, -10.0f};
constexpr Vec3 kFortressViewerSpot{-8.0f, 0.0f, 0.0f};
constexpr int kScrubTicks = 150;
constexpr float kPieceMiddle_m = 1.5f;  // half a piece's height
// A whole, finished building record of the region's own.
DestructibleBuildingNet whole_building(uint16_t id, uint8_t kind, const Vec3& at, const Vec3& half) {
    DestructibleBuildingNet b;
    b.id = id;
    b.kind = kind;
    b.position = at;
    b.half_extents = half;
    b.destructible_value = kBuildingAllPartsIntact;
    b.destructible_word = kBuildingWholeHp;
    b.destructible_byte = 255;
    b.hit_points = kBuildingWholeHp;
    return b;
}
void add_charred_piece(ArenaSim& sim, uint16_t id, const Vec3& at) {
    DestructibleBuildingNet b = whole_building(id, kHubPieceKind, at, Vec3{2.2f, 1.5f, 2.2f});
    b.spec_kind = kPieceStyle;
    b.layout_fraction = kScrubChar;
    region_test::add_test_building(sim, b);
}
// A guild fortress without the hub's buildings, its resource nodes laid,
// and one idle worker bot at `at`, as the workers' tests make it.
ArenaSim::CombatantSlot& fortress_worker(ArenaSim& sim, const Vec3& at) {
    sim.clear_destructible_buildings();
    sim.arena = ArenaId::GuildFortress;
    sim.island_nodes = generate_rts_arena_resource_nodes(sim.arena, nullptr);
    ArenaSim::CombatantSlot& w = region_test::place_player(sim, kFortressWorkerSlot, at);
    w.state.player_id = 0;
    w.state.entity_id = kFortressWorkerEntity + static_cast<uint64_t>(kFortressWorkerSlot);
    cf::status_flags(w.state) = static_cast<uint8_t>(cf::kStatusGrounded | cf::kStatusBot);
    sim.register_or_sync_rts_worker(0, w.state.entity_id, kWorkerRole, at);
    return w;
}
Staged stage_char_scrub(ArenaSim& sim) {
    Staged out;
    fortress_worker(sim, kFortressWorkerSpot);
    add_charred_piece(sim, 1, kCharredPiece);
    add_charred_piece(sim, 2, kFarCharredPiece);
    sim.rts_stockpile = {10, 10, 10};
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, kFortressViewerSpot);
    for (int i = 0; i < kScrubTicks; ++i) sim.step_rts_workers(kTickDt);
    const Vec3 up{0.0f, kPieceMiddle_m, 0.0f};
    std::printf("[server-scene] charscrub");
    print_vec("mended", sim.building_nets[0].position + up);
    print_vec("charred", sim.building_nets[1].position + up);
    std::printf(" mendedchar=%u charredchar=%u task=%u viewer=%llu\n",
                static_cast<unsigned>(sim.building_nets[0].layout_fraction),
                static_cast<unsigned>(sim.building_nets[1].layout_fraction),
                sim.rts_workers.empty() ? 255u : static_cast<unsigned>(sim.rts_workers[0].task),
                static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A worker's route round a ruin: in a guild fortress, a ruined hub piece
// (the flow-field test's ruin) stands between an idle worker and the goal
// of the move order it is given; the region ticks kRouteTicks. Printed: the
// worker, and the point of the straight line to the goal abreast of it.
constexpr uint8_t kTaskMove = 1;
constexpr uint16_t kRuinId = 41;
constexpr uint8_t kRuinKind = 2;
constexpr Vec3 kRuinAt{20.0f, 0.0f, 40.0f}, kRouteStart{36.0f, 0.0f, 40.0f}, kRouteGoal{0.0f, 0.0f, 40.0f};
constexpr int kRouteTicks = 150;
Staged stage_ruin_route(ArenaSim& sim) {
    Staged out;
    ArenaSim::CombatantSlot& w = fortress_worker(sim, kRouteStart);
    DestructibleBuildingNet b = whole_building(kRuinId, kRuinKind, kRuinAt, Vec3{4.0f, 3.0f, 4.0f});

    b.flags = kBuildingFlagRuined;
    region_test::add_test_building(sim, b);
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, kFortressViewerSpot);
    if (sim.rts_workers.empty()) return out;
    sim.rts_workers[0].task = kTaskMove;
    sim.rts_workers[0].position = kRouteGoal;
    for (int i = 0; i < kRouteTicks; ++i) sim.step();
    const Vec3 at = w.state.pos;
    std::printf("[server-scene] ruinroute");
    print_vec("worker", at);
    print_vec("straight", Vec3{at.x, at.y, kRouteStart.z});
    std::printf(" task=%u viewer=%llu\n", sim.rts_workers.empty() ? 255u : static_cast<unsigned>(sim.rts_workers[0].task),
                static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A chain shot across a hull's beam, 11 m over its waterline: a cutter
// (masthead 8.6 m) and a brig (11.8 m) hung side by side 30 m over the quiet
// hub ground, each crossed by one such shot from its port side. The region's
// projectile step runs until the cutter's shot is kChainPastBeam_m beyond its
// starboard side. Printed: where the cutter's shot is, where the brig's would
// be had it flown through the same way, where the brig's ended, and the
// brig's torn rigging (1) and whether its shot still flies.
constexpr uint8_t kChainShot = 20;
constexpr float kChainHeight_m = 11.0f;  // over both hulls' decks, under the brig's masthead
constexpr float kChainSpeed_mps = 30.0f;
constexpr float kChainFrom_m = 6.0f;  // the shots start this far to port of each hull's middle
constexpr float kChainPastBeam_m = 8.0f;
constexpr float kChainAlong_m = 1.0f;  // aft of the middle, beside the mast
constexpr float kChainHang_m = 30.0f;
constexpr float kChainCutterZ_m = -9.0f, kChainBrigZ_m = 11.0f;
constexpr int kChainMaxTicks = 120;
Staged stage_chain_mast(ArenaSim& sim) {
    Staged out;
    Vec3 ground = region_test::kQuietHubSpot;
    ground.y = sim.eval_support_floor_y(ground.x, ground.y + kDeckProbeUp_m, ground.z);
    ArenaSim::CombatantSlot& shooter = region_test::place_player(sim, 0, ground);
    const Vec3 cutter = ground + Vec3{0.0f, kChainHang_m, kChainCutterZ_m};
    const Vec3 brig = ground + Vec3{0.0f, kChainHang_m, kChainBrigZ_m};
    const uint64_t cutter_id = region_test::hang_test_ship(sim, cutter, 0.0f, ShipHullClass::ClassicCutter);
    const uint64_t brig_id = region_test::hang_test_ship(sim, brig, 0.0f, ShipHullClass::BroadsideBrig);
    if (cutter_id == 0 || brig_id == 0) return out;
    const auto chain_at = [&](const Vec3& hull) {
        ArenaSim::ProjectileSlot p = region_test::shot_from(
            sim, 0, kChainShot, hull + Vec3{-kChainFrom_m, kChainHeight_m, kChainAlong_m}, Vec3{kChainSpeed_mps, 0, 0});
        p.life = 4.0f;
        p.damage = 40.0f;
        return p;
    };
    const ArenaSim::ProjectileSlot at_cutter = chain_at(cutter), at_brig = chain_at(brig);
    if (!launch_projectile(sim, at_cutter) || !launch_projectile(sim, at_brig)) return out;
    const uint64_t cutter_shot = sim.projectiles[0].net.id;
    const auto flying = [&](uint64_t id) -> const ArenaSim::ProjectileSlot* {
        for (const ArenaSim::ProjectileSlot& p : sim.projectiles)
            if (p.net.id == id) return &p;
        return nullptr;
    };
    const uint64_t brig_shot = sim.projectiles[1].net.id;
    Vec3 brig_end = at_brig.net.pos;
    const ArenaSim::ProjectileSlot* c = flying(cutter_shot);
    for (int tick = 0; tick < kChainMaxTicks && c != nullptr && c->net.pos.x < cutter.x + kChainPastBeam_m; ++tick) {
        if (const ArenaSim::ProjectileSlot* b = flying(brig_shot)) brig_end = b->net.pos;
        sim.step_projectiles_and_barriers();
        c = flying(cutter_shot);
    }
    if (c == nullptr) return out;
    const ArenaSim::ShipSlot* b = sim.find_ship(brig_id);
    if (b == nullptr) return out;
    std::printf("[server-scene] chainmast");
    print_vec("cutterpast", c->net.pos);
    print_vec("brigpast", c->net.pos + (brig - cutter));
    print_vec("brigend", brig_end);
    print_vec("brig", brig);
    std::printf(" rigging=%u flying=%d viewer=%llu\n", static_cast<unsigned>(b->rigging),
                flying(brig_shot) != nullptr ? 1 : 0, static_cast<unsigned long long>(shooter.state.entity_id));
    out.viewer = shooter.state.player_id;
    out.ok = true;
    return out;
}

// A thrall raised from a turned deck: a weaver with a necromancer's staff
// and one mend charge (no bones about: a conjured thrall) stands on the
// upper deck of a galley hung 30 m over the quiet hub ground, turned by
// kThrallShipYaw, facing kThrallRaiserYaw on its deck (aft of the middle, so
// the thrall rises on the whole deck, not over the hatch), and raises a
// thrall. The region then ticks kThrallRiseTicks, the hull held where it
// hangs: the thrall is still rising, facing where it was set. Printed: the
// thrall's place and yaw, the weaver's place, its facing in the world (its
// deck yaw turned by the ship's) and its deck yaw.
constexpr float kThrallShipYaw = 0.9f, kThrallRaiserYaw = 0.3f;
constexpr float kUpperDeckAft_m = 4.0f;  // a galley's upper deck, aft of its hatch
constexpr uint8_t kRaiseThrall = 5;
constexpr int kThrallRiseTicks = 130;  // of its 2.4 s rise
Staged stage_deck_thrall(ArenaSim& sim) {
    Staged out;
    const region_test::HighDeck high = region_test::hang_high_deck(sim, kThrallShipYaw);
    if (high.ship == 0) return out;
    ArenaSim::CombatantSlot& c =
        region_test::place_player(sim, 0, Vec3{0.0f, high.deck_y - high.hull.y, kUpperDeckAft_m});
    c.state.custom_class = 1;
    c.state.main_weapon = kWeaponNecromancerStaff;
    c.state.offhand = 0;
    c.state.team = 3;
    c.state.parent_ship_id = high.ship;
    c.state.yaw = kThrallRaiserYaw;
    const Vec3 foot = sim.combatant_world_pos(c.state);
    c.state.pos.y = sim.eval_support_floor_y(foot.x, high.hull.y + kDeckProbeUp_m, foot.z) - high.hull.y;
    cf::mend_charges(c.state) = 1;
    c.state.stamina = 100.0f;
    const Vec3 me = sim.combatant_world_pos(c.state);
    const ArenaSim::ShipSlot* ship = sim.find_ship(high.ship);
    if (ship == nullptr || !sim.execute_necro_rune_miracle(0, kRaiseThrall)) return out;
    const float world_yaw = wrap_angle(c.state.yaw + ship->net.yaw), deck_yaw = c.state.yaw;
    int ti = -1;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const ArenaSim::CombatantSlot& t = sim.slots[static_cast<size_t>(i)];
        if (t.active == 1 && t.is_necro_thrall == 1 && t.thrall_owner_id == c.state.entity_id) ti = i;
    }
    if (ti < 0) return out;
    for (int i = 0; i < kThrallRiseTicks; ++i) {
        sim.step();
        hold_ship(sim, high.ship, high.hull, kThrallShipYaw);
    }
    const ArenaSim::CombatantSlot& t = sim.slots[static_cast<size_t>(ti)];
    std::printf("[server-scene] deckthrall");
    print_vec("thrall", sim.combatant_world_pos(t.state));
    print_vec("raiser", me);
    std::printf(" yaw=%.3f worldyaw=%.3f deckyaw=%.3f rising=%d viewer=%llu\n", t.state.yaw, world_yaw, deck_yaw,
                cf::phase_u8(t.state) == combat_phase::kRisingFromGrave ? 1 : 0,
                static_cast<unsigned long long>(c.state.entity_id));
    out.viewer = c.state.player_id;
    out.ok = true;
    return out;
}

// Two tavern chairs face each other across a table in the cove tavern; a
// friend sits in the first, and a warrior presses interact standing 0.9 m
// from it, 1.1 m from the free one. One region tick, as the seat's unit test
// runs it: the warrior sits in the free chair. Printed: where the warrior
// is, the free chair, the held chair and the place it pressed from (where it
// would still stand had the held chair, the nearer, been the only one
// asked), a sitter's chest over the free chair and a standing warrior's
// chest over that place, and the seat it holds. Both hold daggers, so
// that no long weapon reaches across the table from either chair.
constexpr float kChairPressFromHeld_m = 0.9f;
constexpr float kSitterChest_m = 0.45f;  // over the pelvis a seat puts its sitter at
constexpr float kStanderChest_m = 1.2f;  // over a standing warrior's feet
Staged stage_tavern_chair(ArenaSim& sim) {
    Staged out;
    const WorldTavernSeatDef& held = kWorldTavernSeats[0];
    const WorldTavernSeatDef& free_seat = kWorldTavernSeats[1];
    ArenaSim::CombatantSlot& friend_slot = region_test::place_player(sim, 1, held.position);
    friend_slot.state.appearance_a = held.seat_id;
    const auto short_blade = [](ArenaSim::CombatantSlot& w) {
        cf::custom_loadout(w.state) = 1;
        cf::weapon(w.state) = kWeaponOssuaryDagger;
    };
    short_blade(friend_slot);
    const Vec3 pressed = held.position + Vec3{0.0f, 0.0f, kChairPressFromHeld_m};
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, pressed);
    short_blade(s);
    s.interact_pressed = 1;
    sim.step();
    std::printf("[server-scene] tavernchair");
    print_vec("warrior", s.state.pos);
    print_vec("free", free_seat.position);
    print_vec("held", held.position);
    print_vec("pressed", pressed);
    print_vec("sit", free_seat.position + Vec3{0.0f, kSitterChest_m, 0.0f});
    print_vec("stand", pressed + Vec3{0.0f, kStanderChest_m, 0.0f});
    std::printf(" seat=%u freeyaw=%.3f viewer=%llu\n", static_cast<unsigned>(s.state.appearance_a), free_seat.yaw,
                static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// Two disarmed bots on the quiet hub ground press interact, each beside a
// loose bone 1 m off: the standing one takes its bone up as a club, the
// downed one takes nothing. One interaction pass, as the club's unit test
// runs it. Printed: each bone's place, the standing bot's place and whether
// it holds the club.
constexpr float kBoneOff_m = 1.0f;
constexpr float kBotsApart_m = 5.0f;  // beyond either bot's reach of the other's bone
constexpr int kOnlookerSlot = 2;  // the player whose snapshot is written
constexpr float kOnlookerOff_m = 10.0f;
constexpr uint8_t kBoneBone = 8;
Staged stage_bot_club(ArenaSim& sim) {
    Staged out;
    Vec3 ground = region_test::kQuietHubSpot;
    ground.y = sim.eval_support_floor_y(ground.x, ground.y + kDeckProbeUp_m, ground.z);
    constexpr uint8_t kDisarmedBot = cf::kStatusGrounded | cf::kStatusEmptyHanded | cf::kStatusBot;
    const auto disarmed_bot = [&](int slot, const Vec3& at, CombatPhase phase) -> ArenaSim::CombatantSlot& {
        ArenaSim::CombatantSlot& b = region_test::place_player(sim, slot, at);
        b.interact_pressed = 1;
        cf::status_flags(b.state) = kDisarmedBot;
        b.state.phase = phase;
        return b;
    };
    const Vec3 standing_at = ground, downed_at = ground + Vec3{0.0f, 0.0f, kBotsApart_m};
    ArenaSim::CombatantSlot& standing = disarmed_bot(0, standing_at, CombatPhase::Ready);
    disarmed_bot(1, downed_at, CombatPhase::Downed);
    ArenaSim::CombatantSlot& viewer =
        region_test::place_player(sim, kOnlookerSlot, ground + Vec3{-kOnlookerOff_m, 0.0f, 0.0f});
    const Vec3 bone_taken = standing_at + Vec3{kBoneOff_m, 0.0f, 0.0f};
    const Vec3 bone_left = downed_at + Vec3{kBoneOff_m, 0.0f, 0.0f};
    for (const Vec3& at : {bone_taken, bone_left}) {
        if (sim.spawn_prop(kPropSeveredLimb, Transform{at, Quat{}}, Vec3{0.05f, 0.05f, 0.05f}, Vec3{}, Vec3{}, 0, 0, 0,
                           kBoneBone, 0, 0, 0) == 0)
            return out;
    }
    sim.press_graft_and_bone_club();
    std::printf("[server-scene] botclub");
    print_vec("taken", bone_taken);
    print_vec("left", bone_left);
    print_vec("bot", standing.state.pos);
    std::printf(" club=%d props=%zu viewer=%llu\n", standing.state.main_weapon == kWeaponLooseBoneClub ? 1 : 0,
                sim.loose_props.size(), static_cast<unsigned long long>(viewer.state.entity_id));
    out.viewer = viewer.state.player_id;
    out.ok = true;
    return out;
}

// A reel on a deck: a galley hung 30 m over the hub turned a quarter round,
// a warrior on its deck holding an anchored grapple line whose hook hangs
// 2.5 m off its chest; one hand pulls kReelPulls ticks, each drawing
// kReelPull_m more rope in along the rope from the hook (the hands
// deck-local, as the client sends them, and carried with the body), the
// hull held where it hangs.
// Printed: where the warrior stood and stands, the hook, and where the same
// pull would have put its chest drawn toward the hook in the world and with
// that world offset taken along the deck's own frame.
constexpr float kReelShipYaw = 1.5707964f;
constexpr float kReelHookOut_m = 2.5f, kReelHookUp_m = 0.4f;
constexpr float kReelChest_m = 1.05f;  // the line's pull on the body
constexpr float kReelPull_m = 0.1f;
constexpr int kReelPulls = 3;
constexpr int kReelSlot = 4;
constexpr Vec3 kReelHull{-40.0f, 30.0f, -90.0f};
constexpr Vec3 kReelLeftHand{-0.3f, 1.2f, 0.0f}, kReelRightHand{0.3f, 1.2f, 0.0f};  // off the feet, deck-local
constexpr float kReelBeamUnder_m = 30.0f;  // no beam floor near
Staged stage_deck_reel(ArenaSim& sim) {
    Staged out;
    const Vec3 hull = kReelHull;
    const uint64_t ship_id = region_test::hang_test_ship(sim, hull, kReelShipYaw, ShipHullClass::ArgonautGalley);
    const ArenaSim::ShipSlot* ship = sim.find_ship(ship_id);
    if (ship == nullptr) return out;
    // On the upper deck, aft of the hatch (the unit test's middle of the
    // deck is the lower deck, under the upper one the eye looks down on).
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, kReelSlot, Vec3{0.0f, 0.0f, kUpperDeckAft_m});
    s.state.parent_ship_id = ship_id;
    const Vec3 foot = sim.combatant_world_pos(s.state);
    s.state.pos.y = sim.eval_support_floor_y(foot.x, hull.y + kDeckProbeUp_m, foot.z) - hull.y;
    cf::status_flags(s.state) |= cf::kStatusGrounded;
    const Transform deck = ship_world_transform(ship->net);
    const Vec3 chest = sim.combatant_world_pos(s.state) + Vec3{0.0f, kReelChest_m, 0.0f};
    martial::VerletGrappleRuntime& g = s.verlet_grapple;
    g.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Anchored);
    g.hook_world = chest + Vec3{kReelHookOut_m, kReelHookUp_m, 0.0f};
    g.beam_floor_y = g.hook_world.y - kReelBeamUnder_m;
    ClientInputMsg& in = s.last_input;
    in.hands_present = 1;
    in.hand1_grip = 1.0f;  // one hand pulls: the body stands, nothing hangs
    in.hand2_grip = 0.0f;
    in.hand1_pos = s.state.pos + kReelLeftHand;
    in.hand2_pos = s.state.pos + kReelRightHand;
    g.rope_length =
        length((deck.transform_point(in.hand1_pos) + deck.transform_point(in.hand2_pos)) * 0.5f - g.hook_world);
    sim.step_mover_and_combat(kReelSlot);  // the hand takes hold
    if (s.state.parent_ship_id != ship_id) return out;
    const Vec3 before = sim.combatant_world_pos(s.state);
    Vec3 pulled{};
    for (int i = 0; i < kReelPulls; ++i) {
        const Vec3 at = sim.combatant_world_pos(s.state) + Vec3{0.0f, kReelChest_m, 0.0f};
        pulled = pulled + deck.rot.conjugate().rotate(normalize_or_zero(at - g.hook_world) * kReelPull_m);
        in.hand1_pos = s.state.pos + kReelLeftHand + pulled;
        in.hand2_pos = s.state.pos + kReelRightHand;
        sim.step_mover_and_combat(kReelSlot);
        hold_ship(sim, ship_id, hull, kReelShipYaw);
    }
    const Vec3 now = sim.combatant_world_pos(s.state);
    const Vec3 flat{now.x - before.x, 0.0f, now.z - before.z};
    const Vec3 toward = normalize_or_zero(Vec3{g.hook_world.x - before.x, 0.0f, g.hook_world.z - before.z});
    std::printf("[server-scene] deckreel");
    print_vec("before", before);
    print_vec("warrior", now);
    print_vec("hook", g.hook_world);
    print_vec("toward", before + toward * length(flat) + Vec3{0.0f, kReelChest_m, 0.0f});
    print_vec("deckframe", before + deck.rot.rotate(toward * length(flat)) + Vec3{0.0f, kReelChest_m, 0.0f});
    std::printf(" ship=%d phase=%u viewer=%llu\n", s.state.parent_ship_id == ship_id ? 1 : 0,
                static_cast<unsigned>(g.phase), static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A ward cast on a deck: a caster with an elemental great staff, its
// element earth, stands on the upper deck of a galley hung over the quiet
// hub ground, turned by kThrallShipYaw, facing kThrallRaiserYaw on its deck,
// and releases its ward, as the ward's unit test casts it. Printed: the
// caster, the earth pillar's middle, where the ward's rule raises it (2.4 m
// off the caster by its yaw where it stands in the world, 1.35 m up) and
// where the deck's own place and yaw, taken for the world's, would have
// raised it.
constexpr uint8_t kEarthElement = 0;
constexpr uint8_t kWardChannel = 2;
constexpr float kPillarOut_m = 2.4f, kPillarUp_m = 1.35f;
Staged stage_deck_ward(ArenaSim& sim) {
    Staged out;
    const uint64_t ship_id =
        region_test::hang_test_ship(sim, region_test::kQuietHubSpot, kThrallShipYaw, ShipHullClass::ArgonautGalley);
    const ArenaSim::ShipSlot* ship = sim.find_ship(ship_id);
    if (ship == nullptr) return out;
    ArenaSim::CombatantSlot& c = region_test::place_player(sim, 0, Vec3{0.5f, 0.0f, kUpperDeckAft_m});
    c.state.custom_class = 1;
    c.state.main_weapon = kWeaponElementalGreatStaff;
    c.state.offhand = 0;
    c.state.team = 3;
    c.state.parent_ship_id = ship_id;
    const Vec3 foot = sim.combatant_world_pos(c.state);
    c.state.pos.y = sim.eval_support_floor_y(foot.x, ship->net.pos.y + kDeckProbeUp_m, foot.z) - ship->net.pos.y;
    c.state.yaw = kThrallRaiserYaw;
    c.state.spell_element = kEarthElement;
    c.state.stamina = 100.0f;
    cf::channel_kind(c.state) = kWardChannel;
    const Vec3 me = sim.combatant_world_pos(c.state);
    if (!sim.can_cast_sanctuary_safe(c.state)) return out;
    sim.release_spell_or_ward(0);
    if (sim.barriers.size() != 1) return out;
    const auto raised_along = [&](const Vec3& from, float yaw) {
        return from - Vec3{std::sin(yaw), 0.0f, std::cos(yaw)} * kPillarOut_m + Vec3{0.0f, kPillarUp_m, 0.0f};
    };
    std::printf("[server-scene] deckward");
    print_vec("caster", me);
    print_vec("pillar", sim.barriers[0].net.pos);
    print_vec("world", raised_along(me, c.state.yaw + ship->net.yaw));
    print_vec("decklocal", raised_along(c.state.pos, c.state.yaw));
    std::printf(" viewer=%llu\n", static_cast<unsigned long long>(c.state.entity_id));
    out.viewer = c.state.player_id;
    out.ok = true;
    return out;
}

// Two riders charge the hub's two quintains at 10 m/s, each lance's tip on
// its quintain, both with the couched-lance stance bit the record shows: the
// first rider's lance state holds its lance couched, the second's does not.
// One lance pass, as the lance's unit test runs it, then kSplinterFlightTicks
// of the region with the riders taken out of play: the first quintain's
// splinters fly. Printed: the first splinter's place, where a splinter
// thrown alike from the second quintain would be, and the splinters (loose
// props) the pass threw.
constexpr WeaponKind kJoustingLanceWeapon = 23;
constexpr float kChargeSpeed_mps = 10.0f;
constexpr float kTipOff_m = 3.4f;  // the grip this far behind the quintain along the charge
constexpr Vec3 kGripOverSaddle{0.28f, 0.4f, -0.08f};
constexpr Vec3 kQuintainA{48.5f, 8.4f, 57.7f}, kQuintainB{87.5f, 8.4f, 53.3f};
constexpr Vec3 kRiderUnderQuintain{0.0f, -0.4f, 4.3f};
constexpr int kSplinterFlightTicks = 15;
constexpr uint64_t kCouchedMount = 990001, kUncouchedMount = 990002;  // the riders' steeds' ids
ArenaSim::CombatantSlot& couched_rider(ArenaSim& sim, int slot, uint64_t mount_id, const Vec3& quintain, bool couched) {
    ArenaSim::CombatantSlot& rider = region_test::place_player(sim, slot, quintain + kRiderUnderQuintain);
    rider.state.custom_class = 1;
    rider.state.main_weapon = kJoustingLanceWeapon;
    rider.state.martial_flags = cf::kStanceCouchedLance;
    rider.state.mount_id = mount_id;
    rider.lance_runtime.lance_dir = Vec3{0, 0, -1};
    rider.lance_runtime.couched = couched ? 1 : 0;
    SkeletalMountNet m;
    m.mount_id = mount_id;
    m.rider_id = rider.state.entity_id;
    m.mount_value = 180.0f;
    m.velocity = Vec3{0, 0, -kChargeSpeed_mps};
    const Vec3 saddle = evaluate_skeletal_mount_rig(m, ArenaId(0), IslandBiome(0), 0).saddle_position;
    m.position = quintain + Vec3{0, 0, kTipOff_m} - saddle - kGripOverSaddle;
    sim.mounts.push_back(m);
    return rider;
}
Staged stage_couched_lance(ArenaSim& sim) {
    Staged out;
    couched_rider(sim, 0, kCouchedMount, kQuintainA, true);
    couched_rider(sim, 1, kUncouchedMount, kQuintainB, false);
    ArenaSim::CombatantSlot& viewer = region_test::place_player(sim, kOnlookerSlot, kQuintainA + Vec3{6.0f, -0.4f, 0.0f});
    const size_t before = sim.loose_props.size();
    sim.step_jousting_lance_impacts();
    const size_t thrown = sim.loose_props.size() - before;
    if (thrown == 0) return out;
    const uint64_t splinter = sim.loose_props[before].net.id;
    for (int i = 0; i < 2; ++i) sim.slots[static_cast<size_t>(i)].active = 0;
    sim.mounts.clear();
    for (int i = 0; i < kSplinterFlightTicks; ++i) sim.step();
    Vec3 at{};
    bool found = false;
    for (const ArenaSim::LooseProp& p : sim.loose_props)
        if (p.net.id == splinter) {
            at = p.net.pos;
            found = true;
        }
    if (!found) return out;
    std::printf("[server-scene] lance");
    print_vec("struck", at);
    print_vec("other", at - kQuintainA + kQuintainB);
    print_vec("quintain", kQuintainA);
    std::printf(" thrown=%zu spin=%.2f,%.2f viewer=%llu\n", thrown, sim.quintain_spins[0], sim.quintain_spins[1],
                static_cast<unsigned long long>(viewer.state.entity_id));
    out.viewer = viewer.state.player_id;
    out.ok = true;
    return out;
}

// A brig's two shots at the end of their flight: a brig hung 30 m over the
// quiet hub ground lobs a round shot up off its starboard side, and
// kLifeSecondShotTicks later a second from further aft; the region's
// projectile step then runs until the second has flown kLifeSecondAge_s.
// The first, fired earlier, has outlived a cannon shot's life and is gone;
// the second still flies. Printed: where the second is, where the first
// would be had it flown on (its last place carried on along its flight),
// and how many of the two still fly.
constexpr uint8_t kLifeRoundShot = 20;
constexpr float kLifeLobSpeed_mps = 25.0f;
constexpr Vec3 kLifeLob{0.3f, 1.0f, 0.0f};   // up and out to starboard
constexpr float kLifeMuzzleOut_m = 3.2f, kLifeMuzzleUp_m = 1.0f;
constexpr float kLifeFirstZ_m = -4.0f, kLifeSecondZ_m = 4.0f;  // fore and aft of the middle
constexpr int kLifeSecondShotTicks = 36;  // 0.6 s after the first
constexpr float kLifeSecondAge_s = 4.0f;
constexpr float kLifeGravity = 9.81f;
constexpr float kLifeShotDamage = 65.0f;  // a round shot's
Staged stage_cannon_life(ArenaSim& sim) {
    Staged out;
    Vec3 ground = region_test::kQuietHubSpot;
    ground.y = sim.eval_support_floor_y(ground.x, ground.y + kDeckProbeUp_m, ground.z);
    ArenaSim::CombatantSlot& viewer = region_test::place_player(sim, 0, ground);
    const Vec3 hull = ground + Vec3{0.0f, kChainHang_m, 0.0f};
    const uint64_t brig = region_test::hang_test_ship(sim, hull, 0.0f, ShipHullClass::BroadsideBrig);
    if (brig == 0) return out;
    const auto lob = [&](float z) {
        return sim.spawn_cannon_projectile(brig, brig, kLifeRoundShot,
                                           hull + Vec3{kLifeMuzzleOut_m, kLifeMuzzleUp_m, z}, kLifeLob,
                                           kLifeLobSpeed_mps, kLifeShotDamage, Vec3{});
    };
    const auto flying = [&](uint64_t id) -> const ArenaSim::ProjectileSlot* {
        for (const ArenaSim::ProjectileSlot& p : sim.projectiles)
            if (p.net.id == id) return &p;
        return nullptr;
    };
    const uint64_t first = lob(kLifeFirstZ_m);
    uint64_t second = 0;
    const int ticks = kLifeSecondShotTicks + static_cast<int>(std::lround(kLifeSecondAge_s / kTickDt));
    Vec3 first_at{}, first_vel{};
    int first_ticks = 0;  // ticks the first flew
    for (int tick = 0; tick < ticks; ++tick) {
        if (tick == kLifeSecondShotTicks) second = lob(kLifeSecondZ_m);
        if (const ArenaSim::ProjectileSlot* a = flying(first)) {
            first_at = a->net.pos;
            first_vel = a->net.vel;
            first_ticks = tick;
        }
        sim.step_projectiles_and_barriers();
    }
    const ArenaSim::ProjectileSlot* b = flying(second);
    if (b == nullptr) return out;
    // The first carried on along its flight for the ticks it did not fly.
    for (int tick = first_ticks; tick < ticks; ++tick) {
        first_vel.y -= kLifeGravity * kTickDt;
        first_at = first_at + first_vel * kTickDt;
    }
    std::printf("[server-scene] cannonlife");
    print_vec("second", b->net.pos);
    print_vec("first", first_at);
    print_vec("brig", hull);
    std::printf(" flying=%zu first_ticks=%d ticks=%d viewer=%llu\n", sim.projectiles.size(), first_ticks, ticks,
                static_cast<unsigned long long>(viewer.state.entity_id));
    out.viewer = viewer.state.player_id;
    out.ok = true;
    return out;
}

// A heavy broadhead severs an arm in a region whose loose props are at their
// limit: the severing makes room by dropping the oldest, and the limb rides
// the arrow, with no copy left where the arm was. In the temple courtyard
// (the hub's safe ground lets no arrow strike a player) an archer (slot 0)
// shoots a target (slot 3, its back to the archer) at 76 % health through
// its upper sword arm; the arrow then flies kArmFlightTicks of the projectile step.
// The filling props lie far off. Printed: where the arrow is, where the arm
// was struck off, and the arm's bones left lying (loose props of the arm).
constexpr uint8_t kBroadhead = 12;
constexpr int kUpperArmR = 6;
constexpr uint16_t kSwordArmBones = 0x00C0;
constexpr float kStruckHealth = 76.0f;
constexpr int kArmFlightTicks = 4;
constexpr Vec3 kFillerProps{30.0f, 1.0f, 30.0f};
Staged stage_full_region_arm(ArenaSim& sim) {
    Staged out;
    sim.set_arena(ArenaId::TempleCourtyard);
    ArenaSim::CombatantSlot& archer = region_test::place_player(sim, 0, Vec3{0.0f, 0.0f, 20.0f});
    archer.state.team = 1;
    ArenaSim::CombatantSlot& target = region_test::place_player(sim, 3, Vec3{});
    target.state.team = 2;
    target.max_hp = 100.0f;
    target.no_down = 1;
    target.state.hp = kStruckHealth;
    sim.poses[3] = evaluate_skeleton_pose(target.state, sim.tuning);
    Transform xf;
    xf.pos = kFillerProps;
    while (sim.loose_props.size() < kMaxLooseProps)
        if (sim.spawn_prop(5, xf, Vec3{0.2f, 0.2f, 0.2f}, Vec3{}, Vec3{}, 0, 0, 0, kNoBone, 0, 0, 0) == 0) return out;
    const Vec3 arm = sim.poses[3].bones[kUpperArmR].pos;
    ArenaSim::ProjectileSlot p =
        region_test::shot_from(sim, 0, kBroadhead, arm + Vec3{0.0f, 0.0f, 0.5f}, Vec3{0.0f, 0.0f, -60.0f});
    p.net.size = 0.03f;
    p.net.flags = kProjHeavy;
    p.damage = 20.0f;
    if (!launch_projectile(sim, p)) return out;
    sim.step_projectiles_and_barriers();
    if (target.state.missing_bones != kSwordArmBones || sim.projectiles.size() != 1) return out;
    for (int i = 0; i < kArmFlightTicks && sim.projectiles.size() == 1; ++i) sim.step_projectiles_and_barriers();
    if (sim.projectiles.size() != 1 || sim.projectiles[0].carries_limb != 1) return out;
    int lying = 0;
    for (const ArenaSim::LooseProp& lp : sim.loose_props)
        lying += lp.bone < 16 && (kSwordArmBones >> lp.bone & 1u) != 0 ? 1 : 0;
    std::printf("[server-scene] fullarm");
    print_vec("arrow", sim.projectiles[0].net.pos);
    print_vec("arm", arm);
    std::printf(" carries=%d lying=%d props=%zu viewer=%llu\n", sim.projectiles[0].carries_limb, lying,
                sim.loose_props.size(), static_cast<unsigned long long>(archer.state.entity_id));
    out.viewer = archer.state.player_id;
    out.ok = true;
    return out;
}

// Two owners of a brig and a galley afloat go to sea: each is put aboard its
// own ship at that hull's own deck point. The hub (a sandbox with both
// players in its first region) moves each to the ocean; the ships are not
// ticked. Printed: each hull's deck point, where the cutter's deck point,
// taken on that hull, would have stood its owner, and the owner's feet.
constexpr uint64_t kBrigOwner = 77, kGalleyOwner = 78;
constexpr Vec3 kBrigAfloat{0.0f, 0.0f, -300.0f}, kGalleyAfloat{0.0f, 0.0f, -330.0f};
struct OwnShips {
    std::unique_ptr<RegionManager> hub;
};
Staged stage_own_ships(OwnShips& keep) {
    Staged out;
    keep.hub = std::make_unique<RegionManager>(0);
    RegionManager& hub = *keep.hub;
    hub.set_local_sandbox_mode(true);
    hub.add_player(kBrigOwner, 1, "Brigmaster", false);
    hub.add_player(kGalleyOwner, 1, "Galleymaster", false);
    ArenaSim& ocean = hub.ensure_ocean_region();
    const uint64_t brig = ocean.spawn_ship_of_class(kBrigOwner, kBrigAfloat, 0.0f, ShipHullClass::BroadsideBrig, "Mine");
    const uint64_t galley =
        ocean.spawn_ship_of_class(kGalleyOwner, kGalleyAfloat, 0.0f, ShipHullClass::ArgonautGalley, "Theirs");
    if (brig == 0 || galley == 0 || !hub.embark_to_ocean(kBrigOwner) || !hub.embark_to_ocean(kGalleyOwner)) return out;
    std::printf("[server-scene] ownships");
    for (const auto& [owner, id, tag] : {std::tuple{kBrigOwner, brig, "brig"}, std::tuple{kGalleyOwner, galley, "galley"}}) {
        const CombatantState* st = ocean.find_player_combatant(owner);
        const ArenaSim::ShipSlot* ship = ocean.find_ship(id);
        if (st == nullptr || ship == nullptr || st->parent_ship_id != id) return out;
        const Transform hull = ship_world_transform(ship->net);
        print_vec(tag, hull.transform_point(ship_hull_spec(ship->net.hull_class).boarding_spawn));
        print_vec((std::string(tag) + "cutter").c_str(), hull.transform_point(kShipDeckSpawnPos));
        print_vec((std::string(tag) + "owner").c_str(), ocean.combatant_world_pos(*st));
    }
    const CombatantState* viewer = ocean.find_player_combatant(kBrigOwner);
    std::printf(" viewer=%llu\n", static_cast<unsigned long long>(viewer->entity_id));
    out.viewer = kBrigOwner;
    out.from = &ocean;
    out.ok = true;
    return out;
}

// A commander at a guild fortress's own strategy table, the fortress also
// carrying the island record the hub gives it: it stays at the table, tick
// after tick. The region's buildings are cleared (no War Room Table, no
// fallen hall), the commander stands just before the table facing it and
// enters the command channel; kCommandTicks of its slot tick follow. Printed:
// its sword forearm in the channel's pose (leaning over the table, its sword
// stowed), where the raised sword of the same warrior standing idle would be
// (0.8 of its blade out), and the phase it holds.
constexpr Vec3 kBeforeStrategyTable{3.4f, 0.0f, -7.0f};
constexpr Vec3 kBowlStage{68.0f, 5.4f, 24.0f};  // where it is placed before it is moved to the table
constexpr uint64_t kDeedOwner = 777;
constexpr int kCommandTicks = 5;
constexpr int kGuardBladePoint = 4;  // 0.8 of the blade from the grip
Staged stage_war_table(ArenaSim& sim) {
    Staged out;
    sim.arena = ArenaId::GuildFortress;
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, kBowlStage);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = 0;
    sim.save_slot_base_build(0);
    sim.configure_personal_island(kDeedOwner, "Bastion", 0, 0);
    if (sim.personal_island.active != 1) return out;
    region_test::clear_test_buildings(sim);
    s.state.pos = kBeforeStrategyTable;
    cf::enter_phase(s.state, combat_phase::kCommandingWarTable, 0.0f);
    for (int i = 0; i < kCommandTicks; ++i) sim.step_mover_and_combat(0);
    CombatantState idle = s.state;
    cf::enter_phase(idle, 0, 0.0f);
    const SkeletonPose at_table = evaluate_skeleton_pose(s.state, sim.tuning);
    const SkeletonPose standing = evaluate_skeleton_pose(idle, sim.tuning);
    if (!standing.weapon_attached) return out;
    std::printf("[server-scene] wartable");
    print_vec("warrior", s.state.pos);
    print_vec("hand", at_table.bones[static_cast<size_t>(BoneId::LowerArmR)].pos);
    print_vec("guard", standing.blade_points[kGuardBladePoint]);
    std::printf(" phase=%u viewer=%llu\n", static_cast<unsigned>(cf::phase_u8(s.state)),
                static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A drop on a turned deck: the warrior of the deck-club staging, stood on
// the deck's floor, drops the axe in a backpack cell, as the drop's unit
// test drops it; the region then ticks kDropFlightTicks, the hull held
// where it hangs. Printed: the warrior, where the axe left the hand and
// lies, and where the same flight would have put it thrown ahead of the
// warrior's look in the world and along the deck's own yaw taken for the
// world's (from as far ahead of the warrior).
constexpr int kDropFlightTicks = 20;
constexpr uint8_t kDropCell = 5;
constexpr float kDropAhead_m = 0.65f;  // the drop leaves the hand this far ahead
Staged stage_deck_drop(ArenaSim& sim) {
    Staged out;
    const TurnedDeck deck = stand_on_turned_deck(sim);
    if (deck.warrior == nullptr) return out;
    ArenaSim::CombatantSlot& s = *deck.warrior;
    s.backpack[kDropCell] = InventoryItem{1, kDaneAxe, 0, 1, 0xF007, 0};
    const Vec3 me = sim.combatant_world_pos(s.state);
    const float deck_yaw = s.state.yaw;  // as the axe is dropped
    const size_t props = sim.loose_props.size();
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::DropFromSlot);
    m.source_slot = kDropCell;
    if (!region_test::run_equip_action(sim, 0, m) || sim.loose_props.size() != props + 1) return out;
    const uint64_t axe_id = sim.loose_props.back().net.id;
    const Vec3 start = phys::body_get_position(sim.loose_props.back().body);
    for (int i = 0; i < kDropFlightTicks; ++i) {
        sim.step();
        hold_ship(sim, s.state.parent_ship_id, deck.hull, deck.hull_yaw);
    }
    const ArenaSim::LooseProp* axe = nullptr;
    for (const ArenaSim::LooseProp& p : sim.loose_props)
        if (p.net.id == axe_id) axe = &p;
    if (axe == nullptr) return out;
    const Vec3 at = axe->net.pos;
    const float ahead = kDropAhead_m + std::hypot(at.x - start.x, at.z - start.z);
    const auto dropped_along = [&](float yaw) {
        return Vec3{me.x - ahead * std::sin(yaw), at.y, me.z - ahead * std::cos(yaw)};
    };
    return print_deck_throw("deckdrop", s.state, me, start, "axe", at, dropped_along(deck_yaw + deck.hull_yaw),
                            dropped_along(deck_yaw), kDropFlightTicks);
}

// The warbow's sweet-spot cue on a deck: an archer holding a heavy yew
// warbow on the deck of a galley hung 30 m over the quiet hub ground holds
// its draw, as the cue's unit test holds it (the ranged driver alone, up to
// kCueDrawTicks ticks), until the cue (a weapon-cue event) is sent. Printed:
// the cue's place as the event carries it, where the archer's chest stands
// in the world, where its deck-local place, taken for the world's, would
// have put the cue, and the archer (the snapshot's viewer, whose own cue
// the client shows).
constexpr int kCueDrawTicks = 40;
constexpr uint32_t kDrawHeld = 1u << 9;  // the attack button held
constexpr float kCueChest_m = 1.48f;
Staged stage_deck_cue(ArenaSim& sim) {
    Staged out;
    const region_test::HighDeck high = region_test::hang_high_deck(sim);
    if (high.ship == 0) return out;
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, high.ground);
    s.fall_peak_y = high.ground.y;
    s.was_grounded = 1;
    s.state.custom_class = 1;
    s.state.main_weapon = kWeaponHeavyYewWarbow;
    s.state.offhand = 0;
    s.state.belt_sidearm = kNoWeapon;
    s.state.ranged_quiver_count = 16;
    s.state.ranged_spare_bundles = 40;
    for (InventoryItem& it : s.backpack) it = InventoryItem{};
    s.state.pos = Vec3{0.0f, high.deck_y - high.hull.y, 0.0f};
    s.state.parent_ship_id = high.ship;
    s.last_input.buttons = kDrawHeld;
    bool cued = false;
    Vec3 cue{};
    for (uint32_t i = 1; i <= kCueDrawTicks && !cued; ++i) {
        s.last_input.seq = i;
        sim.events.clear();
        sim.step_ranged_drivers(0, martial::kDriverWarbow);
        for (const CombatEventMsg& e : sim.events)
            if (e.kind == CombatEventKind::WeaponCue && e.actor_id == s.state.entity_id) {
                cue = e.pos;
                cued = true;
            }
    }
    if (!cued) return out;
    std::printf("[server-scene] deckcue");
    print_vec("cue", cue);
    print_vec("chest", sim.combatant_world_pos(s.state) + Vec3{0.0f, kCueChest_m, 0.0f});
    print_vec("decklocal", s.state.pos + Vec3{0.0f, kCueChest_m, 0.0f});
    std::printf(" viewer=%llu\n", static_cast<unsigned long long>(s.state.entity_id));
    out.viewer = s.state.player_id;
    out.ok = true;
    return out;
}

// A warrior climbs an enraged Lich-Emperor that stands idle: the lich's boss
// byte says it is enraged, not staggered, so the climb drains the climber's
// stamina as a fighting boss's does. The climber takes hold with full
// stamina and no input, and kLichClimbTicks of its climb stage run (the boss
// not ticked, so it stays idle). Printed: the climber's place, its stamina,
// and the stamina the same climb leaves on a fighting boss and on a
// staggered one.
constexpr uint8_t kLichEmperor = 7;
constexpr int kClimberSlot = 90;
constexpr int kLichClimbTicks = 180;
constexpr float kFullStamina = 100.0f;
constexpr float kFightingDrainPerS = 24.0f, kStaggeredDrainPerS = 10.0f;
constexpr float kLichHold_s = 5.0f;  // the idle phase's length, never reached
Staged stage_lich_climb(ArenaSim& sim) {
    Staged out;
    Vec3 ground = region_test::kQuietHubSpot;
    ground.y = sim.eval_support_floor_y(ground.x, ground.y + kDeckProbeUp_m, ground.z);
    const uint64_t lich = sim.spawn_dungeon_mob(static_cast<MobArchetype>(kLichEmperor), 0, ground, "The Lich-Emperor");
    CombatantState* boss = nullptr;
    for (ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && s.state.entity_id == lich) boss = &s.state;
    if (boss == nullptr) return out;
    cf::enter_phase(*boss, 0, kLichHold_s);
    boss->boss_phase = 1;
    ArenaSim::CombatantSlot& climber = region_test::place_player(sim, kClimberSlot, ground + Vec3{0.0f, 0.0f, 1.0f});
    sf::climbed_boss_id(climber.state) = boss->entity_id;
    climber.last_input = ClientInputMsg{};
    climber.state.stamina = kFullStamina;
    for (int i = 0; i < kLichClimbTicks; ++i)
        if (!sim.step_boss_climb(kClimberSlot) || sf::climbed_boss_id(climber.state) == 0) return out;
    std::printf("[server-scene] lichclimb");
    print_vec("climber", sim.combatant_world_pos(climber.state));
    print_vec("lich", boss->pos);
    std::printf(" stamina=%.2f fighting=%.2f staggered=%.2f viewer=%llu\n", climber.state.stamina,
                kFullStamina - kFightingDrainPerS * kTickDt * kLichClimbTicks,
                kFullStamina - kStaggeredDrainPerS * kTickDt * kLichClimbTicks,
                static_cast<unsigned long long>(climber.state.entity_id));
    out.viewer = climber.state.player_id;
    out.ok = true;
    return out;
}

// A blade through a whirling hook's line: in the temple courtyard a warrior
// (slot 0) swings, its blade's sample meeting the line of a warrior (slot
// 2) whirling its hook, drawn with the grapple button, as the cut's unit
// test lays the line; a twin whirls the same kTwinApart_m off, out of the
// blade's reach. One pass of the blade's world-object strikes. A whirling
// hook is not cut: both still whirl. Printed: each whirler's sword hand
// height over its feet (where its coil, line and hook are drawn), and the
// struck one's grapple phase and whirl byte.
constexpr float kTwinApart_m = 4.0f;
constexpr uint8_t kWhirlByte = 128;  // a hook spun half way to full speed
constexpr float kWhirlHand_m = 1.2f;
constexpr Vec3 kWhirlerAt{4.0f, 0.0f, 0.0f};
constexpr Vec3 kBladeSample{4.3f, 6.1f, 0.0f}, kBladeMid{9.0f, 9.0f, 9.0f};
// The blade's warrior (slot 0) at the world's origin, mid-swing with this
// weapon, as the world-object pass's unit tests set it.
ArenaSim::CombatantSlot& blade_striker(ArenaSim& sim, WeaponKind weapon) {
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, 0, Vec3{});
    s.state.custom_class = 1;
    s.state.main_weapon = weapon;
    s.state.martial_driver = 0;
    s.state.phase = CombatPhase::Release;
    s.state.attack_kind = AttackKind::None;
    return s;
}
ArenaSim::CombatantSlot& whirler(ArenaSim& sim, int slot, const Vec3& at) {
    ArenaSim::CombatantSlot& v = region_test::place_player(sim, slot, at);
    martial::VerletGrappleRuntime& g = v.verlet_grapple;
    g.phase = static_cast<uint8_t>(martial::VerletGrapplePhase::Whirling);
    g.shortcut_draw = 1;
    v.state.grapple_whirl_u8 = kWhirlByte;
    for (int k = 0; k < kGrappleNodeCount; ++k) g.node_pos[k] = at + Vec3{0.0f, 1.0f + 0.5f * static_cast<float>(k), 0.0f};
    return v;
}
Staged stage_whirl_cut(ArenaSim& sim) {
    Staged out;
    sim.arena = ArenaId::TempleCourtyard;
    ArenaSim::CombatantSlot& blade = blade_striker(sim, kWeaponArmingSword);
    ArenaSim::CombatantSlot& struck = whirler(sim, 2, kWhirlerAt);
    ArenaSim::CombatantSlot& twin = whirler(sim, 3, kWhirlerAt + Vec3{0.0f, 0.0f, kTwinApart_m});
    sim.strike_world_objects_for_sample(0, kBladeSample, kBladeMid);
    std::printf("[server-scene] whirlcut");
    print_vec("struck", struck.state.pos + Vec3{0.0f, kWhirlHand_m, 0.0f});
    print_vec("twin", twin.state.pos + Vec3{0.0f, kWhirlHand_m, 0.0f});
    std::printf(" phase=%u whirl=%u events=%zu arena=%d viewer=%llu\n", static_cast<unsigned>(struck.verlet_grapple.phase),
                static_cast<unsigned>(struck.state.grapple_whirl_u8), sim.events.size(), static_cast<int>(sim.arena),
                static_cast<unsigned long long>(blade.state.entity_id));
    out.viewer = blade.state.player_id;
    out.ok = true;
    return out;
}

// Skull oil under tourney law: two warriors use skull oil from their bags
// as the oil's unit test has them, one on the hub's ground away from the
// mid-hill ring, one in the ring, the region's tourney law on. Only the
// ring refuses the oil: the first takes it and its skull blazes as it
// oils and blazes once oiled; the second stays as it was. Each stands on
// the floor under the test's place; the region then ticks kOilTicks.
// Printed: each warrior's skull, whether its oil started and its skull's
// fuel.
constexpr Vec3 kOilGround{0.0f, 1.0f, 0.0f}, kOilRing{16.0f, 9.5f, 4.0f};
constexpr uint8_t kOilFromIntake = 100;  // the oil's cell: the first intake cell
constexpr float kOilSkull_m = 1.65f;  // a standing warrior's skull over its feet
constexpr int kOilOnlookerSlot = 2;
constexpr int kOilTicks = 80;  // the oiling's 1.1 s and a little: the oiled skull has its fuel
bool use_skull_oil(ArenaSim& sim, int slot, const Vec3& test_at) {
    Vec3 at = test_at;
    at.y = sim.eval_support_floor_y(at.x, at.y + kDeckProbeUp_m, at.z);
    ArenaSim::CombatantSlot& s = region_test::place_player(sim, slot, at);
    cf::custom_loadout(s.state) = 1;
    cf::weapon(s.state) = 0;
    s.state.offhand = 0;
    sim.save_slot_base_build(slot);
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::ConsumeItem);
    m.source_slot = kOilFromIntake;
    return sim.apply_equip_action(s.state.player_id, m);
}
Staged stage_skull_oil(ArenaSim& sim) {
    Staged out;
    sim.pure_tourney_law = 1;
    const bool ground_oiled = use_skull_oil(sim, 0, kOilGround);
    const bool ring_oiled = use_skull_oil(sim, 1, kOilRing);
    for (int i = 0; i < kOilTicks; ++i) sim.step();
    const CombatantState& ground = sim.slots[0].state;
    const CombatantState& ring = sim.slots[1].state;
    if (!is_in_midhill_dueling_ring(ring.pos) || is_in_midhill_dueling_ring(ground.pos)) return out;
    const Vec3 between = (ground.pos + ring.pos) * 0.5f;
    ArenaSim::CombatantSlot& viewer = region_test::place_player(
        sim, kOilOnlookerSlot, Vec3{between.x, sim.eval_support_floor_y(between.x, between.y + kDeckProbeUp_m, between.z), between.z});
    std::printf("[server-scene] skulloil");
    print_vec("ground", ground.pos + Vec3{0.0f, kOilSkull_m, 0.0f});
    print_vec("ring", ring.pos + Vec3{0.0f, kOilSkull_m, 0.0f});
    std::printf(" groundoiled=%d ringoiled=%d groundfuel=%u ringfuel=%u viewer=%llu\n", ground_oiled ? 1 : 0,
                ring_oiled ? 1 : 0, static_cast<unsigned>(ground.blazing_skull_s),
                static_cast<unsigned>(ring.blazing_skull_s), static_cast<unsigned long long>(viewer.state.entity_id));
    out.viewer = viewer.state.player_id;
    out.ok = true;
    return out;
}

// A blade on the starter mine's rock with no island: on a personal island's
// region whose island is not living (no seal, no mine), a warrior with a
// crypt maul swings, its blade's sample on the mine's face, as the mine's
// unit test strikes it. The blow finds nothing: no harvest, no recoil.
// Printed: the mine's face, whether the blow was answered, and each event
// the region sent for it (eventN=kind,x,y,z).
Staged stage_no_island_mine(ArenaSim& sim) {
    Staged out;
    sim.arena = ArenaId::PersonalIsland;
    sim.personal_island.active = 0;
    if (sim.personal_island.starter_mine_iron == 0) return out;
    ArenaSim::CombatantSlot& me = blade_striker(sim, kWeaponCryptMaul);
    const Vec3 face = starter_mine_face(sim.arena);
    sim.events.clear();
    const bool answered = sim.strike_starter_mine(0, face);
    std::printf("[server-scene] nomine");
    print_vec("face", face);
    for (size_t i = 0; i < sim.events.size(); ++i) {
        const CombatEventMsg& e = sim.events[i];
        std::printf(" event%zu=%d,%.3f,%.3f,%.3f", i, static_cast<int>(e.kind), e.pos.x, e.pos.y, e.pos.z);
    }
    std::printf(" answered=%d charges=%d viewer=%llu\n", answered ? 1 : 0,
                static_cast<int>(sim.personal_island.starter_mine_iron),
                static_cast<unsigned long long>(me.state.entity_id));
    out.viewer = me.state.player_id;
    out.ok = true;
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: tw_server_scene --scene deckclub|mercyfall|skyparry|recordedfire|charscrub|firechar|ruinroute|chainmast|deckthrall|tavernchair|botclub|deckreel|deckward|lance|fullarm|ownships|wartable|lichclimb|cannonlife|deckdrop|deckcue|whirlcut|skulloil|nomine --out FILE\n");
    return 2;
}

}  // namespace
}  // namespace tw

int main(int argc, char** argv) {
    std::string scene, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scene") == 0) scene = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
        else return tw::usage();
    }
    if (scene.empty() || out.empty() || argc % 2 == 0) return tw::usage();
    auto sim = tw::region_test::make_region();
    tw::Staged staged;
    tw::OwnShips own_ships;
    if (scene == "deckclub") staged = tw::stage_deck_club(*sim);
    else if (scene == "mercyfall") staged = tw::stage_mercy_fall(*sim);
    else if (scene == "skyparry") staged = tw::stage_sky_parry(*sim);
    else if (scene == "recordedfire") staged = tw::stage_recorded_fire(*sim);
    else if (scene == "charscrub") staged = tw::stage_char_scrub(*sim);
    else if (scene == "ruinroute") staged = tw::stage_ruin_route(*sim);
    else if (scene == "firechar") staged = tw::stage_fire_char(*sim);
    else if (scene == "chainmast") staged = tw::stage_chain_mast(*sim);
    else if (scene == "deckthrall") staged = tw::stage_deck_thrall(*sim);
    else if (scene == "tavernchair") staged = tw::stage_tavern_chair(*sim);
    else if (scene == "botclub") staged = tw::stage_bot_club(*sim);
    else if (scene == "deckreel") staged = tw::stage_deck_reel(*sim);
    else if (scene == "deckward") staged = tw::stage_deck_ward(*sim);
    else if (scene == "lance") staged = tw::stage_couched_lance(*sim);
    else if (scene == "cannonlife") staged = tw::stage_cannon_life(*sim);
    else if (scene == "fullarm") staged = tw::stage_full_region_arm(*sim);
    else if (scene == "ownships") staged = tw::stage_own_ships(own_ships);
    else if (scene == "wartable") staged = tw::stage_war_table(*sim);
    else if (scene == "lichclimb") staged = tw::stage_lich_climb(*sim);
    else if (scene == "deckdrop") staged = tw::stage_deck_drop(*sim);
    else if (scene == "deckcue") staged = tw::stage_deck_cue(*sim);
    else if (scene == "whirlcut") staged = tw::stage_whirl_cut(*sim);
    else if (scene == "skulloil") staged = tw::stage_skull_oil(*sim);
    else if (scene == "nomine") staged = tw::stage_no_island_mine(*sim);
    else return tw::usage();
    if (!staged.ok) {
        std::fprintf(stderr, "[server-scene] %s: the region did not take the staging\n", scene.c_str());
        return 1;
    }
    tw::WorldSnapshotMsg msg;
    std::vector<uint8_t> bytes;
    tw::ArenaSim& region = staged.from != nullptr ? *staged.from : *sim;
    const size_t n = region.build_and_encode_snapshot(staged.viewer, tw::kMaxSnapshotCombatants, msg, bytes);
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
    if (!f) {
        std::fprintf(stderr, "[server-scene] cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("[server-scene] wrote %zu bytes: %zu combatants, %zu props, %zu ships, %zu projectiles\n", n,
                msg.combatants.size(), msg.loose_props.size(), msg.ships.size(), msg.projectiles.size());
    return 0;
}
