/*
 * Turns the item stores into flat lists for a grid to draw, and one cell of such a list into an
 * equip message. build_filtered_sorted_bag_entries puts each place through the category, search
 * and quick-filter tests, then sorts what is left. build_bound_view_entries takes that finished
 * list and appends the ossuary entries that pass their own search. Entries carry an origin and an
 * index because filtering and sorting lose their place in the store. No state is kept between
 * calls.
 */
#include "client/tome/bag_filters.h"

#include <algorithm>
#include <string>

#include "client/tome/item_description.h"
#include "shared/character/equipment.h"
#include "shared/character/weapons.h"
#include "shared/items/item_identity.h"

namespace tw::inv {

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr int kCategoryFirst = kItemCategoryWeapon, kCategoryLast = kItemCategoryPet;
constexpr size_t kLockBits = 64;
// These must equal the sizes of the intake and backpack arrays, since the loops below index the
// arrays up to them.
constexpr size_t kIntakePlaces = 10, kBackpackPlaces = 12;

// Upgrade thresholds: a gain above this, or a mass saving above the other
// while the key number drops by no more than the last.
constexpr float kUpgradeGain = 0.5f, kUpgradeLighter_kg = 0.1f, kUpgradeTolerance = 0.25f;
// Weights closer than this sort as equal.
constexpr float kMassTie_kg = 0.005f;

// Gold: the rarity multiplier by tier, the special flag's surcharge and the base per category.
constexpr uint32_t kRarityMultiplier[7] = {1, 2, 3, 4, 6, 9, 12};
constexpr uint32_t kSpecialGold = 15;
constexpr uint32_t kGoldTwoHanded = 34, kGoldOneHanded = 24, kGoldOffhand = 20, kGoldArmour = 22, kGoldPet = 42,
                   kGoldOther = 18, kGoldPreciousReagent = 18, kGoldReagent = 6;
constexpr uint8_t kPreciousReagentKind = 1, kPreciousReagentBit = 8;

// Changes just the letters A to Z and ignores the locale, so bytes of accented or other multi-byte
// characters pass through and match exactly or not at all.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_ignoring_case(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    // The bound is written as a sum because the sizes are unsigned.
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && lower(hay[i + k]) == lower(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

// A category outside the weapon to pet range means no category tab, and everything passes.
bool passes_category(const InventoryItem& it, int category) {
    if (category < kCategoryFirst || category > kCategoryLast) return true;
    return it.category == category;
}

int tier_of(const InventoryItem& it) { return rarity_for_inventory_item(it); }

// Works on a finished entry, not a bare item, because the lock and unbanked flags belong to the
// place the item lies in.
bool passes_filter(const BagGridEntry& e, BagQuickFilter f, const CombatantState& w,
                   const std::array<InventoryItem, 12>* backpack) {
    switch (f) {
        // A locked item does not count as tradable, whatever it is.
        case BagQuickFilter::Tradable: {
            const uint16_t id = e.item.itemDefId;
            return e.locked == 0 && id != kUntradableMapId && id != kUntradableKeyId;
        }
        case BagQuickFilter::Unbanked: return e.unbanked != 0;
        case BagQuickFilter::Upgrades: return is_upgrade_over_equipped(w, backpack, e.item);
        case BagQuickFilter::Locked: return e.locked != 0;
        default: return true;
    }
}

// Sorting: true when a goes before b.
bool before(const BagGridEntry& a, const BagGridEntry& b, BagSortMode mode) {
    // Each mode settles ties with further keys and ends on the lower definition id. Entries equal
    // in every key compare false both ways, and the stable sort then leaves them in store order.
    const int ta = tier_of(a.item), tb = tier_of(b.item);
    const uint32_t ga = item_gold_value(a.item), gb = item_gold_value(b.item);
    const uint16_t ia = resolve_intrinsic_item_def_id(a.item), ib = resolve_intrinsic_item_def_id(b.item);
    switch (mode) {
        case BagSortMode::Rarity:
            if (ta != tb) return ta > tb;
            if (ga != gb) return ga > gb;
            return ia < ib;
        case BagSortMode::Gold:
            if (ga != gb) return ga > gb;
            if (ta != tb) return ta > tb;
            return ia < ib;
        case BagSortMode::Mass: {
            const float ma = item_weight_kg(a.item), mb = item_weight_kg(b.item);
            if (std::abs(ma - mb) > kMassTie_kg) return ma < mb;
            if (ta != tb) return ta > tb;
            return ia < ib;
        }
        default: return ia < ib;
    }
}

}  // namespace

bool bag_search_matches(const InventoryItem& item, std::string_view query) {
    if (item.category == kItemCategoryEmpty) return false;
    const size_t first = query.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return true;
    // Cuts blanks from both ends. The check above has shown that some other character exists, so
    // the last one is found too. For two blanks, "bow" and one blank, first is 2, the last is 4
    // and the length is 3.
    query = query.substr(first, query.find_last_not_of(kBlanks) - first + 1);
    const InspectedItemTelemetry d = describe_item_for_turntable(item);
    // The query has to lie within a single one of these texts; words spread over title and type
    // line do not match.
    return contains_ignoring_case(d.title, query) || contains_ignoring_case(d.type_line, query) ||
           contains_ignoring_case(d.badge, query) || contains_ignoring_case(d.feature_line, query);
}

uint32_t item_gold_value(const InventoryItem& it) {
    if (it.category == kItemCategoryEmpty) return 0;
    // The table ends at tier 6, so a higher tier is priced as 6 and cannot read past it.
    const uint32_t m = kRarityMultiplier[std::min<int>(tier_of(it), 6)];
    // Added after the multiplication, so the surcharge is the same at each tier. A two-handed
    // weapon of tier 3 with a seed comes to 4 * 34 + 15 = 151.
    const uint32_t s = it.itemSeed != 0 ? kSpecialGold : 0;
    switch (it.category) {
        case kItemCategoryWeapon: return m * (weapon_row(it.subtype).two_handed != 0 ? kGoldTwoHanded : kGoldOneHanded) + s;
        case kItemCategoryOffhand: return m * kGoldOffhand + s;
        case kItemCategoryArmorPiece: return m * kGoldArmour + s;
        case kItemCategoryPet: return m * kGoldPet + s;
        case kItemCategoryReagent: {
            // The mask strips whatever else the count field carries before the number is used.
            const uint32_t count = it.count & kItemCountMask;
            // A stored count of 0 is priced as one piece.
            const uint32_t c = count <= 1 ? 1 : count;
            // Reagents gain less from rarity: tiers 0 to 2 give 1, and above that half the
            // multiplier. Five plain reagents of tier 4 come to 5 * 3 * 6 = 90. The seed surcharge
            // is not added to them.
            const uint32_t h = m > 3 ? m / 2 : 1;
            const uint8_t kind = it.subtype & kItemReagentMask;
            const uint32_t r = kind == kPreciousReagentKind || (kind & kPreciousReagentBit) != 0 ? kGoldPreciousReagent
                                                                                                 : kGoldReagent;
            return c * h * r;
        }
        default: return m * kGoldOther + s;
    }
}

// The tests run from strongest to weakest, and the first that decides ends the search: nothing to
// compare, nothing worn, higher tier, better numbers, then lighter at nearly the same strength.
bool is_upgrade_over_equipped(const CombatantState& w, const std::array<InventoryItem, 12>* backpack,
                              const InventoryItem& item) {
    InventoryItem worn;
    // The call hands back the worn item through its last argument, so it has to come before
    // tier_of(worn).
    const ItemComparison c = evaluate_item_comparison_vs_equipped(w, backpack, item, worn);
    if (c.valid == 0 || c.same != 0) return false;
    if (c.worn == 0) return true;
    if (tier_of(item) > tier_of(worn)) return true;
    const bool weapon = item.category == kItemCategoryWeapon;
    // A weapon is judged by peak damage alone; for other items a gain in either ward or aether is
    // enough.
    if (weapon ? c.peak_damage > kUpgradeGain : (c.ward > kUpgradeGain || c.aether > kUpgradeGain)) return true;
    const float key = weapon ? c.peak_damage : c.ward;
    // Differences are new less worn, so lighter is negative. Armour 0.3 kg lighter passes with
    // ward down by 0.2, but not with ward down by 0.3.
    return c.mass_kg < -kUpgradeLighter_kg && key >= -kUpgradeTolerance;
}

std::vector<BagGridEntry> build_filtered_sorted_bag_entries(
    const CombatantState& w, const std::array<InventoryItem, 12>* backpack, const std::array<InventoryItem, 10>& intake,
    const std::vector<InventoryItem>& vault, uint64_t vault_locks, uint16_t intake_locks, uint16_t backpack_locks,
    int category, BagQuickFilter filter, BagSortMode sort, std::string_view query,
    const std::array<InventoryItem, 2>* extra) {
    std::vector<BagGridEntry> out;
    // Room for every place, the 2 being those of `extra`, so the list does not have to grow while
    // it is filled.
    out.reserve(kIntakePlaces + kBackpackPlaces + 2 + vault.size());
    const auto consider = [&](const InventoryItem& it, DragOriginKind origin, size_t index, bool unbanked, bool locked) {
        // The category test stands before the search because a search with text builds a full
        // description of the item.
        if (it.category == kItemCategoryEmpty || !passes_category(it, category) || !bag_search_matches(it, query))
            return;
        BagGridEntry e{it, origin, static_cast<uint16_t>(index), static_cast<uint8_t>(unbanked ? 1 : 0),
                       static_cast<uint8_t>(locked ? 1 : 0)};
        if (passes_filter(e, filter, w, backpack)) out.push_back(e);
    };
    // The stores are read as backpack, intake, extra, vault, and that is the order the Default
    // mode shows.
    if (backpack != nullptr)
        for (size_t i = 0; i < kBackpackPlaces; ++i)
            consider((*backpack)[i], DragOriginKind::Backpack, i, false, (backpack_locks >> i & 1u) != 0);
    for (size_t i = 0; i < kIntakePlaces; ++i)
        consider(intake[i], DragOriginKind::Intake, i, true, (intake_locks >> i & 1u) != 0);
    if (extra != nullptr)
        for (size_t i = 0; i < extra->size(); ++i) consider((*extra)[i], DragOriginKind::Intake, i, true, false);
    // The lock mask has 64 bits and a shift by 64 or more is undefined, so later vault places are
    // reported as unlocked without shifting.
    for (size_t i = 0; i < vault.size(); ++i)
        consider(vault[i], DragOriginKind::Vault, i, false, i < kLockBits && (vault_locks >> i & 1u) != 0);
    // A stable sort keeps equal entries in the same order from one rebuild to the next, so they do
    // not swap places on screen.
    if (sort != BagSortMode::Default)
        std::stable_sort(out.begin(), out.end(),
                         [sort](const BagGridEntry& a, const BagGridEntry& b) { return before(a, b, sort); });
    return out;
}

std::vector<size_t> filter_bound_ossuary_entries(const std::vector<BoundOssuaryEntry>& entries, int category,
                                                 const char* query) {
    // A std::string must not be made from a null pointer, so null becomes an empty query, which
    // lets every text pass.
    std::string q = query != nullptr ? query : "";
    for (char& ch : q) ch = lower(ch);
    std::vector<size_t> out;
    for (size_t i = 0; i < entries.size(); ++i) {
        const InventoryItem& it = entries[i].item;
        if (it.category == kItemCategoryEmpty || !passes_category(it, category)) continue;
        if (!q.empty()) {
            const InspectedItemTelemetry d = describe_item_for_turntable(it);
            // The two texts are joined by a blank, so a phrase may run from the end of the title
            // into the type line.
            std::string text = d.title + " " + d.type_line;
            for (char& ch : text) ch = lower(ch);
            if (text.find(q) == std::string::npos) continue;
        }
        out.push_back(i);
    }
    return out;
}

std::vector<BoundGridEntry> build_bound_view_entries(const std::vector<BagGridEntry>& bag,
                                                     const std::vector<BoundOssuaryEntry>& ossuary,
                                                     const CombatantState& warrior,
                                                     const std::array<InventoryItem, 12>* backpack,
                                                     const BoundViewQuery& q) {
    std::vector<BoundGridEntry> out;
    out.reserve(bag.size() + ossuary.size());
    // These entries have been filtered and sorted by the caller and are copied as they stand.
    for (const BagGridEntry& e : bag) out.push_back({e.item, e.origin, e.index, e.unbanked, 0, 0});
    // Ossuary entries carry no lock or unbanked state, so these filters end with the bag's
    // entries.
    if (q.filter == BagQuickFilter::Tradable || q.filter == BagQuickFilter::Unbanked ||
        q.filter == BagQuickFilter::Locked)
        return out;
    for (const size_t i : filter_bound_ossuary_entries(ossuary, q.category, q.search)) {
        // i is the place in the full ossuary list, not in the filtered one, and is what the equip
        // request later sends.
        const BoundOssuaryEntry& o = ossuary[i];
        if (q.filter == BagQuickFilter::Upgrades && !is_upgrade_over_equipped(warrior, backpack, o.item)) continue;
        out.push_back({o.item, DragOriginKind::Vault, static_cast<uint16_t>(i), 0, 1, o.mythic});
    }
    return out;
}

bool ossuary_quick_equip_request(const BoundGridEntry& e, CombatPhase phase, bool on_safe_ground,
                                 EquipActionMsg& out) {
    // A refusal returns before anything is written, so `out` keeps its former content.
    if (e.from_ossuary == 0 || phase != CombatPhase::Ready || !on_safe_ground ||
        e.item.category == kItemCategoryEmpty)
        return false;
    EquipActionMsg m;
    m.action = static_cast<uint8_t>(EquipActionKind::SwapOssuaryIntoPlace);
    if (e.item.category == kItemCategoryOffhand) m.target_kind = kOssuaryTargetOffhand;
    if (e.item.category == kItemCategoryArmorPiece) {
        m.target_kind = kOssuaryTargetArmor;
        m.target_slot = static_cast<uint8_t>(kItemSlotFormBit + armor_slot_of_item_byte(e.item.targetBone));
    }
    m.index = e.index;
    m.item_def_id = resolve_intrinsic_item_def_id(e.item);
    out = m;
    return true;
}

}  // namespace tw::inv
