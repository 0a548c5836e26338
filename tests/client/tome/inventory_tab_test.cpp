// The inventory tab through the headless harness: injected press, move and
// release drag an item from the bag onto the hand and send its request; a
// refused drop sends nothing; every drag ends when the button goes up; a
// click selects; Alt+click locks; the turntable's comparison rows; the bag's
// search, quick filters and sort button; the header line and banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "client/hud/pill_style.h"
#include "client/hud/support/hud_harness.h"
#include "client/tome/inventory_tab.h"
#include "shared/items/action_slots.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/pet_perch_slot.h"
#include "client/tome/support/test_items.h"
#include "client/tome/support/tab_run.h"

namespace tw::inv {
namespace {

using hud::test::DrawnText;
using hud::test::DrawRecord;
using hud::test::HudHarness;
using test::TabRun;


TEST(InventoryTab, DragFromTheBagToTheHandSendsTheEquipRequest) {
    TabRun r;
    DrawRecord d = r.frame();
    const DrawnText* sword = TabRun::leftmost(d, "Arming");
    // The main hand lies one 56-pixel slot and a gap of 8 left of the
    // two-handed grip's placeholder, whose caption sits at its bottom.
    const DrawnText* grip = TabRun::leftmost(d, "2H Grip");
    ASSERT_NE(sword, nullptr) << d.all_texts();
    ASSERT_NE(grip, nullptr) << d.all_texts();
    const ImVec2 hand(grip->pos.x + 20 - 64, grip->pos.y - 16);
    ASSERT_GT(sword->pos.x, hand.x);  // the bag lies right of the rig
    r.drag(TabRun::on(sword), hand);
    ASSERT_EQ(r.sent.size(), 1u);
    const EquipActionMsg& m = r.sent[0];
    EXPECT_EQ(m.action, static_cast<uint8_t>(EquipActionKind::EquipFromSlot));
    EXPECT_EQ(m.source_slot, 0);  // backpack place 0
    EXPECT_EQ(m.target_kind, static_cast<uint8_t>(EquipTargetKind::MainWeapon));
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::None);
    EXPECT_EQ(r.ui.dragging, 0);
    EXPECT_EQ(r.ui.selected_item.subtype, 0);  // the dropped sword is selected
}

TEST(InventoryTab, RefusedDropSendsNothingAndTheDragEndsOnButtonUp) {
    TabRun r;
    DrawRecord d = r.frame();
    const ImVec2 sword = TabRun::on(TabRun::leftmost(d, "Arming"));
    const ImVec2 helm = TabRun::on(TabRun::leftmost(d, "Helm"));
    r.frame(sword);
    r.frame(sword, true);
    r.frame(ImVec2(sword.x + 12, sword.y), true);
    EXPECT_EQ(r.ui.dragging, 1);
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::Backpack);
    // While dragging, the hand is lit as a target and no tooltip shows.
    r.frame(helm, true);
    r.frame(helm, false);  // a sword on the helm slot is refused
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::None);
    EXPECT_EQ(r.ui.dragging, 0);
    // A press released in place is a click: it selects and sends nothing.
    r.ui.selection_valid = 0;
    r.frame(sword);
    r.frame(sword, true);
    r.frame(sword, false);
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::None);
    EXPECT_EQ(r.ui.selected_item.category, kItemCategoryWeapon);
    EXPECT_EQ(r.ui.selected_item.subtype, 0);
    EXPECT_EQ(r.ui.sel_origin, static_cast<uint8_t>(DragOriginKind::Backpack));
}

// A press that moves past the threshold is a drag, never a click: dragged
// off with Alt held it locks nothing, and dropped where nothing takes it,
// it leaves the selection as it was.
TEST(InventoryTab, APressThatBecomesADragIsNoClick) {
    TabRun r;
    DrawRecord d = r.frame();
    const ImVec2 kite = TabRun::on(TabRun::leftmost(d, "Kite Shield"));
    const ImVec2 helm = TabRun::on(TabRun::leftmost(d, "Helm"));
    const InventoryItem before = r.ui.selected_item;
    ASSERT_NE(before.category, kItemCategoryOffhand);
    r.alt = true;
    r.drag(kite, helm);  // a shield on the helm slot is refused
    r.alt = false;
    EXPECT_TRUE(r.locks.empty());
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(r.ui.selected_item, before);
}

TEST(InventoryTab, AltClickLocksTheVaultPlaceAndTheTurntableCompares) {
    TabRun r;
    DrawRecord d = r.frame();
    const ImVec2 kite = TabRun::on(TabRun::leftmost(d, "Kite Shield"));
    r.alt = true;
    r.frame(kite);
    r.frame(kite, true);
    r.frame(kite, false);
    ASSERT_EQ(r.locks.size(), 1u);
    EXPECT_EQ(r.locks[0], (std::pair<uint8_t, uint16_t>{kStoreVault, 0}));
    r.alt = false;
    // Select the cuirass: the turntable names it and compares it with the bare chest.
    const ImVec2 chest = TabRun::on(TabRun::leftmost(d, "Iron Rib"));
    r.frame(chest);
    r.frame(chest, true);
    r.frame(chest, false);
    d = r.frame();
    // The selected box's line against the bare chest (heavier: the warm colour),
    // and under it the equipped box of the empty place.
    const DrawnText* versus = d.text("vs Equipped: +6.4 kg  |  -6.4% Spd  |  -4% Aether");
    ASSERT_NE(versus, nullptr) << d.all_texts();
    EXPECT_EQ(versus->colour, (hud::test::Rgba{245, 138, 102, 255}));
    EXPECT_NE(d.text("SELECTED ITEM"), nullptr);
    const DrawnText* equipped = d.text("CURRENTLY EQUIPPED  \u2014  Chest");
    ASSERT_NE(equipped, nullptr) << d.all_texts();
    EXPECT_GT(equipped->pos.y, versus->pos.y);
    EXPECT_NE(d.text("Bare Bone (0.0 kg  |  0% Physical Ward  |  +0% Aether Penalty)"), nullptr);
}

TEST(InventoryTab, SearchFiltersAndSortChangeTheGrid) {
    TabRun r;
    std::strcpy(r.ui.search, "  SWORD ");
    DrawRecord d = r.frame();
    EXPECT_NE(TabRun::leftmost(d, "Arming"), nullptr);
    EXPECT_EQ(TabRun::leftmost(d, "Kite Shield"), nullptr);
    EXPECT_NE(d.text("X"), nullptr);  // the clear button while a search is typed
    r.frame(TabRun::on(d.text("X")));
    r.frame(TabRun::on(d.text("X")), true);
    r.frame(TabRun::on(d.text("X")), false);
    EXPECT_EQ(r.ui.search[0], '\0');
    d = r.frame();
    EXPECT_NE(TabRun::leftmost(d, "Kite Shield"), nullptr);
    // The Unbanked filter keeps the intake's charcoal only.
    const ImVec2 unbanked = TabRun::on(d.text("Unbanked"));
    r.frame(unbanked);
    r.frame(unbanked, true);
    r.frame(unbanked, false);
    EXPECT_EQ(r.ui.quick_filter, static_cast<uint8_t>(BagQuickFilter::Unbanked));
    d = r.frame();
    EXPECT_NE(TabRun::leftmost(d, "Kiln"), nullptr) << d.all_texts();
    EXPECT_EQ(TabRun::leftmost(d, "Kite Shield"), nullptr);
    EXPECT_EQ(TabRun::leftmost(d, "Arming"), nullptr);
    // The sort button cycles Default, Rarity, Gold, Mass and back.
    for (const char* next : {"Sort: Rarity", "Sort: Gold", "Sort: Mass", "Sort: Default"}) {
        const ImVec2 at = TabRun::on(d.text_containing("Sort: "));
        r.frame(at);
        r.frame(at, true);
        d = r.frame(at, false);
        d = r.frame();
        EXPECT_NE(d.text(next), nullptr) << next << "\n" << d.all_texts();
    }
}

// The bound view lists the bound ossuary after the bag and vault. A left
// click selects an entry with its ossuary place; a right click on safe
// ground sends the ossuary's own quick-equip (action 35), never the vault
// swap of the vault place that happens to share its number.
TEST(InventoryTab, BoundViewListsTheOssuaryAndQuickEquipsFromIt) {
    TabRun r;
    r.ui.ossuary.resize(2);
    r.ui.ossuary[1].item = test::make_item(kItemCategoryPet, 5);  // Graveyard Raven, at ossuary place 1
    r.ui.ossuary[1].mythic = 1;
    DrawRecord d = r.frame();
    EXPECT_NE(d.text_containing("BOUND OSSUARY (5 | Inf)"), nullptr) << d.all_texts();
    const DrawnText* raven = TabRun::leftmost(d, "Graveyard");
    ASSERT_NE(raven, nullptr) << d.all_texts();
    r.click(TabRun::on(raven));
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(r.ui.selected_item.category, kItemCategoryPet);
    EXPECT_EQ(r.ui.sel_origin, 0);
    EXPECT_EQ(r.ui.sel_ossuary_index, 1);
    EXPECT_EQ(r.ui.sel_bound, 1);
    EXPECT_EQ(r.ui.sel_one_of_one, 1);
    EXPECT_EQ(r.ui.selected_unbanked, 0);
    r.click(TabRun::on(raven), true);
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, action_of(EquipActionKind::SwapOssuaryIntoPlace));
    EXPECT_EQ(r.sent[0].index, 1);
    EXPECT_EQ(r.sent[0].item_def_id, 0xF056);
    // Off safe ground the right click sends nothing.
    r.sent.clear();
    r.safe = false;
    r.click(TabRun::on(raven), true);
    EXPECT_TRUE(r.sent.empty());
    // The Tradable filter shows no ossuary entry.
    r.safe = true;
    r.ui.quick_filter = static_cast<uint8_t>(BagQuickFilter::Tradable);
    EXPECT_EQ(TabRun::leftmost(r.frame(), "Graveyard"), nullptr);
}

// The letters drawn on one line band from the pen origin x0 on, left to
// right, without blanks: a label drawn small reads back glyph by glyph.
std::string row_letters(const DrawRecord& d, float y, float x0) {
    std::vector<const DrawnText*> row;
    for (const DrawnText& t : d.texts)
        if (std::fabs(t.pos.y - y) < 7.0f && t.pos.x >= x0 - 0.5f) row.push_back(&t);
    std::sort(row.begin(), row.end(), [](const DrawnText* a, const DrawnText* b) { return a->pos.x < b->pos.x; });
    std::string s;
    for (const DrawnText* t : row)
        for (char c : t->text)
            if (c != ' ') s += c;
    return s;
}

// At 1280 x 720 and 1920 x 1080 every tab and pill label of the bag pane
// shows whole inside its button, read back from what is drawn (a label cut
// by its box loses its last letters: "Weapo", "Wardro").
TEST(InventoryTab, LabelsFitTheirBoxesAtBothWindowSizes) {
    for (const ImVec2 size : {ImVec2(1280, 720), ImVec2(1920, 1080)}) {
        SCOPED_TRACE(size.x);
        TabRun r(size.y, size.x);
        DrawRecord d = r.frame();
        const DrawnText* all = nullptr;  // the selected tab's label
        for (const DrawnText& t : d.texts)
            if (t.text == "All" && t.colour == (hud::test::Rgba{242, 242, 245, 255}) && (all == nullptr || t.pos.y < all->pos.y))
                all = &t;
        ASSERT_NE(all, nullptr) << d.all_texts();
        const float x0 = all->pos.x;
        EXPECT_NE(row_letters(d, all->pos.y, x0).find("AllWeaponsOff-HandArmorReagentsPetsWardrobeAbilities"),
                  std::string::npos)
            << row_letters(d, all->pos.y, x0);
        const DrawnText* tradable = d.text_containing("Tradable");
        ASSERT_NE(tradable, nullptr) << d.all_texts();
        EXPECT_NE(row_letters(d, tradable->pos.y, x0).find("AllTradableUnbankedUpgrades^Locked"),
                  std::string::npos)
            << row_letters(d, tradable->pos.y, x0);
        r.ui.custody_view = 1;
        r.frame();
        d = r.frame();
        const DrawnText* hold = d.text_containing("Ship Hold");
        ASSERT_NE(hold, nullptr) << d.all_texts();
        EXPECT_NE(row_letters(d, hold->pos.y, x0).find("BackpackShipHoldStorehouseIslandBank"),
                  std::string::npos)
            << row_letters(d, hold->pos.y, x0);
    }
}

// The bag pane's header line ("... Bound Ossuary (100% Raid Immune)", or
// "Bound Ossuary (... RMB Quick-Equip)" with nothing unbanked) stays inside
// its column in the tome's body at 1280 x 720 (the window less its
// padding) and at 1920 x 1080: its last words are drawn, and every piece of
// it ends left of the next column, where the selected item's card begins.
TEST(InventoryTab, TheBagHeaderLineStaysInItsColumn) {
    for (const bool unbanked : {true, false}) {
        for (const ImVec2 size : {ImVec2(1244, 650), ImVec2(1884, 1010)}) {
            SCOPED_TRACE(size.x);
            TabRun r(size.y, size.x);
            if (!unbanked) r.intake = {};
            r.frame();
            const DrawRecord d = r.frame();
            const DrawnText* card = d.text_containing("SELECTED");
            const DrawnText* head = d.text_containing(unbanked ? "Unbanked (auto-banks" : "Bound Ossuary (");
            ASSERT_NE(card, nullptr) << d.all_texts();
            ASSERT_NE(head, nullptr) << d.all_texts();
            const char* tail = unbanked ? "Raid Immune)" : "Quick-Equip)";
            std::string joined;  // the pieces, line after line
            for (const DrawnText& t : d.texts) {
                const bool piece = t.pos.y >= head->pos.y - 0.5f && t.pos.y < head->pos.y + 2.5f * ImGui::GetFontSize() &&
                                   t.pos.x >= head->pos.x - 0.5f && t.pos.x < card->pos.x &&
                                   t.colour == head->colour;
                if (!piece) continue;
                joined += t.text + " ";
                EXPECT_LT(t.pos.x + ImGui::CalcTextSize(t.text.c_str()).x, card->pos.x) << "\"" << t.text << "\"";
            }
            EXPECT_NE(joined.find(tail), std::string::npos) << joined;
        }
    }
}

// In the tome's own spacing (items 8 apart, frames padded by 10) the class
// action bar under the three panes ends inside the body at 1920 x 1080: no
// tile of the bar (48 px) runs past the body's bottom. (At 1280 x 720 the
// panes alone are taller than the body, which then scrolls.)
TEST(InventoryTab, TheClassBarEndsInsideTheBody) {
    const ImVec2 size(1884, 1010);
    TabRun r(size.y, size.x);
    ImGui::GetStyle().ItemSpacing = ImVec2(8, 8);
    ImGui::GetStyle().FramePadding = ImVec2(10, 10);
    r.frame();
    const DrawRecord d = r.frame();
    const DrawnText* title = d.text_containing("Class [1-9] Action Bar");
    ASSERT_NE(title, nullptr) << d.all_texts();
    const float body_bottom = size.y - ImGui::GetStyle().WindowPadding.y;
    float lowest = 0.0f;
    int tiles = 0;
    for (const hud::test::DrawnShape& s : d.shapes) {
        const float w = s.max.x - s.min.x, h = s.max.y - s.min.y;
        if (s.min.y <= title->pos.y || w > 52.0f || h < 40.0f) continue;
        ++tiles;
        lowest = std::max(lowest, s.max.y);
    }
    EXPECT_GE(tiles, 9) << "the bar's nine tiles";
    EXPECT_LE(lowest, body_bottom + 0.5f) << "the title at " << title->pos.y;
}

// A label cut inside its box: fitted at a smaller size, never below 0.6 of
// the font, then counted as clipped.
TEST(InventoryTab, LabelFitRule) {
    EXPECT_FLOAT_EQ(ui::fit_label(38.0f, 54.0f, 8.0f).scale, 1.0f);
    EXPECT_FALSE(ui::fit_label(38.0f, 54.0f, 8.0f).clipped);
    const ui::LabelFit w = ui::fit_label(59.0f, 54.0f, 8.0f);  // "Wardrobe" in a 54-px tab
    EXPECT_NEAR(w.scale, 48.0f / 59.0f, 1e-5f);
    EXPECT_FALSE(w.clipped);
    const ui::LabelFit tiny = ui::fit_label(200.0f, 54.0f, 8.0f);
    EXPECT_FLOAT_EQ(tiny.scale, 0.6f);
    EXPECT_TRUE(tiny.clipped);
    EXPECT_TRUE(ui::fit_label(10.0f, 4.0f, 8.0f).clipped);
}

TEST(InventoryTab, HeaderLineBannerAndRig) {
    CombatantState w;
    w.custom_class = 1;
    w.main_weapon = 0;
    for (int b = 0; b < 8; ++b) w.bone_armor[b] = 2;
    const std::string line = inventory_header_line(w, nullptr, 4);
    EXPECT_NE(line.find("Aether: 74%"), std::string::npos) << line;
    EXPECT_NE(line.find("[H] Hearth: Ancient Galley Cabin Chest"), std::string::npos) << line;
    EXPECT_NE(inventory_header_line(w, nullptr, 5).find("Personal Crypt Chest"), std::string::npos);
    struct Case { CombatPhase ph; bool safe; const char* starts; };
    for (const Case& c : std::initializer_list<Case>{{CombatPhase::Ready, true, "SAFE GROUND"},
                                                     {CombatPhase::Ready, false, "FIELD / DELVE"},
                                                     {CombatPhase::Windup, true, "COMBAT LOCKED"}}) {
        w.phase = c.ph;
        EXPECT_EQ(inventory_state_banner(w, c.safe).text.rfind(c.starts, 0), 0u) << c.starts;
    }
    w.phase = CombatPhase::SackShift;
    w.phase_duration = 3.0f;
    w.phase_timer = 1.0f;
    EXPECT_EQ(inventory_state_banner(w, true).text, "NAKED SACK-SHIFT (2.0s left  |  [Q]/[Space] Cancel)");

    CombatantState two_handed;  // loadout 1: Zweihander, belt dagger
    RigItems rig = rig_items_of(two_handed);
    EXPECT_TRUE(rig.two_handed);
    EXPECT_EQ(rig.off_hand.category, kItemCategoryEmpty);
    EXPECT_EQ(rig.main_hand.itemDefId, 0xF002);
    EXPECT_EQ(rig.belt.itemDefId, 0xF004);
    two_handed.belt_sidearm = 24;
    EXPECT_EQ(rig_items_of(two_handed).belt.category, kItemCategoryEmpty);
    CombatantState skull_only;
    skull_only.loadout = 3;
    skull_only.worn_armor = 1u << 2;
    rig = rig_items_of(skull_only);
    EXPECT_EQ(rig.armour[0].subtype, 1);  // linen vestment, loadout 3's default
    for (int s = 1; s < 6; ++s) EXPECT_EQ(rig.armour[s].category, kItemCategoryEmpty) << s;

    EXPECT_TRUE(item_sounds_metallic(test::make_item(1, 0)));
    EXPECT_FALSE(item_sounds_metallic(test::make_item(1, 14)));
    EXPECT_FALSE(item_sounds_metallic(test::make_item(2, 3)));
    EXPECT_TRUE(item_sounds_metallic(test::make_item(3, 3, 0x81)));
    EXPECT_FALSE(item_sounds_metallic(test::make_item(3, 1, 0x81)));
    EXPECT_FALSE(item_sounds_metallic(test::make_item(5, 1)));
}

// The two previews show the frame they are drawn in: the item a click has
// just selected, and the paper-doll at the angle a drag has just turned it to.
TEST(InventoryTab, ThePreviewsShowThisFramesSelectionAndSpin) {
    TabRun r;
    DrawRecord d = r.frame();
    const ImVec2 kite = TabRun::on(TabRun::leftmost(d, "Kite Shield"));
    r.frame(kite);
    r.frame(kite, true);
    r.frame(kite, false);  // the click: the shield is selected in this frame
    ASSERT_EQ(r.ui.selected_item.category, kItemCategoryOffhand);
    EXPECT_EQ(r.icons.turntable_tile, icon_tile_for_inventory_item(r.ui.selected_item));
    // The paper-doll's canvas lies between the helm's column and the hands'.
    const DrawnText* helm = TabRun::leftmost(d, "Helm");
    const DrawnText* hands = TabRun::leftmost(d, "Hands");
    ASSERT_NE(helm, nullptr) << d.all_texts();
    ASSERT_NE(hands, nullptr) << d.all_texts();
    const ImVec2 doll(0.5f * (helm->pos.x + hands->pos.x), helm->pos.y + 20);
    r.frame(doll);
    r.frame(doll, true);
    const float before = r.ui.paperdoll_yaw;
    r.frame(ImVec2(doll.x + 30, doll.y), true);  // turned in this frame
    ASSERT_GT(r.ui.paperdoll_yaw, before);
    EXPECT_EQ(r.icons.paperdoll_key, paperdoll_cache_key(r.warrior, r.ui.paperdoll_yaw));
    r.frame(ImVec2(doll.x + 30, doll.y), false);
}

// The header names the chest the warrior's own record binds the hearth to.
TEST(InventoryTab, TheHeaderNamesTheHearthOfTheWarriorsRecord) {
    TabRun r;
    cf::hearth_bind(r.warrior) = 3;
    const DrawRecord d = r.frame();
    EXPECT_NE(d.text_containing("[H] Hearth: Personal Island Bunker Chest"), nullptr) << d.all_texts();
}

// The four perches show the pets the warrior's record seats there: the low
// three bits of each perch's code name the pet, 6 and 7 leave it empty.
TEST(InventoryTab, RigPerchesShowTheSeatedPets) {
    struct Case { uint8_t code; uint8_t kind; uint16_t def; };
    const Case cases[kPetPerchSocketCount] = {
        {2, 2, 0xF053},                    // Wharf Rat on the skull
        {kPerchEmpty, 0, 0},               // empty
        {kPerchEmptyBits | kPerchPresent, 0, 0},  // 6 with the present bit: still empty
        {5 | kPerchPresent | kPerchFightNear, 5, 0xF056},  // Graveyard Raven in the ribcage
    };
    CombatantState w;
    for (int p = 0; p < kPetPerchSocketCount; ++p) w.companion_bytes[2 * p] = cases[p].code;
    const RigItems rig = rig_items_of(w);
    for (int p = 0; p < kPetPerchSocketCount; ++p) {
        SCOPED_TRACE(p);
        const InventoryItem& it = rig.perches[p];
        if (cases[p].def == 0) {
            EXPECT_EQ(it.category, kItemCategoryEmpty);
            continue;
        }
        EXPECT_EQ(it.category, kItemCategoryPet);
        EXPECT_EQ(it.subtype, cases[p].kind);
        EXPECT_EQ(it.targetBone, p);
        EXPECT_EQ(it.count, 1);
        EXPECT_EQ(it.itemDefId, cases[p].def);
    }
}

// A seated pet is drawn on its perch and dragging it into the bag asks the
// server to take it off that perch.
TEST(InventoryTab, ASeatedPetIsDrawnAndDraggedOffItsPerch) {
    TabRun r;
    r.warrior.companion_bytes[2 * kPerchSocketRightShoulder] = 4 | kPerchPresent;  // Pirate Parrot
    DrawRecord d = r.frame();
    const DrawnText* parrot = TabRun::leftmost(d, "Pirate");
    const DrawnText* sword = TabRun::leftmost(d, "Arming");
    ASSERT_NE(parrot, nullptr) << d.all_texts();
    ASSERT_NE(sword, nullptr) << d.all_texts();
    EXPECT_LT(parrot->pos.x, sword->pos.x);  // in the rig, left of the bag
    r.drag(TabRun::on(parrot), TabRun::on(sword));
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, action_of(EquipActionKind::ClearPetPerch));
    EXPECT_EQ(r.sent[0].target_kind, static_cast<uint8_t>(EquipTargetKind::PetPerch));
    EXPECT_EQ(r.sent[0].target_slot, kPerchSocketRightShoulder);
}

// A click on a custody item clears what an earlier bound selection left:
// the custody store holds no one-of-one mythic.
TEST(InventoryTab, ACustodyClickSelectsTheStorePlaceOnly) {
    TabRun r;
    r.ui.custody_view = 1;
    r.ui.custody_kind = 0;  // the unbound backpack: the pack's and the intake's items
    r.ui.sel_bound = 1;
    r.ui.sel_one_of_one = 1;
    DrawRecord d = r.frame();
    const DrawnText* charcoal = TabRun::leftmost(d, "Kiln");
    ASSERT_NE(charcoal, nullptr) << d.all_texts();
    r.click(TabRun::on(charcoal));
    EXPECT_EQ(r.ui.selected_item.category, kItemCategoryReagent);
    EXPECT_EQ(r.ui.selection_valid, 1);
    EXPECT_EQ(r.ui.selected_unbanked, 1);
    EXPECT_EQ(r.ui.sel_bound, 0);
    EXPECT_EQ(r.ui.sel_one_of_one, 0);
    EXPECT_EQ(r.ui.sel_store, 0);
    EXPECT_EQ(r.ui.sel_store_index, 1);  // after the pack's sword
    EXPECT_EQ(r.ui.sel_origin, static_cast<uint8_t>(DragOriginKind::Intake));
    EXPECT_EQ(r.ui.sel_index, 2);  // its intake place
}

// The unbound backpack's carried items act from the places they lie in: an
// Alt+click locks the charcoal's intake place, a drag of the pack's sword
// onto the hand equips backpack place 0. A store's own item names no place:
// it selects, and neither drags nor locks.
TEST(InventoryTab, CustodyCellsActFromTheirRealPlaces) {
    TabRun r;
    r.ui.custody_view = 1;
    r.ui.custody_kind = 0;
    r.ui.custody[0] = {test::make_item(kItemCategoryOffhand, 1)};  // a Round Shield in the store itself
    DrawRecord d = r.frame();
    const DrawnText* charcoal = TabRun::leftmost(d, "Kiln");
    const DrawnText* shield = TabRun::leftmost(d, "Round");
    ASSERT_NE(charcoal, nullptr) << d.all_texts();
    ASSERT_NE(shield, nullptr) << d.all_texts();
    r.alt = true;
    r.click(TabRun::on(charcoal));
    r.click(TabRun::on(shield));
    r.alt = false;
    ASSERT_EQ(r.locks.size(), 1u);
    EXPECT_EQ(r.locks[0], (std::pair<uint8_t, uint16_t>{kStoreIntake, 2}));
    const DrawnText* sword = TabRun::leftmost(d, "Arming");  // the first carried item, after the store's shield
    ASSERT_NE(sword, nullptr) << d.all_texts();
    const DrawnText* grip = TabRun::leftmost(d, "2H Grip");
    ASSERT_NE(grip, nullptr) << d.all_texts();
    const ImVec2 hand(grip->pos.x + 20 - 64, grip->pos.y - 16);
    r.drag(TabRun::on(sword), hand);
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, action_of(EquipActionKind::EquipFromSlot));
    EXPECT_EQ(r.sent[0].source_slot, 0);  // backpack place 0
    EXPECT_EQ(r.sent[0].target_kind, static_cast<uint8_t>(EquipTargetKind::MainWeapon));
    r.click(TabRun::on(shield));
    EXPECT_EQ(r.ui.selected_item.category, kItemCategoryOffhand);
    EXPECT_EQ(r.ui.sel_origin, static_cast<uint8_t>(DragOriginKind::None));
    const ImVec2 at = TabRun::on(shield);
    r.frame(at);
    r.frame(at, true);
    r.frame(ImVec2(at.x + 12, at.y + 4), true);
    EXPECT_EQ(r.ui.dragging, 0);
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::None);
    r.frame(ImVec2(at.x + 12, at.y + 4), false);
}

// The drag ghost pictures what moves: an ability its ability tile, a class
// its own crest, both with the gold rim; an item its tile and rarity rim.
TEST(InventoryTab, TheDragGhostShowsWhatIsDragged) {
    std::vector<CustomClassConfig> classes(3);
    classes[2].crest = 7;  // Necro Censer Crest
    classes[2].build.mainWeapon = 5;
    const ActionSlotSpec ability{kActionAbility, 4, 0, 0, 0};  // Arrow: Broadhead
    const CustomClassConfig stand_in = [] {
        CustomClassConfig c;
        c.build.mainWeapon = 1;
        c.build.beltSidearm = 3;
        return c;
    }();
    struct Case { const char* what; DragPayload p; IconTileId tile; int rim; };
    DragPayload ab, cls, far_cls, bar, sword, charcoal;
    ab.origin = DragOriginKind::Ability;
    ab.action = ability;
    cls.origin = DragOriginKind::Class;
    cls.source_index = 2;
    cls.action = ActionSlotSpec{kActionClassSwitch, 2, 0, 0, 0};
    cls.item = test::make_item(kItemCategoryWeapon, 5);
    far_cls = cls;
    far_cls.source_index = 9;  // past the list: shows its weapon item
    far_cls.action.paramA = 9;
    bar.origin = DragOriginKind::BarSlot;
    bar.action = ActionSlotSpec{kActionWeapon, 0, 0, 0, 0};
    sword.origin = DragOriginKind::Backpack;
    sword.item = test::make_item(kItemCategoryWeapon, 0);
    charcoal.origin = DragOriginKind::Intake;
    charcoal.item = test::make_item(kItemCategoryReagent, 4);
    const Case cases[] = {
        {"ability", ab, icon_tile_for_action_slot(ability, classes[0], classes), kGhostActionRim},
        {"class", cls, static_cast<IconTileId>(kIconTileCrests + 7), kGhostActionRim},
        {"class past the list", far_cls, icon_tile_for_inventory_item(far_cls.item),
         static_cast<int>(rarity_for_inventory_item(far_cls.item)) - 1},
        {"bar slot", bar, icon_tile_for_action_slot(bar.action, classes[1], classes), kGhostActionRim},
        {"sword", sword, icon_tile_for_inventory_item(sword.item),
         static_cast<int>(rarity_for_inventory_item(sword.item)) - 1},
        {"charcoal", charcoal, icon_tile_for_inventory_item(charcoal.item), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GhostLook g = drag_ghost_look(c.p, classes, 4);  // class 4 mod 3: class 1 is active
        EXPECT_EQ(g.tile, c.tile);
        EXPECT_EQ(g.rim, c.rim);
    }
    EXPECT_NE(drag_ghost_look(ab, classes, 0).tile, kIconTileCrests);
    // Without classes a stand-in class (Zweihander, dagger) answers the bar's weapon slot.
    EXPECT_EQ(drag_ghost_look(bar, {}, 0).tile, icon_tile_for_action_slot(bar.action, stand_in, {}));
}

TEST(InventoryTab, HalfDressedLineFinishesDressingOrWaits) {
    TabRun r;
    DrawRecord d = r.frame();
    EXPECT_EQ(d.text_containing("HALF-DRESSED"), nullptr);
    r.extra.class_flags = 1;
    d = r.frame();
    const DrawnText* button = d.text_containing("HALF-DRESSED!  Click to Finish");
    ASSERT_NE(button, nullptr) << d.all_texts();
    r.frame(TabRun::on(button));
    r.frame(TabRun::on(button), true);
    r.frame(TabRun::on(button));
    ASSERT_EQ(r.sent.size(), 1u);
    EXPECT_EQ(r.sent[0].action, static_cast<uint8_t>(EquipActionKind::ReshiftCurrentClass));
    // The sack kicked away: 2.5 s to wait, shown with or without the flag.
    r.extra.class_flags = 0;
    r.extra.redress_cooldown = 25;
    d = r.frame();
    EXPECT_NE(d.text_containing("2.5s Cooldown Before Re-Dressing"), nullptr) << d.all_texts();
    EXPECT_EQ(d.text_containing("Click to Finish"), nullptr);
}

}  // namespace
}  // namespace tw::inv
