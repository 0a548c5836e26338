// The graveyard hub's colosseum step (flood sequence, floor doors, brig fade,
// the naumachia match, quintains), the vessel reset, the mid-hill ring law
// and the forfeit of a downed warrior.
#include "server/sim/world/colosseum.h"
#include "shared/protocol/ship_fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

constexpr uint8_t kColShipSinkingFlag = shipf::kFlagSinking;
constexpr uint8_t kColShipAnchoredFlag = shipf::kFlagAnchored;
constexpr uint8_t kColFurledSail = shipf::kSailFurled;
constexpr float kColFireResetRadius_m = 25.0f;
constexpr float kColFlameOut = 0.15f;
constexpr uint8_t kColRepairedByte = 6;
constexpr uint8_t kColRedWinsByte = 4;
constexpr uint8_t kColBlueWinsByte = 5;

float col_clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float col_wrap_pi(float a) {
    constexpr float kPi = 3.14159265f;
    constexpr float kTwoPi = 6.28318531f;
    // An infinite angle would keep the loops below running forever, since taking a turn off
    // infinity leaves infinity.
    if (!std::isfinite(a)) return 0.0f;
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

// Moves v toward target by at most step, never past it.
uint8_t col_fade_toward(uint8_t v, uint8_t target, uint8_t step) {
    // The sum is taken as int, so 240 + 26 is 266 and gets capped at the target instead of
    // wrapping to 10. Below, 10 - 26 is likewise held at the target.
    if (v < target) return static_cast<uint8_t>(std::min<int>(v + step, target));
    return static_cast<uint8_t>(std::max<int>(v - step, target));
}

}  // namespace

// An unset id or a brig that is not in the ship list counts as not raised, so a missing brig
// cannot hold up the drain.
bool ArenaSim::colosseum_brig_raised(uint64_t id) const {
    if (id == 0) return false;
    for (const ShipSlot& s : ships) {
        if (s.net.ship_id == id && shipf::sink_fade(s.net) < kBrigHiddenFade) return true;
    }
    return false;
}

// Here a missing brig counts as out, the opposite leaning to colosseum_brig_raised. A running
// match therefore ends at once when a side has no brig.
bool ArenaSim::colosseum_brig_out(uint64_t id) const {
    if (id == 0) return true;
    for (const ShipSlot& s : ships) {
        if (s.net.ship_id != id) continue;
        return (s.net.flags & kColShipSinkingFlag) != 0 || s.net.hull_hp <= 0.0f;
    }
    return true;
}

// One timer drives everything: horn from 0 to 2 s, floor doors from 2 to 8, water from 8 to 18. At
// 5 s the doors stand at 0.5, and at 13 s the water does. Closing the sluice runs the timer up and
// opening it runs it back, so a reversal midway resumes from the current stage.
void ArenaSim::step_colosseum_flood(float dt) {
    ColosseumState& c = colosseum;
    float& T = c.flood_timer_s;
    if (c.sluice_closed == 1) {
        T = std::min(T + dt, kFloodFull_s);
        if (T < kHornEnd_s) {
            c.horn_s = kHornEnd_s - T;
            c.floor_doors = 0.0f;
            c.water_level = 0.0f;
        } else if (T < kDoorsShut_s) {
            c.horn_s = 0.0f;
            c.floor_doors = col_clamp01((T - kHornEnd_s) / kDoorsSpan_s);
            c.water_level = 0.0f;
        } else {
            c.horn_s = 0.0f;
            c.floor_doors = 1.0f;
            c.water_level = col_clamp01((T - kDoorsShut_s) / kFloodSpan_s);
        }
    } else {
        c.horn_s = 0.0f;
        if (T > kDoorsShut_s) {
            // The drain stops exactly at 8 s, so the water is fully out before the branch below
            // may move the doors.
            T = std::max(T - dt, kDoorsShut_s);
            c.floor_doors = 1.0f;
            c.water_level = col_clamp01((T - kDoorsShut_s) / kFloodSpan_s);
        } else {
            c.water_level = 0.0f;
            // The doors wait until both brigs have faded to 220 or more. Fading runs later in the
            // tick, so this reads the fade left by the tick before.
            if (!colosseum_brig_raised(c.red_brig_id) && !colosseum_brig_raised(c.blue_brig_id)) {
                if (T > kHornEnd_s) {
                    T = std::max(T - dt, kHornEnd_s);
                    c.floor_doors = col_clamp01((T - kHornEnd_s) / kDoorsSpan_s);
                }
                // The step above stops at 2.0, which is under this limit, so the timer snaps to 0
                // and the next closing sounds the whole horn again. Opening the sluice during the
                // horn ends up here too.
                if (T <= kDrainedRest_s) {
                    T = 0.0f;
                    c.floor_doors = 0.0f;
                }
            }
        }
    }
    // The bytes are derived afresh on every path, so they cannot drift from the floats. A horn
    // with 1 s left gives 0.5, which rounds to 128.
    c.horn_byte = colosseum_byte(c.horn_s * 0.5f);
    c.hypogeum_door = colosseum_byte(c.floor_doors);
    c.flood_level = colosseum_byte(c.water_level);
}

// Works only while the sluice is closed and the timer is below 7.5 s. Warriors on a ship or a
// mount are left alone, as are those below the door height.
void ArenaSim::clear_colosseum_floor_doors(float dt) {
    if (colosseum.sluice_closed != 1 || !(colosseum.flood_timer_s < kClearDoorsUntil_s)) return;
    const float step = kFloorDoorPush_mps * dt;
    for (CombatantSlot& s : slots) {
        CombatantState& st = s.state;
        if (s.active != 1 || st.parent_ship_id != 0 || st.mount_id != 0) continue;
        if (!(st.pos.y >= kFloorDoorMinY) || st.pos.x < kFloorDoorMinX || st.pos.x > kFloorDoorMaxX) continue;
        float target = 0.0f;
        // Each target lies 0.1 m past its strip's inner edge, so the push ends on the walkway and
        // not on the door's rim.
        if (st.pos.z >= kFloorDoorNorthMinZ && st.pos.z <= kFloorDoorNorthMaxZ) {
            target = kWalkwayNorthZ;
        } else if (st.pos.z >= kFloorDoorSouthMinZ && st.pos.z <= kFloorDoorSouthMaxZ) {
            target = kWalkwaySouthZ;
        } else {
            continue;
        }
        const float gap = target - st.pos.z;
        // The move is capped by the remaining gap, so nobody overshoots the walkway. The full 7.4
        // m from a strip's far edge takes about 1.6 s at 4.5 m/s.
        st.pos.z += std::copysign(std::min(step, std::fabs(gap)), gap);
    }
}

// A fade of 0 is fully present and 255 is gone. Above a quarter of the water, reached 10.5 s into
// the flood, brigs fade in unless they are sinking; otherwise they fade out. From 0, nine steps of
// 26 give 234 and pass the hidden limit of 220.
void ArenaSim::fade_colosseum_brigs() {
    const uint64_t ids[2] = {colosseum.red_brig_id, colosseum.blue_brig_id};
    for (const uint64_t id : ids) {
        if (id == 0) continue;
        for (ShipSlot& s : ships) {
            if (s.net.ship_id != id) continue;
            if (colosseum.water_level > kBrigFadeWater) {
                const uint8_t target = (s.net.flags & kColShipSinkingFlag) != 0 ? 255 : 0;
                shipf::sink_fade(s.net) = col_fade_toward(shipf::sink_fade(s.net), target, kBrigFadeStep);
            } else {
                shipf::sink_fade(s.net) = col_fade_toward(shipf::sink_fade(s.net), 255, kBrigFadeStep);
            }
        }
    }
}

void ArenaSim::release_colosseum_leavers() {
    const ColosseumState& c = colosseum;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1) continue;
        const uint64_t ship = s.state.parent_ship_id;
        // The test for 0 matters: a warrior on foot has ship id 0, which would otherwise match a
        // brig id that is not set.
        if (ship != 0 && (ship == c.red_brig_id || ship == c.blue_brig_id)) continue;
        if (in_colosseum_ellipse(combatant_world_pos(s.state), kGroundsRadiusX, kGroundsRadiusZ)) continue;
        sf::colosseum_crew(s.state) = kCrewNone;
        // This applies to everyone outside the grounds, crew member or not.
        if (cf::carried_ordnance(s.state) != 0) drop_carried_ordnance(i, Vec3{0.0f, 1.0f, 0.0f});
    }
}

void ArenaSim::step_colosseum_match(float dt) {
    ColosseumState& c = colosseum;
    if (c.match_state == kMatchRedWon || c.match_state == kMatchBlueWon) {
        c.post_match_s = std::max(c.post_match_s - dt, 0.0f);
        // The wait ends early once the sluice is open and the pool is dry. The match state returns
        // to idle here, so the reset runs once per victory.
        if (c.post_match_s <= 0.0f || (c.sluice_closed != 1 && c.flood_level == 0)) {
            c.match_state = kMatchIdle;
            c.match_time_s = 0.0f;
            reset_colosseum_match_vessels();
            emit(CombatEventKind::ColosseumStandard, 0, 0, kColosseumCenter, kColRepairedByte, 0.0f,
                 "Naumachia Vessels Repaired & Ready!");
        }
        return;
    }
    if (c.match_state != kMatchRunning) return;
    c.match_time_s += dt;
    int members[3] = {0, 0, 0};
    int standing[3] = {0, 0, 0};
    for (const CombatantSlot& s : slots) {
        const uint8_t crew = sf::colosseum_crew(s.state);
        // This check also keeps the crew byte within the three-entry arrays, which it indexes
        // directly.
        if (s.active != 1 || (crew != kCrewRed && crew != kCrewBlue)) continue;
        ++members[crew];
        const uint8_t ph = sf::phase(s.state);
        if (ph != sf::kPhaseDead && ph != sf::kPhaseDowned) ++standing[crew];
    }
    // A crew without members is not wiped, so an empty side cannot lose this way.
    const bool red_wiped = members[kCrewRed] > 0 && standing[kCrewRed] == 0;
    const bool blue_wiped = members[kCrewBlue] > 0 && standing[kCrewBlue] == 0;
    uint8_t winner = kCrewNone;
    // The order settles ties. Red wins when both brigs are out, and also when both crews are wiped
    // with both brigs afloat. If only the red brig is out, blue wins unless its crew is wiped.
    if (colosseum_brig_out(c.blue_brig_id)) {
        winner = kCrewRed;
    } else if (colosseum_brig_out(c.red_brig_id)) {
        winner = blue_wiped ? kCrewRed : kCrewBlue;
    } else if (blue_wiped) {
        winner = kCrewRed;
    } else if (red_wiped) {
        winner = kCrewBlue;
    }
    if (winner == kCrewNone) return;
    c.post_match_s = kPostMatch_s;
    if (winner == kCrewRed) {
        c.red_wins = static_cast<uint8_t>(c.red_wins + 1);
        c.match_state = kMatchRedWon;
        emit(CombatEventKind::ColosseumStandard, 0, c.red_brig_id, kColosseumCenter, kColRedWinsByte,
             static_cast<float>(c.red_wins), "RED BRIG VICTORY!");
    } else {
        c.blue_wins = static_cast<uint8_t>(c.blue_wins + 1);
        c.match_state = kMatchBlueWon;
        emit(CombatEventKind::ColosseumStandard, 0, c.blue_brig_id, kColosseumCenter, kColBlueWinsByte,
             static_cast<float>(c.blue_wins), "BLUE BRIG VICTORY!");
    }
}

void ArenaSim::step_quintains(float dt) {
    // The floor at 0 keeps a long step, above about 0.42 s, from reversing the spin. With dt 0.05
    // the factor is 0.88, so a rate of 7.5 drops to 6.6.
    const float k = std::max(1.0f - kQuintainDrag * dt, 0.0f);
    for (int q = 0; q < 2; ++q) {
        float& rate = quintain_spins[q];
        if (std::fabs(rate) > kQuintainRest) {
            colosseum.quintain_angle[q] = col_wrap_pi(colosseum.quintain_angle[q] + rate * dt);
            rate *= k;
        } else {
            rate = 0.0f;
        }
    }
}

// The lift is stepped in every arena, the rest only in the hub. The flood goes first because the
// later steps read its timer and water. Leavers lose their crew before the match counts its
// members, and a vessel reset comes after the fade, so its fade values stand until the next tick.
void ArenaSim::step_hub_colosseum_and_forest_trap(float dt) {
    step_mausoleum_kinematic_lift(dt);
    if (arena != ArenaId::GraveyardHub) return;
    step_colosseum_flood(dt);
    clear_colosseum_floor_doors(dt);
    fade_colosseum_brigs();
    release_colosseum_leavers();
    step_colosseum_match(dt);
    step_quintains(dt);
}

void ArenaSim::reset_colosseum_match_vessels() {
    ColosseumState& c = colosseum;
    // At byte 36 the pool stands near -0.5 m and the brigs are placed afloat and visible. Below
    // that they are put on the pool floor at -1.6 m, fully faded out.
    const bool raised = c.flood_level >= kBrigRaisedLevel;
    const float y = raised ? colosseum_pool_y(c.flood_level) : kPoolFloor_m;
    const uint64_t ids[2] = {c.red_brig_id, c.blue_brig_id};
    for (int k = 0; k < 2; ++k) {
        if (ids[k] == 0) continue;
        const bool red = k == 0;
        const Vec3 pos{kBrigStationX, y, red ? kRedBrigStationZ : kBlueBrigStationZ};
        const float yaw = red ? kRedBrigYaw : kBlueBrigYaw;
        for (ShipSlot& s : ships) {
            if (s.net.ship_id != ids[k]) continue;
            ShipState& n = s.net;
            n.pos = pos;
            n.vel = Vec3{};
            n.yaw = yaw;
            shipf::yaw_rate(n) = 0.0f;
            n.pitch = 0.0f;
            n.roll = 0.0f;
            n.hull_hp = n.hull_max_hp;
            shipf::leak_rate(n) = 0;
            shipf::fire_level(n) = 0;
            shipf::burning_cells(n) = 0;
            for (FireCell& f : fire.cells) {
                if (f.ship_id != ids[k] || (f.state != kFireCellHeating && f.state != kFireCellBurning)) continue;
                const float fx = fire_cell_centre(f.x);
                const float fz = fire_cell_centre(f.z);
                if (fx * fx + fz * fz > kColFireResetRadius_m * kColFireResetRadius_m) continue;
                // A cell whose flame had passed 0.15 is left burnt out, while a weaker one returns
                // to cold. Cells in other states are not touched.
                f.state = f.flame > kColFlameOut ? kFireCellBurntOut : kFireCellCold;
                f.heat = 0.0f;
                // Zero is never stored, even when the reset happens on tick 0.
                f.burnt_tick = std::max<uint32_t>(tick, 1);
                f.state_tick = tick;
            }
            // The sizes are right only while these accessors return references to arrays. With a
            // pointer, sizeof would give the pointer's size and clear just that many bytes.
            std::memset(shipf::ordnance(n), 0, sizeof shipf::ordnance(n));
            std::memset(shipf::fuse(n), 0, sizeof shipf::fuse(n));
            // Assigning the whole byte also drops the sinking flag. Together with the restored
            // hull this stops colosseum_brig_out from reporting the brig as lost in the next
            // match.
            n.flags = kColShipAnchoredFlag;
            n.sail_state = kColFurledSail;
            shipf::sail_level(n) = shipf::kLevelFurled;
            n.helmsman_id = 0;
            shipf::sink_fade(s.net) = raised ? 0 : 255;
            shipf::side(n) = red ? kCrewRed : kCrewBlue;
            s.sinking_time_s = 0.0f;
            s.recoil_impulse = 0.0f;
            s.yaw_kick = 0.0f;
            // The physics body takes the same pose and loses its motion, and the last-sync values
            // follow, so all three records of the brig agree.
            if (s.body && phys::body_is_valid(s.body)) {
                phys::body_set_transform(s.body, pos, Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, yaw));
                phys::body_set_linear_velocity(s.body, Vec3{});
                phys::body_set_angular_velocity(s.body, Vec3{});
            }
            s.last_sync_pos = pos;
            s.last_sync_yaw = yaw;
        }
    }
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || sf::colosseum_crew(s.state) == kCrewNone) continue;
        // Every crew member's carried ordnance is cleared, but only the downed and the dead are
        // sent back to their side's return point.
        cf::carried_ordnance(s.state) = 0;
        const uint8_t ph = sf::phase(s.state);
        if (ph != sf::kPhaseDowned && ph != sf::kPhaseDead) continue;
        const uint8_t crew = sf::colosseum_crew(s.state) == kCrewBlue ? kCrewBlue : kCrewRed;
        reset_combatant(i, crew == kCrewBlue ? kColosseumBlueReturn : kColosseumRedReturn);
        // The crew was read before the reset and is written back after it, so membership holds
        // whatever reset_combatant does to that byte.
        sf::colosseum_crew(s.state) = crew;
    }
}

uint8_t ArenaSim::toggle_midhill_ring_law(uint64_t player_id) {
    // Any law other than open crossroads switches back to open crossroads.
    pure_tourney_law = pure_tourney_law == kRingLawOpenCrossroads ? kRingLawPureTourney : kRingLawOpenCrossroads;
    emit(CombatEventKind::RingLawToggled, player_id, 0, kMidHillTourneyBannerPos, pure_tourney_law, 1.0f,
         pure_tourney_law == kRingLawPureTourney ? "Pure Tourney Rera (Melee Only)" : "Open Crossroads (All Martial Arts)");
    return pure_tourney_law;
}

// Sets the law directly and, unlike the toggle, emits no event.
void ArenaSim::set_midhill_ring_law(martial::RingLaw law) { pure_tourney_law = law; }

// Ends a downed or reviving warrior's wait for help; in other phases it returns false. Id 0 is
// refused first so that it cannot match a slot whose player id is 0.
bool ArenaSim::forfeit_downed_player(uint64_t player_id) {
    if (player_id == 0) return false;
    int slot = -1;
    for (int i = 0; i < kCombatantSlotCount && slot < 0; ++i) {
        const CombatantSlot& o = slots[static_cast<size_t>(i)];
        if (o.active == 1 && o.state.player_id == player_id) slot = i;
    }
    if (slot < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(slot)];
    const uint8_t ph = sf::phase(s.state);
    if (ph != sf::kPhaseDowned && ph != sf::kPhaseReviving) return false;
    // Revive progress is cleared before the arena is considered, so neither outcome carries a
    // half-finished revive along.
    s.reviver_id = 0;
    s.revive_progress_s = 0.0f;
    cf::set_revive_progress(s.state, 0);
    cf::set_revive_kind(s.state, cf::kReviveNone);
    switch (arena) {
        case ArenaId::DungeonEarth:
        case ArenaId::DungeonWind:
        case ArenaId::DungeonFire:
        case ArenaId::DungeonAether:
        case ArenaId::RaidSanctum:
        case ArenaId::GuildFortress:
        case ArenaId::WhaleBelly:
            // In these arenas the warrior dies and gets a 1 s respawn timer. Elsewhere the warrior
            // is reset at once, at the fixed respawn point if one is set and otherwise at a picked
            // spawn point.
            cf::enter_phase(s.state, sf::kPhaseDead, 0.0f);
            s.respawn_timer_s = 1.0f;
            return true;
        default:
            break;
    }
    reset_combatant(slot, s.fixed_respawn == 1 ? s.fixed_respawn_pos : pick_spawn_point(slot, sf::is_ai(s.state)));
    return true;
}

}  // namespace tw
