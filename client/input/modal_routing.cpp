/*
 * Picks the one window action that a pressed chord triggers while something modal is open, from
 * the key map and the context alone: early returns drop chords that belong elsewhere, then the
 * first matching binding wins.
 */
#include "client/input/modal_routing.h"

namespace tw::input {

ModalChordAction resolve_modal_chord(const Keymap& k, InputChord c, const ModalRoutingContext& ctx) {
    // 1-2. Nothing for an unbound chord, the chat, a capture, or nothing open.
    if (!c.bound() || ctx.chat_focused || ctx.rebind_capture) return ModalChordAction::None;
    // The keyboard and hot-item flags are not in this list; alone they do not count as something
    // open.
    if (!(ctx.account_panel || ctx.combat_manual || ctx.support_desk || ctx.tome_or_map || ctx.station_panel ||
          ctx.ui_capture)) {
        return ModalChordAction::None;
    }
    // 3. The interface keeps its keyboard and its clicked items.
    if (c.device == InputDevice::Key && ctx.ui_wants_keyboard) return ModalChordAction::None;
    // Only the left and right buttons are held back; a middle click over a hot item still reaches
    // the bindings.
    if (c.device == InputDevice::Mouse && (c.code == kMouseLeft || c.code == kMouseRight) && ctx.ui_item_hot) {
        return ModalChordAction::None;
    }
    // 4. The first action that matches.
    if (k.bound_to(GameActionId::Interact, c) && (ctx.account_panel || ctx.station_panel)) {
        // Tested before the table, so a chord bound to both Interact and OpenInventory closes the
        // station here, yet gives Inventory when only the manual is open.
        return ModalChordAction::CloseStation;
    }
    struct Row {
        GameActionId action;
        ModalChordAction result;
    };
    static constexpr Row kRows[] = {
        {GameActionId::CombatManual, ModalChordAction::Controls},
        {GameActionId::OpenSupport, ModalChordAction::Support},
        {GameActionId::OpenInventory, ModalChordAction::Inventory},
        {GameActionId::OpenSeaChart, ModalChordAction::Map},
        {GameActionId::OpenRoster, ModalChordAction::Roster},
        {GameActionId::ToggleStewardView, ModalChordAction::StewardView},
        {GameActionId::ToggleQaHud, ModalChordAction::QaHud},
        {GameActionId::TogglePhysicsDebug, ModalChordAction::PhysicsDebug},
        {GameActionId::ToggleQaInspector, ModalChordAction::QaInspector},
        {GameActionId::DropQaMarker, ModalChordAction::QaMarker},
    };
    // Row order settles shared chords: one bound to CombatManual and OpenRoster gives Controls.
    for (const Row& r : kRows) {
        if (k.bound_to(r.action, c)) return r.result;
    }
    return ModalChordAction::None;
}

}  // namespace tw::input
