// The shadow-depth programs ("depth_clear_shader", "shadow_shader",
// "instanced_shadow_shader") and the night sky ("sky_dome_shader").
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// Builds the GLSL text for depth-only passes and for a sky painted along view rays. kShadowVsBlock
// declares the uniforms, inputs, outputs and pass_cutout that both shadow vertex bodies use, so it
// has to precede them in the assembled source, as do helpers such as material_flex and world_wind.
// Those bodies hand v_emissive and v_cutout to kShadowFs, which decides what leaves no depth.
// kSkyVs hands an unnormalised ray to kSkyFs, which layers the sky from back to front. The depth
// clear and the sky both emit z = w = 1, which is the far plane.
const char* const kDepthClearVs = R"GLSL(
layout(location = 0) in vec2 a_pos;
void main() { gl_Position = vec4(a_pos, 1.0, 1.0); }
)GLSL";

// The empty body still lets the rasteriser write depth, and with no discard the depth test can run
// early. Paired with kDepthClearVs it writes the far value 1.0, so a draw that resets depth needs
// a test that passes over nearer values; a less-than test would keep them.
const char* const kDepthOnlyFs = R"GLSL(
void main() {}
)GLSL";

// The squared normal length is 1 for a unit normal and 0 for a zero one, which gives kShadowFs its
// emissive test. v_cutout.z is a flag: a rest of 18.0 gives 1 and makes a_local_pos.xy the texture
// coordinate, while 19.6 is already outside the range and gives -1. The vertices of a triangle
// must agree on the flag, or interpolation would switch the cut-out on across part of it.
const char* const kShadowVsBlock = R"GLSL(
layout(std140, binding = 0) uniform shadow_vs_params {
    mat4 u_light_mvp;
    vec4 u_wind_time;
};
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_col;
layout(location = 3) in vec3 a_local_pos;
layout(location = 0) out float v_emissive;
layout(location = 1) out vec3 v_cutout;
void pass_cutout(float rest) {
    v_emissive = dot(a_normal, a_normal);
    v_cutout = (rest >= 17.6 && rest < 19.6) ? vec3(a_local_pos.xy, 1.0) : vec3(0.0, 0.0, -1.0);
}
)GLSL";

// There is no model matrix, so a_pos must already be in world space. The wind offset is added
// before the light transform so that the shadow sways with the mesh. a_col.w carries both the flex
// and the material rest, so it can't be treated as opacity.
const char* const kShadowVs = R"GLSL(
void main() {
    float flex = material_flex(a_col.w);
    vec3 wp = a_pos + world_wind(a_pos, a_local_pos, flex, 0.0, u_wind_time);
    pass_cutout(material_rest(a_col.w));
    gl_Position = u_light_mvp * vec4(wp, 1.0);
}
)GLSL";

// i_m0 to i_m2 are the rows of an affine matrix with the translation in w: a row (1, 0, 0, 5)
// takes p.x = 2 to 7. The order matters, because wildlife_motion bends the mesh in its own space
// and world_wind needs the placed position. i_tint.w offsets the phase so that instances need not
// move in step. The normal stays untransformed, since pass_cutout reads only its length.
const char* const kInstancedShadowVs = R"GLSL(
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_tint;
void main() {
    float flex = material_flex(a_col.w);
    float phase = i_tint.w;
    vec3 p = wildlife_motion(a_pos, flex, phase, u_wind_time.w);
    vec3 wp = vec3(dot(i_m0.xyz, p) + i_m0.w, dot(i_m1.xyz, p) + i_m1.w, dot(i_m2.xyz, p) + i_m2.w);
    wp += world_wind(wp, a_pos, flex, phase, u_wind_time);
    pass_cutout(material_rest(a_col.w));
    gl_Position = u_light_mvp * vec4(wp, 1.0);
}
)GLSL";

// Zero-normal emissive geometry casts no shadow; cut-out foliage keeps its holes.
const char* const kShadowFs = R"GLSL(
layout(location = 0) in float v_emissive;
layout(location = 1) in vec3 v_cutout;
layout(binding = 0) uniform sampler2D u_shadow_cutout_tex_u_shadow_cutout_smp;
void main() {
    if (v_emissive < 0.01) discard;
    if (v_cutout.z > 0.5 && textureLod(u_shadow_cutout_tex_u_shadow_cutout_smp, v_cutout.xy, 0.0).a < 0.45) discard;
}
)GLSL";

// The ray at a_pos (1, 0) is forward plus right, so the lengths of right and up must already hold
// the tangents of the half view angles; a 90 degree width needs right as long as forward.
// Normalising here would bend the interpolated rays, so kSkyFs does it per pixel. With depth at
// the far plane, a depth-tested draw needs less-or-equal to pass over cleared depth.
const char* const kSkyVs = R"GLSL(
layout(std140, binding = 0) uniform sky_vs_params {
    vec4 u_sky_fwd;
    vec4 u_sky_right;
    vec4 u_sky_up;
};
layout(location = 0) in vec2 a_pos;
layout(location = 0) out vec3 v_ray;
void main() {
    v_ray = u_sky_fwd.xyz + a_pos.x * u_sky_right.xyz + a_pos.y * u_sky_up.xyz;
    gl_Position = vec4(a_pos, 1.0, 1.0);
}
)GLSL";

// Layer order is the rule here: clouds are mixed over stars, moon and aurora so that they hide
// them, and the underwater view comes last because its window tints the finished sky. Stars take
// cells whose hash exceeds 0.945, and 18.18 stretches the remaining 0.055 to 0-1 for their radius.
// The factor 110.803 is 1 / 0.095 squared, so the moon's shading root reaches zero at its edge.
// Weather c = 0.5 gives a cloud threshold of 0.49, with full cover at noise 0.71. The 1e-5 offsets
// keep a straight-up ray from normalising a zero vector.
const char* const kSkyFs = R"GLSL(
layout(std140, binding = 1) uniform sky_fs_params {
    vec4 u_sky_eye_time;
    vec4 u_sky_info;
    vec4 u_sky_weather;
    vec4 u_sky_wind;
    vec4 u_sky_pal_key;
    vec4 u_sky_pal_fill;
    vec4 u_sky_pal_fog;
    vec4 u_sky_pal_accent;
    vec4 u_sky_moon_dir;
};
layout(location = 0) in vec3 v_ray;
layout(location = 0) out vec4 frag_color;
void main() {
    vec3 r = normalize(v_ray);
    float y = r.y, t = u_sky_eye_time.w;
    float B = max(1.0, u_sky_info.w);
    int arena = int(u_sky_info.x + 0.5);
    bool interior = (arena >= 3 && arena <= 8) || arena == 12;
    bool forest = arena == 1;
    bool sea = arena == 9 || arena == 10 || arena >= 13;
    float variant = u_sky_info.z;
    bool fire = variant > 2.5 && variant < 3.5, aether = variant >= 3.5;
    float c = clamp(u_sky_weather.y, 0.15, 0.96), f = clamp(u_sky_weather.z, 0.0, 1.0), s = u_sky_weather.x;
    vec3 key = u_sky_pal_key.rgb, fill = u_sky_pal_fill.rgb, fog = u_sky_pal_fog.rgb;
    vec3 zenith = mix(0.42 * fill, vec3(0.018, 0.024, 0.052), 0.55);
    vec3 horizon = mix(1.35 * fog, 0.34 * key, 0.28);
    if (fire) { zenith = vec3(0.042, 0.018, 0.018); horizon = mix(vec3(0.18, 0.055, 0.025), 1.4 * fog, 0.45); }
    else if (aether) { zenith = vec3(0.02, 0.012, 0.048); horizon = mix(1.5 * fog, vec3(0.1, 0.05, 0.18), 0.4); }
    else if (sea) horizon = mix(horizon, vec3(0.06, 0.11, 0.17), 0.45);
    if (interior) { zenith *= 0.65; horizon *= 0.65; }
    vec3 md = normalize(u_sky_moon_dir.xyz);
    float az = dot(normalize(r.xz + 1e-5), normalize(md.xz + 1e-5));
    vec3 sky = mix(zenith, horizon, pow(1.0 - clamp(y, 0.0, 1.0), 2.8)) +
               key * 0.14 * exp(-6.5 * max(y, 0.0)) * (0.4 + 0.6 * max(0.0, az)) * (1.0 - 0.6 * s);
    if (!forest && y > 0.01 && 1.0 - c > 0.08) {
        vec3 a = abs(r);
        vec2 fc = a.x > a.y && a.x > a.z ? r.yz / a.x + vec2(3.1, 1.7)
                  : a.y > a.z ? r.xz / a.y + vec2(7.3, 5.9) : r.xy / a.z + vec2(11.7, 2.3);
        vec2 g = fc * 58.0, cell = floor(g);
        float h = hash21(cell);
        if (h > 0.945) {
            vec3 sc = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.88, 0.72), fract(31.7 * h));
            float rad = mix(0.05, 0.14, (h - 0.945) * 18.18);
            vec2 centre = cell + 0.5 + 0.62 * (hash22(cell) - 0.5);
            float star = 1.0 - smoothstep(0.0, rad, length(g - centre));
            float tw = 0.62 + 0.38 * sin(t * (1.8 + 4.5 * h) + 47.0 * h);
            sky += sc * star * tw * smoothstep(0.02, 0.25, y) * (1.0 - 0.85 * c) * 0.95;
        }
    }
    float mc = dot(r, md);
    if (!forest && mc > 0.94) {
        vec3 tu = normalize(cross(abs(md.y) > 0.95 ? vec3(1, 0, 0) : vec3(0, 1, 0), md));
        vec3 tv = cross(md, tu);
        vec2 q2 = vec2(dot(r, tu), dot(r, tv)) / max(mc, 1e-3);
        float rho = length(q2);
        sky += mix(vec3(0.68, 0.78, 0.96), key, 0.35) * (0.42 * exp(-11.0 * rho) + 0.1 * exp(-3.5 * rho)) * (1.0 - 0.72 * s) * B;
        if (rho < 0.095) {
            vec2 q = q2 * 35.79;
            vec3 disc = mix(vec3(0.6, 0.64, 0.72), vec3(0.98, 0.95, 0.88),
                            smoothstep(0.32, 0.68, 0.78 * fbm4(1.15 * q + vec2(1.4, -0.8)) + 0.22 * vnoise(4.8 * q)));
            disc *= 0.72 + 0.28 * sqrt(max(1.0 - 110.803 * rho * rho, 0.0));
            sky = mix(sky, disc * 1.28 * B * (1.0 - 0.55 * c), 1.0 - smoothstep(0.0874, 0.095, rho));
        }
    }
    if (aether && y > 0.03) {
        float au = atan(r.z, r.x);
        float af = fbm4(vec2(1.6 * au + 0.05 * t, 3.0 * y));
        float ribbon = exp(-3.6 * abs(sin(2.2 * au + 0.28 * t + 4.2 * af)));
        sky += mix(vec3(0.56, 0.22, 0.98), vec3(0.24, 0.88, 0.92), af) * ribbon *
               smoothstep(0.03, 0.12, y) * (1.0 - smoothstep(0.6, 0.95, y)) * 0.62 * B;
    }
    if (!forest && y > 0.005) {
        vec2 pc = r.xz / (max(y, 0.02) + 0.16);
        float cl = fbm4(pc * 0.52 - u_sky_wind.xy);
        if (u_sky_info.y >= 1.5) cl = 0.5 * (cl + fbm4(pc * 1.18 - 1.6 * u_sky_wind.xy + vec2(4.2, 7.8)));
        float th = mix(0.68, 0.3, c);
        float cover = smoothstep(th, th + 0.22, cl) * mix(0.68, 0.94, s) * smoothstep(0.005, 0.12, y);
        vec3 rim = mix(0.62 * key, vec3(0.68, 0.76, 0.92), 0.35);
        if (fire) rim = mix(rim, vec3(1.0, 0.38, 0.12), 0.72);
        rim += vec3(0.75, 0.86, 1.0) * 2.2 * f * B;
        sky = mix(sky, 0.5 * horizon + 0.12 * rim, cover);
    }
    if (fire) {
        float sp = vnoise(vec2(atan(r.z, r.x) * 40.0, y * 30.0 - 1.5 * t));
        sky += vec3(1.0, 0.42, 0.12) * 0.45 * B * smoothstep(0.84, 0.97, sp) * (1.0 - smoothstep(0.0, 0.25, abs(y)));
    }
    if (!fire && (arena == 9 || arena == 10 || arena == 11 || arena >= 13)) {
        float azm = atan(r.z, r.x);
        sky = mix(sky, 1.08 * horizon,
                  clamp(exp(-14.0 * max(y, 0.0)) * (0.34 + 0.25 * fbm4(vec2(2.5 * azm - 0.04 * t, 6.0 * y))), 0.0, 0.75));
    }
    sky += vec3(0.45, 0.55, 0.75) * 0.55 * f * B;
    if (y < 0.0) sky = mix(sky, 0.45 * horizon, smoothstep(0.0, 0.08, -y));
    // An eye under the sea sees the deep water around it and, overhead,
    // the bright window through the surface with its rim band.
    float eye_y = u_sky_eye_time.y;
    if (!interior && eye_y < -0.08) {
        float e = -eye_y;
        float band = smoothstep(0.555, 0.655, y) * (1.0 - smoothstep(0.655, 0.765, y)) * exp(-0.035 * e);
        vec3 deep = mix(vec3(0.075, 0.345, 0.445) * exp(-vec3(0.055, 0.016, 0.011) * e), vec3(0.008, 0.032, 0.072),
                        smoothstep(12.0, 36.0, e)) * mix(0.55, 1.28, 0.5 * y + 0.5);
        float waves = vnoise(r.xz / max(y, 0.1) * 2.2 + vec2(0.35, -0.27) * t);
        vec3 window = sky * vec3(0.85, 1.15, 1.28) + vec3(0.14, 0.46, 0.58) * (0.65 + 0.35 * waves) +
                      vec3(0.26, 0.72, 0.86) * band;
        sky = mix(deep, window, smoothstep(0.585, 0.715, y) * exp(-0.032 * e)) + vec3(0.1, 0.34, 0.42) * band;
    }
    frag_color = vec4(sky, 0.0);
}
)GLSL";

}  // namespace tw::shaders
