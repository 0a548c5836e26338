// Mercenaries on the hub side: the per-human limit, hires (a companion at
// once, a contract mercenary after the backend approved and charged it),
// dismissals, and the lifecycle records the worker journals for the backend
// (dismissed, refunded, delivered).
#include <cstdio>

#include "server/hub/economy/economy_rules.h"
#include "server/hub/travel/region_manager.h"

namespace tw {

namespace {
constexpr uint8_t kDismissOne = kMercRequestDismissOne, kDismissAll = kMercRequestDismissAll;
constexpr uint8_t kRoleMax = 4;
constexpr uint8_t kSandboxRelicTier = 2;

// Fills in one record for the backend. An empty contract or idempotency key means that the caller
// has none to give.
hub::MercLifecycleRequest lifecycle(hub::MercLifecycleKind kind, const std::string& employer,
                                    const std::string& contract, const std::string& idem) {
    hub::MercLifecycleRequest r;
    r.kind = kind;
    r.employer_warrior_key = employer;
    r.contract_id = contract;
    r.idempotency_key = idem;
    return r;
}
}  // namespace

// The hub stores a negative limit as 0, and handle_hire_mercenary applies its limit only from 1
// upward, so both 0 and negative values switch that check off.
void RegionManager::set_max_mercs_per_human(int32_t limit) {
    max_mercs_per_human = static_cast<uint32_t>(limit < 0 ? 0 : limit);
    for (auto& [id, sim] : regions) sim->max_mercs_per_human = limit;
}

// Serves dismissals and hires. For a contract mercenary, true means only that the request was
// queued; the hire itself happens in apply_vesk_merc_hire.
bool RegionManager::handle_hire_mercenary(uint64_t player_id, const HireMercenaryMsg& m) {
    PlayerSession* s = find_session(player_id);
    ArenaSim* region = s != nullptr ? region_sim(s->region_id) : nullptr;
    if (region == nullptr) return false;
    // Brings the region's copy up to date before the region is asked to hire, in case it differs
    // from the hub's value.
    region->max_mercs_per_human = static_cast<int32_t>(max_mercs_per_human);
    if (m.request > kDismissAll || m.loadout > kRoleMax) return false;
    const bool backed = s->vesk_backed && !s->warrior_key.empty();
    if (m.request == kDismissOne || m.request == kDismissAll) {
        const bool all = m.request == kDismissAll;
        // Outdates the contract hires still waiting for the backend. One requested at generation 4
        // comes back after this step to 5, no longer matches and is refunded instead of appearing
        // after the dismissal.
        if (all) ++s->merc_generation;
        std::vector<std::string> contracts;
        // Dismissing all succeeds even with nobody to dismiss, since the generation has moved on;
        // dismissing one does not.
        if (!region->dismiss_mercenaries(player_id, all, &contracts)) return all;
        if (vesk_sync_enabled && backed) {
            // One record per contract the region reports as ended.
            for (const std::string& c : contracts) {
                merc_lifecycle_requests.push_back(lifecycle(hub::MercLifecycleKind::Dismiss, s->warrior_key, c, ""));
            }
        }
        return true;
    }
    if (m.merc_class != MercenaryClass::Companion && m.merc_class != MercenaryClass::NamedHire) return false;
    // Hires still waiting count as if they had arrived. With a limit of 3, two mercenaries present
    // and one pending refuse the next request, so quick repeats cannot overrun the limit.
    const uint32_t have = s->pending_merc_hires + static_cast<uint32_t>(region->count_player_mercenaries(player_id));
    if (max_mercs_per_human >= 1 && have >= max_mercs_per_human) return false;
    if (m.merc_class == MercenaryClass::Companion) {
        // A companion cannot carry a chosen name, so a request with one is refused rather than
        // stripped of it.
        if (!m.name.empty()) return false;
        return region->hire_mercenary(player_id, 1, m.loadout, nullptr, 0, 0, std::string(), nullptr) != 0;
    }
    // A veteran's name is shown to every player and sent to the backend: cleaned as chat is.
    const std::string name = sanitize_chat_text(m.name, kMercNameMax);
    // The local sandbox hires at once, without a backend request or a contract id.
    if (local_sandbox) {
        return region->hire_mercenary(player_id, 2, m.loadout, name.empty() ? nullptr : name.c_str(), 0,
                                      kSandboxRelicTier, std::string(), nullptr) != 0;
    }
    if (!vesk_sync_enabled || !backed) return false;
    if (s->pending_merc_hires >= hub::kPendingMercHiresCap) {
        std::fprintf(stderr, "[hub] contract hire of player %llu refused: %u hires already wait for the backend\n",
                     static_cast<unsigned long long>(player_id), s->pending_merc_hires);
        return false;
    }
    // Paired with the decrement in apply_vesk_merc_hire, which runs for approved and refused
    // results alike.
    ++s->pending_merc_hires;
    hub::MercHireRequest r;
    r.player_id = player_id;
    r.employer_warrior_key = s->warrior_key;
    r.loadout = m.loadout;
    r.veteran_name = name;
    // Ties the request to its result: a refund can name this key when no contract id came back.
    r.idempotency_key = next_sync_key("merchire", s->warrior_key);
    r.session_key = s->session_key;
    // Stamps the session and the dismissal generation, which the result is compared against when
    // it returns.
    r.caller_a = s->session_generation;
    r.caller_b = s->merc_generation;
    bridge_queues.merc_hire_requests.push_back(std::move(r));
    return true;
}

// Finishes a hire once the backend has answered. It ends in one of three ways: refused, delivered
// into the region, or approved but no longer wanted, which asks for a refund.
void RegionManager::apply_vesk_merc_hire(const MercHireResult& a) {
    PlayerSession* s = find_session(a.player_id);
    // Comes before the early return so that a refused hire also gives its place back. The test for
    // zero keeps the unsigned counter from wrapping.
    if (s != nullptr && s->pending_merc_hires > 0) --s->pending_merc_hires;
    if (!a.hired) return;
    ArenaSim* region = s != nullptr ? region_sim(s->region_id) : nullptr;
    // The player may have reconnected, changed warrior or dismissed everyone while the backend was
    // working. If one of these no longer matches, the mercenary must not be placed.
    const bool ours = s != nullptr && s->vesk_backed && s->warrior_key == a.employer_warrior_key &&
                      s->session_generation == a.caller_a && s->merc_generation == a.caller_b && region != nullptr;
    if (ours) {
        region->max_mercs_per_human = static_cast<int32_t>(max_mercs_per_human);
        const uint64_t id = region->hire_mercenary(a.player_id, 2, a.loadout,
                                                   a.mercenary_name.empty() ? nullptr : a.mercenary_name.c_str(),
                                                   a.wipes_survived, a.relic_tier, a.contract_id, nullptr);
        // The region can still refuse and return 0. That case falls through to the refund below,
        // so delivered and refunded are not both recorded for one result.
        if (id != 0) {
            if (vesk_sync_enabled && !a.contract_id.empty()) {
                merc_lifecycle_requests.push_back(
                    lifecycle(hub::MercLifecycleKind::Delivered, a.employer_warrior_key, a.contract_id, ""));
            }
            return;
        }
    }
    // Not honoured: the charge goes back.
    if (vesk_sync_enabled && !a.employer_warrior_key.empty() && (!a.contract_id.empty() || !a.idempotency_key.empty())) {
        merc_lifecycle_requests.push_back(
            lifecycle(hub::MercLifecycleKind::Refund, a.employer_warrior_key, a.contract_id, a.idempotency_key));
    }
}

}  // namespace tw
