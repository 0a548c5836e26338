// Interim set pieces and records of the frame batch (see
// interim_world_builders.h): ships, the open sea, generated levels, ladders,
// traps, ropes, slicks, struts, grapples, sea giants, mounts and pets as
// plain lit boxes, beams and triangles until the sculpted kits arrive.
#include "client/interim/world/interim_world_builders.h"

#include "client/session/playout.h"
#include "client/world/camera_matrices.h"
#include "shared/base/hashing.h"
#include "shared/character/mount_rig.h"
#include "shared/character/pose_state_fields.h"
#include "shared/collision/landmark.h"
#include "shared/collision/procgen_layout.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/ocean_floor.h"
#include "shared/scene/sea_islands.h"
#include "shared/world/ocean_waves.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr Vec3 kDeckColour{0.52f, 0.40f, 0.26f};
constexpr Vec3 kCrateColour{0.55f, 0.40f, 0.22f};
constexpr float kInterimIslandGround_m = 0.2f;  // a cell reaching above this is island ground
constexpr Vec3 kIslandColour{0.30f, 0.36f, 0.20f};
constexpr Vec3 kPetColours[kPetSpeciesCount] = {{0.20f, 0.18f, 0.16f}, {0.62f, 0.58f, 0.52f}, {0.40f, 0.32f, 0.26f},
                                                {0.80f, 0.76f, 0.64f}, {0.20f, 0.62f, 0.30f}, {0.10f, 0.10f, 0.12f}};
constexpr Vec3 kSackHalf{0.26f, 0.3f, 0.22f};
constexpr Vec3 kSackColour{0.52f, 0.42f, 0.26f};
constexpr Vec3 kLoadHalf{0.2f, 0.16f, 0.16f};
// The open sea: cells of this size out to this half extent around the player.
constexpr float kOceanCell_m = 8.0f;
constexpr int kOceanCells = 40;
constexpr float kOceanFloorLow_m = -60.0f;

}  // namespace

void interim_beam(MeshBatch& b, const Vec3& from, const Vec3& to, float half, const Vec3& colour) {
    const Vec3 d = to - from;
    const float len = length(d);
    if (!(len > 1e-3f)) return;
    // The rotation taking +y onto the beam's direction.
    const Vec3 dir = d / len;
    const Vec3 axis = cross(Vec3{0.0f, 1.0f, 0.0f}, dir);
    const float s = length(axis);
    Quat q{};
    if (s > 1e-6f) q = Quat::from_axis_angle(axis / s, std::atan2(s, dir.y));
    else if (dir.y < 0.0f) q = Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, kPi);
    interim_box(b, (from + to) * 0.5f, {half, 0.5f * len, half}, q, colour);
}

void interim_add_ocean_islands(MeshBatch& b, InterimWorldCache& cache, const Vec3& player, uint64_t seed) {
    const float half = 0.5f * kOceanCell_m * static_cast<float>(kOceanCells);
    const Vec3 centre = std::isfinite(player.x) && std::isfinite(player.z) ? player : Vec3{};
    const int i0 = static_cast<int>(std::floor(std::clamp(centre.x - half, -1e6f, 1e6f) / kOceanCell_m));
    const int j0 = static_cast<int>(std::floor(std::clamp(centre.z - half, -1e6f, 1e6f) / kOceanCell_m));
    const int n = kOceanCells + 1;
    const auto corner = [&](int i, int j) {
        return Vec3{static_cast<float>(i0 + i) * kOceanCell_m, 0.0f, static_cast<float>(j0 + j) * kOceanCell_m};
    };
    // The floor and islands only change when the grid steps on.
    if (!cache.ocean_floor_valid || cache.ocean_floor_i != i0 || cache.ocean_floor_j != j0 || cache.ocean_floor_seed != seed) {
        cache.ocean_floor.assign(static_cast<size_t>(n * n), 0.0f);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Vec3 p = corner(i, j);
                // The isles' ground where it stands above the sea, else the sea floor.
                const float isle = arena_floor_height(ArenaId::OpenOcean, p.x, p.z);
                const float h = std::isfinite(isle) && isle > kSeaFloorClamp + 0.01f ? isle
                                                                                    : ocean_bathymetry_height(p.x, p.z, seed);
                cache.ocean_floor[static_cast<size_t>(j * n + i)] = std::isfinite(h) ? std::max(h, kOceanFloorLow_m) : kOceanFloorLow_m;
            }
        cache.ocean_floor_i = i0, cache.ocean_floor_j = j0, cache.ocean_floor_seed = seed;
        cache.ocean_floor_valid = true;
    }
    const auto floor_at = [&](int i, int j) { return cache.ocean_floor[static_cast<size_t>(j * n + i)]; };
    for (int j = 0; j < kOceanCells; ++j) {
        for (int i = 0; i < kOceanCells; ++i) {
            const int q[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
            Vec3 p[4];
            for (int k = 0; k < 4; ++k) p[k] = corner(q[k][0], q[k][1]) + Vec3{0.0f, floor_at(q[k][0], q[k][1]), 0.0f};
            const Vec3 nrm = normalize_or_zero(cross(p[1] - p[0], p[3] - p[0]));
            const float top = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
            // The sea floor itself is the ocean builder's.
            if (!(top > kInterimIslandGround_m)) continue;
            b.push_tri(p[0], p[1], p[2], nrm, kIslandColour, kInterimFlatMaterial);
            b.push_tri(p[0], p[2], p[3], nrm, kIslandColour, kInterimFlatMaterial);
        }
        if ((j + 1) % 8 == 0) interim_close_range(b, 0, 1);
    }
    interim_close_range(b, 0, 1);
}

void interim_add_pet_roamer(MeshBatch& b, const GroundPetRoamerNet& pet, const Vec3& p, float heading) {
    const Vec3 colour = kPetColours[pet.species < kPetSpeciesCount ? pet.species : 0];
    const Quat q = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, heading);
    interim_box(b, p + Vec3{0.0f, 0.16f, 0.0f}, {0.12f, 0.1f, 0.22f}, q, colour);
    interim_box(b, p + Vec3{0.0f, 0.26f, 0.0f} + q.rotate({0.0f, 0.0f, -0.24f}), {0.08f, 0.08f, 0.09f}, q, colour);
    interim_close_range(b, 0, 0);
}

void interim_add_flock_bird(MeshBatch& b, const Vec3& p, float heading, float flap, float half_span, const Vec3& colour) {
    const Vec3 fwd{-std::sin(heading), 0.0f, -std::cos(heading)};
    const Vec3 side{std::cos(heading), 0.0f, -std::sin(heading)};
    const Vec3 lift{0.0f, half_span * 0.6f * std::sin(flap), 0.0f};
    const Vec3 nose = p + fwd * (0.5f * half_span), tail = p - fwd * (0.5f * half_span);
    b.push_tri(nose, tail, p - side * half_span + lift, {0.0f, 1.0f, 0.0f}, colour, kInterimFlatMaterial);
    b.push_tri(nose, p + side * half_span + lift, tail, {0.0f, 1.0f, 0.0f}, colour, kInterimFlatMaterial);
}

void interim_add_sculpted_sack(MeshBatch& b, const Transform& at) {
    interim_box(b, at.pos + at.rot.rotate({0.0f, kSackHalf.y, 0.0f}), kSackHalf, at.rot, kSackColour);
}

}  // namespace tw
