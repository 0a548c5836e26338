// Interim form of the world-layout stations and sea-chart services; replaced
// when the world-layout subsystem builds them.
#include "shared/collision/interim_world_services.h"

#include <cmath>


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

}  // namespace tw
