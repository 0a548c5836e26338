#pragma once
// Structural hull assets of the four ship classes: tone-tagged triangles in
// ship space (x across, starboard positive; y up; z along, bow at -z) and the
// triangle grid of the collidable ones, so a warrior stands on exactly the
// deck that is drawn.
#include <cstdint>
#include <vector>

#include "shared/collision/tri_collider_grid.h"
#include "shared/base/math.h"

namespace tw::procgen {

enum class ShipStructuralTone : uint8_t {
    Hull = 0,       // planking, rails, bulkheads
    HullAlt = 1,    // alternate strake, galley rail caps
    Deck = 2,       // decks and platforms
    Step = 3,       // steps and ramps between deck levels
};

struct ShipStructuralTri {
    Vec3 p0{};
    Vec3 p1{};
    Vec3 p2{};
    Vec3 normal{};  // unit (p1 - p0) x (p2 - p0)
    ShipStructuralTone tone = ShipStructuralTone::Hull;
    uint8_t collidable = 1;
};

struct ShipStructuralAsset {
    std::vector<ShipStructuralTri> tris;  // build order; drawing-only faces included
    TriColliderGrid grid;                 // collidable triangles, 1 m cells
};

// Hull classes: 0 classic cutter, 1 oar skiff, 2 argonaut galley, 3 broadside
// brig; any other value reads as 0. All four are built together on first use.
const ShipStructuralAsset& ship_structural_asset(int hull_class);

namespace ship_mesh_detail {

ShipStructuralAsset build_ship_structural_asset(int hull_class);

void build_classic_cutter(std::vector<ShipStructuralTri>& tris);
void build_oar_skiff(std::vector<ShipStructuralTri>& tris);
void build_argonaut_galley(std::vector<ShipStructuralTri>& tris);
void build_broadside_brig(std::vector<ShipStructuralTri>& tris);

void push_tri(std::vector<ShipStructuralTri>& tris, const Vec3& a, const Vec3& b, const Vec3& c,
              ShipStructuralTone tone, uint8_t collidable);
void push_box(std::vector<ShipStructuralTri>& tris, const Vec3& centre, const Vec3& half, ShipStructuralTone tone,
              uint8_t collidable, bool peaked, bool bottom);
// Half-width fraction of the plan taper at u = z / L (clamped to [-1, 1]).
float hull_taper(float u, float transom_fraction, float bow_power);
void push_lofted_hull(std::vector<ShipStructuralTri>& tris, float half_length, float half_beam, float keel_y,
                      float sheer_y, float transom_fraction, bool double_sided, float cap_z, float cap_y,
                      float bow_power);
void push_tapered_deck_slab(std::vector<ShipStructuralTri>& tris, float z0, float z1, float y0, float y1,
                            float thickness, float half_length, float half_beam, float transom_fraction, float inset,
                            int segments, ShipStructuralTone tone, bool bottom, float min_half, float bow_power);

}  // namespace ship_mesh_detail
}  // namespace tw::procgen
