/*
 * Answers a player's chat to their pets with one line from one pet. build_familiar_reply gathers
 * the perched and roaming pets as candidates, PackTurnCoordinator picks the speaker, and
 * PetMoodGovernor decides whether that species may talk or is worn out. A spirit's line can end
 * with the remembered episode that best fits the player's words. Rate limits, the daily count and
 * the last speaker live in the player's familiar_talk entry and carry over between calls. Moods
 * are peeked at while choosing and spent only for the chosen speaker.
 */
#include "server/hub/familiar_replies.h"

#include <algorithm>

#include "server/hub/region_manager.h"
#include "server/interim/hub/interim_familiar_state.h"

namespace tw {

namespace {

constexpr uint8_t kTierSilent = 0, kTierRat = 1, kTierSpirit = 2;
constexpr int64_t kHourS = 3600;
constexpr int64_t kDayS = 86400;
// Leaves room for 24 roamers when all four perch sockets are taken.
constexpr size_t kCandidatesMax = 28;
constexpr uint8_t kEpisodeSurvivedDelve = 2;
// The limit is inclusive, so counts 0 to 11 allow twelve replies a day.
constexpr uint8_t kRatDailyChatterMax = 11;

constexpr const char* kCatMoodReplies[4] = {
    "Ribcage Cat arches its spine and purrs in low emerald resonance: \"Steel rings truer than Gold, master.\"",
    "Ribcage Cat flicks an ear toward the sea mist: \"Salt wind carries iron and old oaths.\"",
    "Ribcage Cat blinks slow soul-green lanterns between your ribs: \"Keep your Sack-cord dry and your parry high.\"",
    "Ribcage Cat taps a bleached claw against your sternum: \"The deep strata listen when bones clack.\"",
};
constexpr const char* kRatGlosses[4] = {
    "*sniff-sniff* \"Iron ore vein downwind.\"",
    "*twitch* \"Unbanked chest behind salt casks.\"",
    "*chitter* \"Skull-thief lurks near pier.\"",
    "*whiskers* \"Dry kindling under mossy ledge.\"",
};
constexpr const char* kRavenLine = "Graveyard Raven cocks its obsidian head: \"Nevermore forget a debt of bone, master.\"";
constexpr const char* kParrotLine =
    "Pirate Parrot clacks its ivory beak on your clavicle: \"SQUAWK! Sails on the leeward quarter \xE2\x80\x94 keep the "
    "powder dry!\"";
constexpr const char* kCatLine =
    "Ribcage Cat blinks soul-emerald eyes from your ribs: \"Late on the riposte earlier, darling, though you're "
    "improving.\"";

// 32-bit FNV-1a. Reading bytes as unsigned char keeps values above 127 from being sign-extended
// before the xor.
uint32_t fnv1a32(const std::string& s) {
    uint32_t h = 0x811C9DC5u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Relies on the spirit species being numbered without gaps from the cat to the raven.
bool is_spirit(uint8_t species) { return species >= kPetRibcageCat && species <= kPetGraveyardRaven; }

}  // namespace

const char* pet_species_name(uint8_t species) {
    return pet_species_display_name(species);
}

uint8_t pet_intel_tier(uint8_t species) {
    if (species == kPetWharfRat) return kTierRat;
    return is_spirit(species) ? kTierSpirit : kTierSilent;
}

// Moods 0 and 1 mean the pet may speak and use up one reply. Moods 2 and 3 report the burst cap, 4
// and 5 the hourly cap, and a spirit that is not awake gets kMoodAway; none of these spends
// anything. The silent tier returns 0 without being counted.
uint8_t PetMoodGovernor::evaluate_and_consume(int64_t now, bool awake, uint8_t tier, uint32_t seed) {
    if (tier == kTierSilent) return 0;
    if (tier == kTierSpirit && !awake) return kMoodAway;
    // Windows do not slide: a new one opens at the first call after the old one has run out, and
    // its count starts over.
    if (now - burst_start_s >= burst_window_s) {
        burst_start_s = now;
        burst_count = 0;
    }
    if (now - hour_start_s >= kHourS) {
        hour_start_s = now;
        hour_count = 0;
    }
    // Tested before the burst cap, so a pet at both limits gives the hourly mood.
    if (hour_count >= hourly_cap) return (seed & 1u) == 0 ? 5 : 4;
    if (burst_count >= burst_cap) return (seed & 1u) == 0 ? 2 : 3;
    const uint8_t b = burst_count;
    ++burst_count;
    ++hour_count;
    // Replies in a burst alternate between moods 0, 1, 0 and so on.
    return b % 2;
}

// Tells what evaluate_and_consume would roughly answer without spending a reply or opening a
// window. It gives one mood per cap and ignores sleep, which the caller must check.
uint8_t PetMoodGovernor::peek(int64_t now) const {
    if (now - hour_start_s <= kHourS - 1 && hour_count >= hourly_cap) return 5;
    if (now - burst_start_s < burst_window_s && burst_count >= burst_cap) return 2;
    return 0;
}

// Gives each candidate a role and picks the highest-scoring one that may speak. On a tie the
// earlier candidate wins; if none qualifies, speaker_index stays negative and last_speaker_id is
// unchanged.
PackTurnChoice PackTurnCoordinator::coordinate_event(const std::vector<PackCandidatePet>& candidates, uint8_t kind,
                                                     bool flag) {
    PackTurnChoice out;
    int best_score = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const PackCandidatePet& c = candidates[i];
        out.roles.push_back(static_cast<uint8_t>(c.species < 6 ? c.species + 1 : 9));
        int score = 0;
        bool qualifies = false;
        if (c.species == kPetWharfRat) {
            // A rat can talk without being awake as long as its daily chatter is within the limit;
            // a spirit has no such exception.
            qualifies = ((c.awake & 1u) != 0 || c.daily_chatter <= kRatDailyChatterMax) && c.mood <= 1;
            score = 55;
            if (kind == 6) score += 70;
        } else if (is_spirit(c.species)) {
            qualifies = c.awake == 1 && c.mood <= 1;
            score = 100;
            if (c.species == kPetRibcageCat && (flag || kind == 1 || kind == 5)) score += 45;
            if (c.species == kPetPirateParrot && kind == 4) score += 60;
            if (c.species == kPetGraveyardRaven && (kind == 3 || kind == 0)) score += 55;
        }
        if (!qualifies) continue;
        // Makes equal pets take turns: of two spirits at 100, the last speaker drops to 75 and the
        // other one answers. A bonus of 45 or more still outweighs it.
        if (c.id == last_speaker_id) score -= 25;
        if (out.speaker_index < 0 || score > best_score) {
            out.speaker_index = static_cast<int32_t>(i);
            best_score = score;
        }
    }
    if (out.speaker_index >= 0) {
        out.chosen[0] = out.chosen[1] = 1;
        last_speaker_id = candidates[static_cast<size_t>(out.speaker_index)].id;
    }
    return out;
}

const char* pet_episode_kind_tag(uint8_t kind) {
    static constexpr const char* kTags[8] = {"crushed_by_boulder", "doused_in_waterfall", "survived_delve",
                                             "decapitated_by_foe", "ship_voyage_with_crew", "clutch_parry",
                                             "sniffed_treasure", "hearth_in_sack"};
    // Unknown kinds fall back to a valid tag, so callers can use the result without a null test.
    return kind < 8 ? kTags[kind] : "survived_delve";
}

// Kind 5 with both names filled in reads "clutch parry with <who> at <place>"; empty names drop
// their part, and the result is cut to 160 bytes.
std::string PetEpisode::format_compact_clause() const {
    std::string clause = pet_episode_kind_tag(kind);
    std::replace(clause.begin(), clause.end(), '_', ' ');
    if (!who.empty()) clause += " with " + who;
    if (!place.empty()) clause += " at " + place;
    if (clause.size() > 160) clause.resize(160);
    return clause;
}

// Ranks episodes by salience, capped at 200, plus 120 for each query word found in them. An
// episode of salience 90 with one match scores 210 and beats an unmatched one at 200. Without
// matches the most salient are still returned.
std::vector<PetEpisode> retrieve_top_k_pet_episodes(const ConsolidatedPetDream& dream, const std::string& query,
                                                    uint64_t k) {
    if (k == 0 || dream.episodes.empty()) return {};
    auto lower = [](std::string s) {
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return s;
    };
    const std::string q = lower(query);
    std::vector<std::string> tokens;
    std::string cur;
    auto flush = [&]() {
        // Words under three characters are dropped, since matching is by substring and short ones
        // would hit almost anything.
        if (cur.size() >= 3) tokens.push_back(cur);
        cur.clear();
    };
    for (char c : q) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') cur.push_back(c);
        else flush();
    }
    // The last word has no separator after it, so it must be flushed here or it would be lost.
    flush();
    struct Scored {
        int32_t score;
        uint64_t index;
    };
    std::vector<Scored> scored;
    for (size_t i = 0; i < dream.episodes.size(); ++i) {
        const PetEpisode& e = dream.episodes[i];
        // Holds the tag with underscores and the clause with spaces, so a query can match either
        // spelling.
        const std::string doc = lower(std::string(pet_episode_kind_tag(e.kind)) + " " + e.format_compact_clause());
        int32_t score = std::min<int32_t>(e.salience, 200);
        for (const std::string& t : tokens) {
            if (doc.find(t) != std::string::npos) score += 120;
        }
        scored.push_back({score, i});
    }
    std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        // Equal scores put the newer episode first; the stable sort keeps the dream's order when
        // the times match too.
        return dream.episodes[a.index].time_s > dream.episodes[b.index].time_s;
    });
    std::vector<PetEpisode> out;
    for (size_t i = 0; i < scored.size() && i < k; ++i) out.push_back(dream.episodes[scored[i].index]);
    return out;
}

ChatRelayMsg build_familiar_reply(RegionManager& hub, uint64_t player_id, ArenaSim& region,
                                  const CombatantState& speaker, const std::string& text) {
    interim::FamiliarTalkState& talk = hub.familiar_talk[player_id];
    const int64_t now = region.current_pet_epoch_s();
    // Integer division would round small negative times to day 0, so they get a day of their own.
    const int64_t day = now < 0 ? -1 : now / kDayS;
    if (day != talk.chatter_day) {
        talk.chatter_day = day;
        talk.daily_chatter = 0;
    }
    const PlayerPetMenagerieState* men = nullptr;
    if (auto it = region.menageries.find(player_id); it != region.menageries.end()) men = &it->second;
    // One flag covers the player's whole pack; in the local sandbox it is set regardless of the
    // expiry.
    const bool awake = (men != nullptr && men->prime_spirit_expiry_s > now) || hub.local_sandbox;
    // Mixing in the tick lets the same question draw a different line later.
    const uint32_t seed = fnv1a32(text) ^ region.tick;

    // Peeks only, so listing the candidates costs no replies. Governors are kept per species, so
    // two rats share one allowance.
    auto mood_of = [&](uint8_t species) -> uint8_t {
        if (species == kPetWharfRat) return talk.governors[species].peek(now);
        if (is_spirit(species)) return awake ? talk.governors[species].peek(now) : kMoodAway;
        return 0;
    };
    std::vector<PackCandidatePet> candidates;
    for (uint16_t socket = 0; socket < 4; ++socket) {
        const uint8_t first = speaker.companion_bytes[2 * socket];
        // Skips empty sockets, which leaves species values 0 to 5 for the candidates below.
        if ((first & 0x06) == 0x06) continue;
        const uint8_t species = first & 0x07;
        candidates.push_back({socket, species, static_cast<uint8_t>(awake ? 1 : 0), talk.daily_chatter, mood_of(species)});
    }
    if (men != nullptr) {
        for (size_t i = 0; i < men->roamer_species.size() && candidates.size() < kCandidatesMax; ++i) {
            const uint8_t species = men->roamer_species[i];
            // Roamer ids start at 100 to keep them apart from sockets 0 to 3, because
            // last_speaker_id compares plain ids.
            candidates.push_back({static_cast<uint16_t>(100 + i), species, static_cast<uint8_t>(awake ? 1 : 0),
                                  talk.daily_chatter, (species >= 2 && species <= 5) ? mood_of(species) : uint8_t{0}});
        }
    }

    ChatRelayMsg reply{};
    reply.channel = ChatChannel::Familiar;
    reply.sender_id = player_id;
    reply.sender_entity_id = speaker.entity_id;
    reply.sender_region_id = hub.player_region(player_id);
    // With no pets at all the cat replies anyway, under its own governor, so sleep and caps still
    // apply.
    if (candidates.empty()) {
        const uint8_t mood = talk.governors[kPetRibcageCat].evaluate_and_consume(now, awake, kTierSpirit, seed);
        reply.sender_name = pet_species_name(kPetRibcageCat);
        reply.text = mood <= 1 ? kCatMoodReplies[seed % 4] : interim::diegetic_pet_mood_line(kPetRibcageCat, mood);
        return reply;
    }
    // The flag gives a cat 145 against 100 for the other spirits, so an awake cat that is not worn
    // out speaks even right after its last turn, at 120.
    const PackTurnChoice choice = talk.pack_turns.coordinate_event(candidates, kEpisodeSurvivedDelve, true);
    // Nobody may speak, so the first candidate's mood line explains the silence and no reply is
    // spent.
    if (choice.speaker_index < 0) {
        const PackCandidatePet& c = candidates.front();
        reply.sender_name = pet_species_name(c.species);
        reply.text = interim::diegetic_pet_mood_line(c.species, c.mood);
        return reply;
    }
    const PackCandidatePet& c = candidates[static_cast<size_t>(choice.speaker_index)];
    // Here the reply is really spent. The bound keeps the species inside the range used for
    // governors.
    const uint8_t mood =
        c.species < 6 ? talk.governors[c.species].evaluate_and_consume(now, c.awake != 0, pet_intel_tier(c.species), seed)
                      : 0;
    reply.sender_name = pet_species_name(c.species);
    if (mood >= 2) {
        reply.text = interim::diegetic_pet_mood_line(c.species, mood);
    } else if (c.species == kPetWharfRat) {
        // Counted only while not awake, matching the rule in coordinate_event, which applies the
        // daily limit just then.
        if ((c.awake & 1u) == 0) ++talk.daily_chatter;
        reply.text = kRatGlosses[seed % 4];
    } else {
        const ConsolidatedPetDream dream = interim::dream_of_player(region.adventure_episodes, player_id);
        const std::vector<PetEpisode> best = retrieve_top_k_pet_episodes(dream, text, 1);
        // A player without episodes gets the plain species line.
        const std::string suffix = best.empty() ? "" : " I still remember when we were " + best[0].format_compact_clause() + ".";
        const char* line = c.species == kPetGraveyardRaven ? kRavenLine : c.species == kPetPirateParrot ? kParrotLine : kCatLine;
        reply.text = line + suffix;
    }
    return reply;
}

}  // namespace tw
