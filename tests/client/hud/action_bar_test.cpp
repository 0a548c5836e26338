// The action bar: the default hotbar, the geometry the doll and vitals share,
// the slots as drawn (selection, empty and drop outlines, badges), the click
// that asks for a slot, and the hearth, bag and support buttons.
#include <gtest/gtest.h>

#include <initializer_list>

#include "client/hud/action_bar.h"
#include "client/hud/support/hud_harness.h"

namespace tw::hud {
namespace {

using test::HudHarness;
using test::Rgba;

constexpr uint8_t kFlask = 255;  // marks the flask in the tables below
constexpr uint8_t kNone = 254;   // an empty slot

TEST(ActionBarDefaults, HotbarFromMainWeaponAndSidearm) {
    struct Case {
        const char* name;
        WeaponKind main, sidearm;
        uint8_t want[kHotbarSlotCount];
    };
    for (const Case& c : std::initializer_list<Case>{
             {"crypt maul preset", 2, 3, {2, 23, 3, 22, 13, 15, kFlask, 14, kNone}},
             {"warbow main: maul in slot 8", 14, 24, {14, 23, 3, 22, 13, 15, kFlask, 2, kNone}},
             {"lance main: halberd", 23, 24, {23, 17, 3, 22, 13, 15, kFlask, 14, kNone}},
             {"dagger main, dagger sidearm: arming sword", 3, 3, {3, 23, 0, 22, 13, 15, kFlask, 14, kNone}},
             {"sidearm kept when it differs", 0, 20, {0, 23, 20, 22, 13, 15, kFlask, 14, kNone}},
             {"hook main: zweihander", 22, 24, {22, 23, 3, 1, 13, 15, kFlask, 14, kNone}},
             {"shortbow main: war spear", 13, 24, {13, 23, 3, 22, 16, 15, kFlask, 14, kNone}},
             {"sling main: boarding axe", 15, 24, {15, 23, 3, 22, 13, 18, kFlask, 14, kNone}},
         }) {
        SCOPED_TRACE(c.name);
        const auto bar = default_hotbar(c.main, c.sidearm);
        for (size_t k = 0; k < kHotbarSlotCount; ++k) {
            SCOPED_TRACE(k + 1);
            if (c.want[k] == kNone) {
                EXPECT_EQ(bar[k].category, kItemEmpty);
            } else if (c.want[k] == kFlask) {
                EXPECT_EQ(bar[k].category, kItemConsumable);
                EXPECT_EQ(bar[k].subtype, kConsumableSkullPitch);
                EXPECT_EQ(bar[k].itemDefId, 0xF035);
            } else {
                EXPECT_EQ(bar[k].category, kItemWeapon);
                EXPECT_EQ(bar[k].subtype, c.want[k]);
                EXPECT_EQ(bar[k].count, 1);
                EXPECT_EQ(bar[k].targetBone, 0);
            }
        }
    }
    // Definition ids: 0xF001 + w below weapon 7, 0xF036 + w from 7 on.
    const auto bar = default_hotbar(6, 7);
    // Weapon 6 gets 0xF007 and weapon 7 gets 0xF03D. The flask's 0xF035 lies between the two runs,
    // so an id worked out with the wrong base would name another item.
    EXPECT_EQ(bar[0].itemDefId, 0xF001 + 6);
    EXPECT_EQ(bar[2].itemDefId, 0xF036 + 7);
    EXPECT_EQ(bar[1].itemDefId, 0xF036 + 23);

    // Zeroed entries count as empty slots. A snapshot with nothing in it is treated like a missing
    // one, and both give the default bar.
    std::array<InventoryItem, kHotbarSlotCount> snap{};
    EXPECT_EQ(effective_hotbar(&snap, 2, 3), default_hotbar(2, 3)) << "an all-empty snapshot hotbar";
    // One item is enough to make the snapshot count. The other eight slots then stay empty and are
    // not filled from the defaults.
    snap[4] = InventoryItem{kItemWeapon, 19, 0, 1, 0xF036 + 19, 0};
    EXPECT_EQ(effective_hotbar(&snap, 2, 3), snap) << "any entry set: used as it is";
    EXPECT_EQ(effective_hotbar(nullptr, 2, 3), default_hotbar(2, 3));
}

TEST(ActionBarGeometry, BaselineAndLeftEdge) {
    struct Case {
        float w, h, inset, base, x0;
    };
    // The base is the height less the larger of 14 and inset + 10: inset 30 gives 820 - 40 = 780,
    // while 2 and -8 stay at 14. The left edge is half the width less 217, which centres the 434
    // px row, and is then held to its minimum: 539 gives 52.5, but 560 gives 63 and is raised to
    // 73.
    for (const Case& c : std::initializer_list<Case>{
             {1360, 820, 0, 806, 463},
             {1360, 820, 30, 780, 463},
             {1360, 820, -8, 806, 463},
             {560, 600, 0, 586, 73},   // wide: at least 73 from the left
             {539, 600, 0, 586, 52.5f},
             {480, 600, 2, 586, 23},
             {300, 600, 0, 586, 12},   // narrow: at least 12
         }) {
        const ActionBarGeometry g = action_bar_geometry(c.w, c.h, c.inset);
        EXPECT_EQ(g.base, c.base) << c.w << " inset " << c.inset;
        EXPECT_EQ(g.x0, c.x0) << c.w;
    }
}

TEST(ActionBarButtons, HearthSecondsRoundUpAndKeyBadgesFollowTheKeymap) {
    // The value counts tenths of a second. Rounding up means a hearth still cooling never shows 0,
    // and 11 tenths already read as 2 s.
    EXPECT_EQ(hearth_cooldown_seconds(1), 1u);
    EXPECT_EQ(hearth_cooldown_seconds(10), 1u);
    EXPECT_EQ(hearth_cooldown_seconds(11), 2u);
    EXPECT_EQ(hearth_cooldown_seconds(255), 26u);

    input::Keymap km;
    EXPECT_EQ(hotbar_key_labels(km)[0], "1");
    km.set_binding(input::GameActionId::HotbarSlot3, input::BindSlot::Primary, input::key_chord(54));
    // Both bindings are cleared, so the action has no key left to name and its badge has to say
    // so.
    km.set_binding(input::GameActionId::HotbarSlot9, input::BindSlot::Primary, input::InputChord{});
    km.set_binding(input::GameActionId::HotbarSlot9, input::BindSlot::Secondary, input::InputChord{});
    const auto keys = hotbar_key_labels(km);
    EXPECT_EQ(keys[2], "LShift");
    EXPECT_EQ(keys[8], "Unbound");

    // Adding a whole atlas of tiles must lead back to the same tile. The atlas is 768 by 1344 with
    // 96 px tiles, so 8 columns by 14 rows make the 112. The corners are drawn in by half a texel,
    // which keeps the neighbouring tiles from bleeding in.
    const TileUv uv = icon_tile_uv(kTileHearth + kIconAtlasTiles);  // modulo 112: column 0, row 9
    EXPECT_FLOAT_EQ(uv.uv0.x, 0.5f / 768.0f);
    EXPECT_FLOAT_EQ(uv.uv0.y, (96.0f * 9 + 0.5f) / 1344.0f);
    EXPECT_FLOAT_EQ(uv.uv1.x, 95.5f / 768.0f);
}

// A bar of the default Crypt Maul hotbar at the harness's display.
ActionBarInputs crypt_maul_bar() {
    // The font size is read from the running UI, so call this only after the harness has begun a
    // frame.
    ActionBarInputs in;
    in.width = test::kHarnessWidth;
    in.height = test::kHarnessHeight;
    in.items = default_hotbar(2, 3);
    in.slot_keys = hotbar_key_labels(input::Keymap{});
    in.hearth_key = "H";
    in.bag_key = "I";
    in.support_key = "F8";
    in.selected_slot = 10;  // read modulo 9: slot 2
    in.font_size = ImGui::GetFontSize();
    return in;
}

// A shape of this colour whose bounds lie within the rectangle (1 px slack).
bool shape_within(const test::DrawRecord& r, Rgba c, ImVec2 a, ImVec2 b) {
    // The bounds must lie inside the rectangle but need not fill it. A hit proves that something
    // of this colour was drawn there, whether a fill, an outline or a marker.
    for (const test::DrawnShape& s : r.shapes)
        if (s.colour == c && s.min.x >= a.x - 1 && s.min.y >= a.y - 1 && s.max.x <= b.x + 1 && s.max.y <= b.y + 1)
            return true;
    return false;
}

// Looks through all the texts because one string can be drawn twice: with three items in the bag,
// "3" is both the badge of slot 3 and the bag's count. Only the colour tells them apart.
bool has_text(const test::DrawRecord& r, std::string_view s, Rgba c) {
    for (const test::DrawnText& t : r.texts)
        if (t.text == s && t.colour == c) return true;
    return false;
}

TEST(ActionBarDraw, DefaultBarSlotsBadgesAndPublishedRects) {
    HudHarness h;
    h.new_frame();
    ActionBarInputs in = crypt_maul_bar();
    in.hearth_cooldown_tenths = 11;
    in.bag_count = 3;
    ActionBarOutputs out;
    draw_action_bar(ImGui::GetBackgroundDrawList(), ImGui::GetForegroundDrawList(), in, out);
    // The record is taken from the background list after the draw call, so it holds what the bar
    // put there and not the foreground.
    const test::DrawRecord r = h.background();
    EXPECT_TRUE(out.drawn);
    // Slots from x0 = 463 at y = 806 - 36, 36 apart.
    for (size_t k = 0; k < kHotbarSlotCount; ++k) {
        // Slots are 32 px square with 4 px between them, so slot 9 spans 751 to 783. The bottom
        // edge at 802 is 4 px above the base line of 806.
        EXPECT_EQ(out.slot_rects[k].min.x, 463.0f + 36.0f * k);
        EXPECT_EQ(out.slot_rects[k].min.y, 770.0f);
        EXPECT_EQ(out.slot_rects[k].max.x, 495.0f + 36.0f * k);
        EXPECT_EQ(out.slot_rects[k].max.y, 802.0f);
        EXPECT_NE(r.text(std::to_string(k + 1)), nullptr) << "badge " << k + 1 << "\n" << r.all_texts();
    }
    // These two rectangles are published apart from the array and must stay equal to its first and
    // third entries.
    EXPECT_EQ(out.slot1_rect.min.x, out.slot_rects[0].min.x);
    EXPECT_EQ(out.slot3_rect.min.x, out.slot_rects[2].min.x);
    // The panel, the selected slot 2 (fill, marker, red badge), the empty slot 9.
    EXPECT_TRUE(shape_within(r, {10, 10, 14, 236}, {458, 766}, {902, 806}));
    EXPECT_TRUE(shape_within(r, {26, 12, 16, 248}, {499, 770}, {531, 802})) << "selected fill on slot 2";
    EXPECT_TRUE(shape_within(r, {225, 45, 57, 255}, {499, 770}, {531, 802})) << "selected outline and marker";
    ASSERT_NE(r.text("2"), nullptr);
    // The badge colour follows the selection as well: red on slot 2, grey on slot 1.
    EXPECT_EQ(r.text("2")->colour, (Rgba{255, 110, 118, 255}));
    EXPECT_EQ(r.text("1")->colour, (Rgba{196, 202, 214, 230}));
    EXPECT_TRUE(shape_within(r, {48, 52, 64, 150}, {751, 770}, {783, 802})) << "empty slot 9";
    // A slot with an item and an empty one have different outline colours, so the two checks
    // together show that the contents were looked at.
    EXPECT_TRUE(shape_within(r, {118, 42, 52, 195}, {463, 770}, {495, 802})) << "slot 1 holds an item";
    // Hearth after a 6 px gap (x = 793) cooling for 2 s; bag (x = 829) with 3 items.
    EXPECT_TRUE(shape_within(r, {225, 45, 57, 225}, {793, 770}, {825, 802})) << "hearth cooling";
    // 11 tenths left on the hearth, rounded up.
    EXPECT_TRUE(has_text(r, "2s", {252, 206, 88, 255})) << r.all_texts();
    EXPECT_TRUE(shape_within(r, {246, 198, 82, 245}, {829, 770}, {861, 802})) << "bag holds items";
    EXPECT_TRUE(has_text(r, "3", {252, 206, 88, 255})) << "the bag's count";
    // The bag's outline is 1.2 px wide: the UI strokes it on a path 0.5 px
    // inside the slot's top left and 0.49 px inside its bottom right, so half
    // of 1.2 puts its bounds 0.1 and 0.11 px outside the slot.
    const test::DrawnShape* bag = r.shape({246, 198, 82, 245});
    ASSERT_NE(bag, nullptr);
    EXPECT_NEAR(bag->min.x, 829.0f - 0.1f, 1e-3f);
    EXPECT_NEAR(bag->max.x, 861.0f + 0.11f, 1e-3f);
    EXPECT_NEAR(bag->min.y, 770.0f - 0.1f, 1e-3f);
    EXPECT_NEAR(bag->max.y, 802.0f + 0.11f, 1e-3f);
    EXPECT_TRUE(shape_within(r, {88, 98, 116, 185}, {865, 770}, {897, 802})) << "support button, idle";
}

TEST(ActionBarDraw, SheathedShowsNoSelectionAndDragLightsDropTargets) {
    HudHarness h;
    h.new_frame();
    ActionBarInputs in = crypt_maul_bar();
    in.weapons_sheathed = true;
    in.dragging = true;
    in.drop_target[4] = true;
    ActionBarOutputs out;
    // No foreground list is given here. Slots and drop outlines go to the background list, so the
    // bar has to draw them without one.
    draw_action_bar(ImGui::GetBackgroundDrawList(), nullptr, in, out);
    const test::DrawRecord r = h.background();
    EXPECT_EQ(r.shape({26, 12, 16, 248}), nullptr) << "no slot drawn as selected";
    // The rectangle covers the nine slots and no buttons, because the same red also outlines an
    // open support button. The selected slot is still set in the inputs; being sheathed is what
    // hides it.
    EXPECT_FALSE(shape_within(r, {225, 45, 57, 255}, {463, 770}, {783, 802}));
    // Index 4 is slot 5, which starts at 463 + 4 * 36 = 607.
    EXPECT_TRUE(shape_within(r, {84, 238, 164, 255}, {607, 770}, {639, 802})) << "slot 5 may take the drop";
}

TEST(ActionBarClick, SelectsANonEmptySlotOnly) {
    struct Case {
        const char* name;
        ImVec2 mouse;
        bool clicked, dragging;
        bool pending;
        uint8_t slot;
    };
    // Slot 4 spans x 571 to 603, so 590 hits it. Slot 1 ends at 495 and slot 2 begins at 499, so
    // 496.5 falls in the gap, while 495 itself still belongs to slot 1.
    for (const Case& c : std::initializer_list<Case>{
             {"inside slot 4", {590, 785}, true, false, true, 3},
             {"slot 1's corner, edges included", {495, 802}, true, false, true, 0},
             {"no click", {590, 785}, false, false, false, 0},
             {"empty slot 9", {760, 785}, true, false, false, 0},
             {"while dragging", {590, 785}, true, true, false, 0},
             {"between slots", {496.5f, 785}, true, false, false, 0},
         }) {
        SCOPED_TRACE(c.name);
        HudHarness h;
        h.new_frame();
        ActionBarInputs in = crypt_maul_bar();
        in.mouse = c.mouse;
        in.left_clicked = c.clicked;
        in.dragging = c.dragging;
        ActionBarOutputs out;
        draw_action_bar(ImGui::GetBackgroundDrawList(), nullptr, in, out);
        EXPECT_EQ(out.select_pending, c.pending);
        // The slot number counts from 0 and is compared only when a selection is pending.
        if (c.pending) EXPECT_EQ(out.select_slot, c.slot);
    }
}

// The icon callback's arguments carry nothing of the caller's, so the count lives here. A test has
// to set it to 0 before each draw.
int g_ant_calls = 0;
void count_ant(ImDrawList*, ImVec2, float, ImU32, ImU32) { ++g_ant_calls; }

TEST(ActionBarSupport, HoverShowsTheTipAndAClickToggles) {
    struct Case {
        const char* name;
        bool locked, clicked, open;
        uint32_t unread;
        bool tip, toggle;
        Rgba outline;
    };
    // The mouse is over the button in every row, so a locked mouse is what switches off the hover
    // and the click. The last two rows lock it to keep the hover outline from hiding the one for
    // an open desk or unread replies.
    for (const Case& c : std::initializer_list<Case>{
             {"hovered and clicked", false, true, false, 0, true, true, {225, 45, 57, 220}},
             {"mouse locked: no hover", true, true, false, 0, false, false, {88, 98, 116, 185}},
             {"open", true, false, true, 0, false, false, {225, 45, 57, 255}},
             {"unread replies", true, false, false, 4, false, false, {246, 198, 82, 245}},
         }) {
        SCOPED_TRACE(c.name);
        HudHarness h;
        h.new_frame();
        ActionBarInputs in = crypt_maul_bar();
        in.mouse = ImVec2(880, 785);
        in.mouse_locked = c.locked;
        in.left_clicked = c.clicked;
        in.support_open = c.open;
        in.support_unread = c.unread;
        in.support_icon = count_ant;
        g_ant_calls = 0;
        ActionBarOutputs out;
        draw_action_bar(ImGui::GetBackgroundDrawList(), ImGui::GetForegroundDrawList(), in, out);
        // The icon is drawn exactly once whatever the button's state.
        EXPECT_EQ(g_ant_calls, 1);
        EXPECT_EQ(out.toggle_support, c.toggle);
        // The tip goes to the foreground list, unlike the button itself, so it is looked up there.
        EXPECT_EQ(h.foreground().text("Support (Bug / Suggestion)") != nullptr, c.tip);
        EXPECT_TRUE(shape_within(h.background(), c.outline, {865, 770}, {897, 802}));
        // Slot 4 has a "4" badge too, so the colour is what identifies the unread count.
        if (c.unread != 0) EXPECT_TRUE(has_text(h.background(), "4", {252, 206, 88, 255}));
        if (c.open) EXPECT_TRUE(shape_within(h.background(), {28, 12, 16, 248}, {865, 770}, {897, 802}));
    }
}

}  // namespace
}  // namespace tw::hud
