/*
 * Carries client requests to the server by two routes. Requests that travel as their own message
 * are serialized and go through one reliable send helper, which can hold back those that need the
 * welcome; one-shot requests are copied into the held controls for the next input message. A touch
 * interaction is first planned as plain data and then sent, so choosing the messages needs no
 * session. The frame hand-off joins both routes, and its order matters: action bar click, copy
 * into the controls, emote and equip messages, then the reset of what was sent.
 */
#include "client/world/world_requests.h"

#include "shared/protocol/combat_admin_messages.h"

#include "client/input/gameplay_chords.h"
#include "client/input/touch_interact.h"

#include "client/session/input_ticks.h"
#include "client/session/session.h"

namespace tw {

namespace {

// A message refused here for want of the welcome is dropped, not queued, so a caller that still
// wants it has to ask again.
bool send_reliable(ClientSession& s, const std::vector<uint8_t>& bytes, bool needs_welcome) {
    if (needs_welcome && !s.welcomed) return false;
    return send_message(s, bytes, true);
}

}  // namespace

bool send_equip_action(ClientSession& s, const EquipActionMsg& m) {
    return send_reliable(s, serialize_equip_action(m), false);
}

bool send_personal_island_action(ClientSession& s, const PersonalIslandActionMsg& m) {
    return send_reliable(s, serialize_personal_island_action(m), false);
}

bool send_quest_action(ClientSession& s, const QuestActionMsg& m) {
    return send_reliable(s, serialize_quest_action(m), true);
}

bool send_loot_action(ClientSession& s, const LootActionMsg& m) {
    return send_reliable(s, serialize_loot_action(m), true);
}

bool send_player_report(ClientSession& s, const PlayerReportMsg& m) {
    return send_reliable(s, serialize_player_report(m), true);
}

bool send_trade_action(ClientSession& s, const TradeActionMsg& m) {
    return send_reliable(s, serialize_trade_action(m), true);
}

bool send_hire_mercenary(ClientSession& s, const HireMercenaryMsg& m) {
    return send_reliable(s, serialize_hire_mercenary(m), true);
}

bool send_sea_registrar_action(ClientSession& s, const SeaRegistrarActionMsg& m) {
    return send_reliable(s, serialize_sea_registrar_action(m), true);
}

bool send_blood_lever(ClientSession& s) {
    // Tuning and anatomy keep the message's defaults here, unlike send_cadence_flip, which fills
    // both from the session.
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(AdminCommand::ToggleBloodSeal);
    m.param = 1;
    return send_reliable(s, serialize_admin(m), false);
}

ShantyActionMsg shanty_cycle_action() {
    ShantyActionMsg m;
    m.instrument = ShantyInstrument::None;
    m.cycle = 1;
    return m;
}

bool send_shanty_action(ClientSession& s) { return send_reliable(s, serialize_shanty_action(shanty_cycle_action()), true); }

bool send_cadence_flip(ClientSession& s, bool bots_aggressive) {
    s.tuning.cadence_fps = input::flipped_cadence(s.tuning.cadence_fps);
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(AdminCommand::ApplyTuning);
    m.tuning = s.tuning;
    m.anatomy = s.anatomy;
    m.bots_aggressive = bots_aggressive;
    return send_reliable(s, serialize_admin(m), false);
}

bool send_rattle_emote(ClientSession& s, bool& rattle_mode, RattleEmoteKind kind) {
    // Closed before the check for None, so picking nothing also closes the wheel.
    rattle_mode = false;
    if (kind == RattleEmoteKind::None) return false;
    return send_reliable(s, serialize_emote_wheel(EmoteWheelMsg{kind}), true);
}

// Reads no session and sends nothing. One outcome fills one kind of message, and a value without a
// case gives an empty plan, for which send_interact_messages sends nothing.
InteractMessages plan_touch_interact_messages(uint8_t outcome, const InteractFacts& f) {
    using input::TouchInteract;
    InteractMessages m;
    // Appends without a bounds check. The vault chest fills both slots of `equips`, so a case with
    // a third equip action needs a larger array.
    auto equip = [&m](uint8_t action, uint8_t choice, uint16_t index) {
        EquipActionMsg& e = m.equips[m.equip_count++];
        e.action = action;
        e.choice = choice;
        e.index = index;
    };
    switch (static_cast<TouchInteract>(outcome)) {
        case TouchInteract::ArmourStand: equip(kEquipActionOpenStorage, 0, 0); break;
        case TouchInteract::VaultChest:
            // For a bindable chest of kind 2 the plan holds action 10, then action 14 with index
            // 2, and `equip_count` is 2.
            equip(kEquipActionOpenStorage, 0, 0);
            // Only a bind other than the warrior's current one is asked for.
            if (f.vault_bindable) equip(kEquipActionBindHearth, 0, f.vault_bind_kind);
            break;
        case TouchInteract::ReleaseCommand:
            m.island = true;
            m.island_action.action = kIslandActionReleaseCommand;
            break;
        case TouchInteract::TakeCommand:
            m.island = true;
            m.island_action.action = kIslandActionTakeCommand;
            break;
        case TouchInteract::SeaRegistrar: m.registrar = true; break;
        case TouchInteract::QuestNpc:
            m.quest = true;
            m.quest_action.action = static_cast<uint8_t>(QuestAction::TalkToNpc);
            m.quest_action.npc_id = f.quest_npc_id;
            break;
        case TouchInteract::LootCorpse:
            m.loot = true;
            m.loot_action.action = LootActionKind::Open;
            m.loot_action.container_id = f.corpse_id;
            m.loot_action.take_all = f.take_all;
            break;
        case TouchInteract::LoadoutRack: equip(kEquipActionLoadoutRack, f.rack_loadout, 0); break;
        default: break;
    }
    return m;
}

// The senders' results are ignored, so one refused message does not stop those after it.
void send_interact_messages(ClientSession& s, const InteractMessages& m) {
    for (int i = 0; i < m.equip_count; ++i) send_equip_action(s, m.equips[i]);
    if (m.island) send_personal_island_action(s, m.island_action);
    if (m.registrar) send_sea_registrar_action(s, m.registrar_action);
    if (m.quest) send_quest_action(s, m.quest_action);
    if (m.loot) send_loot_action(s, m.loot_action);
}

void move_requests_into_input(PendingInputRequests& r, HeldControls& h) {
    // Zero and false mean "not asked" and leave the held value alone, so an earlier request still
    // waiting there is not wiped.
    if (r.rune != 0) h.rune_stroke = r.rune;
    if (r.special != 0) h.weapon_special = r.special;
    if (r.helm_anchor) h.anchor_toggle = 1;
    if (r.sheathe) h.sheathe_toggle = 1;
    if (r.summon_mount) h.summon_mount = 1;
    if (r.grapple) h.grapple = 1;
    if (r.sack_hearth) h.hearth = 1;
    if (r.dpad_up) h.war_cry = 1;
    if (r.hotbar_use) {
        h.hotbar_use = 1;
        // Checked before the narrowing, since the default -1 would become 255. A slot out of range
        // leaves the held slot as it was, while the use flag stays set.
        if (r.hotbar_slot >= 0 && r.hotbar_slot < kHotbarSlotCount) {
            h.hotbar_slot = static_cast<uint8_t>(r.hotbar_slot);
        }
    }
    if (r.callout != 0) {
        h.callout = r.callout;
        h.callout_target = r.callout_target;
    }
    // These three have no place in the held controls. They outlive the reset so that
    // hand_off_pending_requests can send them, and it clears them afterwards.
    const uint8_t emote = r.rattle_emote, equip = r.equip_kind, element = r.equip_element;
    r = PendingInputRequests{};
    r.rattle_emote = emote;
    r.equip_kind = equip;
    r.equip_element = element;
}

void hand_off_pending_requests(PendingInputRequests& r, HotbarSelectRequest& hotbar_select, HeldControls& held,
                               ClientSession& s, bool& rattle_mode) {
    // A slot clicked on the action bar is taken up as its hotbar key would be.
    if (hotbar_select.pending) {
        // Has to precede the move, which copies and then clears these fields. A click replaces a
        // slot raised by a chord in the same frame.
        r.hotbar_use = true;
        r.hotbar_slot = hotbar_select.slot;
        hotbar_select.pending = false;
    }
    move_requests_into_input(r, held);
    if (r.rattle_emote != 0) send_rattle_emote(s, rattle_mode, static_cast<RattleEmoteKind>(r.rattle_emote));
    if (r.equip_kind != 0) {
        EquipActionMsg m;
        m.action = r.equip_kind;
        // The element only has meaning for action 4; with other actions the choice goes out as 0.
        m.choice = r.equip_kind == kEquipActionNextElement ? r.equip_element : 0;
        send_equip_action(s, m);
    }
    // Cleared whatever the senders returned, so a refused emote or equip action is not repeated
    // next frame.
    r.rattle_emote = r.equip_kind = r.equip_element = 0;
}

}  // namespace tw
