// The island scatter's felled and regrowing trees and the resource nodes'
// set pieces (island_scatter_nodes.cpp, through MeshBatch methods): the
// rules their tests name.
#pragma once

#include "client/mesh/batch/mesh_batch.h"
#include "shared/protocol/resource_node_net.h"

#include <cstddef>
#include <cstdint>

namespace tw {

// The scatter's prop list is reserved up front by detail level.
constexpr size_t kScatterPropsReserveLow = 220;   // detail below 2
constexpr size_t kScatterPropsReserveHigh = 1450;
constexpr size_t kLivingFloraReserve = 180;

// A felled tree takes this many server ticks (ten minutes) to regrow.
constexpr float kTreeRegrowthTicks = 36000.0f;

// A node whose depletion value is above this is spent (rubble); the
// harvest prompt reads the same rule (a value that is not a number: spent).
constexpr float kNodeSpentAbove = 0.01f;
inline bool resource_node_spent(const ResourceNodeNet& node) { return !(node.remaining <= kNodeSpentAbove); }

// Node kinds with a set piece of their own; every other kind is a geode.
constexpr uint8_t kNodeFlatRock = 0;
constexpr uint8_t kNodeOreBoulder = 1;
constexpr uint8_t kNodeBonePile = 2;
constexpr uint8_t kNodeSaplingGrove = 7;
constexpr uint8_t kNodePaleBoulder = 12;

// The crystal colour of a geode node of this kind.
Vec3 geode_node_colour(uint8_t kind);

// The regrowth share (0 stump .. 1 grown) of the scatter's tree at this
// obstacle index, from the batch's override, felled trees and server tick.
float island_tree_regrowth(const MeshBatch& batch, size_t obstacle_index);

namespace island_scatter_detail {
// How many times the scatter cache has been filled.
extern int g_scatter_builds;
}  // namespace island_scatter_detail

}  // namespace tw
