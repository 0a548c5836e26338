#pragma once
// The inventory tab's classes: the row of class crests with the field sack's
// three sockets above the panes, and the active class's nine-slot action bar
// below them. The class list the whole tab uses is fixed here: the player's
// custom classes, else one class per armory stand that holds a build, else
// the five default classes. Every change is a request to the callbacks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/platform/imgui_compat.h"
#include "client/tome/inventory_callbacks.h"
#include "client/tome/inventory_rules.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"

namespace tw::inv {

struct RpgInventoryUiState;

std::vector<CustomClassConfig> class_list_of_frame(const std::vector<CustomClassConfig>* custom,
                                                   const std::array<SavedBuildConfig, 5>& stands);
// `active` modulo the list size; 0 for an empty list.
size_t active_class_index(uint8_t active, size_t count);
// The name an untitled class shows.
std::string class_display_name(const CustomClassConfig& c, const char* untitled);
// The ability names of the bar's tooltips, by paramA modulo 20.
const char* ability_name(uint8_t ability);
// Whether class i is packed in the sack, and in which socket (0-2).
bool class_in_sack(size_t i, const std::array<uint8_t, kClassSlotCount>& sack, int& socket);

// The requests of the strip, the sack and the bar.
EquipActionMsg new_class_request();
EquipActionMsg shift_to_class_request(size_t index);
EquipActionMsg empty_sack_socket_request(int socket);
EquipActionMsg clear_bar_slot_request(int slot, size_t active_index);
// Action 25 saving the worn gear into class `index` under `name`; action 27
// deleting it; action 28 giving it crest `crest`.
EquipActionMsg save_class_request(uint8_t crest, size_t index, const char* name);
EquipActionMsg delete_class_request(size_t index);
EquipActionMsg set_crest_request(uint8_t crest, size_t index);
// The class the popup edits: `rename_class` clamped into the list (0 below 2 classes).
size_t popup_class_index(int32_t rename_class, size_t count);

// What one frame of the tab hands to the class panes.
struct ClassFrame {
    RpgInventoryUiState& ui;
    ImTextureID atlas;
    const CombatantState& warrior;
    const RpgInventoryCallbacks& cb;
    const std::vector<CustomClassConfig>& classes;
    bool edit_allowed;   // safe ground or near a vault or stand, and ready
    bool safe;           // on safe ground
    CombatPhase phase;
    const DragPayload& live;  // the running drag, when live_active
    bool live_active;
};
inline constexpr size_t kClassListMax = 16;
// The re-dress cooldown's unit, and the cooldown under which the warrior may dress again.
inline constexpr float kTenthSecond = 0.1f, kRedressIdle_s = 0.05f;

// Above the panes: the crest row, the "+" button and the field sack.
void draw_class_strip(const ClassFrame& f);
// Below the panes: the active class's bar.
void draw_class_action_bar(const ClassFrame& f);
// The bar's height in the current style: its title line with the spacing
// under it, then the row of tiles.
float class_action_bar_height();

}  // namespace tw::inv
