/*
 * Builds the whale belly's triangles once and hands out the finished asset and the collision grid
 * inside it. Slabs, beams and a curved vault all push triangles through tri into one collector,
 * which is then turned into the asset. The public accessors share a single static instance, so the
 * mesh and the collider come from the same triangles. Corner order matters throughout:
 * ColliderTriangle takes its normal from the corners, so floors must wind to point up and the
 * vault to point inwards.
 */
#include "shared/collision/whale_belly_mesh.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace whale_belly_detail {
namespace {

using procgen::landmark_detail::LandmarkBatchCollector;

constexpr Vec3 kFleshWhaleBellyMesh{0.2f, 0.08f, 0.11f};
constexpr Vec3 kDarkFlesh{0.3f, 0.11f, 0.15f};
constexpr Vec3 kBoneWhaleBellyMesh{0.72f, 0.67f, 0.56f};
constexpr Vec3 kWoodWhaleBellyMesh{0.31f, 0.2f, 0.12f};
constexpr float kMatFlesh = 10.85f;
constexpr float kMatVault = 10.86f;
constexpr float kMatBone = 4.92f;
constexpr float kMatWood = 2.94f;

// Gives every triangle of this mesh the same two trailing flags, so decks, beams and vault are
// treated alike.
void tri(LandmarkBatchCollector& c, const Vec3& a, const Vec3& b, const Vec3& d, const Vec3& n, const Vec3& color,
         float material) {
    c.push_tri(a, b, d, n, color, material, true, true);
}

}  // namespace

// Emits a box whose upper face is centred on top, with the body hanging 2 * hy below it. With
// gable set, the flat upper face is replaced by two slopes meeting at a ridge.
void add_slab(LandmarkBatchCollector& c, const Vec3& top, float hx, float hz, float hy, const Vec3& color,
              float material, bool gable) {
    const float cy = top.y - hy;
    // Maps signs of -1 or +1 to a box corner; k(1, 1, -1) is the upper corner at +x, -z.
    auto k = [&](float sx, float sy, float sz) { return Vec3{top.x + sx * hx, cy + sy * hy, top.z + sz * hz}; };
    // Splits a quad along its a-cc diagonal. The corners must go around the edge in order,
    // counter-clockwise seen from outside, so that the winding agrees with n.
    auto face = [&](const Vec3& a, const Vec3& b, const Vec3& cc, const Vec3& d, const Vec3& n) {
        tri(c, a, b, cc, n, color, material);
        tri(c, a, cc, d, n, color, material);
    };
    face(k(1, -1, -1), k(1, 1, -1), k(1, 1, 1), k(1, -1, 1), Vec3{1, 0, 0});
    face(k(-1, -1, 1), k(-1, 1, 1), k(-1, 1, -1), k(-1, -1, -1), Vec3{-1, 0, 0});
    face(k(-1, -1, 1), k(1, -1, 1), k(1, 1, 1), k(-1, 1, 1), Vec3{0, 0, 1});
    face(k(1, -1, -1), k(-1, -1, -1), k(-1, 1, -1), k(1, 1, -1), Vec3{0, 0, -1});
    if (gable) {
        // The ridge runs along z above the box's middle, and its height follows the smaller half
        // extent. The end walls have hx 14.4 and hz 0.45, so it rises 1.4 * 0.45 = 0.63, from 20.5
        // to 21.13.
        const float ridge_y = top.y + std::max(1.4f * std::min(hx, hz), 0.1f);
        const Vec3 rm{top.x, ridge_y, top.z - hz};
        const Vec3 rp{top.x, ridge_y, top.z + hz};
        const Vec3 nl{-0.85f, 0.35f, 0.0f};
        const Vec3 nr{0.85f, 0.35f, 0.0f};
        tri(c, k(-1, 1, -1), k(-1, 1, 1), rp, nl, color, material);
        tri(c, k(-1, 1, -1), rp, rm, nl, color, material);
        tri(c, rm, rp, k(1, 1, 1), nr, color, material);
        tri(c, rm, k(1, 1, 1), k(1, 1, -1), nr, color, material);
    } else {
        face(k(-1, 1, -1), k(-1, 1, 1), k(1, 1, 1), k(1, 1, -1), Vec3{0, 1, 0});
    }
    face(k(-1, -1, 1), k(-1, -1, -1), k(1, -1, -1), k(1, -1, 1), Vec3{0, -1, 0});
}

// Emits a sloped plank whose upper face passes exactly through a and b; w is the half width and t
// the half thickness.
void add_beam(LandmarkBatchCollector& c, const Vec3& a, const Vec3& b, float w, float t, const Vec3& color,
              float material) {
    const Vec3 hr{b.x - a.x, 0.0f, b.z - a.z};
    // The lower bound of 0.25 avoids dividing by zero. If b is straight above a, h and s become
    // zero and the plank has no width, so a beam needs some horizontal run.
    const Vec3 h = hr / std::max(length(hr), 0.25f);
    const Vec3 s{-h.z, 0.0f, h.x};
    const Vec3 d = normalize_or_zero(b - a);
    const Vec3 am = a - s * w, ap = a + s * w, bm = b - s * w, bp = b + s * w;
    // Thickness is taken straight down, not along the slope's normal. The ends therefore stay
    // vertical, which is why their normals are the horizontal h and -h. A t of 0.16 makes the
    // plank 0.32 deep, the same as the layout's beam boxes.
    const Vec3 down{0.0f, 2.0f * t, 0.0f};
    const Vec3 am_ = am - down, ap_ = ap - down, bm_ = bm - down, bp_ = bp - down;
    // This order of the cross product points upwards: for a beam along +z, s is -x and s x d is
    // +y.
    const Vec3 up = normalize_or_zero(cross(s, d));
    tri(c, am, bp, bm, up, color, material);
    tri(c, am, ap, bp, up, color, material);
    tri(c, am_, bp_, ap_, -up, color, material);
    tri(c, am_, bm_, bp_, -up, color, material);
    tri(c, am_, bm_, bm, -s, color, material);
    tri(c, am_, bm, am, -s, color, material);
    tri(c, ap, bp, bp_, s, color, material);
    tri(c, ap, bp_, ap_, s, color, material);
    tri(c, am_, am, ap, -h, color, material);
    tri(c, am_, ap, ap_, -h, color, material);
    tri(c, bp_, bp, bm, h, color, material);
    tri(c, bp_, bm, bm_, h, color, material);
}

procgen::LandmarkMeshAsset build_whale_belly_asset() {
    LandmarkBatchCollector c;
    // These slabs and beams repeat the layout's calls in the same order with the same sizes. They
    // have to stay equal, or the box volumes and the walked surface part ways.
    add_slab(c, {0.0f, -2.4f, 0.0f}, 14.5f, 33.0f, 0.4f, kFleshWhaleBellyMesh, kMatFlesh, false);
    add_slab(c, {-2.2f, 0.45f, 16.8f}, 1.8f, 1.8f, 0.35f, kBoneWhaleBellyMesh, kMatBone, false);
    add_slab(c, {2.4f, 0.55f, 0.5f}, 1.9f, 2.0f, 0.35f, kBoneWhaleBellyMesh, kMatBone, false);
    add_slab(c, {-2.6f, 0.5f, -10.0f}, 1.9f, 1.9f, 0.35f, kBoneWhaleBellyMesh, kMatBone, false);

    add_slab(c, {0.0f, 2.4f, 24.5f}, 4.6f, 5.2f, 0.28f, kWoodWhaleBellyMesh, kMatWood, false);
    add_beam(c, {0.0f, 2.4f, 19.6f}, {-0.6f, 4.2f, 13.4f}, 1.75f, 0.16f, kWoodWhaleBellyMesh, kMatWood);
    add_slab(c, kWhaleBellyWreckADeckCenter, 4.8f, 5.8f, 0.28f, kWoodWhaleBellyMesh, kMatWood, false);
    add_beam(c, {2.8f, 4.2f, 2.4f}, {4.2f, 6.6f, -2.2f}, 1.55f, 0.16f, kBoneWhaleBellyMesh, kMatBone);
    add_slab(c, kWhaleBellyRibCatwalkCenter, 2.5f, 4.2f, 0.26f, kBoneWhaleBellyMesh, kMatBone, false);
    add_beam(c, {3.2f, 6.6f, -8.2f}, {0.6f, 8.4f, -11.0f}, 1.55f, 0.16f, kWoodWhaleBellyMesh, kMatWood);
    add_slab(c, kWhaleBellyCrowsNestCenter, 4.4f, 4.4f, 0.28f, kWoodWhaleBellyMesh, kMatWood, false);
    add_beam(c, {-0.4f, 8.4f, -16.2f}, {0.0f, 10.4f, -20.2f}, 1.65f, 0.16f, kBoneWhaleBellyMesh, kMatBone);
    add_slab(c, kWhaleBellyBlowholeDeckCenter, 5.2f, 4.2f, 0.28f, kBoneWhaleBellyMesh, kMatBone, false);

    // Vault: 12 segments along z by 12 steps around, narrowing to the ends.
    auto vault_point = [](float theta, float z) {
        const float q = std::fabs(z) / 34.0f;
        // Only the width narrows; the height doesn't. At z = 0 the half width is 14.3, and at z =
        // 33 k is about 0.85, giving about 12.1. The arc starts at y -2.4, level with the belly
        // floor, and its crown reaches 20.0.
        const float k = 1.0f - 0.16f * (q * q);
        return Vec3{-14.3f * cos_f(theta) * k, 22.4f * sin_f(theta) - 2.4f, z};
    };
    for (int b = 0; b < 12; ++b) {
        // Twelve segments of 5.5 span z from -33 to 33, the length of the belly floor.
        const float z0 = -33.0f + 5.5f * static_cast<float>(b);
        const float z1 = z0 + 5.5f;
        const float zmid = (z0 + z1) / 2.0f;
        // Theta runs from the -x side over the crown to the +x side. The opening takes steps 5 and
        // 6, 75 to 105 degrees, in the one segment whose middle is -24.75. That leaves a hole from
        // z -27.5 to -22, a bit under 7 wide.
        for (int i = 0; i < 12; ++i) {
            // The blowhole: the crown of the segment over the blowhole deck stays open.
            if ((i == 5 || i == 6) && zmid > -27.8f && zmid < -20.5f) continue;
            const float th0 = kPi * static_cast<float>(i) / 12.0f;
            const float th1 = kPi * static_cast<float>(i + 1) / 12.0f;
            const Vec3 p0 = vault_point(th0, z0), p1 = vault_point(th1, z0);
            const Vec3 p2 = vault_point(th1, z1), p3 = vault_point(th0, z1);
            // One normal serves the whole quad, aimed from its first corner at the line x = 0, y =
            // 8, so the vault is lit from inside. The z part is left out, ignoring the slight
            // taper.
            const Vec3 n = normalize_or_zero(Vec3{-p0.x, 8.0f - p0.y, 0.0f});
            const Vec3 color = ((i + b) % 2) == 1 ? kDarkFlesh : kFleshWhaleBellyMesh;
            tri(c, p0, p1, p2, n, color, kMatVault);
            tri(c, p0, p2, p3, n, color, kMatVault);
        }
    }
    // The end walls are slabs with a half height of 12, reaching from y -3.5 to 20.5. They close
    // the vault's open ends at z 33 and -33.
    add_slab(c, {0.0f, 20.5f, 33.0f}, 14.4f, 0.45f, 12.0f, kFleshWhaleBellyMesh, kMatFlesh, true);
    add_slab(c, {0.0f, 20.5f, -33.0f}, 14.4f, 0.45f, 12.0f, kFleshWhaleBellyMesh, kMatFlesh, true);
    return procgen::landmark_detail::finalize_landmark_asset(c, 2.0f);
}

}  // namespace whale_belly_detail

// The function-local static is built on the first call, and C++ makes concurrent first callers
// wait for it. That call bears the whole build cost; later ones return the same object.
const procgen::LandmarkMeshAsset& whale_belly_tri_mesh() {
    static const procgen::LandmarkMeshAsset s_asset = whale_belly_detail::build_whale_belly_asset();
    return s_asset;
}

// Points into the static asset, so it is never null and callers must not free it. Calling this
// first also triggers the mesh build.
const procgen::TriColliderGrid* whale_belly_tri_collider() { return &whale_belly_tri_mesh().grid; }

}  // namespace tw
