// The dolphin (see dolphin_mesh.h).
#include "client/mesh/sea/dolphin_mesh.h"

#include "client/mesh/batch/megafauna_primitives.h"
#include "shared/base/float_math.h"

#include <array>

namespace tw {
namespace {

using detail_megafauna::emit_tri;

// The 6.0f divisors in build_dolphin_mesh are this count less one and must change with it.
constexpr int kStations = 7;
constexpr int kSegments = 8;
// Listed from head to tail, which lies towards +z. The three arrays are matched by index.
constexpr std::array<float, kStations> kStationZ{-1.05f, -0.78f, -0.42f, -0.02f, 0.38f, 0.76f, 1.05f};
constexpr std::array<float, kStations> kHalfWidth{0.045f, 0.135f, 0.225f, 0.235f, 0.175f, 0.095f, 0.038f};
constexpr std::array<float, kStations> kHalfHeight{0.038f, 0.145f, 0.245f, 0.255f, 0.195f, 0.115f, 0.042f};
constexpr Vec3 kDorsal{0.25f, 0.37f, 0.5f};
constexpr Vec3 kVentral{0.84f, 0.88f, 0.92f};

struct DolphinFrame {
    const procgen::DolphinInstance* d;
    float u;
    std::vector<GpuVertex>* out;
    // Fin points are in unscaled body units; the multiplication by u happens here, unlike the
    // body's stations, which are scaled before the loft.
    Vec3 world(const Vec3& p) const { return d->position + d->rotation.rotate(p * u); }
    void tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0, const Vec3& c1, const Vec3& c2) const {
        const Vec3 zero{};
        emit_tri(*out, world(p0), world(p1), world(p2), c0, c1, c2, kDolphinFinMaterial, zero, zero, zero);
    }
    void tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c) const { tri(p0, p1, p2, c, c, c); }
};

void dolphin_fins(const DolphinFrame& f, float p) {
    const Vec3 D = kDorsal, V = kVentral;
    const Vec3 front{0, 0.22f, -0.1f}, ls{-0.025f, 0.2f, 0.06f}, rs{0.025f, 0.2f, 0.06f}, back{0, 0.18f, 0.22f},
        tip{0, 0.54f, 0.26f};
    // Four sides meet at the tip. The fin has no base, since its foot is sunk into the back.
    f.tri(front, ls, tip, D);
    f.tri(ls, back, tip, D);
    f.tri(rs, front, tip, D);
    f.tri(back, rs, tip, D);
    for (const float sg : {-1.0f, 1.0f}) {
        const Vec3 pf{0.18f * sg, -0.1f, -0.38f}, pb{0.16f * sg, -0.12f, -0.16f}, pt{0.52f * sg, -0.26f, -0.12f},
            tr{0.22f * sg, -0.07f, -0.26f};
        // Mirroring x reverses a triangle's winding, so each side lists its corners in the
        // opposite order to keep the faces outward.
        if (sg < 0.0f) {
            f.tri(pf, tr, pt, D);
            f.tri(tr, pb, pt, D);
            f.tri(pf, pt, pb, V, D, V);
        } else {
            f.tri(pf, pt, tr, D);
            f.tri(tr, pt, pb, D);
            f.tri(pf, pb, pt, V, V, D);
        }
    }
    // The root offset of -0.15 p equals the last station's, so the fluke stays on the tail. Its
    // tips move by 0.19 p and swing a little further.
    const Vec3 A{0, -0.15f * p, 0.96f}, B{0, -0.15f * p, 1.1f}, L{-0.44f, -0.19f * p, 1.18f}, R{0.44f, -0.19f * p, 1.18f},
        C{0, 0.025f - 0.15f * p, 1.02f};
    // Each blade is drawn from above and below with reversed corners, dark on top and paler
    // beneath.
    f.tri(A, L, B, D);
    f.tri(A, B, L, V, V, D);
    f.tri(A, B, R, D);
    f.tri(A, R, B, V, D, V);
    f.tri(C, L, R, D);
    f.tri(C, R, L, D);
}

}  // namespace

void build_dolphin_mesh(const procgen::DolphinInstance& dolphin, std::vector<GpuVertex>& out) {
    const float u = kDolphinUnitShare * dolphin.size, p = dolphin.fluke_phase;
    std::array<Vec3, kStations> centres{};
    std::array<float, kStations> hw{}, hh{};
    for (size_t k = 0; k < kStations; ++k) {
        const float s = static_cast<float>(k) / 6.0f;
        // A fixed arch, highest at the middle station, plus a bend growing with the square of s.
        // At p = 1 the nose stays at 0, the middle is at 0.0225 and the tail at -0.15.
        centres[k] = Vec3{0.0f, 0.06f * sin_f(kPi * static_cast<float>(k) / 6.0f) - 0.15f * p * (s * s), kStationZ[k]} * u;
        hw[k] = kHalfWidth[k] * u;
        hh[k] = kHalfHeight[k] * u;
    }
    // The transform carries no scale, so centres and half sizes must already be multiplied by u.
    detail_megafauna::emit_lofted_fusiform(out, Transform{dolphin.position, dolphin.rotation}, centres, hw, hh, kSegments,
                                           kDorsal, kVentral, kDolphinLoftMaterial);
    dolphin_fins(DolphinFrame{&dolphin, u, &out}, p);
}

}  // namespace tw
