/*
 * Turns a descriptor into a level by choosing a builder from its kind. The crypt, raid, fortress
 * and island builders fill a ProcgenLayout in one order: chambers, edges, volumes built from that
 * graph, then spawn, portal and mob points, and the prop colliders last. The crypt draws its sizes
 * and variations from a numbered stream derived from the descriptor, while the other three lay
 * constant tables. Two further kinds are passed to builders of their own. Edges name chambers by
 * their position in the list, so row order is part of each plan.
 */
#include "shared/collision/crypt_dungeon.h"

#include <cmath>

#include "shared/collision/karst_cavern.h"
#include "shared/collision/procgen_graph_volumes.h"
#include "shared/collision/whale_belly_layout.h"

namespace tw {
namespace procgen {
namespace {

constexpr uint64_t kGolden = tw::detail::kSplitmix64Gamma;

constexpr Palette kCryptPalettes[4] = {
    {{0.26f, 0.22f, 0.17f}, {0.33f, 0.28f, 0.22f}, {0.31f, 0.27f, 0.23f}, {0.40f, 0.35f, 0.30f}, {0.10f, 0.09f, 0.08f}},
    {{0.20f, 0.27f, 0.28f}, {0.26f, 0.34f, 0.36f}, {0.24f, 0.30f, 0.32f}, {0.34f, 0.41f, 0.43f}, {0.08f, 0.14f, 0.17f}},
    {{0.26f, 0.17f, 0.15f}, {0.33f, 0.21f, 0.18f}, {0.29f, 0.20f, 0.18f}, {0.38f, 0.26f, 0.22f}, {0.14f, 0.06f, 0.05f}},
    {{0.19f, 0.17f, 0.27f}, {0.25f, 0.22f, 0.35f}, {0.22f, 0.20f, 0.32f}, {0.33f, 0.29f, 0.45f}, {0.08f, 0.06f, 0.15f}},
};

// One chamber row of a plan; the centre's y is the floor.
struct ChamberRow {
    uint8_t kind;
    Vec3 center;
    float height;
    float half_x;
    float half_z;
    uint8_t m, s, w, k;
    const char* name;
};

// from and to are row positions in the plan's chamber table. In the plans here gate is set exactly
// on the edges of kind 4, and kind 3 joins chambers whose floors differ in height.
struct EdgeRow {
    uint16_t from, to;
    uint8_t kind;
    float width;
    uint8_t bridge, gate;
};

void push_chamber(ProcgenLayout& l, const ChamberRow& r) {
    ChamberNode c;
    // The id is the index the chamber is about to take, which is what edges refer to. Inserting a
    // row in the middle of a table therefore means renumbering its edges.
    c.id = static_cast<uint16_t>(l.chambers.size());
    c.kind = r.kind;
    c.center = r.center;
    // The y extent is half the height, yet center.y stays on the floor and not at mid-height. A
    // floor of -4 with height 5.2 gives a half extent of 2.6 and a ceiling at 1.2.
    c.half_extents = Vec3{r.half_x, r.height / 2.0f, r.half_z};
    c.floor_y = r.center.y;
    c.ceiling_y = r.center.y + r.height;
    c.level = procgen_level_of_floor(r.center.y);
    c.on_main_loop = r.m;
    c.side_room = r.s;
    c.over_water = r.w;
    c.has_skylight = r.k;
    c.name = r.name;
    l.chambers.push_back(std::move(c));
}

void push_edge(ProcgenLayout& l, const EdgeRow& r) {
    GraphEdge e;
    e.from = r.from;
    e.to = r.to;
    e.kind = r.kind;
    e.width = r.width;
    e.bridge = r.bridge;
    e.gate = r.gate;
    l.edges.push_back(e);
}

// Table sizes are deduced from the arrays, so a row can be added without touching a count.
template <size_t NC, size_t NE>
void lay_fixed_plan(ProcgenLayout& l, const ChamberRow (&rows)[NC], const EdgeRow (&edges)[NE]) {
    l.chambers.reserve(NC);
    for (const ChamberRow& r : rows) push_chamber(l, r);
    for (const EdgeRow& e : edges) push_edge(l, e);
}

Vec3 centre_of(const ProcgenLayout& l, size_t i) { return l.chambers[i].center; }

void build_crypt(ProcgenLayout& l) {
    const ProcgenDesc& d = l.desc;
    // Values are fetched by number and not in sequence, so the order of these reads doesn't matter
    // but their numbers do: changing one changes the levels that existing seeds give.
    const CryptStream st = crypt_stream_of(d);
    const bool mirror = (st.draw(1) & 1u) != 0;
    const uint64_t scheme = st.draw(3);
    const bool odd_scheme = (scheme & 1u) != 0;
    // Three floor heights four apart. The odd scheme sets them at -8, -4 and 0, the even one at
    // -4, 0 and 4, while the vestibule, antechamber, sanctum and altar vault stay at 0.
    const float L0 = odd_scheme ? -4.0f : 0.0f;
    const float Ldown = odd_scheme ? -8.0f : -4.0f;
    const float Lup = odd_scheme ? 0.0f : 4.0f;
    // The altar vault is dropped when draw 4 is a multiple of three, and only at depth 0 or 1;
    // deeper crypts have it in each case.
    const bool altar = !(st.draw(4) % 3 == 0 && d.depth < 2);
    // Draw 4 decides the altar at shallow depth, so the sizes start at draw 5 there. At depth 2
    // and beyond the altar is certain, and the sizes start at draw 4.
    const uint64_t k0 = d.depth < 2 ? 4 : 3;
    const float B = 3.85f + 0.5999999f * st.unit(k0 + 1);
    const float D = 3.2f + 0.39999986f * st.unit(k0 + 2);
    const float C = D / 2.0f;

    struct Row {
        const char* name;
        uint8_t kind;
        int gx, gz;
        float floor, height, hx, hz;
        uint8_t m, s, w, k;
    };
    // Grid cells are 18 apart. The underpass and the stone bridge share cell (0, -1): with the
    // even scheme the underpass spans 0 to 3.5 and the bridge floor lies at 4, so one passes over
    // the other. The altar row is last, so leaving it out shifts no index.
    const Row rows[12] = {
        {"Descent Vestibule", 0, 0, 0, 0.0f, 5.2f, 4.6f, 4.6f, 1, 0, 0, 0},
        {"Lower Chasm Underpass", 3, 0, -1, L0, 3.5f, 4.5f, 4.5f, 1, 0, 1, 0},
        {"Sunken Ossuary", 4, 0, -2, Ldown, 5.2f, 4.9f, 4.9f, 1, 0, 0, 0},
        {"East Catacomb", 1, 1, -2, L0, 5.2f, 4.7f, 4.7f, 1, 0, 0, 0},
        {"Upper Gallery", 5, 1, -1, Lup, 5.2f, 4.7f, 4.7f, 1, 0, 0, 1},
        {"Chasm Stone Bridge", 2, 0, -1, Lup, 5.2f, 4.5f, 4.5f, 0, 0, 1, 0},
        {"Sanctum Antechamber", 1, -1, -1, 0.0f, 5.2f, 4.6f, 4.6f, 0, 0, 0, 0},
        {"Boss Sanctum", 9, -1, 0, 0.0f, 6.4f, 5.2f, 5.2f, 0, 0, 0, 0},
        {"South Undercroft", 1, 1, 0, L0, 5.2f, 4.7f, 4.7f, 1, 0, 0, 0},
        {"Sarcophagus Linen Vault", 6, 0, -3, Ldown, 4.8f, 4.1f, 4.1f, 0, 1, 0, 0},
        {"Relic Chest Vault", 7, 2, -1, Lup, 4.8f, 4.1f, 4.1f, 0, 1, 0, 0},
        {"Altar Vault", 8, -2, -1, 0.0f, 4.8f, 4.1f, 4.1f, 0, 1, 0, 0},
    };
    const size_t count = altar ? 12 : 11;
    l.chambers.reserve(count);
    uint64_t n = 0;  // rows that take jitter values so far
    for (size_t i = 0; i < count; ++i) {
        const Row& r = rows[i];
        const int gx = mirror ? -r.gx : r.gx;
        float hx = r.hx, hz = r.hz;
        // Kinds 2 and 3 keep set sizes and take no numbers. The vestibule, kind 0, takes its two
        // but ignores them, and still advances n. At depth 2 row 0 owns draws 6 and 7, row 1 none,
        // and row 2 draws 8 and 9.
        if (r.kind != 2 && r.kind != 3) {
            const float ux = st.unit(k0 + 3 + 2 * n);
            const float uz = st.unit(k0 + 4 + 2 * n);
            ++n;
            if (r.kind != 0) {
                // Maps the unit value to a range from 0.25 below the table size to 0.35 above it,
                // so 4.9 becomes 4.65 to 5.25.
                hx = (r.hx - 0.25f) + ((r.hx + 0.35f) - (r.hx - 0.25f)) * ux;
                hz = (r.hz - 0.25f) + ((r.hz + 0.35f) - (r.hz - 0.25f)) * uz;
            }
        } else if (r.kind == 2) {
            hx = 4.5f;
            hz = C;
        }
        push_chamber(l, ChamberRow{r.kind, Vec3{18.0f * static_cast<float>(gx), r.floor, 18.0f * static_cast<float>(r.gz)},
                                   r.height, hx, hz, r.m, r.s, r.w, r.k, r.name});
    }
    // The reference stays valid because no chamber is added after this point; another push_back
    // could move the list.
    ChamberNode& bridge = l.chambers[5];
    const Vec3 c4 = centre_of(l, 4), c6 = centre_of(l, 6);
    // The long side follows the line from the gallery to the antechamber. In this table they are
    // 36 apart in x and 0 in z, mirrored or not, so the bridge runs along x.
    if (std::fabs(c4.x - c6.x) < std::fabs(c4.z - c6.z)) {
        bridge.half_extents.x = C;
        bridge.half_extents.z = 4.5f;
    } else {
        bridge.half_extents.x = 4.5f;
        bridge.half_extents.z = C;
    }
    bridge.half_extents.y = 2.6f;

    // With the even scheme the vestibule and its two loop neighbours share floor 0; with the odd
    // one they are 4 apart and need the kind that changes height. The edge from bridge to
    // antechamber is the reverse case, level only in the odd scheme.
    const uint8_t loop_kind = odd_scheme ? 3 : 0;
    const EdgeRow edges[13] = {
        {0, 1, loop_kind, B, 0, 0},
        {1, 2, 3, B, 0, 0},
        {2, 3, 3, B, 0, 0},
        {3, 4, 3, B, 0, 0},
        {4, 8, 3, B, 0, 0},
        {8, 0, loop_kind, B, 0, 0},
        {4, 5, 2, D, 1, 0},
        {5, 6, static_cast<uint8_t>(odd_scheme ? 2 : 3), odd_scheme ? D : B, 1, 0},
        {6, 7, 1, 2.0f, 0, 0},
        {7, 0, 4, 2.0f, 0, 1},
        {2, 9, 1, 2.0f, 0, 0},
        {4, 10, 1, 2.0f, 0, 0},
        {6, 11, 1, 2.0f, 0, 0},
    };
    // The altar's edge is last and goes with its chamber; kept alone, it would point at index 11
    // of an 11-chamber list.
    for (size_t j = 0; j < (altar ? 13u : 12u); ++j) push_edge(l, edges[j]);

    const Palette& pal = crypt_palette(d.palette);
    // Chambers and edges must be complete before this call, which works from the graph.
    build_volumes_from_graph(l, pal, true);

    const Vec3 c0 = centre_of(l, 0), c1 = centre_of(l, 1), c7 = centre_of(l, 7), c5 = centre_of(l, 5);
    const Vec3 c2 = centre_of(l, 2);
    const Vec3 v01 = c1 - c0;
    const float len01 = length(v01);
    const Vec3 dir = len01 > 1e-6f ? v01 / len01 : Vec3{};
    // The player starts 1.6 from the vestibule's centre, on the side away from chamber 1, and
    // faces it: the yaw formula gives 0 for a direction of -z. dir includes the height difference,
    // so in the odd scheme, with chamber 1 four lower, the point lies about 0.35 above the floor.
    l.spawn_pos = c0 - 1.6f * dir;
    l.spawn_yaw = atan2_f(-dir.x, -dir.z);
    l.exit_portal_pos = c7;
    const Vec3 v76 = centre_of(l, 6) - c7;
    const float len76 = length(v76);
    // The boss stands 1.4 beyond the portal at the sanctum's centre, on the side away from the
    // antechamber. The length test avoids a division by zero.
    l.boss_spawn_pos = len76 > 1e-6f ? c7 - 1.4f * (v76 / len76) : c7;
    l.mob_spawn_points = {c5, c2, c1, c7};
    for (const ChamberNode& c : l.chambers) {
        if (c.kind == 0 || c.kind == 1 || c.kind == 4 || c.kind == 9) {
            // One torch at the corner of greatest x and z, 1.2 in from both walls: 3.4 from the
            // centre on each axis for the vestibule's 4.6.
            l.torch_points.push_back(
                Vec3{c.center.x + c.half_extents.x - 1.2f, c.floor_y, c.center.z + c.half_extents.z - 1.2f});
        }
        if (c.side_room == 1) l.side_room_points.push_back(c.center);
    }
    emit_prop_colliders(l, pal);
}

void build_raid(ProcgenLayout& l) {
    static const ChamberRow rows[] = {
        {0, {0.0f, 0.0f, 29.0f}, 5.5f, 6.0f, 4.5f, 1, 0, 0, 1, "Raid Landing Cove"},
        {2, {0.0f, 1.5f, 15.0f}, 6.0f, 2.2f, 6.0f, 1, 0, 1, 1, "Sea-Breach Bridge"},
        {1, {0.0f, 0.0f, 2.0f}, 6.5f, 6.0f, 5.5f, 1, 0, 0, 0, "Phalanx Gatehouse"},
        {5, {-11.5f, 4.0f, -12.0f}, 5.5f, 4.5f, 5.5f, 0, 0, 0, 1, "West Battlemage Gallery"},
        {5, {11.5f, 4.0f, -12.0f}, 5.5f, 4.5f, 5.5f, 0, 0, 0, 1, "East Battlemage Gallery"},
        {9, {0.0f, 0.0f, -18.5f}, 11.0f, 12.0f, 12.0f, 1, 0, 0, 1, "Grand Raid Sanctum"},
    };
    static const EdgeRow edges[] = {
        {0, 1, 3, 3.8f, 0, 0}, {1, 2, 1, 2.0f, 0, 0}, {2, 5, 0, 4.5f, 0, 0}, {2, 3, 3, 3.6f, 0, 0},
        {2, 4, 3, 3.6f, 0, 0}, {3, 5, 3, 3.6f, 0, 0}, {4, 5, 3, 3.6f, 0, 0},
    };
    // The tables go in first because the volumes are built from them. The positions that follow
    // are literals, so moving a row doesn't move them.
    lay_fixed_plan(l, rows, edges);
    const Palette& pal = crypt_palette(l.desc.palette);
    build_volumes_from_graph(l, pal, false);
    l.spawn_pos = Vec3{0.0f, 0.0f, 30.5f};
    // Yaw 0 looks along -z, from the cove towards the sanctum, as in the crypt's yaw formula.
    l.spawn_yaw = 0.0f;
    l.exit_portal_pos = Vec3{0.0f, 0.0f, -28.5f};
    l.boss_spawn_pos = Vec3{0.0f, 0.0f, -19.0f};
    l.mob_spawn_points = {Vec3{0.0f, 0.0f, 2.0f}, Vec3{-11.5f, 4.0f, -12.0f}, Vec3{11.5f, 4.0f, -12.0f}};
    emit_prop_colliders(l, pal);
}

void build_fortress(ProcgenLayout& l) {
    static const ChamberRow rows[] = {
        {0, {0.0f, 0.0f, 21.5f}, 5.5f, 7.0f, 5.0f, 1, 0, 0, 1, "Harbor Dock & Beach"},
        {1, {0.0f, 0.0f, -4.0f}, 6.0f, 8.0f, 6.5f, 1, 0, 0, 1, "Keep Courtyard (War-Standard)"},
        {7, {0.0f, 0.0f, -17.0f}, 5.5f, 6.0f, 4.5f, 1, 0, 0, 0, "Vault Sanctum"},
        {5, {-11.5f, 4.2f, -4.0f}, 4.5f, 3.5f, 7.0f, 0, 0, 0, 1, "West Curtain Rampart"},
        {5, {11.5f, 4.2f, -4.0f}, 4.5f, 3.5f, 7.0f, 0, 0, 0, 1, "East Curtain Rampart"},
    };
    static const EdgeRow edges[] = {
        {0, 1, 4, 2.8f, 0, 1}, {1, 2, 1, 2.2f, 0, 0}, {1, 3, 3, 3.4f, 0, 0}, {1, 4, 3, 3.4f, 0, 0},
    };
    lay_fixed_plan(l, rows, edges);
    build_volumes_from_graph(l, kGuildFortressPalette, false);
    // Both this point and the portal lie in the dock chamber, which spans z from 16.5 to 26.5; the
    // portal is on its outer edge.
    l.spawn_pos = Vec3{0.0f, 0.0f, 19.5f};
    l.spawn_yaw = 0.0f;
    l.exit_portal_pos = Vec3{0.0f, 0.0f, 26.5f};
    l.boss_spawn_pos = Vec3{0.0f, 0.0f, -4.0f};
    l.mob_spawn_points = {Vec3{-3.5f, 0.0f, -2.5f}, Vec3{3.5f, 0.0f, -2.5f}, Vec3{-11.5f, 4.2f, -4.0f},
                          Vec3{11.5f, 4.2f, -4.0f}};
    emit_prop_colliders(l, kGuildFortressPalette);
}

void build_island(ProcgenLayout& l) {
    static const ChamberRow rows[] = {
        {0, {0.0f, 0.0f, 24.0f}, 5.5f, 6.5f, 5.0f, 1, 0, 0, 1, "Harbor Dock & Landing"},
        {1, {0.0f, 0.0f, 8.5f}, 5.5f, 7.5f, 5.5f, 1, 0, 0, 1, "Homestead Courtyard"},
        {5, {-11.0f, 3.5f, -2.0f}, 5.0f, 4.8f, 5.5f, 1, 0, 0, 1, "West Cliff & Master Forge"},
        {5, {11.0f, 3.5f, -2.0f}, 5.0f, 4.8f, 5.5f, 1, 0, 0, 1, "East Cliff & Shroud-Loom"},
        {10, {0.0f, 6.0f, -10.5f}, 5.0f, 4.2f, 4.2f, 0, 0, 0, 1, "Watchtower & Warning Bell"},
        {1, {0.0f, 0.0f, -7.5f}, 4.5f, 4.5f, 3.8f, 1, 0, 0, 0, "Bunker Vestibule"},
        {4, {0.0f, -4.5f, -19.5f}, 4.5f, 6.0f, 5.2f, 1, 0, 0, 0, "Underground Crypt Vault Bunker"},
    };
    static const EdgeRow edges[] = {
        {0, 1, 0, 4.2f, 0, 0}, {1, 2, 3, 3.6f, 1, 0}, {1, 3, 3, 3.6f, 1, 0}, {2, 4, 3, 3.2f, 1, 0},
        {3, 4, 3, 3.2f, 1, 0}, {1, 5, 1, 2.2f, 0, 0}, {2, 5, 3, 3.2f, 0, 0}, {3, 5, 3, 3.2f, 0, 0},
        {5, 6, 4, 2.2f, 0, 1},
    };
    lay_fixed_plan(l, rows, edges);
    build_volumes_from_graph(l, kPersonalIslandPalette, false);
    l.spawn_pos = Vec3{0.0f, 0.0f, 24.0f};
    l.spawn_yaw = 0.0f;
    l.exit_portal_pos = Vec3{0.0f, 0.0f, 27.8f};
    // y is the vault's floor, 4.5 below the courtyard. If that row's height changes, this has to
    // follow.
    l.boss_spawn_pos = Vec3{0.0f, -4.5f, -19.5f};
    l.mob_spawn_points = {Vec3{-3.5f, 0.0f, 7.5f}, Vec3{3.5f, 0.0f, 7.5f}, Vec3{0.0f, 6.0f, -10.5f}};
    emit_prop_colliders(l, kPersonalIslandPalette);
}

}  // namespace

const Palette kGuildFortressPalette = {
    {0.31f, 0.29f, 0.27f}, {0.38f, 0.35f, 0.31f}, {0.34f, 0.32f, 0.29f}, {0.46f, 0.42f, 0.35f}, {0.12f, 0.14f, 0.16f}};
const Palette kPersonalIslandPalette = {
    {0.34f, 0.31f, 0.27f}, {0.40f, 0.36f, 0.30f}, {0.36f, 0.33f, 0.29f}, {0.48f, 0.44f, 0.36f}, {0.12f, 0.16f, 0.18f}};

// The mask keeps the index within the four entries for any value; palette 5 gives entry 1.
const Palette& crypt_palette(uint8_t palette) { return kCryptPalettes[palette & 3u]; }

uint64_t CryptStream::draw(uint64_t k) const { return splitmix64_mix(start + k * kGolden); }

// The top 53 bits fit a double exactly and give a value below 1. Narrowing to float can round the
// largest ones up to 1.0, so callers must accept both ends of the range.
float CryptStream::unit(uint64_t k) const {
    return static_cast<float>(static_cast<double>(draw(k) >> 11) * 0x1.0p-53);
}

CryptStream crypt_stream_of(const ProcgenDesc& d) {
    // The fields are widened to 64 bits before shifting, as a shift by 48 or 40 would exceed a
    // 32-bit integer. Kind isn't mixed in. A result of zero is replaced by kGolden, so the start
    // is never zero.
    const uint64_t s0 = d.seed ^ (static_cast<uint64_t>(d.depth) << 48) ^ (static_cast<uint64_t>(d.palette) << 40) ^
                        (static_cast<uint64_t>(d.variant) << 16);
    return CryptStream{s0 != 0 ? s0 : kGolden};
}

}  // namespace procgen

ProcgenLayout generate_procgen_layout(const ProcgenDesc& desc) {
    switch (desc.kind) {
        case 2:
            return procgen::build_karst_mega_cavern(desc);
        case 7:
            return build_whale_belly_procgen_layout(desc);
        case 1:
        case 4:
        case 5:
        case 6: {
            // The descriptor must be stored before a builder runs, since the builders read their
            // settings from l.desc.
            ProcgenLayout l;
            l.desc = desc;
            if (desc.kind == 1) procgen::build_crypt(l);
            if (desc.kind == 4) procgen::build_raid(l);
            if (desc.kind == 5) procgen::build_fortress(l);
            if (desc.kind == 6) procgen::build_island(l);
            return l;
        }
        // An unknown kind gives a layout without chambers, carrying a fixed descriptor and not the
        // caller's.
        default: {
            ProcgenLayout l;
            l.desc = ProcgenDesc{0, 1, 0, 0, 0, 0};
            return l;
        }
    }
}

}  // namespace tw
