// The effect billboards ("fx_billboard_shader": fire plumes, smoke, streaks,
// wide plumes and round particles, softened against the scene depth) and the
// rain streaks ("rain_streak_shader": drops in a box that follows the camera,
// none under roofs).
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// Draws camera-facing effects and rain as translucent quads whose colour is already multiplied by
// their opacity, so both suit blending with a source factor of one. Effect corners arrive placed
// in the world and are only projected; the value range of u tells kFxFs which look to compute, and
// v_clip.w is the depth it compares with the scene. Rain keeps no per-drop state: kRainVs derives
// each streak from a fixed seed, the time, the drift and the camera, then kRainFs removes what
// lies under cover. The helpers clip_to_tex, linear_depth and the noise functions must precede the
// fragment bodies.
const char* const kFxVs = R"GLSL(
layout(std140, binding = 0) uniform fx_vs_params {
    mat4 u_mvp;
};
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_col;
layout(location = 2) out vec4 v_clip;
void main() {
    v_uv = a_uv;
    v_col = a_col;
    v_clip = u_mvp * vec4(a_pos, 1.0);
    gl_Position = v_clip;
}
)GLSL";

// Quads select their look by offsetting u: from 2 a flame, 4 smoke, 6 a streak, 8 a wide plume,
// otherwise a round particle; the 0.1 margins absorb interpolation error. In the flame branch
// v_col is not a colour: r shifts the phase, g adds smoke and shortens the flame from 0.92 to
// 0.44, b picks the palette and a scales brightness. blackbody(0.26, 0) is halfway to mid 0.52 and
// gives (2.1, 0.54, 0.075). soft_factor returns 1 when depth is switched off; otherwise a gap of
// 0.13 gives 0.5 for limits -0.04 and 0.3. Particles keep a lower cutoff so faint ones survive.
const char* const kFxFs = R"GLSL(
layout(std140, binding = 1) uniform fx_fs_params {
    vec4 u_fx_time_hdr;
    vec4 u_fx_proj_flags;
};
layout(binding = 0) uniform sampler2D u_fx_depth_tex_u_fx_depth_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_col;
layout(location = 2) in vec4 v_clip;
layout(location = 0) out vec4 frag_color;

float soft_factor(float lo, float hi) {
    if (u_fx_proj_flags.z <= 0.5 || v_clip.w <= 0.05) return 1.0;
    bool z01 = u_fx_time_hdr.w > 0.5;
    vec3 tc = clip_to_tex(v_clip, u_fx_time_hdr.z > 0.5, z01);
    float scene = linear_depth(textureLod(u_fx_depth_tex_u_fx_depth_smp, tc.xy, 0.0).r, u_fx_proj_flags.x,
                               u_fx_proj_flags.y, z01);
    return smoothstep(lo, hi, scene - v_clip.w);
}

vec3 blackbody(float x, float kind) {
    vec3 a, b, c;
    float mid;
    if (kind < 0.5) { a = vec3(1.15, 0.12, 0.01); b = vec3(3.05, 0.96, 0.14); c = vec3(4.5, 3.55, 1.72); mid = 0.52; }
    else if (kind < 1.5) { a = vec3(0.02, 0.42, 0.24); b = vec3(0.14, 1.85, 0.92); c = vec3(1.65, 4.4, 2.65); mid = 0.55; }
    else { a = vec3(0.28, 0.04, 0.52); b = vec3(1.45, 0.36, 2.35); c = vec3(3.4, 2.15, 4.5); mid = 0.5; }
    return x < mid ? mix(a, b, x / mid) : mix(b, c, (x - mid) / (1.0 - mid));
}

void main() {
    float u = v_uv.x, v = v_uv.y, t = u_fx_time_hdr.x;
    vec3 colour;
    float alpha;
    bool particle = false;
    if (u >= 1.9 && u <= 3.1) {
        float soft = soft_factor(-0.04, 0.3);
        if (soft <= 0.002) discard;
        float fu = u - 2.0;
        float phi = 3.5 * t + v_col.r;
        float sway = mix(0.06, 0.26, v) * sin(5.2 * v - 1.15 * phi);
        float n1 = fbm4(vec2(fu * 3.0, v * 4.0 - 1.6 * phi));
        float n2 = fbm4(vec2(fu * 6.0 + 4.1, v * 7.0 - 2.3 * phi));
        float reach = v_col.g > 0.05 ? 0.44 : 0.92;
        float width = mix(0.32, 0.04, clamp(v / reach, 0.0, 1.0));
        // The core: the distance to the centre line, swayed whole.
        float core = 1.0 - smoothstep(0.0, width, abs(fu - 0.5 - sway) + 0.12 * (n1 - 0.5));
        float flame = clamp(core * (0.6 + 0.8 * n2) * (1.0 - smoothstep(reach * 0.8, reach, v)), 0.0, 1.0);
        colour = blackbody(flame, v_col.b) * max(1.0, 0.85 * u_fx_time_hdr.y) * v_col.a * flame;
        float smoke = 0.0;
        if (v_col.g > 0.05 && v > 0.28) {
            smoke = smoothstep(0.28, 0.5, v) * (1.0 - smoothstep(0.8, 1.0, v)) * n1 * v_col.g;
            vec3 soot = v_col.b > 0.5 && v_col.b < 1.5 ? vec3(0.06, 0.24, 0.15) : vec3(0.28, 0.13, 0.06);
            colour += mix(soot, vec3(0.052, 0.048, 0.05), smoothstep(0.4, 0.9, v)) * smoke;
        }
        alpha = clamp(0.22 * flame + smoke, 0.0, 0.88) * soft;
        colour *= soft;
    } else if (u >= 3.9 && u <= 5.1) {
        float soft = soft_factor(-0.04, 0.3);
        if (soft <= 0.002) discard;
        vec2 p = vec2(u - 4.5, v - 0.5) * 2.0;
        float disc = (1.0 - smoothstep(0.3, 1.0, length(p))) * (0.6 + 0.4 * fbm4(p * 2.5 + t * 0.3));
        alpha = v_col.a * soft * disc;
        colour = v_col.rgb * alpha;
    } else if (u >= 5.9 && u <= 7.5) {
        float soft = soft_factor(-0.04, 0.3);
        if (soft <= 0.002) discard;
        float su = clamp(u - 6.0, 0.0, 1.0);
        float intensity = pow(max((1.0 - abs(2.0 * su - 1.0)) * sin(3.14159265 * v), 0.0), 1.6) * v_col.a * soft;
        bool hdr = any(greaterThan(v_col.rgb, vec3(1.25)));
        alpha = (hdr ? 0.2 : 0.65) * intensity;
        colour = v_col.rgb * intensity;
    } else if (u >= 7.9) {
        float soft = soft_factor(-0.02, 0.95);
        vec2 p = vec2(fract(u) - 0.5, v - 0.5) * 2.0;
        float intensity = (1.0 - smoothstep(0.2, 1.0, length(p))) * (0.55 + 0.45 * fbm4(p * 2.0 + t * 0.2)) * v_col.a *
                          soft * smoothstep(1.15, 2.85, v_clip.w);
        alpha = 0.82 * intensity;
        colour = v_col.rgb * intensity;
    } else {
        particle = true;
        float soft = soft_factor(-0.04, 0.3);
        if (soft <= 0.002) discard;
        vec2 p = (v_uv - vec2(0.5)) * 2.0;
        float r = length(p);
        float k = 1.0 - smoothstep(0.12, 1.0, r);
        float a = k * k * v_col.a * soft;
        if (v_col.a < 0.025) a *= clamp(fbm4(p * 3.0 + v_col.rg * 17.0) * 1.35, 0.0, 1.0);
        alpha = a;
        colour = v_col.rgb * a;
    }
    if (alpha < (particle ? 0.0003 : 0.001)) discard;
    frag_color = vec4(colour, alpha);
}
)GLSL";

// wrap floors, so negative offsets also land inside the box. With seed 0.5, no drift and the
// camera at x = 100, 26 - 100 + 26 = -48 wraps to 4 and the drop sits at 78, which is 26 + 52:
// drops stay fixed in the world and jump a whole box width only at its sides, where the 26 m fade
// has hidden them. The vertical box runs from 5 m below the camera to 15 m above. k must feed both
// the fall direction and the height so that slant matches speed. The fallbacks for d and across
// avoid normalising a near-zero vector.
const char* const kRainVs = R"GLSL(
layout(std140, binding = 0) uniform rain_vs_params {
    mat4 u_mvp;
    mat4 u_sky_occ_vp;
    vec4 u_rain_cam_time;
    vec4 u_rain_wind;
    vec4 u_rain_drift;
};
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec4 i_drop;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out float v_alpha;
layout(location = 2) out vec4 v_sky_occ_pos;
float wrap(float x, float m) { return x - m * floor(x / m); }
void main() {
    vec3 cam = u_rain_cam_time.xyz;
    float t = u_rain_cam_time.w, W = u_rain_wind.z, intensity = clamp(u_rain_wind.w, 0.0, 1.0);
    vec2 d = length(u_rain_wind.xy) > 0.001 ? normalize(u_rain_wind.xy) : vec2(0.7071, -0.7071);
    float k = floor(8.0 * i_drop.w);
    vec3 fall = normalize(vec3(3.8 * W * d.x, -18.0 - k, 3.8 * W * d.y));
    vec3 p;
    p.x = wrap(52.0 * i_drop.x + u_rain_drift.x - cam.x + 26.0, 52.0) - 26.0 + cam.x;
    p.z = wrap(52.0 * i_drop.z + u_rain_drift.y - cam.z + 26.0, 52.0) - 26.0 + cam.z;
    p.y = wrap(20.0 * i_drop.y - (18.0 + k) * t - (cam.y - 5.0), 20.0) + cam.y - 5.0;
    vec3 to_cam = normalize(cam - p);
    vec3 across = cross(fall, to_cam);
    across = length(across) > 1e-4 ? normalize(across) : vec3(1.0, 0.0, 0.0);
    float len = 0.65 + 0.35 * intensity;
    vec3 wp = p + across * (a_pos.x * 0.016) - fall * (a_pos.y * len);
    float dist = length(cam - p);
    v_alpha = intensity * (1.0 - smoothstep(12.0, 26.0, dist)) * smoothstep(0.6, 2.0, dist);
    v_uv = vec2(a_pos.x + 0.5, a_pos.y);
    v_sky_occ_pos = u_sky_occ_vp * vec4(wp, 1.0);
    gl_Position = u_mvp * vec4(wp, 1.0);
}
)GLSL";

// Invisible streaks are dropped before the occlusion lookup to save its cost. The comparison
// sampler returns the share of samples that see the sky, and below 0.5 the fragment counts as
// covered; the 0.0045 bias keeps a drop at roof depth from being hidden by that same surface.
// Points outside the map count as open sky. Opacity is a triangle across the width times a half
// sine along the length: 0.34 of v_alpha at the centre, 0.17 a quarter of the way in, and zero on
// every border, so the quad shows no hard edge.
const char* const kRainFs = R"GLSL(
layout(std140, binding = 1) uniform rain_fs_params {
    vec4 u_rain_col_flags;
    vec4 u_rain_z_flags;
};
layout(binding = 0) uniform sampler2DShadow u_rain_sky_occ_tex_u_rain_shadow_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 1) in float v_alpha;
layout(location = 2) in vec4 v_sky_occ_pos;
layout(location = 0) out vec4 frag_color;
void main() {
    if (v_alpha < 0.005) discard;
    if (u_rain_z_flags.y > 0.5 && v_sky_occ_pos.w > 0.0001) {
        vec3 tc = clip_to_tex(v_sky_occ_pos, u_rain_col_flags.w > 0.5, u_rain_z_flags.x > 0.5);
        if (all(greaterThan(tc, vec3(0.0))) && all(lessThan(tc, vec3(1.0))) &&
            texture(u_rain_sky_occ_tex_u_rain_shadow_smp, vec3(tc.xy, tc.z - 0.0045)) < 0.5)
            discard;  // under a roof
    }
    float a = (1.0 - abs(2.0 * v_uv.x - 1.0)) * sin(3.14159265 * v_uv.y) * v_alpha * 0.34;
    if (a < 0.004) discard;
    frag_color = vec4(u_rain_col_flags.rgb * a, a);
}
)GLSL";

}  // namespace tw::shaders
