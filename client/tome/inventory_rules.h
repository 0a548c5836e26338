#pragma once
// What the inventory tab offers: one drag payload for everything the player
// drags, taps or right-clicks in the tab (and onto the HUD's weapon slots),
// one slot kind for everything it may land on, whether a drop is allowed (the
// tab lights the target while the drag hovers) and the equipment requests an
// allowed drop or a right-click sends. The server checks every request
// again; these rules only decide what the client offers. Pure functions.
#include <cstdint>
#include <vector>

#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw::inv {

// A drop target of the tab or of the HUD's action bar.
using UiSlotKind = uint8_t;
inline constexpr UiSlotKind kSlotNone = 0;
inline constexpr UiSlotKind kSlotArmorFirst = 1;  // 1-6: head ... legs; value - 1 is the ArmorSlotId
inline constexpr UiSlotKind kSlotArmorLast = 6;
inline constexpr UiSlotKind kSlotMainHand = 7;
inline constexpr UiSlotKind kSlotOffHand = 8;
inline constexpr UiSlotKind kSlotBelt = 9;
inline constexpr UiSlotKind kSlotBag = 10;           // the bag and vault grid
inline constexpr UiSlotKind kSlotHudMainHand = 11;   // treated like the main hand
inline constexpr UiSlotKind kSlotHudBelt = 12;       // treated like the belt
inline constexpr UiSlotKind kSlotStandFirst = 13;    // armory stands 1-5
inline constexpr UiSlotKind kSlotStandLast = 17;
inline constexpr UiSlotKind kSlotPerchFirst = 18;    // skull, left shoulder, right shoulder, ribcage
inline constexpr UiSlotKind kSlotPerchSkull = 18, kSlotPerchLeftShoulder = 19, kSlotPerchRightShoulder = 20,
                            kSlotPerchRibcage = 21;
inline constexpr UiSlotKind kSlotPerchLast = 21;
inline constexpr UiSlotKind kSlotBarFirst = 22;      // action-bar slots 1-9
inline constexpr UiSlotKind kSlotBarLast = 30;
inline constexpr UiSlotKind kSlotSackFirst = 31;     // field sack slots I-III
inline constexpr UiSlotKind kSlotSackLast = 33;
inline constexpr UiSlotKind kSlotClassIconFirst = 34;  // + class index modulo 16; a drag source only
inline constexpr uint8_t kClassIconCount = 16;

// Where a payload was taken from.
enum class DragOriginKind : uint8_t {
    None = 0,
    Intake = 1,     // an intake place (0-9), and every unbound custody item
    Vault = 2,      // a vault or ossuary entry
    Equipped = 3,   // an equipped slot (source_slot says which)
    Backpack = 4,   // one of the twelve carried places
    Ability = 5,    // an ability catalogue entry
    Class = 6,      // a custom class (source_index into the class list)
    BarSlot = 7,    // an action-bar slot (source_index 0-8)
    Tool = 8,       // a tool catalogue entry
};

// What a drag, a tap or a right-click carries.
struct DragPayload {
    DragOriginKind origin = DragOriginKind::None;
    UiSlotKind source_slot = kSlotNone;  // the slot kind it was taken from
    uint16_t source_index = 0;           // place in its store, or the class or bar slot
    InventoryItem item{};                // for the item origins (intake, vault, equipped, backpack)
    uint8_t unbanked = 0;                // not read by the rules
    ActionSlotSpec action{};             // for ability, class, bar-slot and tool origins
};

// Whether the origin carries an item (intake, vault, equipped, backpack).
bool is_item_origin(DragOriginKind origin);

bool can_drop_payload_on_slot(const DragPayload& p, UiSlotKind target, bool safe_ground, CombatPhase phase);
// Clears `out`, then fills it in send order; false with `out` empty when the
// drop is refused.
bool build_equip_action_for_drop(const DragPayload& p, UiSlotKind target, bool safe_ground, CombatPhase phase,
                                 std::vector<EquipActionMsg>& out);
// The quick action of a right-click on the payload's item (same contract).
bool build_right_click_action(const DragPayload& p, bool safe_ground, CombatPhase phase,
                              std::vector<EquipActionMsg>& out);

}  // namespace tw::inv
