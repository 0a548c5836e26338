#pragma once
// The region's tick of the roaming kraken (kraken_region.cpp).
namespace tw {

class ArenaSim;

// Steps the kraken once and applies its report: roar, clamp, grab, throw,
// sweep strike and drops, then carries severed pieces with their ships.
void step_kraken_in_region(ArenaSim& sim);

}  // namespace tw
