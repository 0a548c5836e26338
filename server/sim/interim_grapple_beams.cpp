/*
 * Rebuilds the caller's beam list on each call: it is emptied first, then the arena decides which
 * fixed segments go in, and an arena without any leaves it empty. In the graveyard hub the wreck's
 * beams follow the wreck's position and rotation, while the others are plain world coordinates.
 */
#include "server/sim/interim_grapple_beams.h"

#include "shared/world/graveyard_cavern.h"

namespace tw {

namespace {

// World and local ends are the same here, so evaluate_grapple_beam_hit, which interpolates the
// local ends for its attach point, gets a world point.
void add_fixed(std::vector<GrappleBeamSeg>& out, const Vec3& a, const Vec3& b, float floor_y) {
    out.push_back(GrappleBeamSeg{0, a, b, a, b, floor_y});
}

}  // namespace

void collect_grapple_beams(ArenaId arena, const std::vector<ShipState>& ships, std::vector<GrappleBeamSeg>& out) {
    out.clear();
    // Clearing keeps the capacity, so a reused list allocates only when it is too small; two ships
    // ask for 2 * 6 + 14 = 26.
    if (out.capacity() < ships.size() * 6 + kMaxFixedGrappleBeams) out.reserve(ships.size() * 6 + kMaxFixedGrappleBeams);
    if (arena == ArenaId::GraveyardHub) {
        const VivudorReefWreckAnchors& w = kVivudorReefWreck;
        const float wreck_floor = w.pos.y + 3.87513f;
        Vec3 a, b;
        vivudor_reef_wreck_yardarm_world(a, b, w);
        add_fixed(out, a, b, wreck_floor);
        // The crow's nest rails: a square in the wreck's own frame.
        const Quat q = vivudor_reef_wreck_rotation(w);
        const Vec3 c[4] = {{-1.35f, 19.22f, -3.05f}, {1.35f, 19.22f, -3.05f}, {1.35f, 19.22f, -5.75f},
                           {-1.35f, 19.22f, -5.75f}};
        // The modulo closes the square: the last rail joins corner 3 to corner 0.
        for (int i = 0; i < 4; ++i)
            add_fixed(out, w.pos + q.rotate(c[i]), w.pos + q.rotate(c[(i + 1) % 4]), wreck_floor);
        add_fixed(out, {-84.8f, 7.8f, 52.6f}, {-79.2f, 7.8f, 52.6f}, 0.8f);
        add_fixed(out, {-84.35f, 1.26f, 49.0f}, {-84.35f, 1.26f, 56.2f}, 0.8f);
        add_fixed(out, {-79.65f, 1.26f, 49.0f}, {-79.65f, 1.26f, 56.2f}, 0.8f);
        add_fixed(out, {-59.0f, 11.4f, 29.5f}, {-59.0f, 11.4f, 38.5f}, 0.8f);
    } else if (arena == ArenaId::WhaleBelly) {
        add_fixed(out, {-5.2f, 11.4f, 7.6f}, {3.4f, 11.8f, 7.2f}, 4.2f);
        add_fixed(out, {-4.6f, 13.6f, -1.5f}, {4.6f, 13.6f, -1.5f}, 6.6f);
        add_fixed(out, {-4.4f, 14.8f, -12.2f}, {3.2f, 14.8f, -12.2f}, 8.4f);
        add_fixed(out, {-3.8f, 16.0f, -20.5f}, {3.8f, 16.0f, -20.5f}, 10.4f);
    }
}

}  // namespace tw
