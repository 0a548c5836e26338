// The hub's side of the build, vault and quest-state sync: idempotency keys
// and loadout sequences, the per-session one-second rate limit, the merge of
// build-only events per warrior, the "equip"/"loadout" and "quest" events,
// the vault guard and banking the intake into the vault.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "server/hub/travel/region_manager.h"
#include "server/hub/backend/sync_json.h"
#include "server/hub/economy/economy_rules.h"
#include "shared/items/item_identity.h"

namespace tw {

namespace {

// Takes snapshots of a session's build, vault and quest progress and passes them through two
// stages on the way to sync_events. The emitters fill an event with a fresh key and sequence, the
// session holds it while its cooldown runs, and the outgoing queue folds it into the warrior's
// newest waiting event if that one is build-only. Folding overwrites fields, so events with gains
// or losses are kept apart. The vault functions change the session first and emit afterwards, so
// that the snapshot includes the change.
constexpr char kVaultSyncingLine[] = "Devevivuzavi Vault still syncing - items kept safely in Intake Throat.";
// The count is plain text, so a change of hub::kSessionVaultCap has to be carried over here by
// hand.
constexpr char kVaultFullLine[] = "Vault is full (256/256) - excess spoils remain unbanked.";
constexpr uint8_t kStackBits = 0x7F;

// Reads the value as signed, so one with the top bit set, such as 0xFFFFFFFF, means "not given",
// while 0 is a real value.
bool not_negative(uint32_t v) { return static_cast<int32_t>(v) >= 0; }

// The merge both the queue and the session's held event share.
void merge_build_fields(VeskSyncEvent& into, const VeskSyncEvent& e) {
    const uint64_t seq_before = into.loadout_seq;
    if (not_negative(e.equipped_loadout)) into.equipped_loadout = e.equipped_loadout;
    if (e.loadout_seq != 0) into.loadout_seq = std::max(into.loadout_seq, e.loadout_seq);
    // An empty string means the event does not carry the field, so the held text stays. The text
    // "null" is not empty and does replace it.
    for (auto field : {&VeskSyncEvent::build_config_json, &VeskSyncEvent::armory_stands_json,
                       &VeskSyncEvent::custom_classes_json, &VeskSyncEvent::field_sack_slots_json,
                       &VeskSyncEvent::vault_json, &VeskSyncEvent::custody_json}) {
        if (!(e.*field).empty()) into.*field = e.*field;
    }
    if (not_negative(e.hearth_bind)) into.hearth_bind = e.hearth_bind;
    // Quest state from an older event must not undo newer progress: with 200 held, an event
    // numbered 150 leaves it alone.
    if (!e.quest_state_json.empty() && e.loadout_seq >= seq_before) into.quest_state_json = e.quest_state_json;
    into.idempotency_key = e.idempotency_key;
}

// An item counts as at least one: 0 and 1 both give 1, and 0x85 gives 5 once the top bit is masked
// off.
uint8_t stack_of(uint8_t count) {
    const uint8_t n = count & kStackBits;
    return n <= 1 ? 1 : n;
}

}  // namespace

// Joins prefix, subject, server instance and counter, as in "equip:w1:hubA:7". The counter rises
// on each call, so the same prefix and subject still give a new key.
std::string RegionManager::next_sync_key(std::string_view prefix, std::string_view subject) {
    ++sync_key_counter;
    std::string key(prefix);
    key += ':';
    key += subject.empty() ? std::string_view("anon") : subject;
    key += ':';
    key += server_instance_id;
    key += ':';
    key += std::to_string(sync_key_counter);
    return key;
}

uint64_t RegionManager::next_loadout_seq() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    // Strictly rising even when the wall clock stalls or steps back: after 5,000 a clock reading
    // of 4,990 gives 5,001.
    loadout_seq = std::max<uint64_t>(us > 0 ? static_cast<uint64_t>(us) : 0, loadout_seq + 1);
    return loadout_seq;
}

// True when nothing in the event is a one-time change. Merging overwrites and does not add, so a
// new VeskSyncEvent field that holds a gain, loss or unlock must be tested here or merging could
// lose it.
bool RegionManager::is_pure_build_sync_event(const VeskSyncEvent& e) {
    for (int32_t c : {e.gold, e.linen, e.bone_dust, e.iron, e.earth, e.wind, e.fire, e.aether, e.earth_shard,
                      e.wind_shard, e.fire_shard, e.aether_shard, e.kills, e.deaths, e.trophy_skulls}) {
        if (c != 0) return false;
    }
    return !e.mark_equipped_bloodied && e.unlock_bling_slug.empty() && e.sea_chart_tier.empty() &&
           e.cursed_drop_name.empty() && e.relic_tomb_id.empty();
}

void RegionManager::enqueue_coalesced_build_sync(VeskSyncEvent e) {
    if (!is_pure_build_sync_event(e) || e.warrior_id.empty()) {
        sync_events.push_back(std::move(e));
        return;
    }
    // Searches from the newest event back and stops at the warrior's first one. If that carries
    // gains, the new event is appended, so a build never moves ahead of them: with A build, A
    // gold, B build waiting, another A build becomes the fourth.
    for (auto it = sync_events.rbegin(); it != sync_events.rend(); ++it) {
        if (it->warrior_id != e.warrior_id) continue;
        if (!is_pure_build_sync_event(*it)) break;
        VeskSyncEvent& q = *it;
        q.warrior_name = e.warrior_name;
        if (e.first_rise_completed) q.first_rise_completed = true;
        merge_build_fields(q, e);
        if (e.has_vanity_loadout) {
            q.has_vanity_loadout = true;
            q.vanity_crown_wire_id = e.vanity_crown_wire_id;
            q.vanity_mantle_wire_id = e.vanity_mantle_wire_id;
            q.vanity_bling_mask = e.vanity_bling_mask;
            q.vanity_hide_helm_when_safe = e.vanity_hide_helm_when_safe;
        }
        return;
    }
    sync_events.push_back(std::move(e));
}

// The first event goes out at once and starts the cooldown. Later ones within it collect in a
// single held event.
void RegionManager::queue_session_build_sync(PlayerSession& s, VeskSyncEvent e) {
    if (s.build_sync_cooldown <= 0.0f) {
        enqueue_coalesced_build_sync(std::move(e));
        s.build_sync_pending = false;
        s.build_sync_cooldown = hub::kBuildSyncCooldownS;
        return;
    }
    if (!s.build_sync_pending) {
        s.pending_build_sync = std::move(e);
        s.build_sync_pending = true;
        return;
    }
    merge_build_fields(s.pending_build_sync, e);
}

// Does not test the cooldown itself, so the caller picks the moment. Sending restarts the
// cooldown; with nothing held it is left as it was.
void RegionManager::flush_session_build_sync(PlayerSession& s) {
    if (!s.build_sync_pending) return;
    s.build_sync_pending = false;
    s.build_sync_cooldown = hub::kBuildSyncCooldownS;
    enqueue_coalesced_build_sync(std::exchange(s.pending_build_sync, VeskSyncEvent{}));
}

void RegionManager::emit_vault_and_armory_sync(PlayerSession& s, const CombatantState* state, bool include_build,
                                               bool loadout_kind) {
    if (!s.vesk_backed || s.warrior_key.empty()) return;
    // A trade settlement carries its own vault contents, so no snapshot goes out beside one that
    // is pending for the player or the warrior.
    if (player_has_pending_trade_settle(s.player_id) || warrior_has_pending_trade_settle(s.warrior_key)) return;
    const bool with_build = include_build && state != nullptr;
    if (!with_build && !s.vault_loaded) return;
    VeskSyncEvent e{};
    e.loadout_seq = next_loadout_seq();
    e.idempotency_key = next_sync_key(loadout_kind ? "loadout" : "equip", s.warrior_key);
    e.warrior_id = s.warrior_key;
    e.warrior_name = s.display_name;
    // Until the vault has loaded these fields stay empty, which the merge reads as "not carried",
    // so unloaded stores are not reported as the warrior's.
    if (s.vault_loaded) {
        e.armory_stands_json = serialize_armory_stands_json(s.armory_stands);
        e.custom_classes_json = serialize_custom_classes_json(s.custom_classes);
        e.field_sack_slots_json = serialize_field_sack_slots_json(s.class_slots);
        e.vault_json = serialize_vault_json(s.vault);
        e.hearth_bind = static_cast<uint32_t>(s.hearth_bind);
        // The custody stores go along once they hold anything, and until the
        // backend has been told they are empty again.
        const bool custody_held = hub::custody_held(s);
        if (custody_held || s.custody_on_backend) {
            e.custody_json = serialize_custody_json(s.bound_ossuary, s.unbound_custody, s.mythic_cleanse_counter);
            // Records what this event says at the time it is queued, without waiting for an
            // answer.
            s.custody_on_backend = custody_held;
        }
    }
    e.quest_state_json = serialize_session_quest_state_json(s);
    if (with_build) {
        s.synced_loadout = state->loadout;
        s.custom_build = state->custom_class != 0;
        e.equipped_loadout = state->loadout;
        // "null" rather than an empty string, so that merging wipes a custom build still waiting
        // in an earlier event.
        e.build_config_json = (loadout_kind || state->custom_class == 0)
                                  ? std::string("null")
                                  : serialize_saved_build_json(export_saved_build_from_state(*state, nullptr));
    }
    queue_session_build_sync(s, std::move(e));
}

void RegionManager::emit_personal_crypt_build_sync(PlayerSession& s, const CombatantState* state, bool loadout_kind) {
    emit_vault_and_armory_sync(s, state, true, loadout_kind);
}

// The order matters: a pending trade settlement blocks even the sandbox and unbacked players, who
// otherwise pass. A backed player outside the sandbox must also wait for the vault to load.
bool RegionManager::can_mutate_player_vault(const PlayerSession& s) const {
    if (player_has_pending_trade_settle(s.player_id)) return false;
    if (s.warrior_key.empty()) return true;
    if (warrior_has_pending_trade_settle(s.warrior_key)) return false;
    if (!s.vesk_backed) return true;
    if (local_sandbox) return true;
    return s.vault_loaded;
}

void RegionManager::queue_system_line(uint64_t player_id, std::string text) {
    PlayerChatRelay line{};
    line.player_id = player_id;
    line.relay.channel = ChatChannel::System;
    line.relay.text = std::move(text);
    chat_relays.push_back(std::move(line));
}

bool RegionManager::flush_intake_into_session_vault(uint64_t player_id, PlayerSession& s, ArenaSim& region,
                                                    bool announce) {
    if (s.trade_id != 0) return false;
    if (!can_mutate_player_vault(s)) {
        if (announce) queue_system_line(player_id, kVaultSyncingLine);
        return false;
    }
    // This takes the items out of the region, so from here each real item must end in the vault or
    // in overflow.
    std::vector<InventoryItem> taken = region.flush_player_intake(player_id);
    if (taken.empty()) return false;
    std::vector<InventoryItem> overflow;
    uint32_t banked = 0;
    for (InventoryItem item : taken) {
        if (item.category == 0) continue;
        // Resolved before stacking, because stacks are matched by definition id as well as
        // subtype.
        if (item.itemDefId == 0) item.itemDefId = resolve_intrinsic_item_def_id(item);
        uint8_t n = stack_of(item.count);
        item.count = n;
        if (item.category == kCategoryStackable) {
            bool any = false;
            for (InventoryItem& v : s.vault) {
                if (n == 0) break;
                if (v.category != kCategoryStackable || v.subtype != item.subtype || v.itemDefId != item.itemDefId)
                    continue;
                const uint8_t have = v.count & kStackBits;
                if (have >= kStackMax) continue;
                // Fills the room left in this stack. If kStackMax were 20, 15 units meeting a
                // stack of 12 would move 8 and carry 7 on.
                const uint8_t moved = std::min<uint8_t>(n, static_cast<uint8_t>(kStackMax - have));
                v.count = static_cast<uint8_t>(have + moved);
                n = static_cast<uint8_t>(n - moved);
                any = true;
            }
            while (n > 0 && s.vault.size() < hub::kSessionVaultCap) {
                InventoryItem part = item;
                part.count = std::min(n, kStackMax);
                n = static_cast<uint8_t>(n - part.count);
                s.vault.push_back(part);
                any = true;
            }
            if (n > 0) {
                InventoryItem rest = item;
                rest.count = n;
                overflow.push_back(rest);
            }
            // Counts intake items, not units, and a partly banked stack counts too.
            if (any) ++banked;
        } else if (s.vault.size() < hub::kSessionVaultCap) {
            s.vault.push_back(item);
            ++banked;
        } else {
            overflow.push_back(item);
        }
    }
    if (overflow.empty()) {
        if (banked == 0) return false;
        // The lock mask is cleared just when the whole intake was banked.
        s.intake_lock_mask = 0;
    } else {
        region.restore_player_intake_overflow(player_id, overflow, &s.delivery_queue);
        // A vault that took nothing stays silent, so repeated attempts do not repeat the line.
        if (announce && banked > 0) queue_system_line(player_id, kVaultFullLine);
        if (banked == 0) return false;
    }
    s.vault_resend = true;
    if (announce) {
        if (const CombatantState* c = region.find_player_combatant(player_id)) {
            CombatEventMsg ev{};
            ev.kind = CombatEventKind::SpoilsAutoBanked;
            ev.actor_id = c->entity_id;
            ev.target_id = c->entity_id;
            ev.pos = region.combatant_world_pos(*c);
            // The byte stops at 255 while value keeps the count: 300 items give 255 and 300.0.
            ev.detail = static_cast<uint8_t>(std::min<uint32_t>(banked, 255));
            ev.value = static_cast<float>(banked);
            events.push_back(RegionEvent{s.region_id, ev});
        }
    }
    const CombatantState* base = player_own_base_build(region, player_id);
    emit_vault_and_armory_sync(s, base, base != nullptr, false);
    // False can also mean partly banked, so it does not show that the vault is unchanged.
    return overflow.empty();
}

// Adds the item as its own entry without topping up stacks. False means it was placed in the
// intake or the delivery queue, so the caller must not hand it out again.
bool RegionManager::append_to_session_vault(PlayerSession& s, ArenaSim* region, const InventoryItem& item) {
    if (s.vault.size() < hub::kSessionVaultCap && can_mutate_player_vault(s)) {
        s.vault.push_back(item);
        s.vault_resend = true;
        emit_vault_and_armory_sync(s, nullptr, false, false);
        return true;
    }
    // A full or frozen vault: the intake, and what the intake cannot take waits
    // in the delivery queue for the next sweep; nothing is lost.
    if (region == nullptr || !region->push_player_intake_item(s.player_id, item)) s.delivery_queue.push_back(item);
    return false;
}

std::string RegionManager::serialize_session_quest_state_json(const PlayerSession& s) const {
    return serialize_quest_state_json(s.goal_tracker);
}

// Carries no vault or build fields, so unlike the vault sync it needs neither a loaded vault nor
// the absence of a pending trade.
void RegionManager::emit_quest_state_vesk_sync(PlayerSession& s) {
    if (!s.vesk_backed || s.warrior_key.empty()) return;
    VeskSyncEvent e{};
    e.idempotency_key = next_sync_key("quest", s.warrior_key);
    e.warrior_id = s.warrior_key;
    e.warrior_name = s.display_name;
    // The merge compares this number, so without it the quest state would lose to any numbered
    // event already held.
    e.loadout_seq = next_loadout_seq();
    e.quest_state_json = serialize_session_quest_state_json(s);
    queue_session_build_sync(s, std::move(e));
}

bool RegionManager::apply_hydrated_quest_state_json(PlayerSession& s, std::string_view text) {
    return parse_quest_state_json(text, s.player_id, s.goal_tracker);
}

}  // namespace tw
