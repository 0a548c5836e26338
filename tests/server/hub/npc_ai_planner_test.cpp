#include "server/hub/speech/npc_ai_planner.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "server/hub/speech/npc_ai_http.h"
#include "tools/llm_stand_in/llm_stand_in.h"

namespace tw::agent {
namespace {

using PlannerClock = std::chrono::steady_clock;
using tools::LlmStandIn;
using tools::LlmStandInOptions;
using tools::llm_stand_in_reply;

// Passed both to evaluate_sync and to tokens_used_this_hour, so a charge and its reading fall in
// the same hour whatever the real clock says.
constexpr int64_t kPlannerNow = 1'700'000'000;

std::string url_of(const LlmStandIn& s) { return "http://127.0.0.1:" + std::to_string(s.port()) + "/v1/chat/completions"; }

// The default cap lies far above the 472 tokens estimated for the default context, so the budget
// refuses a request only where a test passes a smaller cap.
NpcAiPlannerConfig config_for(const LlmStandIn& s, uint64_t cap = 100000) {
    NpcAiPlannerConfig c;
    c.llm_url = url_of(s);
    c.llm_key = "sk-test";
    c.model = "stand-in-model";
    c.hourly_token_cap = cap;
    return c;
}

// Caution is compared exactly, since a fallback must be the utility plan itself and not one close
// to it. With from_model and tokens included, a fallback that kept traces of a rejected reply
// would differ.
bool same_plan(const NpcAiPlanOutput& a, const NpcAiPlanOutput& b) {
    return a.goal == b.goal && a.target_name == b.target_name && a.ration_dust == b.ration_dust &&
           a.caution == b.caution && a.element == b.element && a.bark == b.bark && a.from_model == b.from_model &&
           a.tokens == b.tokens;
}

TEST(NpcAiEndpoint, OnlyLoopbackHttpIsAccepted) {
    HttpEndpoint ep;
    // The host name matches in any letter case and goes into the header as written; a URL without
    // a path gets the completions path.
    ASSERT_TRUE(parse_http_endpoint("http://LOCALHOST:8080", ep));
    EXPECT_EQ(ep.host_header, "LOCALHOST");
    EXPECT_EQ(ep.port, "8080");
    EXPECT_EQ(ep.path, "/v1/chat/completions");
    // An IPv6 host keeps its brackets in the Host header and loses them for connecting. The same
    // ep is reused, so the missing port must overwrite the earlier 8080 with 80.
    ASSERT_TRUE(parse_http_endpoint("http://[::1]/llm", ep));
    EXPECT_EQ(ep.host_header, "[::1]");
    EXPECT_EQ(ep.connect_host, "::1");
    EXPECT_EQ(ep.port, "80");
    EXPECT_EQ(ep.path, "/llm");
    ASSERT_TRUE(parse_http_endpoint("http://127.0.0.1:9/x", ep));
    EXPECT_EQ(ep.port, "9");
    // The near misses matter here: an upper-case scheme, another address of the loopback range, an
    // unclosed bracket, user info before the host, and a name that merely begins with localhost,
    // which a prefix comparison would let through.
    for (const char* bad : {"https://localhost:8080", "HTTP://localhost", "http://example.com/v1",
                            "http://127.0.0.2:80", "http://", "http://[::1", "http://localhost.evil.com",
                            "http://user@localhost", "ftp://localhost"}) {
        EXPECT_FALSE(parse_http_endpoint(bad, ep)) << bad;
    }
}

TEST(NpcAiEndpoint, JsonHelpers) {
    // Quotes, backslashes, tabs and line ends become two-character escapes; the control byte and
    // the two non-ASCII bytes are dropped, so z follows the escaped carriage return directly.
    EXPECT_EQ(json_esc("a\"b\\c\td\ne\r\x01\xC3\xA9z"), "a\\\"b\\\\c\\td\\ne\\rz");
    std::string s;
    // The key is found inside a nested object and with a space before the colon. An escaped quote
    // does not end the value, an escaped backslash does not hide the closing quote, and an escaped
    // line feed comes out as a space.
    ASSERT_TRUE(extract_json_string(R"({"x":{"goal" : "hunt\"er\nx\\"}})", "goal", s));
    EXPECT_EQ(s, "hunt\"er x\\");
    EXPECT_FALSE(extract_json_string(R"({"goal":"open)", "goal", s));
    // An escape that JSON does not know, here a backslash before q, is kept with its backslash.
    EXPECT_EQ(unescape_json_content(R"(a\"b\/c\\d\ne\qf)"), "a\"b/c\\d e\\qf");
    bool b = false;
    EXPECT_TRUE(extract_json_bool(R"({"ration_dust":  true})", "ration_dust", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(extract_json_bool(R"({"ration_dust":"true"})", "ration_dust", b));
    double d = 0.0;
    EXPECT_TRUE(extract_json_number(R"({"caution": 0.5e0})", "caution", d));
    EXPECT_EQ(d, 0.5);
    EXPECT_FALSE(extract_json_number(R"({"caution":nan})", "caution", d));
    // Too large for a double: a value that would read as infinity is refused like nan.
    EXPECT_FALSE(extract_json_number(R"({"caution":1e999})", "caution", d));
    EXPECT_FALSE(extract_json_number(R"({"caution":"x"})", "caution", d));
}

TEST(NpcAiPlanner, SendsTheExactRequestAndTakesTheModelsPlan) {
    LlmStandIn server;
    ASSERT_TRUE(server.start());
    NpcAiPlanner planner(config_for(server), nullptr);
    const NpcAiPlanOutput plan = planner.evaluate_sync(NpcAiContext{}, kPlannerNow);
    ASSERT_EQ(server.requests().size(), 1u);
    // The prompt as it stands inside the JSON body, hence the backslash left before every inner
    // quote. It is the text for a default NpcAiContext, so a changed default or wording shows up
    // here.
    const std::string user =
        "Skeleton=Citizen role=vanguard hp=100 dust=4 enemies=0 allies=0 crippled=0 wipes=0. Reply ONLY JSON: "
        "{\\\"goal\\\":\\\"delve_dungeon|escort_party|hunt_nemesis|mend_and_graft|buy_graveyard_mats|sail_cargo_lane\\\","
        "\\\"ration_dust\\\":bool,\\\"caution\\\":0.0..1.0,\\\"bark\\\":\\\"3-6 word skeleton grudge\\\"}";
    // Compared as text and not as parsed JSON, so field order and the spelling of numbers count
    // too.
    const std::string body =
        "{\"model\":\"stand-in-model\",\"max_tokens\":96,\"temperature\":0.3,\"messages\":[{\"role\":\"system\","
        "\"content\":\"You are an undead skeleton tactical planner. Terse 3-6 word barks only.\"},{\"role\":\"user\","
        "\"content\":\"" + user + "\"}]}";
    const std::string want = "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                             "\r\nContent-Type: application/json\r\nAuthorization: Bearer sk-test\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    EXPECT_EQ(server.requests()[0], want);
    EXPECT_TRUE(plan.from_model);
    EXPECT_EQ(plan.goal, AgentGoal::HuntNemesis);
    EXPECT_TRUE(plan.ration_dust);
    EXPECT_FLOAT_EQ(plan.caution, 0.6f);
    EXPECT_EQ(plan.bark, "Your skull rolls tonight");
    // The reply's total of 42 replaces the estimate of 472 reserved for this prompt, in the plan
    // and in the ledger.
    EXPECT_EQ(plan.tokens, 42u);
    EXPECT_EQ(planner.tokens_used_this_hour(kPlannerNow), 42u);
}

TEST(NpcAiPlanner, RepliesAreReadFieldByFieldOverTheUtilityPlan) {
    const NpcAiPlanOutput base = evaluate_deterministic_utility(NpcAiContext{});
    // Unknown goal kept, caution clamped, a bad bark gives the utility bark, no total: the estimate stays.
    LlmStandInOptions o;
    o.body = R"({"choices":[{"message":{"content":"{\"goal\":\"dance\",\"caution\":2,\"bark\":\"no\"}"}}]})";
    LlmStandIn server(o);
    ASSERT_TRUE(server.start());
    NpcAiPlanner planner(config_for(server), nullptr);
    const NpcAiPlanOutput plan = planner.evaluate_sync(NpcAiContext{}, kPlannerNow);
    // One usable field is enough: caution 2 is taken as 0.95, so the plan counts as the model's
    // although goal and bark come from the utility plan.
    EXPECT_TRUE(plan.from_model);
    EXPECT_EQ(plan.goal, base.goal);
    EXPECT_FLOAT_EQ(plan.caution, 0.95f);
    EXPECT_EQ(plan.bark, base.bark);
    // The user prompt of the default context is 273 bytes: 273 + 199 charged.
    EXPECT_EQ(planner.tokens_used_this_hour(kPlannerNow), 273u + 199u);
    EXPECT_EQ(plan.tokens, 273u + 199u);
}

TEST(NpcAiPlanner, BadAnswersFallBackToTheUtilityPlanner) {
    const NpcAiContext ctx{};
    const NpcAiPlanOutput base = evaluate_deterministic_utility(ctx);
    struct Case {
        const char* what;
        int status;
        std::string body;
        uint64_t charged;  // left in the ledger
    };
    // The 472 tokens are the estimate, 273 + 199, which stays charged when no total is taken from
    // the answer. The second reply reports a total of 9, so that is charged although its content
    // is rejected. With status 500 neither the valid goal nor the total of 9 counts.
    const Case cases[] = {
        {"not the plan's JSON", 200, "<html>busy</html>", 472},
        {"content without any plan field", 200, llm_stand_in_reply("I refuse", 9), 9},
        {"server error", 500, llm_stand_in_reply("{\"goal\":\"hunt_nemesis\"}", 9), 472},
    };
    for (const Case& c : cases) {
        LlmStandInOptions o;
        o.status = c.status;
        o.body = c.body;
        LlmStandIn server(o);
        ASSERT_TRUE(server.start());
        NpcAiPlanner planner(config_for(server), nullptr);
        const NpcAiPlanOutput plan = planner.evaluate_sync(ctx, kPlannerNow);
        EXPECT_TRUE(same_plan(plan, base)) << c.what;
        EXPECT_EQ(planner.tokens_used_this_hour(kPlannerNow), c.charged) << c.what;
    }
}

TEST(NpcAiPlanner, RefusedRequestsNeverReachTheNetwork) {
    LlmStandIn server;
    ASSERT_TRUE(server.start());
    const NpcAiPlanOutput base = evaluate_deterministic_utility(NpcAiContext{});
    NpcAiPlannerConfig line_break = config_for(server);
    // Sent as it is, the line break would end the Authorization header and start another header.
    line_break.llm_key = "sk\r\nX-Evil: 1";
    NpcAiPlannerConfig outside = config_for(server);
    outside.llm_url = "http://192.0.2.1:" + std::to_string(server.port()) + "/v1/chat/completions";
    NpcAiPlannerConfig poor = config_for(server, 100);  // the estimate is 472 tokens
    NpcAiPlannerConfig unset;
    for (const NpcAiPlannerConfig& c : {line_break, outside, poor, unset}) {
        NpcAiPlanner planner(c, nullptr);
        EXPECT_TRUE(same_plan(planner.evaluate_sync(NpcAiContext{}, kPlannerNow), base));
        // A refusal leaves no charge behind, unlike the failed answers above, which were sent and
        // keep theirs.
        EXPECT_EQ(planner.tokens_used_this_hour(kPlannerNow), 0u);
    }
    EXPECT_TRUE(server.requests().empty());
    // Nobody listening: the reservation goes back to 0.
    NpcAiPlannerConfig closed = config_for(server);
    server.stop();
    // A failed connection returns the whole reservation, whereas an error status from a server
    // that did answer keeps it.
    NpcAiPlanner planner(closed, nullptr);
    EXPECT_FALSE(planner.evaluate_sync(NpcAiContext{}, kPlannerNow).from_model);
    EXPECT_EQ(planner.tokens_used_this_hour(kPlannerNow), 0u);
}

// A silent endpoint: the worker gives up after 2500 ms while the caller's
// tick keeps its pace, and the plan is the utility planner's.
TEST(NpcAiPlanner, SilentEndpointTimesOutWithoutStallingTheTick) {
    LlmStandInOptions o;
    o.silent = true;
    LlmStandIn server(o);
    ASSERT_TRUE(server.start());
    NpcAiPlanner planner(config_for(server), nullptr);
    planner.start();
    const auto t0 = PlannerClock::now();
    planner.submit(NpcAiContext{});
    NpcAiPlanOutput plan;
    bool got = false;
    double worst_tick_ms = 0.0;
    // The 6 s limit ends the loop if no plan ever comes, and the check of got then fails the test.
    while (!got && PlannerClock::now() - t0 < std::chrono::seconds(6)) {
        // Times poll_result alone; the 16 ms sleep that stands for the rest of a tick is left out.
        const auto tick = PlannerClock::now();
        got = planner.poll_result(plan);
        worst_tick_ms = std::max(worst_tick_ms, std::chrono::duration<double, std::milli>(PlannerClock::now() - tick).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const double waited_ms = std::chrono::duration<double, std::milli>(PlannerClock::now() - t0).count();
    ASSERT_TRUE(got);
    // The bounds leave 100 ms below the 2500 ms timeout, and 2 s above it for thread scheduling
    // and the polling interval.
    EXPECT_GE(waited_ms, 2400.0);
    EXPECT_LT(waited_ms, 4500.0);
    EXPECT_LT(worst_tick_ms, 5.0);
    EXPECT_FALSE(plan.from_model);
    EXPECT_TRUE(same_plan(plan, evaluate_deterministic_utility(NpcAiContext{})));
    planner.stop();
}

TEST(NpcAiPlanner, TheLatestSubmissionWinsAndStopIsPrompt) {
    NpcAiPlanner planner(NpcAiPlannerConfig{}, nullptr);
    NpcAiContext first, second;
    first.name = "First";
    second.name = "Second";
    second.has_position = true;
    // Both contexts are submitted before the worker exists, so the second replaces the first while
    // it is still pending, with no race.
    planner.submit(first);
    planner.submit(second);
    planner.start();
    planner.start();
    NpcAiPlanOutput plan;
    const auto t0 = PlannerClock::now();
    while (!planner.poll_result(plan) && PlannerClock::now() - t0 < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(plan.goal, AgentGoal::EscortParty);
    // Leaves time for a plan of the first context to turn up, had it been queued as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(planner.poll_result(plan));
    planner.stop();
    planner.stop();
}

TEST(NpcAiPlanner, ConfigFromTheEnvironment) {
    ::setenv("TW_NPC_AI_LLM_URL", "http://localhost:1/x", 1);
    ::setenv("TW_NPC_AI_LLM_KEY", "", 1);
    ::setenv("TW_NPC_AI_HOURLY_TOKEN_CAP", "-5", 1);
    ::unsetenv("TW_NPC_AI_MODEL");
    NpcAiPlannerConfig c = load_npc_ai_config_from_env();
    EXPECT_EQ(c.llm_url, "http://localhost:1/x");
    EXPECT_EQ(c.llm_key, "");
    EXPECT_EQ(c.model, "gpt-4o-mini");
    // A negative cap becomes 0 and does not wrap round to a huge unsigned number; text that is no
    // number gives 0 too.
    EXPECT_EQ(c.hourly_token_cap, 0u);
    EXPECT_EQ(c.timeout_ms, 2500);
    ::setenv("TW_NPC_AI_HOURLY_TOKEN_CAP", "12000", 1);
    EXPECT_EQ(load_npc_ai_config_from_env().hourly_token_cap, 12000u);
    ::setenv("TW_NPC_AI_HOURLY_TOKEN_CAP", "lots", 1);
    EXPECT_EQ(load_npc_ai_config_from_env().hourly_token_cap, 0u);
    // The environment belongs to the whole process, so values left here would reach later tests.
    for (const char* v : {"TW_NPC_AI_LLM_URL", "TW_NPC_AI_LLM_KEY", "TW_NPC_AI_HOURLY_TOKEN_CAP"}) ::unsetenv(v);
}

}  // namespace
}  // namespace tw::agent
