// The post chain: ambient occlusion from the half-resolution depth and its
// depth-aware blur, the Kawase bloom pyramid, and the composite that
// tone-maps the HDR scene to the window.
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// Holds the programs that turn the HDR scene into the final picture, all drawn with one vertex
// stage that passes v_uv at location 0. Occlusion goes from depth through kGtaoFs and the blur,
// carrying a scaled depth in green so the blur can find edges. Bloom is extracted with a soft
// threshold, blurred and added back up the pyramid. The composite reads scene, bloom and occlusion
// together, and its mode number decides which of the effects run.
const char* const kPostVs = R"GLSL(
layout(std140, binding = 0) uniform post_vs_params {
    vec4 u_uv_params;
};
layout(location = 0) in vec2 a_pos;
layout(location = 0) out vec2 v_uv;
void main() {
    v_uv = vec2(0.5 * a_pos.x + 0.5, u_uv_params.x > 0.5 ? 0.5 - 0.5 * a_pos.y : 0.5 + 0.5 * a_pos.y);
    gl_Position = vec4(a_pos, 0.5, 1.0);
}
)GLSL";

// Takes 8 directions with 2 steps each, hence the division by 16. The normal comes from depth
// differences, using on each axis the neighbour closer in depth so it does not bend across an
// edge. The world radius shrinks with distance: scale 1.5, radius 1 and z = 10 give 0.075 of the
// height, held between 2 pixels and 0.085. A per-pixel random angle trades banding for noise that
// the blur removes. The 0.14 bias ignores samples less than about 8 degrees above the surface.
// Depths from 0.9994 up count as sky and stay unoccluded.
const char* const kGtaoFs = R"GLSL(
layout(std140, binding = 1) uniform gtao_params {
    vec4 u_gtao_proj;
    vec4 u_gtao_info;
    vec4 u_gtao_tune;
};
layout(binding = 0) uniform sampler2D u_depth_tex_u_depth_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
vec3 view_pos(vec2 uv, float d) {
    float z = linear_depth(d, u_gtao_proj.z, u_gtao_proj.w, u_gtao_info.w > 0.5);
    float sy = u_gtao_info.z > 0.5 ? -(2.0 * uv.y - 1.0) : (2.0 * uv.y - 1.0);
    return vec3((2.0 * uv.x - 1.0) * z / u_gtao_proj.x, sy * z / u_gtao_proj.y, -z);
}
void main() {
    float d = textureLod(u_depth_tex_u_depth_smp, v_uv, 0.0).r;
    if (d >= 0.9994) { frag_color = vec4(1.0, 1.0, 0.0, 1.0); return; }
    vec2 px = u_gtao_info.xy;
    vec3 p = view_pos(v_uv, d);
    float z = -p.z;
    vec3 pl = view_pos(v_uv - vec2(px.x, 0.0), textureLod(u_depth_tex_u_depth_smp, v_uv - vec2(px.x, 0.0), 0.0).r);
    vec3 pr = view_pos(v_uv + vec2(px.x, 0.0), textureLod(u_depth_tex_u_depth_smp, v_uv + vec2(px.x, 0.0), 0.0).r);
    vec3 pd = view_pos(v_uv - vec2(0.0, px.y), textureLod(u_depth_tex_u_depth_smp, v_uv - vec2(0.0, px.y), 0.0).r);
    vec3 pu = view_pos(v_uv + vec2(0.0, px.y), textureLod(u_depth_tex_u_depth_smp, v_uv + vec2(0.0, px.y), 0.0).r);
    vec3 dx = abs(pr.z - p.z) < abs(p.z - pl.z) ? pr - p : p - pl;
    vec3 dy = abs(pu.z - p.z) < abs(p.z - pd.z) ? pu - p : p - pd;
    if (u_gtao_info.z > 0.5) dy = -dy;
    vec3 cn = cross(dx, dy);
    vec3 n = dot(cn, cn) > 1e-12 ? normalize(cn) : vec3(0.0, 0.0, 1.0);
    vec2 radius = clamp(u_gtao_proj.xy * 0.5 * u_gtao_tune.x / max(z, 0.25), 2.0 * px,
                        vec2(0.085 * u_gtao_proj.x / u_gtao_proj.y, 0.085));
    float ang = 6.2831853 * hash21(gl_FragCoord.xy);
    float occ = 0.0;
    for (int i = 0; i < 8; ++i) {
        float a = ang + 0.78539816 * float(i);
        vec2 dir = vec2(cos(a), sin(a));
        for (int j = 0; j < 2; ++j) {
            vec2 uv = v_uv + dir * radius * (j == 0 ? 0.375 : 0.875);
            float sd = textureLod(u_depth_tex_u_depth_smp, uv, 0.0).r;
            if (sd >= 0.9994) continue;
            vec3 w = view_pos(uv, sd) - p;
            float len = length(w);
            if (len < 1e-5) continue;
            occ += max(0.0, dot(n, w / len) - 0.14) * clamp(1.0 - len / u_gtao_tune.x, 0.0, 1.0);
        }
    }
    frag_color = vec4(clamp(1.0 - occ / 16.0 * u_gtao_tune.y, 0.28, 1.0), clamp(z / 120.0, 0.0, 1.0), 0.0, 1.0);
}
)GLSL";

// A five-tap blur along the one direction given by the uniform, so both axes need two runs. Green
// holds eye depth over 120 m, and a tap's weight falls with its depth difference: 1 m keeps about
// 58 percent, 10 m under half a percent, so occlusion does not bleed over silhouettes. Dividing by
// the summed weights keeps the average right when taps drop out. Green is written out unblurred
// because the next run needs it as its edge guide.
const char* const kGtaoBlurFs = R"GLSL(
layout(std140, binding = 1) uniform gtao_blur_params {
    vec4 u_gtao_blur;
};
layout(binding = 0) uniform sampler2D u_gtao_src_tex_u_gtao_src_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
void main() {
    vec2 c = texture(u_gtao_src_tex_u_gtao_src_smp, v_uv).rg;
    const float w[5] = float[5](0.13, 0.22, 0.3, 0.22, 0.13);
    float sum = 0.0, wsum = 0.0;
    for (int i = -2; i <= 2; ++i) {
        vec2 s = texture(u_gtao_src_tex_u_gtao_src_smp, v_uv + float(i) * u_gtao_blur.xy).rg;
        float wi = w[i + 2] * (i == 0 ? 1.0 : exp(-65.0 * abs(s.g - c.g)));
        sum += s.r * wi;
        wsum += wi;
    }
    frag_color = vec4(sum / max(wsum, 1e-5), c.g, 0.0, 1.0);
}
)GLSL";

const char* const kBloomExtractFs = R"GLSL(
layout(std140, binding = 1) uniform bloom_extract_params {
    vec4 u_extract;
};
layout(binding = 0) uniform sampler2D u_src_tex_u_src_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
vec3 bright(vec3 c) {
    float T = u_extract.x, k = max(u_extract.y, 0.001);
    float peak = max(c.r, max(c.g, c.b));
    float soft = clamp(peak - T + k, 0.0, 2.0 * k);
    vec3 o = c * max(0.0, max(soft * soft / (4.0 * k), peak - T)) / max(peak, 0.0001);
    return o / (1.0 + 0.12 * dot(o, vec3(0.2126, 0.7152, 0.0722)));
}
void main() {
    vec2 o = u_extract.zw;
    vec3 c = 0.5 * bright(texture(u_src_tex_u_src_smp, v_uv).rgb);
    c += 0.125 * bright(texture(u_src_tex_u_src_smp, v_uv + vec2(o.x, o.y)).rgb);
    c += 0.125 * bright(texture(u_src_tex_u_src_smp, v_uv + vec2(-o.x, o.y)).rgb);
    c += 0.125 * bright(texture(u_src_tex_u_src_smp, v_uv + vec2(o.x, -o.y)).rgb);
    c += 0.125 * bright(texture(u_src_tex_u_src_smp, v_uv + vec2(-o.x, -o.y)).rgb);
    frag_color = vec4(c, 1.0);
}
)GLSL";

// The centre weight of 0.5 and four diagonal weights of 0.125 sum to one, so repeated runs widen
// the glow without changing its total brightness. The offset from the uniform alone sets how wide
// a run reaches.
const char* const kBloomBlurFs = R"GLSL(
layout(std140, binding = 1) uniform bloom_blur_params {
    vec4 u_blur_dir;
};
layout(binding = 0) uniform sampler2D u_blur_tex_u_blur_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
void main() {
    vec2 o = u_blur_dir.xy;
    vec3 c = 0.5 * texture(u_blur_tex_u_blur_smp, v_uv).rgb;
    c += 0.125 * texture(u_blur_tex_u_blur_smp, v_uv + vec2(o.x, o.y)).rgb;
    c += 0.125 * texture(u_blur_tex_u_blur_smp, v_uv + vec2(-o.x, o.y)).rgb;
    c += 0.125 * texture(u_blur_tex_u_blur_smp, v_uv + vec2(o.x, -o.y)).rgb;
    c += 0.125 * texture(u_blur_tex_u_blur_smp, v_uv + vec2(-o.x, -o.y)).rgb;
    frag_color = vec4(c, 1.0);
}
)GLSL";

// Enlarges the lower level with a 3 by 3 tent whose weights 4, 2 and 1 sum to 16, which hides the
// blocks of the coarse level. The result is a weighted sum with the higher level, z scaling the
// high one and w the low one, so the two need not add up to one.
const char* const kBloomUpFs = R"GLSL(
layout(std140, binding = 1) uniform bloom_up_params {
    vec4 u_up_info;
};
layout(binding = 0) uniform sampler2D u_low_mip_tex_u_up_smp;
layout(binding = 1) uniform sampler2D u_high_mip_tex_u_up_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
void main() {
    vec2 o = u_up_info.xy;
    vec3 t = 4.0 * texture(u_low_mip_tex_u_up_smp, v_uv).rgb;
    t += 2.0 * (texture(u_low_mip_tex_u_up_smp, v_uv + vec2(o.x, 0.0)).rgb + texture(u_low_mip_tex_u_up_smp, v_uv - vec2(o.x, 0.0)).rgb +
                texture(u_low_mip_tex_u_up_smp, v_uv + vec2(0.0, o.y)).rgb + texture(u_low_mip_tex_u_up_smp, v_uv - vec2(0.0, o.y)).rgb);
    t += texture(u_low_mip_tex_u_up_smp, v_uv + o).rgb + texture(u_low_mip_tex_u_up_smp, v_uv - o).rgb +
         texture(u_low_mip_tex_u_up_smp, v_uv + vec2(o.x, -o.y)).rgb + texture(u_low_mip_tex_u_up_smp, v_uv + vec2(-o.x, o.y)).rgb;
    frag_color = vec4(u_up_info.z * texture(u_high_mip_tex_u_up_smp, v_uv).rgb + u_up_info.w * t / 16.0, 1.0);
}
)GLSL";

// The mode in u_comp_flags.x adds effects in steps: below 0.5 a plain clamp, from 0.5 the tone
// curve, from 1.5 occlusion, from 2.5 the warm bloom tint, grain and vignette. Occlusion comes
// before bloom so that glow is not darkened, and it fades out for peaks between 0.85 and 1.85 so
// bright sources keep their light. The film grade runs after tone mapping because its closing
// S-curve expects values in 0..1. The vignette takes the corners, where dot(q, q) is 0.5, down to
// 0.86.
const char* const kCompositeFs = R"GLSL(
layout(std140, binding = 1) uniform composite_params {
    vec4 u_comp_flags;
    vec4 u_comp_res;
};
layout(binding = 0) uniform sampler2D u_scene_tex_u_comp_smp;
layout(binding = 1) uniform sampler2D u_bloom_tex_u_comp_smp;
layout(binding = 2) uniform sampler2D u_gtao_tex_u_comp_smp;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
vec3 aces(vec3 x) { return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 apply_technicolor_1963(vec3 c) {
    float l = luma(c);
    c = mix(vec3(l), c, 1.28);
    c = vec3(dot(vec3(1.12, -0.08, -0.02), c), dot(vec3(-0.04, 1.04, 0.02), c), dot(vec3(-0.06, 0.04, 1.14), c));
    c *= mix(vec3(0.92, 0.98, 1.12), vec3(1.06, 0.99, 0.9), smoothstep(0.08, 0.68, l));
    c = clamp(c, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}
float grain_hash(vec2 p) {
    vec3 p3 = fract(p.xyx * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
void main() {
    float m = u_comp_flags.x;
    vec4 scene = texture(u_scene_tex_u_comp_smp, v_uv);
    vec3 hdr = scene.rgb;
    if (m >= 1.5) {
        float ao = texture(u_gtao_tex_u_comp_smp, v_uv).r;
        float peak = max(hdr.r, max(hdr.g, hdr.b));
        hdr *= mix(1.0, ao, scene.a * (1.0 - smoothstep(0.85, 1.85, peak)));
    }
    float b = u_comp_flags.z;
    if (b > 0.001) {
        vec3 bloom = texture(u_bloom_tex_u_comp_smp, v_uv).rgb;
        hdr += b * bloom;
        if (m >= 2.5) hdr += 0.42 * b * bloom * vec3(1.15, 0.58, 0.24);
    }
    vec3 c;
    if (m < 0.5) c = clamp(hdr, 0.0, 1.0);
    else {
        float e = u_comp_res.z > 0.5 ? u_comp_res.w : 1.08;
        c = mix(clamp(hdr, 0.0, 1.0), aces(e * hdr), 0.72);
    }
    if (u_comp_flags.y > 0.5) c = apply_technicolor_1963(c);
    if (m >= 2.5) {
        float seed = u_comp_flags.w;
        c += (grain_hash(gl_FragCoord.xy + vec2(fract(seed) * 97.0, fract(1.7 * seed) * 53.0)) - 0.5) * 0.024;
        vec2 q = v_uv - 0.5;
        c *= clamp(1.0 - 0.28 * dot(q, q), 0.72, 1.0);
    }
    frag_color = vec4(c, 1.0);
}
)GLSL";

}  // namespace tw::shaders
