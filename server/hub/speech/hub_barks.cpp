// The hub's barks: a disturbed creature's call heard (or translated by a
// perched spirit pet) by the players near it, and the home-isle merchants
// calling out to the players near them every 22 s.
#include <array>
#include <cstdint>

#include "server/hub/travel/region_ids.h"
#include "server/hub/travel/region_manager.h"
#include "server/hub/economy/wildlife_merchant_lines.h"
#include "server/sim/core/slot_fields.h"
#include "shared/scene/arena_stations.h"

namespace tw {

namespace {

constexpr double kSpiritBarkRest_s = 25.0;
constexpr float kSpiritBarkReachSq_m2 = 256.0f;    // 16 m
constexpr float kMerchantBarkReachSq_m2 = 625.0f;  // 25 m
constexpr uint8_t kBarkUntranslatedFlag = 4;

float hb_dist2(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Goes through the sessions and queues at most one line per player in chat_relays. A player needs
// to be in the region, rested, present as a combatant, not dead and in reach. An event kind other
// than CrowsStartled is answered as a bat, so a new kind needs its own case here.
void RegionManager::relay_spirit_barks(uint64_t region_id, const ArenaSim& region, const CombatEventMsg& e) {
    const WildlifeKind kind =
        e.kind == CombatEventKind::CrowsStartled ? WildlifeKind::CarrionCrow : WildlifeKind::CavernBat;
    for (auto& [player_id, s] : sessions) {
        if (s.region_id != region_id || hub_clock - s.last_spirit_bark_at < kSpiritBarkRest_s) continue;
        const CombatantState* c = region.find_player_combatant(player_id);
        if (c == nullptr || sf::phase(*c) == sf::kPhaseDead) continue;
        // Written as a negated <= so that a NaN distance is refused too; a plain > would let it
        // through.
        if (!(hb_dist2(region.combatant_world_pos(*c), e.pos) <= kSpiritBarkReachSq_m2)) continue;
        // Stamped only once every test has passed, so a call out of earshot doesn't use up the
        // player's 25 s rest.
        s.last_spirit_bark_at = hub_clock;
        // The tick and the low half of the player id are mixed, so players hearing the same call
        // can get different seeds.
        const uint32_t seed = region.tick ^ static_cast<uint32_t>(player_id);
        const PlayerPetMenagerieState* pets = region.find_player_menagerie(player_id);
        // A player without a menagerie record passes a null dream here.
        const WildlifeSpiritBark bark =
            evaluate_wildlife_spirit_bridge(kind, combatant_perches(*c), pets != nullptr ? &pets->dream : nullptr, seed);
        PlayerChatRelay line{};
        line.player_id = player_id;
        line.relay.channel = ChatChannel::Familiar;
        line.relay.flags = bark.translated ? 0 : kBarkUntranslatedFlag;
        line.relay.sender_region_id = region_id;
        line.relay.sender_name = bark.creature_name;
        line.relay.text = bark.line;
        chat_relays.push_back(std::move(line));
    }
}

// Each call picks one merchant and one line for all listeners. The counter moves on even when
// nobody is near, but stays put while the hub region doesn't exist.
void RegionManager::relay_merchant_barks() {
    const auto hub = regions.find(kHubRegionId);
    if (hub == regions.end() || hub->second == nullptr) return;
    const ArenaSim& region = *hub->second;
    const uint32_t c = bark_counter;
    const char* line = kQuartermasterBarks[c % kQuartermasterBarks.size()];
    const HomeIsleMerchantDef& merchant = kHomeIsleMerchants[c % kHomeIsleMerchants.size()];
    bark_counter = c + 1;
    for (const auto& [player_id, s] : sessions) {
        if (s.region_id != kHubRegionId) continue;
        const CombatantState* st = region.find_player_combatant(player_id);
        if (st == nullptr || sf::phase(*st) == sf::kPhaseDead) continue;
        if (!(hb_dist2(region.combatant_world_pos(*st), merchant.position) <= kMerchantBarkReachSq_m2)) continue;
        PlayerChatRelay out{};
        out.player_id = player_id;
        out.relay.channel = ChatChannel::Styled;
        out.relay.flags = kChatRelayBubble;
        out.relay.sender_region_id = kHubRegionId;
        out.relay.sender_name = merchant.name;
        // bark_counter has already been advanced, so the first call (c = 0) sees 1 and sends the
        // fixed line, the second sees 2 and builds a line from the listener's own state.
        out.relay.text = (bark_counter % 2) == 1 ? std::string(line) : evaluate_living_human_narcissist_bark(*st, bark_counter);
        chat_relays.push_back(std::move(out));
    }
}

}  // namespace tw
