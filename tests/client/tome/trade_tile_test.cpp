// The trade window's offer tile: the look it hands the inventory's tile
// painter (icon, rarity, count, the UNBANKED badge by where the trade
// settles, never in the preview slot), the preview badge, the plain square
// without the atlas, and the tooltips, read back from what is drawn.
#include <gtest/gtest.h>

#include <string>

#include "client/hud/support/hud_harness.h"
#include "client/tome/support/test_items.h"
#include "client/tome/trade_tile.h"
#include "shared/items/item_identity.h"

namespace tw::inv {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;
using hud::test::Rgba;

TEST(TradeTile, LookByItemSlotAndDestination) {
    const InventoryItem stack = test::make_item(kItemCategoryReagent, 4, 0, 0, 0x80 | 12);  // count 12, top bit set
    TradeTileLook t = trade_slot_tile_look(stack, "Offer", false, false);
    EXPECT_TRUE(t.tile.filled);
    EXPECT_EQ(t.tile.tile, icon_tile_for_inventory_item(stack));
    EXPECT_EQ(t.tile.tier, rarity_for_inventory_item(stack));
    EXPECT_EQ(t.tile.empty_label, nullptr);
    EXPECT_EQ(t.tile.stack_count, 12) << "the count's low 7 bits";
    EXPECT_TRUE(t.tile.unbanked) << "the trade settles into the intake";
    EXPECT_FALSE(t.preview_badge);
    EXPECT_FALSE(trade_slot_tile_look(stack, "Offer", false, true).tile.unbanked) << "safe ground banks it";
    t = trade_slot_tile_look(stack, "Inspect", true, false);
    EXPECT_FALSE(t.tile.unbanked) << "the preview is never traded";
    EXPECT_TRUE(t.preview_badge);
    t = trade_slot_tile_look(InventoryItem{}, "Offer", true, false);
    EXPECT_FALSE(t.tile.filled);
    EXPECT_EQ(t.tile.tile, kIconTileFallback);
    EXPECT_EQ(t.tile.tier, 0);
    EXPECT_STREQ(t.tile.empty_label, "Offer");
    EXPECT_FALSE(t.tile.unbanked);
    EXPECT_FALSE(t.preview_badge);
    EXPECT_EQ(trade_tile_title_colour(4).x, 0.95f);
    EXPECT_EQ(trade_tile_title_colour(0).x, 0.86f);
    EXPECT_EQ(trade_tile_title_colour(9).x, 0.86f);
}

// The letters drawn in one colour, in order: a badge's small font is read
// back glyph by glyph.
std::string letters_in(const DrawRecord& d, Rgba c) {
    std::string out;
    for (const hud::test::DrawnText& t : d.texts)
        if (t.colour == c) out += t.text;
    return out;
}
constexpr Rgba kUnbankedInk{0xFC, 0xD4, 0x62, 0xFF}, kPreviewInk{0x94, 0xCE, 0xFF, 0xFF};

struct TileRun {
    HudHarness h{800.0f, 300.0f};
    bool clicked = false;
    // One frame of one 68-pixel tile at (20, 20) of a bare window.
    DrawRecord frame(ImTextureID atlas, bool safe, const InventoryItem& item, const char* label, bool clickable,
                     bool preview, ImVec2 mouse = ImVec2(-1, -1)) {
        h.new_frame(1.0f / 60.0f, mouse);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(h.width(), h.height()));
        ImGui::Begin("tile", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        clicked = draw_trade_slot_tile(atlas, safe, "##t", 68.0f, item, label, clickable, preview);
        ImGui::End();
        h.end_frame();
        return h.rendered();
    }
};

// What the painter draws: the UNBANKED banner on a filled offer, the
// PREVIEW ONLY badge in the preview slot, the plain square and its label
// without the atlas; the tooltips on hover.
TEST(TradeTile, DrawsThePaintersBadgesAndTooltips) {
    TileRun r;
    const ImTextureID atlas = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1));
    const InventoryItem shield = test::make_item(kItemCategoryOffhand, 2);  // Kite Shield
    DrawRecord d = r.frame(atlas, false, shield, "Offer", true, false);
    EXPECT_EQ(letters_in(d, kUnbankedInk), "UNBANKED") << d.all_texts();
    EXPECT_NE(d.shape(Rgba{0x24, 0x1A, 0x0A, 0xE8}), nullptr) << "the banner behind it";
    d = r.frame(atlas, true, shield, "Offer", true, false);
    EXPECT_EQ(letters_in(d, kUnbankedInk), "") << "safe ground";
    d = r.frame(atlas, false, shield, "Inspect", true, true);
    EXPECT_EQ(letters_in(d, kUnbankedInk), "") << "never in the preview slot";
    std::string badge = letters_in(d, kPreviewInk);
    std::erase(badge, ' ');
    EXPECT_EQ(badge, "PREVIEWONLY") << d.all_texts();
    EXPECT_NE(d.shape(Rgba{0x18, 0x22, 0x36, 0xE8}), nullptr);
    // Without the atlas: a dark rounded square and the empty tile's label.
    d = r.frame(nullptr, false, InventoryItem{}, "Offer", true, false);
    EXPECT_NE(d.shape(Rgba{0x16, 0x16, 0x1E, 0xF0}), nullptr) << "the plain square";
    const hud::test::DrawnText* label = d.text("Offer");
    ASSERT_NE(label, nullptr) << d.all_texts();
    EXPECT_EQ(label->colour, (Rgba{0x96, 0x9C, 0xA8, 0xDC}));
    EXPECT_NEAR(label->pos.x, 26.0f, 1.0f);
    // Hovered: a filled offer's tooltip names it and its estimate; an empty
    // clickable tile says what a click does.
    r.frame(atlas, false, shield, "Offer", true, false, ImVec2(50, 50));
    d = r.frame(atlas, false, shield, "Offer", true, false, ImVec2(50, 50));
    EXPECT_NE(d.text("Kite Shield"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("  |  Est. "), nullptr) << d.all_texts();
    EXPECT_NE(d.text("Click to remove from trade"), nullptr) << d.all_texts();
    r.frame(atlas, false, shield, "Inspect", true, true, ImVec2(50, 50));
    d = r.frame(atlas, false, shield, "Inspect", true, true, ImVec2(50, 50));
    EXPECT_NE(d.text("Click to change preview item"), nullptr) << d.all_texts();
    r.frame(atlas, false, InventoryItem{}, "Offer", true, false, ImVec2(50, 50));  // a tooltip sizes itself a frame late
    d = r.frame(atlas, false, InventoryItem{}, "Offer", true, false, ImVec2(50, 50));
    EXPECT_NE(d.text("Click to add an unlocked Bag/Vault item"), nullptr) << d.all_texts();
    r.frame(atlas, false, InventoryItem{}, "Inspect", true, true, ImVec2(50, 50));
    d = r.frame(atlas, false, InventoryItem{}, "Inspect", true, true, ImVec2(50, 50));
    EXPECT_NE(d.text("Click to show an item for Inspect Preview (not traded)"), nullptr) << d.all_texts();
    d = r.frame(atlas, false, InventoryItem{}, "Empty", false, false, ImVec2(50, 50));
    EXPECT_EQ(d.text_containing("Click"), nullptr) << "a partner's empty tile has no tooltip";
    EXPECT_FALSE(r.clicked);
}

}  // namespace
}  // namespace tw::inv
