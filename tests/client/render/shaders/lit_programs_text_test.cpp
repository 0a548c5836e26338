// The lit and grass programs' text: terms of the lighting and of the water's
// motion that a frame on the software renderer cannot single out cheaply
// (they show at grazing angles, on fine detail, in the rain and as a few
// centimetres of movement), checked in the program text itself.
#include "client/render/shaders/shader_sources.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tw {
namespace {

std::string lit_fragment_text() { return std::string(shaders::kLitFs) + shaders::kLitFsMain; }

// The lines between the first line holding `from` and the next line holding
// `to` (empty when either is missing).
std::string lit_text_between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t a = text.find(from);
    if (a == std::string::npos) return {};
    const size_t b = text.find(to, a + from.size());
    if (b == std::string::npos) return {};
    return text.substr(a, b - a);
}

bool lit_text_has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The fade of procedural detail between its own start and end exists and is
// the one the rain, the metal highlight and others share.
TEST(LitProgramText, FadeBetweenItsOwnStartAndEnd) {
    const std::string fs = lit_fragment_text();
    EXPECT_TRUE(lit_text_has(fs, "float fade_between(vec3 dpx, vec3 dpy, float f, float a, float b) {\n"
                        "    return 1.0 - smoothstep(a, b, f * max(length(dpx), length(dpy)));"));
}

// Rain wets and glosses a surface less where its world detail of 4 cycles a
// metre would alias, not only at grazing angles: distant rain-slick ground
// does not glitter.
TEST(LitProgramText, RainWetnessFadesWithWorldDetailAndGrazing) {
    const std::string rain = lit_text_between(lit_fragment_text(), "if (rain > 0.01) {", "spec_str = max(spec_str,");
    ASSERT_FALSE(rain.empty());
    EXPECT_TRUE(lit_text_has(rain, "float fade = fade_between(g_dwx, g_dwy, 4.0, 0.22, 0.85) * grazing;")) << rain;
}

// The metal's key highlight keeps 40 % where its local detail (12 cycles)
// aliases at a grazing angle beyond the detail distance, and all of it near.
TEST(LitProgramText, MetalKeyHighlightFadesWithLocalDetail) {
    const std::string metal = lit_text_between(lit_fragment_text(), "} else if (kind == KIND_METAL) {\n        colour =",
                                      "colour += 0.38 * base * (key_back + back);");
    ASSERT_FALSE(metal.empty());
    EXPECT_TRUE(lit_text_has(metal, "(u_arena_info.y >= 0.5 ? 0.135 : 0.075) *\n"
                           "                  (0.4 + 0.6 * max(fade_between(g_dlx, g_dly, 12.0, 0.25, 0.9) * grazing, detail)) * vis"))
        << metal;
}

// Alpha-cut foliage with a specular strength above 0.002 catches the key
// light's highlight; cloth and leafy plants do not.
TEST(LitProgramText, FoliageCatchesTheKeyHighlight) {
    const std::string soft = lit_text_between(lit_fragment_text(), "float wrap = max(0.0, (ndl + 0.32) * 0.757576);", "colour = base * lit;");
    ASSERT_FALSE(soft.empty());
    EXPECT_TRUE(lit_text_has(soft, "if (kind == KIND_FOLIAGE && spec_str > 0.002) lit += key * pow(max(dot(n, h), 0.0), spec_pow) * spec_str * vis;"))
        << soft;
}

// A grass blade is folded along its midrib: near the middle line each half's
// normal leans 0.26 out to its own side (across the blade, away from the
// fold), after the back faces mirror and before the distance fade pulls the
// normal up.
TEST(GrassProgramText, TheMidribFoldsTheNormalSideways) {
    const std::string fs = shaders::kGrassFs;
    const std::string normal = lit_text_between(fs, "if (!gl_FrontFacing) nn = vec3(-nn.x, nn.y, -nn.z);",
                                                "nn = normalize(mix(nn, vec3(0.0, 1.0, 0.0), fade2));");
    ASSERT_FALSE(normal.empty());
    EXPECT_TRUE(lit_text_has(normal, "vec3 across = cross(nn, vec3(0.0, 1.0, 0.0));")) << normal;
    EXPECT_TRUE(lit_text_has(normal, "nn = normalize(nn + across / length(across) * sign(side - 0.5) * 0.26 * midrib);"))
        << normal;
}

// Dark glossy stone ripples finely near the eye at the High tier and above:
// its normal leans by up to 0.065, weighted by the near term, on top of the
// inexpensive stone (the Balanced tier and below keep it smooth).
TEST(LitProgramText, DarkGlossyStoneRipplesNearTheEyeAtTheHighTier) {
    const std::string fs = lit_fragment_text();
    const std::string stone = lit_text_between(fs, "} else if (kind == KIND_DARK_STONE) {", "} else if (kind == KIND_ROCK");
    ASSERT_FALSE(stone.empty());
    EXPECT_TRUE(lit_text_has(stone, "if (detail > 0.01 && u_arena_info.y >= 1.5 && nearw > 0.001) n = glossy_ripple(n, nearw);"))
        << stone;
    EXPECT_TRUE(lit_text_has(fs, "kGlossyRippleStrength = 0.065;"));
    const std::string ripple = lit_text_between(fs, "vec3 glossy_ripple(vec3 n, float weight) {", "\n}\n");
    ASSERT_FALSE(ripple.empty());
    EXPECT_TRUE(lit_text_has(ripple, "g -= n * dot(g, n);")) << ripple;  // the lean lies in the surface's plane
    EXPECT_TRUE(lit_text_has(ripple, "kGlossyRippleStrength * weight * world_fade(kGlossyRippleFreq)")) << ripple;
}

// Open water standing higher than its flat waves reach (they die out from
// 0.2 to 0.45 m up) bobs as sloping water does; deep water low down takes
// only its flat waves.
TEST(LitProgramText, WaterStandingAboveTheFlatWavesBobs) {
    const std::string vs = shaders::kLitVsMain;
    const std::string bob = lit_text_between(vs, "if (abs(n.y) < 0.55) {", "if (lp.y > 0.04) {");
    ASSERT_FALSE(bob.empty());
    EXPECT_TRUE(lit_text_has(bob, "if (abs(n.y) < 0.93 || wp.y > 0.45)")) << bob;
    EXPECT_FALSE(lit_text_has(bob, "lp.y > 0.45")) << bob;
}

// The water surface's own rules: a stream's ripple scrolls at 1.9 m/s; only
// open water (below the falling sheet's values) loses a flat bank with
// nothing under it; open water's wetness follows the grazing of the surface
// as meshed, not of its rippled normal.
TEST(LitProgramText, WaterSurfaceRules) {
    const std::string water = shaders::kLitWater;
    struct Case {
        const char* rule;
        const char* from;
        const char* to;
        const char* has;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"stream ripple speed", "if (rest >= 6.62 && rest < 6.66) {", "float keep",
              "vec2 q = (p.xz - vec2(0.0, 1.9 * t)) * 1.3;"},
             {"open water's banks", "bool ocean = arena == 9;", "vec2 d = wind_dir",
              "bool open_rest = rest >= 5.6 && rest < 6.57;\n    if (!ocean && n_in.y > 0.85 && lp.y <= 0.0 && open_rest) w.cut = true;"},
             {"wetness grazing", "w.spec_pow = 12.5;\n    w.spec_str = (u_arena_info.y >= 2.5", "w.alpha =",
              "(0.35 + 0.65 * grazing_fade(n_in, v));"},
         }) {
        const std::string part = lit_text_between(water, c.from, c.to);
        ASSERT_FALSE(part.empty()) << c.rule;
        EXPECT_TRUE(lit_text_has(part, c.has)) << c.rule << ":\n" << part;
    }
}

// A surface lit from behind rims with (1 - n.v)^4, n.v held at 0 or more
// for the key light and for every dynamic light alike: the back of a wall
// drawn without culling, a torch beyond it, must not catch up to sixteen
// times the rim of a face seen edge-on.
TEST(LitProgramText, BackLightRimsHoldNDotVAtZeroOrMore) {
    const std::string fs = lit_fragment_text();
    const std::string dynamic = lit_text_between(fs, "void dynamic_lights(", "vec3 apply_fog(");
    ASSERT_FALSE(dynamic.empty());
    EXPECT_TRUE(lit_text_has(dynamic, "back += rad * pow(1.0 - max(dot(n, v), 0.0), 4.0) * max(0.0, -dot(l, v)) * 0.55;"))
        << dynamic;
    EXPECT_TRUE(lit_text_has(fs, "vec3 key_back = key * vis * pow(1.0 - max(dot(n, v), 0.0), 4.0) * max(0.0, -dot(v, l)) * 0.52;"));
}

// A fire plume's flame sways with its centre line: the core is measured from
// the line moved by the whole sway (0.06 of the quad at the root to 0.26 at
// the top), so the tongue's top swings a quarter of the quad each way.
TEST(FxProgramText, TheFlameCoreFollowsTheWholeSway) {
    const std::string fs = shaders::kFxFs;
    const std::string plume = lit_text_between(fs, "float fu = u - 2.0;", "float flame =");
    ASSERT_FALSE(plume.empty());
    EXPECT_TRUE(lit_text_has(plume, "float sway = mix(0.06, 0.26, v) * sin(5.2 * v - 1.15 * phi);")) << plume;
    EXPECT_TRUE(lit_text_has(plume, "abs(fu - 0.5 - sway) + 0.12 * (n1 - 0.5)")) << plume;
}

}  // namespace
}  // namespace tw
