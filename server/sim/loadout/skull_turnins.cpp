// Branded skulls turned in at the magistrate: the skull leaves the holder's
// list and its pack, and a turn-in record waits for the hub's settlement.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "server/sim/core/arena_sim.h"

namespace tw {

namespace {

// A carried skull is this reagent in the intake or the backpack.
constexpr uint8_t kSkullItemCategory = 4;
constexpr uint8_t kSkullItemKind = 2;

// Clears at most one cell, the first match in order, and empties it whole whatever its count. A
// null container reads as holding no skull.
template <size_t N>
bool skull_take_item(std::array<InventoryItem, N>* cells) {
    if (cells == nullptr) return false;
    for (InventoryItem& it : *cells) {
        if (it.category != kSkullItemCategory || it.subtype != kSkullItemKind) continue;
        it = InventoryItem{};
        return true;
    }
    return false;
}


}  // namespace

bool ArenaSim::turn_in_branded_skull(uint64_t player_id) {
    if (player_id == 0) return false;
    // The list may hold several skulls for one player; each call turns in just the earliest.
    auto held = std::find_if(held_skulls.begin(), held_skulls.end(),
                             [&](const auto& h) { return h.first == player_id; });
    if (held == held_skulls.end()) return false;
    // Copied out first, because the erase below invalidates `held`.
    const HeldBrandedSkull skull = held->second;
    held_skulls.erase(held);
    // A player without a slot still gets the turn-in record; only the pack cell and the event are
    // skipped.
    if (const int slot = slot_of_player(player_id); slot >= 0) {
        // The backpack is searched only when the intake gave up no skull. The list decides the
        // turn-in, so finding neither item does not stop it.
        if (!skull_take_item(find_player_intake_mut(player_id))) skull_take_item(find_player_backpack_mut(player_id));
        const CombatantState& st = slots[static_cast<size_t>(slot)].state;
        emit(CombatEventKind::BountyClaimed, st.entity_id, 0, st.pos, 0, 1.0f, "");
    }
    skull_turnins.push_back(BrandedSkullTurnInEvent{player_id, skull.outlaw_id, skull.value});
    return true;
}

std::vector<ArenaSim::HeldBrandedSkull> ArenaSim::export_player_skulls(uint64_t player_id, bool remove) {
    std::vector<HeldBrandedSkull> out;
    if (player_id == 0) return out;
    for (const auto& [holder, skull] : held_skulls)
        if (holder == player_id) out.push_back(skull);
    // Runs after the copy above, so the returned skulls survive the removal.
    if (remove) std::erase_if(held_skulls, [&](const auto& h) { return h.first == player_id; });
    return out;
}

void ArenaSim::import_player_skulls(uint64_t player_id, const std::vector<HeldBrandedSkull>& skulls) {
    if (player_id == 0) return;
    // Appends in the given order with no duplicate check: importing skulls the list still holds
    // would make each count twice.
    for (const HeldBrandedSkull& k : skulls) held_skulls.emplace_back(player_id, k);
}

std::vector<ArenaSim::BrandedSkullTurnInEvent> ArenaSim::drain_skull_turnins() {
    // Leaves the queue empty, so a record is handed out once.
    return std::exchange(skull_turnins, {});
}

}  // namespace tw
