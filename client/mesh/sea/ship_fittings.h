// Ship fittings: the parts every hull builder places in a frame of its own
// choosing — the sculpted oar, the forged anchor, the turned wheel, the
// billowed sail and the skin of a hull class's structural asset. None keeps
// state, reads the clock or opens a shadow range: the caller animates them
// through the frame and sizes it passes, and its open range and object
// frame receive the triangles.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"

#include <array>
#include <cstdint>

namespace tw {

// The sail grid: rows top to bottom, columns port to starboard.
constexpr int kSailRows = 9;
constexpr int kSailColumns = 11;
// A column never hangs shorter than this, whatever the foot's rise.
constexpr float kSailMinDrop_m = 0.24f;
// The sail's cloth sits this far behind the yard's line.
constexpr float kSailStandOff_m = 0.06f;
// Bolt rope colour, radii and band.
constexpr Vec3 kBoltRopeColour{0.62f, 0.5f, 0.32f};
constexpr float kBoltRopeMaterial = 38.94f;

// One sail: the frame sits on the yard, the cloth hangs down its -y and
// bellies along +-z (negative belly toward -z).
struct SailShape {
    float half_width = 1.0f;  // metres at the head
    float head_y = 0.0f;      // the head's height in the frame
    float drop = 1.0f;        // metres from head to foot at the edges
    float foot_rise = 0.0f;   // the foot's curve up at the centre
    float belly = 0.0f;       // signed depth of the billow
    Vec3 colour{1.0f, 1.0f, 1.0f};
    bool unlit = false;       // zero normals: the cloth glows
    float material = 309.0f;
    bool tattered = false;    // torn cells and a ragged foot
};

// A tattered sail's three tears: the column and the first cell row left open.
struct SailTear {
    int column;
    int from_row;
};
constexpr std::array<SailTear, 3> kSailTears{{{2, 3}, {6, 4}, {7, 5}}};

// The four colours of the hull skin, one per structural tone.
using HullToneColours = std::array<Vec3, 4>;

// The bevel block's base, top and side fractions that a material value m
// splits into: floor(m), clamp(frac, 0.12, 0.99) and top - 0.06 (at least 0.10).
struct BevelMaterialSplit {
    float base, top, side;
};
BevelMaterialSplit bevel_material_split(float m);

// The oar along the frame's x from its oarlock at the origin; side is +-1
// (negative mirrors it to port).
void add_sculpted_oar_sweep(MeshBatch& b, const Transform& frame, float side, float inboard, float outboard,
                            float shaft_radius, float blade_length, float blade_half_width, const Vec3& shaft_colour,
                            const Vec3& blade_colour, float material);
// The anchor hanging along the frame's y, crown down; every size scales by size.
void add_forged_ship_anchor(MeshBatch& b, const Transform& frame, float size, const Vec3& iron_colour,
                            const Vec3& stock_colour, float iron_material, float stock_material);
// The wheel in the frame's xy plane, turning about its z.
void add_turned_ship_wheel(MeshBatch& b, const Transform& frame, float radius, const Vec3& wood_colour,
                           const Vec3& dark_colour, float wood_material, float dark_material);
// The sail's grid point (row i, column j) in the frame, before the tatter is
// applied to the column's drop (the tatter factor is passed in).
Vec3 sail_local_point(const SailShape& s, int row, int column, float tatter);
// The cloth and its bolt ropes.
void add_catenary_billowed_sail(MeshBatch& b, const Transform& frame, const SailShape& shape);
// The stored triangles of the hull class's structural asset, flat shaded,
// one colour per tone; no back faces.
void add_ship_structural_hull(MeshBatch& b, const Transform& frame, uint8_t hull_class, const HullToneColours& tones,
                              float material);

}  // namespace tw
