/*
 * Gathers the figures a client session has kept and prints them as one line of key=value text. The
 * formatter looks for the own entity in the held server snapshot, takes a telemetry snapshot, and
 * measures how far the predicted position lies from the server's. Both functions read the session
 * by const reference and keep nothing between calls. The remaining figures come straight from the
 * session's jitter, playout and correction records.
 */
#include "client/session/session_report.h"

#include <cmath>
#include <cstdio>

namespace tw {

// The three peer figures start at zero, so one that peer_figures leaves unset enters the snapshot
// as 0.
telemetry::ClientNetTelemetrySnapshot session_telemetry_snapshot(const ClientSession& s) {
    float rtt = 0.0f, var = 0.0f, loss = 0.0f;
    peer_figures(s, rtt, var, loss);
    return s.telemetry.snapshot(session_transport(s), rtt, var, loss);
}

std::string format_session_figures(const ClientSession& s) {
    // Points into the session's own combatant list, so it holds only while that snapshot is
    // unchanged. It stays null when no snapshot is held, when the entity id is 0, or when the list
    // lacks the id.
    const CombatantState* server_own = nullptr;
    if (s.current.held && s.entity_id != 0) {
        for (const CombatantState& c : s.current.snapshot.combatants) {
            if (c.entity_id == s.entity_id) server_own = &c;
        }
    }
    const telemetry::ClientNetTelemetrySnapshot ts = session_telemetry_snapshot(s);
    const Vec3 p = s.pred.state.pos;
    // Without a server record the origin stands in, and error_m is the distance to it: a
    // prediction of (3, 0, 4) prints 5.0000. have_server=0 marks that case.
    const Vec3 q = server_own != nullptr ? server_own->pos : Vec3{};
    const Vec3 d = p - q;
    const float err = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    char buf[1024];
    // The arguments must keep the order and types of the format, hence the casts for %llu.
    // snprintf cuts text longer than the buffer and still terminates it.
    std::snprintf(buf, sizeof buf,
                  "predicted=%.3f,%.3f,%.3f server=%.3f,%.3f,%.3f error_m=%.4f have_server=%d hard_snaps=%llu "
                  "pred_err_p95_mm=%.1f pred_err_max_mm=%.1f pred_err_peak_mm=%.1f cmd_lead=%u loss_pct=%.2f snap_drop_pct=%.2f "
                  "jitter_p95_ms=%.2f rtt_ms=%.1f delay_ms=%.1f extrapolation_starts=%llu rx_kbps=%.1f "
                  "tx_kbps=%.1f snapshots=%llu drops=%llu buffered=%zu corrections=%llu correction_max_mm=%.1f "
                  "corrections_steps=%llu slow_input_frames=%llu input_ticks_lost=%llu corrections_step_differs=%llu "
                  "correction_step_max_mm=%.1f corrections_authority=%llu corrections_echo=%llu corrections_unseen=%llu "
                  "corrections_set=%llu",
                  p.x, p.y, p.z, q.x, q.y, q.z, err, server_own != nullptr ? 1 : 0,
                  static_cast<unsigned long long>(ts.hard_snap_count), ts.pred_err_p95_mm, ts.pred_err_max_mm, ts.pred_err.peak,
                  ts.cmd_lead_ticks, ts.packet_loss_pct, ts.snap_drop_pct, ts.snap_jitter_p95_ms, ts.rtt_ms,
                  s.jitter.delay_s * 1000.0, static_cast<unsigned long long>(s.playout.extrapolation_starts),
                  ts.rx_kbps, ts.tx_kbps, static_cast<unsigned long long>(ts.snapshots_received),
                  static_cast<unsigned long long>(ts.snap_seq_drops), s.jitter.entries.size(),
                  static_cast<unsigned long long>(s.corrections.count), s.corrections.max_mm,
                  static_cast<unsigned long long>(
                      s.corrections.by_cause[static_cast<size_t>(CorrectionCause::RepeatedInput)] +
                      s.corrections.by_cause[static_cast<size_t>(CorrectionCause::FoldedInputs)]),
                  static_cast<unsigned long long>(s.slow_input_frames),
                  static_cast<unsigned long long>(s.input_ticks_lost),
                  static_cast<unsigned long long>(s.corrections.by_cause[static_cast<size_t>(CorrectionCause::StepDiffers)]),
                  s.corrections.step_max_mm,
                  static_cast<unsigned long long>(
                      s.corrections.by_cause[static_cast<size_t>(CorrectionCause::ServerAuthority)]),
                  static_cast<unsigned long long>(
                      s.corrections.by_cause[static_cast<size_t>(CorrectionCause::SmoothingEcho)]),
                  static_cast<unsigned long long>(
                      s.corrections.by_cause[static_cast<size_t>(CorrectionCause::UnseenObstacle)]),
                  static_cast<unsigned long long>(
                      s.corrections.by_cause[static_cast<size_t>(CorrectionCause::PredictionSet)]));
    return buf;
}

}  // namespace tw
