#pragma once
// Giant kelp of the sea-bearing arenas. Stalks are never stored: every
// consumer regenerates the stalks around a point from (arena, biome, seed), so
// the client's underwater instances and movement prediction and the server's
// movement and blade steps all see the same stalks. Cuts live in a small FIFO
// owned by the caller (one per client, one per server region) and are laid
// over freshly generated stalks. Pure functions apart from their outputs
// (the climbing and severing queries take cells' uncut stalks from a
// per-thread memo that holds exactly what generating the cell gives).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/base/math.h"
#include "shared/scene/reef_hashes.h"
#include "shared/scene/water_column.h"

namespace tw::procgen {

// One kelp stalk.
struct KelpStalkAnchor {
    Vec3 pos{};               // base: x, the sea-floor height, z
    float height = 0.0f;      // metres above the base
    float girth = 0.0f;       // thickness scale, 0.44..0.68
    float yaw = 0.0f;         // radians in [0, 2 pi)
    float sway_phase = 0.0f;  // radians in [0, 2 pi)
    float shade = 0.0f;       // colour variation 0..1
    uint16_t id = 0;          // 1..32768, from the stalk's hash
    bool operator==(const KelpStalkAnchor&) const = default;
};

// One cut stalk.
struct KelpCutRecord {
    uint16_t stalk_id = 0;
    Vec3 base{};                  // the stalk's pos
    float cut_height = 0.0f;      // metres above the base
    float severed_length = 0.0f;  // length of the piece above the cut
    float drift = 0.05f;          // metres the severed piece floats above the cut
    float age = 0.0f;             // seconds; nothing here advances it, pieces show while < 18
    float yaw = 0.0f;             // copied from the stalk
    float girth = 0.0f;
    float shade = 0.0f;
    bool operator==(const KelpCutRecord&) const = default;
};

inline constexpr size_t kKelpCutCapacity = 64;

// The cut list: at most 64 records, oldest first. A full list drops its
// oldest record to take a new one. Fixed storage, so keeping it never allocates.
struct CuttableKelpField {
    KelpCutRecord records[kKelpCutCapacity]{};
    uint32_t count = 0;  // records in use, 0..64 (a larger value reads as 64)

    size_t size() const { return count < kKelpCutCapacity ? count : kKelpCutCapacity; }
    const KelpCutRecord* begin() const { return records; }
    const KelpCutRecord* end() const { return records + size(); }
    // Appends, dropping the oldest record first when the list is full.
    void push(const KelpCutRecord& r);
    void clear() { count = 0; }
};

// Clears out, then fills it with the stalks of the cells within radius
// (clamped to 16..165) of centre, rows (z) outermost. Arenas other than the
// graveyard hub, open ocean, biome island, guild fortress and personal island
// grow none; neither does a non-finite centre or one beyond 1e7 m.
void generate_kelp_forest_stalks(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& centre, float radius,
                                 std::vector<KelpStalkAnchor>& out);

// The stalks of the cells around a moving point, kept between calls so that
// a cell's stalks are generated once while it stays in the kept rectangle
// (the query's cells and 4 more on every side). A query hands out exactly
// what generate_kelp_forest_stalks gives for the same arguments, in the same
// order; kept stalks serve only the arena, biome and seed they were grown
// for. Moving the rectangle copies the cells it keeps and generates only the
// new ones. The storage grows to the largest rectangle and is then reused.
class KeptKelpStalks {
public:
    static constexpr int32_t kMarginCells = 4;

    void stalks_around(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& centre, float radius,
                       std::vector<KelpStalkAnchor>& out);
    // Cells whose stalks were generated, not copied, since construction.
    uint64_t cells_generated() const { return cells_generated_; }
    // Times the kept rectangle was made or moved.
    uint64_t refills() const { return refills_; }

private:
    struct CellRect {
        int32_t e0 = 0, e1 = -1, v0 = 0, v1 = -1;  // rows (z) and columns (x), inclusive
        int64_t cells() const;
        bool holds(int32_t e, int32_t v) const { return e >= e0 && e <= e1 && v >= v0 && v <= v1; }
        size_t index(int32_t e, int32_t v) const;  // row-major, for a cell it holds
    };
    void refill(ArenaId arena, IslandBiome biome, uint64_t s, const CellRect& want);

    bool valid_ = false;
    ArenaId arena_ = ArenaId::GraveyardHub;
    IslandBiome biome_{};
    uint64_t seed_ = 0;  // the seed the stalks use (0 resolved)
    CellRect rect_;
    std::vector<uint32_t> first_, next_first_;  // per cell its first stalk, then the end
    std::vector<KelpStalkAnchor> stalks_, next_stalks_;
    uint64_t cells_generated_ = 0, refills_ = 0;
};

// Shortens the cut stalks (never below 0.45). When pieces is given it is
// cleared and receives one severed piece per young cut (age < 18) whose
// severed length is at least 0.6.
void apply_cuttable_kelp_overrides(const CuttableKelpField& field, std::vector<KelpStalkAnchor>& stalks,
                                   std::vector<KelpStalkAnchor>* pieces);

// Severs the stalks crossed by the swing from a to b with the given radius
// and records the cuts in field. Returns the number of stalks cut.
uint32_t sever_kelp_stalks_along_segment(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& a,
                                         const Vec3& b, float radius, CuttableKelpField& field);

// Whether a swimmer at pos is next to a stalk it can climb (within 1.55 in
// plan, between 0.35 below the stalk's base and 0.45 above its top). The
// nearest such stalk is copied to anchor when given; on equal distances the
// later stalk wins. Cuts in field (when given) shorten the stalks first.
bool is_near_climbable_kelp_stalk(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& pos,
                                  KelpStalkAnchor* anchor, const CuttableKelpField* field);

// The same, given the water column kelp reads at pos, already sampled:
// water = sample_island_water_column(arena, kelp_water_biome(arena), 0, pos, 0).
bool is_near_climbable_kelp_stalk(ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& pos,
                                  KelpStalkAnchor* anchor, const CuttableKelpField* field,
                                  const IslandWaterColumn& water);

// The biome of the water column kelp reads (with seed 0 and flood level 0).
IslandBiome kelp_water_biome(ArenaId arena);

namespace kelp_detail {

// 2^-16 + 2^-32: the unit scale of a 16-bit hash field.
inline constexpr float kUnit16 = static_cast<float>(1.0 / 65536.0 + 1.0 / 4294967296.0);

// The reef evaluators' 32-bit avalanche.
constexpr uint32_t lowbias32(uint32_t x) { return mix32(x); }

// Low 32 bits of the cell hash of row e, column v.
uint32_t cell_hash(uint64_t s, int32_t e, int32_t v);

// The value-noise density of the sparse beds at cell centre (x, z); a cell
// grows kelp when it is at least 0.41.
float bed_noise(uint64_t s, float x, float z);

// The cells a stalk query around a centre visits: rows e0..e1 (z) and
// columns v0..v1 (x) of the 6.5 m grid, and the radius (clamped) squared
// that a cell's centre must lie within. Empty (e1 < e0) for a centre that
// grows nothing.
struct KelpCellWindow {
    int32_t e0 = 0, e1 = -1, v0 = 0, v1 = -1;
    float r2 = 0.0f;
};
KelpCellWindow kelp_cell_window(const Vec3& centre, float radius);
// Whether the query visits cell (e, v) of its window.
bool cell_in_window(const KelpCellWindow& w, const Vec3& centre, int32_t e, int32_t v);
// The seed the stalks are grown from: 0 stands for the default ocean seed.
uint64_t kelp_seed(uint64_t seed);
// A stalk's height in water `depth` deep (floor to surface) from its drawn
// length: in shallows below 8.5 m it stops 0.22 m under the surface; deeper,
// it is at least 8 m and at most 22 m, still 0.22 m under the surface.
inline constexpr float kShallowDepth = 8.5f;
inline constexpr float kTipClearance = 0.22f;
inline constexpr float kShortestDeepStalk = 8.0f;
inline constexpr float kTallestStalk = 22.0f;
float stalk_height(float depth, float drawn);
// A cell grows at most this many stalks (a dense bed's 2 + 1).
inline constexpr uint32_t kMaxCellStalks = 3;
// The stalks of cell (e, v), grown from the resolved seed s, into out; returns their count.
uint32_t cell_stalks(ArenaId arena, IslandBiome biome, uint64_t s, int32_t e, int32_t v,
                     KelpStalkAnchor (&out)[kMaxCellStalks]);
// Appends the stalks of cell (e, v), grown from the resolved seed s.
void append_cell_stalks(ArenaId arena, IslandBiome biome, uint64_t s, int32_t e, int32_t v,
                        std::vector<KelpStalkAnchor>& out);

// The uncut stalks of recently asked cells, so the climbing checks of a crowd
// of swimmers and the blades they swing grow each cell once rather than once
// a query. A cell's stalks depend on nothing but (arena, biome, seed, row,
// column), all of which key its entry, so a kept entry is exactly what
// cell_stalks gives; cuts are laid over the stalks afterwards by the caller
// and never reach the memo. Direct-mapped: a cell takes the slot its row and
// column hash to, pushing out whatever cell held it. Fixed storage.
class KelpCellMemo {
public:
    static constexpr size_t kSlots = 1024;
    static_assert((kSlots & (kSlots - 1)) == 0, "slots are picked by masking a hash");

    struct CellStalks {
        const KelpStalkAnchor* first = nullptr;
        uint32_t count = 0;
        const KelpStalkAnchor* begin() const { return first; }
        const KelpStalkAnchor* end() const { return first + count; }
    };
    // The stalks of cell (e, v) grown from the resolved seed s; valid until the next call.
    CellStalks stalks(ArenaId arena, IslandBiome biome, uint64_t s, int32_t e, int32_t v);
    // Cells grown (not found kept) since construction.
    uint64_t cells_generated() const { return cells_generated_; }

private:
    struct Entry {
        bool filled = false;
        ArenaId arena = ArenaId::GraveyardHub;
        IslandBiome biome{};
        uint8_t count = 0;
        int32_t e = 0, v = 0;
        uint64_t s = 0;
        KelpStalkAnchor stalks[kMaxCellStalks]{};
    };
    Entry entries_[kSlots]{};
    uint64_t cells_generated_ = 0;
};
// This thread's memo (made on the thread's first kelp query).
KelpCellMemo& thread_cell_memo();

// The first record matching a stalk (same id, bases within 0.25 in x and z), or null.
const KelpCutRecord* find_cut(const CuttableKelpField& field, const KelpStalkAnchor& stalk);

// The nearest stalk a swimmer at pos can climb among the stalks offered in
// list order: within 1.55 in plan and from 0.35 below the base to 0.45
// above the top; on equal distances the later one.
class NearestClimbableStalk {
public:
    explicit NearestClimbableStalk(const Vec3& pos) : pos_(pos) {}
    // True when the stalk is now the nearest.
    bool offer(const KelpStalkAnchor& st);
    bool found() const { return found_; }

private:
    Vec3 pos_;
    bool found_ = false;
    float best_d2_ = 0.0f;
};


// One stalk under the sever rules of a swing from a to b with the given
// radius: when it is hit at a height it can be cut at, its record in field
// is updated or appended. True when the stalk was cut.
bool sever_kelp_stalk(const KelpStalkAnchor& st, const Vec3& a, const Vec3& b, float radius,
                      CuttableKelpField& field);

// Farthest a stalk stands from its cell's centre along x or along z: half
// the 5.33 m scatter.
inline constexpr float kStalkScatterHalf = 2.665f;
// Whether cell (e, v) may hold a stalk a swimmer at pos can climb, or one
// the swing from a to b with the given radius can hit. A cell these answer
// false for holds none (they allow for float rounding); either may answer
// true for a cell that holds none.
bool cell_may_hold_climbable(int32_t e, int32_t v, const Vec3& pos);
bool cell_may_meet_swing(int32_t e, int32_t v, const Vec3& a, const Vec3& b, float radius);

}  // namespace kelp_detail
}  // namespace tw::procgen
