#pragma once
// Local prediction and input sending: the frame's time is turned into fixed
// 1/60 s input ticks, at most three per frame (the time of a longer hitch is
// not made up); each tick builds one ClientInputMsg from the held controls,
// predicts the own warrior one step with the shared simulation, records the
// input with the state it started from for the reconciliation's replay, and
// sends it unreliably on channel 0. The tick also takes up a hotbar weapon
// at once, looses predicted shots, queues the own warrior's sounds, pulses
// the blade-clash haptic and records the QA input ring (local_effects.h).
#include <cstdint>

#include "client/session/session.h"
#include "shared/items/item_identity.h"

namespace tw {

// Exactly three tick lengths: a capped accumulator yields three ticks and ends at 0.
inline constexpr double kInputAccumulatorCapS = 3.0 * kTickS;
inline constexpr int kMaxInputTicksPerFrame = 3;
inline constexpr double kFrameDtMinS = 0.0005;
inline constexpr double kFrameDtMaxS = 0.1;
// A frame's lost ticks are counted up to this many (a suspended process's
// frame may last hours).
inline constexpr double kMaxLostTicksPerFrame = 1e6;
// The tick is a float sixtieth: a whole number of lost ticks may count a
// hair short of itself.
inline constexpr double kLostTickRounding = 1e-4;
inline constexpr double kSlowInputFrameTicks = 2.0;  // a frame longer than this many ticks counts as slow

// Extra button bits of the message.
inline constexpr uint16_t kButtonInteractHeld = 0x80;
inline constexpr uint16_t kButtonGrappleHold = 0x100;
inline constexpr uint16_t kButtonPrimaryHeld = 0x200;
inline constexpr uint16_t kButtonAltModifier = 0x400;
inline constexpr uint16_t kButtonTyping = 0x2000;

// Cues of the tick: the release whoosh (centred, gain 0.85, low-pass 16 kHz),
// the blade-clash pulse (profile 6, code 22, intensities 0.78 and 0.95) and the
// "Weapons Sheathed" hint's 2 s.
inline constexpr float kWhooshGain = 0.85f;
inline constexpr float kWhooshLowpassHz = 16000.0f;
inline constexpr uint8_t kHapticClashKind = 6;
inline constexpr uint8_t kHapticClashCode = 22;
inline constexpr float kHapticClashA = 0.78f;
inline constexpr float kHapticClashB = 0.95f;
inline constexpr float kSheathedHintS = 2.0f;
// The grapple friction pulse of a headset's controllers: both hands, event 6.
inline constexpr int kHeadsetBothHands = 2;
inline constexpr int kHapticGrappleFriction = 6;
// The snapshot's grapple values: [4] is the line brake, 0..1.
inline constexpr int kGrappleLineBrakeValue = 4;
inline constexpr float kNoHandValue = -1.0f;  // the hand block's last value, unused
inline constexpr uint8_t kNoHotbarSlot = 255;
inline constexpr uint8_t kNoLoadoutRequest = 255;

// What the input layer holds this frame, and its one-shot requests.
struct HeldControls {
    bool forward = false, back = false, left = false, right = false;
    bool sprint = false, crouch = false, jump = false, parry = false;
    bool interact_held = false, attack_held = false, alt_attack = false;
    float stick_x = 0.0f, stick_y = 0.0f;  // touch or gamepad stick, right and forward, -1..1
    float pad_left_trigger = 0.0f, pad_right_trigger = 0.0f;  // 0..1; 0 without a gamepad
    bool input_blocked = false;            // a modal, the chat line or an overhead view has the input
    bool typing = false;                   // the chat line has the keyboard focus
    // One-shot requests, consumed by the next built message.
    uint8_t attack_request = 0;            // 0 none, 1-5 the attack kinds
    uint8_t parry_press = 0, feint = 0, kick = 0, interact_press = 0;
    uint8_t war_cry = 0;                   // the C/K flag
    uint8_t loadout_request = kNoLoadoutRequest;  // 0-4
    uint8_t anchor_toggle = 0;
    uint8_t sail_step = 0;                 // 1 raise, 255 lower
    uint8_t weapon_special = 0;            // 1, 2 (T, Y), 4 weapon special, 6 skull oil
    uint8_t tool_action = 0;               // the U flag
    uint8_t callout = 0;                   // tactical callout 1-4
    uint64_t callout_target = 0;           // the entity the callout names
    uint8_t rune_stroke = 0;               // 1-4 a stroke, 5 clears the strokes
    uint8_t hearth = 0, grapple = 0;
    uint8_t hotbar_use = 0;                // also raised by a hotbar slot of 0-8
    uint8_t hotbar_slot = kNoHotbarSlot;   // 0-8: take up that hotbar entry
    uint8_t sheathe_toggle = 0, summon_mount = 0;
    // Kept across messages: the sea chart's destination (0 none, 1-7), sent
    // until another is picked.
    uint8_t chart_target = 0;
    // Seconds before a mouse flick may set another rune stroke; the ticks
    // count it down.
    float rune_flick_cooldown_s = 0.0f;
    // How hard the line is squeezed while hauling a grapple in, 0..1; -1
    // leaves it to the grips. Reset while no line is out.
    float grapple_reel = -1.0f;
    // A headset's hands as its last frame read them (none while no headset
    // frame began): each one's place on the stage (its offset from the
    // standing feet), its velocity and its grip, the larger of its trigger
    // and grip inputs. With either hand tracked they are the message's hand
    // block, placed at the predicted warrior.
    struct TrackedHand {
        bool tracked = false;
        Vec3 offset{};
        Vec3 velocity{};
        float grip = 0.0f;
    };
    bool headset_hands_valid = false;
    TrackedHand headset_hands[2]{};
};

// Moves the accumulator by the clamped frame step and runs the due ticks (at
// most three); a tick runs only while connected, welcomed and with a peer,
// otherwise it is dropped. Returns the number of messages built. One-shot
// requests are cleared once a message carried them.
int run_input_ticks(ClientSession& s, HeldControls& held, double frame_dt);

// One input tick: builds, predicts, records and sends.
void run_one_input_tick(ClientSession& s, HeldControls& held);

}  // namespace tw
