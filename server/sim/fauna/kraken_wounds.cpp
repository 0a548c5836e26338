// The kraken's side of its wounds: arms lose joint health and are cut, cuts
// and blows hurt the maw, and everyone who hurt it is remembered. The region
// turns the results into pieces, crates, rescues and events (kraken_region.cpp).
#include "server/sim/fauna/roaming_kraken.h"

#include <algorithm>
#include <cmath>

#include "shared/character/weapons.h"
#include "shared/protocol/snapshot_props_ships.h"

namespace tw {

namespace {

constexpr float kGrudgeHold_s = 540.0f;
constexpr FaunaInteractionKind kWoundKind = 5;
constexpr FaunaInteractionKind kSeverKind = 6;
constexpr float kAxeJointFactor = 2.0f;
constexpr float kEdgedJointFactor = 1.15f;
constexpr float kCutClampCooldown_s = 6.5f;
constexpr float kCutArmCooldown_s = 4.5f;
// Matches the attack limit in ks_attack, which wants more than 5 joints: an arm reported as
// crippled cannot start an attack until it regrows.
constexpr uint8_t kCrippledAtOrBelow = 5;
constexpr float kSlainDepth_m = -22.0f;
constexpr float kVisibleRange_m = 520.0f;
constexpr float kVisibleDepthFloor_m = -18.0f;

// An id already listed keeps its old place, so offending again does not renew it. When the list is
// full, the id added longest ago makes room.
void remember(std::vector<uint64_t>& list, size_t cap, uint64_t id) {
    if (std::find(list.begin(), list.end(), id) != list.end()) return;
    if (list.size() >= cap) list.erase(list.begin());
    list.push_back(id);
}

// Joints 1..joints-1 can be struck; anything outside lands on the nearest.
int cut_joint_for(int joint, int joints) {
    // With 6 joints, a blow on 0 lands on 1 and a blow on 9 lands on 5, so the root joint always
    // survives. Callers must make sure of at least 2 joints, because std::clamp needs its low
    // bound not above its high one.
    return std::clamp(joint, 1, joints - 1);
}

}  // namespace

// Prepares a kraken for a new ocean: full maw health from the current maximum, no grudges, noises
// or sighting, and state 1, without which step returns at once.
void RoamingKrakenSim::reset_for_ocean(const Vec3& home) {
    state = 1;
    staged = 0;
    pos = home;
    vel = Vec3{};
    heading = 0.65f;
    depth = 0.0f;
    maw_hp = maw_hp_max;
    hidden_s = 0.0f;
    roar_timer = 3.0f;
    regrow_timer = 0.0f;
    retreating = 0;
    noises.clear();
    clamp_cooldown = 0.0f;
    for (int t = 0; t < 8; ++t) {
        tentacles[t] = KrakenTentacle{};
        // Staggered from 0.8 s for arm 0 to 4.65 s for arm 7, so the arms do not all become ready
        // on the same tick.
        tentacles[t].cooldown = 0.8f + 0.55f * static_cast<float>(t);
    }
    ship_grudges.clear();
    player_grudges.clear();
    memory = FaunaMemoryBank16{};
    sighted = 0;
    hidden_flag = 0;
    drift_octant = 0;
    sighting_x = 0.0f;
    sighting_z = 0.0f;
    seconds_since_sighting = 0.0f;
    hidden_seconds = 0.0f;
}

// Counts arms that have lost a joint. One whose joints are damaged but all attached is not wounded
// by this measure.
int RoamingKrakenSim::wounded_tentacles() const {
    return static_cast<int>(std::count_if(std::begin(tentacles), std::end(tentacles),
                                          [](const KrakenTentacle& a) { return a.joints < kKrakenWholeJoints; }));
}

KrakenTentacleNet RoamingKrakenSim::tentacle_net(int tentacle) const {
    const KrakenTentacle& t = tentacles[tentacle];
    KrakenTentacleNet n;
    n.joints = t.joints;
    n.tentacle_state = t.state;
    // An arm without a duration reports 0 instead of dividing by it. The ratio can pass 1 here;
    // build_net_for_viewer limits it for the copy it sends.
    n.reach = t.duration > 0.001f ? t.timer / t.duration : 0.0f;
    n.sweep = t.recoil;
    n.target_ship_id = t.ship_id;
    n.target_entity_id = t.held_id;
    return n;
}

// Keeps one computed chain per arm and rebuilds it when any input differs, so cuts and net
// building at the same time share the work. The reference points into that slot, and the next call
// for the same arm may overwrite it.
const KrakenArmChain& RoamingKrakenSim::arm_chain(int tentacle, const ShipState* ship, float time) const {
    KrakenArmChain& c = chains[tentacle];
    const KrakenTentacleNet arm = tentacle_net(tentacle);
    // The ship is compared by pose and hull class, not by id, since those are the values
    // remembered here. A ship that moves forces a rebuild, as does going from a ship to none.
    const bool same_ship = ship == nullptr
                               ? c.has_ship == 0
                               : c.has_ship == 1 && c.ship_pos == ship->pos && c.ship_yaw == ship->yaw &&
                                     c.ship_pitch == ship->pitch && c.ship_roll == ship->roll &&
                                     c.ship_hull == ship->hull_class;
    if (c.valid == 1 && same_ship && c.kraken_pos == pos && c.heading == heading && c.depth == depth &&
        c.time == time && c.arm == arm)
        return c;
    c.valid = 1;
    c.kraken_pos = pos;
    c.heading = heading;
    c.depth = depth;
    c.time = time;
    c.arm = arm;
    c.has_ship = ship != nullptr ? 1 : 0;
    if (ship != nullptr) {
        c.ship_pos = ship->pos;
        c.ship_yaw = ship->yaw;
        c.ship_pitch = ship->pitch;
        c.ship_roll = ship->roll;
        c.ship_hull = ship->hull_class;
    }
    c.joints = {};
    compute_kraken_tentacle_joints(pos, heading, depth, tentacle, arm, ship, time, c.joints, c.count);
    Vec3 sum{};
    for (int i = 0; i < c.count; ++i) sum = sum + c.joints[static_cast<size_t>(i)];
    c.centre = sum / static_cast<float>(c.count);
    c.extent = 0.0f;
    // Centre and extent form a sphere around the joints: the extent is the distance from their
    // average to the farthest one.
    for (int i = 0; i < c.count; ++i) c.extent = std::max(c.extent, length(c.joints[static_cast<size_t>(i)] - c.centre));
    return c;
}

// Feeds both halves of the hunt's scoring: the id lists give the flat bonus, the memory bank the
// grudge that fades. An id of 0 is passed over, so a blow from someone without a ship still marks
// the player.
void RoamingKrakenSim::record_grudge(uint64_t ship_id, uint64_t player_id, FaunaInteractionKind kind, float amount) {
    if (ship_id != 0) {
        remember(ship_grudges, kKrakenMaxShipGrudges, ship_id);
        memory.record_interaction(kraken_ship_key(ship_id), kind, pos, amount, kGrudgeHold_s);
    }
    if (player_id != 0) {
        remember(player_grudges, kKrakenMaxPlayerGrudges, player_id);
        memory.record_interaction(kraken_player_key(player_id), kind, pos, amount, kGrudgeHold_s);
    }
}

KrakenSeverResult RoamingKrakenSim::damage_tentacle_joint(int tentacle, int joint, WeaponKind weapon, bool edged,
                                                          const ShipState* ship, uint64_t entity_id,
                                                          uint64_t player_id, float damage, float time,
                                                          uint64_t ship_id) {
    if (!accepts_blows() || tentacle < 0 || tentacle > 7 || tentacles[tentacle].joints < 2) return {};
    KrakenTentacle& t = tentacles[tentacle];
    const int j = cut_joint_for(joint, t.joints);
    const bool axe = weapon == kWeaponBoardingAxe || weapon == kWeaponDaneAxe;
    // A NaN blow deals nothing rather than poisoning the joint for good.
    const float base = damage > 0.0f ? damage : 0.0f;
    // The factors multiply. An edged axe blow of 10 takes 10 * 2 * 1.15 = 23 from the joint, an
    // edged blow with another weapon 11.5.
    const float loss = base * (axe ? kAxeJointFactor : 1.0f) * (edged ? kEdgedJointFactor : 1.0f);
    t.joint_hp[j] -= loss;
    record_grudge(ship_id, player_id, kWoundKind, 1.0f);
    // A joint brought to zero is cut at the clamped index, and the cut records its own grudge, so
    // the final blow is remembered both as a wound and as a cut.
    if (t.joint_hp[j] <= 0.0f) return sever_tentacle_joint(tentacle, j, time, ship, entity_id, player_id, ship_id);
    return {};
}

KrakenSeverResult RoamingKrakenSim::sever_tentacle_joint(int tentacle, int joint, float time, const ShipState* ship,
                                                         uint64_t, uint64_t player_id, uint64_t ship_id) {
    if (!accepts_blows() || tentacle < 0 || tentacle > 7 || tentacles[tentacle].joints < 2) return {};
    KrakenTentacle& t = tentacles[tentacle];
    const int j = cut_joint_for(joint, t.joints);
    // Must come before the arm is changed below: the chain is computed from its joints, state and
    // target, and the cut's position belongs to the arm as it was when struck.
    const KrakenArmChain& chain = arm_chain(tentacle, ship, time);

    KrakenSeverResult r;
    r.severed = 1;
    r.tentacle = tentacle;
    r.cut_joint = static_cast<uint8_t>(j);
    // The cut joint is the first one lost. An arm of 6 cut at 4 keeps joints 0 to 3 and loses 2.
    r.removed = static_cast<uint8_t>(t.joints - j);
    r.position = chain.joints[static_cast<size_t>(std::min(chain.count - 1, j))];
    // The held warrior and the clamped ship have to be copied out now, since the reset below wipes
    // the state and both ids.
    if (t.state == 3) r.released_warrior = t.held_id;
    if (t.state == 2) {
        r.released_ship = t.ship_id;
        clamp_cooldown = kCutClampCooldown_s;
    }
    t.joints = static_cast<uint8_t>(j);
    t.state = 0;
    t.timer = 0.0f;
    t.ship_id = 0;
    t.held_id = 0;
    t.cooldown = kCutArmCooldown_s;
    t.recoil = 1.0f;
    record_grudge(ship_id, player_id, kSeverKind, 1.0f);
    r.crippled = j <= kCrippledAtOrBelow ? 1 : 0;
    // The same test as in step, made here so the retreat and its mood begin with the cut itself
    // and the caller learns which cut set it off.
    if (retreating == 0 && staged == 0 && wounded_tentacles() >= kKrakenMaimedToRetreat) {
        retreating = 1;
        mood = kKrakenMoodRetreat;
        r.retreat_started = 1;
    }
    return r;
}

// Returns true only for the blow that empties the maw. A zero, negative or NaN blow is refused
// before any grudge is recorded.
bool RoamingKrakenSim::damage_maw_body(float damage, uint64_t ship_id, uint64_t player_id, KrakenStepEvents* events) {
    if (!accepts_blows() || !(damage > 0.0f)) return false;
    record_grudge(ship_id, player_id, kWoundKind, 1.0f);
    maw_hp = std::max(maw_hp - damage, 0.0f);
    if (maw_hp > 0.0f) return false;
    // This starts the hiding time that step counts down, held between the two grace limits
    // whatever the setting says. The maw stays at 0 until step restores it.
    hidden_s = std::clamp(calm_seas_grace_s, kKrakenMinCalmSeasGraceS, kKrakenMaxCalmSeasGraceS);
    hidden_flag = 1;
    hidden_seconds = hidden_s;
    depth = kSlainDepth_m;
    // Every grip ends with the maw, so no ship or warrior stays attached to the hidden kraken.
    // Lost joints are not restored here but when the grace ends.
    for (KrakenTentacle& t : tentacles) {
        t.state = 0;
        t.ship_id = 0;
        t.held_id = 0;
    }
    if (events != nullptr) {
        events->slain = 1;
        events->drops[0] = {Vec3{pos.x + 3.5f, pos.y, pos.z + 1.5f}, 11};
        events->drops[1] = {Vec3{pos.x - 3.5f, pos.y, pos.z + 1.5f}, 12};
        events->drops[2] = {Vec3{pos.x, pos.y, pos.z - 3.5f}, 10};
        events->drop_count = 3;
    }
    return true;
}

// The sighting, the calm-seas time and the slain flag go to every viewer; position, health and
// arms are filled in only for those who may see the kraken.
RoamingKrakenNet RoamingKrakenSim::build_net_for_viewer(const Vec3& viewer_pos, float time,
                                                        const std::vector<ShipState>& ships, bool forced) const {
    RoamingKrakenNet n;
    n.sighted = sighted;
    n.drift_octant = drift_octant;
    n.sighting_x = sighting_x;
    n.sighting_z = sighting_z;
    n.seconds_since_sighting = seconds_since_sighting;
    n.calm_seas_remaining = hidden_seconds;
    n.slain = hidden_flag;
    if (state != 1) return n;
    const float dx = pos.x - viewer_pos.x;
    const float dz = pos.z - viewer_pos.z;
    const bool near = dx * dx + dz * dz <= kVisibleRange_m * kVisibleRange_m;
    // Forcing lifts only the 520 m range. A hidden kraken, or one at -18 or deeper, stays out of
    // view for everyone.
    if (hidden_s > 0.0f || !(near || forced) || !(depth > kVisibleDepthFloor_m)) return n;
    n.visible = 1;
    n.position = pos;
    n.heading = heading;
    n.depth = depth;
    // Dividing by at least 1 keeps a zero maximum from breaking the percentage. 250 of 1000 gives
    // 25, and what is left of a maw below half a percent rounds to 0.
    const float pct = std::round(100.0f * maw_hp / std::max(maw_hp_max, 1.0f));
    n.health_pct = static_cast<uint8_t>(clampf(pct, 0.0f, 100.0f));
    for (int i = 0; i < 8; ++i) {
        // A copy, so limiting its reach and adding the tip do not disturb the values arm_chain
        // compares for its cache.
        KrakenTentacleNet t = tentacle_net(i);
        const KrakenArmChain& chain = arm_chain(i, find_ship(&ships, t.target_ship_id), time);
        t.reach = clamp01(t.reach);
        t.tip = chain.joints[static_cast<size_t>(chain.count > 0 ? chain.count - 1 : 0)];
        n.tentacles[static_cast<size_t>(i)] = t;
    }
    return n;
}

void RoamingKrakenSim::record_naval_noise(const Vec3& p, float loudness) {
    if (state != 1) return;
    // A full list gives up its oldest entry, so the latest noise is always heard. Loudness is held
    // to 0.2 to 8, and a value of 20 counts as 8.
    if (noises.size() >= kKrakenMaxNoises) noises.erase(noises.begin());
    noises.push_back(KrakenNoiseImpulse{p, clampf(loudness, 0.2f, 8.0f), 0.0f});
}

// An arm shorter than 3 joints does not count as a clamp, nor does any arm while the kraken hides.
// ks_attack asks this so that a second arm does not clamp the same ship.
bool RoamingKrakenSim::is_ship_clamped(uint64_t ship_id) const {
    if (ship_id == 0 || state != 1 || hidden_s > 0.0f) return false;
    for (const KrakenTentacle& t : tentacles) {
        if (t.state == 2 && t.ship_id == ship_id && t.joints >= 3) return true;
    }
    return false;
}

}  // namespace tw
