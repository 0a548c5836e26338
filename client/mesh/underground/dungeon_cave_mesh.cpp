#include "client/mesh/underground/dungeon_cave_mesh.h"

#include "client/mesh/underground/isosurface_mesher.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace dungeon_cave {

// One chamber as the shell reads it.
struct ShellRoom {
    uint16_t index = 0;
    uint8_t kind = 0;
    float cx = 0, cz = 0, hx = 0, hz = 0, floor = 0, ceiling = 0;
    bool open_sky = false;
};

// One straight passage piece: corridor, tube segment or entrance leg.
struct ShellSegment {
    Vec3 a{}, b{};
    float width = 0, height = 0;
    Vec3 lo{}, hi{};    // the bounding box of a and b
    bool tall = false;  // a karst tube of a crystal bridge
    bool degenerate = false;  // a and b (nearly) one point in x/z: its radial distance is square
};

// What the shell reads of a layout, filtered.
struct ShellInputs {
    bool karst = false, has_entrance = false, carve_tubes = false;
    uint64_t seed = 0;
    uint8_t metadata_palette = 0;
    Vec3 base{};
    std::vector<ShellRoom> rooms;
    std::vector<ShellSegment> corridors;  // the used corridors
    std::vector<ShellSegment> tubes;      // karst tube segments (every tube of two points or more)
};

namespace {

using cave_mesher::vnoise3;

// Chamber kinds the shell treats apart.
constexpr uint8_t kChamberBridge = 2, kChamberChasm = 3;
constexpr int kCellsPerBlock = 4;
constexpr float kKarstMinCell_m = 1.42f, kKarstMaxCell_m = 1.8f, kKarstLowCell_m = 0.5f;
constexpr float kOtherMinCell_m = 0.35f, kOtherMaxCell_m = 1.0f;
constexpr float kStartDistance = 100.0f;
constexpr float kFloorSkip_m = 0.15f;     // blocks start this far above a floor
constexpr float kChasmListDepth_m = 8.2f, kChasmCarveDepth_m = 8.5f;
constexpr float kMinRoomHeight_m = 3.6f;
// A crystal-bridge tube spans an open hall: it lists no shell blocks of its
// own, and its carve reaches this high above the deck so the wall openings
// it meets stay hall-high rather than tunnel-high.
constexpr float kTallTubeHeight_m = 9.5f;
constexpr uint8_t kSkipFlagBit = 1;

constexpr Vec3 kEntranceA{-4.648281f, 0.0f, 17.11103f};
constexpr Vec3 kEntranceB{-4.648281f, 0.0f, 11.11103f};
constexpr Vec3 kEntranceC{0.0f, 0.0f, 4.6f};
constexpr Vec3 kEntranceBoxLo{-8.998281f, 0.15f, 2.4f};
constexpr Vec3 kEntranceBoxHi{4.35f, 6.0f, 19.31103f};

constexpr Vec3 kKarstBase[4] = {{0.29f, 0.26f, 0.21f}, {0.22f, 0.29f, 0.31f}, {0.25f, 0.17f, 0.15f}, {0.20f, 0.17f, 0.29f}};
constexpr Vec3 kOtherBase[4] = {{0.27f, 0.24f, 0.20f}, {0.20f, 0.27f, 0.29f}, {0.26f, 0.17f, 0.16f}, {0.19f, 0.16f, 0.28f}};

constexpr uint8_t kPaletteMoss = 0, kPaletteCrystal = 1, kPaletteHeat = 2, kPaletteWaterLine = 3;

// A segment whose x/z length squared is at most this is read as a point.
constexpr float kDegenerateSegmentSq = 1e-5f;
bool degenerate_in_plan(const Vec3& a, const Vec3& b) {
    const float ex = b.x - a.x, ez = b.z - a.z;
    return !(ex * ex + ez * ez > kDegenerateSegmentSq);
}

ShellSegment make_segment(const Vec3& a, const Vec3& b, float width, float height, bool tall = false) {
    return {a, b, width, height, {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
            {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, tall, degenerate_in_plan(a, b)};
}

float interval_gap(float v, float lo, float hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0f); }

// A lower bound, kept a little low against rounding, of
// cap(radial distance to r, |y - (y(t) + lift)| - half): the segment lies in
// its box, so the point's gaps to the box bound both terms. A point segment's
// radial distance is the larger offset, not the round one, and so is its bound.
constexpr float kBoundSlack_m = 0.01f;
float segment_bound(const ShellSegment& s, const Vec3& p, float r, float lift, float half) {
    const float gx = interval_gap(p.x, s.lo.x, s.hi.x), gz = interval_gap(p.z, s.lo.z, s.hi.z);
    const float radial = (s.degenerate ? std::max(gx, gz) : std::sqrt(gx * gx + gz * gz)) - r;
    const float vertical = interval_gap(p.y, s.lo.y + lift, s.hi.y + lift) - half;
    return std::max(radial, vertical) - kBoundSlack_m;
}

float smin(float d, float a, float k) {
    const float h = clampf(0.5f + 0.5f * (a - d) / k, 0.0f, 1.0f);
    return d * h + a * (1.0f - h) - k * h * (1.0f - h);
}

float cap(float u, float v) { return u > 0.0f && v > 0.0f ? hypot_f(u, v) : std::max(u, v); }

float box_distance(const Vec3& p, const Vec3& c, const Vec3& half) {
    const float ex = std::fabs(p.x - c.x) - half.x, ey = std::fabs(p.y - c.y) - half.y,
                ez = std::fabs(p.z - c.z) - half.z;
    const float ox = std::max(ex, 0.0f), oy = std::max(ey, 0.0f), oz = std::max(ez, 0.0f);
    return std::sqrt(ox * ox + oy * oy + oz * oz) + std::min(std::max(ex, std::max(ey, ez)), 0.0f);
}

// The horizontal projection of p on a segment: radial distance to radius r
// and the segment's height there.
struct SegmentHit {
    float radial = 0, y = 0;
};
SegmentHit project(const Vec3& p, const Vec3& a, const Vec3& b, float r) {
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float len_sq = ex * ex + ez * ez;
    const bool degenerate = degenerate_in_plan(a, b);
    const float t = degenerate ? 0.0f : clampf(((p.x - a.x) * ex + (p.z - a.z) * ez) / len_sq, 0.0f, 1.0f);
    const float dx = p.x - (a.x + ex * t), dz = p.z - (a.z + ez * t);
    const float radial = degenerate ? std::max(std::fabs(dx), std::fabs(dz)) - r : hypot_f(dx, dz) - r;
    return {radial, a.y + (b.y - a.y) * t};
}

float cave_frac(float u) { return u - std::floor(u); }

float lerp3c(float a, float b, float t) { return a + (b - a) * t; }
Vec3 cave_lerp3(const Vec3& a, const Vec3& b, float t) { return {lerp3c(a.x, b.x, t), lerp3c(a.y, b.y, t), lerp3c(a.z, b.z, t)}; }

// Step 1: what the shell reads of the layout.
ShellInputs gather_inputs(const ProcgenLayout& layout, const procgen::KarstCavernMetadata& meta) {
    ShellInputs in;
    const uint8_t kind = layout.desc.kind;
    in.karst = kind == static_cast<uint8_t>(ProcgenKind::KarstCavern);
    const bool crypt = kind == static_cast<uint8_t>(ProcgenKind::CryptDungeon);
    in.has_entrance = crypt || in.karst;
    in.seed = layout.desc.seed == 0 ? kDungeonCaveZeroSeed : layout.desc.seed;
    in.base = (in.karst ? kKarstBase : kOtherBase)[layout.desc.palette & 3];
    in.metadata_palette = in.karst ? meta.palette_variant : 0;
    for (size_t i = 0; i < layout.chambers.size(); ++i) {
        const ChamberNode& c = layout.chambers[i];
        const bool open_sky = (c.has_skylight & kChamberOpenToSky) != 0;
        if (c.kind == kChamberBridge || (c.kind == kChamberChasm && !in.karst) || (!in.has_entrance && open_sky))
            continue;
        in.rooms.push_back({static_cast<uint16_t>(i), c.kind, c.center.x, c.center.z, c.half_extents.x,
                            c.half_extents.z, c.floor_y, c.ceiling_y, open_sky});
    }
    const auto sky = [&](uint16_t id) { return id < layout.chambers.size() && (layout.chambers[id].has_skylight & kChamberOpenToSky) != 0; };
    for (const GraphEdge& e : layout.edges) {
        // An open deck bridge has no passage walls to carve.
        if ((e.bridge & kSkipFlagBit) != 0 || (!in.has_entrance && sky(e.from) && sky(e.to))) continue;
        in.corridors.push_back(make_segment(e.port_a, e.port_b, e.width, 0.0f));
    }
    if (in.karst)
        for (const procgen::KarstSplineTube& t : meta.tubes)
            for (size_t k = 1; k < t.points.size(); ++k)
                in.tubes.push_back(make_segment(t.points[k - 1], t.points[k], t.width,
                                                t.crystal != 0 ? kTallTubeHeight_m : t.wall_height, t.crystal != 0));
    in.carve_tubes = in.karst && !meta.tubes.empty();
    return in;
}

// Step 2: the block list.
void list_blocks(const ShellInputs& in, float block_m, cave_mesher::SparseBlockSet& set) {
    const float m = in.karst ? 3.2f : 1.65f;
    for (const ShellRoom& r : in.rooms) {
        const float y_lo = r.kind == kChamberChasm ? r.floor - kChasmListDepth_m : r.floor + kFloorSkip_m;
        const float band = in.karst ? std::max(std::max(r.ceiling - r.floor, kMinRoomHeight_m) * 0.42f, 4.5f) : 2.1f;
        const float t = in.karst ? std::max(std::min(r.hx, r.hz) * 0.48f, 4.8f) : 2.5f;
        const float x0 = r.cx - r.hx - m, x1 = r.cx + r.hx + m, z0 = r.cz - r.hz - m, z1 = r.cz + r.hz + m;
        const float top = r.ceiling + m;
        cave_mesher::cover_box(set, {x0, r.ceiling - band, z0}, {x1, top, z1}, block_m);
        cave_mesher::cover_box(set, {x0, y_lo, z0}, {x0 + t, top, z1}, block_m);
        cave_mesher::cover_box(set, {x1 - t, y_lo, z0}, {x1, top, z1}, block_m);
        cave_mesher::cover_box(set, {x0, y_lo, z0}, {x1, top, z0 + t}, block_m);
        cave_mesher::cover_box(set, {x0, y_lo, z1 - t}, {x1, top, z1}, block_m);
        // A karst hall is round within its square footprint: at the
        // footprint's corners its wall comes in past the wall strips, under
        // the ceiling band, where no strip lists it, and the shell would
        // open there. The hall's inside up to the band is listed too (the
        // walkway clearance keeps its floor open).
        if (in.karst) cave_mesher::cover_box(set, {x0 + t, y_lo, z0 + t}, {x1 - t, r.ceiling - band, z1 - t}, block_m);
    }
    if (in.karst) {
        for (const ShellSegment& s : in.tubes) {
            if (s.tall) continue;
            const float margin = s.width * 0.5f + 2.4f;
            cave_mesher::cover_box(set,
                                   {std::min(s.a.x, s.b.x) - margin, std::min(s.a.y, s.b.y) + kFloorSkip_m,
                                    std::min(s.a.z, s.b.z) - margin},
                                   {std::max(s.a.x, s.b.x) + margin, std::max(s.a.y, s.b.y) + s.height + 2.4f,
                                    std::max(s.a.z, s.b.z) + margin},
                                   block_m);
        }
    } else {
        for (const ShellSegment& s : in.corridors) {
            const float margin = s.width * 0.5f + 1.5f;
            cave_mesher::cover_box(set,
                                   {std::min(s.a.x, s.b.x) - margin, std::min(s.a.y, s.b.y) + kFloorSkip_m,
                                    std::min(s.a.z, s.b.z) - margin},
                                   {std::max(s.a.x, s.b.x) + margin, std::max(s.a.y, s.b.y) + 4.8f,
                                    std::max(s.a.z, s.b.z) + margin},
                                   block_m);
        }
    }
    if (in.has_entrance) cave_mesher::cover_box(set, kEntranceBoxLo, kEntranceBoxHi, block_m);
}

// True when a karst room's carve cannot change d: a lower bound of its
// distance lies at least the union radius above d, where the smooth union
// returns d itself, bit for bit. The bound takes the widest wobble (1.14) and
// an undomed radius; the open-sky shaft, which can reach lower, is never
// skipped above its start.
constexpr float kKarstUnion = 1.45f;
constexpr float kMaxWobble = 1.14f;
constexpr float kMinKarstRadius_m = 2.2f;
constexpr float kSkipMargin = 0.01f;
bool karst_room_cannot_reach(const ShellRoom& r, const Vec3& p, float v, float hgt, float dx, float dz, float d) {
    if (r.open_sky && p.y > v + 4.0f) return false;
    const float need = d + kKarstUnion * (1.0f + kSkipMargin) + kSkipMargin;
    const float vertical = std::fabs(p.y - (v + hgt / 2.0f)) - 0.51f * hgt;
    if (vertical > need) return true;
    const float reach = std::max(std::max(r.hx, r.hz) + 0.65f, kMinKarstRadius_m / kMaxWobble) * kMaxWobble;
    const float dist = std::sqrt(dx * dx + dz * dz);
    const float horizontal = dist > reach ? kMinKarstRadius_m * (dist / reach - 1.0f) : -reach;
    return horizontal * (1.0f - kSkipMargin) > need;
}

// Field step 2: the chambers carved.
float carve_rooms(const ShellInputs& in, const Vec3& p, float d) {
    for (const ShellRoom& r : in.rooms) {
        const float v = r.kind == kChamberChasm ? r.floor - kChasmCarveDepth_m : r.floor;
        const float hgt = std::max(r.ceiling - v, kMinRoomHeight_m);
        const float s = (p.y - v) / hgt;
        const float dx = p.x - r.cx, dz = p.z - r.cz;
        float a, k;
        if (!in.karst) {
            const float sc = clampf(s, 0.0f, 1.0f);
            const float taper = sc * sc * 0.72f;
            a = box_distance(p, {r.cx, v + hgt / 2.0f, r.cz},
                             {std::max(r.hx + 0.25f - taper, 1.2f), 0.52f * hgt, std::max(r.hz + 0.25f - taper, 1.2f)});
            if (r.open_sky && p.y > v + 2.0f) {
                const float q = std::max(std::fabs(dx), std::fabs(dz)) - 0.45f * std::min(r.hx, r.hz);
                a = smin(a, q, 0.55f);
            }
            k = 0.45f;
        } else {
            if (karst_room_cannot_reach(r, p, v, hgt, dx, dz, d)) continue;
            const float th = atan2_f(dz, dx) + 0.77f * static_cast<float>(r.index);
            const float wob = 1.0f + 0.085f * sin_f(3.0f * th) + 0.055f * cos_f(5.0f * th);
            const float dome = std::sqrt(std::max(1.0f - 0.82f * pow_f(clampf(s, 0.0f, 1.0f), 2.15f), 0.1f));
            const float rx = std::max((r.hx + 0.65f) * wob * dome, 2.2f);
            const float rz = std::max((r.hz + 0.65f) * wob * dome, 2.2f);
            const float e = (rx + rz) / 2.0f * (hypot_f(dx / rx, dz / rz) - 1.0f);
            a = cap(e, std::fabs(p.y - (v + hgt / 2.0f)) - 0.51f * hgt);
            if (r.open_sky && p.y > v + 4.0f) {
                const float rad = clampf(0.86f * std::min(r.hx, r.hz), 9.8f, 13.8f);
                const float q = hypot_f(dx, dz) - (1.0f + 0.05f * sin_f(4.0f * th)) * rad;
                a = smin(a, q, 1.6f);
            }
            k = 1.45f;
        }
        d = smin(d, a, k);
    }
    return d;
}

// Field steps 3-5: tubes or corridors, then the entrance.
float carve_passages(const ShellInputs& in, const Vec3& p, float d) {
    if (in.carve_tubes) {
        for (const ShellSegment& s : in.tubes) {
            // Past the union radius the smooth union returns d unchanged.
            if (segment_bound(s, p, s.width * 0.5f + 0.35f, 0.48f * s.height, 0.52f * s.height) > d + 0.95f * 1.01f)
                continue;
            const SegmentHit h = project(p, s.a, s.b, s.width * 0.5f + 0.35f);
            d = smin(d, cap(h.radial, std::fabs(p.y - (h.y + 0.48f * s.height)) - 0.52f * s.height), 0.95f);
        }
    } else {
        for (const ShellSegment& s : in.corridors) {
            if (segment_bound(s, p, s.width * 0.5f + 0.15f, 1.68f, 1.82f) > d + 0.4f * 1.01f) continue;
            const SegmentHit h = project(p, s.a, s.b, s.width * 0.5f + 0.15f);
            d = smin(d, cap(h.radial, std::fabs(p.y - (h.y + 1.68f)) - 1.82f), 0.4f);
        }
    }
    if (in.has_entrance) {
        for (const auto& [a, b] : {std::pair{kEntranceA, kEntranceB}, std::pair{kEntranceB, kEntranceC}}) {
            const SegmentHit h = project(p, a, b, 2.4f);
            d = smin(d, cap(h.radial, std::fabs(p.y - (h.y + 1.824f)) - 1.976f), 0.45f);
        }
    }
    return d;
}

// Field step 6: the rock cave_relief.
float cave_relief(const ShellInputs& in, const Vec3& p, float& v_out) {
    const float f = in.karst ? 0.16f : 0.28f;
    const Vec3 fp = p * f;
    const float v = 0.57f * vnoise3(fp, in.seed) +
                    0.29f * vnoise3(fp * 2.07f + Vec3{11.3f, 7.1f, 19.7f}, in.seed ^ 0x517CC1B727220A95ull) +
                    0.14f * vnoise3(fp * 4.19f + Vec3{3.7f, 23.9f, 5.3f}, in.seed ^ 0x94D049BB133111EBull);
    v_out = v;
    const float ridge = in.karst && in.metadata_palette == kPaletteHeat
                            ? (std::fabs(sin_f(1.65f * p.x) * cos_f(1.65f * p.z)) - 0.45f) * 2.2f
                            : sin_f(1.15f * p.x + 0.95f * p.z + 3.8f * v);
    const float u = cave_frac((in.karst ? 0.92f : 1.38f) * p.y + 0.24f * sin_f(0.32f * p.x - 0.27f * p.z) + 0.45f * v);
    const float strata = (in.karst ? 0.52f : 0.36f) * (u - 0.5f - 0.28f * sin_f(kTwoPi * u) / kTwoPi);
    const float vein =
        0.55f * (std::max(std::fabs(sin_f(0.64f * p.x + 0.42f * p.z + 1.4f * v)),
                          std::fabs(cos_f(0.41f * p.x - 0.68f * p.z - 1.2f * v))) -
                 0.68f);
    return (in.karst ? 0.78f : 0.56f) * (strata + vein + (in.karst ? 1.45f : 0.95f) * (v - 0.48f) + 0.22f * ridge);
}

// Field step 7: rock hanging from the ceilings where the noise is high.
float ceiling_drip(const ShellInputs& in, const Vec3& p) {
    const float j = sin_f(3.8f * p.x + 3.5f * p.z);
    float drip = 0.0f, n = 0.0f;
    bool have_n = false;
    for (const ShellRoom& r : in.rooms) {
        if (r.open_sky || !(std::fabs(p.x - r.cx) < r.hx + 1.0f) || !(std::fabs(p.z - r.cz) < r.hz + 1.0f) ||
            !(r.floor + 3.0f < p.y) || !(p.y <= r.ceiling + 1.2f))
            continue;
        if (!have_n) {  // the same for every room: drawn once
            const float g = in.karst ? 0.42f : 0.88f;
            n = vnoise3({g * p.x, 0.0f, g * p.z}, in.seed ^ 0xDEADBEEFull);
            have_n = true;
        }
        if (!(n > 0.56f)) continue;
        const float reach = in.karst ? 4.8f : 1.45f;
        const float b = clampf((p.y - (r.ceiling - reach)) / reach, 0.0f, 1.0f);
        drip = std::max(drip, (1.0f + 0.14f * j) * b * exp_f(-1.52f * (1.0f - b)) * (in.karst ? 3.8f : 2.55f) *
                                  (n - 0.56f));
    }
    return drip;
}

// Field step 9: walkways stay open whatever the cave_relief did.
float clear_walkways(const ShellInputs& in, const Vec3& p, float d) {
    const auto lower = [&d](float q) {
        if (q < 0.0f && q - 0.08f < d) d = q - 0.08f;
    };
    for (const ShellRoom& r : in.rooms) {
        if (!(r.floor - 0.85f <= p.y) || !(p.y <= r.floor + 2.75f)) continue;
        const float dx = p.x - r.cx, dz = p.z - r.cz;
        if (in.karst) {
            const float ex = std::max(r.hx + 0.45f, 1.0f), ez = std::max(r.hz + 0.45f, 1.0f);
            lower(std::max((hypot_f(dx / ex, dz / ez) - 1.0f) * std::min(ex, ez),
                           std::fabs(p.y - (r.floor + 0.95f)) - 1.75f));
        } else {
            lower(box_distance(p, {r.cx, r.floor + 0.85f, r.cz},
                               {std::max(r.hx - 0.2f, 0.5f), 1.55f, std::max(r.hz - 0.2f, 0.5f)}));
        }
    }
    // Clearances act only where they are negative.
    for (const ShellSegment& s : in.corridors) {
        if (segment_bound(s, p, std::max(s.width * 0.5f + 0.42f, 0.85f), 0.91f, 1.69f) > 0.0f) continue;
        const SegmentHit h = project(p, s.a, s.b, std::max(s.width * 0.5f + 0.42f, 0.85f));
        lower(cap(h.radial, std::fabs(p.y - ((h.y - 0.65f) + 1.56f)) - 1.69f));
    }
    for (const ShellSegment& s : in.tubes) {
        if (segment_bound(s, p, std::max(s.width * 0.5f + 0.42f, 0.85f), 1.006f, 1.794f) > 0.0f) continue;
        const SegmentHit h = project(p, s.a, s.b, std::max(s.width * 0.5f + 0.42f, 0.85f));
        lower(cap(h.radial, std::fabs(p.y - ((h.y - 0.65f) + 1.656f)) - 1.794f));
    }
    if (in.has_entrance) {
        float q = 0.0f;
        bool first = true;
        for (const auto& [a, b] : {std::pair{kEntranceA, kEntranceB}, std::pair{kEntranceB, kEntranceC}}) {
            const SegmentHit h = project(p, a, b, 2.2f);
            const float qs = cap(h.radial, std::fabs(p.y - ((h.y - 0.6f) + 1.704f)) - 1.846f);
            q = first ? qs : std::min(q, qs);
            first = false;
        }
        lower(q);
    }
    return d;
}

float cave_field(const ShellInputs& in, const Vec3& p) {
    float d = carve_passages(in, p, carve_rooms(in, p, kStartDistance));
    float v = 0.0f;
    const float rel = cave_relief(in, p, v);
    d = d + rel + 1.02f * ceiling_drip(in, p);
    return clear_walkways(in, p, d);
}

Vec3 cave_colour(const ShellInputs& in, const Vec3& p, const Vec3& n) {
    const float grain = vnoise3(p * 0.45f, in.seed ^ 0x1234ull);
    const float band = sin_f((in.karst ? 2.4f : 4.2f) * p.y + 1.6f * vnoise3(p * 0.35f, in.seed));
    const float k = (0.85f + 0.19f * clampf(0.5f * n.y + 0.5f, 0.0f, 1.0f)) * (0.84f + 0.28f * grain) *
                    (0.88f + 0.16f * (0.5f * band + 0.5f) + 0.06f * std::max(n.y, 0.0f) - 0.1f * std::max(-n.y, 0.0f));
    Vec3 rgb = in.base * k;
    if (!in.karst) return rgb;
    switch (in.metadata_palette) {
        case kPaletteMoss:
            return cave_lerp3(rgb, {0.15f, 0.29f, 0.14f}, 0.48f * clampf(1.35f * (n.y - 0.3f), 0.0f, 1.0f));
        case kPaletteCrystal:
            return cave_lerp3(rgb, {0.55f, 0.72f, 0.80f},
                         std::min(2.2f * std::max(vnoise3(p * 0.85f, in.seed ^ 0x77AAull) - 0.62f, 0.0f), 0.45f));
        case kPaletteHeat:
            return rgb + Vec3{0.24f, 0.07f, 0.02f} * clampf((-1.5f - p.y) / 7.5f, 0.0f, 1.0f);
        case kPaletteWaterLine:
            return cave_lerp3(rgb, {0.16f, 0.26f, 0.30f}, 0.38f * clampf(1.0f - std::fabs(p.y + 4.5f) / 5.0f, 0.0f, 1.0f));
        default:
            return rgb;
    }
}

}  // namespace
}  // namespace dungeon_cave

ProcgenCaveShell::ProcgenCaveShell(const ProcgenLayout& layout, const procgen::KarstCavernMetadata& meta)
    : in_(std::make_unique<dungeon_cave::ShellInputs>(dungeon_cave::gather_inputs(layout, meta))) {}

ProcgenCaveShell::~ProcgenCaveShell() = default;

float ProcgenCaveShell::field(const Vec3& p) const { return dungeon_cave::cave_field(*in_, p); }

CaveMesh generate_procgen_cave_mesh(const ProcgenLayout& layout, float quality,
                                    const procgen::KarstCavernMetadata& meta) {
    using namespace dungeon_cave;
    CaveMesh mesh;
    const ProcgenCaveShell shell(layout, meta);
    const ShellInputs& in = shell.inputs();
    if (in.rooms.empty()) return mesh;
    const float q = std::isfinite(quality) ? quality : 0.0f;
    const float cell = in.karst ? clampf(std::max(q, kKarstMinCell_m), kKarstLowCell_m, kKarstMaxCell_m)
                                : clampf(q, kOtherMinCell_m, kOtherMaxCell_m);
    cave_mesher::SparseBlockSet set;
    list_blocks(in, cell * static_cast<float>(kCellsPerBlock), set);
    cave_mesher::march_sparse_blocks(
        set.blocks, cell, kCellsPerBlock, [&shell](const Vec3& p) { return shell.field(p); },
        [&in](const Vec3& p, const Vec3& n) { return cave_colour(in, p, n); }, mesh);
    return mesh;
}

}  // namespace tw
