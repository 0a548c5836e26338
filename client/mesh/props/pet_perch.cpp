// Perched pets: shoulders sway, the ribcage pet breathes, the skull pet
// depends on its kind (see pet_perch.h).
#include "client/mesh/props/pet_perch.h"

#include "client/mesh/batch/axis_turns.h"
#include "shared/base/float_math.h"

#include <cmath>

namespace tw {

namespace {

// The mouse's fixed nose-down tilt, pitch(-0.08).
constexpr Quat kMouseTilt{-0.039989f, 0.0f, 0.0f, 0.9992001f};
// Both the cycle length of the hop and the size of the three position tables, so they must change
// together.
constexpr int kMouseSpots = 3;

PerchAttachment shoulder(PetPerchSocket socket, PackedPerchSlot slot, float t) {
    const float side = socket == kPerchSocketLeftShoulder ? -1.0f : 1.0f;
    PerchAttachment r;
    r.offset = {0.205f * side, 0.202f, -0.012f};
    // The side is also the wave's phase, so pets on both shoulders do not sway in step. The right
    // one swings between -0.24 and 0.04 radians, the left one between -0.04 and 0.24.
    const float sway = 0.14f * sin_f(side + 2.6f * t) - 0.1f * side;
    const bool flap = (slot.first & kPerchGrudgeNear) != 0 || perch_activity(slot) == kPerchPoseFlap;
    // While flapping, the tilt stays between -0.28 and -0.08 radians; otherwise it is exactly 0.
    const float lift = flap ? 0.1f * sin_f(14.0f * t) - 0.18f : 0.0f;
    r.rot = yaw_turn(sway) * (pitch_turn(lift) * roll_turn(-0.04f * side));
    r.scale = (slot.first & kPerchFightNear) != 0 ? 0.8f : 1.0f;
    return r;
}

PerchAttachment ribcage(PackedPerchSlot slot, float t) {
    const PetSpecies k = perch_species(slot);
    const bool cat = k == kPetRibcageCat;
    // A near grudge wins over a near fight when both flags are set.
    const float d = (slot.first & kPerchGrudgeNear) != 0 ? -0.024f : (slot.first & kPerchFightNear) != 0 ? 0.022f : 0.0f;
    PerchAttachment r;
    r.offset = {0.0f, 0.006f * sin_f(3.1f * t) + (cat ? -0.058f : 0.012f), d - (cat ? 0.018f : 0.008f)};
    r.rot = yaw_turn(0.06f * sin_f(1.8f * t));
    r.scale = cat ? 1.08f : 0.92f;
    r.extra_piece = k == kPetTombSpider;
    return r;
}

PerchAttachment skull(PackedPerchSlot slot, float t, float turn) {
    const PetSpecies k = perch_species(slot);
    const uint8_t p = perch_activity(slot);
    const bool threat = (slot.first & kPerchFightNear) != 0;
    PerchAttachment r;
    if (k == kPetTombSpider) {
        r.offset = {0.014f * sin_f(4.0f * t), 0.132f, -0.025f};
        // The twitch only adds to the resting tilt of 0.22, so the spider does not change its mean
        // pose.
        const float q = p == kPerchPoseTwitch ? 0.22f + 0.12f * sin_f(18.0f * t) : 0.22f;
        r.rot = yaw_turn(0.18f * cos_f(2.2f * t)) * pitch_turn(q);
        r.scale = 0.95f;
    } else if (k == kPetCryptMouse) {
        // The mouse hops between three spots, about every 1.18 s.
        const float hop = std::floor(0.85f * t);
        // A remainder by floor, which stays in 0 to 2 for a negative clock too: hop 4 gives 1, and
        // hop -1 gives -1 + 3 = 2.
        const float spot = hop - static_cast<float>(kMouseSpots) * std::floor(hop / static_cast<float>(kMouseSpots));
        // Compared by range rather than cast, so a value outside all the ranges picks spot 0 and
        // the index stays inside the tables.
        const int n = spot >= 1.0f && spot < 2.0f ? 1 : spot >= 2.0f && spot < 3.0f ? 2 : 0;
        // Under threat h is fixed, so the bobbing stops: y drops by 0.018 and z grows by 0.045.
        const float h = threat ? -0.045f : 0.014f * sin_f(5.2f * t);
        constexpr float kSpotX[kMouseSpots] = {-0.042f, 0.042f, 0.0f};
        constexpr float kSpotY[kMouseSpots] = {-0.018f, -0.018f, -0.048f};
        constexpr float kSpotZ[kMouseSpots] = {-0.092f, -0.092f, -0.096f};
        r.offset = {kSpotX[n], 0.4f * h + kSpotY[n], kSpotZ[n] - h};
        const float c = p == kPerchPoseLookAt ? turn : 0.14f * sin_f(6.5f * t);
        r.rot = yaw_turn(c) * kMouseTilt;
        r.scale = threat ? 0.78f : 0.96f;
    } else {
        r.offset = {0.0f, 0.142f, -0.01f};
        r.rot = yaw_turn(0.08f * sin_f(2.0f * t));
        r.scale = k == kPetRibcageCat ? 0.72f : 0.88f;
    }
    return r;
}

}  // namespace

// An empty slot or an unknown socket yields the default attachment, with scale 1 and no offset.
// That does not tell the caller that there is no pet. Only the skull socket uses `turn`.
PerchAttachment evaluate_perch_attachment(PetPerchSocket socket, PackedPerchSlot slot, float t, float turn) {
    if (!perch_holds_pet(slot.first)) return PerchAttachment{};
    switch (socket) {
        case kPerchSocketLeftShoulder:
        case kPerchSocketRightShoulder: return shoulder(socket, slot, t);
        case kPerchSocketRibcage: return ribcage(slot, t);
        case kPerchSocketSkull: return skull(slot, t, turn);
    }
    return PerchAttachment{};
}

}  // namespace tw
