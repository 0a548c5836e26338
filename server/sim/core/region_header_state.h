#pragma once
// The region's header: its physics world, tick and id counters, tuning,
// arena and procedural layout, and the sandbox switch.
// A member group of ArenaSim (arena_sim.h), which inherits it: every member is
// reached as sim.member and, inside ArenaSim's methods, by its plain name.
#include <cstdint>

#include "server/physics/physics.h"
#include "server/sim/core/region_constants.h"
#include "shared/base/ids.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/records.h"

namespace tw {

struct RegionHeaderState {
    phys::WorldId world{};
    uint32_t tick = 0;
    uint64_t next_id = kFirstEntityId;
    uint64_t next_hire_serial = 1;
    ReraTuning tuning{};
    ArenaId arena = ArenaId::GraveyardHub;
    uint8_t arena_aux = 0;
    AnatomyProfile anatomy{};
    ProcgenDesc procgen_desc{};
    uint8_t layout_active = 0;
    uint8_t procgen_flag = 0;
    ProcgenLayout layout{};
    uint8_t local_sandbox = 0;
    double last_physics_ms = 0.0;
};

}  // namespace tw
