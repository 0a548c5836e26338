#pragma once
// What a session did, as one line of key=value figures: the predicted and
// the server's position of the own warrior, the prediction error and snaps,
// the loss, jitter and playout figures. The headless driver and the window
// program print it at their end for operators and the end-to-end tests.
#include <string>

#include "client/session/session.h"

namespace tw {

// "predicted=x,y,z server=x,y,z error_m=... have_server=0|1 hard_snaps=...
// pred_err_p95_mm=... pred_err_max_mm=... (the last 256 samples) pred_err_peak_mm=... (all) cmd_lead=... loss_pct=...
// snap_drop_pct=... jitter_p95_ms=... rtt_ms=... delay_ms=...
// extrapolation_starts=... rx_kbps=... tx_kbps=... snapshots=... drops=... buffered=...
// corrections=... correction_max_mm=... corrections_steps=... (prediction_corrections.h; the last counts those
// of a server that stepped other than one tick per input) slow_input_frames=... input_ticks_lost=...
// corrections_step_differs=... correction_step_max_mm=... corrections_authority=... corrections_echo=...
// corrections_unseen=... corrections_set=... (the prediction set down elsewhere, as by a teleport)"
std::string format_session_figures(const ClientSession& s);

// The telemetry snapshot with the peer's figures, as the classification takes it.
telemetry::ClientNetTelemetrySnapshot session_telemetry_snapshot(const ClientSession& s);

}  // namespace tw
