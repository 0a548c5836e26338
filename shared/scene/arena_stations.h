#pragma once
// The fixed interactable stations of every arena: their positions, reach
// zones and labels, the nearest-station queries, and the interact resolver
// that picks a ship's helm, a vault chest or an armour stand for the interact
// key. Client prompts and server grants ask the same functions with the same
// arguments, so the prompt a player sees and the outcome agree.
//
// Reach is measured in plan (x, z); height is a separate band around the
// station's reference height. Nearest-of-several queries say which candidate
// wins a tie; chests and stands carried by ships are tried after the fixed
// ones. Everything is pure; only the three list builders allocate.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/protocol/combat_kinds.h"  // LoadoutId
#include "shared/world/arena_anchors.h"  // kPersonalCryptRackPos, kPersonalCryptChestPos

namespace tw {

struct ShipState;
struct CombatantState;
struct IslandBuildingNet;
struct ProcgenLayout;

// ---------------------------------------------------------------------------
// Ship hulls

enum class ShipHullClass : uint8_t {
    ClassicCutter = 0,
    OarSkiff = 1,
    ArgonautGalley = 2,
    BroadsideBrig = 3,
};

// Constant hull record of a ship class; positions are deck-local (x across,
// y up, z along), the frame of the ship's world transform.
struct ShipHullSpec {
    float half_length = 0.0f;        // half the deck's length (local z), metres
    float half_width = 0.0f;         // half the deck's width (local x), metres
    float waist_deck_height = 0.0f;  // the galley's waist deck; 0 elsewhere
    float deck_height = 0.0f;        // main deck
    float upper_ladder_top = 0.0f;   // height the hull's upper ladder reaches; 0 none
    float upper_ladder_x = 0.0f;
    float upper_ladder_z = 0.0f;
    Vec3 helm_position{};
    float helm_radius = 0.0f;        // horizontal reach of the helm, metres
    bool has_cabin = false;          // carries a cabin chest and an armour stand
    Vec3 cabin_chest_position{};
    Vec3 armor_stand_position{};
    // Hull figures of the ship step.
    float hull_height = 1.25f;       // metres
    float keel_depth = -0.85f;       // keel below the hull origin, metres
    float rail_height = 0.42f;       // rail above the deck, metres
    float mast_height = 8.6f;
    float yard_height = 7.1f;
    float yard_half_span = 2.48f;
    float crows_nest_height = 0.0f;  // crow's nest floor; 0 none
    float crows_nest_half = 0.0f;
    float mast_z = -0.8f;
    Vec3 water_barrel_position{};
    Vec3 boarding_spawn{};
    float base_mass_kg = 2400.0f;
    float oar_speed_ahead = 6.8f;    // m/s
    float oar_speed_astern = -4.2f;  // m/s
    float oar_turn_rate = 0.48f;     // rad/s
    float half_sail_speed = 11.2f;   // m/s
    float full_sail_speed = 17.5f;   // m/s
    float max_hull_points = 200.0f;
};

inline constexpr ShipHullSpec kClassicCutterSpec{6.0f,  2.35f, 0.0f, 0.0f,           0.0f, 0.0f, 0.0f,
                                                 Vec3{0.0f, 0.72f, 4.45f}, 2.25f, true,
                                                 Vec3{1.35f, 0.0f, -3.35f},  Vec3{-1.35f, 0.0f, -3.35f},
                                                 1.25f, -0.85f, 0.42f, 8.6f, 7.1f, 2.48f, 0.0f, 0.0f, -0.8f,
                                                 Vec3{-1.55f, 0.0f, 2.1f}, Vec3{0.0f, 0.05f, -2.2f},
                                                 2400.0f, 6.8f, -4.2f, 0.48f, 11.2f, 17.5f, 200.0f};
inline constexpr ShipHullSpec kOarSkiffSpec{5.75f, 1.6f, 0.0f, -0.06f, 0.0f, 0.0f, 0.0f,
                                            Vec3{0.0f, 0.16f, 4.55f}, 2.15f, false, Vec3{}, Vec3{},
                                            1.2f, -1.1f, 0.48f, 6.1f, 4.75f, 1.75f, 0.0f, 0.0f, -1.45f,
                                            Vec3{-1.05f, -0.06f, 1.85f}, Vec3{0.0f, 0.02f, -0.6f},
                                            920.0f, 6.6f, -4.85f, 1.38f, 9.8f, 14.2f, 120.0f};
inline constexpr ShipHullSpec kArgonautGalleySpec{17.0f, 4.2f, 1.45f, 4.0f, 18.5f, 0.0f, -4.4f,
                                                  Vec3{0.0f, 5.35f, 13.6f}, 2.45f, true,
                                                  Vec3{1.85f, 1.45f, -10.4f}, Vec3{-1.85f, 1.45f, -10.4f},
                                                  7.6f, -3.6f, 0.56f, 24.0f, 15.5f, 5.8f, 18.5f, 1.35f, -4.4f,
                                                  Vec3{-2.85f, 4.0f, 5.2f}, Vec3{0.0f, 4.05f, -6.2f},
                                                  14800.0f, 6.4f, -3.8f, 0.54f, 12.4f, 19.2f, 520.0f};
inline constexpr ShipHullSpec kBroadsideBrigSpec{10.0f, 2.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 Vec3{0.0f, 0.68f, 7.6f}, 2.25f, false, Vec3{}, Vec3{},
                                                 2.6f, -1.75f, 0.62f, 11.8f, 10.2f, 2.85f, 0.0f, 0.0f, -1.0f,
                                                 Vec3{-1.85f, 0.0f, 3.6f}, Vec3{0.0f, 0.12f, -1.8f},
                                                 8200.0f, 6.2f, -3.6f, 0.72f, 11.6f, 18.0f, 360.0f};

// A warrior on no ship reaches a helm only standing on that ship's own floor:
// the floor under its feet is probed this far above them in the hull's grid.
inline constexpr float kHelmFloorProbeReachM = 0.55f;

// Hull class 1 skiff, 2 galley, 3 brig; every other value the classic cutter.
const ShipHullSpec& ship_hull_spec(uint8_t hull_class);

// A sinking ship (state flag bit 2) offers no helm, chest, stand or ladder.
bool is_ship_sinking(const ShipState& ship);

// ---------------------------------------------------------------------------
// Fixed station positions

inline constexpr Vec3 kMidHillRingCenter{16.0f, 9.5f, 4.0f};
inline constexpr Vec3 kMidHillTourneyRackPos{24.6f, 9.5f, 2.0f};
inline constexpr Vec3 kMidHillTourneyBannerPos{24.6f, 9.5f, 5.8f};
inline constexpr Vec3 kColosseumRedStandardPos{59.0f, 6.4f, 40.2f};
inline constexpr Vec3 kColosseumBlueStandardPos{63.5f, 6.4f, 40.2f};
inline constexpr Vec3 kGraveyardMausoleumPos{-72.0f, 34.0f, -9.5f};
inline constexpr Vec3 kMidHillVaultChestPos{26.2f, 9.5f, 3.4f};
inline constexpr Vec3 kPortTownInnChestPos{-6.2f, 0.8f, 54.6f};
inline constexpr Vec3 kPiratesCoveInnChestPos{-47.2f, 0.8f, 41.6f};
inline constexpr Vec3 kMidHillArmorStandPos{28.0f, 9.5f, 1.8f};
inline constexpr Vec3 kPortTownArmorStandPos{-16.2f, 0.8f, 54.2f};
inline constexpr Vec3 kPiratesCoveArmorStandPos{-52.4f, 0.8f, 43.5f};
inline constexpr Vec3 kPersonalIslandVaultChestPos{3.4f, 0.0f, 8.5f};
inline constexpr Vec3 kPersonalIslandArmorStandPos{-3.4f, 0.0f, 8.5f};
// The starter mine's hillside mouth; its tunnel runs towards -z.
inline constexpr Vec3 kPersonalIslandMineMouthPos{-11.0f, 3.5f, -7.5f};

// Reach the callers pass to the caller's-r queries.
inline constexpr float kPortExchangeReachM = 3.25f;
inline constexpr float kMerchantReachM = 3.6f;
inline constexpr float kTavernSeatReachM = 1.85f;
inline constexpr float kVaultChestReachM = 2.85f;
inline constexpr float kArmorStandReachM = 2.85f;
inline constexpr float kIslandTableReachM = 4.2f;
// Cabin chests and stands reach no further than this, whatever the caller's r.
inline constexpr float kShipCabinReachM = 1.75f;

// ---------------------------------------------------------------------------
// Vault chests, stands, merchants, seats

// The recall point that binding a sack-hearth at a chest sets.
enum class HearthBindKind : uint8_t {
    MidHillVault = 0,  // the default recall point; the personal crypt chest binds it too
    PortTavern = 1,
    SmugglerCove = 2,
    Homestead = 3,
    ShipCabin = 4,
};

struct FriendlyVaultChestDef {
    HearthBindKind bind_kind = HearthBindKind::MidHillVault;
    bool bindable = false;  // a warrior may bind its sack-hearth here
    Vec3 position{};
    float yaw = 0.0f;       // radians, the way the chest faces
    const char* label = "";
};

// Label of every ship's cabin chest, whatever the hull class.
inline constexpr const char* kShipCabinChestLabel = "Galley Cabin Chest";

struct HomeIsleMerchantDef {
    uint32_t id = 0;  // 0-2, equal to its index
    const char* name = "";
    Vec3 position{};
    bool black_market = false;
};

inline constexpr std::array<HomeIsleMerchantDef, 3> kHomeIsleMerchants{{
    {0, "Arena Quartermaster", Vec3{28.0f, 9.5f, -2.5f}, false},
    {1, "Fjord Port Quartermaster", Vec3{11.0f, 0.8f, 58.0f}, false},
    {2, "Cove Black-MarketFence", Vec3{-48.5f, 0.8f, 34.5f}, true},
}};

struct WorldTavernSeatDef {
    uint8_t seat_id = 0;    // 1-6
    uint8_t arena = 2;      // always the graveyard hub
    Vec3 position{};        // where the sitter's pelvis goes
    float yaw = 0.0f;       // the way the sitter faces
    Vec3 table{};           // centre of the chair's table
    bool cove_tavern = false;
};

inline constexpr std::array<WorldTavernSeatDef, 6> kWorldTavernSeats{{
    {1, 2, Vec3{-56.2f, 0.8f, 47.3f}, 0.0f, Vec3{-56.2f, 0.8f, 48.3f}, true},
    {2, 2, Vec3{-56.2f, 0.8f, 49.3f}, kPi, Vec3{-56.2f, 0.8f, 48.3f}, true},
    {3, 2, Vec3{-51.8f, 0.8f, 47.3f}, 0.0f, Vec3{-51.8f, 0.8f, 48.3f}, true},
    {4, 2, Vec3{-51.8f, 0.8f, 49.3f}, kPi, Vec3{-51.8f, 0.8f, 48.3f}, true},
    {5, 2, Vec3{-11.4f, 0.8f, 57.4f}, -kPi / 2.0f, Vec3{-10.4f, 0.8f, 57.4f}, false},
    {6, 2, Vec3{-9.4f, 0.8f, 57.4f}, kPi / 2.0f, Vec3{-10.4f, 0.8f, 57.4f}, false},
}};

// Fresh lists, in table order; empty for arenas without any.
std::vector<FriendlyVaultChestDef> arena_friendly_vault_chests(ArenaId arena);
std::vector<Vec3> arena_armor_stand_positions(ArenaId arena);

// ---------------------------------------------------------------------------
// Single stations: false in any arena but the station's own.

bool is_near_port_exchange_stall(ArenaId arena, const Vec3& p, float r);
bool is_near_sea_registrar_table(ArenaId arena, const Vec3& p);
bool is_near_megadungeon_lift(ArenaId arena, const Vec3& p);
bool is_near_megadungeon_blood_lever(ArenaId arena, const Vec3& p);
bool is_near_account_altar(ArenaId arena, const Vec3& p);
bool is_near_tourney_rack(ArenaId arena, const Vec3& p);
bool is_near_tourney_banner(ArenaId arena, const Vec3& p);
bool is_near_colosseum_sluice_winch(ArenaId arena, const Vec3& p);
bool is_near_colosseum_wave_lever(ArenaId arena, const Vec3& p);
bool is_near_colosseum_red_standard(ArenaId arena, const Vec3& p);
bool is_near_colosseum_blue_standard(ArenaId arena, const Vec3& p);
bool is_near_colosseum_match_bell(ArenaId arena, const Vec3& p);
bool is_near_joust_lance_rack(ArenaId arena, const Vec3& p);
bool is_in_mausoleum_interact_zone(ArenaId arena, const Vec3& p);

// Ring 1 of the home isle's rings; no arena, callers apply it where it matters.
bool is_in_midhill_dueling_ring(const Vec3& p);
// a's first ring (Mid-Hill, cove pit, colosseum bowl) is b's first ring too;
// false when a or b lies in no ring.
bool same_home_isle_pvp_ring(const Vec3& a, const Vec3& b);

// Arenas 13 and 14; the reference height is the layout's first chamber floor
// (0 without a layout or chambers). layout may be null.
bool is_near_rts_war_table(ArenaId arena, const Vec3& p, const ProcgenLayout* layout);

// ---------------------------------------------------------------------------
// Nearest-of-several queries

// Arena 2. An outlaw is offered the black-market fence only; otherwise the
// nearest merchant in its height band, later merchant on a tie. Null when none.
const HomeIsleMerchantDef* nearest_home_isle_merchant(ArenaId arena, const Vec3& p, bool outlaw, float r);

// Arena 2; later seat on a tie. Null when none.
const WorldTavernSeatDef* nearest_world_tavern_seat(ArenaId arena, const Vec3& p, float r);

// Arena 4, within 2.25 m and |y| <= 1.5; later rack on a tie. out untouched on false.
bool nearest_crypt_loadout_rack(ArenaId arena, const Vec3& p, LoadoutId& out);

// Fixed chests first (later chest on a tie), then the cabin chests of the
// ships (not sinking, cabin hulls; within min(r, 1.75) and 1.35 m in height),
// which win a tie against anything before them. Outputs only on true; label
// and position only when given. ships may be null.
bool nearest_friendly_vault_chest(ArenaId arena, const Vec3& p, const std::vector<ShipState>* ships,
                                  uint64_t player_id, HearthBindKind& kind_out, bool& bindable_out,
                                  const char** label_out, Vec3* position_out, float r);

// The arena's fixed stands (2.2 m band, reach r), then the cabin stands of the
// ships (1.35 m band, reach min(r, 1.75)). ships may be null.
bool is_near_armor_stand(ArenaId arena, const Vec3& p, const std::vector<ShipState>* ships, float r);

// The arena's turn-in stations in table order, each with its own reach and
// band; the first that holds answers, with its label. The seed takes no part.
bool is_near_resource_turnin_station_ext(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& p,
                                         const ProcgenLayout* layout, const char** label_out);

// Arenas 13 and 14: constructed, intact war-room tables (kind 24) or auction
// houses (kind 21); the nearest by 3-D distance to the raised centre or the
// front point, the earlier building on a tie. table_out only on true.
bool is_near_constructed_war_room_table(ArenaId arena, const Vec3& p, const std::vector<IslandBuildingNet>& buildings,
                                        Vec3* table_out, float r);
bool is_near_constructed_island_auction_house(ArenaId arena, const Vec3& p,
                                              const std::vector<IslandBuildingNet>& buildings, Vec3* table_out,
                                              float r);

// ---------------------------------------------------------------------------
// The interact resolver

enum class InteractTarget : int {
    Nothing = 0,
    Helm = 1,        // take the helm, or leave it
    VaultChest = 2,
    ArmorStand = 3,
};

// world_pos is the warrior's world position (deck-local turned into the world
// for a warrior on a deck). The three outputs may be null and are written only
// for a vault chest. Returns an InteractTarget value.
int resolve_ship_or_vault_interact(ArenaId arena, const CombatantState& state, const Vec3& world_pos,
                                   const std::vector<ShipState>* ships, uint64_t player_id, bool at_helm,
                                   HearthBindKind* kind_out, bool* bindable_out, const char** label_out);

}  // namespace tw
