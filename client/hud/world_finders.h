// What the interact key and the touch pad's interact button can reach from
// where the player stands: downed allies, familiars, mounts, hinged doors,
// quest givers, loot corpses and island command points, read from the
// latest snapshot (and the arena's fixed places). The HUD's prompts and the
// interact chains ask the same questions in the same order.
#pragma once

#include <cstdint>
#include <string>

#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

struct ClientSession;

// What the finders read: the held snapshot (null when none), the own
// warrior's predicted state (null when not valid) and the session's place.
struct InteractView {
    const WorldSnapshotMsg* snapshot = nullptr;
    const CombatantState* self = nullptr;
    ArenaId arena = ArenaId::GraveyardHub;
    bool pocket_mode = false;
    bool welcomed = false;
    uint64_t player_id = 0;  // the local player
};

// The touch HUD's grapple tap: grab a ground prop in reach (kind 19 within
// 2.6 m, a pick-up prop within 2.2 m; with the bag full only a weapon prop,
// and only with the hands free or the loose club held), else put the
// grappling hook in hand from the hotbar. Without a warrior or a snapshot it
// only toggles the grapple input.
enum class GrappleTap : uint8_t { Toggle = 0, Grab = 1, Hotbar = 2 };
struct GrappleTapPlan {
    GrappleTap action = GrappleTap::Toggle;
    uint8_t hotbar_slot = 0;  // Hotbar: the slot index to use
};
inline constexpr uint8_t kPropGrabbable = 19;
inline constexpr float kGrabbableReach_m = 2.6f, kGearGrabReach_m = 2.2f;
inline constexpr float kGrappleGrabHold_s = 0.08f;  // the shortest hold a grab is given
inline constexpr uint8_t kGrappleHookFallbackSlot = 3;
bool prop_kind_is_weapon(uint8_t prop_kind);
// Whether a loose item of `prop_kind` can be taken now: a weapon always
// while the hands are free (the main weapon gone, or the loose club held);
// else only with a snapshot held, when any of the 22 carry slots (the twelve
// of the pack and the ten of the bag) is empty, or for a weapon when a
// hotbar slot is.
bool client_has_ground_loot_capacity(const InteractView& v, uint8_t prop_kind);
// The bag is full when every intake slot of the snapshot holds something.
GrappleTapPlan plan_grapple_tap(const InteractView& v, const InventoryItem* hotbar, size_t hotbar_count);

inline constexpr float kDownedAllyReach_m = 2.8f;
inline constexpr float kFamiliarReach_m = 3.2f;
inline constexpr float kFamiliarAnchorBand_m = 2.2f;
inline constexpr float kMountReach_m = 3.5f;
inline constexpr float kDoorReach_m = 2.65f;
inline constexpr float kDoorHeightSlack_m = 0.55f;
inline constexpr float kDoorOpenAngle_rad = 0.45f;
inline constexpr float kQuestNpcReach_m = 4.0f;
inline constexpr float kQuestNpcBand_m = 2.8f;
inline constexpr float kLootCorpseReach_m = 3.5f;
inline constexpr float kCommandPointReach_m = 3.2f;

// The view of a session: its held snapshot, its valid prediction, its
// arena (the personal crypt in pocket mode), its welcome and player.
InteractView interact_view(const ClientSession& s, bool pocket_mode);

// The own position in the world: through the ship it stands on when the
// snapshot lists that ship; (0, 0, 0) without a warrior.
Vec3 interact_world_pos(const InteractView& v);
// The warrior is present and not dead, rising, downed or reviving.
bool interaction_allowed(const InteractView& v);

// The nearest revivable ally within 2.8 m (a later one at equal distance wins).
const CombatantState* find_nearby_downed_ally_client(const InteractView& v);

struct StarterFamiliarAnchor {
    uint8_t kind = 0;  // 0 Tomb Spider ... 5 Graveyard Raven
    Vec3 pos{};
    float yaw = 0.0f;
};
// The own familiar within 3.2 m, else the arena's fixed anchors; the prompt
// ("[E] Feed " or "[E] Greet " and the kind's name) when asked for: "Feed"
// while food is carried, at a fixed anchor only with a familiar perched.
bool find_nearby_starter_familiar_client(const InteractView& v, StarterFamiliarAnchor& out, std::string* prompt);
const char* familiar_kind_name(uint8_t kind);

// Riding (the key dismounts), or a free mount within 3.5 m: riderless,
// unhurt past its last hit point, not sent away, and the arena's or the
// player's own.
bool is_near_interactable_mount_client(const InteractView& v);
// The nearest hinged door within 2.65 m; is_open past 0.45 rad.
bool find_nearby_action_door_client(const InteractView& v, bool& is_open);
// The nearest quest giver within 4 m across and 2.8 m up or down.
const CombatantState* find_nearby_quest_npc_client(const InteractView& v, const Vec3& pos);
// The nearest lootable corpse container within 3.5 m.
const LootCorpseSummaryNet* find_nearby_loot_corpse_client(const InteractView& v, const Vec3& pos);
// A loose bone within 2.6 m that could fill a severed part of the warrior,
// or of an ally with severed parts within 2.8 m when the warrior can mend
// others. None without a held snapshot.
inline constexpr float kGraftPropReach_m = 2.6f;
inline constexpr float kGraftAllyReach_m = 2.8f;
bool has_graftable_limb_nearby(const InteractView& v);
// In the water beside a ship that can be boarded: in an arena with ships,
// not aboard, no higher than 0.15 m, within the ship's half-length + 5.5 m
// of a ship that is not barred from the water (state-flag bit 2).
inline constexpr float kBoardFromWaterMaxY_m = 0.15f;
inline constexpr float kBoardFromWaterMargin_m = 5.5f;
bool is_near_afloat_ship_to_board(const InteractView& v);
// Wading beside a ledge to mantle onto: in water 0.25-1.85 m deep (not
// aboard, mounted or crawling), with a probe ahead along the facing (0.7,
// 1.05, 1.42 m) whose support lies 0.18-1.65 m above the surface, at least
// 0.32 m above the feet and with 1.75 m of head room.
struct MantleWorld {
    IslandBiome biome = IslandBiome::HomeFjord;  // the island's on the biome island, else the fjord
    uint64_t seed = 0;
    uint64_t ocean_seed = 0;
    const ProcgenLayout* layout = nullptr;                           // the generated level, null when none
    const std::vector<DestructibleBuildingNet>* buildings = nullptr;  // the snapshot's, null without one
    uint8_t flood = 0, lift = 0, pit = 0;                            // the hub's colosseum and lift bytes
};
bool is_near_water_mantle_ledge(const InteractView& v, const MantleWorld& w);
// A constructed, standing steward table building (kinds 16 and 8) whose door
// point is within 3.2 m.
bool near_island_command_point(const InteractView& v, const Vec3& pos);

}  // namespace tw
