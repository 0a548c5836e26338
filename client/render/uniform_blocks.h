// The uniform blocks of the shader programs as plain records: every member a
// vec4 slot (a matrix four), in the order the shaders declare them (std140).
// The start-up check compares each record's size and member offsets with the
// linked program's layout (program_catalogue.cpp).
#pragma once

#include <cstddef>

namespace tw {

using float4 = float[4];
using float4x4 = float[16];

// Five matrices of 64 bytes and one vec4 of 16 make the 336 bytes asserted below. Because each
// member is a multiple of 16 bytes, the C++ offsets agree with std140 without padding.
struct VsParams {
    float4x4 u_mvp;
    float4x4 u_model;
    float4x4 u_sun_near_vp;
    float4x4 u_sun_far_vp;
    float4x4 u_sky_occ_vp;
    float4 u_wind_time;
};
static_assert(sizeof(VsParams) == 336);

// 70 slots of 16 bytes. A vec4 array has a 16-byte stride in std140, so these arrays match element
// for element; an array of single floats would be spread to 16 bytes each and would not. The
// assertion sees only the total: swapping two members of equal size passes it, so the order must
// be kept by hand.
struct FsParams {
    float4 u_eye_time;
    float4 u_arena_info;
    float4 u_fx_flags;
    float4 u_torch_focus;
    float4 u_shadow_texel;
    float4 u_blob_count;
    float4 u_blob_pos[8];
    float4 u_pal_key;
    float4 u_pal_fill;
    float4 u_pal_fog;
    float4 u_pal_accent;
    float4 u_biome_params;
    float4 u_weather;
    float4 u_wind_info;
    float4 u_ship_wake[4];
    float4 u_cave_mouth_pos;
    float4 u_ocean_shelves[8];
    float4 u_moon_dir;
    float4 u_fire_zones[32];
    float4 u_studio_preview;
    float4 u_cam_focus;
    float4 u_qa_debug;
};
static_assert(sizeof(FsParams) == 1120);

struct ShadowVsParams {
    float4x4 u_light_mvp;
    float4 u_wind_time;
};
static_assert(sizeof(ShadowVsParams) == 80);

struct SkyVsParams {
    float4 u_sky_fwd;
    float4 u_sky_right;
    float4 u_sky_up;
};
static_assert(sizeof(SkyVsParams) == 48);

struct SkyFsParams {
    float4 u_sky_eye_time;
    float4 u_sky_info;
    float4 u_sky_weather;
    float4 u_sky_wind;
    float4 u_sky_pal_key;
    float4 u_sky_pal_fill;
    float4 u_sky_pal_fog;
    float4 u_sky_pal_accent;
    float4 u_sky_moon_dir;
};
static_assert(sizeof(SkyFsParams) == 144);

// Four matrices (256 bytes) and two slots put u_boot_pos at byte 288; its 128 bytes and the last
// three slots end at 464.
struct GrassVsParams {
    float4x4 u_mvp;
    float4x4 u_sun_near_vp;
    float4x4 u_sun_far_vp;
    float4x4 u_sky_occ_vp;
    float4 u_wind_time;
    float4 u_boot_count;
    float4 u_boot_pos[8];
    float4 u_grass_ring_info;
    float4 u_grass_cam_eye;
    float4 u_grass_cam_fwd;
};
static_assert(sizeof(GrassVsParams) == 464);

struct FxVsParams {
    float4x4 u_mvp;
};
static_assert(sizeof(FxVsParams) == 64);

struct FxFsParams {
    float4 u_fx_time_hdr;
    float4 u_fx_proj_flags;
};
static_assert(sizeof(FxFsParams) == 32);

// u_sky_occ_vp sits at byte 64 here, at 192 in GrassVsParams and at 256 in VsParams, so one
// record's bytes cannot serve for another.
struct RainVsParams {
    float4x4 u_mvp;
    float4x4 u_sky_occ_vp;
    float4 u_rain_cam_time;
    float4 u_rain_wind;
    float4 u_rain_drift;
};
static_assert(sizeof(RainVsParams) == 176);

struct RainFsParams {
    float4 u_rain_col_flags;
    float4 u_rain_z_flags;
};
static_assert(sizeof(RainFsParams) == 32);

struct PostVsParams {
    float4 u_uv_params;
};
static_assert(sizeof(PostVsParams) == 16);

struct GtaoParams {
    float4 u_gtao_proj;
    float4 u_gtao_info;
    float4 u_gtao_tune;
};
static_assert(sizeof(GtaoParams) == 48);

struct GtaoBlurParams {
    float4 u_gtao_blur;
};
struct BloomExtractParams {
    float4 u_extract;
};
struct BloomBlurParams {
    float4 u_blur_dir;
};
struct BloomUpParams {
    float4 u_up_info;
};

struct CompositeParams {
    float4 u_comp_flags;
    float4 u_comp_res;
};
static_assert(sizeof(CompositeParams) == 32);

// The uniform slots: the vertex stage's block at 0, the fragment stage's at 1.
constexpr int kVertexBlockSlot = 0;
// Differs from the vertex slot so that a draw can have both blocks bound at once.
constexpr int kFragmentBlockSlot = 1;

}  // namespace tw
