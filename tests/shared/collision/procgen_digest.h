/*
 * Gives tests two ways to compare generated geometry with no tolerance. layout_digest folds a
 * ProcgenLayout into one 64-bit value by feeding BitHash its lists in a fixed sequence, each
 * preceded by its length, with the single anchors in between. A digest can only tell that two
 * layouts differ, so same_volume compares two volumes one field at a time and passes each field's
 * name along with its values. Both only read their arguments and keep no state between calls.
 */
#pragma once
// Digest of a whole generated layout: counts and exact bit patterns of every
// chamber, passage, volume, nav node and nav edge, in order, and the anchors.
#include <cstdint>

#include "golden_util.h"
#include "shared/collision/procgen_layout.h"
#include "support/same_bits.h"

namespace tw::testing {

// One volume against another, every field bit for bit. The size check trips
// when a field is added without adding it here.
static_assert(sizeof(ProcgenVolume) == 100, "compare the new ProcgenVolume field in same_volume");
// The result can go straight into EXPECT_TRUE. Since bits are compared, 0.0f and -0.0f count as
// different although == calls them equal.
inline ::testing::AssertionResult same_volume(const ProcgenVolume& a, const ProcgenVolume& b) {
    return FieldBits{}
        .field("center", a.center, b.center)
        .field("half_extents", a.half_extents, b.half_extents)
        .field("color", a.color, b.color)
        .field("obstacle_kind", a.obstacle_kind, b.obstacle_kind)
        .field("rotation", a.rotation, b.rotation)
        .field("box_walkable", a.box_walkable, b.box_walkable)
        .field("box_ramp", a.box_ramp, b.box_ramp)
        .field("chamber_id", a.chamber_id, b.chamber_id)
        .field("walkable", a.walkable, b.walkable)
        .field("is_ramp", a.is_ramp, b.is_ramp)
        .field("blocks_head", a.blocks_head, b.blocks_head)
        .field("is_wall", a.is_wall, b.is_wall)
        .field("is_ceiling", a.is_ceiling, b.is_ceiling)
        .field("is_door_frame", a.is_door_frame, b.is_door_frame)
        .field("floor_only", a.floor_only, b.floor_only)
        .field("skip_when_open", a.skip_when_open, b.skip_when_open)
        .field("is_prop", a.is_prop, b.is_prop)
        .field("ramp_low_y", a.ramp_low_y, b.ramp_low_y)
        .field("ramp_high_y", a.ramp_high_y, b.ramp_high_y)
        .field("ramp_dir", a.ramp_dir, b.ramp_dir)
        .field("ramp_length", a.ramp_length, b.ramp_length)
        .field("bare_in_karst", a.bare_in_karst, b.bare_in_karst)
        .field("cave_shell", a.cave_shell, b.cave_shell)
        .field("keep_with_cave", a.keep_with_cave, b.keep_with_cave)
        .field("coping", a.coping, b.coping);
}

// The sequence and packing of the add calls are part of the result: moving, adding or repacking
// one gives an unchanged layout a new digest, so values recorded before the change stop matching.
inline uint64_t layout_digest(const ProcgenLayout& l) {
    BitHash h;
    h.add_u32(static_cast<uint32_t>(l.chambers.size()));
    for (const ChamberNode& c : l.chambers) {
        h.add_u32(c.id | (c.kind << 16));
        h.add(c.center);
        h.add(c.half_extents);
        h.add(c.floor_y);
        h.add(c.ceiling_y);
        // The cast keeps a negative level inside its own byte: -2 becomes 0xFE, and with
        // on_main_loop set and the other flags clear the word is 0x1FE. Sign-extended to 32 bits,
        // the level would set all the upper bits and hide the three flags.
        h.add_u32(static_cast<uint8_t>(c.level) | (c.on_main_loop << 8) | (c.side_room << 16) | (static_cast<uint32_t>(c.over_water) << 24));
        h.add_u32(c.has_skylight);
        for (char ch : c.name) h.add_u32(static_cast<uint8_t>(ch));
    }
    h.add_u32(static_cast<uint32_t>(l.edges.size()));
    for (const GraphEdge& e : l.edges) {
        // Two indices share a word: from 3 and to 5 give 0x00050003. The cast comes before the
        // shift because in a signed int an index of 0x8000 or more would reach the sign bit.
        h.add_u32(e.from | (static_cast<uint32_t>(e.to) << 16));
        h.add_u32(e.kind | (e.bridge << 8) | (e.gate << 16));
        h.add(e.width);
        h.add(e.port_a);
        h.add(e.port_b);
    }
    h.add_u32(static_cast<uint32_t>(l.volumes.size()));
    for (const ProcgenVolume& v : l.volumes) {
        h.add(v.center);
        h.add(v.half_extents);
        h.add(v.color);
        h.add(v.rotation.x);
        h.add(v.rotation.y);
        h.add(v.rotation.z);
        h.add(v.rotation.w);
        h.add_u32(static_cast<uint32_t>(v.obstacle_kind) | (v.box_walkable << 8) | (v.box_ramp << 16) |
                  (static_cast<uint32_t>(v.chamber_id) << 24));
        // Eight flags take four bits each and fill the word: walkable and is_wall alone give
        // 0x1001. A value above 15 would spill into the neighbouring flag, and is_prop, the ninth,
        // needs a word of its own.
        h.add_u32(v.walkable | (v.is_ramp << 4) | (v.blocks_head << 8) | (v.is_wall << 12) | (v.is_ceiling << 16) |
                  (v.is_door_frame << 20) | (v.floor_only << 24) | (static_cast<uint32_t>(v.skip_when_open) << 28));
        h.add_u32(v.is_prop);
        h.add(v.ramp_low_y);
        h.add(v.ramp_high_y);
        h.add(v.ramp_dir);
        h.add(v.ramp_length);
    }
    h.add_u32(static_cast<uint32_t>(l.nav.nodes.size()));
    for (const ProcgenNavNode& n : l.nav.nodes) {
        h.add_u32(n.index | (static_cast<uint32_t>(n.chamber_id) << 16));
        h.add(n.position);
    }
    h.add_u32(static_cast<uint32_t>(l.nav.edges.size()));
    for (const ProcgenNavEdge& e : l.nav.edges) {
        h.add_u32(e.from | (static_cast<uint32_t>(e.to) << 16));
        h.add_u32(static_cast<uint32_t>(e.kind) | (e.bidirectional ? 0x100u : 0u));
        h.add(e.cost);
    }
    h.add(l.spawn_pos);
    h.add(l.spawn_yaw);
    h.add(l.exit_portal_pos);
    h.add(l.boss_spawn_pos);
    h.add(l.void_floor_y);
    // Hashing each size before its points keeps the lists apart. Without it, moving the last mob
    // spawn point to the front of torch_points would leave the digest unchanged.
    for (const auto* list : {&l.mob_spawn_points, &l.torch_points, &l.side_room_points}) {
        h.add_u32(static_cast<uint32_t>(list->size()));
        for (const Vec3& p : *list) h.add(p);
    }
    return h.h;
}

}  // namespace tw::testing
