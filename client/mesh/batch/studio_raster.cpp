/*
 * Draws triangles into a buffer twice the picture's width and height, then averages each 2x2 block
 * into one RGBA pixel. rasterize_studio_mesh_ssaa2x takes the caller's buffers through
 * preparation, framing, drawing and resolving, in that order. Coverage ties the steps together:
 * depth and colour under zero coverage are stale and are not read. A transparent draw ends by
 * zeroing the coverage it may have set, because the next transparent draw at that size starts
 * without clearing. ensure_studio_normals is a separate pass over the vertices that the rasteriser
 * does not run itself.
 */
#include "client/mesh/batch/studio_raster.h"

#include "shared/base/float_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::detail_icon {

namespace {

// Squared, so it stands for a length of 0.01.
constexpr float kTinySq = 0.0001f;          // squared length under which a normal counts as missing
constexpr float kCreaseCos = 0.92718387f;   // cos 22 degrees
constexpr float kDegenerateArea = 0.00001f; // twice the projected area under which a triangle is skipped
// Slightly below zero, so that a sample on an edge shared by two triangles is not lost to rounding
// in both and left as a pinhole.
constexpr float kInsideSlack = -0.0001f;    // barycentric weight still counted inside
constexpr float kUnlitMaterial = 0.0001f;   // |m| below this draws unlit
constexpr float kFitFill = 0.82f;           // the larger extent fills this share of the picture
constexpr float kMinFrame = 0.08f;          // the smallest framed extent, metres
constexpr float kDepthBias = 10.0f;         // added to view z so every depth is positive

// The studio rig in view space (the viewer looks along +z).
constexpr Vec3 kKeyLight{-0.46164176f, 0.62221277f, -0.63224846f};
constexpr Vec3 kFillLight{0.41905817f, -0.34921515f, -0.83811635f};
constexpr Vec3 kRimLight{0.68040836f, 0.4202522f, 0.60036033f};
// The normalised sum of kKeyLight and the direction to the viewer (0, 0, -1). It has to be worked
// out again whenever the key light moves, or the highlight drifts away from its light.
constexpr Vec3 kHalfVector{-0.25550357f, 0.34437433f, -0.9033959f};
constexpr Vec3 kAmbientWeight{0.20f, 0.22f, 0.27f};
constexpr Vec3 kKeyWeight{1.32f, 1.22f, 1.05f};
constexpr Vec3 kFillWeight{0.22f, 0.24f, 0.30f};
constexpr Vec3 kRimWeight{0.48f, 0.68f, 0.95f};
constexpr Vec3 kHighlightBase{1.0f, 0.97f, 0.9f};
constexpr Vec3 kFloorPool{0.03f, 0.04f, 0.05f};
constexpr Vec3 kWarmRing{0.08f, 0.07f, 0.04f};

Vec3 pos_of(const GpuVertex& v) { return {v.pos[0], v.pos[1], v.pos[2]}; }
Vec3 normal_of(const GpuVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
Vec3 colour_of(const GpuVertex& v) { return {v.col[0], v.col[1], v.col[2]}; }
void set_normal(GpuVertex& v, const Vec3& n) {
    v.normal[0] = n.x;
    v.normal[1] = n.y;
    v.normal[2] = n.z;
}
Vec3 raster_mul(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float pow8(float x) {
    const float x2 = x * x;
    const float x4 = x2 * x2;
    return x4 * x4;
}

// One projected, lit corner of a triangle.
struct Corner {
    float x = 0, y = 0, z = 0;  // supersample coordinates and depth
    Vec3 lit{};
};

// The projection of step C: centre, rotation, offset and scales.
struct Framing {
    Vec3 centre{};
    float ox = 0, oy = 0;
    // Supersamples per view unit. The picture is 2w by 2h supersamples with its centre at (w, h),
    // so a scale of w/s puts a point s units off centre exactly on the border.
    float kx = 1, ky = 1;
    int w = 1, h = 1;
};

// The supersample rectangle drawn so far (empty while x0 > x1).
struct Touched {
    // The start values lose every min and max, so the first box merged in replaces them whole.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
};

// Compresses bright light smoothly instead of cutting it off at 1. A lit value of 1 gives y =
// 0.781 and a result of about 0.805; full white is reached near 1.39, where lit / (1 + 0.28 lit)
// becomes 1.
float tone(float lit) {
    const float y = clamp01(lit / (1.0f + 0.28f * lit));
    return std::min(y * (1.14f - 0.14f * y), 1.0f);
}

// Lifts the colour so that black still shows as 0.12; a channel reaches 1 from 0.704 upwards.
Vec3 unlit_colour(const Vec3& c) {
    return {std::min(c.x * 1.25f + 0.12f, 1.0f), std::min(c.y * 1.25f + 0.12f, 1.0f),
            std::min(c.z * 1.25f + 0.12f, 1.0f)};
}

// Step E for one vertex with a view-space unit normal.
Vec3 lit_colour(const Vec3& c, const StudioMaterial& mat, Vec3 n, float signed_area) {
    // Negative area means the triangle is wound the other way on screen. Its normal is turned only
    // when it points away from the viewer (z above 0), so that the visible side of a thin sheet is
    // the one lit.
    if (signed_area < 0.0f && n.z > 0.0f) n = -n;
    const float r = mat.response, mu = mat.metalness;
    // 0 where the surface faces the viewer, rising to 1 at the silhouette and beyond. Through the
    // power of 2.5 below, the rim light grows from 0.35 of its strength to all of it towards the
    // edges.
    const float f = n.z <= 0.0f ? 1.0f + std::max(n.z, -1.0f) : 1.0f;
    const float key = (0.65f * r + 0.35f) * std::max(dot(n, kKeyLight), 0.0f);
    const float fill = r * std::max(dot(n, kFillLight), 0.0f);
    const float rim_shape = 0.65f * (f * f * std::sqrt(f)) + 0.35f;
    const float rim = (0.5f * r + 0.5f) * std::max(dot(n, kRimLight), 0.0f) * rim_shape;
    const float x = std::max(dot(n, kHalfVector), 0.0f);
    // Metals get a tight highlight (24th power), other materials a wide, weak one (8th power).
    // studio_material_of yields 0.88 for metal and at most 0.15 otherwise, so the 0.5 split is
    // clear of both.
    const float spec = mu > 0.5f ? 0.58f * r * (pow8(x) * pow8(x) * pow8(x)) : 0.11f * r * pow8(x);
    const Vec3 hc = kHighlightBase + (c * 1.35f - kHighlightBase) * (0.65f * mu);
    const Vec3 light = kAmbientWeight * r + kKeyWeight * key + kFillWeight * fill + kRimWeight * rim;
    const Vec3 lit = raster_mul(c, light) + hc * spec;
    return {tone(lit.x), tone(lit.y), tone(lit.z)};
}

// B1-B2: sizes the scratch and paints the backdrop unless transparent.
void prepare_buffers(int w, int h, bool transparent, bool pedestal, std::vector<float>& depth,
                     std::vector<Vec3>& color, std::vector<uint8_t>& coverage) {
    const size_t n = static_cast<size_t>(2 * w) * static_cast<size_t>(2 * h);
    // Only the element count matters: going from 64x128 to 128x64 keeps the buffers, since zero
    // coverage is equally valid for any shape.
    if (depth.size() != n || color.size() != n || coverage.size() != n) {
        depth.assign(n, kStudioFarDepth);
        color.assign(n, Vec3{});
        coverage.assign(n, 0);
    }
    // Depth and colour may stay stale here, but coverage must already be all zero, either from the
    // sizing above or from the clearing that ends a transparent draw.
    if (transparent) return;
    std::fill(depth.begin(), depth.end(), kStudioFarDepth);
    const int sw = 2 * w, sh = 2 * h;
    for (int y = 0; y < sh; ++y) {
        const float v = 2.0f * static_cast<float>(y) / static_cast<float>(sh) - 1.0f;
        for (int x = 0; x < sw; ++x) {
            const float u = 2.0f * static_cast<float>(x) / static_cast<float>(sw) - 1.0f;
            // Vignette: full brightness in the centre, falling with the squared distance. In the
            // top left corner u and v are -1, which gives 0.16, raised to the floor of 0.28.
            const float g = clampf(1.0f - 0.42f * (u * u + v * v), 0.28f, 1.0f);
            Vec3 c = kStudioBackdrop * g;
            if (pedestal) {
                // An ellipse centred 84% of the way down the picture (v = 0.68). s is 0 at its
                // centre and 1 on its rim; the warm ring peaks at s = 0.72 and fades out 0.06 to
                // either side.
                const float a = (v - 0.68f) * 4.4f, b = 1.15f * u;
                const float s = a * a + b * b;
                if (s < 1.0f) {
                    c = c + (kFloorPool - c) * (0.65f * exp_f(-2.8f * s));
                    const float ring = std::fabs(s - 0.72f);
                    if (ring < 0.06f) c = c + kWarmRing * (1.0f - ring / 0.06f);
                }
            }
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x);
            color[i] = c;
            // The backdrop counts as covered, so in this mode triangles compete with it through
            // its far depth and every pixel resolves to alpha 255.
            coverage[i] = 255;
        }
    }
}

// Step C: the framing of the whole vertex list.
Framing frame_mesh(const std::vector<GpuVertex>& verts, size_t count, const Quat& rot, float zoom, int w, int h) {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < count; ++i) {
        const Vec3 p = pos_of(verts[i]);
        if (!finite3(p)) continue;  // a broken vertex must not move the whole picture
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    Framing f;
    f.w = w;
    f.h = h;
    f.centre = (lo + hi) * 0.5f;
    float s = 0.0f;
    // Fit mode measures the rotated mesh, so both the scale and the centring follow the rotation.
    // An extent of 2 gives s = 1.22; in a 128 pixel square the mesh then spans about 210 of the
    // 256 supersamples.
    if (zoom <= 0.0f) {
        float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
        for (size_t i = 0; i < count; ++i) {
            if (!finite3(pos_of(verts[i]))) continue;
            const Vec3 q = rot.rotate(pos_of(verts[i]) - f.centre);
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        f.ox = (x0 + x1) * 0.5f;
        f.oy = (y0 + y1) * 0.5f;
        s = std::max(std::max(x1 - x0, y1 - y0), kMinFrame) * 0.5f / kFitFill;
    } else {
        // The half diagonal of the unrotated box does not depend on the rotation, so a turning
        // model keeps its size. The offset stays 0 and the model turns about its box centre.
        s = std::max(0.92f * length((hi - lo) * 0.5f), kMinFrame) / clampf(zoom, 0.35f, 3.5f);
    }
    const float fw = static_cast<float>(w);
    const float a = fw / (h <= 1 ? 1.0f : static_cast<float>(h));
    // Both scales come out as the shorter side divided by s, so nothing is stretched. At 200x100,
    // kx = 200 / (2s) and ky = 100 / s are equal.
    f.kx = fw / (std::max(a, 1.0f) * s);
    f.ky = static_cast<float>(h) / (std::max(1.0f / a, 1.0f) * s);
    return f;
}

// Steps D and E for the three corners of triangle t.
void light_corners(const std::vector<GpuVertex>& verts, size_t t, const Quat& rot, float area, Corner* c) {
    // Decided for the whole triangle: one corner without a material or normal makes all three
    // unlit, so lit and unlit colours are never blended across a face.
    bool unlit = false;
    for (int k = 0; k < 3; ++k) {
        const GpuVertex& v = verts[3 * t + k];
        if (std::fabs(v.col[3]) < kUnlitMaterial || length_sq(normal_of(v)) < kTinySq) unlit = true;
    }
    for (int k = 0; k < 3; ++k) {
        const GpuVertex& v = verts[3 * t + k];
        if (unlit) {
            c[k].lit = unlit_colour(colour_of(v));
            continue;
        }
        const Vec3 n = normalize_or_zero(rot.rotate(normal_of(v)));
        c[k].lit = lit_colour(colour_of(v), studio_material_of(v.col[3]), n, area);
    }
}

// Step F for one triangle: projection, box, lighting and the samples.
void draw_triangle(const std::vector<GpuVertex>& verts, size_t t, const Quat& rot, const Framing& f,
                   std::vector<float>& depth, std::vector<Vec3>& color, std::vector<uint8_t>& coverage,
                   Touched& touched) {
    Corner c[3];
    for (int k = 0; k < 3; ++k) {
        const Vec3 q = rot.rotate(pos_of(verts[3 * t + k]) - f.centre);
        c[k].x = static_cast<float>(f.w) + f.kx * (q.x - f.ox);
        c[k].y = static_cast<float>(f.h) - f.ky * (q.y - f.oy);
        c[k].z = q.z + kDepthBias;
        // Must come before the box is computed, as the integer casts need finite values. The
        // triangle is dropped whole and leaves the touched rectangle alone.
        if (!std::isfinite(c[k].x) || !std::isfinite(c[k].y) || !std::isfinite(c[k].z)) return;
    }
    const int sw = 2 * f.w, sh = 2 * f.h;
    // Clamped in float first, so a far-off corner cannot overflow the cast.
    const auto lo = [](float a, float b, float d) {
        return static_cast<int>(std::min(std::max(std::min({a, b, d}), 0.0f), static_cast<float>(kStudioMaxSide * 2)));
    };
    const auto hi = [](float a, float b, float d, int top) {
        return static_cast<int>(std::min(std::trunc(std::max({a, b, d})) + 1.0f, static_cast<float>(top)));
    };
    const int bx0 = lo(c[0].x, c[1].x, c[2].x), bx1 = hi(c[0].x, c[1].x, c[2].x, sw - 1);
    const int by0 = lo(c[0].y, c[1].y, c[2].y), by1 = hi(c[0].y, c[1].y, c[2].y, sh - 1);
    // Also rejects triangles beside the picture: at 256 supersamples wide, a leftmost corner at
    // 300 gives bx0 = 300 against bx1 = 255.
    if (bx1 < bx0 || by1 < by0) return;
    // Keeps its sign. Dividing by it below makes the weights positive inside for either winding,
    // so both sides of a triangle are drawn, and lit_colour reads the sign to orient the normal.
    const float area = (c[0].x - c[2].x) * (c[1].y - c[2].y) + (c[2].x - c[1].x) * (c[0].y - c[2].y);
    if (std::fabs(area) < kDegenerateArea) return;
    light_corners(verts, t, rot, area, c);
    for (int y = by0; y <= by1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = bx0; x <= bx1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w0 = ((c[1].y - c[2].y) * (px - c[2].x) + (c[2].x - c[1].x) * (py - c[2].y)) / area;
            const float w1 = ((c[2].y - c[0].y) * (px - c[2].x) + (c[0].x - c[2].x) * (py - c[2].y)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < kInsideSlack || w1 < kInsideSlack || w2 < kInsideSlack) continue;
            const float z = w0 * c[0].z + w1 * c[1].z + w2 * c[2].z;
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x);
            // Coverage is tested first because the depth of an uncovered sample may be left from
            // an earlier draw. With equal depths the earlier triangle stays, so vertex order
            // decides between coplanar faces.
            if (coverage[i] != 0 && !(z < depth[i])) continue;
            depth[i] = z;
            color[i] = c[0].lit * w0 + c[1].lit * w1 + c[2].lit * w2;
            coverage[i] = 255;
        }
    }
    // Merges the clamped box rather than the samples hit, so the rectangle holds every covered
    // sample and stays inside the buffers. The final clearing relies on both.
    touched.x0 = std::min(touched.x0, bx0);
    touched.y0 = std::min(touched.y0, by0);
    touched.x1 = std::max(touched.x1, bx1);
    touched.y1 = std::max(touched.y1, by1);
}

uint8_t channel_byte(float v) { return static_cast<uint8_t>(clampf(v * 255.0f + 0.5f, 0.0f, 255.0f)); }

// Step G: the 2x2 supersamples of every written pixel into RGBA8.
void resolve(int w, int h, const Touched& touched, bool transparent, bool outline, const std::vector<Vec3>& color,
             const std::vector<uint8_t>& coverage, uint8_t* out, size_t stride) {
    int px0 = 0, px1 = w - 1, py0 = 0, py1 = h - 1;
    if (transparent) {
        if (touched.empty()) return;
        // Halving turns supersamples into pixels, and the margin of 2 leaves room for the outline.
        // Touched columns 21 to 60 give pixels 8 to 32. Pixels outside the rectangle keep what the
        // output block held before.
        px0 = std::max(touched.x0 / 2, 2) - 2;
        px1 = std::min(touched.x1 / 2 + 2, w - 1);
        py0 = std::max(touched.y0 / 2, 2) - 2;
        py1 = std::min(touched.y1 / 2 + 2, h - 1);
    }
    const size_t sw = static_cast<size_t>(2 * w);
    // Looks at one sample only, the bottom right of the pixel's four, so a neighbour covered
    // solely in its other samples draws no outline.
    const auto covered_br = [&](int px, int py) {
        return coverage[static_cast<size_t>(2 * py + 1) * sw + static_cast<size_t>(2 * px + 1)] != 0;
    };
    for (int py = py0; py <= py1; ++py) {
        uint8_t* row = out + static_cast<size_t>(py) * stride;
        for (int px = px0; px <= px1; ++px) {
            uint8_t* p = row + static_cast<size_t>(px) * 4;
            int n = 0;
            Vec3 sum{};
            for (int k = 0; k < 4; ++k) {
                const size_t i = static_cast<size_t>(2 * py + k / 2) * sw + static_cast<size_t>(2 * px + k % 2);
                if (coverage[i] == 0) continue;
                ++n;
                sum += color[i];
            }
            if (n > 0) {
                // Averages over the covered samples only, so edge colours are not darkened by
                // empty ones. Partial cover goes into alpha instead: 1, 2, 3 or 4 samples give 63,
                // 127, 191 or 255.
                const float inv = 1.0f / static_cast<float>(n);
                p[0] = channel_byte(sum.x * inv);
                p[1] = channel_byte(sum.y * inv);
                p[2] = channel_byte(sum.z * inv);
                p[3] = transparent ? static_cast<uint8_t>(n * 255 / 4) : 255;
                continue;
            }
            // Keeps the neighbour lookups inside the coverage buffer; border pixels therefore
            // never carry the outline.
            const bool inner = px > 0 && py > 0 && px < w - 1 && py < h - 1;
            if (outline && inner &&
                (covered_br(px - 1, py) || covered_br(px + 1, py) || covered_br(px, py - 1) || covered_br(px, py + 1))) {
                std::memcpy(p, kStudioOutlineRgba, 4);
            } else {
                std::memset(p, 0, 4);
            }
        }
    }
}

}  // namespace

StudioMaterial studio_material_of(float m) {
    StudioMaterial s;
    if (m < 0.0f) {
        const float a = std::fabs(m);
        // The remainder of the magnitude modulo 2 is the response: -2.5 gives 0.5. Remainders up
        // to 0.02 count as unset and take 0.92.
        float t = a - 2.0f * std::trunc(a / 2.0f);
        if (t <= 0.02f) t = 0.92f;
        s.response = clampf(t, 0.15f, 1.0f);
        s.metalness = 0.15f;
        return s;
    }
    // Whole hundreds are dropped, then the value splits into pairs: j picks the kind and the
    // remainder the response. 102.6 becomes 2.6, so j = 1 (metal) with a response of about 0.6;
    // 4.0 gives j = 2 and the default 0.92.
    if (m >= 100.0f) m = m - 100.0f * std::trunc(m / 100.0f);
    const float j = std::trunc(m / 2.0f);
    float t = m - 2.0f * j;
    // Written as a negated range so that NaN also falls back to 0.92.
    if (!(t > 0.02f && t <= 1.05f)) t = 0.92f;
    s.response = clampf(t, 0.14f, 1.0f);
    s.metalness = j == 1.0f ? 0.88f : 0.12f;
    return s;
}

void ensure_studio_normals(std::vector<GpuVertex>& vertices) {
    const size_t tris = vertices.size() / 3;
    for (size_t t = 0; t < tris; ++t) {
        GpuVertex* v = &vertices[3 * t];
        if (length_sq(normal_of(v[0])) < kTinySq && length_sq(normal_of(v[1])) < kTinySq &&
            length_sq(normal_of(v[2])) < kTinySq)
            continue;
        const Vec3 a = pos_of(v[0]);
        const Vec3 cr = cross(pos_of(v[1]) - a, pos_of(v[2]) - a);
        const float len = length(cr);
        // A triangle with almost no area has no usable direction, so straight up stands in.
        const Vec3 face = len > 1e-8f ? cr / len : Vec3{0.0f, 1.0f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            const Vec3 n = normal_of(v[k]);
            if (length(n) < 0.0001f) {
                set_normal(v[k], face);
                continue;
            }
            const Vec3 u = n / length(n);
            // The face normal follows the winding, so a normal pointing to the opposite side is
            // replaced too. Kept normals are stored at unit length.
            set_normal(v[k], dot(u, face) >= kCreaseCos ? u : face);
        }
    }
}

void rasterize_studio_mesh_ssaa2x(const std::vector<GpuVertex>& vertices, const Quat& rotation, float zoom,
                                  int width, int height, uint8_t* out, size_t stride, bool transparent, bool outline,
                                  bool pedestal, std::vector<float>& depth, std::vector<Vec3>& color,
                                  std::vector<uint8_t>& coverage) {
    if (out == nullptr || width < 1 || height < 1 || width > kStudioMaxSide || height > kStudioMaxSide) return;
    // B. Buffers and backdrop; an empty mesh leaves a cleared block.
    prepare_buffers(width, height, transparent, pedestal, depth, color, coverage);
    if (vertices.size() < 3) {
        for (int y = 0; y < height; ++y) std::memset(out + static_cast<size_t>(y) * stride, 0, static_cast<size_t>(width) * 4);
        return;
    }
    // C-F. Framing, then every complete triangle in order.
    const size_t tris = vertices.size() / 3;
    // Counts only complete triangles, so leftover vertices cannot shift the framing.
    const Framing f = frame_mesh(vertices, 3 * tris, rotation, zoom, width, height);
    Touched touched;
    for (size_t t = 0; t < tris; ++t) draw_triangle(vertices, t, rotation, f, depth, color, coverage, touched);
    // G. Resolve; H. in transparent mode leave the coverage empty again.
    resolve(width, height, touched, transparent, outline, color, coverage, out, stride);
    if (transparent && !touched.empty()) {
        const size_t sw = static_cast<size_t>(2 * width);
        for (int y = touched.y0; y <= touched.y1; ++y)
            std::memset(&coverage[static_cast<size_t>(y) * sw + static_cast<size_t>(touched.x0)], 0,
                        static_cast<size_t>(touched.x1 - touched.x0 + 1));
    }
}

}  // namespace tw::detail_icon
