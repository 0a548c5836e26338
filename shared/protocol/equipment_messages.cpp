/*
 * Turns equipment actions, mercenary hires and sea-chart pins into byte messages and back. Each
 * writer puts down a header with the message type and then its fields in a fixed order, which the
 * matching reader repeats, so a field moved in one has to move in the other. The equipment and
 * chart readers fold some bytes into range, while the hire reader rejects bad ones. Output is
 * filled along the way, so it counts only when the reader returns true.
 */
#include "shared/protocol/equipment_messages.h"

#include <algorithm>

namespace tw {

std::vector<uint8_t> serialize_equip_action(const EquipActionMsg& m) {
    ByteWriter w(kMsgHeaderSize + 11 + kEquipNameMax + 1);
    w.header(MsgType::EquipAction);
    w.u8(m.action);
    w.u8(m.choice);
    w.u8(m.source_slot);
    w.u8(m.target_kind);
    w.u8(m.target_slot);
    w.u8(m.store);
    w.u16(m.index);
    w.u16(m.item_def_id);
    w.str(m.name, kEquipNameMax);
    // Has to stay behind the name: the reader recognises a message without it by finding no bytes
    // left there.
    w.u8(m.amount);
    return w.take();
}

bool deserialize_equip_action(const uint8_t* data, size_t len, EquipActionMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::EquipAction)) return false;
    // An unknown code does not fail the message but folds into the table: 40 becomes 2,
    // UnequipToPack.
    out.action = static_cast<uint8_t>(r.u8() % kEquipActionCount);
    out.choice = r.u8();
    out.source_slot = r.u8();
    out.target_kind = static_cast<uint8_t>(r.u8() % kEquipTargetKindCount);
    out.target_slot = r.u8();
    out.store = r.u8();
    out.index = r.u16();
    out.item_def_id = r.u16();
    out.name = r.str(kEquipNameMax);
    if (r.refused) return false;
    // Added later: an older request without it still decodes.
    out.amount = r.remaining() > 0 ? r.u8() : 0;
    return r.ok;
}

std::vector<uint8_t> serialize_hire_mercenary(const HireMercenaryMsg& m) {
    ByteWriter w(kMsgHeaderSize + 4 + kMercNameMax);
    w.header(MsgType::HireMercenary);
    w.u8(static_cast<uint8_t>(m.merc_class));
    w.u8(m.loadout);
    w.u8(m.request);
    w.str(m.name, kMercNameMax);
    return w.take();
}

bool deserialize_hire_mercenary(const uint8_t* data, size_t len, HireMercenaryMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::HireMercenary)) return false;
    const uint8_t merc_class = r.u8();
    const uint8_t loadout = r.u8();
    const uint8_t request = r.u8();
    out.name = r.str(kMercNameMax);
    if (!r.ok) return false;
    // These two checks hold for dismissals as well, whereas the class is tested only for a hire:
    // class 3 fails with request 0 but passes with request 1.
    if (request > kMercRequestDismissAll || loadout >= kLoadoutCount) return false;
    if (request == kMercRequestHire &&
        (merc_class == 0 || merc_class > static_cast<uint8_t>(MercenaryClass::NamedHire))) {
        return false;
    }
    // A dismissal carries whatever class byte was sent.
    out.merc_class = static_cast<MercenaryClass>(merc_class);
    out.loadout = loadout;
    out.request = request;
    return true;
}

std::vector<uint8_t> serialize_pin_sea_chart(const PinSeaChartMsg& m) {
    // Both strings are counted at the smaller of their length and their cap, since no more than
    // the cap is written.
    ByteWriter w(kMsgHeaderSize + 16 + std::min(m.label.size(), kChartLabelMax) +
                 std::min(m.chart_ticket.size(), kChartTicketMax));
    w.header(MsgType::PinSeaChart);
    w.u8(m.pin_kind);
    w.i32(m.chart_x);
    w.i32(m.chart_y);
    w.str(m.label, kChartLabelMax);
    w.long_str(m.chart_ticket, kChartTicketMax);
    w.boolean(m.raid);
    w.u8(m.raid_boss);
    w.u8(m.raid_party_cap);
    return w.take();
}

bool deserialize_pin_sea_chart(const uint8_t* data, size_t len, PinSeaChartMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::PinSeaChart)) return false;
    out.pin_kind = r.u8() & 3u;
    out.chart_x = r.i32();
    out.chart_y = r.i32();
    out.label = r.str(kChartLabelMax);
    if (r.refused) return false;
    out.chart_ticket = r.long_str(kChartTicketMax);
    if (r.refused) return false;
    out.raid = r.u8() != 0;
    // Folded, not refused: a byte of 5 becomes 2, kRaidBossLichEmperor.
    out.raid_boss = static_cast<uint8_t>(r.u8() % 3u);
    out.raid_party_cap = r.u8();
    return r.ok;
}

}  // namespace tw
