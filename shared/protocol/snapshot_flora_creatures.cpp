// Flora blob, grapple and sea-creature section of the world snapshot.
// Interim form of the flora, grapple and sea-creature section: revision and
// blob, no grapples, no creature blocks; replaced when that section is built.
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

constexpr size_t kMaxGrapples = 16;

}  // namespace

void write_flora_creatures_section(SnapWriter& w, const WorldSnapshotMsg& m) {
    const size_t n = m.flora_blob.size() < kMaxFloraBlobBytes ? m.flora_blob.size() : kMaxFloraBlobBytes;
    RawPut c = w.claim(4 + 2 + n + 2 + 1);
    c.u32(m.flora_revision);
    c.u16(static_cast<uint16_t>(n));
    c.bytes(m.flora_blob.data(), n);
    c.u16(0);  // grapples
    c.u8(pets_viewer_optional_bits(m));  // bits 0-2 (kraken, whale, delve) not sent yet
    w.commit(c);
    write_pets_viewer_blocks(w, m);
}

SectionRead read_flora_creatures_section(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() == 0) return SectionRead::End;
    if (r.remaining() < 6) return SectionRead::Refuse;
    m.flora_revision = r.u32();
    const size_t len = r.u16();
    if (len > kMaxFloraBlobBytes || len > r.remaining()) return SectionRead::Refuse;
    m.flora_blob.assign(r.data + r.pos, r.data + r.pos + len);
    r.pos += len;
    size_t grapples = 0;
    if (!read_count_u16(r, kMaxGrapples, grapples) || grapples != 0) return SectionRead::Refuse;
    const uint8_t optional_blocks = r.u8();
    if ((optional_blocks & 7u) != 0) return SectionRead::Refuse;  // creature blocks not readable yet
    return read_pets_viewer_blocks(r, optional_blocks, m);
}

}  // namespace tw
