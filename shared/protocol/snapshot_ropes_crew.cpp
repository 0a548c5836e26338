// Rope, slick, strut and crew section of the world snapshot.
// Interim form of the rope, slick, strut and crew section: empty lists and
// the intensity byte; replaced when that section is built.
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

constexpr size_t kMaxRopes = 64;
constexpr size_t kMaxSlicks = 24;
constexpr size_t kMaxStruts = 16;
constexpr size_t kMaxCrew = 8;
constexpr size_t kDoorBytes = 5;

}  // namespace

void write_ropes_crew_section(SnapWriter& w, const WorldSnapshotMsg& m) {
    RawPut c = w.claim(8);
    c.u16(0);  // ropes
    c.u16(0);  // slicks
    c.u16(0);  // struts
    c.u8(m.intensity);
    c.u8(0);   // crew
    w.commit(c);
}

SectionRead read_ropes_crew_section(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() == 0) return SectionRead::End;  // the tail gate
    for (size_t cap : {kMaxRopes, kMaxSlicks, kMaxStruts}) {
        size_t n = 0;
        if (!read_count_u16(r, cap, n) || n != 0) return SectionRead::Refuse;  // records not readable yet
    }
    m.intensity = r.u8();
    size_t crew = 0;
    if (!read_count_u8(r, kMaxCrew, crew) || crew != 0) return SectionRead::Refuse;
    if (r.remaining() < kDoorBytes) return SectionRead::Refuse;
    return SectionRead::Continue;
}

}  // namespace tw
