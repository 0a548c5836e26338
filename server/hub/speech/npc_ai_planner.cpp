/*
 * Turns an NPC's situation into a plan by asking a language model, with the deterministic utility
 * plan as both fallback and base. evaluate_sync does the work: it builds the prompt, reserves
 * tokens, runs the exchange and lays the usable reply fields over the utility plan. With start, a
 * worker thread does the same for contexts given to submit, and poll_result fetches the outcome.
 * One pending context and one result are held under the mutex, and newer ones replace older ones.
 * stop ends the worker, and the destructor calls it.
 */
#include "server/hub/speech/npc_ai_planner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "server/hub/speech/npc_ai_http.h"

namespace tw::agent {

namespace {

constexpr size_t kNpName = 20;
constexpr size_t kNpModel = 48;
constexpr uint64_t kNpPromptOverhead = 199;
constexpr size_t kNpAnswerCap = 65536;
constexpr double kNpTokenCap = 1000000.0;
// Placed in the body without escaping, so this text must stay free of quotes, backslashes and line
// breaks.
constexpr const char* kNpSystemPrompt = "You are an undead skeleton tactical planner. Terse 3-6 word barks only.";
constexpr const char* kNpReplyShape =
    ". Reply ONLY JSON: {\"goal\":\"delve_dungeon|escort_party|hunt_nemesis|mend_and_graft|buy_graveyard_mats|"
    "sail_cargo_lane\",\"ration_dust\":bool,\"caution\":0.0..1.0,\"bark\":\"3-6 word skeleton grudge\"}";

const char* np_role_word(AgentRole r) {
    switch (r) {
        case AgentRole::Skirmisher: return "skirmisher";
        case AgentRole::Executioner: return "executioner";
        case AgentRole::Battlemage: return "mage";
        case AgentRole::BoneMender: return "mender";
        default: return "vanguard";
    }
}

// Times below 1 stand for the current clock; the worker passes 0 for this.
int64_t np_now(int64_t now_s) { return now_s < 1 ? static_cast<int64_t>(std::time(nullptr)) : now_s; }

// A line break in the key would end the Authorization header early and turn the rest into further
// header lines.
bool np_has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A variable that is set but empty still replaces the fallback.
std::string np_env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : fallback;
}

}  // namespace

NpcAiPlannerConfig load_npc_ai_config_from_env() {
    NpcAiPlannerConfig c;
    c.llm_url = np_env("TW_NPC_AI_LLM_URL", c.llm_url);
    c.llm_key = np_env("TW_NPC_AI_LLM_KEY", c.llm_key);
    c.model = np_env("TW_NPC_AI_MODEL", c.model);
    if (const char* cap = std::getenv("TW_NPC_AI_HOURLY_TOKEN_CAP"); cap != nullptr) {
        errno = 0;
        const long long v = std::strtoll(cap, nullptr, 10);
        // Text that isn't a number and negative values both give 0; "12abc" gives 12.
        c.hourly_token_cap = v > 0 ? static_cast<uint64_t>(v) : 0;
    }
    return c;
}

// Both estimates round up and the larger wins. "a b c d" has 4 words and 7 bytes: (16 + 2) / 3 = 6
// against (7 + 3) / 4 = 2, so 6.
uint64_t estimate_text_tokens(const std::string& text) {
    uint64_t words = 0;
    bool in_word = false;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!blank && !in_word) ++words;
        in_word = !blank;
    }
    return std::max((4 * words + 2) / 3, (static_cast<uint64_t>(text.size()) + 3) / 4);
}

// Planners given the same budget object draw on one allowance; the configured cap then does not
// change it. Without a budget, the planner makes its own from that cap.
NpcAiPlanner::NpcAiPlanner(const NpcAiPlannerConfig& config, std::shared_ptr<HourlyTokenBudget> budget)
    : llm_url_(config.llm_url),
      llm_key_(config.llm_key),
      model_(config.model),
      hourly_token_cap_(config.hourly_token_cap),
      timeout_ms_(config.timeout_ms),
      budget_(budget ? std::move(budget) : std::make_shared<HourlyTokenBudget>(config.hourly_token_cap)) {}

// The worker must be joined first, because destroying a joinable std::thread ends the program.
NpcAiPlanner::~NpcAiPlanner() { stop(); }

void NpcAiPlanner::start() {
    // The exchange makes a second start do nothing while the worker is running.
    if (running_.exchange(true)) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_requested_ = false;
    }
    worker_ = std::thread([this] { worker_loop(); });
}

void NpcAiPlanner::stop() {
    if (!running_.load()) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the worker can't test its wait condition, miss the
        // notification and then sleep on.
        stop_requested_ = true;
    }
    cv_.notify_all();
    // Waits for a request already under way, so stop can block for as long as that exchange takes.
    // A context not yet taken stays pending and is planned after a later start.
    if (worker_.joinable()) worker_.join();
    running_ = false;
}

void NpcAiPlanner::submit(const NpcAiContext& ctx) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = ctx;
        has_pending_ = true;
    }
    cv_.notify_one();
}

// Hands each result out once and returns false at once when there is none.
bool NpcAiPlanner::poll_result(NpcAiPlanOutput& out) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!has_result_) return false;
    out = std::move(result_);
    has_result_ = false;
    return true;
}

uint64_t NpcAiPlanner::tokens_used_this_hour(int64_t now_s) { return budget_->used_in_window(np_now(now_s)); }

void NpcAiPlanner::worker_loop() {
    for (;;) {
        NpcAiContext ctx;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return stop_requested_.load() || has_pending_; });
            // Stopping goes before pending work, which would otherwise start one more request.
            if (stop_requested_) return;
            ctx = std::move(pending_);
            has_pending_ = false;
        }
        // Run without the lock, so submit and poll_result don't wait for the network.
        NpcAiPlanOutput plan = evaluate_sync(ctx, 0);
        const std::lock_guard<std::mutex> lock(mutex_);
        result_ = std::move(plan);
        has_result_ = true;
    }
}

NpcAiPlanOutput NpcAiPlanner::evaluate_sync(const NpcAiContext& ctx, int64_t now_s) {
    NpcAiPlanOutput plan;
    // A failed attempt leaves `plan` unused, and the caller gets the pure utility plan.
    if (try_llm_request(ctx, np_now(now_s), plan)) return plan;
    return evaluate_deterministic_utility(ctx);
}

bool NpcAiPlanner::try_llm_request(const NpcAiContext& ctx, int64_t now_s, NpcAiPlanOutput& plan) {
    // 1-2. Configured, a clean key, a loopback endpoint.
    if (llm_key_.empty() || llm_url_.empty() || np_has_line_break(llm_key_)) return false;
    HttpEndpoint ep;
    if (!parse_http_endpoint(llm_url_, ep)) return false;
    // 3-5. The prompt and the body.
    const std::string name = ctx.name.substr(0, kNpName);
    const std::string model = model_.substr(0, kNpModel);
    // Hit points lose their fraction, 41.9 being sent as 41, and a non-finite value is sent as 0.
    const std::string user = "Skeleton=" + name + " role=" + np_role_word(ctx.role) +
                             " hp=" + std::to_string(static_cast<long long>(std::isfinite(ctx.hp) ? std::trunc(ctx.hp) : 0.0f)) +
                             " dust=" + std::to_string(ctx.dust) + " enemies=" + std::to_string(ctx.enemies) +
                             " allies=" + std::to_string(ctx.allies) + " crippled=" + std::to_string(ctx.crippled) +
                             " wipes=" + std::to_string(ctx.memory.wipes) + kNpReplyShape;
    const std::string body = "{\"model\":\"" + json_esc(model) +
                             "\",\"max_tokens\":96,\"temperature\":0.3,\"messages\":[{\"role\":\"system\",\"content\":\"" +
                             kNpSystemPrompt + "\"},{\"role\":\"user\",\"content\":\"" + json_esc(user) + "\"}]}";
    // 6. Pay the estimate.
    const uint64_t estimate = user.size() + kNpPromptOverhead;
    uint64_t id = 0;
    // Reserved before connecting, so a spent budget means no network traffic at all.
    if (!budget_->try_reserve(estimate, now_s, &id)) return false;
    // 7-10. The exchange.
    std::string answer;
    const ExchangeResult r = loopback_exchange(ep, build_chat_request(ep, llm_key_, body), timeout_ms_, kNpAnswerCap, answer);
    if (r == ExchangeResult::NoConnection) {
        // Nothing was sent, so the reservation is settled at zero. After a failed send part of the
        // request may have gone out, and that path leaves the reservation as made.
        budget_->reconcile_reservation(id, 0, now_s);
        return false;
    }
    if (r == ExchangeResult::SendFailed) return false;
    // 11. Status and body.
    const size_t blank = answer.find(' ');
    const size_t sep = answer.find("\r\n\r\n");
    if (blank == std::string::npos || sep == std::string::npos) return false;
    // In "HTTP/1.1 200 OK" the three characters after the first space are the status. The digit
    // test keeps stoi from throwing.
    const std::string code = answer.substr(blank + 1, 3);
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int status = std::stoi(code);
    if (status < 200 || status > 299) return false;
    // A view into `answer`, which must stay unchanged while it is read.
    const std::string_view http_body = std::string_view(answer).substr(sep + 4);
    // 12-13. The reply over the utility plan.
    std::string content;
    // The model's JSON arrives as a string inside the service's JSON. Without a "content" string
    // the whole body is searched for the plan fields.
    const std::string reply =
        extract_json_string(http_body, "content", content) ? unescape_json_content(content) : std::string(http_body);
    // Fields that are missing or unreadable in the reply keep the utility plan's values.
    NpcAiPlanOutput out = evaluate_deterministic_utility(ctx);
    bool used = false;
    std::string text;
    AgentGoal goal = out.goal;
    if (extract_json_string(reply, "goal", text) && parse_agent_goal(text, goal)) {
        out.goal = goal;
        used = true;
    }
    bool ration = false;
    if (extract_json_bool(reply, "ration_dust", ration)) {
        out.ration_dust = ration;
        used = true;
    }
    double caution = 0.0;
    if (extract_json_number(reply, "caution", caution)) {
        // The prompt offers 0.0 to 1.0, but 0.0 becomes 0.1 and 1.0 becomes 0.95.
        out.caution = std::clamp(static_cast<float>(caution), 0.1f, 0.95f);
        used = true;
    }
    if (extract_json_string(reply, "bark", text)) {
        out.bark = sanitize_undead_bark(text, out.bark);
        used = true;
    }
    // 14. What it cost.
    double total = 0.0;
    uint64_t count = estimate;
    // Read from the outer body, because the usage count stands outside the model's own text. The
    // cap comes before the cast, since converting a double too large for the integer type is
    // undefined.
    if (extract_json_number(http_body, "total_tokens", total) && total > 0.0)
        count = static_cast<uint64_t>(std::min(total, kNpTokenCap));
    // Settled before the test below, so a reply without any plan field is still paid for.
    budget_->reconcile_reservation(id, count, now_s);
    // A reply with nothing of the plan in it is no plan from the model.
    if (!used) return false;
    out.from_model = true;
    out.tokens = static_cast<uint32_t>(std::min<uint64_t>(count, static_cast<uint64_t>(kNpTokenCap)));
    plan = std::move(out);
    return true;
}

}  // namespace tw::agent
