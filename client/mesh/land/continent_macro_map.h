// The continent macro map: a continent 8192 m across on 512 x 512 cells of
// 16 m, generated from a 64-bit seed: a height field with a noisy coast, a
// central ridge and a basin, three mountain tarns with rivers traced down
// to the sea, six points of interest on flattened pads, six roads between
// them, and per cell a terrain class, a steepest-descent direction and a
// moisture level. A pure function of the seed.
#pragma once

#include "shared/base/math.h"

#include <cstdint>
#include <vector>

namespace tw::procgen {

constexpr int kContinentCells = 512;            // cells per side
constexpr float kContinentCell_m = 16.0f;
constexpr float kContinentHalf_m = 4096.0f;     // the map spans [-4096, 4096]
constexpr uint64_t kContinentDefaultSeed = 0x7E167C04714E47ull;

// Cell class, bits 0-2 of the class byte.
enum ContinentClass : uint8_t {
    kContinentShore = 0,
    kContinentLowland = 1,
    kContinentMoistLowland = 2,
    kContinentHighland = 3,
    kContinentPeak = 4,
    kContinentSea = 5,
};
constexpr uint8_t kContinentClassMask = 0x07;
// Flags of the class byte.
constexpr uint8_t kCellRiver = 0x08;
constexpr uint8_t kCellTarn = 0x10;
constexpr uint8_t kCellRapids = 0x20;  // set together with kCellRiver
constexpr uint8_t kCellRoad = 0x40;
constexpr uint8_t kCellPoiPad = 0x80;
// The flow byte: low nibble the steepest-descent direction 0-7, or these.
constexpr uint8_t kFlowNoLowerNeighbour = 8;
constexpr uint8_t kFlowTarn = 9;
// High nibble: the moisture level 0-15, or 15 on a road.
constexpr uint8_t kFlowRoadMoisture = 15;

struct ContinentCell {
    int16_t height_dm = 0;  // metres x 10, rounded half away from zero, clamped to +-32000
    uint8_t class_flags = 0;
    uint8_t flow = 0;
};

enum class ContinentPoiKind : uint8_t { Kind0 = 0, Kind1 = 1, Kind2 = 2, Kind3 = 3 };

struct ContinentPoi {
    uint16_t index = 0;
    ContinentPoiKind kind = ContinentPoiKind::Kind0;
    uint8_t cell_class = 0;  // the class of its cell
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float radius = 0.0f;  // metres
};

struct ContinentRiverPath {
    uint32_t id = 0;  // river number + 1
    float tarn_x = 0.0f, tarn_level = 0.0f, tarn_z = 0.0f;
    float tarn_radius = 56.0f;
    float level = 0.0f;  // the tarn level once more
    std::vector<Vec3> points;  // (x, river bed height, z)
    std::vector<float> widths;
    std::vector<float> water_levels;
};

struct ContinentRoadSpline {
    uint16_t from = 0, to = 0;  // point-of-interest indices
    float width = 3.6f;
    std::vector<Vec3> points;
};

struct ContinentMacroMap {
    uint64_t seed = 0;
    std::vector<ContinentCell> cells;  // row-major, row along z, column along x
    std::vector<ContinentPoi> pois;
    std::vector<ContinentRiverPath> rivers;
    std::vector<ContinentRoadSpline> roads;
};

ContinentMacroMap generate_continent_macro_map(uint64_t seed);

// The map height at (x, z), bilinear over the stored cell heights; `outside`
// beyond the cells' centres, `empty` when the map has no cells.
float continent_map_height(const ContinentMacroMap& map, float x, float z, float outside, float empty);

// A value-lattice entry in [0, 1]: the low 24 bits of the mixed key times
// the float 5.960465e-8 (bits 0x33800001, a hair above 2^-24).
constexpr float kLatticeScale = 0x1.000002p-24f;
float lattice_unit(uint64_t mixed);

// The smoothstep weight t^2 (3 - 2t) of the map's and the vista's noise.
constexpr float smooth01(float t) { return t * t * (3.0f - 2.0f * t); }

// Rounds half away from zero to an integer and clamps to +-32000.
int16_t continent_height_dm(float height_m);

}  // namespace tw::procgen
