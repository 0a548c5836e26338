/*
 * Grows kelp from a hash of grid cells, so a cell's stalks can be dropped and generated again
 * instead of being stored. cell_stalks is the one source of stalks: the forest list and the kept
 * rectangle append its output, while cutting and climbing read it through a per-thread memo. Cuts
 * never alter the generated stalks; they live in a caller's CuttableKelpField and are matched back
 * to stalks by id and position. The queries share one window and cell test and walk e (along z)
 * outside v (along x), which gives them a common stalk order.
 */
#include "shared/scene/kelp_forest.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "shared/world/island_content.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"  // kDefaultOceanSeed
#include "shared/world/terrain_noise.h"
#include "shared/scene/water_column.h"

namespace tw::procgen {
namespace {

using island_detail::fin;
using island_detail::kP1;
using island_detail::kP2;
using kelp_detail::kUnit16;
using kelp_detail::lowbias32;

// Positions, heights and angles are all scaled by this constant, so its exact bits are pinned: a
// different rounding would change the forest.
static_assert(std::bit_cast<uint32_t>(kUnit16) == 0x37800080u);

constexpr float kCellSize = 6.5f;
constexpr float kMinRadius = 16.0f;
constexpr float kMaxRadius = 165.0f;
// Beyond this the cell indices would leave the int range; nothing grows there.
constexpr float kMaxCentreAbs = 1.0e7f;
constexpr uint32_t kStalkStep = 0x9E3779B9u;
constexpr float kMinCutHeight = 0.45f;   // a cut never leaves less, nor takes less than this off the top
// Exceeds twice kMinCutHeight (0.9), so a stalk that passes this limit always has a band of
// heights in which a cut is accepted.
constexpr float kUncuttableHeight = 1.05f;
// The climbing check: its query radius (the clamp makes it 16), the plan
// reach from a swimmer to a stalk (squared, 1.55^2) and the band about a stalk.
constexpr float kClimbQueryRadius = 10.0f;
constexpr float kClimbReach = 1.55f;
constexpr float kClimbReachSquared = 2.4025f;
constexpr float kClimbBelowBase = 0.35f;
constexpr float kClimbAboveTop = 0.45f;
// A swing's reach: at least this, plus the stalk's girth times kGirthReach.
constexpr float kMinSwingReach = 0.18f;
constexpr float kGirthReach = 0.48f;
// The largest girth cell_stalks can draw, 0.24 + 0.44. It must follow any change to that draw, or
// cell_may_meet_swing would skip cells holding thick stalks.
constexpr float kMaxGirth = 0.68f;
// Allowance for float rounding when a cell is judged out of a query's reach:
// a fixed part and one relative to the coordinates compared.
constexpr float kRoundingSlack = 0.05f;
constexpr float kRelativeRoundingSlack = 1.0e-6f;

bool grows_kelp(ArenaId a) {
    switch (a) {
        case ArenaId::GraveyardHub:
        case ArenaId::OpenOcean:
        case ArenaId::BiomeIsland:
        case ArenaId::GuildFortress:
        case ArenaId::PersonalIsland: return true;
        default: return false;
    }
}

bool is_harbour_sea(ArenaId a) { return a == ArenaId::OpenOcean || a == ArenaId::GraveyardHub; }

// The water column kelp reads: biome 1 on the biome island, 0 elsewhere, seed 0.
IslandWaterColumn kelp_water(ArenaId arena, float x, float y, float z) {
    return sample_island_water_column(arena, kelp_water_biome(arena), 0, Vec3{x, y, z}, 0);
}

float unit16(uint32_t bits16) { return kUnit16 * static_cast<float>(bits16); }

float clamped_radius(float r) { return clampf(r, kMinRadius, kMaxRadius); }

// The height a cut record leaves its stalk.
float cut_stalk_height(float height, const KelpCutRecord& rec) {
    // With a height of 8, a cut at 3 leaves 3 and a cut at 0.2 leaves 0.45. The minimum keeps a
    // record from lengthening its stalk.
    return rec.cut_height < kMinCutHeight ? kMinCutHeight : std::min(height, rec.cut_height);
}

float cell_centre(int32_t index) { return (static_cast<float>(index) + 0.5f) * kCellSize; }

// Whether a stalk of the cell centred at `centre` (along one axis) may lie
// within `reach` of the span lo..hi on that axis. NaN reads as "may".
bool cell_may_reach_span(float centre, float lo, float hi, float reach) {
    // The test may only err towards "may": an extra cell costs time, while a cell wrongly skipped
    // would lose a stalk. The relative part grows with the coordinates because float spacing does.
    const float slack = kelp_detail::kStalkScatterHalf + reach + kRoundingSlack +
                        kRelativeRoundingSlack * (std::fabs(centre) + std::fabs(lo) + std::fabs(hi));
    return !(centre + slack < lo) && !(centre - slack > hi);
}

}  // namespace

namespace kelp_detail {

uint32_t cell_hash(uint64_t s, int32_t e, int32_t v) {
    // Going through uint32_t keeps a negative index from sign-extending: -1 enters the product as
    // 0xFFFFFFFF, not as 64 set bits.
    const uint64_t ue = static_cast<uint32_t>(e);
    const uint64_t uv = static_cast<uint32_t>(v);
    return island_detail::low32(fin(s ^ (ue * kP2) ^ (uv * kP1) ^ 0x4E1B126ull));
}

// Smoothly interpolated value noise in 0..1 over a lattice about 26 m wide (1 / 0.038), roughly
// four kelp cells, so neighbouring cells tend to be bare or grown together.
float bed_noise(uint64_t s, float x, float z) {
    const uint64_t key = s ^ 0xCA74EDull;
    auto corner = [key](int32_t i, int32_t k) {
        const uint64_t h = fin((static_cast<uint64_t>(static_cast<uint32_t>(i)) * kP1) ^ key ^
                               (static_cast<uint64_t>(static_cast<uint32_t>(k)) * kP2));
        return static_cast<float>(h & 0xFFFFu) / 65535.0f;
    };
    const float ox = x * 0.038f + 5.1f;
    const float oz = z * 0.038f - 3.7f;
    const float fi = std::floor(ox);
    const float fk = std::floor(oz);
    const int32_t i = static_cast<int32_t>(fi);
    const int32_t k = static_cast<int32_t>(fk);
    const float fx = ox - fi;
    const float fz = oz - fk;
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sz = fz * fz * (3.0f - 2.0f * fz);
    const float c00 = corner(i, k);
    const float c10 = corner(i + 1, k);
    const float c01 = corner(i, k + 1);
    const float c11 = corner(i + 1, k + 1);
    const float n0 = c00 + sx * (c10 - c00);
    const float n1 = c01 + sx * (c11 - c01);
    return n0 + sz * (n1 - n0);
}

// Ids have only 32768 values and can repeat across the sea, so the position must agree as well.
// The first match wins, and the pointer aims into the field, where a push into a full field shifts
// the records under it.
const KelpCutRecord* find_cut(const CuttableKelpField& field, const KelpStalkAnchor& stalk) {
    for (const KelpCutRecord& r : field) {
        if (r.stalk_id == stalk.id && std::fabs(r.base.x - stalk.pos.x) < 0.25f &&
            std::fabs(r.base.z - stalk.pos.z) < 0.25f) {
            return &r;
        }
    }
    return nullptr;
}

// Returns true when st becomes the best so far; the caller must then copy it, since only its
// distance is kept here. A stalk based at -10 with height 6 accepts y from -10.35 to -3.55. The
// negated comparisons refuse NaN.
bool NearestClimbableStalk::offer(const KelpStalkAnchor& st) {
    if (!(pos_.y >= st.pos.y - kClimbBelowBase && pos_.y <= (st.pos.y + st.height) + kClimbAboveTop)) return false;
    const float dx = st.pos.x - pos_.x;
    const float dz = st.pos.z - pos_.z;
    const float d2 = dx * dx + dz * dz;
    if (!(d2 <= kClimbReachSquared)) return false;
    // Equal distances: the later stalk wins.
    if (found_ && !(d2 <= best_d2_)) return false;
    found_ = true;
    best_d2_ = d2;
    return true;
}

// A coarse filter using a square around pos; offer makes the exact round and vertical test.
bool cell_may_hold_climbable(int32_t e, int32_t v, const Vec3& pos) {
    return cell_may_reach_span(cell_centre(v), pos.x, pos.x, kClimbReach) &&
           cell_may_reach_span(cell_centre(e), pos.z, pos.z, kClimbReach);
}

bool cell_may_meet_swing(int32_t e, int32_t v, const Vec3& a, const Vec3& b, float radius) {
    // Assumes the thickest stalk: a radius of 0.1 gives 0.18 + 0.68 * 0.48 = 0.5064. The spans
    // below are the swing's bounding box, so a diagonal swing lets through some cells that
    // sever_kelp_stalk then rejects.
    const float reach = std::max(radius, kMinSwingReach) + kMaxGirth * kGirthReach;
    return cell_may_reach_span(cell_centre(v), std::min(a.x, b.x), std::max(a.x, b.x), reach) &&
           cell_may_reach_span(cell_centre(e), std::min(a.z, b.z), std::max(a.z, b.z), reach);
}

}  // namespace kelp_detail

// Records stay in order of insertion. A full field drops its oldest record, and the stalk it
// belonged to stands uncut again.
void CuttableKelpField::push(const KelpCutRecord& r) {
    size_t n = size();
    if (n == kKelpCutCapacity) {
        for (size_t i = 1; i < n; ++i) records[i - 1] = records[i];
        --n;
    }
    records[n] = r;
    count = static_cast<uint32_t>(n + 1);
}

namespace kelp_detail {

KelpCellWindow kelp_cell_window(const Vec3& centre, float radius) {
    KelpCellWindow w;
    // Written as negations so that a NaN centre is refused too. The untouched window is returned
    // then, which callers treat as empty through e1 < e0.
    if (!(std::fabs(centre.x) <= kMaxCentreAbs) || !(std::fabs(centre.z) <= kMaxCentreAbs)) return w;
    // For a centre at 0 and a radius of 10, r becomes 16, r2 is 256, and both index ranges run
    // from floor(-2.46) = -3 to ceil(2.46) = 3.
    const float r = clamped_radius(radius);
    w.r2 = r * r;
    w.e0 = static_cast<int32_t>(std::floor((centre.z - r) / kCellSize));
    w.e1 = static_cast<int32_t>(std::ceil((centre.z + r) / kCellSize));
    w.v0 = static_cast<int32_t>(std::floor((centre.x - r) / kCellSize));
    w.v1 = static_cast<int32_t>(std::ceil((centre.x + r) / kCellSize));
    return w;
}

// Judges the cell's centre, so a cell counts as a whole and its stalks may lie slightly outside
// the radius. With r2 = 256 around the origin, cell (0, 1) has 10.6 + 95.1 and is in; cell (0, 2)
// has 10.6 + 264.1 and is out.
bool cell_in_window(const KelpCellWindow& w, const Vec3& centre, int32_t e, int32_t v) {
    const float t = (static_cast<float>(e) + 0.5f) * kCellSize;
    const float D = (static_cast<float>(v) + 0.5f) * kCellSize;
    const float dx = D - centre.x;
    const float dz = t - centre.z;
    return !(dx * dx + dz * dz > w.r2);
}

// Each public query resolves its seed here before generating or comparing keys, so seed 0 and the
// default seed share cached cells.
uint64_t kelp_seed(uint64_t seed) { return seed != 0 ? seed : kDefaultOceanSeed; }

// Shallow water limits only the tip's clearance. In deeper water a short draw is raised to the
// shortest deep stalk, and the other draws are held under both the clearance and the tallest
// height.
float stalk_height(float depth, float drawn) {
    if (depth < kShallowDepth) return std::min(depth - kTipClearance, drawn);
    if (drawn < kShortestDeepStalk) return kShortestDeepStalk;
    return std::min(std::min(depth - kTipClearance, kTallestStalk), drawn);
}

// Fills the first entries of out and returns their count, 0 to 3; entries past the count are left
// as they were. Zones tested against t and D apply to the whole cell, whereas those tested against
// x and z inside the loop drop single stalks.
uint32_t cell_stalks(ArenaId arena, IslandBiome biome, uint64_t s, int32_t e, int32_t v,
                     KelpStalkAnchor (&out)[kMaxCellStalks]) {
    if (!grows_kelp(arena)) return 0;
    const bool harbour = is_harbour_sea(arena);
    const float t = cell_centre(e);
    const float D = cell_centre(v);
    if (harbour) {
        if (t >= 60.0f && t <= 95.0f && std::fabs(D) < 17.5f) return 0;
        if (arena == ArenaId::GraveyardHub && t >= 10.0f && t <= 56.0f && D >= -116.0f && D <= -38.0f) {
            return 0;
        }
    }

    uint32_t F = cell_hash(s, e, v);
    uint32_t n = 0;
    // The two dense harbour zones skip the noise and try 2 or 3 stalks. Elsewhere the noise must
    // reach 0.41, and then 1 or 2 are tried.
    if (harbour && ((std::fabs(D) <= 48.0f && t >= 102.0f && t <= 182.0f) ||
                    (t >= -44.0f && t <= 14.0f && D >= -156.0f && D <= -98.0f))) {
        n = 2 + (F & 1u);
    } else {
        if (bed_noise(s, D, t) < 0.41f) return 0;
        n = 1 + ((F >> 3) & 1u);
    }
    static_assert(kMaxCellStalks == 3, "a dense cell grows 2 + (F & 1) stalks");
    uint32_t count = 0;

    // The hash step advances for every stalk, kept or dropped, so a
    // dropped stalk never shifts the ones after it.
    for (uint32_t j = 0; j < n; ++j, F += kStalkStep) {
        const uint32_t H = lowbias32(F);
        // Scatters the stalk up to 2.665 m either side of the centre. Cells are 6.5 m apart, so
        // stalks of adjacent cells keep at least about 1.17 m between them along that axis.
        // kStalkScatterHalf has to cover this scatter for the reach tests to hold.
        const float x = D + (unit16(H & 0xFFFFu) - 0.5f) * 5.33f;
        const float z = t + (unit16((H >> 8) & 0xFFFFu) - 0.5f) * 5.33f;

        IslandWaterColumn col;
        if (harbour) {
            if (hypot_f(x - 14.5f, z - 134.0f) < 5.6f) continue;
            if (x > 17.5f && z > 124.0f && z < 172.0f) continue;
            col = sample_island_water_column(arena, IslandBiome::HomeFjord, 0, Vec3{x, -6.0f, z}, 0);
        } else {
            col = kelp_water(arena, x, -6.0f, z);
        }
        if (!col.in_water) continue;

        const float floor_y = ocean_bathymetry_height(arena, biome, s, x, z, -6.0f, nullptr, nullptr);
        const float K = col.surface_y - floor_y;
        // Keeps depths from 3.2 to 22.5 m and, being negated, drops a NaN depth.
        if (!(K >= 3.2f && K <= 22.5f)) continue;

        // Draws 78 to 98 percent of the depth: 7.8 to 9.8 m in 10 m of water. At 3.2 m the lowest
        // draw is about 2.5, which the clamp raises to 2.8.
        float N = (unit16(lowbias32(H ^ 0x51A14u) & 0xFFFFu) * 0.2f + 0.78f) * K;
        N = std::clamp(N, 2.8f, 22.0f);
        const float height = stalk_height(K, N);

        KelpStalkAnchor a;
        a.pos = Vec3{x, floor_y, z};
        a.height = height;
        a.girth = unit16(H >> 16) * 0.24f + 0.44f;
        a.yaw = unit16(lowbias32(H ^ 0x1A2B3Cu) & 0xFFFFu) * 2.0f * kPi;
        a.sway_phase = unit16(lowbias32(H ^ 0x778899u) & 0xFFFFu) * 2.0f * kPi;
        a.shade = unit16(lowbias32(H ^ 0x55AA11u) & 0xFFFFu);
        // Runs from 1 to 32768, so 0 is never a stalk's id and the value fits 16 bits.
        a.id = static_cast<uint16_t>((H & 0x7FFFu) + 1u);
        out[count++] = a;
    }
    return count;
}

void append_cell_stalks(ArenaId arena, IslandBiome biome, uint64_t s, int32_t e, int32_t v,
                        std::vector<KelpStalkAnchor>& out) {
    KelpStalkAnchor cell[kMaxCellStalks];
    const uint32_t n = cell_stalks(arena, biome, s, e, v, cell);
    out.insert(out.end(), cell, cell + n);
}

// Each cell maps to one slot and replaces whatever was there. The returned view points into that
// slot, so it must be used up before the next call, which may overwrite it.
KelpCellMemo::CellStalks KelpCellMemo::stalks(ArenaId arena, IslandBiome biome, uint64_t s, int32_t e, int32_t v) {
    const uint32_t h = mix32((static_cast<uint32_t>(e) * 0x9E3779B1u) ^ (static_cast<uint32_t>(v) * 0x85EBCA77u));
    Entry& en = entries_[h & (kSlots - 1)];
    // The whole key is compared because different cells, seeds or arenas can land in the same
    // slot.
    if (!(en.filled && en.e == e && en.v == v && en.s == s && en.arena == arena && en.biome == biome)) {
        en.count = static_cast<uint8_t>(cell_stalks(arena, biome, s, e, v, en.stalks));
        en.filled = true;
        en.arena = arena;
        en.biome = biome;
        en.e = e;
        en.v = v;
        en.s = s;
        ++cells_generated_;
    }
    return CellStalks{en.stalks, en.count};
}

KelpCellMemo& thread_cell_memo() {
    // One memo per thread needs no lock, and the heap allocation happens only on threads that ask
    // for kelp.
    thread_local std::unique_ptr<KelpCellMemo> memo;
    if (!memo) memo = std::make_unique<KelpCellMemo>();
    return *memo;
}

}  // namespace kelp_detail

void generate_kelp_forest_stalks(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& centre, float radius,
                                 std::vector<KelpStalkAnchor>& out) {
    out.clear();
    if (!grows_kelp(arena)) return;
    const kelp_detail::KelpCellWindow w = kelp_detail::kelp_cell_window(centre, radius);
    if (w.e1 < w.e0) return;
    // Avoids a run of small growths on a fresh vector; a caller that reuses a larger buffer keeps
    // it.
    if (out.capacity() <= 255) out.reserve(256);
    const uint64_t s = kelp_detail::kelp_seed(seed);
    for (int32_t e = w.e0; e <= w.e1; ++e) {
        for (int32_t v = w.v0; v <= w.v1; ++v) {
            if (kelp_detail::cell_in_window(w, centre, e, v)) kelp_detail::append_cell_stalks(arena, biome, s, e, v, out);
        }
    }
}

int64_t KeptKelpStalks::CellRect::cells() const {
    if (e1 < e0 || v1 < v0) return 0;
    return (static_cast<int64_t>(e1) - e0 + 1) * (static_cast<int64_t>(v1) - v0 + 1);
}

// Row-major, and valid only for cells the rectangle holds. With e0 = v0 = -3 and v1 = 3, cell (-2,
// 0) is 1 * 7 + 3 = 10.
size_t KeptKelpStalks::CellRect::index(int32_t e, int32_t v) const {
    return static_cast<size_t>((static_cast<int64_t>(e) - e0) * (static_cast<int64_t>(v1) - v0 + 1) +
                               (static_cast<int64_t>(v) - v0));
}

// Builds the new rectangle beside the old one, copying the cells both hold and generating the
// rest. The members are replaced only at the end, so the old cells stay readable meanwhile, and a
// failed allocation leaves the previous rectangle in use. Swapping also keeps both buffers'
// capacity for the next refill.
void KeptKelpStalks::refill(ArenaId arena, IslandBiome biome, uint64_t s, const CellRect& want) {
    const bool same_world = valid_ && arena_ == arena && biome_ == biome && seed_ == s;
    next_first_.clear();
    next_stalks_.clear();
    next_first_.reserve(static_cast<size_t>(want.cells()) + 1);
    for (int32_t e = want.e0; e <= want.e1; ++e) {
        for (int32_t v = want.v0; v <= want.v1; ++v) {
            // Stores where each cell's stalks begin. Cells with 2, 0 and 1 stalks give 0, 2, 2
            // and, with the closing entry after the loops, 3.
            next_first_.push_back(static_cast<uint32_t>(next_stalks_.size()));
            if (same_world && rect_.holds(e, v)) {
                const size_t i = rect_.index(e, v);
                next_stalks_.insert(next_stalks_.end(), stalks_.begin() + first_[i], stalks_.begin() + first_[i + 1]);
            } else {
                kelp_detail::append_cell_stalks(arena, biome, s, e, v, next_stalks_);
                ++cells_generated_;
            }
        }
    }
    // The closing offset lets the last cell be read as first_[i] to first_[i + 1] like the others.
    next_first_.push_back(static_cast<uint32_t>(next_stalks_.size()));
    first_.swap(next_first_);
    stalks_.swap(next_stalks_);
    valid_ = true;
    arena_ = arena;
    biome_ = biome;
    seed_ = s;
    rect_ = want;
    ++refills_;
}

// Gives the same stalks in the same order as generate_kelp_forest_stalks, but regenerates only
// when the window leaves the kept rectangle or the world changes.
void KeptKelpStalks::stalks_around(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& centre, float radius,
                                   std::vector<KelpStalkAnchor>& out) {
    out.clear();
    if (!grows_kelp(arena)) return;
    const kelp_detail::KelpCellWindow w = kelp_detail::kelp_cell_window(centre, radius);
    if (w.e1 < w.e0) return;
    const uint64_t s = kelp_detail::kelp_seed(seed);
    // Two opposite corners are enough, since both the window and the kept area are rectangles.
    const bool kept = valid_ && arena_ == arena && biome_ == biome && seed_ == s && rect_.holds(w.e0, w.v0) &&
                      rect_.holds(w.e1, w.v1);
    if (!kept) {
        // The window lies within +-(165 / 6.5 + 1) cells of a centre within
        // 1e7 m, so the widened rectangle stays inside the int range.
        refill(arena, biome, s,
               CellRect{w.e0 - kMarginCells, w.e1 + kMarginCells, w.v0 - kMarginCells, w.v1 + kMarginCells});
    }
    for (int32_t e = w.e0; e <= w.e1; ++e) {
        for (int32_t v = w.v0; v <= w.v1; ++v) {
            if (!kelp_detail::cell_in_window(w, centre, e, v)) continue;
            const size_t i = rect_.index(e, v);
            out.insert(out.end(), stalks_.begin() + first_[i], stalks_.begin() + first_[i + 1]);
        }
    }
}

// Shortens the cut stalks in place and, when pieces is given, lists the severed tops. That list is
// cleared even when the field has no cuts, so old pieces do not linger.
void apply_cuttable_kelp_overrides(const CuttableKelpField& field, std::vector<KelpStalkAnchor>& stalks,
                                   std::vector<KelpStalkAnchor>* pieces) {
    if (pieces != nullptr) pieces->clear();
    if (field.size() == 0) return;
    for (KelpStalkAnchor& st : stalks) {
        const KelpCutRecord* rec = kelp_detail::find_cut(field, st);
        if (rec == nullptr) continue;
        st.height = cut_stalk_height(st.height, *rec);
        if (pieces != nullptr && rec->age < 18.0f && rec->severed_length >= 0.6f) {
            KelpStalkAnchor p = st;
            // The piece starts at the cut and moves with the drift: a base at -12, a cut at 4 and
            // a drift of 0.05 put it at -7.95. Its other values, such as x, z and girth, come from
            // the stalk.
            p.pos.y = (rec->cut_height + rec->base.y) + rec->drift;
            p.height = rec->severed_length;
            p.sway_phase = (rec->age * 0.4f + 1.35f) + st.sway_phase;
            pieces->push_back(p);
        }
    }
}

namespace kelp_detail {

bool sever_kelp_stalk(const KelpStalkAnchor& st, const Vec3& a, const Vec3& b, float radius,
                      CuttableKelpField& field) {
    const KelpCutRecord* found = find_cut(field, st);
    // An earlier cut sets the standing height, so a swing through the part already removed does
    // not count.
    const float L = found != nullptr ? found->cut_height : st.height;
    if (L <= kUncuttableHeight) return false;

    const float abx = b.x - a.x;
    const float abz = b.z - a.z;
    const float len2 = abx * abx + abz * abz;
    float A = 0.0f;
    // A swing shorter than 0.1 mm in plan has no usable direction and would divide by almost zero;
    // A stays 0 and the point a is used.
    if (!(len2 < 1e-8f)) {
        A = std::clamp(((st.pos.x - a.x) * abx + (st.pos.z - a.z) * abz) / len2, 0.0f, 1.0f);
    }
    const float qx = a.x + A * abx;
    const float qz = a.z + A * abz;
    const float dx = st.pos.x - qx;
    const float dz = st.pos.z - qz;
    const float reach = std::max(radius, kMinSwingReach);
    if (!(std::sqrt(dx * dx + dz * dz) <= reach + st.girth * kGirthReach)) return false;

    // The cut height is the swing's height at its nearest plan point. With a.y = -6, b.y = -4, A =
    // 0.5 and a base at -10, C is 5; a stalk of 8 then loses 3.
    const float C = (a.y + A * (b.y - a.y)) - st.pos.y;
    if (!(C >= kMinCutHeight && C <= L - kMinCutHeight)) return false;

    // A stalk keeps a single record, because find_cut returns the first match and would hide a
    // second one. Cutting again restarts the piece's drift and age but keeps the record's place in
    // the field.
    if (found != nullptr) {
        // find_cut points into field.records; the record is updated in place.
        KelpCutRecord& rec = field.records[found - field.records];
        rec.cut_height = C;
        rec.severed_length = L - C;
        rec.drift = 0.05f;
        rec.age = 0.0f;
    } else {
        KelpCutRecord rec;
        rec.stalk_id = st.id;
        rec.base = st.pos;
        rec.cut_height = C;
        rec.severed_length = L - C;
        rec.drift = 0.05f;
        rec.age = 0.0f;
        rec.yaw = st.yaw;
        rec.girth = st.girth;
        rec.shade = st.shade;
        field.push(rec);
    }
    return true;
}

}  // namespace kelp_detail

// The stalks are those generated around the swing's midpoint, visited in
// generation order; the cells no stalk of which the swing can reach are
// passed over whole, and the others come from this thread's cell memo.
uint32_t sever_kelp_stalks_along_segment(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& a,
                                         const Vec3& b, float radius, CuttableKelpField& field) {
    if (!grows_kelp(arena)) return 0;
    const Vec3 mid = (a + b) * 0.5f;
    // Half the swing plus its radius and 4 m covers both ends from the midpoint. A 2 m swing with
    // radius 0.5 needs 5.5 and so uses the minimum of 16.
    const float gen_r = std::max(std::max(radius, 0.25f) + length(b - a) * 0.5f + 4.0f, 16.0f);
    const kelp_detail::KelpCellWindow w = kelp_detail::kelp_cell_window(mid, gen_r);
    const uint64_t s = kelp_detail::kelp_seed(seed);
    kelp_detail::KelpCellMemo& memo = kelp_detail::thread_cell_memo();
    uint32_t cut = 0;
    for (int32_t e = w.e0; e <= w.e1; ++e) {
        for (int32_t v = w.v0; v <= w.v1; ++v) {
            if (!kelp_detail::cell_in_window(w, mid, e, v) || !kelp_detail::cell_may_meet_swing(e, v, a, b, radius)) {
                continue;
            }
            for (const KelpStalkAnchor& st : memo.stalks(arena, biome, s, e, v)) {
                // Cuts are recorded as the loop runs, so when the field overflows, the generation
                // order decides which records remain. A stalk cut again counts too.
                if (kelp_detail::sever_kelp_stalk(st, a, b, radius, field)) ++cut;
            }
        }
    }
    return cut;
}

IslandBiome kelp_water_biome(ArenaId arena) {
    return arena == ArenaId::BiomeIsland ? IslandBiome::Earth : IslandBiome::HomeFjord;
}

bool is_near_climbable_kelp_stalk(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& pos,
                                  KelpStalkAnchor* anchor, const CuttableKelpField* field) {
    return is_near_climbable_kelp_stalk(arena, biome, seed, pos, anchor, field, kelp_water(arena, pos.x, pos.y, pos.z));
}

// Takes a water column already sampled at pos, which spares a caller that has one a second lookup.
// The anchor is written only on success and carries the height left after any cut.
bool is_near_climbable_kelp_stalk(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& pos,
                                  KelpStalkAnchor* anchor, const CuttableKelpField* field,
                                  const IslandWaterColumn& col) {
    // The swimmer must be more than 0.35 under the surface: with the surface at 0, y = -0.3 is
    // refused and -0.5 goes on.
    if (!col.in_water || !(pos.y < col.surface_y - 0.35f)) return false;
    if (!grows_kelp(arena)) return false;

    // The stalks generated around pos, in generation order; the cells with no
    // stalk in reach are passed over whole, the others come from the memo.
    const kelp_detail::KelpCellWindow w = kelp_detail::kelp_cell_window(pos, kClimbQueryRadius);
    const uint64_t s = kelp_detail::kelp_seed(seed);
    const bool cuts = field != nullptr && field->size() != 0;
    kelp_detail::KelpCellMemo& memo = kelp_detail::thread_cell_memo();
    kelp_detail::NearestClimbableStalk nearest(pos);
    KelpStalkAnchor best{};
    for (int32_t e = w.e0; e <= w.e1; ++e) {
        for (int32_t v = w.v0; v <= w.v1; ++v) {
            if (!kelp_detail::cell_in_window(w, pos, e, v) || !kelp_detail::cell_may_hold_climbable(e, v, pos)) {
                continue;
            }
            // Copies each stalk, because the cut height written below must not reach the memo,
            // whose entries hold uncut stalks for later queries.
            for (KelpStalkAnchor st : memo.stalks(arena, biome, s, e, v)) {
                if (cuts) {
                    if (const KelpCutRecord* rec = kelp_detail::find_cut(*field, st)) {
                        st.height = cut_stalk_height(st.height, *rec);
                    }
                }
                if (nearest.offer(st)) best = st;
            }
        }
    }
    if (!nearest.found()) return false;
    if (anchor != nullptr) *anchor = best;
    return true;
}

}  // namespace tw::procgen
