// Small placing helpers the hull builders share: a part at a ship-space
// point, a capped tube, a bevel block by its three material values, the
// lantern boxes that glow, and the pennant and sail steps every rigged hull
// ends with.
#pragma once

#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/batch/bevel_blocks.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/sea/ship_assembly.h"
#include "client/mesh/sea/ship_fittings.h"

namespace tw::ship_parts {

// Bevel-block faces of wooden fittings: base band, top and side fractions.
struct BlockMaterial {
    float base, top, side;
};
constexpr BlockMaterial kWoodBlock{4.0f, 0.95f, 0.89f};
constexpr BlockMaterial kIronBlock{3.0f, 0.12f, 0.10f};

constexpr float kShipWoodMaterial = 4.95f;
constexpr float kShipMetalMaterial = 3.0f;
constexpr float kShipRopeMaterial = 38.96f;

// Colours and kits every hull shares.
constexpr Vec3 kShipIron{0.2f, 0.21f, 0.24f};
constexpr Vec3 kOutlawLantern{0.96f, 0.16f, 0.16f};
constexpr Vec3 kSafeLantern{0.22f, 0.98f, 0.62f};
constexpr Vec3 kWindWarpCloth{0.38f, 0.94f, 0.86f};
constexpr WorldKitId kShieldKit = static_cast<WorldKitId>(18);
constexpr uint8_t kStandBronzeArmor = 3;
constexpr uint8_t kStandTint = 100;

inline Transform at(const Transform& t, const Vec3& p, const Quat& q = Quat{}) { return t * Transform{p, q}; }

inline void tube(MeshBatch& b, const Transform& f, const Vec3& a, const Vec3& c, float r0, float r1,
                 const Vec3& colour, int sides, float material) {
    b.add_local_tube(f, a, c, r0, r1, colour, sides, material, 0.0f, true);
}

inline void block(MeshBatch& b, const Transform& f, const Vec3& centre, const Vec3& half, float bevel,
                  const Vec3& colour, const BlockMaterial& m, bool bottom = false) {
    procgen::building_detail::emit_bevel_block(b, f, centre, half, bevel, colour, m.base, m.top, m.side, Quat{}, bottom);
}

// An unlit box (a lantern or a light).
inline void glow_box(MeshBatch& b, const Transform& t, const Vec3& p, const Vec3& half, const Vec3& colour) {
    b.add_box(at(t, p), half, colour, true, kGlowMaterial);
}

// A lit box.
inline void lit_box(MeshBatch& b, const Transform& f, const Vec3& half, const Vec3& colour, float material) {
    b.add_box(f, half, colour, false, material);
}

// A sail's drop and foot rise for each sail state of one hull.
struct SailCut {
    float drop, foot_rise;
};
struct SailCuts {
    SailCut half, full, warp, furled;
};

// The sail of a rigged hull before its belly: the cut of the state (any
// state that is not half, full or wind warp is furled), canvas, and the
// wind warp's glowing cloth brightened by `warp_shine`.
inline SailShape cut_sail(float half_width, float head_y, const SailCuts& cuts, uint8_t state, const Vec3& canvas,
                          float warp_shine, bool own_ship) {
    constexpr uint8_t kHalf = 2, kFull = 3, kWarp = 4;
    SailShape s;
    s.half_width = half_width;
    s.head_y = head_y;
    s.colour = canvas;
    const SailCut cut = state == kHalf ? cuts.half : state == kFull ? cuts.full : state == kWarp ? cuts.warp : cuts.furled;
    s.drop = cut.drop;
    s.foot_rise = cut.foot_rise;
    if (state == kWarp) {
        s.colour = kWindWarpCloth * warp_shine;
        s.unlit = true;
    }
    s.material = own_ship ? kOwnSailMaterial : kSailMaterial;
    return s;
}

// The sail in a shadow range of its own: the viewer's own sail is drawn
// late and casts no shadow.
inline void sail_in_own_range(MeshBatch& b, const Transform& yard, SailShape shape, bool own_ship) {
    MeshBatch::ScopedShadowRange range(b, own_ship, false);
    add_catenary_billowed_sail(b, yard, shape);
}

}  // namespace tw::ship_parts
