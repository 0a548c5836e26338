// The sea archipelago's hex grid (see sea_hex.h).
#include "client/windows/sea_hex.h"

#include <algorithm>
#include <cstdlib>

namespace tw {

int32_t hex_distance(HexCoord a, HexCoord b) {
    // Widening to 64 bits keeps the differences of extreme coordinates from overflowing. From (0,
    // 0) to (3, -1) the terms are 3, 1 and 2, and half their sum is 3 hexes.
    const int64_t dq = static_cast<int64_t>(a.q) - b.q, dr = static_cast<int64_t>(a.r) - b.r;
    const int64_t d = (std::llabs(dq) + std::llabs(dr) + std::llabs(dq + dr)) / 2;
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

std::vector<HexCoord> hex_ring(HexCoord centre, int radius) {
    if (radius < 0) return {};
    if (radius == 0) return {centre};
    std::vector<HexCoord> out;
    out.reserve(static_cast<size_t>(6 * radius));
    // Starting at this corner makes the six sides, walked in table order, close the ring. Each hex
    // is stored before the step, so the last step lands on the start without storing it twice.
    HexCoord h{centre.q - radius, centre.r + radius};
    for (const HexCoord& d : kAxialHexDirections) {
        for (int i = 0; i < radius; ++i) {
            out.push_back(h);
            h = {h.q + d.q, h.r + d.r};
        }
    }
    return out;
}

namespace registrar {
namespace {

struct Landmark {
    HexCoord at;
    const char* name;
};
constexpr Landmark kLandmarks[] = {
    {{0, -3}, "Earth Great Isle (Cragwood)"},   {{3, 0}, "Wind Great Isle (Gale Spire)"},
    {{-3, 0}, "Fire Great Isle (Cinder Caldera)"}, {{0, 4}, "Aether Great Isle (Violet Shroud)"},
    {{3, -3}, "Northeast Sea Landmark"},        {{-3, 3}, "Southwest Sea Landmark"},
};
constexpr const char* kZoneNames[] = {"HUB SANCTUARY (NO DEEDS)", "ELEMENTAL GREAT ISLE", "OPEN SHIPPING LANE",
                                      "DEEDABLE ARCHIPELAGO", "CONTINENT RESERVE (RING 11+)"};
constexpr float kRowSpacing = 0.8660254f;

}  // namespace

SeaZone sea_zone(HexCoord h) {
    const int32_t d = hex_distance(h, {});
    // The order of these tests matters: (3, 0) lies on the r == 0 lane, but is a great isle
    // because landmarks are tested first.
    if (d < kHubRingBelow) return SeaZone::HubSanctuary;
    if (d > kReserveRingAbove) return SeaZone::ContinentReserve;
    if (sea_landmark_name(h) != nullptr) return SeaZone::GreatIsle;
    if (h.q == 0 || h.r == 0 || h.q + h.r == 0 || d == kLaneRing) return SeaZone::ShippingLane;
    return SeaZone::DeedableArchipelago;
}

// The names follow the enum's values, and the modulo keeps an out-of-range value inside the table.
const char* sea_zone_name(SeaZone z) { return kZoneNames[static_cast<uint8_t>(z) % std::size(kZoneNames)]; }

const char* sea_landmark_name(HexCoord h) {
    for (const Landmark& l : kLandmarks)
        if (l.at == h) return l.name;
    return nullptr;
}

uint32_t deed_price_gold(HexCoord h) {
    if (sea_zone(h) != SeaZone::DeedableArchipelago) return 0;
    const int32_t d = std::clamp(hex_distance(h, {}), kHubRingBelow, kReserveRingAbove);
    // Ring 2 costs 8 x 350 + 2500 = 5300, ring 7 costs 3550 and ring 10 the base 2500.
    return static_cast<uint32_t>(kReserveRingAbove - d) * kDeedGoldPerRing + kDeedBaseGold;
}

void hex_ocean_pos(HexCoord h, float& x_m, float& z_m) {
    // Each row shifts half a spacing in x: (0, 1) lies at about (500, 866) m, 1000 m from the
    // harbour like the other neighbours.
    x_m = kHexSpacing_m * (static_cast<float>(h.q) + static_cast<float>(h.r) / 2.0f);
    z_m = kHexSpacing_m * kRowSpacing * static_cast<float>(h.r);
}

}  // namespace registrar
}  // namespace tw
