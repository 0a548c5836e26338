// Loose props and ships: the region's dynamic bodies.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

// A hull floats on the naval step, not on gravity; it touches props and bones
// but not the static world, and the movers' queries (which see only the
// static world) pass through it: a deck is walked by the deck rules.
constexpr uint64_t kMaskShip = kCategoryBone | kCategoryProp;
constexpr float kShipHalfHeight_m = 1.2f;
constexpr float kShipLinearDamping = 0.4f;
constexpr float kShipAngularDamping = 0.8f;

// The colosseum brigs take ids counted from here; the region's counter is
// saved and restored around them.
constexpr uint64_t kBrigFirstId = 990001;
constexpr uint8_t kColosseumDrainedLevel = 35;

const char* default_ship_name_format(ShipHullClass c) {
    switch (c) {
        case ShipHullClass::OarSkiff: return "Skiff %" PRIu64;
        case ShipHullClass::ArgonautGalley: return "Argonaut %" PRIu64;
        default: return "Argo %" PRIu64;
    }
}

}  // namespace

uint64_t ArenaSim::spawn_prop(PropKind kind, const Transform& xf, const Vec3& half_extents, const Vec3& velocity,
                              const Vec3& spin, LoadoutId loadout, WeaponKind weapon, uint8_t offhand, uint8_t bone,
                              uint8_t armor_kind, uint16_t item_def_id, uint16_t item_seed) {
    if (!phys::world_is_valid(world)) return 0;
    while (loose_props.size() >= kMaxLooseProps) remove_prop_at(0);

    LooseProp p;
    p.net.id = next_id++;
    p.net.kind = kind;
    p.net.pos = xf.pos;
    p.net.rot = xf.rot;
    p.net.half_extents = half_extents;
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
    bd.user_data = p.net.id;
    p.body = phys::create_body(world, bd);
    if (!p.body) return 0;
    phys::ShapeDef sd = phys::default_shape_def();
    sd.filter.category = kCategoryProp;
    sd.filter.mask = kMaskProp;
    phys::create_hull_shape(p.body, sd, phys::make_box_hull(half_extents.x, half_extents.y, half_extents.z));
    loose_props.push_back(p);
    return p.net.id;
}

void ArenaSim::remove_prop_at(size_t index) {
    if (index >= loose_props.size()) return;
    destroy_body(loose_props[index].body);
    loose_props.erase(loose_props.begin() + static_cast<std::ptrdiff_t>(index));
}

uint64_t ArenaSim::spawn_ship_of_class(uint64_t owner, const Vec3& pos, float heading, ShipHullClass hull_class,
                                       const char* name) {
    ShipSlot s;
    const uint64_t id = next_id++;
    s.net.ship_id = id;
    s.net.owner_id = owner;
    s.net.pos = pos;
    s.net.yaw = heading;
    s.net.hull_class = static_cast<uint8_t>(hull_class);
    if (name != nullptr && name[0] != '\0') {
        std::snprintf(s.net.name, sizeof s.net.name, "%s", name);
    } else {
        std::snprintf(s.net.name, sizeof s.net.name, default_ship_name_format(hull_class), id);
    }
    const ShipHullSpec& spec = ship_hull_spec(static_cast<uint8_t>(hull_class));
    s.deck_spawn_local = Vec3{0.0f, spec.deck_height, 0.0f};
    s.prev_pos = pos;
    s.prev_heading = heading;

    if (phys::world_is_valid(world)) {
        phys::BodyDef bd = phys::default_body_def();
        bd.type = phys::BodyType::Dynamic;
        bd.position = pos;
        bd.rotation = Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, heading);
        bd.gravity_scale = 0.0f;
        bd.linear_damping = kShipLinearDamping;
        bd.angular_damping = kShipAngularDamping;
        bd.user_data = id;
        s.body = phys::create_body(world, bd);
        if (s.body) {
            phys::ShapeDef sd = phys::default_shape_def();
            sd.filter.category = kCategoryProp;
            sd.filter.mask = kMaskShip;
            phys::create_hull_shape(s.body, sd, phys::make_box_hull(spec.half_width, kShipHalfHeight_m, spec.half_length));
        }
    }
    ships.push_back(s);
    return id;
}

bool ArenaSim::erase_ship(uint64_t ship_id) {
    for (size_t i = 0; i < ships.size(); ++i) {
        if (ships[i].net.ship_id != ship_id) continue;
        destroy_body(ships[i].body);
        ships.erase(ships.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void ArenaSim::init_colosseum_skiffs_for_arena() {
    if (colosseum.red_brig_id != 0) erase_ship(colosseum.red_brig_id);
    colosseum.red_brig_id = 0;
    if (colosseum.blue_brig_id != 0) erase_ship(colosseum.blue_brig_id);
    colosseum.blue_brig_id = 0;
    if (arena != ArenaId::GraveyardHub) return;

    const uint8_t level = colosseum.flood_level;
    const bool flooded = level > kColosseumDrainedLevel;
    const float w = flooded ? static_cast<float>(level) / 255.0f * 7.7999997f - 1.6f : -1.6f;

    const uint64_t saved = next_id;
    next_id = kBrigFirstId;
    colosseum.red_brig_id =
        spawn_ship_of_class(0, Vec3{68.0f, w, 17.2f}, 1.5707964f, ShipHullClass::BroadsideBrig, "Naumachia Red Brig");
    colosseum.blue_brig_id = spawn_ship_of_class(0, Vec3{68.0f, w, 30.8f}, -1.5707964f,
                                                 ShipHullClass::BroadsideBrig, "Naumachia Blue Brig");
    next_id = saved;

    const uint64_t ids[2] = {colosseum.red_brig_id, colosseum.blue_brig_id};
    for (int k = 0; k < 2; ++k) {
        ShipSlot* s = find_ship(ids[k]);
        if (s == nullptr) continue;
        s->net.pos.y = w;
        s->net.flags |= 8;
        s->sink_level = flooded ? 0 : 255;
        s->team = static_cast<uint8_t>(k + 1);
        std::memset(s->net.slot_states, 0, sizeof s->net.slot_states);
        std::memset(s->net.slot_values, 0, sizeof s->net.slot_values);
        s->net.crates_shown = 0;
        s->warp_value = 0.0f;
        if (s->body && phys::body_is_valid(s->body)) {
            phys::body_set_transform(s->body, s->net.pos, Quat::from_axis_angle(Vec3{0.0f, 1.0f, 0.0f}, s->net.yaw));
        }
        s->prev_pos = s->net.pos;
        s->prev_heading = s->net.yaw;
    }
}

std::vector<ShipState> ArenaSim::ships_net() const {
    std::vector<ShipState> out;
    out.reserve(ships.size());
    for (const ShipSlot& s : ships) out.push_back(s.net);
    return out;
}

}  // namespace tw
