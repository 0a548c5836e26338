/*
 * Turns recipe rows into SculptBuilder calls; a ring carries its centre and closed flag from
 * make_ring into loft and cap, so recipes need not repeat them.
 */
#include "client/assets/armor_sculpt_kit.h"

namespace tw::procgen::detail_armor {

Ring make_ring(const RingRow& row, const RingShape& shape) {
    Ring r;
    r.centre = {row.cx, row.y, row.cz};
    r.closed = shape.closed;
    // Height goes in as its own argument, so the centre's y stays zero here.
    r.points = make_ellipse_ring_y(row.y, row.rx, row.rz_neg, row.rz_pos, {row.cx, 0.0f, row.cz}, shape.segments,
                                   row.hi, row.lo, row.ao, row.mat, row.lobes, row.ripple, shape.a0, shape.a1,
                                   shape.closed, row.flex);
    return r;
}

void loft(SculptBuilder& b, const Ring& from, const Ring& to) {
    // Only from's closed flag is used, so both rings must agree on it.
    b.loft_rings(from.points, to.points, from.centre, to.centre, from.closed);
}

void cap(SculptBuilder& b, const Ring& ring, const Vec3& centre, const Vec3& color, float ao, const Vec3& normal,
         ArmorSculptMat mat, uint8_t flex) {
    b.cap_ring_fan(ring.points, make_ring_point(centre, color, ao, mat, flex), normal, ring.closed);
}

void add_slab(SculptBuilder& b, const SlabRow& s) {
    b.add_faceted_plate(s.pos, s.rot, s.lower, s.upper, s.face, s.edge, s.ao, s.mat, s.flex);
}

}  // namespace tw::procgen::detail_armor
