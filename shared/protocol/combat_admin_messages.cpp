/*
 * Packs and unpacks the two messages through ByteWriter and ByteReader. Each reader must take the
 * fields in the order and widths its writer used, since nothing in the bytes names a field. An
 * admin message ends in a tail chosen by the command modulo 15, and both directions look it up in
 * the same table, kAdminTails. The readers fill out as they go, so its contents count only when
 * they return true.
 */
#include "shared/protocol/combat_admin_messages.h"

namespace tw {

namespace {

// What follows the fixed part of an AdminTuning message.
enum class AdminTail : uint8_t { None, Teleport, FoldedParam, RawParam };

// Indexed by the reduced command.
constexpr AdminTail kAdminTails[kAdminCommandCount] = {
    AdminTail::None,        AdminTail::None,        AdminTail::None,
    AdminTail::None,        AdminTail::None,        AdminTail::Teleport,
    AdminTail::FoldedParam, AdminTail::None,        AdminTail::None,
    AdminTail::FoldedParam, AdminTail::FoldedParam, AdminTail::FoldedParam,
    AdminTail::FoldedParam, AdminTail::FoldedParam, AdminTail::RawParam,
};

}  // namespace

std::vector<uint8_t> serialize_event(const CombatEventMsg& m) {
    // Room for the largest event: the header, 38 fixed bytes (4 + 1 + 8 + 8 + 12 + 1 + 4), the
    // length byte and 48 bytes of text.
    ByteWriter w(kMsgHeaderSize + kCombatEventBodyBytes + 1 + kCombatEventTextMax);
    w.header(MsgType::CombatEvent);
    w.u32(m.tick);
    w.u8(static_cast<uint8_t>(m.kind));
    w.u64(m.actor_id);
    w.u64(m.target_id);
    w.f32(m.pos.x);
    w.f32(m.pos.y);
    w.f32(m.pos.z);
    w.u8(m.detail);
    w.f32(m.value);
    w.str(m.text, kCombatEventTextMax);
    return w.take();
}

bool deserialize_event(const uint8_t* data, size_t len, CombatEventMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::CombatEvent)) return false;
    out.tick = r.u32();
    out.kind = static_cast<CombatEventKind>(r.u8());
    out.actor_id = r.u64();
    out.target_id = r.u64();
    out.pos.x = r.f32();
    out.pos.y = r.f32();
    out.pos.z = r.f32();
    out.detail = r.u8();
    out.value = r.f32();
    out.text = r.str(kCombatEventTextMax);
    return r.ok;
}

std::vector<uint8_t> serialize_admin(const AdminTuningMsg& m) {
    ByteWriter w(kAdminTeleportBytes);
    w.header(MsgType::AdminTuning);
    w.u8(m.command);
    w.tuning(m.tuning);
    w.anatomy(m.anatomy);
    w.boolean(m.bots_aggressive);
    // A stored command of 20 is written as 20 but gets the teleport tail, because the reader will
    // reduce it to 5.
    switch (kAdminTails[m.command % kAdminCommandCount]) {
        case AdminTail::Teleport:
            w.f32(m.teleport_pos.x);
            w.f32(m.teleport_pos.y);
            w.f32(m.teleport_pos.z);
            w.f32(m.teleport_yaw);
            break;
        case AdminTail::FoldedParam:
        case AdminTail::RawParam:
            w.u8(m.param);
            break;
        case AdminTail::None:
            break;
    }
    return w.take();
}

bool deserialize_admin(const uint8_t* data, size_t len, AdminTuningMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::AdminTuning)) return false;
    // The remainder is at most 14, which keeps the kAdminTails lookup below in bounds.
    out.command = static_cast<uint8_t>(r.u8() % kAdminCommandCount);
    out.tuning = r.tuning();
    out.anatomy = r.anatomy();
    out.bots_aggressive = r.u8() != 0;
    switch (kAdminTails[out.command]) {
        case AdminTail::Teleport:
            out.teleport_pos.x = r.f32();
            out.teleport_pos.y = r.f32();
            out.teleport_pos.z = r.f32();
            out.teleport_yaw = r.f32();
            break;
        case AdminTail::FoldedParam: {
            // A missing byte reads 0 and so folds to 1; the failed read still fails the decode.
            const uint8_t p = r.u8();
            out.param = p <= 1 ? 1 : p;
            break;
        }
        // Unlike the folded case, a 0 is kept as sent. The presence check comes first, so a
        // missing byte leaves out.param unchanged.
        case AdminTail::RawParam:
            if (!r.has(1)) return false;
            out.param = r.u8();
            break;
        // With no tail, param and the teleport fields keep whatever out held before the call.
        case AdminTail::None:
            break;
    }
    return r.ok;
}

}  // namespace tw
