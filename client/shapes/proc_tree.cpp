// The procedural tree generator (see proc_tree.h).
#include "client/shapes/proc_tree.h"

#include "shared/base/float_math.h"
#include "shared/base/hashing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tw::procgen {
namespace {

// Grows one tree breadth first from a queue of branches, then turns the result into triangles.
// Growing a branch records its sections and queues its children or places leaves. Only growth
// draws from the single random stream, so adding, removing or reordering one draw changes
// everything grown after it. Meshing draws nothing: it reads the finished skeleton and a
// level-of-detail record, so the levels share the same branches and leaves. Both stages apply the
// same lower limit to the spec's scale.
constexpr uint64_t kTreeSeedSalt = 0xa5a55a5af0f00f0full;
constexpr int kTreeMaxDepth = 3;
constexpr float kTreeMinScale = 0.0001f;
constexpr float kTerminalTipRadius = 0.002f;  // spec units
constexpr float kMinSectionRadius = 0.0015f;  // spec units
constexpr float kMinBendRadius = 0.02f;       // spec units
// Applied on every level of a conifer, not just the trunk: a branch ends at 4% of its base radius
// unless it ends as a terminal tip or the minimum radius takes over.
constexpr float kTrunkRadiusFalloffConifer = 0.96f;
constexpr size_t kQueueReserve = 256;
constexpr float kLeafSpreadLimit = 0.95f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kTrunkFootOcclusion = 0.62f;
constexpr float kAtlasCell = 0.4921875f;
constexpr float kAtlasNear = 0.00390625f, kAtlasFar = 0.50390625f;

// The stream: the state steps by G; a draw is the top 24 bits of the mixed
// state (splitmix64's closing shift never reaches them).
struct TreeRng {
    // Zero is a usable state, because next() adds the gamma before it mixes.
    uint64_t state;
    explicit TreeRng(uint64_t seed) : state(seed == 0 ? detail::kSplitmix64Gamma : seed ^ kTreeSeedSalt) {}
    // Returns a value in [0, 1). The 24 bits fit a float exactly, so the largest draw is
    // 16777215/16777216 and never rounds up to 1.
    float next() {
        state += detail::kSplitmix64Gamma;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * detail::kSplitmix64Mul1;
        z = (z ^ (z >> 27)) * detail::kSplitmix64Mul2;
        return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
    }
};

// A branch waiting to be grown. Position, rotation and growth come from the parent's section where
// it attaches; the level picks its row in the spec's per-level arrays.
struct QueuedBranch {
    Vec3 pos;
    Quat rot;
    float length = 0.0f;  // metres
    float radius = 0.0f;  // metres
    int32_t level = 0;
    int32_t segments = 1;
    int32_t radial_segments = 3;
    float growth = 0.0f;
};

Quat quat_unit(const Quat& q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated test so that a NaN length also takes this way out, rather than dividing
    // by it.
    if (!(len > 1e-6f)) return Quat{};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}
Quat rot_x(float a) { return Quat::from_axis_angle({1, 0, 0}, a); }
Quat rot_y(float a) { return Quat::from_axis_angle({0, 1, 0}, a); }
Quat rot_z(float a) { return Quat::from_axis_angle({0, 0, 1}, a); }

// A point part way between two sections: position, radius and growth
// linearly, the rotation by normalised linear blend on the near side.
ProcTreeSection section_between(const ProcTreeSection& a, const ProcTreeSection& b, float f) {
    ProcTreeSection s;
    s.pos = a.pos + (b.pos - a.pos) * f;
    s.radius = a.radius + (b.radius - a.radius) * f;
    s.growth = a.growth + (b.growth - a.growth) * f;
    Quat r = b.rot;
    // q and -q are the same rotation, but blending across opposite signs would turn the long way
    // round or pass near zero length, where quat_unit gives up the rotation.
    if (a.rot.x * r.x + a.rot.y * r.y + a.rot.z * r.z + a.rot.w * r.w < 0.0f) r = {-r.x, -r.y, -r.z, -r.w};
    s.rot = quat_unit({a.rot.x + (r.x - a.rot.x) * f, a.rot.y + (r.y - a.rot.y) * f, a.rot.z + (r.z - a.rot.z) * f,
                       a.rot.w + (r.w - a.rot.w) * f});
    return s;
}

// Takes exactly one draw. With a jitter of 0.2 a draw of 0.75 gives 1 + 0.2 * 0.5 = 1.1 times the
// leaf size; the floor of 0.05 spec units keeps a large jitter from producing zero or negative
// sizes.
float leaf_size_draw(TreeRng& rng, const ProcTreeSpec& spec, float scale) {
    const float r3 = rng.next();
    return std::max(scale * spec.leaf_size * (1.0f + spec.leaf_size_jitter * (2.0f * r3 - 1.0f)), 0.05f * scale);
}

// The stratified spread of side branches or leaves along a branch: one
// phase draw, a shuffle, then per item its place (one draw) and azimuth
// (one draw), handed to `place`.
template <class Place>
void spread_along(TreeRng& rng, const std::vector<ProcTreeSection>& sections, int32_t count, float start,
                  std::vector<int32_t>& perm, Place&& place) {
    // Needs a count of at least 1 and at least two sections, which both callers check first. The
    // phase turns the whole set around the branch, so branches do not all start at the same angle.
    const float phase = rng.next();
    perm.resize(static_cast<size_t>(count));
    std::iota(perm.begin(), perm.end(), 0);
    // Fisher-Yates from the top down: each step swaps the last open entry with one at or below it.
    // perm is refilled on every call and passed in only to reuse its memory.
    for (int32_t l = count; l >= 2; --l) {
        const float r = rng.next();
        const int32_t k = std::min(static_cast<int32_t>(r * static_cast<float>(l)), l - 1);
        std::swap(perm[static_cast<size_t>(l - 1)], perm[static_cast<size_t>(k)]);
    }
    const float s = std::clamp(start, 0.0f, kLeafSpreadLimit);
    const float c = static_cast<float>(count);
    const int32_t last = static_cast<int32_t>(sections.size()) - 1;
    for (int32_t i = 0; i < count; ++i) {
        const float r1 = rng.next();
        // Item i falls at random within its own equal slice of the range from s to 1. With s =
        // 0.2, four items and a draw of 0.5, item 1 lands at 0.2 + 0.2 * 1.5 = 0.5.
        const float u = std::clamp(s + (1.0f - s) / c * (r1 + static_cast<float>(i)), 0.0f, 1.0f);
        const float f = u * static_cast<float>(last);
        // At u = 1 the index would be the last section, which has no successor; holding it one
        // lower gives a fraction of 1 and so the tip itself.
        const int32_t k = std::min(static_cast<int32_t>(f), last - 1);
        const ProcTreeSection at =
            section_between(sections[static_cast<size_t>(k)], sections[static_cast<size_t>(k + 1)], f - static_cast<float>(k));
        const float r2 = rng.next();
        // Each item gets its own 1/count share of the turn through the shuffle, so neighbours
        // along the branch need not be neighbours around it. The draw moves it by up to half a
        // share either way.
        const float azimuth = kTwoPi * (phase + (static_cast<float>(perm[static_cast<size_t>(i)]) + r2 - 0.5f) / c);
        place(at, u, azimuth);
    }
}

// Step 3 for one queued branch: its sections, then its continuation or tip
// leaf, then its side branches or its leaves.
void grow_branch(const ProcTreeSpec& spec, int32_t depth, float scale, const Vec3& tropism_dir, TreeRng& rng,
                 const QueuedBranch& qb, std::vector<QueuedBranch>& queue, ProcTreeSkeleton& sk,
                 std::vector<int32_t>& perm) {
    // The clamped level indexes the four-entry arrays. Entries at mi + 1, and the three-entry
    // children array, are read only after m < depth holds, which keeps mi at 2 or less.
    const int32_t m = std::clamp(qb.level, 0, kTreeMaxDepth);
    const size_t mi = static_cast<size_t>(m);
    const int32_t n = std::max(qb.segments, 1);
    const float seg_len = qb.length / static_cast<float>(n);
    ProcTreeSkeletonBranch br;
    br.radial_segments = qb.radial_segments;
    br.level = qb.level;
    br.base_radius = qb.radius;
    br.sections.reserve(static_cast<size_t>(n) + 1);
    Vec3 pos = qb.pos;
    Quat q = qb.rot;
    // 1. The sections, each followed by its bend, twist and tropism.
    for (int32_t j = 0; j <= n; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(n);
        const bool terminal = j == n && m == depth;
        const float tapered = qb.radius * (1.0f - t * spec.taper[mi]);
        float radius = terminal ? kTerminalTipRadius * scale
                                : (spec.conifer ? qb.radius * (1.0f - kTrunkRadiusFalloffConifer * t) : tapered);
        radius = std::max(radius, kMinSectionRadius * scale);
        // A flare of 1.6 widens the foot by 1.6 and the next section by 1 + 0.35 * 0.6 = 1.21. The
        // bend below works from the unflared radius, so flare does not stiffen the trunk.
        if (qb.level == 0 && spec.root_flare > 1.0f) {
            if (j == 0) radius *= spec.root_flare;
            if (j == 1) radius *= 1.0f + 0.35f * (spec.root_flare - 1.0f);
        }
        // The trunk rises from 0 to 0.35 at its tip. Others start from their parent's value: a
        // level 1 branch leaving that tip ends at 0.35 + 0.42 = 0.77, and a level 2 branch from
        // there reaches the cap of 1.
        const float growth = qb.level == 0 ? 0.35f * t * t : std::clamp(qb.growth + (0.28f + 0.14f * static_cast<float>(m)) * t, 0.0f, 1.0f);
        br.sections.push_back({pos, q, radius, growth});
        const Quat recorded = q;
        // Separate declarators are evaluated left to right, so a1 is always the earlier draw. As
        // arguments of one call their order would be up to the compiler.
        const float a1 = rng.next(), a2 = rng.next();
        const float b = terminal ? kTerminalTipRadius : tapered / scale;
        // Thin wood bends more: a radius of 0.04 spec units gives 1 / 0.2 = 5 times the jitter, a
        // radius of 1 or more gives the plain jitter, and the minimum bend radius caps the factor
        // near 7.1.
        const float amp = std::max(1.0f / std::sqrt(std::max(b, kMinBendRadius)), 1.0f) * spec.jitter[mi];
        // Multiplied on the right, so the bends and the twist act in the branch's own frame; the
        // tropism turn below goes on the left because its axis is in tree space.
        q = quat_unit(q * rot_x(amp * (2.0f * a1 - 1.0f)) * rot_z(amp * (2.0f * a2 - 1.0f)) * rot_y(spec.twist[mi]));
        const Vec3 d = q.rotate({0.0f, 1.0f, 0.0f});
        const Vec3 axis = cross(d, tropism_dir);
        const float axis_len = length(axis);
        // When the branch lies along the tropism direction or exactly against it, the cross
        // product vanishes and there is no axis to turn about.
        if (axis_len > 0.000001f && std::fabs(spec.tropism) > 0.0000001f) {
            const float angle = atan2_f(axis_len, dot(d, tropism_dir));
            // The limit of plus or minus the remaining angle stops a strong pull from swinging
            // past the target. A negative tropism turns the branch away from it.
            const float step = std::clamp(spec.tropism / std::max(b, kMinBendRadius), -angle, angle);
            q = quat_unit(Quat::from_axis_angle(axis / axis_len, step) * q);
        }
        // Advances along the rotation stored with this section, so a bend first shows in the
        // segment after the next section.
        pos += recorded.rotate({0.0f, seg_len, 0.0f});
    }
    const ProcTreeSection tip = br.sections.back();
    const int32_t sections = static_cast<int32_t>(br.sections.size());
    // 2. The continuation or the tip leaf; a conifer's trunk gets a top tuft.
    if (!spec.conifer) {
        // The continuation takes the next level's length but keeps this branch's tip radius and
        // segment counts, so the tube carries on without a step in width. It comes on top of the
        // side branches: with a depth of 2 and children of 3 and 2, the trunk queues 4 branches
        // and each of those queues 3, giving 12 terminal ones.
        if (m < depth) {
            queue.push_back({tip.pos, tip.rot, spec.lengths[mi + 1] * scale, tip.radius, m + 1, qb.segments,
                             qb.radial_segments, tip.growth});
        } else if (spec.leaf_count > 0) {
            sk.leaves.push_back({tip.pos, tip.rot, leaf_size_draw(rng, spec, scale), 1.0f});
        }
    } else if (m == 0 && spec.leaf_count > 0) {
        // Sits 0.6 of a segment back from the tip, so the tuft covers the end of the leader.
        const Vec3 tuft = tip.pos - tip.rot.rotate({0.0f, 0.6f * seg_len, 0.0f});
        sk.leaves.push_back({tuft, tip.rot, leaf_size_draw(rng, spec, scale), 0.95f});
    }
    // 3. Side branches below the deepest level, leaves on it.
    if (m < depth && sections >= 2 && spec.children[mi] > 0) {
        const size_t ci = mi + 1;
        spread_along(rng, br.sections, spec.children[mi], spec.child_start[ci], perm,
                     [&](const ProcTreeSection& at, float u, float azimuth) {
                         // Conifer side branches shorten towards the top, giving a cone: full
                         // length times 0.84 at u = 0.2, and never below 0.14 of it near the tip.
                         const float length = spec.lengths[ci] * scale * (spec.conifer ? std::max(1.04f - u, 0.14f) : 1.0f);
                         // The tilt acts first and the azimuth then swings it round the parent's
                         // axis. In the other order the azimuth would leave the +y axis unmoved
                         // and every child would point the same way.
                         queue.push_back({at.pos, quat_unit(at.rot * rot_y(azimuth) * rot_x(spec.branch_angle_deg[ci] * kDegToRad)),
                                          length, spec.radii[ci] * at.radius, m + 1, std::max(spec.segments[ci], 1),
                                          std::max(spec.radial_segments[ci], 3), at.growth});
                     });
    } else if (m == depth && spec.leaf_count > 0 && sections >= 2) {
        spread_along(rng, br.sections, spec.leaf_count, spec.leaf_start, perm,
                     [&](const ProcTreeSection& at, float, float azimuth) {
                         const Quat rot = quat_unit(at.rot * rot_y(azimuth) * rot_x(spec.leaf_pitch_deg * kDegToRad));
                         const float size = leaf_size_draw(rng, spec, scale);
                         sk.leaves.push_back({at.pos, rot, size, std::clamp(at.growth + 0.25f, 0.25f, 1.0f)});
                     });
    }
    // Moved only now, since the spreads above still read its sections. Branches are stored in
    // queue order, which puts the trunk first.
    sk.branches.push_back(std::move(br));
}

void widen(ProcTreeMesh& m, const Vec3& p) {
    m.bounds_min = {std::min(m.bounds_min.x, p.x), std::min(m.bounds_min.y, p.y), std::min(m.bounds_min.z, p.z)};
    m.bounds_max = {std::max(m.bounds_max.x, p.x), std::max(m.bounds_max.y, p.y), std::max(m.bounds_max.z, p.z)};
}

ProcTreeVertex tree_vertex(const Vec3& p, const Vec3& n, float u, float v, float growth, float occlusion) {
    return ProcTreeVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}, growth, occlusion};
}

float round_half_away(float v) { return std::round(v); }

void mesh_bark(const ProcTreeSkeleton& sk, const ProcTreeSpec& spec, const ProcTreeLodSpec& lod, float scale,
               ProcTreeMesh& m) {
    const int32_t stride = std::max(lod.section_stride, 1);
    const float radial_scale = std::clamp(lod.radial_scale, 0.1f, 2.0f);
    std::vector<size_t> kept;
    for (const ProcTreeSkeletonBranch& br : sk.branches) {
        const size_t count = br.sections.size();
        if (count < 2) continue;
        kept.clear();
        for (size_t j = 0; j < count; j += static_cast<size_t>(stride)) kept.push_back(j);
        // The tip is kept whatever the stride, so thinned tubes keep their full reach: eight
        // sections at a stride of 5 keep 0, 5 and 7.
        if (kept.back() != count - 1) kept.push_back(count - 1);
        if (kept.size() < 2) continue;
        // Eight sides at a factor of 0.45 give 3.6, rounded to 4; fewer than three would not
        // enclose a tube.
        const int32_t R = std::max(static_cast<int32_t>(round_half_away(radial_scale * static_cast<float>(br.radial_segments))), 3);
        // A whole number of wraps lets a repeating bark texture meet itself at the seam.
        const float W = std::max(round_half_away(br.base_radius / scale * spec.bark_u_wraps), 1.0f);
        float v = 0.0f;
        for (size_t r = 0; r < kept.size(); ++r) {
            const ProcTreeSection& s = br.sections[kept[r]];
            if (r > 0) v += spec.bark_v_per_metre * length(s.pos - br.sections[kept[r - 1]].pos);
            // The foot ring of the trunk has a fixed darker value. Elsewhere occlusion runs from
            // about 0.857 at growth 0 to 1 from growth 0.65 upwards.
            const float occlusion = br.level == 0 && r == 0 ? kTrunkFootOcclusion
                                                            : std::min(s.growth + 0.35f, 1.0f) * 0.22f + 0.78f;
            const uint32_t start = static_cast<uint32_t>(m.bark_vertices.size());
            for (int32_t k = 0; k <= R; ++k) {
                // Each ring has R + 1 vertices: the last repeats the first position with u = W.
                // Reusing angle 0 makes the two positions identical, where the sine of a rounded
                // full turn could leave a crack.
                const int32_t kk = k == R ? 0 : k;
                float sa, ca;
                sincos_f(kTwoPi * static_cast<float>(kk) / static_cast<float>(R), sa, ca);
                const Vec3 p = s.pos + s.rot.rotate({s.radius * ca, 0.0f, s.radius * sa});
                const Vec3 n = normalize_or_zero(s.rot.rotate({ca, 0.0f, sa}));
                const float u = k == R ? W : static_cast<float>(k) / static_cast<float>(R) * W;
                m.bark_vertices.push_back(tree_vertex(p, n, u, v, s.growth, occlusion));
            }
            if (r == 0) continue;
            // Relies on the previous ring lying directly before this one with the same R, so
            // nothing else may be appended between rings of a branch.
            const uint32_t lower = start - static_cast<uint32_t>(R + 1), ring = static_cast<uint32_t>(R + 1);
            for (uint32_t k = 0; k < static_cast<uint32_t>(R); ++k) {
                const uint32_t a = lower + k;
                // With R = 3 the first quad is 0, 4, 1 and 1, 4, 5. This order makes the
                // triangles' cross products point outwards, as the vertex normals do.
                m.bark_indices.insert(m.bark_indices.end(), {a, a + ring, a + 1, a + 1, a + ring, a + ring + 1});
            }
        }
    }
}

// One corner of a leaf card in units of the leaf size: u across, v from base to tip, bend out of
// the plane. The order of the six points must match kBotanicalHullIndices.
struct LeafOutlinePoint { float u, v, bend; };
constexpr LeafOutlinePoint kLeafOutlines[4][6] = {
    {{0.5f, 0, 0}, {0.05f, 0.36f, 0.07f}, {0.14f, 0.78f, 0.06f}, {0.5f, 0.98f, -0.04f}, {0.86f, 0.78f, 0.06f}, {0.95f, 0.36f, 0.07f}},
    {{0.5f, 0.01f, 0}, {0.13f, 0.28f, 0.08f}, {0.18f, 0.74f, 0.07f}, {0.5f, 0.98f, -0.02f}, {0.82f, 0.74f, 0.07f}, {0.87f, 0.28f, 0.08f}},
    {{0.5f, 0, 0}, {0.13f, 0.3f, 0.06f}, {0.18f, 0.74f, 0.05f}, {0.5f, 0.99f, -0.04f}, {0.82f, 0.74f, 0.05f}, {0.87f, 0.3f, 0.06f}},
    {{0.5f, 0, 0}, {0.14f, 0.32f, 0.07f}, {0.16f, 0.76f, 0.06f}, {0.5f, 0.99f, -0.03f}, {0.84f, 0.76f, 0.06f}, {0.86f, 0.32f, 0.07f}},
};

void mesh_leaves(const ProcTreeSkeleton& sk, const ProcTreeSpec& spec, const ProcTreeLodSpec& lod, ProcTreeMesh& m) {
    // Starting at 1 keeps the division below defined when all leaves sit at the crown centre, as a
    // single leaf does.
    float D = 1.0f;
    for (const ProcTreeSkeletonLeaf& l : sk.leaves) D = std::max(D, length(l.pos - sk.crown_center));
    const size_t stride = static_cast<size_t>(std::max(lod.leaf_stride, 1));
    const bool cross_cards = lod.override_cross_cards ? lod.cross_cards : spec.cross_cards;
    const LeafOutlinePoint(&outline)[6] = kLeafOutlines[spec.leaf_shape & 3];
    const float ou = (spec.leaf_shape & 1) != 0 ? kAtlasFar : kAtlasNear;
    const float ov = (spec.leaf_shape & 2) != 0 ? kAtlasFar : kAtlasNear;
    const float leaf_scale = std::max(lod.leaf_scale, 0.1f);
    for (size_t i = 0; i < sk.leaves.size(); i += stride) {
        const ProcTreeSkeletonLeaf& leaf = sk.leaves[i];
        // Leaves deep in the crown are darker: 0.46 at the centre, rising to 1 at about 89% of the
        // farthest leaf's distance.
        const float crown = 0.46f + 0.54f * std::min(1.12f * length(leaf.pos - sk.crown_center) / D, 1.0f);
        const float U = leaf_scale * leaf.size;
        // The second card is the first turned a quarter turn about the leaf's own axis, so the
        // leaf still shows when one card is seen edge on.
        const Quat cards[2] = {quat_unit(leaf.rot), quat_unit(leaf.rot * rot_y(kPi / 2.0f))};
        for (int c = 0; c < (cross_cards ? 2 : 1); ++c) {
            const Quat& q = cards[c];
            const uint32_t first = static_cast<uint32_t>(m.leaf_vertices.size());
            for (const LeafOutlinePoint& o : outline) {
                // The middle of the card's lower edge is the pivot, so scaling a leaf up for a
                // coarser level keeps it attached at its site.
                const Vec3 p = leaf.pos + q.rotate({U * (o.u - 0.5f), U * o.v, U * o.bend});
                Vec3 n = normalize_or_zero(q.rotate({0.0f, 0.0f, 1.0f}));
                if (spec.rounded_leaf_normals == 1) {
                    // Mixes the card's facing with directions away from the leaf base and the
                    // crown centre, so the foliage shades as a rounded mass. The terms can cancel,
                    // hence the upward fallback.
                    n = normalize_or_zero(n * 0.36f + normalize_or_zero(p - leaf.pos) * 0.34f +
                                          normalize_or_zero(p - sk.crown_center) * 0.45f);
                    if (n == Vec3{}) n = {0.0f, 1.0f, 0.0f};
                }
                const float u = std::clamp(o.u, 0.0f, 1.0f) * kAtlasCell + ou;
                // v is flipped, so the leaf tip samples the low-v side of its quadrant.
                const float v = (1.0f - std::clamp(o.v, 0.0f, 1.0f)) * kAtlasCell + ov;
                m.leaf_vertices.push_back(tree_vertex(p, n, u, v, std::clamp(leaf.growth * (0.45f + 0.55f * o.v), 0.1f, 1.0f),
                                                      std::clamp(crown * (0.82f + 0.18f * o.v), 0.35f, 1.0f)));
            }
            for (uint32_t k : kBotanicalHullIndices) m.leaf_indices.push_back(first + k);
        }
    }
}

}  // namespace

ProcTreeSkeleton build_proc_tree_skeleton(const ProcTreeSpec& spec) {
    const int32_t depth = std::clamp(spec.depth, 0, kTreeMaxDepth);
    const float scale = std::max(spec.scale, kTreeMinScale);
    const Vec3 tropism_dir = dot(spec.tropism_dir, spec.tropism_dir) <= 0.000001f ? Vec3{0.0f, 1.0f, 0.0f}
                                                                                  : normalize_or_zero(spec.tropism_dir);
    ProcTreeSkeleton sk;
    TreeRng rng(spec.seed);
    std::vector<QueuedBranch> queue;
    queue.reserve(kQueueReserve);
    // The trunk starts slightly below the origin, by 0.018 m for a 0.3 m radius. At least two
    // segments are needed so that the flare on sections 0 and 1 leaves the tip alone.
    queue.push_back({{0.0f, -0.06f * spec.radii[0] * scale, 0.0f}, Quat{}, spec.lengths[0] * scale, spec.radii[0] * scale, 0,
                     std::max(spec.segments[0], 2), std::max(spec.radial_segments[0], 3), 0.0f});
    std::vector<int32_t> perm;
    // Indexed because grow_branch appends to the queue, which would invalidate iterators. It ends
    // because every appended branch is one level deeper and none is added at the deepest level.
    for (size_t i = 0; i < queue.size(); ++i) {
        const QueuedBranch qb = queue[i];  // the queue may grow under it
        grow_branch(spec, depth, scale, tropism_dir, rng, qb, queue, sk, perm);
    }
    if (!sk.leaves.empty()) {
        Vec3 sum{};
        for (const ProcTreeSkeletonLeaf& l : sk.leaves) sum += l.pos;
        sk.crown_center = sum / static_cast<float>(sk.leaves.size());
    } else if (!sk.branches.empty()) {
        // Without leaves the trunk's tip stands in for the crown centre.
        sk.crown_center = sk.branches.front().sections.back().pos;
    }
    return sk;
}

// Expects the spec the skeleton was grown from, since scale, bark and leaf settings are read from
// it again.
ProcTreeMesh mesh_proc_tree_skeleton(const ProcTreeSkeleton& skeleton, const ProcTreeSpec& spec,
                                     const ProcTreeLodSpec& lod) {
    ProcTreeMesh m;
    m.preset = spec.preset;
    m.seed = spec.seed;
    // Inverted on purpose: the first vertex passed to widen sets both corners.
    m.bounds_min = {1e30f, 1e30f, 1e30f};
    m.bounds_max = {-1e30f, -1e30f, -1e30f};
    mesh_bark(skeleton, spec, lod, std::max(spec.scale, kTreeMinScale), m);
    mesh_leaves(skeleton, spec, lod, m);
    for (const ProcTreeVertex& v : m.bark_vertices) widen(m, {v.pos[0], v.pos[1], v.pos[2]});
    for (const ProcTreeVertex& v : m.leaf_vertices) widen(m, {v.pos[0], v.pos[1], v.pos[2]});
    // With nothing to draw, the box collapses to the origin instead of staying inverted.
    if ((m.bark_vertices.empty() || m.bark_indices.empty()) && m.leaf_vertices.empty()) m.bounds_min = m.bounds_max = Vec3{};
    return m;
}

std::array<ProcTreeMesh, kProcTreeLods> generate_proc_tree_lods(const ProcTreeSpec& spec) {
    const ProcTreeSkeleton sk = build_proc_tree_skeleton(spec);
    std::array<ProcTreeMesh, kProcTreeLods> out;
    for (int l = 0; l < kProcTreeLods; ++l) out[static_cast<size_t>(l)] = mesh_proc_tree_skeleton(sk, spec, kProcTreeLodSpecs[l]);
    return out;
}

}  // namespace tw::procgen
