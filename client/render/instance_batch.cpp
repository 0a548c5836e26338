// Instance batches (see instance_batch.h).
#include "client/render/instance_batch.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// An axis-aligned box around translations.
struct Box {
    // The corners start inverted so that the first point added replaces both. write is meant for a
    // box holding at least one point, which every caller in these finalize methods ensures.
    Vec3 lo{1e30f, 1e30f, 1e30f};
    Vec3 hi{-1e30f, -1e30f, -1e30f};
    void add(const Vec3& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Merging adds the other box's two corners as points, so an empty box must not be merged: its
    // inverted corners would blow this one up to 1e30.
    void add(const Box& b) {
        add(b.lo);
        add(b.hi);
    }
    // The sphere covers translations only, at half the box's diagonal, so margin has to cover how
    // far a mesh reaches from its own translation. Corners (0, 0, 0) and (6, 0, 8) with margin 8.5
    // give centre (3, 0, 4) and radius 5 + 8.5 = 13.5.
    void write(float centre[3], float& radius, float margin) const {
        const Vec3 c = (lo + hi) * 0.5f;
        centre[0] = c.x;
        centre[1] = c.y;
        centre[2] = c.z;
        radius = length(hi - lo) * 0.5f + margin;
    }
};

template <typename T>
Vec3 translation(const T& r) {
    return {r.m0[3], r.m1[3], r.m2[3]};
}

// Values of WorldKitId as integers, the same numbers that index per_kit; renumbering the enum
// means changing this list too.
constexpr int kDistanceLevelKits[] = {0, 1, 2, 5, 34, 35, 36, 37, 38, 39, 42, 43, 44};

}  // namespace

bool kit_uses_distance_levels(int kit) {
    return std::find(std::begin(kDistanceLevelKits), std::end(kDistanceLevelKits), kit) != std::end(kDistanceLevelKits);
}

uint8_t distance_level(float d2) {
    // Each limit belongs to the farther level: 900 exactly is level 1. At 45 m the squared
    // distance is 2025, also level 1.
    if (d2 < kLevel1DistanceSq) return 0;
    if (d2 < kLevel2DistanceSq) return 1;
    return 2;
}

void pack_affine_rows(const Vec3& p, const Quat& q, const Vec3& s, float m0[4], float m1[4], float m2[4]) {
    // Each rotated unit axis is scaled and becomes a matrix column, so the scale acts along the
    // mesh's own axes before the turn. The rows below then take one world component from each
    // column.
    const Vec3 cx = q.rotate({1, 0, 0}) * s.x;
    const Vec3 cy = q.rotate({0, 1, 0}) * s.y;
    const Vec3 cz = q.rotate({0, 0, 1}) * s.z;
    m0[0] = cx.x; m0[1] = cy.x; m0[2] = cz.x; m0[3] = p.x;
    m1[0] = cx.y; m1[1] = cy.y; m1[2] = cz.y; m1[3] = p.y;
    m2[0] = cx.z; m2[1] = cy.z; m2[2] = cz.z; m2[3] = p.z;
}

void InstanceBatch::clear() {
    // The inner lists are emptied but keep their storage for the next frame.
    for (auto& l : per_kit) l.clear();
    packed.clear();
    run_ranges.clear();
    cell_ranges.clear();
}

void InstanceBatch::add_instance(WorldKitId kit, const Vec3& position, const Quat& rotation, const Vec3& scale,
                                 const Vec3& tint, float material) {
    const size_t k = static_cast<size_t>(kit);
    if (k >= per_kit.size()) return;
    GpuInstanceData d{};
    pack_affine_rows(position, rotation, scale, d.m0, d.m1, d.m2);
    d.tint[0] = tint.x;
    d.tint[1] = tint.y;
    d.tint[2] = tint.z;
    d.tint[3] = material;
    per_kit[k].push_back(d);
}

// Leaves per_kit as it was, so the same instances can be packed again for another camera.
// run_ranges (one per kit and level) and cell_ranges (split further by 24 m cell) both cover all
// of packed: drawing from both would draw everything twice.
void InstanceBatch::finalize(size_t capacity, const Vec3& camera, bool distance_levels) {
    packed.clear();
    run_ranges.clear();
    cell_ranges.clear();
    size_t total = 0;
    for (const auto& l : per_kit) total += l.size();
    packed.reserve(std::min(total, capacity));
    for (int k = 0; k < kWorldKitCount; ++k) {
        const std::vector<GpuInstanceData>& list = per_kit[static_cast<size_t>(k)];
        if (list.empty()) continue;
        const size_t room = capacity > packed.size() ? capacity - packed.size() : 0;
        // The cut follows kit number and then order of adding, not distance. With capacity 4096
        // and 4000 already packed, a list of 200 keeps its first 96 and later kits get nothing.
        const size_t n = std::min(room, list.size());
        if (n == 0) break;
        const bool levels = distance_levels && kit_uses_distance_levels(k);
        entries_.clear();
        for (size_t i = 0; i < n; ++i) {
            const Vec3 t = translation(list[i]);
            const uint8_t level = levels ? distance_level(length_sq(t - camera)) : 0;
            // floor, not a plain cast, keeps the cells on both sides of zero apart: x = -5 falls
            // in cell -1 and x = 5 in cell 0, where truncation would put both in 0.
            entries_.push_back({level, static_cast<int32_t>(std::floor(t.x / kInstanceCell_m)),
                                static_cast<int32_t>(std::floor(t.z / kInstanceCell_m)), i});
        }
        // Level comes first so that each level is one unbroken run, then the cell so that each
        // cell is unbroken within it. The source index settles ties, which gives a repeatable
        // order although std::sort is not stable.
        std::sort(entries_.begin(), entries_.end(), [](const SpatialEntry& a, const SpatialEntry& b) {
            if (a.level != b.level) return a.level < b.level;
            if (a.cell_x != b.cell_x) return a.cell_x < b.cell_x;
            if (a.cell_z != b.cell_z) return a.cell_z < b.cell_z;
            return a.source < b.source;
        });
        size_t i = 0;
        while (i < entries_.size()) {
            const uint8_t level = entries_[i].level;
            const uint32_t run_first = static_cast<uint32_t>(packed.size());
            Box run_box;
            while (i < entries_.size() && entries_[i].level == level) {
                const int32_t cx = entries_[i].cell_x, cz = entries_[i].cell_z;
                const uint32_t group_first = static_cast<uint32_t>(packed.size());
                Box box;
                // The first entry always matches, since level, cx and cz were read from it, so
                // every pass advances i and no group is empty.
                while (i < entries_.size() && entries_[i].level == level && entries_[i].cell_x == cx &&
                       entries_[i].cell_z == cz) {
                    const GpuInstanceData& d = list[entries_[i].source];
                    packed.push_back(d);
                    box.add(translation(d));
                    ++i;
                }
                InstanceDrawRange r;
                r.kit = static_cast<uint8_t>(k);
                r.first = group_first;
                r.count = static_cast<uint32_t>(packed.size()) - group_first;
                r.level = level;
                box.write(r.centre, r.radius, kKitRangeMargin_m);
                cell_ranges.push_back(r);
                run_box.add(box);
            }
            InstanceDrawRange r;
            r.kit = static_cast<uint8_t>(k);
            r.first = run_first;
            r.count = static_cast<uint32_t>(packed.size()) - run_first;
            r.level = level;
            run_box.write(r.centre, r.radius, kKitRangeMargin_m);
            run_ranges.push_back(r);
        }
    }
}

// Overwrites every list, dropping the bones of the previous frame, so it has to run before the
// frame's add_bone calls.
void BoneInstanceBatch::seed_from_static(const StaticBoneSet& set) {
    for (size_t b = 0; b < lists.size(); ++b)
        for (size_t l = 0; l < lists[b].size(); ++l) lists[b][l] = set[b][l];
    packed.clear();
    level_ranges.clear();
    bone_ranges.clear();
}

void BoneInstanceBatch::add_bone(BoneId bone, const Vec3& position, const Quat& rotation, const Vec3& scale,
                                 const Vec3& tint, float glow, uint8_t level) {
    const size_t b = static_cast<size_t>(bone);
    if (b >= static_cast<size_t>(kBoneCount)) return;
    GpuBoneInstance d{};
    pack_affine_rows(position, rotation, scale, d.m0, d.m1, d.m2);
    d.tint_glow[0] = tint.x;
    d.tint_glow[1] = tint.y;
    d.tint_glow[2] = tint.z;
    // NaN is tested apart because clamp's comparisons are false for it and would let it through.
    d.tint_glow[3] = std::isnan(glow) ? 0.0f : std::clamp(glow, 0.0f, 1.0f);
    lists[b][std::min<uint8_t>(level, kMaxLevel)].push_back(d);
}

size_t BoneInstanceBatch::total_instances() const {
    size_t n = 0;
    for (const auto& b : lists)
        for (const auto& l : b) n += l.size();
    return n;
}

// Bone b at level l lands at b * 3 + l, so bone 2 at level 1 is entry 7. add_bone only appends, so
// between two seedings an entry marks how long that list was at this moment.
BoneListCounts BoneInstanceBatch::capture_checkpoint() const {
    BoneListCounts out{};
    for (size_t b = 0; b < lists.size(); ++b)
        for (size_t l = 0; l < lists[b].size(); ++l) out[b * kBoneLevels + l] = lists[b][l].size();
    return out;
}

// Instances keep the order they were added, bone by bone and level by level within a bone.
// level_ranges and bone_ranges are two ways to draw the same packed list, one finer and one with a
// single range per bone.
void BoneInstanceBatch::finalize(size_t capacity) {
    packed.clear();
    level_ranges.clear();
    bone_ranges.clear();
    packed.reserve(std::min(total_instances(), capacity));
    for (int b = 0; b < kBoneCount; ++b) {
        const uint32_t s0 = static_cast<uint32_t>(packed.size());
        Box bone_box;
        for (int l = 0; l < kBoneLevels; ++l) {
            const auto& list = lists[static_cast<size_t>(b)][static_cast<size_t>(l)];
            // The capacity test also protects the unsigned subtraction below from wrapping.
            if (list.empty() || packed.size() >= capacity) continue;
            const size_t n = std::min(capacity - packed.size(), list.size());
            const uint32_t first = static_cast<uint32_t>(packed.size());
            Box box;
            for (size_t i = 0; i < n; ++i) {
                packed.push_back(list[i]);
                box.add(translation(list[i]));
            }
            BoneDrawRange r;
            r.bone = static_cast<uint8_t>(b);
            r.level = static_cast<uint8_t>(l);
            r.first = first;
            r.count = static_cast<uint32_t>(n);
            box.write(r.centre, r.radius, kBoneRangeMargin_m);
            level_ranges.push_back(r);
            bone_box.add(box);
        }
        // A bone with no instances, or whose instances were all cut by the capacity, gets no
        // range; its box would still be inverted.
        if (packed.size() > s0) {
            BoneDrawRange r;
            r.bone = static_cast<uint8_t>(b);
            r.level = kMaxLevel;  // a bone range is drawn with the level-2 mesh whatever it covers
            r.first = s0;
            r.count = static_cast<uint32_t>(packed.size()) - s0;
            bone_box.write(r.centre, r.radius, kBoneRangeMargin_m);
            bone_ranges.push_back(r);
        }
    }
}

namespace {
// The slot a key starts its probe at: the key is already a hash, its two
// halves folded and spread by a Fibonacci multiplier so that keys apart only
// in high bits (a glowing part's) still start apart.
constexpr uint64_t kIndexSpread = 0x9E3779B97F4A7C15ull;
size_t index_start(uint64_t key) {
    // The product's low bits depend only on the key's lowest bits, so the slot is taken from bit
    // 32 upwards. The mask can stand in for a modulo because the slot count is a power of two.
    return static_cast<size_t>(((key ^ (key >> 32)) * kIndexSpread) >> 32) & (kPieceIndexSlots - 1);
}
}  // namespace

// Linear probing; the caller tells a hit from a free slot by its value. index_ must already be
// sized. Keys are never removed, and freeing a slot would hide any key stored beyond it in the
// same probe.
size_t PieceInstanceBatch::slot_of(uint64_t key) const {
    // Never full (at most half the slots hold a key), so the probe ends.
    size_t i = index_start(key);
    while (index_[i].value != kNoPiece && index_[i].key != key) i = (i + 1) & (kPieceIndexSlots - 1);
    return i;
}

bool PieceInstanceBatch::insert_key(uint64_t key, uint32_t value) {
    if (index_.empty()) index_.resize(kPieceIndexSlots);
    IndexSlot& slot = index_[slot_of(key)];
    // The first record of a key stands: a refused or empty key cannot later become a piece, nor
    // the other way round.
    if (slot.value != kNoPiece) return false;
    slot.key = key;
    slot.value = value;
    ++index_count_;
    return true;
}

uint32_t PieceInstanceBatch::find(uint64_t key) const {
    // A free slot holds kNoPiece, so an unknown key needs no test of its own.
    return index_.empty() ? kNoPiece : index_[slot_of(key)].value;
}

uint32_t PieceInstanceBatch::add_piece(uint64_t key, const GpuVertex* verts, size_t count) {
    // Vertices of an unfinished last triangle are dropped: 7 become 6, and 2 become 0, which is
    // recorded as empty.
    count -= count % 3;
    // A known key gives kNoPiece here, not its stored index, so callers look it up with find
    // first.
    if (!has_library_room() || find(key) != kNoPiece) return kNoPiece;
    if (count == 0) {
        insert_key(key, kEmptyPiece);
        return kEmptyPiece;
    }
    // Nothing is recorded in this case, so find goes on answering kNoPiece for the key, and a
    // smaller piece may still fit.
    if (library_vertices.size() + count > kPieceLibraryVertexCap) return kNoPiece;
    PieceMesh m;
    m.key = key;
    m.first = static_cast<uint32_t>(library_vertices.size());
    m.count = static_cast<uint32_t>(count);
    float r2 = 0.0f;
    // Measured from the piece's origin rather than its middle, because finalize builds its spheres
    // around instance translations, where that origin lands.
    for (size_t i = 0; i < count; ++i) r2 = std::max(r2, length_sq(Vec3{verts[i].pos[0], verts[i].pos[1], verts[i].pos[2]}));
    m.radius = std::sqrt(r2);
    library_vertices.insert(library_vertices.end(), verts, verts + count);
    // Ids are positions in pieces, which clear leaves alone, so they hold from frame to frame. The
    // key cap keeps them below 4096, far from the marker values.
    const uint32_t id = static_cast<uint32_t>(pieces.size());
    pieces.push_back(m);
    insert_key(key, id);
    ++library_version;
    return id;
}

void PieceInstanceBatch::refuse(uint64_t key) {
    // Refused and empty keys use up the key cap as pieces do. With no room left the refusal is not
    // kept and find still answers kNoPiece.
    if (has_library_room()) insert_key(key, kRefusedPiece);
}

void PieceInstanceBatch::clear() {
    instances.clear();
    packed.clear();
    ranges.clear();
}

bool PieceInstanceBatch::add_instance(uint32_t piece, const Vec3& position, const Quat& rotation, float scale,
                                      const Vec3& tint) {
    // The three markers are larger than any piece index, so a result of find can be passed
    // straight in and is turned down here.
    if (!has_room(1) || piece >= pieces.size()) return false;
    PieceInstance p;
    p.piece = piece;
    pack_affine_rows(position, rotation, {scale, scale, scale}, p.data.m0, p.data.m1, p.data.m2);
    p.data.tint[0] = tint.x;
    p.data.tint[1] = tint.y;
    p.data.tint[2] = tint.z;
    p.data.tint[3] = 0.0f;
    instances.push_back(p);
    return true;
}

void PieceInstanceBatch::finalize() {
    packed.clear();
    ranges.clear();
    // A counting sort by piece keeps each piece's instances in the order added.
    starts_.assign(pieces.size() + 1, 0);
    // Counting one place up makes the running sum below leave each piece's first slot in
    // starts_[piece]. Instances of pieces 1, 0, 1 give counts 0, 1, 2, then starts 0, 1, 3, and
    // order_ becomes 1, 0, 2.
    for (const PieceInstance& p : instances) ++starts_[p.piece + 1];
    for (size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
    order_.resize(instances.size());
    // Placing an instance moves its piece's start forward, so starts_ no longer holds the starts
    // afterwards; the loop below finds group ends by comparing pieces.
    for (size_t i = 0; i < instances.size(); ++i) order_[starts_[instances[i].piece]++] = static_cast<uint32_t>(i);
    packed.reserve(instances.size());
    size_t i = 0;
    while (i < order_.size()) {
        const uint32_t piece = instances[order_[i]].piece;
        PieceDrawRange r;
        r.piece = piece;
        r.first = static_cast<uint32_t>(packed.size());
        Box box;
        // The largest column's squared length, one root at the end: the root
        // rises with its argument, so this is the largest column length.
        float scale_sq = 0.0f;
        for (; i < order_.size() && instances[order_[i]].piece == piece; ++i) {
            const GpuInstanceData& d = instances[order_[i]].data;
            packed.push_back(d);
            box.add(translation(d));
            // A column's length is the scale along that axis, since rotation keeps lengths.
            scale_sq = std::max({scale_sq, length_sq(Vec3{d.m0[0], d.m1[0], d.m2[0]}),
                                 length_sq(Vec3{d.m0[1], d.m1[1], d.m2[1]}), length_sq(Vec3{d.m0[2], d.m1[2], d.m2[2]})});
        }
        r.count = static_cast<uint32_t>(packed.size()) - r.first;
        // The margin is the piece's reach at its largest scale in the group: radius 0.2 at scale
        // 1.5 adds 0.3.
        box.write(r.centre, r.radius, pieces[piece].radius * std::sqrt(scale_sq));
        ranges.push_back(r);
    }
}

GpuVertex expand_piece_vertex(const GpuVertex& v, const GpuInstanceData& d) {
    // Fields other than position, normal and colour pass through unchanged.
    GpuVertex out = v;
    const float* rows[3] = {d.m0, d.m1, d.m2};
    float n[3];
    for (int r = 0; r < 3; ++r) {
        const float* m = rows[r];
        out.pos[r] = m[0] * v.pos[0] + m[1] * v.pos[1] + m[2] * v.pos[2] + m[3];
        // Normals skip the translation and use the same matrix as positions, which keeps their
        // direction right only under the uniform scale add_instance gives.
        n[r] = m[0] * v.normal[0] + m[1] * v.normal[1] + m[2] * v.normal[2];
        out.col[r] = v.col[r] * d.tint[r];
    }
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero normal stays zero instead of dividing by zero.
    for (int r = 0; r < 3; ++r) out.normal[r] = len > 0.0f ? n[r] / len : 0.0f;
    return out;
}

}  // namespace tw
