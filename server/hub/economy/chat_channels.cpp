// Chat: the speaker's checks (sanction, rate window), the cleaned line kept
// as the verified transcript, and the routing of each channel to its
// listeners here and, for the shared channels, to the other instances; and
// the delivery of lines polled from the other instances.
#include <algorithm>
#include <random>
#include <unordered_set>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/speech/familiar_replies.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {

// Limit given to sanitize_chat_text for the text of a line, both for lines sent here and for lines
// polled from other instances, so the two kinds are cut alike.
constexpr size_t kChatTextMax = 200;
constexpr size_t kChatNameClean = 32;
// The window is fixed, not sliding: it opens with the first line after the previous one ran out
// and admits kRateLinesMax counted lines until kRateWindowS has passed.
constexpr double kRateWindowS = 4.0;
constexpr uint16_t kRateLinesMax = 6;
// The ranges are squares because they are compared with dist2. To change one, square the metres:
// 25 * 25 = 625, 80 * 80 = 6400, 28 * 28 = 784.
constexpr float kSayRange2 = 625.0f;     // 25 m
constexpr float kYellRange2 = 6400.0f;   // 80 m
// Decides only whether a crew member gets the line with the bubble flag; crew_line sends the line
// itself at any distance.
constexpr float kCrewBubbleRange2 = 784.0f;  // 28 m
// Compared with ArenaSim::arena cast to uint8_t, so these numbers have to stay in step with the
// values of ArenaId.
constexpr uint8_t kArenaHub = 2, kArenaCrypt = 4, kArenaRaidSanctum = 12, kArenaFortress = 13, kArenaHomestead = 14;
constexpr uint8_t kArenaDungeonFirst = 5, kArenaDungeonLast = 8;

constexpr const char* kSanctioned = "Your jaw is bound by an active Realm Sanction (muted).";
// The space after the last hex escape is needed to end it: a hex digit directly behind would be
// read as part of the escape.
constexpr const char* kTooFast = "Slow down \xE2\x80\x94 your mandible clacks too quickly.";
constexpr const char* kShattered = "Shattered skulls cannot shout across the arena.";
constexpr const char* kNoCrew = "You are not in an active Crew (/p).";
constexpr const char* kNoRaid = "You are not inside a Raid Sanctum, Fortress Siege, or Crew (/ra).";
constexpr const char* kNoGuild = "You have not sworn to a Guild (/g).";
constexpr const char* kNotTradePlace =
    "[2. Trade] Available only in Fjord Port Town, Pirate's Cove, Personal Crypt, or Homestead.";
constexpr const char* kWorldOff = "[4. World] Global World chat is disabled on this realm.";
constexpr const char* kWhisperUsage = "Usage: /w <name> <message>";
constexpr const char* kWhisperSelf = "Whispering to your own skull echoes hollowly.";

// Leaves out the square root, so results may only be compared with squared ranges.
float dist2(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Depths 1-2 give band 1, 3-5 band 2, 6-8 band 3 and anything deeper band 4. Depth 0 would also
// land in band 1, which is why isle() rules it out before asking.
uint8_t chat_depth_band(uint8_t d) { return d <= 2 ? 1 : d <= 5 ? 2 : d <= 8 ? 3 : 4; }

bool is_dungeon(uint8_t arena) { return arena >= kArenaDungeonFirst && arena <= kArenaDungeonLast; }

}  // namespace

// Fjord Port Town and Pirate's Cove in the hub, a personal crypt, a homestead.
bool is_trade_place(uint8_t arena, const Vec3& p) {
    // Here the whole arena counts and the position is not looked at.
    if (arena == kArenaHomestead || arena == kArenaCrypt) return true;
    if (arena != kArenaHub) return false;
    // Two boxes in world coordinates, open towards the outside. A point at x -45, y 10, z 20 fails
    // the first (z is below 42) but lies in the second. Callers pass combatant_world_pos, since a
    // position relative to a ship's deck would be tested against the wrong place.
    return (p.y <= 8.0f && p.z >= 42.0f) || (p.x <= -42.0f && p.y <= 15.5f && p.z >= 18.0f);
}

namespace {

// One accepted line on its way to its listeners.
struct ChatLine {
    // The references point into the caller's message and the hub's session and region, so a
    // ChatLine must not outlive the handle_chat_send call that made it. prepare() has to run
    // before route(): the channel methods read here, arena, record and the crew fields that it
    // fills in.
    RegionManager& hub;
    uint64_t player_id;
    const ChatSendMsg& msg;
    RegionManager::PlayerSession& s;
    ArenaSim& region;
    const CombatantState& me;
    std::string text;
    // Zero for every channel but Roll, where handle_chat_send has already brought it to at least
    // 2, so the modulo in roll() cannot divide by zero.
    uint16_t sides;
    float speak_s;
    Vec3 here{};
    uint8_t arena = 0;
    ChatRelayMsg record{};
    uint32_t crew_id = 0;
    // Points into hub.crews, so no crew may be erased while the line is routed. It stays null when
    // the player has a crew id but no group is found under it; crew_line and raid treat that case
    // apart from having no crew.
    const hub::CrewGroup* crew = nullptr;

    void prepare() {
        // The world position rather than me.pos, because a combatant aboard a ship holds a
        // position relative to the deck.
        here = region.combatant_world_pos(me);
        arena = static_cast<uint8_t>(region.arena);
        record.channel = msg.channel;
        record.sender_id = player_id;
        record.sender_entity_id = me.entity_id;
        record.sender_region_id = s.region_id;
        record.sender_name = s.display_name;
        record.sender_tag = s.guild_tag;
        record.text = text;
        crew_id = hub.player_crew_id(player_id);
        if (crew_id != 0) {
            auto it = hub.crews.find(crew_id);
            if (it != hub.crews.end()) crew = &it->second;
        }
    }
    // Only queues the line for one player; nothing is sent at this point.
    void relay(uint64_t to, const ChatRelayMsg& m) { hub.chat_relays.push_back(RegionManager::PlayerChatRelay{to, m}); }
    // Returns false so that a channel method can give the notice and its own result in one
    // statement. The refused line has by then been counted and logged.
    bool refuse(const std::string& notice) {
        hub.queue_system_line(player_id, notice);
        return false;
    }
    // The region is compared first because distances mean nothing between regions. The limit is
    // inclusive: a listener at exactly 25 m has a squared distance of 625 and still hears a Say.
    bool near_me(const RegionManager::PlayerSession& o, float range2) const {
        if (o.region_id != s.region_id) return false;
        const CombatantState* c = region.find_player_combatant(o.player_id);
        return c != nullptr && dist2(region.combatant_world_pos(*c), here) <= range2;
    }
    // Queues the line for the other instances. A channel fills in only the address it needs, a
    // whisper the target name, guild chat the guild id, crew chat the code, and leaves the others
    // empty; ingest_cross_instance_chat drops a line whose needed address is empty.
    void cross(ChatChannel channel, const std::string& target, const std::string& guild, const std::string& code) {
        hub::CrossInstanceChatOut out;
        out.channel = static_cast<uint8_t>(channel);
        out.sender_warrior_id = s.warrior_key;
        out.sender_name = s.display_name;
        out.target_name = target;
        out.guild_id = guild;
        out.crew_code = code;
        out.text = text;
        hub.bridge_queues.cross_instance_chats.push_back(std::move(out));
    }
    // For listeners gathered from overlapping groups. Sorting comes first because std::unique
    // removes only neighbouring duplicates: {7, 3, 7} becomes {3, 7, 7} and then {3, 7}.
    void relay_once(std::vector<uint64_t> to) {
        std::sort(to.begin(), to.end());
        to.erase(std::unique(to.begin(), to.end()), to.end());
        for (uint64_t id : to) relay(id, record);
    }

    bool nearby() {
        // Tested before the jaw is set moving, so a refused shout shows nothing to others.
        if (me.phase == CombatPhase::Shattered) return refuse(kShattered);
        region.trigger_jaw_clack(me.entity_id, speak_s);
        // Set before the loop, because relay passes the record on as it stands at that moment.
        record.flags = kChatRelayBubble;
        const float range2 = msg.channel == ChatChannel::Say ? kSayRange2 : kYellRange2;
        // The speaker's own session is among these at distance 0, so the speaker gets the line
        // back without a special case.
        for (const auto& [id, o] : hub.sessions) {
            if (near_me(o, range2)) relay(id, record);
        }
        return true;
    }
    bool crew_line() {
        if (crew_id == 0) return refuse(kNoCrew);
        // A crew id with no group behind it ends without a notice, unlike having no crew at all.
        if (crew == nullptr) return false;
        for (uint64_t m : crew->members) {
            const RegionManager::PlayerSession* o = hub.find_session(m);
            // A fresh copy per member: the bubble flag set for one who is near must not carry over
            // to the next who is far away.
            ChatRelayMsg copy = record;
            if (o != nullptr && near_me(*o, kCrewBubbleRange2)) copy.flags |= kChatRelayBubble;
            relay(m, copy);
        }
        // The code is the crew's address on other instances. It is empty once it has expired
        // (join_crew_by_code clears it), and from then on crew chat stays on this hub.
        if (!crew->code.empty()) cross(ChatChannel::Crew, "", "", crew->code);
        return true;
    }
    bool raid() {
        const bool in_raid = arena == kArenaRaidSanctum || arena == kArenaFortress;
        if (!in_raid && crew_id == 0) return refuse(kNoRaid);
        std::vector<uint64_t> to;
        // Inside a raid arena everyone in the region hears the line, and the speaker's crew as
        // well wherever its members are. A crew mate in the same raid is in both groups, hence
        // relay_once.
        if (in_raid) {
            for (const auto& [id, o] : hub.sessions) {
                if (o.region_id == s.region_id) to.push_back(id);
            }
        }
        if (crew != nullptr) to.insert(to.end(), crew->members.begin(), crew->members.end());
        relay_once(std::move(to));
        return true;
    }
    bool guild() {
        // Either mark is enough for membership. The comparisons below skip a zero hash and an
        // empty id, since otherwise two players without a guild would match each other.
        if (s.guild_id_hash == 0 && s.guild_id.empty()) return refuse(kNoGuild);
        for (const auto& [id, o] : hub.sessions) {
            if ((s.guild_id_hash != 0 && o.guild_id_hash == s.guild_id_hash) ||
                (!s.guild_id.empty() && o.guild_id == s.guild_id)) {
                relay(id, record);
            }
        }
        // Other instances match by the id string, so a guild known only by its hash is heard on
        // this hub alone.
        if (!s.guild_id.empty()) cross(ChatChannel::Guild, "", s.guild_id, "");
        return true;
    }
    bool isle() {
        const uint8_t d = s.satchel.depth;
        // In a dungeon with a known depth, listeners are chosen by depth band across all dungeon
        // regions: a speaker at depth 4 reaches depths 3 to 5. Elsewhere, or at depth 0, the line
        // goes to the speaker's region.
        const bool by_band = is_dungeon(arena) && d != 0;
        for (const auto& [id, o] : hub.sessions) {
            if (!by_band) {
                if (o.region_id == s.region_id) relay(id, record);
                continue;
            }
            const ArenaSim* r = hub.region_sim(o.region_id);
            if (r != nullptr && is_dungeon(static_cast<uint8_t>(r->arena)) && o.satchel.depth != 0 &&
                chat_depth_band(o.satchel.depth) == chat_depth_band(d)) {
                relay(id, record);
            }
        }
        return true;
    }
    bool trade() {
        if (!is_trade_place(arena, here)) return refuse(kNotTradePlace);
        // Listeners must stand in a trade place too, each judged by their own region and position,
        // so the port, a crypt and a homestead share one channel.
        for (const auto& [id, o] : hub.sessions) {
            const ArenaSim* r = hub.region_sim(o.region_id);
            const CombatantState* c = r != nullptr ? r->find_player_combatant(id) : nullptr;
            if (c != nullptr && is_trade_place(static_cast<uint8_t>(r->arena), r->combatant_world_pos(*c))) relay(id, record);
        }
        cross(ChatChannel::Trade, "", "", "");
        return true;
    }
    bool world() {
        if (!hub.world_chat_enabled) return refuse(kWorldOff);
        for (const auto& [id, o] : hub.sessions) relay(id, record);
        cross(ChatChannel::World, "", "", "");
        return true;
    }
    bool whisper() {
        // The typed name is cleaned before it is compared or quoted in a notice. A name with
        // nothing left counts as a missing one.
        const std::string target = sanitize_chat_text(msg.target_name, kChatNameClean);
        if (target.empty()) return refuse(kWhisperUsage);
        const RegionManager::PlayerSession* found = nullptr;
        for (const auto& [id, o] : hub.sessions) {
            if (equals_ignoring_ascii_case(o.display_name, target)) {
                found = &o;
                break;
            }
        }
        // The recipient gets record under the speaker's name; the speaker gets this copy, marked
        // as an echo and carrying the recipient's name in its place.
        ChatRelayMsg echo = record;
        echo.flags = kChatRelayEcho;
        if (found != nullptr) {
            // Compared by player id after the name search, so other spellings of one's own name in
            // upper or lower case are caught too.
            if (found->player_id == player_id) return refuse(kWhisperSelf);
            relay(found->player_id, record);
            echo.sender_name = found->display_name;
            relay(player_id, echo);
            return true;
        }
        // Not on this hub, but other instances can be asked. The echo is shown at once, before it
        // is known whether anyone there bears the name.
        if (hub.vesk_sync_enabled && !hub.local_sandbox) {
            echo.sender_name = target;
            relay(player_id, echo);
            cross(ChatChannel::Whisper, target, "", "");
            return true;
        }
        return refuse("No risen warrior named '" + target + "' is online.");
    }
    bool roll() {
        // A shattered player may still roll, only without the jaw movement.
        if (me.phase != CombatPhase::Shattered) region.trigger_jaw_clack(me.entity_id, 0.65f);
        std::random_device rd;
        const uint64_t r1 = rd(), r2 = rd();
        const uint64_t h = static_cast<uint32_t>(uint64_t{region.tick} * 2654435761ull);
        // The remainder lies in 0 to sides - 1, and adding 1 gives 1 to sides: a mixed number of
        // 250 with 100 sides gives 50 + 1 = 51. With sides at most 10000 the value fits the 16-bit
        // field below.
        const uint64_t value = (((r1 << 32) | r2) ^ (player_id * 97 + h)) % sides + 1;
        record.roll_result = static_cast<uint16_t>(value);
        record.roll_sides = sides;
        // Replaces the text for the listeners only; the transcript already holds the "/roll"
        // command without its result.
        record.text = s.display_name + " rolls " + std::to_string(value) + " (1-" + std::to_string(sides) + ")";
        // The roller is listed outright, and usually found again by the distance test; relay_once
        // removes the repeat.
        std::vector<uint64_t> to{player_id};
        if (crew != nullptr) to.insert(to.end(), crew->members.begin(), crew->members.end());
        for (const auto& [id, o] : hub.sessions) {
            if (near_me(o, kSayRange2)) to.push_back(id);
        }
        relay_once(std::move(to));
        return true;
    }
    bool route() {
        switch (msg.channel) {
            case ChatChannel::Say:
            case ChatChannel::Yell: return nearby();
            case ChatChannel::Crew: return crew_line();
            case ChatChannel::Raid: return raid();
            case ChatChannel::Guild: return guild();
            case ChatChannel::Isle: return isle();
            case ChatChannel::Trade: return trade();
            case ChatChannel::World: return world();
            case ChatChannel::Whisper: return whisper();
            case ChatChannel::Roll: return roll();
            case ChatChannel::Familiar:
                if (me.phase != CombatPhase::Shattered) region.trigger_jaw_clack(me.entity_id, 0.55f);
                // The reply goes to the speaker alone; neither the question nor the answer is
                // passed to others.
                relay(player_id, build_familiar_reply(hub, player_id, region, me, text));
                return true;
            default: return false;
        }
    }
};

}  // namespace

// Returns true when a channel took the line and false when it was dropped or refused. The checks
// run from cheap to costly, and only a line that passes them all is counted, logged and routed.
bool RegionManager::handle_chat_send(uint64_t player_id, const ChatSendMsg& msg) {
    PlayerSession* s = find_session(player_id);
    if (s == nullptr) return false;
    // 2. Sanctioned players are refused before anything is counted.
    if (sanctioned_players.count(player_id) != 0) {
        queue_system_line(player_id, kSanctioned);
        return false;
    }
    // 3. Rate window.
    hub::ChatRateState& rate = chat_rate[player_id];
    // A negative start means no window was opened yet. With a window from 100.0, six lines pass, a
    // seventh at 103.9 is refused, and a line at 104.0 opens a new window. The count itself goes
    // up further down, so a line that turns out empty uses up nothing.
    if (rate.window_start_s < 0.0 || hub_clock >= rate.window_start_s + kRateWindowS) {
        rate.window_start_s = hub_clock;
        rate.count = 0;
    } else if (rate.count >= kRateLinesMax) {
        queue_system_line(player_id, kTooFast);
        return false;
    }
    // 4-6. The speaker, the cleaned line, the count.
    ArenaSim* region = region_sim(s->region_id);
    const CombatantState* me = region != nullptr ? region->find_player_combatant(player_id) : nullptr;
    if (me == nullptr) return false;
    std::string text = sanitize_chat_text(msg.text, kChatTextMax);
    // A roll needs no text, because its transcript text is made from the sides below.
    if (msg.channel != ChatChannel::Roll && text.empty()) return false;
    ++rate.count;
    uint16_t sides = 0;
    if (msg.channel == ChatChannel::Roll) {
        // 0 picks the default, 1 is raised to 2 and 65535 is lowered to 10000.
        sides = msg.roll_sides == 0 ? kChatDefaultRollSides : std::clamp<uint16_t>(msg.roll_sides, 2, 10000);
        text = "/roll " + std::to_string(sides);
    }
    // 9. The verified transcript: every counted line, also one refused below.
    if (s->chat_log.size() >= hub::kSessionChatLogCap) s->chat_log.erase(s->chat_log.begin());
    // Stores a copy; the text itself is moved into the ChatLine afterwards. The oldest entry was
    // dropped above if the log was full, so it stays within its cap.
    s->chat_log.push_back({hub_clock, static_cast<uint8_t>(msg.channel), text});
    // 10. Speaking time of the jaw.
    const float speak_s = std::clamp(static_cast<float>(text.size()) * 0.042f + 0.42f, 0.45f, 3.8f);
    // The text is moved away here, so speak_s had to be worked out first. A text of 40 bytes gives
    // 40 * 0.042 + 0.42 = 2.1 s, and from 81 bytes on the time stays at 3.8 s.
    ChatLine line{*this, player_id, msg, *s, *region, *me, std::move(text), sides, speak_s};
    line.prepare();
    return line.route();
}

void RegionManager::ingest_cross_instance_chat(uint8_t channel, const std::string&, const std::string& sender_name,
                                               const std::string& target_name, const std::string& crew_code,
                                               const std::string& guild_id, const std::string& text) {
    const std::string clean = sanitize_chat_text(text, kChatTextMax);
    // Another server's name is outside text like any other: cleaned before it is shown.
    const std::string name = sanitize_chat_text(sender_name, kChatNameClean);
    // A line without text or without a speaker's name is dropped, also when the cleaning is what
    // emptied it.
    if (clean.empty() || name.empty()) return;
    ChatRelayMsg record{};
    record.channel = static_cast<ChatChannel>(channel);
    record.sender_name = name;
    record.text = clean;
    // Holds record by reference, so record has to be complete before the first call.
    auto relay = [&](uint64_t to) { chat_relays.push_back(PlayerChatRelay{to, record}); };
    switch (static_cast<ChatChannel>(channel)) {
        case ChatChannel::Crew: {
            // The code leads to the crew id and the id to the group; a miss at any step means the
            // crew is not on this hub, and the line is dropped quietly.
            if (crew_code.empty()) return;
            auto code = crew_codes.find(crew_code);
            if (code == crew_codes.end()) return;
            auto crew = crews.find(code->second);
            if (crew == crews.end()) return;
            for (uint64_t m : crew->second.members) relay(m);
            return;
        }
        case ChatChannel::Guild:
            // Sessions without a guild have an empty id and would all match an empty one.
            if (guild_id.empty()) return;
            for (const auto& [id, o] : sessions) {
                if (o.guild_id == guild_id) relay(id);
            }
            return;
        case ChatChannel::Trade:
            for (const auto& [id, o] : sessions) {
                const ArenaSim* r = region_sim(o.region_id);
                const CombatantState* c = r != nullptr ? r->find_player_combatant(id) : nullptr;
                if (c != nullptr && is_trade_place(static_cast<uint8_t>(r->arena), r->combatant_world_pos(*c))) relay(id);
            }
            return;
        case ChatChannel::World:
            if (!world_chat_enabled) return;
            for (const auto& [id, o] : sessions) relay(id);
            return;
        case ChatChannel::Whisper:
            // As in whisper(), the first session with the name gets the line, but no echo or
            // notice goes back from here.
            if (target_name.empty()) return;
            for (const auto& [id, o] : sessions) {
                if (equals_ignoring_ascii_case(o.display_name, target_name)) {
                    relay(id);
                    return;
                }
            }
            return;
        // Channels that whole-line routing keeps on one hub, such as Say, Raid and Isle, are
        // dropped if they arrive from outside.
        default: return;
    }
}

}  // namespace tw
