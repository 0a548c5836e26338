#pragma once
// The records that pods send one another over the halo bus, one per packet
// kind. Plain data; tw::mesh_wire encodes and decodes them. Every record
// carries the sending and receiving pod; the bus stamps source_pod on send.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/mesh/world_pos_mm10.h"
#include "shared/martial/ranged_inventory.h"
#include "shared/protocol/combat_admin_messages.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/custody_records.h"
#include "shared/protocol/records.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/snapshot_doors_stores.h"
#include "shared/protocol/snapshot_extensions.h"
#include "shared/protocol/snapshot_props_ships.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

// The kind byte after the mesh header; 3 has no packet.
enum class MeshPacketKind : uint8_t {
    HaloSnapshot = 1,
    ProjectileHandoff = 2,
    CrossCellHitClaim = 4,
    CrossCellCombatEvent = 5,
    AuthorityTransfer = 6,
    AuthorityTransferAck = 7,
    ProxiedClientInput = 8,
    ProxiedPlayerSnapshot = 9,
    ProxiedPlayerDisconnect = 10,
    CellLoadReport = 11,
    ProxiedSnapshotChunk = 12,
    ProxiedRegionTransfer = 13,
    AuthorityRevoke = 14,
    AuthorityRevokeAck = 15,
    MeshTopology = 16,
    AuthorityTransferCommit = 17,
    AuthorityTransferCommitAck = 18,
};

inline constexpr uint8_t kMeshMagic[4] = {'H', 'M', 'T', 'W'};
inline constexpr uint16_t kMeshWireVersion = 1;
inline constexpr size_t kMeshHeaderBytes = 7;

// Caps of the wire: lists, strings and embedded game messages.
inline constexpr size_t kMeshMaxHaloEntities = 96;
inline constexpr size_t kMeshMaxHaloShips = 24;
inline constexpr size_t kMeshMaxLoadPairs = 256;
inline constexpr size_t kMeshMaxTopologyLeaves = 256;
inline constexpr size_t kMeshMaxString = 512;
inline constexpr size_t kMeshMaxFixedText = 256;      // a fixed-size text field's sent length
inline constexpr size_t kMeshMaxEmbeddedInput = 1024;
inline constexpr size_t kMeshMaxEmbeddedEvent = 1024;
inline constexpr size_t kMeshMaxEmbeddedWelcome = 2048;
inline constexpr size_t kMeshMaxEmbeddedSnapshot = 28000;
inline constexpr size_t kMeshMaxProxiedEvents = 32;
inline constexpr size_t kMeshMaxChunkPayload = 1150;   // read cap of one slice
inline constexpr size_t kMeshChunkSliceBytes = 1100;   // what the sender cuts
inline constexpr uint8_t kMeshMaxChunks = 32;
inline constexpr size_t kMeshEquippedItems = 12;
inline constexpr size_t kMeshPackItems = 10;
inline constexpr uint16_t kMeshTransferTickLimit = 180;  // ticks an offer stays open

// Halo entity kinds.
inline constexpr uint8_t kHaloEntityCombatant = 0;
inline constexpr uint8_t kHaloEntityBot = 1;
inline constexpr uint8_t kHaloEntityTier2Monster = 2;

// One border combatant in a halo snapshot.
struct HaloEntityState {
    WorldPosMm10 pos{};
    uint32_t authority_epoch = 1;  // the sender's epoch for the entity, 1 when it keeps none
    uint8_t kind = kHaloEntityCombatant;
    CombatantState state{};
};

// Kind 1: the sender's combatants and ships near the receiver's cells.
struct HaloSnapshotPacket {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint32_t tick = 0;       // the sending region's tick
    uint32_t sequence = 0;   // the bus's running counter; filled when 0
    std::vector<HaloEntityState> entities;  // at most 96 on the wire
    std::vector<ShipState> ships;           // at most 24 on the wire
};

// Kind 2: a projectile that crossed into the receiver's cell.
struct ProjectileHandoffMsg {
    uint64_t message_id = 0;   // filled by the bus when 0; the receiver dedupes on it
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    WorldPosMm10 crossing_pos{};
    uint64_t projectile_id = 0;     // 0 lets the receiver give a new one
    uint64_t owner_entity_id = 0;
    uint8_t mode = 2;               // two bits
    uint8_t projectile_kind = 2;    // 22 kinds
    Vec3 crossing_point{};          // metres, the same point as crossing_pos
    Vec3 velocity{};                // metres per second
    float extra_f32_1 = 0.22f;
    uint8_t extra_u8_1 = 0;
    uint8_t extra_u8_2 = 0;
    float timer_s = 2.0f;           // remaining flight time, seconds
    float extra_f32_2 = 25.0f;
    bool extra_flag_1 = false;
    float extra_f32_3 = 0.0f;
    float gravity = 0.0f;           // metres per second squared, downward
    float extra_f32_5 = 0.0f;
    bool extra_flag_2 = false;
    bool extra_flag_3 = false;
    bool extra_flag_4 = false;
    uint8_t extra_u8_3 = 0;         // 41 values
    uint8_t extra_u8_4 = 12;        // at most 12
    Vec3 extra_vec{0.08f, 0.16f, 0.08f};
    uint64_t extra_u64 = 0;
    CombatantState owner_state{};
};

// Kind 4: a blow that one of the sender's combatants landed on an entity the
// receiver owns.
struct CrossCellHitClaimMsg {
    uint64_t message_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint32_t aux_u32 = 0;            // the sender's tick; not read by the receiver
    uint64_t attacker_entity_id = 0;
    uint64_t aux_id = 0;             // the attacker's player id; carried, not read
    uint64_t target_entity_id = 0;
    CombatantState attacker_state{};
    uint8_t bone = 1;                // 12 bones
    WorldPosMm10 hit_pos{};
    Vec3 hit_dir{0.0f, 0.0f, -1.0f};
    float hit_factor = 0.85f;
    Vec3 hit_vector{0.0f, 0.0f, -8.0f};
    bool hit_flag = false;           // true for a kick
};

inline CombatEventMsg mesh_default_combat_event() {
    CombatEventMsg e;
    e.kind = static_cast<CombatEventKind>(1);
    return e;
}

// Kind 5: a combat event shown on both sides of a border.
struct CrossCellCombatEventMsg {
    uint64_t message_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    CombatEventMsg event = mesh_default_combat_event();  // text up to 512 bytes here
    bool apply_parry_stun = false;
    uint64_t parry_stun_entity_id = 0;
};

// Kind 11: load per fine cell, sent to the leader.
struct CellLoadReportMsg {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint32_t tick = 0;
    std::vector<std::pair<uint32_t, uint32_t>> loads;  // (cell key, combatants), key ascending; at most 256
};

// Kind 16: the leader's leaves.
struct MeshTopologyMsg {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint32_t topology_version = 1;
    uint8_t base_depth = 0;
    std::vector<std::pair<uint32_t, uint16_t>> leaves;  // (leaf key, owner pod); 1 to 256 on the wire
};

inline martial::RangedFamilyInventory mesh_zero_ranged_inventory() {
    martial::RangedFamilyInventory r;
    r.bow_valid = 0; r.bow_quiver = 0; r.bow_spare = 0; r.bow_ammo_kind = 0; r.sling_valid = 0;
    r.sling_pouch = 0; r.sling_spare = 0; r.sling_ammo_kind = 0; r.sling_plane = 0; r.loose_arrows = 0;
    return r;
}

// What a player's warrior takes along to another pod beyond the offer's own
// fields: the durable parts of the player's session, so the pod taking it in
// goes on from the same backend identity, stores, classes, quests and
// standing instead of starting them afresh. All pods of a mesh run the same
// build, so the record is this program's own and not the backend's.
inline constexpr uint8_t kMeshSessionCarryMarker = 0x5C;   // the byte that opens the carried session
inline constexpr size_t kMeshCarryQuestDocMax = 16384;     // a quest document of 32 goals fits well inside
inline constexpr size_t kMeshCarryVaultMax = 256;          // the session's vault cap
inline constexpr size_t kMeshCarryDeliveriesMax = 256;     // items still owed to the intake
// Bound pieces an offer carries: a fuller ossuary (it holds up to 1,024) would
// not fit one datagram, so its warrior is not offered and stays on its pod.
inline constexpr size_t kMeshCarryOssuaryMax = 256;

inline constexpr size_t kMeshCarryChartsMax = 64;          // sea charts a player holds
inline constexpr size_t kMeshCarryRelicPickupsMax = 64;    // relic pickups waiting to be handed in

// A sea chart as the session keeps it: the pinned one and each one held.
struct MeshCarriedChart {
    uint8_t active = 0;
    uint8_t tier = 0;
    int32_t island_q = 0;
    int32_t island_r = 0;
    std::string unlock_seed;
    std::string chart_id;
    int64_t expires_at = 0;   // unix seconds; 0 never
    uint8_t raid = 0;
    uint8_t boss_kind = 0;
    uint8_t max_players = 0;
    std::string guild_id;
};

// A relic picked up at a market and not yet handed in.
struct MeshCarriedRelicPickup {
    std::string region;
    int64_t before_ms = 0;    // unix milliseconds
};

struct MeshSessionCarry {
    // Backend identity.
    bool vesk_backed = false;
    bool ticket_rejected = false;
    std::string warrior_key;
    uint64_t personal_crypt_region = 0;
    std::string session_ticket;
    uint8_t session_caps = 0;
    uint64_t session_generation = 0;
    uint64_t merc_generation = 0;
    std::string session_key;
    uint8_t race = 0;
    // Where the backend's stored state stands.
    bool hydrated = false;
    bool vault_loaded = false;
    bool build_applied = false;
    bool has_saved_build = false;
    bool custom_build = false;
    uint8_t current_loadout = 1;
    bool crypt_fetch_started = false;
    bool crypt_fetch_wanted = false;    // a read was in flight or waiting to be asked again
    uint8_t crypt_fetch_attempts = 0;
    bool deferred_build_pending = false;
    std::string deferred_build_warrior_key;
    uint8_t deferred_loadout = 1;
    SavedBuildConfig deferred_saved_build{};
    // Stores.
    std::vector<InventoryItem> vault;
    uint64_t vault_lock_mask = 0;
    uint16_t intake_lock_mask = 0;
    uint16_t backpack_lock_mask = 0;
    std::vector<BoundOssuaryEntry> bound_ossuary;
    uint32_t mythic_cleanse_counter = 0;
    std::array<std::vector<InventoryItem>, kUnboundCustodyStoreCount> unbound_custody{};
    bool custody_on_backend = false;
    std::vector<InventoryItem> delivery_queue;
    // Builds and classes.
    std::array<SavedBuildConfig, kArmoryStandCount> armory_stands{};
    std::vector<CustomClassConfig> custom_classes;
    std::array<uint8_t, 3> class_slots{0, 1, 2};
    uint8_t active_class = 0;
    uint32_t class_revision = 0;
    uint32_t class_shift_count = 1;
    // Cosmetics and milestones.
    uint16_t owned_cosmetics = 0;
    uint32_t owned_bling_mask = 0;
    uint8_t vanity_crown = 0;
    uint8_t vanity_mantle = 0;
    uint32_t vanity_bling = 0;
    uint8_t vanity_hide_helm = 0;
    bool first_rise_done = false;
    bool starter_ship_granted = false;
    // Quests, as the quest-state document the backend stores.
    std::string quest_state_json;
    // Outlaw standing; the brand's time left, since each pod keeps its own clock.
    uint8_t outlaw_level = 0;
    uint32_t outlaw_bounty = 0;
    uint64_t outlaw_left_ms = 0;
    bool outlaw_cleared = false;
    // Guild.
    std::string guild_key;
    std::string guild_tag;
    bool guild_officer = false;
    uint8_t guild_rank = 2;
    // Ship cargo kept while away from the ocean.
    uint16_t stored_crates = 0;
    uint16_t stored_special_crates = 0;
    bool stored_ship_flag = false;
    uint16_t pending_extra_crates = 0;
    uint8_t carried_plunder_crates = 0;
    uint16_t plunder_load = 0;
    // Sea charts, relics on their way in, and how deep the player has gone.
    MeshCarriedChart chart_pin{};
    std::vector<MeshCarriedChart> held_charts;
    std::vector<MeshCarriedRelicPickup> relic_pickups;
    uint8_t megadungeon_max_depth = 1;
    uint8_t megadungeon_depth = 1;
    uint8_t blood_lever = 0;
};

// Kind 6: the offer of one entity with everything the receiver needs.
struct AuthorityTransferMsg {
    uint64_t transfer_id = 0;       // from the bus's id counter when 0
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint16_t home_pod = 0;          // a player's connection pod; 0 otherwise
    uint32_t authority_epoch = 1;   // the epoch after the transfer
    uint32_t topology_version = 1;  // 0 unversioned
    uint16_t tick_limit = kMeshTransferTickLimit;
    bool is_player = false;
    bool slot_flag = false;
    bool is_tier1_monster = false;
    uint8_t monster_tier = 0;       // two bits
    uint64_t player_id = 0;
    std::string name = "Argonaut";
    uint8_t loadout = 1;
    WorldPosMm10 pos{};
    CombatantState state{};
    CombatantState base_state{};
    martial::RangedFamilyInventory ranged_inventory = mesh_zero_ranged_inventory();
    InventoryItem equipped_items[kMeshEquippedItems] = {};
    InventoryItem pack_items[kMeshPackItems] = {};
    uint8_t hearth_bind = 0;        // 0-4
    uint32_t wallet_gold = 0;
    // A player's session, after the fields above; absent for other entities.
    bool carries_session = false;
    MeshSessionCarry session{};
};

// Kind 7: the receiver's answer to an offer.
struct AuthorityTransferAckMsg {
    uint64_t transfer_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t entity_id = 0;
    uint32_t authority_epoch = 1;
    bool accepted = true;
};

// Kind 17: the offering pod's confirmation of an accepted offer.
struct AuthorityTransferCommitMsg {
    uint64_t transfer_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t entity_id = 0;
    uint32_t authority_epoch = 1;
};

// Kind 18: the new owner's answer to a commit.
struct AuthorityTransferCommitAckMsg {
    uint64_t transfer_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    bool accepted = true;
};

// Kind 14: the receiver's copy of an entity is superseded.
struct AuthorityRevokeMsg {
    uint64_t revoke_id = 0;     // from the bus's id counter when 0
    uint64_t transfer_id = 0;   // 0 none
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t entity_id = 0;
    uint64_t player_id = 0;
    uint32_t authority_epoch = 1;
    WorldPosMm10 pos{};
    CombatantState state{};
};

// Kind 15.
struct AuthorityRevokeAckMsg {
    uint64_t revoke_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
};

// Kind 8: a player's input, forwarded to the pod that owns the warrior.
struct ProxiedClientInputMsg {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t player_id = 0;
    uint32_t authority_epoch = 1;
    ClientInputMsg input{};
};

// Kind 9: what the owning pod built for a proxied player in one tick. Always
// travels as kind-12 chunks.
struct ProxiedPlayerSnapshotMsg {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t player_id = 0;
    uint32_t authority_epoch = 0;
    WorldSnapshotMsg snapshot{};
    std::vector<CombatEventMsg> events;  // at most 32 on the wire
};

// Kind 12: one slice of a serialised kind-9 packet.
struct ProxiedSnapshotChunkMsg {
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t player_id = 0;
    uint32_t snapshot_seq = 0;
    uint32_t tick = 0;
    uint8_t chunk_index = 0;
    uint8_t chunk_count = 1;   // 1-32
    std::vector<uint8_t> payload;  // at most 1150 bytes
};

// Kind 13: a proxied player moved region; the welcome goes to its client.
struct ProxiedRegionTransferMsg {
    uint64_t message_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t player_id = 0;
    uint64_t from_region_id = 0;
    WelcomeMsg welcome{};
};

// Kind 10: the player left; told to the other end of its route.
struct ProxiedPlayerDisconnectMsg {
    uint64_t message_id = 0;
    uint16_t source_pod = 0;
    uint16_t target_pod = 0;
    uint64_t player_id = 0;
    uint32_t authority_epoch = 1;
    uint64_t transfer_id = 0;   // the player's transfer concerned, 0 none
};

}  // namespace tw
