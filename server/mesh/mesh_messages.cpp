// The mesh packets that keep neighbouring pods consistent without moving
// authority: halo snapshots, projectile hand-offs, cross-cell hits and
// events, cell loads and the leader's topology.
#include "server/mesh/mesh_wire.h"
#include "server/mesh/mesh_wire_io.h"

namespace tw::mesh_wire {

namespace {

using detail::read_packet;
using detail::write_packet;

// The limits below are applied after a packet has been read, never when one is written.
constexpr uint8_t kMmProjectileModeMask = 3;
constexpr uint8_t kMmProjectileKindCount = 22;
constexpr uint8_t kMmCodeByteCount = 41;
constexpr uint8_t kMmMaxCountByte = 12;
constexpr uint8_t kMmBoneCount = 12;

// The field functions here are templates over the stream and the message, so one list describes
// both writing and reading. The order of the calls is the packet layout, and the sender and
// receiver must agree on it.
template <class IO, class M> void mm_halo_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u32(m.tick);
    io.u32(m.sequence);
    // The lambda describes one element and is generic for the same reason as the function around
    // it. The cap belongs to the list, and the entities come before the ships.
    io.list(m.entities, kMeshMaxHaloEntities, [](auto& x, auto& e) {
        x.pos(e.pos);
        x.u32(e.authority_epoch);
        x.u8(e.kind);
        x.combatant(e.state);
    });
    io.list(m.ships, kMeshMaxHaloShips, [](auto& x, auto& s) { x.ship(s); });
}

template <class IO, class M> void mm_handoff_fields(IO& io, M& m) {
    io.u64(m.message_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.pos(m.crossing_pos);
    io.u64(m.projectile_id);
    io.u64(m.owner_entity_id);
    io.u8(m.mode);
    io.u8(m.projectile_kind);
    io.vec3(m.crossing_point);
    io.vec3(m.velocity);
    io.f32(m.extra_f32_1);
    io.u8(m.extra_u8_1);
    io.u8(m.extra_u8_2);
    io.f32(m.timer_s);
    io.f32(m.extra_f32_2);
    io.boolean(m.extra_flag_1);
    io.f32(m.extra_f32_3);
    io.f32(m.gravity);
    io.f32(m.extra_f32_5);
    io.boolean(m.extra_flag_2);
    io.boolean(m.extra_flag_3);
    io.boolean(m.extra_flag_4);
    io.u8(m.extra_u8_3);
    io.u8(m.extra_u8_4);
    io.vec3(m.extra_vec);
    io.u64(m.extra_u64);
    // The owner's combatant record travels inside the message, so the receiving pod gets the
    // owner's state together with the projectile.
    io.combatant(m.owner_state);
}

template <class IO, class M> void mm_hit_claim_fields(IO& io, M& m) {
    io.u64(m.message_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u32(m.aux_u32);
    io.u64(m.attacker_entity_id);
    io.u64(m.aux_id);
    io.u64(m.target_entity_id);
    // The attacker's record sits in the middle of the claim, before the bone and the hit geometry,
    // so a change to the combatant layout shifts every field after it.
    io.combatant(m.attacker_state);
    io.u8(m.bone);
    io.pos(m.hit_pos);
    io.vec3(m.hit_dir);
    io.f32(m.hit_factor);
    io.vec3(m.hit_vector);
    io.boolean(m.hit_flag);
}

template <class IO, class M> void mm_combat_event_fields(IO& io, M& m) {
    io.u64(m.message_id);
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u32(m.event.tick);
    io.enum8(m.event.kind);
    io.u64(m.event.actor_id);
    io.u64(m.event.target_id);
    io.vec3(m.event.pos);
    io.u8(m.event.detail);
    io.f32(m.event.value);
    io.str(m.event.text);
    io.boolean(m.apply_parry_stun);
    // The id is sent whether or not apply_parry_stun is set, so the layout does not depend on the
    // flag.
    io.u64(m.parry_stun_entity_id);
}

template <class IO, class M> void mm_load_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u32(m.tick);
    // Both halves of a load pair are 32 bits wide, unlike the topology pairs below, whose second
    // half is 16 bits.
    io.list(m.loads, kMeshMaxLoadPairs, [](auto& x, auto& p) {
        x.u32(p.first);
        x.u32(p.second);
    });
}

template <class IO, class M> void mm_topology_fields(IO& io, M& m) {
    io.u16(m.source_pod);
    io.u16(m.target_pod);
    io.u32(m.topology_version);
    io.u8(m.base_depth);
    io.list(m.leaves, kMeshMaxTopologyLeaves, [](auto& x, auto& p) {
        // Each leaf is a 32-bit value followed by a 16-bit one, and base_depth is sent once for
        // the whole list.
        x.u32(p.first);
        x.u16(p.second);
    });
}

}  // namespace

Bytes serialize_halo_snapshot(const HaloSnapshotPacket& m) {
    // A function template cannot be passed as an argument by its bare name, so a generic lambda
    // wraps it and lets write_packet choose the stream type. The kind named here must match the
    // one in the deserializer.
    return write_packet(MeshPacketKind::HaloSnapshot, m, [](auto& io, auto& r) { mm_halo_fields(io, r); });
}
bool deserialize_halo_snapshot(const uint8_t* data, size_t len, HaloSnapshotPacket& out) {
    // Runs the same field list as the serializer, this time filling out. No further limits are
    // applied to the packet here.
    return read_packet(MeshPacketKind::HaloSnapshot, data, len, out, [](auto& io, auto& r) { mm_halo_fields(io, r); });
}

Bytes serialize_projectile_handoff(const ProjectileHandoffMsg& m) {
    return write_packet(MeshPacketKind::ProjectileHandoff, m, [](auto& io, auto& r) { mm_handoff_fields(io, r); });
}
bool deserialize_projectile_handoff(const uint8_t* data, size_t len, ProjectileHandoffMsg& out) {
    // The corrections below run only once the whole packet has been read; on failure out is left
    // without them.
    if (!read_packet(MeshPacketKind::ProjectileHandoff, data, len, out,
                     [](auto& io, auto& r) { mm_handoff_fields(io, r); }))
        return false;
    // Masks and modulos bring the codes into range without dropping the message: mode 7 becomes 3,
    // kind 25 becomes 25 % 22 = 3, and an extra_u8_3 of 43 becomes 2.
    out.mode &= kMmProjectileModeMask;
    out.projectile_kind = static_cast<uint8_t>(out.projectile_kind % kMmProjectileKindCount);
    out.extra_u8_3 = static_cast<uint8_t>(out.extra_u8_3 % kMmCodeByteCount);
    // This one is capped at 12 and not wrapped, so 13 becomes 12 and not a small number.
    if (out.extra_u8_4 > kMmMaxCountByte) out.extra_u8_4 = kMmMaxCountByte;
    return true;
}

Bytes serialize_cross_cell_hit_claim(const CrossCellHitClaimMsg& m) {
    return write_packet(MeshPacketKind::CrossCellHitClaim, m, [](auto& io, auto& r) { mm_hit_claim_fields(io, r); });
}
bool deserialize_cross_cell_hit_claim(const uint8_t* data, size_t len, CrossCellHitClaimMsg& out) {
    if (!read_packet(MeshPacketKind::CrossCellHitClaim, data, len, out,
                     [](auto& io, auto& r) { mm_hit_claim_fields(io, r); }))
        return false;
    // Brings the bone into 0-11, so 14 becomes 2 and the claim is still accepted.
    out.bone = static_cast<uint8_t>(out.bone % kMmBoneCount);
    return true;
}

Bytes serialize_cross_cell_combat_event(const CrossCellCombatEventMsg& m) {
    return write_packet(MeshPacketKind::CrossCellCombatEvent, m,
                        [](auto& io, auto& r) { mm_combat_event_fields(io, r); });
}
bool deserialize_cross_cell_combat_event(const uint8_t* data, size_t len, CrossCellCombatEventMsg& out) {
    // The event is returned as read, with no range limits added in this function.
    return read_packet(MeshPacketKind::CrossCellCombatEvent, data, len, out,
                       [](auto& io, auto& r) { mm_combat_event_fields(io, r); });
}

Bytes serialize_cell_load_report(const CellLoadReportMsg& m) {
    return write_packet(MeshPacketKind::CellLoadReport, m, [](auto& io, auto& r) { mm_load_fields(io, r); });
}
bool deserialize_cell_load_report(const uint8_t* data, size_t len, CellLoadReportMsg& out) {
    // The pairs are passed on as sent, in the sender's order; duplicates are not looked for here,
    // and an empty list is not refused by this function.
    return read_packet(MeshPacketKind::CellLoadReport, data, len, out, [](auto& io, auto& r) { mm_load_fields(io, r); });
}

Bytes serialize_mesh_topology(const MeshTopologyMsg& m) {
    return write_packet(MeshPacketKind::MeshTopology, m, [](auto& io, auto& r) { mm_topology_fields(io, r); });
}
bool deserialize_mesh_topology(const uint8_t* data, size_t len, MeshTopologyMsg& out) {
    // A topology without leaves is refused even when the packet itself reads well, so a caller
    // that gets true has at least one leaf. The serializer does not check this, so an empty
    // topology can be sent but will not be accepted. On false, out may already have been
    // overwritten.
    return read_packet(MeshPacketKind::MeshTopology, data, len, out,
                       [](auto& io, auto& r) { mm_topology_fields(io, r); }) &&
           !out.leaves.empty();
}

}  // namespace tw::mesh_wire
