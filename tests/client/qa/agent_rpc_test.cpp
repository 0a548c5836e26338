#include "client/qa/agent_rpc.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::qa {
namespace {

TEST(AgentRpc, EnvelopesEscapeAndCopyTheIdVerbatim) {
    EXPECT_EQ(make_rpc_raw_result("7", "{}"), R"({"jsonrpc":"2.0","id":7,"result":{}})");
    EXPECT_EQ(make_rpc_tool_result("\"a\"", std::string("q\"b\\t\t\x01"), false),
              R"({"jsonrpc":"2.0","id":"a","result":{"content":[{"type":"text","text":"q\"b\\t\t"}]}})");
    EXPECT_EQ(make_rpc_tool_result("1", "x", true),
              R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"x"}],"isError":true}})");
    EXPECT_EQ(make_rpc_error("", -32601, "Method not found: x"),
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"Method not found: x"}})");
}

// An id that is no JSON value would break the answer or add members to it:
// the answer carries null instead.
TEST(AgentRpc, AnIdThatIsNoJsonValueBecomesNull) {
    for (const char* id : {"plications/x", "1,\"result\":{}", "\"open", "{\"a\":", "7 8"}) {
        EXPECT_EQ(make_rpc_error(id, -32601, "m"), R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"m"}})")
            << id;
    }
    EXPECT_EQ(make_rpc_raw_result(" \"a\\\"b\" ", "{}"), R"({"jsonrpc":"2.0","id": "a\"b" ,"result":{}})");
}

TEST(AgentRpc, TheActingToolsAreListedOnlyWithTheRightToAct) {
    auto count = [](const std::string& s) {
        size_t n = 0;
        for (size_t p = s.find("\"name\":"); p != std::string::npos; p = s.find("\"name\":", p + 1)) ++n;
        return n;
    };
    const std::string without = mcp_tools_list_result(false, 0), with = mcp_tools_list_result(true, 0);
    EXPECT_EQ(count(without), 9u);
    EXPECT_EQ(count(with), 12u);
    EXPECT_EQ(without.find("tw_agent_act"), std::string::npos);
    EXPECT_NE(with.find(R"({"name":"tw_agent_autopilot","description":"Configure the 60 Hz)"), std::string::npos);
    EXPECT_EQ(with.rfind("{\"tools\":[{\"name\":\"tw_agent_get_state\"", 0), 0u);
}

// The screenshot tool's schema tells the agent where a path may point: the
// same roots the tool accepts, not a folder of the client's own.
TEST(AgentRpc, TheScreenshotSchemaNamesThePathsTheToolAccepts) {
    const std::string list = mcp_tools_list_result(false, 0);
    const std::string path =
        R"("path":{"type":"string","description":"Output .png path under /tmp/ or artifact directory."})";
    size_t n = 0;
    for (size_t p = list.find(path); p != std::string::npos; p = list.find(path, p + 1)) ++n;
    EXPECT_EQ(n, 2u) << list;  // tw_agent_capture_screenshot and its alias
}

}  // namespace
}  // namespace tw::qa
