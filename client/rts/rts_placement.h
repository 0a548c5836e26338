#pragma once
// RTS building placement: the cursor's ground point, the per-frame preview
// of the chosen blueprint (the same validator the server applies to the
// build command), and the confirm that stakes the foundation.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/rts/rts_camera.h"
#include "client/rts/rts_orders.h"
#include "shared/collision/rts_placement.h"
#include "shared/protocol/island_command_messages.h"

namespace tw::rts {

inline constexpr float kGroundSnap_m = 0.02f;
inline constexpr float kGroundStep_m = 0.85f;
inline constexpr float kGroundMaxT_m = 240.0f;
inline constexpr int kGroundHalvings = 6;
inline constexpr uint32_t kMasonrySurchargeStone = 6;
inline constexpr uint8_t kKindWatchtower = 3, kKindGatehouse = 5;

struct PlacementState {
    bool active = false;
    uint8_t kind = 1;
    bool masonry_toggle = false;
    float yaw = 0.0f;
    Vec3 position{};
    bool valid = false;
    PlacementRejectReason reason = PlacementRejectReason::Accepted;
    bool ground_known = false;
    Vec3 ground{};
};

// Where a ray from the cursor meets the ground (height(x, z)); false when it does not.
bool cursor_ground_point(const ScreenRay& ray, const std::function<float(float, float)>& height, Vec3& out);

// Whether a blueprint kind is built in masonry (Watchtower and Gatehouse
// always are, with no surcharge), and the cost the player pays for it.
bool placement_masonry(uint8_t kind, bool toggle);
RtsResourceCost placement_cost(uint8_t kind, bool toggle);

// One frame's preview: validates the blueprint at the ground point and
// stores position, valid and reason (an accepted but unaffordable site is
// invalid with reason 0). Returns the spec for the ghost.
procgen::BuildingSpec preview_placement(PlacementState& st, ArenaId arena, const CommandCardContext& stock,
                                        const std::vector<PlacementObstacle2D>& obstacles,
                                        const std::function<float(float, float)>& height, float time);

// The confirm: a build command when the placement is valid and the ground
// point known; otherwise the reject label goes to the feed.
struct PlacementConfirm {
    bool send = false;
    IslandRtsCommandMsg command;
    FeedLine feed;
    bool end_placement = false;
};
PlacementConfirm confirm_placement(const PlacementState& st, bool shift);

}  // namespace tw::rts
