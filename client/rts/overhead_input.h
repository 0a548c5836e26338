#pragma once
// The window input of two views that take events away from gameplay: the
// steward view (the overhead camera over the player's island, entered at a
// war-room table or a command point) and the pocket crypt view. The
// command view of the island has its own (rts_view.h).
//
// The decisions are pure functions over snapshot records so that tests
// can pin them; the event handlers apply them to the pieces of the
// application the shell hands them.
#include <cstdint>
#include <functional>
#include <vector>

#include "client/input/held_input.h"
#include "client/input/keymap.h"
#include "client/platform/app.h"
#include "client/render/render_math.h"
#include "client/rts/rts_camera.h"
#include "client/world/pocket_room.h"
#include "shared/base/math.h"
#include "shared/protocol/island_command_messages.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

struct ClientSession;
struct ProcgenLayout;

// ---- Steward view ----

inline constexpr int kStewardNoPlacement = -1;
inline constexpr float kStewardScrollMin = 0.02f;          // smaller scrolls are ignored
inline constexpr float kStewardZoomPerScroll = 2.4f;
inline constexpr float kStewardPlacementYawStep_rad = 0.78539816f;  // a quarter of pi
inline constexpr float kStewardFoundationReach_m = 4.2f;
inline constexpr float kStewardTrapReach_m = 3.8f;
inline constexpr float kStewardFarOrderReach_m = 6.5f;    // from the arena origin, horizontally
inline constexpr float kStewardMarqueeClickPx = 8.0f;     // a smaller marquee in both axes is a click
inline constexpr float kStewardWorkerPickPx = 28.0f;
inline constexpr float kStewardWorkerLift_m = 0.5f;
inline constexpr float kStewardMinClipW = 0.05f;

// Building construction stage 0: a staked foundation not yet raised.
inline constexpr uint8_t kIslandStageStaked = 0;
// Worker states: 4 stood down (neither selected nor counted as busy by an
// order), 5 the first of the order states (not selected by a marquee).
inline constexpr uint8_t kWorkerStateStoodDown = 4;
inline constexpr uint8_t kWorkerStateFirstOrder = 5;
// Trap kinds an order can aim at.
inline constexpr uint8_t kStewardTrapKindRack = 12;
inline constexpr uint8_t kStewardTrapKindSnare = 1;

// The target kinds of an island order (PersonalIslandActionMsg::order_kind).
enum class StewardOrderTarget : uint8_t {
    Ground = 0,
    FarGround = 1,
    RackTrap = 2,
    SnareTrap = 3,
    Foundation = 4,
    SelectionStoodDown = 5,  // every selected worker is stood down or not on the island
};

struct StewardViewInput {
    int placement_kind = kStewardNoPlacement;  // the building kind being placed, or none
    float placement_yaw = 0.0f;                // radians
    bool pave_mode = false;
    bool pave_first_set = false;
    Vec3 pave_first{};
    rts::MarqueeBox marquee;                   // window points
    float mouse_x = 0.0f, mouse_y = 0.0f;      // the last pointer position, points
    std::vector<uint16_t> selected_workers;    // island worker ids
    void cancel_placement() {
        placement_kind = kStewardNoPlacement;
        pave_mode = false;
        pave_first_set = false;
    }
    // Entering or leaving the view: no placement, no road, no drag.
    void reset_modes() {
        cancel_placement();
        marquee.active = false;
    }
};

// The order a right click at `point` sends (personal island action 10):
// a staked foundation, else a trap, else the selected workers' release,
// else the ground (far from the arena origin unless Shift is held).
PersonalIslandActionMsg steward_order_at(const PersonalIslandNet& island, const std::vector<TrapNet>& traps,
                                         const Vec3& point, const std::vector<uint16_t>& selected, bool shift);

// The workers a finished marquee selects: a click (under 8 points both ways)
// takes the first worker within 28 points of its end, a drag every worker
// inside. Workers away or under an order, and those behind the eye, are skipped.
std::vector<uint16_t> steward_marquee_select(const PersonalIslandNet& island, const rts::MarqueeBox& box,
                                             const Mat4& view_proj, float view_w, float view_h);

// The overhead steward view: the world point under a window position
// (pixels), from the view's focus and zoom; its height is the generated
// level's floor there when a level is loaded, else the focus height.
inline constexpr float kStewardZoomDefault = 26.0f;
inline constexpr float kStewardZoomMin = 13.0f, kStewardZoomMax = 54.0f;
inline constexpr float kStewardPickAcross = 0.62f, kStewardPickDepth = 0.72f, kStewardFloorProbe_m = 2.0f;
Vec3 steward_view_ground_point(float px, float py, int width_px, int height_px, const Vec3& focus, float zoom,
                               const ProcgenLayout* layout);

// What the steward view's events take of the application: the session, the
// view's input and flag, its camera's zoom and focus, the held input and the
// key map, the last frame's view-projection, the pointer, and the shell's
// mouse lock.
struct StewardViewApp {
    ClientSession& session;
    StewardViewInput& steward;
    bool& steward_view;
    float& steward_zoom;
    input::HeldInputState& held_input;
    const input::Keymap& keymap;
    Vec3 steward_focus{};
    Mat4 view_proj = Mat4::identity();
    float mouse_x_pt = 0.0f, mouse_y_pt = 0.0f;
    std::function<void(bool)> set_mouse_lock{};
};

// The steward view's handling of one window event; the event goes no further.
void steward_view_event(const StewardViewApp& a, const app::Event& e);

// ---- Pocket crypt view ----

inline constexpr float kPocketYawPerPoint = 0.004f;
inline constexpr float kPocketYawLimit_rad = 0.65f;
inline constexpr float kPocketToyLift_m = 0.45f;
inline constexpr float kPocketHangingToyDrop_m = -1.55f;  // toy kind 2 hangs from the ceiling
inline constexpr uint64_t kPocketFallbackToyId = 3;       // tapped when no toy is in front of the eye

float pocket_view_yaw_after_drag(float yaw, float dx_points);

// The id of the toy nearest the pointer on screen; toy 3 when none projects.
uint64_t pocket_toy_under_pointer(const std::vector<PlacedPocketToy>& toys, const Mat4& view_proj, float view_w,
                                  float view_h, float x, float y);

// What the pocket crypt view's events take of the application.
struct PocketViewApp {
    float& pocket_view_yaw;
    const std::vector<PlacedPocketToy>& pocket_toys;
    std::vector<PocketToyJiggleState>& pocket_toy_jiggles;
    Mat4 view_proj = Mat4::identity();
    uint8_t mouse_buttons_down = 0;
    float mouse_x_pt = 0.0f, mouse_y_pt = 0.0f;
};

// The pocket crypt view's handling of one window event.
void pocket_view_event(const PocketViewApp& a, const app::Event& e);

}  // namespace tw
