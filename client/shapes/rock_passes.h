// The rock surface passes that reshape a working rock in place after its
// base shape: planar scrapes that cut flat facets and mark their vertices,
// the relaxation of the facets' rims, thermal erosion that slumps steep
// height steps and droplet erosion that carves and fills along downhill
// paths. Edge wear and pebble abrasion sit in the toolkit (rock_toolkit.h).
// Each pass is a deterministic function of the mesh, its neighbour lists,
// its arguments and the stream it is handed; the lists are not changed.
#pragma once

#include "client/shapes/proc_rock.h"
#include "client/shapes/rock_toolkit.h"

#include <cstdint>
#include <vector>

namespace tw::procgen {

namespace proc_rock_detail {

// Picks `count` facet centres, cuts each facet (depth and reach drawn
// around the spec's), then relaxes the rims twice.
void apply_planar_scrapes(WeldedRock& rock, const NeighborLists& nb, const ProcRockScrapeSpec& spec, ProcRockRng& rng);
// Cuts one facet at vertex `centre`: the connected region above the cut
// plane and within the squared reach moves onto the plane, its rim blended.
void scrape_planar_facet(uint32_t centre, WeldedRock& rock, const NeighborLists& nb, float depth, float reach_sq);
// Smooths the facet weights and eases the rims' positions, then the normals.
void relax_scrape_rim_boundaries(WeldedRock& rock, const NeighborLists& nb, int iterations);

}  // namespace proc_rock_detail

// Steps higher than the talus slump towards the lower neighbour.
void proc_rock_thermal_erode(std::vector<Vec3>& positions, const proc_rock_detail::NeighborLists& nb, int iterations,
                             float talus, float rate);
// Droplets run downhill from drawn vertices, eroding and depositing.
void proc_rock_hydraulic_erode(std::vector<Vec3>& positions, const proc_rock_detail::NeighborLists& nb, ProcRockRng& rng,
                               int droplets, int max_steps, float erode_rate, float deposit_rate, float inertia);

}  // namespace tw::procgen
