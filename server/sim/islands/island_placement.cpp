// Island building placement: landmarks, cap, spacing and walkability.
#include "server/sim/islands/island_placement.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "server/sim/islands/island_rules.h"

namespace tw {

namespace {

// Judges whether a building may be placed on the island and works out which parts of the walking
// graph the buildings cover. validate_island_rts_building_placement runs its checks from the
// cheapest to the dearest and returns the first refusal, so the graph search only runs for a spot
// that passed all the rest. That search and close_nav_under_buildings share the same grown
// footprints and height band through blocker_of and edge_blocked, which keeps the two views of a
// standing building alike. The geometry rests on one test of a segment against a turned rectangle.
// Nothing here keeps state between calls.
constexpr float kMinHalfExtent_m = 0.2f;
constexpr float kMinHeight_m = -6.0f;
constexpr float kMaxHeight_m = 40.0f;
constexpr float kWaterfrontExtraRadius_m = 8.0f;
constexpr float kDockClearance_m = 5.5f;
constexpr float kBunkerDoorClearance_m = 4.2f;
constexpr float kMineClearance_m = 2.35f;
// The mine entrance is guarded over a height band as well as a radius. With the island's mine_y of
// 3.5 the band runs from 3.0 to 5.7, so a building whose top is at 2.0 may stand right under the
// entrance.
constexpr float kMineBandBelow_m = 0.5f;
constexpr float kMineBandAbove_m = 2.2f;
constexpr float kOverlapMargin_m = 0.45f;
constexpr float kPalisadeMargin_m = -0.25f;
constexpr float kNavFootprintGrowth_m = 0.75f;
// A walker on an edge at height 0 is hindered by what lies between -1.5 and 2.8; a building wholly
// below or above that band leaves the edge open.
constexpr float kNavBandBelow_m = 1.5f;
constexpr float kNavBandAbove_m = 2.8f;
constexpr float kDockLineGrowth_m = 0.85f;

// The values follow the field order of IslandLandmarks, in which the mine's height comes last,
// after its x and z.
constexpr IslandLandmarks kIslandColumn{24.0f, -13.5f, -11.0f, -7.5f, 3.5f};
constexpr IslandLandmarks kFortressColumn{21.5f, -17.0f, 11.5f, -11.0f, 4.2f};

constexpr uint8_t kGatehouse = static_cast<uint8_t>(IslandBuildingKind::Gatehouse);
constexpr uint8_t kPalisade = static_cast<uint8_t>(IslandBuildingKind::TimberPalisade);
constexpr uint8_t kBunker = static_cast<uint8_t>(IslandBuildingKind::UndergroundBunker);

bool finite(float v) { return std::isfinite(v); }

float horizontal_distance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx, dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

// One footprint that may cut the walkable network.
struct NavBlocker {
    Vec3 centre{};
    float hx = 0.0f, hz = 0.0f, yaw = 0.0f;
    float bottom = 0.0f, top = 0.0f;
    bool always = false;  // the new building blocks whatever the edge's band
};

// Both ends' heights widen the band, so a sloping edge is tested against everything from below its
// lower end to above its higher one. Passing the same point twice turns this into a test of a
// single node.
bool edge_blocked(const Vec3& a, const Vec3& b, const std::vector<NavBlocker>& blockers) {
    const float lo = std::min(a.y, b.y) - kNavBandBelow_m;
    const float hi = std::max(a.y, b.y) + kNavBandAbove_m;
    for (const NavBlocker& k : blockers) {
        // Skipping by height comes before the footprint test, so a building on another level does
        // not cut the edge. The new building sets always and is tested in plan only, which is the
        // stricter reading.
        if (!k.always && (k.top < lo || k.bottom > hi)) continue;
        if (segment_hits_oriented_footprint_xz(a, b, k.centre, k.hx, k.hz, k.yaw)) return true;
    }
    return false;
}

// A standing building's footprint, grown by a body's width.
NavBlocker blocker_of(const IslandBuildingNet& b) {
    return NavBlocker{b.position, b.half_extents.x + kNavFootprintGrowth_m, b.half_extents.z + kNavFootprintGrowth_m,
                      b.yaw, b.position.y - b.half_extents.y, b.position.y + b.half_extents.y, false};
}

// Builds the graph as it would be with the new building in place, then floods it from node 0. The
// caller must make sure the graph has nodes, since reached[0] and reached.back() are used without
// a check.
bool nav_stays_connected(uint8_t kind, const Vec3& pos, const Vec3& half, float yaw,
                         const std::vector<IslandBuildingNet>& buildings, const ProcgenLayout& layout) {
    std::vector<NavBlocker> blockers;
    // A gatehouse can be walked through, so a new one adds no blocker; the standing buildings are
    // still tested together with it.
    if (kind != kGatehouse)
        blockers.push_back(NavBlocker{pos, half.x + kNavFootprintGrowth_m, half.z + kNavFootprintGrowth_m, yaw,
                                      pos.y - half.y, pos.y + half.y, true});
    for (const IslandBuildingNet& b : buildings) {
        if (b.kind == kGatehouse) continue;
        blockers.push_back(blocker_of(b));
    }
    const auto& nodes = layout.nav.nodes;
    std::vector<std::vector<uint16_t>> next(nodes.size());
    for (const ProcgenNavEdge& e : layout.nav.edges) {
        // An edge naming a node outside the list is left out, as it would index past the end of
        // nodes and next.
        if (e.from >= nodes.size() || e.to >= nodes.size()) continue;
        if (edge_blocked(nodes[e.from].position, nodes[e.to].position, blockers)) continue;
        // Links are kept per direction, so a one-way edge only helps the flood from its start to
        // its end.
        next[e.from].push_back(e.to);
        if (e.bidirectional) next[e.to].push_back(e.from);
    }
    std::vector<uint8_t> reached(nodes.size(), 0);
    std::deque<uint16_t> open{0};
    // Nodes are marked when they are queued, not when they are taken out, so none enters the queue
    // twice.
    reached[0] = 1;
    while (!open.empty()) {
        const uint16_t n = open.front();
        open.pop_front();
        for (uint16_t m : next[n]) {
            if (reached[m] != 0) continue;
            reached[m] = 1;
            open.push_back(m);
        }
    }
    // Node i is taken as the one of chamber i, so the first nodes must stay in chamber order. The
    // smaller size keeps the index inside reached.
    const size_t rooms = std::min(layout.chambers.size(), nodes.size());
    for (size_t i = 0; i < rooms; ++i)
        if (reached[i] == 0) return false;
    // The last node must be reached too, even when it lies beyond the chamber nodes.
    return reached.back() != 0;
}

}  // namespace

// Flags are cleared and sized first, then each building can only add closures, so the order of the
// list does not matter. The flags run parallel to layout.nav, and entry i of out.edges speaks of
// edge i. Construction stage and ruin are not looked at: whatever the list holds counts,
// gatehouses aside.
void close_nav_under_buildings(const std::vector<IslandBuildingNet>& buildings, const ProcgenLayout& layout,
                               NavClosures& out) {
    const auto& nodes = layout.nav.nodes;
    const auto& edges = layout.nav.edges;
    out.nodes.assign(nodes.size(), 0);
    out.edges.assign(edges.size(), 0);
    for (const IslandBuildingNet& b : buildings) {
        if (b.kind == kGatehouse) continue;
        const std::vector<NavBlocker> one{blocker_of(b)};
        for (size_t i = 0; i < nodes.size(); ++i)
            if (edge_blocked(nodes[i].position, nodes[i].position, one)) out.nodes[i] = 1;
        for (size_t i = 0; i < edges.size(); ++i) {
            const ProcgenNavEdge& e = edges[i];
            if (e.from >= nodes.size() || e.to >= nodes.size()) continue;
            if (edge_blocked(nodes[e.from].position, nodes[e.to].position, one)) out.edges[i] = 1;
        }
    }
}

const char* island_placement_refusal_text(IslandPlacementReject reason) {
    switch (reason) {
        case IslandPlacementReject::Accepted: return "";
        case IslandPlacementReject::NonFinite: return "Invalid non-finite coordinates";
        case IslandPlacementReject::OutOfBounds: return "Placement outside island bounds";
        case IslandPlacementReject::TooCloseToLandmark: return "Too close to Harbor Dock or Bunker door";
        case IslandPlacementReject::Overlaps: return "Overlaps an existing building";
        case IslandPlacementReject::BlocksWalkability: return "Placement blocks #70 3D nav-graph walkability";
        case IslandPlacementReject::BuildingCap: return "Island building cap reached";
    }
    return "";
}

// Either sign is enough: the arena itself, or a layout whose description says fortress. The layout
// may be null, and then the arena alone decides.
IslandLandmarks island_landmarks_for(ArenaId arena, const ProcgenLayout* layout) {
    const bool fortress = arena == ArenaId::GuildFortress ||
                          (layout != nullptr && layout->desc.kind == static_cast<uint8_t>(ProcgenKind::GuildFortress));
    return fortress ? kFortressColumn : kIslandColumn;
}

bool segment_hits_oriented_footprint_xz(const Vec3& a, const Vec3& b, const Vec3& centre, float hx, float hz,
                                        float yaw) {
    // Into the rectangle's own frame: local x along (cos, -sin), local z along (sin, cos).
    const float c = std::cos(yaw), s = std::sin(yaw);
    // The offset is turned back by yaw, so the rectangle becomes axis-aligned. At a yaw of 90
    // degrees a point 1 m along z from the centre becomes local x = -1, z = 0.
    auto local = [&](const Vec3& p, float& lx, float& lz) {
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        lx = dx * c - dz * s;
        lz = dx * s + dz * c;
    };
    float ax, az, bx, bz;
    local(a, ax, az);
    local(b, bx, bz);
    // Slab clip of the segment against |x| <= hx, |z| <= hz.
    float t0 = 0.0f, t1 = 1.0f;
    // Narrows t0..t1 to the part of the segment inside one slab. From x = -4 to 4 with a half
    // width of 2 this leaves 0.25 to 0.75. The second call continues with what the first left, so
    // a hit needs a stretch that lies in both slabs; merely touching counts.
    auto clip = [&](float p0, float d, float h) {
        // A segment parallel to the slab would divide by zero, so it is either inside for its
        // whole length or a miss. This branch also serves segments of zero length.
        if (std::fabs(d) < 1e-9f) return p0 >= -h && p0 <= h;
        float ta = (-h - p0) / d, tb = (h - p0) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        return t0 <= t1;
    };
    return clip(ax, bx - ax, hx) && clip(az, bz - az, hz);
}

IslandPlacementReject validate_island_rts_building_placement(uint8_t kind, const Vec3& pos, const Vec3& half_extents,
                                                             float yaw, const std::vector<IslandBuildingNet>& buildings,
                                                             const ProcgenLayout* layout, float radius, ArenaId arena) {
    // 1. Finite, with a real footprint.
    if (!finite3(pos) || !finite3(half_extents) || !finite(yaw) || half_extents.x <= kMinHalfExtent_m ||
        half_extents.y <= kMinHalfExtent_m || half_extents.z <= kMinHalfExtent_m)
        return IslandPlacementReject::NonFinite;
    // 2. The cap.
    if (buildings.size() >= kMaxIslandBuildings) return IslandPlacementReject::BuildingCap;
    // 3-4. The landmarks and the island's bounds.
    const IslandLandmarks lm = island_landmarks_for(arena, layout);
    // Shore kinds may stand 8 m beyond the radius, 54 m instead of 46 with the usual one, and are
    // let off the dock clearance.
    const bool waterfront = island_rts_building_rule(kind).waterfront;
    const float limit = waterfront ? radius + kWaterfrontExtraRadius_m : radius;
    if (horizontal_distance(pos.x, pos.z, 0.0f, 0.0f) > limit || pos.y < kMinHeight_m || pos.y > kMaxHeight_m)
        return IslandPlacementReject::OutOfBounds;
    // 5. Clear of the dock, the bunker door and the mine entrance.
    if (!waterfront && horizontal_distance(pos.x, pos.z, 0.0f, lm.dock_z) <= kDockClearance_m)
        return IslandPlacementReject::TooCloseToLandmark;
    // The bunker is the one kind that may stand at its own door; the mine check below still
    // applies to it.
    if (kind != kBunker && horizontal_distance(pos.x, pos.z, 0.0f, lm.bunker_door_z) <= kBunkerDoorClearance_m)
        return IslandPlacementReject::TooCloseToLandmark;
    if (horizontal_distance(pos.x, pos.z, lm.mine_x, lm.mine_z) <= kMineClearance_m &&
        pos.y + half_extents.y >= lm.mine_y - kMineBandBelow_m && pos.y - half_extents.y <= lm.mine_y + kMineBandAbove_m)
        return IslandPlacementReject::TooCloseToLandmark;
    // 6. Apart from the other buildings, as axis-aligned boxes.
    for (const IslandBuildingNet& b : buildings) {
        // The margin is added to the sum of the half sizes, and a refusal needs the gap too small
        // on both axes. Yaw plays no part in this check.
        const float margin = kind == kPalisade && b.kind == kPalisade ? kPalisadeMargin_m : kOverlapMargin_m;
        if (std::fabs(pos.x - b.position.x) < half_extents.x + b.half_extents.x + margin &&
            std::fabs(pos.z - b.position.z) < half_extents.z + b.half_extents.z + margin)
            return IslandPlacementReject::Overlaps;
    }
    // 7. The walkable network stays connected.
    if (layout != nullptr && !layout->nav.nodes.empty() && !layout->nav.edges.empty()) {
        // With a graph its verdict is final, and the straight dock-to-bunker line below is not
        // tested.
        return nav_stays_connected(kind, pos, half_extents, yaw, buildings, *layout)
                   ? IslandPlacementReject::Accepted
                   : IslandPlacementReject::BlocksWalkability;
    }
    // 8. Without one, the way from the dock to the bunker door stays open.
    if (kind != kGatehouse &&
        segment_hits_oriented_footprint_xz(Vec3{0.0f, 0.0f, lm.dock_z}, Vec3{0.0f, 0.0f, lm.bunker_door_z}, pos,
                                           half_extents.x + kDockLineGrowth_m, half_extents.z + kDockLineGrowth_m, yaw))
        return IslandPlacementReject::BlocksWalkability;
    return IslandPlacementReject::Accepted;
}

}  // namespace tw
