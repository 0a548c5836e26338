/*
 * Converts the sea registrar's requests and its answer, a status with occupied parcels and
 * archived deeds, to bytes and back. Coordinates and deed stages outside their range are moved to
 * the nearest limit, while list counts above their cap refuse the message. Decoding writes
 * straight into the caller's message without resetting it first, so after a false result past the
 * header it may mix old and new values.
 */
#include "shared/protocol/sea_registrar_messages.h"

#include <algorithm>

namespace tw {

namespace {

int16_t read_hex_coord(ByteReader& r) {
    // Clamped while still 32 bits wide; casting first would wrap, turning 70000 into 4464, a
    // believable but wrong coordinate.
    return static_cast<int16_t>(std::clamp(r.i32(), -kHexCoordLimit, kHexCoordLimit));
}

// Used when writing and when reading, so both ends hold a stage within the limits even if the
// other side did not fold it.
uint8_t fold_stage(uint8_t stage) {
    return std::clamp(stage, kDeedStageMin, kDeedStageMax);
}

}  // namespace

std::vector<uint8_t> serialize_sea_registrar_action(const SeaRegistrarActionMsg& m) {
    ByteWriter w(kMsgHeaderSize + 12 + kRegistrarIslandNameMax + kArchivedDeedIdMax);
    w.header(MsgType::SeaRegistrarAction);
    w.u8(m.action);
    w.i32(m.q);
    w.i32(m.r);
    w.boolean(m.guild_deed);
    w.str(m.island_name, kRegistrarIslandNameMax);
    w.str(m.archived_deed_id, kArchivedDeedIdMax);
    return w.take();
}

bool deserialize_sea_registrar_action(const uint8_t* data, size_t len, SeaRegistrarActionMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::SeaRegistrarAction)) return false;
    // An action byte past the last one wraps round instead of being refused: a byte equal to the
    // count becomes action 0.
    out.action = static_cast<uint8_t>(r.u8() % kSeaRegistrarActionCount);
    out.q = read_hex_coord(r);
    out.r = read_hex_coord(r);
    out.guild_deed = r.u8() != 0;
    out.island_name = r.str(kRegistrarIslandNameMax);
    // Checked after each text, so a refused one ends the decode before later fields are read.
    if (r.refused) return false;
    out.archived_deed_id = r.str(kArchivedDeedIdMax);
    if (r.refused) return false;
    return r.ok;
}

std::vector<uint8_t> serialize_sea_registrar_state(const SeaRegistrarStateMsg& m) {
    // Counts and loops both use these capped sizes, so the count sent matches the entries that
    // follow; surplus entries at the end of a list are left out.
    const size_t parcels = std::min(m.parcels.size(), kRegistrarParcelsMax);
    const size_t deeds = std::min(m.archived_deeds.size(), kRegistrarArchivedMax);
    ByteWriter w(kMsgHeaderSize + 19 + kRegistrarStatusMax + parcels * (12 + 2 + kOwnerLabelCap + kLandmassNameCap) +
                 deeds * (15 + kArchivedDeedIdMax + kDeedNameMax));
    w.header(MsgType::SeaRegistrarState);
    w.boolean(m.ok);
    w.boolean(m.has_parcel);
    w.i32(m.q);
    w.i32(m.r);
    w.u32(m.wallet_gold);
    w.str(m.status_text, kRegistrarStatusMax);
    w.u16(static_cast<uint16_t>(parcels));
    for (size_t i = 0; i < parcels; ++i) {
        const SeaRegistrarOccupiedParcelNet& p = m.parcels[i];
        w.i32(p.q);
        w.i32(p.r);
        w.boolean(p.guild_owned);
        w.u8(fold_stage(p.stage));
        w.u8(p.parcel_flags);
        w.fixed_cstr(p.owner_label, kOwnerLabelCap);
        w.fixed_cstr(p.landmassName, kLandmassNameCap);
    }
    w.u16(static_cast<uint16_t>(deeds));
    for (size_t i = 0; i < deeds; ++i) {
        const SeaRegistrarArchivedDeedNet& d = m.archived_deeds[i];
        w.str(d.id, kArchivedDeedIdMax);
        w.str(d.name, kDeedNameMax);
        w.boolean(d.guild_owned);
        w.u8(fold_stage(d.stage));
        w.i32(d.previousQ);
        w.i32(d.previousR);
        w.u16(d.starterMineIronRemaining);
    }
    return w.take();
}

bool deserialize_sea_registrar_state(const uint8_t* data, size_t len, SeaRegistrarStateMsg& out) {
    ByteReader r(data, len);
    if (!r.header(MsgType::SeaRegistrarState)) return false;
    out.ok = r.u8() != 0;
    out.has_parcel = r.u8() != 0;
    out.q = read_hex_coord(r);
    out.r = read_hex_coord(r);
    out.wallet_gold = r.u32();
    out.status_text = r.str(kRegistrarStatusMax);
    if (r.refused) return false;

    const uint16_t parcels = r.u16();
    if (parcels > kRegistrarParcelsMax) return false;
    // Entries already in a reused message survive the resize, so the loop has to assign every
    // field; a newly added one left out here would keep its old value.
    out.parcels.resize(parcels);
    for (SeaRegistrarOccupiedParcelNet& p : out.parcels) {
        p.q = read_hex_coord(r);
        p.r = read_hex_coord(r);
        p.guild_owned = r.u8() != 0;
        p.stage = fold_stage(r.u8());  // a missing stage reads 0 and so becomes 1
        p.parcel_flags = r.u8();
        r.fixed(p.owner_label, kOwnerLabelCap);
        r.fixed(p.landmassName, kLandmassNameCap);
    }

    // Tested before the read so that an absent deed count is not taken for an empty list. Clearing
    // removes deeds left from an earlier decode, while the parcels just read stay.
    if (!r.has(2)) {
        out.archived_deeds.clear();
        r.ok = false;
        return false;
    }
    const uint16_t deeds = r.u16();
    if (deeds > kRegistrarArchivedMax) return false;
    out.archived_deeds.resize(deeds);
    // A cut message does not stop this loop. Missing numbers read as 0, with stages folded to 1,
    // and the cap on the count limits the extra rounds; the final r.ok then reports the cut.
    for (SeaRegistrarArchivedDeedNet& d : out.archived_deeds) {
        d.id = r.str(kArchivedDeedIdMax);
        if (r.refused) return false;
        d.name = r.str(kDeedNameMax);
        if (r.refused) return false;
        d.guild_owned = r.u8() != 0;
        d.stage = fold_stage(r.u8());
        d.previousQ = read_hex_coord(r);
        d.previousR = read_hex_coord(r);
        d.starterMineIronRemaining = r.u16();
    }
    return r.ok;
}

}  // namespace tw
