#pragma once
// The triangles a capture wrote beside its picture (the world frame's
// capture_mesh_bytes), and the check of a drawn picture against them: the
// pixels a shape changed (against the same frame drawn without it) must be
// the silhouette its own triangles project to on the CPU.
#include "support/cpu_raster.h"
#include "support/png_read.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tw::test {

struct CaptureMeshes {
    std::array<float, 16> view_proj{};
    int width = 0, height = 0;
    std::map<uint32_t, std::vector<float>> xyz;  // by span kind, 9 floats a triangle
};

inline bool read_capture_meshes(const std::string& path, CaptureMeshes& m, std::string& why) {
    const std::vector<uint8_t> b = read_whole_file(path);
    size_t at = 0;
    const auto take = [&](void* out, size_t n) {
        if (at + n > b.size()) return false;
        if (n == 0) return true;  // an empty span: nothing to copy (and no buffer to copy into)
        std::memcpy(out, b.data() + at, n);
        at += n;
        return true;
    };
    char magic[4];
    uint32_t w = 0, h = 0, spans = 0;
    if (!take(magic, 4) || std::memcmp(magic, "TWMS", 4) != 0 || !take(&w, 4) || !take(&h, 4) ||
        !take(m.view_proj.data(), 64) || !take(&spans, 4)) {
        why = path + ": no mesh header";
        return false;
    }
    m.width = static_cast<int>(w), m.height = static_cast<int>(h);
    for (uint32_t s = 0; s < spans; ++s) {
        uint32_t kind = 0, n = 0;
        if (!take(&kind, 4) || !take(&n, 4) || n % 3 != 0 || at + size_t(n) * 12 > b.size()) {
            why = path + ": truncated span";
            return false;
        }
        std::vector<float>& out = m.xyz[kind];
        const size_t old = out.size();
        out.resize(old + size_t(n) * 3);
        take(out.data() + old, size_t(n) * 12);
    }
    return true;
}

// How a drawn shape matched its silhouette.
struct SilhouetteMatch {
    int silhouette = 0;                    // pixels its triangles cover
    int core = 0, core_drawn = 0;          // covered less the edge pixels; of those, drawn
    int lit_in_box = 0, lit_inside = 0;    // lit drawn pixels in its box; of those, in a silhouette
    int box_area = 0, changed_in_box = 0;  // its box; drawn pixels in it
    int changed_in_frame = 0, changed_near_any = 0;  // drawn pixels anywhere; of those, near any silhouette
    double inside_drawn() const { return core > 0 ? double(core_drawn) / core : 0.0; }
    double drawn_inside() const { return lit_in_box > 0 ? double(lit_inside) / lit_in_box : 0.0; }
    double box_fill() const { return box_area > 0 ? double(changed_in_box) / box_area : 1.0; }
    // Like drawn_inside() over the whole picture: catches a shape drawn that
    // the triangles do not hold, also away from the shape's own box.
    double drawn_near_any() const { return changed_in_frame > 0 ? double(changed_near_any) / changed_in_frame : 0.0; }
};

// `shape` is what is checked; `others` what else the two pictures differ by
// (their silhouettes count as explained near the shape). A pixel is drawn
// when a channel moved by more than `delta`, and lit when drawn and not
// darker in every channel (a shadow on the ground darkens without being the shape).
inline SilhouetteMatch match_silhouette(const PngImage& drawn, const PngImage& empty, const CaptureMeshes& m,
                                        const std::vector<float>& shape, const std::vector<float>& others,
                                        int delta) {
    const int w = drawn.width, h = drawn.height;
    SilhouetteMatch r;
    std::vector<uint8_t> own, all;
    rasterise_coverage(shape, m.view_proj, w, h, own);
    // What explains a changed pixel: any pixel the triangles touch, since a
    // sliver narrower than a pixel (a flame's tip) covers no pixel centre
    // yet is drawn where the low tier renders smaller and scales up.
    rasterise_coverage(shape, m.view_proj, w, h, all, true);
    rasterise_coverage(others, m.view_proj, w, h, all, true);
    PixelBox box;
    if (!covered_box(own, w, h, box)) return r;
    std::vector<uint8_t> changed(own.size(), 0), lit(own.size(), 0), outside(own.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* a = drawn.at(x, y);
            const uint8_t* b = empty.at(x, y);
            bool moved = false, darker = true;
            for (int c = 0; c < 3; ++c) {
                moved = moved || std::abs(a[c] - b[c]) > delta;
                darker = darker && a[c] < b[c];
            }
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            changed[k] = moved;
            lit[k] = moved && !darker;
            outside[k] = own[k] == 0;
            r.silhouette += own[k];
        }
    const std::vector<uint8_t> edge_grown = dilate(outside, w, h, 1);
    for (size_t k = 0; k < own.size(); ++k)
        if (edge_grown[k] == 0) ++r.core, r.core_drawn += changed[k];
    const std::vector<uint8_t> near = dilate(all, w, h, 1);
    for (size_t k = 0; k < own.size(); ++k)
        if (changed[k] != 0) ++r.changed_in_frame, r.changed_near_any += near[k];
    r.box_area = box.area();
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            r.changed_in_box += changed[k];
            if (lit[k] == 0) continue;
            ++r.lit_in_box;
            r.lit_inside += near[k];
        }
    return r;
}

}  // namespace tw::test
