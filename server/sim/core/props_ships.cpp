// Loose props and ships: the region's dynamic bodies.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

// The colosseum brigs take ids counted from here; the region's counter is
// saved and restored around them.
constexpr uint64_t kBrigFirstId = 990001;
// The highest level still treated as drained: 35 is dry, 36 is already flooded.
constexpr uint8_t kColosseumDrainedLevel = 35;

// A loose prop's body.
constexpr float kPropLinearDamping = 0.25f;
constexpr float kPropAngularDamping = 0.35f;
constexpr float kPropDensity = 6.0f;
constexpr float kPropFriction = 0.55f;
constexpr float kPropRestitution = 0.28f;

}  // namespace

// Returns the new prop's id, or 0 when the world is invalid or no body could be made. Room is made
// first: with 72 props held, the one at index 0 goes, leaving 71 before the new one is appended.
uint64_t ArenaSim::spawn_prop(PropKind kind, const Transform& xf, const Vec3& half_extents, const Vec3& velocity,
                              const Vec3& spin, LoadoutId loadout, WeaponKind weapon, uint8_t offhand, uint8_t bone,
                              uint8_t armor_kind, uint16_t item_def_id, uint16_t item_seed) {
    if (!phys::world_is_valid(world)) return 0;
    while (loose_props.size() >= kMaxLooseProps) remove_prop_at(0);

    LooseProp p;
    // The id is spent even if the body fails below, so ids may have gaps.
    p.net.id = next_id++;
    p.net.kind = kind;
    p.net.pos = xf.pos;
    p.net.rot = xf.rot;
    p.net.half_extents = half_extents;
    // Only the horizontal half extents count: 0.08 x 0.16 x 0.08 gives 0.08.
    p.radius = half_extents.x > half_extents.z ? half_extents.x : half_extents.z;
    p.loadout = loadout;
    p.weapon = weapon;
    p.offhand = offhand;
    p.bone = bone;
    p.armor_kind = armor_kind;
    p.item_def_id = item_def_id;
    p.item_seed = item_seed;

    phys::BodyDef bd = phys::default_body_def();
    bd.type = phys::BodyType::Dynamic;
    bd.position = xf.pos;
    bd.rotation = xf.rot;
    bd.linear_velocity = velocity;
    bd.angular_velocity = spin;
    bd.linear_damping = kPropLinearDamping;
    bd.angular_damping = kPropAngularDamping;
    // Ties the body back to its prop by id, which stays good when list indices shift.
    bd.user_data = p.net.id;
    p.body = phys::create_body(world, bd);
    // Leaving before the push keeps bodiless props out of the list.
    if (!p.body) return 0;
    phys::ShapeDef sd = phys::default_shape_def();
    sd.density = kPropDensity;
    sd.friction = kPropFriction;
    sd.restitution = kPropRestitution;
    sd.filter.category = kCategoryProp;
    sd.filter.mask = kMaskProp;
    // Only the collision hull is widened to the minimum; the snapshot record keeps the requested
    // extents.
    const Vec3 h{std::max(half_extents.x, kLoosePropMinHalf_m), std::max(half_extents.y, kLoosePropMinHalf_m),
                 std::max(half_extents.z, kLoosePropMinHalf_m)};
    phys::create_hull_shape(p.body, sd, phys::make_box_hull(h.x, h.y, h.z));
    loose_props.push_back(p);
    return p.net.id;
}

// Later props move down one index but keep their order, so index 0 remains the oldest. The body
// goes first, while its handle is still in the list.
void ArenaSim::remove_prop_at(size_t index) {
    if (index >= loose_props.size()) return;
    destroy_body(loose_props[index].body);
    loose_props.erase(loose_props.begin() + static_cast<std::ptrdiff_t>(index));
}

// Erasing shifts the later ships, so pointers and indices into the list must be looked up again
// afterwards.
bool ArenaSim::erase_ship(uint64_t ship_id) {
    for (size_t i = 0; i < ships.size(); ++i) {
        if (ships[i].net.ship_id != ship_id) continue;
        destroy_ship_body(ships[i]);
        ships.erase(ships.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void ArenaSim::init_colosseum_skiffs_for_arena() {
    // Old brigs go before the arena check, so a change away from the hub removes them too.
    if (colosseum.red_brig_id != 0) erase_ship(colosseum.red_brig_id);
    colosseum.red_brig_id = 0;
    if (colosseum.blue_brig_id != 0) erase_ship(colosseum.blue_brig_id);
    colosseum.blue_brig_id = 0;
    if (arena != ArenaId::GraveyardHub) return;

    const uint8_t level = colosseum.flood_level;
    const bool flooded = level > kColosseumDrainedLevel;
    // Level 255 gives 6.2 m and 36 about -0.5 m; every drained level rests at -1.6 m.
    const float w = flooded ? static_cast<float>(level) / 255.0f * 7.7999997f - 1.6f : -1.6f;

    const uint64_t saved = next_id;
    next_id = kBrigFirstId;
    colosseum.red_brig_id =
        spawn_ship_of_class(0, Vec3{68.0f, w, 17.2f}, 1.5707964f, ShipHullClass::BroadsideBrig, "Naumachia Red Brig");
    colosseum.blue_brig_id = spawn_ship_of_class(0, Vec3{68.0f, w, 30.8f}, -1.5707964f,
                                                 ShipHullClass::BroadsideBrig, "Naumachia Blue Brig");
    // Without this, later props would draw ids from the brigs' range.
    next_id = saved;

    const uint64_t ids[2] = {colosseum.red_brig_id, colosseum.blue_brig_id};
    for (int k = 0; k < 2; ++k) {
        ShipSlot* s = find_ship(ids[k]);
        if (s == nullptr) continue;
        s->net.pos.y = w;
        s->net.flags |= 8;
        shipf::sink_fade(s->net) = flooded ? 0 : 255;
        shipf::side(s->net) = static_cast<uint8_t>(k + 1);
        // The byte counts come from the record's own arrays, so both accessors must point at
        // storage at least that long.
        std::memset(shipf::ordnance(s->net), 0, sizeof s->net.slot_states);
        std::memset(shipf::fuse(s->net), 0, sizeof s->net.slot_values);
        shipf::leak_rate(s->net) = 0;
        // The record was edited directly, so a live body is moved to the same pose.
        if (s->body && phys::body_is_valid(s->body)) {
            phys::body_set_transform(s->body, s->net.pos, Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, s->net.yaw));
        }
        // The sync marks match the pose just written, so they start with no difference from it.
        s->last_sync_pos = s->net.pos;
        s->last_sync_yaw = s->net.yaw;
    }
}

// Returns copies in list order; later changes to the ships don't reach them.
std::vector<ShipState> ArenaSim::ships_net() const {
    std::vector<ShipState> out;
    out.reserve(ships.size());
    for (const ShipSlot& s : ships) out.push_back(s.net);
    return out;
}

}  // namespace tw
