#pragma once
// The support desk's routes of the backend stand-in: guest sessions, voice
// note transcription, filing a report (once per submission id: a retry of
// the same draft is answered with the case already filed), the player's
// request list and one request's timeline, follow-up replies and the claim
// of a guest's requests by a signed-in player. Each filed report gets an
// answer from "support" at once, so the player's list has something unread.
//
// Every request is kept as a receipt (method, path, which kind of bearer it
// carried, never the bearer itself, the status answered and the body of a
// post), so runs can check what reached the backend.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::stand_in {

struct CannedAnswer;

struct SupportMessage {
    std::string id, direction, body, occurred_at;  // direction "outbound": written by support
};

struct SupportCase {
    std::string owner;  // "session" or "guest-<n>"
    std::string submission_id, case_number, subject, category, status, opened_at, last_activity_at, last_outbound_at;
    std::vector<SupportMessage> timeline;
};

struct SupportReceipt {
    std::string method, path;  // the path with its query
    std::string bearer_kind;   // "none", "session", "guest-<n>" or "unknown"
    int status = 0;
    std::string body;          // a post's body (empty once the receipts' byte budget is spent)
};

inline constexpr size_t kMaxSupportCases = 256;
inline constexpr size_t kMaxSupportGuests = 256;
inline constexpr size_t kMaxSupportReceipts = 64;
inline constexpr size_t kMaxSupportReceiptBytes = 32u << 20;  // bodies kept in all
// A report carries a stored PNG of up to 640 x 360 and up to 60 s of voice,
// both in base64: about 2.6 MB at most.
inline constexpr size_t kMaxSupportBodyBytes = 4u << 20;
inline constexpr size_t kMaxSupportListLimit = 100;
inline constexpr const char* kSupportAutoReply = "Thanks for the report - a crypt keeper is looking into it.";
inline constexpr const char* kSupportBusy = "Support desk is busy; please send again.";
inline constexpr const char* kSupportTranscript = "Stand-in transcript of the voice note.";

struct SupportDesk {
    std::vector<std::string> guest_tokens;  // issued; token i belongs to "guest-<i + 1>"
    std::vector<SupportCase> cases;
    std::vector<SupportReceipt> receipts;   // the latest kMaxSupportReceipts
    size_t receipt_bytes = 0;
    uint32_t refuse_submissions = 0;        // the next reports answered 503, not filed
    uint64_t stamp_seq = 0, case_seq = 0;
};

// True for the routes under "/api/support/" (path without query).
bool is_support_route(const std::string& route);
// Answers one support request and keeps its receipt; `session_bearer` is
// the signed-in player's ticket (empty: none is accepted). The caller holds
// the stand-in's lock.
CannedAnswer support_route_answer(SupportDesk& d, const std::string& session_bearer, const std::string& method,
                                  const std::string& path, const std::string& authorization, const std::string& body);

}  // namespace tw::stand_in
