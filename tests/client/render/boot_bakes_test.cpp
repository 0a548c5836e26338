// The start-up bakes: the BRDF table, the caustics tile, the sky cube and
// the blue-noise tile.
#include "client/render/boot_bakes.h"
#include "tests/support/mesh_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tw {
namespace {

TEST(BootBakes, BrdfTableShape) {
    const std::vector<uint8_t> lut = bake_boot_brdf_lut();
    ASSERT_EQ(lut.size(), 65536u);
    for (size_t i = 3; i < lut.size(); i += 4) ASSERT_EQ(lut[i], 255);
    const auto at = [&](int x, int y, int c) { return static_cast<int>(lut[(static_cast<size_t>(y) * 128 + x) * 4 + c]); };
    // Smooth and head-on: scale near 1, bias near 0; grazing: the bias and the rim grow.
    EXPECT_GT(at(127, 0, 0), 230);
    EXPECT_LT(at(127, 0, 1), 10);
    EXPECT_GT(at(2, 0, 2), at(100, 0, 2));
    EXPECT_EQ(at(127, 127, 2), 0);
    // Rough surfaces reflect less in total than smooth ones head-on.
    EXPECT_LT(at(127, 127, 0) + at(127, 127, 1), at(127, 0, 0) + at(127, 0, 1));
}

TEST(BootBakes, CausticsTileWrapsAndMipsAverage) {
    const auto levels = bake_boot_caustics_tile();
    ASSERT_EQ(levels.size(), 9u);
    ASSERT_EQ(levels[0].size(), 256u * 256u * 4u);
    ASSERT_EQ(levels[8].size(), 4u);
    const std::vector<uint8_t>& t = levels[0];
    const auto at = [&](int x, int y, int c) { return static_cast<int>(t[(static_cast<size_t>(y) * 256 + x) * 4 + c]); };
    // Across the seam the tile changes like between neighbours inside it
    // (within a few times the mean over every pair of adjacent columns or
    // rows; unrelated columns differ far more).
    for (int c = 0; c < 4; ++c) {
        long seam = 0, seam_v = 0, inner = 0, inner_v = 0;
        for (int i = 0; i < 256; ++i) {
            seam += std::abs(at(0, i, c) - at(255, i, c));
            seam_v += std::abs(at(i, 0, c) - at(i, 255, c));
            for (int k = 0; k < 255; ++k) {
                inner += std::abs(at(k + 1, i, c) - at(k, i, c));
                inner_v += std::abs(at(i, k + 1, c) - at(i, k, c));
            }
        }
        EXPECT_LT(seam, 4 * inner / 255 + 256) << c << " " << inner / 255;
        EXPECT_LT(seam_v, 4 * inner_v / 255 + 256) << c << " " << inner_v / 255;
    }
    // The last level is near the mean of the whole tile.
    for (int c = 0; c < 4; ++c) {
        double sum = 0.0;
        for (size_t i = static_cast<size_t>(c); i < t.size(); i += 4) sum += t[i];
        EXPECT_NEAR(levels[8][static_cast<size_t>(c)], sum / (256.0 * 256.0), 2.0) << c;
    }
}

TEST(BootBakes, SkyColoursAndTheRgbmCube) {
    float c[3];
    boot_sky_colour(0, 1, 0, c);
    EXPECT_NEAR(c[0], 0.057f, 0.002f);
    EXPECT_NEAR(c[1], 0.083f, 0.002f);
    EXPECT_NEAR(c[2], 0.164f, 0.002f);
    boot_sky_colour(1, 0, 0, c);
    EXPECT_NEAR(c[0], 0.235f, 1e-5f);
    EXPECT_NEAR(c[1], 0.31f, 1e-5f);
    EXPECT_NEAR(c[2], 0.445f, 1e-5f);
    boot_sky_colour(0, -1, 0, c);
    EXPECT_NEAR(c[0], 0.024f, 1e-3f);
    EXPECT_NEAR(c[1], 0.036f, 1e-3f);
    EXPECT_NEAR(c[2], 0.052f, 1e-3f);
    const float sun_len = std::sqrt(0.422116f * 0.422116f + 2 * 0.643224f * 0.643224f);
    boot_sky_colour(-0.422116f / sun_len, 0.643224f / sun_len, -0.643224f / sun_len, c);
    EXPECT_NEAR(c[0], 1.93f, 0.03f) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NEAR(c[1], 2.03f, 0.03f);
    EXPECT_NEAR(c[2], 2.40f, 0.03f);
    uint8_t rgbm[4];
    boot_rgbm_encode(c, rgbm);
    EXPECT_EQ(rgbm[3], 154);
    const BootSkyIblCubemap cube = bake_boot_sky_ibl_cubemap();
    for (int m = 0; m < kSkyIblMips; ++m) {
        const size_t n = static_cast<size_t>(kSkyIblSize >> m);
        EXPECT_EQ(cube.levels[static_cast<size_t>(m)].size(), n * n * 4 * 6);
    }
    // The +Y face's middle is straight up: decoded rgb × a × 4 ≈ the zenith colour.
    const std::vector<uint8_t>& top = cube.levels[0];
    const size_t up = ((2 * 128 + 64) * 128 + 64) * 4;
    const float scale = top[up + 3] / 255.0f * 4.0f / 255.0f;
    EXPECT_NEAR(top[up + 2] * scale, 0.164f, 0.01f);
}

TEST(BootBakes, BlueNoiseSpreadsEvenlyWithItsEnergyAtHighFrequencies) {
    const std::vector<uint8_t> tile = bake_boot_blue_noise_tile();
    ASSERT_EQ(tile.size(), 16384u);
    EXPECT_EQ(tile, bake_boot_blue_noise_tile());
    const auto at = [&](int row, int col, int c) {
        return static_cast<double>(tile[((static_cast<size_t>((row + 64) % 64) * 64) + static_cast<size_t>((col + 64) % 64)) * 4 +
                                        static_cast<size_t>(c)]);
    };
    double mean[4] = {};
    for (int c = 0; c < 4; ++c) {
        // Ranked values: every byte but the two ends is taken 15-17 times.
        std::vector<int> counts(256, 0);
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j) {
                ++counts[static_cast<size_t>(at(i, j, c))];
                mean[c] += at(i, j, c) / 4096.0;
            }
        for (int v = 1; v < 255; ++v) EXPECT_TRUE(counts[static_cast<size_t>(v)] >= 16 && counts[static_cast<size_t>(v)] <= 17) << c << " " << v;
        EXPECT_EQ(counts[0], 8) << c;
        EXPECT_EQ(counts[255], 8) << c;
        // Neighbours differ far more than in white noise of the same spread
        // (where the mean squared step is twice the variance), across the
        // tile's wrap too.
        double var = 0.0, step = 0.0;
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j) {
                var += (at(i, j, c) - mean[c]) * (at(i, j, c) - mean[c]) / 4096.0;
                step += ((at(i, j, c) - at(i, j + 1, c)) * (at(i, j, c) - at(i, j + 1, c)) +
                         (at(i, j, c) - at(i + 1, j, c)) * (at(i, j, c) - at(i + 1, j, c))) / 8192.0;
            }
        std::printf("[figures] blue noise channel %d: mean squared step / (2 x variance) %.2f\n", c, step / (2.0 * var));
        EXPECT_GT(step / (2.0 * var), 1.3) << c;
    }
    // Each channel is a noise of its own.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            int same = 0;
            for (size_t t = 0; t < 4096; ++t) same += tile[t * 4 + static_cast<size_t>(a)] == tile[t * 4 + static_cast<size_t>(b)];
            EXPECT_LT(same, 200) << a << " " << b;
        }
}

// The four bakes' bytes, pinned: the same in every build.
TEST(BootBakes, GoldenDigests) {
    golden::MeshDigest caustics, sky;
    for (const std::vector<uint8_t>& level : bake_boot_caustics_tile()) caustics.bytes(level);
    for (const std::vector<uint8_t>& level : bake_boot_sky_ibl_cubemap().levels) sky.bytes(level);
    const uint64_t got[4] = {caustics.h, golden::MeshDigest{}.bytes(bake_boot_brdf_lut()).h, sky.h,
                             golden::MeshDigest{}.bytes(bake_boot_blue_noise_tile()).h};
    const uint64_t want[4] = {0xeae45378f0dd5d3dull, 0x1cfcf4a4eb6d2c5full, 0x2920da6e93a2abfcull, 0x7328180a3193cbd9ull};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << i << " " << std::hex << got[i];
}

}  // namespace
}  // namespace tw
