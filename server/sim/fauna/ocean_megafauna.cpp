// The open ocean's great beasts, once per tick: the kraken, then the elder
// whale, whose tail keeps the sea stocked with flotsam.
#include "server/sim/core/arena_sim.h"
#include "server/sim/fauna/elder_whale.h"
#include "server/sim/fauna/kraken_region.h"

namespace tw {

namespace {
constexpr size_t kOmWhaleFlotsamCap = 32;   // the whale sheds nothing while this many crates float
constexpr uint8_t kOmWhaleCrateKind = 0;
constexpr uint16_t kOmWhaleCrateLoot = 1;
}  // namespace

void ArenaSim::step_ocean_megafauna() {
    step_kraken_in_region(*this);
    Vec3 drop{};
    if (elder_whale.step(kRegionDt, &drop) && flotsam.size() < kOmWhaleFlotsamCap)
        spawn_megafauna_flotsam_crate(drop, kOmWhaleCrateKind, kOmWhaleCrateLoot);
}

}  // namespace tw
