// Interim form of the naval and ecology subsystem's riderless-steed step
// (replaced when that subsystem is built): the least the whistle needs. A
// steed with a run in the region's transit list gallops by the shared steed
// rules, running in to its owner or away from it, until the run ends; a steed
// still rearing in after it appeared is stepped until it settles. Every
// other riderless steed stands where it is.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/movement/mounts.h"
#include "server/sim/movement/swimming.h"
#include "shared/base/float_math.h"
#include "shared/character/ladders_mounts.h"

namespace tw {

void ArenaSim::step_riderless_mounts() {
    const IslandBiome biome = active_island_biome();
    const uint64_t seed = world_seed();
    for (SkeletalMountNet& m : mounts) {
        if (m.rider_id != 0) continue;
        auto run = mount_transits.find(m.mount_id);
        if (run == mount_transits.end() && (m.mount_flags & mount_fields::kRearing) == 0) continue;

        float heading = m.yaw;
        float throttle = 0.0f;
        uint16_t buttons = 0;
        if (run != mount_transits.end()) {
            run->second.elapsed_s += kRegionDt;
            bool over = true;
            if ((m.mount_flags & kMountArriving) != 0) {
                const int owner = slot_of_player(mount_fields::owner_player_id(m));
                if (owner >= 0 && run->second.elapsed_s < kRunInMax_s) {
                    const Vec3 p = combatant_world_pos(slots[static_cast<size_t>(owner)].state);
                    const float dx = p.x - m.position.x;
                    const float dz = p.z - m.position.z;
                    if (std::isfinite(dx) && std::isfinite(dz) && hypot_f(dx, dz) > kRunInStop_m) {
                        heading = atan2_f(-dx, -dz);
                        over = false;
                    }
                }
            } else if ((m.mount_flags & kMountSentAway) != 0) {
                over = run->second.elapsed_s >= kSentAwayRun_s;
            }
            if (over) {
                // Arrived or far enough: it stands (a sent-away steed stays
                // marked so the next whistle recalls it).
                m.mount_flags = static_cast<uint8_t>(m.mount_flags & ~kMountArriving);
                m.velocity.x = 0.0f;
                m.velocity.z = 0.0f;
                mount_transits.erase(run);
            } else {
                throttle = 1.0f;
                buttons = kMountBtnGallop;
            }
        }

        float surface = kNoWaterY;
        const bool in_water =
            aquatic_water_surface_y(arena, m.position.x, m.position.z, m.position.y, surface, colosseum.flood_level);
        const float ground = steed_ground_at(m.position, true);
        const Vec3 before = m.position;
        step_skeletal_mount_kinematics(m, false, heading, 0.0f, throttle, buttons, kRegionDt, arena, biome, ground,
                                       in_water, surface, seed);
        move_steed_against_world(m, before);
    }
}

}  // namespace tw
