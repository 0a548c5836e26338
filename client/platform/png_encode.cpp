// PNG encoding (see png_encode.h).
#include "client/platform/png_encode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace tw::qa {
namespace {

// Also keeps the IDAT length within a PNG chunk's 31-bit limit: 16384 x 16384 pixels make 16384 *
// 65537 = 1,073,758,208 raw bytes, plus about 82 KB of block headers.
constexpr int kMaxSide = 16384;
constexpr size_t kMaxStoredBlock = 65535;  // deflate's stored-block limit

// Entry n is what byte n becomes after eight shift-and-xor steps with the reflected CRC-32
// polynomial, so png_crc32 can take a whole byte per step. Built at compile time.
constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();

}  // namespace

void push_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void append_png_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
    push_be32(out, static_cast<uint32_t>(n));
    // Taken after the length is written, because the CRC leaves the length out. It is an index and
    // not a pointer since the inserts below may reallocate out; for the same reason data must not
    // point into out.
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (data != nullptr && n > 0) out.insert(out.end(), data, data + n);
    push_be32(out, png_crc32(out.data() + type_at, out.size() - type_at));
}

// The inversions at both ends cancel between calls, so passing an earlier result as crc continues
// the checksum over data split into pieces.
uint32_t png_crc32(const uint8_t* data, size_t size, uint32_t crc) {
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t zlib_adler32(const uint8_t* data, size_t size, uint32_t adler) {
    uint32_t a = adler & 0xFFFFu, b = adler >> 16;
    for (size_t i = 0; i < size; ++i) {
        // Reducing at each byte keeps both sums below 65521, so they cannot overflow. From the
        // default start of 1, the single byte 97 gives a = 98 and b = 98, hence 0x00620062.
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

bool encode_rgba8_png_bytes(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out) {
    // Cleared before any check so that a refusal leaves it empty; pixels must therefore not point
    // into out.
    out.clear();
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    // The raw scanlines: each row behind a filter byte 0 (none).
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* r = pixels + row * static_cast<size_t>(y);
        raw.insert(raw.end(), r, r + row);
    }
    // The zlib stream: header, stored blocks, Adler-32 of the raw data.
    std::vector<uint8_t> z;
    // Five header bytes for each full block; the 16 covers the last partial block's header (5),
    // the zlib header (2) and the Adler-32 (4).
    z.reserve(raw.size() + raw.size() / kMaxStoredBlock * 5 + 16);
    // The two header bytes read as one big-endian number must be a multiple of 31: 0x7801 = 30721
    // = 31 * 991.
    z.push_back(0x78);
    z.push_back(0x01);
    size_t at = 0;
    // A 1360x820 image has 5441 * 820 = 4,461,620 raw bytes: 68 full blocks and a last one of
    // 5,240. When the size is an exact multiple, the last full block carries the final flag and no
    // empty block follows.
    do {
        const size_t n = std::min(kMaxStoredBlock, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // Deflate wants the length low byte first, then its complement, unlike the big-endian
        // fields of PNG and the Adler-32 below.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    push_be32(z, zlib_adler32(raw.data(), raw.size()));

    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.insert(out.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> ihdr;
    push_be32(ihdr, static_cast<uint32_t>(width));
    push_be32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter set 0, no interlace
    append_png_chunk(out, "IHDR", ihdr.data(), ihdr.size());
    append_png_chunk(out, "IDAT", z.data(), z.size());
    append_png_chunk(out, "IEND", nullptr, 0);
    return true;
}

void downsample_rgba8_box(const uint8_t* rgba, int width, int height, int max_width, int max_height,
                          std::vector<uint8_t>& out, int& out_width, int& out_height) {
    out.clear();
    out_width = out_height = 0;
    if (rgba == nullptr || width < 1 || height < 1 || max_width < 1 || max_height < 1) return;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (width <= max_width && height <= max_height) {
        out.assign(rgba, rgba + w * h * 4);
        out_width = width;
        out_height = height;
        return;
    }
    // The tighter side decides: 1360x820 into 400x400 takes 400/1360, giving 400x241.
    const double scale = std::min(static_cast<double>(max_height) / height, static_cast<double>(max_width) / width);
    // std::lround rounds halves away from zero.
    const size_t ow = static_cast<size_t>(std::max(std::lround(scale * width), 1L));
    // A very thin image would round to nothing: 1000x1 into 100x100 scales its height to 0.1,
    // which is held at 1.
    const size_t oh = static_cast<size_t>(std::max(std::lround(scale * height), 1L));
    out.assign(ow * oh * 4, 0);
    for (size_t y = 0; y < oh; ++y) {
        // Neighbouring boxes share their edge, so no source row is skipped or counted twice: 5
        // rows into 2 give rows 0-1 and 2-4. Holding y1 to at least y0 + 1 keeps n below from
        // being zero.
        const size_t y0 = y * h / oh;
        const size_t y1 = std::min(std::max((y + 1) * h / oh, y0 + 1), h);
        for (size_t x = 0; x < ow; ++x) {
            const size_t x0 = x * w / ow;
            const size_t x1 = std::min(std::max((x + 1) * w / ow, x0 + 1), w);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (size_t sy = y0; sy < y1; ++sy) {
                const uint8_t* row = rgba + (sy * w + x0) * 4;
                for (size_t sx = x0; sx < x1; ++sx, row += 4) {
                    for (int ch = 0; ch < 4; ++ch) sum[ch] += row[ch];
                }
            }
            const uint64_t n = static_cast<uint64_t>((y1 - y0) * (x1 - x0));
            uint8_t* dst = out.data() + (y * ow + x) * 4;
            for (int ch = 0; ch < 4; ++ch) dst[ch] = static_cast<uint8_t>(sum[ch] / n);
        }
    }
    out_width = static_cast<int>(ow);
    out_height = static_cast<int>(oh);
}

}  // namespace tw::qa
