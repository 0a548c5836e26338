// The region's riderless steeds, once per tick after the mover-and-combat
// pass: a whistled steed trots to its owner's side; one whose owner left or
// fell bolts straight ahead and vanishes; any other only settles onto the
// ground. The run of each heeling or bolting steed is kept in the region's
// riderless-steed table (anchor and seconds), which the whistle and mounting share.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/character_mover.h"
#include "server/sim/movement/mounts.h"
#include "server/sim/movement/swimming.h"
#include "shared/base/float_math.h"
#include "shared/character/ladders_mounts.h"

namespace tw {

namespace {

// Moves each steed without a rider through a small state machine held in its flag bits. Heeling
// ends in settling beside the owner or turns into bolting, and bolting ends with the steed's
// removal. These states only choose a yaw, a throttle and a sprint flag; one shared kinematics
// step then moves the steed, and a world cast and ground check correct the result. The run table
// carries elapsed time and the bolt's starting point from tick to tick, so its entry must be reset
// or erased whenever a run changes or ends.
constexpr uint8_t kRmSprinting = mount_fields::kGalloping;   // bit 1
constexpr uint8_t kRmSettling = mount_fields::kRearing;      // bit 2
constexpr uint8_t kRmHeeling = kMountArriving;               // bit 5
constexpr uint8_t kRmBolting = kMountSentAway;               // bit 6
constexpr uint8_t kRmSettleStart = 150;
constexpr float kRmHeelAcross_m = 1.65f;
constexpr float kRmHeelAhead_m = 0.9f;
constexpr float kRmArrive_m = 1.85f;
constexpr float kRmArriveBy_s = 3.2f;
constexpr float kRmArriveDamp = 0.12f;
constexpr float kRmThrottleSpan_m = 2.4f;
constexpr float kRmSprintBeyond_m = 3.6f;
constexpr float kRmBoltReach_m = 22.0f;
constexpr float kRmBoltFor_s = 3.4f;
constexpr float kRmMovingThrottle = 0.01f;

// The heights are relative to the steed's position, which the cast below supplies as its start.
phys::Capsule rm_capsule() {
    return phys::Capsule{Vec3{0.0f, kSteedCapsuleLow_m, 0.0f}, Vec3{0.0f, kSteedCapsuleHigh_m, 0.0f},
                         kSteedCapsuleRadius_m};
}

}  // namespace

void ArenaSim::step_riderless_mounts() {
    if (mounts.empty()) return;
    const IslandBiome biome = active_island_biome();
    const uint64_t seed = world_seed();
    const phys::Capsule capsule = rm_capsule();
    // No increment in the header: removing a steed moves the next one into index i, and stepping
    // on would skip it.
    for (size_t i = 0; i < mounts.size();) {
        SkeletalMountNet& m = mounts[i];
        if (m.rider_id != 0) {
            ++i;
            continue;
        }
        // Taken before anything moves, because the world cast needs the start of this tick's step.
        const Vec3 p0 = m.position;
        float yaw = m.yaw;
        float throttle = 0.0f;
        bool sprint = false;

        // Heeling: to the owner's side, or off at a bolt when he is gone.
        if ((m.mount_flags & kRmHeeling) != 0) {
            const uint64_t owner_id = mount_fields::owner_player_id(m);
            const CombatantState* owner = nullptr;
            for (const CombatantSlot& s : slots) {
                // An owner id of 0 matches nobody, so a heeling steed without an owner goes on to
                // bolt.
                if (owner_id != 0 && s.active == 1 && s.state.player_id == owner_id && !sf::is_ai(s.state)) {
                    owner = &s.state;
                    break;
                }
            }
            if (owner != nullptr && owner->phase != CombatPhase::Shattered) {
                MountTransitState& run = mount_transits[m.mount_id];
                run.elapsed += kRegionDt;
                float sn = 0.0f;
                float cs = 0.0f;
                sincos_f(owner->yaw, sn, cs);
                // The spot turns with the owner: at yaw 0, where forward is -z, it lies 1.65 m
                // along +x and 0.9 m along -z from him.
                const float hx = owner->pos.x + kRmHeelAcross_m * cs - kRmHeelAhead_m * sn;
                const float hz = owner->pos.z - kRmHeelAcross_m * sn - kRmHeelAhead_m * cs;
                const float dx = hx - m.position.x;
                const float dz = hz - m.position.z;
                const float l = hypot_f(dx, dz);
                // The time limit ends the run even if the steed is stuck; it then settles where it
                // stands and is not moved to the owner.
                if (l <= kRmArrive_m || run.elapsed >= kRmArriveBy_s) {
                    m.velocity.x *= kRmArriveDamp;
                    m.velocity.z *= kRmArriveDamp;
                    m.yaw = owner->yaw;
                    yaw = owner->yaw;
                    mount_fields::rear_timer(m) = kRmSettleStart;
                    m.mount_flags = static_cast<uint8_t>((m.mount_flags & ~(kRmSprinting | kRmHeeling)) | kRmSettling);
                    // Ends the run, so a later whistle does not inherit its elapsed seconds. `run`
                    // must not be used after this.
                    mount_transits.erase(m.mount_id);
                } else {
                    // Forward is (-sin yaw, -cos yaw), hence both signs: a spot straight along -z
                    // gives yaw 0.
                    yaw = atan2_f(-dx, -dz);
                    // This branch runs only beyond 1.85 m, so the throttle goes from about 0.77
                    // there to 1 at 2.4 m and farther.
                    throttle = clampf(l / kRmThrottleSpan_m, 0.5f, 1.0f);
                    sprint = l > kRmSprintBeyond_m;
                }
            } else {
                m.mount_flags = static_cast<uint8_t>((m.mount_flags & ~kRmHeeling) | kRmBolting | kRmSprinting);
                // Replaces the heeling run, so the bolt's distance and time count from here. The
                // bolting block below picks up the new flag in this same tick.
                mount_transits[m.mount_id] = MountTransitState{m.position, 0.0f};
            }
        }
        // Bolting: straight ahead at full throttle until it is gone.
        if ((m.mount_flags & kRmBolting) != 0) {
            MountTransitState& run = mount_transits[m.mount_id];
            // A run with zero time and a zero anchor counts as not yet started. Without this, a
            // steed 100 m from the origin would already exceed the 22 m reach and vanish at once.
            if (run.elapsed == 0.0f && dot(run.anchor, run.anchor) < 0.000001f) run.anchor = m.position;
            run.elapsed += kRegionDt;
            // The time limit also removes a steed that is blocked and never covers the distance.
            if (hypot_f(m.position.x - run.anchor.x, m.position.z - run.anchor.z) >= kRmBoltReach_m ||
                run.elapsed >= kRmBoltFor_s) {
                // The run goes first because its key is read through `m`, which no longer refers
                // to this steed after the erase below.
                mount_transits.erase(m.mount_id);
                mounts.erase(mounts.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Bolting overrides any heading chosen above, should both flags be set.
            yaw = m.yaw;
            throttle = 1.0f;
            sprint = true;
        }

        float surface = kNoWaterY;
        const bool in_water =
            aquatic_water_surface_y(arena, m.position.x, m.position.z, m.position.y, surface, colosseum.flood_level);
        const float floor = steed_ground_at(m.position, true);
        // Steeds with no order come through here too, with zero throttle and their own yaw.
        step_skeletal_mount_kinematics(m, false, yaw, 0.0f, throttle, sprint ? kMountBtnGallop : 0, kRegionDt, arena,
                                       biome, floor, in_water, surface, seed);

        // A moving steed is stopped by the world and put back on the ground.
        if (throttle > kRmMovingThrottle && arena != ArenaId::OpenOcean) {
            const float dx = m.position.x - p0.x;
            const float dz = m.position.z - p0.z;
            // Steps shorter than about 0.3 mm skip the cast.
            if (dx * dx + dz * dz > 0.0000001f) {
                MoverCastContext cc{p0.y, 1};
                const float f = phys::world_cast_mover(world, capsule, mover_query_filter(), mover_cast_filter, &cc, p0,
                                                       Vec3{dx, m.position.y - p0.y, dz});
                // `f` is the share of the step that is free: with dx 0.2 and f 0.5 the steed
                // advances 0.1. Height stays as the kinematics left it.
                m.position.x = p0.x + dx * f;
                m.position.z = p0.z + dz * f;
            }
            // Sampled after the pull-back, so the height belongs to the place where the steed
            // really ends up.
            const float g = steed_ground_at(m.position, false);
            if ((m.mount_flags & mount_fields::kSwimming) == 0 && m.position.y <= g) {
                m.position.y = g;
                // Cancels a fall but keeps upward speed: -3 becomes 0, while 2 stays 2.
                m.velocity.y = std::max(m.velocity.y, 0.0f);
                m.mount_flags |= mount_fields::kGrounded;
            }
        }
        ++i;
    }
}

}  // namespace tw
