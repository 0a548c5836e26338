/*
 * Builds the fixed catalogue of seven quests and answers lookups by quest id, NPC name and reward
 * item id. Literal rows are turned into QuestDef records, the first of which is then partly
 * overwritten from the Weaver's Crag package. The result is kept in a function-local static, and
 * the per-NPC offer and turn-in lists are derived from it on first use. Both are read-only once
 * built, so the pointers and spans handed out stay valid until static objects are destroyed at
 * exit. NPC names are the join key between the rows, the tag table and the return lines, and they
 * are compared by exact text.
 */
#include "shared/quests/quest_catalog.h"

#include <cstring>

#include "shared/protocol/quest_messages.h"
#include "shared/quests/quest_package.h"

namespace tw {

namespace {

using goals::kTagBarrowSigil;
using goals::kTagBriggs;
using goals::kTagFerryman;
using goals::kTagHostileSlain;
using goals::kTagMorrow;
using goals::kTagRizezir;
using goals::kTagVance;

// These strings are both shown text and lookup keys. The rows, kHubQuestNpcs and kReturnLines
// share the constants, so a changed spelling stays consistent here, but callers that pass an NPC
// name must use the same spelling.
constexpr const char* kMorrow = "Cartographer Morrow";
constexpr const char* kBriggs = "Dockmaster Briggs";
constexpr const char* kVance = "Harbor Master Vance";
constexpr const char* kRizezir = "Rizezir Bones";
constexpr const char* kFerryman = "Risen Ferryman";

// One objective of a quest. A null text means the step has no wording of its own, and
// quest_step_short_description then falls back to the quest's title.
struct StepRow {
    uint8_t kind;
    uint32_t target;
    uint32_t marker;
    const char* text;
};

// Source form of one quest, in the column order the literals in build_catalog follow. Giver and
// turn-in NPC are separate because they may differ: quest 6 is offered by Morrow and handed in to
// Vance.
struct QuestRow {
    uint32_t id;
    const char* title;
    const char* subtitle;
    const char* description;
    const char* giver;
    uint32_t giver_tag;
    const char* turnin;
    uint32_t turnin_tag;
    uint16_t gold;
    uint16_t dust;
    uint8_t turn_in_flag;
    std::vector<StepRow> steps;
    QuestReward reward_a;
    QuestReward reward_b;
};

// Copies a row into a QuestDef, spreading each step over two places: kind, target and marker go
// into the goal, the text into step_texts at the same index. The two must stay aligned, since the
// step index is used for both.
QuestDef make(const QuestRow& r) {
    QuestDef q;
    q.goal.id = r.id;
    q.goal.step_count = static_cast<uint8_t>(r.steps.size());
    for (size_t i = 0; i < r.steps.size() && i < goals::kGoalStepsMax; ++i) {
        goals::GoalStep& s = q.goal.steps[i];
        s.kind = r.steps[i].kind;
        s.target_a = r.steps[i].target;
        s.marker = r.steps[i].marker;
        q.step_texts[i] = r.steps[i].text;
    }
    q.goal.has_turn_in = r.turn_in_flag;
    q.title = r.title;
    q.subtitle = r.subtitle;
    q.description = r.description;
    q.giver_name = r.giver;
    q.giver_tag = r.giver_tag;
    q.turnin_name = r.turnin;
    q.turnin_tag = r.turnin_tag;
    q.reward_gold = r.gold;
    q.reward_bone_dust = r.dust;
    // Both reward columns are filled in each row, so the count is fixed; a row with a single
    // reward would need this to change.
    q.reward_count = 2;
    q.rewards[0] = r.reward_a;
    q.rewards[1] = r.reward_b;
    return q;
}

std::vector<QuestDef> build_catalog() {
    // Quests 4 and 7 offer this same pair, so it is defined once.
    const QuestReward kOarHalberd{61536, 0, 0, "Ferryman's Oar-Halberd", "2H Iron-Shod Polearm"};
    const QuestReward kCharonHelm{61537, 0, 0, "Charon's Iron Helm", "Heavy Plate Barbute"};
    // Order matters: quest 1 must stay first because the package is applied to out.front(), and
    // the per-NPC lists keep this order. The three numbers before the steps are gold, bone dust
    // and the turn-in flag, so 75, 4, 1 in quest 2 means 75 gold, 4 dust and a turn-in.
    const std::vector<QuestRow> rows = {
        // Quest 1's goal head, title, subtitle, gold and bone dust come from
        // the Weaver's Crag package; the row gives the rest.
        {1, "", "",
         "Chart the uncharted spider barrow SSE of Home Fjord Harbor, unseal the Bronze Gong portcullis, and slay "
         "Skitter-Maw.",
         kMorrow, kTagMorrow, kMorrow, kTagMorrow, 0, 0, 0,
         {{0, 0, 0, "Speak to Cartographer Morrow at the Graveyard East Gate [E]"},
          {0, 0, 0, nullptr},
          {0, 0, 0, "Sail SSE to Weaver's Crag (3,-4) [M] & Light Basecamp [E]"},
          {0, 0, 0, nullptr},
          {0, 0, 0, "Enter the Silk-Bound Ossuary & Slay Skitter-Maw, Broodmother"},
          {0, 0, 0, nullptr}},
         {61530, 0, 0, "Weaver's Fang-Sabre", "1H Curved Chitin-Ivory Arming Sword"},
         {61531, 0, 0, "Venom-Silk Hood", "Spider-Silk Helm Cowl"}},
        {2, "Harbor Customs & Timber Tally", "Port Exchange Ledger",
         "Verify shipwright manifests with Dockmaster Briggs and Rizezir Bones, then report back to Harbor Master "
         "Vance.",
         kVance, kTagVance, kVance, kTagVance, 75, 4, 1,
         {{goals::kEventTalk, kTagBriggs, 0, "Check pier manifests with Dockmaster Briggs at South Harbor Pier [E]"},
          {goals::kEventTalk, kTagRizezir, 0, "Audit smugglers' barrel tally with Rizezir Bones at Pirate's Cove [E]"}},
         {61532, 0, 0, "Harbor Master's Sabre", "1H Forged Port-Guard Blade"},
         {61533, 0, 0, "Tide-Watcher's Brigandine", "Iron-Plated Harbor Chestpiece"}},
        {3, "Rizezir's Impounded Cask", "The Barnacled Ribcage",
         "Persuade Harbor Master Vance at the Port Exchange Pier to release Rizezir's spiced marrow-ale cask.",
         kRizezir, kTagRizezir, kRizezir, kTagRizezir, 60, 5, 1,
         {{goals::kEventTalk, kTagVance, 0,
           "Speak to Harbor Master Vance at Port Exchange Pier about the impounded cask [E]"}},
         {61534, 0, 0, "Rizezir's Boarding Axe", "Bearded 1H Boarding Axe"},
         {61535, 0, 0, "Smuggler's Bone Gloves", "Supple Leather Gauntlets"}},
        {4, "Ferryman's Iron Tithe", "Graveyard Bluff Vigil",
         "Collect Cartographer Morrow's burial sigil at the East Gate and return it to the Risen Ferryman.",
         kFerryman, kTagFerryman, kFerryman, kTagFerryman, 55, 6, 1,
         {{goals::kEventTalk, kTagMorrow, 0, "Obtain the Burial Sigil from Cartographer Morrow at the East Gate [E]"}},
         kOarHalberd, kCharonHelm},
        {5, "Clear the Barrows Trail", "Harbor Watch Bounty",
         "Cull a prowling hostile along the Gloaming Barrows road and report back to Dockmaster Briggs.",
         kBriggs, kTagBriggs, kBriggs, kTagBriggs, 85, 5, 1,
         {{goals::kEventFoeSlain, kTagHostileSlain, 0, "Defeat any hostile skeleton or spider outside town walls"}},
         {61538, 0, 0, "Briggs's Storm-Cutlass", "Balanced 1H Mariner Blade"},
         {61539, 0, 0, "Mariner's Linen Greaves", "Woven Shroud-Linen Leggings"}},
        {6, "Sea-Chart Pier Survey", "Archipelago Dispatch",
         "Deliver Morrow's tide-table to Dockmaster Briggs and turn in the signed survey to Harbor Master Vance.",
         kMorrow, kTagMorrow, kVance, kTagVance, 70, 4, 1,
         {{goals::kEventTalk, kTagBriggs, 0, "Deliver Morrow's tide-table to Dockmaster Briggs at South Harbor Pier [E]"}},
         {61540, 0, 0, "Morrow's Astrolabe Buckler", "Brass-Trimmed Buckler"},
         {61541, 0, 0, "Cartographer's Iron Boots", "Hobnailed Plate Greave-Boots"}},
        {7, "Barrow Iron Sigils", "Graveyard Bluff Tithe",
         "Recover a Barrow Iron Sigil from the corpse of a slain foe and deliver it to the Risen Ferryman.",
         kFerryman, kTagFerryman, kFerryman, kTagFerryman, 90, 6, 1,
         {{goals::kEventQuestToken, kTagBarrowSigil, 0,
           "Slay a hostile skeleton and loot the Barrow Iron Sigil from its corpse [E]"}},
         kOarHalberd, kCharonHelm},
    };
    std::vector<QuestDef> out;
    out.reserve(rows.size());
    for (const QuestRow& r : rows) out.push_back(make(r));
    const QuestPackage& pkg = weavers_crag_quest_package();
    QuestDef& first = out.front();
    // Replaces the whole goal, including id, step count and turn-in flag, so the zeros in row 1
    // have no effect and find() matches this quest by the package's id. The row's step texts,
    // description, NPCs and rewards survive. This has to come after make(), which would otherwise
    // overwrite it.
    first.goal = pkg.goal;
    first.title = pkg.title;
    first.subtitle = pkg.subtitle;
    first.reward_gold = pkg.reward_gold;
    first.reward_bone_dust = pkg.reward_bone_dust;
    return out;
}

struct NpcTag {
    const char* name;
    uint32_t tag;
};
// Kept by hand beside the catalogue: a new quest NPC needs an entry here, with a nonzero tag,
// because 0 is the answer for an unknown name.
constexpr NpcTag kHubQuestNpcs[] = {
    {kMorrow, kTagMorrow}, {kBriggs, kTagBriggs}, {kVance, kTagVance}, {kRizezir, kTagRizezir},
    {kFerryman, kTagFerryman},
};

struct RewardName {
    uint16_t id;
    const char* name;
};
// Repeats the reward names of the rows in build_catalog, so a renamed reward must be changed in
// both places. 61528 and 61542 are not among the rewards of those rows.
constexpr RewardName kRewardNames[] = {
    {61528, "Weaver's Crag Map"},        {61530, "Weaver's Fang-Sabre"},
    {61531, "Venom-Silk Hood"},          {61532, "Harbor Master's Sabre"},
    {61533, "Tide-Watcher's Brigandine"}, {61534, "Rizezir's Boarding Axe"},
    {61535, "Smuggler's Bone Gloves"},   {61536, "Ferryman's Oar-Halberd"},
    {61537, "Charon's Iron Helm"},       {61538, "Briggs's Storm-Cutlass"},
    {61539, "Mariner's Linen Greaves"},  {61540, "Morrow's Astrolabe Buckler"},
    {61541, "Cartographer's Iron Boots"}, {61542, "Barrow Iron Sigil"},
};

}  // namespace

// Built on the first call; the language guarantees a single initialization even when threads race
// for it. The vector is never altered afterwards, which is what lets find() return pointers to its
// elements.
const std::vector<QuestDef>& builtin_quest_catalog_defs() {
    static const std::vector<QuestDef> catalog = build_catalog();
    return catalog;
}

// Returns the first match in catalogue order, or null for an unknown id.
const QuestDef* QuestCatalog::find(uint32_t quest_id) {
    for (const QuestDef& q : builtin_quest_catalog_defs()) {
        if (q.goal.id == quest_id) return &q;
    }
    return nullptr;
}

namespace {

// The quests each named NPC offers and takes back, in catalogue order.
struct NpcQuestLists {
    // Views the catalogue's string instead of copying it; the rows' names are literals, so the
    // view cannot dangle.
    std::string_view name;
    std::vector<uint32_t> offers;
    std::vector<uint32_t> turnins;
};

// The flag must be exactly 1 and the name non-empty. For quest 1 the flag is the one from the
// package.
bool takes_turnin(const QuestDef& q) {
    return q.goal.has_turn_in == 1 && q.turnin_name != nullptr && q.turnin_name[0] != '\0';
}

// Walks the catalogue once, adding each quest to its giver's offers and, if it takes a turn-in, to
// the turn-in NPC's list. Vance ends up with offers {2} and turn-ins {2, 6}, the Ferryman with {4,
// 7} in both.
std::vector<NpcQuestLists> build_npc_quest_lists() {
    std::vector<NpcQuestLists> out;
    auto entry = [&out](const char* name) -> NpcQuestLists& {
        const std::string_view n(name);
        for (NpcQuestLists& e : out) {
            if (e.name == n) return e;
        }
        // The reference is good only until the next new entry, as growing the vector may move its
        // elements. That is why the loop below calls entry() anew for each push and keeps no
        // reference.
        return out.emplace_back(NpcQuestLists{n, {}, {}});
    };
    for (const QuestDef& q : builtin_quest_catalog_defs()) {
        if (q.giver_name != nullptr) entry(q.giver_name).offers.push_back(q.goal.id);
        if (takes_turnin(q)) entry(q.turnin_name).turnins.push_back(q.goal.id);
    }
    return out;
}

// The first call builds these lists and, through them, the catalogue if it does not exist yet.
// Null means that no quest names this NPC.
const NpcQuestLists* npc_quest_lists(std::string_view npc_name) {
    static const std::vector<NpcQuestLists> lists = build_npc_quest_lists();
    for (const NpcQuestLists& e : lists) {
        if (e.name == npc_name) return &e;
    }
    return nullptr;
}

}  // namespace

// An unknown name and an NPC without offers both give an empty span, so callers need no null
// check.
std::span<const uint32_t> quest_offers_for_npc(std::string_view npc_name) {
    const NpcQuestLists* e = npc_quest_lists(npc_name);
    return e != nullptr ? std::span<const uint32_t>(e->offers) : std::span<const uint32_t>{};
}

std::span<const uint32_t> quest_turnins_for_npc(std::string_view npc_name) {
    const NpcQuestLists* e = npc_quest_lists(npc_name);
    return e != nullptr ? std::span<const uint32_t>(e->turnins) : std::span<const uint32_t>{};
}

// Returns 0 for a name outside the table, which is_hub_quest_npc_name reads as "not a quest NPC".
uint32_t npc_goal_tag_for_name(std::string_view npc_name) {
    for (const NpcTag& n : kHubQuestNpcs) {
        if (npc_name == n.name) return n.tag;
    }
    return 0;
}

bool is_hub_quest_npc_name(std::string_view npc_name) { return npc_goal_tag_for_name(npc_name) != 0; }

// Gives an empty string, never null, for an id outside the table: 61534 yields "Rizezir's Boarding
// Axe", 61529 yields "".
const char* quest_reward_item_name(uint16_t item_def_id) {
    for (const RewardName& r : kRewardNames) {
        if (r.id == item_def_id) return r.name;
    }
    return "";
}

// Picks the line to show for a quest, never null. Status is tested before step, so a finished or
// ready quest ignores the step number. Steps count from 0: for quest 2 in any other status, step 1
// gives the barrel-tally text, while step 2 is past the end and gives the title.
const char* quest_step_short_description(uint32_t quest_id, uint8_t step, uint8_t status) {
    const QuestDef* q = QuestCatalog::find(quest_id);
    if (q == nullptr) return "";
    if (status == kGoalStatusReadyToTurnIn) {
        struct Line { const char* npc; const char* text; };
        static constexpr Line kReturnLines[] = {
            {kVance, "Return to Harbor Master Vance at Port Exchange Pier [E]"},
            {kRizezir, "Return to Rizezir Bones at Pirate's Cove Inn [E]"},
            {kFerryman, "Return to Risen Ferryman at Graveyard Gate [E]"},
            {kBriggs, "Return to Dockmaster Briggs at South Harbor Pier [E]"},
            {kMorrow, "Return to Cartographer Morrow at Graveyard Gate [E]"},
        };
        if (q->turnin_name != nullptr) {
            // Matched on the turn-in NPC, not the giver, so quest 6 sends the player to Vance
            // although Morrow gave it. An NPC without a line here gets the generic text below.
            for (const Line& l : kReturnLines) {
                if (std::strcmp(q->turnin_name, l.npc) == 0) return l.text;
            }
        }
        return "Ready to Turn In!";
    }
    if (status == kGoalStatusCompleted) {
        return quest_id == 1 ? "Weaver's Crag Complete \u2014 Spoils Claimed!" : "Quest Complete \u2014 Spoils Claimed!";
    }
    // The bound is tested before step_texts is indexed. A step without text, such as step 1 of
    // quest 1, drops through to the title.
    if (step < q->goal.step_count) {
        const char* t = q->step_texts[step];
        if (t != nullptr && t[0] != '\0') return t;
    }
    return q->title != nullptr ? q->title : "";
}

}  // namespace tw
