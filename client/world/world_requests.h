// The client's requests to the server beside the per-tick input: the
// reliable request senders (equip, rattle emote, personal island, quest,
// loot, sea registrar), and the hand-off of the chords' one-shot requests
// into the next input message.
#pragma once

#include <cstdint>

#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/loot_trade_messages.h"
#include "shared/protocol/quest_messages.h"
#include "shared/protocol/sea_registrar_messages.h"
#include "shared/protocol/social_messages.h"

namespace tw {

struct ClientSession;
struct HeldControls;

// One-shot requests the chords raise beside those of the input ticks
// (attack, parry, feint, kick, interact); the input composer consumes them.
struct PendingInputRequests {
    uint8_t rune = 0, special = 0;
    bool helm_anchor = false, sheathe = false, summon_mount = false, grapple = false, sack_hearth = false;
    bool hotbar_use = false;
    int hotbar_slot = -1;
    bool dpad_up = false;
    uint8_t rattle_emote = 0, callout = 0, equip_kind = 0, equip_element = 0;
    uint64_t callout_target = 0;  // the entity a focus callout names, 0 none
};

// A slot clicked on the action bar, taken up as its hotbar key would be.
struct HotbarSelectRequest {
    uint8_t slot = 0;
    bool pending = false;
};

// Equip actions the chords and the interact chain send.
inline constexpr uint8_t kEquipActionSidearm = 3;       // take up the sidearm
inline constexpr uint8_t kEquipActionNextElement = 4;   // choice: the element to change to
inline constexpr uint8_t kEquipActionLoadoutRack = 5;   // choice: the rack's loadout
inline constexpr uint8_t kEquipActionOpenStorage = 10;  // a vault chest or an armour stand
inline constexpr uint8_t kEquipActionBindHearth = 14;   // index: the chest's hearth bind kind
// Personal island actions of the war-room table.
inline constexpr uint8_t kIslandActionTakeCommand = 14;
inline constexpr uint8_t kIslandActionReleaseCommand = 15;

// Each sender encodes its message and hands it to the server peer reliably
// on channel 1; false (nothing sent) without a connected peer, and for the
// senders that need it, before the welcome.
bool send_equip_action(ClientSession& s, const EquipActionMsg& m);
bool send_personal_island_action(ClientSession& s, const PersonalIslandActionMsg& m);
bool send_quest_action(ClientSession& s, const QuestActionMsg& m);
bool send_loot_action(ClientSession& s, const LootActionMsg& m);
bool send_trade_action(ClientSession& s, const TradeActionMsg& m);
bool send_hire_mercenary(ClientSession& s, const HireMercenaryMsg& m);
bool send_player_report(ClientSession& s, const PlayerReportMsg& m);
bool send_sea_registrar_action(ClientSession& s, const SeaRegistrarActionMsg& m);
// The megadungeon's blood lever: the toggle command with the built-in tuning.
bool send_blood_lever(ClientSession& s);
// Once welcomed: the next shanty instrument (instrument none, cycle 1).
ShantyActionMsg shanty_cycle_action();
bool send_shanty_action(ClientSession& s);
// The region's tuning with the stop-motion cadence flipped: the session's copy
// changes first, then goes out whole as an apply-tuning command.
bool send_cadence_flip(ClientSession& s, bool bots_aggressive);
// Closes the emote wheel (`rattle_mode`) always; sends a non-zero emote once welcomed.
bool send_rattle_emote(ClientSession& s, bool& rattle_mode, RattleEmoteKind kind);

// What one touch interact outcome sends to the server, given what the place
// queries found; the caller sends them in order (equip actions first).
struct InteractFacts {
    bool vault_bindable = false;     // the chest offers a hearth bind other than the current one
    uint8_t vault_bind_kind = 0;     // HearthBindKind of the chest
    uint64_t quest_npc_id = 0;
    uint32_t corpse_id = 0;
    bool take_all = false;           // the auto-loot preference differs from the modifier held
    uint8_t rack_loadout = 0;
};
struct InteractMessages {
    EquipActionMsg equips[2];
    int equip_count = 0;
    bool island = false;
    PersonalIslandActionMsg island_action;
    bool registrar = false;
    SeaRegistrarActionMsg registrar_action;
    bool quest = false;
    QuestActionMsg quest_action;
    bool loot = false;
    LootActionMsg loot_action;
};
// `outcome` is an input::TouchInteract value.
InteractMessages plan_touch_interact_messages(uint8_t outcome, const InteractFacts& f);
void send_interact_messages(ClientSession& s, const InteractMessages& m);

// The chords' requests as the next input message carries them: each one-shot
// is copied into the held controls (which the next built message consumes),
// the gamepad's d-pad-up press as the C/K flag; the rattle emote and the
// equip action go out at once as their own messages. The requests are
// cleared. A request the held controls already carry stays until sent.
void move_requests_into_input(PendingInputRequests& r, HeldControls& h);
// The same for the frame: a clicked action bar slot first, then the emote
// (closing its wheel) and the equip action sent through the session.
void hand_off_pending_requests(PendingInputRequests& r, HotbarSelectRequest& hotbar_select, HeldControls& held,
                               ClientSession& s, bool& rattle_mode);

}  // namespace tw
