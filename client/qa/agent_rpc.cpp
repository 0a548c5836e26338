/*
 * Joins strings into JSON-RPC 2.0 answers and into the list of tools. The envelope builders pass
 * the id through id_text and free text through json_quote, while JSON that is already finished
 * goes in unchanged. The tool table feeds mcp_tools_list_result, which leaves out the acting rows
 * for a caller that may not act. That list is a bare result object, and make_rpc_raw_result can
 * put the envelope around it.
 */
#include "client/qa/agent_rpc.h"

#include "client/qa/agent_json.h"
#include "shared/base/json_reader.h"

namespace tw::qa {

namespace {

// The request's id as the answer carries it: verbatim when it is one JSON
// value, else null, so that no text of the request can break the answer's
// JSON or add members to it.
constexpr size_t kMaxIdBytes = 4096;
std::string id_text(std::string_view id) {
    // The parser serves only as a check. Its value and its reason are dropped, and the id's own
    // bytes are returned, so 7 stays 7 and "a" keeps its quotes.
    json::Limits limits;
    limits.max_bytes = kMaxIdBytes;
    json::Value v;
    std::string why;
    if (id.empty() || !json::parse(id, v, why, limits)) return "null";
    return std::string(id);
}

}  // namespace

// result_json is inserted as it stands and must be one complete JSON value; empty text would leave
// nothing behind the result key and break the answer.
std::string make_rpc_raw_result(std::string_view id, std::string_view result_json) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id_text(id) + ",\"result\":" + std::string(result_json) + "}";
}

// A tool that fails still answers with a result, marked by isError, and not with an error member.
// The flag is left out on success, so id 3 and the text ok give
// {"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"ok"}]}}.
std::string make_rpc_tool_result(std::string_view id, std::string_view text, bool is_error) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id_text(id) + ",\"result\":{\"content\":[{\"type\":\"text\",\"text\":" +
           json_quote(text) + "}]" + (is_error ? ",\"isError\":true" : "") + "}}";
}

// The code goes out as a bare number, while the message is escaped, so a quote or line feed in it
// cannot break the envelope.
std::string make_rpc_error(std::string_view id, int code, std::string_view message) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id_text(id) + ",\"error\":{\"code\":" + std::to_string(code) +
           ",\"message\":" + json_quote(message) + "}}";
}

namespace {

// One row of the tools list. The name and description are plain text that is escaped on output;
// the properties are JSON already and are copied as they stand, so a mistake in them breaks the
// whole list.
struct ToolEntry {
    const char* name;
    const char* description;
    const char* properties;  // the input schema's properties object, without braces
    // Marks a tool that drives the game, which hides the row when can_act is false. The flag
    // governs the listing and nothing else here.
    bool acting;
};

// Shared by the screenshot tool and its alias, so that both show the same schema.
constexpr const char* kPathProperty =
    "\"path\":{\"type\":\"string\",\"description\":\"Output .png path under /tmp/ or artifact directory.\"}";
// The adjacent literals join into one string. Properties are parted by commas, with none after the
// last, because the closing brace follows directly in mcp_tools_list_result.
constexpr const char* kActProperties =
    "\"move_forward\":{\"type\":\"number\"},\"move_right\":{\"type\":\"number\"},\"duration_s\":{\"type\":\"number\"},"
    "\"set_yaw_pitch\":{\"type\":\"object\",\"properties\":{\"yaw\":{\"type\":\"number\"},\"pitch\":{\"type\":"
    "\"number\"},\"yaw_deg\":{\"type\":\"number\"},\"pitch_deg\":{\"type\":\"number\"}}},"
    "\"attack\":{\"type\":\"string\"},\"parry\":{\"type\":\"boolean\"},\"feint\":{\"type\":\"boolean\"},"
    "\"kick\":{\"type\":\"boolean\"},\"jump\":{\"type\":\"boolean\"},\"interact\":{\"type\":\"boolean\"},"
    "\"grapple_hold_s\":{\"type\":\"number\"},\"hearth\":{\"type\":\"boolean\"},\"open_tome_tab\":{\"type\":"
    "\"integer\"},\"focus_chat\":{\"type\":\"boolean\"},\"send_chat\":{\"type\":\"string\"},\"equip_demo_6slot\":{"
    "\"type\":\"boolean\"},\"inspect_item_def\":{\"type\":\"integer\"},\"anchor\":{\"type\":\"boolean\"},"
    "\"sail_step\":{\"type\":\"integer\"},\"toggle_3p\":{\"type\":\"boolean\"},\"set_3p\":{\"type\":\"boolean\"},"
    "\"grapple_toggle\":{\"type\":\"boolean\"},\"select_stratum\":{\"type\":\"integer\"},"
    "\"toggle_blood_unsealed\":{\"type\":\"boolean\"},\"qa_wave3_scene\":{\"type\":\"integer\"},"
    "\"qa_wave6_scene\":{\"type\":\"integer\"},\"mobile_touch_preview\":{\"type\":\"boolean\"},\"set_gyro_mode\":{"
    "\"type\":\"integer\"},\"necro_keypad_digits\":{\"type\":\"string\"},\"necro_keypad_submit\":{\"type\":"
    "\"boolean\"},\"qa_mobile_blade_showcase\":{\"type\":\"boolean\"},\"teleport\":{\"type\":\"object\","
    "\"properties\":{\"x\":{\"type\":\"number\"},\"y\":{\"type\":\"number\"},\"z\":{\"type\":\"number\"}}},"
    "\"open_qa_inspector\":{\"type\":\"boolean\"},\"render_debug_view\":{\"type\":\"integer\",\"description\":"
    "\"0=Lit,1=Wireframe,2=Normals&Flips,3=Winding,4=Mat&AO,5=Depth&LightHeat\"},\"render_cull_mode\":{\"type\":"
    "\"integer\",\"description\":\"0=None(2-sided),1=CullBack,2=CullFront\"},\"render_layer_mask\":{\"type\":"
    "\"integer\",\"description\":\"15-bit RenderLayerBits mask (32767=all)\"},\"scan_meshes\":{\"type\":\"boolean\"},"
    "\"poll_server_telemetry\":{\"type\":\"boolean\"},\"reset_qa_diagnostics\":{\"type\":\"boolean\"},"
    "\"target_fps\":{\"type\":\"integer\"},\"step_frames\":{\"type\":\"integer\"}";
// The words for mode and role stand in descriptions and not in a schema enum, so a schema check
// alone does not turn away another word. The role words are the ones autopilot_role_name returns.
constexpr const char* kAutopilotProperties =
    "\"enabled\":{\"type\":\"boolean\"},\"mode\":{\"type\":\"string\",\"description\":\"idle | move_to | follow | "
    "engage | delve\"},\"role\":{\"type\":\"string\",\"description\":\"vanguard | skirmisher | executioner | mage | "
    "mender\"},\"follow_name\":{\"type\":\"string\"},\"target_pos\":{\"type\":\"object\",\"properties\":{\"x\":{"
    "\"type\":\"number\"},\"y\":{\"type\":\"number\"},\"z\":{\"type\":\"number\"}}},\"arrival_radius_m\":{\"type\":"
    "\"number\"},\"caution_weight\":{\"type\":\"number\"}";

// The list goes out in this order. An empty properties string yields an empty object, a tool
// without declared arguments. An alias is a row of its own, so a change to a tool's schema has to
// be made in both rows unless they share a constant.
const ToolEntry kTools[] = {
    {"tw_agent_get_state",
     "Read live TarnWick player, camera, ship, UI, chat, nearby combatants, capabilities, autopilot, perf, and region "
     "telemetry.",
     "", false},
    {"tw_agent_audit_here",
     "Run live foot-to-triangle mm parity, phantom-triangle, camera-clip, SolidCollider prop coverage, and ship berth "
     "checks at the player's current position.",
     "", false},
    {"tw_agent_capture_screenshot",
     "Capture the rendered viewport framebuffer to a PNG file (desktop) or data URL (WebMCP).", kPathProperty, false},
    {"tw_agent_get_repro_bundle",
     "Export deterministic world/procgen seeds, coordinates, audit summary, and the 15-second 60 Hz input ring buffer "
     "for bug reproduction.",
     "\"max_samples\":{\"type\":\"integer\",\"description\":\"Max recent 60 Hz ticks to include (1..900, default "
     "300).\"}",
     false},
    {"tw_agent_get_diagnostics",
     "Run or read live frame/pass profiler quantiles, CPU phase timers, buffer truncation/rollback watchdogs, "
     "mesh-glitch & Z-fight scanner, and dual-sided (client <-> server) network telemetry.",
     "\"scan_meshes\":{\"type\":\"boolean\",\"description\":\"Run an immediate CPU mesh/Z-fight scan before "
     "returning.\"},\"poll_server\":{\"type\":\"boolean\",\"description\":\"Trigger an async /api/telemetry server "
     "poll on desktop.\"}",
     false},
    {"tw_qa_get_diagnostics", "Alias for tw_agent_get_diagnostics.", "\"scan_meshes\":{\"type\":\"boolean\"}", false},
    {"tw_qa_get_state", "Alias for tw_agent_get_state.", "", false},
    {"tw_qa_audit_here", "Alias for tw_agent_audit_here.", "", false},
    {"tw_qa_capture_screenshot", "Alias for tw_agent_capture_screenshot.", kPathProperty, false},
    {"tw_agent_act",
     "Drive synthetic player inputs and (when authorized by gm:teleport / gm:world or --solo) GM teleports and world "
     "actions.",
     kActProperties, true},
    {"tw_qa_act", "Alias for tw_agent_act.", kActProperties, true},
    {"tw_agent_autopilot",
     "Configure the 60 Hz in-client AgentReflexBrain autopilot (move_to, follow, engage, delve, idle) for smooth "
     "footwork, directional parries, and spacing.",
     kAutopilotProperties, true},
};

}  // namespace

std::string mcp_tools_list_result(bool can_act, uint8_t /*session_caps*/) {
    std::string s = "{\"tools\":[";
    // The comma depends on whether a row was written and not on the row's index, so skipped rows
    // leave no stray comma.
    bool first = true;
    for (const ToolEntry& t : kTools) {
        if (t.acting && !can_act) continue;
        if (!first) s += ',';
        first = false;
        // The three closing braces end the properties, the input schema and the tool, in that
        // order.
        s += "{\"name\":" + json_quote(t.name) + ",\"description\":" + json_quote(t.description) +
             ",\"inputSchema\":{\"type\":\"object\",\"properties\":{" + t.properties + "}}}";
    }
    return s + "]}";
}

}  // namespace tw::qa
