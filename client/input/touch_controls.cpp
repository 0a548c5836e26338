/*
 * Lays out the touch controls for a viewport and turns finger events into controller state. A
 * finger that goes down either hits a button or claims the left (stick), right or jump role; later
 * events find their role by comparing the finger's id. The right touch moves through modes:
 * Pending becomes a swipe attack or a look drag, and attack and parry can lead into each other.
 * Held controls end with their finger, while one-shot presses outlive it until something clears
 * them. Event coordinates must be in the same units as the layout passed in.
 */
#include "client/input/touch_controls.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

constexpr float kMinWidth = 480, kMinHeight = 280;
// Widens the circles only; rectangles are tested at their exact edges.
constexpr float kHitSlack_px = 4;
constexpr float kLeftSideShare = 0.46f;
constexpr float kStickSprintY = 0.35f;
constexpr float kCrouchFlickSideways_px = 22;

float inset(float v, float cap) { return std::isfinite(v) ? std::clamp(v, 0.0f, cap) : 0.0f; }
float dist(TouchVec a, TouchVec b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }
bool in_circle(const TouchCircle& c, TouchVec p) { return dist(c.c, p) <= c.r + kHitSlack_px; }
bool in_rect(const TouchRect& r, TouchVec p) { return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1; }
TouchCircle at(TouchVec a, float dx, float dy, float r) { return {{a.x + dx, a.y + dy}, r}; }

// A tie counts as horizontal, and y grows downwards: (-15, 15) is left, (3, 20) is down.
uint8_t drag_direction(float dx, float dy) {
    if (std::fabs(dx) >= std::fabs(dy)) return dx < 0 ? kTouchAttackLeft : kTouchAttackRight;
    return dy > 0 ? kTouchAttackDown : kTouchAttackUp;
}

}  // namespace

MobileHudLayout compute_mobile_hud_layout(float width, float height, SafeAreaInsets in) {
    MobileHudLayout L;
    L.width = std::isfinite(width) ? std::max(width, kMinWidth) : kMinWidth;
    L.height = std::isfinite(height) ? std::max(height, kMinHeight) : kMinHeight;
    const float w = L.width, h = L.height;
    // Capping keeps a large inset from pushing the controls across the screen: at width 960 a side
    // inset counts for at most 134.4.
    L.inset_left = inset(in.left, 0.14f * w);
    L.inset_top = inset(in.top, 0.12f * h);
    L.inset_right = inset(in.right, 0.14f * w);
    L.inset_bottom = inset(in.bottom, 0.12f * h);
    // 960x540 gives 1, 1920x1080 would give 2 but stops at 1.12, and the smallest viewport stops
    // at 0.85.
    const float s = std::clamp(std::min(w / 960.0f, h / 540.0f), 0.85f, 1.12f);
    L.scale = s;
    const float left = L.inset_left, right = L.inset_right, bottom = L.inset_bottom, top = L.inset_top;
    L.stick_centre = {left + 118 * s, h - bottom - 134 * s};
    L.stick_dead = 8 * s;
    L.stick_full = 52 * s;
    L.sprint_radius = 68 * s;
    // The floor keeps the button hittable on small screens: at scale 0.85 the radius would be
    // 22.95, so 24 is used.
    L.crouch = {{left + 232 * s, h - bottom - 58 * s}, std::max(27 * s, 24.0f)};
    const TouchVec A{w - right - 144 * s, h - bottom - 142 * s};
    L.action_anchor = A;
    L.blade_ring_radius = 74 * s;
    L.feint = at(A, -108 * s, -68 * s, std::max(29 * s, 24.0f));
    L.parry = at(A, -124 * s, 16 * s, std::max(33 * s, 26.0f));
    L.kick = at(A, -92 * s, 94 * s, std::max(26 * s, 23.0f));
    L.jump = at(A, 8 * s, -114 * s, std::max(26 * s, 23.0f));
    L.interact = at(A, -56 * s, -122 * s, std::max(26 * s, 23.0f));
    L.grapple = at(A, 74 * s, -102 * s, std::max(25 * s, 23.0f));
    // These two buttons ignore the scale. With width 960 and no insets C is 808, so the tome spans
    // x 716-808 and the camera 618-708, both at y 16-60.
    const float C = w - std::max(right, 18.0f) - 134, D = top + 16;
    L.tome = {C - 92, D, C, D + 44};
    L.camera = {C - 190, D, C - 100, D + 44};
    return L;
}

void MobileTouchController::handle_touch_event(TouchEventPhase phase, const TouchPointSample* samples, int count,
                                               const MobileHudLayout& layout, float dt, bool gate) {
    if (samples == nullptr || count < 1) return;
    touch_seen = true;
    // Latched before the points are handled, and even when the event concerns another finger, so a
    // gate that opens briefly still allows a flick later in the same parry.
    if (gate && right_mode == RightTouchMode::ParryPad) attack_gate = true;
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.1f) : 0.016f;
    for (int i = 0; i < count; ++i) {
        const TouchPointSample& s = samples[i];
        const TouchVec p{s.x, s.y};
        // Began and Ended act only on changed points, since a sample list may also carry fingers
        // that did not change; Moved and Cancelled take each listed point.
        if (phase == TouchEventPhase::Began && s.changed) on_point_began(s.id, p, layout, gate);
        else if (phase == TouchEventPhase::Moved) on_point_moved(s.id, p, layout, step, gate);
        else if ((phase == TouchEventPhase::Ended && s.changed) || phase == TouchEventPhase::Cancelled) on_point_released(s.id);
    }
}

// Crouch and the one-shot presses are left alone, so a tap that begins and ends before they are
// read still counts.
void MobileTouchController::on_point_released(uint64_t id) {
    const auto sid = static_cast<int64_t>(id);
    if (left_id == sid) {
        left_id = -1;
        stick_x = stick_y = 0;
        sprint = false;
    }
    if (right_id == sid) {
        right_id = -1;
        right_mode = RightTouchMode::None;
        attack_dir = kTouchAttackNone;
        parry_held = attack_held = attack_gate = false;
    }
    if (jump_id == sid) jump_id = -1;
}

void MobileTouchController::on_point_began(uint64_t id, TouchVec p, const MobileHudLayout& L, bool gate) {
    const auto sid = static_cast<int64_t>(id);
    // Buttons come before the side test because crouch lies within the stick's side; tested later,
    // it would start a stick instead.
    if (in_rect(L.tome, p)) {
        press_tome = true;
    } else if (in_rect(L.camera, p)) {
        press_camera = true;
    } else if (in_circle(L.crouch, p)) {
        crouch = !crouch;
        if (crouch) sprint = false;
    } else if (in_circle(L.kick, p)) {
        press_kick = true;
    } else if (in_circle(L.interact, p)) {
        press_interact = true;
    } else if (in_circle(L.grapple, p)) {
        press_grapple = true;
    } else if (in_circle(L.jump, p)) {
        jump_id = sid;
    } else if (in_circle(L.feint, p)) {
        press_feint = true;
        attack_held = false;
    } else if (in_circle(L.parry, p) && right_id < 0) {
        // Claimed only while no right touch exists; otherwise the finger falls through to the side
        // tests below.
        right_id = sid;
        right_mode = RightTouchMode::ParryPad;
        right_start = right_last = p;
        right_hold_s = 0;
        attack_held = false;
        press_parry = true;
        attack_gate = gate;
        attack_dir = kTouchAttackNone;
        parry_held = true;
    } else if (p.x < kLeftSideShare * L.width) {
        // A second finger on this side is dropped; the first keeps the stick.
        if (left_id >= 0) return;
        left_id = sid;
        // The stick's origin is wherever the finger lands, not the layout's stick_centre.
        left_origin = left_point = p;
        left_hold_s = 0;
        left_flicked = false;
        stick_x = stick_y = 0;
        sprint = false;
    } else if (right_id < 0) {
        right_id = sid;
        right_mode = RightTouchMode::Pending;
        right_start = right_last = p;
        right_hold_s = 0;
        attack_dir = kTouchAttackNone;
        parry_held = attack_held = attack_gate = false;
    }
}

void MobileTouchController::look(TouchVec prev, TouchVec now, float sens) {
    // Deltas add up over several moves, with the sign reversed: 10 pixels to the right at 0.0052
    // adds -0.052 to look_dx.
    look_dx -= (now.x - prev.x) * sens;
    look_dy -= (now.y - prev.y) * sens;
}

void MobileTouchController::on_point_moved(uint64_t id, TouchVec p, const MobileHudLayout& L, float dt, bool gate) {
    const auto sid = static_cast<int64_t>(id);
    if (left_id == sid) {
        left_point = p;
        left_hold_s += dt;
        update_left_stick(L);
        return;
    }
    if (right_id != sid) return;
    // The earlier point serves both the look delta and the tests for entering a circle.
    const TouchVec prev = right_last;
    right_last = p;
    right_hold_s += dt;
    if (gate && right_mode == RightTouchMode::ParryPad) attack_gate = true;
    switch (right_mode) {
        case RightTouchMode::Pending:
            // Distance is measured straight from the start, so 25 pixels within 0.15 s is a swipe,
            // but a loop back to the start is not.
            if (dist(p, right_start) >= swipe_distance_px && right_hold_s <= swipe_time_s) {
                attack_dir = drag_direction(p.x - right_start.x, p.y - right_start.y);
                press_attack = attack_dir;
                attack_held = true;
                right_mode = RightTouchMode::Attack;
            } else if (right_hold_s > swipe_time_s) {
                right_mode = RightTouchMode::Look;
                // Turns by the latest step only; movement made while Pending is not applied, which
                // avoids a jump of the view.
                look(prev, p, look_rad_per_px);
            }
            break;
        case RightTouchMode::Attack:
            // Only crossing into the circle counts, so a finger resting there does not feint again
            // on each move.
            if (in_circle(L.feint, p) && !in_circle(L.feint, prev)) {
                press_feint = true;
                attack_held = false;
                attack_dir = kTouchAttackNone;
                // Look has no way back to an attack, so the finger must lift before it can swipe
                // again.
                right_mode = RightTouchMode::Look;
            } else if (in_circle(L.parry, p) && !in_circle(L.parry, prev)) {
                press_parry = true;
                swipe_ended_on_parry = true;
                attack_held = false;
                attack_dir = kTouchAttackNone;
                parry_held = true;
                attack_gate = gate;
                right_start = L.parry.c;
                right_mode = RightTouchMode::ParryPad;
            } else {
                look(prev, p, look_rad_per_px);
            }
            break;
        case RightTouchMode::ParryPad:
            // Measured from the pad's centre, not from where the finger landed. Without the gate
            // the same drag only turns the view, at the slower parry rate. The default 44 pixels
            // lies beyond the pad's largest hit radius, about 41, so the finger has left the pad
            // and can parry again by re-entering it.
            if (attack_gate && dist(p, L.parry.c) >= flick_distance_px) {
                attack_dir = drag_direction(p.x - L.parry.c.x, p.y - L.parry.c.y);
                press_attack = attack_dir;
                flicked_attack = true;
                parry_held = false;
                attack_held = true;
                // Used up by this flick; a new parry has to earn the gate again.
                attack_gate = false;
                right_mode = RightTouchMode::Attack;
            } else {
                look(prev, p, parry_look_rad_per_px);
            }
            break;
        case RightTouchMode::Look: look(prev, p, look_rad_per_px); break;
        default: break;
    }
}

void MobileTouchController::update_left_stick(const MobileHudLayout& L) {
    const float dx = left_point.x - left_origin.x, dy = left_point.y - left_origin.y;
    const float r = std::sqrt(dx * dx + dy * dy);
    // A quick, nearly straight downward pull toggles crouch, for example 45 pixels down and 10
    // sideways within 0.1 s. left_flicked limits it to once per touch, or the next move inside the
    // time window would toggle it back.
    if (!left_flicked && left_hold_s <= crouch_flick_time_s && std::fabs(dx) <= kCrouchFlickSideways_px &&
        dy >= crouch_flick_px) {
        crouch = !crouch;
        left_flicked = true;
    }
    if (r < 0.0001f || r <= L.stick_dead) {
        stick_x = stick_y = 0;
        sprint = false;
        return;
    }
    // Rescales so that output starts at zero on the dead zone's edge. At scale 1 (dead 8, full
    // 52), 30 pixels straight up gives t = 22/44 and stick_y 0.5. The floor of 10 prevents
    // division by zero when both radii are equal.
    const float t = std::clamp((r - L.stick_dead) / std::max(L.stick_full - L.stick_dead, 10.0f), 0.0f, 1.0f);
    stick_x = std::clamp(dx * t / r, -1.0f, 1.0f);
    stick_y = std::clamp(-dy * t / r, -1.0f, 1.0f);
    // The sprint radius lies beyond full deflection (68 against 52 at scale 1), and the stick must
    // point clearly forward, so a long sideways drag does not sprint.
    if (r >= L.sprint_radius && stick_y > kStickSprintY) {
        sprint = true;
        crouch = false;
    } else {
        sprint = false;
    }
}

// Needed because on_point_moved runs only for Moved events: without it a finger held still would
// stay Pending until its next move.
void MobileTouchController::age(float dt, bool gate) {
    const float t = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.1f) : 0.01667f;
    if (left_id >= 0) left_hold_s += t;
    if (right_id < 0) return;
    right_hold_s += t;
    if (right_mode == RightTouchMode::ParryPad && gate) attack_gate = true;
    else if (right_mode == RightTouchMode::Pending && right_hold_s > swipe_time_s) right_mode = RightTouchMode::Look;
}

void MobileTouchController::reset() {
    // Each role lets go as its finger's release would (crouch is a toggle
    // and stays): a parry, swing or sprint of a forgotten finger must not
    // stay held once the window closes.
    if (left_id >= 0) on_point_released(static_cast<uint64_t>(left_id));
    if (right_id >= 0) on_point_released(static_cast<uint64_t>(right_id));
    if (jump_id >= 0) on_point_released(static_cast<uint64_t>(jump_id));
    left_id = right_id = jump_id = -1;
    right_mode = RightTouchMode::None;
    stick_x = stick_y = 0;
    sprint = false;
    attack_dir = kTouchAttackNone;
    parry_held = attack_held = attack_gate = false;
    left_hold_s = right_hold_s = 0;
    look_dx = look_dy = 0;
    // Dropped with the look delta so that taps made before the modal opened do not act after it
    // closes.
    press_attack = kTouchAttackNone;
    press_parry = press_feint = press_kick = press_interact = press_grapple = press_tome = press_camera = false;
}

}  // namespace tw
