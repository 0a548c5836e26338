// Wire form of the snapshot's personal-island section (sections 17 to 22).
#include "shared/protocol/world_snapshot.h"

#include <algorithm>
#include <cstring>

namespace tw {
namespace {

// Packs the viewer's personal island into the snapshot and unpacks it again. After a presence byte
// come a fixed head, a length-prefixed name, a fixed middle part and four u16-counted lists:
// buildings, workers, terraform pads and roads. Each put_ function has a get_ twin that must keep
// the same widths and order, because the wire carries no field tags. Writers send values as
// stored; readers fold enumerated bytes into range and refuse only a list count above its cap.
constexpr size_t kBuildingBytes = 51;
constexpr size_t kWorkerBytes = 41;
constexpr size_t kPadBytes = 28;
constexpr size_t kRoadBytes = 28;
// Scalars ahead of the island name and after it.
constexpr size_t kIslandHeadBytes = 18;
constexpr size_t kIslandMidBytes = 12;
// 18 + 20 + 12 = 50 bytes at most. The name's 20 already include its length byte, since at most 19
// characters follow it.
constexpr size_t kIslandMaxBytes = kIslandHeadBytes + kIslandNameCapacity + kIslandMidBytes;

// Indexed by IslandBuildingKind value, so the order must follow the enum. A list shorter than the
// count would still compile and leave null entries at its end.
constexpr const char* kBuildingKeys[kIslandBuildingKindCount] = {
    "harbor_dock",     "master_forge",        "shroud_loom",  "stone_watchtower",     "warning_bell",
    "gatehouse",       "guard_barracks",      "underground_bunker", "driftwood_shack", "ossuary_pit",
    "lumber_mill",     "quarry_shed",         "smithy",       "skiff_jetty",          "storehouse",
    "timber_palisade", "stone_keep",          "tavern_inn",   "dueling_ring",         "deep_water_shipyard",
    "island_bank",     "auction_house",       "soul_fire_lighthouse", "guild_bastion", "war_room_table",
    "war_standard_sanctum",
};

// The widths must total kBuildingBytes: 9 for the id and seven bytes, 4 for the two words, 24 for
// the vectors, 4 for yaw, 7 for the destructible values, 1 for layout_fraction and 2 for
// hit_points make 51. write_records claims that much per record and the stores are unchecked, so a
// new field needs a larger constant.
void put_building(RawPut& cursor, const IslandBuildingNet& b) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(b.id);
    w.u8(b.kind);
    w.u8(b.material);
    w.u8(b.construction_stage);
    w.u8(b.status_flags);
    w.u8(b.integrity_pct);
    w.u8(b.building_byte_7);
    w.u8(b.building_level);
    w.u16(b.building_word_10);
    w.u16(b.building_word_12);
    w.vec3(b.position);
    w.vec3(b.half_extents);
    w.f32(b.yaw);
    w.u32(b.destructible_value);
    w.u16(b.destructible_word);
    w.u8(b.destructible_byte);
    w.u8(b.layout_fraction);
    w.u16(b.hit_points);
    cursor = w;
}

// R is RawGet when the whole list is present and ByteReader when the input runs short, so only
// members that both have can be used here.
template <class R>
bool get_building(R& r, IslandBuildingNet& b) {
    b.id = r.u16();
    // An unknown kind wraps instead of failing the message: 27 becomes 1, MasterForge. Material
    // wraps modulo 3, while the stage and flag bytes below are kept as sent.
    b.kind = static_cast<uint8_t>(r.u8() % kIslandBuildingKindCount);
    b.material = static_cast<uint8_t>(r.u8() % kIslandMaterialCount);
    b.construction_stage = r.u8();
    b.status_flags = r.u8();
    b.integrity_pct = r.u8();
    b.building_byte_7 = r.u8();
    b.building_level = r.u8();
    b.building_word_10 = r.u16();
    b.building_word_12 = r.u16();
    b.position = get_vec3(r);
    b.half_extents = get_vec3(r);
    b.yaw = r.f32();
    b.destructible_value = r.u32();
    b.destructible_word = r.u16();
    b.destructible_byte = r.u8();
    b.layout_fraction = r.u8();
    b.hit_points = r.u16();
    return true;
}

// 2 + 8 + 1 + 1 + 2 + 12 + 1 + 2 + 12 = 41 bytes, packed without the alignment gaps the struct may
// have in memory.
void put_worker(RawPut& cursor, const IslandWorkerNet& k) {
    RawPut w = cursor;  // local: see RawPut
    w.u16(k.id);
    w.u64(k.entity_id);
    w.u8(k.role);
    w.u8(k.state);
    w.u16(k.worker_word_18);
    w.vec3(k.position);
    w.u8(k.order_kind);
    w.u16(k.order_value);
    w.vec3(k.order_target);
    cursor = w;
}

template <class R>
bool get_worker(R& r, IslandWorkerNet& k) {
    k.id = r.u16();
    k.entity_id = r.u64();
    // The writer does not fold, so a role of 8 on the sending side arrives as 2.
    k.role = static_cast<uint8_t>(r.u8() % kIslandWorkerRoleCount);
    k.state = static_cast<uint8_t>(r.u8() % kIslandWorkerStateCount);
    k.worker_word_18 = r.u16();
    k.position = get_vec3(r);
    k.order_kind = static_cast<uint8_t>(r.u8() % kIslandOrderKindCount);
    k.order_value = r.u16();
    k.order_target = get_vec3(r);
    return true;
}

void put_pad(RawPut& cursor, const IslandTerraformPadNet& p) {
    RawPut w = cursor;  // local: see RawPut
    w.vec3(p.center);
    w.f32(p.half_size_x);
    w.f32(p.half_size_z);
    w.f32(p.yaw);
    w.f32(p.blend_depth);
    cursor = w;
}

template <class R>
bool get_pad(R& r, IslandTerraformPadNet& p) {
    p.center = get_vec3(r);
    p.half_size_x = r.f32();
    p.half_size_z = r.f32();
    p.yaw = r.f32();
    p.blend_depth = r.f32();
    return true;
}

// Roads and pads both take 28 bytes, but as 12 + 12 + 4 here and 12 + 4 x 4 there, so each list
// has its own constant.
void put_road(RawPut& cursor, const IslandSlateRoadNet& s) {
    RawPut w = cursor;  // local: see RawPut
    w.vec3(s.from);
    w.vec3(s.to);
    w.f32(s.width);
    cursor = w;
}

template <class R>
bool get_road(R& r, IslandSlateRoadNet& s) {
    s.from = get_vec3(r);
    s.to = get_vec3(r);
    s.width = r.f32();
    return true;
}

// Owner, the bunker, alarm, intruder and status bytes, trophies and gold:
// the scalars ahead of the name.
template <class R>
bool get_island_head(R& r, PersonalIslandNet& p) {
    // Has no put_ twin: it mirrors the stores ahead of the name in write_island_section, 8 + 4 + 2
    // + 4 = 18 bytes.
    p.owner_id = r.u64();
    p.bunker_sealed = r.u8();
    p.alarm_raised = r.u8();
    p.intruder_count = r.u8();
    p.status = r.u8();
    p.dock_skull_trophies = r.u16();
    p.vault_gold = r.u32();
    return true;
}

// The ring law, tech stage, the mine's iron, the stockpile and the worker
// numbers after the name.
template <class R>
bool get_island_mid(R& r, PersonalIslandNet& p) {
    // On the wire the ring law precedes the tech stage, the reverse of their order in the struct.
    p.dueling_ring_law = r.u8();
    p.tech_stage = r.u8();
    p.starter_mine_iron = r.u16();
    p.timber = r.u16();
    p.cut_stone = r.u16();
    p.iron = r.u16();
    p.worker_count = r.u8();
    p.worker_supply_cap = r.u8();
    return true;
}

}  // namespace

const char* island_building_key(uint8_t kind) { return kBuildingKeys[kind % kIslandBuildingKindCount]; }

void set_personal_island_name(PersonalIslandNet& island, std::string_view name) {
    const size_t len = std::min<size_t>(name.size(), kIslandNameCapacity - 1);
    // Clearing the whole array supplies the terminator and removes leftovers of a longer old name,
    // which the defaulted operator== would otherwise compare. It happens before the copy, so name
    // must not view island.name itself.
    std::memset(island.name, 0, sizeof island.name);
    std::memcpy(island.name, name.data(), len);
}

void write_island_section(SnapWriter& w, const WorldSnapshotMsg& m) {
    RawPut c = w.claim(1 + kIslandMaxBytes);
    c.u8(m.has_personal_island);
    if (m.has_personal_island == 0) {
        w.commit(c);
        return;
    }
    const PersonalIslandNet& p = m.personal_island;
    c.u64(p.owner_id);
    c.u8(p.bunker_sealed);
    c.u8(p.alarm_raised);
    c.u8(p.intruder_count);
    c.u8(p.status);
    c.u16(p.dock_skull_trophies);
    c.u32(p.vault_gold);
    c.fixed_cstr(p.name, kIslandNameCapacity);
    c.u8(p.dueling_ring_law);
    c.u8(p.tech_stage);
    c.u16(p.starter_mine_iron);
    c.u16(p.timber);
    c.u16(p.cut_stone);
    c.u16(p.iron);
    c.u8(p.worker_count);
    c.u8(p.worker_supply_cap);
    // Commit before the lists: write_records claims from the committed position, and growing the
    // vector may move its storage and leave c dangling.
    w.commit(c);
    // A list above its cap is cut to its first entries and the count says so, which keeps the
    // reader from refusing it.
    write_records<uint16_t, kBuildingBytes>(w, p.buildings, kMaxIslandBuildings, put_building);
    write_records<uint16_t, kWorkerBytes>(w, p.workers, kMaxIslandWorkers, put_worker);
    write_records<uint16_t, kPadBytes>(w, p.terraform_pads, kMaxIslandTerraformPads, put_pad);
    write_records<uint16_t, kRoadBytes>(w, p.slate_roads, kMaxIslandSlateRoads, put_road);
}

// Inside the group that the trap gate opened: no gate of its own.
SectionRead read_island_section(ByteReader& r, WorldSnapshotMsg& m) {
    m.has_personal_island = r.u8();
    if (m.has_personal_island == 0) return SectionRead::Continue;
    PersonalIslandNet& p = m.personal_island;
    // Treating the island as a list of one record gives one bounds check with a field-by-field
    // fallback. The result can be dropped because get_island_head always returns true.
    read_fixed_records<kIslandHeadBytes>(r, &p, 1, [](auto& c, PersonalIslandNet& x) { return get_island_head(c, x); });
    r.fixed(p.name, kIslandNameCapacity);  // a longer foreign name is cut, the reader stays aligned
    read_fixed_records<kIslandMidBytes>(r, &p, 1, [](auto& c, PersonalIslandNet& x) { return get_island_mid(c, x); });
    // The count is tested before the vector is resized, so 49 buildings are refused without
    // allocating for them. The scalars and name are already overwritten by then, so a refused
    // message leaves m partly updated.
    if (!read_fixed_list<kBuildingBytes>(r, p.buildings, kMaxIslandBuildings,
                                         [](auto& c, IslandBuildingNet& x) { return get_building(c, x); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kWorkerBytes>(r, p.workers, kMaxIslandWorkers,
                                       [](auto& c, IslandWorkerNet& x) { return get_worker(c, x); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kPadBytes>(r, p.terraform_pads, kMaxIslandTerraformPads,
                                    [](auto& c, IslandTerraformPadNet& x) { return get_pad(c, x); }))
        return SectionRead::Refuse;
    if (!read_fixed_list<kRoadBytes>(r, p.slate_roads, kMaxIslandSlateRoads,
                                     [](auto& c, IslandSlateRoadNet& x) { return get_road(c, x); }))
        return SectionRead::Refuse;
    return SectionRead::Continue;
}

}  // namespace tw
