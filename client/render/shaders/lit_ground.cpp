// The ground of the lit programs' fragment stage: island terrain (grass
// mixed by wind-blown noise, strata of rock, the rocky fringe, the shore's
// sand and wet band, the trail, cobbles and the ringed flagstones) and the
// default kind's rock and floors by arena (leaf litter, crypt and courtyard
// flagstones). Each fills the surface description the lighting reads.
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// Works out the colour, normal, occlusion, gloss and wetness of ground pixels from world position,
// biome or arena, and the vertex's local weights. The caller first makes one rock lookup through
// ground_rock_tap, then passes the result to island_terrain or default_ground, whichever kind the
// pixel has. Both build layers from noise and cell patterns and blend the rock texture in only
// where it was taken. The text leans on v_world_pos, v_local_pos, the gradients g_dwx and g_dwy,
// and helpers such as triplanar_world, modulate, water_level and crypt_like, so these must be
// declared ahead of it.
const char* const kLitGround = R"GLSL(
// The surface a ground function fills in.
struct Ground {
    vec3 base;
    vec3 n;
    float ao, spec_pow, spec_str, wet;
};

// A running bond of cells (w × h metres, every other row shifted by half):
// x the distance to the nearest joint in metres, y the cell's hash seed.
vec3 running_bond(vec2 p, vec2 size) {
    vec2 q = p / size;
    q.x += 0.5 * mod(floor(q.y), 2.0);
    vec2 f = fract(q), cell = floor(q);
    return vec3(min(min(f.x, 1.0 - f.x) * size.x, min(f.y, 1.0 - f.y) * size.y), cell);
}

// 1 - how much detail at scale k of the world plan would alias at this
// pixel (from the gradients taken at the top of main).
float fade_n(float k, float a, float b) {
    return 1.0 - smoothstep(a, b, k * max(length(g_dwx.xz), length(g_dwy.xz)));
}

// The ringed flagstones around (16, 3), then blocks beyond them: x the
// stone mask (0 mortar), y the stone's hash.
vec2 ring_flagstones(vec2 xz) {
    vec2 d = xz - vec2(16.0, 3.0);
    float r = length(d);
    float k = floor(1.35135 * r);
    float stones = max(6.0, floor(5.53519 * (k + 0.5) + 0.5));
    float a = (atan(d.y, d.x) / 6.2831853 + 0.5) * stones + (mod(k, 2.0) > 0.5 ? 0.5 : 0.0);
    float idx = floor(a);
    float ring_f = fract(1.35135 * r);
    float edge = k < 0.5 ? 0.74 - r
                         : min(0.74 * min(ring_f, 1.0 - ring_f),
                               6.2831853 * max(r, 0.35) / stones * min(fract(a), 1.0 - fract(a)));
    float m = smoothstep(0.009, 0.034, edge + (vnoise(xz * 2.8) - 0.5) * 0.014);
    float h = hash21(vec2(k + 1.0, idx + 3.0));
    float beyond = smoothstep(7.25, 7.65, r);
    if (beyond > 0.0) {
        vec3 b = running_bond(xz, vec2(0.68, 0.46));
        float mb = smoothstep(0.009, 0.032, b.x + (vnoise(xz * 3.1 + 5.7) - 0.5) * 0.012);
        m = mix(m, mb, beyond);
        h = mix(h, hash21(b.yz + vec2(11.3, 5.1)), beyond);
    }
    return vec2(m, h);
}

// How much of island terrain is rock: steep faces and high ground.
float island_rock_weight(vec3 n, vec3 p) {
    return max(1.0 - smoothstep(0.73, 0.825, n.y), 0.68 * smoothstep(26.5, 32.0, p.y));
}
// How much of the default kind is floor rather than rock (upward faces
// near the ground, outdoors away from the hub, the isles and the ocean).
float default_floor_weight(vec3 n, int arena) {
    bool outdoor_floor = arena != 2 && arena != 11 && arena != 9;
    return outdoor_floor ? smoothstep(0.72, 0.84, n.y) * (1.0 - smoothstep(0.32, 0.65, v_world_pos.y)) : 0.0;
}

// The rock layer of either ground kind, looked up at one call site for
// both (each texture call site is sampling code of its own for a software
// rasteriser's compiler): taken where the kind shows rock with detail.
struct RockTap {
    bool taken;
    vec4 ar;
    vec3 n;
    float ao;
};
RockTap ground_rock_tap(bool terrain, vec3 n, int arena, float detail) {
    RockTap r = RockTap(false, vec4(0.0), n, 1.0);
    bool take = u_arena_info.y >= 0.5 && detail > 0.01 &&
                (terrain ? island_rock_weight(n, v_world_pos) > 0.01 : default_floor_weight(n, arena) < 0.999);
    if (!take) return r;
    bool fire = clamp(int(u_pal_fog.w + 0.5), 0, 4) == 3;
    float layer = terrain ? (fire ? 4.0 : 2.0) : (crypt_like(arena) ? 3.0 : 1.0);
    r.taken = true;
    r.ar = triplanar_world(layer, terrain ? 0.48 : 0.65, r.n, terrain ? 0.52 : 0.7, r.ao);
    return r;
}

// Island terrain (rest 13.6 ... 15.6), its rock layer already looked up.
Ground island_terrain(Ground g, RockTap tap, float rest, float detail, float L, float t, vec2 wd, float W) {
    const vec3 grass_low[5] = vec3[5](vec3(0.065, 0.135, 0.065), vec3(0.075, 0.155, 0.075), vec3(0.095, 0.185, 0.145),
                                      vec3(0.105, 0.075, 0.065), vec3(0.11, 0.095, 0.185));
    const vec3 grass_high[5] = vec3[5](vec3(0.24, 0.38, 0.17), vec3(0.27, 0.40, 0.18), vec3(0.28, 0.42, 0.31),
                                       vec3(0.26, 0.17, 0.12), vec3(0.28, 0.23, 0.42));
    const vec3 grass_tip[5] = vec3[5](vec3(0.35, 0.54, 0.24), vec3(0.40, 0.58, 0.25), vec3(0.38, 0.56, 0.41),
                                      vec3(0.38, 0.26, 0.17), vec3(0.41, 0.34, 0.58));
    const vec3 rock_c[5] = vec3[5](vec3(0.28, 0.27, 0.29), vec3(0.30, 0.28, 0.24), vec3(0.32, 0.35, 0.38),
                                   vec3(0.21, 0.17, 0.17), vec3(0.22, 0.19, 0.29));
    const vec3 sand_c[5] = vec3[5](vec3(0.41, 0.36, 0.26), vec3(0.41, 0.36, 0.26), vec3(0.40, 0.38, 0.31),
                                   vec3(0.20, 0.18, 0.17), vec3(0.27, 0.24, 0.31));
    const vec3 path_c[5] = vec3[5](vec3(0.33, 0.315, 0.295), vec3(0.34, 0.32, 0.29), vec3(0.33, 0.33, 0.31),
                                   vec3(0.22, 0.19, 0.18), vec3(0.26, 0.23, 0.31));
    int b = clamp(int(u_pal_fog.w + 0.5), 0, 4);
    vec3 p = v_world_pos;
    vec2 xz = p.xz, wp = vec2(-wd.y, wd.x);
    vec3 n = g.n;
    bool trail_band = rest >= 14.65;
    // 1. Grass, low to high to tip by wind-blown noise.
    float gust = 0.68 * vnoise((xz - wd * 1.25 * t) * 0.13) + 0.32 * vnoise((xz - wd * 2.15 * t) * 0.34);
    float lh = clamp(0.36 + 0.38 * fbm4(xz * 0.08) + 0.24 * fbm4(xz * 0.82 + 13.7) + 0.34 * (gust - 0.5), 0.0, 1.0);
    float streak = vnoise(vec2(dot(xz, wd) * 1.75 - 0.95 * t, dot(xz, wp) * 4.4));
    float tip = clamp((0.22 + 0.3 * streak + 0.28 * smoothstep(0.38, 0.84, gust)) * smoothstep(18.0, 42.0, L), 0.0, 0.68);
    vec3 grass = mix(mix(grass_low[b], grass_high[b], lh), grass_tip[b], tip);
    grass *= mix(vec3(0.9, 0.99, 0.93), vec3(1.1, 1.03, 0.88), fbm4(xz * 0.045 + 3.1));
    grass *= 1.0 + 0.22 * (vnoise(xz * 1.7) - 0.5);
    float mid = smoothstep(22.0, 46.0, L) * (1.0 - smoothstep(145.0, 185.0, L));
    grass *= 1.0 + 0.28 * mid * (fbm4(xz * 0.021 + 7.7) - 0.5);
    // 2. Rock: steep faces and high ground, in tilted strata.
    float rock_w = island_rock_weight(n, p);
    float hs = p.y + 0.21 * p.x - 0.13 * p.z;
    vec3 rock = rock_c[b] * (0.78 + 0.3 * fbm4(vec2(hs * 1.7, 0.31 * (p.x + p.z)))) *
                (0.9 + 0.2 * fbm4(vec2(hs * 4.3, 0.9 * p.x - 0.7 * p.z) + 5.3)) *
                (0.92 + 0.16 * vnoise(p.zy * 1.9 + p.x * 0.6));
    if (tap.taken) {
        bool fire = b == 3;
        rock = modulate(rock, tap.ar.rgb, fire ? vec3(0.26, 0.27, 0.29) : vec3(0.5, 0.5, 0.48), 0.52, 1.52, 0.94, detail);
        n = normalize(mix(n, tap.n, rock_w));
    }
    // 3. The rocky fringe between grass and rock.
    float fringe = clamp((trail_band ? 0.0 : 0.75 * v_local_pos.z) +
                         0.45 * smoothstep(0.72, 0.81, n.y) * (1.0 - smoothstep(0.83, 0.91, n.y)), 0.0, 1.0) *
                   (1.0 - 0.65 * rock_w);
    vec3 c = mix(mix(grass, rock, 0.68 * fringe), rock, rock_w);
    float open_grass = (1.0 - rock_w) * (1.0 - fringe);
    // 4. The shore: sand above the water, a wet band swelling with the tide,
    // pebbles on flat sand just above the water.
    float h = water_level();
    float sn = vnoise(xz * 0.37) - 0.5;
    float steep = clamp(1.0 - n.y, 0.0, 1.0);
    float sand = (1.0 - smoothstep(0.28, 1.62, p.y - h + 0.6 * sn)) * (1.0 - 0.8 * steep);
    float tide = 0.16 * sin(1.85 * t + 6.2 * sn);
    float wet_shore = sand * (1.0 - smoothstep(0.05, 0.32, p.y - h - tide));
    vec3 sand_col = sand_c[b] * mix(1.0, 0.62, wet_shore);
    vec3 vs = voronoi_stones(xz * 5.5);
    float pebble = sand * smoothstep(0.9, 0.97, n.y) * (1.0 - smoothstep(0.1, 0.7, p.y - h)) *
                   smoothstep(0.08, 0.18, vs.x) * step(0.55, vs.y) * fade_n(5.5, 0.3, 0.9);
    sand_col = mix(sand_col, sand_c[b] * (0.62 + 0.4 * vs.y) * mix(1.0, 0.7, wet_shore), pebble);
    c = mix(c, sand_col, sand);
    open_grass *= 1.0 - sand;
    // 5. The trail down the island.
    float paving = 0.0;
    float span = u_biome_params.x - u_biome_params.y;
    if (trail_band && abs(span) > 1e-3) {
        float u = clamp((u_biome_params.x - p.z) / span, 0.0, 1.0);
        float cx = 12.0 * sin(5.81195 * u) * sin(3.14159265 * u);
        float half_w = 0.5 * mix(1.5, 4.8, vnoise(vec2(p.z * 0.06, 2.7)));
        float on = 1.0 - smoothstep(0.75 * half_w, half_w, abs(p.x - cx) + 0.4 * (vnoise(xz * 0.9) - 0.5));
        c = mix(c, path_c[b] * (0.9 + 0.2 * vnoise(xz * 2.3)), 0.86 * on);
        open_grass *= 1.0 - on;
    }
    // 6. Paving on flat ground: cobbles (local x) and ringed flagstones (local y).
    if (!trail_band) {
        float flat_w = smoothstep(0.84, 0.94, n.y);
        float cob = clamp(v_local_pos.x, 0.0, 1.0) * flat_w, flag = clamp(v_local_pos.y, 0.0, 1.0) * flat_w;
        if (cob > 0.001) {
            vec3 rb = running_bond(xz, vec2(0.62, 0.48));
            float m = smoothstep(0.01, 0.035, rb.x + (vnoise(xz * 3.3) - 0.5) * 0.012);
            vec3 stone = mix(vec3(0.325, 0.312, 0.29), vec3(0.405, 0.388, 0.358), hash21(rb.yz));
            c = mix(c, mix(vec3(0.215, 0.205, 0.19), stone, m), 0.92 * cob);
            g.ao *= mix(1.0, 0.82 + 0.18 * m, cob);
            paving = max(paving, cob);
        }
        if (flag > 0.001) {
            vec2 fs = ring_flagstones(xz);
            vec3 stone = mix(vec3(0.34, 0.325, 0.3), vec3(0.42, 0.4, 0.37), fs.y) * (0.9 + 0.16 * vnoise(xz * 1.3));
            c = mix(c, mix(vec3(0.2, 0.19, 0.18), stone, fs.x), 0.94 * flag);
            g.ao *= mix(1.0, 0.82 + 0.18 * fs.x, flag);
            paving = max(paving, flag);
        }
        open_grass *= 1.0 - paving;
    }
    // 7. Wind-driven relief on open grass in the middle distance.
    if (u_arena_info.y >= 0.5 && mid > 0.001 && open_grass > 0.001) {
        const float e = 0.6;
        vec2 grad = vec2(fbm4((xz + vec2(e, 0.0)) * 0.52) - fbm4((xz - vec2(e, 0.0)) * 0.52),
                         fbm4((xz + vec2(0.0, e)) * 0.52) - fbm4((xz - vec2(0.0, e)) * 0.52)) / (2.0 * e);
        grad += 0.35 * (streak - 0.5) * wd;
        float lean = (gust - 0.45) * 0.24 * clamp(W, 0.42, 1.5);
        vec3 relief = vec3(-grad.x - lean * wd.x, 0.0, -grad.y - lean * wd.y);
        n = normalize(n + 0.85 * mid * open_grass * relief);
    }
    // 8. Specular and wetness.
    float nearw = 1.0 - smoothstep(14.0, 36.0, L);
    g.base = c;
    g.n = n;
    g.spec_pow = mix(9.0, 12.0, wet_shore);
    g.spec_str = (0.018 + 0.068 * wet_shore + 0.024 * paving) * (0.35 + 0.65 * nearw);
    g.wet = 0.14 * wet_shore;
    return g;
}

// Flagstones of w × h metres with dirt in the joints: x the stone mask, y its tint.
vec2 floor_flagstones(vec2 xz, vec2 size) {
    vec3 rb = running_bond(xz, size);
    float m = smoothstep(0.012, 0.05, rb.x + (vnoise(xz * 4.1) - 0.5) * 0.02);
    return vec2(m, 0.9 + 0.16 * hash21(rb.yz));
}

// The default kind (rest below 1.6): rock, and floors by arena; its rock
// layer already looked up.
Ground default_ground(Ground g, RockTap tap, int arena, float detail) {
    vec3 p = v_world_pos;
    bool crypt = crypt_like(arena);
    float f = default_floor_weight(g.n, arena);
    bool detailed = u_arena_info.y >= 0.5;
    // Rock.
    vec3 rock = g.base * (0.86 + 0.22 * fbm4(p.xz * 0.9 + p.y * 0.5)) * (0.92 + 0.16 * vnoise(p.zy * 2.3 + p.x * 0.7));
    vec3 rn = g.n;
    float lao = tap.ao;
    if (tap.taken) {
        rn = tap.n;
        rock = modulate(rock, tap.ar.rgb, crypt ? vec3(0.58, 0.55, 0.49) : vec3(0.52, 0.51, 0.49), 0.52, 1.52, 0.94, detail);
        if (!crypt) {
            float thr = arena == 1 ? 0.18 : 0.35;
            float mw = smoothstep(thr, thr + 0.35, rn.y) * smoothstep(0.55, 0.8, fbm4(p.xz * 1.3)) * 0.55 * detail;
            if (mw > 0.001) {
                vec3 mn = rn;
                rock = mix(rock, 0.82 * triplanar_world(6.0, 1.25, mn, 0.0, lao).rgb, mw);
            }
        }
    }
    float wet = 0.0, spec_str = g.spec_str;
    if (arena == 2 || arena == 11 || arena == 9) {
        float rel = p.y - water_level();
        float wl = smoothstep(-0.45, -0.25, rel) * (1.0 - smoothstep(0.8, 1.2, rel));
        rock *= mix(1.0, 0.68, wl);
        wet = 0.18 * wl;
        spec_str = max(spec_str, 0.05 * wl);
    }
    if (crypt) rock *= mix(1.0, 0.72, smoothstep(0.5, 0.8, fbm4(p.xz * 0.6 + p.y * 0.8)));
    else if (arena == 14 || arena == 15) rock = mix(rock, rock * 1.12 + 0.02, smoothstep(0.5, 0.8, fbm4(p.xz * 0.5)));
    // Floors.
    vec3 fl = g.base;
    vec3 fn = g.n;
    float fl_ao = 1.0;
    if (f > 0.001 && detailed) {
        float fade = fade_n(1.0, 0.25, 0.9);
        if (arena == 1) {
            // Leaf litter and stones over a height field.
            vec3 vs = voronoi_stones(p.xz * 2.2);
            float stone = smoothstep(0.1, 0.24, vs.x) * step(0.62, vs.y);
            float height0 = 0.6 * stone * (1.0 - vs.z) + 0.4 * fbm4(p.xz * 3.1);
            float hx = 0.6 * smoothstep(0.1, 0.24, voronoi_stones((p.xz + vec2(0.035, 0.0)) * 2.2).x) * step(0.62, vs.y) +
                       0.4 * fbm4((p.xz + vec2(0.035, 0.0)) * 3.1);
            float hz = 0.6 * smoothstep(0.1, 0.24, voronoi_stones((p.xz + vec2(0.0, 0.035)) * 2.2).x) * step(0.62, vs.y) +
                       0.4 * fbm4((p.xz + vec2(0.0, 0.035)) * 3.1);
            fn = normalize(fn + 0.06 * fade * vec3(-(hx - height0), 0.0, -(hz - height0)) * 28.5714);
            vec3 litter = mix(vec3(0.16, 0.11, 0.06), vec3(0.3, 0.2, 0.09), fbm4(p.xz * 5.0));
            fl = mix(g.base * (0.8 + 0.3 * fbm4(p.xz * 1.7)), mix(litter, vec3(0.34, 0.33, 0.31) * (0.8 + 0.3 * vs.y), stone),
                     0.6 * fade);
            fl_ao = mix(1.0, 0.75 + 0.25 * height0, fade);
        } else if (crypt) {
            vec2 fs = floor_flagstones(p.xz, vec2(1.18, 0.8));
            float dirt = fbm4(p.xz * 1.1);
            fl = g.base * mix(1.0, fs.y * mix(0.55, 1.0, fs.x) * (0.85 + 0.2 * dirt), fade);
            fl_ao = mix(1.0, 0.8 + 0.2 * fs.x, fade);
            if (u_arena_info.y >= 2.5) wet = max(wet, 0.07 * smoothstep(0.62, 0.8, dirt) * fs.x);
        } else {
            vec2 fs = floor_flagstones(p.xz, vec2(1.33, 0.74));
            fl = g.base * mix(1.0, fs.y * mix(0.62, 1.0, fs.x), fade);
            fl_ao = mix(1.0, 0.82 + 0.18 * fs.x, fade);
        }
    }
    g.base = mix(rock, fl, f);
    g.n = normalize(mix(rn, fn, f));
    g.ao *= mix(1.0, fl_ao, f);
    g.wet = wet;
    g.spec_str = spec_str;
    return g;
}
)GLSL";

}  // namespace tw::shaders
