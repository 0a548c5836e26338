// The graveyard hub's harbour town and the small per-player services the hub
// calls on a region: the town's NPCs and harbour workers, a player's outlaw
// brand, emote barks, crew ids, the voice-speaking mark and the sealed tomb.
#include <array>
#include <string>
#include <string_view>

#include "server/sim/core/arena_sim.h"
#include "server/sim/core/slot_fields.h"
#include "server/sim/quests/quest_site.h"
#include "shared/protocol/ship_fields.h"

namespace tw {

namespace {

// One row of the town table. The race is written to the combatant's lineage after spawning, and
// the tether is the radius handed to the bot spawn.
struct HtTownNpc {
    const char* name;
    LoadoutId loadout;
    uint8_t race;
    Vec3 pos;
    float yaw;
    float tether_m;
    bool sheathed;   // the five quest NPCs
};

constexpr HtTownNpc kHtTownNpcs[] = {
    {"Rizezir Bones", 0, 0, kPirateRefugeBarkeepPos, 0.0f, 0.55f, true},
    {"Harbor Watchman", 1, 1, {8.5f, 0.8f, 55.5f}, kPi, 1.8f, false},
    {"Port Townsfolk", 0, 1, {-14.5f, 0.8f, 54.2f}, 0.35f, 2.0f, false},
    {"Town Gate Guard", 1, 1, {21.5f, 0.8f, 45.5f}, -kPi / 2.0f, 1.8f, false},
    {"Cartographer Morrow", 3, 0, kQuestNpcMorrowPos, -kPi / 2.0f, 0.65f, true},
    {"Dockmaster Briggs", 0, 1, kQuestNpcBriggsPos, kPi, 0.85f, true},
    {"Harbor Master Vance", 1, 1, kQuestNpcVancePos, kPi, 0.75f, true},
    {"Risen Ferryman", 0, 0, kQuestNpcFerrymanPos, 0.4f, 0.85f, true},
};

struct HtHarbourWorker {
    const char* name;
    WeaponKind weapon;
    Vec3 pos;
    float yaw;
};

constexpr WeaponKind kHtBoardingAxe = 18;
constexpr WeaponKind kHtCryptMaul = 2;
constexpr HtHarbourWorker kHtHarbourWorkers[] = {
    {"Harbor Wright Bones", kHtBoardingAxe, {2.5f, 0.85f, 61.5f}, 0.0f},
    {"Quay Mason Rattles", kHtCryptMaul, {-22.5f, 0.85f, 53.5f}, 0.5f},
    {"Cove Carpenter Marrow", kHtBoardingAxe, {-62.5f, 0.85f, 36.5f}, 1.2f},
};

constexpr float kHtTownNpcHealth = 200.0f;
constexpr float kHtWorkerTether_m = 2.4f;
constexpr uint8_t kHtWorkerTeam = 2;
constexpr uint8_t kHtWorkerRole = 3;
constexpr rts::RtsResourceStockpile kHtTownStockpile{120, 80, 40};

// Limits of a cleaned bark. The character limit counts the single spaces kept between words as
// well as the letters.
constexpr size_t kHtBarkMaxChars = 48;
constexpr int kHtBarkMaxWords = 6;
constexpr float kHtBarkCooldown_s = 3.5f;
constexpr float kHtBarkJaw_s = 0.85f;
constexpr float kHtBarkLift_m = 1.5f;
constexpr uint16_t kHtSkullBoneBit = 1u << 2;
constexpr float kHtVoiceShow_s = 0.3f;

// Finds the active slot that holds an entity, or -1. Inactive slots are passed over because an id
// left in one no longer stands for a living entry.
int ht_slot_of_entity(const std::array<ArenaSim::CombatantSlot, kRegionSlotCount>& slots, uint64_t id) {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].active == 1 && slots[i].state.entity_id == id) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// ---- the harbour town ----

int ArenaSim::spawn_town_npc(const char* name, LoadoutId loadout, const Vec3& pos, float yaw, float tether_m,
                             bool sheathed) {
    // 2.1-2.4. The bot, tethered where it stands, named, reset there.
    const uint64_t id = spawn_tethered_bot(loadout, pos, tether_m, name, kHtTownNpcHealth);
    // An id of 0 is taken as a failed spawn. The -1 returned here lets the callers skip this NPC
    // and go on with the next.
    if (id == 0) return -1;
    const int i = ht_slot_of_entity(slots, id);
    if (i < 0) return -1;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    // 2.5. Peaceful, standing on the ground, facing its way.
    s.reclaim_any = 1;  // the town-NPC mark: a player who finds no free slot may take this one
    s.disposition = static_cast<uint8_t>(NpcDisposition::Friendly);
    CombatantState& st = s.state;
    st.yaw = yaw;
    // The exact table position is written again after the spawn, so the NPC stands there whatever
    // spot the spawn settled on.
    st.pos = pos;
    cf::clear_to_ready(st);
    // Set after the reset above, as is the sheathed mark below, so that both hold whatever the
    // reset does to the state.
    cf::status_flags(st) |= cf::kStatusGrounded;
    if (sheathed) sf::sheathed(st) = 1;
    return i;
}

void ArenaSim::spawn_hub_town_npcs() {
    // 1. Only in the graveyard hub, and only once.
    if (arena != ArenaId::GraveyardHub) return;
    // One active slot with the town mark is enough to count the town as populated. A second call
    // therefore adds no duplicates, but it also does not replace a single missing NPC while
    // another still stands.
    for (const CombatantSlot& s : slots) {
        if (s.active == 1 && s.reclaim_any == 1) return;
    }
    // 2. The NPCs.
    for (const HtTownNpc& n : kHtTownNpcs) {
        const int i = spawn_town_npc(n.name, n.loadout, n.pos, n.yaw, n.tether_m, n.sheathed);
        if (i < 0) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        sf::lineage(s.state) = n.race;
        // Taken after the lineage is set, so the saved base build includes it. Anything changed in
        // the state after this copy would be missing from the build.
        s.base_build = s.state;
        sync_slot_hud_state(i);
    }
    // 3. The town's stockpile when it has none.
    if (rts_stockpile.timber == 0 && rts_stockpile.cut_stone == 0 && rts_stockpile.iron == 0) {
        // Given only when all three resources are zero. A town holding a single unit of timber and
        // nothing else keeps just that.
        rts_stockpile = kHtTownStockpile;
    }
    // 4. The harbour workers.
    for (const HtHarbourWorker& w : kHtHarbourWorkers) {
        const int i = spawn_town_npc(w.name, 0, w.pos, w.yaw, kHtWorkerTether_m, true);
        if (i < 0) continue;
        CombatantSlot& s = slots[static_cast<size_t>(i)];
        CombatantState& st = s.state;
        // Workers are spawned with loadout 0 and then get their own team, class and tool. These
        // writes must come before base_build is copied, or the saved build would keep the plain
        // loadout.
        st.team = kHtWorkerTeam;
        sf::lineage(st) = 0;
        st.custom_class = 1;
        st.main_weapon = w.weapon;
        st.offhand = 0;
        s.base_build = st;
        sync_slot_hud_state(i);
        // Registered last, by entity id, once the worker's state is complete. A worker that failed
        // to spawn has been skipped above and is never registered.
        register_or_sync_rts_worker(0, st.entity_id, kHtWorkerRole, w.pos);
    }
}

// ---- outlaw law ----

void ArenaSim::set_player_outlaw_state(uint64_t player_id, uint8_t brand, uint32_t bounty) {
    if (player_id == 0) return;
    const int first = pet_owner_slot(player_id);
    // 2. A brand ends a merchant disguise first.
    if (first >= 0 && brand != 0 && slots[static_cast<size_t>(first)].has_pre_merchant_build == 1) {
        // Done before the brand is written, so that the loop below works on the restored slot and
        // the restore cannot overwrite the new brand and bounty. Clearing a brand leaves a
        // disguise in place.
        restore_slot_from_pre_merchant(first);
    }
    // 3-4. Every combatant of the player carries the brand and the bounty.
    for (CombatantSlot& s : slots) {
        // AI combatants that carry the same player_id are left unbranded.
        if (s.active != 1 || s.state.player_id != player_id || sf::is_ai(s.state)) continue;
        s.outlaw_state = brand;
        s.outlaw_bounty = bounty;
    }
    // 5. Each ship shows the outlaw-crew mark while a branded combatant is aboard.
    for (ShipSlot& ship : ships) {
        // An id of 0 is an empty ship slot. Without this test, combatants whose parent_ship_id is
        // 0 would match it.
        if (ship.net.ship_id == 0) continue;
        // Starts from 0 and looks at every combatant, not just this player's. If two outlaws share
        // a ship and one is cleared, the other still keeps the mark at 1.
        uint8_t mark = 0;
        for (const CombatantSlot& s : slots) {
            if (s.active == 1 && s.state.parent_ship_id == ship.net.ship_id && s.outlaw_state != 0) mark = 1;
        }
        shipf::outlaw_crew(ship.net) = mark;
    }
}

// ---- barks, crews, voices, the tomb ----

namespace {

// At most 48 printable characters and six words, one space between words.
std::string ht_clean_bark(std::string_view text) {
    std::string out;
    int words = 0;
    bool pending_space = false;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Control characters and bytes outside ASCII are dropped without leaving a gap, so a tab
        // between two letters joins them into one word.
        if (c < 32 || c > 126) continue;
        if (c == ' ') {
            // The space is only remembered here and written when another character follows.
            // Leading and trailing spaces vanish this way, and a run of spaces becomes one.
            pending_space = !out.empty();
            continue;
        }
        const bool starts_word = out.empty() || pending_space;
        // The seventh word ends the bark at its first letter: "a b c d e f g" gives "a b c d e f".
        if (starts_word && words == kHtBarkMaxWords) break;
        // A waiting space and its letter must fit together. With 47 characters written, the pair
        // would make 49, over the limit of 48, so neither is added and the bark does not end in a
        // space.
        const size_t need = (pending_space ? 1u : 0u) + 1u;
        if (out.size() + need > kHtBarkMaxChars) break;
        if (pending_space) out.push_back(' ');
        pending_space = false;
        if (starts_word) ++words;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace

// The text is cleaned before the player is looked up, and a line with nothing printable left is
// refused without starting the cooldown.
bool ArenaSim::trigger_emote_bark(uint64_t player_id, std::string_view text) {
    if (player_id == 0) return false;
    const std::string line = ht_clean_bark(text);
    if (line.empty()) return false;
    const int i = pet_owner_slot(player_id);
    if (i < 0) return false;
    CombatantSlot& s = slots[static_cast<size_t>(i)];
    CombatantState& st = s.state;
    // Refused for a player who is out of the fight, whose skull bit is set in missing_bones, or
    // whose last bark is still cooling down. Nothing has been written by this point.
    if (is_out_of_fight_phase(sf::phase(st)) || (st.missing_bones & kHtSkullBoneBit) != 0 ||
        s.emote_bark_cooldown_s > 0.0f) {
        return false;
    }
    s.emote_bark_cooldown_s = kHtBarkCooldown_s;
    s.war_cry_s = kHtBarkJaw_s;
    cf::status_flags(st) |= cf::kStatusGestureRaise;
    emit(CombatEventKind::SpokenLine, st.entity_id, 0, combatant_world_pos(st) + Vec3{0.0f, kHtBarkLift_m, 0.0f}, 0,
         1.0f, line);
    return true;
}

void ArenaSim::set_player_crew_id(uint64_t player_id, uint32_t crew) {
    if (player_id == 0) return;
    for (CombatantSlot& s : slots) {
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) s.state.crew_id = crew;
    }
}

// Each call sets the timer back to its full 0.3 s rather than adding to it, so repeated calls hold
// the mark without building up time.
void ArenaSim::mark_player_voice_speaking(uint64_t player_id) {
    if (player_id == 0) return;
    for (CombatantSlot& s : slots) {
        if (s.active != 1 || s.state.player_id != player_id || sf::is_ai(s.state)) continue;
        sf::voice_speaking(s.state) = 1;
        s.voice_speaking_s = kHtVoiceShow_s;
    }
}

// The three strings are replaced together and the claim is cleared, so a newly set tomb starts
// unclaimed even if the previous one was taken.
void ArenaSim::set_sealed_tomb(const std::string& a, const std::string& b, const std::string& c) {
    sealed_tomb_a = a;
    sealed_tomb_b = b;
    sealed_tomb_c = c;
    sealed_tomb_claimed = 0;
}

void ArenaSim::set_player_tomb_eligibility(uint64_t player_id, bool eligible) {
    if (player_id == 0) return;
    for (CombatantSlot& s : slots) {
        // Written for both answers, so a call with false withdraws an eligibility given earlier.
        if (s.active == 1 && s.state.player_id == player_id && !sf::is_ai(s.state)) s.tomb_eligible = eligible ? 1 : 0;
    }
}

}  // namespace tw
