/*
 * Turns ships and two arenas' scenery into a flat list of grapple beams, then tests one step of a
 * hook's flight against that list. Ship beams are laid out in the hull's own frame and carried to
 * the world by the ship's transform, and each segment keeps both versions. The world ends are
 * fixed at the moment of collection, so the list has to be collected again once ships have moved.
 * No state is held here between calls; the list belongs to the caller.
 */
#include "server/sim/naval/grapple_beams.h"

#include <algorithm>

#include "shared/protocol/ship_fields.h"
#include "shared/scene/arena_stations.h"
#include "shared/scene/sea_islands.h"
#include "shared/scene/ship_decks.h"
#include "shared/world/graveyard_cavern.h"

namespace tw {

namespace {

constexpr uint8_t kGalleyClass = static_cast<uint8_t>(ShipHullClass::ArgonautGalley);
// Ship frame. The hub wreck's crow's nest in collect_grapple_beams repeats this height and half
// width as literals, so a change here does not reach it.
constexpr float kCrowsNestY_m = 19.22f;
constexpr float kCrowsNestHalf_m = 1.35f;
// The rails run from this fraction of the half length forward to this one aft.
constexpr float kRailFore = -0.56f;
constexpr float kRailAft = 0.46f;
// A ship sunk further than this (sink fade, 0-255) offers no beams.
constexpr uint8_t kBeamsSinkFadeMax = 32;
// A hook meets a beam within this reach.
constexpr float kBeamReachSq_m2 = 0.2704f;

void add_fixed(std::vector<GrappleBeamSeg>& out, const Vec3& a, const Vec3& b, float floor_y) {
    out.push_back(GrappleBeamSeg{0, a, b, a, b, floor_y});
}

// Local ends are stored beside the world ends so that a latch can be given in the ship's frame.
// For a ship, floor_y is the deck height in that frame, while a fixed beam's is a world height.
void add_ship(std::vector<GrappleBeamSeg>& out, const ShipState& ship, const Transform& t, const Vec3& a,
              const Vec3& b, float floor_y) {
    out.push_back(GrappleBeamSeg{ship.ship_id, t.transform_point(a), t.transform_point(b), a, b, floor_y});
}

// The hub colosseum's pool keeps its brigs out of reach while they lie low in it.
bool in_colosseum_pool(ArenaId arena, const ShipState& s) {
    // The ellipse and rim height match the basin constants in naval_rules.h and have to change
    // with them. At z 24 a ship at x 90 gives 0.64 and is inside; at z 36 the sum is about 1.11
    // and it is outside.
    if (arena != ArenaId::GraveyardHub || !(s.pos.y < 2.1f)) return false;
    const float ex = (s.pos.x - 68.0f) / 27.5f, ez = (s.pos.z - 24.0f) / 17.5f;
    return ex * ex + ez * ez <= 1.0f;
}

void add_ship_beams(ArenaId arena, const ShipState& ship, std::vector<GrappleBeamSeg>& out) {
    if ((ship.flags & shipf::kFlagSinking) != 0 || shipf::sink_fade(ship) > kBeamsSinkFadeMax ||
        in_colosseum_pool(arena, ship))
        return;
    const ShipHullSpec& h = ship_hull_spec(ship.hull_class);
    const Transform t = ship_world_transform(ship);
    const float d = h.deck_height;
    add_ship(out, ship, t, {-h.yard_half_span, h.yard_height, h.mast_z}, {h.yard_half_span, h.yard_height, h.mast_z},
             d);
    const float rail_y = d + h.rail_height;
    for (const float side : {-1.0f, 1.0f})
        add_ship(out, ship, t, {side * h.half_width, rail_y, kRailFore * h.half_length},
                 {side * h.half_width, rail_y, kRailAft * h.half_length}, d);
    // Only two sides of the galley's nest become beams, the ones running across the ship fore and
    // aft of the mast.
    if (ship.hull_class == kGalleyClass) {
        for (const float end : {-kCrowsNestHalf_m, kCrowsNestHalf_m})
            add_ship(out, ship, t, {-kCrowsNestHalf_m, kCrowsNestY_m, h.mast_z + end},
                     {kCrowsNestHalf_m, kCrowsNestY_m, h.mast_z + end}, d);
    }
}

}  // namespace

void collect_grapple_beams(ArenaId arena, const std::vector<ShipState>& ships, std::vector<GrappleBeamSeg>& out) {
    out.clear();
    const size_t room = ships.size() * kMaxGrappleBeamsPerShip + kMaxFixedGrappleBeams;
    // clear() keeps the capacity, so a vector reused by the caller stops allocating once it is
    // large enough. Three ships ask for 3 * 6 + 14 = 32 places.
    if (out.capacity() < room) out.reserve(room);
    for (const ShipState& s : ships) add_ship_beams(arena, s, out);
    if (arena == ArenaId::GraveyardHub) {
        const VivudorReefWreckAnchors& w = kVivudorReefWreck;
        const float wreck_floor = w.pos.y + 3.87513f;
        Vec3 a, b;
        vivudor_reef_wreck_yardarm_world(a, b, w);
        add_fixed(out, a, b, wreck_floor);
        // The crow's nest rails: a square in the wreck's own frame.
        const Transform wreck = vivudor_reef_wreck_transform(w);
        const Vec3 c[4] = {{-1.35f, 19.22f, -3.05f}, {1.35f, 19.22f, -3.05f}, {1.35f, 19.22f, -5.75f},
                           {-1.35f, 19.22f, -5.75f}};
        // The modulo closes the square: the last rail runs from corner 3 back to corner 0.
        for (int i = 0; i < 4; ++i)
            add_fixed(out, wreck.transform_point(c[i]), wreck.transform_point(c[(i + 1) % 4]), wreck_floor);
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

GrappleBeamHit evaluate_grapple_beam_hit(const Vec3& from, const Vec3& to, const Vec3& vel,
                                         const std::vector<GrappleBeamSeg>& beams) {
    GrappleBeamHit r;
    float best = kBeamReachSq_m2;
    const GrappleBeamSeg* hit = nullptr;
    for (const GrappleBeamSeg& b : beams) {
        const Vec3 ab = b.b - b.a;
        const float len2 = length_sq(ab);
        // Five samples at 0, 0.25, 0.5, 0.75 and 1 of the step, both ends included. Each is
        // projected onto the beam and clamped to its ends; a beam of almost no length counts as
        // its point a, which avoids dividing by zero.
        for (int k = 0; k <= 4; ++k) {
            const Vec3 p = from + (to - from) * (0.25f * static_cast<float>(k));
            const float t = len2 > 1e-6f ? std::clamp(dot(p - b.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const Vec3 on = b.a + ab * t;
            const float d2 = length_sq(p - on);
            // best starts at the squared reach and shrinks with each hit, so one test serves both
            // as the range limit and as the search for the nearest.
            if (!(d2 <= best)) continue;
            best = d2;
            hit = &b;
            r.beam_t = t;
            r.contact = on;
        }
    }
    if (hit == nullptr) return r;
    r.ship_id = hit->ship_id;
    // The same fraction along the local ends gives the contact in the ship's frame, without
    // inverting the transform.
    r.attach = hit->a_local + (hit->b_local - hit->a_local) * r.beam_t;
    r.floor_y = hit->floor_y;
    // For a beam at y 10 and a climb of 3 m/s, a step from 9.8 to 10.05 glances; one ending at
    // 10.2 has already cleared the beam and latches.
    const bool rises_past = from.y < r.contact.y - 0.1f && to.y < r.contact.y + 0.08f && vel.y > 1.5f;
    r.kind = rises_past ? BeamHitKind::Glance : BeamHitKind::Latch;
    return r;
}

}  // namespace tw
