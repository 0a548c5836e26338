// The pocket crypt's pet shop: its fixed catalogue, the SKU lookup and the
// cart check run before checkout is offered and again when the checkout
// request is built. The shop sells pet feed, cosmetics and toys for US
// dollars only; prestige toys are earned in play and never sold.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tw {

enum PocketShopCategory : uint8_t { kShopFeed = 0, kShopCosmetic = 1, kShopToy = 2, kShopPrestigeToy = 3 };

struct PocketShopCatalogRow {
    const char* sku;
    const char* display_name;
    uint8_t category;  // PocketShopCategory
    bool prestige;
    uint32_t price_cents;  // US cents
    bool cash_purchasable;
    uint8_t feed_grant;      // 1 the 30-day crate, 2 six tins, 3 thirteen tins; 0 none
    uint8_t cosmetic_grant;  // cosmetic id, 0 none
    uint8_t toy_grant_mask;  // bit k: toy kind k
    const char* prestige_source;  // the feat that awards a prestige toy; empty otherwise
};
extern const std::array<PocketShopCatalogRow, 19> kPocketShopCatalog;

struct PocketCartLine {
    std::string sku;
    int32_t quantity = 0;
    std::string target_pet_id;  // the pet the item is for; may be empty
};

enum PocketCartError : uint8_t {
    kCartOk = 0,
    kCartEmpty = 1,
    kCartBadQuantity = 2,
    kCartForbiddenItem = 3,
    kCartUnknownSku = 4,
    kCartNotForCash = 5,
    kCartBelowMinimum = 6,
};
inline constexpr int32_t kCartMinQuantity = 1, kCartMaxQuantity = 20;
inline constexpr uint32_t kCartMinTotalCents = 499;  // the 30-day feed crate's price

struct PocketCartValidation {
    bool ok = false;
    uint8_t error_code = 0;    // PocketCartError
    uint32_t total_cents = 0;  // set only when every line passed
    std::string message;
};

// Exact, case-sensitive match on the whole SKU; null when unknown.
const PocketShopCatalogRow* find_pocket_shop_sku(std::string_view sku);
// The first failing line decides; the cart itself is never changed.
PocketCartValidation validate_pocket_shop_cart(std::span<const PocketCartLine> lines);

}  // namespace tw
