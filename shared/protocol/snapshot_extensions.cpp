// Tagged extension blocks that end the world snapshot.
// Interim form of the tagged extensions: class block without classes,
// structures without buildings or workers; replaced when that section is
// built.
#include "shared/protocol/world_snapshot.h"

namespace tw {
namespace {

constexpr size_t kClassFixedBytes = 11;
constexpr size_t kGoalBytes = 33;
constexpr size_t kStructuresFixedBytes = 20;
constexpr size_t kMaxStructureRecords = 32;
constexpr size_t kMaxLootCorpses = 8;
constexpr size_t kLootCorpseBytes = 20;

bool has_structures(const WorldSnapshotMsg& m) {
    for (uint32_t v : m.structure_values) {
        if (v != 0) return true;
    }
    return m.structure_word != 0;
}

void put_corpse(RawPut& c, const LootCorpseSummaryNet& l) {
    c.u32(l.container_id);
    c.vec3(l.position);
    c.u16(l.gold);
    c.u8(l.claimable_slots);
    c.u8(l.loot_flags);
}

template <class R>
bool get_corpse(R& r, LootCorpseSummaryNet& l) {
    l.container_id = r.u32();
    l.position = get_vec3(r);
    l.gold = r.u16();
    l.claimable_slots = r.u8();
    l.loot_flags = r.u8();
    return true;
}

SectionRead read_class_block(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < kClassFixedBytes) return SectionRead::Refuse;
    m.active_class = static_cast<uint8_t>(r.u8() & 0x0Fu);
    m.class_runtime_bits = r.u8();
    m.class_runtime_tenths = r.u8();
    m.class_value = r.u32();
    for (uint8_t& s : m.class_slots) {
        const uint8_t v = r.u8();
        s = v < 16 ? v : 255;
    }
    const uint8_t classes_included = r.u8();
    return classes_included == 0 ? SectionRead::Continue : SectionRead::Refuse;  // not readable yet
}

SectionRead read_goal_block(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < kGoalBytes) return SectionRead::Refuse;
    m.goal_id = r.u32();
    m.goal_step = r.u8();
    m.goal_step_count = r.u8();
    m.goal_status = r.u8();
    m.goal_ink_mask = r.u8();
    m.goal_flags = r.u8();
    m.marker_a = get_vec3(r);
    m.marker_b = get_vec3(r);
    return SectionRead::Continue;
}

SectionRead read_structures_block(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < kStructuresFixedBytes) return SectionRead::Refuse;
    for (uint32_t& v : m.structure_values) v = r.u32();
    m.structure_word = r.u16();
    size_t n = 0;
    if (!read_count_u16(r, kMaxStructureRecords, n) || n != 0) return SectionRead::Refuse;  // not readable yet
    if (!read_count_u16(r, kMaxStructureRecords, n) || n != 0) return SectionRead::Refuse;  // not readable yet
    return SectionRead::Continue;
}

SectionRead read_loot_corpses(ByteReader& r, WorldSnapshotMsg& m) {
    size_t n = 0;
    if (!read_count_u8(r, kMaxLootCorpses, n)) return SectionRead::Refuse;
    if (r.remaining() < n * kLootCorpseBytes) return SectionRead::Refuse;
    m.loot_corpses.resize(n);
    read_fixed_records<kLootCorpseBytes>(r, m.loot_corpses.data(), n,
                                         [](auto& c, LootCorpseSummaryNet& l) { return get_corpse(c, l); });
    return SectionRead::Continue;
}

}  // namespace

void write_extensions(SnapWriter& w, const WorldSnapshotMsg& m) {
    RawPut c = w.claim(1 + kClassFixedBytes + 1 + kGoalBytes + 1 + kStructuresFixedBytes + 2 + 2 +
                       kMaxLootCorpses * kLootCorpseBytes);
    c.u8(kTagClassBlock);
    c.u8(m.active_class);
    c.u8(m.class_runtime_bits);
    c.u8(m.class_runtime_tenths);
    c.u32(m.class_value);
    for (uint8_t s : m.class_slots) c.u8(s);
    c.u8(0);  // classes_included
    if (m.goal_id != 0 || m.goal_flags != 0) {
        c.u8(kTagGoalBlock);
        c.u32(m.goal_id);
        c.u8(m.goal_step);
        c.u8(m.goal_step_count);
        c.u8(m.goal_status);
        c.u8(m.goal_ink_mask);
        c.u8(m.goal_flags);
        c.vec3(m.marker_a);
        c.vec3(m.marker_b);
    }
    if (has_structures(m)) {
        c.u8(kTagStructuresBlock);
        for (uint32_t v : m.structure_values) c.u32(v);
        c.u16(m.structure_word);
        c.u16(0);  // destructible buildings
        c.u16(0);  // RTS workers
    }
    w.commit(c);
    if (!m.loot_corpses.empty()) {
        RawPut t = w.claim(1);
        t.u8(kTagLootCorpses);
        w.commit(t);
        write_records<uint8_t, kLootCorpseBytes>(w, m.loot_corpses, kMaxLootCorpses, put_corpse);
    }
}

// The blocks are looked for in the order 197, 167, 177, 200. A byte that is
// not the next tag is tried against the later ones; once a block was read
// only later tags count, and any other byte ends the message.
SectionRead read_extensions(ByteReader& r, WorldSnapshotMsg& m) {
    using BlockFn = SectionRead (*)(ByteReader&, WorldSnapshotMsg&);
    static constexpr uint8_t kTags[] = {kTagClassBlock, kTagGoalBlock, kTagStructuresBlock, kTagLootCorpses};
    static constexpr BlockFn kBlocks[] = {read_class_block, read_goal_block, read_structures_block,
                                          read_loot_corpses};
    size_t next = 0;
    while (next < 4 && r.remaining() > 0) {
        const uint8_t b = r.data[r.pos];
        size_t k = next;
        while (k < 4 && kTags[k] != b) ++k;
        if (k == 4) break;
        ++r.pos;
        const SectionRead s = kBlocks[k](r, m);
        if (s != SectionRead::Continue) return s;
        next = k + 1;
    }
    return SectionRead::End;
}

}  // namespace tw
