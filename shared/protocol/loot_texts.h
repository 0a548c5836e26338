#pragma once
// The texts the client builds from loot messages: the feed line of a loot
// notice, and the lines of a party loot-roll card. (The notice's banner is
// the client's own record, with its colour and display time.)
#include <string>

#include "shared/protocol/loot_trade_messages.h"

namespace tw {

// "+N Gold  +N Iron  SeaChart(name)  Relic: name": every non-zero amount in
// field order, then the chart, then the relic, joined by two spaces.
std::string loot_notice_feed_line(const LootNoticeMsg& m);

// "Pass", "Salvage", "Greed", "Need"; empty beyond.
const char* loot_vote_label(LootVote v);
// The outcome line of a decided card.
std::string loot_roll_outcome_line(const LootRollCardNet& card);
// The line of an undecided card on which the player has voted.
std::string loot_roll_waiting_line(const LootRollCardNet& card, LootVote my_vote, uint8_t my_roll);

}  // namespace tw
