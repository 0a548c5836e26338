// Blades and projectiles against the whale belly's throat: the uvula, the
// tonsils and the two powder barrels on the wreck deck. The roaming kraken
// answers once its simulation exists.
#include <algorithm>
#include <cmath>

#include "server/sim/melee_passes.h"
#include "server/sim/projectile_pass.h"
#include "shared/character/weapons.h"
#include "shared/collision/whale_belly_mesh.h"

namespace tw {

namespace {

constexpr Vec3 kUvulaBladeLow{0.0f, 11.9f, -24.2f};
constexpr Vec3 kUvulaTop{0.0f, 14.05f, -24.2f};
constexpr float kUvulaBladeReachSq = 1.5625f;   // 1.25 m
constexpr float kBarrelReachSq = 1.3225f;       // 1.15 m
constexpr float kUvulaShotReach_m = 1.35f;
constexpr float kTonsilRadius_m = 1.45f;
constexpr float kGag_s = 15.0f;
constexpr float kFuse_s = 15.0f;

float seg_dist_sq(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
    Vec3 c1;
    Vec3 c2;
    return segment_closest_points(a0, a1, b0, b1, c1, c2);
}

}  // namespace

// The uvula is tested before the barrels, so a blade reaching both counts against the uvula alone.
// Once the fuse is lit, blades do nothing here.
void ArenaSim::check_blade_against_kraken_and_whale(int slot, const SkeletonPose& pose) {
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    if (static_cast<uint8_t>(st.phase) != 2 || (st.flags & (1u << 3)) != 0) return;
    if (arena != ArenaId::WhaleBelly || whale_belly.active == 0 || whale_belly.fuse_lit != 0) return;
    // The weapon byte names its own row; a byte past the table strikes nothing.
    if (st.main_weapon >= kWeaponCount) return;
    const WeaponStats& w = kWeapons[st.main_weapon];
    const uint8_t ak = static_cast<uint8_t>(st.attack_kind);
    // Kind 5 takes the stab damage, 3 and 4 the overhead, every other kind the slash. Only the
    // uvula uses it, with a floor of 30: a blow of 12 lands as 30.
    const float d = ak == 5 ? w.stab_damage : (ak == 3 || ak == 4) ? w.overhead_damage : w.slash_damage;
    const Vec3 a = pose.blade_points[0];
    const Vec3 b = pose.blade_points[5];
    if (seg_dist_sq(a, b, kUvulaBladeLow, kUvulaTop) <= kUvulaBladeReachSq) {
        if (whale_belly.strike_uvula(std::max(d, 30.0f)))
            emit(CombatEventKind(101), st.entity_id, 0, kWhaleBellyUvulaPos, 0, 15.0f, "");
        return;
    }
    const Vec3 barrel_top_l{-1.95f, 11.3f, -24.2f};
    const Vec3 barrel_top_r{1.95f, 11.3f, -24.2f};
    // Each barrel is a segment up to its top point; the blade must miss both to be turned away.
    if (seg_dist_sq(a, b, kWhaleBellyPowderBarrelLPos, barrel_top_l) > kBarrelReachSq &&
        seg_dist_sq(a, b, kWhaleBellyPowderBarrelRPos, barrel_top_r) > kBarrelReachSq)
        return;
    // Recorded ahead of the lock test, so touching a locked barrel is still noted although no fuse
    // starts.
    whale_belly.barrels_touched = 1;
    if (whale_belly.fuse_lit != 0 || whale_belly.barrel_lock != 0) return;
    whale_belly.fuse_lit = 1;
    whale_belly.fuse_s = kFuse_s;
    emit(CombatEventKind(101), st.entity_id, 0, kWhaleBellyBlowholeDeckCenter, 1, 15.0f, "");
}

namespace projectile_pass {

// Returns true for any hit on the throat, whether or not it starts a gag.
bool hits_whale_throat(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& from, const Vec3& to) {
    WhaleBellyDelveSim& wb = sim.whale_belly;
    if (sim.arena != ArenaId::WhaleBelly || wb.active == 0) return false;
    // The tonsils are measured from the same two points as the powder barrels, against the end of
    // the step; the uvula is tested against the whole path.
    const bool tonsil = length(to - kWhaleBellyPowderBarrelLPos) <= kTonsilRadius_m ||
                        length(to - kWhaleBellyPowderBarrelRPos) <= kTonsilRadius_m;
    const bool uvula = seg_dist_sq(kWhaleBellyUvulaPos, kUvulaTop, from, to) <= kUvulaShotReach_m * kUvulaShotReach_m;
    if (!tonsil && !uvula) return false;
    // A shot touching both counts as a tonsil hit and leaves the uvula's health alone.
    if (uvula && !tonsil) {
        wb.uvula_health = std::max(0.0f, wb.uvula_health - std::max(p.damage, 30.0f));
    } else {
        wb.tonsil_struck = 1;
    }
    // While a gag runs or is suppressed, further hits still register above but neither restart the
    // timer nor emit an event.
    if (wb.gag == 0 && wb.gag_suppressed == 0) {
        wb.gag = 1;
        wb.gag_s = kGag_s;
        sim.emit(CombatEventKind(101), p.net.owner_id, 0, kWhaleBellyUvulaPos, tonsil ? 1 : 0, kGag_s, "");
    }
    return true;
}

}  // namespace projectile_pass

}  // namespace tw
