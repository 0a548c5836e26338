/*
 * Connects the tome and the combat manual overlay to the client session: each frame it picks the
 * player's warrior, gathers what the tabs show from the snapshot and the prediction, and hands the
 * drawing to the tab modules. The tabs answer through out flags, requests and callbacks, which are
 * turned here into a tab change, a saved keymap, a message to send or a connection. The predicted
 * warrior is preferred to the snapshot's record, and tome_bank_zones tells them apart by address,
 * so that state has to be passed on by reference, not copied.
 */
#include "client/tome/tome_host.h"

#include <algorithm>
#include <cstring>

#include "client/hud/pill_style.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/tome/command_tome.h"
#include "client/tome/controls_pane.h"
#include "client/tome/inventory_callbacks.h"
#include "client/tome/inventory_tab.h"
#include "client/tome/manual_tab.h"
#include "client/hud/hud_feed.h"
#include "client/hud/world_finders.h"
#include "client/world/world_set_pieces.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/sea_islands.h"

namespace tw {

// A live connection hides any earlier failure. Otherwise the wording depends on whether a
// connection is still wanted: a failure of "timeout" gives "Connecting... (last attempt: timeout)"
// while trying and "Not connected: timeout" after.
std::string lobby_status_line(const ClientSession& s) {
    if (s.connected) return "Connected";
    const std::string& why = s.last_failure;
    if (s.connection_wanted) return why.empty() ? "Connecting..." : "Connecting... (last attempt: " + why + ")";
    return why.empty() ? "Not connected" : "Not connected: " + why;
}

// Works on a copy, so the snapshot's stands stay as the server sent them. A kept name fills in
// only where the stand's own name is empty, and each kept slot must hold at least
// kStandNameCapacity bytes.
std::array<SavedBuildConfig, kArmoryStandCount> stands_with_kept_names(
    const std::array<SavedBuildConfig, kArmoryStandCount>& stands, const SavedBuildNames& names) {
    std::array<SavedBuildConfig, kArmoryStandCount> shown = stands;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].standName[0] == '\0') std::memcpy(shown[i].standName, names.slots[i].data(), kStandNameCapacity);
    }
    return shown;
}

namespace {

// Before the welcome the CONTROLS tab holds the connection block: the
// warrior's name, the game server's host and the line that says how the
// connection stands.
void draw_connection_block(const TomeHostRefs& a) {
    if (a.session.welcomed) return;
    ImGui::SeparatorText("Connect");
    ImGui::SetNextItemWidth(320.0f);
    ImGui::InputText("Name", a.player_name.data(), a.player_name.size());
    ImGui::SetNextItemWidth(320.0f);
    ImGui::InputText("Host", a.host_input.data(), a.host_input.size());
    if (ImGui::Button("Connect")) {
        a.close_tome();
        a.connect(a.host_input.data(), a.server_port, a.auto_server);
    }
    ImGui::TextWrapped("%s", lobby_status_line(a.session).c_str());
}

// The player's own warrior: the predicted one once welcomed, else the
// snapshot's record of the welcomed entity; null when there is none.
const CombatantState* player_combatant(const TomeHostRefs& a) {
    // Hands out the address of the session's own state, not a copy: tome_bank_zones compares this
    // address to know that the position is a predicted one.
    if (a.session.welcomed && a.session.pred.valid) return &a.session.pred.state;
    // An entity id of 0 means no warrior has been assigned, so it must not be searched for among
    // the combatants.
    if (!a.session.current.held || a.session.entity_id == 0) return nullptr;
    for (const CombatantState& c : a.session.current.snapshot.combatants)
        if (c.entity_id == a.session.entity_id) return &c;
    return nullptr;
}

// Without a snapshot the tab shows empty stores.
const std::array<InventoryItem, kIntakeSlotCount> kEmptyIntake{};
const std::vector<InventoryItem> kEmptyVault{};
const std::array<SavedBuildConfig, kArmoryStandCount> kEmptyStands{};

// The lambdas hold the host references by reference, so the returned callbacks must not outlive
// them; they are built anew for each draw of the tab.
inv::RpgInventoryCallbacks inventory_callbacks(const TomeHostRefs& a, const CombatantState& me) {
    inv::RpgInventoryCallbacks cb;
    fill_tome_inventory_context(a.session, me, cb);
    cb.on_equip_action = [&a](const EquipActionMsg& m) { a.send_equip(m); };
    cb.on_link_item = [&a](uint16_t def, uint16_t special) {
        // A def of 0 is an empty item and adds nothing to the chat line.
        if (def == 0) return;
        // Focus is requested with an empty text only when the chat does not have it yet, so a
        // second link is appended to the line already being typed.
        if (!a.chat_focused) a.set_chat_focus(true, "");
        inv::append_item_link(a.chat_line.data(), a.chat_line.size(), def, special);
        a.last_chat_activity = a.client_clock;
    };
    cb.sfx = &a.sfx;
    // The previews draw with the libraries the world's meshes use.
    cb.skeleton_library = &a.batch.own_skeleton_library;
    cb.world_kit_library = &a.batch.own_kit_library;
    cb.pvp_hide_enemy_vanity = a.pvp_hide_enemy_vanity;
    // Taken once when the callbacks are built, whereas on_offer_trade asks again at the moment of
    // the press.
    cb.trade_open = a.trade_open() ? 1 : 0;
    cb.on_toggle_lock = [&a](uint8_t store, uint16_t index) {
        a.send_equip(inv::toggle_lock_request(store, index));
    };
    cb.on_split_stack = [&a](uint8_t store, uint16_t index, uint8_t quantity) {
        a.send_equip(inv::split_stack_request(store, index, quantity));
    };
    cb.on_offer_trade = [&a](uint8_t store, uint16_t index, uint8_t count) {
        TradeActionMsg m;
        // The message is filled in by the helper and sent only when the helper accepts the offer.
        if (inv::offer_into_open_trade(a.trade_open(), a.session.panels.trade, store, index, count, m))
            a.send_trade(m);
    };
    // The lock masks ride on every trade view the server sends, one without a
    // trade too (a lock toggled outside a trade comes back that way).
    if (a.session.panels.trade_received) {
        const TradeSyncMsg& trade = a.session.panels.trade;
        cb.vault_locks = trade.vault_locked_mask;
        cb.intake_locks = trade.intake_locked_mask;
        cb.backpack_locks = trade.pack_locked_mask;
    }
    return cb;
}

void draw_character_tab(const TomeHostRefs& a) {
    const CombatantState* me = player_combatant(a);
    // The tab's pictures come from the icon atlas; without it there is no gear to show.
    if (me == nullptr || !a.icon_atlas.initialized) {
        ImGui::TextDisabled("Enter an arena to inspect your Character & Gear.");
        return;
    }
    // A predicted warrior can exist while no snapshot is held; the empty stores and the null
    // equipment pointer below cover that case.
    const bool snap = a.session.current.held;
    const WorldSnapshotMsg& s = a.session.current.snapshot;
    const TomeBankZones zones = tome_bank_zones(a.session, *me);
    const bool near = zones.near_vault, safe = zones.safe_bank;
    a.inventory_ui.touch_mode = a.touch_interface ? 1 : 0;  // copied from the touch HUD's setting every frame
    const std::array<SavedBuildConfig, kArmoryStandCount> stands =
        stands_with_kept_names(snap ? s.armory_stands : kEmptyStands, a.session.saved_build_names);
    inv::draw_tome_rpg_inventory_tab(a.inventory_ui, a.icon_atlas, *me, safe, near,
                                     snap ? s.intake : kEmptyIntake, snap ? s.vault : kEmptyVault, stands,
                                     snap ? &s.equipped_items : nullptr, a.inventory_bone_status,
                                     inventory_callbacks(a, *me));
}

}  // namespace

// Returns the first ship in snapshot order that the player either owns or stands on, or null. The
// tests against 0 keep a player without an id, or a warrior on land, from matching ships whose own
// field is 0.
const ShipState* tome_own_ship(const ClientSession& s, const CombatantState* me) {
    if (!s.current.held) return nullptr;
    const uint64_t aboard = me != nullptr ? me->parent_ship_id : 0;
    for (const ShipState& ship : s.current.snapshot.ships) {
        if (s.player_id != 0 && ship.owner_id == s.player_id) return &ship;
        if (aboard != 0 && ship.ship_id == aboard) return &ship;
    }
    return nullptr;
}

void fill_tome_inventory_context(const ClientSession& s, const CombatantState& me, inv::RpgInventoryCallbacks& cb) {
    // With no such ship the crate and flag fields keep the values the callbacks were created with.
    if (const ShipState* ship = tome_own_ship(s, &me)) {
        cb.ship_crates = ship->cargo_crates;
        cb.ship_flags = ship->flags;
    }
    cb.ship_in_reach = is_near_afloat_ship_to_board(interact_view(s, false)) ? 1 : 0;
    cb.on_own_island = s.current.held && session_current_arena(s) == ArenaId::PersonalIsland && s.player_id != 0 &&
                               s.current.snapshot.personal_island.owner_id == s.player_id
                           ? 1
                           : 0;
    // The class state and the wardrobe's values ride on the snapshot; without
    // one the sack holds the first three default classes, class 0 active.
    if (!s.current.held) {
        for (size_t i = 0; i < cb.field_sack.size(); ++i) cb.field_sack[i] = static_cast<uint8_t>(i);
        cb.active_class = 0;
        return;
    }
    const WorldSnapshotMsg& snap = s.current.snapshot;
    cb.class_flags = snap.class_runtime_bits;
    cb.redress_cooldown = snap.class_runtime_tenths;
    cb.vanity_unlocks = snap.viewer_mask;
    cb.bling_unlocks = snap.viewer_flags;
    cb.gold = snap.viewer_value;
    // These two are pointers into the session's snapshot, not copies, so the callbacks must be
    // used up before that snapshot is replaced.
    cb.custom_classes = &snap.custom_classes;
    cb.class_action_bar = &snap.active_class_actions;
    // The sack must have room for every class slot of the snapshot, as std::copy checks no bounds.
    std::copy(std::begin(snap.class_slots), std::end(snap.class_slots), cb.field_sack.begin());
    cb.active_class = snap.active_class;
}

TomeBankZones tome_bank_zones(const ClientSession& s, const CombatantState& me) {
    TomeBankZones z;
    const bool snap = s.current.held;
    const WorldSnapshotMsg& snapshot = s.current.snapshot;
    const std::vector<ShipState>* ships = snap ? &snapshot.ships : nullptr;
    z.position = me.pos;
    const bool predicted = &me == &s.pred.state;
    // Aboard a ship the predicted position is relative to the deck, so the ship's transform turns
    // it into a world position before the distance tests. The snapshot's record is used as it
    // stands, and so is the prediction if the ship is not in the list.
    if (predicted && snap && me.parent_ship_id != 0)
        if (const ShipState* ship = find_ship(ships, me.parent_ship_id))
            z.position = ship_world_transform(*ship).transform_point(me.pos);
    const ArenaId arena = session_current_arena(s);
    const bool outlaw = snap && outlaw_listing(snapshot, s.player_id) != nullptr;
    // The remainder brings any palette number into the range of the region biomes.
    const IslandBiome biome = static_cast<IslandBiome>(s.level.desc.palette % kRegionBiomeCount);
    z.near_vault = is_near_any_friendly_vault_or_stand(arena, z.position, outlaw, ships, s.player_id);
    z.safe_bank = is_in_safe_auto_bank_zone(arena, z.position, outlaw, ships, s.player_id, s.level.desc.seed, biome);
    return z;
}

// The bodies only capture references to this frame's locals and host members, so they are valid
// just for the draw call below. Requests are acted on after that call returns.
void draw_command_tome_for_app(const TomeHostRefs& a) {
    tome::TomeView v;
    v.welcomed = a.session.welcomed;
    v.vr_stereo = a.vr_stereo;
    v.insets = {a.safe_area.left, a.safe_area.top, a.safe_area.right, a.safe_area.bottom};
    v.version_mismatch = a.session.protocol_mismatch;
    v.server_protocol_version = a.session.server_version;
    tome::TomeBodies b;
    b.controls = [&a] {
        draw_connection_block(a);
        bool changed = false, open_manual = false;
        const ImVec2 room = ImGui::GetContentRegionAvail();
        const CombatantState* me = player_combatant(a);
        // Without a warrior the pane draws from a default-constructed one; the temporary lives
        // until the call ends.
        manual::draw_controls_and_weapon_pane_contents(room.x, room.y, me != nullptr ? *me : CombatantState{}, a.keymap,
                                                       a.rebind_capture_active, a.rebind_action,
                                                       a.rebind_slot, &changed, &open_manual, nullptr);
        // The keymap is written only in a frame where a binding changed.
        if (changed) a.save_keymap();
        if (open_manual) a.tome_tab = ui::kTomeManual;
    };
    b.character = [&a] { draw_character_tab(a); };
    b.settings = [&a] { a.draw_settings(); };
    b.manual = [&a] {
        const CombatantState* me = player_combatant(a);
        // The manual tab works on an int, so the stored byte is copied out here and written back
        // after drawing.
        int subtab = a.combat_manual_subtab;
        bool open_rebind = false;
        manual::draw_tome_manual_tab(subtab, me != nullptr ? *me : CombatantState{}, a.keymap, &open_rebind);
        a.combat_manual_subtab = static_cast<uint8_t>(subtab);
        if (open_rebind) a.tome_tab = ui::kTomeControls;
    };
    b.social = [&a] { a.draw_social(); };
    const tome::TomeRequests r = draw_command_tome(v, a.tome_tab, a.rebind_capture_active, b);
    if (r.enter_solo) {
        // The solo flag is set before the connection is started, and the tome closes last.
        a.solo = true;
        a.connect_solo();
        a.close_tome();
    }
    if (r.close) a.close_tome();
}

void draw_combat_manual_overlay_for_app(const TomeHostRefs& a) {
    // Past this return the overlay is known to be open, so finding it closed further down means it
    // was closed during this frame.
    if (!a.combat_manual_open) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const CombatantState* me = player_combatant(a);
    bool changed = false, open_manual = false;
    int subtab = a.combat_manual_subtab;
    manual::draw_combat_manual_overlay(display.x, display.y, a.combat_manual_open, subtab,
                                       me != nullptr ? *me : CombatantState{}, a.keymap, a.rebind_capture_active,
                                       a.rebind_action, a.rebind_slot, &changed, &open_manual);
    if (changed) a.save_keymap();
    // Moving on to the tome's manual closes the overlay and cancels a pending key capture, but
    // keeps the input, since the tome takes over the screen. Only a plain close gives the input
    // back to the game.
    if (open_manual) {
        a.combat_manual_open = false;
        a.rebind_capture_active = false;
        a.open_tome(ui::kTomeManual);
    } else if (!a.combat_manual_open) {
        a.give_input_back();
    }
}

}  // namespace tw
