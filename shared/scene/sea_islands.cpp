/*
 * Derives sea islands from a seed and a cell, keeps ships out of them, and tells whether a point
 * lies in a zone around them, around home or near a vault. Two hashes of the cell feed
 * fill_island, which sets kind, seed, radius and name; the dock is computed last because it needs
 * both position and radius. Ship collision edits the ship in place, one obstacle after another, so
 * each push starts from the position and velocity the previous one left. Apart from the default
 * sea's islands, built once, nothing is kept between calls: the same seed and cell give the same
 * island.
 */
#include "shared/scene/sea_islands.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/collision/arena_box.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_deps.h"
#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

using detail::kXxPrime1;
using detail::kXxPrime2;
using detail::splitmix64_mix;

// Indexed by island kind, 0 to 3, like the three tables after it, so their rows must stay in the
// same order. The suffixes are the exception: hash bits pick them, whatever the kind.
constexpr const char* kElemIds[4] = {"earth", "wind", "fire", "aether"};
constexpr const char* kMarketIds[4] = {"earth_isle", "wind_isle", "fire_isle", "aether_isle"};
constexpr float kBeaconCols[4][3] = {
    {0.92f, 0.62f, 0.22f}, {0.28f, 0.92f, 0.88f}, {1.0f, 0.36f, 0.12f}, {0.76f, 0.34f, 1.0f}};
constexpr const char* kPrefixes[4][4] = {
    {"Cragholm", "Thornroot", "Granite", "Elderbarrow"},
    {"Galespire", "Zephyr", "Stormcrest", "Mistral"},
    {"Cinderfang", "Ashen", "Magma", "Brimstone"},
    {"Shroudveil", "Obsidian", "Astral", "Voidglass"}};
constexpr const char* kSuffixes[4] = {"Isle", "Reach", "Atoll", "Crag"};

// Hex cells of the six charted islands, in island order.
constexpr int32_t kChartedCells[6][2] = {{0, -3}, {3, 0}, {-3, 0}, {0, 4}, {3, -3}, {-3, 3}};

constexpr uint32_t kShipSinkingFlag = 0x04u;

// Goes through uint32_t so that a negative cell is zero-extended: -3 becomes 0x00000000FFFFFFFD. A
// direct cast to 64 bits would fill the upper half with ones and change the hashes of cells with a
// negative coordinate.
constexpr uint64_t u32_of(int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); }

// Zero counts as positive, so a point exactly on a centre line still gets a definite side to be
// pushed to.
inline float sign_or_one(float v) { return v < 0.0f ? -1.0f : 1.0f; }

inline bool is_sinking(const ShipState& ship) { return (ship.flags & kShipSinkingFlag) != 0; }

// Fills kind-dependent fields, seed and name; pos, dock and chart cell are the caller's.
void fill_island(SeaIsland& isle, uint8_t kind, uint32_t hash_a, uint32_t hash_b) {
    // kind must be 0 to 3, as it indexes the tables unchecked. Biomes are numbered one above the
    // kinds, so kind 0 is biome value 1.
    isle.kind = kind;
    isle.biome = static_cast<IslandBiome>(kind + 1u);
    const uint64_t v = (static_cast<uint64_t>(hash_a) << 32) | hash_b;
    isle.seed = v ^ 0x7E1425EA0001ull;
    // Keeps the island seed from ever being 0; the replacement still differs by kind.
    if (isle.seed == 0) isle.seed = static_cast<uint64_t>(kind + 1u) * 977u + 0x7E860001ull;
    isle.radius = island_biome_config(isle.biome).radius;
    isle.elem_id = kElemIds[kind];
    isle.market_id = kMarketIds[kind];
    for (int c = 0; c < 3; ++c) isle.beacon_color[c] = kBeaconCols[kind][c];
    std::memset(isle.name, 0, sizeof(isle.name));
    std::memcpy(isle.name, "Procedural Isle", 15);
    // Bits 4 and 5 of hash_a pick the prefix, clear of bits 0 and 1, which callers may already
    // have used for the kind. With hash_a = 0x25 the prefix index is 2. snprintf cuts the name to
    // the array and terminates it.
    std::snprintf(isle.name, sizeof(isle.name), "%s %s", kPrefixes[kind][(hash_a >> 4) & 3u],
                  kSuffixes[(hash_b >> 6) & 3u]);
}

// The dock faces the world origin, radius + 14 m out from the centre.
Vec3 dock_of(const Vec3& pos, float radius) {
    // An island at (3000, 0, 0) gets its dock at x = 3000 - (radius + 14). A centre on the origin
    // has no direction towards it, so its dock goes to +z instead of dividing by zero.
    const float l = hypot_f(pos.x, pos.z);
    if (l > 0.0001f) return pos + Vec3{-pos.x / l, 0.0f, -pos.z / l} * (radius + 14.0f);
    return pos + Vec3{0.0f, 0.0f, radius + 14.0f};
}

// Removes the plan velocity that points against the unit plan normal (nx, nz).
inline void remove_inward_velocity(ShipState& ship, float nx, float nz) {
    // Only the part along the normal goes, so the ship slides along the obstacle: with normal (0,
    // 1), velocity (3, -2) becomes (3, 0). A normal that is not of unit length would remove the
    // wrong amount.
    const float nv = nx * ship.vel.x + nz * ship.vel.z;
    if (nv < 0.0f) {
        ship.vel.x -= nv * nx;
        ship.vel.z -= nv * nz;
    }
}

// Sets the ship at `dist` from (cx, cz) when it is closer, along the direction
// from the centre ((0, 1) at the centre), and removes the inward velocity.
void push_out_of_disc(ShipState& ship, float cx, float cz, float dist) {
    const float dx = ship.pos.x - cx;
    const float dz = ship.pos.z - cz;
    const float r = hypot_f(dx, dz);
    // Written as a negated comparison so that a NaN distance also returns and leaves the ship as
    // it was.
    if (!(r < dist)) return;
    float nx = 0.0f;
    float nz = 1.0f;
    if (r > 0.0001f) {
        nx = dx / r;
        nz = dz / r;
    }
    ship.pos.x = cx + nx * dist;
    ship.pos.z = cz + nz * dist;
    remove_inward_velocity(ship, nx, nz);
}

// Shore slopes of the home waters: four probes fixed before any of them moves
// the ship, each pushing down the slope of the support floor.
void push_off_home_shore(ShipState& ship) {
    float s, c;
    sincos_f(ship.yaw, s, c);
    const float px = ship.pos.x;
    const float pz = ship.pos.z;
    // The heading is (-sin yaw, -cos yaw), so the probes are the bow at 4.5 m, the stern at 4.3 m
    // and the two sides at 2.1 m.
    const float probes[4][2] = {{px - 4.5f * s, pz - 4.5f * c},
                                {px + 4.3f * s, pz + 4.3f * c},
                                {px + 2.1f * -c, pz + 2.1f * s},
                                {px + 2.1f * c, pz + 2.1f * -s}};
    for (const auto& pr : probes) {
        const float x = pr[0];
        const float z = pr[1];
        const float h = sea_dep::support_floor_y(x, z, 0.0f, nullptr, false);
        // Floor at or below -0.85 is deep enough for the hull and pushes nothing.
        if (!(h > -0.85f)) continue;
        // Height differences over 2.8 m, centred on the probe. They are not divided by that
        // distance because only their direction is used; their negative points downhill, and a
        // level floor falls back to +z.
        const float gx = sea_dep::support_floor_y(x + 1.4f, z, 0.0f, nullptr, false) -
                         sea_dep::support_floor_y(x - 1.4f, z, 0.0f, nullptr, false);
        const float gz = sea_dep::support_floor_y(x, z + 1.4f, 0.0f, nullptr, false) -
                         sea_dep::support_floor_y(x, z - 1.4f, 0.0f, nullptr, false);
        float mx = -gx;
        float mz = -gz;
        const float ml = hypot_f(mx, mz);
        if (ml > 0.0001f) {
            mx /= ml;
            mz /= ml;
        } else {
            mx = 0.0f;
            mz = 1.0f;
        }
        // The push grows with how far the floor rises above -0.85: a floor at 0.15 gives 1.35 m.
        // Grazing contact still moves 0.08 m, and the 2.2 m cap takes over at a height of about
        // 0.78. Pushes of several probes add up.
        const float step = clampf((h + 0.85f) * 1.35f, 0.08f, 2.2f);
        ship.pos.x += step * mx;
        ship.pos.z += step * mz;
        remove_inward_velocity(ship, mx, mz);
    }
}

// The waterfall cove channel of a charted island, else its shore ring.
void keep_out_of_island(ShipState& ship, float& yaw_rate, const SeaIsland& isle) {
    // Works in coordinates relative to the island. The channel runs along z = 18 from the -x shore
    // to a round basin centred at (w, 18). For a radius of 100, w is -60, e is -94 and d is -118,
    // so the straight part spans x from -122 to -58.
    const float rr = isle.radius;
    const float lx = ship.pos.x - isle.pos.x;
    const float lz = ship.pos.z - isle.pos.z;
    const float b = lz - 18.0f;
    const float w = -0.6f * rr;
    const float e = -0.94f * rr;
    const float d = -1.18f * rr;
    const float a = hypot_f(lx - w, b);
    // Inside the channel or within 16.5 m of the basin centre the shore ring is skipped; otherwise
    // it would throw the ship out of the cove, which lies within the island's radius.
    const bool in_channel = (d - 4.0f <= lx && lx <= w + 2.0f && std::fabs(b) <= 7.5f) || a <= 16.5f;
    if (in_channel) {
        // The basin's inner end: a ship beyond it is set back to w + 6.4 and loses its +x speed.
        // lx and a keep their values from before this move for the next test.
        if (a > 11.9f && lx > w + 6.4f) {
            ship.pos.x = isle.pos.x + (w + 6.4f);
            if (ship.vel.x > 0.0f) ship.vel.x = 0.0f;
        }
        if (lx > e - 1.5f && a > 13.5f) {
            // The cove's low side ceiling is 6.2 m: a mast above it keeps to the middle.
            const float t = ship.pos.y + 8.6f > 6.2f ? 2.6f : 4.7f;
            // The mast top is 8.6 m above the ship's position, so a ship higher than y = -2.4 may
            // stray only 2.6 m from the middle line, a lower one 4.7 m.
            if (std::fabs(b) > t) {
                const float sb = sign_or_one(b);
                ship.pos.z = isle.pos.z + (18.0f + t * sb);
                if (ship.vel.z * sb > 0.0f) ship.vel.z = 0.0f;
            }
        }
    } else {
        push_out_of_disc(ship, isle.pos.x, isle.pos.z, rr + 3.6f);
    }
    // The same direction towards the origin that dock_of uses, so the rectangle below lies on the
    // line from the island to its dock.
    float ux = 0.0f;
    float uz = 0.0f;
    const float pl = hypot_f(isle.pos.x, isle.pos.z);
    if (pl > 0.000001f) {
        ux = -isle.pos.x / pl;
        uz = -isle.pos.z / pl;
    }
    // Spans from radius - 5 to radius + 7 out from the centre, ending 7 m short of the dock point.
    // It has to follow the ring push, which can leave the ship at radius + 3.6, inside this
    // rectangle.
    sea_detail::push_ship_out_of_rect(ship, yaw_rate, isle.pos.x + ux * (rr + 1.0f),
                                      isle.pos.z + uz * (rr + 1.0f), ux, uz, 2.5f, 6.0f, 2.65f);
}

}  // namespace

namespace sea_detail {

// Part of each island's identity: changing a constant here or in cell_hash_b gives cells other
// seeds, names and, where the hash chooses it, another kind.
uint32_t cell_hash_a(uint64_t s, int32_t a, int32_t b) {
    return static_cast<uint32_t>(splitmix64_mix(0x5EA151ADull ^ s ^ (u32_of(a) * kXxPrime1) ^ (u32_of(b) * kXxPrime2)));
}

uint32_t cell_hash_b(uint64_t s, int32_t a, int32_t b) {
    // 31a + 7 and 17b - 5 wrap in 32 bits (the two's-complement pattern), so
    // no cell, however far out, overflows a signed integer.
    const uint64_t ua = static_cast<uint32_t>(static_cast<uint32_t>(a) * 31u + 7u);
    // For b = 0 this is 0xFFFFFFFB, again zero-extended before the 64-bit product. The offsets 7
    // and -5 keep cell (0, 0) from feeding plain zeros into this second hash.
    const uint64_t ub = static_cast<uint32_t>(static_cast<uint32_t>(b) * 17u - 5u);
    return static_cast<uint32_t>(splitmix64_mix(((ua * kXxPrime1) ^ (ub * kXxPrime2) ^ s) ^ 0x0A4C17E1ull));
}

// Treats the ship as three circles along its keel and moves it out of a rectangle lying along the
// given axis, which need not be of unit length. Each overlap shifts the whole ship, removes its
// speed into the surface and, at bow or stern, turns it. yaw_rate is updated alongside the ship.
void push_ship_out_of_rect(ShipState& ship, float& yaw_rate, float cx, float cz, float axis_x, float axis_z,
                           float half_width, float half_length, float centre_radius) {
    float ax = axis_x;
    float az = axis_z;
    const float al = hypot_f(ax, az);
    if (al > 0.0001f) {
        ax /= al;
        az /= al;
    } else {
        ax = 0.0f;
        az = 1.0f;
    }
    // Across direction (-az, ax). Probes: bow, stern, centre (offset, radius).
    const float probes[3][2] = {{4.6f, 1.65f}, {-4.4f, 1.75f}, {0.0f, centre_radius}};
    for (const auto& pr : probes) {
        const float o = pr[0];
        const float rho = pr[1];
        // Yaw and position are read afresh for each probe, because the one before may have moved
        // and turned the ship.
        const float th = ship.yaw;
        float sn, cs;
        sincos_f(th, sn, cs);
        const float px = ship.pos.x - o * sn;
        const float pz = ship.pos.z - o * cs;
        const float across = ax * (pz - cz) - az * (px - cx);
        const float along = ax * (px - cx) + az * (pz - cz);
        // The nearest point of the rectangle, in its own frame. When the circle's centre is
        // inside, both offsets are zero and d gives no direction, which the later branches handle.
        const float near_across = clampf(across, -half_width, half_width);
        const float near_along = clampf(along, -half_length, half_length);
        const float off_across = across - near_across;
        const float off_along = along - near_along;
        const float d = hypot_f(off_across, off_along);
        if (!(rho > d)) continue;
        float new_across;
        float new_along;
        float n_across;
        float n_along;
        float pen;
        if (d > 0.0001f) {
            n_across = off_across / d;
            n_along = off_along / d;
            new_across = near_across + rho * n_across;
            new_along = near_along + rho * n_along;
            pen = rho - d;
        } else if (half_width - std::fabs(across) < half_length - std::fabs(along)) {
            // The centre is inside and a long side is nearer than an end. With half width 2.5,
            // half length 6, radius 1.65 and the centre at across 2, along 1, it leaves sideways
            // to across 4.15, a depth of 2.15.
            const float sa = sign_or_one(across);
            new_across = sa * (rho + half_width);
            new_along = along;
            n_across = sa;
            n_along = 0.0f;
            pen = rho + half_width - std::fabs(across);
        } else {
            const float sl = sign_or_one(along);
            new_across = across;
            new_along = sl * (rho + half_length);
            n_across = 0.0f;
            n_along = sl;
            pen = rho + half_length - std::fabs(along);
        }
        const float new_px = cx + ax * new_along + -az * new_across;
        const float new_pz = cz + az * new_along + ax * new_across;
        // The probe's own displacement is applied to the whole ship, so the hull keeps its shape.
        ship.pos.x += new_px - px;
        ship.pos.z += new_pz - pz;
        const float nx = n_along * ax + n_across * -az;
        const float nz = n_along * az + n_across * ax;
        const float nv = nx * ship.vel.x + nz * ship.vel.z;
        if (nv < 0.0f) {
            ship.vel.x -= nv * nx;
            ship.vel.z -= nv * nz;
        }
        if (std::fabs(o) > 0.1f) {
            // Turns the struck end away from the surface. At yaw 0 a bow pushed towards +x gives
            // tau = -1, which swings the heading towards +x; the stern's negative offset flips the
            // sign. The centre probe has no lever arm and is left out.
            const float tau = (o / -4.6f) * (cs * nx - sn * nz);
            const float turn = pen * 0.035f < 0.045f ? pen * 0.035f : 0.045f;
            ship.yaw = wrap_angle(th + turn * tau);
            // nv still holds the speed from before the correction above, so a harder impact adds
            // more spin: 2 m/s gives 0.04 + 0.06 = 0.10 times tau, with the total held within
            // 0.65.
            const float push = -nv > 0.0f ? -nv : 0.0f;
            yaw_rate = clampf(yaw_rate + tau * (0.04f + 0.03f * push), -0.65f, 0.65f);
        }
    }
}

}  // namespace sea_detail
}  // namespace tw

namespace tw {

namespace {

ChartedSeaIslands chart_sea_islands(uint64_t s) {
    ChartedSeaIslands isles{};
    for (int i = 0; i < 6; ++i) {
        const int32_t a = kChartedCells[i][0];
        const int32_t b = kChartedCells[i][1];
        SeaIsland& isle = isles[static_cast<size_t>(i)];
        // Cells are 1000 m apart, each row of b shifted by half a cell: cell (3, -3) lands at x =
        // 1500, z = -2598.
        const double bx = (static_cast<double>(b) / 2.0 + static_cast<double>(a)) * 1000.0;
        const double bz = static_cast<double>(b) * 0.8660254037844386 * 1000.0;
        isle.pos = Vec3{static_cast<float>(bx), 0.0f, static_cast<float>(bz)};
        // Rounded to the 125 m chart grid, with r growing towards -z. Cell (3, -3) becomes chart
        // cell (12, 21), whose chart position is z = -2625, so pos cannot be rebuilt exactly from
        // the chart cell.
        isle.chart_q = static_cast<int32_t>(std::round(isle.pos.x / 125.0f));
        isle.chart_r = static_cast<int32_t>(std::round(isle.pos.z / -125.0f));
        const uint32_t ha = sea_detail::cell_hash_a(s, a, b);
        const uint32_t hb = sea_detail::cell_hash_b(s, a, b);
        // The first four islands take kinds 0 to 3 in turn, so every sea has each kind at least
        // once; the last two follow the hash.
        const uint8_t kind = i < 4 ? static_cast<uint8_t>(i) : static_cast<uint8_t>(ha & 3u);
        fill_island(isle, kind, ha, hb);
        isle.dock = dock_of(isle.pos, isle.radius);
    }
    return isles;
}

}  // namespace

ChartedSeaIslands charted_sea_islands(uint64_t seed) {
    // The default sea is the one almost every query asks about: built once
    // (thread-safe initialisation) and never changed; others are built per call.
    static const ChartedSeaIslands kDefaultIsles = chart_sea_islands(kDefaultOceanSeed);
    if (seed == 0 || seed == kDefaultOceanSeed) return kDefaultIsles;
    return chart_sea_islands(seed);
}

Vec3 seachart_island_pos(int32_t q, int32_t r) {
    Vec3 p{125.0f * static_cast<float>(q), 0.0f, -125.0f * static_cast<float>(r)};
    const float l = hypot_f(p.x, p.z);
    // Far cells are drawn in to 10500 m from the origin. Along an axis that begins past cell 84,
    // so cells 85 and 100 share one position though their hashes differ.
    if (l > 10500.0f && l > 0.0001f) {
        p.x = p.x / l * 10500.0f;
        p.z = p.z / l * 10500.0f;
    }
    return p;
}

SeaIsland procedural_sea_island(uint64_t seed, int32_t q, int32_t r) {
    const uint64_t s = seed != 0 ? seed : kDefaultOceanSeed;
    const uint32_t ha = sea_detail::cell_hash_a(s, q, r);
    const uint32_t hb = sea_detail::cell_hash_b(s, q, r);
    uint8_t kind;
    // Cells on the chart axes have a fixed kind by direction. The rest, including (0, 0), which
    // passes none of these strict tests, take it from the hash.
    if (q == 0 && r > 0) {
        kind = 0;
    } else if (r == 0 && q > 0) {
        kind = 1;
    } else if (r == 0 && q < 0) {
        kind = 2;
    } else if (q == 0 && r < 0) {
        kind = 3;
    } else {
        kind = static_cast<uint8_t>(ha & 3u);
    }
    SeaIsland isle;
    isle.chart_q = q;
    isle.chart_r = r;
    fill_island(isle, kind, ha, hb);
    isle.pos = seachart_island_pos(q, r);
    isle.dock = dock_of(isle.pos, isle.radius);
    return isle;
}

// Tests the mast against a passage that starts at arch_pos and runs `length` along arch_dir, and
// corrects the ship in place. A sinking ship or one outside the passage is not moved; for the
// latter only mast_top_y is filled in.
ShipArchClearance evaluate_ship_arch_clearance(ShipState& ship, const Vec3& arch_pos, const Vec3& arch_dir,
                                               float length, float half_width, float crown_half_width,
                                               float crown_clearance, float side_clearance, float mast_height) {
    ShipArchClearance res;
    if (is_sinking(ship)) return res;
    float dx = arch_dir.x;
    float dz = arch_dir.z;
    const float dl = hypot_f(dx, dz);
    if (dl > 0.0001f) {
        dx /= dl;
        dz /= dl;
    } else {
        dx = 1.0f;
        dz = 0.0f;
    }
    res.mast_top_y = ship.pos.y + mast_height;
    const float px = ship.pos.x - 0.8f * sin_f(ship.yaw);
    const float pz = ship.pos.z - 0.8f * cos_f(ship.yaw);
    const float along = dx * (px - arch_pos.x) + dz * (pz - arch_pos.z);
    const float across = dx * (pz - arch_pos.z) - dz * (px - arch_pos.x);
    if (!(along >= -2.2f && along <= length && std::fabs(across) <= half_width + 1.5f)) return res;
    // The side ceiling counts only when it is the lower one and the mast is more than 0.2 m beyond
    // the crown's half width.
    res.clearance_y = (std::fabs(across) > crown_half_width + 0.2f && side_clearance < crown_clearance)
                          ? side_clearance
                          : crown_clearance;
    if (res.mast_top_y <= res.clearance_y) return res;
    if (crown_clearance < res.mast_top_y) {
        res.blocked = true;
        // Too tall even for the crown: the mast is set back to 2.2 m before the entrance, so at
        // along = 3 the ship moves -5.2 m. Only speed into the passage is removed; it can still
        // back away.
        const float back = -(along + 2.2f);
        res.push = Vec3{back * dx, 0.0f, back * dz};
        ship.pos += res.push;
        const float vd = ship.vel.x * dx + ship.vel.z * dz;
        if (vd > 0.0f) {
            ship.vel.x -= vd * dx;
            ship.vel.z -= vd * dz;
        }
    } else {
        res.steered = true;
        const float sa = sign_or_one(across);
        // Shifts the mast to the edge of the crown: with a half width of 7.2, across 9 gives -1.8.
        // It then lies within the 0.2 m margin above, so the next call finds the crown's clearance
        // and does not steer again.
        const float s = sa * crown_half_width - across;
        res.push = Vec3{s * -dz, 0.0f, s * dx};
        ship.pos += res.push;
        const float va = dx * ship.vel.z - dz * ship.vel.x;
        if (va * sa > 0.0f) {
            ship.vel.x -= va * -dz;
            ship.vel.z -= va * dx;
        }
    }
    return res;
}

void collide_ship_with_islands(ShipState& ship, float& yaw_rate, bool with_chart_isle, int32_t q, int32_t r) {
    if (is_sinking(ship)) return;
    // Shore probes, the home rectangle and the arch matter only near the origin; the charted
    // islands lie 3000 m out or more.
    if (hypot_f(ship.pos.x, ship.pos.z) <= 235.0f) {
        sea_detail::push_ship_out_of_rect(ship, yaw_rate, 4.4f, 75.5f, 0.0f, 1.0f, 2.6f, 10.5f, 2.65f);
        push_off_home_shore(ship);
        // The result is dropped; only the change to the ship counts. With these numbers a ship
        // above y = -2.2 is steered off the low sides, and one above 7.9 is turned back.
        evaluate_ship_arch_clearance(ship, Vec3{-118.0f, 0.0f, 34.0f}, Vec3{1.0f, 0.0f, 0.0f}, 30.0f, 13.0f, 7.2f,
                                     16.5f, 6.4f, 8.6f);
    }
    // Always the default ocean's islands, whatever the region's seed.
    const ChartedSeaIslands isles = charted_sea_islands(kDefaultOceanSeed);
    for (const SeaIsland& isle : isles) keep_out_of_island(ship, yaw_rate, isle);
    if (with_chart_isle) {
        const Vec3 c = seachart_island_pos(q, r);
        push_out_of_disc(ship, c.x, c.z, 13.1f);
    }
}

void collide_ship_with_islands(ShipState& ship, bool with_chart_isle, int32_t q, int32_t r) {
    collide_ship_with_islands(ship, shipf::yaw_rate(ship), with_chart_isle, q, r);
}

Transform ship_world_transform(const ShipState& ship) {
    const Quat qy{0.0f, sin_f(ship.yaw * 0.5f), 0.0f, cos_f(ship.yaw * 0.5f)};
    const Quat qp{sin_f(ship.pitch * 0.5f), 0.0f, 0.0f, cos_f(ship.pitch * 0.5f)};
    const Quat qr{0.0f, 0.0f, sin_f(ship.roll * 0.5f), cos_f(ship.roll * 0.5f)};
    // The product order yaw, pitch, roll matters: swapping factors would tilt a turned ship about
    // the wrong axes.
    return Transform{ship.pos, quat_mul(quat_mul(qy, qp), qr)};
}

bool is_near_any_friendly_vault_or_stand(ArenaId arena, const Vec3& p, bool outlaw,
                                         const std::vector<ShipState>* ships, uint64_t player_id) {
    if (arena == ArenaId::PersonalCrypt) return true;
    HearthBindKind kind{};
    bool bindable = false;
    // kind and bindable only fill the parameter list; their values are not read here.
    if (nearest_friendly_vault_chest(arena, p, ships, player_id, kind, bindable, nullptr, nullptr, 2.85f)) return true;
    if (is_near_armor_stand(arena, p, ships, 2.85f)) return true;
    if (arena != ArenaId::GraveyardHub) return false;
    return nearest_home_isle_merchant(arena, p, outlaw, 3.6f) != nullptr;
}

bool is_in_ocean_safe_zone(const Vec3& p, uint64_t ocean_seed) {
    if (within_plan(p, 0.0f, 0.0f, 96.0f) || within_plan(p, 0.0f, 78.5f, 52.0f)) return true;
    const ChartedSeaIslands isles = charted_sea_islands(ocean_seed);
    // The dock lies radius + 14 out and its circle adds 46 m, so on the side facing the origin the
    // zone reaches radius + 60, against radius + 32 elsewhere.
    for (const SeaIsland& s : isles) {
        if (within_plan(p, s.pos.x, s.pos.z, s.radius + 32.0f)) return true;
        if (within_plan(p, s.dock.x, s.dock.z, 46.0f)) return true;
    }
    return false;
}

bool is_in_safe_auto_bank_zone(ArenaId arena, const Vec3& p, bool restricted, const std::vector<ShipState>* ships,
                               uint64_t player_id, uint64_t /*second_id*/, IslandBiome biome) {
    if (arena == ArenaId::EmptyCryptCell || arena == ArenaId::PersonalCrypt) return true;
    // Comes before the arena rules, so a spot beside a vault or stand returns true even for a
    // restricted player or inside an area the hub excludes.
    if (is_near_any_friendly_vault_or_stand(arena, p, restricted, ships, player_id)) return true;
    const auto within = [&](float cx, float cz, float r) { return hypot_f(p.x - cx, p.z - cz) <= r; };
    switch (arena) {
        case ArenaId::GraveyardHub: {
            // The hub returns true except in the areas cut out here. The height bands, here 6.3 to
            // 12.7, limit a cut to one level, leaving points above or below it in the same plan
            // circle unaffected.
            if (std::fabs(p.y - 9.5f) <= 3.2f && within(16.0f, 4.0f, 8.5f)) return false;
            if (std::fabs(p.y - 0.8f) <= 3.2f && within(-59.0f, 31.5f, 7.5f)) return false;
            if (p.y >= -2.0f && p.y <= 8.2f) {
                // An ellipse with half axes 23.6 and 13.6 around (68, 24): at x = 80, z = 24 the
                // sum is about 0.26, which is inside.
                const float ex = (p.x - 68.0f) / 23.6f;
                const float ez = (p.z - 24.0f) / 13.6f;
                if (ex * ex + ez * ez <= 1.0f) return false;
            }
            if (p.x > -36.0f && p.z < -42.0f) return false;
            if (restricted && p.z >= 42.0f && p.x > -38.0f) return false;
            return true;
        }
        case ArenaId::OpenOcean:
            return !restricted && is_in_ocean_safe_zone(p, kDefaultOceanSeed);
        case ArenaId::BiomeIsland:
            if (restricted) return false;
            if (biome == IslandBiome::HomeFjord) return true;
            // On the other biomes only an 18 m circle around the end of the trail, on the line x =
            // 0, returns true.
            return within(0.0f, island_biome_config(biome).trail_end_z, 18.0f);
        case ArenaId::PersonalIsland:
            return true;
        default:
            return false;
    }
}

}  // namespace tw
