// Recipes of primitive pieces: the bone shapes and the primitive armour are
// lists of ellipsoids, tubes and boxes placed in one frame, so they are
// written as tables and appended by one routine. A recipe mirrored in x
// emits the same pieces on the other side of the body (positions and box
// rotations reflected through the frame's x = 0 plane).
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/base/math.h"

#include <cstdint>
#include <span>

namespace tw {

enum class PieceShape : uint8_t {
    Ellipsoid,  // a: centre, b: radii, rings x segments
    Tube,       // a -> b, radius r0 -> r1, segments; capped, v offset 0
    Box,        // a: offset, b: half extents, turned by rot
    GlowBox,    // as Box, with zero normals (unlit)
    CylinderY,  // in the frame moved by a and turned by rot: radius r0, half height r1, segments
};

// Which condition of the wearer a piece belongs to.
enum class PieceForm : uint8_t {
    Both = 0,
    IntactOnly = 1,
    DamagedOnly = 2,
};

// Colour slots of a recipe: each piece takes palette[slot] x factor.
struct MeshPiece {
    PieceShape shape = PieceShape::Box;
    Vec3 a{};
    Vec3 b{};
    float r0 = 0.0f;
    float r1 = 0.0f;
    int rings = 0;
    int segments = 0;
    uint8_t slot = 0;
    float factor = 1.0f;
    float material = 0.0f;
    Quat rot{};
    PieceForm form = PieceForm::Both;
};

constexpr MeshPiece ell(const Vec3& c, const Vec3& r, int rings, int segs, uint8_t slot, float factor, float mat,
                        PieceForm form = PieceForm::Both) {
    return {PieceShape::Ellipsoid, c, r, 0.0f, 0.0f, rings, segs, slot, factor, mat, Quat{}, form};
}
constexpr MeshPiece tube(const Vec3& a, const Vec3& b, float r0, float r1, int segs, uint8_t slot, float factor,
                         float mat, PieceForm form = PieceForm::Both) {
    return {PieceShape::Tube, a, b, r0, r1, 0, segs, slot, factor, mat, Quat{}, form};
}
constexpr MeshPiece box(const Vec3& at, const Vec3& half, uint8_t slot, float factor, float mat,
                        PieceForm form = PieceForm::Both, const Quat& rot = Quat{}) {
    return {PieceShape::Box, at, half, 0.0f, 0.0f, 0, 0, slot, factor, mat, rot, form};
}

constexpr MeshPiece glow_box(const Vec3& at, const Vec3& half, uint8_t slot, const Quat& rot = Quat{}) {
    return {PieceShape::GlowBox, at, half, 0.0f, 0.0f, 0, 0, slot, 1.0f, kGlowMaterial, rot, PieceForm::Both};
}

// Reflects a piece through the frame's x = 0 plane.
MeshPiece mirror_x(const MeshPiece& p);

// Appends the pieces in order, mirrored when asked; a piece whose form does
// not match `damaged` is skipped. Every primitive tests the filter itself.
void emit_pieces(MeshBatch& batch, const Transform& frame, std::span<const MeshPiece> pieces,
                 std::span<const Vec3> palette, bool mirrored, bool damaged = false);

// Sets the batch's object frame to the inverse of a placement, so local
// positions stay fixed to the object; restores the caller's on every exit.
class ScopedObjectFrame {
public:
    ScopedObjectFrame(MeshBatch& batch, const Transform& placement);
    ~ScopedObjectFrame();
    ScopedObjectFrame(const ScopedObjectFrame&) = delete;
    ScopedObjectFrame& operator=(const ScopedObjectFrame&) = delete;

private:
    MeshBatch& batch_;
    uint8_t saved_active_;
    Transform saved_frame_;
};

// Raises the batch's dynamic scope for its lifetime and lowers it again
// (not below 0) on every way out, exceptions included.
class ScopedDynamicScope {
public:
    explicit ScopedDynamicScope(MeshBatch& batch) : batch_(batch) { ++batch_.dynamic_scope_depth; }
    ~ScopedDynamicScope() { batch_.dynamic_scope_depth = batch_.dynamic_scope_depth > 1 ? batch_.dynamic_scope_depth - 1 : 0; }
    ScopedDynamicScope(const ScopedDynamicScope&) = delete;
    ScopedDynamicScope& operator=(const ScopedDynamicScope&) = delete;

private:
    MeshBatch& batch_;
};

}  // namespace tw
