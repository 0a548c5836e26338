#include "client/qa/qa_inspector.h"

#include "client/main/client_app.h"
#include "client/qa/qa_state.h"
#include "client/render/gpu_types.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(QaInspector, TheToggleOpensUnlocksLiveOverlayThenClosesAndScansOnce) {
    ClientApp& a = g_app;
    const std::string host = a.server_host;
    a.server_host = "play.tarnwick.net";  // no telemetry request leaves the test
    a.qa_inspector_open = false;
    a.qa_inspector_passthrough = true;
    qa::qa_state() = qa::QaState{};
    GpuVertex v{};
    v.normal[1] = 1.0f;
    a.world.batch.vertices.assign(3, v);
    a.world.batch.vertices[1].pos[0] = 1.0f;
    a.world.batch.vertices[2].pos[2] = 1.0f;
    a.held.forward = true;
    toggle_qa_inspector_overlay(a);
    EXPECT_TRUE(a.qa_inspector_open);
    EXPECT_FALSE(a.qa_inspector_passthrough) << "opened clickable";
    EXPECT_FALSE(a.held.forward) << "no control stays held";
    EXPECT_EQ(qa::qa_state().mesh_anomalies.scanned_tris, 1u) << "the first open scans";
    a.qa_inspector_passthrough = true;
    toggle_qa_inspector_overlay(a);
    EXPECT_TRUE(a.qa_inspector_open) << "live overlay mode first becomes clickable";
    EXPECT_FALSE(a.qa_inspector_passthrough);
    toggle_qa_inspector_overlay(a);
    EXPECT_FALSE(a.qa_inspector_open);
    a.world.batch.vertices.clear();
    toggle_qa_inspector_overlay(a);
    EXPECT_EQ(qa::qa_state().mesh_anomalies.scanned_tris, 1u) << "a scan already made is kept";
    a.qa_inspector_open = false;
    a.server_host = host;
}

}  // namespace
}  // namespace tw
