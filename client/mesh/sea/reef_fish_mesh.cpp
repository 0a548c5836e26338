// The uncommon reef fish (see reef_fish_mesh.h).
#include "client/mesh/sea/reef_fish_mesh.h"

#include "client/mesh/batch/megafauna_primitives.h"

#include <array>

namespace tw {
namespace {

using detail_megafauna::emit_tri;

// The loft joins the five stations below, from z -1.65 at the snout to 1.45 at the tail root. The
// three tables are read by the same index, so they must keep equal length and order.
constexpr int kPredatorStations = 5;
constexpr int kPredatorSegments = 6;
constexpr std::array<float, kPredatorStations> kPredatorZ{-1.65f, -1.05f, -0.15f, 0.85f, 1.45f};
constexpr std::array<float, kPredatorStations> kPredatorHalfWidth{0.045f, 0.145f, 0.165f, 0.115f, 0.045f};
constexpr std::array<float, kPredatorStations> kPredatorHalfHeight{0.055f, 0.165f, 0.185f, 0.135f, 0.055f};
constexpr Vec3 kPredatorDorsal{0.24f, 0.34f, 0.44f};
constexpr Vec3 kPredatorVentral{0.84f, 0.88f, 0.92f};

// Borrows the fish and the output list, so it must not outlive the call that made it. Points
// passed to world() or tri() are unscaled local units; the scale is applied before the rotation
// and position.
struct FishFrame {
    const procgen::ReefFishInstance* fish;
    float unit;  // metres per local unit
    std::vector<GpuVertex>* out;
    Vec3 world(const Vec3& p) const { return fish->position + fish->rotation.rotate(p * unit); }
    void tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0, const Vec3& c1, const Vec3& c2) const {
        const Vec3 zero{};
        emit_tri(*out, world(p0), world(p1), world(p2), c0, c1, c2, kReefFishMaterial, zero, zero, zero);
    }
};

void build_predator(const FishFrame& f) {
    std::array<Vec3, kPredatorStations> centres{};
    std::array<float, kPredatorStations> hw{}, hh{};
    for (int i = 0; i < kPredatorStations; ++i) {
        // The loft's transform carries no scale, so stations are turned into metres here. The tail
        // below goes through tri(), which scales by itself.
        centres[static_cast<size_t>(i)] = Vec3{0, 0, kPredatorZ[static_cast<size_t>(i)]} * f.unit;
        hw[static_cast<size_t>(i)] = kPredatorHalfWidth[static_cast<size_t>(i)] * f.unit;
        hh[static_cast<size_t>(i)] = kPredatorHalfHeight[static_cast<size_t>(i)] * f.unit;
    }
    detail_megafauna::emit_lofted_fusiform(*f.out, Transform{f.fish->position, f.fish->rotation}, centres, hw, hh,
                                           kPredatorSegments, kPredatorDorsal, kPredatorVentral,
                                           kReefPredatorLoftMaterial);
    const Vec3 c = f.fish->colour;
    // The root at z 1.4 lies ahead of the last station at 1.45, so the tail starts inside the body
    // without a gap. Each lobe is emitted twice with opposite winding, to face both ways.
    const Vec3 root{0, 0, 1.4f}, mid{0, 0, 1.62f}, up{0, 0.42f, 1.85f}, down{0, -0.42f, 1.85f};
    f.tri(root, up, mid, c, c, c);
    f.tri(mid, up, root, c, c, c);
    f.tri(root, mid, down, c, c, c);
    f.tri(mid, root, down, c, c, c);
}

void build_flat_fish(const FishFrame& f) {
    const uint8_t sp = f.fish->species;
    const bool deep = sp == procgen::kReefFishBlue || sp == procgen::kReefFishYellow;
    // Stretches heights only: the blue and yellow species get a back at 0.48 * 1.55 = 0.744 units,
    // the others 0.456, while the width stays 0.28.
    const float k = deep ? 1.55f : 0.95f;
    const Vec3 A = sp == procgen::kReefFishBlue     ? Vec3{0.98f, 0.82f, 0.18f}
                   : sp == procgen::kReefFishYellow ? Vec3{0.12f, 0.12f, 0.16f}
                                                    : Vec3{0.96f, 0.48f, 0.42f};
    const Vec3 B = f.fish->colour;
    const Vec3 N{0, 0, -0.68f}, T{0, 0.48f * k, -0.05f}, U{0, -0.44f * k, -0.02f}, L{-0.14f, 0, -0.1f},
        R{0.14f, 0, -0.1f}, K{0, 0, 0.46f}, Df{0, 0.76f * k, 0.62f}, Af{0, -0.68f * k, 0.58f}, up{0, 0.26f, 0.82f},
        down{0, -0.26f, 0.82f};
    f.tri(N, L, T, A, B, B);
    f.tri(N, T, R, A, B, B);
    f.tri(N, U, L, A, B, B);
    f.tri(N, R, U, A, B, B);
    // T and U carry the body colour on the front faces but the accent here, so the colour changes
    // sharply at that edge.
    f.tri(L, K, T, B, A, A);
    f.tri(T, K, R, A, A, B);
    f.tri(U, K, L, A, A, B);
    f.tri(R, K, U, B, A, A);
    f.tri(T, Df, K, B, A, B);
    f.tri(T, K, Df, B, B, A);
    f.tri(U, K, Af, B, B, A);
    f.tri(U, Af, K, B, A, B);
    f.tri(K, up, down, A, A, A);
    f.tri(K, down, up, A, A, A);
}

}  // namespace

// A fish of size 2 gets 0.84 metres per local unit.
void build_distinct_reef_fish_mesh(const procgen::ReefFishInstance& fish, std::vector<GpuVertex>& out) {
    const FishFrame f{&fish, kReefFishUnitShare * fish.size, &out};
    if (fish.species == procgen::kReefFishPredator)
        build_predator(f);
    else
        build_flat_fish(f);
}

}  // namespace tw
