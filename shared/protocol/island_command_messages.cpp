/*
 * Encodes and decodes four island messages: raid fortress actions, personal island actions, island
 * RTS commands and arrival receipts. Writers and readers share one field order per message, and
 * the two messages that command units end in a count byte followed by 16-bit ids. Writers cut long
 * lists to their cap, but readers reject a count above it. Readers store fields as they pass, so
 * after a false return the output can mix new values with those it held before.
 */
#include "shared/protocol/island_command_messages.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

void write_vec3(ByteWriter& w, const Vec3& v) {
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
}

// Does no range test of its own, so the readers that call it check the result with finite3 before
// they accept the message.
Vec3 read_vec3(ByteReader& r) {
    Vec3 v;
    v.x = r.f32();
    v.y = r.f32();
    v.z = r.f32();
    return v;
}


// The count as the smaller of the list size and its cap, then that many leading ids.
void write_unit_ids(ByteWriter& w, const std::vector<uint16_t>& ids, size_t cap) {
    const size_t n = std::min(ids.size(), cap);
    // The count travels in one byte, so cap must stay at 255 or below. With a cap and list of 300
    // the byte would say 44 while 300 ids followed.
    w.u8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) w.u16(ids[i]);
}

}  // namespace

std::vector<uint8_t> serialize_raid_fortress_action(const RaidFortressActionMsg& m) {
    ByteWriter w(kMsgHeaderSize + 27 + kRaidNameMax + kRaidAuxTagMax);
    w.header(MsgType::RaidFortressAction);
    w.u8(m.action);
    w.u64(m.target_id);
    w.u32(m.aux_value);
    w.i32(m.chart_x);
    w.i32(m.chart_y);
    w.str(m.name, kRaidNameMax);
    w.str(m.aux_tag, kRaidAuxTagMax);
    return w.take();
}

bool deserialize_raid_fortress_action(const uint8_t* data, size_t len, RaidFortressActionMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::RaidFortressAction)) return false;
    const uint8_t action = r.u8();
    // Tested on a local first, so an action out of range leaves the output untouched.
    if (action > kRaidFortressActionMax) return false;
    out.action = action;
    out.target_id = r.u64();
    out.aux_value = r.u32();
    out.chart_x = r.i32();
    out.chart_y = r.i32();
    out.name = r.str(kRaidNameMax);
    // A refused name ends the decode before the tag is read; the fields above and the name have
    // been assigned by then.
    if (r.refused) return false;
    out.aux_tag = r.str(kRaidAuxTagMax);
    if (r.refused) return false;
    return r.ok;
}

std::vector<uint8_t> serialize_personal_island_action(const PersonalIslandActionMsg& m) {
    // Uses the same limit as write_unit_ids below, so the reserved size matches the ids written,
    // two bytes each.
    const size_t units = std::min(m.unit_ids.size(), kIslandActionUnitsMax);
    ByteWriter w(kMsgHeaderSize + 48 + 2 * units);
    w.header(MsgType::PersonalIslandAction);
    w.u8(m.action);
    w.u64(m.target_id);
    w.u16(m.index);
    w.u8(m.trap_kind);
    write_vec3(w, m.pos);
    w.f32(m.yaw);
    w.u8(m.building_kind);
    w.u8(m.worker_role);
    w.u8(m.order_kind);
    write_vec3(w, m.end_pos);
    write_unit_ids(w, m.unit_ids, kIslandActionUnitsMax);
    return w.take();
}

bool deserialize_personal_island_action(const uint8_t* data, size_t len,
                                        PersonalIslandActionMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::PersonalIslandAction)) return false;
    const uint8_t action = r.u8();
    if (action > kPersonalIslandActionMax) return false;
    out.action = action;
    out.target_id = r.u64();
    out.index = r.u16();
    // The trap kind is folded into range, while the building, role and order bytes further down
    // fail the message when too high.
    out.trap_kind = static_cast<uint8_t>(r.u8() % kIslandTrapKindCount);
    out.pos = read_vec3(r);
    out.yaw = r.f32();
    const uint8_t building = r.u8();
    if (building > kIslandBuildingKindMax) return false;
    out.building_kind = building;
    const uint8_t role = r.u8();
    if (role > kIslandWorkerRoleMax) return false;
    out.worker_role = role;
    const uint8_t order = r.u8();
    if (order > kIslandOrderKindMax) return false;
    out.order_kind = order;
    out.end_pos = read_vec3(r);

    // A message that stops before its count byte also empties the list, so ids from an earlier
    // decode do not linger. The other failures above and the count check below leave the old list
    // in place.
    if (!r.has(1)) {
        out.unit_ids.clear();
        return false;
    }
    const uint8_t count = r.u8();
    if (count > kIslandActionUnitsMax) return false;
    // The cap check above bounds this allocation. Whether all the ids were present is left to r.ok
    // in the final test.
    out.unit_ids.resize(count);
    for (uint16_t& id : out.unit_ids) id = r.u16();

    // Positions and yaw are judged only here, after everything has been stored, so a NaN
    // coordinate gives false with the output already filled.
    return r.ok && finite3(out.pos) && std::isfinite(out.yaw) && finite3(out.end_pos);
}

std::vector<uint8_t> serialize_island_rts_command(const IslandRtsCommandMsg& m) {
    const size_t units = std::min(m.unit_ids.size(), kRtsCommandUnitsMax);
    // The fixed part is the same constant the reader demands as its minimum length, so a new fixed
    // field has to raise it.
    ByteWriter w(kRtsCommandMinBytes + 2 * units);
    w.header(MsgType::IslandRtsCommand);
    w.u8(m.command);
    w.u8(m.aux_kind);
    w.u8(m.blueprint);
    w.u8(m.material);
    w.u8(m.worker_role);
    w.u8(m.order_kind);
    w.u16(m.building_id);
    w.u64(m.target_entity);
    write_vec3(w, m.pos);
    w.f32(m.yaw);
    w.boolean(m.aux_flag);
    write_unit_ids(w, m.unit_ids, kRtsCommandUnitsMax);
    return w.take();
}

bool deserialize_island_rts_command(const uint8_t* data, size_t len, IslandRtsCommandMsg& out) {
    // Every fixed field must be there before anything is stored.
    if (len < kRtsCommandMinBytes) return false;
    ByteReader r(data, len);
    if (!r.header(MsgType::IslandRtsCommand)) return false;
    const uint8_t command = r.u8();
    if (command > kIslandRtsCommandMax) return false;
    out.command = command;
    out.aux_kind = static_cast<uint8_t>(r.u8() % kRtsAuxKindCount);
    out.blueprint = r.u8();
    const uint8_t material = r.u8();
    if (material > kRtsMaterialMax) return false;
    out.material = material;
    out.worker_role = r.u8();
    const uint8_t order = r.u8();
    if (order > kRtsOrderKindMax) return false;
    out.order_kind = order;
    out.building_id = r.u16();
    out.target_entity = r.u64();
    out.pos = read_vec3(r);
    out.yaw = r.f32();
    // Stops a NaN or infinite placement before the flag and the unit list are touched.
    if (!finite3(out.pos) || !std::isfinite(out.yaw)) return false;
    out.aux_flag = r.u8() != 0;

    const uint8_t count = r.u8();
    // Both the cap and the bytes present are checked before the resize: a count of 3 needs 6 more
    // bytes. A short message therefore keeps the previous list, and the loop below has its data.
    if (count > kRtsCommandUnitsMax || !r.has(2u * count)) return false;
    out.unit_ids.resize(count);
    for (uint16_t& id : out.unit_ids) id = r.u16();
    return r.ok;
}

std::vector<uint8_t> serialize_personal_island_arrival_receipt(
    const PersonalIslandArrivalReceiptMsg& m) {
    ByteWriter w(kMsgHeaderSize + 3 + std::min(m.island_id.size(), kIslandIdMax) +
                 std::min(m.cargo_arrival_token.size(), kCargoArrivalTokenMax));
    w.header(MsgType::PersonalIslandArrivalReceipt);
    w.str(m.island_id, kIslandIdMax);
    w.long_str(m.cargo_arrival_token, kCargoArrivalTokenMax);
    return w.take();
}

bool deserialize_personal_island_arrival_receipt(const uint8_t* data, size_t len,
                                                 PersonalIslandArrivalReceiptMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::PersonalIslandArrivalReceipt)) return false;
    out.island_id = r.str(kIslandIdMax);
    // The token is read only after an accepted island id, so a refusal here leaves the output's
    // earlier token as it was.
    if (r.refused) return false;
    out.cargo_arrival_token = r.long_str(kCargoArrivalTokenMax);
    if (r.refused) return false;
    return r.ok;
}

}  // namespace tw
