#include "client/qa/agent_state.h"

#include "client/main/agent_json.h"
#include "client/qa/agent_tools.h"
#include "client/main/client_app.h"
#include "client/main/frame.h"

#include <cmath>
#include <cstdio>

namespace tw {

namespace {

std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", std::isfinite(v) ? v : 0.0f);
    return b;
}

const char* flag(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string qa_build_state_json(const ClientApp& a) {
    const ClientSession& s = a.session;
    const AgentAutopilotState& ap = s.agent.autopilot;
    const Vec3 p = s.pred.valid ? s.pred.state.pos : Vec3{};
    std::string j = "{\"connected\":";
    j += flag(s.connected);
    j += ",\"welcomed\":";
    j += flag(s.welcomed);
    j += ",\"can_act\":";
    j += flag(agent_can_act(a));
    j += ",\"entity_id\":" + std::to_string(s.entity_id);
    j += ",\"self\":{\"valid\":";
    j += flag(s.pred.valid);
    j += ",\"x\":" + num(p.x) + ",\"y\":" + num(p.y) + ",\"z\":" + num(p.z);
    j += ",\"yaw\":" + num(s.pred.aim_yaw) + ",\"pitch\":" + num(s.pred.aim_pitch) + "}";
    j += ",\"inputs_sent\":" + std::to_string(a.inputs_sent);
    j += ",\"autopilot\":{\"enabled\":";
    j += flag(ap.enabled);
    j += ",\"mode\":" + qa::json_quote(ap.mode);
    j += ",\"arrived\":";
    j += flag(ap.arrived);
    j += ",\"follow_name\":" + qa::json_quote(ap.follow_name);
    j += ",\"arrival_radius_m\":" + num(ap.arrive_radius) + ",\"caution_weight\":" + num(ap.caution_weight) + "}";
    j += ",\"third_person\":";
    j += flag(camera_third_person(a));
    j += ",\"tome_open\":";
    j += flag(a.tome_open);
    j += "}";
    return j;
}

}  // namespace tw
