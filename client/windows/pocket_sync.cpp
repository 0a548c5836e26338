// Pocket crypt sync (see pocket_sync.h).
#include "client/windows/pocket_sync.h"

namespace tw {
namespace {

// Turns two timers into backend requests and their replies into room state. Requests go to the
// worker under a tag, and the frame call later collects the replies and sorts them by that tag:
// snapshots and chat are applied here, the screen's own are set aside. The chat cursor and epoch
// saved from one reply shape the next poll. Start-up has to run first to queue the opening
// requests and arm the timers.
constexpr int32_t kPocketTimeout_ms = 2500;
constexpr int32_t kHttpOkLow = 200, kHttpOkHigh = 299;

bool status_ok(int32_t status) { return status >= kHttpOkLow && status <= kHttpOkHigh; }

// At most one request per tag is out at a time, so a slow backend cannot pile up polls. A skipped
// poll is not remembered; the next timer tick tries again.
void queue(PocketCryptSync& s, PocketBackendTag tag, std::string path) {
    if (s.worker.in_flight(tag) > 0) return;  // the last one is still out
    s.worker.submit({tag, {}, pocket_vesk_request(s, "GET", std::move(path), {})});
}

// A range test, so the screen's tags (3 to 5) must stay contiguous in the enum, and a new one must
// fall between these two ends.
bool is_screen_tag(uint32_t tag) { return tag >= kPocketTagRefeed && tag <= kPocketTagCheckout; }

// Cursor and epoch move only when the reply carries them. New lines go to the end and the surplus
// is cut from the front, so the newest survive.
void apply_chat(const PocketChatPollParsed& p, PocketCryptSync& s, std::vector<std::string>& lines) {
    if (!p.ok) return;
    if (p.has_epoch) s.chat_epoch = p.epoch;
    if (p.has_cursor) s.chat_cursor = p.next_cursor;
    for (const std::string& l : p.lines) lines.push_back(l);
    if (lines.size() > kPocketMaxChatLines)
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() - kPocketMaxChatLines));
}

}  // namespace

bool pocket_sync_enabled(const PocketCryptSync& s) { return !s.base_url.empty() && !s.auth_ticket.empty(); }

// Takes copies of the connection settings, so a request already queued is unaffected by later
// changes to the sync. A null method falls back to GET.
PocketHttpRequest pocket_vesk_request(const PocketCryptSync& s, const char* method, std::string path,
                                      std::string body) {
    PocketHttpRequest r;
    r.method = method != nullptr ? method : "GET";
    r.base_url = s.base_url;
    r.path = std::move(path);
    r.bearer_token = s.auth_ticket;
    r.world_id = s.world_id;
    r.body = std::move(body);
    r.ca_cert_path = s.ca_cert_path;
    r.timeout_ms = kPocketTimeout_ms;
    return r;
}

void pocket_queue_snapshot(PocketCryptSync& s) { queue(s, kPocketTagSnapshot, kPocketSnapshotPath); }

void pocket_queue_chat_poll(PocketCryptSync& s) {
    queue(s, kPocketTagChat, pocket_chat_path(s.chat_cursor, s.chat_epoch));
}

std::string pocket_chat_path(uint64_t cursor, const std::string& epoch) {
    // With cursor 42 and no epoch the path ends in "afterSeq=42"; a known epoch is appended as a
    // second parameter.
    std::string p = kPocketChatPath + std::to_string(cursor);
    if (!epoch.empty()) p += "&epoch=" + pocket_url_escape(epoch);
    return p;
}

void pocket_sync_start(PocketCryptSync& s, PocketRoomRefs room, double now_s) {
    if (!pocket_sync_enabled(s)) return;
    room.chat_lines.clear();
    s.announce_first_sync = true;
    pocket_queue_snapshot(s);
    pocket_queue_chat_poll(s);
    // The opening requests are already queued, so the timers wait a full interval: started at 10
    // s, chat is next due at 14 s and the snapshot at 25 s.
    s.pocket_next_chat_poll = now_s + kPocketChatPoll_s;
    s.pocket_next_snapshot_poll = now_s + kPocketSnapshotSync_s;
}

void pocket_sync_frame(PocketCryptSync& s, PocketRoomRefs room, double now_s) {
    std::vector<BackendReply> replies;
    s.worker.take_replies(replies);
    // Replies come before the timers so that a poll queued below uses the newest cursor. They are
    // applied even when sync is off.
    for (const BackendReply& r : replies) apply_pocket_reply(s, room, r);
    if (!pocket_sync_enabled(s)) return;
    if (now_s >= s.pocket_next_chat_poll) {
        // Re-armed from the current time, not the missed deadline, so a long stall causes one poll
        // and no burst of catch-up polls.
        s.pocket_next_chat_poll = now_s + kPocketChatPoll_s;
        pocket_queue_chat_poll(s);
    }
    if (now_s >= s.pocket_next_snapshot_poll) {
        s.pocket_next_snapshot_poll = now_s + kPocketSnapshotSync_s;
        pocket_queue_snapshot(s);
        ++s.timed_syncs;
    }
}

void apply_pocket_reply(PocketCryptSync& s, PocketRoomRefs room, const BackendReply& reply) {
    // Tested before any error handling, which would otherwise consume the failed replies. Once the
    // list is full, further replies are dropped.
    if (is_screen_tag(reply.tag)) {
        // The screen reads every outcome of its own requests, failures too.
        if (s.screen_replies.size() < kPocketMaxScreenReplies) s.screen_replies.push_back(reply);
        return;
    }
    const platform::UpdateHttpResponse& r = reply.response;
    // No usable HTTP answer arrived. The room is left as it was and only a non-empty error reaches
    // the status line.
    if (!r.ok || r.status <= 0) {
        if (!r.error.empty()) s.pocket_status = r.error;
        return;
    }
    if (reply.tag == kPocketTagChat) {
        // An HTTP error on a chat poll is passed over silently; the cursor stays put, so the next
        // poll asks from the same place.
        if (status_ok(r.status)) apply_chat(parse_pocket_chat_json(r.body), s, room.chat_lines);
        return;
    }
    if (reply.tag != kPocketTagSnapshot) return;
    if (!status_ok(r.status)) {
        s.pocket_status = pocket_extract_error_msg(r.body, r.status, {});
        return;
    }
    const PocketVeskSnapshotParsed p = parse_pocket_vesk_snapshot_json(r.body);
    if (!p.ok) return;
    apply_pocket_snapshot(p, s, room);
    // The flag is cleared only after a snapshot was parsed and applied, so failed attempts leave
    // the message pending. Later snapshots do not touch the status line.
    if (s.announce_first_sync) s.pocket_status = kPocketSyncedText;
    s.announce_first_sync = false;
}

// The room arrives as a struct of references, so passing it by value still writes to the
// application's own lists.
void apply_pocket_snapshot(const PocketVeskSnapshotParsed& p, PocketCryptSync& s, PocketRoomRefs room) {
    if (!p.ok) return;
    s.live_synced = true;
    s.sealed_sardine_tins = p.total_sealed_sardine_tins;
    s.cellar_grate_open = p.cellar_grate_open;
    // Derived, not sent: an open grate or a single postcard is enough to count as paused.
    s.feed_paused = p.cellar_grate_open || !p.stray_postcards.empty();
    s.stray_postcards = p.stray_postcards;
    s.vault_gold = p.vault_gold;
    s.vault_active_lots = p.vault_active_lots;
    // Ticker and toys are replaced only when the snapshot includes them; otherwise the previous
    // ones stay.
    if (p.has_ticker) s.ticker = p.ticker;
    if (p.has_placed_toys) apply_authoritative_pocket_toys(p.toys, room.toys, room.jiggles);
    // Companions are rebuilt from scratch, so a pet missing from the snapshot leaves the room.
    room.companions.clear();
    for (const PocketVeskPetEntry& pet : p.pets) {
        PocketCompanionEntry c;
        c.uid = pet.uid;
        c.species = pet.species;
        c.name = pet.pet_name;
        c.prime_food_active = pet.prime_food_active;
        c.cosmetic = pet.cosmetic;
        c.pet_id = pet.id;
        room.companions.push_back(std::move(c));
        // Starts the walk only when none is running, so repeated snapshots or a second reuniting
        // pet do not set it back to the beginning.
        if (pet.reuniting_through_grate && room.grate_reunion_progress < 0.0f) room.grate_reunion_progress = 0.0f;
    }
}

}  // namespace tw
