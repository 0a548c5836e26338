#pragma once
// A CPU rasteriser for window tests: the coverage of a list of triangles
// (three positions each, world metres) seen through a column-major
// view-projection matrix, as a mask of a picture's size with its top row
// first (as the program's screenshots are). A pixel is covered when its
// centre lies inside a triangle (either winding); triangles that reach
// behind the near plane are left out, so scenes keep the camera clear of
// what they check.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tw::test {

struct ScreenPoint {
    double x = 0, y = 0;  // pixels, y down from the top row
    bool in_front = false;
};

inline ScreenPoint project_to_screen(const std::array<float, 16>& m, const float p[3], int width, int height) {
    const double cx = double(m[0]) * p[0] + double(m[4]) * p[1] + double(m[8]) * p[2] + m[12];
    const double cy = double(m[1]) * p[0] + double(m[5]) * p[1] + double(m[9]) * p[2] + m[13];
    const double cw = double(m[3]) * p[0] + double(m[7]) * p[1] + double(m[11]) * p[2] + m[15];
    ScreenPoint s;
    s.in_front = cw > 1e-4;
    if (!s.in_front) return s;
    s.x = (cx / cw * 0.5 + 0.5) * width;
    s.y = (0.5 - cy / cw * 0.5) * height;
    return s;
}

// Marks in `mask` (width x height, 1 covered) every pixel whose centre one
// of the triangles covers; `xyz` holds 9 floats a triangle.
// With `touched`, a pixel is covered when any part of its square lies
// inside a triangle: a sliver narrower than a pixel (a flame's tip) marks
// every pixel it crosses, as a renderer drawing at a lower resolution and
// scaling up shows it.
inline void rasterise_coverage(const std::vector<float>& xyz, const std::array<float, 16>& view_proj, int width,
                               int height, std::vector<uint8_t>& mask, bool touched = false) {
    mask.resize(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t t = 0; t + 9 <= xyz.size(); t += 9) {
        ScreenPoint v[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = project_to_screen(view_proj, &xyz[t + 3 * static_cast<size_t>(k)], width, height);
            ok = ok && v[k].in_front;
        }
        if (!ok) continue;
        const double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        if (std::abs(area) < 1e-12) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({v[0].x, v[1].x, v[2].x}))));
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({v[0].x, v[1].x, v[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({v[0].y, v[1].y, v[2].y}))));
        const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({v[0].y, v[1].y, v[2].y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double e[3];
                for (int k = 0; k < 3; ++k) {
                    const ScreenPoint& a = v[k];
                    const ScreenPoint& b = v[(k + 1) % 3];
                    // Oriented so that inside is positive; a touched pixel
                    // may lie up to half its square's extent along the
                    // edge's normal outside.
                    const double s = area > 0 ? 1.0 : -1.0;
                    const double slack = touched ? 0.5 * (std::abs(b.x - a.x) + std::abs(b.y - a.y)) : 0.0;
                    e[k] = s * ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)) + slack;
                }
                const bool inside = e[0] >= 0 && e[1] >= 0 && e[2] >= 0;
                if (inside) mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
            }
    }
}

// The covered pixels' bounding box; false when none is covered.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    int area() const { return x1 < x0 ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1); }
};
inline bool covered_box(const std::vector<uint8_t>& mask, int width, int height, PixelBox& box) {
    box = PixelBox{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0) {
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
            }
    return box.x1 >= box.x0;
}

// The mask grown by r pixels in every direction (a square neighbourhood).
inline std::vector<uint8_t> dilate(const std::vector<uint8_t>& mask, int width, int height, int r) {
    std::vector<uint8_t> out(mask.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] == 0) continue;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < width && yy < height)
                        out[static_cast<size_t>(yy) * static_cast<size_t>(width) + static_cast<size_t>(xx)] = 1;
                }
        }
    return out;
}

}  // namespace tw::test
