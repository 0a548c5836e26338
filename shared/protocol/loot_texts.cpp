/*
 * Turns loot messages into lines of text, working from the fields it is given and keeping no state
 * between calls. Both roll lines take their vote names from one label table, so a vote is worded
 * alike while the crew waits and once the card is decided. Neither looks at the card's resolved
 * flag, so choosing between them is up to the caller.
 */
#include "shared/protocol/loot_texts.h"

#include <cstdio>

namespace tw {

namespace {

// Indexed by the value of LootVote, so the order must follow the enum, with one entry for each
// value up to kLootVoteMax.
constexpr const char* kVoteLabels[] = {"Pass", "Salvage", "Greed", "Need"};

// The separator goes in only when the line already has text, so skipped parts leave no stray
// spaces.
void append_part(std::string& line, const std::string& part) {
    if (!line.empty()) line += "  ";
    line += part;
}

}  // namespace

std::string loot_notice_feed_line(const LootNoticeMsg& m) {
    struct Amount {
        uint16_t value;
        const char* name;
    };
    const Amount amounts[] = {
        {m.gold, "Gold"},     {m.linen, "Linen"},   {m.bone_dust, "Bone-Dust"}, {m.iron, "Iron"},
        {m.earth, "Earth"},   {m.wind, "Wind"},     {m.fire, "Fire"},           {m.aether, "Aether"},
        {m.timber, "Timber"}, {m.cut_stone, "Cut Stone"},
    };
    // 25 gold and 3 iron give "+25 Gold  +3 Iron". Region, chamber and flags are not shown, so a
    // notice carrying nothing else gives an empty line.
    std::string line;
    for (const Amount& a : amounts) {
        if (a.value != 0) append_part(line, "+" + std::to_string(a.value) + " " + a.name);
    }
    if (!m.chart_name.empty()) append_part(line, "SeaChart(" + m.chart_name + ")");
    if (!m.relic_name.empty()) append_part(line, "Relic: " + m.relic_name);
    return line;
}

const char* loot_vote_label(LootVote v) {
    const uint8_t i = static_cast<uint8_t>(v);
    return i <= kLootVoteMax ? kVoteLabels[i] : "";
}

std::string loot_roll_outcome_line(const LootRollCardNet& card) {
    char buf[192];
    // Tested first, because without a winner the name and roll below would mean nothing.
    if (card.winner_id == 0 || card.winning_vote == LootVote::Pass) return "All crewmates passed.";
    if (card.winning_vote == LootVote::Salvage) {
        std::snprintf(buf, sizeof buf, "%s won Salvage (%u) -> +%u Bone-Dust, +%u Iron",
                      card.winner_name.c_str(), static_cast<unsigned>(card.winning_roll),
                      static_cast<unsigned>(card.salvage_bone_dust), static_cast<unsigned>(card.salvage_iron));
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%s won (%s: %u)", card.winner_name.c_str(),
                  loot_vote_label(card.winning_vote), static_cast<unsigned>(card.winning_roll));
    return buf;
}

std::string loot_roll_waiting_line(const LootRollCardNet& card, LootVote my_vote, uint8_t my_roll) {
    char buf[160];
    // The three escaped bytes are a UTF-8 em dash; the space after them ends the last hex escape.
    std::snprintf(buf, sizeof buf, "Voted: %s (Roll %u) \xE2\x80\x94 Waiting for crew (%zu/%zu)",
                  loot_vote_label(my_vote), static_cast<unsigned>(my_roll), card.votes.size(),
                  card.participants.size());
    return buf;
}

}  // namespace tw
