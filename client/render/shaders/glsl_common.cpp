// GLSL 430 text shared by several programs: the version line, the noise
// helpers, the material value decoding and the depth helpers.
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// Supplies GLSL building blocks as string constants, to be joined in front of a stage's own text.
// None of the blocks calls into another, but GLSL needs a function declared before its first use,
// so a stage that calls wind_dir, fbm4 or clip_to_tex must have the block that holds it earlier in
// the source. Data reaches the functions through parameters alone and no uniform or varying is
// named, so each stage can keep its own bindings. A material value is split into flex and rest:
// the flex class selects a motion, the rest selects the kind and the occlusion.
const char* const kVersion = "#version 430 core\n";

// vnoise blends the hashes of the four lattice corners with weights whose slope is zero at the
// cell borders, so no creases show. fbm4 adds four octaves weighted 0.5, 0.25, 0.125 and 0.0625:
// its sum stays within 0 to 0.9375, which matters to callers that threshold it. Its matrix is a
// pure rotation (0.64 + 0.36 = 1), and with the 2.03 scale and the shift it keeps the octaves'
// lattices from lining up.
const char* const kNoise = R"GLSL(
float hash21(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
vec2 hash22(vec2 p) {
    vec3 q = fract(p.xyx * vec3(123.34, 234.34, 345.65));
    q += dot(q, q + 34.45);
    return fract(vec2(q.x * q.y, q.y * q.z));
}
float vnoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = hash21(i), b = hash21(i + vec2(1, 0)), c = hash21(i + vec2(0, 1)), d = hash21(i + vec2(1, 1));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float fbm4(vec2 p) {
    float s = 0.0, a = 0.5;
    const mat2 R = mat2(0.8, -0.6, 0.6, 0.8);  // rows (0.8, 0.6), (-0.6, 0.8)
    for (int i = 0; i < 4; ++i) {
        s += a * vnoise(p);
        p = R * p * 2.03 + vec2(17.1, 31.7);
        a *= 0.5;
    }
    return s;
}
// Voronoi stones over the 3 x 3 neighbouring cells, the feature point of
// cell c at c + 0.18 + 0.64 hash22(c): x the edge distance (the difference
// of the two nearest distances), y the nearest cell's id, z the distance to
// its point.
vec3 voronoi_stones(vec2 p) {
    vec2 cell = floor(p);
    float d1 = 8.0, d2 = 8.0, id = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            vec2 c = cell + vec2(i, j);
            vec2 q = c + 0.18 + 0.64 * hash22(c);
            float d = length(p - q);
            if (d < d1) { d2 = d1; d1 = d; id = hash21(c + vec2(7.3, 13.9)); }
            else if (d < d2) d2 = d;
        }
    return vec3(d2 - d1, id, d1);
}
)GLSL";

// The material value: wind-flex class in the hundreds (values of 50 or
// more), then a band whose fractional position is the vertex's occlusion.
const char* const kMaterial = R"GLSL(
float material_flex(float v) { return v >= 50.0 ? floor((v + 0.5) / 100.0) : 0.0; }
float material_rest(float v) { return v - 100.0 * material_flex(v); }
const int KIND_BONE = 0, KIND_DEFAULT = 1, KIND_METAL = 2, KIND_WOOD = 3, KIND_WATER = 4, KIND_CLOTH = 5,
          KIND_CLOTH2 = 6, KIND_DARK_STONE = 7, KIND_LEAFY = 8, KIND_TERRAIN = 9, KIND_FOLIAGE = 10,
          KIND_TEXTURED = 11, KIND_ROCK = 12, KIND_MOSSY = 13, KIND_MASONRY = 14;
// Band of the rest value: edges sit 0.4 below each even integer.
int material_kind(float r) {
    if (r < 0.0) return KIND_BONE;
    if (r < 1.6) return KIND_DEFAULT;
    if (r < 3.6) return KIND_METAL;
    if (r < 5.6) return KIND_WOOD;
    if (r < 7.6) return KIND_WATER;
    if (r < 9.6) return KIND_CLOTH;
    if (r < 11.6) return KIND_DARK_STONE;
    if (r < 13.6) return KIND_LEAFY;
    if (r < 15.6) return KIND_TERRAIN;
    if (r < 17.6) return KIND_CLOTH2;
    if (r < 19.6) return KIND_FOLIAGE;
    if (r < 25.6) return KIND_TEXTURED;
    if (r < 35.6) return KIND_ROCK;
    if (r < 37.6) return KIND_MOSSY;
    if (r < 43.6) return KIND_TEXTURED;
    if (r < 45.6) return KIND_MASONRY;
    return KIND_DEFAULT;  // outside every band: default, occlusion clamped to 1
}
float material_ao(float r, int kind) {
    float ao;
    if (kind == KIND_BONE) {
        float v = -r;
        if (v > 1.5) {
            float k = floor((-0.01 - r) / 2.0);
            v = v - 2.0 * k;
        }
        ao = v;
    } else if (kind == KIND_WATER) {
        ao = r < 6.65 ? 1.0 : r - 6.0;
    } else if (kind == KIND_TERRAIN) {
        ao = r < 14.65 ? 0.94 : r - 14.0;
    } else if (r < 1.6 && r >= 0.0) {
        ao = r;
    } else if (r >= 45.6) {
        ao = 1.0;
    } else {
        ao = r - 2.0 * floor((r + 0.4) / 2.0);
    }
    return clamp(ao, 0.06, 1.0);
}
float bone_wetness(float r) {
    float v = -r;
    return v > 1.5 ? floor((-0.01 - r) / 2.0) / 15.0 : 0.0;
}
)GLSL";

// Depth helpers; the flags carry the back end's conventions.
const char* const kDepth = R"GLSL(
float linear_depth(float d, float n, float f, bool zero_to_one) {
    n = max(n, 0.02);
    f = max(f, n + 1.0);
    if (d >= 0.9997) return f;
    if (zero_to_one) return n * f / (f - d * (f - n));
    return 2.0 * n * f / (f + n - (2.0 * d - 1.0) * (f - n));
}
// Texture coordinate and depth of a clip position.
vec3 clip_to_tex(vec4 c, bool flip_v, bool zero_to_one) {
    vec3 ndc = c.xyz / c.w;
    float v = flip_v ? 0.5 - 0.5 * ndc.y : 0.5 + 0.5 * ndc.y;
    float z = zero_to_one ? ndc.z : 0.5 * ndc.z + 0.5;
    return vec3(0.5 * ndc.x + 0.5, v, z);
}
)GLSL";

// The screen tiles' light lists in the light data image: the tile of a clip
// position, and entry `slot` of a tile's list with that light's radiance at
// a world point. Returns -1 past the end of the list, 0 when the light does
// not reach the point (out of range, or outside its vertical slab) and 1 with
// pr (position, radius), yr (slab, shadow slot, strength), rad and d.
const char* const kTileLights = R"GLSL(
int light_tile_of(vec4 clip_pos) {
    vec2 ndc = clip_pos.xy / clip_pos.w;
    ivec2 tile = clamp(ivec2(floor((ndc * 0.5 + 0.5) * vec2(16.0, 9.0))), ivec2(0), ivec2(15, 8));
    return tile.y * 16 + tile.x;
}
int tile_light_at(sampler2D data, int tile_index, int slot, int count, vec3 wp, out vec4 pr, out vec4 yr,
                  out vec3 rad, out float d) {
    pr = vec4(0.0); yr = vec4(0.0); rad = vec3(0.0); d = 0.0;
    float id = texelFetch(data, ivec2(tile_index, 3 + slot / 4), 0)[slot % 4];
    if (id < -0.5) return -1;
    int li = int(id + 0.5);
    if (li >= count) return 0;
    pr = texelFetch(data, ivec2(li, 0), 0);
    vec4 cs = texelFetch(data, ivec2(li, 1), 0);
    yr = texelFetch(data, ivec2(li, 2), 0);
    vec3 dl = pr.xyz - wp;
    float d2 = dot(dl, dl);
    if (d2 >= pr.w * pr.w) return 0;
    float slab = 1.0;
    if (yr.x > -90000.0) slab *= smoothstep(yr.x - 0.55, yr.x - 0.05, wp.y);
    if (yr.y < 90000.0) slab *= 1.0 - smoothstep(yr.y + 0.05, yr.y + 0.55, wp.y);
    if (slab <= 0.002) return 0;
    d = sqrt(d2);
    float w = clamp(1.0 - pow(d / pr.w, 4.0), 0.0, 1.0);
    w *= w;
    rad = cs.rgb * w / (d2 + cs.w * cs.w) * slab;
    return 1;
}
)GLSL";

// World-space wind of the flex classes 1-3 and 6 (and the wind direction).
const char* const kWind = R"GLSL(
vec2 wind_dir(vec4 wt) {
    return length(wt.xy) > 0.001 ? normalize(wt.xy) : vec2(0.7071, -0.7071);
}
vec3 world_wind(vec3 wp, vec3 lp, float flex, float phase, vec4 wt) {
    float t = wt.w, W = wt.z;
    vec2 d = wind_dir(wt);
    vec3 o = vec3(0.0);
    if (flex > 5.5 && flex < 6.5) {
        float h = clamp(lp.y, 0.0, 1.0), a = h * (0.32 + 0.68 * h);
        float sx = 0.85 * a * sin(1.15 * t + 0.14 * wp.x + 0.11 * wp.z + phase);
        float sz = 0.68 * a * cos(0.92 * t + 0.13 * wp.z - 0.09 * wp.x + 1.3 * phase);
        float f = 0.14 * h * sin(2.85 * t + 9.5 * lp.y + 2.3 * phase);
        return vec3(sx + f, -0.06 * (abs(sx) + abs(sz)), sz - 0.6 * f);
    }
    if (flex < 0.5 || flex > 3.5 || W <= 0.001) return o;
    float g = 0.72 + 0.45 * sin(0.85 * t + 0.11 * dot(wp.xz, d) + phase);
    if (flex < 1.5) {
        float h = clamp(0.22 * lp.y, 0.0, 2.2);
        float bend = 0.045 * W * g * h * h * sin(1.45 * t + 0.23 * wp.x + 0.19 * wp.z + phase);
        float lean = 0.018 * W * h * h;
        o.xz += d * (bend + lean);
        o.y -= 0.08 * abs(bend);
    } else if (flex < 2.5) {
        float h = clamp(0.24 * max(lp.y, 0.15), 0.0, 2.0);
        float r = clamp(0.35 * length(lp.xz) + h, 0.0, 2.2);
        float bend = 0.042 * W * g * h * h * sin(1.55 * t + 0.25 * wp.x + phase);
        float c = cos(6.7 * t + 2.7 * wp.z + 1.4 * wp.y + 2.3 * phase);
        o.x += d.x * bend + 0.028 * W * r * sin(5.8 * t + 2.3 * wp.x + 1.9 * wp.y + 3.1 * phase);
        o.y += 0.018 * W * r * c;
        o.z += d.y * bend + 0.028 * W * r * c;
    } else {
        float r = clamp(0.35 * abs(lp.y) + 0.65 * abs(lp.z) + 0.25, 0.0, 1.8);
        float f = sin(7.4 * t + 1.45 * wp.x + 1.35 * wp.z + 1.8 * wp.y + 2.0 * phase);
        float a = 0.048 * W * g * r;
        o.x += 0.75 * a * d.x - d.y * f * a;
        o.y += 0.016 * W * r * cos(5.2 * t + wp.x + phase);
        o.z += 0.75 * a * d.y + d.x * f * a;
    }
    return o;
}
// Object-space wildlife motion: class 4 wings, class 5 swimming.
vec3 wildlife_motion(vec3 p, float flex, float phase, float t) {
    if (flex > 3.5 && flex < 4.5) {
        float w = smoothstep(0.06, 0.24, abs(p.x));
        if (phase < 0.0) return p + vec3(-sign(p.x) * 0.06 * w, -0.08 * w, 0.0);
        float f = 0.26 * w * sin(14.0 * t + 2.1 * phase);
        return p + vec3(-sign(p.x) * 0.12 * abs(f), f, 0.0);
    }
    if (flex > 4.5 && flex < 5.5) {
        float tail = clamp(2.6 * max(p.z, 0.0), 0.0, 1.0);
        float s = sin(3.8 * t + phase);
        float body = step(0.02, p.y) * (1.0 - 0.65 * tail);
        return p + vec3(0.09 * tail * sin(8.5 * t + 1.9 * phase) - 0.11 * s * body * p.x,
                        0.036 * s * body + 0.022 * cos(11.0 * t + phase + 20.0 * p.z) * smoothstep(0.11, 0.24, abs(p.x)),
                        -0.11 * s * body * p.z);
    }
    return p;
}
)GLSL";

}  // namespace tw::shaders
