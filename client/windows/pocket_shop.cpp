// The pocket crypt's pet shop (see pocket_shop.h).
#include "client/windows/pocket_shop.h"

#include <algorithm>
#include <cstdio>

namespace tw {
namespace {

// Holds the shop's price list and decides whether a cart may be checked out. The cart check looks
// each line up in the catalogue, adds up prices from there and never takes a price from the cart.
// It stops at the first bad line, then tests the sum against the minimum. The code keeps no
// changing state, so the check can be repeated at will, as the shop window does every frame it is
// drawn.
constexpr std::string_view kForbiddenWords[] = {"gem",   "token", "coin_pack",  "gold_pack", "crystal_pack", "sword",
                                                "greatsword", "armor", "plate", "galleon", "war_brig"};
// The largest value a uint32_t holds; the 64-bit sum is clamped to it before it is narrowed to
// total_cents.
constexpr uint64_t kTotalCap = 4294967295ull;
constexpr size_t kMinimumTextBytes = 192;
// A double on purpose: dividing cents by it keeps the fraction, so 499 becomes 4.99 in the
// message.
constexpr double kCentsPerDollar = 100.0;

// Leaves ok false and total_cents at 0; a caller that has a valid total must set it afterwards.
PocketCartValidation fail(PocketCartError code, std::string message) {
    PocketCartValidation v;
    v.error_code = code;
    v.message = std::move(message);
    return v;
}

}  // namespace

// Values follow the field order of PocketShopCatalogRow. Keep the array size in step with the
// rows: a missing row would be zero-filled, and the lookup would then compare against a null sku.
// Toy masks combine by bit, so the parkour bundle's 0x0f is 0x01 + 0x02 + 0x04 + 0x08, the four
// toys listed first, without the helm bed's 0x10.
const std::array<PocketShopCatalogRow, 19> kPocketShopCatalog = {{
    {"monthly_crate_30d", "30-Day Prime Spirit-Feed Crate", kShopFeed, false, 499, true, 1, 0, 0, ""},
    {"weekend_sardine_6pack", "6-Pack Sealed Weekend Sardine Tins", kShopFeed, false, 599, true, 2, 0, 0, ""},
    {"weekend_sardine_13pack", "Crypt Baker's Dozen (13x 72h Tins)", kShopFeed, false, 949, true, 3, 0, 0, ""},
    {"coat_midnight_velvet", "Midnight Velvet Familiar Coat", kShopCosmetic, false, 249, true, 0, 1, 0, ""},
    {"coat_ossuary_calico", "Ossuary Calico Patchwork Coat", kShopCosmetic, false, 249, true, 0, 2, 0, ""},
    {"coat_spectral_albino", "Spectral Albino Plumage & Coat", kShopCosmetic, false, 299, true, 0, 3, 0, ""},
    {"acc_tarnished_brass_bell", "Tarnished Brass Bell Collar", kShopCosmetic, false, 199, true, 0, 4, 0, ""},
    {"acc_emerald_eyepatch", "Tiny Emerald Sea-Dog Eye-Patch", kShopCosmetic, false, 199, true, 0, 5, 0, ""},
    {"acc_raven_rune_anklet", "Silver Raven Rune Anklet", kShopCosmetic, false, 249, true, 0, 6, 0, ""},
    {"bundle_familiar_finery", "Familiar Finery Wardrobe Trio", kShopCosmetic, false, 599, true, 0, 1, 0, ""},
    {"toy_wall_perch_steps", "Crypt Wall Perch Steps", kShopToy, false, 249, true, 0, 0, 0x01, ""},
    {"toy_hemp_rope_run", "Overhead Hemp Rope Run", kShopToy, false, 249, true, 0, 0, 0x02, ""},
    {"toy_hanging_skull_pendulum", "Hanging Skull Pendulum", kShopToy, false, 299, true, 0, 0, 0x04, ""},
    {"toy_warm_brazier_cushion", "Warm Brazier Velvet Cushion", kShopToy, false, 249, true, 0, 0, 0x08, ""},
    {"toy_spare_helm_bed", "Wool-Lined Spare Helm Bed", kShopToy, false, 199, true, 0, 0, 0x10, ""},
    {"bundle_crypt_parkour", "Crypt Parkour 4-Toy Starter Bundle", kShopToy, false, 699, true, 0, 0, 0x0f, ""},
    {"prestige_naica_sunbeam_prism", "Naica Crystal Sunbeam Prism", kShopPrestigeToy, true, 0, false, 0, 0, 0x20,
     "naica_stratum_clear"},
    {"prestige_kraken_scratching_post", "Kraken-Tentacle Scratching Post", kShopPrestigeToy, true, 0, false, 0, 0,
     0x40, "roaming_kraken_kill"},
    {"prestige_leviathan_hammock", "Leviathan Ambergris Hammock", kShopPrestigeToy, true, 0, false, 0, 0, 0x80,
     "whale_belly_escape"},
}};

// A linear scan of the fixed table. The returned pointer refers to the table itself, so it stays
// valid and must not be freed.
const PocketShopCatalogRow* find_pocket_shop_sku(std::string_view sku) {
    for (const PocketShopCatalogRow& row : kPocketShopCatalog)
        if (sku == row.sku) return &row;
    return nullptr;
}

PocketCartValidation validate_pocket_shop_cart(std::span<const PocketCartLine> lines) {
    if (lines.empty()) return fail(kCartEmpty, "Cart must contain at least one pet item.");
    uint64_t sum = 0;
    for (const PocketCartLine& line : lines) {
        // Quantity is tested before the SKU, so an unknown item with quantity 0 is reported as a
        // bad quantity.
        if (line.quantity < kCartMinQuantity || line.quantity > kCartMaxQuantity)
            return fail(kCartBadQuantity, "Each cart line quantity must be between 1 and 20.");
        const PocketShopCatalogRow* row = find_pocket_shop_sku(line.sku);
        if (row == nullptr) {
            // Only SKUs absent from the catalogue reach this test, so it picks the message and
            // cannot block a listed item. It matches substrings: "iron_sword" contains "sword" and
            // is forbidden, while "coat_red" is just unknown.
            const bool forbidden = std::any_of(std::begin(kForbiddenWords), std::end(kForbiddenWords),
                                               [&](std::string_view w) { return line.sku.find(w) != std::string::npos; });
            if (forbidden)
                return fail(kCartForbiddenItem,
                            "Zero Virtual Tokens & Zero Combat P2W: virtual tokens, Gold packs, weapons, armor, and "
                            "ships are never sold for cash.");
            return fail(kCartUnknownSku, "Unknown pet shop SKU: " + line.sku);
        }
        // Either mark is enough to refuse the line, so a prestige toy stays unsold even if its
        // cash flag were set.
        if (!row->cash_purchasable || row->category == kShopPrestigeToy)
            return fail(kCartNotForCash, std::string(row->display_name) +
                                             " is a Raid/Strata-exclusive Prestige Pet Toy earned strictly in-game (" +
                                             row->prestige_source + ") and cannot be purchased with cash.");
        // The range check above guarantees a positive quantity, so the cast cannot wrap. Widening
        // before the multiplication keeps the product in 64 bits.
        sum += static_cast<uint64_t>(line.quantity) * row->price_cents;
    }
    const auto total = static_cast<uint32_t>(std::min(sum, kTotalCap));
    // Two 249-cent coats make 498 and fall one cent short; adding the 199-cent bell gives 697 and
    // passes. Exactly 499 is accepted.
    if (total < kCartMinTotalCents) {
        char buf[kMinimumTextBytes];
        std::snprintf(buf, sizeof buf,
                      "Direct checkout requires at least $%.2f USD (current cart: $%.2f) so payment-processor fees "
                      "never eat micro-orders — bundle an extra collar, toy, or Sardine pack!",
                      kCartMinTotalCents / kCentsPerDollar, total / kCentsPerDollar);
        PocketCartValidation v = fail(kCartBelowMinimum, buf);
        // Every line was good here, so the total is kept for the shop window to show beside the
        // refused checkout.
        v.total_cents = total;
        return v;
    }
    PocketCartValidation v;
    v.ok = true;
    v.total_cents = total;
    v.message = "Direct USD pet cart verified (0 virtual tokens, 0 combat stats).";
    return v;
}

}  // namespace tw
