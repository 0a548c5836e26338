/*
 * Poses a skeleton, fills in a combatant record, runs the attachment emitters into a MeshBatch and
 * checks the vertices that come out. There are two routes: attachment_vertices derives the view
 * from the record and runs both emitters, while carried_vertices takes a view built by hand and
 * runs only the after-offhand one. Expected counts are sums of primitive sizes, so a piece that is
 * missing, doubled or differently tessellated changes the total. Several checks read the first
 * vertex, the last vertex or a fixed slice of the batch, so they also depend on the order in which
 * pieces are emitted.
 */
#include "client/mesh/characters/skeleton_attachments.h"

#include "client/mesh/props/harbor_crate_hook.h"
#include "mesh_test_support.h"
#include "shared/protocol/combatant_fields.h"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace tw {
namespace {

// Raw indexes into the pose's bone arrays. They have to agree with the rig's bone order, or the
// cases below would hide the wrong bone.
constexpr int kPelvisBone = 0, kRibcageBone = 1, kShieldForearmBone = 5, kSwordForearmBone = 7;
// Three vertices per triangle, three rings, 40 triangles a ring: 10 segments with two side
// triangles and one in each cap, 360 vertices in all.
constexpr size_t kCoilVertices = 3 * 3 * 40;                 // three capped 10-segment rings
// Four triangles per segment over 6 + 8 + 30 = 44 segments gives 176 triangles, or 528 vertices.
constexpr size_t kHookVertices = 3 * 4 * (6 + 8 + 6 * 5);     // the hook head's eight tubes
// One capped 8-segment tube, 96 vertices.
constexpr size_t kRopeTubeVertices = 3 * 4 * 8;

// Bones in a loose column, each turned a little, all visible but the sword forearm.
SkeletonPose column_pose() {
    SkeletonPose p;
    for (int i = 0; i < kBoneCount; ++i) {
        // The x offset repeats every four bones while the height and yaw keep rising, so no two
        // bones share a transform. Bone 5, for example, sits at x 0.1, y 0.6 with a yaw of 0.75.
        p.bones[i] = Transform{{0.1f * static_cast<float>(i & 3), 0.12f * static_cast<float>(i), -0.1f},
                               Quat::from_axis_angle({0, 1, 0}, 0.15f * static_cast<float>(i))};
        p.bone_visible[i] = 1;
    }
    // Hidden by default, so a test that wants the hanging or whirling grapple must show this bone
    // itself.
    p.bone_visible[kSwordForearmBone] = 0;
    return p;
}

// Returns the size of the whole batch, not what this call added, so a count is only meaningful
// when the batch came in empty. Passing the same batch again appends to it.
size_t attachment_vertices(MeshBatch& b, const SkeletonPose& pose, const CombatantState& s, bool lantern,
                           float scale = 1.0f) {
    const SkeletonBodyInputs in{.pose = pose, .state = s, .body_scale = scale};
    // Built once from the record and handed to both emitters, so the two halves agree on what is
    // carried.
    const CarriedAttachmentView view = carried_attachment_view(s);
    emit_attachments_before_weapon(b, in, AttachmentCall{.hip_lantern = lantern}, view);
    emit_attachments_after_offhand(b, in, view);
    return b.vertices.size();
}

// Each row changes one thing about the record or the pose and expects an exact count. With the
// grapple hanging that is 360 + 5 * 96 + 528 = 1368 vertices; whirling, one rope tube becomes a
// 7-segment one, giving 360 + 4 * 96 + 84 + 528 = 1356.
TEST(SkeletonAttachments, PiecesByState) {
    struct Case {
        const char* name;
        bool lantern;
        uint8_t shot;
        uint8_t whirl;
        uint16_t rope;
        bool sword_forearm;
        uint8_t hidden_bone;  // kBoneCount: none
        size_t vertices;
    } const cases[] = {
        {"nothing carried", false, 0, 0, 0, true, kBoneCount, 0},
        {"hip lantern", true, 0, 0, 0, true, kBoneCount, 3 * 36},
        {"hip lantern needs the pelvis", true, 0, 0, 0, true, kPelvisBone, 0},
        {"cannonball", false, kShotIronCannonball, 0, 0, true, kBoneCount, 3 * 80},
        {"chain-shot", false, kShotChainShot, 0, 0, true, kBoneCount, 3 * (48 + 48 + 20)},
        {"fire-pot", false, kShotPitchFirePot, 0, 0, true, kBoneCount, 3 * 80},
        {"shot needs the ribcage", false, kShotChainShot, 0, 0, true, kRibcageBone, 0},
        {"grapple out, no sword hand: coil", false, 0, 1, 0, false, kBoneCount, kCoilVertices},
        {"coil without the shield forearm", false, 0, 1, 0, false, kShieldForearmBone, kCoilVertices},
        {"grapple hanging", false, 0, 1, 0, true, kBoneCount, kCoilVertices + 5 * kRopeTubeVertices + kHookVertices},
        {"grapple whirling", false, 0, 200, 0, true, kBoneCount,
         kCoilVertices + 4 * kRopeTubeVertices + 3 * 4 * 7 + kHookVertices},
        {"a rope holds the warrior: coil only", false, 0, 200, 9, true, kBoneCount, kCoilVertices},
    };
    for (const Case& c : cases) {
        SkeletonPose pose = column_pose();
        // Set on every row because column_pose hides this forearm.
        pose.bone_visible[kSwordForearmBone] = c.sword_forearm ? 1 : 0;
        // kBoneCount is one past the last bone, so the test on the range is what keeps the "none"
        // rows from writing outside the array.
        if (c.hidden_bone < kBoneCount) pose.bone_visible[c.hidden_bone] = 0;
        CombatantState s;
        s.carry_kind = c.shot;
        s.grapple_whirl_u8 = c.whirl;
        // Any id but 0 means a rope holds the warrior. With the same whirl of 200, id 9 cuts the
        // 1356 vertices down to the coil's 360.
        s.tethered_rope_id = c.rope;
        MeshBatch b;
        EXPECT_EQ(attachment_vertices(b, pose, s, c.lantern), c.vertices) << c.name;
    }
}

// Crown, plug and crest depend on the body kind, and the core on the kind together with a non-zero
// boss phase. Kind 4 in phase 1 shows that the phase alone draws nothing.
TEST(SkeletonAttachments, BossMarksAndCore) {
    constexpr uint8_t kTalos = 5, kHydra = 6, kLich = 7;
    constexpr size_t kBox = mesh_test::kBoxVerts;
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t boss_phase;
        bool skull;
        size_t vertices;
        bool core_unlit;  // when a core is drawn, it is the last box
    } const cases[] = {
        {"lich crown and four spikes", kLich, 0, true, 5 * kBox, false},
        {"lich without a skull", kLich, 0, false, 0, false},
        {"lich with a lit core", kLich, 2, true, 6 * kBox, false},
        {"talos kneeling: plug, crest, unlit core", kTalos, 1, true, 3 * kBox, true},
        {"talos standing: plug and crest", kTalos, 0, true, 2 * kBox, false},
        {"hydra core (no heads left)", kHydra, 3, true, kBox, false},
        {"kind 4 has no boss core", 4, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        SkeletonPose pose = column_pose();
        // The lich's crown and spikes hang on the skull bone: hiding it takes that row from five
        // boxes to none.
        pose.bone_visible[static_cast<int>(BoneId::Skull)] = c.skull ? 1 : 0;
        CombatantState s;
        s.body_kind = c.kind;
        s.boss_phase = c.boss_phase;
        // Written on every row, not just the hydra's, so the other kinds also show that they
        // ignore the head count and the burned mask.
        cf::hydra_heads(s) = 0;
        cf::hydra_burned_mask(s) = 0x7F;  // seven burned stumps
        MeshBatch b;
        // With no heads left, all seven necks are stumps of one tube each, which come on top of
        // the row's boxes.
        const size_t stumps = c.kind == kHydra ? 7 * mesh_test::tube_verts(5) : 0;
        ASSERT_EQ(attachment_vertices(b, pose, s, false), c.vertices + stumps) << c.name;
        // Rows without a core stop here; the kind 4 row has an empty batch, where back() would be
        // undefined.
        if (c.boss_phase == 0 || c.vertices == 0) continue;
        // Reading the last vertex works only while the core is emitted after everything else, the
        // hydra's stumps included.
        const GpuVertex& core = b.vertices.back();
        EXPECT_EQ(core.col[3], 44.92f) << c.name;
        // An unlit core is recognised by its zero normal; a lit one must carry a real normal.
        EXPECT_EQ(mesh_test::normal_of(core) == Vec3{}, c.core_unlit) << c.name;
        EXPECT_EQ(mesh_test::colour_of(core), c.core_unlit ? Vec3(1.0f, 0.84f, 0.22f) : Vec3(0.92f, 0.48f, 0.18f))
            << c.name;
    }
    // The kneeling Talos's ichor plug burns red-orange, the standing one's gold.
    for (uint8_t phase : {0, 1}) {
        CombatantState s;
        s.body_kind = kTalos;
        s.boss_phase = phase;
        MeshBatch b;
        attachment_vertices(b, column_pose(), s, false);
        // The plug is the first piece emitted for this kind, so the front vertex carries its
        // colour.
        EXPECT_EQ(mesh_test::colour_of(b.vertices.front()),
                  phase == 1 ? Vec3(1.0f, 0.28f, 0.08f) : Vec3(1.0f, 0.72f, 0.18f));
    }
}

// The sack's upper body tube runs up to its height H in the sack's own frame.
float sack_height(const MeshBatch& b) {
    // Skips the first 36-triangle piece and scans the second, vertices 108 to 215. This holds only
    // if the sack is the first thing in the batch, so the record must carry nothing that is drawn
    // earlier. Local positions keep the warrior's own place out of the result.
    float top = 0.0f;
    for (size_t v = 3 * 36; v < 3 * 72; ++v) top = std::max(top, b.vertices[v].local_pos[1]);
    return top;
}

TEST(SkeletonAttachments, SackGrowsClosesAndRestoresTheObjectFrame) {
    struct Case {
        float timer_s;
        float scale;
        // The rows fit scale * (0.24 + 1.14 * min(1, 1.18 * t / 4.5)), with t held at 0 or above.
        // At t = 3.15 the channel is 0.7 through, the growth is 0.826 and H is about 1.18.
        float height;  // H
        bool glow;     // closed past c = 0.15, else the open mouth
    } const cases[] = {
        {-1.0f, 1.0f, 0.24f, false},         // a negative timer reads as 0
        {0.0f, 2.0f, 0.48f, false},
        {4.5f / 1.18f, 1.0f, 1.38f, true},   // full height at a = 1/1.18, already closing
        {3.15f, 1.0f, 0.24f + 1.14f * 1.18f * 0.7f, false},  // closing, c = 0.133
        {3.2f, 1.0f, 0.24f + 1.14f * 1.18f * (3.2f / 4.5f), true},  // c = 0.151
        {9.0f, 1.0f, 1.38f, true},           // past the channel
    };
    // A frame that differs from the identity, so an emitter that reset the frame instead of
    // restoring it would be caught.
    const Transform outer{{9.0f, 0.0f, 0.0f}, Quat{}};
    for (const Case& c : cases) {
        CombatantState s;
        s.phase = kSackPhase;
        s.phase_timer = c.timer_s;
        s.yaw = 0.4f;
        MeshBatch b;
        b.object_frame = outer;
        const size_t n = attachment_vertices(b, column_pose(), s, false, c.scale);
        // The mouth is the only piece that varies: 24 triangles when it glows, 36 when open, so
        // the totals are 540 and 576 vertices.
        EXPECT_EQ(n, 3u * (36 + 36 + 36 + 48 + (c.glow ? 24 : 36))) << c.timer_s;
        EXPECT_NEAR(sack_height(b), c.height, 1e-5f) << c.timer_s;
        // The mouth piece comes last, so its material tells which of the two was drawn.
        const GpuVertex& last = b.vertices.back();
        EXPECT_EQ(last.col[3], c.glow ? kGlowMaterial : 8.28f) << c.timer_s;
        // The sack is drawn in a frame of its own; both the active flag and the frame must be back
        // as they were, or later pieces would be placed in the sack's frame.
        EXPECT_EQ(b.object_frame_active, 0);
        EXPECT_EQ(b.object_frame, outer);
    }
}

TEST(SkeletonAttachments, GoldenVertexBytes) {
    SkeletonPose pose = column_pose();
    pose.bone_visible[kSwordForearmBone] = 1;
    CombatantState s;
    s.yaw = 0.7f;
    s.pitch = -0.3f;
    s.phase = kSackPhase;
    s.phase_timer = 2.4f;
    s.carry_kind = kShotChainShot;
    s.body_kind = 5;
    s.boss_phase = 1;
    MeshBatch b;
    // A fixed clock keeps anything timed by the batch the same on every run.
    b.clock = 1.3f;
    // Both passes go into one batch, so a single digest covers the hanging grapple at 1 and the
    // whirl at its largest value.
    for (uint8_t whirl : {1, 255}) {
        s.grapple_whirl_u8 = whirl;
        attachment_vertices(b, pose, s, true, 1.2f);
    }
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    // On a mismatch the message prints the new digest in hex, ready to compare with the constant.
    EXPECT_EQ(got, 0x7cb19288220f7e3full) << "0x" << std::hex << got;
}

// Group B from a view, with the bone colour and eyes of a plain warrior.
size_t carried_vertices(MeshBatch& b, const SkeletonPose& pose, const CombatantState& s,
                        const CarriedAttachmentView& view, bool first_person = false) {
    // The before-weapon emitter is left out, so counts from this helper hold none of its pieces,
    // and a view can be tried without setting the matching record bytes.
    const SkeletonBodyInputs in{.pose = pose,
                                .state = s,
                                .first_person = first_person,
                                .bone_colour = {0.8f, 0.78f, 0.7f},
                                .eye_colour = {0.2f, 0.9f, 1.0f}};
    emit_attachments_after_offhand(b, in, view);
    return b.vertices.size();
}

// Measured by drawing one skull rather than written as a number, so the expected totals follow
// add_skull when its tessellation changes.
size_t skull_verts() {
    MeshBatch b;
    b.add_skull(Transform{}, {1, 1, 1}, true, {1, 1, 1});
    return b.vertices.size();
}
// Counted apart from skull_verts because the flag passed to add_skull differs, and the two need
// not give the same number of vertices.
size_t skull_verts_dark() {
    MeshBatch b;
    b.add_skull(Transform{}, {1, 1, 1}, false, {1, 1, 1});
    return b.vertices.size();
}

// Neck i lives while i is below the head count; otherwise bit i of the mask decides between a
// burned and an open stump. With 3 heads and mask 0x70 (bits 4, 5 and 6), necks 0 to 2 live, 3 is
// open and 4 to 6 are burned.
TEST(SkeletonAttachments, HydraNecksByHeadsAndBurnedStumps) {
    const size_t living = 2 * mesh_test::tube_verts(6) + skull_verts();
    const size_t stump = mesh_test::tube_verts(5);
    struct Case {
        const char* name;
        uint8_t heads;
        uint8_t burned;
        bool ribcage;
        size_t living, burned_stumps, open_stumps;
    } const cases[] = {
        {"seven heads alive: seven skulls", 7, 0, true, 7, 0, 0},
        {"no heads: seven stumps, burned ones orange", 0, 0x29, true, 0, 3, 4},
        {"three heads: the first three necks live", 3, 0x70, true, 3, 3, 1},
        {"a burned bit on a living neck changes nothing", 7, 0x7F, true, 7, 0, 0},
        {"no ribcage, no necks", 7, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SkeletonPose pose = column_pose();
        pose.bone_visible[kRibcageBone] = c.ribcage ? 1 : 0;
        CombatantState s;
        s.body_kind = kBoneHydraKind;
        CarriedAttachmentView v;
        v.hydra_heads = c.heads;
        v.hydra_burned_mask = c.burned;
        MeshBatch b;
        ASSERT_EQ(carried_vertices(b, pose, s, v), c.living * living + (c.burned_stumps + c.open_stumps) * stump)
            << c.name;
        size_t burned = 0, open = 0;
        for (const GpuVertex& g : b.vertices) {
            // The material value picks out the stump vertices, and the colour then separates
            // burned from open. The total above cannot do that, since both kinds of stump have the
            // same size.
            if (g.col[3] != -0.88f) continue;
            if (mesh_test::colour_of(g) == Vec3(0.98f, 0.36f, 0.1f)) ++burned;
            if (mesh_test::colour_of(g) == Vec3(0.42f, 0.38f, 0.34f)) ++open;
        }
        // Comparing with whole stumps means every vertex of a stump must carry its colour, not
        // just some of them.
        EXPECT_EQ(burned, c.burned_stumps * stump) << c.name;
        EXPECT_EQ(open, c.open_stumps * stump) << c.name;
    }
}

TEST(SkeletonAttachments, CrateStandardAndInstruments) {
    size_t crate = 0;
    {
        // The expected crate count comes from drawing the same crate alone, so a change to the
        // crate's own detail does not break this test.
        MeshBatch b;
        procgen::emit_harbor_crate(b, Transform{}, {0.22f, 0.2f, 0.18f}, {0.58f, 0.42f, 0.16f},
                                   procgen::BuildingMatCodes{}, true);
        crate = b.vertices.size();
    }
    const size_t box = mesh_test::kBoxVerts;
    const size_t xylophone = box + 7 * box + 2 * (mesh_test::tube_verts(5) + mesh_test::ell_verts(3, 5));
    const size_t drum = 2 * mesh_test::tube_verts(10);
    const size_t hurdy = 2 * box + mesh_test::tube_verts(10);
    const size_t flute = mesh_test::tube_verts(6);
    const size_t standard = mesh_test::tube_verts(6) + mesh_test::tube_verts(5) + skull_verts_dark() + box;
    struct Case {
        const char* name;
        bool crate, standard;
        uint8_t instrument;
        // First person drops the instrument but keeps the crate, while a hidden ribcage drops
        // everything on the back.
        bool first_person, ribcage;
        size_t vertices;
    } const cases[] = {
        {"plunder crate", true, false, 0, false, true, crate},
        {"crate in first person too", true, false, 0, true, true, crate},
        {"war standard", false, true, 0, false, true, standard},
        {"ribcage xylophone", false, false, kInstrumentRibcageXylophone, false, true, xylophone},
        {"skull war-drum", false, false, kInstrumentSkullWarDrum, false, true, drum},
        {"hurdy-gurdy", false, false, kInstrumentHurdyGurdy, false, true, hurdy},
        {"bone flute", false, false, kInstrumentBoneFlute, false, true, flute},
        {"no instrument in first person", false, false, kInstrumentBoneFlute, true, true, 0},
        {"no ribcage, nothing on the back", true, true, kInstrumentSkullWarDrum, false, false, 0},
        {"all three", true, true, kInstrumentHurdyGurdy, false, true, crate + standard + hurdy},
    };
    const Transform outer{{0.0f, 3.0f, 0.0f}, Quat{}};
    for (const Case& c : cases) {
        SkeletonPose pose = column_pose();
        pose.bone_visible[kRibcageBone] = c.ribcage ? 1 : 0;
        CarriedAttachmentView v;
        v.carried_crate = c.crate;
        v.war_standard = c.standard;
        v.instrument = c.instrument;
        MeshBatch b;
        // Set without making it active: the emitter may use a frame of its own, but must hand this
        // one back on every row, even where nothing is drawn.
        b.object_frame = outer;
        EXPECT_EQ(carried_vertices(b, pose, CombatantState{}, v, c.first_person), c.vertices) << c.name;
        EXPECT_EQ(b.object_frame_active, 0) << c.name;
        EXPECT_EQ(b.object_frame, outer) << c.name;
    }
    // The instrument is held in the ribcage's own frame: its local positions
    // do not move with the warrior.
    CarriedAttachmentView v;
    v.instrument = kInstrumentHurdyGurdy;
    MeshBatch here, there;
    SkeletonPose pose = column_pose();
    carried_vertices(here, pose, CombatantState{}, v);
    // Only the position moves; the bone keeps its rotation.
    pose.bones[kRibcageBone].pos = pose.bones[kRibcageBone].pos + Vec3{5.0f, 1.0f, -2.0f};
    carried_vertices(there, pose, CombatantState{}, v);
    // The loop below indexes both batches with one counter, so unequal sizes have to stop the test
    // first.
    ASSERT_EQ(here.vertices.size(), there.vertices.size());
    for (size_t i = 0; i < here.vertices.size(); ++i)
        EXPECT_NEAR(length(mesh_test::local_of(here.vertices[i]) - mesh_test::local_of(there.vertices[i])), 0.0f, 1e-5f);
}

TEST(SkeletonAttachments, ViewReadsTheRecord) {
    CombatantState s;
    // The default matters to the other tests: a hydra whose head bytes are never written has seven
    // living necks, not seven stumps.
    EXPECT_EQ(carried_attachment_view(s).hydra_heads, 7);  // a fresh record is a whole hydra
    cf::hydra_heads(s) = 4;
    cf::hydra_burned_mask(s) = 0x50;
    cf::carried_cargo(s) = 2;
    cf::shanty_instrument(s) = kInstrumentSkullWarDrum;
    // Each perch takes two bytes, so bytes 6 and 7 are slot 3.
    s.companion_bytes[6] = 0x0B;
    s.companion_bytes[7] = 5 << 3;
    const CarriedAttachmentView v = carried_attachment_view(s);
    EXPECT_EQ(v.hydra_heads, 4);
    EXPECT_EQ(v.hydra_burned_mask, 0x50);
    EXPECT_TRUE(v.carried_crate);
    EXPECT_EQ(v.instrument, kInstrumentSkullWarDrum);
    EXPECT_EQ(v.perches[3], (PackedPerchSlot{0x0B, 5 << 3}));
    // A slot that was never written must read as empty, not as pet 0.
    EXPECT_EQ(v.perches[0], (PackedPerchSlot{kPerchEmpty, 0}));
    EXPECT_FALSE(v.war_standard);
    EXPECT_EQ(v.companion_revive, 0);
}

// The perch clock's second angle is the record's stride phase, the one angle
// besides the yaw that the frame blends with wrap-around: a pet on its perch
// moves in step with its warrior's walk, so two warriors alike but for the
// stride carry their pets differently.
TEST(SkeletonAttachments, PerchedPetsKeepStepWithTheStride) {
    CombatantState s;
    // The index is doubled because a slot is two bytes wide; this first byte holds the pet's kind
    // together with the present flag.
    s.companion_bytes[2 * kPerchSocketRibcage] = static_cast<uint8_t>(kPetRibcageCat | kPerchPresent);
    s.phase_timer = 0.4f;
    cf::gait_phase(s) = 1.2f;
    EXPECT_FLOAT_EQ(carried_attachment_view(s).second_angle, 1.2f);
    const SkeletonPose pose = column_pose();
    MeshBatch striding, standing;
    attachment_vertices(striding, pose, s, false);
    // Only the stride changes between the two batches. Pose and phase timer stay put, so any
    // difference in position comes from the second angle.
    cf::gait_phase(s) = 0.0f;
    attachment_vertices(standing, pose, s, false);
    ASSERT_FALSE(striding.vertices.empty());
    ASSERT_EQ(striding.vertices.size(), standing.vertices.size());
    // Takes the largest shift over all vertices, since some points of a pet may hardly move.
    float moved = 0.0f;
    for (size_t i = 0; i < striding.vertices.size(); ++i)
        moved = std::max(moved, length(mesh_test::pos_of(striding.vertices[i]) - mesh_test::pos_of(standing.vertices[i])));
    EXPECT_GT(moved, 1e-3f) << "the pet keeps still whatever the stride";
}

// The war standard, the running revive and the downed anchor come from the
// record: its carrier shows the standard on its back, and a companion
// circles the fallen body while it gathers the bones.
TEST(SkeletonAttachments, ViewReadsTheStandardAndTheRevive) {
    CombatantState s;
    s.pos = {3.0f, 2.0f, -4.0f};
    cf::set_war_standard(s, true);
    cf::set_revive_kind(s, cf::kReviveCompanion);
    cf::set_revive_progress(s, 128);
    // The view is a snapshot, so it has to be read again after each change to the record.
    CarriedAttachmentView v = carried_attachment_view(s);
    EXPECT_TRUE(v.war_standard);
    EXPECT_EQ(v.companion_revive, kReviveByCompanionGathering);
    EXPECT_EQ(v.revive_progress, 128);
    // The anchor lies above the record's position: 2.0 + 0.35 for a skeleton, 2.0 + 0.55 once the
    // body is a Human's.
    EXPECT_NEAR(length(v.downed_anchor - Vec3{3.0f, 2.35f, -4.0f}), 0.0f, 1e-6f) << "a skeleton's fallback height";
    s.skull_variant = 1;  // a Human keeps its body whole
    EXPECT_NEAR(length(carried_attachment_view(s).downed_anchor - Vec3{3.0f, 2.55f, -4.0f}), 0.0f, 1e-6f);
    cf::set_revive_kind(s, cf::kReviveAssisted);
    // Cleared after the revive kind is set, so the checks below also show that clearing the
    // standard leaves the kind alone.
    cf::set_war_standard(s, false);
    v = carried_attachment_view(s);
    EXPECT_FALSE(v.war_standard);
    EXPECT_EQ(v.companion_revive, cf::kReviveAssisted);
    // A share that is not a number reads as none; the record's default byte
    // holds no revive and no standard.
    cf::revive_share(s) = std::numeric_limits<float>::quiet_NaN();
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the share
    // becomes a byte.
    EXPECT_EQ(carried_attachment_view(s).revive_progress, 0);
    EXPECT_EQ(carried_attachment_view(CombatantState{}).companion_revive, 0);
    EXPECT_FALSE(carried_attachment_view(CombatantState{}).war_standard);

    // Drawn: the standard on the ribcage, and the pet circling the anchor.
    const SkeletonPose pose = column_pose();
    CombatantState carrier;
    cf::set_war_standard(carrier, true);
    MeshBatch with, without;
    EXPECT_GT(attachment_vertices(with, pose, carrier, false), attachment_vertices(without, pose, CombatantState{}, false));
    CombatantState downed;
    downed.phase = CombatPhase::Reassembling;
    downed.companion_bytes[0] = 0x08 | 3;  // a companion Ribcage Cat on the first perch
    MeshBatch bleeding, gathered;
    // The baseline has the same phase and the same perched cat but no revive, so the extra
    // vertices in the second batch can only come from the companion's revive.
    const size_t alone = attachment_vertices(bleeding, pose, downed, false);
    cf::set_revive_kind(downed, cf::kReviveCompanion);
    EXPECT_GT(attachment_vertices(gathered, pose, downed, false), alone) << "the companion circles while it gathers";
}

TEST(SkeletonAttachments, CarriedGoldenVertexBytes) {
    SkeletonPose pose = column_pose();
    CombatantState s;
    s.body_kind = kBoneHydraKind;
    CarriedAttachmentView v;
    v.hydra_heads = 4;
    // Bit 5 only: with four heads, necks 0 to 3 live, 5 is burned, and 4 and 6 are open, so all
    // three kinds of neck enter the digest.
    v.hydra_burned_mask = 0x20;
    v.carried_crate = true;
    v.war_standard = true;
    MeshBatch b;
    b.clock = 0.7f;
    // Counts through the ids, so the four instruments must stay consecutive, from the xylophone to
    // the flute. Each pass also draws the necks, crate and standard again into the same batch.
    for (uint8_t instrument = kInstrumentRibcageXylophone; instrument <= kInstrumentBoneFlute; ++instrument) {
        v.instrument = instrument;
        // Built here instead of through carried_vertices, which leaves the body scale at its
        // default.
        const SkeletonBodyInputs in{.pose = pose, .state = s, .body_scale = 1.3f, .bone_colour = {0.8f, 0.78f, 0.7f},
                                    .eye_colour = {0.2f, 0.9f, 1.0f}};
        emit_attachments_after_offhand(b, in, v);
    }
    const uint64_t got = mesh_test::vertex_digest(b.vertices);
    EXPECT_EQ(got, 0xcce58855369d2dc5ull) << "0x" << std::hex << got;
}

}  // namespace
}  // namespace tw
