// Coral (see coral_mesh.h).
#include "client/mesh/sea/coral_mesh.h"

#include "client/mesh/batch/kept_pieces.h"
#include "client/mesh/batch/megafauna_primitives.h"
#include "shared/base/float_math.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>

namespace tw {
namespace {

using detail_megafauna::emit_tapered_prism;
using detail_megafauna::emit_tri;

// Scales the base colour to get the shade used at the foot of the shapes and in their hollows.
constexpr float kDarkShare = 0.62f;

// Lets the shape functions below work in unit space around the feature's origin. It borrows the
// feature and the output vector, so it must not outlive the call that made it.
struct CoralFrame {
    const procgen::CoralReefFeature* f;
    std::vector<GpuVertex>* out;
    Vec3 base, tip, dark;
    // Scale first, then rotation, then position; any other order would turn or stretch the
    // feature's place in the world.
    Vec3 world(const Vec3& p) const { return f->position + f->rotation.rotate(p * f->scale); }
    // Only the corner positions go through world(). The trailing vectors are handed on unscaled
    // and default to zero; the sea fan is the shape that sets them.
    void tri(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& c0, const Vec3& c1, const Vec3& c2,
             float material = kCoralMaterial, const Vec3& l0 = {}, const Vec3& l1 = {}, const Vec3& l2 = {}) const {
        emit_tri(*out, world(p0), world(p1), world(p2), c0, c1, c2, material, l0, l1, l2);
    }
    // The radii are lengths, which world() does not touch, so they are scaled here; the prism
    // would otherwise keep its thickness at every feature size.
    void prism(const Vec3& a, const Vec3& b, float ra, float rb, int sides, const Vec3& ca, const Vec3& cb, bool cap,
               float material = kCoralMaterial, const Vec3& la = {}, const Vec3& lb = {}) const {
        emit_tapered_prism(*out, world(a), world(b), ra * f->scale, rb * f->scale, sides, ca, cb, material, cap, la, lb);
    }
};

void branching(const CoralFrame& c) {
    for (int k = 0; k < 6; ++k) {
        // Six arms 60 degrees apart, each a stem from F to M that forks towards T and W.
        const float a = static_cast<float>(k) * kPi / 3.0f + 0.25f, ca = cos_f(a), sa = sin_f(a);
        const Vec3 F{0.08f * ca, 0.0f, 0.08f * sa};
        const Vec3 M{0.42f * ca, 0.56f + (k % 2 == 1 ? 0.08f : 0.0f), 0.42f * sa};
        // T is pushed 0.16 sideways along the circle and W 0.18 the other way, which opens the
        // fork. The k % 3 and k % 2 terms vary the heights: T ends at 1.05, 1.17 or 1.29.
        const Vec3 T{0.68f * ca - 0.16f * sa, 1.05f + 0.12f * static_cast<float>(k % 3), 0.68f * sa + 0.16f * ca};
        const Vec3 W{0.56f * ca + 0.18f * sa, 0.94f + (k % 2 == 0 ? 0.1f : 0.0f), 0.56f * sa - 0.18f * ca};
        c.prism(F, M, 0.085f, 0.055f, 4, c.dark, c.base, false);
        c.prism(M, T, 0.052f, 0.026f, 4, c.base, c.tip, true);
        c.prism(M, W, 0.046f, 0.022f, 4, c.base, c.tip, true);
    }
}

void brain_dome(const CoralFrame& c) {
    constexpr int kRings = 5, kPoints = 10;
    std::array<std::array<Vec3, kPoints>, kRings> p{}, col{};
    for (int i = 0; i < kRings; ++i) {
        // The last ring stops at 1.508 radians, just short of a quarter turn, so it keeps a small
        // radius for the closing fan below instead of collapsing to a point.
        const float phi = static_cast<float>(i) * 0.25f * 1.5079645f, cp = cos_f(phi), sp = sin_f(phi);
        for (int j = 0; j < kPoints; ++j) {
            const float th = kTwoPi * static_cast<float>(j) / static_cast<float>(kPoints);
            // 5 * th advances by half a turn per point, so N changes sign between neighbours and
            // makes ridges and grooves. On ring 1 it is about 1 and -1, giving R of 0.774 and
            // 0.666.
            const float N = sin_f(6.5f * 0.25f * static_cast<float>(i) + 5.0f * th);
            const float R = 0.72f * (1.0f + 0.075f * N);
            p[i][j] = {R * cp * cos_f(th), 0.86f * R * sp, R * cp * sin_f(th)};
            // Ridges take the base colour; grooves take a mix 55 % of the way from dark to tip.
            col[i][j] = N > 0.0f ? c.base : c.dark + (c.tip - c.dark) * 0.55f;
        }
    }
    for (int i = 0; i + 1 < kRings; ++i)
        for (int j = 0; j < kPoints; ++j) {
            // The wrap joins the last point to the first; without it the dome would have an open
            // slit.
            const int n = (j + 1) % kPoints;
            c.tri(p[i][j], p[i][n], p[i + 1][n], col[i][j], col[i][n], col[i + 1][n]);
            c.tri(p[i][j], p[i + 1][n], p[i + 1][j], col[i][j], col[i + 1][n], col[i + 1][j]);
        }
    // The last ring's points reach at most about 0.628, so the apex at 0.648 stays above them and
    // the cap is convex.
    const Vec3 apex{0.0f, 0.648f, 0.0f};
    for (int j = 0; j < kPoints; ++j) {
        const int n = (j + 1) % kPoints;
        c.tri(p[kRings - 1][j], p[kRings - 1][n], apex, col[kRings - 1][j], col[kRings - 1][n], c.tip);
    }
}

void tiered_table(const CoralFrame& c) {
    c.prism({0, 0, 0}, {0, 0.58f, 0}, 0.22f, 0.14f, 6, c.dark, c.base, false);
    constexpr float kCentres[3][2] = {{0.0f, 0.0f}, {0.18f, -0.12f}, {-0.14f, 0.16f}};
    for (int t = 0; t < 3; ++t) {
        const float y = 0.28f + 0.2f * static_cast<float>(t), cx = kCentres[t][0], cz = kCentres[t][1];
        std::array<Vec3, 8> rim{};
        for (int j = 0; j < 8; ++j) {
            const float th = kTwoPi * static_cast<float>(j) / 8.0f;
            // Plates widen upwards, with radii 0.62, 0.84 and 1.06, and alternate points are
            // pulled in or out. The lowest rim therefore switches between about 0.51 and 0.63.
            const float r = (0.62f + 0.22f * static_cast<float>(t)) * (j % 2 == 0 ? 0.82f : 1.02f);
            rim[static_cast<size_t>(j)] = {cx + r * cos_f(th), y + 0.02f, cz + r * sin_f(th)};
        }
        // The rim lies between these two heights, so each plate is a pair of shallow cones sharing
        // one edge, closed all round.
        const Vec3 top{cx, y + 0.06f, cz}, bottom{cx, y - 0.05f, cz};
        for (size_t j = 0; j < 8; ++j) {
            const size_t n = (j + 1) % 8;
            // The two triangles list the rim in opposite orders, so the upper one faces up and the
            // lower one down.
            c.tri(top, rim[n], rim[j], c.base, c.tip, c.tip);
            c.tri(bottom, rim[j], rim[n], c.dark, c.base, c.base);
        }
    }
}

void sea_fan(const CoralFrame& c) {
    const float m = kSeaFanMaterial;
    c.prism({0, 0, 0}, {0, 0.25f, 0}, 0.07f, 0.045f, 4, c.dark, c.base, false, m, {0, 0, 0}, {0, 0.2f, 0});
    struct Rib { Vec3 mid, tip, flat_mid, flat_tip; };
    std::array<Rib, 7> ribs{};
    for (int k = 0; k < 7; ++k) {
        // Runs from -1 at the first rib through 0 at the middle one to 1 at the last. The ribs
        // spread 0.98 radians to each side, and the outer ones shorten from 1.08 to about 0.84.
        const float mm = 2.0f * static_cast<float>(k) / 6.0f - 1.0f;
        const float s = sin_f(0.98f * mm), co = cos_f(0.98f * mm), L = 1.08f * (1.0f - 0.22f * mm * mm);
        const Vec3 root{0.06f * mm, 0.22f, 0.0f};
        // The midpoint lies 54 % of the way along the rib. The small z terms here and in the tip
        // bend the fan slightly out of its plane.
        const Vec3 mid{0.54f * s * L, 0.22f + 0.54f * co * L, 0.03f * sin_f(3.0f * mm)};
        const Vec3 tip{s * L, 0.22f + co * L, -0.03f * cos_f(2.5f * mm)};
        // The trailing vectors rise in y from 0.2 at the root to 1.0 at the tip. Both prisms pass
        // the same value at mid, so there is no jump at the joint; keep them equal when changing
        // either.
        c.prism(root, mid, 0.03f, 0.02f, 3, c.base, c.base, false, m, {0.1f * mm, 0.2f, 0}, {0.4f * mm, 0.6f, 0});
        c.prism(mid, tip, 0.02f, 0.01f, 3, c.base, c.tip, true, m, {0.4f * mm, 0.6f, 0}, {0.8f * mm, 1.0f, 0});
        ribs[static_cast<size_t>(k)] = {mid, tip, {mid.x, mid.y, 0.0f}, {tip.x, tip.y, 0.0f}};
    }
    const Vec3 lm{0, 0.55f, 0}, lt{0, 0.98f, 0};
    for (size_t k = 0; k + 1 < ribs.size(); ++k) {
        // The webbing runs from this rib's own points to the next rib's points with z set to 0.
        const Vec3 &mid = ribs[k].mid, &tip = ribs[k].tip, &nm = ribs[k + 1].flat_mid, &nt = ribs[k + 1].flat_tip;
        // Each webbing triangle is followed by its reverse, with colours and trailing vectors
        // reordered to match, so the thin sheet has a face on both sides.
        c.tri(mid, nm, tip, c.base, c.base, c.tip, m, lm, lm, lt);
        c.tri(tip, nm, mid, c.tip, c.base, c.base, m, lt, lm, lm);
        c.tri(nm, nt, tip, c.base, c.tip, c.tip, m, lm, lt, lt);
        c.tri(tip, nt, nm, c.tip, c.tip, c.base, m, lt, lt, lm);
    }
}

void barrel_tube(const CoralFrame& c, float ox, float oz, float h, float r) {
    constexpr int kPoints = 8;
    // The barrel bulges: the factor is about 0.91 at the foot, peaks at 1.15 near half height and
    // returns to 0.93 at the rim.
    const auto profile = [&](float u) { return r * (0.85f + 0.3f * sin_f(0.85f * kPi * u + 0.2f)); };
    const auto ring_point = [&](int i, float radius, float y, bool fluted) {
        const float th = kTwoPi * static_cast<float>(i) / static_cast<float>(kPoints);
        // Fluting moves alternate points 12 % out or in. The inner lip is asked for without it and
        // stays an even ring.
        const float k = fluted ? (i % 2 == 1 ? 1.12f : 0.88f) : 1.0f;
        return Vec3{ox + radius * k * cos_f(th), y, oz + radius * k * sin_f(th)};
    };
    for (int b = 0; b < 3; ++b) {
        const float u0 = static_cast<float>(b) / 3.0f, u1 = static_cast<float>(b + 1) / 3.0f;
        // A band's lower colour heads towards base and its upper colour towards tip, so
        // neighbouring bands do not meet in one shade and the tube looks banded.
        const Vec3 lo_c = c.dark + (c.base - c.dark) * (static_cast<float>(b) / 3.0f);
        const Vec3 hi_c = c.dark + (c.tip - c.dark) * (0.85f * static_cast<float>(b + 1) / 3.0f);
        for (int i = 0; i < kPoints; ++i) {
            const int n = (i + 1) % kPoints;
            const Vec3 l0 = ring_point(i, profile(u0), h * u0, true), l1 = ring_point(n, profile(u0), h * u0, true);
            const Vec3 h0 = ring_point(i, profile(u1), h * u1, true), h1 = ring_point(n, profile(u1), h * u1, true);
            c.tri(l0, l1, h1, lo_c, lo_c, hi_c);
            c.tri(l0, h1, h0, lo_c, hi_c, hi_c);
            // Only the top band carries the rim and the hollow, so they are built once per tube.
            if (b != 2) continue;
            // The lip is a fixed 0.06 below the rim while the floor is at 35 % of the height. For
            // h = 1.12 that is 1.06 and 0.392; an h under about 0.093 would put the lip below the
            // floor.
            const Vec3 in0 = ring_point(i, 0.56f * profile(1.0f), h - 0.06f, false);
            const Vec3 in1 = ring_point(n, 0.56f * profile(1.0f), h - 0.06f, false);
            const Vec3 floor{ox, 0.35f * h, oz};
            c.tri(h0, h1, in1, c.tip, c.tip, c.base);
            c.tri(h0, in1, in0, c.tip, c.base, c.base);
            // The floor's very dark colour blends up to the lip and makes the hollow look deep.
            c.tri(in0, in1, floor, c.base, c.base, c.dark * 0.28f);
        }
    }
}

}  // namespace

void build_coral_feature_mesh(const procgen::CoralReefFeature& feature, std::vector<GpuVertex>& out) {
    // The frame points at both arguments and is used only during this call. Triangles are appended
    // to whatever `out` holds; clearing it is up to the caller.
    const CoralFrame c{&feature, &out, feature.base_colour, feature.tip_colour, feature.base_colour * kDarkShare};
    switch (feature.kind) {
        case procgen::kCoralBranching: branching(c); break;
        case procgen::kCoralBrainDome: brain_dome(c); break;
        case procgen::kCoralTable: tiered_table(c); break;
        case procgen::kCoralSeaFan: sea_fan(c); break;
        // Any kind not listed above is drawn as a tall barrel with a shorter one beside it.
        default:
            barrel_tube(c, 0.0f, 0.0f, 1.12f, 0.44f);
            barrel_tube(c, 0.38f, 0.18f, 0.68f, 0.24f);
            break;
    }
}

namespace {

// Every field of the record, floats by their bits.
bool same_coral_record(const procgen::CoralReefFeature& a, const procgen::CoralReefFeature& b) {
    // A wrong match would draw a stale mesh, while a missed match only costs a rebuild, so fields
    // the builder does not read are compared too. A field added to the record has to be added
    // here.
    return a.id == b.id && a.kind == b.kind && same_vec_bits(a.position, b.position) &&
           same_quat_bits(a.rotation, b.rotation) && same_float_bits(a.scale, b.scale) &&
           same_vec_bits(a.base_colour, b.base_colour) && same_vec_bits(a.tip_colour, b.tip_colour) &&
           same_float_bits(a.spin, b.spin) && same_float_bits(a.water_depth, b.water_depth);
}

// The last frame's mesh of this very record, when it drew one.
const CoralMeshKeep::Entry* kept_coral(const CoralMeshKeep& keep, const procgen::CoralReefFeature& f) {
    const std::vector<CoralMeshKeep::Entry>& e = keep.entries;
    // Depends on by_id being sorted by feature id. Several entries may share an id, so the loop
    // below tries each of them until a whole record matches.
    auto it = std::lower_bound(keep.by_id.begin(), keep.by_id.end(), f.id,
                               [&e](uint32_t i, uint16_t id) { return e[i].feature.id < id; });
    for (; it != keep.by_id.end() && e[*it].feature.id == f.id; ++it)
        if (same_coral_record(e[*it].feature, f)) return &e[*it];
    return nullptr;
}

}  // namespace

bool coral_list_kept(const CoralMeshKeep& keep, const std::vector<procgen::CoralReefFeature>& features) {
    // Order counts as well as content, and two empty lists match.
    if (keep.entries.size() != features.size()) return false;
    for (size_t i = 0; i < features.size(); ++i)
        if (!same_coral_record(keep.entries[i].feature, features[i])) return false;
    return true;
}

int append_coral_reefs_to_mesh(MeshBatch& b, ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& camera,
                               GraphicsTier tier, bool vr_mode, CoralMeshKeep* keep) {
    // Keeps its storage between calls on the same thread, so repeated placement need not allocate
    // afresh.
    thread_local std::vector<procgen::CoralReefFeature> features;
    procgen::generate_coral_reef_clusters(arena, biome, seed, camera, kCoralDrawRadius_m, tier, vr_mode, features);
    return append_coral_features(b, features, keep);
}

int append_coral_features(MeshBatch& b, const std::vector<procgen::CoralReefFeature>& features, CoralMeshKeep* keep) {
    thread_local std::vector<GpuVertex> scratch;
    // A starting capacity, not a limit; a larger mesh makes the vector grow.
    scratch.reserve(kCoralScratchVertices);
    // The same list as last frame's (a camera that stood still): each mesh
    // copied straight from the keep, which stays as it is.
    if (keep != nullptr && coral_list_kept(*keep, features)) {
        // The kept vertices are already in world space, and equal records include equal positions,
        // so they can be appended without any transform.
        for (const CoralMeshKeep::Entry& e : keep->entries)
            b.append_cached_range(keep->vertices.data() + e.first, e.count, e.feature.position,
                                  kCoralBoundShare * e.feature.scale, false, true);
        keep->reuses += features.size();
        return static_cast<int>(features.size());
    }
    if (keep != nullptr) {
        // The new lists are filled while the old ones are still being read. Appending straight to
        // the old vertices could reallocate them and leave `mesh` dangling.
        keep->next_entries.clear();
        keep->next_vertices.clear();
    }
    for (const procgen::CoralReefFeature& f : features) {
        const GpuVertex* mesh = nullptr;
        size_t count = 0;
        const CoralMeshKeep::Entry* kept = keep != nullptr ? kept_coral(*keep, f) : nullptr;
        if (kept != nullptr) {
            mesh = keep->vertices.data() + kept->first;
            count = kept->count;
            ++keep->reuses;
        } else {
            // The builder appends, so without this clear the previous feature's triangles would be
            // drawn again with this one.
            scratch.clear();
            build_coral_feature_mesh(f, scratch);
            mesh = scratch.data();
            count = scratch.size();
            if (keep != nullptr) ++keep->builds;
        }
        if (keep != nullptr) {
            // The offset has to be taken before the insert: with 300 vertices stored and a mesh of
            // 96, the entry gets first 300 and count 96. An offset also survives the vector's
            // growth, which a pointer would not.
            keep->next_entries.push_back({f, static_cast<uint32_t>(keep->next_vertices.size()), static_cast<uint32_t>(count)});
            keep->next_vertices.insert(keep->next_vertices.end(), mesh, mesh + count);
        }
        // The bound has to enclose every shape. The farthest branching tip has its centre about
        // 1.47 scales from the feature's position, inside the 1.65 used here.
        b.append_cached_range(mesh, count, f.position, kCoralBoundShare * f.scale, false, true);
    }
    if (keep != nullptr) {
        // Entries hold offsets into vertices, so both lists must be swapped together. The old ones
        // become the next call's spare storage, and features not placed this time drop out of the
        // keep.
        std::swap(keep->entries, keep->next_entries);
        std::swap(keep->vertices, keep->next_vertices);
        keep->by_id.resize(keep->entries.size());
        // The index is rebuilt after the swap because it refers to the new entries. Ids 7, 3, 7
        // give the order 1, 0, 2; the tie on position makes the result the same every time.
        std::iota(keep->by_id.begin(), keep->by_id.end(), 0u);
        const std::vector<CoralMeshKeep::Entry>& e = keep->entries;
        std::sort(keep->by_id.begin(), keep->by_id.end(), [&e](uint32_t x, uint32_t y) {
            return e[x].feature.id != e[y].feature.id ? e[x].feature.id < e[y].feature.id : x < y;
        });
    }
    return static_cast<int>(features.size());
}

}  // namespace tw
