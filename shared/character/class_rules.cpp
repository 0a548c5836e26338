// The shared action-bar and class rules (see class_rules.h).
#include "shared/character/class_rules.h"

#include <cstring>

#include "shared/character/weapons.h"

namespace tw {
namespace {

// Indexed directly by weapon kind, so a new kind needs an entry here together with a larger
// modulus and a wider bound in default_crest_for_weapon.
constexpr uint8_t kCrestByWeapon[24] = {6, 0, 5, 0, 5, 7, 2, 2, 2, 7, 6, 0, 5, 1, 1, 1, 3, 3, 4, 4, 5, 0, 11, 3};
constexpr WeaponKind kClassArmingSword = 0, kClassZweihander = 1, kClassCryptMaul = 2, kClassOssuaryDagger = 3,
                     kClassSoulCenser = 5, kClassGreatStaff = 6, kClassDuelistWand = 7, kClassConduitRod = 8,
                     kClassNecroStaff = 9, kClassShortbow = 13, kClassWarbow = 14, kClassSling = 15,
                     kClassWarSpear = 16, kClassHalberd = 17, kClassBoardingAxe = 18, kClassLance = 23, kClassHook = 22,
                     kClassWeaponModulus = 24;
// Offhand n gets this base plus n, so offhand 4 is 0xF00D. These ids sit in the gap that
// builtin_weapon_item_def_id leaves between 0xF007 and 0xF03D.
constexpr uint16_t kOffhandBuiltinBase = 0xF009;
constexpr size_t kSlotMainItem = 0, kSlotOffhandItem = 1, kSlotSidearmItem = 2;

ActionSlotSpec main_slot(WeaponKind m) { return {kActionWeapon, kPickMainWeapon, 0, 0, builtin_weapon_item_def_id(m)}; }
ActionSlotSpec weapon_slot(WeaponKind x) { return {kActionWeapon, kPickExplicit, x, 0, builtin_weapon_item_def_id(x)}; }
// Names neither a weapon nor an item id; the pick mode alone marks the slot, unlike weapon_slot,
// which fixes both.
ActionSlotSpec sidearm_slot() { return {kActionWeapon, kPickSidearm, 0, 0, 0}; }
ActionSlotSpec ability(uint8_t n) { return {kActionAbility, n, 0, 0, 0}; }
ActionSlotSpec tool(uint8_t n) { return {kActionTool, n, 0, 0, 0}; }

using Bar = std::array<ActionSlotSpec, kClassActionCount>;

// The last row: every weapon without a family of its own.
Bar other_weapon_bar(WeaponKind main, WeaponKind sidearm, bool sidearm_valid) {
    const WeaponKind m = static_cast<WeaponKind>(main % kClassWeaponModulus);
    // Swaps in the second weapon when the usual one is already the main: with a lance as main,
    // slot 1 becomes the halberd. If the chosen weapon is also the valid sidearm, the slot refers
    // to the sidearm instead of naming the kind.
    auto pick = [&](WeaponKind usual, WeaponKind instead) {
        const WeaponKind w = m == usual ? instead : usual;
        return sidearm_valid && w == sidearm ? sidearm_slot() : weapon_slot(w);
    };
    Bar b{};
    b[0] = main_slot(m);
    b[1] = pick(kClassLance, kClassHalberd);
    // A sidearm equal to the main weapon would repeat slot 0, so the dagger stands in, or the
    // arming sword when the dagger is the main.
    if (sidearm_valid && sidearm != m) b[2] = sidearm_slot();
    else b[2] = weapon_slot(m == kClassOssuaryDagger ? kClassArmingSword : kClassOssuaryDagger);
    b[3] = pick(kClassHook, kClassZweihander);
    b[4] = pick(kClassShortbow, kClassWarSpear);
    b[5] = pick(kClassSling, kClassBoardingAxe);
    b[6] = tool(0);
    b[7] = pick(kClassWarbow, kClassCryptMaul);
    return b;
}

CustomClassConfig make_class(const char* name, WeaponKind main, uint8_t offhand, ElementKind element, uint8_t crest,
                             uint8_t switch_a, uint8_t switch_b) {
    CustomClassConfig c;
    c.enabled = 1;
    SavedBuildConfig& b = c.build;
    b.has_build = 1;
    b.mainWeapon = main;
    // A two-handed main weapon drops the requested offhand. The item id below reads the cleared
    // field, so it becomes 0 as well.
    b.offhand = weapon_row(main).two_handed != 0 ? 0 : offhand;
    b.spellElement = element;
    b.beltSidearm = main == kClassOssuaryDagger ? kClassArmingSword : kClassOssuaryDagger;
    b.slotItemDefIds[kSlotMainItem] = builtin_weapon_item_def_id(main);
    b.slotItemDefIds[kSlotOffhandItem] = b.offhand == 0 ? 0 : static_cast<uint16_t>(kOffhandBuiltinBase + b.offhand);
    b.slotItemDefIds[kSlotSidearmItem] = builtin_weapon_item_def_id(b.beltSidearm);
    // Copies at most one byte less than the field holds, cutting longer names; the last byte keeps
    // the value it had before the call.
    std::strncpy(b.standName, name, sizeof b.standName - 1);
    // A crest of 12 or more asks for the weapon's own crest from the table.
    c.crest = crest < 12 ? crest : default_crest_for_weapon(main);
    // Must follow the choice of beltSidearm, since the bar is built around it.
    c.actions = build_default_actions_for_weapon(main, b.beltSidearm, switch_a, switch_b);
    return c;
}

}  // namespace

// Kinds wrap at 24 and fall into two id ranges: 6 gives 0xF007, 7 jumps to 0xF03D, and 24 gives
// 0xF001 again.
uint16_t builtin_weapon_item_def_id(WeaponKind weapon) {
    const unsigned w = weapon % kClassWeaponModulus;
    return static_cast<uint16_t>(w < 7 ? 0xF001 + w : 0xF036 + w);
}

// Does not wrap as the item id does; a kind of 24 or more gets crest 0.
uint8_t default_crest_for_weapon(WeaponKind weapon) { return weapon < 24 ? kCrestByWeapon[weapon] : 0; }

std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind main, WeaponKind sidearm,
                                                                               uint8_t switch_a, uint8_t switch_b) {
    const bool sidearm_valid = sidearm < kClassWeaponModulus;
    // An out-of-range sidearm, 24 or above, becomes an explicit dagger slot, so the rows below can
    // place s_star without checking.
    const ActionSlotSpec s_star = sidearm_valid ? sidearm_slot() : weapon_slot(kClassOssuaryDagger);
    const ActionSlotSpec none{};
    Bar b{};
    switch (main) {
        case kClassZweihander:
            b = {main_slot(main), ability(12), s_star, weapon_slot(kClassHook), tool(0), ability(18), none, none, none};
            break;
        case kClassSoulCenser:
        case kClassNecroStaff:
            b = {main_slot(main), ability(14), tool(1), s_star, ability(19), weapon_slot(kClassHook), tool(0), none,
                 none};
            break;
        case kClassGreatStaff:
        case kClassDuelistWand:
        case kClassConduitRod:
            b = {main_slot(main), ability(2), ability(0), ability(1), ability(3), ability(15), weapon_slot(kClassHook),
                 none, none};
            break;
        case kClassShortbow:
        case kClassWarbow:
            b = {main_slot(main), s_star, ability(4), ability(5), ability(6), tool(0), weapon_slot(kClassHook), none,
                 none};
            break;
        case kClassSling:
            b = {main_slot(main), s_star, ability(7), ability(8), ability(9), ability(11), weapon_slot(kClassHook),
                 none, none};
            break;
        case kClassWarSpear:
        case kClassHalberd:
            b = {main_slot(main), ability(13), s_star, weapon_slot(kClassHook), tool(2), ability(17), tool(0), none,
                 none};
            break;
        default:
            b = other_weapon_bar(main, sidearm, sidearm_valid);
            break;
    }
    // Runs after the weapon row is chosen, so a valid switch replaces what the row put there; in
    // the fallback row that is the warbow or maul of slot 7. A value above kMaxClassSwitch leaves
    // the slot as built.
    if (switch_a <= kMaxClassSwitch) b[7] = ActionSlotSpec{kActionClassSwitch, switch_a, 0, 0, 0};
    if (switch_b <= kMaxClassSwitch) b[8] = ActionSlotSpec{kActionClassSwitch, switch_b, 0, 0, 0};
    return b;
}

// The last two numbers of each entry are the switch targets for slots 7 and 8. None equals its
// entry's own position in this list, which reordering could change.
std::vector<CustomClassConfig> make_default_custom_classes() {
    return {make_class("I. Skirmisher", kClassArmingSword, 1, 1, 6, 1, 2),
            make_class("II. Vanguard", kClassZweihander, 0, 2, 0, 0, 2),
            make_class("III. Executioner", kClassCryptMaul, 0, 0, 5, 0, 1),
            make_class("IV. Battlemage", kClassGreatStaff, 0, 3, 2, 0, 1),
            make_class("V. Bone-Mender", kClassSoulCenser, 4, 3, 7, 0, 1)};
}

}  // namespace tw
