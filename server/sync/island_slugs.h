#pragma once
// The backend's slugs for island trap kinds and worker roles (building kinds
// use the island record's keys), looked up in both directions.
#include <cstdint>
#include <string_view>

#include "shared/protocol/snapshot_wildlife_traps.h"

namespace tw {

// The backend knows every trap kind but the last, the hub's spiral tunnel
// boulder, which no player places; kinds are written modulo this count.
constexpr uint8_t kTrapKindSlugCount = kTrapKindCount - 1;
constexpr const char* kTrapKindSlugs[kTrapKindSlugCount] = {
    "rolling_boulder", "hinged_trapdoor", "pendulum_scythe", "wall_bumper", "drop_portcullis", "boiling_tar_grate",
};
constexpr const char* kWorkerRoleSlugs[6] = {
    "blacksmith", "loom_weaver", "alchemist", "dockhand", "rampart_guard", "skeleton_peon",
};

inline const char* trap_kind_slug(uint8_t kind) { return kTrapKindSlugs[kind % kTrapKindSlugCount]; }
// Unknown text (and "rolling_boulder") is kind 0.
uint8_t trap_kind_for_slug(std::string_view slug);
// Unknown text is kind 0, "harbor_dock".
uint8_t building_kind_for_slug(std::string_view slug);
// True for one of the six roles; `role` is written only then.
bool parse_island_worker_role_slug(std::string_view slug, uint8_t& role);

}  // namespace tw
