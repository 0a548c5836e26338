// "arena_lit_shader" and "instanced_lit_shader": every lit surface of the
// world. The vertex stages animate (wildlife, wind, water) and pass the
// shadow-map positions; the shared fragment stage decodes the surface kind,
// then lights it (key light through the two sun cascades, blob shadows, the
// tile lists of dynamic lights, hemisphere ambient, the sky's reflections
// through the split-sum BRDF table, caustics and fill under water) and fogs it.
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// The block is std140, so the buffer bound at uniform binding 0 must hold five column-major
// matrices at bytes 0, 64, 128, 192 and 256 and then u_wind_time at 320, 336 bytes in all. Both
// vertex stages multiply u_mvp with a position that is already in world space, so it must carry
// view and projection only; with the model matrix folded in, arena geometry would be transformed
// twice. The instanced stage takes its placement from its attributes and doesn't read u_model. The
// w of u_wind_time is the time in both stages, and water_motion reads its z as the wind's
// strength.
const char* const kLitVsBlock = R"GLSL(
layout(std140, binding = 0) uniform vs_params {
    mat4 u_mvp;
    mat4 u_model;
    mat4 u_sun_near_vp;
    mat4 u_sun_far_vp;
    mat4 u_sky_occ_vp;
    vec4 u_wind_time;
};
)GLSL";

// Each member is a vec4 or an array of them, so std140 adds no padding and the offset of a member
// is 16 bytes times the vec4s before it. For example, u_weather follows 19 of them and sits at
// byte 304, and the whole block is 70 of them, 1120 bytes. A member inserted in the middle moves
// those after it, so the struct that fills the buffer has to change with it. The lengths 8 and 32
// of u_blob_pos and u_fire_zones are also loop bounds in the fragment code.
const char* const kLitFsBlock = R"GLSL(
layout(std140, binding = 1) uniform fs_params {
    vec4 u_eye_time;
    vec4 u_arena_info;
    vec4 u_fx_flags;
    vec4 u_torch_focus;
    vec4 u_shadow_texel;
    vec4 u_blob_count;
    vec4 u_blob_pos[8];
    vec4 u_pal_key;
    vec4 u_pal_fill;
    vec4 u_pal_fog;
    vec4 u_pal_accent;
    vec4 u_biome_params;
    vec4 u_weather;
    vec4 u_wind_info;
    vec4 u_ship_wake[4];
    vec4 u_cave_mouth_pos;
    vec4 u_ocean_shelves[8];
    vec4 u_moon_dir;
    vec4 u_fire_zones[32];
    vec4 u_studio_preview;
    vec4 u_cam_focus;
    vec4 u_qa_debug;
};
)GLSL";

// The surface varyings of the lit and grass programs (locations 0-7); the
// lit programs add the barycentric marker at 8.
const char* const kSurfaceVaryingsOut = R"GLSL(
layout(location = 0) out vec3 v_world_pos;
layout(location = 1) out vec3 v_normal;
layout(location = 2) out vec4 v_col;
layout(location = 3) out vec3 v_local_pos;
layout(location = 4) out vec4 v_sun_near_pos;
layout(location = 5) out vec4 v_sun_far_pos;
layout(location = 6) out vec4 v_sky_occ_pos;
layout(location = 7) out vec4 v_clip_pos;
)GLSL";
// Locations and types must stay equal to those of kSurfaceVaryingsOut, since the stages are
// matched by location. The values are interpolated, which is why the fragment stage normalizes
// v_normal again and why the corners of a triangle should share one material value in v_col.w: a
// blend between two materials could pass through the range of a third. What v_local_pos means
// depends on the material: a position, a UV in xy, the water's depth in y, or blend weights and a
// texture scale for rock.
const char* const kSurfaceVaryingsIn = R"GLSL(
layout(location = 0) in vec3 v_world_pos;
layout(location = 1) in vec3 v_normal;
layout(location = 2) in vec4 v_col;
layout(location = 3) in vec3 v_local_pos;
layout(location = 4) in vec4 v_sun_near_pos;
layout(location = 5) in vec4 v_sun_far_pos;
layout(location = 6) in vec4 v_sky_occ_pos;
layout(location = 7) in vec4 v_clip_pos;
)GLSL";

// Both vertex stages share this text, which has no main of its own. It reads the uniform block and
// writes the surface varyings, so it must come after both and before either main. Inputs and
// outputs number their locations separately, so v_bary at output 8 doesn't collide with the
// attributes at 0 to 3, and the instanced stage goes on with attributes at 4 to 7.
const char* const kLitVsMain = R"GLSL(
layout(location = 8) out vec4 v_bary;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec3 a_local_pos;

// Water motion by the material rest (open water: lp.y is the depth below).
vec3 water_motion(vec3 wp, vec3 lp, float rest, vec3 n, float t, vec4 wt) {
    if (rest < 5.6 || rest >= 7.6) return wp;
    if (rest >= 6.57 && rest < 6.62) {
        float h = clamp(lp.y, 0.0, 1.0), w = smoothstep(0.0, 0.14, h);
        float c = cos(12.2 * t - 13.0 * h - 6.8 * lp.x + 1.4 * lp.z);
        vec3 dir = length(n) > 0.05 ? normalize(n) : vec3(-1.0, 0.15, 0.0);
        wp += dir * (0.11 * sin(8.6 * t - 8.5 * h + 4.2 * lp.x) + 0.07 * c) * w * (0.45 + 0.55 * h);
        wp.z += 0.06 * c * w * (1.0 - 0.7 * abs(lp.x));
        return wp;
    }
    if (rest >= 6.62 && rest < 6.66) {
        float s = clamp(lp.x, 0.0, 1.0), k = 1.0 - smoothstep(0.58, 1.0, s);
        wp.y += k * (0.24 * (0.5 * sin(7.5 * s - 6.2 * t + lp.z) + 0.5) +
                     0.1 * cos(1.8 * wp.z + 1.6 * wp.x - 8.4 * t - 0.7 * lp.z));
        wp.xz += 0.09 * k * vec2(cos(4.2 * t + lp.z), sin(3.9 * t - lp.z));
        return wp;
    }
    // Only open water below the falling sheet's values rolls; water above
    // the spilling stream's (a ship's water orbs) keeps its shape.
    if (rest >= 6.66) return wp;
    if (abs(n.y) < 0.55) {
        float w = clamp(3.1 * (0.35 - lp.z), 0.0, 1.0);
        float c = cos(12.4 * t - 3.1 * wp.y - 2.25 * wp.z + 1.15 * wp.x);
        wp.x += (0.14 * sin(8.8 * t - 1.95 * wp.y + 1.35 * wp.z + 0.85 * wp.x) + 0.08 * c) * w;
        wp.z += 0.11 * c * w;
        return wp;
    }
    // Sloping water, and water standing higher than the flat waves reach
    // (they die out from 0.2 to 0.45 m up), bob a little instead.
    if (abs(n.y) < 0.93 || wp.y > 0.45)
        wp.y += (0.016 * sin(6.8 * t - 1.9 * wp.x - 1.7 * wp.z + 2.6 * wp.y) +
                 0.01 * cos(9.4 * t + 2.4 * wp.x - 2.2 * wp.z - 2.1 * wp.y)) * smoothstep(0.05, 0.3, lp.y);
    if (lp.y > 0.04) {
        vec2 d = wind_dir(wt), p = vec2(-d.y, d.x);
        float W = wt.z;
        vec2 d1 = normalize(0.88 * d + 0.47 * p), d2 = normalize(0.64 * d - 0.76 * p), d3 = normalize(-0.35 * d + 0.93 * p);
        float t1 = 0.44 * dot(wp.xz, d1) - 1.22 * t, t2 = 0.74 * dot(wp.xz, d2) - 1.54 * t + 1.1,
              t3 = 1.16 * dot(wp.xz, d3) - 1.88 * t + 2.4;
        float A = clamp(0.45 * lp.y, 0.0, 1.0) * clamp(0.58 + 0.34 * W, 0.48, 1.35) *
                  (1.0 - smoothstep(0.2, 0.45, wp.y)) * smoothstep(0.93, 0.98, abs(n.y));
        vec2 xz = wp.xz;
        wp.xz += A * (0.046 * d1 * cos(t1) + 0.03 * d2 * cos(t2) + 0.016 * d3 * cos(t3));
        wp.y += A * (0.072 * sin(t1) + 0.048 * sin(t2) + 0.026 * sin(t3) +
                     0.014 * sin(1.72 * dot(xz, normalize(0.95 * d - 0.31 * p)) - 2.32 * t + 0.7));
    }
    return wp;
}

void pass_shadow_positions(vec3 wp) {
    v_sun_near_pos = u_sun_near_vp * vec4(wp, 1.0);
    v_sun_far_pos = u_sun_far_vp * vec4(wp, 1.0);
    v_sky_occ_pos = u_sky_occ_vp * vec4(wp + vec3(0.0, 0.25, 0.0), 1.0);
}
)GLSL";

// The order of the motions matters: wildlife_motion works on the model-space position, the model
// matrix follows, and wind and water then add offsets in world space. Shadows, lighting and the
// clip position use the final wp and therefore agree with what is drawn. The normal goes through
// mat3(u_model) and isn't rebuilt from the waves, which holds for rotations and uniform scale, as
// the fragment stage normalizes it. A zero normal stays zero and marks the vertex as unlit. The
// phase is 0 here because there is no instance to vary it.
const char* const kArenaLitVs = R"GLSL(
void main() {
    float t = u_wind_time.w;
    float flex = material_flex(a_col.w), rest = material_rest(a_col.w);
    vec3 p = wildlife_motion(a_pos, flex, 0.0, t);
    vec3 wp = (u_model * vec4(p, 1.0)).xyz;
    wp += world_wind(wp, a_local_pos, flex, 0.0, u_wind_time);
    wp = water_motion(wp, a_local_pos, rest, a_normal, t, u_wind_time);
    v_world_pos = wp;
    v_normal = mat3(u_model) * a_normal;
    v_col = vec4(a_col.rgb, rest);
    v_local_pos = a_local_pos;
    pass_shadow_positions(wp);
    v_clip_pos = u_mvp * vec4(wp, 1.0);
    gl_Position = v_clip_pos;
    int k = gl_VertexID % 3;
    // The marker's w says "a triangle list" (1) against "an instance" (0).
    // It is written from the vertex id, never as a constant: the linker folds
    // a constant output into the fragment stage, and the two lit programs'
    // fragment stages would then differ, so a software renderer would compile
    // the large shared stage twice (about 2.7 s on two cores) where it
    // otherwise finds the first compile in its shader cache.
    v_bary = vec4(k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0, gl_VertexID >= 0 ? 1.0 : 0.0);
}
)GLSL";

// The three vectors i_m0 to i_m2 are the rows of a 3x4 matrix with the translation in w. With the
// row (2, 0, 0, 5), a local x of 1 becomes 2 + 5 = 7. The basis columns c0 to c2 are gathered
// across the rows; mixing rows and columns would apply the inverse rotation to the normals. The
// wind offset takes a_pos here where the arena stage passes a_local_pos, and the instance's phase
// keeps copies of one mesh from moving in step.
const char* const kInstancedLitVs = R"GLSL(
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_tint;
void main() {
    float t = u_wind_time.w;
    float flex = material_flex(a_col.w), rest = material_rest(a_col.w);
    // Wetness rides in the bone rest value for the fragment stage.
    if (rest < 0.0 && i_tint.w > 0.03) {
        float k = floor(15.0 * clamp(i_tint.w, 0.0, 1.0) + 0.5);
        if (k >= 1.0 && rest > -1.5) rest = -(-rest + 2.0 * k);
    }
    float phase = i_tint.w;
    vec3 p = wildlife_motion(a_pos, flex, phase, t);
    vec3 wp = vec3(dot(i_m0.xyz, p) + i_m0.w, dot(i_m1.xyz, p) + i_m1.w, dot(i_m2.xyz, p) + i_m2.w);
    wp += world_wind(wp, a_pos, flex, phase, u_wind_time);
    vec3 c0 = vec3(i_m0.x, i_m1.x, i_m2.x), c1 = vec3(i_m0.y, i_m1.y, i_m2.y), c2 = vec3(i_m0.z, i_m1.z, i_m2.z);
    vec3 nn = a_normal / vec3(max(dot(c0, c0), 1e-8), max(dot(c1, c1), 1e-8), max(dot(c2, c2), 1e-8));
    vec3 n = vec3(dot(i_m0.xyz, nn), dot(i_m1.xyz, nn), dot(i_m2.xyz, nn));
    v_world_pos = wp;
    v_normal = length(a_normal) < 0.1 ? vec3(0.0) : normalize(n);
    v_col = vec4(a_col.rgb * i_tint.rgb, rest);
    v_local_pos = a_local_pos;
    if (rest >= 35.6 && rest < 37.6) v_local_pos.z = i_tint.w;
    pass_shadow_positions(wp);
    v_clip_pos = u_mvp * vec4(wp, 1.0);
    gl_Position = v_clip_pos;
    // w 0, from the instance id (see the arena stage's marker).
    v_bary = vec4(a_pos, gl_InstanceID < 0 ? 1.0 : 0.0);
}
)GLSL";

// These are the helpers that main calls, and GLSL wants them declared before it. The binding
// numbers are texture units that the renderer has to fill to match; unit 4 isn't used here. The
// sampler2DShadow lookups return a compared result, 1 for lit and 0 for shadowed, with the
// reference depth as the third coordinate, so their textures need depth comparison enabled.
// clip_to_tex takes flip_v and clip01 so that the same shader serves either texture direction and
// either clip depth range.
const char* const kLitFs = R"GLSL(
layout(location = 8) in vec4 v_bary;
layout(location = 0) out vec4 frag_color;

layout(binding = 0) uniform sampler2DShadow u_sun_shadow_tex_u_shadow_smp;
layout(binding = 1) uniform sampler2DShadow u_torch_shadow_tex_u_shadow_smp;
layout(binding = 2) uniform sampler2DShadow u_sky_occ_tex_u_shadow_smp;
layout(binding = 3) uniform sampler2D u_light_data_tex_u_data_smp;
layout(binding = 5) uniform sampler2D u_caustics_tex_u_repeat_mip_smp;
layout(binding = 6) uniform sampler2D u_brdf_lut_tex_u_ibl_smp;
layout(binding = 7) uniform samplerCube u_sky_ibl_cube_u_ibl_smp;
layout(binding = 8) uniform sampler2D u_blue_noise_tex_u_bn_smp;
layout(binding = 9) uniform sampler2DArray u_proc_albedo_rough_arr_u_repeat_mip_smp;
layout(binding = 10) uniform sampler2DArray u_proc_normal_ao_arr_u_repeat_mip_smp;
layout(binding = 11) uniform sampler2D u_proc_foliage_cutout_tex_u_foliage_clamp_smp;
layout(binding = 12) uniform sampler2D u_proc_foliage_nta_tex_u_foliage_clamp_smp;

bool flip_v() { return u_arena_info.z > 0.5; }
bool clip01() { return u_arena_info.w > 0.5; }
int arena_id() { return int(u_arena_info.x + 0.5); }
bool crypt_like(int a) { return (a >= 3 && a <= 8) || a == 12; }
bool dungeon(int a) { return (a >= 5 && a <= 8) || a == 12; }
// The arena's water level, when it has one (far below -500 it has none).
bool has_water_level() { return u_cave_mouth_pos.w > -500.0; }
float water_level() { return has_water_level() ? u_cave_mouth_pos.w : 0.0; }
bool eye_under_water(int arena) { return has_water_level() && !crypt_like(arena) && u_eye_time.y < u_cave_mouth_pos.w; }

// The sky's reflected light along r (RGBM cube, blurrier levels for rougher
// surfaces), tinted and dimmed where little sky is seen.
vec3 sky_ibl(vec3 r, float roughness, vec3 tint, float refl_open) {
    vec4 s = textureLod(u_sky_ibl_cube_u_ibl_smp, r, 4.0 * clamp(roughness, 0.0, 1.0));
    vec3 c = s.rgb * (4.0 * s.a);
    c = mix(c, c * tint * 1.45, 0.36);
    return c * (0.02 + 0.98 * refl_open);
}
// The split-sum environment BRDF: x the scale, y the bias.
vec2 env_brdf(float nv, float roughness) {
    return texture(u_brdf_lut_tex_u_ibl_smp, vec2(clamp(nv, 0.01, 0.99), clamp(roughness, 0.04, 0.99))).rg;
}
// The two scrolling caustic patterns under water, combined (0 .. 1.42).
float caustic_at(vec3 p, vec3 n, float t) {
    vec2 q = p.xz + 0.16 * n.xz;
    float a = texture(u_caustics_tex_u_repeat_mip_smp, q * 0.165 + t * vec2(0.048, -0.036)).r;
    vec2 turned = vec2(dot(vec2(0.132, -0.098), q), dot(vec2(0.098, 0.132), q));
    float b = texture(u_caustics_tex_u_repeat_mip_smp, turned - t * vec2(0.041, 0.054) + vec2(0.37, 0.71)).g;
    return clamp((0.46 * a + 0.44 * b + 0.6608 * sqrt(a * b)) * 1.28, 0.0, 1.42);
}

// Sky exposure from the sky-occlusion map (1 outside interiors when unknown).
float sky_exposure(int arena) {
    float def = crypt_like(arena) ? 0.0 : 1.0;
    if (u_weather.w <= 0.5 || v_sky_occ_pos.w <= 0.0001) return def;
    vec3 tc = clip_to_tex(v_sky_occ_pos, flip_v(), clip01());
    if (tc.x < 0.005 || tc.x > 0.995 || tc.y < 0.005 || tc.y > 0.995 || tc.z < 0.0 || tc.z > 1.0) return def;
    float z = clamp(tc.z - 0.0045, 0.0001, 0.9999);
    const float o = 0.00341797;
    float e = 0.4 * texture(u_sky_occ_tex_u_shadow_smp, vec3(tc.xy, z));
    e += 0.15 * texture(u_sky_occ_tex_u_shadow_smp, vec3(clamp(tc.xy + vec2(o, o), 0.002, 0.998), z));
    e += 0.15 * texture(u_sky_occ_tex_u_shadow_smp, vec3(clamp(tc.xy + vec2(-o, o), 0.002, 0.998), z));
    e += 0.15 * texture(u_sky_occ_tex_u_shadow_smp, vec3(clamp(tc.xy + vec2(o, -o), 0.002, 0.998), z));
    e += 0.15 * texture(u_sky_occ_tex_u_shadow_smp, vec3(clamp(tc.xy + vec2(-o, -o), 0.002, 0.998), z));
    float edge = min(min(tc.x, 1.0 - tc.x), min(tc.y, 1.0 - tc.y));
    return mix(def, e, smoothstep(0.005, 0.065, edge));
}

// One cascade lookup: tile offset 0 (near) or 0.5 (far), filtered by level:
// nine taps on a disc turned by the blue noise, five in a cross, or four
// in a box. Every level's taps run through one loop with a single shadow
// lookup, since a software rasteriser turns each lookup written into
// sampling code of its own (and compiles this stage at the first frame).
const vec2 kDiscTaps[9] = vec2[9](vec2(0.0), vec2(-0.71, -0.58), vec2(0.64, -0.62), vec2(-0.68, 0.65), vec2(0.72, 0.54),
                                  vec2(0.0, -0.95), vec2(0.0, 0.95), vec2(-0.95, 0.0), vec2(0.95, 0.0));
const vec2 kCrossTaps[5] = vec2[5](vec2(0.0), vec2(0.5, 0.0), vec2(-0.5, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0));
float cascade_sample(vec3 tc, float offset, float bias) {
    float z = tc.z - bias;
    // One texel of a tile: half as wide in u, since a cascade takes half the atlas.
    vec2 texel = vec2(0.5 * u_shadow_texel.x, u_shadow_texel.x);
    float lvl = u_fx_flags.z;
    vec2 lo = vec2(offset + 0.0015, 0.0), hi = vec2(offset + 0.4985, 1.0);
    vec2 base = vec2(offset + 0.5 * tc.x, tc.y);
    bool disc = lvl >= 9.0, cross = !disc && lvl >= 5.0;
    mat2 rot = mat2(1.0);
    if (disc) {
        float a = 6.2831853 * textureLod(u_blue_noise_tex_u_bn_smp, gl_FragCoord.xy / 64.0, 0.0).r;
        rot = mat2(cos(a), sin(a), -sin(a), cos(a));
    }
    int count = disc ? 9 : cross ? 5 : 4;
    float s = 0.0;
    for (int i = 0; i < count; ++i) {
        vec2 off;
        float w = 1.0;
        if (disc) {
            off = rot * kDiscTaps[i] * 2.05 * texel;
        } else if (cross) {
            off = kCrossTaps[i] * texel;
            w = i == 0 ? 0.36 : 0.16;
        } else {
            off = vec2((i & 1) == 0 ? -0.25 : 0.25, (i & 2) == 0 ? -0.5 : 0.5) * texel;
        }
        s += w * texture(u_sun_shadow_tex_u_shadow_smp, vec3(clamp(base + off, lo, hi), z));
    }
    return disc ? s / 9.0 : cross ? s : 0.25 * s;
}

float key_visibility(vec3 n, vec3 l) {
    if (u_fx_flags.x <= 0.5) return 1.0;
    float slope = 1.0 + 1.5 * (1.0 - clamp(dot(n, l), 0.0, 1.0));
    vec3 nt = clip_to_tex(v_sun_near_pos, flip_v(), clip01());
    float near_res = 1.0, weight = 0.0;
    if (all(greaterThan(nt.xy, vec2(0.01))) && all(lessThan(nt.xy, vec2(0.99))) && nt.z >= 0.0 && nt.z <= 1.0) {
        weight = 1.0 - smoothstep(0.78, 0.98, 2.0 * max(abs(nt.x - 0.5), abs(nt.y - 0.5)));
        near_res = cascade_sample(nt, 0.0, u_shadow_texel.z * 0.85 * slope);
        if (weight >= 0.995) return near_res;
    }
    vec3 ft = clip_to_tex(v_sun_far_pos, flip_v(), clip01());
    float far_res = 1.0;
    if (all(greaterThan(ft.xy, vec2(0.005))) && all(lessThan(ft.xy, vec2(0.995))) && ft.z >= 0.0 && ft.z <= 1.0)
        far_res = cascade_sample(ft, 0.5, u_shadow_texel.z * max(1.8, u_wind_info.w) * slope);
    return mix(far_res, near_res, weight);
}

float blob_shadow(vec3 n, int kind) {
    float s = 1.0;
    if (u_blob_count.x <= 0.5 || kind == KIND_BONE || n.y <= 0.45) return s;
    int count = min(int(u_blob_count.x + 0.5), 8);
    for (int i = 0; i < count; ++i) {
        vec4 b = u_blob_pos[i];
        float dy = v_world_pos.y - b.y;
        if (dy <= -0.45 || dy >= 0.25) continue;
        s = min(s, mix(0.32, 1.0, smoothstep(0.25 * b.w, b.w, length(v_world_pos.xz - b.xz))));
    }
    return s;
}

// Screen gradients of the local and world positions, taken at the top of
// main where every pixel of a quad still runs.
vec3 g_dlx, g_dly, g_dwx, g_dwy;

// 1 - how much procedural detail of f cycles a metre along a position with
// these screen gradients would alias here: full below a quarter of a cycle
// a pixel, gone from three quarters. The inexpensive variants fade their
// noise towards its mean with it.
float detail_fade(vec3 dpx, vec3 dpy, float f) {
    return 1.0 - smoothstep(0.25, 0.75, f * max(length(dpx), length(dpy)));
}
float local_fade(float f) { return detail_fade(g_dlx, g_dly, f); }
float world_fade(float f) { return detail_fade(g_dwx, g_dwy, f); }
// The same with the fade's own start and end, in cycles a pixel.
float fade_between(vec3 dpx, vec3 dpy, float f, float a, float b) {
    return 1.0 - smoothstep(a, b, f * max(length(dpx), length(dpy)));
}
const float kNoiseMean = 0.5, kFbmMean = 0.46875;
// The cycles a metre at which the metal's inexpensive noise fades.
const float kMetalNoiseFade = 27.0;
// Dark glossy stone's fine ripple: the cycles a metre of its noise, and how
// far it leans the normal at most (at the High tier and above, near the eye).
const float kGlossyRippleFreq = 9.0, kGlossyRippleStrength = 0.065;
// The ripple's lean of n: three value noises of the world position, one
// across each pair of axes, centred and laid into the surface's plane, so
// that walls ripple as floors do; faded where the noise would alias.
vec3 glossy_ripple(vec3 n, float weight) {
    vec3 p = v_world_pos * kGlossyRippleFreq;
    vec3 g = vec3(vnoise(p.yz), vnoise(p.zx + 3.1), vnoise(p.xy + 7.7)) - kNoiseMean;
    g -= n * dot(g, n);
    return normalize(n + 2.0 * kGlossyRippleStrength * weight * world_fade(kGlossyRippleFreq) * g);
}

// One lookup of material layer L (albedo and roughness; normal and occlusion).
void layer_tap(float L, vec2 uv, vec2 gx, vec2 gy, out vec4 ar, out vec4 nao) {
    ar = textureGrad(u_proc_albedo_rough_arr_u_repeat_mip_smp, vec3(uv, L), gx, gy);
    nao = textureGrad(u_proc_normal_ao_arr_u_repeat_mip_smp, vec3(uv, L), gx, gy);
}

// Layer L projected along the three axes, weighted by |n|^4: the albedo and
// roughness, the occlusion in ao, and n bent by the projected tangent normals.
// The three axis lookups of a projection: along x (zy) from layer Ls.x at
// scale s0, along y (xz) from Ls.y at s1, along z (xy) from Ls.z at s2.
struct AxisTaps {
    vec4 arx, nx, ary, ny, arz, nz;
};
AxisTaps axis_taps(vec3 Ls, vec3 p, vec3 dpx, vec3 dpy, vec3 s0, vec3 s1, vec3 s2) {
    AxisTaps a;
    layer_tap(Ls.x, (p * s0).zy, (dpx * s0).zy, (dpy * s0).zy, a.arx, a.nx);
    layer_tap(Ls.y, (p * s1).xz, (dpx * s1).xz, (dpy * s1).xz, a.ary, a.ny);
    layer_tap(Ls.z, (p * s2).xy, (dpx * s2).xy, (dpy * s2).xy, a.arz, a.nz);
    return a;
}
// The taps of one layer projected along the three axes, weighted by |n|^4.
vec4 triplanar_mix(AxisTaps a, inout vec3 n, float strength, out float ao) {
    vec3 w = n * n;
    w *= w;
    w /= max(w.x + w.y + w.z, 1e-5);
    vec4 arx = a.arx, nx = a.nx, ary = a.ary, ny = a.ny, arz = a.arz, nz = a.nz;
    vec2 tx = nx.xy * 2.0 - 1.0, ty = ny.xy * 2.0 - 1.0, tz = nz.xy * 2.0 - 1.0;
    n = normalize(n + strength * (w.x * vec3(0.0, tx.y, tx.x) + w.y * vec3(ty.x, 0.0, ty.y) + w.z * vec3(tz.x, tz.y, 0.0)));
    ao = w.x * nx.a + w.y * ny.a + w.z * nz.a;
    return w.x * arx + w.y * ary + w.z * arz;
}
vec4 triplanar(float L, vec3 p, vec3 dpx, vec3 dpy, inout vec3 n, float strength, out float ao) {
    return triplanar_mix(axis_taps(vec3(L), p, dpx, dpy, vec3(1.0), vec3(1.0), vec3(1.0)), n, strength, ao);
}
vec4 triplanar_local(float L, vec3 s, inout vec3 n, float strength, out float ao) {
    return triplanar(L, v_local_pos * s, g_dlx * s, g_dly * s, n, strength, ao);
}
vec4 triplanar_world(float L, float s, inout vec3 n, float strength, out float ao) {
    return triplanar(L, v_world_pos * s, g_dwx * s, g_dwy * s, n, strength, ao);
}

// A tangent-space normal (xy) of a map at the local xy, applied in the
// cotangent frame of that map.
vec3 uv_frame_normal(vec3 n, vec2 tn, float strength) {
    vec3 dp2perp = cross(g_dwy, n), dp1perp = cross(n, g_dwx);
    vec3 T = dp2perp * g_dlx.x + dp1perp * g_dly.x, B = dp2perp * g_dlx.y + dp1perp * g_dly.y;
    float inv = inversesqrt(max(max(dot(T, T), dot(B, B)), 1e-12));
    return normalize(n + strength * (T * inv * tn.x + B * inv * tn.y));
}
// Layer L at the local xy as a UV map.
vec4 uv_mapped(float L, inout vec3 n, float strength, out float ao) {
    vec4 ar, nao;
    layer_tap(L, v_local_pos.xy, g_dlx.xy, g_dly.xy, ar, nao);
    n = uv_frame_normal(n, nao.xy * 2.0 - 1.0, strength);
    ao = nao.a;
    return ar;
}
// Leafy plants and foliage cards take the colour of a fire or aether island.
vec3 biome_plant_tint(vec3 base, bool card) {
    float b = u_pal_fog.w;
    if (b >= 2.5 && b < 3.5) return card ? mix(base, vec3(0.28, 0.16, 0.10), 0.48) : mix(base, vec3(0.18, 0.13, 0.10), 0.45);
    if (b >= 3.5) return card ? mix(base, vec3(0.28, 0.20, 0.42), 0.4) : mix(base, vec3(0.22, 0.16, 0.32), 0.38);
    return base;
}

// The tints of the three UV-mapped textured materials (bands 20, 22, 24):
// their layer's albedo takes over from the tint as detail rises.
const vec3 kTexturedTints[3] = vec3[3](vec3(0.32, 0.27, 0.22), vec3(0.36, 0.25, 0.19), vec3(0.74, 0.72, 0.68));
// The even band a textured material's rest value lies in (20 ... 44).
int textured_band(float rest) { return int(floor((rest + 0.4) * 0.5)) * 2; }

vec3 modulate(vec3 base, vec3 albedo, vec3 R, float lo, float hi, float k, float detail) {
    return mix(base, base * clamp(albedo / R, vec3(lo), vec3(hi)), k * detail);
}

// How the first layer of a textured surface is looked up: projected along
// the local or the world axes, as a UV map at the local xy, or by the
// surface's own taps (masonry).
const int TAP_NONE = 0, TAP_LOCAL = 1, TAP_WORLD = 2, TAP_UV = 3, TAP_OWN = 4;

// The textured variants of the surface kinds (false for a kind without one:
// its inexpensive variant runs instead). Every kind goes through the same
// lookups, its own layer and then the moss over it, each written once: a
// software rasteriser turns each texture call site into sampling code of
// its own, and one site a kind made this stage slow to compile.
bool textured_surface(int kind, float rest, float detail, int arena, inout vec3 n, inout vec3 base, inout float ao,
                      inout float roughness, inout float spec_pow, inout float spec_str) {
    float lao;
    vec3 moss_n = n;
    int band = textured_band(rest);
    bool rope = band == 38, mossy = kind == KIND_MOSSY;
    int ri = mossy ? 0 : clamp((band - 26) / 2, 0, 4);
    // 1. The kind's layer: which, mapped how, at what scale and strength.
    int tap = TAP_NONE;
    float L = 0.0, strength = 0.0;
    vec3 s = vec3(1.0);
    if (kind == KIND_BONE) {
        tap = TAP_LOCAL; L = 13.0; s = vec3(3.8, 2.4, 3.8); strength = 0.62;
    } else if (kind == KIND_METAL) {
        tap = TAP_LOCAL; L = 14.0; s = vec3(2.2); strength = 0.72;
    } else if (kind == KIND_WOOD) {
        tap = TAP_LOCAL; L = 11.0; s = vec3(0.85, 0.55, 0.85); strength = 0.78;
    } else if (kind == KIND_CLOTH || kind == KIND_CLOTH2) {
        tap = TAP_LOCAL; L = 17.0; s = vec3(3.4); strength = 0.55;
    } else if (kind == KIND_TEXTURED && band <= 24) {
        tap = TAP_UV; L = 7.0 + float((band - 20) / 2); strength = 0.85;
    } else if (kind == KIND_ROCK || kind == KIND_MOSSY) {
        const float layers[5] = float[5](1.0, 2.0, 3.0, 4.0, 0.0);
        tap = TAP_WORLD;
        L = mossy ? 1.0 : layers[ri];
        s = vec3(mossy ? 1.55 : max(0.35, 0.85 * v_local_pos.z));
        strength = mossy ? 0.72 : 0.86;
    } else if (kind == KIND_TEXTURED && band == 42) {
        tap = TAP_LOCAL; L = 16.0; s = vec3(3.6); strength = 0.72;
    } else if (kind == KIND_TEXTURED) {
        L = rope ? 10.0 : 12.0;
        if (v_local_pos.z > 0.5) {
            tap = TAP_UV; strength = rope ? 0.92 : 0.65;
        } else {
            tap = TAP_LOCAL; s = vec3(rope ? 6.0 : 2.8); strength = rope ? 0.85 : 0.62;
        }
    } else if (kind == KIND_MASONRY) {
        tap = TAP_OWN;
    }
    if (tap == TAP_NONE) return false;
    vec4 ar = vec4(0.0);
    AxisTaps at;
    if (tap == TAP_UV) {
        ar = uv_mapped(L, n, strength, lao);
    } else {
        // Masonry's own taps ride the same three: its walls (layer 15 at
        // 0.58 a metre) along x and z, its tops (layer 3 at 0.62) along y.
        bool local = tap == TAP_LOCAL, own = tap == TAP_OWN;
        vec3 q = local ? v_local_pos : v_world_pos, qx = local ? g_dlx : g_dwx, qy = local ? g_dly : g_dwy;
        vec3 side = own ? vec3(0.58) : s;
        at = axis_taps(own ? vec3(15.0, 3.0, 15.0) : vec3(L), q, qx, qy, side, own ? vec3(0.62) : s, side);
        if (!own) ar = triplanar_mix(at, n, strength, lao);
    }
    // 2. The kind's use of it; a moss weight above 0.001 lays moss over it.
    float moss_w = 0.0, moss_scale = 1.25, moss_strength = 0.0, moss_k = 0.82;
    bool moss_bends = false;
    if (kind == KIND_BONE) {
        base = modulate(base, ar.rgb, vec3(0.75, 0.70, 0.60), 0.66, 1.26, 0.9, detail);
        ao *= mix(1.0, 0.74 + 0.26 * lao, detail);
    } else if (kind == KIND_METAL) {
        base = modulate(base, ar.rgb, vec3(0.56, 0.58, 0.61), 0.58, 1.42, 0.92, detail);
        roughness = max(0.35, mix(0.44, ar.a, detail));
        spec_pow = mix(12.5, 6.5, (roughness - 0.35) / 0.55);
        // The highlight keeps the inexpensive noise's fade where that is
        // the larger (a grazing plate near the detail distance's edge).
        spec_str = 0.068 * (0.4 + 0.6 * max(local_fade(kMetalNoiseFade), detail));
    } else if (kind == KIND_WOOD) {
        base = modulate(base, ar.rgb, vec3(0.41, 0.31, 0.21), 0.24, 1.45, 0.92, detail);
        float r = max(0.38, ar.a);
        spec_pow = mix(12.0, 7.0, (r - 0.38) / 0.52);
        spec_str = mix(0.018, 0.046 * (1.15 - r), detail);
    } else if (kind == KIND_CLOTH || kind == KIND_CLOTH2) {
        base = modulate(base, ar.rgb, vec3(0.64, 0.61, 0.55), 0.68, 1.32, 0.88, detail);
        spec_pow = 8.0;
    } else if (kind == KIND_TEXTURED && band <= 24) {
        int i = (band - 20) / 2;
        base = mix(kTexturedTints[i] * base, ar.rgb * base, detail);
        moss_w = 0.55 * smoothstep(0.5, 0.9, n.y) * (1.0 - smoothstep(0.0, 0.5, abs(v_local_pos.z))) * detail;
        spec_pow = 8.5;
        spec_str = 0.015 * detail;
    } else if (kind == KIND_ROCK || kind == KIND_MOSSY) {
        const vec3 refs[5] = vec3[5](vec3(0.52, 0.51, 0.49), vec3(0.5, 0.5, 0.48), vec3(0.58, 0.55, 0.49),
                                     vec3(0.26, 0.27, 0.29), vec3(0.11, 0.12, 0.14));
        base = modulate(base, ar.rgb, refs[ri], 0.52, 1.52, 0.94, detail);
        if (!mossy) base = mix(base, 1.18 * base + vec3(0.03, 0.03, 0.025), 0.42 * clamp(v_local_pos.x, 0.0, 1.0) * detail);
        float r = ar.a;
        spec_pow = mix(12.0, 8.0, (r - 0.36) / 0.55);
        spec_str = 0.032 * (1.15 - r) * detail;
        if (!crypt_like(arena)) {
            float term = smoothstep(0.42, 0.74, fbm4(v_world_pos.xz * 1.35 + v_world_pos.y * 0.75));
            float height = clamp(v_local_pos.y, 0.0, 1.0);
            if (mossy) {
                term = clamp(0.65 * term + 0.75 * v_local_pos.x, 0.0, 1.0);
                height = 0.78 * smoothstep(0.18, 0.88, v_local_pos.z);
            }
            moss_w = clamp(smoothstep(0.35, 0.72, n.y) * term * height * 1.35, 0.0, 0.88) * detail;
            moss_strength = 0.65;
            moss_bends = true;
        }
    } else if (kind == KIND_TEXTURED && band == 42) {
        base = modulate(base, ar.rgb, vec3(0.34, 0.22, 0.14), 0.52, 1.45, 0.92, detail);
        spec_pow = 10.5;
        spec_str = 0.042 * detail;
    } else if (kind == KIND_TEXTURED) {
        base = rope ? modulate(base, ar.rgb, vec3(0.56, 0.45, 0.29), 0.28, 1.45, 0.92, detail)
                    : modulate(base, ar.rgb, vec3(0.65, 0.53, 0.36), 0.58, 1.36, 0.92, detail);
        spec_pow = rope ? 8.5 : 11.0;
        spec_str = (rope ? 0.022 : 0.038) * detail;
    } else {
        // Masonry walls: layer 15 on the two vertical projections.
        vec2 w = n.xz * n.xz;
        w = w * w * w;
        w /= max(w.x + w.y, 1e-5);
        vec4 arx = at.arx, nx = at.nx, arz = at.arz, nz = at.nz;
        vec3 wall = w.x * arx.rgb + w.y * arz.rgb;
        vec2 tx = nx.xy * 2.0 - 1.0, tz = nz.xy * 2.0 - 1.0;
        vec3 wall_n = normalize(n + 0.84 * (w.x * vec3(0.0, tx.y, tx.x) + w.y * vec3(tz.x, tz.y, 0.0)));
        vec3 wall_base = modulate(base, wall, vec3(0.48, 0.46, 0.42), 0.6, 1.4, 0.92, detail);
        // Tops: banded stone and a running-bond paving.
        vec4 art = at.ary, nat = at.ny;
        vec2 tt = nat.xy * 2.0 - 1.0;
        vec3 top_n = normalize(n + 0.58 * vec3(tt.x, 0.0, tt.y));
        vec3 top_base = modulate(base, art.rgb, vec3(0.58, 0.55, 0.49), 0.62, 1.32, 1.0, detail);
        vec2 q = v_world_pos.xz * vec2(0.606061, 0.869565);
        q.x += 0.5 * mod(floor(q.y), 2.0);
        vec2 f = fract(q), cell = floor(q);
        float edge = min(min(f.x, 1.0 - f.x) * 1.65, min(f.y, 1.0 - f.y) * 1.15);
        float fade = 1.0 - smoothstep(0.1, 0.5, max(length(g_dwx.xz), length(g_dwy.xz)));
        float mortar = 1.0 - smoothstep(0.01, 0.038, edge + 0.01 * (vnoise(v_world_pos.xz * 7.0) - 0.5));
        top_base *= mix(1.0, (0.94 + 0.12 * hash21(cell)) * (1.0 - 0.45 * mortar), fade);
        float top = smoothstep(0.62, 0.74, abs(n.y));
        base = mix(wall_base, top_base, top);
        n = normalize(mix(wall_n, top_n, top));
        if (!crypt_like(arena)) {
            moss_w = 0.42 * smoothstep(0.35, 0.76, n.y) * smoothstep(0.52, 0.8, fbm4(v_world_pos.xz * 1.4)) * detail;
            moss_scale = 1.2;
            moss_k = 0.8;
        }
        spec_pow = 9.5;
        spec_str = 0.024 * detail;
    }
    // 3. The moss.
    if (moss_w > 0.001) {
        vec3 mn = moss_n;
        vec4 moss = triplanar_world(6.0, moss_scale, mn, moss_strength, lao);
        base = mix(base, moss_k * moss.rgb, moss_w);
        if (moss_bends) n = normalize(mix(n, mn, 0.75 * moss_w));
    }
    return true;
}

// See-through dither: while the camera follows the warrior, what stands
// between the eye and its focus (upright faces, within 0.56 m of the line of
// sight) is thinned by a 4x4 ordered pattern, wholly within 0.16 m of it.
// Bones, water and the second cloth band keep whole.
const float kSeeThroughBayer[16] = float[16](1.0, 17.0, 5.0, 21.0, 25.0, 9.0, 29.0, 13.0, 7.0, 23.0, 3.0, 19.0, 31.0,
                                             15.0, 27.0, 11.0);
bool see_through_dither(int kind, vec3 eye, vec3 n) {
    if (u_cam_focus.w <= 0.5 || kind == KIND_BONE || kind == KIND_WATER || kind == KIND_CLOTH2) return false;
    vec3 ray = u_cam_focus.xyz - eye;
    float reach = length(ray);
    if (reach <= 0.75) return false;
    ray /= reach;
    vec3 d = v_world_pos - eye;
    float along = dot(d, ray);
    float off = length(d - ray * along);
    if (along < 0.15 || along > reach - 0.38 || n.y >= 0.75 || off >= 0.56) return false;
    ivec2 px = ivec2(gl_FragCoord.xy) & 3;
    return smoothstep(0.16, 0.56, off) < kSeeThroughBayer[px.x + 4 * px.y] / 32.0;
}

// The point shadow of a light in slot 0-3 of the atlas (1 = lit).
float point_shadow(vec3 light_pos, float radius, float slot, float weight, vec3 n) {
    vec3 dir = v_world_pos - light_pos;
    float dist = length(dir);
    if (dist >= 0.98 * max(radius, 1.5) || dist < 0.28) return 1.0;
    dir /= dist;
    vec3 a = abs(dir);
    int face = a.x >= a.y && a.x >= a.z ? (dir.x >= 0.0 ? 0 : 1) : a.y >= a.z ? (dir.y >= 0.0 ? 2 : 3) : (dir.z >= 0.0 ? 4 : 5);
    int s = int(slot + 0.5);
    int col = 64 + 4 * (s * 6 + face);
    mat4 m = mat4(texelFetch(u_light_data_tex_u_data_smp, ivec2(col, 15), 0),
                  texelFetch(u_light_data_tex_u_data_smp, ivec2(col + 1, 15), 0),
                  texelFetch(u_light_data_tex_u_data_smp, ivec2(col + 2, 15), 0),
                  texelFetch(u_light_data_tex_u_data_smp, ivec2(col + 3, 15), 0));
    float k = 1.0 - clamp(dot(n, -dir), 0.0, 1.0);
    vec3 p = v_world_pos + n * (0.03 + 0.07 * k) - dir * (0.05 + 0.14 * k + 0.0038 * dist);
    vec3 tc = clip_to_tex(m * vec4(p, 1.0), flip_v(), clip01());
    if (tc.z < 0.0 || tc.z > 1.0) return 1.0;
    float fw = u_shadow_texel.y, rh = u_shadow_texel.w;
    vec2 texel = vec2(fw / 340.0, rh / 512.0);
    vec2 lo = vec2(float(face) * fw, float(s) * rh) + 1.5 * texel;
    vec2 hi = vec2(float(face + 1) * fw, float(s + 1) * rh) - 1.5 * texel;
    vec2 uv = vec2(float(face) * fw, float(s) * rh) + tc.xy * vec2(fw, rh);
    float sh = 0.4 * texture(u_torch_shadow_tex_u_shadow_smp, vec3(clamp(uv, lo, hi), tc.z));
    sh += 0.15 * texture(u_torch_shadow_tex_u_shadow_smp, vec3(clamp(uv + texel, lo, hi), tc.z));
    sh += 0.15 * texture(u_torch_shadow_tex_u_shadow_smp, vec3(clamp(uv - texel, lo, hi), tc.z));
    sh += 0.15 * texture(u_torch_shadow_tex_u_shadow_smp, vec3(clamp(uv + vec2(texel.x, -texel.y), lo, hi), tc.z));
    sh += 0.15 * texture(u_torch_shadow_tex_u_shadow_smp, vec3(clamp(uv + vec2(-texel.x, texel.y), lo, hi), tc.z));
    sh = mix(1.0, sh, smoothstep(0.45, 1.05, length(v_world_pos.xz - light_pos.xz)));
    return mix(1.0, sh, clamp(weight, 0.0, 1.0));
}

// The tile lists of dynamic lights.
void dynamic_lights(vec3 n, vec3 v, int kind, float spec_pow, float spec_str, float wet, inout vec3 diffuse,
                    inout vec3 back, inout vec3 spec, inout vec3 wet_refl, inout int walked) {
    int count = int(u_blob_count.y + 0.5);
    if (count <= 0) return;
    vec3 r = reflect(-v, n);
    int tile_index = light_tile_of(v_clip_pos);
    for (int slot = 0; slot < 48; ++slot) {
        vec4 pr, yr;
        vec3 rad;
        float d;
        int hit = tile_light_at(u_light_data_tex_u_data_smp, tile_index, slot, count, v_world_pos, pr, yr, rad, d);
        if (hit < 0) break;
        // Every light of the tile's list is walked, whether or not it
        // reaches this fragment: the heat view counts the tile's lights.
        ++walked;
        if (hit == 0) continue;
        vec3 dl = pr.xyz - v_world_pos;
        float shadow_slot = floor(yr.z + 0.5);
        if (yr.z >= -0.25 && shadow_slot <= 3.0 && u_fx_flags.y > 0.5 && yr.w > 0.005)
            rad *= point_shadow(pr.xyz, pr.w, shadow_slot, yr.w, n);
        vec3 l = dl / max(d, 1e-4);
        float ndl = dot(n, l);
        float term = kind == KIND_BONE ? max(0.0, (ndl + 0.22) / 1.22)
                     : (kind == KIND_CLOTH || kind == KIND_CLOTH2 || kind == KIND_LEAFY || kind == KIND_FOLIAGE)
                         ? max(0.0, (ndl + 0.3) / 1.3) : max(0.0, ndl);
        diffuse += rad * term;
        // n.v held at 0 or more, as for the key light's rim: a back face
        // drawn without culling must not rim sixteen times over.
        back += rad * pow(1.0 - max(dot(n, v), 0.0), 4.0) * max(0.0, -dot(l, v)) * 0.55;
        if (spec_str > 0.001 && term > 0.0) spec += rad * pow(max(dot(n, normalize(l + v)), 0.0), spec_pow) * spec_str;
        if (wet > 0.01) wet_refl += rad * pow(max(dot(r, l), 0.0), 12.0) * 0.65;
    }
}

vec3 apply_fog(vec3 colour, int arena, float L, float open, vec3 diffuse, int kind) {
    if (kind != KIND_WATER && eye_under_water(arena)) {
        float mean_depth = water_level() - 0.5 * (u_eye_time.y + v_world_pos.y);
        vec3 murk = mix(vec3(0.056, 0.265, 0.345) * max(0.35, open), vec3(0.005, 0.02, 0.048), smoothstep(9.0, 32.0, mean_depth)) +
                    0.035 * min(diffuse, vec3(0.6));
        return colour * exp(-vec3(0.055, 0.019, 0.013) * L) + murk * clamp(1.0 - exp(-0.028 * L), 0.0, 0.92);
    }
    bool pal = u_pal_key.w > 0.5;
    float fd = pal ? clamp(u_pal_fill.w, 0.15, 1.5) : 1.0;
    float sf = 1.0 + 0.42 * u_weather.x;
    float y = v_world_pos.y;
    float gm = u_arena_info.y >= 1.5 ? 0.72 + 0.28 * fbm4(v_world_pos.xz * 0.16 + u_eye_time.w * vec2(0.018, -0.013)) : 1.0;
    float nearf = smoothstep(1.2, 2.6, L);
    float mist_on = u_arena_info.y >= 1.5 ? 1.0 : 0.0;
    vec3 fog;
    float amount;
    if (dungeon(arena)) {
        fog = vec3(0.004, 0.004, 0.006) + 0.03 * diffuse;
        amount = clamp((L - 14.0) / 28.0, 0.0, 0.94) * fd;
        if (arena == 6) amount = max(amount, 1.0 - smoothstep(-5.5, -1.2, y));
        amount = max(amount, (1.0 - smoothstep(-0.2, 0.58, y - u_studio_preview.w)) * 0.16 * gm * nearf * mist_on);
        amount = min(amount, 0.96);
    } else if (arena == 3 || arena == 4) {
        fog = vec3(0.004, 0.003, 0.004) + 0.03 * diffuse;
        amount = max(clamp((L - 12.0) / 24.0, 0.0, 0.95), (1.0 - smoothstep(0.0, 0.58, y)) * 0.15 * gm * nearf * mist_on);
        amount = min(amount, 0.96);
    } else if (arena == 1) {
        fog = vec3(0.012, 0.014, 0.022);
        amount = max(max(0.92 * smoothstep(14.2, 20.2, length(v_world_pos.xz)), 1.0 - smoothstep(-3.5, -0.2, y)),
                     max(clamp((L - 20.0) / 28.0, 0.0, 1.0), 0.14 * mist_on));
        amount = min(amount, 1.0);
    } else if (arena == 2) {
        fog = mix(vec3(0.003, 0.003, 0.005), pal ? u_pal_fog.rgb : vec3(0.045, 0.055, 0.095), open);
        amount = clamp((L - mix(18.0, 44.0, open)) * fd * sf / mix(36.0, 135.0, open), 0.0, 0.92);
        if (length(v_world_pos.xz) < 62.0 && v_world_pos.z < 52.0) amount = max(amount, 1.0 - smoothstep(-9.5, -5.2, y));
        amount = max(amount, (1.0 - smoothstep(-0.35, 0.58, y + 0.35)) * 0.16 * gm * nearf * open * mist_on);
        amount = min(amount, 0.94);
    } else if (arena == 11) {
        fog = mix(vec3(0.004, 0.004, 0.006), pal ? u_pal_fog.rgb : vec3(0.045, 0.062, 0.072), open);
        amount = max(clamp((L - 38.0) * fd * sf / 110.0, 0.0, 0.88),
                     (1.0 - smoothstep(0.0, 0.62, y)) * 0.15 * fd * gm * nearf * open * mist_on);
        amount = min(amount, 0.92);
    } else if (arena == 9) {
        fog = vec3(0.04, 0.068, 0.115);
        amount = clamp((L - 480.0) * sf / 1450.0, 0.0, 0.86);
    } else if (arena == 10 || arena == 13) {
        fog = vec3(0.1, 0.16, 0.21) * open;
        amount = clamp((L - 34.0) * sf / 64.0, 0.0, 0.88);
    } else {
        fog = vec3(0.08, 0.09, 0.13) * open;
        amount = clamp((L - 18.0) / 36.0, 0.0, 0.88);
    }
    return mix(colour, fog, amount);
}

float segment_distance(vec3 p, vec3 a, vec3 b) {
    vec3 ab = b - a;
    float h = clamp(dot(p - a, ab) / max(dot(ab, ab), 1e-6), 0.0, 1.0);
    return length(p - a - ab * h);
}

// How much sky a place sees (1 in the open), lowered inside the fixed
// interiors of the graveyard hub and inside an island's cave mouth.
float openness(int arena, float exposure, bool occ_valid) {
    vec3 p = v_world_pos;
    if (crypt_like(arena)) return occ_valid ? min(0.85 * exposure, 0.85) : 0.0;
    float open = 1.0;
    if (arena == 2) {
        if (p.x > -47.0 && p.x < -4.5 && p.z > 4.0 && p.z < 46.5 && p.y < 19.5) {
            const vec3 path[12] = vec3[12](vec3(-6.0, 13.6, 38.0), vec3(-14.0, 12.55, 37.6), vec3(-22.5, 11.4, 34.0),
                                           vec3(-29.0, 10.15, 26.5), vec3(-30.5, 8.9, 17.0), vec3(-25.5, 7.7, 9.5),
                                           vec3(-17.0, 6.55, 9.0), vec3(-11.5, 5.45, 16.0), vec3(-13.0, 4.3, 26.0),
                                           vec3(-20.5, 3.1, 35.5), vec3(-31.5, 1.85, 41.2), vec3(-43.5, 0.8, 41.8));
            vec3 q = p - vec3(0.0, 1.85, 0.0);
            float D = length(q - vec3(-15.65, 5.85, 26.35));
            for (int i = 0; i < 11; ++i) D = min(D, segment_distance(q, path[i], path[i + 1]));
            if (D < 4.5) {
                float upper = p.y >= 10.5 ? 1.0 : 0.0;
                open = min(open, 1.0 - 0.99 * (1.0 - smoothstep(2.9, 4.5, D)) * (1.0 - smoothstep(-11.5, -5.5, p.x) * upper));
            }
        }
        // The great hall: as dim as the small rooms inside, its walls and
        // roof fading in over 2.5 m, the lowering 16% weaker towards the
        // west end.
        if (p.x > -122.0 && p.x < -33.0 && p.z > 5.0 && p.z < 68.5 && p.y < 24.5) {
            float wall = min(min(p.x + 122.0, -33.0 - p.x), min(min(p.z - 5.0, 68.5 - p.z), 24.5 - p.y));
            float inside = smoothstep(0.0, 2.5, wall);
            float west = clamp((-33.0 - p.x) / 89.0, 0.0, 1.0);
            open = min(open, 1.0 - 0.94 * inside * (1.0 - 0.16 * west));
        }
        if (p.x > -66.0 && p.x < -50.0 && p.z > -8.0 && p.z < 11.5 && p.y < 8.5) open = min(open, 0.015);
        if (abs(p.x + 72.0) < 1.325 && abs(p.z + 9.5) < 1.325 && p.y > 33.4 && p.y < 38.65) open = min(open, 0.06);
        const vec2 rooms[3] = vec2[3](vec2(-10.0, 58.0), vec2(-19.5, 58.0), vec2(-28.5, 56.5));
        for (int i = 0; i < 3; ++i)
            if (abs(p.x - rooms[i].x) < 1.325 && abs(p.z - rooms[i].y) < 1.325 && p.y > 0.1 && p.y < 3.98)
                open = min(open, 0.06);
    } else if (arena == 11) {
        vec3 d = p - u_cave_mouth_pos.xyz;
        if (abs(d.x) < 7.5 && d.z > -16.0 && d.z < 1.2 && d.y > -1.0 && d.y < 4.5)
            open = min(open, 1.0 - 0.97 * (1.0 - smoothstep(-3.6, 1.2, d.z)));
    }
    return open;
}

// Accumulated glow of a point P along the view ray (four jittered steps).
float shaft_glow(vec3 P, vec3 scale, float radius, float k, float ray_len, vec3 dir) {
    vec3 eye = u_eye_time.xyz;
    float tc = clamp(dot(P - eye, dir), 0.0, ray_len);
    if (length((eye + dir * tc - P) * scale) > radius) return 0.0;
    float jitter = textureLod(u_blue_noise_tex_u_bn_smp, gl_FragCoord.xy / 64.0, 0.0).g;
    float acc = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec3 q = eye + dir * ray_len * (float(i) + jitter) / 4.0;
        acc += exp(-k * length((q - P) * scale));
    }
    return 0.25 * acc;
}

vec3 light_shafts(int arena, float open, float L, vec3 v) {
    if (u_arena_info.y < 2.5 || u_fx_flags.w <= 0.0 || L <= 0.5) return vec3(0.0);
    float ray = min(L, 68.0);
    vec3 dir = -v;
    vec3 add = vec3(0.0);
    if ((arena == 2 || arena == 9) && open > 0.05) {
        vec3 P = arena == 9 ? vec3(18.5, 22.25, 62.5) : vec3(18.5, 13.7, 62.5);
        vec3 c = u_pal_key.w > 0.5 ? 0.52 * u_pal_accent.rgb : vec3(0.1, 0.52, 0.3);
        add += c * shaft_glow(P, vec3(1.0), 22.0, 0.13, ray, dir) * clamp(0.028 * ray, 0.0, 1.0) * open * 0.38;
    }
    if (arena == 2 && open < 0.5)
        add += vec3(0.18, 0.28, 0.44) * shaft_glow(vec3(-106.0, 9.5, 34.0), vec3(0.35, 0.55, 0.45), 11.0, 0.25, ray, dir) *
               clamp(0.035 * ray, 0.0, 1.0) * 0.32;
    if (crypt_like(arena) && u_torch_focus.w > 0.5)
        add += vec3(0.85, 0.44, 0.14) * shaft_glow(u_torch_focus.xyz, vec3(1.0), 7.5, 0.48, ray, dir) *
               clamp(0.075 * ray, 0.0, 1.0) * 0.22;
    return add;
}

)GLSL";

// The steps of main depend on their order. The gradients come first, since the helpers read them.
// Next the material sets colour, normal and highlight, water replaces them, and rain and fire
// change the result. Only then is light gathered, because dynamic_lights needs the final normal,
// spec_pow, spec_str and wet. The caustic light under water needs the dynamic lights' diffuse, so
// it follows them. Embers and shafts are added before the fog and are dimmed by it. Unlit surfaces
// leave at the top and get no fog, dither or debug view.
const char* const kLitFsMain = R"GLSL(
void main() {
    float t = u_eye_time.w;
    g_dlx = dFdx(v_local_pos), g_dly = dFdy(v_local_pos), g_dwx = dFdx(v_world_pos), g_dwy = dFdy(v_world_pos);
    if (length(v_normal) < 0.1) {
        // Unlit emissive: alpha 0 keeps ambient occlusion off it. The
        // viewer's own sail is drawn blended after the opaque groups, where
        // alpha is its cover: glowing (the wind warp's cloth) it keeps the
        // see-through share a lit own sail has, not none.
        frag_color = vec4(v_col.rgb * max(1.0, u_fx_flags.w), material_kind(v_col.w) == KIND_CLOTH2 ? 0.3 : 0.0);
        return;
    }
    vec3 n = normalize(v_normal);
    float rest = v_col.w;
    int kind = material_kind(rest);
    // Alpha-cut foliage: the atlas's coverage cuts the card's holes (the
    // fragment is dropped at the end: a discard this early makes the
    // software rasteriser's shader compiler take minutes over the loops below).
    vec4 fol_cut = vec4(1.0), fol_nta = vec4(0.5, 0.5, 0.0, 1.0);
    if (kind == KIND_FOLIAGE) {
        fol_cut = textureGrad(u_proc_foliage_cutout_tex_u_foliage_clamp_smp, v_local_pos.xy, g_dlx.xy, g_dly.xy);
        fol_nta = textureGrad(u_proc_foliage_nta_tex_u_foliage_clamp_smp, v_local_pos.xy, g_dlx.xy, g_dly.xy);
        if (!gl_FrontFacing) n = -n;  // cards are seen from both sides
    }
    float ao = material_ao(rest, kind);
    int arena = arena_id();
    vec3 eye = u_eye_time.xyz;
    float L = length(eye - v_world_pos);
    vec3 v = (eye - v_world_pos) / max(L, 1e-4);
    // In the open ocean, low blue surfaces of no other kind take the water's shading.
    bool other_kind = kind == KIND_BONE || kind == KIND_WOOD || kind == KIND_METAL || kind == KIND_CLOTH || kind == KIND_CLOTH2;
    if (arena == 9 && !other_kind && v_world_pos.y < -0.05 && v_col.b > v_col.r + 0.06) kind = KIND_WATER;
    bool see_through = see_through_dither(kind, eye, n);
    Water ws = Water(n, vec3(0.0), 0.0, 1.0, 12.5, 0.0, 0.0, 0.0, 0.0, false, false, false);
    // Surface by kind (the inexpensive variants).
    vec3 base = v_col.rgb;
    float spec_pow = 10.0, spec_str = 0.0, wet = 0.0, alpha = 1.0, translucency = 0.22, roughness = 0.42;
    float nearw = 1.0 - smoothstep(14.0, 36.0, L);
    float detail = (1.0 - smoothstep(28.0, 42.0, L)) * smoothstep(0.04, 0.3, abs(dot(n, v)));
    bool textured = detail > 0.01 && u_arena_info.y >= 0.5 &&
                    textured_surface(kind, rest, detail, arena, n, base, ao, roughness, spec_pow, spec_str);
    if (textured) {
        if (kind == KIND_BONE) {
            float w = bone_wetness(rest);
            spec_pow = 11.5;
            spec_str = 0.016 * detail + 0.055 * w;
            wet = 0.12 * w;
            base *= mix(1.0, 0.76, w);
        } else if (kind == KIND_CLOTH || kind == KIND_CLOTH2) {
            translucency = 0.28;
        }
    } else if (kind == KIND_BONE) {
        float w = bone_wetness(rest);
        base *= 0.965 + 0.07 * mix(kNoiseMean, vnoise(v_local_pos.xy * 7.5 + v_local_pos.zy * 6.0), local_fade(9.6));
        spec_pow = 11.5;
        spec_str = 0.016 * detail + 0.055 * w;
        wet = 0.12 * w;
        base *= mix(1.0, 0.76, w);
    } else if (kind == KIND_METAL) {
        float fade = local_fade(kMetalNoiseFade);
        base *= 0.9 + 0.14 * mix(kNoiseMean, vnoise(v_local_pos.xz * 22.0 + v_local_pos.xy * 16.0), fade);
        spec_pow = mix(12.5, 6.5, (roughness - 0.35) / 0.55);
        spec_str = 0.068 * (0.4 + 0.6 * max(fade, detail));
    } else if (kind == KIND_WOOD) {
        // The grain's dark lines are about a twelfth of its period wide.
        base *= 0.86 + 0.16 * mix(0.88, smoothstep(0.04, 0.12, abs(fract(2.4 * v_local_pos.x) - 0.5)), local_fade(28.8));
        spec_pow = 8.0;
        spec_str = 0.018 * nearw;
    } else if (kind == KIND_CLOTH || kind == KIND_CLOTH2) {
        base *= 0.92 + 0.08 * sin(75.0 * (v_local_pos.x + v_local_pos.y)) * cos(75.0 * v_local_pos.z) * local_fade(16.9);
        spec_pow = 8.0;
        translucency = 0.28;
    } else if (kind == KIND_LEAFY) {
        base *= 0.82 + 0.36 * mix(kFbmMean, fbm4(v_local_pos.xz * 6.5 + v_local_pos.y * 4.2), local_fade(7.8));
        base = biome_plant_tint(base, false);
        spec_pow = 8.0;
    } else if (kind == KIND_FOLIAGE) {
        n = uv_frame_normal(n, fol_nta.xy * 2.0 - 1.0, 0.55 * detail);
        base = biome_plant_tint(base * fol_cut.rgb, true);
        ao *= 0.68 + 0.32 * fol_nta.a;
        translucency = 0.18 + 0.46 * fol_nta.z;
        spec_pow = 9.5;
        spec_str = 0.024 * detail;
    } else if (kind == KIND_DARK_STONE) {
        base = mix(vec3(0.032, 0.036, 0.048), 0.24 * base + vec3(0.02, 0.04, 0.05), 0.48) *
               (0.78 + 0.34 * vnoise(v_world_pos.xz * 3.0));
        if (detail > 0.01 && u_arena_info.y >= 1.5 && nearw > 0.001) n = glossy_ripple(n, nearw);
        float fade = world_fade(3.0);
        spec_pow = 8.5;
        spec_str = 0.055 * (0.35 + 0.65 * fade);
        wet = 0.06 * fade;
    } else if (kind == KIND_ROCK || kind == KIND_MOSSY) {
        spec_pow = 9.0;
        spec_str = 0.016 * nearw;
    } else if (kind == KIND_TEXTURED || kind == KIND_MASONRY) {
        // Without their layers the textured materials keep the tint (bands
        // 20-24) and the highlight of their band.
        int band = textured_band(rest);
        spec_pow = 8.5;
        spec_str = 0.015 * detail;
        if (kind == KIND_MASONRY) {
            spec_pow = 9.5;
            spec_str = 0.024 * detail;
        } else if (band <= 24) {
            base *= kTexturedTints[(band - 20) / 2];
        } else if (band == 38) {
            spec_str = 0.022 * detail;
        } else if (band == 40) {
            spec_pow = 11.0;
            spec_str = 0.038 * detail;
        } else if (band == 42) {
            spec_pow = 10.5;
            spec_str = 0.042 * detail;
        }
    } else if (kind == KIND_TERRAIN || kind == KIND_DEFAULT) {
        Ground g = Ground(base, n, ao, spec_pow, spec_str, wet);
        RockTap rock = ground_rock_tap(kind == KIND_TERRAIN, n, arena, detail);
        g = kind == KIND_TERRAIN ? island_terrain(g, rock, rest, detail, L, t, wind_dir(u_wind_info), u_wind_info.z)
                                 : default_ground(g, rock, arena, detail);
        base = g.base;
        n = g.n;
        ao = g.ao;
        spec_pow = g.spec_pow;
        spec_str = g.spec_str;
        wet = g.wet;
    }
    if (kind == KIND_WATER) {
        ws = water_surface(n, rest, L, v, t, arena, detail);
        n = ws.n;
        alpha = ws.alpha;
        spec_pow = ws.spec_pow;
        spec_str = ws.spec_str;
        wet = ws.wet;
    }
    float exposure = sky_exposure(arena);
    float grazing = smoothstep(0.05, 0.34, abs(dot(n, v)));
    // Rain: darker, wetter, glossier; puddle rings on upward faces.
    if (kind != KIND_WATER) {
        float rain = u_weather.w > 0.5 ? clamp(u_weather.y * exposure, 0.0, 1.0) : 0.0;
        if (kind == KIND_BONE) rain *= 0.22;
        if (rain > 0.01) {
            float grey = dot(base, vec3(0.2126, 0.7152, 0.0722));
            base = mix(vec3(grey), base, 1.0 + 0.24 * rain) * mix(1.0, 0.64, rain);
            float fade = fade_between(g_dwx, g_dwy, 4.0, 0.22, 0.85) * grazing;
            wet = max(wet, (kind == KIND_BONE ? 0.03 : 0.28) * rain * fade);
            spec_pow = min(spec_pow, 12.0);
            spec_str = max(spec_str, (kind == KIND_BONE ? 0.0 : 0.052) * rain * fade);
            bool puddles = n.y > 0.92 && kind != KIND_BONE && kind != KIND_CLOTH && kind != KIND_CLOTH2 && kind != KIND_LEAFY;
            if (puddles && u_weather.x > 0.05) {
                float puddle = smoothstep(0.54, 0.78, fbm4(v_world_pos.xz * 0.36)) * rain;
                vec2 g = v_world_pos.xz * 1.45, cell = floor(g);
                vec2 h = hash22(cell);
                vec2 centre = cell + 0.24 + 0.52 * h;
                float phase = fract(1.05 * t + 3.7 * h.x + 2.1 * h.y);
                float rr = length(g - centre) / 1.45, R = 0.44 * phase;
                // The ring's ripple dies out from 0.01 to 0.08 m outside it.
                float kick = sin(19.0 * (rr - R)) * exp(-14.0 * abs(rr - R)) * (1.0 - phase) * 0.035 * puddle *
                             (1.0 - smoothstep(0.01, 0.08, rr - R));
                n = normalize(n + vec3((g - centre).x, 0.0, (g - centre).y) * kick);
                base *= mix(1.0, 0.84, 0.35 * puddle);
                wet = max(wet, 0.36 * puddle);
            }
        }
    }
    // Burning: charring and embers near fire zones.
    vec3 embers = vec3(0.0);
    if (kind != KIND_WATER && kind != KIND_BONE) {
        float burn = 0.0;
        bool burning_now = false;
        // The zones fill the slots from the first: the first all-zero slot ends them.
        for (int i = 0; i < 32; ++i) {
            vec4 z = u_fire_zones[i];
            if (z == vec4(0.0)) break;
            float dz = length(v_world_pos - z.xyz);
            if (abs(z.w) < 1e-4 || dz > 2.65) continue;
            float w = abs(z.w) * (1.0 - smoothstep(0.85, 2.65, dz));
            burn = max(burn, w);
            if (z.w > 0.02 && w > 0.15) burning_now = true;
        }
        // The fire and regrowth preview: burnable kinds take its burn level
        // and first follow its growth level from ash to young green to their own colour.
        bool in_studio = u_studio_preview.z > 0.5 &&
                         (kind == KIND_WOOD || kind == KIND_LEAFY || kind == KIND_TERRAIN || kind == KIND_CLOTH ||
                          kind == KIND_CLOTH2);
        if (in_studio) {
            float g = u_studio_preview.y;
            vec3 ash = vec3(0.08, 0.065, 0.058), young = vec3(0.24, 0.56, 0.16);
            if (g < 0.15) base = mix(base, ash, 0.78);
            else if (g < 0.4) base = mix(ash, young, 4.0 * (g - 0.15));
            else if (g < 0.85) base = mix(young, base, 2.2222 * (g - 0.4));
            burn = max(burn, u_studio_preview.x);
        }
        if (burn > 0.0) {
            // The char's noise fades to its middle where it would alias (its
            // cycles a metre counted as the leafy plants' fbm's are).
            float noise = mix(0.5, fbm4(v_local_pos.xz * 2.4 + vec2(1.7, -1.3) * v_local_pos.y), local_fade(2.9));
            float c = clamp(1.25 * burn - (noise - 0.5) * 0.45, 0.0, 1.0);
            float chr = smoothstep(0.12, 0.72, c);
            base = mix(base, vec3(0.036, 0.032, 0.03), chr);
            spec_str *= 1.0 - 0.85 * chr;
            spec_pow = min(spec_pow, 10.0);
            float sc = sin(3.14159265 * c);
            if (burning_now || in_studio)
                embers = vec3(2.85, 0.82, 0.14) * sc * sc * (0.45 + 0.65 * smoothstep(0.38, 0.78, noise)) *
                         (0.74 + 0.26 * sin(11.5 * t + 2.7 * v_world_pos.x + 3.1 * v_world_pos.z)) * max(1.0, u_fx_flags.w);
        }
    }
    // Light.
    vec3 l = normalize(u_moon_dir.xyz);
    bool occ_valid = u_weather.w > 0.5;
    float open = openness(arena, exposure, occ_valid);
    float sky_factor = occ_valid ? mix(0.24, 1.0, exposure) : 1.0;
    float vis = key_visibility(n, l) * blob_shadow(n, kind);
    vec3 sky, ground, key;
    if (crypt_like(arena)) { sky = vec3(0.0); ground = vec3(0.0); key = vec3(0.0); }
    else if (arena == 1) { sky = vec3(0.08, 0.11, 0.19); ground = vec3(0.07, 0.05, 0.04); key = vec3(0.18, 0.22, 0.34); }
    else if (arena == 2) { sky = vec3(0.14, 0.18, 0.28); ground = vec3(0.08, 0.07, 0.09); key = vec3(0.42, 0.48, 0.68); }
    else { sky = vec3(0.36, 0.4, 0.5); ground = vec3(0.22, 0.17, 0.14); key = vec3(0.78, 0.74, 0.67); }
    if (u_pal_key.w > 0.5) {
        if (dungeon(arena)) { sky = 0.35 * u_pal_fill.rgb; ground = 0.22 * u_pal_fill.rgb; key = vec3(0.0); }
        else if (arena == 2 || arena == 11) {
            key = u_pal_key.rgb; sky = mix(u_pal_fill.rgb, key, 0.26); ground = 0.72 * u_pal_fill.rgb;
        }
    }
    key *= open;
    sky *= (0.015 + 0.985 * open) * sky_factor;
    ground *= (0.012 + 0.988 * open) * mix(0.5, 1.0, sky_factor);
    // Light under water: caustics, the shallow fill and a bluer base below
    // the surface; with the eye under water the ambient takes the water's glow.
    bool eye_under = eye_under_water(arena);
    float depth = water_level() - v_world_pos.y;
    bool submerged = kind != KIND_WATER && has_water_level() && depth >= -0.04 && depth <= 26.5;
    float caustic = (submerged || kind == KIND_WATER) && has_water_level() ? caustic_at(v_world_pos, n, t) : 0.0;
    if (kind == KIND_WATER) base = water_base(ws, caustic);
    vec3 shallow_fill = vec3(0.0), eye_fill = vec3(0.0);
    if (submerged) {
        shallow_fill = vec3(0.18, 0.34, 0.42) * open * (1.0 - smoothstep(0.15, 3.2, depth)) * 0.85;
        if (eye_under) {
            eye_fill = vec3(0.125, 0.385, 0.465) * exp(-vec3(0.062, 0.019, 0.013) * depth) * open;
            shallow_fill += eye_fill;
        }
        base *= mix(vec3(1.0), vec3(0.78, 1.0, 1.05), clamp(0.35 * depth, 0.0, 0.62));
        sky += 1.45 * eye_fill;
        ground += 1.1 * eye_fill;
    }
    vec3 flash = vec3(0.62, 0.74, 0.98) * u_weather.z * open * max(0.25, 0.5 * n.y + 0.5);
    key += 0.85 * flash;
    sky += 0.42 * flash;
    vec3 hemi = mix(ground, sky, 0.5 * n.y + 0.5);
    vec3 anchor = u_moon_dir.w > 0.5 ? u_cam_focus.xyz : eye;
    vec3 near_fill = vec3(0.013, 0.016, 0.024) * exp(-0.4 * length(anchor - v_world_pos)) * (1.0 - 0.85 * open);
    vec3 diffuse = vec3(0.0), back = vec3(0.0), spec = vec3(0.0), wet_refl = vec3(0.0);
    int walked = 0;
    dynamic_lights(n, v, kind, spec_pow, spec_str, wet, diffuse, back, spec, wet_refl, walked);
    vec3 key_back = key * vis * pow(1.0 - max(dot(n, v), 0.0), 4.0) * max(0.0, -dot(v, l)) * 0.52;
    vec3 under = vec3(0.0);
    if (submerged) {
        vec3 src = key * vis * 0.78 + shallow_fill * (eye_under ? 1.55 : 0.85) + min(diffuse, vec3(0.85)) * 0.38;
        under = src * vec3(0.26, 0.68, 0.66) * caustic * smoothstep(-0.04, 0.08, depth) * (1.0 - smoothstep(19.0, 26.5, depth)) *
                exp(-0.076 * depth) * max(0.28, 0.5 * n.y + 0.5) * (eye_under ? 1.25 : 0.72);
        under = min(under, vec3(eye_under ? 0.32 : 0.17));
    }
    // Image-based reflections of the sky.
    vec3 tint = u_pal_key.w > 0.5 ? mix(vec3(1.0), u_pal_key.rgb, 0.45) : vec3(0.85, 0.92, 1.05);
    float refl_open = open * sky_factor;
    vec3 rv = reflect(-v, n);
    float nv = max(dot(n, v), 0.0);
    float ndl = dot(n, l);
    vec3 h = normalize(l + v);
    vec3 colour;
    if (kind == KIND_BONE) {
        vec3 lit = (hemi + near_fill) * (0.38 + 0.62 * ao) + key * max(0.0, (ndl + 0.28) * 0.78125) * vis * (0.48 + 0.52 * ao) +
                   diffuse * (0.55 + 0.45 * ao) + under;
        colour = base * mix(vec3(0.2, 0.14, 0.09), vec3(1.0), ao) * lit + base * (key_back + back) * (0.45 + 0.55 * ao) + spec;
        if (wet > 0.0) {
            vec2 b = env_brdf(nv, 0.38);
            colour += (sky_ibl(rv, 0.38, tint, refl_open) * (0.04 * b.x + b.y) * 2.4 + wet_refl) * wet;
        }
    } else if (kind == KIND_METAL) {
        colour = 0.66 * base * (hemi + near_fill + key * max(0.0, ndl) * vis + diffuse + under) * ao;
        vec3 f0 = clamp(mix(vec3(0.56, 0.58, 0.62), 1.38 * base, 0.68), 0.2, 0.95);
        vec2 b = env_brdf(nv, roughness);
        colour += sky_ibl(rv, roughness, tint, refl_open) * (f0 * b.x + 0.38 * b.y) * ao * 0.95;
        colour += mix(base, vec3(0.88, 0.85, 0.78), 0.32) *
                  (key * pow(max(dot(n, h), 0.0), spec_pow) * (u_arena_info.y >= 0.5 ? 0.135 : 0.075) *
                  (0.4 + 0.6 * max(fade_between(g_dlx, g_dly, 12.0, 0.25, 0.9) * grazing, detail)) * vis + 1.45 * spec);
        colour += 0.38 * base * (key_back + back);
    } else if (kind == KIND_CLOTH || kind == KIND_CLOTH2 || kind == KIND_LEAFY || kind == KIND_FOLIAGE) {
        float wrap = max(0.0, (ndl + 0.32) * 0.757576);
        vec3 lit = (hemi + near_fill + key * vis * (wrap + pow(max(0.0, dot(v, -l)), 2.0) * translucency) + 1.12 * diffuse +
                    0.65 * back + under) * ao;
        if (kind == KIND_FOLIAGE && spec_str > 0.002) lit += key * pow(max(dot(n, h), 0.0), spec_pow) * spec_str * vis;
        colour = base * lit;
    } else {
        vec3 lit = (hemi + near_fill + shallow_fill + key * max(0.0, ndl) * vis + diffuse + under) * ao;
        if (spec_str > 0.005 && ndl > 0.0) lit += key * pow(max(dot(n, h), 0.0), spec_pow) * spec_str * vis;
        lit += spec;
        colour = base * lit + 0.42 * base * (key_back + back);
        if (kind == KIND_WATER) colour = water_colour(ws, colour, v, l, open, key, vis, diffuse, caustic, alpha);
        bool dark = dot(v_col.rgb, vec3(1.0 / 3.0)) < 0.14 && kind != KIND_WATER && kind != KIND_TERRAIN;
        if (dark || kind == KIND_DARK_STONE) {
            vec2 b = env_brdf(nv, 0.36);
            colour += sky_ibl(rv, 0.36, tint, refl_open) * (0.048 * b.x + 0.45 * b.y) * ao * 0.95;
        }
        if (wet > 0.015) {
            float rough = kind == KIND_WATER ? 0.35 : 0.4;
            vec3 refl = sky_ibl(rv, rough, tint, refl_open) * (kind == KIND_WATER ? 1.15 : 1.35) + wet_refl;
            if (kind == KIND_WATER) {
                vec2 b = env_brdf(nv, rough);
                colour += key * pow(max(dot(n, h), 0.0), 13.0) * vis * 0.68;
                colour = mix(colour, refl, clamp(clamp(0.025 * b.x + b.y, 0.02, 0.68) * (0.55 + 2.2 * wet), 0.04, 0.64));
            } else {
                colour = mix(colour, refl, wet * clamp(0.08 + 0.54 * pow(1.0 - nv, 4.0), 0.0, 0.62));
            }
        }
    }
    colour += embers;
    colour += light_shafts(arena, open, L, v);
    colour = apply_fog(colour, arena, L, open, diffuse, kind);
    if (kind == KIND_CLOTH2) alpha = 0.3;
    int dbg = int(u_qa_debug.x + 0.5);
    float shade = 0.38 + 0.62 * abs(dot(n, vec3(0.361503, 0.863591, 0.351462)));
    if (dbg == 1) {
        float edge;
        if (v_bary.w > 0.5) {
            vec3 bw = fwidth(v_bary.xyz) * 1.35;
            vec3 e3 = smoothstep(vec3(0.0), bw, v_bary.xyz);
            edge = 1.0 - min(min(e3.x, e3.y), e3.z);
        } else {
            vec3 g = abs(fract(4.0 * v_bary.xyz) - 0.5);
            vec3 gw = fwidth(4.0 * v_bary.xyz);
            vec3 e3 = smoothstep(vec3(0.0), gw * 1.35, g);
            // Instances carry no barycentrics: their grid, and where the
            // normal turns sharply from one pixel to the next (a crease).
            float crease = smoothstep(0.3, 0.7, length(fwidth(n)));
            edge = 0.65 * max(1.0 - min(min(e3.x, e3.y), e3.z), crease);
        }
        colour = mix(0.34 * colour, gl_FrontFacing ? vec3(0.16, 0.96, 1.0) : vec3(1.0, 0.22, 0.3),
                     edge * clamp(u_qa_debug.y, 0.15, 1.0));
    } else if (dbg == 2) {
        float nv = dot(n, v);
        bool inverted = gl_FrontFacing ? nv < -0.16 : nv > 0.16;
        colour = inverted ? mix(vec3(0.95, 0.05, 0.78), vec3(1.0, 0.35, 0.12), 0.65 + 0.35 * sin(10.0 * t)) : 0.5 * n + 0.5;
    } else if (dbg == 3) {
        colour = (gl_FrontFacing ? vec3(0.12, 0.86, 0.56) : vec3(0.98, 0.2, 0.18)) * shade;
    } else if (dbg == 4) {
        float id = floor(abs(rest) + 0.05);
        vec3 idc = vec3(0.25 + 0.7 * fract(sin(id * 12.9898 + 1.0) * 43758.546875),
                        0.25 + 0.7 * fract(sin(id * 78.233 + 2.0) * 24634.6),
                        0.25 + 0.7 * fract(sin(id * 39.425 + 3.0) * 19532.1));
        colour = idc * clamp(dot(v_col.rgb, vec3(0.2126, 0.7152, 0.0722)), 0.15, 1.0) * shade;
    } else if (dbg == 5) {
        float hh = clamp(float(walked) / 32.0, 0.0, 1.0);
        vec3 heat = hh < 0.33 ? mix(vec3(0.08, 0.22, 0.68), vec3(0.12, 0.82, 0.45), hh / 0.33)
                  : hh < 0.75 ? mix(vec3(0.12, 0.82, 0.45), vec3(0.96, 0.76, 0.14), (hh - 0.33) / 0.42)
                              : mix(vec3(0.96, 0.76, 0.14), vec3(1.0, 0.12, 0.16), (hh - 0.75) / 0.25);
        colour = heat * shade;
        if (fract(L) < 0.04) colour += 0.25;
        // The borders of the light tiles, found as the lights' own tile is
        // (from the clip position, so a flipped target flips them with it).
        vec2 tf = (v_clip_pos.xy / v_clip_pos.w * 0.5 + 0.5) * vec2(16.0, 9.0);
        vec2 to_border = min(fract(tf), 1.0 - fract(tf));
        if (any(lessThan(to_border, fwidth(tf)))) colour += 0.18;
    }
    if (fol_cut.a < 0.45 || ws.cut || see_through) discard;
    frag_color = vec4(colour, alpha);
}
)GLSL";

}  // namespace tw::shaders
