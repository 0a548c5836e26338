// The shared action-bar and class rules (see action_slots.h).
#include "shared/items/action_slots.h"

#include <cstring>

#include "shared/character/weapons.h"

namespace tw {
namespace {

// Turns a weapon choice into a nine-slot action bar, and turns a stored slot back into an icon or
// a hotbar item. make_class fills a build and then asks build_default_actions_for_weapon for its
// bar, which uses a fixed row for the weapon families and other_weapon_bar for the rest. On the
// way back, icon_tile_for_action_slot and project_action_slot_to_hotbar_item both resolve weapon
// slots through picked_weapon, so picture and item agree on the weapon. Nothing is kept between
// calls; slot parameters are reduced or bounds-checked before they index a table.
constexpr uint8_t kCrestByWeapon[24] = {6, 0, 5, 0, 5, 7, 2, 2, 2, 7, 6, 0, 5, 1, 1, 1, 3, 3, 4, 4, 5, 0, 11, 3};
// These values index kCrestByWeapon, and the modulus equals that table's length, so a weapon
// reduced by it is a valid index.
constexpr WeaponKind kClassArmingSword = 0, kClassZweihander = 1, kClassCryptMaul = 2, kClassOssuaryDagger = 3,
                     kClassSoulCenser = 5, kClassGreatStaff = 6, kClassDuelistWand = 7, kClassConduitRod = 8,
                     kClassNecroStaff = 9, kClassShortbow = 13, kClassWarbow = 14, kClassSling = 15,
                     kClassWarSpear = 16, kClassHalberd = 17, kClassBoardingAxe = 18, kClassLance = 23, kClassHook = 22,
                     kClassWeaponModulus = 24;
// Positions in slotItemDefIds. The class shift reads armour ids from position 3 on, so these three
// must stay in front.
constexpr size_t kSlotMainItem = 0, kSlotOffhandItem = 1, kSlotSidearmItem = 2;

// Stores the built-in definition id of this weapon, while the kind itself is looked up in the
// current build when the slot is read.
ActionSlotSpec main_slot(WeaponKind m) { return {kActionWeapon, kPickMainWeapon, 0, 0, builtin_weapon_item_def_id(m)}; }
ActionSlotSpec weapon_slot(WeaponKind x) { return {kActionWeapon, kPickExplicit, x, 0, builtin_weapon_item_def_id(x)}; }
// Carries no definition id, so weapon_item later derives one from whichever sidearm the build
// holds at that moment.
ActionSlotSpec sidearm_slot() { return {kActionWeapon, kPickSidearm, 0, 0, 0}; }
ActionSlotSpec ability(uint8_t n) { return {kActionAbility, n, 0, 0, 0}; }
ActionSlotSpec tool(uint8_t n) { return {kActionTool, n, 0, 0, 0}; }

using Bar = std::array<ActionSlotSpec, kClassActionCount>;

// The last row: every weapon without a family of its own.
Bar other_weapon_bar(WeaponKind main, WeaponKind sidearm, bool sidearm_valid) {
    // Reduced first, so a main of 27 is handled as 3, the dagger.
    const WeaponKind m = static_cast<WeaponKind>(main % kClassWeaponModulus);
    // Keeps the bar from offering one weapon twice. The alternative replaces the usual weapon when
    // that is already the main one, and a weapon that is also the belt sidearm becomes a sidearm
    // slot, which follows later sidearm changes. With a lance as main, the lance place shows the
    // halberd.
    auto pick = [&](WeaponKind usual, WeaponKind instead) {
        const WeaponKind w = m == usual ? instead : usual;
        return sidearm_valid && w == sidearm ? sidearm_slot() : weapon_slot(w);
    };
    Bar b{};
    b[0] = main_slot(m);
    b[1] = pick(kClassLance, kClassHalberd);
    // A sidearm equal to the main weapon would repeat slot 0, so the dagger stands in, or the
    // arming sword when the dagger is the main weapon.
    if (sidearm_valid && sidearm != m) b[2] = sidearm_slot();
    else b[2] = weapon_slot(m == kClassOssuaryDagger ? kClassArmingSword : kClassOssuaryDagger);
    b[3] = pick(kClassHook, kClassZweihander);
    b[4] = pick(kClassShortbow, kClassWarSpear);
    b[5] = pick(kClassSling, kClassBoardingAxe);
    b[6] = tool(0);
    // The caller overwrites this place when a first class switch is given; slot 8 stays empty
    // unless there is a second.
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
    // A two-handed main weapon forces the off-hand empty, whatever the caller asked for. The item
    // id below is derived from this corrected value, so the two cannot disagree.
    b.offhand = weapon_row(main).two_handed != 0 ? 0 : offhand;
    b.spellElement = element;
    // Chosen so the sidearm never equals the main weapon. It must be set before the sidearm item
    // id and the bar, which both read it.
    b.beltSidearm = main == kClassOssuaryDagger ? kClassArmingSword : kClassOssuaryDagger;
    b.slotItemDefIds[kSlotMainItem] = builtin_weapon_item_def_id(main);
    b.slotItemDefIds[kSlotOffhandItem] = b.offhand == 0 ? 0 : static_cast<uint16_t>(kBuiltinOffhandBase + b.offhand);
    b.slotItemDefIds[kSlotSidearmItem] = builtin_weapon_item_def_id(b.beltSidearm);
    std::strncpy(b.standName, name, sizeof b.standName - 1);
    // A crest of 12 or more asks for the weapon's own default.
    c.crest = crest < 12 ? crest : default_crest_for_weapon(main);
    c.actions = build_default_actions_for_weapon(main, b.beltSidearm, switch_a, switch_b);
    return c;
}

// Tiles of tools 0-4 and abilities 0-19.
constexpr IconTileId kToolTiles[kActionToolCount] = {61, 53, 91, 67, 68};
// Tiles are not unique: abilities 0 and 15 share 73, 3 and 14 share 76, and 16 to 19 all show 92.
// A tile cannot be mapped back to its ability.
constexpr IconTileId kAbilityTiles[kActionAbilityCount] = {73, 74, 75, 76, 85, 86, 87, 88, 89, 90,
                                                           55, 15, 83, 84, 76, 73, 92, 92, 92, 92};
// The reagent a tool slot stands for; the bucket stands for the flask.
constexpr uint8_t kToolReagents[kActionToolCount] = {8, 0, 8, 14, 15};
constexpr WeaponKind kFallbackSidearm = kClassOssuaryDagger;  // for a sidearm value of 24 or more

// The weapon a weapon slot picks, modulo 24.
WeaponKind picked_weapon(const ActionSlotSpec& a, const CustomClassConfig& current) {
    // The sidearm is range-checked before the final modulo, so a value of 255 gives the dagger
    // instead of 255 % 24 = 15, the sling. Main and explicit weapons simply wrap.
    WeaponKind w = 0;
    switch (a.paramA % kActionWeaponPicks) {
        case kPickMainWeapon: w = current.build.mainWeapon; break;
        case kPickSidearm:
            w = current.build.beltSidearm < kClassWeaponModulus ? current.build.beltSidearm : kFallbackSidearm;
            break;
        default: w = a.paramB; break;
    }
    return static_cast<WeaponKind>(w % kClassWeaponModulus);
}

InventoryItem weapon_item(WeaponKind w, uint16_t def_id) {
    InventoryItem it;
    it.category = kItemCategoryWeapon;
    it.subtype = w;
    it.count = 1;
    // A definition id stored in the slot wins; 0 means the built-in item of that weapon.
    it.itemDefId = def_id != 0 ? def_id : builtin_weapon_item_def_id(w);
    return it;
}

}  // namespace

IconTileId icon_tile_for_action_slot(const ActionSlotSpec& a, const CustomClassConfig& current,
                                     const std::vector<CustomClassConfig>& classes) {
    switch (a.kind) {
        case kActionWeapon: return static_cast<IconTileId>(kIconTileWeapons + picked_weapon(a, current));
        case kActionTool: return kToolTiles[a.paramA % kActionToolCount];
        case kActionAbility: return kAbilityTiles[a.paramA % kActionAbilityCount];
        case kActionClassSwitch:
            // The list may be shorter than the slot expects, so the index is tested before the
            // crest is read. A missing class or an out-of-range crest shows the first crest tile.
            if (a.paramA < classes.size() && classes[a.paramA].crest < kClassCrestCount) {
                return static_cast<IconTileId>(kIconTileCrests + classes[a.paramA].crest);
            }
            return kIconTileCrests;
        default: return kIconTileFallback;
    }
}

InventoryItem project_action_slot_to_hotbar_item(const ActionSlotSpec& a, const CustomClassConfig& current,
                                                 const std::vector<CustomClassConfig>& classes) {
    switch (a.kind) {
        case kActionWeapon: return weapon_item(picked_weapon(a, current), a.itemDefId);
        case kActionTool: {
            // Tools 0 and 2 both give reagent 8, so the resulting item alone does not tell them
            // apart.
            const uint8_t r = kToolReagents[a.paramA % kActionToolCount];
            InventoryItem it;
            it.category = kItemCategoryReagent;
            it.subtype = r;
            it.count = 1;
            it.itemDefId = static_cast<uint16_t>(kBuiltinReagentBase + r);
            return it;
        }
        case kActionClassSwitch:
            if (a.paramA >= classes.size()) return InventoryItem{};
            // A switch is shown as the target class's main weapon, with the built-in id even if
            // that build names another item.
            return weapon_item(static_cast<WeaponKind>(classes[a.paramA].build.mainWeapon % kClassWeaponModulus), 0);
        default: return InventoryItem{};
    }
}

uint8_t default_crest_for_weapon(WeaponKind weapon) { return weapon < 24 ? kCrestByWeapon[weapon] : 0; }

std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind main, WeaponKind sidearm,
                                                                               uint8_t switch_a, uint8_t switch_b) {
    const bool sidearm_valid = sidearm < kClassWeaponModulus;
    // An invalid sidearm becomes an explicit dagger slot, so the rows below can place it without
    // checking.
    const ActionSlotSpec s_star = sidearm_valid ? sidearm_slot() : weapon_slot(kClassOssuaryDagger);
    const ActionSlotSpec none{};
    Bar b{};
    // Compares the weapon unreduced, so values of 24 and more take the default row. The fixed rows
    // leave places 7 and 8 empty for the switches.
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
    // Written last so that a switch replaces what the row put there. For the arming sword with
    // switches 1 and 2, the warbow in place 7 gives way to class 1 and place 8 gets class 2; 255
    // leaves a place as it was.
    if (switch_a <= kMaxClassSwitch) b[7] = ActionSlotSpec{kActionClassSwitch, switch_a, 0, 0, 0};
    if (switch_b <= kMaxClassSwitch) b[8] = ActionSlotSpec{kActionClassSwitch, switch_b, 0, 0, 0};
    return b;
}

std::vector<CustomClassConfig> make_default_custom_classes() {
    // The last two arguments are zero-based positions in this list, so reordering the classes
    // means renumbering them. No class here points at itself.
    return {make_class("I. Skirmisher", kClassArmingSword, 1, 1, 6, 1, 2),
            make_class("II. Vanguard", kClassZweihander, 0, 2, 0, 0, 2),
            make_class("III. Executioner", kClassCryptMaul, 0, 0, 5, 0, 1),
            make_class("IV. Battlemage", kClassGreatStaff, 0, 3, 2, 0, 1),
            make_class("V. Bone-Mender", kClassSoulCenser, 4, 3, 7, 0, 1)};
}

}  // namespace tw
