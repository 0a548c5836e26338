// The water of the lit programs' fragment stage: falling sheets and walls
// of water with their aeration and foam cushion, spilling streams and
// pools, and open water with its wave normal, ripple rings, depth from the
// authored mesh, the ocean shelves or the scene depth, the depth colours,
// shore breakers, crest foam, the plunge-pool boil, ship wakes (the hull
// cutting its hole), and the view from below the surface.
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// Works out what a water fragment looks like and hands it on in a Water struct. water_surface
// picks one of three branches from the authored rest value and the steepness of the surface:
// falling sheet, spilling stream or open water. water_base then gives the colour to light, and
// water_colour takes that colour once lit and adds shallows, spray, crest glow and the view from
// below. The text calls fbm4, vnoise, linear_depth and water_level without declaring them, so the
// assembled stage must declare them earlier. Nothing here discards a fragment: a hole is only
// reported through the cut flag.
const char* const kLitWater = R"GLSL(
layout(binding = 4) uniform sampler2D u_scene_depth_tex_u_data_smp;

float grazing_fade(vec3 n, vec3 v) { return smoothstep(0.05, 0.34, abs(dot(n, v))); }

// A water surface: its normal, body colour, foam, alpha, specular and
// wetness, the depth of water under it, and whether the eye looks up at it.
struct Water {
    vec3 n;
    vec3 body;
    float foam, alpha, spec_pow, spec_str, wet, depth, crest;
    bool below, cut, open_water;
};

// Distance along the view ray to what the depth prepass saw at this pixel
// (the scene without water); negative when unknown.
float scene_distance_behind(float frag_dist) {
    if (u_blob_count.w <= 0.5 || v_clip_pos.w <= 1e-4) return -1.0;
    vec3 tc = clip_to_tex(v_clip_pos, flip_v(), clip01());
    if (any(lessThan(tc.xy, vec2(0.0))) || any(greaterThan(tc.xy, vec2(1.0)))) return -1.0;
    float d = texelFetch(u_scene_depth_tex_u_data_smp, ivec2(tc.xy * vec2(textureSize(u_scene_depth_tex_u_data_smp, 0))), 0).r;
    float z = linear_depth(d, u_pal_accent.w, u_biome_params.w, clip01());
    return z * frag_dist / v_clip_pos.w;
}

// The ocean floor under a point: -34 m, raised near each present shelf.
float ocean_floor(vec2 xz) {
    float floor_y = -34.0;
    float jitter = (fbm4(xz * 0.05) - 0.5) * 3.15;
    for (int i = 0; i < 8; ++i) {
        vec4 s = u_ocean_shelves[i];
        if (s.w <= 0.5) continue;
        float reach = 1.45 * s.w;
        float dist = length(xz - s.xy) + jitter;
        if (dist > s.z + reach) continue;
        float t = clamp((dist - s.z) / max(1.0, reach), 0.0, 1.0);
        float st = t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
        floor_y = max(floor_y, mix(-0.18, -34.0, clamp(0.32 * t + 0.68 * st, 0.0, 1.0)));
    }
    return floor_y;
}

// The foam of the ship wakes at a point (and whether a hull cuts it).
float ship_wakes(vec2 xz, float t, inout bool cut) {
    float foam = 0.0;
    float noise = vnoise(xz * 1.7 + vec2(0.6, -0.4) * t);
    for (int i = 0; i < 4; ++i) {
        vec4 s = u_ship_wake[i];
        if (abs(s.w) < 1e-6) continue;
        vec2 rel = xz - s.xy;
        float c = cos(s.z), sn = sin(s.z);
        float x = c * rel.x - sn * rel.y, z = sn * rel.x + c * rel.y;  // across, along (+z aft)
        if (length(rel) > 140.0) continue;
        float speed = s.w;
        float az = abs(z);
        if (speed >= 0.018 && az < 5.48 && abs(x) < 1.46 * max(0.36, 1.0 - (0.0985 * az) * (0.1825 * az))) cut = true;
        float e = length(vec2(x / 2.25, z / 6.2));
        float ring = exp(-pow(5.0 * (e - 1.02), 2.0)) * (0.5 + 0.5 * noise) * 0.74;
        float sc = smoothstep(0.3, 3.4, speed - (speed < 0.018 ? 0.01 : 0.02));
        float zz = z - 3.6;
        float arms = 0.0, trail = 0.0;
        if (zz > 0.0) {
            float off = abs(x) - (1.15 + 0.35355 * zz);
            arms = exp(-1.28 * abs(off)) * exp(-0.058 * zz) * (0.6 + 0.4 * sin(1.85 * zz - 2.4 * abs(x) - 5.2 * t)) * 0.94;
        }
        if (z > 3.8) trail = exp(-abs(x) / (1.35 + 0.085 * zz)) * exp(-0.078 * zz) * 0.72 * (0.45 + 0.55 * noise);
        foam = max(foam, max(ring, sc * max(arms, trail)));
    }
    return foam;
}

// The strongest ripple ring's normal kick (xz) and foam at a point.
float ripple_rings(vec2 xz, float t, inout vec3 n) {
    int count = min(int(u_blob_count.z + 0.5), 32);
    float foam = 0.0;
    for (int i = 0; i < count; ++i) {
        vec4 a = texelFetch(u_light_data_tex_u_data_smp, ivec2(i, 15), 0);
        vec4 b = texelFetch(u_light_data_tex_u_data_smp, ivec2(32 + i, 15), 0);
        if (length(a.xy - u_eye_time.xz) > 64.0) continue;
        vec2 d = xz - a.xy;
        float dist = length(d);
        float width = mix(0.2, 0.55, smoothstep(1.9, 4.2, a.w));
        float off = dist - a.z;
        if (abs(off) >= width || dist <= 0.03) continue;
        float profile = exp(-abs(off) * 3.6 / max(width, 0.15)) * (1.0 - b.y);
        vec2 out_dir = d / dist;
        n.xz += out_dir * 3.4 * b.x * cos(off * b.z) * profile;
        float R = max(0.68, 0.85 * a.w);
        foam = max(foam, max(0.0, sin(off * b.z)) * profile * b.w * smoothstep(0.42, 0.82, vnoise(xz * 8.5 + 1.4 * t)) *
                             (1.0 - smoothstep(0.45 * R, R, dist)));
    }
    n = normalize(n);
    return foam;
}

Water water_surface(vec3 n_in, float rest, float L, vec3 v, float t, int arena, float detail) {
    Water w = Water(n_in, vec3(0.0), 0.0, 1.0, 12.5, 0.0, 0.0, 0.0, 0.0, false, false, false);
    vec3 p = v_world_pos;
    vec3 lp = v_local_pos;
    vec3 true_n = normalize(cross(g_dwx, g_dwy));
    if (dot(true_n, n_in) < 0.0) true_n = -true_n;
    float level = water_level();
    float fade = grazing_fade(n_in, v) * fade_n(1.0, 0.4, 1.6);
    vec3 n = n_in;
    w.below = !crypt_like(arena) && u_eye_time.y < level;
    float frag_dist = L;
    float behind = scene_distance_behind(frag_dist);
    bool sheet = rest >= 6.57 && rest < 6.62;
    if (sheet || abs(n_in.y) < 0.55 || abs(true_n.y) < 0.55) {
        // Falling water: aeration from scrolling noise, the fall and the edges.
        float h = clamp(lp.y, 0.0, 1.0);
        float a1 = fbm4(vec2(lp.x * 3.1 + lp.z, p.y * 1.3 + 4.35 * t));
        float a2 = fbm4(vec2(lp.x * 5.3 - lp.z, p.y * 2.1 + 6.9 * t) + 7.1);
        float band = 0.5 + 0.5 * sin(9.0 * p.y + 7.0 * t + 3.0 * a1);
        float edge = smoothstep(0.32, 0.5, abs(lp.x - 0.5));
        float aer = clamp(0.5 * a1 + 0.35 * a2 + 0.18 * band + 0.22 * h + 0.3 * edge - 0.3, 0.0, 1.0);
        if (behind > 0.0) aer = min(1.0, aer + 0.38 * (1.0 - smoothstep(0.0, 1.25, behind - frag_dist)));
        w.body = mix(mix(vec3(0.032, 0.175, 0.245), vec3(0.088, 0.34, 0.405), a2), vec3(0.72, 0.805, 0.855), aer);
        w.foam = aer;
        w.alpha = mix(0.38, 0.96, aer);
        w.spec_pow = 13.0;
        w.spec_str = (u_arena_info.y >= 1.5 ? 0.105 : 0.068) * (1.0 - smoothstep(18.0, 68.0, L));
        w.wet = 0.22;
        w.depth = 1.0;
        w.n = n;
        return w;
    }
    if (rest >= 6.62 && rest < 6.66) {
        // A spilling stream: a ripple scrolling at 1.9 m/s, its edges cut away.
        vec2 q = (p.xz - vec2(0.0, 1.9 * t)) * 1.3;
        n = normalize(n + 0.22 * fade * vec3(fbm4(q) - 0.5, 0.0, fbm4(q + 4.7) - 0.5));
        float keep = 1.0 - smoothstep(0.42, 0.98, lp.x);
        if (keep <= 0.01) w.cut = true;
        bool pool = lp.z > 50.0;
        w.depth = pool ? max(lp.y, 0.0) : 0.3;
        float churn = fbm4(p.xz * 2.2 - vec2(0.0, 2.4 * t));
        w.foam = pool ? 0.25 * churn * (1.0 - smoothstep(0.1, 0.8, w.depth)) : 0.3 + 0.4 * churn;
        w.body = mix(vec3(0.04, 0.2, 0.25), vec3(0.62, 0.7, 0.75), w.foam);
        w.alpha = keep * (pool ? clamp(0.45 + 0.6 * w.depth, 0.0, 0.84) : clamp(0.6 + 0.34 * churn, 0.0, 0.94));
        w.spec_pow = 12.5;
        w.spec_str = 0.07;
        w.wet = 0.15;
        w.n = n;
        return w;
    }
    // Open water. A flat bank of authored open water with nothing under it
    // is not drawn; water of the values above the stream's (a ship's water
    // orbs) keeps its tops whatever its local height.
    bool ocean = arena == 9;
    bool open_rest = rest >= 5.6 && rest < 6.57;
    if (!ocean && n_in.y > 0.85 && lp.y <= 0.0 && open_rest) w.cut = true;
    vec2 d = wind_dir(u_wind_info), pd = vec2(-d.y, d.x);
    float W = clamp(u_wind_info.z, 0.55, 1.5);
    float speed = ocean ? 1.0 : 0.68;
    const float kk[4] = float[4](0.42, 0.76, 1.32, 2.15);
    const float sp[4] = float[4](1.95, 2.55, 3.25, -3.9);
    const float am[4] = float[4](0.24, 0.2, 0.15, 0.11);
    vec2 dirs[4] = vec2[4](normalize(0.94 * d + 0.34 * pd), normalize(0.68 * d - 0.73 * pd), normalize(0.42 * d + 0.91 * pd),
                           normalize(-0.28 * d + 0.96 * pd));
    vec2 slope = vec2(0.0);
    float height = 0.0;
    for (int i = 0; i < 4; ++i) {
        float ph = kk[i] * dot(p.xz, dirs[i]) - sp[i] * speed * t;
        slope += am[i] * W * kk[i] * cos(ph) * dirs[i] * 0.35;
        height += am[i] * W * sin(ph);
    }
    slope += 0.06 * vec2(fbm4(p.xz * 0.7 + 0.3 * t) - 0.5, fbm4(p.xz * 0.7 - 0.3 * t + 9.1) - 0.5);
    if (n_in.y < 0.93) {
        // Downhill flow on sloping water, quicker on steeper ones.
        vec2 down = normalize(-n_in.xz + 1e-5);
        float fs = mix(2.35, 4.85, smoothstep(0.93, 0.6, n_in.y));
        slope += 0.12 * (fbm4(vec2(dot(p.xz, down) * 1.6 - fs * t, dot(p.xz, vec2(-down.y, down.x)) * 3.0)) - 0.5) * down;
    }
    if (u_arena_info.y >= 0.5 && fade > 0.015) {
        n = normalize(n - fade * vec3(slope.x, 0.0, slope.y));
        float c1 = texture(u_caustics_tex_u_repeat_mip_smp, p.xz * 0.21 + 0.05 * t).r;
        float c2 = texture(u_caustics_tex_u_repeat_mip_smp, p.xz * 0.21 + vec2(0.013, 0.0) + 0.05 * t).r;
        float c3 = texture(u_caustics_tex_u_repeat_mip_smp, p.xz * 0.21 + vec2(0.0, 0.013) + 0.05 * t).r;
        n = normalize(n + 0.16 * fade * vec3(c1 - c2, 0.0, c1 - c3) * 4.0);
    }
    float ripple_foam = ripple_rings(p.xz, t, n);
    // Depth: authored, or the ocean's floor; the scene depth when nearer.
    float depth = ocean ? max(level - ocean_floor(p.xz), 0.0) : max(lp.y, 0.0);
    if (behind > 0.0) {
        float diff = behind - frag_dist;
        if (diff >= -0.08 && diff <= 24.0) depth = min(depth, max(diff, 0.0) * max(0.24, abs(v.y)));
    }
    w.depth = depth;
    vec3 body = mix(vec3(0.026, 0.138, 0.168), vec3(0.064, 0.255, 0.268), exp(-vec3(1.15, 0.34, 0.24) * depth));
    body = mix(body, vec3(0.011, 0.052, 0.092), smoothstep(1.6, 8.8, depth));
    body = mix(body, vec3(0.004, 0.012, 0.028), smoothstep(8.2, 28.0, depth));
    // Foam: the shallow line, shore breakers, crests, the plunge pool, wakes and ripples.
    float fnoise = vnoise(p.xz * 2.3 + vec2(0.7, -0.5) * t);
    float foam = (1.0 - smoothstep(0.05, 0.3, depth)) * (0.55 + 0.45 * fnoise);
    foam = max(foam, smoothstep(0.55, 1.0, sin(9.0 * depth - 2.2 * t + 3.0 * vnoise(p.xz * 0.8))) *
                         (1.0 - smoothstep(0.25, 1.4, depth)) * 0.8 * (0.5 + 0.5 * fnoise));
    float crest_h = clamp(height / max(0.75 * W, 0.1), -1.0, 1.0);
    foam = max(foam, smoothstep(0.62, 1.0, crest_h) * smoothstep(0.45, 0.8, fnoise) * 0.45 * smoothstep(0.6, 1.3, W));
    if (arena == 2 || ocean) {
        float r = length(vec2((p.x + 119.8) * 0.34, (p.z - 34.0) * 0.072));
        foam = max(foam, (1.0 - smoothstep(0.0, 2.2, r)) * (0.45 + 0.55 * fbm4(p.xz * 1.4 + t * vec2(0.9, -0.7))));
    }
    bool hull = false;
    foam = max(foam, ship_wakes(p.xz, t, hull));
    if (hull) w.cut = true;
    foam = min(max(foam, ripple_foam), 0.68);
    w.foam = foam;
    w.body = body;
    w.open_water = true;
    w.crest = max(crest_h, 0.0) * smoothstep(0.0, 0.3, p.y - level + 0.2);
    w.spec_pow = 12.5;
    w.spec_str = (u_arena_info.y >= 2.5 ? 0.098 : 0.058) * (0.4 + 0.6 * fade);
    // The grazing of the surface as meshed, not of its rippled normal.
    w.wet = (u_arena_info.y >= 2.5 ? 0.19 : 0.118) * (0.35 + 0.65 * grazing_fade(n_in, v));
    w.alpha = clamp(max(0.1 + 0.8 * (1.0 - exp(-0.48 * depth)) + 0.18 * pow(1.0 - max(dot(n, v), 0.0), 4.0), 0.64 * foam),
                    0.1, 0.985);
    if (w.below) {
        n = -n;  // seen from below, the surface faces down
        w.wet *= 0.2;
    }
    w.n = n;
    return w;
}

// The colour a water surface is lit with: its body; open water adds its
// caustics where it is shallower than 8.5 m (fading out over the last two
// metres, so that no line marks the 8.5 m contour) and is pulled to the foam
// colour by its foam.
vec3 water_base(Water w, float caustic) {
    if (!w.open_water) return w.body;
    vec3 c = w.body + vec3(0.055, 0.175, 0.185) * caustic * 0.56 * (1.0 - smoothstep(6.5, 8.5, w.depth));
    return mix(c, vec3(0.62, 0.7, 0.75), w.foam);
}

// The lit water's own mix: the colour lit as any surface, lifted in the
// shallows and by its caustics in the ambient and key light, veiled
// towards the pale spray by its foam, held below 0.72; then the crests glow
// with the key light through them. From below, the window of the sky inside
// total internal reflection with its bright rim, and the fade with the
// eye's depth.
vec3 water_colour(Water w, vec3 colour, vec3 v, vec3 l, float open, vec3 key, float vis, vec3 diffuse, float caustic,
                  inout float alpha) {
    vec3 amb = min(vec3(0.34, 0.44, 0.52) * open + 0.65 * key * vis + 0.42 * min(diffuse, vec3(0.75)), vec3(0.78));
    vec3 lifted = colour + vec3(0.032, 0.115, 0.125) * (1.0 - smoothstep(0.15, 2.4, w.depth)) * amb +
                  min(vec3(0.045, 0.135, 0.135) * caustic * amb, vec3(0.14));
    vec3 spray = min(vec3(0.56, 0.62, 0.68) * max(vec3(0.32 * open), amb), vec3(0.62));
    vec3 c = min(mix(lifted, spray, 0.72 * w.foam), vec3(0.72));
    c += vec3(0.04, 0.24, 0.22) * w.crest * (key * (0.35 + 0.85 * pow(max(0.0, dot(v, -l)), 2.2) * vis) + 0.35 * diffuse);
    if (w.below) {
        float cv = abs(dot(w.n, v));
        float window = smoothstep(0.6, 0.715, cv);
        float rim = exp(-pow((cv - 0.655) / 0.02, 2.0));
        vec3 inside = mix(vec3(0.02, 0.09, 0.12) * (0.5 + amb), vec3(0.3, 0.42, 0.5) * (0.35 + amb), window) + 0.25 * rim * amb;
        float eye_depth = max(water_level() - u_eye_time.y, 0.0);
        c = mix(inside, c, 0.25 * w.foam) * exp(-0.028 * eye_depth);
        alpha = mix(0.86, 0.22, window);
    }
    return c;
}
)GLSL";

}  // namespace tw::shaders
