// The tab's classes: which list the tab uses (custom classes, else the
// stands that hold builds, else the five defaults), the active index, the
// sack sockets, the requests of the strip, the sack and the bar, and through
// the whole tab a crest click, the "+" button, the sack tooltip's preview
// line and a right click clearing a bar slot.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "client/tome/class_strip.h"
#include "client/tome/support/tab_run.h"
#include "shared/items/action_slots.h"

namespace tw::inv {
namespace {

using test::DrawnText;
using test::DrawRecord;
using test::TabRun;

using test::action_of;

TEST(ClassStrip, TheTabsClassList) {
    std::array<SavedBuildConfig, 5> stands{};
    EXPECT_EQ(class_list_of_frame(nullptr, stands), make_default_custom_classes());
    stands[1].has_build = 1;
    stands[1].mainWeapon = 13;  // shortbow: crest 1
    stands[3].has_build = 1;
    stands[3].mainWeapon = 17;  // halberd: crest 3
    std::strcpy(stands[3].standName, "Pike");
    const std::vector<CustomClassConfig> from_stands = class_list_of_frame(nullptr, stands);
    ASSERT_EQ(from_stands.size(), 2u);
    EXPECT_EQ(from_stands[0].crest, 1);
    EXPECT_EQ(from_stands[1].crest, 3);
    EXPECT_EQ(from_stands[1].build, stands[3]);
    EXPECT_EQ(from_stands[1].actions, build_default_actions_for_weapon(17, stands[3].beltSidearm, 255, 255));
    EXPECT_EQ(class_display_name(from_stands[1], "Custom Class"), "Pike");
    EXPECT_EQ(class_display_name(from_stands[0], "Custom Class"), "Custom Class");
    // The player's own classes win over the stands; an empty list does not.
    std::vector<CustomClassConfig> own(3);
    EXPECT_EQ(class_list_of_frame(&own, stands).size(), 3u);
    own.clear();
    EXPECT_EQ(class_list_of_frame(&own, stands).size(), 2u);
    EXPECT_EQ(active_class_index(7, 5), 2u);
    EXPECT_EQ(active_class_index(3, 0), 0u);
    // A class of index 16 or more is never packed, even when a socket names it.
    int socket = -1;
    EXPECT_FALSE(class_in_sack(16, {16, 16, 16}, socket));
    EXPECT_TRUE(class_in_sack(9, {2, 9, 9}, socket));
    EXPECT_EQ(socket, 1);
    EXPECT_FALSE(class_in_sack(4, {2, 9, 255}, socket));
    EXPECT_STREQ(ability_name(10), "Sling: Loose Skull");
    EXPECT_STREQ(ability_name(32), "Stance: Half-Sword & Mordhau");
}

TEST(ClassStrip, Requests) {
    struct Case { const char* name; EquipActionMsg m; uint8_t action, choice, target_kind, target_slot; uint16_t index; };
    for (const Case& c : std::initializer_list<Case>{
             {"new class", new_class_request(), action_of(EquipActionKind::SaveCustomClass), 0xFF, 0, 0, 255},
             {"shift", shift_to_class_request(4), action_of(EquipActionKind::ShiftToCustomClass), 0, 0, 0, 4},
             {"empty socket", empty_sack_socket_request(2), action_of(EquipActionKind::SetFieldSackSlot), 0xFF, 0, 2, 0},
             {"clear slot 4 of class 3", clear_bar_slot_request(3, 2), action_of(EquipActionKind::EditActionSlot), 0, 5, 3, 2},
         }) {
        EXPECT_EQ(c.m.action, c.action) << c.name;
        EXPECT_EQ(c.m.choice, c.choice) << c.name;
        EXPECT_EQ(c.m.target_kind, c.target_kind) << c.name;
        EXPECT_EQ(c.m.target_slot, c.target_slot) << c.name;
        EXPECT_EQ(c.m.index, c.index) << c.name;
        EXPECT_EQ(c.m.source_slot, 0) << c.name;
        EXPECT_EQ(c.m.store, 0) << c.name;
    }
}

// The number badges on the bar come back glyph by glyph in their own colour.
const DrawnText* bar_number(const DrawRecord& d, const char* n) {
    const hud::test::Rgba kBadge{0xEC, 0xF0, 0xF8, 0xF0};
    for (const DrawnText& t : d.texts)
        if (t.colour == kBadge && t.text == n) return &t;
    return nullptr;
}

TEST(ClassStrip, CrestClickPlusButtonAndBarSlotClear) {
    TabRun r;
    std::vector<CustomClassConfig> classes = make_default_custom_classes();
    r.extra.custom_classes = &classes;
    r.extra.active_class = 2;
    DrawRecord d = r.frame();
    const DrawnText* title = d.text_containing("Custom Classes (5/16)");
    ASSERT_NE(title, nullptr) << d.all_texts();
    // The first crest sits under the title's start: a click shifts to class 0.
    const ImVec2 crest0(title->pos.x + 23, title->pos.y + 44);
    r.click(crest0);
    ASSERT_EQ(r.sent.size(), 1u) << d.all_texts();
    EXPECT_EQ(r.sent[0].action, action_of(EquipActionKind::ShiftToCustomClass));
    EXPECT_EQ(r.sent[0].index, 0);
    // "+" saves a new class on safe ground.
    r.sent.clear();
    ASSERT_NE(d.text("+"), nullptr);
    r.click(TabRun::on(d.text("+")));
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].choice, 0xFF);
    // With the third class active, a right click on bar slot 4 clears it.
    r.sent.clear();
    const DrawnText* four = bar_number(d, "4");
    ASSERT_NE(four, nullptr) << d.all_texts();
    r.click(ImVec2(four->pos.x + 18, four->pos.y + 20), true);
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, action_of(EquipActionKind::EditActionSlot));
    EXPECT_EQ(r.sent[0].target_kind, 5);
    EXPECT_EQ(r.sent[0].target_slot, 3);
    EXPECT_EQ(r.sent[0].index, 2);
    // Away from safe ground "+" does nothing; with sixteen classes it is gone.
    r.sent.clear();
    r.safe = false;
    r.click(TabRun::on(d.text("+")));
    EXPECT_TRUE(r.sent.empty());
    classes.resize(kClassListMax);
    d = r.frame();
    EXPECT_NE(d.text_containing("Custom Classes (16/16)"), nullptr);
    EXPECT_EQ(d.text("+"), nullptr);
}

TEST(ClassStrip, SackSocketsAndTheFieldShiftLine) {
    TabRun r;
    r.safe = false;
    std::vector<CustomClassConfig> classes = make_default_custom_classes();
    for (CustomClassConfig& c : classes)
        for (uint8_t& b : c.build.boneArmor) b = 2;  // every bone dressed; the warrior is bare
    r.extra.custom_classes = &classes;
    r.extra.field_sack = {0, 9, 255};  // socket II names a class that does not exist
    DrawRecord d = r.frame();
    EXPECT_NE(d.text("Sack II"), nullptr) << d.all_texts();   // drawn empty, with its label
    EXPECT_NE(d.text("Sack III"), nullptr);
    EXPECT_EQ(d.text("Sack I"), nullptr);                     // filled by class 0
    const DrawnText* title = d.text_containing("Custom Classes (5/16)");
    ASSERT_NE(title, nullptr);
    const ImVec2 crest0(title->pos.x + 23, title->pos.y + 44);
    struct Case { uint8_t class_flags; const char* line; };
    for (const Case& c : std::initializer_list<Case>{{0x00, " (0 shared pieces kept on bones!)"},
                                                     {0x02, " (1 shared piece kept on bones!)"}}) {
        r.extra.class_flags = c.class_flags;
        r.frame(crest0);
        d = r.frame(crest0);
        EXPECT_NE(d.text_containing(c.line), nullptr) << c.line << "\n" << d.all_texts();
    }
    // A right click on the empty socket sends nothing.
    r.safe = true;
    r.sent.clear();
    const DrawnText* empty = d.text("Sack II");
    ASSERT_NE(empty, nullptr);
    r.click(TabRun::on(empty), true);
    EXPECT_TRUE(r.sent.empty());
}

TEST(ClassStrip, CrestPopupPicksACrestAndDeletes) {
    TabRun r;
    std::vector<CustomClassConfig> classes = make_default_custom_classes();
    r.extra.custom_classes = &classes;
    DrawRecord d = r.frame();
    const DrawnText* title = d.text_containing("Custom Classes (5/16)");
    ASSERT_NE(title, nullptr);
    // A right click on the second crest opens the popup on class 2 with its name.
    r.click(ImVec2(title->pos.x + 23 + 51, title->pos.y + 44), true);
    EXPECT_EQ(r.ui.rename_class, 1);
    EXPECT_EQ(r.ui.rename_class_copy, 1);
    EXPECT_EQ(std::string(r.ui.rename_buffer), class_display_name(classes[1], "Warrior"));
    EXPECT_TRUE(r.sent.empty());
    d = r.frame();
    ASSERT_NE(d.text("Customize Class #2 Crest & Name"), nullptr) << d.all_texts();
    // The fourth crest of the picker, right of the first three in its row.
    const DrawnText* pick = d.text("Select Class Crest Icon:");
    ASSERT_NE(pick, nullptr);
    r.click(ImVec2(pick->pos.x + 3 * 45 + 20, pick->pos.y + 40));
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, test::action_of(EquipActionKind::SetCustomClassCrest));
    EXPECT_EQ(r.sent[0].choice, 3);
    EXPECT_EQ(r.sent[0].index, 1);
    r.sent.clear();
    d = r.frame();
    ASSERT_NE(d.text("Delete"), nullptr) << d.all_texts();
    r.click(TabRun::on(d.text("Delete")));
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, test::action_of(EquipActionKind::DeleteCustomClass));
    EXPECT_EQ(r.sent[0].index, 1);
    EXPECT_EQ(r.frame().text("Delete"), nullptr) << "closed";
    // The edited class index stays inside the list; one class leaves no choice.
    EXPECT_EQ(popup_class_index(9, 5), 4u);
    EXPECT_EQ(popup_class_index(-3, 5), 0u);
    EXPECT_EQ(popup_class_index(3, 1), 0u);
    const EquipActionMsg save = save_class_request(6, 2, "A name longer than twenty-three bytes");
    EXPECT_EQ(save.action, test::action_of(EquipActionKind::SaveCustomClass));
    EXPECT_EQ(save.choice, 6);
    EXPECT_EQ(save.index, 2);
    EXPECT_EQ(save.name.size(), 23u);
}

}  // namespace
}  // namespace tw::inv
