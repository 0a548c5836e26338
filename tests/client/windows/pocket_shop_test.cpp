/*
 * Pins the pet shop's catalogue and the answers of its cart check. The first test walks the whole
 * catalogue table for rules that tie a row's fields together, then spot-checks rows and lookups by
 * SKU. The second hands carts to validate_pocket_shop_cart and compares code, ok flag and total,
 * then a few messages. The tests share no state, and the expected totals rest on the catalogue's
 * prices, so a price change shows up here too.
 */
#include "client/windows/pocket_shop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

TEST(PocketShop, CatalogueRowsAndLookup) {
    std::set<std::string> skus;
    int prestige = 0;
    for (const PocketShopCatalogRow& row : kPocketShopCatalog) {
        // The set drops repeats, so the 19 below counts distinct SKUs: a row that copied another's
        // SKU would not add to it.
        skus.insert(row.sku);
        EXPECT_EQ(row.prestige, row.category == kShopPrestigeToy) << row.sku;
        EXPECT_EQ(row.cash_purchasable, !row.prestige) << row.sku;
        EXPECT_EQ(std::string(row.prestige_source).empty(), !row.prestige) << row.sku;
        prestige += row.prestige;
    }
    EXPECT_EQ(skus.size(), 19u);
    EXPECT_EQ(prestige, 3);
    // These three rows are read by position, so a row inserted before them shifts what is checked.
    EXPECT_EQ(kPocketShopCatalog[15].toy_grant_mask, 0x0f);
    EXPECT_EQ(kPocketShopCatalog[9].cosmetic_grant, 1);
    EXPECT_EQ(kPocketShopCatalog[2].feed_grant, 3);
    ASSERT_NE(find_pocket_shop_sku("toy_spare_helm_bed"), nullptr);
    EXPECT_EQ(find_pocket_shop_sku("toy_spare_helm_bed")->price_cents, 199u);
    // Near misses must not match: one differs by a capital letter, the other lacks the last
    // letter.
    EXPECT_EQ(find_pocket_shop_sku("Monthly_crate_30d"), nullptr);
    EXPECT_EQ(find_pocket_shop_sku("monthly_crate_30"), nullptr) << "the whole SKU";
}

TEST(PocketShop, CartRules) {
    using Lines = std::vector<PocketCartLine>;
    struct Case {
        const char* name;
        Lines lines;
        uint8_t code;
        uint32_t total;
    };
    // Prices are in cents: two bells make 2 x 199 = 398, below the 499 that the crate alone just
    // reaches. That refusal still reports its sum, while the other refusals report 0, even when an
    // earlier line was good for 2 x 499 = 998.
    for (const Case& c : std::initializer_list<Case>{
             {"empty", {}, kCartEmpty, 0},
             {"the crate alone", {{"monthly_crate_30d", 1, ""}}, kCartOk, 499},
             {"two bells fall short", {{"acc_tarnished_brass_bell", 2, ""}}, kCartBelowMinimum, 398},
             {"21 of a valid SKU", {{"toy_spare_helm_bed", 21, ""}}, kCartBadQuantity, 0},
             {"zero", {{"toy_spare_helm_bed", 0, ""}}, kCartBadQuantity, 0},
             {"negative", {{"toy_spare_helm_bed", -1, ""}}, kCartBadQuantity, 0},
             {"20 is the most", {{"toy_spare_helm_bed", 20, ""}}, kCartOk, 3980},
             {"prestige", {{"prestige_kraken_scratching_post", 1, ""}}, kCartNotForCash, 0},
             {"gold pack", {{"gold_pack_5000", 1, ""}}, kCartForbiddenItem, 0},
             {"a word inside", {{"toy_swordfish", 1, ""}}, kCartForbiddenItem, 0},
             {"unknown", {{"cat_nip", 1, ""}}, kCartUnknownSku, 0},
             {"case counts", {{"Monthly_crate_30d", 1, ""}}, kCartUnknownSku, 0},
             {"first failure decides",
              {{"cat_nip", 1, ""}, {"prestige_leviathan_hammock", 1, ""}}, kCartUnknownSku, 0},
             {"later bad line, no total", {{"monthly_crate_30d", 2, ""}, {"x", 0, ""}}, kCartBadQuantity, 0},
             {"the biggest cart",
              {{"bundle_crypt_parkour", 20, ""}, {"weekend_sardine_13pack", 20, ""}}, kCartOk, 32960},
         }) {
        const PocketCartValidation v = validate_pocket_shop_cart(c.lines);
        EXPECT_EQ(v.error_code, c.code) << c.name;
        EXPECT_EQ(v.ok, c.code == kCartOk) << c.name;
        EXPECT_EQ(v.total_cents, c.total) << c.name;
    }
    const Lines bells = {{"acc_tarnished_brass_bell", 2, ""}};
    const std::string m = validate_pocket_shop_cart(bells).message;
    EXPECT_NE(m.find("at least $4.99 USD (current cart: $3.98)"), std::string::npos) << m;
    // At most 191 characters.
    EXPECT_LT(m.size(), 192u);
    const Lines kraken = {{"prestige_kraken_scratching_post", 1, ""}};
    EXPECT_EQ(validate_pocket_shop_cart(kraken).message,
              "Kraken-Tentacle Scratching Post is a Raid/Strata-exclusive Prestige Pet Toy earned strictly in-game "
              "(roaming_kraken_kill) and cannot be purchased with cash.");
    const Lines unknown = {{"cat_nip", 1, ""}};
    EXPECT_EQ(validate_pocket_shop_cart(unknown).message, "Unknown pet shop SKU: cat_nip");
    const Lines crate = {{"monthly_crate_30d", 1, ""}};
    EXPECT_EQ(validate_pocket_shop_cart(crate).message, "Direct USD pet cart verified (0 virtual tokens, 0 combat stats).");
}

}  // namespace
}  // namespace tw
