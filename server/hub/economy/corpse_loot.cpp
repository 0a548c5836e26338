// Corpse loot containers: made at a kill for the killer and its crew, with
// gold, Bone-Dust, quest tokens and often one piece of gear (put to a party
// roll when several may loot it); the claims of gold and items with their
// notices and backend events; and the rule for owning a matching item.
#include <algorithm>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"
#include "shared/items/item_identity.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

namespace {

constexpr float kContainerLifetimeS = 60.0f;
// Limits both who may loot and who takes part in a roll, since the two lists are the same.
constexpr size_t kLootersMax = 8;
constexpr size_t kSlotsMax = 8;
// Once this many rolls are open, further gear is put in the container for the first taker instead
// of waiting for a roll.
constexpr size_t kOpenRollsMax = 8;
constexpr uint32_t kQuestSigilItem = 1013;
// The notice holds gold in 16 bits. Only the number shown is capped; the wallet gets the full
// share.
constexpr uint16_t kNoticeGoldMax = 65535;

enum class Rank : uint8_t { Common, Veteran, Elite };

// Either mark is enough, and Elite is tested first: archetype 4 at pose_rate 1.3 is Elite,
// archetype 0 at the same rate is Veteran. An archetype in neither list, such as 8, is ranked by
// pose_rate alone.
Rank rank_of(const CombatantState& s) {
    const uint8_t cls = sf::mob_archetype(s);
    if (s.pose_rate >= 1.6f || cls == 4 || cls == 5 || cls == 6 || cls == 7 || cls == 9) return Rank::Elite;
    if (s.pose_rate >= 1.25f || cls == 1 || cls == 2 || cls == 3) return Rank::Veteran;
    return Rank::Common;
}


// claim_corpse_slot knows dust by this pair of category and subtype 0, so a change here must be
// made there too.
InventoryItem bone_dust(uint8_t n) {
    InventoryItem it{};
    it.category = kCategoryStackable;
    it.subtype = 0;
    it.count = n;
    it.itemDefId = kBoneDustDefId;
    return it;
}

// Swaps weapon 21 and every number above 23 for the replacement: 22 stays as it is, 24 does not.
uint8_t weapon_or(uint8_t w, uint8_t replacement) { return (w == 21 || w > 23) ? replacement : w; }

// An Elite drops its own weapon; the others drop one of four pieces picked from the two ids, so
// equal ids give the same piece. Container 10 and entity 5 give 15 % 4 = 3, the last armour piece.
InventoryItem gear_for(Rank rank, uint32_t container_id, const CombatantState& slain) {
    InventoryItem it{};
    if (rank == Rank::Elite) {
        it = builtin_weapon_item(weapon_or(slain.main_weapon, 17));
    } else {
        switch ((container_id + slain.entity_id) % 4) {
            case 0: it = builtin_weapon_item(weapon_or(slain.main_weapon, 0)); break;
            case 1: it = InventoryItem{kCategoryArmor, 2, 0x81, 1, 61462, 0}; break;
            case 2: it = InventoryItem{kCategoryOffhand, 2, 0, 1, 61451, 0}; break;
            default: it = InventoryItem{kCategoryArmor, 4, 0x80, 1, 61460, 0}; break;
        }
    }
    it.count = 1;
    // Setting the lowest bit keeps the seed odd, and so never zero, even after the cut to 16 bits.
    // Container 4 gives 68 | 1 = 69.
    it.itemSeed = static_cast<uint16_t>((container_id * 17u) | 1u);
    return it;
}

}  // namespace

// The list is fixed at the kill; joining the crew later does not add a player to it.
bool RegionManager::is_player_eligible_for_corpse(const CorpseLootContainer& c, uint64_t player_id) {
    return contains_id(c.eligible, player_id);
}

bool RegionManager::is_slot_visible_and_unclaimed_for(const CorpseLootSlot& slot, uint64_t player_id) {
    // While a roll id is set the slot is closed to all, whatever its other fields say.
    if (slot.roll_id != 0) return false;
    // A personal slot is offered to several looters at once and used up for each separately
    // through claimed_by. A shared slot is gone for everyone as soon as taken is set. For a shared
    // slot eligibility is not asked here; is_player_eligible_for_corpse answers that.
    if (slot.personal != 0) return contains_id(slot.visible_to, player_id) && !contains_id(slot.claimed_by, player_id);
    return slot.taken == 0;
}

bool RegionManager::corpse_has_loot_for(const CorpseLootContainer& c, uint64_t player_id) {
    if (c.gold != 0) return true;
    return std::any_of(c.slots.begin(), c.slots.end(),
                       [&](const CorpseLootSlot& s) { return is_slot_visible_and_unclaimed_for(s, player_id); });
}

void RegionManager::spawn_corpse_loot_container(uint64_t region_id, ArenaSim& region, const CombatantState& slain,
                                                const Vec3& position, uint64_t killer_id) {
    // 1-2. Looters: the killer's crew in this region, and the killer.
    std::vector<uint64_t> looters;
    // Looters need a live session in the region of the kill, so crew mates elsewhere get no part.
    auto in_region = [&](uint64_t p) {
        const PlayerSession* s = find_session(p);
        return s != nullptr && s->region_id == region_id;
    };
    if (const uint32_t crew = player_crew_id(killer_id); crew != 0) {
        if (auto it = crews.find(crew); it != crews.end()) {
            for (uint64_t m : it->second.members) {
                if (in_region(m) && !contains_id(looters, m)) looters.push_back(m);
            }
        }
    }
    // Adds a killer without a crew, or one the crew's list did not yield. The test for duplicates
    // keeps a killer already added from counting twice.
    if (!contains_id(looters, killer_id) && in_region(killer_id)) looters.push_back(killer_id);
    // Leaves before a container id is drawn, so nothing is created for a kill with nobody there to
    // loot it.
    if (looters.empty()) return;
    // Sorted so that the cut to eight gives the same result whatever the order in the crew: the
    // lowest ids stay.
    std::sort(looters.begin(), looters.end());
    if (looters.size() > kLootersMax) looters.resize(kLootersMax);

    // 3-5. Rank, gold and the Bone-Dust slot.
    const Rank rank = rank_of(slain);
    CorpseLootContainer c;
    c.container_id = next_loot_container_id++;
    c.region_id = region_id;
    c.position = position;
    // The name may fill its array with no terminator, so the length is bounded by the size of the
    // array.
    const std::string_view name(slain.name, strnlen(slain.name, sizeof slain.name));
    c.name = name.empty() ? "Slain Skeleton" : std::string(name);
    c.lifetime_s = kContainerLifetimeS;
    c.gold = rank == Rank::Elite ? 45 : rank == Rank::Veteran ? 23 : 17;
    c.killer_id = killer_id;
    c.eligible = looters;
    // A plain shared slot, the first in the container: whoever claims it first gets the whole
    // stack.
    CorpseLootSlot dust;
    dust.item = bone_dust(rank == Rank::Elite ? 3 : rank == Rank::Veteran ? 2 : 1);
    c.slots.push_back(dust);

    // 6. Quest tokens for the looters whose active goals want one.
    for (uint64_t p : looters) {
        const PlayerSession* s = find_session(p);
        if (s == nullptr) continue;
        for (const goals::ActiveGoalState& g : s->goal_tracker.goals) {
            if (g.status != goals::kStatusActive) continue;
            const QuestDef* q = QuestCatalog::find(g.id);
            if (q == nullptr) continue;
            // Bounds the loop by the size of the arrays for steps and progress, even if a quest
            // gives a larger step count.
            const uint8_t n = std::min<uint8_t>(q->goal.step_count, goals::kGoalStepsMax);
            for (uint8_t j = 0; j < n; ++j) {
                // In a sequential quest only the current step can ask for a token; in other modes
                // each unfinished step can.
                if (q->goal.mode == goals::kGoalModeSequential && j != g.step) continue;
                const goals::GoalStep& st = q->goal.steps[j];
                if (st.kind != goals::kEventQuestToken || st.target_a == 0) continue;
                // A required count of 0 is read as 1, so such a step still wants one token until
                // it has any progress.
                if (g.progress[j] >= std::max<uint16_t>(st.required, 1)) continue;
                // Looters who want the same quest item share one slot. If players 3 and 7 both
                // need it, the second is added to visible_to, and each can still claim a token.
                auto have = std::find_if(c.slots.begin(), c.slots.end(), [&](const CorpseLootSlot& sl) {
                    return sl.personal != 0 && sl.quest_item_id == st.target_a;
                });
                if (have != c.slots.end()) {
                    if (!contains_id(have->visible_to, p)) have->visible_to.push_back(p);
                    continue;
                }
                // Goes on rather than stopping, because a later step may want an item whose slot
                // already exists and needs no new room.
                if (c.slots.size() >= kSlotsMax) continue;
                CorpseLootSlot token;
                token.personal = 1;
                token.quest_id = g.id;
                token.quest_item_id = st.target_a;
                token.visible_to.push_back(p);
                token.item = st.target_a == kQuestSigilItem ? InventoryItem{kCategoryStackable, 0, 0, 1, kBarrowIronSigilDefId, 1}
                                                            : bone_dust(1);
                c.slots.push_back(token);
            }
        }
    }

    // 7-8. Gear, put to a roll when several may loot it.
    const bool gear = c.slots.size() < kSlotsMax &&
                      (rank != Rank::Common || region_id != kHubRegionId || looters.size() > 1 ||
                       (c.container_id & 1u) != 0);
    // Gear needs a free slot. A lone looter's Common kill in the hub region gives it only when the
    // container id is odd; a higher rank, another region or a second looter gives it each time
    // there is room.
    if (gear) {
        CorpseLootSlot slot;
        slot.item = gear_for(rank, c.container_id, slain);
        // With one looter, or too many rolls open, slot.roll_id stays 0 and the gear can be
        // claimed at once.
        if (looters.size() >= 2 && loot_rolls.size() < kOpenRollsMax) {
            PartyLootRoll roll;
            roll.roll_id = next_loot_roll_id++;
            roll.region_id = region_id;
            roll.container_id = c.container_id;
            roll.item = slot.item;
            // The container id fills the upper 32 bits, and the tick plus 131 times the roll id
            // the lower: container 3, tick 1000 and roll 2 give 3 above and 1262 below.
            roll.seed = (uint64_t{c.container_id} << 32) |
                        static_cast<uint32_t>(region.tick + roll.roll_id * 131u);
            roll.participants = looters;
            for (uint64_t p : looters) {
                const PlayerSession* s = find_session(p);
                // Ownership is recorded as it stands when the roll opens, against the gear in this
                // slot. A looter without a session counts as not owning it.
                roll.owned[p] = s != nullptr && player_already_owns_item(p, *s, &region, slot.item);
                if (s != nullptr && s->vesk_backed && !s->warrior_key.empty()) roll.warrior_keys[p] = s->warrior_key;
            }
            // Both marks are set, and either alone keeps the slot from being claimed. Clearing the
            // roll id is therefore not enough to open it; taken must be reset as well.
            slot.roll_id = roll.roll_id;
            slot.taken = 1;
            loot_rolls.push_back(std::move(roll));
        }
        c.slots.push_back(std::move(slot));
    }

    // 9. Append and show it.
    loot_containers.push_back(std::move(c));
    // looters is still whole here, because the container and the roll were given copies of it.
    enqueue_loot_roll_sync_for_players(looters);
}

// One claim pays everyone entitled who is still in the container's region, not only the player who
// asked.
bool RegionManager::claim_corpse_gold(CorpseLootContainer& c, uint64_t player_id, ArenaSim* region) {
    if (c.gold == 0) return false;
    auto in_region = [&](uint64_t p) {
        const PlayerSession* s = find_session(p);
        return s != nullptr && s->region_id == c.region_id;
    };
    std::vector<uint64_t> to;
    for (uint64_t p : c.eligible) {
        if (in_region(p)) to.push_back(p);
    }
    if (!contains_id(to, player_id) && in_region(player_id)) to.push_back(player_id);
    // Comes before the gold is cleared, so with nobody to pay it stays in the container.
    if (to.empty()) return false;
    // The order settles who gets the odd coins: the lowest ids.
    std::sort(to.begin(), to.end());
    const uint32_t gold = c.gold;
    // Cleared before paying out, so another claim on this container finds nothing and returns
    // false.
    c.gold = 0;
    const uint32_t n = static_cast<uint32_t>(to.size());
    for (uint32_t i = 0; i < n; ++i) {
        // The remainder is dealt out one coin each, so the shares add up to the whole: 23 gold for
        // four players is 5 with 3 left over, giving 6, 6, 6 and 5.
        const uint32_t share = gold / n + (i < gold % n ? 1u : 0u);
        // Happens when there are more players than coins; they get neither a notice nor an event.
        if (share == 0) continue;
        // Can be dereferenced without a test, because in_region has found a session for everyone
        // in the list.
        PlayerSession& s = *find_session(to[i]);
        s.wallet_gold += share;
        // The region keeps its own wallet figure and is given the new total, not the share.
        if (region != nullptr) region->set_player_wallet_gold(to[i], s.wallet_gold);
        LootNoticeMsg notice{};
        notice.region_id = c.region_id;
        notice.gold = static_cast<uint16_t>(std::min<uint32_t>(share, kNoticeGoldMax));
        loot_notices.push_back(PlayerLootNotice{to[i], notice});
        if (s.vesk_backed && !s.warrior_key.empty()) {
            VeskSyncEvent e{};
            e.idempotency_key = next_sync_key("loot-gold", s.warrior_key);
            e.warrior_id = s.warrior_key;
            e.warrior_name = s.display_name;
            // The event carries only this share, not the new wallet total.
            e.gold = static_cast<int32_t>(share);
            sync_events.push_back(std::move(e));
        }
    }
    return true;
}

bool RegionManager::claim_corpse_slot(CorpseLootContainer& c, size_t index, uint64_t player_id, PlayerSession& s,
                                      ArenaSim* region, int64_t now_s) {
    if (index >= c.slots.size()) return false;
    CorpseLootSlot& slot = c.slots[index];
    // Guards against a second claim: a slot already taken, already claimed by this player or still
    // under a roll ends here.
    if (!is_slot_visible_and_unclaimed_for(slot, player_id)) return false;
    // Into the intake, else the vault (which must be free to change and have room).
    if (region == nullptr || !region->push_player_intake_item(player_id, slot.item)) {
        // The item is placed before the slot is marked, so when neither the intake nor the vault
        // takes it, the slot stays open and can be tried again later.
        if (!can_mutate_player_vault(s) || s.vault.size() >= kVaultCap) return false;
        s.vault.push_back(slot.item);
        s.vault_resend = true;
        emit_vault_and_armory_sync(s, nullptr, false, false);
    }
    // A personal token may be made with bone_dust too, so the personal mark is tested as well.
    // Such a token counts for the quest and is not reported as dust.
    const bool shared_dust = slot.personal == 0 && slot.item.category == kCategoryStackable && slot.item.subtype == 0;
    if (slot.personal != 0) {
        // Only this player is marked; the other looters in visible_to keep their claim.
        slot.claimed_by.push_back(player_id);
        goals::GoalEvent e{};
        e.kind = goals::kEventQuestToken;
        e.target_a = slot.quest_item_id;
        e.count = 1;
        e.actor = quest_actor_key(s.warrior_key, player_id);
        // A time below 1 counts as not given, and the hub's clock stands in for it.
        const uint64_t now = now_s >= 1 ? static_cast<uint64_t>(now_s) : static_cast<uint64_t>(hub_clock);
        goals::Transitions changes;
        s.goal_tracker.ingest_event(builtin_quest_goal_catalog(), e, now, changes);
        // The player's quest list is queued for every token, the backend's only when the event
        // changed a goal's state.
        enqueue_quest_sync_for_player(player_id, false);
        if (!changes.empty()) emit_quest_state_vesk_sync(s);
    } else {
        slot.taken = 1;
    }
    LootNoticeMsg notice{};
    notice.region_id = c.region_id;
    if (shared_dust) notice.bone_dust = stack_count(slot.item);
    else notice.relic_name = loot_item_short_name(slot.item);
    loot_notices.push_back(PlayerLootNotice{player_id, notice});
    if (shared_dust && s.vesk_backed && !s.warrior_key.empty()) {
        VeskSyncEvent e{};
        e.idempotency_key = next_sync_key("loot-dust", s.warrior_key);
        e.warrior_id = s.warrior_key;
        e.warrior_name = s.display_name;
        e.bone_dust = stack_count(slot.item);
        sync_events.push_back(std::move(e));
    }
    return true;
}

// Goes on past slots that cannot be claimed, so a full vault for one item does not hide the rest.
// True means at least one thing was taken.
bool RegionManager::take_all_from_corpse(CorpseLootContainer& c, uint64_t player_id, PlayerSession& s,
                                         ArenaSim* region, int64_t now_s) {
    bool any = false;
    if (c.gold != 0) any |= claim_corpse_gold(c, player_id, region);
    // "any |=" calls the claim every time; "any = any || ..." would stop claiming after the first
    // success.
    for (size_t i = 0; i < c.slots.size(); ++i) any |= claim_corpse_slot(c, i, player_id, s, region, now_s);
    return any;
}

bool RegionManager::player_already_owns_item(uint64_t player_id, const PlayerSession& s, const ArenaSim* region,
                                             const InventoryItem& item) const {
    // An empty item matches nothing, so it can never count as owned.
    if (item.category == kCategoryEmpty) return false;
    auto matches = [&](const InventoryItem& other) { return loot_items_match_for_collection(item, other); };
    // Worn gear is held as bare numbers, so each is turned back into an item that
    // loot_items_match_for_collection can compare.
    auto gear_of = [&](const CombatantState& st) {
        if (st.main_weapon <= 23 && matches(builtin_weapon_item(st.main_weapon))) return true;
        if (st.belt_sidearm <= 23 && matches(builtin_weapon_item(st.belt_sidearm))) return true;
        // Offhand 1 to 4 become definitions 61450 to 61453. Offhand 2 gives 61451, the same piece
        // that gear_for drops.
        if (st.offhand >= 1 && st.offhand <= 4 &&
            matches(InventoryItem{kCategoryOffhand, st.offhand, 0, 1, static_cast<uint16_t>(61449 + st.offhand), 0})) {
            return true;
        }
        // Maps the twelve bone slots to the body regions 0 to 5, because armour items are told
        // apart by region, not by bone.
        static constexpr uint8_t kRegion[12] = {4, 1, 0, 0, 2, 3, 2, 3, 4, 5, 4, 5};
        for (uint8_t b = 0; b < 12; ++b) {
            const uint8_t a = st.bone_armor[b];
            if (a == 0) continue;
            // The region goes into the low bits beside 0x80 and also shifts the definition id.
            // Armour 2 on region 1 gives 61456 + 2 + 4 = 61462 with 0x81, exactly the piece in
            // gear_for, so the two formulas must change together.
            const InventoryItem piece{kCategoryArmor, a, static_cast<uint8_t>(kRegion[b] | 0x80), 1,
                                      static_cast<uint16_t>(61456 + (a % 5) + 4 * kRegion[b]), 0};
            if (matches(piece)) return true;
        }
        return false;
    };
    // Without a region only the vault can be searched, so a null region may miss gear that is worn
    // or carried.
    if (region != nullptr) {
        if (const CombatantState* st = region->find_player_combatant(player_id); st != nullptr && gear_of(*st)) return true;
        // The base build is searched besides the current combatant, since a piece may be in one
        // and not in the other.
        if (const CombatantState* b = region->find_player_base_build(player_id); b != nullptr && gear_of(*b)) return true;
        if (const auto* pack = region->find_player_backpack(player_id)) {
            if (std::any_of(pack->begin(), pack->end(), matches)) return true;
        }
        if (const auto* intake = region->find_player_intake(player_id)) {
            if (std::any_of(intake->begin(), intake->end(), matches)) return true;
        }
    }
    return std::any_of(s.vault.begin(), s.vault.end(), matches);
}

}  // namespace tw
