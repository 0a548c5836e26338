// libFuzzer target: every parser of the backend's answers, each given the
// whole input. They must read only inside the text, keep their records in
// range, and never produce a non-finite float.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/sync/answer_scan.h"
#include "server/sync/sync_jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);

    tw::CryptBuildFetchResult crypt;
    (void)tw::parse_crypt_read_json(s, crypt);

    bool found = false;
    std::string tomb, design, element;
    (void)tw::parse_tomb_resolve_json(s, found, tomb, design, element);

    std::vector<tw::CatalogItemDefNet> items;
    (void)tw::parse_item_catalog_json(s, items);
    for (const tw::CatalogItemDefNet& it : items) {
        if (it.item_def_id == 0 || it.rarity_tier > 4) __builtin_trap();
    }

    std::vector<tw::CrossChatEvent> chat;
    uint64_t cursor = 0;
    std::string epoch;
    bool reset = false;
    (void)tw::parse_cross_chat_poll_json(s, 5, "e1", chat, cursor, epoch, reset);

    tw::FortressLookupResult fortress;
    (void)tw::parse_fortress_read_json(s, fortress);

    tw::PersonalIslandHydrateResult island;
    (void)tw::parse_personal_island_hydrate_json(s, island);
    for (const auto& b : island.buildings) {
        if (!std::isfinite(b.pos_x) || !std::isfinite(b.pos_y) || !std::isfinite(b.pos_z)) __builtin_trap();
    }

    (void)tw::parse_outlaw_settle_json(s, 1'800'000'000'000ull);

    tw::SeaRegistrarVeskResult registrar;
    tw::read_sea_registrar_cadastre(s, "w", registrar);
    if (registrar.occupied_parcels.size() > 128 || registrar.archived_deeds.size() > 16) __builtin_trap();

    // The scanners on their own, over a range that ends inside the text.
    const size_t end = size / 2;
    std::string text;
    int64_t i = 0;
    float f = 0.0f;
    (void)tw::scan::str(s, "a", 0, end, text);
    (void)tw::scan::i64(s, "a", 0, end, i);
    if (tw::scan::f32(s, "a", 0, end, f) && !std::isfinite(f)) __builtin_trap();
    if (const size_t v = tw::scan::value_at(s, "a", 0, end); v != tw::scan::npos && v >= end) __builtin_trap();
    return 0;
}
