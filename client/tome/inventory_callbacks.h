#pragma once
// The requests the inventory tab hands to the HUD: the tab never touches the
// network. Each frame the HUD builds a record of five request functions; the
// helpers here are what those functions send, so the tab's tests and the
// shell's senders agree on every byte.
#include <cstddef>
#include <cstdint>
#include <array>
#include <functional>
#include <vector>

#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw {
struct SfxEngine;
struct SkeletonAssetLibrary;
struct WorldKitAssetLibrary;
}

namespace tw::inv {

// Stores as every lock, split and trade request numbers them.
inline constexpr uint8_t kStoreVault = 0, kStoreIntake = 1, kStoreBackpack = 2;

// Built by the HUD each frame: the five request functions (each may be empty:
// its requests are then dropped) and the per-frame values the tab reads.
struct RpgInventoryCallbacks {
    std::function<void(const EquipActionMsg&)> on_equip_action;
    std::function<void(uint16_t def_id, uint16_t special)> on_link_item;
    SfxEngine* sfx = nullptr;  // may be null: no sounds
    // The libraries the paper-doll and the turntable are drawn with; may be null.
    const SkeletonAssetLibrary* skeleton_library = nullptr;
    const WorldKitAssetLibrary* world_kit_library = nullptr;
    uint16_t vanity_unlocks = 0;  // bits 0-3: crowns 1-4 unlocked; bit 8: the founder's shroud
    uint32_t bling_unlocks = 0;   // bit i: bling catalogue piece i unlocked
    uint32_t gold = 0;            // the player's gold
    uint32_t aether_count = 0;    // aether available for a cleanse
    uint16_t ship_crates = 0;     // cargo crates in the own ship's hold
    uint8_t ship_flags = 0;       // bit 1: the hold is warp-locked
    // Filled by the HUD for the panes beside the tab; the tab itself reads neither.
    uint8_t ship_in_reach = 0;    // 1 in the water beside a ship the warrior can board
    uint8_t on_own_island = 0;    // 1 on the player's own personal island
    bool* pvp_hide_enemy_vanity = nullptr;  // the local PvP readability switch; may be null
    const std::vector<CustomClassConfig>* custom_classes = nullptr;  // the player's classes; may be null
    const std::array<ActionSlotSpec, kClassActionCount>* class_action_bar = nullptr;  // the live bar; may be null
    std::array<uint8_t, kClassSlotCount> field_sack{255, 255, 255};  // class indices packed in sacks I-III
    uint8_t active_class = 0;
    uint8_t class_flags = 0;              // bit 0: the warrior is half-dressed in the class it shifted to
    uint8_t redress_cooldown = 0;  // tenths of a second before the warrior may dress again
    uint64_t vault_locks = 0;     // bit i: vault place i locked
    uint16_t intake_locks = 0;    // bit i: intake place i
    uint16_t backpack_locks = 0;  // bit i: backpack place i
    uint8_t trade_open = 0;       // 1 while a trade with another player is open
    std::function<void(uint8_t store, uint16_t index)> on_toggle_lock;
    std::function<void(uint8_t store, uint16_t index, uint8_t quantity)> on_split_stack;
    std::function<void(uint8_t store, uint16_t index, uint8_t count)> on_offer_trade;
};

// Action 32: the server toggles the lock of that place.
EquipActionMsg toggle_lock_request(uint8_t store, uint16_t index);
// Action 33: the server splits `quantity` items off a reagent stack into the
// first empty place of the same store.
EquipActionMsg split_stack_request(uint8_t store, uint16_t index, uint8_t quantity);

// The chat line an item link may grow to: the line, the link and its
// terminator within this many bytes.
inline constexpr size_t kItemLinkLineMax = 239;
// Appends "[item:<def>:<special>] " to the terminated text in `line` (a
// buffer of `line_bytes`) when the line's length + the link's + 1 stays
// within kItemLinkLineMax and the buffer; a link that does not fit is
// dropped whole. False for definition 0 and for a dropped link.
bool append_item_link(char* line, size_t line_bytes, uint16_t def_id, uint16_t special);

// The offer of a bag place into the open trade: action 3 into the first
// empty one of the six offer slots, with the trade's id and revision. False
// (nothing to send) without an accepted trade or with every slot filled.
bool offer_into_open_trade(bool has_trade, const TradeSyncMsg& trade, uint8_t store, uint16_t index, uint8_t count,
                           TradeActionMsg& out);

}  // namespace tw::inv
