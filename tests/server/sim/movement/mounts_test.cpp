// Mounts in the region: the whistle (send away, recall, new steeds and the
// cap of 16 with recycling), the mounted step, the dismount and a ride across
// the hub seen in the snapshots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "server/sim/region_test_support.h"
#include "server/sim/movement/mounts.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/mount_rig.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/mount_lance.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/support_floor.h"

namespace tw {
namespace {

using region_test::kQuietHubSpot;
using region_test::make_region;
using region_test::place_player;

// The helpers below put their combatant in this slot, so a test that calls standing_player or
// rider reaches the same one again through kSlot. ManyPlayersNeverPushTheListPastSixteen places
// its own players in slots 0 to 39 instead.
constexpr int kSlot = 3;
// Riding and a couched lance share one stance bit. A mounted combatant may therefore lose the bit
// while it still rides, as TheLanceFollowsTheCouch expects with the lance raised. What tells that
// someone rides is mount_id together with the steed's rider_id, not this bit.
constexpr uint16_t kRiding = cf::kStanceCouchedLance;

// A hub region without its fixed steeds, so the list holds only what a test puts there.
std::unique_ptr<ArenaSim> bare_region() {
    // Steeds and transits are cleared together, since a transit is keyed by a steed's id and would
    // otherwise outlast it. Clearing leaves the reserved capacity of the list in place, which the
    // cap tests measure. A later rebuild_static_world puts the fixed steeds back, so tests that
    // call it clear the list again.
    auto sim = make_region();
    sim->mounts.clear();
    sim->mount_transits.clear();
    return sim;
}

// The hub floor under (x, z).
float hub_floor(const ArenaSim& sim, float x, float z) {
    // Arena, biome and seed are taken from the sim, so the height belongs to the region under test
    // and not to a constant that would go stale when the terrain changes.
    return arena_support_floor_y_raw_ext(sim.arena, sim.active_island_biome(), sim.world_seed(), x, z, 40.0f,
                                         nullptr, 0, nullptr, 0, 0);
}

// A player standing on the hub floor at the quiet spot, facing yaw.
ArenaSim::CombatantSlot& standing_player(ArenaSim& sim, float yaw = 0.0f) {
    // Only x and z of the quiet spot are used; the height is replaced by the floor's, so the
    // player starts with its feet on the ground.
    const Vec3 p{kQuietHubSpot.x, hub_floor(sim, kQuietHubSpot.x, kQuietHubSpot.z), kQuietHubSpot.z};
    ArenaSim::CombatantSlot& s = place_player(sim, kSlot, p);
    s.state.yaw = yaw;
    return s;
}

// Rider, yaw and velocity keep the defaults of SkeletalMountNet; tests that need others set them
// afterwards. An owner of 0 means a steed of the arena, which MountInteract lets any player take.
// The steed is returned by value, so once it is pushed into the list, changes must go through
// sim.mounts.
SkeletalMountNet steed(uint64_t id, uint64_t owner, const Vec3& pos, uint8_t flags = 1) {
    SkeletalMountNet m;
    m.mount_id = id;
    mount_fields::owner_player_id(m) = owner;
    m.position = pos;
    m.mount_value = 180.0f;
    m.mount_flags = flags;
    return m;
}

// Searches from the newest event back, so a test may whistle several times without clearing the
// events and still read the latest one. Returns null if there is no event of that kind. The
// pointer leads into sim.events and holds only until that list changes.
const CombatEventMsg* last_event_mounts(const ArenaSim& sim, CombatEventKind kind) {
    for (auto it = sim.events.rbegin(); it != sim.events.rend(); ++it) {
        if (it->kind == kind) return &*it;
    }
    return nullptr;
}

// Height is left out, so a leaping or falling steed counts only for its speed over the ground.
float horizontal_speed(const SkeletalMountNet& m) { return std::hypot(m.velocity.x, m.velocity.z); }

TEST(MountWhistle, NearOrArrivingOwnSteedIsSentAwayElseRecalled) {
    struct Case {
        const char* name;
        Vec3 offset;        // steed from the player
        uint8_t flags;      // steed's mount_flags
        bool sent_away;     // else recalled beside the player
    };
    // The reach is 12 m in a straight line: (0, 8, 9) is sqrt(145) = 12.04 m off and is recalled,
    // though it is only 9 m away on the ground. The flags come before the distance. 0x23 holds the
    // arriving bit, so that steed is sent away even from 40 m; 0x43 holds the sent-away bit, so
    // that one is called back even from 2 m.
    const Case cases[] = {
        {"idle 3 m away", {3.0f, 0.0f, 0.0f}, 0x01, true},
        {"idle just inside 12 m", {0.0f, 0.0f, 11.9f}, 0x01, true},
        {"idle on top of the player", {0.1f, 0.0f, 0.0f}, 0x01, true},
        {"arriving from 40 m", {40.0f, 0.0f, 0.0f}, 0x23, true},
        {"idle 13 m away", {13.0f, 0.0f, 0.0f}, 0x01, false},
        {"sent away and still near", {2.0f, 0.0f, 0.0f}, 0x43, false},
        {"12 m counted in three dimensions", {0.0f, 8.0f, 9.0f}, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = standing_player(*sim, 0.3f);
        const Vec3 p = s.state.pos;
        sim->mounts.push_back(steed(77, s.state.player_id, p + c.offset, c.flags));
        // Kept to show that the whistle draws no new id when the player already owns a steed.
        const uint64_t next = sim->next_mount_id;
        sim->handle_summon_mount_whistle(kSlot);

        ASSERT_EQ(sim->mounts.size(), 1u) << "the own steed is reused, never a second one";
        EXPECT_EQ(sim->next_mount_id, next);
        const SkeletalMountNet& m = sim->mounts[0];
        const CombatEventMsg* e = last_event_mounts(*sim, CombatEventKind::MountWhistle);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->actor_id, s.state.entity_id);
        EXPECT_EQ(e->target_id, 77u);
        EXPECT_EQ(e->value, 1.0f);
        // A transit entry exists exactly while a steed runs by itself. One sent away has one; a
        // recalled one has it only if it runs in, not if it is set down beside its owner at once.
        ASSERT_EQ(sim->mount_transits.count(77) != 0, c.sent_away || (m.mount_flags & kMountArriving) != 0);
        if (c.sent_away) {
            EXPECT_NEAR(horizontal_speed(m), 9.676f, 1e-4f);
            EXPECT_EQ(m.velocity.y, 0.0f);
            // Holds for the steed that was still arriving too: 0x23 becomes 0x43, so the arriving
            // bit goes when the sent-away bit comes.
            EXPECT_EQ(m.mount_flags, 0x43);
            EXPECT_EQ(e->detail, 0);
            // Away from the player (behind it when standing on top of it).
            const float dx = c.offset.x, dz = c.offset.z;
            // Nearer than 0.25 m the offset gives no usable direction, so the player's yaw
            // decides. With the 0.1 m case and yaw 0.3 the steed leaves along (sin 0.3, cos 0.3) =
            // (0.296, 0.955), which is backward, because facing is (-sin yaw, -cos yaw).
            const float d = std::hypot(dx, dz);
            const float ux = d > 0.25f ? dx / d : std::sin(0.3f);
            const float uz = d > 0.25f ? dz / d : std::cos(0.3f);
            EXPECT_NEAR(m.velocity.x, ux * 9.676f, 1e-4f);
            EXPECT_NEAR(m.velocity.z, uz * 9.676f, 1e-4f);
            // Yaw 0 faces -z, hence both signs are turned. A steed 3 m off along +x runs along +x,
            // and its yaw is atan2(-1, 0), about -1.571, so it gallops head first.
            EXPECT_NEAR(m.yaw, std::atan2(-ux, -uz), 1e-5f);
            EXPECT_EQ(m.position, p + c.offset) << "sent away from where it stands";
        } else {
            EXPECT_EQ(e->detail, 1);
            EXPECT_EQ(m.mount_value, 180.0f);
            EXPECT_EQ(m.mount_flags & kMountSentAway, 0);
            // The bound is wide enough for both ways of coming back, the start of a run-in and a
            // spot right beside the owner. It is measured on the ground only, as the two may stand
            // at different heights.
            EXPECT_LT(std::hypot(m.position.x - p.x, m.position.z - p.z), 18.0f) << "placed near its owner";
        }
    }
}

// No tick runs between the three whistles, so only flags and distance can change the answer. The
// steed 4 m off is sent away, then recalled because of its sent-away bit although it has not
// moved, then sent away again because it is near or arriving.
TEST(MountWhistle, SendAwayThenRecallWithByteOneThenSendAgain) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = standing_player(*sim);
    sim->mounts.push_back(steed(77, s.state.player_id, s.state.pos + Vec3{4.0f, 0.0f, 0.0f}));
    sim->handle_summon_mount_whistle(kSlot);
    EXPECT_EQ(sim->mounts[0].mount_flags, 0x43);
    EXPECT_EQ(last_event_mounts(*sim, CombatEventKind::MountWhistle)->detail, 0);
    sim->handle_summon_mount_whistle(kSlot);
    EXPECT_EQ(last_event_mounts(*sim, CombatEventKind::MountWhistle)->detail, 1);
    EXPECT_EQ(sim->mounts[0].mount_flags & kMountSentAway, 0);
    // Back beside (or running in to) the player: the next whistle sends it away again.
    sim->handle_summon_mount_whistle(kSlot);
    EXPECT_EQ(sim->mounts[0].mount_flags, 0x43);
    EXPECT_NEAR(horizontal_speed(sim->mounts[0]), 9.676f, 1e-4f);
}

// A new steed either runs in from a distance or is set down at once, depending on the room around
// the player. The test takes either result, but then holds the steed to the full set of values for
// that branch, so a mix of the two fails.
TEST(MountWhistle, NewSteedIsPlacedForItsOwner) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = standing_player(*sim, 1.1f);
    const uint64_t first = sim->next_mount_id;
    sim->handle_summon_mount_whistle(kSlot);
    ASSERT_EQ(sim->mounts.size(), 1u);
    const SkeletalMountNet& m = sim->mounts[0];
    EXPECT_EQ(m.mount_id, first);
    EXPECT_EQ(sim->next_mount_id, first + 1);
    EXPECT_EQ(mount_fields::owner_player_id(m), s.state.player_id);
    EXPECT_EQ(m.rider_id, 0u);
    EXPECT_EQ(m.mount_value, 180.0f);
    EXPECT_EQ(m.jump_charge, 0);
    if ((m.mount_flags & kMountArriving) != 0) {
        // Runs in at 10.62 m/s, facing where it runs, with an entry in the riderless-steed table.
        EXPECT_EQ(m.mount_flags, 0x23);
        EXPECT_NEAR(horizontal_speed(m), 10.62f, 1e-4f);
        EXPECT_NEAR(m.yaw, std::atan2(-m.velocity.x, -m.velocity.z), 1e-5f);
        EXPECT_EQ(sim->mount_transits.count(m.mount_id), 1u);
    } else {
        // A steed set down at once has no velocity to take a facing from, so it takes its owner's
        // yaw, 1.1 here, where a run-in faces along its path.
        EXPECT_EQ(m.mount_flags, 0x05);
        EXPECT_EQ(m.motion_timer, 220);
        EXPECT_EQ(m.yaw, 1.1f);
    }
    const CombatEventMsg* e = last_event_mounts(*sim, CombatEventKind::MountWhistle);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->detail, 1);
    EXPECT_EQ(e->target_id, m.mount_id);
    EXPECT_EQ(e->pos, m.position);
}

TEST(MountWhistle, CapOfSixteenRecyclesTheFirstFreeSteedThatIsNotKept) {
    struct Case {
        const char* name;
        int count;            // steeds before the whistle
        uint8_t flags;        // flags of every steed
        int ridden_first;     // the first n steeds carry riders
        int want_removed;     // index removed, -1 none
        bool want_new;
    };
    // Recycling walks the list from the front and passes over steeds that are ridden or carry bit
    // 3, the one bit by which 0x09 differs from 0x01. With three riders, indices 0 to 2 stay and
    // index 3, id 103, goes. If nobody can go, the whistle does nothing at all: no steed, no id
    // used up, no event.
    const Case cases[] = {
        {"room left", 15, 0x01, 0, -1, true},
        {"full: the first free one goes", 16, 0x01, 0, 0, true},
        {"full: ridden steeds stay", 16, 0x01, 3, 3, true},
        {"full of kept steeds: nothing", 16, 0x09, 0, -1, false},
        {"full and every steed ridden: nothing", 16, 0x01, 16, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = standing_player(*sim);
        for (int i = 0; i < c.count; ++i) {
            // The owner 9999 stands for somebody other than the whistling player. If one of these
            // steeds were its own, the whistle would send it away or recall it and the cap would
            // not be reached.
            SkeletalMountNet m = steed(100 + static_cast<uint64_t>(i), 9999, Vec3{200.0f + i, 0.0f, 0.0f}, c.flags);
            if (i < c.ridden_first) m.rider_id = 70000 + static_cast<uint64_t>(i);
            sim->mounts.push_back(m);
            // Every steed gets a transit entry, so the check below can tell whether the removed
            // one took its entry along.
            sim->mount_transits[m.mount_id] = MountTransitState{};
        }
        // Read once the list is filled, so a change can come only from the whistle. At 16 steeds
        // the old one has to be removed before the new one is appended; the other order would
        // reallocate the list and leave references to its steeds dangling.
        const size_t cap = sim->mounts.capacity();
        const uint64_t next = sim->next_mount_id;
        // Emptied so that a null result from last_event_mounts means this whistle raised nothing.
        sim->events.clear();
        sim->handle_summon_mount_whistle(kSlot);

        EXPECT_LE(sim->mounts.size(), kMaxSteeds);
        EXPECT_EQ(sim->mounts.capacity(), cap) << "the list never grows past its reserve";
        if (c.want_removed >= 0) {
            const uint64_t gone = 100 + static_cast<uint64_t>(c.want_removed);
            EXPECT_EQ(sim->find_mount(gone), nullptr);
            EXPECT_EQ(sim->mount_transits.count(gone), 0u) << "its transit goes with it";
        }
        if (c.want_new) {
            EXPECT_EQ(sim->next_mount_id, next + 1);
            ASSERT_NE(sim->find_mount(next), nullptr);
            EXPECT_EQ(sim->mounts.back().mount_id, next) << "appended";
            EXPECT_EQ(mount_fields::owner_player_id(sim->mounts.back()), s.state.player_id);
            EXPECT_EQ(sim->mounts.size(), c.count == 16 ? 16u : static_cast<size_t>(c.count) + 1);
            EXPECT_NE(last_event_mounts(*sim, CombatEventKind::MountWhistle), nullptr);
        } else {
            EXPECT_EQ(sim->next_mount_id, next);
            EXPECT_EQ(sim->mounts.size(), 16u);
            EXPECT_EQ(last_event_mounts(*sim, CombatEventKind::MountWhistle), nullptr);
        }
    }
}

// Each player owns nothing yet, so each whistle makes a steed. From the seventeenth on, the front
// steed goes and the new one is appended, so the list works as a queue. After 40 whistles the
// steeds of slots 0 to 23 are gone and those of 24 to 39 remain.
TEST(MountWhistle, ManyPlayersNeverPushTheListPastSixteen) {
    auto sim = bare_region();
    for (int i = 0; i < 40; ++i) {
        // The players stand on eight spots a metre apart, five to a spot. The floor height is then
        // read for each, since the ground need not be level between them.
        ArenaSim::CombatantSlot& s = place_player(*sim, i, kQuietHubSpot + Vec3{static_cast<float>(i % 8), 0.0f, 0.0f});
        s.state.pos.y = hub_floor(*sim, s.state.pos.x, s.state.pos.z);
        sim->handle_summon_mount_whistle(i);
        ASSERT_LE(sim->mounts.size(), kMaxSteeds);
        ASSERT_LE(sim->mounts.capacity(), kMaxSteeds) << "no growth past the reserve";
    }
    // The last sixteen whistlers own the sixteen steeds.
    for (int i = 24; i < 40; ++i) {
        const uint64_t pid = sim->slots[static_cast<size_t>(i)].state.player_id;
        int owned = 0;
        // Counted rather than merely found, so a player that ended up with two steeds would fail
        // as well.
        for (const SkeletalMountNet& m : sim->mounts) owned += mount_fields::owner_player_id(m) == pid ? 1 : 0;
        EXPECT_EQ(owned, 1) << "slot " << i;
    }
}

// Each case changes one thing in a setup that otherwise whistles up a steed, as
// NewSteedIsPlacedForItsOwner shows, so the refusal can come only from that change.
TEST(MountWhistle, RefusalsLeaveEverythingAlone) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a lambda with a
        // capture would not convert and would need std::function.
        void (*set)(ArenaSim&, ArenaSim::CombatantSlot&);
    };
    const Case cases[] = {
        {"no player", [](ArenaSim&, ArenaSim::CombatantSlot& s) { s.state.player_id = 0; }},
        {"a bot", [](ArenaSim&, ArenaSim::CombatantSlot& s) { cf::status_flags(s.state) |= cf::kStatusBot; }},
        {"an arena without steeds", [](ArenaSim& sim, ArenaSim::CombatantSlot&) { sim.arena = ArenaId::DungeonFire; }},
        {"on a ship", [](ArenaSim&, ArenaSim::CombatantSlot& s) { s.state.parent_ship_id = 5; }},
        {"on a rope", [](ArenaSim&, ArenaSim::CombatantSlot& s) { cf::swing_rope(s.state) = 5; }},
        {"climbing a boss", [](ArenaSim&, ArenaSim::CombatantSlot& s) { sf::climbed_boss_id(s.state) = 5; }},
        {"submerged", [](ArenaSim&, ArenaSim::CombatantSlot& s) { cf::stance_flags(s.state) |= cf::kStanceSwimming; }},
        {"crawling", [](ArenaSim&, ArenaSim::CombatantSlot& s) { cf::status_flags(s.state) |= cf::kStatusCrawling; }},
        {"busy", [](ArenaSim&, ArenaSim::CombatantSlot& s) { s.state.phase = CombatPhase::ParryActive; }},
        {"not finite", [](ArenaSim&, ArenaSim::CombatantSlot& s) { s.state.yaw = NAN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = standing_player(*sim);
        c.set(*sim, s);
        const uint64_t next = sim->next_mount_id;
        sim->handle_summon_mount_whistle(kSlot);
        EXPECT_TRUE(sim->mounts.empty());
        EXPECT_EQ(sim->next_mount_id, next);
        // A refused whistle is silent as well: not even a MountWhistle event goes out.
        EXPECT_TRUE(sim->events.empty());
    }
}

// A rider on steed 77 at the quiet spot.
ArenaSim::CombatantSlot& rider(ArenaSim& sim, float steed_yaw = 0.0f) {
    // Ties both ends of the ride. The steed names its rider by entity id, while its owner is a
    // player id, and the combatant names the steed by mount_id. If either end is missing or names
    // somebody else, the mounted step takes the combatant off.
    ArenaSim::CombatantSlot& s = standing_player(sim);
    SkeletalMountNet m = steed(77, s.state.player_id, s.state.pos);
    m.rider_id = s.state.entity_id;
    m.yaw = steed_yaw;
    sim.mounts.push_back(m);
    s.state.mount_id = 77;
    cf::stance_flags(s.state) |= kRiding;
    // Starts at 0 so that the tests can see a dismount set it to 1.
    s.was_grounded = 0;
    return s;
}

// The saddle the tracked hands are read against, as the steed's rig places it.
Transform rig_saddle(const SkeletalMountNet& m) {
    // Arena, biome and seed are the same fixed values as in the seat check of RidesOrIsTakenOff,
    // so both read the same saddle for the same steed. The position is in the world, and the
    // rotation includes any tilt of the steed's body.
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0);
    return Transform{rig.saddle_position, rig.saddle_rotation};
}

TEST(MountedStep, RidesOrIsTakenOff) {
    struct Case {
        const char* name;
        void (*set)(ArenaSim&, ArenaSim::CombatantSlot&);
        bool rides;
        bool steed_keeps_rider;  // the steed still names the combatant afterwards
    };
    // Only the first case rides. In the others, one thing about the steed or the rider rules
    // riding out, and the step itself must notice it, clear the rider's side and return false. No
    // test code calls the dismount here.
    const Case cases[] = {
        {"riding", [](ArenaSim&, ArenaSim::CombatantSlot&) {}, true, true},
        {"steed at 0 vigor", [](ArenaSim& sim, ArenaSim::CombatantSlot&) { sim.mounts[0].mount_value = 0.0f; }, false, false},
        {"steed vigor not a number", [](ArenaSim& sim, ArenaSim::CombatantSlot&) { sim.mounts[0].mount_value = NAN; }, false, false},
        {"steed gone", [](ArenaSim& sim, ArenaSim::CombatantSlot&) { sim.mounts.clear(); }, false, false},
        {"steed carries another", [](ArenaSim& sim, ArenaSim::CombatantSlot&) { sim.mounts[0].rider_id = 4242; }, false, false},
        {"dead", [](ArenaSim&, ArenaSim::CombatantSlot& s) { cf::enter_phase(s.state, sf::kPhaseDead, 0.0f); }, false, false},
        {"downed", [](ArenaSim&, ArenaSim::CombatantSlot& s) { s.state.phase = CombatPhase(20); }, false, false},
        {"class shift", [](ArenaSim&, ArenaSim::CombatantSlot& s) { s.state.phase = CombatPhase(22); }, false, false},
        {"crawling", [](ArenaSim&, ArenaSim::CombatantSlot& s) { cf::status_flags(s.state) |= cf::kStatusCrawling; }, false, false},
        {"on a rope", [](ArenaSim&, ArenaSim::CombatantSlot& s) { cf::swing_rope(s.state) = 9; }, false, false},
        {"on a ship", [](ArenaSim&, ArenaSim::CombatantSlot& s) { s.state.parent_ship_id = 9; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = rider(*sim);
        c.set(*sim, s);
        ClientInputMsg in;
        // The stick is held forward, so the check that a combatant taken off stands where it was
        // also shows that the failed step did not walk it along.
        in.move_forward = 1.0f;
        const Vec3 before = s.state.pos;
        EXPECT_EQ(sim->step_mounted_combatant(kSlot, in), c.rides);
        // Null when the case removed the steed, hence the null checks on the two expectations that
        // follow.
        const SkeletalMountNet* m = sim->find_mount(77);
        if (m != nullptr && c.steed_keeps_rider) { EXPECT_EQ(m->rider_id, s.state.entity_id); }
        // Compares with this combatant and not with 0, because a steed that carries another keeps
        // that rider: 4242 must stay in place when the wrong rider is taken off.
        if (m != nullptr && !c.steed_keeps_rider) { EXPECT_NE(m->rider_id, s.state.entity_id); }
        if (c.rides) {
            EXPECT_EQ(s.state.mount_id, 77u);
            // The rider sits in the saddle and moves with the steed.
            const Vec3 seat = evaluate_skeletal_mount_rig(*m, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, 0)
                                  .saddle_position;
            EXPECT_NEAR(s.state.pos.x, seat.x, 1e-4f);
            EXPECT_NEAR(s.state.pos.y, seat.y - kRiderBelowSaddle_m, 1e-4f);
            EXPECT_NEAR(s.state.pos.z, seat.z, 1e-4f);
            EXPECT_EQ(s.state.vel, m->velocity);
            // The fall peak follows the seat on each mounted step, so height lost while riding
            // downhill does not pile up into a fall once the rider is on foot.
            EXPECT_EQ(s.fall_peak_y, s.state.pos.y);
        } else {
            EXPECT_EQ(s.state.mount_id, 0u);
            EXPECT_EQ(cf::stance_flags(s.state) & kRiding, 0);
            EXPECT_EQ(s.was_grounded, 1);
            EXPECT_EQ(s.state.pos, before) << "stands where it was";
            // The peak starts over at the height where the combatant stands, so being taken off
            // does not count as a drop from some earlier height.
            EXPECT_EQ(s.fall_peak_y, before.y);
        }
    }
}

TEST(MountedStep, AFreshSteedWalksOffUnderItsRider) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = rider(*sim);
    ClientInputMsg in;
    in.move_forward = 1.0f;
    const Vec3 start = sim->mounts[0].position;
    // The step has to report riding on every one of the 120 ticks; a single false would mean the
    // rider was thrown off on the way.
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(sim->step_mounted_combatant(kSlot, in));
    const SkeletalMountNet& m = sim->mounts[0];
    EXPECT_GT(std::hypot(m.position.x - start.x, m.position.z - start.z), 2.0f);
    EXPECT_TRUE(std::isfinite(s.state.pos.y));
}

// The parry ends only when the guard button and the jousting lance come together; either one
// without the other leaves the phase as it was.
TEST(MountedStep, CouchedJoustingLanceEndsAParry) {
    struct Case {
        const char* name;
        uint16_t buttons;
        uint8_t weapon;
        bool ends;
    };
    const Case cases[] = {
        {"couched lance", 1u << 3, kWeaponJoustingLance, true},
        {"lance not couched", 0, kWeaponJoustingLance, false},
        {"couched, another weapon", 1u << 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = rider(*sim);
        s.state.custom_class = 1;
        s.state.main_weapon = c.weapon;
        s.state.phase = CombatPhase::ParryActive;
        // Timer and duration start above zero so that their reset can be seen. A Ready phase with
        // time left over would otherwise pass unnoticed.
        s.state.phase_timer = 0.2f;
        s.state.phase_duration = 0.5f;
        ClientInputMsg in;
        in.buttons = c.buttons;
        ASSERT_TRUE(sim->step_mounted_combatant(kSlot, in));
        EXPECT_EQ(s.state.phase == CombatPhase::Ready, c.ends);
        if (c.ends) {
            EXPECT_EQ(s.state.phase_timer, 0.0f);
            EXPECT_EQ(s.state.phase_duration, 0.0f);
        }
    }
}

// The steed moves at 9 m/s along its heading, since yaw 0 faces -z, while the stick is pulled
// fully back. The sprint button is held as well, to show that it does not keep the gallop going
// against the reins.
TEST(MountedStep, HauledReinsRearAFastSteedAndDropItsGallop) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = rider(*sim);
    SkeletalMountNet& m = sim->mounts[0];
    m.velocity = Vec3{0.0f, 0.0f, -9.0f};
    ClientInputMsg in;
    in.move_forward = -1.0f;
    in.buttons = kButtonSprint;
    ASSERT_TRUE(sim->step_mounted_combatant(kSlot, in));
    EXPECT_NE(m.mount_flags & mount_fields::kRearing, 0);
    EXPECT_EQ(m.mount_flags & mount_fields::kGalloping, 0);
    // Rearing cuts the speed to roughly a third within this one tick: 9 * 0.35 = 3.15 m/s, and the
    // extra 0.5 leaves room for the rest of the step.
    EXPECT_LT(horizontal_speed(m), 9.0f * 0.35f + 0.5f);
    // The button state is remembered for the next tick, which is how a fresh press is told from a
    // held one.
    EXPECT_EQ(s.rein_sprint_prev, 1);
}

TEST(MountedStep, AFreshSprintPressKicksAHalfStickToFullThrottle) {
    // A light stick eases a trotting steed down; the same stick with a fresh
    // sprint press spurs it on.
    float speed[2] = {};
    for (int spur = 0; spur < 2; ++spur) {
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = rider(*sim);
        sim->mounts[0].velocity = Vec3{0.0f, 0.0f, -3.0f};
        ClientInputMsg in;
        in.move_forward = 0.3f;
        in.buttons = spur != 0 ? kButtonSprint : 0;
        // With the previous state at 0, the button in the second run counts as newly pressed. Had
        // it been 1, the same input would be a held sprint and not a kick.
        s.rein_sprint_prev = 0;
        ASSERT_TRUE(sim->step_mounted_combatant(kSlot, in));
        speed[spur] = horizontal_speed(sim->mounts[0]);
    }
    EXPECT_GT(speed[1], speed[0]);
}

TEST(MountedStep, TheLanceFollowsTheCouch) {
    struct Case {
        const char* name;
        uint16_t buttons;
        bool hands;
        Vec3 hand;  // right hand in the saddle frame
        float grip;
        bool couched;
    };
    // The tracked cases press no button, so the hand alone decides. The second and third share a
    // place and differ in grip, 0.9 against 0.1; the third and last differ in reach, since -z is
    // forward and 0.8 m ahead is too far out to be tucked.
    const Case cases[] = {
        {"guard button", 1u << 3, false, {}, 0.0f, true},
        {"nothing", 0, false, {}, 0.0f, false},
        {"tracked hand tucked", 0, true, {0.25f, 0.2f, 0.1f}, 0.9f, true},
        {"tracked hand loose", 0, true, {0.25f, 0.2f, 0.1f}, 0.1f, false},
        {"tracked hand held out", 0, true, {0.25f, 0.2f, -0.8f}, 0.9f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        // The steed is turned by 0.6 so that the saddle's axes differ from the world's. A hand
        // read along world axes would land elsewhere and change the result.
        ArenaSim::CombatantSlot& s = rider(*sim, 0.6f);
        s.state.custom_class = 1;
        s.state.main_weapon = kWeaponJoustingLance;
        // The parry serves as a second witness: a couched lance ends it and a raised one leaves it
        // running.
        s.state.phase = CombatPhase::ParryActive;
        ClientInputMsg in;
        in.buttons = c.buttons;
        if (c.hands) {
            // Where the saddle will be after this tick's step: the steed stands still.
            const SkeletalMountNet& m = sim->mounts[0];
            const Transform saddle = rig_saddle(m);
            in.hands_present = 1;
            in.hand1_pos = saddle.transform_point(Vec3{-0.2f, 0.3f, -0.35f});
            in.hand2_pos = saddle.transform_point(c.hand);
            in.hand2_grip = c.grip;
        }
        ASSERT_TRUE(sim->step_mounted_combatant(kSlot, in));
        EXPECT_EQ(s.state.phase == CombatPhase::Ready, c.couched);
        const martial::JoustingLanceRuntime& lance = s.lance_runtime;
        EXPECT_EQ(lance.couched, c.couched ? 1 : 0);
        // The lance state is set up on the first mounted step in every case, couched or not.
        EXPECT_EQ(lance.seeded, 1);
        EXPECT_EQ((cf::stance_flags(s.state) & cf::kStanceCouchedLance) != 0, c.couched);
        // Raised, the lance stands about 58.5 degrees up along the heading.
        if (!c.couched) {
            // The raised direction is (0.52 forward, 0.85 up) scaled to length 1: 0.85 / 0.9964 =
            // 0.853, whose arcsine is 58.5 degrees. Only the height is checked, so a wrong heading
            // would not show here.
            EXPECT_NEAR(lance.lance_dir.y, 0.85f / std::sqrt(0.52f * 0.52f + 0.85f * 0.85f), 1e-4f);
        }
    }
}

// A rearing steed tips its saddle back, and the hands are read in that
// tipped saddle: a lance hand tucked against the tipped saddle is couched,
// and a rein hand resting on it neither steers nor pulls.
TEST(MountedStep, TheHandsAreReadInTheTippedSaddleOfARearingSteed) {
    auto rearing = [](ArenaSim& sim) {
        SkeletalMountNet& m = sim.mounts[0];
        m.mount_flags |= mount_fields::kRearing;
        m.motion_timer = 128;  // mid-rear: the body stands about 0.6 rad back
    };
    // The return type is spelled out because a lambda would otherwise drop the reference and hand
    // back a copy of the slot, and the checks would then read a combatant the sim does not step.
    // All three runs below start through this lambda, so they begin from equal states.
    auto setup = [&](ArenaSim& sim) -> ArenaSim::CombatantSlot& {
        ArenaSim::CombatantSlot& s = rider(sim, 0.6f);
        s.state.custom_class = 1;
        s.state.main_weapon = kWeaponJoustingLance;
        rearing(sim);
        return s;
    };
    // The rest point on the saddle before the step, the couch point's box
    // edge on the saddle after it (a first run shows where the steed goes).
    ClientInputMsg in;
    in.hands_present = 1;
    in.hand1_grip = 1.0f;
    Vec3 after_pos{};
    {
        // A trial run on a region of its own, needed because the two hands are read at different
        // moments: the rein hand against the saddle before the steed moves, the lance hand against
        // the saddle after. Only a finished step tells where that second saddle is.
        auto probe = bare_region();
        setup(*probe);
        // Stays in the shared input, so the real run starts with its rein hand at the same world
        // point as the trial.
        in.hand1_pos = rig_saddle(probe->mounts[0]).transform_point(martial::kReinRestPoint);
        ASSERT_TRUE(probe->step_mounted_combatant(kSlot, in));
        const Transform saddle = rig_saddle(probe->mounts[0]);
        after_pos = saddle.transform_point(martial::kLanceCouchPoint + Vec3{0.0f, 0.2f, -0.3f});
        // The rig really tips the saddle (else this test shows nothing).
        const Vec3 up = saddle.rot.rotate(Vec3{0.0f, 1.0f, 0.0f});
        // An up axis with a height below 0.9 means the saddle leans by more than acos 0.9, about
        // 26 degrees. With less, an upright and a tipped reading of the hands would lie too close
        // to tell apart.
        ASSERT_LT(up.y, 0.9f);
    }
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = setup(*sim);
    const SkeletalMountNet before = sim->mounts[0];
    // This point lies in the saddle as the trial left it, so it fits only if the real run moves
    // its steed alike. The added lance hand must not disturb the steed, which the comparison with
    // the handless run confirms.
    in.hand2_pos = after_pos;
    in.hand2_grip = 0.9f;
    ASSERT_TRUE(sim->step_mounted_combatant(kSlot, in));
    EXPECT_EQ(s.lance_runtime.couched, 1);
    EXPECT_NE(cf::stance_flags(s.state) & cf::kStanceCouchedLance, 0);
    // The resting rein hand left the steed's controls alone: it turned and
    // moved exactly as one ridden without hands.
    auto bare = bare_region();
    setup(*bare);
    ClientInputMsg none;
    ASSERT_TRUE(bare->step_mounted_combatant(kSlot, none));
    // Compared exactly, without a tolerance: both runs start alike, and a resting hand should add
    // nothing, not even a small amount.
    EXPECT_EQ(sim->mounts[0].yaw, bare->mounts[0].yaw);
    EXPECT_EQ(sim->mounts[0].velocity, bare->mounts[0].velocity);
    EXPECT_EQ(before.motion_timer, 128);
}

TEST(MountInteract, MountsTheNearestFreeSteedThatMayBeTaken) {
    struct Case {
        const char* name;
        Vec3 offset;
        int owner;          // 0 the arena's, 1 the player's own, 2 another player's
        uint64_t rider;
        float vigor;
        uint8_t flags;
        bool mounts;
    };
    // The reach is 3.5 m in a straight line, so 3.49 is taken, 3.51 is not, and a steed 3.6 m
    // overhead is not either. A player may take its own steed or one without an owner. An arriving
    // steed can be mounted on the run, while one sent away cannot.
    const Case cases[] = {
        {"own steed beside", {1.5f, 0.0f, 0.0f}, 1, 0, 180.0f, 0x01, true},
        {"the arena's steed", {0.0f, 0.0f, 2.5f}, 0, 0, 180.0f, 0x01, true},
        {"own steed running in", {2.0f, 0.0f, 0.0f}, 1, 0, 180.0f, 0x23, true},
        {"own steed sent away: bit 6 blocks", {2.0f, 0.0f, 0.0f}, 1, 0, 180.0f, 0x43, false},
        {"just inside the reach", {3.49f, 0.0f, 0.0f}, 1, 0, 180.0f, 0x01, true},
        {"just out of reach", {3.51f, 0.0f, 0.0f}, 1, 0, 180.0f, 0x01, false},
        {"high above", {0.0f, 3.6f, 0.0f}, 1, 0, 180.0f, 0x01, false},
        {"another player's steed", {1.0f, 0.0f, 0.0f}, 2, 0, 180.0f, 0x01, false},
        {"already ridden", {1.0f, 0.0f, 0.0f}, 0, 4242, 180.0f, 0x01, false},
        {"no vigor", {1.0f, 0.0f, 0.0f}, 1, 0, 0.0f, 0x01, false},
        {"vigor not a number", {1.0f, 0.0f, 0.0f}, 1, 0, NAN, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = standing_player(*sim);
        // The id after the player's own stands for another player; the test needs it only to be
        // neither 0 nor the player's.
        const uint64_t owner = c.owner == 0 ? 0 : (c.owner == 1 ? s.state.player_id : s.state.player_id + 1);
        SkeletalMountNet m = steed(31, owner, s.state.pos + c.offset, c.flags);
        m.rider_id = c.rider;
        m.mount_value = c.vigor;
        sim->mounts.push_back(m);
        // Present in every case, so that mounting has an entry to remove. If the entry stayed, the
        // riderless step would still hold a run for a steed that now has a rider.
        sim->mount_transits[31] = MountTransitState{};
        EXPECT_EQ(sim->try_mount_or_dismount_interact(kSlot), c.mounts);
        const SkeletalMountNet& after = sim->mounts[0];
        const CombatEventMsg* e = last_event_mounts(*sim, CombatEventKind::MountToggle);
        if (c.mounts) {
            EXPECT_EQ(s.state.mount_id, 31u);
            EXPECT_EQ(after.rider_id, s.state.entity_id);
            // 0x60 is the arriving and the sent-away bit together.
            EXPECT_EQ(after.mount_flags & 0x60, 0) << "no longer running on its own";
            EXPECT_EQ(sim->mount_transits.count(31), 0u);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->target_id, 31u);
            EXPECT_EQ(e->detail, 1);
            // And the mounted step keeps it on.
            EXPECT_TRUE(sim->step_mounted_combatant(kSlot, ClientInputMsg{}));
        } else {
            EXPECT_EQ(s.state.mount_id, 0u);
            // A refusal leaves the steed's rider as it was, 4242 in the ridden case and 0 in the
            // others.
            EXPECT_EQ(after.rider_id, c.rider);
            EXPECT_EQ(e, nullptr);
        }
    }
}

TEST(MountInteract, NearestWinsAndBusyPlayersDecline) {
    {
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = standing_player(*sim);
        sim->mounts.push_back(steed(1, 0, s.state.pos + Vec3{2.0f, 0.0f, 0.0f}));
        sim->mounts.push_back(steed(2, 0, s.state.pos + Vec3{0.0f, 0.0f, 1.0f}));
        sim->mounts.push_back(steed(3, 0, s.state.pos + Vec3{0.0f, 0.0f, -2.0f}));
        // The nearest steed, 1 m against 2 m, sits in the middle of the list, so neither the first
        // nor the last entry can win by position. It gets a velocity and a motion timer of its own
        // to show that the rider takes over the first and that mounting resets the second.
        sim->mounts[1].velocity = Vec3{1.5f, 0.0f, -0.5f};
        sim->mounts[1].motion_timer = 200;
        EXPECT_TRUE(sim->try_mount_or_dismount_interact(kSlot));
        EXPECT_EQ(s.state.mount_id, 2u);
        // Seated in the saddle at once, moving with the steed and falling from there.
        const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(sim->mounts[1], ArenaId::TempleCourtyard,
                                                                        IslandBiome::HomeFjord, kHubWorldSeed);
        EXPECT_EQ(s.state.pos, (Vec3{rig.saddle_position.x, rig.saddle_position.y - 0.78f, rig.saddle_position.z}));
        EXPECT_EQ(s.state.vel, (Vec3{1.5f, 0.0f, -0.5f}));
        EXPECT_EQ(s.fall_peak_y, s.state.pos.y);
        EXPECT_EQ(sim->mounts[1].motion_timer, 0);
    }
    struct Case {
        const char* name;
        void (*set)(ArenaSim::CombatantSlot&);
    };
    const Case busy[] = {
        {"swinging", [](ArenaSim::CombatantSlot& s) { cf::swing_rope(s.state) = 4; }},
        {"on a ship", [](ArenaSim::CombatantSlot& s) { s.state.parent_ship_id = 9; }},
        {"seated", [](ArenaSim::CombatantSlot& s) { pose_fields::set_seat(s.state, 3); }},
        {"crawling", [](ArenaSim::CombatantSlot& s) { cf::status_flags(s.state) |= cf::kStatusCrawling; }},
        {"swimming", [](ArenaSim::CombatantSlot& s) { cf::stance_flags(s.state) |= cf::kStanceSwimming; }},
        {"mid-swing", [](ArenaSim::CombatantSlot& s) { s.state.phase = CombatPhase::Windup; }},
    };
    for (const Case& c : busy) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = standing_player(*sim);
        // The player's own steed, 1 m away and idle, would be mounted without fail, so a refusal
        // is due to what the player is doing.
        sim->mounts.push_back(steed(1, s.state.player_id, s.state.pos + Vec3{1.0f, 0.0f, 0.0f}));
        c.set(s);
        EXPECT_FALSE(sim->try_mount_or_dismount_interact(kSlot));
        EXPECT_EQ(sim->mounts[0].rider_id, 0u);
    }
}

// Mounting mid-coil, mid-slide or mid-roll seats the rider upright: the
// jump coil's crouch and the slide and roll postures the pose reads go to 0
// (the steed's step, not the walker's, runs a rider, so nothing else would
// count them down and the rider would crouch or tumble in the saddle).
TEST(MountInteract, ARiderSitsUprightWhateverItsFeetWereDoing) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = standing_player(*sim);
    sim->mounts.push_back(steed(1, 0, s.state.pos + Vec3{1.0f, 0.0f, 0.0f}));
    // Written through cf and read back through pose_fields, so the test also shows that both sets
    // of accessors reach the same state.
    cf::jump_coil(s.state) = 180;
    cf::slide_level(s.state) = 255;
    cf::roll_timer(s.state) = 200;
    ASSERT_TRUE(sim->try_mount_or_dismount_interact(kSlot));
    EXPECT_EQ(pose_fields::jump_coil(s.state), 0);
    EXPECT_EQ(pose_fields::slide_level(s.state), 0);
    EXPECT_EQ(pose_fields::roll_timer(s.state), 0);
}

// The mount event is raised where the steed stands (clients play it there),
// not at the rider's seat below the saddle; the dismount's at the rider.
TEST(MountInteract, TheMountEventStandsAtTheSteed) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = standing_player(*sim);
    const Vec3 at = s.state.pos + Vec3{1.0f, 0.0f, 1.5f};
    sim->mounts.push_back(steed(7, 0, at));
    ASSERT_TRUE(sim->try_mount_or_dismount_interact(kSlot));
    const CombatEventMsg* e = last_event_mounts(*sim, CombatEventKind::MountToggle);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pos, sim->mounts[0].position);
    EXPECT_NE(e->pos, s.state.pos) << "the rider sits elsewhere, below the saddle";
    EXPECT_EQ(e->actor_id, s.state.entity_id);
    EXPECT_EQ(e->value, 1.0f);
}

TEST(MountInteract, TheInteractKeyMountsAndThenDismountsInTheRegion) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = standing_player(*sim);
    sim->mounts.push_back(steed(5, s.state.player_id, s.state.pos + Vec3{1.0f, 0.0f, 0.0f}));
    // Goes through a whole tick and not a direct call, which also covers the handling of the key:
    // the tick clears the press, so one press acts once. If it stayed set, the next tick would
    // take the rider off again.
    s.interact_pressed = 1;
    sim->step();
    EXPECT_EQ(s.interact_pressed, 0);
    EXPECT_EQ(s.state.mount_id, 5u);
    sim->step();
    EXPECT_EQ(s.state.mount_id, 5u) << "still riding a tick later";
    s.interact_pressed = 1;
    sim->step();
    EXPECT_EQ(s.interact_pressed, 0);
    EXPECT_EQ(s.state.mount_id, 0u);
    EXPECT_EQ(sim->mounts[0].rider_id, 0u);
    const CombatEventMsg* e = last_event_mounts(*sim, CombatEventKind::MountToggle);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->detail, 0);
}

TEST(RiderlessSteeds, ASummonedSteedRunsInAndStopsBesideItsOwner) {
    auto sim = bare_region();
    // Rebuilding the world brings the hub's steeds back, so the list has to be emptied after this
    // call and not before it.
    sim->rebuild_static_world();
    sim->mounts.clear();  // the hub's fixed steeds come back with the world
    ArenaSim::CombatantSlot& s = standing_player(*sim);
    s.whistle_request = 1;
    sim->step();
    ASSERT_EQ(sim->mounts.size(), 1u);
    // This reference is held across many ticks. That works because an arriving steed stays in the
    // list and nobody whistles up another; an append beyond the reserve or a removal would break
    // it.
    const SkeletalMountNet& m = sim->mounts[0];
    ASSERT_NE(m.mount_flags & kMountArriving, 0) << "the quiet spot has room for a run-in";
    ASSERT_EQ(sim->mount_transits.count(m.mount_id), 1u);
    const Vec3 start = m.position;
    int ticks = 1;
    // The end of the run is read from the transit entry, which goes when the steed arrives. The
    // limit of 400 ticks only keeps a steed that never arrives from hanging the test; the count
    // starts at 1 because the whistle's own tick has already run.
    while (sim->mount_transits.count(m.mount_id) != 0 && ticks < 400) {
        sim->step();
        ++ticks;
    }
    EXPECT_LE(ticks, 193);   // arrival by 3.2 s
    EXPECT_EQ(m.mount_flags & kMountArriving, 0);
    EXPECT_LT(horizontal_speed(m), 2.0f);   // damped on arrival
    EXPECT_GT(std::hypot(m.position.x - start.x, m.position.z - start.z), 3.0f) << "it ran";
    EXPECT_LT(std::hypot(m.position.x - s.state.pos.x, m.position.z - s.state.pos.z), 4.0f) << "to its owner";
}

TEST(RiderlessSteeds, ASteedSentAwayGallopsOffAndIsGone) {
    auto sim = bare_region();
    sim->rebuild_static_world();
    sim->mounts.clear();  // the hub's fixed steeds come back with the world
    ArenaSim::CombatantSlot& s = standing_player(*sim);
    // An idle steed beside its owner, facing off to +x so the send-away path is open.
    sim->mounts.push_back(steed(8, s.state.player_id, s.state.pos + Vec3{1.0f, 0.0f, 0.0f}));
    s.whistle_request = 1;
    sim->step();
    ASSERT_EQ(sim->mounts.size(), 1u);
    ASSERT_NE(sim->mounts[0].mount_flags & kMountSentAway, 0);
    // No reference to the steed is kept here, because it is erased from the list somewhere in
    // these ticks. At 60 ticks a second, 205 ticks are about 3.42 s, just past the limit.
    for (int i = 0; i < 205; ++i) sim->step();   // 3.4 s at the latest
    EXPECT_TRUE(sim->mounts.empty());
    EXPECT_EQ(sim->mount_transits.count(8), 0u);
}

TEST(RiderlessSteeds, RiddenSteedsAreLeftAloneAndRestingOnesOnlySettle) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = rider(*sim);
    SkeletalMountNet rest = steed(9, 0, s.state.pos + Vec3{5.0f, 3.0f, 0.0f});
    rest.velocity = Vec3{1.0f, 0.0f, 0.0f};
    sim->mounts.push_back(rest);
    sim->mount_transits[77] = MountTransitState{};  // a stale entry of the ridden steed
    // A full copy, so the comparison below catches a change in any field and not just in the
    // position.
    const SkeletalMountNet ridden = sim->mounts[0];
    // Called by itself and not through step, because a whole tick would also run the mounted step
    // and move the ridden steed for good reason.
    sim->step_riderless_mounts();
    EXPECT_EQ(sim->mounts[0], ridden);
    EXPECT_EQ(sim->mounts[1].mount_flags & (kMountArriving | kMountSentAway), 0);
}

TEST(Dismount, BesideTheSteedsLeftKeepingPartOfItsSpeed) {
    struct Case {
        const char* name;
        float yaw;
        float want_dx, want_dz;  // from the steed
    };
    // The rider steps down 1.15 m to the steed's left, which is (-cos yaw, sin yaw) in x and z.
    // Yaw 0 gives -1.15 in x, a quarter turn gives +1.15 in z, and a half turn gives +1.15 in x.
    const Case cases[] = {
        {"facing -z", 0.0f, -1.15f, 0.0f},
        {"facing -x", 1.5707964f, 0.0f, 1.15f},
        {"facing +z", 3.1415927f, 1.15f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = bare_region();
        ArenaSim::CombatantSlot& s = rider(*sim, c.yaw);
        SkeletalMountNet& m = sim->mounts[0];
        m.velocity = Vec3{4.0f, 1.0f, -2.0f};
        sim->dismount_combatant(kSlot, true);
        EXPECT_NEAR(s.state.pos.x - m.position.x, c.want_dx, 1e-4f);
        EXPECT_NEAR(s.state.pos.z - m.position.z, c.want_dz, 1e-4f);
        EXPECT_GE(s.state.pos.y, m.position.y - 0.5f) << "never more than 0.5 m below the steed's feet";
        // The rider keeps 0.65 of the steed's velocity on all three axes, the vertical one
        // included: 4, 1, -2 become 2.6, 0.65, -1.3.
        EXPECT_EQ(s.state.vel, (Vec3{2.6f, 0.65f, -1.3f}));
        EXPECT_EQ(m.rider_id, 0u);
        EXPECT_EQ(s.state.mount_id, 0u);
        EXPECT_EQ(cf::stance_flags(s.state) & kRiding, 0);
        EXPECT_EQ(s.was_grounded, 1);
        EXPECT_EQ(s.fall_peak_y, s.state.pos.y);
    }
}

TEST(Dismount, HighSteedDropsTheRiderAtMostHalfAMetre) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = rider(*sim);
    sim->mounts[0].position.y += 6.0f;  // leaping high over the floor
    sim->dismount_combatant(kSlot, true);
    // The floor is about 6 m down, yet the rider is not set on it: the height stops 0.5 m below
    // the steed and the rider falls from there under the usual movement.
    EXPECT_FLOAT_EQ(s.state.pos.y, sim->mounts[0].position.y - 0.5f);
}

TEST(Dismount, WithoutPlacingOrWithoutASteed) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = rider(*sim);
    // Lifted by 0.3 m from where the steed stands, so any placing would change the position and
    // show up.
    const Vec3 at = s.state.pos + Vec3{0.0f, 0.3f, 0.0f};
    s.state.pos = at;
    sim->dismount_combatant(kSlot, false);
    EXPECT_EQ(s.state.pos, at);
    EXPECT_EQ(s.state.mount_id, 0u);
    EXPECT_EQ(sim->mounts[0].rider_id, 0u);
    // A steed gone: still taken off.
    auto sim2 = bare_region();
    ArenaSim::CombatantSlot& u = rider(*sim2);
    // With the steed erased there is nothing to place the rider beside and no rider_id to clear,
    // but the combatant's own side must still be reset, or it would go on naming a steed that does
    // not exist.
    sim2->mounts.clear();
    sim2->dismount_combatant(kSlot, true);
    EXPECT_EQ(u.state.mount_id, 0u);
    EXPECT_EQ(cf::stance_flags(u.state) & kRiding, 0);
}

TEST(MountWhistle, ARiderWhistlesItselfOff) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = rider(*sim);
    sim->handle_summon_mount_whistle(kSlot);
    EXPECT_EQ(s.state.mount_id, 0u);
    EXPECT_EQ(sim->mounts[0].rider_id, 0u);
    // For a rider the whistle is a dismount and nothing more: the steed stays in the list, and the
    // event is a MountToggle with detail 0, raised at the rider.
    EXPECT_EQ(sim->mounts.size(), 1u);
    const CombatEventMsg* e = last_event_mounts(*sim, CombatEventKind::MountToggle);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->actor_id, s.state.entity_id);
    EXPECT_EQ(e->detail, 0);
    EXPECT_EQ(e->value, 1.0f);
    EXPECT_EQ(e->pos, s.state.pos);
}

TEST(MountsInTheRegion, TheWhistleRequestIsConsumedByTheTick) {
    auto sim = bare_region();
    ArenaSim::CombatantSlot& s = standing_player(*sim);
    s.whistle_request = 1;
    sim->step();
    // Cleared by the tick that acts on it. Left set, it would send the new steed away again on the
    // following tick.
    EXPECT_EQ(s.whistle_request, 0);
    ASSERT_EQ(sim->mounts.size(), 1u);
    EXPECT_EQ(mount_fields::owner_player_id(sim->mounts[0]), s.state.player_id);
}

TEST(MountsInTheRegion, ASteedCarriesItsRiderAcrossTheHubAndTheSnapshotsShowIt) {
    auto sim = make_region();
    sim->rebuild_static_world();
    ASSERT_FALSE(sim->mounts.empty());
    SkeletalMountNet& m0 = sim->mounts[0];
    // Led to open ground first, away from the stations and walls.
    m0.position = Vec3{kQuietHubSpot.x, hub_floor(*sim, kQuietHubSpot.x, kQuietHubSpot.z), kQuietHubSpot.z};
    ArenaSim::CombatantSlot& s = place_player(*sim, kSlot, m0.position);
    // The ride is set up by hand, both ends and the stance bit, so the test depends on neither the
    // interact key nor the reach.
    m0.rider_id = s.state.entity_id;
    s.state.mount_id = m0.mount_id;
    cf::stance_flags(s.state) |= kRiding;
    // The id is copied because the snapshots hold their own steeds, and the right one has to be
    // found there by id.
    const uint64_t id = m0.mount_id;
    const Vec3 start = m0.position;
    s.last_input.move_forward = 1.0f;
    s.last_input.buttons = kButtonSprint;  // gallop
    s.last_input.yaw = s.state.yaw;

    Vec3 last_seen = start;
    int moved_snapshots = 0;
    for (int tick = 0; tick < 240; ++tick) {
        // A new sequence number each tick, so every tick brings input that counts as newer than
        // the last.
        s.last_input.seq = static_cast<uint32_t>(tick + 1);
        sim->step();
        // Looks at every thirtieth tick, 29, 59 and so on up to 239, which gives eight snapshots.
        if (tick % 30 != 29) continue;
        const WorldSnapshotMsg snap = sim->build_snapshot(s.state.player_id, 64);
        const SkeletalMountNet* seen = nullptr;
        for (const SkeletalMountNet& m : snap.mounts) {
            if (m.mount_id == id) seen = &m;
        }
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->rider_id, s.state.entity_id) << "tick " << tick;
        ASSERT_FALSE(snap.combatants.empty());
        // Relies on the combatant of the player the snapshot was built for standing first in the
        // list.
        const CombatantState& me = snap.combatants[0];
        EXPECT_EQ(me.mount_id, id);
        // The seat is worked out from the steed in the same snapshot, so the check shows that what
        // a client receives agrees with itself, with rider and steed from the same tick.
        const Vec3 seat =
            evaluate_skeletal_mount_rig(*seen, ArenaId::GraveyardHub, IslandBiome::HomeFjord, 0).saddle_position;
        EXPECT_NEAR(me.pos.x, seat.x, 1e-3f) << "the rider is carried";
        EXPECT_NEAR(me.pos.z, seat.z, 1e-3f);
        if (std::hypot(seen->position.x - last_seen.x, seen->position.z - last_seen.z) > 0.5f) ++moved_snapshots;
        // The position is copied, not the pointer, because the snapshot ends with this pass of the
        // loop.
        last_seen = seen->position;
    }
    EXPECT_GT(std::hypot(last_seen.x - start.x, last_seen.z - start.z), 8.0f) << "carried across the hub";
    // Half of the eight snapshots must show more than 0.5 m of travel since the one before, so a
    // single jump cannot pass for a ride, while a slow start or an obstacle on the way is allowed.
    EXPECT_GE(moved_snapshots, 4);
}

}  // namespace
}  // namespace tw
