#pragma once
// Encoding and decoding of the pod mesh's packets: the 7-byte header ("HMTW",
// version 1, kind), the field encodings and one serialiser and deserialiser
// per kind. Serialisers never fail; deserialisers reset the record to its
// defaults, refuse a short or malformed packet (false) and correct
// out-of-range enumeration bytes instead of failing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/mesh/mesh_records.h"
#include "shared/protocol/wire.h"

namespace tw {

void write_world_pos_mm10(ByteWriter& w, const WorldPosMm10& p);

namespace mesh_wire {

using Bytes = std::vector<uint8_t>;

// The kind of a packet whose header is sound; false for anything else
// (short, wrong magic or version, kind 0, 3 or above 18).
bool peek_kind(const uint8_t* data, size_t len, MeshPacketKind& kind);

// Field readers: check the room, advance pos, false when the data ends early.
bool r_u64(const uint8_t* data, size_t len, size_t& pos, uint64_t& out);
bool r_vec3(const uint8_t* data, size_t len, size_t& pos, Vec3& out);
bool r_str(const uint8_t* data, size_t len, size_t& pos, std::string& out);
bool r_cstr(const uint8_t* data, size_t len, size_t& pos, char* out, size_t capacity);
bool r_item(const uint8_t* data, size_t len, size_t& pos, InventoryItem& out);
bool r_combatant(const uint8_t* data, size_t len, size_t& pos, CombatantState& out);
bool r_ship(const uint8_t* data, size_t len, size_t& pos, ShipState& out);

// Field writers: append, never fail.
void w_cstr(ByteWriter& w, const char* text, size_t capacity);
void w_combatant(ByteWriter& w, const CombatantState& c);
void w_ship(ByteWriter& w, const ShipState& s);

Bytes serialize_halo_snapshot(const HaloSnapshotPacket& m);
bool deserialize_halo_snapshot(const uint8_t* data, size_t len, HaloSnapshotPacket& out);
Bytes serialize_projectile_handoff(const ProjectileHandoffMsg& m);
bool deserialize_projectile_handoff(const uint8_t* data, size_t len, ProjectileHandoffMsg& out);
Bytes serialize_cross_cell_hit_claim(const CrossCellHitClaimMsg& m);
bool deserialize_cross_cell_hit_claim(const uint8_t* data, size_t len, CrossCellHitClaimMsg& out);
Bytes serialize_cross_cell_combat_event(const CrossCellCombatEventMsg& m);
bool deserialize_cross_cell_combat_event(const uint8_t* data, size_t len, CrossCellCombatEventMsg& out);
Bytes serialize_cell_load_report(const CellLoadReportMsg& m);
bool deserialize_cell_load_report(const uint8_t* data, size_t len, CellLoadReportMsg& out);
Bytes serialize_mesh_topology(const MeshTopologyMsg& m);
bool deserialize_mesh_topology(const uint8_t* data, size_t len, MeshTopologyMsg& out);

// True when every list and text of a carried session is within the cap its
// reader applies; the bus sends no offer whose session is not.
bool session_carry_fits(const MeshSessionCarry& s);
Bytes serialize_authority_transfer(const AuthorityTransferMsg& m);
bool deserialize_authority_transfer(const uint8_t* data, size_t len, AuthorityTransferMsg& out);
Bytes serialize_authority_transfer_ack(const AuthorityTransferAckMsg& m);
bool deserialize_authority_transfer_ack(const uint8_t* data, size_t len, AuthorityTransferAckMsg& out);
Bytes serialize_authority_transfer_commit(const AuthorityTransferCommitMsg& m);
bool deserialize_authority_transfer_commit(const uint8_t* data, size_t len, AuthorityTransferCommitMsg& out);
Bytes serialize_authority_transfer_commit_ack(const AuthorityTransferCommitAckMsg& m);
// The bus reads kinds 18 and 15 in place with these.
bool read_authority_transfer_commit_ack(const uint8_t* data, size_t len, AuthorityTransferCommitAckMsg& out);
Bytes serialize_authority_revoke(const AuthorityRevokeMsg& m);
bool deserialize_authority_revoke(const uint8_t* data, size_t len, AuthorityRevokeMsg& out);
Bytes serialize_authority_revoke_ack(const AuthorityRevokeAckMsg& m);
bool read_authority_revoke_ack(const uint8_t* data, size_t len, AuthorityRevokeAckMsg& out);
Bytes serialize_proxied_client_input(const ProxiedClientInputMsg& m);
bool deserialize_proxied_client_input(const uint8_t* data, size_t len, ProxiedClientInputMsg& out);
Bytes serialize_proxied_player_snapshot(const ProxiedPlayerSnapshotMsg& m);
bool deserialize_proxied_player_snapshot(const uint8_t* data, size_t len, ProxiedPlayerSnapshotMsg& out);
Bytes serialize_proxied_snapshot_chunk(const ProxiedSnapshotChunkMsg& m);
bool deserialize_proxied_snapshot_chunk(const uint8_t* data, size_t len, ProxiedSnapshotChunkMsg& out);
Bytes serialize_proxied_region_transfer(const ProxiedRegionTransferMsg& m);
bool deserialize_proxied_region_transfer(const uint8_t* data, size_t len, ProxiedRegionTransferMsg& out);
Bytes serialize_proxied_player_disconnect(const ProxiedPlayerDisconnectMsg& m);
bool deserialize_proxied_player_disconnect(const uint8_t* data, size_t len, ProxiedPlayerDisconnectMsg& out);

}  // namespace mesh_wire
}  // namespace tw
