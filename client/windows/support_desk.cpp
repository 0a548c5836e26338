// The support desk's request engine, pump and readers (see support_desk.h).
#include "client/windows/support_desk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "client/input/keymap.h"
#include "shared/base/json_reader.h"
#include "shared/net/http_request.h"

namespace tw::support {
namespace {

constexpr const char* kSdGuestSessionPath = "/api/support/guest-session";
constexpr const char* kSdTranscribePath = "/api/support/transcribe";
constexpr const char* kSdRequestsPath = "/api/support/requests";
constexpr const char* kSdListPath = "/api/support/requests?limit=25";
constexpr const char* kSdClaimPath = "/api/support/claim";
constexpr const char* kSdCaEnv = "TW_VESK_CA_CERT";
constexpr int kSdHttpOkLow = 200, kSdHttpOkHigh = 299;

// Transcribe and submit carry the base64-sized bulk of a voice note or picture, so they get the
// longer limit.
int32_t sd_timeout_for(SupportAsyncKind k) {
    return k == SupportAsyncKind::Transcribe || k == SupportAsyncKind::Submit ? kSupportLongTimeout_ms
                                                                                : kSupportShortTimeout_ms;
}

// A reply (or the guest token file) as the project's JSON reader reads it:
// one object within the caps, else a null value.
constexpr int kSdMaxJsonDepth = 8;
constexpr size_t kSdMaxStringBytes = 64 * 1024;  // longer texts are cut to kSupportTextMaxBytes after reading
json::Value sd_parse(std::string_view text) {
    json::Limits limits;
    limits.max_bytes = net::kHttpDefaultMaxBodyBytes;
    limits.max_depth = kSdMaxJsonDepth;
    limits.max_string_bytes = kSdMaxStringBytes;
    json::Value v;
    std::string reason;
    // A syntax error, a breached limit and a top-level value that is not an object all end in the
    // same null value. The reason is dropped, and callers treat the result as an object without
    // the members they look for.
    if (!json::parse(text, v, reason, limits) || v.kind != json::Value::Kind::Object) return {};
    return v;
}

// One string member of an object, cut to the text cap; empty when missing
// or not a string.
std::string sd_text(const json::Value& obj, std::string_view key) {
    const json::Value* v = obj.find_first(key);
    if (v == nullptr || v->kind != json::Value::Kind::String) return {};
    return v->text.substr(0, kSupportTextMaxBytes);
}

std::string sd_read(std::string_view body, std::string_view key) { return sd_text(sd_parse(body), key); }

// The objects of an array member, at most `max_objects` of them; other
// elements are skipped. Null when the member is not an array.
template <typename Fn>
bool sd_each_object(const json::Value& obj, std::string_view key, size_t max_objects, Fn&& fn) {
    const json::Value* arr = obj.find_first(key);
    if (arr == nullptr || arr->kind != json::Value::Kind::Array) return false;
    size_t taken = 0;
    for (const json::Value& item : arr->items) {
        // The cap counts objects handed to fn, so skipped elements do not use it up. An object
        // that fn itself then rejects does count.
        if (taken == max_objects) break;
        if (item.kind != json::Value::Kind::Object) continue;
        ++taken;
        fn(item);
    }
    return true;
}

// Only the value is escaped. The key is written as it stands and has to be a plain literal.
std::string sd_one_key_object(const char* key, const std::string& value) {
    std::string out = "{\"";
    out += key;
    out += "\":\"";
    append_json_escaped(out, value);
    out += "\"}";
    return out;
}

// A guest token must be able to travel in a header and be written back
// byte for byte: printable ASCII without quote or backslash, capped.
bool sd_token_acceptable(const std::string& t) {
    if (t.empty() || t.size() > kGuestTokenMaxBytes) return false;
    for (char c : t) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The range 0x21 to 0x7E shuts out spaces, line breaks and bytes above ASCII. A line break
        // would end the header line early, and a quote or backslash would be changed by JSON
        // escaping.
        if (u < 0x21 || u > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
}

void sd_load_token_once(SupportUiState& s) {
    if (s.guest_token_loaded) return;
    // Set before the read, so an absent or unreadable file is tried once and not on every poll.
    s.guest_token_loaded = true;
    s.guest_token = load_guest_support_token(s.token_path.empty() ? default_guest_token_path() : s.token_path);
}

// An empty token is saved too. The file then holds an empty string, which the loader rejects, so
// this is how a claimed token is forgotten on disk.
void sd_save_token(SupportUiState& s) {
    save_guest_support_token(s.guest_token, s.token_path.empty() ? default_guest_token_path() : s.token_path);
}

void sd_show(SupportUiState& s, const std::string& text, bool error) {
    s.status_text = text;
    s.status_is_error = error;
}

bool sd_blank(const std::string& text) {
    // Bytes up to 32 count as blank, and an empty text is blank as well. The cast keeps UTF-8
    // bytes above 127 from looking negative and passing for blanks.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Runs on its own thread. The request and context are its own copies, and the engine is the only
// thing it shares, so the engine has to outlive it; shutdown() sees to that by joining.
void sd_request_thread(SupportRequestEngine* engine, PocketHttpRequest req, uint32_t id, SupportAsyncKind kind,
                       std::string context) {
    platform::UpdateHttpResponse r = pocket_http_request(req, &engine->stop);
    SupportCompletedOp op;
    op.request_id = id;
    op.kind = kind;
    op.http_status = r.status;
    op.body = std::move(r.body);
    if (!r.ok) op.error = r.error.empty() ? std::string(kSupportUnreachable) : r.error;
    op.context = std::move(context);
    // Taken only after the blocking request has finished, so the pump does not wait on the network
    // for this lock.
    std::lock_guard<std::mutex> lock(engine->done_mutex);
    engine->done_ops.push_back(std::move(op));
}

// Step 6 of the pump, one record.
void sd_apply(SupportUiState& s, const SupportCaller& c, SupportCompletedOp& op, double now) {
    // A call that got no answer carries status 0 and therefore falls outside the range.
    const bool ok = op.http_status >= kSdHttpOkLow && op.http_status <= kSdHttpOkHigh;
    // The service's own error text comes first, then the transport's. If both are empty, each case
    // below supplies its own fallback.
    std::string error = sd_read(op.body, "error");
    if (error.empty()) error = op.error;
    switch (op.kind) {
        case SupportAsyncKind::GuestSession: {
            // Cleared on success and failure alike; while it is set,
            // ensure_guest_session_if_needed sends nothing.
            s.guest_session_pending = false;
            std::string token;
            if (ok) token = sd_read(op.body, "guestToken");
            if (ok && sd_token_acceptable(token)) {
                s.guest_token = token;
                sd_save_token(s);
                if (s.transcribe_after_guest_session) {
                    // Cleared before the trigger runs, because the trigger sets it again if it
                    // still finds no bearer. The submit flag below follows the same order.
                    s.transcribe_after_guest_session = false;
                    trigger_support_transcribe(s, c);
                }
                if (s.submit_after_guest_session) {
                    s.submit_after_guest_session = false;
                    trigger_support_submit(s, c);
                }
            } else if (s.submit_after_guest_session || s.transcribe_after_guest_session) {
                // The error is shown only when an action was waiting for the session. A failed
                // background attempt stays silent, and the player has to press again to retry a
                // waiting action.
                s.submit_after_guest_session = s.transcribe_after_guest_session = false;
                sd_show(s, error.empty() ? std::string(kSupportSessionFailed) : error, true);
            }
            break;
        }
        case SupportAsyncKind::Transcribe: {
            s.transcribing = false;
            const std::string transcript = ok ? sd_read(op.body, "transcript") : std::string();
            if (!transcript.empty()) {
                std::string text = s.description_text();
                // The transcript is added to what the player typed, with a space only where
                // needed: "Door stuck" and "since noon" become "Door stuck since noon".
                if (!text.empty() && text.back() != ' ' && text.back() != '\n') text.push_back(' ');
                text += transcript;
                s.set_description(text);
                sd_show(s, kSupportTranscribed, false);
            } else {
                // A failure is shown as a plain notice, not an error, because the recorded note is
                // kept and can still be submitted as audio.
                sd_show(s, kSupportTranscribeLater, false);
            }
            break;
        }
        case SupportAsyncKind::Submit: {
            s.submitting = false;
            const std::string case_number = ok ? sd_read(op.body, "caseNumber") : std::string();
            // A success status without a case number counts as a failure. The draft and its
            // pending id are left alone, so sending again repeats the same id.
            if (case_number.empty()) {
                sd_show(s, error.empty() ? std::string(kSupportSubmitFailed) : error, true);
                break;
            }
            s.last_case_number = case_number;
            // The context is the submission id that was passed at dispatch, so this does not
            // depend on the reply repeating it.
            s.last_submission_id = s.selected_submission_id = op.context;
            s.show_submitted = true;
            // From here the next report gets an id of its own; keeping the old one would make it
            // look like a repeat of this one.
            s.pending_submission_id.clear();
            s.set_description("");
            s.voice_samples.clear();
            s.voice_wav.clear();
            s.voice_seconds = 0.0f;
            sd_show(s, "", false);
            trigger_support_list_refresh(s, c, now);
            if (!op.context.empty()) trigger_support_load_detail(s, c, op.context);
            break;
        }
        case SupportAsyncKind::ListRefresh: {
            std::vector<SupportSubmissionRow> rows;
            // A failed or malformed reply leaves the rows already on screen in place.
            if (!ok || !parse_support_list_response(op.body, rows)) break;
            s.rows = std::move(rows);
            s.recompute_unread();
            // Fills in a selection only when there is none, so a refresh does not move the player
            // off the case being read.
            if (s.selected_submission_id.empty() && !s.rows.empty())
                s.selected_submission_id = s.rows.front().submission_id;
            break;
        }
        case SupportAsyncKind::LoadDetail: {
            s.detail_loading = false;
            SupportSubmissionDetail d;
            // Parsed into a local first, since the parser clears its target. A bad reply thus
            // leaves the earlier detail standing.
            if (ok && parse_support_detail_response(op.body, d)) s.detail = std::move(d);
            break;
        }
        case SupportAsyncKind::Reply: {
            s.reply_sending = false;
            // On failure the typed reply stays in its buffer, ready to be sent again; it is wiped
            // only after a success.
            if (!ok) {
                sd_show(s, error.empty() ? std::string(kSupportReplyFailed) : error, true);
                break;
            }
            s.reply_text.fill('\0');
            sd_show(s, kSupportReplySent, false);
            if (!op.context.empty()) trigger_support_load_detail(s, c, op.context);
            trigger_support_list_refresh(s, c, now);
            break;
        }
        case SupportAsyncKind::ClaimGuest: {
            // The guest token is kept on failure. As guest_claim_sent stays set, the claim is not
            // repeated until the session ticket changes.
            if (!ok) break;
            // The claimed token is dropped in memory and on disk, so a later start does not load
            // it again.
            s.guest_token.clear();
            sd_save_token(s);
            trigger_support_list_refresh(s, c, now);
            break;
        }
    }
}

}  // namespace

void SupportRequestEngine::shutdown() {
    // The flag goes up before the joins so that requests still running are told to stop. After the
    // joins no thread holds a pointer to this engine.
    stop.store(true, std::memory_order_release);
    for (std::thread& t : threads) {
        if (t.joinable()) t.join();
    }
    threads.clear();
}

void SupportUiState::dispatch_http(SupportAsyncKind kind, const std::string& base_url, const std::string& method,
                                   const std::string& path, const std::string& bearer, const std::string& world_id,
                                   const std::string& body, const std::string& context) {
    const uint32_t id = next_request_id++;
    if (base_url.empty()) {
        // No backend is configured: nothing is sent anywhere.
        SupportCompletedOp op{id, kind, 0, std::string(), kSupportNotConfigured, context};
        // The refusal is queued like any finished call, so the next poll clears the matching busy
        // flag and shows the text through sd_apply, without a second path for errors.
        std::lock_guard<std::mutex> lock(engine->done_mutex);
        engine->done_ops.push_back(std::move(op));
        return;
    }
    // Finished threads stay in the list until joined. At the cap all of them are joined, and one
    // still running is waited for, before the list starts afresh.
    if (engine->threads.size() >= kSupportMaxKeptThreads) {
        for (std::thread& t : engine->threads) {
            if (t.joinable()) t.join();
        }
        engine->threads.clear();
    }
    PocketHttpRequest req;
    req.method = method;
    req.base_url = base_url;
    req.path = path;
    req.bearer_token = bearer;
    req.world_id = world_id;
    req.body = body;
    req.timeout_ms = sd_timeout_for(kind);
    if (const char* ca = std::getenv(kSdCaEnv); ca != nullptr && ca[0] != '\0') req.ca_cert_path = ca;
    try {
        // std::thread keeps its own copies of these arguments, so the caller's strings may go away
        // as soon as dispatch_http returns.
        engine->threads.emplace_back(sd_request_thread, engine.get(), std::move(req), id, kind, context);
    } catch (const std::system_error&) {
        // No thread: the call fails like an unreachable service.
        SupportCompletedOp op{id, kind, 0, std::string(), kSupportUnreachable, context};
        std::lock_guard<std::mutex> lock(engine->done_mutex);
        engine->done_ops.push_back(std::move(op));
    }
}

std::string SupportUiState::description_text() const {
    // The length search is bounded by the array, so a buffer without a terminator is still read
    // within its limits.
    return std::string(description.data(), strnlen(description.data(), description.size()));
}

void SupportUiState::set_description(std::string_view text) {
    // One byte is held back for the terminator. If the cut falls on the second byte of a two-byte
    // character, the loop below steps back once and the whole character is left out.
    size_t n = std::min(text.size(), description.size() - 1);
    // Never end inside a UTF-8 sequence.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    // Clearing the whole buffer supplies the terminator and leaves nothing of a longer earlier
    // text behind it.
    description.fill('\0');
    std::memcpy(description.data(), text.data(), n);
}

void SupportUiState::recompute_unread() {
    uint32_t n = 0;
    for (const SupportSubmissionRow& r : rows) {
        const auto seen = seen_stamps.find(r.submission_id);
        if (!r.last_outbound_at.empty()) {
            // Stamps are compared as text. That matches time order only while the service sends
            // them in one fixed-width format, with the largest unit first.
            if (seen == seen_stamps.end() || seen->second < r.last_outbound_at) ++n;
        } else if (r.status == "waiting_on_you" && seen == seen_stamps.end()) {
            // With no outbound stamp to compare, a case that waits on the player counts until it
            // has been opened once.
            ++n;
        }
    }
    unread_count = n;
}

void SupportUiState::mark_submission_seen(const std::string& submission_id) {
    for (const SupportSubmissionRow& r : rows) {
        if (r.submission_id != submission_id) continue;
        // Stores the stamp that recompute_unread compares against, so a later outbound message
        // makes the case unread again. The fallback matters little for its value: the entry's
        // existence is enough to settle a waiting case.
        seen_stamps[submission_id] = r.last_outbound_at.empty() ? r.last_activity_at : r.last_outbound_at;
        break;
    }
    recompute_unread();
}

// Searching from position 0 only makes this a prefix test. It says what form the ticket has, not
// whether the service will accept it.
bool is_session_ticket(std::string_view ticket) { return ticket.rfind(kSupportSessionTicketPrefix, 0) == 0; }

// A session ticket takes precedence over the guest token. The result is empty when there is
// neither, and callers have to check for that before sending.
std::string resolve_active_support_bearer(SupportUiState& s, const std::string& ticket) {
    sd_load_token_once(s);
    return is_session_ticket(ticket) ? ticket : s.guest_token;
}

void ensure_guest_session_if_needed(SupportUiState& s, const SupportCaller& c) {
    if (is_session_ticket(c.ticket)) return;
    sd_load_token_once(s);
    if (!s.guest_token.empty() || s.guest_session_pending) return;
    // Set before the dispatch so that repeated calls while the reply is under way do not ask for a
    // second session. The token itself arrives later, through sd_apply.
    s.guest_session_pending = true;
    s.dispatch_http(SupportAsyncKind::GuestSession, c.base_url, "POST", kSdGuestSessionPath, std::string(),
                    c.world_id, sd_one_key_object("displayName", c.name), std::string());
}

void finalize_voice_recording(SupportUiState& s) {
    s.recording = false;
    s.voice_level = 0.0f;
    // Without samples the old encoded note is cleared too, or it would be sent with the report.
    if (s.voice_samples.empty()) {
        s.voice_wav.clear();
        s.voice_seconds = 0.0f;
        return;
    }
    encode_pcm16_wav_8khz(s.voice_samples.data(), s.voice_samples.size(), s.voice_wav);
    // The length follows from 8000 samples a second: 12000 samples are 1.5 s.
    s.voice_seconds = static_cast<float>(s.voice_samples.size()) / 8000.0f;
}

void trigger_support_submit(SupportUiState& s, const SupportCaller& c) {
    if (s.submitting) return;
    // A recording still running is closed first, so that the blank check and the payload below see
    // the finished note.
    if (s.recording) finalize_voice_recording(s);
    const std::string text = s.description_text();
    if (sd_blank(text) && s.voice_wav.empty()) {
        sd_show(s, kSupportBlankReport, true);
        return;
    }
    const std::string bearer = resolve_active_support_bearer(s, c.ticket);
    if (bearer.empty()) {
        // The press is remembered, and sd_apply calls this function again when the token arrives.
        // The payload is then built from the draft as it stands at that moment.
        s.submit_after_guest_session = true;
        sd_show(s, kSupportPreparing, false);
        ensure_guest_session_if_needed(s, c);
        return;
    }
    // The id survives a failed attempt and is reused by the next one, which lets the service
    // recognise a repeat of a report it already took.
    if (s.pending_submission_id.empty()) s.pending_submission_id = make_idempotency_id("tw");
    const bool shot = s.include_screenshot && !s.screenshot_png.empty();
    s.submitting = true;
    sd_show(s, kSupportSending, false);
    const std::string body = build_support_submit_payload_json(s.pending_submission_id, s.intent, text, s.diagnostics,
                                                               shot ? &s.screenshot_png : nullptr,
                                                               s.voice_wav.empty() ? nullptr : &s.voice_wav);
    s.dispatch_http(SupportAsyncKind::Submit, c.base_url, "POST", kSdRequestsPath, bearer, c.world_id, body,
                    s.pending_submission_id);
}

void trigger_support_transcribe(SupportUiState& s, const SupportCaller& c) {
    if (s.voice_wav.empty() || s.transcribing) return;
    const std::string bearer = resolve_active_support_bearer(s, c.ticket);
    if (bearer.empty()) {
        // Parks the request in the same way as a submit; no busy flag is set yet, since nothing
        // has been sent.
        s.transcribe_after_guest_session = true;
        ensure_guest_session_if_needed(s, c);
        return;
    }
    s.transcribing = true;
    sd_show(s, kSupportTranscribing, false);
    s.dispatch_http(SupportAsyncKind::Transcribe, c.base_url, "POST", kSdTranscribePath, bearer, c.world_id,
                    build_support_transcribe_payload_json(s.voice_wav), std::string());
}

void trigger_support_list_refresh(SupportUiState& s, const SupportCaller& c, double now) {
    const std::string bearer = resolve_active_support_bearer(s, c.ticket);
    if (bearer.empty()) return;
    // Noted when sending, not when the answer comes, so a failing service is asked once per period
    // rather than on every poll.
    s.last_list_refresh_at = now;
    s.dispatch_http(SupportAsyncKind::ListRefresh, c.base_url, "GET", kSdListPath, bearer, c.world_id, std::string(),
                    std::string());
}

void trigger_support_load_detail(SupportUiState& s, const SupportCaller& c, const std::string& submission_id) {
    const std::string bearer = resolve_active_support_bearer(s, c.ticket);
    // Returns before touching any state, so a call without a bearer leaves the selection and the
    // loading flag as they were.
    if (bearer.empty() || submission_id.empty()) return;
    s.selected_submission_id = submission_id;
    s.detail_loading = true;
    // Counts as seen as soon as it is requested, so the unread number drops without waiting for
    // the reply.
    s.mark_submission_seen(submission_id);
    s.dispatch_http(SupportAsyncKind::LoadDetail, c.base_url, "GET",
                    std::string(kSdRequestsPath) + "/" + support_path_segment(submission_id), bearer, c.world_id,
                    std::string(), submission_id);
}

void trigger_support_reply(SupportUiState& s, const SupportCaller& c) {
    const std::string text(s.reply_text.data(), strnlen(s.reply_text.data(), s.reply_text.size()));
    if (s.reply_sending || text.empty() || s.selected_submission_id.empty()) return;
    const std::string bearer = resolve_active_support_bearer(s, c.ticket);
    if (bearer.empty()) return;
    s.reply_sending = true;
    // Travels as the context too, so the reply's result reloads this case even if the player has
    // selected another meanwhile.
    const std::string id = s.selected_submission_id;
    s.dispatch_http(SupportAsyncKind::Reply, c.base_url, "POST",
                    std::string(kSdRequestsPath) + "/" + support_path_segment(id) + "/messages", bearer, c.world_id,
                    build_support_reply_payload_json(make_idempotency_id("msg"), text, nullptr), id);
}

// The pump, to be called regularly: it claims a guest token after sign-in, refreshes the list when
// due and applies finished calls. State is changed here on the caller's thread, while request
// threads only append to the queue.
void poll_support_async(SupportUiState& s, const SupportCaller& c, double now) {
    sd_load_token_once(s);
    const std::string session = is_session_ticket(c.ticket) ? c.ticket : std::string();
    // A new ticket, or signing out, allows one more claim.
    if (session != s.claimed_session_ticket) {
        s.claimed_session_ticket = session;
        s.guest_claim_sent = false;
    }
    // A claim needs both sides: a signed-in session as bearer and a guest token whose cases are to
    // be moved over. The flag limits it to one attempt per ticket.
    if (!session.empty() && !s.guest_token.empty() && !s.guest_claim_sent) {
        s.guest_claim_sent = true;
        s.dispatch_http(SupportAsyncKind::ClaimGuest, c.base_url, "POST", kSdClaimPath, session, c.world_id,
                        sd_one_key_object("guestToken", s.guest_token), std::string());
    }
    if (!resolve_active_support_bearer(s, c.ticket).empty() && now - s.last_list_refresh_at >= kSupportListRefreshPeriod_s)
        trigger_support_list_refresh(s, c, now);
    std::vector<SupportCompletedOp> taken;
    {
        std::lock_guard<std::mutex> lock(s.engine->done_mutex);
        // The queue is emptied under the lock and applied outside it. sd_apply can call
        // dispatch_http, which may lock the same mutex, so holding it here would deadlock. Results
        // queued during the loop wait for the next poll.
        taken.swap(s.engine->done_ops);
    }
    for (SupportCompletedOp& op : taken) sd_apply(s, c, op, now);
}

std::filesystem::path default_guest_token_path() { return input::tarnwick_user_dir() / kGuestTokenFileName; }

std::string load_guest_support_token(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; that reads
    // as having no token.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    // The file holds one short line; anything longer is not ours.
    constexpr size_t kSdTokenFileMax = kGuestTokenMaxBytes + 64;
    std::string text;
    char buf[512];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got <= 0) break;
        // Checked before appending, so the text stays within the cap. An oversized file is treated
        // as empty, not cut short, and yields no token.
        if (text.size() + static_cast<size_t>(got) > kSdTokenFileMax) {
            text.clear();
            break;
        }
        text.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    std::string token;
    token = sd_read(text, "guestToken");
    if (!sd_token_acceptable(token)) return {};
    return token;
}

void save_guest_support_token(const std::string& token, const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        // Saving is best effort: on a failure here or at the open below, the token still serves
        // from memory.
        if (ec) return;
        ::chmod(folder.c_str(), 0700);
    }
    const std::string line = sd_one_key_object("guestToken", token) + "\n";
    // The mode given here applies only when the file is created. The fchmod that follows narrows a
    // file that already existed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    const ssize_t w = ::write(fd, line.data(), line.size());
    (void)w;  // a failed write leaves the token serving this run only
    ::close(fd);
}

bool parse_support_list_response(std::string_view json, std::vector<SupportSubmissionRow>& rows) {
    rows.clear();
    const json::Value reply = sd_parse(json);
    // An empty array returns true with no rows, which clears the shown list; false means the
    // member was absent or not an array, and sd_apply then keeps the old rows.
    return sd_each_object(reply, "submissions", kSupportMaxRows, [&rows](const json::Value& o) {
        // Filled by position, so the order here has to match the order of the fields in
        // SupportSubmissionRow.
        SupportSubmissionRow r{sd_text(o, "submissionId"), sd_text(o, "caseNumber"),     sd_text(o, "subject"),
                               sd_text(o, "category"),     sd_text(o, "status"),         sd_text(o, "openedAt"),
                               sd_text(o, "lastActivityAt"), sd_text(o, "lastOutboundAt")};
        // A row without an id could not be loaded or marked as seen, so it is dropped.
        if (!r.submission_id.empty()) rows.push_back(std::move(r));
    });
}

bool parse_support_detail_response(std::string_view json, SupportSubmissionDetail& detail) {
    // The target is reset even when the reply turns out to be unusable, so pass a scratch object
    // if the old detail should survive.
    detail = SupportSubmissionDetail{};
    const json::Value reply = sd_parse(json);
    const std::string id = sd_text(reply, "submissionId");
    if (id.empty()) return false;
    detail.submission_id = id;
    detail.case_number = sd_text(reply, "caseNumber");
    detail.subject = sd_text(reply, "subject");
    detail.category = sd_text(reply, "category");
    detail.status = sd_text(reply, "status");
    // The result is ignored on purpose of leniency: a reply with an id but no timeline still
    // counts as loaded, with an empty conversation.
    sd_each_object(reply, "timeline", kSupportMaxTimeline, [&detail](const json::Value& o) {
        SupportTimelineMsg m{sd_text(o, "id"), sd_text(o, "direction"), sd_text(o, "body"), sd_text(o, "occurredAt")};
        if (!m.body.empty() || !m.id.empty()) detail.timeline.push_back(std::move(m));
    });
    detail.loaded = true;
    return true;
}

const char* friendly_status_label(std::string_view status) {
    if (status == "in_progress") return "In Progress";
    if (status == "waiting_on_you") return "Waiting on You";
    if (status == "resolved") return "Resolved";
    if (status == "closed") return "Closed";
    // An unknown or empty status falls through to this label, so a new one from the service still
    // shows something readable.
    return "Received";
}

std::string support_path_segment(std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : id) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // Everything else is percent-encoded byte by byte, dots included, so an id cannot add a
        // path segment or a query: "a/b" becomes "a%2Fb", with 0x2F split into 2 and F.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        }
    }
    return out;
}

}  // namespace tw::support
