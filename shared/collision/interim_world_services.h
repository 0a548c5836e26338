#pragma once
// Interim form of the world-layout stations and sea-chart services: only what
// the collision point tests read (fixed vault chests, armour stands and
// merchants).
// Ship-carried chests and stands are not known here: a ships list is accepted
// and ignored. Replaced when the world-layout subsystem builds these services.
#include <array>
#include <cstdint>
#include <vector>

#include "shared/world/ids.h"
#include "shared/world/math.h"

namespace tw {

struct ShipState;

// Recall point that binding at a chest sets.
enum class HearthBindKind : uint8_t {
    MidHillVault = 0,
    PortTavern = 1,
    SmugglerCove = 2,
    Homestead = 3,
    ShipCabin = 4,
};

struct FriendlyVaultChestDef {
    HearthBindKind bind_kind = HearthBindKind::MidHillVault;
    bool bindable = false;
    Vec3 position{};
    float yaw = 0.0f;  // radians, the way the chest faces
    const char* label = "";
};

struct HomeIsleMerchantDef {
    uint32_t id = 0;
    const char* name = "";
    Vec3 position{};
    bool black_market = false;
};

inline constexpr std::array<HomeIsleMerchantDef, 3> kHomeIsleMerchants{{
    {0, "Arena Quartermaster", Vec3{28.0f, 9.5f, -2.5f}, false},
    {1, "Fjord Port Quartermaster", Vec3{11.0f, 0.8f, 58.0f}, false},
    {2, "Cove Black-MarketFence", Vec3{-48.5f, 0.8f, 34.5f}, true},
}};

inline constexpr std::array<Vec3, 5> kPersonalCryptRackPos{{
    {-3.8f, 0.0f, -4.8f}, {-2.0f, 0.0f, -4.8f}, {3.6f, 0.0f, -4.8f}, {-4.5f, 0.0f, 0.1f}, {-4.5f, 0.0f, 4.2f},
}};

struct FriendlyVaultChestList {
    const FriendlyVaultChestDef* data = nullptr;
    size_t size = 0;
};
struct ArmorStandList {
    const Vec3* data = nullptr;
    size_t size = 0;
};

FriendlyVaultChestList arena_friendly_vault_chests(ArenaId arena);
ArmorStandList arena_armor_stand_positions(ArenaId arena);

// Nearest fixed chest within r in plan and 2.2 m in height; ties go to the
// later chest. Outputs are written only on success; label and position only
// when their pointers are given.
bool nearest_friendly_vault_chest(ArenaId arena, const Vec3& p, const std::vector<ShipState>* ships,
                                  uint64_t seed, HearthBindKind& kind_out, bool& bindable_out,
                                  const char** label_out, Vec3* position_out, float r);

bool is_near_armor_stand(ArenaId arena, const Vec3& p, const std::vector<ShipState>* ships, float r);

// Null outside the graveyard hub or when no merchant qualifies.
const HomeIsleMerchantDef* nearest_home_isle_merchant(ArenaId arena, const Vec3& p, bool outlaw, float r);

}  // namespace tw
