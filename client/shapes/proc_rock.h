// The procedural rock generator: a recipe and a 64-bit seed give one
// finished, indexed rock mesh (rock_toolkit.h): a base shape scraped into
// flat facets, displaced with seeded noise, eroded and worn, seated on the
// ground, given edge and cavity values and split along its creases. The same
// recipe and seed give the same mesh on every client.
#pragma once

#include "client/shapes/rock_toolkit.h"
#include "shared/base/math.h"

#include <cstdint>

namespace tw::procgen {

// The facet scrapes of a rock.
struct ProcRockScrapeSpec {
    int32_t count = 0;
    float min_spacing = 0.0f;
    float depth = 0.0f;
    float reach_sq = 0.0f;
    float scrape_noise_keep = 1.0f;  // share of the main noise a scraped facet keeps
};

// Values the generator never reads; the world-kit library keeps its
// per-species numbers here.
constexpr int kProcRockKitValues = 7;

struct ProcRockSpec {
    ProcRockSpecies species{};
    uint8_t base_shape = 0;  // 1 UV sphere, 2 columnar cluster, 3 terraced icosphere, else icosphere
    float radius = 1.0f;     // metres
    int32_t detail = 0;      // icosphere subdivision levels
    int32_t rings = 0;
    int32_t segments = 0;
    float height_scale = 1.0f;
    Vec3 stretch{1.0f, 1.0f, 1.0f};
    Vec3 centre{};
    float kit_values[kProcRockKitValues] = {};
    float crease_angle_deg = 45.0f;
    uint8_t seat_on_ground = 0;
    float sink_fraction = 0.0f;
    ProcRockScrapeSpec scrape;
    float noise_frequency = 1.0f;
    Vec3 noise_offset{};
    int32_t octaves = 0;
    float lacunarity = 2.0f;
    float gain = 0.5f;
    float noise_amplitude = 0.0f;
    float detail_amplitude = 0.0f;
    float strata_amplitude = 0.0f;
    float undercut_amplitude = 0.0f;
    uint8_t ridged = 0;
    uint8_t thermal_enabled = 0;
    int32_t thermal_iterations = 0;
    float thermal_talus = 0.0f;
    float thermal_rate = 0.0f;
    uint8_t hydraulic_enabled = 0;
    int32_t hydraulic_droplets = 0;
    int32_t hydraulic_max_steps = 0;
    float hydraulic_erode_rate = 0.0f;
    float hydraulic_deposit_rate = 0.0f;
    float hydraulic_inertia = 0.0f;
    uint8_t edge_wear_enabled = 0;
    float edge_wear_strength = 0.0f;
    uint8_t pebble_enabled = 0;
    int32_t pebble_iterations = 0;
    float pebble_strength = 0.0f;
    float pebble_roundness = 0.0f;
};

// Base shape, scrapes, displacement, erosion and wear, seating, edge and
// cavity values, crease split; the result carries the species and seed.
ProcRockMesh generate_proc_rock(const ProcRockSpec& spec, uint64_t seed);

struct ProcRockNoise3D;
namespace proc_rock_detail {
// Base shape 2: tall, tapered polygonal columns in a hexagonal packing, each
// a closed mesh of its own, from draws of the caller's stream.
WeldedRock build_columnar_cluster(float radius, int detail, ProcRockRng& rng, const ProcRockNoise3D& noise);
}  // namespace proc_rock_detail

}  // namespace tw::procgen
