// The stand-in's support desk routes (see support_routes.h).
#include "tools/backend_stand_in/support_routes.h"

#include "server/sync/answer_scan.h"
#include "server/sync/sync_event.h"
#include "tools/backend_stand_in/stand_in.h"

#include <algorithm>
#include <cstdio>

namespace tw::stand_in {
namespace {

// Answers support desk requests out of the state in SupportDesk. support_route_answer splits the
// path, turns the Authorization header into an owner string, lets answer_for pick the handler and
// then records a receipt. That owner string ties the routes together: cases are stored under it
// and looked up by it, and a claim rewrites it. Guest names come from a token's position in
// guest_tokens, so that list may grow but must not be reordered or trimmed. The functions take no
// lock themselves.
constexpr std::string_view kSupport = "/api/support/";
constexpr std::string_view kRequests = "/api/support/requests";
constexpr std::string_view kMessagesTail = "/messages";
constexpr std::string_view kBearer = "Bearer ";
constexpr size_t kSubjectBytes = 60;
constexpr size_t kIdMaxBytes = 128;
constexpr uint64_t kFirstCaseNumber = 1000;
constexpr size_t kDefaultListLimit = 25;

// The counter is raised before printing, so the first stamp is "stamp-000000000001". Zero padding
// to 12 digits makes text order match issue order.
std::string stamp(SupportDesk& d) {
    char b[32];
    std::snprintf(b, sizeof b, "stamp-%012llu", static_cast<unsigned long long>(++d.stamp_seq));
    return b;
}

// Who a bearer is: the signed-in player, a guest this desk issued, nobody.
std::string owner_of(const SupportDesk& d, const std::string& session_bearer, const std::string& authorization) {
    if (authorization.empty()) return "none";
    if (!authorization.starts_with(kBearer)) return "unknown";
    const std::string token = authorization.substr(kBearer.size());
    // Without the empty check, a header of just "Bearer " would match a desk that has no signed-in
    // session.
    if (!session_bearer.empty() && secret_equal(token, session_bearer)) return "session";
    for (size_t i = 0; i < d.guest_tokens.size(); ++i)
        if (secret_equal(token, d.guest_tokens[i])) return "guest-" + std::to_string(i + 1);
    return "unknown";
}

bool is_owner(const std::string& who) { return who == "session" || who.starts_with("guest-"); }

// The scan's own result is not passed on; callers take an empty string to mean the field is
// absent.
std::string text_of(const std::string& body, std::string_view key) {
    std::string v;
    scan::str(body, key, 0, body.size(), v);
    return v;
}

std::string subject_of(const std::string& description) {
    // With no newline, find returns npos and substr takes the whole description.
    std::string s = description.substr(0, description.find('\n'));
    if (s.size() > kSubjectBytes) s.resize(kSubjectBytes);
    return s.empty() ? std::string("Support request") : s;
}

// The stamps go in unescaped because stamp() yields only letters, digits and a hyphen.
std::string row_json(const SupportCase& c) {
    return "{\"submissionId\":\"" + json_esc(c.submission_id) + "\",\"caseNumber\":\"" + json_esc(c.case_number) +
           "\",\"subject\":\"" + json_esc(c.subject) + "\",\"category\":\"" + json_esc(c.category) +
           "\",\"status\":\"" + json_esc(c.status) + "\",\"openedAt\":\"" + c.opened_at + "\",\"lastActivityAt\":\"" +
           c.last_activity_at + "\",\"lastOutboundAt\":\"" + c.last_outbound_at + "\"}";
}

// The top-level keys first, then the timeline (the client reads each key
// at its first occurrence).
std::string detail_json(const SupportCase& c) {
    std::string out = "{\"submissionId\":\"" + json_esc(c.submission_id) + "\",\"caseNumber\":\"" +
                      json_esc(c.case_number) + "\",\"subject\":\"" + json_esc(c.subject) + "\",\"category\":\"" +
                      json_esc(c.category) + "\",\"status\":\"" + json_esc(c.status) + "\",\"timeline\":[";
    for (size_t i = 0; i < c.timeline.size(); ++i) {
        const SupportMessage& m = c.timeline[i];
        // A reply's id and body come from the client and need escaping; direction is one of two
        // literals set here.
        out += (i ? "," : "") + std::string("{\"id\":\"") + json_esc(m.id) + "\",\"direction\":\"" + m.direction +
               "\",\"body\":\"" + json_esc(m.body) + "\",\"occurredAt\":\"" + m.occurred_at + "\"}";
    }
    return out + "]}";
}

// Another owner's case looks the same as a missing one, and two owners may use the same submission
// id. The pointer goes into d.cases, so it must not be used after a push_back there.
SupportCase* find_case(SupportDesk& d, const std::string& owner, const std::string& id) {
    const auto it = std::find_if(d.cases.begin(), d.cases.end(),
                                 [&](const SupportCase& c) { return c.owner == owner && c.submission_id == id; });
    return it == d.cases.end() ? nullptr : &*it;
}

CannedAnswer file_report(SupportDesk& d, const std::string& owner, const std::string& body) {
    const std::string id = text_of(body, "submissionId");
    if (id.empty() || id.size() > kIdMaxBytes) return {400, "{\"error\":\"submissionId is required\"}"};
    // A retry of a draft already filed gets its case again, filed once.
    if (const SupportCase* c = find_case(d, owner, id))
        return {200, "{\"submissionId\":\"" + json_esc(id) + "\",\"caseNumber\":\"" + c->case_number + "\"}"};
    // Checked after the retry lookup, so a draft already filed still gets its 200 and uses up no
    // refusal. A refused draft leaves no case behind and can be sent again under the same id.
    if (d.refuse_submissions > 0) {
        --d.refuse_submissions;
        return {503, std::string("{\"error\":\"") + kSupportBusy + "\"}"};
    }
    if (d.cases.size() >= kMaxSupportCases) return {507, "{\"error\":\"support desk full\"}"};
    SupportCase c;
    c.owner = owner;
    c.submission_id = id;
    // The first case gets 1000 + 1, "TW-1001". case_seq is raised here, so the message ids below
    // become "msg-in-1" and "msg-out-1".
    c.case_number = "TW-" + std::to_string(kFirstCaseNumber + ++d.case_seq);
    const std::string description = text_of(body, "description");
    c.subject = subject_of(description);
    // Any other category, a missing one included, is filed as a bug.
    c.category = text_of(body, "category") == "feature_request" ? "feature_request" : "bug";
    c.status = "received";
    c.opened_at = stamp(d);
    c.timeline.push_back({"msg-in-" + std::to_string(d.case_seq), "inbound", description, c.opened_at});
    // A second stamp, taken after the opening one, so the automatic reply sorts later than the
    // report it answers.
    c.last_outbound_at = c.last_activity_at = stamp(d);
    c.timeline.push_back({"msg-out-" + std::to_string(d.case_seq), "outbound", kSupportAutoReply, c.last_outbound_at});
    // Copied out first, as c is moved from on the next line.
    const std::string number = c.case_number;
    d.cases.push_back(std::move(c));
    return {201, "{\"submissionId\":\"" + json_esc(id) + "\",\"caseNumber\":\"" + number + "\",\"status\":\"received\"}"};
}

CannedAnswer list_cases(const SupportDesk& d, const std::string& owner, const std::string& query) {
    size_t limit = kDefaultListLimit;
    if (const size_t at = query.find("limit="); at != std::string::npos) {
        uint64_t n = 0;
        // Clamped before the cast: limit=500 becomes 100. If no number can be read, the default of
        // 25 stands.
        if (scan::digits_u64(query, at + 6, query.size(), n)) limit = static_cast<size_t>(std::min<uint64_t>(n, kMaxSupportListLimit));
    }
    std::string out = "{\"submissions\":[";
    size_t n = 0;
    // Cases are appended as they are filed, so walking backwards lists the newest first. Rows of
    // other owners do not count towards the limit.
    for (auto it = d.cases.rbegin(); it != d.cases.rend() && n < limit; ++it) {
        if (it->owner != owner) continue;
        out += (n++ ? "," : "") + row_json(*it);
    }
    return {200, out + "]}"};
}

// "/api/support/requests/<id>" or ".../<id>/messages": the id, and whether
// it is the messages route; false for anything else.
bool case_route(std::string_view route, std::string& id, bool& messages) {
    // The size test guarantees a character after the slash and keeps the index in range; the slash
    // test turns away "/api/support/requestsX".
    if (!route.starts_with(kRequests) || route.size() <= kRequests.size() + 1 || route[kRequests.size()] != '/')
        return false;
    std::string_view rest = route.substr(kRequests.size() + 1);
    // ".../requests/a1/messages" leaves "a1/messages", then "a1". ".../requests/messages" has no
    // slash left in rest, so "messages" is taken as an id.
    messages = rest.ends_with(kMessagesTail);
    if (messages) rest.remove_suffix(kMessagesTail.size());
    if (rest.empty() || rest.size() > kIdMaxBytes || rest.find('/') != std::string_view::npos) return false;
    id = std::string(rest);
    return true;
}

CannedAnswer reply_to_case(SupportDesk& d, SupportCase& c, const std::string& body) {
    const std::string id = text_of(body, "messageId");
    const std::string text = text_of(body, "body");
    if (id.empty() || id.size() > kIdMaxBytes || text.empty()) return {400, "{\"error\":\"messageId and body are required\"}"};
    const bool seen = std::any_of(c.timeline.begin(), c.timeline.end(), [&](const SupportMessage& m) { return m.id == id; });
    // A repeated messageId gets the same 201 but adds nothing and leaves last_activity_at alone,
    // so a client can resend a reply.
    if (!seen) {
        c.last_activity_at = stamp(d);
        c.timeline.push_back({id, "inbound", text, c.last_activity_at});
    }
    return {201, "{\"ok\":true}"};
}

// Moves the guest's cases to the session by rewriting their owner, after which the guest token no
// longer finds them. The token stays listed, so numbering holds and a repeated claim also
// succeeds.
CannedAnswer claim_guest(SupportDesk& d, const std::string& owner, const std::string& body) {
    if (owner != "session") return {401, "{\"error\":\"a signed-in session is required\"}"};
    const std::string token = text_of(body, "guestToken");
    for (size_t i = 0; i < d.guest_tokens.size(); ++i) {
        if (token.empty() || !secret_equal(token, d.guest_tokens[i])) continue;
        const std::string guest = "guest-" + std::to_string(i + 1);
        for (SupportCase& c : d.cases)
            if (c.owner == guest) c.owner = owner;
        return {200, "{\"ok\":true}"};
    }
    return {404, "{\"error\":\"unknown guest token\"}"};
}

CannedAnswer answer_for(SupportDesk& d, const std::string& who, const std::string& method, const std::string& route,
                        const std::string& query, const std::string& body) {
    // Handled before the owner check, since a new guest has no bearer yet.
    if (method == "POST" && route == "/api/support/guest-session") {
        if (d.guest_tokens.size() >= kMaxSupportGuests) return {507, "{\"error\":\"too many guests\"}"};
        // The number is the new token's position plus one, the same number owner_of derives for
        // its "guest-<n>".
        d.guest_tokens.push_back("gst-stand-in-" + std::to_string(d.guest_tokens.size() + 1));
        return {201, "{\"guestToken\":\"" + d.guest_tokens.back() + "\"}"};
    }
    if (!is_owner(who)) return {401, "{\"error\":\"unauthorized\"}"};
    if (method == "POST" && route == "/api/support/transcribe") {
        if (text_of(body, "audioBase64").empty()) return {400, "{\"error\":\"audioBase64 is required\"}"};
        return {200, std::string("{\"transcript\":\"") + kSupportTranscript + "\"}"};
    }
    if (method == "POST" && route == "/api/support/claim") return claim_guest(d, who, body);
    // Other methods fall through to case_route, which rejects the bare list path, and end as a
    // 404.
    if (route == kRequests) {
        if (method == "POST") return file_report(d, who, body);
        if (method == "GET") return list_cases(d, who, query);
    }
    std::string id;
    bool messages = false;
    if (!case_route(route, id, messages)) return {404, "{\"error\":\"no such route\"}"};
    // Stays valid through reply_to_case, which appends to the case's timeline and not to d.cases.
    SupportCase* c = find_case(d, who, id);
    if (c == nullptr) return {404, "{\"error\":\"no such request\"}"};
    if (messages && method == "POST") return reply_to_case(d, *c, body);
    if (!messages && method == "GET") return {200, detail_json(*c)};
    return {404, "{\"error\":\"no such route\"}"};
}

}  // namespace

// The prefix ends in a slash, so a bare "/api/support" is not a support route.
bool is_support_route(const std::string& route) { return std::string_view(route).starts_with(kSupport); }

CannedAnswer support_route_answer(SupportDesk& d, const std::string& session_bearer, const std::string& method,
                                  const std::string& path, const std::string& authorization, const std::string& body) {
    const size_t q = path.find('?');
    const std::string route = path.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : path.substr(q + 1);
    const std::string who = owner_of(d, session_bearer, authorization);
    CannedAnswer a = answer_for(d, who, method, route, query, body);
    // Built after the answer so it carries the real status; refused and unauthorized requests are
    // recorded too.
    SupportReceipt r{method, path, who, a.status, {}};
    // A body that would exceed the budget is left out whole, never cut, while its receipt is still
    // kept.
    if (method == "POST" && d.receipt_bytes + body.size() <= kMaxSupportReceiptBytes) {
        r.body = body;
        d.receipt_bytes += body.size();
    }
    // Dropping the front entry before appending keeps the list at 64 or fewer, oldest first.
    if (d.receipts.size() >= kMaxSupportReceipts) d.receipts.erase(d.receipts.begin());
    d.receipts.push_back(std::move(r));
    return a;
}

}  // namespace tw::stand_in
