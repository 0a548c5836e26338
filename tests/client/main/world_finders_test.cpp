/*
 * Hand-built world snapshots are put to the client's proximity finders, and the tests check which
 * target, prompt or plan comes back. A Scene owns the snapshot and the warrior; its view() wraps
 * pointers to both, with the arena and the player's id, in the form the finders take. Most tests
 * are tables whose rows build a fresh Scene and set the few fields the rule depends on; others
 * carry one Scene through several steps, so there the order of the steps matters. Doors, water and
 * ledges are checked against the shared hub data, not against made-up geometry. The last test
 * leaves the Scene aside and turns an outcome of the touch chain plus a set of facts into the
 * messages to send.
 */
#include "client/hud/world_finders.h"

#include "client/input/touch_interact.h"
#include "client/world/world_requests.h"
#include "shared/character/weapons.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/ladders_doors.h"
#include "shared/scene/water_column.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cstring>

namespace tw {
namespace {

// Sets the id, place and phase and leaves the other fields at the struct's defaults, so a test
// spells out just what its rule looks at. The warrior is id 1, and other combatants take different
// ids.
CombatantState combatant(uint64_t id, const Vec3& pos, CombatPhase phase = CombatPhase::Ready) {
    CombatantState c;
    c.entity_id = id;
    c.pos = pos;
    c.phase = phase;
    return c;
}

// The warrior is kept beside the snapshot and is not in snap.combatants unless a test pushes it
// there. Both must outlive the views taken from them.
struct Scene {
    WorldSnapshotMsg snap;
    CombatantState self = combatant(1, Vec3{0, 0, 0});
    // The view holds pointers, not copies: a later change to snap or self shows through a view
    // taken earlier, while clearing a pointer in the returned view leaves the Scene as it was. The
    // player id 42 is not the warrior's entity id 1; pets and steeds name their owner by 42.
    InteractView view(ArenaId arena, bool welcomed = true) {
        InteractView v;
        v.snapshot = &snap;
        v.self = &self;
        v.arena = arena;
        v.welcomed = welcomed;
        v.player_id = 42;
        return v;
    }
};

// The reach lies between 2.7 and 2.9 m. In a fortress the team decides who counts, in a crypt cell
// anyone does even before the welcome, and in a dungeon anyone does once welcomed.
TEST(WorldFinders, DownedAllies) {
    struct Case {
        const char* name;
        ArenaId arena;
        bool welcomed;
        uint8_t my_team, their_team;
        float dist;
        CombatPhase their_phase, my_phase;
        bool want;
    };
    // Rows that test a rule other than distance put the ally at 1.0 m, well within reach, so that
    // a refusal can come from that rule alone.
    const Case cases[] = {
        {"team mate in reach", ArenaId::GuildFortress, true, 3, 3, 2.7f, CombatPhase::Downed, CombatPhase::Ready, true},
        {"reviving counts too", ArenaId::GuildFortress, true, 3, 3, 2.7f, CombatPhase::Reassembling, CombatPhase::Ready, true},
        {"out of reach", ArenaId::GuildFortress, true, 3, 3, 2.9f, CombatPhase::Downed, CombatPhase::Ready, false},
        {"a stranger in a fortress", ArenaId::GuildFortress, true, 3, 4, 1.0f, CombatPhase::Downed, CombatPhase::Ready, false},
        {"standing, not downed", ArenaId::GuildFortress, true, 3, 3, 1.0f, CombatPhase::Ready, CombatPhase::Ready, false},
        {"the searcher is downed", ArenaId::GuildFortress, true, 3, 3, 1.0f, CombatPhase::Downed, CombatPhase::Downed, false},
        {"anyone in a crypt", ArenaId::EmptyCryptCell, false, 0, 0, 1.0f, CombatPhase::Downed, CombatPhase::Ready, true},
        {"anyone in a dungeon once welcomed", ArenaId::DungeonFire, true, 0, 0, 1.0f, CombatPhase::Downed, CombatPhase::Ready, true},
        {"a dungeon before the welcome", ArenaId::DungeonFire, false, 0, 0, 1.0f, CombatPhase::Downed, CombatPhase::Ready, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.self.team = c.my_team;
        s.self.phase = c.my_phase;
        // The warrior's own record goes into the list as well, after its team and phase are set,
        // since push_back copies it. In the row where the searcher is downed, the list then holds
        // a downed team mate at distance 0, which must not be offered to itself.
        s.snap.combatants.push_back(s.self);
        // The warrior stands at the origin, so the x coordinate is the distance: 2.7 is in reach
        // and 2.9 is not.
        CombatantState other = combatant(2, Vec3{c.dist, 0, 0}, c.their_phase);
        other.team = c.their_team;
        s.snap.combatants.push_back(other);
        const CombatantState* got = find_nearby_downed_ally_client(s.view(c.arena, c.welcomed));
        EXPECT_EQ(got != nullptr, c.want) << c.name;
    }
}

// Carrying familiar food (reagents 14 and 15) anywhere the client sees its
// own items, the prompt at an owned familiar says "Feed"; an empty stack
// or another reagent leaves it "Greet".
TEST(WorldFinders, AnOwnedFamiliarIsFedWhileFoodIsCarried) {
    // One Scene serves all rows. At (10, 0, 10) the warrior is far from the hub's fixed familiars
    // near x -72, so the familiar found is the owned one, 1 m away.
    Scene s;
    s.self.pos = Vec3{10, 0, 10};
    GroundPetRoamerNet pet;
    // Matches the view's player_id, which makes this familiar the player's own.
    pet.owner_id = 42;
    pet.species = 3;
    pet.position = Vec3{11, 0, 10};
    s.snap.pet_roamers.push_back(pet);
    StarterFamiliarAnchor a;
    std::string prompt;
    // Category, subtype and count are the three fields the food check depends on; the last three
    // rows below each spoil one of them.
    const auto item = [](uint8_t category, uint8_t kind, uint8_t count) {
        InventoryItem it;
        it.category = category;
        it.subtype = kind;
        it.count = count;
        return it;
    };
    struct Case {
        const char* what;
        InventoryItem carried;
        int store;  // 0 hotbar, 1 the twelve carried, 2 the intake
        const char* prompt;
    };
    // Kind 14 is food only as a reagent: the same number under the weapon category leaves the
    // prompt at "Greet". A count of 0 does too, even with the right category and kind.
    const Case cases[] = {
        {"food 14 on the hotbar", item(kItemCategoryReagent, 14, 1), 0, "[E] Feed Ribcage Cat"},
        {"food 15 carried", item(kItemCategoryReagent, 15, 3), 1, "[E] Feed Ribcage Cat"},
        {"food 14 in the intake", item(kItemCategoryReagent, 14, 2), 2, "[E] Feed Ribcage Cat"},
        {"an empty stack of food", item(kItemCategoryReagent, 14, 0), 0, "[E] Greet Ribcage Cat"},
        {"another reagent", item(kItemCategoryReagent, 13, 5), 1, "[E] Greet Ribcage Cat"},
        {"a weapon of kind 14", item(kItemCategoryWeapon, 14, 1), 0, "[E] Greet Ribcage Cat"},
    };
    for (const Case& c : cases) {
        // The stores are emptied for each row, or food left by an earlier row would still turn a
        // later "Greet" into "Feed".
        s.snap.hotbar = {};
        s.snap.equipped_items = {};
        s.snap.intake = {};
        // The item goes into an inner slot of its store (2, 5 or 7), so a search that looked at
        // the first slot alone would miss it.
        if (c.store == 0) s.snap.hotbar[2] = c.carried;
        if (c.store == 1) s.snap.equipped_items[5] = c.carried;
        if (c.store == 2) s.snap.intake[7] = c.carried;
        ASSERT_TRUE(find_nearby_starter_familiar_client(s.view(ArenaId::GraveyardHub), a, &prompt)) << c.what;
        EXPECT_EQ(prompt, c.prompt) << c.what;
    }
}

TEST(WorldFinders, FamiliarAnchorsMountsAndCorpses) {
    // One Scene runs through the whole test. The familiar, the steed and the warrior's place at
    // (10, 0, 10) stay in force for the steps after them.
    Scene s;
    StarterFamiliarAnchor a;
    std::string prompt;
    // The fixed anchors: 3.2 m across and 2.2 m up or down; the mouse wins a tie.
    s.self.pos = Vec3{-72.0f, 34.38f, -12.75f};  // 3.65 from each
    // The hub's pair stands at x -75.65 and -68.35. From -72 both are 3.65 m off at the same
    // height, so the 3.2 m across is what refuses them.
    EXPECT_FALSE(find_nearby_starter_familiar_client(s.view(ArenaId::GraveyardHub), a, &prompt));
    // From x -73 the spider at -75.65 is 2.65 m away and in reach, while the other anchor is 4.65
    // m away. The 0.38 m difference in height is well inside the band.
    s.self.pos = Vec3{-73.0f, 34.0f, -12.75f};
    ASSERT_TRUE(find_nearby_starter_familiar_client(s.view(ArenaId::GraveyardHub), a, &prompt));
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(prompt, "[E] Greet Tomb Spider");
    s.self.pos = Vec3{0.0f, 0.42f, 3.55f};  // equally far from the crypt's two
    // A null prompt is allowed: the caller then gets the anchor without the text.
    ASSERT_TRUE(find_nearby_starter_familiar_client(s.view(ArenaId::PersonalCrypt), a, nullptr));
    EXPECT_EQ(a.kind, 1);
    // Each arena has its own pair (the open ocean keeps the hub's); an arena
    // without anchors has none.
    for (const auto& [arena, at, kind, yaw] : std::initializer_list<std::tuple<ArenaId, Vec3, uint8_t, float>>{
             {ArenaId::EmptyCryptCell, {-1.65f, 0.38f, -0.85f}, 0, 0.95f},
             {ArenaId::EmptyCryptCell, {1.25f, 0.86f, -0.35f}, 1, -0.75f},
             {ArenaId::OpenOcean, {-75.65f, 34.38f, -12.75f}, 0, 0.45f},
             {ArenaId::OpenOcean, {-68.35f, 34.38f, -12.75f}, 1, -0.45f}}) {
        // Standing right on the expected anchor leaves no doubt which of the pair is meant, so
        // kind, place and yaw can be compared exactly.
        s.self.pos = at;
        ASSERT_TRUE(find_nearby_starter_familiar_client(s.view(arena), a, nullptr)) << static_cast<int>(arena);
        EXPECT_EQ(a.kind, kind);
        EXPECT_EQ(a.pos.x, at.x);
        EXPECT_EQ(a.pos.z, at.z);
        EXPECT_EQ(a.yaw, yaw);
    }
    // This is the spot of the crypt cell's first anchor, found in the loop above; asked for in an
    // arena without anchors it must give nothing.
    s.self.pos = Vec3{-1.65f, 0.38f, -0.85f};
    EXPECT_FALSE(find_nearby_starter_familiar_client(s.view(ArenaId::DungeonFire), a, nullptr));
    // Across, the spider is still 2.65 m away and within 3.2, so the height alone rules it out.
    s.self.pos = Vec3{-73.0f, 37.0f, -12.75f};  // 2.62 above: out of the band
    EXPECT_FALSE(find_nearby_starter_familiar_client(s.view(ArenaId::GraveyardHub), a, nullptr));
    // An owned familiar in the snapshot comes first.
    s.self.pos = Vec3{10, 0, 10};
    GroundPetRoamerNet pet;
    pet.owner_id = 42;
    pet.species = 4;
    pet.position = Vec3{11, 0, 10};
    s.snap.pet_roamers.push_back(pet);
    ASSERT_TRUE(find_nearby_starter_familiar_client(s.view(ArenaId::GraveyardHub), a, &prompt));
    EXPECT_EQ(prompt, "[E] Greet Pirate Parrot");
    // Mounts: a free one within 3.5; riding always counts.
    SkeletalMountNet m;
    // The warrior stands at x 10, so the steed is 3.4 m away, just inside the reach.
    m.position = Vec3{13.4f, 0, 10};
    m.mount_value = 180.0f;  // a summoned steed's hit points
    s.snap.mounts.push_back(m);
    EXPECT_TRUE(is_near_interactable_mount_client(s.view(ArenaId::GraveyardHub)));
    // The same free steed in the same place is not offered in this dungeon, so the arena counts as
    // well as the distance.
    EXPECT_FALSE(is_near_interactable_mount_client(s.view(ArenaId::DungeonFire)));
    // The change goes to the snapshot's own element, because push_back copied m and a change to m
    // would no longer be seen.
    s.snap.mounts[0].rider_id = 9;
    EXPECT_FALSE(is_near_interactable_mount_client(s.view(ArenaId::GraveyardHub)));
    // The steed at hand is still taken by rider 9 and the arena offers no mounts, so the answer
    // can come only from the warrior's own mount_id.
    s.self.mount_id = 5;
    EXPECT_TRUE(is_near_interactable_mount_client(s.view(ArenaId::DungeonFire)));
    // Corpses: lootable ones within 3.5, the nearest.
    LootCorpseSummaryNet c1, c2, c3;
    // From x 10 the corpses are 3, 1 and 4 m away. The nearest is not lootable and the last is
    // past 3.5 m, which leaves container 1.
    c1.container_id = 1, c1.position = Vec3{13, 0, 10}, c1.loot_flags = 1;
    c2.container_id = 2, c2.position = Vec3{11, 0, 10}, c2.loot_flags = 0;  // not lootable
    c3.container_id = 3, c3.position = Vec3{14, 0, 10}, c3.loot_flags = 1;
    s.snap.loot_corpses = {c1, c2, c3};
    const LootCorpseSummaryNet* got = find_nearby_loot_corpse_client(s.view(ArenaId::GraveyardHub), s.self.pos);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->container_id, 1u);
    // The reach is measured from the position passed in, not from the warrior, who still stands
    // beside the corpses. From x 20 the three are 7, 9 and 6 m away.
    EXPECT_EQ(find_nearby_loot_corpse_client(s.view(ArenaId::GraveyardHub), Vec3{20, 0, 10}), nullptr);
}

// At the crypt's and the hub's fixed familiars the prompt says "Feed" only
// while food is carried and a familiar sits on one of the warrior's perches
// (a perch byte of 6 or 7 is empty); without food, or with every perch
// empty, it says "Greet".
TEST(WorldFinders, AFixedFamiliarIsFedWithFoodAndAPerchedFamiliar) {
    struct Case {
        const char* what;
        bool food;
        uint8_t perch;  // the first byte of the skull perch; the other three stay empty
        bool snapshot;
        const char* prompt;
    };
    // A perched familiar is written as 8 with its kind added: 8 | 2 is 10 for the rat and 8 | 0 is
    // 8 for the spider. The spider's row shows that kind 0 counts as a familiar and not as an
    // empty perch.
    const Case cases[] = {
        {"food and a perched rat", true, 8 | 2, true, "[E] Feed Tomb Spider"},
        {"food and a perched spider", true, 8 | 0, true, "[E] Feed Tomb Spider"},
        {"food, every perch empty (7)", true, 7, true, "[E] Greet Tomb Spider"},
        {"food, every perch empty (6)", true, 6, true, "[E] Greet Tomb Spider"},
        {"a perched rat, no food", false, 8 | 2, true, "[E] Greet Tomb Spider"},
        {"no snapshot", true, 8 | 2, false, "[E] Greet Tomb Spider"},
    };
    for (const Case& c : cases) {
        Scene s;
        // 2.65 m from the anchor, in reach in every row; the rows differ in the prompt, never in
        // whether something is found.
        s.self.pos = Vec3{-73.0f, 34.0f, -12.75f};  // beside the hub's spider
        s.self.companion_bytes[0] = c.perch;
        if (c.food) {
            // In rows without food the slot keeps its default contents, since each row has a fresh
            // Scene.
            s.snap.hotbar[4].category = kItemCategoryReagent;
            s.snap.hotbar[4].subtype = 15;
            s.snap.hotbar[4].count = 2;
        }
        InteractView v = s.view(ArenaId::GraveyardHub);
        // Food can't be looked up without a snapshot, so the prompt falls back to "Greet". The
        // fixed anchor itself must still be found, as the assertion below demands.
        if (!c.snapshot) v.snapshot = nullptr;
        StarterFamiliarAnchor a;
        std::string prompt;
        ASSERT_TRUE(find_nearby_starter_familiar_client(v, a, &prompt)) << c.what;
        EXPECT_EQ(prompt, c.prompt) << c.what;
    }
}

// A riderless steed is the key's to mount only while it has hit points
// left and is the arena's or the player's own (its record's owner word), and
// never while the warrior climbs a raid boss.
TEST(WorldFinders, OnlyALivingSteedOfTheArenaOrThePlayerIsMounted) {
    struct Case {
        const char* what;
        float hit_points;
        uint64_t owner;
        uint64_t climbed_boss;
        bool want;
    };
    // Owner 0 is the arena's and 42 the player's, as in the view. The steed at -3 hit points
    // belongs to the player, which shows that ownership does not make up for missing hit points.
    const Case cases[] = {
        {"the arena's steed", 180.0f, 0, 0, true},
        {"the player's own steed", 180.0f, 42, 0, true},
        {"another player's steed", 180.0f, 77, 0, false},
        {"a spent steed", 0.0f, 0, 0, false},
        {"a steed past its last hit point", -3.0f, 42, 0, false},
        {"climbing a raid boss", 180.0f, 0, 9, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.self.pos = Vec3{10, 0, 10};
        // The accessor returns a reference into the warrior's record, so this assignment sets the
        // field. The warrior's mount_id is left alone: a mounted warrior would count as near a
        // mount whatever else holds.
        cf::riding_object_id(s.self) = c.climbed_boss;
        SkeletalMountNet m;
        // 2 m away, inside the 3.5 m reach, and without a rider set, so that hit points, owner and
        // climbing are what decide.
        m.position = Vec3{12, 0, 10};
        m.mount_value = c.hit_points;
        m.mount_word = c.owner;
        s.snap.mounts.push_back(m);
        EXPECT_EQ(is_near_interactable_mount_client(s.view(ArenaId::GraveyardHub)), c.want) << c.what;
    }
}

TEST(WorldFinders, DoorsQuestGiversAndCommandPoints) {
    Scene s;
    // The doors come from the shared hub data, so the test follows the map if its doors are moved.
    const std::vector<HingedDoorDef> doors = arena_hinged_doors(ArenaId::GraveyardHub);
    // Doors that open by themselves are not the key's, so they are passed over. The index k found
    // here also picks the door's angle in the snapshot further down.
    size_t k = 0;
    while (k < doors.size() && doors[k].auto_open) ++k;
    // Stops the test before doors[k] would be read past the end of the list.
    ASSERT_LT(k, doors.size()) << "the hub has a door the key opens";
    {
        const HingedDoorDef& d = doors[k];
        // Half the door's width from the hinge along x and 1 m off in z, which puts the warrior in
        // front of the middle of the leaf.
        s.self.pos = Vec3{d.hinge.x + 0.5f * d.width, d.hinge.y, d.hinge.z + 1.0f};
        // Starts at true so that the false expected below proves the finder wrote it.
        bool open = true;
        EXPECT_TRUE(find_nearby_action_door_client(s.view(ArenaId::GraveyardHub), open));
        EXPECT_FALSE(open);
        // The snapshot carries angles for the first kSnapshotDoorCount doors only, so a door
        // beyond them has no entry to set. An angle of 0.6 is reported as open.
        if (k < kSnapshotDoorCount) {
            s.snap.door_angles[k] = 0.6f;
            EXPECT_TRUE(find_nearby_action_door_client(s.view(ArenaId::GraveyardHub), open));
            EXPECT_TRUE(open);
        }
        // The feet were level with the hinge; this lifts them 0.6 m above the door's top while the
        // place across stays the same.
        s.self.pos.y += d.height + 0.6f;
        EXPECT_FALSE(find_nearby_action_door_client(s.view(ArenaId::GraveyardHub), open));
    }
    // Quest givers: a bot named as one, within 4 across and 2.8 up.
    CombatantState giver = combatant(7, Vec3{3.9f, 0, 0});
    // Being a bot is set apart from the name. The copy made below inherits the flag, so the two
    // NPCs differ in id, name and place.
    cf::status_flags(giver) = cf::kStatusBot;
    std::strncpy(giver.name, "Dockmaster Briggs", sizeof giver.name - 1);
    CombatantState stranger = giver;
    stranger.entity_id = 8;
    // strncpy fills the rest of the given length with zeros, so nothing of the longer name copied
    // from the giver is left behind "Dockhand".
    std::strncpy(stranger.name, "Dockhand", sizeof stranger.name - 1);
    // Nearer than the giver at 3.9 m, so a finder that went by distance alone would return the
    // wrong NPC.
    stranger.pos = Vec3{1, 0, 0};
    s.snap.combatants = {giver, stranger};
    const CombatantState* npc = find_nearby_quest_npc_client(s.view(ArenaId::GraveyardHub), Vec3{0, 0, 0});
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->entity_id, 7u);
    // Across, the giver is still within reach; 2.9 m of height is past the 2.8 allowed.
    EXPECT_EQ(find_nearby_quest_npc_client(s.view(ArenaId::GraveyardHub), Vec3{0, 2.9f, 0}), nullptr);
    // A shattered giver is not offered, and the search must not fall back on the nearby stranger.
    // The vector holds copies, hence the change through the snapshot.
    s.snap.combatants[0].phase = CombatPhase::Shattered;
    EXPECT_EQ(find_nearby_quest_npc_client(s.view(ArenaId::GraveyardHub), Vec3{0, 0, 0}), nullptr);
    // Command points: the door of a constructed steward building.
    IslandBuildingNet b;
    b.kind = 16;
    b.construction_stage = 1;
    b.position = Vec3{0, 0, 0};
    // With a half extent of 2 and no yaw, the door point lies at z 2.55. The checks below add to
    // that: 3.1 m off is in reach and 3.3 m is not.
    b.half_extents = Vec3{2, 2, 2};
    s.snap.has_personal_island = 1;
    s.snap.personal_island.buildings = {b};
    // One view is enough for the checks that follow, because it points at the snapshot and sees
    // the changes made to the building.
    const InteractView v = s.view(ArenaId::PersonalIsland);
    EXPECT_TRUE(near_island_command_point(v, Vec3{0, 0.44f, 2.55f + 3.1f}));
    EXPECT_FALSE(near_island_command_point(v, Vec3{0, 0.44f, 2.55f + 3.3f}));
    s.snap.personal_island.buildings[0].status_flags = 1u << 4;  // ruined
    // Asked at the door point itself, so that the ruined state is the only thing that can refuse
    // it.
    EXPECT_FALSE(near_island_command_point(v, Vec3{0, 0.44f, 2.55f}));
    // Cleared before the turn is tested, or the ruined state would hide whether the door moved
    // with the yaw.
    s.snap.personal_island.buildings[0].status_flags = 0;
    s.snap.personal_island.buildings[0].yaw = 1.5707964f;  // the door turns to +x
    EXPECT_TRUE(near_island_command_point(v, Vec3{2.55f, 0.44f, 0}));
}

// What each outcome of the interact chain sends.
TEST(WorldFinders, QuestGiversByTheirNpcByte) {
    struct Case {
        const char* name;
        const char* npc_name;
        uint8_t npc_byte;  // bits 0-1 disposition, 2-4 role
        bool want;
    };
    // The shift places the role above the two disposition bits: 4 << 2 is 16, role 4 with
    // disposition 0, and 1 << 2 | 1 is 5, role 1 with disposition 1. The rows that are wanted all
    // have disposition 0; with 1 or 2 neither the role nor a giver's name helps.
    const Case cases[] = {
        {"role 1 under any name", "Salt Widow", 1 << 2, true},
        {"role 4 under any name", "Salt Widow", 4 << 2, true},
        {"role 5 needs a giver's name", "Salt Widow", 5 << 2, false},
        {"no role, a giver's name", "Harbor Master Vance", 0, true},
        {"a hostile giver is none", "Harbor Master Vance", 2, false},
        {"a neutral role-1 NPC is none", "Salt Widow", 1 << 2 | 1, false},
    };
    for (const Case& c : cases) {
        Scene s;
        CombatantState npc = combatant(9, Vec3{2.0f, 0, 0});
        cf::status_flags(npc) = cf::kStatusBot;
        // snprintf cuts a name that is too long and still ends it with a zero.
        std::snprintf(npc.name, sizeof npc.name, "%s", c.npc_name);
        cf::hud_bits(npc) = c.npc_byte;
        s.snap.combatants = {npc};
        EXPECT_EQ(find_nearby_quest_npc_client(s.view(ArenaId::GraveyardHub), Vec3{0, 0, 0}) != nullptr, c.want) << c.name;
    }
}

TEST(WorldFinders, GraftableLimbs) {
    // Bits of the severed mask, which is 16 bits wide: the skull is bit 2 and the left thigh bit
    // 8.
    constexpr uint16_t kSkull = 1u << 2, kLeftThigh = 1u << 8;
    struct Case {
        const char* name;
        ArenaId arena;
        uint16_t own_severed;
        LoadoutId own_loadout;
        uint16_t ally_severed;
        uint8_t ally_team;  // the own team is 3
        uint8_t ally_flags;
        float ally_dist;
        uint8_t prop_kind;
        float prop_dist;
        bool want;
    };
    // A loose part must both be in reach and fit what is missing: prop kind 1 is a skull, kind 0 a
    // limb bone. Loose parts count up to between 2.55 and 2.65 m. Loadout 4 is the mender, for
    // whom an ally's missing part counts too. In the first three rows the ally lacks nothing, so
    // only the warrior's own skull can be wanted.
    const Case cases[] = {
        {"own skull, loose skull in reach", ArenaId::GraveyardHub, kSkull, 0, 0, 0, 0, 1.0f, 1, 2.55f, true},
        {"own skull, loose skull out of reach", ArenaId::GraveyardHub, kSkull, 0, 0, 0, 0, 1.0f, 1, 2.65f, false},
        {"own skull, only a limb bone", ArenaId::GraveyardHub, kSkull, 0, 0, 0, 0, 1.0f, 0, 1.0f, false},
        {"mender, team mate's thigh", ArenaId::GraveyardHub, 0, 4, kLeftThigh, 3, 0, 2.75f, 0, 1.0f, true},
        {"no mender: the ally's part is not wanted", ArenaId::GraveyardHub, 0, 0, kLeftThigh, 3, 0, 1.0f, 0, 1.0f, false},
        {"mender, team mate past 2.8 m", ArenaId::GraveyardHub, 0, 4, kLeftThigh, 3, 0, 2.85f, 0, 1.0f, false},
        {"mender, a stranger in the hub", ArenaId::GraveyardHub, 0, 4, kLeftThigh, 5, 0, 1.0f, 0, 1.0f, false},
        {"mender, a player stranger in a dungeon", ArenaId::DungeonFire, 0, 4, kLeftThigh, 5, 0, 1.0f, 0, 1.0f, true},
        {"mender, a dungeon mob", ArenaId::DungeonFire, 0, 4, kLeftThigh, 5, cf::kStatusBot, 1.0f, 0, 1.0f, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.self.team = 3;
        s.self.loadout = c.own_loadout;
        cf::severed_mask(s.self) = c.own_severed;
        // The ally stands along x and the prop along z, so each distance from the warrior at the
        // origin is set on its own.
        CombatantState ally = combatant(2, Vec3{c.ally_dist, 0, 0});
        ally.team = c.ally_team;
        // The two dungeon rows at the end differ in this flag alone: a stranger who is a player
        // may be helped, a bot may not.
        ally.flags = c.ally_flags;
        cf::severed_mask(ally) = c.ally_severed;
        s.snap.combatants.push_back(ally);
        LoosePropNet prop;
        prop.kind = c.prop_kind;
        prop.pos = Vec3{0, 0, c.prop_dist};
        s.snap.loose_props.push_back(prop);
        EXPECT_EQ(has_graftable_limb_nearby(s.view(c.arena)), c.want) << c.name;
        // The same warrior with the snapshot taken away: even in the rows that found a part, the
        // answer must be a plain no.
        InteractView none = s.view(c.arena);
        none.snapshot = nullptr;
        EXPECT_FALSE(has_graftable_limb_nearby(none)) << c.name << " without a snapshot";
    }
}

TEST(WorldFinders, BoardingFromTheWater) {
    // The reach grows with the hull, to 5.5 m past the half-length: 6 + 5.5 = 11.5 for the cutter
    // (hull 0) and 10 + 5.5 = 15.5 for the brig (hull 3). The brig's row would be out of reach for
    // a cutter.
    struct Case {
        const char* name;
        ArenaId arena;
        uint8_t hull;
        float dist, own_y;
        uint8_t ship_flags;
        uint64_t aboard;
        bool want;
    };
    // Half-lengths: cutter 6 m, brig 10 m.
    const Case cases[] = {
        {"cutter at its reach", ArenaId::GraveyardHub, 0, 11.5f, 0.0f, 0, 0, true},
        {"cutter past its reach", ArenaId::GraveyardHub, 0, 11.6f, 0.0f, 0, 0, false},
        {"brig reaches further", ArenaId::OpenOcean, 3, 15.5f, 0.0f, 0, 0, true},
        {"standing above the water", ArenaId::GraveyardHub, 0, 3.0f, 0.2f, 0, 0, false},
        {"a ship barred from the water", ArenaId::GraveyardHub, 0, 3.0f, 0.0f, shipf::kFlagSinking, 0, false},
        {"already aboard a ship", ArenaId::GraveyardHub, 0, 3.0f, 0.0f, 0, 77, false},
        {"an arena without ships", ArenaId::DungeonFire, 0, 3.0f, 0.0f, 0, 0, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.self.pos.y = c.own_y;
        // Any ship the warrior is aboard rules out boarding: the row uses id 77, while the ship in
        // the water is 5.
        cf::ship_id(s.self) = c.aboard;
        ShipState ship;
        ship.ship_id = 5;
        ship.hull_class = c.hull;
        ship.flags = c.ship_flags;
        ship.pos = Vec3{c.dist, 0, 0};
        s.snap.ships.push_back(ship);
        EXPECT_EQ(is_near_afloat_ship_to_board(s.view(c.arena)), c.want) << c.name;
    }
    Scene s;
    s.snap.ships.push_back(ShipState{});
    // Pocket mode switches boarding off in an arena where the rows above do allow it.
    InteractView pocket = s.view(ArenaId::GraveyardHub);
    pocket.pocket_mode = true;
    EXPECT_FALSE(is_near_afloat_ship_to_board(pocket));
}

TEST(WorldFinders, MantleLedgeFromTheHarbourWater) {
    // Wading off the hub's west shore, 1.2 m deep; the ledge lies behind it at yaw 0, ahead at yaw pi.
    const MantleWorld hub{IslandBiome::HomeFjord, kHubSeed, 0, nullptr, nullptr, 0, 0, 0};
    struct Case {
        const char* name;
        float yaw;
        uint64_t aboard, mount;
        uint8_t flags;
        Vec3 pos;
        bool want;
    };
    const Vec3 wading{-75.0f, -1.56f, 46.0f};
    // Each row after the first changes a single thing from it: the heading, the ship, the mount,
    // the crawl or the place.
    const Case cases[] = {
        {"facing the ledge", 3.14159265f, 0, 0, 0, wading, true},
        {"facing open water", 0.0f, 0, 0, 0, wading, false},
        {"aboard a ship", 3.14159265f, 9, 0, 0, wading, false},
        {"mounted", 3.14159265f, 0, 9, 0, wading, false},
        {"crawling", 3.14159265f, 0, 0, cf::kStatusCrawling, wading, false},
        {"on dry ground", 3.14159265f, 0, 0, 0, Vec3{16.0f, 9.5f, 4.0f}, false},
    };
    for (const Case& c : cases) {
        Scene s;
        s.self.pos = c.pos;
        s.self.yaw = c.yaw;
        cf::ship_id(s.self) = c.aboard;
        s.self.mount_id = c.mount;
        // The flag is added to those already set. The cast is there because | on two bytes gives
        // an int.
        s.self.flags = static_cast<uint8_t>(s.self.flags | c.flags);
        EXPECT_EQ(is_near_water_mantle_ledge(s.view(ArenaId::GraveyardHub), hub), c.want) << c.name;
    }
}

// A generated level's floors count only up to a query height just under two
// metres above the water: a shelf higher than that must not hide the ledge
// under it.
TEST(WorldFinders, MantleLedgeQueriesFloorsFromJustAboveTheWater) {
    Scene s;
    s.self.pos = Vec3{-75.0f, -1.56f, 46.0f};
    // The test above shows that the hub offers no ledge from this spot at yaw 0, so a ledge found
    // here must come from the slabs of the layout.
    s.self.yaw = 0.0f;  // the probes run toward -z
    const MantleWorld hub{IslandBiome::HomeFjord, kHubSeed, 0, nullptr, nullptr, 0, 0, 0};
    CombatantState probe;
    probe.pos = s.self.pos;
    // The water's height is asked for at the warrior's place instead of being written down, and
    // the slabs below are set relative to it.
    const float surface =
        evaluate_aquatic_environment(ArenaId::GraveyardHub, hub.biome, hub.seed, probe, nullptr, 0).water_surface_y;
    // A walkable slab 0.2 m thick whose upper face lies at the given height: the centre is 0.1
    // below it and the half height is 0.1. Along z it runs from 42.0 to 45.5, which ends half a
    // metre short of the warrior at 46.
    auto slab = [&](float top) {
        ProcgenVolume v;
        v.center = Vec3{-75.0f, top - 0.1f, 43.75f};  // under the probes, clear of the warrior's own spot
        v.half_extents = Vec3{3.0f, 0.1f, 1.75f};
        v.walkable = 1;
        return v;
    };
    struct Case {
        const char* name;
        float shelf_above_surface;  // 0: no shelf
        bool want;
    };
    // The ledge at 1 m above the water is there in every row. A shelf the query reaches is taken
    // as the floor in its place and is no ledge to climb to, so the answer turns to no; a shelf
    // above the query goes unseen and the ledge counts again.
    const Case cases[] = {
        {"ledge alone", 0.0f, true},
        {"shelf above the query reach", 2.55f, true},
        {"shelf within the query reach", 2.35f, false},
    };
    for (const Case& c : cases) {
        ProcgenLayout layout;
        ProcgenVolume bed = slab(s.self.pos.y);  // the level's floor under the wading warrior
        // Moved from under the probes to z 46 to 48, so the bed starts at the warrior's own z and
        // stays clear of the ledge slab.
        bed.center.z = 47.0f;
        bed.half_extents.z = 1.0f;
        layout.volumes.push_back(bed);
        layout.volumes.push_back(slab(surface + 1.0f));
        if (c.shelf_above_surface > 0.0f) layout.volumes.push_back(slab(surface + c.shelf_above_surface));
        MantleWorld w = hub;
        // The world keeps a pointer to this row's layout, which must therefore stay alive until
        // the finder has returned.
        w.layout = &layout;
        EXPECT_EQ(is_near_water_mantle_ledge(s.view(ArenaId::GraveyardHub), w), c.want) << c.name;
    }
}

TEST(WorldFinders, GrappleTapGrabsOrTakesTheHook) {
    const Vec3 at{0.0f, 0.0f, 0.0f};  // at the origin the exact reaches square exactly
    auto prop = [&](uint8_t kind, float dx) {
        LoosePropNet p;
        p.kind = kind;
        p.pos = Vec3{at.x + dx, at.y, at.z};
        return p;
    };
    // Empty while the rows run; the hook is put in only after them. The plan takes the bar as a
    // pointer and a count.
    std::array<InventoryItem, 9> bar{};
    struct Row {
        const char* name;
        std::vector<LoosePropNet> props;
        bool bag_full, empty_handed;
        GrappleTap want;
        bool one_slot_free = false;
    };
    // The reaches are exclusive: a prop at exactly 2.6 m, or gear at exactly 2.2 m, is left alone
    // and the tap goes to the hotbar. Gear needs a free bag slot, and empty hands do not help a
    // shield; a weapon prop (kind 4) can go into free hands when the bag is full.
    const Row rows[] = {
        {"a grabbable prop at 2.59 m", {prop(kPropGrabbable, 2.59f)}, false, false, GrappleTap::Grab},
        {"a grabbable prop at 2.61 m", {prop(kPropGrabbable, 2.61f)}, false, false, GrappleTap::Hotbar},
        {"a shield (gear) at 2.19 m", {prop(3, 2.19f)}, false, false, GrappleTap::Grab},
        {"a shield at 2.21 m", {prop(3, 2.21f)}, false, false, GrappleTap::Hotbar},
        {"a shield with the bag full", {prop(3, 1.0f)}, true, true, GrappleTap::Hotbar},
        {"a shield with one bag slot free", {prop(3, 1.0f)}, true, true, GrappleTap::Grab, true},
        {"a grabbable prop at exactly 2.6 m", {prop(kPropGrabbable, 2.6f)}, false, false, GrappleTap::Hotbar},
        {"a shield at exactly 2.2 m", {prop(3, 2.2f)}, false, false, GrappleTap::Hotbar},
        {"a weapon prop with the bag full, hands busy", {prop(4, 1.0f)}, true, false, GrappleTap::Hotbar},
        {"a weapon prop with the bag full, hands free", {prop(4, 1.0f)}, true, true, GrappleTap::Grab},
        {"a weapon prop, bag not full", {prop(4, 1.0f)}, false, false, GrappleTap::Grab},
        {"a reagent pouch (fill not carried)", {prop(27, 1.0f)}, false, false, GrappleTap::Hotbar},
    };
    for (const Row& r : rows) {
        Scene s;
        s.self.pos = at;
        s.self.flags = static_cast<uint8_t>(r.empty_handed ? cf::kStatusEmptyHanded : 0);
        s.snap.loose_props = r.props;
        // A slot counts as taken by its category, so filling in that one field is enough to make
        // the bag full.
        for (InventoryItem& item : s.snap.intake) item.category = r.bag_full ? kItemCategoryWeapon : kItemCategoryEmpty;
        // The free slot is the last one, so the search for room has to go through the whole bag.
        if (r.bag_full && r.one_slot_free) s.snap.intake.back().category = kItemCategoryEmpty;
        const GrappleTapPlan p = plan_grapple_tap(s.view(ArenaId::GraveyardHub), bar.data(), bar.size());
        EXPECT_EQ(p.action, r.want) << r.name;
    }
    // The hook: the first hotbar slot holding it, else slot index 3; no warrior: only the toggle.
    Scene s;
    // With no prop in reach and no hook on the bar, the plan names the fallback slot.
    EXPECT_EQ(plan_grapple_tap(s.view(ArenaId::GraveyardHub), bar.data(), bar.size()).hotbar_slot,
              kGrappleHookFallbackSlot);
    bar[6] = InventoryItem{kItemCategoryWeapon, kWeaponGrapplingHook, 0, 1, 0, 0};
    // A second hook behind the first, so that the 6 expected below shows the earlier slot wins.
    bar[7] = bar[6];
    EXPECT_EQ(plan_grapple_tap(s.view(ArenaId::GraveyardHub), bar.data(), bar.size()).hotbar_slot, 6);
    s.self.custom_class = 1;  // the hook already in hand: slot index 0
    s.self.main_weapon = kWeaponGrapplingHook;
    // The bar still holds hooks in slots 6 and 7, so an answer of 0 shows that the hand goes
    // before the bar.
    EXPECT_EQ(plan_grapple_tap(s.view(ArenaId::GraveyardHub), bar.data(), bar.size()).hotbar_slot, 0);
    // The loose bone club in hand frees the hands for a weapon prop with the bag full.
    s.self.main_weapon = kWeaponLooseBoneClub;
    s.self.pos = Vec3{};
    s.snap.loose_props.push_back(LoosePropNet{});
    s.snap.loose_props.back().kind = 4;
    // With the bag full, a weapon prop can be grabbed only by free hands. The empty-handed flag is
    // not set here, so it is the club that makes them count as free.
    for (InventoryItem& item : s.snap.intake) item.category = kItemCategoryWeapon;
    EXPECT_EQ(plan_grapple_tap(s.view(ArenaId::GraveyardHub), bar.data(), bar.size()).action, GrappleTap::Grab);
    // The prop that was just planned as a grab is still there; without a warrior the plan must not
    // get as far as looking at it.
    InteractView none = s.view(ArenaId::GraveyardHub);
    none.self = nullptr;
    EXPECT_EQ(plan_grapple_tap(none, bar.data(), bar.size()).action, GrappleTap::Toggle);
    // Taken afresh, because the earlier copy has lost its warrior; this checks the missing
    // snapshot on its own.
    none = s.view(ArenaId::GraveyardHub);
    none.snapshot = nullptr;
    EXPECT_EQ(plan_grapple_tap(none, bar.data(), bar.size()).action, GrappleTap::Toggle);
}

TEST(WorldFinders, WhatTheTouchChainSends) {
    using input::TouchInteract;
    // The facts are filled in for several outcomes at once and stay the same for every row, so a
    // message must be chosen by the outcome and not by which facts happen to be present. The
    // differing values show up again in the messages: bind kind 3, NPC 77, corpse 12, loadout 2.
    InteractFacts f;
    f.vault_bindable = true;
    f.vault_bind_kind = 3;
    f.quest_npc_id = 77;
    f.corpse_id = 12;
    f.take_all = true;
    f.rack_loadout = 2;
    struct Case {
        TouchInteract outcome;
        int equips;
        uint8_t first_action, second_action;
        bool island;
        uint8_t island_action;
        bool registrar, quest, loot;
    };
    // The vault chest sends two equips, action 10 and then 14 for the binding. The last three
    // outcomes plan no message at all.
    const Case cases[] = {
        {TouchInteract::ArmourStand, 1, 10, 0, false, 0, false, false, false},
        {TouchInteract::VaultChest, 2, 10, 14, false, 0, false, false, false},
        {TouchInteract::ReleaseCommand, 0, 0, 0, true, 15, false, false, false},
        {TouchInteract::TakeCommand, 0, 0, 0, true, 14, false, false, false},
        {TouchInteract::SeaRegistrar, 0, 0, 0, false, 0, true, false, false},
        {TouchInteract::QuestNpc, 0, 0, 0, false, 0, false, true, false},
        {TouchInteract::LootCorpse, 0, 0, 0, false, 0, false, false, true},
        {TouchInteract::LoadoutRack, 1, 5, 0, false, 0, false, false, false},
        {TouchInteract::InteractInput, 0, 0, 0, false, 0, false, false, false},
        {TouchInteract::Merchant, 0, 0, 0, false, 0, false, false, false},
        {TouchInteract::CommandPoint, 0, 0, 0, false, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        const InteractMessages m = plan_touch_interact_messages(static_cast<uint8_t>(c.outcome), f);
        // Fatal on a mismatch, so the entries of equips are not read when the count is wrong.
        ASSERT_EQ(m.equip_count, c.equips);
        // The braces keep the if and else inside the gtest macro from pairing with this if.
        if (c.equips > 0) { EXPECT_EQ(m.equips[0].action, c.first_action); }
        if (c.equips > 1) {
            EXPECT_EQ(m.equips[1].action, c.second_action);
            // The vault_bind_kind given in the facts, carried in the index of the second equip.
            EXPECT_EQ(m.equips[1].index, 3);
        }
        EXPECT_EQ(m.island, c.island);
        if (c.island) { EXPECT_EQ(m.island_action.action, c.island_action); }
        EXPECT_EQ(m.registrar, c.registrar);
        EXPECT_EQ(m.quest, c.quest);
        EXPECT_EQ(m.loot, c.loot);
    }
    // The table checks which messages are sent; from here on their contents are compared with the
    // facts.
    const InteractMessages q = plan_touch_interact_messages(static_cast<uint8_t>(TouchInteract::QuestNpc), f);
    EXPECT_EQ(q.quest_action.action, 6);
    EXPECT_EQ(q.quest_action.npc_id, 77u);
    const InteractMessages l = plan_touch_interact_messages(static_cast<uint8_t>(TouchInteract::LootCorpse), f);
    EXPECT_EQ(l.loot_action.container_id, 12u);
    EXPECT_TRUE(l.loot_action.take_all);
    EXPECT_EQ(l.loot_action.action, LootActionKind::Open);
    const InteractMessages r = plan_touch_interact_messages(static_cast<uint8_t>(TouchInteract::LoadoutRack), f);
    EXPECT_EQ(r.equips[0].choice, 2);
    // With nothing to bind, the chest drops its second equip: the count goes from 2 in the table
    // to 1.
    f.vault_bindable = false;
    EXPECT_EQ(plan_touch_interact_messages(static_cast<uint8_t>(TouchInteract::VaultChest), f).equip_count, 1);
}

}  // namespace
}  // namespace tw
