#include "client/qa/qa_inspector.h"

#include "client/main/client_app.h"
#include "client/main/feed.h"
#include "client/main/input_routing.h"
#include "client/qa/geometry_audit.h"
#include "client/qa/qa_state.h"
#include "client/qa/server_telemetry.h"

namespace tw {

void toggle_qa_inspector_overlay(ClientApp& a) {
    // 1. Open or close; an inspector in live overlay mode first becomes clickable.
    if (a.qa_inspector_open) {
        if (a.qa_inspector_passthrough) a.qa_inspector_passthrough = false;
        else a.qa_inspector_open = false;
    } else {
        a.qa_inspector_open = true;
        a.qa_inspector_passthrough = false;
    }
    // 2. What an open inspector shows first.
    if (a.qa_inspector_open) {
        if (qa::qa_state().mesh_anomalies.scanned_tris == 0) qa_run_live_mesh_scan(a);
        qa_poll_remote_server_telemetry(true);
    }
    // 3. No control stays held across the switch; the mouse follows the panels.
    a.held = HeldControls{};
    a.held_input = input::HeldInputState{};
    set_mouse_lock(!any_gameplay_modal_open(a));
}

}  // namespace tw
