// The bag column's wardrobe and abilities grid inside the whole tab: the
// requests each wardrobe choice sends (the whole loadout with one choice
// changed), locked and affordable rows, the helm and PvP switches, the
// grid's columns and a tile dragged onto the action bar.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "client/tome/support/tab_run.h"
#include "client/tome/wardrobe_abilities.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::inv {
namespace {

using test::DrawnText;
using test::DrawRecord;
using test::TabRun;

using test::action_of;

// The tab on its wardrobe, with a row found by wheeling the scroll region
// until the row lies wholly inside it.
struct WardrobeRun : TabRun {
    WardrobeRun() { ui.bag_tab = kBagTabWardrobe; }
    const DrawnText* row(const std::string& text) {
        const DrawRecord first = frame();
        const DrawnText* gold = first.text_containing("Vanity Wardrobe & Skeleton Bling");
        if (gold == nullptr) return nullptr;
        // The region opens one line below the gold line and is 344 high.
        const float top = gold->pos.y + 20.0f, bottom = top + 344.0f;
        const ImVec2 inside(gold->pos.x + 40.0f, top + 100.0f);
        for (int step = 0; step < 40; ++step) {
            last = frame(inside);
            const DrawnText* t = last.text_containing(text);
            if (t != nullptr && t->pos.y > top && t->pos.y + 18.0f < bottom) return t;
            frame(inside, false, -1.0f);
        }
        return nullptr;
    }
    // Clicks a row and returns what was sent by it.
    std::vector<EquipActionMsg> press(const std::string& text) {
        sent.clear();
        const DrawnText* t = row(text);
        EXPECT_NE(t, nullptr) << text << "\n" << last.all_texts();
        if (t != nullptr) click(TabRun::on(t));
        return sent;
    }
    DrawRecord last;
};

void wear(CombatantState& w, uint8_t crown, uint8_t mantle, uint32_t bling, uint8_t flags) {
    cf::crown_wire_id(w) = crown;
    cf::mantle_wire_id(w) = mantle;
    cf::bling_mask(w) = bling;
    cf::hide_helm_when_safe(w) = flags;
}

// Every wardrobe choice sends action 23 with the whole loadout: crown in
// byte 1, mantle in byte 2, flags in byte 5, the bling mask's halves in the
// two values.
void expect_loadout(const std::vector<EquipActionMsg>& sent, uint8_t crown, uint8_t mantle, uint32_t bling,
                    uint8_t flags, const char* what) {
    ASSERT_EQ(sent.size(), 1u) << what;
    const EquipActionMsg& m = sent[0];
    EXPECT_EQ(m.action, action_of(EquipActionKind::SetVanity)) << what;
    EXPECT_EQ(m.choice, crown) << what;
    EXPECT_EQ(m.source_slot, mantle) << what;
    EXPECT_EQ(m.store, flags) << what;
    EXPECT_EQ(m.index, bling & 0xFFFFu) << what;
    EXPECT_EQ(m.item_def_id, bling >> 16) << what;
    EXPECT_EQ(m.target_kind, 0) << what;
    EXPECT_EQ(m.target_slot, 0) << what;
}

TEST(VanityWardrobe, BlingRowsUnlockWearAndClear) {
    WardrobeRun r;
    r.extra.gold = 300;
    r.extra.bling_unlocks = 0x0009;  // pieces 0 and 3
    wear(r.warrior, 2, 1, 0x0009, 0x06);
    DrawRecord d = r.frame();
    EXPECT_NE(d.text("Vanity Wardrobe & Skeleton Bling (0.0 kg  |  Gold: 300)"), nullptr) << d.all_texts();
    // Taking off the worn chain keeps everything else as worn.
    ASSERT_NE(r.row("[ON] Heavy Gold Link Chain  [Collarbone]"), nullptr) << r.last.all_texts();
    expect_loadout(r.press("[ON] Heavy Gold Link Chain"), 2, 1, 0x0008, 0x06, "chain off");
    // A locked piece within the purse unlocks; one beyond it is disabled.
    const std::vector<EquipActionMsg> unlock = r.press("Unlock Ruby Ossuary Medallion  [Upper Chest]  \u2014  280 Gold");
    ASSERT_EQ(unlock.size(), 1u);
    EXPECT_EQ(unlock[0].action, action_of(EquipActionKind::BuyWardrobePiece));
    EXPECT_EQ(unlock[0].choice, 1);
    EXPECT_EQ(unlock[0].index, 0);
    EXPECT_TRUE(r.press("Unlock Astral Sapphire Rib-Pendant  [Deep Ribcage]  \u2014  450 Gold").empty());
    r.extra.gold = 450;  // at the price exactly
    EXPECT_EQ(r.press("Unlock Astral Sapphire Rib-Pendant").size(), 1u);
    // An owned piece not worn goes on.
    r.extra.bling_unlocks = 0x4009;
    ASSERT_NE(r.row("[  ] Sternum Heartstone Gem  [Sternum Hollow]"), nullptr) << r.last.all_texts();
    expect_loadout(r.press("Sternum Heartstone Gem"), 2, 1, 0x4009, 0x06, "heartstone on");
    // Clearing sends an empty mask; with nothing worn the button is gone.
    expect_loadout(r.press("Clear All Equipped Bling"), 2, 1, 0, 0x06, "clear");
    wear(r.warrior, 2, 1, 0, 0x06);
    EXPECT_EQ(r.row("Clear All Equipped Bling"), nullptr);
}

TEST(VanityWardrobe, CrownsAndMantleFollowTheUnlocks) {
    WardrobeRun r;
    r.extra.vanity_unlocks = 0x0003;
    wear(r.warrior, 0, 0, 0x0002, 0x01);
    struct Row { const char* text; bool sends; uint8_t crown; };
    for (const Row& c : std::initializer_list<Row>{
             {"[ACTIVE] Bare Skull / Combat Helm Only", true, 0},
             {"Reveler's Paper Cone (I)", true, 1},
             {"Gilded Fool's Bell-Cone (II)", true, 2},
             {"[LOCKED] Velvet Herald's Plumed Spire (III)  (Invite 7 Risen Friends)", false, 0},
             {"[LOCKED] Necro-Archon's Coven Crown (IV)  (Invite 13 Risen Friends)", false, 0}}) {
        const DrawnText* t = r.row(c.text);
        ASSERT_NE(t, nullptr) << c.text << "\n" << r.last.all_texts();
        if (!c.sends) {
            EXPECT_EQ(t->text, c.text);
            EXPECT_TRUE(r.press(c.text).empty()) << c.text;
        } else {
            expect_loadout(r.press(c.text), c.crown, 0, 0x0002, 0x01, c.text);
        }
    }
    // The worn crown carries the prefix; the bare skull loses it.
    wear(r.warrior, 2, 0, 0x0002, 0x01);
    EXPECT_NE(r.row("[ACTIVE] Gilded Fool's Bell-Cone (II)"), nullptr) << r.last.all_texts();
    EXPECT_NE(r.row("Bare Skull / Combat Helm Only"), nullptr);
    EXPECT_EQ(r.last.text_containing("[ACTIVE] Bare Skull"), nullptr);
    // The shroud: locked without bit 8, worn once unlocked.
    EXPECT_TRUE(r.press("[LOCKED] Founder's Grim Reaper Shroud  (Founder Supporter Pack)").empty());
    EXPECT_NE(r.row("Open-front shroud leaves chest & limb steel 100% visible in PvP."), nullptr)
        << r.last.all_texts();
    r.extra.vanity_unlocks = 0x0103;
    expect_loadout(r.press("Founder's Grim Reaper Shroud"), 2, 1, 0x0002, 0x01, "shroud");
    expect_loadout(r.press("[ACTIVE] No Mantle"), 2, 0, 0x0002, 0x01, "no mantle");
}

TEST(VanityWardrobe, HelmSwitchSendsItsBitAndThePvpSwitchStaysLocal) {
    WardrobeRun r;
    const char* helm = "Hide Combat Helm While Safe / Sheathed [X] (Shows Grillz, Eye Gems & Hats)";
    const char* pvp = "PvP Readability: Hide Enemy Vanity Cosmetics (Local)";
    wear(r.warrior, 1, 0, 0x0010, 0x06);
    expect_loadout(r.press(helm), 1, 0, 0x0010, 0x07, "helm on");
    wear(r.warrior, 1, 0, 0x0010, 0x07);
    expect_loadout(r.press(helm), 1, 0, 0x0010, 0x06, "helm off");
    EXPECT_EQ(r.row(pvp), nullptr);  // no switch without its setting
    bool hide_enemy = false;
    r.extra.pvp_hide_enemy_vanity = &hide_enemy;
    EXPECT_TRUE(r.press(pvp).empty());
    EXPECT_TRUE(hide_enemy);
}

TEST(VanityWardrobe, RequestsCarryTheWholeMask) {
    VanityChoice v;
    v.crown = 4;
    v.mantle = 1;
    v.bling_mask = 0x00012345u;
    v.flags = 1;
    const EquipActionMsg m = vanity_request(v);
    EXPECT_EQ(m.index, 0x2345);
    EXPECT_EQ(m.item_def_id, 0x0001);
    EXPECT_EQ(bling_unlock_request(14).choice, 14);
    EXPECT_EQ(bling_bit(14), 1u << 14);
    EXPECT_EQ(bling_bit(15), 0u);
    for (size_t i = 0; i < kBlingPieceCount; ++i) EXPECT_EQ(kBlingCatalog[i].id, i);
}

TEST(AbilitiesGrid, ColumnsAndTileSide) {
    struct Case { float width; int cols; float tile; };
    for (const Case& c : std::initializer_list<Case>{
             {260, 4, 60}, {600, 7, 80}, {100, 4, 20}, {390, 6, 60}, {500, 7, 66}, {1200, 7, 166}}) {
        EXPECT_EQ(abilities_grid_columns(c.width), c.cols) << c.width;
        EXPECT_EQ(abilities_tile_side(c.width, c.cols), c.tile) << c.width;
    }
}

// The small labels on the tiles come back glyph by glyph: the first glyph of
// a label, found among the label-coloured glyphs in drawing order.
const DrawnText* tile_label(const DrawRecord& d, const std::string& label) {
    const hud::test::Rgba kLabel{0xEC, 0xF0, 0xF8, 0xF5};
    std::string run;
    std::vector<const DrawnText*> at;
    for (const DrawnText& t : d.texts)
        if (t.colour == kLabel)
            for (char ch : t.text) {
                run.push_back(ch);
                at.push_back(&t);
            }
    const size_t i = run.find(label);
    return i == std::string::npos ? nullptr : at[i];
}

TEST(AbilitiesGrid, GrappleTileDraggedOntoBarSlotThreeSendsItsSlot) {
    TabRun r;
    r.ui.bag_tab = kBagTabAbilities;
    DrawRecord d = r.frame();
    const DrawnText* label = tile_label(d, "Grapple");
    ASSERT_NE(label, nullptr) << d.all_texts();
    EXPECT_NE(d.text("Drag Stance, Ammo, Element, Tool or Callout Icon -> [1-9] Action Bar:"), nullptr);
    // A tile's label sits on its foot; the tile's middle lies above it.
    const ImVec2 tile(label->pos.x + 8, label->pos.y - 20);
    r.frame(tile);
    d = r.frame(tile);  // hovered since the last frame
    EXPECT_NE(d.text_containing("Drag onto any [1-9] Action Slot below!"), nullptr) << d.all_texts();
    EXPECT_NE(d.text_containing("3-Prong Iron Grappling Hook"), nullptr);
    // A press released in place is no drag and sends nothing.
    r.click(tile);
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::None);
    // The HUD's bar: slot 3 at a known place.
    r.ui.hud_rects_valid = 1;
    for (int i = 0; i < 9; ++i) {
        r.ui.hud_slot_min[i] = ImVec2(400.0f + 60.0f * i, 840.0f);
        r.ui.hud_slot_max[i] = ImVec2(450.0f + 60.0f * i, 890.0f);
    }
    r.frame(tile);
    r.frame(tile, true);
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::Tool);
    EXPECT_EQ(r.ui.drag.source_slot, kSlotBag);
    EXPECT_EQ(r.ui.drag.source_index, 19);
    EXPECT_EQ(r.ui.drag.action, (ActionSlotSpec{1, 2, 22, 0, 0xF04C}));
    r.frame(ImVec2(tile.x + 10, tile.y + 10), true);
    r.frame(ImVec2(545, 865), true);
    r.frame(ImVec2(545, 865), false);
    ASSERT_EQ(r.sent.size(), 1u);
    const EquipActionMsg& m = r.sent[0];
    EXPECT_EQ(m.action, action_of(EquipActionKind::EditActionSlot));
    EXPECT_EQ(m.target_slot, 2);
    EXPECT_EQ(m.choice, 1);
    EXPECT_EQ(m.source_slot, 2);
    EXPECT_EQ(m.store, 22);
    EXPECT_EQ(m.item_def_id, 0xF04C);
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::None);
}

// A press on a tile starts a fresh pending drag: a drag flag left standing
// from before does not carry over, so a release without the 5-pixel move is
// a click that sends nothing and leaves nothing dragged.
TEST(AbilitiesGrid, APressOnATileStartsAPendingDragNotARunningOne) {
    TabRun r;
    r.ui.bag_tab = kBagTabAbilities;
    const DrawRecord drawn = r.frame();  // the label lives in the record
    const DrawnText* label = tile_label(drawn, "Bucket");
    ASSERT_NE(label, nullptr);
    const ImVec2 tile(label->pos.x + 8, label->pos.y - 20);
    r.frame(tile);
    r.ui.dragging = 1;  // a flag still standing when the press lands
    r.frame(tile, true);
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::Tool);
    EXPECT_EQ(r.ui.drag.source_index, 22);
    EXPECT_EQ(r.ui.dragging, 0) << "the press made a running drag";
    r.frame(tile, false);
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(r.ui.drag.origin, DragOriginKind::None);
}

TEST(AbilitiesGrid, TableRowsAsThePlayerSeesThem) {
    struct Case { size_t j; const char* label; IconTileId tile; ItemRarity rarity; DragOriginKind origin; ActionSlotSpec action; };
    const DragOriginKind A = DragOriginKind::Ability, T = DragOriginKind::Tool;
    for (const Case& c : std::initializer_list<Case>{
             {0, "HalfSwd", 83, 3, A, {3, 12, 0, 0, 0}},
             {8, "Plane", 15, 2, A, {3, 11, 0, 0, 0}},
             {13, "Cast 1", 76, 2, A, {3, 14, 0, 0, 0}},
             {18, "MendMe", 92, 2, A, {3, 19, 0, 0, 0}},
             {20, "PitchOil", 61, 4, T, {2, 0, 0, 0, 0}},
             {22, "Bucket", 91, 1, T, {2, 2, 0, 0, 0}}}) {
        const AbilityTile& a = kAbilityTiles[c.j];
        EXPECT_STREQ(a.label, c.label);
        EXPECT_EQ(a.tile, c.tile) << c.label;
        EXPECT_EQ(a.rarity, c.rarity) << c.label;
        EXPECT_EQ(a.origin, c.origin) << c.label;
        EXPECT_EQ(a.action, c.action) << c.label;
    }
}

}  // namespace
}  // namespace tw::inv
