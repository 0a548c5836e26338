/*
 * Builds the docks, stairs, shrine and wreck of the hub, and the docks of five biome islands, as
 * landmark meshes. Each builder fills a LandmarkBatchCollector with dock specs, box rows or single
 * triangles and passes it to finalize_landmark_asset. The functions at the end run a builder on
 * first use, keep the result in a static and return a reference to it.
 */
#include "shared/collision/hub_landmarks.h"

#include <array>

#include "shared/collision/ship_structural.h"
#include "shared/world/terrain_noise.h"

namespace tw::procgen {
namespace landmark_detail {
namespace {

constexpr Vec3 kDockWood{0.28f, 0.20f, 0.14f};
constexpr Vec3 kStoneS{0.31f, 0.30f, 0.32f};
constexpr Vec3 kShrineStone{0.36f, 0.35f, 0.37f};

// Not constexpr, which is why the constexpr tables below write their shaded colours out as
// products.
Vec3 scaled(const Vec3& c, float k) { return Vec3{c.x * k, c.y * k, c.z * k}; }

// y_start is the deck height at z0 and y_end the height at z1, so unequal values give a sloping
// dock.
PlankDockSpec rect_dock(float x0, float x1, float z0, float z1, float y_start, float y_end, float fallback,
                        uint32_t seed, const Vec3& color = kDockWood) {
    PlankDockSpec s;
    s.x0 = x0;
    s.x1 = x1;
    s.z0 = z0;
    s.z1 = z1;
    s.y0 = y_start;
    s.y1 = y_end;
    s.fallback_seabed_y = fallback;
    s.seed = seed;
    s.wood = color;
    return s;
}

// A box row of a landmark table: flags collide, gable, bottom, visible.
struct LandmarkBox {
    Vec3 centre;
    Vec3 half;
    Vec3 color;
    float material;
    bool collide, gable, bottom, visible;
};

void add(LandmarkBatchCollector& c, const LandmarkBox& b, const Quat& rot = Quat{}) {
    c.add_box_opts(Transform{b.centre, rot}, b.half, b.color, b.material, b.collide, b.gable, b.bottom, b.visible);
}

}  // namespace

LandmarkMeshAsset build_hub_surface_landmarks() {
    LandmarkBatchCollector c;
    // The first dock falls from 0.8 to 0.02 by z = 75, where the second starts at 0.02, so the
    // deck runs on without a step. The pair at x = 17.2 to 20.15 is joined the same way.
    c.emit_dock_unified(rect_dock(2.0f, 6.8f, 65.0f, 75.0f, 0.8f, 0.02f, -4.2f, 2010));
    c.emit_dock_unified(rect_dock(2.0f, 6.8f, 75.0f, 85.1f, 0.02f, 0.02f, -5.2f, 2040));
    c.emit_dock_unified(rect_dock(6.8f, 9.82f, 71.4f, 78.85f, 0.02f, 0.02f, -5.2f, 2055));
    c.emit_dock_unified(rect_dock(17.2f, 20.15f, 65.0f, 75.0f, 0.8f, 0.02f, -4.2f, 2070));
    c.emit_dock_unified(rect_dock(17.2f, 20.15f, 75.0f, 84.5f, 0.02f, 0.02f, -5.2f, 2095));
    // Planks 0.33 wide at a pitch of 0.35 leave gaps of 0.02. Their tops lie at 0.02, flush with
    // the second dock, and they lap its edge at x = 2.0 by 0.05. Alternate planks differ slightly
    // in shade.
    for (int k = 0; k < 6; ++k) {
        add(c, {Vec3{1.765f, -0.01f, 77.52f + 0.35f * static_cast<float>(k)}, Vec3{0.285f, 0.03f, 0.165f},
                scaled(kDockWood, (k % 2) == 0 ? 1.04f : 1.08f), 4.94f, true, false, false, true});
    }
    // The bearer under the planks tops out at 0.0 and reaches above their underside at -0.04, so
    // they appear to rest on it.
    add(c, {Vec3{1.765f, -0.05f, 78.4f}, Vec3{0.285f, 0.05f, 1.05f}, scaled(kDockWood, 0.8f), 4.86f, true, false,
            true, true});
    // Ramp board from dock 2's edge (deck 0.02) up to dock 14 (deck 1.45).
    add(c,
        {Vec3{8.346226f, 0.6897289f, 83.5f}, Vec3{1.684295f, 0.05f, 1.28f}, scaled(kDockWood, 1.02f), 4.95f, true,
         false, true, true},
        Quat{0.0f, 0.0f, 0.2174589f, 0.9760695f});
    c.emit_dock_unified(rect_dock(9.05f, 10.05f, 83.2f, 90.2f, 1.45f, 1.45f, -5.4f, 2115));
    // The first three rows are steps with tops at 9.8, 10.1 and 10.4, each one metre further
    // towards -z. They share an underside at 9.5, so each is a solid block with no gap beneath the
    // next.
    constexpr LandmarkBox kRows[] = {
        {{16.0f, 9.65f, -5.9f}, {8.0f, 0.15f, 0.5f}, kStoneS, 44.92f, true, false, false, true},
        {{16.0f, 9.8f, -6.9f}, {8.0f, 0.3f, 0.5f}, {0.31f * 1.04f, 0.30f * 1.04f, 0.32f * 1.04f}, 44.92f, true, false,
         false, true},
        {{16.0f, 9.95f, -7.9f}, {8.0f, 0.45f, 0.5f}, {0.31f * 1.08f, 0.30f * 1.08f, 0.32f * 1.08f}, 44.92f, true, false,
         false, true},
        {{16.0f, 10.85f, -8.65f}, {8.2f, 0.45f, 0.25f}, kShrineStone, 44.94f, true, true, false, true},
        // The rooftop shrine and its posts collide but are drawn by the client's own meshes.
        {{-74.35f, 35.95f, -9.35f}, {0.35f, 1.95f, 2.35f}, kShrineStone, 44.92f, true, false, false, false},
        {{-69.65f, 35.95f, -9.35f}, {0.35f, 1.95f, 2.35f}, kShrineStone, 44.92f, true, false, false, false},
        {{-74.15f, 35.95f, -11.4f}, {0.42f, 1.95f, 0.36f}, kShrineStone, 44.94f, true, false, false, false},
        {{-69.85f, 35.95f, -11.4f}, {0.42f, 1.95f, 0.36f}, kShrineStone, 44.94f, true, false, false, false},
        {{-72.0f, 35.95f, -6.95f}, {2.7f, 1.95f, 0.35f}, kShrineStone, 44.92f, true, false, false, false},
        {{-72.0f, 38.1f, -9.35f}, {2.85f, 0.38f, 2.85f}, kShrineStone, 44.92f, true, false, true, false},
        {{-70.65f, 34.55f, -9.5f}, {0.22f, 0.55f, 0.22f}, kShrineStone, 44.94f, true, true, false, false},
        {{-86.0f, 35.65f, -26.4f}, {0.42f, 1.65f, 0.42f}, kShrineStone, 44.92f, true, true, false, false},
        {{-86.0f, 35.65f, -21.6f}, {0.42f, 1.65f, 0.42f}, kShrineStone, 44.92f, true, true, false, false},
        {{-74.6f, 35.65f, -12.0f}, {0.42f, 1.65f, 0.42f}, kShrineStone, 44.92f, true, true, false, false},
        {{-69.4f, 35.65f, -12.0f}, {0.42f, 1.65f, 0.42f}, kShrineStone, 44.92f, true, true, false, false},
    };
    for (const LandmarkBox& b : kRows) add(c, b);
    return finalize_landmark_asset(c, 2.0f);
}

LandmarkMeshAsset build_hub_cove_landmarks() {
    LandmarkBatchCollector c;
    // The two decks meet at x = -70.5 with a drop of 0.78 between them.
    c.emit_dock_unified(rect_dock(-70.5f, -67.0f, 26.0f, 43.0f, 0.8f, 0.8f, -4.5f, 1610));
    c.emit_dock_unified(rect_dock(-76.3f, -70.5f, 26.3f, 42.7f, 0.02f, 0.02f, -4.8f, 1625, {0.2968f, 0.212f, 0.1484f}));
    // The wrecked galley: the argonaut galley's structural hull, placed and tinted.
    const Transform wreck{Vec3{-82.0f, -0.85f, 52.6f}, Quat{-0.11141685f, -0.9631667f, 0.05652331f, 0.23812035f}};
    // Points get the full transform, while normals go through transform_vector because a direction
    // must turn without being shifted. The hull keeps its own collision flag per triangle, and its
    // tones are reduced to two browns, the lighter one for decks and steps.
    for (const ShipStructuralTri& t : ship_structural_asset(2).tris) {
        const bool deck = t.tone == ShipStructuralTone::Deck || t.tone == ShipStructuralTone::Step;
        c.push_tri(wreck.transform_point(t.p0), wreck.transform_point(t.p1), wreck.transform_point(t.p2),
                   wreck.transform_vector(t.normal), deck ? Vec3{0.27f, 0.19f, 0.12f} : Vec3{0.19f, 0.13f, 0.09f},
                   4.94f, t.collidable == 1, true);
    }
    // The first row is the landing with its top at 6.0. The other blocks climb to it with tops at
    // 1.15, 2.35, 3.55 and 4.8, and each stands on y = 0.
    constexpr LandmarkBox kStair[] = {
        {{-68.0f, 3.0f, 59.5f}, {2.4f, 3.0f, 1.9f}, kStoneS, 28.92f, true, false, false, true},
        {{-74.8f, 0.575f, 56.4f}, {1.25f, 0.575f, 1.15f}, {0.31f * 0.94f, 0.30f * 0.94f, 0.32f * 0.94f}, 28.92f, true,
         false, false, true},
        {{-73.1f, 1.175f, 57.2f}, {1.25f, 1.175f, 1.15f}, {0.31f * 0.97f, 0.30f * 0.97f, 0.32f * 0.97f}, 28.92f, true,
         false, false, true},
        {{-71.4f, 1.775f, 58.0f}, {1.25f, 1.775f, 1.15f}, kStoneS, 28.92f, true, false, false, true},
        {{-69.7f, 2.4f, 58.75f}, {1.25f, 2.4f, 1.15f}, {0.31f * 1.03f, 0.30f * 1.03f, 0.32f * 1.03f}, 28.92f, true,
         false, false, true},
    };
    for (const LandmarkBox& b : kStair) add(c, b);
    // Gangplank: local +z turned onto (-1.2, 2.0, -0.7).
    add(c,
        {Vec3{-77.2f, 1.81f, 55.15f}, Vec3{0.95f, 0.04f, 1.217581f}, Vec3{0.56f, 0.43f, 0.25f}, 38.92f, true, false,
         false, true},
        Quat{-0.2308084f, -0.7684109f, -0.4018454f, 0.441353f});
    // The top is at 0.8, level with the higher dock. The board laps over that dock by about a
    // metre and spans the end of the lower one.
    add(c, {Vec3{-72.55f, 0.68f, 42.7f}, Vec3{3.1f, 0.12f, 0.9f}, scaled(Vec3{0.27f, 0.19f, 0.12f}, 0.96f), 4.95f,
            true, false, true, true});
    return finalize_landmark_asset(c, 1.5f);
}

LandmarkMeshAsset build_biome_island_dock_landmarks(IslandBiome biome) {
    const uint32_t b = static_cast<uint8_t>(biome);
    const IslandBiomeConfig& row = island_biome_config(biome);
    LandmarkBatchCollector c;
    PlankDockSpec harbour = rect_dock(-2.4f, 2.4f, 0.0f, 10.0f, 0.02f, 0.02f, -4.5f, 2140u + 19u * b);
    // The harbour dock is centred on the biome's trail_end_z, so it moves with that row of the
    // configuration.
    harbour.center_x = 0.0f;
    harbour.deck_y = 0.65f;
    harbour.center_z = row.trail_end_z;
    harbour.yaw = 0.0f;
    harbour.half_width = 2.4f;
    harbour.half_length = 11.5f;
    harbour.plank_pitch = 0.88f;
    harbour.seabed_y = -2.4f;
    c.emit_dock_unified(harbour);
    // Biome 0 gets the harbour dock alone. For the others a wider radius moves the second dock
    // towards -x: a radius of 40 would centre it at 13 - 24 = -11. The two seed formulas give no
    // repeated value over the five biomes.
    if (b >= 1 && b <= 4) {
        const float x = 13.0f - 0.6f * row.radius;
        c.emit_dock_unified(rect_dock(x - 2.8f, x + 2.8f, 12.0f, 24.0f, 0.85f, 0.85f, -4.8f, 2165u + 23u * b,
                                      Vec3{0.26f, 0.18f, 0.12f}));
    }
    return finalize_landmark_asset(c, 1.5f);
}

}  // namespace landmark_detail

// C++ initialises a local static once, even when several threads arrive together, and the
// reference stays valid until the program ends.
const LandmarkMeshAsset& hub_surface_landmarks() {
    static const LandmarkMeshAsset s_hub = landmark_detail::build_hub_surface_landmarks();
    return s_hub;
}

const LandmarkMeshAsset& hub_cove_landmarks() {
    static const LandmarkMeshAsset s_cove = landmark_detail::build_hub_cove_landmarks();
    return s_cove;
}

const LandmarkMeshAsset& biome_island_dock_landmarks(IslandBiome biome) {
    // The first call builds all five islands, whichever one is asked for. The order here must
    // match the numeric values of IslandBiome, because the value is the index.
    static const std::array<LandmarkMeshAsset, 5> s_biomes = {
        landmark_detail::build_biome_island_dock_landmarks(IslandBiome::HomeFjord),
        landmark_detail::build_biome_island_dock_landmarks(IslandBiome::Earth),
        landmark_detail::build_biome_island_dock_landmarks(IslandBiome::Wind),
        landmark_detail::build_biome_island_dock_landmarks(IslandBiome::Fire),
        landmark_detail::build_biome_island_dock_landmarks(IslandBiome::Aether),
    };
    const uint8_t b = static_cast<uint8_t>(biome);
    // A value outside the enumerators falls back to the first entry instead of reading past the
    // array.
    return s_biomes[b < 5 ? b : 0];
}

}  // namespace tw::procgen
