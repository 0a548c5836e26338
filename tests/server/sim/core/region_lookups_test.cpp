/*
 * Tests the lookups of a region (combatants, players, ships, mounts, doors), its clocks, its
 * recent-combat check, and the conversions between a ship's frame and the world. Many tests write
 * records straight into the sim through occupy and add_ship, then compare returned pointers with
 * the addresses of those records, so a right-looking copy would fail. The frame tests take their
 * expected values from rotate_ypr or from a round trip. The ship removal tests spawn ships through
 * the sim instead, and one of them checks that their bodies are destroyed too.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "server/sim/core/arena_sim.h"
#include "server/physics/physics.h"
#include "shared/protocol/combatant_fields.h"
#include "server/sim/region_test_support.h"
#include "support/test_values.h"

namespace tw {
namespace {

using ::tw::testing::kNaN;

using region_test::make_region;

// Occupies slot i with a combatant.
CombatantState& occupy(ArenaSim& sim, int i, uint64_t entity_id, uint64_t player_id, bool bot = false) {
    ArenaSim::CombatantSlot& s = sim.slots[static_cast<size_t>(i)];
    s.active = 1;
    s.state.entity_id = entity_id;
    s.state.player_id = player_id;
    // Or-ed in so that other status bits stay. With bot false the bit is left as it was, not
    // cleared, so reusing a bot's slot for a human needs more than this call.
    if (bot) cf::status_flags(s.state) |= cf::kStatusBot;
    return s.state;
}

// Appends a ship without a body (ids far above anything the region numbers).
ArenaSim::ShipSlot& add_ship(ArenaSim& sim, uint64_t id, uint64_t owner, Vec3 pos, float yaw, float pitch = 0.0f,
                             float roll = 0.0f) {
    ArenaSim::ShipSlot s;
    s.net.ship_id = id;
    s.net.owner_id = owner;
    s.net.pos = pos;
    s.net.yaw = yaw;
    s.net.pitch = pitch;
    s.net.roll = roll;
    sim.ships.push_back(s);
    // The reference points into the ship list, and a later append can move the elements. Tests
    // that add several ships therefore address them by index or look them up once the last one is
    // in.
    return sim.ships.back();
}

// ---- combatant and player lookups -------------------------------------

// Slots of the lookup table: a human in 0, a freed slot in 5, a bot sharing a
// player id in 7, a reused slot in 3, the last combatant slot and the scratch.
void fill_lookup_slots(ArenaSim& sim) {
    // Ids follow the slot number, entity 100 + slot and player 500 + slot with slot 0 counted as
    // 1, except where a case needs otherwise: slot 3 has a new entity id, slot 40 repeats a player
    // and slot 41 has none.
    occupy(sim, 0, 101, 501);
    occupy(sim, 5, 105, 505);
    // Both ids still match after this, so a lookup that compared ids without checking active would
    // return slot 5.
    sim.slots[5].active = 0;  // freed: its old record stays behind
    occupy(sim, 7, 107, 507, /*bot=*/true);
    occupy(sim, 3, 203, 503);  // once held entity 103
    occupy(sim, 95, 195, 595);
    occupy(sim, kScratchSlot, 196, 596);
    occupy(sim, 40, 140, 501);  // a second slot of player 501: the first one wins
    // Without this slot the player 0 case would prove little; with it, a lookup lacking a check
    // for 0 would return slot 41.
    occupy(sim, 41, 141, 0);    // a live slot with no player
}

TEST(RegionLookups, FindCombatantById) {
    auto sim = make_region();
    fill_lookup_slots(*sim);
    // The const reference selects the const overload, which must agree with the mutable one.
    const ArenaSim& csim = *sim;
    struct Case { const char* name; uint64_t id; int slot; };
    for (const Case& c : std::initializer_list<Case>{
             {"found", 101, 0},
             {"inactive slot", 105, -1},
             {"bots are combatants too", 107, 7},
             {"stale id of a reused slot", 103, -1},
             {"new id of the reused slot", 203, 3},
             {"last combatant slot", 195, 95},
             {"scratch slot 96", 196, kScratchSlot},
             {"never issued", 999, -1},
         }) {
        // Slot -1 stands for an expected null. Entity 103 is such a case: slot 3 now holds 203, so
        // the old id must not reach the new occupant.
        const CombatantState* want = c.slot >= 0 ? &sim->slots[static_cast<size_t>(c.slot)].state : nullptr;
        EXPECT_EQ(sim->find_combatant(c.id), want) << c.name;
        EXPECT_EQ(csim.find_combatant(c.id), want) << c.name;
    }
}

// All the per-player readers must settle on the same slot: active, not a bot, and the lowest index
// when a player appears twice. Player 507 is refused here although entity 107 in the same slot is
// found by the combatant lookup.
TEST(RegionLookups, PlayerLookupsFindTheHumanSlot) {
    auto sim = make_region();
    fill_lookup_slots(*sim);
    const ArenaSim& csim = *sim;
    struct Case { const char* name; uint64_t player; int slot; };
    for (const Case& c : std::initializer_list<Case>{
             {"found, first of two slots", 501, 0},
             {"player 0 names nobody", 0, -1},
             {"inactive slot", 505, -1},
             {"bot with a matching player id", 507, -1},
             {"reused slot", 503, 3},
             {"last combatant slot", 595, 95},
             {"scratch slot 96", 596, kScratchSlot},
             {"unknown player", 999, -1},
         }) {
        ArenaSim::CombatantSlot* s = c.slot >= 0 ? &sim->slots[static_cast<size_t>(c.slot)] : nullptr;
        // Takes a pointer to member and gives the address of that member in the expected slot, or
        // a null of the matching pointer type, so one table serves readers with different return
        // types.
        auto want = [&](auto member) { return s != nullptr ? &(s->*member) : nullptr; };
        EXPECT_EQ(sim->find_player_combatant_mut(c.player), want(&ArenaSim::CombatantSlot::state)) << c.name;
        EXPECT_EQ(csim.find_player_hotbar(c.player), want(&ArenaSim::CombatantSlot::hotbar)) << c.name;
        EXPECT_EQ(csim.find_player_intake(c.player), want(&ArenaSim::CombatantSlot::intake)) << c.name;
        EXPECT_EQ(sim->find_player_intake_mut(c.player), want(&ArenaSim::CombatantSlot::intake)) << c.name;
        EXPECT_EQ(csim.find_player_backpack(c.player), want(&ArenaSim::CombatantSlot::backpack)) << c.name;
        EXPECT_EQ(sim->find_player_backpack_mut(c.player), want(&ArenaSim::CombatantSlot::backpack)) << c.name;
        EXPECT_EQ(csim.find_player_base_build(c.player), want(&ArenaSim::CombatantSlot::base_build)) << c.name;
        EXPECT_EQ(csim.find_player_verlet_grapple(c.player), want(&ArenaSim::CombatantSlot::verlet_grapple))
            << c.name;
    }
}

TEST(RegionLookups, PreMerchantBuildOnlyWhenValid) {
    auto sim = make_region();
    occupy(*sim, 2, 102, 502);
    ArenaSim::CombatantSlot& s = sim->slots[2];
    // Set while has_pre_merchant_build is still 0, so that a lookup copying the flag out too early
    // would be noticed.
    s.pre_merchant_flag = 1;

    bool flag = true;
    EXPECT_EQ(sim->find_player_pre_merchant_build(502, &flag), nullptr) << "no pre-merchant build taken";
    // The stored flag is 1, so starting from false shows whether the failed lookup wrote to it.
    flag = false;
    EXPECT_EQ(sim->find_player_pre_merchant_build(502, &flag), nullptr);
    EXPECT_FALSE(flag) << "the flag is left alone when there is no build";

    // With a build present the out flag follows the stored one in both directions, and a caller
    // that does not want it may pass null.
    s.has_pre_merchant_build = 1;
    EXPECT_EQ(sim->find_player_pre_merchant_build(502, &flag), &s.pre_merchant_build);
    EXPECT_TRUE(flag);
    s.pre_merchant_flag = 0;
    EXPECT_EQ(sim->find_player_pre_merchant_build(502, &flag), &s.pre_merchant_build);
    EXPECT_FALSE(flag);
    EXPECT_EQ(sim->find_player_pre_merchant_build(502, nullptr), &s.pre_merchant_build);
    EXPECT_EQ(sim->find_player_pre_merchant_build(999, &flag), nullptr);
}

// ---- ships, mounts and small readers ------------------------------------

TEST(RegionLookups, ShipsByIdAndOwner) {
    auto sim = make_region();
    // The region may start with ships of its own, so the added ones are addressed from here on.
    const size_t base = sim->ships.size();
    add_ship(*sim, 70001, 77, {}, 0.0f);
    add_ship(*sim, 70002, 78, {}, 0.0f);
    add_ship(*sim, 70003, 77, {}, 0.0f);
    const ArenaSim& csim = *sim;
    EXPECT_EQ(sim->find_ship(70002), &sim->ships[base + 1]);
    EXPECT_EQ(csim.find_ship(70003), &sim->ships[base + 2]);
    EXPECT_EQ(sim->find_ship(70009), nullptr);
    EXPECT_EQ(sim->find_player_ship(77), &sim->ships[base]) << "the first ship of the owner";
    EXPECT_EQ(csim.find_player_ship(78), &sim->ships[base + 1]);
    EXPECT_EQ(csim.find_player_ship(79), nullptr);
    // The ship does carry owner 0, so a plain comparison of owners would match it; the lookup has
    // to refuse 0 itself.
    add_ship(*sim, 70004, 0, {}, 0.0f);
    EXPECT_EQ(sim->find_player_ship(0), nullptr) << "an unowned ship is nobody's";
}

TEST(RegionLookups, MountIdZeroNeverMatches) {
    auto sim = make_region();
    SkeletalMountNet zero;
    zero.mount_id = 0;
    SkeletalMountNet steed;
    steed.mount_id = 990001;
    // A record with id 0 goes in ahead of the real one, so that looking up 0 would find something
    // if the id were merely compared.
    sim->mounts.push_back(zero);
    sim->mounts.push_back(steed);
    EXPECT_EQ(sim->find_mount(0), nullptr);
    EXPECT_EQ(sim->find_mount_mut(0), nullptr);
    EXPECT_EQ(sim->find_mount(990001), &sim->mounts.back());
    EXPECT_EQ(sim->find_mount_mut(990001), &sim->mounts.back());
    EXPECT_EQ(sim->find_mount(990002), nullptr);
}

TEST(RegionLookups, DoorAngleInsideTheListOnly) {
    auto sim = make_region();
    HingedDoorRuntime door;
    door.door_angle = 0.75f;
    sim->hinged_doors.push_back(door);
    const size_t n = sim->hinged_doors.size();
    // 0.75 has an exact float form, so plain equality is fine here.
    EXPECT_EQ(sim->door_angle(n - 1), 0.75f);
    EXPECT_EQ(sim->door_angle(n), 0.0f);
    // The largest possible index. A bounds check written as index + 1 <= size would wrap to 0 and
    // let it through.
    EXPECT_EQ(sim->door_angle(static_cast<size_t>(-1)), 0.0f);
}

TEST(RegionLookups, FloraClockCountsWholeSeconds) {
    auto sim = make_region();
    struct Case { uint32_t tick; int32_t offset; uint32_t want; };
    // The result is 100000 + tick / 60 + offset, with the division rounding down: tick 59 still
    // gives 100000, and tick 120 with offset -500 gives 100000 + 2 - 500 = 99502. The largest tick
    // guards against adding the base in ticks before dividing, which would overflow 32 bits.
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, 100000}, {59, 0, 100000}, {60, 0, 100001}, {216000, 0, 103600},
             {120, 500, 100502}, {120, -500, 99502}, {0xFFFFFFFFu, 0, 100000u + 0xFFFFFFFFu / 60u}}) {
        sim->tick = c.tick;
        sim->flora_clock_offset = c.offset;
        EXPECT_EQ(sim->flora_now_sec(), c.want) << c.tick << " " << c.offset;
    }
}

TEST(RegionLookups, PetEpochOverrideWhenPositive) {
    auto sim = make_region();
    sim->pet_epoch_override = 1234567;
    EXPECT_EQ(sim->current_pet_epoch_s(), 1234567);
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Zero and negative values both mean no override, so the system clock is used.
    for (int64_t off : {int64_t{0}, int64_t{-5}}) {
        sim->pet_epoch_override = off;
        // The clock is read on both sides of the call because the second may turn over in between;
        // comparing with a single reading would fail now and then.
        const int64_t before = now();
        const int64_t got = sim->current_pet_epoch_s();
        EXPECT_GE(got, before);
        EXPECT_LE(got, now());
    }
}

// ---- ship frames --------------------------------------------------------

// Ry(yaw) Rx(pitch) Rz(roll) p in double: an independent statement of the
// ship's rotation.
Vec3 rotate_ypr(float yaw, float pitch, float roll, const Vec3& p) {
    // Roll is applied first, then pitch, then yaw; another order gives a different result once two
    // angles are nonzero. Double precision keeps the rounding of the reference far below the
    // tolerances used.
    const double cy = std::cos(double{yaw}), sy = std::sin(double{yaw});
    const double cp = std::cos(double{pitch}), sp = std::sin(double{pitch});
    const double cr = std::cos(double{roll}), sr = std::sin(double{roll});
    // Rz
    const double x1 = cr * p.x - sr * p.y, y1 = sr * p.x + cr * p.y, z1 = p.z;
    // Rx
    const double x2 = x1, y2 = cp * y1 - sp * z1, z2 = sp * y1 + cp * z1;
    // Ry
    return {static_cast<float>(cy * x2 + sy * z2), static_cast<float>(y2), static_cast<float>(-sy * x2 + cy * z2)};
}

void expect_near(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

struct ShipPose { const char* name; Vec3 pos; float yaw, pitch, roll; };
// One angle at a time first, so a failure names the axis at fault. Those poses cannot show a wrong
// order of rotations; the last two, which combine all three angles, can.
constexpr ShipPose kShipPoses[] = {
    {"level, unturned", {10.0f, 0.5f, -20.0f}, 0.0f, 0.0f, 0.0f},
    {"turned", {-4.0f, 0.2f, 33.0f}, 1.2f, 0.0f, 0.0f},
    {"pitched", {0.0f, 0.0f, 0.0f}, 0.0f, 0.3f, 0.0f},
    {"rolled", {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, -0.25f},
    {"all three", {55.0f, -0.4f, 12.5f}, -2.65f, 0.0558505f, 0.244346f},
    {"half turn", {1.0f, 2.0f, 3.0f}, 3.1415927f, -0.1f, 0.2f},
};

TEST(ShipFrames, CombatantOnAShipIsPlacedByTheShip) {
    for (const ShipPose& sp : kShipPoses) {
        auto sim = make_region();
        add_ship(*sim, 80001, 9, sp.pos, sp.yaw, sp.pitch, sp.roll);
        CombatantState& c = occupy(*sim, 4, 104, 504);
        c.parent_ship_id = 80001;
        c.pos = {1.5f, 1.2f, -3.0f};
        // A position is turned and then moved by the ship's position, while a direction below is
        // turned only.
        const Vec3 want = sp.pos + rotate_ypr(sp.yaw, sp.pitch, sp.roll, c.pos);
        expect_near(sim->combatant_world_pos(c), want, 1e-5f, sp.name);
        const Vec3 v{0.3f, -0.7f, 2.0f};
        expect_near(sim->combatant_world_dir(c, v), rotate_ypr(sp.yaw, sp.pitch, sp.roll, v), 1e-5f, sp.name);
    }
}

TEST(ShipFrames, WorldToShipAndBack) {
    const Vec3 dirs[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {-3.5f, 2.25f, 7.0f}};
    for (const ShipPose& sp : kShipPoses) {
        auto sim = make_region();
        add_ship(*sim, 80001, 9, sp.pos, sp.yaw, sp.pitch, sp.roll);
        CombatantState& c = occupy(*sim, 4, 104, 504);
        c.parent_ship_id = 80001;
        for (const Vec3& v : dirs) {
            const Vec3 local = sim->world_to_combatant_dir(c, v);
            expect_near(sim->combatant_world_dir(c, local), v, 1e-5f, sp.name);
            expect_near(sim->world_to_combatant_dir(c, sim->combatant_world_dir(c, v)), v, 1e-5f, sp.name);
            // The round trips alone would pass if one conversion scaled a vector and the other
            // undid it, so the length is checked in the ship's frame as well.
            EXPECT_NEAR(length(local), length(v), 1e-5f) << sp.name;
        }
    }
}

// A yaw psi faces along (-sin psi, -cos psi): a combatant facing the deck's
// forward (local yaw 0) on a ship of yaw psi faces the ship's way.
TEST(ShipFrames, ShipYawFacesTheDocumentedWay) {
    for (float psi : {0.0f, 0.5f, -1.3f, 2.9f}) {
        auto sim = make_region();
        add_ship(*sim, 80001, 9, {}, psi);
        CombatantState& c = occupy(*sim, 4, 104, 504);
        c.parent_ship_id = 80001;
        const Vec3 forward = sim->combatant_world_dir(c, Vec3{0.0f, 0.0f, -1.0f});
        // For psi = 0.5 this is about (-0.479, 0, -0.878); a yaw of the opposite sign would flip
        // x.
        expect_near(forward, Vec3{-std::sin(psi), 0.0f, -std::cos(psi)}, 1e-6f, "forward");
    }
}

TEST(ShipFrames, WorldCombatantAndMissingShipAreUnchanged) {
    auto sim = make_region();
    // A turned and tilted ship is present on purpose: if the conversions fell back to some other
    // ship, the results below would change.
    add_ship(*sim, 80001, 9, {5.0f, 0.0f, 5.0f}, 1.0f, 0.2f, 0.1f);
    CombatantState& c = occupy(*sim, 4, 104, 504);
    c.pos = {1.0f, 2.0f, 3.0f};
    const Vec3 v{0.0f, 0.0f, -1.0f};
    for (uint64_t parent : {uint64_t{0}, uint64_t{80099}}) {  // world frame; a ship that no longer exists
        c.parent_ship_id = parent;
        EXPECT_EQ(sim->combatant_world_pos(c), c.pos) << parent;
        EXPECT_EQ(sim->combatant_world_dir(c, v), v) << parent;
        EXPECT_EQ(sim->world_to_combatant_dir(c, v), v) << parent;
    }
}

TEST(ShipFrames, DetachKeepsTheWorldPlaceAndMotion) {
    auto sim = make_region();
    ArenaSim::ShipSlot& ship = add_ship(*sim, 80001, 9, {20.0f, 0.3f, -7.0f}, 2.8f, 0.05f, -0.1f);
    ship.net.vel = {1.5f, 0.0f, -2.0f};
    CombatantState& c = occupy(*sim, 4, 104, 504);
    c.parent_ship_id = 80001;
    c.pos = {0.5f, 1.4f, 2.0f};
    c.vel = {0.0f, 0.0f, -3.0f};
    c.yaw = 1.0f;
    // Both expected values are taken before the detach, which overwrites the position, velocity
    // and parent they are computed from.
    const Vec3 world = sim->combatant_world_pos(c);
    // The local velocity is relative to the deck, so the ship's own velocity is added after
    // turning it. Without that a combatant would lose the ship's motion on leaving.
    const Vec3 world_vel = sim->combatant_world_dir(c, c.vel) + ship.net.vel;
    sim->detach_from_ship_to_world(c, ship);
    EXPECT_EQ(c.parent_ship_id, 0u);
    EXPECT_EQ(c.pos, world);
    EXPECT_EQ(c.vel, world_vel);
    // 1.0 + 2.8 = 3.8 lies past pi and wraps to about -2.483. The ship's yaw alone is added; its
    // pitch and roll do not enter the facing.
    EXPECT_FLOAT_EQ(c.yaw, wrap_angle(1.0f + 2.8f));
    EXPECT_LT(c.yaw, 0.0f) << "wrapped into -pi..pi";

    // Attached again because the first detach cleared the parent. A NaN yaw must come out as 0 and
    // not be carried on by the addition.
    c.parent_ship_id = 80001;
    c.yaw = kNaN;
    sim->detach_from_ship_to_world(c, ship);
    EXPECT_EQ(c.yaw, 0.0f);
}

TEST(ShipFrames, RemovingAPlayersShipsSetsEveryoneAshore) {
    auto sim = make_region();
    const size_t base = sim->ships.size();
    const uint64_t a = sim->spawn_ship_of_class(9, {10.0f, 0.0f, 90.0f}, 0.5f, ShipHullClass::ClassicCutter, "A");
    const uint64_t other = sim->spawn_ship_of_class(8, {-30.0f, 0.0f, 94.0f}, -1.0f, ShipHullClass::OarSkiff, "O");
    const uint64_t b = sim->spawn_ship_of_class(9, {0.0f, 0.0f, 130.0f}, 2.0f, ShipHullClass::BroadsideBrig, "B");
    // Looked up after the last spawn, since adding a ship can move the earlier slots.
    ArenaSim::ShipSlot* ship_a = sim->find_ship(a);
    ArenaSim::ShipSlot* ship_b = sim->find_ship(b);
    ASSERT_TRUE(ship_a != nullptr && ship_b != nullptr && sim->find_ship(other) != nullptr);
    sim->clear_action_physics();  // the hub's set pieces and the cutter's rigging; the test hangs its own below
    ship_a->net.pitch = 0.02f;  // rocking, so the conversion is not a plain turn
    ship_a->net.roll = 0.1f;
    ship_b->net.pitch = -0.05f;
    // Body ids are copied because the slots are gone by the time they are checked.
    const phys::BodyId body_a = ship_a->body;
    const phys::BodyId body_b = ship_b->body;
    ASSERT_TRUE(phys::body_is_valid(body_a) && phys::body_is_valid(body_b));

    struct Aboard { int slot; uint64_t ship; };
    // Two riders on each of the player's ships, one on another player's ship, and one of them in
    // slot 95, the last combatant slot, to catch a loop that ends too soon.
    const Aboard aboard[] = {{1, a}, {2, b}, {3, b}, {4, other}, {95, a}};
    Vec3 world[kRegionSlotCount]{};
    for (const Aboard& x : aboard) {
        // The riders are bots without a player id, so being set ashore must depend on the ship
        // they stand on and not on who they are.
        CombatantState& c = occupy(*sim, x.slot, 200 + static_cast<uint64_t>(x.slot), 0, true);
        c.parent_ship_id = x.ship;
        c.pos = {0.3f * static_cast<float>(x.slot % 7), 1.2f, -1.0f};
        // Recorded while the ship still exists, as the local position means nothing without it.
        world[x.slot] = sim->combatant_world_pos(c);
    }
    // The scratch slot is no combatant of this region: it is left as it is.
    CombatantState& scratch = occupy(*sim, kScratchSlot, 296, 0);
    scratch.parent_ship_id = a;
    scratch.pos = {1.0f, 1.0f, 1.0f};

    // Ids 1 to 5 follow this order. Those on ships a and b (1, 4 and 5) must go, while 2, with no
    // carrier, and 3, on the other player's ship, stay. The removed ones lie on both sides of the
    // kept ones, so skipping an element while erasing would show.
    for (uint64_t carrier : {a, uint64_t{0}, other, b, a}) {
        ActionRopeNet rope;
        rope.id = static_cast<uint16_t>(sim->action_ropes.size() + 1);
        rope.carrier_id = carrier;
        sim->action_ropes.push_back(rope);
        SurfaceSlickNet slick;
        slick.id = static_cast<uint16_t>(sim->surface_slicks.size() + 1);
        slick.carrier_id = carrier;
        sim->surface_slicks.push_back(slick);
    }

    sim->remove_player_ship(9);

    // One call takes both of the owner's ships, and the other player's ship moves down to the
    // first added place. From here ship_a and ship_b must not be used.
    ASSERT_EQ(sim->ships.size(), base + 1);
    EXPECT_EQ(sim->ships[base].net.ship_id, other);
    EXPECT_EQ(sim->find_player_ship(9), nullptr);
    EXPECT_FALSE(phys::body_is_valid(body_a));
    EXPECT_FALSE(phys::body_is_valid(body_b));
    for (const Aboard& x : aboard) {
        const CombatantState& c = sim->slots[static_cast<size_t>(x.slot)].state;
        if (x.ship == other) {
            EXPECT_EQ(c.parent_ship_id, other) << x.slot << " stays aboard the other player's ship";
            continue;
        }
        EXPECT_EQ(c.parent_ship_id, 0u) << x.slot;
        expect_near(c.pos, world[x.slot], 1e-6f, "ashore where it stood");
    }
    EXPECT_EQ(scratch.parent_ship_id, a);
    EXPECT_EQ(scratch.pos, (Vec3{1.0f, 1.0f, 1.0f}));
    ASSERT_EQ(sim->action_ropes.size(), 2u);
    EXPECT_EQ(sim->action_ropes[0].id, 2);  // order kept
    EXPECT_EQ(sim->action_ropes[1].id, 3);
    ASSERT_EQ(sim->surface_slicks.size(), 2u);
    EXPECT_EQ(sim->surface_slicks[0].id, 2);
    EXPECT_EQ(sim->surface_slicks[1].id, 3);

    sim->remove_player_ship(9);  // nothing left to remove
    EXPECT_EQ(sim->ships.size(), base + 1);
}

TEST(ShipFrames, RemovingPlayerZeroKeepsTheUnownedShips) {
    auto sim = make_region();
    // Owner 0 marks a ship as unowned, so a removal that only compared owners would delete it when
    // asked about player 0.
    const uint64_t unowned = sim->spawn_ship_of_class(0, {10.0f, 0.0f, 90.0f}, 0.0f, ShipHullClass::OarSkiff, "U");
    const size_t count = sim->ships.size();
    sim->remove_player_ship(0);
    EXPECT_EQ(sim->ships.size(), count);
    EXPECT_NE(sim->find_ship(unowned), nullptr);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A player counts as in combat for a while after taking a blow, even one it
// did not answer: from a player, a bot, or a combatant already gone; a shove
// by the Risen Ferryman does not count.
TEST(RegionLookups, RecentCombatCountsTheLastBlowTaken) {
    struct Case {
        const char* name;
        int attacker;           // -1: none
        bool attacker_present;  // the attacker's slot still holds a combatant
        bool attacker_is_player;
        const char* attacker_name;
        float age_s;
        bool in_combat;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no blow", -1, false, false, "", 1.0f, false},
             {"bot", 5, true, false, "Bone Brute", 1.0f, true},
             {"player", 5, true, true, "Rival", 1.0f, true},
             {"gone", 5, false, false, "", 1.0f, true},
             {"ferryman", 5, true, false, "Risen Ferryman", 1.0f, false},
             {"long ago", 5, true, false, "Bone Brute", 6.0f, false},
             {"at the window", 5, true, false, "Bone Brute", 5.0f, true},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& me = region_test::place_player(*sim, 2, region_test::kQuietHubSpot);
        // The player's own combat timer is put out of reach, so that the last blow taken is the
        // one thing that can give a true result.
        me.since_combat_s = kLongAgo_s;
        me.last_attacker_slot = c.attacker;
        // The window includes its end: with a limit of 5.0 an age of 5.0 still counts and 6.0 does
        // not.
        me.last_attacker_age_s = c.age_s;
        // In the "gone" case nobody is placed in slot 5 while last_attacker_slot still names it;
        // the blow must count even though the attacker can no longer be inspected.
        if (c.attacker >= 0 && c.attacker_present) {
            ArenaSim::CombatantSlot& a = region_test::place_player(*sim, c.attacker, region_test::kQuietHubSpot);
            // The placed combatant starts out as a player, so a bot needs its player id cleared as
            // well as the flag set.
            if (!c.attacker_is_player) {
                a.state.player_id = 0;
                cf::status_flags(a.state) |= cf::kStatusBot;
            }
            // The bot and ferryman cases differ in nothing but this name, so the name is what
            // exempts the ferryman.
            std::snprintf(a.state.name, sizeof(a.state.name), "%s", c.attacker_name);
        }
        EXPECT_EQ(sim->is_player_in_recent_combat(me.state.player_id, 5.0f), c.in_combat) << c.name;
    }
    auto sim = make_region();
    EXPECT_FALSE(sim->is_player_in_recent_combat(5002, 5.0f));  // no combatant
}

}  // namespace
}  // namespace tw
