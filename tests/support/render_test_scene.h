// A small fixed scene of static boxes on a ground plane, drawn through the
// real frame passes by the render-scene program (its window tests and its
// benchmark): a box that casts a shadow, an emissive box that blooms and a
// ground that runs far enough away to fog. The camera and the points the
// pixel checks look at are fixed here.
#pragma once

#include "client/shapes/template_meshes.h"
#include "client/render/frame_passes.h"
#include "client/render/fx_batch.h"
#include "client/render/light_manager.h"
#include "client/render/render_pipeline.h"
#include "client/render/gpu_types.h"
#include "client/render/render_math.h"

#include <vector>

namespace tw::test_scene {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr float kFovY = 1.0f;
constexpr float kNear = 0.07f;
constexpr float kFar = 400.0f;
constexpr Vec3 kEye{0.0f, 6.0f, 14.0f};
constexpr Vec3 kTarget{0.0f, 0.0f, -2.0f};
constexpr Vec3 kCasterCentre{0.0f, 1.0f, 0.0f};   // 2 m box
constexpr float kCasterHalf = 1.0f;
constexpr Vec3 kEmissiveCentre{5.0f, 1.5f, 0.0f};  // 1 m glowing box
constexpr float kEmissiveHalf = 0.5f;
constexpr float kEmissiveGlow = 6.0f;             // HDR colour of the glowing box
constexpr Vec3 kMetalCentre{8.5f, 0.8f, 4.5f};     // a metal box that mirrors the sky
constexpr float kMetalHalf = 0.8f;
constexpr Vec3 kMasonryCentre{5.5f, 0.5f, 6.5f};  // a stone block faced with masonry, its shadow clear of the probes
constexpr float kMasonryHalf = 0.5f;
// A neutral grey block of the first UV-mapped textured material (band 20):
// without its layer (the lowest tier, or far away) it keeps the material's tint.
constexpr Vec3 kTexturedCentre{2.2f, 0.4f, 6.6f};
constexpr float kTexturedHalf = 0.4f;
constexpr Vec3 kTexturedColour{0.6f, 0.6f, 0.6f};
// A cloth block: its weave is finer than a pixel of the test window.
constexpr Vec3 kClothCentre{1.2f, 0.4f, 8.4f};
constexpr float kClothHalf = 0.4f;
constexpr Vec3 kClothColour{0.62f, 0.58f, 0.52f};
// A block of water of a value above the spilling stream's (as a ship's
// water orbs carry), its walls where open water's walls would roll.
constexpr Vec3 kStillWaterCentre{3.4f, 0.4f, -0.4f};
constexpr float kStillWaterHalf = 0.4f;
// An upright foliage card facing the camera, textured with the atlas's
// first sprite (the broad-leaf sprig), its sun shadow on open ground.
constexpr Vec3 kFoliageCardCorner{10.5f, 0.0f, -10.0f};  // bottom left; the card spans +x and +y
constexpr float kFoliageCardSide = 2.8f;
constexpr Vec3 kFoliageCardColour{0.35f, 0.9f, 0.3f};
constexpr float kGroundHalf = 120.0f;
constexpr float kNoWater = -1000.0f;  // the water level of a dry scene
constexpr float kGroundShade = 0.8f;

// Ground points for the checks.
Vec3 shadowed_ground_point();   // behind the caster, away from the sun
Vec3 lit_ground_point();        // the same distance from the camera, in the light
Vec3 bloom_probe_point();       // just above the glowing box, sky behind it
Vec3 fog_ground_point(int i);   // i = 0, 1, 2: 8 m, 32 m and 50 m from the camera
Vec3 metal_probe_point();       // the metal box's face towards the camera
Vec3 masonry_probe_point();     // the stone block's face towards the camera
Vec3 textured_probe_point();    // the top of the textured block
Vec3 cloth_probe_point();       // the top of the cloth block
// A point of the foliage card at fractions (s across, t up), and the ground
// point the sun shadows through it.
Vec3 foliage_card_point(float s, float t);
Vec3 foliage_shadow_point(float s, float t);

// Pixel (top-left origin) of a world point in the scene's camera.
bool project_to_pixel(const Vec3& p, int& x, int& y);

Mat4 camera_view_proj();
Mat4 camera_proj();
// The same camera turned to look at another point (the eye stays), and the
// pixel of a world point in it.
Mat4 camera_view_proj(const Vec3& target);
bool project_to_pixel(const Vec3& p, const Vec3& target, int& x, int& y);

// The scene's vertices (triangle lists) and their draw ranges.
void build_mesh(std::vector<GpuVertex>& verts, std::vector<ShadowDrawRange>& ranges);

constexpr float kRainAmount = 0.25f;
constexpr Vec3 kFirePlumeBase{-6.0f, 0.0f, -1.0f};
// One fire plume quad (two triangles) facing the camera.
void build_fx(std::vector<FxVertex>& verts);

// A patch of grass blades in front of the camera (drawn on islands and in
// the hub only).
constexpr Vec3 kGrassPatchCentre{-3.0f, 0.0f, 8.0f};
constexpr int kGrassPatchSide = 40;  // blades per side of the square patch
void build_grass(std::vector<GrassInstance>& blades);

// Torches beside the caster box: the first stands west of it and throws a
// point shadow east, the second lights the fire plume. The probes are ground
// points: one in the first torch's point shadow (sunlit, outside the sun's
// shadow) and one lit by the torch in the open.
constexpr Vec3 kTorchPos{-3.2f, 1.3f, 1.0f};
constexpr Vec3 kSecondTorchPos{-6.0f, 1.6f, 0.2f};
constexpr float kTorchIntensity = 14.0f;  // bright enough to show against the sunlit ground
Vec3 point_shadow_probe();
Vec3 torch_lit_probe();
// The scene's lights: clear, the two torches, then the culling and the
// dirty flags (the box is the one occluder stamp). point_shadows follows
// the tier and the layer mask; atlas_recreated is the targets' flag.
void build_lights(LightManager& lights, bool point_shadows, bool atlas_recreated, float time_s);
// Sparks and spray over a few steps, embers and a smoke column by the
// plume, as effect quads after the plume itself.
void build_particles(ParticlePools& pools, FxBatch& fx);
// Grass blades expanded from the patch's anchors by the real blade step.
void build_expanded_grass(std::vector<GrassInstance>& blades);

// Template meshes for the instanced step: the eight paving stones, the kelp
// stalk and the reef fish; and their instances: a patch of stones on the
// ground east of the camera's axis, a kelp stalk and a few fish behind it.
constexpr Vec3 kPaverPatchCorner{3.2f, 0.0f, 3.4f};
constexpr Vec3 kKelpBase{7.0f, 0.0f, -3.0f};
Vec3 paver_probe();
Vec3 fish_probe();  // the middle of the first fish, clear of the kelp
using TemplateMeshes = ::tw::TemplateMeshes;
void build_template_meshes(TemplateMeshes& m);
struct TemplateInstances {
    std::vector<GpuInstanceData> pavers, underwater;
    std::vector<RoadPaverSlice> slices;
    uint32_t kelp_count = 0, fish_first = 0, fish_count = 0;
};
void build_template_instances(TemplateInstances& t);
// A kit library and a skeleton mesh library with one mesh each (a pale
// pyramid as kit 0, a dark-red wedge as bone 2 at every level), and their
// instances: the pyramid left of the box, the wedge beside it.
constexpr Vec3 kKitSpot{-5.5f, 0.0f, 2.0f};
constexpr Vec3 kBoneSpot{-7.6f, 0.6f, 5.0f};
void build_test_kit_libraries(WorldKitAssetLibrary& kits, SkeletonAssetLibrary& bones);
void build_test_kit_instances(InstanceBatch& kits, BoneInstanceBatch& bones);

// A sheet of open water left of the caster box, `level` metres above the
// ground (its depth in the local y), drawn by the water step; and a ship
// whose wake crosses it, pointing away from the camera (its stern, local +z,
// towards the camera).
constexpr Vec3 kWakeShip{-4.5f, 0.0f, -1.0f};
void build_water_surface(std::vector<GpuVertex>& verts, std::vector<ShadowDrawRange>& ranges, float level);
// A block of dark glossy stone (the tool's --glossy-stone), clear of the
// other pieces; its top face is at kGlossyStoneTop.
constexpr Vec3 kGlossyStoneCentre{-9.0f, 0.3f, 5.0f};
constexpr float kGlossyStoneHalf = 0.3f;
constexpr Vec3 kGlossyStoneTop{-9.0f, 0.6f, 5.0f};
void build_glossy_stone(std::vector<GpuVertex>& verts, std::vector<ShadowDrawRange>& ranges);
Vec3 hull_probe(float level);          // inside the hull's footprint on the water
Vec3 wake_trail_probe(float level);    // on the trail behind the stern, past the foam ring
Vec3 wake_ring_probe(float level);     // on the foam ring at the stern
Vec3 open_water_probe(float level);    // level with the stern, clear of every foam
Vec3 still_water_probe(float level);   // ahead of the ship, clear of its wake

// The frame's inputs for a tier (the caller sets the scene's range lists).
FrameInputs make_inputs(int tier, uint32_t layer_mask, float time_s, ArenaId arena = ArenaId::TempleCourtyard);

}  // namespace tw::test_scene
