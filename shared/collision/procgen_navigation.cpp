#include "shared/collision/procgen_navigation.h"

#include <cmath>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

#include "shared/character/arena_collision.h"
#include "shared/collision/whale_belly_mesh.h"

namespace tw {
namespace {

constexpr uint8_t kGroundedBit = 0x01;
constexpr uint8_t kCrawlingBit = 0x10;

// Nearest node by 9 dy^2 + dx^2 + dz^2; the first of equal nodes wins. -1 when none.
int nearest_node(const ProcgenNavGraph& g, const Vec3& p) {
    int best = -1;
    float best_v = 1e9f;
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        const Vec3& q = g.nodes[i].position;
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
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
                                           bool& drop) const {
    drop = false;
    if (nav.nodes.empty()) return false;
    const int S = nearest_node(nav, from);
    const int G = nearest_node(nav, goal);
    if (S < 0 || G < 0) return false;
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
        if (top.first > dist[static_cast<size_t>(u)]) continue;
        if (u == G) break;
        for (const ProcgenNavEdge& e : nav.edges) {
            if (!allow_gates && e.kind == NavEdgeKind::Gate) continue;
            int v;
            if (e.from == u) {
                v = e.to;
            } else if (e.bidirectional && e.to == u) {
                v = e.from;
            } else {
                continue;
            }
            if (static_cast<size_t>(v) >= n) continue;
            const float d = dist[static_cast<size_t>(u)] + e.cost;
            if (d < dist[static_cast<size_t>(v)]) {
                dist[static_cast<size_t>(v)] = d;
                pred[static_cast<size_t>(v)] = u;
                drop_mark[static_cast<size_t>(v)] = e.kind == NavEdgeKind::Drop ? 1 : 0;
                open.push({d, v});
            }
        }
    }
    if (!std::isfinite(dist[static_cast<size_t>(G)])) return false;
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

void predict_procgen_collision(const ProcgenLayout& layout, CombatantState& state, float dt, bool gates_open,
                               const std::vector<DestructibleBuildingNet>* buildings, float body_scale) {
    state.pos += state.vel * dt;
    const float f = layout.support_floor_y(state.pos.x, state.pos.y, state.pos.z, buildings);
    float& y = state.pos.y;
    float& vy = state.vel.y;
    const bool grounded = (state.flags & kGroundedBit) != 0;
    if (vy <= 0.0f && ((f - 0.65f <= y && y <= f) || (grounded && f < y && y <= f + 0.26f))) {
        y = f;
        vy = 0.0f;
        state.flags = static_cast<uint8_t>(state.flags | kGroundedBit);
    } else if (y > f + 0.05f) {
        state.flags = static_cast<uint8_t>(state.flags & ~kGroundedBit);
    }
    float k = body_scale > 0.1f ? body_scale : 1.0f;
    k = k < 0.8f ? 0.8f : (k > 2.8f ? 2.8f : k);
    const float r = 0.34f * k;
    const float hf = (state.flags & kCrawlingBit) != 0 ? 0.65f : 1.72f;

    if (layout.desc.kind == static_cast<uint8_t>(ProcgenKind::WhaleBelly)) {
        const procgen::TriColliderGrid* grid = whale_belly_tri_collider();
        if (grid == nullptr) return;
        grid->resolve_capsule_walls(state.pos, r, 1.75f * k, 0.44f, 2, 0.52f);
        float floor = f;
        float ceiling = 1000.0f;
        if (grid->sample_floor_and_ceiling(state.pos.x, state.pos.z, state.pos.y, 0.72f, floor, &ceiling, 0.52f)) {
            if (ceiling < 500.0f && ceiling < state.pos.y + 1.72f * k) {
                state.pos.y = std::fmax(ceiling - 1.72f * k, floor);
                if (state.vel.y > 0.0f) state.vel.y = 0.0f;
            }
        }
        return;
    }

    const float head = y + hf * k;
    const float knee = y + 0.42f;
    for (const ProcgenVolume& v : layout.volumes) {
        if ((v.skip_when_open && gates_open) || v.is_ramp || v.floor_only) continue;
        const float bottom = v.center.y - v.half_extents.y;
        const float top = v.center.y + v.half_extents.y;
        const Vec3 off{state.pos.x - v.center.x, 0.0f, state.pos.z - v.center.z};
        const Vec3 l = v.rotation.conjugate().rotate(off);
        if (v.is_ceiling || v.blocks_head || v.walkable) {
            if (vy > 0.0f && bottom < head && y < bottom && std::fabs(l.x) < v.half_extents.x + r / 2.0f &&
                std::fabs(l.z) < v.half_extents.z + r / 2.0f) {
                y = y - (head - bottom);
                vy = 0.0f;
            }
            continue;
        }
        if (!(bottom < head && knee < top)) continue;
        float lx = l.x, lz = l.z;
        const float ex = r + v.half_extents.x;
        const float ez = r + v.half_extents.z;
        if (!(std::fabs(lx) < ex && std::fabs(lz) < ez)) continue;
        if (ez - std::fabs(lz) <= ex - std::fabs(lx)) {
            lz = lz < 0.0f ? -ez : ez;
        } else {
            lx = lx < 0.0f ? -ex : ex;
        }
        const Vec3 w = v.rotation.rotate(Vec3{lx, l.y, lz});
        state.pos.x = v.center.x + w.x;
        state.pos.z = v.center.z + w.z;
    }
    if (buildings != nullptr && !buildings->empty()) {
        const ArenaId arena = layout.desc.kind == static_cast<uint8_t>(ProcgenKind::GuildFortress)
                                  ? ArenaId::GuildFortress
                                  : ArenaId::PersonalIsland;
        resolve_live_buildings_collision(state, arena, IslandBiome::HomeFjord, layout.desc.seed, *buildings);
    }
}

}  // namespace tw
