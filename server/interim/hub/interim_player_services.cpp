// Interim forms of hub operations of later services (see the header).
#include "server/interim/hub/interim_player_services.h"

#include <algorithm>
#include <utility>

#include "server/interim/hub/interim_region_services.h"

namespace tw {

bool goals::activate_or_stage_goal(GoalTracker& t, uint32_t goal_id) {
    if (goal_id != 1) return false;  // the interim catalogue holds goal 1 only
    // The first entry with this id decides the result, so a goal is not listed twice. Status 1
    // becomes 2 and answers true, while status 3 stays 3 and answers false without a new entry
    // being appended.
    for (GoalState& g : t.goals) {
        if (g.goal_id != goal_id) continue;
        if (g.status == 1) g.status = 2;
        return g.status == 2;
    }
    GoalState g{};
    g.goal_id = goal_id;
    g.status = 2;
    g.step_count = 1;
    t.goals.push_back(g);
    return true;
}

bool goals::pin_goal(GoalTracker& t, uint32_t goal_id) {
    if (goal_id == 0) return false;
    // Checked before the limit, so pinning an already pinned goal still succeeds when five are
    // pinned.
    if (std::find(t.pinned_goal_ids.begin(), t.pinned_goal_ids.end(), goal_id) != t.pinned_goal_ids.end()) return true;
    if (t.pinned_goal_ids.size() >= 5) return false;
    t.pinned_goal_ids.push_back(goal_id);
    return true;
}

namespace interim {

namespace {
// Shared gate for the build sync, the quest sync and the offline intake. All three use the warrior
// key, to make an idempotency key or to look up the stored items.
bool backed_with_key(const RegionManager::PlayerSession& s) { return s.vesk_backed && !s.warrior_key.empty(); }
}  // namespace

void flush_session_build_sync(RegionManager& hub, RegionManager::PlayerSession& s) {
    if (!s.build_sync_pending) return;
    // The exchange hands the event to the hub and leaves a blank one in the session, so the next
    // change starts with a fresh key. The cool-down starts here, when an event is really queued,
    // and not when a change is noted.
    hub.sync_events.push_back(std::exchange(s.pending_build_sync, VeskSyncEvent{}));
    s.build_sync_pending = false;
    s.build_sync_cooldown = 1.0f;
}

// Changes made during the cool-down share one event. With the cool-down at 0 the first call queues
// its event at once and sets 1.0; two more calls at 0.6 create one pending event and reuse its
// key. That event then waits for a flush, either from a later call here once the cool-down has run
// out or from a direct call to flush_session_build_sync.
void emit_vault_and_armory_sync(RegionManager& hub, RegionManager::PlayerSession& s) {
    if (!backed_with_key(s)) return;
    if (!s.build_sync_pending) {
        s.pending_build_sync = VeskSyncEvent{};
        s.pending_build_sync.idempotency_key = hub.next_sync_key("build", s.warrior_key);
        s.build_sync_pending = true;
    }
    if (s.build_sync_cooldown <= 0.0f) flush_session_build_sync(hub, s);
}

void deliver_pending_warrior_intake(RegionManager& hub, RegionManager::PlayerSession& s) {
    ArenaSim* region = hub.region_sim(s.region_id);
    // Leaving before the offline intake is touched keeps those items stored under the warrior key
    // until the player stands in a live region.
    if (region == nullptr) return;
    if (backed_with_key(s)) {
        auto it = hub.offline_warrior_intake.find(s.warrior_key);
        if (it != hub.offline_warrior_intake.end()) {
            // The offline items go behind those already queued, and the stored entry is erased
            // once copied, so a later sweep cannot deliver them twice.
            s.delivery_queue.insert(s.delivery_queue.end(), it->second.begin(), it->second.end());
            hub.offline_warrior_intake.erase(it);
        }
    }
    // Compacts the queue in place. Items the intake refuses slide to the front in their old order,
    // and the resize drops the rest. If A, B and C are queued and only B is taken, A and C remain
    // and kept is 2. Since kept never passes i, no unread item is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < s.delivery_queue.size(); ++i) {
        if (!region->push_player_intake_item(s.player_id, s.delivery_queue[i])) s.delivery_queue[kept++] = s.delivery_queue[i];
    }
    s.delivery_queue.resize(kept);
}

void flush_intake_into_session_vault(RegionManager& hub, RegionManager::PlayerSession& s, ArenaSim& region) {
    std::array<InventoryItem, 10>* intake = region.find_player_intake_mut(s.player_id);
    if (intake == nullptr) return;
    bool banked = false;
    for (InventoryItem& item : *intake) {
        // Category 0 marks an empty intake place, and resetting a banked item below frees its
        // place in the same way.
        if (item.category == 0) continue;
        if (s.vault.size() >= hub::kSessionVaultCap) break;
        s.vault.push_back(item);
        item = InventoryItem{};
        banked = true;
    }
    // Nothing moved means no vault resend and no build sync, so calling this with an empty intake
    // or a full vault costs no traffic.
    if (!banked) return;
    s.vault_resend = true;
    emit_vault_and_armory_sync(hub, s);
}

void enqueue_quest_sync_for_player(RegionManager& hub, uint64_t player_id, bool force) {
    hub.quest_syncs.push_back(RegionManager::PlayerQuestSync{player_id, force});
}

// Unlike the build sync this has no pending slot or cool-down: each call for a backed session
// queues its own event with a new key.
void emit_quest_state_vesk_sync(RegionManager& hub, const RegionManager::PlayerSession& s) {
    if (!backed_with_key(s)) return;
    VeskSyncEvent e{};
    e.idempotency_key = hub.next_sync_key("quest", s.warrior_key);
    hub.sync_events.push_back(std::move(e));
}

void enqueue_loot_roll_sync_for_players(RegionManager&, const std::vector<uint64_t>&) {
    // Loot roll views arrive with the loot services.
}

void resolve_loot_roll(RegionManager&, RegionManager::PartyLootRoll& roll) {
    // Only the lowest bit is set and the others are kept. Resolving the same roll again just puts
    // the linger time back to 3 seconds.
    roll.resolved |= 1;
    roll.linger_s = 3.0f;
}

void step_active_trades(RegionManager&) {
    // Trade range and combat checks arrive with the trade services.
}

void spawn_corpse_loot_container(RegionManager& hub, uint64_t region_id, const Vec3& pos, uint64_t credited) {
    RegionManager::CorpseLootContainer c{};
    c.id = hub.next_loot_container_id++;
    c.region_id = region_id;
    c.position = pos;
    c.viewers.push_back(credited);
    hub.loot_containers.push_back(std::move(c));
}

void cancel_trade_for_player(RegionManager& hub, uint64_t player_id) {
    // A trade with settlement pending stays in the list. The player's own session drops its trade
    // and invite ids either way, and a player without a session still has the open trades removed.
    std::erase_if(hub.trade_sessions, [&](const RegionManager::TradeSession& t) {
        return t.settlement_pending == 0 && (t.player_a == player_id || t.player_b == player_id);
    });
    if (RegionManager::PlayerSession* s = hub.find_session(player_id)) {
        s->trade_id = 0;
        s->trade_invite_id = 0;
    }
}

void leave_crew(RegionManager& hub, uint64_t player_id) {
    auto pc = hub.player_crews.find(player_id);
    if (pc == hub.player_crews.end()) return;
    // The id is copied before the erase, which invalidates the iterator. The player's entry goes
    // first, so the player is free of the crew even when the crew record itself is not found.
    const uint32_t crew_id = pc->second;
    hub.player_crews.erase(pc);
    auto it = hub.crews.find(crew_id);
    if (it == hub.crews.end()) return;
    RegionManager::CrewGroup& crew = it->second;
    std::erase(crew.members, player_id);
    if (crew.members.empty()) {
        hub.crews.erase(it);
        return;
    }
    // The longest-standing entry in the member list takes over: with members 7, 9 and 12 and
    // leader 7 leaving, 9 leads. The empty case has returned above, so front() has an element to
    // read.
    if (crew.leader == player_id) crew.leader = crew.members.front();
}

void apply_armor_slots_to_build(SavedBuildConfig& build, uint8_t armour_kind) {
    for (uint8_t& bone : build.boneArmor) bone = armour_kind;
}

std::array<ActionSlotSpec, kClassActionCount> build_default_actions_for_weapon(WeaponKind, WeaponKind) {
    return {};
}

std::vector<CustomClassConfig> make_default_custom_classes() {
    std::vector<CustomClassConfig> classes(5);
    for (size_t i = 0; i < classes.size(); ++i) {
        classes[i].enabled = 1;
        classes[i].build.has_build = 1;
        // The class index is used directly as the weapon's enum value, 0 to 4, so reordering
        // WeaponKind changes which weapon each default class carries.
        classes[i].build.mainWeapon = static_cast<WeaponKind>(i);
    }
    return classes;
}

}  // namespace interim

// Interim: the backend's player state as far as the hub step needs it (the
// vault and the build); the whole answer is applied by the backend bridge
// when it is built. Nothing of a refused answer is applied.
void RegionManager::apply_authoritative_vesk_build(uint64_t player_id, const std::string& warrior_key,
                                                   LoadoutId loadout, const SavedBuildConfig* saved_build,
                                                   const std::vector<InventoryItem>* vault) {
    PlayerSession* s = find_session(player_id);
    // The key must match as well as the player id, so an answer for another warrior does not land
    // in this session.
    if (s == nullptr || s->warrior_key != warrior_key || warrior_key.empty()) return;
    // The fetch is closed before the loadout is checked. An answer with an out-of-range loadout
    // therefore still ends the wait, though its vault and build are ignored.
    s->crypt_fetch_in_flight = false;
    s->crypt_fetch_started = true;
    s->crypt_fetch_wait = 0.0f;
    if (loadout >= kLoadoutCount) return;
    // A null vault leaves the session's own vault as it is, while an empty one clears it. A list
    // longer than the cap keeps its first items.
    if (vault != nullptr) {
        const size_t n = std::min(vault->size(), hub::kSessionVaultCap);
        s->vault.assign(vault->begin(), vault->begin() + static_cast<std::ptrdiff_t>(n));
        s->vault_resend = true;
    }
    s->hydrated = true;
    const bool has_saved = saved_build != nullptr && saved_build->has_build != 0;
    ArenaSim* region = region_sim(s->region_id);
    // The build goes straight in only when the region exists, allows it and accepts it. Any other
    // outcome falls through to the deferred fields below, which hold the build by value together
    // with the key it belongs to.
    if (region != nullptr && region->can_defer_authoritative_build(player_id) &&
        region->apply_authoritative_build(player_id, loadout, has_saved ? saved_build : nullptr)) {
        s->build_applied = true;
        s->loadout = loadout;
        s->synced_loadout = loadout;
        s->has_saved_build = has_saved;
        return;
    }
    s->deferred_build_pending = true;
    s->deferred_build_warrior_key = warrior_key;
    s->deferred_loadout = loadout;
    s->deferred_saved_build = has_saved ? *saved_build : SavedBuildConfig{};
}

bool RegionManager::append_to_session_vault(PlayerSession& s, ArenaSim* region, const InventoryItem& item) {
    if (s.vault.size() < hub::kSessionVaultCap) {
        s.vault.push_back(item);
        s.vault_resend = true;
        return true;
    }
    // A full vault: the intake overflow path, and what the intake cannot take
    // waits in the delivery queue for the next sweep; nothing is lost.
    if (region == nullptr || !region->push_player_intake_item(s.player_id, item)) s.delivery_queue.push_back(item);
    // False means the item is not in the vault, but it is already held in the intake or the queue,
    // so a caller that adds it again would duplicate it.
    return false;
}

namespace {
// Null until a hook is set, which makes the cash-in do nothing. The pointer is shared by all hubs
// in the process, so a test should set it back to null afterwards.
void (*g_cash_in_hook)(uint64_t, int) = nullptr;
}

namespace interim {

void cash_in_ship_cargo_at_dock(RegionManager&, uint64_t player_id, int dock) {
    if (g_cash_in_hook != nullptr) g_cash_in_hook(player_id, dock);
}

void set_cargo_cash_in_hook_for_test(void (*hook)(uint64_t, int)) { g_cash_in_hook = hook; }

}  // namespace interim

}  // namespace tw
