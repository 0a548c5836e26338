/*
 * Fills a list with fish circling in balls, one ball to each 48 m grid cell around the camera.
 * Each ball's centre, radius and kind come from a hash of seed, biome and cell, and time only
 * moves the fish along their circles. No state is kept between calls, so the same inputs give the
 * same fish.
 */
#include "client/interim/render/interim_reef_fish.h"

#include "shared/base/hashing.h"

#include <cmath>

namespace tw::procgen {
namespace {

constexpr float kBallCell_m = 48.0f;
constexpr int kFishPerBall = 48;
constexpr float kFishMaterial = 1.0f;

// Maps 16 bits of the hash to 0..1, both ends included.
float unit(uint64_t h, int shift) { return static_cast<float>((h >> shift) & 0xFFFFu) / 65535.0f; }

}  // namespace

void evaluate_reef_fish_baitballs(ArenaId arena, IslandBiome biome, uint64_t seed, float time, const Vec3& camera,
                                  const std::vector<Vec3>& swimmers, GraphicsTier tier, bool vr_mode,
                                  std::vector<ReefFishInstance>& out) {
    // Cleared before the arena test, so an arena without fish returns an empty list, not the last
    // one.
    out.clear();
    (void)swimmers;
    switch (arena) {
        case ArenaId::GraveyardHub: case ArenaId::OpenOcean: case ArenaId::BiomeIsland:
        case ArenaId::GuildFortress: case ArenaId::PersonalIsland: break;
        default: return;
    }
    // One ring gives 9 cells and 432 fish, two give 25 cells and 1200.
    const int ring = vr_mode ? 1 : tier == GraphicsTier::Low ? 1 : 2;
    // Floor, not a plain cast, keeps cells even across zero: x = -10 falls in cell -1, where a
    // cast would give 0.
    const int cx = static_cast<int>(std::floor(camera.x / kBallCell_m)), cz = static_cast<int>(std::floor(camera.z / kBallCell_m));
    for (int dz = -ring; dz <= ring; ++dz) {
        for (int dx = -ring; dx <= ring; ++dx) {
            // Hashes the cell's own index, not its offset from the camera, so a ball stays put as
            // the camera moves. Negative indices wrap to unsigned values first.
            const uint64_t h = detail::splitmix64_mix(seed ^ static_cast<uint64_t>(static_cast<uint8_t>(biome)) ^
                                                      static_cast<uint64_t>(static_cast<uint32_t>(cx + dx)) * detail::kXxPrime1 ^
                                                      static_cast<uint64_t>(static_cast<uint32_t>(cz + dz)) * detail::kXxPrime2);
            // The centre lies anywhere in its cell, 3 to 8 m below zero height.
            const Vec3 centre{(static_cast<float>(cx + dx) + unit(h, 0)) * kBallCell_m, -3.0f - 5.0f * unit(h, 16),
                              (static_cast<float>(cz + dz) + unit(h, 32)) * kBallCell_m};
            const uint8_t kind = static_cast<uint8_t>((h >> 48) % 5u);
            const float radius = 1.5f + 1.5f * unit(h, 40);
            for (int i = 0; i < kFishPerBall; ++i) {
                const float a = 0.9f * time + 6.2831855f * static_cast<float>(i) / kFishPerBall;
                const float lift = std::sin(1.7f * a + static_cast<float>(i)) * 0.6f;
                ReefFishInstance f;
                f.position = centre + Vec3{radius * std::cos(a), lift, radius * std::sin(a)};
                f.orientation = Quat::from_axis_angle({0, 1, 0}, -a);
                f.size = 0.18f + 0.06f * static_cast<float>(i % 3);
                f.tint = {0.7f + 0.1f * static_cast<float>(kind), 0.75f, 0.8f};
                f.material = kFishMaterial;
                f.kind = kind;
                out.push_back(f);
            }
        }
    }
}

}  // namespace tw::procgen
