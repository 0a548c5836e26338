/*
 * Checks the text side of a sync event: which fields serialize_sync_json writes, in which order
 * and with what escaping, and how the warrior key is read back out of a finished body. Events are
 * built in memory and compared with exact strings, so a changed field order, number format or
 * left-out rule fails here. No worker, thread or disk takes part.
 */
#include "server/sync/sync_event.h"

#include <gtest/gtest.h>

#include <random>

namespace tw {
namespace {

// The defaults have to be values the serializer counts as unset: an equipped_loadout that began at
// 4, for example, would be written.
TEST(SyncEventBody, DefaultEventIsEmptyObject) { EXPECT_EQ(serialize_sync_json(VeskSyncEvent{}), "{}"); }

// A row states the whole body, so a field that slips in fails just as a missing one does. Edges
// are tested on both sides: equipped_loadout 4 is written and 5 is not, hearth_bind 0 is written
// while kills 0 is left out.
TEST(SyncEventBody, EmissionRules) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must capture nothing.
        void (*fill)(VeskSyncEvent&);
        const char* want;
    };
    const Case cases[] = {
        {"name and gold", [](VeskSyncEvent& e) { e.warrior_name = "Bone"; e.gold = 5; },
         R"({"warriorName":"Bone","gold":5})"},
        {"loadout 4 written", [](VeskSyncEvent& e) { e.equipped_loadout = 4; }, R"({"equippedLoadout":4})"},
        {"loadout 5 left out", [](VeskSyncEvent& e) { e.equipped_loadout = 5; }, "{}"},
        {"hearth 0 written", [](VeskSyncEvent& e) { e.hearth_bind = 0; }, R"({"hearthBind":0})"},
        {"hearth 5 left out", [](VeskSyncEvent& e) { e.hearth_bind = 5; }, "{}"},
        {"negative and zero counters left out", [](VeskSyncEvent& e) { e.iron = -3; e.kills = 0; e.deaths = 2; },
         R"({"deaths":2})"},
        {"chart kind without tier", [](VeskSyncEvent& e) { e.sea_chart_kind = "reef"; e.raid_boss_kind = "k"; }, "{}"},
        {"chart tier opens kind and boss",
         [](VeskSyncEvent& e) { e.sea_chart_tier = "t1"; e.raid_boss_kind = "kraken"; },
         R"({"seaChartTier":"t1","raidBossKind":"kraken"})"},
        {"guild id alone opens nothing", [](VeskSyncEvent& e) { e.guild_id = "g"; e.guild_spoils_note = "n"; }, "{}"},
        {"guild spoils",
         [](VeskSyncEvent& e) { e.guild_id = "g"; e.guild_spoils_crates = 2; e.guild_spoils_note = "n"; },
         R"({"guildSpoils":{"guildId":"g","crates":2,"note":"n"}})"},
        {"cursed drop needs element", [](VeskSyncEvent& e) { e.cursed_drop_name = "Hex"; }, "{}"},
        {"cursed drop", [](VeskSyncEvent& e) { e.cursed_drop_name = "Hex"; e.cursed_drop_element = "fire"; },
         R"({"cursedDrop":{"name":"Hex","builtInElement":"fire","isMythic":false}})"},
        {"pickup without time",
         [](VeskSyncEvent& e) { e.retrieve_from_regions = {{"r1", 0}, {"r2", 77}}; },
         R"({"retrieveFromRegions":[{"region":"r1"},{"region":"r2","beforeMs":77}]})"},
        {"vanity as numbers",
         [](VeskSyncEvent& e) {
             // The mantle and the helm flag stay unset, yet the body shows 0 and false for them:
             // once this flag is on, the group is written whole.
             e.has_vanity_loadout = true;
             e.vanity_crown_wire_id = 65;
             e.vanity_bling_mask = 9;
         },
         R"({"vanityLoadout":{"crownWireId":65,"mantleWireId":0,"blingMask":9,"hideHelmWhenSafe":false}})"},
        {"raw json inserted", [](VeskSyncEvent& e) { e.vault_json = "[1,2]"; e.loadout_seq = 7; },
         R"({"loadoutSeq":7,"vault":[1,2]})"},
        {"false flags never written", [](VeskSyncEvent& e) { e.first_rise_completed = false; }, "{}"},
        {"flags", [](VeskSyncEvent& e) { e.first_rise_completed = true; e.mark_equipped_bloodied = true; },
         R"({"firstRiseCompleted":true,"markEquippedBloodied":true})"},
        {"tomb", [](VeskSyncEvent& e) { e.relic_tomb_id = "t9"; }, R"({"relicTombClaim":{"tombId":"t9"}})"},
        {"key never in body", [](VeskSyncEvent& e) { e.idempotency_key = "k"; }, "{}"},
    };
    for (const Case& c : cases) {
        // A fresh event for each row keeps one row's fields out of the next row's body.
        VeskSyncEvent e;
        c.fill(e);
        EXPECT_EQ(serialize_sync_json(e), c.want) << c.name;
    }
}

// trophy_skulls is set before gold but written after it, so the order comes from the serializer.
// quest_state_json goes out as an escaped string, unlike vault_json, which is inserted as JSON.
TEST(SyncEventBody, FieldOrderAcrossGroups) {
    VeskSyncEvent e;
    e.warrior_id = "W";
    e.warrior_name = "N";
    e.region_market_id = "m";
    e.trophy_skulls = 1;
    e.gold = 2;
    e.quest_state_json = R"({"a":1})";
    e.unlock_bling_slug = "s";
    EXPECT_EQ(serialize_sync_json(e),
              R"({"warriorId":"W","warriorName":"N","regionMarketId":"m","gold":2,"trophySkulls":1,)"
              R"("questStateJson":"{\"a\":1}","unlockBlingSlug":"s"})");
}

TEST(SyncEventText, EscapingAndSanitizing) {
    // The literal is split because \x swallows every hex digit after it, and b is one. The control
    // byte itself is dropped, not escaped.
    EXPECT_EQ(json_esc(std::string("a\x01" "b")), "ab");
    EXPECT_EQ(json_esc("q\"b\\n\nr\rt\t"), "q\\\"b\\\\n\\nr\\rt\\t");
    EXPECT_EQ(json_esc("\xc3\xa9"), "\xc3\xa9");
    VeskSyncEvent e;
    e.warrior_id = "a\tb";
    EXPECT_EQ(serialize_sync_json(e), R"({"warriorId":"a\tb"})");
    // The journal separates its fields with tabs, so a tab inside a key would shift the fields
    // behind it.
    EXPECT_EQ(sanitize_journal_field(sync_event_warrior_key(e)), "a_b");
    EXPECT_EQ(sanitize_journal_field("x\ny\rz"), "x_y_z");
}

TEST(SyncEventText, WarriorKeyFromBody) {
    EXPECT_EQ(extract_warrior_key_from_json(R"({"warriorId":"","warriorName":"Bob"})"), "Bob");
    EXPECT_EQ(extract_warrior_key_from_json(R"({"warriorId":"W1","warriorName":"Bob"})"), "W1");
    EXPECT_EQ(extract_warrior_key_from_json(R"({"employerWarriorId":"E"})"), "E");
    EXPECT_EQ(extract_warrior_key_from_json(R"({"gold":1})"), "");
    // One space after the colon is enough to find nothing; the bodies checked above are written
    // without one.
    EXPECT_EQ(extract_warrior_key_from_json(R"({"warriorId": "spaced"})"), "");
    EXPECT_EQ(extract_warrior_key_from_json(R"({"x":{"warriorId":"deep"}})"), "deep");
    // The value ends at the first quote, even an escaped one, which leaves a and the backslash.
    EXPECT_EQ(extract_warrior_key_from_json(R"({"warriorId":"a\"b"})"), "a\\");
    EXPECT_EQ(extract_warrior_key_from_json(R"({"warriorId":"torn)"), "");
    VeskSyncEvent named;
    named.warrior_name = "N";
    EXPECT_EQ(sync_event_warrior_key(named), "N");
}

TEST(SyncEventText, RandomBodiesNeverBreakTheScanner) {
    // A fixed seed gives the same 20000 bodies on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const std::string seed = R"({"warriorId":"abc","warriorName":"n","employerWarriorId":"e"})";
    for (int i = 0; i < 20000; ++i) {
        // The + 1 lets the uncut text come up as well; a cut of 0 gives an empty body.
        std::string s = seed.substr(0, rng() % (seed.size() + 1));
        // Overwrites up to three bytes with arbitrary values. The empty check comes first because
        // the index is taken modulo the size.
        for (int k = rng() % 4; k > 0 && !s.empty(); --k) s[rng() % s.size()] = static_cast<char>(rng());
        const std::string got = extract_warrior_key_from_json(s);
        EXPECT_LE(got.size(), s.size());
        EXPECT_EQ(got.find('\t'), std::string::npos);
    }
}

}  // namespace
}  // namespace tw
