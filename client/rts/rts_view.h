#pragma once
// The RTS command view in the application: its entry rule, entering and
// leaving, the keys and clicks while it is on, and the frame's cursor
// ground point and placement preview.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "client/platform/imgui_compat.h"
#include "client/render/render_math.h"
#include "client/rts/rts_camera.h"
#include "client/rts/rts_orders.h"
#include "client/rts/rts_placement.h"
#include "client/rts/rts_selection.h"
#include "shared/base/ids.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/world/building_spec.h"

namespace tw {

struct ClientSession;
class MeshBatch;

struct RtsUiState {
    rts::RtsCameraRig rig;
    rts::MarqueeBox marquee;
    rts::RtsSelectionSet selection;
    rts::RtsCommandCardModel card;
    rts::PlacementState placement;
    uint8_t pending_order = rts::kGroundOrderNone;
    float previous_health = -1.0f;  // the warrior's health as the last frame saw it; -1 while off
    // The last frame's view for the clicks: its view-projection and size in points.
    Mat4 view_projection = Mat4::identity();
    float view_w = 0.0f, view_h = 0.0f;
    // The pan keys held (W, A, S, D bits) and the building under the cursor.
    uint8_t pan_keys = 0;
    uint16_t hovered_building = 0;
    // The ghost of this frame's preview, shown while placing with a ground point.
    procgen::BuildingSpec ghost_spec{};
    bool ghost_shown = false;
};

// What the command view takes of the application: the session, its own state
// and the view flag, the window flags its entry and exit rules read, the
// clock and the pointer, and the shell's feed, input release and mouse lock.
// The shell builds one for each call (its flags and pointer as they stand).
struct RtsViewApp {
    ClientSession& session;
    RtsUiState& rts;
    bool& rts_view;
    bool tome_open = false, vr_stereo_preview = false, openxr_requested = false, pocket_mode = false;
    bool combat_manual_open = false, support_modal_open = false, account_auth_open = false;
    std::array<bool, 2> touch_preview{};
    double client_clock = 0.0;
    // The newer snapshot of the pair the frame draws (none before the first
    // playout): the buildings a foundation's ghost is tested against.
    const WorldSnapshotMsg* drawn_snapshot = nullptr;
    float mouse_x_pt = 0.0f, mouse_y_pt = 0.0f;
    // The interface holds the pointer (over a window or a button): no edge
    // scrolling under it.
    bool interface_owns_mouse = false;
    std::function<void(const std::string&, ImVec4)> push_feed{};
    std::function<void()> release_all_input{};
    std::function<void(bool)> set_mouse_lock{};
};

inline constexpr uint8_t kPanForward = 1, kPanLeft = 2, kPanBack = 4, kPanRight = 8;
inline constexpr float kRtsFocusEaseRate = 10.0f;  // per second, toward the ground under the focus
// The focus counts as at rest this near the ground it eases toward.
inline constexpr float kRtsFocusRest_m = 0.01f;

// The view snaps back to the warrior on a drop of more than this much
// health between two frames, or when the warrior is shattered, downed or
// reassembling.
inline constexpr float kRtsSnapBackHealthDrop = 0.25f;
inline constexpr const char* kRtsSnapBackLine = "Warrior took damage! Snapped back to 3rd-person combat view!";
bool rts_snap_back_due(float previous_health, float health, CombatPhase phase);

inline constexpr const char* kRtsEnterLine = "Command View [O] - Drag LMB to select, RMB to order, [B] Build, [Esc/O] Exit";

// Who may command an island from overhead, by the welcome's arena. The
// snapshot carries no authorisation of its own, so the command view's entry
// rule and the steward bar both read this one rule:
// - local play (a sandbox server or a loopback host): the graveyard hub, a
//   guild fortress and a personal island;
// - a guild fortress: an own warrior that belongs to a guild;
// - a personal island: a held snapshot whose island is unowned or the player's;
// - nowhere else.
struct IslandCommandFacts {
    bool local_play = false;
    ArenaId arena = ArenaId::GraveyardHub;
    bool own_valid = false;     // the own warrior's state is known
    uint32_t own_guild = 0;     // its guild id, 0 none
    bool snapshot_held = false;
    uint64_t island_owner = 0;  // the latest snapshot's island owner, 0 none
    uint64_t player_id = 0;
};
bool may_command_island(const IslandCommandFacts& f);
IslandCommandFacts island_command_facts(const RtsViewApp& a);

// A siege holds the guild fortress: with a held snapshot, the fortress flags
// carry the siege (bit 2) while the standard is not retaken (bit 1), or
// raiders are ashore on the island. The command view then admits only the
// war-room commander, and the steward view ejects a steward who leaves the
// table.
bool fortress_siege_active(const ClientSession& s);
bool can_enter_rts_command_view(const RtsViewApp& a);
void enter_rts_command_view(const RtsViewApp& a);
void exit_rts_command_view(const RtsViewApp& a, bool instant);

// The card's context and a slot's action, sent and fed back.
rts::CommandCardContext build_client_rts_card_context(const RtsViewApp& a);
void execute_rts_card_slot_action(const RtsViewApp& a, const rts::CommandCardSlot& slot, bool shift);
void issue_client_rts_smart_order(const RtsViewApp& a, const Vec3& ground, uint8_t mode);
// A build command for the current placement (or its reject label).
void confirm_rts_placement(const RtsViewApp& a, bool shift);

// Keys and buttons while the view is on; true when taken.
bool handle_rts_key(const RtsViewApp& a, int32_t key, bool shift, bool ctrl);
bool handle_rts_mouse(const RtsViewApp& a, int button, bool down, float x, float y, bool shift);
// A scroll while the view is on: up brings the rig closer, down draws it
// back, within its distances; smaller scrolls than this are ignored. True
// when taken (every scroll is the view's while it is on).
inline constexpr float kRtsScrollMin = 0.02f;
inline constexpr float kRtsDistancePerScroll_m = 3.5f;
bool handle_rts_scroll(const RtsViewApp& a, float scroll);
// A pan key (W, A, S, D) going down or up while the view is on; true when taken.
bool handle_rts_pan_key(const RtsViewApp& a, int32_t key, bool down);
// The frame, before the world build, with the last frame's view: the
// panning, the cursor ground point, the hovered building, the placement
// preview, and the glide (which keeps running after leaving the view).
void step_rts_view_frame(const RtsViewApp& a, float dt, const Mat4& view_projection, float view_w, float view_h,
                         bool zero_to_one_depth);
// The world build's hooks: the camera mixed toward the overhead pose by the
// glide, and the placement ghost added to the batch.
bool rts_camera_gliding(const RtsViewApp& a);
// The view on, its glide into the overhead pose over and its focus at rest
// on the ground under it: the view a click picks through stays put.
bool rts_view_settled(const RtsViewApp& a);
// Past a quarter of the glide the camera no longer follows the warrior: its
// focus flag is cleared.
void blend_rts_camera(const RtsViewApp& a, Vec3& eye, Vec3& target, bool& focus_valid);
void add_rts_building_placement_ghost(MeshBatch& target, const procgen::BuildingSpec& spec, bool valid, float time);

}  // namespace tw
