/*
 * Turns a table of pieces into calls on the batch's primitives, reflecting each in its own frame
 * first when asked, and swaps the batch's object frame for the length of a scope.
 */
#include "client/mesh/batch/mesh_pieces.h"

namespace tw {

MeshPiece mirror_x(const MeshPiece& p) {
    MeshPiece m = p;
    m.a.x = -p.a.x;
    if (p.shape == PieceShape::Tube) m.b.x = -p.b.x;  // radii and half extents keep their sign
    // A rotation reflected through the x = 0 plane keeps its x and w.
    m.rot = Quat{p.rot.x, -p.rot.y, -p.rot.z, p.rot.w};
    return m;
}

void emit_pieces(MeshBatch& batch, const Transform& frame, std::span<const MeshPiece> pieces,
                 std::span<const Vec3> palette, bool mirrored, bool damaged) {
    // Names the form to drop, so Both matches neither case and is emitted either way.
    const PieceForm skipped = damaged ? PieceForm::IntactOnly : PieceForm::DamagedOnly;
    for (const MeshPiece& raw : pieces) {
        if (raw.form == skipped) continue;
        const MeshPiece p = mirrored ? mirror_x(raw) : raw;
        // The palette must be longer than the highest slot among the emitted pieces.
        const Vec3 colour = palette[p.slot] * p.factor;
        switch (p.shape) {
        case PieceShape::Ellipsoid:
            batch.add_local_ellipsoid(frame, p.a, p.b, colour, p.rings, p.segments, p.material);
            break;
        case PieceShape::Tube:
            batch.add_local_tube(frame, p.a, p.b, p.r0, p.r1, colour, p.segments, p.material, 0.0f, true);
            break;
        case PieceShape::Box:
            batch.add_child_box(frame, p.a, p.b, colour, p.rot, p.material);
            break;
        case PieceShape::GlowBox:
            // add_child_box composes the same placement but keeps face normals, so add_box is
            // called directly.
            batch.add_box(frame * Transform{p.a, p.rot}, p.b, colour, true, p.material);
            break;
        case PieceShape::CylinderY:
            // Here r1 is a half height: r0 0.1 with r1 0.3 spans local y -0.3 to 0.3.
            batch.add_cylinder_y(frame * Transform{p.a, p.rot}, p.r0, p.r1, colour, p.segments, p.material);
            break;
        }
    }
}

ScopedObjectFrame::ScopedObjectFrame(MeshBatch& batch, const Transform& placement)
    : batch_(batch), saved_active_(batch.object_frame_active), saved_frame_(batch.object_frame) {
    // The initialiser list has already saved the caller's values, so nested scopes unwind
    // correctly.
    batch_.object_frame = placement.inverse();
    batch_.object_frame_active = 1;
}

ScopedObjectFrame::~ScopedObjectFrame() {
    batch_.object_frame_active = saved_active_;
    batch_.object_frame = saved_frame_;
}

}  // namespace tw
