// Per-player snapshot assembly: the region builds the world around the
// player's combatant; the hub overlays what only it knows: the region id, the
// player's stores and classes (large blocks on their cadences), the tracked
// goal, the crew, the outlaw roster and the nearest corpse loot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "server/hub/travel/region_manager.h"
#include "server/hub/economy/economy_rules.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {

constexpr uint8_t kLinkFlagInputGap = 0x08;
constexpr uint8_t kLinkFlagStaleInput = 0x10;
constexpr uint16_t kSandboxCosmetics = 0x010F;
constexpr uint32_t kSandboxBlingPlayerSnapshot = 0x7FFF;
constexpr uint32_t kVaultCadenceTicks = 6;
constexpr uint32_t kClassCadenceTicks = 30;
constexpr uint64_t kCorpseMinCap = 17;
constexpr size_t kMaxCrewEntries = 8;

const goals::ActiveGoalState* tracked_goal(const goals::GoalTracker& t) {
    auto first_with = [&](uint32_t id) -> const goals::ActiveGoalState* {
        for (const goals::ActiveGoalState& g : t.goals) {
            if (g.id == id) return &g;
        }
        return nullptr;
    };
    if (!t.goals.empty() && !t.pinned.empty()) {
        for (uint32_t id : t.pinned) {
            const goals::ActiveGoalState* g = first_with(id);
            if (g != nullptr && (g->status == 2 || g->status == 5)) return g;
        }
    }
    for (const goals::ActiveGoalState& g : t.goals) {
        if (g.status == 2 || g.status == 5) return &g;
    }
    const goals::ActiveGoalState* last_done = nullptr;
    for (const goals::ActiveGoalState& g : t.goals) {
        if (g.status == 3) last_done = &g;
    }
    return last_done;
}

const goals::ActiveGoalState* first_goal(const goals::GoalTracker& t, uint32_t id) {
    for (const goals::ActiveGoalState& g : t.goals) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

constexpr uint8_t kMarkerTurnIn = 12;
constexpr uint8_t kMarkerOffer = 4;
constexpr uint8_t kMarkerSpeaker = 8;
constexpr uint8_t kGoalActive = 2;
constexpr uint8_t kGoalDone = 3;
constexpr uint8_t kGoalReady = 5;

// The quest marker an NPC shows this player: a quest to hand in, a quest on
// offer whose prerequisites are all done, an NPC the player's active quest
// sends it to talk to, or none.
uint8_t quest_marker_for(const goals::GoalTracker& t, std::string_view name) {
    for (uint32_t id : quest_turnins_for_npc(name)) {
        const goals::ActiveGoalState* g = first_goal(t, id);
        if (g != nullptr && g->status == kGoalReady) return kMarkerTurnIn;
    }
    for (uint32_t id : quest_offers_for_npc(name)) {
        if (first_goal(t, id) != nullptr) continue;
        const QuestDef* q = QuestCatalog::find(id);
        if (q == nullptr) continue;
        bool open = true;
        const size_t n = std::min<size_t>(q->goal.prerequisite_count, goals::kGoalPrerequisitesMax);
        for (size_t i = 0; i < n && open; ++i) {
            const uint32_t pre = q->goal.prerequisites[i];
            if (pre == 0) continue;
            const goals::ActiveGoalState* g = first_goal(t, pre);
            open = g != nullptr && g->status == kGoalDone;
        }
        if (open) return kMarkerOffer;
    }
    const uint32_t tag = npc_goal_tag_for_name(name);
    for (const goals::ActiveGoalState& g : t.goals) {
        if (g.status != kGoalActive) continue;
        const QuestDef* q = QuestCatalog::find(g.id);
        if (q == nullptr) continue;
        if (q->turnin_name[0] != '\0' && name == q->turnin_name) return kMarkerSpeaker;
        if (tag != 0 && g.step < q->goal.step_count && g.step < goals::kGoalStepsMax &&
            q->goal.steps[g.step].kind == goals::kEventTalk && q->goal.steps[g.step].target_a == tag) {
            return kMarkerSpeaker;
        }
    }
    return 0;
}

// The quest marker byte an NPC in view shows this player, when it is one the
// player's quests set (a live NPC without a timed marker); bit 5 of the byte
// belongs to another user and keeps its value.
constexpr uint8_t kTimedMarkerBits = 0x03;
constexpr uint8_t kMarkerKeptBit = 0x20;
bool viewer_quest_marker(const goals::GoalTracker& t, const CombatantState& c, uint8_t& marker) {
    if (!sf::is_ai(c) || sf::phase(c) == sf::kPhaseDead) return false;
    const uint8_t now = sf::timed_marker(c);
    if ((now & kTimedMarkerBits) != 0) return false;
    const std::string_view name(c.name, strnlen(c.name, sizeof c.name));
    marker = static_cast<uint8_t>((now & kMarkerKeptBit) | quest_marker_for(t, name));
    return true;
}

// A reused message back at the defaults of every field the session part
// writes, for a player without a session (as a fresh message has them).
void clear_session_fields(WorldSnapshotMsg& out) {
    static const WorldSnapshotMsg kFresh{};
    out.unlocked_stratum = kFresh.unlocked_stratum;
    out.lift_stratum = kFresh.lift_stratum;
    out.blood_unsealed = kFresh.blood_unsealed;
    out.viewer_mask = kFresh.viewer_mask;
    out.viewer_flags = kFresh.viewer_flags;
    out.viewer_value = kFresh.viewer_value;
    out.goal_id = kFresh.goal_id;
    out.goal_step = kFresh.goal_step;
    out.goal_step_count = kFresh.goal_step_count;
    out.goal_status = kFresh.goal_status;
    out.goal_ink_mask = kFresh.goal_ink_mask;
    out.vault_included = kFresh.vault_included;
    out.vault.clear();
    out.armory_stands = kFresh.armory_stands;
    out.active_class = kFresh.active_class;
    out.class_runtime_bits = kFresh.class_runtime_bits;
    out.class_runtime_tenths = kFresh.class_runtime_tenths;
    out.class_value = kFresh.class_value;
    std::copy(std::begin(kFresh.class_slots), std::end(kFresh.class_slots), std::begin(out.class_slots));
    out.classes_included = kFresh.classes_included;
    out.custom_classes.clear();
    out.active_class_actions = kFresh.active_class_actions;
}

}  // namespace

const WorldSnapshotMsg* RegionManager::proxied_snapshot(uint64_t player_id) const {
    if (find_session(player_id) != nullptr) return nullptr;
    auto route = proxied_routes.find(player_id);
    if (route == proxied_routes.end() || !route->second.has_snapshot) return nullptr;
    return &route->second.snapshot;
}

WorldSnapshotMsg RegionManager::build_snapshot(uint64_t player_id, uint64_t cap) {
    // A player whose warrior another pod simulates sees what that pod built.
    if (const WorldSnapshotMsg* proxied = proxied_snapshot(player_id)) return *proxied;
    const uint64_t region_id = player_region(player_id);
    const ArenaSim* region = region_sim(region_id);
    if (region == nullptr) return WorldSnapshotMsg{};
    const SnapshotPlan plan = plan_snapshot(player_id, cap);
    region->prepare_snapshot_share(false, 0);
    overlay_snapshot(plan, region_id, *region, snapshot_scratch, false);
    return snapshot_scratch.msg;
}

size_t RegionManager::build_and_encode_snapshot(uint64_t player_id, uint64_t cap, std::vector<uint8_t>& buffer) {
    return build_planned_snapshot(plan_snapshot(player_id, cap), snapshot_scratch, buffer, false);
}

RegionManager::SnapshotPlan RegionManager::plan_snapshot(uint64_t player_id, uint64_t cap) {
    SnapshotPlan plan;
    plan.player_id = player_id;
    plan.cap = cap;
    if (proxied_snapshot(player_id) != nullptr) return plan;
    const ArenaSim* region = region_sim(player_region(player_id));
    if (region == nullptr) return plan;
    plan.flora_blob = region->advance_flora_sync(player_id);
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return plan;
    // The snapshot's tick is the region's. Vault block: every 6th tick, or
    // once after a change. Custom-class block: every 30th tick, and while the
    // resend countdown runs (the cadence tick uses up a resend too).
    plan.vault_block = region->tick % kVaultCadenceTicks == 0 || s->vault_resend;
    if (plan.vault_block) s->vault_resend = false;
    plan.class_block = region->tick % kClassCadenceTicks == 0 || s->class_resend_countdown > 0;
    if (s->class_resend_countdown > 0) --s->class_resend_countdown;
    return plan;
}

size_t RegionManager::build_planned_snapshot(const SnapshotPlan& plan, SnapshotWorkspace& ws,
                                             std::vector<uint8_t>& buffer, bool shared_records) const {
    if (const WorldSnapshotMsg* proxied = proxied_snapshot(plan.player_id)) return encode_snapshot(*proxied, buffer);
    const uint64_t region_id = player_region(plan.player_id);
    const ArenaSim* region = region_sim(region_id);
    if (region == nullptr) {
        static const WorldSnapshotMsg kEmpty{};
        return encode_snapshot(kEmpty, buffer);
    }
    if (!shared_records) region->prepare_snapshot_share(false, 0);
    overlay_snapshot(plan, region_id, *region, ws, shared_records);
    if (shared_records) return encode_snapshot(ws.msg, region->encode_chosen_combatants(ws.region), buffer);
    return encode_snapshot(ws.msg, buffer);
}

void RegionManager::build_and_encode_snapshots(std::vector<SnapshotRequest>& requests) {
    ++snapshot_batch_;
    for (SnapshotRequest& r : requests) {
        r.plan = plan_snapshot(r.player_id, r.cap);
        if (proxied_snapshot(r.player_id) != nullptr) continue;
        const ArenaSim* region = region_sim(player_region(r.player_id));
        if (region != nullptr && region->snapshot_share().batch != snapshot_batch_) {
            region->prepare_snapshot_share(true, snapshot_batch_);
        }
    }
    ArenaSim* hub_region = region_sim(kHubRegionId);
    const size_t lanes = hub_region != nullptr ? hub_region->island_pool.lane_count() : 1;
    if (snapshot_lanes_.size() < lanes) {
        // A lane's blocks that come only every few ticks (the vault, the
        // custom classes, the quest-marker patches) are sized for their caps
        // when the lane is made: which lane carries one is the pool's choice,
        // and a lane that first carried one long after warm-up would grow
        // in the middle of a tick.
        const size_t first_new = snapshot_lanes_.size();
        snapshot_lanes_.resize(lanes);
        for (size_t k = first_new; k < lanes; ++k) {
            SnapshotWorkspace& ws = snapshot_lanes_[k];
            ws.msg.vault.reserve(kMaxVaultItems);
            ws.msg.custom_classes.reserve(kMaxCustomClasses);
            ws.region.patched.resize(kMaxSnapshotCombatants);
        }
    }
    const auto build = [this, &requests](size_t i, size_t lane) {
        SnapshotRequest& r = requests[i];
        r.size = build_planned_snapshot(r.plan, snapshot_lanes_[lane], *r.buffer, true);
    };
    if (hub_region != nullptr) {
        hub_region->island_pool.parallel_for_lanes(requests.size(), build);
    } else {
        for (size_t i = 0; i < requests.size(); ++i) build(i, 0);
    }
}

// The region's world part, then what only the hub knows.
void RegionManager::overlay_snapshot(const SnapshotPlan& plan, uint64_t region_id, const ArenaSim& region,
                                     SnapshotWorkspace& ws, bool shared_records) const {
    WorldSnapshotMsg& out = ws.msg;
    region.build_viewer_snapshot(plan.player_id, static_cast<size_t>(plan.cap), plan.flora_blob, ws.region, out,
                                 !shared_records);
    out.region_id = region_id;
    out.hub_value = 0;
    out.status_bits = 0;
    out.outlaw_pings = outlaw_roster;
    if (const PlayerSession* s = find_session(plan.player_id)) {
        overlay_session(plan, *s, region, ws, shared_records);
    } else {
        clear_session_fields(out);
    }
    overlay_crew(plan.player_id, region_id, out);
    overlay_corpses(plan.player_id, plan.cap, region_id, region, ws);
}

void RegionManager::overlay_session(const SnapshotPlan& plan, const PlayerSession& s, const ArenaSim& region,
                                    SnapshotWorkspace& ws, bool shared_records) const {
    WorldSnapshotMsg& out = ws.msg;
    if (s.starved_hint != 0) out.status_bits |= kLinkFlagInputGap;
    if (s.stale_hint != 0) out.status_bits |= kLinkFlagStaleInput;
    out.unlocked_stratum = s.megadungeon_max_depth;
    out.lift_stratum = s.megadungeon_depth;
    out.blood_unsealed = s.blood_lever;
    const bool sandbox_wardrobe = !s.vesk_backed && local_sandbox;
    out.viewer_mask = sandbox_wardrobe ? kSandboxCosmetics : s.owned_cosmetics;
    out.viewer_flags = sandbox_wardrobe ? kSandboxBlingPlayerSnapshot : s.owned_bling_mask;
    out.viewer_value = s.wallet_gold;

    // Tracked goal.
    const goals::ActiveGoalState* g = tracked_goal(s.goal_tracker);
    out.goal_id = g ? g->id : 0;
    out.goal_step = g ? (g->status == 3 ? g->step_count : g->step) : 0;
    out.goal_step_count = g ? g->step_count : 0;
    out.goal_status = g ? g->status : 0;
    out.goal_ink_mask = g ? g->ink_mask : 1;

    // Quest markers over the NPCs in view. With shared records a combatant
    // whose marker changes is copied into the scratch, so the share keeps
    // the slot's own state.
    if (shared_records) {
        ViewerSnapshotScratch& sc = ws.region;
        if (sc.patched.size() < kMaxSnapshotCombatants) sc.patched.resize(kMaxSnapshotCombatants);
        for (size_t k = 0; k < sc.chosen_count; ++k) {
            uint8_t marker = 0;
            if (!viewer_quest_marker(s.goal_tracker, *sc.chosen[k], marker) ||
                marker == sf::timed_marker(*sc.chosen[k])) {
                continue;
            }
            sc.patched[k] = *sc.chosen[k];
            sf::timed_marker(sc.patched[k]) = marker;
            sc.chosen[k] = &sc.patched[k];
            sc.chosen_entry[k] = -1;
        }
    } else {
        for (CombatantState& c : out.combatants) {
            uint8_t marker = 0;
            if (viewer_quest_marker(s.goal_tracker, c, marker)) sf::timed_marker(c) = marker;
        }
    }

    // Vault block (planned: every 6th tick, or once after a change).
    if (plan.vault_block) {
        out.vault_included = 1;
        out.armory_stands = s.armory_stands;
        const size_t n = std::min(s.vault.size(), kMaxVaultItems);
        out.vault.assign(s.vault.begin(), s.vault.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
        out.vault_included = 0;
        out.vault.clear();
        out.armory_stands = {};
    }

    // Class runtime.
    // The flag is the aborted shift: the client's tome reads bit 0 as "left
    // half-dressed" and offers to finish dressing; whether a class drives the
    // hotbar is not its business.
    uint8_t klass = 0, mask = 0;
    bool flag = false;
    float timer_s = 0.0f;
    region.export_player_class_runtime(plan.player_id, klass, mask, flag, timer_s, nullptr);
    const size_t n_classes = s.custom_classes.size();
    out.active_class = n_classes > klass
                           ? klass
                           : static_cast<uint8_t>(s.active_class % std::max<size_t>(n_classes, 1));
    out.class_runtime_bits = static_cast<uint8_t>((flag ? 1 : 0) | ((mask & 0x3F) << 1));
    const float tenths = std::ceil(timer_s * 10.0f);
    out.class_runtime_tenths = std::isnan(tenths) ? 0 : static_cast<uint8_t>(std::clamp(tenths, 0.0f, 255.0f));
    out.class_value = s.class_shift_count;
    for (size_t i = 0; i < 3; ++i) out.class_slots[i] = s.class_slots[i];

    // Custom-class block (planned: every 30th tick, and while the resend countdown runs).
    out.classes_included = plan.class_block ? 1 : 0;
    if (plan.class_block) {
        out.custom_classes = s.custom_classes;
        out.active_class_actions = out.active_class < n_classes ? s.custom_classes[out.active_class].actions
                                                                : std::array<ActionSlotSpec, kClassActionCount>{};
    } else {
        out.custom_classes.clear();
        out.active_class_actions = {};
    }
}

// Crew roster, built even without a session of the viewer.
void RegionManager::overlay_crew(uint64_t player_id, uint64_t region_id, WorldSnapshotMsg& out) const {
    out.crew.clear();
    auto pc = player_crews.find(player_id);
    auto crew = pc == player_crews.end() ? crews.end() : crews.find(pc->second);
    if (crew == crews.end()) return;
    for (uint64_t member : crew->second.members) {
        if (out.crew.size() >= kMaxCrewEntries) break;
        const PlayerSession* ms = find_session(member);
        if (ms == nullptr) continue;
        CrewMemberHudNet e{};
        e.player_id = member;
        e.region_id = ms->region_id;
        e.in_viewer_region = ms->region_id == region_id ? 1 : 0;
        e.is_leader = member == crew->second.leader ? 1 : 0;
        std::snprintf(e.name, sizeof e.name, "%s", ms->display_name.c_str());
        if (const ArenaSim* mr = region_sim(ms->region_id)) {
            if (const CombatantState* c = mr->find_player_combatant(member)) {
                const float hp = std::isfinite(c->hp) ? std::round(c->hp) : 0.0f;
                e.health_pct = static_cast<uint8_t>(std::clamp(hp, 0.0f, 100.0f));
                e.combatant_code = c->missing_bones & 0x0FFF;
                e.position = mr->combatant_world_pos(*c);
                e.combatant_byte = sf::voice_speaking(*c);
            }
        }
        out.crew.push_back(e);
    }
}

// Corpse markers: full snapshots only, nearest first, at most 8.
void RegionManager::overlay_corpses(uint64_t player_id, uint64_t cap, uint64_t region_id, const ArenaSim& region,
                                    SnapshotWorkspace& ws) const {
    WorldSnapshotMsg& out = ws.msg;
    out.loot_corpses.clear();
    if (cap < kCorpseMinCap || loot_containers.empty()) return;
    Vec3 viewer{};
    if (const CombatantState* c = region.find_player_combatant(player_id)) viewer = region.combatant_world_pos(*c);
    ws.corpses.clear();
    for (const CorpseLootContainer& c : loot_containers) {
        if (c.region_id != region_id || !(c.lifetime_s > 0.0f) || !contains_id(c.eligible, player_id)) continue;
        uint8_t open = 0, tier = 0, per_player_bit = 0;
        for (const CorpseLootSlot& slot : c.slots) {
            if (slot.roll_id != 0) continue;
            if (slot.personal != 0) {
                if (contains_id(slot.visible_to, player_id) && !contains_id(slot.claimed_by, player_id)) {
                    ++open;
                    per_player_bit = 1;
                    tier = 3;
                }
            } else if (slot.taken == 0) {
                ++open;
                const uint8_t t = (slot.item.category >= 1 && slot.item.category <= 3) ? 2 : 1;
                tier = std::max(tier, t);
            }
        }
        if (c.gold == 0 && open == 0) continue;
        CorpseDist d{};
        const Vec3 dp{c.position.x - viewer.x, c.position.y - viewer.y, c.position.z - viewer.z};
        d.dist2 = dp.x * dp.x + dp.y * dp.y + dp.z * dp.z;
        d.marker.container_id = c.container_id;
        d.marker.position = c.position;
        d.marker.gold = c.gold;
        d.marker.claimable_slots = open;
        d.marker.loot_flags = static_cast<uint8_t>(1 | (per_player_bit << 1) | (tier << 2));
        ws.corpses.push_back(d);
    }
    std::sort(ws.corpses.begin(), ws.corpses.end(), [](const CorpseDist& a, const CorpseDist& b) {
        if (a.dist2 != b.dist2) return a.dist2 < b.dist2;
        return a.marker.container_id < b.marker.container_id;
    });
    const size_t n = std::min(ws.corpses.size(), kMaxLootCorpses);
    out.loot_corpses.reserve(n);
    for (size_t i = 0; i < n; ++i) out.loot_corpses.push_back(ws.corpses[i].marker);
}

}  // namespace tw
