// Interim form of the pet operations the loadout rules call (see the header).
#include <algorithm>
#include <cstring>
#include <limits>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"

namespace tw {

// Keeps each player's perched pets in a menagerie record keyed by player id and copies them to the
// combatant slot for the state to carry. Every change to a perch is made in the record first, then
// mirrored through sync_slot_pet_perches if the player has a slot. The starter grant goes through
// set_player_pet_perch, so it follows the same path.
bool ArenaSim::clear_player_pet_perch(uint64_t player_id, PetPerchSocket socket, PetSpecies& species) {
    socket = static_cast<PetPerchSocket>(socket & 3u);  // a socket is two bits, cleared or set
    if (player_id == 0) return false;
    auto it = menageries.find(player_id);
    if (it == menageries.end()) return false;
    // Each socket owns two bytes, so socket 2 uses bytes 4 and 5.
    uint8_t* entry = &it->second.perches[2u * socket];
    if (!perch_holds_pet(entry[0])) return false;
    // The mask drops the fed mark: 0x0B yields species 3. The output is written only when a pet
    // was there.
    species = static_cast<PetSpecies>(entry[0] & kPerchStateMask);
    entry[0] = kPerchEmpty;
    entry[1] = 0;
    const int i = slot_of_player(player_id);
    if (i >= 0) sync_slot_pet_perches(slots[static_cast<size_t>(i)]);
    return true;
}

bool ArenaSim::set_player_pet_perch(uint64_t player_id, PetPerchSocket socket, PetSpecies species, bool) {
    socket = static_cast<PetPerchSocket>(socket & 3u);
    if (player_id == 0 || species >= kPetSpeciesCount) return false;
    // Indexing creates the record on first use, with all perches empty.
    uint8_t* entry = &menageries[player_id].perches[2u * socket];
    if (perch_holds_pet(entry[0])) return false;
    entry[0] = species;
    entry[1] = 0;
    const int i = slot_of_player(player_id);
    if (i >= 0) sync_slot_pet_perches(slots[static_cast<size_t>(i)]);
    return true;
}

void ArenaSim::feed_player_prime_spirit(uint64_t player_id, int64_t seconds, int64_t now) {
    if (player_id == 0 || seconds <= 0) return;
    PlayerPetMenagerieState& m = menageries[player_id];
    // Time left is extended and lapsed time is not charged: with now at 150 and 60 seconds fed, an
    // expiry of 200 becomes 260, while one of 100 becomes 210.
    const int64_t from = std::max(m.prime_spirit_expiry_s, now);
    // Saturates rather than wrapping into the past.
    m.prime_spirit_expiry_s =
        from > std::numeric_limits<int64_t>::max() - seconds ? std::numeric_limits<int64_t>::max() : from + seconds;
}

void ArenaSim::sync_slot_pet_perches(CombatantSlot& s) {
    auto it = menageries.find(s.state.player_id);
    // A slot with no player or no record is written as empty, so pets of an earlier occupant do
    // not linger.
    if (s.state.player_id == 0 || it == menageries.end()) {
        for (int k = 0; k < kPetPerchSocketCount; ++k) {
            s.state.companion_bytes[2 * k] = kPerchEmpty;
            s.state.companion_bytes[2 * k + 1] = 0;
        }
        return;
    }
    static_assert(sizeof s.state.companion_bytes == sizeof it->second.perches);
    std::memcpy(s.state.companion_bytes, it->second.perches.data(), sizeof s.state.companion_bytes);
}

bool ArenaSim::grant_player_starter_familiar(uint64_t player_id, PetSpecies species, bool repeat_allowed) {
    const int i = slot_of_player(player_id);
    if (i < 0 || species > 1) return false;
    PlayerPetMenagerieState& m = menageries[player_id];
    if (m.starter_granted == 1 && !repeat_allowed) return false;
    for (PetPerchSocket k = 0; k < kPetPerchSocketCount; ++k) {
        if (perch_holds_pet(m.perches[2u * k])) continue;
        if (!set_player_pet_perch(player_id, k, species, false)) return false;
        // Marked only once the pet is seated, so a player with full perches can still claim it
        // later.
        m.starter_granted = 1;
        const CombatantState& st = slots[static_cast<size_t>(i)].state;
        emit(CombatEventKind::FamiliarGreeted, st.entity_id, 0, combatant_world_pos(st) + Vec3{0.0f, 1.0f, 0.0f},
             species, 0.0f, {});
        return true;
    }
    return false;  // every perch taken: the familiar waits until one is free
}

}  // namespace tw
