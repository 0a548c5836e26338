#pragma once
// The shell's side of the command tome: the tome's view of the application
// each frame, the tab bodies it hosts (the connection block while no server
// has welcomed the client), and what its buttons ask of the shell.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "client/audio/sound_engine.h"
#include "client/input/keymap.h"
#include "client/input/touch_controls.h"
#include "client/mesh/characters/item_icon_atlas.h"
#include "client/session/jitter_buffer.h"
#include "client/session/session.h"
#include "client/tome/inventory_tab.h"
#include "shared/protocol/snapshot_doors_stores.h"

namespace tw {

class MeshBatch;

// The armory stands as the inventory tab shows them: a stand that names
// nothing shows the name its slot kept from the server's first naming.
std::array<SavedBuildConfig, kArmoryStandCount> stands_with_kept_names(
    const std::array<SavedBuildConfig, kArmoryStandCount>& stands, const SavedBuildNames& names);

// The connection line: "Connected", "Connecting..." or "Not connected",
// with the reason the last attempt or connection ended.
std::string lobby_status_line(const ClientSession& s);

// Where the CHARACTER tab tests vaults, stands and safe banking for the
// player's warrior `me`: the predicted warrior stands in its ship's deck
// frame, so it is carried to the world through that ship; a record taken
// from the snapshot is used as it stands. The outlaw rule is the server's:
// an outlaw listed in the snapshot is the one the hub's merchants and the
// open sea's safe waters turn away.
struct TomeBankZones {
    Vec3 position{};
    bool near_vault = false;
    bool safe_bank = false;
};
TomeBankZones tome_bank_zones(const ClientSession& s, const CombatantState& me);

// The player's own ship as the CHARACTER tab shows its hold: the first ship
// of the snapshot that the player owns or that `me` stands on; null
// without a snapshot or such a ship.
const ShipState* tome_own_ship(const ClientSession& s, const CombatantState* me);
// The tab's readings of the warrior `me` and its ship: the hold's crates and
// warp lock, the chest the hearth returns to, and the snapshot's class state
// and wardrobe values (without a snapshot the default sack 0, 1, 2).
void fill_tome_inventory_context(const ClientSession& s, const CombatantState& me, inv::RpgInventoryCallbacks& cb);

// The members of the application the tome and the combat manual read and
// write, and the shell's steps their controls take.
struct TomeHostRefs {
    ClientSession& session;
    std::span<char> player_name;  // NUL-terminated in place
    std::span<char> host_input;
    uint16_t server_port = 0;
    bool auto_server = false;
    bool& solo;
    int32_t& tome_tab;
    input::Keymap& keymap;
    bool& rebind_capture_active;
    input::GameActionId& rebind_action;
    input::BindSlot& rebind_slot;
    bool& combat_manual_open;
    uint8_t& combat_manual_subtab;
    const MeshBatch& batch;  // the asset libraries the previews draw with
    inv::RpgInventoryUiState& inventory_ui;
    ItemIconGpuAtlas& icon_atlas;
    bool& inventory_bone_status;
    bool& chat_focused;
    std::span<char> chat_line;
    double& last_chat_activity;
    double client_clock = 0.0;
    SfxEngine& sfx;
    SafeAreaInsets safe_area;
    bool vr_stereo = false;  // the stereo preview or the headset
    bool touch_interface = false;  // the touch HUD: the inventory's larger buttons and tap gestures
    bool* pvp_hide_enemy_vanity = nullptr;  // the wardrobe's PvP readability switch; null: not offered
    std::function<bool()> trade_open;  // the trade window is up
    std::function<void()> close_tome;  // closed, the pointer captured again
    std::function<void(int tab)> open_tome;
    std::function<void(const char* host, uint16_t port, bool auto_server)> connect;
    std::function<void()> connect_solo;  // the loopback server on the port in force, started beside the client
    std::function<void()> save_keymap;
    std::function<void(bool focus, const char* prefill)> set_chat_focus;
    std::function<void(const EquipActionMsg& m)> send_equip;
    std::function<void(const TradeActionMsg& m)> send_trade;
    std::function<void()> draw_settings;  // the SETTINGS tab's body
    std::function<void()> draw_social;    // the SOCIAL tab's body
    std::function<void()> give_input_back;  // the input released, the pointer captured again when it may be
};

// Draws the open tome for this frame and acts on its requests.
void draw_command_tome_for_app(const TomeHostRefs& a);
// Draws the combat manual overlay while its flag is set: a reset is saved,
// "Manual" hands over to the tome's MANUAL tab, and closing it gives the
// game its input back.
void draw_combat_manual_overlay_for_app(const TomeHostRefs& a);

}  // namespace tw
