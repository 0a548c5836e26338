/*
 * Drives the support desk's state functions against local HTTP servers and checks the requests
 * sent, the state left behind and the token file. A trigger call starts work and returns; replies
 * wait in the engine's queue until poll_support_async applies them to SupportUiState on the test's
 * own thread. Tests with a server therefore loop through pump_until, while finish puts a made-up
 * reply straight into that queue. Token files live in one folder per test, and a token saved
 * beforehand lets a send skip the guest session. The last tests cover the unread count and the
 * JSON parsers without any network.
 */
#include "client/windows/support_desk.h"

#include "support/http_stand_in.h"
#include "support/loopback_listener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <initializer_list>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace tw {
namespace {

using support::SupportAsyncKind;
using support::SupportCaller;
using support::SupportCompletedOp;
using support::SupportUiState;
using test::HttpStandIn;
using test::HttpStandInReply;
using test::HttpStandInRequest;

// Empties the test's own folder and returns a path in it without creating the folder again, so
// whatever saves a token has to make the folder itself. Two tests passing the same name would
// delete each other's file.
std::filesystem::path fresh_token_path(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "support_desk" / name;
    std::filesystem::remove_all(dir);
    return dir / "support_guest.json";
}

// Binary mode keeps line ends as they were written, so callers can compare exact bytes. A file
// that can't be opened reads as an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Runs the pump until `done` holds or 5 s pass.
bool pump_until(SupportUiState& s, const SupportCaller& c, const std::function<bool()>& done, double now = 1.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        // Poll first, then test: replies change the state only inside the poll, so a condition can
        // come true in the same pass. Checking first would cost one more sleep.
        support::poll_support_async(s, c, now);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Stands in for a worker that has just finished a call. Nothing is applied here; the next
// poll_support_async takes the entry and acts on its kind, status and body.
void finish(SupportUiState& s, SupportAsyncKind kind, int status, const std::string& body,
            const std::string& context = std::string()) {
    SupportCompletedOp op;
    op.kind = kind;
    op.http_status = status;
    op.body = body;
    op.context = context;
    // The queue is shared with worker threads, so the lock is held through the push.
    std::lock_guard<std::mutex> lock(s.engine->done_mutex);
    s.engine->done_ops.push_back(op);
}

// A backend that hands out guest tokens, numbers cases and lists them.
struct Backend {
    std::atomic<int> submit_failures{0};  // this many submissions fail first
    std::string guest_token = "g-123";
    // Declared last on purpose: the handler reads the two members above through `this`, and
    // members are built in order and destroyed in reverse, so both outlive the server.
    HttpStandIn http{[this](const HttpStandInRequest& r) { return answer(r); }};

    HttpStandInReply answer(const HttpStandInRequest& r) {
        if (r.path == "/api/support/guest-session") return {200, "{\"guestToken\":\"" + guest_token + "\"}"};
        if (r.path == "/api/support/requests" && r.method == "POST") {
            // fetch_sub returns the value before the subtraction. Starting from 1, the first
            // submission sees 1 and gets the 503, the second sees 0 and passes; later ones see
            // negative numbers and pass too.
            if (submit_failures.fetch_sub(1) > 0) return {503, "{\"error\":\"Desk busy\"}"};
            return {201, "{\"caseNumber\":\"C-7\"}"};
        }
        // The request path includes its query, so the list is matched with the limit in it. A
        // client asking for another limit would fall through to the 404.
        if (r.path == "/api/support/requests?limit=25")
            return {200, "{\"submissions\":[{\"submissionId\":\"s1\",\"caseNumber\":\"C-7\",\"status\":\"received\"}]}"};
        // rfind with position 0 is a prefix test. Whatever id is asked for, the answer is the
        // detail of s1; the list path doesn't match because a question mark follows "requests"
        // there, not a slash.
        if (r.path.rfind("/api/support/requests/", 0) == 0)
            return {200, "{\"submissionId\":\"s1\",\"caseNumber\":\"C-7\",\"timeline\":[{\"id\":\"m1\",\"body\":\"hi\"}]}"};
        if (r.path == "/api/support/claim") return {200, "{}"};
        return {404, "{\"error\":\"no such path\"}"};
    }
};

// Follows a send from a player with no usable ticket and no saved token: guest session, then the
// submission under the new token, then the detail of the new request.
TEST(SupportDesk, AGuestSendStartsOneSessionSavesItsTokenPrivatelyAndSubmitsWithIt) {
    Backend b;
    SupportUiState s;
    s.token_path = fresh_token_path("guest_send");
    const SupportCaller c{b.http.base_url(), "world-9", "not-a-session-ticket", "Ann"};
    s.set_description("The bridge fell.");
    support::trigger_support_submit(s, c);
    EXPECT_EQ(s.status_text, support::kSupportPreparing);
    EXPECT_FALSE(s.status_is_error);
    // Sending again while the guest session is pending must not open another; the count of 1 below
    // proves it.
    support::trigger_support_submit(s, c);  // a second Send before the token
    // The detail comes in a later reply than the submission, so the wait covers both. Stopping at
    // show_submitted would leave the timeline check to chance.
    ASSERT_TRUE(pump_until(s, c, [&] { return s.show_submitted && !s.detail_loading && s.detail.loaded; }));
    EXPECT_EQ(b.http.count("/api/support/guest-session"), 1u);
    EXPECT_EQ(s.last_case_number, "C-7");
    EXPECT_TRUE(s.description_text().empty());
    EXPECT_TRUE(s.pending_submission_id.empty());
    EXPECT_EQ(s.detail.timeline.size(), 1u);

    const std::vector<HttpStandInRequest> seen = b.http.requests();
    // An assert rather than an expect, because the next lines index the vector.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].body, "{\"displayName\":\"Ann\"}");
    EXPECT_TRUE(seen[0].header("Authorization").empty()) << "the guest session carries no bearer";
    EXPECT_EQ(seen[0].header("X-World-Id"), "world-9");
    const HttpStandInRequest* submit = nullptr;
    for (const HttpStandInRequest& r : seen) {
        if (r.method == "POST" && r.path == "/api/support/requests") submit = &r;
    }
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->header("Authorization"), "Bearer g-123");
    EXPECT_EQ(submit->header("Content-Type"), "application/json");
    EXPECT_NE(submit->body.find("\"submissionId\":\"tw-"), std::string::npos);
    // The 201 reply carries only a case number, so last_submission_id can't come from the backend:
    // it is the id the client made and sent, and it becomes the selection.
    EXPECT_EQ(s.last_submission_id, s.selected_submission_id);
    EXPECT_NE(submit->body.find("\"submissionId\":\"" + s.last_submission_id + "\""), std::string::npos);

    // The token file: one line, owner-only, in an owner-only folder.
    EXPECT_EQ(read_file(s.token_path), "{\"guestToken\":\"g-123\"}\n");
    struct stat st{};
    ASSERT_EQ(::stat(s.token_path.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask leaves just the permission bits. The folder
    // needs 0700 rather than 0600 because its owner must have the execute bit to enter it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(s.token_path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(support::load_guest_support_token(s.token_path), "g-123");
}

TEST(SupportDesk, ARetriedDraftKeepsItsSubmissionIdAndTheNextDraftGetsANewOne) {
    Backend b;
    // One 503, then success, so the same draft is sent twice.
    b.submit_failures = 1;
    SupportUiState s;
    s.token_path = fresh_token_path("retry");
    // With a token on disk the submission goes out directly, without a guest session before it.
    support::save_guest_support_token("g-123", s.token_path);
    const SupportCaller c{b.http.base_url(), "world-1", "", "Ann"};
    s.set_description("crash");
    support::trigger_support_submit(s, c);
    // Read before any poll, so it is the id the trigger itself gave the draft.
    const std::string first = s.pending_submission_id;
    ASSERT_TRUE(pump_until(s, c, [&] { return !s.submitting; }));
    EXPECT_EQ(s.status_text, "Desk busy") << "the reply's own error text";
    EXPECT_TRUE(s.status_is_error);
    EXPECT_EQ(s.description_text(), "crash") << "the draft stays";
    support::trigger_support_submit(s, c);
    // Both sends of one draft carry the same id; a fresh one here would make the retry look like a
    // separate report.
    EXPECT_EQ(s.pending_submission_id, first);
    ASSERT_TRUE(pump_until(s, c, [&] { return !s.submitting; }));
    EXPECT_TRUE(s.show_submitted);
    EXPECT_EQ(s.last_submission_id, first);
    s.set_description("another");
    support::trigger_support_submit(s, c);
    EXPECT_FALSE(s.pending_submission_id.empty());
    // The accepted send used up the first id, so new text must not go out under it.
    EXPECT_NE(s.pending_submission_id, first);
    // Waits for the last send to finish instead of leaving it in flight when the locals are
    // destroyed.
    ASSERT_TRUE(pump_until(s, c, [&] { return !s.submitting; }));
}

TEST(SupportDesk, ASessionTicketClaimsTheSavedGuestTokenOncePerTicket) {
    // Atomic because the test changes it while the server is running, and declared before the
    // server, whose handler holds a reference to it.
    std::atomic<int> claim_status{500};
    HttpStandIn http([&](const HttpStandInRequest& r) {
        if (r.path == "/api/support/claim") return HttpStandInReply{claim_status.load(), "{}"};
        return HttpStandInReply{200, "{\"submissions\":[]}"};
    });
    SupportUiState s;
    s.token_path = fresh_token_path("claim");
    support::save_guest_support_token("g-9", s.token_path);
    SupportCaller c{http.base_url(), "world-1", "tw1.first", "Ann"};
    // The first poll already sends the claim and asks for the list.
    ASSERT_TRUE(pump_until(s, c, [&] { return http.count("/api/support/") >= 2; }));
    for (const HttpStandInRequest& r : http.requests()) {
        EXPECT_EQ(r.header("Authorization"), "Bearer tw1.first") << r.path;
        // The two calls may arrive in either order, so each request is checked by its path and not
        // by its position.
        if (r.path == "/api/support/claim") EXPECT_EQ(r.body, "{\"guestToken\":\"g-9\"}");
        else EXPECT_EQ(r.path, "/api/support/requests?limit=25");
    }
    // The claim failed: not repeated for the same ticket.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 5; ++i) support::poll_support_async(s, c, 2.0);
    EXPECT_EQ(http.count("/api/support/claim"), 1u);
    // A failed claim must keep the guest token, since the next ticket still has to claim it.
    EXPECT_EQ(s.guest_token, "g-9");
    // A new ticket may claim once more; this time it is accepted.
    claim_status = 200;
    c.ticket = "tw1.second";
    // The clock stays at the 2.0 of the polls above, so it is the new ticket and not passing time
    // that permits another claim.
    ASSERT_TRUE(pump_until(s, c, [&] { return s.guest_token.empty(); }, 2.0));
    EXPECT_EQ(http.count("/api/support/claim"), 2u);
    // The accepted claim rewrites the file as well as the state; otherwise g-9 would be loaded
    // again at the next start.
    EXPECT_EQ(read_file(s.token_path), "{\"guestToken\":\"\"}\n");
    EXPECT_TRUE(support::resolve_active_support_bearer(s, "").empty());
}

TEST(SupportDesk, WithNoBackendConfiguredNothingIsSentAndTheSendIsRefusedClearly) {
    SupportUiState s;
    s.token_path = fresh_token_path("unconfigured");
    const SupportCaller c{"", "world-1", "", "Ann"};
    s.set_description("help");
    support::trigger_support_submit(s, c);
    // A poll after the refusal shows that nothing was left waiting which would send the report
    // later.
    support::poll_support_async(s, c, 1.0);
    EXPECT_EQ(s.status_text, support::kSupportNotConfigured);
    EXPECT_TRUE(s.status_is_error);
    // Each of these marks a send in progress; one left set would keep the refused report pending.
    EXPECT_FALSE(s.submit_after_guest_session || s.guest_session_pending || s.submitting);
    EXPECT_TRUE(s.engine->threads.empty());
    EXPECT_EQ(s.description_text(), "help");
    // A blank report is refused before anything else.
    s.set_description(" \n\t");
    support::trigger_support_submit(s, c);
    EXPECT_EQ(s.status_text, support::kSupportBlankReport);
}

TEST(SupportDesk, HostileRepliesAreCappedAndRefused) {
    std::atomic<int> mode{0};
    HttpStandIn http([&](const HttpStandInRequest& r) {
        if (r.path == "/api/support/guest-session") {
            // The doubled backslashes reach the client as JSON escapes, which turn into real line
            // breaks only once parsed. The token therefore has to be checked after decoding.
            if (mode == 0) return HttpStandInReply{200, "{\"guestToken\":\"abc\\r\\nX-Evil: 1\"}"};
            // 2 << 20 is 2,097,152 characters of token, more than the client accepts in one reply.
            if (mode == 1) return HttpStandInReply{200, "{\"guestToken\":\"" + std::string(2u << 20, 'a') + "\"}"};
            return HttpStandInReply{200, "{\"guestToken\":\"ok-1\"}"};
        }
        if (r.path == "/api/support/requests?limit=25") {
            std::string rows = "{\"submissions\":[";
            // Builds rows r0 to r999, with a comma before each one but the first.
            for (int i = 0; i < 1000; ++i) rows += std::string(i ? "," : "") + "{\"submissionId\":\"r" + std::to_string(i) + "\"}";
            return HttpStandInReply{200, rows + "]}"};
        }
        return HttpStandInReply{200, "{\"submissionId\":\"x\"}"};
    });
    SupportUiState s;
    s.token_path = fresh_token_path("hostile");
    const SupportCaller c{http.base_url(), "world-1", "", "Ann"};
    s.set_description("x");
    // A token that would add a header is refused; so is an oversized reply.
    for (int m : {0, 1}) {
        mode = m;
        support::trigger_support_submit(s, c);
        ASSERT_TRUE(pump_until(s, c, [&] { return !s.guest_session_pending; })) << m;
        EXPECT_TRUE(s.guest_token.empty()) << m;
        EXPECT_TRUE(s.status_is_error) << m;
        // The waiting send must be dropped along with the refused token, or it would stay queued
        // behind a session that never came.
        EXPECT_FALSE(s.submit_after_guest_session) << m;
        EXPECT_FALSE(std::filesystem::exists(s.token_path)) << m;
    }
    // This is the message of the second round, the oversized one; the first round's text has been
    // replaced.
    EXPECT_EQ(s.status_text, "reply too large");
    // A long list keeps only the cap; an id from a reply never adds a path segment.
    mode = 2;
    // Asks for a session directly instead of sending, so no report goes out; once the token is
    // accepted the list is fetched under it.
    support::ensure_guest_session_if_needed(s, c);
    ASSERT_TRUE(pump_until(s, c, [&] { return s.rows.size() == support::kSupportMaxRows; }));
    support::trigger_support_load_detail(s, c, "../../admin?x=1");
    ASSERT_TRUE(pump_until(s, c, [&] { return !s.detail_loading; }));
    // Each dot, slash, question mark and equals sign is percent-encoded (2E, 2F, 3F, 3D), so the
    // whole id remains one path segment with no query.
    EXPECT_EQ(http.count("/api/support/requests/%2E%2E%2F%2E%2E%2Fadmin%3Fx%3D1"), 1u);
}

TEST(SupportDesk, ShuttingDownEndsCallsInFlightPromptly) {
    test::LoopbackListener silent;  // accepts and never answers
    SupportUiState s;
    s.token_path = fresh_token_path("shutdown");
    support::save_guest_support_token("g-1", s.token_path);
    const SupportCaller c{"http://127.0.0.1:" + std::to_string(silent.port), "world-1", "", "Ann"};
    s.set_description("x");
    support::trigger_support_submit(s, c);  // a 12 s time-out
    // The saved token means the submission itself is the one call in flight, with no guest session
    // ahead of it.
    ASSERT_EQ(s.engine->threads.size(), 1u);
    const auto t0 = std::chrono::steady_clock::now();
    s.engine->shutdown();
    // The listener never answers, so returning within 2 s means shutdown cut the call off and did
    // not sit out its 12 s.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(SupportDesk, FinishedCallsApplyByKind) {
    SupportUiState s;
    s.token_path = fresh_token_path("apply");
    // Without a backend address no call goes out over the network, so what each poll applies is
    // what finish queued.
    const SupportCaller c{"", "world-1", "", "Ann"};
    // Transcripts join after a space unless the text ends in one; the result
    // is cut to the buffer.
    struct Case {
        std::string before, want;
    };
    for (const Case& k : {Case{"", "heard"}, Case{"a", "a heard"}, Case{"a ", "a heard"}, Case{"a\n", "a\nheard"}}) {
        s.set_description(k.before);
        // Set by hand, as a started transcription would have it, to show that the result clears
        // it.
        s.transcribing = true;
        finish(s, SupportAsyncKind::Transcribe, 200, "{\"transcript\":\"heard\"}");
        support::poll_support_async(s, c, 1.0);
        EXPECT_EQ(s.description_text(), k.want) << k.before;
        EXPECT_FALSE(s.transcribing);
        EXPECT_EQ(s.status_text, support::kSupportTranscribed);
    }
    // 4090 characters, a space and the 5 of "heard" make 4096. The stored text stops one short of
    // the buffer size, which leaves room for the terminating null.
    s.set_description(std::string(4090, 'x'));
    finish(s, SupportAsyncKind::Transcribe, 200, "{\"transcript\":\"heard\"}");
    support::poll_support_async(s, c, 1.0);
    EXPECT_EQ(s.description_text().size(), support::kSupportDescriptionBytes - 1);
    finish(s, SupportAsyncKind::Transcribe, 502, "{\"transcript\":\"x\"}");
    support::poll_support_async(s, c, 1.0);
    EXPECT_EQ(s.status_text, support::kSupportTranscribeLater);
    // A failed transcription shows its message without the error flag, unlike a failed send.
    EXPECT_FALSE(s.status_is_error);
    // A detail whose id is empty is refused; the old one stays, loading ends.
    s.detail.loaded = true;
    s.detail.submission_id = "old";
    s.detail_loading = true;
    // The status is 200, so the empty id alone must be enough to refuse the body.
    finish(s, SupportAsyncKind::LoadDetail, 200, "{\"submissionId\":\"\",\"timeline\":[]}");
    support::poll_support_async(s, c, 1.0);
    EXPECT_EQ(s.detail.submission_id, "old");
    EXPECT_FALSE(s.detail_loading);
    // A list without its array changes nothing; rows without an id are skipped.
    s.rows.assign(1, support::SupportSubmissionRow{});
    s.rows[0].submission_id = "keep";
    finish(s, SupportAsyncKind::ListRefresh, 200, "{\"items\":[]}");
    support::poll_support_async(s, c, 1.0);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].submission_id, "keep");
    finish(s, SupportAsyncKind::ListRefresh, 200, "{\"submissions\":[{\"subject\":\"none\"},{\"submissionId\":\"b\"}]}");
    support::poll_support_async(s, c, 1.0);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].submission_id, "b");
    // Nothing was selected before, so the first row that was kept becomes the selection.
    EXPECT_EQ(s.selected_submission_id, "b");
    // A failed reply keeps its text; the error text shown is the reply's own.
    std::snprintf(s.reply_text.data(), s.reply_text.size(), "%s", "thanks");
    s.reply_sending = true;
    finish(s, SupportAsyncKind::Reply, 500, "{}", "b");
    support::poll_support_async(s, c, 1.0);
    // The body "{}" has no error text of its own, so the general message is shown instead.
    EXPECT_EQ(s.status_text, support::kSupportReplyFailed);
    EXPECT_STREQ(s.reply_text.data(), "thanks");
    EXPECT_FALSE(s.reply_sending);
}

TEST(SupportDesk, UnreadRuleAndSeenStamps) {
    SupportUiState s;
    // The last two members of each row are the time of the last activity and of support's last
    // message. Row r is resolved with no message from support, so it doesn't count.
    s.rows = {{"a", "", "", "", "received", "", "t1", "t1"},
              {"w", "", "", "", "waiting_on_you", "", "t0", ""},
              {"r", "", "", "", "resolved", "", "t0", ""}};
    s.recompute_unread();
    EXPECT_EQ(s.unread_count, 2u) << "a reply never seen, and a waiting row never viewed";
    // Marking a row seen also recounts, so no recompute_unread is needed after it.
    s.mark_submission_seen("a");
    EXPECT_EQ(s.seen_stamps["a"], "t1");
    EXPECT_EQ(s.unread_count, 1u);
    // Row a was seen at t1, so a message stamped t2 makes it unread again. A direct edit like this
    // has to be followed by a recount.
    s.rows[0].last_outbound_at = "t2";  // a later reply
    s.recompute_unread();
    EXPECT_EQ(s.unread_count, 2u);
    s.mark_submission_seen("w");
    EXPECT_EQ(s.seen_stamps["w"], "t0") << "the activity stamp when support never wrote";
    s.mark_submission_seen("a");
    EXPECT_EQ(s.unread_count, 0u);
    EXPECT_STREQ(support::friendly_status_label("waiting_on_you"), "Waiting on You");
    // A status the client doesn't know falls back to the label of a received report.
    EXPECT_STREQ(support::friendly_status_label("odd"), "Received");
}

// Replies are read whole: a reply that is not one sound JSON object yields
// nothing, members are the object's own (never a nested object's), text
// escapes are decoded, and a row list stops at its cap.
TEST(SupportDesk, RepliesAreReadWholeAsJson) {
    std::string many = "{\"submissions\":[";
    // The loop runs up to and including the cap, so the list has one row too many and the last
    // must be dropped.
    for (size_t i = 0; i <= support::kSupportMaxRows; ++i) many += (i ? ",{" : "{") + std::string("\"submissionId\":\"r\"}");
    many += "]}";
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        size_t rows;
        std::string first_subject;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"braces in strings, nested members",
              R"({"submissions":[{"submissionId":"a","subject":"x}y\"}","meta":{"subject":"inner"}},{"b":{"c":1},"d":[2],"submissionId":"b"}]})",
              true, 2, "x}y\"}"},
             {"an id only inside a nested object", R"({"submissions":[{"meta":{"submissionId":"inner"}}]})", true, 0, ""},
             {"elements that are no objects", R"({"submissions":[1,"s",null,{"submissionId":"a"}]})", true, 1, ""},
             {"escapes decoded", R"({"submissions":[{"submissionId":"a","subject":"caf\u00e9\n"}]})", true, 1,
              "caf\xC3\xA9\n"},
             {"cut short", R"({"submissions":[{"submissionId":"a"})", false, 0, ""},
             {"text after the object", R"({"submissions":[{"submissionId":"a"}]} x)", false, 0, ""},
             {"not UTF-8", "{\"submissions\":[{\"submissionId\":\"a\xC3\x28\"}]}", false, 0, ""},
             {"the list not an array", R"({"submissions":{"submissionId":"a"}})", false, 0, ""},
             {"more rows than the cap", many, true, support::kSupportMaxRows, ""},
         }) {
        std::vector<support::SupportSubmissionRow> rows;
        // Bodies that are cut short or followed by more text must give no rows, even though a
        // complete row stands in them. In the UTF-8 case, C3 opens a two-byte character but 28
        // can't continue one.
        EXPECT_EQ(support::parse_support_list_response(c.body, rows), c.ok) << c.name;
        ASSERT_EQ(rows.size(), c.rows) << c.name;
        if (!rows.empty()) {
            EXPECT_EQ(rows[0].subject, c.first_subject) << c.name;
        }
    }
    support::SupportSubmissionDetail d;
    EXPECT_FALSE(support::parse_support_detail_response(R"({"x":{"submissionId":"inner"}})", d));
    // Of the three elements only m1 survives: 7 is no object, and the last has just a direction.
    ASSERT_TRUE(support::parse_support_detail_response(
        R"({"submissionId":"s","timeline":[{"id":"m1","body":"a\tb"},7,{"direction":"outbound"}]})", d));
    ASSERT_EQ(d.timeline.size(), 1u) << "a message with neither id nor body is skipped";
    EXPECT_EQ(d.timeline[0].body, "a\tb");
}

}  // namespace
}  // namespace tw
