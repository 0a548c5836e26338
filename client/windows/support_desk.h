#pragma once
// The support desk's client side: its state, the request engine that runs
// every backend call on a short-lived thread and hands the result back
// through a locked queue, the guest session and its token file, the calls
// (guest session, transcribe, submit, list, detail, reply, claim), the
// per-frame pump that applies finished calls, the list and detail readers
// and the unread rule behind the support button's badge.
//
// Everything here runs on the main thread except each request thread's
// body. Every backend reply is outside input: it is read within a size cap,
// a guest token that could not travel in a header is refused, lists are
// capped, and an id from a reply is percent-encoded before it goes into a
// path. Tokens are never logged; the guest token file is the owner's alone.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/windows/support_reports.h"
#include "client/platform/audio_capture.h"

namespace tw::support {

enum class SupportAsyncKind : uint8_t {
    GuestSession = 0,
    Transcribe = 1,
    Submit = 2,
    ListRefresh = 3,
    LoadDetail = 4,
    Reply = 5,
    ClaimGuest = 6,
};

inline constexpr const char* kSupportSessionTicketPrefix = "tw1.";
inline constexpr const char* kGuestTokenFileName = "support_guest.json";
inline constexpr const char* kGuestDisplayNameDefault = "Guest Warrior";
inline constexpr int32_t kSupportLongTimeout_ms = 12000;  // transcribe, submit
inline constexpr int32_t kSupportShortTimeout_ms = 5000;  // every other call
inline constexpr size_t kSupportMaxKeptThreads = 8;
inline constexpr double kSupportListRefreshPeriod_s = 45.0;
inline constexpr size_t kSupportDescriptionBytes = 4096;
inline constexpr size_t kSupportReplyBytes = 2048;
// Caps on what a reply may put into the state.
inline constexpr size_t kSupportMaxRows = 100;
inline constexpr size_t kSupportMaxTimeline = 500;
inline constexpr size_t kGuestTokenMaxBytes = 512;
inline constexpr size_t kSupportTextMaxBytes = 4096;  // any one text of a row, a detail or a message

inline constexpr const char* kSupportUnreachable = "Support service unreachable";
inline constexpr const char* kSupportNotConfigured = "Support service is not configured (set --vesk-url or TW_VESK_URL).";
inline constexpr const char* kSupportBlankReport = "Type a short note or tap Talk to record what happened.";
inline constexpr const char* kSupportPreparing = "Preparing support session...";
inline constexpr const char* kSupportSending = "Sending report...";
inline constexpr const char* kSupportTranscribing = "Transcribing voice note...";
inline constexpr const char* kSupportSessionFailed = "Could not start support session.";
inline constexpr const char* kSupportTranscribed = "Voice note transcribed \xE2\x80\x94 edit if needed or press Send.";
inline constexpr const char* kSupportTranscribeLater =
    "Voice note attached (live preview unavailable; will transcribe on server).";
inline constexpr const char* kSupportSubmitFailed = "Could not submit support request.";
inline constexpr const char* kSupportReplyFailed = "Could not send reply.";
inline constexpr const char* kSupportReplySent = "Reply sent.";

struct SupportCompletedOp {
    uint32_t request_id = 0;
    SupportAsyncKind kind = SupportAsyncKind::GuestSession;
    int32_t http_status = 0;  // 0 when no answer arrived
    std::string body;
    std::string error;  // empty when the transport succeeded
    std::string context;
};

struct SupportSubmissionRow {
    std::string submission_id, case_number, subject, category, status, opened_at, last_activity_at, last_outbound_at;
};

struct SupportTimelineMsg {
    std::string id, direction, body, occurred_at;  // direction "outbound": written by support
};

struct SupportSubmissionDetail {
    bool loaded = false;
    std::string submission_id, case_number, subject, category, status;
    std::vector<SupportTimelineMsg> timeline;
};

// The part of the desk its request threads share: the finished calls under
// their mutex, the threads not yet joined and the stop flag that ends calls
// still in flight when the desk goes away.
struct SupportRequestEngine {
    SupportRequestEngine() = default;
    SupportRequestEngine(const SupportRequestEngine&) = delete;
    SupportRequestEngine& operator=(const SupportRequestEngine&) = delete;
    ~SupportRequestEngine() { shutdown(); }
    // Tells every call in flight to give up and joins its thread.
    void shutdown();

    std::mutex done_mutex;
    std::vector<SupportCompletedOp> done_ops;  // under done_mutex
    std::vector<std::thread> threads;          // main thread only
    std::atomic<bool> stop{false};
};

struct SupportUiState {
    // Window. Its open flag is the application's `support_modal_open`.
    bool open_requested = false;    // asked to open; waits for the frame's screenshot
    int32_t capture_attempts = 0;   // failed screenshot read-backs since that request
    int32_t tab = 0;  // 0 New Report, 1 My Requests
    // Report draft.
    SupportIntent intent = SupportIntent::Bug;
    std::array<char, kSupportDescriptionBytes> description{};
    std::array<char, kSupportReplyBytes> reply_text{};
    bool include_screenshot = true;
    std::vector<uint8_t> screenshot_png;
    uint32_t screenshot_width = 0, screenshot_height = 0;
    SupportDiagnosticSnapshot diagnostics;
    bool diagnostics_captured = false;
    // Voice note (8 kHz mono).
    bool recording = false;
    std::vector<float> voice_samples;
    std::vector<uint8_t> voice_wav;
    float voice_level = 0.0f;  // 0..1
    float voice_seconds = 0.0f;
    std::vector<AudioInputDeviceInfo> capture_devices;  // the microphones, listed when the window opens
    // Calls in flight.
    bool transcribing = false, submitting = false, reply_sending = false, guest_session_pending = false,
         detail_loading = false;
    bool submit_after_guest_session = false, transcribe_after_guest_session = false;
    // Results.
    std::string pending_submission_id;
    std::string last_case_number, last_submission_id;
    bool show_submitted = false;
    bool scroll_to_selected = false;
    std::string status_text;
    bool status_is_error = false;
    // Requests.
    std::vector<SupportSubmissionRow> rows;
    std::map<std::string, std::string> seen_stamps;
    uint32_t unread_count = 0;
    std::string selected_submission_id;
    SupportSubmissionDetail detail;
    // Client clock of the last list request; "never" at first, so the first
    // poll with a bearer already asks for the list.
    double last_list_refresh_at = -kSupportListRefreshPeriod_s;
    // Guest identity.
    std::string guest_token;  // never logged
    bool guest_token_loaded = false;
    bool guest_claim_sent = false;
    std::string claimed_session_ticket;  // never logged
    // Where the token file lives; empty: the per-user folder's.
    std::filesystem::path token_path;
    // Request engine.
    uint32_t next_request_id = 0;
    std::unique_ptr<SupportRequestEngine> engine = std::make_unique<SupportRequestEngine>();

    // Starts one request thread (joining the kept ones first when 8 are
    // kept). With no base URL nothing is sent: the call finishes at once
    // with the "not configured" error.
    void dispatch_http(SupportAsyncKind kind, const std::string& base_url, const std::string& method,
                       const std::string& path, const std::string& bearer, const std::string& world_id,
                       const std::string& body, const std::string& context);
    void recompute_unread();
    void mark_submission_seen(const std::string& submission_id);
    std::string description_text() const;
    void set_description(std::string_view text);
};

// The four values every caller passes.
struct SupportCaller {
    std::string base_url, world_id, ticket, name;
};

bool is_session_ticket(std::string_view ticket);
std::string resolve_active_support_bearer(SupportUiState& s, const std::string& ticket);
void ensure_guest_session_if_needed(SupportUiState& s, const SupportCaller& c);
void trigger_support_submit(SupportUiState& s, const SupportCaller& c);
void trigger_support_transcribe(SupportUiState& s, const SupportCaller& c);
void trigger_support_list_refresh(SupportUiState& s, const SupportCaller& c, double now);
void trigger_support_load_detail(SupportUiState& s, const SupportCaller& c, const std::string& submission_id);
// The follow-up reply to the selected request.
void trigger_support_reply(SupportUiState& s, const SupportCaller& c);
void finalize_voice_recording(SupportUiState& s);
void poll_support_async(SupportUiState& s, const SupportCaller& c, double now);

std::filesystem::path default_guest_token_path();
std::string load_guest_support_token(const std::filesystem::path& path);
void save_guest_support_token(const std::string& token, const std::filesystem::path& path);

bool parse_support_list_response(std::string_view json, std::vector<SupportSubmissionRow>& rows);
bool parse_support_detail_response(std::string_view json, SupportSubmissionDetail& detail);
const char* friendly_status_label(std::string_view status);
// A reply's id as one path segment: [A-Za-z0-9_-] as they stand, every
// other byte percent-encoded.
std::string support_path_segment(std::string_view id);

}  // namespace tw::support
