// Wind warp: the ocean's fast travel toward a sea-chart destination, steering
// around islands; sea-chart pins; the sea registrar's hex-parcel zones.
#include <algorithm>
#include <cmath>

#include "server/sim/core/arena_sim.h"
#include "server/sim/naval/naval_rules.h"
#include "shared/quests/quest_package.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace {

// Carries a ship by wind warp to a chosen place. engage_wind_warp turns a destination kind and
// cell into a world point and stores it on the ship slot; the chart entry first checks the helm
// and finds the cell, then goes through the same call. While the warp runs, steer_wind_warp
// overwrites the helm command, heading for the point that compute_wind_warp_steer_target gives
// around the nearest obstacle. disengage_ship_wind_warp ends the warp on arrival or when the helm
// breaks off. The hex functions decide where a parcel destination lies, and the chart pins serve
// both as a destination and as an obstacle.
constexpr float kWarpArrive_m = 20.0f;
constexpr float kWarpArriveLimit = 16.0f;
constexpr float kWarpSlowRange_m = 160.0f;
// The slow range less the arrival distance, 160 - 20; change the three together, or the speed ramp
// no longer ends where the slow range begins.
constexpr float kWarpSlowSpan_m = 140.0f;
constexpr float kWarpSlowGain = 194.0f;
constexpr float kWarpReverseThrottle = -0.25f;
constexpr float kWarpSteerGain = 2.5f;
constexpr float kWarpDockOffset_m = 8.0f;
constexpr Vec3 kHomeHarbour{0.0f, 0.0f, 84.5f};
constexpr double kHexSize_m = 1000.0;

// Obstacles the warp steers around.
constexpr float kHomeIslandX_m = -8.0f;
constexpr float kHomeIslandZ_m = -18.0f;
constexpr float kHomeIslandR_m = 168.0f;
constexpr float kPierX_m = 4.4f;
constexpr float kPierZ_m = 75.5f;
constexpr float kPierR_m = 14.0f;
constexpr float kIslandMargin_m = 14.0f;
constexpr float kPinR_m = 15.0f;
constexpr float kPassMargin_m = 8.0f;
constexpr float kCloseOut_m = 10.0f;
constexpr float kCloseAlong_m = 28.0f;

// An obstacle in the horizontal plane. The radius already holds the berth wanted around an island;
// home marks the one circle that is tested slightly past the destination.
struct WarpCircle {
    float x, z, r;
    bool home;
};

// In 64 bits: far cells of hostile input do not wrap.
int64_t hex_ring(int64_t q, int64_t r) { return (std::llabs(q) + std::llabs(r) + std::llabs(q + r)) / 2; }

}  // namespace

// Rows lie 866 m apart and each row shifts x by half a cell, so neighbouring centres are 1000 m
// apart. Cell (1, 2) gives x = (1 + 1) * 1000 = 2000 and z = 1732.
Vec3 hex_parcel_centre(int32_t q, int32_t r) {
    // In double, so that far cells keep their place.
    const double x = (static_cast<double>(q) + static_cast<double>(r) / 2.0) * kHexSize_m;
    const double z = static_cast<double>(r) * (std::sqrt(3.0) / 2.0) * kHexSize_m;
    return Vec3{static_cast<float>(x), 0.0f, static_cast<float>(z)};
}

// The order of the tests decides the zone: the six landmarks all lie on an axis where q, r or q +
// r is 0, so they must be matched before the shipping lanes. Cell (3, -3) has ring (3 + 3 + 0) / 2
// = 3 and is a landmark; (2, 1) is on no axis and is deedable; (4, 2) is a lane by its ring of 6.
uint8_t classify_hex_parcel_zone(int32_t q, int32_t r) {
    const int64_t ring = hex_ring(q, r);
    if (ring <= 1) return kZoneSanctuary;
    if (ring >= 11) return kZoneReserve;
    struct Plot { int32_t q, r; };
    constexpr Plot kLandmarks[6] = {{0, -3}, {3, 0}, {-3, 0}, {3, -3}, {-3, 3}, {0, 4}};
    for (const Plot& p : kLandmarks) {
        if (p.q == q && p.r == r) return kZoneLandmark;
    }
    // The sum is taken in 64 bits, since two large 32-bit cells could overflow.
    if (q == 0 || r == 0 || static_cast<int64_t>(q) + r == 0 || ring == 6) return kZoneShippingLane;
    return kZoneDeedable;
}

Vec3 compute_wind_warp_steer_target(const ShipState& ship, const Vec3& target, bool pinned, int32_t a, int32_t b) {
    const float dx = target.x - ship.pos.x;
    const float dz = target.z - ship.pos.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // Within a metre there is no useful course, and the division below needs a length above zero.
    // The negated test also catches a NaN length.
    if (!(len > 1.0f)) return target;
    const float ux = dx / len;
    const float uz = dz / len;

    // The home island, the pier and the pin take up to three places, which leaves six for the
    // charted islands; a longer chart needs a larger array.
    WarpCircle circles[9];
    int count = 0;
    circles[count++] = {kHomeIslandX_m, kHomeIslandZ_m, kHomeIslandR_m, true};
    circles[count++] = {kPierX_m, kPierZ_m, kPierR_m, false};
    for (const SeaIsland& isle : charted_sea_islands(naval::kOceanSeed)) {
        circles[count++] = {isle.pos.x, isle.pos.z, isle.radius + kIslandMargin_m, false};
    }
    if (pinned) {
        const Vec3 p = seachart_island_pos(a, b);
        circles[count++] = {p.x, p.z, kPinR_m, false};
    }

    int best = -1;
    float best_lambda = 0.0f;
    for (int i = 0; i < count; ++i) {
        const WarpCircle& c = circles[i];
        const float tx = target.x - c.x;
        const float tz = target.z - c.z;
        // A circle that holds the destination cannot be avoided, so it is left out. The home
        // harbour lies about 103 m from the home island's centre, inside its 168 m, and about 10 m
        // from the pier's centre, inside its 14 m, so both are ignored on the way in.
        if (std::sqrt(tx * tx + tz * tz) <= c.r + 0.5f) continue;
        const float cx = c.x - ship.pos.x;
        const float cz = c.z - ship.pos.z;
        // Distance along the course to the point abreast of the centre; negative when the centre
        // lies behind the ship.
        const float lambda = ux * cx + uz * cz;
        const float upper = c.home ? len + 1.0f : len;
        if (!(lambda > -c.r && lambda < upper)) continue;
        // Clamped to the stretch between ship and destination, so the miss distance is measured to
        // the sailed segment and not to the endless line.
        const float cl = clampf(lambda, 0.0f, len);
        const float px = ship.pos.x + ux * cl - c.x;
        const float pz = ship.pos.z + uz * cl - c.z;
        if (!(std::sqrt(px * px + pz * pz) < c.r)) continue;
        // The obstacle met first wins, and a tie keeps the earlier circle. Only this one is
        // steered around; the next one comes up when the course is computed again.
        if (best < 0 || cl < best_lambda) {
            best = i;
            best_lambda = cl;
        }
    }
    if (best < 0) return target;
    const WarpCircle& c = circles[best];
    const float sx = ship.pos.x - c.x;
    const float sz = ship.pos.z - c.z;
    const float ds = std::sqrt(sx * sx + sz * sz);
    // The side the course already passes on: the sign of u x (s - c).
    const float side_cross = ux * sz - uz * sx;
    // The small negative threshold gives a head-on course one fixed side, so rounding noise around
    // zero does not flip the choice between calls.
    const float side = side_cross >= -0.05f ? 1.0f : -1.0f;
    if (ds > c.r + kPassMargin_m) {
        // Perpendicular to the line from the ship to the centre, on the passing side.
        const float nx = -sx / ds;
        const float nz = -sz / ds;
        const float px = -nz * side;
        const float pz = nx * side;
        // The waypoint lies abreast of the centre, 8 m outside the circle. From (0, 0) toward (0,
        // -1000) with a circle of radius 100 at (0, -500), the cross is 0, the side is 1 and the
        // waypoint is (108, -500).
        return Vec3{c.x + px * (c.r + kPassMargin_m), target.y, c.z + pz * (c.r + kPassMargin_m)};
    }
    // The ship is inside the circle or its 8 m margin, so it works from the outward normal.
    // Exactly at the centre there is no such direction, and +x stands in.
    const float nx = ds > 1e-6f ? sx / ds : 1.0f;
    const float nz = ds > 1e-6f ? sz / ds : 0.0f;
    // The tangent that turns least from the course.
    float tx = -nz;
    float tz = nx;
    if (tx * ux + tz * uz < 0.0f) {
        tx = -tx;
        tz = -tz;
    }
    // Ten metres outward for 28 along the tangent is a heading about 20 degrees off the tangent,
    // so the ship rounds the obstacle while drawing away from it.
    return Vec3{ship.pos.x + kCloseOut_m * nx + kCloseAlong_m * tx, target.y,
                ship.pos.z + kCloseOut_m * nz + kCloseAlong_m * tz};
}

// Checks, resolves the destination and only then writes the warp to the ship, so a refusal leaves
// a warp already running as it was. The load, fire and sinking refusal is the one that marks the
// ship, with the heavy-load flag.
bool ArenaSim::engage_wind_warp(uint64_t player_id, uint8_t target, int32_t a, int32_t b) {
    const int i = slot_of_player(player_id);
    if (i < 0) return false;
    CombatantSlot& c = slots[static_cast<size_t>(i)];
    ShipSlot* ship = find_ship(c.state.parent_ship_id);
    if (ship == nullptr) return false;
    ShipState& n = ship->net;
    // Anyone aboard may call the wind here; who may is the caller's rule (the
    // chart pick below asks for the helm).
    if (cf::carried_cargo(c.state) != 0 || shipf::outlaw_crew(n) != 0 || n.cargo_crates > 0 || shipf::fire_level(n) >= 25 ||
        (n.flags & (shipf::kFlagSinking | shipf::kFlagCarriedCargo)) != 0) {
        n.flags |= shipf::kFlagHeavyLoad;
        return false;
    }
    if (target == naval::kNavNone) return false;
    Vec3 at{};
    if (target >= naval::kNavFirstIsland && target <= naval::kNavLastIsland) {
        const ChartedSeaIslands isles = charted_sea_islands(naval::kOceanSeed);
        // The island kinds run without a gap from kNavFirstIsland, in the order of the chart's
        // islands; the kind range and the chart's length must agree.
        const SeaIsland& isle = isles[static_cast<size_t>(target - naval::kNavFirstIsland)];
        const float l = std::sqrt(isle.pos.x * isle.pos.x + isle.pos.z * isle.pos.z);
        // Unit direction from the island toward the world origin, zero for an island at the origin
        // itself. An island at (300, 400) gives (-0.6, -0.8), so the target lies 4.8 m and 6.4 m
        // inward of its dock.
        const Vec3 in = l > 1e-6f ? Vec3{-isle.pos.x / l, 0.0f, -isle.pos.z / l} : Vec3{};
        at = isle.dock + in * kWarpDockOffset_m;
    } else if (target == naval::kNavHomeHarbour) {
        at = kHomeHarbour;
    } else if (target == naval::kNavChartCell || target == naval::kNavChartCellAlt ||
               (target == naval::kNavHexParcel && classify_hex_parcel_zone(a, b) != kZoneDeedable)) {
        // Parcels outside the deedable zone also come here and use the chart cell's position; the
        // next branch therefore sees only deedable parcels and plain hex centres.
        at = seachart_island_pos(a, b);
    } else if (target == naval::kNavHexParcel || target == naval::kNavHexCentre) {
        at = hex_parcel_centre(a, b);
    }
    ship->warp_target_kind = target;
    ship->warp_a = a;
    ship->warp_b = b;
    ship->warp_target = at;
    n.sail_state = shipf::kSailWindWarp;
    shipf::sail_level(n) = shipf::kLevelFull;
    // An anchored ship is released by the warp itself; the cast undoes the promotion to int.
    n.flags = static_cast<uint8_t>(n.flags & ~shipf::kFlagAnchored);
    return true;
}

bool ArenaSim::engage_wind_warp_from_chart(uint64_t player_id, uint8_t chart_pick) {
    // 1. Only the helmsman steers his ship by the chart.
    const int i = slot_of_player(player_id);
    if (i < 0) return false;
    const CombatantState& st = slots[static_cast<size_t>(i)].state;
    const ShipSlot* ship = st.parent_ship_id != 0 ? find_ship(st.parent_ship_id) : nullptr;
    // Helmsman 0 means an empty helm and is refused before the comparison, so an entity id of 0
    // cannot match it.
    if (ship == nullptr || ship->net.helmsman_id == 0 || ship->net.helmsman_id != st.entity_id) return false;
    // 2. The place of the pick, as the chart draws it: the chart X is the
    // player's active pin, else the Weaver's Crag cell; the beacon only while it
    // is raised. The islands and the harbour need no cell.
    int32_t a = 0, b = 0;
    if (chart_pick == naval::kChartPickChartX) {
        if (!naval::owner_chart_pin(chart_pins, player_id, a, b)) {
            const QuestIslandSpec& quest = weavers_crag_quest_package().island;
            a = quest.chart_q;
            b = quest.chart_r;
        }
    } else if (chart_pick == naval::kChartPickSkyBeacon) {
        if (sky_beacon_visual.visible == 0) return false;
        a = sky_beacon_visual.cell_x;
        b = sky_beacon_visual.cell_z;
    } else if (chart_pick < naval::kNavFirstIsland || chart_pick > naval::kNavHomeHarbour) {
        // Reached by picks that are neither the chart X, the beacon, an island nor the harbour.
        // Islands and the harbour pass on with cell (0, 0), which their kinds do not read.
        return false;
    }
    // 3. The chart's destinations are the warp's kinds of the same number.
    return engage_wind_warp(player_id, chart_pick, a, b);
}

// Only the kind is cleared; the stored target and cell keep their old values until the next
// engage.
void ArenaSim::disengage_ship_wind_warp(ShipSlot& ship, uint8_t sail_state, uint8_t sail_level, float limit) {
    ship.net.sail_state = sail_state;
    shipf::sail_level(ship.net) = sail_level;
    ship.warp_target_kind = 0;
    // Caps the horizontal speed and leaves the vertical part alone; a limit of zero or less stops
    // the ship. With limit 16, a velocity of (30, 40) has speed 50 and is scaled by 0.32 to (9.6,
    // 12.8).
    auto cap = [limit](Vec3& v) {
        const float h = std::sqrt(v.x * v.x + v.z * v.z);
        if (limit <= 0.0f) {
            v.x = 0.0f;
            v.z = 0.0f;
        } else if (h > limit) {
            v.x *= limit / h;
            v.z *= limit / h;
        }
    };
    cap(ship.net.vel);
    // The physics body holds its own velocity, so capping the net state alone would leave the body
    // running at warp speed.
    if (ship.body && phys::body_is_valid(ship.body)) {
        Vec3 v = phys::body_get_linear_velocity(ship.body);
        cap(v);
        phys::body_set_linear_velocity(ship.body, v);
    }
}

void ArenaSim::steer_wind_warp(ShipSlot& s, int8_t sail_press, HelmCommand& cmd) {
    ShipState& n = s.net;
    // Tested before arrival, so a helm that breaks off near the goal leaves at half sail and not
    // furled. A throttle of exactly -0.25 does not yet break off.
    if (cmd.throttle < kWarpReverseThrottle || sail_press < 0) {
        disengage_ship_wind_warp(s, shipf::kSailHalf, shipf::kLevelHalf, kWarpLeaveSpeedLimit);
        return;
    }
    const float dx = s.warp_target.x - n.pos.x;
    const float dz = s.warp_target.z - n.pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d <= kWarpArrive_m) {
        disengage_ship_wind_warp(s, shipf::kSailFurled, shipf::kLevelFurled, kWarpArriveLimit);
        return;
    }
    int32_t pa = 0, pb = 0;
    // The pin to avoid is that of the ship's owner, who need not be the player who called the
    // warp.
    const bool pinned = naval::owner_chart_pin(chart_pins, n.owner_id, pa, pb);
    const Vec3 p = compute_wind_warp_steer_target(n, s.warp_target, pinned, pa, pb);
    const float heading = atan2_f(-(p.x - n.pos.x), -(p.z - n.pos.z));
    // Wrapping the difference turns the ship the shorter way round. With a gain of 2.5 the rudder
    // is hard over from 0.4 rad of error.
    cmd.steer = clampf(kWarpSteerGain * wrap_angle(heading - n.yaw), -1.0f, 1.0f);
    cmd.throttle = 1.0f;
    // The cap falls in a straight line with the distance: 210 at 160 m, 16 + 194 * 0.5 = 113 at 90
    // m, and 16 at the arrival distance, which matches the limit applied on arrival.
    cmd.speed_cap = d < kWarpSlowRange_m
                        ? kWarpArriveLimit + kWarpSlowGain * clampf((d - kWarpArrive_m) / kWarpSlowSpan_m, 0.0f, 1.0f)
                        : -1.0f;
}

// Keeps one entry per player: a known player's pin is replaced in place, and switching a pin off
// stores it with active 0 and does not erase it.
void ArenaSim::set_player_chart_pin(uint64_t player_id, bool active, uint8_t chart_kind, int32_t a, int32_t b) {
    PlayerChartPin pin{};
    pin.active = active ? 1 : 0;
    pin.kind = chart_kind;
    pin.x = a;
    pin.z = b;
    for (auto& [pid, p] : chart_pins) {
        if (pid == player_id) {
            p = pin;
            return;
        }
    }
    chart_pins.emplace_back(player_id, pin);
}

}  // namespace tw
