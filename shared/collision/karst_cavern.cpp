/*
 * Turns a descriptor into one fixed-topology cavern, filling a layout with colliders, graph edges,
 * nav nodes and anchors, and a metadata record with the shapes to draw. The steps run in sequence
 * on one shared build state, and later steps read what earlier ones stored: skylight flags shape
 * the ceilings, passage edges decide where perimeter walls open, and torch points become posts.
 * Randomness comes from numbered draws, so a value depends on its number and not on when it is
 * asked for. Chambers are addressed by fixed index throughout, which ties the plan rows, the
 * passage table and the per-chamber steps together.
 */
#include "shared/collision/karst_cavern.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/collision/crypt_dungeon.h"
#include "shared/world/arena_props.h"
#include "shared/collision/arena_box_builders.h"

namespace tw::procgen {

using namespace karst_detail;

namespace {

// Serves both as the step between draws and as the replacement for a zero starting state.
constexpr uint64_t kGoldenKarstCavern = tw::detail::kSplitmix64Gamma;

// Each row holds the five base colours, then crystal_core and crystal_glow. The lookup masks with
// 3, so there must be exactly four rows.
constexpr KarstPaletteColors kKarstPalette[4] = {
    {{{0.28f, 0.25f, 0.20f}, {0.44f, 0.52f, 0.48f}, {0.31f, 0.28f, 0.23f}, {0.40f, 0.37f, 0.30f}, {0.08f, 0.18f, 0.20f}},
     {0.74f, 0.92f, 0.84f}, {0.28f, 0.95f, 0.72f}},
    {{{0.23f, 0.28f, 0.31f}, {0.58f, 0.74f, 0.82f}, {0.26f, 0.31f, 0.35f}, {0.42f, 0.52f, 0.58f}, {0.07f, 0.16f, 0.22f}},
     {0.80f, 0.92f, 0.99f}, {0.42f, 0.88f, 1.00f}},
    {{{0.21f, 0.16f, 0.15f}, {0.36f, 0.24f, 0.20f}, {0.24f, 0.18f, 0.17f}, {0.42f, 0.27f, 0.21f}, {0.22f, 0.07f, 0.04f}},
     {0.96f, 0.52f, 0.24f}, {1.00f, 0.42f, 0.12f}},
    {{{0.21f, 0.20f, 0.28f}, {0.46f, 0.38f, 0.62f}, {0.24f, 0.22f, 0.33f}, {0.38f, 0.34f, 0.50f}, {0.06f, 0.15f, 0.22f}},
     {0.78f, 0.52f, 0.98f}, {0.76f, 0.34f, 1.00f}},
};

template <typename T>
void take_vector(std::vector<T>& dst, std::vector<T>& src) {
    // Swapping with a temporary frees dst's old storage and leaves it empty, so the second swap
    // hands src an empty vector instead of dst's old contents.
    std::vector<T>().swap(dst);
    dst.swap(src);
}

// Where the line between two chamber centres leaves A's rectangle shrunk by
// 0.35, at A's floor; a bridge's port is its centre.
Vec3 port_of(const ChamberNode& a, const ChamberNode& b) {
    // Passages to a bridge meet at its middle, so both spans join there without a gap.
    if (a.kind == 2) return a.center;
    const float bz = std::fabs(b.center.z - a.center.z);
    const float bx = std::fabs(b.center.x - a.center.x);
    // The nearer rectangle side decides. From the foyer (half extents 4.6) to a centre 7.6 across
    // and 18.6 away, t = min(4.25 / 18.6, 4.25 / 7.6) = 0.228, which puts the port 4.25 along z
    // and about 1.74 along x. The 1e-4 floor avoids dividing by zero when the centres line up on
    // an axis, and the cap of 1 keeps the port from passing B's centre.
    const float t = std::fmin(std::fmin((a.half_extents.z - 0.35f) / std::fmax(bz, 1e-4f),
                                        (a.half_extents.x - 0.35f) / std::fmax(bx, 1e-4f)),
                              1.0f);
    return Vec3{a.center.x + (b.center.x - a.center.x) * t, a.floor_y, a.center.z + (b.center.z - a.center.z) * t};
}

// IEEE remainder by 2 pi, moved into [-pi, pi].
float wrap_pi(float x) {
    // The remainder is within half a turn already; the two corrections below only catch rounding
    // at the ends.
    float r = std::remainder(x, kTwoPi);
    if (r > kPi) r -= kTwoPi;
    if (r < -kPi) r += kTwoPi;
    return r;
}

// Fills the volume directly with h as half extents in the wall's own rotated frame. Flags other
// than is_wall keep their defaults.
ProcgenVolume direct_wall(uint16_t chamber, const Vec3& c, const Vec3& h, const Quat& r, const Vec3& color) {
    ProcgenVolume v;
    v.center = c;
    v.half_extents = h;
    v.color = color;
    v.rotation = r;
    v.chamber_id = chamber;
    v.is_wall = 1;
    return v;
}

// hx and hz are half extents, but height is the full height and is halved when the chamber is
// made. The flags m, s, w and k become on_main_loop, side_room, over_water and has_skylight.
struct PlanRow {
    const char* name;
    uint8_t kind;
    float x, floor, z, hx, hz, height;
    uint8_t m, s, w, k;
};

}  // namespace

// Columns follow KarstConnection: from, to, kind, width, crystal, gate, beam, low. The first six
// rows close the loop 0-1-2-3-4-8-0, the next four run 4-5-6-7-0 as a second way round, and the
// last three lead to the dead ends 9, 10 and 11. Graph edges and tubes are emitted in this order,
// and the from index also picks the tube's bend side.
const KarstConnection kKarstConnections[kKarstConnectionCount] = {
    {0, 1, 3, 3.45f, 0, 0, 0, 1}, {1, 2, 3, 3.6f, 0, 0, 0, 1},  {2, 3, 3, 4.2f, 0, 0, 0, 0},
    {3, 4, 3, 4.1f, 0, 0, 0, 0},  {4, 8, 3, 3.9f, 0, 0, 0, 0},  {8, 0, 3, 3.85f, 0, 0, 0, 0},
    {4, 5, 2, 1.95f, 1, 0, 1, 0}, {5, 6, 2, 1.9f, 1, 0, 1, 0},  {6, 7, 1, 2.4f, 0, 0, 0, 0},
    {7, 0, 4, 2.2f, 0, 1, 0, 0},  {2, 9, 1, 2.3f, 0, 0, 0, 1},  {2, 10, 2, 1.85f, 1, 0, 1, 0},
    {6, 11, 1, 2.25f, 0, 0, 0, 1},
};

// Masking makes every byte a valid index; variant 6 gives row 2.
const KarstPaletteColors& karst_palette(uint8_t variant) { return kKarstPalette[variant & 3u]; }

// The self-check matters because take_vector empties its destination first, so moving an object
// onto itself would lose all five vectors. The two scalars are copied and stay set in the source.
KarstCavernMetadata& KarstCavernMetadata::operator=(KarstCavernMetadata&& o) noexcept {
    if (this == &o) return *this;
    palette_variant = o.palette_variant;
    max_chamber_height = o.max_chamber_height;
    take_vector(crystal_beams, o.crystal_beams);
    take_vector(skylights, o.skylights);
    take_vector(tubes, o.tubes);
    take_vector(river_path, o.river_path);
    take_vector(marker_points, o.marker_points);
    return *this;
}

// Computes the state that k + 1 sequential SplitMix64 steps would reach, then mixes it, so draws
// can be read in any order and repeated without changing the stream. Overflow wraps, as the
// generator expects.
uint64_t KarstStream::draw(uint64_t k) const { return splitmix64_mix(state0 + (k + 1) * kGoldenKarstCavern); }

// The shift keeps 53 bits, which a double holds exactly, giving a value below 1. Rounding to float
// can still lift the topmost values to 1.0f, so callers must accept both ends of their ranges.
float KarstStream::unit(uint64_t k) const {
    return static_cast<float>(static_cast<double>(draw(k) >> 11) * 0x1.0p-53);
}

KarstStream karst_stream_of(const ProcgenDesc& d) {
    // Palette, depth and variant are shifted into the seed, so changing one changes the shape as
    // well. Palettes 1 and 5 share colours through the & 3 mask but produce different draws for
    // the same seed.
    const uint64_t key = d.seed ^ (static_cast<uint64_t>(d.palette) << 40) ^ (static_cast<uint64_t>(d.depth) << 48) ^
                         (static_cast<uint64_t>(d.variant) << 16);
    const uint64_t s = key ^ 0xCA757129ull;
    // A zero state is replaced, so the stream starts from a nonzero value for any key.
    return KarstStream{s != 0 ? s : kGoldenKarstCavern};
}

// Runs the full build and discards the metadata, so its layout is identical to that of the
// two-output function.
ProcgenLayout build_karst_mega_cavern(const ProcgenDesc& desc) {
    ProcgenLayout layout;
    KarstCavernMetadata scratch;
    build_karst_mega_cavern_with_meta(desc, layout, scratch);
    return layout;
}

namespace {

// One cavern being built: its outputs, palette, stream, mirror sign and the
// nav node of each chamber's centre.
struct KarstBuild {
    // The first three members and pal are references, so the objects behind them must outlive the
    // build. The ceiling colour and the stream are held by value.
    const ProcgenDesc& desc;
    ProcgenLayout& layout;
    KarstCavernMetadata& meta;
    const KarstPaletteColors& pal;
    Vec3 ceil_color;
    KarstStream st;
    // Multiplies x offsets and some yaws: -1 gives the mirror image of the plan across x = 0.
    float sg = 1.0f;
    // Filled while the chambers are planned and read by the passages and the gallery ledge, which
    // hang their nav edges on these nodes.
    uint16_t node_of[12] = {};
};

// Steps 2-3: the plan of the twelve chambers from the stream, then the chambers and their nav nodes.
void karst_plan_chambers(KarstBuild& kb) {
    ProcgenLayout& layout = kb.layout;
    KarstCavernMetadata& meta = kb.meta;
    const KarstStream& st = kb.st;
    const float sg = kb.sg;
    // Draw numbers are allotted by hand: 0 picks the mirror, 1 to 12 shape the plan, and 13
    // onwards belong to the decorative beams. Reusing or renumbering one changes existing caverns.
    // The three halls come out 44 to 58, 39 to 52 and 36 to 48 high.
    const float h_cathedral = 44.0f + 14.0f * st.unit(1);
    const float h_doline = 39.0f + 13.0f * st.unit(2);
    const float h_heart = 36.0f + 12.0f * st.unit(3);
    // Centred offsets: e1 and e2 reach 0.6 either way, e3 to e6 reach 0.8, and e7 to e9 reach
    // 0.22.
    const float e1 = 1.2f * st.unit(4) - 0.6f, e2 = 1.2f * st.unit(5) - 0.6f;
    const float e3 = 1.6f * st.unit(6) - 0.8f, e4 = 1.6f * st.unit(7) - 0.8f;
    const float e5 = 1.6f * st.unit(8) - 0.8f, e6 = 1.6f * st.unit(9) - 0.8f;
    const float e7 = 0.44f * st.unit(10) - 0.22f, e8 = 0.44f * st.unit(11) - 0.22f;
    const float e9 = 0.44f * st.unit(12) - 0.22f;
    meta.max_chamber_height = std::fmax(std::fmax(h_cathedral, h_doline), h_heart);
    // Shared anchors. Chambers 1, 4, 5, 6 and 11 are placed from x1 and z1, and chambers 2, 9 and
    // 10 from x2 and z2, so each group shifts together. The bridge, chamber 5, lies straight above
    // the chasm: floor 0.2 over floor -5.0.
    const float x1 = sg * (e1 - 7.6f), z1 = e2 - 18.6f;
    const float x2 = sg * (e3 - 4.2f), z2 = e4 - 46.5f;
    // The row number becomes the chamber id. The passage table and later steps use these numbers
    // directly, so rows can't be reordered on their own.
    const PlanRow plan[12] = {
        {"Karst Throat Foyer", 0, 0.0f, 0.0f, 0.0f, 4.6f, 4.6f, 5.8f, 1, 0, 0, 0},
        {"Flooded Chasm Underpass", 3, x1, -5.0f, z1, 5.2f, 5.2f, 4.8f, 1, 0, 1, 0},
        {"Cathedral Mega-Cavern", 4, x2, -6.5f, z2, 12.8f, 13.6f, h_cathedral, 1, 0, 1, 0},
        {"Rimstone River Terrace", 1, sg * (e5 + 24.8f), -1.2f, e6 - 48.5f, 6.2f, 6.2f, 24.0f, 1, 0, 0, 0},
        {"Collapsed Doline Jungle", 5, x1 + sg * (e7 + 22.7f), 5.2f, z1 - 1.2f + e8, 10.6f, 10.6f, h_doline, 1, 0, 0, 1},
        {"Giant Crystal Chasm Span", 2, x1, 0.2f, z1, 2.2f, 2.2f, 26.0f, 0, 0, 1, 0},
        {"Crystal Geode Antechamber", 1, x1 - sg * (e8 + 17.6f), -4.7f, z1 + 2.0f - e7, 5.8f, 5.8f, 22.0f, 0, 0, 0, 0},
        {"Heart of the Crystal Cavern", 9, sg * (e3 - 20.5f), -1.2f, e6 + 6.2f, 8.4f, 8.4f, h_heart, 0, 0, 0, 0},
        {"Speleothem Loopback Gallery", 1, sg * (15.0f - e5), 1.6f, 6.8f - e4, 5.2f, 5.2f, 14.5f, 1, 0, 0, 0},
        {"Subterranean Linen Grotto", 6, x2 - 17.5f * sg, -6.5f, z2 - 23.5f, 4.6f, 4.6f, 14.0f, 0, 1, 0, 0},
        {"High Crystal Geode Shelf", 7, x2 + sg * (e9 + 12.4f), -1.6f, z2 + e9 - 27.6f, 4.8f, 4.8f, 22.0f, 0, 1, 0, 0},
        {"Miner Relic Shrine", 8, x1 - 33.0f * sg, -4.7f, z1 - 2.2f, 4.6f, 4.6f, 15.0f, 0, 1, 0, 0},
    };

    // 3. Chambers and their nav nodes.
    layout.chambers.reserve(12);
    for (uint16_t i = 0; i < 12; ++i) {
        const PlanRow& r = plan[i];
        ChamberNode c;
        c.id = i;
        c.kind = r.kind;
        // The centre sits at floor height, not halfway up, although half_extents.y is half the
        // full height. Code that wants the middle of the room must add it.
        c.center = Vec3{r.x, r.floor, r.z};
        c.half_extents = Vec3{r.hx, r.height / 2.0f, r.hz};
        c.floor_y = r.floor;
        c.ceiling_y = r.floor + r.height;
        c.level = procgen_level_of_floor(r.floor);
        c.on_main_loop = r.m;
        c.side_room = r.s;
        c.over_water = r.w;
        c.has_skylight = r.k;
        c.name = r.name;
        layout.chambers.push_back(std::move(c));
        // Reads the stored chamber, since c has been moved from. The node is lifted 0.05 off the
        // floor.
        kb.node_of[i] = add_nav_node(layout.nav, i, layout.chambers[i].center + Vec3{0.0f, 0.05f, 0.0f});
    }
}

// 4. Skylights.
void karst_skylights(KarstBuild& kb) {
    KarstCavernMetadata& meta = kb.meta;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    const ChamberNode& d = ch[4];
    // With half extents of 10.6 the product is 10.176, which the clamp raises to 10.2.
    const float r = std::clamp(0.96f * std::fmin(d.half_extents.x, d.half_extents.z), 10.2f, 14.2f);
    meta.skylights.push_back(DolineSkylightDef{4, d.center, r, d.floor_y, d.ceiling_y});
    // These two palettes also open the cathedral roof. The flag has to be set before the shells
    // are built, because it chooses between a solid ceiling and one with a hole.
    if (meta.palette_variant == 0 || meta.palette_variant == 3) {
        ch[2].has_skylight = 1;
        meta.skylights.push_back(DolineSkylightDef{2, ch[2].center, 10.8f, ch[2].floor_y, ch[2].ceiling_y});
    }
}

// 5. Chamber shells.
void karst_chamber_shells(KarstBuild& kb) {
    ProcgenLayout& layout = kb.layout;
    const KarstPaletteColors& pal = kb.pal;
    const Vec3& ceil_color = kb.ceil_color;
    const float sg = kb.sg;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    for (const ChamberNode& c : ch) {
        const float x = c.center.x, z = c.center.z, fl = c.floor_y, hx = c.half_extents.x, hz = c.half_extents.z;
        // The chasm gets its floor, a wider slab 7.5 below and no ceiling. With its floor at -5.0
        // the lower slab is at -12.5, and void_floor_y drops to -14.5 or stays lower if it already
        // was.
        if (c.kind == 3) {
            add_rotated_floor_slab(layout.volumes, c.id, c.center, hx, 0.35f, hz, 0.0f, pal.base.floor, false, false);
            add_rotated_floor_slab(layout.volumes, c.id, Vec3{x, fl - 7.5f, z}, hx + 6.5f, 0.4f, hz + 6.5f, 0.0f,
                                   pal.base.abyss, false, false);
            layout.void_floor_y = std::fmin(layout.void_floor_y, fl - 9.5f);
        } else if (c.kind == 2) {
            // The bridge is a single small slab turned by 0.28 radians, with the turn mirrored
            // along with the plan. It has no ceiling.
            add_rotated_floor_slab(layout.volumes, c.id, c.center, 2.25f, 0.3f, 2.25f, 0.28f * sg,
                                   pal.crystal_core * 0.72f, true, true);
        } else {
            add_rotated_floor_slab(layout.volumes, c.id, c.center, hx, 0.42f, hz, 0.0f, pal.base.floor, false, false);
            // The slab's half thickness is also 0.35, so its underside lies exactly at ceiling_y.
            const float cy = c.ceiling_y + 0.35f;
            if (!c.has_skylight) {
                add_rotated_wall_obb(layout.volumes, c.id, Vec3{x, cy, z}, Vec3{hx + 0.8f, 0.35f, hz + 0.8f}, Quat{},
                                     ceil_color, true, false, false, false);
            } else {
                // E is half the side of a square hole, framed by four strips. For the doline (hx
                // 10.6) E = 9.6 and px = (11.8 - 9.6) / 2 = 1.1, so the side strips cover 9.6 to
                // 11.8 from the centre. The cathedral (hx 12.8) hits the cap: E = 10.6 and px =
                // 1.7. The 0.45 minimum keeps a strip from vanishing.
                const float E = std::fmin(hx - 1.0f, 10.6f);
                const float px = std::fmax((hx + 1.2f - E) / 2.0f, 0.45f);
                const float pz = std::fmax((hz + 1.2f - E) / 2.0f, 0.45f);
                // The two x strips run the full depth and the two z strips fill only the width
                // between them, so they meet without overlapping.
                const Vec3 pieces[4][2] = {
                    {{x - E - px, cy, z}, {px, 0.35f, hz + 1.2f}},
                    {{x + E + px, cy, z}, {px, 0.35f, hz + 1.2f}},
                    {{x, cy, z - E - pz}, {E, 0.35f, pz}},
                    {{x, cy, z + E + pz}, {E, 0.35f, pz}},
                };
                for (const auto& p : pieces) {
                    add_rotated_wall_obb(layout.volumes, c.id, p[0], p[1], Quat{}, ceil_color, true, false, false, false);
                }
            }
        }
    }
}

// 6. Entrance throat.
void karst_entrance_throat(KarstBuild& kb) {
    ProcgenLayout& layout = kb.layout;
    const KarstPaletteColors& pal = kb.pal;
    std::vector<ArenaBox> boxes;
    // The position can be a constant because the foyer sits at the origin with no random offset,
    // and mirroring leaves it there. The throat joins on the foyer's +z side.
    append_dogleg_throat_boxes(boxes, Vec3{-4.648281f, 0.0f, 17.111029f}, pal.base.wall, true, true, false);
    for (const ArenaBox& b : boxes) {
        ProcgenVolume v;
        v.center = b.center;
        v.half_extents = b.half_extents;
        v.color = b.color;
        v.rotation = b.rotation;
        v.obstacle_kind = b.kind;
        v.box_walkable = b.is_floor;
        v.walkable = b.is_floor;
        v.box_ramp = b.no_collide;
        v.chamber_id = 0;
        if (!b.is_floor) {
            // Boxes that aren't floors are sorted by centre height alone: below 3.8 a wall,
            // otherwise a ceiling.
            if (b.center.y < 3.8f) {
                v.is_wall = 1;
            } else {
                v.is_ceiling = 1;
            }
        }
        layout.volumes.push_back(v);
    }
}

// 7. One passage: its crystal beam, graph edge, floor, walls, ceiling, gate, tube and nav nodes.
void karst_passage(KarstBuild& kb, const KarstConnection& kc) {
    ProcgenLayout& layout = kb.layout;
    KarstCavernMetadata& meta = kb.meta;
    const KarstPaletteColors& pal = kb.pal;
    const Vec3& ceil_color = kb.ceil_color;
    const uint16_t* node_of = kb.node_of;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    const ChamberNode& A = ch[kc.from];
    const ChamberNode& B = ch[kc.to];
    // Each port is taken from its own chamber towards the other, so pa lies at A's floor height
    // and pb at B's.
    const Vec3 pa = port_of(A, B);
    const Vec3 pb = port_of(B, A);
    if (kc.beam) {
        const Vec3 d = pb - pa;
        const float dl = length(d);
        // Coinciding ports have no direction, so a fixed x axis stands in and avoids a division by
        // zero.
        const Vec3 dir = dl > 1e-4f ? d / dl : Vec3{1.0f, 0.0f, 0.0f};
        // Both ends run 1.1 past the ports, sinking the crystal into the chambers it joins; its
        // length is the port distance plus 2.2.
        const Vec3 s = pa - 1.1f * dir;
        const Vec3 e = pb + 1.1f * dir;
        GiantCrystalBeam bm;
        bm.start = s;
        bm.end = e;
        bm.radius = kc.width;
        bm.length = length(e - s);
        // Absolute rise over horizontal run, so the tilt is not negative whichever end is higher.
        bm.tilt_deg = atan2_f(std::fabs(e.y - s.y), std::fmax(hypot_f(e.x - s.x, e.z - s.z), 1e-4f)) * 57.29578f;
        bm.walkable = 1;
        bm.chamber = kc.from;
        bm.core_color = pal.crystal_core;
        bm.glow_color = pal.crystal_glow;
        meta.crystal_beams.push_back(bm);
    }
    GraphEdge ge;
    ge.from = kc.from;
    ge.to = kc.to;
    ge.kind = kc.kind;
    ge.width = kc.width;
    ge.port_a = pa;
    ge.port_b = pb;
    ge.bridge = kc.crystal;
    ge.gate = kc.gate;
    // The perimeter walls later find their openings from these edges, so all passages must be
    // built before them.
    layout.edges.push_back(ge);

    const Vec3 floor_color = kc.beam ? pal.crystal_core * 0.76f : (kc.crystal ? pal.base.deck : pal.base.floor);
    add_karst_ramp_slab(layout.volumes, kc.from, pa, pb, kc.width, floor_color, kc.crystal != 0, kc.crystal != 0);
    const Vec3 d = pb - pa;
    const float h = hypot_f(d.x, d.z);
    // Measured from +z towards +x, so after rotation local z runs along the passage and local x
    // across it.
    const float yaw = atan2_f(d.x, d.z);
    const Vec3 M = (pa + pb) / 2.0f;
    const float H = kc.low ? 3.55f : 4.4f;
    const Quat q = yaw_quat(yaw);
    // Crystal spans stay open at the sides and top. Passages whose ports are 0.6 or less apart
    // horizontally are too short to need walls.
    if (h > 0.6f && !kc.crystal) {
        // One upright box must cover the whole drop plus the headroom. From floor 0 to floor -5 in
        // a low passage, hy = (5 + 3.55 + 0.6) / 2 = 4.575, so the wall runs from -5.2, just under
        // the lower port, up to 3.95.
        const float hy = (std::fabs(d.y) + H + 0.6f) / 2.0f;
        const float cy = std::fmin(pa.y, pb.y) - 0.2f + hy;
        const float hl = std::fmax(h / 2.0f - 0.25f, 0.35f);
        // With a half thickness of 0.32, this puts the inner face exactly at the edge of the
        // passage width.
        const float o = kc.width / 2.0f + 0.32f;
        const Vec3 mid{M.x, cy, M.z};
        layout.volumes.push_back(
            direct_wall(kc.from, mid + q.rotate(Vec3{-o, 0.0f, 0.0f}), Vec3{0.32f, hy, hl}, q, pal.base.wall));
        layout.volumes.push_back(
            direct_wall(kc.from, mid + q.rotate(Vec3{o, 0.0f, 0.0f}), Vec3{0.32f, hy, hl}, q, pal.base.wall));
        const float p = atan2_f(d.y, std::fmax(h, 0.5f));
        // Pitch about local x is applied before yaw. The angle is negated because a positive turn
        // about x tips +z downwards, while the ceiling must rise when pb is higher.
        const Quat r = quat_mul(q, Quat{sin_f(-p / 2.0f), 0.0f, 0.0f, cos_f(-p / 2.0f)});
        // The offset is along the ceiling's own tilted up axis, so its underside stays H from the
        // line between the ports, measured square to the slope.
        add_rotated_wall_obb(layout.volumes, kc.from, M + r.rotate(Vec3{0.0f, H + 0.3f, 0.0f}),
                             Vec3{kc.width / 2.0f + 0.65f, 0.3f, length(d) / 2.0f + 0.35f}, r, ceil_color, true,
                             false, false, false);
    }
    if (kc.gate) {
        // The gate's bottom edge is at the midpoint height of the two ports, and it fills the full
        // passage width to 2.9 above that.
        add_rotated_wall_obb(layout.volumes, kc.from, Vec3{M.x, M.y + 1.45f, M.z},
                             Vec3{kc.width / 2.0f, 1.45f, 0.14f}, q, Vec3{0.26f, 0.22f, 0.24f}, false, true, true,
                             false);
    }
    KarstSplineTube tube;
    tube.from = kc.from;
    tube.to = kc.to;
    tube.width = kc.width;
    tube.wall_height = H;
    tube.crystal = kc.crystal;
    tube.low = kc.low;
    // The middle point shifts 0.14 sideways, to a side chosen by whether from is odd or even;
    // crystal spans stay straight. The colliders built above ignore this bend.
    const float bend = kc.crystal ? 0.0f : ((kc.from & 1u) == 0 ? -0.14f : 0.14f);
    tube.points = {pa, M + bend * Vec3{-cos_f(yaw), 0.0f, sin_f(yaw)}, pb};
    meta.tubes.push_back(std::move(tube));

    // The nav route is chamber centre, port, port, chamber centre. At a bridge the port node
    // coincides with the centre node but remains a separate node.
    const uint16_t PA = add_nav_node(layout.nav, kc.from, pa + Vec3{0.0f, 0.05f, 0.0f});
    const uint16_t PB = add_nav_node(layout.nav, kc.to, pb + Vec3{0.0f, 0.05f, 0.0f});
    push_nav_edge(layout.nav, node_of[kc.from], PA, NavEdgeKind::Walk, true);
    push_nav_edge(layout.nav, PB, node_of[kc.to], NavEdgeKind::Walk, true);
    // Kind 4 is tested first, so the passage from 7 to 0 is a Gate even though it climbs 1.2. Only
    // 2 to 9 and 6 to 11 join equal floors and count as Walk.
    const NavEdgeKind mk = kc.kind == 4 ? NavEdgeKind::Gate
                                        : ((std::fabs(d.y) > 0.2f || kc.beam) ? NavEdgeKind::Slope : NavEdgeKind::Walk);
    push_nav_edge(layout.nav, PA, PB, mk, true);
}

// 8. Perimeter walls.
void karst_perimeter_walls(KarstBuild& kb) {
    ProcgenLayout& layout = kb.layout;
    const KarstPaletteColors& pal = kb.pal;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    for (const ChamberNode& c : ch) {
        if (c.kind == 2 || c.kind == 3) continue;
        // Angles are radians from +z towards +x, the same convention as the wall segments below;
        // half is the half-width of the opening.
        struct Opening {
            float angle, half;
        };
        std::vector<Opening> ops;
        // The entrance throat has no graph edge, so its opening must be added by hand.
        if (c.id == 0) ops.push_back({0.0f, 0.58f});
        for (const GraphEdge& e : layout.edges) {
            Vec3 v;
            if (e.from == c.id) {
                v = e.port_a - c.center;
            } else if (e.to == c.id) {
                v = e.port_b - c.center;
            } else {
                continue;
            }
            // The half-angle covers half the width plus 0.55 at the port's distance. The foyer's
            // 3.45 wide passage, with its port about 4.59 out, gives atan(2.275 / 4.59), about
            // 0.46. The minimum distance of 2.5 stops a close port from opening most of the ring.
            ops.push_back({atan2_f(v.x, v.z), atan2_f(e.width / 2.0f + 0.55f, std::fmax(hypot_f(v.x, v.z), 2.5f))});
        }
        // Walls stand between 4.5 and 16 high, so in the tall halls they stop well short of the
        // ceiling.
        const float hh = std::clamp(c.ceiling_y - c.floor_y, 4.5f, 16.0f) / 2.0f;
        // Twelve straight segments of 30 degrees trace an ellipse just inside the chamber's
        // rectangle, starting at -pi.
        for (int k = 0; k < 12; ++k) {
            const float a0 = kTwoPi * static_cast<float>(k) / 12.0f - kPi;
            const float a1 = kTwoPi * static_cast<float>(k + 1) / 12.0f - kPi;
            const float m = (a0 + a1) / 2.0f;
            bool skip = false;
            for (const Opening& o : ops) {
                // Adding half a segment drops any segment that touches the opening, not just those
                // centred in it. The throat's 0.58 becomes 0.84, removing the segments centred at
                // -45, -15, 15 and 45 degrees. Wrapping is needed at the seam: a segment at -165
                // and an opening at 170 are 25 degrees apart, not 335.
                if (std::fabs(wrap_pi(m - o.angle)) < o.half + kPi / 12.0f) {
                    skip = true;
                    break;
                }
            }
            if (skip) continue;
            const float rx = c.half_extents.x - 0.08f, rz = c.half_extents.z - 0.08f;
            const float p0x = c.center.x + sin_f(a0) * rx, p0z = c.center.z + cos_f(a0) * rz;
            const float p1x = c.center.x + sin_f(a1) * rx, p1z = c.center.z + cos_f(a1) * rz;
            const float seg = hypot_f(p1x - p0x, p1z - p0z);
            // The extra 0.18 at each end makes neighbouring segments overlap, closing the corners
            // between them.
            layout.volumes.push_back(direct_wall(c.id, Vec3{(p0x + p1x) / 2.0f, c.floor_y + hh, (p0z + p1z) / 2.0f},
                                                 Vec3{0.34f, hh, seg / 2.0f + 0.18f},
                                                 yaw_quat(atan2_f(p1x - p0x, p1z - p0z)), pal.base.wall));
        }
    }
}

// 9. Gallery ledge.
void karst_gallery_ledge(KarstBuild& kb) {
    ProcgenLayout& layout = kb.layout;
    const KarstPaletteColors& pal = kb.pal;
    const float sg = kb.sg;
    const uint16_t* node_of = kb.node_of;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    const ChamberNode& g = ch[8];
    const Vec3 T{g.center.x + 2.4f * sg, g.floor_y + 2.2f, g.center.z + 2.2f};
    add_rotated_floor_slab(layout.volumes, 8, T, 1.35f, 0.24f, 1.35f, 0.35f, pal.base.trim, false, true);
    const Vec3 foot{g.center.x + 2.4f * sg, g.floor_y, g.center.z - 1.6f};
    // The ramp stops 1.1 short of the ledge's centre, inside its 1.35 half size, so no gap is
    // left. It rises 2.2 over a run of 2.7, about 39 degrees.
    add_karst_ramp_slab(layout.volumes, 8, foot, Vec3{T.x, T.y, T.z - 1.1f}, 1.65f, pal.base.deck, false, false);
    const uint16_t R0 = add_nav_node(layout.nav, 8, foot + Vec3{0.0f, 0.05f, 0.0f});
    const uint16_t R1 = add_nav_node(layout.nav, 8, T + Vec3{0.0f, 0.05f, 0.0f});
    push_nav_edge(layout.nav, node_of[8], R0, NavEdgeKind::Walk, true);
    push_nav_edge(layout.nav, R0, R1, NavEdgeKind::Slope, true);
    // Adds a direct way down over the edge; the way up goes through the ramp nodes.
    push_nav_edge(layout.nav, R1, node_of[8], NavEdgeKind::Drop, false);
}

// 10. Decorative crystal beams, each followed by its collider.
void karst_crystal_beams(KarstBuild& kb) {
    ProcgenLayout& layout = kb.layout;
    KarstCavernMetadata& meta = kb.meta;
    const KarstPaletteColors& pal = kb.pal;
    const KarstStream& st = kb.st;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    const int N = meta.palette_variant == 1 ? 10 : 7;
    for (int i = 0; i < N; ++i) {
        // Four draws per beam, starting right after the plan's. With ten beams the last draw used
        // is 52.
        const uint64_t k = 13 + 4 * static_cast<uint64_t>(i);
        // The last two beams stand in the heart chamber and all earlier ones in the cathedral.
        const uint16_t cid = i < N - 2 ? 2 : 7;
        const ChamberNode& c = ch[cid];
        // Even spacing round the circle plus a random offset. The draws below give tilts of 28 to
        // 62 degrees, lengths of 9.5 to 17.8 and radii of 1.3 to 2.15.
        const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(N) + 0.15f + 0.4f * st.unit(k);
        const float t_deg = 28.0f + 34.0f * st.unit(k + 1);
        const float L = 9.5f + 8.3f * st.unit(k + 2);
        const float r = 1.3f + 0.85f * st.unit(k + 3);
        const float R = 0.88f * std::fmin(c.half_extents.x, c.half_extents.z);
        const float base = (i % 2 == 0) ? 1.8f : 6.5f;
        const Vec3 s{c.center.x + cos_f(a) * R, c.floor_y + base, c.center.z + sin_f(a) * R};
        const float t = t_deg * (kPi / 180.0f);
        // Points back across the chamber from the starting side, swung 0.35 radians off centre and
        // raised by the tilt.
        const Vec3 dir = normalize_or_zero(
            Vec3{-cos_f(t) * cos_f(a + 0.35f), sin_f(t), -cos_f(t) * sin_f(a + 0.35f)});
        const Vec3 e = s + L * dir;
        meta.crystal_beams.push_back(
            GiantCrystalBeam{s, e, r, L, t_deg, 0, cid, pal.crystal_core, pal.crystal_glow});
        // A reference nearly parallel to dir would make the cross product collapse. At the
        // steepest tilt, 62 degrees, dir.y is about 0.88, under the limit.
        const Vec3 ref = std::fabs(dir.y) < 0.92f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
        const Vec3 right = normalize_or_zero(cross(ref, dir));
        const Vec3 up = normalize_or_zero(cross(dir, right));
        // The box's local z follows the beam. Its half width is 0.46 of the radius, so the
        // collider is slimmer than the radius stored for drawing.
        add_rotated_wall_obb(layout.volumes, cid, (s + e) / 2.0f, Vec3{0.46f * r, 0.46f * r, L / 2.0f},
                             quat_from_basis(right, up, dir), pal.crystal_core * 0.82f, false, false, false, true);
    }
}

// 11. River path and marker points.
void karst_river_and_markers(KarstBuild& kb) {
    KarstCavernMetadata& meta = kb.meta;
    const float sg = kb.sg;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    const Vec3 c1 = ch[1].center, c2 = ch[2].center, c3 = ch[3].center, c4 = ch[4].center, c10 = ch[10].center;
    // Listed downstream, from the terrace at -1.2 through the cathedral at -6.5. The last point is
    // 7.2 under the chasm floor, at -12.2, just above the lower slab at -12.5.
    meta.river_path = {c3 + Vec3{4.0f * sg, -0.15f, 3.5f}, c3 + Vec3{-2.5f * sg, -0.35f, -2.0f},
                       c2 + Vec3{5.0f * sg, -0.15f, 4.5f}, c2 + Vec3{-4.5f * sg, -0.35f, -4.5f},
                       c1 + Vec3{0.0f, -7.2f, 0.0f}};
    meta.marker_points = {c10 + Vec3{0.0f, 0.45f, 0.0f},
                          Vec3{c2.x - sg * (ch[2].half_extents.x - 1.6f), ch[2].floor_y + 4.2f, c2.z - 3.0f},
                          Vec3{c4.x + sg * (ch[4].half_extents.x - 1.8f), ch[4].floor_y + 2.8f, c4.z + 2.5f}};
}

// 12. Anchors, furniture, torch posts and chamber props.
void karst_anchors_and_props(KarstBuild& kb) {
    const ProcgenDesc& desc = kb.desc;
    ProcgenLayout& layout = kb.layout;
    const KarstPaletteColors& pal = kb.pal;
    std::vector<ChamberNode>& ch = kb.layout.chambers;
    const Vec3 c0 = ch[0].center, c7 = ch[7].center;
    layout.spawn_pos = Vec3{c0.x, c0.y, c0.z + 1.5f};
    layout.spawn_yaw = kPi;
    layout.exit_portal_pos = c7;
    // The boss stands 2.4 to the -z side of the portal, while the last mob point is 2.2 to its +z
    // side.
    layout.boss_spawn_pos = Vec3{c7.x, c7.y, c7.z - 2.4f};
    layout.mob_spawn_points = {ch[5].center, ch[2].center, ch[3].center, Vec3{c7.x, c7.y, c7.z + 2.2f}};
    for (const ChamberNode& c : ch) {
        // Torch points must be gathered before the posts below are made from them. Six chambers
        // qualify, each with one point 0.52 of the way towards its +x, +z corner.
        if (c.kind == 0 || c.kind == 1 || c.kind == 4 || c.kind == 9) {
            layout.torch_points.push_back(Vec3{c.center.x + 0.52f * c.half_extents.x, c.floor_y,
                                               c.center.z + 0.52f * c.half_extents.z});
        }
        if (c.side_room) layout.side_room_points.push_back(c.center);
    }
    for (const ChamberNode& c : ch) {
        const Vec3 p = c.center;
        // Each side room gets one block, told apart by kind. The centre is raised by the block's
        // half height so that it rests on the floor.
        if (c.kind == 6) {
            add_rotated_wall_obb(layout.volumes, c.id, Vec3{p.x, p.y + 0.4f, p.z}, Vec3{0.78f, 0.4f, 1.32f}, Quat{},
                                 pal.base.trim, false, false, false, true);
        } else if (c.kind == 7) {
            add_rotated_wall_obb(layout.volumes, c.id, Vec3{p.x, p.y + 0.36f, p.z}, Vec3{0.85f, 0.36f, 0.65f},
                                 Quat{}, pal.base.trim, false, false, false, true);
        } else if (c.kind == 8) {
            add_rotated_wall_obb(layout.volumes, c.id, Vec3{p.x, p.y + 0.5f, p.z}, Vec3{0.85f, 0.5f, 0.65f}, Quat{},
                                 pal.base.trim, false, false, false, true);
        }
    }
    for (size_t i = 0; i < layout.torch_points.size(); ++i) {
        const Vec3 p = layout.torch_points[i];
        const int found = layout.find_chamber_at(p);
        ProcgenVolume v;
        v.center = Vec3{p.x, p.y + 0.55f, p.z};
        v.half_extents = Vec3{0.32f, 0.55f, 0.32f};
        v.obstacle_kind = ArenaObstacleKind::Post;
        v.color = pal.base.trim;
        v.is_wall = 1;
        v.is_prop = 1;
        // A point that falls in no chamber is assigned to chamber 0.
        v.chamber_id = found >= 0 ? ch[static_cast<size_t>(found)].id : 0;
        layout.volumes.push_back(v);
    }
    std::vector<PlacedWorldProp> props;
    std::vector<ScatterColliderBox> boxes;
    for (const ChamberNode& c : ch) {
        if (!(c.kind == 1 || c.kind == 4 || c.kind == 9)) continue;
        // Both buffers are reused between chambers. Without clearing, props of earlier chambers
        // would be emitted again under this chamber's id.
        props.clear();
        // Seeded from the descriptor and the chamber id, not from the cavern's numbered stream, so
        // changes to the props don't shift the plan or the beams.
        scatter_procgen_cave_chamber_props(desc.seed, desc.palette, true, c.id, c.center, c.half_extents,
                                           c.has_skylight != 0, c.kind == 9, props);
        boxes.clear();
        for (const PlacedWorldProp& pr : props) emit_prop_scatter_boxes(pr, boxes);
        for (const ScatterColliderBox& b : boxes) {
            ProcgenVolume v;
            v.center = b.center;
            v.half_extents = b.half_extents;
            v.color = b.color;
            v.obstacle_kind = b.kind;
            v.rotation = b.rotation;
            v.chamber_id = c.id;
            v.is_wall = 1;
            v.is_prop = 1;
            layout.volumes.push_back(v);
        }
    }
}

}  // namespace

void build_karst_mega_cavern_with_meta(const ProcgenDesc& desc, ProcgenLayout& layout, KarstCavernMetadata& meta) {
    // 1. Reset.
    layout = ProcgenLayout{};
    // Set after the reset, which would otherwise erase it. For the same reason desc must not refer
    // to the desc stored inside the layout passed in.
    layout.desc = desc;
    meta = KarstCavernMetadata{};
    meta.palette_variant = static_cast<uint8_t>(desc.palette & 3u);
    const KarstPaletteColors& pal = karst_palette(meta.palette_variant);
    const Vec3 ceil_color = pal.base.wall * 0.86f;

    // 2. Stream and plan.
    const KarstStream st = karst_stream_of(desc);
    // The lowest bit of draw 0 picks the mirror: even keeps the plan, odd flips it.
    KarstBuild kb{desc, layout, meta, pal, ceil_color, st, (st.draw(0) & 1u) == 0 ? 1.0f : -1.0f};
    karst_plan_chambers(kb);
    karst_skylights(kb);
    karst_chamber_shells(kb);
    karst_entrance_throat(kb);
    // Needs the chambers and their nav nodes, and must finish before the perimeter walls are cut.
    for (const KarstConnection& kc : kKarstConnections) karst_passage(kb, kc);
    karst_perimeter_walls(kb);
    karst_gallery_ledge(kb);
    karst_crystal_beams(kb);
    karst_river_and_markers(kb);
    karst_anchors_and_props(kb);
}

}  // namespace tw::procgen
