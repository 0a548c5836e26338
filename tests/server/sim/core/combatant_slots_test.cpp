// Combatant slots, bone bodies, the roster and input intake, and the per-slot
// tick's death and respawn rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/mounts.h"
#include "server/physics/support/body_records.h"

namespace tw {
// Declared here so a test below can call it directly. It has to stand in tw and outside the
// unnamed namespace, because inside it this would declare a different function with internal
// linkage and the link would fail.
ClientInputMsg sanitize_client_input(const ClientInputMsg& in);
namespace {

using region_test::make_region;

// Builds an otherwise default input, so a test's outcome depends on the fields it sets itself. The
// sequence number is required because the intake drops inputs that are not newer than the last one
// taken.
ClientInputMsg input(uint32_t seq) {
    ClientInputMsg m;
    m.seq = seq;
    return m;
}

TEST(CombatantSlots, NinetySixPlayersFillARegionAndTheNinetySeventhIsRefused) {
    auto sim = make_region();
    for (uint64_t p = 1; p <= 96; ++p) {
        ASSERT_NE(sim->add_player(p, 1, "P", false), nullptr) << p;
    }
    EXPECT_EQ(sim->player_count(), 96);
    EXPECT_EQ(sim->free_slot_count(), 0);
    // A refused player gets a null pointer and leaves no trace: no combatant can be found for the
    // id, and the scratch slot is not used as overflow.
    EXPECT_EQ(sim->add_player(97, 1, "Late", false), nullptr);
    EXPECT_EQ(sim->find_player_combatant(97), nullptr);
    EXPECT_EQ(sim->slots[kScratchSlot].active, 0);
    EXPECT_EQ(sim->alloc_slot(), -1);
}

TEST(CombatantSlots, SlotNinetySixIsNeverAllocated) {
    auto sim = make_region();
    // Setting the flag alone is enough to fill the region, since the allocator goes by slot flags
    // and not by players or bodies.
    for (int i = 0; i < kCombatantSlotCount; ++i) sim->slots[static_cast<size_t>(i)].active = 1;
    EXPECT_EQ(sim->alloc_slot(), -1);
    EXPECT_EQ(sim->free_slot_count(), 0);
    EXPECT_EQ(sim->slots[kScratchSlot].active, 0);
}

TEST(CombatantSlots, ADeadReclaimableBotsSlotIsReused) {
    auto sim = make_region();
    for (uint64_t p = 1; p <= 96; ++p) ASSERT_NE(sim->add_player(p, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[40];
    // 0x81 is the flag value these tests use to turn a player's combatant into a bot.
    cf::status_flags(s.state) = 0x81;
    s.reclaim_when_dead = 1;
    // The reclaim mark takes effect only with death, so a full region with a living marked bot
    // still has no slot to give.
    EXPECT_EQ(sim->alloc_slot(), -1) << "alive: not taken";
    sim->slots[40].active = 1;
    cf::enter_phase(s.state, sf::kPhaseDead, 0.0f);
    // The handle is copied before the slot is reused, because admission writes new bodies over it.
    // The copy later proves that the old body was destroyed and not merely forgotten.
    const phys::BodyId bone = s.bone_bodies[0];
    ASSERT_TRUE(phys::body_is_valid(bone));
    const CombatantState* c = sim->add_player(200, 1, "New", false);
    ASSERT_NE(c, nullptr);
    // Comparing addresses proves that the newcomer sits in slot 40 itself, the one slot whose
    // occupant was both marked and dead.
    EXPECT_EQ(c, &sim->slots[40].state);
    EXPECT_FALSE(phys::body_is_valid(bone)) << "the dead bot's bodies are destroyed";
    EXPECT_TRUE(phys::body_is_valid(sim->slots[40].bone_bodies[0]));
}

TEST(CombatantSlots, ReclaimAnyIsTheLastResortAndCountsAsFree) {
    auto sim = make_region();
    for (int i = 0; i < kCombatantSlotCount; ++i) sim->slots[static_cast<size_t>(i)].active = 1;
    sim->slots[7].reclaim_any = 1;
    // A reclaimable occupant counts as free although its slot is active, so the free count can be
    // above 0 while no slot is actually empty.
    EXPECT_EQ(sim->free_slot_count(), 1);
    EXPECT_EQ(sim->alloc_slot(), 7);
    // Allocation evicts the occupant and clears the mark, so the next occupant cannot be thrown
    // out by a leftover flag. The slot comes back inactive, and activating it is left to the
    // caller.
    EXPECT_EQ(sim->slots[7].reclaim_any, 0);
    EXPECT_EQ(sim->slots[7].active, 0);
}

TEST(CombatantSlots, TwelveKinematicBoneBodiesFollowThePose) {
    auto sim = make_region();
    const CombatantState* c = sim->add_player(5, 1, "Bones", false);
    ASSERT_NE(c, nullptr);
    const int slot = 0;
    const ArenaSim::CombatantSlot& s = sim->slots[slot];
    for (int b = 0; b < kBoneCount; ++b) {
        const phys::BodyId id = s.bone_bodies[static_cast<size_t>(b)];
        ASSERT_TRUE(phys::body_is_valid(id));
        EXPECT_EQ(phys::body_type_for_test(id), phys::BodyType::Kinematic);
        // The tag packs 0x8000, the slot from bit 4 upwards, and the bone in the low four bits,
        // which is room enough for 12 bones. A physics hit can thus be traced back to slot and
        // bone.
        EXPECT_EQ(phys::body_get_user_data(id), 0x8000u | (0u << 4) | static_cast<uint64_t>(b));
        EXPECT_TRUE(phys::body_is_enabled(id));
    }
    // Slot 37, bone 11: 0x8000 | 0x250 | 0xB = 0x825B.
    EXPECT_EQ(bone_body_user_data(37, 11), 0x8000u | (37u << 4) | 11u);
    // The slot is cut to eight bits so it cannot run into the 0x8000 marker: 300 & 0xFF is 44,
    // giving 0x82C2.
    EXPECT_EQ(bone_body_user_data(300, 2), 0x8000u | ((300u & 0xFF) << 4) | 2u);
    // The bodies follow a moved pose, and are disabled while dead.
    sim->relocate_player(5, Vec3{-70.0f, 34.0f, -20.0f}, 0.0f);
    // No tick has run since the relocation, so the relocation itself must have moved both the pose
    // and the bodies. Otherwise hits would be tested against the old place until the next step.
    const Vec3 head = phys::body_get_position(s.bone_bodies[0]);
    EXPECT_NEAR(head.x, sim->poses[slot].bones[0].pos.x, 1e-4f);
    EXPECT_NEAR(head.z, sim->poses[slot].bones[0].pos.z, 1e-4f);
    cf::enter_phase(sim->slots[slot].state, sf::kPhaseDead, 0.0f);
    // Entering the dead phase changes the state alone. The bodies are switched off when they are
    // next synced with the pose.
    sim->sync_bone_bodies(slot, sim->poses[slot]);
    for (phys::BodyId id : s.bone_bodies) EXPECT_FALSE(phys::body_is_enabled(id));
    sim->remove_player(5);
    EXPECT_EQ(sim->slots[slot].active, 0);
    // Removal must also null the handles, since a stale one left in the slot could be used or
    // destroyed a second time by the next occupant.
    for (phys::BodyId id : s.bone_bodies) EXPECT_FALSE(id);
}

TEST(CombatantSlots, SpawnPositionsFacingsAndProtection) {
    auto sim = make_region();  // the hub
    const Vec3 p0 = sim->pick_spawn_point(0, false);
    EXPECT_EQ(p0.x, -78.0f);
    EXPECT_EQ(p0.y, 34.0f);
    EXPECT_EQ(p0.z, -32.0f);
    const Vec3 p9 = sim->pick_spawn_point(9, false);
    EXPECT_EQ(p9.x, -66.0f);
    // Bots draw from their own spawn points, near the duel pit instead of the graveyard.
    const Vec3 bot = sim->pick_spawn_point(3, true);
    EXPECT_EQ(bot.x, 19.4f);
    EXPECT_EQ(bot.y, 9.5f);
    EXPECT_EQ(bot.z, 4.0f);

    const CombatantState* c = sim->add_player(1, 1, "Fresh", false);
    ASSERT_NE(c, nullptr);
    // A player starts out facing the graveyard centre at (-72, -24). Yaw 0 looks along -z, hence
    // both negated differences: from (-78, -32) the offsets are 6 and 8, and atan2(-6, -8) is
    // about -2.50 rad.
    EXPECT_FLOAT_EQ(c->yaw, std::atan2(-(-72.0f - c->pos.x), -(-24.0f - c->pos.z)));
    EXPECT_FLOAT_EQ(sim->slots[0].spawn_protection_s, 4.0f);
    EXPECT_EQ(c->hp, 100.0f);
    EXPECT_EQ(c->stamina, 100.0f);

    // 28 m from the graveyard centre: no protection.
    sim->reset_combatant(0, Vec3{-72.0f + 28.0f, 34.0f, -24.0f});
    // Protection depends on where the life begins. The 4 s granted at admission must be
    // overwritten with 0 here, not left running.
    EXPECT_EQ(sim->slots[0].spawn_protection_s, 0.0f);
    // A bot in the hub faces the duel pit (16, 4); never protected.
    cf::status_flags(sim->slots[0].state) = 0x81;
    sim->reset_combatant(0, Vec3{-72.0f, 34.0f, -24.0f});
    EXPECT_EQ(sim->slots[0].spawn_protection_s, 0.0f);
    // The offsets from here to the pit are 88 and 28, so the yaw is atan2(-88, -28), about -1.88
    // rad.
    EXPECT_FLOAT_EQ(sim->slots[0].state.yaw, std::atan2(-(16.0f + 72.0f), -(4.0f + 24.0f)));
    // The reset rewrites most of the state, but the bot flags must survive, or the bot would come
    // back as a player.
    EXPECT_EQ(cf::status_flags(sim->slots[0].state), 0x81);

    // Other arenas.
    sim->arena = ArenaId::ForestVoid;
    // Writing the arena field directly is enough to change the spawn table; the physics world is
    // still the hub's. A negative index wraps round instead of reading before the table.
    const Vec3 f = sim->pick_spawn_point(-1, false);
    EXPECT_EQ(f.x, 3.4f);  // index -1 is entry 7
    EXPECT_EQ(f.y, 0.05f);
    sim->arena = ArenaId::DungeonFire;
    EXPECT_EQ(sim->pick_spawn_point(0, false).z, 7.2f);
    // Players and bots start at opposite ends of the dungeon, 7.2 against -4.5 along z.
    EXPECT_EQ(sim->pick_spawn_point(0, true).z, -4.5f);
    sim->arena = ArenaId::OpenOcean;
    EXPECT_EQ(sim->pick_spawn_point(0, false).z, 78.4f);
}

TEST(CombatantSlots, ANewLifeStartsWithNoReviveRunning) {
    auto sim = make_region();  // the hub
    ASSERT_NE(sim->add_player(1, 1, "Fallen", false), nullptr);
    CombatantState& st = sim->slots[0].state;
    // Stages a revive that was under way when the last life ended: progress, kind and helper all
    // have to be wiped by the reset.
    cf::set_revive_progress(st, 200);
    cf::set_revive_kind(st, cf::kReviveAssisted);
    sim->slots[0].reviver_id = 5;
    sim->reset_combatant(0, Vec3{-72.0f, 34.0f, -24.0f});
    EXPECT_EQ(cf::revive_progress_u8(st), 0) << "no revive ring left over from the last life";
    EXPECT_EQ(cf::revive_kind(st), cf::kReviveNone);
    EXPECT_EQ(sim->slots[0].reviver_id, 0u);
}

// A fresh life on a custom build keeps the family of the ranged weapon it
// carries as present, with the quiver or pouch it was just given; a class
// preset carries no family.
TEST(CombatantSlots, ANewLifeOnACustomRangedBuildHoldsItsFamily) {
    // Expected family flags and ammunition for one build. For the sling row, quiver stands for the
    // pouch, which is compared further down.
    struct Case { const char* name; uint8_t custom; WeaponKind weapon; uint8_t bow, sling, quiver, spare; };
    for (const Case& c : std::initializer_list<Case>{{"custom bow", 1, 13, 1, 0, 16, 16},
                                                     {"custom war bow", 1, 14, 1, 0, 16, 16},
                                                     {"custom sling", 1, 15, 0, 1, 24, 3},
                                                     {"custom sword", 1, 1, 0, 0, 0, 0},
                                                     {"class preset", 0, 13, 0, 0, 0, 0}}) {
        auto sim = make_region();
        ASSERT_NE(sim->add_player(1, 1, "Archer", false), nullptr);
        ArenaSim::CombatantSlot& s = sim->slots[0];
        // The values go into the base build, not the live state, because a new life is built from
        // the base build.
        cf::custom_loadout(s.base_build) = c.custom;
        cf::weapon(s.base_build) = c.weapon;
        sim->reset_combatant(0, Vec3{-72.0f, 34.0f, -24.0f});
        const martial::RangedFamilyInventory& inv = s.ranged_inventory;
        EXPECT_EQ(inv.bow_valid, c.bow) << c.name;
        EXPECT_EQ(inv.sling_valid, c.sling) << c.name;
        // The counts are compared only for a family that is present, so the zeros in the sword and
        // preset rows are not checked against the stored ammunition.
        if (c.bow == 1) {
            EXPECT_EQ(inv.bow_quiver, c.quiver) << c.name;
            EXPECT_EQ(inv.bow_spare, c.spare) << c.name;
        }
        if (c.sling == 1) {
            EXPECT_EQ(inv.sling_pouch, c.quiver) << c.name;
            EXPECT_EQ(inv.sling_spare, c.spare) << c.name;
        }
    }
}

// A forced martial driver lives on through a respawn only on a custom
// build: a class preset is written whole, and it forces no driver.
TEST(CombatantSlots, ANewLifeOnAClassPresetForcesNoDriver) {
    for (const uint8_t custom : {uint8_t{0}, uint8_t{1}}) {
        auto sim = make_region();
        ASSERT_NE(sim->add_player(1, 1, "Duelist", false), nullptr);
        ArenaSim::CombatantSlot& s = sim->slots[0];
        cf::custom_loadout(s.base_build) = custom;
        sf::driver_override(s.base_build) = 5;
        sim->reset_combatant(0, Vec3{-72.0f, 34.0f, -24.0f});
        // 255 means that no driver is forced. The override of 5 in the base build gets through
        // with custom 1 and is dropped with custom 0.
        EXPECT_EQ(sf::driver_override(s.state), custom == 1 ? 5 : 255) << "custom " << int(custom);
    }
}

// A life begun aboard starts at the hull's deck point, in the ship's frame,
// facing along the ship; with the ship gone it starts at the given point.
TEST(CombatantSlots, ANewLifeAboardStartsAtTheDeckPoint) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "Oarsman", false), nullptr);
    // The hull stands well away from the origin and from the point handed to the reset, so
    // ship-frame and world coordinates cannot be confused in the checks below.
    const uint64_t galley = sim->spawn_ship_of_class(1, Vec3{60.0f, 0.0f, 60.0f}, 1.0f, ShipHullClass::ArgonautGalley,
                                                     "Galley");
    ASSERT_NE(galley, 0u);
    CombatantState& st = sim->slots[0].state;
    st.parent_ship_id = galley;
    const Vec3 given{-72.0f, 34.0f, -24.0f};
    sim->reset_combatant(0, given);
    EXPECT_EQ(st.parent_ship_id, galley);
    // The position is relative to the hull: neither the ship's 60 m offsets nor the given
    // graveyard point shows up in it, and yaw 0 means along the ship.
    EXPECT_EQ(st.pos.x, 0.0f);
    EXPECT_EQ(st.pos.y, 4.05f);
    EXPECT_EQ(st.pos.z, -6.2f);
    EXPECT_EQ(st.yaw, 0.0f);
    st.parent_ship_id = galley + 1000;  // no such ship
    sim->reset_combatant(0, given);
    // A parent id that matches no ship must be cleared. If it stayed, the world position below
    // would be read as a deck position.
    EXPECT_EQ(st.parent_ship_id, 0u);
    EXPECT_EQ(st.pos.x, given.x);
    EXPECT_EQ(st.pos.y, given.y);
    EXPECT_EQ(st.pos.z, given.z);
}

// A new life takes the chest the hearth recall returns to and the worn
// vanity from the base build's own copy, not from what the last life held.
TEST(CombatantSlots, ANewLifeTakesTheHearthBindAndVanityOfTheBaseBuild) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "Traveller", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    CombatantState& st = s.state;
    cf::hearth_bind(s.base_build) = 3;
    cf::crown_wire_id(s.base_build) = 4;
    cf::mantle_wire_id(s.base_build) = 1;
    cf::bling_mask(s.base_build) = 0x1234u;
    cf::hide_helm_when_safe(s.base_build) = 1;
    // The live state gets values that differ from the base build's, so the checks can pass only if
    // the reset copies these fields over.
    cf::hearth_bind(st) = 1;
    cf::crown_wire_id(st) = 0;
    cf::mantle_wire_id(st) = 0;
    cf::bling_mask(st) = 0;
    cf::hide_helm_when_safe(st) = 0;
    sim->reset_combatant(0, Vec3{-72.0f, 34.0f, -24.0f});
    EXPECT_EQ(cf::hearth_bind(st), 3) << "the hearth returns to the base build's chest";
    EXPECT_EQ(cf::crown_wire_id(st), 4);
    EXPECT_EQ(cf::mantle_wire_id(st), 1);
    EXPECT_EQ(cf::bling_mask(st), 0x1234u);
    EXPECT_EQ(cf::hide_helm_when_safe(st), 1);
}

TEST(CombatantSlots, AdmissionGivesTheStartingKitAndANameAsData) {
    auto sim = make_region();
    const CombatantState* c = sim->add_player(42, 4, nullptr, false);
    ASSERT_NE(c, nullptr);
    // Without a name, one is made from the player id: 42 becomes "Warrior 42".
    EXPECT_STREQ(c->name, "Warrior 42");
    EXPECT_EQ(c->loadout, 4);
    EXPECT_GE(cf::mend_charges(*c), 6);
    const ArenaSim::CombatantSlot& s = sim->slots[0];
    EXPECT_EQ(s.backpack[0].category, 1);
    EXPECT_EQ(s.backpack[8].itemDefId, 0xF012);
    // 0xF012 sits in the ninth backpack entry, and entry 10 is checked as empty, which marks out
    // the end of the starting kit.
    EXPECT_EQ(s.backpack[10].category, 0);
    EXPECT_EQ(s.hotbar[6].itemDefId, 0xF035);
    EXPECT_EQ(s.hotbar[1].subtype, 23);
    EXPECT_EQ(s.hotbar_ready, 1);
    // A name with format directives is copied as it is, cut to 19 characters.
    const CombatantState* d = sim->add_player(43, 1, "%s%n%x %p %s%s%s%s%s", false);
    ASSERT_NE(d, nullptr);
    // Nineteen characters survive, so the cut falls in the middle of the last pair and leaves a
    // lone percent sign. Passing the name as a format string would expand it or read missing
    // arguments.
    EXPECT_STREQ(d->name, "%s%n%x %p %s%s%s%s%");
    sim->set_player_identity(43, "%n%n%n", 2);
    EXPECT_STREQ(sim->find_player_combatant(43)->name, "%n%n%n");
    // Before the player's first kill, an identity change also switches the loadout. A later test
    // shows that a kill ends this.
    EXPECT_EQ(sim->find_player_combatant(43)->loadout, 2);
    // Entity ids are handed out in sequence. Reading c here is also valid because the second
    // admission did not move the slots.
    EXPECT_EQ(c->entity_id + 1, d->entity_id);
}

TEST(InputIntake, SequenceRule) {
    struct Case {
        const char* name;
        // 0 means no input has been taken yet, so the first input is accepted whatever its number.
        uint32_t stored;
        uint32_t seq;
        bool taken;
    };
    const Case cases[] = {
        {"fresh slot takes any", 0, 7, true},  {"newer", 5, 6, true},       {"older", 5, 4, false},
        {"same", 5, 5, false},                 {"zero after 5", 5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
        // Placed directly in the slot, so each row tests one comparison without a history of
        // earlier inputs.
        sim->slots[0].last_input_seq = c.stored;
        ClientInputMsg m = input(c.seq);
        m.buttons = 0x40;
        sim->apply_player_input(1, m);
        EXPECT_EQ(sim->slots[0].last_input_seq, c.taken ? c.seq : c.stored);
        // A dropped input must leave the previous one in force. Here that is the default, so the
        // buttons stay 0.
        EXPECT_EQ(sim->slots[0].last_input.buttons, c.taken ? 0x40 : 0);
    }
    // 5, 4, 6 on a fresh slot: 5 and 6 are taken, 4 dropped.
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    // Each message carries its own forward value, so the stored input tells which message was the
    // last one taken.
    ClientInputMsg m5 = input(5), m4 = input(4), m6 = input(6);
    m5.move_forward = 0.5f;
    m4.move_forward = -1.0f;
    m6.move_forward = 0.25f;
    sim->apply_player_input(1, m5);
    EXPECT_EQ(sim->slots[0].last_input.move_forward, 0.5f);
    sim->apply_player_input(1, m4);
    // The late 4 changes neither the number nor the movement. Had it lowered the number to 4, a
    // repeat of 5 could have been taken again.
    EXPECT_EQ(sim->slots[0].last_input_seq, 5u);
    EXPECT_EQ(sim->slots[0].last_input.move_forward, 0.5f);
    sim->apply_player_input(1, m6);
    EXPECT_EQ(sim->slots[0].last_input_seq, 6u);
    EXPECT_EQ(sim->slots[0].last_input.move_forward, 0.25f);
}

TEST(InputIntake, LatchingTable) {
    struct Case {
        const char* name;
        uint8_t phase;
        uint8_t sheathed;
        uint8_t attack;
        uint8_t hotbar;
        uint8_t parry;
        // Pending is an attack for the next tick to start; queued is one held back while a swing
        // is in Release or Recovery. An attack goes to one of the two, never to both.
        uint8_t want_pending;
        uint8_t want_queued;
        uint8_t want_parry;
    };
    const Case cases[] = {
        {"attack in Idle is pending", 0, 0, 3, 255, 0, 3, 0, 0},
        {"attack in Release is queued", 2, 0, 4, 255, 0, 0, 4, 0},
        {"attack in Recovery is queued", 3, 0, 5, 255, 0, 0, 5, 0},
        {"attack in Windup is pending", 1, 0, 1, 255, 0, 1, 0, 0},
        {"sheathed: attack alone not latched", 0, 1, 2, 255, 1, 0, 0, 0},
        {"sheathed: attack with a hotbar pick latched", 0, 1, 2, 3, 1, 2, 0, 1},
        {"parry latched", 0, 0, 0, 255, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
        ArenaSim::CombatantSlot& s = sim->slots[0];
        // Set directly, without running the state machine. As the row names say, 0 is Idle, 1
        // Windup, 2 Release and 3 Recovery.
        cf::set_phase(s.state, c.phase);
        cf::weapons_sheathed(s.state) = c.sheathed;
        ClientInputMsg m = input(1);
        m.attack = c.attack;
        m.hotbar_slot = c.hotbar;
        m.parry = c.parry;
        sim->apply_player_input(1, m);
        EXPECT_EQ(s.pending_attack, c.want_pending);
        EXPECT_EQ(s.queued_attack, c.want_queued);
        // With the weapons sheathed, a lone attack also blocks the parry sent with it. Add a
        // hotbar pick, which draws a weapon, and both are latched.
        EXPECT_EQ(s.parry_request, c.want_parry);
        EXPECT_EQ(s.hotbar_request, c.hotbar);
        if (c.attack != 0) {
            // Protection ends when an attack is sent, even if it is not latched: in the sheathed
            // row pending stays 0 and the protection is gone all the same.
            EXPECT_EQ(s.spawn_protection_s, 0.0f);
        }
    }
}

// Each one-shot byte at its wire position latches its own request and no
// other; the sea-chart target and the off-hand guard (sent with every input
// that has them) latch nothing.
TEST(InputIntake, EachOneShotByteLatchesItsOwnRequest) {
    struct Case {
        const char* name;
        // Names the message field under test as a member pointer, so one loop can write any of the
        // one-shot bytes.
        ClientInputByte field;
        uint8_t value;
        uint8_t ArenaSim::CombatantSlot::*want;  // null: nothing latches
        uint8_t want_value;
    };
    using Slot = ArenaSim::CombatantSlot;
    const Case cases[] = {
        {"war cry", kInputWarCry, 1, &Slot::war_cry_request, 1},
        {"tool action", kInputToolAction, 2, &Slot::bucket_action, 2},
        {"hearth", kInputHearth, 1, &Slot::hearth_request, 1},
        {"grapple toggle", kInputGrappleToggle, 1, &Slot::grapple_toggle_request, 1},
        {"hotbar use", kInputHotbarUse, 1, &Slot::drop_request, 1},
        {"sheathe", kInputSheatheToggle, 1, &Slot::sheathe_request, 1},
        {"summon mount", kInputSummonMount, 1, &Slot::whistle_request, 1},
        {"chart target", kInputChartTarget, 3, nullptr, 0},
        {"off-hand guard", kInputOffhandGuard, 1, nullptr, 0},
    };
    // All the requests the table can raise. Each row checks the whole list, so a byte that also
    // set its neighbour's request would be caught.
    uint8_t Slot::*const requests[] = {&Slot::war_cry_request, &Slot::bucket_action, &Slot::hearth_request,
                                       &Slot::grapple_toggle_request, &Slot::drop_request, &Slot::sheathe_request,
                                       &Slot::whistle_request};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
        Slot& s = sim->slots[0];
        ClientInputMsg m = input(1);
        m.*c.field = c.value;
        sim->apply_player_input(1, m);
        // The member pointers themselves are compared. In the two rows with a null want none
        // matches, so each request must still be 0.
        for (uint8_t Slot::*r : requests) EXPECT_EQ(s.*r, r == c.want ? c.want_value : 0);
    }
}

TEST(InputIntake, RequestsSurviveLaterInputsAndShantyRules) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    ClientInputMsg a = input(1);
    a.feint = 1;
    a.weapon_action = 5;  // the hearth by special action 5
    a.interact = 1;
    sim->apply_player_input(1, a);
    // The second input carries none of the requests. They must outlast it because several inputs
    // can arrive before a tick acts on them.
    sim->apply_player_input(1, input(2));
    EXPECT_EQ(s.feint_request, 1);
    EXPECT_EQ(s.hearth_request, 1);
    // Special action 5 is turned into the hearth request at intake and not stored as a special
    // action too, which would trigger it twice.
    EXPECT_EQ(s.special_action, 0);
    EXPECT_EQ(s.interact_pressed, 1);

    // A player playing a shanty who sends only interact keeps playing; one
    // who parries stops (event 62) and the parry is latched.
    sf::shanty_instrument(s.state) = 2;
    ClientInputMsg i = input(3);
    i.interact = 1;
    i.attack = 0;
    sim->apply_player_input(1, i);
    EXPECT_EQ(sf::shanty_instrument(s.state), 2);
    ClientInputMsg p = input(4);
    p.parry = 1;
    // Drops whatever earlier inputs emitted, so the count of 1 below is the stop event alone.
    sim->events.clear();
    sim->apply_player_input(1, p);
    EXPECT_EQ(sf::shanty_instrument(s.state), 0);
    EXPECT_EQ(s.parry_request, 1);
    ASSERT_EQ(sim->events.size(), 1u);
    EXPECT_EQ(static_cast<int>(sim->events[0].kind), 62);
}

TEST(InputIntake, WireValuesAreFiniteAndInRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ClientInputMsg m;
    m.move_right = nan;
    // A finite value out of range is clamped to the nearest limit, so 7 becomes 1. NaN and
    // infinity have no usable size and become 0 instead.
    m.move_forward = 7.0f;
    m.yaw = inf;
    m.pitch = 9.0f;
    m.hand1_grip = nan;
    m.hand2_pos = Vec3{nan, 1.0f, inf};
    m.callout_kind = 5;
    m.callout_target = 99;
    m.attack = 9;
    m.hotbar_slot = 40;
    const ClientInputMsg o = sanitize_client_input(m);
    EXPECT_EQ(o.move_right, 0.0f);
    EXPECT_EQ(o.move_forward, 1.0f);
    EXPECT_EQ(o.yaw, 0.0f);
    EXPECT_EQ(o.pitch, kInputPitchLimit);
    EXPECT_EQ(o.hand1_grip, 0.0f);
    // Vector components are judged separately: x is NaN and z infinite, and each of them becomes
    // 0.
    EXPECT_EQ(o.hand2_pos.x, 0.0f);
    EXPECT_EQ(o.hand2_pos.z, 0.0f);
    // An undefined code is replaced by "none" rather than clamped, since clamping would turn it
    // into some other valid command. The attack of 9 follows the same rule.
    EXPECT_EQ(o.callout_kind, 0);
    EXPECT_EQ(o.attack, 0);
    // For the hotbar, "none" is 255, not 0.
    EXPECT_EQ(o.hotbar_slot, 255);
    ClientInputMsg neg;
    neg.move_right = -3.0f;
    neg.pitch = -inf;
    EXPECT_EQ(sanitize_client_input(neg).move_right, -1.0f);
    // Negative infinity gives a level 0, not the lower pitch limit, so the finiteness test has to
    // come before the clamp.
    EXPECT_EQ(sanitize_client_input(neg).pitch, 0.0f);

    // Through the intake: a refused callout reaches no handler; a defined one does.
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ClientInputMsg c = input(1);
    c.callout_kind = 200;
    c.move_forward = nan;
    sim->apply_player_input(1, c);
    // The counter shows that the intake applies the same rules before it acts on a callout.
    EXPECT_EQ(sim->tactical_callouts_issued, 0u);
    EXPECT_EQ(sim->slots[0].last_input.move_forward, 0.0f);
    c = input(2);
    // The highest defined callout is still accepted; the bound is inclusive.
    c.callout_kind = kLastTacticalCallout;
    sim->apply_player_input(1, c);
    EXPECT_EQ(sim->tactical_callouts_issued, 1u);
    // Non-finite input never reaches the state.
    c = input(3);
    c.move_right = inf;
    c.yaw = nan;
    sim->apply_player_input(1, c);
    // Half a second of full ticks. A single NaN that got into movement would spread through
    // position and yaw and would not go away again.
    for (int t = 0; t < 30; ++t) sim->step();
    const CombatantState& st = sim->slots[0].state;
    EXPECT_TRUE(std::isfinite(st.pos.x) && std::isfinite(st.pos.y) && std::isfinite(st.pos.z));
    EXPECT_TRUE(std::isfinite(st.yaw));
}

TEST(InputIntake, ClassRequestStartsTheEquipChannelOnlyInIdle) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    // Windup stands for any busy phase here: the class request has to be ignored outright, not
    // kept for later.
    cf::set_phase(s.state, 1);
    ClientInputMsg m = input(1);
    m.loadout_switch = 3;
    sim->apply_player_input(1, m);
    EXPECT_EQ(s.equip_pending, 0);
    cf::clear_to_ready(s.state);
    // The number has to go up, because a second message with number 1 would be dropped as a repeat
    // and the request would never be looked at.
    m.seq = 2;
    sim->apply_player_input(1, m);
    EXPECT_EQ(s.equip_pending, 1);
    EXPECT_EQ(s.pending_equip.choice, 3);
    // The class does not change at once. The choice is parked in pending_equip while the slot
    // spends 2.5 s in the equip channel.
    EXPECT_EQ(sf::phase(s.state), sf::kPhaseEquipChannel);
    EXPECT_FLOAT_EQ(s.state.phase_duration, 2.5f);
}

TEST(SlotTick, DeadPlayerRespawnsAndBotsFollowTheirRules) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    cf::enter_phase(s.state, sf::kPhaseDead, 0.0f);
    s.respawn_timer_s = 0.0f;
    // Ticks this one slot without the rest of the region, which lets the test count the timer in
    // exact steps.
    sim->step_mover_and_combat(0);
    EXPECT_EQ(sf::phase(s.state), sf::kPhaseIdle) << "a timer already 0 respawns on the first tick";
    EXPECT_EQ(s.state.hp, 100.0f);

    // A bot in a region that does not respawn bots stays dead.
    sim->respawn_ai = 0;
    // The respawned player is turned into a bot in place. Its timer is 0, as it was for the player
    // above, so the different outcome comes from the bot flag and respawn_ai.
    cf::status_flags(s.state) = 0x81;
    cf::enter_phase(s.state, sf::kPhaseDead, 0.0f);
    s.respawn_timer_s = 0.0f;
    for (int i = 0; i < 100; ++i) sim->step_mover_and_combat(0);
    EXPECT_EQ(sf::phase(s.state), sf::kPhaseDead);
    // The corpse keeps its slot: not respawning does not mean being removed.
    EXPECT_EQ(s.active, 1);

    // A ring duelist's corpse lingers at most 2.4 s, not 10.
    s.ring_duelist = 1;
    s.respawn_timer_s = 10.0f;
    int ticks = 0;
    // The tick limit ends the loop if the corpse is never removed, so a failure shows up as a
    // wrong count and not as a hang.
    while (s.active == 1 && ticks < 1000) {
        sim->step_mover_and_combat(0);
        ++ticks;
    }
    // 2.4 s at 60 ticks a second is 144; the margin of one covers float rounding in the countdown.
    EXPECT_NEAR(ticks, 144, 1);
    EXPECT_FALSE(s.bone_bodies[0]);

    // "Risen Ferryman " (trailing blank) is not the ferryman.
    ASSERT_NE(sim->add_player(2, 1, "Risen Ferryman ", false), nullptr);
    // The duelist's slot was freed just above, so the new player lands in slot 0 again.
    ArenaSim::CombatantSlot& f = sim->slots[0];
    cf::status_flags(f.state) = 0x81;
    cf::enter_phase(f.state, sf::kPhaseDead, 0.0f);
    f.respawn_timer_s = 10.0f;
    // 200 ticks are about 3.3 s. That is past the duelist's 2.4 s and well short of the 10 s
    // timer, so a corpse still present shows that nothing shortened its stay.
    for (int i = 0; i < 200; ++i) sim->step_mover_and_combat(0);
    EXPECT_EQ(f.active, 1);
}

TEST(SlotTick, TimersStaminaAndSpawnProtection) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    cf::clear_to_ready(s.state);  // not rising
    s.state.stamina = 50.0f;
    s.hearth_cooldown_s = 30.0f;
    sim->step_mover_and_combat(0);
    // Almost 30 s remain, and the byte shows its largest value.
    EXPECT_EQ(sf::hearth_cd_u8(s.state), 255);
    // The extra tick length makes up for the tick about to run, leaving about 0.05 s. Even so
    // short a rest must show as 1, because 0 would tell the client that the hearth is ready.
    s.hearth_cooldown_s = 0.05f + kRegionDt;
    sim->step_mover_and_combat(0);
    EXPECT_EQ(sf::hearth_cd_u8(s.state), 1);
    EXPECT_GT(s.state.stamina, 50.0f);
    // Regeneration must not go past the full 100.
    EXPECT_LE(s.state.stamina, 100.0f);
    // Sprinting: no regeneration.
    ClientInputMsg m = input(1);
    m.buttons = 1;
    sim->apply_player_input(1, m);
    const float before = s.state.stamina;
    sim->step_mover_and_combat(0);
    // Holding sprint may drain stamina or leave it alone; what the check rules out is a gain.
    EXPECT_LE(s.state.stamina, before);
    // Spawn protection runs out after 4 s.
    s.spawn_protection_s = 4.0f;
    // 239 ticks are 3.98 s, so about one tick of protection is left. Two more ticks cover the
    // rounding, and the timer must then stand at exactly 0, not below it.
    for (int i = 0; i < 239; ++i) sim->step_mover_and_combat(0);
    EXPECT_GT(s.spawn_protection_s, 0.0f);
    for (int i = 0; i < 2; ++i) sim->step_mover_and_combat(0);
    EXPECT_EQ(s.spawn_protection_s, 0.0f);
}

TEST(SlotTick, PendingShatterKillsAndFreesAReclaimableSlot) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    cf::clear_to_ready(s.state);
    // Bit 5 marks a shatter that is due once the delay runs out.
    cf::status_flags(s.state) |= 1u << 5;
    s.shatter_delay_s = 0.02f;
    s.reclaim_when_dead = 1;
    // The delay of 0.02 s is longer than one tick of about 0.0167 s, so the first tick leaves a
    // rest and the second one kills.
    sim->step_mover_and_combat(0);
    EXPECT_EQ(s.active, 1);
    sim->step_mover_and_combat(0);
    // Death and release happen in the same tick: the reclaim mark frees the slot without waiting
    // for a respawn timer.
    EXPECT_EQ(s.active, 0);
    // Downed skips the pending shatter.
    ASSERT_NE(sim->add_player(2, 1, "Q", false), nullptr);
    // s still refers to slot 0, which the shatter freed and the second player now fills.
    cf::enter_phase(s.state, sf::kPhaseDowned, 0.0f);
    cf::status_flags(s.state) |= 1u << 5;
    s.shatter_delay_s = 0.0f;
    sim->step_mover_and_combat(0);
    // The delay is already 0, so the shatter would strike on this tick if the downed phase did not
    // hold it back.
    EXPECT_EQ(sf::phase(s.state), sf::kPhaseDowned);
}

TEST(SlotTick, AnAttackInputStartsTheDirectionalMachine) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    cf::clear_to_ready(s.state);
    ClientInputMsg m = input(1);
    m.attack = 1;
    sim->apply_player_input(1, m);
    EXPECT_EQ(s.pending_attack, 1);
    // The intake only latches the attack; the tick turns it into a windup. Clearing the latch
    // there keeps one input from starting a second swing.
    sim->step_mover_and_combat(0);
    EXPECT_EQ(sf::phase(s.state), sf::kPhaseWindup);
    EXPECT_EQ(s.pending_attack, 0);
}

TEST(Roster, RemovalFreesOwnedCombatantsAndRelocationNeedsASlot) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ASSERT_NE(sim->add_player(2, 1, "Merc", false), nullptr);
    // Makes a mercenary out of the second player: bot flags, no player id of its own, and player 1
    // as owner.
    cf::status_flags(sim->slots[1].state) = 0x81;
    sim->slots[1].state.player_id = 0;
    sf::owner_player_id(sim->slots[1].state) = 1;
    // A bot owned by a player is not counted, since the count stands for foes left to clear.
    EXPECT_EQ(sim->living_bot_count(), 0);
    sim->remove_player(1);
    EXPECT_EQ(sim->slots[0].active, 0);
    EXPECT_EQ(sim->slots[1].active, 0);
    // The player has left, so there is no slot to move and the call reports failure.
    EXPECT_FALSE(sim->relocate_player(1, Vec3{}, 0.0f));
    // Player id 0 is refused, although the released mercenary had that id in its state.
    EXPECT_FALSE(sim->set_player_race(0, 1));
    ASSERT_NE(sim->add_player(3, 1, "R", false), nullptr);
    EXPECT_TRUE(sim->set_player_race(3, 1));
    EXPECT_EQ(sf::lineage(sim->find_player_combatant(3)[0]), 1);
    EXPECT_FLOAT_EQ(sim->slots[0].breath_s, 35.0f);
    sim->set_player_stats(3, 4, 2);
    EXPECT_EQ(sf::kills(*sim->find_player_combatant(3)), 4);
}

// A leaving player's steeds that nobody rides go with the player; a steed
// someone else rides, another player's and the arena's own stay.
TEST(Roster, RemovalTakesThePlayersRiderlessSteeds) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "Leaves", false), nullptr);
    ASSERT_NE(sim->add_player(2, 1, "Stays", false), nullptr);
    // A mount's rider is stored as an entity id and its owner as a player id, so the two must not
    // be mixed up when filling the records below.
    const uint64_t rider = sim->slots[1].state.entity_id;
    sim->mounts.clear();  // the hub's own steeds stand aside; owner-0 steeds are added below
    struct Steed { uint64_t id, owner, rider; };
    // 901 and 905 belong to the leaver and carry nobody, so they go. 902 is the leaver's but
    // ridden by the second player, 903 is the second player's and 904 has no owner.
    for (const Steed& st : {Steed{901, 1, 0}, Steed{902, 1, rider}, Steed{903, 2, 0}, Steed{904, 0, 0},
                            Steed{905, 1, 0}}) {
        SkeletalMountNet m;
        m.mount_id = st.id;
        mount_fields::owner_player_id(m) = st.owner;
        m.rider_id = st.rider;
        sim->mounts.push_back(m);
    }
    // Gives one of the doomed steeds a run under way. The entry is keyed by mount id, so it would
    // stay in the map for good if removal cleared only the mount list.
    sim->mount_transits[905] = MountTransitState{};
    sim->remove_player(1);
    std::vector<uint64_t> left;
    for (const SkeletalMountNet& m : sim->mounts) left.push_back(m.mount_id);
    // The survivors keep their order, which this exact comparison also demands.
    EXPECT_EQ(left, (std::vector<uint64_t>{902, 903, 904}));
    EXPECT_EQ(sim->mount_transits.count(905), 0u);
}

// Leaving forgets the player's flora resend entry (the map does not grow with
// every visitor), and one who comes back gets the flora blob at once.
TEST(Roster, RemovalForgetsThePlayersFloraResends) {
    auto sim = make_region();
    sim->flora.change_counter = 1;
    ASSERT_NE(sim->add_player(1, 1, "Leaves", false), nullptr);
    ASSERT_NE(sim->add_player(2, 1, "Stays", false), nullptr);
    // Four rounds, 30 ticks apart, use up the quick early sends for both players, so the next call
    // meets the long wait.
    for (int t = 0; t < 4; ++t) {
        sim->tick += 30;
        sim->advance_flora_sync(1);
        sim->advance_flora_sync(2);
    }
    sim->tick += 30;
    ASSERT_FALSE(sim->advance_flora_sync(1)) << "three sends made: the next waits 300 ticks";
    sim->remove_player(1);
    EXPECT_EQ(sim->flora_sync.count(1), 0u);
    // Only the leaver's entry goes; the other player's sending schedule must not start over.
    EXPECT_EQ(sim->flora_sync.count(2), 1u);
    ASSERT_NE(sim->add_player(1, 1, "Back", false), nullptr);
    // The tick has not moved since the refusal above, so only the forgotten entry can explain why
    // the flora is due again.
    EXPECT_TRUE(sim->advance_flora_sync(1)) << "a returning player is sent the flora at once";
}

TEST(Roster, IdentityAfterAKillRenamesButKeepsTheLoadoutAndASecondAdmissionTakesASecondSlot) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "First", false), nullptr);
    // Admission does not look for an existing combatant of the same player. The second call takes
    // another slot, and player_count counts slots, giving 2 for one player id.
    ASSERT_NE(sim->add_player(1, 1, "Again", false), nullptr);
    EXPECT_EQ(sim->player_count(), 2);
    // A single kill locks the loadout, so the identity call that follows may change the name but
    // not the class.
    sim->set_player_stats(1, 1, 0);
    sim->set_player_identity(1, "Renamed", 3);
    // The rename must reach both slots of the player, not stop at the first match.
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(sim->slots[static_cast<size_t>(i)].state.name, "Renamed");
        EXPECT_EQ(sim->slots[static_cast<size_t>(i)].state.loadout, 1);
    }
    sim->set_player_ping(1, 80);
    EXPECT_EQ(sf::ping_ms(sim->slots[1].state), 80);
}

TEST(Roster, ARisingHubPlayerGetsAFerrymanEscortWhenOnboardingRuns) {
    auto sim = make_region();
    sim->first_rise_onboarding = 1;
    // The last argument asks for a rise from the grave instead of a plain spawn, and together with
    // the onboarding switch it brings the guide.
    const CombatantState* c = sim->add_player(1, 1, "Risen", true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(sf::phase(*c), sf::kPhaseRising);
    EXPECT_FLOAT_EQ(c->phase_duration, 3.0f);
    EXPECT_EQ(sf::first_rise_stage(*c), 1);
    // The escort is stored as an entity id, with 0 for none, so it has to be looked up again
    // before use and may no longer be found.
    const uint64_t escort = sim->slots[0].escort_id;
    ASSERT_NE(escort, 0u);
    const CombatantState* g = sim->find_combatant(escort);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "Risen Ferryman");
    EXPECT_TRUE(sf::is_ai(*g));
    // Measured on the ground plane, so uneven terrain between guide and player does not count.
    EXPECT_NEAR(std::hypot(g->pos.x - c->pos.x, g->pos.z - c->pos.z), 4.1f, 1e-3f);
    // A second riser is escorted too (the guide within 8.5 m, or a new one).
    const CombatantState* d = sim->add_player(2, 1, "Second", true);
    ASSERT_NE(d, nullptr);
    int slot2 = -1;
    // The slot is searched by address because the first guide occupies a slot too, and the second
    // player's index cannot be assumed to be 1.
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        if (&sim->slots[static_cast<size_t>(i)].state == d) slot2 = i;
    }
    ASSERT_GE(slot2, 0);
    EXPECT_NE(sim->slots[static_cast<size_t>(slot2)].escort_id, 0u);
    // The lower bound allows both outcomes, one guide shared by the two players or one for each.
    EXPECT_GE(sim->living_bot_count(), 1);
}

// Rising newcomers spawn Ferryman guides while slots are free; once the hub
// is full a newcomer takes a guide's slot (one guiding nobody first), so all
// 96 players get in and only the 97th is refused.
TEST(Roster, GuidesNeverKeepPlayersOutOfAFullHub) {
    auto sim = make_region();
    sim->first_rise_onboarding = 1;
    auto guides = [&] {
        int n = 0;
        for (int i = 0; i < kCombatantSlotCount; ++i) {
            const ArenaSim::CombatantSlot& s = sim->slots[static_cast<size_t>(i)];
            // Checks the bot flag as well as the name, so a player who picked the guide's name
            // would not be counted.
            n += s.active == 1 && sf::is_ai(s.state) && std::strcmp(s.state.name, "Risen Ferryman") == 0 ? 1 : 0;
        }
        return n;
    };
    for (uint64_t p = 1; p <= 96; ++p) {
        const CombatantState* c = sim->add_player(p, 1, "Riser", true);
        // The failure text counts the guides still holding slots, which tells a blocked newcomer
        // apart from a truly full region.
        ASSERT_NE(c, nullptr) << "player " << p << " refused with " << guides() << " guide(s) holding slots";
    }
    EXPECT_EQ(sim->player_count(), 96);
    // With 96 players inside, not one slot is left for a guide, so all of them have given way.
    EXPECT_EQ(guides(), 0);
    EXPECT_EQ(sim->add_player(97, 1, "Late", true), nullptr) << "players are never displaced";
    EXPECT_EQ(sim->player_count(), 96);
}

// A newcomer into a full hub displaces a guide guiding nobody before one
// that is guiding a player through the first rise.
TEST(Roster, AFullHubDisplacesAnIdleGuideFirst) {
    auto sim = make_region();
    sim->first_rise_onboarding = 1;
    ASSERT_NE(sim->add_player(1, 1, "Pupil", true), nullptr);
    // Kept as an id, not a pointer, because the guide's slot will be taken over by somebody else
    // later.
    const uint64_t busy = sim->slots[0].escort_id;
    ASSERT_NE(busy, 0u);
    // This guide has the same name, but no player's escort_id refers to it, which is what makes it
    // idle.
    const uint64_t idle = sim->spawn_tethered_bot(0, Vec3{40.0f, 0.0f, 40.0f}, 4.2f, "Risen Ferryman", 120.0f);
    ASSERT_NE(idle, 0u);
    // The loop ends with both guides in place, so guides do not count as free slots. Making room
    // for a player by displacing one is a separate step of admission.
    for (uint64_t p = 2; sim->free_slot_count() > 0; ++p) ASSERT_NE(sim->add_player(p, 1, "P", false), nullptr);
    ASSERT_NE(sim->add_player(500, 1, "Newcomer", false), nullptr);
    EXPECT_EQ(sim->find_combatant(idle), nullptr) << "the idle guide made room";
    EXPECT_NE(sim->find_combatant(busy), nullptr) << "the guiding one stays";
    // With no idle guide left, the next newcomer takes the slot of the one still guiding.
    ASSERT_NE(sim->add_player(501, 1, "Next", false), nullptr);
    EXPECT_EQ(sim->find_combatant(busy), nullptr) << "then the guiding one";
}

TEST(CombatantSlots, HudBitsShowDispositionMarkerAndButtonThirteen) {
    auto sim = make_region();
    ASSERT_NE(sim->add_player(1, 1, "P", false), nullptr);
    ArenaSim::CombatantSlot& s = sim->slots[0];
    // Marker 3 sits from bit 2 upwards, and the two top bits are set as leftovers that the sync
    // has to clear: the byte starts as 0xCC.
    sf::hud_bits(s.state) = static_cast<uint8_t>(3u << 2 | 0xC0u);
    ClientInputMsg m = input(1);
    m.buttons = 0x2000;
    sim->apply_player_input(1, m);
    // Button 13 (0x2000) appears as bit 5. The marker stays and the top bits go, so the result is
    // 0x0C | 0x20 = 0x2C.
    EXPECT_EQ(sf::hud_bits(s.state), (3u << 2) | 0x20u);
    sf::hud_bits(s.state) = static_cast<uint8_t>(6u << 2);
    sim->sync_slot_hud_state(0);
    // Bit 5 comes back although the byte was overwritten, because the sync rebuilds it from the
    // last stored input.
    EXPECT_EQ(sf::hud_bits(s.state), 0x20u) << "a marker of 5 or more is cleared";
    // A neutral bot shows 1, struck and angry 2; a hostile one 2.
    cf::status_flags(s.state) = 0x81;
    s.disposition = 1;
    EXPECT_EQ(sim->effective_slot_disposition(0), 1);
    // Both the hit record and its running timer are set, which makes a neutral bot count as
    // provoked.
    s.swing_hits.insert(77);
    s.swing_hit_timer = 3.0f;
    EXPECT_EQ(sim->effective_slot_disposition(0), 2);
    s.reclaim_any = 1;
    // The reclaim mark outranks the provocation: the same angry bot now shows as friendly.
    EXPECT_EQ(sim->effective_slot_disposition(0), 0);
}


// The captain hanging in the whale's belly is there to be freed: every
// viewer's HUD shows him friendly although he was spawned as a plain
// tethered bot, and he is not a foe the region still has to clear.
TEST(CombatantSlots, TheWhaleBellysStrandedCaptainShowsFriendlyAndIsNoFoeLeft) {
    auto sim = make_region();
    const uint64_t captain = sim->spawn_tethered_bot(0, Vec3{0.0f, 0.05f, 0.0f}, 2.0f, "Stranded Captain", 0.0f);
    ASSERT_NE(captain, 0u);
    // Fixes the starting point: before the whale's belly names him, the captain is hostile and
    // counts as a foe.
    ASSERT_EQ(sim->combatant_disposition(captain), 2) << "an ordinary tethered bot is hostile";
    ASSERT_EQ(sim->living_bot_count(), 1);
    // Nothing in the captain's own slot changes. This one id decides both his disposition and
    // whether he is counted.
    sim->whale_belly.captain_id = captain;
    EXPECT_EQ(sim->combatant_disposition(captain), 0);
    sim->sync_slot_hud_state(0);
    // The low two bits of the HUD byte hold the disposition, and 0 is friendly.
    EXPECT_EQ(sf::hud_bits(sim->slots[0].state) & 3u, 0u);
    EXPECT_EQ(sim->living_bot_count(), 0);
    // A bot spawned afterwards is still hostile and counted, so the exception covers the captain
    // and not the whole region.
    const uint64_t foe = sim->spawn_bot(1);
    ASSERT_NE(foe, 0u);
    EXPECT_EQ(sim->combatant_disposition(foe), 2);
    EXPECT_EQ(sim->living_bot_count(), 1);
}

}  // namespace
}  // namespace tw
