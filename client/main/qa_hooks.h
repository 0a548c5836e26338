// The QA layer's entry points as the shell calls them. The QA layer builds on
// the shell (its tools read and change the application object), so the
// program hands these to the shell before the window opens; a shell run
// without them (a test of the shell alone) has no QA layer.
#pragma once

#include <cstdint>

struct ImDrawList;

namespace tw::support {
struct SupportDiagnosticSnapshot;
}

namespace tw {

struct QaHooks {
    void (*start_endpoint)(uint16_t port) = nullptr;  // start-up, with the agent port when not 0
    void (*stop_workers)() = nullptr;                 // shut-down, with the other threads: the telemetry worker
    void (*stop_endpoint)() = nullptr;                // shut-down, after the sound engine
    void (*poll_telemetry)(bool force) = nullptr;     // head of the frame, before the endpoint
    void (*poll_endpoint)() = nullptr;                // head of the frame
    void (*scan_meshes)() = nullptr;                  // after the world's uploads: the paced live mesh scan
    void (*frame_rendered)(int width, int height) = nullptr;  // drawn, not yet presented: captures
    void (*drop_marker)() = nullptr;                  // the playtest-marker key
    void (*toggle_inspector)() = nullptr;             // the inspector key
    float (*draw_overlays)(ImDrawList* list, float width) = nullptr;  // the QA HUD and banner; the y below them
    void (*draw_tuner)(float width, float height) = nullptr;  // the developer tuner while it is open
    // The support desk's snapshot, as it opens: the ground probe's position
    // and delta, and the audit, render-diagnostics and dual-network JSON.
    void (*fill_support_diagnostics)(support::SupportDiagnosticSnapshot& d) = nullptr;
    void (*draw_inspector)() = nullptr;               // the QA inspector window, its own row
    // The input test script: its text read into the application's steps at
    // start-up, and each frame after the frame head its due steps run.
    void (*load_input_script)(const char* text) = nullptr;
    void (*run_input_script)() = nullptr;
    // After the input ticks: the script's staged records laid over the
    // latest snapshot and prediction, for the frame to draw.
    void (*restage_input_script)() = nullptr;
};

}  // namespace tw
