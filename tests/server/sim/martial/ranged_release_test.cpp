// The ranged and caster drivers inside the region's tick: what they launch,
// what a backfire does, and that the client's prediction, fed the same
// recorded inputs, reaches the same driver state bit for bit.
#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "server/sim/region_test_support.h"
#include "server/sim/core/slot_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/combat_prediction.h"
#include "support/same_bits.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// The shooter is put on the ground with a known weapon, a quiver of 16 and an empty backpack, so
// that shots and ammunition can be counted exactly. The belt is marked empty with the no-weapon
// value, because 0 is itself a weapon number.
ArenaSim::CombatantSlot& armed(ArenaSim& sim, WeaponKind w) {
    Vec3 at = region_test::kQuietHubSpot;
    // The search for the floor starts 40 m above the spot, and the height found replaces the one
    // in the constant.
    at.y = sim.eval_support_floor_y(at.x, at.y + 40.0f, at.z);
    ArenaSim::CombatantSlot& s = place_player(sim, 0, at);
    // The fall peak is set to the floor and the slot marked as grounded, so the first tick does
    // not take the placement for a landing.
    s.fall_peak_y = at.y;
    s.was_grounded = 1;
    s.state.custom_class = 1;
    s.state.main_weapon = w;
    s.state.offhand = 0;
    s.state.belt_sidearm = kNoWeapon;
    s.state.ranged_quiver_count = 16;
    s.state.ranged_spare_bundles = w == kWeaponBalearicBoneSling ? 3 : 40;
    for (InventoryItem& it : s.backpack) it = InventoryItem{};
    return s;
}

// One recorded input: what the player held and pressed on a tick.
ClientInputMsg recorded_input(uint32_t seq, uint32_t r, WeaponKind w) {
    ClientInputMsg m;
    m.seq = seq;
    // 255 means that no cell and no loadout was chosen. Zero would be read as a choice, so both
    // fields must be filled in each message that is built by hand.
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    m.hand_aux = -1.0f;
    // Long holds of the attack button with presses at their edges.
    const uint32_t phase = (seq / (20 + (r >> 28))) % 4;
    // The divisor runs from 20 to 35 with the top four bits of the random number, so the edges of
    // a hold flicker. At tick 80 a divisor of 20 gives 4, which is 0 modulo 4, and the button is
    // up, while a divisor of 35 gives 2 and it is held.
    if (phase != 0) m.buttons |= 1u << 9;
    // The attack, feint and parry tests need the lowest six bits to be 1, 7 and 9, so no two of
    // them fall on the same tick. An attack comes about once in 64 ticks, with a value from 1 to
    // 5.
    if ((r & 0x3F) == 1) m.attack = static_cast<uint8_t>(1 + (r >> 8) % 5);
    if ((r & 0xFF) == 7) m.feint = 1;
    if ((r & 0x1FF) == 9) m.parry = 1;
    if (((r >> 12) & 0x3F) == 3) m.buttons |= 1u << 3;
    // Only the sling gets this button, on about one tick in eight.
    if (w == kWeaponBalearicBoneSling && ((r >> 20) & 7) == 0) m.buttons |= 1u << 10;
    return m;
}

using ::tw::testing::bits;
// Floats are compared by their bits, so 0.0 and -0.0 count as different although == would call
// them equal. A drift too small to show in a printed value is caught as well.
bool same(const Vec3& a, const Vec3& b) { return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z); }

// The comparison names each field, which keeps padding bytes out of it. A field added to the
// driver state must be added here too, or a difference in it goes unnoticed.
bool same(const martial::BowRuntimeState& a, const martial::BowRuntimeState& b) {
    return bits(a.draw_time) == bits(b.draw_time) && bits(a.draw_fraction) == bits(b.draw_fraction) &&
           bits(a.peak_fraction) == bits(b.peak_fraction) && same(a.aim_dir, b.aim_dir) &&
           same(a.bow_hand_pos, b.bow_hand_pos) && same(a.string_hand_pos, b.string_hand_pos) &&
           a.drawing == b.drawing && a.sweet_latch == b.sweet_latch && a.prev_hold == b.prev_hold &&
           a.letting_down == b.letting_down;
}

// Counts and flags are compared directly and floats by bits. The hand and stone vectors carry over
// from tick to tick, so a single differing bit there could grow into a different shot later.
bool same(const martial::SlingRuntimeState& a, const martial::SlingRuntimeState& b) {
    return bits(a.whirl_time) == bits(b.whirl_time) && bits(a.whirl_angle) == bits(b.whirl_angle) &&
           a.revolutions == b.revolutions && a.whirling == b.whirling && a.releasing == b.releasing &&
           bits(a.release_time) == bits(b.release_time) && bits(a.release_delay) == bits(b.release_delay) &&
           a.release_on_beat == b.release_on_beat && a.release_edge == b.release_edge &&
           a.curve_sense == b.curve_sense && bits(a.plane_hold_s) == bits(b.plane_hold_s) &&
           same(a.stone_pos, b.stone_pos) && same(a.stone_vel, b.stone_vel) &&
           same(a.prev_hand_pos, b.prev_hand_pos) && same(a.prev_hand_vel, b.prev_hand_vel) &&
           bits(a.cord_rate) == bits(b.cord_rate) && a.hand_whirling == b.hand_whirling;
}

bool same(const martial::ConduitRuntimeState& a, const martial::ConduitRuntimeState& b) {
    return bits(a.since_cast_s) == bits(b.since_cast_s) && bits(a.overcharge_s) == bits(b.overcharge_s) &&
           a.overcharging == b.overcharging && a.prev_hold == b.prev_hold;
}

}  // namespace

// Region and client start from the same state and are fed the same 1800 messages. The region steps
// first, then the prediction takes the same message, and the two are compared after each tick. The
// first difference therefore stops the test at the tick where it arose, before it can spread to
// other fields.
TEST(RangedRelease, PredictionMatchesTheRegionBitForBit) {
    for (WeaponKind w : {kWeaponHeavyYewWarbow, kWeaponSkirmishShortbow, kWeaponBalearicBoneSling, kWeaponConduitRod}) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = armed(*sim, w);
        // This is a copy, while s refers to the live slot. From here on only the prediction
        // changes the client's state.
        CombatantState client = s.state;
        uint8_t client_queued = 0;
        PredictedDriverState drivers;
        // The fixed seed makes the stream the same on each run, so a failing tick can be
        // reproduced.
        uint32_t r = 0x2545F491u;
        size_t launched = 0;
        for (uint32_t i = 1; i <= 1800; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which is what the generator relies on.
            r = r * 1664525u + 1013904223u;
            const ClientInputMsg m = recorded_input(i, r, w);
            sim->apply_player_input(s.state.player_id, m);
            sim->step_mover_and_combat(0);
            // The prediction is given the region's tick length, tuning, rules flag and the slot's
            // own backpack, so any difference that appears comes from the drivers and not from
            // their settings.
            predict_combat_phase_step(client, client_queued, drivers, combat_input_from_message(m), kRegionDt,
                                      sim->tuning, &s.backpack, sim->pure_tourney_law);
            const CombatantState& a = s.state;
            ASSERT_EQ(client.phase, a.phase) << int(w) << " tick " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(client.stamina), std::bit_cast<uint32_t>(a.stamina)) << int(w) << " tick " << i;
            ASSERT_EQ(client.ranged_state_flags, a.ranged_state_flags) << int(w) << " tick " << i;
            ASSERT_EQ(client.draw_level, a.draw_level) << int(w) << " tick " << i;
            ASSERT_EQ(client.sling_state, a.sling_state) << int(w) << " tick " << i;
            ASSERT_EQ(client.conduit_charge, a.conduit_charge) << int(w) << " tick " << i;
            ASSERT_EQ(client.ranged_quiver_count, a.ranged_quiver_count) << int(w) << " tick " << i;
            ASSERT_EQ(client.ranged_spare_bundles, a.ranged_spare_bundles) << int(w) << " tick " << i;
            ASSERT_EQ(client.sling_plane, a.sling_plane) << int(w) << " tick " << i;
            // Health belongs in the comparison because a rod that backfires costs its holder
            // health, and the client has to foresee that too.
            ASSERT_EQ(std::bit_cast<uint32_t>(client.hp), std::bit_cast<uint32_t>(a.hp)) << int(w) << " tick " << i;
            ASSERT_TRUE(same(drivers.bow, s.bow_runtime)) << int(w) << " tick " << i;
            ASSERT_TRUE(same(drivers.sling, s.sling_runtime)) << int(w) << " tick " << i;
            ASSERT_TRUE(same(drivers.conduit, s.conduit_runtime)) << int(w) << " tick " << i;
            launched = sim->projectiles.size();
        }
        // Two sides that never fired would agree as well, so the test also asks for at least four
        // projectiles in the list after the last tick.
        EXPECT_GT(launched, 3u) << int(w);  // the stream did shoot
    }
}

// The bow is drawn for 40 ticks and let go on the 41st. The shot comes from the release: the
// button being up after a hold launches the arrow, with no attack press in any message.
TEST(RangedRelease, ArrowLeavesTheBowWithItsFlagsAndEvents) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed(*sim, kWeaponHeavyYewWarbow);
    s.state.ranged_ammo_kind = 0;
    ClientInputMsg m;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    uint32_t seq = 1;
    bool sweet_event = false;
    for (int i = 0; i < 40; ++i) {
        m.seq = seq++;
        m.buttons = 1u << 9;
        sim->apply_player_input(s.state.player_id, m);
        sim->step_mover_and_combat(0);
        // The events are looked through after each tick, since the cue comes at some point during
        // the draw and not necessarily on the last tick.
        for (const CombatEventMsg& e : sim->events) sweet_event = sweet_event || static_cast<int>(e.kind) == 71;
    }
    EXPECT_TRUE(sweet_event);
    // The id is read just before the release. The arrow must take exactly this one, and the
    // counter must move by one, so nothing else may draw an id on that tick.
    const uint64_t id_before = sim->next_id;
    m.seq = seq++;
    m.buttons = 0;
    sim->apply_player_input(s.state.player_id, m);
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sim->projectiles.size(), 1u);
    const ProjectileNet& p = sim->projectiles[0].net;
    EXPECT_EQ(p.id, id_before);
    EXPECT_EQ(sim->next_id, id_before + 1);
    EXPECT_EQ(p.kind, 12);
    EXPECT_EQ(p.flags, 8);
    EXPECT_EQ(p.owner_id, s.state.entity_id);
    EXPECT_NEAR(length(p.vel), 36.8f, 1e-3f);
    bool launch_event = false;
    for (const CombatEventMsg& e : sim->events) launch_event = launch_event || static_cast<int>(e.kind) == 72;
    EXPECT_TRUE(launch_event);
    // The quiver began at 16, and the arrow is taken from it when it is launched.
    EXPECT_EQ(s.state.ranged_quiver_count, 15);
    EXPECT_EQ(s.pending_attack, 0);
    // What the arrow does not set keeps the record's defaults: no limb
    // carried, in the resting limb box.
    EXPECT_EQ(sim->projectiles[0].limb_bone, kNoBone);
    EXPECT_EQ(sim->projectiles[0].home_limb_bone, kNoBone);
    EXPECT_EQ(sim->projectiles[0].limb_half_extents, kRestingLimbHalfExtents_m);
}

// A backfire costs 22 health but leaves at least 1, and takes 58 from the forearm's condition. So
// 100 health becomes 78 and 10 becomes 1, and a forearm at 100 drops to 42 and one at 59 to 1. One
// at 58 reaches 0, and the bone is severed.
TEST(RangedRelease, RodBackfireBurnsTheWandArm) {
    struct Case { const char* name; float hp; uint8_t forearm; float want_hp; uint8_t want_forearm; bool severed; };
    for (const Case& c : std::initializer_list<Case>{
             {"full health", 100.0f, 100, 78.0f, 42, false},
             {"low health keeps 1", 10.0f, 100, 1.0f, 42, false},
             {"forearm at 58 breaks and falls", 100.0f, 58, 78.0f, 0, true},
             {"forearm at 59 holds with 1", 100.0f, 59, 78.0f, 1, false},
         }) {
        auto sim = make_region();
        ArenaSim::CombatantSlot& s = armed(*sim, kWeaponConduitRod);
        s.state.hp = c.hp;
        s.state.armor_condition[7] = c.forearm;
        ClientInputMsg m;
        m.hotbar_slot = 255;
        m.loadout_switch = 255;
        bool backfire_event = false;
        // The button is held for up to 72 ticks, 1.2 s at 60 a second, which has to be long enough
        // for the overcharge to go off.
        for (uint32_t i = 1; i <= 72; ++i) {
            m.seq = i;
            m.buttons = 1u << 9;
            sim->apply_player_input(s.state.player_id, m);
            sim->step_mover_and_combat(0);
            for (const CombatEventMsg& e : sim->events) {
                if (static_cast<int>(e.kind) == 66) {
                    backfire_event = true;
                    // The 7 is the forearm's bone index, the same one used for its armor condition
                    // and for its bit among the missing bones.
                    EXPECT_EQ(e.detail, 7) << c.name;
                    EXPECT_FLOAT_EQ(e.value, 22.0f) << c.name;
                }
            }
            // Stopping on this tick leaves the state as the backfire set it. Further ticks with
            // the button held would move the phase on and could change health again.
            if (backfire_event) break;
        }
        ASSERT_TRUE(backfire_event) << c.name;
        EXPECT_EQ(s.state.phase, static_cast<CombatPhase>(9)) << c.name;
        EXPECT_FLOAT_EQ(s.state.phase_duration, 0.45f) << c.name;
        EXPECT_FLOAT_EQ(s.state.hp, c.want_hp) << c.name;
        EXPECT_EQ((s.state.missing_bones & (1u << 7)) != 0, c.severed) << c.name;
        // The condition is compared only while the arm is still there. For the severed row the
        // missing bone is the outcome that counts.
        if (!c.severed) {
            EXPECT_EQ(s.state.armor_condition[7], c.want_forearm) << c.name;
        }
        // The charge is lost in the backfire, so no bolt may leave the rod.
        EXPECT_TRUE(sim->projectiles.empty()) << c.name;
    }
}

// Each beat is one tick with the press and 17 without, so the presses are 18 ticks apart, 0.3 s at
// 60 a second. Keeping that rhythm raises the speed by 6 a beat, from 28 to 34 to 40, and the
// third bolt uses up the charge.
TEST(RangedRelease, RodCadenceLaunchesBolts) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed(*sim, kWeaponConduitRod);
    ClientInputMsg m;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    uint32_t seq = 1;
    for (int beat = 0; beat < 3; ++beat) {
        m.seq = seq++;
        m.attack = 1;
        sim->apply_player_input(s.state.player_id, m);
        sim->step_mover_and_combat(0);
        // The press lasts a single message. Leaving it set would send an attack on each tick and
        // break the rhythm.
        m.attack = 0;
        for (int i = 0; i < 17; ++i) {
            m.seq = seq++;
            sim->apply_player_input(s.state.player_id, m);
            sim->step_mover_and_combat(0);
        }
    }
    ASSERT_EQ(sim->projectiles.size(), 3u);
    EXPECT_EQ(sim->projectiles[0].net.kind, 9);
    EXPECT_NEAR(length(sim->projectiles[0].net.vel), 28.0f, 1e-3f);
    EXPECT_NEAR(length(sim->projectiles[1].net.vel), 34.0f, 1e-3f);
    EXPECT_NEAR(length(sim->projectiles[2].net.vel), 40.0f, 1e-3f);
    EXPECT_EQ(sim->projectiles[2].net.tier, 1);  // empowered third beat
    EXPECT_EQ(s.state.conduit_charge, 0);
}

// The sling is whirled for 27 ticks and released on the 28th, a moment that falls on the beat. A
// release at another tick need not carry the beat flag, so the count of 27 is part of what is
// tested.
TEST(RangedRelease, SlingShotOnTheBeat) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = armed(*sim, kWeaponBalearicBoneSling);
    ClientInputMsg m;
    m.hotbar_slot = 255;
    m.loadout_switch = 255;
    for (uint32_t i = 1; i <= 27; ++i) {
        m.seq = i;
        m.buttons = 1u << 9;
        sim->apply_player_input(s.state.player_id, m);
        sim->step_mover_and_combat(0);
    }
    m.seq = 28;
    m.buttons = 0;
    sim->apply_player_input(s.state.player_id, m);
    sim->step_mover_and_combat(0);
    ASSERT_EQ(sim->projectiles.size(), 1u);
    EXPECT_EQ(sim->projectiles[0].net.kind, 15);
    // Only bit 0 is looked at, which leaves the other flags of the stone open.
    EXPECT_EQ(sim->projectiles[0].net.flags & 1u, 1u);
    bool beat_event = false;
    for (const CombatEventMsg& e : sim->events) beat_event = beat_event || static_cast<int>(e.kind) == 77;
    EXPECT_TRUE(beat_event);
    EXPECT_EQ(s.state.ranged_quiver_count, 15);
    EXPECT_EQ(sim->projectiles[0].limb_half_extents, kRestingLimbHalfExtents_m) << "the record's default box";
}

}  // namespace tw

namespace tw {

// The bow is drawn beside a brazier or far from one. Near it the pitch arrow catches fire during
// the draw, and the arrow in flight must still carry that when it is released.
TEST(RangedRelease, PitchArrowLightsAtABrazierOnce) {
    for (bool near : {true, false}) {
        auto sim = make_region();
        sim->arena = ArenaId::PersonalCrypt;
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, near ? Vec3{4.9f, 0.0f, 3.2f} : Vec3{20.0f, 0.0f, 20.0f});
        s.state.custom_class = 1;
        s.state.main_weapon = kWeaponHeavyYewWarbow;
        s.state.ranged_quiver_count = 16;
        s.state.ranged_ammo_kind = 2;
        const CombatantState shooter = s.state;
        // The place is checked by itself first, so that a failure further down points to the arrow
        // and not to the distance from the fire.
        EXPECT_EQ(sim->is_near_diegetic_fire_source(shooter, shooter.pos), near);
        ClientInputMsg m;
        m.hotbar_slot = 255;
        m.loadout_switch = 255;
        int lit_events = 0;
        for (uint32_t i = 1; i <= 40; ++i) {
            m.seq = i;
            m.buttons = 1u << 9;
            sim->apply_player_input(s.state.player_id, m);
            sim->step_mover_and_combat(0);
            for (const CombatEventMsg& e : sim->events) lit_events += static_cast<int>(e.kind) == 76 ? 1 : 0;
            // Clearing after the count keeps an event from being counted again on the next tick,
            // which matters because the cue is expected exactly once in 40 ticks.
            sim->events.clear();
        }
        EXPECT_EQ(lit_events, near ? 1 : 0);
        m.seq = 41;
        m.buttons = 0;
        sim->apply_player_input(s.state.player_id, m);
        sim->step_mover_and_combat(0);
        ASSERT_EQ(sim->projectiles.size(), 1u);
        EXPECT_EQ(sim->projectiles[0].net.kind, 14);
        // Bit 1 is the difference made by the flame: 8 for the plain shot, 8 + 2 = 10 for the lit
        // one. The element changes along with it.
        EXPECT_EQ(sim->projectiles[0].net.flags, near ? 10 : 8);
        EXPECT_EQ(sim->projectiles[0].net.element, near ? 2 : 0);
    }
}

}  // namespace tw

namespace tw {

// Every kind of fire a pitch arrow may be lit at, each set alone beside a
// shooter who stands far from the crypt's braziers.
TEST(RangedRelease, PitchArrowLightsAtEveryKindOfRegionFire) {
    enum class Fire { None, LevelLight, HeatingCell, BurningCell, BurntCell, LitSlick, UnlitSlick, AlliedGhostSkull,
                      EnemyGhostSkull };
    struct Case {
        Fire fire;
        bool lit;
    };
    const Case cases[] = {{Fire::None, false},           {Fire::LevelLight, true},       {Fire::HeatingCell, true},
                          {Fire::BurningCell, true},     {Fire::BurntCell, false},       {Fire::LitSlick, true},
                          {Fire::UnlitSlick, false},     {Fire::AlliedGhostSkull, true}, {Fire::EnemyGhostSkull, false}};
    const Vec3 at{21.0f, 0.0f, 21.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fire));
        auto sim = make_region();
        sim->arena = ArenaId::PersonalCrypt;
        // Slicks and burning cells that the region may have come with are removed, so the fire set
        // up for the row is the only one nearby.
        sim->surface_slicks.clear();
        sim->fire.cells.clear();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, at);
        // The team has to be set because a ghost's skull lends its flame by allegiance: the ghost
        // on team 3 is an ally, the one on team 4 is not.
        s.state.team = 3;
        switch (c.fire) {
            case Fire::None:
                break;
            case Fire::LevelLight:
                // The torch list keeps only the first eight posts; the ninth stands here.
                sim->layout_active = 1;
                // The eight posts run from x = -40 to x = -61, far from the shooter at 21, so only
                // the ninth, 1 m away, can light the arrow.
                for (int i = 0; i < 8; ++i) sim->layout.torch_points.push_back(Vec3{-40.0f - 3.0f * i, 0.0f, -40.0f});
                sim->layout.torch_points.push_back(at + Vec3{1.0f, 0.0f, 0.0f});
                break;
            case Fire::HeatingCell:
            case Fire::BurningCell:
            case Fire::BurntCell: {
                FireCell cell;
                // The grid takes cell numbers, not metres, so the shooter's position is converted
                // and the cell lies right under him.
                cell.x = fire_cell_of(at.x);
                cell.z = fire_cell_of(at.z);
                // A cell that is only heating gives fire as well as a burning one, while a
                // burnt-out cell gives none.
                cell.state = c.fire == Fire::HeatingCell   ? kFireCellHeating
                             : c.fire == Fire::BurningCell ? kFireCellBurning
                                                           : kFireCellBurntOut;
                sim->fire.cells.push_back(cell);
                break;
            }
            case Fire::LitSlick:
            case Fire::UnlitSlick: {
                SurfaceSlickNet slick;
                slick.id = 1;
                slick.center = at + Vec3{3.2f, 0.0f, 0.0f};  // within its 2 m radius + 1.5 of the shooter
                slick.radius = 2.0f;
                slick.ignited = c.fire == Fire::LitSlick ? 1 : 0;
                sim->surface_slicks.push_back(slick);
                break;
            }
            case Fire::AlliedGhostSkull:
            case Fire::EnemyGhostSkull: {
                ArenaSim::GhostCombatantProxy g;
                g.state.entity_id = 777;
                g.state.pos = at + Vec3{1.2f, 0.0f, 0.0f};
                g.state.blazing_skull_s = 90;
                g.state.team = c.fire == Fire::AlliedGhostSkull ? 3 : 4;
                // Ghosts are kept by entity id, so the key must match the id in the state.
                sim->ghost_combatants[777] = g;
                break;
            }
        }
        EXPECT_EQ(sim->is_near_diegetic_fire_source(s.state, s.state.pos), c.lit);
    }
}

}  // namespace tw

namespace tw {

// In the hub two colosseum crews are never allies, yet a crewmate of the same
// allegiance on the other side still lends its blazing skull; a shared team
// alone does not.
TEST(RangedRelease, ABlazingSkullLightsForTheSameAllegianceAcrossColosseumCrews) {
    // Each row shares just one thing between the two: either the allegiance in crew_id or the
    // team. Both kinds of neighbour, a ghost and a combatant in a slot, have to follow the same
    // rule.
    struct Case {
        bool ghost;
        bool same_allegiance;
        bool lit;
    };
    for (const Case c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, true},
                         Case{true, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "ghost " << c.ghost << " same allegiance " << c.same_allegiance);
        auto sim = make_region();
        sim->surface_slicks.clear();
        sim->fire.cells.clear();
        ArenaSim::CombatantSlot& s = place_player(*sim, 0, region_test::kQuietHubSpot);
        cf::colosseum_crew(s.state) = 1;
        s.state.team = 5;
        s.state.crew_id = 77;
        // The spot must be dark before the second combatant arrives, so any light found later
        // comes from that skull.
        ASSERT_FALSE(sim->is_near_diegetic_fire_source(s.state, s.state.pos));
        CombatantState other;
        other.entity_id = 888;
        other.player_id = 6000;
        other.pos = s.state.pos + Vec3{1.2f, 0.0f, 0.0f};
        other.blazing_skull_s = 90;
        // The shooter is in colosseum crew 1 and the other in crew 2, so in all rows they stand on
        // opposite sides.
        cf::colosseum_crew(other) = 2;
        if (c.same_allegiance) other.crew_id = 77;
        else other.team = 5;
        if (c.ghost) {
            ArenaSim::GhostCombatantProxy g;
            g.state = other;
            sim->ghost_combatants[other.entity_id] = g;
        } else {
            // Copying the whole state would overwrite the ids given to the slot when it was
            // placed. They are saved first and put back afterwards, so the slot is still known by
            // its own ids.
            ArenaSim::CombatantSlot& o = place_player(*sim, 1, other.pos);
            const uint64_t eid = o.state.entity_id;
            const uint64_t pid = o.state.player_id;
            o.state = other;
            o.state.entity_id = eid;
            o.state.player_id = pid;
        }
        EXPECT_EQ(sim->is_near_diegetic_fire_source(s.state, s.state.pos), c.lit);
    }
}

}  // namespace tw

namespace tw {

// An archer on a ship's deck keeps its place in the ship's frame; the warbow's
// sweet-spot cue is still sent where the archer stands in the world.
TEST(RangedRelease, TheSweetSpotCueOfAnArcherOnADeckIsAtItsWorldPlace) {
    auto sim = make_region();
    const region_test::HighDeck high = region_test::hang_high_deck(*sim);
    ASSERT_NE(high.ship, 0u);
    ArenaSim::CombatantSlot& s = armed(*sim, kWeaponHeavyYewWarbow);
    // The position is relative to the ship, so the deck's world height is reduced by the height of
    // the hull's origin.
    s.state.pos = Vec3{0.0f, high.deck_y - high.hull.y, 0.0f};
    s.state.parent_ship_id = high.ship;
    const Vec3 world = sim->combatant_world_pos(s.state);
    // With 20 m between the two positions, a cue sent at the local place could not pass the checks
    // on the world place by chance.
    ASSERT_GT(length(world - s.state.pos), 20.0f) << "the deck lies far from the world's origin";
    s.last_input.buttons = 1u << 9;
    int cues = 0;
    for (uint32_t i = 1; i <= 40; ++i) {
        s.last_input.seq = i;
        // Only the warbow driver is stepped, not the whole tick, so the ship and the archer stay
        // where they are. The held button is therefore written into the stored input instead of
        // being sent as a message.
        sim->step_ranged_drivers(0, martial::kDriverWarbow);
        for (const CombatEventMsg& e : sim->events) {
            if (static_cast<int>(e.kind) != 71) continue;
            ++cues;
            EXPECT_NEAR(e.pos.x, world.x, 1e-3f);
            // The cue lies 1.48 m above the archer's position, and that offset is added to the
            // world height, not to the height in the ship's frame.
            EXPECT_NEAR(e.pos.y, world.y + 1.48f, 1e-3f);
            EXPECT_NEAR(e.pos.z, world.z, 1e-3f);
        }
        sim->events.clear();
    }
    // The button is held well beyond the sweet spot, so a cue repeated on each tick would show
    // here as a larger count.
    EXPECT_EQ(cues, 1);
}

}  // namespace tw
