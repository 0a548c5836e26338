// The inventory tab's drop rules: which targets a payload may land on, the
// equipment requests an allowed drop and a right-click send, field by field.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "client/tome/inventory_rules.h"
#include "shared/items/item_identity.h"
#include "client/tome/support/test_items.h"

namespace tw::inv {
namespace {

// Drag payloads are built by hand and passed to three functions: can_drop_payload_on_slot answers
// yes or no, while build_equip_action_for_drop and build_right_click_action also fill a list of
// requests. The small constructors below all go through from(), and req() spells out an expected
// request. show() turns both lists into text, so a mismatch prints every compared field. Safe
// ground and combat phase are passed in as plain arguments, so each table row stands alone and
// shares no state with the others.
constexpr CombatPhase kReady = CombatPhase::Ready;
// Stands for mid swing. Gear from the backpack may still go to the hand and the bar still accepts
// drops, but vault drops, unequipping, drawing from the belt and class changes are refused.
constexpr CombatPhase kWindup = CombatPhase::Windup;
constexpr CombatPhase kShattered = CombatPhase::Shattered;
constexpr CombatPhase kRising = CombatPhase::RisingFromGrave;

// Weapon 0 is one-handed and weapon 1 two-handed, which decides the belt rows. Weapons 0 and 3
// have definition ids 0xF001 and 0xF004, but weapon 17 is counted from 0xF036, so the ids are not
// one unbroken run.
InventoryItem weapon(uint8_t w) { return test::make_item(kItemCategoryWeapon, w); }
InventoryItem offhand(uint8_t k) { return test::make_item(kItemCategoryOffhand, k); }
// The form bit is ORed into the slot, and the requests carry the combined value as their target
// index: slot 1 becomes 0x81 and slot 5 becomes 0x85. One row below builds a piece with a bare 1
// instead, and it must fit the chest as well.
InventoryItem armour(uint8_t slot, uint8_t material) {
    return test::make_item(kItemCategoryArmorPiece, material, static_cast<uint8_t>(kItemSlotFormBit | slot));
}
// The definition id is 0xF02D plus the number, so reagent 8, the flask, is 0xF035.
InventoryItem reagent(uint8_t r) { return test::make_item(kItemCategoryReagent, r); }
// The definition id is 0xF051 plus the number, so pet 3, the cat, is 0xF054.
InventoryItem pet(uint8_t p) { return test::make_item(kItemCategoryPet, p); }

// Fields not set here keep their defaults, so a test that needs the action spec fills it in
// afterwards. Leaving out the item gives an empty one, which is right for bar slots, classes and
// abilities: they are judged by origin and index.
DragPayload from(DragOriginKind o, UiSlotKind slot, uint16_t index, const InventoryItem& it = {}) {
    DragPayload p;
    p.origin = o;
    p.source_slot = slot;
    p.source_index = index;
    p.item = it;
    return p;
}
DragPayload backpack(uint16_t i, const InventoryItem& it) { return from(DragOriginKind::Backpack, kSlotBag, i, it); }
DragPayload intake(uint16_t i, const InventoryItem& it) { return from(DragOriginKind::Intake, kSlotBag, i, it); }
DragPayload vault(uint16_t i, const InventoryItem& it) { return from(DragOriginKind::Vault, kSlotBag, i, it); }
// Worn gear is identified by its slot, so the index stays 0.
DragPayload worn(UiSlotKind slot, const InventoryItem& it) { return from(DragOriginKind::Equipped, slot, 0, it); }
// The source slot has to match the index, since a drop onto the same slot is refused. The bar
// starts at 22, so bar_slot(3) comes from slot 25 and may go to 24 but not to 25.
DragPayload bar_slot(uint16_t i) { return from(DragOriginKind::BarSlot, static_cast<UiSlotKind>(kSlotBarFirst + i), i); }
DragPayload klass(uint16_t i) { return from(DragOriginKind::Class, static_cast<UiSlotKind>(kSlotClassIconFirst + i), i); }

// One request as the wire carries it: action, a, b, target kind, target index, c, word A, word B.
EquipActionMsg req(uint8_t action, uint8_t a, uint8_t b, uint8_t kind, uint8_t idx, uint8_t c, uint16_t wa,
                   uint16_t wb) {
    // amount and name have no parameter and keep their defaults, so show() also catches a builder
    // that fills either of them.
    EquipActionMsg m;
    m.action = action;
    m.choice = a;
    m.source_slot = b;
    m.target_kind = kind;
    m.target_slot = idx;
    // The meaning depends on the action. In a flask request it is 1 for the backpack and 0 for the
    // intake and the vault; in a bar request it can hold a weapon number, 17 for the halberd.
    m.store = c;
    // Holds the vault index in requests that take from the vault and the stand number, counted
    // from 0, in a stand request. Every bar request in these tables carries 255 here.
    m.index = wa;
    m.item_def_id = wb;
    return m;
}

// Requests are written in list order, so comparing two strings also compares the order in which
// they are sent. An empty list gives an empty string, which is how a refusal is matched.
std::string show(const std::vector<EquipActionMsg>& v) {
    std::string s;
    for (const EquipActionMsg& m : v)
        s += "{" + std::to_string(m.action) + " a" + std::to_string(m.choice) + " b" + std::to_string(m.source_slot) +
             " k" + std::to_string(m.target_kind) + " i" + std::to_string(m.target_slot) + " c" +
             std::to_string(m.store) + " A" + std::to_string(m.index) + " B" + std::to_string(m.item_def_id) +
             " f" + std::to_string(m.amount) + (m.name.empty() ? "" : " name") + "}";
    return s;
}

TEST(InventoryDropRules, WhichTargetsAPayloadMayLandOn) {
    struct Case { const char* name; DragPayload p; UiSlotKind target; bool safe; CombatPhase ph; bool want; };
    // Armour slots follow the piece's own number: slot n goes to kSlotArmorFirst + n. The chest is
    // therefore slot 2, the plain number used in the later tables, and boots with number 5 go to
    // slot 6.
    const UiSlotKind chest = kSlotArmorFirst + 1;
    // Many neighbouring rows differ in a single condition, which shows what decides the answer.
    // The vault needs both safe ground and the Ready phase. Taking off the belt weapon needs safe
    // ground, while the chest, the off-hand and a pet come off anywhere. The main hand can be
    // replaced but not emptied. A yes here does not promise a request: charcoal may be dropped on
    // the bar, yet the builder sends nothing for it.
    for (const Case& c : std::initializer_list<Case>{
             {"nothing carried", from(DragOriginKind::None, 0, 0, weapon(0)), kSlotMainHand, true, kReady, false},
             {"empty item", backpack(0, {}), kSlotMainHand, true, kReady, false},
             {"sword to hand", backpack(0, weapon(0)), kSlotMainHand, false, kWindup, true},
             {"sword to the HUD's hand", backpack(0, weapon(0)), kSlotHudMainHand, false, kReady, true},
             {"shattered", backpack(0, weapon(0)), kSlotMainHand, true, kShattered, false},
             {"rising", backpack(0, weapon(0)), kSlotMainHand, true, kRising, false},
             {"class into sack, ready", klass(2), kSlotSackFirst, true, kReady, true},
             {"class into sack, off safe ground", klass(2), kSlotSackFirst, false, kReady, false},
             {"class into sack, mid swing", klass(2), kSlotSackLast, true, kWindup, false},
             {"item into sack", backpack(0, weapon(0)), kSlotSackFirst, true, kReady, false},
             {"bar slot onto itself", bar_slot(3), 25, true, kReady, false},
             {"bar slot onto another", bar_slot(3), 24, false, kWindup, true},
             {"charcoal over the bar", backpack(0, reagent(4)), 22, false, kReady, true},
             {"armour over the bar", backpack(0, armour(1, 2)), 22, true, kReady, false},
             {"worn main hand over the bar", worn(kSlotMainHand, weapon(0)), 22, true, kReady, true},
             {"worn chest over the bar", worn(chest, armour(1, 2)), 22, true, kReady, false},
             {"class onto the hand", klass(0), kSlotMainHand, true, kReady, false},
             {"vault off safe ground", vault(0, weapon(0)), kSlotMainHand, false, kReady, false},
             {"vault mid swing", vault(0, weapon(0)), kSlotMainHand, true, kWindup, false},
             {"vault ready", vault(0, weapon(0)), kSlotMainHand, true, kReady, true},
             {"unequip chest off safe ground", worn(chest, armour(1, 2)), kSlotBag, false, kReady, true},
             {"unequip off-hand off safe ground", worn(kSlotOffHand, offhand(1)), kSlotBag, false, kReady, true},
             {"unequip belt off safe ground", worn(kSlotBelt, weapon(3)), kSlotBag, false, kReady, false},
             {"unequip belt on safe ground", worn(kSlotBelt, weapon(3)), kSlotBag, true, kReady, true},
             {"unequip main hand", worn(kSlotMainHand, weapon(0)), kSlotBag, true, kReady, false},
             {"unequip mid swing", worn(chest, armour(1, 2)), kSlotBag, true, kWindup, false},
             {"unperch off safe ground", worn(kSlotPerchRibcage, pet(3)), kSlotBag, false, kReady, true},
             {"backpack onto the bag", backpack(0, weapon(0)), kSlotBag, true, kReady, false},
             {"armour onto a stand", backpack(0, armour(1, 2)), kSlotStandFirst, true, kReady, true},
             {"armour onto a stand off safe ground", backpack(0, armour(1, 2)), kSlotStandFirst, false, kReady, false},
             {"reagent onto a stand", backpack(0, reagent(0)), kSlotStandLast, true, kReady, false},
             {"pet onto a stand", backpack(0, pet(1)), kSlotStandFirst, true, kReady, false},
             {"belt drawn to hand", worn(kSlotBelt, weapon(3)), kSlotMainHand, false, kReady, true},
             {"belt drawn mid swing", worn(kSlotBelt, weapon(3)), kSlotMainHand, false, kWindup, false},
             {"perch to perch", worn(kSlotPerchSkull, pet(0)), kSlotPerchRibcage, false, kReady, true},
             {"perch onto itself", worn(kSlotPerchSkull, pet(0)), kSlotPerchSkull, false, kReady, false},
             {"worn chest onto the legs", worn(chest, armour(1, 2)), kSlotArmorLast, true, kReady, false},
             {"main hand onto main hand", from(DragOriginKind::Backpack, kSlotMainHand, 0, weapon(0)), kSlotMainHand, true, kReady, false},
             {"one-handed from the vault to the belt", vault(5, weapon(0)), kSlotBelt, true, kReady, true},
             {"two-handed from the vault to the belt", vault(5, weapon(1)), kSlotBelt, true, kReady, false},
             {"one-handed from the backpack to the belt", backpack(5, weapon(0)), kSlotHudBelt, true, kReady, false},
             {"weapon to the off-hand", backpack(0, weapon(0)), kSlotOffHand, true, kReady, false},
             {"shield to the off-hand", backpack(0, offhand(1)), kSlotOffHand, true, kReady, true},
             {"shield from the off-hand", from(DragOriginKind::Backpack, kSlotOffHand, 0, offhand(1)), kSlotOffHand, true, kReady, false},
             {"chest to chest", backpack(0, armour(1, 2)), chest, true, kReady, true},
             {"chest to helm", backpack(0, armour(1, 2)), kSlotArmorFirst, true, kReady, false},
             {"bone-form ribcage piece to chest", backpack(0, test::make_item(kItemCategoryArmorPiece, 2, 1)), chest, true, kReady, true},
             {"pet to any perch", intake(0, pet(3)), kSlotPerchSkull, false, kReady, true},
             {"reagent to the hand", backpack(0, reagent(8)), kSlotMainHand, true, kReady, false},
         })
        EXPECT_EQ(can_drop_payload_on_slot(c.p, c.target, c.safe, c.ph), c.want) << c.name;
}

TEST(InventoryDropRules, RequestsOfAnAllowedDrop) {
    // There is no phase column because the loop passes kReady for every row. An empty want means
    // the builder must return false.
    struct Case { const char* name; DragPayload p; UiSlotKind target; bool safe; std::vector<EquipActionMsg> want; };
    // The definition id goes into word B for bar requests and for pets put on a perch. Plain equip
    // requests leave it 0 and name the source place alone.
    const uint16_t sword = 0xF001, cat = 0xF054;
    // A backpack place is sent as it is, and an intake place as 100 plus the index modulo 10, so
    // intake 12 becomes 102. Pets use 250 for the vault and 200 for another perch. A stand drop of
    // unworn gear sends two requests, equip first and then the stand: the second names no item,
    // just a stand, so the gear has to be worn by then. Slot 15 is stand number 2, because the
    // stands start at 13. Gear already worn needs the second request alone.
    for (const Case& c : std::initializer_list<Case>{
             {"sword from backpack 3 to hand", backpack(3, weapon(0)), kSlotMainHand, false, {req(1, 0, 3, 0, 0, 0, 0, 0)}},
             {"intake 12 folds to place 2", intake(12, weapon(0)), kSlotHudMainHand, false, {req(1, 0, 102, 0, 0, 0, 0, 0)}},
             {"shield to the off-hand", backpack(0, offhand(1)), kSlotOffHand, false, {req(1, 0, 0, 1, 0, 0, 0, 0)}},
             {"chest from intake", intake(4, armour(1, 2)), 2, false, {req(1, 0, 104, 2, 0x81, 0, 0, 0)}},
             {"vault sword to the belt", vault(9, weapon(0)), kSlotBelt, true, {req(8, 0, 0, 3, 0, 0, 9, 0)}},
             {"vault boots", vault(70, armour(5, 4)), 6, true, {req(8, 0, 0, 2, 0x85, 0, 70, 0)}},
             {"belt drawn", worn(kSlotBelt, weapon(3)), kSlotMainHand, false, {req(3, 0, 0, 3, 0, 0, 0, 0)}},
             {"chest off on safe ground", worn(2, armour(1, 2)), kSlotBag, true, {req(9, 0, 0, 2, 0x81, 0, 0, 0)}},
             {"chest off elsewhere", worn(2, armour(1, 2)), kSlotBag, false, {req(2, 0, 0, 2, 0x81, 0, 0, 0)}},
             {"off-hand off elsewhere", worn(kSlotOffHand, offhand(1)), kSlotBag, false, {req(2, 0, 0, 1, 0, 0, 0, 0)}},
             {"belt off on safe ground", worn(kSlotBelt, weapon(3)), kSlotBag, true, {req(9, 0, 0, 3, 0, 0, 0, 0)}},
             {"cat off its perch", worn(kSlotPerchRibcage, pet(3)), kSlotBag, false, {req(18, 0, 0, 4, 3, 0, 0, 0)}},
             {"class into sack II", klass(18), 32, true, {req(29, 2, 0, 0, 1, 0, 0, 0)}},
             {"bar slot 3 onto target 24", bar_slot(3), 24, false, {req(30, 250, 3, 5, 2, 0, 255, 0)}},
             {"class onto the bar", klass(7), 30, false, {req(30, 4, 7, 5, 8, 0, 255, 0)}},
             {"worn main hand onto the bar", worn(kSlotMainHand, weapon(0)), 22, false, {req(30, 1, 0, 5, 0, 0, 255, sword)}},
             {"worn belt onto the bar", worn(kSlotBelt, weapon(3)), 23, false, {req(30, 1, 1, 5, 1, 0, 255, 0xF004)}},
             {"a halberd onto the bar", backpack(0, weapon(17)), 22, false, {req(30, 1, 2, 5, 0, 17, 255, 0xF036 + 17)}},
             {"the flask onto the bar", backpack(0, reagent(8)), 22, false, {req(30, 2, 0, 5, 0, 0, 255, 0xF02D + 8)}},
             {"bone-dust onto the bar", backpack(0, reagent(0)), 22, false, {req(30, 2, 1, 5, 0, 0, 255, 0xF02D)}},
             {"crumbs onto the bar", backpack(0, reagent(14)), 22, false, {req(30, 2, 3, 5, 0, 0, 255, 0xF02D + 14)}},
             {"sardines onto the bar", backpack(0, reagent(15)), 22, false, {req(30, 2, 4, 5, 0, 0, 255, 0xF02D + 15)}},
             {"charcoal onto the bar sends nothing", backpack(0, reagent(4)), 22, false, {}},
             {"cat from intake 2", intake(2, pet(3)), kSlotPerchRibcage, false, {req(17, 3, 102, 4, 3, 0, 0, cat)}},
             {"parrot from the vault", vault(40, pet(4)), kSlotPerchLeftShoulder, true, {req(17, 4, 250, 4, 1, 0, 40, 0xF055)}},
             {"spider perch to perch", worn(kSlotPerchSkull, pet(0)), kSlotPerchRightShoulder, false, {req(17, 0, 200, 4, 2, 0, 0, 0xF051)}},
             {"armour from backpack onto stand 3", backpack(6, armour(1, 2)), 15, true,
              {req(1, 0, 6, 2, 0x81, 0, 0, 0), req(11, 0, 0, 0, 0, 0, 2, 0)}},
             {"sword from vault onto stand 1", vault(2, weapon(0)), 13, true,
              {req(8, 0, 0, 0, 0, 0, 2, 0), req(11, 0, 0, 0, 0, 0, 0, 0)}},
             {"worn gear onto stand 5", worn(2, armour(1, 2)), 17, true, {req(11, 0, 0, 0, 0, 0, 4, 0)}},
             {"refused: two-handed to the belt", vault(9, weapon(1)), kSlotBelt, true, {}},
         }) {
        // The list starts with a leftover request that no row expects, so a builder that appends
        // without clearing, or refuses without clearing, fails the comparison.
        std::vector<EquipActionMsg> out{req(99, 0, 0, 0, 0, 0, 0, 0)};
        const bool ok = build_equip_action_for_drop(c.p, c.target, c.safe, kReady, out);
        EXPECT_EQ(ok, !c.want.empty()) << c.name;
        EXPECT_EQ(show(out), show(c.want)) << c.name;
    }
}

TEST(InventoryDropRules, AbilityAndToolSlotsCarryTheirSpec) {
    DragPayload p = from(DragOriginKind::Ability, 0, 4);
    // The spec is copied across field by field: 3 becomes the choice, 11 the source slot, 7 the
    // store field and 0x1234 word B. Target 26 is the bar's first slot, 22, plus 4, hence target
    // index 4. The payload's item is empty and the phase is Windup off safe ground, and the bar
    // still accepts it.
    p.action = ActionSlotSpec{3, 11, 7, 0, 0x1234};
    std::vector<EquipActionMsg> out;
    ASSERT_TRUE(build_equip_action_for_drop(p, 26, false, kWindup, out));
    EXPECT_EQ(show(out), show({req(30, 3, 11, 5, 4, 7, 255, 0x1234)}));
    // Anywhere but the bar, a catalogue entry is refused.
    EXPECT_FALSE(build_equip_action_for_drop(p, kSlotMainHand, true, kReady, out));
    // The list still held the request from the successful call above, so this shows that a refusal
    // empties it.
    EXPECT_TRUE(out.empty());
    // Shattered, nothing lands, the bar included.
    EXPECT_FALSE(build_equip_action_for_drop(p, 26, true, kShattered, out));
}

TEST(InventoryDropRules, RightClickQuickActions) {
    // A right-click has no target, so the function picks one from the payload itself. An empty
    // want again means that it returns false and sends nothing.
    struct Case { const char* name; DragPayload p; bool safe; CombatPhase ph; std::vector<EquipActionMsg> want; };
    // Each pet has its own perch: the spider goes to 0, the rat to 1, the raven to 2 and the cat
    // to 3. The flask is used up in place, so it works from the vault off safe ground where a
    // sword is refused, but it needs the Ready phase, while a sword from the backpack may be
    // equipped mid swing. Its source is sent as place 5 with store 1 for the backpack, place 103
    // with word A 3 for the intake, and word A 44 alone for the vault.
    for (const Case& c : std::initializer_list<Case>{
             {"cat in intake 2 to the ribcage", intake(2, pet(3)), false, kReady, {req(17, 3, 102, 4, 3, 0, 0, 0xF054)}},
             {"spider to the skull", backpack(1, pet(0)), false, kReady, {req(17, 0, 1, 4, 0, 0, 0, 0xF051)}},
             {"rat to the left shoulder", backpack(1, pet(2)), false, kReady, {req(17, 2, 1, 4, 1, 0, 0, 0xF053)}},
             {"raven to the right shoulder", backpack(1, pet(5)), false, kReady, {req(17, 5, 1, 4, 2, 0, 0, 0xF056)}},
             {"sword to the hand", backpack(7, weapon(0)), false, kWindup, {req(1, 0, 7, 0, 0, 0, 0, 0)}},
             {"shield to the off-hand", intake(0, offhand(2)), false, kReady, {req(1, 0, 100, 1, 0, 0, 0, 0)}},
             {"boots to their slot", backpack(2, armour(5, 3)), false, kReady, {req(1, 0, 2, 2, 0x85, 0, 0, 0)}},
             {"worn chest unequips", worn(2, armour(1, 2)), false, kReady, {req(2, 0, 0, 2, 0x81, 0, 0, 0)}},
             {"worn main hand stays", worn(kSlotMainHand, weapon(0)), true, kReady, {}},
             {"flask in the backpack", backpack(5, reagent(8)), false, kReady, {req(16, 0, 5, 0, 0, 1, 0, 0)}},
             {"flask in the intake", intake(3, reagent(8)), false, kReady, {req(16, 0, 103, 0, 0, 0, 3, 0)}},
             {"flask in the vault, off safe ground", vault(44, reagent(8)), false, kReady, {req(16, 0, 0, 0, 0, 0, 44, 0)}},
             {"flask while rising", backpack(5, reagent(8)), true, kRising, {}},
             {"flask mid swing", backpack(5, reagent(8)), true, kWindup, {}},
             {"other reagent", backpack(5, reagent(4)), true, kReady, {}},
             {"shattered sword", backpack(7, weapon(0)), true, kShattered, {}},
             {"vault sword off safe ground", vault(7, weapon(0)), false, kReady, {}},
             {"a class", klass(1), true, kReady, {}},
         }) {
        std::vector<EquipActionMsg> out{req(99, 0, 0, 0, 0, 0, 0, 0)};
        const bool ok = build_right_click_action(c.p, c.safe, c.ph, out);
        // The return value and the list must agree: true goes with at least one request, false
        // with none.
        EXPECT_EQ(ok, !c.want.empty()) << c.name;
        EXPECT_EQ(show(out), show(c.want)) << c.name;
    }
}

}  // namespace
}  // namespace tw::inv
