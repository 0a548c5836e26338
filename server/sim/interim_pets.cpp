// Interim: the pet operations the region core calls before the pet
// simulation exists. The menagerie keeps what these write; nothing steps it.
#include "server/sim/arena_sim.h"

namespace tw {

namespace {
constexpr uint8_t kEmptyPerchFirstByte = 7;
constexpr size_t kMaxRoamingPets = 8;
}  // namespace

void ArenaSim::sync_slot_pet_perches(CombatantSlot& s) {
    CombatantState& st = s.state;
    // A lookup with find leaves a player without a menagerie without one; all four perches then
    // count as empty.
    const auto it = menageries.find(pet_menagerie_key(st.player_id));
    for (int k = 0; k < 4; ++k) {
        const uint16_t v = it == menageries.end() ? 0 : it->second.perches[k];
        // Each perch value is split low byte first: 0x0102 is written as 2, 1, and an empty perch
        // as 7, 0.
        st.companion_bytes[2 * k] = v == 0 ? kEmptyPerchFirstByte : static_cast<uint8_t>(v & 0xFF);
        st.companion_bytes[2 * k + 1] = static_cast<uint8_t>(v >> 8);
    }
}

bool ArenaSim::grant_player_starter_familiar(uint64_t player_id, uint8_t species, bool announce) {
    if (species > 1 || player_id == 0) return false;
    const int i = admin_target_slot(player_id);
    if (i < 0) return false;
    const CombatantState& st = slots[static_cast<size_t>(i)].state;
    // Indexing creates the menagerie when it is absent, so the species and slot checks come first.
    PlayerPetMenagerieState& m = menageries[pet_menagerie_key(st.player_id)];
    // A roamer of species 0 or 1 already counts as the starter, so a repeated grant is declined.
    for (uint8_t sp : m.roamer_species)
        if (sp <= 1) return false;
    if (m.roamer_species.size() >= kMaxRoamingPets) return false;
    m.roamer_species.push_back(species);
    if (announce) emit(CombatEventKind::FamiliarGreeted, st.entity_id, 0, st.pos, species, 1.0f, "");
    return true;
}

}  // namespace tw
