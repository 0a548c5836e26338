/*
 * Turns one building spec into collision boxes, doors, sockets and world bounds.
 * solve_building_layout runs the solve_ steps in order over a shared Solver, which lets them work
 * in the building's own axes and converts each result to world space. Bell frames, stalls,
 * foundations and barely started buildings leave early; the rest get a plinth, then a gate or
 * storeys and roof for each wing, then sockets. Part levels from the spec's damage decide which
 * parts appear, with 0 leaving a part out and 1 lowering walls. finish_layout has to run last,
 * since it counts the boxes.
 */
#include "shared/collision/building_layout.h"

#include <algorithm>
#include <cmath>

namespace tw::procgen {

namespace {

constexpr float kRadToDeg = 57.29578f;

// Holds references to the spec and the layout, so both must outlive it; every step writes its
// results through out. In local space y is up and the front of the building faces -z.
struct Solver {
    const BuildingSpec& spec;
    GeneratedBuildingLayout& out;
    Quat yaw_rot;

    Solver(const BuildingSpec& s, GeneratedBuildingLayout& o)
        : spec(s), out(o), yaw_rot(Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, s.yaw)) {}

    // Turns first and moves second, so the building rotates about its origin. With a yaw of a
    // quarter turn, local (0, 0, -1) lands at the origin plus (-1, 0, 0).
    Vec3 world(const Vec3& local) const { return spec.origin + yaw_rot.rotate(local); }

    // Takes a local centre, while h stays along the box's own axes and is not rotated. slot names
    // the damage part the box belongs to, with -1 for none.
    void add_box(const Vec3& c, const Vec3& h, const Vec3& color, uint8_t post, const Quat& local_rot,
                 uint8_t walkable, uint8_t ramp, uint8_t storey, uint8_t roof, int slot) {
        BuildingColliderBox b;
        b.center = world(c);
        b.half = h;
        b.color = color;
        // The local rotation applies first and the building's yaw second; swapping the factors
        // would tilt stairs about world axes in a turned building.
        const Quat q = quat_mul(yaw_rot, local_rot);
        const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // Renormalises so that rounding in the product cannot scale the corners below. A length
        // near zero falls back to the default rotation instead of dividing by it.
        b.rotation = len > 1e-6f ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : Quat{};
        b.post = post;
        b.walkable = walkable;
        b.ramp = ramp;
        b.storey = storey;
        b.roof = roof;
        b.part_slot = static_cast<int8_t>(slot);
        // The bits of i choose the signs of a corner, so 5 means +x, -y, +z. All eight are needed
        // because a rotated box can reach its extremes at any of them.
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
            const Vec3 p = b.center + b.rotation.rotate(corner);
            out.bounds_min = {std::min(out.bounds_min.x, p.x), std::min(out.bounds_min.y, p.y),
                              std::min(out.bounds_min.z, p.z)};
            out.bounds_max = {std::max(out.bounds_max.x, p.x), std::max(out.bounds_max.y, p.y),
                              std::max(out.bounds_max.z, p.z)};
        }
        out.boxes.push_back(b);
    }
    // The optional numbers come in a different order from add_box: slot, walkable, storey, post,
    // roof. A tail of -1, 0, 0, 1 therefore marks a post, and slot, 0, storeys, 0, 1 marks a roof.
    void box(const Vec3& c, const Vec3& h, const Vec3& color, int slot = -1, uint8_t walkable = 0,
             uint8_t storey = 0, uint8_t post = 0, uint8_t roof = 0) {
        add_box(c, h, color, post, Quat{}, walkable, 0, storey, roof, slot);
    }
    void socket(BuildingSocketKind kind, const Vec3& local, float angle = 0.0f, uint8_t storey = 0) {
        // Sockets store a world position and an absolute angle, so the building's yaw is already
        // included.
        out.sockets.push_back({kind, world(local), spec.yaw + angle, storey});
    }
    uint8_t level(unsigned slot) const { return building_part_level(spec.damage.part_levels, slot); }
};

// Four posts at the corners of a rectangle, -x before +x and -z before +z.
template <typename F>
void corner_posts(float cx, float cz, float ox, float oz, F&& place) {
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sz = -1; sz <= 1; sz += 2) {
            // The last argument is true for the -z pair, which solve_wing_storeys uses to give
            // front and back posts different damage parts.
            place(cx + static_cast<float>(sx) * ox, cz + static_cast<float>(sz) * oz, sz < 0);
        }
    }
}

// The sizes every step reads: wall half thickness t, storey height H, door
// half width hd and height Dh, ruin mode and build progress P.
struct LayoutDims {
    float t = 0.0f;
    float H = 0.0f;
    float hd = 0.0f;
    float Dh = 0.0f;
    bool ruin = false;
    uint8_t P = 0;
};

LayoutDims layout_dims(const BuildingSpec& spec) {
    LayoutDims dims;
    dims.t = std::clamp(spec.wall_half_thickness, 0.18f, 0.45f);
    // The minimum of 3.15 also keeps the door rule below consistent: H - 0.42 is then at least
    // 2.73, above the lowest door height of 2.18.
    dims.H = std::max(spec.storey_height, 3.15f);
    dims.hd = std::max(spec.door_half_width, 0.72f);
    // A low door is raised to 2.18 and a tall one is capped to leave 0.42 above it: with H 3.15, a
    // requested 3.0 becomes 2.73.
    dims.Dh = spec.door_height < 2.18f ? 2.18f : std::min(dims.H - 0.42f, spec.door_height);
    dims.ruin = spec.condition == 2 || spec.style == 12 || spec.style == 14;
    dims.P = spec.damage.build_progress;
    return dims;
}

// Step 9: finish; the full path (steps 4-8) also decides `walkable`.
void finish_layout(const BuildingSpec& spec, const LayoutDims& dims, GeneratedBuildingLayout& out, bool full) {
    // With no boxes there is nothing to grow the bounds from, for instance when every part level
    // is 0, so the spec's footprint and one storey height stand in.
    if (out.boxes.empty()) {
        out.bounds_min = {spec.origin.x - spec.half_width, spec.origin.y, spec.origin.z - spec.half_depth};
        out.bounds_max = {spec.origin.x + spec.half_width, spec.origin.y + dims.H, spec.origin.z + spec.half_depth};
    }
    out.box_count = static_cast<uint16_t>(out.boxes.size());
    if (full) {
        // layout_dims already raises the door to at least 1.44 by 2.18 and the headroom to at
        // least 2.91, so in practice the stair's slope decides the result. Loosening those
        // minimums would bring the other tests into play.
        out.walkable = (out.door_width >= 1.35f && out.door_height >= 2.1f && out.max_stair_deg <= 36.0f &&
                        out.headroom >= 2.5f) ? 1 : 0;
    }
}

// Steps 1-2: the bell frame and the open stall. True when the spec is one of them.
bool solve_bell_or_stall(Solver& S) {
    const BuildingSpec& spec = S.spec;
    const Vec3& stone = kBuildingStoneColor;
    const Vec3& timber = kBuildingTimberColor;
    if (spec.style == 11) {  // bell frame
        // The smaller half size sets a square frame: halves of 3 and 2 put the posts 1.44 from the
        // centre on both axes. The bell socket hangs at 2.85, just under the post tops at 3.1.
        const float v = 0.72f * std::min(spec.half_width, spec.half_depth);
        corner_posts(0.0f, 0.0f, v, v, [&](float x, float z, bool) {
            S.box({x, 1.55f, z}, {0.22f, 1.55f, 0.22f}, stone, -1, 0, 0, 1);
        });
        S.socket(BuildingSocketKind::Bell, {0.0f, 2.85f, 0.0f});
        return true;
    }
    if (spec.style == 5) {  // open stall
        // The counter is centred 0.35 behind the front edge and is 0.9 deep, so it sticks out 0.1
        // in front of the footprint.
        S.box({0.0f, 0.55f, 0.35f - spec.half_depth}, {spec.half_width, 0.55f, 0.45f}, timber);
        S.socket(BuildingSocketKind::Signboard, {0.0f, 1.95f, -spec.half_depth});
        return true;
    }
    return false;
}

// Step 3, its early paths: a laid foundation, or a building still being
// built (plinths and rising posts). True when the spec takes one of them.
bool solve_unbuilt_wings(Solver& S, const LayoutDims& dims, const ResolvedBuildingWings& ws) {
    const BuildingSpec& spec = S.spec;
    const Vec3& stone = kBuildingStoneColor;
    const Vec3& timber = kBuildingTimberColor;
    const float t = dims.t;
    const uint8_t P = dims.P;
    // Progress 255 together with condition 0 means a foundation, not a finished house. Each wing
    // gets a thin slab with its top at 0.02 and four posts 2.9 high, set in 0.15 from the edges.
    if (spec.condition == 0 && P == 255) {  // a laid foundation
        for (int i = 0; i < ws.count; ++i) {
            const ResolvedBuildingWing& w = ws.wings[i];
            S.box({w.center_x, -0.18f, w.center_z}, {w.half_x, 0.2f, w.half_z}, timber, -1, 1);
            corner_posts(w.center_x, w.center_z, w.half_x - 0.15f, w.half_z - 0.15f, [&](float x, float z, bool) {
                S.box({x, 1.45f, z}, {0.18f, 1.45f, 0.18f}, timber, -1, 0, 0, 1);
            });
        }
        return true;
    }
    // Build progress works in stages: up to 51 plinths alone, 52 to 140 plinths with posts, 141 to
    // 203 ground walls with bare posts above, and over 203 upper walls and a roof.
    if (P <= 140) {  // being built: plinths and rising posts
        // Posts grow from 65 percent of a storey at progress 52 to full height at 140. At 96 the
        // factor is 0.65 + 0.35 * 0.5 = 0.825, so with H 3.2 they reach 2.64.
        const float q = P < 52 ? 0.65f : 0.65f + 0.35f * std::min(1.0f, static_cast<float>(P - 52) / 88.0f);
        // A plinth is given at least 0.32 here, so even a spec with none shows something at the
        // first stage.
        const float E = std::max(spec.plinth_height, 0.32f);
        for (int i = 0; i < ws.count; ++i) {
            const ResolvedBuildingWing& w = ws.wings[i];
            S.box({w.center_x, -E / 2.0f, w.center_z}, {w.half_x + t, E / 2.0f, w.half_z + t}, stone, -1, 1);
            if (P > 51) {
                const float y = 0.5f * dims.H * q;
                corner_posts(w.center_x, w.center_z, w.half_x - 0.15f, w.half_z - 0.15f, [&](float x, float z, bool) {
                    S.box({x, y, z}, {0.18f, y, 0.18f}, timber, -1, 0, 0, 1);
                });
            }
        }
        S.out.max_storeys = 1;
        return true;
    }
    return false;
}

// The half width K of a gate passage through a wing of half width hx.
float gate_passage_half(float hx) { return std::clamp(0.34f * hx, 1.35f, 2.1f); }

// Step 5.1: the wing's plinth.
void solve_wing_plinth(Solver& S, const LayoutDims& dims, const ResolvedBuildingWing& w) {
    const Vec3& stone = kBuildingStoneColor;
    const float t = dims.t;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    const float E = S.spec.plinth_height;
    // Uses the same helper as solve_gate_passage, so the plinth's middle block lines up with the
    // passage above. A half width of 5 gives 1.7, while 3 gives 1.02 and is raised to 1.35.
    const float K = gate_passage_half(hx);
    if (E > 0.02f) {
        if (w.gate_passage) {
            S.box({cx, -E / 2.0f, cz}, {K, E / 2.0f, hz + t}, stone, -1, 1);
            // Each side block is widened by t at both ends. With hx 5, K 1.7 and t 0.2 it spans
            // 1.5 to 5.2 from the centre, overlapping the middle block and reaching the plinth's
            // outer edge.
            const float side_h = (hx - K) / 2.0f + t;
            const float off = K + (hx - K) / 2.0f;
            S.box({cx - off, -E / 2.0f, cz}, {side_h, E / 2.0f, hz + t}, stone, -1, 1);
            S.box({cx + off, -E / 2.0f, cz}, {side_h, E / 2.0f, hz + t}, stone, -1, 1);
        } else {
            S.box({cx, -E / 2.0f, cz}, {hx + t, E / 2.0f, hz + t}, stone, -1, 1);
        }
    }
}

// Step 5.2: a gate-passage wing's side blocks, bridge and torches.
void solve_gate_passage(Solver& S, const LayoutDims& dims, const ResolvedBuildingWing& w) {
    const Vec3& stone = kBuildingStoneColor;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    const float K = gate_passage_half(hx);
    // Half the width of one side block, which fills the wing from the passage to its outer edge:
    // with hx 5 and K 1.7 it is 1.65, and the left block covers cx - 5 to cx - 1.7.
    const float I = (hx - K) / 2.0f;
    const float T = dims.H * static_cast<float>(w.storeys);
    for (int side = 0; side < 2; ++side) {
        // Parts 2 and 3 are also the -x and +x ground walls of the first wing in solve_wing_side,
        // so a level means the same side in both.
        const unsigned slot = side == 0 ? 2 : 3;
        const uint8_t lv = S.level(slot);
        if (lv == 0) continue;
        // M is a half height, used for the centre as well so the block stands on 0. Level 1 lowers
        // it: a total T of 6.4 leaves a block 2.88 high.
        const float M = T / 2.0f * (lv == 1 ? 0.45f : 1.0f);
        const float x = side == 0 ? cx - K - I : cx + K + I;
        S.box({x, M, cz}, {I, M, hz}, stone, static_cast<int>(slot));
    }
    // The bridge needs height above the 3.15 passage, so a low gate has none. It reaches 0.1 into
    // both side blocks, which closes the joints, and belongs to part 9 like the floors.
    if (T > 3.5f && S.level(9) > 0) {
        S.box({cx, 3.15f + (T - 3.15f) / 2.0f, cz}, {K + 0.1f, (T - 3.15f) / 2.0f, hz}, stone, 9, 1, 1);
    }
    S.socket(BuildingSocketKind::Torch, {cx - (K + 0.35f), 2.15f, cz - hz - 0.18f});
    S.socket(BuildingSocketKind::Torch, {cx + (K + 0.35f), 2.15f, cz - hz - 0.18f});
}

// Step 6: one side s of storey k of wing i (overhang jk, base height base):
// its walls, door openings, lintels, torches and doors.
void solve_wing_side(Solver& S, const LayoutDims& dims, const ResolvedBuildingWings& ws, const MainDoorChoice& main_door,
                     int i, uint8_t k, int s, float jk, float base) {
    const BuildingSpec& spec = S.spec;
    GeneratedBuildingLayout& out = S.out;
    const Vec3& stone = kBuildingStoneColor;
    const float t = dims.t;
    const float H = dims.H;
    const float hd = dims.hd;
    const float Dh = dims.Dh;
    const bool ruin = dims.ruin;
    const ResolvedBuildingWing& w = ws.wings[i];
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    // An open front has no wall, lintel, torch or door at ground level; the storeys above keep
    // theirs.
    if (k == 0 && s == 0 && w.open_front) return;
    // Wing 0 uses parts 0 to 3 on the ground and 5 to 8 for all upper storeys, skipping 4, which
    // is the main door. Other wings share 12 for front and -x, and 13 for back and +x.
    const int d = i == 0 ? (k == 0 ? s : s + 5) : ((s == 0 || s == 2) ? 12 : 13);
    const uint8_t lv = S.level(static_cast<unsigned>(d));
    if (lv == 0) return;
    const float g = lv == 1 ? 0.42f : 1.0f;
    const bool along_x = s == 0 || s == 1;
    // The wall's centre line, moved outward by the storey's overhang. The front and back run along
    // x, and the other two sides along z.
    const float line = s == 0 ? cz - hz - jk : s == 1 ? cz + hz + jk : s == 2 ? cx - hx - jk : cx + hx + jk;
    auto wall = [&](float a, float b, float f) {
        // a..b along the side; the wall reaches t/2 past each end.
        const float mid = (a + b) / 2.0f;
        const float half_len = (b - a) / 2.0f;
        const float hy = f * H / 2.0f;
        const Vec3 c = along_x ? Vec3{mid, base + hy, line} : Vec3{line, base + hy, mid};
        const Vec3 h = along_x ? Vec3{half_len, hy, t} : Vec3{t, hy, half_len};
        S.box(c, h, stone, d, 0, k);
    };
    // A side can come back as several spans. Each is walled on its own, so a doorway has to fit
    // inside a single one.
    const std::vector<building_detail::Span1D> spans =
        building_detail::exposed_edge_spans(ws, i, k, s, 0.32f);
    for (const building_detail::Span1D& sp : spans) {
        const float len = sp.end - sp.begin;
        if (len < 0.16f) continue;
        bool opening = false;
        float C = 0.0f, centre = 0.0f;
        if (k == 0 && (w.door_mask & (1u << s))) {
            // The opening is centred on the wing, not on the span, and must stay 0.12 clear of
            // both span ends. A span 1.7 long allows a half width of 0.6, under the 0.65 minimum,
            // and becomes solid wall.
            C = std::min(hd, len / 2.0f - 0.25f);
            centre = along_x ? cx : cz;
            opening = C >= 0.65f && centre - C > sp.begin + 0.12f && centre + C < sp.end - 0.12f;
        }
        if (!opening) {
            float f = g;
            if (ruin && lv != 1) {
                // The seed, side and wing index pick a ruined wall's height, so the same spec
                // breaks the same walls on every solve. The storey is not in the key, so all
                // storeys of a side agree.
                const uint32_t key = (static_cast<uint32_t>(7 * s) + spec.variant_seed +
                                      static_cast<uint32_t>(31 * i)) ^ 0x3DB844C3u;
                // Keeps 24 bits and divides by 2 to the 24th, giving a value from 0 up to but not
                // including 1. Above 0.45 the wall stands at 52 percent height.
                const float u = static_cast<float>(building_hash32(key) & 0xFFFFFFu) / 16777216.0f;
                f = u > 0.45f ? 0.52f : 1.0f;
            } else if (ruin) {
                f = 0.42f;
            }
            wall(sp.begin - t / 2.0f, sp.end + t / 2.0f, f);
            continue;
        }
        const float left = centre - C, right = centre + C;
        wall(sp.begin - t / 2.0f, left, g);
        wall(right, sp.end + t / 2.0f, g);
        // A lowered or ruined wall keeps its gap but gets no lintel, torches or door, as there is
        // no full-height wall to carry them.
        if (lv == 1 || ruin) continue;
        const float L = std::max(H - Dh, 0.24f) / 2.0f;
        // The lintel fills from the door's top to the storey's top and reaches 0.1 into each jamb.
        // With H 3.2 and Dh 2.2 it is 1 m high, centred 2.7 above the base.
        const float ly = base + Dh + L;
        S.box(along_x ? Vec3{centre, ly, line} : Vec3{line, ly, centre},
              along_x ? Vec3{C + 0.1f, L, t} : Vec3{t, L, C + 0.1f}, stone, d, 0, k);
        if (s == 0) {
            S.socket(BuildingSocketKind::Torch, {left - 0.35f, base + 2.05f, line - 0.28f});
            S.socket(BuildingSocketKind::Torch, {right + 0.35f, base + 2.05f, line - 0.28f});
        }
        const bool is_main = main_door.wing == i && main_door.side == s;
        // Part 4 covers the main door alone. At level 0 that leaf is left out while its opening
        // and lintel stay, and doors elsewhere are unaffected.
        if (is_main && S.level(4) == 0) continue;
        BuildingDoorSpec door;
        const float dwid = 2.0f * C - 0.04f;
        static constexpr float kSideYaw[4] = {0.0f, kPi, kPi / 2.0f, -kPi / 2.0f};
        // The hinge is the end from which +x, turned by the side's yaw, runs across the opening.
        // For the back wall the yaw is pi, so the hinge is at the +x jamb and the leaf runs toward
        // -x. Change this choice and kSideYaw together.
        const float along = (s == 0 || s == 3) ? centre - dwid / 2.0f : centre + dwid / 2.0f;
        door.hinge = S.world(along_x ? Vec3{along, base, line} : Vec3{line, base, along});
        door.yaw = spec.yaw + kSideYaw[s];
        door.width = dwid;
        door.height = Dh - 0.02f;
        door.color = spec.style == 13 ? Vec3{0.36f, 0.3f, 0.18f} : Vec3{0.3f, 0.21f, 0.13f};
        out.doors.push_back(door);
    }
}

// Step 5.3, the floors above storey k (overhang jk), with the stair and its well.
void solve_wing_floor(Solver& S, const LayoutDims& dims, const ResolvedBuildingWing& w, uint8_t k, float jk) {
    GeneratedBuildingLayout& out = S.out;
    const Vec3& timber = kBuildingTimberColor;
    const float t = dims.t;
    const float H = dims.H;
    const bool ruin = dims.ruin;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    const bool top = k + 1 == w.storeys;
    // Above the top storey a slab is laid just for roof style 5 on a building that is not a ruin,
    // where it serves as the roof surface.
    if (S.level(9) > 0 && (!top || (w.roof_style == 5 && !ruin))) {
        const float fy = static_cast<float>(k + 1) * H;
        const float sx0 = cx - (hx + jk), sx1 = cx + (hx + jk);
        const float sz0 = cz - (hz + jk), sz1 = cz + (hz + jk);
        const building_detail::WingStair st =
            w.has_stair ? building_detail::compute_wing_stair(w, H, k, t) : building_detail::WingStair{};
        auto slab = [&](float x0, float x1, float z0, float z1) {
            // Puts the slab's top at the storey line, so it hangs 0.24 below it. The headroom in
            // solve_building_layout subtracts the same 0.24.
            S.box({(x0 + x1) / 2.0f, fy - 0.12f, (z0 + z1) / 2.0f},
                  {(x1 - x0) / 2.0f, 0.12f, (z1 - z0) / 2.0f}, timber, 9, 1, static_cast<uint8_t>(k + 1));
        };
        if (st.valid) {
            const float my = (st.base_y + st.top_y) / 2.0f - 0.1f;
            const float hl = st.slope_length / 2.0f + 0.08f;
            if (st.along_x) {
                // A positive turn about +z lifts the +x end. The other branch negates the angle,
                // because a positive turn about +x lowers +z.
                S.add_box({(st.run_begin + st.run_end) / 2.0f, my, st.center_z}, {hl, 0.12f, st.half_width},
                          timber, 0, Quat::from_axis_angle({0.0f, 0.0f, 1.0f}, st.angle), 1, 1, k, 0, 9);
            } else {
                S.add_box({st.center_x, my, (st.run_begin + st.run_end) / 2.0f}, {st.half_width, 0.12f, hl},
                          timber, 0, Quat::from_axis_angle({1.0f, 0.0f, 0.0f}, -st.angle), 1, 1, k, 0, 9);
            }
            // Keeps the steepest stair of all wings and storeys, which finish_layout tests against
            // 36 degrees.
            out.max_stair_deg = std::max(out.max_stair_deg, st.angle * kRadToDeg);
            // Up to four slabs surround the stair well. The two on the x sides take the full depth
            // and the other two just the well's width, so they do not overlap; strips of 0.12 or
            // less are dropped.
            if (st.well_min_x - sx0 > 0.12f) slab(sx0, st.well_min_x, sz0, sz1);
            if (sx1 - st.well_max_x > 0.12f) slab(st.well_max_x, sx1, sz0, sz1);
            if (st.well_min_z - sz0 > 0.12f) slab(st.well_min_x, st.well_max_x, sz0, st.well_min_z);
            if (sz1 - st.well_max_z > 0.12f) slab(st.well_min_x, st.well_max_x, st.well_max_z, sz1);
        } else {
            slab(sx0, sx1, sz0, sz1);
        }
    }
}

// Step 5.3: the storeys of wing i, as posts while the building goes up, else
// walls (step 6) and floors.
void solve_wing_storeys(Solver& S, const LayoutDims& dims, const ResolvedBuildingWings& ws,
                        const MainDoorChoice& main_door, int i) {
    const Vec3& timber = kBuildingTimberColor;
    const float H = dims.H;
    const ResolvedBuildingWing& w = ws.wings[i];
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    for (uint8_t k = 0; k < w.storeys; ++k) {
        // The ground storey has no overhang, and all upper storeys share the same one.
        // solve_wing_roof repeats this clamp and must match it, or the roof edge leaves the wall
        // line.
        const float jk = k == 0 ? 0.0f : std::clamp(S.spec.jetty, 0.0f, 0.42f);
        const float base = static_cast<float>(k) * H;
        // Upper storeys of a building still going up stand as bare posts
        // until the roof goes on (progress above 203); a roofed building
        // has its walls, never posts under the roof.
        const bool as_posts = k > 0 && dims.P <= 203;
        if (as_posts) {
            corner_posts(cx, cz, hx + jk - 0.15f, hz + jk - 0.15f, [&](float x, float z, bool front) {
                // The post parts match the upper front and back walls in solve_wing_side, so part
                // numbers stay the same when posts give way to walls.
                const int slot = i == 0 ? (front ? 5 : 6) : (front ? 12 : 13);
                S.box({x, base + H / 2.0f, z}, {0.18f, H / 2.0f, 0.18f}, timber, slot, 0, k, 1);
            });
        } else {
            for (int s = 0; s < 4; ++s) solve_wing_side(S, dims, ws, main_door, i, k, s, jk, base);
            solve_wing_floor(S, dims, w, k, jk);
        }
    }
}

// Step 5.4: the roof of wing i.
void solve_wing_roof(Solver& S, const LayoutDims& dims, const ResolvedBuildingWing& w, int i) {
    const BuildingSpec& spec = S.spec;
    const Vec3& stone = kBuildingStoneColor;
    const Vec3& timber = kBuildingTimberColor;
    const float H = dims.H;
    const float cx = w.center_x, cz = w.center_z, hx = w.half_x, hz = w.half_z;
    if (dims.P > 203 && !dims.ruin) {
        const float j = w.storeys >= 2 ? std::clamp(spec.jetty, 0.0f, 0.42f) : 0.0f;
        const float T = H * static_cast<float>(w.storeys);
        // The first wing's roof has two parts, 10 and 11, that can be lost separately. Other wings
        // use 14 for both, so their roof is whole or gone.
        const int slot_a = i == 0 ? 10 : 14;
        const int slot_b = i == 0 ? 11 : 14;
        const bool live_a = S.level(static_cast<unsigned>(slot_a)) > 0;
        const bool live_b = S.level(static_cast<unsigned>(slot_b)) > 0;
        // Style 5 gets edge walls 1.04 high instead of a slab: part a holds the front and -x
        // edges, part b the back and +x edges.
        if (w.roof_style == 5) {
            const float py = T + 0.52f;
            if (live_a) {
                S.box({cx, py, cz - hz - j}, {hx + j, 0.52f, 0.22f}, stone, slot_a, 0, w.storeys, 0, 1);
                S.box({cx - hx - j, py, cz}, {0.22f, 0.52f, hz + j}, stone, slot_a, 0, w.storeys, 0, 1);
            }
            if (live_b) {
                S.box({cx, py, cz + hz + j}, {hx + j, 0.52f, 0.22f}, stone, slot_b, 0, w.storeys, 0, 1);
                S.box({cx + hx + j, py, cz}, {0.22f, 0.52f, hz + j}, stone, slot_b, 0, w.storeys, 0, 1);
            }
        } else if (w.roof_style != 7) {
            const Vec3 h{hx + j + 0.42f, 0.28f, hz + j + 0.42f};
            const Vec3 c{cx, T + 0.22f, cz};
            if (live_a && live_b) {
                S.box(c, h, timber, slot_a, 0, w.storeys, 0, 1);
            } else if (live_a || live_b) {
                // Keeps the surviving half on its own side of the ridge. With the ridge along x
                // and h.z 3, part a is centred at -1.5 with half depth 1.5 and ends exactly at the
                // ridge.
                const float sgn = live_a ? -0.5f : 0.5f;
                const int slot = live_a ? slot_a : slot_b;
                if (w.ridge_along_x) {
                    S.box({c.x, c.y, c.z + sgn * h.z}, {h.x, h.y, h.z / 2.0f}, timber, slot, 0, w.storeys, 0, 1);
                } else {
                    S.box({c.x + sgn * h.x, c.y, c.z}, {h.x / 2.0f, h.y, h.z}, timber, slot, 0, w.storeys, 0, 1);
                }
            }
        }
    }
}

// Steps 7-8: the furnishing sockets from the first wing, and the signboard.
void solve_furnishing(Solver& S, const LayoutDims& dims, const ResolvedBuildingWings& ws) {
    const BuildingSpec& spec = S.spec;
    const Vec3& stone = kBuildingStoneColor;
    const float t = dims.t;
    const float H = dims.H;
    const float hd = dims.hd;
    const ResolvedBuildingWing& A = ws.wings[0];
    const float cx = A.center_x, cz = A.center_z, hx = A.half_x, hz = A.half_z;
    using K = BuildingSocketKind;
    switch (spec.style) {
        case 2:
        case 6:
            S.socket(K::SideSpot, {cx - hx + 1.15f, 0.78f, cz + hz - 1.05f});
            S.socket(K::EntranceSpot, {cx + 0.95f, 0.0f, cz + 0.45f});
            if (spec.yard_block == 1) S.box({cx + 0.95f, 0.45f, cz + 0.45f}, {0.48f, 0.45f, 0.35f}, stone);
            break;
        case 7:
            S.socket(K::Style7Spot, {cx - 0.65f, 0.0f, cz + 0.45f});
            S.socket(K::SideSpot, {cx + hx - 0.88f, 0.55f, cz + hz - 0.85f});
            break;
        case 10:
            S.socket(K::EndWallA, {cx - hx + 0.55f, 0.0f, cz}, kPi / 2.0f);
            S.socket(K::EndWallB, {cx + hx - 0.65f, 0.0f, cz}, -kPi / 2.0f);
            break;
        case 13:
            S.socket(K::BackWallSpot, {cx, 0.0f, cz + hz - 1.1f});
            break;
        default: {
            // Repeats the ground stair calculation that solve_wing_floor uses, so the socket
            // agrees with the stair built. A stair along x moves the spot beside the +x wall and
            // turns it.
            const building_detail::WingStair st =
                A.has_stair ? building_detail::compute_wing_stair(A, H, 0, t) : building_detail::WingStair{};
            if (st.valid && st.along_x) {
                S.socket(K::SideSpot, {cx + hx - 0.54f, 0.55f, cz - 0.42f}, -kPi / 2.0f);
            } else {
                S.socket(K::SideSpot, {cx + hx - (spec.style == 1 ? 1.25f : 0.88f), 0.55f, cz + hz - 0.85f});
            }
            if (spec.style == 0 || spec.style == 1) {
                S.socket(K::HallSpot, {cx - 0.45f, 0.0f, cz - 0.25f});
                S.socket(K::HallSideSpot, {cx - 0.45f - 0.95f, 0.0f, cz - 0.25f}, -kPi / 2.0f);
                S.socket(K::HallSideSpot, {cx - 0.45f + 0.95f, 0.0f, cz - 0.25f}, kPi / 2.0f);
            }
            break;
        }
    }

    if (spec.signboard == 1) {
        // The sign hangs on the last wing, 0.52 beyond the nominal door half width from its
        // centre, so it clears the opening. This needs at least one wing.
        const ResolvedBuildingWing& L = ws.wings[ws.count - 1];
        S.socket(K::Signboard, {L.center_x + hd + 0.52f, 2.55f, L.center_z - L.half_z - t / 2.0f});
    }
}

}  // namespace

GeneratedBuildingLayout solve_building_layout(const BuildingSpec& spec) {
    GeneratedBuildingLayout out;
    Solver S(spec, out);
    const LayoutDims dims = layout_dims(spec);
    // These two styles ignore wings, so they are handled before any are resolved.
    if (solve_bell_or_stall(S)) {
        finish_layout(spec, dims, out, false);
        return out;
    }

    const ResolvedBuildingWings ws = resolve_building_wings_fixed(spec);
    out.wing_count = ws.count;
    if (solve_unbuilt_wings(S, dims, ws)) {
        finish_layout(spec, dims, out, false);
        return out;
    }

    // 4. Door wing and side.
    const MainDoorChoice main_door = choose_main_door(ws);
    // These are the sizes from layout_dims, not measurements of the openings cut; a short span may
    // hold a narrower door.
    out.door_width = 2.0f * dims.hd;
    out.door_height = dims.Dh;
    out.headroom = dims.H - 0.24f;

    // 5. Each wing in order.
    uint8_t max_storeys = 1;
    for (int i = 0; i < ws.count; ++i) {
        const ResolvedBuildingWing& w = ws.wings[i];
        // Counted before the gate branch leaves the loop, so gate wings also raise the building's
        // storey count.
        max_storeys = std::max(max_storeys, w.storeys);
        solve_wing_plinth(S, dims, w);
        if (w.gate_passage) {
            solve_gate_passage(S, dims, w);
            continue;
        }
        solve_wing_storeys(S, dims, ws, main_door, i);
        solve_wing_roof(S, dims, w, i);
    }
    out.max_storeys = max_storeys;

    solve_furnishing(S, dims, ws);
    finish_layout(spec, dims, out, true);
    return out;
}

}  // namespace tw::procgen
