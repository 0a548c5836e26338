/*
 * Decides whether a server snapshot really corrected the predicted warrior, names the likeliest
 * cause, counts it and words a rate-limited log line. PredictionCorrections carries the memory
 * between snapshots: the last server state, the last tick and acknowledged input, and the position
 * last shown with the residual that smoothing left. Order matters. judge_correction and
 * prediction_was_set read the residual and shown position of the earlier round, so both must run
 * before note_correction_residual replaces them. correction_log_line takes the finding that
 * judge_correction returns.
 */
#include "client/session/prediction_corrections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shared/character/walker_world.h"
#include "shared/protocol/combat_kinds.h"
#include "shared/protocol/snapshot_set_pieces.h"
#include "shared/protocol/combatant_fields.h"
#include "shared/character/pose_state_fields.h"

namespace tw {

namespace {

float length_mm(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 1000.0f; }

// Phases in which the server, not the stick, moves the warrior (or nothing does).
bool authority_phase(uint8_t phase) {
    return phase == combat_phase::kFlinched || phase == combat_phase::kParryStunned || is_out_of_fight_phase(phase);
}

// An unset scale counts as 1. Others are held to 0.8..2.8, a different range from the one the
// posing overlay uses.
float shove_scale(const CombatantState& s) {
    const float k = pose_fields::body_scale(s);
    return k <= 0.1f ? 1.0f : std::clamp(k, 0.8f, 2.8f);
}

// Another combatant in the same frame within reach of being pushed apart.
bool against_another(const CombatantState& own, const std::vector<CombatantState>& all) {
    for (const CombatantState& o : all) {
        if (o.entity_id == own.entity_id || cf::ship_id(o) != cf::ship_id(own)) continue;
        // Written as a negated test so that a height that is not a number is skipped as well.
        if (!(std::fabs(o.pos.y - own.pos.y) <= kShoveHeightM)) continue;
        const float reach = (shove_scale(own) + shove_scale(o)) * kShoveContactPerScaleM + kShoveMarginM;
        const float dx = o.pos.x - own.pos.x;
        const float dz = o.pos.z - own.pos.z;
        // Compares squares, which saves the root. Two warriors of scale 1 touch within twice the
        // contact distance plus the margin.
        if (dx * dx + dz * dz < reach * reach) return true;
    }
    return false;
}

}  // namespace

// Says whether the server moved or struck the warrior by its own rules since the last snapshot.
// The first call after a reset has nothing to compare with, so only the phase and close neighbours
// count.
bool server_authority_acted(PredictionCorrections& c, const CombatantState& server, uint32_t ticks_elapsed,
                            const std::vector<CombatantState>& snapshot_combatants) {
    const uint8_t phase = cf::phase_u8(server);
    bool acted = authority_phase(phase) || against_another(server, snapshot_combatants);
    if (c.have_server) {
        const Vec3 d = server.pos - c.server_pos;
        // The distance a warrior could have walked grows with the ticks passed, and the minimum
        // covers small or zero counts.
        const float walk = std::max(kAuthorityJumpMinM, kAuthorityJumpPerTickM * static_cast<float>(ticks_elapsed));
        // Only a drop in health counts, not healing. The previous phase counts too, because the
        // snapshot that ends a stun still carries the movement made during it.
        acted = acted || server.hp < c.server_hp || authority_phase(c.server_phase) ||
                !(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= walk);
    }
    // Stored on every call, whatever the verdict, and only after the comparisons above have read
    // the old values.
    c.have_server = true;
    c.server_hp = server.hp;
    c.server_phase = phase;
    c.server_pos = server.pos;
    return acted;
}

const char* correction_cause_text(CorrectionCause c) {
    switch (c) {
        case CorrectionCause::StepDiffers: return "the server's step came out differently";
        case CorrectionCause::RepeatedInput: return "the server stepped ticks without a new input";
        case CorrectionCause::FoldedInputs: return "the server took several inputs in one tick";
        case CorrectionCause::MissingHistory: return "unacknowledged inputs were gone from the history";
        case CorrectionCause::FrameChange: return "the warrior changed ship or mount";
        case CorrectionCause::ServerAuthority:
            return "the server struck, stunned, killed, raised or moved the warrior";
        case CorrectionCause::SmoothingEcho: return "the smoothing of an earlier correction moved the steps since";
        case CorrectionCause::UnseenObstacle: return "the server may have met what the client is not shown";
        case CorrectionCause::PredictionSet: return "the prediction was set down elsewhere (a teleport)";
    }
    return "unknown";
}

CorrectionFinding judge_correction(PredictionCorrections& c, const ReconcileOutcome& r) {
    CorrectionFinding f;
    if (c.have_last) {
        // Ticks stepped less inputs acknowledged: 5 ticks for 3 inputs give +2, so inputs were
        // repeated, while 2 ticks for 3 inputs give -1, so some were folded together.
        const int32_t ticks = static_cast<int32_t>(r.tick - c.last_tick);
        const int32_t inputs = static_cast<int32_t>(r.ack - c.last_ack);
        f.step_gap = ticks - inputs;
    }
    // The residual was measured in the old frame; after a change of frame it
    // means nothing and the whole difference counts.
    const Vec3 fresh = r.frame_changed ? r.replayed_minus_old : r.replayed_minus_old - c.residual;
    // Taking away the residual leaves only what is new. If smoothing still held back 30 mm and the
    // replay differs by the same 30 mm, the result is 0 and nothing is reported.
    f.mm = length_mm(fresh);
    // An infinite length would otherwise count as a correction and stay in max_mm for good.
    if (!std::isfinite(f.mm)) f.mm = 0.0f;
    // The first match wins, so causes that explain a jump outright come before the tick count and
    // the mere suspicions. If none matches, the cause keeps the finding's default.
    if (r.frame_changed) {
        f.cause = CorrectionCause::FrameChange;
    } else if (r.authority) {
        f.cause = CorrectionCause::ServerAuthority;
    } else if (r.prediction_set) {
        f.cause = CorrectionCause::PredictionSet;
    } else if (r.history_missing) {
        f.cause = CorrectionCause::MissingHistory;
    } else if (f.step_gap > 0) {
        f.cause = CorrectionCause::RepeatedInput;
    } else if (f.step_gap < 0) {
        f.cause = CorrectionCause::FoldedInputs;
    } else if (length_mm(c.residual) >= kCorrectionReportMm) {
        f.cause = CorrectionCause::SmoothingEcho;
    } else if (r.unseen != nullptr) {
        f.cause = CorrectionCause::UnseenObstacle;
        f.unseen = r.unseen;
    }
    // A cause is set even for a small difference, but only one that reaches the threshold enters
    // the counts.
    f.corrected = f.mm >= kCorrectionReportMm;
    if (f.corrected) {
        ++c.count;
        ++c.by_cause[static_cast<size_t>(f.cause)];
        if (f.mm > c.max_mm) c.max_mm = f.mm;
        if (f.cause == CorrectionCause::StepDiffers && f.mm > c.step_max_mm) c.step_max_mm = f.mm;
    }
    // Updated without a correction too, so the next step gap spans just one round.
    c.have_last = true;
    c.last_tick = r.tick;
    c.last_ack = r.ack;
    return f;
}

// Tells whether something other than the inputs moved the prediction since it was last shown. It
// answers false until note_correction_residual has stored a shown position.
bool prediction_was_set(const PredictionCorrections& c, const Vec3& old_prediction, uint32_t next_input_seq) {
    if (!c.have_shown) return false;
    const Vec3 d = old_prediction - c.shown;
    const uint32_t inputs = next_input_seq - c.shown_next_seq;
    const float walk = std::max(kAuthorityJumpMinM, kAuthorityJumpPerTickM * static_cast<float>(inputs));
    // The negated form makes a distance that is not a number count as set.
    return !(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= walk);
}

void note_correction_residual(PredictionCorrections& c, const Vec3& replayed, const Vec3& shown,
                              uint32_t next_input_seq) {
    // Has the same sense as replayed_minus_old, new minus old, so judge_correction can subtract it
    // directly.
    c.residual = replayed - shown;
    c.have_shown = true;
    c.shown = shown;
    c.shown_next_seq = next_input_seq;
}

// Returns an empty string when there is nothing to log. Findings over the window's limit are
// counted, and the next line that gets through reports their number.
std::string correction_log_line(PredictionCorrections& c, const CorrectionFinding& f, uint32_t tick, uint32_t ack,
                                const Vec3& where, double now_s) {
    if (!f.corrected) return {};
    // A negative start means no window is open yet. A window opens with a correction rather than
    // on a fixed beat.
    if (c.window_start_s < 0.0 || now_s - c.window_start_s >= kCorrectionLogWindowS) {
        c.window_start_s = now_s;
        c.window_lines = 0;
    }
    if (c.window_lines >= kCorrectionLinesPerWindow) {
        ++c.unlogged;
        return {};
    }
    ++c.window_lines;
    char buf[256];
    // snprintf cuts the text at the buffer's size. The obstacle and the unlogged count are
    // appended to the string afterwards, so they cannot be cut.
    std::snprintf(buf, sizeof buf,
                  "[predict] correction %.1f mm at tick %u (ack %u, step gap %d) near (%.1f, %.1f, %.1f): %s", f.mm,
                  tick, ack, static_cast<int>(f.step_gap), where.x, where.y, where.z, correction_cause_text(f.cause));
    std::string line = buf;
    if (f.cause == CorrectionCause::UnseenObstacle && f.unseen != nullptr) line += std::string(" (") + f.unseen + ")";
    if (c.unlogged != 0) {
        line += " (" + std::to_string(c.unlogged) + " more not logged before it)";
        c.unlogged = 0;
    }
    return line;
}

namespace {
// The snapshot's caps on buildings and weak struts: a full list may have left some out.
constexpr size_t kSnapshotBuildingsSent = 32;
constexpr size_t kSnapshotStrutsSent = 16;

// Tests the box grown by the reach on each side, edges included, so its corners stay square.
bool near_box(const Vec3& p, const Vec3& centre, const Vec3& half, float reach) {
    return std::fabs(p.x - centre.x) <= half.x + reach && std::fabs(p.y - centre.y) <= half.y + reach &&
           std::fabs(p.z - centre.z) <= half.z + reach;
}
}  // namespace

// Names the first thing near the warrior that could explain a difference the client cannot
// predict, or returns null. The names are string literals, so the pointer stays valid in a finding
// and its log line.
const char* unseen_obstacle_near(ArenaId arena, const WorldSnapshotMsg& snap, const CombatantState& own) {
    const Vec3& pos = own.pos;
    const bool island = arena == ArenaId::GuildFortress || arena == ArenaId::PersonalIsland;
    const Vec3 seal = arena == ArenaId::GuildFortress ? kFortressMineSealCentre_m : kIslandMineSealCentre_m;
    if (island && near_box(pos, seal, kMineSealHalf_m, kUnseenObstacleReachM)) return "the starter mine's seal";
    const uint8_t f = snap.goal_flags;
    // Needs the contraption and captive flags set and the unsealed flag clear.
    if ((f & kQuestFlagContraption) != 0 && (f & kQuestFlagUnsealed) == 0 && (f & kQuestFlagCaptive) != 0)
        return "a quest portcullis behind the captive's marker";
    if (island && !snap.rts_workers.empty()) return "a wall raised for the island's workers";
    // A list that exactly reaches the cap counts as full, since it looks the same whether or not
    // anything was left out.
    if (snap.destructible_buildings.size() >= kSnapshotBuildingsSent) return "a building past the snapshot's cap";
    if (snap.weak_struts.size() >= kSnapshotStrutsSent) return "a weak strut past the snapshot's cap";
    for (const CombatantState& o : snap.combatants) {
        if (o.entity_id == own.entity_id || cf::ship_id(o) != cf::ship_id(own)) continue;
        // Ahead of the warrior's facing, 2 to 18 m off, running away from it.
        const float dx = o.pos.x - pos.x;
        const float dz = o.pos.z - pos.z;
        const float d = std::hypot(dx, dz);
        // The near limit also keeps the divisions by d below away from zero.
        if (!(d >= kSlipstreamNearM && d <= kSlipstreamReachM)) continue;
        const float ux = dx / d;
        const float uz = dz / d;
        // The dot product of the facing and the unit direction to the other warrior: 1 is straight
        // ahead, and values under the limit lie outside the cone.
        if (-std::sin(own.yaw) * ux - std::cos(own.yaw) * uz < kSlipstreamFacingDot) continue;
        if (o.vel.x * ux + o.vel.z * uz > kSlipstreamLeadSpeed) return "another combatant's slipstream";
    }
    return nullptr;
}

// Forgets what the next comparison would lean on but keeps the counts, the maxima and the log
// window. The residual is cleared outright because judge_correction subtracts it without checking
// a flag.
void reset_correction_tracking(PredictionCorrections& c) {
    c.have_last = false;
    c.have_server = false;
    c.have_shown = false;
    c.residual = Vec3{};
}

}  // namespace tw
