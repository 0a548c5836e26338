// Kept pieces (see kept_pieces.h).
#include "client/mesh/batch/kept_pieces.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace tw {
namespace {

// One corner of a box grown by another's: per axis the lower (min) or the
// higher (max), as the batch's bounds tracking takes them.
Vec3 grown_corner(const Vec3& a, const Vec3& b, bool upper) {
    return upper ? Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}
                 : Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

}  // namespace

bool kept_piece_keepable(const MeshBatch& b) {
    return b.filter_accepts() && b.object_frame_active == 0 && b.sculpted_bones == 0;
}

bool copy_kept_piece(MeshBatch& b, const KeptPiece& piece, uint64_t key) {
    if (!piece.valid || piece.key != key || piece.record_bounds != b.record_shadow_ranges) return false;
    b.vertices.insert(b.vertices.end(), piece.vertices.begin(), piece.vertices.end());
    if (b.record_shadow_ranges == 1) {
        b.open_min = grown_corner(b.open_min, piece.min, false);
        b.open_max = grown_corner(b.open_max, piece.max, true);
    }
    return true;
}

KeptPieceMark mark_kept_piece(const MeshBatch& b) {
    return {b.vertices.size(), b.shadow_ranges.size(), b.shadow_proxy_vertices.size(), b.open_range_first,
            b.open_min,        b.open_max};
}

bool keep_built_piece(const MeshBatch& b, KeptPiece& piece, uint64_t key, const KeptPieceMark& mark) {
    Vec3 lo = kOpenBoundsMin, hi = kOpenBoundsMax;
    for (size_t v = mark.first_vertex; v < b.vertices.size(); ++v) {
        const float* p = b.vertices[v].pos;
        lo = {std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2])};
        hi = {std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2])};
    }
    // A copy grows the bounds by the piece's box: keep it only when the
    // build grew them by just that and left the ranges alone.
    const bool grown_by_box = b.record_shadow_ranges != 1 ||
                              (same_vec_bits(b.open_min, grown_corner(mark.open_min, lo, false)) &&
                               same_vec_bits(b.open_max, grown_corner(mark.open_max, hi, true)));
    piece.valid = grown_by_box && b.shadow_ranges.size() == mark.ranges &&
                  b.shadow_proxy_vertices.size() == mark.proxies && b.open_range_first == mark.open_first;
    if (!piece.valid) return false;
    piece.key = key;
    piece.record_bounds = b.record_shadow_ranges;
    piece.vertices.assign(b.vertices.begin() + static_cast<std::ptrdiff_t>(mark.first_vertex), b.vertices.end());
    piece.min = lo;
    piece.max = hi;
    return true;
}

}  // namespace tw
