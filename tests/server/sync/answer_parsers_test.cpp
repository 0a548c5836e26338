/*
 * Feeds hand-written JSON answers to the scan helpers and to the parsers built for backend
 * answers, then compares return values, flags and fields with what the text should give. The early
 * tests pin how a single key is found and read inside a range. The middle ones pin per-answer
 * rules such as clamping, cursor movement and expiry, along with the slug and world id tables. The
 * last test pushes cut and altered texts through the parsers and checks just a few bounds on the
 * output, so a crash or memory error is its main signal.
 */
#include <gtest/gtest.h>

#include <random>

#include "server/sync/answer_scan.h"
#include "server/sync/sync_jobs.h"
#include "shared/items/bling_catalog.h"

namespace tw {
namespace {

TEST(AnswerScan, ValuesAndRanges) {
    // The tab before -12 is deliberate: blanks and tabs between colon and value are skipped, while
    // the line break tested at the end of this case is not.
    const std::string s = R"({"a": "x\"y", "n":	-12, "u":7, "f":1.5e2, "b":true, "late":3})";
    std::string t;
    EXPECT_TRUE(scan::str(s, "a", 0, s.size(), t));
    EXPECT_EQ(t, "x\"y");
    int64_t n = 0;
    EXPECT_TRUE(scan::i64(s, "n", 0, s.size(), n));
    EXPECT_EQ(n, -12);
    uint64_t u = 0;
    EXPECT_FALSE(scan::u64(s, "n", 0, s.size(), u)) << "a minus sign is not a digit";
    float f = 0;
    EXPECT_TRUE(scan::f32(s, "f", 0, s.size(), f));
    EXPECT_EQ(f, 150.0f);
    bool b = false;
    EXPECT_TRUE(scan::boolean(s, "b", 0, s.size(), b));
    EXPECT_TRUE(b);
    // The range ends exactly at the key's opening quote, so the key lies just outside it and the
    // same lookup succeeds once the range covers the whole text.
    const size_t late = s.find("\"late\"");
    EXPECT_FALSE(scan::i64(s, "late", 0, late, n)) << "first occurrence past the range's end is absent";
    EXPECT_TRUE(scan::i64(s, "late", 0, s.size(), n));
    // An open string keeps what it read and reports absent.
    const std::string open = R"({"a":"abc)";
    EXPECT_FALSE(scan::str(open, "a", 0, open.size(), t));
    EXPECT_EQ(t, "abc");
    // Saturation, and a float out of range is absent.
    const std::string big = R"({"n":99999999999999999999999,"f":1e99})";
    // An integer too long for the type still counts as present and is pinned to the limit, unlike
    // the float below, which is refused.
    EXPECT_TRUE(scan::i64(big, "n", 0, big.size(), n));
    EXPECT_EQ(n, INT64_MAX);
    // 1e99 is far above the largest float, about 3.4e38. The 4.0 put in beforehand shows that a
    // refused read leaves the caller's value alone.
    f = 4.0f;
    EXPECT_FALSE(scan::f32(big, "f", 0, big.size(), f));
    EXPECT_EQ(f, 4.0f);
    uint32_t low = 0;
    // 4294967297 is 2^32 + 1, so keeping the low 32 bits gives 1 where saturation would give
    // 4294967295.
    const std::string wrap = R"({"g":4294967297})";
    EXPECT_TRUE(scan::u32_low(wrap, "g", 0, wrap.size(), low));
    EXPECT_EQ(low, 1u);
    // Line breaks are not white space.
    const std::string nl = "{\"b\":\ntrue}";
    // The assignment yields b itself, so it is reset to false and passed as the output in one
    // expression.
    EXPECT_FALSE(scan::boolean(nl, "b", 0, nl.size(), b = false));
}

TEST(AnswerScan, ExtentSkipsStrings) {
    const std::string s = R"({"a":"}{]","b":[1,{"c":"]"}],"d":{}} tail)";
    // The end is one past the closing bracket, which lets callers take end minus start as the
    // length. The brackets inside "}{]" would upset the depth if they were counted.
    EXPECT_EQ(scan::extent_end(s, 0), s.find(" tail"));
    // The string value before it holds no '[', so the first one found opens the array.
    const size_t arr = s.find('[');
    EXPECT_EQ(s.substr(arr, scan::extent_end(s, arr) - arr), R"([1,{"c":"]"}])");
    EXPECT_EQ(scan::extent_end("{\"a\":[", 0), 6u) << "unclosed: the text's end";
}

TEST(TombResolveAnswer, Cases) {
    struct Case {
        const char* body;
        bool ok, found;
        const char* id;
    };
    // A true found needs a non-empty tombId, otherwise the whole answer is refused and found comes
    // back false. A found that is missing, or is a text such as "yes", is refused too.
    const Case cases[] = {
        {R"({"found":false})", true, false, ""},
        {R"({"found": true,"tombId":"t1","designName":"D","builtInElement":"fire"})", true, true, "t1"},
        {R"({"found":true,"tombId":""})", false, false, ""},
        {R"({"found":true})", false, false, ""},
        {"{\"found\":\ntrue,\"tombId\":\"t\"}", false, false, ""},
        {R"({"found":"yes"})", false, false, ""},
        {R"({})", false, false, ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with wrong values, so a parser that forgot to write them would fail:
        // {"found":false} must turn found off and also clear "old".
        bool found = true;
        std::string id = "old", design, element;
        EXPECT_EQ(parse_tomb_resolve_json(c.body, found, id, design, element), c.ok) << c.body;
        EXPECT_EQ(found, c.found) << c.body;
        // The id is compared after success alone; what it holds after a refused answer is not
        // fixed here.
        if (c.ok) { EXPECT_EQ(id, c.id) << c.body; }
    }
    bool found = false;
    std::string id, design, element;
    ASSERT_TRUE(parse_tomb_resolve_json(R"({"found":true,"tombId":"t1","designName":"D","builtInElement":"fire"})",
                                        found, id, design, element));
    EXPECT_EQ(design, "D");
    EXPECT_EQ(element, "fire");
}

TEST(ItemCatalogAnswer, ItemsAndRarity) {
    // Ids 0, 70000 and -1 are dropped, not wrapped: 70000 cut to 16 bits would pass as 4464. The
    // itemDefId 9 stands after the array and must not become an item, which leaves 5, 6, 7 and 8.
    const std::string body =
        R"({"items":[{"itemDefId":0,"name":"zero"},{"itemDefId":70000},{"itemDefId":-1},)"
        R"({"itemDefId":5,"slug":"s","name":"Five","slotKind":"weapon","subId":300,"rarity":"common","rarityTier":3},)"
        R"({"itemDefId":6,"rarityTier":9},{"itemDefId":7,"rarity":"legendary"},{"itemDefId":8,"rarity":"epic"}],)"
        R"("itemDefId":9})";
    // Starts with one entry so that the count of 4 also proves the old contents are replaced, not
    // appended to.
    std::vector<CatalogItemDefNet> items = {CatalogItemDefNet{}};
    ASSERT_TRUE(parse_item_catalog_json(body, items));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].item_def_id, 5);
    EXPECT_EQ(items[0].slug, "s");
    EXPECT_EQ(items[0].name, "Five");
    EXPECT_EQ(items[0].slot_kind, "weapon");
    // 300 is clamped to 255; keeping the low 8 bits would give 44.
    EXPECT_EQ(items[0].sub_id, 255);
    EXPECT_EQ(items[0].rarity_tier, 0) << "a rarity text wins over rarityTier";
    // Tier 9 is clamped to 4, the same tier that "legendary" maps to in the next item.
    EXPECT_EQ(items[1].rarity_tier, 4);
    EXPECT_EQ(items[2].rarity_tier, 4);
    EXPECT_EQ(items[3].rarity_tier, 3);
    // A missing items array is a failure that still empties the output, while the empty array
    // below is a valid answer with nothing in it.
    EXPECT_FALSE(parse_item_catalog_json(R"({"things":[]})", items));
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(parse_item_catalog_json(R"({"items":[]})", items));
    // A key of a later item does not count for this one.
    ASSERT_TRUE(parse_item_catalog_json(R"({"items":[{"name":"x"},{"itemDefId":3}]})", items));
    // The first object has no id and is dropped. If its lookup ran on past its closing brace it
    // would pick up id 3 and yield a second item, named "x".
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "");
}

// A rarity that is not a text is no rarity at all: the item's numbered tier
// stands, as it does when the key is missing.
TEST(ItemCatalogAnswer, RarityOfAnotherShapeLeavesTheTier) {
    struct Case {
        const char* item;
        uint8_t tier;
    };
    // With null or 2 as the rarity the numbered tier is used, and with no tier either the result
    // is 0. A text wins even when it lowers the tier, as "common" turns 3 into 0.
    const Case cases[] = {
        {R"({"itemDefId":1,"rarity":null,"rarityTier":3})", 3},
        {R"({"itemDefId":1,"rarity":2,"rarityTier":4})", 4},
        {R"({"itemDefId":1,"rarity":true})", 0},
        {R"({"itemDefId":1,"rarity": "rare","rarityTier":4})", 2},
        {R"({"itemDefId":1,"rarity":"common","rarityTier":3})", 0},
    };
    for (const Case& c : cases) {
        std::vector<CatalogItemDefNet> items;
        ASSERT_TRUE(parse_item_catalog_json(std::string(R"({"items":[)") + c.item + "]}", items)) << c.item;
        ASSERT_EQ(items.size(), 1u) << c.item;
        EXPECT_EQ(items[0].rarity_tier, c.tier) << c.item;
    }
}

struct Poll {
    bool ok = false;
    std::vector<CrossChatEvent> events;
    uint64_t cursor = 0;
    std::string epoch;
    bool reset = false;
};

// Starts from a fresh Poll on each call, so a cursor or reset flag cannot carry over from the
// previous answer. The caller's position goes in as after and the new one comes out in cursor.
Poll poll(const std::string& body, uint64_t after, const std::string& known = "") {
    Poll p;
    p.ok = parse_cross_chat_poll_json(body, after, known, p.events, p.cursor, p.epoch, p.reset);
    return p;
}

TEST(CrossChatPollAnswer, CursorRules) {
    // With the cursor at 10, seq 8 has already been passed and is skipped, while 12 is delivered
    // and becomes the new cursor. Channel 258 is 256 + 2, hence 2.
    const std::string two = R"({"messages":[{"seq":8,"text":"old"},{"seq":12,"channel":258,"text":"new","senderName":"A"}]})";
    Poll p = poll(two, 10);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].text, "new");
    EXPECT_EQ(p.events[0].channel, 2) << "low 8 bits";
    EXPECT_EQ(p.cursor, 12u);
    EXPECT_FALSE(p.reset);

    // A maxSeq of 5 below the cursor of 10 means the numbering began again, so seq 8 is delivered
    // this time. The cursor follows the highest message, 12, not maxSeq.
    p = poll(R"({"maxSeq":5,"messages":[{"seq":8,"text":"a"},{"seq":12,"text":"b"}]})", 10);
    EXPECT_TRUE(p.reset);
    EXPECT_EQ(p.events.size(), 2u);
    EXPECT_EQ(p.cursor, 12u);

    // nextCursorSeq may move the cursor beyond the last message delivered, here from 11 to 40.
    p = poll(R"({"messages":[{"seq":11,"text":"\"cursorReset\":true"}],"nextCursorSeq":40})", 10);
    EXPECT_FALSE(p.reset) << "inside a message it does not count";
    EXPECT_EQ(p.cursor, 40u);

    // After a reset the cursor may go backwards, from 10 to 3. Without one, seq 3 would be dropped
    // as already seen.
    p = poll(R"({"epoch":"e2","messages":[{"seq":3,"text":"x"}]})", 10, "e1");
    EXPECT_TRUE(p.reset) << "a new epoch";
    EXPECT_EQ(p.epoch, "e2");
    EXPECT_EQ(p.cursor, 3u);

    // A message without text is not delivered and does not advance the cursor to 15 either.
    p = poll(R"({"messages":[{"seq":15}]   })", 10);
    EXPECT_TRUE(p.events.empty()) << "no text";
    EXPECT_EQ(p.cursor, 10u);
    EXPECT_FALSE(poll(R"({"m":1})", 0).ok);
    // An array under another key does not stand in for messages.
    EXPECT_FALSE(poll(R"({"other":1,"x":[]})", 0).ok);
}

TEST(OutlawSettleAnswer, Fields) {
    OutlawSettleResult r = parse_outlaw_settle_json(R"({"warriorId":"w\"1","hunterWarriorId":"h"})", 1000);
    EXPECT_EQ(r.warrior_id, "w\\") << "the text runs to the next quote, backslash as it stands";
    // With neither a brand flag nor an expiry in the answer, the brand counts as active.
    EXPECT_TRUE(r.brand_still_active);
    // The absolute time wins over expiresInMs: 500 is before the current 1000, so the rest is 0,
    // not 99 and not an unsigned wrap of 500 - 1000. Expiry also overrides the true flag.
    r = parse_outlaw_settle_json(
        R"({"warriorId":"w","brandStillActive":true,"expiresAtMs":500,"expiresInMs":99,"outlawWalletGold":7})", 1000);
    EXPECT_FALSE(r.brand_still_active) << "expired";
    EXPECT_TRUE(r.expiry_known);
    EXPECT_EQ(r.expires_in_ms, 0u);
    EXPECT_TRUE(r.outlaw_wallet_gold_known);
    EXPECT_EQ(r.outlaw_wallet_gold, 7u);
    // The known flags tell a field that was absent from one that was sent as 0.
    EXPECT_FALSE(r.hunter_wallet_gold_known);
    r = parse_outlaw_settle_json(R"({"warriorId":"w","x":{"expiresAtMs":500},"expiresInMs":99})", 1000);
    EXPECT_FALSE(r.expiry_time_known) << "nested expiresAtMs is not read";
    EXPECT_EQ(r.expires_in_ms, 99u);
    EXPECT_TRUE(r.brand_still_active);
    r = parse_outlaw_settle_json(R"({"warriorId":"w","expiresAtMs":5000,"honeypotVaultGold":3,"honeypotDockSkulls":70000})",
                                 1000);
    // The time left is 5000 - 1000, taken from the now argument.
    EXPECT_EQ(r.expires_in_ms, 4000u);
    EXPECT_TRUE(r.honeypot_present);
    EXPECT_EQ(r.honeypot_vault_gold, 3u);
    // 70000 is clamped to the 16-bit limit; wrapping would give 4464.
    EXPECT_EQ(r.honeypot_dock_skulls, 65535);
    r = parse_outlaw_settle_json(R"({"brandStillActive":"no"})", 1);
    EXPECT_FALSE(r.brand_still_active);
}

TEST(OwnedCosmeticSlugs, Table) {
    // The results are single bits: 256 is 1 << 8 and 4 is 1 << 2. An unknown slug gives 0, which
    // adds nothing when joined into a mask.
    EXPECT_EQ(owned_vanity_bit_for_slug("mantle_grim_reaper"), 256u);
    EXPECT_EQ(owned_vanity_bit_for_slug("hat_party_t3"), 4u);
    EXPECT_EQ(owned_vanity_bit_for_slug("hat_party_t5"), 0u);
    EXPECT_EQ(owned_bling_bit_for_slug("gem_sternum_heartstone"), 16384u);
    EXPECT_EQ(owned_bling_bit_for_slug("neck_gold_cuban_chain"), 1u);
    // The match is case-sensitive.
    EXPECT_EQ(owned_bling_bit_for_slug("Neck_gold_cuban_chain"), 0u);
}

// An owned piece's bit is its place in the bling catalogue, the same bit the
// worn mask and the shop use: every piece the catalogue lists is found.
TEST(OwnedCosmeticSlugs, BlingBitsFollowTheCatalogue) {
    // Walks the catalogue itself, so a piece added there is checked without touching this test.
    for (const BlingPiece& piece : kBlingCatalog) {
        EXPECT_EQ(owned_bling_bit_for_slug(piece.key), bling_bit(piece.id)) << piece.key;
    }
    EXPECT_EQ(owned_bling_bit_for_slug(""), 0u);
    // One letter short of a real key: a prefix is not a match.
    EXPECT_EQ(owned_bling_bit_for_slug("gem_sternum_heartston"), 0u);
}

TEST(WorldIdNormalised, Cases) {
    // Characters outside letters, digits, '_' and '-' are removed, not replaced, so "wo rld/1"
    // closes up to "world1". When nothing remains, as in the next case, the id falls back to
    // "world-1".
    EXPECT_EQ(normalised_world_id("wo rld/1"), "world1");
    EXPECT_EQ(normalised_world_id(" /?"), "world-1");
    EXPECT_EQ(normalised_world_id("a_b-C9"), "a_b-C9");
}

// Random and cut answers: every parser stays inside the text (the sanitizers watch).
TEST(AnswerParsersFuzz, RandomAndTruncated) {
    // Every seed goes through all the parsers, not just the one it was shaped for, so each also
    // meets well-formed text of the wrong kind.
    const std::string seeds[] = {
        R"({"found":true,"tombId":"t","designName":"d"})",
        R"({"items":[{"itemDefId":5,"slug":"s","rarity":"rare"}]})",
        R"({"epoch":"e","messages":[{"seq":1,"text":"x"}],"maxSeq":3,"cursorReset":true})",
        R"({"warriorId":"w","expiresAtMs":9,"honeypotVaultGold":1})",
        R"({"fortress":{"islandX":1,"islandY":2,"gateHp":3},"warDeclaredActive":true})",
        R"({"walletGold":3,"parcels":[{"occupied":true,"q":1,"stage":2,"ownerId":"w"}],"myArchivedDeeds":[{"id":"d","x":{}}]})",
        R"({"found":true,"island":{"id":"i","seed":"5"},"buildings":[{"buildingKind":"smithy","integrityPct":3}],"traps":[{"armed":false}]})",
        R"({"crypt":{"equippedLoadout":2,"buildConfig":{"mainWeapon":1,"offhand":0,"spellElement":1,"boneArmor":[1,2],"slotItemDefIds":[61441]},"armoryStands":[null,{"standName":"x"}],"customClasses":[{"build":{"mainWeapon":2,"offhand":1,"spellElement":0},"actions":[null,{"kind":9}]}],"fieldSackSlots":[1],"vault":[{"category":1}]},"guild":{"id":"g"},"vanity":{"ownedCosmetics":["hat_party_t1"],"equipped":{"crownWireId":1}}})",
    };
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(34);
    for (const std::string& seed : seeds) {
        // The bound is inclusive, so the empty text and the whole seed are both tried.
        for (size_t cut = 0; cut <= seed.size(); ++cut) {
            const std::string s = seed.substr(0, cut);
            bool found;
            std::string a, b, c;
            parse_tomb_resolve_json(s, found, a, b, c);
            std::vector<CatalogItemDefNet> items;
            parse_item_catalog_json(s, items);
            Poll p = poll(s, 0, "e");
            (void)p;
            parse_outlaw_settle_json(s, 1);
            CryptBuildFetchResult r;
            parse_crypt_read_json(s, r);
            FortressLookupResult f;
            parse_fortress_read_json(s, f);
            PersonalIslandHydrateResult h;
            parse_personal_island_hydrate_json(s, h);
            SeaRegistrarVeskResult g;
            read_sea_registrar_cadastre(s, "w", g);
        }
        for (int round = 0; round < 300; ++round) {
            // Each round starts again from the intact seed, so at most 6 bytes differ and the text
            // stays close enough to JSON to reach the deeper parsing.
            std::string s = seed;
            const int flips = 1 + static_cast<int>(rng() % 6);
            // Mostly structural characters, which break nesting and strings more often than random
            // bytes would. The literal has 14 characters and index 14 is its terminating zero, so
            // a zero byte can land in the text as well.
            for (int i = 0; i < flips; ++i) s[rng() % s.size()] = "{}[]\":,\\ 0-9tx"[rng() % 15];
            bool found;
            std::string a, b, c;
            parse_tomb_resolve_json(s, found, a, b, c);
            std::vector<CatalogItemDefNet> items;
            parse_item_catalog_json(s, items);
            for (const CatalogItemDefNet& it : items) EXPECT_GE(it.item_def_id, 1);
            poll(s, 2, "e");
            parse_outlaw_settle_json(s, 1);
            FortressLookupResult f;
            // The gate bound is checked only when the parser reports success.
            if (parse_fortress_read_json(s, f)) { EXPECT_GE(f.max_gate_hp, 1); }
            PersonalIslandHydrateResult h;
            parse_personal_island_hydrate_json(s, h);
            // One seed carries an integrityPct of 3, below this floor, so even lightly altered
            // texts exercise the raise to 10.
            for (const IslandBuildingRecord& b : h.buildings) EXPECT_GE(b.integrity_pct, 10);
            SeaRegistrarVeskResult g;
            read_sea_registrar_cadastre(s, "w", g);
            for (const auto& p : g.occupied_parcels) EXPECT_LE(p.stage, kDeedStageMax);
            CryptBuildFetchResult r;
            parse_crypt_read_json(s, r);
            // These caps must hold whatever the parser returned, since its result is not looked at
            // here.
            EXPECT_LE(r.equipped_loadout, 4);
            EXPECT_LE(r.custom_classes.size(), kCryptCustomClassCap);
        }
    }
}

}  // namespace
}  // namespace tw
