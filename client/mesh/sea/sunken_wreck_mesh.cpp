// Sunken wrecks (see sunken_wreck_mesh.h).
#include "client/mesh/sea/sunken_wreck_mesh.h"

#include "client/mesh/sea/coral_mesh.h"

#include "client/mesh/batch/axis_turns.h"
#include "client/mesh/batch/bevel_blocks.h"
#include "client/mesh/batch/kept_pieces.h"
#include "client/mesh/batch/mesh_pieces.h"
#include "client/mesh/sea/ship_fittings.h"
#include "shared/base/float_math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <vector>

namespace tw {

namespace {

constexpr Vec3 kWreckDarkWood{0.18f, 0.14f, 0.10f};
constexpr Vec3 kWreckWood{0.24f, 0.20f, 0.15f};
constexpr Vec3 kWreckIron{0.19f, 0.16f, 0.15f};
constexpr Vec3 kWreckShell{0.64f, 0.63f, 0.56f};
constexpr Vec3 kWreckBrass{0.76f, 0.58f, 0.20f};
constexpr Vec3 kWreckWeed{0.22f, 0.26f, 0.22f};
constexpr float kPlankMaterial = 4.74f, kPostMaterial = 4.84f, kWeedSailMaterial = 308.88f;
constexpr float kDeg = 0.017453292f;
// Ribs stand at t = i / 8 and a strake spans v / 8 to (v + 1) / 8, so nine ribs bound eight
// strakes. The divisor 8 is written out in wreck_frame, wreck_planks and wreck_rib_top_y and has
// to change together with these counts.
constexpr int kWreckRibs = 9, kWreckStrakes = 8, kWreckPlankRows = 3;

void wtube(MeshBatch& b, const Transform& f, const Vec3& a, const Vec3& c, float r0, float r1, const Vec3& colour,
           int sides, float material) {
    b.add_local_tube(f, a, c, r0, r1, colour, sides, material, 0.0f, true);
}

Quat ypr(float yaw, float pitch, float roll) { return yaw_turn(yaw) * pitch_turn(pitch) * roll_turn(roll); }

// A flat quad with its back face: front (p0, p1, p2), (p0, p2, p3).
void two_sided_quad(MeshBatch& b, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& n,
                    const Vec3& front, const Vec3& back, float material) {
    const Vec3 m = n * -1.0f;
    b.push_tri_n(p0, n, front, p1, n, front, p2, n, front, material);
    b.push_tri_n(p0, n, front, p2, n, front, p3, n, front, material);
    // The back face swaps the last two corners of both triangles and negates the normal, so the
    // sheet has a face wound for either side.
    b.push_tri_n(p0, m, back, p2, m, back, p1, m, back, material);
    b.push_tri_n(p0, m, back, p3, m, back, p2, m, back, material);
}

// Steps 3-6: keel, end posts, braces and ribs.
void wreck_frame(MeshBatch& b, const Transform& S, float s, bool braced) {
    wtube(b, S, {0.0f, 0.16f * s, -6.25f * s}, {0.0f, 0.14f * s, 6.15f * s}, 0.22f * s, 0.2f * s, kWreckDarkWood, 6,
          kPlankMaterial);
    // Neighbouring tubes share a point and its radius, so the four taper as one bent post without
    // steps. The post at the -z end is built for every wreck, the one at the +z end only when
    // braced.
    constexpr std::array<Vec3, 5> kPost{{{0.0f, 0.16f, -5.85f}, {0.0f, 0.52f, -6.28f}, {0.0f, 1.15f, -6.68f},
                                         {0.0f, 1.98f, -6.96f}, {0.0f, 2.85f, -7.08f}}};
    constexpr std::array<float, 5> kPostR{0.21f, 0.185f, 0.16f, 0.135f, 0.11f};
    for (size_t i = 0; i + 1 < kPost.size(); ++i)
        wtube(b, S, kPost[i] * s, kPost[i + 1] * s, kPostR[i] * s, kPostR[i + 1] * s, kWreckWood, 6, kPostMaterial);
    if (braced) {
        wtube(b, S, Vec3{0.0f, 0.16f, 5.9f} * s, Vec3{0.0f, 2.55f, 6.62f} * s, 0.2f * s, 0.14f * s, kWreckWood, 6,
              kPostMaterial);
        // Only the right-hand ends are listed; the left ones mirror x. At scale 1 the first brace
        // runs from (-0.85, 0.72, 6.05) through the apex (0, 0.64, 6.21) to (0.85, 0.72, 6.05).
        constexpr std::array<Vec3, 4> kBraces{{{0.85f, 0.72f, 6.05f}, {1.07f, 1.2f, 6.19f}, {1.29f, 1.68f, 6.33f},
                                               {1.51f, 2.16f, 6.47f}}};
        for (const Vec3& v : kBraces) {
            const Vec3 p = v * s;
            const Vec3 apex{0.0f, p.y - 0.08f * s, p.z + 0.16f * s};
            wtube(b, S, {-p.x, p.y, p.z}, apex, 0.09f * s, 0.1f * s, kWreckDarkWood, 5, kPlankMaterial);
            wtube(b, S, apex, p, 0.1f * s, 0.09f * s, kWreckDarkWood, 5, kPlankMaterial);
        }
    }
    for (int i = 0; i < kWreckRibs; ++i) {
        const float t = static_cast<float>(i) / 8.0f;
        // The half width w swells from 0.95 at the hull's ends to 2.4 amidships, times s.
        // wreck_planks repeats the formulas for w and u, and wreck_rib_top_y that for u; they must
        // stay alike or the planking leaves the ribs.
        const float z = s * (10.4f * t - 5.2f), w = s * (0.95f + 1.45f * sin_f(kPi * t));
        const float u = s * (1.15f + 0.92f * sin_f(0.92f * kPi * t + 0.14f));
        for (int k = 0; k < 2; ++k) {
            const float side = k == 0 ? -1.0f : 1.0f;
            const float bb = wreck_rib_short(i, k) ? 0.58f : 1.0f;
            const Vec3 a{0.12f * s * side, 0.2f * s, z}, m{0.62f * w * side, 0.42f * s, z};
            const Vec3 c{0.98f * w * side, s * (0.86f + 0.35f * bb * u), z};
            const Vec3 top{w * (0.94f + 0.06f * bb) * side, wreck_rib_top_y(i, k, s), z};
            wtube(b, S, a, m, 0.12f * s, 0.11f * s, kWreckWood, 5, kPostMaterial);
            wtube(b, S, m, c, 0.11f * s, 0.095f * s, kWreckWood, 5, kPostMaterial);
            wtube(b, S, c, top, 0.095f * s, 0.055f * s, kWreckWood * 0.94f, 5, kPostMaterial);
        }
    }
}

// Step 7: the planking with its gaps.
void wreck_planks(MeshBatch& b, const Transform& S, float s) {
    // Maps t along the hull and bb up the side, 0 at the keel, to a point already taken through S,
    // so the quads need no further transform. The power 0.68 on the width against 1.32 on the
    // height makes the side spread fast near the keel and climb steeply higher up.
    const auto point = [&](float t, float bb, float side) {
        const float w = s * (0.95f + 1.45f * sin_f(kPi * t));
        const float h = 0.72f * s + 0.78f * s * (1.15f + 0.92f * sin_f(0.92f * kPi * t + 0.14f));
        return S.transform_point({side * w * pow_f(bb, 0.68f), 0.2f * s + h * pow_f(bb, 1.32f), s * (10.4f * t - 5.2f)});
    };
    for (int v = 0; v < kWreckStrakes; ++v) {
        const float t0 = static_cast<float>(v) / 8.0f, t1 = static_cast<float>(v + 1) / 8.0f;
        for (int k = 0; k < 2; ++k) {
            const float side = k == 0 ? -1.0f : 1.0f;
            for (int r = 0; r < kWreckPlankRows; ++r) {
                if (!wreck_plank_present(v, k, r)) continue;
                // The rows cover 0.24 to 0.48, 0.52 to 0.76 and 0.80 to 1.04 of the side, which
                // leaves a slit of 0.04 between them and lets the top row pass 1 a little.
                const float lo = 0.24f + 0.28f * static_cast<float>(r), hi = lo + 0.24f;
                const Vec3 p0 = point(t0, lo, side), p1 = point(t0, hi, side), p2 = point(t1, hi, side),
                           p3 = point(t1, lo, side);
                // Edge p0 to p1 climbs the side and p0 to p3 runs towards +z, so the product leans
                // to the hull's +x on both sides; the left side's is negated to face outward.
                Vec3 n = cross(p1 - p0, p3 - p0).normalized();
                if (k == 0) n = n * -1.0f;
                const Vec3 colour = r == 1 ? kWreckWood * 0.86f : kWreckDarkWood;
                two_sided_quad(b, p0, p1, p2, p3, n, colour, colour * 0.9f, kPlankMaterial);
            }
        }
    }
}

// Steps 8-11: the broken mast, yard, torn sail and the anchor.
void wreck_rig(MeshBatch& b, const Transform& S, float s) {
    // Splinters, yard and sail are all placed through M, directly or by way of Y, so a change to
    // the mast's lean carries them along. The anchor is placed from S and does not follow it.
    const Transform M = S * Transform{{0.0f, 0.25f * s, -0.65f * s}, ypr(0.0f, 8.0f * kDeg, -11.0f * kDeg)};
    wtube(b, M, {}, {0.0f, 3.35f * s, 0.0f}, 0.23f * s, 0.16f * s, kWreckWood, 9, kPostMaterial);
    for (int k = 0; k < 3; ++k) {
        const float a = 0.3f + static_cast<float>(k) * kTwoPi / 3.0f;
        const float c = cos_f(a), sn = sin_f(a);
        wtube(b, M, Vec3{0.08f * c, 3.3f, 0.08f * sn} * s, Vec3{0.11f * c, 3.65f + 0.18f * static_cast<float>(k), 0.11f * sn} * s,
              0.06f * s, 0.008f * s, kWreckWood * 1.08f, 4, kPostMaterial);
    }
    const Transform Y = M * Transform{{0.15f * s, 2.85f * s, 0.0f}, ypr(0.25f, 0.0f, 28.0f * kDeg)};
    wtube(b, Y, {-1.25f * s, 0.0f, 0.0f}, {1.45f * s, 0.0f, 0.0f}, 0.075f * s, 0.055f * s, kWreckDarkWood * 1.12f, 6,
          kPostMaterial);
    const auto sail = [&](int c, int r) {
        // Five corners across give e from -1 to 1. At r = 0 the cloth lies on the yard; at r = 4
        // its middle has dropped 1.55 and its edges 1.3, times s. The sine bellies it most at r =
        // 2 and brings the top and bottom rows back to the yard's plane.
        const float e = static_cast<float>(c) / 2.0f - 1.0f, rr = static_cast<float>(r);
        return Y.transform_point({s * (0.95f * e + 0.15f), -0.25f * rr * s * (1.55f - 0.25f * e * e),
                                  0.26f * s * sin_f(kPi * rr / 4.0f) * (1.0f - 0.4f * e * e)});
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if (c == 2 && r >= 2) continue;  // the tear
            const Vec3 p0 = sail(c, r), p1 = sail(c, r + 1), p2 = sail(c + 1, r + 1), p3 = sail(c + 1, r);
            two_sided_quad(b, p0, p1, p2, p3, cross(p1 - p0, p3 - p0).normalized(), kWreckWeed, kWreckWeed * 0.92f,
                           kWeedSailMaterial);
        }
    add_forged_ship_anchor(b, S * Transform{Vec3{-1.85f, 0.34f, -5.4f} * s, ypr(0.65f, 68.0f * kDeg, 0.3f)}, 0.95f * s,
                           kWreckIron, kWreckDarkWood, 2.86f, kPlankMaterial);
}

// Step 12: the treasure chest beside the hull, in its own frame.
void wreck_chest(MeshBatch& b, const procgen::SunkenWreckSite& site) {
    // The chest takes a yaw alone, so it stands upright however the hull is tilted. Its sizes are
    // not multiplied by the site's scale: a larger wreck has the same chest.
    const Transform T{site.salvage_position, yaw_turn(site.salvage_yaw)};
    // Replaces the hull's frame that add_sunken_wreck has set. Nothing here puts that one back, so
    // hull pieces emitted after the chest would get the chest's frame; the chest has to come last.
    b.object_frame = T.inverse();
    const auto at = [&](const Vec3& p, const Quat& q = Quat{}) { return T * Transform{p, q}; };
    const Quat about_z = roll_turn(0.5f * kPi);
    procgen::building_detail::emit_bevel_block(b, at({0.0f, 0.24f, 0.0f}), {}, {0.46f, 0.24f, 0.32f}, 0.024f, kWreckWood, 4.0f, 0.88f,
                              0.82f, Quat{}, true);
    wtube(b, at({0.0f, 0.46f, 0.0f}, about_z), {0.0f, -0.47f, 0.0f}, {0.0f, 0.47f, 0.0f}, 0.32f, 0.32f,
          kWreckDarkWood * 1.08f, 10, 4.9f);
    // Each strap is slightly larger than what it wraps, such as 0.335 against the lid's radius of
    // 0.32, so its faces do not share a depth with the wood and flicker.
    for (const float x : {-0.32f, 0.0f, 0.32f}) {
        procgen::building_detail::emit_bevel_block(b, at({x, 0.24f, 0.0f}), {}, {0.036f, 0.252f, 0.335f}, 0.008f, kWreckIron, 2.0f, 0.86f,
                                  0.8f, Quat{}, true);
        wtube(b, at({x, 0.46f, 0.0f}, about_z), {0.0f, -0.038f, 0.0f}, {0.0f, 0.038f, 0.0f}, 0.335f, 0.335f, kWreckIron,
              10, 2.86f);
    }
    procgen::building_detail::emit_bevel_block(b, at({0.0f, 0.4f, -0.34f}), {}, {0.085f, 0.095f, 0.022f}, 0.006f, kWreckBrass, 2.0f,
                              0.96f, 0.9f, Quat{}, true);
    wtube(b, at({0.0f, 0.34f, -0.365f}, pitch_turn(0.5f * kPi)), {0.0f, -0.012f, 0.0f}, {0.0f, 0.012f, 0.0f}, 0.042f,
          0.042f, kWreckBrass * 0.92f, 8, 2.96f);
    struct Barnacle {
        float x, z, y0, y1, r;
    };
    constexpr Barnacle kBarnacles[4] = {{-0.22f, 0.08f, 0.72f, 0.815f, 0.068f},
                                        {-0.14f, 0.14f, 0.74f, 0.815f, 0.048f},
                                        {0.24f, -0.10f, 0.70f, 0.795f, 0.068f},
                                        {0.30f, -0.04f, 0.66f, 0.735f, 0.048f}};
    for (const Barnacle& c : kBarnacles) {
        wtube(b, T, {c.x, c.y0, c.z}, {c.x, c.y1, c.z}, c.r, 0.48f * c.r, kWreckShell, 6, 30.86f);
        b.add_local_ellipsoid(T, {c.x, c.y1, c.z}, {0.36f * c.r, 0.01f, 0.36f * c.r}, {0.10f, 0.11f, 0.12f}, 3, 5,
                              30.86f);
    }
}

bool wreck_arena(ArenaId arena) {
    return arena == ArenaId::GraveyardHub || arena == ArenaId::OpenOcean || arena == ArenaId::BiomeIsland ||
           arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
}

}  // namespace

// True for i = 3 and 7 on the left and i = 0, 4 and 8 on the right: five of the eighteen ribs are
// short, and no pair is broken on both sides.
bool wreck_rib_short(int i, int k) { return (3 * i + k) % 4 == 1; }

// Row 2 lacks strakes 1, 4 and 7 on the left and 0, 3 and 6 on the right. Row 1 lacks strake 4 on
// the left, just below a gap in row 2, which opens one taller hole. Row 0 is whole.
bool wreck_plank_present(int v, int k, int r) {
    constexpr int kGapStrake = 4;
    if (r == 2 && (v + k) % 3 == 1) return false;
    if (r == 1 && v == kGapStrake && k == 0) return false;
    return true;
}

// At i = 4 and s = 1, u is about 2.07: the left rib is whole and ends at 0.88 + 2.07 = 2.95, the
// right one is short and ends at 0.88 + 0.58 * 2.07 = 2.08. wreck_frame draws its tips at this
// height.
float wreck_rib_top_y(int i, int k, float s) {
    const float t = static_cast<float>(i) / 8.0f;
    const float u = s * (1.15f + 0.92f * sin_f(0.92f * kPi * t + 0.14f));
    return s * (0.88f + (wreck_rib_short(i, k) ? 0.58f : 1.0f) * u);
}

void add_sunken_wreck(MeshBatch& b, const procgen::SunkenWreckSite& site) {
    // Opened before anything is appended, so hull and chest share one range, as keep_built_wreck
    // requires. The two false flags have to match those add_kept_wreck gives to
    // append_cached_range, or a copied wreck would differ from a built one.
    const MeshBatch::ScopedShadowRange range(b, false, false);
    const Transform S{site.position, site.rotation};
    const ScopedObjectFrame frame(b, S);
    const float s = site.scale;
    wreck_frame(b, S, s, site.variant != 0);
    wreck_planks(b, S, s);
    wreck_rig(b, S, s);
    wreck_chest(b, site);
}

namespace {

// Every field of the record, floats by their bits.
bool same_wreck_site(const procgen::SunkenWreckSite& a, const procgen::SunkenWreckSite& b) {
    // Comparing bits errs towards rebuilding: 0.0 and -0.0 count as different. A field added to
    // the site must be compared here too, or a changed wreck would be served from its old copy.
    return a.id == b.id && same_vec_bits(a.position, b.position) && same_quat_bits(a.rotation, b.rotation) &&
           same_float_bits(a.scale, b.scale) && same_vec_bits(a.salvage_position, b.salvage_position) &&
           same_float_bits(a.salvage_yaw, b.salvage_yaw) && a.loot_seed == b.loot_seed && a.variant == b.variant;
}

// A wreck built from `first_vertex` on may be kept when it appended
// vertices and nothing else but its own range: with ranges recorded, the
// last range is exactly its vertices, flagged as a copy would flag it, and
// none is open after it; without, no range at all.
bool keep_built_wreck(const MeshBatch& b, size_t first_vertex, size_t ranges_before, size_t proxies_before,
                      const procgen::SunkenWreckSite& site, KeptWreck& slot) {
    // The slot stores vertices and a sphere, so a wreck that also appended shadow proxies could
    // not be repeated from it and does not qualify.
    const size_t count = b.vertices.size() - first_vertex;
    bool ok = count > 0 && b.shadow_proxy_vertices.size() == proxies_before;
    if (b.record_shadow_ranges == 1) {
        // The wreck's range, after at most one range the wreck closed before it.
        ok = ok && b.shadow_ranges.size() > ranges_before && b.shadow_ranges.size() <= ranges_before + 2 &&
             b.open_range_first == static_cast<int32_t>(b.vertices.size());
        if (ok) {
            const ShadowDrawRange& r = b.shadow_ranges.back();
            ok = r.first_vertex == static_cast<int32_t>(first_vertex) && r.vertex_count == static_cast<int32_t>(count) &&
                 r.late_surface == 0 && r.sun_shadow_only == 0 && r.beyond_far == 0;
            slot.centre = {r.center[0], r.center[1], r.center[2]};
            slot.radius = r.radius;
        }
    } else {
        ok = ok && b.shadow_ranges.size() == ranges_before;
    }
    // Written on failure too: the sphere may already be the new wreck's while the vertices are
    // still the earlier one's, so such a slot must not stay valid.
    slot.valid = ok;
    if (!ok) return false;
    slot.site = site;
    slot.record_bounds = b.record_shadow_ranges;
    slot.vertices.assign(b.vertices.begin() + static_cast<std::ptrdiff_t>(first_vertex), b.vertices.end());
    return true;
}

// The site's wreck through its slot: copied when kept from the same record,
// else built and kept when it qualifies.
void add_kept_wreck(MeshBatch& b, const procgen::SunkenWreckSite& site, KeptWreck* slot, SeaFloorKeep& keep) {
    if (slot == nullptr || !kept_piece_keepable(b)) {
        add_sunken_wreck(b, site);
        return;
    }
    // The recording mode has to match because the slot's sphere is filled only by a build that
    // recorded ranges.
    if (slot->valid && slot->record_bounds == b.record_shadow_ranges && same_wreck_site(slot->site, site)) {
        b.append_cached_range(slot->vertices, slot->centre, slot->radius, false, false);
        ++keep.wreck_reuses;
        return;
    }
    // The sizes before the build show keep_built_wreck what the wreck added. A build that does not
    // qualify is still drawn, but it is not counted and the next frame builds again.
    const size_t first = b.vertices.size(), ranges = b.shadow_ranges.size(), proxies = b.shadow_proxy_vertices.size();
    add_sunken_wreck(b, site);
    if (keep_built_wreck(b, first, ranges, proxies, site, *slot)) ++keep.wreck_builds;
}

// Whether the frame's coral and wrecks are all the keep's last ones: the
// same coral list, the same sites drawn, each from a kept wreck of the same
// record under the batch's bounds recording.
bool sea_floor_kept(const MeshBatch& b, const SeaFloorKeep& keep, const std::vector<procgen::CoralReefFeature>& coral,
                    const std::vector<procgen::SunkenWreckSite>& sites,
                    const std::array<bool, procgen::kMaxSunkenWrecks>& in_range) {
    // The drawn flags must match both ways: a site that has left the range would otherwise remain
    // in the mesh the caller still holds. With more sites than flags some could not be checked, so
    // the answer is no.
    if (!kept_piece_keepable(b) || sites.size() > in_range.size() || in_range != keep.drawn ||
        !coral_list_kept(keep.coral, coral))
        return false;
    for (size_t i = 0; i < sites.size() && i < in_range.size(); ++i) {
        if (!in_range[i]) continue;
        const KeptWreck& slot = keep.wrecks[i];
        if (!slot.valid || slot.record_bounds != b.record_shadow_ranges || !same_wreck_site(slot.site, sites[i]))
            return false;
    }
    return true;
}

}  // namespace

int append_sunken_wrecks_to_mesh(MeshBatch& b, ArenaId arena, IslandBiome biome, uint64_t seed, const Vec3& view,
                                 SeaFloorKeep* keep) {
    // Cleared before any return, so an early exit cannot leave the last frame's true for the
    // caller to act on.
    if (keep != nullptr) keep->same = false;
    if (!wreck_arena(arena)) return 0;
    // The coral of the sea floor first, at the middle tier whatever the
    // frame's, then the sites in range. The lists are filled afresh each
    // frame into buffers kept between frames.
    thread_local std::vector<procgen::CoralReefFeature> coral;
    thread_local std::vector<procgen::SunkenWreckSite> sites;
    procgen::generate_sunken_wrecks(arena, biome, seed, sites);
    const auto site_in_range = [&view](const procgen::SunkenWreckSite& site) {
        return length_sq(site.position - view) <= kWreckDrawRange_m * kWreckDrawRange_m;
    };
    std::array<bool, procgen::kMaxSunkenWrecks> in_range{};
    int drawn = 0;
    for (size_t i = 0; i < sites.size(); ++i) {
        const bool near = site_in_range(sites[i]);
        if (i < in_range.size()) in_range[i] = near;
        drawn += near ? 1 : 0;
    }
    // The coral list is placed here only to tell whether the whole sea floor
    // is the kept one; the coral pass places its own when it draws.
    if (keep != nullptr && keep->skip_same) {
        // Tier, flag, seed and view are those given to append_coral_reefs_to_mesh below; with
        // others, the comparison would judge a list that is not the one drawn.
        procgen::generate_coral_reef_clusters(arena, biome, seed, view, kCoralDrawRadius_m, GraphicsTier::High, false,
                                              coral);
        if (sea_floor_kept(b, *keep, coral, sites, in_range)) {
            keep->same = true;
            keep->coral.reuses += coral.size();
            keep->wreck_reuses += static_cast<uint64_t>(drawn);
            return drawn;
        }
    }
    append_coral_reefs_to_mesh(b, arena, biome, seed, view, GraphicsTier::High, false,
                               keep != nullptr ? &keep->coral : nullptr);
    for (size_t i = 0; i < sites.size(); ++i) {
        const procgen::SunkenWreckSite& site = sites[i];
        if (!site_in_range(site)) continue;
        // A site past the slots gets a null one and is built afresh each frame. The distance is
        // tested again above because in_range may be shorter than the list.
        if (keep != nullptr) add_kept_wreck(b, site, i < keep->wrecks.size() ? &keep->wrecks[i] : nullptr, *keep);
        else add_sunken_wreck(b, site);
    }
    // Stored for sea_floor_kept to compare next frame. The early return above needs no store,
    // since it requires these flags to be equal already.
    if (keep != nullptr) keep->drawn = in_range;
    return drawn;
}

}  // namespace tw
