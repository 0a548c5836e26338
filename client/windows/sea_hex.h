// The sea archipelago's hex grid: axial coordinates, rings, distances, the
// zone of a parcel (the same rule the server uses), its deed price and where
// it lies on the ocean.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

struct HexCoord {
    int32_t q = 0;
    int32_t r = 0;
    bool operator==(const HexCoord&) const = default;
};

inline constexpr std::array<HexCoord, 6> kAxialHexDirections = {
    {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}};

// Hexes between two parcels.
int32_t hex_distance(HexCoord a, HexCoord b);
// Ring `radius` around `centre`: empty below 0, the centre alone at 0, else
// 6 x radius hexes starting at centre + radius x (-1, 1), walking the six
// directions in table order.
std::vector<HexCoord> hex_ring(HexCoord centre, int radius);

namespace registrar {

enum class SeaZone : uint8_t {
    HubSanctuary = 0,
    GreatIsle = 1,
    ShippingLane = 2,
    DeedableArchipelago = 3,
    ContinentReserve = 4,
};
inline constexpr int32_t kHubRingBelow = 2;      // rings 0 and 1
inline constexpr int32_t kReserveRingAbove = 10;  // ring 11 and out
inline constexpr int32_t kLaneRing = 6;
inline constexpr uint32_t kDeedBaseGold = 2500, kDeedGoldPerRing = 350;
inline constexpr float kHexSpacing_m = 1000.0f;

SeaZone sea_zone(HexCoord h);
const char* sea_zone_name(SeaZone z);
// The landmark's name for the six great isles and sea landmarks; null otherwise.
const char* sea_landmark_name(HexCoord h);
// Zone 3 only: (10 - clamp(ring, 2, 10)) x 350 + 2500; else 0.
uint32_t deed_price_gold(HexCoord h);
// The parcel's ocean position in metres (x, z) from the harbour.
void hex_ocean_pos(HexCoord h, float& x_m, float& z_m);

}  // namespace registrar
}  // namespace tw
