// The material value: every class and shade stays inside its band, the flex
// class rides in the hundreds, and exactly 50 is flex 0.
#include "client/render/material_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw {
namespace {

// The band index of a rest value: edges 0.4 below each even integer.
int band(float rest) { return static_cast<int>(std::floor((rest + 0.4f) / 2.0f)); }

TEST(MaterialValue, ShadesStayInsideTheirBand) {
    struct Case { uint8_t cls; int band; };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{6, 5}, Case{7, 6}, Case{8, 9},
                          Case{13, 14}, Case{21, 22}, Case{22, 0}}) {
        for (float shade : {0.0f, 0.06f, 0.5f, 1.0f, 3.0f}) {
            const float v = encode_kit_material(shade, c.cls, 0);
            EXPECT_EQ(band(v), c.band) << int(c.cls) << " " << shade;
            const float s = std::clamp(shade, 0.06f, 1.0f);
            EXPECT_NEAR(v - 2.0f * static_cast<float>(band(v)), s, 1e-5f);
        }
    }
    EXPECT_FLOAT_EQ(encode_kit_material(0.5f, 5, 3), -0.5f);  // class 5 is negative and carries no flex
    EXPECT_FLOAT_EQ(encode_bone_material(0.01f), -0.08f);
    EXPECT_FLOAT_EQ(encode_bone_material(2.0f), -1.0f);
}

TEST(MaterialValue, FlexRidesInTheHundreds) {
    const float v = encode_kit_material(0.7f, 6, 9);  // flex capped at 5
    const DecodedMaterial d = decode_material(v);
    EXPECT_EQ(d.flex, 5);
    EXPECT_NEAR(d.rest, 10.7f, 1e-4f);
    const DecodedMaterial w = decode_material(encode_kit_material(1.0f, 21, 1));
    EXPECT_EQ(w.flex, 1);
    EXPECT_NEAR(w.rest, 45.0f, 1e-4f);
    // Exactly 50 is flex 0 and rest 50, outside every band.
    const DecodedMaterial fifty = decode_material(50.0f);
    EXPECT_EQ(fifty.flex, 0);
    EXPECT_FLOAT_EQ(fifty.rest, 50.0f);
    EXPECT_EQ(decode_material(49.9f).flex, 0);
}

}  // namespace
}  // namespace tw
