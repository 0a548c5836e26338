// The quest step of a region: brood-silk webs that burn away, the quest
// interactions (the hub's talk spots, the expedition basecamp, the captive's
// cocoon) and the barrow portcullis contraption driven by its circuit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/quests/quest_site.h"
#include "shared/martial/blazing_skull.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/world/great_isle.h"

namespace tw {

namespace {

constexpr uint8_t kQcWebBarrierKind = 3;
constexpr uint8_t kQcTrapSpent = 3;
constexpr uint8_t kQcPartAtRest = 0;
constexpr uint8_t kQcPartMoving = 1;
constexpr float kQcCell_m = 2.0f;
// Node numbers and trigger kinds below must agree with the circuit the region was given:
// trigger_circuit_node ignores a node whose kind differs from the one passed in.
constexpr uint8_t kQcSlickNode = 0;
constexpr uint8_t kQcBurnNode = 1;
constexpr uint8_t kQcReleaseNode = 2;
constexpr uint8_t kQcBridgeNode = 3;
constexpr uint8_t kQcMarkNode = 4;
constexpr uint8_t kQcRopeTrigger = 1;
constexpr uint8_t kQcSlickTrigger = 2;
constexpr uint8_t kQcMarkTrigger = 4;

float qc_dist(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Leaves height out, for the boulder's distance to the mark, where the ground may rise or fall
// between them.
float qc_flat_dist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool qc_hot(const FireCell& f) {
    // A ship_id of 0 marks a world cell. Fire aboard a ship is left out, so it can neither burn
    // webs nor light the slick through these checks.
    return f.ship_id == 0 && (f.state == kFireCellHeating || f.state == kFireCellBurning);
}

// A heating or burning world fire cell with its centre within r of p, horizontally.
bool qc_fire_near(const FireGridSim& fire, const Vec3& p, float r) {
    for (const FireCell& f : fire.cells) {
        if (!qc_hot(f)) continue;
        if (std::hypot(fire_cell_centre(f.x) - p.x, fire_cell_centre(f.z) - p.z) <= r) return true;
    }
    return false;
}

}  // namespace

// Returns the first match in slot order, which need not be the nearest. Distance includes height,
// unlike the fire check above. first_slot may be null, and it is left untouched when nobody
// matches.
bool ArenaSim::blazing_warrior_near(const Vec3& p, float r, int* first_slot) const {
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        const CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (s.active != 1 || !martial::is_blazing_skull_active(s.state)) continue;
        if (qc_dist(combatant_world_pos(s.state), p) > r) continue;
        if (first_slot != nullptr) *first_slot = i;
        return true;
    }
    return false;
}

void ArenaSim::burn_brood_silk_webs() {
    // The index moves on only when a web is kept. Erasing shifts the next barrier into position i,
    // and stepping forward as well would skip it.
    for (size_t i = 0; i < barriers.size();) {
        TempBarrierSlot& b = barriers[i];
        if (b.net.kind != kQcWebBarrierKind ||
            !(qc_fire_near(fire, b.net.pos, kWebBurnReach_m) || blazing_warrior_near(b.net.pos, kWebBurnReach_m, nullptr))) {
            ++i;
            continue;
        }
        // The event and the body are dealt with before the erase, because b refers to the slot
        // that the erase removes or overwrites.
        emit(CombatEventKind::FireIgnited, 0, 0, b.net.pos, 0, 1.0f, "Brood-Silk Burned Away!");
        if (phys::body_is_valid(b.body)) phys::destroy_body(b.body);
        barriers.erase(barriers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Answers each interacting slot with at most one of three things, tried in order: talk spot,
// basecamp, cocoon. Whichever takes the press clears interact_pressed; a press that fits none of
// them is left set.
void ArenaSim::press_quest_interactions() {
    QuestSiteState& q = quest_site;
    for (int i = 0; i < kCombatantSlotCount; ++i) {
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        if (!slot_is_interacting(i)) continue;
        CombatantState& st = s.state;
        const Vec3 p = combatant_world_pos(st);
        // 1. A talk spot of the graveyard hub.
        const QuestTalkSpot* spot = nullptr;
        if (arena == ArenaId::GraveyardHub) {
            for (const QuestTalkSpot& t : kQuestTalkSpots) {
                // The first spot in table order within reach is taken, not the closest, so the
                // order of the table decides where two spots overlap.
                if (qc_dist(t.pos, p) <= kTalkSpotReach_m) {
                    spot = &t;
                    break;
                }
            }
        }
        if (spot != nullptr) {
            s.interact_pressed = 0;
            // The player's own entity stands in as the subject when no living NPC of the spot's
            // name is within reach, so the talk is still recorded.
            uint64_t subject = st.entity_id;
            float best = kTalkNpcReach_m;
            for (const CombatantSlot& o : slots) {
                if (o.active != 1 || !sf::is_ai(o.state) || sf::phase(o.state) == sf::kPhaseDead) continue;
                if (std::strcmp(o.state.name, spot->npc_name) != 0) continue;
                const float d = qc_dist(combatant_world_pos(o.state), p);
                if (d > kTalkNpcReach_m || d > best) continue;
                best = d;  // on equal distance the later slot wins
                subject = o.state.entity_id;
            }
            quest_interactions.push_back(QuestInteractionEvent{st.player_id, subject, kQuestTalk, spot->event_id});
            continue;
        }
        // 2. The expedition basecamp.
        if (q.basecamp == 1 && q.basecamp_lit == 0 && qc_dist(q.basecamp_point, p) <= kBasecampReach_m) {
            s.interact_pressed = 0;
            // Lighting happens once. If two players press in the same step, the lower slot lights
            // the camp and the other's press goes on to the cocoon check.
            q.basecamp_lit = 1;
            emit(CombatEventKind::BasecampLit, st.entity_id, 0, q.basecamp_point, 1, 1.0f,
                 "Expedition Basecamp Lit \xE2\x80\x94 Safe Haven Active!");
            quest_interactions.push_back(QuestInteractionEvent{st.player_id, st.entity_id, kQuestBasecamp, kQuestBasecampId});
            continue;
        }
        // 3. The captive's cocoon.
        if (quest_cocoon.present != 0 && quest_cocoon.cut == 0 && qc_dist(quest_cocoon.position, p) <= kCocoonReach_m) {
            s.interact_pressed = 0;
            cut_quest_cocoon(st.player_id, st.entity_id);
        }
    }
}

// Turns a node on at once, or starts its timer when its delay is above the minimum. A node that is
// already on or counting ignores the call, so callers may repeat it every step without restarting
// the delay.
void ArenaSim::trigger_circuit_node(uint8_t index, uint8_t kind) {
    goals::TriggerCircuit& c = trigger_circuit;
    if (index >= c.node_count || index >= goals::kCircuitNodesMax) return;
    if (c.nodes[index].kind != kind || c.node_on[index] != 0 || c.timer_running[index] != 0) return;
    if (c.nodes[index].delay_s > goals::kNodeDelayMin_s) {
        c.timer_running[index] = 1;
        c.timer_s[index] = c.nodes[index].delay_s;
        c.timers_pending = 1;
        return;
    }
    c.node_on[index] = 1;
    // The graph is evaluated only when a node really turns on. A delayed node gets this from
    // step_quest_circuit_timers when its time runs out.
    c.evaluate_graph();
}

// Reads the island height on a 2 m grid and blends it over the triangle that holds the point,
// rather than over all four corners at once.
float ArenaSim::quest_ground_height(float x, float z) const {
    const uint64_t seed = procgen_desc.seed;
    const IslandBiome biome = active_island_biome();
    // Rounding down rather than toward zero keeps negative coordinates in the right cell: x = -3
    // gives a cell start of -4 and a fraction of 0.5.
    const float cx = std::floor(x / kQcCell_m) * kQcCell_m;
    const float cz = std::floor(z / kQcCell_m) * kQcCell_m;
    // The fractions are held to the cell, as the triangle blend below expects.
    const float fx = std::clamp((x - cx) / kQcCell_m, 0.0f, 1.0f);
    const float fz = std::clamp((z - cz) / kQcCell_m, 0.0f, 1.0f);
    const float h00 = sample_island_height(seed, biome, cx, cz);
    const float h10 = sample_island_height(seed, biome, cx + kQcCell_m, cz);
    const float h01 = sample_island_height(seed, biome, cx, cz + kQcCell_m);
    const float h11 = sample_island_height(seed, biome, cx + kQcCell_m, cz + kQcCell_m);
    // The cell is split along the diagonal from h00 to h11, where both formulas agree. With h00 =
    // 0, h10 = 2, h01 = 0 and h11 = 4, the point fx = 0.75, fz = 0.25 gives 0 + 1.5 + 0.5 = 2.
    if (fx > fz) return h00 + fx * (h10 - h00) + fz * (h11 - h10);
    return h00 + fz * (h01 - h00) + fx * (h11 - h01);
}

void ArenaSim::step_quest_circuit_timers(float dt) {
    goals::TriggerCircuit& c = trigger_circuit;
    // Written as a negation so that a dt that is not a number is refused along with zero and
    // negative steps.
    if (!(dt > 0.0f) || c.timers_pending == 0) return;
    if (c.node_count == 0) {
        c.timers_pending = 0;
        return;
    }
    bool turned_on = false;
    bool still = false;
    const int n = std::min<int>(c.node_count, goals::kCircuitNodesMax);
    for (int k = 0; k < n; ++k) {
        const size_t i = static_cast<size_t>(k);
        if (c.timer_running[i] == 0) continue;
        c.timer_s[i] -= dt;
        // An overshoot is cut to zero, not carried over: 0.05 s left and a step of 0.1 s leaves 0
        // and turns the node on.
        if (c.timer_s[i] <= 0.0f) {
            c.timer_s[i] = 0.0f;
            c.timer_running[i] = 0;
            if (c.node_on[i] == 0) {
                c.node_on[i] = 1;
                turned_on = true;
            }
        } else {
            still = true;
        }
    }
    // Recomputed from the timers still running, so the early return above applies again once the
    // last one ends.
    c.timers_pending = still ? 1 : 0;
    // Evaluated once after the loop, so nodes that run out in the same step reach the graph
    // together.
    if (turned_on) c.evaluate_graph();
}

// Sets the moving boulder's height from the ground beneath it, and stops it once it is near enough
// to the mark. Its x and z are only read here.
void ArenaSim::roll_quest_boulder() {
    QuestSiteState& q = quest_site;
    const goals::TriggerCircuit& c = trigger_circuit;
    for (TrapSlot& t : traps) {
        if (t.net.id != q.trap_id || trapf::part_state(t.net) != kQcPartMoving) continue;
        trapf::part_pos(t.net).y =
            quest_ground_height(trapf::part_pos(t.net).x, trapf::part_pos(t.net).z) + kBoulderRideHeight_m;
        if (qc_flat_dist(trapf::part_pos(t.net), q.ground_mark) > kBoulderMarkReach_m) continue;
        // Coming to rest also makes the test at the top of the loop skip this trap from now on, so
        // the mark is triggered by one arrival only.
        trapf::part_state(t.net) = kQcPartAtRest;
        t.net.state = kQcTrapSpent;
        for (TrapNet& n : trap_nets) {
            // trap_nets holds separate copies, so the finished state has to be copied over to the
            // entry with the same id.
            if (n.id == q.trap_id) n = t.net;
        }
        if (c.node_count >= kQcMarkNode + 1 && c.nodes[kQcMarkNode].threshold <= kNodeFourThresholdMax) {
            trigger_circuit_node(kQcMarkNode, kQcMarkTrigger);
        }
    }
}

// Runs the whole chain in order: ropes and fire trigger nodes, timers advance, then the results
// are acted on. A timer started by a rope or fire in this step loses dt at once: a 1 s delay with
// a 0.1 s step stands at 0.9 s afterwards.
void ArenaSim::step_quest_contraption(float dt) {
    QuestSiteState& q = quest_site;
    goals::TriggerCircuit& c = trigger_circuit;
    // 1. The ropes.
    for (const ActionRopeNet& r : action_ropes) {
        const auto rt = action_rope_runtime.find(r.id);
        // A cut rope stays cut and reaches this point every step; the repeats do nothing because
        // trigger_circuit_node ignores a node that is on or counting.
        if (rt == action_rope_runtime.end() || rt->second.cut == 0) continue;
        if (r.id == q.slick_rope_id) trigger_circuit_node(kQcSlickNode, kQcRopeTrigger);
        if (r.id == q.trap_rope_id) trigger_circuit_node(kQcReleaseNode, kQcRopeTrigger);
    }
    // 2. The tar slick.
    bool burns = qc_fire_near(fire, q.slick_point, kSlickFireReach_m) || qc_fire_near(fire, q.trap_point, kTrapFireReach_m);
    if (!burns) {
        // A slick that was lit earlier still counts as burning after the fire around it has gone
        // out.
        for (const SurfaceSlickNet& sl : surface_slicks) burns = burns || (sl.id == q.slick_id && sl.ignited != 0);
    }
    int lighter = -1;
    // The search for a blazing warrior is made only when nothing burns yet, so the fire is lit
    // once and credited to the first warrior found.
    if (!burns && blazing_warrior_near(q.slick_point, kSlickSkullReach_m, &lighter)) {
        const CombatantState& ls = slots[static_cast<size_t>(lighter)].state;
        ignite_fire_at(q.slick_point, ls.entity_id, ls.player_id, true);
        burns = true;
    }
    if (burns) {
        for (SurfaceSlickNet& sl : surface_slicks) {
            if (sl.id == q.slick_id) sl.ignited = 1;
        }
        trigger_circuit_node(kQcBurnNode, kQcSlickTrigger);
    }
    // 3. The delay timers.
    step_quest_circuit_timers(dt);
    // 4. Releasing the boulder.
    if (c.node_count >= kQcReleaseNode + 1 && c.node_on[kQcReleaseNode] != 0) {
        for (const ActionRopeNet& r : action_ropes) {
            if (r.id != q.trap_rope_id) continue;
            const auto rt = action_rope_runtime.find(r.id);
            // A rope that is already cut is passed over. This covers the case where cutting it was
            // what turned the release node on, and it keeps later steps from severing it again.
            if (rt != action_rope_runtime.end() && rt->second.cut != 0) continue;
            sever_action_rope(q.trap_rope_id, 0);
            break;
        }
    }
    // 5. The boulder on the mark.
    roll_quest_boulder();
    // 6. The bridge to node 4.
    if (c.node_count >= kQcMarkNode + 1 && c.node_on[kQcBridgeNode] != 0 && c.node_on[kQcMarkNode] == 0 &&
        c.nodes[kQcMarkNode].kind == kQcMarkTrigger && c.nodes[kQcMarkNode].threshold <= kNodeFourThresholdMax &&
        c.timer_running[kQcMarkNode] == 0) {
        // Node 3 being on can stand in for the boulder's arrival, provided node 4 is still off,
        // not counting down, of the mark kind and within the threshold limit.
        trigger_circuit_node(kQcMarkNode, kQcMarkTrigger);
    }
    // 7. Unsealing.
    if (!c.output_on()) return;
    // The caller stops stepping the contraption once this is set, so the gong and the records
    // below come only once.
    q.unsealed = 1;
    if (phys::body_is_valid(q.portcullis_body)) phys::destroy_body(q.portcullis_body);
    // The handle is cleared so that it no longer names the destroyed body.
    q.portcullis_body = phys::BodyId{};
    emit(CombatEventKind::GongRung, 0, 0, q.ground_mark, 1, 4.0f, "*BONG!* Barrow Portcullis Unsealed!");
    for (const CombatantSlot& s : slots) {
        if (s.active != 1 || sf::is_ai(s.state) || s.state.player_id == 0) continue;
        // Each active player combatant gets a record wherever it stands, without a distance test.
        // Those with player_id 0 have been skipped.
        quest_interactions.push_back(
            QuestInteractionEvent{s.state.player_id, s.state.entity_id, kQuestUnsealed, kQuestUnsealedId});
    }
}

// Webs and interactions run on every call, while the contraption runs only when the site has one
// and only until it is unsealed.
void ArenaSim::step_quest_contraption_and_interactions(float dt) {
    burn_brood_silk_webs();
    press_quest_interactions();
    if (quest_site.contraption == 1 && quest_site.unsealed == 0) step_quest_contraption(dt);
}

}  // namespace tw
