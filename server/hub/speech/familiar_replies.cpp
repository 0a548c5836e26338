/*
 * Answers a line the player speaks on the Familiar channel with a line from one of their pets. A
 * turn is taken first: it rolls over the daily feed count, gathers perched and then roaming pets
 * as candidates and lets the pack turn pick a speaker. The reply is then chosen from that pet's
 * mood and species, and a spirit may add a memory ranked against the player's words. Both steps
 * work on the same menagerie held by the region, so taking a turn and replying change its lasting
 * state.
 */
#include "server/hub/speech/familiar_replies.h"

#include <algorithm>

#include "server/hub/travel/region_manager.h"
#include "shared/protocol/pet_mood_lines.h"

namespace tw {

namespace {

constexpr uint8_t kTierSilent = kPetTierSilent, kTierRat = kPetTierRat, kTierSpirit = kPetTierSpirit;
constexpr int64_t kDayS = 86400;
// Limits only the roaming pets; perched ones are added first and are not counted against it while
// they are gathered.
constexpr size_t kCandidatesMax = 28;
constexpr uint8_t kEpisodeSurvivedDelve = 2;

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

uint32_t fnv1a32(const std::string& s) {
    uint32_t h = 0x811C9DC5u;
    // FNV-1a: the byte is mixed in before the multiplication. Reading the text as unsigned char
    // keeps bytes above 127 from being sign-extended, which would alter the hash.
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// A range test on the species numbers, so a species numbered between the cat and the raven counts
// as a spirit.
bool is_spirit(uint8_t species) { return species >= kPetRibcageCat && species <= kPetGraveyardRaven; }

// Which of the speaker's pets answers a line on the Familiar channel: the
// candidates (perched, then roaming) and the pack turn's choice among them.
struct FamiliarTurn {
    // Borrowed from the region, not owned. The turn must be used up while that region's menagerie
    // is still in place.
    PlayerPetMenagerieState* menagerie = nullptr;
    int64_t now = 0;  // pet clock
    bool awake = false;
    uint32_t seed = 0;
    std::vector<PackCandidatePet> candidates;
    int32_t speaker = -1;  // index into candidates; -1 when none was chosen
};

// An empty Familiar-channel line from the speaker's pets to the speaker.
ChatRelayMsg familiar_reply_to(RegionManager& hub, uint64_t player_id, const CombatantState& speaker) {
    ChatRelayMsg reply{};
    reply.channel = ChatChannel::Familiar;
    reply.sender_id = player_id;
    reply.sender_entity_id = speaker.entity_id;
    reply.sender_region_id = hub.player_region(player_id);
    return reply;
}

}  // namespace

const char* pet_species_name(uint8_t species) {
    return pet_species_display_name(species);
}

uint8_t pet_intel_tier(uint8_t species) {
    if (species == kPetWharfRat) return kTierRat;
    return is_spirit(species) ? kTierSpirit : kTierSilent;
}

const char* pet_episode_kind_tag(uint8_t kind) {
    static constexpr const char* kTags[8] = {"crushed_by_boulder", "doused_in_waterfall", "survived_delve",
                                             "decapitated_by_foe", "ship_voyage_with_crew", "clutch_parry",
                                             "sniffed_treasure", "hearth_in_sack"};
    // Kinds outside the table fall back to a valid tag, so the result can be used as text without
    // a check.
    return kind < 8 ? kTags[kind] : "survived_delve";
}

// Ranks the kept episodes by salience plus word matches with the query and returns at most k of
// them, best first. Episodes without a match still take part, so a non-empty dream always yields
// something when k is above 0.
std::vector<AdventureEpisode> retrieve_top_k_pet_episodes(const ConsolidatedPetDream& dream, const std::string& query,
                                                    uint64_t k) {
    if (k == 0 || dream.kept.empty()) return {};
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
        // Words under three characters are dropped, since matching is by substring and such short
        // pieces would hit nearly every episode.
        if (cur.size() >= 3) tokens.push_back(cur);
        cur.clear();
    };
    for (char c : q) {
        // The underscore counts as part of a word, so a tag such as clutch_parry can be matched
        // whole. Other characters, including non-ASCII bytes, end the word.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') cur.push_back(c);
        else flush();
    }
    // Stores the last word, which no separator follows.
    flush();
    struct Scored {
        int32_t score;
        uint64_t index;
    };
    std::vector<Scored> scored;
    for (size_t i = 0; i < dream.kept.size(); ++i) {
        const AdventureEpisode& e = dream.kept[i];
        const std::string doc = lower(std::string(pet_episode_kind_tag(e.kind)) + " " + e.format_compact_clause());
        // Salience counts up to 200 and each matching word adds 120, so relevance can outweigh it:
        // salience 90 with two matches scores 330 and beats salience 200 with one match, at 320. A
        // word repeated in the query counts each time.
        int32_t score = std::min<int32_t>(e.salience, 200);
        for (const std::string& t : tokens) {
            if (doc.find(t) != std::string::npos) score += 120;
        }
        scored.push_back({score, i});
    }
    // Equal scores go to the more recent episode; if the times are equal too, the stable sort
    // keeps the dream's order.
    std::stable_sort(scored.begin(), scored.end(), [&](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return dream.kept[a.index].time_s > dream.kept[b.index].time_s;
    });
    std::vector<AdventureEpisode> out;
    for (size_t i = 0; i < scored.size() && i < k; ++i) out.push_back(dream.kept[scored[i].index]);
    return out;
}

namespace {

FamiliarTurn take_familiar_turn(RegionManager& hub, uint64_t player_id, ArenaSim& region, const std::string& text) {
    FamiliarTurn turn;
    PlayerPetMenagerieState& men = region.ensure_player_menagerie(player_id).first;
    turn.menagerie = &men;
    turn.now = region.current_pet_epoch_s();
    // The day number is the pet clock divided by 86400, so 172800 is day 2. Times below zero all
    // count as day -1, because integer division would put the last day before zero into day 0.
    const int64_t day = turn.now < 0 ? -1 : turn.now / kDayS;
    // The count is reset when the day changes, and before candidates are built, as each of them
    // carries feeds_today.
    if (day != men.feed_day) {
        men.feed_day = day;
        men.feeds_today = 0;
    }
    turn.awake = men.prime_spirit_until_s > turn.now || hub.local_sandbox;
    // The tick is mixed in so that the same words spoken at another time can draw another line.
    turn.seed = fnv1a32(text) ^ region.tick;
    const bool awake = turn.awake;
    const int64_t now = turn.now;

    // Uses peek, so gathering candidates does not consume a mood for pets that end up silent;
    // fixed_familiar_reply consumes it for the one that answers. Spirits that are not awake count
    // as away.
    auto mood_of = [&](uint8_t species) -> uint8_t {
        if (species == kPetWharfRat) return men.mood_governors[species].peek(now);
        if (is_spirit(species)) return awake ? men.mood_governors[species].peek(now) : kMoodAway;
        return 0;
    };
    std::vector<PackCandidatePet>& candidates = turn.candidates;
    // The menagerie's own sockets: the combatant's companion bytes are only
    // the copy the region last made of them for the snapshot.
    for (uint16_t socket = 0; socket < static_cast<uint16_t>(kPetPerchSocketCount); ++socket) {
        const uint8_t first = men.perches[socket].first;
        // An empty perch is skipped. The byte holds more than the species, hence the mask on the
        // next line.
        if (!perch_holds_pet(first)) continue;
        const uint8_t species = first & kPerchSpeciesMask;
        candidates.push_back({socket, species, static_cast<uint8_t>(awake ? 1 : 0), men.feeds_today, mood_of(species)});
    }
    for (size_t i = 0; i < men.ground_roamers.size() && candidates.size() < kCandidatesMax; ++i) {
        const uint8_t species = men.ground_roamers[i];
        // Roamers get numbers from 100 up, which keeps them apart from the perch sockets: the
        // third roamer is 102. Species outside 2 to 5 have their mood set to 0.
        candidates.push_back({static_cast<uint16_t>(100 + i), species, static_cast<uint8_t>(awake ? 1 : 0),
                              men.feeds_today, (species >= 2 && species <= 5) ? mood_of(species) : uint8_t{0}});
    }
    // Without candidates the speaker stays at -1, the same value as when nobody is chosen, so the
    // reply must test for an empty list first.
    if (!candidates.empty()) turn.speaker = men.pack_turn.coordinate_event(candidates, kEpisodeSurvivedDelve, true).speaker_index;
    return turn;
}

// The fixed and remembered answer of the turn's pet, now.
ChatRelayMsg fixed_familiar_reply(RegionManager& hub, uint64_t player_id, const CombatantState& speaker,
                                  const FamiliarTurn& turn, const std::string& text) {
    PlayerPetMenagerieState& men = *turn.menagerie;
    const int64_t now = turn.now;
    const uint32_t seed = turn.seed;
    const std::vector<PackCandidatePet>& candidates = turn.candidates;
    ChatRelayMsg reply = familiar_reply_to(hub, player_id, speaker);
    // With no pets at all the Ribcage Cat answers, using its own mood governor.
    if (candidates.empty()) {
        const uint8_t mood = men.mood_governors[kPetRibcageCat].evaluate_and_consume(now, turn.awake, kTierSpirit, seed);
        reply.sender_name = pet_species_name(kPetRibcageCat);
        reply.text = mood <= 1 ? kCatMoodReplies[seed % 4] : diegetic_pet_mood_line(kPetRibcageCat, mood);
        return reply;
    }
    // Nobody was chosen, so the first candidate gives its mood line from the peeked mood and
    // nothing is consumed.
    if (turn.speaker < 0) {
        const PackCandidatePet& c = candidates.front();
        reply.sender_name = pet_species_name(c.species);
        reply.text = diegetic_pet_mood_line(c.species, c.mood);
        return reply;
    }
    const PackCandidatePet& c = candidates[static_cast<size_t>(turn.speaker)];
    // Only species below 6 look up a mood governor; others are given mood 0 and go on to the lines
    // further down.
    const uint8_t mood =
        c.species < 6 ? men.mood_governors[c.species].evaluate_and_consume(now, c.awake != 0, pet_intel_tier(c.species), seed)
                      : 0;
    reply.sender_name = pet_species_name(c.species);
    // A mood of 2 or more overrides the species' own lines. Moods 0 and 1 let the pet speak
    // normally.
    if (mood >= 2) {
        reply.text = diegetic_pet_mood_line(c.species, mood);
    } else if (c.species == kPetWharfRat) {
        // A rat's answer counts as a feed only when the pets are not awake.
        if ((c.awake & 1u) == 0) ++men.feeds_today;
        reply.text = kRatGlosses[seed % 4];
    } else {
        // Only the best memory is used, and with no kept episodes the line stands without a
        // suffix. Species other than raven and parrot take the cat's line.
        const std::vector<AdventureEpisode> best = retrieve_top_k_pet_episodes(men.dream, text, 1);
        const std::string suffix = best.empty() ? "" : " I still remember when we were " + best[0].format_compact_clause() + ".";
        const char* line = c.species == kPetGraveyardRaven ? kRavenLine : c.species == kPetPirateParrot ? kParrotLine : kCatLine;
        reply.text = line + suffix;
    }
    return reply;
}

}  // namespace

ChatRelayMsg build_familiar_reply(RegionManager& hub, uint64_t player_id, ArenaSim& region,
                                  const CombatantState& speaker, const std::string& text) {
    return fixed_familiar_reply(hub, player_id, speaker, take_familiar_turn(hub, player_id, region, text), text);
}

}  // namespace tw
