#pragma once
// The name tags over the warriors' heads and the typing marker: who is
// friend (green), neutral (yellow) or foe (red); which of the many hostile
// bots get a tag (ranked by closeness to the camera and to the screen's
// centre: the first three near enough a full tag, the first eight a bar);
// the tag's text; and when a player's typing marker shows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/base/ids.h"
#include "shared/protocol/combatant_state.h"
#include "shared/protocol/world_snapshot.h"

namespace tw::hud {

// The social byte of a combatant: bits 0-1 a bot's disposition (0 friendly,
// 1 neutral, 2 hostile, 3 read as neutral), bit 5 the player is typing.
inline constexpr uint8_t kSocialDispositionMask = 0x03;
inline constexpr uint8_t kSocialTyping = 0x20;
uint8_t social_bits(const CombatantState& c);
uint8_t bot_disposition(const CombatantState& c);

// Where every player is a friend: the dungeons, and the raid sanctum while
// the snapshot's fortress flags mark it sealed.
bool coop_zone(ArenaId arena, uint8_t fortress_flags);

enum TagRelation : uint8_t { kTagFriendly = 0, kTagNeutral = 1, kTagHostile = 2 };
inline constexpr const char* kTutorName = "Risen Ferryman";

bool is_bot(const CombatantState& c);
bool is_tutor(const CombatantState& c);
// A pet or companion of this player.
bool is_mine(const CombatantState& c, uint64_t player_id);
// Shares a non-zero crew, team or guild with the own warrior, or belongs to
// the own player or the own warrior's owner. Never without an own warrior.
bool allied_with(const CombatantState& c, const CombatantState* self);
// The tag's relation: mine or allied friendly; a bot by its disposition; a
// player listed as an outlaw hostile wherever it stands; another player
// friendly in the co-op zone or a safe zone, else hostile.
TagRelation tag_relation(const CombatantState& c, const CombatantState* self, uint64_t player_id, bool outlaw,
                         bool coop_zone, bool in_safe_zone);

// The hostile bots that may get a tag, best first.
struct BotTagRank {
    uint64_t entity_id = 0;
    float score = 0.0f;
    float distance = 0.0f;
    bool wounded = false;
};
inline constexpr float kBotRankRange_m = 22.0f;
inline constexpr float kBotRankDistanceWeight = 14.0f;
// A candidate for the ranking: its camera distance and its screen distance
// from the centre (only ones that project are offered).
// score = screen distance + 14 x camera distance; wounded below the maximum
// health (the own warrior's) less 0.5.
BotTagRank bot_rank_entry(uint64_t entity_id, float distance, float off_centre_px, float health, float max_health);
// The bar's fill: health over the own warrior's maximum (held at 1 or more),
// clamped to 0-1; a health that is not finite reads as 0.
float tag_health_fraction(float health, float max_health);
// Sorts by score, ascending (ties keep the snapshot's order).
void rank_hostile_bots(std::vector<BotTagRank>& ranks);
int bot_rank_of(const std::vector<BotTagRank>& ranks, uint64_t entity_id);

enum class TagShow : uint8_t { None, BarOnly, Full };
inline constexpr int kBotFullTags = 3, kBotTags = 8;
inline constexpr float kBotFullNear_m = 6.0f, kBotFullFar_m = 16.5f, kBotFullCentre_px = 175.0f;
inline constexpr float kBotBarNear_m = 9.5f;
// A hostile bot's tag by its rank (-1 not ranked), camera distance, screen
// distance from the centre and whether it is wounded.
TagShow hostile_bot_tag(int rank, float distance, float off_centre_px, bool wounded);

// The name as shown: "Skeleton" when empty (never read past the field).
std::string full_name(const CombatantState& c);
// "[tag] name", the tutor's own text, or "Skeleton" for no name; at most 63
// bytes, cut on a character boundary. Names and tags are data.
inline constexpr size_t kTagTextMax = 63;
std::string full_tag_text(const CombatantState& c);

// What shows over a head besides the tag: nothing with speech bubbles off
// or the speaker ignored; its bubble when it has one; else the typing
// marker for a player (not a bot) whose typing bit is set.
enum class OverheadMark : uint8_t { None, Bubble, Typing };
OverheadMark overhead_mark(bool speech_bubbles, bool ignored, bool has_bubble, const CombatantState& c);

// The typing marker's dot i (0-2): its lift s = 0.5 + 0.5 sin(5.2 t - 0.75 i).
float typing_dot_lift(double time_s, int i);

}  // namespace tw::hud
