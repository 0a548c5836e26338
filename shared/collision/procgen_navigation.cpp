// The waypoint search over a generated level's navigation graph.
#include "shared/collision/procgen_layout.h"

#include <cmath>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

namespace tw {
namespace {

bool node_closed(const NavClosures* c, size_t i) { return c != nullptr && i < c->nodes.size() && c->nodes[i] != 0; }
bool edge_closed(const NavClosures* c, size_t i) { return c != nullptr && i < c->edges.size() && c->edges[i] != 0; }

// Nearest open node by 9 dy^2 + dx^2 + dz^2; the first of equal nodes wins. -1 when none.
int nearest_node(const ProcgenNavGraph& g, const Vec3& p, const NavClosures* closed) {
    int best = -1;
    float best_v = 1e9f;
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        if (node_closed(closed, i)) continue;
        const Vec3& q = g.nodes[i].position;
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        // Height weighs three times as much as level distance, so a node on the right floor beats
        // a closer one on another storey: 2 m straight up scores 36, 5 m away on the same floor
        // only 25.
        const float v = 9.0f * dy * dy + dx * dx + dz * dz;
        if (v < best_v) {
            best_v = v;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace

bool ProcgenLayout::find_next_nav_waypoint(const Vec3& from, const Vec3& goal, bool allow_gates, Vec3& waypoint,
                                           bool& drop, const NavClosures* closed) const {
    drop = false;
    if (nav.nodes.empty()) return false;
    const int S = nearest_node(nav, from, closed);
    const int G = nearest_node(nav, goal, closed);
    if (S < 0 || G < 0) return false;
    // Both ends snap to one node, so there is no hop to follow and the goal itself is the
    // waypoint.
    if (S == G) {
        waypoint = goal;
        return true;
    }
    const size_t n = nav.nodes.size();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> dist(n, inf);
    std::vector<int> pred(n, -1);
    std::vector<uint8_t> drop_mark(n, 0);
    using Entry = std::pair<float, int>;  // ordered by distance, then index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    dist[static_cast<size_t>(S)] = 0.0f;
    open.push({0.0f, S});
    while (!open.empty()) {
        const Entry top = open.top();
        open.pop();
        const int u = top.second;
        // An improved node is pushed again rather than updated in the queue, so entries that hold
        // an older, longer distance are skipped here.
        if (top.first > dist[static_cast<size_t>(u)]) continue;
        // With edge costs of at least 0.5 a popped node's distance is final, so the search can
        // stop at the goal.
        if (u == G) break;
        for (size_t ei = 0; ei < nav.edges.size(); ++ei) {
            const ProcgenNavEdge& e = nav.edges[ei];
            if (!allow_gates && e.kind == NavEdgeKind::Gate) continue;
            if (edge_closed(closed, ei)) continue;
            int v;
            if (e.from == u) {
                v = e.to;
            } else if (e.bidirectional && e.to == u) {
                v = e.from;
            } else {
                continue;
            }
            if (static_cast<size_t>(v) >= n || node_closed(closed, static_cast<size_t>(v))) continue;
            const float d = dist[static_cast<size_t>(u)] + e.cost;
            if (d < dist[static_cast<size_t>(v)]) {
                dist[static_cast<size_t>(v)] = d;
                pred[static_cast<size_t>(v)] = u;
                // Rewritten together with pred, so the mark describes the edge of the best route
                // so far and not that of a route it replaced.
                drop_mark[static_cast<size_t>(v)] = e.kind == NavEdgeKind::Drop ? 1 : 0;
                open.push({d, v});
            }
        }
    }
    if (!std::isfinite(dist[static_cast<size_t>(G)])) return false;
    // Follow the predecessors back from the goal to the node whose predecessor is the start: the
    // far end of the first hop.
    int N = G;
    while (pred[static_cast<size_t>(N)] != -1 && pred[static_cast<size_t>(N)] != S) N = pred[static_cast<size_t>(N)];

    const Vec3& sp = nav.nodes[static_cast<size_t>(S)].position;
    const Vec3& np = nav.nodes[static_cast<size_t>(N)].position;
    const float sx = np.x - sp.x, sz = np.z - sp.z;
    const float b = std::sqrt(sx * sx + sz * sz);
    const float ux = b > 1e-4f ? sx / b : 0.0f;
    const float uz = b > 1e-4f ? sz / b : -1.0f;
    const float fx = from.x - sp.x, fz = from.z - sp.z;
    const float a = hypot_f(fx, fz);
    const float along = fx * ux + fz * uz;
    const float across = std::fabs(fz * ux - fx * uz);
    // The start node counts as reached within 0.9 m of it or anywhere in the lane to the next
    // node, at about the same height. With b = 6, a walker 2 m along and 0.5 m aside goes on;
    // without the lane test he would be sent back for as long as the start node is his nearest.
    const bool reached =
        (a < 0.9f || (across <= 1.05f && -0.18f <= along && along <= b + 0.35f)) && std::fabs(sp.y - from.y) < 1.5f;
    if (reached) {
        waypoint = np;
        drop = drop_mark[static_cast<size_t>(N)] != 0;
    } else {
        waypoint = sp;
        drop = false;
    }
    return true;
}

}  // namespace tw
