#include "shared/world/lattice_vertex_cache.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <memory>

#include "shared/world/graveyard_cavern.h"
#include "shared/world/great_isle.h"
#include "shared/world/home_island.h"

namespace tw {

namespace {

constexpr int kTileSide = 16;  // vertices per tile side (32 m)
constexpr int kTileVerts = kTileSide * kTileSide;

// Lattice index i of the vertex at coordinate g = 2i, when g is exactly that
// vertex (bit for bit: -0 is not vertex 0) and i lies in [lo, lo + count).
inline bool lattice_index(float g, int lo, int count, int& local) {
    if (!(g >= 2.0f * static_cast<float>(lo) && g < 2.0f * static_cast<float>(lo + count))) return false;
    const int i = static_cast<int>(g * 0.5f);
    if (std::bit_cast<uint32_t>(static_cast<float>(2 * i)) != std::bit_cast<uint32_t>(g)) return false;
    local = i - lo;
    return true;
}

inline float vertex_coord(int i) { return static_cast<float>(2 * i); }

// One fixed window of a fixed vertex function, shared by all threads. Tile
// states go 0 (empty) -> 1 (being filled, by the thread that claimed it) ->
// 2 (ready, values published by the release store).
template <float (*H)(float, float), int I0, int J0, int TilesX, int TilesZ>
class SharedLatticeTable {
public:
    float at(float x, float z) {
        int ix = 0;
        int iz = 0;
        if (!lattice_index(x, I0, TilesX * kTileSide, ix) || !lattice_index(z, J0, TilesZ * kTileSide, iz)) {
            return H(x, z);
        }
        const int t = (iz / kTileSide) * TilesX + ix / kTileSide;
        const int k = (iz % kTileSide) * kTileSide + ix % kTileSide;
        uint8_t s = state_[t].load(std::memory_order_acquire);
        if (s == 2) return values_[t][k];
        if (s == 0 && state_[t].compare_exchange_strong(s, 1, std::memory_order_acquire)) {
            const int bx = I0 + (t % TilesX) * kTileSide;
            const int bz = J0 + (t / TilesX) * kTileSide;
            for (int b = 0; b < kTileSide; ++b) {
                for (int a = 0; a < kTileSide; ++a) {
                    values_[t][b * kTileSide + a] = H(vertex_coord(bx + a), vertex_coord(bz + b));
                }
            }
            state_[t].store(2, std::memory_order_release);
            return values_[t][k];
        }
        return H(x, z);
    }

private:
    std::atomic<uint8_t> state_[TilesX * TilesZ] = {};
    float values_[TilesX * TilesZ][kTileVerts] = {};
};

// The home island: x and z in [-320, 320) m, past every coast and sea slope
// the hub's bodies can reach.
constinit SharedLatticeTable<sample_starter_vertex_height, -160, -160, 20, 20> g_starter;
// The cavern under the graveyard: x in [-160, 0), z in [-32, 96), around
// every footprint its floor is asked in.
constinit SharedLatticeTable<sample_sub_graveyard_cavern_vertex_y, -80, -16, 5, 4> g_cavern;

// A great isle's window: x and z in [-224, 224) m, past the sea slope of the
// largest (radius 140) isle.
constexpr int kIsleLo = -112;
constexpr int kIsleTilesSide = 14;
constexpr int kIsleTiles = kIsleTilesSide * kIsleTilesSide;

struct IsleTable {
    uint64_t seed = 0;
    uint8_t biome = 0;
    bool ready[kIsleTiles] = {};
    float values[kIsleTiles][kTileVerts] = {};
};

// Per-thread: the tables of the two (seed, biome) pairs asked most recently.
struct IsleSlots {
    std::unique_ptr<IsleTable> slot[2];
    int last = 0;  // slot of the most recent pair

    IsleTable& table_for(uint64_t seed, uint8_t biome) {
        for (int i = 0; i < 2; ++i) {
            IsleTable* t = slot[i].get();
            if (t != nullptr && t->seed == seed && t->biome == biome) {
                last = i;
                return *t;
            }
        }
        const int victim = 1 - last;
        if (!slot[victim]) slot[victim] = std::make_unique<IsleTable>();
        IsleTable& t = *slot[victim];
        t.seed = seed;
        t.biome = biome;
        std::memset(t.ready, 0, sizeof(t.ready));
        last = victim;
        return t;
    }
};

}  // namespace

float starter_vertex_height_cached(float x, float z) { return g_starter.at(x, z); }

float sub_graveyard_cavern_vertex_y_cached(float x, float z) { return g_cavern.at(x, z); }

float island_vertex_height_cached(uint64_t seed, IslandBiome biome, float x, float z) {
    if (static_cast<uint8_t>(biome) == 0) return g_starter.at(x, z);  // the home island ignores the seed
    int ix = 0;
    int iz = 0;
    if (!lattice_index(x, kIsleLo, kIsleTilesSide * kTileSide, ix) ||
        !lattice_index(z, kIsleLo, kIsleTilesSide * kTileSide, iz)) {
        return sample_island_height(seed, biome, x, z);
    }
    thread_local IsleSlots slots;
    IsleTable& table = slots.table_for(seed, static_cast<uint8_t>(biome));
    const int t = (iz / kTileSide) * kIsleTilesSide + ix / kTileSide;
    const int k = (iz % kTileSide) * kTileSide + ix % kTileSide;
    if (!table.ready[t]) {
        const int bx = kIsleLo + (t % kIsleTilesSide) * kTileSide;
        const int bz = kIsleLo + (t / kIsleTilesSide) * kTileSide;
        for (int b = 0; b < kTileSide; ++b) {
            for (int a = 0; a < kTileSide; ++a) {
                table.values[t][b * kTileSide + a] =
                    sample_island_height(seed, biome, vertex_coord(bx + a), vertex_coord(bz + b));
            }
        }
        table.ready[t] = true;
    }
    return table.values[t][k];
}

}  // namespace tw
