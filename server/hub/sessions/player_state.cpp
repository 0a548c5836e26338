// The backend's player state applied to a session (guild, wallet, outlaw
// standing, stands, classes, field sack, vault, hearth, cosmetics, quest state
// and last the build), the items that waited for a warrior while it was away,
// and the standing setters the state and the hub step use.
#include <algorithm>
#include <cstdio>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/sessions/player_join.h"
#include "server/hub/travel/region_manager.h"
#include "shared/base/log_text.h"

namespace tw {

namespace {

constexpr uint8_t kOwnableCrowns = 4;  // crowns 1-4 by bits 0-3
// Shares the 16-bit ownership mask with the crowns, at bit 8. The backend's bits pass through
// kOwnedCrownsMask first, so that filter must let this bit through or owned_vanity drops the
// mantle.
constexpr uint16_t kMantleOwnedBit = 0x100;
// Exclusive upper bound for the wire value before it is cast to HearthBindKind: 0 to 4 pass, 5 is
// ignored.
constexpr uint8_t kHearthBindKindCount = 5;

// A name alone is enough to count, so a stand that is named but has no build still overwrites the
// session's copy.
bool stand_given(const SavedBuildConfig& b) { return b.has_build != 0 || b.standName[0] != '\0'; }

}  // namespace

// Starts from an empty loadout and copies over what the masks prove, so an unowned piece falls
// back to none without refusing the rest. With crowns 0x105 (bits 0, 2 and 8), crown 3 and mantle
// 1 pass, while crown 2 becomes 0.
VanityLoadout owned_vanity(const VanityLoadout& v, uint16_t crowns, uint32_t bling) {
    VanityLoadout out{};
    if (v.crownWireId != 0 && is_crown_owned(crowns, v.crownWireId)) out.crownWireId = v.crownWireId;
    if (v.mantleWireId == 1 && (crowns & kMantleOwnedBit) != 0) out.mantleWireId = 1;
    out.blingMask = v.blingMask & bling & kOwnedBlingMask;
    out.hideHelmWhenSafe = v.hideHelmWhenSafe & 1u;
    return out;
}

// FNV-1a over the key's bytes, 32 bits wide. 0 is reserved for "no guild", so a hash that comes
// out as 0 is moved to 1 and a real key never reads as guildless.
uint32_t guild_id_of_key(std::string_view key) {
    if (key.empty()) return 0;
    uint32_t h = 0x811C9DC5u;
    for (const char c : key) {
        h ^= static_cast<uint8_t>(c);
        h *= 0x01000193u;
    }
    return h <= 1 ? 1 : h;
}

// Writes the standing to the session first and then copies it to the region's sim, if one is
// running. `expiry_ms` is a remaining time, not a clock reading: 90000 at hub_clock 100.0 gives an
// expiry of 190.0. A player without a session is ignored.
void RegionManager::set_player_outlaw(uint64_t player_id, uint8_t brand, uint32_t bounty, uint64_t expiry_ms,
                                      bool keep_expiry) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    s->outlaw_level = brand;
    s->outlaw_bounty = bounty;
    if (brand != kOutlawBrandNone) {
        s->outlaw_cleared_at = -1.0;
        // keep_expiry preserves a deadline that is already running; with none running (0 or less)
        // a new one is set anyway, so a brand does not stay without an end.
        if (!keep_expiry || s->outlaw_expiry <= 0.0) {
            const uint64_t ms = expiry_ms == 0 ? kOutlawBrandDefaultMs : expiry_ms;
            s->outlaw_expiry = hub_clock + static_cast<double>(ms) / 1000.0;
        }
    } else {
        s->outlaw_expiry = 0.0;
    }
    if (ArenaSim* region = region_sim(s->region_id)) {
        region->set_player_outlaw_state(player_id, s->outlaw_level, bounty);
    }
    outlaw_roster_counter = kOutlawRosterCalls;  // the refresh runs on the next hub step
}

// The caller supplies both the text key and its hash, and a rank counts only when both are
// present. Without a guild the player is put back to plain member, whatever rank was passed.
void RegionManager::set_player_guild_context(uint64_t player_id, const std::string& key, uint32_t guild_id,
                                             const std::string& name, uint8_t rank) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    s->guild_id = key;
    s->guild_id_hash = guild_id;
    // The backend's guild name is shown beside the player's own: cleaned as a name is.
    s->guild_tag = sanitize_chat_text(name, kChatNameMax);
    s->guild_rank = (!key.empty() && guild_id != 0) ? rank : kGuildRankMember;
    // Lower numbers outrank higher ones, so anything below kGuildRankMember is an officer. This
    // reads the rank settled on the line above and must stay after it.
    s->guild_officer = s->guild_rank < kGuildRankMember && guild_id != 0 && !key.empty();
    if (ArenaSim* region = region_sim(s->region_id)) {
        region->set_player_guild(player_id, guild_id, s->guild_tag);
        region->guild_ranks[player_id] = s->guild_rank;
    }
}

// Works out the hash itself and leaves guild_tag alone, so the region gets the new guild id
// together with the tag the session already had.
void RegionManager::set_player_guild_role(uint64_t player_id, const std::string& key, bool command) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return;
    s->guild_id = key;
    s->guild_id_hash = guild_id_of_key(key);
    s->guild_officer = command;
    s->guild_rank = command && !key.empty() ? kGuildRankOfficer : kGuildRankMember;
    if (ArenaSim* region = region_sim(s->region_id)) {
        region->set_player_guild(player_id, s->guild_id_hash, s->guild_tag);
        region->guild_ranks[player_id] = s->guild_rank;
    }
}

// A player without a session reads as 0, as do the bounty and wallet readers below; a caller that
// must tell "absent" from "zero" has to look up the session.
uint8_t RegionManager::player_outlaw_brand(uint64_t player_id) const {
    const PlayerSession* s = find_session(player_id);
    return s == nullptr ? 0 : s->outlaw_level;
}

uint32_t RegionManager::player_outlaw_bounty_gold(uint64_t player_id) const {
    const PlayerSession* s = find_session(player_id);
    return s == nullptr ? 0 : s->outlaw_bounty;
}

uint32_t RegionManager::player_wallet_gold(uint64_t player_id) const {
    const PlayerSession* s = find_session(player_id);
    return s == nullptr ? 0 : s->wallet_gold;
}

// Replaces the balance outright and is not a delta, so a caller that adds or spends has to compute
// the new total first.
void RegionManager::set_player_wallet_gold(uint64_t player_id, uint32_t gold) {
    if (PlayerSession* s = find_session(player_id)) s->wallet_gold = gold;
}

// The pointer reaches into the session itself, so it must not be kept beyond the session's life.
goals::GoalTracker* RegionManager::find_player_goal_tracker(uint64_t player_id) {
    PlayerSession* s = find_session(player_id);
    return s == nullptr ? nullptr : &s->goal_tracker;
}

// Crown 0 means none and needs no ownership. The upper bound matters because higher bits of the
// mask have other uses: without it crown 9 would test bit 8, the mantle's.
bool is_crown_owned(uint16_t owned_mask, uint8_t crown) {
    if (crown == 0) return true;
    return crown <= kOwnableCrowns && ((owned_mask >> (crown - 1)) & 1u) != 0;
}

// Two caps apply: a new warrior is refused when the map is full, a known one when its own queue is
// full, so a full map still accepts items for warriors already in it. On false nothing was stored
// and the item remains the caller's concern.
bool RegionManager::queue_offline_delivery(const std::string& warrior_key, const InventoryItem& item) {
    auto it = offline_warrior_intake.find(warrior_key);
    if ((it == offline_warrior_intake.end() && offline_warrior_intake.size() >= hub::kOfflineDeliveryWarriorCap) ||
        (it != offline_warrior_intake.end() && it->second.size() >= hub::kOfflineDeliveryPerWarriorCap)) {
        ++refused_offline_deliveries;
        std::fprintf(stderr, "[hub] offline delivery for warrior '%s' refused: queue full\n",
                     escape_log_text(warrior_key).c_str());
        return false;
    }
    // Creates the queue on a warrior's first item. It comes after the cap checks so that a refusal
    // leaves no empty entry taking up a place.
    offline_warrior_intake[warrior_key].push_back(item);
    return true;
}

// Empties the session's own queue first, then the one stored under the warrior key, which applies
// to backed sessions alone. Without a running region nothing is touched and the items go on
// waiting.
void RegionManager::deliver_pending_warrior_intake(PlayerSession& s) {
    if (region_sim(s.region_id) == nullptr) return;
    deliver_inventory_queue_for_session(s, s.delivery_queue);
    if (!s.vesk_backed || s.warrior_key.empty()) return;
    auto it = offline_warrior_intake.find(s.warrior_key);
    if (it == offline_warrior_intake.end()) return;
    deliver_inventory_queue_for_session(s, it->second);
    // Items that could not be handed over stay queued for the next call; the entry goes once its
    // queue is empty. The delivery must not erase the entry itself, since `it` is used after it.
    if (it->second.empty()) offline_warrior_intake.erase(it);
}

// The result speaks of the build alone: true when it was applied or deferred, false otherwise,
// even if all the other state was taken. A caller must not read false as "answer rejected".
bool RegionManager::apply_authoritative_vesk_build(const CryptBuildFetchResult& a) {
    PlayerSession* s = find_session(a.player_id);
    if (s == nullptr) return false;
    const std::string& key = a.warrior_key;
    // 2. A settlement that names the warrior rewrites its stores: this answer is stale.
    if (!key.empty() && warrior_has_pending_trade_settle(key)) {
        // The flags belong to the warrior now in the session, so an answer for a previous one must
        // not end the fetch still running for the current one.
        if (s->warrior_key == key) {
            s->crypt_fetch_in_flight = false;
            s->crypt_fetch_wait = 0.0f;
            s->crypt_refetch_countdown = 0.0f;
            s->vault_loaded = false;
        }
        return false;
    }
    // 3-4. Fetch bookkeeping, then only an answer for this backed warrior counts.
    if (s->warrior_key == key) {
        s->crypt_fetch_in_flight = false;
        s->crypt_fetch_started = true;
        s->crypt_fetch_wait = 0.0f;
        s->crypt_refetch_countdown = 0.0f;
    }
    if (!s->vesk_backed || key.empty() || s->warrior_key != key) return false;
    const uint64_t player = a.player_id;
    ArenaSim* region = region_sim(s->region_id);

    // 5-7. Guild, wallet, outlaw standing.
    const uint32_t guild = guild_id_of_key(a.guild_id);
    set_player_guild_context(player, a.guild_id, guild, a.guild_tag, a.guild_id.empty() ? kGuildRankMember : a.guild_rank);
    s->wallet_gold = a.inventory_gold;
    // The brand's remaining time comes fresh from the backend, hence keep_expiry is false; a
    // branded answer with 0 ms gets the default length.
    set_player_outlaw(player, a.outlaw_branded ? kOutlawBranded : kOutlawBrandNone, a.unpaid_blood_fine_gold,
                      a.brand_expires_in_ms, false);

    // 8-12. Stands, classes, field sack.
    if (a.has_armory_stands) {
        for (size_t i = 0; i < s->armory_stands.size(); ++i) {
            // Stands merge slot by slot: a blank entry in the answer leaves the session's stand as
            // it is.
            if (stand_given(a.armory_stands[i])) s->armory_stands[i] = a.armory_stands[i];
        }
        s->vault_resend = true;
    }
    bool classes_replaced = false;
    // Classes sent by the backend win over those derived from stands. Entries that are disabled or
    // lack a build are dropped, and if none remain the list is built from the stands, which must
    // therefore be merged first.
    if (a.has_custom_classes && !a.custom_classes.empty()) {
        std::vector<CustomClassConfig> kept;
        for (const CustomClassConfig& c : a.custom_classes) {
            if (c.enabled != 0 && c.build.has_build != 0 && kept.size() < kMaxCustomClasses) kept.push_back(c);
        }
        s->custom_classes = kept.empty() ? make_custom_classes_from_stands(s->armory_stands) : std::move(kept);
        classes_replaced = true;
    } else if (a.has_armory_stands) {
        s->custom_classes = make_custom_classes_from_stands(s->armory_stands);
        classes_replaced = true;
    }
    if (classes_replaced) {
        ++s->class_revision;
        s->class_resend_countdown = 3;
    }
    if (a.has_field_sack_slots) s->class_slots = a.field_sack_slots;
    // Runs even when the answer carried no slots, because the class list may just have changed
    // length. The active index gets the same care: index 4 with 3 classes left goes back to 0.
    sanitize_session_field_sack(s->class_slots, s->custom_classes.size());
    if (s->active_class >= s->custom_classes.size()) s->active_class = 0;
    if (region != nullptr) {
        region->sync_player_custom_classes(player, s->custom_classes, s->class_slots, s->active_class,
                                           !a.has_custom_classes);
    }

    // 13-17. Vault, custody stores, hearth, cosmetics, first rise.
    if (a.has_vault) {
        const size_t n = std::min(a.vault_items.size(), hub::kSessionVaultCap);
        s->vault.assign(a.vault_items.begin(), a.vault_items.begin() + static_cast<std::ptrdiff_t>(n));
        s->vault_resend = true;
    }
    if (a.has_custody) {
        // The stores as the backend keeps them; each hold item stands for a crate aboard.
        const size_t hold = static_cast<size_t>(UnboundCustodyKind::ShipCargoHold);
        // Must be taken before the stores are overwritten below. The signed difference is what
        // moves: 5 items in the answer against 3 in the session adds 2 crates, 2 against 3 removes
        // one.
        const int crates = static_cast<int>(a.custody_stores[hold].size()) - static_cast<int>(s->unbound_custody[hold].size());
        s->bound_ossuary = a.ossuary;
        s->unbound_custody = a.custody_stores;
        s->mythic_cleanse_counter = a.cleanse_counter;
        s->custody_on_backend = true;
        if (crates != 0) move_hold_crate(*s, crates);
        s->vault_resend = true;
    }
    if (a.has_hearth_bind && a.hearth_bind < kHearthBindKindCount) {
        s->hearth_bind = static_cast<HearthBindKind>(a.hearth_bind);
        s->vault_resend = true;
        if (region != nullptr) region->set_player_hearth_bind(player, s->hearth_bind);
    }
    if (a.has_vanity) {
        // Both ownership masks are stored before the loadout is filtered, so the region is shown
        // nothing the session does not own.
        s->owned_cosmetics = a.owned_vanity_bits & kOwnedCrownsMask;
        s->owned_bling_mask = a.owned_bling_mask & kOwnedBlingMask;
        s->vanity = owned_vanity(a.vanity_loadout, s->owned_cosmetics, s->owned_bling_mask);
        if (region != nullptr) region->set_player_vanity(player, s->vanity);
    }
    // One-way: an answer without the flag does not undo a first rise already recorded here.
    if (a.first_rise_completed) s->first_rise_done = true;

    // 18-20. Quest state, then the stores are live and waiting items are handed over.
    if (a.has_quest_state && !a.quest_state_json.empty()) {
        apply_hydrated_quest_state_json(*s, a.quest_state_json);
        enqueue_quest_sync_for_player(player, false);
    }
    s->vault_loaded = true;
    s->hydrated = true;
    // With no region running this returns at once and the items stay queued, although the session
    // already counts as hydrated.
    deliver_pending_warrior_intake(*s);

    // 21-24. The build, now or once the combatant can take it.
    if (s->build_applied || region == nullptr) return false;
    const bool in_use = a.build.has_build != 0;
    // A null build pointer tells the region that there is a loadout but no saved build.
    if (region->apply_authoritative_build(player, a.equipped_loadout, in_use ? &a.build : nullptr)) {
        s->build_applied = true;
        s->deferred_build_pending = false;
        s->loadout = a.equipped_loadout;
        s->synced_loadout = a.equipped_loadout;
        s->custom_build = in_use;
        s->has_saved_build = in_use;
        return true;
    }
    // Keeps copies of the loadout and build, together with the warrior key they belong to, since
    // `a` is the caller's and may be gone when the combatant is ready.
    if (region->can_defer_authoritative_build(player)) {
        s->deferred_build_pending = true;
        s->deferred_build_warrior_key = key;
        s->deferred_loadout = a.equipped_loadout;
        s->deferred_saved_build = a.build;
        return true;
    }
    // The combatant can take the build neither now nor later, so an earlier deferral is cancelled
    // as well.
    s->deferred_build_pending = false;
    return false;
}

}  // namespace tw
