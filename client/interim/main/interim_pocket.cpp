// Interim companion mode content (see interim_pocket.h).
#include "client/interim/main/interim_pocket.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Swings the pocket toys as damped pendulums and supplies the mode's fixed starting content. Toys
// and wobbles are matched by index, so both lists must keep the same order. A tap only adds
// angular velocity; the next step turns it into an angle and lets gravity and damping wear it
// down.
constexpr float kMinLength_m = 0.35f;
constexpr float kGravity = 9.81f;
constexpr float kDamping = 1.35f;
constexpr float kMaxAngle = 0.88f;
constexpr float kRest = 0.0001f;
constexpr double kMaxStep_s = 0.1;
constexpr float kTapPush_rad_s = 2.85f;
constexpr float kMaxSwingSpeed_rad_s = 4.6f;
constexpr uint32_t kTapTones = 5;
constexpr float kTapToneStep = 0.45f, kTapToneBase = 0.32f;
constexpr float kTapAttention_s = 6.5f;

}  // namespace

void step_pocket_wobbles(const std::vector<PlacedPocketToy>& toys, std::vector<PocketToyWobble>& wobbles, double step_s) {
    // A negative step becomes 0 and a stall counts as 0.1 s at most, so a half step never exceeds
    // 0.05 s and the integration stays stable.
    const float dt = static_cast<float>(std::clamp(step_s, 0.0, kMaxStep_s));
    const float h = 0.5f * dt;
    for (size_t i = 0; i < wobbles.size(); ++i) {
        float length = pocket_toy_wobble_length(-1);  // a wobble state without a toy
        // A kind out of range borrows the length of kind 0.
        if (i < toys.size()) length = pocket_toy_wobble_length(toys[i].kind < kPocketToyKinds ? toys[i].kind : 0);
        length = std::max(length, kMinLength_m);
        // The minimum length rules out a division by zero and caps the pull at 9.81 / 0.35, about
        // 28.
        const float c = -kGravity / length;
        PocketToyWobble& w = wobbles[i];
        for (int half = 0; half < 2; ++half) {
            // Velocity is updated first and the angle then uses the new value, which keeps the
            // swing from gaining energy. With h = 0.01, a toy at angle 0 moving at 2.85 slows to
            // about 2.81 and reaches angle 0.028.
            w.angular_velocity += h * (c * std::sin(w.angle) - kDamping * w.angular_velocity);
            // Only the angle stops at the limit; the velocity lives on until gravity and damping
            // turn it.
            w.angle = std::clamp(w.angle + h * w.angular_velocity, -kMaxAngle, kMaxAngle);
        }
        // Both must be tiny: a swinging toy passes angle 0 at its fastest.
        if (std::fabs(w.angle) < kRest && std::fabs(w.angular_velocity) < kRest) w.angle = w.angular_velocity = 0.0f;
        w.cooldown_s = std::max(w.cooldown_s - dt, 0.0f);
    }
}

void pocket_tap_toy_by_id(const std::vector<PlacedPocketToy>& toys, std::vector<PocketToyWobble>& wobbles,
                          uint64_t id) {
    for (size_t i = 0; i < toys.size() && i < wobbles.size(); ++i) {
        if (toys[i].id != id) continue;
        PocketToyWobble& w = wobbles[i];
        // Quick taps add up only to the limit: 2.85 + 2.85 gives 4.6, not 5.7.
        w.angular_velocity = std::clamp(w.angular_velocity + kTapPush_rad_s, -kMaxSwingSpeed_rad_s, kMaxSwingSpeed_rad_s);
        // Uses the count before it is raised: counts 0 to 4 give 0.32 to 2.12, and count 5 starts
        // again at 0.32.
        w.tap_tone = static_cast<float>(w.tap_count % kTapTones) * kTapToneStep + kTapToneBase;
        w.attention_s = kTapAttention_s;
        ++w.tap_count;
        return;
    }
}

std::vector<PlacedPocketToy> starting_pocket_toys() {
    return {
        {1, 0, 0, {-4.65f, 0, -1.55f}, 0},     {2, 1, 1, {0, 2.52f, -2.4f}, 0},
        {3, 2, 2, {-0.85f, 3.16f, -0.75f}, 0}, {4, 3, 3, {-0.88f, 0, 1.58f}, 0},
        {5, 4, 4, {0.48f, 0, 1.78f}, 0.4f},    {6, 5, 5, {1.55f, 2.86f, -1.45f}, 0},
        {7, 6, 6, {2.28f, 0, 0.95f}, -0.35f},  {8, 7, 7, {-2.35f, 0, 0.65f}, 0.25f},
    };
}

std::vector<PocketToyMotionState> starting_pocket_motion_states(const std::vector<PlacedPocketToy>& toys) {
    std::vector<PocketToyMotionState> out;
    for (const PlacedPocketToy& t : toys) {
        PocketToyMotionState m;
        m.toy_id = t.id;
        if (t.kind == kPocketHangingSkullKind) m.values = {0.24f, 1.45f, 0.28f, 4.5f, 0.0f};
        out.push_back(m);
    }
    return out;
}

std::vector<PocketCompanionEntry> starting_pocket_companions() {
    return {
        {101, 3, "Marrow", 1, 4, 4, 36, 60, {}}, {102, 4, "Barnacle", 1, 5, 4, 36, 60, {}},
        {103, 5, "Omen", 1, 6, 4, 36, 60, {}},   {104, 2, "Bilge", 1, 0, 4, 36, 60, {}},
        {105, 1, "Pip", 1, 0, 4, 36, 60, {}},
    };
}

std::vector<std::string> starting_pocket_chat_lines() {
    return {
        "[Guild] <Oathbreaker> Vane: Fire Isle Linen hit 42 Gold (+38%)! Sailing 4 crates.",
        "[Vault] Wormhole Lot #412 'Tourney Longsword Blueprint' leading bid: 185 Gold.",
        "[Cat] Marrow: *purrs beside the crypt brazier* Tap that hanging skull again, rattle-bones.",
    };
}

}  // namespace tw
