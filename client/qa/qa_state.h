// What the QA layer keeps between frames beside the endpoint and the
// telemetry poll: the last mesh scan and its pacing.
#pragma once

#include "client/render/mesh_scan.h"


namespace tw::qa {

struct QaState {
    render_diag::MeshAnomalyReport mesh_anomalies;  // the last live mesh scan
    double next_mesh_scan_s = 0.0;                  // client clock before which an audit reuses the scan
};

// The program's one QA state.
QaState& qa_state();

}  // namespace tw::qa
