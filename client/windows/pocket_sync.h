// Pocket crypt mode kept in step with the backend: the room snapshot every
// 15 s and the chat relay every 4 s, both fetched by the account worker so
// the frame never waits on the network. The frame collects finished replies
// once per frame and applies them; a slow or dead backend only means the
// room keeps what it had.
#pragma once

#include "client/windows/backend_worker.h"
#include "client/windows/pocket_json.h"
#include "client/world/pocket_room.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

inline constexpr double kPocketChatPoll_s = 4.0;
inline constexpr double kPocketSnapshotSync_s = 15.0;
inline constexpr const char* kPocketSnapshotPath = "/api/v1/pocket/snapshot";
inline constexpr const char* kPocketChatPath = "/api/v1/pocket/chat?afterSeq=";
inline constexpr const char* kPocketSyncedText = "Synced live PersonalCrypt snapshot from VESK.";

enum PocketBackendTag : uint32_t {
    kPocketTagSnapshot = 1,
    kPocketTagChat = 2,
    // The pocket screen's own requests: their replies wait in screen_replies.
    kPocketTagRefeed = 3,
    kPocketTagChatSend = 4,
    kPocketTagCheckout = 5,
};
inline constexpr size_t kPocketMaxScreenReplies = 32;

struct PocketCryptSync {
    // Set by start-up; sync runs only when both base_url and auth_ticket are set.
    std::string base_url;
    std::string auth_ticket;  // the bearer; never logged
    std::string world_id;
    std::string ca_cert_path;  // TW_VESK_CA_CERT when set
    // What the backend last said.
    std::string pocket_status;  // the companion screen's status line
    bool live_synced = false;
    uint32_t timed_syncs = 0;  // snapshots the 15 s timer has queued
    bool announce_first_sync = false;  // start-up's snapshot shows the synced line
    uint64_t chat_cursor = 0;
    std::string chat_epoch;
    bool cellar_grate_open = false;
    bool feed_paused = false;
    uint32_t sealed_sardine_tins = 0;
    std::vector<std::string> stray_postcards;
    std::vector<PocketVeskTickerEntry> ticker;
    uint32_t vault_gold = 0;
    uint32_t vault_active_lots = 0;
    double pocket_next_chat_poll = 0.0;  // application clock
    double pocket_next_snapshot_poll = 0.0;
    // Replies to the pocket screen's requests, oldest first, until it takes them.
    std::vector<BackendReply> screen_replies;
    BackendWorker worker;
};

// The room members a snapshot or a chat poll writes.
struct PocketRoomRefs {
    std::vector<PlacedPocketToy>& toys;
    std::vector<PocketToyJiggleState>& jiggles;
    std::vector<PocketCompanionEntry>& companions;
    std::vector<std::string>& chat_lines;
    float& grate_reunion_progress;  // below 0 when no walk runs
};

bool pocket_sync_enabled(const PocketCryptSync& s);
// One pocket request: bearer, world id, CA file and the 2.5 s time-out.
PocketHttpRequest pocket_vesk_request(const PocketCryptSync& s, const char* method, std::string path,
                                      std::string body);
// The chat poll's path: the cursor, and the epoch (escaped) once known.
std::string pocket_chat_path(uint64_t cursor, const std::string& epoch);

// Queue a snapshot fetch / a chat poll now unless one of its kind is out.
void pocket_queue_snapshot(PocketCryptSync& s);
void pocket_queue_chat_poll(PocketCryptSync& s);

// Start-up: clears the chat relay, queues a snapshot then a chat poll, arms
// both timers. Does nothing while sync is off.
void pocket_sync_start(PocketCryptSync& s, PocketRoomRefs room, double now_s);
// Once per frame: applies finished replies, then queues the chat poll and
// the snapshot when their time has come (each re-armed before it is queued,
// and skipped while one of its kind is still out). Returns at once.
void pocket_sync_frame(PocketCryptSync& s, PocketRoomRefs room, double now_s);

// Applies one reply as the frame does.
void apply_pocket_reply(PocketCryptSync& s, PocketRoomRefs room, const BackendReply& reply);
// Applies a parsed snapshot (ignored unless ok).
void apply_pocket_snapshot(const PocketVeskSnapshotParsed& p, PocketCryptSync& s, PocketRoomRefs room);

}  // namespace tw
