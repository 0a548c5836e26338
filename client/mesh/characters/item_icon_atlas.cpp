/*
 * Renders the tile models and a warrior preview to RGBA pixels on the CPU and keeps them in three
 * GPU textures. The atlas is baked once in init by several threads, each with its own batch and
 * buffers, writing to different cells of one pixel array. The turntable and the paper-doll are
 * drawn on request, and only when their inputs differ from those of the last render, which the
 * atlas object remembers. Every picture takes the same path: build the mesh, ensure its normals,
 * rasterize it. init must run before the textures are asked for, and shutdown releases them.
 */
#include "client/mesh/characters/item_icon_atlas.h"

#include "client/assets/armor_sculpt_library.h"
#include "client/mesh/characters/icon_tile_meshes.h"
#include "shared/character/skeleton_pose.h"
#include "shared/character/weapons.h"
#include "shared/protocol/records.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

namespace tw {

namespace {

constexpr uint64_t kPaperdollSeed = 0x14650fb0739d0383ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
// Weapons of the five preset classes; any other class takes weapon 1.
constexpr WeaponKind kPresetWeapon[5] = {0, 1, 2, 6, 5};
constexpr WeaponKind kOtherClassWeapon = 1;
// Armour wear below this shows the battered piece.
constexpr uint8_t kBatteredBelow = 46;
// The weapon tiles' roll on the turntable (-0.45 rad about z) and the
// paper-doll's slight forward tip (about -4.6 degrees about x).
constexpr Quat kWeaponRoll{0.0f, 0.0f, -0.223106f, 0.974794f};
constexpr Quat kPaperdollTip{-0.039989334f, 0.0f, 0.0f, 0.9992001f};
constexpr int32_t kPaperdollDetailTier = 1;

// The bound check keeps a class number of 5 or more from reading past the table.
WeaponKind preset_weapon(LoadoutId c) { return c < 5 ? kPresetWeapon[c] : kOtherClassWeapon; }

// One thread's share of the bake: tiles first, first + step, ...
void bake_share(int first, int step, uint8_t* pixels) {
    // Batch and buffers belong to this call, so threads share nothing but the pixel array. They
    // are reused from tile to tile to avoid allocating again.
    MeshBatch batch;
    batch.vertices.reserve(kIconBakeReserveVertices);
    std::vector<float> depth;
    std::vector<Vec3> color;
    std::vector<uint8_t> coverage;
    // With a step of 4 and first = 1 the share is 1, 5, 9 and so on. Each tile falls in exactly
    // one share, so no two threads draw the same cell and no lock is needed.
    for (int tile = first; tile < kIconTileCount; tile += step) {
        const IconTileId t = static_cast<IconTileId>(tile);
        Quat rotation{};
        detail_icon::build_tile_3d_mesh(t, batch, rotation, false);
        detail_icon::ensure_studio_normals(batch.vertices);
        // The pointer is the cell's first byte and the stride is that of the whole atlas, so the
        // tile is drawn in place without a copy.
        detail_icon::rasterize_studio_mesh_ssaa2x(batch.vertices, rotation, 0.0f, kIconCellPx, kIconCellPx,
                                                  pixels + icon_tile_offset(t), kIconAtlasStride, true, true, false,
                                                  depth, color, coverage);
    }
}

void size_pixels(std::vector<uint8_t>& pixels, int width, int height) {
    // Four bytes per pixel. A negative side counts as 0 and gives an empty buffer. The 0 fills
    // only bytes that are added; a buffer of unchanged size keeps its old picture.
    pixels.resize(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4, 0);
}

void rasterize_backdrop(StudioRasterScratch& s, const Quat& q, float zoom, int width, int height,
                        std::vector<uint8_t>& pixels) {
    // Empty after size_pixels means that a side was zero or negative. Past this line the width is
    // positive, so its cast for the stride cannot wrap.
    if (pixels.empty()) return;
    detail_icon::rasterize_studio_mesh_ssaa2x(s.batch.vertices, q, zoom, width, height, pixels.data(),
                                              static_cast<size_t>(width) * 4, false, false, true, s.depth, s.color,
                                              s.coverage);
}

ImTextureID texture_of(gfx::Image image) { return imgui_compat::pack_texture_id(image.id); }

void upload(gfx::Image image, const std::vector<uint8_t>& pixels) {
    if (image.id != 0) gfx::update_image(image, gfx::Range{pixels.data(), pixels.size()});
}

}  // namespace

IconAtlasBake bake_item_icon_atlas_cpu([[maybe_unused]] const SkeletonAssetLibrary* skeletons,
                                       [[maybe_unused]] const WorldKitAssetLibrary* kits, int threads) {
    // The armour library is built here, so that no worker builds it.
    (void)procgen::ArmorSculptLibrary::instance();
    // Timing starts after the armour library exists, so its construction is not part of ms.
    const auto start = std::chrono::steady_clock::now();
    IconAtlasBake out;
    // Sized before any thread starts: the workers hold a raw pointer into this buffer, and a later
    // resize could move it.
    out.pixels.assign(kIconAtlasBytes, 0);
    const int n = std::clamp(threads, 1, kIconBakeMaxThreads);
    std::vector<std::thread> workers;
    std::vector<int> inline_shares;
    // Starts at 1 because the calling thread does share 0 itself. With n = 1 no thread is created.
    for (int first = 1; first < n; ++first) {
        try {
            workers.emplace_back(bake_share, first, n, out.pixels.data());
        } catch (const std::system_error&) {
            // The share of a thread that could not start is noted and done below on the calling
            // thread; otherwise its tiles would stay blank.
            inline_shares.push_back(first);
        }
    }
    bake_share(0, n, out.pixels.data());
    for (const int first : inline_shares) bake_share(first, n, out.pixels.data());
    // Joined before the result is returned, since the workers write to out.pixels and destroying a
    // joinable std::thread ends the program.
    for (std::thread& w : workers) w.join();
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return out;
}

void render_item_turntable_cpu(IconTileId tile, float yaw, float pitch, float zoom, int width, int height,
                               std::vector<uint8_t>& pixels, const SkeletonAssetLibrary* skeletons,
                               const WorldKitAssetLibrary* kits, StudioRasterScratch* scratch) {
    StudioRasterScratch own;
    StudioRasterScratch& s = scratch != nullptr ? *scratch : own;
    size_pixels(pixels, width, height);
    // Attached before the build, which keeps them through its reset and chooses between library
    // and procedural meshes by what is loaded.
    s.batch.skeleton_library = skeletons;
    s.batch.kit_library = kits;
    // The icon's fixed display rotation is ignored here, because the view comes from yaw and
    // pitch.
    Quat unused{};
    detail_icon::build_tile_3d_mesh(tile, s.batch, unused, true);
    detail_icon::ensure_studio_normals(s.batch.vertices);
    const Quat roll = tile <= kIconTileLastWeapon ? kWeaponRoll : Quat{};
    // In the usual quaternion order the rightmost factor acts first: the weapon's roll, then the
    // limited pitch, then yaw about the vertical.
    const Quat q = Quat::from_axis_angle({0, 1, 0}, yaw) *
                   Quat::from_axis_angle({1, 0, 0}, clampf(pitch, -kTurntablePitchLimit, kTurntablePitchLimit)) * roll;
    rasterize_backdrop(s, q, clampf(zoom, kTurntableZoomMin, kTurntableZoomMax), width, height, pixels);
}

void render_skeleton_paperdoll_cpu(const CombatantState& state, float yaw, int width, int height,
                                   std::vector<uint8_t>& pixels, const SkeletonAssetLibrary* skeletons,
                                   const WorldKitAssetLibrary* kits, StudioRasterScratch* scratch) {
    StudioRasterScratch own;
    StudioRasterScratch& s = scratch != nullptr ? *scratch : own;
    size_pixels(pixels, width, height);
    // A fresh model at the preview's detail, with the libraries attached.
    s.batch.reset();
    s.batch.instance_scale = 1.0f;
    s.batch.instance_pivot = Vec3{};
    s.batch.skeleton_library = skeletons;
    s.batch.kit_library = kits;
    s.batch.detail_tier = kPaperdollDetailTier;
    s.batch.vertex_budget = kIconVertexBudget;
    // The warrior at rest where it stands: no motion, facing the viewer.
    CombatantState still = state;
    // Changes a copy, so the caller's state is untouched. Yaw is cleared because the requested one
    // is applied as a view rotation below, and the warrior's own heading would add to it.
    still.pos = Vec3{};
    still.vel = Vec3{};
    still.yaw = 0.0f;
    still.pitch = 0.0f;
    // A shattered warrior hides every bone and a rising one is half in the
    // ground: the doll shows either standing ready.
    if (still.phase == CombatPhase::Shattered || still.phase == CombatPhase::RisingFromGrave)
        still.phase = CombatPhase::Ready;
    // The pose must be evaluated after the edits above, or the figure would keep the old place,
    // heading and phase.
    const SkeletonPose pose = evaluate_skeleton_pose(still, ReraTuning{});
    s.batch.add_skeleton(pose, still, false, 0.0f, false);
    detail_icon::ensure_studio_normals(s.batch.vertices);
    // The tip acts before the yaw, so it belongs to the figure and turns with it.
    rasterize_backdrop(s, Quat::from_axis_angle({0, 1, 0}, yaw) * kPaperdollTip, kPaperdollZoom, width, height,
                       pixels);
}

// Condenses what the doll shows into one number, and the doll is redrawn when that number changes.
// A new input to the picture has to be mixed in here to cause a redraw.
uint64_t paperdoll_cache_key(const CombatantState& c, float yaw) {
    uint64_t key = kPaperdollSeed;
    // Xor followed by a multiply depends on order, so the same values in two different slots give
    // different keys. The multiplication wraps, which is defined for unsigned numbers.
    const auto mix = [&key](uint64_t v) { key = (key ^ v) * kFnvPrime; };
    const bool custom = c.custom_class != 0;
    const WeaponKind weapon = custom ? c.main_weapon : preset_weapon(c.loadout);
    uint8_t offhand = 0;
    // With a two-handed weapon the off-hand stays 0, so changing the stored off-hand behind it
    // does not redraw. Otherwise preset class 0 counts as 1, class 4 as 4 and the others as 0.
    if (weapon_row(weapon).two_handed == 0)
        offhand = custom ? c.offhand : (c.loadout == 0 ? 1 : c.loadout == 4 ? 4 : 0);
    mix(weapon);
    mix(offhand);
    mix(c.spell_element);
    mix(c.missing_bones);
    for (int b = 0; b < kBoneSlotCount; ++b) {
        uint8_t kind = c.bone_armor[b];
        if (!custom) {
            // Bit b tells whether slot b is worn, so a mask of 5 means slots 0 and 2. For a preset
            // class an unworn slot counts as bare; a worn one without a stored kind gets 1 for
            // classes 3 and 4 and 2 for the rest.
            const bool worn = ((c.worn_armor >> b) & 1u) != 0;
            if (!worn) kind = 0;
            else if (kind == 0) kind = (c.loadout == 3 || c.loadout == 4) ? 1 : 2;
        }
        mix(kind);
        // Only the side of the limit matters: wear from 60 to 50 keeps the key, while 46 to 45
        // changes it.
        mix(c.armor_condition[b] < kBatteredBelow ? 1u : 0u);
    }
    for (const uint8_t v : c.companion_bytes) mix(v);
    // A yaw that is not finite or beyond any turn a player makes counts as 0.
    const float steps = yaw * kPaperdollYawSteps;
    // The limit of 2.0e9 lies below the largest int32_t, about 2.147e9, so the rounded value fits.
    // Rounding to whole steps means a turn redraws only when it reaches another step: 2.4 counts
    // as 2 and 2.6 as 3.
    const int32_t turn = std::isfinite(steps) && std::fabs(steps) < 2.0e9f ? static_cast<int32_t>(std::lround(steps)) : 0;
    // Going through 32 bits keeps a negative turn from filling the upper half: -1 is mixed in as
    // 4294967295.
    mix(static_cast<uint32_t>(turn));
    return key;
}

void ItemIconGpuAtlas::init(const SkeletonAssetLibrary* skeletons, const WorldKitAssetLibrary* kits) {
    // A second call does nothing, so textures are not created twice.
    if (initialized) return;
    // 1. The sampler all three textures share.
    gfx::SamplerDesc sd;
    sd.label = "rpg-item-icon-linear-smp";
    sampler = gfx::make_sampler(sd);
    // 2-3. The bake and the immutable atlas.
    IconAtlasBake bake = bake_item_icon_atlas_cpu(skeletons, kits);
    bake_ms = bake.ms;
    gfx::ImageDesc ad;
    ad.width = kIconAtlasWidth;
    ad.height = kIconAtlasHeight;
    // Points into the bake's buffer without owning it, so bake has to live until make_image has
    // returned.
    ad.data = gfx::Range{bake.pixels.data(), bake.pixels.size()};
    ad.label = "rpg-3d-item-icon-atlas-rgba8";
    atlas_image = gfx::make_image(ad);
    // 4-5. The two preview textures, filled by their first render.
    gfx::ImageDesc pd;
    // Dynamic: a preview changes only when what it shows changes, at most
    // once a frame, never every frame.
    pd.usage = gfx::Usage::Dynamic;
    pd.width = kTurntableSidePx;
    pd.height = kTurntableSidePx;
    pd.label = "rpg-360-turntable-rgba8";
    turntable_image = gfx::make_image(pd);
    // The same description serves again with a new size and label, and so keeps the dynamic usage.
    pd.width = kPaperdollWidthPx;
    pd.height = kPaperdollHeightPx;
    pd.label = "rpg-skeleton-paperdoll-rgba8";
    paperdoll_image = gfx::make_image(pd);
    // 6. The GPU holds the only copy of the atlas from here on.
    initialized = true;
}

void ItemIconGpuAtlas::shutdown() {
    // Makes a repeated call harmless. Handles with id 0 are skipped, and the final assignment also
    // drops the pixel buffers and remembered views, so init can run again.
    if (!initialized) return;
    if (paperdoll_image.id != 0) gfx::destroy_image(paperdoll_image);
    if (turntable_image.id != 0) gfx::destroy_image(turntable_image);
    if (atlas_image.id != 0) gfx::destroy_image(atlas_image);
    if (sampler.id != 0) gfx::destroy_sampler(sampler);
    *this = ItemIconGpuAtlas{};
}

ImTextureID ItemIconGpuAtlas::atlas_texture() const { return texture_of(atlas_image); }

ImTextureID ItemIconGpuAtlas::update_and_get_turntable_tex(IconTileId tile, float yaw, float pitch, float zoom,
                                                           const SkeletonAssetLibrary* skeletons,
                                                           const WorldKitAssetLibrary* kits) {
    // Compared unclamped: a pitch past the limit still counts as a change.
    const auto moved = [](float a, float b) { return !(std::fabs(a - b) <= kTurntableViewTolerance); };
    // The helper negates its comparison, so a NaN angle or zoom counts as moved and is drawn again
    // on each call.
    if (tile != turntable_tile || moved(yaw, turntable_yaw) || moved(pitch, turntable_pitch) ||
        moved(zoom, turntable_zoom)) {
        render_item_turntable_cpu(tile, yaw, pitch, zoom, kTurntableSidePx, kTurntableSidePx, turntable_pixels,
                                  skeletons, kits, &turntable_scratch);
        upload(turntable_image, turntable_pixels);
        ++turntable_renders;
        // Stores the values as passed in, not as clamped by the renderer, so that the next
        // comparison is like with like.
        turntable_tile = tile;
        turntable_yaw = yaw;
        turntable_pitch = pitch;
        turntable_zoom = zoom;
    }
    return texture_of(turntable_image);
}

ImTextureID ItemIconGpuAtlas::update_and_get_paperdoll_tex(const CombatantState& state, float yaw,
                                                           const SkeletonAssetLibrary* skeletons,
                                                           const WorldKitAssetLibrary* kits) {
    const uint64_t key = paperdoll_cache_key(state, yaw);
    if (key != paperdoll_key) {
        render_skeleton_paperdoll_cpu(state, yaw, kPaperdollWidthPx, kPaperdollHeightPx, paperdoll_pixels, skeletons,
                                      kits, &paperdoll_scratch);
        upload(paperdoll_image, paperdoll_pixels);
        ++paperdoll_renders;
        // Updated after the upload, so the remembered key describes the picture that was last sent
        // to the texture.
        paperdoll_key = key;
    }
    return texture_of(paperdoll_image);
}

}  // namespace tw
