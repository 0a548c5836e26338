/*
 * Exercises what the hub reports to the backend about a warrior's build, vault and quests, and how
 * stored quest state is read back. An emit call turns session state into a VeskSyncEvent: the
 * first goes to the hub's queue at once, later ones merge into one pending event on the session
 * until a one-second cooldown ends. Tests drain that queue to see what was sent. A session must be
 * backed, and for its stores also have its vault loaded, before anything is queued. The JSON tests
 * call the serializers and the quest parser directly, without a hub.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "server/hub/travel/region_manager.h"
#include "server/hub/backend/sync_json.h"
#include "support/backed_player.h"

namespace tw {
namespace {

struct BackedHub : ::testing::Test {
    RegionManager hub{0};
    void SetUp() override {
        hub.ticket_secret = "build-sync-secret";
        testing::admit_backed_player(hub, 1, "w-1");
        hub.crypt_fetch_requests.clear();
        // No backend answers in these tests, so the flag is set by hand; without it
        // emit_vault_and_armory_sync queues nothing.
        session().vault_loaded = true;
    }
    RegionManager::PlayerSession& session() { return hub.sessions.at(1); }
};

TEST_F(BackedHub, ThreeBuildSyncsWithinOneSecondGiveTwoEvents) {
    hub.emit_vault_and_armory_sync(session(), nullptr, false, false);
    hub.emit_vault_and_armory_sync(session(), nullptr, false, false);
    hub.emit_vault_and_armory_sync(session(), nullptr, false, false);
    // The pending event carries the key of the latest call. It is read now because the event
    // leaves the session when it is flushed.
    const std::string third_key = session().pending_build_sync.idempotency_key;
    std::vector<VeskSyncEvent> first = hub.drain_sync_events(true);
    ASSERT_EQ(first.size(), 1u) << "the first goes at once, the others wait for the second to end";
    EXPECT_EQ(first[0].warrior_id, "w-1");
    EXPECT_FALSE(first[0].vault_json.empty());
    EXPECT_TRUE(session().build_sync_pending);
    // 59 calls of a sixtieth of a second stay just short of the cooldown; the next loop allows up
    // to three more, so the test does not hang on one exact tick.
    for (int i = 0; i < 59 && hub.sync_events.empty(); ++i) hub.step(1);
    EXPECT_TRUE(hub.sync_events.empty()) << "nothing before the second is over";
    for (int i = 0; i < 3 && hub.sync_events.empty(); ++i) hub.step(1);
    std::vector<VeskSyncEvent> second = hub.drain_sync_events(true);
    ASSERT_EQ(second.size(), 1u) << "the second and third merged into one";
    EXPECT_EQ(second[0].idempotency_key, third_key);
    EXPECT_FALSE(session().build_sync_pending);
}

TEST_F(BackedHub, KeysCountAcrossPrefixesAndNameAnonForNoSubject) {
    // A new hub starts its key counter at 1, whatever the fixture's hub has already used. The
    // counter is shared by all prefixes, so the quest key below gets 2.
    RegionManager fresh(0);
    const std::string a = fresh.next_sync_key("equip", "w-1");
    EXPECT_EQ(a, "equip:w-1:" + fresh.server_instance_id + ":1");
    EXPECT_EQ(fresh.next_sync_key("quest", ""), "quest:anon:" + fresh.server_instance_id + ":2");
    EXPECT_NE(RegionManager(0).server_instance_id, fresh.server_instance_id);
    // The stored number is far above any clock reading, so the next one has to come from adding
    // one to it. The sequence keeps rising this way.
    fresh.loadout_seq = UINT64_MAX / 2;  // a clock that went back
    EXPECT_EQ(fresh.next_loadout_seq(), UINT64_MAX / 2 + 1);
}

TEST_F(BackedHub, QueueMergeOnlyIntoANewestPureEventOfTheWarrior) {
    VeskSyncEvent old_pure{};
    old_pure.warrior_id = "w-9";
    old_pure.idempotency_key = "a";
    VeskSyncEvent kills{};
    kills.warrior_id = "w-9";
    kills.kills = 2;
    // The order matters: the event with kills is the newest for w-9, so the mergeable one before
    // it must not be reached.
    hub.sync_events = {old_pure, kills};
    VeskSyncEvent pure{};
    pure.warrior_id = "w-9";
    pure.idempotency_key = "b";
    hub.enqueue_coalesced_build_sync(pure);
    EXPECT_EQ(hub.sync_events.size(), 3u) << "the newest entry of the warrior carries kills: appended";

    VeskSyncEvent q100{};
    q100.warrior_id = "w-7";
    q100.loadout_seq = 100;
    q100.quest_state_json = "A";
    hub.sync_events = {q100};
    VeskSyncEvent q90{};
    q90.warrior_id = "w-7";
    q90.loadout_seq = 90;
    q90.quest_state_json = "B";
    q90.idempotency_key = "k90";
    // The two events merge field by field: the higher sequence 100 and its quest state "A" stay,
    // while the key is taken from the event that arrived last.
    hub.enqueue_coalesced_build_sync(q90);
    ASSERT_EQ(hub.sync_events.size(), 1u);
    EXPECT_EQ(hub.sync_events[0].quest_state_json, "A") << "an older quest state never replaces a newer one";
    EXPECT_EQ(hub.sync_events[0].loadout_seq, 100u);
    EXPECT_EQ(hub.sync_events[0].idempotency_key, "k90");

    VeskSyncEvent nameless{};
    nameless.warrior_name = "x";
    hub.enqueue_coalesced_build_sync(nameless);
    // Two identical events without a warrior id both join the queue, next to the one from w-7,
    // which makes three.
    hub.enqueue_coalesced_build_sync(nameless);
    EXPECT_EQ(hub.sync_events.size(), 3u) << "an event without warrior id is never merged";
}

TEST_F(BackedHub, FlushWithNothingHeldLeavesTheCooldownAndUnbackedSessionsSendNothing) {
    // With no event held back, a flush must neither restart nor clear a cooldown that is still
    // running.
    session().build_sync_cooldown = 0.5f;
    hub.flush_session_build_sync(session());
    EXPECT_FLOAT_EQ(session().build_sync_cooldown, 0.5f);
    session().vesk_backed = false;
    hub.emit_vault_and_armory_sync(session(), nullptr, false, false);
    hub.emit_quest_state_vesk_sync(session());
    EXPECT_TRUE(hub.sync_events.empty());
    // Backing is restored so that vault_loaded is the only condition left to stop the event.
    session().vesk_backed = true;
    session().vault_loaded = false;
    hub.emit_vault_and_armory_sync(session(), nullptr, false, false);
    EXPECT_TRUE(hub.sync_events.empty()) << "no stores before the backend's copy has arrived";
}

TEST_F(BackedHub, LoadoutEventsCarryANullBuildAndEquipEventsTheWornOne) {
    const CombatantState* st = hub.region_sim(1)->find_player_combatant(1);
    ASSERT_NE(st, nullptr);
    // With the last argument true the event is a loadout event. Its build is the JSON text "null",
    // not an empty string.
    hub.emit_vault_and_armory_sync(session(), st, true, true);
    std::vector<VeskSyncEvent> ev = hub.drain_sync_events(true);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].build_config_json, "null");
    EXPECT_EQ(ev[0].idempotency_key.rfind("loadout:w-1:", 0), 0u);
    EXPECT_EQ(ev[0].equipped_loadout, st->loadout);
    // The changed copy is passed in while the region's combatant stays as it was, so the event
    // must be built from the argument.
    CombatantState custom = *st;
    custom.custom_class = 1;
    custom.main_weapon = 14;
    // The first event started the cooldown; without this reset the second would be held on the
    // session and the drain would return nothing.
    session().build_sync_cooldown = 0.0f;
    hub.emit_vault_and_armory_sync(session(), &custom, true, false);
    ev = hub.drain_sync_events(true);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].idempotency_key.rfind("equip:w-1:", 0), 0u);
    // The combatant's weapon 14 is written as mainWeapon 1, so the number is translated on the way
    // out and not copied.
    EXPECT_EQ(ev[0].build_config_json.rfind("{\"mainWeapon\":1,", 0), 0u) << ev[0].build_config_json;
}

// A loadout picked in the personal crypt reaches the backend on the next
// input, once; the same change in the hub is not this rule's to report.
TEST_F(BackedHub, ALoadoutPickedInThePersonalCryptIsSyncedOnTheNextInput) {
    struct Case { const char* name; bool in_crypt; bool backed; size_t events; };
    for (const Case& c : {Case{"crypt", true, true, 1}, Case{"hub", false, true, 0}, Case{"guest", true, false, 0}}) {
        RegionManager h{0};
        h.ticket_secret = "crypt-build-secret";
        testing::admit_backed_player(h, 1, "w-1");
        RegionManager::PlayerSession& s = h.sessions.at(1);
        s.vault_loaded = true;
        s.build_applied = true;
        s.vesk_backed = c.backed;
        if (c.in_crypt) {
            ASSERT_TRUE(h.transfer_player(1, 10001, ArenaId::PersonalCrypt, "crypt", false, Vec3{}, 0.0f, false));
            ASSERT_EQ(s.region_id, 10001u) << c.name;
        }
        // Throws away whatever admission and the transfer queued, so the count below covers the
        // loadout change alone.
        h.drain_sync_events(true);
        ArenaSim* region = h.region_sim(s.region_id);
        ASSERT_NE(region, nullptr);
        // The pick has to differ from synced_loadout, or there would be no change to report.
        const uint8_t picked = s.synced_loadout == 3 ? 2 : 3;
        // This changes the combatant in the region, not the session; the session catches up when
        // the next input is applied.
        ASSERT_TRUE(region->apply_authoritative_build(1, picked, nullptr)) << c.name;
        ClientInputMsg in{};
        h.apply_player_input(1, in);
        // The second input finds synced_loadout already equal to the pick, so it must not add
        // another event.
        h.apply_player_input(1, in);
        const std::vector<VeskSyncEvent> ev = h.drain_sync_events(true);
        ASSERT_EQ(ev.size(), c.events) << c.name;
        if (c.events == 0) continue;
        EXPECT_EQ(ev[0].idempotency_key.rfind("loadout:w-1:", 0), 0u) << ev[0].idempotency_key;
        EXPECT_EQ(ev[0].equipped_loadout, picked);
        EXPECT_EQ(s.loadout, picked);
        EXPECT_EQ(s.synced_loadout, picked);
    }
}

// Banking fills the vault up to its 256 items: stacks top up first, then new
// ones go in while there is room, and what finds none returns to the intake.
TEST_F(BackedHub, BankingFillsTheVaultToItsCapAndReturnsTheRest) {
    constexpr InventoryItem kDust{4, 3, 0, 1, 0xF030, 0};
    auto dust = [&](uint8_t n) { InventoryItem it = kDust; it.count = n; return it; };
    // 254 other items and one dust stack of 100 take 255 of the 256 places, which leaves one free
    // place and 27 units of room in the stack.
    session().vault.assign(254, InventoryItem{1, 0, 0, 1, 0xF001, 0});
    session().vault.push_back(dust(100));
    ArenaSim& region = *hub.region_sim(session().region_id);
    auto* intake = region.find_player_intake_mut(1);
    ASSERT_NE(intake, nullptr);
    // Emptied first so that the intake holds exactly 127 + 127 + 46 = 300 dust.
    intake->fill(InventoryItem{});
    (*intake)[0] = dust(127);
    (*intake)[1] = dust(127);
    (*intake)[2] = dust(46);
    // Clears earlier chat lines, so the "Vault is full" line found below must come from this
    // flush.
    hub.drain_chat_relays();
    // Of the 300 dust, 27 bring the stack of 100 up to 127 and 127 fill the last free place; the
    // other 146 go back to the intake.
    EXPECT_FALSE(hub.flush_intake_into_session_vault(1, session(), region, true)) << "not everything fitted";
    const std::vector<InventoryItem>& v = session().vault;
    ASSERT_EQ(v.size(), 256u);
    EXPECT_EQ(v[254].count, 127) << "the stack in the vault topped up";
    EXPECT_EQ(v[255].count, 127) << "one new stack in the last place, topped up in turn";
    uint32_t back = 0;
    // The amount is read from the low seven bits of count, which hold at most 127, the size of a
    // full stack.
    for (const InventoryItem& it : *intake) back += it.category == kDust.category ? (it.count & 0x7F) : 0;
    EXPECT_EQ(back, 300u - 27u - 127u) << "the rest is back in the intake";
    bool full_line = false;
    for (const auto& r : hub.drain_chat_relays())
        full_line |= r.relay.text == "Vault is full (256/256) - excess spoils remain unbanked.";
    EXPECT_TRUE(full_line);
}

TEST(SyncJson, StoresAreWrittenAsTheBackendKeepsThem) {
    SavedBuildConfig starter{};
    starter.has_build = 1;
    starter.mainWeapon = 0;
    starter.offhand = 1;
    starter.spellElement = 1;
    starter.beltSidearm = 3;
    std::strcpy(starter.standName, "I. Skirmisher");
    EXPECT_EQ(serialize_saved_build_json(starter),
              R"({"mainWeapon":0,"offhand":1,"spellElement":1,"beltSidearm":3,"boneArmor":[0,0,0,0,0,0,0,0,0,0,0,0],)"
              R"("slotItemDefIds":[61441,61450,61444,0,0,0,0,0,0],"standName":"I. Skirmisher"})");
    SavedBuildConfig odd = starter;
    // The same number 21 is handled differently by field: as main weapon it is written as 4 with
    // slot id 0, as belt sidearm it becomes null.
    odd.mainWeapon = 21;
    odd.beltSidearm = 21;
    std::strcpy(odd.standName, "a\"b\x07");
    const std::string j = serialize_saved_build_json(odd);
    EXPECT_NE(j.find("\"mainWeapon\":4"), std::string::npos);
    EXPECT_NE(j.find("\"beltSidearm\":null"), std::string::npos);
    EXPECT_NE(j.find("\"slotItemDefIds\":[0,"), std::string::npos) << "weapon 21 gets slot id 0";
    EXPECT_NE(j.find(R"("standName":"a\"b")"), std::string::npos) << "quote escaped, control byte dropped";

    std::array<SavedBuildConfig, kArmoryStandCount> stands{};
    // A stand with a name but no build is written as an object holding just the name; untouched
    // stands become null, which keeps every stand at its index.
    std::strcpy(stands[1].standName, "I. Skirmisher");
    EXPECT_EQ(serialize_armory_stands_json(stands), R"([null,{"standName":"I. Skirmisher"},null,null,null])");
    // The values 255 and 16 are written as null in their own positions, so the list keeps its
    // length.
    EXPECT_EQ(serialize_field_sack_slots_json({2, 255, 16}), "[2,null,null]");
    EXPECT_EQ(serialize_custom_classes_json({}), "[]");
    CustomClassConfig off{};
    off.enabled = 1;  // build not in use: left out
    EXPECT_EQ(serialize_custom_classes_json({off}), "[]");
    // The blank second item is left out. In the first, a count of 0 is written as 1 and an item id
    // of 0 is replaced by a real one.
    EXPECT_EQ(serialize_vault_json({InventoryItem{1, 2, 0, 0, 0, 7}, InventoryItem{}}),
              R"([{"category":1,"subtype":2,"targetBone":0,"count":1,"itemDefId":61443,"itemSeed":7}])");
}

TEST(SyncJson, QuestStateRoundTripAndTolerantReading) {
    goals::GoalTracker empty;
    EXPECT_EQ(serialize_quest_state_json(empty), R"({"v":1,"pinned":[],"goals":[]})");
    goals::GoalTracker many;
    // The tracker goes past each limit of the document: 40 goals are cut to 32, twelve steps to
    // eight progress values and six pins to five.
    for (uint32_t i = 1; i <= 40; ++i) {
        goals::ActiveGoalState g{};
        g.id = i;
        g.status = goals::kStatusActive;
        g.step_count = 12;
        many.goals.push_back(g);
    }
    many.pinned = {1, 2, 3, 4, 5, 6};
    const std::string doc = serialize_quest_state_json(many);
    EXPECT_NE(doc.find("\"pinned\":[1,2,3,4,5]"), std::string::npos);
    EXPECT_NE(doc.find("\"id\":32,"), std::string::npos);
    EXPECT_EQ(doc.find("\"id\":33,"), std::string::npos);
    EXPECT_NE(doc.find("\"progress\":[0,0,0,0,0,0,0,0]"), std::string::npos) << "eight values for twelve steps";

    goals::GoalTracker t;  // the built-in quests: 1 has six steps, 8 does not exist
    // Values out of range are adjusted, not refused: step 9 becomes the quest's last step 6,
    // progress 70000 stops at 65535 and -5 loses its sign. The goal gives neither status nor ink
    // mask, and these read as 0 and 1.
    EXPECT_TRUE(parse_quest_state_json(
        R"({"v":1,"pinned":[1,8],"goals":[{"id":1,"step":9,"progress":[70000,-5,3]},{"id":8,"status":1},)"
        R"({"id":2,"status":6},{"id":0}]})",
        0, t));
    ASSERT_EQ(t.goals.size(), 1u) << "unknown quest 8, status 6 and id 0 skipped";
    EXPECT_EQ(t.goals[0].step, 6);
    EXPECT_EQ(t.goals[0].status, 0);
    EXPECT_EQ(t.goals[0].ink_mask, 1);
    EXPECT_EQ(t.goals[0].progress[0], 65535);
    EXPECT_EQ(t.goals[0].progress[1], 5);
    EXPECT_EQ(t.goals[0].progress[2], 3);
    EXPECT_EQ(t.pinned, (std::vector<uint32_t>{1})) << "a skipped goal is not pinned";
    goals::GoalTracker keep = t;
    // Text after the closing brace and a document without "goals" are both refused, and the goal
    // already in the tracker survives.
    EXPECT_FALSE(parse_quest_state_json("{\"v\":1}\"x", 0, keep));
    EXPECT_FALSE(parse_quest_state_json(R"({"v":1,"pinned":[]})", 0, keep));
    EXPECT_EQ(keep.goals.size(), 1u);
}

// The stored goals come back as the session player's own: the new tracker and
// every restored goal carry the player id, not a blank owner.
TEST_F(BackedHub, HydratedQuestStateBelongsToTheSessionsPlayer) {
    // The document names no player, so the id found on the tracker and its goals can come only
    // from the session.
    ASSERT_TRUE(hub.apply_hydrated_quest_state_json(
        session(), R"({"v":1,"pinned":[1],"goals":[{"id":1,"status":1,"step":2},{"id":2,"status":1}]})"));
    const goals::GoalTracker& t = session().goal_tracker;
    EXPECT_EQ(t.player_id, 1u);
    // The count is asserted first, because the loop below would pass without checking anything on
    // an empty list.
    ASSERT_EQ(t.goals.size(), 2u);
    for (const goals::ActiveGoalState& g : t.goals) EXPECT_EQ(g.player_id, 1u) << "goal " << g.id;
}

}  // namespace
}  // namespace tw
