// What a shattered skeleton drops besides its bones, and what its death tells
// the quests and the outlaw roster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <initializer_list>

#include "server/sim/region_test_support.h"
#include "server/sim/combat/bone_hits.h"
#include "server/sim/combat/shatter_drops.h"
#include "server/sim/core/slot_fields.h"

namespace tw {
namespace {

using region_test::make_region;
using region_test::place_player;

// A killer in slot 0 and, in slot 1, the one who dies.
struct Deathbed {
    std::unique_ptr<ArenaSim> sim = make_region();
    ArenaSim::CombatantSlot* killer = nullptr;
    ArenaSim::CombatantSlot* dead = nullptr;
    // Both players are placed only after the arena is set, and the two pointers lead into the
    // region's own slots, so they hold only as long as this fixture does.
    explicit Deathbed(ArenaId arena = ArenaId::TempleCourtyard) {
        sim->set_arena(arena);
        killer = &place_player(*sim, 0, Vec3{0, 0, 0});
        dead = &place_player(*sim, 1, Vec3{0, 0, -1.5f});
        dead->state.custom_class = 1;
        dead->state.main_weapon = 0;
        // Slot 0 is the last attacker and struck one second ago, recent enough for any credit.
        // Tests of a stale blow raise the age afterwards, to 3.6 or 30 seconds.
        dead->last_attacker_slot = 0;
        dead->last_attacker_age_s = 1.0f;
    }
    // Forces a real shattering, where a player might otherwise only go down. The blow lands 1 m
    // above the victim's feet and points along -z, away from the killer at the origin. Tests of
    // the unforced path clear force_shatter and call shatter_skeleton themselves, because this
    // method would set it again.
    void die() {
        dead->force_shatter = 1;
        sim->shatter_skeleton(1, Vec3{0, 1, -1.5f}, Vec3{0, 0, -1}, 7.5f);
    }
    // Counts over the whole list of the region, not just what the last death added, so a test must
    // allow for props it spawned itself.
    size_t props_of_kind(PropKind kind) const {
        return static_cast<size_t>(std::count_if(sim->loose_props.begin(), sim->loose_props.end(),
                                                 [kind](const ArenaSim::LooseProp& p) { return p.net.kind == kind; }));
    }
    // Takes a plain number and casts each event's enum, so the tests can ask for event kinds by
    // their numeric value.
    size_t events_of_kind(int kind) const {
        return static_cast<size_t>(std::count_if(sim->events.begin(), sim->events.end(), [kind](const CombatEventMsg& e) {
            return static_cast<int>(e.kind) == kind;
        }));
    }
};

TEST(BloodiedGear, GoldOfWhatAnOutlawLoses) {
    // The gold column leaves out the weight value of a sword swung by another class; the loop adds
    // that part from the weapon table.
    struct Case {
        const char* name; uint8_t custom; LoadoutId loadout; WeaponKind weapon; uint8_t offhand; uint8_t armour;
        bool disarmed; int gold;
    };
    // A weapon or off-hand that belongs to the class itself is worth nothing, so weapon 1 brings
    // 112 to class 0 and nothing to class 1. Armour is summed bone by bone: linen gives 12 * 14 =
    // 168, and plate's 264 over the same twelve bones is 22 each. Off-hand 4 is worth 31 to class
    // 1 but nothing to class 4. With the two-handed weapon 1 the off-hand is ignored, which leaves
    // 112.
    for (const Case& c : std::initializer_list<Case>{
             {"class 0, Zweihander, iron plate everywhere", 1, 0, 1, 0, 2, false, 112 + 264},
             {"class 1: the Zweihander is its own", 1, 1, 1, 0, 2, false, 264},
             {"no custom build", 0, 0, 1, 0, 2, false, 0},
             {"disarmed: the armour only", 1, 0, 1, 0, 2, true, 264},
             {"the dagger is worth nothing", 1, 1, 3, 0, 0, false, 0},
             {"linen on every bone", 1, 1, 1, 0, 1, false, 12 * 14},
             {"kinds 3 and 4 add nothing", 1, 1, 1, 0, 3, false, 0},
             {"class 1, sword and off-hand 2", 1, 1, 0, 2, 0, false, 123 + 0},
             {"class 0's own off-hand 1", 1, 0, 0, 1, 0, false, 0},
             {"class 4's own off-hand 4", 1, 4, 0, 4, 0, false, 0},
             {"class 1, off-hand 4", 1, 1, 0, 4, 0, false, 31},
             {"two hands hold no off-hand", 1, 0, 1, 2, 0, false, 112},
         }) {
        // The state is never put into a slot: the estimate works from the state it is handed, so
        // nobody has to be placed in the region.
        auto sim = make_region();
        CombatantState st;
        st.custom_class = c.custom;
        st.loadout = c.loadout;
        st.main_weapon = c.weapon;
        st.offhand = c.offhand;
        std::fill(std::begin(st.bone_armor), std::end(st.bone_armor), c.armour);
        // Empty hands take away the weapon's share only. The same build drops from 376 to 264, its
        // armour.
        if (c.disarmed) st.flags |= cf::kStatusEmptyHanded;
        // The arming sword (0) is class 0's own weapon; class 1 swings it at its weight.
        int want = c.gold;
        // Three rows get this addition: class 1 with off-hand 2, class 1 with off-hand 4, and
        // class 4 with its own off-hand. The price is 35 gold a kilogram, rounded to the nearest
        // piece, so a 1.2 kg blade would add 42. Reading the weight from the table keeps the
        // expectation right when the table is retuned.
        if (c.weapon == 0 && c.loadout != 0 && c.custom != 0 && !c.disarmed)
            want += static_cast<int>(std::lround(weapon_row(0).weight_kg * 35.0f));
        EXPECT_EQ(sim->estimate_bloodied_gear_value_gold(st), want) << c.name;
    }
}

// The build is the first row of the gold table, 112 for the weapon and 264 for the plate, so the
// death must report 376. Since the same death also wipes the build, the value has to be taken
// before the fields are cleared.
TEST(Shattering, AnOutlawLosesItsGearIntoABloodiedCache) {
    Deathbed d;
    d.dead->state.loadout = 0;
    d.dead->state.main_weapon = 1;
    std::fill(std::begin(d.dead->state.bone_armor), std::end(d.dead->state.bone_armor), uint8_t{2});
    d.dead->state.worn_armor = 0x0FFF;
    d.dead->outlaw_state = 1;
    // Puts the gear at risk. With 0 here the outlaw still dies as an outlaw but keeps what it
    // wears.
    d.dead->wears_owned_gear = 1;
    d.dead->last_attacker_age_s = 3.6f;   // too old for the kill, still named
    d.die();
    const auto deaths = d.sim->drain_outlaw_deaths();
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].victim_player_id, d.dead->state.player_id);
    // The death record and the kill count use different age limits: at 3.6 seconds the attacker is
    // still named here, yet its kill count below stays at zero.
    EXPECT_EQ(deaths[0].other_player_id, d.killer->state.player_id);
    EXPECT_FALSE(deaths[0].on_personal_island);
    EXPECT_EQ(deaths[0].gear_value_gold, 376u);
    EXPECT_TRUE(deaths[0].gear_bloodied);
    EXPECT_EQ(sf::kills(d.killer->state), 0);
    EXPECT_EQ(d.props_of_kind(prop_kind_for_weapon(1)), 0u) << "no Zweihander falls";
    ASSERT_EQ(d.props_of_kind(19), 1u) << "the cache falls instead";
    // Relies on the cache being the last prop the death adds. The count just above makes sure that
    // there is one at all.
    const ArenaSim::LooseProp& cache = d.sim->loose_props.back();
    EXPECT_EQ(cache.brand_player_id, d.dead->state.player_id);
    EXPECT_EQ(cache.brand_value, 376.0f);
    // What is left is a bare build: no custom class, no armour on any bone, empty hands and belt
    // sidearm 24.
    EXPECT_EQ(d.dead->state.custom_class, 0);
    EXPECT_EQ(d.dead->state.worn_armor, 0);
    EXPECT_EQ(d.dead->state.bone_armor[5], 0);
    EXPECT_EQ(d.dead->state.belt_sidearm, 24);
    EXPECT_NE(d.dead->state.flags & cf::kStatusEmptyHanded, 0);
    // Were the saved build kept, the lost gear would come back the next time the slot is restored
    // from it.
    EXPECT_EQ(d.dead->base_build.custom_class, 0) << "the saved build is lost too";
}

TEST(Shattering, AnOutlawWithNothingAtRiskKeepsItsGear) {
    Deathbed d;
    d.dead->state.loadout = 0;
    d.dead->state.main_weapon = 1;
    d.dead->outlaw_state = 1;
    // The one setting that matters here. Weapon 1 on class 0 would be worth at least 112 gold, so
    // a value of 0 shows that the gear was not counted, not that it was worthless.
    d.dead->wears_owned_gear = 0;
    d.die();
    const auto deaths = d.sim->drain_outlaw_deaths();
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].gear_value_gold, 0u);
    EXPECT_FALSE(deaths[0].gear_bloodied);
    ASSERT_EQ(d.props_of_kind(19), 1u) << "the outlaw's cache falls all the same";
    EXPECT_EQ(d.sim->loose_props.back().brand_value, 0.0f);
    EXPECT_EQ(d.props_of_kind(prop_kind_for_weapon(1)), 1u) << "the weapon falls as usual";
    // The custom build survives, in contrast to the bloodied case, where it falls to 0.
    EXPECT_EQ(d.dead->state.custom_class, 1);
}

TEST(Shattering, AnOutlawDyingOnAPersonalIslandIsTheOwnersAffair) {
    Deathbed d(ArenaId::PersonalIsland);
    d.sim->personal_island.active = 1;
    // Player 777 stands nowhere in the region. The killer in slot 0 has a fresh blow to its name,
    // so finding 777 in the record proves that the island's owner takes precedence over the
    // attacker.
    d.sim->personal_island.owner_id = 777;
    d.dead->outlaw_state = 1;
    d.dead->outlaw_bounty = 450;
    d.die();
    const auto deaths = d.sim->drain_outlaw_deaths();
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].other_player_id, 777u);
    EXPECT_EQ(deaths[0].island_owner_id, 777u);
    EXPECT_TRUE(deaths[0].on_personal_island);
    EXPECT_EQ(d.sim->outlaw_death_counter, 1u);
    // This must stop the test when it fails, because the iterator found below is dereferenced
    // without a check of its own.
    ASSERT_EQ(d.events_of_kind(46), 1u);
    const auto it = std::find_if(d.sim->events.begin(), d.sim->events.end(),
                                 [](const CombatEventMsg& e) { return static_cast<int>(e.kind) == 46; });
    EXPECT_EQ(it->detail, 1);
    // The event carries the bounty as a float; the gear's value travels in the death record
    // instead.
    EXPECT_EQ(it->value, 450.0f);
    EXPECT_EQ(d.props_of_kind(19), 0u) << "no cache on an island";
}

// Builds a single item. A category other than 0 is what marks an intake slot as filled, so an item
// made with category 0 would count as an empty slot.
InventoryItem item(uint8_t category, uint8_t subtype) {
    InventoryItem it;
    it.category = category;
    it.subtype = subtype;
    it.count = 1;
    return it;
}

// The extra pouch depends on two things: something must have spilled, and no spilled item may have
// fallen as a reagent pouch already. The claim reagent, category 4 with subtype 2, falls as a
// cache and not as a pouch, so it does not stop the extra one.
TEST(Shattering, APlayersIntakeSpillsAndAPouchFallsWhenNoReagentDid) {
    // Here spilled is the number of items that leave the intake, and pouches counts only the
    // additional pouch, not one that stands for a reagent item.
    struct Case { const char* name; bool npc; bool thrall; std::vector<InventoryItem> items; size_t spilled; size_t pouches; };
    for (const Case& c : std::initializer_list<Case>{
             {"weapon and armour: one pouch more", false, false, {item(1, 4), item(3, 2)}, 2, 1},
             {"a reagent of its own: no extra pouch", false, false, {item(1, 4), item(4, 5)}, 2, 0},
             {"only the claim reagent: the pouch falls", false, false, {item(4, 2)}, 1, 1},
             {"empty intake: nothing", false, false, {}, 0, 0},
             {"an NPC keeps its intake", true, false, {item(1, 4)}, 0, 0},
             {"a thrall keeps its intake", false, true, {item(1, 4)}, 0, 0},
         }) {
        Deathbed d;
        if (c.npc) cf::status_flags(d.dead->state) |= cf::kStatusBot;
        d.dead->is_necro_thrall = c.thrall ? 1 : 0;
        for (size_t i = 0; i < c.items.size(); ++i) d.dead->intake[i * 2] = c.items[i];  // gaps do not count
        d.die();
        // The intake keeps its length, so what is left is found by counting the filled slots.
        const size_t left = static_cast<size_t>(std::count_if(d.dead->intake.begin(), d.dead->intake.end(),
                                                              [](const InventoryItem& it) { return it.category != 0; }));
        EXPECT_EQ(left, c.items.size() - c.spilled) << c.name;
        // The spill's own pouch is told by its size.
        const size_t pouches = static_cast<size_t>(std::count_if(
            d.sim->loose_props.begin(), d.sim->loose_props.end(), [](const ArenaSim::LooseProp& p) {
                // A reagent's own pouch is kind 27 as well, but measures 0.18 by 0.15. Without the
                // size test the row with a reagent of its own would count one pouch where none is
                // expected.
                return p.net.kind == 27 && p.net.half_extents.x == 0.2f && p.net.half_extents.y == 0.17f;
            }));
        EXPECT_EQ(pouches, c.pouches) << c.name;
    }
}

// The items sit in slots 0 and 3, yet the second is expected at one step of the fan. So j counts
// the items spilled, not their slots: one step gives 0.45 * cos(0.72), about 0.34, while three
// steps would give about -0.25.
TEST(Shattering, SpilledItemsFanOutAroundTheBlow) {
    Deathbed d;
    d.dead->intake[0] = item(3, 2);
    d.dead->intake[3] = item(3, 2);
    d.die();
    // An armor_kind of 2 is not enough to pick these out, since plain fallen bones can carry it
    // too; the prop kind and the bone narrow it down. The pointers stay good because nothing is
    // added to the list after the death.
    std::vector<const ArenaSim::LooseProp*> armour;
    for (const ArenaSim::LooseProp& p : d.sim->loose_props)
        if (p.armor_kind == 2 && (p.net.kind == 8 || p.net.kind == 9) && p.bone != kNoBone) armour.push_back(&p);
    ASSERT_EQ(armour.size(), 2u);
    // The j-th item starts 0.45 m out at angle 0.72 j, 0.65 + 0.05 j up (before the body moves it).
    EXPECT_NEAR(armour[0]->net.pos.x, 0.45f, 0.05f);
    EXPECT_NEAR(armour[1]->net.pos.x, 0.45f * std::cos(0.72f), 0.05f);
}

TEST(Shattering, KilledNpcsTellTheQuestsOfTheirKiller) {
    struct Case { const char* name; bool npc; bool exempt; bool fresh_killer; size_t events; };
    for (const Case& c : std::initializer_list<Case>{
             {"an NPC slain by a player", true, false, true, 1},
             {"a quest-exempt NPC", true, true, true, 0},
             {"a player (downed, not shattered)", false, false, true, 0},
             {"an NPC slain long ago still counts", true, false, false, 1},
         }) {
        Deathbed d;
        if (c.npc) cf::status_flags(d.dead->state) |= cf::kStatusBot;
        d.dead->quest_exempt = c.exempt ? 1 : 0;
        // Thirty seconds is far beyond the 3.6 at which a kill no longer counts for the killer,
        // yet the quests are still told.
        if (!c.fresh_killer) d.dead->last_attacker_age_s = 30.0f;
        // Without force an NPC still shatters, while a player goes down instead. That is why the
        // player's row expects no event.
        d.dead->force_shatter = 0;
        d.sim->shatter_skeleton(1, Vec3{0, 1, -1.5f}, Vec3{0, 0, -1}, 7.5f);
        ASSERT_EQ(d.sim->quest_interactions.size(), c.events) << c.name;
        // Rows without events have no first element to read.
        if (c.events == 0) continue;
        const auto& q = d.sim->quest_interactions[0];
        // The record names the killer by player id and the victim by entity id, two different
        // kinds of number.
        EXPECT_EQ(q.player_id, d.killer->state.player_id) << c.name;
        EXPECT_EQ(q.entity_id, d.dead->state.entity_id) << c.name;
        EXPECT_EQ(q.kind, 6) << c.name;
        EXPECT_EQ(q.value, 1012u) << c.name;
    }
}

TEST(Shattering, TheLooseBoneClubFallsAsTheBoneItWas) {
    struct Case { uint8_t club_bits; PropKind kind; uint8_t bone; };
    // Club bits 0, 1 and 2 fall as kind 0 with bone 10, 6 or 11. Bits 3 fall as kind 1, the skull,
    // which shares bone 10 with the first row and is told from it by kind and by its lower half
    // height, 0.15 against 0.22.
    for (const Case& c : std::initializer_list<Case>{{0, 0, 10}, {1, 0, 6}, {2, 0, 11}, {3, 1, 10}}) {
        Deathbed d;
        d.dead->state.main_weapon = 21;
        // The club bits sit above three low bits, which hold 2 in every row: club bits 3 give (3
        // << 3) | 2 = 26.
        d.dead->state.bone_club = static_cast<uint8_t>((c.club_bits << 3) | 2);
        // The weapon was changed after the player was placed and no step runs before the death, so
        // the pose has to be brought up to date by hand.
        d.sim->poses[1] = evaluate_skeleton_pose(d.dead->state, d.sim->tuning);
        const size_t before = d.sim->loose_props.size();
        d.die();
        bool found = false;
        for (size_t i = before; i < d.sim->loose_props.size(); ++i) {
            const ArenaSim::LooseProp& p = d.sim->loose_props[i];
            // The skeleton's own bones fall in the same moment, so the bone number alone would
            // prove little. The club is known by all of these together, and weapon 0 shows that it
            // falls as a bone and not as the weapon it was.
            if (p.bone == c.bone && p.weapon == 0 && p.armor_kind == 2 && p.net.kind == c.kind && p.loadout == d.dead->state.loadout &&
                p.net.half_extents.y == (c.kind == 1 ? 0.15f : 0.22f))
                found = true;
        }
        EXPECT_TRUE(found) << "club bits " << int(c.club_bits);
    }
}

// Quiver and spare arrows are added into one prop: 16 + 120 = 136.
TEST(Shattering, ABowDropsItsArrowsInABundle) {
    Deathbed d;
    d.dead->state.main_weapon = 13;
    d.dead->ranged_inventory.bow_quiver = 16;
    d.dead->ranged_inventory.bow_spare = 120;
    d.die();
    ASSERT_EQ(d.props_of_kind(31), 1u);
    for (const ArenaSim::LooseProp& p : d.sim->loose_props) {
        if (p.net.kind == 31) { EXPECT_EQ(p.ordnance_count, 136); }
    }
}

TEST(Shattering, ADownedSkeletonsSkullIsFetchedBackToTheFloor) {
    // Killed high above a floor it then lies on: the reassembly point may not
    // hang more than 2.45 m over it.
    Deathbed d;
    d.dead->state.pos.y = 12.0f;
    // Clears the forced shattering so that the player goes down and a reassembly point is set.
    d.dead->force_shatter = 0;
    d.sim->shatter_skeleton(1, Vec3{0, 13, -1.5f}, Vec3{0, 0, -1}, 7.5f);
    // The checks that follow hold only for a downed skeleton, which is phase 20, so the test ends
    // here if it shattered.
    ASSERT_EQ(sf::phase(d.dead->state), 20);
    const float floor = d.dead->state.pos.y;
    EXPECT_LT(floor, 12.0f) << "the body lies on the floor";
    // A point that hangs too high is not lowered just to the limit. It is set 0.35 m over the
    // floor and directly at the body.
    EXPECT_EQ(d.dead->reassembly_point.y, floor + 0.35f);
    EXPECT_EQ(d.dead->reassembly_point.x, d.dead->state.pos.x);
}

TEST(Shattering, MerchantTestGearIsGivenBackBeforeAnythingFalls) {
    Deathbed d;
    // The order matters: the base build is saved, the copy is taken while the sword is still in
    // hand, and only then does the axe replace it. Taken later, the copy would hold the axe.
    d.sim->save_slot_base_build(1);
    d.sim->take_pre_merchant_copy(1);
    ASSERT_NE(d.dead->has_pre_merchant_build & 1u, 0);
    d.dead->state.main_weapon = 19;   // trying on a Dane Axe
    d.die();
    // Bit 0 tells whether a copy is waiting; it is cleared once the gear has been given back.
    EXPECT_EQ(d.dead->has_pre_merchant_build & 1u, 0);
    EXPECT_EQ(d.props_of_kind(prop_kind_for_weapon(19)), 0u) << "the axe was the merchant's";
    EXPECT_EQ(d.props_of_kind(prop_kind_for_weapon(0)), 1u) << "its own sword falls";
}

TEST(Shattering, OnADeckTheBonesFlyFromTheShipsWorldPlace) {
    Deathbed d;
    ArenaSim::ShipSlot ship;
    // The id is what ties the player to the ship, through parent_ship_id further down.
    ship.net.ship_id = 77;
    ship.net.pos = Vec3{40, 0, 0};
    ship.net.yaw = 3.14159265f;
    d.sim->ships.push_back(ship);
    d.dead->state.parent_ship_id = 77;
    d.dead->state.pos = Vec3{2, 0, 0};   // deck-local: 2 m along the ship's x, which turns to -x
    d.die();
    const ArenaSim::LooseProp* skull = nullptr;
    for (const ArenaSim::LooseProp& p : d.sim->loose_props)
        if (p.net.kind == 1) skull = &p;
    ASSERT_NE(skull, nullptr);
    // The half turn sends the deck-local 2 to -2, so the skull belongs at 40 - 2 = 38. A tolerance
    // of 1 m rules out both 42, where the turn is forgotten, and 2, where the deck position is
    // taken for a world position.
    EXPECT_NEAR(skull->net.pos.x, 38.0f, 1.0f) << "the skull starts on the deck, not at the world origin";
}

TEST(Shattering, AFallenRiderLeavesItsSteedRiderless) {
    Deathbed d;
    SkeletalMountNet m;
    m.mount_id = 990001;
    // Rider and steed point at each other, the mount by entity id and the rider by mount id. Death
    // must clear both ends, or one would keep naming a partner that has let go.
    m.rider_id = d.dead->state.entity_id;
    m.mount_value = 180.0f;
    d.sim->mounts.push_back(m);
    d.dead->state.mount_id = 990001;
    d.die();
    EXPECT_EQ(d.sim->mounts.back().rider_id, 0u);
    EXPECT_EQ(d.dead->state.mount_id, 0u);
}

TEST(Shattering, CarriedShotFallsWithItsCarrier) {
    Deathbed d;
    // The field is reached through a reference, so it can be set here. Its value is the kind of
    // shot, and it must reappear as the ordnance_kind of the fallen prop.
    cf::carried_ordnance(d.dead->state) = 2;
    d.die();
    EXPECT_EQ(cf::carried_ordnance(d.dead->state), 0);
    ASSERT_EQ(d.props_of_kind(40), 1u);
    for (const ArenaSim::LooseProp& p : d.sim->loose_props) {
        if (p.net.kind != 40) continue;
        EXPECT_EQ(p.ordnance_kind, 2);
        EXPECT_EQ(p.net.half_extents.x, 0.13f);
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(Shattering, AnOutlawDyingOnAPersonalIslandNamesTheIsland) {
    Deathbed d(ArenaId::PersonalIsland);
    // Stored at most 19 bytes long, as the island record holds it.
    d.sim->configure_personal_island(777, "Saltmarrow Skerry of the Drowned", 0, 0);
    d.dead->outlaw_state = 1;
    d.die();
    const auto deaths = d.sim->drain_outlaw_deaths();
    ASSERT_EQ(deaths.size(), 1u);
    // The name given is 32 bytes long. Its first 19 are "Saltmarrow Skerry o", so the cut falls
    // inside a word.
    EXPECT_EQ(deaths[0].island_name, "Saltmarrow Skerry o");
    EXPECT_EQ(deaths[0].island_owner_id, 777u);
}

TEST(Shattering, AnOutlawDyingOffAnIslandNamesNone) {
    Deathbed d;
    // The island record holds a name although the arena is no island. The death must therefore go
    // by the arena, not by whether a name is stored.
    set_personal_island_name(d.sim->personal_island, "Not Here");
    d.dead->outlaw_state = 1;
    d.die();
    const auto deaths = d.sim->drain_outlaw_deaths();
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_TRUE(deaths[0].island_name.empty());
}

// The definition id and seed are set so that a test can see them carried over to the prop. Kind 2
// is the claim; kind 5 serves as an ordinary reagent.
InventoryItem reagent(uint8_t kind, uint8_t count) {
    InventoryItem it;
    it.category = 4;
    it.subtype = kind;
    it.count = count;
    it.itemDefId = 0xF02F;
    it.itemSeed = 321;
    return it;
}

// A bloodied claim the player carries falls back as the cache it came from,
// still naming the outlaw and the gold, so the next finder can turn it in.
TEST(ReagentDrops, AClaimReagentFallsAsTheCacheWithItsStoredClaim) {
    auto sim = make_region();
    // Two claims by different players, with the wanted one second, so a drop that took the first
    // entry would name outlaw 900 and fail.
    sim->held_skulls.emplace_back(5001, ArenaSim::HeldBrandedSkull{900, 376});
    sim->held_skulls.emplace_back(5002, ArenaSim::HeldBrandedSkull{901, 120});
    // A return of 0 means that nothing was dropped.
    ASSERT_NE(sim->drop_reagent_item_prop(5002, reagent(2, 1), Vec3{1, 1, 1}, Vec3{}, Vec3{}), 0u);
    const ArenaSim::LooseProp& p = sim->loose_props.back();
    EXPECT_EQ(p.net.kind, 19);
    EXPECT_EQ(p.net.half_extents, (Vec3{0.11f, 0.11f, 0.12f}));
    EXPECT_EQ(p.brand_player_id, 901u);
    EXPECT_EQ(p.brand_value, 120.0f);
    EXPECT_EQ(p.item_def_id, 0xF02F);
    EXPECT_EQ(p.item_seed, 321);
    ASSERT_EQ(sim->held_skulls.size(), 1u) << "the claim left the list";
    EXPECT_EQ(sim->held_skulls[0].first, 5001u);
    // With no claim left the cache still falls, naming nobody.
    ASSERT_NE(sim->drop_reagent_item_prop(5002, reagent(2, 1), Vec3{1, 1, 1}, Vec3{}, Vec3{}), 0u);
    EXPECT_EQ(sim->loose_props.back().net.kind, 19);
    EXPECT_EQ(sim->loose_props.back().brand_player_id, 0u);
    // Player 5001's claim is still there: a player without a claim does not use up another's.
    EXPECT_EQ(sim->held_skulls.size(), 1u);
}

TEST(ReagentDrops, OtherReagentsFallAsAPouchCountingTheirStack) {
    struct Case { const char* name; uint8_t count; uint8_t counted; };
    // Only the low seven bits are a count, and the result is at least 1: 0x83 is 0x80 + 3 and
    // reads 3, 0x7F reads 127, and 0 reads 1.
    for (const Case& c : std::initializer_list<Case>{
             {"one", 1, 1}, {"none reads one", 0, 1}, {"five", 5, 5},
             {"the high bit is no count", 0x83, 3}, {"the high bit alone", 0x81, 1}, {"a full stack", 0x7F, 127},
         }) {
        SCOPED_TRACE(c.name);
        auto sim = make_region();
        ASSERT_NE(sim->drop_reagent_item_prop(5001, reagent(5, c.count), Vec3{1, 1, 1}, Vec3{}, Vec3{}), 0u);
        const ArenaSim::LooseProp& p = sim->loose_props.back();
        EXPECT_EQ(p.net.kind, 27);
        EXPECT_EQ(p.net.half_extents, (Vec3{0.18f, 0.15f, 0.18f}));
        // The reagent's subtype travels in ordnance_kind and its count in ordnance_count.
        EXPECT_EQ(p.ordnance_kind, 5);
        EXPECT_EQ(p.ordnance_count, c.counted);
    }
    {   // Anything but a reagent is not this drop's.
        auto sim = make_region();
        InventoryItem sword = reagent(5, 1);
        sword.category = 1;
        // The refusal must also leave the list of props untouched, not just return 0.
        EXPECT_EQ(sim->drop_reagent_item_prop(5001, sword, Vec3{1, 1, 1}, Vec3{}, Vec3{}), 0u);
        EXPECT_TRUE(sim->loose_props.empty());
    }
}

TEST(ReagentDrops, PickingUpACacheStoresItsClaimForThePlayer) {
    auto sim = make_region();
    ArenaSim::CombatantSlot& s = place_player(*sim, 0, Vec3{0, 0, 0});
    ASSERT_NE(sim->spawn_prop(19, Transform{Vec3{0.3f, 0.5f, 0.0f}, Quat{}}, Vec3{0.16f, 0.16f, 0.18f}, Vec3{}, Vec3{},
                              0, 0, 0, kNoBone, 2, 0, 0),
              0u);
    // The claim is written onto the prop just spawned, which is the last in the list. It has to be
    // there before the pickup, which copies it from the prop.
    sim->loose_props.back().brand_player_id = 900;
    sim->loose_props.back().brand_value = 376.0f;
    ASSERT_TRUE(sim->try_pickup_ground_loot_for_slot(0, nullptr));
    ASSERT_EQ(sim->held_skulls.size(), 1u);
    // The claim is filed under the player's id, the same key by which dropping a claim reagent
    // looks it up again.
    EXPECT_EQ(sim->held_skulls[0].first, s.state.player_id);
    EXPECT_EQ(sim->held_skulls[0].second.outlaw_id, 900u);
    EXPECT_EQ(sim->held_skulls[0].second.value, 376u);
}

}  // namespace
}  // namespace tw
