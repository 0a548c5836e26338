// The stores a player keeps outside the warrior: the vault's plain append,
// the bound ossuary and the five unbound custody stores (with the cargo crate
// each hold item stands for aboard the warrior's ship), and the delivery of
// owed items into the intake, banked into the vault on safe ground. Every
// operation is all or nothing: a refusal changes no store, and every change
// queues the stores' sync for the backend.
#include <algorithm>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"
#include "shared/items/item_identity.h"
#include "shared/character/equipment.h"

namespace tw {

namespace {

using Kind = UnboundCustodyKind;

struct CustodyLimits {
    size_t items;
    float kg;
};

// Kinds 1 to 4 have their own limits; the backpack's (kind 0) hold for any
// other kind byte, whichever store it selects. The backpack and hold limits
// are the floats just above 48 and 1600.
constexpr CustodyLimits kBackpackLimits{kUnboundCustodyItemCaps[0], 48.0001f};
constexpr CustodyLimits kKindLimits[kUnboundCustodyStoreCount] = {kBackpackLimits,
                                                                  {kUnboundCustodyItemCaps[1], 1600.0001f},
                                                                  {kUnboundCustodyItemCaps[2], 2400.0f},
                                                                  {kUnboundCustodyItemCaps[3], 3200.0f},
                                                                  {kUnboundCustodyItemCaps[4], 8000.0f}};

CustodyLimits limits_of(uint8_t kind) {
    return kind >= 1 && kind < kUnboundCustodyStoreCount ? kKindLimits[kind] : kBackpackLimits;
}

float store_weight_kg(const std::vector<InventoryItem>& store) {
    float kg = 0.0f;
    for (const InventoryItem& it : store) {
        if (it.category != kCategoryEmpty) kg += item_weight_kg(it);
    }
    return kg;
}

// The item as a store keeps it: a resolved definition id and its stack count
// in the count byte.
InventoryItem normalised(const InventoryItem& item) {
    InventoryItem it = item;
    it.itemDefId = resolve_intrinsic_item_def_id(item);
    it.count = stack_count(item);
    return it;
}

bool fits(const std::vector<InventoryItem>& store, uint8_t kind, const InventoryItem& item) {
    const CustodyLimits lim = limits_of(kind);
    return store_weight_kg(store) + item_weight_kg(item) <= lim.kg && store.size() + 1 <= lim.items;
}

// Only kind 1 exactly is the ship's hold: kind 6 selects the same store but
// moves no crate.
bool is_hold(uint8_t kind) { return kind == static_cast<uint8_t>(Kind::ShipCargoHold); }

}  // namespace

std::vector<InventoryItem>* RegionManager::find_player_vault(uint64_t player_id) {
    PlayerSession* s = find_session(player_id);
    return s != nullptr ? &s->vault : nullptr;
}

bool RegionManager::push_player_vault_item(uint64_t player_id, const InventoryItem& item) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || item.category == kCategoryEmpty) return false;
    // Never past the vault's cap, nor into a vault the backend is about to replace.
    if (s->vault.size() >= hub::kSessionVaultCap || !can_mutate_player_vault(*s)) return false;
    InventoryItem it = item;
    it.itemDefId = resolve_intrinsic_item_def_id(item);
    if ((it.count & kStackCountBits) == 0) it.count = static_cast<uint8_t>(it.count | 1);
    s->vault.push_back(it);
    s->vault_resend = true;
    emit_vault_and_armory_sync(*s, nullptr, false, false);
    return true;
}

std::vector<BoundOssuaryEntry>* RegionManager::find_player_bound_ossuary(uint64_t player_id) {
    PlayerSession* s = find_session(player_id);
    return s != nullptr ? &s->bound_ossuary : nullptr;
}

size_t RegionManager::push_player_bound_ossuary_item(uint64_t player_id, const InventoryItem& item, uint8_t mythic,
                                                     uint64_t value) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || item.category == kCategoryEmpty || s->bound_ossuary.size() >= kBoundOssuaryCap) return 0;
    InventoryItem it = item;
    it.itemDefId = resolve_intrinsic_item_def_id(item);
    if ((it.count & kStackCountBits) == 0) it.count = static_cast<uint8_t>(it.count | 1);
    s->bound_ossuary.push_back(BoundOssuaryEntry{it, mythic, 0, value});
    emit_vault_and_armory_sync(*s, nullptr, false, false);
    return s->bound_ossuary.size();
}

std::vector<InventoryItem>* RegionManager::find_player_unbound_custody(uint64_t player_id, uint8_t kind) {
    PlayerSession* s = find_session(player_id);
    return s != nullptr ? &hub::custody_store(*s, kind) : nullptr;
}

float RegionManager::player_unbound_custody_weight_kg(uint64_t player_id, uint8_t kind) const {
    const PlayerSession* s = find_session(player_id);
    return s != nullptr ? store_weight_kg(s->unbound_custody[kind % hub::kCustodyStoreCount]) : 0.0f;
}

void RegionManager::move_hold_crate(const PlayerSession& s, int crates) {
    ArenaSim* region = region_sim(s.region_id);
    ArenaSim::ShipSlot* ship = region != nullptr ? region->find_player_ship(s.player_id) : nullptr;
    if (ship == nullptr) return;
    if (crates > 0) {
        region->load_cargo_crates(ship->net.ship_id, static_cast<uint16_t>(crates), 0);
        return;
    }
    region->unload_cargo_crates(ship->net.ship_id, static_cast<uint16_t>(-crates));
    if (s.unbound_custody[static_cast<size_t>(Kind::ShipCargoHold)].empty() && ship->net.cargo_crates == 0)
        ArenaSim::sync_ship_cargo_warp_lock(*ship);
}

bool RegionManager::push_player_unbound_custody_item(uint64_t player_id, uint8_t kind, const InventoryItem& item) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || item.category == kCategoryEmpty) return false;
    const InventoryItem it = normalised(item);
    std::vector<InventoryItem>& store = hub::custody_store(*s, kind);
    if (!fits(store, kind, it)) return false;
    store.push_back(it);
    if (is_hold(kind)) move_hold_crate(*s, 1);
    emit_vault_and_armory_sync(*s, nullptr, false, false);
    return true;
}

bool RegionManager::transfer_player_unbound_custody(uint64_t player_id, uint8_t from, uint16_t index, uint8_t to) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || from == to) return false;
    std::vector<InventoryItem>& src = hub::custody_store(*s, from);
    std::vector<InventoryItem>& dst = hub::custody_store(*s, to);
    // Two kind bytes naming one store (0 and 5) would move an item onto itself.
    if (index >= src.size() || &src == &dst) return false;
    const InventoryItem it = src[index];
    if (!fits(dst, to, it)) return false;
    src.erase(src.begin() + index);
    dst.push_back(it);
    if (is_hold(from)) move_hold_crate(*s, -1);
    if (is_hold(to)) move_hold_crate(*s, 1);
    emit_vault_and_armory_sync(*s, nullptr, false, false);
    return true;
}

bool RegionManager::bind_player_unbound_item_to_ossuary(uint64_t player_id, uint8_t kind, uint16_t index,
                                                        bool mythic) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || s->bound_ossuary.size() >= kBoundOssuaryCap) return false;
    std::vector<InventoryItem>& store = hub::custody_store(*s, kind);
    if (index >= store.size()) return false;
    const InventoryItem it = store[index];
    // Only gear is bound, one piece to an entry: a stack would lose all but one.
    if (it.category == kCategoryEmpty || it.category == kCategoryStackable || stack_count(it) != 1) return false;
    store.erase(store.begin() + index);
    if (is_hold(kind)) move_hold_crate(*s, -1);
    InventoryItem bound = it;
    bound.itemDefId = resolve_intrinsic_item_def_id(it);
    bound.count = 1;
    s->bound_ossuary.push_back(BoundOssuaryEntry{bound, static_cast<uint8_t>(mythic ? 1 : 0), 0, 0});
    emit_vault_and_armory_sync(*s, nullptr, false, false);
    return true;
}

bool RegionManager::cleanse_player_bound_mythic(uint64_t player_id, size_t entry, uint32_t& counter) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr || entry >= s->bound_ossuary.size() || s->bound_ossuary[entry].mythic != 1 || counter == 0)
        return false;
    InventoryItem it = s->bound_ossuary[entry].item;
    it.count = 1;
    std::vector<InventoryItem>& backpack = hub::custody_store(*s, static_cast<uint8_t>(Kind::Backpack));
    if (!fits(backpack, static_cast<uint8_t>(Kind::Backpack), it)) return false;
    --counter;
    s->bound_ossuary.erase(s->bound_ossuary.begin() + static_cast<std::ptrdiff_t>(entry));
    backpack.push_back(it);
    emit_vault_and_armory_sync(*s, nullptr, false, false);
    return true;
}

void RegionManager::deliver_inventory_queue_for_session(PlayerSession& s, std::vector<InventoryItem>& items) {
    // 1. Nothing moves while a settlement may still rewrite the player's stores.
    if (items.empty()) return;
    if (s.vesk_backed && warrior_has_pending_trade_settle(s.warrior_key)) return;
    if (player_has_pending_trade_settle(s.player_id)) return;
    // 2. The intake, and whether the player stands where owed items are banked.
    ArenaSim* region = region_sim(s.region_id);
    std::array<InventoryItem, 10>* intake = region != nullptr ? region->find_player_intake_mut(s.player_id) : nullptr;
    const bool safe = intake != nullptr && region->is_player_on_safe_auto_bank_ground(s.player_id);
    // 3-4. Each item into the intake, else the vault on safe ground, else it stays owed.
    bool banked = false;
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const InventoryItem it = items[i];
        if (it.category == kCategoryEmpty) continue;
        if (intake != nullptr && deposit_items_to_intake({it}, *intake)) continue;
        if (safe && can_mutate_player_vault(s) && s.vault.size() < kVaultCap) {
            s.vault.push_back(it);
            banked = true;
            continue;
        }
        items[kept++] = it;
    }
    owed_items_delivered += items.size() - kept;
    items.resize(kept);
    if (banked) {
        s.vault_resend = true;
        emit_vault_and_armory_sync(s, nullptr, false, false);
    }
}

}  // namespace tw
