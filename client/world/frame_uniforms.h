// The lit shaders' fragment block of the frame: eye and time, arena and
// tier, shadow switches, blob shadows, the arena's palette, biome values,
// weather, wind, ship wakes, the cave mouth, the sun and the focus point.
#pragma once

#include "client/render/uniform_blocks.h"
#include "client/world/studio_preview_levels.h"
#include "shared/base/ids.h"
#include "shared/base/math.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

struct FireCellNet;
struct ShipState;

struct FramePalette {
    Vec3 key, fill, fog, accent;
    float fill_weight = 0.0f;
};
constexpr int kFramePaletteCount = 5;
// The five palettes: the overworld and the four elemental dungeons.
const FramePalette& frame_palette(int index);
// The palette of an arena (an override of 0..4 wins when given, -1 for none).
int frame_palette_index(ArenaId arena, IslandBiome biome, int override_index);
// The frame's clear colour: the palette's fog, or the fixed dark of the crypts and dungeons.
std::array<float, 4> frame_clear_colour(ArenaId arena, int palette_index);

struct BlobShadow {
    Vec3 pos;
    float radius = 0.0f;
};

constexpr int kMaxBlobShadows = 8;
constexpr float kSunBiasSmallMap = 0.0018f;
constexpr float kSunBiasLargeMap = 0.0011f;
constexpr int kLargeSunMap_px = 2047;
constexpr float kHdrBloomExposure = 1.55f;
constexpr float kCamFocusLift_m = 1.42f;

// One burning (or burnt-out) ground cell: its world position and signed heat.
struct FireZone {
    Vec3 pos;
    float heat = 0.0f;
};
constexpr int kMaxFireZones = 32;
// The chosen zones fill the block's fire slots from the first; the slots
// after them stay all zero, where the lit and grass programs stop walking
// them (on the software renderer the walk of 32 for every pixel cost a fifth
// of the still world's frame). A chosen zone is all zero only when it lies
// exactly at the world's origin without heat: a ground cell's centre never
// does ((gx + 0.5) x 2 is never 0); a ship's cell would have to land there.
constexpr uint8_t kFireStageMask = 0x03;
constexpr uint8_t kFireBurntOut = 3;
constexpr uint8_t kFireOnShip = 1u << 6;
constexpr float kFireCell_m = 2.0f;
constexpr double kBurntFadeTicks = 36000.0;  // ten minutes
constexpr float kMinBurntHeat = 0.05f;

// Where a fire cell burns: the centre of its 2 m cell on the arena's floor
// (the region's biome and seed shape a biome island's ground), or, for a
// cell on a ship whose 1-based index names one of the frame's ships, that
// point in ship space at deck height 0 carried by the ship. A cell naming
// no ship of the list burns on the ground below its cell. The fire's light
// and plumes and the lit surfaces' fire zones share this one place.
struct FireCellPlace {
    Vec3 pos;
    bool on_ship = false;
};
FireCellPlace fire_cell_place(const FireCellNet& cell, ArenaId arena, IslandBiome biome, uint64_t seed,
                              const std::vector<ShipState>* ships);

// A cell's heat: its intensity (bits 2-5 / 15); a burnt-out cell with a tick
// fades to minus its intensity times what is left of ten minutes, never
// weaker than -0.05.
float fire_cell_heat(uint8_t fire_bits, uint32_t cell_tick, uint32_t snapshot_tick);
// Every fire cell of a snapshot as a zone, burning ones on decks included,
// each at its fire_cell_place with its heat at the snapshot's tick.
void collect_fire_zones(const std::vector<FireCellNet>& cells, uint32_t snapshot_tick, ArenaId arena,
                        IslandBiome biome, uint64_t seed, const std::vector<ShipState>* ships,
                        std::vector<FireZone>& out);
// The 32 zones nearest the focus, nearest first (a partial sort).
void select_fire_zones(const std::vector<FireZone>& zones, const Vec3& focus, std::vector<FireZone>& out);

// A ship's wake: x, z, yaw and horizontal speed + 0.02.
struct ShipWake {
    float x = 0.0f, z = 0.0f, yaw = 0.0f, speed = 0.0f;
};
constexpr int kMaxShipWakes = 4;
constexpr float kWakeSpeedFloor = 0.02f;

// Up to four wakes: the ship the own warrior is aboard, then ships the own
// player owns, then the nearest to the focus (a partial sort).
struct WakeShip {
    uint64_t id = 0, owner = 0;
    Vec3 pos, vel;
    float yaw = 0.0f;
};
void select_ship_wakes(const std::vector<WakeShip>& ships, uint64_t own_ship, uint64_t own_player, const Vec3& focus,
                       std::vector<ShipWake>& out);

// A sea-chart marker of the snapshot that raises an ocean shelf: present,
// and its chart cell (world x = 125 x, z = -125 z, within 10.5 km).
struct OceanShelfMarker {
    bool present = false;
    int32_t cell_x = 0, cell_z = 0;
};
constexpr int kOceanShelfSlots = 8;
// The pinned isle's shelf and the sky beacon's: radius and falloff, metres.
constexpr float kPinnedIsleShelfRadius_m = 9.0f, kPinnedIsleShelfFalloff_m = 24.0f;
constexpr float kBeaconShelfRadius_m = 11.0f, kBeaconShelfFalloff_m = 26.0f;

struct FrameUniformInputs {
    Vec3 eye;
    double time_s = 0.0;
    ArenaId arena = ArenaId::GraveyardHub;
    IslandBiome biome = IslandBiome::HomeFjord;
    int tier = 2;
    bool origin_top_left = false;
    bool depth01 = false;
    int sun_map_px = 0;           // 0 without a sun shadow map
    int filter_taps = 0;
    bool hdr16_bloom = false;
    bool half_depth = false;
    bool sky_occlusion = false;
    int dynamic_lights = 0;
    std::vector<BlobShadow> blobs;
    std::vector<FireZone> fire_zones;  // already chosen, nearest first
    std::vector<ShipWake> wakes;       // already chosen; none gives the arena's default wake
    int palette_override = -1;
    float far_plane = 90.0f;
    float storm = 0.0f, wetness = 0.0f, lightning = 0.0f;
    Vec3 wind_dir{1.0f, 0.0f, 0.0f};
    float wind_strength = 1.0f;
    Vec3 sun_dir;
    Vec3 focus;                    // the local warrior's position, else the camera target
    bool focus_is_warrior = false;
    // The camera's own focus point while it follows the warrior (its flag
    // cleared by the views that do not): the lit programs' see-through dither.
    Vec3 camera_focus;
    bool camera_focus_valid = false;
    uint64_t region_seed = 0;          // for a biome island's cave mouth height
    OceanShelfMarker shelf_markers[2];  // the open ocean's: the chart pin, then the sky beacon
    StudioPreviewLevels studio_levels;  // the tuner's burn and growth preview
    uint16_t debug_view = 0;
    float debug_param = 0.0f;          // the render debug parameter (the edge view's strength)
};

// Writes one four-float slot of a uniform record.
void put_vec4(float* d, float x, float y, float z, float w);

// The open ocean's shelves: the six fixed ones, then a shelf for each
// present marker (slots 6 and 7); the rest stay zero (absent).
void fill_ocean_shelves(FsParams& fs, const OceanShelfMarker (&markers)[2]);

void fill_frame_uniforms(FsParams& fs, const FrameUniformInputs& in);

}  // namespace tw
