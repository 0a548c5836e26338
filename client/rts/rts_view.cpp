/*
 * Runs the RTS command view: decides who may enter, turns keys and mouse into selection changes,
 * camera moves and orders, and advances the view each frame. Card actions and smart orders come
 * back as an outcome that rv_apply carries out. step_rts_view_frame stores the view projection,
 * the view size and the ground point under the cursor in the shared RtsUiState, and the mouse
 * handlers read them from there, so a click acts on what the last step saw. Leaving the view
 * resets the modes but keeps the selection, except when a region change forces it.
 */
#include "client/rts/rts_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "client/session/session.h"
#include "client/world/world_requests.h"
#include "client/mesh/batch/mesh_batch.h"
#include "client/mesh/buildings/building_mesh.h"
#include "client/platform/app.h"
#include "client/rts/rts_ghost.h"
#include "shared/collision/building_layout.h"
#include "shared/collision/island_building_obstacles.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/scene/ground_queries.h"

namespace tw {

namespace {

constexpr uint8_t kRvPhaseWarTable = 23;
constexpr uint8_t kRvFortressSiege = 1u << 2, kRvFortressCleared = 1u << 1;
constexpr float kRvDefaultFocusZ = 4.0f;
constexpr float kRvDefaultHealth = 100.0f;
constexpr uint8_t kIslandActionRingBell = 1;
// Relies on the letter key codes running in order from A, so 'D' is kKeyA + 3.
constexpr int32_t rv_letter(char c) { return app::kKeyA + (c - 'A'); }
const ImVec4 kRvEnterColour{0.42f, 0.96f, 0.58f, 1.0f};
const ImVec4 kRvGroupColour{0.58f, 0.96f, 0.68f, 1.0f};
const ImVec4 kRvSnapBackColour{1.0f, 0.3f, 0.24f, 1.0f};
// Margin added around a building's larger half extent, for both hovering and clicking.
constexpr float kRvBuildingPickExtra_m = 0.85f;

ImVec4 rv_colour(const rts::FeedLine& f) { return ImVec4{f.r, f.g, f.b, 1.0f}; }

// Null while no snapshot is held, so callers must either check it or hand it to something that
// accepts null, as collect_selectable_units does.
const WorldSnapshotMsg* rv_snapshot(const RtsViewApp& a) {
    return a.session.current.held ? &a.session.current.snapshot : nullptr;
}

bool rv_local_play(const RtsViewApp& a) { return a.session.sandbox || is_loopback_host(a.session.server_host); }

// Carries out what a card action or smart order decided. Commands are dropped until the session is
// welcomed, while the feed lines are shown either way.
void rv_apply(const RtsViewApp& a, const rts::CardOutcome& o) {
    for (const IslandRtsCommandMsg& m : o.commands) {
        if (a.session.welcomed) send_message(a.session, serialize_island_rts_command(m), true);
    }
    if (o.ring_bell) {
        PersonalIslandActionMsg m;
        m.action = kIslandActionRingBell;
        m.target_id = a.session.player_id;
        send_personal_island_action(a.session, m);
    }
    for (const rts::FeedLine& f : o.feed) a.push_feed(f.text, rv_colour(f));
    RtsUiState& r = a.rts;
    // Off is handled before on, so an outcome that carries both ends with placement active and the
    // new kind.
    if (o.placement_off) r.placement.active = false;
    if (o.placement_on) {
        r.placement.active = true;
        r.placement.kind = o.placement_kind;
    }
    if (o.set_masonry) r.placement.masonry_toggle = o.masonry;
    // A negative pending order or page means leave the present one as it is.
    if (o.pending_order >= 0) r.pending_order = static_cast<uint8_t>(o.pending_order);
    if (o.page >= 0) r.card.page = static_cast<uint8_t>(o.page);
    if (o.clear_selected_building) r.selection.selected_building = 0;
    // Leaving comes last because it resets the page, the placement and the pending order, and so
    // overrides what was set above.
    if (o.exit_view) exit_rts_command_view(a, false);
}

// Shared by entering and leaving. The selection, the control groups, the placement yaw and the
// masonry toggle are not touched and carry over to the next visit.
void rv_reset_modes(RtsUiState& r) {
    r.marquee.active = false;
    r.card.page = 0;
    r.placement.active = false;
    r.pending_order = rts::kGroundOrderNone;
}

}  // namespace

// Local play opens both island arenas and the hub without further checks. Otherwise the fortress
// needs a valid predicted state with a guild, and the personal island a held snapshot whose owner
// is 0 or the player: owner 7 refuses player 9. The hub is refused outside local play.
bool may_command_island(const IslandCommandFacts& f) {
    const bool island_arena = f.arena == ArenaId::GuildFortress || f.arena == ArenaId::PersonalIsland;
    if (f.local_play && (island_arena || f.arena == ArenaId::GraveyardHub)) return true;
    if (f.arena == ArenaId::GuildFortress) return f.own_valid && f.own_guild != 0;
    if (f.arena == ArenaId::PersonalIsland)
        return f.snapshot_held && (f.island_owner == 0 || f.island_owner == f.player_id);
    return false;
}

IslandCommandFacts island_command_facts(const RtsViewApp& a) {
    const ClientSession& s = a.session;
    IslandCommandFacts f;
    f.local_play = rv_local_play(a);
    f.arena = s.tuning.arena;
    f.own_valid = s.pred.valid;
    // Guild and owner fall back to 0 when their source is absent. For the owner 0 also means free
    // to command, which is why may_command_island tests snapshot_held before it.
    f.own_guild = s.pred.valid ? s.pred.state.guild_id : 0;
    f.snapshot_held = s.current.held;
    f.island_owner = s.current.held ? s.current.snapshot.personal_island.owner_id : 0;
    f.player_id = s.player_id;
    return f;
}

bool fortress_siege_active(const ClientSession& s) {
    if (!s.current.held) return false;
    const uint8_t f = s.current.snapshot.fortress_flags;
    // The cleared bit overrides the siege bit: flags of 4 mean a siege, 6 do not. The raiders flag
    // counts by itself, whatever these two bits say.
    return ((f & kRvFortressSiege) != 0 && (f & kRvFortressCleared) == 0) || rts::island_raiders_flag(s.current.snapshot);
}

bool can_enter_rts_command_view(const RtsViewApp& a) {
    const ClientSession& s = a.session;
    if (!s.welcomed || a.tome_open || a.vr_stereo_preview || a.openxr_requested || a.pocket_mode) return false;
    const IslandCommandFacts facts = island_command_facts(a);
    if (!may_command_island(facts)) return false;
    // Outside local play a besieged or raided fortress admits only its
    // war-room commander.
    if (facts.local_play || facts.arena != ArenaId::GuildFortress || !s.current.held) return true;
    // Reached only for a remote fortress with a snapshot held. In peace anyone who passed the
    // checks above may enter; under siege only a player whose predicted phase is the war table.
    return !fortress_siege_active(s) || cf::phase_u8(s.pred.state) == kRvPhaseWarTable;
}

// Does nothing when entry is refused. The map bounds are set before the focus, because clamp_x and
// clamp_z work from them.
void enter_rts_command_view(const RtsViewApp& a) {
    if (!can_enter_rts_command_view(a)) return;
    RtsUiState& r = a.rts;
    r.rig.active = true;
    r.rig.yaw = 0.0f;
    if (session_current_arena(a.session) == ArenaId::GraveyardHub) {
        r.rig.min_x = r.rig.min_z = -rts::kHubBound;
        r.rig.max_x = r.rig.max_z = rts::kHubBound;
    } else {
        r.rig.min_x = -rts::kIslandBoundX;
        r.rig.max_x = rts::kIslandBoundX;
        r.rig.min_z = rts::kIslandBoundZMin;
        r.rig.max_z = rts::kIslandBoundZMax;
    }
    const bool valid = a.session.pred.valid;
    const Vec3 p = a.session.pred.state.pos;
    // The camera starts over the predicted warrior, pulled inside the bounds. Without a valid
    // prediction it starts at x 0, height 0 and z 4.
    r.rig.focus = {r.rig.clamp_x(valid ? p.x : 0.0f), valid ? p.y : 0.0f, r.rig.clamp_z(valid ? p.z : kRvDefaultFocusZ)};
    r.rig.height = r.rig.clamped_height();
    rv_reset_modes(r);
    // Seeds the snap-back test with the present health, so an injury taken before entering does
    // not throw the player straight out again.
    r.previous_health = valid ? a.session.pred.state.hp : kRvDefaultHealth;
    a.rts_view = true;
    a.release_all_input();
    a.set_mouse_lock(false);
    a.push_feed(kRtsEnterLine, kRvEnterColour);
}

// Tells whether the warrior's state must end the view: one of three phases, or health lost since
// the last check.
bool rts_snap_back_due(float previous_health, float health, CombatPhase phase) {
    if (phase == CombatPhase::Shattered || phase == CombatPhase::Downed || phase == CombatPhase::Reassembling)
        return true;
    // Only a fall larger than the threshold counts; healing and small losses do not. A previous
    // health of 0 or less switches the test off, which is how the -1 set on leaving works.
    return previous_health > 0.0f && previous_health > health + kRtsSnapBackHealthDrop;
}

// An instant exit zeroes the blend and cuts to the warrior's camera; otherwise the blend stays and
// later frames glide back. Calling it with the view already off is allowed and still resets the
// modes.
void exit_rts_command_view(const RtsViewApp& a, bool instant) {
    RtsUiState& r = a.rts;
    // Must be read before the blend and the active flag are cleared below, or the input release
    // and mouse lock would never run.
    const bool was_on = r.rig.active || r.rig.blend > 0.0f;
    if (instant) r.rig.blend = 0.0f;
    r.rig.active = false;
    rv_reset_modes(r);
    r.previous_health = -1.0f;
    a.rts_view = false;
    if (!was_on) return;
    a.release_all_input();
    // The mouse is locked again only if the session is live and none of these panels is open,
    // since they need a free pointer.
    if (a.session.welcomed && !a.tome_open && !a.combat_manual_open && !a.support_modal_open &&
        !a.account_auth_open && !a.touch_preview[0])
        a.set_mouse_lock(true);
}

// Built from the state at the time of the call, so the result goes stale as soon as the selection
// or the snapshot changes.
rts::CommandCardContext build_client_rts_card_context(const RtsViewApp& a) {
    return rts::build_card_context(rv_snapshot(a), a.rts.selection.selection, a.rts.selection.selected_building,
                                   session_current_arena(a.session));
}

void execute_rts_card_slot_action(const RtsViewApp& a, const rts::CommandCardSlot& slot, bool shift) {
    rts::RtsOrderState st;
    st.selection = a.rts.selection.selection;
    st.selected_building = a.rts.selection.selected_building;
    // The bell is offered only on a personal island, in a welcomed session outside pocket mode.
    st.bell_allowed = !a.pocket_mode && a.session.welcomed && a.session.tuning.arena == ArenaId::PersonalIsland;
    rv_apply(a, rts::execute_card_slot_action(slot, shift, st));
}

// A plain right click passes kGroundOrderNone as the mode; a click that completes a pending order
// passes that order.
void issue_client_rts_smart_order(const RtsViewApp& a, const Vec3& ground, uint8_t mode) {
    rts::SmartOrderContext c;
    c.snapshot = rv_snapshot(a);
    c.selection = a.rts.selection.selection;
    c.own_entity = a.session.entity_id;
    c.player_id = a.session.player_id;
    c.in_fortress = a.session.welcomed && a.session.tuning.arena == ArenaId::GuildFortress && !a.pocket_mode;
    // The guild is given only inside the fortress and with a valid prediction; everywhere else it
    // is 0.
    c.own_guild = c.in_fortress && a.session.pred.valid ? a.session.pred.state.guild_id : 0;
    rv_apply(a, rts::issue_smart_order(c, ground, mode));
}

// The feed line is shown whether or not a command went out, so a refusal can be explained to the
// player. Placement goes on until the result asks for its end, which also returns the card to its
// first page.
void confirm_rts_placement(const RtsViewApp& a, bool shift) {
    const rts::PlacementConfirm c = rts::confirm_placement(a.rts.placement, shift);
    if (c.send && a.session.welcomed) send_message(a.session, serialize_island_rts_command(c.command), true);
    a.push_feed(c.feed.text, rv_colour(c.feed));
    if (c.end_placement) {
        a.rts.placement.active = false;
        a.rts.card.page = 0;
    }
}

// Returns true when the key was used up. The order of the tests matters: the view's own keys come
// before the card hotkeys, so R turns the ghost during placement and reaches the card at other
// times.
bool handle_rts_key(const RtsViewApp& a, int32_t key, bool shift, bool ctrl) {
    RtsUiState& r = a.rts;
    if (!r.rig.active) return false;
    if (key == rv_letter('O') && !shift) {
        exit_rts_command_view(a, false);
        return true;
    }
    // Escape undoes one layer at a time. With a placement active on a later card page, the first
    // press ends the placement, the second returns to page 0 and the third leaves the view.
    if (key == app::kKeyEscape) {
        if (r.placement.active || r.pending_order != rts::kGroundOrderNone) {
            r.placement.active = false;
            r.pending_order = rts::kGroundOrderNone;
        } else if (r.card.page != 0) {
            r.card.page = 0;
        } else {
            exit_rts_command_view(a, false);
        }
        return true;
    }
    if (key == rv_letter('M') && shift) {
        exit_rts_command_view(a, false);
        return true;
    }
    // Tab is used up even when there is no placement to toggle.
    if (key == app::kKeyTab) {
        if (r.placement.active) r.placement.masonry_toggle = !r.placement.masonry_toggle;
        return true;
    }
    if (key == rv_letter('R') && r.placement.active) {
        r.placement.yaw = rts::rotate_placement_yaw_step(r.placement.yaw, !shift);
        return true;
    }
    if (key >= app::kKey1 && key <= app::kKey9) {
        // Groups count from 0 but are shown from 1: key 3 handles group 2 and the feed says [3].
        const size_t g = static_cast<size_t>(key - app::kKey1);
        if (ctrl) {
            r.selection.assign_control_group(g);
            a.push_feed("Assigned Control Group [" + std::to_string(g + 1) + "]", kRvGroupColour);
        } else {
            // Recalling also drops units that are no longer in the snapshot's list. The first tap
            // only selects; a second within the window moves the camera to the middle of the
            // group.
            const rts::RecallResult rr = r.selection.recall_control_group(
                g, a.client_clock, rts::collect_selectable_units(rv_snapshot(a)), rts::kDoubleTapS);
            if (rr.double_tap) r.rig.jump_to_xz(rr.centroid.x, rr.centroid.z, rr.centroid.y);
        }
        return true;
    }
    if (key >= app::kKeyA && key <= app::kKeyZ) {
        const char letter = static_cast<char>('A' + (key - app::kKeyA));
        // These four letters steer the camera through handle_rts_pan_key, so they are used up here
        // and never fire a card slot.
        if (letter == 'A' || letter == 'D' || letter == 'S' || letter == 'W') return true;
        if (letter == 'O' && !shift) return true;
        // The card is worked out afresh for each press, so the hotkey matches the present
        // selection and page.
        const rts::CommandCard card = r.card.evaluate_slots(build_client_rts_card_context(a));
        const int slot = r.card.find_slot_by_hotkey(card, letter);
        if (slot >= 0) execute_rts_card_slot_action(a, card[static_cast<size_t>(slot)], shift);
        return true;
    }
    return false;
}

// A left press confirms a placement, completes a pending order or starts a marquee, in that order,
// and the release finishes the marquee. Returns true for all left and right events while the view
// is active.
bool handle_rts_mouse(const RtsViewApp& a, int button, bool down, float x, float y, bool shift) {
    RtsUiState& r = a.rts;
    if (!r.rig.active) return false;
    const bool left = button == app::kMouseLeft, right = button == app::kMouseRight;
    if (down && left) {
        if (r.placement.active) {
            confirm_rts_placement(a, shift);
        } else if (r.pending_order != rts::kGroundOrderNone && r.placement.ground_known) {
            issue_client_rts_smart_order(a, r.placement.ground, r.pending_order);
            r.pending_order = rts::kGroundOrderNone;
        } else {
            // Starts as a box without size. Whether it was a click or a drag is decided on
            // release. A press also comes here while an order is pending but no ground is known
            // under the cursor; the order then stays pending.
            r.marquee = {true, x, y, x, y};
        }
        return true;
    }
    if (down && right) {
        // A right press first cancels a placement or pending order and sends nothing; only a press
        // with neither gives a smart order.
        if (r.placement.active || r.pending_order != rts::kGroundOrderNone) {
            r.placement.active = false;
            r.pending_order = rts::kGroundOrderNone;
        } else if (r.placement.ground_known) {
            issue_client_rts_smart_order(a, r.placement.ground, rts::kGroundOrderNone);
        }
        return true;
    }
    if (!down && left && r.marquee.active) {
        // Takes the release point itself as the last corner, as the pointer may have moved since
        // the last frame.
        r.marquee.x1 = x;
        r.marquee.y1 = y;
        const std::vector<rts::SelectableUnitView> units = rts::collect_selectable_units(rv_snapshot(a));
        const Mat4& vp = r.view_projection;
        if (r.marquee.is_drag(rts::kMarqueeDragPx)) {
            r.selection.select_in_marquee(r.marquee, vp, r.view_w, r.view_h, units, shift);
        } else if (r.selection.select_click_at_screen(x, y, vp, r.view_w, r.view_h, units, shift, a.client_clock,
                                                      rts::kSameRoleRadius_m, rts::kDoubleClickS) == 0 &&
                   !shift) {
            // Reached by a plain click that hit no unit; the units are already deselected. The
            // click may now pick a building instead, and on empty ground nothing stays selected.
            r.selection.selected_building = 0;
            const WorldSnapshotMsg* snap = rv_snapshot(a);
            if (r.placement.ground_known && snap != nullptr) {
                for (const DestructibleBuildingNet& b : snap->destructible_buildings) {
                    if (b.material == 2) continue;
                    // Same test as in rv_building_at, and the two must stay alike so that the
                    // building highlighted is the one a click selects. The first match in snapshot
                    // order wins.
                    const float reach = std::max(b.half_extents.x, b.half_extents.z) + kRvBuildingPickExtra_m;
                    if (std::hypot(b.position.x - r.placement.ground.x, b.position.z - r.placement.ground.z) > reach)
                        continue;
                    r.selection.selected_building = b.id;
                    r.selection.selection.clear();
                    break;
                }
            }
        }
        r.marquee.active = false;
        return true;
    }
    return left || right;
}

// Scrolling up lowers the camera. The step starts from the clamped height and is clamped again, so
// extra scrolling at a limit does not build up. A tiny or non-finite scroll changes nothing but is
// still used up.
bool handle_rts_scroll(const RtsViewApp& a, float scroll) {
    rts::RtsCameraRig& rig = a.rts.rig;
    if (!rig.active) return false;
    if (std::isfinite(scroll) && std::fabs(scroll) > kRtsScrollMin)
        rig.height = std::clamp(rig.clamped_height() - kRtsDistancePerScroll_m * scroll, rig.min_height, rig.max_height);
    return true;
}

// Keeps a bit set from press to release; step_rts_view_frame reads the bits each frame and clears
// them while the view is off. Keys that do not pan return false.
bool handle_rts_pan_key(const RtsViewApp& a, int32_t key, bool down) {
    if (!a.rts.rig.active) return false;
    uint8_t bit = 0;
    if (key == rv_letter('W') || key == app::kKeyUp) bit = kPanForward;
    else if (key == rv_letter('A') || key == app::kKeyLeft) bit = kPanLeft;
    else if (key == rv_letter('S') || key == app::kKeyDown) bit = kPanBack;
    else if (key == rv_letter('D') || key == app::kKeyRight) bit = kPanRight;
    if (bit == 0) return false;
    a.rts.pan_keys = static_cast<uint8_t>(down ? (a.rts.pan_keys | bit) : (a.rts.pan_keys & ~bit));
    return true;
}

namespace {

// Gives 1, 0 or -1; opposite directions held together cancel out.
float rv_axis(uint8_t keys, uint8_t plus, uint8_t minus) {
    return ((keys & plus) != 0 ? 1.0f : 0.0f) - ((keys & minus) != 0 ? 1.0f : 0.0f);
}

// The height the view's focus eases toward: the ground under it, never
// below the sea.
float rv_focus_rest_height(const RtsViewApp& a) {
    const Vec3& f = a.rts.rig.focus;
    const float ground = sample_island_rts_terrain_height(
        a.session.level.layout_present ? &a.session.level.layout : nullptr, session_current_arena(a.session), f.x, f.z);
    // A non-finite height is passed on as it is so callers can tell the ground is unknown. Without
    // the check, minus infinity would come out as 0 and look like sea level.
    return std::isfinite(ground) ? std::max(ground, 0.0f) : ground;
}

// Returns the first building whose reach covers the point, or 0. The reach is a circle around the
// centre: half extents of 3 and 1 give 3.85 m in every direction, also past the short side.
uint16_t rv_building_at(const WorldSnapshotMsg* snap, const Vec3& p) {
    if (snap == nullptr) return 0;
    for (const DestructibleBuildingNet& b : snap->destructible_buildings) {
        if (b.material == 2) continue;
        const float reach = std::max(b.half_extents.x, b.half_extents.z) + kRvBuildingPickExtra_m;
        if (std::hypot(b.position.x - p.x, b.position.z - p.z) <= reach) return b.id;
    }
    return 0;
}

// The view commands the guild fortress and the personal island, and the
// hub in local play; anywhere else (a voyage or a region change carried the
// warrior off with it up) it lets go of the camera at once.
bool rts_view_region_allowed(const RtsViewApp& a) {
    const ArenaId arena = session_current_arena(a.session);
    if (arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland) return true;
    return arena == ArenaId::GraveyardHub && (a.session.solo || rv_local_play(a));
}

// Closes a share of the gap each frame: with rate times dt at 0.25, a gap of 4 m shrinks to 3 m.
// The cap of 1 makes a long frame land on the ground instead of overshooting. Unknown ground
// leaves the height alone.
void rv_ease_focus_height(const RtsViewApp& a, float dt) {
    const float ground = rv_focus_rest_height(a);
    if (std::isfinite(ground) && dt > 0.0f)
        a.rts.rig.focus.y += (ground - a.rts.rig.focus.y) * std::min(1.0f, kRtsFocusEaseRate * dt);
}

}  // namespace

// Advances the view by one frame, in an order that matters: region check, snap-back, camera
// controls, focus height, pose, then the ground under the cursor and the ghost that stands on it.
// Also needed while the view is off, since the glide back to the warrior runs here.
void step_rts_view_frame(const RtsViewApp& a, float dt, const Mat4& vp, float vw, float vh, bool zero_to_one) {
    RtsUiState& r = a.rts;
    r.ghost_shown = false;
    if (!a.tome_open && r.rig.far_view() && !rts_view_region_allowed(a)) {
        exit_rts_command_view(a, true);
        // The ids belong to the region just left and could match other units or buildings in the
        // next one, so they are dropped.
        r.selection.selection.clear();
        r.selection.selected_building = 0;
    }
    if (!r.rig.active) {
        r.pan_keys = 0;
        r.hovered_building = 0;
        if (r.rig.far_view()) rv_ease_focus_height(a, dt);
        Vec3 e{}, t{};
        // Only the advance of the blend is wanted here, so the pose goes into throwaway vectors;
        // blend_rts_camera works out the real one.
        r.rig.step_and_blend_pose(dt, e, t, e, t);  // the glide back runs on
        return;
    }
    // Kept for the mouse handlers, which run outside this function and project units with these
    // values.
    r.view_projection = vp;
    r.view_w = vw;
    r.view_h = vh;
    if (a.session.pred.valid) {
        const CombatantState& me = a.session.pred.state;
        // Compared before previous_health is updated, so the fall is measured from one frame to
        // the next. A snap-back is not instant, and the camera glides home.
        if (rts_snap_back_due(r.previous_health, me.hp, me.phase)) {
            exit_rts_command_view(a, false);
            a.push_feed(kRtsSnapBackLine, kRvSnapBackColour);
            return;
        }
        r.previous_health = me.hp;
    }
    const float move_x = rv_axis(r.pan_keys, kPanRight, kPanLeft), move_y = rv_axis(r.pan_keys, kPanForward, kPanBack);
    r.rig.step_controls(dt, move_x, move_y, a.mouse_x_pt, a.mouse_y_pt, vw, vh,
                        !r.marquee.active && !a.interface_owns_mouse);
    if (r.marquee.active) {
        // The open corner follows the pointer while the button is held.
        r.marquee.x1 = a.mouse_x_pt;
        r.marquee.y1 = a.mouse_y_pt;
    }
    const ArenaId arena = session_current_arena(a.session);
    const ProcgenLayout* layout = a.session.level.layout_present ? &a.session.level.layout : nullptr;
    // One height lookup serves both the cursor ray and the placement preview, so the ghost is
    // judged against the same ground the cursor hit.
    const auto height = [layout, arena](float x, float z) { return sample_island_rts_terrain_height(layout, arena, x, z); };
    // The focus height eases toward the ground under it.
    rv_ease_focus_height(a, dt);
    Vec3 e{}, t{};
    r.rig.step_and_blend_pose(dt, e, t, e, t);
    // The hub takes foundations from a solo player or on a local sandbox
    // server alone: only there does its cursor find ground for a ghost.
    const bool hub_builds = a.session.solo || a.session.sandbox;
    const bool ground_arena = arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland ||
                              (arena == ArenaId::GraveyardHub && hub_builds);
    if (!ground_arena) return;
    Mat4 inv;
    // Cleared first, so a matrix that cannot be inverted or a ray that meets no ground leaves it
    // false, and clicks do not act on an old point.
    r.placement.ground_known = false;
    if (rts::invert_mat4(vp, inv)) {
        const rts::ScreenRay ray = rts::unproject_screen_ray_inv_vp(a.mouse_x_pt, a.mouse_y_pt, vw, vh, inv, zero_to_one);
        r.placement.ground_known = rts::cursor_ground_point(ray, height, r.placement.ground);
    }
    const WorldSnapshotMsg* snap = rv_snapshot(a);
    r.hovered_building = r.placement.ground_known ? rv_building_at(snap, r.placement.ground) : 0;
    if (r.placement.active && r.placement.ground_known) {
        // The buildings the player sees: the drawn snapshot's, else the newest.
        const WorldSnapshotMsg* seen = a.drawn_snapshot != nullptr ? a.drawn_snapshot : snap;
        const std::vector<rts::PlacementObstacle2D> obstacles =
            seen != nullptr ? collect_island_building_obstacles(arena, a.session.level.desc.seed,
                                                                seen->destructible_buildings, 0)
                            : std::vector<rts::PlacementObstacle2D>{};
        r.ghost_spec = rts::preview_placement(r.placement, arena, build_client_rts_card_context(a), obstacles, height,
                                              static_cast<float>(a.client_clock));
        // Set only once a fresh ghost_spec is ready. The flag is cleared at the top of each step,
        // so a ghost never outlasts the frame it was worked out for.
        r.ghost_shown = true;
    }
}

// Stays true after leaving until the glide back has brought the blend down to 0.
bool rts_camera_gliding(const RtsViewApp& a) { return a.rts.rig.active || a.rts.rig.blend > 0.0f; }

// True once the camera is fully blended in and its focus lies close enough to its resting height.
// Unknown ground counts as not settled.
bool rts_view_settled(const RtsViewApp& a) {
    const rts::RtsCameraRig& rig = a.rts.rig;
    const float rest = rv_focus_rest_height(a);
    return rig.active && rig.blend >= 1.0f && std::isfinite(rest) && std::fabs(rig.focus.y - rest) <= kRtsFocusRest_m;
}

void blend_rts_camera(const RtsViewApp& a, Vec3& eye, Vec3& target, bool& focus_valid) {
    // Copies are needed because eye and target are both the warrior's pose going in and the
    // blended pose coming out.
    const Vec3 warrior_eye = eye, warrior_target = target;
    // A time step of 0 reads the pose without moving the blend, which step_rts_view_frame has
    // already advanced.
    a.rts.rig.step_and_blend_pose(0.0f, warrior_eye, warrior_target, eye, target);
    // Only ever switches focus off; a caller's false is never turned back to true.
    if (a.rts.rig.blend > rts::kRigFocusOffBlend) focus_valid = false;
}

void add_rts_building_placement_ghost(MeshBatch& target, const procgen::BuildingSpec& spec, bool valid, float time) {
    // Works on a copy with the damage state overwritten, so the ghost is drawn whole and finished
    // whatever state the given spec carries.
    procgen::BuildingSpec whole = spec;
    whole.damage.part_levels = rts::kGhostAllPartsIntact;
    whole.damage.burning_mask = 0;
    whole.damage.build_progress = rts::kGhostConstructionComplete;
    whole.damage.integrity_hp = rts::kGhostIntegrityHp;
    // The building's own mesh, as it will stand once raised, at no coarser
    // detail than level 1.
    MeshBatch ghost;
    // The ghost borrows the target's libraries by pointer and lives only within this call. Its own
    // batch keeps its vertices apart from those the target already holds.
    ghost.skeleton_library = &target.skeletons();
    ghost.kit_library = &target.kits();
    ghost.detail_tier = std::max(target.detail_tier, rts::kGhostMinDetailTier);
    ghost.high_detail = target.high_detail;
    procgen::emit_building(ghost, whole);
    // The 64-bit budget is capped at the largest int before the cast, as a larger value would not
    // fit.
    const int limit = static_cast<int>(std::min<uint64_t>(target.vertex_budget, std::numeric_limits<int>::max()));
    // The range is closed only if the ghost was appended.
    if (rts::append_placement_ghost(ghost.vertices, target.vertices, limit, valid, time))
        target.close_range(false, true);
}

}  // namespace tw
