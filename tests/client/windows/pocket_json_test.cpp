/*
 * Feeds literal JSON text to the pocket readers and checks what they give back, from the low-level
 * scanner up to the snapshot, chat and error-text parsers. The scanner functions work on positions
 * and fragments, while the parsers judge a whole reply and return a result whose ok flag must be
 * checked before its fields are used. Separate has_ flags tell a key that was absent from one that
 * held an empty list. The tests share no state, and the fuzz test at the end sends mutated bytes
 * through the parsers here and the market's response readers.
 */
#include "client/windows/pocket_json.h"

#include "client/windows/market.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

using namespace detail_pocket_json;

// The fragment is pasted straight after the mode value, so it must be empty or begin with a comma.
// snap("") gives {"mode":"pocket_crypt"}, the smallest snapshot that is accepted.
std::string snap(const std::string& rest) { return "{\"mode\":\"pocket_crypt\"" + rest + "}"; }

TEST(PocketJsonScanner, FlatLookupStringsAndDelimiters) {
    // The result is the index of the value's first byte, with the blanks on both sides of the
    // colon skipped: the key closes at 3, the colon is at 5 and the digit at 7.
    EXPECT_EQ(find_key_value_start(R"({"a" : 5})", "a"), 7u);
    // The first "a" ends at index 7 and is followed by a comma, not a colon, so the search goes on
    // to the key at 9 and its value at 13.
    EXPECT_EQ(find_key_value_start(R"({"b":"a","a":1})", "a"), 13u) << "a quoted value that is not a key is passed";
    EXPECT_EQ(find_key_value_start(R"({"ab":1})", "a"), kNpos);
    // The colon is the last byte here, so the result is one past the end. A caller has to compare
    // it with the length before reading from it.
    EXPECT_EQ(find_key_value_start(R"({"a":)", "a"), 5u) << "may equal the text length";
    std::string s;
    // The raw literal holds a backslash and the letter n, not a line break. This reader drops the
    // backslash and keeps the n; it does not turn escapes into control characters.
    EXPECT_TRUE(read_string(R"({"k":"a\"b\nc"})", "k", s));
    EXPECT_EQ(s, "a\"bnc") << "a backslash takes the next character literally";
    // The output is overwritten even though the call fails, so the return value, not the string,
    // tells whether the value was complete.
    EXPECT_FALSE(read_string(R"({"k":"abc)", "k", s));
    EXPECT_EQ(s, "abc") << "an unterminated value keeps what was read";
    // The bracket at index 7 sits inside a string and is passed over; the one at 10 brings the
    // depth back to zero.
    EXPECT_EQ(find_matching_delim(R"([{"x":"]"}],)", 0, '[', ']'), 10u) << "brackets in strings do not count";
    EXPECT_EQ(find_matching_delim("[[1]", 0, '[', ']'), kNpos);
    EXPECT_EQ(split_object_array(R"([{"a":1},{"b":{"c":2}},{"d")").size(), 2u) << "an unclosed object ends the split";
    EXPECT_TRUE(split_object_array("{}").empty());
    double v = 0;
    EXPECT_FALSE(read_number(R"({"n":"12"})", "n", v)) << "a string is not a number";
    EXPECT_TRUE(read_number(R"({"n":-2.5e1})", "n", v));
    EXPECT_EQ(v, -25.0);
    // The slug is matched whole and in exact case; text outside the known set, such as Coat, gives
    // 0.
    for (const auto& [slug, id] : std::initializer_list<std::pair<const char*, int>>{
             {"coat_midnight_velvet", 1}, {"acc_raven_rune_anklet", 6}, {"acc_emerald_eyepatch", 5}, {"Coat", 0}})
        EXPECT_EQ(parse_cosmetic_slug(slug), id) << slug;
}

// Nesting counts containers, the reply's object as level 1: sixteen levels
// with a value in the innermost are sound, seventeen are not.
TEST(PocketJsonSnapshot, NestingDepthCapIsExact) {
    // The object is the first level and the loops start at 1, so levels - 1 arrays are added:
    // nested(1) is {"a":7} and nested(3) is {"a":[[7]]}.
    const auto nested = [](int levels) {
        std::string t = "{\"a\":";
        for (int i = 1; i < levels; ++i) t += "[";
        t += "7";
        for (int i = 1; i < levels; ++i) t += "]";
        return t + "}";
    };
    EXPECT_TRUE(detail_pocket_json::is_sound_reply(nested(kPocketMaxJsonDepth)));
    EXPECT_FALSE(detail_pocket_json::is_sound_reply(nested(kPocketMaxJsonDepth + 1)));
    EXPECT_TRUE(detail_pocket_json::is_sound_reply(nested(1)));
    // Pins the limit itself, since the checks above follow the constant and would pass with
    // another value.
    EXPECT_EQ(kPocketMaxJsonDepth, 16);
}

// Hostile replies are refused whole: nothing of them is applied.
TEST(PocketJsonSnapshot, HostileRepliesAreRefusedWhole) {
    const std::string toy = R"({"toyId":1,"kind":"spare_helm_bed"})";
    std::string many_toys = ",\"placed_toys\":[";
    // The loop runs up to and including the cap, which makes the list exactly one toy too long.
    for (size_t i = 0; i <= kPocketMaxToys; ++i) many_toys += (i ? "," : "") + toy;
    many_toys += "]";
    std::string deep = "{\"mode\":\"pocket_crypt\",\"x\":";
    // With a cap of 16 this opens 17 arrays inside the object, 18 levels in all, and closes them
    // again so that depth is the sole fault.
    for (int i = 0; i < kPocketMaxJsonDepth + 1; ++i) deep += "[";
    for (int i = 0; i < kPocketMaxJsonDepth + 1; ++i) deep += "]";
    deep += "}";
    struct Case {
        const char* name;
        std::string text;
    };
    // Apart from the first and last case, the texts carry the accepted mode, so the refusal comes
    // from the named fault. The cut at 40 bytes falls just after the pet's id, with the object,
    // its list and the outer object still open. 4294967296 is 2^32, one more than an unsigned
    // 32-bit count holds, and 3000000000 is above the signed limit of 2147483647. 0xC3 opens a
    // two-byte UTF-8 sequence that 0x28 cannot continue. The last padding is plain blanks, so
    // length alone refuses that reply.
    for (const Case& c : std::initializer_list<Case>{
             {"not json", "mode pocket_crypt"},
             {"truncated", snap(",\"pets\":[{\"id\":\"a\"}").substr(0, 40)},
             {"trailing bytes", snap("") + "x"},
             {"raw control byte in a string", snap(",\"stray_postcards\":[{\"caption\":\"a\x01\"}]")},
             {"bad escape", snap(",\"stray_postcards\":[{\"caption\":\"a\\q\"}]")},
             {"a caption that is not UTF-8", snap(",\"stray_postcards\":[{\"caption\":\"a\xC3\x28\"}]")},
             {"a number of 64 characters", snap(",\"vault_auctions\":{\"gold\":1" + std::string(63, '0') + "}")},
             {"too deep", deep},
             {"too many toys", snap(many_toys)},
             {"tins past 32 bits", snap(",\"food_state\":{\"totalSealedSardineTins\":4294967296}")},
             {"gold not finite", snap(",\"vault_auctions\":{\"gold\":1e400}")},
             {"toy far outside the room", snap(",\"placed_toys\":[{\"kind\":\"spare_helm_bed\",\"pos\":[1e9,0,0]}]")},
             {"bid past 32 bits", snap(",\"ticker\":{\"entries\":[{\"bestBidGold\":3000000000}]}")},
             {"string past its cap", snap(",\"x\":\"" + std::string(kPocketMaxStringBytes + 1, 'a') + "\"")},
             {"reply past its cap", snap(",\"x\":\"" + std::string(10, 'a') + "\"" +
                                         std::string(kPocketMaxReplyBytes, ' '))},
             {"not the crypt", R"({"mode":"other"})"},
         }) {
        const PocketVeskSnapshotParsed p = parse_pocket_vesk_snapshot_json(c.text);
        EXPECT_FALSE(p.ok) << c.name;
        // Entries read before the fault was met must not stay in the result, or a caller could
        // show half a room.
        EXPECT_TRUE(p.toys.empty() && p.pets.empty()) << c.name;
    }
}

// A negative tin count or vault gold reads as 0; the rest of the snapshot holds.
TEST(PocketJsonSnapshot, NegativeTinsAndGoldReadAsNone) {
    // Unlike the too-large values above, a negative count does not refuse the reply. The two empty
    // objects show that lots are counted without looking inside them.
    const PocketVeskSnapshotParsed p = parse_pocket_vesk_snapshot_json(
        snap(R"(,"food_state":{"totalSealedSardineTins":-1},"vault_auctions":{"gold":-5,"activeLots":[{},{}]})"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.total_sealed_sardine_tins, 0u);
    EXPECT_EQ(p.vault_gold, 0u);
    EXPECT_EQ(p.vault_active_lots, 2u);
}

TEST(PocketJsonSnapshot, ToysKeepTheirRulesAndBadPositionsFallBack) {
    // Four entries go in and one has an unknown kind, so the indexes below run over the three that
    // were accepted.
    const PocketVeskSnapshotParsed p = parse_pocket_vesk_snapshot_json(snap(
        R"(,"placed_toys":[{"kind":"hemp_rope_run","toyId":7,"slotIndex":258,"yaw":0.5,"pos":[ 1 , 2 , 3 ]},)"
        R"({"kind":"unknown"},{"kind":"spare_helm_bed","pos":[1, 2]},{"kind":"wall_perch_steps","toyId":0}])"));
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.has_placed_toys);
    ASSERT_EQ(p.toys.size(), 3u) << "an unknown kind is skipped";
    EXPECT_EQ(p.toys[0].toy_id, 7u);
    // 258 is 256 + 2, so keeping the low 8 bits leaves 2.
    EXPECT_EQ(p.toys[0].slot_index, 2) << "the low 8 bits";
    EXPECT_EQ(p.toys[0].yaw, 0.5f);
    EXPECT_EQ(p.toys[0].pos.z, 3.0f);
    EXPECT_EQ(p.toys[1].toy_id, 2u) << "no id: accepted so far + 1, the skipped toy not counted";
    EXPECT_EQ(p.toys[1].pos.x, 0.85f) << "two numbers: the kind's default position";
    EXPECT_EQ(p.toys[2].toy_id, 1u) << "toyId 0 becomes 1";
    // An empty list still sets the flag and a missing key does not, so a caller can tell a room
    // without toys from a reply that says nothing about them.
    EXPECT_TRUE(parse_pocket_vesk_snapshot_json(snap(R"(,"placed_toys":[])")).has_placed_toys);
    EXPECT_FALSE(parse_pocket_vesk_snapshot_json(snap("")).has_placed_toys);
}

// Postcards pile up while the feed is paused and the ticker lists what the
// islands trade: however many the backend sends, the room still syncs.
TEST(PocketJsonSnapshot, ManyPostcardsAndTickerLinesStillSync) {
    constexpr int kMany = 150;
    std::string cards = ",\"stray_postcards\":[", lines = ",\"ticker\":{\"entries\":[";
    for (int i = 0; i < kMany; ++i) {
        cards += std::string(i ? "," : "") + R"({"caption":"c)" + std::to_string(i) + R"("})";
        lines += std::string(i ? "," : "") + R"({"commodity":"k)" + std::to_string(i) + R"("})";
    }
    // Both lists were left open while they were built; the closing brackets, and the brace that
    // ends the ticker object, are added here.
    const PocketVeskSnapshotParsed p = parse_pocket_vesk_snapshot_json(snap(cards + "]" + lines + "]}"));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.stray_postcards.size(), static_cast<size_t>(kMany));
    ASSERT_EQ(p.ticker.size(), static_cast<size_t>(kMany));
    EXPECT_EQ(p.ticker.back().commodity, "k149");
}

TEST(PocketJsonSnapshot, PetsPostcardsTickerAndVault) {
    // The first pet has no petName key and gets the fallback name, while the second has an empty
    // one that is kept. The first caption holds the text "gold":99 in escaped quotes, as a decoy
    // for the vault gold read further down.
    const PocketVeskSnapshotParsed p = parse_pocket_vesk_snapshot_json(snap(
        R"(,"pets":[{"id":"p1","species":"wharf_rat","primeFoodActive":false},)"
        R"({"id":"p2","petName":"","species":"ribcage_cat","primeFoodActive":false,"reunitingThroughGrate":true,)"
        R"("equippedCosmetic":"acc_tarnished_brass_bell"},{"species":"graveyard_raven","primeFoodActive":true}],)"
        R"("stray_postcards":[{"caption":"A \"gold\":99 sighting"},{"nocaption":1}],)"
        R"("crypt_layout":{"cellarGrateOpen":true},"food_state":{"totalSealedSardineTins":6.9},)"
        R"("ticker":{"entries":[{"regionMarketId":"fire","commodity":"linen","bestBidGold":42.7,"spikePct":-3}]},)"
        R"("vault_auctions":{"gold":185,"activeLots":[{"id":"a"},{"id":"b"}]})"));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.pets.size(), 3u);
    EXPECT_TRUE(p.pets[0].prime_food_active) << "a wharf rat is always fed";
    EXPECT_EQ(p.pets[0].pet_name, "Familiar");
    EXPECT_EQ(p.pets[0].species, 2);
    EXPECT_EQ(p.pets[0].uid, pocket_pet_uid("p1"));
    EXPECT_EQ(p.pets[1].pet_name, "") << "an empty name stays empty";
    EXPECT_FALSE(p.pets[1].prime_food_active);
    EXPECT_TRUE(p.pets[1].reuniting_through_grate);
    EXPECT_EQ(p.pets[1].cosmetic, 4);
    EXPECT_EQ(p.pets[2].species, 5);
    EXPECT_EQ(p.pets[2].uid, pocket_pet_uid("")) << "every object gives a pet";
    // The postcard without a caption is dropped, so two objects give one card.
    ASSERT_EQ(p.stray_postcards.size(), 1u);
    EXPECT_TRUE(p.cellar_grate_open);
    // Fractions are cut off, not rounded: 6.9 tins become 6, and the bid of 42.7 below becomes 42.
    EXPECT_EQ(p.total_sealed_sardine_tins, 6u);
    ASSERT_TRUE(p.has_ticker);
    EXPECT_EQ(p.ticker[0].best_bid_gold, 42);
    EXPECT_EQ(p.ticker[0].spike_pct, -3);
    EXPECT_EQ(p.vault_gold, 185u) << "read inside the vault object, not from the caption";
    EXPECT_EQ(p.vault_active_lots, 2u);
    EXPECT_EQ(pocket_species_from_text("tomb_spider"), 0);
    EXPECT_EQ(pocket_species_from_text("pirate_parrot"), 4);
    // Text that names no known species gives 3, so a result of 3 does not prove that the text was
    // recognised.
    EXPECT_EQ(pocket_species_from_text("dragon"), 3);
}

TEST(PocketJsonChat, LinesCursorAndEpoch) {
    // Four messages go in: a whisper, a guild line that ignores its targetName, one with empty
    // text, and one whose channel differs from whisper by its capital letter alone.
    const PocketChatPollParsed p = parse_pocket_chat_json(
        R"({"epoch":"e2","nextCursorSeq":17,"messages":[{"channelName":"whisper","senderName":"Vane","targetName":"Ash","text":"hi"},)"
        R"({"channelName":"guild","senderName":"Vane","targetName":"Ash","text":"yo"},{"senderName":"X","text":""},)"
        R"({"channelName":"Whisper","senderName":"Y","text":"z"}]})");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.epoch, "e2");
    EXPECT_EQ(p.next_cursor, 17u);
    ASSERT_EQ(p.lines.size(), 3u) << "an empty text adds nothing";
    EXPECT_EQ(p.lines[0], "[Whisper Vane -> Ash] hi");
    EXPECT_EQ(p.lines[1], "[Guild] Vane: yo");
    EXPECT_EQ(p.lines[2], "[Guild] Y: z") << "the whisper channel is matched exactly";
    // A negative or quoted cursor counts as no cursor. The flag has to be checked, so that a
    // caller keeps its old position instead of starting again.
    EXPECT_FALSE(parse_pocket_chat_json(R"({"nextCursorSeq":-5})").has_cursor);
    EXPECT_FALSE(parse_pocket_chat_json(R"({"nextCursorSeq":"12"})").has_cursor);
    EXPECT_FALSE(parse_pocket_chat_json(R"({"epoch":""})").has_epoch);
    // The largest cursor a double holds below 2^64 is taken as it stands;
    // 2^64 itself (also how the largest 64-bit count reads) is out of range.
    const PocketChatPollParsed top = parse_pocket_chat_json(R"({"nextCursorSeq":18446744073709549568})");
    // Doubles just below 2^64 lie 2048 apart, so this value is 2^64 - 2048. The next one up is
    // 2^64, and 2^64 - 1 rounds to it when read as a double.
    ASSERT_TRUE(top.has_cursor);
    EXPECT_EQ(top.next_cursor, 18446744073709549568ull);
    EXPECT_FALSE(parse_pocket_chat_json(R"({"nextCursorSeq":18446744073709551616})").ok);
    EXPECT_FALSE(parse_pocket_chat_json(R"({"nextCursorSeq":18446744073709551615})").ok);
    EXPECT_FALSE(parse_pocket_chat_json(R"({"messages":[{"text":"a")").ok) << "refused whole";
}

// A long backlog (the first poll after a day away) is taken whole and the
// cursor moves past it; refused, the same page would come back every poll.
TEST(PocketJsonChat, ALongBacklogIsTakenWhole) {
    // The messages name no channel, so they come out as guild lines. The cursor stands first in
    // the body, yet it is given back together with the full list.
    std::string body = R"({"nextCursorSeq":250,"messages":[)";
    for (int i = 0; i < 250; ++i)
        body += std::string(i ? "," : "") + R"({"senderName":"V","text":"m)" + std::to_string(i) + R"("})";
    body += "]}";
    const PocketChatPollParsed p = parse_pocket_chat_json(body);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.next_cursor, 250u);
    ASSERT_EQ(p.lines.size(), 250u);
    EXPECT_EQ(p.lines.back(), "[Guild] V: m249");
}

TEST(PocketJsonText, ErrorTextEscapesAndUrlSegments) {
    // The error key is tried first, then message, and an empty error counts as none. Without
    // either, a non-zero status is shown as its number and the transport's text is used only when
    // the status is 0.
    EXPECT_EQ(pocket_extract_error_msg(R"({"error":"Sold out","message":"m"})", 200, "t"), "Sold out");
    EXPECT_EQ(pocket_extract_error_msg(R"({"error":"","message":"m"})", 500, "t"), "m");
    EXPECT_EQ(pocket_extract_error_msg("", 502, "t"), "VESK HTTP 502");
    EXPECT_EQ(pocket_extract_error_msg("", 0, "timed out"), "timed out");
    EXPECT_EQ(pocket_extract_error_msg("", 0, R"(TLS "peer" refused \ at C:\)"), R"(TLS "peer" refused \ at C:\)")
        << "the transport's own words, as they stand";
    EXPECT_EQ(pocket_extract_error_msg("", 0, ""), "VESK HTTP 0");
    EXPECT_EQ(pocket_extract_error_msg("{\"error\":\"a\x07\"}", 500, ""), "VESK HTTP 500")
        << "a body that is not sound JSON is not shown";
    // Quote, backslash, tab, line feed and carriage return get their short escapes, the control
    // byte 0x07 is dropped, and the two UTF-8 bytes pass unchanged.
    EXPECT_EQ(pocket_json_escape("a\"b\\c\td\x07\n\r\xc3\xa9"), "a\\\"b\\\\c\\td\\n\\r\xc3\xa9");
    // Letters, digits and - _ . ~ stay as they are; other bytes become a percent sign and two
    // capital hex digits. A slash turns into %2F, so an id stays within its one path segment.
    EXPECT_EQ(pocket_url_escape("ab-_.~9/../?&=# \xff"), "ab-_.~9%2F..%2F%3F%26%3D%23%20%FF");
}

// Every truncation, bit flips and random bytes through every reader: no
// crash, and a cut-short snapshot is never taken.
TEST(PocketJsonFuzz, ReadersSurviveHostileBytes) {
    const std::string snapshot =
        snap(R"(,"crypt_layout":{"cellarGrateOpen":true},"food_state":{"totalSealedSardineTins":3},)"
             R"("placed_toys":[{"toyId":2,"kind":"hemp_rope_run","pos":[1,2,3]}],"pets":[{"id":"p","petName":"A"}],)"
             R"("stray_postcards":[{"caption":"c"}],"ticker":{"entries":[{"bestBidGold":4}]},)"
             R"("vault_auctions":{"gold":5,"activeLots":[{}]})");
    const std::string market = R"({"listings":[{"id":"l","priceGold":4,"previewJson":{"name":"n"}}],)"
                               R"("lots":[{"id":"a","buyoutGold":9}],"deliveries":[{"id":"d","itemPayload":{}}]})";
    const std::string chat = R"({"epoch":"e","nextCursorSeq":3,"messages":[{"channelName":"whisper","text":"t"}]})";
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string* t : {&snapshot, &market, &chat}) seeds.emplace_back(t->begin(), t->end());
    // Checked first because the count at the end would be zero for nothing if the uncut seed were
    // refused too.
    ASSERT_TRUE(parse_pocket_vesk_snapshot_json(snapshot).ok);
    size_t accepted_cuts = 0;
    testing::fuzz_decoder(seeds, [&](const uint8_t* d, size_t n) {
        const std::string_view text(reinterpret_cast<const char*>(d), n);
        const PocketVeskSnapshotParsed p = parse_pocket_vesk_snapshot_json(text);
        // Counts only true prefixes of the seed. A mutated text may happen to be another sound
        // snapshot, and accepting that is no failure.
        if (p.ok && n < snapshot.size() && text == std::string_view(snapshot).substr(0, n)) ++accepted_cuts;
        parse_pocket_chat_json(text);
        pocket_extract_error_msg(text, 500, "t");
        // A fresh state for every input keeps one input's listings from affecting the next.
        market_ui::AuctionHouseUiState st;
        market_ui::parse_listings_response_json(text, {1, 1}, st);
        market_ui::parse_auctions_response_json(text, {1, 1}, st);
        market_ui::parse_deliveries_response_json(text, st);
    });
    EXPECT_EQ(accepted_cuts, 0u);
}

}  // namespace
}  // namespace tw
