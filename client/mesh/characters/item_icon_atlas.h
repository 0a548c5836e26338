// The item icon atlas: at start-up every icon tile's model is rendered on
// the CPU by the studio rasteriser into one 768 x 1344 RGBA8 texture (8 x 14
// cells of 96 pixels; tile t at column t mod 8, row t div 8). The same object
// owns the tome's two live previews, the item turntable and the warrior's
// paper-doll, re-rendered only when what they show changes.
#pragma once

#include "client/mesh/batch/studio_raster.h"
#include "client/platform/gfx.h"
#include "client/platform/imgui_compat.h"
#include "shared/items/item_identity.h"
#include "shared/protocol/combatant_state.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw {

inline constexpr int kIconCellPx = 96;
inline constexpr int kIconAtlasColumns = 8;
inline constexpr int kIconAtlasRows = 14;
inline constexpr int kIconAtlasWidth = kIconCellPx * kIconAtlasColumns;   // 768
inline constexpr int kIconAtlasHeight = kIconCellPx * kIconAtlasRows;     // 1344
inline constexpr size_t kIconAtlasStride = static_cast<size_t>(kIconAtlasWidth) * 4;
inline constexpr size_t kIconAtlasBytes = kIconAtlasStride * kIconAtlasHeight;  // 4,128,768
// The bake runs on the calling thread and three workers.
inline constexpr int kIconBakeThreads = 4;
inline constexpr int kIconBakeMaxThreads = 16;
inline constexpr size_t kIconBakeReserveVertices = 2048;
// The previews' picture sizes.
inline constexpr int kTurntableSidePx = 256;
inline constexpr int kPaperdollWidthPx = 224;
inline constexpr int kPaperdollHeightPx = 320;
// The turntable re-renders when a view value moves by more than this.
inline constexpr float kTurntableViewTolerance = 0.004f;
// An empty preview cache's view values.
inline constexpr float kTurntableNoView = -999.0f;
// The paper-doll's yaw enters its key in steps of 1/120 rad.
inline constexpr float kPaperdollYawSteps = 120.0f;
// The turntable's own limits on the view it is handed.
inline constexpr float kTurntablePitchLimit = 1.35f;
inline constexpr float kTurntableZoomMin = 0.45f;
inline constexpr float kTurntableZoomMax = 2.75f;
inline constexpr float kPaperdollZoom = 1.04f;

// The byte offset of tile t's top-left pixel in the atlas.
constexpr size_t icon_tile_offset(IconTileId t) {
    return static_cast<size_t>(t / kIconAtlasColumns) * kIconAtlasStride * kIconCellPx +
           static_cast<size_t>(t % kIconAtlasColumns) * kIconCellPx * 4;
}

struct IconAtlasBake {
    std::vector<uint8_t> pixels;  // the whole atlas, kIconAtlasBytes
    double ms = 0.0;              // bake duration, milliseconds
};

// Bakes every tile into a fresh zeroed buffer on the calling thread plus
// threads - 1 workers (1..16) taking every threads-th tile; the same bytes
// for any count. No library is attached to the tile batches (both are taken
// for the turntable's sake only); a worker that cannot start has its share
// drawn on the calling thread.
IconAtlasBake bake_item_icon_atlas_cpu(const SkeletonAssetLibrary* skeletons, const WorldKitAssetLibrary* kits,
                                       int threads = kIconBakeThreads);

// The turntable picture of a tile: the libraries attached, the view
// Ry(yaw) Rx(clamped pitch) (weapons rolled into a diagonal), on a backdrop.
// `pixels` becomes width x height x 4 bytes; a null scratch uses its own.
void render_item_turntable_cpu(IconTileId tile, float yaw, float pitch, float zoom, int width, int height,
                               std::vector<uint8_t>& pixels, const SkeletonAssetLibrary* skeletons,
                               const WorldKitAssetLibrary* kits, StudioRasterScratch* scratch);
// The warrior posed at rest in place, turned by yaw, on a backdrop.
void render_skeleton_paperdoll_cpu(const CombatantState& state, float yaw, int width, int height,
                                   std::vector<uint8_t>& pixels, const SkeletonAssetLibrary* skeletons,
                                   const WorldKitAssetLibrary* kits, StudioRasterScratch* scratch);

// The paper-doll's change key: what changes the warrior's look (weapon,
// off-hand, element, severed bones, armour and its wear, pets) and the yaw
// in 1/120 rad steps, mixed FNV-1a style.
uint64_t paperdoll_cache_key(const CombatantState& state, float yaw);

struct ItemIconGpuAtlas {
    gfx::Sampler sampler;
    gfx::Image atlas_image;
    gfx::Image turntable_image;
    std::vector<uint8_t> turntable_pixels;  // 256 x 256 x 4 once rendered
    StudioRasterScratch turntable_scratch;
    IconTileId turntable_tile = 105;  // none
    float turntable_yaw = kTurntableNoView, turntable_pitch = kTurntableNoView, turntable_zoom = kTurntableNoView;
    gfx::Image paperdoll_image;
    std::vector<uint8_t> paperdoll_pixels;  // 224 x 320 x 4 once rendered
    StudioRasterScratch paperdoll_scratch;
    uint64_t paperdoll_key = 0;  // 0: none
    double bake_ms = 0.0;
    bool initialized = false;
    // Renders since construction, for the re-render rule's checks.
    uint32_t turntable_renders = 0;
    uint32_t paperdoll_renders = 0;

    // Once: the sampler, the bake and the three textures; the baked pixels
    // are freed once the texture holds them. Nothing when initialized.
    void init(const SkeletonAssetLibrary* skeletons, const WorldKitAssetLibrary* kits);
    // Destroys what init made (ids that are 0 are skipped) and returns to
    // the default state. Nothing when not initialized.
    void shutdown();
    // The atlas for ImGui draws; null before init (or without a GPU).
    ImTextureID atlas_texture() const;
    // Re-renders when the tile changes or a view value moves by more than
    // kTurntableViewTolerance, then returns the texture.
    ImTextureID update_and_get_turntable_tex(IconTileId tile, float yaw, float pitch, float zoom,
                                             const SkeletonAssetLibrary* skeletons, const WorldKitAssetLibrary* kits);
    // Re-renders when the paper-doll key changes, then returns the texture.
    ImTextureID update_and_get_paperdoll_tex(const CombatantState& state, float yaw,
                                             const SkeletonAssetLibrary* skeletons, const WorldKitAssetLibrary* kits);
};

}  // namespace tw
