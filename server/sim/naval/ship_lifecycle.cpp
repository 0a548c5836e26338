// Ships of a region: creation and hand-over, the hull body and its mass,
// hull damage, fire on deck, the start of sinking and the flotsam list.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "server/sim/naval/grapple_beams.h"
#include "server/sim/core/arena_sim.h"
#include "server/sim/naval/naval_rules.h"
#include "shared/scene/sea_islands.h"

namespace tw {

namespace naval {

// Points are in ship coordinates, bow towards -z. A class other than 0 scales with its hull: half
// length 10 and half width 3 give ends at z 8.4 and -8.4, sides at x 2.52 and -2.52, and an after
// pair at x 2.22 and -2.22, z 5.6.
HullPoints hull_buoyancy_points(uint8_t hull_class) {
    if (hull_class == 0) {
        return HullPoints{{{0.0f, -0.35f, 5.2f}, {0.0f, -0.35f, -5.2f}, {2.0f, -0.35f, -0.6f},
                           {-2.0f, -0.35f, -0.6f}, {1.75f, -0.35f, 3.6f}, {-1.75f, -0.35f, 3.6f}}};
    }
    const ShipHullSpec& h = ship_hull_spec(hull_class);
    const float l = h.half_length;
    const float b = h.half_width;
    const float y0 = hull_class == 1 ? -0.44f : -0.35f;
    return HullPoints{{{0.0f, y0, 0.84f * l}, {0.0f, y0, -0.84f * l}, {0.84f * b, y0, -0.8f},
                       {-0.84f * b, y0, -0.8f}, {0.74f * b, y0, 0.56f * l}, {-0.74f * b, y0, 0.56f * l}}};
}

// Roll is applied first, then pitch, then yaw. Roll turns about the bow's own axis and yaw about
// the vertical, so the height of the bow gives the pitch back, which the sync after physics relies
// on. Another order would break that reading.
Quat ship_rotation(float yaw, float pitch, float roll) {
    const Quat qy{0.0f, sin_f(yaw * 0.5f), 0.0f, cos_f(yaw * 0.5f)};
    const Quat qp{sin_f(pitch * 0.5f), 0.0f, 0.0f, cos_f(pitch * 0.5f)};
    const Quat qr{0.0f, 0.0f, sin_f(roll * 0.5f), cos_f(roll * 0.5f)};
    return quat_mul(quat_mul(qy, qp), qr);
}

}  // namespace naval

namespace {

// Hull body.
constexpr float kShipLinearDamping = 0.05f;
constexpr float kShipAngularDamping = 0.2f;
// A half height: a hull 2 m high gets 0.9 m, while one of 1 m would get 0.45 m and is raised to
// the minimum of 0.55 m.
constexpr float kShipBoxHeightShare = 0.45f;
constexpr float kShipBoxMinHalfHeight_m = 0.55f;
// A hull floats on its buoyancy points, touches props and other hulls, and
// is invisible to the movers' queries (a deck is walked by the deck rules)
// and to bone bodies: a crew's bones stand where their deck is, inside the
// hull's box, and kinematic bones would shove the hull under the sea.
constexpr uint64_t kMaskShip = kCategoryProp;

// Mass.
constexpr uint16_t kMassForceApply = 0xFFFF;
// Crates beyond the sixteenth add no weight, so cargo adds at most 4160 kg.
constexpr uint16_t kMassCrateCap = 16;
constexpr float kMassPerCrate_kg = 260.0f;
constexpr float kMassCentreY_m = -0.25f;
constexpr float kInertiaMinHeight_m = 1.1f;

// Sinking spills half the cargo as up to this many crates.
constexpr uint16_t kSinkFlotsamMax = 16;
constexpr float kSinkRingOffset_rad = 0.35f;
constexpr float kSinkRingRadius_m = 2.6f;
constexpr float kSinkRingStep_m = 1.15f;
constexpr uint16_t kLifecycleMaxSpecial = 2;
constexpr float kMegafaunaCrateYaw_rad = 0.35f;

// Deck fire.
constexpr float kShipFireRainRefusal = 0.72f;
constexpr uint8_t kShipFireStart = 18;
constexpr uint8_t kShipFireMax = 100;
constexpr float kDeckCellHalfX_m = 2.35f;
constexpr float kDeckCellHalfZ_m = 6.0f;

// Ropes of the rigging: payload kind, ship-local anchor, length, swing parameter.
struct ShipRopeSpec {
    uint8_t kind;
    Vec3 anchor;
    float length_m;
    float swing;
};
// Anchors are in ship coordinates, high in the rigging, so the ropes move and turn with the hull.
constexpr ShipRopeSpec kCutterRopes[2] = {{4, {1.85f, 4.6f, 0.0f}, 3.1f, 1.5707964f},
                                          {1, {-1.35f, 4.4f, -1.8f}, 2.4f, 0.0f}};
constexpr ShipRopeSpec kGalleyRopes[2] = {{4, {3.4f, 15.2f, -4.4f}, 8.6f, 1.5707964f},
                                          {1, {-2.6f, 14.9f, -6.6f}, 7.4f, 0.0f}};

// Each format takes exactly one 64-bit value, the ship's id. A new entry must keep to that, since
// it is handed straight to snprintf.
const char* lifecycle_default_name_format(uint8_t hull_class) {
    switch (hull_class) {
        case 1: return "Skiff %" PRIu64;
        case 2: return "Argonaut %" PRIu64;
        default: return "Argo %" PRIu64;
    }
}

bool lifecycle_finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Hull classes without a table get no ropes. The ship needs its id by now, as that is what ties
// each rope to it.
void ArenaSim::add_ship_ropes(const ShipSlot& ship) {
    const ShipRopeSpec* ropes = nullptr;
    if (ship.net.hull_class == static_cast<uint8_t>(ShipHullClass::ClassicCutter)) ropes = kCutterRopes;
    if (ship.net.hull_class == static_cast<uint8_t>(ShipHullClass::ArgonautGalley)) ropes = kGalleyRopes;
    if (ropes == nullptr) return;
    for (int k = 0; k < 2; ++k) {
        spawn_action_rope(ropes[k].kind, ropes[k].anchor, ropes[k].length_m, ship.net.ship_id, 0, ropes[k].swing);
    }
}

// The id comes first because the default name, the body and the ropes all use it. The body is made
// before the slot is copied into the list, so the stored copy holds its handle.
uint64_t ArenaSim::spawn_ship_of_class(uint64_t owner, const Vec3& pos, float heading, ShipHullClass hull_class,
                                       const char* name) {
    const uint8_t cls = static_cast<uint8_t>(hull_class);
    const ShipHullSpec& spec = ship_hull_spec(cls);
    ShipSlot s;
    s.net.ship_id = next_id++;
    s.net.owner_id = owner;
    s.net.hull_class = cls;
    // A coordinate that is not finite becomes 0, and the given height is ignored: ships start at
    // height 0.
    s.net.pos = Vec3{std::isfinite(pos.x) ? pos.x : 0.0f, 0.0f, std::isfinite(pos.z) ? pos.z : 0.0f};
    s.net.yaw = wrap_angle(heading);
    s.net.hull_hp = spec.max_hull_points;
    s.net.hull_max_hp = spec.max_hull_points;
    s.net.sail_state = shipf::kSailFurled;
    shipf::sail_level(s.net) = shipf::kLevelFurled;
    s.mass_crates = kMassForceApply;
    // A starting value, so that the ship is covered before the first sync; from then on the pass
    // after physics decides the flag each tick.
    if (is_in_ocean_safe_zone(s.net.pos, naval::kOceanSeed) || arena == ArenaId::GraveyardHub) {
        s.net.flags |= shipf::kFlagProtected;
    }
    if (name != nullptr && name[0] != '\0') {
        // The name is passed as an argument and not as the format, so a percent sign in it is
        // plain text. A longer name is cut to the field.
        std::snprintf(s.net.name, sizeof s.net.name, "%s", name);
    } else {
        std::snprintf(s.net.name, sizeof s.net.name, lifecycle_default_name_format(cls), s.net.ship_id);
    }
    s.net.name[kShipNameCapacity - 1] = '\0';
    create_ship_body(s);
    ships.push_back(s);
    add_ship_ropes(ships.back());
    return s.net.ship_id;
}

uint64_t ArenaSim::spawn_ship(uint64_t owner, const Vec3& pos, float heading, const char* name) {
    return spawn_ship_of_class(owner, pos, heading, ShipHullClass::ClassicCutter, name);
}

// Cleans the record first and builds the body from it afterwards, so that no value that is not
// finite reaches the physics from the pose, velocity or yaw rate.
uint64_t ArenaSim::import_ship_state(const ShipState& in) {
    ShipSlot s;
    s.net = in;
    // The record came from a peer: a name without its NUL is cut within its field,
    // and a pose that is not finite starts at rest at the origin.
    s.net.name[kShipNameCapacity - 1] = '\0';
    if (!lifecycle_finite(s.net.pos)) s.net.pos = Vec3{};
    if (!lifecycle_finite(s.net.vel)) s.net.vel = Vec3{};
    s.net.yaw = wrap_angle(s.net.yaw);
    if (!std::isfinite(s.net.pitch)) s.net.pitch = 0.0f;
    if (!std::isfinite(s.net.roll)) s.net.roll = 0.0f;
    if (!std::isfinite(shipf::yaw_rate(s.net))) shipf::yaw_rate(s.net) = 0.0f;
    // Settled before the current hull points, which fall back to this value and are clamped to it;
    // a bad upper bound would make that clamp undefined.
    if (!std::isfinite(s.net.hull_max_hp) || s.net.hull_max_hp <= 0.0f) {
        s.net.hull_max_hp = ship_hull_spec(s.net.hull_class).max_hull_points;
    }
    if (!std::isfinite(s.net.hull_hp)) s.net.hull_hp = s.net.hull_max_hp;
    s.net.hull_hp = std::clamp(s.net.hull_hp, 0.0f, s.net.hull_max_hp);
    s.net.aux_count = std::min<uint16_t>(s.net.aux_count, kLifecycleMaxSpecial);
    // The sender's id could clash with one given out here, so the ship gets a new one. Callers
    // must use the id returned.
    s.net.ship_id = next_id++;
    // The helm starts empty and is taken again through toggle_ship_helm or
    // set_combatant_ship_attachment.
    s.net.helmsman_id = 0;
    create_ship_body(s);
    if (s.body && phys::body_is_valid(s.body)) {
        phys::body_set_transform(s.body, s.net.pos, naval::ship_rotation(s.net.yaw, s.net.pitch, s.net.roll));
        // create_ship_body sets up the pose but no motion, so a ship handed over under way needs
        // its velocity and turn set here.
        phys::body_set_linear_velocity(s.body, s.net.vel);
        phys::body_set_angular_velocity(s.body, Vec3{0.0f, shipf::yaw_rate(s.net), 0.0f});
        s.last_sync_pos = s.net.pos;
        s.last_sync_yaw = s.net.yaw;
    }
    ships.push_back(s);
    add_ship_ropes(ships.back());
    return s.net.ship_id;
}

// Without a valid physics world the ship exists as a record only, which is why users of the body
// check it first.
void ArenaSim::create_ship_body(ShipSlot& s) {
    if (!phys::world_is_valid(world)) return;
    const ShipHullSpec& spec = ship_hull_spec(s.net.hull_class);
    phys::BodyDef bd = phys::default_body_def();
    bd.type = phys::BodyType::Dynamic;
    bd.position = s.net.pos;
    bd.rotation = naval::ship_rotation(s.net.yaw, s.net.pitch, s.net.roll);
    bd.linear_damping = kShipLinearDamping;
    bd.angular_damping = kShipAngularDamping;
    bd.user_data = s.net.ship_id;
    s.body = phys::create_body(world, bd);
    if (s.body) {
        phys::ShapeDef sd = phys::default_shape_def();
        sd.filter.category = kCategoryProp;
        sd.filter.mask = kMaskShip;
        const float hy = std::max(kShipBoxHeightShare * spec.hull_height, kShipBoxMinHalfHeight_m);
        phys::create_hull_shape(s.body, sd, phys::make_box_hull(spec.half_width, hy, spec.half_length));
    }
    // A count that differs from the cargo makes update_ship_mass do its work on a new body instead
    // of returning early. It runs after the shape is made so that the mass set there is the last.
    s.mass_crates = kMassForceApply;
    update_ship_mass(s);
    s.last_sync_pos = s.net.pos;
    s.last_sync_yaw = s.net.yaw;
}

// Cheap to call often: nothing happens until the number of crates differs from the one last
// applied. Ten crates add 2600 kg to the hull's base mass.
void ArenaSim::update_ship_mass(ShipSlot& s) {
    if (!s.body || !phys::body_is_valid(s.body)) return;
    if (s.net.cargo_crates == s.mass_crates) return;
    s.mass_crates = s.net.cargo_crates;
    const ShipHullSpec& spec = ship_hull_spec(s.net.hull_class);
    const float m = spec.base_mass_kg + static_cast<float>(std::min(s.net.cargo_crates, kMassCrateCap)) * kMassPerCrate_kg;
    const float l = 2.0f * spec.half_length;
    const float w = 2.0f * spec.half_width;
    // A very low hull is treated as 1.1 m high, which keeps its resistance to rolling from
    // becoming too small.
    const float h = std::max(spec.hull_height, kInertiaMinHeight_m);
    phys::MassData md;
    md.mass = m;
    // The centre of mass lies below the origin, which helps a heeled hull to right itself.
    md.center = Vec3{0.0f, kMassCentreY_m, 0.0f};
    // Moments of a solid box, each axis using the two sides across it: height and length for
    // pitch, width and length for yaw, width and height for roll.
    md.rotational_inertia = Vec3{m * (h * h + l * l) / 12.0f, m * (w * w + l * l) / 12.0f, m * (w * w + h * h) / 12.0f};
    phys::body_set_mass_data(s.body, md);
}

void ArenaSim::destroy_ship_body(ShipSlot& s) { destroy_body(s.body); }

// Reads the place and the outlaw mark directly and not the protected flag, so the answer holds
// even for a ship that has moved since the flag was last set.
bool ArenaSim::ship_protected_from_damage(const ShipSlot& s) const {
    if (arena == ArenaId::GraveyardHub && naval::in_colosseum_damage_ellipse(s.net.pos)) return false;
    return shipf::outlaw_crew(s.net) == 0 && is_in_ocean_safe_zone(s.net.pos, naval::kOceanSeed);
}

// False means nothing was struck: the ship is unknown, already sinking or protected. True may also
// mean the ship is now sinking, so callers must not count on it being afloat afterwards.
bool ArenaSim::damage_ship_hull(uint64_t ship_id, float damage, uint64_t attacker_id) {
    for (size_t i = 0; i < ships.size(); ++i) {
        ShipSlot& s = ships[i];
        if (s.net.ship_id != ship_id || naval::is_sinking(s.net)) continue;
        if (ship_protected_from_damage(s)) return false;
        // Damage that is negative or not finite counts as 0, so a blow cannot mend a hull or turn
        // its points into NaN.
        const float d = std::isfinite(damage) ? std::max(damage, 0.0f) : 0.0f;
        s.net.hull_hp = std::max(s.net.hull_hp - d, 0.0f);
        // Loudness follows the blow within limits: 22 damage gives 1.0, anything up to 11 gives
        // 0.5, and 99 or more gives 4.5.
        kraken.record_naval_noise(s.net.pos, std::clamp(d / 22.0f, 0.5f, 4.5f));
        emit(CombatEventKind::RamImpact, attacker_id, ship_id, s.net.pos, 0, d, "");
        if (s.net.hull_hp <= 0.0f) sink_ship(i);
        return true;
    }
    return false;
}

// Only begins the sinking: the slot stays in the list with its sinking flag, and a second call
// does nothing. The cargo is spilled and the crew sent overboard here, while the ship's pose and
// velocity are still those it had when struck.
void ArenaSim::sink_ship(size_t index) {
    if (index >= ships.size() || naval::is_sinking(ships[index].net)) return;
    ShipState& n = ships[index].net;
    // Kept before the hold is emptied, as the spill and the final event are worked out from it.
    const uint16_t former = n.cargo_crates;
    n.flags = static_cast<uint8_t>(
        (n.flags & ~(shipf::kFlagHeavyLoad | shipf::kFlagAnchored | shipf::kFlagOarsOut | shipf::kFlagCarriedCargo)) |
        shipf::kFlagSinking);
    n.sail_state = shipf::kSailFurled;
    shipf::sail_level(n) = shipf::kLevelFurled;
    n.cargo_crates = 0;
    n.helmsman_id = 0;
    n.aux_count = std::min(n.aux_count, kLifecycleMaxSpecial);
    ships[index].sinking_time_s = 0.0f;
    ships[index].warp_target_kind = 0;

    // Half the cargo, rounded down, so a single crate goes down with the ship and nothing floats
    // up.
    const uint16_t h = static_cast<uint16_t>(former / 2);
    if (h >= 1) {
        const uint16_t count = std::min(h, kSinkFlotsamMax);
        const Vec3 at = n.pos;
        for (uint16_t i = 0; i < count; ++i) {
            const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(count) + kSinkRingOffset_rad;
            // The radius steps through 2.6, 3.75 and 4.9 m, so neighbours on the ring do not crowd
            // each other.
            const float r = kSinkRingRadius_m + kSinkRingStep_m * static_cast<float>(i % 3);
            FlotsamSlot f;
            f.net.pos = Vec3{at.x + r * cos_f(a), 0.0f, at.z + r * sin_f(a)};
            f.net.yaw = a;
            // The remainder goes to the first floats. From 37 crates 18 are spilled as 16 floats:
            // two hold 2 crates and fourteen hold 1.
            f.net.crates = static_cast<uint16_t>(h / count + (i < h % count ? 1 : 0));
            f.net.variant = static_cast<uint8_t>(i % 4);
            f.net.flags = 0;
            add_flotsam(f);
        }
    }
    const uint64_t ship_id = n.ship_id;
    for (CombatantSlot& c : slots) {
        if (c.active != 1 || c.state.parent_ship_id != ship_id) continue;
        // Done before the splash is reported, because the event needs the position in the world
        // and not on the deck.
        detach_from_ship_to_world(c.state, ships[index]);
        emit(CombatEventKind::WaterSplash, 0, c.state.entity_id, c.state.pos, 0, 0.0f, "");
    }
    // The event's amount is the number of crates spilled, 0 when there were none.
    emit(CombatEventKind::ShipSunk, 0, ship_id, ships[index].net.pos, 0, static_cast<float>(h), "");
}

// The place is in deck coordinates. Fire is refused in heavy enough weather and on a protected
// ship, and the ship's fire level rises only when the deck cell really caught.
bool ArenaSim::ignite_ship_fire(uint64_t ship_id, const Vec3& local, uint64_t igniter, uint64_t player) {
    ShipSlot* ship = find_ship(ship_id);
    if (ship == nullptr || !lifecycle_finite(local)) return false;
    if (fire.weather >= kShipFireRainRefusal || (ship->net.flags & shipf::kFlagProtected) != 0) return false;
    // A hit beyond the deck's burning area is moved to its edge: a local x of 3.0 becomes 2.35.
    const int16_t cx = fire_cell_of(std::clamp(local.x, -kDeckCellHalfX_m, kDeckCellHalfX_m));
    const int16_t cz = fire_cell_of(std::clamp(local.z, -kDeckCellHalfZ_m, kDeckCellHalfZ_m));
    if (!fire.ignite_cell_direct(cx, cz, ship_id, FireFuelKind::ShipDeck, local.y, tick, fire.weather, false, -1,
                                 igniter, player))
        return false;
    uint8_t& level = shipf::fire_level(ship->net);
    // The first fire starts the level at 18. A higher level is kept, so lighting another cell does
    // not set a blaze back.
    level = std::min(std::max(level, kShipFireStart), kShipFireMax);
    emit(CombatEventKind::FireIgnited, igniter, ship_id, ship_world_transform(ship->net).transform_point(local), 2,
         1.0f, "");
    return true;
}

// Takes a copy and gives it its own id and age, so the caller's slot does not learn the id. When
// the list is full the entry at the front, the one added longest ago, makes room.
void ArenaSim::add_flotsam(FlotsamSlot f) {
    if (flotsam.size() >= naval::kFlotsamCap) flotsam.erase(flotsam.begin());
    f.net.id = next_id++;
    // A float holds at least one crate, even when the caller asked for none.
    f.net.crates = std::max<uint16_t>(f.net.crates, 1);
    f.age_s = 0.0f;
    flotsam.push_back(f);
}

uint64_t ArenaSim::spawn_megafauna_flotsam_crate(const Vec3& pos, uint8_t kind, uint16_t count) {
    FlotsamSlot f;
    f.net.pos = Vec3{pos.x, 0.0f, pos.z};
    f.net.yaw = kMegafaunaCrateYaw_rad;
    f.net.crates = count;
    f.net.variant = kind;
    f.net.flags = 1;
    add_flotsam(f);
    // Read from the stored entry, since the id was given to the copy and not to the local slot.
    return flotsam.back().net.id;
}

}  // namespace tw
