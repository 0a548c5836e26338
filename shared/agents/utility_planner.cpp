/*
 * Turns an NPC's context into a plan by integer scoring and keeps its spoken line within fixed
 * limits. The planner gives each candidate goal a score, picks one through a strict comparison
 * chain, then derives the remaining fields from the context and the chosen goal. A phrase table
 * indexed by the variety seed supplies the bark, which passes through the same filter offered to
 * outside callers. Nothing here keeps state between calls, so order and threading don't matter.
 */
#include "shared/agents/utility_planner.h"

#include <algorithm>

namespace tw::agent {

namespace {

// The table sizes reappear as the moduli that pick a line in the planner; change both together, or
// an index runs past the end or new lines are never spoken.
constexpr const char* kDelveBarks[4] = {"Rattle bones into the dark", "Iron rusts, oaths stay sharp",
                                        "Keep spacing on the stairs", "Mind the chasm edge ahead"};
constexpr const char* kMendBarks[3] = {"Hold still, wiring your ribs", "Found your leg, stand up",
                                       "Bone-dust thin, guard the rear"};
constexpr const char* kWipeBarks[3] = {"Learned its swing, watch overhead", "Back off when Archon winds",
                                       "Save dust for the sanctum"};
constexpr const char* kCargoBarks[2] = {"Shroud-linen pays on fire isle", "Lockbox shut, watch the horizon"};
constexpr const char* kOutlawBarks[2] = {"Crimson skull spotted, haul anchor", "Claim that outlaw skull first"};
// Last resorts are returned unfiltered, so they must meet the rules below by themselves.
constexpr const char* kLastResortBark = "Rattle bones hold line";
constexpr const char* kLastResortGloss = "Hidden chest nearby";

// Relies on the dungeon arenas being contiguous in ArenaId.
bool up_in_dungeon(ArenaId a) { return a >= ArenaId::DungeonEarth && a <= ArenaId::DungeonAether; }

struct FilterRules {
    size_t word_cap;     // characters kept of a word
    size_t min_words;
    size_t line_cap;     // characters of the joined line
    bool drop_marks;     // drop double quotes and asterisks
    const char* last_resort;
};
constexpr FilterRules kBarkRules{16, 3, 48, false, kLastResortBark};
constexpr FilterRules kGlossRules{18, 2, 54, true, kLastResortGloss};
constexpr size_t kMaxWords = 6;

// The filtered line, or false when the text is rejected.
bool up_filter(const std::string& text, const FilterRules& r, std::string& out) {
    std::vector<std::string> words;
    std::string cur;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // A dropped byte does not end the word: a tab between two letters joins them.
        if (b < 32 || b > 126) continue;
        if (r.drop_marks && (ch == '"' || ch == '*')) continue;
        if (ch == ' ') {
            if (!cur.empty()) {
                words.push_back(std::move(cur));
                // A moved-from string has an unspecified value, so it is cleared before reuse.
                cur.clear();
                if (words.size() >= kMaxWords) break;
            }
            continue;
        }
        if (cur.size() < r.word_cap) cur.push_back(ch);
    }
    if (!cur.empty() && words.size() <= kMaxWords - 1) words.push_back(std::move(cur));
    if (words.size() < r.min_words) return false;
    std::string line;
    size_t used = 0;
    for (const std::string& w : words) {
        if (used >= kMaxWords) break;
        const size_t len = line.size() + (line.empty() ? 0 : 1) + w.size();
        // Stops at the first word that does not fit, so the result is always a prefix. Three
        // 16-character bark words would need 50 characters, so only two stay.
        if (len > r.line_cap) break;
        if (!line.empty()) line.push_back(' ');
        line += w;
        ++used;
    }
    // The line cap can leave fewer words than were collected, hence a second check.
    if (used < r.min_words) return false;
    out = std::move(line);
    return true;
}

std::string up_sanitize(const std::string& text, const std::string& fallback, const FilterRules& r) {
    std::string out;
    if (up_filter(text, r, out)) return out;
    // The same object was passed twice and has just failed; filtering it again would fail too.
    if (&text == &fallback) return r.last_resort;
    if (up_filter(fallback, r, out)) return out;
    return r.last_resort;
}

}  // namespace

std::string sanitize_undead_bark(const std::string& text, const std::string& fallback) {
    return up_sanitize(text, fallback, kBarkRules);
}

std::string sanitize_scavenger_gloss(const std::string& text, const std::string& fallback) {
    return up_sanitize(text, fallback, kGlossRules);
}

NpcAiPlanOutput evaluate_deterministic_utility(const NpcAiContext& ctx) {
    const bool dungeon = up_in_dungeon(ctx.arena);
    const bool mender = ctx.role == AgentRole::BoneMender;
    // Goal scores.
    const int o = ctx.has_position ? 78 : dungeon ? 65 : 35;
    // Widened to 64 bits so a large count cannot overflow; two crippled allies give 135.
    const int64_t b = mender && (ctx.crippled > 0 || ctx.wounded >= 1) ? 95 + 20 * static_cast<int64_t>(ctx.crippled) : 0;
    int64_t c = 0;
    std::string nemesis;
    for (const CitizenGrudge& g : ctx.memory.grudges) {
        // Clamping makes negative counts harmless and bounds the score at 30,000,042.
        const int64_t major = std::clamp<int64_t>(g.major_count, 0, 1000000);
        const int64_t minor = std::clamp<int64_t>(g.minor_count, 0, 1000000);
        int64_t s = 18 * major + 12 * minor;
        if (std::find(ctx.nearby_names.begin(), ctx.nearby_names.end(), g.offender_name) != ctx.nearby_names.end())
            s += 42;
        // Strict, so the first of equal grudges wins and a zero score names nobody.
        if (s > c) {
            c = s;
            nemesis = g.offender_name;
        }
    }
    int32_t spread = 0;
    for (const MarketSpreadNote& n : ctx.memory.market_notes) spread = std::max(spread, n.spread);
    // A spread of 12 scores 67; 50 or more scores 105.
    const int h = !dungeon && ctx.enemies == 0 && spread >= 12 ? std::min(spread, 50) + 55 : 0;
    const int l = !dungeon && ctx.outlaw_sightings >= 1
                      ? 78 + 6 * static_cast<int>(std::min<uint32_t>(ctx.outlaw_sightings, 5))
                      : 0;
    // The idle 12 never wins, since the first score is at least 35.
    const int m = !dungeon && ctx.enemies == 0 && mender && ctx.dust <= 2 && ctx.memory.purse > 9 ? 68 : 12;
    // The goal: shopping beats all else only strictly; along the chain each
    // later score must beat every earlier one.
    NpcAiPlanOutput plan;
    const int64_t top = std::max<int64_t>({o, b, c, l, h});
    if (m > top) {
        plan.goal = AgentGoal::BuyGraveyardMats;
    } else {
        // Ties go to the earlier goal: two major grudges with the offender nearby score 78, which
        // does not displace escorting at 78.
        const int64_t ob = std::max<int64_t>(o, b), obc = std::max<int64_t>(ob, c), obcl = std::max<int64_t>(obc, l);
        if (h > obcl) {
            plan.goal = AgentGoal::SailCargoLane;
        } else if (l > obc) {
            plan.goal = AgentGoal::HuntOutlaw;
        } else if (c > ob) {
            plan.goal = AgentGoal::HuntNemesis;
            plan.target_name = nemesis;
        } else if (b > o) {
            plan.goal = AgentGoal::MendAndGraft;
        } else {
            plan.goal = ctx.has_position ? AgentGoal::EscortParty : AgentGoal::DelveDungeon;
        }
    }
    // The other fields.
    plan.position = ctx.position;
    plan.has_position = ctx.has_position;
    plan.ration_dust = ctx.dust < 4 || (ctx.elite_enemy_present && ctx.memory.wipes > 0);
    // Three wipes and low hp add up to 0.89, cut to 0.88.
    plan.caution = std::clamp(0.22f + 0.14f * static_cast<float>(ctx.memory.wipes) + (ctx.hp < 45.0f ? 0.25f : 0.0f),
                              0.15f, 0.88f);
    // Changes every 300 seeds: 0 to 299 give 2, then 3, 0, 1.
    plan.element = static_cast<uint8_t>(((ctx.variety_seed / 300u) % 4u) ^ 2u);
    // Name length shifts the pick, so NPCs sharing a seed can speak differently.
    const uint32_t v = ctx.variety_seed + static_cast<uint32_t>(ctx.name.size());
    std::string line;
    if (plan.goal == AgentGoal::HuntNemesis && !plan.target_name.empty()) {
        // These three words alone meet the minimum, so at most three words of the name survive.
        line = "Remember my skull " + plan.target_name;
    } else if (plan.goal == AgentGoal::MendAndGraft) {
        line = kMendBarks[v % 3];
    } else if (plan.goal == AgentGoal::HuntOutlaw) {
        line = kOutlawBarks[v % 2];
    } else if (ctx.elite_enemy_present && ctx.memory.wipes >= 1) {
        line = kWipeBarks[v % 3];
    } else if (plan.goal == AgentGoal::BuyGraveyardMats || plan.goal == AgentGoal::SailCargoLane) {
        line = kCargoBarks[v % 2];
    } else {
        line = kDelveBarks[v % 4];
    }
    plan.bark = sanitize_undead_bark(line, kDefaultUndeadBark);
    return plan;
}

}  // namespace tw::agent
