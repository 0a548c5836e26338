// What the QA layer keeps between frames beside the endpoint and the
// telemetry poll: the last mesh scan and the last playtest marker.
#pragma once

#include "client/render/mesh_scan.h"

#include <string>

namespace tw::qa {

struct QaState {
    render_diag::MeshAnomalyReport mesh_anomalies;  // the last live mesh scan
    std::string last_qa_marker_id;                  // the last playtest marker dropped
    double next_mesh_scan_s = 0.0;                  // client clock before which an audit reuses the scan
};

// The program's one QA state.
QaState& qa_state();

}  // namespace tw::qa
