// Mounts in the region: the mounted step of a rider, the summon whistle that
// calls a player's own steed, sends it away or takes the rider off, and the
// dismount. The steed's gait and kinematics are the shared steed rules.
#include "server/sim/movement/mounts.h"

#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/movement/character_mover.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/movement/swimming.h"
#include "shared/base/float_math.h"
#include "shared/character/equipment.h"
#include "shared/character/mount_rig.h"
#include "shared/character/mount_reins.h"
#include "shared/character/ladders_mounts.h"
#include "shared/character/pose_state_fields.h"
#include "shared/character/weapons.h"
#include "shared/martial/mount_lance.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/session_messages.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/support_floor.h"
#include "shared/scene/water_column.h"

namespace tw {

namespace {


// Distances behind the player where a summoned steed may begin its run-in,
// tried in this order (metres).
constexpr float kBehindCandidates[] = {16.5f, 14.5f, 10.5f, 6.8f, 4.0f};

// Arenas where the whistle works.
constexpr ArenaId kWhistleArenas[] = {ArenaId::TempleCourtyard, ArenaId::ForestVoid,  ArenaId::GraveyardHub,
                                      ArenaId::OpenOcean,       ArenaId::BiomeIsland, ArenaId::GuildFortress,
                                      ArenaId::PersonalIsland};

// Phases in which a rider cannot stay on its steed: Dead, SackHearthChannel,
// Downed, Reviving, ClassShiftChannel.
constexpr uint8_t kUnseatingPhases[] = {11, 17, 20, 21, 22};

// The riding bit of the move flags.
constexpr uint16_t kMoveRiding = cf::kStanceCouchedLance;
// Move flags bits 4-7: swimming, sea floor, climbing and the marrow crush.
constexpr uint16_t kMoveWaterAndClimb = 0x00F0;
constexpr uint16_t kMoveSubmergedMounts = 0x0030;

// Rider buttons the mounted step reads.
constexpr uint16_t kButtonCouch = kButtonGuard;  // the guard button couches the lance

phys::Capsule steed_capsule() {
    return phys::Capsule{Vec3{0.0f, kSteedCapsuleLow_m, 0.0f}, Vec3{0.0f, kSteedCapsuleHigh_m, 0.0f},
                         kSteedCapsuleRadius_m};
}

bool whistle_arena(ArenaId a) {
    return std::find(std::begin(kWhistleArenas), std::end(kWhistleArenas), a) != std::end(kWhistleArenas);
}

float finite_or_zero_mounts(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// ------------------------------------------------------------- ground helpers

// The ground of the region under (x, z) probed from height y (the whistle's
// rule: the sea floor in the open ocean).
float ArenaSim::mount_ground_at(float x, float z, float y) const {
    if (arena == ArenaId::OpenOcean) return ocean_floor_height(x, z, kOpenOceanSeed);
    if (layout_active == 1) return layout.support_floor_y(x, y, z, nullptr);
    return arena_support_floor_y_raw_ext(arena, active_island_biome(), world_seed(), x, z, y, nullptr, 0, nullptr,
                                         0, 0);
}

// The ground under a steed at p, probed from p.y + 0.8: the water's bed where
// there is water; the open ocean's floor on first use; else the floor.
float ArenaSim::steed_ground_at(const Vec3& p, bool open_ocean_floor) const {
    float surface = kNoWaterY;
    const float probe = p.y + 0.8f;
    if (aquatic_water_surface_y(arena, p.x, p.z, p.y, surface, colosseum.flood_level)) {
        return ocean_bathymetry_height(arena, active_island_biome(), world_seed(), p.x, p.z, probe,
                                       layout_active == 1 ? &layout : nullptr, nullptr);
    }
    if (open_ocean_floor && arena == ArenaId::OpenOcean) return ocean_floor_height(p.x, p.z, kOpenOceanSeed);
    if (layout_active == 1) return layout.support_floor_y(p.x, probe, p.z, nullptr);
    return arena_support_floor_y_raw_ext(arena, active_island_biome(), world_seed(), p.x, p.z, probe, nullptr, 0,
                                         nullptr, 0, 0);
}

// ---------------------------------------------------------------- mounted step

void ArenaSim::take_rider_off(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    st.mount_id = 0;
    cf::stance_flags(st) &= static_cast<uint16_t>(~kMoveRiding);
    s.lance_runtime = martial::JoustingLanceRuntime{};
    s.fall_peak_y = st.pos.y;
    s.was_grounded = 1;
}

bool ArenaSim::step_mounted_combatant(int slot, const ClientInputMsg& input) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (st.mount_id == 0) return false;

    SkeletalMountNet* m = find_mount_mut(st.mount_id);
    const uint8_t phase = static_cast<uint8_t>(st.phase);
    const bool unseating_phase =
        std::find(std::begin(kUnseatingPhases), std::end(kUnseatingPhases), phase) != std::end(kUnseatingPhases);
    const bool rides = m != nullptr && m->rider_id == st.entity_id && m->mount_value > 0.0f &&
                       st.parent_ship_id == 0 && sf::climbed_boss_id(st) == 0 && cf::swing_rope(st) == 0 &&
                       !unseating_phase && (cf::status_flags(st) & cf::kStatusCrawling) == 0;
    if (!rides) {
        if (m != nullptr && m->rider_id == st.entity_id) m->rider_id = 0;
        take_rider_off(slot);
        return false;
    }

    const IslandBiome biome = active_island_biome();
    const uint64_t seed = world_seed();

    // Ground and water under the steed before it moves.
    float surface = kNoWaterY;
    const bool in_water = aquatic_water_surface_y(arena, m->position.x, m->position.z, m->position.y, surface,
                                                  colosseum.flood_level);
    const float ground = steed_ground_at(m->position, true);

    // The reins: from the tracked hands when the rider has them, else from
    // the sticks; they may rewrite the rider's controls for the steed.
    const float move_x = std::clamp(finite_or_zero_mounts(input.move_right), -1.0f, 1.0f);
    const float move_z = std::clamp(finite_or_zero_mounts(input.move_forward), -1.0f, 1.0f);
    const uint16_t buttons = input.buttons;
    const bool hands = input.hands_present != 0;
    // The hands are read against the saddle as the rig places it, tipped
    // with the steed's body when it rears, leans or rocks.
    const SkeletalMountRigAnchors rig_before = evaluate_skeletal_mount_rig(*m, arena, biome, seed);
    const Transform saddle_before{rig_before.saddle_position, rig_before.saddle_rotation};
    // The first hand sample's second vector is its velocity.
    martial::MountReinInput reins;
    if (hands) {
        reins = martial::evaluate_vr_mount_reins(saddle_before, true, input.hand1_pos, input.hand1_dir,
                                                 input.hand1_grip, s.rein_tracker, kRegionDt);
    } else {
        const bool gallop = (buttons & kMountBtnGallop) != 0;
        reins = martial::synthesize_non_vr_mount_reins(move_x, move_z, gallop, s.rein_sprint_prev != 0);
        s.rein_sprint_prev = gallop ? 1 : 0;
    }
    float steed_x = move_x;
    float steed_z = move_z;
    uint16_t steed_buttons = buttons;
    const bool release = reins.spur_kick != 0 || (hands && reins.gallop_held != 0);
    apply_mount_rein_controls(*m, reins.rein_steer, reins.rein_pull, release, steed_x, steed_z, steed_buttons);

    const Vec3 a = m->position;
    step_skeletal_mount_kinematics(*m, true, st.yaw, steed_x, steed_z, steed_buttons, kRegionDt, arena, biome, ground,
                                   in_water, surface, seed);
    move_steed_against_world(*m, a);

    // The rider sits in the saddle and moves with the steed.
    const SkeletalMountRigAnchors rig = evaluate_skeletal_mount_rig(*m, arena, biome, seed);
    const float seat_y = rig.saddle_position.y - kRiderBelowSaddle_m;
    st.pos = Vec3{rig.saddle_position.x, seat_y, rig.saddle_position.z};
    st.vel = m->velocity;
    uint8_t& flags = cf::status_flags(st);
    flags = static_cast<uint8_t>(flags & ~(cf::kStatusGrounded | cf::kStatusCrouched));
    if ((m->mount_flags & mount_fields::kGrounded) != 0) flags |= cf::kStatusGrounded;
    cf::stance_flags(st) &= static_cast<uint16_t>(~kMoveWaterAndClimb);
    s.was_grounded = (m->mount_flags & mount_fields::kGrounded) != 0 ? 1 : 0;
    s.fall_peak_y = seat_y;

    // A couched jousting lance ends a parry at once.
    const Transform saddle{rig.saddle_position, rig.saddle_rotation};
    const bool couched = (buttons & kButtonCouch) != 0 ||
                         (hands && martial::is_vr_lance_hand_tucked_couched(saddle, true, input.hand2_pos,
                                                                            input.hand2_grip));
    if (couched && st.phase == CombatPhase::ParryActive && effective_weapon(st) == kWeaponJoustingLance) {
        st.phase = CombatPhase::Ready;
        st.attack_kind = AttackKind::None;
        st.phase_timer = 0.0f;
        st.phase_duration = 0.0f;
    }
    martial::step_jousting_lance_state(st, s.lance_runtime, true, m->yaw, couched, nullptr, kRegionDt);
    return true;
}

// The steed meets the static world after its kinematics moved it from
// before: a capsule cast along the ground path, a push out of walls and a snap
// onto the ground. The open ocean has no static world to meet.
void ArenaSim::move_steed_against_world(SkeletalMountNet& m, const Vec3& before) {
    if (arena == ArenaId::OpenOcean) return;
    const phys::Capsule cap = steed_capsule();
    const Vec3 b = m.position;
    const float dx = b.x - before.x;
    const float dz = b.z - before.z;
    if (dx * dx + dz * dz > 1e-7f) {
        MoverCastContext cc{before.y, 1};
        const float f =
            phys::world_cast_mover(world, cap, mover_query_filter(), mover_cast_filter, &cc, before, b - before);
        m.position.x = before.x + f * dx;
        m.position.z = before.z + f * dz;
    }
    if (mover_collide(cap, m.position, m.position.y, 1) >= 1) {
        const phys::PlaneSolverResult r = phys::solve_planes(Vec3{}, mover_planes_.planes, mover_planes_.count);
        m.position = m.position + r.translation;
        m.velocity = phys::clip_vector(m.velocity, mover_planes_.planes, mover_planes_.count);
    }
    const float g2 = steed_ground_at(m.position, false);
    if ((m.mount_flags & mount_fields::kSwimming) == 0 && g2 >= m.position.y) {
        m.position.y = g2;
        m.velocity.y = std::max(m.velocity.y, 0.0f);
        m.mount_flags |= mount_fields::kGrounded;
    }
}

// ------------------------------------------------------------------- dismount

void ArenaSim::dismount_combatant(int slot, bool place_beside) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (st.mount_id == 0) return;
    if (SkeletalMountNet* m = find_mount_mut(st.mount_id)) {
        if (m->rider_id == st.entity_id) m->rider_id = 0;
        if (place_beside) {
            // Down on the steed's left side, never far below its feet.
            const float sn = sin_f(m->yaw);
            const float cs = cos_f(m->yaw);
            const float px = m->position.x - kDismountSide_m * cs;
            const float pz = m->position.z + kDismountSide_m * sn;
            const float probe = m->position.y + 1.0f;
            const float g = layout_active == 1
                                ? layout.support_floor_y(px, probe, pz, nullptr)
                                : arena_support_floor_y_raw_ext(arena, active_island_biome(), world_seed(), px,
                                                                pz, probe, nullptr, 0, nullptr, 0, 0);
            const float low = m->position.y - kDismountMaxDrop_m;
            st.pos = Vec3{px, std::isfinite(g) ? std::max(low, g) : low, pz};
            st.vel = m->velocity * kDismountKeepVelocity;
        }
    }
    take_rider_off(slot);
}

// ---------------------------------------------------------------- interaction

// The interact key: a rider gets off beside its steed; a player on foot
// mounts the nearest free steed in reach that is its own or the arena's.
// Another player's steed is not for the taking.
bool ArenaSim::try_mount_or_dismount_interact(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (st.mount_id != 0) {
        dismount_combatant(slot, true);
        emit(CombatEventKind::MountToggle, st.entity_id, 0, st.pos, 0, 1.0f, {});
        return true;
    }
    const bool riding_arena = arena == ArenaId::TempleCourtyard || arena == ArenaId::ForestVoid ||
                              arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean ||
                              arena == ArenaId::BiomeIsland || arena == ArenaId::GuildFortress ||
                              arena == ArenaId::PersonalIsland;
    if (!riding_arena || st.player_id == 0 || st.parent_ship_id != 0 || sf::climbed_boss_id(st) != 0 ||
        cf::swing_rope(st) != 0 ||
        pose_fields::seat(st) != 0 || (cf::stance_flags(st) & kMoveSubmergedMounts) != 0 ||
        (cf::status_flags(st) & cf::kStatusCrawling) != 0 || st.phase != CombatPhase::Ready) {
        return false;
    }
    SkeletalMountNet* best = nullptr;
    float best_d2 = kMountReach_m * kMountReach_m;
    for (SkeletalMountNet& m : mounts) {
        const uint64_t owner = mount_fields::owner_player_id(m);
        if (m.rider_id != 0 || !(m.mount_value > 0.0f) || (m.mount_flags & kMountSentAway) != 0 ||
            (owner != 0 && owner != st.player_id)) {
            continue;
        }
        const Vec3 d = m.position - st.pos;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (d2 <= best_d2) {  // at equal distance the later steed wins
            best_d2 = d2;
            best = &m;
        }
    }
    if (best == nullptr) return false;
    // Ridden, it no longer runs on its own.
    best->rider_id = st.entity_id;
    best->mount_flags =
        static_cast<uint8_t>(best->mount_flags & ~(kMountAppearing | kMountArriving | kMountSentAway));
    best->motion_timer = 0;
    mount_transits.erase(best->mount_id);
    st.mount_id = best->mount_id;
    // The crouch of a jump coil and the slide and roll postures go: the
    // walker's step that counts them down does not run under a rider.
    cf::jump_coil(st) = 0;
    cf::slide_level(st) = 0;
    cf::roll_timer(st) = 0;
    s.rein_sprint_prev = 0;
    s.rein_tracker = martial::VrReinTracker{};
    s.lance_runtime = martial::JoustingLanceRuntime{};
    // Seated at once: the rig is read in the home frame, the rider sits below
    // the saddle point, moves with the steed and falls from that height.
    const SkeletalMountRigAnchors rig =
        evaluate_skeletal_mount_rig(*best, ArenaId::TempleCourtyard, IslandBiome::HomeFjord, kHubWorldSeed);
    const float seat_y = rig.saddle_position.y - kRiderBelowSaddle_m;
    st.pos = Vec3{rig.saddle_position.x, seat_y, rig.saddle_position.z};
    st.vel = best->velocity;
    s.fall_peak_y = seat_y;
    // Raised at the steed (its sounds play there), not at the seat below the saddle.
    emit(CombatEventKind::MountToggle, st.entity_id, best->mount_id, best->position, 1, 1.0f, {});
    return true;
}

// -------------------------------------------------------------------- whistle

void ArenaSim::place_summoned_steed(SkeletalMountNet& m, const Vec3& start, const Vec3& front, bool run_in,
                                    float player_yaw) {
    m.position = start;
    m.mount_value = kSummonedVigor;
    m.jump_charge = 0;
    if (run_in) {
        const float ex = front.x - start.x;
        const float ez = front.z - start.z;
        const float d = std::max(hypot_f(ex, ez), 0.0001f);
        m.yaw = atan2_f(-ex, -ez);
        m.velocity = Vec3{ex / d * kRunInSpeed_mps, 0.0f, ez / d * kRunInSpeed_mps};
        m.motion_timer = 0;
        m.mount_flags = 0x23;
        mount_transits[m.mount_id] = MountTransitState{start, 0.0f};
    } else {
        m.yaw = player_yaw;
        m.velocity = Vec3{};
        m.motion_timer = kAppearTimer;
        m.mount_flags = 0x05;
        mount_transits.erase(m.mount_id);
    }
}

void ArenaSim::handle_summon_mount_whistle(int slot) {
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    CombatantState& st = s.state;
    if (st.player_id == 0 || (cf::status_flags(st) & cf::kStatusBot) != 0) return;

    // 1. A rider whistles itself off.
    if (st.mount_id != 0) {
        dismount_combatant(slot, true);
        emit(CombatEventKind::MountToggle, st.entity_id, 0, st.pos, 0, 1.0f, {});
        return;
    }

    // 2. Refusals without a message.
    if (!whistle_arena(arena) || st.parent_ship_id != 0 || sf::climbed_boss_id(st) != 0 || cf::swing_rope(st) != 0 ||
        (cf::stance_flags(st) & kMoveSubmergedMounts) != 0 || (cf::status_flags(st) & cf::kStatusCrawling) != 0 ||
        st.phase != CombatPhase::Ready) {
        return;
    }
    if (arena == ArenaId::GraveyardHub && is_in_midhill_dueling_ring(st.pos)) return;
    if (!std::isfinite(st.pos.x) || !std::isfinite(st.pos.y) || !std::isfinite(st.pos.z) || !std::isfinite(st.yaw)) {
        return;
    }

    // 3. The front spot, ahead and to the right.
    const float sn = sin_f(st.yaw);
    const float cs = cos_f(st.yaw);
    const Vec3 p = st.pos;
    const float fx = p.x + 1.65f * cs + 0.9f * -sn;
    const float fz = p.z + 1.65f * -sn + 0.9f * -cs;
    const float g0 = mount_ground_at(fx, fz, p.y + 1.5f);
    if (!std::isfinite(g0)) return;
    if (arena == ArenaId::OpenOcean && g0 < -0.8f) return;
    const Vec3 front{fx, g0, fz};

    // 4. The run-in start, behind and to the right, reachable from the front spot.
    Vec3 start = front;
    bool run_in = false;
    const IslandBiome biome = active_island_biome();
    for (float c : kBehindCandidates) {
        const float cx = p.x + 1.45f * cs + c * sn;
        const float cz = p.z + 1.45f * -sn + c * cs;
        const float g = mount_ground_at(cx, cz, p.y + 3.5f);
        if (!std::isfinite(g) || g < -20.0f || (arena == ArenaId::OpenOcean && g < -0.8f) ||
            std::fabs(g - g0) > 4.5f) {
            continue;
        }
        const IslandWaterColumn col = sample_island_water_column(arena, biome, 0, Vec3{cx, g, cz}, 0);
        if (col.in_water && col.surface_y - g > 0.85f) continue;
        if (arena != ArenaId::OpenOcean) {
            const float lift = std::max(g0, g) + 0.42f;
            MoverCastContext cc{lift, 1};
            const float f = phys::world_cast_mover(world, steed_capsule(), mover_query_filter(), mover_cast_filter,
                                                   &cc, Vec3{fx, lift, fz}, Vec3{cx - fx, 0.0f, cz - fz});
            if (!(f >= 0.96f)) continue;
        }
        start = Vec3{cx, g, cz};
        run_in = true;
        break;
    }

    // 6. The player's own free steed: sent away when near or arriving, else recalled.
    for (SkeletalMountNet& m : mounts) {
        if (mount_fields::owner_player_id(m) != st.player_id || m.rider_id != 0) continue;
        const Vec3 d3 = m.position - p;
        const bool near = d3.x * d3.x + d3.y * d3.y + d3.z * d3.z <= kSendAwayReach_m * kSendAwayReach_m;
        if ((m.mount_flags & kMountSentAway) == 0 && ((m.mount_flags & kMountArriving) != 0 || near)) {
            const float dx = m.position.x - p.x;
            const float dz = m.position.z - p.z;
            const float d = hypot_f(dx, dz);
            const float ux = d > 0.25f ? dx / d : sn;
            const float uz = d > 0.25f ? dz / d : cs;
            m.velocity = Vec3{ux * kSendAwaySpeed_mps, 0.0f, uz * kSendAwaySpeed_mps};
            m.yaw = atan2_f(-ux, -uz);
            m.jump_charge = 0;
            m.motion_timer = 0;
            m.mount_flags = 0x43;
            mount_transits[m.mount_id] = MountTransitState{m.position, 0.0f};
            emit(CombatEventKind::MountWhistle, st.entity_id, m.mount_id, m.position, 0, 1.0f,
                 {});
        } else {
            place_summoned_steed(m, start, front, run_in, st.yaw);
            emit(CombatEventKind::MountWhistle, st.entity_id, m.mount_id, m.position, 1, 1.0f,
                 {});
        }
        return;
    }

    // 7. A new steed; a full list gives up its first free steed that is not kept.
    if (mounts.size() >= kMaxSteeds) {
        auto it = std::find_if(mounts.begin(), mounts.end(), [](const SkeletalMountNet& m) {
            return m.rider_id == 0 && (m.mount_flags & kMountKept) == 0;
        });
        if (it == mounts.end()) return;
        mount_transits.erase(it->mount_id);
        mounts.erase(it);
        if (mounts.size() >= kMaxSteeds) return;
    }
    SkeletalMountNet m;
    m.mount_id = next_mount_id++;
    mount_fields::owner_player_id(m) = st.player_id;
    m.mount_value = kSummonedVigor;
    m.mount_flags = 1;
    place_summoned_steed(m, start, front, run_in, st.yaw);
    mounts.push_back(m);
    emit(CombatEventKind::MountWhistle, st.entity_id, m.mount_id, m.position, 1, 1.0f, {});
}

}  // namespace tw
