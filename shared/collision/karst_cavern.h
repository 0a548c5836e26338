#pragma once
// The karst mega cavern: a fixed plan of twelve chambers and thirteen
// passages, moved, mirrored and sized by numbered draws of one SplitMix64
// stream keyed by the descriptor. One run builds the layout (volumes, nav,
// anchors) and the render metadata only the client draws (crystal beams,
// skylights, tunnel tubes, river and markers).
#include <cstdint>
#include <vector>

#include "shared/collision/procgen_layout.h"
#include "shared/collision/procgen_volumes.h"

namespace tw::procgen {

struct GiantCrystalBeam {
    Vec3 start{};
    Vec3 end{};
    float radius = 0.0f;
    float length = 0.0f;     // |end - start|
    float tilt_deg = 0.0f;   // axis angle above the horizontal
    uint8_t walkable = 0;    // 1: a crystal bridge players walk on
    uint16_t chamber = 0;
    Vec3 core_color{};
    Vec3 glow_color{};
};

struct DolineSkylightDef {
    uint16_t chamber = 0;
    Vec3 center{};
    float radius = 0.0f;
    float floor_y = 0.0f;
    float ceiling_y = 0.0f;
};

struct KarstSplineTube {
    uint16_t from = 0;
    uint16_t to = 0;
    float width = 0.0f;
    float wall_height = 4.4f;  // 3.55 for a low passage
    uint8_t crystal = 0;
    uint8_t low = 0;
    std::vector<Vec3> points;  // port in from, bend point, port in to
};

struct KarstCavernMetadata {
    uint8_t palette_variant = 0;      // palette byte & 3
    float max_chamber_height = 48.0f; // tallest of the three seeded halls
    std::vector<GiantCrystalBeam> crystal_beams;  // walkable bridges in passage order, then decorative beams
    std::vector<DolineSkylightDef> skylights;
    std::vector<KarstSplineTube> tubes;            // one per passage, passage order
    std::vector<Vec3> river_path;                  // five points, terrace down into the chasm
    std::vector<Vec3> marker_points;               // three masonry markers

    KarstCavernMetadata() = default;
    KarstCavernMetadata(const KarstCavernMetadata&) = default;
    KarstCavernMetadata& operator=(const KarstCavernMetadata&) = default;
    KarstCavernMetadata(KarstCavernMetadata&& o) noexcept = default;
    // Takes over the five vectors and two scalars; the source keeps empty vectors.
    KarstCavernMetadata& operator=(KarstCavernMetadata&& o) noexcept;
    ~KarstCavernMetadata() = default;
};

// Seven colours per palette variant: the five layout roles and two crystal colours.
struct KarstPaletteColors {
    Palette base;
    Vec3 crystal_core{};
    Vec3 crystal_glow{};
};
const KarstPaletteColors& karst_palette(uint8_t variant);

// One planned passage of the cavern.
struct KarstConnection {
    uint16_t from;
    uint16_t to;
    uint8_t kind;  // graph-edge kind
    float width;
    uint8_t crystal;
    uint8_t gate;
    uint8_t beam;
    uint8_t low;
};
inline constexpr int kKarstConnectionCount = 13;
extern const KarstConnection kKarstConnections[kKarstConnectionCount];

// The cavern's numbered random source.
struct KarstStream {
    uint64_t state0 = 0;              // state before draw 0
    uint64_t draw(uint64_t k) const;  // k-th value, counting from 0
    float unit(uint64_t k) const;     // (draw(k) >> 11) * 2^-53, rounded to float
};
KarstStream karst_stream_of(const ProcgenDesc& desc);

// Builds the cavern whatever the descriptor's kind; the metadata is dropped.
ProcgenLayout build_karst_mega_cavern(const ProcgenDesc& desc);
// Resets both outputs, then fills them.
void build_karst_mega_cavern_with_meta(const ProcgenDesc& desc, ProcgenLayout& layout, KarstCavernMetadata& meta);

}  // namespace tw::procgen
