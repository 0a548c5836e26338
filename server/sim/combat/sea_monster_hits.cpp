// Blades and projectiles against the sea monsters: the roaming kraken's arms
// and maw, and the whale belly's throat (the uvula, the tonsils and the two
// powder barrels on the wreck deck).
#include <algorithm>
#include <cmath>

#include "server/sim/combat/melee_passes.h"
#include "server/sim/combat/projectile_pass.h"
#include "shared/character/weapons.h"
#include "shared/collision/whale_belly_mesh.h"
#include "shared/martial/martial_driver.h"
#include "shared/martial/martial_geometry.h"
#include "shared/scene/kraken_tentacles.h"

namespace tw {

namespace {

constexpr Vec3 kUvulaBladeLow{0.0f, 11.9f, -24.2f};
constexpr Vec3 kUvulaTop{0.0f, 14.05f, -24.2f};
constexpr float kUvulaBladeReachSq = 1.5625f;   // 1.25 m
constexpr float kBarrelReachSq = 1.3225f;       // 1.15 m
constexpr float kUvulaShotReach_m = 1.35f;
constexpr float kTonsilRadius_m = 1.45f;
constexpr float kBladeUvulaFloor = 30.0f;   // a blade on the uvula strikes at least this hard
constexpr float kShotUvulaFloor = 30.0f;
// State flags bit 3: the striker's arm is out of use (disarmed); such a blade strikes nothing.
constexpr uint8_t kStrikerDisarmedFlag = 1u << 3;

float seg_dist_sq(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1) {
    return segment_segment_dist_sq(a0, a1, b0, b1, nullptr);
}

constexpr float kMawLow_m = -0.5f;
constexpr float kMawTop_m = 4.4f;
constexpr float kMawBladeReachSq = 23.04f;   // 4.8 m
constexpr float kMawShotReach_m = 4.9f;
constexpr float kMawMinDepth_m = -6.0f;      // a deeper body keeps its maw out of reach
constexpr uint16_t kMawBit = 1u << 8;
constexpr float kShotJointFactor = 1.15f;
constexpr float kShotJointFloor = 36.0f;
constexpr float kShotMawFloor = 45.0f;
constexpr uint8_t kAxeDriver = 10;
constexpr float kBladeArmReachMax_m = 0.68f + 0.36f;  // the root segment's reach, the widest
constexpr float kShotArmReachMax_m = 0.68f + 0.25f;

float region_time_s(const ArenaSim& sim) { return static_cast<float>(sim.tick) / 60.0f; }

// Arm radius over segment k, from 0.68 m at the root toward 0.14 m at the tip.
float arm_taper_m(int k) { return 0.68f * (1.0f - 0.79f * std::min(0.125f * static_cast<float>(k), 1.0f)); }

bool maw_in_reach(const ArenaSim& sim) { return sim.kraken.depth > kMawMinDepth_m; }

float maw_dist_sq(const ArenaSim& sim, const Vec3& a, const Vec3& b) {
    const Vec3& k = sim.kraken.pos;
    return seg_dist_sq(a, b, Vec3{k.x, kMawLow_m, k.z}, Vec3{k.x, kMawTop_m, k.z});
}

// The ship an arm grips, or null when it grips none or the ship is gone.
const ShipState* gripped_ship(const ArenaSim& sim, const KrakenTentacle& t) {
    if (t.ship_id == 0) return nullptr;
    const ArenaSim::ShipSlot* s = sim.find_ship(t.ship_id);
    return s != nullptr ? &s->net : nullptr;
}

// Joints of arm i as both programs see them, or null when fewer than two or
// when no segment can come within `reach` of a-b (the arm lies inside a ball).
const KrakenArmChain* arm_near(const ArenaSim& sim, int i, const Vec3& a, const Vec3& b, float reach) {
    const KrakenArmChain& c = sim.kraken.arm_chain(i, gripped_ship(sim, sim.kraken.tentacles[i]), region_time_s(sim));
    if (c.count < 2) return nullptr;
    const float far = c.extent + reach;
    // NaN distances keep the arm: the segment tests then decide.
    if (point_segment_dist_sq(c.centre, a, b) > far * far) return nullptr;
    return &c;
}

// The straight blade of this tick against the arms and the maw, once per
// arm and once for the maw per swing.
void blade_against_kraken(ArenaSim& sim, const CombatantState& st, const Vec3& a, const Vec3& b, float d) {
    RoamingKrakenSim& kr = sim.kraken;
    if (!kr.accepts_blows()) return;
    auto entry = sim.kraken_swing_hits.find(st.entity_id);
    uint16_t mask = entry != sim.kraken_swing_hits.end() ? entry->second : 0;
    const uint16_t before = mask;
    const float t = region_time_s(sim);
    for (int i = 0; i < 8 && kr.accepts_blows(); ++i) {
        if ((mask & (1u << i)) != 0 || kr.tentacles[i].joints < 2) continue;
        const KrakenArmChain* chain = arm_near(sim, i, a, b, kBladeArmReachMax_m);
        if (chain == nullptr) continue;
        const std::array<Vec3, kKrakenMaxJoints>& joints = chain->joints;
        const int count = chain->count;
        int struck = 0;
        float best = 0.0f;
        for (int k = 1; k < count; ++k) {
            const float r = arm_taper_m(k) + 0.36f;
            const float dsq = seg_dist_sq(a, b, joints[static_cast<size_t>(k - 1)], joints[static_cast<size_t>(k)]);
            if (dsq <= r * r && (struck == 0 || dsq < best)) {
                struck = k;
                best = dsq;
            }
        }
        if (struck == 0) continue;
        mask = static_cast<uint16_t>(mask | (1u << i));
        const ShipState* ship = gripped_ship(sim, kr.tentacles[i]);
        const KrakenSeverResult res = kr.damage_tentacle_joint(i, struck, st.main_weapon, kWeapons[st.main_weapon].edged != 0,
                                                               ship, st.entity_id, st.player_id, d, t, st.parent_ship_id);
        if (res.severed != 0)
            sim.handle_kraken_sever_result(res, st.entity_id, ship, st.player_id, st.parent_ship_id);
        else
            sim.emit(CombatEventKind::Hit, st.entity_id, 0, joints[static_cast<size_t>(struck)],
                     static_cast<uint8_t>(struck), d,
                     "");
    }
    if (kr.accepts_blows() && (mask & kMawBit) == 0 && maw_in_reach(sim) && maw_dist_sq(sim, a, b) <= kMawBladeReachSq) {
        mask = static_cast<uint16_t>(mask | kMawBit);
        const float maw_d = martial::default_driver_for_weapon(st.main_weapon) == kAxeDriver ? 2.0f * d : d;
        sim.handle_kraken_maw_damage(maw_d, st.entity_id, st.player_id, st.parent_ship_id);
    }
    // Only a swing that struck something keeps an entry.
    if (mask != before) sim.kraken_swing_hits[st.entity_id] = mask;
}

}  // namespace

void ArenaSim::check_blade_against_kraken_and_whale(int slot, const SkeletonPose& pose) {
    CombatantState& st = slots[static_cast<size_t>(slot)].state;
    if (static_cast<uint8_t>(st.phase) != combat_phase::kRelease || (st.flags & kStrikerDisarmedFlag) != 0) return;
    // The weapon byte names its own row; a byte past the table strikes nothing.
    if (st.main_weapon >= kWeaponCount) return;
    const WeaponStats& w = kWeapons[st.main_weapon];
    const uint8_t ak = static_cast<uint8_t>(st.attack_kind);
    const float d = ak == 5 ? w.stab_damage : (ak == 3 || ak == 4) ? w.overhead_damage : w.slash_damage;
    const Vec3 a = pose.blade_points[0];
    const Vec3 b = pose.blade_points[5];
    blade_against_kraken(*this, st, a, b, d);
    if (arena != ArenaId::WhaleBelly || whale_belly.state == 0 || whale_belly.reaction_armed != 0) return;
    if (seg_dist_sq(a, b, kUvulaBladeLow, kUvulaTop) <= kUvulaBladeReachSq) {
        if (whale_belly.strike_uvula(std::max(kBladeUvulaFloor, d)))
            emit(CombatEventKind::FireBurst, st.entity_id, 0, kWhaleBellyUvulaPos, 0, 15.0f, "");
        return;
    }
    const Vec3 barrel_top_l{-1.95f, 11.3f, -24.2f};
    const Vec3 barrel_top_r{1.95f, 11.3f, -24.2f};
    if (seg_dist_sq(a, b, kWhaleBellyPowderBarrelLPos, barrel_top_l) > kBarrelReachSq &&
        seg_dist_sq(a, b, kWhaleBellyPowderBarrelRPos, barrel_top_r) > kBarrelReachSq)
        return;
    // The barrels count as worked; a lit fuse is the delve's reaction.
    whale_belly.powder_lit = 1;
    if (whale_belly.arm_reaction())
        emit(CombatEventKind::FireBurst, st.entity_id, 0, kWhaleBellyBlowholeDeckCenter, 1, kWhaleBellyReaction_s, "");
}

namespace projectile_pass {

bool hits_kraken(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& from, const Vec3& to) {
    RoamingKrakenSim& kr = sim.kraken;
    if (!kr.accepts_blows()) return false;
    const int owner = live_owner_slot(sim, p);
    const CombatantState* o = owner >= 0 ? &sim.slots[static_cast<size_t>(owner)].state : nullptr;
    const uint64_t player = o != nullptr ? o->player_id : 0;
    const uint64_t ship_id = o != nullptr ? o->parent_ship_id : 0;
    const float radius = p.net.size;
    const float t = region_time_s(sim);
    for (int i = 0; i < 8; ++i) {
        KrakenTentacle& arm = kr.tentacles[i];
        if (arm.joints < 2) continue;
        const KrakenArmChain* chain = arm_near(sim, i, from, to, radius + kShotArmReachMax_m);
        if (chain == nullptr) continue;
        const std::array<Vec3, kKrakenMaxJoints>& joints = chain->joints;
        const int count = chain->count;
        for (int j = 1; j < count; ++j) {
            const float reach = radius + arm_taper_m(j) + 0.25f;
            if (seg_dist_sq(from, to, joints[static_cast<size_t>(j - 1)], joints[static_cast<size_t>(j)]) > reach * reach)
                continue;
            const ShipState* ship = gripped_ship(sim, arm);
            const int ji = std::min(static_cast<int>(arm.joints) - 1, j);
            // A NaN shot still costs the floor, never a poisoned joint.
            const float dmg = p.damage > kShotJointFloor ? p.damage : kShotJointFloor;
            arm.joint_hp[ji] -= kShotJointFactor * dmg;
            kr.record_grudge(ship_id, player, 5, 1.0f);
            if (!(arm.joint_hp[ji] > 0.0f)) {
                const KrakenSeverResult res = kr.sever_tentacle_joint(i, ji, t, ship, p.net.owner_id, player, ship_id);
                if (res.severed != 0) {
                    sim.handle_kraken_sever_result(res, p.net.owner_id, ship, player, ship_id);
                    return true;
                }
            }
            sim.emit(CombatEventKind::Hit, p.net.owner_id, 0, joints[static_cast<size_t>(j)], static_cast<uint8_t>(j),
                     p.damage,
                     "");
            return true;
        }
    }
    if (!maw_in_reach(sim) || maw_dist_sq(sim, from, to) > (radius + kMawShotReach_m) * (radius + kMawShotReach_m))
        return false;
    const float dmg = p.damage > kShotMawFloor ? p.damage : kShotMawFloor;
    sim.handle_kraken_maw_damage(dmg, p.net.owner_id, player, ship_id);
    return true;
}

bool hits_whale_throat(ArenaSim& sim, const ArenaSim::ProjectileSlot& p, const Vec3& from, const Vec3& to) {
    WhaleBellyDelveSim& wb = sim.whale_belly;
    if (sim.arena != ArenaId::WhaleBelly || wb.state == 0) return false;
    const bool tonsil = length(to - kWhaleBellyPowderBarrelLPos) <= kTonsilRadius_m ||
                        length(to - kWhaleBellyPowderBarrelRPos) <= kTonsilRadius_m;
    const bool uvula = seg_dist_sq(kWhaleBellyUvulaPos, kUvulaTop, from, to) <= kUvulaShotReach_m * kUvulaShotReach_m;
    if (!tonsil && !uvula) return false;
    // The tonsils sit on the powder barrels: a shot there counts as working
    // the powder. Either hit gags the whale, which is the delve's reaction.
    if (uvula && !tonsil) {
        // A NaN shot strikes at the floor.
        wb.uvula_hp = std::max(0.0f, wb.uvula_hp - std::max(kShotUvulaFloor, p.damage));
    } else {
        wb.powder_lit = 1;
    }
    if (wb.arm_reaction())
        sim.emit(CombatEventKind::FireBurst, p.net.owner_id, 0, kWhaleBellyUvulaPos, tonsil ? 1 : 0,
                 kWhaleBellyReaction_s, "");
    return true;
}

}  // namespace projectile_pass

}  // namespace tw
