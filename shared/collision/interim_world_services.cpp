// Interim form of the world-layout stations and sea-chart services; replaced
// when the world-layout subsystem builds them.
#include "shared/collision/interim_world_services.h"

#include <cmath>

#include "shared/world/terrain_noise.h"

namespace tw {
namespace {

constexpr FriendlyVaultChestDef kHubChests[] = {
    {HearthBindKind::MidHillVault, false, Vec3{26.2f, 9.5f, 3.4f}, -kPi / 2.0f, "Mid-Hill Vault Chest"},
    {HearthBindKind::PortTavern, true, Vec3{-6.2f, 0.8f, 54.6f}, kPi, "Port Tavern Chest"},
    {HearthBindKind::SmugglerCove, true, Vec3{-47.2f, 0.8f, 41.6f}, kPi, "Smuggler Cove Chest"},
};
constexpr FriendlyVaultChestDef kCryptChests[] = {
    {HearthBindKind::MidHillVault, true, Vec3{3.9f, 0.0f, 4.2f}, -kPi / 2.0f, "Personal Crypt Chest"},
};
constexpr FriendlyVaultChestDef kHomesteadChests[] = {
    {HearthBindKind::Homestead, true, Vec3{3.4f, 0.0f, 8.5f}, -kPi / 2.0f, "Homestead Vault Chest"},
};

constexpr Vec3 kHubStands[] = {{28.0f, 9.5f, 1.8f}, {-16.2f, 0.8f, 54.2f}, {-52.4f, 0.8f, 43.5f}};
constexpr Vec3 kHomesteadStands[] = {{-3.4f, 0.0f, 8.5f}};

float plan_dist_sq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

uint64_t splitmix64_final(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

FriendlyVaultChestList arena_friendly_vault_chests(ArenaId arena) {
    switch (arena) {
        case ArenaId::GraveyardHub: return {kHubChests, 3};
        case ArenaId::PersonalCrypt: return {kCryptChests, 1};
        case ArenaId::PersonalIsland: return {kHomesteadChests, 1};
        default: return {};
    }
}

ArmorStandList arena_armor_stand_positions(ArenaId arena) {
    switch (arena) {
        case ArenaId::GraveyardHub: return {kHubStands, 3};
        case ArenaId::PersonalIsland: return {kHomesteadStands, 1};
        case ArenaId::PersonalCrypt: return {kPersonalCryptRackPos.data(), kPersonalCryptRackPos.size()};
        default: return {};
    }
}

bool nearest_friendly_vault_chest(ArenaId arena, const Vec3& p, const std::vector<ShipState>* /*ships*/,
                                  uint64_t /*seed*/, HearthBindKind& kind_out, bool& bindable_out,
                                  const char** label_out, Vec3* position_out, float r) {
    const FriendlyVaultChestList list = arena_friendly_vault_chests(arena);
    float best = r * r;
    const FriendlyVaultChestDef* found = nullptr;
    for (size_t i = 0; i < list.size; ++i) {
        const FriendlyVaultChestDef& c = list.data[i];
        if (std::fabs(p.y - c.position.y) > 2.2f) continue;
        const float d = plan_dist_sq(p, c.position);
        if (d <= best) {
            found = &c;
            best = d;
        }
    }
    if (found == nullptr) return false;
    kind_out = found->bind_kind;
    bindable_out = found->bindable;
    if (label_out != nullptr) *label_out = found->label;
    if (position_out != nullptr) *position_out = found->position;
    return true;
}

bool is_near_armor_stand(ArenaId arena, const Vec3& p, const std::vector<ShipState>* /*ships*/, float r) {
    const ArmorStandList list = arena_armor_stand_positions(arena);
    for (size_t i = 0; i < list.size; ++i) {
        const Vec3& s = list.data[i];
        if (std::fabs(p.y - s.y) <= 2.2f && plan_dist_sq(p, s) <= r * r) return true;
    }
    return false;
}

const HomeIsleMerchantDef* nearest_home_isle_merchant(ArenaId arena, const Vec3& p, bool outlaw, float r) {
    if (arena != ArenaId::GraveyardHub) return nullptr;
    const float rr = r * r;
    if (outlaw) {
        const HomeIsleMerchantDef& m = kHomeIsleMerchants[2];
        if (std::fabs(p.y - 0.8f) <= 2.4f && plan_dist_sq(p, m.position) <= rr) return &m;
        return nullptr;
    }
    float best = rr;
    const HomeIsleMerchantDef* found = nullptr;
    if (std::fabs(p.y - 9.5f) <= 2.4f) {
        const float d0 = plan_dist_sq(p, kHomeIsleMerchants[0].position);
        if (d0 <= best) {
            found = &kHomeIsleMerchants[0];
            best = d0;
        }
    }
    if (std::fabs(p.y - 0.8f) <= 2.4f) {
        const float d1 = plan_dist_sq(p, kHomeIsleMerchants[1].position);
        if (d1 <= best) {
            found = &kHomeIsleMerchants[1];
            best = d1;
        }
        const float d2 = plan_dist_sq(p, kHomeIsleMerchants[2].position);
        if (d2 <= best) found = &kHomeIsleMerchants[2];
    }
    return found;
}

const std::array<SeaIsland, 6>* charted_sea_islands(uint64_t seed) {
    constexpr uint64_t kDefaultOceanSeed = 0x7E5EA1420001ull;
    constexpr uint64_t kG = 0x9E3779B185EBCA87ull;
    constexpr uint64_t kP = 0xC2B2AE3D27D4EB4Full;
    thread_local uint64_t cached_seed = 0;
    thread_local bool cached_valid = false;
    thread_local std::array<SeaIsland, 6> cached_isles{};
    const uint64_t s = seed == 0 ? kDefaultOceanSeed : seed;
    if (cached_valid && cached_seed == s) return &cached_isles;
    constexpr int kCells[6][2] = {{0, -3}, {3, 0}, {-3, 0}, {0, 4}, {3, -3}, {-3, 3}};
    for (int i = 0; i < 6; ++i) {
        const int a = kCells[i][0];
        const int b = kCells[i][1];
        const float px = static_cast<float>((static_cast<double>(b) / 2.0 + a) * 1000.0);
        const float pz = static_cast<float>(static_cast<double>(b) * 0.8660254037844386 * 1000.0);
        const uint64_t ua = static_cast<uint32_t>(a);
        const uint64_t ub = static_cast<uint32_t>(b);
        const uint32_t hash_a = static_cast<uint32_t>(splitmix64_final(0x5EA151ADull ^ s ^ (ua * kG) ^ (ub * kP)));
        const uint32_t kind = i < 4 ? static_cast<uint32_t>(i) : (hash_a & 3u);
        const float radius = island_biome_config(static_cast<IslandBiome>(kind + 1)).radius;
        SeaIsland& isle = cached_isles[static_cast<size_t>(i)];
        isle.center = Vec3{px, 0.0f, pz};
        isle.radius = radius;
        const float len = std::hypot(px, pz);
        if (len > 0.0001f) {
            isle.approach_point = isle.center + Vec3{-px / len, 0.0f, -pz / len} * (radius + 14.0f);
        } else {
            isle.approach_point = isle.center + Vec3{0.0f, 0.0f, radius + 14.0f};
        }
    }
    cached_seed = s;
    cached_valid = true;
    return &cached_isles;
}

}  // namespace tw
