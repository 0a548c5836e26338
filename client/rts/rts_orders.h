#pragma once
// The RTS command card (the main page and the build catalogue, their
// hotkeys, costs and enabling rules), its slot actions and the smart ground
// order. The functions here decide; the caller sends the commands and
// pushes the feed lines they return.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/base/ids.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::rts {

struct RtsResourceCost {
    uint32_t timber = 0, cut_stone = 0, iron = 0, gold = 0;
};

struct RtsBuildCatalogEntry {
    uint8_t kind = 0;     // the IslandBuildingKind a build command carries
    uint8_t style = 0;    // the style byte such a building carries
    const char* name = "";
    const char* short_name = "";
    const char* tooltip = "";
    char hotkey = 0;
    RtsResourceCost cost;
    Vec3 half_extents{};
    bool masonry = false;
};
inline constexpr size_t kCatalogSize = 7;
extern const std::array<RtsBuildCatalogEntry, kCatalogSize> kBuildCatalog;
const RtsBuildCatalogEntry* catalog_entry_for_kind(uint8_t kind);

// The island's raiders flag: the snapshot carries no flag of its own, but
// the island's intruder count (hostile players ashore, recounted by the
// server every island step) is what the server's own raid test reads.
bool island_raiders_flag(const WorldSnapshotMsg& snap);

enum class CardAction : uint8_t {
    None = 0, OpenCatalog = 1, Repair = 2, Harvest = 3, Stop = 4, Guard = 5, Upgrade = 6, HirePeon = 7, Bell = 8,
    Exit = 9, Place = 10, Salvage = 11, Back = 12, HireGuard = 13,
};

struct CommandCardContext {
    // The island's stores as the snapshot carries them.
    uint32_t timber = 0, cut_stone = 0, iron = 0;
    uint32_t gold = 0;  // the player's own gold plus the island vault's
    uint16_t worker_count = 0;
    uint16_t worker_cap = 16;
    bool has_selection = false;
    bool building_found = false;
    bool building_is_timber = false;
    bool can_salvage = false;
    bool guard_house = false;
    bool raid_or_siege = false;
    float bell_cooldown = 0.0f;
};

struct CommandCardSlot {
    uint8_t index = 0;
    CardAction action = CardAction::None;
    uint8_t blueprint = 0;
    char hotkey = 0;
    const char* label = "";
    const char* short_label = "";
    const char* tooltip = "";
    RtsResourceCost cost;
    bool enabled = false;
    bool affordable = true;
    float cooldown = 0.0f;
};
using CommandCard = std::array<CommandCardSlot, 9>;

struct RtsCommandCardModel {
    uint8_t page = 0;  // 0 main, 1 build catalogue
    CommandCard evaluate_slots(const CommandCardContext& c) const;
    int find_slot_by_hotkey(const CommandCard& slots, char key) const;
};

// The context from the held snapshot (null: none) and the selection.
CommandCardContext build_card_context(const WorldSnapshotMsg* snap, const std::vector<uint16_t>& selection,
                                      uint16_t selected_building, ArenaId arena);

// What an action or order asks for: commands to send, a feed line, and the
// view state changes.
struct FeedLine {
    std::string text;
    float r = 1, g = 1, b = 1;
};
struct CardOutcome {
    std::vector<IslandRtsCommandMsg> commands;
    bool ring_bell = false;             // a personal island action 1 to send
    std::vector<FeedLine> feed;
    bool exit_view = false;
    bool placement_off = false;
    bool placement_on = false;
    uint8_t placement_kind = 0;
    bool set_masonry = false;
    bool masonry = false;
    int pending_order = -1;             // -1 unchanged, else the new pending ground order
    int page = -1;                      // -1 unchanged
    bool clear_selected_building = false;
};

struct RtsOrderState {
    std::vector<uint16_t> selection;
    uint16_t selected_building = 0;
    bool bell_allowed = false;          // not pocket mode, welcomed, on the personal island
};
CardOutcome execute_card_slot_action(const CommandCardSlot& slot, bool shift, const RtsOrderState& st);

// The pending ground orders (and 0, a plain right click).
inline constexpr uint8_t kGroundOrderNone = 0, kGroundOrderRepair = 1, kGroundOrderHarvest = 2, kGroundOrderGuard = 3;
// Unit order kinds.
inline constexpr uint8_t kOrderMove = 1, kOrderChop = 2, kOrderQuarry = 3, kOrderMine = 4, kOrderRepair = 6,
                         kOrderExtinguish = 7, kOrderStation = 8, kOrderEngage = 9, kOrderHold = 10, kOrderStop = 11;

struct SmartOrderContext {
    const WorldSnapshotMsg* snapshot = nullptr;
    std::vector<uint16_t> selection;
    uint64_t own_entity = 0;
    uint64_t player_id = 0;
    uint32_t own_guild = 0;      // 0: no guild test
    bool in_fortress = false;    // welcomed into the guild fortress
};
CardOutcome issue_smart_order(const SmartOrderContext& c, const Vec3& p, uint8_t mode);

}  // namespace tw::rts
