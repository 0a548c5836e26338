// The durable events built inside the worker: each writes its body by hand,
// keys in a fixed order, and journals it like any other durable item.
#include <atomic>
#include <cstdio>

#include "server/sync/island_slugs.h"
#include "server/sync/vesk_sync_worker.h"
#include "shared/protocol/snapshot_island.h"

namespace tw {

namespace {

// One JSON object, members in call order; empty optional texts are left out.
struct BodyWriter {
    // Opens the object here; w appends to this string, so out must stay declared before it.
    // Helpers that write to out directly depend on both sharing the one buffer.
    std::string out = "{";
    JsonObjectWriter w{out};

    void key(const char* k) { w.key(k); }
    void str(const char* k, std::string_view v) { w.str(k, v); }
    void opt(const char* k, std::string_view v) { w.str_if(k, v); }
    void num(const char* k, uint64_t v) { w.unum(k, v); }
    void boolean(const char* k, bool v) { w.boolean(k, v); }
    // As the g conversion with six significant digits writes it.
    void real(const char* k, float v) {
        // 32 bytes hold the longest result of this format for a float, such as -1.17549e-38 (12
        // characters) and its terminator. 1234.567 is written as 1234.57, so positions lose detail
        // past the sixth digit.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        // The key goes through w, which also takes care of the separator; the digits are then
        // appended raw, since a JSON number needs neither quotes nor escapes.
        w.key(k);
        out += buf;
    }
    // Returns a closed copy and leaves out itself open, so it belongs after the last member.
    std::string done() { return out + "}"; }
};

}  // namespace

// Builds the body and two keys for one mercenary event: key names the event, warrior_key names
// whose event it is. Each kind has its own required ids, and a call lacking them returns with
// nothing queued. Arguments a kind doesn't use are ignored, so bossName passed with a Dismiss
// never reaches the body.
void VeskSyncWorker::enqueue_merc_lifecycle(MercLifecycleKind kind, const std::string& employer,
                                            const std::string& contract, const std::string& idem,
                                            const std::string& session_key, const std::string& exclude_session_key,
                                            bool delve_completed, bool boss_wiped, const std::string& boss_name,
                                            const std::string& adaptation_note, const std::string& outcome_key) {
    if (!running.load(std::memory_order_acquire)) return;
    BodyWriter b;
    std::string key;
    switch (kind) {
        case MercLifecycleKind::Dismiss:
            if (employer.empty()) return;
            b.str("employerWarriorId", employer);
            b.opt("contractId", contract);
            b.opt("sessionKey", session_key);
            b.opt("excludeSessionKey", exclude_session_key);
            // A release of every contract but one connection's names that connection,
            // so releases of different warriors never share one key.
            key = "merc-dismiss:" + (!contract.empty()      ? contract
                                     : !session_key.empty() ? session_key
                                                            : "except:" + exclude_session_key);
            break;
        case MercLifecycleKind::Refund:
            // Either the contract or the idempotency key is enough to identify a refund, because a
            // hire may fail before any contract id is known.
            if (employer.empty() || (contract.empty() && idem.empty())) return;
            b.str("employerWarriorId", employer);
            b.opt("contractId", contract);
            b.opt("idempotencyKey", idem);
            // The idempotency key wins over the contract, the same choice run_merc_hire and
            // queue_stop_refunds make, so refunds of one hire get one key whichever path raises
            // them. Keep the three in step.
            key = "merc-refund:" + (idem.empty() ? contract : idem);
            break;
        case MercLifecycleKind::Outcome:
            // The employer is neither required nor written for an outcome; without one, the
            // warrior key below falls back to the contract.
            if (contract.empty()) return;
            b.str("contractId", contract);
            b.boolean("delveCompleted", delve_completed);
            b.boolean("bossWiped", boss_wiped);
            b.opt("bossName", boss_name);
            b.opt("adaptationNote", adaptation_note);
            b.opt("outcomeKey", outcome_key);
            // Without an outcome key the contract stands in, so two outcomes of one contract
            // differ in key only if the caller supplies distinct outcome keys.
            key = "merc-outcome:" + (outcome_key.empty() ? contract : outcome_key);
            break;
        case MercLifecycleKind::Delivered:
            if (employer.empty() || contract.empty()) return;
            b.str("employerWarriorId", employer);
            b.str("contractId", contract);
            key = "merc-delivered:" + contract;
            break;
        default:
            return;
    }
    // The "merc:" form must match the string fetch_loop looks up in merc_outstanding when it
    // decides whether a hire may go: employer "w7" gives merc:w7 in both places. The "merc-c:"
    // form matches no employer, so it holds back no hire.
    std::string warrior_key = employer.empty() ? "merc-c:" + contract : "merc:" + employer;
    enqueue_durable_raw(std::move(key), std::move(warrior_key), b.done(), false);
}

// Needs the plunder id, the defending guild and the attacking warrior; the attacker's guild is
// optional, so a warrior without one can still be recorded. The event is filed under the attacker,
// not the defender.
void VeskSyncWorker::enqueue_siege_plunder(const std::string& idem, const std::string& defender_guild_id,
                                           const std::string& attacker_guild_id,
                                           const std::string& attacker_warrior_id) {
    if (!running.load(std::memory_order_acquire)) return;
    if (idem.empty() || defender_guild_id.empty() || attacker_warrior_id.empty()) return;
    BodyWriter b;
    b.str("idempotencyKey", idem);
    b.str("defenderGuildId", defender_guild_id);
    b.str("attackerWarriorId", attacker_warrior_id);
    // Both flags are constants, not arguments: the body asserts a breached gate and a captured
    // standard, so call this just when both have happened.
    b.boolean("gateBreached", true);
    b.boolean("standardCaptured", true);
    b.opt("attackerGuildId", attacker_guild_id);
    enqueue_durable_raw("siege-plunder:" + idem, attacker_warrior_id, b.done(), false);
}

namespace {

// Shared by deliver and sink, whose bodies are identical for the same arguments. Nothing in the
// body tells the two apart; the prefix of the durable key does.
std::string plunder_body(const std::string& warrior_id, const std::string& idem) {
    BodyWriter b;
    b.str("warriorId", warrior_id);
    b.str("idempotencyKey", idem);
    return b.done();
}

}  // namespace

// Both ids are required, since one forms the key and the other the warrior the item is filed
// under.
void VeskSyncWorker::enqueue_plunder_deliver(const std::string& idem, const std::string& warrior_id) {
    if (!running.load(std::memory_order_acquire) || idem.empty() || warrior_id.empty()) return;
    enqueue_durable_raw("plunder-deliver:" + idem, warrior_id, plunder_body(warrior_id, idem), false);
}

// Takes the same arguments and checks as a delivery, but the plunder-sink prefix keeps its key
// distinct when both are queued for one idempotency key.
void VeskSyncWorker::enqueue_plunder_sink(const std::string& idem, const std::string& warrior_id) {
    if (!running.load(std::memory_order_acquire) || idem.empty() || warrior_id.empty()) return;
    enqueue_durable_raw("plunder-sink:" + idem, warrior_id, plunder_body(warrior_id, idem), false);
}

void VeskSyncWorker::enqueue_outlaw_brand(const std::string& idem, const std::string& warrior_id,
                                          const std::string& reason, uint32_t fine_gold, float pos_x, float pos_z) {
    if (!running.load(std::memory_order_acquire) || warrior_id.empty()) return;
    // With no idempotency key the warrior id stands in, so repeated brands of "w7" without one all
    // get the key outlaw-brand:w7. Pass a key to tell separate brands apart.
    const std::string suffix = idem.empty() ? warrior_id : idem;
    BodyWriter b;
    b.str("warriorId", warrior_id);
    // The conditional makes a temporary string that lives until the call ends, long enough for the
    // string_view parameter.
    b.str("reason", reason.empty() ? "personal_island_attack" : reason);
    b.num("fineGold", fine_gold);
    b.real("posX", pos_x);
    b.real("posZ", pos_z);
    // The body carries the same suffix as the durable key, including the fallback, so both name
    // the same event.
    b.str("idempotencyKey", suffix);
    enqueue_durable_raw("outlaw-brand:" + suffix, warrior_id, b.done(), false);
}

void VeskSyncWorker::enqueue_outlaw_settle(const std::string& idem, const std::string& outlaw_id,
                                           const std::string& hunter_id, const std::string& collection_mode,
                                           uint32_t destroyed_gear_value_gold, const std::string& island_owner_id) {
    if (!running.load(std::memory_order_acquire) || outlaw_id.empty()) return;
    // Somebody must be credited with the settlement: a hunter, or failing that the island's owner.
    if (hunter_id.empty() && island_owner_id.empty()) return;
    const std::string suffix = idem.empty() ? outlaw_id : idem;
    BodyWriter b;
    b.str("outlawWarriorId", outlaw_id);
    // The owner stands in for a missing hunter. With no hunter and owner "w9", both
    // hunterWarriorId and islandOwnerWarriorId read w9; with hunter "w3" the fields differ.
    b.str("hunterWarriorId", hunter_id.empty() ? island_owner_id : hunter_id);
    b.str("collectionMode", collection_mode.empty() ? "magistrate_turnin" : collection_mode);
    b.num("destroyedGearValueGold", destroyed_gear_value_gold);
    b.opt("islandOwnerWarriorId", island_owner_id);
    b.str("idempotencyKey", suffix);
    enqueue_durable_raw("outlaw-settle:" + suffix, outlaw_id, b.done(), false);
}

void VeskSyncWorker::enqueue_personal_island_fire(const std::string& idem, const std::string& island_id,
                                                  uint8_t building_kind, bool on_fire, uint8_t integrity_pct) {
    if (!running.load(std::memory_order_acquire) || island_id.empty()) return;
    BodyWriter b;
    b.str("islandId", island_id);
    // Past the last kind the backend is told the forge, not a folded kind.
    b.key("buildingKind");
    // The name is put between hand-written quotes with no escaping, so building names must stay
    // free of quotes, backslashes and control characters.
    b.out += '"';
    b.out += building_kind < kIslandBuildingKindCount ? island_building_key(building_kind) : "master_forge";
    b.out += '"';
    b.boolean("onFire", on_fire);
    b.num("integrityPct", integrity_pct);
    // Filed under the island rather than a warrior, in the same "island:" form the trap events
    // use, so both kinds of event for one island share a warrior key.
    enqueue_durable_raw("island-fire:" + idem, "island:" + island_id, b.done(), false);
}

void VeskSyncWorker::enqueue_personal_island_trap_trigger(const std::string& idem, const std::string& island_id,
                                                          const std::string& trap_id, uint8_t trap_kind,
                                                          const Vec3& pos) {
    if (!running.load(std::memory_order_acquire) || island_id.empty()) return;
    BodyWriter b;
    b.str("islandId", island_id);
    // An unknown trap id is left out instead of being sent empty; the kind and position still
    // describe the trap.
    b.opt("trapId", trap_id);
    b.key("trapKind");
    b.out += '"';
    // Quoted by hand like the building kind above, so the slugs must need no JSON escaping.
    b.out += trap_kind_slug(trap_kind);
    b.out += '"';
    b.real("posX", pos.x);
    b.real("posY", pos.y);
    b.real("posZ", pos.z);
    enqueue_durable_raw("island-trap-trigger:" + idem, "island:" + island_id, b.done(), false);
}

void VeskSyncWorker::enqueue_landmass_dungeon_unseal(const std::string& idem, const std::string& landmass_id,
                                                     const std::string& island_id, const std::string& owner_id,
                                                     const std::string& actor_id, uint8_t cleared_stratum) {
    if (!running.load(std::memory_order_acquire)) return;
    // Any one of the three ids is enough to say what was unsealed; the actor alone is not.
    if (landmass_id.empty() && island_id.empty() && owner_id.empty()) return;
    BodyWriter b;
    b.str("idempotencyKey", idem);
    b.opt("landmassId", landmass_id);
    b.opt("islandId", island_id);
    b.opt("ownerWarriorId", owner_id);
    b.opt("actorWarriorId", actor_id);
    // Stratum 0 leaves the member out, so a reader of the body must treat a missing clearedStratum
    // as none given.
    if (cleared_stratum != 0) b.num("clearedStratum", cleared_stratum);
    // Takes the first id present in the order landmass, island, owner. The prefix keeps equal ids
    // of different kinds apart: island "7" gives island:7 and owner "7" gives warrior:7.
    std::string wk = !landmass_id.empty() ? "landmass:" + landmass_id
                     : !island_id.empty() ? "island:" + island_id
                                          : "warrior:" + owner_id;
    enqueue_durable_raw("landmass-unseal:" + idem, std::move(wk), b.done(), false);
}

void VeskSyncWorker::enqueue_moderation_report(const std::string& idem, const std::string& world_id,
                                               const std::string& reporter_id, const std::string& reporter_name,
                                               const std::string& target_id, const std::string& target_name,
                                               const std::string& reason, const std::vector<std::string>& log) {
    // The target's name is required but not its id, so a report can name someone whose id isn't
    // known; targetWarriorId is then written as an empty text.
    if (!running.load(std::memory_order_acquire) || idem.empty() || target_name.empty()) return;
    BodyWriter b;
    b.str("idempotencyKey", idem);
    b.str("reporterWarriorId", reporter_id);
    b.str("reporterName", reporter_name);
    b.str("targetWarriorId", target_id);
    b.str("targetName", target_name);
    b.str("reason", reason.empty() ? "chat_conduct" : reason);
    b.key("verifiedChatLog");
    b.out += '[';
    // Chat lines are free text, so each is escaped before it goes between the quotes; a raw quote
    // would end the string early. Lines a and b give ["a","b"], and an empty log gives [].
    for (size_t i = 0; i < log.size(); ++i) {
        if (i) b.out += ',';
        b.out += '"';
        append_json_esc(b.out, log[i]);
        b.out += '"';
    }
    b.out += ']';
    // The world is part of the key, so the same idempotency key in two worlds gives two reports.
    // Reports without a reporter share one fixed warrior key.
    enqueue_durable_raw("mod-report:" + normalised_world_id(world_id) + ":" + idem,
                        reporter_id.empty() ? "mod-report" : reporter_id, b.done(), false);
}

// Each published line gets its own number for the life of the process, so
// its key never repeats while other servers may still be reading it.
std::atomic<uint64_t> s_chat_seq{1};

void VeskSyncWorker::enqueue_cross_chat_publish(const std::string& world_id, const std::string& instance_id,
                                                const CrossChatEvent& line) {
    if (!running.load(std::memory_order_acquire) || line.text.empty()) return;
    // Taken after the checks, so refused lines use up no number. The atomic add gives each call
    // its own value even when calls overlap. The count starts again at 1 with the process.
    const uint64_t seq = s_chat_seq.fetch_add(1);
    BodyWriter b;
    b.str("instanceId", instance_id);
    b.num("channel", line.channel);
    // Sender, target, guild and crew are written even when empty, so the body has the same members
    // for every channel.
    b.str("senderWarriorId", line.sender_warrior_id);
    b.str("senderName", line.sender_name);
    b.str("targetName", line.target_name);
    b.str("guildId", line.guild_id);
    b.str("crewCode", line.crew_code);
    b.str("text", line.text);
    enqueue_durable_raw("chat-relay:" + normalised_world_id(world_id) + ":" + instance_id + "-" + std::to_string(seq),
                        "chat-relay", b.done(), false);
}

}  // namespace tw
