// Pets on their perches and the pet circling a downed warrior.
#include "client/assets/pet_sculpt_library.h"
#include "client/mesh/props/pet_perch.h"
#include "client/mesh/characters/skeleton_attachments.h"

#include "mesh_test_support.h"
#include "shared/base/float_math.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tw {
namespace companion_test {

using procgen::PetSculptLibrary;
using procgen::PetSculptPose;

// The severed masks and the hidden-bone case index bones with these. A left-shoulder pet depends
// on bone 4 and a right-shoulder pet on bone 6, so a mask of 1u << 4 drops the first and leaves
// the second.
constexpr int kRibcageBone = 1, kSkullBone = 2, kShieldUpperArm = 4, kSwordUpperArm = 6;

// Gives each bone its own position and turn, so a pet attached to the wrong bone lands somewhere
// else. Bone 1, for instance, sits at (0.05, 0.1, 0.2) with a yaw of 0.2.
SkeletonPose turned_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        p.bones[i] = Transform{{0.05f * static_cast<float>(i), 0.1f * static_cast<float>(i), 0.2f},
                               Quat::from_yaw_pitch_roll(0.2f * static_cast<float>(i), 0.1f, -0.05f)};
        // All bones start visible, so a case that wants one hidden clears just that entry.
        p.bone_visible[i] = 1;
    }
    return p;
}

// Species, presence bit and mood share the first byte. A slot without kPerchPresent counts as an
// empty socket, which is what the raw {6, 0} slot in the table below relies on.
PackedPerchSlot pet(PetSpecies kind, uint8_t mood = 0) {
    return PackedPerchSlot{static_cast<uint8_t>(kind | kPerchPresent | mood), 0};
}

// Counts what the batch really appends for a sculpt, so the expected counts are in the same unit
// as the drawn ones.
size_t verts(const procgen::ArmorSculptMesh& m) {
    MeshBatch b;
    b.add_sculpted_armor_template(m, Transform{}, 1.0f);
    return b.vertices.size();
}

// Sizes are compared first because memcmp reads a.size() vertices from both lists. The match is
// bitwise, so an expectation has to do its float operations in an order that rounds the same way.
bool same_bytes(const std::vector<GpuVertex>& a, const std::vector<GpuVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(GpuVertex)) == 0;
}

// The defaults give an unscaled remote warrior in third person at full detail with no pets; a test
// changes just the fields it is about.
struct Warrior {
    SkeletonPose pose = turned_pose();
    CombatantState state{};
    CarriedAttachmentView view{};
    bool first_person = false, is_local = false, reduced = false;
    float scale = 1.0f;
};

// Both emitters write into one new batch, so a count of 0 shows that neither of them drew.
MeshBatch draw_pets(const Warrior& w, float clock = 0.0f) {
    MeshBatch b;
    b.clock = clock;
    const SkeletonBodyInputs in{.pose = w.pose, .state = w.state, .is_local = w.is_local,
                                .first_person = w.first_person, .body_scale = w.scale};
    emit_circling_pet(b, in, w.view);
    emit_perched_pets(b, in, w.view, w.reduced);
    return b;
}

// Identifies the drawn parts by vertex count alone: a curled cat is its pose 1 sculpt plus two eye
// boxes. Where a pet sits is left to the next test.
TEST(SkeletonCompanions, PerchedPetsBySocketBonesAndState) {
    const PetSculptLibrary& lib = PetSculptLibrary::instance();
    const size_t eyes = 2 * mesh_test::kBoxVerts;
    const size_t spider = verts(lib.posed[kPetTombSpider][0]), web = verts(lib.rib_cobweb);
    // The second index picks the pose: 0 stands, 1 is curled up, 2 is arched.
    const size_t cat_standing = verts(lib.posed[kPetRibcageCat][0]), cat_curled = verts(lib.posed[kPetRibcageCat][1]),
                 cat_arched = verts(lib.posed[kPetRibcageCat][2]);
    const size_t parrot = verts(lib.posed[kPetPirateParrot][0]);
    // severed is a mask with bit i for bone i and goes to missing_bones, while hidden_bone clears
    // the pose's visibility. Either one alone is enough to drop a pet.
    struct Case {
        const char* name;
        PetPerchSocket socket;
        PackedPerchSlot slot;
        uint16_t severed;
        int hidden_bone;  // -1 none
        CombatPhase phase;
        bool first_person, reduced, local;
        size_t vertices;
    } const cases[] = {
        {"spider on the skull", kPerchSocketSkull, pet(kPetTombSpider), 0, -1, CombatPhase::Ready, false, false, false,
         spider},
        {"spider in the ribcage brings its cobweb", kPerchSocketRibcage, pet(kPetTombSpider), 0, -1,
         CombatPhase::Ready, false, false, false, spider + web},
        {"cat curled in the ribcage, eyes lit", kPerchSocketRibcage, pet(kPetRibcageCat), 0, -1, CombatPhase::Ready,
         false, false, false, cat_curled + eyes},
        {"cat on a shoulder stands", kPerchSocketLeftShoulder, pet(kPetRibcageCat), 0, -1, CombatPhase::Ready, false,
         false, false, cat_standing + eyes},
        {"cat arches near a disliked player", kPerchSocketRibcage, pet(kPetRibcageCat, kPerchGrudgeNear), 0, -1,
         CombatPhase::Ready, false, false, false, cat_arched + eyes},
        {"left shoulder drops with bone 4", kPerchSocketLeftShoulder, pet(kPetPirateParrot), 1u << kShieldUpperArm,
         -1, CombatPhase::Ready, false, false, false, 0},
        {"left shoulder drops with the ribcage severed", kPerchSocketLeftShoulder, pet(kPetPirateParrot),
         1u << kRibcageBone, -1, CombatPhase::Ready, false, false, false, 0},
        {"right shoulder keeps its pet without bone 4", kPerchSocketRightShoulder, pet(kPetPirateParrot),
         1u << kShieldUpperArm, -1, CombatPhase::Ready, false, false, false, parrot},
        {"right shoulder drops with bone 6", kPerchSocketRightShoulder, pet(kPetPirateParrot), 1u << kSwordUpperArm,
         -1, CombatPhase::Ready, false, false, false, 0},
        {"hidden skull, no skull pet", kPerchSocketSkull, pet(kPetTombSpider), 0, kSkullBone, CombatPhase::Ready,
         false, false, false, 0},
        {"empty socket", kPerchSocketSkull, PackedPerchSlot{6, 0}, 0, -1, CombatPhase::Ready, false, false, false, 0},
        {"downed", kPerchSocketSkull, pet(kPetTombSpider), 0, -1, CombatPhase::Downed, false, false, false, 0},
        {"reassembling", kPerchSocketSkull, pet(kPetTombSpider), 0, -1, CombatPhase::Reassembling, false, false,
         false, 0},
        {"in the sack", kPerchSocketSkull, pet(kPetTombSpider), 0, -1, kSackPhase, false, false, false, 0},
        {"shattered", kPerchSocketSkull, pet(kPetTombSpider), 0, -1, CombatPhase::Shattered, false, false, false, 0},
        {"first person", kPerchSocketSkull, pet(kPetTombSpider), 0, -1, CombatPhase::Ready, true, false, true, 0},
        {"remote at low detail: compact, no eyes", kPerchSocketRibcage, pet(kPetRibcageCat), 0, -1,
         CombatPhase::Ready, false, true, false, verts(lib.compact[kPetRibcageCat])},
        {"remote at low detail: no cobweb", kPerchSocketRibcage, pet(kPetTombSpider), 0, -1, CombatPhase::Ready, false,
         true, false, verts(lib.compact[kPetTombSpider])},
        {"own warrior at low detail keeps full detail", kPerchSocketRibcage, pet(kPetRibcageCat), 0, -1,
         CombatPhase::Ready, false, true, true, cat_curled + eyes},
    };
    // A new warrior for each case keeps one case's severed bones or phase out of the next.
    for (const Case& c : cases) {
        Warrior w;
        w.view.perches[c.socket] = c.slot;
        w.state.missing_bones = c.severed;
        if (c.hidden_bone >= 0) w.pose.bone_visible[c.hidden_bone] = 0;
        w.state.phase = c.phase;
        w.first_person = c.first_person;
        w.reduced = c.reduced;
        w.is_local = c.local;
        EXPECT_EQ(draw_pets(w).vertices.size(), c.vertices) << c.name;
    }
}

// The cat in the ribcage, placed by hand from the perch rule: the clock, the
// bone frame composed with the offset at body scale, the scale, the eyes.
TEST(SkeletonCompanions, PerchedCatPlacementAndEyes) {
    Warrior w;
    w.state.entity_id = 0x23;  // low four bits 3
    w.state.phase_timer = 0.5f;
    w.view.second_angle = 1.2f;
    w.scale = 1.5f;
    // Unlike the grudge mood, which arches the cat, the fight mood leaves it curled in the
    // ribcage, so pose 1 is expected below.
    const PackedPerchSlot slot = pet(kPetRibcageCat, kPerchFightNear);
    w.view.perches[kPerchSocketRibcage] = slot;
    const MeshBatch got = draw_pets(w);

    // The second angle gives 0.42, the phase timer 0.5 and the entity id 1.11, together 2.03. The
    // id term sets warriors with different low bits out of step.
    const float tau = 0.35f * 1.2f + 0.5f + 0.37f * 3.0f;
    const PerchAttachment A = evaluate_perch_attachment(kPerchSocketRibcage, slot, tau, 0.0f);
    const Transform& rib = w.pose.bones[kRibcageBone];
    // The frame carries no scale, so the body scale has to go into the offset here and into the
    // sculpt's size through k. Without it the offset would stay that of an unscaled body while the
    // cat grew.
    const Transform frame = rib * Transform{A.offset * 1.5f, A.rot};
    const float k = 1.5f * A.scale;
    MeshBatch want;
    want.add_sculpted_armor_template(PetSculptLibrary::instance().posed[kPetRibcageCat][1], frame, k);
    // The eye at -x comes first and both follow the body, because the byte comparison covers
    // vertex order too. Their offsets and sizes take k, so they stay in the sculpt's sockets.
    for (const float side : {-1.0f, 1.0f})
        want.add_box(frame * Transform{Vec3{0.022f * side, 0.056f, -0.106f} * k, Quat{}},
                     Vec3{0.0085f, 0.007f, 0.0065f} * k, {0.18f, 0.98f, 0.58f}, true, kGlowMaterial);
    EXPECT_TRUE(same_bytes(got.vertices, want.vertices));
}

// The circling pet needs both a downed or reassembling phase and a revive by the companion. The
// last two cases each break one of these conditions.
TEST(SkeletonCompanions, CirclingPetWhileACompanionGathersTheBones) {
    struct Case {
        const char* name;
        CombatPhase phase;
        uint8_t revive;
        bool drawn;
    } const cases[] = {
        {"downed, companion gathering", CombatPhase::Downed, kReviveByCompanionGathering, true},
        {"reassembling, companion gathering", CombatPhase::Reassembling, kReviveByCompanionGathering, true},
        {"a crewmate reassembles: no pet", CombatPhase::Downed, 2, false},
        {"standing: no circling", CombatPhase::Ready, kReviveByCompanionGathering, false},
    };
    const float t = 1.7f;
    for (const Case& c : cases) {
        Warrior w;
        w.state.phase = c.phase;
        w.state.entity_id = 0x0D;  // low three bits 5
        w.view.companion_revive = c.revive;
        w.view.revive_progress = 255;
        w.view.downed_anchor = {3.0f, 0.4f, -2.0f};
        // Socket 0 holds a pet without the presence bit; socket 2 the one that comes.
        w.view.perches[0] = PackedPerchSlot{kPetTombSpider, 0};
        w.view.perches[2] = pet(kPetGraveyardRaven);
        MeshBatch got;
        got.clock = t;
        // Calls this emitter alone: draw_pets would also draw the raven on its perch in the
        // standing case, and the batch would not be empty.
        emit_circling_pet(got, SkeletonBodyInputs{.pose = w.pose, .state = w.state}, w.view);
        if (!c.drawn) {
            EXPECT_TRUE(got.vertices.empty()) << c.name;
            continue;
        }
        // 3.8 * 1.7 + 5 = 11.46 radians, where the 5 is the phase from the entity id's low bits.
        const float a = 3.8f * t + 5.0f;
        // At full progress the circle has lost 38% of its 0.56 radius, which leaves 0.3472.
        const float R = 0.56f * (1.0f - 0.38f);
        MeshBatch want;
        // The sine of 12 * 1.7 is close to 1, so the pet is near the top of its 0.03 hop, at about
        // (3.16, 0.43, -2.31). Turning by -a keeps the same side of it towards the anchor all the
        // way round.
        want.add_sculpted_armor_template(
            PetSculptLibrary::instance().posed[kPetGraveyardRaven][0],
            Transform{Vec3{3.0f, 0.4f, -2.0f} + Vec3{R * cos_f(a), 0.03f * std::fabs(sin_f(12.0f * t)), R * sin_f(a)},
                      Quat::from_axis_angle({0.0f, 1.0f, 0.0f}, -a)},
            1.05f);
        EXPECT_TRUE(same_bytes(got.vertices, want.vertices)) << c.name;
    }
}

// Pins the perched pets in several moods and the circling pet in one digest, which catches changes
// that the vertex counts above would miss.
TEST(SkeletonCompanions, GoldenVertexBytes) {
    Warrior w;
    w.state.entity_id = 41;
    w.state.phase_timer = 2.25f;
    w.scale = 1.2f;
    w.view.perches[0] = pet(kPetCryptMouse, 0);
    w.view.perches[1] = pet(kPetPirateParrot, kPerchGrudgeNear);
    w.view.perches[2] = pet(kPetWharfRat, kPerchFightNear);
    w.view.perches[3] = pet(kPetTombSpider);
    MeshBatch b = draw_pets(w, 0.9f);
    // Going down removes the perched pets, so the second draw of the same warrior holds the
    // circling pet alone.
    w.state.phase = CombatPhase::Downed;
    w.view.companion_revive = kReviveByCompanionGathering;
    w.view.revive_progress = 100;
    w.view.downed_anchor = {1.0f, 0.2f, 1.0f};
    const MeshBatch circling = draw_pets(w, 0.9f);
    // Appended after the perched pets; the digest is taken over the joined list in this order.
    b.vertices.insert(b.vertices.end(), circling.vertices.begin(), circling.vertices.end());
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    EXPECT_EQ(got, 0xcc83030375af3bd9ull) << "0x" << std::hex << got;
}

}  // namespace companion_test
}  // namespace tw
