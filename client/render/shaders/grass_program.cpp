// "grass_blade_shader": one instance is one blade, rebuilt on a curve in
// the vertex stage (clumps, wind, trampling, fading at the ring's edge) and
// lit in the fragment stage with the island terrain colours, one sun-cascade
// comparison, the sky and ground light, the dynamic lights of its screen tile
// and fog.
#include "client/render/shaders/shader_sources.h"

namespace tw::shaders {

// Turns each grass instance into a curved blade and shades it to match the terrain it grows from.
// The vertex stage decides from the root alone whether the blade survives, then bends, widens,
// turns and tramples it, and projects the final position for the screen, both sun cascades and the
// sky occlusion map. The fragment stage reads shape data back from v_col and v_local_pos, so the
// packing at the end of the first main and the unpacking at the start of the second must change
// together. Both stages need the shared noise text ahead of them, the vertex stage also the wind
// text, the fragment stage the depth and tile light text.
const char* const kGrassVs = R"GLSL(
layout(std140, binding = 0) uniform grass_vs_params {
    mat4 u_mvp;
    mat4 u_sun_near_vp;
    mat4 u_sun_far_vp;
    mat4 u_sky_occ_vp;
    vec4 u_wind_time;
    vec4 u_boot_count;
    vec4 u_boot_pos[8];
    vec4 u_grass_ring_info;
    vec4 u_grass_cam_eye;
    vec4 u_grass_cam_fwd;
};
layout(binding = 9) uniform sampler2D u_grass_blue_noise_tex_u_grass_bn_smp;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_pos_yaw;
layout(location = 3) in vec4 i_props;

void collapse() {
    v_world_pos = vec3(0.0); v_normal = vec3(0.0, 1.0, 0.0); v_col = vec4(0.0); v_local_pos = vec3(0.0);
    v_sun_near_pos = v_sun_far_pos = v_sky_occ_pos = vec4(0.0, 0.0, 0.0, 1.0);
    v_clip_pos = vec4(2.0, 2.0, 2.0, 1.0);  // outside the clip volume
    gl_Position = v_clip_pos;
}

vec3 bezier(vec3 p0, vec3 p1, vec3 p2, vec3 p3, float s) {
    float r = 1.0 - s;
    return r * r * r * p0 + 3.0 * r * r * s * p1 + 3.0 * r * s * s * p2 + s * s * s * p3;
}
vec3 bezier_tangent(vec3 p0, vec3 p1, vec3 p2, vec3 p3, float s) {
    float r = 1.0 - s;
    return 3.0 * r * r * (p1 - p0) + 6.0 * r * s * (p2 - p1) + 3.0 * s * s * (p3 - p2);
}

void main() {
    float t = u_wind_time.w, W = u_wind_time.z;
    vec2 d = wind_dir(u_wind_time);
    vec3 root = i_pos_yaw.xyz;
    vec3 cam = u_grass_cam_eye.xyz;
    vec3 to_root = root - cam;
    float cam_dist = length(to_root);
    // 1. Culling outside the view cone (beyond 2.5 m).
    if (cam_dist > 2.5 && dot(to_root / cam_dist, u_grass_cam_fwd.xyz) < u_grass_cam_fwd.w) { collapse(); return; }
    // 2. Fading out at the ring's edge.
    float R = max(14.0, u_grass_ring_info.w);
    float outer = R < 50.0 ? 28.0 : 42.5;
    float fade = max(smoothstep(0.42 * R, R - 0.2, cam_dist),
                     smoothstep(0.54 * outer, outer - 0.18, length(root.xz - u_grass_ring_info.xz)));
    float b = 0.78 * textureLod(u_grass_blue_noise_tex_u_grass_bn_smp, root.xz / 12.0, 0.0).r;
    float keep = (1.0 - 0.88 * fade * fade) * (1.0 - smoothstep(b, b + 0.22, fade));
    if (keep <= 0.002) { collapse(); return; }
    // 3. Clumps: Voronoi cells of 1.95 m.
    vec2 g = root.xz / 1.95, cell = floor(g);
    vec2 best_c = vec2(0.0), best_cell = cell;
    float best = 1e9;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            vec2 c = cell + vec2(i, j);
            vec2 ctr = (c + 0.16 + 0.68 * hash22(c)) * 1.95;
            float dd = length(root.xz - ctr);
            if (dd < best) { best = dd; best_c = ctr; best_cell = c; }
        }
    float clump_yaw = 6.2831853 * hash21(best_cell + vec2(3.1, 7.7));
    float clump_rand = hash21(best_cell + vec2(11.3, 2.9));
    float internal = clamp(0.712251 * best, 0.0, 1.0);
    // 4. Facing.
    vec2 away = root.xz - best_c;
    float away_yaw = length(away) > 1e-4 ? atan(away.x, away.y) : clump_yaw;
    float yaw = mix(i_pos_yaw.w, mix(clump_yaw, away_yaw, 0.42), 0.46);
    vec3 fwd = vec3(sin(yaw), 0.0, cos(yaw));
    vec3 side = vec3(fwd.z, 0.0, -fwd.x);
    // 5. Height.
    float h = mix(0.22, 0.42, clamp(0.72 * clump_rand + 0.28 * i_props.z, 0.0, 1.0)) * mix(1.06, 0.86, internal) *
              clamp(3.125 * i_props.x, 0.4, 1.6) * keep;
    float top_down = (u_grass_cam_fwd.y < -0.42) ? (smoothstep(1.5, 2.5, cam_dist) * (1.0 - smoothstep(4.5, 5.5, cam_dist))) : 0.0;
    h *= mix(1.0, 0.65, top_down);
    // 6. Shape.
    float pick = fract(0.78 * clump_rand + 0.22 * i_props.z);
    vec2 c1, c2, c3;
    if (pick < 0.34) { c1 = vec2(0.36, 0.03); c2 = vec2(0.73, 0.10); c3 = vec2(1.00, 0.22); }
    else if (pick > 0.7) { c1 = vec2(0.33, 0.11); c2 = vec2(0.61, 0.34); c3 = vec2(0.76, 0.64); }
    else { c1 = vec2(0.35, 0.08); c2 = vec2(0.68, 0.24); c3 = vec2(0.91, 0.46); }
    c3.y += 0.2 * top_down;
    vec3 p0 = root;
    vec3 p1 = root + vec3(0.0, c1.x * h, 0.0) + fwd * c1.y * h;
    vec3 p2 = root + vec3(0.0, c2.x * h, 0.0) + fwd * c2.y * h;
    vec3 p3 = root + vec3(0.0, c3.x * h, 0.0) + fwd * c3.y * h;
    // 7. Wind.
    float n = 0.68 * vnoise(root.xz * 0.13 - d * 1.25 * t) + 0.32 * vnoise(root.xz * 0.34 - d * 2.15 * t + 7.3);
    vec3 push = vec3(d.x, 0.0, d.y) * max(0.42, W) * (0.35 + 1.25 * n) * h * 1.75;
    float s = sin(5.4 * t + 2.1 * root.x + 1.7 * root.z + i_props.w);
    p1 += 0.08 * push + side * 0.028 * s;
    p2 += 0.15 * push + side * 0.0525 * s;
    p3 += 0.25 * push + side * 0.0875 * s;
    p2.y -= 0.22 * length(0.15 * push);
    p3.y -= 0.3 * length(0.25 * push);
    float frac = a_normal.y;
    side = normalize(side + fwd * 0.35 * s * clamp(max(0.42, W), 0.0, 1.5) * frac);
    // 8. Width.
    float half_w = mix(clamp(i_props.y, 0.014, 0.022) * mix(1.0, 1.65, smoothstep(16.0, 44.0, cam_dist)) *
                       mix(0.35, 1.0, keep) * 0.5, 0.001 * keep, pow(frac, 1.25));
    if (frac > 0.995) half_w = 0.001 * keep;
    vec3 wp = bezier(p0, p1, p2, p3, frac) + side * (a_normal.x - 0.5) * 2.0 * half_w;
    vec3 tangent = normalize(bezier_tangent(p0, p1, p2, p3, max(frac, 0.01)));
    vec3 bn = normalize(cross(tangent, side));
    // 9. The flat side turns to the camera.
    float a = dot(normalize(cam - wp), side);
    wp += bn * clamp((a_normal.x - 0.5) * a * pow(abs(a), 1.2), 0.0, 1.0) * max(2.0 * half_w, 0.008) * 1.25;
    // 10. Normal, rounded towards the clump farther away.
    vec3 nrm = normalize(bn + vec3(0.0, 0.22, 0.0));
    vec3 round_n = normalize(vec3(away.x, 1.6, away.y));
    nrm = normalize(mix(nrm, round_n, 0.58 * smoothstep(3.5, 14.0, cam_dist)));
    // 11. Trampling.
    int boots = min(int(u_boot_count.x + 0.5), 8);
    for (int i = 0; i < boots; ++i) {
        vec4 bp = u_boot_pos[i];
        if (bp.w <= 0.01 || abs(bp.y - root.y) > 1.35) continue;
        vec2 off = root.xz - bp.xz;
        float dist = length(off);
        if (dist >= bp.w) continue;
        float u = 1.0 - dist / bp.w;
        float p = (0.35 * u * u + 0.65 * u) * frac * (0.35 + 0.65 * frac) * keep;
        vec2 dir = dist > 1e-4 ? off / dist : vec2(1.0, 0.0);
        wp += vec3(dir.x, 0.0, dir.y) * 0.42 * p - vec3(0.0, 0.28 * p, 0.0);
        nrm = normalize(nrm + vec3(dir.x, 0.0, dir.y) * 0.45 * p);
    }
    // 12. Faded blades sink.
    wp.y -= (1.0 - keep) * 0.038;
    v_world_pos = wp;
    v_normal = nrm;
    v_col = vec4(a_normal.x, frac, clump_rand, fade);
    v_local_pos = vec3(i_props.z, internal, n);
    v_sun_near_pos = u_sun_near_vp * vec4(wp, 1.0);
    v_sun_far_pos = u_sun_far_vp * vec4(wp, 1.0);
    v_sky_occ_pos = u_sky_occ_vp * vec4(wp + vec3(0.0, 0.25, 0.0), 1.0);
    v_clip_pos = u_mvp * vec4(wp, 1.0);
    gl_Position = v_clip_pos;
}
)GLSL";

// biome_grass holds the same colours as the grass tables of the island terrain, and far_c mixes
// low and high with the same fbm4 weights as the ground does. Distant blades are blended towards
// far_c by up to 0.88, so the grass ring melts into the terrain; changing colours or weights in
// one place only would show its edge.
const char* const kGrassFs = R"GLSL(
layout(binding = 0) uniform sampler2DShadow u_grass_sun_tex_u_grass_shadow_smp;
layout(binding = 1) uniform sampler2DShadow u_grass_sky_occ_tex_u_grass_shadow_smp;
layout(binding = 2) uniform sampler2D u_grass_light_tex_u_grass_data_smp;
layout(location = 0) out vec4 frag_color;

void biome_grass(int biome, out vec3 low, out vec3 high, out vec3 tip) {
    if (biome == 1) { low = vec3(0.075, 0.155, 0.075); high = vec3(0.27, 0.40, 0.18); tip = vec3(0.40, 0.58, 0.25); }
    else if (biome == 2) { low = vec3(0.095, 0.185, 0.145); high = vec3(0.28, 0.42, 0.31); tip = vec3(0.38, 0.56, 0.41); }
    else if (biome == 3) { low = vec3(0.105, 0.075, 0.065); high = vec3(0.26, 0.17, 0.12); tip = vec3(0.38, 0.26, 0.17); }
    else if (biome == 4) { low = vec3(0.11, 0.095, 0.185); high = vec3(0.28, 0.23, 0.42); tip = vec3(0.41, 0.34, 0.58); }
    else { low = vec3(0.065, 0.135, 0.065); high = vec3(0.24, 0.38, 0.17); tip = vec3(0.35, 0.54, 0.24); }
}

// The frame's dynamic lights from this fragment's screen tile. A blade is
// too thin to face a light: each reaches it whatever its normal, the tip
// more than the root, and a light's height limits cut it off sharply half
// a metre beyond them rather than fading it.
vec3 grass_dynamic_lights(float f) {
    vec3 sum = vec3(0.0);
    int count = int(u_blob_count.y + 0.5);
    if (count <= 0) return sum;
    int tile_index = light_tile_of(v_clip_pos);
    float y = v_world_pos.y;
    for (int slot = 0; slot < 48; ++slot) {
        float id = texelFetch(u_grass_light_tex_u_grass_data_smp, ivec2(tile_index, 3 + slot / 4), 0)[slot % 4];
        if (id < -0.5) break;
        int li = int(id + 0.5);
        if (li >= count) continue;
        vec4 pr = texelFetch(u_grass_light_tex_u_grass_data_smp, ivec2(li, 0), 0);
        vec4 cs = texelFetch(u_grass_light_tex_u_grass_data_smp, ivec2(li, 1), 0);
        vec4 yr = texelFetch(u_grass_light_tex_u_grass_data_smp, ivec2(li, 2), 0);
        vec3 dl = pr.xyz - v_world_pos;
        float d2 = dot(dl, dl);
        if (d2 >= pr.w * pr.w) continue;
        if ((yr.x > -90000.0 && y < yr.x - 0.55) || (yr.y < 90000.0 && y > yr.y + 0.55)) continue;
        float w = clamp(1.0 - pow(sqrt(d2) / pr.w, 4.0), 0.0, 1.0);
        w *= w;
        sum += cs.rgb * w / (d2 + cs.w * cs.w) * (0.55 + 0.45 * f);
    }
    return sum;
}

// Embers on the blades about a burning fire zone (as on the lit surfaces,
// with the pattern drawn on the world position at half scale).
vec3 grass_embers(float t) {
    float burn = 0.0;
    bool burning_now = false;
    for (int i = 0; i < 32; ++i) {
        vec4 z = u_fire_zones[i];
        if (z == vec4(0.0)) break;  // the slots after the last zone
        float dz = length(v_world_pos - z.xyz);
        if (abs(z.w) < 1e-4 || dz > 2.55) continue;
        float w = abs(z.w) * (1.0 - smoothstep(0.85, 2.65, dz));
        burn = max(burn, w);
        if (z.w > 0.02 && w > 0.15) burning_now = true;
    }
    if (!burning_now) return vec3(0.0);
    vec3 p = v_world_pos * 0.5;
    float noise = fbm4(p.xz * 2.4 + vec2(1.7, -1.3) * p.y);
    float c = clamp(1.25 * burn - (noise - 0.5) * 0.45, 0.0, 1.0);
    float sc = sin(3.14159265 * c);
    return vec3(2.85, 0.82, 0.14) * sc * sc * (0.45 + 0.65 * smoothstep(0.38, 0.78, noise)) *
           (0.74 + 0.26 * sin(11.5 * t + 2.7 * v_world_pos.x + 3.1 * v_world_pos.z)) * max(1.0, u_fx_flags.w);
}

float sun_visibility() {
    bool flip = u_arena_info.z > 0.5, z01 = u_arena_info.w > 0.5;
    float texel = u_shadow_texel.x;
    vec3 nt = clip_to_tex(v_sun_near_pos, flip, z01);
    if (all(greaterThan(nt.xy, vec2(0.0))) && all(lessThan(nt.xy, vec2(1.0))) && nt.z <= 1.0)
        return texture(u_grass_sun_tex_u_grass_shadow_smp,
                       vec3(clamp(0.5 * nt.x, 0.002, 0.498), nt.y, nt.z - 1.4 * u_shadow_texel.z));
    vec3 ft = clip_to_tex(v_sun_far_pos, flip, z01);
    if (all(greaterThan(ft.xy, vec2(0.0))) && all(lessThan(ft.xy, vec2(1.0))) && ft.z <= 1.0)
        return texture(u_grass_sun_tex_u_grass_shadow_smp,
                       vec3(clamp(0.5 + 0.5 * ft.x, 0.502, 0.998), ft.y, ft.z - 2.4 * u_shadow_texel.z));
    return 1.0;
}

void main() {
    float f = v_col.y, side = v_col.x, clump = v_col.z, fade = v_col.w;
    float props_z = v_local_pos.x, internal = v_local_pos.y, n = v_local_pos.z;
    vec3 low, high, tip;
    biome_grass(int(u_pal_fog.w + 0.5), low, high, tip);
    float streak = smoothstep(0.38, 0.84, n);
    float fade2 = smoothstep(0.35, 0.96, fade);
    float midrib = exp(-16.0 * abs(side - 0.5)) * (1.0 - fade2);
    vec3 blade = mix(mix(low, high, clamp(1.05 * f, 0.0, 1.0)), tip,
                     clamp(pow(f, 1.35) * (0.76 + 0.24 * streak) + 0.08 * midrib, 0.0, 1.0));
    blade *= mix(vec3(0.88, 0.96, 0.86), vec3(1.08, 1.03, 0.96), internal);
    blade *= mix(vec3(0.84, 0.98, 0.9), vec3(1.16, 1.04, 0.82), clump);
    blade *= mix(vec3(0.91, 0.96, 0.91), vec3(1.09, 1.06, 0.98), props_z);
    vec2 xz = v_world_pos.xz;
    vec3 far_c = mix(mix(low, high, clamp(0.36 + 0.38 * fbm4(xz * 0.08) + 0.24 * fbm4(xz * 0.82 + 13.7) + 0.34 * (n - 0.5), 0.0, 1.0)),
                     tip, clamp(0.28 + 0.26 * streak, 0.0, 0.62));
    vec3 base = mix(blade, far_c, 0.88 * fade2);
    float exposure = 1.0;
    if (u_weather.w > 0.5 && v_sky_occ_pos.w > 0.0001) {
        vec3 tc = clip_to_tex(v_sky_occ_pos, u_arena_info.z > 0.5, u_arena_info.w > 0.5);
        exposure = texture(u_grass_sky_occ_tex_u_grass_shadow_smp, vec3(tc.xy, tc.z - 0.0045));
    }
    base *= mix(1.0, 0.68, clamp(u_weather.y * exposure, 0.0, 1.0));
    float vis = u_fx_flags.x > 0.5 ? sun_visibility() : 1.0;
    vec3 nn = normalize(v_normal);
    if (!gl_FrontFacing) nn = vec3(-nn.x, nn.y, -nn.z);
    // The blade is folded along its midrib: each half leans out to its own
    // side across the blade (a blade lying flat has no across to lean to).
    vec3 across = cross(nn, vec3(0.0, 1.0, 0.0));
    if (dot(across, across) > 1e-6)
        nn = normalize(nn + across / length(across) * sign(side - 0.5) * 0.26 * midrib);
    nn = normalize(mix(nn, vec3(0.0, 1.0, 0.0), fade2));
    vec3 eye = u_eye_time.xyz;
    float L = length(eye - v_world_pos);
    vec3 v = (eye - v_world_pos) / max(L, 1e-4);
    vec3 l = normalize(u_moon_dir.xyz);
    bool pal = u_pal_key.w > 0.5;
    vec3 key = pal ? u_pal_key.rgb : vec3(0.46, 0.54, 0.74);
    key += vec3(0.62, 0.74, 0.98) * u_weather.z * exposure * 0.8;
    vec3 sky = pal ? mix(u_pal_fill.rgb, key, 0.34) : vec3(0.18, 0.24, 0.36);
    vec3 ground = pal ? 0.72 * u_pal_fill.rgb : vec3(0.08, 0.08, 0.1);
    float ao = mix(clamp(mix(0.32, 1.0, pow(max(f, 0.015), 0.72)) * mix(0.9, 1.05, internal), 0.3, 1.0), 1.0, 0.78 * fade2);
    float g = pow(f, 1.35);
    float ndl = dot(nn, l);
    vec3 lightc = mix(ground, 1.45 * sky, clamp(0.55 * (0.5 * nn.y + 0.5 + g), 0.0, 1.0)) +
                  key * (max(0.0, (ndl + 0.58) * 0.632911) * (0.28 + 0.72 * vis) +
                         (clamp(-ndl, 0.0, 1.0) * smoothstep(0.0, 0.6, 1.0 - dot(nn, v)) * pow(1.0 - f, 1.3) * 0.55 +
                          pow(max(0.0, dot(v, -l)), 2.0) * (0.18 + 0.42 * g)) * (0.35 + 0.65 * vis));
    vec3 colour = base * (lightc + grass_dynamic_lights(f)) * ao;
    colour += mix(0.85 * tip, mix(sky, key, 0.55), 0.52) * streak * g *
              (0.24 + 0.32 * pow(max(0.0, dot(nn, normalize(vec3(0.0, 0.88, 0.47) + v))), 6.0)) * (1.0 - 0.75 * fade2) * ao;
    float rain = clamp(u_weather.y * exposure, 0.0, 1.0);
    colour += key * pow(max(dot(nn, normalize(l + v)), 0.0), mix(14.0, 24.0, rain)) * mix(0.2, 0.32, rain) * vis * ao;
    colour = min(colour, vec3(0.78));
    colour += grass_embers(u_eye_time.w);
    float fd = pal ? clamp(u_pal_fill.w, 0.15, 1.5) : 1.0;
    colour = mix(colour, pal ? u_pal_fog.rgb : vec3(0.045, 0.055, 0.095), clamp((L - 38.0) * fd / 115.0, 0.0, 0.88));
    int dbg = int(u_qa_debug.x + 0.5);
    if (dbg == 1) {
        // The blade's outline: its two long edges, a screen-space line wide.
        float e = min(side, 1.0 - side);
        float edge = 1.0 - smoothstep(0.0, 1.35 * fwidth(side), e);
        colour = mix(0.34 * colour, gl_FrontFacing ? vec3(0.16, 0.96, 1.0) : vec3(1.0, 0.22, 0.3),
                     edge * clamp(u_qa_debug.y, 0.15, 1.0));
    } else if (dbg == 2) colour = 0.5 * nn + 0.5;
    else if (dbg == 3) colour = gl_FrontFacing ? vec3(0.12, 0.86, 0.56) : vec3(0.98, 0.2, 0.18);
    else if (dbg == 4) colour = vec3(0.22, 0.78, 0.3) * ao;
    frag_color = vec4(colour, 0.0);
}
)GLSL";

}  // namespace tw::shaders
