// A reader for the PNG files the client writes (8-bit RGBA, no interlace,
// deflate stored blocks, filter 0 rows): enough to check a screenshot's
// pixels, and strict, so a malformed file fails the test.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tw::test {

struct PngImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top first
    const uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

inline uint32_t png_be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Returns false with a reason on anything it does not expect.
// Pixels in the rectangle [x0, x1) × [y0, y1), clipped to the image, whose
// RGBA bytes `pick` accepts.
template <class Pick>
int count_pixels(const PngImage& img, int x0, int y0, int x1, int y1, Pick pick) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) n += pick(img.at(x, y)) ? 1 : 0;
    return n;
}

// Pixels in the rectangle whose red, green and blue each lie within `tol` of (r, g, b).
inline int count_near_colour(const PngImage& img, int x0, int y0, int x1, int y1, int r, int g, int b, int tol) {
    return count_pixels(img, x0, y0, x1, y1, [&](const uint8_t* p) {
        return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
    });
}

inline bool read_stored_png(const std::vector<uint8_t>& f, PngImage& img, std::string& why) {
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (f.size() < 8 || !std::equal(kSig, kSig + 8, f.begin())) return why = "signature", false;
    std::vector<uint8_t> z;
    size_t at = 8;
    bool ended = false;
    while (at + 12 <= f.size()) {
        const uint32_t len = png_be32(&f[at]);
        const std::string type(reinterpret_cast<const char*>(&f[at + 4]), 4);
        if (at + 12 + len > f.size()) return why = "chunk past the end", false;
        const uint8_t* d = &f[at + 8];
        if (type == "IHDR") {
            if (len != 13 || d[8] != 8 || d[9] != 6 || d[12] != 0) return why = "IHDR", false;
            img.width = static_cast<int>(png_be32(d));
            img.height = static_cast<int>(png_be32(d + 4));
        } else if (type == "IDAT") {
            z.insert(z.end(), d, d + len);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + len;
    }
    if (!ended || img.width <= 0 || img.height <= 0 || z.size() < 6) return why = "structure", false;
    std::vector<uint8_t> raw;
    size_t p = 2;
    for (bool last = false; !last;) {
        if (p + 5 > z.size()) return why = "deflate block", false;
        last = (z[p] & 1) != 0;
        if ((z[p] >> 1) != 0) return why = "not a stored block", false;
        const uint16_t n = static_cast<uint16_t>(z[p + 1] | (z[p + 2] << 8));
        const uint16_t nn = static_cast<uint16_t>(z[p + 3] | (z[p + 4] << 8));
        if (static_cast<uint16_t>(~n) != nn || p + 5 + n > z.size()) return why = "stored length", false;
        raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p + 5), z.begin() + static_cast<std::ptrdiff_t>(p + 5 + n));
        p += 5 + n;
    }
    const size_t row = static_cast<size_t>(img.width) * 4;
    if (raw.size() != (row + 1) * static_cast<size_t>(img.height)) return why = "scanline bytes", false;
    img.rgba.clear();
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* r = raw.data() + (row + 1) * static_cast<size_t>(y);
        if (r[0] != 0) return why = "filter", false;
        img.rgba.insert(img.rgba.end(), r + 1, r + 1 + row);
    }
    return true;
}

inline std::vector<uint8_t> read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tw::test
