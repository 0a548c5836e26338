// Interim form of the trap subsystem's strike trigger (replaced when traps
// are built): a shot landing on an armed trap sets it off, and in the hub a
// shot on a duel ring's plate calls its duelist. Nothing counts the traps'
// cooldowns down or moves their parts yet; the snapshot image shows the change.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/world/fire_lighting.h"
#include "shared/base/float_math.h"

namespace tw {

namespace {

constexpr uint8_t kTrapArmed = 0;
constexpr uint8_t kTrapSprung = 1;
enum : uint8_t { kRollingBoulder = 0, kTrapdoor = 1, kWallBumper = 3, kPortcullis = 4, kTarGrate = 5 };
// A strike reaches a trap's footprint grown by this, at most this far above or below.
constexpr float kStrikeMargin_m = 0.55f;
constexpr float kStrikeHeight_m = 1.85f;
constexpr float kStruckBoulderSpeed_m_s = 6.5f;
constexpr float kStruckTarRadius_m = 2.4f;
// Footprint half extents (x, z) per kind; the yaw does not turn them.
constexpr float kTrapHalfX_m[7] = {1.2f, 1.2f, 1.45f, 1.2f, 1.45f, 1.2f, 1.45f};
constexpr float kTrapHalfZ_m[7] = {1.2f, 1.2f, 1.15f, 1.2f, 1.15f, 1.2f, 1.45f};
// How far a struck trap shows deployed.
float struck_progress(uint8_t kind) {
    switch (kind) {
        case kTrapdoor: return 0.25f;
        case kWallBumper: return 0.2f;
        case kPortcullis: return 0.1f;
        case kTarGrate: return 0.25f;
        default: return 0.0f;
    }
}
// The hub's duel-ring plates a shot may wake.
struct RingPlate {
    float x, y, z;
};
constexpr RingPlate kRingPlates[2] = {{8.4f, 9.5f, 1.5f}, {-65.4f, 0.8f, 31.5f}};
constexpr float kPlateReach_m = 1.85f;
constexpr float kPlateHeight_m = 1.2f;

bool strikable(uint8_t kind) {
    return kind == kRollingBoulder || kind == kTrapdoor || kind == kWallBumper || kind == kPortcullis ||
           kind == kTarGrate;
}

}  // namespace

bool ArenaSim::try_trigger_trap_at_point(const Vec3& p, uint64_t striker_id) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    uint64_t striker_player = 0;
    for (const CombatantSlot& s : slots)
        if (s.active == 1 && striker_id != 0 && s.state.entity_id == striker_id) {
            striker_player = s.state.player_id;
            break;
        }
    for (size_t i = 0; i < traps.size(); ++i) {
        TrapNet& t = traps[i].net;
        if (t.state != kTrapArmed || !strikable(t.kind)) continue;
        if (std::fabs(p.x - t.pos.x) > kTrapHalfX_m[t.kind] + kStrikeMargin_m ||
            std::fabs(p.z - t.pos.z) > kTrapHalfZ_m[t.kind] + kStrikeMargin_m || std::fabs(p.y - t.pos.y) > kStrikeHeight_m)
            continue;
        t.state = kTrapSprung;
        if (t.kind == kRollingBoulder) {
            // It rolls off the way it faces.
            float sn, cs;
            sincos_f(t.yaw, sn, cs);
            t.trap_extra = Vec3{-sn, 0.0f, -cs} * kStruckBoulderSpeed_m_s;
            t.linked = 1;
        } else {
            t.trap_values[3] = struck_progress(t.kind);
        }
        if (t.kind == kTarGrate) {
            const FireContext c = fire_context(*this, striker_player);
            if (fire.ignite_tar_patch(arena, c.biome, c.seed, t.pos, kStruckTarRadius_m, tick, fire.weather,
                                      striker_id, striker_player))
                emit(CombatEventKind::FireIgnited, striker_id, 0, t.pos, 1, kStruckTarRadius_m, "");
        }
        if (i < trap_nets.size()) trap_nets[i] = t;
        if (!traps[i].backend_id.empty())
            trap_triggers.push_back(PersonalIslandTrapTriggerEvent{striker_player, t.id});
        emit(CombatEventKind::TrapSprung, striker_id, 0, t.pos, t.kind, 1.0f, "");
        return true;
    }
    if (arena != ArenaId::GraveyardHub) return false;
    for (int ring = 1; ring <= 2; ++ring) {
        const RingPlate& pl = kRingPlates[ring - 1];
        if (summon_plate_cooldowns_s[ring - 1] > 0.0f) continue;
        if (std::hypot(p.x - pl.x, p.z - pl.z) > kPlateReach_m || std::fabs(p.y - pl.y) > kPlateHeight_m) continue;
        return summon_argonaut_ring_duelist(ring) != 0;
    }
    return false;
}

}  // namespace tw
