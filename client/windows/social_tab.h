#pragma once
// The command tome's SOCIAL tab: the crew and companion row (join, create,
// leave a crew; hire or dismiss companions; the quest log) over the table of
// warriors of the latest snapshot with trade, whisper, mute, ignore and
// report per row. The tab draws into the tome's open window; what it asks of
// the server and the shell comes back as requests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "client/input/keymap.h"
#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/equipment_messages.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/social_messages.h"

namespace tw::social {

// Companion roles, also the class names.
inline constexpr std::array<const char*, 5> kMercRoles = {"Skirmisher", "Vanguard", "Executioner", "Battlemage",
                                                          "Bone-Mender"};
inline constexpr size_t kCrewCodeInputBytes = 16;
inline constexpr float kTradeRange_m = 4.0f;
inline constexpr float kRosterRowHeight_px = 46.0f;

// The weapon a row names: the warrior's own with a custom loadout, else its
// class's default (classes 0-4 carry weapons 0, 1, 2, 6, 5; any other class 1).
uint8_t roster_weapon(const CombatantState& c);
// "<tag> name" with a crew tag, else the name; "Skeleton" for an empty name.
std::string roster_name(const CombatantState& c);
// Within trading range: squared distance at most 16.
bool within_trade_range(const Vec3& a, const Vec3& b);
// Where a warrior stands in the world: a position on the deck of a ship of
// the snapshot is carried through that ship's pose; any other is already a
// world position. The range is measured between two such points, as the
// server measures it, so that two warriors side by side on one deck, or one
// on a deck and one on the quay beside it, are as near as they look.
Vec3 roster_world_position(const CombatantState& c, const std::vector<ShipState>* ships);
// The hire message of a role, and the message that dismisses all companions.
HireMercenaryMsg hire_message(int role);
HireMercenaryMsg dismiss_all_message();

// What the tab reads.
struct SocialTabView {
    bool welcomed = false;
    const std::vector<CombatantState>* combatants = nullptr;  // null without a snapshot
    uint64_t player_id = 0;
    uint64_t entity_id = 0;
    Vec3 own_position{};  // the player's world position (roster_world_position of the own warrior)
    const std::vector<ShipState>* ships = nullptr;  // the snapshot's ships; null without a snapshot
    bool trade_active = false;  // a trade sync is present and active
    const input::Keymap* keymap = nullptr;
};

// What the tab changes in place.
struct SocialTabState {
    char* code_input = nullptr;      // kCrewCodeInputBytes
    std::string* crew_code = nullptr;  // empty outside a crew
    int* merc_role = nullptr;        // index into kMercRoles
    std::vector<uint64_t>* muted_voice_player_ids = nullptr;
    std::set<std::string>* ignored_names = nullptr;
    uint64_t* context_target_player_id = nullptr;
    std::string* context_target_name = nullptr;
    bool* report_dialog_open = nullptr;
};

// What a click asks of the shell.
struct SocialTabRequests {
    bool crew_action = false;
    CrewActionKind crew_kind = CrewActionKind::CreateInvite;
    std::string crew_code;       // the typed code of a join
    bool hire = false;           // hire_msg holds a hire or a dismissal
    HireMercenaryMsg hire_msg;
    bool open_quest_log = false;  // closes the tome, releases held input, cursor free
    bool close_tome = false;      // without re-capturing the mouse
    bool trade_invite = false;
    uint64_t trade_partner = 0;
    bool whisper = false;
    std::string whisper_text;
};

void draw_social_tab(const SocialTabView& v, SocialTabState& st, SocialTabRequests& out);

}  // namespace tw::social
