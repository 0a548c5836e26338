// Wire form of the tagged extension blocks that end the world snapshot
// (sections 44 to 47).
#include "shared/protocol/world_snapshot.h"

#include <algorithm>

namespace tw {
namespace {

// Three single bytes, the 4-byte value, three class slots and classes_included: 3 + 4 + 3 + 1 =
// 11. A new field in the block's head must be added here too, because the reader checks its length
// against this sum.
constexpr size_t kClassFixedBytes = 11;
constexpr size_t kActionSlotBytes = 6;
constexpr size_t kClassActionBytes = kClassActionCount * kActionSlotBytes;
constexpr size_t kCustomClassHeadBytes = 2 + kSavedBuildFixedBytes;  // ahead of the stand name
// Longest form: 37 head bytes, 24 name bytes and 9 actions of 6 bytes, 115 in all.
constexpr size_t kCustomClassMaxBytes = kCustomClassHeadBytes + kStandNameCapacity + kClassActionBytes;
// The id takes 4 bytes, the five single bytes 5 and the two markers 24.
constexpr size_t kGoalBytes = 33;
// Four 4-byte values and the word make 18. The other 2 are the building count that follows, so the
// reader's length check covers that count as well; the worker count comes later and is checked on
// its own.
constexpr size_t kStructuresFixedBytes = 20;
constexpr size_t kDestructibleBytes = 47;
constexpr size_t kRtsWorkerBytes = 28;
constexpr size_t kLootCorpseBytes = 20;

// One routine per direction for every action slot: the nine of the active
// class and the nine of each custom class.
void put_action(RawPut& cursor, const ActionSlotSpec& a) {
    RawPut c = cursor;  // local: see RawPut
    c.u8(a.kind);
    c.u8(a.paramA);
    c.u8(a.paramB);
    c.u8(a.flags);
    c.u16(a.itemDefId);
    cursor = c;
}

// The cursor type is left open because the record readers choose what they hand to their
// callbacks. Field order and widths must mirror put_action.
template <class R>
bool get_action(R& r, ActionSlotSpec& a) {
    // A kind outside 0-4 wraps into range instead of failing the message: 7 becomes 7 % 5 = 2.
    a.kind = static_cast<uint8_t>(r.u8() % kActionSlotKindCount);
    a.paramA = r.u8();
    a.paramB = r.u8();
    a.flags = r.u8();
    a.itemDefId = r.u16();
    return true;
}

// The caller must supply room for nine slots; both the active class and each custom class do so
// with their fixed arrays.
void read_actions(ByteReader& r, ActionSlotSpec* actions) {
    read_fixed_records<kActionSlotBytes>(r, actions, kClassActionCount,
                                         [](auto& c, ActionSlotSpec& a) { return get_action(c, a); });
}

// The name sits between the fixed head and the actions, so the actions start at no fixed offset.
// This is why read_class_block takes the three parts in separate steps.
void put_class(RawPut& cursor, const CustomClassConfig& k) {
    RawPut c = cursor;  // local: see RawPut
    c.u8(k.enabled);
    c.u8(k.crest);
    put_saved_build_fixed(c, k.build);
    c.fixed_cstr(k.build.standName, kStandNameCapacity);
    for (const ActionSlotSpec& a : k.actions) put_action(c, a);
    cursor = c;
}

// Reads just the 37 bytes ahead of the name; the caller must read the name and the actions next.
template <class R>
bool get_class_head(R& r, CustomClassConfig& k) {
    k.enabled = r.u8() != 0 ? 1 : 0;
    const uint8_t crest = r.u8();
    // An unknown crest falls back to 0 and is not wrapped: 14 gives 0, where a remainder would
    // give crest 2.
    k.crest = crest < kClassCrestCount ? crest : 0;
    return get_saved_build_fixed(r, k.build);
}

void put_destructible(RawPut& cursor, const DestructibleBuildingNet& d) {
    RawPut c = cursor;  // local: see RawPut
    c.u16(d.id);
    c.u8(d.spec_kind);
    c.u8(d.kind);
    c.u8(d.material);
    c.u8(d.flags);
    c.vec3(d.position);
    c.vec3(d.half_extents);
    c.f32(d.yaw);
    c.u32(d.destructible_value);
    c.u16(d.destructible_word);
    c.u8(d.destructible_byte);
    c.u8(d.layout_fraction);
    c.u16(d.hit_points);
    c.u16(d.burning_parts);
    c.u8(d.fire_heat);
    cursor = c;
}

// Mirrors put_destructible field by field, 47 bytes. Only the spec kind, the material and the fire
// heat are forced into range; the other fields are taken as sent.
template <class R>
bool get_destructible(R& r, DestructibleBuildingNet& d) {
    d.id = r.u16();
    d.spec_kind = static_cast<uint8_t>(r.u8() % kBuildingSpecKindCount);
    d.kind = r.u8();
    d.material = static_cast<uint8_t>(r.u8() % kIslandMaterialCount);
    d.flags = r.u8();
    d.position = get_vec3(r);
    d.half_extents = get_vec3(r);
    d.yaw = r.f32();
    d.destructible_value = r.u32();
    d.destructible_word = r.u16();
    d.destructible_byte = r.u8();
    d.layout_fraction = r.u8();
    d.hit_points = r.u16();
    d.burning_parts = r.u16();
    // Clamped, not wrapped, so a value just over the limit stays at the highest heat instead of
    // turning into a low one.
    d.fire_heat = std::min<uint8_t>(r.u8(), kMaxBuildingFireHeat);
    return true;
}

void put_rts_worker(RawPut& cursor, const RtsWorkerSnapshotNet& k) {
    RawPut c = cursor;  // local: see RawPut
    c.u16(k.id);
    c.u64(k.entity_id);
    c.u8(k.role);
    c.u8(k.task);
    c.u8(k.cargo);
    c.u8(k.worker_byte);
    c.u16(k.worker_word);
    c.vec3(k.position);
    cursor = c;
}

// Task and cargo wrap into range, so task 14 becomes 2 and cargo 7 becomes 2. The role is passed
// through unchanged, so code that uses it as an index must check it first.
template <class R>
bool get_rts_worker(R& r, RtsWorkerSnapshotNet& k) {
    k.id = r.u16();
    k.entity_id = r.u64();
    k.role = r.u8();
    k.task = static_cast<uint8_t>(r.u8() % kRtsTaskCount);
    k.cargo = static_cast<uint8_t>(r.u8() % kRtsCargoCount);
    k.worker_byte = r.u8();
    k.worker_word = r.u16();
    k.position = get_vec3(r);
    return true;
}

void put_corpse(RawPut& cursor, const LootCorpseSummaryNet& l) {
    RawPut c = cursor;  // local: see RawPut
    c.u32(l.container_id);
    c.vec3(l.position);
    c.u16(l.gold);
    c.u8(l.claimable_slots);
    c.u8(l.loot_flags);
    cursor = c;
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

// One nonzero value, a nonzero word or a single record is enough to send the whole block,
// including whichever list is empty.
bool has_structures(const WorldSnapshotMsg& m) {
    for (uint32_t v : m.structure_values) {
        if (v != 0) return true;
    }
    return m.structure_word != 0 || !m.destructible_buildings.empty() || !m.rts_workers.empty();
}

SectionRead read_class_block(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < kClassFixedBytes) return SectionRead::Refuse;
    // Keeps the low four bits, so 18 is read as class 2.
    m.active_class = static_cast<uint8_t>(r.u8() & 0x0Fu);
    m.class_runtime_bits = r.u8();
    m.class_runtime_tenths = r.u8();
    m.class_value = r.u32();
    for (uint8_t& s : m.class_slots) {
        const uint8_t v = r.u8();
        // Anything from 16 up means no class. Masking it as above would point the slot at a real
        // class.
        s = v < 16 ? v : kNoClassSlot;
    }
    m.classes_included = r.u8();
    if (m.classes_included == 0) return SectionRead::Continue;
    read_actions(r, m.active_class_actions.data());
    size_t n = 0;
    // The count is settled before the resize, so a refusal here leaves the earlier custom classes
    // in place, though the active class's actions have already been replaced.
    if (!read_count_u8(r, kMaxCustomClasses, n)) return SectionRead::Refuse;
    m.custom_classes.resize(n);
    for (CustomClassConfig& k : m.custom_classes) {
        read_fixed_records<kCustomClassHeadBytes>(r, &k, 1, [](auto& c, CustomClassConfig& x) { return get_class_head(c, x); });
        r.fixed(k.build.standName, kStandNameCapacity);
        read_actions(r, k.actions.data());
    }
    return SectionRead::Continue;
}

SectionRead read_goal_block(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < kGoalBytes) return SectionRead::Refuse;
    // This cursor is given a start and no end, so the check for 33 bytes above is its only bound.
    // It does not move the reader either, hence the manual step at the end.
    RawGet c{r.data + r.pos};
    m.goal_id = c.u32();
    m.goal_step = c.u8();
    m.goal_step_count = c.u8();
    m.goal_status = c.u8();
    m.goal_ink_mask = c.u8();
    m.goal_flags = c.u8();
    m.marker_a = get_vec3(c);
    m.marker_b = get_vec3(c);
    r.pos += kGoalBytes;
    return SectionRead::Continue;
}

// Every record must fit whole in what remains, else the message is refused
// (the records that did fit are kept).
template <size_t kWire, class Rec, class Fn>
bool read_whole_records(ByteReader& r, std::vector<Rec>& list, size_t n, Fn&& fn) {
    // The list gets its full size before the fit is known, so after a refusal the entries past the
    // last whole record hold defaults or older values. With n = 3, 47-byte records and 100 bytes
    // left, two are read and the result is false. Callers must bound n first.
    list.resize(n);
    const size_t fit = static_cast<size_t>(r.remaining() / kWire);
    const size_t k = n < fit ? n : fit;
    read_fixed_records<kWire>(r, list.data(), k, fn);
    return k == n;
}

SectionRead read_structures_block(ByteReader& r, WorldSnapshotMsg& m) {
    if (r.remaining() < kStructuresFixedBytes) return SectionRead::Refuse;
    for (uint32_t& v : m.structure_values) v = r.u32();
    m.structure_word = r.u16();
    size_t n = 0;
    if (!read_count_u16(r, kMaxSnapshotDestructibleBuildings, n)) return SectionRead::Refuse;
    if (!read_whole_records<kDestructibleBytes>(r, m.destructible_buildings, n,
                                                [](auto& c, DestructibleBuildingNet& d) { return get_destructible(c, d); }))
        return SectionRead::Refuse;
    if (!read_count_u16(r, kMaxSnapshotRtsWorkers, n)) return SectionRead::Refuse;
    if (!read_whole_records<kRtsWorkerBytes>(r, m.rts_workers, n,
                                             [](auto& c, RtsWorkerSnapshotNet& k) { return get_rts_worker(c, k); }))
        return SectionRead::Refuse;
    return SectionRead::Continue;
}

SectionRead read_loot_corpses(ByteReader& r, WorldSnapshotMsg& m) {
    size_t n = 0;
    if (!read_count_u8(r, kMaxLootCorpses, n)) return SectionRead::Refuse;
    // Checked ahead of the resize, so a message that is too short leaves the previous corpses as
    // they were.
    if (r.remaining() < n * kLootCorpseBytes) return SectionRead::Refuse;
    m.loot_corpses.resize(n);
    read_fixed_records<kLootCorpseBytes>(r, m.loot_corpses.data(), n,
                                         [](auto& c, LootCorpseSummaryNet& l) { return get_corpse(c, l); });
    return SectionRead::Continue;
}

}  // namespace

void write_extensions(SnapWriter& w, const WorldSnapshotMsg& m) {
    // An upper bound of 122 bytes for everything up to the structure word, with the nine actions
    // counted in. Blocks that are not due leave part of it unused.
    RawPut c = w.claim(1 + kClassFixedBytes + kClassActionBytes + 1 + 1 + kGoalBytes + 1 + kStructuresFixedBytes);
    c.u8(kTagClassBlock);
    c.u8(m.active_class);
    c.u8(m.class_runtime_bits);
    c.u8(m.class_runtime_tenths);
    c.u32(m.class_value);
    for (uint8_t s : m.class_slots) c.u8(s);
    c.u8(m.classes_included);
    if (m.classes_included != 0) {
        for (const ActionSlotSpec& a : m.active_class_actions) put_action(c, a);
        // The custom classes go through the writer itself, so the bytes held by the cursor must be
        // committed first. A fresh claim of 55 bytes then serves the goal and structure blocks.
        w.commit(c);
        write_records<uint8_t, kCustomClassMaxBytes>(w, m.custom_classes, kMaxCustomClasses, put_class);
        c = w.claim(1 + kGoalBytes + 1 + kStructuresFixedBytes);
    }
    // Id and flags alone decide: a goal with steps or markers but zero in both is not sent.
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
    // Tested once, so the block's fixed part and its two lists are written or left out together.
    const bool structures = has_structures(m);
    if (structures) {
        c.u8(kTagStructuresBlock);
        for (uint32_t v : m.structure_values) c.u32(v);
        c.u16(m.structure_word);
    }
    w.commit(c);
    if (structures) {
        write_records<uint16_t, kDestructibleBytes>(w, m.destructible_buildings, kMaxSnapshotDestructibleBuildings,
                                                    put_destructible);
        write_records<uint16_t, kRtsWorkerBytes>(w, m.rts_workers, kMaxSnapshotRtsWorkers, put_rts_worker);
    }
    if (!m.loot_corpses.empty()) {
        w.u8(kTagLootCorpses);
        write_records<uint8_t, kLootCorpseBytes>(w, m.loot_corpses, kMaxLootCorpses, put_corpse);
    }
}

// The blocks are looked for in the order 197, 167, 177, 200. A byte that is
// not the next tag is tried against the later ones; once a block was read
// only later tags count, and any other byte ends the message.
SectionRead read_extensions(ByteReader& r, WorldSnapshotMsg& m) {
    using BlockFn = SectionRead (*)(ByteReader&, WorldSnapshotMsg&);
    // The two arrays are paired by index and must keep the order in which write_extensions emits
    // the blocks.
    static constexpr uint8_t kTags[] = {kTagClassBlock, kTagGoalBlock, kTagStructuresBlock, kTagLootCorpses};
    static constexpr BlockFn kBlocks[] = {read_class_block, read_goal_block, read_structures_block,
                                          read_loot_corpses};
    size_t next = 0;
    while (next < 4 && r.remaining() > 0) {
        // Only looked at here; the position moves past the byte once it is known to be a tag.
        const uint8_t b = r.data[r.pos];
        size_t k = next;
        while (k < 4 && kTags[k] != b) ++k;
        if (k == 4) break;
        ++r.pos;
        const SectionRead s = kBlocks[k](r, m);
        if (s != SectionRead::Continue) return s;
        // Stops a block from being read twice or out of order. After the goal block at index 1 the
        // search starts at 2, so a second 197 matches nothing and ends the loop.
        next = k + 1;
    }
    return SectionRead::End;
}

}  // namespace tw
