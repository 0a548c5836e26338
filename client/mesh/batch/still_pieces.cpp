// Still pieces (see MeshBatch::add_still_piece): built once into the piece
// library in their own frame, then placed by one instance each frame.
#include "client/mesh/batch/mesh_batch.h"

#include "client/render/material_value.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tw {

namespace {

constexpr uint64_t kKeyHashStart = 0xcbf29ce484222325ull;
constexpr uint64_t kKeyHashPrime = 0x100000001b3ull;

uint64_t fold(uint64_t h, uint32_t w) {
    for (int i = 0; i < 4; ++i) {
        h ^= (w >> (8 * i)) & 0xFFu;
        h *= kKeyHashPrime;
    }
    return h;
}

bool glowing(const GpuVertex& v) { return v.col[3] == kGlowMaterial; }

// Whether the instanced programs draw a vertex as the dynamic batch's
// program draws it. They apply the object-space wildlife classes (4, 5) to
// the piece's own positions where the batch's program applies them to
// world positions; they read the world wind's height from the piece
// position where the batch's reads the local position; and they give the
// band from 35.6 another meaning.
bool draws_alike(const GpuVertex& v) {
    const DecodedMaterial m = decode_material(v.col[3]);
    if (m.flex == kWingFlexClass || m.flex == kSwimFlexClass) return false;
    if (m.flex != 0 && (v.pos[0] != v.local_pos[0] || v.pos[1] != v.local_pos[1] || v.pos[2] != v.local_pos[2]))
        return false;
    return std::isfinite(m.rest) &&
           (m.rest < kPieceMaterialLimit || (m.rest >= kPieceTexturedBandFirst && m.rest < kPieceTexturedBandEnd));
}

}  // namespace

uint64_t still_piece_key(StillPieceFamily family, std::initializer_list<uint32_t> words) {
    uint64_t h = fold(kKeyHashStart, static_cast<uint32_t>(family));
    for (uint32_t w : words) h = fold(h, w);
    return h & ~kGlowPieceKeyBit;
}

uint32_t float_key_bits(float v) { return std::bit_cast<uint32_t>(v); }

MeshBatch::PieceBuildState MeshBatch::begin_piece_build() {
    PieceBuildState s;
    s.first = vertices.size();
    s.open_min = open_min;
    s.open_max = open_max;
    s.object_frame_active = object_frame_active;
    s.object_frame = object_frame;
    object_frame_active = 0;
    object_frame = Transform{};
    return s;
}

void MeshBatch::end_piece_build(uint64_t key, const PieceBuildState& saved) {
    PieceInstanceBatch& lib = *piece_instance_batch;
    const size_t first = std::min(saved.first, vertices.size());
    bool instanceable = true;
    for (size_t i = first; i < vertices.size() && instanceable; ++i) instanceable = draws_alike(vertices[i]);
    if (!instanceable || (vertices.size() - first) % 3 != 0) {
        lib.refuse(key);
    } else {
        // Glowing triangles after the others, so that each part is one run.
        const auto mid = std::stable_partition(vertices.begin() + static_cast<std::ptrdiff_t>(first), vertices.end(),
                                               [](const GpuVertex& v) { return !glowing(v); });
        const size_t solid = static_cast<size_t>(mid - vertices.begin()) - first;
        const size_t glow = vertices.size() - first - solid;
        // A triangle's three vertices share their material, so both parts
        // stay whole triangles.
        const uint32_t a = lib.add_piece(key, vertices.data() + first, solid);
        const uint32_t b = lib.add_piece(key ^ kGlowPieceKeyBit, vertices.data() + first + solid, glow);
        if (a == kNoPiece || b == kNoPiece) lib.refuse(key);
    }
    vertices.resize(first);
    open_min = saved.open_min;
    open_max = saved.open_max;
    object_frame_active = saved.object_frame_active;
    object_frame = saved.object_frame;
}

bool MeshBatch::place_still_piece(uint64_t key, const Transform& frame, float scale, float glow_gain) {
    if (piece_instance_batch == nullptr) return false;
    PieceInstanceBatch& lib = *piece_instance_batch;
    const uint32_t solid = lib.find(key);
    const uint32_t glow = lib.find(key ^ kGlowPieceKeyBit);
    if (solid == kNoPiece || solid == kRefusedPiece || glow == kNoPiece || glow == kRefusedPiece) return false;
    const size_t n = (solid != kEmptyPiece ? 1u : 0u) + (glow != kEmptyPiece ? 1u : 0u);
    if (!lib.has_room(n)) return false;
    if (solid != kEmptyPiece) lib.add_instance(solid, frame.pos, frame.rot, scale, {1.0f, 1.0f, 1.0f});
    if (glow != kEmptyPiece) lib.add_instance(glow, frame.pos, frame.rot, scale, {glow_gain, glow_gain, glow_gain});
    return true;
}

void MeshBatch::add_still_box(const Transform& frame, const Vec3& half_extents, const Vec3& colour, bool zero_normals,
                              float material) {
    if (piece_instance_batch == nullptr) {
        add_box(frame, half_extents, colour, zero_normals, material);
        return;
    }
    const uint64_t key = still_piece_key(
        StillPieceFamily::Box, {float_key_bits(half_extents.x), float_key_bits(half_extents.y),
                                float_key_bits(half_extents.z), float_key_bits(colour.x), float_key_bits(colour.y),
                                float_key_bits(colour.z), zero_normals ? 1u : 0u, float_key_bits(material)});
    add_still_piece(key, frame, kUntintedGlowGain, [&](const Transform& at, float) {
        add_box(at, half_extents, colour, zero_normals, material);
    });
}

}  // namespace tw
