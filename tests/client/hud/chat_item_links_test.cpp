// Item links in chat text: the span parser's accepted and refused tokens,
// the linked items' descriptions, and the bubble's run layout (texts are
// data, never formats).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/hud/chat_item_links.h"
#include "shared/character/weapons.h"

namespace tw {
namespace {

// Pins how item links in chat text are read, described and laid out. A line is first cut into
// plain and link spans, then an id and seed are turned into a name, category, weight and colour,
// and last the bubble layout turns the line into positioned runs. The first stage is checked
// through a helper that compares whole span lists, and the last through a fixed-width measuring
// function, so positions are exact without a font. Text that fails to parse as a link must come
// through all of this unchanged.
struct CilSpan {
    bool link;
    std::string text;
    uint16_t id, seed;
};

// The size assertion guards the indexing below, but it leaves only this helper: the calling test
// goes on to its next line. Besides comparing fields, the spans are joined again, so a parser that
// drops or repeats a byte fails even where the fields look right.
void cil_expect(const std::string& line, const std::vector<CilSpan>& want) {
    const std::vector<ChatTextSpan> got = parse_chat_item_spans(line);
    ASSERT_EQ(got.size(), want.size()) << line;
    std::string joined;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].is_item_link, want[i].link) << line << " #" << i;
        EXPECT_EQ(got[i].text, want[i].text) << line << " #" << i;
        EXPECT_EQ(got[i].item_def_id, want[i].id) << line << " #" << i;
        EXPECT_EQ(got[i].item_seed, want[i].seed) << line << " #" << i;
        joined += got[i].text;
    }
    EXPECT_EQ(joined, line) << "the spans give back the line";
}

TEST(ChatItemLinks, SpansOfValidAndRefusedTokens) {
    // An empty line gives no spans at all, not one empty span.
    cil_expect("", {});
    cil_expect("hi", {{false, "hi", 0, 0}});
    cil_expect("[ite]", {{false, "[ite]", 0, 0}});
    cil_expect("look [item:61530:7] here",
               {{false, "look ", 0, 0}, {true, "[item:61530:7]", 61530, 7}, {false, " here", 0, 0}});
    cil_expect("[item:12]", {{true, "[item:12]", 12, 0}});
    // An explicit seed of 0 reads the same as a missing one; only the span's text tells them
    // apart.
    cil_expect("[item:12:0]", {{true, "[item:12:0]", 12, 0}});
    cil_expect("[item:65535:65535]", {{true, "[item:65535:65535]", 65535, 65535}});
    // Id 0, values past 16 bits, stray characters, empty or extra fields, blanks, signs and a
    // missing bracket each refuse the token. A refused token is not split off: even "a [item:12"
    // stays one plain span.
    for (const char* bad : {"[item:0]", "[item:65536]", "[item:123456]", "[item:1a]", "[item::5]", "[item:5:]",
                            "[item:5:1:2]", "[item: 5]", "[item:-5]", "a [item:12"})
        cil_expect(bad, {{false, bad, 0, 0}});
    // Adjacent links leave no empty plain span between them.
    cil_expect("x [item:9][item:10]", {{false, "x ", 0, 0}, {true, "[item:9]", 9, 0}, {true, "[item:10]", 10, 0}});
    cil_expect("[item:1x] y", {{false, "[item:1x] y", 0, 0}});
}

TEST(ChatItemLinks, DescriptionsByIdRange) {
    // 61430 lies below 0xF000 (61440). The ids 0xF029 and 0xF059 further down lie above it, among
    // the named items, and still fall back to the catalog name.
    ResolvedItemLinkInfo r = describe_item_def_link(61530 - 100, 0);
    EXPECT_EQ(r.name, "Catalog Relic #61430");
    EXPECT_EQ(r.category, "World Catalog Item");
    // A seed other than 0 changes the category; the leading blank is part of the expected text.
    EXPECT_EQ(describe_item_def_link(500, 417).category, " Forged Roll #417");
    EXPECT_EQ(describe_item_def_link(0xF059, 0).name, "Catalog Relic #61529");
    EXPECT_EQ(describe_item_def_link(0xF029, 0).name, "Catalog Relic #61481");
    // Weapons: kinds 0-6 then 7-23.
    r = describe_item_def_link(0xF002, 0);
    EXPECT_EQ(r.name, kWeapons[1].name);
    EXPECT_EQ(r.category, kWeapons[1].two_handed != 0 ? "Two-Handed Weapon" : "One-Handed Weapon");
    EXPECT_FLOAT_EQ(r.weight_kg, kWeapons[1].weight_kg);
    EXPECT_NE(r.detail.find("  |  Reach "), std::string::npos);
    // The second weapon range starts at 0xF03D with index 7, so 0xF04D, 16 ids later, is index 23.
    EXPECT_EQ(describe_item_def_link(0xF03D, 0).name, kWeapons[7].name);
    EXPECT_EQ(describe_item_def_link(0xF04D, 0).name, kWeapons[23].name);
    // Off-hands, armour (t = 5: chest, iron), materials, quest items.
    EXPECT_EQ(describe_item_def_link(0xF00B, 0).name, "Kite Shield");
    r = describe_item_def_link(0xF016, 0);
    EXPECT_EQ(r.name, "Iron Rib Cuirass");
    EXPECT_EQ(r.category, "Chest (Iron)");
    EXPECT_FLOAT_EQ(r.color[0], 0.46f);
    r = describe_item_def_link(0xF035, 0);
    EXPECT_EQ(r.name, "Skull-Pitch Lamp-Oil Flask");
    EXPECT_EQ(r.category, "Reusable Utility Flask  |  Hotbar [7]");
    EXPECT_FLOAT_EQ(r.weight_kg, 0.35f);
    EXPECT_EQ(describe_item_def_link(0xF03C, 0).category, "Mythic Sea-Monster Trophy");
    EXPECT_EQ(describe_item_def_link(0xF02F, 0).color[0], 0.79f);
    r = describe_item_def_link(0xF066, 0);
    EXPECT_EQ(r.name, "Barrow Iron Sigil");
    EXPECT_EQ(r.category, "Quest Trophy Sigil");
    EXPECT_FLOAT_EQ(r.color[0], 0.33f);
    EXPECT_EQ(describe_item_def_link(0xF05C, 0).category, "Signature Trophy Helm");
}

// Ten pixels a byte, 12 high.
BubbleLayout cil_layout() {
    // Width counts bytes, so "bb" is 20 px wide. The line height of 14 differs from the measured
    // 12, which shows that wrapped lines step by the former.
    BubbleLayout l;
    l.measure = [](std::string_view t, float& w, float& h) {
        w = 10.0f * static_cast<float>(t.size());
        h = 12.0f;
    };
    l.line_height = 14.0f;
    return l;
}

TEST(ChatItemLinks, BubbleRunsWrapAt240AndLinksCarryTheirItem) {
    BubbleLayout l = cil_layout();
    // 20 + 1 + 2 + 1 bytes end at 240 exactly (they stay on the line); the
    // link moves on; a lone blank at a line's start is dropped.
    layout_bubble_line(l, "aaaaaaaaaaaaaaaaaaaa bb [item:4242:2] " + std::string(30, 'c'));
    // Stops the test before runs[4] is read if the layout yields too few runs.
    ASSERT_GE(l.runs.size(), 5u);
    EXPECT_EQ(l.runs[0].text, std::string(20, 'a'));
    EXPECT_EQ(l.runs[2].text, "bb");
    EXPECT_EQ(l.runs[2].x, 210.0f);
    EXPECT_EQ(l.runs[2].y, 0.0f);
    // The link run is its item's name in brackets, on the next line, with its id, seed and colour.
    EXPECT_EQ(l.runs[3].text, " ");
    EXPECT_EQ(l.runs[3].x, 230.0f);
    const BubbleRun& link = l.runs[4];
    EXPECT_TRUE(link.is_item_link);
    EXPECT_EQ(link.text, "[Catalog Relic #4242]");
    EXPECT_EQ(link.item_def_id, 4242);
    EXPECT_EQ(link.item_seed, 2);
    // The bracketed name is 21 bytes, 210 px; after the 240 px already used it cannot fit, so it
    // starts the second line.
    EXPECT_EQ(link.x, 0.0f);
    EXPECT_EQ(link.y, 14.0f);
    EXPECT_FLOAT_EQ(link.color[0], 0.92f);
    // The over-long word stays whole on a line of its own.
    const BubbleRun& last = l.runs.back();
    EXPECT_EQ(last.text, std::string(30, 'c'));
    EXPECT_EQ(last.x, 0.0f);
    EXPECT_EQ(last.y, 28.0f);
    // The widest line may exceed the 240 px wrap limit: 30 bytes at 10 px give 300.
    EXPECT_EQ(l.widest, 300.0f);
    for (const BubbleRun& r : l.runs) EXPECT_FALSE(r.x == 0.0f && r.text == " ");
}

TEST(ChatItemLinks, LineTextIsDataNotAFormat) {
    BubbleLayout l = cil_layout();
    layout_bubble_line(l, "%s%n%x [item:%s] [item:7]");
    std::string joined;
    for (const BubbleRun& r : l.runs) joined += r.text;
    // The refused token keeps its literal text while the valid one shows its item's name. The
    // blank before the link ends at 170 px, so it stays on the first line and the joined text
    // loses nothing.
    EXPECT_EQ(joined, "%s%n%x [item:%s] [" + describe_item_def_link(7, 0).name + "]");
    EXPECT_EQ(parse_chat_item_spans("%n[item:%n]")[0].text, "%n[item:%n]");
}

}  // namespace
}  // namespace tw
