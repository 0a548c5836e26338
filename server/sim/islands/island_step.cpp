// The personal island's tick: crime timers, fire and integrity mirrored into
// the building list, intruders and the alarm, workers running for the bunker
// and the seal, and the island workers' jobs (chopping, quarrying, mining,
// constructing, walking). A raised alarm and the seal stay until the island
// is configured anew: nothing here calls them off or leads a worker out.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/islands/personal_island.h"
#include "server/sim/world/colosseum.h"
#include "server/sim/world/destructible_buildings.h"
#include "shared/ecology/flora_plant_state.h"

namespace tw {

namespace {

// Advances a personal island or guild fortress by one tick, working on the shared personal_island
// record and on the combatant slots that are the workers' bodies. Fire is mirrored into the
// buildings first, as supply, tech stage and the ring's law are later read from them. Intruders
// may then have the bell rung, and the shelter pass acts on the alarm and on fleeing workers
// before any job runs. That pass also copies body positions and marks lost workers, which the job
// pass skips. Jobs share one walking routine and one timer per worker.
constexpr float kInnerIntrusionZ = 28.0f;        // landward of the dock
// Both limits must hold: a worker far enough inland but still above -2 has not yet gone down into
// the shelter.
constexpr float kShelterArriveZ = -15.0f, kShelterArriveY = -2.0f;
constexpr float kFleeSpeed_mps = 5.4f;
constexpr float kSteerMin_m = 0.1f;
constexpr float kWalkStopMin_m = 0.08f;
// The middle band of the island and the crossing points around it.
constexpr float kMiddleBand_m = 7.8f;
// The detour's corner points lie at x = 9 or -9, just outside the middle band of 7.8, and at z =
// 31.2, beyond the line at 30.2 where the first rule stops applying.
constexpr float kCrossX = 9.0f, kCrossZ = 31.2f;
constexpr float kCrossBelowZ = 30.2f, kCrossFromZ = 30.0f;
constexpr float kBandEntry_m = 0.5f;
// With a layout, the nav graph is only asked when the worker or its goal is higher than this;
// lower down it walks straight.
constexpr float kLayoutHighY = 1.2f;
constexpr uint8_t kNodeIron = 1, kNodeCutStone = 12;
constexpr float kIronNodeSpent_s = 86400.0f;

// How near a worker must be to its spot, how fast it walks there and how long it stands there for
// each yield.
struct Job {
    float arrive_m;
    float speed_mps;
    float period_s;
};
constexpr Job kChop{2.35f, 4.4f, 1.5f};
constexpr Job kQuarry{2.4f, 4.3f, 2.0f};
constexpr Job kMine{2.4f, 4.2f, 2.2f};
// Added to the larger half size of the building, because the spot is its centre: a foundation of
// 3.0 by 2.8 is worked on from 4.85 m.
constexpr float kConstructArriveExtra_m = 1.85f;
constexpr float kConstructSpeed_mps = 4.5f, kConstructPeriod_s = 1.0f;
// Walking yields nothing, so only the distance and the speed of this entry are read.
constexpr Job kWalk{1.15f, 4.6f, 0.0f};
constexpr uint16_t kQuarryYield = 3, kMineYield = 2;

float flat_distance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Finds the body of a worker by entity id among the active slots. Null means that it has none, and
// an id of 0 is turned away first so it cannot match a slot whose id is 0.
ArenaSim::CombatantSlot* slot_of_worker(ArenaSim& sim, const IslandWorkerNet& w) {
    if (w.entity_id == 0) return nullptr;
    for (ArenaSim::CombatantSlot& s : sim.slots)
        if (s.active == 1 && s.state.entity_id == w.entity_id) return &s;
    return nullptr;
}

}  // namespace

// Does nothing in other arenas or while no island is active. A building with no entry in
// fire.structures keeps the integrity and flags it had.
void ArenaSim::step_personal_island(float dt) {
    if (arena != ArenaId::PersonalIsland && arena != ArenaId::GuildFortress) return;
    PersonalIslandNet& p = personal_island;
    if (p.active == 0) return;
    // 1. Crime timers.
    for (auto it = island_crime_timers.begin(); it != island_crime_timers.end();) {
        it->second -= dt;
        // Erasing returns the next entry, so the loop never steps from an iterator that is no
        // longer valid.
        it = it->second <= 0.0f ? island_crime_timers.erase(it) : std::next(it);
    }
    // 2. Fire and integrity.
    for (IslandBuildingNet& b : p.buildings) {
        for (const FlammableStructure& f : fire.structures) {
            if (f.id != b.id) continue;
            // Rounded to whole percent and held between 10 and 100: 0.456 becomes 46, and 0.03 is
            // shown as 10.
            b.integrity_pct = static_cast<uint8_t>(std::clamp(std::lround(f.integrity * 100.0f), 10L, 100L));
            b.status_flags = static_cast<uint8_t>((b.status_flags & ~kIslandFlagOnFire) | (f.burning != 0 ? 1 : 0));
            // On a Gatehouse the halted bit means that the gate is shut, so scorching must not
            // touch it. For other kinds the bit is rewritten here every tick from the fire's
            // record.
            if (b.kind != static_cast<uint8_t>(IslandBuildingKind::Gatehouse))
                b.status_flags = static_cast<uint8_t>((b.status_flags & ~kIslandFlagHalted) |
                                                      (f.scorched != 0 ? kIslandFlagHalted : 0));
            break;
        }
    }
    // 3-4. Intruders and the alarm.
    step_island_intruders();
    // 5-6. Shelter and seal.
    step_island_shelter(dt);
    // 7.
    p.worker_supply_cap = compute_island_worker_supply_cap(p.buildings);
    // 8. Work.
    for (size_t i = 0; i < p.workers.size(); ++i) step_island_worker_job(i, dt);
    // 9-10.
    p.worker_count = static_cast<uint8_t>(std::count_if(p.workers.begin(), p.workers.end(),
                                                        [](const IslandWorkerNet& w) { return w.state != kWorkerLost; }));
    // The result is stored back and becomes the next tick's input, so a stage once gained stays
    // after its building falls: a Stone Keep lifts 1 to 2, and 2 remains when the keep is a ruin.
    p.tech_stage = compute_island_effective_tech_stage(p.tech_stage, p.buildings);
    // 11. The Dueling Ring's law.
    if (island_prerequisite_stands(static_cast<uint8_t>(IslandBuildingKind::DuelingRing), p.buildings)) {
        set_midhill_ring_law(p.dueling_ring_law != 0 ? kRingLawPureTourney : kRingLawOpenCrossroads);
        // The ruleset runs opposite to the law byte: a law in force gives 0, none gives 1. Without
        // a standing ring neither value is written, and the last ones remain.
        tuning.ruleset = p.dueling_ring_law != 0 ? 0 : 1;
    }
}

// Counts the living players who belong neither to the owner nor to the fortress guild, and has the
// bell rung when one has come inland.
void ArenaSim::step_island_intruders() {
    PersonalIslandNet& p = personal_island;
    const uint32_t guild = fortress.guild_id;
    int count = 0;
    bool inner = false;
    for (const CombatantSlot& s : slots) {
        const CombatantState& st = s.state;
        // AI bodies, slots without a player and shattered players are no intruders.
        if (s.active != 1 || sf::is_ai(st) || st.player_id == 0 || st.phase == CombatPhase::Shattered) continue;
        if (st.player_id == p.owner_id || sf::owner_player_id(st) == p.owner_id) continue;
        // A guild id of 0 means none; without that test all guildless players would pass as
        // members.
        if (guild != 0 && st.guild_id == guild) continue;
        ++count;
        if (st.pos.z <= kInnerIntrusionZ) inner = true;
    }
    // The field is a byte, so larger crowds are shown as 255 instead of wrapping round to a small
    // number.
    p.intruder_count = static_cast<uint8_t>(std::min(count, 255));
    if (inner && p.alarm_raised == 0) {
        for (const IslandBuildingNet& b : p.buildings) {
            const bool warns = b.kind == static_cast<uint8_t>(IslandBuildingKind::WarningBell) ||
                               b.kind == static_cast<uint8_t>(IslandBuildingKind::StoneWatchtower);
            if (warns && b.construction_stage == kIslandStageConstructed) {
                (void)ring_warning_bell(0);
                // One bell or tower is enough, so the search ends at the first.
                break;
            }
        }
    }
}

// Moves fleeing workers towards the bunker, then decides on the seal. Workers in other states only
// have their position copied from the body.
void ArenaSim::step_island_shelter(float dt) {
    PersonalIslandNet& p = personal_island;
    bool incomplete = false;
    for (IslandWorkerNet& w : p.workers) {
        CombatantSlot* s = slot_of_worker(*this, w);
        // A lost worker is passed over before it can count as still running, so the dead never
        // hold up the seal.
        if (s == nullptr || s->state.phase == CombatPhase::Shattered) {
            w.state = kWorkerLost;
            continue;
        }
        CombatantState& st = s->state;
        w.position = st.pos;
        if (w.state != kWorkerFleeing) continue;
        // Set before the arrival test, so a worker that arrives in this tick still counts as
        // outside. With nobody else running, the seal follows in the next tick.
        incomplete = true;
        if (st.pos.z <= kShelterArriveZ && st.pos.y <= kShelterArriveY) {
            w.state = kWorkerSheltered;
            st.vel = Vec3{};
            continue;
        }
        // Without a usable waypoint the worker heads for the bunker's z along the middle line, x =
        // 0.
        Vec3 aim{0.0f, st.pos.y, kPersonalIslandBunkerPos.z};
        if (layout_active == 1) {
            Vec3 wp{};
            bool drop = false;
            if (layout.find_next_nav_waypoint(st.pos, kPersonalIslandBunkerPos, true, wp, drop)) aim = wp;
        }
        const float dx = aim.x - st.pos.x, dz = aim.z - st.pos.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Too close to the aim to give a direction; this also keeps the divisions below away from
        // zero.
        if (d <= kSteerMin_m) continue;
        // Yaw 0 looks towards negative z, hence both signs are turned.
        st.yaw = std::atan2(-dx, -dz);
        st.vel.x = dx / d * kFleeSpeed_mps;
        st.vel.z = dz / d * kFleeSpeed_mps;
        st.pos.x += st.vel.x * dt;
        st.pos.z += st.vel.z * dt;
        if (layout_active == 1) st.pos.y = layout.support_floor_y(st.pos.x, st.pos.y, st.pos.z, &building_nets);
        w.position = st.pos;
    }
    if (p.bunker_sealed != 0 || p.alarm_raised == 0) return;
    // Nobody is running any more, so there is no need to wait for the countdown. This also holds
    // for an island without workers.
    if (!incomplete) {
        (void)seal_underground_bunker();
        return;
    }
    // The countdown only matters while someone is still running, and when it runs out the seal is
    // called for regardless of them. A value of 0 or less never starts it.
    if (bunker_seal_countdown > 0.0f) {
        bunker_seal_countdown -= dt;
        if (bunker_seal_countdown <= 0.0f) (void)seal_underground_bunker();
    }
}

// Takes one step towards spot and returns true only if the worker was already within arrive_m when
// called; a step that brings it there is reported in the next tick. Callers must therefore keep
// calling until it returns true.
bool ArenaSim::move_island_worker(IslandWorkerNet& w, CombatantState& st, const Vec3& spot, float arrive_m,
                                  float speed_mps, float dt) {
    if (flat_distance(st.pos, spot) <= arrive_m) {
        st.vel.x = 0.0f;
        st.vel.z = 0.0f;
        return true;
    }
    Vec3 aim = spot;
    if (layout_active == 1 && (spot.y > kLayoutHighY || st.pos.y > kLayoutHighY)) {
        Vec3 wp{};
        bool drop = false;
        if (layout.find_next_nav_waypoint(st.pos, spot, true, wp, drop)) aim = wp;
    } else if (layout_active != 1) {
        // Around the middle of the island: by the crossing on the near side.
        const bool in_w = std::fabs(st.pos.x) < kMiddleBand_m, in_s = std::fabs(spot.x) < kMiddleBand_m;
        // The product is negative only when the two stand on different sides of x = 0.
        const bool opposite = st.pos.x * spot.x < 0.0f;
        if (opposite || in_w != in_s) {
            // From (-12, 10) to (12, 10) the worker first aims at (-9, 31.2). Once its z reaches
            // 30.2 the second rule sends it on to (9, 31.2), which holds until it passes x = 0.
            // The order of the rules matters between 30.0 and 30.2, where the first one wins.
            if ((!in_w || !in_s) && st.pos.z < kCrossBelowZ && spot.z < kCrossBelowZ)
                aim = Vec3{std::copysign(kCrossX, st.pos.x), st.pos.y, kCrossZ};
            else if (opposite && !in_s && st.pos.z >= kCrossFromZ)
                aim = Vec3{std::copysign(kCrossX, spot.x), st.pos.y, kCrossZ};
            // From its crossing into the band before turning inland, or the
            // first rule would send it back to the crossing.
            else if (!in_w && in_s && st.pos.z >= kCrossBelowZ)
                aim = Vec3{std::copysign(kMiddleBand_m - kBandEntry_m, st.pos.x), st.pos.y, st.pos.z};
        }
    }
    const float dx = aim.x - st.pos.x, dz = aim.z - st.pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Close to the aim but not at the spot: no step is taken, and the division by d is avoided.
    if (d <= kWalkStopMin_m) return false;
    // The step never goes past the aim: at 4.6 m/s and a tick of 0.1 s it is 0.46 m, or just 0.3
    // if that is all that remains.
    const float step = std::min(speed_mps * dt, d);
    st.vel.x = dx / d * speed_mps;
    st.vel.z = dz / d * speed_mps;
    st.pos.x += dx / d * step;
    st.pos.z += dz / d * step;
    st.yaw = std::atan2(-dx, -dz);
    if (layout_active == 1) {
        const float floor = layout.support_floor_y(st.pos.x, st.pos.y, st.pos.z, &building_nets);
        // A floor within 1 m of the void's floor is not taken as ground, and the worker is put at
        // height 0 instead of being drawn down.
        st.pos.y = floor > layout.void_floor_y + 1.0f ? floor : 0.0f;
    }
    w.position = st.pos;
    return false;
}

// Runs the job that the worker's state names. The job cases return on their own; other states
// reach the walking order at the end.
void ArenaSim::step_island_worker_job(size_t index, float dt) {
    PersonalIslandNet& p = personal_island;
    IslandWorkerNet& w = p.workers[index];
    if (w.state == kWorkerFleeing || w.state == kWorkerSheltered || w.state == kWorkerLost) return;
    CombatantSlot* s = slot_of_worker(*this, w);
    if (s == nullptr || s->state.phase == CombatPhase::Shattered) return;
    CombatantState& st = s->state;
    // An order target within 1 cm of the origin counts as not given, and the search starts from
    // where the worker stands.
    const Vec3 search = w.order_target.x * w.order_target.x + w.order_target.y * w.order_target.y +
                                    w.order_target.z * w.order_target.z <=
                                0.0001f
                            ? st.pos
                            : w.order_target;
    // The timer runs while the worker stands at its spot; true once per period.
    auto work = [&](const Vec3& spot, const Job& job) {
        if (!move_island_worker(w, st, spot, job.arrive_m, job.speed_mps, dt)) return false;
        // Kept by worker id, not by job or spot. Walking pauses the timer without clearing it, so
        // a worker whose target changes keeps the time it has already stood.
        float& t = worker_work_timers[w.id];
        t += dt;
        if (t < job.period_s) return false;
        // Time beyond the period is dropped, so one call never gives more than one yield.
        t = 0.0f;
        return true;
    };
    switch (w.state) {
        // The nearest tree with timber is chosen anew each tick, so the worker turns to another
        // one if its tree is gone.
        case kWorkerChopping: {
            const uint32_t now = flora_now_sec();
            const FloraPlantSlot* best = nullptr;
            float best_d = 0.0f;
            int32_t best_yield = 0;
            for (const auto* list : {&flora.plants, &flora.daughters}) {
                for (const FloraPlantSlot& plant : *list) {
                    if (plant.alive == 0) continue;
                    const float d = flat_distance(plant.position, search);
                    // Distance is tested first, so the plant's state is only worked out for those
                    // nearer than the best so far.
                    if (best != nullptr && d >= best_d) continue;
                    const FloraPlantState ps =
                        evaluate_flora_plant_state(plant, now, flora.fast_growth != 0, flora.time_scale);
                    if (ps.timber_yield < 1) continue;
                    best = &plant;
                    best_d = d;
                    best_yield = ps.timber_yield;
                }
            }
            if (best == nullptr) {
                w.state = kWorkerIdle;
                return;
            }
            if (!work(best->position, kChop)) return;
            const FloraDisturbance fell =
                flora.disturb_slot(best->id, FloraDisturbanceCause::FellTree, now, flora_region_wind(tick));
            // Nothing was felled, so nothing is gained; the timer has already restarted, and the
            // next try comes a full period later.
            if (fell.disturbed == 0) return;
            // Falls back on the yield noted during the search when the felling reports none, and
            // at least 1 timber is credited.
            const int32_t got = fell.timber >= 1 ? fell.timber : best_yield;
            p.timber = add_island_stock(p.timber, static_cast<uint32_t>(std::max(1, got)));
            sync_flora_trunk_bodies();
            // The next search starts from here, so the worker goes on from tree to tree instead of
            // returning to where it was first sent.
            w.order_target = st.pos;
            return;
        }
        case kWorkerQuarrying: {
            ResourceNodeNet* node = nullptr;
            float best = 0.0f;
            for (ResourceNodeNet& n : island_nodes) {
                if (n.kind != kNodeCutStone) continue;
                const Vec3 d = n.pos - search;
                const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
                // Nearest by the full distance, height included; of two equally near nodes the
                // first in the list stays chosen.
                if (node == nullptr || d2 < best) {
                    node = &n;
                    best = d2;
                }
            }
            if (node == nullptr) {
                w.state = kWorkerIdle;
                return;
            }
            if (work(node->pos, kQuarry)) p.cut_stone = add_island_stock(p.cut_stone, kQuarryYield);
            return;
        }
        case kWorkerMining: {
            // Leaving at zero also protects the subtraction below from wrapping round.
            if (p.starter_mine_iron == 0) {
                w.state = kWorkerIdle;
                return;
            }
            ResourceNodeNet* node = nullptr;
            for (ResourceNodeNet& n : island_nodes) {
                if (n.kind == kNodeIron) {
                    node = &n;
                    break;
                }
            }
            // The first iron node in the list is the spot, not the nearest; if there is none, the
            // ordered place serves instead. Each period takes 1 from the mine and adds 2 iron to
            // the stock.
            if (!work(node != nullptr ? node->pos : w.order_target, kMine)) return;
            p.starter_mine_iron -= 1;
            p.iron = add_island_stock(p.iron, kMineYield);
            // Runs once, for the unit that empties the mine: the worker goes idle, and others
            // still mining go idle at the check above.
            if (p.starter_mine_iron == 0) {
                if (node != nullptr) node->remaining = kIronNodeSpent_s;
                w.state = kWorkerIdle;
                trigger_starter_mine_breach(st.entity_id, p.owner_id);
            }
            return;
        }
        case kWorkerConstructing: {
            IslandBuildingNet* target = nullptr;
            IslandBuildingNet* first = nullptr;
            for (IslandBuildingNet& b : p.buildings) {
                if (b.construction_stage != kIslandStageFoundation) continue;
                if (first == nullptr) first = &b;
                // The ordered building is preferred as long as it is still a foundation. Once it
                // is finished, the first foundation in the list takes its place, and with none
                // left the worker goes idle.
                if (w.order_value != 0 && b.id == w.order_value) target = &b;
            }
            if (target == nullptr) target = first;
            if (target == nullptr) {
                w.state = kWorkerIdle;
                return;
            }
            // Remembers the choice, so the worker stays with this building even if the order of
            // the list changes.
            w.order_value = target->id;
            const Job job{std::max(target->half_extents.x, target->half_extents.z) + kConstructArriveExtra_m,
                          kConstructSpeed_mps, kConstructPeriod_s};
            if (work(target->position, job)) (void)deliver_island_crate(target->id, 1, false);
            return;
        }
        default:
            break;
    }
    // Also reached by an idle or guarding worker whose order kind is 0: it walks to its target,
    // and arriving changes the kind to 6, so it does not set off again. A walking worker keeps its
    // state on arrival.
    if (w.state == kWorkerWalking || w.order_kind == 0) {
        if (move_island_worker(w, st, w.order_target, kWalk.arrive_m, kWalk.speed_mps, dt) && w.order_kind == 0)
            w.order_kind = kWorkerNewOrderKind;
    }
}

}  // namespace tw
