/*
 * Reads the act tool's JSON arguments key by key and turns them into direct changes to ClientApp
 * or into server messages appended to an outbox, which send_agent_outbox later sends in the same
 * order. An absent key leaves its state alone, so one call can mix unrelated keys. Rights are
 * checked in the act_gm_* functions and not in the helpers below them: most keys need the sandbox,
 * some a capability bit, and the race, the graphics tier and the pocket keys are tested for
 * neither here. A scene works in two halves, the request that has the server build it and the
 * local camera and inventory state that frames it.
 */
#include "client/qa/agent_gm_actions.h"

#include "client/qa/agent_json.h"
#include "client/qa/agent_state.h"
#include "client/qa/agent_tools.h"
#include "client/main/callbacks.h"
#include "client/main/client_app.h"
#include "client/main/command_line.h"
#include "client/main/frame.h"
#include "client/main/input_routing.h"
#include "client/platform/app.h"
#include "client/platform/platform_glue.h"
#include "shared/character/equipment.h"
#include "shared/character/ship_frames.h"
#include "shared/scene/marine_fauna.h"
#include "shared/world/graveyard_cavern.h"
#include "shared/world/spline.h"

#include <algorithm>
#include <cmath>

namespace tw {

using qa::extract_json_bool;
using qa::extract_json_number;
using qa::extract_json_raw_value;
using qa::extract_json_string;

namespace {

// Truncation toward zero into a range (the act tool's reading of numbers).
int gm_int(float v, int lo, int hi) { return static_cast<int>(std::clamp(std::trunc(v), float(lo), float(hi))); }

// Scene arguments outside the ordinary 1 to 3. gm_martial_scene passes them on unclamped and gives
// each its own first-person view.
constexpr uint8_t kGmMartialCloseUp = 62, kGmMartialFirstPerson = 63;
constexpr int kGmMaxStratum = 12;
constexpr float kGmTurntablePitchLimit = 1.3f;
constexpr float kGmTurntableZoomMin = 0.55f, kGmTurntableZoomMax = 2.45f;
// This is 0xF000. gm_turntable takes only ids strictly above it, so 61441 is the first one tried.
constexpr uint16_t kGmBuiltinDefBase = 61440;
// Time step handed to the touch controller for staged moves, which all happen inside one call with
// no real frame between them.
constexpr float kGmTouchStep_s = 0.016f;
// Two different ids, so the stick and the blade count as two fingers held at once.
constexpr uint64_t kGmShowcaseStickTouch = 101, kGmShowcaseBladeTouch = 202;
constexpr SafeAreaInsets kGmShowcaseInsets{32.0f, 0.0f, 32.0f, 12.0f};
constexpr uint64_t kGmWhaleSeaSeed = 0x86B4AA00D00D0001ull;
constexpr float kGmPreviewRefresh_hz = 120.0f;
constexpr uint8_t kGmPreviewFoveation = 2;
constexpr int32_t kGmPreviewSamples = 4;
constexpr std::string_view kGmVfxWadeRipple = "wade_ripple", kGmVfxBoneBlock = "bone_block";

// The items the staging keys put on show: (category, kind, slot, count, definition id).
constexpr InventoryItem kGmStagedHalberd{1, 17, 0, 1, 61511, 0x07A1};  // with its own roll seed
constexpr InventoryItem kGmStagedGoods{4, 0, 0, 14, 61485, 0};
constexpr InventoryItem kGmMenagerieRelic{5, 3, 0, 1, 61524, 0};
constexpr InventoryItem kGmGothicChest{3, 4, 0x81, 1, 61464, 0};
constexpr uint8_t kGmDragSourceSlot = 10;  // the bag and vault grid
constexpr uint8_t kGmDragToChest = 2, kGmDragToMainHand = 7;

// The sandbox grants every capability. Elsewhere a bit counts only once the session has been
// welcomed, whatever session_caps holds before that.
bool gm_capability(const ClientApp& a, uint8_t bit) {
    return agent_sandbox(a) || (a.session.welcomed && (a.session.session_caps & bit) != 0);
}

// An admin message with the last welcome's tuning and body profile.
AdminTuningMsg gm_admin(const ClientApp& a, AdminCommand op) {
    // Every command carries a full tuning and body record, so it repeats the values of the last
    // welcome beside the one thing it asks for. param keeps the message's own default unless the
    // caller sets it.
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(op);
    m.tuning = a.session.tuning;
    m.anatomy = a.session.anatomy;
    m.bots_aggressive = a.bots_aggressive;
    return m;
}

// An admin message with the built-in record (the default tuning and body,
// bots aggressive) in place of the welcome's.
AdminTuningMsg gm_admin_fixed(AdminCommand op, uint8_t param) {
    AdminTuningMsg m;
    m.command = static_cast<uint8_t>(op);
    m.tuning = ReraTuning{};
    m.anatomy = AnatomyProfile{};
    m.bots_aggressive = true;
    m.param = param;
    return m;
}

// Which fields matter depends on the action. Merchant gear uses choice, target kind and slot, with
// a weapon's element code in store; a bag item uses index as its vault position; a gothic slot
// uses store for the set and index for the slot.
EquipActionMsg gm_equip(uint8_t action, uint8_t choice, uint8_t target_kind = 0, uint8_t target_slot = 0,
                        uint8_t store = 0, uint16_t index = 0) {
    EquipActionMsg m;
    m.action = action;
    m.choice = choice;
    m.target_kind = target_kind;
    m.target_slot = target_slot;
    m.store = store;
    m.index = index;
    return m;
}

// Angles are in radians. The wanted aim, the applied aim and the predicted warrior's aim are
// written together, so the view jumps at once and no difference is left between them to be caught
// up.
void gm_view(ClientApp& a, float yaw, float pitch) {
    a.aim_yaw = a.aim_applied_yaw = yaw;
    a.aim_pitch = a.aim_applied_pitch = pitch;
    a.session.pred.aim_yaw = yaw;
    a.session.pred.aim_pitch = pitch;
}

// The flag lives both in the app and in the session's agent state; raise them together so the two
// agree.
void gm_aim_override(ClientApp& a) {
    a.qa_act_drive = true;
    a.session.agent.act_drive = true;
}

// The feed empties and the result banner showing now goes with it.
void gm_clear_feed(ClientApp& a) {
    a.feed.clear();
    a.session.panels.banner.seconds = 0.0f;
}

// Rows 11-13.
void gm_teleport(ClientApp& a, std::string_view args, AgentOutbox& out) {
    const std::string obj = extract_json_raw_value(args, "teleport");
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // All three coordinates are required. An array, a string or an object lacking one of them
    // sends nothing and leaves the predicted warrior where it is.
    if (obj.empty() || obj.front() != '{' || !extract_json_number(obj, "x", x) || !extract_json_number(obj, "y", y) ||
        !extract_json_number(obj, "z", z)) {
        return;
    }
    out.push_back(gm_teleport_request(a, Vec3{x, y, z}, a.aim_yaw));
}

// The three scenes whose argument is 1 for values below 2, else 2.
uint8_t gm_one_or_two(float v) { return v < 2.0f ? 1 : 2; }

// The value is truncated before it is compared, so 62.9 still means 62. Anything other than 62 and
// 63 is clamped: 0 becomes 1 and 61 becomes 3. Only the two special scenes touch the camera and
// the feed; 1 to 3 just send the request.
void gm_martial_scene(ClientApp& a, float v, AgentOutbox& out) {
    const float whole = std::trunc(v);
    const uint8_t arg = (whole == kGmMartialCloseUp || whole == kGmMartialFirstPerson) ? static_cast<uint8_t>(whole)
                                                                                       : static_cast<uint8_t>(gm_int(v, 1, 3));
    AdminTuningMsg m = gm_admin(a, AdminCommand::QaMartialScene);
    m.param = arg;
    out.push_back(m);
    if (arg == kGmMartialFirstPerson || arg == kGmMartialCloseUp) {
        a.third_person = false;
        gm_aim_override(a);
        if (arg == kGmMartialFirstPerson) gm_view(a, 0.18f, 0.1f);
        else gm_view(a, 0.0f, -0.45f);
        gm_clear_feed(a);
    }
}

void gm_wave3_scene(ClientApp& a, float v, AgentOutbox& out) {
    AdminTuningMsg m = gm_admin(a, AdminCommand::QaWave3Scene);
    m.param = static_cast<uint8_t>(gm_int(v, 1, 3));
    out.push_back(m);
    close_command_tome(false);
    a.third_person = true;
    gm_aim_override(a);
    // gm_int has already limited param to 1, 2 or 3, so the last branch is exactly scene 3.
    if (m.param == 1) gm_view(a, -3.04f, 0.16f);
    else if (m.param == 2) gm_view(a, yardarm_preset_yaw(), 0.28f);
    else gm_view(a, spiral_preset_yaw(), 0.2f);
}

void gm_wave6_scene(ClientApp& a, float v, AgentOutbox& out) {
    AdminTuningMsg m = gm_admin(a, AdminCommand::QaWave6Scene);
    // Calms the bots in this message only. a.bots_aggressive is unchanged, so the next gm_admin
    // message carries the client's own setting again.
    m.bots_aggressive = false;
    m.param = gm_one_or_two(v);
    out.push_back(m);
    a.third_person = true;
    gm_aim_override(a);
    gm_clear_feed(a);
    if (m.param == 1) gm_view(a, -0.6f, 0.12f);
    else gm_view(a, 0.04f, 0.02f);
}

void gm_menagerie_scene(ClientApp& a, float v, AgentOutbox& out) {
    AdminTuningMsg m = gm_admin(a, AdminCommand::QaMenagerieScene);
    m.bots_aggressive = false;
    m.param = gm_one_or_two(v);
    out.push_back(m);
    a.third_person = true;
    gm_aim_override(a);
    inv::RpgInventoryUiState& st = a.inventory_ui;
    // Scene 2 is shown inside the inventory and scene 1 in the world, so one opens the tome and
    // the other closes it and places the vanity camera.
    if (m.param == 2) {
        a.vanity_camera.distance = 0.0f;
        open_command_tome(1);
        // The relic is written straight into the selection, so the player need not own it. This
        // comes after open_command_tome so that these values stand whatever opening the tome sets.
        st.selected_item = kGmMenagerieRelic;
        st.selected_unbanked = 0;
        st.selection_valid = 1;
        st.turntable_yaw = -0.48f;
        st.turntable_pitch = -0.22f;
        st.turntable_zoom = 1.15f;
        st.paperdoll_yaw = -0.22f;
    } else {
        close_command_tome(false);
        gm_view(a, 0.7854f, -0.05f);
        a.vanity_camera = VanityCamera{2.02f, 0.14f, 0.06f};
    }
}

void gm_m126_scene(ClientApp& a, float v, AgentOutbox& out) {
    AdminTuningMsg m = gm_admin(a, AdminCommand::QaM126Scene);
    m.param = static_cast<uint8_t>(gm_int(v, 1, 3));
    out.push_back(m);
    close_command_tome(false);
    a.third_person = true;
    a.vanity_camera.distance = 0.0f;
    gm_aim_override(a);
    // Scene 2 has no fixed yaw: the animals move with the clock, so the angle is worked out for
    // the moment of the call.
    if (m.param == 1) gm_view(a, -2.5244f, 0.08f);
    else if (m.param == 2) gm_view(a, whale_preset_yaw(qa_arena(a), static_cast<float>(a.client_clock)), 0.3f);
    else gm_view(a, 3.12f, 0.02f);
}

// The key may be a boolean or a number. true sends param 0; a number sends 1 if it truncates to 1
// (1.9 does) and 0 otherwise. false fails the first test and, not being a number either, sends
// nothing.
void gm_starter_pet(const ClientApp& a, std::string_view args, AgentOutbox& out) {
    bool b = false;
    float n = 0.0f;
    AdminTuningMsg m = gm_admin(a, AdminCommand::GrantStarterPet);
    if (extract_json_bool(args, "grant_starter_pet", b) && b) {
        m.param = 0;
    } else if (extract_json_number(args, "grant_starter_pet", n)) {
        m.param = std::trunc(n) == 1.0f ? 1 : 0;
    } else {
        return;
    }
    out.push_back(m);
}

// The element code "set_element" adds to a merchant weapon: 0 without it.
uint8_t gm_element_code(std::string_view args) {
    // Codes are the element plus one, because 0 already means that the key is absent: 0 gives 1,
    // 2.5 gives 3, and 3 or more gives 4. Negative values also give 1.
    float e = 0.0f;
    if (!extract_json_number(args, "set_element", e)) return 0;
    if (e < 0.0f) return 1;
    if (e >= 3.0f) return 4;
    return static_cast<uint8_t>(std::trunc(e) + 1.0f);
}

// Weapons go to target kind 0 and offhand pieces to kind 1, and only the weapon carries an
// element. For example, merchant_weapon 30 with set_element 2 sends choice 23 and store 3.
void gm_merchant(std::string_view args, AgentOutbox& out) {
    float n = 0.0f;
    if (extract_json_number(args, "merchant_weapon", n)) {
        out.push_back(gm_equip(kEquipActMerchantGear, static_cast<uint8_t>(gm_int(n, 0, 23)), 0, 0,
                               gm_element_code(args)));
    }
    if (extract_json_number(args, "merchant_offhand", n)) {
        out.push_back(gm_equip(kEquipActMerchantGear, static_cast<uint8_t>(gm_int(n, 0, 4)), 1));
    }
}

// Row 34's gothic set: the vault's first blade and first guard go on (each
// swapped in by its vault index), then the six armour slots.
void gm_gothic_set(const ClientApp& a, AgentOutbox& out) {
    const CurrentSnapshot& cur = a.session.current;
    // The vault is known only from a held snapshot. Without one the two hand items are skipped and
    // just the six armour requests go out.
    if (cur.held) {
        const std::vector<InventoryItem>& items = cur.snapshot.vault;
        // The server is told a position in the vault, not an item, so i must be the index in the
        // snapshot's own order. The break keeps it to the first match.
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].category == 1 && items[i].subtype == 0) {
                out.push_back(gm_equip(kEquipActEquipBagItem, 0, 0, 0, 0, static_cast<uint16_t>(i)));
                break;
            }
        }
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].category == 2 && (items[i].subtype == 1 || items[i].subtype == 2)) {
                out.push_back(gm_equip(kEquipActEquipBagItem, 0, 1, 0, 0, static_cast<uint16_t>(i)));
                break;
            }
        }
    }
    // Here store names the set and index the armour slot, 0 to 5.
    for (uint16_t slot = 0; slot < 6; ++slot) out.push_back(gm_equip(kEquipActGothicSlot, 0, 0, 0, kGothicSet, slot));
}

void gm_demo_set(AgentOutbox& out) {
    struct Piece {
        uint8_t choice, kind, slot;
    };
    // One weapon (kind 0) comes first, then armour (kind 2) for slots 0x80 to 0x85: choice 4 in
    // four of them and choice 1 in 0x82 and 0x84.
    constexpr Piece kPieces[] = {{1, 0, 0},    {4, 2, 0x80}, {4, 2, 0x81}, {1, 2, 0x82},
                                 {4, 2, 0x83}, {1, 2, 0x84}, {4, 2, 0x85}};
    for (const Piece& p : kPieces) out.push_back(gm_equip(kEquipActMerchantGear, p.choice, p.kind, p.slot));
}

void gm_turntable(ClientApp& a, std::string_view args) {
    inv::RpgInventoryUiState& st = a.inventory_ui;
    float n = 0.0f;
    if (extract_json_number(args, "turntable_select_def", n)) {
        // 4294967040 is the largest float below 2^32, so large input is brought into range before
        // the cast, which would otherwise be undefined. Only the low 16 bits are then used: 127047
        // (65536 + 61511) selects 61511.
        const uint32_t id = static_cast<uint32_t>(std::trunc(std::clamp(n, 0.0f, 4294967040.0f)));
        const uint16_t low = static_cast<uint16_t>(id & 0xFFFFu);
        InventoryItem item;
        // An id that is too low or does not decode leaves the earlier selection in place.
        if (low > kGmBuiltinDefBase && decode_builtin_item_def_id(low, item)) {
            item.itemDefId = low;
            st.selected_item = item;
            st.selected_unbanked = 0;
            st.selection_valid = 1;
        }
    }
    // Yaw is taken as given since a turn may go round freely; pitch and zoom are held to the
    // turntable's limits.
    if (extract_json_number(args, "turntable_yaw", n)) st.turntable_yaw = n;
    if (extract_json_number(args, "turntable_pitch", n)) st.turntable_pitch = clampf(n, -kGmTurntablePitchLimit, kGmTurntablePitchLimit);
    if (extract_json_number(args, "turntable_zoom", n)) st.turntable_zoom = clampf(n, kGmTurntableZoomMin, kGmTurntableZoomMax);
    if (extract_json_number(args, "paperdoll_yaw", n)) st.paperdoll_yaw = n;
    if (extract_json_number(args, "qa_vanity_dist", n)) a.vanity_camera.distance = std::max(n, 0.0f);
    if (extract_json_number(args, "qa_vanity_yaw", n)) a.vanity_camera.yaw = n;
    if (extract_json_number(args, "qa_vanity_height", n)) a.vanity_camera.height = n;
}

void gm_stage_drag(ClientApp& a, std::string_view args) {
    std::string text;
    if (!extract_json_string(args, "qa_stage_drag", text)) return;
    // A staged drag is shown as the HUD's own drag: the tab lights the
    // targets that take it and draws its ghost, and never ends it.
    inv::RpgInventoryUiState& st = a.inventory_ui;
    if (text == "gothic_chest" || text == "halberd_mainhand") {
        const bool chest = text == "gothic_chest";
        st.hud_dragging = 1;
        // Starts from an empty payload so that no field of an earlier drag survives in the staged
        // one.
        st.hud_drag = inv::DragPayload{};
        st.hud_drag.origin = inv::DragOriginKind::Vault;
        st.hud_drag.source_slot = kGmDragSourceSlot;
        st.hud_drag.item = chest ? kGmGothicChest : kGmStagedHalberd;
        st.hud_ghost_slot = chest ? kGmDragToChest : kGmDragToMainHand;
    } else if (text == "none" || text == "off") {
        st.hud_dragging = 0;
        st.hud_drag = inv::DragPayload{};
    }
}

void gm_graphics_tier(ClientApp& a, float v) {
    // Fractions round down and both ends are clamped: -1 gives 0, 2.9 gives 2, 7 gives 3.
    const int tier = v < 1.0f ? 0 : v < 2.0f ? 1 : v < 3.0f ? 2 : 3;
    a.graphics.gfx_tier = tier;
    // Automatic tier changes go off, or the governor could move away from the forced tier.
    a.graphics.gfx_autofps = false;
    // A fresh governor drops the frame times measured at the old tier. Its average then starts at
    // the target of 16.67 ms, about 60 frames a second, so it begins neither too slow nor too
    // fast.
    a.fps_governor = AutoFpsGovernor{};
    a.fps_governor.tier = static_cast<uint8_t>(tier);
    a.fps_governor.smoothed_ms = kGovernorTargetFrame_ms;
    a.applied_gfx_tier = static_cast<uint8_t>(tier);
    a.render_scale = tier == 0 ? kForcedTierLowScale : 1.0f;
}

void gm_release_touches(ClientApp& a) { a.touch.reset(); }

// The stereo preview switched on at run time starts the in-process headset
// when none runs, as the start-up option does: on the window's GL context,
// the one binding this build's headset host takes. A failed start says
// nothing and leaves the preview on with the host down.
void gm_start_preview_headset(ClientApp& a) {
    // A headset that is already running is kept, so sending the key again does not start a second
    // one.
    if (a.openxr.ready()) return;
    vr::OpenXrHostConfig c;
    c.use_mock_runtime = 1;
    c.allow_mock_fallback = 1;
    c.refresh_hz = kGmPreviewRefresh_hz;
    c.foveation_preset = kGmPreviewFoveation;
    c.sample_count = kGmPreviewSamples;
    // The window's GL binding has to be in the config before init reads it.
    bind_headset_to_window_gl(c);
    a.openxr.init(c, nullptr);
}

// Shows the touch HUD in use by playing two fingers into the real touch controller: each goes down
// and is then dragged. No end event is sent, so both stay held until gm_release_touches.
void gm_blade_showcase(ClientApp& a) {
    a.touch_preview[0] = true;
    a.third_person = true;
    float l = 0, t = 0, r = 0, b = 0;
    tw_platform_get_safe_area_insets(&l, &t, &r, &b);
    if (!(l >= 1.0f) && !(r >= 1.0f)) {
        l = kGmShowcaseInsets.left, t = kGmShowcaseInsets.top, r = kGmShowcaseInsets.right, b = kGmShowcaseInsets.bottom;
    }
    auto finite_or_zero = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    // Converts the window from pixels to layout points, with the scale held to at least 1: 2400
    // pixels at scale 3 are 800 points.
    const float s = std::max(app::dpi_scale(), 1.0f);
    const float w = app::widthf() / s, h = app::heightf() / s;
    a.safe_area = limit_safe_area(finite_or_zero(l), finite_or_zero(t), finite_or_zero(r), finite_or_zero(b), w, h,
                                  false);
    const MobileHudLayout layout = compute_mobile_hud_layout(w, h, a.safe_area);
    // Earlier touches go first, since a repeated showcase uses the same two ids.
    gm_release_touches(a);
    MobileTouchController& tc = a.touch;
    const TouchVec stick{layout.stick_centre.x + 18.0f, layout.stick_centre.y - 6.0f};
    tc.touch_seen = true;
    tc.on_point_began(kGmShowcaseStickTouch, stick, layout, false);
    // Up past the stick's travel ring (the layout's sprint radius), so the
    // showcase shows the stick at full sprint.
    tc.touch_seen = true;
    // The vertical part of the drag alone is 6 points longer than the sprint radius, so it passes
    // the ring whatever radius the layout computed.
    tc.on_point_moved(kGmShowcaseStickTouch, TouchVec{stick.x + 24.0f, stick.y - (layout.sprint_radius + 6.0f)}, layout,
                      kGmTouchStep_s, false);
    const TouchVec blade = layout.action_anchor;
    tc.touch_seen = true;
    tc.on_point_began(kGmShowcaseBladeTouch, TouchVec{blade.x + 16.0f, blade.y + 4.0f}, layout, false);
    tc.touch_seen = true;
    // The blade finger moves 62 points left and 14 up from where it went down.
    tc.on_point_moved(kGmShowcaseBladeTouch, TouchVec{blade.x - 46.0f, blade.y - 10.0f}, layout, kGmTouchStep_s,
                      false);
}

// Row 43: the effects showcase at the warrior (or the camera's target).
void gm_vfx_showcase(ClientApp& a, std::string_view args) {
    std::string what;
    if (!extract_json_string(args, "vfx_showcase", what)) return;
    ClientSession& s = a.session;
    // Fallback position, used while there is no valid predicted warrior.
    Vec3 at = a.world.pose.target;
    bool aboard = false;
    if (s.pred.valid) {
        // A copy, because the frame conversion below rewrites it and the prediction itself must
        // not change.
        CombatantState w = s.pred.state;
        const uint64_t ship = w.parent_ship_id;
        const std::vector<ShipState>* ships = s.current.held ? &s.current.snapshot.ships : nullptr;
        // Aboard a ship the position is relative to that ship, so it is converted to the world
        // frame before effects are placed. This needs the ship in the held snapshot; otherwise the
        // position is used as it stands.
        aboard = ship != 0 && find_ship(ships, ship) != nullptr;
        if (aboard) convert_combatant_ship_frame(w, ship, 0, ships, nullptr);
        at = w.pos;
    }
    // The view looks along (-sin yaw, -cos yaw), which is why offsets subtract these: at yaw 0 an
    // effect 0.45 ahead lies at z - 0.45.
    const float sx = std::sin(a.aim_yaw), cx = std::cos(a.aim_yaw);
    const float now = static_cast<float>(s.clock);
    if (what == kGmVfxWadeRipple) {
        if (WaterRippleManager* ring = a.combat.ripples; ring != nullptr) {
            // The start times lie 0.38 s and 0.1 s in the past, so both ripples are already
            // spreading when first drawn.
            ring->add_ripple(at.x, at.z, now - 0.38f, 1.65f, 1.18f, 0.12f, 24.0f, 0.14f);
            ring->add_ripple(at.x - 0.45f * sx, at.z - 0.45f * cx, now - 0.1f, 1.5f, 0.88f, 0.11f, 26.0f, 0.13f);
        }
    } else if (what == kGmVfxBoneBlock) {
        CombatFrameContext ctx;
        ctx.listener = a.playout.local_render_pos;
        ctx.listener_yaw = a.aim_yaw;
        ctx.lights = &a.world.fx.lights;
        spawn_heavy_block_shockwave(a.combat, s, ctx, at, 1.15f, aboard);
        spawn_bone_dust(a.combat, s, ctx, at + Vec3{-0.52f * sx, 1.02f, -0.52f * cx}, 8, 1.55f, 0.95f);
        if (a.combat.pools != nullptr)
            a.combat.pools->spawn_sparks(at + Vec3{-0.54f * sx, 1.18f, -0.54f * cx}, Vec3{1.0f, 0.44f, 0.11f}, 11,
                                         3.2f, 0.015f);
    }
}

void gm_pocket(ClientApp& a, std::string_view args) {
    float n = 0.0f;
    bool b = false;
    if (extract_json_number(args, "pocket_tap_toy", n)) {
        // The value is capped at 1e15 before the cast to keep it in range of a 64-bit integer,
        // raised to at least 1, then limited to 32 bits: -5 gives 1 and 5e9 gives 4294967295.
        const uint64_t id = static_cast<uint64_t>(std::max(std::trunc(std::min(n, 1e15f)), 1.0f));
        pocket_tap_toy_by_id(a.pocket_toy_jiggles, static_cast<uint32_t>(std::min<uint64_t>(id, UINT32_MAX)));
    }
    if (extract_json_bool(args, "pocket_unfed_demo", b)) {
        a.pocket_sync.feed_paused = b;
        // Only species 3 to 5 take part. Their prime food is the opposite of the demo flag, so
        // ending the demo switches it on for all of them.
        for (PocketCompanionEntry& c : a.pocket_companions) {
            if (c.species >= 3 && c.species <= 5) c.prime_food_active = !b;
        }
        if (!b) a.pocket_grate_reunion_progress = 0.0f;
    }
}

}  // namespace

// Returns a message but also moves the predicted warrior, so call it only when the request will
// really be sent. The message says the bots are aggressive whatever the client's own setting is.
AgentServerRequest gm_teleport_request(ClientApp& a, const Vec3& to, float yaw) {
    AdminTuningMsg m = gm_admin(a, AdminCommand::Teleport);
    m.bots_aggressive = true;
    m.teleport_pos = to;
    m.teleport_yaw = yaw;
    PredictionState& p = a.session.pred;
    if (p.valid) {
        // Speed is cleared so the warrior does not drift on from the new place, and the parent
        // ship is cleared because the target is a world position, which would otherwise be read
        // relative to the ship.
        p.state.pos = to;
        p.state.vel = Vec3{};
        p.state.parent_ship_id = 0;
    }
    return m;
}

bool agent_teleport_allowed(const ClientApp& a) { return gm_capability(a, kCapGmTeleport); }
bool agent_world_allowed(const ClientApp& a) { return gm_capability(a, kCapGmWorld); }
bool agent_observe_allowed(const ClientApp& a) { return gm_capability(a, kCapGmObserve); }

void act_gm_travel(ClientApp& a, std::string_view args, AgentOutbox& out) {
    float n = 0.0f;
    bool b = false;
    // Teleport and stratum share one right while the blood seal needs another, so a session may be
    // allowed either without the other.
    if (agent_teleport_allowed(a)) {
        gm_teleport(a, args, out);
        if (extract_json_number(args, "select_stratum", n)) {
            // Clamped to 1 to 12, so 0 asks for stratum 1 and 40 for stratum 12.
            out.push_back(gm_admin_fixed(AdminCommand::SelectStratum, static_cast<uint8_t>(gm_int(n, 1, kGmMaxStratum))));
        }
    }
    if (agent_world_allowed(a) && extract_json_bool(args, "toggle_blood_unsealed", b) && b) {
        out.push_back(gm_admin_fixed(AdminCommand::ToggleBloodSeal, 1));
    }
}

// The sandbox keys are split in two blocks around set_race, which is open to every session that
// gets here. Joining the blocks would change the order of the requests in the outbox.
void act_gm_scenes(ClientApp& a, std::string_view args, AgentOutbox& out) {
    const bool sandbox = agent_sandbox(a);
    float n = 0.0f;
    bool b = false;
    if (sandbox) {
        if (extract_json_number(args, "qa_martial_scene", n)) gm_martial_scene(a, n, out);
        if (extract_json_bool(args, "vr_stereo_preview", b)) {
            a.vr_stereo_preview = b;
            a.graphics.vr = b;
            if (b) {
                a.third_person = false;
                gm_start_preview_headset(a);
            }
        }
        if (extract_json_bool(args, "vr_hold_seachart", b)) a.vr_hold_seachart = b;
        if (extract_json_number(args, "qa_wave3_scene", n)) gm_wave3_scene(a, n, out);
        if (extract_json_bool(args, "clear_feed", b) && b) gm_clear_feed(a);
        if (extract_json_number(args, "qa_wave6_scene", n)) gm_wave6_scene(a, n, out);
        gm_starter_pet(a, args, out);
    }
    if (extract_json_number(args, "set_race", n)) {
        // 0.9 and negative numbers give race 0; 1 and above give 1. The client takes the race at
        // once and the server is asked for the same.
        const uint8_t race = std::trunc(n) > 0.0f ? 1 : 0;
        a.race = race;
        out.push_back(gm_equip(kEquipActRace, race));
    }
    if (sandbox) {
        if (extract_json_number(args, "qa_menagerie_scene", n)) gm_menagerie_scene(a, n, out);
        if (extract_json_number(args, "qa_m126_scene", n)) gm_m126_scene(a, n, out);
        gm_merchant(args, out);
    }
}

void act_gm_bots(ClientApp& a, std::string_view args, AgentOutbox& out) {
    bool b = false;
    if (agent_sandbox(a) && extract_json_bool(args, "bots_aggressive", b)) {
        // Must come before gm_admin, which copies this field into the message; the other way round
        // the old temper would be sent.
        a.bots_aggressive = b;
        out.push_back(gm_admin(a, AdminCommand::ApplyTuning));
    }
    if (!agent_world_allowed(a)) return;
    if (extract_json_bool(args, "spawn_bot", b) && b) out.push_back(gm_admin(a, AdminCommand::SpawnBot));
    if (extract_json_bool(args, "toggle_ring_law", b) && b) out.push_back(gm_admin_fixed(AdminCommand::ToggleRingLaw, 1));
}

void act_gm_staging(ClientApp& a, std::string_view args, AgentOutbox& out) {
    const bool sandbox = agent_sandbox(a);
    float n = 0.0f;
    bool b = false;
    std::string text;
    if (sandbox) {
        if (extract_json_bool(args, "equip_demo_6slot", b) && b) gm_demo_set(out);
        if (extract_json_bool(args, "equip_gothic_6slot", b) && b) gm_gothic_set(a, out);
        if (extract_json_bool(args, "qa_stage_unbanked_spoils", b)) {
            // Switching off only lowers the flag; the two staged items stay in the list and are
            // written anew when it is next switched on.
            a.inventory_ui.qa_spoils_staged = b ? 1 : 0;
            if (b) a.inventory_ui.qa_spoils = {kGmStagedHalberd, kGmStagedGoods};
        }
        gm_turntable(a, args);
        gm_stage_drag(a, args);
    }
    if (extract_json_number(args, "set_graphics_tier", n)) gm_graphics_tier(a, n);
    if (sandbox) {
        if (extract_json_bool(args, "mobile_touch_preview", b)) {
            a.touch_preview[0] = b;
            // Leaving the preview lifts the staged fingers, so no stick or button stays held.
            if (!b) gm_release_touches(a);
        }
        if (extract_json_number(args, "set_gyro_mode", n)) a.gyro_mode = n < 1.0f ? 0 : n < 2.0f ? 1 : 2;
        if (extract_json_string(args, "necro_keypad_digits", text)) {
            // The digits replace whatever was on the pad. Submit is read after them, so a single
            // call can enter a code and submit it.
            a.pairing_pad.clear();
            for (char c : text) a.pairing_pad.append_digit(c);
        }
        if (extract_json_bool(args, "necro_keypad_submit", b) && b) {
            std::string ticket;
            // Reached only if the pad accepts the entry; a failed submit leaves the present ticket
            // alone.
            if (a.pairing_pad.submit_local_pairing(ticket)) set_auth_ticket(a, ticket);
        }
        if (extract_json_bool(args, "qa_mobile_blade_showcase", b)) {
            if (b) gm_blade_showcase(a);
            else gm_release_touches(a);
        }
        gm_vfx_showcase(a, args);
    }
    gm_pocket(a, args);
}

void act_gm_render_debug(ClientApp& a, std::string_view args) {
    if (!agent_observe_allowed(a)) return;
    render_diag::RenderDebugConfig& d = a.render_debug;
    float n = 0.0f;
    if (extract_json_number(args, "render_debug_view", n)) {
        // The clamp is one wider than the valid 1 to 5 on purpose of the test below: 9 becomes 6
        // and so turns the view off, where a clamp to 5 would select view 5. The cull mode works
        // the same way with 1 and 2.
        const int v = static_cast<int>(std::trunc(std::clamp(n, -1.0f, 6.0f)));
        d.debug_view = static_cast<uint16_t>(v >= 1 && v <= 5 ? v : 0);
    }
    if (extract_json_number(args, "render_cull_mode", n)) {
        const int v = static_cast<int>(std::trunc(std::clamp(n, -1.0f, 3.0f)));
        d.cull_override = static_cast<uint8_t>(v == 1 || v == 2 ? v : 0);
    }
    if (extract_json_number(args, "render_layer_mask", n)) {
        // A negative mask hides every layer. Otherwise the value is capped below 2^32 before the
        // cast, and bits that name no known layer are dropped.
        d.layer_mask = n < 0.0f ? 0u
                                : static_cast<uint32_t>(std::trunc(std::min(n, 4294967040.0f))) & render_diag::kAllRenderLayers;
    }
}

void send_agent_outbox(ClientApp& a, const AgentOutbox& out) {
    for (const AgentServerRequest& r : out) {
        // The variant holds one of two types, so whatever is not an admin message must be an equip
        // action. A third type would make std::get throw here.
        if (const auto* m = std::get_if<AdminTuningMsg>(&r)) send_message(a.session, serialize_admin(*m), true);
        else send_message(a.session, serialize_equip_action(std::get<EquipActionMsg>(r)), true);
    }
}

float yardarm_preset_yaw() {
    Vec3 end_a, end_b;
    vivudor_reef_wreck_yardarm_world(end_a, end_b, kVivudorReefWreck);
    // Aims at a point 56 percent of the way along the yardarm, seen from a spot beside the
    // landing. The two differences are negated because the view looks along (-sin, -cos), and 0.22
    // radians, about 13 degrees, then turn it off centre.
    const Vec3 p = end_a + (end_b - end_a) * 0.56f;
    const float rx = kVivudorReefWreck.landing.x, rz = kVivudorReefWreck.landing.z;
    return std::atan2(-(p.x - (rx + 0.65f)), -(p.z - (rz - 1.45f))) - 0.22f;
}

float spiral_preset_yaw() {
    // Takes the spline's frame at distance 43.8 and uses only its horizontal heading; the pitch
    // comes from the scene.
    const procgen::SplineFrame3D f = procgen::forest_spiral_tunnel_spline().sample_at_s(43.8f);
    return std::atan2(f.flat_forward.x, f.flat_forward.z);
}

float whale_preset_yaw(ArenaId arena, float clock_s) {
    std::vector<procgen::MantaRayInstance> rays;
    std::vector<procgen::GreatWhaleInstance> whales;
    procgen::evaluate_giant_manta_rays(arena, IslandBiome::HomeFjord, kGmWhaleSeaSeed, clock_s, Vec3{24.0f, -5.0f, 135.0f},
                              GraphicsTier::High, false, rays);
    procgen::evaluate_great_whales(arena, IslandBiome::HomeFjord, kGmWhaleSeaSeed, clock_s, Vec3{36.0f, -7.5f, 150.0f},
                          GraphicsTier::High, false, whales, nullptr, nullptr, false);
    // Uses the first ray and the first whale, or a fixed spot for whichever list is empty. With
    // both empty the line runs from (24.5, 134) to (38, 151), giving a yaw of about -2.47.
    const float mx = rays.empty() ? 24.5f : rays[0].pos.x, mz = rays.empty() ? 134.0f : rays[0].pos.z;
    const float wx = whales.empty() ? 38.0f : whales[0].pos.x, wz = whales.empty() ? 151.0f : whales[0].pos.z;
    float dx = wx - mx, dz = wz - mz;
    const float len = std::sqrt(dx * dx + dz * dz);
    // Ray and whale may be at almost the same spot; then there is no direction to divide out, and
    // a fixed one is used.
    if (len > 0.01f) {
        dx /= len;
        dz /= len;
    } else {
        dx = 0.65f;
        dz = 0.76f;
    }
    return std::atan2(-dx, -dz);
}

}  // namespace tw
