// Equipment actions on the hub side: the admission guards every request
// passes, slot locks and stack splits, the kinds that change the session's
// own stores (vault swaps, banking, armory stands, classes, field sack,
// vanity and the gold wardrobe), and the hand-over of everything else to the
// region. Each change queues the sync that carries it to the backend.
#include <algorithm>
#include <cstring>

#include "shared/character/equipment.h"
#include "shared/items/action_slots.h"
#include "shared/items/bling_catalog.h"
#include "server/hub/sessions/player_join.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/backend/sync_json.h"
#include "server/hub/economy/economy_rules.h"
#include "server/sim/core/slot_fields.h"
#include "shared/items/item_identity.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

using K = EquipActionKind;
constexpr uint16_t kIntakeLastSlot = 9, kPackLastSlot = 11;
constexpr uint8_t kIntakeSourceBase = kEquipIntakeSlotBase;
constexpr uint8_t kStackBitsEquipActions = 0x7F, kStackTopBit = 0x80;
constexpr uint8_t kCategoryStackableEquipActions = 4;
// A vault split adds one entry, so 63 is the largest size that still ends within 64.
constexpr size_t kVaultSplitMaxItems = 63;
constexpr uint8_t kCrownCount = 5, kMantleCount = 2;
// Includes the mantle bit 0x100, so a sandbox player owns the mantle along with the crowns.
constexpr uint16_t kSandboxCrowns = 0x10F;
// Fifteen bits, used both as the sandbox player's full ownership and as the mask that strips
// undefined bits from a request.
constexpr uint32_t kSandboxBling = 0x7FFF;
constexpr uint16_t kMantleBit = 0x100;
constexpr uint8_t kPrintableLow = 32, kPrintableHigh = 126;
constexpr uint8_t kCategoryPet = 5;
constexpr uint8_t kVaultSourceSlot = 250;        // kind 17: the pet comes from vault entry `index`
constexpr uint8_t kSwapActionSlots = 250;        // kind 30: swap two action slots
constexpr uint8_t kActionKindCount = 5;
constexpr uint8_t kActionKindClassLink = 4;      // an action slot that names another class in parameter A
constexpr uint8_t kFirstSpiritPetSpecies = 3;    // species 3-5 perch only while the prime spirit lives
constexpr uint16_t kPetVaultDefBase = 0xF051;
// A vault of 255 entries still takes one more and reaches 256; at 256 the deposit is refused.
constexpr size_t kVaultDepositMaxItems = 255;    // a deposit of one item needs room below the cap
constexpr float kHearthBindReachM = 2.85f;
constexpr const char* kDefaultStandNames[kArmoryStandCount] = {"I. Skirmisher", "II. Vanguard", "III. Executioner",
                                                               "IV. Battlemage", "V. Bone-Mender"};

// The exit chest a hearth bind names, by bind kind; any other kind is the personal crypt's.
const char* exit_chest_name(HearthBindKind k) {
    switch (k) {
        case HearthBindKind::PortTavern: return "Fjord Port Inn Chest";
        case HearthBindKind::SmugglerCove: return "Pirate's Cove Smuggler Chest";
        case HearthBindKind::Homestead: return "Personal Island Bunker Chest";
        case HearthBindKind::ShipCabin: return "Argonaut Galley Cabin Chest";
        default: return "Personal Crypt Chest";
    }
}

// A pet as the vault keeps it.
InventoryItem pet_vault_item(PetSpecies species) {
    InventoryItem it{};
    it.category = kCategoryPet;
    it.subtype = species;
    it.count = 1;
    it.itemDefId = static_cast<uint16_t>(kPetVaultDefBase + species % kPetSpeciesCount);
    return it;
}

// In these phases no equipment request gets through, whatever its kind.
bool refused_phase(CombatPhase p) {
    return p == CombatPhase::Shattered || p == CombatPhase::RisingFromGrave || p == CombatPhase::Downed ||
           p == CombatPhase::Reassembling;
}

// Lists the kinds refused while a trade is open, among them those that move items between stores
// and the purchase that spends gold. Lock toggles are handled before this test is reached.
bool refused_in_trade(K k) {
    switch (k) {
        case K::EquipFromSlot: case K::UnequipToPack: case K::DropFromSlot: case K::SwapVaultIntoPlace:
        case K::MoveEquippedToVault: case K::BankIntake: case K::SetPetPerch: case K::ClearPetPerch:
        case K::BuyWardrobePiece: case K::SplitStack:
            return true;
        default:
            return false;
    }
}

// Bytes 32..126 of the text, spaces at both ends trimmed when asked.
std::string printable(const std::string& text, bool trim) {
    std::string out;
    for (const char c : text) {
        // Plain char may be signed, so the range test needs the unsigned value. The bytes of a
        // multi-byte UTF-8 character are above 126 and are dropped.
        const auto u = static_cast<unsigned char>(c);
        if (u >= kPrintableLow && u <= kPrintableHigh) out += c;
    }
    if (trim) {
        // Text made only of spaces finds nothing here and becomes empty, which lets callers fall
        // back to a default name.
        const size_t a = out.find_first_not_of(' ');
        if (a == std::string::npos) return std::string();
        out = out.substr(a, out.find_last_not_of(' ') - a + 1);
    }
    return out;
}

// Clears the whole array first and copies at most one byte less than its size, so the name always
// ends in a zero and no tail of a longer old name remains.
void set_name(char (&dst)[kStandNameCapacity], const std::string& name) {
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, name.data(), std::min(name.size(), sizeof dst - 1));
}

bool ready(const CombatantState& c) { return c.phase == CombatPhase::Ready; }

}  // namespace

// Each store has its own bit mask. A slot outside the lockable range reads as unlocked, which
// includes vault entries from 64 on.
bool RegionManager::is_slot_locked(const PlayerSession& s, uint8_t store, uint16_t slot) {
    if (store == kEquipStoreVault && slot < kLockableVaultSlots) return (s.vault_lock_mask >> slot & 1u) != 0;
    if (store == kEquipStoreIntake && slot <= kIntakeLastSlot) return (s.intake_lock_mask >> slot & 1u) != 0;
    if (store == kEquipStorePack && slot <= kPackLastSlot) return (s.backpack_lock_mask >> slot & 1u) != 0;
    return false;
}

// Slots outside the lockable range are ignored without a report, so callers check the index first.
void RegionManager::set_slot_locked(PlayerSession& s, uint8_t store, uint16_t slot, bool locked) {
    auto apply = [&](auto& mask) {
        using M = std::remove_reference_t<decltype(mask)>;
        // The one is built in the mask's own type so that high vault slots shift within the mask's
        // width and not within int.
        const M bit = static_cast<M>(M{1} << slot);
        mask = locked ? static_cast<M>(mask | bit) : static_cast<M>(mask & ~bit);
    };
    if (store == kEquipStoreVault && slot < kLockableVaultSlots) apply(s.vault_lock_mask);
    else if (store == kEquipStoreIntake && slot <= kIntakeLastSlot) apply(s.intake_lock_mask);
    else if (store == kEquipStorePack && slot <= kPackLastSlot) apply(s.backpack_lock_mask);
}

// Removes vault entry i; a lock below 64 stays with the items that move down.
void RegionManager::remove_vault_entry(PlayerSession& s, size_t i) {
    if (i >= s.vault.size()) return;
    s.vault.erase(s.vault.begin() + static_cast<std::ptrdiff_t>(i));
    // Entries from 64 on have no lock bit, so removing one leaves the mask as it is.
    if (i >= kLockableVaultSlots) return;
    const uint64_t below = i == 0 ? 0 : (s.vault_lock_mask & ((uint64_t{1} << i) - 1));
    // Removing entry 2 with locks on 1, 3 and 4 keeps bit 1 and moves the others to 2 and 3. For
    // entry 63 the shift would be by 64, which is undefined, hence the separate case. An item
    // sliding from 64 into 63 arrives unlocked.
    const uint64_t above = i >= 63 ? 0 : (s.vault_lock_mask >> (i + 1)) << i;
    s.vault_lock_mask = below | above;
}

namespace {

// Carries one request's session, region and combatant through the handlers. It holds references,
// so it must not outlive the call that built it. near_vault stays false until the dispatcher works
// it out, after lock toggles and stack splits have already returned.
struct EquipContext {
    RegionManager& hub;
    RegionManager::PlayerSession& s;
    ArenaSim& region;
    const CombatantState& combatant;
    uint64_t player;
    bool near_vault = false;

    bool vault_mutable() const { return hub.can_mutate_player_vault(s); }
    bool merchant_gear() const { return region.player_has_merchant_test_gear(player); }
    const CombatantState* base() const { return region.find_player_base_build(player); }
    // The build a stand or class saves: the pre-merchant build, else the base build, else the combatant.
    const CombatantState& source() const {
        // The worn gear is passed over while merchant test gear is on, as long as a pre-merchant
        // build can be found; otherwise the usual fallbacks apply.
        if (merchant_gear()) {
            bool flag = false;
            if (const CombatantState* pre = region.find_player_pre_merchant_build(player, &flag)) return *pre;
        }
        const CombatantState* b = base();
        return b != nullptr ? *b : combatant;
    }
    // Called after a change to classes, slots or the active index. The revision and the resend
    // countdown move together; shift_class repeats the same two steps by hand for another player's
    // session.
    void bookkeeping() {
        ++s.class_revision;
        s.class_resend_countdown = 3;
    }
    // Hands the region the session's classes, field sack and active index as they stand now, so
    // session changes must come first.
    void class_sync(bool keep_runtime) {
        region.sync_player_custom_classes(player, s.custom_classes, s.class_slots, s.active_class, keep_runtime);
    }
    // Looks the combatant up again after the region has acted, and sends nothing when there is
    // none.
    void sync_worn() {
        if (const CombatantState* c = region.find_player_combatant(player)) hub.emit_vault_and_armory_sync(s, c, true, false);
    }
    // Sends the base build, not what is worn at the moment. With merchant gear on or no base
    // build, the sync goes out without a combatant and with its flag off.
    void sync_base() {
        const CombatantState* b = merchant_gear() ? nullptr : base();
        hub.emit_vault_and_armory_sync(s, b, b != nullptr, false);
    }
    // After a swap the active class wears what the combatant now wears.
    void adopt_class(bool main_hand_fix) {
        // Also covers a session without classes, where no index is in range.
        if (s.active_class >= s.custom_classes.size()) return;
        CustomClassConfig& c = s.custom_classes[s.active_class];
        // Read before the build is overwritten, since the test further down needs the old weapon
        // to notice a change.
        const uint8_t old_main = c.build.mainWeapon;
        const CombatantState* now = region.find_player_combatant(player);
        if (now == nullptr) return;
        // The old stand name is passed back in, so the class changes its gear but keeps its name.
        c.build = export_saved_build_from_state(*now, c.build.standName);
        // The first action is repointed only when the main weapon kind changed and that action is
        // kind 1 with parameter 0. Other actions keep the item they name.
        if (main_hand_fix && c.build.mainWeapon != old_main && c.actions[0].kind == 1 && c.actions[0].paramA == 0) {
            c.actions[0].itemDefId = c.build.slotItemDefIds[0];
        }
        bookkeeping();
        class_sync(false);
    }
};

bool toggle_lock(EquipContext& x, const EquipActionMsg& m) {
    // The trade the player is in, else the invite it waits on: the view it sees.
    const uint32_t shown_id = x.s.trade_id != 0 ? x.s.trade_id : x.s.trade_invite_id;
    const RegionManager::TradeSession* shown = nullptr;
    for (const RegionManager::TradeSession& t : x.hub.trade_sessions) {
        // Locks are frozen once the player's own trade is settling; an invite that is merely
        // waiting does not block them.
        if (x.s.trade_id != 0 && t.trade_id == x.s.trade_id && t.settling != 0) return false;
        if (shown_id != 0 && t.trade_id == shown_id) shown = &t;
    }
    const InventoryItem* item = nullptr;
    if (m.store == kEquipStorePack) {
        const auto* pack = x.region.find_player_backpack(x.player);
        if (pack == nullptr || m.index > kPackLastSlot) return false;
        item = &(*pack)[m.index];
    } else if (m.store == kEquipStoreIntake) {
        const auto* intake = x.region.find_player_intake_mut(x.player);
        if (intake == nullptr || m.index > kIntakeLastSlot) return false;
        item = &(*intake)[m.index];
    } else if (m.store == kEquipStoreVault) {
        // Two limits apply: the entry must exist, and it must be among the first 64 that have a
        // lock bit.
        if (m.index >= kLockableVaultSlots || m.index >= x.s.vault.size()) return false;
        item = &x.s.vault[m.index];
    } else {
        return false;
    }
    // An empty place can be neither locked nor unlocked.
    if (item->category == 0) return false;
    RegionManager::set_slot_locked(x.s, m.store, m.index, !RegionManager::is_slot_locked(x.s, m.store, m.index));
    // The locks reach the client in its trade view: refresh it now. Inside a
    // trade or an invite it is that one's view, as a view without one closes
    // the window or withdraws the invite.
    x.hub.enqueue_trade_sync_for_player(x.player, shown, std::string());
    return true;
}

// Takes part of a stack and puts it in a place of its own within the same store. Locked slots are
// refused, and the total count stays the same because what the new place gains is taken from the
// source.
bool split_stack(EquipContext& x, const EquipActionMsg& m) {
    if (m.store > kEquipStorePack || RegionManager::is_slot_locked(x.s, m.store, m.index)) return false;
    // The amount field wins; the choice byte is used only when the amount is zero.
    const uint8_t n = m.amount != 0 ? m.amount : m.choice;
    auto splittable = [&](const InventoryItem& it) {
        const uint8_t stack = it.count & kStackBitsEquipActions;
        // A stack of 10 can give 1 to 9. Asking for 10 is refused, because the source would be
        // left with a zero count, which reads as one.
        return it.category == kCategoryStackableEquipActions && stack >= 2 && n >= 1 && n < stack;
    };
    if (m.store == kEquipStoreVault) {
        if (!x.vault_mutable() || m.index >= x.s.vault.size() || x.s.vault.size() > kVaultSplitMaxItems) return false;
        InventoryItem& src = x.s.vault[m.index];
        if (!splittable(src)) return false;
        src.count = static_cast<uint8_t>((src.count & kStackTopBit) | ((src.count & kStackBitsEquipActions) - n));
        // The part is copied out before the append, because growing the vector may move its
        // storage and leave src dangling.
        InventoryItem part = src;
        part.count = n;
        // Gives the new entry an explicit definition when the source had none stored.
        if (part.itemDefId == 0) part.itemDefId = resolve_intrinsic_item_def_id(part);
        x.s.vault.push_back(part);
        x.s.vault_resend = true;
        x.hub.emit_vault_and_armory_sync(x.s, nullptr, false, false);
        return true;
    }
    InventoryItem* places = nullptr;
    size_t count = 0;
    if (m.store == kEquipStoreIntake) {
        auto* intake = x.region.find_player_intake_mut(x.player);
        if (intake != nullptr) places = intake->data(), count = intake->size();
    } else {
        auto* pack = x.region.find_player_backpack_mut(x.player);
        if (pack != nullptr) places = pack->data(), count = pack->size();
    }
    if (places == nullptr || m.index >= count || !splittable(places[m.index])) return false;
    // Takes the first empty place. With none free the function returns false and neither count has
    // changed.
    for (size_t i = 0; i < count; ++i) {
        if (places[i].category != 0) continue;
        InventoryItem& src = places[m.index];
        places[i] = src;
        places[i].count = static_cast<uint8_t>((src.count & kStackTopBit) | n);
        src.count = static_cast<uint8_t>((src.count & kStackTopBit) | ((src.count & kStackBitsEquipActions) - n));
        return true;
    }
    return false;
}

// Wears a vault item and puts what came off back into the vault. The checks on phase, reach and
// room come before the region is asked, because once the swap has succeeded nothing here undoes
// it.
bool vault_to_equipment(EquipContext& x, const EquipActionMsg& m) {
    if (!x.near_vault || !ready(x.combatant) || !x.vault_mutable() || m.index >= x.s.vault.size()) return false;
    // Works on a copy, so the vault entry stays as it was when the region refuses the swap.
    InventoryItem item = x.s.vault[m.index];
    // A weapon that pushes the held off-hand out needs room for it in the
    // vault. Nothing is held beside a worn two-hander or the Loose-Bone Club's
    // hand, nor once the club is used up.
    const OffhandKind held = effective_offhand(x.combatant);
    const bool holds_offhand = held != kNoOffhand && effective_weapon(x.combatant) != kWeaponLooseBoneClub &&
                               (x.combatant.flags & kStateFlagBoneClubUsedUp) == 0;
    // True for a two-handed weapon, or for the sling while a second shield is held. A weapon aimed
    // at the off-hand itself is left out.
    const bool pushes_offhand =
        item.category == kItemCategoryWeapon &&
        m.target_kind != static_cast<uint8_t>(EquipTargetKind::OffHandOneHanded) && holds_offhand &&
        (weapon_is_two_handed(item.subtype % kItemWeaponKinds) ||
         (item.subtype == kWeaponBalearicBoneSling && held == kOffhandSecondShield));
    if (pushes_offhand && x.s.vault.size() > kVaultDepositMaxItems) return false;
    std::vector<InventoryItem> displaced;
    if (!x.region.apply_vault_item_swap(x.player, item, m.target_kind, m.target_slot, displaced)) return false;
    // After the swap, item holds what belongs in the vault entry. A replacement keeps the same
    // index and lock bit; an empty result removes the entry, and later locks move down with their
    // items.
    if (item.category != 0) x.s.vault[m.index] = item;
    else x.hub.remove_vault_entry(x.s, m.index);
    // Runs after the entry has been replaced or removed, so a place just freed counts as room.
    // Pieces beyond the session cap go to the intake overflow with the delivery queue.
    for (const InventoryItem& d : displaced) {
        if (d.category == 0) continue;
        if (x.s.vault.size() < hub::kSessionVaultCap) x.s.vault.push_back(d);
        else x.region.restore_player_intake_overflow(x.player, {d}, &x.s.delivery_queue);
    }
    x.s.vault_resend = true;
    // The class is brought up to date before the sync, so class and worn gear agree when it is
    // sent.
    x.adopt_class(true);
    x.sync_worn();
    return true;
}

// Kinds 34-37: the bound ossuary and the unbound custody stores.
bool bind_to_ossuary(EquipContext& x, const EquipActionMsg& m) {
    // Needs no vault nearby, unlike wearing an item out of the ossuary.
    if (!ready(x.combatant) || !x.vault_mutable()) return false;
    return x.hub.bind_player_unbound_item_to_ossuary(x.player, static_cast<uint8_t>(m.choice % hub::kCustodyStoreCount),
                                                     m.index, m.store != 0);
}

// A bound piece worn: the entry keeps its mythic flag and takes the piece that
// came off; anything else pushed off is bound as a new entry. A full ossuary
// has no room for such a new entry, so it wears nothing out of it.
bool ossuary_to_equipment(EquipContext& x, const EquipActionMsg& m) {
    if (!x.near_vault || !ready(x.combatant) || !x.vault_mutable() || m.index >= x.s.bound_ossuary.size()) return false;
    // Checked before the swap, since a displaced piece may need a new entry and the swap is not
    // reversed here.
    if (x.s.bound_ossuary.size() >= kBoundOssuaryCap) return false;
    InventoryItem item = x.s.bound_ossuary[m.index].item;
    std::vector<InventoryItem> displaced;
    if (!x.region.apply_vault_item_swap(x.player, item, m.target_kind, m.target_slot, displaced)) return false;
    // The iterator is used up before the loop below, whose appends may move the vector and
    // invalidate it.
    auto entry = x.s.bound_ossuary.begin() + m.index;
    if (item.category != kCategoryEmpty) {
        entry->item = item;
        entry->spare_flag = 0;
    } else {
        x.s.bound_ossuary.erase(entry);
    }
    for (const InventoryItem& d : displaced) {
        if (d.category == kCategoryEmpty) continue;
        InventoryItem bound = d;
        // The definition is resolved before binding, so the new entry stores the resolved id and
        // not the field the piece carried.
        bound.itemDefId = resolve_intrinsic_item_def_id(d);
        x.s.bound_ossuary.push_back(BoundOssuaryEntry{bound, 0, 0, 0});
    }
    x.s.vault_resend = true;
    x.sync_worn();
    return true;
}

bool cleanse_mythic(EquipContext& x, const EquipActionMsg& m) {
    if (!x.near_vault || !ready(x.combatant) || !x.vault_mutable()) return false;
    return x.hub.cleanse_player_bound_mythic(x.player, m.index, x.s.mythic_cleanse_counter);
}

bool move_unbound_item(EquipContext& x, const EquipActionMsg& m) {
    if (!ready(x.combatant) || !x.vault_mutable()) return false;
    // Both store numbers wrap modulo the store count, so neither can name a store that does not
    // exist.
    return x.hub.transfer_player_unbound_custody(x.player, static_cast<uint8_t>(m.choice % hub::kCustodyStoreCount),
                                                 m.index,
                                                 static_cast<uint8_t>(m.source_slot % hub::kCustodyStoreCount));
}

bool equipment_to_vault(EquipContext& x, const EquipActionMsg& m) {
    // The same limit as for a pet deposit: 255 entries still accept one more.
    if (!x.near_vault || !ready(x.combatant) || !x.vault_mutable() || x.s.vault.size() > 255) return false;
    InventoryItem out{};
    if (!x.region.unequip_slot_to_vault(x.player, m.target_kind, m.target_slot, out)) return false;
    // An unequip that yields nothing adds no entry, yet the class update and sync still follow.
    if (out.category != 0) x.s.vault.push_back(out);
    x.s.vault_resend = true;
    x.adopt_class(false);
    x.sync_worn();
    return true;
}

// Saving writes the current build into a stand; renaming touches only the name. Saving needs a
// vault or stand nearby, renaming does not. The stand number wraps modulo the stand count, and a
// class with the same index follows the stand.
bool save_or_rename_stand(EquipContext& x, const EquipActionMsg& m, bool save) {
    if (save && !x.near_vault) return false;
    if (!x.vault_mutable()) return false;
    const size_t stand = m.index % kArmoryStandCount;
    SavedBuildConfig& b = x.s.armory_stands[stand];
    // An empty name on a save keeps the stand's old one, while on a rename it leads to the
    // default. Only a rename trims, so " Tank " becomes "Tank" there and keeps its spaces on a
    // save.
    std::string name = printable(m.name.empty() && save ? std::string(b.standName) : m.name, !save);
    if (name.empty()) name = kDefaultStandNames[stand];
    if (save) b = export_saved_build_from_state(x.source(), name.c_str());
    else set_name(b.standName, name);
    if (stand < x.s.custom_classes.size()) {
        CustomClassConfig& c = x.s.custom_classes[stand];
        if (save) {
            c.enabled = 1;
            c.build = b;
            c.crest = default_crest_for_weapon(b.mainWeapon);
            // Saving a stand replaces the paired class's actions with the defaults for the new
            // weapons, so actions edited earlier are lost. Renaming keeps them.
            c.actions = build_default_actions_for_weapon(b.mainWeapon, b.beltSidearm, kNoClassSwitch, kNoClassSwitch);
        } else {
            set_name(c.build.standName, name);
        }
        x.bookkeeping();
        x.class_sync(true);
    }
    x.s.vault_resend = true;
    if (save) {
        const bool merchant = x.merchant_gear();
        // With merchant gear on, the sync carries no combatant, so the test gear is not sent as
        // the player's build.
        x.hub.emit_vault_and_armory_sync(x.s, merchant ? nullptr : &x.source(), !merchant, false);
    } else {
        x.sync_base();
    }
    return true;
}

// Builds the new look in a local value and stores it only after every ownership test has passed,
// so a refusal leaves the old look in place.
bool set_vanity(EquipContext& x, const EquipActionMsg& m) {
    if (!x.vault_mutable()) return false;
    const bool free_wardrobe = !x.s.vesk_backed && x.hub.local_sandbox;
    const uint16_t crowns = free_wardrobe ? kSandboxCrowns : x.s.owned_cosmetics;
    const uint32_t bling_owned = free_wardrobe ? kSandboxBling : x.s.owned_bling_mask;
    VanityLoadout v{};
    // An unknown crown or mantle number becomes 0 instead of refusing the request.
    v.crownWireId = m.choice < kCrownCount ? m.choice : 0;
    v.mantleWireId = m.source_slot < kMantleCount ? m.source_slot : 0;
    v.blingMask = m.index & kSandboxBling;
    v.hideHelmWhenSafe = m.store & 1u;
    if (!is_crown_owned(crowns, v.crownWireId)) return false;
    if (v.mantleWireId != 0 && (crowns & kMantleBit) == 0) return false;
    // Any single requested bit that is not owned refuses the whole look.
    if ((v.blingMask & ~bling_owned) != 0) return false;
    x.s.vanity = v;
    x.region.set_player_vanity(x.player, v);
    if (x.s.vesk_backed && !x.s.warrior_key.empty()) {
        VeskSyncEvent e{};
        // Each vanity change asks for a new key and goes through the coalescing queue, unlike a
        // purchase, whose key is fixed.
        e.idempotency_key = x.hub.next_sync_key("vanity", x.s.warrior_key);
        e.warrior_id = x.s.warrior_key;
        e.warrior_name = x.s.display_name;
        e.has_vanity_loadout = true;
        e.vanity_crown_wire_id = v.crownWireId;
        e.vanity_mantle_wire_id = v.mantleWireId;
        e.vanity_bling_mask = v.blingMask;
        e.vanity_hide_helm_when_safe = v.hideHelmWhenSafe != 0;
        x.hub.enqueue_coalesced_build_sync(std::move(e));
    }
    return true;
}

bool buy_wardrobe_piece(EquipContext& x, const EquipActionMsg& m) {
    // The bound protects the catalog lookup and the bit shift that follow.
    if (!x.vault_mutable() || m.choice >= std::size(kBlingCatalog)) return false;
    const BlingPiece& piece = kBlingCatalog[m.choice];
    const uint32_t bit = uint32_t{1} << m.choice;
    const bool free_wardrobe = !x.s.vesk_backed && x.hub.local_sandbox;
    // Gold is taken only for a piece not yet owned. With 500 gold and a price of 300, the first
    // request leaves 200, and a repeat leaves 200 and just puts the piece on.
    if (!free_wardrobe && (x.s.owned_bling_mask & bit) == 0) {
        // Tested before the subtraction, so the wallet cannot fall below zero.
        if (x.s.wallet_gold < piece.price) return false;
        x.s.wallet_gold -= piece.price;
    }
    x.s.owned_bling_mask = (x.s.owned_bling_mask | bit) & kSandboxBling;
    x.s.vanity.blingMask = (x.s.vanity.blingMask | bit) & kSandboxBling;
    x.region.set_player_vanity(x.player, x.s.vanity);
    if (x.s.vesk_backed && !x.s.warrior_key.empty()) {
        VeskSyncEvent e{};
        // Built from the warrior and the piece alone, so a repeated request for the same piece
        // carries the same key and can be recognised as the same purchase.
        e.idempotency_key = "gold_wardrobe:" + x.s.warrior_key + ":" + piece.key;
        e.warrior_id = x.s.warrior_key;
        e.warrior_name = x.s.display_name;
        e.unlock_bling_slug = piece.key;
        e.has_vanity_loadout = true;
        e.vanity_crown_wire_id = x.s.vanity.crownWireId;
        e.vanity_mantle_wire_id = x.s.vanity.mantleWireId;
        e.vanity_bling_mask = x.s.vanity.blingMask;
        e.vanity_hide_helm_when_safe = x.s.vanity.hideHelmWhenSafe != 0;
        x.hub.sync_events.push_back(std::move(e));
    }
    return true;
}

// Asks the region to start a shift and then applies whichever shifts have completed. A true result
// means the shift was started; active_class changes only once the region reports it complete.
bool shift_class(EquipContext& x, uint8_t index, bool force, bool others_too) {
    if (index >= x.s.custom_classes.size()) return false;
    // The region gets the current class list first, since the shift names its class only by index.
    x.class_sync(true);
    if (!x.region.start_player_class_shift(x.player, index, force)) return false;
    for (const ArenaSim::CompletedClassShift& c : x.region.drain_completed_class_shifts()) {
        if (c.player_id == x.player) {
            x.s.active_class = c.class_index;
        } else if (others_too) {
            // Completions can belong to other players, so their sessions are updated here too when
            // the caller asks for it.
            if (RegionManager::PlayerSession* o = x.hub.find_session(c.player_id)) {
                o->active_class = c.class_index;
                ++o->class_revision;
                o->class_resend_countdown = 3;
            }
        }
    }
    x.bookkeeping();
    // A forced reshift sends no backend sync, nor does a shift made away from a vault.
    if (!force && x.near_vault) x.sync_worn();
    return true;
}

bool set_crest(EquipContext& x, const EquipActionMsg& m) {
    if (!x.vault_mutable() || m.index >= x.s.custom_classes.size()) return false;
    // A crest number out of range is stored as 0.
    x.s.custom_classes[m.index].crest = m.choice < kClassCrestCount ? m.choice : 0;
    x.bookkeeping();
    x.s.vault_resend = true;
    x.class_sync(true);
    x.sync_base();
    return true;
}

bool set_field_sack_slot(EquipContext& x, const EquipActionMsg& m) {
    if (!x.near_vault || !x.vault_mutable()) return false;
    // A choice that names no class clears the slot.
    const uint8_t c = m.choice < x.s.custom_classes.size() ? m.choice : hub::kEmptyClassSlot;
    const size_t k = m.target_slot % x.s.class_slots.size();
    if (c != hub::kEmptyClassSlot) {
        for (size_t i = 0; i < x.s.class_slots.size(); ++i) {
            // A class already in another slot trades places with the target's content. With 0, 1,
            // 2 in the first three slots, putting class 2 into slot 0 gives 2, 1, 0. This must run
            // before the target slot is overwritten.
            if (i != k && x.s.class_slots[i] == c) x.s.class_slots[i] = x.s.class_slots[k];
        }
    }
    x.s.class_slots[k] = c;
    sanitize_session_field_sack(x.s.class_slots, x.s.custom_classes.size());
    x.bookkeeping();
    x.s.vault_resend = true;
    x.class_sync(true);
    x.sync_base();
    return true;
}

// Puts a saved stand on the player. Any pre-merchant state is restored first, and the session's
// active class changes only after the region has accepted the build.
bool wear_stand(EquipContext& x, const EquipActionMsg& m) {
    if (!x.near_vault || !ready(x.combatant) || !x.vault_mutable()) return false;
    const size_t stand = m.index % kArmoryStandCount;
    const SavedBuildConfig build = x.s.armory_stands[stand];
    if (build.has_build == 0) return false;
    x.region.restore_player_from_pre_merchant(x.player);
    // The second call is a fallback, tried only when the first one refuses the build.
    if (!x.region.apply_authoritative_build(x.player, static_cast<LoadoutId>(x.s.loadout), &build) &&
        !x.region.apply_player_saved_build(x.player, build, false)) {
        return false;
    }
    // Stand and class share an index, so wearing stand 2 makes class 2 active if it exists.
    if (stand < x.s.custom_classes.size()) {
        x.s.active_class = static_cast<uint8_t>(stand);
        x.class_sync(false);
        x.bookkeeping();
    }
    x.s.vault_resend = true;
    x.sync_worn();
    return true;
}

bool bind_hearth(EquipContext& x) {
    if (!x.vault_mutable()) return false;
    const std::vector<ShipState> ships = x.region.ships_net();
    HearthBindKind kind{};
    bool bindable = false;
    // A chest must be found within reach and also be bindable; a nearby chest that is not bindable
    // is refused.
    if (!nearest_friendly_vault_chest(x.region.arena, x.region.combatant_world_pos(x.combatant), &ships, x.player,
                                      kind, bindable, nullptr, nullptr, kHearthBindReachM) ||
        !bindable) {
        return false;
    }
    x.s.hearth_bind = kind;
    x.s.vault_resend = true;
    // The bind is kept in the session and in the region, and both must change together.
    x.region.set_player_hearth_bind(x.player, kind);
    x.hub.queue_system_line(x.player, std::string("Bound [H] Exit Chest to ") + exit_chest_name(kind) + ".");
    x.sync_base();
    return true;
}

// Moves a pet from a vault entry to a perch. The entry changes only after the perch has accepted
// the pet, so a refusal costs no item.
bool perch_from_vault(EquipContext& x, const EquipActionMsg& m) {
    if (!x.near_vault || !ready(x.combatant) || !x.vault_mutable() || m.index >= x.s.vault.size()) return false;
    const InventoryItem entry = x.s.vault[m.index];
    if (entry.category != kCategoryPet) return false;
    const PetSpecies species = static_cast<PetSpecies>(entry.subtype % kPetSpeciesCount);
    // The low two bits pick the perch, so any slot number maps to 0 to 3.
    const PetPerchSocket socket = m.target_slot & 3u;
    if (species >= kFirstSpiritPetSpecies && !x.hub.local_sandbox) {
        const PlayerPetMenagerieState* men = x.region.find_player_menagerie(x.player);
        // The spirit must last beyond the current pet time; a time equal to it already counts as
        // over.
        if (men == nullptr || men->prime_spirit_until_s <= x.region.current_pet_epoch_s()) return false;
    }
    PetSpecies displaced = 0;
    const bool had_pet = x.region.clear_player_pet_perch(x.player, socket, &displaced);
    if (!x.region.set_player_pet_perch(x.player, socket, species, true)) {
        // The old pet was taken off to make room, so it goes back when the new one is refused.
        if (had_pet) (void)x.region.set_player_pet_perch(x.player, socket, displaced, true);
        return false;
    }
    // A displaced pet takes over the same vault entry, so a swap needs no extra room.
    if (had_pet) x.s.vault[m.index] = pet_vault_item(displaced);
    else x.hub.remove_vault_entry(x.s, m.index);
    x.s.vault_resend = true;
    x.hub.emit_vault_and_armory_sync(x.s, nullptr, false, false);
    return true;
}

// The dispatcher has already checked vault reach and mutability, so only phase and room are tested
// here.
bool perch_to_vault(EquipContext& x, const EquipActionMsg& m) {
    if (!ready(x.combatant) || x.s.vault.size() > kVaultDepositMaxItems) return false;
    PetSpecies species = 0;
    if (!x.region.clear_player_pet_perch(x.player, m.target_slot & 3u, &species)) return false;
    x.s.vault.push_back(pet_vault_item(species));
    x.s.vault_resend = true;
    x.hub.emit_vault_and_armory_sync(x.s, nullptr, false, false);
    return true;
}

// Overwrites an existing class or appends a new one from the player's source build, then makes it
// active. The armory stand with the same index receives the same build.
bool save_class(EquipContext& x, const EquipActionMsg& m) {
    if (!x.near_vault || !x.vault_mutable()) return false;
    std::vector<CustomClassConfig>& classes = x.s.custom_classes;
    // An index past the last class means a new one, which is refused when the list is full.
    const bool edit = m.index < classes.size();
    if (!edit && classes.size() >= kMaxCustomClasses) return false;
    const size_t ci = edit ? m.index : classes.size();
    const CombatantState& source = x.source();
    CustomClassConfig c = edit ? classes[ci] : CustomClassConfig{};
    std::string name = printable(m.name, true);
    // An unnamed edit keeps the old name, if it has one. A new class at index 2 is called "Class
    // 3".
    if (name.empty()) name = edit && c.build.standName[0] != 0 ? std::string(c.build.standName) : "Class " + std::to_string(ci + 1);
    const WeaponKind old_main = c.build.mainWeapon;
    c.enabled = 1;
    c.build = export_saved_build_from_state(source, name.c_str());
    // Edited actions survive a save as long as the main weapon kind stays the same.
    const bool new_actions = !edit || c.build.mainWeapon != old_main;
    // A crest number out of range leaves an edited class's crest alone; a new class gets the
    // default for its weapon.
    if (m.choice < kClassCrestCount) c.crest = m.choice;
    else if (!edit) c.crest = default_crest_for_weapon(c.build.mainWeapon);
    if (new_actions) {
        c.actions = build_default_actions_for_weapon(c.build.mainWeapon, c.build.beltSidearm, kNoClassSwitch,
                                                     kNoClassSwitch);
    }
    if (edit) {
        classes[ci] = c;
    } else {
        classes.push_back(c);
        // A new class goes into the first empty field sack slot. With none empty it is still
        // saved, just not placed.
        for (uint8_t& slot : x.s.class_slots) {
            if (slot != hub::kEmptyClassSlot) continue;
            slot = static_cast<uint8_t>(ci);
            break;
        }
    }
    if (ci < kArmoryStandCount) x.s.armory_stands[ci] = c.build;
    x.s.active_class = static_cast<uint8_t>(ci);
    x.bookkeeping();
    x.s.vault_resend = true;
    const bool merchant = x.merchant_gear();
    const CombatantState* synced = merchant ? nullptr : &source;
    x.class_sync(false);
    x.hub.emit_vault_and_armory_sync(x.s, synced, !merchant, false);
    return true;
}

// Removes a class and repairs each index that pointed at or past it. At least two classes are
// required, so one is always left to be active.
bool delete_class(EquipContext& x, const EquipActionMsg& m) {
    std::vector<CustomClassConfig>& classes = x.s.custom_classes;
    if (!x.near_vault || !ready(x.combatant) || !x.vault_mutable() || classes.size() < 2 || m.index >= classes.size())
        return false;
    const uint8_t gone = static_cast<uint8_t>(m.index);
    classes.erase(classes.begin() + gone);
    // Field sack slots and class links follow the classes that move down.
    for (uint8_t& slot : x.s.class_slots) {
        // Deleting class 1 turns slots 0, 2, 3 into 0, 1, 2. The empty marker is tested before the
        // decrement, or it would turn into an ordinary number.
        if (slot == gone) slot = hub::kEmptyClassSlot;
        else if (slot != hub::kEmptyClassSlot && slot > gone) --slot;
    }
    for (CustomClassConfig& c : classes) {
        for (ActionSlotSpec& a : c.actions) {
            if (a.kind != kActionKindClassLink) continue;
            // A link to the deleted class is cleared, and links to later classes move down by one.
            if (a.paramA == gone) a = ActionSlotSpec{};
            else if (a.paramA > gone) --a.paramA;
        }
    }
    sanitize_session_field_sack(x.s.class_slots, classes.size());
    // With four classes and class 3 active, deleting class 1 leaves three and the active index
    // becomes 2. If the active class itself goes, its index now names the one that moved down, or
    // the new last class.
    if (x.s.active_class >= classes.size()) x.s.active_class = static_cast<uint8_t>(classes.size() - 1);
    else if (x.s.active_class > gone) --x.s.active_class;
    (void)x.region.apply_player_saved_build(x.player, classes[x.s.active_class].build, false);
    x.class_sync(false);
    x.bookkeeping();
    x.s.vault_resend = true;
    x.sync_worn();
    return true;
}

bool edit_action_slot(EquipContext& x, const EquipActionMsg& m) {
    std::vector<CustomClassConfig>& classes = x.s.custom_classes;
    if (!x.vault_mutable() || classes.empty()) return false;
    // An index out of range edits the active class instead of refusing.
    const size_t ci = m.index < classes.size() ? m.index : x.s.active_class % classes.size();
    auto& actions = classes[ci].actions;
    const size_t slot = m.target_slot % kClassActionCount;
    if (m.choice == kSwapActionSlots) {
        std::swap(actions[slot], actions[m.source_slot % kClassActionCount]);
    } else {
        const uint8_t kind = m.choice % kActionKindCount;
        // Only a class link needs its parameter to name an existing class; the other kinds store
        // it unchecked.
        if (kind == kActionKindClassLink && m.source_slot >= classes.size()) return false;
        actions[slot] = ActionSlotSpec{kind, m.source_slot, m.store, 0, m.item_def_id};
    }
    x.bookkeeping();
    x.s.vault_resend = true;
    x.class_sync(false);
    x.sync_base();
    return true;
}

// Kinds the region owns: worn equipment, backpack, intake and hotbar.
bool forward_to_region(EquipContext& x, const EquipActionMsg& m) {
    // The region decides first, and a refusal leaves the session untouched.
    if (!x.region.apply_equip_action(x.player, m)) return false;
    const CombatantState* now = x.region.find_player_combatant(x.player);
    // The action has already taken effect, so this still reports success although there is no
    // state to copy.
    if (now == nullptr) return true;
    const CombatantState* b = x.base();
    // The base build is preferred, so the session's loadout and lineage do not follow temporary
    // gear.
    const CombatantState& state = b != nullptr ? *b : *now;
    x.s.loadout = state.loadout;
    // The session's lineage is what the next region admits the player with.
    const uint8_t lineage = sf::lineage(state);
    // A lineage above 1 is stored as 0.
    x.s.race = lineage <= 1 ? lineage : 0;
    // A drop, or a change still being put on, sends no build sync from here.
    if (static_cast<K>(m.action) == K::DropFromSlot || now->phase == CombatPhase::Reequipping) return true;
    if (x.s.vesk_backed && !x.s.warrior_key.empty() && x.near_vault && !x.merchant_gear()) {
        const K k = static_cast<K>(m.action);
        const bool loadout_kind = k == K::ApplyLoadoutPreset || k == K::ApplyCryptRackPreset || state.custom_class == 0;
        x.hub.emit_vault_and_armory_sync(x.s, &state, true, loadout_kind);
    }
    return true;
}

}  // namespace

// Entry point for equipment requests. The guards run in a fixed order: player state, pending
// settlement, lock toggle, open trade, locked drop. Only then is vault reach worked out and the
// request passed to its handler, so handlers rely on these checks and do not repeat them.
bool RegionManager::apply_equip_action(uint64_t player_id, const EquipActionMsg& m) {
    // Admission.
    PlayerSession* s = find_session(player_id);
    ArenaSim* region = s != nullptr ? region_sim(s->region_id) : nullptr;
    const CombatantState* c = region != nullptr ? region->find_player_combatant(player_id) : nullptr;
    // A missing session or region also ends up as a null combatant, so this one test covers all
    // three.
    if (c == nullptr || refused_phase(c->phase)) return false;
    // Checked by player and by warrior key, so a settlement recorded under either one blocks the
    // request.
    if (player_has_pending_trade_settle(player_id) || warrior_has_pending_trade_settle(s->warrior_key)) return false;
    EquipContext x{*this, *s, *region, *c, player_id};
    const K kind = static_cast<K>(m.action % kEquipActionCount);
    // Placed before the trade refusal, because locks may be changed while a trade is open.
    if (kind == K::ToggleTradeLock) return toggle_lock(x, m);
    if (s->trade_id != 0 && refused_in_trade(kind)) return false;
    if (kind == K::DropFromSlot) {
        // One number names both stores: below the base it is a backpack slot, and from the base on
        // an intake slot. Base plus 3 is intake slot 3.
        const bool intake = m.source_slot >= kIntakeSourceBase;
        const uint16_t slot = intake ? static_cast<uint16_t>(m.source_slot - kIntakeSourceBase) : m.source_slot;
        if (is_slot_locked(*s, intake ? kEquipStoreIntake : kEquipStorePack, slot)) return false;
    }
    if (kind == K::SplitStack) return split_stack(x, m);
    // Safe auto-bank ground counts the same as standing at a vault or stand.
    x.near_vault = is_near_any_friendly_vault_or_stand(region->arena, region->combatant_world_pos(*c),
                                                       s->outlaw_level != 0, nullptr, player_id) ||
                   region->is_player_on_safe_auto_bank_ground(player_id);
    switch (kind) {
        case K::SwapVaultIntoPlace: return vault_to_equipment(x, m);
        case K::MoveEquippedToVault: return equipment_to_vault(x, m);
        case K::BankIntake: return x.near_vault && flush_intake_into_session_vault(player_id, *s, *region, true);
        case K::SaveBuild: return save_or_rename_stand(x, m, true);
        case K::RenameBuild: return save_or_rename_stand(x, m, false);
        case K::SetVanity: return set_vanity(x, m);
        case K::BuyWardrobePiece: return buy_wardrobe_piece(x, m);
        // The 16-bit index is capped before narrowing; otherwise 256 would wrap to 0 and pick the
        // first class.
        case K::ShiftToCustomClass: return shift_class(x, static_cast<uint8_t>(std::min<uint16_t>(m.index, 255)), false, true);
        case K::ReshiftCurrentClass: return shift_class(x, s->active_class, true, false);
        case K::SetCustomClassCrest: return set_crest(x, m);
        case K::SetFieldSackSlot: return set_field_sack_slot(x, m);
        case K::LoadBuild: return wear_stand(x, m);
        case K::BindHearthExitChest: return bind_hearth(x);
        case K::SetPetPerch:
            return m.source_slot == kVaultSourceSlot ? perch_from_vault(x, m) : forward_to_region(x, m);
        case K::ClearPetPerch:
            // Away from a usable vault the region handles the cleared perch instead, and no vault
            // entry is made here.
            return x.near_vault && x.vault_mutable() ? perch_to_vault(x, m) : forward_to_region(x, m);
        case K::SaveCustomClass: return save_class(x, m);
        case K::DeleteCustomClass: return delete_class(x, m);
        case K::EditActionSlot: return edit_action_slot(x, m);
        case K::BindToOssuary: return bind_to_ossuary(x, m);
        case K::SwapOssuaryIntoPlace: return ossuary_to_equipment(x, m);
        case K::CleanseBoundMythic: return cleanse_mythic(x, m);
        case K::MoveUnboundItem: return move_unbound_item(x, m);
        default:
            return forward_to_region(x, m);
    }
}

}  // namespace tw
