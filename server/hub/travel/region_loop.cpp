// Phase 12 of the hub step: every hosted region is stepped once and its
// per-tick outputs are drained right after, in a fixed order: quest
// interactions, equips, class shifts, chest binds, hearth recalls, events,
// then the drains of the later hub services.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {

constexpr uint32_t kWeaversCragGoal = 1;
constexpr uint8_t kWeaversCragLastStep = 5;
constexpr uint8_t kGoalEventReach = 2;          // a place reached
constexpr uint32_t kWeaversCragHomeTarget = 1008;  // the harbour, back from the Crag
constexpr uint16_t kQuestItemDef = 61528;  // the expedition parchment that marks the Weaver's Crag
constexpr CombatEventKind kQuestNoticeKind = CombatEventKind::TextNotice;

// Speakers of quest codes 1001..1011.
constexpr const char* kQuestSpeakers[11] = {
    "Cartographer Morrow", "Dockmaster Briggs", "", "", "", "", "", "", "Harbor Master Vance", "Rizezir Bones",
    "Risen Ferryman",
};
// The range test guards the table index: 1001 reads entry 0 and 1011 entry 10. Codes 1003 to 1008
// lie in range but have an empty name.
const char* quest_speaker(uint32_t code) {
    return (code >= 1001 && code <= 1011) ? kQuestSpeakers[code - 1001] : "";
}

// Chest names by hearth kind; any other kind is the crypt chest.
const char* hearth_chest_name(HearthBindKind kind) {
    switch (static_cast<uint8_t>(kind)) {
        case 1: return "Fjord Port Inn Chest";
        case 2: return "Pirate's Cove Smuggler Chest";
        case 3: return "Personal Island Bunker Chest";
        case 4: return "Argonaut Galley Cabin Chest";
        default: return "Personal Crypt Chest";
    }
}

// The parchment is looked for in every store the player has: the intake and
// backpack of its combatant, the vault, the custody stores and the delivery
// queue of what a full vault passed on.
bool holds_quest_item(const ArenaSim& region, const RegionManager::PlayerSession& s) {
    // A slot of category 0 does not count, even if its itemDefId still matches.
    auto is_parchment = [](const InventoryItem& it) { return it.category != 0 && it.itemDefId == kQuestItemDef; };
    auto any_in = [&](const auto& store) { return std::any_of(store.begin(), store.end(), is_parchment); };
    if (const auto* intake = region.find_player_intake(s.player_id); intake != nullptr && any_in(*intake)) return true;
    if (const auto* pack = region.find_player_backpack(s.player_id); pack != nullptr && any_in(*pack)) return true;
    if (any_in(s.vault) || any_in(s.delivery_queue)) return true;
    // The custody is a collection of stores, so it needs one more level of search than the vault
    // and the delivery queue.
    return std::any_of(s.unbound_custody.begin(), s.unbound_custody.end(),
                       [&](const std::vector<InventoryItem>& store) { return any_in(store); });
}

}  // namespace

// Prefers the base build and falls back to the live combatant. The result can be null when the
// region has neither, so callers test it.
const CombatantState* player_build_state(const ArenaSim& region, uint64_t player_id) {
    if (const CombatantState* base = region.find_player_base_build(player_id)) return base;
    return region.find_player_combatant(player_id);
}

// Unlike player_build_state, this does not fall back to the live combatant: null means test gear
// is worn or there is no base build.
const CombatantState* player_own_base_build(const ArenaSim& region, uint64_t player_id) {
    return region.player_has_merchant_test_gear(player_id) ? nullptr : region.find_player_base_build(player_id);
}

void RegionManager::check_weavers_crag_completion(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                                  const CombatantState& st, long long now) {
    // A lookup rather than a kept pointer, because the goal is needed again after ingest_event has
    // worked on the tracker.
    auto goal = [&s]() -> goals::ActiveGoalState* {
        for (goals::ActiveGoalState& g : s.goal_tracker.goals)
            if (g.id == kWeaversCragGoal) return &g;
        return nullptr;
    };
    const goals::ActiveGoalState* g = goal();
    // This also makes the completion a one-time matter: once the goal's status is completed, later
    // calls leave here.
    if (g == nullptr || g->status != goals::kStatusActive || g->step != kWeaversCragLastStep) return;
    const Vec3 at = region.combatant_world_pos(st);
    // The home area is z of at least 42 and x from -95 to 95, both ends included. A player at x =
    // -95, z = 42 counts; one at z = 41 does not.
    if (at.z < 42.0f || std::fabs(at.x) > 95.0f) return;
    goals::GoalEvent e{};
    e.kind = kGoalEventReach;
    e.target_a = kWeaversCragHomeTarget;
    e.count = 1;
    e.actor = quest_actor_key(s.warrior_key, player_id);
    goals::Transitions changes;
    // A negative time is raised to 0 first, since casting it directly to unsigned would give a
    // huge timestamp.
    s.goal_tracker.ingest_event(builtin_quest_goal_catalog(), e, static_cast<uint64_t>(std::max<long long>(now, 0)),
                                changes);
    // Ingesting the event does not by itself prove completion. The pin, the syncs and the notice
    // below wait until the tracker reports the completed status.
    g = goal();
    if (g == nullptr || g->status != goals::kStatusCompleted) return;
    // Assigning a fresh pin drops every field of the quest's pin at once; only the player limit is
    // then set again.
    s.sea_chart_pin = ActiveSeaChartPin{};
    s.sea_chart_pin.max_players = 20;
    region.set_player_chart_pin(player_id, false, 0, 0, 0);
    // Both syncs come after the goal and the pin have changed, so that they can carry the finished
    // state.
    enqueue_quest_sync_for_player(player_id, false);
    emit_quest_state_vesk_sync(s);
    RegionEvent done{};
    // The notice is filed under the hub's id whichever region is passed in, while its tick and
    // position come from `region`.
    done.region_id = kHubRegionId;
    done.event.tick = region.tick;
    done.event.kind = kQuestNoticeKind;
    done.event.actor_id = st.entity_id;
    done.event.pos = at;
    done.event.detail = 6;
    done.event.value = 1.0f;
    done.event.text = "Adventure Complete: The Weaver's Crag!";
    events.push_back(std::move(done));
}

void RegionManager::step_region_loop(long long now) {
    // The total and the slowest step start afresh on each call. peak_physics_step_ms is not reset
    // here, so it carries over from tick to tick.
    tick_physics_us = 0.0;
    slow_physics_step = SlowPhysicsStep{};
    double sum_ms = 0.0;
    // Nothing called from this body may erase the entry being visited, since both `region` and the
    // loop's iterator depend on it.
    for (auto& [region_id, sim] : regions) {
        ArenaSim& region = *sim;
        trace_step(101);
        region.step();
        sum_ms += region.last_physics_ms;
        // Updated inside the loop, so it is the running total of the regions stepped so far: 1.5
        // ms and then 0.5 ms give 2000 microseconds.
        tick_physics_us = sum_ms * 1000.0;
        peak_physics_step_ms = std::max(peak_physics_step_ms, region.last_physics_ms);
        // A step must exceed both the threshold and the slowest one recorded this tick. On a tie
        // the earlier region stays, and the world figures are gathered only for a new slowest
        // step.
        if (region.last_physics_ms > kSlowPhysicsStepMs && region.last_physics_ms > slow_physics_step.ms) {
            slow_physics_step = {region_id, region.last_physics_ms, phys::world_step_figures(region.world)};
        }

        trace_step(102);
        drain_quest_interactions(region_id, region, now);
        trace_step(103);
        drain_equips_and_class_shifts(region_id, region);
        trace_step(104);
        drain_chest_binds(region_id, region);
        trace_step(105);
        // Only the player ids are collected; this loop does not carry out the recalls.
        for (const ArenaSim::CompletedHearth& h : region.drain_completed_hearths()) hearth_recalls_.push_back(h.player_id);
        trace_step(106);
        forward_region_events(region_id, region);
        trace_step(107);
        drain_first_rise(region_id, region);
        trace_step(108);
        drain_harvests_and_notices(region_id, region);
        trace_step(109);
        trace_step(110);
        const bool roster = drain_island_law(region_id, region);
        trace_step(111);
        drain_mine_breaches(region_id, region);
        // Set after the mine breaches are drained. A false result leaves the counter alone, so a
        // region without a roster change cannot cancel what an earlier region asked for in the
        // same tick.
        if (roster) outlaw_roster_counter = kOutlawRosterCalls;
        trace_step(112);
        step_siege_window(region_id, region, now);
        trace_step(113);
        drain_fortress_plunders(region_id, region, now);
    }
}

void RegionManager::drain_quest_interactions(uint64_t region_id, ArenaSim& region, long long now) {
    // The region's queue is taken whole every tick, so it never grows.
    if (region.quest_interactions.empty()) return;
    for (const ArenaSim::QuestInteractionEvent& q : region.drain_quest_interactions()) {
        PlayerSession* s = find_session(q.player_id);
        // The queue has already been drained, so an interaction whose player has no session is
        // dropped, not retried.
        if (s == nullptr) continue;
        const uint64_t subject = quest_actor_key(s->warrior_key, q.player_id);
        // The `value` argument ends up in event.detail; event.value itself is 1.0 for every one of
        // these notices.
        auto notice = [&](const Vec3& pos, uint8_t value, const char* text) {
            RegionEvent e{};
            e.region_id = region_id;
            e.event.tick = region.tick;
            e.event.kind = kQuestNoticeKind;
            e.event.actor_id = q.entity_id;
            e.event.pos = pos;
            e.event.detail = value;
            e.event.value = 1.0f;
            e.event.text = text;
            events.push_back(std::move(e));
        };
        auto set_quest_pin = [&]() {
            // The pin is built from defaults and then replaces the old one whole, so no tier or
            // seed of an earlier chart survives.
            ActiveSeaChartPin pin{};
            pin.active = 1;
            pin.island_q = weavers_crag_quest_package().island.chart_q;
            pin.island_r = weavers_crag_quest_package().island.chart_r;
            pin.unlock_seed = "weavers-crag";
            pin.chart_id = "quest-weavers-crag";
            pin.max_players = 20;
            s->sea_chart_pin = std::move(pin);
        };
        // Reads the session's pin, so any change to the pin must come first. The ocean region is
        // given the same pin when it exists, because the chart leads the player out there.
        auto show_pin = [&]() {
            const ActiveSeaChartPin& p = s->sea_chart_pin;
            region.set_player_chart_pin(q.player_id, true, p.tier, p.island_q, p.island_r);
            if (ArenaSim* ocean = region_sim(kOceanRegionId)) {
                ocean->set_player_chart_pin(q.player_id, true, p.tier, p.island_q, p.island_r);
            }
        };
        const goals::GoalCatalog& catalog = builtin_quest_goal_catalog();
        // Fresh for each interaction, so the tests of `changes` below see only what this one
        // caused.
        goals::Transitions changes;
        auto ingest = [&]() {
            goals::GoalEvent e{};
            e.kind = q.kind;
            e.target_a = q.value;
            e.count = 1;
            e.actor = subject;
            s->goal_tracker.ingest_event(catalog, e, static_cast<uint64_t>(std::max<long long>(now, 0)), changes);
        };
        const uint64_t now_s = static_cast<uint64_t>(std::max<long long>(now, 0));
        switch (q.value) {
            case 1001: {
                // The goal is activated before the event is ingested, so that the same talk can
                // count towards it.
                s->goal_tracker.activate_or_stage_goal(catalog, 1, now_s, nullptr);
                ingest();
                // Talking again does not hand out a second parchment while one is in any of the
                // player's stores. When the intake refuses the item, it goes to the vault instead.
                if (!holds_quest_item(region, *s)) {
                    const InventoryItem parchment{4, 1, 0, 1, kQuestItemDef, 0};
                    if (!region.push_player_intake_item(q.player_id, parchment)) {
                        append_to_session_vault(*s, &region, parchment);
                    }
                }
                set_quest_pin();
                show_pin();
                notice(kQuestNpcMorrowPos, 1, "Morrow: Take this chart! Dockmaster Briggs at the pier has a skiff.");
                s->quest_speaker_id = q.entity_id;
                s->quest_speaker_name = "Cartographer Morrow";
                enqueue_quest_sync_for_player(q.player_id, true);
                break;
            }
            case 1002: {
                // The same activation as in 1001, so a player who comes here first starts the
                // quest too.
                s->goal_tracker.activate_or_stage_goal(catalog, 1, now_s, nullptr);
                ingest();
                s->starter_ship_granted = true;
                ensure_starter_harbor_ship(q.player_id, true);
                // Case 1001 replaces whatever pin is set, but this one keeps an active pin, and
                // show_pin then displays that pin.
                if (s->sea_chart_pin.active == 0) set_quest_pin();
                show_pin();
                notice(kQuestNpcBriggsPos, 2,
                       "Briggs: Your OarSkiff is moored beside the West Pier\xE2\x80\x94sail SSE (3,-4)!");
                s->quest_speaker_id = q.entity_id;
                s->quest_speaker_name = "Dockmaster Briggs";
                enqueue_quest_sync_for_player(q.player_id, true);
                break;
            }
            // This code edits the goal directly and does not call ingest. Without an active goal 1
            // nothing is marked, yet the sync and the notice still go out.
            case 1006: {
                for (goals::ActiveGoalState& g : s->goal_tracker.goals) {
                    if (g.id != 1 || g.status != goals::kStatusActive) continue;
                    bool known = false;
                    for (uint8_t i = 0; i < g.contributor_count; ++i) known |= g.contributors[i] == subject;
                    // A contributor is added only with a nonzero key, once, and while there is
                    // room. A full list does not stop the ink mark below.
                    if (subject != 0 && !known && g.contributor_count < goals::kContributorsMax) {
                        g.contributors[g.contributor_count++] = subject;
                    }
                    // Sets one bit, so repeating the talk changes nothing more and other marks
                    // stay.
                    g.ink_mask |= 2;
                    break;
                }
                enqueue_quest_sync_for_player(q.player_id, false);
                // `changes` stays empty in this case, so the shared emit after the switch will not
                // run and the sync must be sent here.
                emit_quest_state_vesk_sync(*s);
                notice(Vec3{}, 3, "Scout Pelleas marked secret fire-notes onto your Weaver's Crag Map!");
                break;
            }
            case 1009:
            case 1010:
            case 1011:
                ingest();
                s->quest_speaker_id = q.entity_id;
                s->quest_speaker_name = quest_speaker(q.value);
                // Sent even when the talk moved no goal, because the speaker has changed; only the
                // notice depends on `changes`.
                enqueue_quest_sync_for_player(q.player_id, true);
                if (!changes.empty()) notice(Vec3{}, 4, "Quest Objective Updated!");
                break;
            default:
                // Any other code feeds the tracker silently: without a transition, neither a sync
                // nor a notice follows.
                ingest();
                if (!changes.empty()) {
                    enqueue_quest_sync_for_player(q.player_id, false);
                    notice(Vec3{}, 4, "Quest Objective Updated!");
                }
                break;
        }
        const bool transitions = !changes.empty();
        if (transitions) {
            emit_quest_state_vesk_sync(*s);
        }
    }
}

void RegionManager::drain_equips_and_class_shifts(uint64_t region_id, ArenaSim& region) {
    for (const ArenaSim::CompletedEquip& e : region.drain_completed_equips()) {
        PlayerSession* s = find_session(e.player_id);
        // The player may have moved to another region since the equip finished; a result from the
        // old region must not overwrite the session's loadout.
        if (s == nullptr || s->region_id != region_id) continue;
        // Merchant test gear is not the player's own, so it is kept out of the stored loadout and
        // the armory sync.
        if (region.player_has_merchant_test_gear(e.player_id)) continue;
        const CombatantState* state = player_build_state(region, e.player_id);
        if (state == nullptr) continue;
        s->loadout = state->loadout;
        emit_vault_and_armory_sync(*s, state, true, state->custom_class == 0);
    }
    for (const ArenaSim::CompletedClassShift& c : region.drain_completed_class_shifts()) {
        PlayerSession* s = find_session(c.player_id);
        if (s == nullptr || s->region_id != region_id) continue;
        // The class is recorded before the test-gear check: a shift made in test gear still counts
        // and is resent, and only the loadout and armory sync are skipped.
        s->active_class = c.class_index;
        ++s->class_shift_count;
        s->class_resend_countdown = 3;
        if (region.player_has_merchant_test_gear(c.player_id)) continue;
        const CombatantState* state = player_build_state(region, c.player_id);
        if (state == nullptr) continue;
        s->loadout = state->loadout;
        // A class shift replaces the equipment whatever the build followed
        // before: the backend always hears it as an equip.
        emit_vault_and_armory_sync(*s, state, true, false);
    }
}

void RegionManager::drain_chest_binds(uint64_t region_id, ArenaSim& region) {
    for (const auto& [player_id, kind] : region.drain_chest_bind_interactions()) {
        PlayerSession* s = find_session(player_id);
        if (s == nullptr || s->region_id != region_id) continue;
        // The flush comes before the refusals below, so using the chest stores the intake even
        // when the bind itself is turned down.
        flush_intake_into_session_vault(player_id, *s, region, true);
        // A pending settlement under either the player id or the warrior key blocks the bind. The
        // request has already been drained, so the player has to use the chest again.
        if (player_has_pending_trade_settle(player_id) || warrior_has_pending_trade_settle(s->warrior_key)) continue;
        // A backed warrior binds only once its stored state has been applied.
        if (s->vesk_backed && !s->warrior_key.empty() && !local_sandbox && !s->hydrated) continue;
        s->hearth_bind = kind;
        s->vault_resend = true;
        // The bind is kept in both the session and the region, and the two must be changed
        // together.
        region.set_player_hearth_bind(player_id, kind);
        PlayerChatRelay line{};
        line.player_id = player_id;
        line.relay.channel = ChatChannel::System;
        line.relay.text = std::string("Bound [H] Exit Chest to ") + hearth_chest_name(kind) + ".";
        chat_relays.push_back(std::move(line));
        // The bind goes to the backend with the player's own base build.
        const CombatantState* base = player_own_base_build(region, player_id);
        // With test gear or no base build, `base` is null and the flag after it is false, so the
        // bind is still sent, but without a build.
        emit_vault_and_armory_sync(*s, base, base != nullptr, false);
    }
}

void RegionManager::forward_region_events(uint64_t region_id, ArenaSim& region) {
    std::vector<CombatEventMsg> drained = region.drain_events();
    for (CombatEventMsg& e : drained) {
        // Both hooks read the event, so they must run before the move below empties it.
        if (e.kind == CombatEventKind::CrowsStartled || e.kind == CombatEventKind::WildlifeDisturbed)
            relay_spirit_barks(region_id, region, e);
        if (e.kind == CombatEventKind::Shattered && e.actor_id != 0 && e.target_id != 0) reward_kill(region_id, region, e);
        events.push_back(RegionEvent{region_id, std::move(e)});
    }
}

// A monster slain by a player (or by a player's own combatant): a corpse
// container in every region, and kill credit for a backed warrior in the hub.
void RegionManager::reward_kill(uint64_t region_id, ArenaSim& region, const CombatEventMsg& e) {
    // The slain combatant must still be present in the region, as its owner, disposition and
    // position are read from it.
    const CombatantState* target = region.find_combatant(e.target_id);
    // A monster is a non-player combatant that no player owns.
    if (target == nullptr || !sf::is_ai(*target) || target->owner_id != 0) return;
    if (region.combatant_disposition(e.target_id) == 0) return;
    const CombatantState* killer = region.find_combatant(e.actor_id);
    if (killer == nullptr) return;
    // A non-player killer earns for its owner; anyone else for their own player.
    const uint64_t credited = sf::is_ai(*killer) ? killer->owner_id : killer->player_id;
    // A killer that no player owns, such as one wild monster slaying another, ends here with 0: no
    // credit and no container.
    if (credited == 0) return;
    if (region_id == kHubRegionId) {
        const PlayerSession* s = find_session(credited);
        if (s != nullptr && s->vesk_backed && !s->warrior_key.empty()) {
            VeskSyncEvent k{};
            k.idempotency_key = next_sync_key("kill", s->warrior_key);
            k.warrior_id = s->warrior_key;
            k.warrior_name = s->display_name;
            k.kills = 1;
            k.trophy_skulls = 1;
            k.mark_equipped_bloodied = true;
            sync_events.push_back(std::move(k));
        }
    }
    // A position within about 0.001 of the origin is taken as not filled in, and the target's own
    // position is used. An event at (0, 0, 0.01) has a squared length of 0.0001 and keeps its
    // position.
    const float len2 = e.pos.x * e.pos.x + e.pos.y * e.pos.y + e.pos.z * e.pos.z;
    const Vec3 at = len2 > 1e-6f ? e.pos : region.combatant_world_pos(*target);
    spawn_corpse_loot_container(region_id, region, *target, at, credited);
}

}  // namespace tw
