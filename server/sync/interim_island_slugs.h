#pragma once
// Interim: the backend's trap-kind slugs, until the island hydrate parser
// brings the full slug tables (building kinds come from the island record).
#include <cstdint>

namespace tw::interim {

constexpr const char* kTrapKindSlugs[6] = {
    "rolling_boulder", "hinged_trapdoor", "pendulum_scythe", "wall_bumper", "drop_portcullis", "boiling_tar_grate",
};

inline const char* trap_kind_slug(uint8_t kind) { return kTrapKindSlugs[kind % 6]; }

}  // namespace tw::interim
