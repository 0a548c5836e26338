// The wildlife step: crows take flight and bats leave their roost when a
// noisy or hurrying warrior, a shot or a fire comes near, and settle again.
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/fauna/wildlife.h"
#include "shared/protocol/combatant_fields.h"

namespace tw {

namespace {

// The step takes no time argument, so the scatter times hold only if step_wildlife runs sixty
// times a second; 14 s is then about 840 calls.
constexpr float kWlDt = 1.0f / 60.0f;
constexpr float kWlCrowNoise_m = 12.0f;
constexpr float kWlCrowRush_m = 8.5f;
constexpr float kWlCrowRushSpeed = 2.6f;
constexpr float kWlCrowShot_m = 7.0f;
constexpr float kWlCrowFire_m = 8.5f;
constexpr float kWlBatReach_m = 7.5f;
constexpr float kWlBatRushSpeed = 3.0f;
constexpr float kWlFireCellSize_m = 2.0f;
// The flags byte: bit 1 a landing that turned into a slide (the crouch bit),
// bit 6 a barking warrior (the raised-gesture bit).
constexpr uint8_t kWlSlideBit = cf::kStatusCrouched;
constexpr uint8_t kWlBarkBit = cf::kStatusGestureRaise;

// Success needs its own flag, because an id of 0 or a position at the origin cannot be told apart
// from the defaults.
struct WlSource {
    bool found = false;
    uint64_t id = 0;
    Vec3 pos{};
};

bool wl_warrior(const ArenaSim::CombatantSlot& s) {
    if (s.active != 1) return false;
    const uint8_t ph = sf::phase(s.state);
    return ph != sf::kPhaseDead && ph != sf::kPhaseRising;
}

// A swing released, a kick or aether channelled, or a bark.
bool wl_noisy(const CombatantState& st) {
    const uint8_t ph = sf::phase(st);
    return ph == combat_phase::kRelease || ph == combat_phase::kKickAlt || ph == combat_phase::kChannellingAether ||
           (cf::status_flags(st) & kWlBarkBit) != 0;
}

bool wl_rushing(const CombatantState& st, float speed) {
    // The bit exempts a warrior at whatever speed. Otherwise only horizontal speed counts,
    // compared as squares: a velocity of 2 along both x and z gives 8, above the crow limit of 2.6
    // squared, 6.76.
    if ((cf::status_flags(st) & kWlSlideBit) != 0) return false;
    const float h2 = st.vel.x * st.vel.x + st.vel.z * st.vel.z;
    return h2 >= speed * speed;
}

bool wl_within(const Vec3& a, const Vec3& b, float r) { return length_sq(a - b) <= r * r; }

Vec3 wl_cell_centre(const FireCell& c) {
    // Cell indices become metres at the cell's middle, so index 3 gives 7.0. The height is a
    // placeholder that wl_fire_near replaces with the cell's surface.
    return Vec3{(static_cast<float>(c.x) + 0.5f) * kWlFireCellSize_m, 0.0f,
                (static_cast<float>(c.z) + 0.5f) * kWlFireCellSize_m};
}

// The first burning cell off the ships within r horizontally of p.
WlSource wl_fire_near(const ArenaSim& sim, const Vec3& p, float r) {
    for (const FireCell& c : sim.fire.cells) {
        if (c.state != kFireCellBurning || c.ship_id != 0) continue;
        const Vec3 at = wl_cell_centre(c);
        const float dx = at.x - p.x, dz = at.z - p.z;
        // Height is left out of the distance, unlike in wl_within, so a fire far below a perch
        // still counts. The first match in list order wins, not the nearest.
        if (dx * dx + dz * dz <= r * r) return WlSource{true, c.igniter_id, Vec3{at.x, c.surface_y, at.z}};
    }
    return WlSource{};
}

// The first source found wins, in the order warriors, shots, fire, and it decides both whom the
// event names and which way the flock's heading points.
WlSource wl_crow_scare(const ArenaSim& sim, const Vec3& perch) {
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        if (!wl_warrior(s)) continue;
        const Vec3 at = sim.combatant_world_pos(s.state);
        // Noise carries 12 m but mere speed only 8.5 m, so a quiet warrior moving at 2 m/s can
        // pass right under the perch.
        if ((wl_noisy(s.state) && wl_within(at, perch, kWlCrowNoise_m)) ||
            (wl_within(at, perch, kWlCrowRush_m) && wl_rushing(s.state, kWlCrowRushSpeed)))
            return WlSource{true, s.state.entity_id, at};
    }
    for (const ArenaSim::ProjectileSlot& p : sim.projectiles)
        if (wl_within(p.net.pos, perch, kWlCrowShot_m)) return WlSource{true, p.net.owner_id, p.net.pos};
    return wl_fire_near(sim, perch, kWlCrowFire_m);
}

// Bats use one reach for noise, speed and fire, and shots are not looked at.
WlSource wl_bat_scare(const ArenaSim& sim, const Vec3& roost) {
    for (const ArenaSim::CombatantSlot& s : sim.slots) {
        if (!wl_warrior(s)) continue;
        const Vec3 at = sim.combatant_world_pos(s.state);
        if (wl_within(at, roost, kWlBatReach_m) && (wl_noisy(s.state) || wl_rushing(s.state, kWlBatRushSpeed)))
            return WlSource{true, s.state.entity_id, at};
    }
    return wl_fire_near(sim, roost, kWlBatReach_m);
}

// The starter mine's own roost sleeps while the mine still holds iron.
bool wl_mine_guarded(const ArenaSim& sim, const CaveBatRoostNet& r) {
    // Without an active island record nothing is guarded. The roost that seed_wild_island_ecology
    // hangs is about 2.85 m from the mine point, well inside the 6.5 m guard.
    if (sim.personal_island.active == 0 || sim.personal_island.starter_mine_iron == 0) return false;
    const Vec3 mine = sim.arena == ArenaId::GuildFortress ? kFortressStarterMinePoint : kIslandStarterMinePoint;
    return wl_within(r.pos, mine, kMineRoostGuard_m);
}

// Scattered or disturbed wildlife counts its time away and settles.
template <typename Net>
bool wl_settling(Net& n, float away_s) {
    if (n.state != kWildlifeScattered) return false;
    n.state_time += kWlDt;
    if (n.state_time >= away_s) {
        n.state = kWildlifeSettled;
        n.state_time = 0.0f;
    }
    // True is returned even on the step that settles it, so a new scare is looked for on the next
    // step at the earliest.
    return true;
}

void wl_disturb(ArenaSim& sim, CaveBatRoostNet& r, uint64_t actor) {
    r.state = kWildlifeScattered;
    r.state_time = 0.0f;
    sim.emit(CombatEventKind::WildlifeDisturbed, actor, 0, r.pos, r.count, r.heading, "");
}

}  // namespace

void ArenaSim::step_wildlife() {
    for (CrowMurderNet& c : crow_flocks) {
        if (wl_settling(c, kCrowScatter_s)) continue;
        const WlSource src = wl_crow_scare(*this, c.pos);
        if (!src.found) continue;
        // The heading points from the perch towards the source, with 0 along +z: a source straight
        // along +x gives a quarter turn.
        c.heading = std::atan2(src.pos.x - c.pos.x, src.pos.z - c.pos.z);
        c.state = kWildlifeScattered;
        c.state_time = 0.0f;
        emit(CombatEventKind::CrowsStartled, src.id, 0, c.pos, c.count, c.heading, "");
    }
    for (CaveBatRoostNet& r : cave_bat_roosts) {
        // Settling is tested first so that a disturbed roost keeps counting down even while the
        // mine guards it.
        if (wl_settling(r, kBatScatter_s) || wl_mine_guarded(*this, r)) continue;
        const WlSource src = wl_bat_scare(*this, r.pos);
        if (src.found) wl_disturb(*this, r, src.id);
    }
}

uint32_t ArenaSim::trigger_bat_disturbance(const Vec3& point, float radius, uint64_t actor_id) {
    uint32_t n = 0;
    for (CaveBatRoostNet& r : cave_bat_roosts) {
        // A roost already disturbed is neither counted nor has its time restarted. The negated
        // comparison also skips a distance that is not a number. The mine's guard is not consulted
        // here.
        if (r.state == kWildlifeScattered || !(length(r.pos - point) <= radius)) continue;
        wl_disturb(*this, r, actor_id);
        ++n;
    }
    return n;
}

}  // namespace tw
