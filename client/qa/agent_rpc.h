// The agent endpoint's JSON-RPC 2.0 envelopes and its tools list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw::qa {

// JSON-RPC 2.0 answers; `id` is the request's raw id text ("null" when empty).
std::string make_rpc_raw_result(std::string_view id, std::string_view result_json);
std::string make_rpc_tool_result(std::string_view id, std::string_view text, bool is_error);
std::string make_rpc_error(std::string_view id, int code, std::string_view message);

// The tools/list result; the acting tools are listed only when `can_act`.
std::string mcp_tools_list_result(bool can_act, uint8_t session_caps);

}  // namespace tw::qa
