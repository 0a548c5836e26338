// The bag and vault grid's lists: search, category tabs, quick filters,
// sort orders, the gold estimate and the bound ossuary's own search.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "client/tome/bag_filters.h"
#include "shared/items/item_identity.h"
#include "client/tome/support/test_items.h"

namespace tw::inv {
namespace {


// Each entry becomes its origin number, a colon, its index, then L if locked and U if unbanked,
// and a space, so an expected string ends in a space too. In the lists below 4 is the backpack, 1
// the intake and 2 the vault. A staged extra also has origin 1, so "1:1U" can be the charcoal or
// the Zweihander, and only its place in the list tells which.
std::string order(const std::vector<BagGridEntry>& v) {
    std::string s;
    for (const BagGridEntry& e : v)
        s += std::to_string(static_cast<int>(e.origin)) + ":" + std::to_string(e.index) + (e.locked ? "L" : "") +
             (e.unbanked ? "U" : "") + " ";
    return s;
}

TEST(BagSearch, TrimmedCaseBlindOverTitleTypeBadgeAndFeature) {
    const InventoryItem hood = test::make_item(3, 1, kItemSlotFormBit | 0);  // Deep Cowled Shroud Hood
    // The queries differ in case and outer blanks and hit different texts of the same item. A
    // query of blanks alone trims to nothing and then matches like the empty one.
    for (const char* q : {"helm", "HELM", "  hElM\t", "shroud", "AETHER VESTMENT", "agile bone", "   ", ""})
        EXPECT_TRUE(bag_search_matches(hood, q)) << q;
    // "helmx" runs one letter past a word that matches, so the query has to be found whole; a
    // shared beginning is not enough.
    for (const char* q : {"gold-stitched", "kite", "helmx"}) EXPECT_FALSE(bag_search_matches(hood, q)) << q;
    // The empty query accepts the hood above but not an empty item, so an empty slot stays out of
    // the grid even with no search typed.
    EXPECT_FALSE(bag_search_matches(InventoryItem{}, ""));
}

TEST(BagGold, EstimatesByCategoryTierAndCount) {
    struct Case { const char* name; InventoryItem it; uint32_t gold; };
    InventoryItem special_2h = test::make_item(1, 14);  // the warbow, tier 3, two-handed
    special_2h.itemSeed = 1;
    // Stackable goods are priced per piece: twelve charcoal at 72 is 6 each, so count byte 0x82 at
    // 12 gold means two pieces, read from the low seven bits. Five sinews at 270 are 54 each, and
    // the chart with count 0 still costs that same 54, as if it were one piece.
    for (const Case& c : std::initializer_list<Case>{
             {"empty", InventoryItem{}, 0},
             {"arming sword, tier 0", test::make_item(1, 0), 24},
             {"zweihander, tier 3 two-handed", test::make_item(1, 1), 136},
             {"morning-star, tier 3 one-handed", test::make_item(1, 20), 96},
             {"special two-handed", special_2h, 219},
             {"round shield, tier 4", test::make_item(2, 1), 120},
             {"iron chest, tier 3", test::make_item(3, 2, 0x81), 88},
             {"ribcage cat, tier 2", test::make_item(5, 3), 126},
             {"twelve kiln charcoal", test::make_item(4, 4, 0, 0, 12), 72},
             {"five kraken sinews (tier 4, bit 3)", test::make_item(4, 9, 0, 0, 5), 270},
             {"a sea chart (tier 4), count 0", test::make_item(4, 1, 0, 0, 0), 54},
             {"count byte's top bit is not the count", test::make_item(4, 4, 0, 0, 0x82), 12},
         })
        EXPECT_EQ(item_gold_value(c.it), c.gold) << c.name;
}

// One warrior and four item stores shared by the order and sort tests. Moving an item changes the
// expected strings of both, because they name items by origin and index.
struct Stores {
    CombatantState warrior;
    std::array<InventoryItem, 12> backpack{};
    std::array<InventoryItem, 10> intake{};
    std::vector<InventoryItem> vault;
    std::array<InventoryItem, 2> extra{};
    Stores() {
        warrior.loadout = 0;  // Arming Sword and Round Shield, no armour
        backpack[0] = test::make_item(2, 1);                 // Round Shield (locked below)
        backpack[3] = test::make_item(1, 20);                // Morning-Star Flail
        intake[1] = test::make_item(4, 4, 0, 0, 12);         // Kiln Charcoal x12
        intake[4] = test::make_item(4, 1, 0, kUntradableMapId);  // the crag map
        extra[1] = test::make_item(1, 1);                    // a staged Zweihander
        // 72 places reach beyond the 64 bits of the vault's lock mask, so the shield at 70 is an
        // entry no bit can cover.
        vault.resize(72);
        vault[2] = test::make_item(1, 0);                    // Arming Sword (worn already)
        vault[5] = test::make_item(3, 2, 0x81);              // Iron Rib Cuirass
        vault[70] = test::make_item(2, 2);                   // Kite Shield
    }
    std::vector<BagGridEntry> list(int category, BagQuickFilter f, BagSortMode s, const char* q = "",
                                   bool with_extra = true) const {
        // The all-ones mask locks vault places 2 and 5 but cannot reach 70. The shield at backpack
        // place 0 is the one other entry that comes out locked. Without extras a null pointer is
        // passed instead of an empty array.
        return build_filtered_sorted_bag_entries(warrior, &backpack, intake, vault, ~0ull, 0x0001, 0x0001,
                                                 category, f, s, q, with_extra ? &extra : nullptr);
    }
};

TEST(BagGrid, OrderCategoriesAndQuickFilters) {
    const Stores st;
    using F = BagQuickFilter;
    using S = BagSortMode;
    struct Case { const char* name; int category; F f; const char* q; const char* want; };
    // Default order is backpack, intake, staged extras, vault, each by rising index, and empty
    // places leave no entry. Under Upgrades the spare Round Shield and Arming Sword drop out
    // because the warrior already wears the same; there and under the weapons tab "1:1U" is the
    // Zweihander, not the charcoal.
    for (const Case& c : std::initializer_list<Case>{
             {"everything, insertion order", 0, F::All, "", "4:0L 4:3 1:1U 1:4U 1:1U 2:2L 2:5L 2:70 "},
             {"weapons", 1, F::All, "", "4:3 1:1U 2:2L "},
             {"a tab past 5 keeps all", 9, F::All, "", "4:0L 4:3 1:1U 1:4U 1:1U 2:2L 2:5L 2:70 "},
             {"tradable: no lock, no map", 0, F::Tradable, "", "4:3 1:1U 1:1U 2:70 "},
             {"unbanked: intake and extras", 0, F::Unbanked, "", "1:1U 1:4U 1:1U "},
             {"locked; vault 70 never", 0, F::Locked, "", "4:0L 2:2L 2:5L "},
             {"upgrades: over the sword, a bare chest, ward over the round shield", 0, F::Upgrades, "", "4:3 1:1U 2:5L 2:70 "},
             {"search", 0, F::All, "  shield ", "4:0L 2:70 "},
         })
        EXPECT_EQ(order(st.list(c.category, c.f, S::Default, c.q)), c.want) << c.name;
    // Compared with the unbanked case above, the last "1:1U" is gone: that one was the staged
    // Zweihander, and the one left is the charcoal.
    EXPECT_EQ(order(st.list(0, F::Unbanked, S::Default, "", false)), "1:1U 1:4U ");
}

TEST(BagGrid, SortOrders) {
    const Stores st;
    using S = BagSortMode;
    // Tiers: shield 4, flail 3, charcoal 0, map 4, zweihander 3, sword 0, cuirass 3, kite 3.
    // Gold: shield 120, flail 96, charcoal 72, map 54, zweihander 136, sword 24, cuirass 88, kite 80.
    struct Case { S s; const char* want; };
    // Both sorts put the highest first. Under Rarity the first "1:1U" is the Zweihander (tier 3)
    // and the second the charcoal (tier 0); within tier 3 the expected order also runs down in
    // gold: 136, 96, 88, 80.
    for (const Case& c : std::initializer_list<Case>{
             {S::Rarity, "4:0L 1:4U 1:1U 4:3 2:5L 2:70 1:1U 2:2L "},
             {S::Gold, "1:1U 4:0L 4:3 2:5L 2:70 1:1U 1:4U 2:2L "},
         })
        EXPECT_EQ(order(st.list(0, BagQuickFilter::All, c.s)), c.want) << static_cast<int>(c.s);
    // Mass: the lighter first; items within 5 g fall back to rarity, then id.
    const std::vector<BagGridEntry> by_mass = st.list(0, BagQuickFilter::All, S::Mass);
    // The count is checked first, since a list of fewer than two entries would pass the loop below
    // without a single comparison.
    ASSERT_EQ(by_mass.size(), 8u);
    // Neighbours may stand in the wrong weight order by up to 5 g, because such near-equals are
    // ordered by rarity instead: 1.003 kg before 1.000 kg passes, 1.006 kg before 1.000 kg does
    // not.
    for (size_t i = 1; i < by_mass.size(); ++i)
        EXPECT_LE(item_weight_kg(by_mass[i - 1].item), item_weight_kg(by_mass[i].item) + 0.005f) << i;
}

TEST(BagGrid, OssuaryListSearchesTitleAndTypeOnly) {
    std::vector<BoundOssuaryEntry> oss(4);
    oss[0].item = test::make_item(3, 1, kItemSlotFormBit | 0);  // Deep Cowled Shroud Hood: "Helm Slot  |  Linen"
    oss[1].item = InventoryItem{};
    oss[2].item = test::make_item(2, 2);                        // Kite Shield
    oss[3].item = test::make_item(4, 8);                        // the flask: "Reusable Utility Flask  |  Hotbar..."
    // The result holds places in the ossuary list, not copies of entries, so the gap at 1 shows
    // the empty entry skipped. A null query means no search, the same as an empty one.
    EXPECT_EQ(filter_bound_ossuary_entries(oss, 0, nullptr), (std::vector<size_t>{0, 2, 3}));
    EXPECT_EQ(filter_bound_ossuary_entries(oss, 2, ""), (std::vector<size_t>{2}));
    EXPECT_EQ(filter_bound_ossuary_entries(oss, 0, "HELM"), (std::vector<size_t>{0}));
    // Blanks inside the query count: the type line has two spaces before its bar, and the query
    // must have them as well.
    EXPECT_EQ(filter_bound_ossuary_entries(oss, 0, "flask  |"), (std::vector<size_t>{3}));
    EXPECT_TRUE(filter_bound_ossuary_entries(oss, 0, "   ").empty());   // not trimmed here
    EXPECT_TRUE(filter_bound_ossuary_entries(oss, 0, "ACTIVE BLOCK").empty());  // the badge is not searched
}

// The bound view: the bag's entries first, then the ossuary's; the quick
// filters that name bag properties (tradable, unbanked, locked) show no
// ossuary entry, Upgrades only those that are upgrades.
TEST(BagGrid, BoundViewAppendsTheOssuaryEntries) {
    std::vector<BagGridEntry> bag(1);
    bag[0].item = test::make_item(1, 3);
    bag[0].origin = DragOriginKind::Intake;
    bag[0].index = 4;
    bag[0].unbanked = 1;
    std::vector<BoundOssuaryEntry> oss(3);
    oss[0].item = test::make_item(3, 2, kItemSlotFormBit | 1);  // iron chest: nothing worn there, an upgrade
    oss[1].item = test::make_item(4, 8);                        // a flask: never an upgrade
    oss[2].item = test::make_item(2, 2);                        // a kite shield, one of one
    oss[2].mythic = 1;
    const CombatantState bare;
    // The empty braces leave the view's options at their defaults: every tab, no quick filter, no
    // search.
    const std::vector<BoundGridEntry> all = build_bound_view_entries(bag, oss, bare, nullptr, {});
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].origin, DragOriginKind::Intake);
    EXPECT_EQ(all[0].unbanked, 1);
    EXPECT_EQ(all[0].from_ossuary, 0);
    // Ossuary entries carry the Vault origin as well, so from_ossuary is what tells them from real
    // vault entries. Their index is the place in the ossuary list, hence i - 1 after the single
    // bag entry.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(all[i].origin, DragOriginKind::Vault);
        EXPECT_EQ(all[i].index, i - 1);
        EXPECT_EQ(all[i].from_ossuary, 1);
        EXPECT_EQ(all[i].unbanked, 0);
    }
    EXPECT_EQ(all[3].one_of_one, 1);
    EXPECT_EQ(all[1].one_of_one, 0);
    // The one entry left is the bag's, although this test never marks it locked: the bag list
    // passes through as given, and the quick filter is applied to the ossuary entries alone.
    for (const BagQuickFilter f : {BagQuickFilter::Tradable, BagQuickFilter::Unbanked, BagQuickFilter::Locked})
        EXPECT_EQ(build_bound_view_entries(bag, oss, bare, nullptr, {0, f}).size(), 1u) << static_cast<int>(f);
    const std::vector<BoundGridEntry> up =
        build_bound_view_entries({}, oss, bare, nullptr, {0, BagQuickFilter::Upgrades});
    // The indices stay 0 and 2 after the flask is dropped. They are places in the full ossuary
    // list, which a later equip request needs, not positions in the filtered result.
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0].index, 0);
    EXPECT_EQ(up[1].index, 2);
    // The tab and the search reach the ossuary entries.
    const std::vector<BoundGridEntry> shields = build_bound_view_entries({}, oss, bare, nullptr, {2});
    ASSERT_EQ(shields.size(), 1u);
    EXPECT_EQ(shields[0].index, 2);
    EXPECT_TRUE(build_bound_view_entries({}, oss, bare, nullptr, {0, BagQuickFilter::All, BagSortMode::Default,
                                                                   "no such thing"})
                    .empty());
}

// The right-click quick-equip of an ossuary entry: action 35 with the target
// kind by category, the armour's slot form, the ossuary place and the id.
TEST(BagGrid, OssuaryQuickEquipRequest) {
    struct Case {
        const char* what;
        InventoryItem item;
        uint8_t from_ossuary;
        CombatPhase phase;
        bool safe, sent;
        uint8_t kind, slot;
        uint16_t def;
    };
    const CombatPhase ready = CombatPhase::Ready, busy = static_cast<CombatPhase>(1);
    // Both armour cases name the same leg piece, once by slot form 5 and once by bone 9, and both
    // must send 0x85, the form bit with slot 5. A pet goes out with target kind 0, like a weapon.
    // Each refused case changes one condition of the first case.
    for (const Case& c : std::initializer_list<Case>{
             {"weapon", test::make_item(1, 1), 1, ready, true, true, 0, 0, 0xF002},
             {"off-hand", test::make_item(2, 2), 1, ready, true, true, 1, 0, 0xF00B},
             {"armour, slot form", test::make_item(3, 3, kItemSlotFormBit | 5), 1, ready, true, true, 2, 0x85, 0xF027},
             {"armour, bone form (left shin: legs)", test::make_item(3, 3, 9), 1, ready, true, true, 2, 0x85, 0xF027},
             {"a pet", test::make_item(5, 2), 1, ready, true, true, 0, 0, 0xF053},
             {"not on safe ground", test::make_item(1, 1), 1, ready, false, false, 0, 0, 0},
             {"mid-swing", test::make_item(1, 1), 1, busy, true, false, 0, 0, 0},
             {"an empty entry", InventoryItem{}, 1, ready, true, false, 0, 0, 0},
             {"a bag entry", test::make_item(1, 1), 0, ready, true, false, 0, 0, 0},
         }) {
        BoundGridEntry e;
        e.item = c.item;
        e.from_ossuary = c.from_ossuary;
        // The origin is Vault in every case, the bag entry's too, so that case is refused for its
        // from_ossuary flag and not for where it says it comes from.
        e.origin = DragOriginKind::Vault;
        e.index = 7;
        EquipActionMsg m;
        // A marker for both outcomes: a refused request must leave the message as it was, while a
        // sent one must clear the name along with filling the other fields.
        m.name = "untouched";
        ASSERT_EQ(ossuary_quick_equip_request(e, c.phase, c.safe, m), c.sent) << c.what;
        if (!c.sent) {
            EXPECT_EQ(m.name, "untouched") << c.what;
            continue;
        }
        EXPECT_EQ(m.action, 35) << c.what;
        EXPECT_EQ(m.target_kind, c.kind) << c.what;
        EXPECT_EQ(m.target_slot, c.slot) << c.what;
        EXPECT_EQ(m.index, 7) << c.what;
        EXPECT_EQ(m.item_def_id, c.def) << c.what;
        EXPECT_EQ(m.choice, 0) << c.what;
        EXPECT_EQ(m.store, 0) << c.what;
        EXPECT_TRUE(m.name.empty()) << c.what;
    }
}

}  // namespace
}  // namespace tw::inv
