#pragma once
// What each reconciled snapshot corrected in the prediction of the own
// warrior, and why.
//
// The error that the reconciliation measures includes what the smoothing of
// earlier corrections has not shown yet (72 % of each correction is left for
// the next snapshot). A correction here is only what this snapshot adds: the
// replayed position against the old prediction, less that carried residual.
// The cause comes from the server's bookkeeping: between two snapshots the
// server ran (tick - previous tick) ticks and took (ack - previous ack)
// inputs. When those differ it stepped a tick without a new input (the input
// came late and the last one was stepped again) or gave several inputs one
// tick, so its warrior is a step away from the client's one-step-per-input
// replay. When they agree and an earlier correction is still being smoothed
// in, the frames since stepped from the smoothed place (an echo of that
// correction); else the server's step itself came out differently.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/base/math.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/world_snapshot.h"

namespace tw {

inline constexpr float kCorrectionReportMm = 1.0f;  // smaller differences are float noise, not corrections
inline constexpr int kCorrectionLinesPerWindow = 4; // log lines at most per window
inline constexpr double kCorrectionLogWindowS = 1.0;

enum class CorrectionCause : uint8_t {
    StepDiffers = 0,    // inputs and ticks agree: the server's step gave another result
    RepeatedInput = 1,  // the server ran ticks without a new input
    FoldedInputs = 2,   // the server took several inputs in one tick
    MissingHistory = 3, // an unacknowledged input was no longer in the history
    FrameChange = 4,    // the warrior boarded, left a ship, mounted or dismounted
    ServerAuthority = 5, // the server struck, stunned, killed, raised or moved the warrior
    // The smoothing of an earlier correction still showed a remainder: the
    // frames since stepped from where it showed the warrior, and against a
    // wall or a step that leads elsewhere than the replay from the server's.
    SmoothingEcho = 6,
    // The server's step differed where it may have met something the client
    // is never shown (the finding names it).
    UnseenObstacle = 7,
    // Since the last snapshot the prediction was set down farther than its
    // own steps carry it (the agent's teleport puts it at the new place at
    // once; the server's snapshots show the old place until it moves there).
    PredictionSet = 8,
};
inline constexpr size_t kCorrectionCauseCount = 9;
// Within this of an unseen obstacle a correction is laid to it (metres).
inline constexpr float kUnseenObstacleReachM = 2.0f;
// The server's warrior moved farther than this between two snapshots: a
// teleport or a respawn, not a walk (metres per tick elapsed, and at least
// kAuthorityJumpMinM).
inline constexpr float kAuthorityJumpPerTickM = 0.5f;
inline constexpr float kAuthorityJumpMinM = 2.0f;
// The server pushes two bodies apart closer than their contact distance
// (0.36 m per unit of body scale each) within this height of each other; a
// body this much farther than contact may have been pushed since the last
// snapshot.
inline constexpr float kShoveContactPerScaleM = 0.36f;
inline constexpr float kShoveHeightM = 1.5f;
inline constexpr float kShoveMarginM = 0.3f;

const char* correction_cause_text(CorrectionCause c);

struct PredictionCorrections {
    bool have_last = false;     // a snapshot was reconciled since the reset
    uint32_t last_tick = 0;     // its server tick
    uint32_t last_ack = 0;      // and the input it acknowledged
    Vec3 residual{};            // the replayed position minus the smoothed one after it
    uint64_t count = 0;         // corrections of kCorrectionReportMm or more
    float max_mm = 0.0f;        // the largest of them
    uint64_t by_cause[kCorrectionCauseCount] = {};
    float step_max_mm = 0.0f;   // the largest correction whose cause is the step itself (StepDiffers)
    // Where the last reconciled snapshot left the shown prediction, and the
    // next input sequence then (for prediction_was_set).
    bool have_shown = false;
    Vec3 shown{};
    uint32_t shown_next_seq = 0;
    // The server's warrior in the previous snapshot, for the authority test.
    bool have_server = false;
    float server_hp = 0.0f;
    uint8_t server_phase = 0;
    Vec3 server_pos{};
    // Log rate limit: lines printed in the current window, and the ones held back.
    double window_start_s = -1.0;
    int window_lines = 0;
    uint64_t unlogged = 0;
};

// One reconciled snapshot, as judge_correction reads it.
struct ReconcileOutcome {
    uint32_t tick = 0;
    uint32_t ack = 0;
    Vec3 replayed_minus_old{};  // the replayed position less the old prediction (new frame)
    bool frame_changed = false;
    bool history_missing = false;  // the replay skipped a slot that no longer held its input
    bool authority = false;        // server_authority_acted said so for this snapshot
    const char* unseen = nullptr;  // unseen_obstacle_near named what may stand there
    bool prediction_set = false;   // prediction_was_set said so for the old prediction
};

struct CorrectionFinding {
    bool corrected = false;     // at least kCorrectionReportMm
    float mm = 0.0f;            // what this snapshot corrected
    CorrectionCause cause = CorrectionCause::StepDiffers;
    int32_t step_gap = 0;       // ticks run minus inputs taken since the last snapshot
    const char* unseen = nullptr;  // with UnseenObstacle: what the server may have met
};

// What the server's world may hold at the warrior's place that the client
// is never shown, or null: the starter mine's seal (its charges travel in no
// snapshot), a quest portcullis whose marker a captive has taken, the
// walls a commander raised for the island's workers, and buildings or weak
// struts past the snapshot's caps; and a sprint in another combatant's
// slipstream, which only the server's rules of who may engage whom decide.
const char* unseen_obstacle_near(ArenaId arena, const WorldSnapshotMsg& snap, const CombatantState& own);
// A combatant ahead of the warrior's facing (at least this cosine), this
// near, running away from it faster than this, may give a sprinter its slipstream.
inline constexpr float kSlipstreamNearM = 2.0f;
inline constexpr float kSlipstreamReachM = 18.0f;
inline constexpr float kSlipstreamFacingDot = 0.78f;
inline constexpr float kSlipstreamLeadSpeed = 1.15f;

// True when the server's own rules moved the warrior between the previous
// snapshot and this one in a way no prediction follows: it lost health (a
// hit, with its knockback), is or was stunned, flinching, dead, downed or
// rising, jumped farther than a walk (a teleport or a respawn), or stands
// against another combatant of the snapshot (the server pushes bodies
// apart). Remembers the state for the next snapshot.
bool server_authority_acted(PredictionCorrections& c, const CombatantState& server, uint32_t ticks_elapsed,
                            const std::vector<CombatantState>& snapshot_combatants);

// True when the old prediction stands farther from where the last reconciled
// snapshot left it than the inputs predicted since could walk it (the same
// bound as a server jump: kAuthorityJumpPerTickM an input, at least
// kAuthorityJumpMinM): something set it down there.
bool prediction_was_set(const PredictionCorrections& c, const Vec3& old_prediction, uint32_t next_input_seq);

// Judges one snapshot's correction, counts it, and remembers the tick and ack.
CorrectionFinding judge_correction(PredictionCorrections& c, const ReconcileOutcome& r);

// After the smoothing: what of the replayed position is still to be shown,
// and where the prediction is shown from now (with the next input sequence).
void note_correction_residual(PredictionCorrections& c, const Vec3& replayed, const Vec3& shown,
                              uint32_t next_input_seq = 0);

// "[predict] correction 114.9 mm at tick 436 (ack 318, step gap 1) near
// (x, y, z): <cause>" for a finding, where is the server's position of the
// warrior; an empty text for no correction or while the rate limit holds
// lines back.
std::string correction_log_line(PredictionCorrections& c, const CorrectionFinding& f, uint32_t tick, uint32_t ack,
                                const Vec3& where, double now_s);

// Forgets the server bookkeeping and the residual (a new region, a fresh prediction).
void reset_correction_tracking(PredictionCorrections& c);

}  // namespace tw
