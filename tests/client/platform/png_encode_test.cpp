#include "client/platform/png_encode.h"

#include "support/png_read.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw {
namespace {

TEST(PngEncode, ChecksumsMatchTheirStandardValues) {
    const char* digits = "123456789";
    EXPECT_EQ(qa::png_crc32(reinterpret_cast<const uint8_t*>(digits), 9), 0xCBF43926u);
    const char* word = "Wikipedia";
    EXPECT_EQ(qa::zlib_adler32(reinterpret_cast<const uint8_t*>(word), 9), 0x11E60398u);
}

// A chunk is its length, type, data and the CRC of type and data, all
// big-endian; the IEND chunk is the standard twelve bytes, and a chunk
// without data bytes carries none.
TEST(PngEncode, AChunkIsLengthTypeDataAndCrc) {
    std::vector<uint8_t> out;
    qa::push_be32(out, 0x01020304u);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4}));
    out.clear();
    qa::append_png_chunk(out, "IEND", nullptr, 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    out.clear();
    const uint8_t data[] = {7, 8};
    qa::append_png_chunk(out, "tEXt", data, 2);
    ASSERT_EQ(out.size(), 14u);
    EXPECT_EQ(out[3], 2);
    EXPECT_EQ(out[8], 7);
    const uint32_t crc = qa::png_crc32(out.data() + 4, 6);
    EXPECT_EQ(out[10], crc >> 24);
    EXPECT_EQ(out[13], crc & 0xFFu);
    out.clear();
    qa::append_png_chunk(out, "tEXt", data, 1);
    ASSERT_EQ(out.size(), 13u) << "a single data byte is written";
    EXPECT_EQ(out[8], 7);
    out.clear();
    qa::append_png_chunk(out, "tEXt", nullptr, 3);
    EXPECT_EQ(out.size(), 12u) << "no data bytes without data";
}

// Pixels survive the round trip, across several stored blocks, and every
// chunk's CRC and the stream's Adler-32 are right.
TEST(PngEncode, RoundTripsAcrossStoredBlocksWithValidChecksums) {
    const int w = 300, h = 70;  // 70 rows of 1201 bytes: two stored blocks
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    std::vector<uint8_t> png;
    ASSERT_TRUE(qa::encode_rgba8_png_bytes(px.data(), w, h, png));
    test::PngImage img;
    std::string why;
    ASSERT_TRUE(test::read_stored_png(png, img, why)) << why;
    EXPECT_EQ(img.width, w);
    EXPECT_EQ(img.height, h);
    EXPECT_EQ(img.rgba, px);
    // Chunk CRCs.
    size_t at = 8;
    std::vector<uint8_t> z;
    while (at + 12 <= png.size()) {
        const uint32_t len = test::png_be32(&png[at]);
        EXPECT_EQ(qa::png_crc32(&png[at + 4], 4 + len), test::png_be32(&png[at + 8 + len]));
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) z.assign(&png[at + 8], &png[at + 8 + len]);
        at += 12 + len;
    }
    EXPECT_EQ(at, png.size());
    // The zlib trailer is the Adler-32 of the scanlines (filter byte + row).
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), px.begin() + y * w * 4, px.begin() + (y + 1) * w * 4);
    }
    ASSERT_GE(z.size(), 4u);
    EXPECT_EQ(test::png_be32(&z[z.size() - 4]), qa::zlib_adler32(raw.data(), raw.size()));
}

TEST(PngEncode, RefusesEmptyOversizedAndNull) {
    std::vector<uint8_t> px(16, 0), out{1, 2, 3};
    EXPECT_FALSE(qa::encode_rgba8_png_bytes(px.data(), 0, 1, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(qa::encode_rgba8_png_bytes(px.data(), 2, -1, out));
    EXPECT_FALSE(qa::encode_rgba8_png_bytes(px.data(), 16385, 1, out));
    EXPECT_FALSE(qa::encode_rgba8_png_bytes(nullptr, 2, 2, out));
    EXPECT_TRUE(qa::encode_rgba8_png_bytes(px.data(), 2, 2, out));
}

}  // namespace
}  // namespace tw
