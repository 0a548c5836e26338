// Kept pieces: a moving part of the world whose vertices are a function of a
// small state (a yaw, a lift's stop, a lever's throw) is built once per state
// and copied in by the frames that draw it in that state.
//
// A piece is kept only when its build appended vertices in world positions
// and nothing else: the batch's filter let it through, no object frame was
// open, no sculpted bone could go out as an instance, no shadow range was
// flushed or proxy added, and the open range's bounds grew by exactly the
// box of its vertices. A copy then appends the kept vertices and grows the
// open range's bounds by the kept box: the same bytes and bounds a build
// gives. Any other piece is built each time. The slots keep their storage,
// so a warm frame does not allocate.
#pragma once

#include "client/mesh/batch/mesh_batch.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace tw {

// Floats equal bit for bit: a kept piece is copied only for the very state
// (or record) it was built from.
inline bool same_float_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool same_vec_bits(const Vec3& a, const Vec3& b) {
    return same_float_bits(a.x, b.x) && same_float_bits(a.y, b.y) && same_float_bits(a.z, b.z);
}
inline bool same_quat_bits(const Quat& a, const Quat& b) {
    return same_float_bits(a.x, b.x) && same_float_bits(a.y, b.y) && same_float_bits(a.z, b.z) &&
           same_float_bits(a.w, b.w);
}

struct KeptPiece {
    bool valid = false;
    uint64_t key = 0;           // the state it was built in
    uint8_t record_bounds = 0;  // the batch's record_shadow_ranges it was built under
    std::vector<GpuVertex> vertices;
    Vec3 min = kOpenBoundsMin, max = kOpenBoundsMax;  // the piece's own bounds
};

// Builds and copies of a group of kept pieces.
struct KeptPieceCounts {
    uint64_t builds = 0;  // pieces built and kept
    uint64_t reuses = 0;  // pieces copied from the kept ones
};

// The batch state a build is checked against once it is done.
struct KeptPieceMark {
    size_t first_vertex = 0, ranges = 0, proxies = 0;
    int32_t open_first = 0;
    Vec3 open_min{}, open_max{};
};

// Whether a piece built now may be kept (see above).
bool kept_piece_keepable(const MeshBatch& b);
// Appends the kept piece when it was kept under `key` and the batch's
// bounds recording; false (nothing appended) otherwise.
bool copy_kept_piece(MeshBatch& b, const KeptPiece& piece, uint64_t key);
KeptPieceMark mark_kept_piece(const MeshBatch& b);
// After a build begun at `mark`: keeps its vertices under `key` when the
// build qualifies, else leaves the slot empty. True when kept.
bool keep_built_piece(const MeshBatch& b, KeptPiece& piece, uint64_t key, const KeptPieceMark& mark);

// The piece through its slot: copied when kept under `key`, else built by
// `build()` and kept when it qualifies. No slot builds it directly.
template <class Build>
void add_kept_piece(MeshBatch& b, KeptPiece* piece, KeptPieceCounts* counts, uint64_t key, Build&& build) {
    if (piece == nullptr || !kept_piece_keepable(b)) {
        build();
        return;
    }
    if (copy_kept_piece(b, *piece, key)) {
        if (counts != nullptr) ++counts->reuses;
        return;
    }
    const KeptPieceMark mark = mark_kept_piece(b);
    build();
    if (keep_built_piece(b, *piece, key, mark) && counts != nullptr) ++counts->builds;
}

}  // namespace tw
