#pragma once
// The region's beams as the grapple rope sees them.
#include <vector>

#include "server/sim/naval/grapple_beams.h"
#include "shared/martial/verlet_grapple.h"

namespace tw {

// Clears out and fills it with one cylinder of radius 0.26 per beam segment,
// in segment order; segments is scratch (left empty).
void collect_verlet_grapple_cylinders(ArenaId arena, const std::vector<ShipState>& ships,
                                      std::vector<GrappleBeamSeg>& segments,
                                      std::vector<martial::GrappleBeamCylinder>& out);

}  // namespace tw
