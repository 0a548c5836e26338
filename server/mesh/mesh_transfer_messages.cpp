// The mesh packets that move authority over an entity between pods (offer,
// acknowledgement, commit, revoke) and that serve a player whose connection
// lives on another pod (input, snapshot and its chunks, region move,
// disconnect).
#include "server/mesh/mesh_wire.h"
#include "server/mesh/mesh_wire_io.h"

namespace tw::mesh_wire {

namespace {

using detail::read_packet;
using detail::write_packet;

constexpr uint8_t kMtLoadoutCount = 5;
constexpr uint8_t kMtTierMask = 3;
constexpr uint8_t kMtHearthBindCount = 5;

template <class IO, class R> void mt_ranged_fields(IO& io, R& r) {
    // bytes 0 and 4 are the two valid flags, read as bool
    bool bow = r.bow_valid != 0, sling = r.sling_valid != 0;
    io.boolean(bow);
    io.u8(r.bow_quiver);
    io.u8(r.bow_spare);
    io.u8(r.bow_ammo_kind);
    io.boolean(sling);
    io.u8(r.sling_pouch);
    io.u8(r.sling_spare);
    io.u8(r.sling_ammo_kind);
    io.u8(r.sling_plane);
    io.u8(r.loose_arrows);
    if constexpr (IO::kReading) {
        r.bow_valid = bow ? 1 : 0;
        r.sling_valid = sling ? 1 : 0;
    }
}

template <class IO, class M> void mt_transfer_fields(IO& io, M& m) {
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u16(m.home_pod);
    io.u32(m.authority_epoch);
    io.u32(m.topology_version);
    io.u16(m.tick_limit);
    io.boolean(m.is_player);
    io.boolean(m.slot_flag);
    io.boolean(m.is_tier1_monster);
    io.u8(m.monster_tier);
    io.u64(m.player_id);
    io.str(m.name);
    io.u8(m.loadout);
    io.pos(m.pos);
    io.combatant(m.state);
    io.combatant(m.base_state);
    mt_ranged_fields(io, m.ranged_inventory);
    for (auto& it : m.equipped_items) io.item(it);
    for (auto& it : m.pack_items) io.item(it);
    io.u8(m.hearth_bind);
    io.u32(m.wallet_gold);
}

template <class IO, class M> void mt_ack_fields(IO& io, M& m) {
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.entity_id);
    io.u32(m.authority_epoch);
    io.boolean(m.accepted);
}

template <class IO, class M> void mt_commit_fields(IO& io, M& m) {
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.entity_id);
    io.u32(m.authority_epoch);
}

template <class IO, class M> void mt_commit_ack_fields(IO& io, M& m) {
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.boolean(m.accepted);
}

template <class IO, class M> void mt_revoke_fields(IO& io, M& m) {
    io.u64(m.revoke_id);
    io.u64(m.transfer_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.entity_id);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    io.pos(m.pos);
    io.combatant(m.state);
}

template <class IO, class M> void mt_revoke_ack_fields(IO& io, M& m) {
    io.u64(m.revoke_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
}

template <class IO, class M> void mt_input_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    io.embedded(m.input, false, kMeshMaxEmbeddedInput, serialize_input, deserialize_input);
}

template <class IO, class M> void mt_snapshot_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    io.embedded(m.snapshot, true, kMeshMaxEmbeddedSnapshot, serialize_snapshot, deserialize_snapshot);
    io.list(m.events, kMeshMaxProxiedEvents, [](auto& x, auto& e) {
        x.embedded(e, false, kMeshMaxEmbeddedEvent, serialize_event, deserialize_event);
    });
}

template <class IO, class M> void mt_chunk_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.snapshot_seq);
    io.u32(m.tick);
    io.u8(m.chunk_index);
    io.u8(m.chunk_count);
    io.blob(m.payload, kMeshMaxChunkPayload);
}

template <class IO, class M> void mt_region_transfer_fields(IO& io, M& m) {
    io.u64(m.message_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u64(m.from_region_id);
    io.embedded(m.welcome, false, kMeshMaxEmbeddedWelcome, serialize_welcome, deserialize_welcome);
}

template <class IO, class M> void mt_disconnect_fields(IO& io, M& m) {
    io.u64(m.message_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u64(m.player_id);
    io.u32(m.authority_epoch);
    io.u64(m.transfer_id);
}

}  // namespace

#define TW_MESH_CODEC(name, Rec, kind, fields)                                                   \
    Bytes serialize_##name(const Rec& m) {                                                       \
        return write_packet(MeshPacketKind::kind, m, [](auto& io, auto& r) { fields(io, r); });  \
    }                                                                                            \
    static bool read_##name##_fields(const uint8_t* data, size_t len, Rec& out) {                \
        return read_packet(MeshPacketKind::kind, data, len, out,                                 \
                           [](auto& io, auto& r) { fields(io, r); });                            \
    }

TW_MESH_CODEC(authority_transfer, AuthorityTransferMsg, AuthorityTransfer, mt_transfer_fields)
TW_MESH_CODEC(authority_transfer_ack, AuthorityTransferAckMsg, AuthorityTransferAck, mt_ack_fields)
TW_MESH_CODEC(authority_transfer_commit, AuthorityTransferCommitMsg, AuthorityTransferCommit, mt_commit_fields)
TW_MESH_CODEC(authority_transfer_commit_ack, AuthorityTransferCommitAckMsg, AuthorityTransferCommitAck,
              mt_commit_ack_fields)
TW_MESH_CODEC(authority_revoke, AuthorityRevokeMsg, AuthorityRevoke, mt_revoke_fields)
TW_MESH_CODEC(authority_revoke_ack, AuthorityRevokeAckMsg, AuthorityRevokeAck, mt_revoke_ack_fields)
TW_MESH_CODEC(proxied_client_input, ProxiedClientInputMsg, ProxiedClientInput, mt_input_fields)
TW_MESH_CODEC(proxied_player_snapshot, ProxiedPlayerSnapshotMsg, ProxiedPlayerSnapshot, mt_snapshot_fields)
TW_MESH_CODEC(proxied_snapshot_chunk, ProxiedSnapshotChunkMsg, ProxiedSnapshotChunk, mt_chunk_fields)
TW_MESH_CODEC(proxied_region_transfer, ProxiedRegionTransferMsg, ProxiedRegionTransfer, mt_region_transfer_fields)
TW_MESH_CODEC(proxied_player_disconnect, ProxiedPlayerDisconnectMsg, ProxiedPlayerDisconnect, mt_disconnect_fields)
#undef TW_MESH_CODEC

bool deserialize_authority_transfer(const uint8_t* data, size_t len, AuthorityTransferMsg& out) {
    if (!read_authority_transfer_fields(data, len, out)) return false;
    out.monster_tier &= kMtTierMask;
    out.loadout = static_cast<uint8_t>(out.loadout % kMtLoadoutCount);
    out.hearth_bind = static_cast<uint8_t>(out.hearth_bind % kMtHearthBindCount);
    return true;
}
bool deserialize_authority_transfer_ack(const uint8_t* data, size_t len, AuthorityTransferAckMsg& out) {
    return read_authority_transfer_ack_fields(data, len, out);
}
bool deserialize_authority_transfer_commit(const uint8_t* data, size_t len, AuthorityTransferCommitMsg& out) {
    return read_authority_transfer_commit_fields(data, len, out);
}
bool read_authority_transfer_commit_ack(const uint8_t* data, size_t len, AuthorityTransferCommitAckMsg& out) {
    return read_authority_transfer_commit_ack_fields(data, len, out);
}
bool deserialize_authority_revoke(const uint8_t* data, size_t len, AuthorityRevokeMsg& out) {
    return read_authority_revoke_fields(data, len, out);
}
bool read_authority_revoke_ack(const uint8_t* data, size_t len, AuthorityRevokeAckMsg& out) {
    return read_authority_revoke_ack_fields(data, len, out);
}
bool deserialize_proxied_client_input(const uint8_t* data, size_t len, ProxiedClientInputMsg& out) {
    return read_proxied_client_input_fields(data, len, out);
}
bool deserialize_proxied_player_snapshot(const uint8_t* data, size_t len, ProxiedPlayerSnapshotMsg& out) {
    return read_proxied_player_snapshot_fields(data, len, out);
}
bool deserialize_proxied_snapshot_chunk(const uint8_t* data, size_t len, ProxiedSnapshotChunkMsg& out) {
    return read_proxied_snapshot_chunk_fields(data, len, out) && out.chunk_count >= 1 &&
           out.chunk_count <= kMeshMaxChunks && out.chunk_index < out.chunk_count;
}
bool deserialize_proxied_region_transfer(const uint8_t* data, size_t len, ProxiedRegionTransferMsg& out) {
    return read_proxied_region_transfer_fields(data, len, out);
}
bool deserialize_proxied_player_disconnect(const uint8_t* data, size_t len, ProxiedPlayerDisconnectMsg& out) {
    return read_proxied_player_disconnect_fields(data, len, out);
}

}  // namespace tw::mesh_wire
