// The skull-oil quench. Falling water is a waterfall's curtain box; standing
// water is a flat level per arena, the hub's high tarn included.
#include "shared/martial/blazing_skull.h"

#include <cmath>

#include "shared/character/pose_state_fields.h"
#include "shared/martial/sling_shot.h"
#include "shared/protocol/lineage_traits.h"

namespace tw::martial {

namespace {

constexpr float kCurtainHead_m = 1.25f;     // where the falling water meets a standing head
constexpr float kHubTarnLevel_m = 35.0f;
constexpr float kHubTarnFloor_m = 32.0f;    // below this the tarn is out of reach
constexpr float kHubTarnRadius_m = 11.5f;
constexpr float kHubTarnX = -78.0f;
constexpr float kHubTarnZ = 16.0f;
constexpr float kHubWaterLevel_m = -0.35f;
constexpr float kCrawlHead = 0.42f;
constexpr float kCrouchHead = 1.12f;
constexpr float kStandHead = 1.56f;
constexpr float kCrouchDunk_m = 0.25f;

constexpr uint16_t kSkullBit = 1u << 2;

}  // namespace

bool is_blazing_skull_active(const CombatantState& state) {
    if (state.blazing_skull_s == 0) return false;
    switch (state.phase) {
        case CombatPhase::Shattered:
        case CombatPhase::Downed:
        case CombatPhase::Reassembling:
            return false;
        default:
            break;
    }
    return lineage_traits(pose_fields::race(state)).flame_outlives_skull || (state.missing_bones & kSkullBit) == 0;
}

bool should_quench_blazing_skull(const CombatantState& state, const Vec3& position, ArenaId arena,
                                 IslandBiome biome, uint64_t /*seed*/, const ShipState* ship) {
    if (!finite3(position)) return false;
    const bool head_wet = is_point_under_waterfall_curtain(arena, biome, position + Vec3{0.0f, kCurtainHead_m, 0.0f});
    if (ship != nullptr) {
        // A deck sailing through a curtain douses everyone on it (the hull
        // stands in it where the sheet meets the sea); standing water never
        // reaches a head on deck.
        const Vec3 hull{ship->pos.x, 0.0f, ship->pos.z};
        return (finite3(ship->pos) && is_point_under_waterfall_curtain(arena, biome, hull)) || head_wet;
    }
    if (head_wet) return true;

    float level = 0.0f;
    switch (arena) {
        case ArenaId::OpenOcean:
        case ArenaId::BiomeIsland:
        case ArenaId::GuildFortress:
        case ArenaId::PersonalIsland: level = 0.0f; break;
        case ArenaId::GraveyardHub: {
            const float dx = position.x - kHubTarnX;
            const float dz = position.z - kHubTarnZ;
            const bool tarn = position.y >= kHubTarnFloor_m && dx * dx + dz * dz <= kHubTarnRadius_m * kHubTarnRadius_m;
            level = tarn ? kHubTarnLevel_m : kHubWaterLevel_m;
            break;
        }
        default: return false;
    }
    const uint8_t flags = cf::status_flags(state);
    const bool crawling = (flags & cf::kStatusCrawling) != 0;
    const bool crouched = (flags & cf::kStatusCrouched) != 0;
    float scale = pose_fields::body_scale(state);
    if (!(scale > 0.1f)) scale = 1.0f;
    scale = clampf(scale, 0.5f, 3.0f);
    const float head = position.y + scale * (crawling ? kCrawlHead : (crouched ? kCrouchHead : kStandHead));
    if (level >= head) return true;
    return crouched && position.y <= level - kCrouchDunk_m;
}

}  // namespace tw::martial
