// Instance batches: truncation at capacity, levels of detail by distance,
// 24 m cells, the bone ranges and the still pieces' key index.
#include "client/render/instance_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tw {
namespace {

void add(InstanceBatch& b, WorldKitId kit, Vec3 p) { b.add_instance(kit, p, Quat{}, {1, 1, 1}, {1, 1, 1}, 0.5f); }

TEST(InstanceBatch, LevelsSwitchAtExactly30And80Metres) {
    EXPECT_EQ(distance_level(29.99f * 29.99f), 0);
    EXPECT_EQ(distance_level(30.0f * 30.0f), 1);
    EXPECT_EQ(distance_level(79.99f * 79.99f), 1);
    EXPECT_EQ(distance_level(80.0f * 80.0f), 2);
    InstanceBatch b;
    for (float d : {10.0f, 30.0f, 80.0f}) add(b, WorldKitId::TreeHighlandPine, {0, 0, d});
    add(b, WorldKitId::FloraCutStump, {0, 0, 80.0f});  // no distance levels
    b.finalize(100, {0, 0, 0}, true);
    ASSERT_EQ(b.run_ranges.size(), 4u);
    EXPECT_EQ(b.run_ranges[0].level, 0);
    EXPECT_EQ(b.run_ranges[1].level, 1);
    EXPECT_EQ(b.run_ranges[2].level, 2);
    EXPECT_EQ(b.run_ranges[3].kit, static_cast<uint8_t>(WorldKitId::FloraCutStump));
    EXPECT_EQ(b.run_ranges[3].level, 0);
    // A single instance: radius 8.5 around it.
    EXPECT_FLOAT_EQ(b.run_ranges[0].radius, 8.5f);
    EXPECT_FLOAT_EQ(b.run_ranges[0].centre[2], 10.0f);
    // With distance levels off, one level-0 run per kit.
    b.finalize(100, {0, 0, 0}, false);
    ASSERT_EQ(b.run_ranges.size(), 2u);
    EXPECT_EQ(b.run_ranges[0].count, 3u);
}

TEST(InstanceBatch, TruncatesAtCapacityInInsertionOrder) {
    InstanceBatch b;
    for (int i = 0; i < 5; ++i) add(b, WorldKitId::RockMonolith, {static_cast<float>(i), 0, 0});
    add(b, WorldKitId::RuinedArch, {0, 0, 0});
    b.finalize(3, {0, 0, 0}, true);
    ASSERT_EQ(b.packed.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b.packed[static_cast<size_t>(i)].m0[3], static_cast<float>(i));
    // A later kit gets nothing.
    for (const InstanceDrawRange& r : b.run_ranges) EXPECT_EQ(r.kit, static_cast<uint8_t>(WorldKitId::RockMonolith));
    b.finalize(0, {0, 0, 0}, true);
    EXPECT_TRUE(b.packed.empty());
    EXPECT_TRUE(b.run_ranges.empty());
    EXPECT_TRUE(b.cell_ranges.empty());
}

TEST(InstanceBatch, CellsSplitAtZero) {
    InstanceBatch b;
    add(b, WorldKitId::RockMonolith, {-0.5f, 0, 0});
    add(b, WorldKitId::RockMonolith, {0.5f, 0, 0});
    b.finalize(10, {0, 0, 0}, true);
    EXPECT_EQ(b.run_ranges.size(), 1u);
    ASSERT_EQ(b.cell_ranges.size(), 2u);
    EXPECT_FLOAT_EQ(b.cell_ranges[0].centre[0], -0.5f);
    EXPECT_FLOAT_EQ(b.cell_ranges[1].centre[0], 0.5f);
}

TEST(BoneInstanceBatch, BoneRangesAreLevelTwoAndIdsAboveElevenAreIgnored) {
    BoneInstanceBatch b;
    for (int i = 0; i < 5; ++i) b.add_bone(BoneId::Skull, {0, static_cast<float>(i), 0}, Quat{}, {1, 1, 1}, {1, 1, 1}, 2.0f, 0);
    for (int i = 0; i < 3; ++i) b.add_bone(BoneId::Skull, {0, 0, static_cast<float>(i)}, Quat{}, {1, 1, 1}, {1, 1, 1}, 0.3f, 9);
    b.add_bone(static_cast<BoneId>(12), {0, 0, 0}, Quat{}, {1, 1, 1}, {1, 1, 1}, 0.3f, 0);
    EXPECT_EQ(b.total_instances(), 8u);
    b.finalize(kBoneInstanceCapacity);
    ASSERT_EQ(b.level_ranges.size(), 2u);
    EXPECT_EQ(b.level_ranges[0].level, 0);
    EXPECT_EQ(b.level_ranges[1].level, 2);
    ASSERT_EQ(b.bone_ranges.size(), 1u);
    EXPECT_EQ(b.bone_ranges[0].count, 8u);
    EXPECT_EQ(b.bone_ranges[0].level, 2);
    EXPECT_FLOAT_EQ(b.packed[0].tint_glow[3], 1.0f);  // glow clamped
    b.finalize(6);
    EXPECT_EQ(b.packed.size(), 6u);
    EXPECT_EQ(b.level_ranges[1].count, 1u);
}

// The piece index filled to its key cap with keys that crowd together (runs
// of neighbours, keys apart only in their high bits, a glowing part's twin
// of each): every key finds what it was given, unknown keys find nothing,
// a known key keeps its first answer, and past the cap nothing is recorded.
TEST(PieceInstanceBatch, IndexKeepsEveryKeyApartUpToTheCap) {
    constexpr uint64_t kTwin = 1ull << 63;
    struct Family { const char* name; uint64_t base, step; };
    for (const Family& f : std::initializer_list<Family>{
             {"neighbours", 1, 1}, {"high bits only", 0, 1ull << 40}, {"one hash apart", 0xcbf29ce484222325ull, 0x100000001b3ull}}) {
        PieceInstanceBatch lib;
        std::vector<GpuVertex> tri(3);
        std::vector<uint64_t> keys;
        std::vector<uint32_t> want;
        for (uint64_t i = 0; keys.size() < kPieceLibraryPieceCap; ++i) {
            const uint64_t key = (f.base + i * f.step) & ~kTwin;
            keys.push_back(key);
            // A built piece, an empty one, and a refusal in turn.
            if (i % 3 == 0) want.push_back(lib.add_piece(key, tri.data(), tri.size()));
            else if (i % 3 == 1) want.push_back(lib.add_piece(key, tri.data(), 0));
            else { lib.refuse(key); want.push_back(kRefusedPiece); }
            ASSERT_NE(want.back(), kNoPiece) << f.name << " key " << i;
            if (keys.size() == kPieceLibraryPieceCap) break;
            keys.push_back(key | kTwin);
            want.push_back(lib.add_piece(key | kTwin, tri.data(), 0));
        }
        EXPECT_FALSE(lib.has_library_room()) << f.name;
        EXPECT_EQ(lib.pieces.size() * 3, lib.library_vertices.size()) << f.name;
        for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(lib.find(keys[i]), want[i]) << f.name << " key " << i;
        // A known key keeps its answer; beyond the cap nothing is kept.
        lib.refuse(keys[0]);
        EXPECT_EQ(lib.find(keys[0]), want[0]) << f.name;
        EXPECT_EQ(lib.add_piece(keys[3], tri.data(), tri.size()), kNoPiece) << f.name;
        const uint64_t unknown = 0x5555555555555555ull;
        lib.refuse(unknown);
        EXPECT_EQ(lib.add_piece(unknown + 1, tri.data(), tri.size()), kNoPiece) << f.name;
        EXPECT_EQ(lib.find(unknown), kNoPiece) << f.name;
        EXPECT_EQ(lib.find(unknown + 1), kNoPiece) << f.name;
    }
}

// The piece ranges as finalize made them with a root per column of every
// instance: the largest column length is the scale the piece's radius is
// multiplied by. One root per range must give the same bytes.
std::vector<PieceDrawRange> ranges_root_per_column(const PieceInstanceBatch& b) {
    std::vector<PieceDrawRange> out;
    uint32_t first = 0;
    for (uint32_t piece = 0; piece < b.pieces.size(); ++piece) {
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        float scale = 0.0f;
        uint32_t count = 0;
        for (const PieceInstance& p : b.instances) {
            if (p.piece != piece) continue;
            const GpuInstanceData& d = p.data;
            const Vec3 t{d.m0[3], d.m1[3], d.m2[3]};
            lo = {std::min(lo.x, t.x), std::min(lo.y, t.y), std::min(lo.z, t.z)};
            hi = {std::max(hi.x, t.x), std::max(hi.y, t.y), std::max(hi.z, t.z)};
            scale = std::max({scale, length(Vec3{d.m0[0], d.m1[0], d.m2[0]}), length(Vec3{d.m0[1], d.m1[1], d.m2[1]}),
                              length(Vec3{d.m0[2], d.m1[2], d.m2[2]})});
            ++count;
        }
        if (count == 0) continue;
        PieceDrawRange r;
        r.piece = piece;
        r.first = first;
        r.count = count;
        const Vec3 c = (lo + hi) * 0.5f;
        r.centre[0] = c.x;
        r.centre[1] = c.y;
        r.centre[2] = c.z;
        r.radius = length(hi - lo) * 0.5f + b.pieces[piece].radius * scale;
        out.push_back(r);
        first += count;
    }
    return out;
}

TEST(PieceInstanceBatch, RangesMatchARootPerColumnBitForBit) {
    struct Case {
        const char* name;
        size_t placements;  // asked for; the frame's buffer keeps at most its capacity
        float scale_lo, scale_hi;
    };
    const Case cases[] = {
        {"none", 0, 1.0f, 1.0f},
        {"one", 1, 0.7f, 0.7f},
        {"a hub crowd", 3367, 0.9f, 1.1f},
        {"tiny to huge, negative and zero", 2000, -40.0f, 40.0f},
        {"the buffer full", kPieceInstanceCapacity, 0.01f, 3.0f},
        {"past the buffer", kPieceInstanceCapacity + 500, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PieceInstanceBatch b;
        std::vector<GpuVertex> tri(3);
        for (uint32_t p = 0; p < 40; ++p) {
            tri[p % 3].pos[p % 3] = 0.05f + 0.13f * static_cast<float>(p);  // radii differ per piece
            ASSERT_EQ(b.add_piece(100 + p, tri.data(), tri.size()), p);
        }
        size_t kept = 0;
        uint32_t state = 11;
        for (size_t i = 0; i < c.placements; ++i) {
            state = state * 1664525u + 1013904223u;
            const float u = static_cast<float>(state >> 8) / 16777216.0f;
            const float scale = i % 17 == 0 && c.scale_lo < 0.0f ? 0.0f : c.scale_lo + (c.scale_hi - c.scale_lo) * u;
            const Quat q = Quat::from_axis_angle(Vec3{u - 0.5f, 1.0f, 0.3f - u}.normalized(), 6.0f * u);
            kept += b.add_instance((state >> 4) % 37, {200.0f * u - 100.0f, 3.0f * u, 50.0f - 90.0f * u}, q, scale,
                                   {1, u, 1}) ? 1 : 0;
        }
        EXPECT_EQ(kept, std::min(c.placements, kPieceInstanceCapacity));
        b.finalize();
        const std::vector<PieceDrawRange> want = ranges_root_per_column(b);
        ASSERT_EQ(b.ranges.size(), want.size());
        EXPECT_EQ(b.packed.size(), kept);
        for (size_t i = 0; i < want.size(); ++i) {
            const PieceDrawRange& got = b.ranges[i];
            EXPECT_EQ(got.piece, want[i].piece) << i;
            EXPECT_EQ(got.first, want[i].first) << i;
            EXPECT_EQ(got.count, want[i].count) << i;
            EXPECT_EQ(std::memcmp(got.centre, want[i].centre, sizeof got.centre), 0) << i;
            EXPECT_EQ(std::memcmp(&got.radius, &want[i].radius, sizeof got.radius), 0) << i;
        }
    }
}

}  // namespace
}  // namespace tw
