// The own warrior's rows as the shell hands them the application: the action
// bar's class-action pictures, the drag's drop targets and the staged spoils
// in the bag count, and the touch controls lit by this frame's prompt flags.
#include "client/hud/hud_warrior_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/hud/frame_notices.h"
#include "client/hud/support/hud_harness.h"
#include "client/hud/tile_painter.h"
#include "client/input/keymap.h"
#include "client/input/touch_controls.h"
#include "client/session/session.h"
#include "client/world/world_requests.h"
#include "shared/items/action_slots.h"

namespace tw::hud {
namespace {

using test::HudHarness;
using test::Rgba;

// The pieces of the application the rows take, at the application's starting values.
struct RowsPieces {
    // refs() hands these members to the rows, so a test changes the session or a prompt flag here
    // before it calls refs().
    ClientSession session;
    input::Keymap keymap;
    bool interact_prompt_visible = false, pickup_prompt_visible = false;
    MobileTouchController touch;
    WeaponHintBanner weapon_hint;
    float sheathe_hint_s = 0.0f;
    bool action_bar_drawn = false;
    std::array<SlotRect, kHotbarSlotCount> rects{};
    SlotRect slot1{}, slot3{};
    HotbarSelectRequest select{};

    // Fields left out of this list, such as hud_dragging, drop_targets, qa_spoils_count and
    // icon_atlas, take their defaults. A test that needs one of them sets it on the returned
    // value, not on RowsPieces.
    WarriorRowsRefs refs() {
        return WarriorRowsRefs{
            .feed = HudFeedApp{session, keymap, interact_prompt_visible, pickup_prompt_visible},
            .touch = touch,
            .weapon_hint = weapon_hint,
            .sheathe_hint_s = sheathe_hint_s,
            .action_bar_drawn = action_bar_drawn,
            .hotbar_slot_rects = rects,
            .hotbar_slot1_rect = slot1,
            .hotbar_slot3_rect = slot3,
            .hotbar_select_request = select,
        };
    }
    // The tests call this before they fill in the session: it marks the client as welcomed, its
    // predicted warrior as valid and its snapshot as held, so the rows have a warrior and a world
    // to read.
    void welcome() {
        session.welcomed = true;
        session.pred.valid = true;
        session.current.held = true;
    }
};

// What paramA means follows the kind: with kActionWeapon it is a pick such as kPickMainWeapon,
// with kActionClassSwitch it is an index into custom_classes.
ActionSlotSpec rows_slot_spec(uint8_t kind, uint8_t a, uint8_t b = 0) {
    ActionSlotSpec s;
    s.kind = kind;
    s.paramA = a;
    s.paramB = b;
    return s;
}

TEST(WarriorRowsActionBar, ClassActionsShowTheirOwnPictureForTheSelectedClass) {
    RowsPieces p;
    p.welcome();
    WorldSnapshotMsg& m = p.session.current.snapshot;
    CustomClassConfig archer, maul;
    archer.enabled = maul.enabled = 1;
    archer.crest = 4;
    maul.crest = 7;
    archer.build.mainWeapon = 13;  // Skirmish Shortbow
    maul.build.mainWeapon = 2;     // Crypt Maul
    // The order of this list decides two lookups. active_class 3 modulo 2 is 1, the maul, while
    // the class switch in slot 1 below names index 0, the archer.
    m.custom_classes = {archer, maul};
    m.active_class = 3;  // read modulo the two classes: the maul's
    m.active_class_actions[0] = rows_slot_spec(kActionWeapon, kPickMainWeapon);
    m.active_class_actions[1] = rows_slot_spec(kActionClassSwitch, 0);
    m.active_class_actions[2] = rows_slot_spec(kActionTool, 2);
    HudHarness h;
    h.new_frame();
    const ActionBarInputs in = action_bar_inputs(p.refs(), p.session.pred.state, h.width(), h.height());
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(in.class_action[k]) << k;
        // The lookup is given the maul, the class that must have been selected. Both sides may
        // rest on the same lookup, so the fixed tile numbers after the loop pin the weapon and the
        // crest on their own.
        EXPECT_EQ(in.class_action_tile[k], icon_tile_for_action_slot(m.active_class_actions[k], maul, m.custom_classes))
            << k;
    }
    // mainWeapon is 2 for the maul and 13 for the archer, so reading the wrong class would give
    // kIconTileWeapons + 13.
    EXPECT_EQ(in.class_action_tile[0], kIconTileWeapons + 2) << "the selected class's maul, not the archer's bow";
    EXPECT_EQ(in.class_action_tile[1], kIconTileCrests + 4) << "the crest of the class it switches to";
    // Slot 3 was never given a spec, and an untouched slot must not count as a class action.
    EXPECT_FALSE(in.class_action[3]);
    // Without custom classes no class picture is asked for.
    m.custom_classes.clear();
    // active_class is still 3 while the list is now empty, so the class cannot be found by a
    // modulo over the count here: that would divide by zero. The expected tile is 0.
    const ActionBarInputs bare = action_bar_inputs(p.refs(), p.session.pred.state, h.width(), h.height());
    EXPECT_EQ(bare.class_action_tile[0], 0);
}

TEST(WarriorRowsActionBar, TheHudDragLightsItsTargetsAndStagedSpoilsCount) {
    RowsPieces p;
    p.welcome();
    // Category 1 makes this intake entry count as an item, so the bag shows 1 + 2 staged spoils =
    // 3.
    p.session.current.snapshot.intake[0].category = 1;
    WarriorRowsRefs r = p.refs();
    r.hud_dragging = true;
    // Targets are marked by zero-based index: entry 4 is the fifth slot, and entry 3 beside it
    // must stay unlit.
    r.drop_targets[4] = true;
    r.qa_spoils_count = 2;
    HudHarness h;
    h.new_frame();
    const ActionBarInputs in = action_bar_inputs(r, p.session.pred.state, h.width(), h.height());
    EXPECT_TRUE(in.dragging);
    EXPECT_TRUE(in.drop_target[4]);
    EXPECT_FALSE(in.drop_target[3]);
    EXPECT_EQ(in.bag_count, 3u) << "one intake item and the two staged spoils";
    // Drawn: slot 5 wears the drop outline.
    ActionBarOutputs out;
    // Drawing also fills out.slot_rects, so the outline is compared with the slot as it was laid
    // out in this frame and not with fixed bar coordinates.
    draw_action_bar(ImGui::GetBackgroundDrawList(), nullptr, in, out);
    const test::DrawRecord drawn = h.background();
    const test::DrawnShape* drop = drawn.shape({84, 238, 164, 255});
    ASSERT_NE(drop, nullptr);
    EXPECT_NEAR(drop->min.x, out.slot_rects[4].min.x, 1.5f);
}

// A loot outcome's banner carries its item's picture once the icon atlas is
// ready: the row hands the banner the atlas, which widens the box by the
// picture and draws the item's tile from the atlas at (x + 13, 53).
TEST(WarriorRowsHeader, TheResultBannerShowsItsItemPictureFromTheAtlas) {
    RowsPieces p;
    p.welcome();
    LootBanner& b = p.session.panels.banner;
    b.title = "SPOILS CLAIMED";
    b.seconds = 3.0f;
    b.icon = 17;
    b.colour = FeedColour{0.4f, 0.9f, 0.6f, 1.0f};
    WarriorRowsRefs r = p.refs();
    // The address of a local gives a texture id that is not null and that no other texture shares.
    // The test reads the draw commands without rendering them, so nothing follows the pointer.
    int atlas_tag = 0;
    r.icon_atlas = static_cast<ImTextureID>(&atlas_tag);
    HudHarness h;
    h.new_frame();
    draw_header_row(r, begin_hud_frame(ImVec2(h.width(), h.height()), false, ArenaId::GraveyardHub, 0.0));
    const ImDrawList* bg = ImGui::GetBackgroundDrawList();
    // This will point into the draw list's own command buffer, so it holds only while nothing more
    // is drawn there. The quad is read before the second header row is drawn.
    const ImDrawCmd* picture = nullptr;
    for (const ImDrawCmd& c : bg->CmdBuffer)
        if (c.TextureId == r.icon_atlas && c.ElemCount > 0) picture = &c;
    ASSERT_NE(picture, nullptr) << "no draw from the icon atlas";
    const test::DrawRecord drawn = h.background();
    const test::DrawnShape* box = drawn.shape({12, 15, 20, 232});
    ASSERT_NE(box, nullptr);
    // The title has 28 px of padding and the picture adds 32 px; the last check repeats this with
    // the 28 alone.
    EXPECT_NEAR(box->max.x - box->min.x, ImGui::CalcTextSize("SPOILS CLAIMED").x + 28.0f + 32.0f, 1e-3f);
    // The picture's quad: (x + 13, 53)-(x + 37, 77), the tile's cell of the atlas.
    const ImDrawVert* v = bg->VtxBuffer.Data + picture->VtxOffset;
    // A command's indices start at its IdxOffset and count from its VtxOffset. Walking them keeps
    // the box's and the title's vertices out of the picture's extents.
    const ImDrawIdx* idx = bg->IdxBuffer.Data + picture->IdxOffset;
    // The bounds start inverted, so the first vertex replaces them all.
    ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f), uv_lo(1e9f, 1e9f);
    for (unsigned i = 0; i < picture->ElemCount; ++i) {
        const ImDrawVert& q = v[idx[i]];
        lo = ImVec2(std::min(lo.x, q.pos.x), std::min(lo.y, q.pos.y));
        hi = ImVec2(std::max(hi.x, q.pos.x), std::max(hi.y, q.pos.y));
        uv_lo = ImVec2(std::min(uv_lo.x, q.uv.x), std::min(uv_lo.y, q.uv.y));
    }
    // The four edges make a square: 37 - 13 = 24 px wide and 77 - 53 = 24 px high.
    EXPECT_FLOAT_EQ(lo.x, box->min.x + 13.0f);
    EXPECT_FLOAT_EQ(lo.y, 53.0f);
    EXPECT_FLOAT_EQ(hi.x, box->min.x + 37.0f);
    EXPECT_FLOAT_EQ(hi.y, 77.0f);
    ImVec2 uv0, uv1;
    inv::icon_tile_uv(17, uv0, uv1);
    EXPECT_FLOAT_EQ(uv_lo.x, uv0.x);
    EXPECT_FLOAT_EQ(uv_lo.y, uv0.y);
    // Without the atlas the box has no room for a picture.
    r.icon_atlas = nullptr;
    // The lookup below uses the same fill colour, so it must read a fresh harness's drawing, not
    // the wider box of the first frame.
    HudHarness h2;
    h2.new_frame();
    draw_header_row(r, begin_hud_frame(ImVec2(h2.width(), h2.height()), false, ArenaId::GraveyardHub, 0.0));
    const test::DrawRecord bare_drawn = h2.background();
    const test::DrawnShape* bare = bare_drawn.shape({12, 15, 20, 232});
    ASSERT_NE(bare, nullptr);
    EXPECT_NEAR(bare->max.x - bare->min.x, ImGui::CalcTextSize("SPOILS CLAIMED").x + 28.0f, 1e-3f);
}

TEST(WarriorRowsTouch, UseAndHookLightFromThisFramesPrompts) {
    struct Case {
        const char* name;
        bool interact, pickup;
        Rgba use, hook;
    };
    constexpr Rgba kIdle{188, 198, 214, 205};
    // Each case builds its own pieces and harness, so no label from an earlier case can be found.
    // A pick-up prompt sets both flags and must light both controls, while interact alone leaves
    // HOOK idle.
    for (const Case& c : std::initializer_list<Case>{
             {"no prompt", false, false, kIdle, kIdle},
             {"an interact prompt", true, false, {206, 255, 234, 255}, kIdle},
             {"a pick-up prompt", true, true, {206, 255, 234, 255}, {252, 234, 188, 255}},
         }) {
        SCOPED_TRACE(c.name);
        RowsPieces p;
        p.welcome();
        p.interact_prompt_visible = c.interact;
        p.pickup_prompt_visible = c.pickup;
        HudHarness h;
        h.new_frame();
        draw_touch_controls(p.refs(), h.width(), h.height());
        const test::DrawRecord r = h.background();
        const test::DrawnText* use = r.last_text("[G] USE");
        const test::DrawnText* hook = r.last_text("[G] HOOK");
        ASSERT_NE(use, nullptr) << r.all_texts();
        ASSERT_NE(hook, nullptr);
        EXPECT_EQ(use->colour, c.use) << test::to_string(use->colour);
        EXPECT_EQ(hook->colour, c.hook) << test::to_string(hook->colour);
    }
}

}  // namespace
}  // namespace tw::hud
