#pragma once
// The interaction prompt: once a frame, the one line that tells the player
// what a key would do right here ("[E] Open Door", "[Space] Mantle onto
// Dock"). A fixed priority list over what the world's queries found decides
// it (the first row that holds wins); the line is drawn as a banner at the
// bottom centre, for a few rows also as a tag over the thing in the world.
// The interact key's own chain decides what a press really does; this only
// mirrors it in text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/hud/hud_frame.h"
#include "client/platform/imgui_compat.h"
#include "shared/base/math.h"
#include "shared/protocol/resource_node_net.h"
#include "shared/protocol/snapshot_island.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw::hud {

// The rows of the priority list, in their order; after them the loose item
// and the carried cannon shot, which only apply when no row held.
enum class PromptRow : uint8_t {
    None = 0,
    DownedAlly = 1, Familiar, BatteringSeal, Swing, HookHeld, Mount, Door, ShipHelmsman, QuestNpc, LootCorpse,
    Basecamp, Cocoon, TakeHelm, TurnIn, Vault, SmugglersLift, ArmorStand, AccountAltar, LoadoutRack, SeaRegistrar,
    CommandingTable, WarRoomTable, IslandAuction, PortStall, Merchant, MegadungeonLift, BloodLever, Mausoleum,
    CryptReturnLift, ExitToGraveyard, Sluice, WaveLever, RedStandard, BlueStandard, MatchBell, DeckCannon, DroppedShot,
    LanceRack, Seated, TavernSeat, TourneyBanner, TourneyRack, Yardarm, GraftLimb, LooseClub, BoardShip, MantleLedge,
    StructureWork, ResourceNode,
    LooseItem, CarriedShot,
};

// The movement states in which no prompt is offered.
inline constexpr uint8_t kPromptPhaseShattered = 11, kPromptPhaseRising = 12, kPromptPhaseDowned = 20,
                         kPromptPhaseReassembling = 21, kPromptPhaseCommanding = 23;
bool prompt_gate_open(uint8_t movement_phase, bool altar_panel_open);

// Ship, vault or armour stand where the warrior stands.
enum class ShipOrVault : uint8_t { None = 0, Ship = 1, VaultChest = 2, ArmorStand = 3 };
// The quest mark of an NPC's marker byte (bits 2-4).
inline constexpr uint8_t kQuestMarkAvailable = 1, kQuestMarkTurnIn = 3;
uint8_t quest_mark_of(uint8_t marker_byte);
// A carried or dropped cannon shot: 0 none, 1 Iron Cannonball, 2 Chain-Shot, 3 Pitch Fire-Pot.
inline constexpr uint8_t kShotNone = 0, kShotIron = 1;
const char* cannon_shot_name(uint8_t kind);
// Construct or repair a building (row 48).
enum class StructureWork : uint8_t { None = 0, Construct = 1, Repair = 2 };
// Resource node kinds with their own prompt.
inline constexpr uint8_t kNodeIronVein = 1, kNodeTimberGrove = 7, kNodeStoneOutcrop = 12;

// What the frame's queries found, one member (or a few) per row. The caller
// fills it from the world; the choice below reads nothing else.
struct PromptFacts {
    uint8_t movement_phase = 0;
    bool altar_panel_open = false;
    bool has_snapshot = false;
    std::string interact_bracketed = "[E]";  // the interact key's glyph in brackets
    std::string interact_short = "E";        // and without
    // rows 1-7
    bool downed_ally = false;
    uint8_t ally_lineage = 0;
    bool familiar = false;
    std::string familiar_prompt;
    Vec3 familiar_anchor{};
    bool battering_seal = false, swing = false, hook_held = false;
    bool mounted = false, mount_near = false;
    bool door = false, door_open = false;
    // rows 8-17
    ShipOrVault ship_or_vault = ShipOrVault::None;
    bool helmsman = false, ship_anchored = false;
    bool quest_npc = false;
    uint8_t quest_mark = 0;
    std::string npc_name;
    bool loot_corpse = false, auto_loot = false, corpse_flag_bit1 = false;
    bool basecamp = false, cocoon = false;
    bool turnin = false;
    std::string turnin_label;
    uint16_t timber = 0;
    uint8_t cut_stone = 0, iron = 0;
    bool vault_bindable = false, vault_bind_differs = false;
    std::string vault_label;
    bool smugglers_lift = false, armor_stand = false;
    // rows 18-35
    bool account_altar = false;
    bool loadout_rack = false;
    uint8_t rack_preset = 0;
    bool sea_registrar = false;
    bool war_room_table = false, island_auction = false;
    Vec3 war_room_pos{}, auction_pos{};
    bool port_stall = false;
    bool merchant = false, merchant_fence = false;
    bool megadungeon_lift = false, blood_lever = false;
    bool mausoleum = false, outlaw = false, elevator_up = false;
    bool crypt_return_lift = false, exit_to_graveyard = false;
    bool sluice = false, match_active = false, sluice_closed = false;
    bool wave_lever = false;
    uint8_t wave_state = 0;
    bool red_standard = false, blue_standard = false, match_bell = false;
    uint8_t naumachia_side = 0;  // 1 red, 2 blue
    // rows 36-49
    std::string deck_cannon_text;  // the deck-cannon rule's text, empty when it gives none
    ImU32 deck_cannon_border = 0;
    bool dropped_shot = false;
    uint8_t dropped_shot_kind = kShotIron;
    uint8_t carried_shot = kShotNone;
    bool lance_rack = false, seated = false, tavern_seat = false;
    bool tourney_banner = false, tourney_law = false, tourney_rack = false;
    bool yardarm = false, graftable_limb = false, loose_club = false, board_ship = false, mantle_ledge = false;
    StructureWork structure_work = StructureWork::None;
    bool resource_node = false;
    uint8_t node_kind = 0;
    // the loose item after the list
    bool loose_item = false;
    uint8_t loose_kind = 0;
    bool loose_capacity = true;  // the bag has room for the kind
    Vec3 loose_pos{};
};

inline constexpr ImU32 kPromptBorderDefault = IM_COL32(74, 85, 101, 235);
inline constexpr ImU32 kPromptTextDefault = IM_COL32(220, 227, 236, 255);
inline constexpr int kPickupIconDefault = 69;

// The chosen prompt of the frame.
struct InteractionPrompt {
    PromptRow row = PromptRow::None;
    std::string text;
    ImU32 border = kPromptBorderDefault;
    ImU32 text_colour = kPromptTextDefault;
    bool anchored = false;
    Vec3 anchor{};
    bool pickup = false;  // a loose item was chosen
    int icon_tile = kPickupIconDefault;
};

// The first row that holds, then the loose item, then the carried shot; an
// empty text (row None) when nothing applies or the gate is closed.
InteractionPrompt choose_interaction_prompt(const PromptFacts& f);

// The two flags the input layer reads next frame: a prompt was chosen; a
// loose item was chosen or the hook is held. Both false with the gate closed.
struct PromptFlags {
    bool interact_prompt_visible = false;
    bool pickup_prompt_visible = false;
};
PromptFlags prompt_flags(const PromptFacts& f, const InteractionPrompt& p);

// The name a loose prop shows ("Spoil" for kinds without one) and its icon tile.
const char* weapon_name_for_prop_kind_client(uint8_t prop_kind);
int loose_item_icon_tile(uint8_t prop_kind);
bool prop_kind_can_be_picked_up(uint8_t prop_kind, float reagent_fill);
inline constexpr uint8_t kPropReagentPouch = 27, kPropCannonShot = 40;
inline constexpr float kLooseItemReach_m = 2.55f;

// The nearest loose item that can be picked up within 2.55 m (strictly),
// the first of equally near ones; -1 when none. `fill` gives a reagent
// pouch's fill value by index.
int nearest_loose_item(const std::vector<LoosePropNet>& props, const Vec3& p, const float* reagent_fill);

// The first dropped cannon shot within 2.55 m and its kind (bits 1-2 of its
// flags when bit 2 is set, else iron); false when none.
bool dropped_shot_near(const std::vector<LoosePropNet>& props, const Vec3& p, uint8_t& kind);

// The first resource node that is ready (regrowth at most 0.01 s), within
// 3 m across of the warrior's position and less than 2.4 m above or below;
// false when none.
bool ready_resource_node_near(const std::vector<ResourceNodeNet>& nodes, const Vec3& pos, uint8_t& kind);
// Row 48: the island building within max(half extents x, z) + 2.85 m of pos
// (straight-line distance) that wants carried material. Kind 2 and flag bit 0
// are passed over; the record's build-progress byte is the stage (255 done)
// and its hit points are out of 1000; a finished building at full health is
// passed over and the walk goes on. The record carries no destruction timer
// and no pending order: both read as none.
inline constexpr uint8_t kStructureSkippedKind = 2;
inline constexpr uint8_t kStructureSkipFlag = 0x01;
inline constexpr uint8_t kStructureStageFinished = 255;
inline constexpr uint16_t kStructureFullHitPoints = 1000;
inline constexpr float kStructureReachMargin_m = 2.85f;
StructureWork structure_work_prompt(const std::vector<IslandBuildingNet>& buildings, const Vec3& pos);

// The brig's deck cannons and shot rack from the warrior's ship-local
// position; empty text when neither is in reach.
struct DeckCannonPrompt {
    std::string text;
    ImU32 border = 0;
};
inline constexpr uint8_t kHullBroadsideBrig = 3;
DeckCannonPrompt deck_cannon_prompt(const ShipState& ship, const Vec3& local, uint8_t carried_shot);

// The chosen prompt: its tag over the anchor (when anchored and the anchor
// projects; `anchor_screen` null otherwise) and the bottom banner (the
// icon box for a loose item while the icon atlas is ready). `shown` is the
// text after the glyph rewrite. Drawn on the frame's BG.
struct PromptIcon {
    ImTextureID atlas = nullptr;  // null while the icon atlas is not ready
    ImVec2 uv0{}, uv1{};
};
void draw_interaction_prompt(const HudFrame& f, const InteractionPrompt& p, const std::string& shown,
                             const ImVec2* anchor_screen, const PromptIcon& icon);

}  // namespace tw::hud
