/*
 * Checks how the client judges, attributes and logs the difference between its own prediction and
 * the server's snapshots. The tests hand-build outcomes, snapshots and combatant states, and most
 * of them run tables of rows whose name is printed when a check fails. All tracking lives in a
 * PredictionCorrections value passed to the calls: the last tick and input, the remainder the
 * smoothing left, the last known warrior and the log's budget. Order matters, because a call is
 * judged against what earlier calls stored, so tests lay down a baseline before the call they
 * check. The detectors for a moved prediction, an unseen obstacle and the server's authority are
 * tested apart from judge_correction, which takes their answers as fields of the outcome.
 */
#include "client/session/prediction_corrections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shared/character/walker_world.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/pose_state_fields.h"

namespace tw {
namespace {

// Each row follows a snapshot at tick 100 that acknowledged input 40 with
// nothing left to show.
TEST(PredictionCorrections, CausesComeFromTheServersTicksAndInputs) {
    struct Case {
        const char* name;
        // In order: tick, acknowledged input, difference in metres, frame changed, history
        // missing, server's authority, name of an unseen obstacle or null, prediction set down.
        // The rows leave trailing fields at their defaults.
        ReconcileOutcome r;
        bool corrected;
        // For a row without a correction this is not compared with the finding, but it still picks
        // the by_cause counter that must have stayed at 0.
        CorrectionCause cause;
        // Ticks passed minus inputs acknowledged since the baseline. Tick 103 with input 42 gives
        // 3 - 2 = 1, a tick that had no new input; tick 101 with input 42 gives 1 - 2 = -1, two
        // inputs taken in one tick.
        int32_t gap;
    };
    const Vec3 step{0.0f, 0.0f, 0.095f};  // one input's travel at a run
    // Rows that fit several causes fix the precedence: a frame change wins over a step gap and
    // over a set-down prediction, and the server's authority wins over an unseen obstacle and over
    // a set-down prediction. Reordering the checks in judge_correction shows up here.
    const Case cases[] = {
        {"one tick, one input, no difference", {101, 41, Vec3{}, false, false}, false, CorrectionCause::StepDiffers, 0},
        {"half a millimetre is noise", {101, 41, Vec3{0.0005f, 0.0f, 0.0f}, false, false}, false,
         CorrectionCause::StepDiffers, 0},
        {"one tick, one input, another place", {101, 41, step, false, false}, true, CorrectionCause::StepDiffers, 0},
        {"a tick without a new input", {101, 40, step, false, false}, true, CorrectionCause::RepeatedInput, 1},
        {"two snapshots lost, three ticks, two inputs", {103, 42, step, false, false}, true,
         CorrectionCause::RepeatedInput, 1},
        {"two inputs in one tick", {101, 42, step, false, false}, true, CorrectionCause::FoldedInputs, -1},
        {"a hole in the history", {101, 41, step, false, true}, true, CorrectionCause::MissingHistory, 0},
        {"a ship boarded", {101, 40, step, true, false}, true, CorrectionCause::FrameChange, 1},
        {"the server's authority", {101, 41, step, false, false, true}, true, CorrectionCause::ServerAuthority, 0},
        {"every second tick (WebSocket), two inputs", {102, 42, Vec3{}, false, false}, false,
         CorrectionCause::StepDiffers, 0},
        {"near what the client is not shown", {101, 41, step, false, false, false, "the starter mine's seal"}, true,
         CorrectionCause::UnseenObstacle, 0},
        {"the server's authority near it", {101, 41, step, false, false, true, "the starter mine's seal"}, true,
         CorrectionCause::ServerAuthority, 0},
        {"the prediction set down elsewhere", {101, 41, step, false, false, false, nullptr, true}, true,
         CorrectionCause::PredictionSet, 0},
        {"set down, and the server's authority", {101, 41, step, false, false, true, nullptr, true}, true,
         CorrectionCause::ServerAuthority, 0},
        {"set down, in a new frame", {101, 40, step, true, false, false, nullptr, true}, true,
         CorrectionCause::FrameChange, 1},
    };
    for (const Case& c : cases) {
        PredictionCorrections pc;
        // The baseline gives the gap something to subtract from. Its difference is zero, so it
        // adds nothing to the count checked below.
        judge_correction(pc, ReconcileOutcome{100, 40, Vec3{}, false, false});
        const CorrectionFinding f = judge_correction(pc, c.r);
        EXPECT_EQ(f.corrected, c.corrected) << c.name;
        EXPECT_EQ(f.step_gap, c.gap) << c.name;
        if (c.corrected) {
            EXPECT_EQ(f.cause, c.cause) << c.name;
        }
        EXPECT_EQ(pc.count, c.corrected ? 1u : 0u) << c.name;
        // The counter of the expected cause must move together with the total, so a correction
        // filed under another cause fails here even though count is right.
        EXPECT_EQ(pc.by_cause[static_cast<size_t>(c.cause)], c.corrected ? 1u : 0u) << c.name;
        // Only the step's own differences make the step figure.
        const bool own = c.corrected && c.cause == CorrectionCause::StepDiffers;
        EXPECT_EQ(pc.step_max_mm, own ? pc.max_mm : 0.0f) << c.name;
    }
}

// The old prediction against where the last snapshot left it: farther than
// the inputs since could walk it (half a metre an input, at least two
// metres) means something set it down there.
TEST(PredictionCorrections, APredictionSetDownFartherThanItsInputsWalkIsSeen) {
    // The limit is the larger of 2 m and 0.5 m times the inputs since, counted as next_seq minus
    // the 10 noted below. Three inputs give 1.5 m, so the 2 m floor holds and a 3 m fall is seen;
    // ten inputs give 5 m, so 5.0 passes and 5.1 is seen.
    struct Case {
        const char* name;
        bool reconciled;
        Vec3 old_prediction;
        uint32_t next_seq;
        bool set;
    };
    // The limit itself still counts as walked. The NAN row needs care in the code under test: a
    // comparison with NaN is false, so a plain "farther than the limit" would let it through.
    const Case cases[] = {
        {"no snapshot reconciled yet", false, Vec3{50.0f, 0.0f, 0.0f}, 11, false},
        {"a step away", true, Vec3{0.1f, 0.0f, 0.0f}, 11, false},
        {"exactly two metres after one input", true, Vec3{2.0f, 0.0f, 0.0f}, 11, false},
        {"just past two metres after one input", true, Vec3{2.01f, 0.0f, 0.0f}, 11, true},
        {"a fall of three metres over three inputs", true, Vec3{0.0f, -3.0f, 0.0f}, 13, true},
        {"five metres over ten inputs", true, Vec3{0.0f, 0.0f, 5.0f}, 20, false},
        {"5.1 metres over ten inputs", true, Vec3{0.0f, 0.0f, 5.1f}, 20, true},
        {"88 metres: a teleport", true, Vec3{76.8f, -24.5f, 36.9f}, 12, true},
        {"not finite", true, Vec3{NAN, 0.0f, 0.0f}, 11, true},
    };
    for (const Case& c : cases) {
        PredictionCorrections pc;
        // Without this note there is no last place to measure from, so even 50 m away must not
        // count as set down.
        if (c.reconciled) note_correction_residual(pc, Vec3{}, Vec3{}, 10);
        EXPECT_EQ(prediction_was_set(pc, c.old_prediction, c.next_seq), c.set) << c.name;
    }
    PredictionCorrections pc;
    note_correction_residual(pc, Vec3{}, Vec3{}, 10);
    // After the reset the same 50 m that would be far past the 2 m limit must pass, since a
    // distance to a place in the former region means nothing.
    reset_correction_tracking(pc);
    EXPECT_FALSE(prediction_was_set(pc, Vec3{50.0f, 0.0f, 0.0f}, 11)) << "a new region forgets the last place";
}

// The log line of a correction near an unseen obstacle names it.
TEST(PredictionCorrections, AnUnseenObstacleIsNamedInTheLogLine) {
    PredictionCorrections pc;
    judge_correction(pc, ReconcileOutcome{100, 40, Vec3{}, false, false});
    // One tick and one input passed, so the gap is 0 and the 50 mm would count as the step's own
    // difference if the obstacle's name were not given.
    const CorrectionFinding f =
        judge_correction(pc, ReconcileOutcome{101, 41, Vec3{0.0f, 0.0f, 0.05f}, false, false, false, "the seal"});
    const std::string line = correction_log_line(pc, f, 101, 41, Vec3{}, 0.0);
    EXPECT_NE(line.find("the server may have met what the client is not shown (the seal)"), std::string::npos)
        << line;
}

// Where the client may meet what it is not shown, row by row.
TEST(PredictionCorrections, UnseenObstaclesByPlaceAndSnapshot) {
    struct Case {
        const char* name;
        ArenaId arena;
        Vec3 pos;
        uint8_t goal_flags;
        size_t workers, buildings, struts;
        bool named;
        // The default lies a kilometre off, so the runner has no part in rows that test something
        // else.
        Vec3 other_at{1000.0f, 0.0f, 0.0f};  // another combatant, running along x
    };
    // Pairs of rows close in on each bound: a seal reaches at least 2.2 m but not 2.6 m from its
    // centre, 32 buildings or 16 struts count as a full list while 31 and 15 do not, and a runner
    // ahead counts at 17 m but not at 19 m. A seal's position matters in its own arena alone.
    const Case cases[] = {
        {"an open field", ArenaId::GuildFortress, {40.0f, 0.0f, 40.0f}, 0, 0, 0, 0, false},
        {"at the fortress's mine seal", ArenaId::GuildFortress, kFortressMineSealCentre_m + Vec3{0, 0, 2.2f}, 0, 0,
         0, 0, true},
        {"past its reach", ArenaId::GuildFortress, kFortressMineSealCentre_m + Vec3{0, 0, 2.6f}, 0, 0, 0, 0, false},
        {"at the island's mine seal", ArenaId::PersonalIsland, kIslandMineSealCentre_m, 0, 0, 0, 0, true},
        {"a seal's place in the courtyard", ArenaId::TempleCourtyard, kIslandMineSealCentre_m, 0, 0, 0, 0, false},
        {"a sealed portcullis under a captive's marker", ArenaId::TempleCourtyard, {},
         kQuestFlagContraption | kQuestFlagCaptive, 0, 0, 0, true},
        {"a sealed portcullis with its own marker", ArenaId::TempleCourtyard, {}, kQuestFlagContraption, 0, 0, 0,
         false},
        {"an island's workers", ArenaId::PersonalIsland, {40.0f, 0.0f, 40.0f}, 0, 1, 0, 0, true},
        {"a full building list", ArenaId::GraveyardHub, {}, 0, 0, 32, 0, true},
        {"a full strut list", ArenaId::GraveyardHub, {}, 0, 0, 0, 16, true},
        {"short lists", ArenaId::GraveyardHub, {}, 0, 0, 31, 15, false},
        {"a runner 17 m ahead", ArenaId::GraveyardHub, {}, 0, 0, 0, 0, true, {17.0f, 0.0f, 0.0f}},
        {"a runner 19 m ahead", ArenaId::GraveyardHub, {}, 0, 0, 0, 0, false, {19.0f, 0.0f, 0.0f}},
        {"a runner behind", ArenaId::GraveyardHub, {}, 0, 0, 0, 0, false, {-10.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        WorldSnapshotMsg snap;
        snap.goal_flags = c.goal_flags;
        // Just the lengths of these three lists are set; the entries keep their default values.
        snap.rts_workers.resize(c.workers);
        snap.destructible_buildings.resize(c.buildings);
        snap.weak_struts.resize(c.struts);
        CombatantState own;
        own.entity_id = 1;
        own.pos = c.pos;
        own.yaw = -1.5707964f;  // facing +x (forward is -z turned by the yaw)
        CombatantState other;
        other.entity_id = 2;
        other.pos = c.other_at;
        // The runner moves along +x, the way the own warrior faces, so the rows at 17 m and at -10
        // m differ in being ahead or behind.
        other.vel = Vec3{3.0f, 0.0f, 0.0f};
        snap.combatants = {own, other};
        // Null means that nothing unseen is near. The rows check that a name is given, not which
        // one.
        EXPECT_EQ(unseen_obstacle_near(c.arena, snap, own) != nullptr, c.named) << c.name;
    }
}

// What the server did to its warrior between two snapshots, row by row after
// a snapshot of a healthy warrior standing at the origin, ready.
TEST(PredictionCorrections, ServerAuthorityIsAHitAStunADeathOrAJump) {
    struct Case {
        const char* name;
        float hp;
        uint8_t phase;
        Vec3 pos;
        // Ticks since the snapshot before, which bound how far the warrior may have moved by
        // itself: 1.9 m in three ticks is accepted, 3 m in five is not.
        uint32_t ticks;
        bool authority;
    };
    // Health counts in one direction: losing half a point is the server's act, gaining 20 is not.
    // As with the prediction above, a NaN position has to be caught although comparisons with it
    // are false.
    const Case cases[] = {
        {"a walk", 100.0f, 0, {0.0f, 0.0f, 0.1f}, 1, false},
        {"a fast run over two snapshots lost", 100.0f, 0, {0.0f, 0.0f, 1.9f}, 3, false},
        {"health lost", 99.5f, 0, {}, 1, true},
        {"health gained", 120.0f, 0, {}, 1, false},
        {"flinched", 100.0f, combat_phase::kFlinched, {}, 1, true},
        {"parry stunned", 100.0f, combat_phase::kParryStunned, {}, 1, true},
        {"shattered", 100.0f, combat_phase::kShattered, {}, 1, true},
        {"rising from the grave", 100.0f, combat_phase::kRisingFromGrave, {}, 1, true},
        {"downed", 100.0f, combat_phase::kDowned, {}, 1, true},
        {"a teleport", 100.0f, 0, {0.0f, 0.0f, 2.5f}, 1, true},
        {"a jump longer than the ticks allow", 100.0f, 0, {3.0f, 0.0f, 0.0f}, 5, true},
        {"a position that is not finite", 100.0f, 0, {NAN, 0.0f, 0.0f}, 1, true},
    };
    for (const Case& c : cases) {
        PredictionCorrections pc;
        CombatantState st;
        st.hp = 100.0f;
        // The first call has no earlier snapshot to compare with and must report nothing; it
        // stores the state that the second call is measured against.
        EXPECT_FALSE(server_authority_acted(pc, st, 0, {})) << c.name;
        CombatantState next = st;
        next.hp = c.hp;
        next.phase = static_cast<CombatPhase>(c.phase);
        next.pos = c.pos;
        EXPECT_EQ(server_authority_acted(pc, next, c.ticks, {}), c.authority) << c.name;
    }
    // The snapshot after a stun still counts (the warrior comes out of it where the server put it).
    PredictionCorrections pc;
    CombatantState st;
    st.hp = 100.0f;
    st.phase = CombatPhase::Flinched;
    // Called for its effect on pc: it records the flinch as the last known phase.
    server_authority_acted(pc, st, 0, {});
    st.phase = CombatPhase::Ready;
    EXPECT_TRUE(server_authority_acted(pc, st, 1, {}));
    // The same state again is no longer the snapshot after a stun, because the call before stored
    // Ready. Swapping or dropping a call changes the answer.
    EXPECT_FALSE(server_authority_acted(pc, st, 1, {}));
}

// The server pushes bodies apart: another combatant within contact (0.36 m
// per unit of scale each) and 0.3 m more, less than 1.5 m above or below,
// in the same frame, counts; the warrior itself never does.
TEST(PredictionCorrections, AnotherBodyWithinReachIsTheServersPush) {
    struct Case {
        const char* name;
        Vec3 other;
        float other_scale;
        uint64_t other_ship;
        uint64_t other_id;
        bool authority;
    };
    // With both scales at 1 the reach is 0.36 x 2 + 0.3 = 1.02 m, so 1.0 counts and 1.03 does not.
    // A scale of 2 gives 0.36 x 3 + 0.3 = 1.38 m, which takes in 1.35. The ledge row is near
    // enough sideways but 1.6 m up, past the 1.5 m limit.
    const Case cases[] = {
        {"far", {2.0f, 0.0f, 0.0f}, 1.0f, 0, 7, false},
        {"within contact and margin", {1.0f, 0.0f, 0.0f}, 1.0f, 0, 7, true},
        {"just beyond", {1.03f, 0.0f, 0.0f}, 1.0f, 0, 7, false},
        {"a giant reaches farther", {1.35f, 0.0f, 0.0f}, 2.0f, 0, 7, true},
        {"on a ledge above", {0.5f, 1.6f, 0.0f}, 1.0f, 0, 7, false},
        {"aboard a ship (another frame)", {0.5f, 0.0f, 0.0f}, 1.0f, 9, 7, false},
        {"the warrior itself", {0.5f, 0.0f, 0.0f}, 1.0f, 0, 1, false},
    };
    for (const Case& c : cases) {
        PredictionCorrections pc;
        CombatantState own;
        own.entity_id = 1;
        own.hp = 100.0f;
        CombatantState other;
        other.entity_id = c.other_id;
        other.pos = c.other;
        // The reach rule takes a body's scale from this field.
        other.pose_rate = c.other_scale;
        other.parent_ship_id = c.other_ship;
        // No baseline is needed here: a push is judged from the current snapshot alone, so the
        // first call may already return true. The list holds the own warrior too, at distance
        // zero, and it must be passed over by its id.
        EXPECT_EQ(server_authority_acted(pc, own, 1, {own, other}), c.authority) << c.name;
    }
}

// The smoothing leaves 72 % of a correction for later snapshots: when the
// server agrees, that remainder is no new correction; a difference on top of
// it is, and is measured without it; a change of frame counts in full.
TEST(PredictionCorrections, TheSmoothingsRemainderIsNoNewCorrection) {
    PredictionCorrections pc;
    judge_correction(pc, ReconcileOutcome{10, 5, Vec3{}, false, false});
    const CorrectionFinding first = judge_correction(pc, ReconcileOutcome{11, 6, Vec3{0.1f, 0.0f, 0.0f}, false, false});
    EXPECT_TRUE(first.corrected);
    EXPECT_NEAR(first.mm, 100.0f, 1e-3f);
    // The remainder is the first position minus the second: 1.1 - 1.028 = 0.072 m, which is 72 %
    // of the 0.1 m just corrected.
    note_correction_residual(pc, Vec3{1.1f, 0.0f, 0.0f}, Vec3{1.028f, 0.0f, 0.0f});
    // The difference equals the remainder, so 0.072 - 0.072 leaves nothing to report.
    const CorrectionFinding carried =
        judge_correction(pc, ReconcileOutcome{12, 7, Vec3{0.072f, 0.0f, 0.0f}, false, false});
    EXPECT_FALSE(carried.corrected) << carried.mm;
    // Judging does not use up the remainder: 0.072 m is taken off again here, which leaves the
    // 0.03 m along z, or 30 mm.
    const CorrectionFinding on_top =
        judge_correction(pc, ReconcileOutcome{13, 8, Vec3{0.072f, 0.0f, 0.03f}, false, false});
    EXPECT_TRUE(on_top.corrected);
    EXPECT_NEAR(on_top.mm, 30.0f, 1e-2f);
    // While a remainder of the earlier correction is still shown, a difference
    // on top is its echo, not the step's own; once shown in full, it is.
    EXPECT_EQ(on_top.cause, CorrectionCause::SmoothingEcho);
    EXPECT_EQ(first.cause, CorrectionCause::StepDiffers);
    // The remainder was measured in the frame before the change, so it is not subtracted and the
    // full 72 mm count.
    const CorrectionFinding frame =
        judge_correction(pc, ReconcileOutcome{14, 9, Vec3{0.072f, 0.0f, 0.0f}, true, false});
    EXPECT_NEAR(frame.mm, 72.0f, 1e-2f);
    // The first, the one on top and the frame change; the carried remainder is not among them.
    EXPECT_EQ(pc.count, 3u);
    EXPECT_NEAR(pc.max_mm, 100.0f, 1e-3f);
    // Equal positions set the remainder to zero, so the next difference is the step's own again
    // and not an echo.
    note_correction_residual(pc, Vec3{2.0f, 0.0f, 0.0f}, Vec3{2.0f, 0.0f, 0.0f});
    const CorrectionFinding own = judge_correction(pc, ReconcileOutcome{15, 10, Vec3{0.0f, 0.02f, 0.0f}, false, false});
    EXPECT_EQ(own.cause, CorrectionCause::StepDiffers);
    // The 20 mm just judged are below the first 100 mm, and the echo and the frame change do not
    // enter this figure.
    EXPECT_NEAR(pc.step_max_mm, 100.0f, 1e-3f);
    reset_correction_tracking(pc);
    EXPECT_FALSE(pc.have_last);
    EXPECT_EQ(pc.residual.x, 0.0f);
}

// The finding is filled in by hand, so the wording and the rate limit are tested without
// judge_correction. The time in seconds is an argument, which lets the test step through the
// window without waiting.
TEST(PredictionCorrections, LogLinesNameTheCauseAndAreRateLimited) {
    PredictionCorrections pc;
    CorrectionFinding f;
    f.corrected = true;
    f.mm = 95.25f;
    f.cause = CorrectionCause::RepeatedInput;
    f.step_gap = 1;
    const Vec3 at{-26.14f, 14.98f, -139.92f};
    EXPECT_EQ(correction_log_line(pc, f, 436, 318, at, 5.0),
              "[predict] correction 95.2 mm at tick 436 (ack 318, step gap 1) near (-26.1, 15.0, -139.9): the server "
              "stepped ticks without a new input");
    // Starts at 1 because the exact line checked above has already used one of the window's lines.
    for (int k = 1; k < kCorrectionLinesPerWindow; ++k) {
        EXPECT_FALSE(correction_log_line(pc, f, 437, 319, at, 5.1).empty());
    }
    EXPECT_TRUE(correction_log_line(pc, f, 438, 320, at, 5.2).empty()) << "over the window's lines";
    // Still within a second of the first line at 5.0, so this is the second line held back.
    EXPECT_TRUE(correction_log_line(pc, f, 439, 321, at, 5.9).empty());
    // One second after the first line a new one is allowed, and it reports the two held back at
    // 5.2 and 5.9 so that the log shows the loss.
    const std::string next = correction_log_line(pc, f, 440, 322, at, 6.0);
    EXPECT_NE(next.find("(2 more not logged before it)"), std::string::npos) << next;
    CorrectionFinding small;
    // At 9.0 the rate limit no longer holds anything back, so the empty result comes from the
    // finding's corrected flag being unset.
    EXPECT_TRUE(correction_log_line(pc, small, 441, 323, at, 9.0).empty()) << "no correction, no line";
}

}  // namespace
}  // namespace tw
