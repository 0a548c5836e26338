#pragma once
// The generated interior level and the island flora, regenerated on the
// client from the descriptor and the seeds the server sends: the layout
// follows the level descriptor of the Welcome and of every accepted snapshot;
// the flora follows the current island and the snapshots' flora blobs. Both
// cost a comparison when nothing changed.
#include <cstdint>
#include <vector>

#include "shared/base/ids.h"
#include "shared/collision/procgen_layout.h"
#include "shared/ecology/living_flora.h"
#include "shared/protocol/records.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

inline constexpr uint64_t kHubIslandSeed = 0x86B4AA00D00D0001ull;
// Descriptor kinds below 8 whose bit is set here have a generated layout (1, 2, 4-7).
inline constexpr uint8_t kLayoutKindMask = 246;
inline constexpr uint8_t kNoIslandArena = 16;
inline constexpr uint8_t kNoIslandBiome = 5;

constexpr bool descriptor_has_layout(uint8_t kind) { return kind < 8 && ((kLayoutKindMask >> kind) & 1u) != 0; }

struct LevelState {
    ProcgenDesc desc{};                  // the last descriptor applied
    ProcgenLayout layout;                // empty when none
    bool layout_present = false;
    std::vector<uint8_t> chambers_seen;  // one byte per chamber of the layout
    std::vector<uint8_t> links_seen;     // one byte per chamber link
    bool map_opened_in_ocean = false;    // the world map's open-ocean flag
};

struct FloraState {
    LivingFloraSim sim;
    uint8_t island_arena = kNoIslandArena;  // recorded island; (16, 5) is none
    uint8_t island_biome = kNoIslandBiome;
    uint64_t island_seed = 0;
    uint32_t revision = 0;                  // applied flora revision
    bool changed = false;                   // the flora meshes rebuild when set
};

// The client's current arena: the personal crypt in pocket mode, the
// welcomed arena once welcomed, else the preferred one clamped to 0-2.
ArenaId client_current_arena(bool pocket_mode, bool welcomed, uint8_t welcome_arena, uint8_t preferred_arena);

// keep_ocean_map: the client is out of pocket mode, welcomed and in the open
// ocean; otherwise a change to a level without layout closes the world map's
// open-ocean flag.
void sync_procgen_layout(LevelState& level, const ProcgenDesc& desc, bool keep_ocean_map);

// snapshot may be null (the frame's call keeps the flora keyed to the arena).
void sync_client_flora_state(FloraState& flora, const LevelState& level, ArenaId current_arena, bool studio_active,
                             const WorldSnapshotMsg* snapshot);

}  // namespace tw
