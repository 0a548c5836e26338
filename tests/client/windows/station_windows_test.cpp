// The lift and the testing armory read back from their draw lists, with
// clicks: what each press asks the server, and which presses do nothing.
#include "client/windows/station_windows.h"

#include "client/hud/action_bar.h"
#include "client/hud/support/hud_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw::stations {
namespace {

using hud::test::DrawRecord;
using hud::test::HudHarness;

// Clicks happen over three frames (hover, press, release); `draw` runs the
// window and returns what it drew.
template <typename Draw>
DrawRecord sw_frame(HudHarness& h, Draw&& draw, ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
    // Goes before the new frame, where Dear ImGui turns the held state into presses and releases,
    // and is cleared after the frame so that nothing stays pressed.
    ImGui::GetIO().MouseDown[0] = down;
    h.new_frame(1.0f / 60.0f, mouse);
    draw();
    h.end_frame();
    ImGui::GetIO().MouseDown[0] = false;
    return h.rendered();
}

// Hover, press and release at one spot. The window is drawn in each of the three frames, so draw
// must do the same thing every time and gather what it sends outside itself.
template <typename Draw>
void sw_click(HudHarness& h, Draw&& draw, ImVec2 at) {
    sw_frame(h, draw, at);
    sw_frame(h, draw, at, true);
    sw_frame(h, draw, at);
}

// Draws the lift with a view the test sets and records the depths it asks for. The lift clears
// open itself when a request is made.
struct LiftRun {
    HudHarness h;
    LiftView v;
    bool open = true;
    std::vector<uint8_t> sent;
    DrawRecord frame(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        return sw_frame(
            h,
            [this] {
                // A return of 0 means no request, so 0 can never be a depth to travel to.
                if (const uint8_t d = draw_stratum_lift(v, h.width(), h.height(), open)) sent.push_back(d);
            },
            mouse, down);
    }
    // Presses the row's button; the depths sent by that press.
    std::vector<uint8_t> press(int row) {
        // An earlier press may have closed the lift, and a closed one would show no label to aim
        // at.
        open = true;
        const DrawRecord d = frame();
        const hud::test::DrawnText* t = d.text(kStrata[row].label);
        EXPECT_NE(t, nullptr) << d.all_texts();
        if (t == nullptr) return {};
        // Cleared after the frame that finds the label, so the result holds only what the three
        // click frames asked for.
        sent.clear();
        sw_click(h, [this] {
            if (const uint8_t dd = draw_stratum_lift(v, h.width(), h.height(), open)) sent.push_back(dd);
        }, ImVec2(t->pos.x + 4, t->pos.y + 4));
        return sent;
    }
};

TEST(StratumLift, ModeDepthAndWhichStrataOpen) {
    struct Case {
        const char* name;
        LiftView v;
        const char* mode;
        const char* depth_line;
        bool enabled[kLiftStratumCount];
    };
    // The stored depth decides how many strata open: at 3 the second opens but not the third, at 6
    // the third but not the fourth. Before a snapshot a stored 9 and the unsealed flag are both
    // ignored, so the lift shows depth 1 and the party mode. The local server's row opens all four
    // while the depth line still says 1.
    const Case cases[] = {
        {"before the first snapshot the stored flags count for nothing", {false, 9, true, false},
         "Mode: Party-Instanced Delve", "Deepest Unlocked Stratum: Depth 1", {true, false, false, false}},
        {"depth 6 opens I-III", {true, 6, false, false}, "Mode: Party-Instanced Delve",
         "Deepest Unlocked Stratum: Depth 6", {true, true, true, false}},
        {"a stored 0 reads as depth 1", {true, 0, true, false},
         "Mode: BLOOD-UNSEALED CONTESTED PvPvE (2x Spoils!)", "Deepest Unlocked Stratum: Depth 1",
         {true, false, false, false}},
        {"depth 3 opens II exactly", {true, 3, false, false}, "Mode: Party-Instanced Delve",
         "Deepest Unlocked Stratum: Depth 3", {true, true, false, false}},
        {"own local server opens all four", {false, 1, false, true}, "Mode: Party-Instanced Delve",
         "Deepest Unlocked Stratum: Depth 1", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiftRun r;
        r.v = c.v;
        const DrawRecord d = r.frame();
        EXPECT_NE(d.text(c.mode), nullptr) << d.all_texts();
        EXPECT_NE(d.text(c.depth_line), nullptr) << d.all_texts();
        EXPECT_NE(d.text(kLiftTitle), nullptr);
        for (int row = 0; row < kLiftStratumCount; ++row) {
            SCOPED_TRACE(row);
            // All rows are pressed on the same lift, one after another; press opens it again and
            // returns that row's depths alone.
            const std::vector<uint8_t> sent = r.press(row);
            if (c.enabled[row]) {
                // One press: one request with the row's depth, and the lift closes.
                EXPECT_EQ(sent, std::vector<uint8_t>{kStrata[row].depth});
                EXPECT_FALSE(r.open);
            } else {
                EXPECT_TRUE(sent.empty());
                EXPECT_TRUE(r.open) << "a shut stratum leaves the lift open";
            }
        }
    }
}

TEST(StratumLift, TheRequestIsADefaultAdminMessageNamingTheDepth) {
    const AdminTuningMsg m = stratum_travel_request(6);
    const AdminTuningMsg def;
    EXPECT_EQ(m.command, static_cast<uint8_t>(AdminCommand::SelectStratum));
    // Two different sixes: this one is the command's number on the wire, the next is the depth
    // passed in.
    EXPECT_EQ(m.command, 6);
    EXPECT_EQ(m.param, 6);
    const std::vector<uint8_t> bytes = serialize_admin(m);
    AdminTuningMsg back;
    ASSERT_TRUE(deserialize_admin(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.param, 6);
    // The tuning and body profile stay at their defaults.
    AdminTuningMsg same = def;
    same.command = m.command;
    same.param = m.param;
    // Comparing the serialized bytes covers every field that is sent, without naming the tuning
    // fields one by one.
    EXPECT_EQ(serialize_admin(same), bytes);
}

// ---- The armory ----

struct ArmoryRun {
    // Draws the armory at a chosen scroll and armour slot and gathers its requests in out, which
    // the window appends to.
    HudHarness h;
    ArmoryView v;
    bool open = true;
    int slot = 0;
    float scroll = 0.0f;
    std::vector<ArmoryRequest> out;
    void draw() {
        // Applies to the next window begun, so it has to come before the armory is drawn, and
        // again in every frame. Dear ImGui limits the scroll to the end of the content, so 1000
        // simply means the bottom.
        ImGui::SetNextWindowScroll(ImVec2(0.0f, scroll));
        draw_testing_armory(v, h.width(), h.height(), open, slot, out);
    }
    // The first frame of the window has no content size to scroll by: the
    // record is of a second one.
    DrawRecord frame() {
        sw_frame(h, [this] { draw(); });
        return sw_frame(h, [this] { draw(); });
    }
    // Clicks the button under the label `text`; the requests it sent.
    std::vector<ArmoryRequest> click(const std::string& text) {
        const DrawRecord d = frame();
        const hud::test::DrawnText* t = d.last_text(text);
        EXPECT_NE(t, nullptr) << text << "\n" << d.all_texts();
        // Emptied after the two frames that find the label, so that only the click's own requests
        // are returned.
        out.clear();
        if (t == nullptr) return {};
        sw_click(h, [this] { draw(); }, ImVec2(t->pos.x + 2, t->pos.y + 4));
        return out;
    }
};

// The five bytes of an equip message that the table compares, in the order its rows list them;
// bytes_of must fill them in that same order.
struct Bytes {
    uint8_t action, choice, source, kind, slot;
    bool operator==(const Bytes&) const = default;
};
Bytes bytes_of(const EquipActionMsg& m) { return {m.action, m.choice, m.source_slot, m.target_kind, m.target_slot}; }
std::ostream& operator<<(std::ostream& os, const Bytes& b) {
    // Cast to int because a uint8_t would be printed as a character in a failed check.
    return os << int(b.action) << "," << int(b.choice) << "," << int(b.source) << "," << int(b.kind) << ","
              << int(b.slot);
}

TEST(TestingArmory, EachChoiceSendsItsBytesAndSound) {
    struct Case {
        const char* label;
        int slot_choice;
        float scroll;
        Bytes want;
        bool sound, metallic;
    };
    // The target kind is 0 for the main hand, 1 for the off hand, 2 for armour and 3 for a class,
    // which alone has 255 as its source and makes no sound. The armour slot is sent as 127 plus
    // the choice, so choice 1 gives 128 and 6 gives 133, while choice 0 is sent as 255. Bare bone
    // and robes sound, but not metallic.
    const Case cases[] = {
        {"Vanguard", 0, 0, {7, 1, 255, 3, 0}, false, false},
        {"Bone-Mender", 0, 0, {7, 4, 255, 3, 0}, false, false},
        {"Arming Sword", 0, 0, {7, 0, 0, 0, 0}, true, true},
        {"War Spear", 0, 0, {7, 16, 0, 0, 0}, true, true},
        {"Jousting Lance (2H)", 0, 1000, {7, 23, 0, 0, 0}, true, true},
        {"Kite Shield", 0, 1000, {7, 2, 0, 1, 0}, true, true},
        {"Empty Off-Hand", 0, 1000, {7, 0, 0, 1, 0}, true, true},
        {"Iron", 1, 1000, {7, 2, 0, 2, 128}, true, true},
        {"Iron", 0, 1000, {7, 2, 0, 2, 255}, true, true},
        {"Gothic Knight Plate", 6, 1000, {7, 4, 0, 2, 133}, true, true},
        {"Argonaut Bronze", 3, 1000, {7, 3, 0, 2, 130}, true, true},
        {"Bare Bone", 0, 1000, {7, 0, 0, 2, 255}, true, false},
        {"Cowled Shroud-Robes", 2, 1000, {7, 1, 0, 2, 129}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ArmoryRun r;
        // Only armour depends on this: Iron sends slot 128 with choice 1 and 255 with choice 0,
        // while weapons and shields send 0.
        r.slot = c.slot_choice;
        r.scroll = c.scroll;
        const std::vector<ArmoryRequest> got = r.click(c.label);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(bytes_of(got[0].msg), c.want);
        EXPECT_EQ(got[0].sound, c.sound);
        EXPECT_EQ(got[0].metallic, c.metallic);
        EXPECT_TRUE(got[0].msg.name.empty());
        EXPECT_EQ(got[0].msg.index, 0);
    }
}

// Icons sit at the button's corner + (4, 3); their labels at + 42. Bare Bone
// and Empty Off-Hand have no picture and their labels move to + 12; without
// the atlas every button shows its label only.
TEST(TestingArmory, PicturesAndLabelPlaces) {
    EXPECT_EQ(armory_weapon_tile(23), 23);
    // A tile of -1 means no picture. Off-hand tiles are not a fixed step from the choice: 1 gives
    // 24, but 3 gives 27.
    EXPECT_EQ(armory_off_hand_tile(0), -1);
    EXPECT_EQ(armory_off_hand_tile(1), 24);
    EXPECT_EQ(armory_off_hand_tile(3), 27);
    EXPECT_EQ(armory_off_hand_tile(4), 28);
    EXPECT_EQ(armory_armour_tile(0, 3), -1);
    EXPECT_EQ(armory_armour_tile(2, 0), 34);
    EXPECT_EQ(armory_armour_tile(1, 1), 29);
    EXPECT_EQ(armory_armour_tile(4, 6), 52);

    // Only the address matters: it serves as a texture id that can be recognised in the draw
    // commands, and the value is never read as an image.
    int atlas_pixel = 7;
    for (bool atlas : {true, false}) {
        SCOPED_TRACE(atlas);
        ArmoryRun r;
        r.v.icon_atlas = atlas ? static_cast<ImTextureID>(&atlas_pixel) : ImTextureID{};
        r.scroll = 1000;
        const DrawRecord d = r.frame();
        const hud::test::DrawnText* kite = d.last_text("Kite Shield");
        const hud::test::DrawnText* empty = d.last_text("Empty Off-Hand");
        const hud::test::DrawnText* bare = d.last_text("Bare Bone");
        const hud::test::DrawnText* iron = d.last_text("Iron");
        ASSERT_TRUE(kite && empty && bare && iron) << d.all_texts();
        EXPECT_EQ(kite->colour, (hud::test::Rgba{226, 232, 240, 255}));
        // Empty Off-Hand and Kite Shield share a row; their buttons are 184 wide.
        EXPECT_NEAR(kite->pos.y, empty->pos.y, 0.5f);
        const float pitch = 184.0f + ImGui::GetStyle().ItemSpacing.x;
        // Kite Shield is two buttons to the right of Empty Off-Hand, and its label starts at 42
        // where the other starts at 12. The same distance is expected without the atlas, so labels
        // keep their places when the pictures are gone.
        EXPECT_NEAR(kite->pos.x - empty->pos.x, 2 * pitch + 42.0f - 12.0f, 1.0f);
        // Iron, the fourth tier, starts the second row under Bare Bone.
        EXPECT_NEAR(iron->pos.x - bare->pos.x, 42.0f - 12.0f, 1.0f);
        // The pictures: textured quads of the atlas, one per pictured button drawn.
        size_t images = 0;
        const ImDrawData* dd = ImGui::GetDrawData();
        // A textured quad is two triangles, so six indices make one picture; neighbouring quads of
        // one texture can share a command. The draw data is that of the last frame and holds until
        // the next one begins.
        for (int i = 0; i < dd->CmdListsCount; ++i)
            for (const ImDrawCmd& cmd : dd->CmdLists[i]->CmdBuffer)
                if (atlas && cmd.GetTexID() == r.v.icon_atlas) images += cmd.ElemCount / 6;
        if (atlas) {
            // A lower limit, because how many pictured buttons are drawn depends on what the
            // scrolled window has in view.
            EXPECT_GE(images, 4u) << "the four shields and tomes at least";
        } else {
            EXPECT_EQ(images, 0u);
        }
    }
}

}  // namespace
}  // namespace tw::stations
