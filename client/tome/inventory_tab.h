#pragma once
// The tome's inventory tab: the header line, the equipped rig, the unified
// bag and vault grid with its tabs, filters, search and sort, the relic
// turntable's details with the comparison rows, and the drag-and-drop that
// turns gestures into equipment requests. The tab never changes inventory:
// every change is a request handed to the callbacks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/platform/imgui_compat.h"
#include "client/tome/bag_filters.h"
#include "client/tome/inventory_callbacks.h"
#include "client/tome/inventory_rules.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/pet_perch_slot.h"
#include "shared/protocol/records.h"
#include "shared/protocol/snapshot_doors_stores.h"

namespace tw {
struct ItemIconGpuAtlas;
}

namespace tw::inv {

inline constexpr size_t kSearchBytes = 64;
inline constexpr float kDragThreshold_px = 5.0f;  // movement that turns a press into a drag

// The tab's persistent state: a member of the application, never reset by the tab.
struct RpgInventoryUiState {
    int32_t bag_tab = 0;                 // 0 all, 1-5 item categories, 6 wardrobe, 7 abilities
    InventoryItem selected_item{};       // shown on the turntable
    uint8_t selected_unbanked = 0;
    uint8_t selection_valid = 0;
    float turntable_yaw = 0.52f, turntable_pitch = -0.22f, turntable_zoom = 1.05f;
    float paperdoll_yaw = 0.28f;
    DragPayload drag{};                  // the tab's pending or running drag
    ImVec2 drag_start{0, 0};
    uint8_t dragging = 0;                // set once the mouse moved past the threshold
    // The HUD's action bar, published by the HUD each frame.
    ImVec2 hud_main_hand_rect[2]{}, hud_belt_rect[2]{};
    std::array<ImVec2, 9> hud_slot_min{}, hud_slot_max{};
    uint8_t hud_rects_valid = 0;
    uint8_t qa_spoils_staged = 0;
    std::array<InventoryItem, 2> qa_spoils{};
    uint8_t hud_dragging = 0;            // a drag the HUD runs; read only
    DragPayload hud_drag{};
    uint8_t hud_ghost_slot = 2;
    ImVec2 hud_ghost_pos{0, 0};
    uint8_t touch_mode = 0;
    DragPayload tap{};                   // the last tapped item
    uint32_t spare_word = 5;             // a word of the state that nothing reads
    std::string status_line;             // left by the salvage and exchange buttons
    int32_t custody_view = 0;            // 0 bound ossuary, 1 unbound custody
    uint8_t custody_kind = 0;            // the custody store on show (0-3)
    char external_search[kSearchBytes] = {};
    std::vector<BoundOssuaryEntry> ossuary;
    std::array<std::vector<InventoryItem>, kUnboundCustodyStoreCount> custody;  // kept current by their receiver
    // Where the selection lies: in the vault or ossuary (bound), whether it
    // is a one-of-one mythic and its ossuary place, its custody store and place.
    uint8_t sel_bound = 0;
    uint8_t sel_one_of_one = 0;
    uint16_t sel_ossuary_index = 0;
    uint8_t sel_store = 0;
    uint16_t sel_store_index = 0;
    // The crest and name popup: the class it edits (and its copy) and the edited name.
    int32_t rename_class = 0;
    char rename_buffer[24] = {};
    int32_t rename_class_copy = -1;
    uint8_t quick_filter = 0;            // BagQuickFilter
    uint8_t sort_mode = 0;               // BagSortMode
    char search[kSearchBytes] = {};
    uint8_t sel_origin = 0;              // DragOriginKind of the selection
    uint16_t sel_index = 0;
    // The stack splitter: open, the stack's store, place and count, the
    // chosen quantity and the item's name.
    uint8_t split_open = 0, split_store = 0;
    uint16_t split_index = 0;
    uint8_t split_count = 1;
    int split_quantity = 1;
    std::string split_name;
};

// The bag's category tabs.
inline constexpr int kBagTabCount = 8;
inline constexpr int kBagTabWardrobe = 6, kBagTabAbilities = 7;
inline constexpr const char* kBagTabLabels[kBagTabCount] = {"All",  "Weapons", "Off-Hand", "Armor",
                                                            "Reagents", "Pets", "Wardrobe", "Abilities"};

// What the warrior's state puts in each equipment slot of the rig.
struct RigItems {
    std::array<InventoryItem, 6> armour{};  // head ... legs; empty when bare
    InventoryItem main_hand{};              // always filled
    InventoryItem off_hand{};               // empty with a two-handed weapon or none
    InventoryItem belt{};                   // empty for a belt byte of 24 or more
    std::array<InventoryItem, kPetPerchSocketCount> perches{};  // skull, shoulders, ribcage; empty when unseated
    bool two_handed = false;
};
RigItems rig_items_of(const CombatantState& warrior);

// The header line and the state banner above the panes.
std::string inventory_header_line(const CombatantState& warrior, const std::array<InventoryItem, 12>* backpack,
                                  uint8_t hearth_bind);
struct Banner {
    std::string text;
    ImVec4 colour;
};
Banner inventory_state_banner(const CombatantState& warrior, bool on_safe_ground);
// Whether moving this item sounds metallic.
bool item_sounds_metallic(const InventoryItem& item);
// The tooltip's gold estimate and the name colours by rarity tier.
ImVec4 rarity_name_colour(ItemRarity tier);

// The comparison rows of an item against what is worn: empty when the item
// is not gear or is the worn piece itself.
struct ComparisonRow {
    std::string text;
    ImVec4 colour;
};
std::vector<ComparisonRow> comparison_rows(const CombatantState& warrior, const std::array<InventoryItem, 12>* backpack,
                                           const InventoryItem& item);

// The drag ghost's picture: an ability, tool or bar slot shows the tile of
// its action, a custom class inside the list its crest, both with the gold
// rim; anything else its item's tile with the item's rarity rim (index =
// tier - 1, so a tier-0 item takes the grey rim).
struct GhostLook {
    IconTileId tile = 0;
    int rim = 0;
};
inline constexpr int kGhostActionRim = 3;
GhostLook drag_ghost_look(const DragPayload& p, const std::vector<CustomClassConfig>& classes, uint8_t active_class);

// Whether the last item was clicked this frame: pressed, and released over
// it before the press moved far enough to become a drag. Every pane's left
// click is this one, so a drag never selects, locks, links or moves.
bool last_item_clicked(const RpgInventoryUiState& ui);

// Draws the tab for this frame (inside the tome's body region).
// A left click on a bound-view cell: the item on the turntable and where it
// lies (an ossuary entry keeps origin 0 and its ossuary place).
void select_bound_entry(RpgInventoryUiState& ui, const BoundGridEntry& e);

// `atlas` gives the icons and re-renders the paper-doll and the turntable
// when what they show has changed.
void draw_tome_rpg_inventory_tab(RpgInventoryUiState& ui, ItemIconGpuAtlas& atlas, const CombatantState& warrior,
                                 bool on_safe_ground, bool near_vault_or_stand,
                                 const std::array<InventoryItem, 10>& intake, const std::vector<InventoryItem>& vault,
                                 const std::array<SavedBuildConfig, 5>& stands,
                                 const std::array<InventoryItem, 12>* backpack, bool& show_bone_status,
                                 const RpgInventoryCallbacks& cb);

}  // namespace tw::inv
