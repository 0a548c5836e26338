/*
 * Turns a carried payload and the place it lands on into the equipment requests to send, or into a
 * refusal. can_drop_payload_on_slot holds the yes-or-no rules, and build_drop asks it before
 * writing anything, so each branch of the builder can assume the combinations that check lets
 * through. The builder then chooses an action by target first and by origin second, and appends
 * messages in the order they are to be sent. A right-click picks its own target and joins the same
 * path, except for the flask. No state is kept between calls.
 */
#include "client/tome/inventory_rules.h"

#include "shared/character/weapons.h"
#include "shared/items/action_slots.h"
#include "shared/items/item_identity.h"

namespace tw::inv {

namespace {

// Reagents by their kind (AND 15) that these rules name.
constexpr uint8_t kReagentBoneDust = 0, kReagentLampOilFlask = 8, kReagentCryptCrumbs = 14, kReagentSardineTin = 15;

// The action-bar slot a dragged reagent becomes: its tool, or none.
struct ReagentTool {
    // Compared with the masked subtype from reagent_of, so bits above the mask do not spoil a
    // match.
    uint8_t reagent;
    uint8_t tool;
};
// A reagent kind without a row here cannot be bound to the action bar: tool_for_reagent fails and
// build_bar_drop refuses the drop. Kind 3, for example, has no row.
constexpr ReagentTool kReagentTools[] = {
    {kReagentBoneDust, kToolRibMend},
    {kReagentLampOilFlask, kToolLampOil},
    {kReagentCryptCrumbs, kToolCryptCrumbs},
    {kReagentSardineTin, kToolSardineTin},
};

// The perch a pet sits on when right-clicked, by pet kind (modulo 6).
constexpr UiSlotKind kPetHomePerch[kItemPetKinds] = {kSlotPerchSkull,        kSlotPerchSkull,
                                                     kSlotPerchLeftShoulder, kSlotPerchRibcage,
                                                     kSlotPerchLeftShoulder, kSlotPerchRightShoulder};

// A bar slot's word A when the slot is set from a drag (no class given).
constexpr uint16_t kBarNoClass = 255;
// Action-bar choices beyond the slot kinds: move another bar slot here.
constexpr uint8_t kBarMoveSlot = 250;
// Perch source bytes: another perch (+ perch), or a vault place.
constexpr uint8_t kPerchFromPerch = 200, kPerchFromVault = 250;
// The right-click flask request marks a backpack source in byte c.
constexpr uint8_t kFlaskFromBackpack = 1;

// Both ends are included, so a First and Last pair can be passed as it stands.
bool in(UiSlotKind v, UiSlotKind lo, UiSlotKind hi) { return v >= lo && v <= hi; }
bool is_armor(UiSlotKind s) { return in(s, kSlotArmorFirst, kSlotArmorLast); }
bool is_perch(UiSlotKind s) { return in(s, kSlotPerchFirst, kSlotPerchLast); }
// The tab's slot and the HUD's have separate numbers, 7 and 11. Testing a target against
// kSlotMainHand alone would miss a drop on the HUD.
bool is_main_hand(UiSlotKind s) { return s == kSlotMainHand || s == kSlotHudMainHand; }
bool is_belt(UiSlotKind s) { return s == kSlotBelt || s == kSlotHudBelt; }
bool shattered_or_rising(CombatPhase ph) { return ph == CombatPhase::Shattered || ph == CombatPhase::RisingFromGrave; }
// Needs both at once: safe ground in another phase is not ready, and neither is the ready phase
// out in the field.
bool ready(bool safe, CombatPhase ph) { return safe && ph == CombatPhase::Ready; }
uint8_t reagent_of(const InventoryItem& it) { return it.subtype & kItemReagentMask; }
bool two_handed(const InventoryItem& it) { return weapon_row(it.subtype).two_handed != 0; }

// The byte that names an intake or backpack place in a request; 0 elsewhere.
uint8_t source_byte(const DragPayload& p) {
    // Intake places are sent with kEquipIntakeSlotBase added, backpack places bare. The modulo
    // keeps the place inside its store, so backpack index 13 would be sent as 1.
    if (p.origin == DragOriginKind::Intake) return static_cast<uint8_t>(kEquipIntakeSlotBase + p.source_index % 10);
    if (p.origin == DragOriginKind::Backpack) return static_cast<uint8_t>(p.source_index % 12);
    return 0;
}

// Leaves `tool` untouched when no row matches, so the result must be checked before the value is
// used.
bool tool_for_reagent(uint8_t reagent, uint8_t& tool) {
    for (const ReagentTool& r : kReagentTools)
        if (r.reagent == reagent) {
            tool = r.tool;
            return true;
        }
    return false;
}

// Sets the action alone. The other fields keep the defaults of EquipActionMsg, and each caller
// fills in what its action needs.
EquipActionMsg msg(EquipActionKind kind) {
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(kind);
    return m;
}

// The target kind and index of an equip request onto an armour slot, the
// off-hand, the main hand or the belt.
void set_gear_target(EquipActionMsg& m, UiSlotKind target) {
    if (is_armor(target)) {
        m.target_kind = static_cast<uint8_t>(EquipTargetKind::ArmourSlot);
        // The position counted from 0, plus kItemSlotFormBit: slot 3 becomes 2 + kItemSlotFormBit.
        // rig_items_of in the tab writes the same form into an armour item's targetBone.
        m.target_slot = static_cast<uint8_t>((target - kSlotArmorFirst) + kItemSlotFormBit);
    } else if (target == kSlotOffHand) {
        m.target_kind = static_cast<uint8_t>(EquipTargetKind::OffHand);
    } else if (is_belt(target)) {
        m.target_kind = static_cast<uint8_t>(EquipTargetKind::OffHandOneHanded);
    } else {
        // The fallback for whatever the tests above did not match. A perch or bar slot passed in
        // here would be sent as the main weapon, so callers must deal with those kinds first.
        m.target_kind = static_cast<uint8_t>(EquipTargetKind::MainWeapon);
    }
}

// The slot an item lands in when it goes to its own place.
UiSlotKind own_slot_of(const InventoryItem& it) {
    if (it.category == kItemCategoryOffhand) return kSlotOffHand;
    if (it.category == kItemCategoryArmorPiece)
        return static_cast<UiSlotKind>(kSlotArmorFirst + armor_slot_of_item_byte(it.targetBone));
    // Reagents and pets would end up here too. build_right_click_action handles both before asking
    // for a slot, and the armory-stand rule refuses both, so neither reaches this line as the code
    // stands.
    return kSlotMainHand;
}

bool build_bar_drop(const DragPayload& p, UiSlotKind target, std::vector<EquipActionMsg>& out) {
    EquipActionMsg m = msg(EquipActionKind::EditActionSlot);
    m.target_kind = static_cast<uint8_t>(EquipTargetKind::CustomClassAction);
    // The position within the bar, from 0: target 25 gives 25 - 22 = 3, the fourth slot.
    m.target_slot = static_cast<uint8_t>(target - kSlotBarFirst);
    m.index = kBarNoClass;
    const uint16_t id = resolve_intrinsic_item_def_id(p.item);
    switch (p.origin) {
        case DragOriginKind::Ability:
        case DragOriginKind::Tool:
            m.choice = p.action.kind;
            m.source_slot = p.action.paramA;
            m.store = p.action.paramB;
            m.item_def_id = p.action.itemDefId;
            break;
        case DragOriginKind::Class:
            m.choice = kActionClassSwitch;
            m.source_slot = static_cast<uint8_t>(p.source_index & kMaxClassSwitch);
            break;
        case DragOriginKind::BarSlot:
            m.choice = kBarMoveSlot;
            m.source_slot = static_cast<uint8_t>(p.source_index % kClassActionCount);
            break;
        default:
            // The held weapon and the sidearm are tested before the category, because they are
            // weapons as well. They bind the slot's role and leave `store` unset, while a weapon
            // from elsewhere is bound explicitly with its kind in `store`. With the category
            // tested first, a held weapon would be bound by its kind.
            if (p.origin == DragOriginKind::Equipped && p.source_slot == kSlotMainHand) {
                m.choice = kActionWeapon;
                m.source_slot = kPickMainWeapon;
            } else if (p.origin == DragOriginKind::Equipped && p.source_slot == kSlotBelt) {
                m.choice = kActionWeapon;
                m.source_slot = kPickSidearm;
            } else if (p.item.category == kItemCategoryWeapon) {
                m.choice = kActionWeapon;
                m.source_slot = kPickExplicit;
                m.store = static_cast<uint8_t>(p.item.subtype % kItemWeaponKinds);
            } else if (p.item.category == kItemCategoryReagent) {
                uint8_t tool = 0;
                // The drop check looks at the reagent category only; its kind is settled here.
                // Returning before the push leaves nothing queued.
                if (!tool_for_reagent(reagent_of(p.item), tool)) return false;
                m.choice = kActionTool;
                m.source_slot = tool;
            } else {
                return false;
            }
            // Set for item payloads only. An ability or tool brings its own id in p.action, and
            // class and bar-slot drops send none.
            m.item_def_id = id;
            break;
    }
    out.push_back(m);
    return true;
}

// Appends to `out` and does not clear it, which the armory-stand branch needs to queue an equip
// request ahead of its save. The public wrapper does the clearing.
bool build_drop(const DragPayload& p, UiSlotKind target, bool safe, CombatPhase ph, std::vector<EquipActionMsg>& out) {
    if (!can_drop_payload_on_slot(p, target, safe, ph)) return false;
    const uint16_t id = resolve_intrinsic_item_def_id(p.item);
    if (in(target, kSlotSackFirst, kSlotSackLast)) {
        EquipActionMsg m = msg(EquipActionKind::SetFieldSackSlot);
        m.choice = static_cast<uint8_t>(p.source_index & kMaxClassSwitch);
        m.target_slot = static_cast<uint8_t>(target - kSlotSackFirst);
        out.push_back(m);
        return true;
    }
    if (in(target, kSlotBarFirst, kSlotBarLast)) return build_bar_drop(p, target, out);
    if (target == kSlotBag) {
        if (is_perch(p.source_slot)) {
            EquipActionMsg m = msg(EquipActionKind::ClearPetPerch);
            m.target_kind = static_cast<uint8_t>(EquipTargetKind::PetPerch);
            m.target_slot = static_cast<uint8_t>(p.source_slot - kSlotPerchFirst);
            out.push_back(m);
            return true;
        }
        // On safe ground the piece goes to the vault, elsewhere into the pack. Perches have to be
        // handled before this point, since set_gear_target would name them as the main weapon.
        EquipActionMsg m = msg(safe ? EquipActionKind::MoveEquippedToVault : EquipActionKind::UnequipToPack);
        set_gear_target(m, p.source_slot);
        out.push_back(m);
        return true;
    }
    if (is_main_hand(target) && p.origin == DragOriginKind::Equipped) {  // the belt drawn (the only such drop)
        EquipActionMsg m = msg(EquipActionKind::SwapCarriedWeapons);
        m.target_kind = static_cast<uint8_t>(EquipTargetKind::OffHandOneHanded);
        out.push_back(m);
        return true;
    }
    if (is_perch(target)) {
        EquipActionMsg m = msg(EquipActionKind::SetPetPerch);
        m.choice = static_cast<uint8_t>(p.item.subtype % kItemPetKinds);
        m.target_kind = static_cast<uint8_t>(EquipTargetKind::PetPerch);
        m.target_slot = static_cast<uint8_t>(target - kSlotPerchFirst);
        m.item_def_id = id;
        if (p.origin == DragOriginKind::Equipped) {
            // Perch sources start at 200, so a pet taken from perch slot 20 is sent as 200 + (20 -
            // 18) = 202.
            m.source_slot = static_cast<uint8_t>(kPerchFromPerch + (p.source_slot - kSlotPerchFirst));
        } else if (p.origin == DragOriginKind::Vault) {
            m.source_slot = kPerchFromVault;
            // A vault place is a 16-bit index and may not fit in source_slot, so that byte only
            // marks the store and the place travels here.
            m.index = p.source_index;
        } else {
            m.source_slot = source_byte(p);
        }
        out.push_back(m);
        return true;
    }
    if (in(target, kSlotStandFirst, kSlotStandLast)) {
        // A loose item is first equipped in its own slot, and the save request is queued after it,
        // so the order in `out` matters. An equipped item is already worn and needs the save
        // alone. The call nests once at most, because own_slot_of does not return a stand.
        if (p.origin != DragOriginKind::Equipped) build_drop(p, own_slot_of(p.item), safe, ph, out);
        EquipActionMsg m = msg(EquipActionKind::SaveBuild);
        m.index = static_cast<uint16_t>(target - kSlotStandFirst);
        out.push_back(m);
        return true;
    }
    // Gear: an armour slot, the off-hand, the main hand or (from the vault) the belt.
    EquipActionMsg m = msg(p.origin == DragOriginKind::Vault ? EquipActionKind::SwapVaultIntoPlace
                                                             : EquipActionKind::EquipFromSlot);
    // The vault request names its place in `index`; the other stores fit in the byte from
    // source_byte.
    if (p.origin == DragOriginKind::Vault)
        m.index = p.source_index;
    else
        m.source_slot = source_byte(p);
    set_gear_target(m, target);
    out.push_back(m);
    return true;
}

}  // namespace

bool is_item_origin(DragOriginKind o) {
    return o == DragOriginKind::Intake || o == DragOriginKind::Vault || o == DragOriginKind::Equipped ||
           o == DragOriginKind::Backpack;
}

// The order of the steps carries meaning. Step 7 returns for every equipped payload, so step 8
// sees loose items only, and step 1 has already refused empty ones.
bool can_drop_payload_on_slot(const DragPayload& p, UiSlotKind target, bool safe, CombatPhase ph) {
    const bool item_origin = is_item_origin(p.origin);
    const uint8_t cat = p.item.category;
    // 1. Nothing carried, a shattered or rising warrior, an empty item.
    if (p.origin == DragOriginKind::None || shattered_or_rising(ph)) return false;
    if (item_origin && cat == kItemCategoryEmpty) return false;
    // 2. Field sack: a custom class, when ready.
    if (in(target, kSlotSackFirst, kSlotSackLast)) return p.origin == DragOriginKind::Class && ready(safe, ph);
    // 3. Action bar.
    if (in(target, kSlotBarFirst, kSlotBarLast)) {
        if (!item_origin)
            return !(p.origin == DragOriginKind::BarSlot && p.source_index == target - kSlotBarFirst);
        if (p.source_slot == kSlotMainHand || p.source_slot == kSlotBelt) return true;
        return cat == kItemCategoryWeapon || cat == kItemCategoryReagent;
    }
    // 4. Everything else takes items only, and the vault only when ready.
    if (!item_origin) return false;
    // Placed after the action bar step, so a vault weapon can still be bound to the bar in the
    // field, where equipping it is refused.
    if (p.origin == DragOriginKind::Vault && !ready(safe, ph)) return false;
    // 5. The bag: unequipping.
    if (target == kSlotBag) {
        if (p.origin != DragOriginKind::Equipped || p.source_slot == kSlotMainHand || ph != CombatPhase::Ready)
            return false;
        // In the ready phase pets come off anywhere, and on safe ground so does the belt weapon.
        // In the field only armour and the off-hand may be taken off.
        if (is_perch(p.source_slot) || safe) return true;
        return is_armor(p.source_slot) || p.source_slot == kSlotOffHand;
    }
    // 6. Armory stands.
    if (in(target, kSlotStandFirst, kSlotStandLast))
        return ready(safe, ph) && cat != kItemCategoryReagent && cat != kItemCategoryPet;
    // 7. From an equipped slot: draw the belt, or move a pet between perches.
    if (p.origin == DragOriginKind::Equipped) {
        if (ph != CombatPhase::Ready) return false;
        if (p.source_slot == kSlotBelt && is_main_hand(target)) return true;
        return is_perch(p.source_slot) && is_perch(target) && p.source_slot != target;
    }
    // 8. By the item's category.
    switch (cat) {
        case kItemCategoryWeapon:
            if (is_main_hand(target)) return p.source_slot != kSlotMainHand;
            // The belt takes a one-handed weapon straight from the vault and nothing from the pack
            // or intake. Step 4 has already required safe ground and the ready phase for it.
            if (is_belt(target)) return p.origin == DragOriginKind::Vault && !two_handed(p.item);
            return false;
        case kItemCategoryOffhand:
            return target == kSlotOffHand && p.source_slot != kSlotOffHand;
        case kItemCategoryArmorPiece:
            return is_armor(target) && target == own_slot_of(p.item) && p.source_slot != target;
        case kItemCategoryPet:
            return is_perch(target) && p.source_slot != target;
        default:
            return false;
    }
}

bool build_equip_action_for_drop(const DragPayload& p, UiSlotKind target, bool safe, CombatPhase ph,
                                 std::vector<EquipActionMsg>& out) {
    out.clear();
    if (build_drop(p, target, safe, ph, out)) return true;
    // Drops whatever a refused build may have queued, so that false comes with an empty list.
    out.clear();
    return false;
}

bool build_right_click_action(const DragPayload& p, bool safe, CombatPhase ph, std::vector<EquipActionMsg>& out) {
    out.clear();
    // Taking off by right-click is a drop on the bag and meets the same refusals, so a right-click
    // on the main hand sends nothing.
    if (p.origin == DragOriginKind::Equipped) return build_equip_action_for_drop(p, kSlotBag, safe, ph, out);
    if (!is_item_origin(p.origin)) return false;
    const InventoryItem& it = p.item;
    switch (it.category) {
        case kItemCategoryWeapon:
        case kItemCategoryOffhand:
        case kItemCategoryArmorPiece:
            return build_equip_action_for_drop(p, own_slot_of(it), safe, ph, out);
        case kItemCategoryPet:
            // A pet of subtype 8 is kind 8 % 6 = 2, whose home is the left shoulder. The drop
            // rules still apply, so a pet already sitting there is refused.
            return build_equip_action_for_drop(p, kPetHomePerch[it.subtype % kItemPetKinds], safe, ph, out);
        case kItemCategoryReagent: {
            // The flask is used where it lies, in the ready phase only, without the drop checks.
            if (reagent_of(it) != kReagentLampOilFlask || ph != CombatPhase::Ready) return false;
            EquipActionMsg m = msg(EquipActionKind::ConsumeItem);
            // A backpack flask is named by this byte plus the mark in `store`. An intake flask
            // sends its place here and in `index`, and a vault flask has 0 here and its place in
            // `index`.
            m.source_slot = source_byte(p);
            if (p.origin == DragOriginKind::Backpack)
                m.store = kFlaskFromBackpack;
            else
                m.index = p.source_index;
            out.push_back(m);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace tw::inv
