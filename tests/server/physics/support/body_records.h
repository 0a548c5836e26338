// What the tests read and set of the records behind the physics handles:
// a body's type and mass, a shape's presence, a world's step count, and a
// body's user data set after creation.
#pragma once

#include "server/physics/physics_world.h"

#include <cstdint>

namespace tw::phys {

inline BodyType body_type_for_test(BodyId id) {
    const detail::Body* b = detail::find_body(id);
    return b != nullptr ? b->type : BodyType::Static;
}

inline MassData mass_data_for_test(BodyId id) {
    const detail::Body* b = detail::find_body(id);
    return b != nullptr ? b->mass : MassData{};
}

inline void set_user_data_for_test(BodyId id, uint64_t data) {
    if (detail::Body* b = detail::find_body(id)) b->user_data = data;
}

// A shape handle names its body's slot; the shape lives while the body has it.
inline bool shape_is_valid_for_test(ShapeId id) {
    const detail::Body* b = detail::find_body(BodyId{id.index1, id.world1, id.generation});
    return b != nullptr && b->has_shape;
}

inline uint64_t world_step_count_for_test(WorldId id) {
    const detail::World* w = detail::find_world(id);
    return w != nullptr ? w->step_count : 0;
}

}  // namespace tw::phys
