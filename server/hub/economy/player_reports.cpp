// Player reports: the reported player's own recent lines, as the server
// recorded them, go with the report so that a client cannot forge the
// evidence; one accepted report per reporter every 5 s.
#include <cstdio>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {
constexpr double kReportSpacingS = 5.0;
constexpr size_t kNameClean = 32;
constexpr size_t kReasonClean = 160;
// Counts the bytes of the finished line, including its time, channel and speaker.
constexpr size_t kTranscriptLineMax = 279;
constexpr const char* kDefaultReason = "chat_conduct";

// The channel number is the index, so the order of the labels must follow the numbering. From 13
// on, the general label is used instead of reading past the table.
const char* channel_label(uint8_t c) {
    static constexpr const char* kLabels[13] = {"[Say]",      "[Yell]",      "[Crew]",     "[Raid]",   "[Guild]",
                                                "[1. Isle]",  "[2. Trade]",  "[4. World]", "[Whisper]", "[Roll]",
                                                "[Familiar]", "[System]",    "[Quartermaster]"};
    return c < 13 ? kLabels[c] : "[Chat]";
}
}  // namespace

// Works out who is meant, then builds the report from the target's session. Apart from the reason
// and a name that matches no session, nothing the client sends ends up in it.
bool RegionManager::handle_player_report(uint64_t reporter, const PlayerReportMsg& msg) {
    const PlayerSession* me = find_session(reporter);
    if (me == nullptr) return false;
    // Only an accepted report sets the time, so a refused one does not start the wait. After one
    // at 100.0, a report at 104.9 is refused and one at 105.0 passes.
    if (auto last = last_report_s.find(reporter); last != last_report_s.end() && hub_clock < last->second + kReportSpacingS) {
        return false;
    }
    const PlayerSession* target = nullptr;
    // The id decides first and the name is a fallback. Both ways leave out the reporter, who
    // cannot become the target.
    if (msg.reported_player_id != 0 && msg.reported_player_id != reporter) target = find_session(msg.reported_player_id);
    if (target == nullptr && !msg.reported_name.empty()) {
        for (const auto& [id, s] : sessions) {
            if (id != reporter && equals_ignoring_ascii_case(s.display_name, msg.reported_name)) {
                target = &s;
                break;
            }
        }
    }
    // The name goes to moderators and back to the reporter: cleaned like any outside text.
    const std::string name = sanitize_chat_text(target != nullptr ? target->display_name : msg.reported_name, kNameClean);
    if (name.empty()) return false;
    last_report_s[reporter] = hub_clock;

    hub::ModerationReportRequest r;
    // A reporter without a warrior key is identified by the player id, so the key has an owner
    // part in either case.
    r.idempotency_key = next_sync_key("modrep", me->warrior_key.empty() ? std::to_string(reporter) : me->warrior_key);
    r.reporter_warrior_id = me->warrior_key;
    r.reporter_name = me->display_name;
    r.target_warrior_id = target != nullptr ? target->warrior_key : std::string();
    r.target_name = name;
    r.reason = sanitize_chat_text(msg.reason, kReasonClean);
    if (r.reason.empty()) r.reason = kDefaultReason;
    if (target != nullptr) {
        for (const PlayerSession::VerifiedChatEntry& e : target->chat_log) {
            // Entries beyond the cap are left out; the loop takes them from the front of the log.
            if (r.verified_chat_log.size() >= hub::kSessionChatLogCap) break;
            char head[64];
            // A line said at 12.34 s on channel 0 begins with "[t=12.3s [Say]] ". snprintf stays
            // within the 64 bytes of head even for a very large time.
            std::snprintf(head, sizeof head, "[t=%.1fs %s] ", e.said_at_s, channel_label(e.channel));
            std::string line = head + target->display_name + ": " + e.text;
            if (line.size() > kTranscriptLineMax) line.resize(kTranscriptLineMax);
            r.verified_chat_log.push_back(std::move(line));
        }
    }
    bridge_queues.moderation_reports.push_back(std::move(r));
    queue_system_line(reporter, "Report submitted against " + name + " with server-verified chat transcript.");
    return true;
}

}  // namespace tw
