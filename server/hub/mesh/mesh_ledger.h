#pragma once
// The hub's records of entities and players moving between pods: outgoing
// transfers staged here, incoming ones prepared here, the routes of players
// connected here whose warriors another pod owns, the remembered keys of
// finished incoming transfers, and the peers' cell loads.
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "server/hub/sessions/player_session.h"
#include "server/mesh/mesh_records.h"
#include "shared/protocol/session_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::hub {

// States of an outgoing transfer.
inline constexpr uint8_t kTransferOffered = 0;
inline constexpr uint8_t kTransferCommitting = 1;
inline constexpr uint8_t kTransferAborting = 2;

inline constexpr size_t kMeshTransferKeysKept = 1024;
inline constexpr uint32_t kMeshPreparedExpiryTicks = 180;
inline constexpr uint32_t kMeshCommitCooldownTicks = 36;      // the receiver's, after a commit
inline constexpr uint32_t kMeshRollbackCooldownTicks = 120;   // the sender's, after a rollback
inline constexpr uint32_t kMeshRevokeResendTicks = 8;
inline constexpr uint32_t kMeshDnsRefreshTicks = 60;
inline constexpr uint32_t kMeshStuckWarnTicks = 180;
inline constexpr uint32_t kMeshLoadIntervalTicks = 30;
inline constexpr uint32_t kMeshLoadFreshTicks = 120;
inline constexpr float kMeshAuthorityMargin_m = 8.0f;

// Adds a cell's load to its running sum, held at the top of the range: the
// loads come from peers' reports, and a sum that wrapped would make crowded
// cells read as quiet.
inline void add_cell_load(uint32_t& sum, uint32_t load) {
    sum = sum > UINT32_MAX - load ? UINT32_MAX : sum + load;
}
inline constexpr uint64_t kMeshProxiedSnapshotCombatants = 32;
inline constexpr size_t kMeshProxiedSnapshotEvents = 16;
inline constexpr size_t kMeshCooldownEntriesMax = 8192;       // peer-fed map, aged and capped

struct StagedOutgoingTransfer {
    uint64_t transfer_id = 0;
    uint64_t entity_id = 0;          // 0: nothing to restore
    uint16_t target_pod = 0;
    uint32_t staged_tick = 0;
    uint8_t state = kTransferOffered;
    uint64_t revoke_id = 0;
    uint32_t revoke_epoch = 1;
    uint32_t abort_tick = 0;
    uint32_t last_revoke_tick = 0;
    bool stuck_warned = false;
    AuthorityTransferMsg transfer{};  // the offer as sent
    bool is_player = false;
    PlayerSession session{};          // the player's session as it was when staged
    bool tier1_detached = false;
    uint16_t tier1_pack_id = 0;
    uint8_t tier1_member_slot = 0;
};

struct PreparedIncomingTransfer {
    uint32_t prepared_tick = 0;
    AuthorityTransferMsg transfer{};
    bool has_pending_input = false;
    ClientInputMsg pending_input{};
};

// A player connected here whose warrior another pod owns.
struct ProxiedPlayerRoute {
    uint64_t player_id = 0;
    uint64_t entity_id = 0;
    uint16_t owner_pod = 0;
    uint32_t authority_epoch = 1;
    uint64_t region_id = 1;
    uint32_t region_generation = 1;
    WorldSnapshotMsg snapshot{};
    bool has_snapshot = false;
};

struct MeshPlayerTransferNotice {
    uint64_t player_id = 0;
    uint16_t from_pod = 0;
    uint16_t to_pod = 0;
    uint32_t epoch = 0;
    uint64_t entity_id = 0;
};

struct PeerCellLoadCache {
    uint32_t received_tick = 0;
    std::vector<std::pair<uint32_t, uint32_t>> loads;
};

// Transfer keys in insertion order, at most kMeshTransferKeysKept.
struct BoundedTransferKeySet {
    std::unordered_set<uint64_t> keys;
    std::deque<uint64_t> fifo;
    bool contains(uint64_t key) const { return keys.count(key) != 0; }
};

}  // namespace tw::hub
