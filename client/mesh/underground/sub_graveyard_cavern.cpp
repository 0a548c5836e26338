// The cavern under the graveyard hub, the second half of the cove's interior
// form: the cave floor, the pirates' refuge (inn, tap room, shanty), the
// lower spiral tunnel with its boulder chute, the armoury stall, the torch
// ring round the summon plate, the cave mouth, the megadungeon lift and the
// blood lever.
#include "client/mesh/batch/mesh_batch.h"

#include "client/mesh/batch/bevel_blocks.h"
#include "client/mesh/buildings/building_furniture.h"
#include "client/mesh/buildings/graveyard_hub_mesh.h"
#include "client/mesh/underground/pirates_cove.h"
#include "client/shapes/masonry_stones.h"
#include "shared/base/float_math.h"
#include "shared/protocol/structure_records.h"
#include "shared/scene/arena_floor.h"
#include "shared/scene/arena_stations.h"
#include "shared/world/arena_anchors.h"
#include "shared/world/building_spec.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/base/ids.h"
#include "shared/world/spline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tw {

namespace under_graveyard_detail {

constexpr Vec3 kLift{0.24f, 0.19f, 0.17f};
// One colour per lamp, lowest lamp first; add_lift takes its lamp count from this array's size.
constexpr std::array<Vec3, 4> kStrataCols{{{0.86f, 0.68f, 0.24f}, {0.26f, 0.94f, 0.88f}, {1.0f, 0.42f, 0.14f},
                                           {0.86f, 0.32f, 1.0f}}};
constexpr float kGlowMaterial = 1.0f;
constexpr float kFloorMaterial = 0.9f;

Transform under_at(const Vec3& p) { return Transform{p, Quat{}}; }
Transform under_turned_y(const Vec3& p, float yaw) { return Transform{p, Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, yaw)}; }

float floor_y(float x, float z) { return sample_sub_graveyard_cavern_vertex_y(x, z); }

// Slopes come from height differences over 2 m, which is why y is 2. A floor rising 0.5 per metre
// along x gives (-1, 2, 0), or about (-0.45, 0.89, 0) once normalised. Sampling the heights
// instead of the triangles lets neighbouring cells shade smoothly across their shared edges.
Vec3 floor_normal(float x, float z) {
    const Vec3 n{floor_y(x - 1.0f, z) - floor_y(x + 1.0f, z), 2.0f, floor_y(x, z - 1.0f) - floor_y(x, z + 1.0f)};
    return normalize_or_zero(n);  // zero at 1e-6 or shorter
}

// Builds the grid in a batch of its own, then splits its vertices into chunks. The limits passed
// to the split are the floor's own, so the chunks divide the whole grid.
std::vector<MeshBatch::SpatialMeshChunk> build_floor_chunks() {
    MeshBatch local;
    const auto corner = [](float x, float z, Vec3& p, Vec3& n, Vec3& c) {
        p = {x, floor_y(x, z), z};
        n = floor_normal(x, z);
        // The colour needs the height and the normal, so it comes last.
        c = cavern_floor_colour(x, z, p.y, n.y);
    };
    for (int j = 0; j < kCavernFloorCellsZ; ++j) {
        for (int i = 0; i < kCavernFloorCellsX; ++i) {
            const float x = kCavernFloorX0 + kCavernFloorCell_m * static_cast<float>(i);
            const float z = kCavernFloorZ0 + kCavernFloorCell_m * static_cast<float>(j);
            Vec3 pa, na, ca, pb, nb, cb, pc, nc, cc, pd, nd, cd;
            corner(x, z, pa, na, ca);
            corner(x + kCavernFloorCell_m, z, pb, nb, cb);
            corner(x + kCavernFloorCell_m, z + kCavernFloorCell_m, pc, nc, cc);
            corner(x, z + kCavernFloorCell_m, pd, nd, cd);
            // The two triangles share the diagonal from a to c, and both are ordered so that their
            // cross product points up.
            local.push_tri_n(pa, na, ca, pd, nd, cd, pc, nc, cc, kFloorMaterial);
            local.push_tri_n(pa, na, ca, pc, nc, cc, pb, nb, cb, kFloorMaterial);
        }
    }
    return MeshBatch::partition_mesh_into_spatial_chunks(local.vertices, kCavernFloorX0, kCavernFloorX1,
                                                         kCavernFloorZ0, kCavernFloorZ1, kCavernFloorChunks);
}

// One list for the whole program, shared by all batches. It is returned by reference so that
// add_floor can fill it.
std::vector<MeshBatch::SpatialMeshChunk>& floor_cache() {
    static std::vector<MeshBatch::SpatialMeshChunk> chunks;
    return chunks;
}

// Step 1: the floor, one primitive under the filter: built on the first
// call it lets through, appended chunk by chunk.
void add_floor(MeshBatch& b) {
    if (!b.filter_accepts()) return;
    std::vector<MeshBatch::SpatialMeshChunk>& chunks = floor_cache();
    // An empty list means not built yet. Once filled it is never rebuilt, so the sampled heights
    // are those of the first build.
    if (chunks.empty()) chunks = build_floor_chunks();
    for (const MeshBatch::SpatialMeshChunk& c : chunks) b.append_cached_range(c.vertices, c.center, c.radius, false, false);
}

// Steps 2-4: the hanging beam, the cresset torches and the landings.
void add_beam_torches_landings(MeshBatch& b, float time) {
    b.add_box(under_at({-59.0f, 11.4f, 34.0f}), {0.13f, 0.13f, 4.55f}, kCoveWood, false, 4.95f);
    // The two tubes rise from the beam's height, 11.4, to 22.5, each 4 m from its centre along z.
    for (const float z : {30.0f, 38.0f})
        b.add_local_tube(Transform{}, {-59.0f, 11.4f, z}, {-59.0f, 22.5f, z}, 0.045f, 0.045f, kCoveIron, 5, 2.94f, 0.0f,
                         true);
    b.add_cresset_torch({-45.2f, 12.0f, 30.6f}, time, 231);
    b.add_cresset_torch({-45.2f, 12.0f, 37.4f}, time, 232);
    struct Probe {
        float x, z, from;
        int seed;
    };
    // These torches have no fixed height: support_floor_y gives it from the torch's x and z and
    // the height in `from`, so their feet follow the floor there.
    for (const Probe& p : {Probe{-43.2f, 22.0f, 8.0f, 233}, Probe{-48.5f, 14.8f, 4.0f, 234},
                           Probe{-50.0f, 46.8f, 12.5f, 235}, Probe{-68.0f, 53.2f, 12.5f, 236}})
        b.add_cresset_torch({p.x, support_floor_y(p.x, p.z, p.from, nullptr, true), p.z}, time, p.seed);
    // The disc and its torch are placed relative to the landing, so they move with it. The disc is
    // centred 0.05 up and reaches 0.05 either way, which puts its underside at the landing's
    // height.
    const Vec3 G = kVivudorReefWreck.landing;
    const Vec3 disc{0.58f, 0.44f, 0.26f};
    b.add_local_tube(under_at(G + Vec3{-1.35f, 0.05f, -1.15f}), {0.0f, -0.05f, 0.0f}, {0.0f, 0.05f, 0.0f}, 0.36f, 0.36f, disc,
                     10, 8.94f, 0.0f, true);
    b.add_cresset_torch(G + Vec3{2.25f, 0.0f, 1.55f}, time, 238);
    b.add_local_tube(under_at({-83.6f, 12.06f, 62.0f}), {0.0f, -0.06f, 0.0f}, {0.0f, 0.06f, 0.0f}, 0.38f, 0.38f, disc, 10,
                     8.94f, 0.0f, true);
    b.add_cresset_torch({-80.5f, 12.0f, 64.4f}, time, 237);
    b.add_climbable_ladder({-76.35f, -1.65f, 30.5f}, {-76.35f, 0.02f, 30.5f}, {-1.0f, 0.0f, 0.0f}, 0.52f, false);
}

// The live record of a refuge building: none (draw it intact) when the
// batch has no records, `missing` when the records lack it.
const DestructibleBuildingNet* refuge_record(const MeshBatch& b, uint16_t id, bool& missing) {
    // Cleared first, because null has two meanings and only this flag tells them apart: no records
    // at all, or a list without this id.
    missing = false;
    if (b.destructible_buildings == nullptr || b.destructible_buildings->empty()) return nullptr;
    for (const DestructibleBuildingNet& r : *b.destructible_buildings)
        if (r.id == id) return &r;
    missing = true;
    return nullptr;
}

// Steps 5 and 7: the inn and the shanty, following their records.
void add_refuge_building(MeshBatch& b, uint16_t id, const procgen::BuildingSpec& spec, float time) {
    bool missing = false;
    const DestructibleBuildingNet* rec = refuge_record(b, id, missing);
    // A building absent from a filled list is not drawn. A null record that gets past this test
    // means there is no live state, and the building is drawn intact.
    if (missing) return;
    b.emit_destructible_building_with_vfx(spec, rec, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHubSeed, time);
}

// The spec comes from a blank record with only the kind and position set. It therefore does not
// depend on the live record, which add_refuge_building looks up and passes on separately.
procgen::BuildingSpec shanty_spec(float time) {
    DestructibleBuildingNet n{};
    n.kind = kRefugeShantyKind;
    n.position = kPirateRefugeShantyPos;
    return make_destructible_building_spec(n, ArenaId::GraveyardHub, IslandBiome::HomeFjord, kHubSeed, time);
}

// Step 6: the tap room in a shadow range of its own.
void add_tap_room(MeshBatch& b, float time) {
    // The range lasts as long as this object, so it must stay a named local declared before the
    // pieces it covers.
    const MeshBatch::ScopedShadowRange range(b, false, false);
    b.add_ember_mound({-49.85f, 1.02f, 53.05f}, 0.52f, 0.14f, {0.96f, 0.34f, 0.08f}, 7);
    // The flame starts at 1.16, the mound's 1.02 plus its 0.14, and shares its x and z.
    b.add_flame_cluster({-49.85f, 1.16f, 53.05f}, 1.15f, time, 181);
    procgen::building_detail::emit_bevel_block(b, Transform{}, {-54.0f, 1.34f, 50.95f}, {2.65f, 0.54f, 0.42f}, 0.024f, kCoveWood * 1.04f, 4.0f, 0.94f,
                     0.88f, Quat{}, true);
    procgen::building_detail::emit_bevel_block(b, Transform{}, {-54.0f, 1.9f, 50.95f}, {2.78f, 0.045f, 0.5f}, 0.014f, kCoveWood * 1.18f, 4.0f, 0.97f,
                     0.92f, Quat{}, true);
    // The tubes stand on the counter slab: their lower ends are at 2.04 - 0.095 = 1.945, the
    // slab's top at 1.9 + 0.045. Moving the slab means moving them too.
    for (const float x : {-55.7f, -54.85f, -54.0f, -53.15f, -52.3f})
        b.add_local_tube(under_at({x, 2.04f, 50.9f}), {0.0f, -0.095f, 0.0f}, {0.0f, 0.095f, 0.0f}, 0.075f, 0.075f,
                         kCoveIron * 1.35f, 8, 2.94f, 0.0f, true);
    const procgen::BuildingMatCodes codes;
    procgen::emit_trestle_table(b, {-56.2f, 0.8f, 48.3f}, 0.0f, 0.72f, 0.48f, kCoveWood * 1.06f, codes, 1631, true);
    procgen::emit_trestle_table(b, {-51.8f, 0.8f, 48.3f}, 0.0f, 0.72f, 0.48f, kCoveWood * 1.06f, codes, 1639, true);
    // The chairs take the first entries of the shared seat table, so its order decides which seats
    // get a chair here.
    for (size_t i = 0; i < kRefugeChairCount; ++i)
        procgen::emit_tavern_chair(b, kWorldTavernSeats[i].position, kWorldTavernSeats[i].yaw, kCoveWood * 1.05f, codes);
}

// Steps 8-10: the tunnel's sconces, the boulder chute and the alcove.
void add_spiral_tunnel_pieces(MeshBatch& b, float time) {
    const procgen::CatmullRomSpline3D& spline = procgen::forest_spiral_tunnel_spline();
    struct Sconce {
        float s, sigma;
        int seed;
    };
    // s is the distance along the spline and sigma the side: 1 puts the sconce 2.27 m along the
    // frame's right, -1 the same distance to the left. The facing uses the opposite sign, so each
    // one looks back across the tunnel.
    for (const Sconce& c : {Sconce{30.0f, 1.0f, 190}, Sconce{44.0f, -1.0f, 191}, Sconce{58.5f, 1.0f, 192},
                            Sconce{82.5f, -1.0f, 193}}) {
        const procgen::SplineFrame3D f = spline.sample_at_s(c.s);
        b.add_crypt_sconce(f.pos + f.right * (c.sigma * 2.27f) + Vec3{0.0f, 2.05f, 0.0f}, f.right * -c.sigma, time,
                           c.seed);
    }
    const procgen::SplineFrame3D f15 = spline.sample_at_s(15.0f), f58 = spline.sample_at_s(58.0f);
    // The yaw is measured from +z towards +x, so a forward of (0, 1) in x and z gives 0 and (1, 0)
    // gives a quarter turn. It lines the box up with the tunnel's direction at that distance.
    const float th15 = atan2_f(f15.flat_forward.x, f15.flat_forward.z);
    const float th58 = atan2_f(f58.flat_forward.x, f58.flat_forward.z);
    b.add_box(under_turned_y(kForestBoulderChutePos, th15), {1.2f, 0.14f, 1.2f}, kCoveDarkWood * 0.88f, false, 4.94f);
    // Chains hang at both edges of the chute, offset along the tunnel's right at s = 15, each
    // between the chute's height and 0.95 above it.
    for (const float side : {-1.15f, 1.15f}) {
        const Vec3 P = kForestBoulderChutePos + f15.right * side;
        b.add_hanging_chain(P + Vec3{0.0f, 0.95f, 0.0f}, P, 5, kCoveIron);
    }
    // Lowering the board by 0.018 with a half thickness of 0.02 leaves its top just 0.002 above
    // the latch position.
    b.add_box(under_turned_y(kForestBoulderLatchPos - Vec3{0.0f, 0.018f, 0.0f}, th58), {0.92f, 0.02f, 0.26f}, kCoveWood * 1.18f,
              false, 4.95f);
    Vec3 n{};
    // This call also fills n, the alcove's direction. The yaw and every offset below depend on it,
    // so it must run first.
    const Vec3 A = procgen::spiral_boulder_alcove_world_pos(&n);
    // The rightmost turn applies first: the two small tilts, then the yaw. With the yaw last, the
    // box leans relative to the alcove's direction, not the world's axes.
    const Quat lean = Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, atan2_f(n.x, n.z)) *
                      Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, -0.1f) *
                      Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, 0.06f);
    b.add_box(Transform{A - n * 1.38f + Vec3{0.0f, 0.92f, 0.0f}, lean}, {0.34f, 0.92f, 0.24f}, kCoveDarkWood * 0.96f, false,
              4.94f);
    b.add_crypt_sconce(A - n * 1.65f + Vec3{0.0f, 2.05f, 0.0f}, n, time, 198);
}

// Steps 11-13: the armoury stall, the torch ring, the summon plate and the cave mouth.
void add_stall_ring_plate_mouth(MeshBatch& b, float time) {
    b.add_merchant_armory_stall({-47.25f, 1.35f, 34.5f}, {0.6f, 0.55f, 1.65f}, true, {0.42f, 0.14f, 0.16f}, time, 188);
    for (int k = 0; k < kRefugeRingTorches; ++k) {
        // Torches are an eighth of a turn apart, starting at 0.22 rad. The first stands near x
        // -51.68, z 33.14. A count above 8 would put torches on top of earlier ones.
        const float a = 0.22f + static_cast<float>(k) * kPi / 4.0f;
        b.add_cresset_torch({-59.0f + 7.5f * cos_f(a), 0.8f, 31.5f + 7.5f * sin_f(a)}, time, 210 + k);
    }
    b.add_argonaut_summon_plate(kPiratesCoveSummonPlatePos, true, time);
    // The throat's walls follow the frame's cave flag like any other mouth:
    // the hub's colliders wall this throat, so its rock is drawn where a
    // warrior meets it.
    b.add_hillside_cave_mouth(kPiratesCoveCaveMouthPos, IslandBiome::Earth, time);  // biome 1
}

// Step 14: the megadungeon lift and its strata lamps.
void add_lift(MeshBatch& b) {
    // The posts stand 1.35 either side of x -52.2, the centre line shared by the crossbeam, the
    // wheel, the cable and both platforms.
    for (const float x : {-53.55f, -50.85f}) b.add_box(under_at({x, 3.6f, 12.2f}), {0.18f, 2.1f, 0.18f}, kLift, false, 2.95f);
    b.add_box(under_at({-52.2f, 5.75f, 12.2f}), {1.62f, 0.18f, 0.28f}, kLift * 1.1f, false, 2.96f);
    // The turn lays the tube's own y axis flat, so this short, wide tube stands on edge like a
    // wheel.
    b.add_local_tube(Transform{{-52.2f, 6.05f, 12.2f}, Quat{0.0f, 0.0f, 0.70710677f, 0.70710677f}}, {0.0f, -0.12f, 0.0f},
                     {0.0f, 0.12f, 0.0f}, 0.48f, 0.48f, kLift * 1.2f, 10, 2.96f, 0.0f, true);
    b.add_local_tube(Transform{}, {-52.2f, 4.85f, 12.2f}, {-52.2f, 22.5f, 12.2f}, 0.055f, 0.055f, kLift, 6, 2.94f, 0.0f,
                     true);
    b.add_box(under_at({-52.2f, 1.482f, 12.2f}), {1.15f, 0.02f, 1.15f}, kLift * 0.9f, false, 2.95f);
    b.add_box(under_at({-52.2f, 4.68f, 12.2f}), {1.18f, 0.08f, 1.18f}, kLift, false, 2.95f);
    // The lamps climb the post at x -50.85 in steps of 0.32: 2.6, 2.92, 3.24 and 3.56. Their z of
    // 12.4 lets them stand out from the post's face at 12.38.
    for (int k = 0; k < static_cast<int>(kStrataCols.size()); ++k)
        b.add_box(under_at({-50.85f, 2.6f + 0.32f * static_cast<float>(k), 12.4f}), {0.07f, 0.09f, 0.03f}, kStrataCols[k],
                  true, kGlowMaterial);
}

// Step 15: the blood lever on its stone, in a dynamic scope.
void add_blood_lever(MeshBatch& b, float time) {
    // The stone is added before the depth is raised, so it stays out of the dynamic scope.
    b.add_masonry_stone(procgen::MasonryStoneKind::RoughBlock, under_at({-63.2f, 2.05f, 12.2f}), {0.42f, 0.55f, 0.42f}, kCoveStone,
                        902, 0.36f, 44.0f);
    // Must be matched by the decrement at the end; an early return between them would leave later
    // pieces in the dynamic scope.
    ++b.dynamic_scope_depth;
    const bool thrown = b.blood_lever_thrown != 0;
    HubKeptPieces* kept = b.hub_kept_pieces;
    // The lambda's shape depends only on whether the lever is thrown, and that is the 1 or 0
    // passed with it. Anything that moves with the time must stay outside, as the flame below
    // does.
    add_kept_piece(b, kept != nullptr ? &kept->blood_lever : nullptr, kept, thrown ? 1u : 0u, [&] {
        const Transform lever{{-63.2f, 2.62f, 12.2f},
                              Quat::from_axis_angle({1.0f, 0.0f, 0.0f},
                                                    thrown ? kBloodLeverThrown_rad : kBloodLeverRest_rad)};
        b.add_local_tube(lever, {0.0f, 0.0f, 0.0f}, {0.0f, 0.72f, 0.0f}, 0.038f, 0.03f, kCoveIron, 6, 2.96f, 0.0f,
                         true);
        const Vec3 knob = thrown ? Vec3{0.96f, 0.18f, 0.16f} : Vec3{0.78f, 0.73f, 0.62f};
        // Multiplying by the lever's frame makes the skull swing with the rod; it sits at 0.78,
        // just past the rod's end at 0.72.
        b.add_pedestal_skull(lever * under_at({0.0f, 0.78f, 0.0f}), knob, thrown, {1.0f, 0.16f, 0.12f}, true);
    });
    if (thrown) b.add_flame_cluster({-63.2f, 2.65f, 12.2f}, 0.85f, time, 249);
    b.dynamic_scope_depth = std::max(b.dynamic_scope_depth - 1, 0);
}

}  // namespace under_graveyard_detail

Vec3 cavern_floor_colour(float x, float z, float y, float ny) {
    // The tide test comes first, so ground below the line is never given the pale patch's colour.
    if (y < kCavernTideLine_m) {
        // m runs from 0 at y -1.2 to 1 at y 1.0. At y -0.1 it is 0.5, giving (0.25, 0.235, 0.2).
        const float m = clampf((y + 1.2f) / 2.2f, 0.0f, 1.0f);
        return {0.14f + 0.22f * m, 0.16f + 0.15f * m, 0.17f + 0.06f * m};
    }
    // The patch includes its edges and ignores the slope.
    if (x >= kPalePatchX0 && x <= kPalePatchX1 && z >= kPalePatchZ0 && z <= kPalePatchZ1)
        return {0.3348f, 0.324f, 0.3456f};
    // Level ground (ny 1) gets (0.31, 0.30, 0.32); steeper ground darkens towards (0.24, 0.23,
    // 0.25).
    const float c = clampf(ny, 0.0f, 1.0f);
    return {0.24f + 0.07f * c, 0.23f + 0.07f * c, 0.25f + 0.07f * c};
}

// Runs the steps in their numbered order. The floor and the lift take no time, so their shapes do
// not change with it. The inn's and shanty's specs are made on each call, even when the records
// then leave the building out.
void MeshBatch::add_sub_graveyard_cavern(float time) {
    using namespace under_graveyard_detail;
    add_floor(*this);
    add_beam_torches_landings(*this, time);
    add_refuge_building(*this, kRefugeInnRecordId, procgen::make_pirate_refuge_inn_spec(kPirateRefugeInnPos, time),
                        time);
    add_tap_room(*this, time);
    add_refuge_building(*this, kRefugeShantyRecordId, shanty_spec(time), time);
    add_spiral_tunnel_pieces(*this, time);
    add_stall_ring_plate_mouth(*this, time);
    add_lift(*this);
    add_blood_lever(*this, time);
}

}  // namespace tw
