// The lit and grass programs' fragment text: terms of the lighting that a frame on the
// software renderer cannot single out cheaply (they show at grazing angles,
// on fine detail and in the rain), checked in the program text itself.
#include "client/render/shaders/shader_sources.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tw
