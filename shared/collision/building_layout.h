#pragma once
// Solves a building spec into oriented collision boxes, hinged doors and
// attachment sockets. Boxes carry their damage part slot, so a damaged part
// shrinks or vanishes when the layout is solved again. Pure and deterministic.
#include <cstdint>
#include <vector>

#include "shared/world/building_spec.h"
#include "shared/collision/building_wings.h"

namespace tw::procgen {

struct BuildingColliderBox {
    Vec3 center{};              // world
    Vec3 half{};                // in the box frame
    Vec3 color{};               // RGB
    Quat rotation{};            // world, normalised; identity when degenerate
    uint8_t post = 0;
    uint8_t walkable = 0;
    uint8_t ramp = 0;
    uint8_t storey = 0;
    uint8_t roof = 0;
    int8_t part_slot = -1;      // -1 none
};

struct BuildingDoorSpec {
    Vec3 hinge{};               // world, at the storey floor
    float yaw = 0.0f;           // world
    float width = 0.0f;
    float height = 0.0f;
    float thickness = 0.14f;
    float swing_sign = 1.0f;
    float open_angle = 0.0f;
    Vec3 color{};
};

// What hangs at a socket is the mesh builder's business; the solver places them.
enum class BuildingSocketKind : uint8_t {
    SideSpot = 0,
    EntranceSpot = 1,
    HallSpot = 2,
    HallSideSpot = 3,
    EndWallB = 5,
    Torch = 6,
    Signboard = 7,
    Bell = 8,
    Style7Spot = 9,
    EndWallA = 10,
    BackWallSpot = 11,
};

struct BuildingSocket {
    BuildingSocketKind kind = BuildingSocketKind::SideSpot;
    Vec3 position{};            // world
    float yaw = 0.0f;           // world: spec yaw + local angle
    uint8_t storey = 0;
};

struct GeneratedBuildingLayout {
    std::vector<BuildingColliderBox> boxes;
    std::vector<BuildingDoorSpec> doors;
    std::vector<BuildingSocket> sockets;
    Vec3 bounds_min{1e9f, 1e9f, 1e9f};      // world
    Vec3 bounds_max{-1e9f, -1e9f, -1e9f};
    uint8_t walkable = 1;
    float door_width = 1.6f;
    float door_height = 2.44f;
    float max_stair_deg = 0.0f;
    float headroom = 3.4f;
    uint16_t box_count = 0;
    uint8_t wing_count = 1;
    uint8_t max_storeys = 1;
};

constexpr Vec3 kBuildingStoneColor{0.36f, 0.35f, 0.37f};
constexpr Vec3 kBuildingTimberColor{0.28f, 0.2f, 0.14f};

GeneratedBuildingLayout solve_building_layout(const BuildingSpec& spec);

}  // namespace tw::procgen
