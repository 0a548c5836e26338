/*
 * Works out which warriors get an overhead tag, in which relation, with what text and bar. The
 * functions keep no state of their own. For hostile bots the order of calls matters: entries are
 * built with bot_rank_entry and sorted by rank_hostile_bots, and only then is the index from
 * bot_rank_of a rank that hostile_bot_tag can judge.
 */
#include "client/hud/name_tags.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shared/base/utf8_text.h"
#include "shared/protocol/combatant_fields.h"

namespace tw::hud {

namespace {
constexpr float kNtWoundedMargin = 0.5f;
constexpr float kNtDotRate = 5.2f, kNtDotStep = 0.75f;
}  // namespace

uint8_t social_bits(const CombatantState& c) { return c.appearance_packed; }

// The mask leaves 0 to 3, and folding 3 into neutral lets tag_relation cast the result straight to
// a TagRelation.
uint8_t bot_disposition(const CombatantState& c) {
    const uint8_t d = social_bits(c) & kSocialDispositionMask;
    return d == 3 ? static_cast<uint8_t>(kTagNeutral) : d;
}

bool is_bot(const CombatantState& c) { return (cf::status_flags(c) & cf::kStatusBot) != 0; }

bool is_tutor(const CombatantState& c) { return std::strncmp(c.name, kTutorName, sizeof c.name) == 0; }

bool is_mine(const CombatantState& c, uint64_t player_id) { return c.owner_id != 0 && c.owner_id == player_id; }

bool allied_with(const CombatantState& c, const CombatantState* self) {
    if (self == nullptr) return false;
    return (c.crew_id != 0 && c.crew_id == self->crew_id) || (c.team != 0 && c.team == self->team) ||
           (c.guild_id != 0 && c.guild_id == self->guild_id) ||
           (c.owner_id != 0 && (c.owner_id == self->player_id || c.owner_id == self->owner_id));
}

// The order decides: a friendly tie outranks a bot's disposition, bots return before the outlaw
// test, and an outlaw is hostile before any zone can make it friendly.
TagRelation tag_relation(const CombatantState& c, const CombatantState* self, uint64_t player_id, bool outlaw,
                         bool coop_zone, bool in_safe_zone) {
    if (is_mine(c, player_id) || allied_with(c, self)) return kTagFriendly;
    if (is_bot(c)) return static_cast<TagRelation>(bot_disposition(c));
    if (outlaw) return kTagHostile;
    if (coop_zone || in_safe_zone) return kTagFriendly;
    return kTagHostile;
}

BotTagRank bot_rank_entry(uint64_t entity_id, float distance, float off_centre_px, float health, float max_health) {
    BotTagRank r;
    r.entity_id = entity_id;
    r.distance = distance;
    // Lower is better: a bot 5 m away and 100 px off centre scores 170, so one at 10 m dead
    // centre, at 140, ranks ahead of it.
    r.score = off_centre_px + kBotRankDistanceWeight * distance;
    r.wounded = health < max_health - kNtWoundedMargin;
    return r;
}

float tag_health_fraction(float health, float max_health) {
    const float h = std::isfinite(health) ? health : 0.0f;
    const float m = std::isfinite(max_health) ? std::max(max_health, 1.0f) : 1.0f;
    return std::clamp(h / m, 0.0f, 1.0f);
}

void rank_hostile_bots(std::vector<BotTagRank>& ranks) {
    std::stable_sort(ranks.begin(), ranks.end(), [](const BotTagRank& a, const BotTagRank& b) { return a.score < b.score; });
}

int bot_rank_of(const std::vector<BotTagRank>& ranks, uint64_t entity_id) {
    for (size_t i = 0; i < ranks.size(); ++i)
        if (ranks[i].entity_id == entity_id) return static_cast<int>(i);
    return -1;
}

// A top-three bot that misses the full test still falls through to the bar. Rank 1 at 12 m is Full
// at 150 px off centre, but at 200 px it gets a bar only when wounded, 12 m being past the 9.5 m
// limit.
TagShow hostile_bot_tag(int rank, float d, float off_centre_px, bool wounded) {
    if (rank < 0 || rank >= kBotTags) return TagShow::None;
    if (rank < kBotFullTags && (d <= kBotFullNear_m || (d <= kBotFullFar_m && off_centre_px <= kBotFullCentre_px)))
        return TagShow::Full;
    return d <= kBotBarNear_m || wounded ? TagShow::BarOnly : TagShow::None;
}

std::string full_name(const CombatantState& c) {
    const size_t n = strnlen(c.name, sizeof c.name);
    return n == 0 ? std::string("Skeleton") : std::string(c.name, n);
}

std::string full_tag_text(const CombatantState& c) {
    if (is_tutor(c)) return "[Sparring Tutor] Risen Ferryman";
    const std::string name = full_name(c);
    const size_t tag_len = strnlen(c.guild_tag, sizeof c.guild_tag);
    std::string text = tag_len == 0 ? name : "[" + std::string(c.guild_tag, tag_len) + "] " + name;
    // Cut after joining, so the brackets and guild tag count towards the limit.
    utf8_cut_in_place(text, kTagTextMax);
    return text;
}

OverheadMark overhead_mark(bool speech_bubbles, bool ignored, bool has_bubble, const CombatantState& c) {
    if (!speech_bubbles || ignored) return OverheadMark::None;
    if (has_bubble) return OverheadMark::Bubble;
    return !is_bot(c) && (social_bits(c) & kSocialTyping) != 0 ? OverheadMark::Typing : OverheadMark::None;
}

float typing_dot_lift(double t, int i) {
    return 0.5f + 0.5f * static_cast<float>(std::sin(kNtDotRate * t - kNtDotStep * i));
}

bool coop_zone(ArenaId arena, uint8_t fortress_flags) {
    const auto n = static_cast<int>(arena);
    // Relies on the dungeon ids running unbroken from DungeonEarth to DungeonAether; an id added
    // between them would count as co-op too.
    return (n >= static_cast<int>(ArenaId::DungeonEarth) && n <= static_cast<int>(ArenaId::DungeonAether)) ||
           (arena == ArenaId::RaidSanctum && (fortress_flags & kSnapshotFortressCoopRaid) != 0);
}

}  // namespace tw::hud
