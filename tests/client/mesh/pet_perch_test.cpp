// Perch placements: empty slots, shoulders, ribcage and the skull pets.
#include "client/mesh/props/pet_perch.h"

#include "shared/base/float_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <tuple>

namespace tw {
namespace {

// Builds a slot whose present bit is set whatever the species. The mood is one or more flag bits
// in the species byte, so flags can be combined with |, and the pose goes into the second byte.
PackedPerchSlot slot(uint8_t species, uint8_t mood = 0, uint8_t pose = 0) {
    return PackedPerchSlot{static_cast<uint8_t>(species | kPerchPresent | mood),
                           static_cast<uint8_t>(pose << kPerchActivityShift)};
}

// The yaw angle of a rotation that turns about +Y only.
float yaw_of(const Quat& q) { return 2.0f * std::atan2(q.y, q.w); }

// Species 6 and 7 count as empty although the present bit is set. The threat flag, pose, time and
// turn passed along must leave no trace in the result, hence the exact comparisons.
TEST(PetPerch, EmptySlotGivesTheDefaultOnEverySocket) {
    for (uint8_t species : {uint8_t{6}, uint8_t{7}}) {
        for (int s = 0; s < kPetPerchSocketCount; ++s) {
            const PerchAttachment a = evaluate_perch_attachment(static_cast<PetPerchSocket>(s),
                                                                slot(species, kPerchFightNear, 5), 1.3f, 0.5f);
            EXPECT_EQ(a.offset, (Vec3{0.0f, 0.0f, 0.0f}));
            EXPECT_EQ(a.rot, Quat{});
            EXPECT_EQ(a.scale, 1.0f);
            EXPECT_FALSE(a.extra_piece);
        }
    }
}

TEST(PetPerch, ScaleAndOffsetTable) {
    struct Case {
        const char* name;
        PetPerchSocket socket;
        uint8_t species, mood;
        float scale;
        Vec3 offset;  // at t = 0
        // Expected extra_piece; of these rows only the spider in the ribcage has it.
        bool cobweb;
    };
    // Rows pair a calm pet with a threatened one to pin what the mood changes: the ribcage cat's z
    // goes from -0.018 to 0.004, and the skull mouse shrinks from 0.96 to 0.78 as it drops and
    // shifts. With both flags set the rat lands at z = -0.032, so the grudge takes precedence over
    // the threat.
    for (const Case& c : std::initializer_list<Case>{
             {"left shoulder", kPerchSocketLeftShoulder, kPetPirateParrot, 0, 1.0f, {-0.205f, 0.202f, -0.012f}, false},
             {"right shoulder threatened", kPerchSocketRightShoulder, kPetWharfRat, kPerchFightNear, 0.8f, {0.205f, 0.202f, -0.012f}, false},
             {"ribcage spider", kPerchSocketRibcage, kPetTombSpider, 0, 0.92f, {0.0f, 0.012f, -0.008f}, true},
             {"ribcage cat", kPerchSocketRibcage, kPetRibcageCat, 0, 1.08f, {0.0f, -0.058f, -0.018f}, false},
             {"ribcage cat threatened", kPerchSocketRibcage, kPetRibcageCat, kPerchFightNear, 1.08f, {0.0f, -0.058f, 0.004f}, false},
             {"ribcage rat disliked wins", kPerchSocketRibcage, kPetWharfRat, kPerchFightNear | kPerchGrudgeNear, 0.92f, {0.0f, 0.012f, -0.032f}, false},
             {"skull spider threatened", kPerchSocketSkull, kPetTombSpider, kPerchFightNear, 0.95f, {0.0f, 0.132f, -0.025f}, false},
             {"skull mouse", kPerchSocketSkull, kPetCryptMouse, 0, 0.96f, {-0.042f, -0.018f, -0.092f}, false},
             {"skull mouse crouched", kPerchSocketSkull, kPetCryptMouse, kPerchFightNear, 0.78f, {-0.042f, -0.036f, -0.047f}, false},
             {"skull cat", kPerchSocketSkull, kPetRibcageCat, 0, 0.72f, {0.0f, 0.142f, -0.01f}, false},
             {"skull raven", kPerchSocketSkull, kPetGraveyardRaven, 0, 0.88f, {0.0f, 0.142f, -0.01f}, false},
         }) {
        SCOPED_TRACE(c.name);
        const PerchAttachment a = evaluate_perch_attachment(c.socket, slot(c.species, c.mood), 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(a.scale, c.scale);
        EXPECT_NEAR(a.offset.x, c.offset.x, 1e-6f);
        EXPECT_NEAR(a.offset.y, c.offset.y, 1e-6f);
        EXPECT_NEAR(a.offset.z, c.offset.z, 1e-6f);
        EXPECT_EQ(a.extra_piece, c.cobweb);
    }
}

TEST(PetPerch, ShouldersSwayMirroredAndFlapOnlyWhenAsked) {
    // At t = 0 the sway is 0.14 sin(side) - 0.1 side: mirrored rest yaw.
    const PerchAttachment l = evaluate_perch_attachment(kPerchSocketLeftShoulder, slot(kPetPirateParrot), 0.0f, 0.0f);
    const PerchAttachment r = evaluate_perch_attachment(kPerchSocketRightShoulder, slot(kPetPirateParrot), 0.0f, 0.0f);
    // With sin(1) near 0.841 this is about -0.018 rad, and the right side is its opposite. The
    // shoulder's fixed roll doesn't disturb the reading, because it scales y and w by the same
    // factor and yaw_of uses only their ratio.
    EXPECT_NEAR(yaw_of(l.rot), -0.14f * sin_f(1.0f) + 0.1f, 1e-5f);
    EXPECT_NEAR(yaw_of(r.rot), 0.14f * sin_f(1.0f) - 0.1f, 1e-5f);
    // No flap: the rotation is yaw then the fixed roll only, no pitch.
    const float t = 0.3f;
    // Either the grudge flag or the flap pose starts the flapping; the threat flag and pose 1 do
    // not.
    for (auto [mood, pose, flaps] : {std::tuple{uint8_t{0}, uint8_t{0}, false},
                                     std::tuple{uint8_t{kPerchGrudgeNear}, uint8_t{0}, true},
                                     std::tuple{uint8_t{0}, uint8_t{kPerchPoseFlap}, true},
                                     std::tuple{uint8_t{kPerchFightNear}, uint8_t{1}, false}}) {
        const PerchAttachment a = evaluate_perch_attachment(kPerchSocketRightShoulder, slot(kPetPirateParrot, mood, pose), t, 0.0f);
        // Roll about z leaves this axis alone and yaw keeps it level, so any height it gains comes
        // from pitch.
        const Vec3 fwd = a.rot.rotate({0.0f, 0.0f, -1.0f});
        // At t = 0.3 this is 0.1 * sin(4.2) - 0.18, about -0.267, which puts the axis near -0.264.
        // The lift stays between -0.28 and -0.08, so a flap can't pass for a level pose at any
        // time.
        const float lift = 0.1f * sin_f(14.0f * t) - 0.18f;
        // The pitch tips the forward axis out of the horizontal by the lift.
        EXPECT_NEAR(fwd.y, flaps ? std::sin(lift) : 0.0f, 2e-3f) << int(mood) << " " << int(pose);
    }
}

TEST(PetPerch, MouseHopsBetweenSpotsAndTurnsOnlyByPose) {
    const PackedPerchSlot mouse = slot(kPetCryptMouse, kPerchFightNear);  // crouched: h fixed
    // The fourth sample returns to the first spot's x.
    const float xs[] = {-0.042f, 0.042f, 0.0f, -0.042f};
    for (int spot = 0; spot < 4; ++spot) {
        // Samples the middle of each stay, 1 / 0.85 s long, so rounding at a hop can't pick the
        // neighbouring spot. Spot 2, for example, is read at 2.5 / 0.85, about 2.94 s.
        const float t = (static_cast<float>(spot) + 0.5f) / 0.85f;
        EXPECT_FLOAT_EQ(evaluate_perch_attachment(kPerchSocketSkull, mouse, t, 0.0f).offset.x, xs[spot]) << spot;
    }
    // The third spot's own height is -0.048 and the crouch lowers it by 0.018, the same drop as
    // between the two skull mouse rows of the offset table.
    EXPECT_NEAR(evaluate_perch_attachment(kPerchSocketSkull, mouse, 2.5f / 0.85f, 0.0f).offset.y, -0.048f - 0.018f, 1e-6f);
    // Pose 2 follows `turn`: with turn 0 the head does not turn at all.
    const PerchAttachment still = evaluate_perch_attachment(kPerchSocketSkull, slot(kPetCryptMouse, 0, 2), 0.2f, 0.0f);
    // This is -sin(0.04), a pitch of -0.08 rad in half-angle form, so the head keeps its tilt even
    // when it does not turn.
    EXPECT_FLOAT_EQ(still.rot.x, -0.039989f);
    EXPECT_FLOAT_EQ(still.rot.y, 0.0f);
    const PerchAttachment idle = evaluate_perch_attachment(kPerchSocketSkull, slot(kPetCryptMouse), 0.2f, 0.0f);
    // Without a pose the head turns by itself: at t = 0.2 the yaw is 0.14 * sin(1.3), about 0.135
    // rad, although turn is 0 here too.
    EXPECT_NEAR(yaw_of(Quat{0.0f, idle.rot.y, 0.0f, idle.rot.w}), 0.14f * sin_f(1.3f), 2e-3f);
}

}  // namespace
}  // namespace tw
